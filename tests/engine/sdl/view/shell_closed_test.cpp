// A game started by a shell with a standard stream closed, and a game whose
// window another program destroys, under Xvfb with a window manager: each
// ends, at Escape, SIGTERM or the window's end, with the save the same game
// writes with its streams and window whole.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/sdl/view/shell_window_fixture.h"

namespace {

using namespace toskavel_shell_window;

class ShellClosed : public ShellWindow {
  protected:
    // Starts the game as `sh -c 'exec toskavel ARGS REDIRECTIONS'` with
    // --save `save` after these options; waits for its window.
    void start_by_shell(const std::string& redirections, std::vector<std::string> options, const std::string& save) {
        std::vector<std::string> argv = {"/bin/sh",
                                         "-c",
                                         "exec \"$0\" \"$@\" " + redirections,
                                         tool_path("toskavel"),
                                         "--scenario",
                                         vale(),
                                         "--no-audio",
                                         "--ai-sides",
                                         "2,3,4"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"--save", save});
        game_ = spawn(argv, game_env(), dir_.path(), "game");
        id_ = x_->window("toskavel", std::chrono::seconds(30));
        ASSERT_FALSE(id_.empty()) << diagnose(*x_, game_);
    }
    // The game's status once it has ended, waited for at most 30 s: a game
    // that does not end fails the case instead of holding the run.
    std::optional<int> ended() { return wait_exit(game_.pid, std::chrono::seconds(30)); }
    // The save the game writes with these options, its streams open, ended
    // by SIGTERM on its first frame.
    std::string whole_save(const std::vector<std::string>& options, const std::string& name) {
        const std::string path = (dir_ / name).string();
        start_by_shell("", options, path);
        first_frame();
        kill(game_.pid, SIGTERM);
        const auto status = ended();
        EXPECT_TRUE(status && *status == 0) << read_file(game_.err_path);
        game_ = {};
        const std::string saved = read_file(path);
        EXPECT_TRUE(saved.starts_with("TKSV"));
        return saved;
    }
    // What toskavel-scn says of a save it goes on from: its status.
    int scn_loads(const std::string& path) {
        return run_tool("toskavel-scn", {vale(), "--turns", "0", "--diplomacy", "--load", path}).status;
    }
};

// Each form a shell gives: the game plays its first frame, ends at Escape or
// SIGTERM with status 0, and its save is the one it writes with its streams
// open. Before, the X connection took the closed stream's number and the
// game's lines went into it: the game froze on its first frame, and neither
// Escape nor SIGTERM ended it.
TEST_F(ShellClosed, AGameStartedWithAStandardStreamClosedEndsWithItsSave) {
    const std::string root = (*root_ / "root").string();
    const std::string plain = whole_save({}, "plain.sav");
    const std::string with_data = whole_save({"--data", root}, "data.sav");
    const struct {
        const char* name;
        const char* redirections;
        std::vector<std::string> options;
        bool by_signal;
    } cases[] = {
        {"error closed, Escape", "2>&-", {}, false},
        {"error closed, SIGTERM", "2>&-", {}, true},
        {"output and error closed", ">&- 2>&-", {}, true},
        {"all three closed", "<&- >&- 2>&-", {}, false},
        {"output closed with --stats", ">&-", {"--stats"}, true},
        {"--data with error closed", "2>&-", {"--data", root}, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string save = (dir_ / ("closed" + std::to_string(n++) + ".sav")).string();
        ASSERT_NO_FATAL_FAILURE(start_by_shell(c.redirections, c.options, save));
        first_frame();
        if (c.by_signal) {
            kill(game_.pid, SIGTERM);
        } else {
            x_->key(id_, "Escape");
        }
        const auto status = ended();
        // xdotool, its window gone after the press, may leave the key down
        // at the server, where the next game's window would meet it.
        if (!c.by_signal) x_->x("xdotool keyup Escape");
        ASSERT_TRUE(status) << "the game did not end\n" << diagnose(*x_, game_);
        EXPECT_EQ(*status, 0) << read_file(game_.err_path);
        game_ = {};
        EXPECT_TRUE(read_file(save) == (c.options.empty() ? plain : with_data)) << "not the game's save";
        EXPECT_EQ(scn_loads(save), 0);
    }
}

// Another program destroys the window (xdotool windowclose): the game ends
// as at SIGTERM, with status 0, its save, and a line that says why; also
// when the window was hidden (minimized), where the game draws nothing and
// no error about the window comes. Before, Xlib's handler ended the game
// with "BadDrawable" (or "BadWindow") and status 1 and no save, and a game
// whose hidden window went waited for it without end.
TEST_F(ShellClosed, AWindowDestroyedFromOutsideEndsTheGameWithItsSave) {
    const std::string plain = whole_save({}, "plain.sav");
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        const std::string save = (dir_ / (hidden ? "hidden.sav" : "shown.sav")).string();
        ASSERT_NO_FATAL_FAILURE(start_by_shell("", {}, save));
        first_frame();
        if (hidden) x_->x("xdotool windowminimize --sync " + id_);
        x_->x("xdotool windowclose " + id_);
        const auto status = ended();
        ASSERT_TRUE(status) << "the game did not end\n" << diagnose(*x_, game_);
        const std::string err = read_file(game_.err_path);
        EXPECT_EQ(*status, 0) << err;
        game_ = {};
        EXPECT_NE(err.find("\ntoskavel: the window was destroyed by another program: saving the game and ending\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find("X Error"), std::string::npos) << err;
        EXPECT_TRUE(read_file(save) == plain) << "not the game's save";
        EXPECT_EQ(scn_loads(save), 0);
    }
}

}  // namespace
