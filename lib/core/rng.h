// The deterministic generator every game rule draws from: xoshiro256**
// seeded through SplitMix64. Its 32-byte state is saved with the game, so
// every draw below is part of the save format's meaning.
#pragma once

#include <cstdint>

struct toskavel_rng {
    uint64_t s[4];
};

// Most dice a single roll draws; a larger count rolls this many. Real rolls
// are a handful of dice, so the clamp only stops a hostile rules file from
// freezing the game.
inline constexpr int64_t TOSKAVEL_RNG_MAX_DICE = 65536;

// s[0..3] become four successive SplitMix64 outputs of the seed.
void toskavel_rng_seed(toskavel_rng* rng, uint64_t seed);
uint64_t toskavel_rng_next_u64(toskavel_rng* rng);
// Saved form: s[0], s[1], s[2], s[3], each little-endian.
void toskavel_rng_save(const toskavel_rng* rng, uint8_t out[32]);
void toskavel_rng_restore(toskavel_rng* rng, const uint8_t in[32]);
// Uniform integer in [lo, hi] (bounds swapped when lo > hi) by rejection
// sampling, so every value is exactly as likely.
int64_t toskavel_rng_uniform(toskavel_rng* rng, int64_t lo, int64_t hi);
// 1 with p percent chance; p < 1 and p > 99 decide without drawing.
int toskavel_rng_percent(toskavel_rng* rng, int32_t p);
// modifier + count rolls of uniform(1, sides). count < 1 or sides < 1 gives
// the modifier without drawing. The count is clamped to
// TOSKAVEL_RNG_MAX_DICE and the total saturates at INT64_MAX; a saturated
// roll still draws all its dice, so the sequence after it does not depend on
// where the total overflowed.
int64_t toskavel_rng_dice(toskavel_rng* rng, int64_t count, int64_t sides, int64_t modifier);
