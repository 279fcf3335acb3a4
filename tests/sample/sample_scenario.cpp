// The sample data root's scenario folder. Its bytes come from the layouts of
// the scenario files, written field by field; see sample_scenario.h.
#include "tests/sample/sample_scenario.h"

#include <array>

#include "tests/sample/sample_art.h"
#include "tests/sample/sample_root.h"

namespace toskavel_test {

namespace {

void paint(ScnMap& m, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint8_t t) {
    for (uint32_t y = y0; y <= y1; ++y)
        for (uint32_t x = x0; x <= x1; ++x) m.terrain(x, y, t);
}

// Palette index of ramp step k of terrain t, and the palette behind it.
uint8_t ramp_index(uint32_t t, uint32_t k) { return static_cast<uint8_t>(32 + t * 7 + k); }

std::vector<uint8_t> sample_palette() {
    const uint8_t base[11][3] = {
        {90, 160, 60},   {30, 100, 30}, {150, 130, 80}, {120, 110, 110}, {70, 90, 60},  {220, 200, 120},
        {220, 230, 230}, {200, 60, 20}, {40, 80, 200},  {200, 190, 140}, {130, 90, 50},
    };
    std::vector<uint8_t> pal(768, 0);
    for (uint32_t i = 0; i < 256; ++i) {
        pal[3 * i] = static_cast<uint8_t>(i);
        pal[3 * i + 1] = static_cast<uint8_t>(i);
        pal[3 * i + 2] = static_cast<uint8_t>(i);
    }
    for (uint32_t t = 0; t < 11; ++t)
        for (uint32_t k = 0; k < 7; ++k)
            for (uint32_t c = 0; c < 3; ++c)
                pal[3 * ramp_index(t, k) + c] = static_cast<uint8_t>(base[t][c] * (10 - k) / 10);
    return pal;
}

std::vector<uint8_t> minimap(const ScnMap& map, const std::vector<uint8_t>& terrain_of, uint32_t w, uint32_t h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h);
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t c = 0; c < w; ++c) {
            uint32_t tx = c * map.width() / w, ty = r * map.height() / h;
            px[static_cast<size_t>(r) * w + c] = ramp_index(terrain_of[ty * map.width() + tx], 3);
        }
    return px;
}

}  // namespace

SampleScenario sample_scenario() {
    SampleScenario s;
    ScnMap& m = s.map;

    // Terrain: plains everywhere, then the regions.
    paint(m, 0, 0, 23, 15, kPlains);
    paint(m, 0, 0, 3, 0, kForest);
    paint(m, 5, 4, 7, 7, kForest);
    paint(m, 10, 3, 12, 5, kMount);
    paint(m, 12, 8, 13, 9, kHills);
    paint(m, 0, 6, 2, 8, kSwamp);
    paint(m, 15, 13, 18, 15, kDesert);
    paint(m, 0, 15, 1, 15, kTundra);
    paint(m, 11, 7, 11, 7, kLava);
    paint(m, 9, 6, 9, 15, kWater);    // the river
    paint(m, 20, 0, 20, 15, kShore);  // the coast
    paint(m, 21, 0, 23, 15, kWater);  // the sea
    m.terrain(9, 11, kBridge);

    // Roads: Aldmoor to Brenn, Aldmoor down through the swamp to Carrowby,
    // Carrowby over the bridge to Dunmere, Brenn to Eastwatch.
    for (uint32_t x = 4; x <= 12; ++x) m.road(x, 1);
    for (uint32_t y = 3; y <= 11; ++y) m.road(2, y);
    for (uint32_t x = 5; x <= 13; ++x) m.road(x, 11);
    m.road(15, 3);
    m.road(16, 4);

    // Every city is level 1 or more: a level-0 city flies no banner, so a
    // port that changed hands would show its owner only on the minimap.
    s.cities = {
        {"Aldmoor", 2, 1, 30, 3, 20, 0, 1, {"knight", "archer"}, false},
        {"Brenn", 13, 1, 20, 2, 15, 1, 2, {"archer", "knight", "griffin"}, true},
        {"Carrowby", 3, 12, 10, 1, 10, 2, 3, {"archer"}, false},
        {"Dunmere", 14, 10, 20, 2, 12, 3, 4, {"knight", "archer", "griffin", "scout"}, false},
        {"Eastwatch", 17, 5, 10, 1, 8, 0, 0, {"griffin"}, false},
        {"Greyfold", 18, 8, 0, 1, 5, 1, 0, {}, false},
    };
    // A city covers its tile and the three to its right and below.
    for (const auto& c : s.cities)
        for (uint32_t dy = 0; dy < 2; ++dy)
            for (uint32_t dx = 0; dx < 2; ++dx) m.feature(c.x + dx, c.y + dy, 3);

    s.ruins = {{"Old Henge", {6, 9}}, {"Sunken Tower", {17, 14}}};
    for (const auto& r : s.ruins) m.feature(r.second.first, r.second.second, 2);
    s.sites = {{"Harbour", {20, 8}}, {"Goldmine", {11, 14}}};
    m.feature(20, 8, 4);
    m.feature(11, 14, 4);
    m.cell(11, 14)[8] = 1;  // goldmine sheet

    // Side records: 1 human, 2 knight, 3 lord, 4 overlord (second and third
    // words as the new-game setup reads them), 0 and 5..7 closed, 8 neutral.
    s.sides.resize(9);
    const char* names[9] = {"", "Hollin", "Marrak", "Ysolde", "Tarn", "", "", "", "Neutral"};
    const uint16_t second[5] = {0, 0, 1, 2, 3};
    const uint16_t third[5] = {0, 0xFFFF, 0, 1, 2};
    for (size_t i = 0; i < 9; ++i) {
        ScnSide& side = s.sides[i];
        side.name = names[i];
        side.active = (i >= 1 && i <= 4) || i == 8 ? 1 : 0;
        if (i >= 1 && i <= 4) {
            side.text = "The banners of ";
            side.text += names[i];
            side.first_tag = "knight";
            side.tags = {"knight", "archer", "griffin", ""};
            side.first_word = static_cast<uint16_t>(i);
            side.second_word = second[i];
            side.third_word = third[i];
            side.second_name = "House ";
            side.second_name += names[i];
            side.more_tags[0] = "archer";
            side.more_tags[19] = "griffin";
        }
    }
    s.areas = {"Northmarch", "Riverlands", "Eastern Sea"};
    s.title = "Vale of Tosk";

    std::vector<uint8_t> terrain_of(static_cast<size_t>(m.width()) * m.height());
    for (uint32_t y = 0; y < m.height(); ++y)
        for (uint32_t x = 0; x < m.width(); ++x) terrain_of[y * m.width() + x] = m.cell(x, y)[1];

    std::vector<std::vector<uint8_t>> city_records, ruin_records, site_records, side_records;
    for (const auto& c : s.cities) city_records.push_back(scn_city_record(c));
    for (const auto& r : s.ruins) ruin_records.push_back(scn_ruin_record(r.first, r.second.first, r.second.second));
    for (const auto& r : s.sites) site_records.push_back(scn_site_record(r.first, r.second.first, r.second.second));
    Bytes sides;
    for (const auto& side : s.sides) sides.raw(scn_side_record(side));

    std::vector<std::array<uint16_t, 7>> ramps;
    for (uint32_t t = 0; t < 11; ++t) {
        std::array<uint16_t, 7> r{};
        for (uint32_t k = 0; k < 7; ++k) r[k] = ramp_index(t, k);
        ramps.push_back(r);
    }
    const std::vector<uint8_t> palette = sample_palette();
    Bytes world;
    world.u16(24).u16(16).fill(40);

    s.files = {
        {"Map.dat", m.bytes()},
        {"CITY.DAT", scn_placement_file(city_records)},
        {"ruin.dat", scn_placement_file(ruin_records)},
        {"Site.Dat", scn_placement_file(site_records)},
        // The sheets of the sample art (tests/sample/sample_art.h).
        {"TERRAIN.dat",
         scn_terrain_file(std::vector<std::string>(kArtTerrainStems, kArtTerrainStems + 11), kArtRoadStem)},
        {"TerrCol.DAT", scn_terrcol_file(ramps)},
        {"item.DAT", std::vector<uint8_t>(362, 0)},
        {"Misc.dat", scn_misc_file({"henge", "tower", "cave", "monolith", "ruin_lrg", "ruin_sml", "tomb", "one"},
                                   {"port", "goldmine", "field", "Dshrine", "smith", "mstable", "weaponsm", "e_shrine"},
                                   {"stdcast0", "oldfort", "elfcastl", "orchuts"})},
        {"Sides.DAT", sides.vec()},
        {"scenario.dat", scn_scenario_file(24, 16, s.title)},
        {"Area.Dat", scn_area_file(s.areas)},
        {"WORLD.dat", world.vec()},
        {"Strat_L.bmp", scn_bmp8(200, 250, minimap(m, terrain_of, 200, 250), palette)},
        {"strat_s.BMP", scn_bmp8(100, 125, minimap(m, terrain_of, 100, 125), palette)},
    };
    return s;
}

namespace {

void write_sample_scenario(SampleRoot& root) {
    for (const auto& [name, bytes] : sample_scenario().files)
        root.write(std::string(kSampleScenarioDir) + "/" + name, bytes);
}

const SampleRegistrar reg("scenario", write_sample_scenario);

}  // namespace

}  // namespace toskavel_test
