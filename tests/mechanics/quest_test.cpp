/*
 * Tests the quest slots of one side: taking, cancelling, failing, advancing and completing quests,
 * plus the reward dice table and the rule lookups for enabled difficulties and experience. Every
 * test builds a fresh side with toskavel_quest_side_init and drives it only through the library
 * calls, reading the eight slots and the side's blocked_until and last_take_turn fields
 * afterwards. Code-patch switch sets come from the defaults with chosen groups zeroed. Switch 14
 * limits takes to one per turn and shortens cancel blocks, switch 15 lets any hero work a quest,
 * and switch 16 picks the second reward dice column. Generators are seeded copies, so a test can
 * check exactly how many draws a call consumed.
 */
#include "lib/mechanics/quest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "lib/formats/codepatch.h"
#include "lib/core/rng.h"
#include "lib/formats/rul.h"
#include "lib/formats/rules.h"

namespace {

// All 32 bits set: the slot index the take calls report on refusal, and an out-of-range index or
// difficulty.
constexpr uint32_t kAllBits = std::numeric_limits<uint32_t>::max();

toskavel_codepatch defaults() {
    toskavel_codepatch s{};
    toskavel_codepatch_defaults(&s);
    return s;
}

// The default set with the given fixes' groups switched off.
toskavel_codepatch without(std::initializer_list<uint32_t> fixes) {
    toskavel_codepatch s = defaults();
    for (uint32_t fix : fixes) s.words[1 + (fix < 2 ? 0 : fix - 1)] = 0;
    return s;
}

toskavel_rng seeded(uint64_t seed) {
    toskavel_rng r{};
    toskavel_rng_seed(&r, seed);
    return r;
}

toskavel_quest_side fresh() {
    toskavel_quest_side s;
    toskavel_quest_side_init(&s);
    return s;
}

// Compares only the next output of each copy, so two generators count as equal when their next
// draw matches; the inputs are left untouched.
bool same_state(const toskavel_rng& a, const toskavel_rng& b) {
    toskavel_rng x = a, y = b;
    return toskavel_rng_next_u64(&x) == toskavel_rng_next_u64(&y);
}

}  // namespace

// Filling the side with 0x5a bytes first means any field init leaves unwritten would show up as
// nonzero.
TEST(Quest, InitClearsEverySlot) {
    toskavel_quest_side s;
    std::memset(&s, 0x5a, sizeof s);
    toskavel_quest_side_init(&s);
    for (uint32_t i = 0; i < 8; ++i) {
        const toskavel_quest* q = toskavel_quest_at_const(&s, i);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->active, 0u);
        EXPECT_EQ(q->progress, 0u);
        EXPECT_EQ(q->hero, 0);
    }
    EXPECT_EQ(s.blocked_until, 0);
    EXPECT_EQ(s.last_take_turn, -1);
    // Eight slots, so index 8 and the all-ones index fall outside and give null, as does a null
    // side.
    EXPECT_EQ(toskavel_quest_at(&s, 8), nullptr);
    EXPECT_EQ(toskavel_quest_at(nullptr, 0), nullptr);
    EXPECT_EQ(toskavel_quest_at_const(&s, kAllBits), nullptr);
    // Init on a null side must simply return.
    toskavel_quest_side_init(nullptr);
}

// The take results are the ones the game actions pass on, by number.
TEST(Quest, TakeRefusals) {
    // The shared switch set keeps switch 14 on, but no case reaches a take, so one-per-turn never
    // applies here.
    const toskavel_codepatch sw = defaults();
    toskavel_quest_side s = fresh();
    const struct {
        const char* what;
        toskavel_quest_side* side;
        uint32_t kind, difficulty;
        int32_t hero;
        int status;
    } cases[] = {
        {"null side", nullptr, 0, 0, 1, 4},         {"negative hero", &s, 0, 0, -1, 4},
        {"reward kind 3", &s, 3, 0, 1, 4},          {"difficulty 3", &s, 0, 3, 1, 4},
        {"difficulty huge", &s, 0, kAllBits, 1, 4},
    };
    // The slot starts at 7 so the test can see that each refusal overwrites it with the all-ones
    // index. Valid reward kinds and difficulties are 0 to 2.
    for (const auto& c : cases) {
        uint32_t slot = 7;
        EXPECT_EQ(static_cast<int>(toskavel_quest_take(c.side, c.kind, c.difficulty, c.hero, 1, &sw, &slot)), c.status)
            << c.what;
        EXPECT_EQ(slot, kAllBits) << c.what;
    }
    // No refused take may activate a slot or record a take turn.
    for (const toskavel_quest& q : s.quests) EXPECT_EQ(q.active, 0u);
    EXPECT_EQ(s.last_take_turn, -1);
}

TEST(Quest, TakeFillsTheFirstFreeSlot) {
    // Switch 14 is off so several takes on turn 3 are allowed.
    const toskavel_codepatch sw = without({14});
    toskavel_quest_side s = fresh();
    uint32_t slot = 99;
    ASSERT_EQ(toskavel_quest_take(&s, 1, 2, 5, 3, &sw, &slot), TOSKAVEL_QUEST_TAKEN);
    EXPECT_EQ(slot, 0u);
    const toskavel_quest& q = s.quests[0];
    EXPECT_EQ(q.active, 1u);
    EXPECT_EQ(q.reward_kind, 1u);
    EXPECT_EQ(q.difficulty, 2u);
    EXPECT_EQ(q.hero, 5);
    EXPECT_EQ(q.turn_taken, 3);
    EXPECT_EQ(q.progress, 0u);
    EXPECT_EQ(s.last_take_turn, 3);
    // The second take lands in slot 1 because slot 0 is still active.
    ASSERT_EQ(toskavel_quest_take(&s, 0, 0, 6, 3, &sw, &slot), TOSKAVEL_QUEST_TAKEN);
    EXPECT_EQ(slot, 1u);
    ASSERT_EQ(toskavel_quest_fail(&s, 0), TOSKAVEL_OK);
    // A null slot pointer is accepted. The freed slot 0 is the lowest free one, so it is reused.
    ASSERT_EQ(toskavel_quest_take(&s, 0, 1, 7, 4, &sw, nullptr), TOSKAVEL_QUEST_TAKEN);
    EXPECT_EQ(s.quests[0].hero, 7) << "a freed slot is reused first";
    // Heroes 2 to 7 fill slots 2 to 7, leaving all eight active, so the next take reports
    // SLOTS_FULL and the all-ones slot.
    for (int i = 2; i < 8; ++i) ASSERT_EQ(toskavel_quest_take(&s, 0, 0, i, 4, &sw, &slot), TOSKAVEL_QUEST_TAKEN);
    EXPECT_EQ(toskavel_quest_take(&s, 0, 0, 1, 4, &sw, &slot), TOSKAVEL_QUEST_TAKE_SLOTS_FULL);
    EXPECT_EQ(slot, kAllBits);
}

TEST(Quest, OneTakePerTurnWithTheQuestPenaltyFix) {
    const struct {
        const char* what;
        toskavel_codepatch switches;
        bool null_switches;
        toskavel_quest_take_result second;
    } cases[] = {
        {"fix on", defaults(), false, TOSKAVEL_QUEST_TAKE_ONE_PER_TURN},
        {"fix off", without({14}), false, TOSKAVEL_QUEST_TAKEN},
        {"no switches", defaults(), true, TOSKAVEL_QUEST_TAKEN},
    };
    // With switch 14 on, a second take on turn 6 is refused; switch 14 off or a null switch set
    // allows it. The take on turn 7 succeeds in every case.
    for (const auto& c : cases) {
        const toskavel_codepatch* sw = c.null_switches ? nullptr : &c.switches;
        toskavel_quest_side s = fresh();
        ASSERT_EQ(toskavel_quest_take(&s, 0, 0, 1, 6, sw, nullptr), TOSKAVEL_QUEST_TAKEN) << c.what;
        uint32_t slot = 0;
        EXPECT_EQ(toskavel_quest_take(&s, 0, 0, 2, 6, sw, &slot), c.second) << c.what;
        EXPECT_EQ(toskavel_quest_take(&s, 0, 0, 2, 7, sw, nullptr), TOSKAVEL_QUEST_TAKEN) << c.what;
    }
}

// Cancelling a hard quest at turn 3 blocks takes until turn 7 (penalty 4);
// with the quest-penalty fix the block is one turn.
TEST(Quest, CancelBlocksLaterTakes) {
    const struct {
        const char* what;
        toskavel_codepatch switches;
        uint32_t difficulty;
        int32_t blocked_until;
    } cases[] = {
        {"hard, fix off", without({14}), 2, 7},
        {"average, fix off", without({14}), 1, 6},
        {"easy, fix off", without({14}), 0, 5},
        {"hard, fix on", defaults(), 2, 4},
    };
    // Worked case: a hard quest cancelled on turn 3 blocks until 3 + 4 = 7, so takes on turns 3 to
    // 6 are blocked and turn 7 succeeds. An average quest adds 3 and an easy one adds 2. With
    // switch 14 on the block is 3 + 1 = 4.
    for (const auto& c : cases) {
        toskavel_quest_side s = fresh();
        uint32_t slot = 0;
        // The take on turn 2 keeps the turn-3 probes from being refused as a second take in one
        // turn when switch 14 is on.
        ASSERT_EQ(toskavel_quest_take(&s, 0, c.difficulty, 1, 2, &c.switches, &slot), TOSKAVEL_QUEST_TAKEN);
        ASSERT_EQ(toskavel_quest_cancel(&s, slot, 3, &c.switches), TOSKAVEL_OK) << c.what;
        EXPECT_EQ(s.quests[slot].active, 0u);
        EXPECT_EQ(s.blocked_until, c.blocked_until) << c.what;
        for (int32_t turn = 3; turn < c.blocked_until; ++turn)
            EXPECT_EQ(toskavel_quest_take(&s, 0, 0, 1, turn, &c.switches, nullptr), TOSKAVEL_QUEST_TAKE_BLOCKED)
                << c.what << " turn " << turn;
        EXPECT_EQ(toskavel_quest_take(&s, 0, 0, 1, c.blocked_until, &c.switches, nullptr), TOSKAVEL_QUEST_TAKEN)
            << c.what;
    }
}

TEST(Quest, CancelKeepsTheLongerBlockAndSaturatesAtTheLastTurn) {
    // Switch 14 is off so two takes on turn 1 succeed and the full penalties apply.
    const toskavel_codepatch off = without({14});
    toskavel_quest_side s = fresh();
    ASSERT_EQ(toskavel_quest_take(&s, 0, 2, 1, 1, &off, nullptr), TOSKAVEL_QUEST_TAKEN);
    ASSERT_EQ(toskavel_quest_take(&s, 0, 0, 1, 1, &off, nullptr), TOSKAVEL_QUEST_TAKEN);
    // Hard cancel on turn 10: 10 + 4 = 14.
    ASSERT_EQ(toskavel_quest_cancel(&s, 0, 10, &off), TOSKAVEL_OK);
    EXPECT_EQ(s.blocked_until, 14);
    // The easy cancel would give 10 + 2 = 12. blocked_until keeps the larger value, 14.
    ASSERT_EQ(toskavel_quest_cancel(&s, 1, 10, &off), TOSKAVEL_OK);
    EXPECT_EQ(s.blocked_until, 14) << "an easy cancel does not shorten a hard one's block";

    // last - 1 + 4 would overflow int32_t, so the block must clamp to the largest turn.
    const int32_t last = std::numeric_limits<int32_t>::max();
    ASSERT_EQ(toskavel_quest_take(&s, 0, 2, 1, last - 1, &off, nullptr), TOSKAVEL_QUEST_TAKEN);
    ASSERT_EQ(toskavel_quest_cancel(&s, 0, last - 1, &off), TOSKAVEL_OK);
    EXPECT_EQ(s.blocked_until, last);
}

TEST(Quest, CancelAndFailRefuseFreeOrInvalidSlots) {
    toskavel_quest_side s = fresh();
    const toskavel_codepatch sw = defaults();
    // Slot 0 is free on a fresh side, so cancelling it is invalid just like index 8 or a null
    // side.
    EXPECT_EQ(toskavel_quest_cancel(&s, 0, 1, &sw), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_quest_cancel(&s, 8, 1, &sw), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_quest_cancel(nullptr, 0, 1, &sw), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_quest_fail(&s, 0), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_quest_fail(&s, 8), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_quest_fail(nullptr, 0), TOSKAVEL_INVALID);
    EXPECT_EQ(s.blocked_until, 0) << "a refused cancel sets no block";
    ASSERT_EQ(toskavel_quest_take(&s, 1, 1, 2, 1, &sw, nullptr), TOSKAVEL_QUEST_TAKEN);
    // Failing frees the slot but leaves blocked_until alone, unlike a cancel.
    EXPECT_EQ(toskavel_quest_fail(&s, 0), TOSKAVEL_OK);
    EXPECT_EQ(s.quests[0].active, 0u);
    EXPECT_EQ(s.blocked_until, 0) << "failing sets no block";
}

TEST(Quest, CancelPenaltyTurns) {
    const struct {
        int32_t difficulty, turns;
    } cases[] = {{0, 2}, {1, 3}, {2, 4}, {3, 3}, {-1, 3}, {std::numeric_limits<int32_t>::min(), 3}};
    for (const auto& c : cases) EXPECT_EQ(toskavel_quest_cancel_penalty_turns(c.difficulty), c.turns) << c.difficulty;
}

TEST(Quest, AdvanceByTheQuestsHeroOrAnyHeroWithCommunism) {
    const struct {
        const char* what;
        toskavel_codepatch switches;
        int32_t hero;
        toskavel_status status;
        int32_t owner_after;
        uint32_t progress_after;
    } cases[] = {
        {"own hero, fix off", without({15}), 4, TOSKAVEL_OK, 4, 1},
        {"other hero, fix off", without({15}), 9, TOSKAVEL_INVALID, 4, 0},
        {"other hero, fix on", defaults(), 9, TOSKAVEL_OK, 9, 1},
        {"negative hero, fix on", defaults(), -1, TOSKAVEL_INVALID, 4, 0},
    };
    // Hero 4 owns the quest. With switch 15 off only hero 4 may advance it. With switch 15 on, any
    // non-negative hero advances it and becomes the owner, e.g. hero 9 takes over with progress 1.
    // Advancing never ends the quest.
    for (const auto& c : cases) {
        toskavel_quest_side s = fresh();
        ASSERT_EQ(toskavel_quest_take(&s, 0, 0, 4, 1, &c.switches, nullptr), TOSKAVEL_QUEST_TAKEN);
        EXPECT_EQ(toskavel_quest_advance(&s, 0, c.hero, &c.switches), c.status) << c.what;
        EXPECT_EQ(s.quests[0].hero, c.owner_after) << c.what;
        EXPECT_EQ(s.quests[0].progress, c.progress_after) << c.what;
        EXPECT_EQ(s.quests[0].active, 1u) << c.what;
    }
    toskavel_quest_side s = fresh();
    // A free slot, index 8 or a null side is refused even without switches.
    EXPECT_EQ(toskavel_quest_advance(&s, 0, 1, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_quest_advance(&s, 8, 1, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_quest_advance(nullptr, 0, 1, nullptr), TOSKAVEL_INVALID);
}

TEST(Quest, HeroDeathEndsItsQuestsWithoutCommunism) {
    // Switch 14 is off in both sets so three takes on turn 1 succeed; only switch 15 differs.
    const toskavel_codepatch off = without({15, 14});
    const toskavel_codepatch on = without({14});
    for (const auto* sw : {&off, &on}) {
        toskavel_quest_side s = fresh();
        ASSERT_EQ(toskavel_quest_take(&s, 0, 0, 3, 1, sw, nullptr), TOSKAVEL_QUEST_TAKEN);
        ASSERT_EQ(toskavel_quest_take(&s, 0, 0, 4, 1, sw, nullptr), TOSKAVEL_QUEST_TAKEN);
        ASSERT_EQ(toskavel_quest_take(&s, 1, 1, 3, 1, sw, nullptr), TOSKAVEL_QUEST_TAKEN);
        // Without switch 15, hero 3's death ends slots 0 and 2 and returns 2, leaving hero 4's
        // slot 1 active. With switch 15 on nothing ends and the count is 0.
        const uint32_t ended = toskavel_quest_hero_died(&s, 3, sw);
        if (sw == &off) {
            EXPECT_EQ(ended, 2u);
            EXPECT_EQ(s.quests[0].active, 0u);
            EXPECT_EQ(s.quests[1].active, 1u);
            EXPECT_EQ(s.quests[2].active, 0u);
        } else {
            EXPECT_EQ(ended, 0u);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(s.quests[i].active, 1u);
        }
    }
    EXPECT_EQ(toskavel_quest_hero_died(nullptr, 3, nullptr), 0u);
}

TEST(Quest, RewardDiceTable) {
    const toskavel_codepatch on = defaults();
    const toskavel_codepatch off = without({16});
    // Dice as count, sides and modifier.
    struct D {
        int32_t count, sides, modifier;
    };
    const struct {
        uint32_t kind;
        int32_t difficulty;
        int has;
        D off, on;
    } cases[] = {
        {0, 0, 1, {1, 400, 200}, {1, 100, 100}}, {0, 1, 1, {1, 600, 600}, {1, 200, 300}},
        {1, 1, 1, {1, 10, 10}, {1, 5, 5}},       {1, 2, 1, {1, 20, 20}, {1, 6, 11}},
        {0, 2, 0, {0, 0, 0}, {0, 0, 0}},         {1, 0, 0, {0, 0, 0}, {0, 0, 0}},
        {2, 0, 0, {0, 0, 0}, {0, 0, 0}},         {2, 2, 0, {0, 0, 0}, {0, 0, 0}},
        {0, -1, 0, {0, 0, 0}, {0, 0, 0}},        {kAllBits, 1, 0, {0, 0, 0}, {0, 0, 0}},
    };
    // Only kind 0 at difficulties 0 and 1 and kind 1 at difficulties 1 and 2 have dice. Every
    // other pair returns 0 and writes zeros over the -9 markers. Switch 16 picks the "on" column,
    // e.g. kind 0 difficulty 0 is 1d400+200 off and 1d100+100 on.
    for (const auto& c : cases) {
        for (const bool fix : {false, true}) {
            D got{-9, -9, -9};
            EXPECT_EQ(toskavel_quest_reward_dice(c.kind, c.difficulty, fix ? &on : &off, &got.count, &got.sides,
                                                 &got.modifier),
                      c.has);
            const D& want = fix ? c.on : c.off;
            EXPECT_EQ(got.count, want.count) << c.kind << "/" << c.difficulty << " fix " << fix;
            EXPECT_EQ(got.sides, want.sides) << c.kind << "/" << c.difficulty << " fix " << fix;
            EXPECT_EQ(got.modifier, want.modifier) << c.kind << "/" << c.difficulty << " fix " << fix;
        }
    }
    // Null outputs are tolerated. A null switch set reads the "off" column, 400 sides for kind 0
    // difficulty 0.
    EXPECT_EQ(toskavel_quest_reward_dice(0, 0, nullptr, nullptr, nullptr, nullptr), 1);
    int32_t sides = 0;
    toskavel_quest_reward_dice(0, 0, nullptr, nullptr, &sides, nullptr);
    EXPECT_EQ(sides, 400) << "no switches: the plain table";
}

TEST(Quest, CompleteRollsTheRewardAndFreesTheSlot) {
    // Switch 16 off gives 1d400+200 for kind 0 difficulty 0, so every amount must lie in 201..600.
    const toskavel_codepatch off = without({16, 14});
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (uint64_t seed = 0; seed < 400; ++seed) {
        toskavel_quest_side s = fresh();
        ASSERT_EQ(toskavel_quest_take(&s, 0, 0, 2, 1, &off, nullptr), TOSKAVEL_QUEST_TAKEN);
        toskavel_rng rng = seeded(seed);
        toskavel_ruin_result out{};
        ASSERT_EQ(toskavel_quest_complete(&s, 0, 2, &off, &rng, &out), TOSKAVEL_OK);
        EXPECT_EQ(out.outcome, 0u);
        lo = std::min(lo, out.amount);
        hi = std::max(hi, out.amount);
        EXPECT_EQ(s.quests[0].active, 0u);
    }
    // Over 400 seeds the lowest amount must fall below 260 and the highest above 540, which shows
    // the roll spans the range rather than sticking to one end.
    EXPECT_GE(lo, 201);
    EXPECT_LE(hi, 600);
    EXPECT_LT(lo, 260);
    EXPECT_GT(hi, 540);

    // Reward kind 1 with difficulty 0 has no dice: 0, and no draw.
    toskavel_quest_side s = fresh();
    ASSERT_EQ(toskavel_quest_take(&s, 1, 0, 2, 1, &off, nullptr), TOSKAVEL_QUEST_TAKEN);
    toskavel_rng rng = seeded(11);
    // The result starts at {9, 9} so the test sees it is written. Kind 1 at difficulty 0 has no
    // dice, so the amount is 0 and the generator is left as freshly seeded.
    toskavel_ruin_result out{9, 9};
    ASSERT_EQ(toskavel_quest_complete(&s, 0, 2, &off, &rng, &out), TOSKAVEL_OK);
    EXPECT_EQ(out.outcome, 1u);
    EXPECT_EQ(out.amount, 0);
    EXPECT_TRUE(same_state(rng, seeded(11)));
    EXPECT_EQ(s.quests[0].active, 0u);
}

TEST(Quest, CompleteRefusalsOnlyClearTheResult) {
    const toskavel_codepatch no_communism = without({15});
    // One generator is shared by every case, so the check after the loop proves that none of the
    // refusals drew from it.
    toskavel_rng rng = seeded(1);
    const struct {
        const char* what;
        uint32_t slot;
        int32_t hero;
        bool null_rng;
    } cases[] = {
        {"free slot", 1, 2, false},     {"slot 8", 8, 2, false},       {"negative hero", 0, -1, false},
        {"null generator", 0, 2, true}, {"another hero", 0, 3, false},
    };
    // Each refusal returns INVALID, zeroes the result and leaves slot 0 byte for byte unchanged.
    // With switch 15 off, hero 3 may not complete hero 2's quest.
    for (const auto& c : cases) {
        toskavel_quest_side s = fresh();
        ASSERT_EQ(toskavel_quest_take(&s, 0, 0, 2, 1, &no_communism, nullptr), TOSKAVEL_QUEST_TAKEN);
        const toskavel_quest before = s.quests[0];
        toskavel_ruin_result out{7, 7};
        EXPECT_EQ(toskavel_quest_complete(&s, c.slot, c.hero, &no_communism, c.null_rng ? nullptr : &rng, &out),
                  TOSKAVEL_INVALID)
            << c.what;
        EXPECT_EQ(out.outcome, 0u) << c.what;
        EXPECT_EQ(out.amount, 0) << c.what;
        EXPECT_EQ(std::memcmp(&before, &s.quests[0], sizeof before), 0) << c.what;
    }
    EXPECT_TRUE(same_state(rng, seeded(1)));
    // A null side with null switches and a null result is refused.
    EXPECT_EQ(toskavel_quest_complete(nullptr, 0, 0, nullptr, &rng, nullptr), TOSKAVEL_INVALID);
}

TEST(Quest, AnyHeroCompletesWithCommunism) {
    // Defaults keep switches 15 and 16 on. Hero 5 completes hero 2's quest, and kind 1 difficulty
    // 2 rolls 1d6+11, so the amount lies in 12..17.
    const toskavel_codepatch sw = defaults();
    toskavel_quest_side s = fresh();
    ASSERT_EQ(toskavel_quest_take(&s, 1, 2, 2, 1, &sw, nullptr), TOSKAVEL_QUEST_TAKEN);
    toskavel_rng rng = seeded(1);
    toskavel_ruin_result out{};
    ASSERT_EQ(toskavel_quest_complete(&s, 0, 5, &sw, &rng, &out), TOSKAVEL_OK);
    EXPECT_EQ(out.outcome, 1u);
    EXPECT_GE(out.amount, 12);
    EXPECT_LE(out.amount, 17);
}

// Golden rewards for seed 0x10 from a separate model of the generator: seven
// completions in a row on one generator (reward kind / difficulty 0/0, 0/1,
// 1/1, 1/2, 1/0, 2/2, 0/0), then the next raw output.
TEST(Quest, GoldenRewardsForSeed0x10) {
    const struct {
        bool fix16;
        std::vector<int64_t> amounts;
        uint64_t next;
    } cases[] = {
        {false, {219, 994, 12, 22, 0, 0, 557}, 0xb36d64a3c9aeb31dULL},
        {true, {119, 494, 7, 17, 0, 0, 157}, 0xb36d64a3c9aeb31dULL},
    };
    const uint32_t pairs[][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {1, 0}, {2, 2}, {0, 0}};
    for (const auto& c : cases) {
        // Switch 14 is off in both runs. Each completion frees slot 0, so every take reuses it.
        // The outcome always equals the reward kind, and pairs without dice (1/0, 2/2) give 0.
        const toskavel_codepatch sw = c.fix16 ? without({14}) : without({14, 16});
        toskavel_rng rng = seeded(0x10);
        toskavel_quest_side s = fresh();
        for (size_t i = 0; i < c.amounts.size(); ++i) {
            uint32_t slot = 0;
            ASSERT_EQ(toskavel_quest_take(&s, pairs[i][0], pairs[i][1], 1, static_cast<int32_t>(i), &sw, &slot),
                      TOSKAVEL_QUEST_TAKEN);
            toskavel_ruin_result out{};
            ASSERT_EQ(toskavel_quest_complete(&s, slot, 1, &sw, &rng, &out), TOSKAVEL_OK);
            EXPECT_EQ(out.outcome, pairs[i][0]);
            EXPECT_EQ(out.amount, c.amounts[i]) << "completion " << i << " fix16 " << c.fix16;
        }
        // Both runs expect the same next output, so for this seed the two dice columns consumed
        // the same number of draws.
        EXPECT_EQ(toskavel_rng_next_u64(&rng), c.next);
    }
}

TEST(Quest, EnabledAndExperienceFromTheRules) {
    toskavel_rules r{};
    // Every rule slot starts missing, so only the slots set below can be read.
    for (toskavel_rule& slot : r.slot) slot.status = TOSKAVEL_RULE_MISSING;
    r.slot[TOSKAVEL_RULE_EASY_QUESTS] = toskavel_rule{TOSKAVEL_RULE_ON_OFF, TOSKAVEL_RULE_OK, 1, 0, 0};
    r.slot[TOSKAVEL_RULE_AVERAGE_QUESTS] = toskavel_rule{TOSKAVEL_RULE_ON_OFF, TOSKAVEL_RULE_OK, 0, 0, 0};
    r.slot[TOSKAVEL_RULE_HARD_QUESTS] = toskavel_rule{TOSKAVEL_RULE_ON_OFF, TOSKAVEL_RULE_WRONG_SHAPE, 0, 0, 0};
    r.slot[TOSKAVEL_RULE_XP_FOR_EASY_QUEST] = toskavel_rule{TOSKAVEL_RULE_INTEGER, TOSKAVEL_RULE_OK, 5, 0, 0};
    r.slot[TOSKAVEL_RULE_XP_FOR_HARD_QUEST] = toskavel_rule{TOSKAVEL_RULE_INTEGER, TOSKAVEL_RULE_OK, 40, 0, 0};
    const struct {
        uint32_t difficulty;
        int enabled;
        int64_t xp;
    } cases[] = {{0, 1, 5}, {1, 0, 0}, {2, 0, 40}, {3, 0, 0}, {kAllBits, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(toskavel_quest_enabled(&r, c.difficulty), c.enabled) << c.difficulty;
        EXPECT_EQ(toskavel_quest_xp(&r, c.difficulty), c.xp) << c.difficulty;
        EXPECT_EQ(toskavel_quest_enabled(nullptr, c.difficulty), 0);
        EXPECT_EQ(toskavel_quest_xp(nullptr, c.difficulty), 0);
    }
}

TEST(Quest, ReadsTheSlotsARulesTextFills) {
    const std::string text =
        "[HEROES]\nXPForEasyQuest = 3\nXPForAverageQuest = 12\nXPForHardQuest = 4d6\n"
        "[QUESTS]\nEasyQuests = On\nAverageQuests = Off\nHardQuests = On\n";
    toskavel_rul rul{};
    // Parse the text, load the typed rules, then free the parsed text; the quest reads below use
    // only the loaded rules.
    ASSERT_EQ(toskavel_rul_parse(text.data(), text.size(), &rul, nullptr), TOSKAVEL_OK);
    toskavel_rules rules{};
    ASSERT_EQ(toskavel_rules_load(&rul, &rules), TOSKAVEL_OK);
    toskavel_rul_free(&rul);
    EXPECT_EQ(toskavel_quest_enabled(&rules, 0), 1);
    EXPECT_EQ(toskavel_quest_enabled(&rules, 1), 0);
    EXPECT_EQ(toskavel_quest_enabled(&rules, 2), 1);
    EXPECT_EQ(toskavel_quest_xp(&rules, 0), 3);
    EXPECT_EQ(toskavel_quest_xp(&rules, 1), 12);
    EXPECT_EQ(toskavel_quest_xp(&rules, 2), 0) << "dice where an integer is wanted";
}
