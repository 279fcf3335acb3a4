// A thousand turns of an all-computer game of the sample scenario, twice:
// both runs save the same session at every hundredth turn. The sides play at
// mixed difficulties, two blocs at war (see two_blocs), with a save and load
// through the session every 250 turns on the way, so that a long game also
// crosses the save format many times.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/wholegame/whole_game.h"

using namespace toskavel_test;

namespace {

constexpr int32_t kTurns = 1000;

struct LongRun {
    std::vector<std::string> digests;
    uint64_t side_turns = 0;
    int32_t last_turn = 0;
    int32_t winner = -1;
    AiTotals totals;
    double seconds = 0;
};

LongRun play_long() {
    LongRun run;
    WholeGameOptions options;
    options.wars = two_blocs();
    WholeGame w(options);
    if (!w.ok()) return run;
    // Side s plays at this difficulty: one of each, and 2 again.
    const int32_t difficulty[8] = {1, 1, 2, 3, 2, 1, 2, 3};
    const auto start = std::chrono::steady_clock::now();
    int32_t checked = 0;
    while (!w.over() && w.game().turn <= kTurns) {
        const int32_t turn = w.game().turn;
        if (turn % 100 == 0 && turn != checked && w.game().current_side == 1) {
            checked = turn;
            run.digests.push_back(w.digest());
            if (turn % 250 == 0) {
                const std::vector<uint8_t> saved = w.save();
                EXPECT_EQ(w.load(saved), TOSKAVEL_OK) << "turn " << turn;
                EXPECT_TRUE(w.save() == saved) << "turn " << turn;
            }
        }
        w.play_ai_side_turn(difficulty[w.game().current_side & 7]);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.digests.push_back(w.digest());
    run.side_turns = w.side_turns();
    run.last_turn = w.game().turn;
    run.winner = w.winner();
    run.totals = w.totals();
    return run;
}

TEST(WholeGameLong, AThousandTurnsTwiceAlike) {
    const LongRun a = play_long();
    const LongRun b = play_long();
    ASSERT_FALSE(a.digests.empty());
    EXPECT_EQ(a.digests, b.digests);
    EXPECT_EQ(a.side_turns, b.side_turns);
    // Either the game ran its thousand turns or someone won on the way.
    EXPECT_TRUE(a.last_turn > kTurns || a.winner >= 1);
    EXPECT_EQ(a.winner, b.winner);
    EXPECT_GT(a.totals.moves, 0u);
    EXPECT_GT(a.totals.captures, 0u);
    std::printf(
        "%llu side-turns to turn %d in %.2f s (%.1f us per side-turn), %llu moves, %llu captures, %llu attacks\n",
        static_cast<unsigned long long>(a.side_turns), a.last_turn, a.seconds,
        a.side_turns ? a.seconds * 1e6 / static_cast<double>(a.side_turns) : 0.0,
        static_cast<unsigned long long>(a.totals.moves), static_cast<unsigned long long>(a.totals.captures),
        static_cast<unsigned long long>(a.totals.attacks));
}

}  // namespace
