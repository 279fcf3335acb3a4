/*
 * Keeps each side's quest slots and its take-block state, and applies codepatch switches 14, 15
 * and 16 to taking, cancelling, carrying and rewarding quests. A quest goes into the first
 * inactive slot. It is advanced or completed only by a hero allowed to carry it. It is cleared to
 * a zero record when cancelled, failed or completed, or when its hero dies. Cancelling pushes the
 * side's blocked_until forward, and toskavel_quest_take compares that with the current turn;
 * switch 14 also allows only one take per turn through last_take_turn. Completion rolls the dice
 * from toskavel_quest_reward_dice with the caller's generator and reports the result as a
 * toskavel_ruin_result.
 */
#include "lib/mechanics/quest.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kFixQuestPenalty = 14;
constexpr int kFixQuestCommunism = 15;
constexpr int kFixQuests = 16;

// Each helper treats a null switch set as every switch off, so callers may pass no codepatch at
// all.
bool f14_on(const toskavel_codepatch* s) { return s && toskavel_codepatch_enabled(s, kFixQuestPenalty); }
bool f15_on(const toskavel_codepatch* s) { return s && toskavel_codepatch_enabled(s, kFixQuestCommunism); }
bool f16_on(const toskavel_codepatch* s) { return s && toskavel_codepatch_enabled(s, kFixQuests); }

// Null when the side is null, the slot is 8 or above, or the slot is inactive; every per-slot
// action starts here, so none of them acts on an empty slot.
toskavel_quest* active_slot(toskavel_quest_side* side, uint32_t slot) {
    toskavel_quest* q = toskavel_quest_at(side, slot);
    return q && q->active ? q : nullptr;
}

// Turn arithmetic near the end of the 32-bit range stays at its end.
int32_t turn_plus(int32_t turn, int32_t turns) {
    // The sum is taken in 64 bits and then clamped: turn 2147483646 plus 3 gives 2147483647. A
    // wrapped negative sum would never exceed the current turn, so the block would not take
    // effect.
    const int64_t t = static_cast<int64_t>(turn) + turns;
    return static_cast<int32_t>(
        std::clamp<int64_t>(t, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Without the communism fix only the hero who took a quest may carry it on;
// with it, any hero of the side may, and the quest passes to that hero.
bool hero_may_carry(toskavel_quest* q, int32_t hero, const toskavel_codepatch* switches) {
    // The check also reassigns the quest: with switch 15 on, advancing makes the caller's hero its
    // owner.
    if (f15_on(switches)) {
        q->hero = hero;
        return true;
    }
    return q->hero == hero;
}

// Count, sides and modifier as passed to toskavel_rng_dice; all zero for a pair with no reward.
struct Dice {
    int32_t count, sides, modifier;
};

}  // namespace

// Reads TOSKAVEL_RULE_EASY_QUESTS offset by the difficulty, so the three rules must sit in
// consecutive slots in difficulty order. Only a correctly read on/off rule with value 1 counts as
// on.
int toskavel_quest_enabled(const toskavel_rules* rules, uint32_t difficulty) {
    if (!rules || difficulty > 2) return 0;
    const toskavel_rule& r = rules->slot[TOSKAVEL_RULE_EASY_QUESTS + difficulty];
    return r.status == TOSKAVEL_RULE_OK && r.shape == TOSKAVEL_RULE_ON_OFF && r.a == 1 ? 1 : 0;
}

// Uses the same consecutive-slot layout from TOSKAVEL_RULE_XP_FOR_EASY_QUEST; the integer rule's
// value is returned as it is, and that value may be negative.
int64_t toskavel_quest_xp(const toskavel_rules* rules, uint32_t difficulty) {
    if (!rules || difficulty > 2) return 0;
    const toskavel_rule& r = rules->slot[TOSKAVEL_RULE_XP_FOR_EASY_QUEST + difficulty];
    return r.status == TOSKAVEL_RULE_OK && r.shape == TOSKAVEL_RULE_INTEGER ? r.a : 0;
}

// Zeroes all slots, then sets last_take_turn to -1 so that no turn of 0 or more matches it in the
// one-per-turn check. blocked_until 0 blocks no turn of 0 or more.
void toskavel_quest_side_init(toskavel_quest_side* side) {
    if (!side) return;
    *side = toskavel_quest_side{};
    side->blocked_until = 0;
    side->last_take_turn = -1;
}

toskavel_quest* toskavel_quest_at(toskavel_quest_side* side, uint32_t slot) {
    return side && slot < TOSKAVEL_QUEST_SLOTS ? &side->quests[slot] : nullptr;
}

const toskavel_quest* toskavel_quest_at_const(const toskavel_quest_side* side, uint32_t slot) {
    return side && slot < TOSKAVEL_QUEST_SLOTS ? &side->quests[slot] : nullptr;
}

toskavel_quest_take_result toskavel_quest_take(toskavel_quest_side* side, uint32_t reward_kind, uint32_t difficulty,
                                               int32_t hero, int32_t turn, const toskavel_codepatch* switches,
                                               uint32_t* slot_out) {
    // Set before any check, so every refusal leaves a value that cannot be used as a slot index.
    if (slot_out) *slot_out = std::numeric_limits<uint32_t>::max();
    if (!side || hero < 0 || reward_kind > 2 || difficulty > 2) return TOSKAVEL_QUEST_TAKE_BAD_REQUEST;
    // Example: a cancel at turn 10 with penalty 3 sets 13, so turns 10 to 12 refuse and turn 13
    // may take again.
    if (side->blocked_until > turn) return TOSKAVEL_QUEST_TAKE_BLOCKED;
    // Enforced only with switch 14, yet last_take_turn is updated on every successful take whether
    // or not the switch is on.
    if (f14_on(switches) && turn == side->last_take_turn) return TOSKAVEL_QUEST_TAKE_ONE_PER_TURN;
    for (uint32_t i = 0; i < TOSKAVEL_QUEST_SLOTS; ++i) {
        toskavel_quest& q = side->quests[i];
        if (q.active) continue;
        // Overwrites the whole record, so progress restarts at 0 and turn_taken is this turn.
        q = toskavel_quest{1, reward_kind, difficulty, hero, turn, 0};
        side->last_take_turn = turn;
        if (slot_out) *slot_out = i;
        return TOSKAVEL_QUEST_TAKEN;
    }
    return TOSKAVEL_QUEST_TAKE_SLOTS_FULL;
}

// Unknown difficulties, including the -1 that the cancel and complete paths pass for a stored
// value above 2, get the middle penalty of 3.
int32_t toskavel_quest_cancel_penalty_turns(int32_t difficulty) {
    switch (difficulty) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 4;
    default: return 3;
    }
}

toskavel_status toskavel_quest_cancel(toskavel_quest_side* side, uint32_t slot, int32_t turn,
                                      const toskavel_codepatch* switches) {
    toskavel_quest* q = active_slot(side, slot);
    if (!q) return TOSKAVEL_INVALID;
    // The difficulty is stored unsigned; one beyond the signed range is just
    // "another value" to the penalty table.
    const int32_t difficulty = q->difficulty <= 2 ? static_cast<int32_t>(q->difficulty) : -1;
    // Switch 14 replaces the difficulty penalty with a single turn. std::max keeps a longer
    // earlier block: with a block until turn 20, a cancel at turn 10 with penalty 1 still leaves
    // 20.
    const int32_t penalty = f14_on(switches) ? 1 : toskavel_quest_cancel_penalty_turns(difficulty);
    side->blocked_until = std::max(side->blocked_until, turn_plus(turn, penalty));
    *q = toskavel_quest{};
    return TOSKAVEL_OK;
}

toskavel_status toskavel_quest_advance(toskavel_quest_side* side, uint32_t slot, int32_t hero,
                                       const toskavel_codepatch* switches) {
    toskavel_quest* q = active_slot(side, slot);
    if (!q || hero < 0) return TOSKAVEL_INVALID;
    if (!hero_may_carry(q, hero, switches)) return TOSKAVEL_INVALID;
    // Progress stops at UINT32_MAX rather than wrapping to 0.
    if (q->progress < std::numeric_limits<uint32_t>::max()) ++q->progress;
    return TOSKAVEL_OK;
}

// Frees the slot without any block, unlike toskavel_quest_cancel.
toskavel_status toskavel_quest_fail(toskavel_quest_side* side, uint32_t slot) {
    toskavel_quest* q = active_slot(side, slot);
    if (!q) return TOSKAVEL_INVALID;
    *q = toskavel_quest{};
    return TOSKAVEL_OK;
}

uint32_t toskavel_quest_hero_died(toskavel_quest_side* side, int32_t hero, const toskavel_codepatch* switches) {
    // With switch 15 the quests stay, because another hero of the side may carry them on; a null
    // side ends nothing.
    if (!side || f15_on(switches)) return 0;
    uint32_t ended = 0;
    for (toskavel_quest& q : side->quests) {
        if (!q.active || q.hero != hero) continue;
        q = toskavel_quest{};
        ++ended;
    }
    return ended;
}

int toskavel_quest_reward_dice(uint32_t reward_kind, int32_t difficulty, const toskavel_codepatch* switches,
                               int32_t* count, int32_t* sides, int32_t* modifier) {
    const bool f16 = f16_on(switches);
    Dice d{0, 0, 0};
    bool found = true;
    // Only four pairs of reward kind and difficulty carry dice, for example kind 0 at difficulty 1
    // is {1, 600, 600} without switch 16. Every other pair, including reward kind 2, reports 0
    // with all outputs set to 0.
    if (reward_kind == 0 && difficulty == 0)
        d = f16 ? Dice{1, 100, 100} : Dice{1, 400, 200};
    else if (reward_kind == 0 && difficulty == 1)
        d = f16 ? Dice{1, 200, 300} : Dice{1, 600, 600};
    else if (reward_kind == 1 && difficulty == 1)
        d = f16 ? Dice{1, 5, 5} : Dice{1, 10, 10};
    else if (reward_kind == 1 && difficulty == 2)
        d = f16 ? Dice{1, 6, 11} : Dice{1, 20, 20};
    else
        found = false;
    if (count) *count = d.count;
    if (sides) *sides = d.sides;
    if (modifier) *modifier = d.modifier;
    return found ? 1 : 0;
}

toskavel_status toskavel_quest_complete(toskavel_quest_side* side, uint32_t slot, int32_t hero,
                                        const toskavel_codepatch* switches, toskavel_rng* rng,
                                        toskavel_ruin_result* out) {
    if (out) *out = toskavel_ruin_result{0, 0};
    toskavel_quest* q = active_slot(side, slot);
    if (!q || hero < 0 || !rng) return TOSKAVEL_INVALID;
    // A refused hero must leave the quest as it was, so test before handing
    // it over.
    if (!f15_on(switches) && q->hero != hero) return TOSKAVEL_INVALID;
    // Mapped as in toskavel_quest_cancel, so a stored difficulty above 2 finds no dice.
    const int32_t difficulty = q->difficulty <= 2 ? static_cast<int32_t>(q->difficulty) : -1;
    int32_t count = 0, sides = 0, modifier = 0;
    int64_t amount = 0;
    // A pair with no dice gives amount 0 and draws nothing from the generator.
    if (toskavel_quest_reward_dice(q->reward_kind, difficulty, switches, &count, &sides, &modifier))
        amount = toskavel_rng_dice(rng, count, sides, modifier);
    // The quest's reward kind takes the place of the outcome, so callers read it from the ruin
    // outcome field.
    if (out) *out = toskavel_ruin_result{q->reward_kind, amount};
    *q = toskavel_quest{};
    return TOSKAVEL_OK;
}
