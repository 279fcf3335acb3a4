#include "engine/sdl/sound/music.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "engine/sound/mixer.h"
#include "lib/formats/vfs.h"

static_assert((TOSKAVEL_MUSIC_RING_FRAMES & (TOSKAVEL_MUSIC_RING_FRAMES - 1)) == 0);

// The ring is written by one thread (the opener, then the helper) and read
// by render. written and consumed only grow; a frame lives at its number
// modulo the ring size. The decoder writes a frame only while it does not
// overwrite one render may still read (from consumed on).
struct toskavel_music_stream {
    OggVorbis_File vf{};
    bool vf_open = false;
    FILE* file = nullptr;   // vorbisfile's data source, closed by ov_clear
    uint64_t data_end = 0;  // the end vorbisfile sees: that of the file's last whole page
    uint64_t offset = 0;    // vorbisfile's position in the file
    uint32_t rate = 0;
    uint32_t channels = 0;
    bool rewound = false;  // nothing decoded since the last rewind
    std::atomic<uint32_t> loop{0};
    std::atomic<uint32_t> ended{0};
    std::atomic<uint64_t> decode_calls{0};
    std::atomic<uint64_t> file_calls{0};
    std::atomic<uint64_t> file_bytes{0};
    uint64_t search_checked = 0;  // bytes the open's page search checksummed
    alignas(64) std::atomic<uint64_t> written{0};
    alignas(64) std::atomic<uint64_t> consumed{0};
    alignas(64) std::atomic<uint32_t> wake{0};  // render bumps it when it wants more
    std::atomic<uint32_t> stop{0};
    std::atomic<uint32_t> started{0};
    std::thread helper;
    int16_t ring[TOSKAVEL_MUSIC_RING_FRAMES * 2];  // read only where written
};

namespace {

constexpr uint64_t kRingMask = TOSKAVEL_MUSIC_RING_FRAMES - 1;
constexpr int kReadBytes = 2048;
// The most frames one read yields (a mono track): the room a read needs.
constexpr uint64_t kFillRoom = kReadBytes / 2;

// The page search reads at least this much at a time (vorbisfile's own step).
constexpr size_t kScanBytes = 65536;

// Reads within the stream's data end only.
size_t music_read(void* ptr, size_t size, size_t count, void* source) {
    auto* s = static_cast<toskavel_music_stream*>(source);
    s->file_calls.fetch_add(1, std::memory_order_relaxed);
    if (size == 0 || s->offset >= s->data_end) return 0;
    const uint64_t want = std::min<uint64_t>(static_cast<uint64_t>(count), (s->data_end - s->offset) / size) * size;
    const size_t got = std::fread(ptr, 1, static_cast<size_t>(want), s->file);
    s->offset += got;
    s->file_bytes.fetch_add(got, std::memory_order_relaxed);
    return got / size;
}

// Seeks with the data end standing for the end of the file.
int music_seek(void* source, ogg_int64_t offset, int whence) {
    if (!source) return -1;
    auto* s = static_cast<toskavel_music_stream*>(source);
    s->file_calls.fetch_add(1, std::memory_order_relaxed);
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<int64_t>(s->offset);
    } else if (whence == SEEK_END) {
        base = static_cast<int64_t>(s->data_end);
    } else if (whence != SEEK_SET) {
        return -1;
    }
    int64_t target = 0;
    if (__builtin_add_overflow(base, static_cast<int64_t>(offset), &target) || target < 0 ||
        fseeko(s->file, static_cast<off_t>(target), SEEK_SET) != 0)
        return -1;
    s->offset = static_cast<uint64_t>(target);
    return 0;
}

int music_close_file(void* source) {
    auto* s = static_cast<toskavel_music_stream*>(source);
    const int r = std::fclose(s->file);
    s->file = nullptr;
    return r;
}

long music_tell(void* source) {
    auto* s = static_cast<toskavel_music_stream*>(source);
    s->file_calls.fetch_add(1, std::memory_order_relaxed);
    return static_cast<long>(s->offset);
}

// An Ogg page: a 27-byte header (capture pattern, version, flags, ...,
// checksum at 22, segment count at 26), a table of that many lacing values
// and a body of their sum.
constexpr size_t kPageHeader = 27;
constexpr size_t kMaxPage = kPageHeader + 255 + 255 * 255;
// The search's window: a whole page from any position, plus one read.
constexpr size_t kWindow = kMaxPage + kScanBytes;
// Bytes the search may checksum for each byte of the file read so far. A
// track's pages and a tail's stray candidates are checksummed about once;
// only forged headers that overlap each other claim more, each up to a page.
constexpr uint64_t kChecksumShare = 4;

struct PageSearch {
    std::unique_ptr<unsigned char[]> data;
    size_t begin = 0;  // the first byte not yet passed
    size_t fill = 0;
    uint64_t base = 0;  // file offset of data[0]
    uint64_t read = 0;
    bool eof = false;
};

// Keeps a whole page's bytes buffered from the search's position, or all
// that is left of the file.
toskavel_status refill(PageSearch* ps, toskavel_music_stream* s) {
    if (ps->eof || ps->fill - ps->begin >= kMaxPage) return TOSKAVEL_OK;
    std::memmove(ps->data.get(), ps->data.get() + ps->begin, ps->fill - ps->begin);
    ps->base += ps->begin;
    ps->fill -= ps->begin;
    ps->begin = 0;
    const size_t want = kWindow - ps->fill;
    const size_t got = std::fread(ps->data.get() + ps->fill, 1, want, s->file);
    s->file_calls.fetch_add(1, std::memory_order_relaxed);
    s->file_bytes.fetch_add(got, std::memory_order_relaxed);
    ps->fill += got;
    ps->read += got;
    if (got < want) {
        if (std::ferror(s->file)) return TOSKAVEL_IO;
        ps->eof = true;
    }
    return TOSKAVEL_OK;
}

// Whether the page's stored checksum is that of its bytes with the
// checksum field zeroed (libogg computes it).
bool checksum_fits(unsigned char* page, size_t header, size_t body) {
    unsigned char stored[4];
    std::memcpy(stored, page + 22, 4);
    std::memset(page + 22, 0, 4);
    ogg_page og{page, static_cast<long>(header), page + header, static_cast<long>(body)};
    ogg_page_checksum_set(&og);
    const bool fits = std::memcmp(stored, page + 22, 4) == 0;
    std::memcpy(page + 22, stored, 4);
    return fits;
}

// Finds the end of the file's last whole Ogg page (0 when it has none) in
// one pass from its start, as libogg's page search does: a capture pattern
// counts only when its page is whole in the file and its checksum fits; a
// page found is passed whole, anything else byte by byte. It makes that end
// the end vorbisfile sees. vorbisfile looks for the last page backwards from
// the end of the file, rescanning each step up to that end: across a long
// tail that holds no page, the square of the tail.
//
// Forged headers one every few bytes, each claiming a page of 64 KiB, would
// make every byte checksummed thousands of times. So a header that no page
// has (a version other than 0, undefined flags) is passed unchecked, and
// the search stops, keeping the pages found so far, once the next checksum
// would pass kChecksumShare times the bytes read.
toskavel_status find_data_end(toskavel_music_stream* s) {
    PageSearch ps;
    ps.data.reset(new (std::nothrow) unsigned char[kWindow]);
    if (!ps.data) return TOSKAVEL_NO_MEMORY;
    toskavel_status status = TOSKAVEL_OK;
    uint64_t last_end = 0;
    for (;;) {
        status = refill(&ps, s);
        if (status != TOSKAVEL_OK) break;
        unsigned char* page = ps.data.get() + ps.begin;
        const size_t avail = ps.fill - ps.begin;
        if (avail < kPageHeader) break;
        if (std::memcmp(page, "OggS", 4) == 0) {
            const size_t header = kPageHeader + page[26];
            if (avail < header) break;
            size_t body = 0;
            for (size_t i = kPageHeader; i < header; ++i) body += page[i];
            // A page cut by the end of the file ends the search.
            if (avail < header + body) break;
            if (page[4] == 0 && (page[5] & ~7u) == 0) {
                if (s->search_checked + header + body > kChecksumShare * ps.read) break;
                s->search_checked += header + body;
                if (checksum_fits(page, header, body)) {
                    ps.begin += header + body;
                    last_end = ps.base + ps.begin;
                    continue;
                }
            }
        }
        const void* next = std::memchr(page + 1, 'O', avail - 1);
        ps.begin = next ? static_cast<size_t>(static_cast<const unsigned char*>(next) - ps.data.get()) : ps.fill;
    }
    if (status == TOSKAVEL_OK && fseeko(s->file, 0, SEEK_SET) != 0) status = TOSKAVEL_IO;
    s->data_end = last_end;
    s->offset = 0;
    return status;
}

// Every logical stream must share the first one's rate and channel count:
// the resampler works with one source rate for the whole track.
bool streams_consistent(OggVorbis_File* vf, uint32_t* rate, uint32_t* channels) {
    const vorbis_info* first = ov_info(vf, 0);
    if (!first || first->rate <= 0 || first->channels <= 0) return false;
    const long links = ov_streams(vf);
    for (long i = 1; i < links; ++i) {
        const vorbis_info* info = ov_info(vf, static_cast<int>(i));
        if (!info || info->rate != first->rate || info->channels != first->channels) return false;
    }
    *rate = static_cast<uint32_t>(first->rate);
    *channels = static_cast<uint32_t>(first->channels);
    return true;
}

uint64_t ring_room(const toskavel_music_stream* s) {
    const uint64_t w = s->written.load(std::memory_order_relaxed);
    const uint64_t c = s->consumed.load(std::memory_order_acquire);
    // Render may have stepped past the last frame written (a step of several
    // frames): nothing before it is needed any more.
    return TOSKAVEL_MUSIC_RING_FRAMES - (w > c ? w - c : 0);
}

// Copies one read's frames into the ring: a mono frame to both sides,
// otherwise the first two channels.
void store_frames(toskavel_music_stream* s, const char* bytes, long got) {
    const uint64_t channels = s->channels;
    const uint64_t frames = static_cast<uint64_t>(got) / (2 * channels);
    const uint64_t w = s->written.load(std::memory_order_relaxed);
    for (uint64_t f = 0; f < frames; ++f) {
        int16_t left;
        int16_t right;
        std::memcpy(&left, bytes + f * channels * 2, 2);
        std::memcpy(&right, bytes + (f * channels + (channels > 1 ? 1 : 0)) * 2, 2);
        const uint64_t slot = (w + f) & kRingMask;
        s->ring[2 * slot] = left;
        s->ring[2 * slot + 1] = right;
    }
    s->written.store(w + frames, std::memory_order_release);
}

// Decodes until fewer than a read's frames of room are left or the track
// ends. A looping track that yields nothing right after its rewind ends
// instead of rewinding for ever.
void decode_ahead(toskavel_music_stream* s) {
    char bytes[kReadBytes];
    while (!s->ended.load(std::memory_order_relaxed) && !s->stop.load(std::memory_order_relaxed) &&
           ring_room(s) >= kFillRoom) {
        int link = 0;
        const long got = ov_read(&s->vf, bytes, kReadBytes, 0, 2, 1, &link);
        s->decode_calls.fetch_add(1, std::memory_order_relaxed);
        if (got > 0) {
            s->rewound = false;
            store_frames(s, bytes, got);
        } else if (got == 0 && s->loop.load(std::memory_order_relaxed) && !s->rewound && ov_pcm_seek(&s->vf, 0) == 0) {
            s->rewound = true;
        } else {
            s->ended.store(1, std::memory_order_release);
        }
    }
}

// The helper thread: decodes whenever render asks, sleeps otherwise. The
// wake count is read before decoding, so a request made meanwhile is seen.
void helper_main(toskavel_music_stream* s) {
    while (!s->stop.load(std::memory_order_acquire)) {
        const uint32_t seen = s->wake.load(std::memory_order_acquire);
        decode_ahead(s);
        if (s->stop.load(std::memory_order_acquire)) break;
        s->wake.wait(seen, std::memory_order_acquire);
    }
}

// Asks the helper for more once half the ring has been played.
void request_more(toskavel_music_stream* s, uint64_t available, uint64_t next) {
    if (available - std::min(available, next) > TOSKAVEL_MUSIC_RING_FRAMES / 2) return;
    s->wake.fetch_add(1, std::memory_order_release);
    s->wake.notify_one();
}

// Opens path without blocking (a FIFO never stalls start-up) as a regular
// file no larger than the cap.
toskavel_status open_music_file(const char* path, FILE** out) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return TOSKAVEL_IO;
    struct stat st;
    toskavel_status status = TOSKAVEL_OK;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        status = TOSKAVEL_IO;
    } else if (static_cast<uint64_t>(st.st_size) > TOSKAVEL_MUSIC_MAX_FILE) {
        status = TOSKAVEL_OVERRUN;
    }
    FILE* file = status == TOSKAVEL_OK ? fdopen(fd, "rb") : nullptr;
    if (!file) {
        close(fd);
        return status == TOSKAVEL_OK ? TOSKAVEL_IO : status;
    }
    *out = file;
    return TOSKAVEL_OK;
}

void set_idle(toskavel_music* music, int32_t track, int32_t loop) {
    toskavel_music_stream_free(toskavel_music_attach(music, nullptr, track, loop));
}

}  // namespace

toskavel_status toskavel_music_stream_open_file(FILE* file, int32_t loop, toskavel_music_stream** out) {
    if (!file || !out) {
        if (file) std::fclose(file);
        return TOSKAVEL_INVALID;
    }
    auto* s = new (std::nothrow) toskavel_music_stream;
    if (!s) {
        std::fclose(file);
        return TOSKAVEL_NO_MEMORY;
    }
    s->file = file;
    s->loop.store(loop ? 1 : 0);
    const toskavel_status found = find_data_end(s);
    const ov_callbacks callbacks = {music_read, music_seek, music_close_file, music_tell};
    if (found != TOSKAVEL_OK || ov_open_callbacks(s, &s->vf, nullptr, 0, callbacks) != 0) {
        // vorbisfile leaves the file to its caller when the open fails.
        std::fclose(file);
        delete s;
        return found != TOSKAVEL_OK ? found : TOSKAVEL_INVALID;
    }
    s->vf_open = true;
    // After scanning a chained file vorbisfile may stand at its last link;
    // the track starts at its first.
    if (!streams_consistent(&s->vf, &s->rate, &s->channels) || (ov_seekable(&s->vf) && ov_pcm_seek(&s->vf, 0) != 0)) {
        toskavel_music_stream_free(s);
        return TOSKAVEL_INVALID;
    }
    decode_ahead(s);
    *out = s;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_music_stream_open(const char* path, int32_t loop, toskavel_music_stream** out) {
    if (!path || !out) return TOSKAVEL_INVALID;
    FILE* file = nullptr;
    const toskavel_status opened = open_music_file(path, &file);
    if (opened != TOSKAVEL_OK) return opened;
    return toskavel_music_stream_open_file(file, loop, out);
}

toskavel_status toskavel_music_stream_open_track(const toskavel_vfs* vfs, int32_t track, int32_t loop,
                                                 toskavel_music_stream** out) {
    if (!vfs || !out) return TOSKAVEL_INVALID;
    char request[64];
    char path[1024];
    toskavel_status st = toskavel_music_track_path(track, request, sizeof request);
    if (st == TOSKAVEL_OK) st = toskavel_vfs_resolve(vfs, request, path, sizeof path);
    if (st != TOSKAVEL_OK) return st;
    return toskavel_music_stream_open(path, loop, out);
}

void toskavel_music_stream_decode(toskavel_music_stream* stream) {
    if (stream && !stream->started.load(std::memory_order_acquire)) decode_ahead(stream);
}

toskavel_status toskavel_music_stream_start(toskavel_music_stream* stream) {
    if (!stream) return TOSKAVEL_INVALID;
    if (stream->started.load()) return TOSKAVEL_OK;
    stream->started.store(1, std::memory_order_release);
    try {
        stream->helper = std::thread(helper_main, stream);
    } catch (const std::system_error&) {
        stream->started.store(0, std::memory_order_release);
        return TOSKAVEL_NO_MEMORY;
    }
    return TOSKAVEL_OK;
}

uint64_t toskavel_music_stream_decode_calls(const toskavel_music_stream* stream) {
    return stream ? stream->decode_calls.load() : 0;
}

uint64_t toskavel_music_stream_file_calls(const toskavel_music_stream* stream) {
    return stream ? stream->file_calls.load() : 0;
}

uint64_t toskavel_music_stream_file_bytes(const toskavel_music_stream* stream) {
    return stream ? stream->file_bytes.load() : 0;
}

uint64_t toskavel_music_stream_search_checked(const toskavel_music_stream* stream) {
    return stream ? stream->search_checked : 0;
}

void toskavel_music_stream_free(toskavel_music_stream* stream) {
    if (!stream) return;
    if (stream->helper.joinable()) {
        stream->stop.store(1, std::memory_order_release);
        stream->wake.fetch_add(1, std::memory_order_release);
        stream->wake.notify_one();
        stream->helper.join();
    }
    if (stream->vf_open) ov_clear(&stream->vf);  // closes the file
    delete stream;
}

void toskavel_music_init(toskavel_music* music, uint32_t rate) {
    if (!music) return;
    *music = {};
    music->rate = rate ? rate : TOSKAVEL_AUDIO_DEFAULT_RATE;
}

toskavel_status toskavel_music_track_path(int32_t track, char* buffer, uint64_t size) {
    if (!buffer || size == 0 || track < 1) return TOSKAVEL_INVALID;
    const int n = std::snprintf(buffer, size, "MUSIC/Track%02d.ogg", track);
    if (n < 0 || static_cast<uint64_t>(n) >= size) {
        buffer[0] = '\0';
        return TOSKAVEL_OVERRUN;
    }
    return TOSKAVEL_OK;
}

toskavel_music_stream* toskavel_music_attach(toskavel_music* music, toskavel_music_stream* stream, int32_t track,
                                             int32_t loop) {
    if (!music) return stream;
    toskavel_music_stream* old = music->stream;
    music->stream = stream;
    music->loop = loop ? 1 : 0;
    music->track = track;
    music->position = 0;
    music->playing = stream ? 1 : 0;
    music->source_rate = stream ? stream->rate : 0;
    music->source_channels = stream ? stream->channels : 0;
    if (stream) stream->loop.store(music->loop, std::memory_order_relaxed);
    return old;
}

toskavel_status toskavel_music_open(toskavel_music* music, const char* path, int32_t track, int32_t loop) {
    if (!music || !path) return TOSKAVEL_INVALID;
    set_idle(music, track, loop);
    toskavel_music_stream* stream = nullptr;
    const toskavel_status st = toskavel_music_stream_open(path, loop, &stream);
    if (st == TOSKAVEL_OK) toskavel_music_attach(music, stream, track, loop);
    return st;
}

toskavel_status toskavel_music_open_file(toskavel_music* music, FILE* file, int32_t track, int32_t loop) {
    if (!music || !file) {
        if (file) std::fclose(file);
        return TOSKAVEL_INVALID;
    }
    set_idle(music, track, loop);
    toskavel_music_stream* stream = nullptr;
    const toskavel_status st = toskavel_music_stream_open_file(file, loop, &stream);
    if (st == TOSKAVEL_OK) toskavel_music_attach(music, stream, track, loop);
    return st;
}

toskavel_status toskavel_music_play_track(toskavel_music* music, const toskavel_vfs* vfs, int32_t track, int32_t loop) {
    if (!music || !vfs) return TOSKAVEL_INVALID;
    set_idle(music, track, loop);
    toskavel_music_stream* stream = nullptr;
    const toskavel_status st = toskavel_music_stream_open_track(vfs, track, loop, &stream);
    if (st == TOSKAVEL_OK) toskavel_music_attach(music, stream, track, loop);
    return st;
}

toskavel_status toskavel_music_next_track(toskavel_music* music, const toskavel_vfs* vfs) {
    if (!music) return TOSKAVEL_INVALID;
    return toskavel_music_play_track(music, vfs, music->track + 1, static_cast<int32_t>(music->loop));
}

void toskavel_music_decode(toskavel_music* music) {
    if (music) toskavel_music_stream_decode(music->stream);
}

toskavel_status toskavel_music_render(toskavel_music* music, int16_t* out, uint64_t frames, uint64_t* produced) {
    if (produced) *produced = 0;
    if (!music || !out) return TOSKAVEL_INVALID;
    if (!music->playing || music->paused) return TOSKAVEL_OK;
    toskavel_music_stream* s = music->stream;
    if (!s) return TOSKAVEL_UNSUPPORTED;
    // ended first: once it is seen, every frame written before it is too.
    const bool ended = s->ended.load(std::memory_order_acquire) != 0;
    const uint64_t available = s->written.load(std::memory_order_acquire);
    const uint64_t step = toskavel_audio_step(music->source_rate, music->rate);
    uint64_t done = 0;
    for (; done < frames; ++done) {
        const uint64_t i = music->position >> 16;
        if (i >= available) {
            if (ended) music->playing = 0;
            break;
        }
        // The last frame of an ended track is held; otherwise its successor
        // must be decoded already.
        uint64_t j = i + 1;
        if (j >= available) {
            if (!ended) break;
            j = i;
        }
        const int64_t frac = static_cast<int64_t>(music->position & 65535);
        for (int c = 0; c < 2; ++c) {
            const int64_t a = s->ring[2 * (i & kRingMask) + c];
            const int64_t b = s->ring[2 * (j & kRingMask) + c];
            out[2 * done + c] = static_cast<int16_t>(a + ((frac * (b - a)) >> 16));
        }
        music->position += step;
    }
    s->consumed.store(music->position >> 16, std::memory_order_release);
    if (!ended) request_more(s, available, music->position >> 16);
    if (produced) *produced = done;
    return TOSKAVEL_OK;
}

void toskavel_music_close(toskavel_music* music) {
    if (!music) return;
    toskavel_music_stream_free(toskavel_music_attach(music, nullptr, music->track, static_cast<int32_t>(music->loop)));
}

void toskavel_music_reset(toskavel_music* music) {
    if (!music) return;
    toskavel_music_close(music);
    music->track = 0;
}

void toskavel_music_set_loop(toskavel_music* music, int32_t loop) {
    if (!music) return;
    music->loop = loop ? 1 : 0;
    if (music->stream) music->stream->loop.store(music->loop, std::memory_order_relaxed);
}

void toskavel_music_set_paused(toskavel_music* music, int32_t paused) {
    if (music) music->paused = paused ? 1 : 0;
}

int32_t toskavel_music_playing(const toskavel_music* music) { return music && music->playing ? 1 : 0; }

int32_t toskavel_music_available(void) { return 1; }
