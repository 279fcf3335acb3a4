// The menus as a person meets them: `toskavel --data ROOT` on the sample
// data root in a real window on a private Xvfb display with a window
// manager, driven by xdotool and checked by xwd grabs at exact pixels (the
// window shows the 640 x 480 frame at twice its size, so logical pixel
// (x, y) covers window pixels 2x..2x+1, 2y..2y+1).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "lib/draw/fb.h"
#include "lib/session/savegame.h"
#include "tests/support/files.h"
#include "tests/support/new_game.h"
#include "tests/support/save_bytes.h"
#include "tests/support/xwindow.h"

namespace {

using namespace toskavel_xwindow;
using toskavel_test::TempDir;

const Px kGold{240, 200, 70}, kMidBlue{45, 75, 125}, kDarkBlue{14, 24, 44}, kLightGold{255, 245, 175};

Px at(const Shot& s, int lx, int ly) { return s.px(2 * lx + 1, 2 * ly + 1); }

// Which pixels of a line of capitals a check reads: its glyphs' ink
// alone, or every pixel of its rows and columns.
enum class Cells { ink, whole };

// The line of 5 x 7 capitals centred on x 320 at row y reads the text:
// every pixel of its glyphs in `colour` and, with Cells::whole, none of the
// other pixels of its rows and columns.
bool line_reads(const Shot& s, int y, const std::string& text, const Px& colour, Cells cells = Cells::whole) {
    const int x0 = 320 - (6 * static_cast<int>(text.size()) - 1) / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = toskavel_hud_font_glyph(static_cast<uint8_t>(text[i]));
        for (int r = 0; r < 7; ++r)
            for (int col = 0; col < 6; ++col) {
                if (i + 1 == text.size() && col == 5) continue;
                const bool ink = col < 5 && (rows[r] & (0x10 >> col)) != 0;
                if (!ink && cells == Cells::ink) continue;
                if ((at(s, x0 + 6 * static_cast<int>(i) + col, y + r) == colour) != ink) return false;
            }
    }
    return true;
}

// The main menu with NEW SCENARIO focused: its mid-blue box outlined in
// gold.
bool main_menu_shown(const Shot& s) {
    return s.width == 1280 && at(s, 204, 170) == kGold && at(s, 205, 171) == kMidBlue && at(s, 435, 197) == kGold;
}

// The scenario browser: the list panel, the first entry's bar, the
// details' thumbnail frame in the shape of its 24 x 16 map (a 100 x 67 box
// at (400, 159)).
bool browser_shown(const Shot& s) {
    return s.width == 1280 && at(s, 86, 122) == kGold && at(s, 88, 124) == kMidBlue && at(s, 87, 150) == kDarkBlue &&
           at(s, 399, 158) == kGold && at(s, 500, 226) == kGold && at(s, 450, 157) == kDarkBlue &&
           at(s, 450, 227) == kDarkBlue;
}

// Waits for the main menu in window id of the program c.
void await_main_menu(const Xvfb& x, const Child& c, std::string& id) {
    auto main_menu = [](const Shot& s) { return s.width == 1280 && at(s, 204, 170) == kGold; };
    auto shot = grab_until([&] { return x.grab_titled("toskavel", id); }, main_menu);
    ASSERT_TRUE(shot && main_menu(*shot)) << describe(shot) << "\n" << diagnose(x, c);
}

// Escape twice, off the screen on show and off the main menu: the program
// ends, with status 0.
void escape_to_the_end(const Xvfb& x, Child& c, const std::string& id) {
    x.key(id, "Escape");
    x.key(id, "Escape");
    const auto status = wait_exit(c.pid, std::chrono::seconds(30));
    stop(c);
    ASSERT_TRUE(status) << diagnose(x, c);
    EXPECT_EQ(*status, 0);
}

class MenusWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = missing_tool({"Xvfb", "xwd", "xwininfo", "xprop", "xdotool", "openbox"});
        ASSERT_EQ(missing, "") << missing << " is needed (scripts/deps.sh installs it)";
        const auto made = toskavel_test::run_tool(
            "toskavel-make-sample", {(dir_.path() / "root").string(), (dir_.path() / "manifest").string()});
        ASSERT_EQ(made.status, 0) << made.err;
    }
    // The menus on the sample data root, saving to `save` when one is given.
    Child start(const Xvfb& x, const std::string& save = "") {
        std::vector<std::string> argv{toskavel_test::tool_path("toskavel"), "--data", (dir_.path() / "root").string(),
                                      "--no-audio"};
        if (!save.empty()) argv.insert(argv.end(), {"--save", save});
        return spawn(argv,
                     {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software",
                      "XDG_CACHE_HOME=" + (dir_.path() / "cache").string(), kNoLeakCheck},
                     dir_.path(), "toskavel");
    }
    // Grabs the window until `want` holds, keeps the last grab as WHAT.ppm
    // for a look after a failure, and says what was awaited when it never
    // held; the grab that held, else none.
    std::optional<Shot> await_shot(const Xvfb& x, const Child& g, std::string& id,
                                   const std::function<bool(const Shot&)>& want, const std::string& what) {
        auto shot = grab_until([&] { return x.grab_titled("toskavel", id); }, want);
        if (shot) shot->save_ppm((dir_.path() / (what + ".ppm")).string());
        EXPECT_TRUE(shot && want(*shot)) << what << "\n" << describe(shot) << "\n" << diagnose(x, g);
        return shot && want(*shot) ? shot : std::nullopt;
    }
    TempDir dir_;
};

TEST_F(MenusWindow, MainMenuToTheScenarioBrowserAndOut) {
    // Room for the window manager's title bar and borders around the
    // window, so that it keeps the window's size.
    Xvfb x(1600, 1200, dir_.path() / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    ASSERT_TRUE(x.manage()) << x.state();
    Child c = start(x);
    std::string id = x.window("toskavel");
    ASSERT_FALSE(id.empty()) << diagnose(x, c);

    const auto main_menu = main_menu_shown;
    auto shot = grab_until([&] { return x.grab_titled("toskavel", id); }, main_menu);
    ASSERT_TRUE(shot && main_menu(*shot)) << describe(shot) << "\n" << diagnose(x, c);
    shot->save_ppm((dir_.path() / "main.ppm").string());

    // Enter opens the scenario browser.
    x.key(id, "Return");
    const auto browser = browser_shown;
    shot = grab_until([&] { return x.grab_titled("toskavel", id); }, browser);
    ASSERT_TRUE(shot && browser(*shot)) << describe(shot) << "\n" << diagnose(x, c);
    // The first title, "CRAG OF TOSK", in light gold on the bar: its C's
    // left stroke at glyph row 1.
    EXPECT_EQ(at(*shot, 94, 128), kLightGold);

    // Down moves the bar; a click on the selected row would start it, a
    // click below the last entry selects nothing.
    x.key(id, "Down");
    auto second = [](const Shot& s) { return at(s, 88, 140) == kMidBlue && at(s, 88, 124) == kDarkBlue; };
    shot = grab_until([&] { return x.grab_titled("toskavel", id); }, second);
    ASSERT_TRUE(shot && second(*shot)) << describe(shot) << "\n" << diagnose(x, c);
    x.click(id, 2 * 200, 2 * 320);
    x.key(id, "Escape");
    shot = grab_until([&] { return x.grab_titled("toskavel", id); }, main_menu);
    ASSERT_TRUE(shot && main_menu(*shot)) << describe(shot) << "\n" << diagnose(x, c);

    // Escape on the main menu ends the program.
    x.key(id, "Escape");
    const auto status = wait_exit(c.pid, std::chrono::seconds(30));
    stop(c);
    ASSERT_TRUE(status) << "Escape did not end the menus\n" << diagnose(x, c);
    EXPECT_EQ(*status, 0) << toskavel_test::read_file(c.err_path);
}

// A key held down acts once in the menus, the display repeating it as a
// desktop does (first after 400 ms, then every 33 ms): Return held on NEW
// SCENARIO opens the scenario browser and goes no further (its repeats
// would start the scenario listed first and go on into its game), and
// Escape held there goes back to the main menu and leaves the program on
// (its repeats would end it). Each is judged once the menus have handled
// every key: the pointer, moved in after the key was let go (to the empty
// foot of either screen), shows only then.
TEST_F(MenusWindow, AHeldKeyActsOnce) {
    Xvfb x(1600, 1200, dir_.path() / "xvfb.log", AutoRepeat{400, 33});
    ASSERT_FALSE(x.display().empty());
    ASSERT_TRUE(x.manage()) << x.state();
    Child c = start(x);
    std::string id = x.window("toskavel");
    ASSERT_FALSE(id.empty()) << diagnose(x, c);
    ASSERT_NO_FATAL_FAILURE(await_main_menu(x, c, id));
    // XTest's keys go to the window that has the focus.
    x.x("xdotool windowactivate --sync " + id);
    const struct {
        const char* key;
        bool (*shows)(const Shot&);
        int mark_x;
    } holds[] = {{"Return", browser_shown, 560}, {"Escape", main_menu_shown, 600}};
    for (const auto& h : holds) {
        SCOPED_TRACE(h.key);
        x.hold(h.key, 1.5);
        const auto shown = grab_until([&] { return x.grab_titled("toskavel", id); }, h.shows);
        ASSERT_TRUE(shown && h.shows(*shown)) << describe(shown) << "\n" << diagnose(x, c);
        x.move(id, 2 * h.mark_x - 12, 2 * 440);
        x.move(id, 2 * h.mark_x, 2 * 450);
        int marked = 0;
        const auto pointer = [&](const Shot& s) {
            marked = 0;
            for (int y = 440; y < 470; ++y)
                for (int lx = h.mark_x - 10; lx < h.mark_x + 20; ++lx) marked += at(s, lx, y) != at(*shown, lx, y);
            return marked > 0;
        };
        const auto handled = grab_until([&] { return x.grab_titled("toskavel", id); }, pointer);
        ASSERT_TRUE(handled && pointer(*handled)) << "the pointer never showed\n" << diagnose(x, c);
        const std::string name = std::string("held-") + h.key + ".ppm";
        handled->save_ppm((dir_.path() / name).string());
        // TOSKAVEL_KEEP_SHOTS=DIR keeps a copy.
        if (const char* keep = std::getenv("TOSKAVEL_KEEP_SHOTS")) handled->save_ppm(std::string(keep) + "/" + name);
        EXPECT_TRUE(h.shows(*handled)) << h.key << " held went on past the screen it opened";
        ASSERT_FALSE(wait_exit(c.pid, std::chrono::milliseconds(0))) << h.key << " held ended the program";
    }
    ASSERT_NO_FATAL_FAILURE(escape_to_the_end(x, c, id));
}

// A second scenario folder "SCENARIO/VALE" beside the sample's
// "Scenario/Vale": the game finds one of them by that name, the first
// spelling byte-wise, so the browser lists it alone and names the other
// at its foot: the line of capitals centred on x 320 at row 467, in light
// gold; standard error names both folders whole.
TEST_F(MenusWindow, TheBrowserNamesAScenarioFolderItLeavesOut) {
    const auto root = dir_.path() / "root";
    std::filesystem::create_directories(root / "SCENARIO");
    std::filesystem::copy(root / "Scenario" / "Vale", root / "SCENARIO" / "VALE",
                          std::filesystem::copy_options::recursive);
    Xvfb x(1600, 1200, dir_.path() / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    ASSERT_TRUE(x.manage()) << x.state();
    Child c = start(x);
    std::string id = x.window("toskavel");
    ASSERT_FALSE(id.empty()) << diagnose(x, c);
    ASSERT_NO_FATAL_FAILURE(await_main_menu(x, c, id));
    x.key(id, "Return");
    const std::string line = "SCENARIO FOLDER 'VALE' IS NOT LISTED: ITS PATH DIFFERS ONLY IN LETTER CASE FROM 'VALE'";
    auto foot = [&](const Shot& s) {
        return at(s, 86, 122) == kGold && line_reads(s, 467, line, kLightGold, Cells::ink);
    };
    auto shot = grab_until([&] { return x.grab_titled("toskavel", id); }, foot);
    if (shot) shot->save_ppm((dir_.path() / "left-out.ppm").string());
    ASSERT_TRUE(shot && foot(*shot)) << describe(shot) << "\n" << diagnose(x, c);
    ASSERT_NO_FATAL_FAILURE(escape_to_the_end(x, c, id));
    const std::string told = "toskavel: scenario folder '" + (root / "Scenario" / "Vale").string() +
                             "' is not listed: its path differs only in letter case from '" +
                             (root / "SCENARIO" / "VALE").string() + "'\n";
    EXPECT_NE(toskavel_test::read_file(c.err_path).find(told), std::string::npos)
        << toskavel_test::read_file(c.err_path);
}

// At 800 x 600 (a launch preset's resolution) the menus' 640 x 480 picture
// leaves margins; coming back from the setup screen, which filled the whole
// frame, they are black, not what the setup screen drew there.
TEST_F(MenusWindow, MarginsAtAnotherResolutionAreBlackAfterTheSetupScreen) {
    const auto preset = dir_.path() / "wide.toml";
    toskavel_test::write_file(preset, "resolution = [800, 600]\n");
    Xvfb x(1920, 1440, dir_.path() / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    ASSERT_TRUE(x.manage()) << x.state();
    const std::string scenario = (dir_.path() / "root" / "Scenario" / "Vale").string();
    Child c = spawn({toskavel_test::tool_path("toskavel"), "--data", (dir_.path() / "root").string(), "--setup",
                     "--scenario", scenario, "--preset", preset.string(), "--no-audio"},
                    {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software",
                     "XDG_CACHE_HOME=" + (dir_.path() / "cache").string(),
                     "XDG_STATE_HOME=" + (dir_.path() / "state").string(), kNoLeakCheck},
                    dir_.path(), "toskavel");
    std::string id = x.window("toskavel");
    ASSERT_FALSE(id.empty()) << diagnose(x, c);

    // The setup screen first (the scenario was named): its planks, and its
    // dark fill out in the margin.
    const Px kWood{96, 66, 38}, kBlack{0, 0, 0};
    auto setup = [&](const Shot& s) {
        return s.width == 1600 && at(s, 620, 100) == kWood && at(s, 700, 550) != kBlack;
    };
    auto shot = grab_until([&] { return x.grab_titled("toskavel", id); }, setup);
    ASSERT_TRUE(shot && setup(*shot)) << describe(shot) << "\n" << diagnose(x, c);
    shot->save_ppm((dir_.path() / "setup.ppm").string());

    x.key(id, "Escape");
    auto main_menu = [](const Shot& s) { return at(s, 204, 170) == kGold && at(s, 205, 171) == kMidBlue; };
    shot = grab_until([&] { return x.grab_titled("toskavel", id); }, main_menu);
    ASSERT_TRUE(shot && main_menu(*shot)) << describe(shot) << "\n" << diagnose(x, c);
    shot->save_ppm((dir_.path() / "main.ppm").string());
    int wrong = 0;
    for (int y = 0; y < 600; ++y)
        for (int lx = 0; lx < 800; ++lx)
            if ((lx >= 640 || y >= 480) && at(*shot, lx, y) != kBlack) ++wrong;
    EXPECT_EQ(wrong, 0) << "margin pixels that are not black";
    // The picture itself reaches its last column and row.
    EXPECT_NE(at(*shot, 639, 479), kBlack);
    stop(c);
}

// A Vale save whose seats are out of step with its game (round 0 in a game
// at turn 1), loaded as a person does: LOAD GAME in the menus shows what is
// damaged on the load screen and says it on standard error, and so does
// `toskavel --scenario --load` before any window opens; neither calls it a
// save of another scenario.
TEST_F(MenusWindow, LoadGameNamesSeatsOutOfStepWithTheGame) {
    const std::string vale = (dir_.path() / "root" / "Scenario" / "Vale").string();
    const std::string whole = (dir_.path() / "whole.sav").string(), save = (dir_.path() / "seats.sav").string();
    ASSERT_NO_FATAL_FAILURE(toskavel_test::save_new_game(vale, whole));
    const std::string bytes = toskavel_test::read_file(whole);
    std::string seats = toskavel_test::sections_of(bytes).at(TOSKAVEL_SAVE_SEATS);
    seats.at(10) = seats.at(11) = 0;
    toskavel_test::write_file(save, toskavel_test::with_section(bytes, TOSKAVEL_SAVE_SEATS, seats));
    const std::string told = "toskavel: cannot load saved game '" + save + "': its player seats are damaged\n";

    Xvfb x(1600, 1200, dir_.path() / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    ASSERT_TRUE(x.manage()) << x.state();
    const std::vector<std::string> env = {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software",
                                          "XDG_CACHE_HOME=" + (dir_.path() / "cache").string(), kNoLeakCheck};
    Child c = spawn(
        {toskavel_test::tool_path("toskavel"), "--data", (dir_.path() / "root").string(), "--save", save, "--no-audio"},
        env, dir_.path(), "toskavel");
    std::string id = x.window("toskavel");
    ASSERT_FALSE(id.empty()) << diagnose(x, c);
    ASSERT_NO_FATAL_FAILURE(await_main_menu(x, c, id));
    // Two down from NEW SCENARIO, Enter opens the load screen, Space loads.
    for (const char* key : {"Down", "Down", "Return", "space"}) x.key(id, key);
    const std::string line = "CANNOT LOAD THIS SAVED GAME: ITS PLAYER SEATS ARE DAMAGED";
    auto refused = [&](const Shot& s) { return line_reads(s, 246, line, kLightGold, Cells::ink); };
    auto shot = grab_until([&] { return x.grab_titled("toskavel", id); }, refused);
    if (shot) shot->save_ppm((dir_.path() / "seats-damaged.ppm").string());
    ASSERT_TRUE(shot && refused(*shot)) << describe(shot) << "\n" << diagnose(x, c);
    ASSERT_NO_FATAL_FAILURE(escape_to_the_end(x, c, id));
    EXPECT_NE(toskavel_test::read_file(c.err_path).find(told), std::string::npos)
        << toskavel_test::read_file(c.err_path);

    Child direct = spawn({toskavel_test::tool_path("toskavel"), "--scenario", vale, "--load", save, "--no-audio"}, env,
                         dir_.path(), "direct");
    const auto ended = wait_exit(direct.pid, std::chrono::seconds(60));
    stop(direct);
    ASSERT_TRUE(ended) << diagnose(x, direct);
    EXPECT_EQ(*ended, 1);
    EXPECT_EQ(toskavel_test::read_file(direct.err_path), told);
}

// A data root listing Vale and ValeMod, ValeMod a link to a copy of Vale
// kept elsewhere in a folder also called Vale, its Eastwatch renamed
// Westwatch. A game saved by toskavel-scn through ValeMod is loaded with
// LOAD GAME: the load screen gives way to the game, no refusal below the
// path, and the game, ended by the window's close, is saved as one of
// ValeMod, under both names.
TEST_F(MenusWindow, LoadGameOpensASaveMadeThroughAListedLinkThere) {
    namespace fs = std::filesystem;
    const fs::path root = dir_.path() / "root", kept = dir_.path() / "kept" / "Vale";
    fs::create_directories(kept.parent_path());
    fs::copy(root / "Scenario" / "Vale", kept, fs::copy_options::recursive);
    for (const auto& e : fs::directory_iterator(kept))
        if (e.path().filename() == "CITY.DAT") {
            std::string bytes = toskavel_test::read_file(e.path());
            const size_t city = bytes.find("Eastwatch");
            ASSERT_NE(city, std::string::npos);
            bytes.replace(city, 4, "West");
            toskavel_test::write_file(e.path(), bytes);
        }
    fs::create_directory_symlink(kept, root / "Scenario" / "ValeMod");
    const std::string save = (dir_.path() / "mod.sav").string();
    const auto made = toskavel_test::run_tool(
        "toskavel-scn", {(root / "Scenario" / "ValeMod").string(), "--turns", "0", "--diplomacy", "--ai-sides", "2,3,4",
                         "--data", root.string(), "--save", save});
    ASSERT_EQ(made.status, 0) << made.err;

    Xvfb x(1600, 1200, dir_.path() / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    ASSERT_TRUE(x.manage()) << x.state();
    Child c = spawn({toskavel_test::tool_path("toskavel"), "--data", root.string(), "--save", save, "--no-audio"},
                    {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software",
                     "XDG_CACHE_HOME=" + (dir_.path() / "cache").string(), kNoLeakCheck},
                    dir_.path(), "toskavel");
    std::string id = x.window("toskavel");
    ASSERT_FALSE(id.empty()) << diagnose(x, c);
    ASSERT_NO_FATAL_FAILURE(await_main_menu(x, c, id));
    // The load screen's heading (light gold, rows 190 to 196) says the save
    // is ready; a refusal is a light gold line at rows 246 to 252.
    auto light_row = [](const Shot& s, int top) {
        for (int y = top; y < top + 7; ++y)
            for (int lx = 97; lx < 543; ++lx)
                if (at(s, lx, y) == kLightGold) return true;
        return false;
    };
    auto load_screen = [&](const Shot& s) { return light_row(s, 190); };
    x.key(id, "Down");
    x.key(id, "Down");
    x.key(id, "Return");
    auto shot = grab_until([&] { return x.grab_titled("toskavel", id); }, load_screen);
    ASSERT_TRUE(shot && load_screen(*shot)) << describe(shot) << "\n" << diagnose(x, c);
    x.key(id, "Return");
    auto left = [&](const Shot& s) { return !load_screen(s) || light_row(s, 246); };
    shot = grab_until([&] { return x.grab_titled("toskavel", id); }, left);
    ASSERT_TRUE(shot) << diagnose(x, c);
    shot->save_ppm((dir_.path() / "loaded.ppm").string());
    EXPECT_FALSE(light_row(*shot, 246)) << "LOAD GAME refused the save: " << toskavel_test::read_file(c.err_path);
    EXPECT_FALSE(load_screen(*shot)) << "the load screen stayed";
    kill(c.pid, SIGTERM);
    const auto status = wait_exit(c.pid, std::chrono::seconds(30));
    stop(c);
    ASSERT_TRUE(status) << diagnose(x, c);
    EXPECT_EQ(*status, 0) << toskavel_test::read_file(c.err_path);
    const std::string bytes = toskavel_test::read_file(save);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    char named[256] = {}, alias[256] = {};
    EXPECT_EQ(toskavel_savegame_scenario(p, bytes.size(), named, sizeof named), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_savegame_scenario_alias(p, bytes.size(), alias, sizeof alias), TOSKAVEL_OK);
    EXPECT_EQ(std::string(named) + "/" + alias, "Vale/ValeMod");
}

// LOAD GAME as the menus open it on `--save`: a path of 139 characters
// shows on the panel with its folder cut after 37 characters, marked
// "...", and the file's own name whole, the panel's dark blue either side
// of its 72 characters; a pipe or a folder there shows no save at once,
// and the foot of the screen (and standard error) says why.
TEST_F(MenusWindow, TheLoadScreenShowsTheSaveItMeans) {
    namespace fs = std::filesystem;
    const std::string file = "my_campaign_game_number_one.sav";
    std::string folder = (dir_.path() / "a_rather_long_folder_name_for_my_saved_games_").string();
    ASSERT_LT(folder.size(), 139u - 1 - file.size());
    folder += std::string(139 - 1 - file.size() - folder.size(), 'x');
    fs::create_directories(folder);
    const std::string save = folder + "/" + file, pipe = (dir_.path() / "pipe.sav").string(),
                      dir = (dir_.path() / "folder.sav").string();
    ASSERT_EQ(save.size(), 139u);
    toskavel_test::write_file(save, std::string("saved"));
    // The pipe and the folder come once the menus are up: a save that can
    // never be written is refused when the program starts.
    const struct {
        const char* name;
        std::string save;
        std::vector<std::pair<int, std::string>> lines;  // row, text
        std::string foot;                                // "" for none
        void (*make)(const std::string& path);
    } cases[] = {
        {"long-path",
         save,
         {{190, "SAVED SESSION READY TO RESUME:"}, {218, folder.substr(0, 37) + ".../" + file}},
         "",
         nullptr},
        {"pipe",
         pipe,
         {{206, "NO SAVED GAMES FOUND IN SAVES DIRECTORY"}, {230, "(USE F5 OR MENU IN-GAME TO SAVE)"}},
         "CANNOT LOAD SAVED GAME 'PIPE.SAV': NOT A REGULAR FILE",
         [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"folder",
         dir,
         {{206, "NO SAVED GAMES FOUND IN SAVES DIRECTORY"}, {230, "(USE F5 OR MENU IN-GAME TO SAVE)"}},
         "CANNOT LOAD SAVED GAME 'FOLDER.SAV': NOT A REGULAR FILE",
         [](const std::string& path) { ASSERT_TRUE(std::filesystem::create_directory(path)); }},
    };
    const Px kGreyBlue{195, 205, 225};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Xvfb x(1600, 1200, dir_.path() / (std::string(c.name) + "-xvfb.log"));
        ASSERT_FALSE(x.display().empty());
        ASSERT_TRUE(x.manage()) << x.state();
        Child g = spawn({toskavel_test::tool_path("toskavel"), "--data", (dir_.path() / "root").string(), "--save",
                         c.save, "--no-audio"},
                        {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software",
                         "XDG_CACHE_HOME=" + (dir_.path() / "cache").string(), kNoLeakCheck},
                        dir_.path(), std::string("toskavel-") + c.name);
        std::string id = x.window("toskavel");
        ASSERT_FALSE(id.empty()) << diagnose(x, g);
        ASSERT_NO_FATAL_FAILURE(await_main_menu(x, g, id));
        if (c.make) {
            ASSERT_NO_FATAL_FAILURE(c.make(c.save));
        }
        // Two down from NEW SCENARIO is LOAD GAME.
        for (const char* key : {"Down", "Down", "Return"}) x.key(id, key);
        const auto shown = [&](const Shot& s) {
            const std::pair<int, std::string>& last = c.lines.back();
            return line_reads(s, last.first, last.second, last.first == 206 ? kGreyBlue : kGold);
        };
        auto shot = grab_until([&] { return x.grab_titled("toskavel", id); }, shown);
        if (shot) shot->save_ppm((dir_.path() / (std::string(c.name) + ".ppm")).string());
        ASSERT_TRUE(shot && shown(*shot)) << describe(shot) << "\n" << diagnose(x, g);
        for (const auto& [row, text] : c.lines) {
            const Px colour = row == 190 ? kLightGold : row == 206 ? kGreyBlue : kGold;
            EXPECT_TRUE(line_reads(*shot, row, text, colour)) << "row " << row << " does not read " << text;
        }
        // Nothing of the path's row outside its 72 characters (x 105 to
        // 535) but the panel.
        for (int y = 218; y < 225; ++y)
            for (int lx : {97, 104, 536, 542}) EXPECT_EQ(at(*shot, lx, y), kDarkBlue) << lx << "," << y;
        if (c.foot.empty()) {
            for (int lx = 0; lx < 640; lx += 4) EXPECT_NE(at(*shot, lx, 467), kLightGold) << lx;
        } else {
            EXPECT_TRUE(line_reads(*shot, 467, c.foot, kLightGold)) << "the foot does not read " << c.foot;
        }
        ASSERT_NO_FATAL_FAILURE(escape_to_the_end(x, g, id));
        const std::string err = toskavel_test::read_file(g.err_path);
        if (!c.foot.empty()) {
            EXPECT_NE(err.find("toskavel: cannot load saved game '" + c.save + "': not a regular file\n"),
                      std::string::npos)
                << err;
        }
    }
}

// The command line that runs `argv` as a user whom file permissions bind:
// as it is without root; as root through setpriv as user and group 65534,
// which needs the program's folders to let others through (else nothing,
// with the reason in *why).
std::vector<std::string> as_bound_user(std::vector<std::string> argv, std::string* why) {
    namespace fs = std::filesystem;
    if (!toskavel_test::permissions_ignored()) return argv;
    for (fs::path p = fs::path(argv[0]).parent_path(); !p.empty(); p = p.parent_path()) {
        struct stat st {};
        if (stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) {
            *why = "the folder " + p.string() + " cannot be entered by other users";
            return {};
        }
        if (p == p.root_path()) break;
    }
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    return argv;
}

// LOAD GAME on a save its user may not read (mode 600 of another owner; run
// without root, a file of one's own with no permission at all), in a
// folder of the user's own, where the game could save it again: the screen
// shows no save at once, its foot and standard error say why, as for a
// folder there.
TEST_F(MenusWindow, TheLoadScreenTellsASaveThatDoesNotOpenAtOnce) {
    namespace fs = std::filesystem;
    const bool root = toskavel_test::permissions_ignored();
    // The user reads the data root and writes its own cache and home.
    const fs::perms others = fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(dir_.path(), others, fs::perm_options::add);
    for (const auto& e : fs::recursive_directory_iterator(dir_.path() / "root"))
        fs::permissions(e.path(), e.is_directory() ? others : fs::perms::others_read, fs::perm_options::add);
    fs::permissions(dir_.path() / "root", others, fs::perm_options::add);
    for (const char* own : {"cache", "home"}) {
        fs::create_directories(dir_.path() / own);
        if (root) {
            ASSERT_EQ(chown((dir_.path() / own).c_str(), 65534, 65534), 0);
        }
    }
    const std::string save = (dir_.path() / "home" / "kept.sav").string();
    toskavel_test::write_file(save, std::string("saved"));
    fs::permissions(save, root ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::none);
    std::string why;
    const std::vector<std::string> argv = as_bound_user(
        {toskavel_test::tool_path("toskavel"), "--data", (dir_.path() / "root").string(), "--save", save, "--no-audio"},
        &why);
    if (argv.empty()) GTEST_SKIP() << why;
    Xvfb x(1600, 1200, dir_.path() / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    ASSERT_TRUE(x.manage()) << x.state();
    Child g = spawn(argv,
                    {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software",
                     "HOME=" + (dir_.path() / "home").string(), "XDG_CACHE_HOME=" + (dir_.path() / "cache").string(),
                     "XDG_CONFIG_HOME", "XDG_STATE_HOME", kNoLeakCheck},
                    dir_.path(), "toskavel");
    std::string id = x.window("toskavel");
    ASSERT_FALSE(id.empty()) << diagnose(x, g);
    ASSERT_NO_FATAL_FAILURE(await_main_menu(x, g, id));
    for (const char* key : {"Down", "Down", "Return"}) x.key(id, key);
    const Px kGreyBlue{195, 205, 225};
    const std::string foot = "CANNOT LOAD SAVED GAME 'KEPT.SAV': PERMISSION DENIED";
    const auto shown = [&](const Shot& s) { return line_reads(s, 467, foot, kLightGold); };
    auto shot = grab_until([&] { return x.grab_titled("toskavel", id); }, shown);
    if (shot) shot->save_ppm((dir_.path() / "kept.ppm").string());
    ASSERT_TRUE(shot && shown(*shot)) << describe(shot) << "\n" << diagnose(x, g);
    EXPECT_TRUE(line_reads(*shot, 206, "NO SAVED GAMES FOUND IN SAVES DIRECTORY", kGreyBlue));
    EXPECT_TRUE(line_reads(*shot, 230, "(USE F5 OR MENU IN-GAME TO SAVE)", kGold));
    // Nothing on the heading's rows: no save is announced.
    for (int y = 190; y < 197; ++y)
        for (int lx = 97; lx < 543; lx += 2) EXPECT_EQ(at(*shot, lx, y), kDarkBlue) << lx << "," << y;
    ASSERT_NO_FATAL_FAILURE(escape_to_the_end(x, g, id));
    const std::string err = toskavel_test::read_file(g.err_path);
    EXPECT_NE(err.find("toskavel: cannot load saved game '" + save + "': Permission denied\n"), std::string::npos)
        << err;
}

// The real program: LOAD GAME offers a good save, which is then removed or
// has a named pipe renamed into its place; Return on LOAD says why at the
// foot of the screen and in one line on standard error, as the screen says
// it of such a path when it opens, and the pipe is never opened. Return
// then goes back to the main menu (LOAD GAME focused), and Escape ends the
// program with status 0.
TEST_F(MenusWindow, LoadTellsWhyTheSaveItOfferedHasChanged) {
    namespace fs = std::filesystem;
    const struct {
        const char* change;
        const char* why;
        const char* foot;
    } cases[] = {
        {"removed", "No such file or directory", "CANNOT LOAD SAVED GAME 'KEPT.SAV': NO SUCH FILE OR DIRECTORY"},
        {"pipe", "not a regular file", "CANNOT LOAD SAVED GAME 'KEPT.SAV': NOT A REGULAR FILE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const std::string change = c.change;
        const fs::path d = dir_.path() / change;
        const std::string save = (d / "kept.sav").string();
        toskavel_test::write_file(save, std::string("saved"));
        const fs::path pipe = d / "pipe";
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        toskavel_test::OpenWatch watch(pipe);
        if (change == "pipe" && !watch.why().empty()) GTEST_SKIP() << watch.why();
        Xvfb x(1600, 1200, dir_.path() / (change + "-xvfb.log"));
        ASSERT_FALSE(x.display().empty());
        ASSERT_TRUE(x.manage()) << x.state();
        Child g = spawn({toskavel_test::tool_path("toskavel"), "--data", (dir_.path() / "root").string(), "--save",
                         save, "--no-audio"},
                        {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software",
                         "XDG_CACHE_HOME=" + (dir_.path() / "cache").string(), kNoLeakCheck},
                        dir_.path(), "toskavel-" + change);
        std::string id = x.window("toskavel");
        ASSERT_FALSE(id.empty()) << diagnose(x, g);
        ASSERT_NO_FATAL_FAILURE(await_main_menu(x, g, id));
        for (const char* key : {"Down", "Down", "Return"}) x.key(id, key);
        const auto offered = [&](const Shot& s) {
            return line_reads(s, 190, "SAVED SESSION READY TO RESUME:", kLightGold);
        };
        auto shot = grab_until([&] { return x.grab_titled("toskavel", id); }, offered);
        ASSERT_TRUE(shot && offered(*shot)) << describe(shot) << "\n" << diagnose(x, g);
        fs::remove(save);
        if (change == "pipe") fs::rename(pipe, save);
        x.key(id, "Return");
        const auto told = [&](const Shot& s) { return line_reads(s, 467, c.foot, kLightGold); };
        shot = grab_until([&] { return x.grab_titled("toskavel", id); }, told);
        if (shot) shot->save_ppm((dir_.path() / (change + ".ppm")).string());
        ASSERT_TRUE(shot && told(*shot)) << describe(shot) << "\n" << diagnose(x, g);
        const Px kGreyBlue{195, 205, 225};
        EXPECT_TRUE(line_reads(*shot, 206, "NO SAVED GAMES FOUND IN SAVES DIRECTORY", kGreyBlue));
        x.key(id, "Return");
        const auto main_menu = [](const Shot& s) {
            return s.width == 1280 && at(s, 204, 243) == kGold && at(s, 205, 244) == kMidBlue &&
                   at(s, 204, 170) != kGold;
        };
        shot = grab_until([&] { return x.grab_titled("toskavel", id); }, main_menu);
        ASSERT_TRUE(shot && main_menu(*shot)) << describe(shot) << "\n" << diagnose(x, g);
        ASSERT_NO_FATAL_FAILURE(escape_to_the_end(x, g, id));
        const std::string err = toskavel_test::read_file(g.err_path);
        const std::string line = "toskavel: cannot load saved game '" + save + "': " + c.why + "\n";
        EXPECT_NE(err.find(line), std::string::npos) << err;
        size_t lines = 0;
        for (size_t from = 0; (from = err.find("cannot load", from)) != std::string::npos; ++from) ++lines;
        EXPECT_EQ(lines, 1u) << err;
        EXPECT_EQ(watch.opens(), 0) << "the pipe was opened";
    }
}

// The real program at its own speed: LOAD on a save cut short puts the
// refusal under the path; a pointer move over the panel redraws it with the
// file as it was and the line stays. The good save is then written over
// it, as `cp` does, and a pointer move redraws the panel: the line is gone,
// the save is announced as ready again, and LOAD loads it (the load screen
// gives way to the game, which SIGTERM ends with the game saved).
TEST_F(MenusWindow, ARefusedLoadsLineGoesWhenTheGoodSaveIsPutBack) {
    const std::string vale = (dir_.path() / "root" / "Scenario" / "Vale").string();
    const std::string save = (dir_.path() / "kept.sav").string(), good = (dir_.path() / "good.sav").string();
    ASSERT_NO_FATAL_FAILURE(toskavel_test::save_new_game(vale, good));
    const std::string good_bytes = toskavel_test::read_file(good);
    // Cut short, as a copy that stopped halfway leaves it.
    toskavel_test::write_file(save, good_bytes.substr(0, good_bytes.size() / 2));
    // Written long ago, as a save that went bad is: the good one's write is
    // seen whatever the clock's step.
    const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, save.c_str(), long_ago, 0), 0);

    Xvfb x(1600, 1200, dir_.path() / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    ASSERT_TRUE(x.manage()) << x.state();
    Child g = start(x, save);
    std::string id = x.window("toskavel");
    ASSERT_FALSE(id.empty()) << diagnose(x, g);
    ASSERT_NO_FATAL_FAILURE(await_main_menu(x, g, id));
    const std::string ready = "SAVED SESSION READY TO RESUME:",
                      line = "CANNOT LOAD THIS SAVED GAME: THE FILE IS DAMAGED OR NO SAVED GAME";
    const auto row_bare = [](const Shot& s, int top) {
        for (int y = top; y < top + 7; ++y)
            for (int lx = 97; lx < 543; ++lx)
                if (at(s, lx, y) != kDarkBlue) return false;
        return true;
    };
    const auto await = [&](const std::function<bool(const Shot&)>& want, const std::string& what) {
        return await_shot(x, g, id, want, what);
    };
    const auto offered = [&](const Shot& s) { return line_reads(s, 190, ready, kLightGold) && row_bare(s, 246); };
    for (const char* key : {"Down", "Down", "Return"}) x.key(id, key);
    ASSERT_TRUE(await(offered, "offered"));
    x.key(id, "Return");
    const auto told = [&](const Shot& s) {
        return row_bare(s, 190) && line_reads(s, 246, line, kLightGold, Cells::ink);
    };
    auto shot = await(told, "refused");
    ASSERT_TRUE(shot);
    // The pointer moved onto the panel, above the path (its wedge, 9 x 16
    // from its tip, drawn there): the file as it was keeps the line.
    const auto pointer_at = [&](const Shot& s, const Shot& before, int tip_x, int tip_y) {
        for (int y = tip_y; y < tip_y + 16; ++y)
            for (int lx = tip_x; lx < tip_x + 9; ++lx)
                if (at(s, lx, y) != at(before, lx, y)) return true;
        return false;
    };
    const Shot before = *shot;
    x.move(id, 2 * 110 + 1, 2 * 150 + 1);
    ASSERT_TRUE(await([&](const Shot& s) { return pointer_at(s, before, 110, 150); }, "moved-unchanged"));
    shot = await(told, "still-refused");
    ASSERT_TRUE(shot);
    // The good save written over the damaged one; the pointer moves again.
    toskavel_test::write_file(save, good_bytes);
    x.move(id, 2 * 600 + 1, 2 * 40 + 1);
    shot = await(offered, "good-back");
    ASSERT_TRUE(shot);
    EXPECT_TRUE(line_reads(*shot, 190, ready, kLightGold));
    for (int y = 464; y < 477; ++y)
        for (int lx = 0; lx < 640; ++lx) ASSERT_NE(at(*shot, lx, y), kLightGold) << "the foot at " << lx << "," << y;
    // LOAD loads it: the load screen goes, no refusal on the way.
    x.key(id, "Return");
    // Neither the load panel's corners nor the main menu's NEW SCENARIO.
    const auto playing = [&](const Shot& s) {
        return s.width == 1280 && !(at(s, 96, 130) == kGold && at(s, 543, 325) == kGold) && at(s, 204, 170) != kGold;
    };
    shot = await(playing, "loaded");
    ASSERT_TRUE(shot);
    // The file goes: what SIGTERM leaves there is the game's own save.
    std::filesystem::remove(save);
    kill(g.pid, SIGTERM);
    const auto status = wait_exit(g.pid, std::chrono::seconds(30));
    stop(g);
    ASSERT_TRUE(status) << diagnose(x, g);
    EXPECT_EQ(*status, 0);
    const std::string err = toskavel_test::read_file(g.err_path);
    size_t lines = 0;
    for (size_t from = 0; (from = err.find("cannot load", from)) != std::string::npos; ++from) ++lines;
    EXPECT_EQ(lines, 1u) << err;
    // The game ended saved: a whole save of Vale that toskavel-scn takes.
    ASSERT_TRUE(std::filesystem::exists(save)) << "the game was not saved";
    EXPECT_EQ(toskavel_test::sections_of(toskavel_test::read_file(save)).at(TOSKAVEL_SAVE_SCENARIO), "Vale");
    const auto scn = toskavel_test::run_tool("toskavel-scn", {vale, "--turns", "0", "--diplomacy", "--load", save});
    EXPECT_EQ(scn.status, 0) << scn.err;
}

// The real program at its own speed, its save put in place and taken away
// between what the load screen shows and the press that follows: a press
// means what the screen showed. Return on the screen without a save (BACK
// alone) goes back to the main menu though a save is there by then, also
// after the save it offered went and was told (NO SUCH FILE) and came back;
// a click lands on the buttons drawn, the lone BACK (x 251 to 388, where the
// screen with a save has LOAD up to 293); a pointer move that redraws the
// panel as READY TO RESUME takes away the foot's NO SUCH FILE, which no
// longer holds. The save is no saved game, so a load would be told.
TEST_F(MenusWindow, APressMeansWhatTheLoadScreenShowed) {
    namespace fs = std::filesystem;
    const std::string save = (dir_.path() / "kept.sav").string();
    const auto put_save = [&] { toskavel_test::write_file(save, std::string("saved")); };
    Xvfb x(1600, 1200, dir_.path() / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    ASSERT_TRUE(x.manage()) << x.state();
    Child g = start(x, save);
    std::string id = x.window("toskavel");
    ASSERT_FALSE(id.empty()) << diagnose(x, g);
    ASSERT_NO_FATAL_FAILURE(await_main_menu(x, g, id));
    const Px kGreyBlue{195, 205, 225};
    const std::string gone = "CANNOT LOAD SAVED GAME 'KEPT.SAV': NO SUCH FILE OR DIRECTORY";
    const auto none = [&](const Shot& s) {
        return line_reads(s, 206, "NO SAVED GAMES FOUND IN SAVES DIRECTORY", kGreyBlue);
    };
    const auto offered = [](const Shot& s) { return line_reads(s, 190, "SAVED SESSION READY TO RESUME:", kLightGold); };
    const auto told = [&](const Shot& s) { return none(s) && line_reads(s, 467, gone, kLightGold); };
    const auto main_menu = [](const Shot& s) {
        return s.width == 1280 && at(s, 204, 243) == kGold && at(s, 205, 244) == kMidBlue && at(s, 204, 170) != kGold;
    };
    const auto await = [&](const std::function<bool(const Shot&)>& want, const std::string& what) {
        return await_shot(x, g, id, want, what);
    };
    // The screen offered the save, which went before Return: it is told.
    const auto told_gone = [&](const std::string& what) {
        x.key(id, "Return");
        if (!await(offered, what + "-offered")) return false;
        fs::remove(save);
        x.key(id, "Return");
        return await(told, what + "-told").has_value();
    };

    // No save shown, one put in place, then Return.
    for (const char* key : {"Down", "Down", "Return"}) x.key(id, key);
    ASSERT_TRUE(await(none, "none"));
    put_save();
    ASSERT_TRUE(await(none, "none-still"));
    x.key(id, "Return");
    ASSERT_TRUE(await(main_menu, "back-on-return"));

    // NO SUCH FILE told, the save back, then Return.
    ASSERT_TRUE(told_gone("return"));
    put_save();
    ASSERT_TRUE(await(told, "told-still"));
    x.key(id, "Return");
    ASSERT_TRUE(await(main_menu, "back-after-told"));

    // NO SUCH FILE told, the save back, then the pointer moves (to the top
    // right corner, clear of the panel and the foot): the panel offers the
    // save, the foot is bare; BACK as drawn goes back.
    ASSERT_TRUE(told_gone("move"));
    put_save();
    x.move(id, 2 * 600 + 1, 2 * 40 + 1);
    auto shot = await(offered, "moved");
    ASSERT_TRUE(shot);
    for (int y = 464; y < 477; ++y)
        for (int lx = 0; lx < 640; ++lx) ASSERT_NE(at(*shot, lx, y), kLightGold) << "the foot at " << lx << "," << y;
    x.click(id, 2 * 415 + 1, 2 * 368 + 1);
    ASSERT_TRUE(await(main_menu, "back-on-click"));

    // No save shown and the pointer drawn on the lone BACK, where LOAD is
    // when a save is offered; a save put in place, then a click there, the
    // pointer not moved.
    fs::remove(save);
    x.key(id, "Return");
    const auto plain = await(none, "none-again");
    ASSERT_TRUE(plain);
    const int px = 2 * 255 + 1, py = 2 * 356 + 1;
    x.move(id, px, py);
    // The pointer's wedge, 9 x 16 from its tip, over the button.
    const auto pointer_drawn = [&](const Shot& s) {
        if (!none(s)) return false;
        for (int y = 356; y < 372; ++y)
            for (int lx = 255; lx < 264; ++lx)
                if (at(s, lx, y) != at(*plain, lx, y)) return true;
        return false;
    };
    ASSERT_TRUE(await(pointer_drawn, "pointer-on-back"));
    put_save();
    x.click(id, px, py);
    ASSERT_TRUE(await(main_menu, "back-on-the-lone-back"));

    ASSERT_NO_FATAL_FAILURE(escape_to_the_end(x, g, id));
    // The two saves that went, told; no load tried.
    const std::string err = toskavel_test::read_file(g.err_path);
    const std::string line = "toskavel: cannot load saved game '" + save + "': No such file or directory\n";
    size_t lines = 0, told_lines = 0;
    for (size_t from = 0; (from = err.find("cannot load", from)) != std::string::npos; ++from) ++lines;
    for (size_t from = 0; (from = err.find(line, from)) != std::string::npos; ++from) ++told_lines;
    EXPECT_EQ(lines, 2u) << err;
    EXPECT_EQ(told_lines, 2u) << err;
}

}  // namespace
