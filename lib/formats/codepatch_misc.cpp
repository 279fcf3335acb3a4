/*
 * Turns the switches for fixes 6, 18 and 19 into the numbers the rules use: the sage's map size,
 * the minimum and armed build times, the quest reward table and the computer's hero skill-upgrade
 * weights. Each function asks whether its fix is in force, with a null set counting as off. It
 * then picks between two constants or two formulas. Products are formed in 64 bits and saturated.
 */
#include "lib/formats/codepatch_misc.h"

#include <algorithm>
#include <limits>

namespace {

constexpr toskavel_codepatch_fix FIX_AI_SKILLS = 6;
constexpr toskavel_codepatch_fix FIX_MAP_VIEW = 18;
constexpr toskavel_codepatch_fix FIX_PRODUCTION_TIME = 19;

// The tables differ only in rows 0 and 1; row 2 is the same in both.
constexpr int32_t REWARD_ZEFX[3][5] = {{2, 3, 4, 5, 6}, {6, 7, 8, 10, 12}, {12, 14, 16, 20, 24}};
constexpr int32_t REWARD_VANILLA[3][5] = {{3, 4, 5, 6, 7}, {8, 10, 12, 14, 16}, {12, 14, 16, 20, 24}};

int fix_on(const toskavel_codepatch* set, toskavel_codepatch_fix fix) {
    return set ? toskavel_codepatch_enabled(set, fix) : 0;
}

// Rules files can hold any 32-bit number; products are formed in 64 bits
// and held at the ends of the 32-bit range instead of wrapping.
int32_t sat32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t toskavel_codepatch_sage_map_size(const toskavel_codepatch* set, int32_t tier) {
    return fix_on(set, FIX_MAP_VIEW) ? 5 : tier;
}

int32_t toskavel_codepatch_min_production_time(const toskavel_codepatch* set) {
    return fix_on(set, FIX_PRODUCTION_TIME) ? 2 : 1;
}

int32_t toskavel_codepatch_clamp_production_time(const toskavel_codepatch* set, int32_t turns) {
    // Raises short times to the minimum: with fix 19, a time of 1, 0 or less becomes 2.
    return std::max(turns, toskavel_codepatch_min_production_time(set));
}

int32_t toskavel_codepatch_arm_build_turns(const toskavel_codepatch* set, int32_t turns) {
    return fix_on(set, FIX_PRODUCTION_TIME) ? sat32(int64_t{turns} + 1) : turns;
}

int32_t toskavel_codepatch_reward_points(const toskavel_codepatch* set, uint32_t row, uint32_t column) {
    if (row > 2 || column > 4) return -1;
    return fix_on(set, FIX_PRODUCTION_TIME) ? REWARD_ZEFX[row][column] : REWARD_VANILLA[row][column];
}

int32_t toskavel_move_upgrade_weight(const toskavel_codepatch* set, int32_t n, int32_t moves) {
    int64_t factor;
    // With fix 6 the factor is 7 below 20 moves, 4 for 20..29 and 2 above. Without it, 15 below
    // 15, 10 for 15..18 and 5 above. With the fix on, n = 3 and 25 moves give 12.
    if (fix_on(set, FIX_AI_SKILLS))
        factor = moves < 20 ? 7 : moves <= 29 ? 4 : 2;
    else
        factor = moves < 15 ? 15 : moves <= 18 ? 10 : 5;
    return sat32(factor * n);
}

int32_t toskavel_warding_tier_from_bits(uint32_t bits) {
    // The mask keeps bits 9..12: 0x800 is tier 0, 0xa00 is tier 1 and 0x1e00 is tier 2.
    const uint32_t b = bits & 0x1e00;
    if (b < 0xa00) return 0;
    if (b < 0xe00) return 1;
    return 2;
}

int32_t toskavel_warding_upgrade_weight(const toskavel_codepatch* set, int32_t n, int32_t tier) {
    int64_t factor;
    if (fix_on(set, FIX_AI_SKILLS))
        factor = 5;
    else
        factor = tier == 0 ? 6 : tier == 1 ? 5 : 3;
    return sat32(factor * n);
}

int32_t toskavel_warding_upgrade_weight_from_bits(const toskavel_codepatch* set, int32_t n, uint32_t bits) {
    return toskavel_warding_upgrade_weight(set, n, toskavel_warding_tier_from_bits(bits));
}

int32_t toskavel_caster_spell_upgrade_weight(const toskavel_codepatch* set, int32_t n) {
    return sat32(int64_t{fix_on(set, FIX_AI_SKILLS) ? 10 : 20} * n);
}

int32_t toskavel_randomize_upgrade_weight_roll(const toskavel_codepatch* set, int32_t w, int32_t r) {
    // With fix 6 the roll shifts w by r - 11, floored at 0, so r = 11 keeps w. Without it, w is
    // scaled by (r + 80)/100, truncated, with a floor of 1. So w = 10 and r = 20 give 10, and w =
    // 1 and r = 1 give 81/100, held at 1.
    if (fix_on(set, FIX_AI_SKILLS)) return sat32(std::max<int64_t>(int64_t{w} + r - 11, 0));
    const int64_t p = (int64_t{r} + 80) * w;
    return p > 99 ? sat32(p / 100) : 1;
}

int32_t toskavel_randomize_upgrade_weight(const toskavel_codepatch* set, int32_t w, toskavel_rng* rng) {
    const bool on = fix_on(set, FIX_AI_SKILLS);
    if (!rng) return on ? std::max(w, 0) : std::max(w, 1);
    // This repeats the roll version, with the roll drawn from rng.
    if (on) return sat32(std::max<int64_t>(w + toskavel_rng_dice(rng, 1, 21, -11), 0));
    const int64_t p = w * toskavel_rng_dice(rng, 1, 40, 80);
    return p > 99 ? sat32(p / 100) : 1;
}
