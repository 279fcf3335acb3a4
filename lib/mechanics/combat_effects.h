// Round effects of a battle: the acid-lightning effect that may take extra
// hits from the loser of a round (and, with the acid-lightning fix, from its
// winner). Part of the combat module; the battle calls it once per round.
#pragma once

#include <cstdint>

#include "lib/core/error.h"

struct toskavel_rules;
struct toskavel_codepatch;
struct toskavel_rng;
struct toskavel_combat_unit;

struct toskavel_combat_effect_result {
    uint32_t lightning_triggered;
    uint32_t lightning_hit;
    uint32_t lightning_warded;
    uint32_t acid_hit;
    uint32_t counter_lightning_triggered;
    uint32_t counter_lightning_hit;
    uint32_t counter_lightning_warded;
    uint32_t loser_extra_hits;
    uint32_t winner_extra_hits;
};

struct toskavel_combat_effect_ctx {
    const toskavel_combat_unit* winner;
    const toskavel_combat_unit* loser;
    const toskavel_rules* rules;  // nullable
    uint32_t fix3;                // the acid-lightning fix is on
    toskavel_rng* rng;
};

struct toskavel_combat_effect;
using toskavel_combat_effect_fn = void (*)(const toskavel_combat_effect* entry, const toskavel_combat_effect_ctx* ctx,
                                           toskavel_combat_effect_result* out);

// One entry of an effect table.
struct toskavel_combat_effect {
    const char* name;
    toskavel_combat_effect_fn fn;
    uintptr_t extra;
};

// 1 when the acid-lightning fix (fix 3) is on; 0 for a null set.
uint32_t toskavel_combat_effects_fix_on(const toskavel_codepatch* switches);
// Copies the one built-in entry ("acid-lightning"); returns 1, or 0 when out
// is null or capacity is 0.
uint64_t toskavel_combat_effects_default_mods(toskavel_combat_effect* out, uint64_t capacity);
// Clears out and calls every entry in table order (a null table or count 0
// means the built-in table). 3 when winner, loser, rng or out is null.
toskavel_status toskavel_combat_effects_resolve(const toskavel_combat_unit* winner, const toskavel_combat_unit* loser,
                                                const toskavel_rules* rules, const toskavel_codepatch* switches,
                                                toskavel_rng* rng, const toskavel_combat_effect* table, uint64_t count,
                                                toskavel_combat_effect_result* out);
