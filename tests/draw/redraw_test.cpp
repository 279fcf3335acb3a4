// The redraw scheduler: marking and merging against a coverage bitmap and a
// list model of the rules, presents and held-back presents, the region
// hand-out and the timer on the wrapping millisecond clock.
#include "lib/draw/redraw.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Builds the scheduler from a config of width, height and tick interval, then returns it by value;
// a width of 0 leaves the screen unconfigured, so marks are not clipped.
toskavel_redraw make(int32_t w, int32_t h, uint32_t tick = 0) {
    toskavel_redraw r;
    toskavel_redraw_config c{w, h, tick};
    toskavel_redraw_init(&r, &c);
    return r;
}

// A rectangle as edges: x0 and y0 inclusive, x1 and y1 exclusive, so a width is x1 - x0.
struct R {
    long x0, y0, x1, y1;
};

// The marking rules written out on a plain list.
struct ListModel {
    long W, H;
    bool full = false;
    std::vector<R> rects;
    void mark(long x, long y, long w, long h) {
        if (w <= 0 || h <= 0) return;
        R n{x, y, x + w, y + h};
        if (W > 0 && H > 0) {
            n = R{std::max(n.x0, 0L), std::max(n.y0, 0L), std::min(n.x1, W), std::min(n.y1, H)};
            if (n.x1 <= n.x0 || n.y1 <= n.y0) return;
        }
        if (full) return;
        auto in = [](const R& a, const R& b) { return a.x0 >= b.x0 && a.y0 >= b.y0 && a.x1 <= b.x1 && a.y1 <= b.y1; };
        for (const R& s : rects)
            if (in(n, s)) return;
        std::vector<R> kept;
        for (const R& s : rects)
            if (!in(s, n)) kept.push_back(s);
        // Eight survivors means the store is at its limit, so the ninth disjoint mark in EdgeCases
        // becomes a single box instead of a ninth entry.
        if (kept.size() == 8) {
            R b = n;
            for (const R& s : kept)
                b = R{std::min(b.x0, s.x0), std::min(b.y0, s.y0), std::max(b.x1, s.x1), std::max(b.y1, s.y1)};
            kept.assign(1, b);
        } else {
            kept.push_back(n);
        }
        rects = kept;
    }
};

// Runs 200 rounds of 1 to 25 marks on a 64 × 48 screen. Positions from -20 to 70 make many marks
// partly or wholly off screen, and sizes from -3 to 30 include empty ones.
TEST(RedrawMarks, RandomMarksAgainstCoverageAndModel) {
    std::mt19937 rng(2024);
    const int W = 64, H = 48;
    for (int round = 0; round < 200; ++round) {
        toskavel_redraw r = make(W, H);
        ListModel model{W, H, false, {}};
        std::vector<uint8_t> marked(W * H, 0);
        std::uniform_int_distribution<int> pos(-20, 70), size(-3, 30);
        const int marks = 1 + round % 25;
        for (int m = 0; m < marks; ++m) {
            // The height uses size(rng) % 20; C++ remainder keeps the dividend's sign, so heights
            // range from -3 to 19.
            const int x = pos(rng), y = pos(rng), w = size(rng), h = size(rng) % 20;
            toskavel_redraw_mark_rect(&r, x, y, w, h);
            model.mark(x, y, w, h);
            // The bitmap records the clipped pixels each non-empty mark touches, independent of
            // how rectangles merge.
            if (w > 0 && h > 0)
                for (int yy = std::max(y, 0); yy < std::min(y + h, H); ++yy)
                    for (int xx = std::max(x, 0); xx < std::min(x + w, W); ++xx) marked[yy * W + xx] = 1;
            // Rectangles are compared index by index, so the scheduler must keep the survivors in
            // their old order and put the new mark last, as the model does.
            ASSERT_EQ(r.rect_count, int(model.rects.size()));
            for (int i = 0; i < r.rect_count; ++i) {
                const toskavel_redraw_rect& s = r.rects[i];
                ASSERT_EQ(s.x, model.rects[i].x0);
                ASSERT_EQ(s.y, model.rects[i].y0);
                ASSERT_EQ(s.x + s.w, model.rects[i].x1);
                ASSERT_EQ(s.y + s.h, model.rects[i].y1);
                // Invariants: positive, on screen, none inside another.
                ASSERT_GT(s.w, 0);
                ASSERT_GT(s.h, 0);
                ASSERT_GE(s.x, 0);
                ASSERT_LE(s.x + s.w, W);
                ASSERT_LE(s.y + s.h, H);
                for (int j = 0; j < r.rect_count; ++j) {
                    if (i == j) continue;
                    const toskavel_redraw_rect& o = r.rects[j];
                    ASSERT_FALSE(s.x >= o.x && s.y >= o.y && s.x + s.w <= o.x + o.w && s.y + s.h <= o.y + o.h);
                }
            }
            // Every marked pixel is covered by a stored rectangle.
            for (int yy = 0; yy < H; ++yy)
                for (int xx = 0; xx < W; ++xx) {
                    if (!marked[yy * W + xx]) continue;
                    bool covered = false;
                    for (int i = 0; i < r.rect_count && !covered; ++i) {
                        const toskavel_redraw_rect& s = r.rects[i];
                        covered = xx >= s.x && xx < s.x + s.w && yy >= s.y && yy < s.y + s.h;
                    }
                    ASSERT_TRUE(covered) << "round " << round << " pixel " << xx << "," << yy;
                }
        }
        // Dirty is set only when some pixel reached the screen; empty or wholly off-screen marks
        // leave it 0.
        const bool any = std::find(marked.begin(), marked.end(), 1) != marked.end();
        EXPECT_EQ(r.dirty, any ? 1u : 0u);
    }
}

TEST(RedrawMarks, EdgeCases) {
    toskavel_redraw r = make(640, 480);
    // Repeating the same mark stores nothing new, and a mark enclosing both stored rectangles
    // replaces them with itself.
    toskavel_redraw_mark_rect(&r, 10, 10, 20, 20);
    toskavel_redraw_mark_rect(&r, 10, 10, 20, 20);
    EXPECT_EQ(r.rect_count, 1);
    toskavel_redraw_mark_rect(&r, 100, 100, 5, 5);
    EXPECT_EQ(r.rect_count, 2);
    toskavel_redraw_mark_rect(&r, 0, 0, 200, 200);  // around both
    ASSERT_EQ(r.rect_count, 1);
    EXPECT_EQ(r.rects[0].w, 200);

    // Nine disjoint marks: one bounding box of all nine.
    r = make(640, 480);
    for (int i = 0; i < 9; ++i) toskavel_redraw_mark_rect(&r, 10 + 60 * i, 5 + 40 * i, 10, 10);
    ASSERT_EQ(r.rect_count, 1);
    EXPECT_EQ(r.rects[0].x, 10);
    EXPECT_EQ(r.rects[0].y, 5);
    // The last mark starts at 10 + 480 and ends at 500, so the box from 10 is 490 wide; the height
    // likewise runs from 5 to 335.
    EXPECT_EQ(r.rects[0].w, 60 * 8 + 10);
    EXPECT_EQ(r.rects[0].h, 40 * 8 + 10);

    // Clipping: partly outside is clipped; wholly outside is ignored.
    r = make(640, 480);
    toskavel_redraw_mark_rect(&r, 700, 0, 10, 10);
    EXPECT_EQ(r.dirty, 0u);
    EXPECT_EQ(r.rect_count, 0);
    toskavel_redraw_mark_rect(&r, 630, -5, 20, 10);
    ASSERT_EQ(r.rect_count, 1);
    EXPECT_EQ(r.rects[0].x, 630);
    EXPECT_EQ(r.rects[0].y, 0);
    EXPECT_EQ(r.rects[0].w, 10);
    EXPECT_EQ(r.rects[0].h, 5);
    // Edges near the int32 limit are clipped, not wrapped.
    toskavel_redraw_mark_rect(&r, INT32_MAX - 5, 0, INT32_MAX, 10);
    toskavel_redraw_mark_rect(&r, INT32_MIN, 400, INT32_MAX, 10);
    EXPECT_EQ(r.rect_count, 1);
    // Spans of INT32_MAX from -10 and 470 are clipped to 0..640 and 470..480, giving width 640 and
    // height 10.
    toskavel_redraw_mark_rect(&r, -10, 470, INT32_MAX, INT32_MAX);
    ASSERT_EQ(r.rect_count, 2);
    EXPECT_EQ(r.rects[1].x, 0);
    EXPECT_EQ(r.rects[1].w, 640);
    EXPECT_EQ(r.rects[1].h, 10);

    // Without a configured screen, rectangles are stored unclipped.
    r = make(0, 480);
    toskavel_redraw_mark_rect(&r, -50, -60, 10, 10);
    ASSERT_EQ(r.rect_count, 1);
    EXPECT_EQ(r.rects[0].x, -50);
    EXPECT_EQ(r.rects[0].y, -60);
    // Zero and negative sizes are dropped even without a screen.
    toskavel_redraw_mark_rect(&r, 0, 0, 0, 10);
    toskavel_redraw_mark_rect(&r, 0, 0, 10, -1);
    EXPECT_EQ(r.rect_count, 1);
    // A bounding box wider than int32 keeps its origin and the widest width.
    r = make(0, 0);
    // Nine marks from INT32_MIN to INT32_MAX force a merge whose span exceeds int32, so the width
    // saturates at INT32_MAX instead of wrapping.
    for (int i = 0; i < 8; ++i) toskavel_redraw_mark_rect(&r, INT32_MIN + i * 10, 0, 5, 5);
    toskavel_redraw_mark_rect(&r, INT32_MAX - 5, 0, 5, 5);
    ASSERT_EQ(r.rect_count, 1);
    EXPECT_EQ(r.rects[0].x, INT32_MIN);
    EXPECT_EQ(r.rects[0].w, INT32_MAX);

    // After mark_all, marks only set dirty; the region is full with no rectangles.
    r = make(640, 480);
    toskavel_redraw_mark_rect(&r, 1, 1, 5, 5);
    // mark_all drops the stored rectangles, and later marks only set dirty until the region is
    // taken.
    toskavel_redraw_mark_all(&r);
    toskavel_redraw_mark_rect(&r, 10, 10, 5, 5);
    EXPECT_EQ(r.rect_count, 0);
    toskavel_redraw_region region;
    // Taking the region reports the full flag and clears it. Marks after that are stored again,
    // and the next hand-out moves them out, leaving rect_count 0.
    toskavel_redraw_take_region(&r, &region);
    EXPECT_EQ(region.full, 1u);
    EXPECT_EQ(region.count, 0);
    EXPECT_EQ(r.full, 0u);
    EXPECT_EQ(r.dirty, 1u);  // cleared by the present, not by the hand-out
    toskavel_redraw_mark_rect(&r, 3, 4, 5, 6);
    toskavel_redraw_mark_rect(&r, 30, 40, 5, 6);
    toskavel_redraw_take_region(&r, &region);
    EXPECT_EQ(region.full, 0u);
    ASSERT_EQ(region.count, 2);
    EXPECT_EQ(region.rects[1].x, 30);
    EXPECT_EQ(r.rect_count, 0);
}

TEST(RedrawPresent, WakesMarksAndHiding) {
    toskavel_redraw r = make(640, 480);
    // should_present answers 1 only when a wake is pending and something is dirty. A wake survives
    // a call that finds nothing dirty, but a present uses it up, so the mark_all after it waits
    // for the next wake.
    EXPECT_EQ(toskavel_redraw_should_present(&r), 0);
    toskavel_redraw_wake(&r);
    EXPECT_EQ(toskavel_redraw_should_present(&r), 0);  // nothing dirty
    toskavel_redraw_mark_rect(&r, 0, 0, 1, 1);
    EXPECT_EQ(toskavel_redraw_should_present(&r), 1);
    EXPECT_EQ(toskavel_redraw_should_present(&r), 0);  // no new wake
    toskavel_redraw_mark_all(&r);
    EXPECT_EQ(toskavel_redraw_should_present(&r), 0);
    toskavel_redraw_wake(&r);
    EXPECT_EQ(toskavel_redraw_should_present(&r), 1);

    // Hidden: three wakes each followed by a mark count three.
    toskavel_redraw_set_hidden(&r, 7);
    EXPECT_EQ(r.hidden, 1u);
    // While hidden, a pending wake with dirt counts as one suppressed present instead of a present
    // and is used up, so the second call in each pass adds nothing.
    for (int i = 0; i < 3; ++i) {
        toskavel_redraw_wake(&r);
        toskavel_redraw_mark_rect(&r, i, i, 2, 2);
        EXPECT_EQ(toskavel_redraw_should_present(&r), 0);
        EXPECT_EQ(toskavel_redraw_should_present(&r), 0);
    }
    toskavel_redraw_stats st;
    toskavel_redraw_get_stats(&r, &st);
    EXPECT_EQ(st.suppressed, 3u);
    // Two marks after one wake count one.
    toskavel_redraw_wake(&r);
    toskavel_redraw_mark_rect(&r, 1, 1, 2, 2);
    EXPECT_EQ(toskavel_redraw_should_present(&r), 0);
    toskavel_redraw_mark_rect(&r, 5, 1, 2, 2);
    EXPECT_EQ(toskavel_redraw_should_present(&r), 0);
    toskavel_redraw_get_stats(&r, &st);
    EXPECT_EQ(st.suppressed, 4u);
    // Suppressed presents leave dirty set, so the first present after unhiding still has work.
    EXPECT_EQ(r.dirty, 1u);
    toskavel_redraw_set_hidden(&r, 0);
    toskavel_redraw_wake(&r);
    EXPECT_EQ(toskavel_redraw_should_present(&r), 1);
    toskavel_redraw_get_stats(&r, &st);
    // Wakes total 2 before hiding, 4 while hidden and 1 after; presents are the three calls that
    // returned 1.
    EXPECT_EQ(st.wakes, 7u);
    EXPECT_EQ(st.presents, 3u);
    EXPECT_EQ(st.suppressed, 4u);
}

TEST(RedrawTimer, WaitLimitOnTheWrappingClock) {
    toskavel_redraw r = make(640, 480);
    // With no timer armed, the wait is -1.
    EXPECT_EQ(toskavel_redraw_wait_timeout_ms(&r, 100), -1);
    struct Case {
        uint32_t deadline, now;
        int32_t expect;
    } cases[] = {
        {1250, 1000, 250},
        {1000, 1250, 0},
        {1000, 1000, 0},
        {100, 0xFFFFFF00u, 356},  // deadline just past the wrap
        {0xFFFFFF00u, 100, 0},    // deadline just before the wrap, now past it
        {0xFFFFFFFFu, 0xFFFFFFF0u, 15},
        {0x7FFFFFFFu, 0, 0x7FFFFFFF},  // the farthest wait
        {0x80000000u, 0, 0},           // half the clock away counts as passed
    };
    for (const Case& c : cases) {
        toskavel_redraw_arm_timer(&r, c.deadline);
        EXPECT_EQ(toskavel_redraw_wait_timeout_ms(&r, c.now), c.expect) << c.deadline << " at " << c.now;
    }
    toskavel_redraw_arm_timer(&r, 500);
    toskavel_redraw_set_hidden(&r, 1);
    // Hiding overrides an armed timer and returns -1; unhiding brings the same deadline back.
    EXPECT_EQ(toskavel_redraw_wait_timeout_ms(&r, 0), -1);
    toskavel_redraw_set_hidden(&r, 0);
    EXPECT_EQ(toskavel_redraw_wait_timeout_ms(&r, 0), 500);
    EXPECT_EQ(toskavel_redraw_wait_timeout_ms(&r, 900), 0);  // stays armed after the deadline
    EXPECT_EQ(r.timer_armed, 1u);
    toskavel_redraw_disarm_timer(&r);
    EXPECT_EQ(toskavel_redraw_wait_timeout_ms(&r, 0), -1);

    // The periodic tick: armed at now + interval, wrapping with the clock.
    toskavel_redraw t = make(640, 480, 100);
    // With a 100 ms tick, 0xFFFFFFC0 + 100 wraps to 0x24 = 36, so a wait from 10 is 36 - 10 = 26.
    EXPECT_EQ(toskavel_redraw_arm_next_tick(&t, 0xFFFFFFC0u), 1);
    EXPECT_EQ(t.deadline_ms, 36u);
    EXPECT_EQ(toskavel_redraw_wait_timeout_ms(&t, 0xFFFFFFC0u), 100);
    EXPECT_EQ(toskavel_redraw_wait_timeout_ms(&t, 10), 26);
    toskavel_redraw none = make(640, 480, 0);
    toskavel_redraw_arm_timer(&none, 5);
    // A zero tick interval makes arm_next_tick return 0 and leaves the timer disarmed, even though
    // arm_timer had armed it.
    EXPECT_EQ(toskavel_redraw_arm_next_tick(&none, 0), 0);
    EXPECT_EQ(none.timer_armed, 0u);
}

TEST(RedrawNull, Tolerated) {
    // Every entry point accepts null and returns its neutral value: 0, -1 or nothing.
    toskavel_redraw_init(nullptr, nullptr);
    toskavel_redraw_wake(nullptr);
    toskavel_redraw_set_hidden(nullptr, 1);
    toskavel_redraw_mark_all(nullptr);
    toskavel_redraw_mark_rect(nullptr, 0, 0, 1, 1);
    toskavel_redraw_arm_timer(nullptr, 1);
    toskavel_redraw_disarm_timer(nullptr);
    EXPECT_EQ(toskavel_redraw_arm_next_tick(nullptr, 0), 0);
    EXPECT_EQ(toskavel_redraw_should_present(nullptr), 0);
    toskavel_redraw_take_region(nullptr, nullptr);
    EXPECT_EQ(toskavel_redraw_wait_timeout_ms(nullptr, 0), -1);
    toskavel_redraw_get_stats(nullptr, nullptr);
    toskavel_redraw r;
    // A null config leaves the screen width and tick interval at 0.
    toskavel_redraw_init(&r, nullptr);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.tick_ms, 0u);
    toskavel_redraw_take_region(&r, nullptr);
    toskavel_redraw_get_stats(&r, nullptr);
}

}  // namespace
