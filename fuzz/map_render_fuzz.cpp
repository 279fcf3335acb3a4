// The map renderer over random map cells, placements, views and origins:
// every write must land inside the frame (ASan guards it on both sides),
// in both the sprite and the flat mode, with the minimap and its pick. The
// cell, placement and colour buffers are kept between inputs (under ASan a
// fresh block per input costs more than the render); the cells end where
// their buffer ends and the bytes before them are poisoned, so a read
// outside the map still stops on either side.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/frontend/map_render.h"

namespace {

constexpr int kW = 96, kH = 72;

struct Fixed {
    std::vector<uint8_t> large, small, city, ruin, narrow_ruin, site;
    toskavel_map_sprites sp;
    std::vector<uint8_t> frame;
    std::vector<uint8_t> cells = std::vector<uint8_t>(32 * 24 * 10);
    std::vector<uint8_t> recs = std::vector<uint8_t>(208 * 6);
    std::vector<uint8_t> tc = std::vector<uint8_t>(1942);
    Fixed()
        : large(864 * 432),
          small(384 * 192),
          city(630 * 450),
          ruin(176 * 90),
          narrow_ruin(100 * 40),
          site(80 * 30),
          frame(kW * kH) {
        for (size_t i = 0; i < large.size(); ++i) large[i] = uint8_t(i * 7);
        for (size_t i = 0; i < small.size(); ++i) small[i] = uint8_t(i * 5);
        for (size_t i = 0; i < city.size(); ++i) city[i] = uint8_t(i * 3);
        for (size_t i = 0; i < ruin.size(); ++i) ruin[i] = uint8_t(i);
        auto img = [this](uint32_t n, std::vector<uint8_t>& px, int w, int h) {
            toskavel_indexed_image& i = sp.pictures[n];
            i.width = uint16_t(w), i.height = uint16_t(h), i.pixels = px.data();
            return &i;
        };
        for (uint32_t i = 0; i < 23; i += 2)
            sp.terrain[i].image = i % 4 ? img(i, small, 384, 192) : img(i, large, 864, 432);
        sp.terrain[5].image = img(5, site, 80, 30);  // a sheet of neither size
        sp.road.image = img(23, small, 384, 192);
        sp.city[1].image = img(24, city, 630, 450);
        sp.city[3].image = img(25, small, 384, 192);  // too small for a city
        sp.ruin[0].image = img(26, ruin, 176, 90);
        sp.ruin[5].image = img(27, narrow_ruin, 100, 40);
        sp.site[2].image = img(28, site, 80, 30);
        for (int k = 0; k < 256; ++k) {
            for (auto& t : sp.terrain) t.lut[k] = uint8_t(k);
            sp.road.lut[k] = uint8_t(k), sp.road.key[k] = k % 3 == 0;
            for (auto& t : sp.city) t.lut[k] = uint8_t(k), t.key[k] = k % 5 == 0;
            for (auto& t : sp.ruin) t.lut[k] = uint8_t(k), t.key[k] = k % 2 == 0;
            for (auto& t : sp.site) t.lut[k] = uint8_t(k), t.key[k] = k % 4 == 0;
        }
        sp.have_terrain = 1;
    }
};

struct Reader {
    const uint8_t* p;
    size_t n;
    uint64_t take(int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | (n ? (--n, *p++) : 0);
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixed fx;
    Reader in{data, size};
    const uint16_t w = uint16_t(1 + in.take(1) % 24), h = uint16_t(1 + in.take(1) % 24);
    uint16_t stride = 1;
    while (stride < w) stride = uint16_t(stride * 2);
    const size_t cells_size = size_t(stride) * h * 10;
    ASAN_UNPOISON_MEMORY_REGION(fx.cells.data(), fx.cells.size());
    uint8_t* const cells = fx.cells.data() + fx.cells.size() - cells_size;
    std::memset(cells, 0, cells_size);
    ASAN_POISON_MEMORY_REGION(fx.cells.data(), fx.cells.size() - cells_size);
    const uint32_t mode = uint32_t(in.take(1));
    const uint32_t tiles[8] = {1, 8, 15, 16, 24, 48, 97, 0xFFFFFFFFu};
    const uint32_t tile = mode & 8 ? uint32_t(in.take(4)) : tiles[mode & 7];
    const int64_t sx = int64_t(in.take(8)), sy = int64_t(in.take(8));
    const int32_t vw = int32_t(in.take(2) % 200) - 10, vh = int32_t(in.take(2) % 200) - 10;
    const int32_t ox = int32_t(in.take(2) % 300) - 150, oy = int32_t(in.take(2) % 300) - 150;
    // The map: the rest of the input, cell by cell (and truncated maps).
    const size_t cell_bytes = mode & 16 ? cells_size : cells_size / 2;
    for (size_t i = 0; i < cell_bytes && in.n; ++i) cells[i] = uint8_t(in.take(1));
    toskavel_map map{};
    map.width = w, map.height = h, map.stride = stride, map.cells = cells, map.cell_bytes = cell_bytes;
    // Placements from the same bytes (coordinates off the map included).
    std::vector<uint8_t>& recs = fx.recs;
    for (auto& b : recs) b = uint8_t(in.take(1));
    toskavel_placement_table cities{recs.data(), 6, 208, 162, 164}, ruins{recs.data(), 6, 192, 148, 150},
        sites{recs.data(), 6, 154, 148, 150};
    toskavel_city_table live{};
    live.count = int32_t(in.take(1) % 4);
    for (int i = 0; i < live.count; ++i) {
        live.cities[i].x = uint16_t(in.take(2)), live.cities[i].y = uint16_t(in.take(2));
        live.cities[i].level = uint8_t(in.take(1)), live.cities[i].owner = uint32_t(in.take(1));
        live.cities[i].fourth = uint8_t(in.take(1));
    }
    toskavel_ruin_searched searched{};
    searched.bits[0] = uint32_t(in.take(4));
    std::vector<uint8_t>& tc = fx.tc;
    std::memset(tc.data(), 0, tc.size());
    for (size_t i = 0; i < 200; ++i) tc[8 + i] = uint8_t(in.take(1));
    toskavel_terrcol terrcol;
    toskavel_terrcol_parse(tc.data(), tc.size(), &terrcol);

    toskavel_map_render_ctx ctx{};
    ctx.map = &map;
    ctx.terrain_colours = mode & 32 ? &terrcol : nullptr;
    ctx.cities = &cities, ctx.ruins = &ruins, ctx.sites = &sites;
    ctx.sprites = mode & 64 ? &fx.sp : nullptr;
    ctx.live_cities = mode & 128 ? &live : nullptr;
    ctx.ruins_searched = &searched;
    toskavel_map_view v;
    toskavel_map_view_init(&v, vw, vh, tile);
    v.scroll_x = sx, v.scroll_y = sy;
    if (mode & 4) toskavel_map_view_clamp(&v, &map);
    std::vector<uint8_t>& f = fx.frame;
    toskavel_map_render(&v, &ctx, f.data(), kW, kH, ox, oy);
    const toskavel_minimap_rect r{ox / 2, oy / 2, vw, vh, 9, mode & 1u};
    toskavel_map_render_minimap(&v, &ctx, nullptr, &r, f.data(), kW, kH);
    uint32_t tx = 0, ty = 0;
    if (toskavel_map_minimap_pick(&r, &map, ox / 2 + vw / 2, oy / 2 + vh / 2, &tx, &ty) && (tx >= w || ty >= h))
        __builtin_trap();
    toskavel_map_view_set_zoom(&v, &map, uint32_t(sx));
    toskavel_map_view_center_on_tile(&v, &map, uint32_t(sy), uint32_t(sy >> 32));
    toskavel_map_view_scroll_by(&v, &map, int32_t(sx), int32_t(sy));
    return 0;
}
