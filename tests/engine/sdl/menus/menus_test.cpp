// The menus' event loop under SDL's dummy video driver on the sample data
// root: events pushed into SDL's queue (some later, from a timer), the
// frame the loop drew last, the game a loaded save opens, the random-map
// folder left behind, and how long an idle or a stick-driven loop waits.
#include "engine/sdl/menus/menus.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/start/run_config.h"
#include "engine/sdl/view/shell_services.h"
#include "engine/view/present.h"
#include "lib/formats/pcx.h"
#include "lib/formats/vfs.h"
#include "lib/draw/fb.h"
#include "lib/core/text.h"
#include "lib/formats/scenario.h"
#include "lib/frontend/frontend_session.h"
#include "lib/session/newgame_setup.h"
#include "lib/session/savegame.h"
#include "lib/session/seats.h"
#include "lib/session/session.h"
#include "tests/engine/sdl/sdl_fixture.h"
#include "tests/engine/sdl/menus/menus_fixture.h"
#include "tests/engine/sdl/shell_fixture.h"
#include "tests/sample/sample_campaign.h"
#include "tests/sample/sample_root.h"
#include "tests/support/campaign_bytes.h"
#include "tests/support/files.h"
#include "tests/support/lake_variant.h"
#include "tests/support/save_bytes.h"
#include "tests/support/started_game.h"

namespace {

using toskavel_test::ScopedEnv;
using toskavel_test::TempDir;
using toskavel_test::WhenReady;

using Shell = toskavel_test::ShellWindow;

constexpr uint32_t kGold = 0xF0C846;

class MenusTest : public toskavel_test::MenusLoop {
  protected:
    // The load screen shows an error below the save's path (light gold is
    // used nowhere else on those rows).
    bool load_error_shown() const {
        for (int y = 246; y < 253; ++y)
            for (int x = 96; x < 544; ++x)
                if (screen_.rgb(x, y) == kLightGold) return true;
        return false;
    }
    // Closes the window once something was written to standard error (the
    // loop says why before it draws and waits again), so that the keys
    // before it are taken however slowly the machine runs; after 60 s at
    // the latest.
    static SDL_TimerID quit_after_message() {
        return SDL_AddTimer(
            20,
            [](uint32_t interval, void*) -> uint32_t {
                static uint32_t waited = 0;
                struct stat st {};
                waited += interval;
                if ((fstat(2, &st) == 0 && st.st_size > 0) || waited > 60000) {
                    waited = 0;
                    push_quit();
                    return 0;
                }
                return interval;
            },
            nullptr);
    }
    // Runs the menus on the keys until something is written to standard
    // error; what was written.
    std::string run_until_message(const std::vector<SDL_Keycode>& keys) {
        for (SDL_Keycode k : keys) push_key(k);
        testing::internal::CaptureStderr();
        quit_after_message();
        EXPECT_EQ(run(), 0);
        return testing::internal::GetCapturedStderr();
    }
    // LOAD GAME on the configured save, left once the load screen shows an
    // error; nothing may have started or opened. What standard error got.
    std::string load_refused() {
        for (SDL_Keycode k : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_RETURN}) push_key(k);
        const WhenReady shown([&] { return load_error_shown(); });
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(), 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(started_, 0);
        EXPECT_FALSE(fs_.open);
        return err;
    }
    // A random map picked in the menus and its game started: the setup
    // screen opens on START, so Enter there starts it.
    void start_random_map_game() {
        for (SDL_Keycode k : {SDLK_DOWN, SDLK_RETURN, SDLK_KP_ENTER}) push_key(k);
        {
            const WhenReady setup([&] { return setup_screen_up(); }, [] { push_key(SDLK_RETURN); });
            const WhenReady fallback([] { return false; }, push_quit, 20000);
            EXPECT_EQ(run(), 0);
        }
        // The setup wait may push its key after the game has started; left
        // in the queue, it would be the next run's first key.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        ASSERT_EQ(started_, 1);
        ASSERT_TRUE(fs_.open);
    }
};

TEST_F(MenusTest, ClosingTheWindowEndsWithoutAGame) {
    push_quit();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(started_, 0);
    EXPECT_FALSE(fs_.open);
}

// At another resolution the frame is larger than the menus' 640 x 480
// picture; coming back from the setup screen, which filled the whole frame,
// the menus leave nothing of it in the margins: they are black.
TEST_F(MenusTest, MarginsAreClearedAtAnotherResolution) {
    Shell big(800, 600);
    const std::string scenario = root_ + "/Scenario/Vale";
    config_.scenario_dir = scenario.c_str();
    push_key(SDLK_ESCAPE);  // leaves the setup screen for the main menu
    push_quit();
    dir_buf_.assign(512, '\0');
    ASSERT_EQ(toskavel_frontend_menu_run(&big.shell, &config_, &fs_, seats_.get(), &started_, dir_buf_.data(),
                                         dir_buf_.size()),
              0);
    EXPECT_EQ(started_, 0);
    // The palette's colour nearest to black, found here by its own search.
    uint32_t darkest = 0xFFFFFFFF;
    int best = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* p = big.frame.palette + 3 * i;
        const int d = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
        if (d < best) {
            best = d;
            darkest = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    }
    int wrong = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if ((x >= 640 || y >= 480) && big.rgb(x, y) != darkest) ++wrong;
    EXPECT_EQ(wrong, 0) << "margin pixels not black";
    // The main menu itself is drawn: NEW SCENARIO's focus box outlined in gold.
    EXPECT_EQ(big.rgb(204, 170), kGold);
}

TEST_F(MenusTest, WithoutADataRootNothingRuns) {
    config_.data_root = "";
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(started_, 0);
    const std::string missing = (dir_.path() / "missing").string();
    config_.data_root = missing.c_str();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(started_, 0);
}

TEST_F(MenusTest, LoadGameOpensTheSaveInTheScenarioItWasMadeFrom) {
    const std::string save = save_of("Realm");
    config_.setup_save_path = save.c_str();
    // NEW SCENARIO is focused: two down is LOAD GAME; Enter opens the load
    // screen, Enter loads.
    for (SDL_Keycode k : {SDLK_DOWN, SDLK_s, SDLK_RETURN, SDLK_SPACE}) push_key(k);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(started_, 1);
    ASSERT_TRUE(fs_.open);
    EXPECT_EQ(fs_.session.game.map->width, 128u);
    EXPECT_EQ(config_.scenario_dir, dir_buf_.data());
    EXPECT_EQ(std::string(dir_buf_.data()).substr(root_.size()), "/Scenario/Realm");
}

// A Vale game of two people, Hollin and Marrak, saved on Tarn's turn (the
// computer's, at AI:OVERLORD) as toskavel-scn stops a game between two
// side-turns: LOAD GAME opens it with Tarn's turn played by the computer
// and Hollin's hand-over banner up for round 2.
TEST_F(MenusTest, LoadGamePlaysTheComputersTurnTheSaveStandsOn) {
    const std::string vale = root_ + "/Scenario/Vale";
    toskavel_newgame_setup setup{};
    ASSERT_NO_FATAL_FAILURE(toskavel_test::choose_sides(
        vale, {TOSKAVEL_SLOT_HUMAN, TOSKAVEL_SLOT_HUMAN, TOSKAVEL_SLOT_AI_KNIGHT, TOSKAVEL_SLOT_AI_OVERLORD}, &setup));
    const std::string save = (dir_.path() / "tarn.sav").string();
    {
        toskavel_test::StartedGame game;
        ASSERT_NO_FATAL_FAILURE(toskavel_test::start_game(&game, vale, setup, 1, 100));
        toskavel_session& s = game.fs->session;
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(toskavel_session_end_turn(&s), -1);
            toskavel_game_begin_turn(&s.game);
        }
        ASSERT_EQ(s.game.current_side, 4);
        ASSERT_EQ(game.seats->phase, TOSKAVEL_PHASE_AI_TURN);
        ASSERT_EQ(toskavel_frontend_session_save_file(game.fs.get(), save.c_str()), TOSKAVEL_OK);
        toskavel_frontend_session_close(game.fs.get());
    }
    config_.setup_save_path = save.c_str();
    for (SDL_Keycode k : {SDLK_DOWN, SDLK_s, SDLK_RETURN, SDLK_SPACE}) push_key(k);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(started_, 1);
    ASSERT_TRUE(fs_.open);
    EXPECT_EQ(std::string(dir_buf_.data()).substr(root_.size()), "/Scenario/Vale");
    EXPECT_EQ(fs_.session.game.current_side, 1);
    EXPECT_EQ(fs_.session.game.turn, 2);
    EXPECT_EQ(seats_->active, 1);
    EXPECT_EQ(toskavel_frontend_session_banner_up(&fs_), 1);
    EXPECT_EQ(seats_->seats[4].type, uint32_t{TOSKAVEL_SEAT_AI});
    EXPECT_EQ(seats_->seats[4].ai_level, 3u);
}

// A scenario whose sides cannot be set up (its side file is missing) is
// told with the option that named it, and without when it was picked in
// the menus, which then go on.
TEST_F(MenusTest, AScenarioWithoutSidesIsToldAsItWasAskedFor) {
    const std::filesystem::path root = dir_.path() / "other";
    std::filesystem::create_directories(root / "Scenario");
    const std::filesystem::path lonely = root / "Scenario" / "Lonely";
    std::filesystem::copy(root_ + "/Scenario/Vale", lonely, std::filesystem::copy_options::recursive);
    std::filesystem::remove(lonely / "Sides.DAT");
    const std::string other = root.string(), path = lonely.string();
    const std::string why = "SIDES.DAT prefill failed: '" + path + "/SIDES.DAT': No such file or directory\n";
    config_.data_root = other.c_str();
    // NEW SCENARIO, then Enter on the only scenario listed.
    started_ = -1;
    EXPECT_EQ(run_until_message({SDLK_RETURN, SDLK_RETURN}), "toskavel: " + why);
    EXPECT_EQ(started_, 0);
    // Named on the command line (--setup with a data root): the run ends.
    config_.scenario_dir = path.c_str();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "toskavel: --setup: " + why);
    EXPECT_EQ(started_, 0);
}

// A data root of its own beside the sample's art; `scenarios` are made
// by the caller under its "Scenario" folder.
std::filesystem::path own_root(const std::filesystem::path& at, const std::string& sample) {
    std::filesystem::create_directories(at / "Scenario");
    for (const char* art : {"Picts", "Sets"})
        std::filesystem::copy(sample + "/" + art, at / art, std::filesystem::copy_options::recursive);
    return at;
}

// The line of 5 x 7 capitals centred on x = 320 at row y, each set pixel of
// every glyph in `colour`; the frame kept as keep_shot does.
void expect_line(const Shell& screen, const std::string& line, int y, uint32_t colour, const std::string& name) {
    toskavel_test::keep_shot(screen, name);
    const int x0 = 320 - (6 * int(line.size()) - 1) / 2;
    for (size_t i = 0; i < line.size(); ++i) {
        const uint8_t* rows = toskavel_hud_font_glyph(uint8_t(line[i]));
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (rows[r] & (0x10 >> c)) {
                    ASSERT_EQ(screen.rgb(x0 + 6 * int(i) + c, y + r), colour) << line << " at " << i;
                }
    }
}

// `text` in the 5 x 7 font from (x, y), readable as such: every pixel of
// its glyphs in one colour that no other pixel of their cells has.
bool text_shown(const Shell& screen, int x, int y, const std::string& text) {
    bool first = true;
    uint32_t ink = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = toskavel_hud_font_glyph(uint8_t(text[i]));
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (rows[r] & (0x10 >> c)) {
                    const uint32_t at = screen.rgb(x + 6 * int(i) + c, y + r);
                    if (!first && at != ink) return false;
                    ink = at, first = false;
                }
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = toskavel_hud_font_glyph(uint8_t(text[i]));
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (!(rows[r] & (0x10 >> c)) && screen.rgb(x + 6 * int(i) + c, y + r) == ink) return false;
    }
    return !first;
}

// A data root of its own with the sample's art, scenarios and campaign.
std::filesystem::path own_sample(const std::filesystem::path& at, const std::string& sample) {
    own_root(at, sample);
    for (const char* folder : {"Scenario", "Campaign"})
        std::filesystem::copy(
            sample + "/" + folder, at / folder,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    return at;
}

// A copy of the scenario folder `from` at `to`, its SCENARIO.DAT named
// `title`.
void copy_scenario(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& title) {
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
    for (const auto& e : std::filesystem::directory_iterator(to))
        if (toskavel_text::equal_fold(e.path().filename().string(), "SCENARIO.DAT")) {
            std::string dat = toskavel_test::read_file(e.path());
            ASSERT_GE(dat.size(), 88u);
            dat.replace(56, 32, std::string(32, '\0'));
            dat.replace(56, title.size(), title);
            toskavel_test::write_file(e.path(), dat);
            return;
        }
    FAIL() << "no SCENARIO.DAT in " << to;
}

// A second spelling of the scenario folder, "SCENARIO/Moor" beside the
// sample's "Scenario": NEW SCENARIO lists all seven, PLAY TUTORIAL starts
// the Tutorial and NEW CAMPAIGN its first episode, Vale, as the game and
// the tools find them.
TEST_F(MenusTest, EverySpellingOfTheScenarioFolderIsListedAndStarted) {
    const std::filesystem::path root = own_sample(dir_.path() / "spelled", root_);
    copy_scenario(root / "Scenario" / "Vale", root / "SCENARIO" / "Moor", "Moor of Tosk");
    const std::string other = root.string();
    config_.data_root = other.c_str();
    // The titles sorted ignoring case, each upper-cased at (94, 127 + 16 k).
    const std::vector<std::string> titles = {"CRAG OF TOSK",  "FEN OF TOSK", "HEATH OF TOSK", "MOOR OF TOSK",
                                             "REALM OF TOSK", "TUTORIAL",    "VALE OF TOSK"};
    const auto listed = [&] {
        for (size_t k = 0; k < titles.size(); ++k)
            if (!text_shown(screen_, 94, 127 + 16 * int(k), titles[k])) return false;
        return true;
    };
    push_key(SDLK_RETURN);  // NEW SCENARIO
    {
        const WhenReady shown(listed);
        EXPECT_EQ(run(), 0);
    }
    toskavel_test::keep_shot(screen_, "spellings-list");
    for (size_t k = 0; k < titles.size(); ++k)
        EXPECT_TRUE(text_shown(screen_, 94, 127 + 16 * int(k), titles[k])) << "row " << k << ": " << titles[k];
    // Nothing below the seventh row: the panel's fill alone.
    const uint32_t fill = screen_.rgb(90, 127 + 16 * 7);
    for (int y = 124 + 16 * 7; y < 124 + 16 * 8; ++y)
        for (int x = 88; x < 334; ++x) ASSERT_EQ(screen_.rgb(x, y), fill) << x << "," << y;

    struct Case {
        const char* name;
        std::vector<SDL_Keycode> keys;
        std::string folder;
    } cases[] = {
        {"tutorial", {SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, other + "/Scenario/Tutorial"},
        {"campaign", {SDLK_UP, SDLK_RETURN, SDLK_RETURN}, other + "/Scenario/Vale"},
        {"moor", {SDLK_RETURN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, other + "/SCENARIO/Moor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seats_->side_count = 0;
        for (SDL_Keycode k : c.keys) push_key(k);
        {
            // The setup screen is left, then the menus.
            const WhenReady setup([&] { return setup_screen_up(); },
                                  [] {
                                      toskavel_test::key(SDLK_ESCAPE);
                                      push_quit();
                                  });
            EXPECT_EQ(run(), 0);
        }
        EXPECT_TRUE(setup_screen_up());
        EXPECT_EQ(started_, 0);
        EXPECT_EQ(std::string(dir_buf_.data()), c.folder);
    }
}

// "SCENARIO/VALE", another scenario, beside the sample's "Scenario/Vale":
// to the data root's index, which the game and the tools find scenarios
// by, the two are one folder, and it keeps the byte-wise first spelling
// (capitals sort first). NEW SCENARIO lists that one in Vale's place and
// names the one it leaves out at its foot (centred on x 320 at row 467, in
// light gold) and on standard error.
TEST_F(MenusTest, AScenarioFolderHiddenByAnotherSpellingIsNamed) {
    const std::filesystem::path root = own_sample(dir_.path() / "cased", root_);
    copy_scenario(root / "Scenario" / "Vale", root / "SCENARIO" / "VALE", "Vale of Tosk II");
    const std::string other = root.string();
    config_.data_root = other.c_str();
    const std::vector<std::string> titles = {"CRAG OF TOSK",  "FEN OF TOSK", "HEATH OF TOSK",
                                             "REALM OF TOSK", "TUTORIAL",    "VALE OF TOSK II"};
    const auto listed = [&] {
        for (size_t k = 0; k < titles.size(); ++k)
            if (!text_shown(screen_, 94, 127 + 16 * int(k), titles[k])) return false;
        return true;
    };
    push_key(SDLK_RETURN);  // NEW SCENARIO
    testing::internal::CaptureStderr();
    {
        const WhenReady shown(listed);
        EXPECT_EQ(run(), 0);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "toskavel: scenario folder '" + other +
                       "/Scenario/Vale' is not listed: its path differs only in letter case from '" + other +
                       "/SCENARIO/VALE'\n");
    for (size_t k = 0; k < titles.size(); ++k)
        EXPECT_TRUE(text_shown(screen_, 94, 127 + 16 * int(k), titles[k])) << "row " << k << ": " << titles[k];
    const uint32_t fill = screen_.rgb(90, 127 + 16 * 6);
    for (int y = 124 + 16 * 6; y < 124 + 16 * 7; ++y)
        for (int x = 88; x < 334; ++x) ASSERT_EQ(screen_.rgb(x, y), fill) << x << "," << y;
    expect_line(screen_, "SCENARIO FOLDER 'VALE' IS NOT LISTED: ITS PATH DIFFERS ONLY IN LETTER CASE FROM 'VALE'", 467,
                kLightGold, "left-out");
}

// A campaign's first code read whole: "Tutorial2" starts its own scenario,
// not the Tutorial; a code that names no scenario is said on standard
// error and at the foot of the screen, and nothing starts in its place.
TEST_F(MenusTest, ACampaignStartsTheScenarioItsCodeNames) {
    const std::filesystem::path root = own_sample(dir_.path() / "codes", root_);
    copy_scenario(root / "Scenario" / "Tutorial", root / "Scenario" / "Tutorial2", "Tutorial Two");
    const std::string other = root.string();
    config_.data_root = other.c_str();
    const std::filesystem::path dat = root / "Campaign" / "Tosk" / "Campaign.dat";
    ASSERT_TRUE(std::filesystem::exists(dat));
    const auto write_code = [&](const std::string& code) {
        toskavel_test::CampaignDat c = toskavel_test::sample_campaign();
        c.codes[0] = code;
        toskavel_test::write_file(dat, toskavel_test::campaign_dat(c));
    };
    // NEW CAMPAIGN, then Enter on the only campaign.
    const std::vector<SDL_Keycode> keys = {SDLK_UP, SDLK_RETURN, SDLK_RETURN};

    write_code("Tutorial2");
    for (SDL_Keycode k : keys) push_key(k);
    {
        const WhenReady setup([&] { return setup_screen_up(); },
                              [] {
                                  toskavel_test::key(SDLK_ESCAPE);
                                  push_quit();
                              });
        EXPECT_EQ(run(), 0);
    }
    EXPECT_TRUE(setup_screen_up());
    EXPECT_EQ(std::string(dir_buf_.data()), other + "/Scenario/Tutorial2");

    write_code("ValeNorth");
    seats_->side_count = 0;
    started_ = -1;
    const std::string err = run_until_message(keys);
    EXPECT_EQ(started_, 0);
    EXPECT_FALSE(setup_screen_up());
    EXPECT_EQ(err, "toskavel: cannot start campaign '" + other +
                       "/Campaign/Tosk': its first scenario 'ValeNorth' is not in the SCENARIO folder\n");
    expect_line(screen_, "CANNOT START CAMPAIGN 'TOSK': ITS FIRST SCENARIO 'VALENORTH' IS NOT IN THE SCENARIO FOLDER",
                467, kLightGold, "campaign-unknown");
}

// A save that does not record its scenario (an earlier version's) goes to
// the first listed scenario that takes it.
std::string as_old_save(const std::string& save) {
    toskavel_test::write_file(save, toskavel_test::without_section(toskavel_test::read_file(save), 10));
    return save;
}

TEST_F(MenusTest, ASaveNoScenarioTakesIsReportedOnTheLoadScreen) {
    // A data root holding Vale alone and a save made on Realm.
    const std::string save = as_old_save(save_of("Realm"));
    const std::filesystem::path other = own_root(dir_.path() / "other", root_);
    std::filesystem::create_directory_symlink(root_ + "/Scenario/Vale", other / "Scenario" / "Vale");
    const std::string other_root = other.string();
    config_.data_root = other_root.c_str();
    config_.setup_save_path = save.c_str();
    const std::string err = load_refused();
    EXPECT_EQ(err, "toskavel: cannot load saved game '" + save + "': it fits none of the listed scenarios\n");
    // The load screen says so below the path, in light gold.
    EXPECT_EQ(screen_.rgb(96, 130), kGold);
    expect_line(screen_, "CANNOT LOAD THIS SAVED GAME: NO SCENARIO FITS IT", 246, kLightGold, "load-no-scenario");
}

// A copy of the sample's Vale at `to` whose side record `side` has its
// active flag set to `active`.
void vale_with_side(const std::string& root, const std::filesystem::path& to, int32_t side, uint8_t active) {
    std::filesystem::copy(root + "/Scenario/Vale", to, std::filesystem::copy_options::recursive);
    for (const auto& e : std::filesystem::directory_iterator(to))
        if (toskavel_text::equal_fold(e.path().filename().string(), "SIDES.DAT")) {
            std::string bytes = toskavel_test::read_file(e.path());
            bytes.at(452u * static_cast<uint32_t>(side)) = static_cast<char>(active);
            toskavel_test::write_file(e.path(), bytes);
        }
}

// Two scenarios with one map size and the same title: "Fewer", listed
// first, lacks a side a game of "Vale" has, so LOAD GAME opens a save of
// Vale in Vale. A save with a side neither of them has fits none.
TEST_F(MenusTest, LoadGameOpensTheSaveInTheScenarioItFits) {
    const std::string save = as_old_save(save_of("Vale"));
    int32_t last = 0;
    {
        auto fs = std::make_unique<toskavel_frontend_session>();
        toskavel_frontend_opts o{};
        const std::string vale = root_ + "/Scenario/Vale";
        o.scenario_dir = vale.c_str();
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
        for (int32_t s = 1; s < 8; ++s)
            if (fs->session.game.sides[s].alive) last = s;
        toskavel_frontend_session_close(fs.get());
    }
    ASSERT_GT(last, 1);
    const std::filesystem::path other = own_root(dir_.path() / "other", root_);
    vale_with_side(root_, other / "Scenario" / "Fewer", last, 0);
    std::filesystem::copy(root_ + "/Scenario/Vale", other / "Scenario" / "Vale",
                          std::filesystem::copy_options::recursive);
    const std::string other_root = other.string();
    config_.data_root = other_root.c_str();
    config_.setup_save_path = save.c_str();
    for (SDL_Keycode k : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_RETURN}) push_key(k);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(started_, 1);
    ASSERT_TRUE(fs_.open);
    EXPECT_EQ(std::string(dir_buf_.data()), other_root + "/Scenario/Vale");
    EXPECT_EQ(config_.scenario_dir, dir_buf_.data());
    toskavel_frontend_session_close(&fs_);

    // A save of a copy of Vale with side 6 playing too.
    vale_with_side(root_, dir_.path() / "Six", 6, 1);
    const std::string six = (dir_.path() / "Six").string(), six_save = (dir_.path() / "six.sav").string();
    {
        auto fs = std::make_unique<toskavel_frontend_session>();
        toskavel_frontend_opts o{};
        o.scenario_dir = six.c_str();
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
        ASSERT_EQ(fs->session.game.sides[6].alive, 1u);
        ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), six_save.c_str()), TOSKAVEL_OK);
        toskavel_frontend_session_close(fs.get());
    }
    as_old_save(six_save);
    config_.setup_save_path = six_save.c_str();
    started_ = -1;
    const std::string err = load_refused();
    EXPECT_EQ(err, "toskavel: cannot load saved game '" + six_save + "': it fits none of the listed scenarios\n");
    expect_line(screen_, "CANNOT LOAD THIS SAVED GAME: NO SCENARIO FITS IT", 246, kLightGold, "load-fits-none");
}

// A new game of `scenario` of the sample root with the sides in `dead`
// eliminated, saved at `path`.
void save_with_dead(const std::string& root, const char* scenario, std::initializer_list<int> dead,
                    const std::string& path) {
    auto fs = std::make_unique<toskavel_frontend_session>();
    toskavel_frontend_opts o{};
    const std::string dir = root + "/Scenario/" + scenario;
    o.scenario_dir = dir.c_str();
    o.seed = 3;
    o.start_gold = 100;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
    for (const int s : dead) fs->session.game.sides[s].alive = 0;
    ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
    toskavel_frontend_session_close(fs.get());
}

// Variants of one map with the same cities (Crag, Fen, Tutorial, Vale),
// listed in that order: each save comes back in the scenario it was made
// from, not in the first listed one its cities and live sides fit.
TEST_F(MenusTest, LoadGameOpensEachSaveInTheScenarioItWasMadeFrom) {
    const struct {
        const char* what;
        const char* made;
        std::initializer_list<int> dead;
    } cases[] = {
        {"Fen won by Hollin (fits Crag)", "Fen", {2}},
        {"Vale with Marrak and Tarn eliminated (fits the Tutorial)", "Vale", {2, 4}},
        {"Vale with Ysolde and Tarn not playing (fits Fen)", "Vale", {3, 4}},
        {"the Tutorial", "Tutorial", {}},
    };
    const std::string save = (dir_.path() / "made.sav").string();
    config_.setup_save_path = save.c_str();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        save_with_dead(root_, c.made, c.dead, save);
        started_ = -1;
        for (SDL_Keycode k : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_RETURN}) push_key(k);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(started_, 1);
        ASSERT_TRUE(fs_.open);
        EXPECT_EQ(std::string(dir_buf_.data()), root_ + "/Scenario/" + c.made);
        for (const int s : c.dead) EXPECT_EQ(fs_.session.game.sides[s].alive, 0u) << s;
        toskavel_frontend_session_close(&fs_);
    }
}

// A random map's game is saved as one of the listed scenario it was copied
// from (the one whose map and city files the copy holds), and LOAD GAME
// opens it there.
TEST_F(MenusTest, ARandomMapsSaveOpensInTheScenarioItWasCopiedFrom) {
    ASSERT_NO_FATAL_FAILURE(start_random_map_game());
    const std::string copy = dir_buf_.data();
    const std::string save = (dir_.path() / "random.sav").string();
    ASSERT_EQ(toskavel_frontend_session_save_file(&fs_, save.c_str()), TOSKAVEL_OK);
    toskavel_frontend_session_close(&fs_);
    const std::string bytes = toskavel_test::read_file(save);
    char named[256];
    ASSERT_EQ(
        toskavel_savegame_scenario(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), named, sizeof named),
        TOSKAVEL_OK);
    const std::string source = root_ + "/Scenario/" + named;
    ASSERT_TRUE(std::filesystem::is_directory(source)) << named;
    for (const char* file : {"MAP.DAT", "CITY.DAT"})
        EXPECT_EQ(toskavel_test::read_file(copy + "/" + file), toskavel_test::read_file(source + "/" + file)) << file;
    toskavel_frontend_menu_cleanup();

    config_.setup_save_path = save.c_str();
    started_ = -1;
    for (SDL_Keycode k : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_RETURN}) push_key(k);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(started_, 1);
    EXPECT_EQ(std::string(dir_buf_.data()), source);
}

// The scenario a save names is not in the data root, or no longer takes
// the save: the load screen and standard error say which.
TEST_F(MenusTest, LoadGameSaysWhenTheNamedScenarioIsMissingOrChanged) {
    const std::filesystem::path other = own_root(dir_.path() / "other", root_);
    std::filesystem::create_directory_symlink(root_ + "/Scenario/Vale", other / "Scenario" / "Crag");
    vale_with_side(root_, other / "Scenario" / "Vale", 2, 0);
    const std::string other_root = other.string();
    config_.data_root = other_root.c_str();
    const std::string fen = save_of("Fen");
    config_.setup_save_path = fen.c_str();
    std::string err = load_refused();
    EXPECT_EQ(err, "toskavel: cannot load saved game '" + fen +
                       "': it was made from scenario 'Fen', which the data root does not list\n");
    expect_line(screen_, "CANNOT LOAD THIS SAVED GAME: SCENARIO FEN IS NOT LISTED", 246, kLightGold, "load-unlisted");

    const std::string vale = (dir_.path() / "vale.sav").string();
    save_with_dead(root_, "Vale", {}, vale);
    config_.setup_save_path = vale.c_str();
    started_ = -1;
    // The screen still shows the first refusal: wait for the second's words.
    err = run_until_message({SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_RETURN});
    EXPECT_EQ(started_, 0);
    EXPECT_FALSE(fs_.open);
    EXPECT_EQ(err, "toskavel: cannot load saved game '" + vale +
                       "': it was made from scenario 'Vale', which no longer fits it (side 2 is not in it)\n");
    expect_line(screen_, "CANNOT LOAD THIS SAVED GAME: SCENARIO VALE NO LONGER FITS IT", 246, kLightGold,
                "load-changed");
}

// A new game of the scenario folder `dir`, its saves naming `name` (null:
// as the folder names itself), saved to `path`.
void save_named(const std::string& dir, const char* name, const std::string& path) {
    auto fs = std::make_unique<toskavel_frontend_session>();
    toskavel_frontend_opts o{};
    o.scenario_dir = dir.c_str();
    o.scenario_name = name;
    o.seed = 3;
    o.start_gold = 100;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
    toskavel_frontend_session_close(fs.get());
}

// A scenario folder reached through a link: a game saved through the link
// opens with LOAD GAME in the folder the data root lists, and one saved on
// a folder the data root lists only through a link opens in that link's
// entry, as does a save that names the link.
TEST_F(MenusTest, LoadGameOpensASaveMadeThroughALink) {
    namespace fs = std::filesystem;
    const fs::path links = dir_.path() / "links";
    fs::create_directories(links);
    fs::create_directory_symlink(root_ + "/Scenario/Vale", links / "MyVale");
    const std::string through = (dir_.path() / "through.sav").string();
    save_named((links / "MyVale").string(), nullptr, through);
    config_.setup_save_path = through.c_str();
    for (SDL_Keycode k : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_RETURN}) push_key(k);
    {
        // A refusal would keep the menus: they are closed then.
        const WhenReady refused([&] { return load_error_shown(); }, push_quit);
        EXPECT_EQ(run(), 0);
    }
    EXPECT_EQ(started_, 1);
    EXPECT_EQ(std::string(dir_buf_.data()), root_ + "/Scenario/Vale");
    toskavel_frontend_session_close(&fs_);

    // A data root that lists Vale, kept outside it, as "Moor".
    const fs::path other = own_root(dir_.path() / "other", root_);
    fs::create_directories(dir_.path() / "kept");
    fs::copy(root_ + "/Scenario/Vale", dir_.path() / "kept" / "Vale", fs::copy_options::recursive);
    fs::create_directory_symlink(dir_.path() / "kept" / "Vale", other / "Scenario" / "Moor");
    const std::string other_root = other.string(), listed = (other / "Scenario" / "Moor").string();
    config_.data_root = other_root.c_str();
    const std::string kept = (dir_.path() / "kept.sav").string(), moor = (dir_.path() / "moor.sav").string();
    save_named((dir_.path() / "kept" / "Vale").string(), nullptr, kept);
    save_named((dir_.path() / "kept" / "Vale").string(), "Moor", moor);
    for (const std::string& save : {kept, moor}) {
        SCOPED_TRACE(save);
        config_.setup_save_path = save.c_str();
        started_ = -1;
        for (SDL_Keycode k : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_RETURN}) push_key(k);
        const WhenReady refused_too([&] { return load_error_shown(); }, push_quit);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(started_, 1);
        EXPECT_EQ(std::string(dir_buf_.data()), listed);
        toskavel_frontend_session_close(&fs_);
    }
}

// A copy of the sample's Vale at `to`, in a folder also called Vale, with
// the city `city` renamed `renamed` (same length; "" keeps every city).
void vale_copy(const std::string& root, const std::filesystem::path& to, const std::string& city,
               const std::string& renamed) {
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy(root + "/Scenario/Vale", to, std::filesystem::copy_options::recursive);
    if (city.empty()) return;
    for (const auto& e : std::filesystem::directory_iterator(to))
        if (toskavel_text::equal_fold(e.path().filename().string(), "CITY.DAT")) {
            std::string bytes = toskavel_test::read_file(e.path());
            const size_t at = bytes.find(city);
            ASSERT_NE(at, std::string::npos) << city;
            bytes.replace(at, renamed.size(), renamed);
            toskavel_test::write_file(e.path(), bytes);
        }
}

// A data root listing Vale and ValeMod, ValeMod a link to a copy of Vale
// kept elsewhere in a folder also called Vale. A game of ValeMod (its
// cities renamed in part, or all the same) opens with LOAD GAME in
// ValeMod, not in the listed folder of the same own name; a game of Vale
// opens in Vale. A save from before the second name was kept cannot tell
// them apart: it is taken to Vale, as before, which refuses it when its
// cities differ.
TEST_F(MenusTest, LoadGameOpensASaveInTheListedLinkItWasMadeThrough) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        const char* city;
        const char* renamed;
    } cases[] = {{"the same cities", "", ""}, {"one city renamed", "Eastwatch", "Westwatch"}};
    // The one refusal comes last: the frame keeps its words, which would
    // end a later run at once.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path at = dir_.path() / ("case" + std::to_string(n++));
        const fs::path other = own_root(at / "root", root_);
        fs::copy(root_ + "/Scenario/Vale", other / "Scenario" / "Vale", fs::copy_options::recursive);
        ASSERT_NO_FATAL_FAILURE(vale_copy(root_, at / "kept" / "Vale", c.city, c.renamed));
        fs::create_directory_symlink(at / "kept" / "Vale", other / "Scenario" / "ValeMod");
        const std::string other_root = other.string();
        config_.data_root = other_root.c_str();
        const std::string vale = (other / "Scenario" / "Vale").string(),
                          mod = (other / "Scenario" / "ValeMod").string();
        const std::string mod_save = (at / "mod.sav").string(), vale_save = (at / "vale.sav").string();
        save_named(mod, nullptr, mod_save);
        save_named(vale, nullptr, vale_save);
        const std::string old_save = (at / "old.sav").string();
        toskavel_test::write_file(old_save, toskavel_test::without_section(toskavel_test::read_file(mod_save), 14));
        const struct {
            const std::string& save;
            std::string opens_in;
        } loads[] = {{mod_save, mod}, {vale_save, vale}, {old_save, c.city[0] ? std::string() : vale}};
        for (const auto& l : loads) {
            SCOPED_TRACE(l.save);
            config_.setup_save_path = l.save.c_str();
            started_ = -1;
            if (l.opens_in.empty()) {
                EXPECT_EQ(load_refused(), "toskavel: cannot load saved game '" + l.save +
                                              "': it was made from scenario 'Vale', which no longer fits it (its "
                                              "cities differ)\n");
                continue;
            }
            for (SDL_Keycode k : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_RETURN}) push_key(k);
            {
                const WhenReady refused([&] { return load_error_shown(); }, push_quit);
                EXPECT_EQ(run(), 0);
            }
            EXPECT_EQ(started_, 1);
            EXPECT_EQ(std::string(dir_buf_.data()), l.opens_in);
            toskavel_frontend_session_close(&fs_);
        }
    }
}

// A game begun by toskavel-scn through the data root's link Vale2 to a copy
// of Vale kept elsewhere with a lake added, and played on by toskavel-scn
// on the copy's real path: LOAD GAME opens it in Vale2, on the lake, not
// in the listed Vale of the same own name.
TEST_F(MenusTest, LoadGameOpensALegPlayedOnTheRealPathInTheLinkItWasReachedBy) {
    namespace fs = std::filesystem;
    const fs::path other = own_root(dir_.path() / "root", root_);
    fs::copy(root_ + "/Scenario/Vale", other / "Scenario" / "Vale", fs::copy_options::recursive);
    const fs::path real = dir_.path() / "variants" / "Vale", vale2 = other / "Scenario" / "Vale2";
    ASSERT_NO_FATAL_FAILURE(toskavel_test::make_lake_variant(root_ + "/Scenario/Vale", real));
    fs::create_directory_symlink(real, vale2);
    const std::string other_root = other.string(), first = (dir_.path() / "first.sav").string(),
                      second = (dir_.path() / "second.sav").string();
    config_.data_root = other_root.c_str();
    auto leg = toskavel_test::run_tool(
        "toskavel-scn", {vale2.string(), "--turns", "1", "--diplomacy", "--data", other_root, "--save", first});
    ASSERT_EQ(leg.status, 0) << leg.err;
    leg = toskavel_test::run_tool("toskavel-scn", {real.string(), "--turns", "1", "--diplomacy", "--data", other_root,
                                                   "--load", first, "--save", second});
    ASSERT_EQ(leg.status, 0) << leg.err;
    config_.setup_save_path = second.c_str();
    for (SDL_Keycode k : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_RETURN}) push_key(k);
    {
        const WhenReady refused([&] { return load_error_shown(); }, push_quit);
        EXPECT_EQ(run(), 0);
    }
    EXPECT_EQ(started_, 1);
    EXPECT_EQ(std::string(dir_buf_.data()), vale2.string());
    EXPECT_TRUE(toskavel_test::has_lake(&fs_)) << "LOAD GAME opened the save without the lake";
}

// A random map copied from the listed link ValeMod (to a copy of Vale, one
// city renamed, in a folder also called Vale) is saved under both names
// of its source, and LOAD GAME opens it in ValeMod.
TEST_F(MenusTest, ARandomMapOfAListedLinkOpensInIt) {
    namespace fs = std::filesystem;
    const fs::path other = own_root(dir_.path() / "root", root_);
    fs::copy(root_ + "/Scenario/Vale", other / "Scenario" / "Vale", fs::copy_options::recursive);
    ASSERT_NO_FATAL_FAILURE(vale_copy(root_, dir_.path() / "kept" / "Vale", "Eastwatch", "Westwatch"));
    fs::create_directory_symlink(dir_.path() / "kept" / "Vale", other / "Scenario" / "ValeMod");
    const std::string other_root = other.string(), mod = (other / "Scenario" / "ValeMod").string();
    config_.data_root = other_root.c_str();
    // Of the two small maps, listed Vale then ValeMod, seed 1 takes the
    // second.
    config_.seed = 1;
    ASSERT_NO_FATAL_FAILURE(start_random_map_game());
    const std::string save = (dir_.path() / "random.sav").string();
    ASSERT_EQ(toskavel_frontend_session_save_file(&fs_, save.c_str()), TOSKAVEL_OK);
    toskavel_frontend_session_close(&fs_);
    toskavel_frontend_menu_cleanup();
    const std::string bytes = toskavel_test::read_file(save);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    char named[256], alias[256];
    ASSERT_EQ(toskavel_savegame_scenario(p, bytes.size(), named, sizeof named), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_savegame_scenario_alias(p, bytes.size(), alias, sizeof alias), TOSKAVEL_OK);
    EXPECT_EQ(std::string(named), "Vale");
    EXPECT_EQ(std::string(alias), "ValeMod");

    config_.setup_save_path = save.c_str();
    started_ = -1;
    for (SDL_Keycode k : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_RETURN}) push_key(k);
    {
        const WhenReady refused([&] { return load_error_shown(); }, push_quit);
        EXPECT_EQ(run(), 0);
    }
    EXPECT_EQ(started_, 1);
    EXPECT_EQ(std::string(dir_buf_.data()), mod);
}

// A scenario name as long as a folder's may be (255 bytes) is cut on the
// load screen, marked "...", so that the reason stays on the panel: the
// line is 72 characters, 431 pixels between x = 105 and 535. Standard
// error has the name whole.
TEST_F(MenusTest, LoadGameCutsALongScenarioNameAndKeepsTheReason) {
    std::string name;
    for (int i = 0; i < 255; ++i) name += char('a' + i % 26);
    const std::string save = (dir_.path() / "long.sav").string();
    save_named(root_ + "/Scenario/Vale", name.c_str(), save);
    config_.setup_save_path = save.c_str();
    const std::string err = load_refused();
    EXPECT_EQ(err, "toskavel: cannot load saved game '" + save + "': it was made from scenario '" + name +
                       "', which the data root does not list\n");
    const std::string line = "CANNOT LOAD THIS SAVED GAME: SCENARIO ABCDEFGHIJKLMNOPQ... IS NOT LISTED";
    ASSERT_EQ(line.size(), 72u);
    expect_line(screen_, line, 246, kLightGold, "load-long-name");
    // Nothing of the line outside its 431 pixels.
    for (int y = 246; y < 253; ++y)
        for (int x : {96, 104, 536, 543}) EXPECT_NE(screen_.rgb(x, y), kLightGold) << x << "," << y;

    // The listed folder of that name no longer takes the save.
    const std::filesystem::path other = own_root(dir_.path() / "other", root_);
    vale_with_side(root_, other / "Scenario" / name, 2, 0);
    const std::string other_root = other.string();
    config_.data_root = other_root.c_str();
    started_ = -1;
    const std::string changed = run_until_message({SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_RETURN});
    EXPECT_EQ(started_, 0);
    EXPECT_EQ(changed, "toskavel: cannot load saved game '" + save + "': it was made from scenario '" + name +
                           "', which no longer fits it (side 2 is not in it)\n");
    expect_line(screen_, "CANNOT LOAD THIS SAVED GAME: SCENARIO ABCDEFGHIJKLM... NO LONGER FITS IT", 246, kLightGold,
                "load-long-changed");
}

// The scenario a save belongs to cannot be played (its city or side file
// is a folder or missing): LOAD GAME names the file and the system's
// reason, for a save that names its scenario and for one that does not.
TEST_F(MenusTest, LoadGameNamesTheFileOfAScenarioThatCannotBePlayed) {
    const struct {
        const char* file;   // as the sample spells it
        const char* named;  // as the message spells it
        bool folder;
        const char* why;
    } cases[] = {
        {"CITY.DAT", "CITY.DAT", true, "not a regular file"},
        {"CITY.DAT", "CITY.DAT", false, "No such file or directory"},
        {"Sides.DAT", "Sides.DAT", true, "not a regular file"},
        {"Sides.DAT", "SIDES.DAT", false, "No such file or directory"},
    };
    const std::string save = (dir_.path() / "vale.sav").string();
    save_with_dead(root_, "Vale", {}, save);
    int n = 0;
    for (const auto& c : cases) {
        for (const bool recorded : {true, false}) {
            SCOPED_TRACE(std::string(c.file) + (c.folder ? " a folder" : " missing") +
                         (recorded ? ", named save" : ", old save"));
            const std::filesystem::path at = own_root(dir_.path() / ("root" + std::to_string(n++)), root_);
            const std::filesystem::path vale = at / "Scenario" / "Vale";
            std::filesystem::copy(root_ + "/Scenario/Vale", vale, std::filesystem::copy_options::recursive);
            std::filesystem::remove(vale / c.file);
            if (c.folder) std::filesystem::create_directory(vale / c.file);
            const std::string root = at.string(), shown = vale.string();
            config_.data_root = root.c_str();
            const std::string file = recorded ? save : (dir_.path() / "old.sav").string();
            if (!recorded) {
                toskavel_test::write_file(file, toskavel_test::read_file(save));
                as_old_save(file);
            }
            config_.setup_save_path = file.c_str();
            started_ = -1;
            const std::string err = run_until_message({SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_RETURN});
            EXPECT_EQ(started_, 0);
            EXPECT_FALSE(fs_.open);
            EXPECT_EQ(err, "toskavel: cannot load saved game '" + file + "' on scenario '" + shown +
                               "': invalid data: '" + shown + "/" + c.named + "': " + c.why + "\n");
            std::string line = std::string("CANNOT LOAD THIS SAVED GAME: VALE/") + c.named + ": " + c.why;
            for (char& ch : line) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            expect_line(screen_, line, 246, kLightGold, "load-broken-" + std::to_string(n));
        }
    }
}

TEST_F(MenusTest, ADamagedSaveIsReportedAndNothingOpens) {
    const std::string save = (dir_.path() / "odd.sav").string();
    toskavel_test::write_file(save, std::string(200, 'x'));
    config_.setup_save_path = save.c_str();
    const std::string err = load_refused();
    EXPECT_EQ(err.rfind("toskavel: cannot load saved game '" + save + "': ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

// LOAD GAME on a save that is no save file: the line names the file and
// what is wrong with it, the load screen says it in short, nothing opens.
// A path that names no file to load (a pipe, a folder, a link that cannot
// be followed) is told as the load screen opens: it shows no save, and the
// line at its foot says why.
TEST_F(MenusTest, LoadGameSaysWhatIsWrongWithTheFile) {
    namespace fs = std::filesystem;
    const fs::path d = dir_.path();
    ASSERT_EQ(mkfifo((d / "pipe.sav").c_str(), 0600), 0);
    fs::create_directories(d / "folder.sav");
    fs::create_symlink("loop.sav", d / "loop.sav");
    toskavel_test::write_file(d / "garbage.sav", std::string(200, 'x'));
    toskavel_test::write_file(d / "huge.sav", std::string());
    fs::resize_file(d / "huge.sav", uint64_t{17} << 20);  // sparse
    // A whole save with a byte, or a second save, after it.
    const std::string vale = toskavel_test::read_file(save_of("Vale"));
    toskavel_test::write_file(d / "byte.sav", vale + '\0');
    toskavel_test::write_file(d / "twice.sav", vale + vale);
    struct Case {
        std::string name, why, shown;
        bool at_once;  // told as the load screen opens, at its foot
    } cases[] = {
        {"byte.sav", "bytes follow the saved game", "BYTES FOLLOW THE SAVED GAME", false},
        {"twice.sav", "bytes follow the saved game", "BYTES FOLLOW THE SAVED GAME", false},
        {"pipe.sav", "not a regular file", "NOT A REGULAR FILE", true},
        {"folder.sav", "not a regular file", "NOT A REGULAR FILE", true},
        {"loop.sav", "Too many levels of symbolic links", "TOO MANY LEVELS OF SYMBOLIC LINKS", true},
        {"garbage.sav", "not a saved game, or a damaged one", "THE FILE IS DAMAGED OR NO SAVED GAME", false},
        {"huge.sav", "too large: 17825792 bytes, at most 16777216", "IT IS LARGER THAN 16 MIB", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string save = (d / c.name).string();
        config_.setup_save_path = save.c_str();
        started_ = -1;
        std::vector<SDL_Keycode> keys = {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN};
        if (!c.at_once) keys.push_back(SDLK_RETURN);
        const std::string err = run_until_message(keys);
        EXPECT_EQ(started_, 0);
        EXPECT_FALSE(fs_.open);
        EXPECT_EQ(err, "toskavel: cannot load saved game '" + save + "': " + c.why + "\n");
        // Nothing above the reason says the save is ready to resume.
        EXPECT_FALSE(heading_shown());
        if (!c.at_once) {
            expect_line(screen_, "CANNOT LOAD THIS SAVED GAME: " + c.shown, 246, kLightGold, "load-" + c.name);
            continue;
        }
        std::string name = c.name;
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        expect_line(screen_, "CANNOT LOAD SAVED GAME '" + name + "': " + c.shown, 467, kLightGold, "load-" + c.name);
        const std::string none = "NO SAVED GAMES FOUND IN SAVES DIRECTORY";
        EXPECT_TRUE(text_shown(screen_, 320 - (6 * int(none.size()) - 1) / 2, 206, none));
        expect_line(screen_, "(USE F5 OR MENU IN-GAME TO SAVE)", 230, kGold, "load-hint-" + c.name);
        EXPECT_FALSE(load_error_shown());
    }
}

// A save that loads is announced as ready on the load screen, before LOAD.
TEST_F(MenusTest, ASaveThatLoadsIsAnnouncedOnTheLoadScreen) {
    const std::string save = save_of("Realm");
    config_.setup_save_path = save.c_str();
    for (SDL_Keycode k : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}) push_key(k);
    const WhenReady shown([&] { return heading_shown(); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(started_, 0);
    expect_line(screen_, "SAVED SESSION READY TO RESUME:", 190, kLightGold, "load-ready");
}

// A save's path of 139 characters on the load screen, offered and after a
// refusal: its folder cut after 37 characters, marked "...", the file's
// own name whole, the line of 72 characters inside the panel.
TEST_F(MenusTest, TheLoadScreenCutsALongSavePathKeepingTheFileName) {
    const std::string file = "my_campaign_game_number_one.sav";
    std::string folder = (dir_.path() / "a_rather_long_folder_name_for_my_saved_games_").string();
    ASSERT_LT(folder.size(), 139u - 1 - file.size());
    folder += std::string(139 - 1 - file.size() - folder.size(), 'x');
    std::filesystem::create_directories(folder);
    const std::string ready = folder + "/" + file, damaged = folder + "/damaged_" + file.substr(8);
    ASSERT_EQ(ready.size(), 139u);
    ASSERT_EQ(damaged.size(), 139u);
    toskavel_test::write_file(ready, toskavel_test::read_file(save_of("Realm")));
    toskavel_test::write_file(damaged, std::string(200, 'x'));

    config_.setup_save_path = ready.c_str();
    for (SDL_Keycode k : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}) push_key(k);
    const WhenReady shown([&] { return heading_shown(); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(started_, 0);
    expect_line(screen_, folder.substr(0, 37) + ".../" + file, 218, kGold, "load-long-path");
    for (int y = 218; y < 225; ++y)
        for (int x : {97, 104, 536, 542}) EXPECT_NE(screen_.rgb(x, y), kGold) << x << "," << y;

    config_.setup_save_path = damaged.c_str();
    started_ = -1;
    load_refused();
    expect_line(screen_, folder.substr(0, 37) + ".../damaged_" + file.substr(8), 218, kGold, "load-long-refused");
    expect_line(screen_, "CANNOT LOAD THIS SAVED GAME: THE FILE IS DAMAGED OR NO SAVED GAME", 246, kLightGold,
                "load-long-refused-why");
    for (int y = 218; y < 225; ++y)
        for (int x : {97, 104, 536, 542}) EXPECT_NE(screen_.rgb(x, y), kGold) << x << "," << y;
}

// A scenario the menus list (a SCENARIO.DAT is enough for that) or the
// tutorial, picked and found unplayable: said on standard error and at the
// foot of the screen, and the menus go on.
TEST_F(MenusTest, APickedScenarioThatCannotBeOpenedKeepsTheMenus) {
    const std::filesystem::path root = own_root(dir_.path() / "other", root_);
    std::vector<uint8_t> dat(128, 0);
    std::memcpy(dat.data() + 56, "Empty", 5);
    toskavel_test::write_file(root / "Scenario" / "Empty" / "SCENARIO.DAT", dat);
    toskavel_test::write_file(root / "Scenario" / "TUTORIAL", std::string("not a folder"));
    const std::string other = root.string(), empty = other + "/Scenario/Empty", tutorial = other + "/Scenario/TUTORIAL";
    config_.data_root = other.c_str();
    struct Case {
        std::vector<SDL_Keycode> keys;
        std::string err, shown, name;
    } cases[] = {
        // NEW SCENARIO, then Enter on the only scenario listed.
        {{SDLK_RETURN, SDLK_RETURN},
         "toskavel: cannot open scenario '" + empty + "': '" + empty + "/MAP.DAT': No such file or directory\n",
         "CANNOT OPEN SCENARIO 'EMPTY': 'MAP.DAT': NO SUCH FILE OR DIRECTORY",
         "scenario"},
        // Three down from NEW SCENARIO is TUTORIAL.
        {{SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN},
         "toskavel: cannot open scenario '" + tutorial + "': Not a directory\n",
         "CANNOT OPEN SCENARIO 'TUTORIAL': NOT A DIRECTORY",
         "tutorial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        started_ = -1;
        const std::string err = run_until_message(c.keys);
        EXPECT_EQ(started_, 0);
        EXPECT_EQ(err, c.err);
        expect_line(screen_, c.shown, 467, kLightGold, "pick-" + c.name);
    }
    // A random map made from that folder names the listed folder's map
    // file, not the copy it would make, and leaves no copy behind.
    const std::string err = run_until_message({SDLK_DOWN, SDLK_RETURN, SDLK_KP_ENTER});
    EXPECT_EQ(started_, 0);
    EXPECT_EQ(err, "toskavel: cannot make a random map: cannot open scenario '" + empty + "': '" + empty +
                       "/MAP.DAT': No such file or directory\n");
    expect_line(screen_, "CANNOT MAKE A RANDOM MAP: CANNOT OPEN SCENARIO 'EMPTY': 'MAP.DAT': NO SUCH FILE OR DIRECTORY",
                467, kLightGold, "pick-random");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "cache" / "toskavel") &&
                 !std::filesystem::is_empty(dir_.path() / "cache" / "toskavel"));
}

// A random map whose source's map file is a link to a pipe or a folder: the
// listed scenario's file is named with what is wrong with it, nothing is
// left in the cache, and the line at the foot leaves the random-map
// screen's CANCEL and PLAY MAP buttons whole.
TEST_F(MenusTest, ARandomMapFromAnUnusableMapFileNamesTheListedFile) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        void (*make)(const fs::path& map, const fs::path& aside);
    } cases[] = {
        {"pipe link",
         [](const fs::path& map, const fs::path& aside) {
             ASSERT_EQ(mkfifo(aside.c_str(), 0600), 0);
             fs::create_symlink(aside, map);
         }},
        {"folder", [](const fs::path& map, const fs::path&) { fs::create_directory(map); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = own_root(dir_.path() / c.name, root_);
        fs::copy(root_ + "/Scenario/Vale", root / "Scenario" / "Vale", fs::copy_options::recursive);
        fs::path map;
        for (const auto& e : fs::directory_iterator(root / "Scenario" / "Vale"))
            if (toskavel_text::equal_fold(e.path().filename().string(), "MAP.DAT")) map = e.path();
        ASSERT_FALSE(map.empty());
        fs::remove(map);
        c.make(map, dir_.path() / (std::string(c.name) + ".aside"));
        const std::string other = root.string();
        config_.data_root = other.c_str();
        started_ = -1;
        const std::string err = run_until_message({SDLK_DOWN, SDLK_RETURN, SDLK_KP_ENTER});
        EXPECT_EQ(started_, 0);
        const std::string vale = other + "/Scenario/Vale";
        EXPECT_EQ(err, "toskavel: cannot make a random map: cannot open scenario '" + vale + "': '" + map.string() +
                           "': not a regular file\n");
        std::string shown = "CANNOT MAKE A RANDOM MAP: CANNOT OPEN SCENARIO 'VALE': '" + map.filename().string() +
                            "': NOT A REGULAR FILE";
        for (char& ch : shown) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        expect_line(screen_, shown, 467, kLightGold, std::string("random-") + c.name);
        const fs::path cache = dir_.path() / "cache" / "toskavel";
        EXPECT_TRUE(!fs::exists(cache) || fs::is_empty(cache));
        // The two rows between the buttons' bottom (429 + 32) and the
        // notice show the random-map screen's picture as it is.
        toskavel_vfs* index = nullptr;
        ASSERT_EQ(toskavel_vfs_open(&index, other.c_str(), nullptr, nullptr), TOSKAVEL_OK);
        toskavel_indexed_image plain{};
        const int32_t loaded = toskavel_load_pcx_pair(index, "sets/fantasy/scr_pln.pcx", "picts/scr_pln.pcx", &plain);
        toskavel_vfs_close(index);
        ASSERT_TRUE(loaded && plain.width >= 640 && plain.height >= 480);
        int wrong = 0;
        for (int y = 462; y < 464; ++y)
            for (const int x0 : {39, 469})
                for (int x = x0; x < x0 + 138; ++x) {
                    const uint8_t* p = plain.palette + 3 * plain.pixels[size_t(y) * plain.width + size_t(x)];
                    wrong += screen_.rgb(x, y) != (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
                }
        toskavel_pcx_free(&plain);
        EXPECT_EQ(wrong, 0) << "pixels between the buttons and the notice";
    }
}

// A random map whose source's city or side file makes no game: the copy
// leaves out what is no regular file, so the listed scenario's file is
// named with what is wrong with it, before the setup screen, and nothing is
// left in the cache.
TEST_F(MenusTest, ARandomMapThatMakesNoGameNamesTheListedFile) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        const char* file;
        void (*make)(const fs::path& file);
        const char* why;
    } cases[] = {
        {"pipe cities", "CITY.DAT",
         [](const fs::path& f) {
             fs::remove(f);
             ASSERT_EQ(mkfifo(f.c_str(), 0600), 0);
         },
         "not a regular file"},
        {"cut cities", "CITY.DAT", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 1); },
         "truncated input"},
        {"long sides", "SIDES.DAT", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) + 1); },
         "invalid data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = own_root(dir_.path() / c.name, root_);
        fs::copy(root_ + "/Scenario/Vale", root / "Scenario" / "Vale", fs::copy_options::recursive);
        fs::path file;
        for (const auto& e : fs::directory_iterator(root / "Scenario" / "Vale"))
            if (toskavel_text::equal_fold(e.path().filename().string(), c.file)) file = e.path();
        ASSERT_FALSE(file.empty());
        c.make(file);
        const std::string other = root.string();
        config_.data_root = other.c_str();
        started_ = -1;
        seats_->side_count = 0;
        const std::string err = run_until_message({SDLK_DOWN, SDLK_RETURN, SDLK_KP_ENTER});
        EXPECT_EQ(started_, 0);
        EXPECT_FALSE(setup_screen_up());
        const std::string vale = other + "/Scenario/Vale";
        EXPECT_EQ(err, "toskavel: cannot make a random map: cannot start scenario '" + vale + "': invalid data: '" +
                           file.string() + "': " + c.why + "\n");
        std::string shown = "CANNOT MAKE A RANDOM MAP: CANNOT START SCENARIO 'VALE': INVALID DATA: '" +
                            file.filename().string() + "': " + c.why;
        for (char& ch : shown) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        expect_line(screen_, shown, 467, kLightGold, std::string("random-") + c.name);
        const fs::path cache = dir_.path() / "cache" / "toskavel";
        EXPECT_TRUE(!fs::exists(cache) || fs::is_empty(cache));
    }
}

// A random map whose source cannot be copied (its city file is larger
// than the format allows) says so and leaves nothing in the cache.
TEST_F(MenusTest, ARandomMapThatCannotBeCopiedSaysSo) {
    const std::filesystem::path root = own_root(dir_.path() / "other", root_);
    std::filesystem::copy(root_ + "/Scenario/Vale", root / "Scenario" / "Vale",
                          std::filesystem::copy_options::recursive);
    std::string city;
    for (const auto& e : std::filesystem::directory_iterator(root / "Scenario" / "Vale"))
        if (toskavel_text::equal_fold(e.path().filename().string(), "CITY.DAT")) city = e.path().string();
    ASSERT_FALSE(city.empty());
    std::filesystem::resize_file(city, uint64_t{20} << 20);
    const std::string other = root.string();
    config_.data_root = other.c_str();
    const std::string err = run_until_message({SDLK_DOWN, SDLK_RETURN, SDLK_KP_ENTER});
    EXPECT_EQ(started_, 0);
    const std::string name = std::filesystem::path(city).filename().string();
    EXPECT_EQ(err, "toskavel: cannot make a random map: cannot copy '" + city +
                       "': too large: 20971520 bytes, at most 13631282\n");
    std::string shown =
        "CANNOT MAKE A RANDOM MAP: CANNOT COPY '" + name + "': TOO LARGE: 20971520 BYTES, AT MOST 13631282";
    for (char& ch : shown) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    expect_line(screen_, shown, 467, kLightGold, "random");
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "cache" / "toskavel"));
}

TEST_F(MenusTest, ARandomMapLeftWithoutAGameIsRemoved) {
    // RANDOM MAP, then PLAY on the random-map screen; the setup screen is
    // left without a game (the window closes).
    for (SDL_Keycode k : {SDLK_DOWN, SDLK_RETURN, SDLK_KP_ENTER}) push_key(k);
    const WhenReady setup([&] { return setup_screen_up(); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(started_, 0);
    const std::string made = dir_buf_.data();
    EXPECT_EQ(config_.scenario_dir, dir_buf_.data());
    EXPECT_EQ(made.rfind((dir_.path() / "cache" / "toskavel" / "random-map-").string(), 0), 0u) << made;
    EXPECT_FALSE(std::filesystem::exists(made));
    toskavel_frontend_menu_cleanup();  // nothing left to do
}

TEST_F(MenusTest, AGameOnARandomMapKeepsItsFolderUntilTheCleanup) {
    ASSERT_NO_FATAL_FAILURE(start_random_map_game());
    const std::string made = dir_buf_.data();
    EXPECT_EQ(made.rfind((dir_.path() / "cache" / "toskavel" / "random-map-").string(), 0), 0u) << made;
    EXPECT_TRUE(std::filesystem::is_directory(made));
    toskavel_frontend_session_close(&fs_);
    toskavel_frontend_menu_cleanup();
    EXPECT_FALSE(std::filesystem::exists(made));
}

TEST_F(MenusTest, OnlyTheFirstOfATapsTwoEventsIsHandled) {
    // The finger lands on NEW SCENARIO; the mouse click SDL makes of the
    // same tap would hit CANCEL on the browser and return to the main menu.
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.x = 320.0f / 640.0f;
    finger.tfinger.y = 185.0f / 480.0f;
    SDL_PushEvent(&finger);
    SDL_Event mouse{};
    mouse.type = SDL_MOUSEBUTTONDOWN;
    mouse.button.which = SDL_TOUCH_MOUSEID;
    mouse.button.button = SDL_BUTTON_LEFT;
    mouse.button.x = 400;
    mouse.button.y = 360;
    SDL_PushEvent(&mouse);
    const WhenReady browser([&] { return screen_.rgb(86, 122) == kGold && screen_.rgb(335, 339) == kGold; });
    EXPECT_EQ(run(), 0);
    // The scenario browser is on screen: its list panel's gold corner.
    EXPECT_EQ(screen_.rgb(86, 122), kGold);
    EXPECT_EQ(screen_.rgb(335, 339), kGold);
    EXPECT_EQ(toskavel_shell_input_state()->pointer.visible, 0u);
}

TEST_F(MenusTest, AHeldStickKeepsThePointerGlidingWithoutEvents) {
    // The hidden window never has the focus, without which SDL holds back
    // stick motion.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    const int index = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    SDL_Joystick* joy = SDL_JoystickOpen(index);
    ASSERT_NE(joy, nullptr);
    // The first step is taken when the loop wakes for the axis event; later
    // ones only because it then waits at most 16 ms.
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joy, 0, 30000), 0) << SDL_GetError();
    const toskavel_shell_input* in = toskavel_shell_input_state();
    const WhenReady glided([&] { return in->pointer.x > 360; });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(in->pointer.visible, 1u);
    EXPECT_GT(in->pointer.x, 360) << "the pointer stopped after its first step";
    EXPECT_EQ(in->pointer.y, 240);
    SDL_JoystickClose(joy);
}

// Frames the dummy video driver saved (one file per present).
int saved_frames(const std::filesystem::path& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.path().extension() == ".bmp";
    return n;
}

// A save whose starting-armies part is damaged, and one whose seats are out
// of step with its game (a round other than its turn), are named as damaged
// by LOAD GAME, on standard error and on the load screen, not taken for a
// save of another scenario.
TEST_F(MenusTest, LoadGameNamesDamagedStartingArmiesAndSeatsOutOfStep) {
    const std::string whole = toskavel_test::read_file(save_of("Vale"));
    std::string seats = toskavel_test::sections_of(whole).at(TOSKAVEL_SAVE_SEATS);
    seats.at(10) = seats.at(11) = 0;  // round 0 in a game at turn 1
    const struct {
        const char* what;
        uint16_t type;
        std::string bytes;
        const char* part;
        const char* shown;
    } cases[] = {
        {"armies", TOSKAVEL_SAVE_START_STACKS, std::string("\x02\0\0\0", 4), "its starting armies are damaged",
         "ITS STARTING ARMIES ARE DAMAGED"},
        {"seats", TOSKAVEL_SAVE_SEATS, seats, "its player seats are damaged", "ITS PLAYER SEATS ARE DAMAGED"},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bad = (dir_.path() / (std::string(c.what) + ".sav")).string();
        toskavel_test::write_file(bad, toskavel_test::with_section(whole, c.type, c.bytes));
        config_.setup_save_path = bad.c_str();
        started_ = -1;
        // The screen still shows an earlier refusal: wait for the words.
        const std::string err =
            first ? load_refused() : run_until_message({SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_RETURN});
        first = false;
        EXPECT_EQ(started_, 0);
        EXPECT_FALSE(fs_.open);
        EXPECT_EQ(err, "toskavel: cannot load saved game '" + bad + "': " + c.part + "\n");
        expect_line(screen_, std::string("CANNOT LOAD THIS SAVED GAME: ") + c.shown, 246, kLightGold,
                    std::string("load-damaged-") + c.what);
    }
}

struct IdleProbe {
    std::filesystem::path dir;
    std::atomic<uint64_t> first_ms{0};
    std::atomic<int> at_one_second{-1};
};

TEST_F(MenusTest, IdleMenusDrawNothingForTenSeconds) {
    // The dummy driver writes every presented frame into the working folder.
    IdleProbe probe{dir_.path() / "frames"};
    std::filesystem::create_directories(probe.dir);
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(probe.dir);
    ScopedEnv save_frames("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1");
    // Counted a second after the first frame, and closed ten seconds later.
    const WhenReady first([&] { return saved_frames(probe.dir) > 0; }, [&] { probe.first_ms = SDL_GetTicks64(); });
    auto since_first = [&probe](uint64_t ms) { return probe.first_ms != 0 && SDL_GetTicks64() - probe.first_ms >= ms; };
    const WhenReady one_second([&] { return since_first(1000); },
                               [&] { probe.at_one_second = saved_frames(probe.dir); }, 60000);
    const WhenReady closed([&] { return since_first(11000); }, push_quit, 90000);
    EXPECT_EQ(run(), 0);
    std::filesystem::current_path(old);
    EXPECT_EQ(probe.at_one_second.load(), 1);
    EXPECT_EQ(saved_frames(probe.dir), 1);
}

}  // namespace
