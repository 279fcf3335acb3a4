// The movie sound ring: the movie decoder pushes interleaved 16-bit PCM of
// any rate from 1000 to 192000 Hz, mono or stereo, which is resampled on the
// way in (16.16 fixed point, linear) to the device rate and kept as stereo
// frames until the audio callback pops them. When the ring is full the
// oldest frames give way. No SDL here: the audio device serialises access.
#pragma once

#include <cstdint>

inline constexpr uint64_t TOSKAVEL_MOVIE_PCM_FRAMES = 8192;

struct toskavel_movie_pcm {
    uint32_t rate;         // device rate
    uint32_t source_rate;  // rate of the last accepted push
    uint64_t phase;        // 16.16 position between previous and current input frame
    int32_t previous[2];
    uint32_t primed;
    int16_t ring[TOSKAVEL_MOVIE_PCM_FRAMES * 2];
    uint64_t read;   // frames, only growing
    uint64_t write;  // frames, only growing
    uint64_t pushes;
    uint64_t dropped;
    uint64_t rejected;
};

void toskavel_movie_pcm_init(toskavel_movie_pcm* ring, uint32_t rate);
void toskavel_movie_pcm_push(toskavel_movie_pcm* ring, const int16_t* frames, uint64_t count, uint32_t rate,
                             uint32_t channels);
void toskavel_movie_pcm_pop(toskavel_movie_pcm* ring, int16_t* out, uint64_t max, uint64_t* got);
void toskavel_movie_pcm_clear(toskavel_movie_pcm* ring);
