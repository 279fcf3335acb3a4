// The map renderer and the redraw scheduler against a plain 640 x 480
// memcpy measured in the same run:
//   - a 640 x 480 frame at tile 48 with every sprite sheet on a 256 x 255 map
//     and on a 32 x 32 map (the time must not depend on the map's size);
//   - the worst case of the run scan (all tiles equal, tile 16);
//   - the flat mode at tile 1;
//   - marking a rectangle with 0 to 8 rectangles already stored.
// Sheets and maps are made here with the sizes and key density of real art.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "lib/draw/fb.h"
#include "lib/draw/redraw.h"
#include "lib/frontend/map_render.h"

namespace {

struct Image {
    std::vector<uint8_t> px;
    toskavel_indexed_image img{};
    Image(int w, int h, uint32_t seed, int keyed_percent) : px(size_t(w) * h) {
        std::mt19937 rng(seed);
        for (auto& p : px) p = (int(rng() % 100) < keyed_percent) ? 255 : uint8_t(1 + rng() % 200);
        img.width = uint16_t(w);
        img.height = uint16_t(h);
        img.pixels = px.data();
    }
};

struct World {
    std::vector<uint8_t> cells;
    toskavel_map map{};
    std::vector<uint8_t> city_recs, ruin_recs, site_recs;
    toskavel_placement_table cities{}, ruins{}, sites{};
    std::vector<std::unique_ptr<Image>> images;
    std::unique_ptr<toskavel_map_sprites> sp = std::make_unique<toskavel_map_sprites>();
    std::vector<uint8_t> terrcol;
    toskavel_terrcol tc{};
    toskavel_map_render_ctx ctx{};

    const toskavel_indexed_image* add(int w, int h, int keyed) {
        images.push_back(std::make_unique<Image>(w, h, uint32_t(images.size()), keyed));
        return &images.back()->img;
    }

    // equal: every tile the same look (the run scan's worst case).
    World(uint16_t w, uint16_t h, bool equal) {
        uint16_t stride = 1;
        while (stride < w) stride = uint16_t(stride * 2);
        cells.assign(size_t(stride) * h * 10, 0);
        std::mt19937 rng_engine(5);
        auto rng = [&rng_engine] { return uint32_t(rng_engine()); };
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t* c = &cells[(size_t(y) * stride + x) * 10];
                const uint32_t t = equal ? 0 : (x / 5 + y / 4 + rng() % 2) % 11;
                c[0] = uint8_t(t | (equal ? 0 : (rng() % 3) << 5));
                c[1] = uint8_t(t);
                if (!equal && rng() % 9 == 0) c[3] = 1, c[9] = uint8_t(0x20 | (rng() % 4));
            }
        map.width = w, map.height = h, map.stride = stride, map.cells = cells.data(), map.cell_bytes = cells.size();
        // Placements in proportion to the map: a city every 80 tiles, a ruin
        // and a site every 250.
        auto table = [&](std::vector<uint8_t>& recs, toskavel_placement_table& t, uint16_t size, uint16_t xo,
                         uint16_t yo, uint32_t every) {
            const uint32_t n = uint32_t(w) * h / every + 1;
            recs.assign(size_t(n) * size, 0);
            for (uint32_t i = 0; i < n; ++i) {
                uint8_t* r = &recs[size_t(i) * size];
                const uint16_t x = uint16_t(rng() % (w - 1)), y = uint16_t(rng() % (h - 1));
                r[xo] = uint8_t(x), r[xo + 1] = uint8_t(x >> 8), r[yo] = uint8_t(y), r[yo + 1] = uint8_t(y >> 8);
                if (size == 208) r[166] = uint8_t(i % 4), r[168] = uint8_t(i % 4), r[169] = uint8_t(i % 9);
            }
            t.records = recs.data(), t.count = uint16_t(n), t.record_size = size, t.x_offset = xo, t.y_offset = yo;
        };
        table(city_recs, cities, 208, 162, 164, 80);
        table(ruin_recs, ruins, 192, 148, 150, 250);
        table(site_recs, sites, 154, 148, 150, 250);
        // In view from the top-left: a few of each, placed by hand.
        auto put = [](std::vector<uint8_t>& recs, uint16_t size, uint16_t xo, uint32_t i, uint8_t x, uint8_t y) {
            if (recs.size() < size_t(i + 1) * size) return;
            recs[size_t(i) * size + xo] = x, recs[size_t(i) * size + xo + 1] = 0;
            recs[size_t(i) * size + xo + 2] = y, recs[size_t(i) * size + xo + 3] = 0;
        };
        put(city_recs, 208, 162, 0, 2, 2), put(city_recs, 208, 162, 1, 8, 5);
        put(ruin_recs, 192, 148, 0, 5, 1), put(site_recs, 154, 148, 0, 11, 7);

        for (uint32_t i = 0; i < 23; ++i) {
            sp->terrain[i].image = i < 8 ? add(864, 432, 0) : add(384, 192, 0);
            for (int k = 0; k < 256; ++k) sp->terrain[i].lut[k] = uint8_t(k ^ 1);
        }
        auto keyed = [](toskavel_sheet& sheet, const toskavel_indexed_image* image) {
            sheet.image = image;
            for (int k = 0; k < 256; ++k) sheet.lut[k] = uint8_t(k ^ 2), sheet.key[k] = k == 0 || k == 255;
        };
        keyed(sp->road, add(384, 192, 70));
        for (uint32_t i = 0; i < 4; ++i) keyed(sp->city[i], add(630, 450, 40));
        for (uint32_t i = 0; i < 8; ++i) keyed(sp->ruin[i], add(176, 90, 50));
        for (uint32_t i = 0; i < 8; ++i) keyed(sp->site[i], add(96, 48, 50));
        sp->have_terrain = 1;
        terrcol.assign(1942, 0);
        for (uint32_t r = 0; r < 23; ++r)
            for (uint32_t s = 0; s < 7; ++s) terrcol[8 + r * 84 + 2 * s] = uint8_t(10 + r * 7 + s);
        toskavel_terrcol_parse(terrcol.data(), terrcol.size(), &tc);
        ctx.map = &map, ctx.terrain_colours = &tc, ctx.cities = &cities, ctx.ruins = &ruins, ctx.sites = &sites;
        ctx.sprites = sp.get();
    }
};

std::vector<uint8_t>& frame() {
    static std::vector<uint8_t> f(640 * 480);
    return f;
}

void BM_Memcpy640x480(benchmark::State& state) {
    std::vector<uint8_t> src(640 * 480, 7);
    for (auto _ : state) {
        std::memcpy(frame().data(), src.data(), src.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy640x480);

void render_bench(benchmark::State& state, uint16_t w, uint16_t h, bool equal, uint32_t tile, bool sprites) {
    World world(w, h, equal);
    if (!sprites) world.ctx.sprites = nullptr;
    toskavel_map_view v;
    toskavel_map_view_init(&v, 640, 480, tile);
    for (auto _ : state) {
        toskavel_map_render(&v, &world.ctx, frame().data(), 640, 480, 0, 0);
        benchmark::ClobberMemory();
    }
}

void BM_SpritesTile48_Map256x255(benchmark::State& s) { render_bench(s, 256, 255, false, 48, true); }
void BM_SpritesTile48_Map32x32(benchmark::State& s) { render_bench(s, 32, 32, false, 48, true); }
void BM_RunScanWorst_Tile16(benchmark::State& s) { render_bench(s, 256, 255, true, 16, true); }
void BM_FlatTile1_Map256x255(benchmark::State& s) { render_bench(s, 256, 255, false, 1, false); }
BENCHMARK(BM_SpritesTile48_Map256x255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesTile48_Map32x32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunScanWorst_Tile16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatTile1_Map256x255)->Unit(benchmark::kMicrosecond);

void BM_Minimap160x200(benchmark::State& state) {
    World world(256, 255, false);
    toskavel_map_view v;
    toskavel_map_view_init(&v, 640, 480, 48);
    const toskavel_minimap_rect r{472, 8, 160, 200, 4, 1};
    for (auto _ : state) {
        toskavel_map_render_minimap(&v, &world.ctx, nullptr, &r, frame().data(), 640, 480);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Minimap160x200)->Unit(benchmark::kMicrosecond);

// One mark into a scheduler already holding n disjoint rectangles.
void BM_MarkRect(benchmark::State& state) {
    const int n = int(state.range(0));
    toskavel_redraw base;
    toskavel_redraw_config c{640, 480, 0};
    toskavel_redraw_init(&base, &c);
    for (int i = 0; i < n; ++i) toskavel_redraw_mark_rect(&base, 70 * i, 10, 20, 20);
    toskavel_redraw r;
    for (auto _ : state) {
        r = base;  // a copy of the 176-byte record each time (the ninth mark rewrites it)
        toskavel_redraw_mark_rect(&r, 300, 300, 30, 30);
        benchmark::DoNotOptimize(r.rect_count);
    }
}
BENCHMARK(BM_MarkRect)->DenseRange(0, 8);

}  // namespace

BENCHMARK_MAIN();
