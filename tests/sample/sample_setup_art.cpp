// The new-game setup screen's art in the sample data root, drawn here from
// simple shapes at the sizes the screen reads: the 640 x 480 background with
// its panels, the sheet of colour buttons, the sheet of seat-kind marks, the
// small option boxes, and each colour's shield base and crest, which the
// screen paints into the HUD's shield sheet. The shield parts use indices
// of that sheet's palette (they are copied unchanged): 1 + c for side colour
// c's face, 73 pale, 67 gold, 74 hull brown, 20 near black for the crests;
// their see-through parts are magenta (255) or index 0.
#include <string>
#include <tuple>

#include "tests/sample/sample_art.h"
#include "tests/sample/sample_root.h"
#include "tests/support/image_bytes.h"

namespace toskavel_test {

namespace {

// Palette of the background and the sheets: the screen's colour roles first,
// the eight slot colours at 16..23 (bright) and 24..31 (dim), magenta last.
enum : uint8_t {
    BLACK = 0,
    BG = 1,
    PANEL = 2,
    RAISED = 3,
    FRAME = 4,
    HIGHLIGHT = 5,
    DIM = 6,
    TEXT = 7,
    SHADE = 8,
    WOOD = 9,
    WOOD_LIGHT = 10,
    SLOT = 16,
    SLOT_DIM = 24,
    KEY = 255,
};

constexpr uint8_t kSlotRgb[8][3] = {{235, 235, 235}, {240, 210, 40}, {230, 130, 25}, {210, 45, 45},
                                    {50, 185, 65},   {55, 105, 225}, {60, 205, 220}, {75, 75, 85}};

Palette setup_palette() {
    Palette p{};
    auto set = [&](int i, int r, int g, int b) {
        p[i * 3] = static_cast<uint8_t>(r);
        p[i * 3 + 1] = static_cast<uint8_t>(g);
        p[i * 3 + 2] = static_cast<uint8_t>(b);
    };
    for (int i = 0; i < 256; ++i) set(i, i / 2, i / 2, i / 2 + 8);
    set(BLACK, 0, 0, 0);
    set(BG, 20, 20, 24);
    set(PANEL, 44, 38, 32);
    set(RAISED, 68, 56, 42);
    set(FRAME, 132, 110, 74);
    set(HIGHLIGHT, 250, 220, 90);
    set(DIM, 115, 115, 115);
    set(TEXT, 245, 240, 220);
    set(SHADE, 24, 16, 8);
    set(WOOD, 96, 66, 38);
    set(WOOD_LIGHT, 150, 110, 64);
    for (int k = 0; k < 8; ++k) {
        set(SLOT + k, kSlotRgb[k][0], kSlotRgb[k][1], kSlotRgb[k][2]);
        set(SLOT_DIM + k, kSlotRgb[k][0] / 3, kSlotRgb[k][1] / 3, kSlotRgb[k][2] / 3);
    }
    set(KEY, 255, 0, 255);
    return p;
}

void put(SampleRoot& s, const std::string& rel, const Canvas& c, const Palette& palette) {
    PcxFile f = pcx_of(c.rows());
    f.palette = palette;
    s.write(rel, f.bytes().vec());
}

void panel(Canvas& c, int x, int y, int w, int h) {
    c.rect(x, y, w, h, PANEL);
    c.frame(x, y, w, h, FRAME);
    c.frame(x + 2, y + 2, w - 4, h - 4, RAISED);
}

// Wood planks behind the panels of the built-in layout.
Canvas background() {
    Canvas c(640, 480, WOOD);
    for (int y = 0; y < 480; y += 24) c.rect(0, y, 640, 2, WOOD_LIGHT);
    panel(c, 50, 6, 362, 46);
    panel(c, 444, 16, 164, 448);
    const int rows[4] = {56, 162, 268, 373};
    for (int k = 0; k < 8; ++k) {
        const int x = k < 4 ? 30 : 240, y = rows[k % 4];
        panel(c, x, y, 205, 90);
        c.rect(k < 4 ? 45 : 255, y + 22, 45, 44, BG);
    }
    return c;
}

// 19 x 19 colour buttons: slot k in use at (19k, 0), not in use at (19k, 38).
Canvas slot_buttons() {
    Canvas c(152, 76, KEY);
    for (int k = 0; k < 8; ++k)
        for (int state = 0; state < 2; ++state) {
            const int x = 19 * k, y = 38 * state;
            c.rect(x + 1, y + 1, 17, 17, static_cast<uint8_t>((state ? SLOT_DIM : SLOT) + k));
            c.frame(x + 1, y + 1, 17, 17, state ? DIM : HIGHLIGHT);
            if (!state) c.disc(x + 9, y + 9, 3, TEXT);
        }
    return c;
}

// 32 x 32 seat-kind marks: human at (96, 0), the computer's three strengths
// at (64, 32), (160, 32) and (64, 96), and "nobody" at (0, 96).
Canvas kind_marks() {
    Canvas c(256, 128, KEY);
    auto plate = [&](int x, int y) {
        c.rect(x + 1, y + 1, 30, 30, RAISED);
        c.frame(x + 1, y + 1, 30, 30, FRAME);
    };
    plate(96, 0);  // a person
    c.disc(112, 9, 4, TEXT);
    c.rect(106, 14, 12, 12, TEXT);
    const int ai[3][2] = {{64, 32}, {160, 32}, {64, 96}};
    for (int level = 0; level < 3; ++level) {
        const int x = ai[level][0], y = ai[level][1];
        plate(x, y);
        c.rect(x + 7, y + 8, 18, 14, DIM);  // a screen with one pip per strength
        for (int p = 0; p <= level; ++p) c.rect(x + 9 + 5 * p, y + 24, 3, 3, HIGHLIGHT);
    }
    plate(0, 96);  // crossed out
    c.line(6, 102, 25, 121, DIM);
    c.line(25, 102, 6, 121, DIM);
    return c;
}

// The small option boxes: empty at (209, 0), ticked at (209, 19) and (225, 76).
Canvas standard_buttons() {
    Canvas c(256, 100, KEY);
    for (const auto& [x, y, ticked] :
         {std::tuple{209, 0, false}, std::tuple{209, 19, true}, std::tuple{225, 76, true}}) {
        c.rect(x + 1, y + 2, 13, 13, PANEL);
        c.frame(x + 1, y + 2, 13, 13, FRAME);
        if (ticked) c.rect(x + 4, y + 5, 7, 7, HIGHLIGHT);
    }
    return c;
}

// Shield parts, in the HUD shield sheet's indices (see the top of the file).
constexpr uint8_t kSideRgb[8][3] = {{235, 235, 235}, {245, 215, 45}, {235, 135, 30}, {215, 45, 45},
                                    {50, 185, 65},   {55, 115, 230}, {70, 205, 225}, {75, 75, 85}};
constexpr uint8_t kShieldFace[8] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr uint8_t kCrestInk[8] = {4, 20, 20, 67, 73, 73, 74, 73};

Palette part_palette() {
    Palette p{};
    for (int i = 0; i < 256; ++i) p[i * 3] = p[i * 3 + 1] = p[i * 3 + 2] = static_cast<uint8_t>(i);
    auto set = [&](int i, int r, int g, int b) {
        p[i * 3] = static_cast<uint8_t>(r);
        p[i * 3 + 1] = static_cast<uint8_t>(g);
        p[i * 3 + 2] = static_cast<uint8_t>(b);
    };
    for (int c = 0; c < 8; ++c) set(1 + c, kSideRgb[c][0], kSideRgb[c][1], kSideRgb[c][2]);
    set(66, 170, 120, 60);
    set(67, 230, 190, 70);
    set(69, 150, 150, 160);
    set(73, 240, 235, 220);
    set(74, 100, 60, 30);
    for (int i = 1; i < 16; ++i) set(32 + i, 0, 0, 63 + i * 12);
    set(KEY, 255, 0, 255);
    return p;
}

// A heater shield filling x 1..31, y 1..36 of a 53 x 37 cell, on magenta.
Canvas shield_base(uint8_t face) {
    Canvas c(53, 37, KEY);
    c.rect(1, 1, 31, 22, face);
    for (int j = 0; j < 14; ++j) c.rect(1 + j, 23 + j, 31 - 2 * j, 1, face);
    c.rect(1, 1, 31, 2, 20);
    return c;
}

// Each crest its own small figure over the shield's middle, on index 0.
Canvas shield_crest(int colour, uint8_t ink) {
    Canvas c(53, 37, 0);
    const int cx = 16, cy = 15;
    switch (colour) {
    case 0:  // lion
    case 3:
    case 5:
        c.disc(cx, cy - 3, 4, ink);
        c.rect(cx - 5, cy + 1, 11, 6, ink);
        c.rect(cx - 5, cy + 7, 2, 4, ink);
        c.rect(cx + 4, cy + 7, 2, 4, ink);
        break;
    case 1:  // sun
        c.disc(cx, cy, 5, ink);
        c.line(cx - 9, cy, cx + 9, cy, ink);
        c.line(cx, cy - 9, cx, cy + 9, ink);
        c.line(cx - 7, cy - 7, cx + 7, cy + 7, ink);
        c.line(cx - 7, cy + 7, cx + 7, cy - 7, ink);
        break;
    case 2:  // eagle
        c.peak(cx, cy - 2, 10, cy + 4, ink);
        c.disc(cx, cy - 4, 2, ink);
        c.rect(cx - 1, cy + 4, 3, 6, ink);
        break;
    case 4:  // bow
        for (int j = -8; j <= 8; ++j) c.set(cx - 4 + j * j / 12, cy + j, ink);
        c.line(cx - 4, cy - 8, cx - 4, cy + 8, ink);
        c.line(cx - 6, cy, cx + 6, cy, ink);
        break;
    case 6:  // ship
        c.rect(cx - 8, cy + 4, 17, 3, ink);
        c.line(cx, cy - 8, cx, cy + 4, ink);
        c.peak(cx + 3, cy - 7, 4, cy + 2, ink);
        break;
    default:  // skull
        c.disc(cx, cy - 1, 6, ink);
        c.rect(cx - 3, cy + 5, 7, 3, ink);
        c.set(cx - 2, cy - 1, 0);
        c.set(cx + 2, cy - 1, 0);
        break;
    }
    return c;
}

void write_setup_art(SampleRoot& s) {
    const Palette palette = setup_palette();
    put(s, "Picts/SetupScr.pcx", background(), palette);
    put(s, "picts/But_Setu.PCX", slot_buttons(), palette);
    put(s, "Sets/Fantasy/Lvl.pcx", kind_marks(), palette);
    put(s, "Sets/Fantasy/Butt_Std.pcx", standard_buttons(), palette);
    const Palette parts = part_palette();
    const char* bases[8] = {"BWhite", "BYellow", "BOrange", "BRed", "BGreen", "BBlue", "BCyan", "BBlack"};
    const char* crests[8] = {"CRedLion", "CBlakSun", "CBlkEagl", "CYelLion",
                             "CWhiBow",  "CWhiLion", "CShip",    "CWhiSkul"};
    for (int c = 0; c < 8; ++c) {
        put(s, std::string("Shield/") + bases[c] + ".pcx", shield_base(kShieldFace[c]), parts);
        put(s, std::string("Shield/") + crests[c] + ".PCX", shield_crest(c, kCrestInk[c]), parts);
    }
}

const SampleRegistrar reg("setup_art", write_setup_art);

}  // namespace

}  // namespace toskavel_test
