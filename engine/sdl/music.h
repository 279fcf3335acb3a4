// The music stream: one Ogg Vorbis track ("MUSIC/Track%02d.ogg" in the data
// root), decoded with libvorbisfile into a 4096-frame buffer and resampled
// to the device rate in 16.16 fixed point. Decoding happens inside render,
// in reads of at most 2048 bytes, so render runs on the audio thread under
// the device lock. Needs libvorbisfile but not SDL.
#pragma once

#include <cstdint>
#include <cstdio>

#include "lib/core/error.h"

struct toskavel_vfs;
struct OggVorbis_File;

inline constexpr uint64_t TOSKAVEL_MUSIC_BUFFER_FRAMES = 4096;

struct toskavel_music {
    uint32_t rate;  // device rate
    uint32_t loop;
    uint32_t paused;
    uint32_t playing;
    int32_t track;
    uint32_t source_rate;
    uint32_t source_channels;
    int16_t buffer[TOSKAVEL_MUSIC_BUFFER_FRAMES * 2];
    uint64_t buffered;  // frames
    uint64_t position;  // 16.16 frames into the buffer
    uint32_t end_of_stream;
    uint64_t decode_calls;
    OggVorbis_File* vorbis;  // owned
};

void toskavel_music_init(toskavel_music* music, uint32_t rate);
toskavel_status toskavel_music_track_path(int32_t track, char* buffer, uint64_t size);
toskavel_status toskavel_music_open(toskavel_music* music, const char* path, int32_t track, int32_t loop);
// Opens an already opened file, which the stream owns from here on (closed
// on every path). open() is this after fopen; the fuzz target feeds memory.
toskavel_status toskavel_music_open_file(toskavel_music* music, FILE* file, int32_t track, int32_t loop);
toskavel_status toskavel_music_play_track(toskavel_music* music, const toskavel_vfs* vfs, int32_t track,
                                          int32_t loop);
toskavel_status toskavel_music_next_track(toskavel_music* music, const toskavel_vfs* vfs);
// Writes up to frames stereo frames; *produced says how many.
toskavel_status toskavel_music_render(toskavel_music* music, int16_t* out, uint64_t frames, uint64_t* produced);
void toskavel_music_close(toskavel_music* music);
void toskavel_music_reset(toskavel_music* music);
void toskavel_music_set_loop(toskavel_music* music, int32_t loop);
void toskavel_music_set_paused(toskavel_music* music, int32_t paused);
int32_t toskavel_music_playing(const toskavel_music* music);
int32_t toskavel_music_available(void);
