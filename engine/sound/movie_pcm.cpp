/*
 * Resamples movie sound of any accepted rate to the device rate and stores it as stereo frames in
 * a ring the audio callback drains. read and write count frames from the start and only grow;
 * their difference is the fill level, and each taken modulo the ring size gives a slot. Push
 * interpolates between the previous and current input frame at a 16.16 phase.
 */
#include "engine/sound/movie_pcm.h"

#include <algorithm>

#include "engine/sound/mixer.h"

namespace {

// When the ring is full, the oldest frame is dropped by advancing read.
void put(toskavel_movie_pcm* ring, int32_t left, int32_t right) {
    if (ring->write - ring->read >= TOSKAVEL_MOVIE_PCM_FRAMES) {
        ++ring->read;
        ++ring->dropped;
    }
    const uint64_t at = ring->write % TOSKAVEL_MOVIE_PCM_FRAMES;
    ring->ring[2 * at] = static_cast<int16_t>(left);
    ring->ring[2 * at + 1] = static_cast<int16_t>(right);
    ++ring->write;
}

// phase 32768 between 0 and 100 gives 50.
int32_t between(int32_t previous, int32_t current, uint64_t phase) {
    return static_cast<int32_t>(previous + ((static_cast<int64_t>(phase) * (current - previous)) >> 16));
}

}  // namespace

void toskavel_movie_pcm_init(toskavel_movie_pcm* ring, uint32_t rate) {
    if (!ring) return;
    *ring = {};
    ring->rate = rate ? rate : TOSKAVEL_AUDIO_DEFAULT_RATE;
}

void toskavel_movie_pcm_push(toskavel_movie_pcm* ring, const int16_t* frames, uint64_t count, uint32_t rate,
                             uint32_t channels) {
    if (!ring) return;
    // Bad rates or channel counts are counted and ignored.
    if (rate < 1000 || rate > 192000 || (channels != 1 && channels != 2)) {
        ++ring->rejected;
        return;
    }
    if (count == 0 || !frames) return;
    // A new source rate restarts the interpolation.
    if (rate != ring->source_rate) {
        ring->source_rate = rate;
        ring->phase = 0;
        ring->primed = 0;
    }
    const uint64_t step = toskavel_audio_step(rate, ring->rate);
    for (uint64_t f = 0; f < count; ++f) {
        const int32_t left = frames[f * channels];
        // For mono, channels - 1 is 0, so both sides take the same sample.
        const int32_t right = frames[f * channels + channels - 1];
        if (!ring->primed) {
            ring->previous[0] = left;
            ring->previous[1] = right;
            ring->primed = 1;
            continue;
        }
        // Output frames are emitted while the phase is still before the current input frame, each
        // advancing by step; the rest carries over.
        while (ring->phase < 65536) {
            put(ring, between(ring->previous[0], left, ring->phase), between(ring->previous[1], right, ring->phase));
            ring->phase += step;
        }
        ring->phase -= 65536;
        ring->previous[0] = left;
        ring->previous[1] = right;
    }
    ++ring->pushes;
}

void toskavel_movie_pcm_pop(toskavel_movie_pcm* ring, int16_t* out, uint64_t max, uint64_t* got) {
    if (got) *got = 0;
    if (!ring || !out) return;
    // Copies no more than is stored, at most max frames.
    const uint64_t n = std::min(ring->write - ring->read, max);
    for (uint64_t i = 0; i < n; ++i) {
        const uint64_t at = (ring->read + i) % TOSKAVEL_MOVIE_PCM_FRAMES;
        out[2 * i] = ring->ring[2 * at];
        out[2 * i + 1] = ring->ring[2 * at + 1];
    }
    ring->read += n;
    if (got) *got = n;
}

// The device rate is kept, while the counters and the previous frame stay as they are.
void toskavel_movie_pcm_clear(toskavel_movie_pcm* ring) {
    if (!ring) return;
    ring->read = ring->write = 0;
    ring->source_rate = 0;
    ring->phase = 0;
    ring->primed = 0;
}
