// The movie player: decodes a movie frame by frame through a backend table
// into the shell's 640 x 480 indexed frame and palette, and hands the
// movie's sound to a callback (the audio module's movie ring). The only
// backend is FFmpeg, loaded at run time. Main thread only; no SDL here.
#pragma once

#include <cstdint>

#include "lib/core/error.h"

struct toskavel_vfs;

inline constexpr int32_t TOSKAVEL_MOVIE_WIDTH = 640;
inline constexpr int32_t TOSKAVEL_MOVIE_HEIGHT = 480;
inline constexpr uint64_t TOSKAVEL_MOVIE_FRAME_BYTES = 640 * 480;

enum : int32_t {
    TOSKAVEL_MOVIE_IDLE = 0,
    TOSKAVEL_MOVIE_PLAYING = 1,
    TOSKAVEL_MOVIE_ENDED = 2,
    TOSKAVEL_MOVIE_STOPPED = 3,
    TOSKAVEL_MOVIE_ERROR = 4,
};

enum : uint32_t {
    TOSKAVEL_MOVIE_FORMAT_INDEXED = 0,
    TOSKAVEL_MOVIE_FORMAT_RGB24 = 1,
};

// One decoded picture as a backend hands it over.
struct toskavel_movie_frame {
    const uint8_t* pixels;
    uint64_t size;
    uint64_t stride;
    int32_t width;
    int32_t height;
    uint32_t format;
    const uint8_t* palette;  // 256 RGB triples, for the indexed format
    uint32_t duration_ms;
};

// Interleaved signed 16-bit sound.
using toskavel_movie_sound_fn = void (*)(void* context, const int16_t* frames, uint64_t count, uint32_t rate,
                                         uint32_t channels);

struct toskavel_movie_stream;

struct toskavel_movie_backend {
    int32_t (*available)(void* context);
    toskavel_status (*open)(void* context, const char* path, toskavel_movie_stream** out);
    toskavel_status (*decode)(toskavel_movie_stream* stream, toskavel_movie_frame* out, int32_t* got,
                              toskavel_movie_sound_fn sound, void* sound_context);
    void (*close)(toskavel_movie_stream* stream);
};

struct toskavel_movie_params {
    int32_t enabled;         // 0 off, positive on, negative automatic
    uint64_t memory_budget;  // bytes; 0 = the machine's physical memory
    toskavel_movie_sound_fn sound;
    void* sound_context;
};

struct toskavel_movie {
    toskavel_movie_params params;
    const toskavel_movie_backend* backend;
    void* backend_context;
    toskavel_movie_stream* stream;
    int32_t state;
    toskavel_status error;
    uint32_t paused;
    uint32_t duration_ms;  // of the last frame shown; at least 1 once one was
};

void toskavel_movie_init(toskavel_movie* movie, const toskavel_movie_params* params,
                         const toskavel_movie_backend* backend, void* context);
int32_t toskavel_movie_enabled(const toskavel_movie* movie);
int32_t toskavel_movie_available(const toskavel_movie* movie);
toskavel_status toskavel_movie_open(toskavel_movie* movie, const toskavel_vfs* vfs, const char* name);
// Decodes the next picture into pixels (at least 640 * 480 bytes) and
// palette; *got is 1 with a picture. The end of the movie is 0 with none.
toskavel_status toskavel_movie_next_frame(toskavel_movie* movie, uint8_t* pixels, uint64_t size, uint8_t palette[768],
                                          int32_t* got);
void toskavel_movie_set_paused(toskavel_movie* movie, int32_t paused);
void toskavel_movie_stop(toskavel_movie* movie);
void toskavel_movie_close(toskavel_movie* movie);
// Scales a picture, aspect kept and centred, into the 640 x 480 frame.
toskavel_status toskavel_movie_frame_to_indexed(const toskavel_movie_frame* frame, uint8_t* pixels, uint64_t size,
                                                uint8_t palette[768]);
uint64_t toskavel_movie_physical_ram(void);
int32_t toskavel_movie_low_memory(uint64_t bytes);
const toskavel_movie_backend* toskavel_movie_ffmpeg_backend(void);
