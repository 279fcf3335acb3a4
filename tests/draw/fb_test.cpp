// Frame drawing: chroma bounds, palette tables against a brute-force model of
// the nearest-colour rule, colour keys, clipping of every primitive, scaled
// blits against the floor formula, the pitch rule, pips, icons and the font.
#include "lib/draw/fb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pal = std::vector<uint8_t>;

// --- independent models -----------------------------------------------------

bool model_chroma(int r, int g, int b) {
    // The magenta band: red and blue at 248 or above with green at 8 or below, so (248,8,248) is
    // chroma while (248,8,247) is not, as the Bounds cases expect.
    const bool magenta = r >= 248 && g <= 8 && b >= 248;
    // The green band is wider in red and blue, up to 20 each with green at least 248; (21,255,0)
    // and (0,255,21) fall just outside it.
    const bool green = r <= 20 && g >= 248 && b <= 20;
    return magenta || green;
}

// Nearest screen index by exhaustive search: every candidate's distance is
// computed, then the smallest is taken with the lowest index on a tie.
int model_nearest(const Pal& screen, int r, int g, int b, bool wanted_is_chroma, bool always_skip) {
    // -1 means no candidate yet, so the first entry not skipped is taken; index 0 is never
    // skipped, so a candidate is always found.
    long best = -1;
    int idx = 0;
    for (int j = 0; j < 256; ++j) {
        const bool chroma = model_chroma(screen[3 * j], screen[3 * j + 1], screen[3 * j + 2]);
        // Index 0 always competes. Other chroma entries drop out when always_skip is set, or when
        // the wanted colour is not itself chroma; a chroma source may therefore land on a chroma
        // screen entry.
        const bool skip = j != 0 && chroma && (always_skip || !wanted_is_chroma);
        if (skip) continue;
        const long dr = screen[3 * j] - r, dg = screen[3 * j + 1] - g, db = screen[3 * j + 2] - b;
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the first of equal distances, so ties go to the lowest
        // index; the quantised palettes below make such ties common.
        if (best < 0 || d < best) {
            best = d;
            idx = j;
        }
    }
    return idx;
}

// chroma_share is the percentage of entries drawn near the chroma bands; the rest get one of four
// levels per channel.
Pal random_palette(std::mt19937& rng, int chroma_share) {
    Pal p(768);
    std::uniform_int_distribution<int> byte(0, 255), pct(0, 99), small(0, 8);
    for (int i = 0; i < 256; ++i) {
        if (pct(rng) < chroma_share) {
            if (pct(rng) < 50) {
                // small yields 0..8, and the modulo keeps red within 248..255, inside the magenta
                // band.
                p[3 * i] = static_cast<uint8_t>(248 + small(rng) % 8);
                p[3 * i + 1] = static_cast<uint8_t>(small(rng));
                // Blue runs 247..255, so some entries sit one below the bound; model_chroma, not
                // this branch, decides what counts as chroma.
                p[3 * i + 2] = static_cast<uint8_t>(247 + small(rng));  // sometimes 247: just outside
            } else {
                // Red takes even values 4..20, inside the green band's limit, while green 247..255
                // and blue 0..24 (21 and 24 outside) give near misses as well as hits.
                p[3 * i] = static_cast<uint8_t>(small(rng) * 2 + 4);
                p[3 * i + 1] = static_cast<uint8_t>(247 + small(rng));
                p[3 * i + 2] = static_cast<uint8_t>(small(rng) * 3);
            }
        } else {
            // Few distinct levels, so ties happen often.
            for (int c = 0; c < 3; ++c) p[3 * i + c] = static_cast<uint8_t>(byte(rng) / 64 * 64);
        }
    }
    return p;
}

// A packed frame: fb() passes pitch 0, which the FramePitch cases show is read as the width, so
// at() can use w as the stride.
struct Frame {
    int32_t w, h;
    std::vector<uint8_t> px;
    // The pixel count is formed in size_t before the multiply.
    Frame(int32_t width, int32_t height, uint8_t fill = 0) : w(width), h(height), px(size_t(width) * height, fill) {}
    toskavel_fb fb() { return toskavel_fb{px.data(), w, h, 0}; }
    uint8_t at(int x, int y) const { return px[size_t(y) * w + x]; }
    // Counts pixels equal to v; tests use it to check how many pixels a call touched.
    int count(uint8_t v) const {
        int n = 0;
        for (uint8_t p : px) n += p == v;
        return n;
    }
};

// --- chroma, LUTs and keys ----------------------------------------------------

TEST(Chroma, Bounds) {
    struct Case {
        int r, g, b;
        bool chroma;
    } cases[] = {
        {250, 5, 250, true},  {10, 250, 10, true},  {247, 0, 255, false}, {255, 9, 255, false},   {21, 255, 0, false},
        {0, 255, 21, false},  {248, 8, 248, true},  {255, 0, 255, true},  {20, 248, 20, true},    {0, 255, 0, true},
        {248, 8, 247, false}, {20, 247, 20, false}, {0, 0, 0, false},     {255, 255, 255, false},
    };
    // Each case is checked against both chroma functions, and SCOPED_TRACE names the colour on a
    // failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
        EXPECT_EQ(is_chroma_rgb(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)), c.chroma ? 1 : 0);
        EXPECT_EQ(hud_is_chroma_rgb(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)), c.chroma ? 1 : 0);
    }
    // Exhaustive over the bands' edges against the model.
    for (int r = 0; r < 256; r += 1)
        for (int g : {0, 7, 8, 9, 247, 248, 255})
            for (int b : {0, 19, 20, 21, 246, 247, 248, 255})
                ASSERT_EQ(is_chroma_rgb(uint8_t(r), uint8_t(g), uint8_t(b)) != 0, model_chroma(r, g, b));
}

TEST(PaletteLut, MatchesBruteForceOnRandomPalettes) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        // The source's chroma share cycles through 0, 10, 20, 30 percent and the screen's through
        // 0 to 80 percent in steps of 20.
        const Pal src = random_palette(rng, round % 4 * 10), scr = random_palette(rng, round % 5 * 20);
        uint8_t lut[256], hlut[256], plain[256];
        // build_pal_lut and hud_build_lut must both match the skipping model; hud_build_lut_plain
        // must match the unskipped search below.
        build_pal_lut(src.data(), scr.data(), lut);
        hud_build_lut(src.data(), scr.data(), hlut);
        hud_build_lut_plain(src.data(), scr.data(), plain);
        for (int i = 0; i < 256; ++i) {
            const int r = src[3 * i], g = src[3 * i + 1], b = src[3 * i + 2];
            // Whether chroma entries may be chosen depends on the source colour itself.
            const int want = model_nearest(scr, r, g, b, model_chroma(r, g, b), false);
            ASSERT_EQ(lut[i], want) << "round " << round << " index " << i;
            ASSERT_EQ(hlut[i], want);
            // No skipping at all for the plain table.
            long best = -1;
            int idx = 0;
            for (int j = 0; j < 256; ++j) {
                const long dr = scr[3 * j] - r, dg = scr[3 * j + 1] - g, db = scr[3 * j + 2] - b;
                const long d = dr * dr + dg * dg + db * db;
                if (best < 0 || d < best) best = d, idx = j;
            }
            ASSERT_EQ(plain[i], idx);
            // hud_nearest_rgb is expected to skip every chroma entry but 0 whatever colour is
            // asked; the 9 only matters with a null palette, as EdgeCases shows.
            ASSERT_EQ(hud_nearest_rgb(scr.data(), uint8_t(r), uint8_t(g), uint8_t(b), 9),
                      model_nearest(scr, r, g, b, false, true));
        }
    }
}

// The model's table for a pair of palettes.
std::vector<uint8_t> model_lut(const Pal& src, const Pal& scr, bool plain) {
    // For the plain table wanted_is_chroma is passed as true with always_skip false, so no entry
    // is ever skipped, matching the plain search above.
    std::vector<uint8_t> out(256);
    for (int i = 0; i < 256; ++i) {
        const int r = src[3 * i], g = src[3 * i + 1], b = src[3 * i + 2];
        out[i] = static_cast<uint8_t>(plain ? model_nearest(scr, r, g, b, true, false)
                                            : model_nearest(scr, r, g, b, model_chroma(r, g, b), false));
    }
    return out;
}

// Tables are kept by the palettes' contents: one buffer changed in place,
// one source met with another screen, the plain and the skipping table of
// one pair in either order, and pairs met again after many others.
TEST(PaletteLut, KeptTablesFollowThePalettesContents) {
    std::mt19937 rng(99);
    std::vector<std::pair<Pal, Pal>> pairs;
    // Forty random pairs with different chroma shares for source and screen.
    for (int i = 0; i < 40; ++i) pairs.emplace_back(random_palette(rng, 30), random_palette(rng, 40));
    // Same source, screens differing in one byte.
    Pal other = pairs[0].second;
    // XOR with 0x40 flips one bit of screen entry 17's red, so this pair shares pair 0's source
    // contents and differs in one screen byte; its table must follow that byte.
    other[3 * 17] = static_cast<uint8_t>(other[3 * 17] ^ 0x40);
    pairs.emplace_back(pairs[0].first, other);
    std::uniform_int_distribution<size_t> pick(0, pairs.size() - 1);
    for (int call = 0; call < 300; ++call) {
        // The first 60 calls walk the 41 pairs in order and wrap once; later calls pick at random,
        // so pairs come back after many others.
        const size_t k = call < 60 ? static_cast<size_t>(call) % pairs.size() : pick(rng);
        // A random kind per call means one pair is met as plain and skipping in either order.
        const bool plain = (rng() & 1) != 0;
        uint8_t lut[256];
        if (plain)
            hud_build_lut_plain(pairs[k].first.data(), pairs[k].second.data(), lut);
        else
            build_pal_lut(pairs[k].first.data(), pairs[k].second.data(), lut);
        ASSERT_EQ(std::vector<uint8_t>(lut, lut + 256), model_lut(pairs[k].first, pairs[k].second, plain))
            << "call " << call << " pair " << k << (plain ? " plain" : "");
    }
    // A buffer rewritten in place gives the table of its new contents.
    Pal src = pairs[3].first, scr = pairs[3].second;
    uint8_t lut[256];
    build_pal_lut(src.data(), scr.data(), lut);
    // Every screen byte is inverted in the same buffer, so the second call gets the same pointers
    // with new contents.
    for (uint8_t& c : scr) c = static_cast<uint8_t>(255 - c);
    build_pal_lut(src.data(), scr.data(), lut);
    EXPECT_EQ(std::vector<uint8_t>(lut, lut + 256), model_lut(src, scr, false));
}

TEST(PaletteLut, EdgeCases) {
    // A palette of distinct non-chroma colours (index 0 black) onto itself.
    Pal p(768);
    // Red equals the index, so all 256 colours differ; green at most 127 and blue 40 keep every
    // entry out of both chroma bands.
    for (int i = 0; i < 256; ++i) p[3 * i] = uint8_t(i), p[3 * i + 1] = uint8_t(i / 2), p[3 * i + 2] = 40;
    p[0] = p[1] = p[2] = 0;
    uint8_t lut[256];
    build_pal_lut(p.data(), p.data(), lut);
    // Each colour has a unique exact match at distance 0, so the table is the identity.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(lut[i], i);

    // A chroma colour at index 5 of the source maps to the screen's first equal colour.
    Pal src = p, scr = p;
    // Source entry 5 (bytes 15..17) becomes pure magenta.
    src[15] = 255, src[16] = 0, src[17] = 255;
    // Screen entries 77 and 90 hold the same magenta; a chroma source may use them, and the tie
    // goes to 77.
    scr[3 * 77] = 255, scr[3 * 77 + 1] = 0, scr[3 * 77 + 2] = 255;
    scr[3 * 90] = 255, scr[3 * 90 + 1] = 0, scr[3 * 90 + 2] = 255;
    build_pal_lut(src.data(), scr.data(), lut);
    EXPECT_EQ(lut[5], 77);
    // A near-magenta non-chroma colour never lands on the chroma entries.
    src[18] = 247, src[19] = 0, src[20] = 255;
    build_pal_lut(src.data(), scr.data(), lut);
    EXPECT_NE(lut[6], 77);
    EXPECT_NE(lut[6], 90);

    // Screen entries 1..255 all chroma: every non-chroma colour goes to 0.
    Pal all(768);
    // Odd entries become magenta and even entries green, so 1..255 are all chroma.
    for (int i = 1; i < 256; ++i)
        all[3 * i] = uint8_t(i % 2 ? 255 : 0), all[3 * i + 1] = uint8_t(i % 2 ? 0 : 255),
                all[3 * i + 2] = uint8_t(i % 2 ? 255 : 0);
    // Entry 0 is grey; it is never skipped, so every non-chroma source must end there.
    all[0] = 200, all[1] = 200, all[2] = 200;
    build_pal_lut(p.data(), all.data(), lut);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(lut[i], 0) << i;

    // Null palettes give the identity; hud_nearest_rgb's fallback.
    build_pal_lut(nullptr, p.data(), lut);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(lut[i], i);
    hud_build_lut(p.data(), nullptr, lut);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(lut[i], i);
    // With no screen palette the given fallback comes back unchanged.
    EXPECT_EQ(hud_nearest_rgb(nullptr, 1, 2, 3, 42), 42);
    // Only the call's completion is checked for a null output table.
    build_pal_lut(p.data(), p.data(), nullptr);  // tolerated
}

TEST(ColourKey, IndexZeroKeyIndexAndChroma) {
    // Every channel 100 keeps all entries out of the chroma bands until the lines below set some.
    Pal p(768, 100);
    p[3 * 9] = 255, p[3 * 9 + 1] = 0, p[3 * 9 + 2] = 255;
    p[3 * 200] = 0, p[3 * 200 + 1] = 255, p[3 * 200 + 2] = 0;
    // Entry 201 has red 21, one past the green band, so it must not be keyed.
    p[3 * 201] = 21, p[3 * 201 + 1] = 255, p[3 * 201 + 2] = 0;
    uint8_t key[256];
    // The expected key is index 0, the key index 97, and the chroma entries 9 and 200.
    build_chroma_key(p.data(), 97, key);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(key[i], (i == 0 || i == 9 || i == 97 || i == 200) ? 1 : 0) << i;
    // 256 is outside the index range, so only 0 and the chroma entries stay keyed.
    build_chroma_key(p.data(), 256, key);  // no key index
    EXPECT_EQ(key[97], 0);
    EXPECT_EQ(key[0], 1);
    // With 0 as the second argument the test expects index 0 unkeyed, and key index 300 keys
    // nothing, leaving only chroma entries 9 and 200.
    hud_build_key(p.data(), 0, 300, key);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(key[i], (i == 9 || i == 200) ? 1 : 0) << i;
    // A null palette gives no chroma entries; the 1 keys index 0 and 5 is keyed directly.
    hud_build_key(nullptr, 1, 5, key);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(key[i], (i == 0 || i == 5) ? 1 : 0) << i;
}

// --- pitch rule and HUD primitives ------------------------------------------

TEST(FramePitch, OneRuleForEveryDrawer) {
    std::vector<uint8_t> px(640 * 480 * 2, 0);
    struct Case {
        int32_t w, h, pitch;
        int64_t expect;
    } cases[] = {{640, 480, 0, 640}, {640, 480, 640, 640}, {640, 480, 700, 700}, {640, 480, 320, -1},
                 {640, 480, -1, -1}, {0, 480, 0, -1},      {640, 0, 0, -1},      {1, 1, 1, 1}};
    // Pitch 0 means the width; a pitch at or above the width is kept; a smaller or negative pitch,
    // or a zero width or height, gives -1.
    for (const Case& c : cases) {
        toskavel_fb fb{px.data(), c.w, c.h, c.pitch};
        EXPECT_EQ(toskavel_fb_row_pitch(&fb), c.expect) << c.w << "x" << c.h << " pitch " << c.pitch;
    }
    toskavel_fb nullpx{nullptr, 640, 480, 0};
    EXPECT_EQ(toskavel_fb_row_pitch(&nullpx), -1);
    EXPECT_EQ(toskavel_fb_row_pitch(nullptr), -1);

    // A pitch wider than the width: rows land pitch bytes apart, the gap untouched.
    std::vector<uint8_t> wide(10 * 4, 0);
    // Six pixels wide with pitch 10 over four rows, so bytes 6..9 of each row are a gap outside
    // the frame.
    toskavel_fb fb{wide.data(), 6, 4, 10};
    // A fill far larger than the frame is clipped to its 6 x 4 pixels.
    hud_fb_fill(&fb, -3, -3, 100, 100, 7);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(wide[y * 10 + x], x < 6 ? 7 : 0);
    // Refused pitches draw nothing with any drawer.
    fb.pitch = 5;
    hud_fb_fill(&fb, 0, 0, 6, 4, 9);
    hud_fb_px(&fb, 0, 0, 9);
    hud_draw_text(&fb, 0, 0, "8", 9);
    hud_draw_icon(&fb, 0, 0, 4, 0, 9);
    toskavel_fb_target t;
    EXPECT_EQ(fb_target_make(&fb, 0, 0, 6, 4, &t), 0);
    // The fill above wrote 7 and the gaps hold 0, so any 9 would mean a refused frame was drawn
    // on.
    for (uint8_t v : wide) EXPECT_NE(v, 9);
}

TEST(HudFill, ClipsToTheFrame) {
    Frame f(640, 480);
    toskavel_fb fb = f.fb();
    // A 10 x 10 fill at (-5,-5) keeps columns and rows 0..4: 25 pixels.
    hud_fb_fill(&fb, -5, -5, 10, 10, 3);
    EXPECT_EQ(f.count(3), 25);
    EXPECT_EQ(f.at(4, 4), 3);
    EXPECT_EQ(f.at(5, 5), 0);
    // Columns 635..654 are clipped to 635..639: 5 pixels.
    hud_fb_fill(&fb, 635, 0, 20, 1, 4);
    EXPECT_EQ(f.count(4), 5);
    // Zero width here and negative height next both draw nothing.
    hud_fb_fill(&fb, 10, 10, 0, 5, 5);
    hud_fb_fill(&fb, 10, 10, 5, -1, 5);
    EXPECT_EQ(f.count(5), 0);
    // Edges far beyond the int32 range are clipped, not wrapped.
    hud_fb_fill(&fb, INT64_MIN, 100, INT64_MAX, 1, 6);
    EXPECT_EQ(f.count(6), 0);
    // From -2^40 a width of 2^41 reaches 2^40, covering all 640 pixels of row 200.
    hud_fb_fill(&fb, -(int64_t(1) << 40), 200, int64_t(1) << 41, 1, 6);
    EXPECT_EQ(f.count(6), 640);
    // The right edge here would overflow int64 if added directly; nothing may be drawn.
    hud_fb_fill(&fb, INT64_MAX - 1, 0, INT64_MAX, 3, 8);
    EXPECT_EQ(f.count(8), 0);
    // 640 and -1 are off the frame; (639,479) is the last pixel and the only one that lands.
    hud_fb_px(&fb, 640, 0, 9);
    hud_fb_px(&fb, -1, 0, 9);
    hud_fb_px(&fb, 639, 479, 9);
    EXPECT_EQ(f.count(9), 1);
}

TEST(HudFrame, Outline) {
    Frame f(20, 20);
    toskavel_fb fb = f.fb();
    // A 5 x 4 outline at (2,3) covers columns 2..6 and rows 3..6, leaving the inside untouched.
    hud_fb_frame(&fb, 2, 3, 5, 4, 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool in = x >= 2 && x <= 6 && y >= 3 && y <= 6;
            const bool edge = in && (x == 2 || x == 6 || y == 3 || y == 6);
            EXPECT_EQ(f.at(x, y), edge ? 1 : 0) << x << "," << y;
        }
    hud_fb_frame(&fb, 0, 0, 0, 5, 2);
    EXPECT_EQ(f.count(2), 0);
    // A 1 x 1 frame is a single pixel.
    hud_fb_frame(&fb, 10, 10, 1, 1, 2);
    EXPECT_EQ(f.count(2), 1);
}

TEST(HudPips, WideAndNarrowBars) {
    {
        Frame f(40, 4, 9);
        toskavel_fb fb = f.fb();
        hud_draw_pips(&fb, 5, 1, 20, 4, 1, 2);
        // Bar: x 5..24, rows 1..2; pips 2 x 2 at 8, 12, 16, 20.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 40; ++x) {
                uint8_t want = 9;
                // Inside the bar, columns where (x-8) mod 4 is below 2 and x is under 22 get
                // colour 1: 8-9, 12-13, 16-17, 20-21; the rest of columns 5..24 get colour 2.
                if (y >= 1 && y <= 2 && x >= 5 && x < 25) want = ((x - 8) >= 0 && (x - 8) % 4 < 2 && x < 22) ? 1 : 2;
                EXPECT_EQ(f.at(x, y), want) << x << "," << y;
            }
    }
    {
        Frame f(40, 3, 9);
        toskavel_fb fb = f.fb();
        // A 10-wide bar is expected to be one row high, with a single colour-1 stretch at 8..11
        // and row 2 left as it was.
        hud_draw_pips(&fb, 5, 1, 10, 4, 1, 2);
        for (int x = 0; x < 40; ++x) {
            uint8_t want = x >= 5 && x < 15 ? (x >= 8 && x < 12 ? 1 : 2) : 9;
            EXPECT_EQ(f.at(x, 1), want) << x;
            EXPECT_EQ(f.at(x, 2), 9);
        }
    }
    Frame f(10, 3);
    toskavel_fb fb = f.fb();
    // With 0 as the fourth argument nothing is drawn: all 30 pixels stay 0.
    hud_draw_pips(&fb, 0, 0, 10, 0, 1, 2);
    EXPECT_EQ(f.count(0), 30);
    // INT64_MAX must not overflow: exactly 10 pixels, one row of the bar's width, change.
    hud_draw_pips(&fb, 0, 0, 10, INT64_MAX, 1, 2);  // no overflow: one-row bar
    EXPECT_EQ(f.count(2) + f.count(1), 10);
}

TEST(HudIcon, ShapesInTheirBox) {
    // Expected membership from the shape rules with r = 4 (size 8).
    auto inside = [](int shape, int dx, int dy) {
        const int r = 4, ax = std::abs(dx), ay = std::abs(dy);
        switch (shape) {
        case 0: return true;
        // The triangle's half-width grows with dy: dy -3 gives (0)/2 = 0, one pixel; dy 3 gives
        // 6/2 = 3, seven pixels.
        case 1: return ax <= (r - 1 + dy) / 2;
        case 2: return ax + ay <= r - 1;
        // A disc of radius 3 around the centre.
        case 3: return dx * dx + dy * dy <= (r - 1) * (r - 1);
        // A plus with arms three pixels thick.
        case 4: return ax <= 1 || ay <= 1;
        // The default is an X: pixels whose distances from the centre on both axes differ by at
        // most one.
        default: return std::abs(ax - ay) <= 1;
        }
    };
    // 6 and 11 check that shapes wrap modulo 6, and -3 that negatives fall back to shape 0.
    for (int shape : {0, 1, 2, 3, 4, 5, 6, 11, -3}) {
        Frame f(20, 20);
        toskavel_fb fb = f.fb();
        // Size 8 at (5,6) centres the icon at (9,10), half the size added to each coordinate.
        hud_draw_icon(&fb, 5, 6, 8, shape, 1);
        const int s = shape < 0 ? 0 : shape % 6;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const int dx = x - 9, dy = y - 10;
                // The drawn box is the centre plus or minus r - 1 = 3, a 7 x 7 square.
                const bool box = x >= 6 && x <= 12 && y >= 7 && y <= 13;
                EXPECT_EQ(f.at(x, y), box && inside(s, dx, dy) ? 1 : 0) << "shape " << shape << " " << x << "," << y;
            }
    }
    // The triangle points up: its top row is one pixel, its bottom row full.
    Frame t(20, 20);
    toskavel_fb fb = t.fb();
    hud_draw_icon(&fb, 0, 0, 8, 1, 1);
    int top = 0, bottom = 0;
    // Pixels are 0 or 1, so summing counts set pixels in rows 1 (dy -3) and 7 (dy 3).
    for (int x = 0; x < 20; ++x) top += t.at(x, 1), bottom += t.at(x, 7);
    EXPECT_LT(top, bottom);
    // Huge sizes are clipped without overflow.
    hud_draw_icon(&fb, -(int64_t(1) << 61), -(int64_t(1) << 61), INT64_MAX, 3, 2);
    hud_draw_icon(&fb, 0, 0, INT64_MAX, 2, 2);
}

TEST(HudBlitSub, CopiesThroughLutSkippingKeys) {
    std::vector<uint8_t> pix(6 * 4);
    // Each source pixel holds its own offset, so (x,y) holds 6y + x.
    for (int i = 0; i < 24; ++i) pix[i] = uint8_t(i);
    toskavel_indexed_image img{6, 4, pix.data(), {}};
    uint8_t lut[256], key[256] = {};
    for (int i = 0; i < 256; ++i) lut[i] = uint8_t(100 + i);
    // Keys value 9, the pixel at source (3,1).
    key[9] = 1;
    Frame f(5, 5, 250);
    toskavel_fb fb = f.fb();
    // The 3 x 3 part from (2,1) lands at (-1,3); column -1 and row 5 fall off the 5 x 5 frame.
    hud_fb_blit_sub(&fb, -1, 3, &img, 2, 1, 3, 3, lut, key);
    // Source (2..4, 1..3) to (-1..1, 3..5); only (0..1, 3..4) land.
    EXPECT_EQ(f.at(0, 3), 250);  // source (3,1) = 9 is keyed
    // Source (4,1) holds 10, and the table adds 100.
    EXPECT_EQ(f.at(1, 3), 110);
    // Source (3,2) holds 15 and (4,2) holds 16.
    EXPECT_EQ(f.at(0, 4), 115);
    EXPECT_EQ(f.at(1, 4), 116);
    // Only three pixels change: of the four in the frame, (0,3) is keyed.
    EXPECT_EQ(f.count(250), 25 - 3);
    // A part outside the image or with a negative origin draws nothing.
    Frame g(5, 5, 250);
    fb = g.fb();
    // 4 + 3 passes the image width of 6; the next calls use a negative origin, a zero width and a
    // null image.
    hud_fb_blit_sub(&fb, 0, 0, &img, 4, 0, 3, 1, lut, nullptr);
    hud_fb_blit_sub(&fb, 0, 0, &img, -1, 0, 2, 1, lut, nullptr);
    hud_fb_blit_sub(&fb, 0, 0, &img, 0, 0, 0, 1, lut, nullptr);
    hud_fb_blit_sub(&fb, 0, 0, nullptr, 0, 0, 1, 1, lut, nullptr);
    EXPECT_EQ(g.count(250), 25);
}

// --- scaled blit --------------------------------------------------------------

TEST(BlitSprite, FollowsTheFloorFormula) {
    std::mt19937 rng(11);
    std::vector<uint8_t> pix(97 * 61);
    for (size_t i = 0; i < pix.size(); ++i) pix[i] = uint8_t(rng());
    toskavel_indexed_image img{97, 61, pix.data(), {}};
    uint8_t key[256] = {};
    for (int i = 0; i < 256; i += 7) key[i] = 1;
    // Destinations range over -40..120, putting parts inside, across and beyond the 100 x 80
    // frame.
    std::uniform_int_distribution<int> d(-40, 120), sz(1, 150), s(0, 60);
    for (int round = 0; round < 300; ++round) {
        const int64_t dx = d(rng), dy = d(rng), dw = sz(rng), dh = sz(rng);
        const int64_t sx = s(rng) % 97, sy = s(rng) % 61;
        // sw is at most 97 - sx, so the part never passes the image's right edge.
        const int64_t sw = 1 + int64_t(rng()) % (97 - sx), sh = 1 + int64_t(rng()) % (61 - sy);
        const bool use_key = round % 2;
        Frame f(100, 80, 254);
        toskavel_fb fb = f.fb();
        toskavel_fb_target t;
        // The clip rectangle shrinks by round-dependent margins: up to 12 left, 6 top, 10 right, 4
        // bottom.
        const int cx0 = round % 13, cy0 = round % 7, cx1 = 100 - round % 11, cy1 = 80 - round % 5;
        ASSERT_EQ(fb_target_make(&fb, cx0, cy0, cx1 - cx0, cy1 - cy0, &t), 1);
        fb_blit_sprite(&t, dx, dy, dw, dh, &img, sx, sy, sw, sh, nullptr, use_key ? key : nullptr);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                uint8_t want = 254;
                // A pixel is drawn only inside both the clip rectangle and the destination
                // rectangle.
                if (x >= cx0 && x < cx1 && y >= cy0 && y < cy1 && x >= dx && x < dx + dw && y >= dy && y < dy + dh) {
                    // Floor formula: source column sx + (x-dx)*sw/dw with nonnegative terms; e.g.
                    // sw 10, dw 4, x-dx 3 gives 30/4 = 7.
                    const uint8_t p = pix[size_t(sy + (y - dy) * sh / dh) * 97 + size_t(sx + (x - dx) * sw / dw)];
                    // Keyed pixels leave the fill 254 showing.
                    if (!use_key || !key[p]) want = p;
                }
                ASSERT_EQ(f.at(x, y), want) << "round " << round << " at " << x << "," << y;
            }
    }
}

TEST(BlitSprite, HalfAndDoubleOfACell) {
    std::vector<uint8_t> pix(48 * 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) pix[y * 48 + x] = uint8_t(x + 50 * (y % 4));
    toskavel_indexed_image img{48, 48, pix.data(), {}};
    uint8_t lut[256];
    for (int i = 0; i < 256; ++i) lut[i] = uint8_t(255 - i);
    Frame f(96, 96);
    toskavel_fb fb = f.fb();
    toskavel_fb_target t;
    fb_target_make(&fb, 0, 0, 96, 96, &t);
    // Halving: 48 columns into 24 picks column 2x, through the inverting table.
    fb_blit_sprite(&t, 0, 0, 24, 24, &img, 0, 0, 48, 48, lut, nullptr);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) ASSERT_EQ(f.at(x, y), 255 - pix[(2 * y) * 48 + 2 * x]);
    // Doubling with no table or key: column x*48/96 = x/2, rewriting the whole frame.
    fb_blit_sprite(&t, 0, 0, 96, 96, &img, 0, 0, 48, 48, nullptr, nullptr);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) ASSERT_EQ(f.at(x, y), pix[(y / 2) * 48 + x / 2]);
}

TEST(BlitSprite, RefusesBadPartsAndHugeDestinations) {
    std::vector<uint8_t> pix(16, 5);
    toskavel_indexed_image img{4, 4, pix.data(), {}};
    Frame f(8, 8);
    toskavel_fb fb = f.fb();
    toskavel_fb_target t;
    fb_target_make(&fb, 0, 0, 8, 8, &t);
    // 1 + 4 passes the image width 4; following calls try a negative sy, zero dw, zero sw, a
    // destination at the frame's right edge and a null target.
    fb_blit_sprite(&t, 0, 0, 4, 4, &img, 1, 0, 4, 4, nullptr, nullptr);
    fb_blit_sprite(&t, 0, 0, 4, 4, &img, 0, -1, 4, 4, nullptr, nullptr);
    fb_blit_sprite(&t, 0, 0, 0, 4, &img, 0, 0, 4, 4, nullptr, nullptr);
    fb_blit_sprite(&t, 0, 0, 4, 4, &img, 0, 0, 0, 4, nullptr, nullptr);
    fb_blit_sprite(&t, 8, 0, 4, 4, &img, 0, 0, 4, 4, nullptr, nullptr);
    fb_blit_sprite(nullptr, 0, 0, 4, 4, &img, 0, 0, 4, 4, nullptr, nullptr);
    EXPECT_EQ(f.count(0), 64);
    // A destination of 2^62 pixels placed far to the left: the visible part
    // takes the last source column, computed without overflow.
    for (int i = 0; i < 16; ++i) pix[i] = uint8_t(i % 4);
    const int64_t huge = int64_t(1) << 62;
    // The destination ends at x = 8, so the visible columns are its last eight; (x-dx)*4 reaches
    // 2^64, past int64, yet each must map to source column 3.
    fb_blit_sprite(&t, 8 - huge, 0, huge, 8, &img, 0, 0, 4, 4, nullptr, nullptr);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(f.at(x, 0), 3);
    // Only completion is checked for a destination whose end overflows.
    fb_blit_sprite(&t, INT64_MAX - 2, 0, INT64_MAX, 8, &img, 0, 0, 4, 4, nullptr, nullptr);
}

TEST(FbTarget, IntersectsWithTheFrame) {
    Frame f(100, 50);
    toskavel_fb fb = f.fb();
    toskavel_fb_target t;
    // (-10,40) with 30 x 30 intersected with 100 x 50 gives columns 0..19 and rows 40..49.
    ASSERT_EQ(fb_target_make(&fb, -10, 40, 30, 30, &t), 1);
    EXPECT_EQ(t.x0, 0);
    EXPECT_EQ(t.x1, 20);
    EXPECT_EQ(t.y0, 40);
    EXPECT_EQ(t.y1, 50);
    // A fill through the target is clipped to it: 20 x 10 = 200 pixels.
    fb_fill(&t, -100, -100, 1000, 1000, 1);
    EXPECT_EQ(f.count(1), 200);
    // Starting at the right edge, a zero width and an INT64_MAX origin each leave no area and
    // return 0.
    EXPECT_EQ(fb_target_make(&fb, 100, 0, 5, 5, &t), 0);
    EXPECT_EQ(fb_target_make(&fb, 0, 0, 0, 5, &t), 0);
    EXPECT_EQ(fb_target_make(&fb, INT64_MAX, 0, INT64_MAX, 5, &t), 0);
}

// --- font -----------------------------------------------------------------------

// The glyph rows of the font's table, as hexadecimal rows.
std::vector<std::string> glyph_bits(const Frame& f, int x0, int y0) {
    // Reads the 5 x 7 cell at (x0,y0); any nonzero pixel reads as '#'.
    std::vector<std::string> rows;
    for (int r = 0; r < 7; ++r) {
        std::string s;
        for (int c = 0; c < 5; ++c) s += f.at(x0 + c, y0 + r) ? '#' : '.';
        rows.push_back(s);
    }
    return rows;
}

std::vector<std::string> rows_of(std::initializer_list<int> hex) {
    std::vector<std::string> rows;
    for (int h : hex) {
        std::string s;
        // Bit 4 is the leftmost column, so 0x0e reads ".###.".
        for (int c = 0; c < 5; ++c) s += (h >> (4 - c)) & 1 ? '#' : '.';
        rows.push_back(s);
    }
    return rows;
}

TEST(Font, GlyphsFromTheTable) {
    struct Case {
        const char* text;
        std::initializer_list<int> rows;
    } cases[] = {
        {"A", {0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}}, {"g", {0x0e, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0f}},
        {"0", {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}}, {"Q", {0x0e, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0d}},
        {"/", {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}}, {"?", {0x0e, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
        {"3", {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e}}, {"w", {0x11, 0x11, 0x11, 0x15, 0x15, 0x1b, 0x11}},
    };
    for (const Case& c : cases) {
        Frame f(12, 9);
        toskavel_fb fb = f.fb();
        // Text at (1,1) in a 12 x 9 frame leaves a margin round one glyph.
        hud_draw_text(&fb, 1, 1, c.text, 1);
        EXPECT_EQ(glyph_bits(f, 1, 1), rows_of(c.rows)) << c.text;
    }
}

TEST(Font, TheHudsPunctuationIsDrawn) {
    // "IRE %d > %d", "RUIN AT %d,%d" and "< 8 SIDES >" need the first three;
    // "LOW (15%)", folder names and a sides' possessive the others.
    for (char c : {',', '<', '>', '%', '_', '\''}) {
        Frame f(8, 9);
        toskavel_fb fb = f.fb();
        const char text[2] = {c, 0};
        hud_draw_text(&fb, 1, 1, text, 1);
        EXPECT_GT(f.count(1), 2) << c;
    }
    // '<' and '>' are mirror images of each other.
    Frame a(8, 9), b(8, 9);
    toskavel_fb fa = a.fb(), fbb = b.fb();
    hud_draw_text(&fa, 0, 0, "<", 1);
    hud_draw_text(&fbb, 0, 0, ">", 1);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(a.at(x, y), b.at(4 - x, y));
    // The underscore is the bottom row alone, all five columns.
    Frame u(8, 9);
    toskavel_fb fu = u.fb();
    hud_draw_text(&fu, 0, 0, "_", 1);
    // Row 6 is the cell's bottom row; the count below shows nothing else is set.
    for (int x = 0; x < 5; ++x) EXPECT_EQ(u.at(x, 6), 1) << x;
    EXPECT_EQ(u.count(1), 5);
}

// A random map is named "Random Continents #271": the number sign is two
// upright strokes crossed by two bars, drawn here by hand.
TEST(Font, TheNumberSign) {
    const std::vector<std::string> expected = {
        ".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#.",
    };
    Frame f(40, 9);
    toskavel_fb fb = f.fb();
    // Glyphs advance six pixels, five columns and a gap, so N, '#' and 1 start at 1, 7 and 13,
    // with gaps at columns 6 and 12.
    hud_draw_text(&fb, 1, 1, "N#1", 1);
    EXPECT_EQ(glyph_bits(f, 7, 1), expected);
    // It keeps to its cell: the columns between it and its neighbours stay clear.
    for (int y = 0; y < 9; ++y) {
        EXPECT_EQ(f.at(6, y), 0) << y;
        EXPECT_EQ(f.at(12, y), 0) << y;
    }
    EXPECT_EQ(glyph_bits(f, 13, 1), rows_of({0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}));
}

TEST(Font, LowerCaseUnknownAndHighBytes) {
    Frame up(30, 9), low(30, 9);
    toskavel_fb fu = up.fb(), fl = low.fb();
    hud_draw_text(&fu, 0, 0, "AB", 1);
    hud_draw_text(&fl, 0, 0, "ab", 1);
    // Lower-case a and b must draw exactly as A and B.
    EXPECT_EQ(up.px, low.px);

    // '@' and bytes 128..255 draw nothing but advance 6 pixels.
    Frame f(40, 9);
    toskavel_fb fb = f.fb();
    // Four blank glyphs take 4 x 6 = 24 columns, so 'I' starts at 24.
    const char text[] = {'@', char(0xC9), char(0xFF), char(0x80), 'I', 0};
    hud_draw_text(&fb, 0, 0, text, 1);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 24; ++x) EXPECT_EQ(f.at(x, y), 0);
    EXPECT_EQ(glyph_bits(f, 24, 0), rows_of({0x0e, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}));
    for (int c = 128; c < 256; ++c) {
        // Every high byte's glyph must be seven zero rows.
        const uint8_t* g = toskavel_hud_font_glyph(uint8_t(c));
        for (int r = 0; r < 7; ++r) ASSERT_EQ(g[r], 0) << c;
    }
    // Two 5-column glyphs with one gap between and none after give 11; empty and null text give 0.
    EXPECT_EQ(toskavel_hud_font_width("AB"), 11);
    EXPECT_EQ(toskavel_hud_font_width(""), 0);
    EXPECT_EQ(toskavel_hud_font_width(nullptr), 0);
}

TEST(Font, PublicTextAndItsPitchRule) {
    Frame f(640, 10);
    // Width 640, height 10, pitch 0; the first H starts at 636, so columns 636..639 show and the
    // second H at 642 is off the frame.
    toskavel_hud_font_text(f.px.data(), 640, 10, 0, 636, 1, "HH", 2);  // second glyph falls off
    // H's left stem gives 7 pixels and its full bar row 3 more in visible columns 1..3; the right
    // stem is cut off.
    EXPECT_EQ(f.count(2), 7 + 3);  // the visible four columns of H: the left stem and the bar
    Frame g(640, 10);
    // Pitch 320 below the width, pitch -1, zero width, null pixels and null text each draw
    // nothing.
    toskavel_hud_font_text(g.px.data(), 640, 10, 320, 0, 0, "H", 2);
    toskavel_hud_font_text(g.px.data(), 640, 10, -1, 0, 0, "H", 2);
    toskavel_hud_font_text(g.px.data(), 0, 10, 0, 0, 0, "H", 2);
    toskavel_hud_font_text(nullptr, 640, 10, 0, 0, 0, "H", 2);
    toskavel_hud_font_text(g.px.data(), 640, 10, 0, 0, 0, nullptr, 2);
    EXPECT_EQ(g.count(2), 0);
    // A wider pitch puts the rows that far apart.
    std::vector<uint8_t> wide(20 * 8, 0);
    // Width 10, height 8, pitch 20: the rows of 'L' land 20 bytes apart.
    toskavel_hud_font_text(wide.data(), 10, 8, 20, 0, 0, "L", 3);
    for (int y = 0; y < 7; ++y) EXPECT_EQ(wide[y * 20], 3);
    // L's bottom row runs to column 4.
    EXPECT_EQ(wide[6 * 20 + 4], 3);
    // Bytes 10..19 of each row lie beyond the width and must stay 0.
    for (int y = 0; y < 8; ++y)
        for (int x = 10; x < 20; ++x) EXPECT_EQ(wide[y * 20 + x], 0);
}

}  // namespace
