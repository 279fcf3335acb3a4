// The path preview under a moving pointer read from the flood the session
// keeps from the selected stack: it must show what a search of its own per
// motion shows, also after the game changed between two motions (a step, a
// walk, another selection, another move class, the computer's turn searching
// in the same scratch).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/view/gameview.h"
#include "tests/engine/view/gameview_fixture.h"

namespace toskavel_test {
namespace {

// What the preview over (x, y) must be, worked out with the library's path
// find from the selected stack, as every motion did before: the route from
// node 1, or nothing.
struct Want {
    bool known = true;  // false where the fog would decide; not compared
    std::vector<toskavel_path_node> nodes;
};

Want want_preview(GameView& v, uint32_t x, uint32_t y) {
    Want w;
    toskavel_game& g = v.game();
    const int32_t sel = v.hud->selected;
    const toskavel_stack* s = sel >= 0 ? &g.stacks.slots[sel] : nullptr;
    if (s == nullptr || !s->in_use || s->unit_count <= 0 || static_cast<int32_t>(s->owner) != g.current_side) return w;
    if (s->x == x && s->y == y) return w;
    bool own = false, foreign = false;
    for (const toskavel_stack& o : g.stacks.slots) {
        if (!o.in_use || o.unit_count <= 0 || o.x != x || o.y != y) continue;
        (static_cast<int32_t>(o.owner) == g.current_side ? own : foreign) = true;
    }
    if (own && foreign) {
        w.known = false;
        return w;
    }
    if (own) return w;
    toskavel_move_costs costs;
    const bool by_index = toskavel_gameview_cost_table(v.fs.get(), &costs) != 0;
    std::vector<toskavel_path_node> nodes(TOSKAVEL_HUD_PATH_MAX);
    uint64_t n = 0;
    const toskavel_map* map = v.fs->render.map;
    const toskavel_status st = by_index ? toskavel_path_find_slot0(map, &costs, s->move_class, s->x, s->y, x, y, 0,
                                                                   nodes.data(), nodes.size(), &n, nullptr)
                                        : toskavel_path_find(map, &costs, s->move_class, s->x, s->y, x, y, 0,
                                                             nodes.data(), nodes.size(), &n, nullptr);
    if (st == TOSKAVEL_OK && n >= 2) w.nodes.assign(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(n));
    return w;
}

void expect_preview(GameView& v, uint32_t x, uint32_t y, const char* what) {
    const Want w = want_preview(v, x, y);
    v.hover_tile(x, y);
    if (!w.known) return;
    SCOPED_TRACE(testing::Message() << what << " at " << x << "," << y);
    ASSERT_EQ(v.hud->path_count, static_cast<int32_t>(w.nodes.size()));
    if (w.nodes.empty()) return;
    EXPECT_EQ(v.hud->path_first, 1);
    for (size_t k = 0; k < w.nodes.size(); ++k) {
        ASSERT_EQ(v.hud->path_x[k], w.nodes[k].x) << "node " << k;
        ASSERT_EQ(v.hud->path_y[k], w.nodes[k].y) << "node " << k;
    }
    const uint8_t moving =
        v.stack(v.hud->selected).move_class == TOSKAVEL_MOVE_FLYING ? TOSKAVEL_CURSOR_MOVE_AIR : TOSKAVEL_CURSOR_MOVE;
    EXPECT_TRUE(v.hud->cursor_kind == moving || v.hud->cursor_kind == TOSKAVEL_CURSOR_ATTACK);
}

// Sides 1 (the person) and 2 (the computer), each with a city far from the
// other, and a neutral city; mountains split the map but for a pass.
void two_sides(GameView& v, bool names) {
    v.active_sides = 0x06;
    for (uint32_t y = 0; y < v.map.height(); ++y)
        if (y != 4) v.map.terrain(12, y, 3);
    if (names) v.terrain_dat = four_terrain_names();
    v.cities.push_back(city("Home", 2, 2, 1));
    v.cities.push_back(city("Away", 20, 16, 2));
    v.cities.push_back(city("Free", 20, 1, 0));  // what the computer goes for: the sides are at peace
}

void computer_plays_side_2(GameView& v) {
    v.fs->ai_mask = 1u << 2;
    v.fs->ai_mask_valid = 1;
}

TEST(GameviewHoverKept, PreviewFollowsTheGameBetweenTwoMotions) {
    for (const bool names : {false, true}) {
        SCOPED_TRACE(names ? "terrain names" : "neutral costs");
        GameView v(24, 20);
        two_sides(v, names);
        v.open();
        computer_plays_side_2(v);
        const int32_t a = v.place(1, 3, 3, 1);
        const int32_t b = v.place(1, 5, 14, 1);
        v.place(2, 18, 4, 2);  // the computer's stack, far from both
        v.select(a);
        expect_preview(v, 15, 4, "first motion");
        expect_preview(v, 16, 5, "next motion");
        ASSERT_EQ(v.step(1, 0), TOSKAVEL_GAMEVIEW_STEP_MOVED);
        expect_preview(v, 15, 4, "after a step");
        EXPECT_EQ(v.hud->path_x[0], 4);
        v.select(b);
        expect_preview(v, 15, 4, "another selection");
        EXPECT_EQ(v.hud->path_y[0], 14);
        v.select(a);
        v.stack(a).move_class = TOSKAVEL_MOVE_FLYING;  // the flyer goes over the mountains
        expect_preview(v, 15, 10, "another move class");
        EXPECT_EQ(v.hud->cursor_kind, TOSKAVEL_CURSOR_MOVE_AIR);
        v.stack(a).move_class = TOSKAVEL_MOVE_LAND;
        expect_preview(v, 15, 10, "the land class again");
        // The computer's turn searches in the scratch the kept flood lives
        // in; the selected stack has not moved, its preview must not change.
        const uint16_t ax = v.stack(a).x, ay = v.stack(a).y;
        toskavel_frontend_session_end_turn(v.fs.get());
        ASSERT_EQ(v.game().current_side, 1);
        ASSERT_NE(v.stack(2).x, 18);  // the computer moved
        ASSERT_EQ(v.stack(a).x, ax);
        ASSERT_EQ(v.stack(a).y, ay);
        expect_preview(v, 15, 10, "after the computer's turn");
        toskavel_gameview_walk(nullptr, v.fs.get(), v.hud.get(), &v.redraw, 8, 4);
        EXPECT_NE(v.stack(a).x, ax);
        expect_preview(v, 15, 10, "after a walk");
    }
}

// Random maps, stacks and pointer trails, with the game changing now and then
// between two motions: every preview equals the per-motion search's.
TEST(GameviewHoverKept, PreviewEqualsTheSearchPerMotionOnRandomGames) {
    std::mt19937 rng(4207);
    auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
    int compared = 0, routes = 0;
    for (int round = 0; round < 24; ++round) {
        const auto w = static_cast<uint16_t>(pick(12, 40)), h = static_cast<uint16_t>(pick(10, 30));
        GameView v(w, h);
        v.active_sides = 0x06;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                v.map.terrain(x, y, static_cast<uint8_t>(pick(0, 9) < 6 ? 0 : pick(1, 4)));
                if (pick(0, 12) == 0) v.map.road(x, y);
            }
        if (round % 2)
            v.terrain_dat = terrain_names({{0, "plains"}, {1, "Forest"}, {2, "hills"}, {3, "mount"}, {4, "water"}});
        v.cities.push_back(city("Home", 0, 0, 1));
        v.cities.push_back(city("Away", static_cast<uint16_t>(w - 2), static_cast<uint16_t>(h - 2), 2));
        v.open();
        computer_plays_side_2(v);
        std::vector<int32_t> mine;
        for (int k = 0; k < 3; ++k)
            mine.push_back(v.place(1, static_cast<uint16_t>(pick(0, w - 1u)), static_cast<uint16_t>(pick(0, h - 1u)), 1,
                                   12, kStrong, pick(0, 2)));
        for (int k = 0; k < 2; ++k)
            v.place(2, static_cast<uint16_t>(pick(0, w - 1u)), static_cast<uint16_t>(pick(0, h - 1u)), 1, 12, kDead);
        v.select(mine[0]);
        uint32_t px = pick(0, w - 1u), py = pick(0, h - 1u);
        for (int motion = 0; motion < 60; ++motion) {
            // The pointer wanders; now and then it jumps.
            if (pick(0, 9) == 0) {
                px = pick(0, w - 1u);
                py = pick(0, h - 1u);
            } else {
                px = std::min<uint32_t>(w - 1u, px + pick(0, 2) - std::min<uint32_t>(px, 1));
                py = std::min<uint32_t>(h - 1u, py + pick(0, 2) - std::min<uint32_t>(py, 1));
            }
            switch (pick(0, 14)) {
            case 0: v.step(static_cast<int32_t>(pick(0, 2)) - 1, static_cast<int32_t>(pick(0, 2)) - 1); break;
            case 1: v.select(mine[pick(0, 2)]); break;
            case 2:
                if (v.hud->selected >= 0) v.stack(v.hud->selected).move_class = pick(0, 2);
                break;
            case 3:
                toskavel_frontend_session_end_turn(v.fs.get());
                v.game().current_side = 1;
                break;
            case 4:
                toskavel_gameview_walk(nullptr, v.fs.get(), v.hud.get(), &v.redraw,
                                       static_cast<int32_t>(pick(0, w - 1u)), static_cast<int32_t>(pick(0, h - 1u)));
                break;
            default: break;
            }
            expect_preview(v, px, py, "random motion");
            if (testing::Test::HasFatalFailure()) return;
            ++compared;
            routes += v.hud->path_count > 0;
        }
    }
    EXPECT_GT(routes, compared / 3);  // most motions show a route
}

}  // namespace
}  // namespace toskavel_test
