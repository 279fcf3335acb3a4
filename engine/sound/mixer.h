// The sound-effect mixer: up to 32 voices playing caller-owned samples,
// resampled to the device rate in 16.16 fixed point with linear
// interpolation, mixed with the music over master, effects and music gains
// and saturated to signed 16 bits. No SDL here: the audio device feeds it.
#pragma once

#include <cstdint>

#include "lib/core/error.h"

inline constexpr int32_t TOSKAVEL_MIXER_MAX_VOICES = 32;
inline constexpr int32_t TOSKAVEL_MIXER_DEFAULT_VOICES = 16;
inline constexpr uint32_t TOSKAVEL_AUDIO_DEFAULT_RATE = 44100;
inline constexpr int32_t TOSKAVEL_VOLUME_UNITY = 256;

// A sound the caller owns: interleaved frames of 1 or 2 channels, 8-bit
// unsigned or 16-bit signed (host order).
struct toskavel_sample {
    const void* data;
    uint64_t frames;
    uint32_t rate;
    uint16_t channels;
    uint16_t bits;
};

// Raw PCM as a loader would describe it.
struct toskavel_pcm_desc {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits_per_sample;
    const void* data;
    uint64_t byte_size;
};

struct toskavel_voice {
    toskavel_sample sample;
    uint64_t position;  // 16.16 frames
    uint64_t step;      // 16.16 frames per output frame
    int32_t volume;     // 0..256
    uint32_t order;     // larger is newer
    uint8_t active;
    uint8_t loop;
};

struct toskavel_mixer {
    toskavel_voice voices[TOSKAVEL_MIXER_MAX_VOICES];
    int32_t voice_count;
    uint32_t rate;
    int32_t master;
    int32_t effects;
    int32_t music;
    uint32_t next_order;
    uint32_t paused;
};

// voices outside 1..32 give 16; rate 0 gives 44100.
void toskavel_mixer_init(toskavel_mixer* mixer, uint32_t rate, int32_t voices);
void toskavel_mixer_set_master(toskavel_mixer* mixer, int32_t volume);
void toskavel_mixer_set_effects(toskavel_mixer* mixer, int32_t volume);
void toskavel_mixer_set_music(toskavel_mixer* mixer, int32_t volume);
void toskavel_mixer_set_paused(toskavel_mixer* mixer, int32_t paused);
// Voice index, or -1 when there are no voices or the sample is empty. When
// every voice is busy the oldest one is taken over.
int32_t toskavel_mixer_play(toskavel_mixer* mixer, const toskavel_sample* sample, int32_t volume, int32_t loop);
void toskavel_mixer_stop(toskavel_mixer* mixer, int32_t voice);
void toskavel_mixer_stop_all(toskavel_mixer* mixer);
int32_t toskavel_mixer_voice_active(const toskavel_mixer* mixer, int32_t voice);
int32_t toskavel_mixer_active_count(const toskavel_mixer* mixer);
// Writes frames stereo frames to out: the active voices plus the first
// music_count frames of music (interleaved stereo, may be null).
void toskavel_mixer_render(toskavel_mixer* mixer, const int16_t* music, uint64_t music_count, int16_t* out,
                           uint64_t frames);

// Value of frame f, channel c (c only counts for stereo) as a 16-bit value.
int32_t toskavel_sample_at(const toskavel_sample* sample, uint64_t frame, uint32_t channel);
// Linear interpolation at a 16.16 position.
int32_t toskavel_sample_lerp(const toskavel_sample* sample, uint64_t position, uint32_t channel);
toskavel_status toskavel_sample_from_pcm(const toskavel_pcm_desc* desc, toskavel_sample* out);

// 16.16 step from a source rate to a device rate; at least 1.
uint64_t toskavel_audio_step(uint32_t source_rate, uint32_t device_rate);
