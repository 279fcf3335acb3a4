// Whole games saved after an army fell, while its slot in the stack pool
// stands free below a stack still in use: the game played on from the save
// must end byte for byte as the same game played on without a break. The
// computer moves stacks in slot order and new stacks take the lowest free
// slot, so a load that closed the gap would play another game.
//
// The reference is the uninterrupted game itself (an independent session
// that is saved but never reloaded), not bytes taken from an earlier run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wholegame/whole_game.h"

using namespace toskavel_test;

namespace {

// Side-turns a game may take until a gap opens, and side-turns both games
// then play on.
constexpr uint64_t kGapWithin = 200;
constexpr int kPlayOn = 60;
constexpr int kCompareEvery = 10;

// Whether a free slot lies below the highest slot in use.
bool has_gap(const toskavel_game& g) {
    bool free_seen = false;
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const bool used = toskavel_stack_at_const(&g.stacks, i) != nullptr;
        if (used && free_seen) return true;
        free_seen = free_seen || !used;
    }
    return false;
}

std::vector<uint32_t> used_slots(const toskavel_game& g) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i)
        if (toskavel_stack_at_const(&g.stacks, i)) out.push_back(i);
    return out;
}

struct Case {
    const char* scenario;
    int32_t difficulty;
};

class ResumedAfterAFall : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(ResumedAfterAFall, EndsAsTheUninterruptedGame) {
    WholeGameOptions options;
    options.scenario = GetParam().scenario;
    options.wars = two_blocs();
    const int32_t level = GetParam().difficulty;
    WholeGame whole(options);
    ASSERT_TRUE(whole.ok());
    while (!has_gap(whole.game()) && !whole.over() && whole.side_turns() < kGapWithin) whole.play_ai_side_turn(level);
    ASSERT_TRUE(has_gap(whole.game())) << "no army fell within " << kGapWithin << " side-turns";
    ASSERT_FALSE(whole.over());
    const std::vector<uint8_t> saved = whole.save();

    WholeGame resumed(options);
    ASSERT_TRUE(resumed.ok());
    ASSERT_EQ(resumed.load(saved), TOSKAVEL_OK);
    EXPECT_EQ(used_slots(resumed.game()), used_slots(whole.game()));
    EXPECT_TRUE(resumed.save() == saved);

    for (int t = 1; t <= kPlayOn && !whole.over(); ++t) {
        whole.play_ai_side_turn(level);
        resumed.play_ai_side_turn(level);
        if (t % kCompareEvery != 0 && !whole.over()) continue;
        ASSERT_EQ(resumed.digest(), whole.digest()) << "side-turn " << t << " after the load";
        ASSERT_EQ(used_slots(resumed.game()), used_slots(whole.game())) << "side-turn " << t << " after the load";
    }
    EXPECT_EQ(resumed.over(), whole.over());
    EXPECT_EQ(resumed.winner(), whole.winner());
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ResumedAfterAFall,
                         ::testing::Values(Case{"Scenario/Vale", 2}, Case{"Scenario/Fen", 2}, Case{"Scenario/Vale", 3},
                                           Case{"Scenario/Heath", 1}),
                         [](const ::testing::TestParamInfo<Case>& p) {
                             return std::string(p.param.scenario + 9) + "Level" + std::to_string(p.param.difficulty);
                         });
