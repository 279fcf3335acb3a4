/*
 * Plays a movie through a backend function table, turning each decoded picture into a 640 x 480
 * indexed frame with a palette. A movie is initialised, then opened (name resolved, stream
 * opened), then fed repeated next_frame calls. Its state moves from IDLE to PLAYING and then to
 * ENDED, STOPPED or ERROR, and close returns it to IDLE. Every failure goes through fail, which
 * closes the stream and keeps the status. Whether movies run at all depends on an environment
 * switch, the enabled setting and the memory budget.
 */
#include "engine/sound/movie.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "lib/formats/vfs.h"

namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

void close_stream(toskavel_movie* movie) {
    if (movie->stream && movie->backend && movie->backend->close) movie->backend->close(movie->stream);
    movie->stream = nullptr;
}

// Errors stick: next_frame keeps returning the saved status until close or a new open.
toskavel_status fail(toskavel_movie* movie, toskavel_status st) {
    close_stream(movie);
    movie->state = TOSKAVEL_MOVIE_ERROR;
    movie->error = st;
    return st;
}

void palette_332(uint8_t palette[768]) {
    for (int i = 0; i < 256; ++i) {
        // Builds a 3-3-2 palette: index bits 7-5 give red, bits 4-2 give green and bits 1-0 give
        // blue, each spread over 0..255. For example, 255 gives white and 224 gives (255, 0, 0).
        palette[3 * i] = static_cast<uint8_t>(i / 32 * 255 / 7);
        palette[3 * i + 1] = static_cast<uint8_t>(i / 4 % 8 * 255 / 7);
        palette[3 * i + 2] = static_cast<uint8_t>(i % 4 * 85);
    }
}

// Picks the entry with the smallest sum of squared components, taking the first one on ties.
uint8_t darkest(const uint8_t palette[768]) {
    int best = 0;
    int best_sum = std::numeric_limits<int>::max();
    for (int i = 0; i < 256; ++i) {
        const int r = palette[3 * i];
        const int g = palette[3 * i + 1];
        const int b = palette[3 * i + 2];
        const int sum = r * r + g * g + b * b;
        if (sum < best_sum) {
            best = i;
            best_sum = sum;
        }
    }
    return static_cast<uint8_t>(best);
}

toskavel_status check_frame(const toskavel_movie_frame* f, uint64_t size) {
    if (!f || !f->pixels || f->width < 1 || f->width > TOSKAVEL_MOVIE_WIDTH || f->height < 1 ||
        f->height > TOSKAVEL_MOVIE_HEIGHT) {
        return TOSKAVEL_INVALID;
    }
    if (f->format != TOSKAVEL_MOVIE_FORMAT_RGB24 && (f->format != TOSKAVEL_MOVIE_FORMAT_INDEXED || !f->palette)) {
        return TOSKAVEL_INVALID;
    }
    if (size < TOSKAVEL_MOVIE_FRAME_BYTES) return TOSKAVEL_OVERRUN;
    const uint64_t bpp = f->format == TOSKAVEL_MOVIE_FORMAT_RGB24 ? 3 : 1;
    const uint64_t row = static_cast<uint64_t>(f->width) * bpp;
    const auto height = static_cast<uint64_t>(f->height);
    // The stride must hold a full row, and its bound keeps (height - 1) * stride from wrapping.
    // The next check then makes sure the last row ends inside size.
    if (f->stride < row || f->stride > std::numeric_limits<uint64_t>::max() / height) return TOSKAVEL_INVALID;
    if (f->size < row + (height - 1) * f->stride) return TOSKAVEL_INVALID;
    return TOSKAVEL_OK;
}

}  // namespace

void toskavel_movie_init(toskavel_movie* movie, const toskavel_movie_params* params,
                         const toskavel_movie_backend* backend, void* context) {
    if (!movie) return;
    *movie = {};
    if (params) {
        movie->params = *params;
    } else {
        movie->params.enabled = -1;
    }
    // If physical memory cannot be read the budget stays 0, which low_memory does not count as
    // low.
    if (movie->params.memory_budget == 0) movie->params.memory_budget = toskavel_movie_physical_ram();
    movie->backend = backend ? backend : toskavel_movie_ffmpeg_backend();
    movie->backend_context = context;
}

int32_t toskavel_movie_enabled(const toskavel_movie* movie) {
    const char* off = std::getenv("TOSKAVEL_NO_MOVIES");
    // TOSKAVEL_NO_MOVIES=1 turns movies off whatever the settings say. Otherwise a negative
    // setting is automatic and turns movies off only for budgets of 1 byte to 1 GiB.
    if (!movie || (off && std::strcmp(off, "1") == 0)) return 0;
    if (movie->params.enabled > 0) return 1;
    if (movie->params.enabled == 0) return 0;
    return toskavel_movie_low_memory(movie->params.memory_budget) ? 0 : 1;
}

int32_t toskavel_movie_available(const toskavel_movie* movie) {
    if (!toskavel_movie_enabled(movie)) return 0;
    const toskavel_movie_backend* b = movie->backend;
    // All four backend entries must be set, and only an available() result of exactly 1 counts.
    if (!b || !b->available || !b->open || !b->decode || !b->close) return 0;
    return b->available(movie->backend_context) == 1 ? 1 : 0;
}

toskavel_status toskavel_movie_open(toskavel_movie* movie, const toskavel_vfs* vfs, const char* name) {
    if (!movie) return TOSKAVEL_INVALID;
    // Closing first drops any earlier stream and clears an old error, so open works from any
    // state.
    toskavel_movie_close(movie);
    if (!vfs || !name) return fail(movie, TOSKAVEL_INVALID);
    if (!toskavel_movie_available(movie)) return fail(movie, TOSKAVEL_UNSUPPORTED);
    char path[4096];
    toskavel_status st = toskavel_vfs_resolve(vfs, name, path, sizeof path);
    if (st != TOSKAVEL_OK) return fail(movie, st);
    toskavel_movie_stream* stream = nullptr;
    st = movie->backend->open(movie->backend_context, path, &stream);
    // The stream is stored before the status check, so fail closes a stream the backend handed
    // back along with an error.
    movie->stream = stream;
    if (st != TOSKAVEL_OK) return fail(movie, st);
    if (!stream) return fail(movie, TOSKAVEL_INVALID);
    movie->state = TOSKAVEL_MOVIE_PLAYING;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_movie_next_frame(toskavel_movie* movie, uint8_t* pixels, uint64_t size, uint8_t palette[768],
                                          int32_t* got) {
    if (got) *got = 0;
    if (!movie || !pixels || !palette || !got) return TOSKAVEL_INVALID;
    if (size < TOSKAVEL_MOVIE_FRAME_BYTES) return TOSKAVEL_OVERRUN;
    if (movie->state == TOSKAVEL_MOVIE_ERROR) return movie->error;
    // Paused, idle, ended or stopped movies return OK with *got 0.
    if (movie->state != TOSKAVEL_MOVIE_PLAYING || movie->paused || !movie->stream) return TOSKAVEL_OK;
    toskavel_movie_frame frame{};
    int32_t have = 0;
    toskavel_status st =
        movie->backend->decode(movie->stream, &frame, &have, movie->params.sound, movie->params.sound_context);
    if (st != TOSKAVEL_OK) return fail(movie, st);
    // A decode with no picture and no error is the end of the movie.
    if (!have) {
        close_stream(movie);
        movie->state = TOSKAVEL_MOVIE_ENDED;
        return TOSKAVEL_OK;
    }
    st = toskavel_movie_frame_to_indexed(&frame, pixels, size, palette);
    if (st != TOSKAVEL_OK) return fail(movie, st);
    movie->duration_ms = frame.duration_ms ? frame.duration_ms : 1;
    *got = 1;
    return TOSKAVEL_OK;
}

void toskavel_movie_set_paused(toskavel_movie* movie, int32_t paused) {
    if (movie) movie->paused = paused ? 1 : 0;
}

void toskavel_movie_stop(toskavel_movie* movie) {
    // Only a playing movie can be stopped; an ended or failed movie keeps its state.
    if (!movie || movie->state != TOSKAVEL_MOVIE_PLAYING) return;
    close_stream(movie);
    movie->state = TOSKAVEL_MOVIE_STOPPED;
}

void toskavel_movie_close(toskavel_movie* movie) {
    if (!movie) return;
    close_stream(movie);
    movie->state = TOSKAVEL_MOVIE_IDLE;
    movie->error = TOSKAVEL_OK;
    movie->paused = 0;
    movie->duration_ms = 0;
}

toskavel_status toskavel_movie_frame_to_indexed(const toskavel_movie_frame* f, uint8_t* pixels, uint64_t size,
                                                uint8_t palette[768]) {
    if (!pixels || !palette) return TOSKAVEL_INVALID;
    const toskavel_status st = check_frame(f, size);
    if (st != TOSKAVEL_OK) return st;
    const bool rgb = f->format == TOSKAVEL_MOVIE_FORMAT_RGB24;
    if (rgb) {
        palette_332(palette);
    } else {
        std::memcpy(palette, f->palette, 768);
    }
    // The darkest palette entry fills the borders left around the scaled picture.
    std::memset(pixels, darkest(palette), TOSKAVEL_MOVIE_FRAME_BYTES);
    const int64_t width = f->width;
    const int64_t height = f->height;
    int64_t w = TOSKAVEL_MOVIE_WIDTH;
    int64_t h = TOSKAVEL_MOVIE_HEIGHT;
    // The aspect is compared against 640:480 by cross-multiplying: a wider picture fills the
    // width, and a taller or equal one fills the height. Example: 320 x 200 gives 128000 < 153600,
    // so h = 400 and w = 640, with the picture starting at row 40.
    if (height * 640 < width * 480) {
        h = height * 640 / width;
    } else {
        w = width * 480 / height;
    }
    const int64_t ox = (640 - w) / 2;
    const int64_t oy = (480 - h) / 2;
    for (int64_t y = 0; y < h; ++y) {
        // Nearest-neighbour scaling: output row y reads source row y * height / h, and column x
        // reads x * width / w.
        const uint8_t* src = f->pixels + static_cast<uint64_t>(y * height / h) * f->stride;
        uint8_t* dst = pixels + (oy + y) * 640 + ox;
        for (int64_t x = 0; x < w; ++x) {
            const int64_t sx = x * width / w;
            if (rgb) {
                const uint8_t* p = src + 3 * sx;
                // Maps an RGB pixel to the palette_332 index: top 3 bits of red, top 3 of green,
                // top 2 of blue. For example, (255, 128, 64) gives 0xE0 | 16 | 1 = 241.
                dst[x] = static_cast<uint8_t>((p[0] & 0xE0) | ((p[1] / 32) * 4) | (p[2] >> 6));
            } else {
                dst[x] = src[sx];
            }
        }
    }
    return TOSKAVEL_OK;
}

uint64_t toskavel_movie_physical_ram(void) {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    // Gives 0 when the page count or page size is unavailable, or when their product would not fit
    // 64 bits.
    if (pages <= 0 || page <= 0) return 0;
    const auto p = static_cast<uint64_t>(pages);
    const auto s = static_cast<uint64_t>(page);
    if (p > std::numeric_limits<uint64_t>::max() / s) return 0;
    return p * s;
}

// Low means a known budget of at most 1 GiB; 0 does not count.
int32_t toskavel_movie_low_memory(uint64_t bytes) { return bytes >= 1 && bytes <= kGiB ? 1 : 0; }
