#include "engine/menus/menu_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/draw/fb.h"
#include "lib/formats/vfs.h"
#include "tests/support/files.h"

namespace {

struct Frame {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480, 0);
    toskavel_shell_frame f{640, 480, nullptr, {}};
    Frame() {
        f.pixels = pixels.data();
        // A grey ramp palette with two exact colours the blits aim at.
        for (int i = 0; i < 256; ++i) f.palette[3 * i] = f.palette[3 * i + 1] = f.palette[3 * i + 2] = uint8_t(i);
        set(200, 250, 10, 10);
        set(201, 10, 250, 10);
    }
    void set(int i, uint8_t r, uint8_t g, uint8_t b) {
        f.palette[3 * i] = r, f.palette[3 * i + 1] = g, f.palette[3 * i + 2] = b;
    }
    uint8_t at(int x, int y) const { return pixels[y * 640 + x]; }
};

// Where the 5x7 font puts ink for `text` drawn at (x, y), from its glyph rows.
std::vector<std::pair<int, int>> ink(const std::string& text, int x, int y) {
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = toskavel_hud_font_glyph(static_cast<uint8_t>(text[i]));
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (rows[r] & (0x10 >> c)) out.push_back({x + 6 * static_cast<int>(i) + c, y + r});
    }
    return out;
}

TEST(MenuDraw, CentredTextStartsWhereThePartSays) {
    Frame fr;
    toskavel_menu_text_centered(&fr.f, 320, 100, "HELLO", 9);
    // (6 × 5 - 1) / 2 = 14: the text starts at 306.
    for (auto [x, y] : ink("HELLO", 306, 100)) EXPECT_EQ(fr.at(x, y), 9) << x << "," << y;
    size_t painted = 0;
    for (uint8_t p : fr.pixels) painted += p == 9;
    EXPECT_EQ(painted, ink("HELLO", 306, 100).size());
    toskavel_menu_text_centered(&fr.f, 320, 100, nullptr, 3);
    toskavel_menu_text_centered(nullptr, 320, 100, "X", 3);
}

TEST(MenuDraw, BigTextWithShadow) {
    Frame fr;
    toskavel_menu_big_text(&fr.f, 320, 54, "AB", 2, 5, 6, 7);
    // W = 11, X = 320 - 11 = 309. Every ink pixel (c, r) of "AB" at (0, 0)
    // is a 2 × 2 square at (309 + 2c, 54 + 2r) in 6 (rows 0-2) or 5; its
    // shadow at (311 + 2c, 56 + 2r) shows where no text square covers it.
    std::vector<uint8_t> want(640 * 480, 0);
    const auto letters = ink("AB", 0, 0);
    for (auto [c, r] : letters)
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) want[(56 + 2 * r + dy) * 640 + 311 + 2 * c + dx] = 7;
    for (auto [c, r] : letters)
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) want[(54 + 2 * r + dy) * 640 + 309 + 2 * c + dx] = r <= 2 ? 6 : 5;
    EXPECT_EQ(fr.pixels, want);
    // The leftmost shadow square of 'A' begins at (311, 56) or further right.
    bool shadow_at_311 = false;
    for (int y = 56; y < 72; ++y) shadow_at_311 |= fr.at(311, y) == 7 || fr.at(311, y) == 5 || fr.at(311, y) == 6;
    EXPECT_TRUE(shadow_at_311);
    const std::vector<uint8_t> before = fr.pixels;
    toskavel_menu_big_text(&fr.f, 320, 54, "", 2, 5, 6, 7);
    toskavel_menu_big_text(&fr.f, 320, 54, nullptr, 2, 5, 6, 7);
    EXPECT_EQ(fr.pixels, before);
    // A long text near the frame's edges clips instead of writing outside.
    toskavel_menu_big_text(&fr.f, 0, 470, std::string(100, 'W').c_str(), 9, 1, 2, 3);
}

toskavel_indexed_image image_of(int w, int h, std::vector<uint8_t>& pixels) {
    toskavel_indexed_image img{};
    img.width = static_cast<uint16_t>(w);
    img.height = static_cast<uint16_t>(h);
    img.pixels = pixels.data();
    for (int i = 0; i < 256; ++i) img.palette[3 * i] = img.palette[3 * i + 1] = img.palette[3 * i + 2] = uint8_t(i);
    return img;
}

TEST(MenuDraw, KeyedBlitLeavesTheTopLeftIndexTransparent) {
    Frame fr;
    std::vector<uint8_t> px(8 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i % 3 == 0 ? 7 : 40 + i);
    px[0] = 7;
    px[5] = 0;    // index 0: transparent when keyed
    px[6] = 100;  // magenta in the image's palette: transparent when keyed
    toskavel_indexed_image img = image_of(8, 4, px);
    img.palette[300] = 255, img.palette[301] = 0, img.palette[302] = 255;
    img.palette[3 * 41] = 250, img.palette[3 * 41 + 1] = 10, img.palette[3 * 41 + 2] = 10;  // → frame 200
    std::fill(fr.pixels.begin(), fr.pixels.end(), uint8_t{1});
    toskavel_menu_blit(&fr.f, 10, 20, &img, 0, 8, 4, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t src = px[y * 8 + x];
            const bool clear = src == 7 || src == 0 || src == 100;
            const uint8_t want = clear ? 1 : src == 41 ? 200 : src;
            EXPECT_EQ(fr.at(10 + x, 20 + y), want) << x << "," << y;
        }
    // Unkeyed, every index is copied.
    toskavel_menu_blit(&fr.f, 10, 20, &img, 0, 8, 4, 0);
    EXPECT_EQ(fr.at(10, 20), 7);
    // A source rectangle that does not fit the image draws nothing.
    std::fill(fr.pixels.begin(), fr.pixels.end(), uint8_t{1});
    toskavel_menu_blit(&fr.f, 0, 0, &img, 1, 8, 4, 0);
    toskavel_menu_blit(&fr.f, 0, 0, &img, 0, 9, 4, 0);
    toskavel_menu_blit(&fr.f, 0, 0, &img, -1, 8, 2, 0);
    for (uint8_t p : fr.pixels) ASSERT_EQ(p, 1);
    // Partly off the frame: only the inside is written.
    toskavel_menu_blit(&fr.f, 636, 478, &img, 0, 8, 4, 0);
    EXPECT_EQ(fr.at(639, 479), px[1 * 8 + 3]);
}

TEST(MenuDraw, ButtonFromTheSheetOrAPlainBox) {
    Frame fr;
    std::vector<uint8_t> px(138 * 65, 50);
    toskavel_indexed_image small = image_of(138, 65, px);
    toskavel_menu_button(&fr.f, &small, 100, 100, "OK", 0, 9, 8, 3);
    // 138 × 65 is one row short: the plain box, outlined in the accent.
    EXPECT_EQ(fr.at(100, 100), 8);
    EXPECT_EQ(fr.at(237, 132), 8);
    EXPECT_EQ(fr.at(101, 101), 3);
    for (auto [x, y] : ink("OK", 169 - 5, 113)) EXPECT_EQ(fr.at(x, y), 8);

    std::vector<uint8_t> sheet_px(138 * 66);
    for (int y = 0; y < 66; ++y)
        for (int x = 0; x < 138; ++x) sheet_px[y * 138 + x] = y < 33 ? 60 : 70;
    sheet_px[0] = 1;  // the key index, transparent
    toskavel_indexed_image sheet = image_of(138, 66, sheet_px);
    Frame art;
    toskavel_menu_button(&art.f, &sheet, 100, 100, "OK", 1, 9, 8, 3);
    EXPECT_EQ(art.at(120, 105), 70);  // the lower half
    for (auto [x, y] : ink("OK", 169 - 5, 113)) EXPECT_EQ(art.at(x, y), 9);
    for (auto [x, y] : ink("OK", 170 - 5, 114)) {
        const uint8_t got = art.at(x, y);
        EXPECT_TRUE(got == 9 || got == 8) << x << "," << y;
    }
}

TEST(MenuDraw, PointerSprite) {
    Frame fr;
    std::vector<uint8_t> px(288 * 200, 30);
    px[0] = 0;          // index 0 is drawn here
    px[1] = 11;         // index 11 is not
    px[2] = 100;        // nor a chroma colour
    px[25 * 288] = 99;  // below the 32 × 25 cell
    toskavel_indexed_image sheet = image_of(288, 200, px);
    sheet.palette[300] = 0, sheet.palette[301] = 255, sheet.palette[302] = 0;
    std::fill(fr.pixels.begin(), fr.pixels.end(), uint8_t{1});
    toskavel_menu_pointer_sprite_draw(&fr.f, &sheet, 620, 470);
    EXPECT_EQ(fr.at(620, 470), 0);
    EXPECT_EQ(fr.at(621, 470), 1);
    EXPECT_EQ(fr.at(622, 470), 1);
    EXPECT_EQ(fr.at(639, 479), 30);
    toskavel_menu_pointer_sprite_draw(&fr.f, &sheet, -31, -24);
    EXPECT_EQ(fr.at(0, 0), 30);
    std::vector<uint8_t> small_px(287 * 200, 30);
    toskavel_indexed_image small = image_of(287, 200, small_px);
    fr.pixels.assign(fr.pixels.size(), 1);
    toskavel_menu_pointer_sprite_draw(&fr.f, &small, 0, 0);
    EXPECT_EQ(fr.at(5, 5), 1);
}

TEST(MenuDraw, OutlineIsOnePixelAround) {
    Frame fr;
    toskavel_menu_outline(&fr.f, 10, 10, 5, 4, 2);
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 17; ++x) {
            const bool edge = (y == 10 || y == 13) ? (x >= 10 && x <= 14) : (y > 10 && y < 13 && (x == 10 || x == 14));
            EXPECT_EQ(fr.at(x, y) == 2, edge) << x << "," << y;
        }
}

TEST(MenuDraw, FindEntryIgnoresCaseAndKeepsTheEntrysName) {
    toskavel_test::TempDir dir;
    toskavel_test::write_file(dir.path() / "scenario" / "x", "1");
    toskavel_test::write_file(dir.path() / "SCENARIO.DAT", "2");
    char out[512];
    for (const char* name : {"SCENARIO", "scenario", "ScEnArIo"}) {
        ASSERT_EQ(toskavel_menu_find_entry(dir.str().c_str(), name, out, sizeof out), 1) << name;
        EXPECT_EQ(std::string(out), dir.str() + "/scenario");
    }
    ASSERT_EQ(toskavel_menu_find_entry(dir.str().c_str(), "scenario.dat", out, sizeof out), 1);
    EXPECT_EQ(std::string(out), dir.str() + "/SCENARIO.DAT");
    EXPECT_EQ(toskavel_menu_find_entry(dir.str().c_str(), "missing", out, sizeof out), 0);
    EXPECT_EQ(toskavel_menu_find_entry(dir.str().c_str(), ".", out, sizeof out), 0);
    EXPECT_EQ(toskavel_menu_find_entry(dir.str().c_str(), "..", out, sizeof out), 0);
    EXPECT_EQ(toskavel_menu_find_entry((dir.str() + "/nope").c_str(), "x", out, sizeof out), 0);
    EXPECT_EQ(toskavel_menu_find_entry(nullptr, "x", out, sizeof out), 0);
    // A joined path that would be cut is no match.
    EXPECT_EQ(toskavel_menu_find_entry(dir.str().c_str(), "scenario", out, dir.str().size() + 5), 0);
}

// Of the 64 spellings of a name the one the data-root index reads, not the
// first the folder happens to list: the index itself says which.
TEST(MenuDraw, FindEntryTakesTheSpellingTheIndexReads) {
    toskavel_test::TempDir dir;
    const std::string name = "sidesx";
    for (unsigned mask = 0; mask < 64; ++mask) {
        std::string spelled = name;
        for (size_t i = 0; i < spelled.size(); ++i)
            if (mask & (1u << i)) spelled[i] = static_cast<char>(spelled[i] - 'a' + 'A');
        toskavel_test::write_file(dir.path() / spelled, spelled);
    }
    toskavel_vfs* index = nullptr;
    ASSERT_EQ(toskavel_vfs_open(&index, dir.str().c_str(), nullptr, nullptr), TOSKAVEL_OK);
    char want[1024];
    const toskavel_status st = toskavel_vfs_resolve(index, name.c_str(), want, sizeof want);
    toskavel_vfs_close(index);
    ASSERT_EQ(st, TOSKAVEL_OK);
    char out[512];
    for (const char* asked : {"sidesx", "SIDESX", "SidesX"}) {
        ASSERT_EQ(toskavel_menu_find_entry(dir.str().c_str(), asked, out, sizeof out), 1) << asked;
        EXPECT_EQ(std::string(out), std::string(want)) << asked;
    }
}

}  // namespace
