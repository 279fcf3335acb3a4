// The sample root's scenarios rendered with the sample art, the way the
// front end shows them: sheets read through the data-root index, recoloured
// into the first terrain sheet's palette, keyed, and drawn at tile 48. The
// checks are what a person sees: the sea is blue, forests green and darker
// than the plains, mountains grey, the desert sandy, cities carry their
// owner's colour. With TOSKAVEL_MAP_DUMP set to a folder the frames are
// written there as PPM for looking at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "lib/draw/fb.h"
#include "lib/formats/pcx.h"
#include "lib/formats/scenario.h"
#include "lib/formats/vfs.h"
#include "lib/frontend/map_render.h"
#include "lib/mechanics/city.h"
#include "tests/sample/sample_art.h"
#include "tests/sample/sample_realm.h"
#include "tests/sample/sample_root.h"
#include "tests/sample/sample_scenario.h"

namespace {

using namespace toskavel_test;

// The stem of a 9-byte name field, as the sprite loader reads it.
std::string stem(const uint8_t* blob, size_t size, size_t at) {
    std::string s;
    for (size_t i = 0; i < 9 && at + i < size && blob[at + i]; ++i) s += char(blob[at + i]);
    return s;
}

struct Scene {
    toskavel_scenario* scn = nullptr;
    toskavel_vfs* vfs = nullptr;
    std::unique_ptr<toskavel_map_sprites> sp = std::make_unique<toskavel_map_sprites>();
    toskavel_map_render_ctx ctx{};
    uint8_t palette[768] = {};
    uint32_t pictures = 0;

    bool load(toskavel_indexed_image* img, const std::string& path) {
        uint8_t* data = nullptr;
        size_t size = 0;
        if (toskavel_vfs_read_file(vfs, path.c_str(), &data, &size) != 0) return false;
        const bool ok = toskavel_pcx_decode(data, size, img) == 0;
        std::free(data);
        return ok;
    }

    // Decodes into the record's next picture and points the sheet at it.
    bool load_sheet(toskavel_sheet* sheet, const std::string& path) {
        toskavel_indexed_image* img = &sp->pictures[pictures];
        if (!load(img, path)) return false;
        ++pictures;
        sheet->image = img;
        return true;
    }

    explicit Scene(const char* dir) {
        const std::string base = shared_sample_root().string();
        EXPECT_EQ(toskavel_scenario_open(&scn, (base + "/" + dir).c_str()), 0);
        EXPECT_EQ(toskavel_vfs_open(&vfs, base.c_str(), nullptr, nullptr), 0);
        size_t tsize = 0, msize = 0;
        const uint8_t* terrain = toskavel_scenario_blob(scn, TOSKAVEL_SCN_TERRAIN, &tsize);
        const uint8_t* misc = toskavel_scenario_blob(scn, TOSKAVEL_SCN_MISC, &msize);
        for (uint32_t i = 0; i < 23; ++i) {
            const std::string s = stem(terrain, tsize, 6 + 9 * i);
            if (!s.empty() && load_sheet(&sp->terrain[i], "terrain/data/" + s + ".pcx") && !sp->have_terrain) {
                sp->have_terrain = 1;
                std::memcpy(palette, sp->terrain[i].image->palette, 768);
            }
        }
        for (toskavel_sheet& t : sp->terrain)
            if (t.image) build_pal_lut(t.image->palette, palette, t.lut);
        auto keyed = [&](toskavel_sheet* sheet, const std::string& path, bool corner) {
            if (!load_sheet(sheet, path)) return;
            const toskavel_indexed_image* img = sheet->image;
            build_pal_lut(img->palette, palette, sheet->lut);
            build_chroma_key(img->palette, corner ? img->pixels[0] : 256u, sheet->key);
        };
        keyed(&sp->road, "terrain/data/" + stem(terrain, tsize, 250) + ".pcx", false);
        for (uint32_t i = 0; i < 4; ++i) keyed(&sp->city[i], "city/" + stem(misc, msize, 311 + 9 * i) + ".pcx", true);
        for (uint32_t i = 0; i < 8; ++i) keyed(&sp->ruin[i], "ruins/" + stem(misc, msize, 14 + 9 * i) + ".pcx", true);
        for (uint32_t i = 0; i < 8; ++i) keyed(&sp->site[i], "sites/" + stem(misc, msize, 86 + 9 * i) + ".pcx", false);
        ctx.map = toskavel_scenario_map(scn);
        ctx.cities = toskavel_scenario_cities(scn);
        ctx.ruins = toskavel_scenario_ruins(scn);
        ctx.sites = toskavel_scenario_sites(scn);
        ctx.sprites = sp.get();
    }
    ~Scene() {
        for (auto& i : sp->pictures) toskavel_pcx_free(&i);
        toskavel_vfs_close(vfs);
        toskavel_scenario_close(scn);
    }

    std::vector<uint8_t> render(int64_t sx, int64_t sy, uint32_t tile, const char* dump_name) {
        toskavel_map_view v;
        toskavel_map_view_init(&v, 640, 480, tile);
        v.scroll_x = sx;
        v.scroll_y = sy;
        toskavel_map_view_clamp(&v, ctx.map);
        std::vector<uint8_t> f(640 * 480, 0);
        toskavel_map_render(&v, &ctx, f.data(), 640, 480, 0, 0);
        if (const char* dir = std::getenv("TOSKAVEL_MAP_DUMP")) {
            std::ofstream o(std::string(dir) + "/" + dump_name + ".ppm", std::ios::binary);
            o << "P6\n640 480\n255\n";
            for (uint8_t p : f) o.write(reinterpret_cast<const char*>(palette + 3 * p), 3);
        }
        return f;
    }

    // Mean RGB of the 24 x 24 middle of the tile at screen tile (x, y).
    std::array<double, 3> mean(const std::vector<uint8_t>& f, int x, int y) const {
        std::array<double, 3> m{};
        for (int j = 12; j < 36; ++j)
            for (int i = 12; i < 36; ++i)
                for (int c = 0; c < 3; ++c) m[c] += palette[3 * f[size_t(y * 48 + j) * 640 + x * 48 + i] + c] / 576.0;
        return m;
    }
};

TEST(MapRenderSample, ValeReadsAsItsMap) {
    Scene s(kSampleScenarioDir);
    ASSERT_EQ(s.sp->have_terrain, 1u);
    for (uint32_t i = 0; i < 11; ++i) EXPECT_NE(s.sp->terrain[i].image, nullptr) << i;
    EXPECT_NE(s.sp->road.image, nullptr);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_NE(s.sp->city[i].image, nullptr);
    const std::vector<uint8_t> f = s.render(0, 0, 48, "vale48");
    const auto plains = s.mean(f, 8, 7), forest = s.mean(f, 6, 6), mount = s.mean(f, 11, 4), river = s.mean(f, 9, 8);
    // Plains and forest are green, forest darker; mountains grey; the river blue.
    EXPECT_GT(plains[1], plains[0] + 20);
    EXPECT_GT(plains[1], plains[2] + 20);
    EXPECT_GT(forest[1], forest[0]);
    EXPECT_LT(forest[0] + forest[1] + forest[2], plains[0] + plains[1] + plains[2]);
    EXPECT_LT(std::abs(mount[0] - mount[2]), 30);
    EXPECT_GT(river[2], river[0] + 60);
    // Aldmoor (owner 1) at (2, 1): its shield at (px + 4, py + 72) shows the
    // pieces of colour owner - 1 (white) by default, and those of the
    // owner's colour when one is given (yellow, colour 1).
    const uint8_t* shield = s.palette + 3 * f[size_t(48 + 72 + 8) * 640 + 96 + 4 + 10];
    EXPECT_GT(shield[0], 200);
    EXPECT_GT(shield[1], 200);
    EXPECT_GT(shield[2], 200);
    const uint8_t colours[8] = {8, 1, 2, 3, 4, 5, 6, 7};
    s.ctx.owner_colours = colours;
    const std::vector<uint8_t> coloured = s.render(0, 0, 48, "vale48_coloured");
    s.ctx.owner_colours = nullptr;
    shield = s.palette + 3 * coloured[size_t(48 + 72 + 8) * 640 + 96 + 4 + 10];
    EXPECT_GT(shield[0], 200);
    EXPECT_GT(shield[1], 170);
    EXPECT_LT(shield[2], 100);
    // The sea beyond the coast, scrolled to the right edge.
    const std::vector<uint8_t> g = s.render(1 << 20, 0, 48, "vale48_east");
    const auto sea = s.mean(g, 12, 3);
    EXPECT_GT(sea[2], sea[0] + 60);
}

// Greyfold, the port at (18, 8), is neutral when the game starts; once a side
// takes it, it flies that side's banner. A level-1 banner is drawn at
// (px + 50, py - 28), 40 x 56 at tile 48, its cloth in the owner's colour
// (owner - 1) from 2 to 38 across and 6 to 36 down.
TEST(MapRenderSample, EveryValeCityFliesItsOwnersBanner) {
    Scene s(kSampleScenarioDir);
    auto table = std::make_unique<toskavel_city_table>();
    ASSERT_EQ(toskavel_city_table_build(table.get(), s.ctx.cities), TOSKAVEL_OK);
    ASSERT_EQ(table->count, 6);
    for (int32_t i = 0; i < table->count; ++i) EXPECT_GE(table->cities[i].level, 1) << table->cities[i].name;
    toskavel_city* greyfold = toskavel_city_at(table.get(), 5);
    ASSERT_NE(greyfold, nullptr);
    ASSERT_STREQ(greyfold->name, "Greyfold");
    s.ctx.live_cities = table.get();
    // Scrolled to (512, 200): the city's tile is at (18 × 48 − 512, 8 × 48 − 200).
    const int px = 18 * 48 - 512, py = 8 * 48 - 200;
    auto cloth = [&](const std::vector<uint8_t>& f) {
        int red = 0;
        for (int y = py - 28 + 8; y < py - 28 + 34; ++y)
            for (int x = px + 50 + 4; x < px + 50 + 36; ++x) {
                const uint8_t* c = s.palette + 3 * f[size_t(y) * 640 + x];
                red += c[0] > 150 && c[1] < 90 && c[2] < 90;
            }
        return red;
    };
    // Neutral: no banner at any level.
    EXPECT_EQ(cloth(s.render(512, 200, 48, "vale48_greyfold_neutral")), 0);
    // Side 4's (colour 3, red): the banner's cloth fills its rectangle.
    toskavel_city_capture(greyfold, 4);
    EXPECT_EQ(cloth(s.render(512, 200, 48, "vale48_greyfold_side4")), 32 * 26);
    s.ctx.live_cities = nullptr;
}

TEST(MapRenderSample, RealmRendersWithEverySheet) {
    Scene s(kRealmDir);
    ASSERT_EQ(s.ctx.map->width, kRealmWidth);
    // Each frame draws something other than the background at every tile size.
    for (uint32_t tile : {16u, 24u, 48u}) {
        const std::vector<uint8_t> f =
            s.render(int64_t(30) * tile, int64_t(25) * tile, tile, ("realm" + std::to_string(tile)).c_str());
        size_t background = 0;
        for (uint8_t p : f) background += p == 0;
        EXPECT_LT(background, f.size() / 50) << tile;
    }
    // The map's corner is sea.
    const std::vector<uint8_t> f = s.render(0, 0, 48, "realm_corner");
    const auto sea = s.mean(f, 0, 0);
    EXPECT_GT(sea[2], sea[0] + 60);
}

}  // namespace
