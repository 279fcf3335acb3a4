// The FFmpeg movie backend. FFmpeg is not linked: its three libraries are
// opened with dlopen by their fixed names when a movie is opened and closed
// with it, so the engine runs (silently without movies) where they are
// missing or of other major versions.
#pragma once

#include <cstdint>

#include "engine/sound/movie.h"

// The libraries and the functions resolved from them.
struct toskavel_ffmpeg {
    void* avutil;
    void* avcodec;
    void* avformat;
    unsigned (*avformat_version)();
    const void* (*av_find_input_format)(const char* name);
    void* (*avformat_alloc_context)();
    int (*avformat_open_input)(void** context, const char* url, const void* format, void** options);
    void (*avformat_close_input)(void** context);
    int (*av_read_frame)(void* context, void* packet);
    unsigned (*avcodec_version)();
    const void* (*avcodec_find_decoder_by_name)(const char* name);
    void* (*avcodec_alloc_context3)(const void* codec);
    int (*avcodec_parameters_to_context)(void* context, const void* parameters);
    int (*avcodec_open2)(void* context, const void* codec, void** options);
    void (*avcodec_free_context)(void** context);
    int (*avcodec_send_packet)(void* context, const void* packet);
    int (*avcodec_receive_frame)(void* context, void* frame);
    void* (*av_packet_alloc)();
    void (*av_packet_free)(void** packet);
    void (*av_packet_unref)(void* packet);
    unsigned (*avutil_version)();
    void* (*av_frame_alloc)();
    void (*av_frame_free)(void** frame);
    void (*av_frame_unref)(void* frame);
    int (*av_dict_set)(void** dict, const char* key, const char* value, int flags);
    void (*av_dict_free)(void** dict);
};

// 1 when all three libraries, every function, the major versions (58 for
// libavutil, 60 for the others), the Smacker decoders and demuxer are
// there; else 0 with everything unloaded.
int32_t toskavel_ffmpeg_load(toskavel_ffmpeg* ff);
void toskavel_ffmpeg_unload(toskavel_ffmpeg* ff);
int32_t toskavel_ffmpeg_available(void* context);
toskavel_status toskavel_ffmpeg_open(void* context, const char* path, toskavel_movie_stream** out);
toskavel_status toskavel_ffmpeg_decode(toskavel_movie_stream* stream, toskavel_movie_frame* out, int32_t* got,
                                       toskavel_movie_sound_fn sound, void* sound_context);
void toskavel_ffmpeg_close(toskavel_movie_stream* stream);
// Length of one time-base unit in whole milliseconds, carrying the rest in
// *remainder so the durations add up to the movie's length; at least 1.
uint32_t toskavel_ffmpeg_frame_ms(int64_t* remainder, int32_t num, int32_t den);
