// The typed rules model: the 72 tunable values the rule modules read (hero
// costs and chances, quest switches, combat limits and chances, ruin rewards,
// mercenary terms), each with the shape it must have and whether the rules
// text supplied it correctly. Missing or mis-typed keys never fail a load;
// they are marked in their slot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"
#include "lib/formats/rul.h"

enum toskavel_rule_shape : uint32_t {
    TOSKAVEL_RULE_INTEGER = 0,  // a
    TOSKAVEL_RULE_RANGE = 1,    // a, b: the two ends, in either order
    TOSKAVEL_RULE_DICE = 2,     // a count, b sides, c modifier
    TOSKAVEL_RULE_ON_OFF = 3,   // a: 0 or 1
    TOSKAVEL_RULE_TIER = 4,     // a: 1..5
};

enum toskavel_rule_status : uint32_t {
    TOSKAVEL_RULE_OK = 0,
    TOSKAVEL_RULE_MISSING = 1,
    TOSKAVEL_RULE_WRONG_SHAPE = 2,
};

enum toskavel_rule_tier : uint32_t {
    TOSKAVEL_TIER_UNSET = 0,
    TOSKAVEL_TIER_VERY_LOW = 1,
    TOSKAVEL_TIER_LOW = 2,
    TOSKAVEL_TIER_AVERAGE = 3,
    TOSKAVEL_TIER_HIGH = 4,
    TOSKAVEL_TIER_VERY_HIGH = 5,
};

inline constexpr size_t TOSKAVEL_RULES_COUNT = 72;

// One slot. A slot whose status is not ok keeps the numbers 0.
struct toskavel_rule {
    uint32_t shape;
    uint32_t status;
    int64_t a;
    int64_t b;
    int64_t c;
};

// Slot numbers, in schema order.
enum toskavel_rule_slot : uint32_t {
    // [HEROES]
    TOSKAVEL_RULE_FIRST_HERO_COST = 0,
    TOSKAVEL_RULE_NEXT_HERO_COST,
    TOSKAVEL_RULE_FIRST_HERO_CHANCE,
    TOSKAVEL_RULE_FIRST_HERO_MULTIPLAYER_CHANCE,
    TOSKAVEL_RULE_NEXT_HERO_CHANCE,
    TOSKAVEL_RULE_NEXT_HERO_MULTIPLAYER_CHANCE,
    TOSKAVEL_RULE_BONUS_HEROES_IF_NONE,
    TOSKAVEL_RULE_EXTRA_BONUS_HEROES_IF_NONE_MULTIPLAYER,
    TOSKAVEL_RULE_BONUS_HEROES_IF_NONE_TURN,
    TOSKAVEL_RULE_INITIAL_HEROES,
    TOSKAVEL_RULE_INITIAL_TYPE1_HEROES,
    TOSKAVEL_RULE_SUBSEQUENT_HEROES,
    TOSKAVEL_RULE_MAX_HEROES_PER_SIDE,
    TOSKAVEL_RULE_XP_FOR_BLESSING,
    TOSKAVEL_RULE_XP_FOR_EASY_QUEST,
    TOSKAVEL_RULE_XP_FOR_AVERAGE_QUEST,
    TOSKAVEL_RULE_XP_FOR_HARD_QUEST,
    TOSKAVEL_RULE_XP_FOR_VICTORY_IN_CITY,
    TOSKAVEL_RULE_XP_FOR_VICTORY_IN_OPEN,
    TOSKAVEL_RULE_XP_FOR_DEFENCE,
    TOSKAVEL_RULE_XP_FOR_SEARCHING,
    // [ALLIES]
    TOSKAVEL_RULE_NEW_HERO_ALLIES,
    TOSKAVEL_RULE_HERO_ALLY_NUMBERS,
    TOSKAVEL_RULE_HERO_ALLY_QUALITY,
    TOSKAVEL_RULE_FIRST_HERO_ALLIES,
    // [QUESTS]
    TOSKAVEL_RULE_EASY_QUESTS,
    TOSKAVEL_RULE_AVERAGE_QUESTS,
    TOSKAVEL_RULE_HARD_QUESTS,
    TOSKAVEL_RULE_QUEST_DIFFICULTY,
    TOSKAVEL_RULE_QUEST_GENEROSITY,
    // [BUILDING]
    TOSKAVEL_RULE_BUILD_CITY,
    TOSKAVEL_RULE_BUILD_SITE,
    TOSKAVEL_RULE_BUILD_LEVEL2,
    TOSKAVEL_RULE_BUILD_LEVEL3,
    // [ARMYSETS]
    TOSKAVEL_RULE_ARMY_SET_POINTS,
    TOSKAVEL_RULE_ARMY_SET_SLOT_LIMITS,
    // [COMBAT]
    TOSKAVEL_RULE_FINAL_BONUS_LIMIT,
    TOSKAVEL_RULE_MORALE_FEAR_LIMIT,
    TOSKAVEL_RULE_LEADERSHIP_CHAOS_LIMIT,
    TOSKAVEL_RULE_FORTIFY_SIEGE_LIMIT,
    TOSKAVEL_RULE_BASE_DISEASE_CHANCE,
    TOSKAVEL_RULE_BASE_POISON_CHANCE,
    TOSKAVEL_RULE_BASE_PARALYZATION_CHANCE,
    TOSKAVEL_RULE_BASE_CURSE_CHANCE,
    TOSKAVEL_RULE_BASE_ASSASSINATION_CHANCE,
    TOSKAVEL_RULE_BASE_LIGHTNING_CHANCE,
    TOSKAVEL_RULE_BASE_ACID_CHANCE,
    TOSKAVEL_RULE_BASE_MEDAL_CHANCE,
    TOSKAVEL_RULE_MEDALS_FOR_REGULARS,
    TOSKAVEL_RULE_MEDALS_FOR_MERCS,
    TOSKAVEL_RULE_MEDALS_FOR_ALLIES,
    TOSKAVEL_RULE_MEDAL_DICE1,
    TOSKAVEL_RULE_MEDAL_DICE2,
    TOSKAVEL_RULE_MEDAL_DICE3,
    TOSKAVEL_RULE_MEDAL_DICE4,
    // [SEARCHING]
    TOSKAVEL_RULE_GUARDIAN_DIFFICULTY,
    TOSKAVEL_RULE_EARLY_BASE_SUCCESS_CHANCE,
    TOSKAVEL_RULE_EARLY_BASE_SUCCESS_TURN,
    TOSKAVEL_RULE_BASE_SUCCESS_CHANCE,
    TOSKAVEL_RULE_RUIN_GOLD_NORMAL,
    TOSKAVEL_RULE_RUIN_GOLD_A_GRADE,
    TOSKAVEL_RULE_RUIN_MANA_NORMAL,
    TOSKAVEL_RULE_RUIN_MANA_A_GRADE,
    TOSKAVEL_RULE_RUIN_ALLIES_NORMAL,
    TOSKAVEL_RULE_RUIN_ALLIES_A_GRADE,
    TOSKAVEL_RULE_RUIN_SAGE_GEM_VALUE,
    TOSKAVEL_RULE_RUIN_SAGE_MAP_SIZE,
    // [MERCENARIES]
    TOSKAVEL_RULE_BASE_MERC_CHANCE,
    TOSKAVEL_RULE_FREE_MERC_CHANCE,
    TOSKAVEL_RULE_BASE_MERC_NUMBER,
    TOSKAVEL_RULE_BASE_MERC_QUALITY,
    TOSKAVEL_RULE_BASE_MERC_PRICE,
};

struct toskavel_rules {
    toskavel_rule slot[TOSKAVEL_RULES_COUNT];
};

// Row i of the schema describes slot i.
struct toskavel_rules_schema_entry {
    const char* section;
    const char* key;
    uint32_t shape;
    uint32_t slot;
};

// Fills every slot from the document: the key is looked up in its section
// (first match, names compared ASCII case-insensitively); a value of the
// slot's shape makes it ok, another type wrong-shape, none missing.
// TOSKAVEL_INVALID when either argument is null (a non-null model is still cleared).
toskavel_status toskavel_rules_load(const toskavel_rul* rul, toskavel_rules* out);

const toskavel_rules_schema_entry* toskavel_rules_schema();
size_t toskavel_rules_schema_count();

// The slot a schema row names; null when either is null or the row names no slot.
const toskavel_rule* toskavel_rules_get(const toskavel_rules* rules, const toskavel_rules_schema_entry* row);

// Counts the slots by status; each output may be null.
void toskavel_rules_tally(const toskavel_rules* rules, size_t* ok, size_t* missing, size_t* wrong_shape);

// The value clamped into [min(a, b), max(a, b)] for a range slot; unchanged
// for a null slot or any other shape. The status is not consulted: a missing
// range clamps everything to 0.
int64_t toskavel_rules_clamp(const toskavel_rule* slot, int64_t value);

// 1..5 for "VeryLow" .. "VeryHigh" in any letter case; 0 for anything else.
uint32_t toskavel_tier_from_word(const char* word);

const char* toskavel_tier_name(uint32_t tier);           // "(unset)" outside 1..5
const char* toskavel_rule_shape_name(uint32_t shape);    // "?" outside 0..4
const char* toskavel_rule_status_name(uint32_t status);  // "?" outside 0..2
