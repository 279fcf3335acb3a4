// The front-end menus' art in the sample data root, drawn here: a night
// start screen with mountains and a keep, a parchment dialog panel framed in
// wood, a plain parchment screen, a two-row button sheet (stone above, gold
// below), the campaign's picture, and two more scenario folders: "Heath", a
// medium map (72 x 64, Vale's land repeated, Vale's cities in its north-west
// corner) so every random-map size class has a source, and "Tutorial", which
// PLAY TUTORIAL starts: Vale's land with Hollin against Ysolde alone, a game
// of its own so that a save of Vale is never taken for one of it. All menu art shares one
// palette holding the eight colours the menus draw in, exactly.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/sample/sample_art.h"
#include "tests/sample/sample_campaign.h"
#include "tests/sample/sample_root.h"
#include "tests/sample/sample_scenario.h"

namespace toskavel_test {

namespace {

// Palette indices of the menu art.
enum : uint8_t {
    M_BLACK = 0,
    M_GOLD = 1,
    M_LIGHT_GOLD = 2,
    M_GREY_BLUE = 3,
    M_NEAR_WHITE = 4,
    M_DARK_BROWN = 5,
    M_NEAR_BLACK = 6,
    M_DARK_BLUE = 7,
    M_MID_BLUE = 8,
    M_SKY = 16,      // 48 steps, deep indigo to dusk violet
    M_HILL = 64,     // 8 shades of the mountain ranges, far to near
    M_PARCH = 80,    // 8 shades of parchment, dark to light
    M_WOOD = 96,     // 8 shades of wood
    M_STONE = 112,   // 8 shades of stone
    M_GILT = 120,    // 8 shades of gilt
    M_WINDOW = 128,  // lit windows
    M_MOON = 129,
    M_STAR = 130,
    M_GRASS = 136,  // 8 shades of green
    M_WATER = 144,  // 8 shades of water
    M_KEY = 255,    // magenta: see-through
};

Palette menu_palette() {
    Palette p{};
    auto set = [&](int i, int r, int g, int b) {
        p[i * 3] = static_cast<uint8_t>(r);
        p[i * 3 + 1] = static_cast<uint8_t>(g);
        p[i * 3 + 2] = static_cast<uint8_t>(b);
    };
    // Unused entries repeat black so that nearest-colour searches never
    // land on them by accident.
    set(M_GOLD, 240, 200, 70);
    set(M_LIGHT_GOLD, 255, 245, 175);
    set(M_GREY_BLUE, 195, 205, 225);
    set(M_NEAR_WHITE, 240, 245, 255);
    set(M_DARK_BROWN, 25, 20, 15);
    set(M_NEAR_BLACK, 8, 10, 18);
    set(M_DARK_BLUE, 14, 24, 44);
    set(M_MID_BLUE, 45, 75, 125);
    for (int i = 0; i < 48; ++i) set(M_SKY + i, 10 + i, 12 + i / 2, 40 + i * 2);
    for (int i = 0; i < 8; ++i) {
        set(M_HILL + i, 40 - i * 4, 44 - i * 4, 70 - i * 6);
        set(M_PARCH + i, 170 + i * 10, 150 + i * 10, 105 + i * 10);
        set(M_WOOD + i, 60 + i * 14, 36 + i * 9, 18 + i * 5);
        set(M_STONE + i, 90 + i * 16, 90 + i * 16, 96 + i * 16);
        set(M_GILT + i, 150 + i * 13, 115 + i * 12, 30 + i * 8);
        set(M_GRASS + i, 30 + i * 8, 80 + i * 14, 30 + i * 6);
        set(M_WATER + i, 20 + i * 6, 50 + i * 12, 110 + i * 16);
    }
    set(M_WINDOW, 255, 200, 90);
    set(M_MOON, 235, 235, 210);
    set(M_STAR, 200, 210, 240);
    set(M_KEY, 255, 0, 255);
    return p;
}

uint32_t hash(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ b * 0x85EBCA6Bu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

void put(SampleRoot& s, const std::string& rel, const Canvas& c) {
    PcxFile f = pcx_of(c.rows());
    f.palette = menu_palette();
    s.write(rel, f.bytes().vec());
}

// A range of rounded hills whose crest follows two sine waves.
void range(Canvas& c, int base, int amplitude, double freq, double phase, uint8_t colour) {
    for (int x = 0; x < c.width(); ++x) {
        const double v = std::sin(x * freq + phase) + 0.5 * std::sin(x * freq * 2.7 + phase * 1.3);
        const int top = base - static_cast<int>(amplitude * (v + 1.5) / 3.0 * 2.0);
        c.rect(x, top, 1, c.height() - top, colour);
    }
}

Canvas start_screen() {
    Canvas c(640, 480, M_SKY);
    for (int y = 0; y < 480; ++y) c.rect(0, y, 640, 1, static_cast<uint8_t>(M_SKY + std::min(47, y / 7)));
    for (uint32_t i = 0; i < 140; ++i) {
        const int x = static_cast<int>(hash(i, 1) % 640), y = static_cast<int>(hash(i, 2) % 260);
        c.set(x, y, M_STAR);
    }
    c.disc(540, 70, 26, M_MOON);
    c.disc(552, 62, 22, static_cast<uint8_t>(M_SKY + 70 / 7));
    range(c, 330, 90, 0.011, 0.4, M_HILL + 1);
    range(c, 380, 70, 0.017, 2.1, M_HILL + 3);
    range(c, 440, 40, 0.023, 4.0, M_HILL + 6);
    // A keep on the near hill at the right, windows lit.
    c.rect(520, 300, 70, 110, M_NEAR_BLACK);
    c.rect(505, 270, 24, 140, M_NEAR_BLACK);
    c.rect(581, 270, 24, 140, M_NEAR_BLACK);
    for (int k = 0; k < 4; ++k) {
        c.rect(505 + 6 * k, 262, 4, 8, M_NEAR_BLACK);
        c.rect(581 + 6 * k, 262, 4, 8, M_NEAR_BLACK);
    }
    c.peak(555, 250, 20, 300, M_NEAR_BLACK);
    for (const auto& [x, y] : {std::pair{540, 320}, {560, 320}, {515, 300}, {591, 300}, {550, 350}})
        c.rect(x, y, 4, 7, M_WINDOW);
    return c;
}

// Parchment with a wood frame and a gold line inside it.
void parchment(Canvas& c, int x, int y, int w, int h, int border) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) c.set(i, j, static_cast<uint8_t>(M_PARCH + 5 + (hash(i / 3, j / 3) % 3)));
    for (int k = 0; k < border; ++k)
        c.frame(x + k, y + k, w - 2 * k, h - 2 * k, static_cast<uint8_t>(M_WOOD + (k < border / 2 ? k : border - k)));
    c.frame(x + border, y + border, w - 2 * border, h - 2 * border, M_GOLD);
    c.frame(x + border + 1, y + border + 1, w - 2 * border - 2, h - 2 * border - 2, M_DARK_BROWN);
}

Canvas dialog_panel() {
    Canvas c(518, 374, M_KEY);
    parchment(c, 0, 0, 518, 374, 10);
    // Cut corners stay see-through.
    for (int k = 0; k < 6; ++k) {
        c.rect(0, k, 6 - k, 1, M_KEY);
        c.rect(518 - 6 + k, k, 6 - k, 1, M_KEY);
        c.rect(0, 373 - k, 6 - k, 1, M_KEY);
        c.rect(518 - 6 + k, 373 - k, 6 - k, 1, M_KEY);
    }
    return c;
}

Canvas plain_screen() {
    Canvas c(640, 480, M_PARCH);
    parchment(c, 0, 0, 640, 480, 12);
    // A title scroll band behind the heading.
    c.rect(260, 108, 344, 2, M_GILT + 3);
    c.rect(260, 146, 344, 2, M_GILT + 3);
    return c;
}

void button_cell(Canvas& c, int y, uint8_t base) {
    c.rect(0, y, 138, 33, base);
    c.rect(0, y, 138, 2, static_cast<uint8_t>(base + 2));
    c.rect(0, y, 2, 33, static_cast<uint8_t>(base + 2));
    c.rect(0, y + 31, 138, 2, static_cast<uint8_t>(base > 2 ? base - 3 : base));
    c.rect(136, y, 2, 33, static_cast<uint8_t>(base > 2 ? base - 3 : base));
    c.frame(0, y, 138, 33, M_DARK_BROWN);
    // Rounded corners: the key shows through.
    for (const auto& [x, yy] : {std::pair{0, y}, {137, y}, {0, y + 32}, {137, y + 32}}) c.set(x, yy, M_KEY);
}

Canvas button_sheet() {
    Canvas c(138, 66, M_KEY);
    button_cell(c, 0, M_STONE + 5);
    button_cell(c, 33, M_GILT + 5);
    return c;
}

Canvas campaign_picture() {
    Canvas c(134, 150, M_SKY + 20);
    for (int y = 0; y < 150; ++y) c.rect(0, y, 134, 1, static_cast<uint8_t>(M_SKY + 12 + y / 5));
    range(c, 110, 40, 0.05, 1.0, M_HILL + 2);
    c.rect(0, 120, 134, 30, M_GRASS + 2);
    // A banner with the campaign's sun.
    c.rect(60, 30, 3, 90, M_WOOD + 2);
    c.rect(63, 32, 40, 30, M_MID_BLUE);
    c.disc(83, 47, 8, M_GOLD);
    c.frame(0, 0, 134, 150, M_GOLD);
    return c;
}

// Vale's land repeated over a 72 x 64 map; Vale's cities, ruins, sites and
// roads only in the north-west copy.
void write_heath(SampleRoot& root) {
    constexpr uint16_t W = 72, H = 64;
    SampleScenario vale = sample_scenario();
    ScnMap map(W, H);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const uint32_t vx = x % vale.map.width(), vy = y % vale.map.height();
            const bool home = x < vale.map.width() && y < vale.map.height();
            std::memcpy(map.cell(x, y), vale.map.cell(vx, vy), home ? 10 : 2);
        }
    const Palette pal = menu_palette();
    const std::vector<uint8_t> palette(pal.begin(), pal.end());
    auto minimap = [&](uint32_t w, uint32_t h) {
        static const uint8_t colour_of[11] = {M_GRASS + 4, M_GRASS + 1, M_WOOD + 5,  M_STONE + 2,
                                              M_GRASS,     M_PARCH + 6, M_STONE + 7, M_WINDOW,
                                              M_WATER + 2, M_PARCH + 3, M_WOOD + 3};
        std::vector<uint8_t> px(static_cast<size_t>(w) * h);
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t c = 0; c < w; ++c) {
                const uint8_t t = map.cell(c * W / w, r * H / h)[1];
                px[static_cast<size_t>(r) * w + c] = colour_of[t < 11 ? t : 0];
            }
        return scn_bmp8(w, h, px, palette);
    };
    Bytes world;
    world.u16(W).u16(H).fill(40);
    for (const auto& [name, bytes] : vale.files) {
        std::vector<uint8_t> out = bytes;
        if (name == "Map.dat") out = map.bytes();
        if (name == "scenario.dat") out = scn_scenario_file(W, H, "Heath of Tosk");
        if (name == "WORLD.dat") out = world.vec();
        if (name == "Strat_L.bmp") out = minimap(200, 250);
        if (name == "strat_s.BMP") out = minimap(100, 125);
        root.write("Scenario/Heath/" + name, out);
    }
}

void write_tutorial(SampleRoot& root) { write_vale_variant(root, "Scenario/Tutorial", {1, 3}, {}, "Tutorial"); }

void write_menu_art(SampleRoot& s) {
    put(s, "Picts/Startup.pcx", start_screen());
    put(s, "Sets/Fantasy/Dlg_Med.pcx", dialog_panel());
    put(s, "Sets/Fantasy/Scr_Pln.pcx", plain_screen());
    put(s, "Sets/Fantasy/But_Med.pcx", button_sheet());
    put(s, std::string(kSampleCampaignDir) + "/Campaign.PCX", campaign_picture());
    write_heath(s);
    write_tutorial(s);
}

const SampleRegistrar reg("menu_art", write_menu_art);

}  // namespace

}  // namespace toskavel_test
