// What a side does to the game beyond moving stacks: attacks (with the
// capture of a city), spells at a tile, sage reveals, reward allies, and the
// quest operations wrapped with the game's sides, turn, rules, switches and
// generator. Nothing here allocates or prints.
#pragma once

#include <cstdint>

#include "lib/mechanics/combat.h"
#include "lib/game/game.h"
#include "lib/mechanics/ruin.h"
#include "lib/mechanics/spell.h"

struct toskavel_attack_result {
    uint32_t attacker_lost;
    uint32_t attackers_alive;
    uint32_t defenders_alive;
    uint32_t rounds;
    uint32_t city_captured;
};

// Quest reward: the quest's reward kind and the amount rolled.
struct toskavel_quest_reward {
    uint64_t kind;
    int64_t amount;
};

// The current side's stack attacks the first foreign stack on an adjacent
// tile; a win on another side's city moves in and captures it.
toskavel_status toskavel_game_attack(toskavel_game* game, uint32_t stack, uint32_t x, uint32_t y, toskavel_rng* rng,
                                     toskavel_attack_result* out);
void toskavel_game_combat_unit_for_kind(const toskavel_game* game, uint8_t kind, toskavel_combat_unit* out);
void toskavel_game_combat_unit_for_unit(const toskavel_game* game, const toskavel_unit* unit,
                                        toskavel_combat_unit* out);
int32_t toskavel_game_unit_hero_id(const toskavel_game* game, uint8_t kind);

toskavel_status toskavel_game_cast_spell_rng(toskavel_game* game, int32_t side, uint32_t hero,
                                             const toskavel_spell* spell, uint32_t x, uint32_t y, toskavel_rng* rng,
                                             toskavel_spell_cast_result* out);
toskavel_status toskavel_game_cast_spell(toskavel_game* game, int32_t side, uint32_t hero, const toskavel_spell* spell,
                                         uint32_t x, uint32_t y, toskavel_spell_cast_result* out);
toskavel_status toskavel_game_sage_reveal(toskavel_game* game, int32_t side, uint32_t x, uint32_t y,
                                          uint32_t* radius_out);
// Allies placed, or -1 without a map, for a bad side or tile or a cost below 1.
int32_t toskavel_game_spawn_reward_allies(toskavel_game* game, int32_t side, uint32_t x, uint32_t y, uint32_t row,
                                          uint32_t column, int32_t cost_per_ally);

uint64_t toskavel_game_hero_active_effects(const toskavel_game* game, int32_t hero, toskavel_effect_slot* out,
                                           uint64_t capacity);
toskavel_status toskavel_game_rescale_active_effects(const toskavel_game* game, toskavel_effect_slot* effects,
                                                     uint64_t count, uint32_t from_level, uint32_t to_level);

toskavel_quest* toskavel_game_quest_at(toskavel_game* game, int32_t side, uint32_t slot);
const toskavel_quest* toskavel_game_quest_at_const(const toskavel_game* game, int32_t side, uint32_t slot);
// TOSKAVEL_QUEST_TAKE_BAD_REQUEST also for a bad or dead side or a hero
// that may not serve it; TOSKAVEL_QUEST_TAKE_BLOCKED also when the rules
// switch quests of that difficulty off; otherwise the quest module's answer.
toskavel_quest_take_result toskavel_game_quest_take(toskavel_game* game, int32_t side, uint32_t reward_kind,
                                                    uint32_t difficulty, int32_t hero, uint32_t* slot_out);
toskavel_status toskavel_game_quest_advance(toskavel_game* game, int32_t side, uint32_t slot, int32_t hero);
toskavel_status toskavel_game_quest_complete(toskavel_game* game, int32_t side, uint32_t slot, int32_t hero,
                                             toskavel_quest_reward* reward_out);
toskavel_status toskavel_game_quest_fail(toskavel_game* game, int32_t side, uint32_t slot);
toskavel_status toskavel_game_quest_cancel(toskavel_game* game, int32_t side, uint32_t slot, uint32_t* penalty_out);
uint32_t toskavel_game_quest_hero_died(toskavel_game* game, int32_t side, int32_t hero);
int toskavel_game_quest_reward_dice(const toskavel_game* game, uint32_t reward_kind, int32_t difficulty, int32_t* count,
                                    int32_t* sides, int32_t* modifier);
