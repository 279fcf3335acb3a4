// The game's save into a descriptor the shell set up, in the engine's window
// as a player meets it: quit with Escape (which saves), the file standard
// output is open on ends where the save ends and holds nothing else, byte
// for byte the save of the same game played without a window.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/engine/sdl/banner_read.h"
#include "tests/engine/sdl/view/shell_window_fixture.h"
#include "tests/support/engine_play.h"

namespace {

using namespace toskavel_shell_window;

class ShellDescriptor : public ShellWindow {
  protected:
    // Starts the game with these arguments, its standard output going into
    // descriptor out and its standard error into game.err; waits for its
    // window.
    void start_into(int out, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {tool_path("toskavel")};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string err_path = (dir_ / "game.err").string();
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(err, 0);
        game_ = spawn_into(argv, game_env(), dir_.path(), out, err);
        game_.err_path = err_path;
        close(err);
        id_ = x_->window("toskavel", std::chrono::seconds(30));
        ASSERT_FALSE(id_.empty()) << diagnose(*x_, game_);
    }
    // Waits until the turn line reads Hollin's turn of that round.
    void await_hollin(int round, const std::string& name) {
        const std::string text = "HOLLIN  TURN " + std::to_string(round);
        const auto shot = grab_until([&] { return grab(); }, [&](const Shot& s) { return turn_line_reads(s, text); },
                                     std::chrono::seconds(30));
        if (shot) save(*shot, name);
        ASSERT_TRUE(shot && turn_line_reads(*shot, text)) << "the turn line never read " << text << "\n"
                                                          << diagnose(*x_, game_);
    }
    // Hollin ends his first turn with Space, the computer plays, and Escape
    // quits on his second.
    void play_one_turn_and_quit(const std::string& name) {
        first_frame();
        ASSERT_NO_FATAL_FAILURE(await_hollin(1, name + "-start"));
        toskavel_test::look_at_the_turn();
        x_->key(id_, "space");
        ASSERT_NO_FATAL_FAILURE(await_hollin(2, name + "-played"));
        const auto status = quit();
        ASSERT_TRUE(status) << "the game did not end on Escape";
        EXPECT_EQ(*status, 0) << read_file(game_.err_path);
        game_ = {};
    }
};

// Fen as the game opens it, Marrak the computer's, both sides given their
// starting armies, saved into A; `toskavel --scenario Fen --load A --save A
// 1<> A`, Space, Escape: Marrak's army loses men taking a city in the turn
// played, the save is shorter than A was, and A is that save alone.
TEST_F(ShellDescriptor, AGameSavedIntoTheFileItLoadedLeavesTheSaveAlone) {
    const std::string fen = scenario("Fen");
    const std::string a = (dir_ / "a.sav").string(), played = (dir_ / "played.sav").string();
    {
        toskavel_test::EngineGame start;
        ASSERT_EQ(start.open_scenario(fen, "2", 0, ""), TOSKAVEL_OK);
        start.save(a);
    }
    const std::string before = read_file(a);
    {
        toskavel_test::EngineGame game;
        ASSERT_EQ(game.open_scenario(fen, "", 0, a), TOSKAVEL_OK);
        game.person_turns(1);
        game.save(played);
    }
    const std::string expected = read_file(played);
    ASSERT_LT(expected.size(), before.size()) << "no army lost men: the case shows nothing";
    const int out = open(a.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(out, 0);
    start_into(out, {"--scenario", fen, "--no-audio", "--load", a, "--save", a});
    close(out);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(play_one_turn_and_quit("fen"));
    const std::string got = read_file(a);
    EXPECT_TRUE(got == expected) << "a.sav holds " << got.size() << " bytes, the save " << expected.size();
    toskavel_test::EngineGame again;
    EXPECT_EQ(again.open_scenario(fen, "", 0, a), TOSKAVEL_OK) << "the game saved does not load";
}

// `toskavel --scenario Vale --rules Default.rul --ai-sides 2,3,4 --stats
// --save /dev/stdout > F`, Space, Escape: F is the save alone, and the
// --stats report is on standard error.
TEST_F(ShellDescriptor, TheStatsReportStaysOutOfASaveOnStandardOutput) {
    const std::string f = (dir_ / "f.sav").string(), played = (dir_ / "played.sav").string();
    {
        toskavel_test::EngineGame game;
        ASSERT_EQ(game.open_scenario(vale(), "2,3,4", 0, ""), TOSKAVEL_OK);
        game.person_turns(1);
        game.save(played);
    }
    const int out = open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    start_into(out, {"--scenario", vale(), "--rules", "Default.rul", "--ai-sides", "2,3,4", "--no-audio", "--stats",
                     "--save", "/dev/stdout"});
    close(out);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(play_one_turn_and_quit("vale"));
    const std::string got = read_file(f), expected = read_file(played);
    EXPECT_TRUE(got == expected) << "f.sav holds " << got.size() << " bytes (\"" << got.substr(0, 16)
                                 << "\"), the save " << expected.size();
    EXPECT_NE(read_file(dir_ / "game.err").find("toskavel --stats:\n"), std::string::npos)
        << read_file(dir_ / "game.err");
}

}  // namespace
