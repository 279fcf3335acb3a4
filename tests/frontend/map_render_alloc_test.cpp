// Rendering a frame allocates nothing: sprite mode with every sheet, flat
// mode, the minimap, and the scheduler's marks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lib/draw/redraw.h"
#include "lib/frontend/map_render.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/scenario_bytes.h"

namespace {

using namespace toskavel_test;

TEST(MapRenderAlloc, FramesAllocateNothing) {
    ScnMap sm(40, 30);
    // The terrain value cycles 0, 1, 2 in blocks of three columns and two rows, so all three
    // terrain sheets get drawn. For example, (3, 0) gives 1 and (6, 2) gives (2 + 1) % 3 = 0.
    for (uint32_t y = 0; y < 30; ++y)
        for (uint32_t x = 0; x < 40; ++x) sm.terrain(x, y, uint8_t((x / 3 + y / 2) % 3));
    // Features 2, 3 and 4 are ruin, city and site; their cells match the placement records parsed
    // below.
    sm.road(3, 3).feature(5, 5, 2).feature(7, 7, 3).feature(9, 9, 4);
    const std::vector<uint8_t> bytes = sm.bytes();
    toskavel_map map;
    ASSERT_EQ(toskavel_map_parse(bytes.data(), bytes.size(), &map), 0);
    const std::vector<uint8_t> ruin = scn_placement_file({scn_ruin_record("R", 5, 5)});
    const std::vector<uint8_t> site = scn_placement_file({scn_site_record("S", 9, 9)});
    ScnCity c;
    c.x = 7, c.y = 7, c.level = 2, c.owner = 3;
    const std::vector<uint8_t> city = scn_placement_file({scn_city_record(c)});
    toskavel_placement_table ruins, sites, cities;
    ASSERT_EQ(toskavel_ruin_table_parse(ruin.data(), ruin.size(), &map, &ruins), 0);
    ASSERT_EQ(toskavel_site_table_parse(site.data(), site.size(), &map, &sites), 0);
    ASSERT_EQ(toskavel_city_table_parse(city.data(), city.size(), &map, &cities), 0);

    auto sp = std::make_unique<toskavel_map_sprites>();
    // The sheets use the sizes the renderer accepts, such as 630 x 450 for cities. Their pixels
    // are allocated here, before counting starts.
    std::vector<uint8_t> large(864 * 432, 7), small(384 * 192, 8), cityp(630 * 450, 9), ruinp(176 * 90, 10),
        sitep(96 * 48, 11);
    // Fills picture slot n of the sprite record over pixels that these vectors own, and returns it
    // for a sheet to point at.
    auto image = [&sp](uint32_t n, std::vector<uint8_t>& px, int w, int h) {
        toskavel_indexed_image& i = sp->pictures[n];
        i.width = uint16_t(w), i.height = uint16_t(h), i.pixels = px.data();
        return &i;
    };
    for (uint32_t i = 0; i < 3; ++i) sp->terrain[i].image = image(i, large, 864, 432);
    sp->road.image = image(3, small, 384, 192);
    sp->city[0].image = image(4, cityp, 630, 450);
    sp->ruin[0].image = image(5, ruinp, 176, 90);
    sp->site[0].image = image(6, sitep, 96, 48);
    sp->have_terrain = 1;
    toskavel_map_render_ctx ctx{};
    ctx.map = &map, ctx.ruins = &ruins, ctx.sites = &sites, ctx.cities = &cities, ctx.sprites = sp.get();
    toskavel_map_view v;
    toskavel_map_view_init(&v, 640, 480, 48);
    std::vector<uint8_t> frame(640 * 480);
    const toskavel_minimap_rect r{472, 8, 160, 200, 4, 1};
    toskavel_redraw rd;
    toskavel_redraw_config cfg{640, 480, 0};
    toskavel_redraw_init(&rd, &cfg);

    // The snapshot is taken after all setup, so only the rendering and marking calls are counted.
    const size_t before = alloc_count;
    // Tiles 48, 24 and 16 draw from the sheets; 8 and 1 are below 16 and draw flat.
    for (uint32_t tile : {48u, 16u, 24u, 8u, 1u}) {
        toskavel_map_view_set_zoom(&v, &map, tile);
        toskavel_map_view_scroll_by(&v, &map, 13, 7);
        toskavel_map_render(&v, &ctx, frame.data(), 640, 480, 0, 0);
        toskavel_map_render_minimap(&v, &ctx, nullptr, &r, frame.data(), 640, 480);
    }
    for (int i = 0; i < 20; ++i) toskavel_redraw_mark_rect(&rd, 30 * i, 20 * i, 10, 10);
    EXPECT_EQ(alloc_count, before);
    // At tile 1 the 40 x 30 map is smaller than the viewport, so the scroll clamps to 0. With no
    // terrain colours, the default colour_terrain is 1.
    EXPECT_EQ(frame[10 * 640 + 10], 1);  // tile (10, 10) at tile size 1: the terrain colour
}

}  // namespace
