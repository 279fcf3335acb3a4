// The engine's sound device: one SDL output device in signed 16-bit stereo
// whose callback mixes the music, the movie sound ring and the effect
// voices. Every main-thread operation holds the device lock while it touches
// the shared state, and does no file work while it holds it; the callback
// runs with that lock held by SDL and only reads decoded music.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "engine/sound/mixer.h"
#include "engine/sound/movie_pcm.h"
#include "engine/sdl/sound/music.h"
#include "lib/core/error.h"

struct toskavel_vfs;

inline constexpr uint64_t TOSKAVEL_AUDIO_CHUNK_FRAMES = 2048;

struct toskavel_audio {
    SDL_AudioDeviceID device;  // 0 when closed
    SDL_AudioSpec spec;        // as obtained
    toskavel_mixer mixer;
    toskavel_music music;
    toskavel_movie_pcm movie_pcm;
    const toskavel_vfs* vfs;  // borrowed, nullable
    int16_t mix[TOSKAVEL_AUDIO_CHUNK_FRAMES * 2];
    int16_t movie_chunk[TOSKAVEL_AUDIO_CHUNK_FRAMES * 2];
};

// rate 22050 or 44100 (anything else asks for 44100); TOSKAVEL_IO when SDL
// audio cannot start or no device opens. Closes an open device first.
toskavel_status toskavel_audio_open(toskavel_audio* audio, const toskavel_vfs* vfs, int32_t rate, int32_t voices);
// Closes the device and quits the audio subsystem this module started; a
// record that is closed already, or whose SDL was shut down first, is fine.
void toskavel_audio_close(toskavel_audio* audio);
int32_t toskavel_audio_play_sound(toskavel_audio* audio, const toskavel_sample* sample, int32_t volume, int32_t loop);
// Opens track (looping or not) through the index and starts its decoder:
// all the file work of starting music, done on the calling thread without
// the device lock (and so possible before the device opens). Statuses as
// toskavel_music_stream_open_track; TOSKAVEL_NOT_FOUND without an index.
// *out is null on failure.
toskavel_status toskavel_audio_open_music(const toskavel_vfs* vfs, int32_t track, int32_t loop,
                                          toskavel_music_stream** out);
// Makes stream (null: silence) the playing music under the lock and frees
// the decoder it replaces after the lock; without a device it frees stream.
void toskavel_audio_attach_music(toskavel_audio* audio, toskavel_music_stream* stream, int32_t track, int32_t loop);
// Why a track could not be started, for messages: "track not found" and the
// like.
const char* toskavel_audio_music_error(toskavel_status status);
// Both of the above; a failure leaves the music idle with track and loop.
toskavel_status toskavel_audio_play_music(toskavel_audio* audio, int32_t track, int32_t loop);
void toskavel_audio_stop_music(toskavel_audio* audio);
void toskavel_audio_set_volumes(toskavel_audio* audio, int32_t master, int32_t effects, int32_t music);
void toskavel_audio_set_paused(toskavel_audio* audio, int32_t paused);
// The movie decoder's sound callback (context = the audio record).
void toskavel_audio_push_movie_pcm(void* audio, const int16_t* frames, uint64_t count, uint32_t rate,
                                   uint32_t channels);
void toskavel_audio_reset_movie_pcm(toskavel_audio* audio);
// Whether the music stream is playing, read under the lock.
int32_t toskavel_audio_music_playing(toskavel_audio* audio);
// SDL's callback: user data is the record, length in bytes.
void toskavel_audio_callback(void* userdata, uint8_t* stream, int length);
