// Quests: each side holds up to eight quests its heroes have taken, with the
// rules for taking, advancing, cancelling, failing and completing them and
// the dice of their rewards. Plain records; nothing is allocated.
#pragma once

#include <cstdint>

#include "lib/formats/codepatch.h"
#include "lib/core/error.h"
#include "lib/core/rng.h"
#include "lib/mechanics/ruin.h"
#include "lib/formats/rules.h"

inline constexpr uint32_t TOSKAVEL_QUEST_SLOTS = 8;

enum toskavel_quest_difficulty : uint32_t {
    TOSKAVEL_QUEST_EASY = 0,
    TOSKAVEL_QUEST_AVERAGE = 1,
    TOSKAVEL_QUEST_HARD = 2,
};

struct toskavel_quest {
    uint32_t active;       // 0 or 1
    uint32_t reward_kind;  // 0..2
    uint32_t difficulty;   // toskavel_quest_difficulty
    int32_t hero;          // index in the hero table
    int32_t turn_taken;
    uint32_t progress;  // number of advances
};

struct toskavel_quest_side {
    toskavel_quest quests[TOSKAVEL_QUEST_SLOTS];
    int32_t blocked_until;   // no quest can be taken before this turn
    int32_t last_take_turn;  // -1 when none
};

// 1 when the rules switch quests of that difficulty on.
int toskavel_quest_enabled(const toskavel_rules* rules, uint32_t difficulty);
// Experience for completing a quest of that difficulty; 0 without the rule.
int64_t toskavel_quest_xp(const toskavel_rules* rules, uint32_t difficulty);

void toskavel_quest_side_init(toskavel_quest_side* side);
toskavel_quest* toskavel_quest_at(toskavel_quest_side* side, uint32_t slot);
const toskavel_quest* toskavel_quest_at_const(const toskavel_quest_side* side, uint32_t slot);

// What taking a quest came to. The values are fixed: the game actions pass
// them on unchanged, with meanings of their own added to 1 and 4.
enum toskavel_quest_take_result : int32_t {
    TOSKAVEL_QUEST_TAKEN = 0,
    TOSKAVEL_QUEST_TAKE_BLOCKED = 1,       // a cancel's block has not ended
    TOSKAVEL_QUEST_TAKE_ONE_PER_TURN = 2,  // a second take in one turn (quest-penalty fix)
    TOSKAVEL_QUEST_TAKE_SLOTS_FULL = 3,    // all eight slots are taken
    // A null side, a negative hero, or a reward kind or difficulty above 2.
    TOSKAVEL_QUEST_TAKE_BAD_REQUEST = 4,
};

// Takes a quest into the first free slot. slot_out is set to all bits first.
toskavel_quest_take_result toskavel_quest_take(toskavel_quest_side* side, uint32_t reward_kind, uint32_t difficulty,
                                               int32_t hero, int32_t turn, const toskavel_codepatch* switches,
                                               uint32_t* slot_out);

// Turns that cancelling a quest of that difficulty blocks new quests.
int32_t toskavel_quest_cancel_penalty_turns(int32_t difficulty);
toskavel_status toskavel_quest_cancel(toskavel_quest_side* side, uint32_t slot, int32_t turn,
                                      const toskavel_codepatch* switches);
toskavel_status toskavel_quest_advance(toskavel_quest_side* side, uint32_t slot, int32_t hero,
                                       const toskavel_codepatch* switches);
toskavel_status toskavel_quest_fail(toskavel_quest_side* side, uint32_t slot);
// Ends the quests of a hero who died; returns how many ended.
uint32_t toskavel_quest_hero_died(toskavel_quest_side* side, int32_t hero, const toskavel_codepatch* switches);

// 1 and the dice (count, sides, modifier) of a reward kind and difficulty
// that carry a reward; 0 (and the outputs 0) otherwise.
int toskavel_quest_reward_dice(uint32_t reward_kind, int32_t difficulty, const toskavel_codepatch* switches,
                               int32_t* count, int32_t* sides, int32_t* modifier);

// Rolls the quest's reward into out (cleared first) and frees the slot.
toskavel_status toskavel_quest_complete(toskavel_quest_side* side, uint32_t slot, int32_t hero,
                                        const toskavel_codepatch* switches, toskavel_rng* rng,
                                        toskavel_ruin_result* out);
