// Blits through opaque runs against the per-pixel keyed blit they replace,
// written here as the model: whole frames compared over random sheets of
// every key density, key tables with one, several, all or no keyed
// indices, recolour tables and none, parts of the sheet at its edges, and
// destinations clipped at every edge of a frame with a wider pitch.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "lib/draw/fb.h"

namespace {

// The keyed blit as first written: every pixel of the part looked up in the
// key, kept ones copied through the table.
void model_blit(std::vector<uint8_t>& frame, int fw, int fh, int pitch, int64_t dx, int64_t dy,
                const toskavel_indexed_image& img, int64_t sx, int64_t sy, int64_t w, int64_t h, const uint8_t* lut,
                const uint8_t* key) {
    for (int64_t y = 0; y < h; ++y) {
        for (int64_t x = 0; x < w; ++x) {
            const int64_t fx = dx + x, fy = dy + y;
            if (fx < 0 || fy < 0 || fx >= fw || fy >= fh) continue;
            const uint8_t p = img.pixels[(sy + y) * img.width + sx + x];
            if (key[p]) continue;
            frame[fy * pitch + fx] = lut ? lut[p] : p;
        }
    }
}

struct Sheet {
    std::vector<uint8_t> px;
    toskavel_indexed_image img{};
    Sheet(int w, int h, std::mt19937& rng, int keyed_percent, int run_length) : px(size_t(w) * h) {
        // Stretches of one kind, so runs of many lengths occur.
        std::uniform_int_distribution<int> pct(0, 99), len(1, run_length), index(0, 255);
        for (size_t i = 0; i < px.size();) {
            const bool keyed = pct(rng) < keyed_percent;
            const int n = len(rng);
            for (int k = 0; k < n && i < px.size(); ++k, ++i)
                px[i] = keyed ? uint8_t(rng() % 3 == 0 ? 0 : 14) : uint8_t(16 + index(rng) % 240);
        }
        img.width = uint16_t(w);
        img.height = uint16_t(h);
        img.pixels = px.data();
    }
};

TEST(FbRuns, BlitsMatchThePerPixelKeyedModel) {
    std::mt19937 rng(3);
    constexpr int fw = 200, fh = 150, pitch = 208;
    struct Density {
        int keyed_percent, run_length;
    };
    const Density densities[] = {{0, 1}, {100, 1}, {50, 1}, {80, 12}, {20, 30}, {60, 4}};
    for (const Density& d : densities) {
        Sheet sheet(150, 110, rng, d.keyed_percent, d.run_length);
        // Key tables: index 0 and 14 (the sheet's keyed pixels), only 14,
        // also some drawn indices, every index, none.
        std::array<std::array<uint8_t, 256>, 5> keys{};
        keys[0][0] = keys[0][14] = 1;
        keys[1][14] = 1;
        keys[2][0] = keys[2][14] = 1;
        for (int i = 16; i < 256; i += 7) keys[2][i] = 1;
        keys[3].fill(1);
        uint8_t lut[256];
        for (int i = 0; i < 256; ++i) lut[i] = uint8_t(rng());
        for (const auto& key : keys) {
            auto store = std::make_unique<toskavel_fb_run_store>();
            toskavel_fb_sheet_runs runs{};
            ASSERT_EQ(fb_runs_build(store.get(), &sheet.img, key.data(), &runs), 1);
            for (int trial = 0; trial < 60; ++trial) {
                const int64_t w = 1 + rng() % 60, h = 1 + rng() % 60;
                const int64_t sx = rng() % (150 - w + 1), sy = rng() % (110 - h + 1);
                // Whole inside, and across or beyond every edge.
                const int64_t dx = int64_t(rng() % (fw + 2 * w)) - w, dy = int64_t(rng() % (fh + 2 * h)) - h;
                const uint8_t* table = trial % 3 == 0 ? nullptr : lut;
                std::vector<uint8_t> got(size_t(pitch) * fh), want;
                for (uint8_t& p : got) p = uint8_t(rng());
                want = got;
                const toskavel_fb fb{got.data(), fw, fh, pitch};
                hud_fb_blit_runs(&fb, dx, dy, &sheet.img, sx, sy, w, h, table, key.data(), store.get(), &runs);
                model_blit(want, fw, fh, pitch, dx, dy, sheet.img, sx, sy, w, h, table, key.data());
                ASSERT_TRUE(got == want) << "keyed " << d.keyed_percent << "% part " << sx << "," << sy << " " << w
                                         << "x" << h << " at " << dx << "," << dy;
            }
        }
    }
}

TEST(FbRuns, FullStoresAndOtherImagesFallBackToThePixelBlit) {
    std::mt19937 rng(8);
    // Alternating keyed and drawn pixels: 100 runs a row.
    Sheet sheet(200, 40, rng, 0, 1);
    for (size_t i = 0; i < sheet.px.size(); i += 2) sheet.px[i] = 14;
    uint8_t key[256] = {};
    key[14] = 1;
    auto store = std::make_unique<toskavel_fb_run_store>();
    // Fill the store until the sheet no longer fits: the last call leaves
    // the store's counts alone and reports no runs.
    toskavel_fb_sheet_runs runs{};
    int fitted = 0;
    while (fb_runs_build(store.get(), &sheet.img, key, &runs) == 1) ++fitted;
    EXPECT_EQ(fitted, int(TOSKAVEL_FB_RUNS_MAX / 4000));
    EXPECT_EQ(store->run_count, uint32_t(fitted) * 4000u);
    EXPECT_EQ(runs.pixels, nullptr);
    // Too many rows for the row table.
    std::vector<uint8_t> tall_px(size_t(2) * TOSKAVEL_FB_RUN_ROWS_MAX, 5);
    toskavel_indexed_image tall{2, uint16_t(TOSKAVEL_FB_RUN_ROWS_MAX), tall_px.data(), {}};
    auto empty = std::make_unique<toskavel_fb_run_store>();
    EXPECT_EQ(fb_runs_build(empty.get(), &tall, key, &runs), 0);
    EXPECT_EQ(empty->row_count, 0u);
    EXPECT_EQ(fb_runs_build(empty.get(), nullptr, key, &runs), 0);
    EXPECT_EQ(fb_runs_build(empty.get(), &sheet.img, nullptr, &runs), 0);

    // No runs, or runs of another image of the same size: the pixel blit.
    Sheet other(200, 40, rng, 50, 3);
    toskavel_fb_sheet_runs other_runs{};
    ASSERT_EQ(fb_runs_build(empty.get(), &other.img, key, &other_runs), 1);
    const std::array<const toskavel_fb_sheet_runs*, 3> candidates = {nullptr, &runs, &other_runs};
    for (const toskavel_fb_sheet_runs* r : candidates) {
        std::vector<uint8_t> got(64 * 48, 9), want(64 * 48, 9);
        const toskavel_fb fb{got.data(), 64, 48, 0};
        hud_fb_blit_runs(&fb, -3, 5, &sheet.img, 10, 2, 48, 30, nullptr, key, empty.get(), r);
        model_blit(want, 64, 48, 64, -3, 5, sheet.img, 10, 2, 48, 30, nullptr, key);
        EXPECT_TRUE(got == want);
    }
    // Parts outside the sheet and undrawable frames draw nothing.
    std::vector<uint8_t> px(64 * 48, 9);
    const toskavel_fb fb{px.data(), 64, 48, 0};
    hud_fb_blit_runs(&fb, 0, 0, &other.img, 190, 0, 20, 10, nullptr, key, empty.get(), &other_runs);
    hud_fb_blit_runs(&fb, 0, 0, &other.img, 0, -1, 20, 10, nullptr, key, empty.get(), &other_runs);
    const toskavel_fb narrow{px.data(), 64, 48, 10};
    hud_fb_blit_runs(&narrow, 0, 0, &other.img, 0, 0, 20, 10, nullptr, key, empty.get(), &other_runs);
    EXPECT_TRUE(px == std::vector<uint8_t>(64 * 48, 9));
}

// Cells: blits of exactly a registered part walk the cell's own spans; any
// other part, the same part at another size, and cells clipped at every
// edge of the frame must still give the model's frame.
TEST(FbRuns, CellBlitsMatchThePerPixelKeyedModel) {
    std::mt19937 rng(11);
    constexpr int fw = 120, fh = 90, pitch = 128;
    const int densities[][2] = {{0, 1}, {100, 1}, {50, 1}, {80, 12}, {20, 30}};
    for (const auto& d : densities) {
        Sheet sheet(160, 100, rng, d[0], d[1]);
        uint8_t key[256] = {};
        key[0] = key[14] = 1;
        uint8_t lut[256];
        for (int i = 0; i < 256; ++i) lut[i] = uint8_t(rng());
        // A grid of 30 x 30 cells one pixel apart, one cell across another,
        // one wider than the sheet (left out) and a one-pixel cell.
        std::vector<toskavel_fb_rect> cells;
        for (int y = 1; y + 30 <= 100; y += 31)
            for (int x = 1; x + 30 <= 160; x += 31) cells.push_back({x, y, 30, 30});
        cells.push_back({10, 10, 45, 20});
        cells.push_back({150, 0, 20, 20});
        cells.push_back({159, 99, 1, 1});
        auto store = std::make_unique<toskavel_fb_run_store>();
        toskavel_fb_sheet_runs runs{};
        ASSERT_EQ(fb_runs_build_cells(store.get(), &sheet.img, key, cells.data(), uint32_t(cells.size()), &runs), 1);
        EXPECT_EQ(runs.cell_count, cells.size() - 1);
        for (int trial = 0; trial < 400; ++trial) {
            toskavel_fb_rect part = cells[rng() % cells.size()];
            if (part.x + part.w > 160) continue;
            if (trial % 5 == 0) part.w -= part.w > 1 ? 1 : 0;  // not a cell
            const int64_t dx = int64_t(rng() % (fw + 2 * part.w)) - part.w;
            const int64_t dy = int64_t(rng() % (fh + 2 * part.h)) - part.h;
            const uint8_t* table = trial % 3 == 0 ? nullptr : lut;
            std::vector<uint8_t> got(size_t(pitch) * fh), want;
            for (uint8_t& p : got) p = uint8_t(rng());
            want = got;
            const toskavel_fb fb{got.data(), fw, fh, pitch};
            hud_fb_blit_runs(&fb, dx, dy, &sheet.img, part.x, part.y, part.w, part.h, table, key, store.get(), &runs);
            model_blit(want, fw, fh, pitch, dx, dy, sheet.img, part.x, part.y, part.w, part.h, table, key);
            ASSERT_TRUE(got == want) << "keyed " << d[0] << "% part " << part.x << "," << part.y << " " << part.w << "x"
                                     << part.h << " at " << dx << "," << dy;
        }
    }
}

// Cells that do not fit the store leave the sheet its row runs: the store's
// cell and span counts stay, and blits of those parts are still right.
TEST(FbRuns, CellsBeyondTheStoreFallBackToTheRows) {
    std::mt19937 rng(12);
    Sheet sheet(200, 40, rng, 0, 1);
    for (size_t i = 0; i < sheet.px.size(); i += 2) sheet.px[i] = 14;  // 100 spans a row
    uint8_t key[256] = {};
    key[14] = 1;
    // The whole sheet twice: 8000 spans a sheet, so the spans run out
    // before the row runs do.
    const toskavel_fb_rect whole[2] = {{0, 0, 200, 40}, {0, 0, 200, 40}};
    auto store = std::make_unique<toskavel_fb_run_store>();
    toskavel_fb_sheet_runs runs{};
    uint32_t with_cells = 0;
    for (int i = 0; i < 8; ++i) {
        const uint32_t spans_before = store->span_count, cells_before = store->cell_count;
        ASSERT_EQ(fb_runs_build_cells(store.get(), &sheet.img, key, whole, 2, &runs), 1);
        if (runs.cell_count == 2) {
            ++with_cells;
            EXPECT_EQ(store->span_count, spans_before + 8000);
        } else {
            EXPECT_EQ(store->span_count, spans_before);
            EXPECT_EQ(store->cell_count, cells_before);
        }
    }
    EXPECT_EQ(with_cells, TOSKAVEL_FB_SPANS_MAX / 8000);
    EXPECT_EQ(runs.cell_count, 0u);
    std::vector<uint8_t> got(220 * 50, 9), want(220 * 50, 9);
    const toskavel_fb fb{got.data(), 220, 50, 0};
    hud_fb_blit_runs(&fb, 5, 3, &sheet.img, 0, 0, 200, 40, nullptr, key, store.get(), &runs);
    model_blit(want, 220, 50, 220, 5, 3, sheet.img, 0, 0, 200, 40, nullptr, key);
    EXPECT_TRUE(got == want);
    // More cells than the store's table can ever hold: row runs only.
    std::vector<toskavel_fb_rect> many(TOSKAVEL_FB_CELLS_MAX + 1, toskavel_fb_rect{0, 0, 1, 1});
    auto fresh = std::make_unique<toskavel_fb_run_store>();
    ASSERT_EQ(fb_runs_build_cells(fresh.get(), &sheet.img, key, many.data(), uint32_t(many.size()), &runs), 1);
    EXPECT_EQ(runs.cell_count, 0u);
    EXPECT_EQ(fresh->cell_count, 0u);
}

}  // namespace
