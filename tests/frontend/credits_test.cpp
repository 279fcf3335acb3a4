/*
 * Checks the credits module, which expands a six-entry table into eight display lines and shows a
 * run of them through a scroll window. The first test ties line indices to entry text. The second
 * walks a three-row window to its end and back. The third covers window sizes and null windows.
 * Out-of-range indices and null pointers must give empty strings or zero instead of failing.
 */
#include "lib/frontend/credits.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

TEST(Credits, TableAndLines) {
    size_t count = 0;
    const toskavel_credit* e = toskavel_credits_entries(&count);
    // Six entries give eight lines because entries 1 and 5 each add a second line, which shifts
    // every later entry down by one.
    ASSERT_EQ(count, 6u);
    EXPECT_EQ(toskavel_credits_line_count(), 8);
    EXPECT_STREQ(toskavel_credits_line_text(0), e[0].text);
    EXPECT_STREQ(toskavel_credits_line_text(1), e[1].text);
    // Line 2 is the second line of entry 1.
    ASSERT_NE(e[1].second, nullptr);
    EXPECT_STREQ(toskavel_credits_line_text(2), e[1].second);
    EXPECT_STREQ(toskavel_credits_line_text(7), e[5].second);
    // Indices outside 0..7, including both int32 extremes, must return an empty string rather than
    // null, so STREQ can compare text.
    for (int32_t n : {-1, 8, 9, 1000, INT32_MAX, INT32_MIN}) EXPECT_STREQ(toskavel_credits_line_text(n), "") << n;
    for (int32_t n = 0; n < 8; ++n) {
        std::string line = toskavel_credits_line_text(n);
        EXPECT_FALSE(line.empty());
        // Every character must be printable ASCII, 0x20 through 0x7e.
        for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7f);
    }
    EXPECT_EQ(toskavel_credits_settings_shown_always(), 1);
    EXPECT_NE(std::strstr(toskavel_credits_settings_line(), "toskavel"), nullptr);
    EXPECT_NE(std::strstr(toskavel_credits_line_text(5), "SDL2"), nullptr);
}

TEST(Credits, WindowOfThreeRows) {
    toskavel_scroll_window w;
    toskavel_credits_init(&w, 3);
    // Three rows over eight lines put the last full window at top 8 - 3 = 5.
    EXPECT_EQ(toskavel_credits_max_top(&w), 5);
    for (int32_t top = 0; top <= 5; ++top) {
        EXPECT_EQ(toskavel_credits_top(&w), top);
        for (int32_t i = 0; i < 3; ++i) EXPECT_STREQ(toskavel_credits_visible_line(&w, i), toskavel_credits_line_text(top + i));
        EXPECT_STREQ(toskavel_credits_visible_line(&w, 3), "");
        EXPECT_STREQ(toskavel_credits_visible_line(&w, -1), "");
        // Action 1 scrolls down one line and returns 1 only if top moved, so at top 5 it returns
        // 0.
        EXPECT_EQ(toskavel_credits_apply(&w, 1), top < 5 ? 1 : 0);
    }
    // Action 2 returns 2 even though top stays at 5; unknown action 7 returns 0, and action 0
    // moves up to 4.
    EXPECT_EQ(toskavel_credits_apply(&w, 2), 2);
    EXPECT_EQ(toskavel_credits_top(&w), 5);
    EXPECT_EQ(toskavel_credits_apply(&w, 7), 0);
    EXPECT_EQ(toskavel_credits_apply(&w, 0), 1);
    EXPECT_EQ(toskavel_credits_top(&w), 4);
    toskavel_credits_scroll(&w, INT32_MAX);
    EXPECT_EQ(toskavel_credits_top(&w), 5);
    toskavel_credits_scroll(&w, INT32_MIN);
    EXPECT_EQ(toskavel_credits_top(&w), 0);
    // A top set by hand still clamps: 1 - 3 = -2 becomes 0.
    w.top = 1;
    toskavel_credits_scroll(&w, -3);
    EXPECT_EQ(w.top, 0);
}

TEST(Credits, WindowSizes) {
    toskavel_scroll_window w;
    // A request for zero rows is raised to one, giving max_top 8 - 1 = 7.
    toskavel_credits_init(&w, 0);
    EXPECT_EQ(w.rows, 1);
    EXPECT_EQ(toskavel_credits_max_top(&w), 7);
    toskavel_credits_init(&w, 20);
    EXPECT_EQ(toskavel_credits_max_top(&w), 0);
    for (int32_t i = 0; i < 20; ++i)
        EXPECT_STREQ(toskavel_credits_visible_line(&w, i), i < 8 ? toskavel_credits_line_text(i) : "");
    // Each entry point must accept a null window, with getters returning 0 or an empty string.
    toskavel_credits_init(nullptr, 3);
    EXPECT_EQ(toskavel_credits_top(nullptr), 0);
    EXPECT_EQ(toskavel_credits_max_top(nullptr), 0);
    EXPECT_STREQ(toskavel_credits_visible_line(nullptr, 0), "");
    EXPECT_EQ(toskavel_credits_apply(nullptr, 1), 0);
    toskavel_credits_scroll(nullptr, 1);
}

}  // namespace
