// The computer opponent: plays one side's turn (production, hero skills and
// spells, and every stack sent toward the cheapest reachable hostile or
// neutral city, attacking or capturing it) and that side's diplomacy (peace,
// alliances and at most one war a call, from the ire and the sides'
// strength). Three difficulties change the production choice, how many
// stacks may go for neutral cities in one turn and the odds needed to
// attack.
//
// Nothing is kept between calls. A turn allocates only a path scratch per
// stack when the caller gives none, and frees it before the next stack.
#pragma once

#include <cstdint>

#include "lib/formats/codepatch.h"
#include "lib/mechanics/diplomacy.h"
#include "lib/core/error.h"
#include "lib/game/game.h"
#include "lib/game/game_actions.h"
#include "lib/mechanics/hero.h"
#include "lib/mechanics/movement.h"
#include "lib/core/rng.h"
#include "lib/mechanics/spell.h"

// Called after each successful attack; the defender side is -1 when no
// stack of another side stood on the target tile.
using toskavel_ai_attack_hook = void (*)(void* context, int32_t attacker_side, int32_t defender_side,
                                         const toskavel_attack_result* result);

// The caller's settings for one turn; every field may be 0 or null.
struct toskavel_ai_params {
    int32_t difficulty;                     // 1..3 (a null record means 1)
    const toskavel_move_costs* move_costs;  // null: the neutral table
    toskavel_path_scratch* path_scratch;    // null: one is allocated per stack
    toskavel_diplo* diplomacy;              // null: every other side is hostile
    toskavel_ai_attack_hook on_attack;
    void* hook_context;
};

// What one turn did.
struct toskavel_ai_report {
    uint32_t productions_set;
    uint32_t stacks_moved;
    uint32_t cities_captured;
    uint32_t attacks_blocked;
    uint32_t attacks_made;
};

// Plays the side's turn. out is cleared first. TOSKAVEL_INVALID for a null game or a side
// outside 1..side count - 1; TOSKAVEL_NO_MEMORY when the params give a path scratch too small
// for the game's map (checked before anything changes); 0 otherwise, also
// for a dead side (nothing done). Without a generator no attack is made.
toskavel_status toskavel_ai_take_turn(toskavel_game* game, int32_t side, const toskavel_ai_params* params,
                                      toskavel_rng* rng, toskavel_ai_report* out);
// Sum of the five counters; 0 for null.
uint64_t toskavel_ai_report_actions(const toskavel_ai_report* report);

// Difficulty tables.
// Stacks that may go for neutral cities in one turn: 1 below 2, 2 for 2,
// 0 (no limit) above 2.
int32_t toskavel_ai_neutral_task_cap(int32_t difficulty);
// An attack is made only when ratio x defending units <= attacking units:
// 2 below 2, else 1.
int32_t toskavel_ai_attack_strength_ratio(int32_t difficulty);

// Diplomacy of one side, run after its turn: peace, alliances and (in the
// policy) at most one war declaration. Nothing happens without a state or
// for a side outside 1..its side count - 1. The game may be null (then the
// sides' strengths are unknown and no war is declared). The difficulty is
// not read.
void toskavel_ai_diplo_policy(const toskavel_game* game, int32_t side, int32_t difficulty, toskavel_diplo* diplomacy);
// The same without war declarations.
void toskavel_ai_peace_policy(const toskavel_game* game, int32_t side, toskavel_diplo* diplomacy);

// Hero skills.
// The lowest level 1..10 whose skill is neither empty nor learned; 0 when
// there is none or the hero is null or unbound.
int32_t toskavel_ai_hero_next_tier(const toskavel_hero* hero);
// What a skill is worth before the random part: moves and warding upgrades
// by the code patch's tables, spell-teaching skills by the spell's weight,
// anything else 10 x its amount. 0 for a null or empty slot.
int32_t toskavel_ai_hero_skill_base_weight(const toskavel_effect_slot* slot, uint32_t moves, uint16_t warding_bits,
                                           const toskavel_spell* spells, const char* const* stems, uint64_t spell_count,
                                           const toskavel_codepatch* switches);
// The base weight randomised by the generator, or by a fixed roll without one.
int32_t toskavel_ai_hero_skill_weight(const toskavel_effect_slot* slot, uint32_t moves, uint16_t warding_bits,
                                      const toskavel_spell* spells, const char* const* stems, uint64_t spell_count,
                                      const toskavel_codepatch* switches, toskavel_rng* rng);
// Learns the hero's next skills in level order while they are affordable and
// weigh at least 1 and the minimum; the number learned.
uint32_t toskavel_ai_hero_learn_skills(toskavel_hero* hero, uint32_t moves, uint16_t warding_bits, int32_t min_weight,
                                       const toskavel_spell* spells, const char* const* stems, uint64_t spell_count,
                                       const toskavel_codepatch* switches, toskavel_rng* rng);
// The side's single best next skill over its heroes, learned. Outs are set
// to -1, 0, 0 first. TOSKAVEL_INVALID for a null game, a game without heroes or a bad side;
// 1 when no hero has a skill worth learning; the learning's status when it
// fails; 0 with the hero, level and weight.
toskavel_status toskavel_ai_side_learn_best_skill(toskavel_game* game, int32_t side, toskavel_rng* rng,
                                                  uint32_t* hero_out, uint32_t* level_out, uint32_t* weight_out);

// Spells.
// The index of the heaviest affordable spell (a bound hero only picks spells
// it knows), -1 for none; weight_out gets its weight (0 for none).
int64_t toskavel_ai_pick_spell(const toskavel_hero* hero, const toskavel_spell* spells, const char* const* stems,
                               uint64_t spell_count, int32_t mana, const toskavel_codepatch* switches,
                               uint32_t* weight_out);
// Picks a spell for the side's mana and casts it at (x, y) with the game's
// own generator. spell_out is set to -1 and out cleared first. TOSKAVEL_INVALID for a null
// game, a game without spells, a bad or dead side, or (when the game has
// heroes) a hero index that names no hero of the side; 1 when nothing can
// be cast; otherwise the cast's status.
toskavel_status toskavel_ai_cast_best_spell(toskavel_game* game, int32_t side, int32_t hero, uint32_t x, uint32_t y,
                                            uint32_t* spell_out, toskavel_spell_cast_result* out);
