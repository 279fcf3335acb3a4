// Unit numbers the code patch changes: hit-point caps (group "hp", fix 10)
// and the strong neutral garrisons (group "neutrals", fix 11).
#pragma once

#include <cstdint>

#include "lib/formats/codepatch.h"
#include "lib/core/rng.h"

// Strength of one production slot, for the strong-neutral fill.
using toskavel_slot_strength_fn = int32_t (*)(int32_t slot, void* context);

// 7 with fix 10, else 4.
int32_t toskavel_codepatch_max_hits(const toskavel_codepatch* set);
// min(hits, max hits); never raises.
int32_t toskavel_codepatch_clamp_hits(const toskavel_codepatch* set, int32_t hits);
// With fix 10 a hero's base hits 1, 2, 3 become 3, 5, 7; anything else stays.
int32_t toskavel_codepatch_hero_base_hits(const toskavel_codepatch* set, int32_t hits);

// Summed strength a neutral city's garrison must reach; 0 for setting 0 or
// a level other than 1..3.
int32_t toskavel_codepatch_strong_neutral_target(const toskavel_codepatch* set, int32_t level, int32_t setting);
// Draws random slots of pool into out until their strength reaches the
// target or cap slots are written; returns the number written (0 when
// there is no target or any input is missing).
uint32_t toskavel_codepatch_strong_neutral_fill(const toskavel_codepatch* set, int32_t level, int32_t setting,
                                                const int32_t* pool, uint32_t pool_count,
                                                toskavel_slot_strength_fn strength, void* context, toskavel_rng* rng,
                                                int32_t* out, uint32_t cap);
