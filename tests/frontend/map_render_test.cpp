// The map view, TERRCOL.DAT, tile colours and the renderer in both modes.
// Sprite sheets are patterned so that every 48 x 48 cell (or every city
// piece) holds its own index: the cell the renderer chose is read off the
// frame. Expected values come from the sheet layouts and hand calculation.
#include "lib/frontend/map_render.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <vector>

#include "lib/draw/fb.h"
#include "tests/support/scenario_bytes.h"

namespace {

using namespace toskavel_test;

// A parsed map over bytes the fixture keeps.
struct Map {
    std::vector<uint8_t> bytes;
    toskavel_map map{};
    explicit Map(const ScnMap& m) : bytes(m.bytes()) {
        EXPECT_EQ(toskavel_map_parse(bytes.data(), bytes.size(), &map), 0);
    }
};

struct Table {
    std::vector<uint8_t> bytes;
    toskavel_placement_table t{};
};

std::unique_ptr<Table> ruins_at(const toskavel_map* map, std::vector<std::pair<uint16_t, uint16_t>> at) {
    auto t = std::make_unique<Table>();
    std::vector<std::vector<uint8_t>> recs;
    for (auto [x, y] : at) recs.push_back(scn_ruin_record("R", x, y));
    t->bytes = scn_placement_file(recs);
    EXPECT_EQ(toskavel_ruin_table_parse(t->bytes.data(), t->bytes.size(), map, &t->t), 0);
    return t;
}

std::unique_ptr<Table> sites_at(const toskavel_map* map, std::vector<std::pair<uint16_t, uint16_t>> at) {
    auto t = std::make_unique<Table>();
    std::vector<std::vector<uint8_t>> recs;
    for (auto [x, y] : at) recs.push_back(scn_site_record("S", x, y));
    t->bytes = scn_placement_file(recs);
    EXPECT_EQ(toskavel_site_table_parse(t->bytes.data(), t->bytes.size(), map, &t->t), 0);
    return t;
}

std::unique_ptr<Table> cities_of(const toskavel_map* map, const std::vector<ScnCity>& cities) {
    auto t = std::make_unique<Table>();
    std::vector<std::vector<uint8_t>> recs;
    for (const auto& c : cities) recs.push_back(scn_city_record(c));
    t->bytes = scn_placement_file(recs);
    EXPECT_EQ(toskavel_city_table_parse(t->bytes.data(), t->bytes.size(), map, &t->t), 0);
    return t;
}

// An image owning its pixels.
struct Sheet {
    std::vector<uint8_t> px;
    toskavel_indexed_image img{};
    Sheet(int w, int h, uint8_t fill) : px(size_t(w) * h, fill) {
        img.width = uint16_t(w);
        img.height = uint16_t(h);
        img.pixels = px.data();
    }
    void rect(int x, int y, int w, int h, uint8_t v) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) px[size_t(j) * img.width + i] = v;
    }
};

// Every 48 x 48 cell (cx, cy) of the sheet holds value base + cx + cols * cy.
Sheet cell_sheet(int w, int h, int base) {
    Sheet s(w, h, 0);
    const int cols = w / 48;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.px[size_t(y) * w + x] = uint8_t(base + x / 48 + cols * (y / 48));
    return s;
}

void identity(uint8_t lut[256]) {
    for (int i = 0; i < 256; ++i) lut[i] = uint8_t(i);
}

// Sprites with identity tables; keys with index 0 and 255 transparent.
std::unique_ptr<toskavel_map_sprites> sprites() {
    auto s = std::make_unique<toskavel_map_sprites>();
    for (auto& t : s->terrain) identity(t.lut);
    identity(s->road.lut);
    for (auto& t : s->city) identity(t.lut);
    for (auto& t : s->ruin) identity(t.lut);
    for (auto& t : s->site) identity(t.lut);
    auto key = [](uint8_t k[256]) {
        for (int i = 0; i < 256; ++i) k[i] = i == 0 || i == 255;
    };
    key(s->road.key);
    for (auto& t : s->city) key(t.key);
    for (auto& t : s->ruin) key(t.key);
    for (auto& t : s->site) key(t.key);
    return s;
}

struct Frame {
    int w, h;
    std::vector<uint8_t> px;
    Frame(int width, int height, uint8_t fill = 254) : w(width), h(height), px(size_t(width) * height, fill) {}
    uint8_t at(int x, int y) const { return px[size_t(y) * w + x]; }
    std::set<uint8_t> colours() const { return std::set<uint8_t>(px.begin(), px.end()); }
};

void render(toskavel_map_view& v, const toskavel_map_render_ctx& ctx, Frame& f, int ox = 0, int oy = 0) {
    toskavel_map_render(&v, &ctx, f.px.data(), f.w, f.h, ox, oy);
}

// --- TERRCOL.DAT -----------------------------------------------------------------

TEST(Terrcol, SizesRampsAndPopulation) {
    std::vector<std::array<uint16_t, 7>> ramps(23);
    ramps[0] = {10, 11, 12, 13, 14, 15, 16};
    ramps[2] = {0, 0, 0, 0, 0, 0, 7};
    ramps[5] = {300, 5, 256, 255, 0, 0, 0};
    std::vector<uint8_t> b = scn_terrcol_file(ramps);
    ASSERT_EQ(b.size(), 1942u);
    toskavel_terrcol t;
    EXPECT_EQ(toskavel_terrcol_parse(b.data(), 1941, &t), 4);
    std::vector<uint8_t> longer = b;
    longer.push_back(0);
    EXPECT_EQ(toskavel_terrcol_parse(longer.data(), longer.size(), &t), 3);
    EXPECT_EQ(toskavel_terrcol_parse(nullptr, 1942, &t), 3);
    EXPECT_EQ(toskavel_terrcol_parse(b.data(), b.size(), nullptr), 3);
    ASSERT_EQ(toskavel_terrcol_parse(b.data(), b.size(), &t), 0);
    EXPECT_EQ(t.populated, 3u);
    EXPECT_EQ(toskavel_terrcol_ramp(&t, 0, 0), 10);
    EXPECT_EQ(toskavel_terrcol_ramp(&t, 0, 6), 16);
    EXPECT_EQ(toskavel_terrcol_ramp(&t, 0, 7), -1);
    EXPECT_EQ(toskavel_terrcol_ramp(&t, 2, 6), 7);
    EXPECT_EQ(toskavel_terrcol_ramp(&t, 2, 0), 0);   // populated: a zero word is colour 0
    EXPECT_EQ(toskavel_terrcol_ramp(&t, 1, 0), -1);  // all zero: not populated
    EXPECT_EQ(toskavel_terrcol_ramp(&t, 5, 0), -1);
    EXPECT_EQ(toskavel_terrcol_ramp(&t, 5, 2), -1);
    EXPECT_EQ(toskavel_terrcol_ramp(&t, 5, 3), 255);
    EXPECT_EQ(toskavel_terrcol_ramp(&t, 23, 0), -1);
    EXPECT_EQ(toskavel_terrcol_ramp(nullptr, 0, 0), -1);

    // Tile colours: record = byte 1, step = byte 0 (or byte 2) modulo 7.
    ScnMap sm(4, 1);
    sm.cell(0, 0)[0] = 9, sm.cell(0, 0)[1] = 0;                         // step 2 -> 12
    sm.cell(1, 0)[0] = 0, sm.cell(1, 0)[1] = 5;                         // word 300 -> colour_terrain
    sm.cell(2, 0)[0] = 1, sm.cell(2, 0)[1] = 0, sm.cell(2, 0)[2] = 13;  // step 1, or 6 from byte 2
    sm.cell(3, 0)[1] = 200;                                             // record beyond 22
    Map m(sm);
    toskavel_map_view v;
    toskavel_map_view_init(&v, 10, 10, 8);
    toskavel_map_render_ctx ctx{};
    ctx.map = &m.map;
    ctx.terrain_colours = &t;
    EXPECT_EQ(toskavel_map_tile_color(&ctx, &v, 0, 0), 12);
    EXPECT_EQ(toskavel_map_tile_color(&ctx, &v, 1, 0), 1);
    EXPECT_EQ(toskavel_map_tile_color(&ctx, &v, 2, 0), 11);
    EXPECT_EQ(toskavel_map_tile_color(&ctx, &v, 3, 0), 1);
    EXPECT_EQ(toskavel_map_tile_color(&ctx, &v, 4, 0), 0);  // off the map: colour_outside
    v.ramp_from_variant = 1;
    EXPECT_EQ(toskavel_map_tile_color(&ctx, &v, 2, 0), 16);
    ctx.terrain_colours = nullptr;
    EXPECT_EQ(toskavel_map_tile_color(&ctx, &v, 0, 0), 1);
    EXPECT_EQ(toskavel_map_tile_color(nullptr, &v, 0, 0), 0);
    EXPECT_EQ(toskavel_map_tile_color(&ctx, nullptr, 0, 0), 0);
}

// --- map view ----------------------------------------------------------------------

TEST(MapView, InitClampCentreScroll) {
    toskavel_map_view v;
    toskavel_map_view_init(&v, 0, -5, 0);
    EXPECT_EQ(v.view_w, 1);
    EXPECT_EQ(v.view_h, 1);
    EXPECT_EQ(v.tile, 1u);
    EXPECT_EQ(v.colour_outside, 0);
    EXPECT_EQ(v.colour_terrain, 1);
    EXPECT_EQ(v.colour_site, 5);
    EXPECT_EQ(v.dirty, 1u);

    Map narrow(ScnMap(10, 20));
    toskavel_map_view_init(&v, 640, 480, 48);
    v.scroll_x = 100;
    v.scroll_y = 5000;
    toskavel_map_view_clamp(&v, &narrow.map);
    EXPECT_EQ(v.scroll_x, 0);  // 480 pixels wide < 640
    EXPECT_EQ(v.scroll_y, 960 - 480);
    v.scroll_y = -7;
    toskavel_map_view_clamp(&v, nullptr);
    EXPECT_EQ(v.scroll_y, 0);

    Map big(ScnMap(100, 100));
    toskavel_map_view_init(&v, 640, 480, 48);
    v.dirty = 0;
    EXPECT_EQ(toskavel_map_view_center_on_tile(&v, &big.map, 0, 0), 0);
    EXPECT_EQ(v.dirty, 0u);
    EXPECT_EQ(toskavel_map_view_center_on_tile(&v, &big.map, 20, 30), 1);
    EXPECT_EQ(v.scroll_x, 24 + 960 - 320);
    EXPECT_EQ(v.scroll_y, 24 + 1440 - 240);
    EXPECT_EQ(v.dirty, 1u);
    // Far beyond the map, and with the largest tile numbers: clamped, no overflow.
    EXPECT_EQ(toskavel_map_view_center_on_tile(&v, &big.map, UINT32_MAX, UINT32_MAX), 1);
    EXPECT_EQ(v.scroll_x, 4800 - 640);
    EXPECT_EQ(v.scroll_y, 4800 - 480);
    EXPECT_EQ(toskavel_map_view_scroll_by(&v, &big.map, 10, 0), 0);
    EXPECT_EQ(toskavel_map_view_scroll_by(&v, &big.map, -10, -20), 1);
    EXPECT_EQ(v.scroll_x, 4800 - 650);
    EXPECT_EQ(v.scroll_y, 4800 - 500);
    EXPECT_EQ(toskavel_map_view_scroll_by(&v, &big.map, INT32_MIN, INT32_MIN), 1);
    EXPECT_EQ(v.scroll_x, 0);
    EXPECT_EQ(v.scroll_y, 0);
    EXPECT_EQ(toskavel_map_view_scroll_by(nullptr, &big.map, 1, 1), 0);

    toskavel_map_screen_rect r;
    v.dirty = 1;
    EXPECT_EQ(toskavel_map_view_dirty(&v, 7, 9, &r), 1);
    EXPECT_EQ(r.x, 7);
    EXPECT_EQ(r.w, 640);
    EXPECT_EQ(r.h, 480);
    EXPECT_EQ(toskavel_map_view_dirty(nullptr, 0, 0, &r), 0);
}

TEST(MapView, ZoomKeepsTheCentreTile) {
    Map big(ScnMap(200, 200));
    toskavel_map_view v;
    toskavel_map_view_init(&v, 640, 480, 48);
    v.scroll_x = 960;
    v.scroll_y = 480;
    v.dirty = 0;
    EXPECT_EQ(toskavel_map_view_set_zoom(&v, &big.map, 24), 1);
    EXPECT_EQ(v.scroll_x, 316);
    EXPECT_EQ(v.scroll_y, 132);
    EXPECT_EQ(v.tile, 24u);
    EXPECT_EQ(v.dirty, 1u);
    EXPECT_EQ(toskavel_map_view_set_zoom(&v, &big.map, 24), 0);
    EXPECT_EQ(toskavel_map_view_set_zoom(&v, &big.map, 0), 1);
    EXPECT_EQ(v.tile, 1u);
    EXPECT_EQ(toskavel_map_view_set_zoom(&v, &big.map, 1), 0);
    // The largest tile size: world pixels far beyond 32 bits, clamped in 64.
    EXPECT_EQ(toskavel_map_view_set_zoom(&v, &big.map, UINT32_MAX), 1);
    EXPECT_GE(v.scroll_x, 0);
    EXPECT_LE(v.scroll_x, int64_t(200) * UINT32_MAX - 640);
}

// --- renderer, flat mode -------------------------------------------------------------

TEST(MapRender, FlatTilesRoadCrossFeaturesAndMarkers) {
    ScnMap sm(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) sm.cell(x, y)[1] = 0;
    sm.cell(1, 1)[9] = 3;     // road cross
    sm.cell(3, 1)[3] = 2;     // ruin feature
    sm.cell(4, 1)[3] = 3;     // city feature
    sm.cell(5, 1)[3] = 0x44;  // site feature (bits 0-5 = 4)
    Map m(sm);
    auto ruins = ruins_at(&m.map, {{0, 3}});
    auto sites = sites_at(&m.map, {{2, 3}});
    toskavel_map_render_ctx ctx{};
    ctx.map = &m.map;
    ctx.ruins = &ruins->t;
    ctx.sites = &sites->t;
    toskavel_map_view v;
    toskavel_map_view_init(&v, 6 * 8, 4 * 8, 8);
    v.colour_terrain = 20;
    v.colour_outside = 30;
    v.colour_road = 21, v.colour_ruin = 22, v.colour_city = 23, v.colour_site = 24;
    Frame f(60, 40);
    render(v, ctx, f, 2, 3);
    EXPECT_EQ(v.dirty, 0u);
    // Road cross on tile (1, 1): b = 2, bars at offset 3.
    const int px = 2 + 8, py = 3 + 8;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(f.at(px + i, py + 3), 21);
        EXPECT_EQ(f.at(px + i, py + 4), 21);
        EXPECT_EQ(f.at(px + 3, py + i), 21);
    }
    EXPECT_EQ(f.at(px, py), 20);
    EXPECT_EQ(f.at(px + 2, py + 2), 20);
    // Feature squares of side 4 at offset 2.
    EXPECT_EQ(f.at(2 + 24 + 2, 3 + 8 + 2), 22);
    EXPECT_EQ(f.at(2 + 24 + 5, 3 + 8 + 5), 22);
    EXPECT_EQ(f.at(2 + 24 + 6, 3 + 8 + 6), 20);
    EXPECT_EQ(f.at(2 + 32 + 3, 3 + 8 + 3), 23);
    EXPECT_EQ(f.at(2 + 40 + 3, 3 + 8 + 3), 24);
    // Placement markers in flat mode.
    EXPECT_EQ(f.at(2 + 0 + 2, 3 + 24 + 2), 22);
    EXPECT_EQ(f.at(2 + 16 + 5, 3 + 24 + 5), 24);
    // The frame outside the viewport is untouched.
    EXPECT_EQ(f.at(0, 0), 254);
    EXPECT_EQ(f.at(2 + 48, 3), 254);
    EXPECT_EQ(f.at(2, 3 + 32), 254);

    // A viewport larger than the map: the rest is colour_outside.
    toskavel_map_view_init(&v, 60, 40, 8);
    v.colour_outside = 30;
    Frame g(60, 40);
    render(v, ctx, g);
    EXPECT_EQ(g.at(59, 39), 30);
    EXPECT_EQ(g.at(48, 0), 30);
}

TEST(MapRender, SpriteSetBelowTile16DrawsFlat) {
    ScnMap sm(4, 4);
    Map m(sm);
    auto sp = sprites();
    Sheet large = cell_sheet(864, 432, 0);
    sp->terrain[0].image = &large.img;
    sp->have_terrain = 1;
    auto ruins = ruins_at(&m.map, {{1, 1}});
    toskavel_map_render_ctx ctx{};
    ctx.map = &m.map;
    ctx.sprites = sp.get();
    ctx.ruins = &ruins->t;
    toskavel_map_view v;
    toskavel_map_view_init(&v, 60, 60, 15);
    v.colour_terrain = 77;
    Frame f(60, 60);
    render(v, ctx, f);
    EXPECT_EQ(f.colours(), (std::set<uint8_t>{77, 3}));  // 4 x 15 covers the viewport
    EXPECT_EQ(f.at(15 + 4, 15 + 4), 3);                  // marker of side 7 at offset 4
    toskavel_map_view_init(&v, 60, 60, 16);
    Frame g(60, 60);
    render(v, ctx, g);
    EXPECT_EQ(g.at(1, 1), 0);  // cell 0 of the large sheet
}

// --- renderer, terrain sheets --------------------------------------------------------

TEST(MapRender, LargeSheetRunsPickTheBlockCells) {
    // One row of 70 equal tiles (variant 7) and a column below tile 0.
    ScnMap sm(70, 70);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 70; ++x) {
            sm.cell(x, y)[0] = uint8_t(x + y) % 2 ? 2 : 3;  // a checker of two looks elsewhere
            sm.cell(x, y)[1] = 0;
        }
    for (int x = 0; x < 70; ++x) sm.cell(x, 0)[0] = uint8_t(7 << 5 | 1), sm.cell(x, 0)[1] = 0;
    for (int y = 0; y < 70; ++y) sm.cell(0, y)[0] = uint8_t(7 << 5 | 1), sm.cell(0, y)[1] = 0;
    Map m(sm);
    auto sp = sprites();
    Sheet large = cell_sheet(864, 432, 0);  // cell (cx, cy) = cx + 18 cy
    sp->terrain[1].image = &large.img;
    sp->have_terrain = 1;
    toskavel_map_render_ctx ctx{};
    ctx.map = &m.map;
    ctx.sprites = sp.get();
    toskavel_map_view v;
    toskavel_map_view_init(&v, 48 * 8, 48, 48);
    Frame f(48 * 8, 48);
    // Variant 7: block column 1, block row 1 -> cells (3 + L % 3, 3 + U % 3).
    auto cell_at = [&](int screen_tile) { return f.at(screen_tile * 48 + 20, 20); };
    render(v, ctx, f);
    for (int tx = 0; tx < 8; ++tx) EXPECT_EQ(cell_at(tx), 3 + tx % 3 + 18 * 3) << tx;
    // Tiles 62..69: the left run is held at 64.
    v.scroll_x = 62 * 48;
    render(v, ctx, f);
    for (int i = 0; i < 8; ++i) {
        const int tx = 62 + i, l = tx < 64 ? tx : 64;
        EXPECT_EQ(cell_at(i), 3 + l % 3 + 18 * 3) << tx;
    }
    // Down the column: the up run picks the row.
    toskavel_map_view_init(&v, 48, 48 * 8, 48);
    Frame g(48, 48 * 8);
    v.scroll_y = 60 * 48;
    render(v, ctx, g);
    for (int i = 0; i < 8; ++i) {
        const int ty = 60 + i, u = ty < 64 ? ty : 64;
        EXPECT_EQ(g.at(20, i * 48 + 20), 3 + 18 * (3 + u % 3)) << ty;
    }
}

TEST(MapRender, SmallSheetScalingAndUnusableSheets) {
    ScnMap sm(4, 1);
    sm.cell(0, 0)[0] = uint8_t(5 << 5 | 2), sm.cell(0, 0)[1] = 0;  // variant 5
    sm.cell(1, 0)[0] = uint8_t(7 << 5 | 2), sm.cell(1, 0)[1] = 3;  // variant 7 + 8 * 3 = 31 via byte 1
    sm.cell(2, 0)[0] = 4, sm.cell(2, 0)[1] = 0;                    // sheet 4: wrong size
    sm.cell(3, 0)[0] = 6, sm.cell(3, 0)[1] = 0;                    // sheet 6: not loaded
    Map m(sm);
    auto sp = sprites();
    Sheet small = cell_sheet(384, 192, 100);  // cell (cx, cy) = 100 + cx + 8 cy
    Sheet odd = cell_sheet(383, 300, 0);
    sp->terrain[2].image = &small.img;
    sp->terrain[4].image = &odd.img;
    sp->have_terrain = 1;
    toskavel_map_render_ctx ctx{};
    ctx.map = &m.map;
    ctx.sprites = sp.get();
    toskavel_map_view v;
    toskavel_map_view_init(&v, 4 * 24, 24, 24);
    v.colour_terrain = 9;
    Frame f(4 * 24, 24);
    render(v, ctx, f);
    EXPECT_EQ(f.at(5, 5), 105);
    // Variant 31 (A bits 5-9 span bytes 0 and 1): cell (7, 3).
    EXPECT_EQ(f.at(24 + 5, 5), 100 + 7 + 8 * 3);
    EXPECT_EQ(f.at(48 + 5, 5), 9);
    EXPECT_EQ(f.at(72 + 5, 5), 9);
    // Scaled 48 -> 24: every second source pixel of the cell.
    Sheet grad(384, 192, 0);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 384; ++x) grad.px[size_t(y) * 384 + x] = uint8_t((x % 48) + 4 * (y % 48 % 4));
    sp->terrain[2].image = &grad.img;
    render(v, ctx, f);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) ASSERT_EQ(f.at(x, y), uint8_t((2 * x) + 4 * (2 * y % 4)));
}

TEST(MapRender, RoadPieces) {
    ScnMap sm(3, 1);
    // Tile 0: feature 1, B bits 5-9 = 0 -> piece 0.
    sm.cell(0, 0)[3] = 1;
    // Tile 1: B bits 5-9 = 9 (byte 8 bits 5-7 = 1, byte 9 bits 0-1 = 1).
    sm.cell(1, 0)[8] = 1 << 5, sm.cell(1, 0)[9] = 1;
    // Tile 2: no feature, B gives none -> byte 9 bits 0-4 = 20.
    sm.cell(2, 0)[9] = 20 | 0x80;
    sm.cell(2, 0)[8] = 0;
    Map m(sm);
    auto sp = sprites();
    Sheet terrain = cell_sheet(384, 192, 150);
    sp->terrain[0].image = &terrain.img;
    sp->have_terrain = 1;
    Sheet road = cell_sheet(384, 192, 10);  // piece p = 10 + p
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 384; ++x)
            if (x % 48 < 24) road.px[size_t(y) * 384 + x] = 255;  // left half see-through
    sp->road.image = &road.img;
    toskavel_map_render_ctx ctx{};
    ctx.map = &m.map;
    ctx.sprites = sp.get();
    toskavel_map_view v;
    toskavel_map_view_init(&v, 3 * 48, 48, 48);
    Frame f(3 * 48, 48);
    render(v, ctx, f);
    EXPECT_EQ(f.at(40, 10), 10 + 0);
    EXPECT_EQ(f.at(48 + 40, 10), 10 + 9);
    EXPECT_EQ(f.at(96 + 40, 10), 10 + 20);
    EXPECT_EQ(f.at(96 + 10, 10), 150);  // terrain shows through the keyed half
}

// --- renderer, places -------------------------------------------------------------------

TEST(MapRender, SitesRuinsAndSearchedRuins) {
    ScnMap sm(12, 4);
    sm.cell(0, 0)[8] = 2;       // site on sheet 2
    sm.cell(4, 0)[8] = 5;       // sheet 5 not loaded: lowest loaded (1)
    sm.cell(0, 2)[9] = 3 << 1;  // ruin on sheet 3
    sm.cell(4, 2)[9] = 6 << 1;  // ruin on sheet 6 (150 wide)
    Map m(sm);
    auto sp = sprites();
    Sheet terrain = cell_sheet(384, 192, 0);
    sp->terrain[0].image = &terrain.img;
    sp->have_terrain = 1;
    Sheet site1(96, 48, 61), site2(120, 60, 62);
    site2.rect(96, 0, 24, 60, 99);  // beyond 96 x 48: never drawn
    site2.rect(0, 48, 120, 12, 99);
    sp->site[1].image = &site1.img;
    sp->site[2].image = &site2.img;
    Sheet ruin3(180, 90, 255), ruin6(150, 90, 255);
    ruin3.rect(1, 1, 86, 88, 71);
    ruin3.rect(88, 1, 86, 88, 72);
    ruin6.rect(1, 1, 86, 88, 73);
    ruin6.rect(88, 1, 62, 88, 74);
    sp->ruin[3].image = &ruin3.img;
    sp->ruin[6].image = &ruin6.img;
    auto sites = sites_at(&m.map, {{0, 0}, {4, 0}});
    auto ruins = ruins_at(&m.map, {{0, 2}, {4, 2}});
    toskavel_ruin_searched searched;
    toskavel_ruin_search_init(&searched);
    toskavel_map_render_ctx ctx{};
    ctx.map = &m.map;
    ctx.sprites = sp.get();
    ctx.sites = &sites->t;
    ctx.ruins = &ruins->t;
    ctx.ruins_searched = &searched;
    toskavel_map_view v;
    toskavel_map_view_init(&v, 12 * 24, 4 * 24, 24);
    Frame f(12 * 24, 4 * 24);
    render(v, ctx, f);
    // Sites scaled by 24 / 48: 96 x 48 -> 48 x 24.
    EXPECT_EQ(f.at(0, 0), 62);
    EXPECT_EQ(f.at(47, 23), 62);
    EXPECT_EQ(f.at(48, 0), 0);  // terrain cell 0 of tile (2, 0): the site ends at 48
    EXPECT_EQ(f.at(96 + 47, 23), 61);
    // Ruins at tile 24 are drawn 43 x 44: (86 x 24) / 48 and (88 x 24) / 48.
    EXPECT_EQ(f.at(0, 48), 71);
    EXPECT_EQ(f.at(42, 48 + 43), 71);
    EXPECT_NE(f.at(43, 48 + 10), 71);
    EXPECT_EQ(f.at(96, 48), 73);
    // Searched: the picture at (88, 1), but only on a sheet wider than 173.
    searched.bits[0] = 3;
    ASSERT_EQ(toskavel_ruin_search_done(&searched, 1), 1);
    render(v, ctx, f);
    EXPECT_EQ(f.at(0, 48), 72);
    EXPECT_EQ(f.at(96, 48), 73);
}

// A city sheet whose pieces each hold their own value (see the piece table).
Sheet city_sheet() {
    static const int X1[4] = {135, 172, 209, 209}, W1 = 36, X2[4] = {246, 289, 332, 375};
    static const int X3[4] = {0, 1, 42, 97}, W3[4] = {0, 40, 54, 60};
    Sheet s(630, 450, 255);
    for (int l = 0; l < 4; ++l) {
        s.rect(X1[l], 1, W1, 95, uint8_t(10 + (l == 3 ? 2 : l)));
        s.rect(X2[l], 1, 42, 95, uint8_t(20 + l));
        s.rect(157 * l + 1, 98, 156, 56, uint8_t(30 + l));
        s.rect(157 * l + 1, 155, 156, 56, uint8_t(40 + l));
    }
    for (int l = 1; l < 4; ++l)
        for (int o = 0; o < 8; ++o) s.rect(X3[l] + 157 * (o % 4), o < 4 ? 212 : 269, W3[l], 56, uint8_t(100 + o));
    for (int o = 0; o < 8; ++o) {
        s.rect(41 * o + 1, 326, 40, 30, uint8_t(110 + o));
        s.rect(21 * o + 418, 1, 20, 21, uint8_t(120 + o));
    }
    s.rect(370, 326, 96, 96, 50);
    s.rect(467, 326, 96, 96, 51);
    return s;
}

struct CityScene {
    ScnMap sm{12, 12};
    std::unique_ptr<Map> m;
    std::unique_ptr<toskavel_map_sprites> sp = sprites();
    Sheet terrain = cell_sheet(384, 192, 200);
    Sheet city = city_sheet();
    std::unique_ptr<Table> cities;
    toskavel_map_render_ctx ctx{};
    CityScene(uint8_t level, uint8_t owner, uint8_t style = 2) {
        m = std::make_unique<Map>(sm);
        sp->terrain[0].image = &terrain.img, sp->have_terrain = 1;
        sp->city[1].image = &city.img;  // style 2 falls back to sheet 1
        ScnCity c;
        c.name = "C";
        c.x = 4, c.y = 4, c.level = level, c.owner = owner, c.style = style;
        cities = cities_of(&m->map, {c});
        ctx.map = &m->map;
        ctx.sprites = sp.get();
        ctx.cities = &cities->t;
    }
    std::set<uint8_t> drawn(uint32_t tile = 48) {
        toskavel_map_view v;
        toskavel_map_view_init(&v, int32_t(12 * tile), int32_t(12 * tile), tile);
        Frame f(int(12 * tile), int(12 * tile));
        render(v, ctx, f);
        std::set<uint8_t> s;
        for (uint8_t c : f.colours())
            if (c < 200) s.insert(c);
        return s;
    }
};

TEST(MapRender, CityPiecesByLevelAndOwner) {
    EXPECT_EQ(CityScene(2, 3).drawn(), (std::set<uint8_t>{50, 12, 22, 32, 102, 42, 112, 122}));
    EXPECT_EQ(CityScene(1, 8).drawn(), (std::set<uint8_t>{50, 11, 21, 31, 107, 41, 117, 127}));
    EXPECT_EQ(CityScene(5, 1).drawn(), (std::set<uint8_t>{51, 12, 23, 33, 100, 43, 110, 120}));
    // Level 0: walls, back and front only; owners 0 and 9 carry no colours.
    EXPECT_EQ(CityScene(0, 3).drawn(), (std::set<uint8_t>{10, 20, 30, 40}));
    EXPECT_EQ(CityScene(2, 0).drawn(), (std::set<uint8_t>{50, 12, 22, 32, 42}));
    EXPECT_EQ(CityScene(2, 9).drawn(), (std::set<uint8_t>{50, 12, 22, 32, 42}));
    // A style of 4 or more is style 0, which falls back to sheet 1 too.
    EXPECT_EQ(CityScene(2, 3, 7).drawn(), (std::set<uint8_t>{50, 12, 22, 32, 102, 42, 112, 122}));
    // Positions at tile 48: the shield's corner at (px + 4, py + 72), the
    // pennant's at (px + 6, py - 18), the right wall from px + 106.
    CityScene s(2, 3);
    toskavel_map_view v;
    toskavel_map_view_init(&v, 576, 576, 48);
    Frame f(576, 576);
    render(v, s.ctx, f);
    const int px = 4 * 48, py = 4 * 48;
    EXPECT_EQ(f.at(px + 4, py + 72), 112);
    EXPECT_NE(f.at(px + 3, py + 72), 112);
    EXPECT_EQ(f.at(px + 6, py - 18), 122);
    EXPECT_EQ(f.at(px + 106, py + 60), 22);
    EXPECT_EQ(f.at(px + 147, py + 60), 22);
    EXPECT_NE(f.at(px + 148, py + 60), 22);
    EXPECT_EQ(f.at(px - 8, py + 100), 42);  // the front from px - 48 / 6
    // A sheet below 630 x 450 draws no city.
    CityScene small(2, 3);
    Sheet cut(629, 450, 50);
    small.sp->city[1].image = &cut.img;
    EXPECT_TRUE(small.drawn().empty());
}

TEST(MapRender, LiveCitiesNeedThePlacementTable) {
    CityScene s(2, 3);
    toskavel_city_table live{};
    live.count = 1;
    live.cities[0].x = 2, live.cities[0].y = 6, live.cities[0].level = 3, live.cities[0].owner = 5;
    live.cities[0].fourth = 1;
    s.ctx.live_cities = &live;
    EXPECT_EQ(s.drawn(), (std::set<uint8_t>{51, 12, 23, 33, 104, 43, 114, 124}));
    // Without the placement table (the hand-over banner) no city at all.
    s.ctx.cities = nullptr;
    EXPECT_TRUE(s.drawn().empty());
}

TEST(MapRender, ClipAndNullArguments) {
    ScnMap sm(8, 8);
    Map m(sm);
    toskavel_map_render_ctx ctx{};
    ctx.map = &m.map;
    toskavel_map_view v;
    toskavel_map_view_init(&v, 100, 100, 4);
    Frame f(20, 20);
    // Entirely outside the frame: nothing drawn, dirty still cleared.
    toskavel_map_render(&v, &ctx, f.px.data(), 20, 20, 30, 0);
    EXPECT_EQ(v.dirty, 0u);
    EXPECT_EQ(f.colours(), (std::set<uint8_t>{254}));
    v.dirty = 1;
    toskavel_map_render(&v, nullptr, f.px.data(), 20, 20, 0, 0);
    toskavel_map_render(&v, &ctx, nullptr, 20, 20, 0, 0);
    toskavel_map_render(&v, &ctx, f.px.data(), 0, 20, 0, 0);
    toskavel_map_render(nullptr, &ctx, f.px.data(), 20, 20, 0, 0);
    toskavel_map_render_ctx empty{};
    toskavel_map_render(&v, &empty, f.px.data(), 20, 20, 0, 0);
    EXPECT_EQ(v.dirty, 1u);
    EXPECT_EQ(f.colours(), (std::set<uint8_t>{254}));
    // Negative origin: only the part inside the frame.
    toskavel_map_render(&v, &ctx, f.px.data(), 20, 20, -90, -90);
    EXPECT_EQ(f.at(9, 9), 0);  // colour_outside: the map lies further up and left
    EXPECT_EQ(f.at(10, 10), 254);
    toskavel_map_render(&v, &ctx, f.px.data(), 20, 20, -20, -20);
    EXPECT_EQ(f.at(11, 11), 1);
    EXPECT_EQ(f.at(12, 12), 0);
    // Huge tiles and scrolls stay in range.
    for (uint32_t tile : {65535u, 0x80000000u, UINT32_MAX}) {
        toskavel_map_view_init(&v, 20, 20, tile);
        v.scroll_x = INT64_MAX - 5;
        v.scroll_y = INT64_MIN + 5;
        toskavel_map_render(&v, &ctx, f.px.data(), 20, 20, 0, 0);
        toskavel_map_view_clamp(&v, &m.map);
        toskavel_map_render(&v, &ctx, f.px.data(), 20, 20, 0, 0);
        EXPECT_EQ(f.at(19, 19), 1);
    }
}

// --- minimap ---------------------------------------------------------------------------

// The map over a one-ramp palette (terrain 0 is colours 40 to 46) and a
// 40 x 20 viewport of 8-pixel tiles; parsed is the palette's status.
struct MinimapScene {
    explicit MinimapScene(const ScnMap& sm) : m(sm) {
        std::vector<std::array<uint16_t, 7>> ramps(1);
        ramps[0] = {40, 41, 42, 43, 44, 45, 46};
        tc = scn_terrcol_file(ramps);
        parsed = toskavel_terrcol_parse(tc.data(), tc.size(), &t);
        ctx.map = &m.map;
        ctx.terrain_colours = &t;
        toskavel_map_view_init(&v, 40, 20, 8);
    }
    MinimapScene(const MinimapScene&) = delete;
    MinimapScene& operator=(const MinimapScene&) = delete;
    Map m;
    std::vector<uint8_t> tc;  // the palette reads from these bytes
    toskavel_terrcol t{};
    toskavel_status parsed = TOSKAVEL_INVALID;
    toskavel_map_render_ctx ctx{};
    toskavel_map_view v{};
};

TEST(Minimap, FromImageFromTilesAndOutline) {
    ScnMap sm(10, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) sm.cell(x, y)[0] = uint8_t(x), sm.cell(x, y)[1] = 0;
    MinimapScene s(sm);
    ASSERT_EQ(s.parsed, 0);
    const toskavel_minimap_rect r{2, 3, 20, 10, 99, 0};
    Frame f(30, 20);
    toskavel_map_render_minimap(&s.v, &s.ctx, nullptr, &r, f.px.data(), 30, 20);
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 20; ++i) ASSERT_EQ(f.at(2 + i, 3 + j), 40 + (10 * i / 20) % 7);
    EXPECT_EQ(f.at(1, 3), 254);
    EXPECT_EQ(f.at(22, 3), 254);

    // From an image: pixel (iw * i / w, ih * j / h), written unchanged.
    Sheet img(7, 3, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) img.px[size_t(y) * 7 + x] = uint8_t(10 * y + x);
    Frame g(30, 20);
    toskavel_map_render_minimap(&s.v, &s.ctx, &img.img, &r, g.px.data(), 30, 20);
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 20; ++i) ASSERT_EQ(g.at(2 + i, 3 + j), 10 * (3 * j / 10) + 7 * i / 20);

    // Outline: world 80 x 40; viewport 40 x 20 at scroll (16, 8):
    // x0 = 16 * 20 / 80 = 4, x1 = 56 * 20 / 80 = 14, y0 = 8 * 10 / 40 = 2, y1 = 28 * 10 / 40 = 7.
    s.v.scroll_x = 16, s.v.scroll_y = 8;
    const toskavel_minimap_rect rf{2, 3, 20, 10, 99, 1};
    Frame h(30, 20, 0);
    toskavel_map_render_minimap(&s.v, &s.ctx, &img.img, &rf, h.px.data(), 30, 20);
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 20; ++i) {
            const bool edge = ((i == 4 || i == 14) && j >= 2 && j <= 7) || ((j == 2 || j == 7) && i >= 4 && i <= 14);
            if (edge)
                EXPECT_EQ(h.at(2 + i, 3 + j), 99) << i << "," << j;
            else
                EXPECT_NE(h.at(2 + i, 3 + j), 99) << i << "," << j;
        }
    // A viewport beyond the world: corners held to the minimap.
    s.v.scroll_x = 1000, s.v.scroll_y = -1000;
    Frame k(30, 20, 0);
    toskavel_map_render_minimap(&s.v, &s.ctx, &img.img, &rf, k.px.data(), 30, 20);
    EXPECT_EQ(k.at(2 + 19, 3 + 0), 99);
    // Partly outside the frame: clipped.
    const toskavel_minimap_rect off{-5, 15, 20, 10, 99, 1};
    Frame c(30, 20, 0);
    toskavel_map_render_minimap(&s.v, &s.ctx, nullptr, &off, c.px.data(), 30, 20);
    EXPECT_EQ(c.at(0, 15), 40 + (10 * 5 / 20) % 7);
    toskavel_map_render_minimap(&s.v, &s.ctx, nullptr, nullptr, c.px.data(), 30, 20);
    toskavel_map_render_minimap(&s.v, nullptr, nullptr, &off, c.px.data(), 30, 20);
}

TEST(Minimap, PickMapsBackToTiles) {
    ScnMap sm(10, 5);
    Map m(sm);
    const toskavel_minimap_rect r{100, 50, 30, 20, 0, 1};
    uint32_t tx = 77, ty = 77;
    EXPECT_EQ(toskavel_map_minimap_pick(&r, &m.map, 129, 69, &tx, &ty), 1);
    EXPECT_EQ(tx, 9u);
    EXPECT_EQ(ty, 4u);
    EXPECT_EQ(toskavel_map_minimap_pick(&r, &m.map, 100, 50, &tx, &ty), 1);
    EXPECT_EQ(tx, 0u);
    EXPECT_EQ(ty, 0u);
    EXPECT_EQ(toskavel_map_minimap_pick(&r, &m.map, 115, 60, &tx, &ty), 1);
    EXPECT_EQ(tx, 5u);
    EXPECT_EQ(ty, 2u);
    EXPECT_EQ(toskavel_map_minimap_pick(&r, &m.map, 130, 60, &tx, &ty), 0);
    EXPECT_EQ(toskavel_map_minimap_pick(&r, &m.map, 99, 60, &tx, &ty), 0);
    EXPECT_EQ(toskavel_map_minimap_pick(&r, &m.map, 110, 70, &tx, &ty), 0);
    EXPECT_EQ(toskavel_map_minimap_pick(nullptr, &m.map, 110, 60, &tx, &ty), 0);
    EXPECT_EQ(toskavel_map_minimap_pick(&r, nullptr, 110, 60, &tx, &ty), 0);
    const toskavel_minimap_rect empty{0, 0, 0, 5, 0, 0};
    EXPECT_EQ(toskavel_map_minimap_pick(&empty, &m.map, 0, 0, &tx, &ty), 0);
    EXPECT_EQ(toskavel_map_minimap_pick(&r, &m.map, 110, 60, nullptr, nullptr), 1);
    // A minimap far wider than the map: the last pixel column is the last column.
    const toskavel_minimap_rect wide{0, 0, INT32_MAX, 1, 0, 0};
    EXPECT_EQ(toskavel_map_minimap_pick(&wide, &m.map, INT32_MAX - 1, 0, &tx, &ty), 1);
    EXPECT_EQ(tx, 9u);
}

}  // namespace

// A minimap larger than the map shows each tile over a block of pixels that
// are not a whole number wide or tall; every pixel is checked against the
// tile n * i / d on each axis, also where the frame clips the left and top.
TEST(Minimap, TilesOverUnevenBlocksAndClipped) {
    ScnMap sm(5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) sm.cell(x, y)[0] = uint8_t(x + 3 * y), sm.cell(x, y)[1] = 0;
    MinimapScene s(sm);
    ASSERT_EQ(s.parsed, 0);
    for (const auto& [rx, ry] : {std::pair{1, 2}, {-4, -3}, {10, 9}}) {
        const toskavel_minimap_rect r{rx, ry, 13, 11, 99, 0};
        Frame f(20, 16, 0);
        toskavel_map_render_minimap(&s.v, &s.ctx, nullptr, &r, f.px.data(), 20, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x) {
                const int i = x - rx, j = y - ry;
                const bool inside = i >= 0 && j >= 0 && i < 13 && j < 11;
                const int want = inside ? 40 + (5 * i / 13 + 3 * (4 * j / 11)) % 7 : 0;
                ASSERT_EQ(f.at(x, y), want) << rx << "," << ry << " at " << x << "," << y;
            }
    }
}
