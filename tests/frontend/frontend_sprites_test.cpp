// The session's sprite sheets: names from TERRAIN.DAT and MISC.DAT or the
// default stems, sheets written by Pillow and cross-checked with netpbm's
// reading, lookup tables against a nearest-colour model written here, and
// the colour keys of each sheet kind.
#include <gtest/gtest.h>

#include <strings.h>

#include <cstring>
#include <deque>

#include "lib/frontend/frontend_internal.h"
#include "tests/frontend/frontend_test_support.h"
#include "tests/sample/sample_scenario.h"
#include "tests/support/pil_sheets.h"
#include "tests/support/session_fixture.h"

namespace toskavel_test {
namespace {

namespace fs = std::filesystem;

// True for colours close to pure magenta (red and blue at least 248, green at most 8) or close to
// pure green (green at least 248, red and blue at most 20); for example (255,0,255) and (10,255,0)
// qualify, while (250,10,250) does not because its green exceeds 8.
bool chroma(const uint8_t* rgb) {
    return (rgb[0] >= 248 && rgb[1] <= 8 && rgb[2] >= 248) || (rgb[0] <= 20 && rgb[1] >= 248 && rgb[2] <= 20);
}

// Nearest screen colour; screen chroma entries but 0 are taken only for a
// wanted chroma colour; the lowest index wins a tie.
std::vector<uint8_t> model_lut(const uint8_t* src, const uint8_t* screen) {
    // One entry per source palette index, each holding the screen index that the source colour
    // maps to.
    std::vector<uint8_t> lut(256);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* want = src + 3 * i;
        int best = -1;
        long best_d = 0;
        for (int j = 0; j < 256; ++j) {
            // Entry 0 is never skipped, so the first pass always sets best and the cast below
            // never sees -1. A non-chroma colour can still land on entry 0 when that entry is
            // nearest.
            if (j != 0 && !chroma(want) && chroma(screen + 3 * j)) continue;
            long d = 0;
            // The bytes are promoted to int before subtracting, so negative differences square
            // correctly; want (10,20,30) against (13,16,30) gives 9 + 16 + 0 = 25.
            for (int c = 0; c < 3; ++c) d += long(want[c] - screen[3 * j + c]) * (want[c] - screen[3 * j + c]);
            // The strict less-than keeps the earlier index on equal distances, which is how the
            // lowest index wins a tie.
            if (best < 0 || d < best_d) best = j, best_d = d;
            // An exact match cannot be beaten, so the scan stops there; among duplicate colours
            // the first one stays.
            if (d == 0) break;
        }
        lut[size_t(i)] = uint8_t(best);
    }
    return lut;
}

// Builds the key table of a sheet palette: 1 marks a transparent index and 0 an opaque one.
std::vector<uint8_t> model_key(const uint8_t* pal, int key_index) {
    std::vector<uint8_t> key(256);
    // Index 0, the given key index and every chroma colour are transparent. A key_index of -1
    // matches no index and leaves only 0 and chroma; key_index 77 marks 77 even when its colour is
    // a plain grey.
    for (int i = 0; i < 256; ++i) key[size_t(i)] = i == 0 || i == key_index || chroma(pal + 3 * i);
    return key;
}

// A data root holding a copy of the sample scenario with its own sheet
// names, and the sheets Pillow wrote.
struct SheetRoot {
    // Members initialise in declaration order, so dir must come before root, and root before
    // scenario and root_str, which are built from it.
    TempDir dir;
    fs::path root = dir / "root";
    std::string scenario = (root / "Scenario/Sheets").string();
    std::string root_str = root.string();
    std::vector<PilSheet> sheets;

    // With names false, the sample's own TERRAIN.dat and Misc.dat are copied unchanged.
    explicit SheetRoot(std::vector<PilSheet> list, bool names = true) : sheets(std::move(list)) {
        // The structured binding copies each entry, so replacing bytes below leaves the shared
        // sample scenario untouched.
        for (auto [name, bytes] : sample_scenario().files) {
            // strcasecmp matches the file whatever its case. The list puts plains0, forest0 and
            // hills0 in slots 0 to 2, leaves slots 3 to 11 empty and puts lava9 in slot 12.
            if (names && strcasecmp(name.c_str(), "TERRAIN.dat") == 0)
                bytes = scn_terrain_file({"plains0", "forest0", "hills0", "", "", "", "", "", "", "", "", "", "lava9"},
                                         "road0");
            // The ruin names are " henge", with a leading blank, and the nine-letter "ninechars";
            // there is one site name and one city name.
            if (names && strcasecmp(name.c_str(), "Misc.dat") == 0)
                bytes = scn_misc_file({" henge", "ninechars"}, {"port"}, {"stdcast0"});
            write_file(fs::path(scenario) / name, bytes);
        }
        // The sheets go under the same root that the session is later given as its data root.
        write_pil_sheets(root, sheets);
    }
    // Reads a sidecar file written beside the sheet. The extension is appended to the whole
    // relative name, so "ruins/henge.pcx" gives "ruins/henge.pcx.idx".
    std::string bytes_of(const std::string& rel, const char* ext) const { return read_file(root / (rel + ext)); }
    // Returns a pointer into a stored copy, so callers can hold several palettes at once.
    const uint8_t* pal(const std::string& rel) {
        pals_.push_back(bytes_of(rel, ".pal"));
        return reinterpret_cast<const uint8_t*>(pals_.back().data());
    }

  private:
    // A deque never moves its elements on push_back, so pointers returned by pal() stay valid
    // while later palettes are added; a vector could reallocate and leave them dangling.
    std::deque<std::string> pals_;
};

// Pillow's indices and netpbm's colours of the sheet against the decode.
void expect_decoded(const SheetRoot& r, const PilSheet& s, const toskavel_indexed_image& img) {
    // Names the sheet in any failure below, since this helper runs once per sheet.
    SCOPED_TRACE(s.rel);
    ASSERT_EQ(img.width, s.width);
    ASSERT_EQ(img.height, s.height);
    // Pillow's indices take one byte per pixel, row after row, as the size check requires.
    const std::string idx = r.bytes_of(s.rel, ".idx");
    ASSERT_EQ(idx.size(), size_t(s.width) * s.height);
    EXPECT_EQ(std::memcmp(idx.data(), img.pixels, idx.size()), 0);
    unsigned w = 0, h = 0;
    // netpbm's RGB reading of the same file is a decode independent of the library; it must give
    // three bytes for every index byte.
    const std::string rgb = netpbm_pcx_rgb(r.root / s.rel, &w, &h);
    ASSERT_EQ(rgb.size(), idx.size() * 3);
    for (size_t i = 0; i < idx.size(); ++i)
        for (size_t c = 0; c < 3; ++c) ASSERT_EQ(uint8_t(rgb[3 * i + c]), img.palette[3 * img.pixels[i] + c]) << i;
}

TEST(FrontendSprites, SheetsTablesAndKeys) {
    // Names on disk mix case (Terrain/Data/LAVA9, Sites/PORT) against the lower-case names in the
    // data files, yet they are expected to load. plains0 and forest0 get no sheet.
    SheetRoot r({
        {"terrain/data/hills0.pcx", 384, 192, 1, -1},
        {"Terrain/Data/LAVA9.pcx", 864, 432, 2, -1},
        {"terrain/data/road0.pcx", 384, 96, 3, 77},
        {"City/stdcast0.pcx", 630, 450, 4, 77},
        {"ruins/henge.pcx", 174, 89, 5, 5},
        {"ruins/ninechars.pcx", 100, 89, 6, -1},
        {"Sites/PORT.pcx", 96, 48, 7, 250},
    });
    FrontOptions fo;
    // Reassigning the strings may reallocate them, so the raw pointers in fo.o are taken again
    // afterwards.
    fo.scenario = r.scenario;
    fo.root = r.root_str;
    fo.o.scenario_dir = fo.scenario.c_str();
    fo.o.data_root = fo.root.c_str();
    FrontSession fs;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    ASSERT_NE(fs->sprites, nullptr);
    const toskavel_map_sprites& sp = *fs->sprites;
    // The render context points at the session's own sprite set, live cities and searched-ruin
    // flags.
    EXPECT_EQ(fs->render.sprites, fs->sprites);
    EXPECT_EQ(fs->render.live_cities, &fs.game().cities);
    EXPECT_EQ(fs->render.ruins_searched, &fs->ruins_searched);
    // With terrain sheets present the map view uses 48-pixel tiles; the no-terrain test below
    // expects 8.
    EXPECT_EQ(fs->map_view.tile, 48u);
    EXPECT_EQ(sp.have_terrain, 1u);
    // There are 23 terrain slots; only slot 2 (hills0) and slot 12 (lava9) get an image.
    for (uint32_t i = 0; i < 23; ++i) EXPECT_EQ(sp.terrain[i].image != nullptr, i == 2 || i == 12) << i;
    // Sheets 0 and 1 are missing: the screen palette is sheet 2's.
    const uint8_t* screen = r.pal("terrain/data/hills0.pcx");
    // 768 bytes is 256 RGB triples.
    EXPECT_EQ(std::memcmp(fs->palette, screen, 768), 0);

    expect_decoded(r, r.sheets[0], *sp.terrain[2].image);
    expect_decoded(r, r.sheets[1], *sp.terrain[12].image);
    expect_decoded(r, r.sheets[2], *sp.road.image);
    expect_decoded(r, r.sheets[3], *sp.city[0].image);
    expect_decoded(r, r.sheets[4], *sp.ruin[0].image);  // " henge" falls back to the default stem
    expect_decoded(r, r.sheets[5], *sp.ruin[1].image);  // nine characters without a NUL
    expect_decoded(r, r.sheets[6], *sp.site[0].image);
    // A slot counts as loaded when it holds an image.
    auto loaded = [](const toskavel_sheet& sheet) { return sheet.image != nullptr ? 1u : 0u; };
    EXPECT_EQ(loaded(sp.road), 1u);
    // Only one city stem is named, so exactly one of the four city slots loads.
    EXPECT_EQ(loaded(sp.city[0]) + loaded(sp.city[1]) + loaded(sp.city[2]) + loaded(sp.city[3]), 1u);
    EXPECT_EQ(loaded(sp.ruin[0]) + loaded(sp.ruin[1]), 2u);
    EXPECT_EQ(loaded(sp.site[0]), 1u);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(loaded(sp.site[i]), 0u);

    // Copies a 256-entry table into a vector, so a failure prints both whole tables.
    auto lut_of = [](const uint8_t* table) { return std::vector<uint8_t>(table, table + 256); };
    // Each table maps the sheet's own palette into the screen palette by model_lut's
    // nearest-colour rule.
    EXPECT_EQ(lut_of(sp.terrain[2].lut), model_lut(r.pal(r.sheets[0].rel), screen));
    EXPECT_EQ(lut_of(sp.terrain[12].lut), model_lut(r.pal(r.sheets[1].rel), screen));
    EXPECT_EQ(lut_of(sp.road.lut), model_lut(r.pal(r.sheets[2].rel), screen));
    EXPECT_EQ(lut_of(sp.city[0].lut), model_lut(r.pal(r.sheets[3].rel), screen));
    EXPECT_EQ(lut_of(sp.ruin[1].lut), model_lut(r.pal(r.sheets[5].rel), screen));
    EXPECT_EQ(lut_of(sp.site[0].lut), model_lut(r.pal(r.sheets[6].rel), screen));
    // Roads and sites key index 0 and chroma only, even when the top-left
    // pixel is another colour; cities and ruins also their top-left index.
    EXPECT_EQ(lut_of(sp.road.key), model_key(r.pal(r.sheets[2].rel), -1));
    EXPECT_EQ(lut_of(sp.site[0].key), model_key(r.pal(r.sheets[6].rel), -1));
    // Cities and ruins add the index given in their sheet's last field: 77 for stdcast0 and 5 for
    // henge.
    EXPECT_EQ(lut_of(sp.city[0].key), model_key(r.pal(r.sheets[3].rel), 77));
    EXPECT_EQ(lut_of(sp.ruin[0].key), model_key(r.pal(r.sheets[4].rel), 5));
    // ninechars is listed with -1, so its top-left index is read from Pillow's index file. The
    // uint8_t cast keeps a byte of 128 or more from turning negative through a signed char.
    const int ruin1_top = uint8_t(r.bytes_of(r.sheets[5].rel, ".idx")[0]);
    EXPECT_EQ(lut_of(sp.ruin[1].key), model_key(r.pal(r.sheets[5].rel), ruin1_top));
}

// Below 16 pixels a tile the map is drawn in TERRCOL.DAT's colours. They
// name entries of the scenario's palette (its minimap's, read here with
// Pillow), while the screen palette is the first terrain sheet's: each tile
// shows the screen colour nearest to its ramp colour, as every picture is
// mapped. Both minimaps of the scenario give the same answer.
TEST(FrontendSprites, SmallTilesShowTheTerrainColoursInTheScreenPalette) {
    FrontOptions fo;
    // 14 is below 16, so the map is drawn in TERRCOL.DAT's colours rather than from sheets.
    fo.o.tile_size = 14;
    FrontSession fs;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    ASSERT_NE(fs->sprites, nullptr);
    // 496 x 408 holds 35 whole columns and 29 whole rows of 14-pixel tiles (496 / 14 = 35, 408 /
    // 14 = 29), the bounds of the loop below.
    toskavel_frontend_session_set_viewport(fs.get(), 496, 408);
    std::vector<uint8_t> frame(496 * 408);
    toskavel_frontend_session_render(fs.get(), frame.data(), 496, 408);

    std::string terrcol;
    std::vector<uint8_t> scenario_palette;
    // Scans the scenario folder because the file names may be in any case.
    for (const auto& e : fs::directory_iterator(fo.scenario)) {
        const std::string name = e.path().filename().string();
        if (strcasecmp(name.c_str(), "TERRCOL.DAT") == 0) terrcol = read_file(e.path());
        if (strcasecmp(name.c_str(), "STRAT_L.BMP") != 0) continue;
        // Pillow reads the BMP's palette without going through the library; only the first 768
        // values, 256 RGB triples, are kept.
        const ToolRun pil = run_host_program(
            "/usr/bin/python3", {"-c",
                                 "import sys; from PIL import Image; "
                                 "sys.stdout.buffer.write(bytes(Image.open(sys.argv[1]).getpalette()[:768]))",
                                 e.path().string()});
        ASSERT_EQ(pil.status, 0) << pil.err;
        scenario_palette.assign(pil.out.begin(), pil.out.end());
    }
    ASSERT_EQ(terrcol.size(), 1942u);
    ASSERT_EQ(scenario_palette.size(), 768u);
    // If the two palettes were equal, drawing ramp indices unmapped would pass as well.
    ASSERT_NE(std::memcmp(scenario_palette.data(), fs->palette, 768), 0) << "the palettes must differ to tell";
    // Maps each scenario palette index to the nearest screen index, which is the expected drawn
    // colour of a ramp word.
    const std::vector<uint8_t> nearest = model_lut(scenario_palette.data(), fs->palette);

    const toskavel_map* map = fs->render.map;
    int checked = 0, recoloured = 0;
    for (uint32_t ty = 0; ty < 408 / 14 && ty < map->height; ++ty) {
        for (uint32_t tx = 0; tx < 496 / 14 && tx < map->width; ++tx) {
            const uint8_t* cell = toskavel_map_cell(map, tx, ty);
            ASSERT_NE(cell, nullptr);
            // Only terrain indices below 23 have a record in the file.
            if (cell[1] >= 23) continue;
            // Record cell[1], ramp word cell[0] mod 7, after the 8-byte header.
            const size_t at = 8 + 84 * size_t(cell[1]) + 2 * size_t(cell[0] % 7);
            // Little-endian 16-bit word: the bytes 0x05 0x00 give colour 5.
            const unsigned word = uint8_t(terrcol[at]) | uint8_t(terrcol[at + 1]) << 8;
            bool populated = false;
            // A record whose seven words are all zero carries no colours and is skipped.
            for (size_t k = 0; k < 7; ++k)
                populated |=
                    terrcol[8 + 84 * size_t(cell[1]) + 2 * k] != 0 || terrcol[9 + 84 * size_t(cell[1]) + 2 * k] != 0;
            // Words of 256 or more cannot index a 256-entry palette.
            if (word >= 256 || !populated) continue;
            // The tile's top-left pixel: no road cross or marker reaches it.
            const uint8_t shown = frame[ty * 14 * 496 + tx * 14];
            SCOPED_TRACE(std::to_string(tx) + "," + std::to_string(ty));
            // Colours are compared rather than indices, since the screen palette may hold one
            // colour at several indices.
            ASSERT_EQ(std::memcmp(fs->palette + 3 * shown, fs->palette + 3 * nearest[word], 3), 0)
                << "ramp colour " << word;
            ++checked;
            // Counts tiles whose ramp colour differs between the two palettes, where drawing the
            // raw index would show a wrong colour.
            recoloured += std::memcmp(scenario_palette.data() + 3 * word, fs->palette + 3 * word, 3) != 0;
        }
    }
    // Out of at most 35 x 29 = 1015 tiles in view.
    EXPECT_GT(checked, 300);
    EXPECT_GT(recoloured, 0) << "no tile tells the two palettes apart";
}

TEST(FrontendSprites, TheBannerHidesTheCities) {
    SheetRoot r({{"terrain/data/plains0.pcx", 384, 192, 1, -1}, {"city/stdcast0.pcx", 630, 450, 4, 77}});
    // Side 1 has the only human seat, so its hand-over banner is up right after open.
    auto seats = std::make_unique<toskavel_seats>(seats_of({TOSKAVEL_SEAT_UNUSED, TOSKAVEL_SEAT_HUMAN}));
    FrontOptions fo;
    fo.scenario = r.scenario;
    fo.root = r.root_str;
    fo.o.scenario_dir = fo.scenario.c_str();
    fo.o.data_root = fo.root.c_str();
    fo.o.seats = seats.get();
    FrontSession fs;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    ASSERT_NE(fs->sprites, nullptr);
    ASSERT_EQ(toskavel_frontend_session_banner_up(fs.get()), 1);
    toskavel_frontend_session_set_viewport(fs.get(), 320, 240);
    // The large negative scroll is held to the map's top-left corner.
    toskavel_frontend_session_scroll(fs.get(), -10000, -10000);  // Aldmoor (2, 1) in sight

    // Renders into a 400 x 300 buffer prefilled with 9, either through the given context or
    // through the session, with the same size and offsets, so the two paths compare byte for byte.
    auto frame = [&](const toskavel_map_render_ctx* ctx) {
        std::vector<uint8_t> px(size_t(400) * 300, 9);
        if (ctx)
            toskavel_map_render(&fs->map_view, ctx, px.data(), 400, 300, 10, 20);
        else
            toskavel_frontend_session_render_at(fs.get(), px.data(), 400, 300, 10, 20);
        return px;
    };
    // A copy of the session's context with its cities removed gives the expected frame while the
    // cities are hidden.
    toskavel_map_render_ctx no_cities = fs->render;
    no_cities.cities = nullptr;
    const std::vector<uint8_t> hidden = frame(&no_cities), shown = frame(&fs->render);
    ASSERT_NE(hidden, shown);  // the city sheet draws something
    // While the banner is up, the session renders as if there were no cities.
    EXPECT_EQ(frame(nullptr), hidden);
    // confirm returns nonzero while something is left to dismiss; the loop clears every pending
    // banner.
    while (toskavel_frontend_session_confirm(fs.get())) {}
    EXPECT_EQ(frame(nullptr), shown);
    std::vector<uint8_t> whole(size_t(320) * 240, 9);
    // The whole-viewport render must equal a direct map render at offset 0, 0 with the session's
    // context.
    toskavel_frontend_session_render(fs.get(), whole.data(), 320, 240);
    std::vector<uint8_t> want(size_t(320) * 240, 9);
    toskavel_map_render(&fs->map_view, &fs->render, want.data(), 320, 240, 0, 0);
    EXPECT_EQ(whole, want);
}

TEST(FrontendSprites, NoTerrainSheetMeansNoSpriteSet) {
    // Only city and site sheets exist on disk, so no terrain sheet can load.
    SheetRoot r({{"city/stdcast0.pcx", 630, 450, 4, 77}, {"sites/port.pcx", 96, 48, 7, -1}});
    FrontOptions fo;
    fo.scenario = r.scenario;
    fo.root = r.root_str;
    fo.o.scenario_dir = fo.scenario.c_str();
    fo.o.data_root = fo.root.c_str();
    FrontSession fs;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    // Without terrain the whole sprite set is dropped, even though city and site sheets are
    // present.
    EXPECT_EQ(fs->sprites, nullptr);
    EXPECT_EQ(fs->render.sprites, nullptr);
    EXPECT_EQ(fs->map_view.tile, 8u);
    // The screen palette then falls back to the minimap's palette.
    EXPECT_EQ(std::memcmp(fs->palette, fs->minimap.palette, 768), 0);
    // The data root's file system stays open even without sprites.
    EXPECT_NE(fs->vfs, nullptr);
}

TEST(FrontendSprites, Stems) {
    // Nine characters plus the terminating NUL.
    char out[10];
    // 24 bytes: 'x', then 'a' to 'j' at offsets 1 to 10, a NUL at 11, a blank at 12, 'q' at 13 and
    // zeros up to 23.
    const uint8_t blob[] = {'x', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0,
                            ' ', 'q', 0,   0,   0,   0,   0,   0,   0,   0,   0,   0};
    struct Case {
        uint64_t offset;
        const char* fallback;
        const char* want;
    } cases[] = {
        {1, "dflt", "abcdefghi"},  // nine bytes, no NUL
        {3, "dflt", "cdefghij"},   // stops at the NUL
        {12, "dflt", "dflt"},      // begins with a blank
        {13, nullptr, "q"},
        {14, "dflt", "dflt"},  // begins with NUL
        {13, "dflt", "q"},
        {16, "dflt", "dflt"},  // nine bytes would pass the end
        {UINT64_MAX - 3, "dflt", "dflt"},
        {14, nullptr, ""},
        {14, "twelve_chars", "twelve_ch"},
    };
    // Each case fills out from the blob at the offset, or with the fallback cut to nine characters
    // when the blob gives no stem; a null fallback gives the empty string. Offset 16 falls back
    // because 16 + 9 = 25 passes the 24-byte end, and UINT64_MAX - 3 falls back as well instead of
    // wrapping around.
    for (const Case& c : cases) {
        extract_stem9(blob, sizeof blob, c.offset, c.fallback, out);
        EXPECT_STREQ(out, c.want) << c.offset;
    }
    // A null blob of size 0 takes the fallback.
    extract_stem9(nullptr, 0, 0, "henge", out);
    EXPECT_STREQ(out, "henge");
}

}  // namespace
}  // namespace toskavel_test
