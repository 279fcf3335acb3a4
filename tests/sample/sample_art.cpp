// The sample map art: the palette, the drawing canvas, the terrain sheets
// and the road sheet (cities, ruins and sites are in sample_art_places.cpp),
// and the writer that puts every sheet into the sample root.
#include "tests/sample/sample_art.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tests/sample/sample_root.h"

namespace toskavel_test {

// The game reads a terrain's cost from how its name begins, so each name
// says what the terrain is.
const char* const kArtTerrainStems[11] = {"plains", "forest", "hills", "mount", "swamp", "desert",
                                          "tundra", "lava",   "water", "shore", "bridge"};
const char* const kArtRoadStem = "tkroad";
const char* const kArtCityStems[4] = {"stdcast0", "oldfort", "elfcastl", "orchuts"};
const char* const kArtRuinStems[8] = {"henge", "tower", "cave", "monolith", "ruin_lrg", "ruin_sml", "tomb", "one"};
const char* const kArtSiteStems[8] = {"port",  "goldmine", "field",    "Dshrine",
                                      "smith", "mstable",  "weaponsm", "e_shrine"};

void Canvas::rect(int x, int y, int w, int h, uint8_t c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) set(i, j, c);
}

void Canvas::frame(int x, int y, int w, int h, uint8_t c) {
    rect(x, y, w, 1, c);
    rect(x, y + h - 1, w, 1, c);
    rect(x, y, 1, h, c);
    rect(x + w - 1, y, 1, h, c);
}

void Canvas::disc(int cx, int cy, int r, uint8_t c) {
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i)
            if (i * i + j * j <= r * r) set(cx + i, cy + j, c);
}

void Canvas::peak(int ax, int ay, int half, int by, uint8_t c) {
    const int h = by - ay;
    for (int j = 0; j <= h; ++j) {
        const int span = h ? half * j / h : half;
        rect(ax - span, ay + j, 2 * span + 1, 1, c);
    }
}

void Canvas::line(int x0, int y0, int x1, int y1, uint8_t c) {
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; ++i) set(x0 + (n ? (x1 - x0) * i / n : 0), y0 + (n ? (y1 - y0) * i / n : 0), c);
}

void Canvas::outline(int x, int y, int w, int h, uint8_t background, uint8_t c) {
    std::vector<std::pair<int, int>> edge;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            if (i < 0 || j < 0 || i >= w_ || j >= h_ || at(i, j) != background) continue;
            bool touches = false;
            for (auto [di, dj] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int a = i + di, b = j + dj;
                if (a >= x && b >= y && a < x + w && b < y + h && a < w_ && b < h_ && a >= 0 && b >= 0 &&
                    at(a, b) != background && at(a, b) != c)
                    touches = true;
            }
            if (touches) edge.push_back({i, j});
        }
    for (auto [i, j] : edge) set(i, j, c);
}

std::vector<std::vector<uint8_t>> Canvas::rows() const {
    std::vector<std::vector<uint8_t>> r(h_);
    for (int y = 0; y < h_; ++y)
        r[y].assign(px_.begin() + static_cast<ptrdiff_t>(y) * w_, px_.begin() + static_cast<ptrdiff_t>(y + 1) * w_);
    return r;
}

namespace {

void ramp(Palette& p, uint32_t first, uint32_t n, int r, int g, int b) {
    for (uint32_t k = 0; k < n; ++k) {
        const double f = 0.45 + 0.85 * k / (n - 1);
        p[3 * (first + k)] = static_cast<uint8_t>(std::min(255.0, r * f));
        p[3 * (first + k) + 1] = static_cast<uint8_t>(std::min(255.0, g * f));
        p[3 * (first + k) + 2] = static_cast<uint8_t>(std::min(255.0, b * f));
    }
}

// A small deterministic hash for speckles and placements.
uint32_t hash3(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA6Bu ^ (c + 0x165667B1u) * 0xC2B2AE35u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Draws a shape repeated at (x + dx, y + dy) for dx, dy in {-P, 0, P}, so
// a pattern wraps around a block of period P and runs of tiles join.
template <typename F>
void wrapped(int period, F draw) {
    for (int dy : {-period, 0, period})
        for (int dx : {-period, 0, period}) draw(dx, dy);
}

// Texture of one terrain over a square of side `period` at (ox, oy) of the
// sheet; `seed` varies the arrangement between variants.
void texture(Canvas& c, uint32_t t, int ox, int oy, int period, uint32_t seed) {
    Canvas tex(period, period, art_terrain(t, 4));
    auto T = [t](uint32_t k) { return art_terrain(t, k); };
    for (int y = 0; y < period; ++y)
        for (int x = 0; x < period; ++x) {
            const uint32_t h = hash3(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed + t * 131);
            if (h % 11 == 0) tex.set(x, y, T(3 + h % 3));
        }
    const int features = period * period / 400;
    for (int n = 0; n < features; ++n) {
        const uint32_t h = hash3(static_cast<uint32_t>(n), seed, t);
        const int x = static_cast<int>(h % period), y = static_cast<int>((h >> 8) % period);
        wrapped(period, [&](int dx, int dy) {
            const int X = x + dx, Y = y + dy;
            switch (t) {
            case 0:  // plains: grass tufts and a few flowers
                tex.line(X, Y, X - 2, Y - 4, T(6));
                tex.line(X + 1, Y, X + 2, Y - 5, T(6));
                if (h % 5 == 0) tex.set(X + 4, Y - 2, kArtGold + 6);
                break;
            case 1:  // forest: round crowns with a trunk
                tex.rect(X - 1, Y + 6, 3, 5, kArtWood + 2);
                tex.disc(X, Y, 8, T(1));
                tex.disc(X - 2, Y - 2, 5, T(5));
                tex.disc(X - 3, Y - 3, 2, T(7));
                break;
            case 2:  // hills: mounds with a light crest
                tex.peak(X, Y - 7, 12, Y + 5, T(2));
                tex.peak(X - 2, Y - 6, 7, Y + 1, T(6));
                break;
            case 3:  // mountains: grey peaks with snow
                tex.peak(X, Y - 14, 14, Y + 8, T(1));
                tex.peak(X - 3, Y - 13, 8, Y + 4, T(5));
                tex.peak(X, Y - 14, 4, Y - 9, kArtWhite);
                break;
            case 4:  // swamp: pools of water and reeds
                tex.disc(X, Y, 5, art_terrain(8, 2));
                tex.line(X + 6, Y + 2, X + 6, Y - 5, T(7));
                tex.line(X + 8, Y + 2, X + 9, Y - 4, T(7));
                break;
            case 5:  // desert: dune ridges
                for (int i = -9; i <= 9; ++i)
                    tex.set(X + i, Y + (i * i) / 12, T(7)), tex.set(X + i, Y + 1 + (i * i) / 12, T(2));
                break;
            case 6:  // tundra: snow drifts and grey stones
                tex.rect(X - 6, Y, 12, 2, T(7));
                if (h % 3 == 0) tex.disc(X + 3, Y + 4, 2, kArtStone + 3);
                break;
            case 7:  // lava: glowing cracks
                tex.line(X - 8, Y, X, Y + 3, kArtGold + 7);
                tex.line(X, Y + 3, X + 7, Y - 2, kArtGold + 5);
                tex.set(X, Y + 2, kArtWhite);
                break;
            default:  // water, shore, bridge: waves
                for (int i = -4; i <= 4; ++i) tex.set(X + i, Y - (i * i) / 8, art_terrain(8, 7));
                break;
            }
        });
    }
    for (int y = 0; y < period; ++y)
        for (int x = 0; x < period; ++x) c.set(ox + x, oy + y, tex.at(x, y));
}

// The shore: sand on one side, the sea on the other (variant % 4: the sea
// to the east, south, west or north).
void shore_cell(Canvas& c, int ox, int oy, uint32_t variant) {
    texture(c, 8, ox, oy, 48, variant);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const int d = variant % 4 == 0 ? x : variant % 4 == 1 ? y : variant % 4 == 2 ? 47 - x : 47 - y;
            const int wobble = static_cast<int>(3 * std::sin((variant % 4 < 2 ? y : x) * 0.4));
            if (d < 26 + wobble) c.set(ox + x, oy + y, art_terrain(9, d < 22 + wobble ? 5 : 7));
        }
}

// A wooden bridge deck across the cell (east-west; odd variants north-south).
void bridge_cell(Canvas& c, int ox, int oy, uint32_t variant) {
    texture(c, 8, ox, oy, 48, variant);
    const bool ns = variant % 2 == 1;
    for (int a = 0; a < 48; ++a)
        for (int b = 14; b < 34; ++b) {
            const uint8_t plank = (a % 6 == 0) ? art_terrain(10, 1) : art_terrain(10, 5);
            const uint8_t col = (b == 14 || b == 33) ? kArtInk : (b == 15 || b == 32) ? art_terrain(10, 2) : plank;
            if (ns)
                c.set(ox + b, oy + a, col);
            else
                c.set(ox + a, oy + b, col);
        }
}

}  // namespace

Palette art_palette() {
    Palette p{};
    for (uint32_t i = 0; i < 256; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = static_cast<uint8_t>(i);
    const int base[11][3] = {{96, 168, 64}, {34, 120, 44},   {160, 146, 84},  {132, 124, 122},
                             {82, 106, 72}, {228, 204, 126}, {214, 226, 232}, {200, 54, 22},
                             {44, 96, 204}, {216, 198, 142}, {146, 100, 52}};
    for (uint32_t t = 0; t < 11; ++t) ramp(p, kArtTerrain + 8 * t, 8, base[t][0], base[t][1], base[t][2]);
    ramp(p, kArtRoad, 8, 160, 120, 70);
    ramp(p, kArtStone, 8, 156, 152, 146);
    ramp(p, kArtRoof, 8, 176, 62, 42);
    ramp(p, kArtWood, 8, 124, 84, 44);
    ramp(p, kArtGold, 8, 196, 160, 30);
    // The side colours in their own order (white, yellow, orange, red, green,
    // blue, cyan, black), as the setup screen, the flags and the shields show them.
    const int side[8][3] = {{235, 235, 235}, {245, 215, 45}, {235, 135, 30}, {215, 45, 45},
                            {50, 185, 65},   {55, 115, 230}, {70, 205, 225}, {75, 75, 85}};
    for (uint32_t s = 0; s < 8; ++s) ramp(p, kArtSide + 4 * s, 4, side[s][0], side[s][1], side[s][2]);
    ramp(p, kArtPale, 8, 170, 204, 172);
    ramp(p, kArtDark, 8, 92, 90, 104);
    const uint8_t white[3] = {255, 255, 255}, ink[3] = {22, 20, 24}, key[3] = {255, 0, 255};
    for (uint32_t c = 0; c < 3; ++c) {
        p[3 * kArtWhite + c] = white[c];
        p[3 * kArtInk + c] = ink[c];
        p[3 * kArtKey + c] = key[c];
        p[c] = 0;
    }
    return p;
}

Canvas art_terrain_sheet(uint32_t terrain) {
    if (terrain <= 7) {
        Canvas c(864, 432, art_terrain(terrain, 4));
        // Variant v owns the 3 x 3 block at (v % 6, v / 6): one texture of
        // 144 x 144 that wraps, so tiles in a run join up.
        for (uint32_t v = 0; v < 18; ++v)
            texture(c, terrain, static_cast<int>(v % 6) * 144, static_cast<int>(v / 6) * 144, 144, v);
        return c;
    }
    Canvas c(384, 192, art_terrain(terrain, 4));
    for (uint32_t v = 0; v < 32; ++v) {
        const int ox = static_cast<int>(v % 8) * 48, oy = static_cast<int>(v / 8) * 48;
        if (terrain == 9)
            shore_cell(c, ox, oy, v);
        else if (terrain == 10)
            bridge_cell(c, ox, oy, v);
        else
            texture(c, 8, ox, oy, 48, v);
    }
    return c;
}

Canvas art_road_sheet() {
    Canvas c(384, 192, kArtKey);
    for (uint32_t p = 0; p < 32; ++p) {
        const int ox = static_cast<int>(p % 8) * 48, oy = static_cast<int>(p / 8) * 48;
        uint32_t m = p & 15;
        // One connection or none: a straight road through.
        if (m == 0 || m == kRoadW || m == kRoadE) m = kRoadW | kRoadE;
        if (m == kRoadN || m == kRoadS) m = kRoadN | kRoadS;
        const int a = 17, b = 14;  // the road's offset and width across the cell
        auto piece = [&](int x, int y, int w, int h) { c.rect(ox + x, oy + y, w, h, kArtRoad + 4); };
        piece(a, a, b, b);
        if (m & kRoadN) piece(a, 0, b, a);
        if (m & kRoadS) piece(a, a + b, b, 48 - a - b);
        if (m & kRoadW) piece(0, a, a, b);
        if (m & kRoadE) piece(a + b, a, 48 - a - b, b);
        // Cart ruts and pebbles.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                if (c.at(ox + x, oy + y) == kArtRoad + 4 && hash3(x, y, p) % 9 == 0)
                    c.set(ox + x, oy + y, kArtRoad + 2);
        c.outline(ox, oy, 48, 48, kArtKey, kArtRoad + 1);
    }
    return c;
}

namespace {

void write_sheet(SampleRoot& s, const std::string& rel, const Canvas& c, const Palette& pal) {
    PcxFile f = pcx_of(c.rows(), static_cast<uint16_t>(c.width() % 2));
    f.palette = pal;
    s.write(rel, f.bytes().vec());
}

void write_art(SampleRoot& s) {
    const Palette pal = art_palette();
    // Mixed letter case, as the game's own folders come.
    for (uint32_t t = 0; t < 11; ++t)
        write_sheet(s, std::string("Terrain/DATA/") + kArtTerrainStems[t] + ".pcx", art_terrain_sheet(t), pal);
    write_sheet(s, std::string("terrain/data/") + kArtRoadStem + ".PCX", art_road_sheet(), pal);
    for (uint32_t i = 0; i < 4; ++i)
        write_sheet(s, std::string("City/") + kArtCityStems[i] + ".pcx", art_city_sheet(i), pal);
    for (uint32_t i = 0; i < 8; ++i)
        write_sheet(s, std::string("Ruins/") + kArtRuinStems[i] + ".pcx", art_ruin_sheet(i), pal);
    for (uint32_t i = 0; i < 8; ++i)
        write_sheet(s, std::string("SITES/") + kArtSiteStems[i] + ".Pcx", art_site_sheet(i), pal);
}

const SampleRegistrar reg("art", write_art);

}  // namespace

}  // namespace toskavel_test
