// Ruin rewards: the weighted roll of a ruin's outcome, the size of its reward
// from the rules' dice, the allies budget of the production-time fix and the
// sage's reveal radius by map-size tier. Plain records; nothing is allocated.
#pragma once

#include <cstdint>

#include "lib/formats/codepatch.h"
#include "lib/core/error.h"
#include "lib/core/rng.h"
#include "lib/formats/rules.h"

enum toskavel_ruin_outcome : uint32_t {
    TOSKAVEL_RUIN_NOTHING = 0,
    TOSKAVEL_RUIN_GOLD = 1,
    TOSKAVEL_RUIN_MANA = 2,
    TOSKAVEL_RUIN_ALLIES = 3,
    TOSKAVEL_RUIN_NOTHING_AGAIN = 4,
    TOSKAVEL_RUIN_STACK_LOST = 5,
};

inline constexpr uint32_t TOSKAVEL_RUIN_OUTCOMES = 6;

// One weight per outcome, in outcome order.
struct toskavel_ruin_table {
    int32_t weight[TOSKAVEL_RUIN_OUTCOMES];
};

// Also the result of completing a quest, with the quest's reward kind as the
// outcome.
struct toskavel_ruin_result {
    uint32_t outcome;
    int64_t amount;
};

// The default table 10, 40, 15, 20, 10, 5 (also used for a null table).
toskavel_ruin_table toskavel_ruin_table_neutral();

// Rolls an outcome by weight and sizes its reward. Grade 1 reads the
// "AGrade" reward dice, any other grade the "Normal" ones. TOSKAVEL_INVALID for a null
// generator or out, a negative weight or weights summing to less than 1.
toskavel_status toskavel_ruin_resolve(const toskavel_ruin_table* table, int32_t grade, const toskavel_rules* rules,
                                      toskavel_rng* rng, toskavel_ruin_result* out);

// toskavel_ruin_resolve, then, with the production-time fix on, an allies
// amount outside 1..(reward points / unit cost) becomes that cap.
toskavel_status toskavel_ruin_resolve_cfg(const toskavel_ruin_table* table, uint32_t grade, const toskavel_rules* rules,
                                          const toskavel_codepatch* switches, uint32_t row, uint32_t column,
                                          int32_t unit_cost, toskavel_rng* rng, toskavel_ruin_result* out);

// Map-size tier of the sage (the rules' RuinSageMapSize, 3 without it).
int32_t toskavel_ruin_sage_tier(const toskavel_rules* rules, const toskavel_codepatch* switches);

// Reveal radius of the sage's tier: 1, 2, 3, 4, 6 for tiers 1..5; 0 otherwise.
int32_t toskavel_ruin_sage_radius(const toskavel_rules* rules, const toskavel_codepatch* switches);

int32_t toskavel_ruin_reward_points(const toskavel_codepatch* switches, uint32_t row, uint32_t column);

// Number of allies the reward points of (row, column) buy at unit_cost each.
int32_t toskavel_ruin_allies_for_budget(const toskavel_codepatch* switches, uint32_t row, uint32_t column,
                                        int32_t unit_cost);
