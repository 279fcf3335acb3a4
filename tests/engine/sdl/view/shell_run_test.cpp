// The windowed run on SDL's dummy video driver with the software renderer:
// it runs the test image and a scenario game to a quit, stops only the SDL
// parts it started, so a sound device the caller opened before keeps
// playing until the caller closes it, and takes no turn from the keys once
// a game is decided. Two people seated from the start hand the turn over
// behind the banner.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/sdl/sound/audio.h"
#include "engine/sdl/view/shell.h"
#include "lib/session/seats.h"
#include "engine/view/gameview.h"
#include "tests/engine/sdl/sdl_fixture.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/save_bytes.h"
#include "tests/engine/sdl/view/two_side_game.h"
#include "tests/support/xwindow.h"

namespace {

using namespace toskavel_test;
using toskavel_test::WhenReady;

uint32_t push_quit(uint32_t, void*) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    return 0;
}

// Keys a player presses, then the end of the run.
uint32_t push_keys(uint32_t, void* keys) {
    for (const SDL_Keycode* k = static_cast<const SDL_Keycode*>(keys); *k != SDLK_UNKNOWN; ++k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = *k;
        SDL_PushEvent(&e);
    }
    return push_quit(0, nullptr);
}

// A person looks at the game's first picture before pressing, and the game
// drops an end of a turn made within its guard after the turn first
// showed: `act` runs that long, and half a second more (as the banner's
// readers wait), after the dummy driver wrote the first presented frame.
// The driver writes each into the working folder, `dir` for the scope.
class AfterTheFirstLook {
  public:
    AfterTheFirstLook(const std::filesystem::path& dir, std::function<void()> act)
        : dir_(dir), old_(std::filesystem::current_path()), frames_("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1") {
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        first_ = std::make_unique<WhenReady>([this] { return any_frame(); }, [this] { first_ms_ = SDL_GetTicks64(); });
        act_ = std::make_unique<WhenReady>(
            [this] {
                return first_ms_ != 0 && SDL_GetTicks64() - first_ms_ >= TOSKAVEL_GAMEVIEW_BANNER_GUARD_MS + 500;
            },
            std::move(act), 60000);
    }
    ~AfterTheFirstLook() {
        act_.reset();
        first_.reset();
        std::filesystem::current_path(old_);
    }
    AfterTheFirstLook(const AfterTheFirstLook&) = delete;
    AfterTheFirstLook& operator=(const AfterTheFirstLook&) = delete;

  private:
    bool any_frame() const {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir_, ec))
            if (e.path().extension() == ".bmp") return true;
        return false;
    }
    std::filesystem::path dir_, old_;
    ScopedEnv frames_;
    std::atomic<uint64_t> first_ms_{0};
    std::unique_ptr<WhenReady> first_, act_;
};

TEST(ShellRun, NoConfigurationIsRefused) { EXPECT_EQ(toskavel_engine_run(nullptr), 1); }

TEST(ShellRun, LeavesTheCallersSoundAndSdlParts) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    ScopedEnv render("SDL_RENDER_DRIVER", "software");
    ScopedEnv sound("SDL_AUDIODRIVER", "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    auto audio = std::make_unique<toskavel_audio>();
    ASSERT_EQ(toskavel_audio_open(audio.get(), nullptr, 44100, 8), TOSKAVEL_OK) << SDL_GetError();
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);

    toskavel_run_config config{};
    config.pause_when_hidden = 1;
    config.audio = audio.get();
    config.logical_width = 5000;  // out of range: 640 x 480
    const SDL_TimerID timer = SDL_AddTimer(300, push_quit, nullptr);
    EXPECT_EQ(toskavel_engine_run(&config), 0);
    SDL_RemoveTimer(timer);

    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the run left video started";
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the run stopped the caller's audio";
    EXPECT_NE(SDL_WasInit(SDL_INIT_EVENTS), 0u);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(audio->device), SDL_AUDIO_PLAYING);
    toskavel_audio_close(audio.get());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    SDL_QuitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS);
}

// The program itself on the dummy driver: SDL turns SIGTERM into a quit.
class ShellRunProgram : public ::testing::Test {
  protected:
    toskavel_xwindow::Child start(const std::vector<std::string>& args) {
        return toskavel_xwindow::spawn(toskavel_test::program_argv(tool_path("toskavel"), args),
                                       {"SDL_VIDEODRIVER=dummy", "SDL_RENDER_DRIVER=software", "SDL_AUDIODRIVER=dummy",
                                        "DISPLAY", "WAYLAND_DISPLAY"},
                                       dir_.path(), "game");
    }
    // Ends the run once it has drawn; its exit status.
    std::optional<int> end(const toskavel_xwindow::Child& c) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (read_file(c.err_path).find("renderer=") == std::string::npos && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(c.pid, SIGTERM);
        const auto status = toskavel_xwindow::wait_exit(c.pid, std::chrono::seconds(30));
        toskavel_xwindow::stop(c);
        return status;
    }
    TempDir dir_;
};

TEST_F(ShellRunProgram, TestImageOnTheSoftwarePath) {
    const auto c = start({"--loop", "--stats", "--no-audio"});
    const auto status = end(c);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << read_file(c.err_path);
    EXPECT_EQ(read_file(c.err_path), "toskavel: renderer=software\n");
    const std::string out = read_file(c.out_path);
    EXPECT_EQ(out.rfind("toskavel --stats:\n  wakes ", 0), 0u) << out;
    EXPECT_NE(out.find("\n  texture uploads "), std::string::npos) << out;
}

TEST_F(ShellRunProgram, ScenarioGameOnTheSoftwarePathSavesAtTheEnd) {
    ASSERT_EQ(run_tool("toskavel-make-sample", {(dir_ / "root").string(), (dir_ / "manifest").string()}).status, 0);
    const std::string save = (dir_ / "end.sav").string();
    const auto c = start(
        {"--scenario", (dir_ / "root/Scenario/Vale").string(), "--ai-sides", "2,3,4", "--no-audio", "--save", save});
    const auto status = end(c);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << read_file(c.err_path);
    EXPECT_EQ(read_file(c.err_path), "toskavel: renderer=software\n");
    EXPECT_GT(std::filesystem::file_size(save), 0u);
}

// A scenario folder whose name holds a tab: the game says before it is
// played that its save will not name the scenario, and the save names
// none. Reached through a link of a plain name, it is named so, unsaid.
TEST_F(ShellRunProgram, AFolderNameASaveCannotRecordIsSaidAtTheStart) {
    ASSERT_EQ(run_tool("toskavel-make-sample", {(dir_ / "root").string(), (dir_ / "manifest").string()}).status, 0);
    const std::string folder = (dir_ / "root/Scenario/Vale\tCopy").string();
    std::filesystem::copy(dir_ / "root/Scenario/Vale", folder, std::filesystem::copy_options::recursive);
    std::filesystem::create_directory_symlink(folder, dir_ / "root/Scenario/Linked");
    const struct {
        std::string folder;
        std::string said;
        bool named;
    } cases[] = {
        {folder,
         "toskavel: scenario folder '" + (dir_ / "root/Scenario/Vale\\tCopy").string() +
             "': a save cannot record its name (it holds a control character): saves of this game will not name "
             "their scenario\n",
         false},
        {(dir_ / "root/Scenario/Linked").string(), "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string save = (dir_ / "end.sav").string();
        std::filesystem::remove(save);
        const auto child = start({"--scenario", c.folder, "--ai-sides", "2,3,4", "--no-audio", "--save", save});
        const auto status = end(child);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0) << read_file(child.err_path);
        EXPECT_EQ(read_file(child.err_path), "toskavel: renderer=software\n" + c.said);
        EXPECT_EQ(sections_of(read_file(save)).count(10), c.named ? 1u : 0u);
    }
}

TEST(ShellRun, TheKeysTakeNoTurnOnceTheGameIsDecided) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    ScopedEnv render("SDL_RENDER_DRIVER", "software");
    ScopedEnv sound("SDL_AUDIODRIVER", "dummy");
    TempDir dir;
    ASSERT_EQ(run_tool("toskavel-make-sample", {(dir / "root").string(), (dir / "manifest").string()}).status, 0);
    const std::string vale = (dir / "root/Scenario/Vale").string(), save = (dir / "two.sav").string();
    toskavel_two_side::write_save(vale, save);
    auto fs = std::make_unique<toskavel_frontend_session>();
    toskavel_frontend_opts o{};
    o.scenario_dir = vale.c_str();
    o.load_path = save.c_str();
    o.ai_mask_given = 1;
    o.ai_mask = 0x1C;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
    const toskavel_game& g = fs->session.game;
    const int32_t gold = g.sides[1].gold;

    // Right takes Brenn, Return closes its notice, space ends the turn and
    // decides the game; after that every way of ending the turn or moving
    // changes nothing.
    SDL_Keycode keys[] = {SDLK_RIGHT, SDLK_RETURN, SDLK_SPACE, SDLK_SPACE, SDLK_RETURN,
                          SDLK_d,     SDLK_s,      SDLK_b,     SDLK_SPACE, SDLK_UNKNOWN};
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    toskavel_run_config config{};
    config.session = fs.get();
    {
        const AfterTheFirstLook look(dir / "frames", [&] { push_keys(0, keys); });
        EXPECT_EQ(toskavel_engine_run(&config), 0);
    }
    SDL_QuitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS);

    EXPECT_EQ(toskavel_frontend_session_winner(fs.get()), 1);
    EXPECT_EQ(g.cities.cities[toskavel_two_side::kBrenn].owner, 1u);
    EXPECT_EQ(g.sides[2].alive, 0u);
    EXPECT_EQ(g.turn, 2);
    EXPECT_EQ(g.current_side, 1);
    EXPECT_EQ(g.sides[1].gold, gold);  // no turn began: no income
    const toskavel_stack& army = g.stacks.slots[0];
    EXPECT_EQ(army.x, 13);
    EXPECT_EQ(army.y, 1);
    toskavel_frontend_session_close(fs.get());
}

// Vale opened from its folder with the computer on Marrak and Tarn and
// seated as the program seats it: Hollin's turn, no banner.
void open_two_people(const std::string& vale, toskavel_frontend_session* fs, toskavel_seats* seats) {
    toskavel_frontend_opts o{};
    o.scenario_dir = vale.c_str();
    o.seed = 1;
    o.start_gold = 100;
    o.ai_mask_given = 1;
    o.ai_mask = 0x14;
    ASSERT_EQ(toskavel_frontend_session_open(fs, &o), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_frontend_session_seat_people(fs, seats), 1);
    ASSERT_EQ(toskavel_frontend_session_banner_up(fs), 0);
}

// Vale from its scenario with Hollin and Ysolde people and the computer on
// Marrak and Tarn, seated as the program seats it, run on the dummy
// driver: Space ends Hollin's turn, the computer plays Marrak's, and
// Ysolde's first turn waits behind the hand-over banner, which a save
// keeps.
TEST(ShellRun, TwoPeopleHandOverBehindTheBannerFromTheFirstRound) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    ScopedEnv render("SDL_RENDER_DRIVER", "software");
    ScopedEnv sound("SDL_AUDIODRIVER", "dummy");
    TempDir dir;
    ASSERT_EQ(run_tool("toskavel-make-sample", {(dir / "root").string(), (dir / "manifest").string()}).status, 0);
    const std::string vale = (dir / "root/Scenario/Vale").string(), save = (dir / "ysolde.sav").string();
    auto seats = std::make_unique<toskavel_seats>();
    auto fs = std::make_unique<toskavel_frontend_session>();
    ASSERT_NO_FATAL_FAILURE(open_two_people(vale, fs.get(), seats.get()));

    SDL_Keycode keys[] = {SDLK_SPACE, SDLK_UNKNOWN};
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    toskavel_run_config config{};
    config.session = fs.get();
    {
        const AfterTheFirstLook look(dir / "frames", [&] { push_keys(0, keys); });
        EXPECT_EQ(toskavel_engine_run(&config), 0);
    }
    SDL_QuitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS);

    EXPECT_EQ(fs->session.game.turn, 1);
    EXPECT_EQ(fs->session.game.current_side, 3);
    EXPECT_EQ(toskavel_frontend_session_banner_up(fs.get()), 1);
    EXPECT_EQ(seats->active, 3);
    EXPECT_STREQ(seats->seats[3].player_name, "Ysolde");
    ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), save.c_str()), TOSKAVEL_OK);
    toskavel_frontend_session_close(fs.get());

    // Reopened as the program reopens a save with seats.
    auto again = std::make_unique<toskavel_seats>();
    toskavel_seats_init(again.get(), TOSKAVEL_GAME_SIDES);
    toskavel_frontend_opts r{};
    r.scenario_dir = vale.c_str();
    r.load_path = save.c_str();
    r.seats = again.get();
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &r), TOSKAVEL_OK);
    EXPECT_EQ(fs->session.game.current_side, 3);
    EXPECT_EQ(toskavel_frontend_session_banner_up(fs.get()), 1);
    EXPECT_EQ(again->active, 3);
    toskavel_frontend_session_close(fs.get());
}

// Presses that arrive together, as SDL reads them in one go from a quick
// hand, then the end of the run: added at once with the time they were
// read, as SDL stamps them (SDL_PushEvent would stamp each anew).
uint32_t add_burst(uint32_t, void* events) {
    auto* burst = static_cast<std::vector<SDL_Event>*>(events);
    for (SDL_Event& e : *burst) e.common.timestamp = SDL_GetTicks();
    SDL_PeepEvents(burst->data(), static_cast<int>(burst->size()), SDL_ADDEVENT, 0, 0);
    return 0;
}

SDL_Event key_press(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    return e;
}

SDL_Event pad_press(SDL_GameControllerButton button) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = static_cast<uint8_t>(button);
    e.cbutton.state = SDL_PRESSED;
    return e;
}

// A left click at the middle of the 640 x 480 window, on the banner.
SDL_Event banner_click() {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = 320;
    e.button.y = 240;
    return e;
}

// Vale from its scenario with Hollin and Ysolde people and the computer on
// Marrak and Tarn: Hollin ends his turn with a press and, in the same
// burst, makes a second one that would confirm or end a turn. The
// computer plays Marrak and Ysolde's banner goes up, and the second press,
// made before the banner was ever drawn, leaves it up: Ysolde's armies and
// cities stay hidden from Hollin.
TEST(ShellRun, APressMadeBeforeTheBannerWasDrawnLeavesItUp) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    ScopedEnv render("SDL_RENDER_DRIVER", "software");
    ScopedEnv sound("SDL_AUDIODRIVER", "dummy");
    TempDir dir;
    ASSERT_EQ(run_tool("toskavel-make-sample", {(dir / "root").string(), (dir / "manifest").string()}).status, 0);
    const std::string vale = (dir / "root/Scenario/Vale").string();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    const struct {
        const char* name;
        SDL_Event first, second;
    } cases[] = {
        {"Space, Space", key_press(SDLK_SPACE), key_press(SDLK_SPACE)},
        {"Return, Return", key_press(SDLK_RETURN), key_press(SDLK_RETURN)},
        {"Space, Return", key_press(SDLK_SPACE), key_press(SDLK_RETURN)},
        {"Space, keypad Enter", key_press(SDLK_SPACE), key_press(SDLK_KP_ENTER)},
        {"Start, Start", pad_press(SDL_CONTROLLER_BUTTON_START), pad_press(SDL_CONTROLLER_BUTTON_START)},
        {"Start, A", pad_press(SDL_CONTROLLER_BUTTON_START), pad_press(SDL_CONTROLLER_BUTTON_A)},
        {"Space, a click", key_press(SDLK_SPACE), banner_click()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto seats = std::make_unique<toskavel_seats>();
        auto fs = std::make_unique<toskavel_frontend_session>();
        ASSERT_NO_FATAL_FAILURE(open_two_people(vale, fs.get(), seats.get()));

        std::vector<SDL_Event> burst = {c.first, c.second, quit};
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS), 0) << SDL_GetError();
        toskavel_run_config config{};
        config.session = fs.get();
        {
            const AfterTheFirstLook look(dir / c.name, [&] { add_burst(0, &burst); });
            EXPECT_EQ(toskavel_engine_run(&config), 0);
        }
        SDL_QuitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS);

        EXPECT_EQ(fs->session.game.turn, 1);
        EXPECT_EQ(fs->session.game.current_side, 3);
        EXPECT_EQ(toskavel_frontend_session_banner_up(fs.get()), 1) << "the banner came down unseen";
        EXPECT_EQ(toskavel_frontend_session_sprites_hidden(fs.get()), 1) << "Ysolde's armies are shown";
        toskavel_frontend_session_close(fs.get());
    }
}

}  // namespace
