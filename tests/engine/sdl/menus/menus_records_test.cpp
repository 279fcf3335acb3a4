// What the menus' starts say of the records a game is played with, under
// SDL's dummy video driver on the sample data root, driven by pushed SDL
// events as a person's keys: the game each start opens, what standard
// error got and what the game's save names of its records.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/sdl/menus/menus.h"
#include "engine/sdl/view/shell_services.h"
#include "engine/start/run_config.h"
#include "lib/frontend/frontend_session.h"
#include "lib/session/seats.h"
#include "tests/engine/sdl/sdl_fixture.h"
#include "tests/engine/sdl/menus/menus_fixture.h"
#include "tests/engine/sdl/shell_fixture.h"
#include "tests/sample/sample_root.h"
#include "tests/support/files.h"
#include "tests/support/record_bytes.h"
#include "tests/support/records_digest_model.h"
#include "tests/support/save_bytes.h"

namespace {

using toskavel_test::ScopedEnv;
using toskavel_test::TempDir;
using toskavel_test::WhenReady;

class MenusTest : public toskavel_test::MenusLoop {
  protected:
    void TearDown() override {
        toskavel_frontend_session_close(&fs_);
        toskavel_frontend_menu_cleanup();
        MenusLoop::TearDown();
    }
};

}  // namespace

// A Vale game played in a copy of the scenario outside any data root, so
// without the data root's army, hero, spell and item records and rules:
// LOAD GAME on the data root (started with --rules Default.rul) plays it
// on without them, says that it leaves the data root and rules given
// unused, and its next save says it is played without them still.
TEST_F(MenusTest, LoadGamePlaysAGameOnWithoutTheRecordsItWasPlayedWithout) {
    const std::filesystem::path loose = dir_.path() / "loose" / "Vale";
    std::filesystem::create_directories(loose.parent_path());
    std::filesystem::copy(root_ + "/Scenario/Vale", loose, std::filesystem::copy_options::recursive);
    const std::string save = (dir_.path() / "loose.sav").string();
    {
        auto fs = std::make_unique<toskavel_frontend_session>();
        toskavel_frontend_opts o{};
        const std::string dir = loose.string();
        o.scenario_dir = dir.c_str();
        o.seed = 1;
        o.start_gold = 100;
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
        ASSERT_EQ(fs->session.game.arm_count, 0u);
        ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), save.c_str()), TOSKAVEL_OK);
        toskavel_frontend_session_close(fs.get());
    }
    config_.setup_save_path = save.c_str();
    config_.rules_path = "Default.rul";
    for (SDL_Keycode k : {SDLK_DOWN, SDLK_s, SDLK_RETURN, SDLK_SPACE}) push_key(k);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(started_, 1);
    ASSERT_TRUE(fs_.open);
    EXPECT_EQ(std::string(dir_buf_.data()).substr(root_.size()), "/Scenario/Vale");
    EXPECT_EQ(fs_.session.game.arm_count, 0u) << "the data root's army records were taken";
    EXPECT_EQ(fs_.session.game.rules, nullptr) << "the data root's rules were taken";
    EXPECT_EQ(err, "toskavel: save '" + save +
                       "' was played without a data root's records: it goes on without those of the data root '" +
                       root_ + "' and --rules 'Default.rul'\n");
    const std::string again = (dir_.path() / "again.sav").string();
    ASSERT_EQ(toskavel_frontend_session_save_file(&fs_, again.c_str()), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_test::sections_of(toskavel_test::read_file(again)).at(13), std::string(1, '\0'));
}

// Every way the menus start a game says of its rules what `--scenario`
// says, once, on standard error, as LOAD GAME says what a save goes on
// with (the game starts at once, so the foot line never shows it): NEW
// SCENARIO, a campaign, a random map and PLAY TUTORIAL, each with START on
// the setup screen, with rules that are not there, rules whose name no
// save can hold, and the data root's rules spelt with "." parts. What the
// game's saves name: the rules played with under their plain name, none on
// the placeholder rules, nothing at all for a name no save holds.
TEST_F(MenusTest, EveryNewGameSaysWhatRulesItIsPlayedWith) {
    const std::filesystem::path root = dir_.path() / "records";
    toskavel_test::write_sample_root(root, dir_.path() / "records.manifest");
    const std::string tab = "Tab\tRules.rul";
    toskavel_test::write_file(root / tab, toskavel_test::read_file(root / "Default.rul"));
    const std::string data = root.string(), save = (dir_.path() / "played.sav").string();
    config_.data_root = data.c_str();
    config_.setup_save_path = save.c_str();
    const std::string none = "no records section";
    const struct {
        const char* what;
        std::vector<SDL_Keycode> keys;  // from the main menu to the setup screen
        std::string folder;             // the scenario played, in the data root
    } starts[] = {
        {"NEW SCENARIO", {SDLK_RETURN, SDLK_RETURN}, "/Scenario/Crag"},
        {"NEW CAMPAIGN", {SDLK_UP, SDLK_RETURN, SDLK_RETURN}, "/Scenario/Vale"},
        {"RANDOM MAP", {SDLK_DOWN, SDLK_RETURN, SDLK_KP_ENTER}, "elsewhere"},
        {"PLAY TUTORIAL", {SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, "/Scenario/Tutorial"},
    };
    const struct {
        std::string rules, err, named;
    } rules[] = {
        {"nothere.rul",
         "toskavel: --rules: cannot read or parse 'nothere.rul': '" + data +
             "/nothere.rul': No such file or directory; using the placeholder rules\n",
         "\x01"},
        {tab,
         "toskavel: rules file 'Tab\\tRules.rul': a save cannot record its name (it holds a control character): "
         "saves of this game will not name the records it is played with\n",
         none},
        {"././Default.rul", "",
         "\x01"
         "Default.rul"},
    };
    for (const auto& start : starts) {
        for (const auto& r : rules) {
            SCOPED_TRACE(std::string(start.what) + " with --rules " + r.rules);
            config_.rules_path = r.rules.c_str();
            seats_->side_count = 0;
            started_ = -1;
            for (SDL_Keycode k : start.keys) push_key(k);
            testing::internal::CaptureStderr();
            {
                const WhenReady setup([&] { return setup_screen_up(); }, [] { push_key(SDLK_RETURN); });
                const WhenReady fallback([] { return false; }, push_quit, 20000);
                EXPECT_EQ(run(), 0);
            }
            const std::string err = testing::internal::GetCapturedStderr();
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            ASSERT_EQ(started_, 1);
            ASSERT_TRUE(fs_.open);
            EXPECT_EQ(err, r.err);
            const std::string folder(dir_buf_.data());
            EXPECT_EQ(folder.rfind(data, 0) == 0 ? folder.substr(data.size()) : "elsewhere", start.folder);
            ASSERT_EQ(toskavel_frontend_session_save_file(&fs_, save.c_str()), TOSKAVEL_OK);
            const auto sections = toskavel_test::sections_of(toskavel_test::read_file(save));
            EXPECT_EQ(sections.count(13) ? sections.at(13) : none, r.named);
            toskavel_frontend_session_close(&fs_);
            toskavel_frontend_menu_cleanup();
            std::filesystem::remove(save);
        }
    }
}

// LOAD GAME on a game played with the data root's "Default.rul", the menus
// started with the same rules spelt "./Default.rul": the same rules file,
// so the game goes on with it and nothing is said.
TEST_F(MenusTest, LoadGameTakesTheSameRulesHowEverTheyAreSpelt) {
    const std::string save = (dir_.path() / "played.sav").string();
    {
        auto fs = std::make_unique<toskavel_frontend_session>();
        toskavel_frontend_opts o{};
        const std::string dir = root_ + "/Scenario/Vale";
        o.scenario_dir = dir.c_str();
        o.data_root = root_.c_str();
        o.rules_path = "Default.rul";
        o.seed = 1;
        o.start_gold = 100;
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), save.c_str()), TOSKAVEL_OK);
        toskavel_frontend_session_close(fs.get());
    }
    config_.setup_save_path = save.c_str();
    for (const char* spelt : {"./Default.rul", "././default.rul"}) {
        SCOPED_TRACE(spelt);
        config_.rules_path = spelt;
        started_ = -1;
        for (SDL_Keycode k : {SDLK_DOWN, SDLK_s, SDLK_RETURN, SDLK_SPACE}) push_key(k);
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(started_, 1);
        ASSERT_TRUE(fs_.open);
        EXPECT_NE(fs_.session.game.rules, nullptr) << "the rules the game was played with were left";
        toskavel_frontend_session_close(&fs_);
    }
}
// LOAD GAME of a game whose last leg was played on another data root (one
// army record more, sorting first: the army kinds renumbered) says so, and
// the game's next save names what this data root's records hold.
TEST_F(MenusTest, LoadGameSaysRecordsOtherThanTheLastLegs) {
    const std::string more = (dir_.path() / "more").string(), first = (dir_.path() / "first.sav").string(),
                      second = (dir_.path() / "second.sav").string();
    toskavel_test::write_sample_root(more, dir_.path() / "more.manifest");
    toskavel_test::write_file(more + "/army/Aardvarks.arm", toskavel_test::aardvarks_bytes());
    for (const auto& [r, load, save] : {std::array<std::string, 3>{root_, "", first}, {more, first, second}}) {
        auto fs = std::make_unique<toskavel_frontend_session>();
        toskavel_frontend_opts o{};
        const std::string vale = r + "/Scenario/Vale";
        o.scenario_dir = vale.c_str();
        o.data_root = r.c_str();
        o.rules_path = "Default.rul";
        o.load_path = load.empty() ? nullptr : load.c_str();
        o.seed = 1;
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), save.c_str()), TOSKAVEL_OK);
        toskavel_frontend_session_close(fs.get());
    }
    config_.setup_save_path = second.c_str();
    config_.rules_path = "Default.rul";
    for (SDL_Keycode k : {SDLK_DOWN, SDLK_s, SDLK_RETURN, SDLK_SPACE}) push_key(k);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), 0);
    const std::string other = "' was played with other army records than those of the data root '";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "toskavel: save '" + second + other + root_ + "': it goes on with the data root's\n");
    ASSERT_TRUE(fs_.open);
    const std::string again = (dir_.path() / "again.sav").string();
    ASSERT_EQ(toskavel_frontend_session_save_file(&fs_, again.c_str()), TOSKAVEL_OK);
    EXPECT_TRUE(toskavel_test::sections_of(toskavel_test::read_file(again)).at(15) ==
                toskavel_test::sample_record_digests(root_));
}
