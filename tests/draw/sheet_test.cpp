// The sheet record: its lookup table against a screen palette that is a
// known permutation of the picture's, its key against the rule written
// here, and its blit against the per-pixel keyed model with the runs found,
// with no store, and with a store too full to take them.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "lib/draw/sheet.h"

namespace {

constexpr int kW = 40, kH = 30, kFrameW = 64, kFrameH = 48;

// Distinct colours, none of them chroma, except where a test sets one.
void plain_palette(uint8_t* pal) {
    for (int i = 0; i < 256; ++i) pal[3 * i] = uint8_t(i), pal[3 * i + 1] = uint8_t(255 - i), pal[3 * i + 2] = 100;
}

struct Picture {
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(kW) * kH);
    toskavel_indexed_image img{};
    Picture() {
        std::mt19937 rng(7);
        for (auto& p : px) p = uint8_t(rng() % 3 == 0 ? 0 : rng() % 40);
        img.width = kW, img.height = kH, img.pixels = px.data();
        plain_palette(img.palette);
        // Index 9 is near magenta: keyed wherever a key is built.
        img.palette[27] = 250, img.palette[28] = 4, img.palette[29] = 252;
    }
};

std::vector<uint8_t> model_blit(const Picture& p, const uint8_t* lut, const uint8_t* key, int dx, int dy) {
    std::vector<uint8_t> frame(size_t(kFrameW) * kFrameH, 200);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int fx = dx + x, fy = dy + y;
            const uint8_t v = p.px[size_t(y) * kW + x];
            if (fx < 0 || fy < 0 || fx >= kFrameW || fy >= kFrameH || key[v]) continue;
            frame[size_t(fy) * kFrameW + fx] = lut[v];
        }
    return frame;
}

TEST(Sheet, LookupTableFollowsTheScreenPalette) {
    Picture p;
    // The screen holds the picture's colour i at index 255 - i.
    uint8_t screen[768];
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) screen[3 * (255 - i) + c] = p.img.palette[3 * i + c];
    toskavel_sheet sheet{};
    toskavel_sheet_take(&sheet, &p.img, screen);
    EXPECT_EQ(sheet.image, &p.img);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(sheet.lut[i], 255 - i) << i;
    // Without a screen palette the picture's indices stay.
    toskavel_sheet_take(&sheet, &p.img, nullptr);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(sheet.lut[i], i) << i;
}

TEST(Sheet, KeyTakesZeroTheIndexAndChromaColours) {
    Picture p;
    struct Case {
        int include_zero;
        uint32_t index;
    };
    for (const Case c : {Case{0, 14}, Case{1, 14}, Case{1, 256}, Case{0, 300}}) {
        toskavel_sheet sheet{};
        toskavel_sheet_take(&sheet, &p.img, nullptr);
        toskavel_sheet_key(&sheet, c.include_zero, c.index);
        for (uint32_t i = 0; i < 256; ++i) {
            const bool want = (i == 0 && c.include_zero) || i == c.index || i == 9;
            ASSERT_EQ(sheet.key[i], want ? 1 : 0) << i << " zero " << c.include_zero << " index " << c.index;
        }
    }
}

TEST(Sheet, EmptySheetIsLeftAlone) {
    toskavel_sheet sheet{};
    sheet.lut[3] = 77;
    toskavel_sheet_take(&sheet, nullptr, nullptr);
    toskavel_sheet_key(&sheet, 1, 5);
    auto store = std::make_unique<toskavel_fb_run_store>();
    EXPECT_EQ(toskavel_sheet_find_runs(&sheet, store.get()), 0);
    EXPECT_EQ(store->run_count, 0u);
    EXPECT_EQ(sheet.image, nullptr);
    EXPECT_EQ(sheet.lut[3], 77);
    EXPECT_EQ(sheet.key[5], 0);
    std::vector<uint8_t> frame(size_t(kFrameW) * kFrameH, 200);
    const toskavel_fb fb{frame.data(), kFrameW, kFrameH, 0};
    toskavel_sheet_blit(&fb, 0, 0, &sheet, 0, 0, 4, 4, store.get());
    EXPECT_EQ(frame, std::vector<uint8_t>(size_t(kFrameW) * kFrameH, 200));
}

TEST(Sheet, BlitMatchesTheKeyedModelWithAndWithoutRuns) {
    Picture p;
    uint8_t screen[768];
    plain_palette(screen);
    for (int i = 0; i < 256; ++i) std::swap(screen[3 * i], screen[3 * i + 1]);
    enum Store { none, room, full };
    for (const Store kind : {none, room, full}) {
        SCOPED_TRACE(kind);
        auto store = std::make_unique<toskavel_fb_run_store>();
        if (kind == full) store->row_count = TOSKAVEL_FB_RUN_ROWS_MAX - 2;
        toskavel_sheet sheet{};
        toskavel_sheet_take(&sheet, &p.img, screen);
        toskavel_sheet_key(&sheet, 1, 14);
        const int found = kind == none ? 0 : toskavel_sheet_find_runs(&sheet, store.get());
        EXPECT_EQ(found, kind == room ? 1 : 0);
        EXPECT_EQ(sheet.runs.pixels != nullptr, kind == room);
        for (const auto& at : {std::pair{3, 5}, std::pair{-7, -4}, std::pair{40, 30}}) {
            std::vector<uint8_t> frame(size_t(kFrameW) * kFrameH, 200);
            const toskavel_fb fb{frame.data(), kFrameW, kFrameH, 0};
            toskavel_sheet_blit(&fb, at.first, at.second, &sheet, 0, 0, kW, kH, kind == none ? nullptr : store.get());
            EXPECT_EQ(frame, model_blit(p, sheet.lut, sheet.key, at.first, at.second)) << at.first << "," << at.second;
        }
    }
}

}  // namespace
