// Other numbers the code patch changes: the sage's map size (group
// "map-view", fix 18), production times and quest rewards (group
// "production-time", fix 19) and the computer opponent's hero skill weights
// (group "ai-skills", fix 6). Results that would leave the signed 32-bit
// range are held at its ends.
#pragma once

#include <cstdint>

#include "lib/formats/codepatch.h"
#include "lib/core/rng.h"

// 5 with fix 18, else tier.
int32_t toskavel_codepatch_sage_map_size(const toskavel_codepatch* set, int32_t tier);
// 2 with fix 19, else 1.
int32_t toskavel_codepatch_min_production_time(const toskavel_codepatch* set);
int32_t toskavel_codepatch_clamp_production_time(const toskavel_codepatch* set, int32_t turns);
// turns + 1 with fix 19, else turns.
int32_t toskavel_codepatch_arm_build_turns(const toskavel_codepatch* set, int32_t turns);
// Reward table entry (3 rows of 5); -1 for row > 2 or column > 4.
int32_t toskavel_codepatch_reward_points(const toskavel_codepatch* set, uint32_t row, uint32_t column);

int32_t toskavel_move_upgrade_weight(const toskavel_codepatch* set, int32_t n, int32_t moves);
// Tier 0, 1 or 2 from bits 9..12 of a warding value.
int32_t toskavel_warding_tier_from_bits(uint32_t bits);
int32_t toskavel_warding_upgrade_weight(const toskavel_codepatch* set, int32_t n, int32_t tier);
int32_t toskavel_warding_upgrade_weight_from_bits(const toskavel_codepatch* set, int32_t n, uint32_t bits);
int32_t toskavel_caster_spell_upgrade_weight(const toskavel_codepatch* set, int32_t n);
// A weight w randomised by the roll r (1..21 with fix 6, 1..40 without).
int32_t toskavel_randomize_upgrade_weight_roll(const toskavel_codepatch* set, int32_t w, int32_t r);
// The same with the roll drawn from rng; without a generator the weight is
// only kept at its floor (0 with fix 6, 1 without).
int32_t toskavel_randomize_upgrade_weight(const toskavel_codepatch* set, int32_t w, toskavel_rng* rng);
