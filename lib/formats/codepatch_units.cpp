/*
 * Gives the hit-point cap and the hero base hits under fix 10 ("hp"), and the strong-neutral
 * strength target under fix 11 ("neutrals"), with a null set counting as off. The fill routine
 * draws slots at random from a caller's pool until their summed strength reaches that target.
 */
#include "lib/formats/codepatch_units.h"

#include <algorithm>

namespace {

constexpr toskavel_codepatch_fix FIX_HP = 10;
constexpr toskavel_codepatch_fix FIX_NEUTRALS = 11;

int fix_on(const toskavel_codepatch* set, toskavel_codepatch_fix fix) {
    return set ? toskavel_codepatch_enabled(set, fix) : 0;
}

}  // namespace

int32_t toskavel_codepatch_max_hits(const toskavel_codepatch* set) { return fix_on(set, FIX_HP) ? 7 : 4; }

int32_t toskavel_codepatch_clamp_hits(const toskavel_codepatch* set, int32_t hits) {
    return std::min(hits, toskavel_codepatch_max_hits(set));
}

int32_t toskavel_codepatch_hero_base_hits(const toskavel_codepatch* set, int32_t hits) {
    // With fix 10, base hits 1, 2 and 3 become 3, 5 and 7, so 3 reaches the cap of 7. Any other
    // value passes unchanged.
    if (fix_on(set, FIX_HP) && hits >= 1 && hits <= 3) return 2 * hits + 1;
    return hits;
}

int32_t toskavel_codepatch_strong_neutral_target(const toskavel_codepatch* set, int32_t level, int32_t setting) {
    // A setting of 0 turns strong neutrals off at any level. Levels outside 1..3 give 0 too.
    if (setting == 0) return 0;
    const bool on = fix_on(set, FIX_NEUTRALS);
    switch (level) {
    case 1: return on ? 3 : 2;
    case 2: return on ? 6 : 4;
    case 3: return on ? 10 : 6;
    default: return 0;
    }
}

uint32_t toskavel_codepatch_strong_neutral_fill(const toskavel_codepatch* set, int32_t level, int32_t setting,
                                                const int32_t* pool, uint32_t pool_count,
                                                toskavel_slot_strength_fn strength, void* context, toskavel_rng* rng,
                                                int32_t* out, uint32_t cap) {
    const int32_t target = toskavel_codepatch_strong_neutral_target(set, level, setting);
    // Returns 0 and leaves out untouched when the target is 0 or any input is missing.
    if (target == 0 || !pool || pool_count == 0 || !strength || !rng || !out || cap == 0) return 0;
    int64_t sum = 0;
    // Slots may repeat. Each draw is written before its strength is added, so the slot that
    // reaches the target is included. With a target of 6 and strengths 4 then 3, two slots are
    // returned. The loop stops at cap slots even below the target. The sum is 64-bit so it cannot
    // wrap.
    for (uint32_t written = 0; written < cap;) {
        const int64_t k = toskavel_rng_uniform(rng, 0, static_cast<int64_t>(pool_count) - 1);
        const int32_t slot = pool[k];
        out[written++] = slot;
        sum += strength(slot, context);
        if (sum >= target) return written;
    }
    return cap;
}
