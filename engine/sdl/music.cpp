/*
 * Streams an Ogg Vorbis track through vorbisfile's callback interface, decodes it into a buffer of
 * interleaved 16-bit stereo frames, and resamples it to the output rate by linear interpolation.
 * The open functions set up the decoder, render pulls frames and refills the buffer as its read
 * point nears the end, and close frees the decoder. The read point `position` is a 16.16
 * fixed-point frame index into `buffer`, so `buffer`, `buffered` and `position` must always change
 * together. Mono sources are copied to both channels; channels past the second are ignored.
 */
#include "engine/sdl/music.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/mixer.h"
#include "lib/formats/vfs.h"

namespace {

constexpr uint64_t kFillRoom = 1024;
// Bytes asked of each ov_read call; at two bytes a sample this holds 512 stereo frames or 1024
// mono ones.
constexpr int kReadBytes = 2048;

size_t music_read(void* ptr, size_t size, size_t count, void* source) {
    return std::fread(ptr, size, count, static_cast<FILE*>(source));
}

int music_seek(void* source, ogg_int64_t offset, int whence) {
    // A null source reports a failed seek (-1) rather than reaching fseeko.
    if (!source) return -1;
    return fseeko(static_cast<FILE*>(source), static_cast<off_t>(offset), whence);
}

int music_close_file(void* source) { return std::fclose(static_cast<FILE*>(source)); }

long music_tell(void* source) { return std::ftell(static_cast<FILE*>(source)); }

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

// Decodes until fewer than 1024 frames of room are left or the stream ends.
// A looping track that yields nothing right after its rewind ends instead of
// rewinding for ever (the caller holds the device lock).
void music_fill(toskavel_music* m) {
    bool rewound = false;
    char bytes[kReadBytes];
    while (!m->end_of_stream && TOSKAVEL_MUSIC_BUFFER_FRAMES - m->buffered >= kFillRoom) {
        int link = 0;
        // Arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples; the result counts
        // bytes, 0 at the end of the stream and negative on an error.
        const long got = ov_read(m->vorbis, bytes, kReadBytes, 0, 2, 1, &link);
        ++m->decode_calls;
        if (got > 0) {
            rewound = false;
            const uint64_t channels = m->source_channels;
            // For example, 2048 bytes of stereo make 2048 / (2 * 2) = 512 frames; the consistency
            // check at open makes one channel count right for every link.
            const uint64_t frames = static_cast<uint64_t>(got) / (2 * channels);
            for (uint64_t f = 0; f < frames && m->buffered < TOSKAVEL_MUSIC_BUFFER_FRAMES; ++f) {
                int16_t left;
                int16_t right;
                std::memcpy(&left, bytes + f * channels * 2, 2);
                std::memcpy(&right, bytes + (f * channels + (channels > 1 ? 1 : 0)) * 2, 2);
                m->buffer[2 * m->buffered] = left;
                m->buffer[2 * m->buffered + 1] = right;
                ++m->buffered;
            }
        } else if (got == 0 && m->loop && !rewound && ov_pcm_seek(m->vorbis, 0) == 0) {
            rewound = true;
        } else {
            m->end_of_stream = 1;
        }
    }
}

// Shifts out the first i frames, which render has already passed, and takes i << 16 off `position`
// so it points at the same sample: 5.5 frames (5 << 16 | 0x8000) with i = 5 becomes 0.5.
void drop_consumed(toskavel_music* m, uint64_t i) {
    const uint64_t d = std::min(i, m->buffered);
    if (d == 0) return;
    std::memmove(m->buffer, m->buffer + 2 * d, (m->buffered - d) * 2 * sizeof(int16_t));
    m->buffered -= d;
    m->position -= d << 16;
}

}  // namespace

void toskavel_music_init(toskavel_music* music, uint32_t rate) {
    if (!music) return;
    *music = {};
    music->rate = rate ? rate : TOSKAVEL_AUDIO_DEFAULT_RATE;
}

toskavel_status toskavel_music_track_path(int32_t track, char* buffer, uint64_t size) {
    if (!buffer || size == 0 || track < 1) return TOSKAVEL_INVALID;
    // Track 3 gives "MUSIC/Track03.ogg"; a cut-off path empties the buffer and returns
    // TOSKAVEL_OVERRUN.
    const int n = std::snprintf(buffer, size, "MUSIC/Track%02d.ogg", track);
    if (n < 0 || static_cast<uint64_t>(n) >= size) {
        buffer[0] = '\0';
        return TOSKAVEL_OVERRUN;
    }
    return TOSKAVEL_OK;
}

toskavel_status toskavel_music_open(toskavel_music* music, const char* path, int32_t track, int32_t loop) {
    if (!music || !path) return TOSKAVEL_INVALID;
    // Any current track is closed, and loop and track are stored even when the file then fails to
    // open, so next_track still counts on from the number asked for.
    toskavel_music_close(music);
    music->loop = loop ? 1 : 0;
    music->track = track;
    FILE* file = std::fopen(path, "rb");
    if (!file) return TOSKAVEL_IO;
    return toskavel_music_open_file(music, file, track, loop);
}

// Takes ownership of `file`: it is closed on each failure path, and after success ov_clear closes
// it through music_close_file.
toskavel_status toskavel_music_open_file(toskavel_music* music, FILE* file, int32_t track, int32_t loop) {
    if (!music || !file) {
        if (file) std::fclose(file);
        return TOSKAVEL_INVALID;
    }
    toskavel_music_close(music);
    music->loop = loop ? 1 : 0;
    music->track = track;
    auto* vf = new (std::nothrow) OggVorbis_File{};
    if (!vf) {
        std::fclose(file);
        return TOSKAVEL_NO_MEMORY;
    }
    const ov_callbacks callbacks = {music_read, music_seek, music_close_file, music_tell};
    if (ov_open_callbacks(file, vf, nullptr, 0, callbacks) != 0) {
        // vorbisfile leaves the file to its caller when the open fails.
        std::fclose(file);
        delete vf;
        return TOSKAVEL_INVALID;
    }
    uint32_t rate = 0;
    uint32_t channels = 0;
    // After scanning a chained file vorbisfile may stand at its last link;
    // the track starts at its first.
    if (!streams_consistent(vf, &rate, &channels) || (ov_seekable(vf) && ov_pcm_seek(vf, 0) != 0)) {
        ov_clear(vf);  // closes the file
        delete vf;
        return TOSKAVEL_INVALID;
    }
    music->vorbis = vf;
    music->source_rate = rate;
    music->source_channels = channels;
    music->buffered = 0;
    music->position = 0;
    music->end_of_stream = 0;
    music->playing = 1;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_music_play_track(toskavel_music* music, const toskavel_vfs* vfs, int32_t track,
                                          int32_t loop) {
    if (!music || !vfs) return TOSKAVEL_INVALID;
    char request[64];
    char path[1024];
    toskavel_status st = toskavel_music_track_path(track, request, sizeof request);
    if (st == TOSKAVEL_OK) st = toskavel_vfs_resolve(vfs, request, path, sizeof path);
    // A track that cannot be resolved still closes the old one and records its number, so
    // next_track can step past a missing file.
    if (st != TOSKAVEL_OK) {
        toskavel_music_close(music);
        music->loop = loop ? 1 : 0;
        music->track = track;
        return st;
    }
    return toskavel_music_open(music, path, track, loop);
}

toskavel_status toskavel_music_next_track(toskavel_music* music, const toskavel_vfs* vfs) {
    if (!music) return TOSKAVEL_INVALID;
    return toskavel_music_play_track(music, vfs, music->track + 1, static_cast<int32_t>(music->loop));
}

toskavel_status toskavel_music_render(toskavel_music* music, int16_t* out, uint64_t frames, uint64_t* produced) {
    if (produced) *produced = 0;
    if (!music || !out) return TOSKAVEL_INVALID;
    // Paused or stopped music writes nothing and reports zero frames, leaving `out` as the caller
    // had it.
    if (!music->playing || music->paused) return TOSKAVEL_OK;
    if (!music->vorbis) return TOSKAVEL_UNSUPPORTED;
    const uint64_t step = toskavel_audio_step(music->source_rate, music->rate);
    uint64_t written = 0;
    for (; written < frames; ++written) {
        uint64_t i = music->position >> 16;
        // Refills once the frame after i, needed for interpolation, is not yet buffered; dropping
        // first gives music_fill room to decode into.
        if (i + 1 >= music->buffered && !music->end_of_stream) {
            drop_consumed(music, i);
            music_fill(music);
            i = music->position >> 16;
        }
        if (i >= music->buffered) {
            // Playback stops only after the decoder has ended and every buffered frame is used.
            if (music->end_of_stream) music->playing = 0;
            break;
        }
        // On the last buffered frame j clamps to i, so that frame is held rather than read past
        // `buffered`.
        const uint64_t j = std::min(i + 1, music->buffered - 1);
        const int64_t frac = static_cast<int64_t>(music->position & 65535);
        for (int c = 0; c < 2; ++c) {
            const int64_t a = music->buffer[2 * i + c];
            const int64_t b = music->buffer[2 * j + c];
            // With frac 0x8000, a = 100 and b = 200, the result is 100 + ((32768 * 100) >> 16) =
            // 150, the midpoint.
            out[2 * written + c] = static_cast<int16_t>(a + ((frac * (b - a)) >> 16));
        }
        // The step comes from toskavel_audio_step for the source and output rates and is added in
        // the same fixed point as `position`.
        music->position += step;
    }
    if (produced) *produced = written;
    return TOSKAVEL_OK;
}

// Loop, track and paused survive a close, so a later play_track or next_track uses them; reset
// also sets track to 0.
void toskavel_music_close(toskavel_music* music) {
    if (!music) return;
    if (music->vorbis) {
        ov_clear(music->vorbis);
        delete music->vorbis;
        music->vorbis = nullptr;
    }
    music->playing = 0;
    music->buffered = 0;
    music->position = 0;
    music->end_of_stream = 0;
}

void toskavel_music_reset(toskavel_music* music) {
    if (!music) return;
    toskavel_music_close(music);
    music->track = 0;
}

void toskavel_music_set_loop(toskavel_music* music, int32_t loop) {
    if (music) music->loop = loop ? 1 : 0;
}

void toskavel_music_set_paused(toskavel_music* music, int32_t paused) {
    if (music) music->paused = paused ? 1 : 0;
}

int32_t toskavel_music_playing(const toskavel_music* music) { return music && music->playing ? 1 : 0; }

int32_t toskavel_music_available(void) { return 1; }
