// One battle between an attacking and a defending stack of up to eight units:
// a sequence of duels between the first living unit of each side, one roll a
// round, strength bonuses from a table of named modifiers, the round effects
// of combat_effects and an optional round log.
//
// Everything is caller-owned and fixed-size; nothing allocates or prints.
// The order of random draws is part of the contract: one uniform roll per
// round, then the round effects' percent tests.
#pragma once

#include <cstdint>

#include "lib/mechanics/combat_effects.h"
#include "lib/core/error.h"

struct toskavel_rules;
struct toskavel_rule;
struct toskavel_codepatch;
struct toskavel_rng;
struct toskavel_arm;
struct toskavel_her;

inline constexpr int32_t TOSKAVEL_COMBAT_STACK_MAX = 8;
inline constexpr int32_t TOSKAVEL_COMBAT_TOKENS_MAX = 4;

struct toskavel_combat_unit {
    char name[17];
    int32_t strength;   // never negative
    int32_t base_hits;  // hits at the start of every battle
    int32_t hits;       // hits left
    uint32_t is_hero;
    uint32_t alive;
    int32_t token_count;                         // 0..4
    char tokens[TOSKAVEL_COMBAT_TOKENS_MAX][9];  // ability words ("fly", "lightnin", "acidrain", "warding", ...)
};

struct toskavel_combat_stack {
    toskavel_combat_unit units[TOSKAVEL_COMBAT_STACK_MAX];
    int32_t count;        // 0..8
    int32_t stack_bonus;  // added to the leadership modifier of each unit
};

struct toskavel_combat_site {
    char terrain[12];  // a word of up to 8 characters; empty: no terrain bonus
    uint32_t in_city;
    int32_t city_defence;  // percent
};

struct toskavel_combat_modifier_ctx {
    const toskavel_combat_unit* unit;
    const toskavel_combat_stack* stack;
    const toskavel_combat_unit* opponent;
    const toskavel_combat_stack* opponent_stack;
    uint32_t is_attacker;
    const toskavel_combat_site* site;  // nullable
    const toskavel_rules* rules;       // nullable
};

struct toskavel_combat_modifier;
using toskavel_combat_modifier_fn = int64_t (*)(const toskavel_combat_modifier* entry,
                                                const toskavel_combat_modifier_ctx* ctx);

// One entry of a modifier table; an entry without a function is skipped.
struct toskavel_combat_modifier {
    const char* name;
    toskavel_combat_modifier_fn fn;
    const toskavel_rule* clamp;  // nullable; limits only when the rules supplied it
    uintptr_t extra;
};

struct toskavel_combat_log_entry {
    uint16_t round;  // from 1; 65535 for every round beyond
    uint8_t attacker_index;
    uint8_t defender_index;
    uint8_t attacker_won;
    uint8_t losing_side;  // 1: the defending unit lost
    uint8_t loser_index;
    uint8_t loser_hits;  // 255 for 255 or more
};

struct toskavel_combat_log {
    toskavel_combat_log_entry* entries;  // caller-owned; null records nothing
    uint64_t capacity;
    uint64_t count;
    uint32_t overflow;  // a round found the log full
};

struct toskavel_combat_result {
    uint32_t attacker_lost;
    uint32_t attackers_alive;
    uint32_t defenders_alive;
    uint32_t rounds;  // saturates at 4294967295
};

// Units and stacks.
void toskavel_combat_stack_init(toskavel_combat_stack* stack);
toskavel_combat_unit toskavel_combat_unit_make(const char* name, int32_t strength, int32_t hits, uint32_t hero);
toskavel_combat_unit toskavel_combat_unit_make_cfg(const char* name, int32_t strength, int32_t hits, uint32_t hero,
                                                   const toskavel_codepatch* switches);
void toskavel_combat_unit_add_token(toskavel_combat_unit* unit, const char* word);
int toskavel_combat_unit_has_token(const toskavel_combat_unit* unit, const char* word);
// TOSKAVEL_INVALID for a null stack or unit, or a count outside 0..8; TOSKAVEL_OVERRUN when full.
toskavel_status toskavel_combat_stack_add(toskavel_combat_stack* stack, const toskavel_combat_unit* unit);
toskavel_status toskavel_combat_unit_from_arm(const toskavel_arm* arm, uint32_t hero,
                                              const toskavel_codepatch* switches, toskavel_combat_unit* out);
toskavel_status toskavel_combat_unit_from_her(const toskavel_her* her, int32_t strength,
                                              const toskavel_codepatch* switches, toskavel_combat_unit* out);

// Writes the built-in modifiers ("terrain", "city", "leadership", "ability")
// with their clamps taken from the rules (null without rules); returns the
// number written, min(capacity, 4).
uint64_t toskavel_combat_default_modifiers(const toskavel_rules* rules, toskavel_combat_modifier* out,
                                           uint64_t capacity);

// Fights the battle. TOSKAVEL_INVALID for a null attacker, defender, rng or out, or a stack
// count outside 1..8, before anything changes. Site, rules, switches, table
// and log may be null. Both stacks hold the survivors afterwards.
toskavel_status toskavel_combat_resolve_cfg(toskavel_combat_stack* attacker, toskavel_combat_stack* defender,
                                            const toskavel_combat_site* site, const toskavel_rules* rules,
                                            const toskavel_codepatch* switches, toskavel_rng* rng,
                                            const toskavel_combat_modifier* table, uint64_t table_count,
                                            toskavel_combat_log* log, toskavel_combat_result* out);
// The same with every code-patch fix off.
toskavel_status toskavel_combat_resolve(toskavel_combat_stack* attacker, toskavel_combat_stack* defender,
                                        const toskavel_combat_site* site, const toskavel_rules* rules,
                                        toskavel_rng* rng, const toskavel_combat_modifier* table, uint64_t table_count,
                                        toskavel_combat_log* log, toskavel_combat_result* out);
