// The large sample scenario; see sample_realm.h.
#include "tests/sample/sample_realm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "tests/sample/sample_art.h"
#include "tests/sample/sample_root.h"

namespace toskavel_test {

namespace {

// W and H are the map's tile counts; every grid index below is y * W + x, so for W = 128 the tile
// (3, 2) sits at 259.
constexpr int W = kRealmWidth, H = kRealmHeight;

// Multiplies each input by its own odd constant, xors the products, then applies two xor-shift
// rounds with a multiply between; equal inputs always give equal outputs, and each caller passes
// its own seed so features draw from separate streams.
uint32_t mix(uint32_t a, uint32_t b, uint32_t seed) {
    uint32_t h = a * 0x9E3779B1u ^ b * 0x85EBCA6Bu ^ seed * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    return h;
}

// Value noise in [0, 1): a hashed lattice every `cell` tiles, smoothly interpolated.
double noise(int x, int y, int cell, uint32_t seed) {
    // gx, gy pick the lattice cell and fx, fy the position inside it; for x = 20 and cell = 16, gx
    // = 1 and fx = 0.25. Coordinates here are never negative, so plain division and remainder give
    // the right cell.
    const int gx = x / cell, gy = y / cell;
    const double fx = double(x % cell) / cell, fy = double(y % cell) / cell;
    // Corner values are the hash reduced to 0..9999 and scaled, so each lies in [0, 0.9999].
    auto v = [&](int a, int b) { return (mix(uint32_t(a), uint32_t(b), seed) % 10000) / 10000.0; };
    // Smoothstep: s(0.25) = 0.0625 * 2.5 = 0.15625, which flattens the blend near lattice points.
    auto s = [](double t) { return t * t * (3 - 2 * t); };
    // Blends the top corners along x, and the return blends top and bottom along y; the result
    // stays between the corner values, so it is in [0, 1).
    const double top = v(gx, gy) + (v(gx + 1, gy) - v(gx, gy)) * s(fx);
    const double bottom = v(gx, gy + 1) + (v(gx + 1, gy + 1) - v(gx, gy + 1)) * s(fx);
    return top + (bottom - top) * s(fy);
}

// t holds terrain codes, variant a 3-bit style per tile that realm_scenario packs into the map,
// and road a 0/1 flag per tile; all three share the y * W + x layout.
struct Grid {
    std::array<uint8_t, W * H> t{};
    std::array<uint8_t, W * H> variant{};
    std::array<uint8_t, W * H> road{};
    uint8_t& at(int x, int y) { return t[size_t(y) * W + x]; }
    // Only in() checks bounds; at() trusts its caller, so code that can step off the grid tests
    // in() first.
    bool in(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H; }
};

// Fills every tile in one pass and turns some mountains into lava in a second; within the first
// pass the order of the tests decides the terrain, so the earliest match wins.
void terrain(Grid& g) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Height falls toward the borders so the land is an island.
            const double dx = (x - W / 2.0) / (W / 2.0), dy = (y - H / 2.0) / (H / 2.0);
            // edge is 1 at the centre and reaches 0 once the normalised distance passes 1/0.9; a
            // corner (dx = dy = -1) gives 1.27, clamped to 0.
            const double edge = 1.0 - std::min(1.0, std::sqrt(dx * dx + dy * dy) * 0.9);
            // At the centre h lies in [0.35, 1.15), so it is never water; at the corners it lies
            // in [-0.1, 0.7), so it is water below 0.33 and never mountain.
            const double h = 0.55 * noise(x, y, 16, 1) + 0.25 * noise(x, y, 6, 2) + 0.45 * edge - 0.1;
            // A separate moisture field with its own seed, used only to choose desert, swamp and
            // forest.
            const double wet = noise(x, y, 12, 3);
            uint8_t t = kPlains;
            // Height bands come first, so a high northern tile is hills, not tundra; tundra needs
            // y < 14, desert needs y > 66 (H - 30) and low moisture, and swamp is tested before
            // forest so a wet, low tile becomes swamp.
            if (h < 0.33)
                t = kWater;
            else if (h > 0.78)
                t = kMount;
            else if (h > 0.68)
                t = kHills;
            else if (y < 14 && h > 0.4)
                t = kTundra;
            else if (y > H - 30 && wet < 0.35)
                t = kDesert;
            else if (wet > 0.72 && h < 0.45)
                t = kSwamp;
            else if (wet > 0.55)
                t = kForest;
            g.at(x, y) = t;
            // Forest and plains get one of three styles per 6 x 6 block (x / 6, y / 6 hashed), so
            // a patch shares a look; other terrains get 0, and shores and bridges overwrite this
            // later.
            g.variant[size_t(y) * W + x] = uint8_t(t == kForest || t == kPlains ? mix(x / 6, y / 6, 9) % 3 : 0);
        }
    // A volcano in the largest mountain range's middle.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (g.at(x, y) == kMount && noise(x, y, 5, 4) > 0.8) g.at(x, y) = kLava;
}

// Rivers run from mountains downhill (by the same height rule) to the sea.
void rivers(Grid& g) {
    // Three fixed sources; a river may start on any terrain, which it overwrites with water.
    const int starts[3][2] = {{40, 30}, {80, 40}, {64, 60}};
    for (const auto& s : starts) {
        int x = s[0], y = s[1];
        // At most 200 steps, ending early when the river leaves the grid.
        for (int step = 0; step < 200 && g.in(x, y); ++step) {
            // Reaching water after the first step ends the river, whether sea or an earlier river;
            // the source tile itself is exempt.
            if (g.at(x, y) == kWater && step > 0) break;
            g.at(x, y) = kWater;
            // Toward the nearest border, wandering a little.
            const int tx = x < W / 2 ? -1 : 1, ty = y < H / 2 ? -1 : 1;
            // Roughly one step in three, by hash of the position, goes along y and the rest along
            // x, so rivers run mostly along x.
            if (mix(x, y, 7) % 3 == 0)
                y += ty;
            else
                x += tx;
        }
    }
}

// Off-grid counts as not land, so a border water tile is never crossable along the axis that
// leaves the grid; bridges count as land.
bool land(Grid& g, int x, int y) { return g.in(x, y) && g.at(x, y) != kWater; }

// Shores: land next to the sea; the variant says where the water lies.
void shores(Grid& g) {
    // Reads come from a snapshot, so every decision uses the terrain as it was before this pass.
    Grid copy = g;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Water, mountains and lava never become shore.
            if (copy.at(x, y) == kWater || copy.at(x, y) == kMount || copy.at(x, y) == kLava) continue;
            // The index d stored as variant names the first water neighbour in this order: 0 = x +
            // 1, 1 = y + 1, 2 = x - 1, 3 = y - 1; a tile with water on two sides keeps the lower
            // index.
            const int dirs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
            for (int d = 0; d < 4; ++d) {
                const int nx = x + dirs[d][0], ny = y + dirs[d][1];
                if (copy.in(nx, ny) && copy.at(nx, ny) == kWater) {
                    g.at(x, y) = kShore;
                    g.variant[size_t(y) * W + x] = uint8_t(d);
                    break;
                }
            }
        }
}

// A tile position; for cities it is the top-left of a 2 x 2 block.
struct Place {
    int x, y;
};

std::vector<Place> pick_cities(Grid& g) {
    std::vector<Place> out;
    // Up to 4000 hashed candidates and at most 20 cities; fewer result when too many candidates
    // fail.
    for (uint32_t n = 0; n < 4000 && out.size() < 20; ++n) {
        // x lies in 4..123 and y in 4..91, so the 2 x 2 block and a margin stay inside the grid.
        const int x = 4 + int(mix(n, 1, 11) % (W - 8)), y = 4 + int(mix(n, 2, 11) % (H - 8));
        bool ok = true;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                ok = ok && (g.at(x + dx, y + dy) == kPlains || g.at(x + dx, y + dy) == kForest);
        // A candidate is rejected only when it is near an earlier city on both axes: within 10
        // columns and within 8 rows.
        for (const Place& p : out) ok = ok && (std::abs(p.x - x) >= 11 || std::abs(p.y - y) >= 9);
        if (ok) {
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) g.at(x + dx, y + dy) = kPlains;
            out.push_back({x, y});
        }
    }
    return out;
}

// A road from a to b: along x first, then along y; bridges on rivers; it
// stops at the sea.
void road(Grid& g, Place a, Place b) {
    // The path is an L along x to b's column, then along y, and includes both ends; (2, 3) to (4,
    // 1) gives (2,3) (3,3) (4,3) (4,2) (4,1).
    int x = a.x, y = a.y;
    std::vector<Place> path{{x, y}};
    while (x != b.x) x += x < b.x ? 1 : -1, path.push_back({x, y});
    while (y != b.y) y += y < b.y ? 1 : -1, path.push_back({x, y});
    // Checked over the whole path before anything changes, so a road that meets open water is
    // dropped entirely rather than built in part; water is crossable only with land on both sides
    // along one axis.
    for (const Place& p : path)
        if (g.at(p.x, p.y) == kWater && !(land(g, p.x - 1, p.y) && land(g, p.x + 1, p.y)) &&
            !(land(g, p.x, p.y - 1) && land(g, p.x, p.y + 1)))
            return;  // open water: no road
    for (size_t i = 0; i < path.size(); ++i) {
        const Place& p = path[i];
        // Each crossable water tile becomes a bridge; variant 1 when the previous path tile shares
        // its x (travel along y), 0 otherwise, including the first tile.
        if (g.at(p.x, p.y) == kWater) {
            g.at(p.x, p.y) = kBridge;
            const bool ns = i > 0 && path[i - 1].x == p.x;
            g.variant[size_t(p.y) * W + p.x] = ns ? 1 : 0;
        }
        g.road[size_t(p.y) * W + p.x] = 1;
    }
}

}  // namespace

// The order matters: rivers and shores read the terrain, cities need plains or forest, roads need
// cities and shores, and the map, features and files are built from the finished grid.
SampleScenario realm_scenario() {
    SampleScenario s;
    s.map = ScnMap(W, H);
    Grid g;
    terrain(g);
    rivers(g);
    shores(g);
    std::vector<Place> cities = pick_cities(g);
    for (size_t i = 0; i + 1 < cities.size(); ++i) {
        // Join each city to its nearest later neighbour.
        size_t best = i + 1;
        for (size_t j = i + 1; j < cities.size(); ++j)
            if (std::abs(cities[j].x - cities[i].x) + std::abs(cities[j].y - cities[i].y) <
                std::abs(cities[best].x - cities[i].x) + std::abs(cities[best].y - cities[i].y))
                best = j;
        road(g, cities[i], cities[best]);
    }

    ScnMap& m = s.map;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            m.terrain(x, y, g.at(x, y));
            // The 3-bit variant (shore direction 0-3, style 0-2 or bridge axis 0-1) goes into bits
            // 5-7 of byte 0, keeping its lower bits.
            m.cell(x, y)[0] = uint8_t(m.cell(x, y)[0] | (g.variant[size_t(y) * W + x] & 7) << 5);
        }
    // Road pieces by their road neighbours, in B bits 5-9 (byte 8 bits 5-7,
    // byte 9 bits 0-1); byte 9 bit 5 keeps byte 9 non-zero, as every road's is.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!g.road[size_t(y) * W + x]) continue;
            // Neighbours off the grid count as no road.
            auto r = [&](int a, int b) { return g.in(a, b) && g.road[size_t(b) * W + a]; };
            const uint8_t mask = uint8_t((r(x, y - 1) ? kRoadN : 0) | (r(x + 1, y) ? kRoadE : 0) |
                                         (r(x, y + 1) ? kRoadS : 0) | (r(x - 1, y) ? kRoadW : 0));
            uint8_t* c = m.cell(x, y);
            // Byte 3 = 1 marks a road tile: free_tile skips tiles whose byte 3 is non-zero, and
            // the minimap draws tiles whose low six bits of byte 3 equal 1 in road colour.
            c[3] = 1;
            c[8] = uint8_t((c[8] & 0x1F) | (mask & 7) << 5);
            c[9] = uint8_t(0x20 | (mask >> 3));
        }

    const char* names[20] = {"Ardent",   "Bellhollow", "Corvin", "Dunhallow", "Elmsreach",   "Farrow",   "Glimmerby",
                             "Hesk",     "Ivywell",    "Jarrow", "Kestrel",   "Lowmarsh",    "Mirefold", "Northgate",
                             "Oakhurst", "Pellmoor",   "Quarry", "Redcliff",  "Stonebridge", "Thornwick"};
    // One record per picked city, named in pick order; there are 20 names and at most 20 cities.
    for (size_t i = 0; i < cities.size(); ++i) {
        ScnCity c;
        c.name = names[i];
        c.x = uint16_t(cities[i].x);
        c.y = uint16_t(cities[i].y);
        // Values cycle with the index; city 13 gets defence 15, level 1, income 14, style 1 and
        // owner 0, since only the first twelve are owned, by sides 1 to 4 in turn.
        c.defence = uint8_t(10 + i % 4 * 5);
        c.level = uint8_t(i % 4);
        c.income = uint8_t(5 + i % 5 * 3);
        c.style = uint8_t(i % 4);
        c.owner = uint8_t(i < 12 ? 1 + i % 4 : 0);
        c.tags = {"knight", "archer"};
        s.cities.push_back(c);
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) m.feature(c.x + dx, c.y + dy, 3);
    }
    // Ruins and sites on free land, one of each sheet at least.
    const char* ruin_names[12] = {"Grey Henge", "Owl Tower", "Deep Cave",  "Black Stone", "Old Halls", "Fallen Keep",
                                  "Kings Tomb", "The Eye",   "Wind Henge", "Bell Tower",  "Bat Cave",  "Lost Halls"};
    const char* site_names[10] = {"Harbour", "Goldmine", "Wheatfield", "Dark Altar", "Forge",
                                  "Stables", "Armoury",  "Elf Shrine", "Old Port",   "Silvermine"};
    // n is shared by both loops below, so sites continue the candidate sequence where ruins
    // stopped.
    uint32_t n = 0;
    auto free_tile = [&](Place* p) {
        for (; n < 100000; ++n) {
            // Candidates span x 2..123 and y 2..93; each needs a 2 x 2 block with byte 3 zero and
            // no water or bridge in byte 1.
            const int x = 2 + int(mix(n, 5, 13) % (W - 6)), y = 2 + int(mix(n, 6, 13) % (H - 4));
            bool ok = true;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const uint8_t* c = m.cell(x + dx, y + dy);
                    ok = ok && c[3] == 0 && c[1] != kWater && c[1] != kBridge;
                }
            if (ok) {
                *p = {x, y};
                // Advancing n here means the accepted candidate is not tried again on the next
                // call.
                ++n;
                return true;
            }
        }
        // After 100000 candidates in all the lambda gives up, and the loop that called it stops
        // adding.
        return false;
    };
    for (uint32_t i = 0; i < 12; ++i) {
        Place p;
        if (!free_tile(&p)) break;
        s.ruins.push_back({ruin_names[i], {uint16_t(p.x), uint16_t(p.y)}});
        m.feature(p.x, p.y, 2);
        // Byte 9 takes the ruin's sheet, i % 8 shifted left one bit; the twelve ruins cover sheets
        // 0-7 and four repeat.
        m.cell(p.x, p.y)[9] = uint8_t((i % 8) << 1);
    }
    for (uint32_t i = 0; i < 10; ++i) {
        Place p;
        if (!free_tile(&p)) break;
        s.sites.push_back({site_names[i], {uint16_t(p.x), uint16_t(p.y)}});
        m.feature(p.x, p.y, 4);
        // Byte 8 takes the site's sheet, i % 8, so the ten sites cover sheets 0-7 with two
        // repeating.
        m.cell(p.x, p.y)[8] = uint8_t(i % 8);
    }

    // Nine side records: 1-4 are playable sides with tags, 8 is an active neutral side, and 0 and
    // 5-7 stay empty and inactive.
    s.sides.resize(9);
    const char* side_names[9] = {"", "Aster", "Brannoc", "Cyne", "Dolwen", "", "", "", "Neutral"};
    for (size_t i = 0; i < 9; ++i) {
        ScnSide& side = s.sides[i];
        side.name = side_names[i];
        side.active = (i >= 1 && i <= 4) || i == 8 ? 1 : 0;
        if (i >= 1 && i <= 4) {
            side.first_tag = "knight";
            side.tags = {"knight", "archer", "", ""};
            side.first_word = uint16_t(i);
            side.second_word = uint16_t(i - 1);
        }
    }
    s.areas = {"Northern Waste", "Heartland", "Southern Sands", "The Deep"};
    s.title = "Realm of Tosk";

    // Records are built from s once it is complete, so they match the features placed on the map
    // above.
    std::vector<std::vector<uint8_t>> city_records, ruin_records, site_records;
    for (const auto& c : s.cities) city_records.push_back(scn_city_record(c));
    for (const auto& r : s.ruins) ruin_records.push_back(scn_ruin_record(r.first, r.second.first, r.second.second));
    for (const auto& r : s.sites) site_records.push_back(scn_site_record(r.first, r.second.first, r.second.second));
    Bytes sides;
    for (const auto& side : s.sides) sides.raw(scn_side_record(side));

    // Flat colours: ramp step k of terrain t is shade 1 + k of the art's ramp.
    std::vector<std::array<uint16_t, 7>> ramps;
    for (uint32_t t = 0; t < 11; ++t) {
        std::array<uint16_t, 7> r{};
        // Shades 1 to 7 of the art's ramp for terrain t; shade 0 is not used.
        for (uint32_t k = 0; k < 7; ++k) r[k] = art_terrain(t, 1 + k);
        ramps.push_back(r);
    }
    // Minimaps in the art's palette: terrain shade 4, cities in their owner's
    // colour (sides 1 to 4 play the side records of their own numbers, whose
    // colours share them).
    const Palette pal = art_palette();
    const std::vector<uint8_t> palette(pal.begin(), pal.end());
    auto minimap = [&](uint32_t w, uint32_t h) {
        std::vector<uint8_t> px(size_t(w) * h);
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t c = 0; c < w; ++c) {
                // Nearest-tile scaling: for w = 200, column 199 reads tile 199 * 128 / 200 = 127,
                // the last one.
                const uint32_t tx = c * W / w, ty = r * H / h;
                const uint8_t* cell = m.cell(tx, ty);
                // Codes outside the eleven terrains are drawn as terrain 0.
                uint8_t v = art_terrain(cell[1] < 11 ? cell[1] : 0, 4);
                if ((cell[3] & 0x3F) == 1) v = kArtRoad + 2;
                px[size_t(r) * w + c] = v;
            }
        for (const auto& city : s.cities)
            for (uint32_t r = city.y * h / H; r < std::min<uint32_t>(h, (city.y + 2u) * h / H); ++r)
                for (uint32_t c = city.x * w / W; c < std::min<uint32_t>(w, (city.x + 2u) * w / W); ++c)
                    px[size_t(r) * w + c] = city.owner >= 1 && city.owner <= 7 ? art_colour(city.owner, 3) : kArtWhite;
        return px;
    };
    Bytes world;
    // The width and height as 16-bit values, then 40 fill bytes.
    world.u16(W).u16(H).fill(40);
    // The minimaps are drawn here, after every map edit, so they show the finished roads and
    // cities.
    s.files = {
        {"MAP.DAT", m.bytes()},
        {"City.dat", scn_placement_file(city_records)},
        {"RUIN.DAT", scn_placement_file(ruin_records)},
        {"site.dat", scn_placement_file(site_records)},
        {"Terrain.DAT",
         scn_terrain_file(std::vector<std::string>(kArtTerrainStems, kArtTerrainStems + 11), kArtRoadStem)},
        {"TERRCOL.DAT", scn_terrcol_file(ramps)},
        {"ITEM.DAT", std::vector<uint8_t>(362, 0)},
        {"MISC.DAT", scn_misc_file(std::vector<std::string>(kArtRuinStems, kArtRuinStems + 8),
                                   std::vector<std::string>(kArtSiteStems, kArtSiteStems + 8),
                                   std::vector<std::string>(kArtCityStems, kArtCityStems + 4))},
        {"SIDES.DAT", sides.vec()},
        {"Scenario.DAT", scn_scenario_file(W, H, s.title)},
        {"AREA.DAT", scn_area_file(s.areas)},
        {"World.DAT", world.vec()},
        {"STRAT_L.BMP", scn_bmp8(200, 250, minimap(200, 250), palette)},
        {"STRAT_S.BMP", scn_bmp8(100, 125, minimap(100, 125), palette)},
    };
    return s;
}

namespace {

void write_realm(SampleRoot& root) {
    // Builds the scenario afresh and writes each of its files below kRealmDir.
    for (const auto& [name, bytes] : realm_scenario().files) root.write(std::string(kRealmDir) + "/" + name, bytes);
}

const SampleRegistrar reg("realm", write_realm);

}  // namespace

}  // namespace toskavel_test
