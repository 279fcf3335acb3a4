// A decided game on the map: its stacks can be selected and looked at, but
// no step, walk or tap moves them, no way is shown under the pointer and no
// side is given a starting army.
#include <gtest/gtest.h>

#include "engine/start/run_config.h"
#include "engine/view/gameview.h"
#include "tests/engine/view/gameview_fixture.h"

namespace toskavel_test {
namespace {

// Two sides: side 1 beside side 2's only city, side 2 without an army.
struct WonView : GameView {
    toskavel_run_config config{};
    int32_t army = -1;
    WonView() {
        active_sides = 0x06;
        cities = {city("Home", 2, 2, 1), city("Last", 10, 5, 2)};
        open();
        config.session = fs.get();
        army = place(1, 9, 5, 2);
        select(army);
    }
    // Side 1 walks into the city and ends its turn: side 2 is out.
    void win() {
        ASSERT_EQ(step(1, 0), TOSKAVEL_GAMEVIEW_STEP_MOVED);
        ASSERT_EQ(game().cities.cities[1].owner, 1u);
        ASSERT_EQ(toskavel_frontend_session_end_turn(fs.get()), 1);
        ASSERT_EQ(toskavel_frontend_session_winner(fs.get()), 1);
    }
    void click_tile(uint32_t tx, uint32_t ty, int32_t tap) {
        show(tx, ty);
        int32_t action = 0;
        toskavel_gameview_click(nullptr, &config, hud.get(), &redraw, &layout, 0, 0, 0, tap, px(tx), py(ty), &action);
    }
};

TEST(GameviewDecided, NoStackMovesOnceTheGameIsDecided) {
    WonView v;
    v.win();
    const toskavel_stack before = v.stack(v.army);
    ASSERT_EQ(before.x, 10);
    auto unchanged = [&] {
        const toskavel_stack& s = v.stack(v.army);
        return s.x == before.x && s.y == before.y && s.units[0].move_left == before.units[0].move_left;
    };
    EXPECT_EQ(v.step(1, 0), TOSKAVEL_GAMEVIEW_STEP_NONE);
    EXPECT_TRUE(unchanged());
    // The pointer over a tile the army could reach shows no way there.
    v.hover_tile(13, 5);
    EXPECT_EQ(v.hud->path_count, 0);
    // A click walks nowhere; a tap previews nothing, a second one walks nowhere.
    v.click_tile(13, 5, 0);
    EXPECT_TRUE(unchanged());
    v.click_tile(13, 5, 1);
    EXPECT_EQ(v.hud->path_count, 0);
    v.click_tile(13, 5, 1);
    EXPECT_TRUE(unchanged());
    toskavel_gameview_walk(nullptr, v.fs.get(), v.hud.get(), &v.redraw, 13, 5);
    EXPECT_TRUE(unchanged());
}

TEST(GameviewDecided, StacksAreStillSelectedAndLookedAt) {
    WonView v;
    const int32_t other = v.place(1, 4, 4, 3);
    v.win();
    v.click_tile(4, 4, 0);
    EXPECT_EQ(v.hud->selected, other);
    toskavel_gameview_next_stack(v.fs.get(), v.hud.get());
    EXPECT_EQ(v.hud->selected, v.army);
}

TEST(GameviewDecided, ADecidedGameGetsNoStartingArmy) {
    WonView v;
    v.win();
    ASSERT_LT(v.game().turn, 2);  // starting armies are given on the first turn
    toskavel_stack_pool_init(&v.game().stacks);
    toskavel_gameview_seed_stacks(v.fs.get(), v.hud.get());
    for (const toskavel_stack& s : v.game().stacks.slots) EXPECT_EQ(s.in_use, 0u);
    // Undecided, the same side without an army gets one.
    WonView open;
    toskavel_stack_pool_init(&open.game().stacks);
    toskavel_gameview_seed_stacks(open.fs.get(), open.hud.get());
    EXPECT_EQ(open.game().stacks.slots[0].in_use, 1u);
}

}  // namespace
}  // namespace toskavel_test
