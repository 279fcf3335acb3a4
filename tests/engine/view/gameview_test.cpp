// The game view's hover, path preview, terrain cost table, map-input block
// and automatic confirmation, on scenario folders written by the test.
#include "engine/view/gameview.h"

#include <gtest/gtest.h>

#include <memory>

#include "lib/mechanics/fog.h"
#include "lib/session/seats.h"
#include "tests/engine/view/gameview_fixture.h"
#include "tests/support/session_fixture.h"

namespace toskavel_test {
namespace {

constexpr uint16_t X = 65535;  // impassable

// ---- terrain cost table ----

TEST(GameviewCosts, TerrainNamesSetLandAndNavalCostsByTheirBeginning) {
    struct Row {
        uint32_t index;
        const char* name;
        uint16_t land, naval;
    };
    const Row rows[] = {
        {0, "Mountain", X, X}, {1, "MOUNTAINS", X, X},  {2, "hills", 4, X},   {3, "Water", 4, 2},
        {4, "IWATER", 4, 2},   {5, "shore", 4, 2},      {6, "mntn", X, X},    {7, "Lava", X, X},
        {8, "mnthl", 4, X},    {9, "Marsh", 4, X},      {10, "swampy", 4, X}, {11, "Forest", 3, X},
        {12, "woods", 3, X},   {13, "plains", 2, X},    {14, "", 2, X},       {15, "hil", 2, X},
        {16, "xmount", 2, X},  {17, "mountainx", X, X},
    };
    std::vector<std::pair<uint32_t, std::string>> names;
    for (const Row& r : rows) names.emplace_back(r.index, r.name);
    GameView v;
    v.terrain_dat = terrain_names(names);
    v.open();
    toskavel_move_costs c{};
    ASSERT_EQ(toskavel_gameview_cost_table(v.fs.get(), &c), 1);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(c.cost[TOSKAVEL_MOVE_LAND][r.index], r.land);
        EXPECT_EQ(c.cost[TOSKAVEL_MOVE_NAVAL][r.index], r.naval);
    }
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(c.cost[TOSKAVEL_MOVE_FLYING][i], 2);
    // Names past index 17 are empty: plain land.
    for (uint32_t i = 18; i < 32; ++i) EXPECT_EQ(c.cost[TOSKAVEL_MOVE_LAND][i], 2);
    // Terrain indices above 31 keep the neutral 2; roads keep 1, 1 and none.
    EXPECT_EQ(c.cost[TOSKAVEL_MOVE_LAND][40], 2);
    EXPECT_EQ(c.cost[TOSKAVEL_MOVE_NAVAL][40], 2);
    EXPECT_EQ(c.road_cost[TOSKAVEL_MOVE_LAND], 1);
    EXPECT_EQ(c.road_cost[TOSKAVEL_MOVE_NAVAL], 1);
    EXPECT_EQ(c.road_cost[TOSKAVEL_MOVE_FLYING], 0);
}

TEST(GameviewCosts, ShortOrMissingTerrainFilesKeepTheNeutralTable) {
    for (size_t size : {size_t{0}, size_t{199}}) {
        SCOPED_TRACE(size);
        GameView v;
        if (size) v.terrain_dat = terrain_names({{0, "mountain"}}, size);
        v.open();
        toskavel_move_costs c{};
        EXPECT_EQ(toskavel_gameview_cost_table(v.fs.get(), &c), 0);
        EXPECT_EQ(c.cost[TOSKAVEL_MOVE_LAND][0], 2);
        EXPECT_EQ(c.cost[TOSKAVEL_MOVE_NAVAL][0], 2);
    }
    // 200 bytes: name 20 (bytes 186..194) is whole, name 21 would end past
    // the file and counts as empty.
    GameView v;
    v.terrain_dat = terrain_names({{20, "forest"}, {21, "lava"}}, 200);
    v.open();
    toskavel_move_costs c{};
    EXPECT_EQ(toskavel_gameview_cost_table(v.fs.get(), &c), 1);
    EXPECT_EQ(c.cost[TOSKAVEL_MOVE_LAND][20], 3);
    EXPECT_EQ(c.cost[TOSKAVEL_MOVE_LAND][21], 2);
    EXPECT_EQ(c.cost[TOSKAVEL_MOVE_NAVAL][21], X);
    // No session, or nowhere to write.
    EXPECT_EQ(toskavel_gameview_cost_table(nullptr, &c), 0);
    EXPECT_EQ(c.cost[TOSKAVEL_MOVE_LAND][20], 2);
    EXPECT_EQ(toskavel_gameview_cost_table(v.fs.get(), nullptr), 0);
}

// ---- path preview ----

// Row 2: plains, plains, forest, hills, plains, mountain.
struct PreviewScene : GameView {
    PreviewScene() {
        terrain_dat = terrain_names({{0, "plains"}, {1, "forest"}, {2, "hills"}, {3, "Mountain"}});
        const uint8_t row[6] = {0, 0, 1, 2, 0, 3};
        for (uint32_t x = 0; x < 6; ++x) map.terrain(x, 2, row[x]);
        open();
        for (uint16_t x = 0; x < 6; ++x) nodes[x] = toskavel_path_node{x, 2};
    }
    toskavel_path_node nodes[6];
};

TEST(GameviewPreview, NodesBeyondTheMovePointsAreFlagged) {
    PreviewScene v;
    const int32_t s = v.place(1, 0, 2, 1, 9);
    v.stack(s).units[0].move_left = 9;
    ASSERT_EQ(toskavel_stack_add_unit(&v.stack(s), toskavel_unit{7, 12, 0, 0}), TOSKAVEL_OK);  // the slowest: 7
    v.select(s);
    // From node 1: 2, 5, 9, 11, 13 (the mountain counts as 2).
    toskavel_gameview_preview_path(v.fs.get(), v.hud.get(), v.nodes, 6, 1);
    EXPECT_EQ(v.hud->path_count, 6);
    EXPECT_EQ(v.hud->path_first, 1);
    const uint8_t from1[6] = {0, 0, 0, 1, 1, 1};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(v.hud->path_beyond[k], from1[k]) << k;
        EXPECT_EQ(v.hud->path_x[k], k);
        EXPECT_EQ(v.hud->path_y[k], 2);
    }
    // From node 2: 3, 7, 9, 11; 7 is not beyond 7.
    toskavel_gameview_preview_path(v.fs.get(), v.hud.get(), v.nodes, 6, 2);
    EXPECT_EQ(v.hud->path_first, 2);
    const uint8_t from2[6] = {0, 0, 0, 0, 1, 1};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(v.hud->path_beyond[k], from2[k]) << k;
    // Without a valid stack nothing is in reach.
    v.select(-1);
    toskavel_gameview_preview_path(v.fs.get(), v.hud.get(), v.nodes, 6, 1);
    const uint8_t none[6] = {0, 1, 1, 1, 1, 1};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(v.hud->path_beyond[k], none[k]) << k;
}

// A new turn gives the stack its move points back: the way shown is as far
// in reach as the points now make it, without the pointer moving.
TEST(GameviewPreview, ANewTurnBringsTheWayShownUpToDate) {
    PreviewScene v;
    const int32_t s = v.place(1, 0, 2, 1, 4);
    v.select(s);
    // From node 1 the costs add up to 2, 5, 9, 11, 13: with 4 points only
    // node 1 is in reach.
    toskavel_gameview_preview_path(v.fs.get(), v.hud.get(), v.nodes, 6, 1);
    const uint8_t tired[6] = {0, 0, 1, 1, 1, 1};
    for (int k = 0; k < 6; ++k) ASSERT_EQ(v.hud->path_beyond[k], tired[k]) << k;
    // The turn ends and comes round again: 12 points, so up to node 5
    // (13) all but the last are in reach.
    v.stack(s).units[0].move_left = 12;
    v.game().turn = 2;
    toskavel_gameview_seed_stacks(v.fs.get(), v.hud.get());
    ASSERT_EQ(v.hud->selected, s);
    EXPECT_EQ(v.hud->path_count, 6);
    EXPECT_EQ(v.hud->path_first, 1);
    const uint8_t rested[6] = {0, 0, 0, 0, 0, 1};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(v.hud->path_beyond[k], rested[k]) << k;
    // A way left drawn from node 3 (a walk that stopped at node 2) is
    // counted from there: 4, 6, 8.
    toskavel_stack_set_pos(&v.stack(s), 2, 2);
    v.stack(s).units[0].move_left = 3;
    toskavel_gameview_preview_path(v.fs.get(), v.hud.get(), v.nodes, 6, 3);
    ASSERT_EQ(v.hud->path_beyond[3], 1);
    v.stack(s).units[0].move_left = 7;
    toskavel_gameview_refresh_preview(v.fs.get(), v.hud.get());
    const uint8_t from3[6] = {0, 0, 0, 0, 0, 1};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(v.hud->path_beyond[k], from3[k]) << k;
    EXPECT_EQ(v.hud->path_first, 3);
    // A way that no longer starts at the stack, or with no stack of the
    // side to move, is dropped.
    toskavel_stack_set_pos(&v.stack(s), 0, 3);
    toskavel_gameview_refresh_preview(v.fs.get(), v.hud.get());
    EXPECT_EQ(v.hud->path_count, 0);
    EXPECT_EQ(v.hud->path_first, 0);
    toskavel_stack_set_pos(&v.stack(s), 0, 2);
    toskavel_gameview_preview_path(v.fs.get(), v.hud.get(), v.nodes, 6, 1);
    v.game().current_side = 2;
    toskavel_gameview_refresh_preview(v.fs.get(), v.hud.get());
    EXPECT_EQ(v.hud->path_count, 0);
    toskavel_gameview_refresh_preview(v.fs.get(), nullptr);
    toskavel_gameview_refresh_preview(nullptr, v.hud.get());
}

TEST(GameviewPreview, ShortOrBadInputClearsAndLongPathsAreCut) {
    PreviewScene v;
    v.select(v.place(1, 0, 2, 1));
    struct Case {
        uint64_t count;
        int32_t first;
    };
    for (const Case& c : {Case{1, 0}, Case{0, 0}, Case{6, 6}, Case{6, 9}, Case{6, -1}}) {
        v.hud->path_count = 4;
        v.hud->path_first = 1;
        toskavel_gameview_preview_path(v.fs.get(), v.hud.get(), v.nodes, c.count, c.first);
        EXPECT_EQ(v.hud->path_count, 0) << c.count << " " << c.first;
        EXPECT_EQ(v.hud->path_first, 0);
    }
    v.hud->path_count = 4;
    toskavel_gameview_preview_path(nullptr, v.hud.get(), v.nodes, 6, 1);
    EXPECT_EQ(v.hud->path_count, 0);
    std::vector<toskavel_path_node> many(300, toskavel_path_node{1, 2});
    toskavel_gameview_preview_path(v.fs.get(), v.hud.get(), many.data(), many.size(), 1);
    EXPECT_EQ(v.hud->path_count, 256);
    EXPECT_EQ(v.hud->path_first, 1);
    toskavel_gameview_preview_path(v.fs.get(), nullptr, v.nodes, 6, 1);  // no HUD: nothing to do
}

// ---- hover ----

// Side 1: a stack at (3, 3), another at (3, 5), a city at (8, 8). Side 2:
// a stack at (5, 3) that side 1 sees, one at (20, 15) that it does not, a
// city at (12, 8).
struct HoverScene : GameView {
    int32_t mine, other, near_enemy, far_enemy;
    HoverScene() {
        cities.push_back(city("Home", 8, 8, 1));
        cities.push_back(city("Away", 12, 8, 2));
        open();
        mine = place(1, 3, 3, 2);
        other = place(1, 3, 5, 1);
        near_enemy = place(2, 5, 3, 1);
        far_enemy = place(2, 20, 15, 1);
        toskavel_fog_begin_turn(&game().fog, 1);
        toskavel_fog_reveal(&game().fog, 1, 5, 3, 0);
    }
};

TEST(GameviewHover, CursorsWithoutASelectedStack) {
    HoverScene v;
    struct Case {
        uint32_t x, y;
        uint8_t cursor;
    };
    const Case cases[] = {{3, 3, 1}, {9, 9, 5}, {8, 8, 5}, {5, 3, 4}, {20, 15, 0}, {13, 9, 4}, {15, 3, 0}, {10, 10, 0}};
    for (const Case& c : cases) {
        v.hud->path_count = 3;
        v.hover_tile(c.x, c.y);
        EXPECT_EQ(v.hud->cursor_kind, c.cursor) << c.x << "," << c.y;
        EXPECT_EQ(v.hud->path_count, 0);
    }
    EXPECT_EQ(v.hud->pointer_x, v.px(10));
    EXPECT_EQ(v.hud->pointer_y, v.py(10));
    EXPECT_LE(v.hud->cursor_frame, 3);
}

TEST(GameviewHover, CursorsAndPreviewWithASelectedStack) {
    HoverScene v;
    v.select(v.mine);
    v.hover_tile(6, 3);
    EXPECT_EQ(v.hud->cursor_kind, TOSKAVEL_CURSOR_MOVE);
    // Three steps east: four nodes from the stack's tile, drawn from node 1.
    ASSERT_EQ(v.hud->path_count, 4);
    EXPECT_EQ(v.hud->path_first, 1);
    EXPECT_EQ(v.hud->path_x[0], 3);
    EXPECT_EQ(v.hud->path_y[0], 3);
    EXPECT_EQ(v.hud->path_x[3], 6);
    EXPECT_EQ(v.hud->path_y[3], 3);
    struct Case {
        uint32_t x, y;
        uint8_t cursor;
        bool preview;
    };
    const Case cases[] = {
        {5, 3, 4, true},    // a seen enemy
        {20, 15, 2, true},  // an enemy in the fog is just a place to go
        {13, 9, 4, true},   // a foreign city
        {9, 9, 2, true},    // an own city's area
        {3, 5, 1, false},   // another own stack
        {3, 3, 1, false},   // the selected stack itself
    };
    for (const Case& c : cases) {
        v.hover_tile(c.x, c.y);
        EXPECT_EQ(v.hud->cursor_kind, c.cursor) << c.x << "," << c.y;
        EXPECT_EQ(v.hud->path_count > 0, c.preview) << c.x << "," << c.y;
    }
    v.stack(v.mine).move_class = TOSKAVEL_MOVE_FLYING;
    v.hover_tile(6, 3);
    EXPECT_EQ(v.hud->cursor_kind, TOSKAVEL_CURSOR_MOVE_AIR);
    // A stack of another side is never the selected one.
    v.select(v.near_enemy);
    v.hover_tile(6, 3);
    EXPECT_EQ(v.hud->cursor_kind, TOSKAVEL_CURSOR_PLAIN);
}

TEST(GameviewHover, SelectedStackOnAnUnsearchedRuinOffersTheSearch) {
    GameView v;
    v.ruins.push_back({3, 3});
    v.cities.push_back(city("Home", 8, 8, 1));
    v.open();
    v.select(v.place(1, 3, 3, 1));
    v.hover_tile(3, 3);
    EXPECT_EQ(v.hud->cursor_kind, TOSKAVEL_CURSOR_SEARCH);
    v.fs->ruins_searched.bits[0] |= 1u;
    v.hover_tile(3, 3);
    EXPECT_EQ(v.hud->cursor_kind, TOSKAVEL_CURSOR_SELECT);
    v.select(v.place(1, 9, 8, 1));
    v.hover_tile(9, 8);
    EXPECT_EQ(v.hud->cursor_kind, TOSKAVEL_CURSOR_OWN_CITY);
}

TEST(GameviewHover, UnreachableTileShowsNoPath) {
    GameView v;
    v.terrain_dat = terrain_names({{0, "plains"}, {3, "Mountains"}});
    for (uint32_t y = 9; y <= 11; ++y)
        for (uint32_t x = 9; x <= 11; ++x)
            if (x != 10 || y != 10) v.map.terrain(x, y, 3);
    v.open();
    v.select(v.place(1, 3, 3, 1));
    v.hud->path_count = 5;
    v.hud->path_first = 1;
    v.hover_tile(10, 10);
    EXPECT_EQ(v.hud->cursor_kind, TOSKAVEL_CURSOR_NO_PATH);
    EXPECT_EQ(v.hud->path_count, 0);
    EXPECT_EQ(v.hud->path_first, 0);
    // A flyer crosses mountains.
    v.stack(v.hud->selected).move_class = TOSKAVEL_MOVE_FLYING;
    v.hover_tile(10, 10);
    EXPECT_EQ(v.hud->cursor_kind, TOSKAVEL_CURSOR_MOVE_AIR);
}

TEST(GameviewHover, TileUnderThePointFollowsTheScroll) {
    GameView v;
    v.open();
    v.place(1, 6, 1, 1);
    v.scroll_to(100, 50);
    // Column (x + 100 - 16) / 48 is 6 for x in 204..251; row (y + 50 - 52) / 48
    // is 1 for y in 52..97.
    struct Case {
        int32_t x, y;
        uint8_t cursor;
    };
    const Case cases[] = {{204, 97, 1}, {203, 97, 0}, {251, 97, 1}, {252, 97, 0}, {204, 98, 0}, {204, 52, 1}};
    for (const Case& c : cases) {
        toskavel_gameview_hover(v.fs.get(), v.hud.get(), c.x, c.y, &v.layout, 0);
        EXPECT_EQ(v.hud->cursor_kind, c.cursor) << c.x << "," << c.y;
    }
}

TEST(GameviewHover, OutsideTheMapAreaOnlyThePanelSelects) {
    GameView v(8, 6);  // 384 x 288 pixels: the viewport reaches past the map
    v.open();
    v.select(v.place(1, 2, 2, 1));
    v.hud->path_count = 3;
    v.hud->path_first = 1;
    toskavel_gameview_hover(v.fs.get(), v.hud.get(), 16 + 400, 52 + 10, &v.layout, 0);
    EXPECT_EQ(v.hud->cursor_kind, TOSKAVEL_CURSOR_PLAIN);
    EXPECT_EQ(v.hud->path_count, 0);
    struct Case {
        int32_t x, y, blocked;
        uint8_t cursor;
    };
    const Case cases[] = {{600, 300, 0, 1}, {530, 4, 0, 1},   {637, 463, 0, 1},
                          {638, 300, 0, 0}, {600, 464, 0, 0}, {600, 3, 0, 0},
                          {529, 300, 0, 0}, {5, 5, 0, 0},     {v.px(2), v.py(2), 1, 0}};
    for (const Case& c : cases) {
        toskavel_gameview_hover(v.fs.get(), v.hud.get(), c.x, c.y, &v.layout, c.blocked);
        EXPECT_EQ(v.hud->cursor_kind, c.cursor) << c.x << "," << c.y;
        EXPECT_EQ(v.hud->pointer_x, c.x);
        EXPECT_EQ(v.hud->pointer_y, c.y);
    }
    toskavel_gameview_hover(v.fs.get(), v.hud.get(), v.px(2), v.py(2), nullptr, 0);
    EXPECT_EQ(v.hud->cursor_kind, TOSKAVEL_CURSOR_PLAIN);
    toskavel_gameview_hover(nullptr, v.hud.get(), 600, 300, &v.layout, 0);
    EXPECT_EQ(v.hud->cursor_kind, TOSKAVEL_CURSOR_SELECT);
    toskavel_gameview_hover(v.fs.get(), nullptr, 600, 300, &v.layout, 0);
}

// ---- map-input block and automatic confirmation ----

TEST(GameviewBlock, DialogsBannersPausesAndDefeatBlockTheMap) {
    GameView v;
    v.open();
    EXPECT_EQ(toskavel_gameview_map_blocked(nullptr, v.hud.get()), 0);
    EXPECT_EQ(toskavel_gameview_map_blocked(v.fs.get(), v.hud.get()), 0);
    EXPECT_EQ(toskavel_gameview_map_blocked(v.fs.get(), nullptr), 0);
    v.hud->dialog = TOSKAVEL_HUD_MODAL_OFFER_PEACE;
    EXPECT_EQ(toskavel_gameview_map_blocked(v.fs.get(), v.hud.get()), 1);
    v.hud->dialog = TOSKAVEL_HUD_MODAL_NONE;
    v.fs->defeated = 1;
    EXPECT_EQ(toskavel_gameview_map_blocked(v.fs.get(), v.hud.get()), 1);
}

constexpr uint32_t U = TOSKAVEL_SEAT_UNUSED, H = TOSKAVEL_SEAT_HUMAN, A = TOSKAVEL_SEAT_AI;

struct SeatedView {
    std::unique_ptr<toskavel_seats> seats;
    std::unique_ptr<GameView> v = std::make_unique<GameView>();
    explicit SeatedView(const std::vector<uint32_t>& types) : seats(std::make_unique<toskavel_seats>(seats_of(types))) {
        v->seats = seats.get();
        v->cities.push_back(city("One", 2, 2, 1));
        v->cities.push_back(city("Two", 20, 2, 2));
        v->cities.push_back(city("Three", 2, 16, 3));
        v->cities.push_back(city("Four", 20, 16, 4));
        v->open(false);
    }
    ~SeatedView() { v.reset(); }  // the session unbinds the seats before they go
};

TEST(GameviewAutoConfirm, OneHumanNeedsNoHandOver) {
    SeatedView g({U, H, A, A, A});
    toskavel_frontend_session* fs = g.v->fs.get();
    ASSERT_EQ(toskavel_frontend_session_banner_up(fs), 1);
    EXPECT_EQ(toskavel_gameview_map_blocked(fs, g.v->hud.get()), 1);
    toskavel_gameview_auto_confirm(fs, g.v->hud.get());
    EXPECT_EQ(toskavel_frontend_session_banner_up(fs), 0);
    EXPECT_EQ(toskavel_frontend_session_modals_up(fs), 0);
    EXPECT_EQ(toskavel_gameview_map_blocked(fs, g.v->hud.get()), 0);
    EXPECT_EQ(g.v->hud->synced, 1u);
}

TEST(GameviewAutoConfirm, TwoHumansConfirmTheBannerThemselves) {
    SeatedView g({U, H, H, A, A});
    toskavel_frontend_session* fs = g.v->fs.get();
    ASSERT_EQ(toskavel_frontend_session_banner_up(fs), 1);
    toskavel_gameview_auto_confirm(fs, g.v->hud.get());
    EXPECT_EQ(toskavel_frontend_session_banner_up(fs), 1);
    EXPECT_EQ(g.v->hud->synced, 0u);
    // After the person confirms, notices without a dialog go by themselves,
    ASSERT_EQ(toskavel_frontend_session_confirm(fs), 1);
    ASSERT_EQ(toskavel_frontend_session_modals_up(fs), 1);
    g.v->hud->dialog = TOSKAVEL_HUD_MODAL_INCOMING_PEACE;
    toskavel_gameview_auto_confirm(fs, g.v->hud.get());
    EXPECT_EQ(toskavel_frontend_session_modals_up(fs), 1);  // but not while a dialog shows one
    g.v->hud->dialog = TOSKAVEL_HUD_MODAL_NONE;
    toskavel_gameview_auto_confirm(fs, g.v->hud.get());
    EXPECT_EQ(toskavel_frontend_session_modals_up(fs), 0);
    EXPECT_EQ(g.v->hud->synced, 1u);
}

TEST(GameviewAutoConfirm, WithoutSeatsOrSessionNothingHappens) {
    GameView v;
    v.open();
    toskavel_gameview_auto_confirm(v.fs.get(), v.hud.get());
    EXPECT_EQ(v.hud->synced, 0u);
    toskavel_gameview_auto_confirm(nullptr, v.hud.get());
    toskavel_gameview_auto_confirm(v.fs.get(), nullptr);
}

// ---- the hand-over banner's presses ----

// A press takes the banner down only when it was made half a second (the
// guard README gives) or more after the present that first showed the
// banner; stamps carry the clock's low 32 bits. Expected values by hand,
// around time 0, around the 32-bit wrap (2^32 = 4294967296) and 60 days
// (5184000000 ms) after it was shown.
TEST(GameviewBanner, APressCountsOnlyAGuardAfterThePresentThatShowedTheBanner) {
    static_assert(TOSKAVEL_GAMEVIEW_BANNER_GUARD_MS == 500, "README says the guard is half a second");
    constexpr uint64_t kWrap = uint64_t{1} << 32;
    constexpr uint64_t kDays60 = 60ull * 86400000ull;
    const struct {
        const char* name;
        uint64_t shown_at;
        uint32_t pressed;
        uint64_t now;
        int32_t counts;
    } cases[] = {
        {"before the present", 1000, 999, 1005, 0},
        {"in the present's millisecond", 1000, 1000, 1000, 0},
        {"within the guard", 1000, 1250, 1300, 0},
        {"on the guard's last millisecond", 1000, 1499, 1600, 0},
        {"on the guard's end", 1000, 1500, 1500, 1},
        {"after the guard", 1000, 2500, 2600, 1},
        {"shown at time 0, pressed then", 0, 0, 0, 0},
        {"shown at time 0, pressed within the guard", 0, 499, 499, 0},
        {"shown at time 0, pressed at the guard's end", 0, 500, 500, 1},
        {"shown at 1, pressed at 0", 1, 0, 3000, 0},
        {"before time 0", 0, 0xFFFFFFF0u, 600, 0},
        {"just before the wrap, shown after it", kWrap + 1, 0xFFFFFFFFu, kWrap + 3000, 0},
        {"shown before the wrap, pressed after it within the guard", kWrap - 200, 299, kWrap + 400, 0},
        {"shown before the wrap, pressed after it at the guard's end", kWrap - 200, 300, kWrap + 400, 1},
        {"shown before the wrap, pressed before the present", kWrap - 2, 0xFFFFFFFDu, kWrap + 3000, 0},
        {"shown before the wrap, pressed at the guard's end before it", kWrap - 600, 0xFFFFFF9Cu, kWrap, 1},
        {"up for 60 days", 1000, static_cast<uint32_t>(1000 + kDays60 - 10), 1000 + kDays60, 1},
        {"60 days on, within the guard", 1000 + kDays60, static_cast<uint32_t>(1000 + kDays60 + 499),
         1000 + kDays60 + 600, 0},
        {"a stamp later than now", 1000, 2001, 2000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toskavel_gameview_banner_seen seen{};
        toskavel_gameview_banner_presented(&seen, 1, c.shown_at);
        EXPECT_EQ(toskavel_gameview_banner_press_counts(&seen, c.pressed, c.now), c.counts);
    }
}

// The first present of a banner sets its time; later presents keep it; a
// present without the banner, or forgetting it, leaves the next banner
// unseen until it is presented.
TEST(GameviewBanner, TheFirstPresentOfEachBannerCounts) {
    toskavel_gameview_banner_seen seen{};
    EXPECT_EQ(toskavel_gameview_banner_press_counts(&seen, 5000, 6000), 0);  // never shown
    toskavel_gameview_banner_presented(&seen, 0, 1000);
    EXPECT_EQ(toskavel_gameview_banner_press_counts(&seen, 5000, 6000), 0);  // no banner was up
    toskavel_gameview_banner_presented(&seen, 1, 2000);
    toskavel_gameview_banner_presented(&seen, 1, 4000);
    EXPECT_EQ(toskavel_gameview_banner_press_counts(&seen, 2500, 6000), 1);  // the guard from the first present
    EXPECT_EQ(toskavel_gameview_banner_press_counts(&seen, 2499, 6000), 0);
    toskavel_gameview_banner_forget(&seen);
    EXPECT_EQ(toskavel_gameview_banner_press_counts(&seen, 5000, 6000), 0);
    toskavel_gameview_banner_presented(&seen, 1, 7000);
    EXPECT_EQ(toskavel_gameview_banner_press_counts(&seen, 6500, 8000), 0);
    EXPECT_EQ(toskavel_gameview_banner_press_counts(&seen, 7600, 8000), 1);
    toskavel_gameview_banner_presented(&seen, 0, 9000);
    toskavel_gameview_banner_presented(&seen, 1, 10000);
    EXPECT_EQ(toskavel_gameview_banner_press_counts(&seen, 9500, 11000), 0);
    EXPECT_EQ(toskavel_gameview_banner_press_counts(nullptr, 10600, 11000), 0);
}

// ---- the end of a person's turn ----

// An end-turn press counts only half a second or more after the present
// that first showed the turn in play: behind the banner it is not shown
// yet, later presents keep the first one's time, and a press for a turn or
// side other than the one shown never counts. Expected values by hand.
TEST(GameviewTurn, AnEndOfTurnCountsOnlyAGuardAfterTheTurnFirstShowedInPlay) {
    toskavel_gameview_turn_seen seen{};
    EXPECT_EQ(toskavel_gameview_turn_press_counts(&seen, 1, 3, 5000, 6000), 0);  // never shown
    toskavel_gameview_turn_presented(&seen, 0, 1, 3, 1000);                      // behind the banner
    EXPECT_EQ(toskavel_gameview_turn_press_counts(&seen, 1, 3, 1900, 2000), 0);
    toskavel_gameview_turn_presented(&seen, 1, 1, 3, 2000);  // the banner taken down
    toskavel_gameview_turn_presented(&seen, 1, 1, 3, 4000);
    EXPECT_EQ(toskavel_gameview_turn_press_counts(&seen, 1, 3, 1999, 5000), 0);  // made before it showed
    EXPECT_EQ(toskavel_gameview_turn_press_counts(&seen, 1, 3, 2499, 5000), 0);  // within the guard
    EXPECT_EQ(toskavel_gameview_turn_press_counts(&seen, 1, 3, 2500, 5000), 1);  // the guard from the first
    EXPECT_EQ(toskavel_gameview_turn_press_counts(&seen, 1, 1, 2500, 5000), 0);  // another side's turn
    EXPECT_EQ(toskavel_gameview_turn_press_counts(&seen, 2, 3, 2500, 5000), 0);  // another round's
    EXPECT_EQ(toskavel_gameview_turn_press_counts(&seen, 1, 3, 5001, 5000), 0);  // a stamp later than now
    // The next turn, with no banner (one person): shown at its first present.
    toskavel_gameview_turn_presented(&seen, 1, 2, 1, 6000);
    EXPECT_EQ(toskavel_gameview_turn_press_counts(&seen, 1, 3, 6600, 6700), 0);
    EXPECT_EQ(toskavel_gameview_turn_press_counts(&seen, 2, 1, 6300, 6400), 0);
    EXPECT_EQ(toskavel_gameview_turn_press_counts(&seen, 2, 1, 6500, 6600), 1);
    // The next one behind its banner: unseen until the banner is down.
    toskavel_gameview_turn_presented(&seen, 0, 2, 3, 7000);
    EXPECT_EQ(toskavel_gameview_turn_press_counts(&seen, 2, 3, 7600, 7700), 0);
    EXPECT_EQ(toskavel_gameview_turn_press_counts(&seen, 2, 1, 7600, 7700), 0);
    // Around the 32-bit wrap (2^32 = 4294967296), as the banner's presses.
    constexpr uint64_t kWrap = uint64_t{1} << 32;
    toskavel_gameview_turn_presented(&seen, 1, 3, 1, kWrap - 200);
    EXPECT_EQ(toskavel_gameview_turn_press_counts(&seen, 3, 1, 299, kWrap + 400), 0);
    EXPECT_EQ(toskavel_gameview_turn_press_counts(&seen, 3, 1, 300, kWrap + 400), 1);
    EXPECT_EQ(toskavel_gameview_turn_press_counts(nullptr, 3, 1, 300, kWrap + 400), 0);
    toskavel_gameview_turn_presented(nullptr, 1, 3, 1, 0);
}

}  // namespace
}  // namespace toskavel_test
