// Heroes: named leaders who gain experience, rise through ten levels, spend
// ability points on the skills of their class, learn spells through some of
// those skills, carry four items and lend their level and items to the
// stack they lead. A hero bound to its class's .her record keeps a copy of
// the record's tables; an unbound hero uses a fixed level table and has no
// skills or spells. Plain caller-owned records; nothing is allocated.
#pragma once

#include <cstdint>

#include "lib/formats/codepatch.h"
#include "lib/core/error.h"
#include "lib/mechanics/item.h"
#include "lib/formats/records.h"
#include "lib/formats/rules.h"
#include "lib/mechanics/spell.h"

inline constexpr uint32_t TOSKAVEL_HERO_NAME_MAX = 32;
inline constexpr uint32_t TOSKAVEL_HERO_STEM_MAX = 9;
inline constexpr uint32_t TOSKAVEL_HERO_TITLE_MAX = 32;
inline constexpr uint32_t TOSKAVEL_HERO_LEVELS = 10;
inline constexpr uint32_t TOSKAVEL_HERO_SKILLS = 10;
inline constexpr uint32_t TOSKAVEL_HERO_SPELLS = 10;
// A .her image must reach past the skill costs to be bound.
inline constexpr uint64_t TOSKAVEL_HER_TABLES_END = 1200;
inline constexpr uint64_t TOSKAVEL_HER_RECORD_MAX = 1380;
// Skill kind that teaches a spell.
inline constexpr uint16_t TOSKAVEL_SKILL_GRANTS_SPELL = 20;

struct toskavel_hero {
    char name[TOSKAVEL_HERO_NAME_MAX + 1];
    int64_t xp;     // never negative
    int32_t level;  // 1..10, the level of the XP
    toskavel_inventory inventory;
    uint32_t bound;  // 1 when the hero holds a hero record's tables
    // File stem of its hero record: the record's id, or the first 9
    // characters of its class when the id is empty.
    char stem[TOSKAVEL_HERO_STEM_MAX + 1];
    int32_t record_index;  // -1 when bound by stem alone or unbound
    char titles[2][TOSKAVEL_HERO_LEVELS][TOSKAVEL_HERO_TITLE_MAX + 1];
    uint16_t start_points;
    uint16_t xp_thresholds[TOSKAVEL_HERO_LEVELS];
    uint16_t point_grants[TOSKAVEL_HERO_LEVELS];        // entry l - 2 on reaching level l
    toskavel_effect_slot skills[TOSKAVEL_HERO_SKILLS];  // skill i belongs to level i + 1
    uint16_t skill_costs[TOSKAVEL_HERO_SKILLS];
    int32_t ability_points;
    int32_t highest_level;
    uint8_t learned[TOSKAVEL_HERO_SKILLS];
    uint64_t learned_count;
    char spells[TOSKAVEL_HERO_SPELLS][TOSKAVEL_EFFECT_NAME_MAX + 1];  // in learning order
    uint64_t spell_count;
};

// The class tables of a .her record.
struct toskavel_her_progression {
    uint16_t start_points;
    uint16_t xp_thresholds[TOSKAVEL_HERO_LEVELS];
    uint16_t point_grants[TOSKAVEL_HERO_LEVELS];
    toskavel_effect_slot skills[TOSKAVEL_HERO_SKILLS];
    uint16_t skill_costs[TOSKAVEL_HERO_SKILLS];
};

struct toskavel_her_spell {
    uint32_t skill_index;  // 0..9
    uint32_t level;        // skill index + 1
    uint16_t cost;
    char stem[TOSKAVEL_EFFECT_NAME_MAX + 1];
};

struct toskavel_her_skill_pick {
    uint32_t skill_index;
    uint32_t grants_spell;  // 1 for kind 20
    uint16_t kind;
    uint16_t a;
    uint16_t b;
    uint16_t cost;
    char name[TOSKAVEL_EFFECT_NAME_MAX + 1];
    uint8_t zero;
};

// Experience events, each read from the rules slot of the same name.
enum toskavel_hero_xp_event : uint32_t {
    TOSKAVEL_XP_BLESSING = 0,
    TOSKAVEL_XP_EASY_QUEST = 1,
    TOSKAVEL_XP_AVERAGE_QUEST = 2,
    TOSKAVEL_XP_HARD_QUEST = 3,
    TOSKAVEL_XP_VICTORY_IN_CITY = 4,
    TOSKAVEL_XP_VICTORY_IN_OPEN = 5,
    TOSKAVEL_XP_DEFENCE = 6,
    TOSKAVEL_XP_SEARCHING = 7,
};

// Creating and binding. A failing bind or rebind changes nothing.
void toskavel_hero_init(toskavel_hero* hero, const char* name);
// TOSKAVEL_INVALID for a null argument; TOSKAVEL_TRUNCATED when the record holds fewer than 1200 bytes,
// TOSKAVEL_INVALID when more than 1380.
toskavel_status toskavel_hero_bind_her(toskavel_hero* hero, const toskavel_her* her);
toskavel_status toskavel_hero_bind_her_index(toskavel_hero* hero, const toskavel_her* table, uint64_t count,
                                             int32_t index);
// A hero named after the record's class and bound to it; out is cleared on
// failure.
toskavel_status toskavel_hero_from_her(const toskavel_her* her, toskavel_hero* out);
toskavel_status toskavel_hero_read_her(const uint8_t* bytes, uint64_t size, toskavel_hero* out);
// Gives a loaded hero the current tables of its record, keeping its progress.
// TOSKAVEL_INVALID when the record is not the hero's or the result breaks the invariants.
toskavel_status toskavel_hero_rebind_her(toskavel_hero* hero, const toskavel_her* her);
// 1 when a hero record is the one a hero stem names (ASCII case folded, an
// optional ".her" ending): a record with an id is known by its id alone, one
// without by its class, whole or cut to the nine characters a stem holds.
// Rebinding and the hero save section both decide by this one rule.
int32_t toskavel_hero_record_matches_stem(const toskavel_her* her, const char* stem);

// Tables of a .her record.
toskavel_status toskavel_her_decode_progression(const toskavel_her* her, toskavel_her_progression* out);
// Lists the spell-granting skills in skill order: every one is counted, the
// first capacity are written; TOSKAVEL_OVERRUN when they do not all fit.
toskavel_status toskavel_her_list_spells(const toskavel_her* her, toskavel_her_spell* out, uint64_t capacity,
                                         uint64_t* count_out);
// Picks skill skill_index for the given points, which drop by its cost.
toskavel_status toskavel_her_learn_slot(const toskavel_her* her, uint32_t skill_index, int32_t* ability_points,
                                        toskavel_her_skill_pick* out);

const toskavel_effect_slot* toskavel_hero_skill_for_level(const toskavel_hero* hero, int32_t level, uint16_t* cost_out);
int32_t toskavel_hero_ap_grant_for_level(const toskavel_hero* hero, int32_t level);
const char* toskavel_hero_title_for_level(const toskavel_hero* hero, int32_t level, int32_t set);

// Experience.
int64_t toskavel_hero_xp_for_event(const toskavel_rules* rules, uint32_t event);
int32_t toskavel_hero_level_for_xp(int64_t xp);
int32_t toskavel_hero_level_for_her_xp(const uint16_t thresholds[10], int64_t xp);
// Adds experience (held to 0..2^63 - 1) and returns the levels gained.
uint32_t toskavel_hero_gain_xp(toskavel_hero* hero, int64_t delta);
uint32_t toskavel_hero_award(toskavel_hero* hero, const toskavel_rules* rules, uint32_t event);

// Skills and spells.
int32_t toskavel_hero_ap(const toskavel_hero* hero);
int toskavel_hero_skill_learned(const toskavel_hero* hero, int32_t level);
uint64_t toskavel_hero_learned_skills(const toskavel_hero* hero, toskavel_effect_slot* out, uint64_t capacity);
// TOSKAVEL_INVALID when the skill cannot be learned now; TOSKAVEL_OVERRUN when it would teach an eleventh
// spell.
toskavel_status toskavel_hero_learn_skill(toskavel_hero* hero, int32_t level);
uint64_t toskavel_hero_spell_count(const toskavel_hero* hero);
const char* toskavel_hero_spell_at(const toskavel_hero* hero, uint64_t i);
int toskavel_hero_knows_spell(const toskavel_hero* hero, const char* stem);
// A negative capacity counts as 0.
uint64_t toskavel_hero_learned_spells(const toskavel_hero* hero, const char** out, int64_t capacity);
// The learned skills that act by themselves (neither empty nor teaching a
// spell), rescaled from level 1 to the hero's level.
uint64_t toskavel_hero_active_effects(const toskavel_hero* hero, const toskavel_codepatch* switches,
                                      toskavel_effect_slot* out, uint64_t capacity);
int64_t toskavel_hero_combat_bonus(const toskavel_hero* hero);
int toskavel_hero_invariants_ok(const toskavel_hero* hero);
