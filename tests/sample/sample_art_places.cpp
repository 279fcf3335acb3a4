// The sample map art of places: city sheets (every piece at the place the
// renderer cuts it from), ruin sheets (unsearched and searched pictures) and
// site pictures. Backgrounds are the magenta key; shapes carry dark outlines.
#include "tests/sample/sample_art.h"

namespace toskavel_test {

namespace {

// Colours of a city style: wall stone, roof and trim.
struct Style {
    uint8_t stone, roof, trim;
};

Style style_of(uint32_t s) {
    switch (s) {
    case 1: return {kArtDark, kArtWood, kArtStone};          // old fort: dark stone, wooden roofs
    case 2: return {kArtPale, art_terrain(1, 0), kArtGold};  // elven: pale green
    case 3: return {kArtWood, art_terrain(2, 0), kArtRoad};  // orcish huts
    default: return {kArtStone, kArtRoof, kArtGold};
    }
}

// A tower or wall block of w x h at (x, y) with battlements on top.
void tower(Canvas& c, int x, int y, int w, int h, const Style& st) {
    c.rect(x, y + 5, w, h - 5, static_cast<uint8_t>(st.stone + 4));
    for (int i = 0; i < w; i += 6) c.rect(x + i, y, 4, 6, static_cast<uint8_t>(st.stone + 5));
    for (int j = y + 12; j < y + h - 4; j += 9) c.rect(x + 2, j, w - 4, 1, static_cast<uint8_t>(st.stone + 2));
    c.rect(x + w / 2 - 2, y + 14, 4, 7, kArtInk);  // arrow slit
}

// A house with a pitched roof: body w x h at (x, y + h / 2).
void house(Canvas& c, int x, int y, int w, int h, const Style& st) {
    c.rect(x, y + h / 2, w, h - h / 2, static_cast<uint8_t>(st.stone + 6));
    c.peak(x + w / 2, y, w / 2 + 2, y + h / 2, static_cast<uint8_t>(st.roof + 4));
    c.rect(x + w / 2 - 2, y + h - 6, 4, 6, kArtWood + 1);
}

void city_pieces(Canvas& c, uint32_t style) {
    static const int X1[4] = {135, 172, 209, 209}, X2[4] = {246, 289, 332, 375};
    static const int X3[4] = {0, 1, 42, 97}, W3[4] = {0, 40, 54, 60};
    const Style st = style_of(style);
    for (int lvl = 0; lvl < 4; ++lvl) {
        // Side towers (the left one at level 2 and 3 is the same piece).
        tower(c, X1[lvl] + 2, 1 + 20 - 5 * lvl, 32, 94 - 20 + 5 * lvl, st);
        tower(c, X2[lvl] + 2, 1 + 20 - 5 * lvl, 38, 94 - 20 + 5 * lvl, st);
        // Back row: a wall behind, houses and a keep that grow with the level.
        const int bx = 157 * lvl + 1;
        c.rect(bx, 98 + 40, 156, 16, static_cast<uint8_t>(st.stone + 3));
        for (int i = 0; i < 156; i += 8) c.rect(bx + i, 98 + 35, 5, 5, static_cast<uint8_t>(st.stone + 5));
        for (int h = 0; h < 2 + lvl; ++h) house(c, bx + 8 + h * (140 / (2 + lvl)), 98 + 14 - 3 * (h % 2), 26, 30, st);
        if (lvl >= 2) tower(c, bx + 60, 98, 34, 40, st);
        // Front row: the wall with its gate.
        const int fy = 155;
        c.rect(bx, fy + 14, 156, 42, static_cast<uint8_t>(st.stone + 4));
        for (int i = 0; i < 156; i += 10) c.rect(bx + i, fy + 6, 6, 9, static_cast<uint8_t>(st.stone + 5));
        c.rect(bx + 62, fy + 26, 32, 30, kArtInk);
        c.rect(bx + 64, fy + 28, 28, 28, kArtWood + 1);
        for (int i = 0; i < 28; i += 5) c.rect(bx + 64 + i, fy + 28, 1, 28, kArtInk);
        c.rect(bx + 70 - 6 * lvl / 2, fy + 16, 16 + 6 * lvl, 4, st.trim);
        // Banners of the eight colours, two rows of four.
        for (int o = 0; o < 8 && W3[lvl] > 0; ++o) {
            const int x = X3[lvl] + 157 * (o % 4), y = o < 4 ? 212 : 269, w = W3[lvl];
            c.rect(x + w / 2 - 1, y, 3, 56, kArtWood);
            c.rect(x + 2, y + 6, w - 4, 30, art_colour(static_cast<uint32_t>(o), 2));
            c.peak(x + w / 2, y + 36, w / 2 - 2, y + 50, art_colour(static_cast<uint32_t>(o), 2));
            c.rect(x + 2, y + 6, w - 4, 3, art_colour(static_cast<uint32_t>(o), 3));
        }
    }
    // Shields and pennants of the eight colours.
    for (int o = 0; o < 8; ++o) {
        const int sx = 41 * o + 1;
        c.rect(sx + 4, 326, 32, 18, art_colour(static_cast<uint32_t>(o), 2));
        c.peak(sx + 20, 340, 16, 355, art_colour(static_cast<uint32_t>(o), 2));
        c.rect(sx + 18, 330, 4, 20, kArtWhite);
        c.rect(sx + 10, 336, 20, 4, kArtWhite);
        const int px = 21 * o + 418;
        c.rect(px + 1, 1, 2, 21, kArtWood);
        for (int j = 0; j < 12; ++j)
            c.rect(px + 3, 2 + j, 16 - (j > 6 ? (j - 6) * 2 : (6 - j) * 2) / 2, 1,
                   art_colour(static_cast<uint32_t>(o), 3));
    }
    // Ground squares: cobbles for levels 1 and 2, paved for 3 and above.
    for (int g = 0; g < 2; ++g) {
        const int gx = g ? 467 : 370;
        c.rect(gx, 326, 96, 96, static_cast<uint8_t>(kArtRoad + 3 + g));
        for (int j = 0; j < 96; j += 8)
            for (int i = (j / 8) % 2 * 4; i < 96; i += 8)
                c.rect(gx + i, 326 + j, 7, 7, static_cast<uint8_t>(kArtRoad + 5 + g));
    }
    c.outline(0, 0, 630, 450, kArtKey, kArtInk);
}

// Ruin pictures of 86 x 88 at (x, y); `searched` draws them broken and bare.
void ruin_picture(Canvas& c, int x, int y, uint32_t kind, bool searched) {
    const uint8_t s = searched ? kArtDark : kArtStone;
    switch (kind) {
    case 0:  // henge: a ring of standing stones
        for (int i = 0; i < 6; ++i)
            c.rect(x + 6 + i * 13, y + 30 + (i % 2) * 8, 9, searched && i % 2 ? 14 : 34, static_cast<uint8_t>(s + 4));
        c.rect(x + 4, y + 26, 78, 6, static_cast<uint8_t>(s + 5));
        break;
    case 1:  // tower
        c.rect(x + 26, y + (searched ? 34 : 8), 34, searched ? 52 : 78, static_cast<uint8_t>(s + 4));
        if (!searched) c.peak(x + 43, y, 20, y + 12, kArtRoof + 3);
        c.rect(x + 39, y + 60, 8, 26, kArtInk);
        break;
    case 2:  // cave in a rock
        c.peak(x + 43, y + 10, 42, y + 86, static_cast<uint8_t>(s + 3));
        c.disc(x + 43, y + 70, 14, kArtInk);
        break;
    case 3:  // monolith
        c.rect(x + 32, y + (searched ? 40 : 6), 22, searched ? 46 : 80, kArtDark + 1);
        break;
    case 4:  // great ruin: columns
        for (int i = 0; i < 4; ++i)
            c.rect(x + 6 + i * 20, y + 20 + (searched ? i * 10 : 0), 10, searched ? 66 - i * 10 : 66,
                   static_cast<uint8_t>(s + 5));
        c.rect(x + 2, y + 80, 82, 6, static_cast<uint8_t>(s + 3));
        break;
    case 5:  // small ruin: a broken wall
        c.rect(x + 10, y + 46, 66, 40, static_cast<uint8_t>(s + 4));
        c.peak(x + 30, y + 30, 20, y + 46, static_cast<uint8_t>(s + 4));
        break;
    case 6:  // tomb with a cross
        c.rect(x + 14, y + 40, 58, 46, static_cast<uint8_t>(s + 4));
        c.rect(x + 39, y + 8, 8, 32, static_cast<uint8_t>(s + 5));
        c.rect(x + 29, y + 16, 28, 7, static_cast<uint8_t>(s + 5));
        break;
    default:  // one: a pillar under an eye
        c.rect(x + 36, y + 30, 14, 56, static_cast<uint8_t>(s + 5));
        c.disc(x + 43, y + 16, 12, searched ? kArtDark : art_colour(5, 3));
        break;
    }
    if (!searched) {
        c.disc(x + 70, y + 78, 6, kArtGold + 6);  // treasure still there
        c.disc(x + 68, y + 76, 2, kArtWhite);
    } else {
        for (int i = 0; i < 5; ++i) c.disc(x + 14 + i * 15, y + 84, 3, static_cast<uint8_t>(s + 2));  // rubble
    }
}

void site_picture(Canvas& c, uint32_t kind) {
    switch (kind) {
    case 0:  // port: a pier and a boat with a sail
        c.rect(4, 30, 40, 8, kArtWood + 4);
        c.rect(48, 34, 40, 10, kArtWood + 2);
        c.peak(66, 4, 14, 32, kArtWhite);
        break;
    case 1:  // gold mine: a dark mouth in the hill, gold heaped in front
        c.peak(30, 2, 28, 46, kArtStone + 3);
        c.disc(30, 38, 9, kArtInk);
        c.disc(64, 40, 8, kArtGold + 6);
        c.disc(76, 42, 6, kArtGold + 4);
        break;
    case 2:  // field: crop rows
        for (int i = 0; i < 6; ++i) c.rect(4, 6 + i * 7, 88, 4, art_terrain(5, static_cast<uint32_t>(5 + i % 2)));
        break;
    case 3:  // dark shrine
        c.peak(48, 2, 22, 20, kArtDark + 1);
        c.rect(30, 20, 36, 26, kArtDark + 3);
        c.rect(44, 30, 8, 16, art_colour(5, 3));
        break;
    case 4:  // smith: a hut and an anvil
        c.rect(8, 18, 40, 28, kArtWood + 5);
        c.peak(28, 4, 24, 18, kArtRoof + 3);
        c.rect(60, 30, 24, 8, kArtInk);
        c.rect(66, 38, 12, 8, kArtInk);
        break;
    case 5:  // stable: a long barn
        c.rect(6, 20, 84, 26, kArtWood + 4);
        c.peak(48, 4, 44, 20, kArtRoof + 2);
        for (int i = 0; i < 4; ++i) c.rect(14 + i * 20, 30, 10, 16, kArtInk);
        break;
    case 6:  // weapon smith: crossed swords over a hut
        c.rect(24, 24, 48, 22, kArtStone + 5);
        c.line(30, 4, 66, 40, kArtWhite);
        c.line(66, 4, 30, 40, kArtWhite);
        break;
    default:  // elven shrine: a pale green dome
        c.disc(48, 30, 18, kArtPale + 5);
        c.rect(28, 30, 40, 16, kArtPale + 4);
        c.disc(48, 14, 4, kArtGold + 7);
        break;
    }
}

}  // namespace

Canvas art_city_sheet(uint32_t style) {
    Canvas c(630, 450, kArtKey);
    city_pieces(c, style);
    return c;
}

Canvas art_ruin_sheet(uint32_t kind) {
    Canvas c(176, 90, kArtKey);
    ruin_picture(c, 1, 1, kind, false);
    ruin_picture(c, 88, 1, kind, true);
    c.outline(0, 0, 176, 90, kArtKey, kArtInk);
    return c;
}

Canvas art_site_sheet(uint32_t kind) {
    Canvas c(96, 48, kArtKey);
    site_picture(c, kind);
    c.outline(0, 0, 96, 48, kArtKey, kArtInk);
    return c;
}

}  // namespace toskavel_test
