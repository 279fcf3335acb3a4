/*
 * Checks the font module through its C interface: fallback metrics built from an advance and a
 * line height, width measurement held to int32, single-line layout of text into a rectangle with
 * alignment, vertical centring and an ellipsis when the text is too wide, the 255-character layout
 * limit and copying into a caller buffer, a 16-slot registry looked up by id, and drawing glyphs
 * as filled boxes into an 8-bit frame. Every test builds its fonts through the fallback helper,
 * and null fonts, texts, frames and registries are passed to show they are tolerated.
 */
#include "lib/draw/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Zero-initialises the struct first, so fields the fallback call does not set stay zero; the
// defaults give an 8-pixel advance, a 14-pixel line and id 0.
toskavel_font fallback(int32_t advance = 8, int32_t line = 14, uint32_t id = 0) {
    toskavel_font f{};
    toskavel_font_fallback(&f, id, advance, line);
    return f;
}

TEST(Font, FallbackMetrics) {
    toskavel_font f = fallback();
    // A 14-pixel line splits into ascent 12 and descent 2; in both fonts here ascent plus descent
    // equals the line height.
    EXPECT_EQ(f.ascent, 12);
    EXPECT_EQ(f.descent, 2);
    EXPECT_EQ(f.line_height, 14);
    EXPECT_EQ(toskavel_font_measure(&f, "abc", 100), 24);
    // The length argument caps the bytes read: a cap of 2 gives 2 × 8 = 16, while a cap of 100
    // stops at the terminator and gives 24.
    EXPECT_EQ(toskavel_font_measure(&f, "abc", 2), 16);
    EXPECT_EQ(toskavel_font_text_width(&f, "abcd"), 32);
    EXPECT_EQ(toskavel_font_text_width(&f, nullptr), 0);
    EXPECT_EQ(toskavel_font_measure(nullptr, "abc", 3), 0);
    // Out-of-range metrics are raised to 1: advance 0 and line -3 both become 1, leaving ascent 1
    // and descent 0.
    toskavel_font z = fallback(0, -3);
    EXPECT_EQ(z.advance, 1);
    EXPECT_EQ(z.line_height, 1);
    EXPECT_EQ(z.descent, 0);
    EXPECT_EQ(z.ascent, 1);
    toskavel_font_fallback(nullptr, 0, 8, 14);
}

TEST(Font, MeasureHeldToInt32) {
    // Eight characters of 2^30 pixels sum to 2^33, past int32, so the measure returns INT32_MAX
    // rather than a wrapped value.
    toskavel_font f = fallback(1 << 30, 14);
    std::string text(8, 'x');
    EXPECT_EQ(toskavel_font_measure(&f, text.c_str(), text.size()), INT32_MAX);
    // The layout sums in 64 bits too: the text does not fit a 100-pixel rect.
    toskavel_text_layout l = toskavel_font_layout(&f, text.c_str(), {0, 0, 100, 14}, 0, nullptr, 0);
    // Not even the three-character ellipsis fits in 100 pixels, so the result is empty and
    // truncated stays 0.
    EXPECT_STREQ(l.text, "");
    EXPECT_EQ(l.truncated, 0);
}

TEST(Font, LayoutCases) {
    toskavel_font f = fallback();
    struct Case {
        const char* text;
        toskavel_ui_rect rect;
        int32_t align;
        const char* want;
        int32_t x, top, baseline, width, truncated;
    };
    const Case cases[] = {
        {"abcdefghi", {0, 0, 40, 14}, 0, "ab...", 0, 0, 12, 40, 1},
        {"abcdefghi", {0, 0, 20, 14}, 0, "", 0, 0, 12, 0, 0},
        {"ab", {100, 50, 40, 20}, 1, "ab", 112, 53, 65, 16, 0},
        {"ab", {100, 50, 40, 20}, 2, "ab", 124, 53, 65, 16, 0},
        {"ab", {100, 50, 40, 10}, 0, "ab", 100, 50, 62, 16, 0},
        {"abcde", {0, 0, 40, 14}, 1, "abcde", 0, 0, 12, 40, 0},
        {"abcdef", {0, 0, 24, 14}, 2, "...", 0, 0, 12, 24, 1},
        {"", {5, 6, 40, 14}, 1, "", 25, 6, 18, 0, 0},
    };
    for (const Case& c : cases) {
        char out[64];
        // Each case also lays out into a 64-byte buffer; the returned text and the copy must
        // agree, and length counts the characters copied. Empty centred text sits at 5 + (40 - 0)
        // / 2 = 25.
        toskavel_text_layout l = toskavel_font_layout(&f, c.text, c.rect, c.align, out, sizeof out);
        EXPECT_STREQ(l.text, c.want) << c.text;
        EXPECT_STREQ(out, c.want);
        EXPECT_EQ(l.x, c.x) << c.text;
        EXPECT_EQ(l.top, c.top) << c.text;
        EXPECT_EQ(l.baseline, c.baseline) << c.text;
        EXPECT_EQ(l.width, c.width) << c.text;
        EXPECT_EQ(l.truncated, c.truncated) << c.text;
        EXPECT_EQ(l.length, std::strlen(c.want));
    }
}

TEST(Font, LayoutWithoutFontOrText) {
    // The buffer starts non-empty, so the test shows that a null font still writes an empty
    // string, while the position falls back to the rect's origin with width 0.
    char out[8] = "zzz";
    toskavel_text_layout l = toskavel_font_layout(nullptr, "abc", {3, 4, 10, 10}, 1, out, sizeof out);
    EXPECT_EQ(l.x, 3);
    EXPECT_EQ(l.top, 4);
    EXPECT_EQ(l.width, 0);
    EXPECT_STREQ(out, "");
    toskavel_font f = fallback();
    l = toskavel_font_layout(&f, nullptr, {3, 4, 10, 10}, 1, out, sizeof out);
    EXPECT_EQ(l.length, 0u);
}

// With advance 1, the layout is bounded by its 255-character limit, not by the rect. 300
// characters in 1000 pixels keep 255 untruncated. A 280-pixel rect is narrower than the full text,
// so it keeps 255 characters ending in the ellipsis at 252.
TEST(Font, LayoutKeeps255AndCopiesToCap) {
    toskavel_font f = fallback(1, 14);
    std::string text(300, 'x');
    toskavel_text_layout l = toskavel_font_layout(&f, text.c_str(), {0, 0, 1000, 14}, 0, nullptr, 0);
    EXPECT_EQ(l.length, 255u);
    EXPECT_EQ(l.width, 255);
    EXPECT_EQ(l.truncated, 0);
    l = toskavel_font_layout(&f, text.c_str(), {0, 0, 280, 14}, 0, nullptr, 0);
    EXPECT_EQ(l.length, 255u);
    EXPECT_EQ(l.truncated, 1);
    EXPECT_EQ(std::string(l.text).substr(252), "...");
    char out[4];
    // A 4-byte buffer takes three characters plus the terminator, and length reports those 3,
    // while l.text still holds the whole laid-out "abcdef".
    l = toskavel_font_layout(&f, "abcdef", {0, 0, 100, 14}, 0, out, sizeof out);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(l.length, 3u);
    EXPECT_STREQ(l.text, "abcdef");
}

TEST(Font, Registry) {
    toskavel_font_registry reg;
    toskavel_font_registry_init(&reg);
    EXPECT_EQ(toskavel_font_get(&reg, 0), nullptr);
    EXPECT_EQ(toskavel_font_get(nullptr, 0), nullptr);
    // Sixteen distinct ids fill the registry. A seventeenth gives TOSKAVEL_OVERRUN, but
    // re-registering id 105 replaces that entry in place, and the count stays 16.
    for (uint32_t i = 0; i < 16; ++i) {
        toskavel_font f = fallback(8, 14, 100 + i);
        ASSERT_EQ(toskavel_font_register(&reg, &f), TOSKAVEL_OK);
    }
    toskavel_font extra = fallback(8, 14, 999);
    EXPECT_EQ(toskavel_font_register(&reg, &extra), TOSKAVEL_OVERRUN);
    toskavel_font again = fallback(3, 14, 105);
    EXPECT_EQ(toskavel_font_register(&reg, &again), TOSKAVEL_OK);
    EXPECT_EQ(reg.count, 16);
    EXPECT_EQ(toskavel_font_get(&reg, 105)->advance, 3);
    // An id with no entry yields the first registered font (id 100), while an empty registry
    // yields null.
    EXPECT_EQ(toskavel_font_get(&reg, 7)->id, 100u);
    // A zero-initialised font that never went through the fallback call is refused as
    // TOSKAVEL_INVALID.
    toskavel_font no_ops{};
    EXPECT_EQ(toskavel_font_register(&reg, &no_ops), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_font_register(nullptr, &again), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_font_register(&reg, nullptr), TOSKAVEL_INVALID);
}

TEST(Font, DrawBoxesClippedToRectAndFrame) {
    toskavel_font f = fallback(8, 14);
    const int32_t W = 24, H = 20;
    std::vector<uint8_t> px(W * H, 0);
    // "a b" (24 wide) left-aligned at (2, 3) in a rect 24 wide: the first box
    // covers columns 3..8, the space nothing, the third box 19..24, cut at
    // the frame's right edge (24); rows 4..15.
    toskavel_text_layout l = toskavel_font_draw(&f, px.data(), W, H, "a b", {2, 3, 24, 14}, 0, 9);
    EXPECT_EQ(l.width, 24);
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            bool in_box = y >= 4 && y <= 15 && ((x >= 3 && x <= 8) || (x >= 19 && x <= 23));
            ASSERT_EQ(px[y * W + x], in_box ? 9 : 0) << x << "," << y;
        }
    }
    // The rect's own bottom cuts too: a rect 8 high clips rows 4..10.
    std::fill(px.begin(), px.end(), 0);
    toskavel_font_draw(&f, px.data(), W, H, "a", {2, 3, 10, 8}, 0, 9);
    // Row 10 is the rect's last row (3 + 8 - 1); row 11 stays clear although the box would
    // otherwise reach row 15.
    EXPECT_EQ(px[10 * W + 3], 9);
    EXPECT_EQ(px[11 * W + 3], 0);
    // A rect partly outside the frame is cut to it.
    std::fill(px.begin(), px.end(), 0);
    toskavel_font_draw(&f, px.data(), W, H, "abcdefgh", {-10, -10, 100, 100}, 0, 5);
    // Every pixel is either the background 0 or the drawing colour 5.
    for (uint8_t v : px) ASSERT_LT(v, 6);
    // No frame, no drawing.
    toskavel_font_draw(&f, nullptr, W, H, "a", {0, 0, 10, 10}, 0, 5);
    // This call passes a real buffer, so only its zero width keeps it from drawing.
    toskavel_font_draw(&f, px.data(), 0, H, "a", {0, 0, 10, 10}, 0, 5);
}

}  // namespace
