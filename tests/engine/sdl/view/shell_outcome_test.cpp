// What a HUD action changes reaches the screen: in the engine's window under
// Xvfb, after a ruin search and after a bribe the window is compared with
// the picture the game draws from scratch once the window is unmapped and
// mapped again (which redraws the whole frame).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/view/gameview.h"
#include "lib/draw/fb.h"
#include "lib/formats/scenario.h"
#include "lib/frontend/frontend_session.h"
#include "lib/mechanics/city.h"
#include "lib/mechanics/stack.h"
#include "lib/session/newgame_setup.h"
#include "lib/session/seats.h"
#include "lib/session/session.h"
#include "tests/engine/sdl/banner_read.h"
#include "tests/engine/sdl/view/shell_window_fixture.h"
#include "tests/engine/sdl/view/two_side_game.h"
#include "tests/support/game_state_text.h"
#include "tests/support/save_bytes.h"
#include "tests/support/started_game.h"

namespace {

using namespace toskavel_shell_window;

// Vale saved on side 1's first turn with its only stack on the ruin Old
// Henge at (6, 9).
void write_ruin_save(const std::string& vale, const std::string& path) {
    auto fs = std::make_unique<toskavel_frontend_session>();
    toskavel_frontend_opts o{};
    o.scenario_dir = vale.c_str();
    o.seed = 7;
    o.ai_mask_given = 1;
    o.ai_mask = 0x1C;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
    toskavel_game& g = fs->session.game;
    toskavel_stack_pool_init(&g.stacks);
    g.current_side = 1;
    const int32_t s = toskavel_stack_spawn(&g.stacks, 1, 6, 9, 0);
    ASSERT_EQ(s, 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(toskavel_stack_add_unit(&g.stacks.slots[s], {12, 12, 0, 0}), TOSKAVEL_OK);
    g.sides[1].gold = 5000;  // enough for any bribe
    ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
    toskavel_frontend_session_close(fs.get());
}

// Vale set up for hot-seat and saved at Hollin's first banner: Hollin and
// Marrak people, Ysolde and Tarn the computer.
void write_hotseat_save(const std::string& vale, const std::string& path) {
    toskavel_newgame_setup setup{};
    ASSERT_NO_FATAL_FAILURE(toskavel_test::choose_sides(
        vale, {TOSKAVEL_SLOT_HUMAN, TOSKAVEL_SLOT_HUMAN, TOSKAVEL_SLOT_AI_LORD, TOSKAVEL_SLOT_AI_OVERLORD}, &setup));
    toskavel_test::StartedGame game;
    ASSERT_NO_FATAL_FAILURE(toskavel_test::start_game(&game, vale, setup, 7));
    ASSERT_EQ(game.seats->hotseat, 1u);
    ASSERT_EQ(toskavel_frontend_session_save_file(game.fs.get(), path.c_str()), TOSKAVEL_OK);
    toskavel_frontend_session_close(game.fs.get());
}

// Vale set up with Hollin and Marrak people, Ysolde and Tarn the computer
// (AI:KNIGHT, AI:OVERLORD), saved on Tarn's turn as toskavel-scn stops a
// game between two side-turns. Hollin's side name goes to `hollin`.
void write_tarns_turn(const std::string& vale, const std::string& path, std::string* hollin) {
    toskavel_newgame_setup setup{};
    ASSERT_NO_FATAL_FAILURE(toskavel_test::choose_sides(
        vale, {TOSKAVEL_SLOT_HUMAN, TOSKAVEL_SLOT_HUMAN, TOSKAVEL_SLOT_AI_KNIGHT, TOSKAVEL_SLOT_AI_OVERLORD}, &setup));
    toskavel_test::StartedGame game;
    ASSERT_NO_FATAL_FAILURE(toskavel_test::start_game(&game, vale, setup, 7));
    toskavel_frontend_session* fs = game.fs.get();
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(toskavel_session_end_turn(&fs->session), -1);
        toskavel_game_begin_turn(&fs->session.game);
    }
    ASSERT_EQ(fs->session.game.current_side, 4);
    *hollin = game.seats->seats[1].side_name;
    ASSERT_EQ(toskavel_frontend_session_save_file(fs, path.c_str()), TOSKAVEL_OK);
    toskavel_frontend_session_close(fs);
}

// The bytes of the save's section of that type, from its directory; empty
// when it has none.
std::string section_bytes(const std::string& file, uint32_t type) {
    const auto u = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(file.at(at + static_cast<size_t>(i)));
        return v;
    };
    for (uint32_t e = 0; e < u(6, 2); ++e) {
        const size_t entry = 8 + 42 * static_cast<size_t>(e);
        if (u(entry, 2) == type) return file.substr(u(entry + 2, 4), u(entry + 6, 4));
    }
    return "";
}

class ShellOutcome : public ShellWindow {
  protected:
    // The framed screen's message line, from (58, 465) to the key hints at
    // x 302, reads the text: every pixel of the text's glyphs in the HUD's
    // gold, none of the line's other pixels.
    // Up to `end`: the key hints' place (302), or the side panel's (528).
    bool line_reads(const Shot& s, const std::string& text, int end = 302) const {
        const Rgb gold = screen({255, 220, 100});
        std::vector<uint8_t> glyphs(640 * 480, 0);
        toskavel_hud_font_text(glyphs.data(), 640, 480, 0, 58, 465, text.c_str(), 1);
        for (int y = 465; y < 472; ++y)
            for (int x = 58; x < end; ++x) {
                const bool ink = glyphs[static_cast<size_t>(y * 640 + x)] != 0;
                if ((frame_px(s, x, y) == gold) != ink) return false;
            }
        return true;
    }
    // Starts the game on Vale (the computer playing sides 2 to 4) with its
    // standard output and error both going into descriptor fd; waits for its
    // window.
    void start_into(int fd, const std::vector<std::string>& extra) {
        std::vector<std::string> argv = {tool_path("toskavel"), "--scenario", vale(),
                                         "--ai-sides",          "2,3,4",      "--no-audio"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        game_ = spawn_into(argv, game_env(), dir_.path(), fd, fd);
        id_ = x_->window("toskavel", std::chrono::seconds(30));
        ASSERT_FALSE(id_.empty()) << diagnose(*x_, game_);
    }
    // LOAD GAME in the menus on the data root, on the save named by --save:
    // two down from NEW SCENARIO, Enter opens the load screen, Space loads.
    void load_game(const std::string& path) {
        game_ = spawn({tool_path("toskavel"), "--data", (*root_ / "root").string(), "--save", path, "--no-audio"},
                      {"DISPLAY=" + x_->display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software",
                       "SDL_AUDIODRIVER=dummy", "XDG_CACHE_HOME=" + (dir_ / "cache").string(), kNoLeakCheck},
                      dir_.path(), "game");
        id_ = x_->window("toskavel", std::chrono::seconds(30));
        ASSERT_FALSE(id_.empty()) << diagnose(*x_, game_);
        for (const char* key : {"Down", "Down", "Return", "space"}) x_->key(id_, key);
    }
    // The window as it stands, and as the game draws it whole.
    void expect_whole(const std::string& name) {
        const Shot shown = settled();
        x_->x("xdotool windowunmap --sync " + id_ + " windowmap --sync " + id_);
        const Shot fresh = settled();
        save(shown, name + "-shown");
        save(fresh, name + "-fresh");
        ASSERT_EQ(shown.width, fresh.width);
        ASSERT_EQ(shown.height, fresh.height);
        EXPECT_EQ(changed(shown, fresh, 0, 0, 640, 480), 0) << name << ": the window kept a stale picture";
    }
};

TEST_F(ShellOutcome, TheWindowShowsWhatEachOutcomeChanged) {
    const std::string save_path = (dir_ / "ruin.sav").string();
    write_ruin_save(vale(), save_path);
    const std::string end_path = (dir_ / "end.sav").string();
    start({"--load", save_path, "--save", end_path});
    first_frame();
    const Shot before = settled();
    // The selected stack stands on its unsearched ruin (the view centred on
    // it: tile (6, 9) at frame (240..287, 232..279)): "s" asks for the
    // search, Return searches. Keys alone, as a keyboard player does it.
    x_->key(id_, "s");
    x_->key(id_, "Return");
    expect_whole("search");
    EXPECT_GT(changed(before, settled(), 240, 232, 48, 48), 0) << "the ruin looks as before";
    // A bribe paid: "b" opens the dialog, Return pays.
    x_->key(id_, "b");
    x_->key(id_, "Return");
    expect_whole("bribe");
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);

    // The search did happen.
    auto fs = std::make_unique<toskavel_frontend_session>();
    ASSERT_NO_FATAL_FAILURE(toskavel_two_side::load_save(fs.get(), vale(), end_path));
    EXPECT_EQ(toskavel_ruin_search_done(&fs->ruins_searched, 0), 1);
    EXPECT_LT(fs->session.game.sides[1].gold, 5000);
    toskavel_frontend_session_close(fs.get());
}

// A hot-seat save loaded straight from its scenario folder and quit at
// once is written with its seats as they were: its people, names, computer
// levels and hot-seat, whatever --ai-sides says.
TEST_F(ShellOutcome, ALoadedGameIsSavedWithItsSeats) {
    const std::string save_path = (dir_ / "hotseat.sav").string();
    write_hotseat_save(vale(), save_path);
    const std::string seats = section_bytes(read_file(save_path), 7);
    ASSERT_FALSE(seats.empty());
    const std::string end_path = (dir_ / "end.sav").string();
    start_on(vale(), "3,4", {"--load", save_path, "--save", end_path});
    first_frame();
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    const std::string end = read_file(end_path);
    EXPECT_EQ(section_bytes(end, 7), seats);
}

// A game started straight from the scenario folder, quit at once, is saved
// with who plays each side at which level: the computer on the sides of
// --ai-sides at --ai-difficulty (every side, at 1, without them), a person
// on the others; loaded without the options, the save's seats still say so.
TEST_F(ShellOutcome, AScenarioGameIsSavedWithWhoPlaysIt) {
    const std::string first = (dir_ / "first.sav").string(), second = (dir_ / "second.sav").string(),
                      plain = (dir_ / "plain.sav").string();
    const struct {
        std::vector<std::string> options;
        std::string save;
        const char* expected;
    } cases[] = {
        {{"--ai-sides", "2,3,4", "--ai-difficulty", "3", "--save", first}, first, "- P C3 C3 C3 - - -"},
        {{"--load", first, "--save", second}, second, "- P C3 C3 C3 - - -"},
        {{"--save", plain}, plain, "- C1 C1 C1 C1 - - -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.save);
        // A server of its own for each game, so that no window of the game
        // before can be taken for this one's.
        if (&c != &cases[0]) {
            x_ = std::make_unique<Xvfb>(kScreenWidth, kScreenHeight, dir_ / "xvfb.log");
            ASSERT_FALSE(x_->display().empty());
            ASSERT_TRUE(x_->manage()) << x_->state();
            rest_pointer();
        }
        start_with(vale(), c.options);
        first_frame();
        const auto status = quit();
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0);
        game_ = {};
        EXPECT_EQ(toskavel_test::seat_line(read_file(c.save)), c.expected);
    }
}

// A save standing on Tarn's turn, the computer's, opened straight from the
// scenario folder: the computer plays that turn at once, and the window
// shows Hollin's turn of round 2, not Tarn's.
TEST_F(ShellOutcome, ALoadedGameOnTheComputersTurnOpensOnThePersonsNext) {
    const std::string save_path = (dir_ / "tarn.sav").string();
    std::string hollin;
    write_tarns_turn(vale(), save_path, &hollin);
    ASSERT_FALSE(hollin.empty());
    start_on(vale(), "3,4", {"--load", save_path});
    first_frame();
    const Shot shown = settled();
    save(shown, "hollins-turn");
    EXPECT_TRUE(turn_line_reads(shown, hollin + "  TURN 2")) << "the turn line is not Hollin's of round 2";
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

// F5 that cannot save says so in the status line (the framed screen's
// message line at frame (58, 465), in the HUD's gold), with the system's
// reason; once the path can take the save, F5 saves without a word and the
// line is as it was.
TEST_F(ShellOutcome, AFailedSaveShowsItsReason) {
    const std::filesystem::path save_path = dir_ / "folder.sav";
    start({"--save", save_path.string()});
    first_frame();
    // A folder where the save goes, made once the game is under way (one
    // there at the start is refused before the game opens).
    std::filesystem::create_directory(save_path);
    const Shot before = settled();
    // Every pixel of the text in gold, none of the line after it.
    const auto shows_note = [&](const Shot& s) { return line_reads(s, "SAVE FAILED: IS A DIRECTORY"); };
    ASSERT_FALSE(shows_note(before));
    x_->key(id_, "F5");
    const auto noted = grab_until([&] { return grab(); }, shows_note, std::chrono::seconds(20));
    ASSERT_TRUE(noted && shows_note(*noted)) << "the status line never told of the failed save";
    save(*noted, "save-failed");
    EXPECT_EQ(changed(before, *noted, 0, 0, 640, 460), 0) << "only the message line changes";
    const std::string told = "toskavel: cannot write save '" + save_path.string() + "': Is a directory\n";
    EXPECT_NE(read_file(game_.err_path).find(told), std::string::npos) << read_file(game_.err_path);

    // The folder goes: F5 now saves, silently, and the line is as before.
    std::filesystem::remove(save_path);
    x_->key(id_, "F5");
    const auto cleared =
        grab_until([&] { return grab(); }, [&](const Shot& s) { return changed(before, s, 0, 0, 640, 480) == 0; },
                   std::chrono::seconds(20));
    ASSERT_TRUE(cleared && changed(before, *cleared, 0, 0, 640, 480) == 0)
        << "the note stayed after a save that worked";
    save(*cleared, "save-worked");
    EXPECT_TRUE(std::filesystem::is_regular_file(save_path));
    EXPECT_EQ(read_file(save_path).substr(0, 4), "TKSV");
    const std::string err = read_file(game_.err_path);
    EXPECT_EQ(err.find(told), err.rfind(told)) << "the save that worked was reported: " << err;
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

// A save into a pipe: the first F5 fills it; the second cannot, and the
// message line tells why in words too long for the place left of the key
// hints: the whole reason is shown, and the hints give it their place.
TEST_F(ShellOutcome, ASecondSaveIntoAPipeShowsTheWholeReason) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const std::filesystem::path err_path = dir_ / "pipe-game.err";
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(err, 0);
    std::vector<std::string> argv = {tool_path("toskavel"), "--scenario", vale(),       "--ai-sides", "2,3,4",
                                     "--no-audio",          "--save",     "/dev/stdout"};
    game_ = spawn_into(argv, game_env(), dir_.path(), ends[1], err);
    close(ends[1]);
    close(err);
    std::string piped;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) piped.append(buffer, static_cast<size_t>(n));
        close(ends[0]);
    });
    id_ = x_->window("toskavel", std::chrono::seconds(30));
    if (id_.empty()) {
        kill(game_.pid, SIGKILL);
        reader.join();
        FAIL() << diagnose(*x_, game_);
    }
    first_frame();
    const Shot before = settled();
    const std::string note = "SAVE FAILED: A PIPE TAKES ONE SAVE ONLY, AND IT HAD ONE";
    x_->key(id_, "F5");
    x_->key(id_, "F5");
    const auto shows_note = [&](const Shot& s) { return line_reads(s, note, 528); };
    const auto noted = grab_until([&] { return grab(); }, shows_note, std::chrono::seconds(20));
    EXPECT_TRUE(noted && shows_note(*noted)) << "the message line does not show the whole reason";
    if (noted) {
        save(*noted, "pipe-save-failed");
        EXPECT_EQ(changed(before, *noted, 0, 0, 640, 460), 0) << "only the message line changes";
    }
    // The save at the end has nowhere to go either.
    const auto status = quit();
    reader.join();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(piped.substr(0, 4), "TKSV");
    EXPECT_NE(read_file(err_path).find("a pipe takes one save only, and it had one"), std::string::npos)
        << read_file(err_path);
}

// F5 into a folder that is not there says so; once the folder is made, a
// save by the side panel's button (frame (600..639, 207..239)) works and
// takes the note away, as F5's own would; the button's offer of peace
// then has the line.
TEST_F(ShellOutcome, TheSaveButtonsSaveThatWorksClearsTheFailedNote) {
    const std::filesystem::path folder = dir_ / "later";
    const std::filesystem::path save_path = folder / "game.sav";
    // The save's folder goes once the game is under way (one missing at the
    // start is refused before the game opens), and comes back.
    std::filesystem::create_directory(folder);
    start({"--save", save_path.string()});
    first_frame();
    std::filesystem::remove(folder);
    const std::string note = "SAVE FAILED: NO SUCH FILE OR DIRECTORY";
    ASSERT_FALSE(line_reads(settled(), note));
    x_->key(id_, "F5");
    const auto noted = grab_until([&] { return grab(); }, [&](const Shot& s) { return line_reads(s, note); },
                                  std::chrono::seconds(20));
    ASSERT_TRUE(noted && line_reads(*noted, note)) << "the status line never told of the failed save";
    save(*noted, "button-save-failed");
    std::filesystem::create_directory(folder);
    x_->click(id_, 2 * 620 + 1, 2 * 220 + 1);
    ASSERT_TRUE(grab_until([&] { return grab(); }, [&](const Shot&) { return std::filesystem::exists(save_path); },
                           std::chrono::seconds(20)))
        << "the button did not save";
    const Shot after = settled();
    save(after, "button-save-worked");
    EXPECT_FALSE(line_reads(after, note)) << "the note of the failed save stayed after a save that worked";
    // The line tells what the button asked for next, the offer of peace,
    // which no side at war here can take (a save's note would outrank it).
    EXPECT_TRUE(line_reads(after, "NO TARGETS AT WAR"));
    EXPECT_EQ(read_file(save_path).substr(0, 4), "TKSV");
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

// Without --save the game has nowhere to save: F5 says so on the message
// line, in the HUD's gold, and how to give it one; nothing else on the
// screen changes, nothing is written, and Escape ends the game with
// nothing saved and nothing said.
TEST_F(ShellOutcome, F5WithoutASaveFileSaysThereIsNone) {
    start({});
    first_frame();
    const Shot before = settled();
    const std::string note = "NO SAVE FILE: START WITH --SAVE FILE";
    ASSERT_FALSE(line_reads(before, note));
    x_->key(id_, "F5");
    const auto noted = grab_until([&] { return grab(); }, [&](const Shot& s) { return line_reads(s, note); },
                                  std::chrono::seconds(20));
    ASSERT_TRUE(noted && line_reads(*noted, note)) << "F5 without a save file said nothing";
    save(*noted, "no-save-file");
    EXPECT_EQ(changed(before, *noted, 0, 0, 640, 460), 0) << "only the message line changes";
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(read_file(game_.err_path), "toskavel: renderer=software\n");
    std::vector<std::string> written;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
        const std::string name = e.path().filename().string();
        if (name.find(".sav") != std::string::npos || name.rfind(".toskavel-save-", 0) == 0) written.push_back(name);
    }
    EXPECT_TRUE(written.empty()) << written.front();
}

// The side panel's save button (frame (600..639, 207..239)) without
// --save says what F5 says, on the same line.
TEST_F(ShellOutcome, TheSaveButtonWithoutASaveFileSaysWhatF5Says) {
    start({});
    first_frame();
    const std::string note = "NO SAVE FILE: START WITH --SAVE FILE";
    ASSERT_FALSE(line_reads(settled(), note));
    x_->click(id_, 2 * 620 + 1, 2 * 220 + 1);
    const auto noted = grab_until([&] { return grab(); }, [&](const Shot& s) { return line_reads(s, note); },
                                  std::chrono::seconds(10));
    if (noted) save(*noted, "button-no-save-file");
    ASSERT_TRUE(noted && line_reads(*noted, note)) << "the save button without a save file said nothing";
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

// A refusal ("CANNOT BRIBE": Hollin has no gold) lasts until the player
// does something else: a step into Brenn, which takes it, and the closed
// notice of the conquest leave the line telling of the army as the saved
// game has it.
TEST_F(ShellOutcome, AMoveAndAClosedNoticeBringTheArmyLineBack) {
    const std::string two = (dir_ / "two.sav").string(), end = (dir_ / "end.sav").string();
    toskavel_two_side::write_save(vale(), two);
    start({"--load", two, "--save", end});
    first_frame();
    x_->key(id_, "b");
    const auto refused = grab_until(
        [&] { return grab(); }, [&](const Shot& s) { return line_reads(s, "CANNOT BRIBE"); }, std::chrono::seconds(10));
    ASSERT_TRUE(refused && line_reads(*refused, "CANNOT BRIBE")) << "the bribe was not refused";
    x_->key(id_, "Right");
    x_->key(id_, "Return");
    const Shot after = settled();
    save(after, "refusal-gone");
    const auto status = quit();
    ASSERT_TRUE(status);
    ASSERT_EQ(*status, 0) << read_file(game_.err_path);

    auto fs = std::make_unique<toskavel_frontend_session>();
    ASSERT_NO_FATAL_FAILURE(toskavel_two_side::load_save(fs.get(), vale(), end));
    const toskavel_stack& s = fs->session.game.stacks.slots[0];
    EXPECT_EQ(fs->session.game.cities.cities[toskavel_two_side::kBrenn].owner, 1u) << "Brenn was not taken";
    const std::string army = "ARMY (" + std::to_string(s.x) + "," + std::to_string(s.y) +
                             ") U:" + std::to_string(s.unit_count) +
                             " MV:" + std::to_string(toskavel_stack_move_points(&s));
    toskavel_frontend_session_close(fs.get());
    EXPECT_TRUE(line_reads(after, army)) << "the line does not read " << army;
}

// Vale played by two people, Hollin (side 1) and Marrak (side 2), saved
// on Marrak's turn after Hollin's last army was lost: Marrak's army of
// two stands on (8, 1).
void write_armyless_save(const std::string& vale, const std::string& path) {
    auto fs = std::make_unique<toskavel_frontend_session>();
    toskavel_frontend_opts o{};
    o.scenario_dir = vale.c_str();
    o.seed = 7;
    o.ai_mask_given = 1;
    o.ai_mask = 0x18;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
    toskavel_game& g = fs->session.game;
    for (int32_t c = 0; c < g.cities.count; ++c)
        if (g.cities.cities[c].owner >= 3) toskavel_city_capture(&g.cities.cities[c], 0);
    g.sides[3].alive = g.sides[4].alive = 0;
    toskavel_stack_pool_init(&g.stacks);
    g.turn = 4;
    g.current_side = 2;
    const int32_t s = toskavel_stack_spawn(&g.stacks, 2, 8, 1, 0);
    ASSERT_EQ(s, 0);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(toskavel_stack_add_unit(&g.stacks.slots[s], {8, 12, 1, 0}), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
    toskavel_frontend_session_close(fs.get());
}

// When Marrak ends the turn, Hollin's turn shows no army at all: the line
// asks for a stack and the panel's first two army slots (47 x 47 at
// (533, 257) and (587, 257), where Marrak's two units were shown) show
// the main screen art alone, its colours (read with Pillow) mapped into
// the screen palette, as a game loaded on that turn shows them.
TEST_F(ShellOutcome, ASideWithoutAnArmyIsShownNone) {
    const std::string game = (dir_ / "armyless.sav").string();
    write_armyless_save(vale(), game);
    const std::string art = (*root_ / "root/Sets/Fantasy/MainScr.pcx").string();
    const std::string rgb = capture(
        "/usr/bin/python3 -c \"from PIL import Image; import sys; "
        "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())\" '" +
        art + "'");
    ASSERT_EQ(rgb.size(), 640u * 480u * 3u) << "Pillow could not read the main screen art";
    auto panel_empty = [&](const Shot& s) {
        for (const int sx : {533, 587})
            for (int y = 257; y < 257 + 47; ++y)
                for (int x = sx; x < sx + 47; ++x) {
                    const size_t at = 3 * (size_t(y) * 640 + size_t(x));
                    const Rgb want = screen({uint8_t(rgb[at]), uint8_t(rgb[at + 1]), uint8_t(rgb[at + 2])});
                    if (frame_px(s, x, y) != want) return false;
                }
        return true;
    };
    start_on(vale(), "3,4", {"--load", game});
    first_frame();
    const Shot marrak = settled();
    save(marrak, "armyless-marrak");
    ASSERT_TRUE(line_reads(marrak, "ARMY (8,1) U:2 MV:8") || line_reads(marrak, "ARMY (8,1) U:2 MV:12"))
        << "Marrak's army is not selected";
    ASSERT_FALSE(panel_empty(marrak)) << "Marrak's army is not in the panel";
    toskavel_test::look_at_the_turn();
    x_->key(id_, "space");
    // The save says two people play: Hollin takes the turn at the hand-over
    // banner.
    const auto banner =
        grab_until([&] { return grab(); }, [&](const Shot& s) { return banner_up(s); }, std::chrono::seconds(30));
    ASSERT_TRUE(banner && banner_up(*banner)) << "no hand-over banner\n" << diagnose(*x_, game_);
    toskavel_test::read_the_banner();
    x_->key(id_, "Return");
    grab_until([&] { return grab(); }, [&](const Shot& s) { return line_reads(s, "SELECT STACK TO MOVE"); },
               std::chrono::seconds(10));
    const Shot played = settled();
    save(played, "armyless-played");
    EXPECT_TRUE(line_reads(played, "SELECT STACK TO MOVE")) << "Hollin is shown another side's army";
    EXPECT_TRUE(panel_empty(played)) << "the panel shows another side's army";
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

// A pipe for the game's standard output and error (--stats writes there as
// the game ends) whose reader has gone before the game starts: every
// message is lost, the game plays all the same and its save is written as
// it ends.
TEST_F(ShellOutcome, AGameWhoseMessagesNobodyReadsStillSaves) {
    const std::filesystem::path save_path = dir_ / "end.sav";
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    close(ends[0]);
    start_into(ends[1], {"--save", save_path.string(), "--stats"});
    close(ends[1]);
    first_frame();
    const auto status = quit();
    ASSERT_TRUE(status) << "the game did not end";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(read_file(save_path).substr(0, 4), "TKSV");
}

// The reader of the game's messages reads the first line and leaves; F5
// into a folder then fails, and its line finds no reader. The game shows
// the failure and plays on; once the folder has gone, the save at the end
// is written.
TEST_F(ShellOutcome, AGameWhoseMessagesReaderLeftPlaysOnAndSaves) {
    const std::filesystem::path save_path = dir_ / "folder.sav";
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    start_into(ends[1], {"--save", save_path.string(), "--stats"});
    close(ends[1]);
    std::string first;
    char c = 0;
    while (read(ends[0], &c, 1) == 1 && c != '\n') first += c;
    close(ends[0]);
    EXPECT_EQ(first, "toskavel: renderer=software");
    first_frame();
    // A folder in the save's place once the game is under way.
    std::filesystem::create_directory(save_path);
    const Shot before = settled();
    x_->key(id_, "F5");
    const auto shows_note = [&](const Shot& s) { return line_reads(s, "SAVE FAILED: IS A DIRECTORY"); };
    const auto noted = grab_until([&] { return grab(); }, shows_note, std::chrono::seconds(20));
    ASSERT_TRUE(noted && shows_note(*noted)) << "the status line never told of the failed save";
    save(*noted, "unread-save-failed");
    EXPECT_EQ(changed(before, *noted, 0, 0, 640, 460), 0) << "only the message line changes";
    std::filesystem::remove(save_path);
    const auto status = quit();
    ASSERT_TRUE(status) << "the game did not end";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(read_file(save_path).substr(0, 4), "TKSV");
}

// Vale played by four people at one machine, saved in Tarn's turn of the
// first round: the window's first frame gave every side its starting army,
// and Tarn's (at Dunmere, (14, 10)) has fallen since.
void write_tarn_without_army(const std::string& vale, const std::string& path) {
    toskavel_newgame_setup setup{};
    ASSERT_NO_FATAL_FAILURE(toskavel_test::choose_sides(
        vale, {TOSKAVEL_SLOT_HUMAN, TOSKAVEL_SLOT_HUMAN, TOSKAVEL_SLOT_HUMAN, TOSKAVEL_SLOT_HUMAN}, &setup));
    toskavel_test::StartedGame game;
    ASSERT_NO_FATAL_FAILURE(toskavel_test::start_game(&game, vale, setup, 7));
    toskavel_frontend_session* fs = game.fs.get();
    toskavel_gameview_seed_stacks(fs, nullptr);
    for (int k = 0; k < 3; ++k) {
        while (toskavel_frontend_session_confirm(fs)) {}
        ASSERT_EQ(toskavel_frontend_session_end_turn(fs), -1);
    }
    while (toskavel_frontend_session_confirm(fs)) {}
    toskavel_game& g = fs->session.game;
    ASSERT_EQ(g.turn, 1);
    ASSERT_EQ(g.current_side, 4);
    int32_t fallen = 0;
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i)
        if (g.stacks.slots[i].in_use && g.stacks.slots[i].owner == 4) {
            ASSERT_EQ(g.stacks.slots[i].x, 14);
            toskavel_stack_free(&g.stacks, i);
            ++fallen;
        }
    ASSERT_EQ(fallen, 1);
    ASSERT_EQ(toskavel_frontend_session_save_file(fs, path.c_str()), TOSKAVEL_OK);
    toskavel_frontend_session_close(fs);
}

class ShellStartStacks : public ShellOutcome {
  protected:
    // Tarn's turn in the window: the hand-over banner taken, the line asks
    // for a stack, and Tarn has no army again.
    void expect_tarn_without_army(const std::string& name) {
        first_frame();
        const auto told = [&](const Shot& s) {
            return line_reads(s, "SELECT STACK TO MOVE") || line_reads(s, "ARMY (14,10) U:2 MV:12");
        };
        // Tarn's turn opens behind the hand-over banner or in his moves
        // (the message line is blank behind the banner): whichever the
        // screen shows first says whether there is a banner to take.
        auto shown = grab_until([&] { return grab(); }, [&](const Shot& s) { return banner_up(s) || told(s); },
                                std::chrono::seconds(30));
        if (shown && banner_up(*shown)) {
            save(*shown, name + "-banner");
            toskavel_test::read_the_banner();
            x_->key(id_, "Return");
            shown = grab_until([&] { return grab(); }, told, std::chrono::seconds(30));
        }
        ASSERT_TRUE(shown && told(*shown)) << diagnose(*x_, game_);
        const Shot tarn = settled();
        save(tarn, name);
        EXPECT_FALSE(line_reads(tarn, "ARMY (14,10) U:2 MV:12")) << "Tarn was given a new army";
        EXPECT_TRUE(line_reads(tarn, "SELECT STACK TO MOVE"));
        const auto status = quit();
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0) << read_file(game_.err_path);
    }
};

TEST_F(ShellStartStacks, AFirstRoundSaveOpenedFromTheScenarioGivesNoNewArmy) {
    const std::string path = (dir_ / "tarn.sav").string();
    write_tarn_without_army(vale(), path);
    start_on(vale(), "none", {"--load", path});
    expect_tarn_without_army("scenario-load-tarn");
}

TEST_F(ShellStartStacks, AFirstRoundSaveOpenedByLoadGameGivesNoNewArmy) {
    const std::string path = (dir_ / "tarn.sav").string();
    write_tarn_without_army(vale(), path);
    ASSERT_NO_FATAL_FAILURE(load_game(path));
    expect_tarn_without_army("load-game-tarn");
}

// A game toskavel-scn began and saved in the first round (Hollin's turn
// ended, Marrak's begun) opened in the window with no move made, and saved
// on quitting: the window added nothing to it, neither armies nor fog.
TEST_F(ShellStartStacks, AToolSaveOfTheFirstRoundGainsNothingInTheWindow) {
    const std::string tool = (dir_ / "tool.sav").string(), end = (dir_ / "end.sav").string();
    const toskavel_test::ToolRun r =
        toskavel_test::run_tool("toskavel-scn", {vale(), "--turns", "1", "--diplomacy", "--save", tool});
    ASSERT_EQ(r.status, 0) << r.err;
    start_on(vale(), "none", {"--load", tool, "--save", end});
    first_frame();
    // The tool's save names a person on every side, so Marrak's turn opens
    // behind the hand-over banner.
    save(settled(), "tool-save-banner");
    toskavel_test::read_the_banner();
    x_->key(id_, "Return");
    grab_until([&] { return grab(); }, [&](const Shot& s) { return line_reads(s, "SELECT STACK TO MOVE"); },
               std::chrono::seconds(10));
    const Shot marrak = settled();
    save(marrak, "tool-save-marrak");
    EXPECT_TRUE(line_reads(marrak, "SELECT STACK TO MOVE")) << "Marrak was given an army";
    const auto status = quit();
    ASSERT_TRUE(status);
    ASSERT_EQ(*status, 0) << read_file(game_.err_path);

    auto before = std::make_unique<toskavel_frontend_session>();
    auto after = std::make_unique<toskavel_frontend_session>();
    ASSERT_NO_FATAL_FAILURE(toskavel_two_side::load_save(before.get(), vale(), tool));
    ASSERT_NO_FATAL_FAILURE(toskavel_two_side::load_save(after.get(), vale(), end));
    EXPECT_EQ(before->session.game.turn, 1);
    EXPECT_EQ(before->session.game.current_side, 2);
    EXPECT_EQ(toskavel_test::game_state_text(after->session.game),
              toskavel_test::game_state_text(before->session.game));
    toskavel_frontend_session_close(before.get());
    toskavel_frontend_session_close(after.get());
}

// A game played with the data root's records and "Default.rul", opened in
// the window from a copy of its scenario outside any data root: the game
// plays (its window shows it), standard error has said what it goes on
// without, and the save at its end still names the records it was played
// with.
TEST_F(ShellOutcome, AGameWithoutItsRecordsSaysSoAndPlays) {
    const std::filesystem::path loose = dir_ / "loose" / "Vale";
    std::filesystem::create_directories(loose.parent_path());
    std::filesystem::copy(vale(), loose, std::filesystem::copy_options::recursive);
    const std::string save_path = (dir_ / "records.sav").string(), end_path = (dir_ / "end.sav").string();
    {
        auto fs = std::make_unique<toskavel_frontend_session>();
        toskavel_frontend_opts o{};
        const std::string folder = vale(), root = (*root_ / "root").string();
        o.scenario_dir = folder.c_str();
        o.data_root = root.c_str();
        o.rules_path = "Default.rul";
        o.seed = 1;
        o.start_gold = 100;
        o.ai_mask_given = 1;
        o.ai_mask = 0x1C;
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
        ASSERT_GT(fs->session.game.arm_count, 0u);
        ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), save_path.c_str()), TOSKAVEL_OK);
        toskavel_frontend_session_close(fs.get());
    }
    const std::string named = section_bytes(read_file(save_path), 13);
    ASSERT_EQ(named, std::string("\x01") + "Default.rul");
    start_on(loose.string(), "2,3,4", {"--load", save_path, "--save", end_path});
    // Without a data root the window draws the plain layout, which has none
    // of the art first_frame() waits for: the window at its size will do.
    const auto up = grab_until([&] { return grab(); }, [](const Shot& s) { return s.width == 1280 && s.height == 960; },
                               std::chrono::seconds(30));
    ASSERT_TRUE(up && up->width == 1280) << describe(up) << "\n" << diagnose(*x_, game_);
    save(settled(), "without-records");
    const std::string told = "toskavel: save '" + save_path +
                             "' was played with a data root's army, hero, spell and item records and the rules "
                             "'Default.rul'; without a data root it goes on without them\n";
    const std::string err = read_file(game_.err_path);
    EXPECT_EQ(err.substr(0, told.size()), told) << err;
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << read_file(game_.err_path);
    EXPECT_EQ(section_bytes(read_file(end_path), 13), named);
}

// The save as a version that wrote seats without names left it: every
// seat's side and player name (bytes 16 to 79 of its 112-byte record after
// the seats section's 20-byte header) blank.
std::string without_seat_names(const std::string& file) {
    std::string seats = toskavel_test::sections_of(file).at(7);
    for (size_t i = 0; i < static_cast<uint8_t>(seats.at(5)); ++i)
        seats.replace(20 + 112 * i + 16, 64, std::string(64, '\0'));
    return toskavel_test::with_section(file, 7, seats);
}

// After a load the hand-over banner names the side to move and the person
// playing it, as a game begun from the menus does, whoever wrote the save;
// a save whose seats carry no names names the side as the turn line does,
// with no player line.
class ShellBanner : public ShellOutcome {
  protected:
    // A display of its own for the next game: the Escape that ended the
    // game before can stay held on the old one.
    void fresh_display(const std::string& name) {
        x_ = std::make_unique<Xvfb>(kScreenWidth, kScreenHeight, dir_ / (name + "-xvfb.log"));
        ASSERT_FALSE(x_->display().empty());
        ASSERT_TRUE(x_->manage()) << x_->state();
        rest_pointer();
    }
    void await_turn_line(const std::string& text, const std::string& name) {
        const auto shot = grab_until([&] { return grab(); }, [&](const Shot& s) { return turn_line_reads(s, text); },
                                     std::chrono::seconds(30));
        if (shot) save(*shot, name);
        ASSERT_TRUE(shot && turn_line_reads(*shot, text)) << name << ": the turn line never read " << text << "\n"
                                                          << diagnose(*x_, game_);
    }
    // Vale begun with --scenario by people alone: Hollin ends his turn
    // with Space, Marrak takes the hand-over banner with Return, F5 saves
    // in his moves, and the game ends.
    void write_window_save(const std::string& path) {
        start_on(vale(), "none", {"--save", path});
        ASSERT_NO_FATAL_FAILURE(await_turn_line("HOLLIN  TURN 1", "window-hollin"));
        toskavel_test::look_at_the_turn();
        x_->key(id_, "space");
        ASSERT_NO_FATAL_FAILURE(await_turn_line("MARRAK  TURN 1", "window-marrak"));
        ASSERT_NO_FATAL_FAILURE(await_banner("NOW PLAYING: MARRAK", "PLAYER: MARRAK", "window-marrak-banner"));
        toskavel_test::read_the_banner();
        x_->key(id_, "Return");
        const auto moves =
            grab_until([&] { return grab(); }, [&](const Shot& s) { return !banner_up(s); }, std::chrono::seconds(30));
        ASSERT_TRUE(moves && !banner_up(*moves)) << "the banner stayed up\n" << diagnose(*x_, game_);
        x_->key(id_, "F5");
        const auto status = quit();
        ASSERT_TRUE(status);
        ASSERT_EQ(*status, 0) << read_file(game_.err_path);
        game_ = {};
    }
    // The hand-over banner stands, settled, with these two lines.
    void await_banner(const std::string& playing, const std::string& player, const std::string& name) {
        const auto up =
            grab_until([&] { return grab(); }, [&](const Shot& s) { return banner_up(s); }, std::chrono::seconds(30));
        ASSERT_TRUE(up && banner_up(*up)) << name << ": no hand-over banner\n" << diagnose(*x_, game_);
        banner_ = settled();
        save(banner_, name);
        EXPECT_TRUE(banner_reads(banner_, 166, 227, playing)) << name << ": the banner does not read " << playing;
        EXPECT_TRUE(banner_centred_reads(banner_, 246, player)) << name << ": the banner does not read " << player;
    }
    Shot banner_;
};

// Vale begun with --scenario, Hollin and Ysolde people and the computer on
// Marrak and Tarn: Hollin's first turn opens in his moves, and when he ends
// it the computer plays Marrak and Ysolde's first turn opens behind the
// hand-over banner. A save made in Hollin's turn (F5) and reopened plays
// the same, banner and all; so does the save the game wrote at its end.
TEST_F(ShellBanner, TwoPeopleFromTheScenarioHandOverFromTheFirstRound) {
    const std::string path = (dir_ / "vale.sav").string(), hollin = (dir_ / "hollin.sav").string();
    start_on(vale(), "2,4", {"--save", path});
    ASSERT_NO_FATAL_FAILURE(await_turn_line("HOLLIN  TURN 1", "new-hollin"));
    const auto new_seen = std::chrono::steady_clock::now();
    const Shot moves = settled();
    save(moves, "new-hollin-moves");
    EXPECT_FALSE(banner_up(moves)) << "Hollin's first turn opened behind the banner";
    x_->key(id_, "F5");
    // The save is renamed into place whole: once it is there it is all there.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(path)) << "F5 wrote no save\n" << diagnose(*x_, game_);
    std::filesystem::copy_file(path, hollin);
    toskavel_test::look_at_the_turn(new_seen);
    x_->key(id_, "space");
    ASSERT_NO_FATAL_FAILURE(await_turn_line("YSOLDE  TURN 1", "new-ysolde"));
    ASSERT_NO_FATAL_FAILURE(await_banner("NOW PLAYING: YSOLDE", "PLAYER: YSOLDE", "new-ysolde-banner"));
    const Shot first = banner_;
    auto status = quit();
    ASSERT_TRUE(status);
    ASSERT_EQ(*status, 0) << read_file(game_.err_path);
    game_ = {};

    ASSERT_NO_FATAL_FAILURE(fresh_display("reloaded"));
    start_on(vale(), "2,4", {"--load", hollin});
    ASSERT_NO_FATAL_FAILURE(await_turn_line("HOLLIN  TURN 1", "reloaded-hollin"));
    const auto reloaded_seen = std::chrono::steady_clock::now();
    const Shot reloaded = settled();
    save(reloaded, "reloaded-hollin-moves");
    EXPECT_FALSE(banner_up(reloaded)) << "the reloaded Hollin's turn opened behind the banner";
    toskavel_test::look_at_the_turn(reloaded_seen);
    x_->key(id_, "space");
    ASSERT_NO_FATAL_FAILURE(await_turn_line("YSOLDE  TURN 1", "reloaded-ysolde"));
    ASSERT_NO_FATAL_FAILURE(await_banner("NOW PLAYING: YSOLDE", "PLAYER: YSOLDE", "reloaded-ysolde-banner"));
    // The same picture, the map behind the banner and all.
    EXPECT_EQ(changed(first, banner_, 0, 0, 640, 480), 0);
    status = quit();
    ASSERT_TRUE(status);
    ASSERT_EQ(*status, 0) << read_file(game_.err_path);
    game_ = {};

    ASSERT_NO_FATAL_FAILURE(fresh_display("ended"));
    start_on(vale(), "2,4", {"--load", path});
    ASSERT_NO_FATAL_FAILURE(await_turn_line("YSOLDE  TURN 1", "ended-ysolde"));
    ASSERT_NO_FATAL_FAILURE(await_banner("NOW PLAYING: YSOLDE", "PLAYER: YSOLDE", "ended-ysolde-banner"));
    status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << read_file(game_.err_path);
    game_ = {};
}

// One end of a turn as a quick hand makes it, through XTest in one xdotool
// run: `first` ends the turn and `second` follows it `gap_ms` later, the
// next person's banner on its way or just up; `third`, a second after the
// banner went up, begins that person's turn. A key is named as xdotool names
// it; "click" is a left click on the banner.
struct QuickEnd {
    const char* first;
    const char* second;
    int gap_ms;
    const char* third;
};
constexpr QuickEnd kQuickEnds[] = {
    {"space", "space", 0, "space"},     {"space", "space", 5, "Return"},  {"Return", "Return", 10, "KP_Enter"},
    {"space", "KP_Enter", 20, "click"}, {"space", "click", 0, "space"},   {"Return", "click", 10, "Return"},
    {"space", "Return", 150, "click"},  {"space", "space", 150, "space"},
};

class ShellQuickEnds : public ShellBanner {
  protected:
    // Where a click on the banner lands, frame (470, 200): paper, clear of
    // its lines. The pointer is moved in to frame (200, 195), well away,
    // once the presses were made: the game draws it there only after it has
    // handled them, as X gives it events in the order they were made.
    static constexpr int kClickX = 470, kClickY = 200, kMarkX = 200, kMarkY = 195;

    void press(const char* key) {
        if (std::string(key) == "click")
            x_->x("xdotool mousemove --window " + id_ + " " + std::to_string(2 * kClickX + 1) + " " +
                  std::to_string(2 * kClickY + 1) + " click 1");
        else
            x_->x(std::string("xdotool key ") + key);
    }
    void quick_end(const QuickEnd& q) {
        const std::string first = q.first, second = q.second;
        if (second == "click") {
            x_->move(id_, 2 * kClickX + 1, 2 * kClickY + 1);
            x_->x("xdotool key " + first + " sleep " + std::to_string(q.gap_ms / 1000.0) + " click 1");
        } else {
            x_->x("xdotool key --delay " + std::to_string(q.gap_ms) + " " + first + " " + second);
        }
    }
    // Vale with the computer on `ai_sides`, the people taking turns in the
    // order of `people` (turn lines' names), Hollin first: each ends a turn
    // as a row of kQuickEnds says. The next person's banner goes up and
    // stays up under the second press, and the third takes it down.
    void hand_overs(const std::string& ai_sides, const std::vector<std::string>& people, const std::string& name) {
        start_on(vale(), ai_sides, {});
        ASSERT_NO_FATAL_FAILURE(await_turn_line("HOLLIN  TURN 1", name + "-start"));
        auto seen = std::chrono::steady_clock::now();
        // XTest's keys go to the window that has the focus.
        x_->x("xdotool windowactivate --sync " + id_);
        size_t seat = 0;
        int turn = 1;
        for (size_t i = 0; i < std::size(kQuickEnds); ++i) {
            const QuickEnd& q = kQuickEnds[i];
            const std::string step = name + "-" + std::to_string(i);
            SCOPED_TRACE(step + ": " + q.first + ", " + q.second + " " + std::to_string(q.gap_ms) + " ms later");
            seat = (seat + 1) % people.size();
            if (seat == 0) ++turn;
            const std::string line = people[seat] + "  TURN " + std::to_string(turn);
            toskavel_test::look_at_the_turn(seen);
            quick_end(q);
            const auto next =
                grab_until([&] { return grab(); }, [&](const Shot& s) { return turn_line_reads(s, line); },
                           std::chrono::seconds(60));
            const auto up_seen = std::chrono::steady_clock::now();
            ASSERT_TRUE(next && turn_line_reads(*next, line)) << "the turn line never read " << line << "\n"
                                                              << diagnose(*x_, game_);
            glide(2 * kMarkX + 1, 2 * kMarkY + 1);
            const auto moved = [&](const Shot& s) { return changed(*next, s, kMarkX - 30, kMarkY - 12, 90, 28) > 0; };
            const auto marked = grab_until([&] { return grab(); }, moved, std::chrono::seconds(60));
            ASSERT_TRUE(marked && moved(*marked)) << "the pointer never showed\n" << diagnose(*x_, game_);
            save(*marked, step + "-up");
            ASSERT_TRUE(banner_up(*marked)) << "the second press took the banner down";
            EXPECT_TRUE(turn_line_reads(*marked, line));
            toskavel_test::read_the_banner(up_seen);
            press(q.third);
            const auto down = grab_until([&] { return grab(); },
                                         [&](const Shot& s) { return !banner_up(s) && turn_line_reads(s, line); },
                                         std::chrono::seconds(60));
            ASSERT_TRUE(down && !banner_up(*down) && turn_line_reads(*down, line))
                << q.third << " on the banner left it up\n"
                << diagnose(*x_, game_);
            seen = std::chrono::steady_clock::now();
            save(*down, step + "-down");
        }
        const auto status = quit();
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0) << read_file(game_.err_path);
        game_ = {};
    }
};

// Hollin and Ysolde play Vale, the computer Marrak and Tarn between them.
TEST_F(ShellQuickEnds, AQuickSecondPressLeavesTheBannerUpAfterTheComputersTurn) {
    hand_overs("2,4", {"HOLLIN", "YSOLDE"}, "computer-between");
}

// Four people play Vale, each handing over to the next.
TEST_F(ShellQuickEnds, AQuickSecondPressLeavesTheBannerUpFromPersonToPerson) {
    hand_overs("none", {"HOLLIN", "MARRAK", "YSOLDE", "TARN"}, "person-to-person");
}

TEST_F(ShellBanner, TheBannerAfterALoadNamesTheSideAndThePlayer) {
    const std::string window = (dir_ / "window.sav").string(), tool = (dir_ / "tool.sav").string(),
                      unnamed = (dir_ / "unnamed.sav").string();
    // toskavel-scn ends Hollin's turn of the first round and saves in
    // Marrak's, a person on every side.
    const toskavel_test::ToolRun r =
        toskavel_test::run_tool("toskavel-scn", {vale(), "--turns", "1", "--diplomacy", "--save", tool});
    ASSERT_EQ(r.status, 0) << r.err;
    toskavel_test::write_file(unnamed, without_seat_names(read_file(tool)));
    ASSERT_NO_FATAL_FAILURE(write_window_save(window));
    const struct {
        const char* name;
        std::function<void()> open;
        const char* turn_line;
        const char* playing;
        const char* player;  // "" for no player line
    } cases[] = {
        {"window-save-loaded",
         [&] {
             start_with(vale(), {"--load", window});
             ASSERT_NO_FATAL_FAILURE(await_turn_line("MARRAK  TURN 1", "window-save-marrak"));
             toskavel_test::look_at_the_turn();
             x_->key(id_, "space");
         },
         "YSOLDE  TURN 1", "NOW PLAYING: YSOLDE", "PLAYER: YSOLDE"},
        {"tool-save-by-load-game", [&] { load_game(tool); }, "MARRAK  TURN 1", "NOW PLAYING: MARRAK", "PLAYER: MARRAK"},
        {"unnamed-seats-loaded",
         [&] {
             start_with(vale(), {"--load", unnamed});
         },
         "MARRAK  TURN 1", "NOW PLAYING: MARRAK", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(fresh_display(c.name));
        ASSERT_NO_FATAL_FAILURE(c.open());
        const auto up =
            grab_until([&] { return grab(); }, [&](const Shot& s) { return banner_up(s); }, std::chrono::seconds(30));
        ASSERT_TRUE(up && banner_up(*up)) << "no hand-over banner\n" << diagnose(*x_, game_);
        const Shot shot = settled();
        save(shot, c.name);
        EXPECT_TRUE(banner_up(shot));
        EXPECT_TRUE(turn_line_reads(shot, c.turn_line)) << "the turn line does not read " << c.turn_line;
        EXPECT_TRUE(banner_reads(shot, 166, 227, c.playing)) << "the banner does not read " << c.playing;
        const std::string player = c.player;
        if (player.empty())
            EXPECT_TRUE(banner_reads(shot, 123, 246, std::string(65, ' '))) << "the banner names a player";
        else
            EXPECT_TRUE(banner_centred_reads(shot, 246, player)) << "the banner does not read " << player;
        const auto status = quit();
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0) << read_file(game_.err_path);
        game_ = {};
    }
}

}  // namespace
