// The game view's steps (move, attack, merge, capture, keeping the stack in
// view), walks with a recording presenter, and city capture.
#include <gtest/gtest.h>

#include "engine/view/gameview.h"
#include "lib/mechanics/fog.h"
#include "tests/engine/view/gameview_fixture.h"

namespace toskavel_test {
namespace {

// ---- steps ----

TEST(GameviewStep, OneMovePointDoesNotPayForATileOfTwo) {
    GameView v;
    v.open();
    const int32_t s = v.place(1, 5, 5, 2, 1);
    v.select(s);
    EXPECT_EQ(v.step(1, 0), TOSKAVEL_GAMEVIEW_STEP_NONE);
    EXPECT_EQ(v.stack(s).x, 5);
    EXPECT_EQ(v.stack(s).y, 5);
    EXPECT_EQ(v.stack(s).units[0].move_left, 1);
    EXPECT_EQ(v.stack(s).units[1].move_left, 1);
    EXPECT_EQ(v.hud->facing[s], 2);  // it turned east
    EXPECT_TRUE(v.fully_dirty());
}

// A diagonal step onto plain ground costs 2, taking each unit from 12 to 10 points, and the walk
// frame moves on by one, wrapping after 3.
TEST(GameviewStep, AStepPaysTheTileAndRevealsAround) {
    GameView v;
    v.map.road(7, 6);
    v.open();
    // Begin the turn's fog before the stack is placed, so the visibility checks below see what
    // this step reveals.
    toskavel_fog_begin_turn(&v.game().fog, 1);
    const int32_t s = v.place(1, 5, 5, 2);
    v.select(s);
    const uint8_t frame = v.hud->walk_frame[s];
    EXPECT_EQ(v.step(1, 1), TOSKAVEL_GAMEVIEW_STEP_MOVED);
    EXPECT_EQ(v.stack(s).x, 6);
    EXPECT_EQ(v.stack(s).y, 6);
    EXPECT_EQ(v.stack(s).units[0].move_left, 10);
    EXPECT_EQ(v.stack(s).units[1].move_left, 10);
    EXPECT_EQ(v.hud->facing[s], 3);
    EXPECT_EQ(v.hud->walk_frame[s], (frame + 1) % 4);
    EXPECT_TRUE(v.fully_dirty());
    // Radius 5 around (6, 6): columns and rows 1..11.
    const toskavel_fog& fog = v.game().fog;
    // Both corners, (11, 11) and (1, 1), are visible, so the revealed area is a square; (12, 6)
    // and (6, 0) lie just past its edges.
    EXPECT_EQ(toskavel_fog_visible(&fog, 1, 11, 11), 1);
    EXPECT_EQ(toskavel_fog_visible(&fog, 1, 1, 1), 1);
    EXPECT_EQ(toskavel_fog_visible(&fog, 1, 12, 6), 0);
    EXPECT_EQ(toskavel_fog_visible(&fog, 1, 6, 0), 0);
    // A road costs 1; a step counts by its signs only.
    EXPECT_EQ(v.step(7, 0), TOSKAVEL_GAMEVIEW_STEP_MOVED);
    EXPECT_EQ(v.stack(s).x, 7);
    EXPECT_EQ(v.stack(s).y, 6);
    EXPECT_EQ(v.stack(s).units[0].move_left, 9);
    EXPECT_EQ(v.hud->facing[s], 2);
}

// After "NO TARGETS AT WAR" and the like, a move or an attack is the next
// thing done: the note goes and the status line is redrawn; a step that
// moves nothing keeps it.
TEST(GameviewStep, AMoveOrAnAttackTakesTheRefusalAway) {
    // The three cases are a move east, an attack west on a doomed enemy, and a step east that the
    // stack cannot pay for.
    struct Case {
        const char* what;
        int32_t dx;
        int32_t want;
    };
    for (const Case c :
         {Case{"move", 1, TOSKAVEL_GAMEVIEW_STEP_MOVED}, Case{"attack", -1, TOSKAVEL_GAMEVIEW_STEP_ATTACKED},
          Case{"nothing", 0, TOSKAVEL_GAMEVIEW_STEP_NONE}}) {
        SCOPED_TRACE(c.what);
        GameView v;
        v.open();
        // With one point the step east onto a tile costing 2 is refused, which gives STEP_NONE;
        // the other cases have all 12 points.
        const int32_t s = v.place(1, 5, 5, 2, c.dx == 0 ? 1 : 12);
        // A side 2 stack west of the mover, with units of kind kDead, so the step west attacks it
        // and wins.
        v.place(2, 4, 5, 1, 12, kDead);
        v.select(s);
        toskavel_hud_sync(v.hud.get(), v.fs.get());  // the turn's first sync is behind
        // Set the refusals only after the sync, so that only the step can clear them.
        v.hud->refuse_no_targets = 1;
        v.hud->refuse_bribe = 1;
        v.hud->refuse_search = 1;
        EXPECT_EQ(v.step(c.dx == 0 ? 1 : c.dx, 0), c.want);
        // The OR of the three flags is 1 if any of them survived the step.
        const uint32_t left = v.hud->refuse_no_targets | v.hud->refuse_bribe | v.hud->refuse_search;
        EXPECT_EQ(left, c.want == TOSKAVEL_GAMEVIEW_STEP_NONE ? 1u : 0u);
    }
}

// Name index 3 "Mount" so the game view's table makes it impassable by land, and put it just east
// of the corner stack.
TEST(GameviewStep, ImpassableTerrainAndTheMapEdgeStopTheStep) {
    GameView v;
    v.terrain_dat = terrain_names({{0, "plains"}, {3, "Mount"}});
    v.map.terrain(1, 0, 3);
    v.open();
    const int32_t s = v.place(1, 0, 0, 1);
    v.select(s);
    // From (0, 0), the first three directions leave the map and the last one enters the mountain.
    for (auto [dx, dy] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{-1, -1}, std::pair{1, 0}}) {
        EXPECT_EQ(v.step(dx, dy), TOSKAVEL_GAMEVIEW_STEP_NONE) << dx << "," << dy;
        // Even a refused step marks the whole screen.
        EXPECT_TRUE(v.fully_dirty());
    }
    EXPECT_EQ(v.stack(s).x, 0);
    EXPECT_EQ(v.stack(s).y, 0);
    EXPECT_EQ(v.stack(s).units[0].move_left, 12);
}

// Each selection below is refused without marking anything: -1, 512 and 40 name no stack placed
// here, enemy is side 2's, and empty has no units.
TEST(GameviewStep, NothingWithoutAValidSelectedStack) {
    GameView v;
    v.open();
    const int32_t enemy = v.place(2, 5, 5, 1);
    const int32_t empty = toskavel_stack_spawn(&v.game().stacks, 1, 6, 6, 0);
    for (int32_t sel : {-1, 512, enemy, empty, 40}) {
        v.select(sel);
        EXPECT_EQ(v.step(1, 0), TOSKAVEL_GAMEVIEW_STEP_NONE) << sel;
        EXPECT_FALSE(v.fully_dirty());
    }
    v.select(v.place(1, 3, 3, 1));
    // A (0, 0) step moves nowhere, and a null redraw or a null session makes the call return 0.
    EXPECT_EQ(v.step(0, 0), TOSKAVEL_GAMEVIEW_STEP_NONE);
    EXPECT_EQ(toskavel_gameview_step(v.fs.get(), v.hud.get(), nullptr, 1, 0), 0);
    EXPECT_EQ(toskavel_gameview_step(nullptr, v.hud.get(), &v.redraw, 1, 0), 0);
}

// A host of three units on the tile east of a mover with two; the step puts all five in the host.
TEST(GameviewStep, StepOntoAFriendlyStackMerges) {
    GameView v;
    v.open();
    const int32_t host = v.place(1, 6, 5, 3);
    const int32_t s = v.place(1, 5, 5, 2);
    v.select(s);
    EXPECT_EQ(v.step(1, 0), TOSKAVEL_GAMEVIEW_STEP_MOVED);
    EXPECT_EQ(v.stack(s).in_use, 0u);
    ASSERT_EQ(v.stack(host).unit_count, 5);
    // Index 0 is one of the host's own units, unspent; index 3 is the first unit appended from the
    // mover.
    EXPECT_EQ(v.stack(host).units[0].move_left, 12);
    EXPECT_EQ(v.stack(host).units[3].move_left, 10);  // the newcomers paid the step
    EXPECT_EQ(v.hud->selected, host);
    EXPECT_EQ(v.hud->facing[host], 2);
}

// Four units plus five would be nine, so no merge happens: both stacks stand on (6, 5) and the
// mover stays selected.
TEST(GameviewStep, MoreThanEightUnitsShareTheTile) {
    GameView v;
    v.open();
    const int32_t host = v.place(1, 6, 5, 4);
    const int32_t s = v.place(1, 5, 5, 5);
    v.select(s);
    EXPECT_EQ(v.step(1, 0), TOSKAVEL_GAMEVIEW_STEP_MOVED);
    EXPECT_EQ(v.stack(host).unit_count, 4);
    EXPECT_EQ(v.stack(s).unit_count, 5);
    EXPECT_EQ(v.stack(s).x, 6);
    EXPECT_EQ(v.stack(s).y, 5);
    EXPECT_EQ(v.hud->selected, s);
}

// Keep is at (10, 10) and belongs to side 2; the attack goes north-east to (11, 11), which lies in
// Keep's area.
TEST(GameviewStep, AWonAttackMovesInAndTakesTheCity) {
    GameView v;
    v.cities.push_back(city("Keep", 10, 10, 2));
    v.open();
    const int32_t defender = v.place(2, 11, 11, 1, 12, kDead);
    const int32_t s = v.place(1, 10, 12, 2);
    v.select(s);
    EXPECT_EQ(v.step(1, -1), TOSKAVEL_GAMEVIEW_STEP_ATTACKED);
    EXPECT_EQ(v.stack(defender).in_use, 0u);
    EXPECT_EQ(v.stack(s).x, 11);
    EXPECT_EQ(v.stack(s).y, 11);
    EXPECT_EQ(v.game().cities.cities[0].owner, 1u);
    EXPECT_EQ(v.hud->facing[s], 1);
    // The HUD was synced: it shows the conquest.
    EXPECT_EQ(v.hud->dialog, TOSKAVEL_HUD_MODAL_CITY_CONQUERED);
    EXPECT_TRUE(v.fully_dirty());
}

// The attacker has 0 move points, yet it still fights, wins and moves in, and its points stay at
// 0.
TEST(GameviewStep, AWonAttackInTheOpenMovesIn) {
    GameView v;
    v.open();
    const int32_t defender = v.place(2, 6, 5, 1, 12, kDead);
    const int32_t s = v.place(1, 5, 5, 1, 0);  // a fight needs no move points
    v.select(s);
    EXPECT_EQ(v.step(1, 0), TOSKAVEL_GAMEVIEW_STEP_ATTACKED);
    EXPECT_EQ(v.stack(defender).in_use, 0u);
    EXPECT_EQ(v.stack(s).x, 6);
    EXPECT_EQ(v.stack(s).units[0].move_left, 0);
}

// Here the attacker's own units are kDead, so it loses: its slot is freed and the defender keeps
// its one unit.
TEST(GameviewStep, ALostAttackOrAStillDefendedTileKeepsTheAttackerOut) {
    {
        GameView v;
        v.open();
        const int32_t defender = v.place(2, 6, 5, 1);
        const int32_t s = v.place(1, 5, 5, 1, 12, kDead);
        v.select(s);
        EXPECT_EQ(v.step(1, 0), TOSKAVEL_GAMEVIEW_STEP_ATTACKED);
        EXPECT_EQ(v.stack(s).in_use, 0u);
        EXPECT_EQ(v.stack(defender).unit_count, 1);
    }
    // Keep belongs to side 3; a weak side 2 stack sits on the target and a strong side 3 stack
    // sits on another tile of Keep's area.
    GameView v;
    v.cities.push_back(city("Keep", 6, 4, 3));
    v.open();
    const int32_t weak = v.place(2, 6, 5, 1, 12, kDead);
    const int32_t strong = v.place(3, 7, 4, 1);  // on the city's area, not the target
    const int32_t s = v.place(1, 5, 5, 1);
    v.select(s);
    EXPECT_EQ(v.step(1, 0), TOSKAVEL_GAMEVIEW_STEP_ATTACKED);
    EXPECT_EQ(v.stack(weak).in_use, 0u);
    EXPECT_EQ(v.stack(s).x, 6);                      // the target tile is free, so it moves in
    EXPECT_EQ(v.game().cities.cities[0].owner, 3u);  // but the city's area is still held
    EXPECT_EQ(v.stack(strong).in_use, 1u);
}

TEST(GameviewStep, TheStackIsKeptInViewWithAOneTileMargin) {
    // Tile 48, viewport 496 x 408: the margin is 48 on both axes.
    struct Case {
        uint16_t x, y;
        int32_t dx, dy;
        int64_t sx, sy;          // scroll before
        int64_t want_x, want_y;  // scroll after
    };
    const Case cases[] = {
        // East to column 10: 480 + 48 + 48 - 496 - 0 = 80.
        {9, 5, 1, 0, 0, 0, 80, 0},
        // West to column 4 at scroll 200: 192 - (200 + 48) = -56.
        {5, 5, -1, 0, 200, 0, 144, 0},
        // South to row 7: 336 + 48 + 48 - 408 = 24.
        {3, 6, 0, 1, 0, 0, 0, 24},
        // Well inside: no scroll.
        {4, 3, 1, 1, 0, 0, 0, 0},
    };
    // Each case sets the scroll first, so any change in scroll comes from the step alone.
    for (const Case& c : cases) {
        GameView v;
        v.open();
        v.select(v.place(1, c.x, c.y, 1));
        v.scroll_to(c.sx, c.sy);
        EXPECT_EQ(v.step(c.dx, c.dy), TOSKAVEL_GAMEVIEW_STEP_MOVED);
        EXPECT_EQ(v.fs->map_view.scroll_x, c.want_x) << c.x << "," << c.y;
        EXPECT_EQ(v.fs->map_view.scroll_y, c.want_y) << c.x << "," << c.y;
    }
}

// ---- capture ----

TEST(GameviewCapture, EveryUndefendedForeignCityOverTheTileIsTaken) {
    // (5, 5) lies in the areas of West, East and Mine; Far lies at (12, 12), outside them.
    GameView v;
    v.cities.push_back(city("West", 4, 4, 2));
    v.cities.push_back(city("East", 5, 5, 0));
    v.cities.push_back(city("Mine", 5, 4, 1));
    v.cities.push_back(city("Far", 12, 12, 2));
    v.open();
    // (5, 5) lies in the areas of the first three.
    const int32_t guard = v.place(0, 6, 6, 1);  // holds East's area
    // West goes from side 2 to side 1 and Mine stays side 1's; East stays with side 0 because of
    // the guard, and Far is out of reach.
    toskavel_gameview_capture(v.fs.get(), 1, 5, 5);
    EXPECT_EQ(v.game().cities.cities[0].owner, 1u);
    EXPECT_EQ(v.game().cities.cities[1].owner, 0u);
    EXPECT_EQ(v.game().cities.cities[2].owner, 1u);
    EXPECT_EQ(v.game().cities.cities[3].owner, 2u);
    toskavel_stack_free(&v.game().stacks, static_cast<uint32_t>(guard));
    v.place(1, 6, 6, 1);  // an own stack holds nothing against its side
    toskavel_gameview_capture(v.fs.get(), 1, 5, 5);
    EXPECT_EQ(v.game().cities.cities[1].owner, 1u);
    // Side 9, side -1 and a null session change nothing; Far is still side 2's.
    toskavel_gameview_capture(v.fs.get(), 9, 12, 12);  // no such side
    toskavel_gameview_capture(v.fs.get(), -1, 12, 12);
    toskavel_gameview_capture(nullptr, 1, 12, 12);
    EXPECT_EQ(v.game().cities.cities[3].owner, 2u);
}

// ---- walks ----

// A road on row 5 from column 2 to 12: each step along it costs 1, and the
// straight road is the only cheapest path between two of its tiles.
struct RoadScene : GameView {
    RoadScene() {
        // Lay the road before open() so that the opened session sees it.
        for (uint32_t x = 2; x <= 12; ++x) map.road(x, 5);
        open();
    }
};

// A walk from (2, 5) to (6, 5) takes four road steps at 1 point each, leaving 12 - 4 = 8.
TEST(GameviewWalk, EachStepIsPresentedAndTheStackArrives) {
    RoadScene v;
    const int32_t s = v.place(1, 2, 5, 1);
    v.select(s);
    PresentLog log{&v, s, {}};
    const toskavel_gameview_presenter p = log.presenter();
    toskavel_gameview_walk(&p, v.fs.get(), v.hud.get(), &v.redraw, 6, 5);
    EXPECT_EQ(v.stack(s).x, 6);
    EXPECT_EQ(v.stack(s).y, 5);
    EXPECT_EQ(v.stack(s).units[0].move_left, 8);
    // Before the first step and between steps: 4 steps, 4 presents.
    const std::vector<std::pair<uint16_t, uint16_t>> want = {{2, 5}, {3, 5}, {4, 5}, {5, 5}};
    EXPECT_EQ(log.tiles, want);
    EXPECT_EQ(v.hud->path_count, 0);
    EXPECT_EQ(v.hud->walk_frame[s], 3);
    EXPECT_TRUE(v.fully_dirty());
}

// Two points pay for two road steps, so the stack stops at (4, 5) with 0 left.
TEST(GameviewWalk, RunningOutOfMovePointsLeavesTheRestPreviewed) {
    RoadScene v;
    const int32_t s = v.place(1, 2, 5, 1, 2);
    v.select(s);
    PresentLog log{&v, s, {}};
    const toskavel_gameview_presenter p = log.presenter();
    toskavel_gameview_walk(&p, v.fs.get(), v.hud.get(), &v.redraw, 6, 5);
    EXPECT_EQ(v.stack(s).x, 4);
    EXPECT_EQ(v.stack(s).units[0].move_left, 0);
    const std::vector<std::pair<uint16_t, uint16_t>> want = {{2, 5}, {3, 5}, {4, 5}};
    EXPECT_EQ(log.tiles, want);
    // The preview keeps all five nodes from (2, 5) to (6, 5); path_first 3 points at (5, 5), the
    // first node not yet walked, and both remaining nodes are flagged in path_beyond.
    EXPECT_EQ(v.hud->path_count, 5);
    EXPECT_EQ(v.hud->path_first, 3);
    EXPECT_EQ(v.hud->path_beyond[3], 1);
    EXPECT_EQ(v.hud->path_beyond[4], 1);
    EXPECT_EQ(v.hud->walk_frame[s], 3);
}

// The road enemy at (5, 5) has kDead units: three tiles are presented, the fourth step is the
// winning attack, and the walk ends there, short of (8, 5).
TEST(GameviewWalk, AFightOnTheWayEndsTheWalk) {
    RoadScene v;
    const int32_t enemy = v.place(2, 5, 5, 1, 12, kDead);
    const int32_t s = v.place(1, 2, 5, 1);
    v.select(s);
    PresentLog log{&v, s, {}};
    const toskavel_gameview_presenter p = log.presenter();
    toskavel_gameview_walk(&p, v.fs.get(), v.hud.get(), &v.redraw, 8, 5);
    EXPECT_EQ(v.stack(enemy).in_use, 0u);
    EXPECT_EQ(v.stack(s).x, 5);  // won and moved in, then stopped
    EXPECT_EQ(log.tiles.size(), 3u);
    EXPECT_EQ(v.hud->path_count, 0);
}

// The enemy stands on an impassable mountain next to the mover, so no path exists; the walk
// attacks it directly and presents no tile.
TEST(GameviewWalk, AnAdjacentEnemyWithoutAPathIsAttacked) {
    GameView v;
    v.terrain_dat = terrain_names({{0, "plains"}, {3, "mountain"}});
    v.map.terrain(6, 5, 3);
    v.open();
    const int32_t enemy = v.place(2, 6, 5, 1, 12, kDead);
    const int32_t s = v.place(1, 5, 5, 1);
    v.select(s);
    PresentLog log{&v, s, {}};
    const toskavel_gameview_presenter p = log.presenter();
    toskavel_gameview_walk(&p, v.fs.get(), v.hud.get(), &v.redraw, 6, 5);
    EXPECT_EQ(v.stack(enemy).in_use, 0u);
    EXPECT_TRUE(log.tiles.empty());
    // Without the enemy, the mountain is simply out of reach.
    v.hud->path_count = 3;
    const int32_t t = v.place(1, 7, 6, 1);
    v.select(t);
    // A null presenter is accepted; the mountain cannot be reached from (7, 6), so the stack stays
    // put.
    toskavel_gameview_walk(nullptr, v.fs.get(), v.hud.get(), &v.redraw, 6, 5);
    EXPECT_EQ(v.stack(t).x, 7);
    EXPECT_EQ(v.hud->path_count, 0);
}

// Each call below is refused: one with no selection, one to the stack's own tile, three to off-map
// tiles, and one with a null session.
TEST(GameviewWalk, NoWalkToItsOwnTileOffTheMapOrWithoutAStack) {
    RoadScene v;
    const int32_t s = v.place(1, 2, 5, 1);
    PresentLog log{&v, s, {}};
    const toskavel_gameview_presenter p = log.presenter();
    toskavel_gameview_walk(&p, v.fs.get(), v.hud.get(), &v.redraw, 4, 5);  // nothing selected
    v.select(s);
    for (auto [x, y] : {std::pair{2, 5}, std::pair{-1, 5}, std::pair{24, 5}, std::pair{3, 20}})
        toskavel_gameview_walk(&p, v.fs.get(), v.hud.get(), &v.redraw, x, y);
    toskavel_gameview_walk(&p, nullptr, v.hud.get(), &v.redraw, 4, 5);
    EXPECT_TRUE(log.tiles.empty());
    EXPECT_EQ(v.stack(s).x, 2);
    // Because none of these walks did anything, none of them marked the screen.
    EXPECT_FALSE(v.fully_dirty());
}

}  // namespace
}  // namespace toskavel_test
