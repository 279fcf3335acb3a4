// The setup screen's run on SDL's dummy video driver, driven by pushed SDL
// events and virtual game controllers, on the sample data root's scenario
// (side records 1..4 active: 1 human by the prefill, 2..4 computer lords;
// rows 0..7 are the seats, 8 same-as-last, 9 start, which has the focus
// first). What it leaves in the caller's seats, session and state folder is
// checked against the Part's rules worked out by hand.
#include "engine/sdl/menus/setup_run.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/start/run_config.h"
#include "engine/sdl/view/shell_services.h"
#include "lib/formats/pcx.h"
#include "lib/frontend/frontend_session.h"
#include "lib/session/seats.h"
#include "tests/engine/sdl/sdl_fixture.h"
#include "tests/engine/sdl/shell_fixture.h"
#include "tests/sample/sample_root.h"
#include "tests/sample/sample_scenario.h"
#include "tests/support/save_bytes.h"

namespace {

using namespace toskavel_test;
namespace fs = std::filesystem;

constexpr int32_t kStartRow = 9;

struct Outcome {
    int32_t result = -1;
    int32_t started = -1;
    int32_t quit = -1;
};

class SetupRun : public SdlPadTest {
  protected:
    static void SetUpTestSuite() {
        // The hidden window never has the focus, without which SDL drops
        // stick movements.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        SdlPadTest::SetUpTestSuite();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS), 0) << SDL_GetError();
        root_ = new TempDir;
        write_sample_root(root_->path() / "root", root_->path() / "manifest");
    }
    static void TearDownTestSuite() {
        toskavel_pcx_free(&toskavel_shell_input_state()->pointer_sprite);
        delete root_;
        root_ = nullptr;
        SdlPadTest::TearDownTestSuite();
    }
    void SetUp() override {
        SdlPadTest::SetUp();
        state_ = std::make_unique<ScopedEnv>("XDG_STATE_HOME", (dir_ / "state").c_str());
        toskavel_shell_input* input = toskavel_shell_input_state();
        input->pointer = toskavel_stick_pointer{320.0f, 240.0f, 320, 240, 0, 0};
        input->last_touch_ms = 0;
        scenario_ = (root_->path() / "root" / kSampleScenarioDir).string();
        data_root_ = (root_->path() / "root").string();
        config_run_ = toskavel_run_config{};
        config_run_.scenario_dir = scenario_.c_str();
        config_run_.data_root = data_root_.c_str();
        session_ = std::make_unique<toskavel_frontend_session>();
    }
    void TearDown() override {
        toskavel_frontend_session_close(session_.get());
        toskavel_pads_close();
        SdlPadTest::TearDown();
    }

    // Runs the screen on the events pushed so far; a closed window ends it
    // after a minute should the events not.
    Outcome run() {
        ShellWindow screen;
        Outcome o;
        {
            const WhenReady guard([] { return false; }, quit_event, 60000);
            o.result =
                toskavel_setup_screen_run(&screen.shell, &config_run_, session_.get(), &seats_, &o.started, &o.quit);
        }
        shown_ = screen.pixels;
        return o;
    }

    fs::path last_setup() const { return dir_ / "state" / "toskavel" / "last_setup.seats"; }

    void write_last_setup(const std::string& seat2_device, const std::string& guid) {
        std::string t = "# toskavel last-setup\nversion=1\nsides=8\ninactive_mode=ignore\n";
        const char* names[8] = {"", "Hollin", "Marrak", "Ysolde", "Tarn", "", "", ""};
        for (int i = 0; i < 8; ++i) {
            const std::string s = "s" + std::to_string(i) + ".";
            const char* type = i == 2 ? "human" : (i >= 1 && i <= 4) ? "ai" : "unused";
            t += s + "type=" + type + "\n" + s + "name=" + names[i] + "\n" + s + "colour=" + std::to_string(i) + "\n" +
                 s + "unused=1\n";
            if (i == 1 || i == 3 || i == 4) t += s + "ai=" + std::to_string(i == 1 ? 2 : i == 3 ? 3 : 1) + "\n";
            if (i == 2)
                t += s + "player=1\n" + s + "pname=Marrak\n" + s + "dev=" + seat2_device + "\n" + s + "guid=" + guid +
                     "\n" + s + "serial=\n" + s + "layout=\n";
        }
        fs::create_directories(last_setup().parent_path());
        write_file(last_setup(), t);
    }

    static TempDir* root_;
    std::string scenario_, data_root_;
    toskavel_run_config config_run_{};
    toskavel_seats seats_{};
    std::unique_ptr<toskavel_frontend_session> session_;
    std::unique_ptr<ScopedEnv> state_;
    std::vector<uint8_t> shown_;
};

TempDir* SetupRun::root_ = nullptr;

const toskavel_seat& seat(const toskavel_seats& s, int i) { return s.seats[i]; }

TEST_F(SetupRun, EscapeCancelsWithTheSeatsPrefilled) {
    key(SDLK_ESCAPE);
    const Outcome o = run();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.started, 0);
    EXPECT_EQ(o.quit, 0);
    EXPECT_EQ(session_->open, 0u);
    ASSERT_EQ(seats_.side_count, 8);
    EXPECT_EQ(seats_.hotseat, 1u);
    EXPECT_EQ(seat(seats_, 0).type, TOSKAVEL_SEAT_UNUSED);
    EXPECT_EQ(seat(seats_, 1).type, TOSKAVEL_SEAT_HUMAN);
    for (int i = 2; i <= 4; ++i) {
        EXPECT_EQ(seat(seats_, i).type, TOSKAVEL_SEAT_AI) << i;
        EXPECT_EQ(seat(seats_, i).ai_level, 2u) << i;
    }
    EXPECT_STREQ(seat(seats_, 2).side_name, "Marrak");
    EXPECT_FALSE(fs::exists(last_setup()));
}

TEST_F(SetupRun, ClosingTheWindowQuitsEvenWithAStartQueuedBehind) {
    quit_event();
    key(SDLK_RETURN);
    const Outcome o = run();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.quit, 1);
    EXPECT_EQ(o.started, 0);
    EXPECT_EQ(session_->open, 0u);
    // The quit flag is optional.
    key(SDLK_ESCAPE);
    ShellWindow screen;
    int32_t started = 7;
    EXPECT_EQ(toskavel_setup_screen_run(&screen.shell, &config_run_, session_.get(), &seats_, &started, nullptr), 0);
    EXPECT_EQ(started, 0);
}

// A press SDL marks as a repeat of a key held down.
void held_key(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = 1;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
}

// A held key's repeats on the screen (START focused) answer nothing: those
// of Return, keypad Enter and Space start no game, and then those of Escape
// do not go back; the presses that follow do.
TEST_F(SetupRun, AHeldKeysRepeatsAnswerNothing) {
    for (const SDL_Keycode k : {SDLK_RETURN, SDLK_KP_ENTER, SDLK_SPACE}) held_key(k);
    key(SDLK_ESCAPE);
    Outcome o = run();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.started, 0);
    EXPECT_EQ(session_->open, 0u);
    held_key(SDLK_ESCAPE);
    key(SDLK_RETURN);
    o = run();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.started, 1);
    EXPECT_EQ(o.quit, 0);
    EXPECT_EQ(session_->open, 1u);
}

TEST_F(SetupRun, EnterOnASideRowStartsAndKeepsTheLastSetupPerUser) {
    const bool shared_before = fs::exists("/tmp/toskavel_last_setup.seats");
    key(SDLK_UP);  // same as last
    key(SDLK_w);   // seat 7
    key(SDLK_RETURN);
    const Outcome o = run();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.started, 1);
    EXPECT_EQ(o.quit, 0);
    EXPECT_EQ(session_->open, 1u);
    EXPECT_EQ(seat(seats_, 1).type, TOSKAVEL_SEAT_HUMAN);
    // The last setup goes to the state folder, private to the user.
    struct stat st {};
    ASSERT_EQ(stat(last_setup().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(last_setup().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string text = read_file(last_setup());
    EXPECT_EQ(text.rfind("# toskavel last-setup\n", 0), 0u);
    EXPECT_NE(text.find("s1.type=human\n"), std::string::npos);
    // Never a fixed name in the shared temporary folder.
    if (!shared_before) {
        EXPECT_FALSE(fs::exists("/tmp/toskavel_last_setup.seats"));
    }
}

// `--setup --scenario` with rules: START says of them what `--scenario`
// says, once, on standard error: without a data root they are not used;
// from the data root, rules that are not there give the placeholder rules,
// and "./Default.rul" is the data root's "Default.rul", which the game's
// saves name so.
TEST_F(SetupRun, StartSaysWhatRulesTheGameIsPlayedWith) {
    const std::string save = (dir_ / "game.sav").string();
    config_run_.save_path = save.c_str();
    const struct {
        const char* what;
        bool root;
        const char* rules;
        std::string err;
        std::string named;
    } cases[] = {
        {"no data root", false, "Default.rul",
         "toskavel: --rules 'Default.rul' is not used: there is no data root to read it from\n", std::string(1, '\0')},
        {"rules that are not there", true, "nothere.rul",
         "toskavel: --rules: cannot read or parse 'nothere.rul': '" + data_root_ +
             "/nothere.rul': No such file or directory; using the placeholder rules\n",
         "\x01"},
        {"the data root's rules after ./", true, "./Default.rul", "",
         "\x01"
         "Default.rul"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        config_run_.data_root = c.root ? data_root_.c_str() : nullptr;
        config_run_.rules_path = c.rules;
        key(SDLK_RETURN);
        testing::internal::CaptureStderr();
        const Outcome o = run();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(o.started, 1);
        ASSERT_EQ(session_->open, 1u);
        ASSERT_EQ(toskavel_frontend_session_save_file(session_.get(), save.c_str()), TOSKAVEL_OK);
        const auto sections = sections_of(read_file(save));
        EXPECT_EQ(sections.count(13) ? sections.at(13) : "none", c.named);
        toskavel_frontend_session_close(session_.get());
    }
}

// A pipe where the line-up is kept: the start says so in the words every
// other writer uses, and the game starts all the same.
TEST_F(SetupRun, KeepingTheLineUpOntoAPipeSaysItIsNoRegularFile) {
    fs::create_directories(last_setup().parent_path());
    ASSERT_EQ(mkfifo(last_setup().c_str(), 0600), 0);
    key(SDLK_RETURN);
    testing::internal::CaptureStderr();
    const Outcome o = run();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.started, 1);
    EXPECT_EQ(err, "toskavel: cannot keep the line-up for SAME AS LAST: '" + last_setup().string() +
                       "': not a regular file\n");
    struct stat st {};
    ASSERT_EQ(lstat(last_setup().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(SetupRun, StartingWithEveryoneComputerMakesTheFirstUsedSeatHuman) {
    key(SDLK_DOWN);   // wraps to seat 0
    key(SDLK_s);      // seat 1
    key(SDLK_RIGHT);  // human -> computer knight
    key(SDLK_KP_ENTER);
    const Outcome o = run();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.started, 1);
    EXPECT_EQ(seat(seats_, 0).type, TOSKAVEL_SEAT_UNUSED);
    EXPECT_EQ(seat(seats_, 1).type, TOSKAVEL_SEAT_HUMAN);
    EXPECT_EQ(seat(seats_, 2).type, TOSKAVEL_SEAT_AI);
}

// A line-up that cannot make a game is the players' to change: the screen
// stays open instead of ending the program. With nobody playing, START
// makes the first side the scenario has a person (not the neutral slot 0,
// which Vale lacks), and one side played is no game: START is refused
// before anything is kept.
TEST_F(SetupRun, StartingWithNobodyPlayingStaysOnTheScreen) {
    key(SDLK_DOWN);  // wraps to seat 0
    key(SDLK_s);     // seat 1: human -> nobody
    key(SDLK_LEFT);
    for (int i = 0; i < 3; ++i) {
        key(SDLK_s);  // seats 2 to 4: lord -> knight -> human -> nobody
        for (int k = 0; k < 3; ++k) key(SDLK_LEFT);
    }
    key(SDLK_KP_ENTER);
    key(SDLK_ESCAPE);
    testing::internal::CaptureStderr();
    const Outcome o = run();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(seat(seats_, 0).type, TOSKAVEL_SEAT_UNUSED);
    EXPECT_EQ(seat(seats_, 1).type, TOSKAVEL_SEAT_HUMAN);
    for (int i = 2; i <= 7; ++i) ASSERT_EQ(seat(seats_, i).type, TOSKAVEL_SEAT_UNUSED) << i;
    EXPECT_EQ(err, "");
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.started, 0);
    EXPECT_EQ(o.quit, 0);
    EXPECT_EQ(session_->open, 0u);
    EXPECT_FALSE(fs::exists(last_setup()));
}

// One side played (Hollin, the others switched off) is refused however
// START is asked for; a second side played starts.
TEST_F(SetupRun, OneSidePlayedIsNoGame) {
    // From START up to seat 2, then seats 2 to 4: lord -> knight -> human
    // -> nobody.
    auto only_hollin = [] {
        for (int k = 0; k < 7; ++k) key(SDLK_UP);
        for (int i = 0; i < 3; ++i) {
            if (i > 0) key(SDLK_DOWN);
            for (int k = 0; k < 3; ++k) key(SDLK_LEFT);
        }
    };
    only_hollin();
    key(SDLK_RETURN);  // START, from seat 4
    key(SDLK_SPACE);   // START again, from the START row
    const int index = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    pad_button(SDL_JoystickGetDeviceInstanceID(index), SDL_CONTROLLER_BUTTON_START);
    click(470, 440);  // the START button
    key(SDLK_ESCAPE);
    testing::internal::CaptureStderr();
    Outcome o = run();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(o.started, 0);
    EXPECT_EQ(session_->open, 0u);
    EXPECT_FALSE(fs::exists(last_setup()));
    ASSERT_EQ(seat(seats_, 1).type, TOSKAVEL_SEAT_HUMAN);
    for (int i = 2; i <= 4; ++i) ASSERT_EQ(seat(seats_, i).type, TOSKAVEL_SEAT_UNUSED) << i;
    // Tarn back as a knight: two sides, and the game starts.
    only_hollin();
    key(SDLK_RIGHT);  // nobody -> human
    key(SDLK_RIGHT);  // human -> knight
    key(SDLK_RETURN);
    o = run();
    EXPECT_EQ(o.started, 1);
    EXPECT_EQ(session_->open, 1u);
    EXPECT_EQ(seat(seats_, 1).type, TOSKAVEL_SEAT_HUMAN);
}

// A side the scenario lacks (Vale has sides 1 to 4) cannot be given a
// player by any input: it stays unused, and the screen shows it as before.
TEST_F(SetupRun, ASideTheScenarioLacksCannotBePlayed) {
    key(SDLK_ESCAPE);
    run();
    const toskavel_seats before = seats_;
    const std::vector<uint8_t> picture = shown_;
    // SIDE 6 (slot 5: right column, second row) clicked on its kind box
    // (255, 184, 45 x 44) and on its panel, three times each.
    for (int i = 0; i < 3; ++i) click(270, 200);
    for (int i = 0; i < 3; ++i) click(380, 240);
    key(SDLK_RIGHT);
    key(SDLK_LEFT);
    key(SDLK_SPACE);
    key(SDLK_DOWN);  // slot 6
    key(SDLK_d);
    key(SDLK_a);
    const int index = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    pad_button(id, SDL_CONTROLLER_BUTTON_DPAD_DOWN);   // slot 7
    pad_button(id, SDL_CONTROLLER_BUTTON_A);           // cycle
    pad_button(id, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);  // cycle
    pad_button(id, SDL_CONTROLLER_BUTTON_DPAD_DOWN);   // same as last
    pad_button(id, SDL_CONTROLLER_BUTTON_DPAD_DOWN);   // START: focus as at first
    key(SDLK_ESCAPE);
    const Outcome o = run();
    EXPECT_EQ(o.started, 0);
    for (int k : {0, 5, 6, 7}) EXPECT_EQ(seat(seats_, k).type, TOSKAVEL_SEAT_UNUSED) << k;
    // The pad is registered now; the seats are otherwise as they were.
    toskavel_seats after = seats_;
    std::memcpy(after.pads, before.pads, sizeof after.pads);
    after.next_arrival = before.next_arrival;
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(picture, shown_);
}

// The line-up kept from a game on Vale (sides 1 to 4) put onto Crag (sides
// 1 and 5), and back: a side the last game lacked keeps what the screen
// showed, here the prefill's computer lords.
TEST_F(SetupRun, SameAsLastAcrossScenariosKeepsTheSidesTheLastGameLacked) {
    const std::string vale = scenario_;
    const std::string crag = (root_->path() / "root" / "Scenario" / "Crag").string();
    key(SDLK_RETURN);
    ASSERT_EQ(run().started, 1);
    toskavel_frontend_session_close(session_.get());

    config_run_.scenario_dir = crag.c_str();
    key(SDLK_UP);
    key(SDLK_RETURN);  // same as last
    key(SDLK_ESCAPE);
    run();
    EXPECT_EQ(seat(seats_, 1).type, TOSKAVEL_SEAT_HUMAN);
    EXPECT_EQ(seat(seats_, 5).type, TOSKAVEL_SEAT_AI);
    EXPECT_EQ(seat(seats_, 5).ai_level, 2u);
    for (int k : {0, 2, 3, 4, 6, 7}) EXPECT_EQ(seat(seats_, k).type, TOSKAVEL_SEAT_UNUSED) << k;
    key(SDLK_UP);
    key(SDLK_RETURN);
    key(SDLK_RETURN);  // START on Crag
    ASSERT_EQ(run().started, 1);
    // The game started plays the two sides the screen showed, each with its
    // city, and none of Crag's cities belongs to a side that does not play.
    const toskavel_game& crag_game = session_->session.game;
    for (int32_t side = 1; side <= 7; ++side) {
        const bool plays = side == 1 || side == 5;
        EXPECT_EQ(crag_game.sides[side].alive, plays ? 1u : 0u) << side;
        EXPECT_EQ(toskavel_game_side_city_count(&crag_game, side), plays ? 1 : 0) << side;
    }
    toskavel_frontend_session_close(session_.get());

    config_run_.scenario_dir = vale.c_str();
    key(SDLK_UP);
    key(SDLK_RETURN);
    key(SDLK_ESCAPE);
    run();
    EXPECT_EQ(seat(seats_, 1).type, TOSKAVEL_SEAT_HUMAN);
    for (int k = 2; k <= 4; ++k) {
        EXPECT_EQ(seat(seats_, k).type, TOSKAVEL_SEAT_AI) << k;
        EXPECT_EQ(seat(seats_, k).ai_level, 2u) << k;
    }
}

TEST_F(SetupRun, SameAsLastWithoutAFileChangesNothing) {
    key(SDLK_UP);  // same-as-last row
    key(SDLK_ESCAPE);
    run();
    const toskavel_seats before = seats_;
    const std::vector<uint8_t> picture = shown_;
    key(SDLK_UP);
    key(SDLK_RETURN);  // same as last, no file
    key(SDLK_ESCAPE);
    const Outcome o = run();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.started, 0);
    EXPECT_EQ(std::memcmp(&before, &seats_, sizeof before), 0);
    EXPECT_EQ(picture, shown_);  // same focus, same seats on screen
    EXPECT_FALSE(fs::exists(last_setup()));
}

TEST_F(SetupRun, SameAsLastLoadsTheFileAndMovesToStart) {
    write_last_setup("kmt", "");
    key(SDLK_UP);
    key(SDLK_SPACE);  // select on the same-as-last row
    key(SDLK_ESCAPE);
    Outcome o = run();
    EXPECT_EQ(o.started, 0);
    EXPECT_EQ(seat(seats_, 1).type, TOSKAVEL_SEAT_AI);
    EXPECT_EQ(seat(seats_, 1).ai_level, 2u);
    EXPECT_EQ(seat(seats_, 2).type, TOSKAVEL_SEAT_HUMAN);
    EXPECT_EQ(seat(seats_, 2).device, TOSKAVEL_DEVICE_KMT);
    EXPECT_EQ(seat(seats_, 3).ai_level, 3u);
    EXPECT_EQ(seat(seats_, 4).ai_level, 1u);
    EXPECT_EQ(seats_.hotseat, 1u);
    // Loaded again and again; each time the focus lands on START.
    key(SDLK_UP);
    key(SDLK_SPACE);
    key(SDLK_UP);
    key(SDLK_SPACE);
    key(SDLK_RETURN);
    o = run();
    EXPECT_EQ(o.started, 1);
    EXPECT_EQ(seat(seats_, 2).type, TOSKAVEL_SEAT_HUMAN);
    EXPECT_EQ(session_->open, 1u);
}

// A seat of a last-setup text: its type ("human", "ai", "unused"), name and,
// for the computer, its strength.
struct LastSeat {
    const char* type;
    const char* name;
    int level;
};

std::string last_setup_text(const std::vector<LastSeat>& seats) {
    std::string t =
        "# toskavel last-setup\nversion=1\nsides=" + std::to_string(seats.size()) + "\ninactive_mode=ignore\n";
    int player = 0;
    for (size_t i = 0; i < seats.size(); ++i) {
        const std::string s = "s" + std::to_string(i) + ".";
        t += s + "type=" + seats[i].type + "\n" + s + "name=" + seats[i].name + "\n" + s +
             "colour=" + std::to_string(i) + "\n" + s + "unused=1\n";
        if (std::string(seats[i].type) == "ai") t += s + "ai=" + std::to_string(seats[i].level) + "\n";
        if (std::string(seats[i].type) == "human")
            t +=
                s + "player=" + std::to_string(++player) + "\n" + s + "pname=" + seats[i].name + "\n" + s + "dev=kmt\n";
    }
    return t;
}

// Who plays a slot: 0 nobody, 1 a person, 2..4 the computer at strength 1..3.
int slot_kind(const toskavel_seat& s) {
    if (s.type == TOSKAVEL_SEAT_HUMAN) return 1;
    return s.type == TOSKAVEL_SEAT_AI ? 1 + static_cast<int>(s.ai_level) : 0;
}

// The line-up kept from a game of another scenario goes onto this
// scenario's sides (1 to 4) by slot; names and sides stay this scenario's,
// and the game that starts is the one the screen showed.
TEST_F(SetupRun, SameAsLastFromAnotherScenarioGoesOnBySlot) {
    const char* names[8] = {"", "Hollin", "Marrak", "Ysolde", "Tarn", "", "", ""};
    struct Case {
        const char* what;
        std::vector<LastSeat> last;
        int shown[8];   // slot kinds on the screen after SAME AS LAST
        int played[8];  // slot kinds the game starts with (START makes someone human)
    } cases[] = {
        {"three sides, people on slots 0 and 2",
         {{"human", "Avar", 0}, {"ai", "Bryn", 3}, {"human", "Cael", 0}},
         {0, 4, 1, 3, 3, 0, 0, 0},
         {0, 4, 1, 3, 3, 0, 0, 0}},
        {"eight sides, the person on slot 0 which this scenario lacks",
         {{"human", "Avar", 0},
          {"ai", "Bryn", 1},
          {"ai", "Cael", 3},
          {"unused", "Dorn", 0},
          {"ai", "Eira", 2},
          {"human", "Fenn", 0},
          {"ai", "Gald", 1},
          {"ai", "Hest", 1}},
         {0, 2, 4, 0, 3, 0, 0, 0},
         {0, 1, 4, 0, 3, 0, 0, 0}},
        {"two sides, nobody on slot 1",
         {{"ai", "Avar", 2}, {"unused", "Bryn", 0}},
         {0, 0, 3, 3, 3, 0, 0, 0},
         {0, 0, 1, 3, 3, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(last_setup().parent_path());
        write_file(last_setup(), last_setup_text(c.last));
        // What the screen shows after SAME AS LAST.
        key(SDLK_UP);
        key(SDLK_RETURN);
        key(SDLK_ESCAPE);
        Outcome o = run();
        EXPECT_EQ(o.started, 0);
        EXPECT_EQ(seats_.side_count, 8);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(slot_kind(seat(seats_, k)), c.shown[k]) << "slot " << k;
            EXPECT_STREQ(seat(seats_, k).side_name, names[k]) << "slot " << k;
            EXPECT_EQ(seat(seats_, k).colour, k) << "slot " << k;
        }
        // The same again, then START: every side of the game is played as
        // the screen said, by the slot of its colour.
        write_file(last_setup(), last_setup_text(c.last));
        key(SDLK_UP);
        key(SDLK_RETURN);
        key(SDLK_RETURN);
        o = run();
        ASSERT_EQ(o.started, 1);
        int sides_played = 0;
        for (int side = 1; side < seats_.side_count; ++side) {
            const toskavel_seat& s = seat(seats_, side);
            if (s.type == TOSKAVEL_SEAT_UNUSED) continue;
            ++sides_played;
            ASSERT_GE(s.colour, 0);
            ASSERT_LT(s.colour, 8);
            EXPECT_EQ(slot_kind(s), c.played[s.colour]) << "side " << side;
            EXPECT_STREQ(s.side_name, names[s.colour]) << "side " << side;
            EXPECT_EQ((session_->ai_mask >> side) & 1u, s.type == TOSKAVEL_SEAT_AI ? 1u : 0u) << "side " << side;
        }
        int slots_played = 0;
        for (int k : c.played) slots_played += k != 0;
        EXPECT_EQ(sides_played, slots_played);
        toskavel_frontend_session_close(session_.get());
    }
}

TEST_F(SetupRun, MouseAndTouch) {
    // Seat 2's kind box (left column, third row: 45, 290, 45 x 44), then a
    // finger on seat 3's (45, 395) that the touch-made mouse click repeats,
    // then CANCEL (457, 393).
    click(60, 300);
    finger(60, 400);
    click(60, 400, SDL_TOUCH_MOUSEID);
    click(470, 400);
    const Outcome o = run();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.started, 0);
    EXPECT_EQ(o.quit, 0);
    EXPECT_EQ(seat(seats_, 2).ai_level, 3u);  // lord -> overlord
    EXPECT_EQ(seat(seats_, 3).type, TOSKAVEL_SEAT_AI);
    EXPECT_EQ(seat(seats_, 3).ai_level, 3u);  // once, not twice (unused)
    // The real mouse shows the pointer where it clicked last.
    const toskavel_stick_pointer& p = toskavel_shell_input_state()->pointer;
    EXPECT_EQ(p.visible, 1u);
    EXPECT_EQ(p.x, 470);
    EXPECT_EQ(p.y, 400);
    // A finger (past the 60 ms after the last one) hides it; a point
    // outside every row does nothing.
    SDL_Delay(70);
    finger(5, 5);
    quit_event();
    run();
    EXPECT_EQ(p.visible, 0u);
}

TEST_F(SetupRun, PadButtonsNavigateCycleAndGoBack) {
    const int index = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    pad_button(id, SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // seat 0
    pad_button(id, SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // seat 1
    pad_button(id, SDL_CONTROLLER_BUTTON_A);          // human -> knight
    pad_button(id, SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // seat 2
    pad_button(id, SDL_CONTROLLER_BUTTON_DPAD_LEFT);  // lord -> knight
    pad_button(id, SDL_CONTROLLER_BUTTON_B);
    const Outcome o = run();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.started, 0);
    EXPECT_EQ(seat(seats_, 1).type, TOSKAVEL_SEAT_AI);
    EXPECT_EQ(seat(seats_, 1).ai_level, 1u);
    EXPECT_EQ(seat(seats_, 2).ai_level, 1u);
    // The controller was registered with its GUID.
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    ASSERT_EQ(toskavel_seats_pad_count(&seats_), 1);
    EXPECT_STREQ(seats_.pads[0].guid, guid);
    EXPECT_EQ(seats_.pads[0].instance, id);
}

TEST_F(SetupRun, PadStartStartsFromAnyRow) {
    const int index = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    pad_button(id, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    pad_button(id, SDL_CONTROLLER_BUTTON_START);
    const Outcome o = run();
    EXPECT_EQ(o.started, 1);
}

// A human seat on a controller that goes away waits for it, and takes the
// controller that comes (back) with its GUID, whatever its instance.
TEST_F(SetupRun, SeatWaitsForItsControllerAndRebindsByGuid) {
    const int first = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    const SDL_JoystickID first_id = SDL_JoystickGetDeviceInstanceID(first);
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(first), guid, sizeof guid);
    write_last_setup("controller", guid);

    key(SDLK_UP);
    key(SDLK_RETURN);  // same as last: seat 2 on the connected controller
    key(SDLK_ESCAPE);
    run();
    EXPECT_EQ(seat(seats_, 2).device, TOSKAVEL_DEVICE_PAD);
    EXPECT_EQ(seat(seats_, 2).pad, first_id);
    EXPECT_EQ(seat(seats_, 2).conn, TOSKAVEL_CONN_OK);

    key(SDLK_UP);
    key(SDLK_RETURN);
    device_event(SDL_CONTROLLERDEVICEREMOVED, first_id);
    key(SDLK_ESCAPE);
    run();
    EXPECT_EQ(seat(seats_, 2).pad, TOSKAVEL_PAD_NONE);
    EXPECT_EQ(seat(seats_, 2).conn, TOSKAVEL_CONN_WAITING);

    // Blocked while it waits: start redraws and stays.
    key(SDLK_UP);
    key(SDLK_RETURN);
    device_event(SDL_CONTROLLERDEVICEREMOVED, first_id);
    key(SDLK_RETURN);  // start blocked
    key(SDLK_ESCAPE);
    const Outcome blocked = run();
    EXPECT_EQ(blocked.started, 0);

    // The same kind of controller plugged in again has a new instance.
    SDL_JoystickDetachVirtual(first);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const int second = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    const SDL_JoystickID second_id = SDL_JoystickGetDeviceInstanceID(second);
    ASSERT_NE(second_id, first_id);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    key(SDLK_UP);
    key(SDLK_RETURN);
    device_event(SDL_CONTROLLERDEVICEREMOVED, second_id);
    device_event(SDL_CONTROLLERDEVICEADDED, second);
    key(SDLK_RETURN);  // starts: the seat has its controller again
    const Outcome o = run();
    EXPECT_EQ(seat(seats_, 2).pad, second_id);
    EXPECT_EQ(seat(seats_, 2).conn, TOSKAVEL_CONN_OK);
    EXPECT_EQ(o.started, 1);
}

// While a stick is held the pointer glides without any further event; the
// loop wakes every 16 ms for it.
TEST_F(SetupRun, HeldStickMovesThePointerWithoutEvents) {
    const int index = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767), 0);
    const toskavel_stick_pointer& p = toskavel_shell_input_state()->pointer;
    // Full deflection moves 360 px a second; one step alone would be at
    // most 18. The window closes once the pointer is well past that.
    const WhenReady stop([&] { return p.x > 320 + 60; }, quit_event);
    const Outcome o = run();
    SDL_JoystickClose(stick);
    EXPECT_EQ(o.quit, 1);
    EXPECT_GT(p.x, 320 + 60);
    EXPECT_EQ(p.y, 240);
    EXPECT_EQ(p.visible, 1u);
}

TEST_F(SetupRun, FailuresArePrintedAndReturnOne) {
    const std::string missing = (dir_ / "nowhere").string();
    config_run_.scenario_dir = missing.c_str();
    testing::internal::CaptureStderr();
    Outcome o = run();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.started, 0);
    EXPECT_EQ(o.quit, 0);
    EXPECT_EQ(err, "toskavel: --setup: cannot open scenario '" + missing + "': No such file or directory\n");

    // A scenario whose side records cannot seat a game.
    const fs::path copy = dir_ / "Lonely";
    fs::copy(scenario_, copy, fs::copy_options::recursive);
    for (const auto& e : fs::directory_iterator(copy))
        if (e.path().filename().string() == "Sides.DAT") fs::remove(e.path());
    const std::string lonely = copy.string();
    config_run_.scenario_dir = lonely.c_str();
    testing::internal::CaptureStderr();
    o = run();
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(o.result, 1);
    const std::string no_sides = "SIDES.DAT prefill failed: '" + lonely + "/SIDES.DAT': No such file or directory";
    EXPECT_EQ(err, "toskavel: --setup: " + no_sides + "\n");

    // Picked in the menus, which take the reason to say it themselves.
    ShellWindow screen;
    char failure[4600] = "x";
    int32_t started = -1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(toskavel_setup_screen_run(&screen.shell, &config_run_, session_.get(), &seats_, &started, nullptr,
                                        failure, sizeof failure),
              1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(std::string(failure), no_sides);
    EXPECT_EQ(started, 0);

    // A session that does not open (a computer strength past the last).
    config_run_.scenario_dir = scenario_.c_str();
    const auto difficulty = config_run_.ai_difficulty;
    config_run_.ai_difficulty = 4;
    key(SDLK_RETURN);
    testing::internal::CaptureStderr();
    o = run();
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.started, 0);
    EXPECT_EQ(err, "toskavel: --setup: cannot start game: '" + scenario_ + "': invalid data\n");
    key(SDLK_RETURN);
    testing::internal::CaptureStderr();
    EXPECT_EQ(toskavel_setup_screen_run(&screen.shell, &config_run_, session_.get(), &seats_, &started, nullptr,
                                        failure, sizeof failure),
              1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(std::string(failure), "cannot start game: '" + scenario_ + "': invalid data");

    // A scenario whose city file is cut short: the start names it.
    config_run_.ai_difficulty = difficulty;
    const fs::path cut = dir_ / "Cut";
    fs::copy(scenario_, cut, fs::copy_options::recursive);
    fs::resize_file(cut / "CITY.DAT", 3);
    const std::string cut_dir = cut.string();
    config_run_.scenario_dir = cut_dir.c_str();
    key(SDLK_RETURN);
    testing::internal::CaptureStderr();
    o = run();
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.started, 0);
    EXPECT_EQ(err, "toskavel: --setup: cannot start game: '" + cut_dir + "': invalid data: '" + cut_dir +
                       "/CITY.DAT': truncated input\n");
}

// Seven people on a scenario of eight sides make no game (six at most): the
// screen says so and stays, under --setup when that asked for it.
TEST_F(SetupRun, ALineUpThatMakesNoGameIsSaidAndTheScreenStays) {
    SampleScenario all = sample_scenario();
    for (size_t k = 0; k < 8; ++k) {
        all.sides[k].active = 1;
        if (all.sides[k].name.empty()) all.sides[k].name = "Side" + std::to_string(k);
    }
    Bytes sides;
    for (const auto& side : all.sides) sides.raw(scn_side_record(side));
    const fs::path eight = dir_ / "Eight";
    fs::copy(scenario_, eight, fs::copy_options::recursive);
    write_file(eight / "Sides.DAT", sides.vec());
    const std::string path = eight.string();
    config_run_.scenario_dir = path.c_str();
    auto seven_people = [] {
        // START row 9 up to seat 1; seats 1 to 6: lord -> knight -> person.
        for (int k = 0; k < 8; ++k) key(SDLK_UP);
        for (int i = 0; i < 6; ++i) {
            if (i > 0) key(SDLK_DOWN);
            key(SDLK_LEFT);
            key(SDLK_LEFT);
        }
        key(SDLK_RETURN);
        key(SDLK_ESCAPE);
    };
    seven_people();
    testing::internal::CaptureStderr();
    Outcome o = run();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "toskavel: --setup: cannot build setup from seats: invalid data\n");
    EXPECT_EQ(toskavel_seats_human_count(&seats_), 7);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.started, 0);
    EXPECT_EQ(session_->open, 0u);

    seven_people();
    ShellWindow screen;
    char failure[4600] = "x";
    testing::internal::CaptureStderr();
    EXPECT_EQ(toskavel_setup_screen_run(&screen.shell, &config_run_, session_.get(), &seats_, &o.started, &o.quit,
                                        failure, sizeof failure),
              0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "toskavel: cannot build setup from seats: invalid data\n");
    EXPECT_EQ(failure[0], '\0');
    EXPECT_EQ(o.started, 0);
}

}  // namespace
