// The setup screen's art, layout and title, worked out without a window.
// Expected pictures come from a model of the shield composition written
// here and from the shapes the sample root draws.
#include "engine/menus/setup_art.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/menus/scenario_list.h"
#include "lib/formats/vfs.h"
#include "tests/sample/sample_root.h"
#include "lib/session/seats.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/image_bytes.h"
#include "tests/support/tamb_bytes.h"

namespace {

using namespace toskavel_test;
using Rows = std::vector<std::vector<uint8_t>>;

const char* const kBases[8] = {"bwhite", "byellow", "borange", "bred", "bgreen", "bblue", "bcyan", "bblack"};
const char* const kCrests[8] = {"credlion", "cblaksun", "cblkeagl", "cyellion",
                                "cwhibow",  "cwhilion", "cship",    "cwhiskul"};

// A palette where 200 is magenta-ish enough to be see-through and 201, 202
// just miss (red 247; green 9).
Palette part_palette() {
    Palette p = distinct_palette();
    auto set = [&](int i, int r, int g, int b) {
        p[i * 3] = static_cast<uint8_t>(r);
        p[i * 3 + 1] = static_cast<uint8_t>(g);
        p[i * 3 + 2] = static_cast<uint8_t>(b);
    };
    set(200, 248, 8, 248);
    set(201, 247, 0, 255);
    set(202, 255, 9, 255);
    set(203, 255, 0, 247);
    return p;
}

// Part pixels: a different pattern per colour and part, with the indices
// the composition must skip (0, 12, 101, 200) and those it must not
// (201..203) sprinkled in.
uint8_t part_pixel(int colour, int crest, int x, int y) {
    const int special[8] = {0, 12, 101, 200, 201, 202, 203, 0};
    if ((x + 2 * y) % 5 == 0) return static_cast<uint8_t>(special[(x + y + colour) % 8]);
    return static_cast<uint8_t>(1 + (x * 7 + y * 13 + colour * 31 + crest * 17) % 250);
}

Rows part_rows(int colour, int crest, int w, int h) {
    Rows rows(h, std::vector<uint8_t>(w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rows[y][x] = part_pixel(colour, crest, x, y);
    return rows;
}

bool see_through(const Palette& p, uint8_t v) {
    if (v == 0 || v == 12 || v == 101) return true;
    return p[v * 3] >= 248 && p[v * 3 + 1] <= 8 && p[v * 3 + 2] >= 248;
}

struct Part {
    int w, h;
    bool present;
};

// Bases are larger than a cell (cut to 53 x 37) for even colours, smaller
// for odd ones; colour 6's base is not a picture and colour 7 has no crest.
Part base_of(int c) { return {c % 2 ? 30 : 60, c % 2 ? 20 : 45, c != 6}; }
Part crest_of(int c) { return {c % 2 ? 53 : 12, c % 2 ? 37 : 9, c != 7}; }

void write_parts(const TempDir& dir) {
    const Palette pal = part_palette();
    for (int c = 0; c < 8; ++c) {
        const Part b = base_of(c), k = crest_of(c);
        PcxFile base = pcx_of(part_rows(c, 0, b.w, b.h));
        base.palette = pal;
        // Upper case on disk: the index finds names whatever their case.
        const std::string base_name = std::string("Shield/") + kBases[c] + ".PCX";
        if (b.present)
            write_file(dir / base_name, base.bytes().vec());
        else
            write_file(dir / base_name, std::string("not a picture"));
        if (k.present) {
            PcxFile crest = pcx_of(part_rows(c, 1, k.w, k.h));
            crest.palette = pal;
            write_file(dir / (std::string("shield/") + kCrests[c] + ".pcx"), crest.bytes().vec());
        }
    }
}

std::vector<uint8_t> compose_model(int w, int h) {
    const Palette pal = part_palette();
    std::vector<uint8_t> sheet(static_cast<size_t>(w) * h, 77);
    for (int c = 0; c < 8; ++c) {
        const int cx = (c % 3) * 53, cy = (c / 3) * 37;
        for (int crest = 0; crest < 2; ++crest) {
            const Part p = crest ? crest_of(c) : base_of(c);
            if (!p.present) continue;
            for (int y = 0; y < std::min(p.h, 37); ++y)
                for (int x = 0; x < std::min(p.w, 53); ++x) {
                    const uint8_t v = part_pixel(c, crest, x, y);
                    if (!see_through(pal, v)) sheet[static_cast<size_t>(cy + y) * w + cx + x] = v;
                }
        }
    }
    return sheet;
}

struct Index {
    toskavel_vfs* vfs = nullptr;
    explicit Index(const std::string& root) { EXPECT_EQ(toskavel_vfs_open(&vfs, root.c_str(), nullptr, nullptr), 0); }
    ~Index() { toskavel_vfs_close(vfs); }
};

// A w x h sheet of colour 77 once the shields are composed onto it.
std::vector<uint8_t> composed(toskavel_vfs* vfs, int w, int h) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h, 77);
    toskavel_indexed_image sheet{};
    sheet.width = static_cast<uint16_t>(w);
    sheet.height = static_cast<uint16_t>(h);
    sheet.pixels = pixels.data();
    toskavel_setup_shields_compose(vfs, &sheet);
    return pixels;
}

TEST(SetupShields, ComposeMatchesModel) {
    TempDir dir;
    write_parts(dir);
    Index index(dir.str());
    for (const auto& [w, h] : {std::pair{159, 111}, std::pair{170, 120}}) {
        const std::vector<uint8_t> pixels = composed(index.vfs, w, h);
        const std::vector<uint8_t> want = compose_model(w, h);
        size_t wrong = 0, first = 0;
        for (size_t i = 0; i < want.size(); ++i)
            if (pixels[i] != want[i] && wrong++ == 0) first = i;
        EXPECT_EQ(wrong, 0u) << w << "x" << h << ": first at (" << first % w << ", " << first / w << ")";
        // The ninth cell is no colour's and stays as it was.
        EXPECT_EQ(pixels[static_cast<size_t>(2 * 37 + 5) * w + 2 * 53 + 5], 77);
    }
}

TEST(SetupShields, TooSmallSheetsAndMissingIndexStayUnchanged) {
    TempDir dir;
    write_parts(dir);
    Index index(dir.str());
    for (const auto& [w, h] : {std::pair{158, 111}, std::pair{159, 110}, std::pair{53, 37}}) {
        const std::vector<uint8_t> pixels = composed(index.vfs, w, h);
        EXPECT_EQ(pixels, std::vector<uint8_t>(pixels.size(), 77)) << w << "x" << h;
    }
    EXPECT_EQ(composed(nullptr, 159, 111), std::vector<uint8_t>(159 * 111, 77));
    toskavel_setup_shields_compose(index.vfs, nullptr);
}

// A shield sheet of 158 x 111 found through the art loader is kept as read.
TEST(SetupArt, NarrowShieldSheetIsNotComposed) {
    TempDir dir;
    write_parts(dir);
    PcxFile sheet = pcx_of(Rows(111, std::vector<uint8_t>(158, 77)));
    write_file(dir / "Shield/Shield.pcx", sheet.bytes().vec());
    toskavel_setup_images images{};
    toskavel_setup_chrome chrome{};
    toskavel_setup_art_load(dir.str().c_str(), &images, &chrome, nullptr);
    ASSERT_NE(images.shields.pixels, nullptr);
    EXPECT_EQ(images.shields.width, 158);
    std::vector<uint8_t> got(images.shields.pixels, images.shields.pixels + 158 * 111);
    EXPECT_EQ(got, std::vector<uint8_t>(got.size(), 77));
    toskavel_setup_images_free(&images);
}

// The sample root's art: every sheet at the size the screen reads, the
// shields painted into the HUD's shield sheet, a cursors sheet for the pointer.
TEST(SetupArt, SampleRootArt) {
    TempDir dir;
    write_sample_root(dir / "root", dir / "manifest");
    toskavel_setup_images images{};
    toskavel_setup_chrome chrome{};
    toskavel_indexed_image pointer{};
    toskavel_setup_art_load((dir / "root").c_str(), &images, &chrome, &pointer);
    EXPECT_EQ(images.background.width, 640);
    EXPECT_EQ(images.background.height, 480);
    EXPECT_EQ(images.slot_buttons.width, 152);
    EXPECT_EQ(images.slot_buttons.height, 76);
    EXPECT_EQ(images.kind_marks.width, 256);
    EXPECT_EQ(images.kind_marks.height, 128);
    EXPECT_EQ(images.standard_buttons.width, 256);
    EXPECT_EQ(images.standard_buttons.height, 100);
    ASSERT_EQ(images.shields.width, 160);
    ASSERT_EQ(images.shields.height, 112);
    // The sample root has no "picts/cursors.pcx": the pointer comes from
    // "sets/fantasy/cursors.pcx", nine columns of 32 by four rows of 25.
    EXPECT_EQ(pointer.width, 288);
    EXPECT_EQ(pointer.height, 200);
    // Each colour's base face (left of every crest) and its top band, in
    // the sheet's own indices; the HUD's small shields at x + 33 stay. Face
    // and small shield are the side's colour.
    const int side_rgb[8][3] = {{235, 235, 235}, {245, 215, 45}, {235, 135, 30}, {215, 45, 45},
                                {50, 185, 65},   {55, 115, 230}, {70, 205, 225}, {75, 75, 85}};
    for (int c = 0; c < 8; ++c) {
        const int cx = (c % 3) * 53, cy = (c / 3) * 37;
        auto at = [&](int x, int y) { return images.shields.pixels[(cy + y) * 160 + cx + x]; };
        const uint8_t face = at(3, 20);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(images.shields.palette[3 * face + k], side_rgb[c][k]) << c;
        EXPECT_EQ(at(3, 1), 20) << c;
        EXPECT_EQ(at(0, 0), 0) << c;       // the base's magenta corner left the sheet's black
        EXPECT_EQ(at(34, 5), 1 + c) << c;  // the HUD's own shield
        EXPECT_EQ(at(34, 5), face) << c;
    }
    // The sun's centre and the skull's eye (index 0, see-through: the face).
    EXPECT_EQ(images.shields.pixels[15 * 160 + 53 + 16], 20);
    const uint8_t black_face = images.shields.pixels[(37 * 2 + 20) * 160 + 53 + 3];
    EXPECT_EQ(images.shields.pixels[(37 * 2 + 14) * 160 + 53 + 14], black_face);
    EXPECT_EQ(images.shields.pixels[(37 * 2 + 14) * 160 + 53 + 18], black_face);
    toskavel_setup_art art = toskavel_setup_art_of(&images, &chrome, "Vale");
    EXPECT_EQ(art.background, &images.background);
    EXPECT_EQ(art.layout, &chrome);
    EXPECT_STREQ(art.title, "Vale");
    // The sample resource has no setup screen: the built-in layout.
    toskavel_setup_chrome built_in;
    toskavel_setup_chrome_default_layout(&built_in);
    EXPECT_EQ(std::memcmp(&chrome, &built_in, sizeof chrome), 0);
    // A sprite already loaded is kept.
    uint8_t* before = pointer.pixels;
    toskavel_setup_images again{};
    toskavel_setup_art_load((dir / "root").c_str(), &again, nullptr, &pointer);
    EXPECT_EQ(pointer.pixels, before);
    toskavel_setup_images_free(&again);
    toskavel_setup_images_free(&images);
    toskavel_setup_images_free(&images);  // twice is harmless
    std::free(pointer.pixels);
}

TEST(SetupArt, NoRootLeavesEverythingEmpty) {
    toskavel_setup_images images{};
    images.background.width = 9;  // cleared first
    toskavel_setup_chrome chrome{};
    toskavel_setup_art_load(nullptr, &images, &chrome, nullptr);
    EXPECT_EQ(images.background.width, 0);
    toskavel_setup_chrome built_in;
    toskavel_setup_chrome_default_layout(&built_in);
    EXPECT_EQ(std::memcmp(&chrome, &built_in, sizeof chrome), 0);
    toskavel_setup_art_load("/nonexistent/toskavel-root", &images, &chrome, nullptr);
    const toskavel_setup_art art = toskavel_setup_art_of(&images, &chrome, nullptr);
    EXPECT_EQ(art.background, nullptr);
    EXPECT_EQ(art.shields, nullptr);
    EXPECT_EQ(art.medium_buttons, nullptr);
}

// The resource's section 11 places the layout; a class-3 node with its
// 68 payload bytes in front shows the game's payload table is used.
TEST(SetupArt, LayoutFromTheResourcesSetupScreen) {
    TempDir dir;
    TambUi spec;
    spec.screens = {{}, {}, {}, {}, {}, {}};  // sections 5..10
    spec.screens.push_back(tamb_nodes({
        {.cls = 3, .id = 300, .x = 0, .y = 0, .w = 10, .h = 10, .payload = std::vector<uint8_t>(68, 0)},
        {.cls = 2, .id = 69, .x = 400, .y = 300, .w = 120, .h = 30, .payload = {}},
        {.cls = 2, .id = 57, .x = 100, .y = 12, .w = 0, .h = 0, .payload = {}},
    }));
    write_file(dir / "Data/VSTI.RES", spec.bytes().vec());
    toskavel_setup_chrome chrome{};
    toskavel_setup_art_load(dir.str().c_str(), nullptr, &chrome, nullptr);
    EXPECT_EQ(chrome.from_res, 1u);
    EXPECT_EQ(chrome.start.x, 400);
    EXPECT_EQ(chrome.start.y, 300);
    EXPECT_EQ(chrome.start.w, 120);
    EXPECT_EQ(chrome.start.h, 30);
    EXPECT_EQ(chrome.title_at.x, 100);
    EXPECT_EQ(chrome.title_at.y, 12);
    // The same screen one section earlier is not the setup screen.
    spec.screens.erase(spec.screens.begin());
    write_file(dir / "Data/VSTI.RES", spec.bytes().vec());
    toskavel_setup_art_load(dir.str().c_str(), nullptr, &chrome, nullptr);
    EXPECT_EQ(chrome.from_res, 0u);
    EXPECT_EQ(chrome.start.x, 457);
}

// ---- the title ----

std::vector<uint8_t> scenario_dat(size_t size, const std::string& at56, const std::string& at44) {
    std::vector<uint8_t> d(size, 0);
    for (size_t i = 0; i < at56.size() && 56 + i < size; ++i) d[56 + i] = static_cast<uint8_t>(at56[i]);
    for (size_t i = 0; i < at44.size() && 44 + i < size; ++i) d[44 + i] = static_cast<uint8_t>(at44[i]);
    return d;
}

TEST(SetupTitle, Rule) {
    struct Case {
        const char* dir;
        size_t dat_size;  // 0: no SCENARIO.DAT
        std::string at56, at44;
        std::string want;
    };
    const Case cases[] = {
        {"/games/Scenario/Vale", 0, "", "", "Vale"},
        {"/games/Scenario/Vale/", 0, "", "", "Vale"},
        {"/games/Scenario/Vale//\\", 0, "", "", "Vale"},
        {"C:\\games\\Vale\\", 0, "", "", "Vale"},
        {"mixed\\sep/Vale", 0, "", "", "Vale"},
        {"Vale", 0, "", "", "Vale"},
        {".", 0, "", "", ""},
        {"..", 0, "", "", ""},
        {"/games/..", 0, "", "", ""},
        {"/games/./", 0, "", "", ""},
        {"/", 0, "", "", ""},
        {"", 0, "", "", ""},
        {"/games/.hidden", 0, "", "", ".hidden"},
        // The scenario's own name wins over the folder, separators or not.
        {"/games/Scenario/Vale/", 376, "Vale of Tosk", "", "Vale of Tosk"},
        {"/games/Scenario/Vale", 376, std::string(40, 'x'), "", std::string(31, 'x')},
        {"/games/Scenario/Vale", 376, "Ford\x01Ignored", "", "Ford"},
        {"/games/Scenario/Vale", 376, " ~", "", " ~"},
        // A short file holds as much of the name as it has.
        {"/games/Scenario/Vale", 60, "Vale of Tosk", "", "Vale"},
        {"/games/Scenario/Vale", 56, "Vale of Tosk", "", "Vale"},
        // Byte 44 is not a name: with none at 56 the folder names it, as in
        // the scenario browser.
        {"/games/Scenario/Vale", 376, "", "Elsewhere", "Vale"},
        {"/games/Scenario/Vale", 376, "\x7f", "Elsewhere", "Vale"},
        {"/games/Scenario/Vale", 70, "", "Elsewhere", "Vale"},
    };
    for (const Case& k : cases) {
        const std::vector<uint8_t> dat = scenario_dat(k.dat_size, k.at56, k.at44);
        char out[TOSKAVEL_SETUP_TITLE_MAX];
        std::memset(out, 'Z', sizeof out);
        const size_t n = toskavel_setup_title(k.dir, k.dat_size ? dat.data() : nullptr, dat.size(), out, sizeof out);
        EXPECT_EQ(std::string(out), k.want) << k.dir << " / " << k.at56;
        EXPECT_EQ(n, k.want.size()) << k.dir;
    }
}

TEST(SetupTitle, CutsToTheBuffer) {
    const std::string name(70, 'n');
    const std::string dir = "/games/" + name + "/";
    char out[TOSKAVEL_SETUP_TITLE_MAX + 10];
    EXPECT_EQ(toskavel_setup_title(dir.c_str(), nullptr, 0, out, sizeof out), 63u);
    EXPECT_EQ(std::string(out), name.substr(0, 63));
    char small[5];
    EXPECT_EQ(toskavel_setup_title(dir.c_str(), nullptr, 0, small, sizeof small), 4u);
    EXPECT_STREQ(small, "nnnn");
    const std::vector<uint8_t> dat = scenario_dat(376, "Vale of Tosk", "");
    EXPECT_EQ(toskavel_setup_title("/x", dat.data(), dat.size(), small, sizeof small), 4u);
    EXPECT_STREQ(small, "Vale");
    EXPECT_EQ(toskavel_setup_title("/x", nullptr, 0, nullptr, 8), 0u);
    EXPECT_EQ(toskavel_setup_title(nullptr, nullptr, 0, small, sizeof small), 0u);
    EXPECT_STREQ(small, "");
}

// The browser and the setup screen read a scenario's name by one rule.
TEST(SetupTitle, SameAsTheScenarioBrowser) {
    TempDir dir;
    const std::string names[] = {"Ford\x01x", std::string(40, 'y'), "", "Vale of Tosk"};
    for (size_t i = 0; i < std::size(names); ++i) {
        const std::vector<uint8_t> dat = scenario_dat(376, names[i], "Elsewhere");
        write_file(dir / ("SCENARIO/S" + std::to_string(i) + "/SCENARIO.DAT"), dat);
    }
    std::vector<toskavel_menu_scenario> list(8);
    const int32_t count = toskavel_menu_scan_scenarios(dir.str().c_str(), list.data(), 8);
    ASSERT_EQ(count, 4);
    for (int32_t i = 0; i < count; ++i) {
        const toskavel_menu_scenario& s = list[static_cast<size_t>(i)];
        const std::vector<uint8_t> dat = scenario_dat(376, names[s.folder[1] - '0'], "Elsewhere");
        char out[TOSKAVEL_SETUP_TITLE_MAX];
        toskavel_setup_title(s.path, dat.data(), dat.size(), out, sizeof out);
        EXPECT_STREQ(out, s.title) << s.folder;
    }
}

// A random map is named after its world and number ("Random Continents
// #1"); the setup screen's title shows the number sign, drawn by hand here.
TEST(SetupTitle, ARandomMapsNumberSignIsDrawn) {
    TempDir dir;
    const ScopedEnv cache("XDG_CACHE_HOME", (dir / "cache").c_str());
    write_sample_root(dir / "root", dir / "manifest");
    std::vector<toskavel_menu_scenario> list(8);
    const int32_t count = toskavel_menu_scan_scenarios((dir / "root").c_str(), list.data(), 8);
    ASSERT_GT(count, 0);
    char copy[TOSKAVEL_MENU_PATH_MAX];
    ASSERT_EQ(toskavel_random_map_prepare(list.data(), count, TOSKAVEL_RANDOM_SMALL, 0, 8, 1, copy, sizeof copy), 1);
    std::string dat;
    for (const auto& e : std::filesystem::directory_iterator(copy))
        if (e.path().filename().string().size() == 12 && strcasecmp(e.path().filename().c_str(), "scenario.dat") == 0)
            dat = read_file(e.path());
    toskavel_random_map_remove(copy);
    char title[TOSKAVEL_SETUP_TITLE_MAX];
    toskavel_setup_title(copy, reinterpret_cast<const uint8_t*>(dat.data()), dat.size(), title, sizeof title);
    ASSERT_STREQ(title, "Random Continents #1");

    // Without art the title is centred on the built-in anchor (229, 16) in
    // palette entry 7: 20 characters start at 229 - 119 / 2 = 170, and the
    // '#' is the nineteenth, at 170 + 18 x 6 = 278.
    toskavel_seats seats{};
    toskavel_seats_init(&seats, 2);
    toskavel_setup model{};
    toskavel_setup_init(&model, &seats);
    toskavel_setup_art art{};
    art.title = title;
    std::vector<uint8_t> frame(640 * 480);
    toskavel_setup_render_chrome(&model, &art, frame.data(), 640, 480, 640, nullptr);
    const char* const sign[7] = {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."};
    for (int r = 0; r < 7; ++r) {
        std::string got;
        for (int c = 0; c < 5; ++c)
            got += frame[static_cast<size_t>(16 + r) * 640 + 278 + static_cast<size_t>(c)] == 7 ? '#' : '.';
        EXPECT_EQ(got, sign[r]) << "row " << r;
    }
}

}  // namespace
