/*
 * Tests the view presentation helpers. They fit a 640 × 480 logical frame into an output size and
 * map points between window and logical pixels. They also rescale window points, search a palette
 * for the nearest colour, fill test images and rectangles, step a stick-driven pointer, compare
 * wrapping millisecond stamps and load a PCX file with a fallback path. Most mapping tests get
 * their toskavel_present from fit. Palette search is checked against model_nearest, a separate
 * reference, on seeded random palettes.
 */
#include "engine/view/present.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lib/formats/pcx.h"
#include "lib/formats/vfs.h"
#include "tests/support/files.h"
#include "tests/support/image_bytes.h"

namespace {

// Only the output size, scaling and rotation vary; the logical frame is always 640 × 480. p starts
// zeroed, so any field toskavel_present_fit leaves alone reads as 0.
toskavel_present fit(int32_t ow, int32_t oh, toskavel_scaling scaling = TOSKAVEL_SCALING_NEAREST,
                     int32_t rotation = 0) {
    toskavel_present_params params{640, 480, ow, oh, scaling, rotation};
    toskavel_present p{};
    toskavel_present_fit(&params, &p);
    return p;
}

TEST(Present, FitTable) {
    struct Case {
        int32_t ow, oh;
        toskavel_scaling scaling;
        double scale;
        int32_t sw, sh, ox, oy;
    };
    // Offsets centre the scaled image and are truncated: 1000 − 933 = 67 gives ox 33. Integer
    // scaling of 1920 × 1080 takes floor(min(3, 2.25)) = 2, so 1280 × 960 at ((1920 − 1280) / 2,
    // (1080 − 960) / 2) = (320, 60). With a zero width, (0 − 640) / 2 gives −320.
    const Case cases[] = {
        {1280, 960, TOSKAVEL_SCALING_NEAREST, 2.0, 1280, 960, 0, 0},
        // min(1000/640, 700/480) = 700/480; 640 × 1.4583 = 933.33
        {1000, 700, TOSKAVEL_SCALING_NEAREST, 700.0 / 480.0, 933, 700, 33, 0},
        {1000, 700, TOSKAVEL_SCALING_INTEGER, 1.0, 640, 480, 180, 110},
        {1920, 1080, TOSKAVEL_SCALING_INTEGER, 2.0, 1280, 960, 320, 60},
        // Smaller than the frame: integer scaling keeps 1, the image is cut.
        {320, 240, TOSKAVEL_SCALING_INTEGER, 1.0, 640, 480, -160, -120},
        {320, 240, TOSKAVEL_SCALING_NEAREST, 0.5, 320, 240, 0, 0},
        // A degenerate output keeps scale 1.
        {0, 700, TOSKAVEL_SCALING_NEAREST, 1.0, 640, 480, -320, 110},
    };
    for (const Case& c : cases) {
        const toskavel_present p = fit(c.ow, c.oh, c.scaling);
        EXPECT_DOUBLE_EQ(p.scale, c.scale) << c.ow << "x" << c.oh;
        EXPECT_EQ(p.scaled_width, c.sw) << c.ow << "x" << c.oh;
        EXPECT_EQ(p.scaled_height, c.sh) << c.ow << "x" << c.oh;
        EXPECT_EQ(p.offset_x, c.ox) << c.ow << "x" << c.oh;
        EXPECT_EQ(p.offset_y, c.oy) << c.ow << "x" << c.oh;
        EXPECT_EQ(p.logical_width, 640);
        EXPECT_EQ(p.logical_height, 480);
    }
}

// For fit(1000, 700) the image covers x 33..965 (33 + 933 − 1). A point outside returns 0 but
// still writes the clamped logical position. This holds even at INT32_MAX and INT32_MIN, which
// clamp to 639 and 0.
TEST(Present, OutputToLogicalAtTheEdges) {
    const toskavel_present p = fit(1000, 700);
    int32_t lx = -1, ly = -1;
    EXPECT_EQ(toskavel_present_to_logical(&p, 33, 0, &lx, &ly), 1);
    EXPECT_EQ(lx, 0);
    EXPECT_EQ(ly, 0);
    EXPECT_EQ(toskavel_present_to_logical(&p, 965, 699, &lx, &ly), 1);
    EXPECT_EQ(lx, 639);
    EXPECT_EQ(ly, 479);
    EXPECT_EQ(toskavel_present_to_logical(&p, 966, 699, &lx, &ly), 0);
    EXPECT_EQ(lx, 639);
    EXPECT_EQ(ly, 479);
    EXPECT_EQ(toskavel_present_to_logical(&p, 0, -5, &lx, &ly), 0);
    EXPECT_EQ(lx, 0);
    EXPECT_EQ(ly, 0);
    EXPECT_EQ(toskavel_present_to_logical(&p, INT32_MAX, INT32_MIN, &lx, &ly), 0);
    EXPECT_EQ(lx, 639);
    EXPECT_EQ(ly, 0);
}

// Every logical pixel's centre maps back to that pixel, for every rotation
// and both scalings: the forward and inverse mappings agree.
TEST(Present, WindowAndLogicalAgree) {
    // Sampling every 5th column and 7th row keeps the four rotations × two scalings loop short
    // while still crossing the whole frame.
    for (int32_t rotation = 0; rotation < 4; ++rotation) {
        for (toskavel_scaling scaling : {TOSKAVEL_SCALING_NEAREST, TOSKAVEL_SCALING_INTEGER}) {
            const toskavel_present p = fit(1000, 700, scaling, rotation);
            for (int32_t ly = 0; ly < 480; ly += 7) {
                for (int32_t lx = 0; lx < 640; lx += 5) {
                    int32_t x = 0, y = 0, bx = -1, by = -1;
                    toskavel_present_to_window(&p, lx, ly, &x, &y);
                    ASSERT_EQ(toskavel_present_to_logical(&p, x, y, &bx, &by), 1) << rotation;
                    ASSERT_EQ(bx, lx) << "rotation " << rotation << " scaling " << scaling;
                    ASSERT_EQ(by, ly) << "rotation " << rotation << " scaling " << scaling;
                }
            }
        }
    }
}

TEST(Present, WindowPointsScaleToTheOutput) {
    int32_t x = 100, y = 50;
    // Arguments are window size, then output size. Equal sizes leave the point alone, and doubling
    // both sides doubles it.
    toskavel_present_scale_window_point(800, 600, 800, 600, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    toskavel_present_scale_window_point(800, 600, 1600, 1200, &x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);
    x = 3, y = 3;
    // A zero window width leaves x unchanged instead of dividing by zero.
    toskavel_present_scale_window_point(0, 600, 1600, 1200, &x, &y);
    EXPECT_EQ(x, 3);
    // 2^31 - 1 times 3 / 2 needs 64 bits before it is held to the int range.
    x = INT32_MAX, y = 0;
    toskavel_present_scale_window_point(2, 2, 3, 3, &x, &y);
    EXPECT_EQ(x, INT32_MAX);
}

// An independent nearest search: every entry considered, chroma keys but 0
// dropped, first of the closest kept.
uint8_t model_nearest(const uint8_t* pal, int r, int g, int b) {
    // best starts at −1 but ends as a real index, because entry 0 is never skipped. The strict <
    // keeps the lowest index among equal distances.
    int best = -1;
    long best_d = 0;
    for (int i = 0; i < 256; ++i) {
        const int pr = pal[3 * i], pg = pal[3 * i + 1], pb = pal[3 * i + 2];
        const bool key = (pr >= 248 && pg <= 8 && pb >= 248) || (pg >= 248 && pr <= 20 && pb <= 20);
        if (i != 0 && key) continue;
        const long d = (long)(pr - r) * (pr - r) + (long)(pg - g) * (pg - g) + (long)(pb - b) * (pb - b);
        if (best < 0 || d < best_d) best = i, best_d = d;
    }
    return static_cast<uint8_t>(best);
}

TEST(Present, PaletteNearest) {
    uint8_t pal[768];
    // Every entry but 0 is a magenta key, so every query, even exact magenta, must land on the
    // grey entry 0.
    for (int i = 1; i < 256; ++i) pal[3 * i] = 255, pal[3 * i + 1] = 0, pal[3 * i + 2] = 255;
    pal[0] = pal[1] = pal[2] = 100;
    EXPECT_EQ(toskavel_palette_nearest(pal, 255, 0, 255), 0);
    EXPECT_EQ(toskavel_palette_nearest(pal, 0, 0, 0), 0);

    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed makes each run identical; the comma
    // expression returns bits 16..23 of the new seed.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xff; };
    for (int round = 0; round < 20; ++round) {
        for (uint8_t& v : pal) v = static_cast<uint8_t>(next());
        // A few keys of both kinds and near-keys just outside the bounds.
        const uint8_t keys[][3] = {{255, 0, 255}, {248, 8, 248}, {0, 255, 0},
                                   {20, 248, 20}, {247, 8, 248}, {21, 248, 20}};
        // Keys go to entries 1, 38, 75, 112, 149, 186. The last two, with red 247 and 21, fall
        // just outside the key bounds and must stay selectable.
        for (int k = 0; k < 6; ++k) std::memcpy(pal + 3 * (1 + 37 * k), keys[k], 3);
        for (int q = 0; q < 200; ++q) {
            const uint8_t r = static_cast<uint8_t>(next()), g = static_cast<uint8_t>(next()),
                          b = static_cast<uint8_t>(next());
            ASSERT_EQ(toskavel_palette_nearest(pal, r, g, b), model_nearest(pal, r, g, b));
        }
        // Exact key colours are queried as well, so a key entry that sits at distance 0 must still
        // be passed over.
        for (const auto& k : keys)
            ASSERT_EQ(toskavel_palette_nearest(pal, k[0], k[1], k[2]), model_nearest(pal, k[0], k[1], k[2]));
    }
}

// Every pixel starts at 7, so the checked pixels show that toskavel_test_image_fill overwrote
// them. The fill also sets the frame palette.
TEST(Present, TestImageAndFill) {
    std::vector<uint8_t> pixels(640 * 480, 7);
    toskavel_shell_frame frame{640, 480, pixels.data(), {}};
    toskavel_test_image_fill(&frame);
    EXPECT_EQ(frame.palette[3 * 200], 200);
    EXPECT_EQ(frame.palette[3 * 200 + 1], 55);
    EXPECT_EQ(frame.palette[3 * 200 + 2], 144);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[17 * 640 + 40], (1 ^ 2));
    EXPECT_EQ(pixels[479 * 640 + 639], (29 ^ 39));

    // The rectangle starts at x −5 and runs 100 rows from y 470. Clipping leaves x 0..4, y
    // 470..479, and the loop checks a border around it.
    toskavel_frame_fill_rect(&frame, -5, 470, 10, 100, 9);
    for (int y = 460; y < 480; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool in = y >= 470 && x < 5;
            EXPECT_EQ(pixels[y * 640 + x] == 9, in) << x << "," << y;
        }
    // A zero width, a negative height, a rectangle right of the frame and INT32_MAX coordinates
    // must all leave the frame byte for byte unchanged.
    const std::vector<uint8_t> before = pixels;
    toskavel_frame_fill_rect(&frame, 0, 0, 0, 10, 1);
    toskavel_frame_fill_rect(&frame, 0, 0, 10, -1, 1);
    toskavel_frame_fill_rect(&frame, 700, 0, 10, 10, 1);
    toskavel_frame_fill_rect(&frame, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 1);
    EXPECT_EQ(pixels, before);
}

TEST(Present, StickPointer) {
    // The pointer starts centred with a step clock of 0.
    toskavel_stick_pointer p{320.0f, 240.0f, 320, 240, 0, 0};
    // A deflection of 8500 on both axes is inside the dead zone and reports no move.
    EXPECT_EQ(toskavel_stick_pointer_step(&p, 8500, -8500, 1000, 640, 480), 0);
    // First step: 16 ms at v = (32767 - 8500) / 24267 = 1.
    ASSERT_EQ(toskavel_stick_pointer_step(&p, 32767, 0, 1000, 640, 480), 1);
    EXPECT_NEAR(p.fx, 320.0f + 360.0f * 0.016f, 1e-3);
    EXPECT_EQ(p.x, 325);
    EXPECT_EQ(p.visible, 1u);
    // Less than 8 ms later nothing moves.
    EXPECT_EQ(toskavel_stick_pointer_step(&p, 32767, 0, 1007, 640, 480), 0);
    // 8501 moves by (75 + 285 v) v dt with v = 1/24267.
    const float before = p.fx;
    // The 1007 call did not advance the step clock, so this step spans 20 ms from 1000, not 13.
    ASSERT_EQ(toskavel_stick_pointer_step(&p, 8501, 0, 1020, 640, 480), 1);
    const float v = 1.0f / 24267.0f;
    EXPECT_NEAR(p.fx - before, (75.0f + 285.0f * v) * v * 0.020f, 1e-5);
    // A long pause counts as 50 ms; the pointer stops at the frame's edge.
    for (uint32_t t = 2000; t < 4000; t += 100) toskavel_stick_pointer_step(&p, -32768, 32767, t, 640, 480);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 479);
    // Idle clears the step clock; across the tick's wrap the step is short.
    EXPECT_EQ(toskavel_stick_pointer_step(&p, 0, 0, 5000, 640, 480), 0);
    EXPECT_EQ(p.last_ms, 0u);
    // The step clock is set 16 ms before the 32-bit wrap and the call comes at 0x10, 32 ms later
    // by unsigned subtraction. From the pinned fx of 0 that gives 360 × 0.032.
    p.last_ms = 0xFFFFFFF0u;
    ASSERT_EQ(toskavel_stick_pointer_step(&p, 32767, 0, 0x10u, 640, 480), 1);
    EXPECT_NEAR(p.fx, 360.0f * 0.032f, 1e-3);
}

// A stamp counts as recent when it is less than span ms before now, or ahead of now. Differences
// are taken modulo 2^32, so 0x80000000 against 0x7FFFFFFF is 1 ms.
TEST(Present, TickRecentAcrossZeroAndTheWrap) {
    struct Case {
        uint32_t now, stamp, span;
        int32_t recent;
    } const cases[] = {
        {0, 1, 250, 1},                      // stamped "in the future" right after start
        {0, 0, 250, 1},                      // the same tick
        {249, 0, 250, 1},                    // one short of the quiet time
        {250, 0, 250, 0},                    // exactly the quiet time has passed
        {100000, 100120, 120, 1},            // a later stamp than the clock
        {0x10u, 0xFFFFFFF0u, 250, 1},        // 32 ms across the wrap
        {0x10u, 0xFFFFFFF0u, 32, 0},         // exactly the span across the wrap
        {100000, 1, 250, 0},                 // long ago
        {0x80000000u, 0x7FFFFFFFu, 250, 1},  // half-way round the clock
    };
    for (const Case& c : cases)
        EXPECT_EQ(toskavel_tick_recent(c.now, c.stamp, c.span), c.recent) << c.now << " " << c.stamp << " " << c.span;
}

TEST(Present, StickPointerStampAheadOfTheClockIsNoStep) {
    // A last step stamped at 1005 while now is 1000 must not produce a step, and the pointer must
    // not jump.
    toskavel_stick_pointer p{320.0f, 240.0f, 320, 240, 1, 1005};
    EXPECT_EQ(toskavel_stick_pointer_step(&p, 32767, 0, 1000, 640, 480), 0);
    EXPECT_EQ(p.x, 320);
}

// Main.pcx is found as both ART/MAIN.PCX and art/main.pcx. The fallback is used when the first
// path is missing or null, but not when that file exists and fails to decode. A null vfs returns
// 0.
TEST(Present, PcxPairReadsThePathOrTheFallback) {
    toskavel_test::TempDir dir;
    // A 2 × 2 image stored row by row, so pixels[3] is the bottom-right value 4.
    const toskavel_test::Bytes pcx = toskavel_test::pcx_of({{1, 2}, {3, 4}}).bytes();
    toskavel_test::write_file(dir.path() / "art" / "Main.pcx", pcx.vec());
    toskavel_test::write_file(dir.path() / "art" / "broken.pcx", std::string("not a pcx"));
    toskavel_vfs* index = nullptr;
    ASSERT_EQ(toskavel_vfs_open(&index, dir.str().c_str(), nullptr, nullptr), TOSKAVEL_OK);
    toskavel_indexed_image image{};
    EXPECT_EQ(toskavel_load_pcx_pair(index, "ART/MAIN.PCX", nullptr, &image), 1);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.pixels[3], 4);
    toskavel_pcx_free(&image);
    EXPECT_EQ(toskavel_load_pcx_pair(index, "art/missing.pcx", "art/main.pcx", &image), 1);
    toskavel_pcx_free(&image);
    EXPECT_EQ(toskavel_load_pcx_pair(index, nullptr, "art/main.pcx", &image), 1);
    toskavel_pcx_free(&image);
    // A file that is read but cannot be decoded does not fall back.
    EXPECT_EQ(toskavel_load_pcx_pair(index, "art/broken.pcx", "art/main.pcx", &image), 0);
    // A failed load leaves the image with no pixel buffer, so nothing needs freeing.
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(toskavel_load_pcx_pair(index, "art/missing.pcx", "art/gone.pcx", &image), 0);
    EXPECT_EQ(toskavel_load_pcx_pair(nullptr, "art/main.pcx", nullptr, &image), 0);
    toskavel_vfs_close(index);
}

}  // namespace
