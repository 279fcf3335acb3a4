// The computer opponent allocates nothing while it plays a turn with the
// caller's path scratch; without one it takes a scratch for each stack and
// gives it back before the next, and a failed allocation costs the stack
// its move but not its capture. This program replaces the global
// allocation functions to count them and to make them fail on demand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "lib/game/ai.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/game_fixture.h"

namespace {

using namespace toskavel_test;

ScnCity city(uint16_t x, uint16_t y, uint8_t owner) {
    ScnCity c;
    c.name = "C";
    c.x = x;
    c.y = y;
    c.owner = owner;
    c.level = 1;
    c.tags = {"archer"};
    return c;
}

// 40 x 30 plains; side 1 has twelve stacks spread over the map, one of them
// on side 2's city at (20,15); side 2 and the neutral side hold the rest.
class Turn : public ::testing::Test {
  protected:
    Turn()
        : scn_(small_scenario(40, 30, {city(2, 2, 1), city(20, 15, 2), city(38, 28, 2), city(30, 3, 0), city(5, 25, 0)},
                              (1u << 1) | (1u << 2))) {
        std::memset(static_cast<void*>(&g_), 0, sizeof g_);
        toskavel_game_config cfg{};
        EXPECT_EQ(toskavel_game_init(&g_, scn_.get(), &cfg), TOSKAVEL_OK);
        for (uint16_t i = 0; i < 12; ++i) {
            const auto x = static_cast<uint16_t>(i == 0 ? 20 : 3 * i);
            const auto y = static_cast<uint16_t>(i == 0 ? 15 : (7 * i) % 30);
            const int32_t s = toskavel_stack_spawn(&g_.stacks, 1, x, y, TOSKAVEL_MOVE_LAND);
            toskavel_stack_add_unit(toskavel_stack_at(&g_.stacks, static_cast<uint32_t>(s)), {6, 6, 0, 0});
        }
        toskavel_move_cost_table_neutral(&costs_);
        memory_.resize(toskavel_path_scratch_bytes(40 * 30, toskavel_move_cost_table_max_step(&costs_, 0)));
        scratch_ = {memory_.data(), memory_.size()};
        toskavel_rng_seed(&rng_, 3);
    }
    ~Turn() override { toskavel_game_free(&g_); }

    OpenScenario scn_;
    toskavel_game g_;
    toskavel_move_costs costs_{};
    std::vector<uint8_t> memory_;
    toskavel_path_scratch scratch_{};
    toskavel_rng rng_{};
};

TEST_F(Turn, WithTheCallersScratchNothingIsAllocated) {
    toskavel_ai_params p{};
    p.difficulty = 3;
    p.move_costs = &costs_;
    p.path_scratch = &scratch_;
    toskavel_ai_report r{};
    const size_t before = toskavel_test::alloc_count;
    ASSERT_EQ(toskavel_ai_take_turn(&g_, 1, &p, &rng_, &r), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_test::alloc_count, before);
    EXPECT_EQ(r.stacks_moved, 11u);
    EXPECT_EQ(r.cities_captured, 1u);
    // A second turn: the stacks have no moves left but still flood.
    ASSERT_EQ(toskavel_ai_take_turn(&g_, 1, &p, &rng_, &r), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_test::alloc_count, before);
}

TEST_F(Turn, WithoutOneEachStackHasItsOwnScratchInTurn) {
    toskavel_ai_report r{};
    const size_t before = toskavel_test::alloc_count;
    toskavel_test::alloc_peak = toskavel_test::alloc_live;
    const long live = toskavel_test::alloc_live;
    ASSERT_EQ(toskavel_ai_take_turn(&g_, 1, nullptr, &rng_, &r), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_test::alloc_count, before + 12);
    EXPECT_EQ(toskavel_test::alloc_live, live);
    EXPECT_EQ(toskavel_test::alloc_peak, live + 1);  // freed before the next stack
    EXPECT_EQ(r.stacks_moved, 11u);
}

TEST_F(Turn, AFailedScratchCostsTheMoveButNotTheCapture) {
    toskavel_ai_report r{};
    toskavel_test::alloc_fail = true;
    const toskavel_status st = toskavel_ai_take_turn(&g_, 1, nullptr, &rng_, &r);
    toskavel_test::alloc_fail = false;
    ASSERT_EQ(st, TOSKAVEL_OK);
    EXPECT_EQ(r.stacks_moved, 0u);
    EXPECT_EQ(r.cities_captured, 1u);
    EXPECT_EQ(g_.cities.cities[1].owner, 1u);
}

}  // namespace
