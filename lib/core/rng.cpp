/*
 * Implements the game's generator: a four-word state filled by expanding one 64-bit seed through
 * SplitMix64, stepped by the xoshiro256** update, and turned into bytes and back for saves.
 * Uniform draws reject raw outputs below 2^64 mod n so each value in a range is equally likely,
 * and percent and dice draw only through uniform, so any change to these steps changes every later
 * draw of a restored state.
 */
#include "lib/core/rng.h"

#include <algorithm>
#include <limits>

namespace {

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// x is taken by reference and advanced on each call, so the four calls in toskavel_rng_seed give
// four different words from one seed.
uint64_t splitmix64(uint64_t& x) {
    x += 0x9e3779b97f4a7c15ULL;
    uint64_t z = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

void toskavel_rng_seed(toskavel_rng* rng, uint64_t seed) {
    for (uint64_t& w : rng->s) w = splitmix64(seed);
}

uint64_t toskavel_rng_next_u64(toskavel_rng* rng) {
    uint64_t* s = rng->s;
    // The output depends only on s[1] before the update, so it is taken before the state words are
    // mixed.
    const uint64_t result = rotl(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

void toskavel_rng_save(const toskavel_rng* rng, uint8_t out[32]) {
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 8; ++b) out[w * 8 + b] = static_cast<uint8_t>(rng->s[w] >> (8 * b));
}

void toskavel_rng_restore(toskavel_rng* rng, const uint8_t in[32]) {
    for (int w = 0; w < 4; ++w) {
        uint64_t v = 0;
        // Reads bytes 7 down to 0 so the first byte ends lowest, undoing the little-endian order
        // toskavel_rng_save writes.
        for (int b = 7; b >= 0; --b) v = (v << 8) | in[w * 8 + b];
        rng->s[w] = v;
    }
}

int64_t toskavel_rng_uniform(toskavel_rng* rng, int64_t lo, int64_t hi) {
    if (lo > hi) std::swap(lo, hi);
    if (lo == hi) return lo;
    const uint64_t ulo = static_cast<uint64_t>(lo);
    const uint64_t uhi = static_cast<uint64_t>(hi);
    // n wraps to 0 only for the full span lo = INT64_MIN, hi = INT64_MAX; every raw output is then
    // usable as it is.
    const uint64_t n = uhi + 1 - ulo;
    if (n == 0) return static_cast<int64_t>(ulo + toskavel_rng_next_u64(rng));
    // 2^64 mod n: the outputs below it would make the low values likelier.
    const uint64_t threshold = (ulo - 1 - uhi) % n;
    // Example: lo = 1, hi = 6 gives n = 6 and threshold = 2^64 mod 6 = 4, so outputs 0 to 3 are
    // drawn again and the rest divide evenly among six values.
    uint64_t x;
    do {
        x = toskavel_rng_next_u64(rng);
    } while (x < threshold);
    return static_cast<int64_t>(ulo + x % n);
}

int toskavel_rng_percent(toskavel_rng* rng, int32_t p) {
    if (p < 1) return 0;
    if (p > 99) return 1;
    // Example: p = 30 gives 1 when the draw in 1..100 is at most 30, thirty of the hundred values.
    return toskavel_rng_uniform(rng, 1, 100) <= p ? 1 : 0;
}

int64_t toskavel_rng_dice(toskavel_rng* rng, int64_t count, int64_t sides, int64_t modifier) {
    if (count < 1 || sides < 1) return modifier;
    count = std::min(count, TOSKAVEL_RNG_MAX_DICE);
    int64_t total = modifier;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t roll = toskavel_rng_uniform(rng, 1, sides);
        // Rolls are positive, so the total can only run over the top.
        if (total > std::numeric_limits<int64_t>::max() - roll)
            total = std::numeric_limits<int64_t>::max();
        else
            total += roll;
    }
    return total;
}
