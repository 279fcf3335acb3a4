// The menu screens without a window: what each input and click does, and
// what each screen draws where, checked at exact pixels against the
// coordinates and colours the menus are laid out by.
#include "engine/menus/menu_screens.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/core/file_read.h"
#include "lib/draw/fb.h"
#include "tests/support/files.h"
#include "tests/support/scenario_bytes.h"

namespace {

// Frame palette: the eight menu colours exactly at 1..8, every other entry a
// grey far from all of them; the background is index 9.
enum : uint8_t { GOLD = 1, LIGHT_GOLD, GREY_BLUE, NEAR_WHITE, DARK_BROWN, NEAR_BLACK, DARK_BLUE, MID_BLUE, BG = 9 };

void set_rgb(uint8_t* pal, int i, int r, int g, int b) {
    pal[3 * i] = uint8_t(r), pal[3 * i + 1] = uint8_t(g), pal[3 * i + 2] = uint8_t(b);
}

void menu_palette(uint8_t* pal) {
    for (int i = 0; i < 256; ++i) set_rgb(pal, i, 128, 128, 128);
    set_rgb(pal, 0, 0, 0, 0);
    set_rgb(pal, GOLD, 240, 200, 70);
    set_rgb(pal, LIGHT_GOLD, 255, 245, 175);
    set_rgb(pal, GREY_BLUE, 195, 205, 225);
    set_rgb(pal, NEAR_WHITE, 240, 245, 255);
    set_rgb(pal, DARK_BROWN, 25, 20, 15);
    set_rgb(pal, NEAR_BLACK, 8, 10, 18);
    set_rgb(pal, DARK_BLUE, 14, 24, 44);
    set_rgb(pal, MID_BLUE, 45, 75, 125);
}

struct Image {
    std::vector<uint8_t> px;
    toskavel_indexed_image img{};
    Image(int w, int h, uint8_t fill) : px(size_t(w) * h, fill) {
        img.width = uint16_t(w);
        img.height = uint16_t(h);
        img.pixels = px.data();
        menu_palette(img.palette);
    }
};

struct Fixture {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480, 0);
    toskavel_shell_frame f{640, 480, nullptr, {}};
    Image background{640, 480, BG};
    toskavel_menu_art art{};
    toskavel_menu_state s{};
    std::vector<toskavel_menu_scenario> scenarios;
    std::vector<toskavel_menu_campaign> campaigns;
    Fixture() {
        f.pixels = pixels.data();
        art.background = background.img;
        toskavel_menu_state_init(&s, 0);
    }
    ~Fixture() { toskavel_menu_state_release(&s); }
    void add_scenarios(int n) {
        scenarios.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            toskavel_menu_scenario& e = scenarios[size_t(i)];
            e = toskavel_menu_scenario{};
            std::snprintf(e.path, sizeof e.path, "/data/SCENARIO/S%02d", i);
            std::snprintf(e.folder, sizeof e.folder, "s%02d", i);
            std::snprintf(e.title, sizeof e.title, "Entry %02d", i);
            e.map_w = 50 + i;
            e.map_h = 40;
            e.side_count = 4;
        }
        s.scenarios = scenarios.data();
        s.scenario_count = n;
    }
    // One scenario listed, the save at `save` (which outlives the fixture's
    // use), and LOAD GAME chosen on the main menu: what that asked.
    toskavel_menu_request choose_load_game(const std::string& save) {
        add_scenarios(1);
        s.save_path = save.c_str();
        s.focus = 3;  // LOAD GAME
        return toskavel_menu_input_apply(&s, TOSKAVEL_MENU_IN_ACTIVATE);
    }
    void add_campaigns(int n) {
        campaigns.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            campaigns[size_t(i)] = toskavel_menu_campaign{};
            std::snprintf(campaigns[size_t(i)].title, 32, "Saga %02d", i);
            campaigns[size_t(i)].chapters = i + 1;
        }
        s.campaigns = campaigns.data();
        s.campaign_count = n;
    }
    void draw() { toskavel_menu_draw(&f, &s, &art); }
    uint8_t at(int x, int y) const { return pixels[size_t(y) * 640 + size_t(x)]; }
};

// Where the 5x7 font puts ink for `text` drawn from (x, y).
std::vector<std::pair<int, int>> ink(const std::string& text, int x, int y) {
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = toskavel_hud_font_glyph(static_cast<uint8_t>(text[i]));
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (rows[r] & (0x10 >> c)) out.push_back({x + 6 * int(i) + c, y + r});
    }
    return out;
}

int centred_x(const std::string& text, int cx) { return cx - (6 * int(text.size()) - 1) / 2; }

// Every ink pixel of the text in `colour`, and the 6 × 7 cells around them
// in `paper` elsewhere.
void expect_text(const Fixture& fx, const std::string& text, int x, int y, uint8_t colour, int paper = -1) {
    const auto points = ink(text, x, y);
    ASSERT_FALSE(points.empty());
    for (auto [px, py] : points) EXPECT_EQ(fx.at(px, py), colour) << text << " at " << px << "," << py;
    if (paper < 0) return;
    std::vector<bool> inked(size_t(6 * text.size()) * 7, false);
    for (auto [px, py] : points) inked[size_t(py - y) * 6 * text.size() + size_t(px - x)] = true;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 6 * int(text.size()) - 1; ++c)
            if (!inked[size_t(r) * 6 * text.size() + size_t(c)]) {
                EXPECT_EQ(fx.at(x + c, y + r), paper) << text << " paper at " << x + c << "," << y + r;
            }
}

// --- inputs and clicks -----------------------------------------------------

TEST(MenuScreens, StartsOnTheMainMenuWithItsOptions) {
    toskavel_menu_state s;
    toskavel_menu_state_init(&s, 0x1234567800000000ull);
    EXPECT_EQ(s.screen, TOSKAVEL_MENU_MAIN);
    EXPECT_EQ(s.focus, 1);
    EXPECT_EQ(s.campaign_shown, -1);
    EXPECT_EQ(s.seed, 4271u);  // low 32 bits 0
    EXPECT_EQ(s.size, 1u);
    EXPECT_EQ(s.world, 0u);
    EXPECT_EQ(s.water, 1u);
    EXPECT_EQ(s.cities, 1u);
    EXPECT_EQ(s.sides, 8u);
    toskavel_menu_state_init(&s, 0x100000005ull);
    EXPECT_EQ(s.seed, 5u);
}

TEST(MenuScreens, MainMenuKeysAndPadButtons) {
    Fixture fx;
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_UP), TOSKAVEL_MENU_REQ_REDRAW);
    EXPECT_EQ(fx.s.focus, 0);
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_UP);
    EXPECT_EQ(fx.s.focus, 6);  // wraps
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_DOWN);
    EXPECT_EQ(fx.s.focus, 0);
    // Pad B does nothing here; pad Back and Escape end the menus.
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_PAD_B), TOSKAVEL_MENU_REQ_NONE);
    EXPECT_EQ(fx.s.screen, TOSKAVEL_MENU_MAIN);
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_PAD_SELECT), TOSKAVEL_MENU_REQ_QUIT);
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_ESCAPE), TOSKAVEL_MENU_REQ_QUIT);
    // Activate opens the focused button's screen; each screen's back returns.
    const int screens[] = {TOSKAVEL_MENU_CAMPAIGNS, TOSKAVEL_MENU_SCENARIOS, TOSKAVEL_MENU_RANDOM, TOSKAVEL_MENU_LOAD};
    for (int b = 0; b < 4; ++b) {
        fx.s.focus = b;
        EXPECT_EQ(toskavel_menu_input_apply(&fx.s, b % 2 ? TOSKAVEL_MENU_IN_ACTIVATE : TOSKAVEL_MENU_IN_PAD_A),
                  TOSKAVEL_MENU_REQ_REDRAW);
        EXPECT_EQ(fx.s.screen, screens[b]);
        EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_PAD_B), TOSKAVEL_MENU_REQ_REDRAW);
        EXPECT_EQ(fx.s.screen, TOSKAVEL_MENU_MAIN);
    }
    fx.s.focus = 5;
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_ACTIVATE);
    EXPECT_EQ(fx.s.screen, TOSKAVEL_MENU_CREDITS);
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_PAD_A), TOSKAVEL_MENU_REQ_REDRAW);
    EXPECT_EQ(fx.s.screen, TOSKAVEL_MENU_MAIN);
    fx.s.focus = 6;
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_ACTIVATE), TOSKAVEL_MENU_REQ_QUIT);
}

TEST(MenuScreens, MainMenuClicksUseRowsOnly) {
    struct Case {
        int x, y, hit;
    } cases[] = {
        {200, 123, 0}, {440, 168, 0},                   // 168 lies in button 0's rows and button 1's: the first wins
        {320, 169, 1}, {320, 201, 1},  {320, 202, -1},  // 202 falls between 1 (168..201) and 2 (203..238)
        {320, 203, 2}, {320, 241, 3},  {320, 279, 4},  {320, 319, 5},  {320, 362, 5},  {320, 363, 6},
        {320, 422, 6}, {320, 423, -1}, {199, 200, -1}, {441, 200, -1}, {320, 122, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(toskavel_menu_main_hit(c.x, c.y), c.hit) << c.x << "," << c.y;
    Fixture fx;
    EXPECT_EQ(toskavel_menu_click(&fx.s, 320, 400), TOSKAVEL_MENU_REQ_QUIT);
    EXPECT_EQ(fx.s.focus, 6);
    EXPECT_EQ(toskavel_menu_click(&fx.s, 320, 210), TOSKAVEL_MENU_REQ_REDRAW);
    EXPECT_EQ(fx.s.screen, TOSKAVEL_MENU_RANDOM);
    EXPECT_EQ(fx.s.focus, 2);
    fx.s.screen = TOSKAVEL_MENU_MAIN;
    EXPECT_EQ(toskavel_menu_hover(&fx.s, 320, 250), 1);
    EXPECT_EQ(fx.s.focus, 3);
    EXPECT_EQ(toskavel_menu_hover(&fx.s, 320, 250), 0);
    EXPECT_EQ(toskavel_menu_hover(&fx.s, 100, 250), 0);
    EXPECT_EQ(fx.s.focus, 3);
}

TEST(MenuScreens, ScenarioListMovesClampedAndStartsTheSelection) {
    Fixture fx;
    fx.add_scenarios(20);
    fx.s.screen = TOSKAVEL_MENU_SCENARIOS;
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_UP), TOSKAVEL_MENU_REQ_NONE);
    EXPECT_EQ(fx.s.scenario_sel, 0);
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_RIGHT);
    EXPECT_EQ(fx.s.scenario_sel, 5);
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_RIGHT);
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_RIGHT);
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_RIGHT);
    EXPECT_EQ(fx.s.scenario_sel, 19);
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_DOWN);
    EXPECT_EQ(fx.s.scenario_sel, 19);
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_LEFT);
    EXPECT_EQ(fx.s.scenario_sel, 14);
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_UP);
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_ACTIVATE), TOSKAVEL_MENU_REQ_START);
    EXPECT_STREQ(fx.s.chosen, "/data/SCENARIO/S13");
    fx.s.scenario_sel = 2;
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_LEFT);
    EXPECT_EQ(fx.s.scenario_sel, 0);
}

TEST(MenuScreens, ScenarioRowClicksSelectThenStart) {
    Fixture fx;
    fx.add_scenarios(5);
    fx.s.screen = TOSKAVEL_MENU_SCENARIOS;
    EXPECT_EQ(toskavel_menu_click(&fx.s, 86, 124 + 16 * 3), TOSKAVEL_MENU_REQ_REDRAW);
    EXPECT_EQ(fx.s.scenario_sel, 3);
    EXPECT_EQ(fx.s.chosen[0], '\0');
    EXPECT_EQ(toskavel_menu_click(&fx.s, 335, 124 + 16 * 4 - 1), TOSKAVEL_MENU_REQ_START);
    EXPECT_STREQ(fx.s.chosen, "/data/SCENARIO/S03");
    // Rows below the last entry select nothing.
    for (int y : {124 + 16 * 5, 331}) {
        EXPECT_EQ(toskavel_menu_click(&fx.s, 200, y), TOSKAVEL_MENU_REQ_NONE) << y;
        EXPECT_EQ(fx.s.scenario_sel, 3);
    }
    EXPECT_EQ(toskavel_menu_click(&fx.s, 336, 130), TOSKAVEL_MENU_REQ_NONE);
    fx.s.chosen[0] = '\0';
    EXPECT_EQ(toskavel_menu_click(&fx.s, 156, 352), TOSKAVEL_MENU_REQ_START);  // SELECT
    EXPECT_STREQ(fx.s.chosen, "/data/SCENARIO/S03");
    EXPECT_EQ(toskavel_menu_click(&fx.s, 346 + 137, 352 + 32), TOSKAVEL_MENU_REQ_REDRAW);  // CANCEL
    EXPECT_EQ(fx.s.screen, TOSKAVEL_MENU_MAIN);
}

TEST(MenuScreens, EmptyScenarioListStartsNothing) {
    Fixture fx;
    fx.s.screen = TOSKAVEL_MENU_SCENARIOS;
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_ACTIVATE), TOSKAVEL_MENU_REQ_NONE);
    EXPECT_EQ(toskavel_menu_click(&fx.s, 156, 352), TOSKAVEL_MENU_REQ_NONE);
    EXPECT_EQ(toskavel_menu_click(&fx.s, 100, 130), TOSKAVEL_MENU_REQ_NONE);
    fx.s.screen = TOSKAVEL_MENU_RANDOM;
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_ACTIVATE), TOSKAVEL_MENU_REQ_NONE);
    EXPECT_EQ(toskavel_menu_click(&fx.s, 469, 429), TOSKAVEL_MENU_REQ_NONE);
}

TEST(MenuScreens, CampaignsBeyondTwelveStillSelectByKeys) {
    Fixture fx;
    fx.add_campaigns(15);
    fx.s.screen = TOSKAVEL_MENU_CAMPAIGNS;
    for (int i = 0; i < 14; ++i) toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_DOWN);
    EXPECT_EQ(fx.s.campaign_sel, 14);
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_DOWN), TOSKAVEL_MENU_REQ_NONE);
    // The rows show the first twelve; a click selects by row, not past them.
    EXPECT_EQ(toskavel_menu_click(&fx.s, 100, 126 + 17 * 2), TOSKAVEL_MENU_REQ_REDRAW);
    EXPECT_EQ(fx.s.campaign_sel, 2);
    fx.draw();
    // Row 2 carries the bar; the details show the selected campaign.
    EXPECT_EQ(fx.at(88, 126 + 17 * 2), MID_BLUE);
    expect_text(fx, "CHAPTERS: 3 SCENARIOS", centred_x("CHAPTERS: 3 SCENARIOS", 444), 316, GOLD);
    fx.s.campaign_sel = 13;
    fx.draw();
    for (int k = 0; k < 12; ++k) EXPECT_EQ(fx.at(88, 126 + 17 * k), DARK_BLUE) << k;
    expect_text(fx, "SAGA 13", centred_x("SAGA 13", 444), 298, LIGHT_GOLD);
    expect_text(fx, "CHAPTERS: 14 SCENARIOS", centred_x("CHAPTERS: 14 SCENARIOS", 444), 316, GOLD);
}

TEST(MenuScreens, CampaignStartsItsFirstScenarioOrSaysItIsNotThere) {
    toskavel_test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "Scenario" / "Marsh");
    Fixture fx;
    fx.add_scenarios(2);
    fx.add_campaigns(2);
    std::snprintf(fx.campaigns[0].first_code, 9, "%s", "MARSH");
    std::snprintf(fx.campaigns[1].first_code, 9, "%s", "NOWHERE");
    const std::string root = dir.path().string();
    fx.s.data_root = root.c_str();
    fx.s.screen = TOSKAVEL_MENU_CAMPAIGNS;
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_PAD_A), TOSKAVEL_MENU_REQ_START);
    EXPECT_EQ(std::string(fx.s.chosen), root + "/Scenario/Marsh");
    EXPECT_EQ(toskavel_menu_click(&fx.s, 90, 126 + 17), TOSKAVEL_MENU_REQ_REDRAW);
    std::snprintf(fx.campaigns[1].path, sizeof fx.campaigns[1].path, "%s", "/data/CAMPAIGN/Lost");
    // Not the first listed scenario in its place: what is missing is said.
    EXPECT_EQ(toskavel_menu_click(&fx.s, 90, 126 + 17), TOSKAVEL_MENU_REQ_TELL);
    EXPECT_STREQ(fx.s.told,
                 "cannot start campaign '/data/CAMPAIGN/Lost': its first scenario 'NOWHERE' is not in the SCENARIO "
                 "folder");
    // A CAMPAIGN.DAT the campaign reader refuses starts nothing either.
    fx.campaigns[1].code_status = TOSKAVEL_TRUNCATED;
    fx.campaigns[1].first_code[0] = '\0';
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_ACTIVATE), TOSKAVEL_MENU_REQ_TELL);
    EXPECT_STREQ(fx.s.told, "cannot start campaign '/data/CAMPAIGN/Lost': CAMPAIGN.DAT: truncated input");
}

TEST(MenuScreens, RandomMapOptionsStepAndWrap) {
    Fixture fx;
    fx.add_scenarios(1);
    fx.s.screen = TOSKAVEL_MENU_RANDOM;
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_UP);
    EXPECT_EQ(fx.s.row, 5);
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_DOWN);
    EXPECT_EQ(fx.s.row, 0);
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_LEFT);
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_LEFT);
    EXPECT_EQ(fx.s.size, 2u);  // 1 → 0 → 2
    fx.s.row = 1;
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_LEFT);
    EXPECT_EQ(fx.s.world, 3u);
    fx.s.row = 4;
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_RIGHT);
    EXPECT_EQ(fx.s.sides, 2u);  // 8 → 2
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_LEFT);
    EXPECT_EQ(fx.s.sides, 8u);  // 2 → 8
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_LEFT);
    EXPECT_EQ(fx.s.sides, 7u);
    // The seed row steps the same way in both directions.
    fx.s.row = 5;
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_LEFT);
    const uint32_t once = uint32_t((uint64_t(4271) * 1103515245u + 12345u) % 4294967296u) % 9999u + 1u;
    EXPECT_EQ(fx.s.seed, once);
    toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_RIGHT);
    EXPECT_EQ(fx.s.seed, uint32_t((uint64_t(once) * 1103515245u + 12345u) % 4294967296u) % 9999u + 1u);
    // Pad A steps the focused option; Enter plays.
    fx.s.row = 2;
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_PAD_A), TOSKAVEL_MENU_REQ_REDRAW);
    EXPECT_EQ(fx.s.water, 2u);
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_ACTIVATE), TOSKAVEL_MENU_REQ_RANDOM);
    // A click on a row focuses it and steps it.
    EXPECT_EQ(toskavel_menu_click(&fx.s, 280, 172 + 30 * 3 + 29), TOSKAVEL_MENU_REQ_REDRAW);
    EXPECT_EQ(fx.s.row, 3);
    EXPECT_EQ(fx.s.cities, 2u);
    EXPECT_EQ(toskavel_menu_click(&fx.s, 469, 429), TOSKAVEL_MENU_REQ_RANDOM);
    EXPECT_EQ(toskavel_menu_click(&fx.s, 39, 429), TOSKAVEL_MENU_REQ_REDRAW);
    EXPECT_EQ(fx.s.screen, TOSKAVEL_MENU_MAIN);
}

TEST(MenuScreens, LoadScreenLoadsOnlyAnExistingSave) {
    toskavel_test::TempDir dir;
    const std::string save = (dir.path() / "game.sav").string();
    Fixture fx;
    fx.add_scenarios(1);
    fx.s.save_path = save.c_str();
    fx.s.screen = TOSKAVEL_MENU_LOAD;
    fx.draw();
    // No save: activate returns to the main menu, the lone BACK sits at 251.
    EXPECT_EQ(toskavel_menu_click(&fx.s, 156, 352), TOSKAVEL_MENU_REQ_NONE);
    EXPECT_EQ(toskavel_menu_click(&fx.s, 251, 352), TOSKAVEL_MENU_REQ_REDRAW);
    EXPECT_EQ(fx.s.screen, TOSKAVEL_MENU_MAIN);
    fx.s.screen = TOSKAVEL_MENU_LOAD;
    fx.draw();
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_ACTIVATE), TOSKAVEL_MENU_REQ_REDRAW);
    EXPECT_EQ(fx.s.screen, TOSKAVEL_MENU_MAIN);
    toskavel_test::write_file(save, std::string("x"));
    fx.s.screen = TOSKAVEL_MENU_LOAD;
    fx.draw();
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_ACTIVATE), TOSKAVEL_MENU_REQ_LOAD);
    EXPECT_EQ(fx.s.chosen[0], '\0');  // loading starts no new game
    EXPECT_EQ(toskavel_menu_click(&fx.s, 156 + 137, 352 + 32), TOSKAVEL_MENU_REQ_LOAD);
    EXPECT_EQ(toskavel_menu_click(&fx.s, 300, 352), TOSKAVEL_MENU_REQ_NONE);  // between the buttons
    EXPECT_EQ(toskavel_menu_click(&fx.s, 346, 352), TOSKAVEL_MENU_REQ_REDRAW);
    EXPECT_EQ(fx.s.screen, TOSKAVEL_MENU_MAIN);
}

TEST(MenuScreens, TutorialStartsOnlyWhenItsFolderExists) {
    toskavel_test::TempDir dir;
    Fixture fx;
    const std::string root = dir.path().string();
    fx.s.data_root = root.c_str();
    fx.s.focus = 4;
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_ACTIVATE), TOSKAVEL_MENU_REQ_NONE);
    std::filesystem::create_directories(dir.path() / "scenario" / "Tutorial");
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_ACTIVATE), TOSKAVEL_MENU_REQ_START);
    EXPECT_EQ(std::string(fx.s.chosen), root + "/scenario/Tutorial");
    EXPECT_EQ(fx.s.screen, TOSKAVEL_MENU_MAIN);
}

// --- drawing ---------------------------------------------------------------

TEST(MenuScreens, MainMenuFocusBoxSeparatorsAndTitles) {
    Fixture fx;
    fx.draw();
    // NEW SCENARIO (y 168, h 34) focused: box (204, 170, 232, 28).
    EXPECT_EQ(fx.at(204, 170), GOLD);
    EXPECT_EQ(fx.at(435, 197), GOLD);
    EXPECT_EQ(fx.at(205, 171), MID_BLUE);
    EXPECT_EQ(fx.at(434, 196), MID_BLUE);
    EXPECT_EQ(fx.at(203, 180), BG);
    EXPECT_EQ(fx.at(436, 180), BG);
    EXPECT_EQ(fx.at(300, 198), BG);
    // Separators: gold over near black, 224 wide from 208.
    for (int y : {163, 200, 238, 276, 315, 357}) {
        EXPECT_EQ(fx.at(208, y), GOLD) << y;
        EXPECT_EQ(fx.at(431, y), GOLD) << y;
        EXPECT_EQ(fx.at(208, y + 1), NEAR_BLACK) << y;
        EXPECT_EQ(fx.at(207, y), BG) << y;
        EXPECT_EQ(fx.at(432, y), BG) << y;
    }
    // The subtitle's first glyph: "OMBREVELS ASCENT" (16 characters) at
    // scale 2 is 190 wide from 320 - 95 = 225; its squares are near white in
    // glyph rows 0..2 and grey-blue below.
    const uint8_t* o = toskavel_hud_font_glyph('O');
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 5; ++c)
            if (o[r] & (0x10 >> c)) {
                EXPECT_EQ(fx.at(225 + 2 * c, 54 + 2 * r), r <= 2 ? NEAR_WHITE : GREY_BLUE) << r << "," << c;
                EXPECT_EQ(fx.at(226 + 2 * c, 55 + 2 * r), r <= 2 ? NEAR_WHITE : GREY_BLUE) << r << "," << c;
            }
    // The focused label "NEW SCENARIO" (71 wide, scale 2 from 249) at
    // y 168 + 10 = 178 in light gold (rows 0..2) and gold.
    const uint8_t* n = toskavel_hud_font_glyph('N');
    for (int r = 0; r < 7; ++r)
        if (n[r] & 0x10) {
            EXPECT_EQ(fx.at(249, 178 + 2 * r), r <= 2 ? LIGHT_GOLD : GOLD) << r;
        }
    // Unfocused "QUIT GAME" (53 wide, from 267) at 362 + 23 = 385.
    const uint8_t* q = toskavel_hud_font_glyph('Q');
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 5; ++c)
            if (q[r] & (0x10 >> c)) {
                EXPECT_EQ(fx.at(267 + 2 * c, 385 + 2 * r), r <= 2 ? NEAR_WHITE : GREY_BLUE);
            }
}

TEST(MenuScreens, ScenarioBrowserShowsTheWindowAroundTheSelection) {
    Fixture fx;
    fx.add_scenarios(20);
    fx.s.screen = TOSKAVEL_MENU_SCENARIOS;
    fx.s.scenario_sel = 15;
    fx.draw();
    EXPECT_EQ(fx.s.scenario_top, 3);
    // Panel (86, 122, 250, 218): gold outline, dark-blue inside.
    EXPECT_EQ(fx.at(86, 122), GOLD);
    EXPECT_EQ(fx.at(335, 339), GOLD);
    EXPECT_EQ(fx.at(87, 123), DARK_BLUE);
    // Rows show entries 3..15; 15 is the last row with its bar.
    for (int k = 0; k < 13; ++k) {
        const std::string title = "ENTRY " + std::string(k < 7 ? "0" : "") + std::to_string(3 + k);
        const int y = 124 + 16 * k;
        const bool selected = k == 12;
        expect_text(fx, title, 94, y + 3, selected ? LIGHT_GOLD : GREY_BLUE, selected ? MID_BLUE : DARK_BLUE);
        EXPECT_EQ(fx.at(88, y), selected ? MID_BLUE : DARK_BLUE) << k;
        EXPECT_EQ(fx.at(333, y + 13), selected ? MID_BLUE : DARK_BLUE) << k;
    }
    EXPECT_EQ(fx.at(87, 316), DARK_BLUE);
    EXPECT_EQ(fx.at(334, 316), DARK_BLUE);
    EXPECT_EQ(fx.at(88, 330), DARK_BLUE);
    // Details of entry 15.
    EXPECT_EQ(fx.at(352, 122), GOLD);
    // The thumbnail box of a 65 x 40 map: 100 x 62 (100 x 40 / 65 = 61.5),
    // centred in the 100 x 125 place at (400, 130): y 130 + 63 / 2 = 161.
    EXPECT_EQ(fx.at(399, 160), GOLD);
    EXPECT_EQ(fx.at(500, 223), GOLD);
    EXPECT_EQ(fx.at(400, 161), DARK_BLUE);  // no thumbnail
    expect_text(fx, "ENTRY 15", centred_x("ENTRY 15", 450), 266, LIGHT_GOLD, DARK_BLUE);
    expect_text(fx, "MAP SIZE: 65 X 40", centred_x("MAP SIZE: 65 X 40", 450), 284, GOLD, DARK_BLUE);
    expect_text(fx, "FACTIONS: 4 SIDES", centred_x("FACTIONS: 4 SIDES", 450), 300, GREY_BLUE, DARK_BLUE);
    expect_text(fx, "FOLDER: S15", centred_x("FOLDER: S15", 450), 316, GREY_BLUE, DARK_BLUE);
    // Buttons without a sheet: near-black boxes outlined and labelled in light gold.
    EXPECT_EQ(fx.at(156, 352), LIGHT_GOLD);
    EXPECT_EQ(fx.at(157, 353), NEAR_BLACK);
    expect_text(fx, "SELECT", centred_x("SELECT", 156 + 69), 352 + 13, LIGHT_GOLD, NEAR_BLACK);
    expect_text(fx, "CANCEL", centred_x("CANCEL", 346 + 69), 352 + 13, LIGHT_GOLD, NEAR_BLACK);
    // Moving the selection back above the window pulls the window up.
    fx.s.scenario_sel = 1;
    fx.draw();
    EXPECT_EQ(fx.s.scenario_top, 1);
    expect_text(fx, "ENTRY 01", 94, 127, LIGHT_GOLD, MID_BLUE);
}

// Each scenario's thumbnail takes its map's shape, whatever the shape of
// its picture: the box is the largest of the map's width : height that fits
// the 100 x 125 place at (400, 130), centred, framed in gold one pixel out.
TEST(MenuScreens, ThumbnailBoxesHaveTheirMapsShape) {
    struct Case {
        int map_w, map_h;
        int x, y, w, h;  // worked out by hand
    } cases[] = {
        {24, 16, 400, 159, 100, 67},    // 66.7 high
        {128, 96, 400, 155, 100, 75},   // 4 : 3
        {50, 50, 400, 142, 100, 100},   // square
        {80, 100, 400, 130, 100, 125},  // the place's own shape
        {112, 156, 405, 130, 90, 125},  // 89.7 wide
        {10, 300, 448, 130, 4, 125},    // 4.2 wide
        {300, 1, 400, 192, 100, 1},     // 0.3 high: at least a row
    };
    // A 100 x 125 picture (the portrait shape every sample thumbnail has):
    // its left half light gold, its right half mid blue.
    toskavel_test::TempDir dir;
    std::vector<uint8_t> px(100 * 125), pal(768, 0);
    for (int y = 0; y < 125; ++y)
        for (int x = 0; x < 100; ++x) px[size_t(y) * 100 + size_t(x)] = x < 50 ? 1 : 2;
    const uint8_t light_gold[3] = {255, 245, 175}, mid_blue[3] = {45, 75, 125};
    std::memcpy(&pal[3], light_gold, 3);
    std::memcpy(&pal[6], mid_blue, 3);
    const std::string thumb = (dir.path() / "strat_s.bmp").string();
    toskavel_test::write_file(thumb, toskavel_test::scn_bmp8(100, 125, px, pal));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.map_w) + " x " + std::to_string(c.map_h));
        const toskavel_menu_box box = toskavel_menu_thumbnail_box(c.map_w, c.map_h);
        EXPECT_EQ(box.x, c.x);
        EXPECT_EQ(box.y, c.y);
        EXPECT_EQ(box.w, c.w);
        EXPECT_EQ(box.h, c.h);
        Fixture fx;
        fx.add_scenarios(1);
        fx.scenarios[0].map_w = c.map_w;
        fx.scenarios[0].map_h = c.map_h;
        std::snprintf(fx.scenarios[0].thumb_path, sizeof fx.scenarios[0].thumb_path, "%s", thumb.c_str());
        fx.s.screen = TOSKAVEL_MENU_SCENARIOS;
        fx.draw();
        // Every pixel of the details' upper part: the frame's ring in gold,
        // the box filled by the picture (stretched: its halves meet at the
        // box's middle column), dark blue around.
        int wrong = 0;
        for (int y = 124; y < 262; ++y)
            for (int x = 354; x < 546; ++x) {
                const bool in = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                const bool ring = !in && x >= c.x - 1 && x <= c.x + c.w && y >= c.y - 1 && y <= c.y + c.h;
                const uint8_t want = in     ? ((x - c.x) * 100 / c.w < 50 ? LIGHT_GOLD : MID_BLUE)
                                     : ring ? GOLD
                                            : DARK_BLUE;
                wrong += fx.at(x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(MenuScreens, RandomMapRowsAndSummary) {
    Fixture fx;
    fx.s.screen = TOSKAVEL_MENU_RANDOM;
    fx.s.row = 4;
    fx.s.sides = 3;
    fx.draw();
    for (int k = 0; k < 6; ++k) {
        const int y = 172 + 30 * k;
        EXPECT_EQ(fx.at(280, y), GOLD) << k;
        EXPECT_EQ(fx.at(583, y + 23), GOLD) << k;
        EXPECT_EQ(fx.at(281, y + 1), k == 4 ? MID_BLUE : DARK_BLUE) << k;
        EXPECT_EQ(fx.at(281, y + 24), BG) << k;
    }
    const uint8_t row_paper[6] = {DARK_BLUE, DARK_BLUE, DARK_BLUE, DARK_BLUE, MID_BLUE, DARK_BLUE};
    const char* labels[] = {
        "MAP SIZE:", "LANDFORM:", "WATER COVERAGE:", "NEUTRAL CITIES:", "ACTIVE SIDES:", "RANDOM SEED:"};
    const char* values[] = {"< MEDIUM (85X80) >", "< CONTINENTS >", "< NORMAL (30%) >",
                            "< NORMAL (25) >",    "< 3 SIDES >",    "< 4271 >"};
    for (int k = 0; k < 6; ++k) {
        expect_text(fx, labels[k], 290, 180 + 30 * k, GREY_BLUE, row_paper[k]);
        expect_text(fx, values[k], 420, 180 + 30 * k, LIGHT_GOLD, row_paper[k]);
    }
    expect_text(fx, "WORLD SUMMARY", centred_x("WORLD SUMMARY", 116), 186, DARK_BROWN, BG);
    expect_text(fx, "FACTIONS: 3 SIDES", centred_x("FACTIONS: 3 SIDES", 116), 292, DARK_BROWN, BG);
    expect_text(fx, "SEED: 4271", centred_x("SEED: 4271", 116), 312, DARK_BROWN, BG);
    expect_text(fx, "CANCEL", centred_x("CANCEL", 39 + 69), 429 + 13, LIGHT_GOLD, NEAR_BLACK);
    expect_text(fx, "PLAY MAP", centred_x("PLAY MAP", 469 + 69), 429 + 13, LIGHT_GOLD, NEAR_BLACK);
}

// A notice at the foot of the random-map screen leaves CANCEL and PLAY MAP
// as they were and keeps clear of them: the rows between the buttons'
// bottom (429 + 32) and the band show the background.
TEST(MenuScreens, ANoticeLeavesTheRandomMapButtonsClear) {
    Fixture bare;
    bare.s.screen = TOSKAVEL_MENU_RANDOM;
    bare.draw();
    Fixture fx;
    fx.s.screen = TOSKAVEL_MENU_RANDOM;
    toskavel_menu_notice(&fx.s, "cannot make a random map: cannot open scenario '/d/Vale': '/d/Vale/MAP.DAT': why");
    fx.draw();
    for (const int x0 : {39, 469})
        for (int y = 429; y < 464; ++y)
            for (int x = x0; x < x0 + 138; ++x) ASSERT_EQ(fx.at(x, y), bare.at(x, y)) << x << "," << y;
    for (int y = 462; y < 464; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(fx.at(x, y), BG) << x << "," << y;
    EXPECT_EQ(fx.at(0, 464), NEAR_BLACK);
    EXPECT_EQ(fx.at(639, 476), NEAR_BLACK);
    EXPECT_EQ(fx.at(320, 477), BG);
    const std::string line = "CANNOT MAKE A RANDOM MAP: CANNOT OPEN SCENARIO 'VALE': 'MAP.DAT': WHY";
    expect_text(fx, line, centred_x(line, 320), 467, LIGHT_GOLD, NEAR_BLACK);
}

TEST(MenuScreens, LoadScreenSaysWhetherThereIsASave) {
    toskavel_test::TempDir dir;
    const std::string save = (dir.path() / "game.sav").string();
    Fixture fx;
    fx.s.save_path = save.c_str();
    fx.s.screen = TOSKAVEL_MENU_LOAD;
    fx.draw();
    const std::string none = "NO SAVED GAMES FOUND IN SAVES DIRECTORY";
    expect_text(fx, none, centred_x(none, 320), 206, GREY_BLUE, DARK_BLUE);
    const std::string hint = "(USE F5 OR MENU IN-GAME TO SAVE)";
    expect_text(fx, hint, centred_x(hint, 320), 230, GOLD, DARK_BLUE);
    expect_text(fx, "BACK", centred_x("BACK", 251 + 69), 365, LIGHT_GOLD, NEAR_BLACK);
    EXPECT_EQ(fx.at(96, 130), GOLD);
    EXPECT_EQ(fx.at(543, 325), GOLD);

    toskavel_test::write_file(save, std::string("saved"));
    fx.draw();
    const std::string ready = "SAVED SESSION READY TO RESUME:";
    expect_text(fx, ready, centred_x(ready, 320), 190, LIGHT_GOLD, DARK_BLUE);
    expect_text(fx, save, centred_x(save, 320), 218, GOLD);
    expect_text(fx, "LOAD", centred_x("LOAD", 156 + 69), 365, LIGHT_GOLD, NEAR_BLACK);
    expect_text(fx, "BACK", centred_x("BACK", 346 + 69), 365, LIGHT_GOLD, NEAR_BLACK);

    // A save the load refused is announced no more: the panel's rows of the
    // heading are bare, the path and the reason stay.
    std::snprintf(fx.s.load_error, sizeof fx.s.load_error, "%s", "CANNOT LOAD");
    fx.draw();
    for (int y = 190; y < 197; ++y)
        for (int x = 97; x < 543; ++x) ASSERT_EQ(fx.at(x, y), DARK_BLUE) << x << "," << y;
    expect_text(fx, save, centred_x(save, 320), 218, GOLD);
    expect_text(fx, "CANNOT LOAD", centred_x("CANNOT LOAD", 320), 246, LIGHT_GOLD, DARK_BLUE);
    expect_text(fx, "LOAD", centred_x("LOAD", 156 + 69), 365, LIGHT_GOLD, NEAR_BLACK);
}

// The load screen without a save to resume: its two lines, the lone BACK,
// no path, no LOAD; at the foot why the path `name` names none (the path
// cut to its last name, as a notice's is), or nothing when `why` is "".
void expect_no_save_shown(const Fixture& fx, const std::string& name, const std::string& why) {
    const std::string none = "NO SAVED GAMES FOUND IN SAVES DIRECTORY";
    expect_text(fx, none, centred_x(none, 320), 206, GREY_BLUE, DARK_BLUE);
    const std::string hint = "(USE F5 OR MENU IN-GAME TO SAVE)";
    expect_text(fx, hint, centred_x(hint, 320), 230, GOLD, DARK_BLUE);
    expect_text(fx, "BACK", centred_x("BACK", 251 + 69), 365, LIGHT_GOLD, NEAR_BLACK);
    for (int y = 190; y < 197; ++y)
        for (int x = 97; x < 543; ++x) ASSERT_EQ(fx.at(x, y), DARK_BLUE) << x << "," << y;
    // No LOAD button left of the lone BACK.
    for (int x = 156; x < 251; ++x) ASSERT_EQ(fx.at(x, 352 + 16), BG) << x;
    if (why.empty()) {
        for (int y = 464; y < 477; ++y)
            for (int x = 0; x < 640; ++x) ASSERT_EQ(fx.at(x, y), BG) << x << "," << y;
        return;
    }
    std::string line = "CANNOT LOAD SAVED GAME '" + name + "': " + why;
    for (char& ch : line) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(fx.at(0, 464), NEAR_BLACK);
    EXPECT_EQ(fx.at(639, 476), NEAR_BLACK);
    expect_text(fx, line, centred_x(line, 320), 467, LIGHT_GOLD, NEAR_BLACK);
}

// A pipe, a folder or a link that cannot be followed at the save's path is
// no save to resume: LOAD GAME says so at once, as the screen without a
// save does (its two lines, the lone BACK, no path, no LOAD), and the line
// at the foot says why, the path cut to its last name as a notice's is.
// Choosing the screen asks for that to be told (standard error too); a
// link to nothing is a save still to come, told nothing.
TEST(MenuScreens, LoadScreenTellsAtOnceWhyAPathIsNoSave) {
    namespace fs = std::filesystem;
    toskavel_test::TempDir dir;
    const fs::path d = dir.path();
    ASSERT_EQ(mkfifo((d / "pipe.sav").c_str(), 0600), 0);
    fs::create_directory(d / "folder.sav");
    fs::create_symlink("loop.sav", d / "loop.sav");
    fs::create_symlink("folder.sav", d / "to-folder.sav");
    fs::create_symlink("nothing.sav", d / "dangling.sav");
    const struct {
        const char* name;
        const char* why;  // "" for nothing told
    } cases[] = {
        {"pipe.sav", "not a regular file"},
        {"folder.sav", "not a regular file"},
        {"to-folder.sav", "not a regular file"},
        {"loop.sav", "Too many levels of symbolic links"},
        {"dangling.sav", ""},
        {"missing.sav", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string save = (d / c.name).string(), why = c.why;
        Fixture fx;
        const toskavel_menu_request chosen = fx.choose_load_game(save);
        ASSERT_EQ(fx.s.screen, TOSKAVEL_MENU_LOAD);
        if (why.empty()) {
            EXPECT_EQ(chosen, TOSKAVEL_MENU_REQ_REDRAW);
        } else {
            EXPECT_EQ(chosen, TOSKAVEL_MENU_REQ_TELL);
            EXPECT_EQ(std::string(fx.s.told), "cannot load saved game '" + save + "': " + why);
        }
        fx.draw();
        ASSERT_NO_FATAL_FAILURE(expect_no_save_shown(fx, c.name, why));
        // Nothing to load: activating goes back, as on the screen without a
        // save.
        EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_ACTIVATE), TOSKAVEL_MENU_REQ_REDRAW);
        EXPECT_EQ(fx.s.screen, TOSKAVEL_MENU_MAIN);
    }
}

// What LOAD GAME showed of a save to a user whom file permissions bind.
struct LoadSeen {
    std::string skipped;  // why no such user could look, else ""
    bool looked = false;  // the user could look at the path (its folder let it in)
    int32_t chosen = -1;  // what choosing LOAD GAME asked for
    std::string told;
    Fixture fx;              // the load screen drawn after
    int32_t activated = -1;  // what activating on it then asked for
    int32_t screen = -1;     // and the screen that left
};

// LOAD GAME chosen and the load screen drawn and activated, on `save`.
void load_game_on(Fixture& fx, const std::string& save, LoadSeen* seen) {
    struct stat st {};
    seen->looked = stat(save.c_str(), &st) == 0;
    seen->chosen = fx.choose_load_game(save);
    seen->told = fx.s.told;
    fx.draw();
    seen->activated = toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_ACTIVATE);
    seen->screen = fx.s.screen;
    fx.s.save_path = nullptr;
}

bool write_all(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// load_game_on as a user whom file permissions bind: here without root; as
// root in a child process run as user and group 65534, which needs every
// folder above `save` to let others through (else `skipped` says why).
void load_game_unprivileged(const std::string& save, LoadSeen* seen) {
    namespace fs = std::filesystem;
    if (!toskavel_test::permissions_ignored()) return load_game_on(seen->fx, save, seen);
    for (fs::path p = fs::path(save).parent_path(); !p.empty(); p = p.parent_path()) {
        struct stat st {};
        if (stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) {
            seen->skipped = "the folder " + p.string() + " cannot be entered by other users";
            return;
        }
        if (p == p.root_path()) break;
    }
    int link[2];
    ASSERT_EQ(pipe(link), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(link[0]);
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        LoadSeen mine;
        load_game_on(mine.fx, save, &mine);
        const uint8_t looked = mine.looked ? 1 : 0;
        const uint32_t told = static_cast<uint32_t>(mine.told.size());
        const bool sent = write_all(link[1], &looked, 1) && write_all(link[1], &mine.chosen, 4) &&
                          write_all(link[1], &told, 4) && write_all(link[1], mine.told.data(), told) &&
                          write_all(link[1], &mine.activated, 4) && write_all(link[1], &mine.screen, 4) &&
                          write_all(link[1], mine.fx.pixels.data(), mine.fx.pixels.size());
        _exit(sent ? 0 : 101);
    }
    close(link[1]);
    std::string got;
    char buf[65536];
    for (ssize_t n; (n = read(link[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    close(link[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child did not end normally";
    ASSERT_NE(WEXITSTATUS(status), 100) << "cannot become user 65534";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    uint32_t told = 0;
    ASSERT_GE(got.size(), 13u);
    seen->looked = got[0] == 1;
    std::memcpy(&seen->chosen, got.data() + 1, 4);
    std::memcpy(&told, got.data() + 5, 4);
    ASSERT_EQ(got.size(), 9u + told + 8u + seen->fx.pixels.size());
    seen->told = got.substr(9, told);
    std::memcpy(&seen->activated, got.data() + 9 + told, 4);
    std::memcpy(&seen->screen, got.data() + 13 + told, 4);
    std::memcpy(seen->fx.pixels.data(), got.data() + 17 + told, seen->fx.pixels.size());
}

// A save that does not open for reading (mode 600 of another owner; run
// without root, a file of one's own with no permission at all) is no save
// to resume, told at once as a folder there is, with the system's reason;
// a save beside it that opens is offered. Looked at by a user whom the
// permissions bind, in a folder that lets that user in.
TEST(MenuScreens, LoadScreenTellsAtOnceASaveThatDoesNotOpen) {
    namespace fs = std::filesystem;
    toskavel_test::TempDir dir;
    const fs::path d = dir.path();
    fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
    const bool root = toskavel_test::permissions_ignored();
    toskavel_test::write_file(d / "kept.sav", std::string("saved"));
    fs::permissions(d / "kept.sav", root ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::none);
    toskavel_test::write_file(d / "open.sav", std::string("saved"));
    fs::permissions(d / "open.sav",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    const struct {
        const char* name;
        const char* why;  // "" for a save offered
    } cases[] = {
        {"kept.sav", "Permission denied"},
        {"open.sav", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string save = (d / c.name).string(), why = c.why;
        auto seen = std::make_unique<LoadSeen>();
        ASSERT_NO_FATAL_FAILURE(load_game_unprivileged(save, seen.get()));
        if (!seen->skipped.empty()) GTEST_SKIP() << seen->skipped;
        ASSERT_TRUE(seen->looked) << "the folder did not let the user in";
        if (why.empty()) {
            EXPECT_EQ(seen->chosen, TOSKAVEL_MENU_REQ_REDRAW);
            EXPECT_EQ(seen->told, "");
            const std::string ready = "SAVED SESSION READY TO RESUME:";
            expect_text(seen->fx, ready, centred_x(ready, 320), 190, LIGHT_GOLD, DARK_BLUE);
            expect_text(seen->fx, save, centred_x(save, 320), 218, GOLD);
            expect_text(seen->fx, "LOAD", centred_x("LOAD", 156 + 69), 365, LIGHT_GOLD, NEAR_BLACK);
            EXPECT_EQ(seen->activated, TOSKAVEL_MENU_REQ_LOAD);
            continue;
        }
        EXPECT_EQ(seen->chosen, TOSKAVEL_MENU_REQ_TELL);
        EXPECT_EQ(seen->told, "cannot load saved game '" + save + "': " + why);
        ASSERT_NO_FATAL_FAILURE(expect_no_save_shown(seen->fx, c.name, why));
        EXPECT_EQ(seen->activated, TOSKAVEL_MENU_REQ_REDRAW);
        EXPECT_EQ(seen->screen, TOSKAVEL_MENU_MAIN);
    }
}

// The save the load screen offered, changed before LOAD is chosen (Return
// or a click): gone, or a folder or a named pipe in its place, it is told
// as the screen tells such a path when it opens, a file gone too (what
// changed is the offer): the whole line for standard error and the foot,
// which shows it in capitals with the path cut to its last name. The screen
// then shows no save, and activating goes back to the main menu. The pipe
// is never opened. A file still there that is no save is for the load to
// tell.
TEST(MenuScreens, LoadTellsWhyTheSaveItOfferedHasChanged) {
    namespace fs = std::filesystem;
    const struct {
        const char* change;
        const char* why;  // "" for a load asked for
    } cases[] = {
        {"removed", "No such file or directory"},
        {"folder", "not a regular file"},
        {"pipe", "not a regular file"},
        {"garbage", ""},
    };
    for (const auto& c : cases)
        for (const bool click : {false, true}) {
            SCOPED_TRACE(std::string(c.change) + (click ? ", LOAD clicked" : ", Return"));
            toskavel_test::TempDir dir;
            const std::string save = (dir.path() / "kept.sav").string(), why = c.why, change = c.change;
            toskavel_test::write_file(save, std::string("saved"));
            auto fx = std::make_unique<Fixture>();
            ASSERT_EQ(fx->choose_load_game(save), TOSKAVEL_MENU_REQ_REDRAW);
            fx->draw();
            expect_text(*fx, "LOAD", centred_x("LOAD", 156 + 69), 365, LIGHT_GOLD, NEAR_BLACK);
            const fs::path pipe = dir.path() / "pipe";
            ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
            toskavel_test::OpenWatch watch(pipe);
            if (change == "pipe" && !watch.why().empty()) GTEST_SKIP() << watch.why();
            if (change != "garbage") fs::remove(save);
            if (change == "folder") fs::create_directory(save);
            if (change == "pipe") fs::rename(pipe, save);
            if (change == "garbage") toskavel_test::write_file(save, std::string("x"));
            const toskavel_menu_request asked = click ? toskavel_menu_click(&fx->s, 156 + 69, 352 + 16)
                                                      : toskavel_menu_input_apply(&fx->s, TOSKAVEL_MENU_IN_ACTIVATE);
            EXPECT_EQ(watch.opens(), 0) << "the pipe was opened";
            if (why.empty()) {
                EXPECT_EQ(asked, TOSKAVEL_MENU_REQ_LOAD);
                continue;
            }
            ASSERT_EQ(asked, TOSKAVEL_MENU_REQ_TELL);
            EXPECT_EQ(std::string(fx->s.told), "cannot load saved game '" + save + "': " + why);
            EXPECT_EQ(fx->s.screen, TOSKAVEL_MENU_LOAD);
            // What the menus' loop does with it, and the screen after.
            toskavel_menu_notice(&fx->s, fx->s.told);
            fx->draw();
            ASSERT_NO_FATAL_FAILURE(expect_no_save_shown(*fx, "kept.sav", why));
            EXPECT_EQ(toskavel_menu_input_apply(&fx->s, TOSKAVEL_MENU_IN_ACTIVATE), TOSKAVEL_MENU_REQ_REDRAW);
            EXPECT_EQ(fx->s.screen, TOSKAVEL_MENU_MAIN);
            EXPECT_EQ(watch.opens(), 0) << "the pipe was opened";
        }
}

// A press on the load screen means what the screen showed when it was
// drawn, whatever is at the save's path by the press: a save put in place
// after a screen without one is not loaded (Return is the lone BACK there,
// and a click lands on that screen's buttons: BACK spans x 251 to 388);
// after a screen that offered the save (LOAD 156 to 293, BACK 346 to 483)
// BACK goes back, the gap between does nothing, and LOAD on a save gone
// tells that.
TEST(MenuScreens, APressMeansWhatTheScreenShowed) {
    enum Press { kReturn = -1 };
    const struct {
        bool shown;     // the screen was drawn with a save at the path
        bool there;     // a save at the path at the press
        int press;      // kReturn, or the x of a click on row 368
        int32_t asked;  // toskavel_menu_request
        int32_t screen;
    } cases[] = {
        {false, true, kReturn, TOSKAVEL_MENU_REQ_REDRAW, TOSKAVEL_MENU_MAIN},
        {false, true, 320, TOSKAVEL_MENU_REQ_REDRAW, TOSKAVEL_MENU_MAIN},
        {false, true, 252, TOSKAVEL_MENU_REQ_REDRAW, TOSKAVEL_MENU_MAIN},
        {false, true, 225, TOSKAVEL_MENU_REQ_NONE, TOSKAVEL_MENU_LOAD},
        {false, true, 415, TOSKAVEL_MENU_REQ_NONE, TOSKAVEL_MENU_LOAD},
        {true, true, kReturn, TOSKAVEL_MENU_REQ_LOAD, TOSKAVEL_MENU_LOAD},
        {true, true, 225, TOSKAVEL_MENU_REQ_LOAD, TOSKAVEL_MENU_LOAD},
        {true, false, kReturn, TOSKAVEL_MENU_REQ_TELL, TOSKAVEL_MENU_LOAD},
        {true, false, 225, TOSKAVEL_MENU_REQ_TELL, TOSKAVEL_MENU_LOAD},
        {true, false, 320, TOSKAVEL_MENU_REQ_NONE, TOSKAVEL_MENU_LOAD},
        {true, false, 415, TOSKAVEL_MENU_REQ_REDRAW, TOSKAVEL_MENU_MAIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shown ? "offered, " : "none offered, ") + (c.there ? "a save" : "none") +
                     " at the press, " + (c.press == kReturn ? "Return" : "a click at " + std::to_string(c.press)));
        toskavel_test::TempDir dir;
        const std::string save = (dir.path() / "kept.sav").string();
        if (c.shown) toskavel_test::write_file(save, std::string("saved"));
        auto fx = std::make_unique<Fixture>();
        ASSERT_EQ(fx->choose_load_game(save), TOSKAVEL_MENU_REQ_REDRAW);
        fx->draw();
        if (c.there) toskavel_test::write_file(save, std::string("saved"));
        if (!c.there) std::filesystem::remove(save);
        const toskavel_menu_request asked = c.press == kReturn
                                                ? toskavel_menu_input_apply(&fx->s, TOSKAVEL_MENU_IN_ACTIVATE)
                                                : toskavel_menu_click(&fx->s, c.press, 368);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(fx->s.screen, c.screen);
    }
}

// A line told at the foot of the load screen of the save's path goes as
// soon as a drawing of the screen sees the path otherwise: the save the
// screen offered removed and told (NO SUCH FILE), then put back, is offered
// again with the foot bare, and Return loads it; a folder told at once (NOT
// A REGULAR FILE), then removed, leaves the screen without a save and the
// foot bare, or, a save put in its place, offers it. A path seen as it was
// told keeps the line.
TEST(MenuScreens, ALineToldOfTheSavesPathGoesWhenThePathChanges) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        const char* first;  // at the path when LOAD GAME is chosen
        const char* then;   // before the press, after the screen is drawn; "-" for no press
        const char* after;  // at the path at the drawing that follows
        const char* told;
    } cases[] = {
        {"a save removed, then put back", "save", "none", "save", "No such file or directory"},
        {"a save removed", "save", "none", "none", "No such file or directory"},
        {"a folder, then removed", "folder", "-", "none", "not a regular file"},
        {"a folder, then a save", "folder", "-", "save", "not a regular file"},
        {"a folder kept", "folder", "-", "folder", "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        toskavel_test::TempDir dir;
        const std::string save = (dir.path() / "kept.sav").string(), first = c.first, then = c.then, after = c.after;
        const auto put = [&](const std::string& what) {
            fs::remove_all(save);
            if (what == "save") toskavel_test::write_file(save, std::string("saved"));
            if (what == "folder") fs::create_directory(save);
        };
        put(first);
        auto fx = std::make_unique<Fixture>();
        toskavel_menu_request asked = fx->choose_load_game(save);
        if (then != "-") {
            ASSERT_EQ(asked, TOSKAVEL_MENU_REQ_REDRAW);
            fx->draw();
            put(then);
            asked = toskavel_menu_input_apply(&fx->s, TOSKAVEL_MENU_IN_ACTIVATE);
        }
        ASSERT_EQ(asked, TOSKAVEL_MENU_REQ_TELL);
        EXPECT_EQ(std::string(fx->s.told), "cannot load saved game '" + save + "': " + c.told);
        // What the menus' loop does with it.
        toskavel_menu_notice(&fx->s, fx->s.told);
        fx->draw();
        ASSERT_NO_FATAL_FAILURE(expect_no_save_shown(*fx, "kept.sav", c.told));
        put(after);
        fx->draw();
        if (after == "save") {
            const std::string ready = "SAVED SESSION READY TO RESUME:";
            expect_text(*fx, ready, centred_x(ready, 320), 190, LIGHT_GOLD, DARK_BLUE);
            expect_text(*fx, "LOAD", centred_x("LOAD", 156 + 69), 365, LIGHT_GOLD, NEAR_BLACK);
            for (int y = 464; y < 477; ++y)
                for (int x = 0; x < 640; ++x) ASSERT_EQ(fx->at(x, y), BG) << x << "," << y;
            EXPECT_EQ(toskavel_menu_input_apply(&fx->s, TOSKAVEL_MENU_IN_ACTIVATE), TOSKAVEL_MENU_REQ_LOAD);
            continue;
        }
        const std::string told_of = then == "-" ? first : then;
        ASSERT_NO_FATAL_FAILURE(expect_no_save_shown(*fx, "kept.sav", after == told_of ? c.told : ""));
    }
}

// The line a refused load puts under the save's path (as the menus' loop
// puts it, after LOAD was pressed on the file there) goes as soon as a
// drawing sees another file at the path, the same file written since, or
// none; the screen then offers the save as ready again, and Return loads
// it. The file as it was keeps the line. The damaged file's times are set
// far back, so that a write is seen whatever the clock's step.
TEST(MenuScreens, ARefusedLoadsLineGoesWhenTheFileChanges) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        const char* change;  // "", "rename", "rewrite", "grow", "remove-return", "away-back"
        bool kept;
    } cases[] = {
        {"the file as it was", "", true},
        {"a good save renamed onto it", "rename", false},
        {"written again in place, the same size", "rewrite", false},
        {"written again in place, longer", "grow", false},
        {"removed, then a good save put there", "remove-return", false},
        {"moved away, then moved back", "away-back", false},
    };
    const std::string line = "CANNOT LOAD THIS SAVED GAME: THE FILE IS DAMAGED";
    const std::string ready = "SAVED SESSION READY TO RESUME:";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        toskavel_test::TempDir dir;
        const std::string save = (dir.path() / "kept.sav").string(), good = (dir.path() / "good.sav").string();
        const std::string change = c.change;
        toskavel_test::write_file(save, std::string("damaged"));
        const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, save.c_str(), long_ago, 0), 0);
        auto fx = std::make_unique<Fixture>();
        ASSERT_EQ(fx->choose_load_game(save), TOSKAVEL_MENU_REQ_REDRAW);
        fx->draw();
        ASSERT_EQ(toskavel_menu_input_apply(&fx->s, TOSKAVEL_MENU_IN_ACTIVATE), TOSKAVEL_MENU_REQ_LOAD);
        // What the menus' loop does with a load the file refuses.
        std::snprintf(fx->s.load_error, sizeof fx->s.load_error, "%s", line.c_str());
        fx->draw();
        expect_text(*fx, line, centred_x(line, 320), 246, LIGHT_GOLD, DARK_BLUE);
        if (change == "rename") {
            toskavel_test::write_file(good, std::string("good save"));
            fs::rename(good, save);
        } else if (change == "rewrite" || change == "grow") {
            toskavel_test::write_file(save, std::string(change == "grow" ? "damaged!" : "repairs"));
        } else if (change == "remove-return") {
            fs::remove(save);
            fx->draw();
            toskavel_test::write_file(save, std::string("good save"));
        } else if (change == "away-back") {
            fs::rename(save, good);
            fx->draw();
            ASSERT_NO_FATAL_FAILURE(expect_no_save_shown(*fx, "kept.sav", ""));
            fs::rename(good, save);
        }
        fx->draw();
        expect_text(*fx, save, centred_x(save, 320), 218, GOLD, DARK_BLUE);
        expect_text(*fx, "LOAD", centred_x("LOAD", 156 + 69), 365, LIGHT_GOLD, NEAR_BLACK);
        if (c.kept) {
            expect_text(*fx, line, centred_x(line, 320), 246, LIGHT_GOLD, DARK_BLUE);
            for (int y = 190; y < 197; ++y)
                for (int x = 97; x < 543; ++x) ASSERT_EQ(fx->at(x, y), DARK_BLUE) << x << "," << y;
        } else {
            expect_text(*fx, ready, centred_x(ready, 320), 190, LIGHT_GOLD, DARK_BLUE);
            int inked = 0;
            for (int y = 246; y < 253; ++y)
                for (int x = 97; x < 543; ++x) inked += fx->at(x, y) != DARK_BLUE;
            EXPECT_EQ(inked, 0) << "pixels of the line's rows not bare";
        }
        EXPECT_EQ(toskavel_menu_input_apply(&fx->s, TOSKAVEL_MENU_IN_ACTIVATE), TOSKAVEL_MENU_REQ_LOAD);
    }
}

// A pipe renamed onto the save's path while LOAD looks at the save the
// screen offered, between its look and its open: the look saw a regular
// file, and that is what is opened (the load that follows reads the path
// afresh and tells the pipe); the pipe is never opened.
TEST(MenuScreens, LoadNeverOpensAPipeRenamedOntoTheSave) {
    namespace fs = std::filesystem;
    toskavel_test::TempDir dir;
    const std::string save = (dir.path() / "kept.sav").string();
    toskavel_test::write_file(save, std::string("saved"));
    Fixture fx;
    ASSERT_EQ(fx.choose_load_game(save), TOSKAVEL_MENU_REQ_REDRAW);
    fx.draw();
    static fs::path pipe, onto;
    pipe = dir.path() / "pipe";
    onto = save;
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    toskavel_test::OpenWatch watch(pipe);
    if (!watch.why().empty()) GTEST_SKIP() << watch.why();
    struct Hook {
        Hook() {
            toskavel_read_between_look_and_open = [](const char*) {
                if (fs::is_fifo(pipe)) fs::rename(pipe, onto);
            };
        }
        ~Hook() { toskavel_read_between_look_and_open = nullptr; }
    } hook;
    EXPECT_EQ(toskavel_menu_input_apply(&fx.s, TOSKAVEL_MENU_IN_ACTIVATE), TOSKAVEL_MENU_REQ_LOAD);
    ASSERT_TRUE(fs::is_fifo(save)) << "the pipe was not renamed in between";
    EXPECT_EQ(watch.opens(), 0) << "the pipe was opened";
}

// A save's path too long for the load panel (its line holds 72 characters,
// 431 pixels from x 105 to 535) keeps the file's own name whole: its
// folder is cut after as many characters as leave room for "..." and
// "/NAME", on the screen that offers the save and on the one after a
// refusal. A file name too long even for four characters of its folder is
// cut at the line's end, marked "...".
TEST(MenuScreens, LoadScreenCutsALongPathKeepingTheFileName) {
    namespace fs = std::filesystem;
    toskavel_test::TempDir dir;
    const std::string base = dir.path().string();
    const std::string file = "my_campaign_game_number_one.sav";  // 31 characters
    const std::string saves = base + "/saves_", rather = base + "/a_rather_long_folder_name_for_my_saved_games_";
    ASSERT_LT(saves.size() + 1 + file.size(), 72u) << "the temporary folder's path leaves no room for the cases";
    ASSERT_LT(rather.size() + 1 + file.size(), 139u);
    // The folder named `stem` and more that brings the path to `total`
    // characters.
    const auto folder_for = [&](const std::string& stem, size_t total) {
        return stem + std::string(total - 1 - file.size() - stem.size(), 'x');
    };
    const std::string long_name(100, 'n');
    const struct {
        const char* what;
        std::string path;
        std::string shown;
    } cases[] = {
        {"72 characters, whole", folder_for(saves, 72) + "/" + file, folder_for(saves, 72) + "/" + file},
        {"73 characters", folder_for(saves, 73) + "/" + file, folder_for(saves, 73).substr(0, 37) + ".../" + file},
        {"139 characters", folder_for(rather, 139) + "/" + file, folder_for(rather, 139).substr(0, 37) + ".../" + file},
        {"a file name of 100 characters", base + "/" + long_name,
         base.substr(0, 4) + ".../" + long_name.substr(0, 61) + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(fs::path(c.path).parent_path());
        toskavel_test::write_file(c.path, std::string("saved"));
        ASSERT_LE(c.shown.size(), 72u);
        for (const bool refused : {false, true}) {
            Fixture fx;
            fx.s.save_path = c.path.c_str();
            fx.s.screen = TOSKAVEL_MENU_LOAD;
            if (refused) std::snprintf(fx.s.load_error, sizeof fx.s.load_error, "%s", "CANNOT LOAD");
            fx.draw();
            expect_text(fx, c.shown, centred_x(c.shown, 320), 218, GOLD, DARK_BLUE);
            for (int y = 218; y < 225; ++y)
                for (int x = 97; x < centred_x(c.shown, 320); ++x) ASSERT_EQ(fx.at(x, y), DARK_BLUE) << x << "," << y;
            expect_text(fx, "LOAD", centred_x("LOAD", 156 + 69), 365, LIGHT_GOLD, NEAR_BLACK);
        }
    }
    EXPECT_EQ(std::string(cases[2].path).size(), 139u);
}

TEST(MenuScreens, BrowsersTakeBandsOfThePlainScreenAndTheKeyedPanel) {
    Fixture fx;
    // The plain screen in its own palette: index 20 is gold there.
    Image plain(640, 480, 20);
    set_rgb(plain.img.palette, 20, 240, 200, 70);
    Image dialog(518, 374, 30);  // 30 at the top-left: see-through
    for (int y = 20; y < 374; ++y)
        for (int x = 0; x < 518; ++x) dialog.px[size_t(y) * 518 + x] = 31;
    set_rgb(dialog.img.palette, 31, 45, 75, 125);
    fx.art.plain = plain.img;
    fx.art.dialog = dialog.img;
    fx.s.screen = TOSKAVEL_MENU_CREDITS;
    fx.draw();
    EXPECT_EQ(fx.at(168, 40), BG);
    EXPECT_EQ(fx.at(168, 396), MID_BLUE);  // under the panel
    EXPECT_EQ(fx.at(168, 430), GOLD);      // the band shows below it
    EXPECT_EQ(fx.at(473, 477), GOLD);
    EXPECT_EQ(fx.at(474, 430), BG);
    EXPECT_EQ(fx.at(168, 478), BG);
    EXPECT_EQ(fx.at(167, 430), BG);
    EXPECT_EQ(fx.at(168, 60), BG);    // panel rows 53..72 are see-through
    EXPECT_EQ(fx.at(168, 64), GOLD);  // and show the band
    EXPECT_EQ(fx.at(61, 63), BG);
    EXPECT_EQ(fx.at(61, 73), MID_BLUE);
    EXPECT_EQ(fx.at(60, 73), BG);
    EXPECT_EQ(fx.at(578, 426), MID_BLUE);
    EXPECT_EQ(fx.at(579, 426), BG);
    // The random-map screen draws on the plain screen alone, in its palette.
    fx.s.screen = TOSKAVEL_MENU_RANDOM;
    fx.draw();
    EXPECT_EQ(fx.at(10, 10), 20);
    EXPECT_EQ(std::memcmp(fx.f.palette, plain.img.palette, 768), 0);
}

TEST(MenuScreens, WithoutArtTheTestPatternFills) {
    Fixture fx;
    fx.art = toskavel_menu_art{};
    fx.draw();
    // Pattern ((y >> 4) XOR (x >> 4)), palette entry i = (i, 255 - i, 2i).
    EXPECT_EQ(fx.at(5, 470), uint8_t((470 >> 4) ^ (5 >> 4)));
    EXPECT_EQ(fx.f.palette[3 * 7 + 1], 255 - 7);
}

}  // namespace
