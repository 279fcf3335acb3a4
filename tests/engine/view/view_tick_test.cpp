#include "engine/view/view_tick.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/draw/redraw.h"
#include "lib/formats/scenario.h"
#include "lib/frontend/map_render.h"

namespace {

// A ticker over a map of w × h tiles, a 456 × 356 view at tile 48 and a
// scheduler; the clock starts near the 32-bit wrap unless told otherwise.
struct Rig {
    toskavel_redraw redraw{};
    toskavel_map_view view{};
    std::vector<uint8_t> cells;
    toskavel_map map{};
    toskavel_view_tick tick{};

    Rig(uint16_t w, uint16_t h, uint32_t start, uint32_t grid = 1) {
        toskavel_redraw_config config{640, 480, 0};
        toskavel_redraw_init(&redraw, &config);
        toskavel_map_view_init(&view, 456, 356, 48);
        uint16_t log2 = 0;
        while ((1u << log2) < w) ++log2;
        map.width = w;
        map.height = h;
        map.stride_log2 = log2;
        map.stride = static_cast<uint16_t>(1u << log2);
        cells.assign(static_cast<size_t>(map.stride) * h * 4, 0);
        map.cells = cells.data();
        map.cell_bytes = cells.size();
        toskavel_view_tick_params p{};
        toskavel_view_tick_defaults(&p);
        p.redraw = &redraw;
        p.map_view = &view;
        p.map = &map;
        p.area_width = 496;
        p.area_height = 400;
        p.grid = grid;
        toskavel_view_tick_init(&tick, &p, start);
    }
};

TEST(ViewTick, DefaultsAndSubstitution) {
    toskavel_view_tick_params p{};
    EXPECT_EQ(toskavel_view_tick_defaults(nullptr), 0);
    ASSERT_EQ(toskavel_view_tick_defaults(&p), 1);
    EXPECT_EQ(p.tick_ms, 100u);
    EXPECT_EQ(p.view_width, 456);
    EXPECT_EQ(p.margin_right, 8);
    toskavel_view_tick_params zero{};
    zero.tile_size = -5;
    toskavel_view_tick t{};
    toskavel_view_tick_init(&t, &zero, 0);
    EXPECT_EQ(t.params.tile_size, 48);
    EXPECT_EQ(t.params.tick_ms, 100u);
    // Flags not given: grid, animation while moving and repeat forced on.
    EXPECT_EQ(t.params.grid, 1u);
    EXPECT_EQ(t.params.honor_repeat, 1u);
    EXPECT_EQ(t.focused, 1u);
    EXPECT_EQ(toskavel_view_tick_due_in(&t, 0), -1);
    // Null tickers are ignored everywhere.
    toskavel_view_tick_init(nullptr, nullptr, 0);
    EXPECT_EQ(toskavel_view_tick_update(nullptr, 0, nullptr), 0);
    int32_t x = 1, y = 1;
    uint32_t w = 0, h = 0;
    toskavel_view_tick_minimap_rect(nullptr, &x, &y, &w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(h, 7u);
}

TEST(ViewTick, EdgeStepsGrowToTheirMaximum) {
    // 17 ticks of right-edge scrolling move 4 + 7 + ... + 46 + 48 + 48.
    const int32_t steps[] = {4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 34, 37, 40, 43, 46, 48, 48};
    Rig rig(255, 255, 1000);
    toskavel_view_tick_pointer(&rig.tick, 495, 100, 1010);
    int64_t total = 0;
    for (int i = 0; i < 17; ++i) {
        toskavel_view_tick_report r{};
        const uint32_t now = 1000 + 100 * static_cast<uint32_t>(i + 1);
        EXPECT_EQ(toskavel_view_tick_due_in(&rig.tick, now - 100), 100) << i;
        toskavel_view_tick_update(&rig.tick, now, &r);
        EXPECT_EQ(r.edge_x, steps[i]) << "tick " << i + 1;
        total += steps[i];
        EXPECT_EQ(rig.view.scroll_x, total);
        EXPECT_EQ(rig.tick.scroll_x, total);
    }
    EXPECT_EQ(rig.view.dirty, 1u);
    EXPECT_EQ(rig.redraw.full, 1u);
}

TEST(ViewTick, EdgeZones) {
    struct Case {
        int32_t x, y;
        uint32_t flags;
    };
    const Case cases[] = {
        {1, 100, 1}, {2, 100, 0}, {488, 100, 2}, {487, 100, 0}, {0, 0, 5},     {495, 399, 10},
        {100, 1, 4}, {100, 2, 0}, {100, 392, 8}, {100, 391, 0}, {496, 100, 0}, {-1, 100, 0},
    };
    for (const Case& c : cases) {
        Rig rig(255, 255, 0);
        // Mid-map, where every edge has room to scroll.
        toskavel_view_tick_set_scroll(&rig.tick, 48 * 100, 48 * 100);
        toskavel_view_tick_pointer(&rig.tick, c.x, c.y, 5);
        EXPECT_EQ(rig.tick.edge, c.flags) << c.x << "," << c.y;
        EXPECT_EQ(rig.tick.armed, c.flags ? 1u : 0u) << c.x << "," << c.y;
    }
}

TEST(ViewTick, KeyPressesScrollAtTheNextTickBoundary) {
    Rig rig(255, 255, 0xFFFFFF00u);  // the clock wraps during the test
    toskavel_view_tick_key_scroll(&rig.tick, TOSKAVEL_SCROLL_RIGHT, 0, 0xFFFFFF10u);
    toskavel_view_tick_key_scroll(&rig.tick, TOSKAVEL_SCROLL_RIGHT, 1, 0xFFFFFF20u);
    EXPECT_EQ(toskavel_view_tick_due_in(&rig.tick, 0xFFFFFF20u), 0x64 - 0x20);
    toskavel_view_tick_report r{};
    EXPECT_EQ(toskavel_view_tick_update(&rig.tick, 0xFFFFFF50u, &r), 0);
    EXPECT_EQ(rig.view.scroll_x, 0);
    EXPECT_EQ(toskavel_view_tick_update(&rig.tick, 0xFFFFFF64u, &r), 1);
    EXPECT_EQ(r.key_x, 96);
    EXPECT_EQ(rig.view.scroll_x, 96);
    // Keyboard scrolling stops by itself: nothing is armed afterwards.
    EXPECT_EQ(toskavel_view_tick_due_in(&rig.tick, 0xFFFFFF64u), -1);
    EXPECT_EQ(rig.redraw.timer_armed, 0u);
    // Left past 0 stops at 0.
    for (int i = 0; i < 4; ++i) toskavel_view_tick_key_scroll(&rig.tick, TOSKAVEL_SCROLL_LEFT, 0, 0x100);
    toskavel_view_tick_update(&rig.tick, 0x200, &r);
    EXPECT_EQ(rig.view.scroll_x, 0);
    EXPECT_EQ(r.scrolled_x, -96);
}

TEST(ViewTick, RepeatOnlyWhenHonoured) {
    Rig rig(255, 255, 0);
    rig.tick.params.honor_repeat = 0;
    toskavel_view_tick_scroll_repeat(&rig.tick, TOSKAVEL_SCROLL_DOWN, 10);
    EXPECT_EQ(rig.tick.key_dy, 0);
    toskavel_view_tick_scroll_step(&rig.tick, TOSKAVEL_SCROLL_DOWN, 10);
    EXPECT_EQ(rig.tick.key_dy, 1);
}

TEST(ViewTick, ScrollStaysWithinTheMap) {
    // 20 × 12 tiles of 48 with a 456 × 356 view: limits 504 and 220.
    Rig rig(20, 12, 0);
    toskavel_view_tick_pointer(&rig.tick, 495, 399, 1);
    for (uint32_t now = 100; now <= 3000; now += 100) toskavel_view_tick_update(&rig.tick, now, nullptr);
    EXPECT_EQ(rig.view.scroll_x, 20 * 48 - 456);
    EXPECT_EQ(rig.view.scroll_y, 12 * 48 - 356);
    toskavel_view_tick_report r{};
    EXPECT_EQ(toskavel_view_tick_update(&rig.tick, 3100, &r), 0);  // at the limit nothing moves
    EXPECT_EQ(r.scrolled, 0u);
    toskavel_view_tick_set_scroll(&rig.tick, -50, 1'000'000'000'000);
    EXPECT_EQ(rig.view.scroll_x, 0);
    EXPECT_EQ(rig.view.scroll_y, 220);
}

// A 20 x 12 map under the 456 x 356 view: the scroll runs 0..504 across and
// 0..220 down. Where the pointer rests in an edge zone that points past the
// map's end, nothing can move, so no tick is armed and the loop sleeps.
TEST(ViewTick, AnEdgeAtTheMapsEndArmsNothing) {
    struct Case {
        const char* where;
        int64_t sx, sy;  // scroll before the pointer comes
        int32_t x, y;    // pointer in the 496 x 400 area
        bool arms;
    };
    const Case cases[] = {
        {"left edge at the left end", 0, 100, 1, 200, false},
        {"top edge at the top end", 200, 0, 200, 1, false},
        {"top-left corner at the origin", 0, 0, 0, 0, false},
        {"right edge at the right end", 504, 100, 495, 200, false},
        {"bottom edge at the bottom end", 200, 220, 200, 399, false},
        {"bottom-right corner at the far end", 504, 220, 495, 399, false},
        // Neighbours that can still move: the other edges at the same ends,
        // and a corner with one open axis.
        {"right edge at the left end", 0, 100, 495, 200, true},
        {"bottom edge at the top end", 200, 0, 200, 399, true},
        {"left edge one pixel from the end", 1, 100, 1, 200, true},
        {"top-left corner with room above", 0, 48, 0, 0, true},
        {"top-left corner with room to the left", 48, 0, 0, 0, true},
        {"left edge mid-map", 200, 100, 1, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Rig rig(20, 12, 0xFFFFFFA0u);  // the clock wraps on the way
        toskavel_view_tick_set_scroll(&rig.tick, c.sx, c.sy);
        ASSERT_EQ(rig.view.scroll_x, c.sx);
        ASSERT_EQ(rig.view.scroll_y, c.sy);
        toskavel_view_tick_pointer(&rig.tick, c.x, c.y, 0xFFFFFFB0u);
        EXPECT_NE(rig.tick.edge, 0u);
        EXPECT_EQ(rig.tick.armed, c.arms ? 1u : 0u);
        EXPECT_EQ(rig.redraw.timer_armed, c.arms ? 1u : 0u);
        EXPECT_EQ(toskavel_view_tick_due_in(&rig.tick, 0xFFFFFFB0u), c.arms ? 100 - 0x10 : -1);
        // A second of rest: the blocked ones never mark a frame.
        toskavel_view_tick_report r{};
        int32_t marked = 0;
        for (uint32_t k = 1; k <= 10; ++k) marked += toskavel_view_tick_update(&rig.tick, 0xFFFFFFA0u + 100 * k, &r);
        EXPECT_EQ(marked > 0, c.arms);
        if (!c.arms) {
            EXPECT_EQ(rig.view.scroll_x, c.sx);
            EXPECT_EQ(rig.view.scroll_y, c.sy);
            EXPECT_EQ(toskavel_view_tick_due_in(&rig.tick, 0xFFFFFFA0u + 1000), -1);
        }
    }
}

TEST(ViewTick, EdgeScrollingStopsArmingAtTheEndAndResumesWhenScrolledBack) {
    Rig rig(20, 12, 1000);
    toskavel_view_tick_set_scroll(&rig.tick, 100, 0);
    toskavel_view_tick_pointer(&rig.tick, 1, 200, 1010);  // the left edge
    ASSERT_EQ(rig.tick.armed, 1u);
    // Steps 4, 7, 10, 13, 16, 19, 22, 25 reach 0 from 100 at the eighth
    // tick (91 after seven); the timer is off from then on.
    uint32_t now = 1000;
    for (int i = 0; i < 8; ++i) {
        now += 100;
        EXPECT_EQ(toskavel_view_tick_due_in(&rig.tick, now - 100), 100) << i;
        toskavel_view_tick_update(&rig.tick, now, nullptr);
    }
    EXPECT_EQ(rig.view.scroll_x, 0);
    EXPECT_EQ(rig.tick.armed, 0u);
    EXPECT_EQ(rig.redraw.timer_armed, 0u);
    // Ten idle seconds with the pointer still there: the loop would only
    // run for other events, which find nothing to scroll.
    toskavel_view_tick_report r{};
    EXPECT_EQ(toskavel_view_tick_update(&rig.tick, now + 10'000, &r), 0);
    EXPECT_EQ(r.edge_ticks, 0u);
    EXPECT_EQ(rig.tick.armed, 0u);
    // The map is scrolled back from elsewhere (the minimap): the next
    // update finds room again and scrolls on from the first step, not ten
    // seconds of owed ticks.
    now += 10'000;
    ASSERT_EQ(toskavel_map_view_scroll_by(&rig.view, &rig.map, 300, 0), 1);
    EXPECT_EQ(toskavel_view_tick_update(&rig.tick, now + 5, &r), 0);
    EXPECT_EQ(r.edge_ticks, 0u);
    EXPECT_EQ(rig.view.scroll_x, 300);
    EXPECT_EQ(rig.tick.armed, 1u);
    EXPECT_EQ(rig.redraw.timer_armed, 1u);
    EXPECT_EQ(toskavel_view_tick_update(&rig.tick, now + 100, &r), 1);
    EXPECT_EQ(r.edge_x, -4);
    EXPECT_EQ(rig.view.scroll_x, 296);
    EXPECT_EQ(toskavel_view_tick_update(&rig.tick, now + 200, &r), 1);
    EXPECT_EQ(r.edge_x, -7);
}

TEST(ViewTick, AKeyPressIntoTheMapsEndArmsNothing) {
    Rig rig(20, 12, 0);
    // At the origin: left and up cannot move, right and down can.
    toskavel_view_tick_key_scroll(&rig.tick, TOSKAVEL_SCROLL_LEFT, 0, 10);
    toskavel_view_tick_key_scroll(&rig.tick, TOSKAVEL_SCROLL_UP, 1, 20);
    EXPECT_EQ(rig.tick.armed, 0u);
    EXPECT_EQ(rig.redraw.timer_armed, 0u);
    EXPECT_EQ(toskavel_view_tick_due_in(&rig.tick, 20), -1);
    // Nothing waits to move the view once something else has scrolled it.
    ASSERT_EQ(toskavel_map_view_scroll_by(&rig.view, &rig.map, 200, 100), 1);
    toskavel_view_tick_report r{};
    EXPECT_EQ(toskavel_view_tick_update(&rig.tick, 500, &r), 0);
    EXPECT_EQ(rig.view.scroll_x, 200);
    EXPECT_EQ(rig.view.scroll_y, 100);
    // A press that can move still scrolls at the next tick boundary.
    toskavel_view_tick_key_scroll(&rig.tick, TOSKAVEL_SCROLL_RIGHT, 0, 510);
    EXPECT_EQ(toskavel_view_tick_due_in(&rig.tick, 510), 90);
    EXPECT_EQ(toskavel_view_tick_update(&rig.tick, 600, &r), 1);
    EXPECT_EQ(rig.view.scroll_x, 248);
    // At the right end a held key (auto-repeat) arms nothing.
    toskavel_view_tick_set_scroll(&rig.tick, 504, 100);
    for (uint32_t k = 0; k < 5; ++k) toskavel_view_tick_key_scroll(&rig.tick, TOSKAVEL_SCROLL_RIGHT, 1, 700 + 30 * k);
    EXPECT_EQ(rig.tick.armed, 0u);
    EXPECT_EQ(rig.redraw.timer_armed, 0u);
    // Down still can.
    toskavel_view_tick_key_scroll(&rig.tick, TOSKAVEL_SCROLL_DOWN, 0, 900);
    EXPECT_EQ(rig.tick.armed, 1u);
    EXPECT_EQ(toskavel_view_tick_update(&rig.tick, 1000, &r), 1);
    EXPECT_EQ(rig.view.scroll_y, 148);
    EXPECT_EQ(rig.view.scroll_x, 504);
}

TEST(ViewTick, HiddenTickerSleepsAndShowsWithoutBacklog) {
    Rig rig(255, 255, 0);
    toskavel_view_tick_pointer(&rig.tick, 495, 100, 1);
    toskavel_view_tick_set_hidden(&rig.tick, 1, 50);
    EXPECT_EQ(rig.redraw.hidden, 1u);
    EXPECT_EQ(toskavel_view_tick_due_in(&rig.tick, 60), -1);
    toskavel_view_tick_report r{};
    EXPECT_EQ(toskavel_view_tick_update(&rig.tick, 10'000, &r), 0);
    EXPECT_EQ(r.marked, 0u);
    toskavel_view_tick_set_hidden(&rig.tick, 0, 60'000);
    EXPECT_EQ(rig.redraw.hidden, 0u);
    toskavel_view_tick_pointer(&rig.tick, 495, 100, 60'001);
    toskavel_view_tick_update(&rig.tick, 60'100, &r);
    // One tick's step, not ten minutes of them.
    EXPECT_EQ(r.edge_ticks, 1u);
    EXPECT_EQ(r.edge_x, 4);
}

TEST(ViewTick, TimeNeverRunsBackwards) {
    Rig rig(255, 255, 5000);
    toskavel_view_tick_update(&rig.tick, 5350, nullptr);
    EXPECT_EQ(rig.tick.elapsed, 350u);
    toskavel_view_tick_update(&rig.tick, 5200, nullptr);
    EXPECT_EQ(rig.tick.elapsed, 350u);
    toskavel_view_tick_update(&rig.tick, 5400, nullptr);
    EXPECT_EQ(rig.tick.elapsed, 400u);
}

TEST(ViewTick, LongStallAppliesAtMost64EdgeTicks) {
    Rig rig(255, 255, 0);
    toskavel_view_tick_pointer(&rig.tick, 0, 100, 1);
    toskavel_view_tick_set_scroll(&rig.tick, 255 * 48, 0);
    toskavel_view_tick_report r{};
    toskavel_view_tick_update(&rig.tick, 1'000'000, &r);
    EXPECT_EQ(r.edge_ticks, 64u);
    EXPECT_EQ(r.edge_x, -(4 + 7 + 10 + 13 + 16 + 19 + 22 + 25 + 28 + 31 + 34 + 37 + 40 + 43 + 46 + 48 * 49));
}

TEST(ViewTick, LeaveFocusAndResetStopScrolling) {
    Rig rig(255, 255, 0);
    toskavel_view_tick_pointer(&rig.tick, 495, 100, 1);
    EXPECT_EQ(rig.tick.armed, 1u);
    toskavel_view_tick_leave(&rig.tick, 2);
    EXPECT_EQ(rig.tick.armed, 0u);
    EXPECT_EQ(rig.tick.pointer_inside, 0u);
    toskavel_view_tick_pointer(&rig.tick, 495, 100, 3);
    toskavel_view_tick_set_focus(&rig.tick, 0, 4);
    EXPECT_EQ(rig.tick.armed, 0u);
    toskavel_view_tick_pointer(&rig.tick, 495, 100, 5);  // unfocused: no edge
    EXPECT_EQ(rig.tick.edge, 0u);
    toskavel_view_tick_set_focus(&rig.tick, 1, 6);
    toskavel_view_tick_key_scroll(&rig.tick, TOSKAVEL_SCROLL_UP, 0, 7);
    toskavel_view_tick_reset(&rig.tick, 8);
    EXPECT_EQ(rig.tick.key_dy, 0);
    EXPECT_EQ(toskavel_view_tick_due_in(&rig.tick, 9), -1);
}

TEST(ViewTick, AnimationsAndMinutes) {
    Rig rig(255, 255, 0);
    toskavel_view_tick_set_animations(&rig.tick, 1, 1, 0);
    toskavel_view_tick_report r{};
    EXPECT_EQ(toskavel_view_tick_due_in(&rig.tick, 0), 200);  // A every 2 ticks comes first
    EXPECT_EQ(toskavel_view_tick_update(&rig.tick, 200, &r), 1);
    EXPECT_EQ(r.anim_a_advanced, 1u);
    EXPECT_EQ(r.anim_b_advanced, 0u);
    toskavel_view_tick_update(&rig.tick, 1200, &r);  // ticks 12: A at 4, 6, ... 12; B at 3, 6, 9, 12
    EXPECT_EQ(rig.tick.anim_a_frame, 6u % 4u);
    EXPECT_EQ(rig.tick.anim_b_frame, 4u % 4u);
    toskavel_view_tick_set_animations(&rig.tick, 0, 0, 1200);
    toskavel_view_tick_set_minute_timer(&rig.tick, 1, 1200);
    EXPECT_EQ(toskavel_view_tick_due_in(&rig.tick, 1200), 60'000);
    toskavel_view_tick_update(&rig.tick, 61'200, &r);
    EXPECT_EQ(r.minutes_advanced, 1u);
    EXPECT_EQ(rig.tick.minutes, 1u);
}

TEST(ViewTick, MinimapRectangle) {
    Rig rig(255, 255, 0);
    toskavel_view_tick_set_scroll(&rig.tick, 48 * 10, 48 * 3);
    int32_t x = 0, y = 0;
    uint32_t w = 0, h = 0;
    toskavel_view_tick_minimap_rect(&rig.tick, &x, &y, &w, &h);
    EXPECT_EQ(x, (16 + 25 * 10) / 32);
    EXPECT_EQ(y, (16 + 25 * 3) / 32);
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(h, 7u);
}

TEST(ViewTick, EpochModeCountsFromTheScrollsStart) {
    Rig rig(255, 255, 0, 0);
    toskavel_view_tick_key_scroll(&rig.tick, TOSKAVEL_SCROLL_RIGHT, 0, 150);
    // Outside grid mode the first tick ends 100 ms after the press.
    EXPECT_EQ(toskavel_view_tick_due_in(&rig.tick, 150), 100);
    toskavel_view_tick_update(&rig.tick, 200, nullptr);
    EXPECT_EQ(rig.view.scroll_x, 0);
    toskavel_view_tick_update(&rig.tick, 250, nullptr);
    EXPECT_EQ(rig.view.scroll_x, 48);
}

}  // namespace
