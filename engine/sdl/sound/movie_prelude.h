// The movie played before anything else (--movie): frames paced by their
// own durations into the shell's 640 x 480 frame, sound through the audio
// device's movie ring, and the events that end, pause or skip it.
#pragma once

#include <cstdint>

#include "engine/sound/movie.h"

struct toskavel_audio;

struct toskavel_movie_prelude_args {
    const char* path;  // the --movie argument: a file, optionally with folders
    int32_t logical_width;
    int32_t logical_height;
    toskavel_audio* audio;  // null when the run is silent
    uint8_t* pixels;        // the shell's frame, at least 640 * 480 bytes
    uint64_t size;
    uint8_t* palette;  // 768 bytes
    void (*present)(void* context);
    void (*reopen_pads)(void* context);
    void* context;
    const toskavel_movie_backend* backend;  // null: FFmpeg
    void* backend_context;
};

// Plays the movie and returns 1 when the window was closed during it (the
// run ends), else 0 (played, skipped or failed; messages on stderr).
int32_t toskavel_movie_prelude(const toskavel_movie_prelude_args* args);
