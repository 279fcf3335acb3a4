// The in-game HUD's art in the sample data root, drawn here from simple
// shapes at the sizes the HUD reads: main screen, borders, portraits,
// shields, buttons, move arrows, cursors, the warship, an army sheet and a
// flag-disc sheet per colour. Indices 1 to 9 are the side colours 0 to 8
// (shields and flag discs); index 11 is the borders' and arrows' key,
// 14 the army and flag sheets'; the army sheets carry the side ramp in
// indices 32 to 47 (entry 32 is (0, 0, 63)).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/sample/sample_root.h"
#include "tests/support/image_bytes.h"

namespace toskavel_test {

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

// Palette indices of the art.
enum : uint8_t {
    BLACK = 0,
    KEY_BORDER = 11,
    KEY_SPRITE = 14,
    WOOD_DARK = 64,
    WOOD = 65,
    WOOD_LIGHT = 66,
    GOLD = 67,
    STONE = 68,
    STONE_LIGHT = 69,
    SKIN = 70,
    HAIR = 71,
    STEEL = 72,
    SAIL = 73,
    HULL = 74,
    RAMP = 32,
};

Palette hud_palette() {
    Palette p{};
    auto set = [&](int i, int r, int g, int b) {
        p[i * 3] = static_cast<uint8_t>(r);
        p[i * 3 + 1] = static_cast<uint8_t>(g);
        p[i * 3 + 2] = static_cast<uint8_t>(b);
    };
    for (int i = 0; i < 256; ++i) set(i, i, i, i);
    set(BLACK, 0, 0, 0);
    set(KEY_BORDER, 255, 0, 255);
    set(KEY_SPRITE, 0, 255, 0);
    set(WOOD_DARK, 70, 42, 20);
    set(WOOD, 120, 78, 36);
    set(WOOD_LIGHT, 170, 120, 60);
    set(GOLD, 230, 190, 70);
    set(STONE, 90, 90, 100);
    set(STONE_LIGHT, 150, 150, 160);
    set(SKIN, 230, 180, 140);
    set(HAIR, 90, 50, 20);
    set(STEEL, 190, 195, 205);
    set(SAIL, 240, 235, 220);
    set(HULL, 100, 60, 30);
    // The side colours 0..8 (white, yellow, orange, red, green, blue, cyan,
    // black, neutral) at 1..9: the shields and flag discs are drawn in them.
    static constexpr uint8_t kSide[9][3] = {{235, 235, 235}, {245, 215, 45}, {235, 135, 30},
                                            {215, 45, 45},   {50, 185, 65},  {55, 115, 230},
                                            {70, 205, 225},  {75, 75, 85},   {165, 160, 150}};
    for (int c = 0; c < 9; ++c) set(1 + c, kSide[c][0], kSide[c][1], kSide[c][2]);
    set(RAMP, 0, 0, 63);  // marks the side ramp
    for (int i = 1; i < 16; ++i) set(RAMP + i, 0, 0, 63 + i * 12);
    return p;
}

struct Canvas {
    int w, h;
    Rows rows;
    Canvas(int width, int height, uint8_t fill)
        : w(width), h(height), rows(height, std::vector<uint8_t>(width, fill)) {}
    void px(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) rows[y][x] = c;
    }
    void rect(int x, int y, int rw, int rh, uint8_t c) {
        for (int j = y; j < y + rh; ++j)
            for (int i = x; i < x + rw; ++i) px(i, j, c);
    }
    void frame(int x, int y, int rw, int rh, uint8_t c) {
        rect(x, y, rw, 1, c);
        rect(x, y + rh - 1, rw, 1, c);
        rect(x, y, 1, rh, c);
        rect(x + rw - 1, y, 1, rh, c);
    }
    // A raised panel: light top-left, dark bottom-right.
    void bevel(int x, int y, int rw, int rh, uint8_t face) {
        rect(x, y, rw, rh, face);
        rect(x, y, rw, 2, WOOD_LIGHT);
        rect(x, y, 2, rh, WOOD_LIGHT);
        rect(x, y + rh - 2, rw, 2, WOOD_DARK);
        rect(x + rw - 2, y, 2, rh, WOOD_DARK);
    }
    void disc(int cx, int cy, int r, uint8_t c) {
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i)
                if (i * i + j * j <= r * r) px(cx + i, cy + j, c);
    }
};

void put(SampleRoot& s, const std::string& rel, const Canvas& c) {
    PcxFile f = pcx_of(c.rows);
    f.palette = hud_palette();
    s.write(rel, f.bytes().vec());
}

Canvas main_screen() {
    Canvas c(640, 480, WOOD);
    c.bevel(528, 0, 112, 480, WOOD);
    c.rect(533, 2, 104, 129, WOOD_DARK);  // the minimap's well
    c.frame(533, 2, 104, 129, GOLD);
    c.rect(530, 240, 108, 16, WOOD_DARK);  // gold and mana
    const int slot_y[4] = {256, 310, 362, 415};
    for (int k = 0; k < 8; ++k) c.frame(k % 2 == 0 ? 532 : 586, slot_y[k / 2], 49, 49, GOLD);
    return c;
}

Canvas border_top() {
    Canvas c(528, 84, KEY_BORDER);
    c.bevel(0, 0, 528, 52, STONE);
    c.rect(0, 52, 16, 32, STONE);
    c.rect(512, 52, 16, 32, STONE);
    c.rect(2, 14, 524, 24, STONE_LIGHT);
    c.frame(2, 14, 524, 24, GOLD);
    return c;
}

Canvas border_bottom() {
    Canvas c(528, 40, KEY_BORDER);
    c.rect(0, 0, 16, 40, STONE);
    c.rect(512, 0, 16, 40, STONE);
    c.bevel(0, 20, 528, 20, STONE);
    return c;
}

Canvas border_side(int w, bool right) {
    Canvas c(w, 356, KEY_BORDER);
    c.rect(right ? w - 16 : 0, 0, 16, 356, STONE);
    c.rect(right ? w - 16 : 14, 0, 2, 356, STONE_LIGHT);
    return c;
}

Canvas portraits() {
    Canvas c(372, 37, BLACK);
    for (int i = 0; i < 10; ++i) {
        const int x = 37 * i + 1;
        c.rect(x, 1, 36, 36, static_cast<uint8_t>(RAMP + 2 + i));
        c.disc(x + 18, 19, 11, SKIN);
        c.rect(x + 7, 6, 22, 6, HAIR);
        c.px(x + 14, 17, BLACK);
        c.px(x + 22, 17, BLACK);
        c.rect(x + 14, 25, 9, 1, HAIR);
    }
    return c;
}

Canvas shields() {
    Canvas c(160, 112, BLACK);
    for (int slot = 0; slot < 9; ++slot) {
        const int x = 53 * (slot % 3) + 33, y = 37 * (slot / 3);
        const uint8_t colour = static_cast<uint8_t>(1 + slot);
        c.rect(x, y + 1, 11, 10, colour);
        for (int j = 0; j < 4; ++j) c.rect(x + 1 + j, y + 11 + j, 9 - 2 * j, 1, colour);
        c.frame(x, y + 1, 11, 10, GOLD);
        c.rect(x, y + 28, 8, 6, colour);
        c.rect(x + 2, y + 34, 4, 3, colour);
    }
    return c;
}

Canvas buttons() {
    Canvas c(203, 156, BLACK);
    for (int b = 0; b < 3; ++b) {
        c.bevel(26 * b, 0, 26, 19, WOOD);
        c.disc(26 * b + 13, 9, 4, GOLD);
        c.bevel(26 * b, 76, 26, 19, WOOD);
        c.rect(26 * b + 8, 84, 10, 3, GOLD);
    }
    c.bevel(78, 0, 26, 39, WOOD);
    c.rect(86, 10, 10, 19, GOLD);
    for (int sx : {104, 137, 170}) {
        c.bevel(sx, 0, 33, 32, STONE);
        c.disc(sx + 16, 16, 7, STEEL);
        c.bevel(sx, 64, 33, 32, STONE);
        c.rect(sx + 8, 78, 17, 4, STEEL);
    }
    return c;
}

constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// One 32 x 32 cell of the move arrows, drawn about the cell's centre (16, 16)
// so that the mark sits on the middle of its tile: an arrow whose head
// points toward the next node (direction `out`), or, where the two
// directions are equal (the path's last node), a cross marking the end.
// Pixels are tested at their centres against the shape in the arrow's own
// axes (along it and across it), so every direction is the same arrow
// turned; a dark rim keeps it readable on any terrain.
void arrow_cell(Canvas& c, int x0, int y0, int out, int in, uint8_t colour) {
    const double len = std::hypot(kDx[out], kDy[out]);
    const double ux = kDx[out] / len, uy = kDy[out] / len;
    auto inside = [&](int i, int j) {
        const double px = i + 0.5 - 16, py = j + 0.5 - 16;
        if (out == in) {  // the end of the path: a diagonal cross
            const double a = std::abs(px + py) / std::sqrt(2.0), b = std::abs(px - py) / std::sqrt(2.0);
            return std::max(std::abs(px), std::abs(py)) <= 8 && std::min(a, b) <= 1.6;
        }
        const double along = px * ux + py * uy, across = std::abs(px * -uy + py * ux);
        constexpr double kTip = 11, kNeck = -1, kHalfHead = 8, kHalfShaft = 1.2;
        if (along < -kTip || along > kTip) return false;
        if (along <= kNeck) return across <= kHalfShaft;
        return across <= kHalfHead * (kTip - along) / (kTip - kNeck);
    };
    for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 32; ++i) {
            if (inside(i, j)) {
                c.px(x0 + i, y0 + j, colour);
                continue;
            }
            bool rim = false;
            for (int d = 0; d < 8 && !rim; ++d) rim = inside(i + kDx[d], j + kDy[d]);
            if (rim) c.px(x0 + i, y0 + j, BLACK);
        }
}

// Two halves of 8 x 8 cells: column = direction to the next node, row =
// direction from the previous one; the right half for steps beyond the
// stack's move points.
Canvas arrows() {
    Canvas c(512, 256, KEY_BORDER);
    for (int beyond = 0; beyond < 2; ++beyond)
        for (int out = 0; out < 8; ++out)
            for (int in = 0; in < 8; ++in) {
                const uint8_t colour = beyond ? static_cast<uint8_t>(STEEL) : static_cast<uint8_t>(RAMP + 12);
                arrow_cell(c, 256 * beyond + 32 * out, 32 * in, out, in, colour);
            }
    return c;
}

Canvas cursors() {
    Canvas c(288, 200, KEY_BORDER);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 9; ++col) {
            const int x = 32 * col, y = 25 * row;
            if (row == 0 && col == 0) {
                for (int j = 0; j < 16; ++j)
                    c.rect(x, y + j, j / 2 + 1, 1, static_cast<uint8_t>(j == 15 ? BLACK : SAIL));
                continue;
            }
            c.frame(x + 6, y + 6, 13, 13, GOLD);
            c.rect(x + 12, y + 2, 1, 21, SAIL);
            c.rect(x + 2, y + 12, 21, 1, SAIL);
        }
    return c;
}

// A figure in a 48 x 48 cell at (x, y): the side ramp for its tunic.
void soldier(Canvas& c, int x, int y, int facing, int frame, int kind) {
    const int lean = kDx[facing % 8];
    c.disc(x + 24 + lean, y + 12, 5, SKIN);
    c.rect(x + 17, y + 18, 14, 16, static_cast<uint8_t>(RAMP + 6 + kind));
    c.rect(x + 17, y + 18, 14, 2, static_cast<uint8_t>(RAMP + 12));
    const int step = (frame % 2 == 0) ? 3 : -3;
    c.rect(x + 19 + step, y + 34, 4, 11, HAIR);
    c.rect(x + 26 - step, y + 34, 4, 11, HAIR);
    c.rect(x + 33 + lean, y + 6, 2, 32, STEEL);  // spear
}

Canvas army_sheet(int kind) {
    Canvas c(520, 209, KEY_SPRITE);
    for (int facing = 0; facing < 8; ++facing)
        for (int frame = 0; frame < 4; ++frame) soldier(c, 129 + 49 * facing, 1 + 49 * frame, facing, frame, kind);
    soldier(c, 1, 161, 4, 0, kind);
    soldier(c, 129, 161, 4, 0, kind);
    return c;
}

Canvas warship() {
    Canvas c(520, 209, KEY_SPRITE);
    auto ship = [&](int x, int y, int frame) {
        c.rect(x + 6, y + 32, 36, 8, HULL);
        c.rect(x + 10, y + 40, 28, 3, HULL);
        c.rect(x + 23, y + 6, 2, 26, WOOD_DARK);
        c.rect(x + 12, y + 8 + frame % 2, 22, 18, SAIL);
        c.rect(x + 12, y + 14, 22, 4, static_cast<uint8_t>(RAMP + 10));
    };
    for (int facing = 0; facing < 8; ++facing)
        for (int frame = 0; frame < 4; ++frame) ship(129 + 49 * facing, 1 + 49 * frame, frame);
    ship(1, 161, 0);
    ship(129, 161, 0);
    return c;
}

Canvas flag_discs(uint8_t colour) {
    Canvas c(145, 83, KEY_SPRITE);
    for (int n = 1; n <= 8; ++n) {
        const int x = 18 * n - 17;
        for (int sel = 0; sel < 2; ++sel) {
            const int y = sel ? 19 : 1;
            c.disc(x + 8, y + 8, 8, static_cast<uint8_t>(sel ? GOLD : BLACK));
            c.disc(x + 8, y + 8, 6, colour);
            for (int k = 0; k < n; ++k) c.px(x + 4 + k, y + 8, SAIL);
        }
    }
    return c;
}

void write_hud_art(SampleRoot& s) {
    put(s, "Sets/Fantasy/MainScr.pcx", main_screen());
    put(s, "Sets/Fantasy/Bord_T.pcx", border_top());
    put(s, "Sets/Fantasy/Bord_B.pcx", border_bottom());
    put(s, "Sets/Fantasy/Bord_L.pcx", border_side(16, false));
    put(s, "Sets/Fantasy/Bord_R.pcx", border_side(36, true));
    put(s, "Sets/Fantasy/Progress.pcx", portraits());
    put(s, "Shield/Shield.pcx", shields());
    put(s, "Sets/Fantasy/But_Main.pcx", buttons());
    put(s, "Picts/MvArrow.pcx", arrows());
    put(s, "Sets/Fantasy/Cursors.pcx", cursors());
    put(s, "Army/WarShip.pcx", warship());
    const char* armies[8] = {"LightInf", "ElfArch",  "HeavyInf", "Giants",
                             "WolfRdr",  "HeavyCav", "Griffons", "Skeleton"};
    const char* flags[8] = {"WhibDisc", "YellDisc", "OrngDisc", "RedDisc",
                            "GrnDisc",  "BlueDisc", "CyanDisc", "BlckDisc"};
    for (int i = 0; i < 8; ++i) {
        put(s, std::string("Army/") + armies[i] + ".pcx", army_sheet(i));
        put(s, std::string("Flags/") + flags[i] + ".pcx", flag_discs(static_cast<uint8_t>(1 + i)));
    }
}

const SampleRegistrar reg("hud_art", write_hud_art);

}  // namespace

}  // namespace toskavel_test
