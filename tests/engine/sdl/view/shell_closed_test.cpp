// A game started by a shell with a standard stream closed, a game whose
// window another program destroys, a game whose connection to the X
// server is lost and a game at a desktop's logout (a quit signal as the
// server ends), under Xvfb: each ends, at Escape, a quit signal, the
// window's end or the connection's, with the save the same game writes
// with its streams, window and connection whole.
#include <signal.h>
#include <string.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/sdl/view/shell_window_fixture.h"

namespace {

using namespace toskavel_shell_window;
using toskavel_test::write_file;

class ShellClosed : public ShellWindow {
  protected:
    // Starts the game as `sh -c 'BEFORE exec toskavel ARGS REDIRECTIONS'`
    // with --save `save` after these options; waits for its window.
    void start_by_shell(const std::string& redirections, std::vector<std::string> options, const std::string& save,
                        const std::string& before = "") {
        std::vector<std::string> argv = {"/bin/sh",
                                         "-c",
                                         before + "exec \"$0\" \"$@\" " + redirections,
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
        stop(game_);
        game_ = {};
        const std::string saved = read_file(path);
        EXPECT_TRUE(saved.starts_with("TKSV"));
        return saved;
    }
    // What toskavel-scn says of a save it goes on from: its status.
    int scn_loads(const std::string& path) {
        return run_tool("toskavel-scn", {vale(), "--turns", "0", "--diplomacy", "--load", path}).status;
    }
    // The game the menus load from `save` (LOAD GAME: two down from NEW
    // SCENARIO, Enter, Space), started with `--data` and `--save save`;
    // waits for its first frame.
    void load_from_the_menus(const std::string& save) {
        game_ = spawn({tool_path("toskavel"), "--data", (*root_ / "root").string(), "--save", save, "--no-audio"},
                      game_env(), dir_.path(), "game");
        id_ = x_->window("toskavel", std::chrono::seconds(30));
        ASSERT_FALSE(id_.empty()) << diagnose(*x_, game_);
        // The main menu: NEW SCENARIO's box outlined in gold (240, 200, 70)
        // at frame pixel (204, 170).
        const auto main_menu = [](const Shot& s) { return s.width == 1280 && s.px(409, 341) == Px{240, 200, 70}; };
        const auto menu = grab_until([&] { return grab(); }, main_menu, std::chrono::seconds(30));
        ASSERT_TRUE(menu && main_menu(*menu)) << describe(menu) << "\n" << diagnose(*x_, game_);
        for (const char* key : {"Down", "Down", "Return", "space"}) x_->key(id_, key);
        first_frame();
    }
    // A random map's game from the menus (RANDOM MAP, PLAY, then START GAME
    // on its setup screen), started with `--data`, `--save save` and a
    // cache folder of the test's own, where its map's folder is made; waits
    // for its first frame.
    void start_random_map(const std::string& save) {
        std::vector<std::string> env = game_env();
        env.push_back("XDG_CACHE_HOME=" + (dir_ / "cache").string());
        game_ = spawn({tool_path("toskavel"), "--data", (*root_ / "root").string(), "--save", save, "--no-audio"}, env,
                      dir_.path(), "game");
        id_ = x_->window("toskavel", std::chrono::seconds(30));
        ASSERT_FALSE(id_.empty()) << diagnose(*x_, game_);
        // The main menu: NEW SCENARIO's box outlined in gold (240, 200, 70).
        const auto main_menu = [](const Shot& s) { return s.width == 1280 && s.px(409, 341) == Px{240, 200, 70}; };
        const auto menu = grab_until([&] { return grab(); }, main_menu, std::chrono::seconds(30));
        ASSERT_TRUE(menu && main_menu(*menu)) << describe(menu) << "\n" << diagnose(*x_, game_);
        x_->key(id_, "Down Return KP_Enter");
        // The setup screen: the sample's planks (96, 66, 38) at frame pixel
        // (620, 100), where the menus' screens have none.
        const auto setup = [](const Shot& s) { return s.width == 1280 && s.px(1241, 201) == Px{96, 66, 38}; };
        const auto shown = grab_until([&] { return grab(); }, setup, std::chrono::seconds(30));
        ASSERT_TRUE(shown && setup(*shown)) << describe(shown) << "\n" << diagnose(*x_, game_);
        x_->key(id_, "Return");
        first_frame();
    }
    // The random maps' folders left in the test's cache folder.
    int random_map_folders() const {
        int n = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir_ / "cache" / "toskavel", ec))
            n += e.path().filename().string().starts_with("random-map-");
        return n;
    }
    // The game's status, standard error and save after it ended by itself.
    struct Ended {
        std::optional<int> status;
        std::string err, save;
    };
    Ended ended_with(const std::string& save) {
        Ended e{ended(), read_file(game_.err_path), read_file(save)};
        if (!e.status) e.err += "the game did not end\n" + (x_ ? diagnose(*x_, game_) : "");
        // One that did not end is ended here, not left spinning.
        stop(game_);
        game_ = {};
        return e;
    }
    // A display of its own with its window manager, for a run that ends
    // the server.
    void fresh_display() {
        x_.reset();
        x_ =
            std::make_unique<Xvfb>(kScreenWidth, kScreenHeight, dir_ / ("xvfb" + std::to_string(++displays_) + ".log"));
        ASSERT_FALSE(x_->display().empty());
        ASSERT_TRUE(x_->manage()) << x_->state();
        rest_pointer();
    }
    // A desktop's logout, as many times over as the table says: the game at
    // its first turn is sent `quit`, and its X server `server_signal` the
    // given milliseconds later (0: at once, racing the first). Every run
    // ends within the wait with status 0 and the save the same game writes
    // at a plain SIGTERM, which toskavel-scn goes on from.
    struct Logout {
        int quit;
        int after_ms;
        int server_signal;
        int runs;
    };
    void log_out(const std::vector<Logout>& table) {
        const std::string plain = whole_save({}, "plain.sav");
        int n = 0;
        for (const Logout& c : table) {
            for (int run = 0; run < c.runs; ++run) {
                const std::string name = std::string(strsignal(c.quit)) + ", the server's " +
                                         strsignal(c.server_signal) + " " + std::to_string(c.after_ms) +
                                         " ms later, run " + std::to_string(run + 1);
                SCOPED_TRACE(name);
                const std::string save = (dir_ / ("logout" + std::to_string(n++) + ".sav")).string();
                ASSERT_NO_FATAL_FAILURE(fresh_display());
                ASSERT_NO_FATAL_FAILURE(start_by_shell("", {}, save));
                first_frame();
                kill(game_.pid, c.quit);
                if (c.after_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.after_ms));
                x_->signal_server(c.server_signal);
                const Ended e = ended_with(save);
                ASSERT_TRUE(e.status) << e.err;
                EXPECT_EQ(*e.status, 0) << e.err;
                EXPECT_EQ(e.err.find("X connection to"), std::string::npos) << e.err;
                EXPECT_TRUE(e.save == plain) << "not the game's save\n" << e.err;
                EXPECT_EQ(scn_loads(save), 0);
            }
        }
    }

    int displays_ = 0;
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

// The game's connection to the X server lost from outside: the client
// killed (xdotool windowkill, as xkill and a desktop's force-quit do) with
// the window shown, minimized or hidden (withdrawn), in a game loaded from
// the menus, and the server itself ended. The game ends as at SIGTERM, with
// status 0, a line that says why and the save the same game writes at
// SIGTERM. Before, Xlib's handler ended the game at once with "X connection
// to :N broken (explicit kill or server shutdown)", status 1 and no save.
TEST_F(ShellClosed, ALostXConnectionEndsTheGameWithItsSave) {
    const std::string plain = whole_save({}, "plain.sav");
    // The menus' game at SIGTERM, from a copy of the save they load.
    const std::string menus_start = whole_save({"--data", (*root_ / "root").string()}, "menus-start.sav");
    for (const char* name : {"menus-term.sav", "menus-kill.sav"}) write_file(dir_ / name, menus_start);
    ASSERT_NO_FATAL_FAILURE(load_from_the_menus((dir_ / "menus-term.sav").string()));
    kill(game_.pid, SIGTERM);
    const Ended by_sigterm = ended_with((dir_ / "menus-term.sav").string());
    ASSERT_TRUE(by_sigterm.status && *by_sigterm.status == 0) << by_sigterm.err;
    ASSERT_TRUE(by_sigterm.save.starts_with("TKSV"));

    const struct {
        const char* name;
        const char* before;  // what is done to the window first, if anything
        bool menus;
        bool server_ends;
    } cases[] = {
        {"killed, shown", nullptr, false, false},
        {"killed, minimized", "xdotool windowminimize --sync ", false, false},
        {"killed, hidden", "xdotool windowunmap --sync ", false, false},
        {"killed, a game from the menus", nullptr, true, false},
        // Last: the display goes with it.
        {"the server ended", nullptr, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string save =
            (dir_ / (c.menus ? std::string("menus-kill.sav") : std::string(c.name) + ".sav")).string();
        if (c.menus) {
            ASSERT_NO_FATAL_FAILURE(load_from_the_menus(save));
        } else {
            ASSERT_NO_FATAL_FAILURE(start_by_shell("", {}, save));
            first_frame();
        }
        if (c.before) x_->x(c.before + id_);
        if (c.server_ends) {
            x_.reset();
        } else {
            x_->x("xdotool windowkill " + id_);
        }
        const Ended e = ended_with(save);
        ASSERT_TRUE(e.status) << e.err;
        EXPECT_EQ(*e.status, 0) << e.err;
        EXPECT_NE(e.err.find("\ntoskavel: the X connection was lost: saving the game and ending\n"), std::string::npos)
            << e.err;
        EXPECT_EQ(e.err.find("X connection to"), std::string::npos) << e.err;
        EXPECT_TRUE(e.save == (c.menus ? by_sigterm.save : plain)) << "not the game's save";
        EXPECT_EQ(scn_loads(save), 0);
    }
}

// The game's window destroyed while the game asks nothing of it: hidden
// (withdrawn) on a display without a window manager, where nothing is drawn
// and SDL asks nothing of the window when it goes. Only the server's word
// that the window is destroyed tells the game, which ends as at SIGTERM.
// Before, with that word unread, the game waited on without end.
TEST_F(ShellClosed, AHiddenWindowDestroyedWhileTheGameIdlesEndsIt) {
    const std::string plain = whole_save({}, "plain.sav");
    x_ = std::make_unique<Xvfb>(kScreenWidth, kScreenHeight, dir_ / "bare.log");
    ASSERT_FALSE(x_->display().empty());
    const std::string save = (dir_ / "hidden.sav").string();
    ASSERT_NO_FATAL_FAILURE(start_by_shell("", {}, save));
    first_frame();
    x_->x("xdotool windowunmap --sync " + id_);
    x_->x("xdotool windowclose " + id_);
    const Ended e = ended_with(save);
    ASSERT_TRUE(e.status) << e.err;
    EXPECT_EQ(*e.status, 0) << e.err;
    EXPECT_NE(e.err.find("\ntoskavel: the window was destroyed by another program: saving the game and ending\n"),
              std::string::npos)
        << e.err;
    EXPECT_TRUE(e.save == plain) << "not the game's save";
}

// A desktop's logout sends the game SIGTERM while its X server ends: the
// game is saved and ends, whichever of the two it meets first and however
// close they come (0, 5 and 10 ms apart, the closest twice, landing where
// they will), and with the server killed rather than ended. Before, the save
// was written only after the window's end had spoken to X: most runs lost
// it, and most of those never ended, spinning in Xlib's wait for the
// window's unmap (the rest ended "X connection to :N broken", status 1).
TEST_F(ShellClosed, SigtermAsTheXServerEndsKeepsTheGame) {
    log_out({{SIGTERM, 0, SIGTERM, 2},
             {SIGTERM, 5, SIGTERM, 2},
             {SIGTERM, 10, SIGTERM, 1},
             {SIGTERM, 0, SIGKILL, 1},
             {SIGTERM, 5, SIGKILL, 1}});
}

// The same with SIGINT (Ctrl-C in the terminal the game was started from).
TEST_F(ShellClosed, SigintAsTheXServerEndsKeepsTheGame) {
    log_out({{SIGINT, 0, SIGTERM, 2}, {SIGINT, 5, SIGTERM, 2}, {SIGINT, 10, SIGTERM, 1}});
}

// The same with SIGHUP (a closed terminal, a dropped ssh session), which
// the game takes as SIGTERM. Before, it ended the game at once, killed by
// the signal, with no save.
TEST_F(ShellClosed, SighupAsTheXServerEndsKeepsTheGame) {
    log_out({{SIGHUP, 0, SIGTERM, 2}, {SIGHUP, 5, SIGTERM, 2}, {SIGHUP, 10, SIGTERM, 1}});
}

// Whether the process ignores the signal (its SigIgn mask in /proc).
bool ignores(pid_t pid, int sig) {
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("SigIgn:");
    if (at == std::string::npos) return false;
    return (std::stoull(status.substr(at + 7), nullptr, 16) >> (sig - 1) & 1) != 0;
}

// SIGHUP alone ends the game as SIGTERM does: status 0 and the save of a
// plain SIGTERM. A game started under nohup (SIGHUP ignored) keeps it
// ignored and plays on to its own end. Before, SIGHUP ended the game with
// no save, killed by the signal.
TEST_F(ShellClosed, SighupEndsTheGameWithItsSaveUnlessIgnored) {
    const std::string plain = whole_save({}, "plain.sav");
    const std::string save = (dir_ / "hangup.sav").string();
    ASSERT_NO_FATAL_FAILURE(start_by_shell("", {}, save));
    first_frame();
    kill(game_.pid, SIGHUP);
    const Ended e = ended_with(save);
    ASSERT_TRUE(e.status) << e.err;
    EXPECT_EQ(*e.status, 0) << e.err;
    EXPECT_TRUE(e.save == plain) << "not the game's save\n" << e.err;
    EXPECT_EQ(scn_loads(save), 0);

    const std::string kept = (dir_ / "nohup.sav").string();
    ASSERT_NO_FATAL_FAILURE(start_by_shell("", {}, kept, "trap '' HUP; "));
    first_frame();
    EXPECT_TRUE(ignores(game_.pid, SIGHUP));
    kill(game_.pid, SIGHUP);
    x_->key(id_, "Escape");
    const Ended by_escape = ended_with(kept);
    x_->x("xdotool keyup Escape");
    ASSERT_TRUE(by_escape.status) << by_escape.err;
    EXPECT_EQ(*by_escape.status, 0) << by_escape.err;
    EXPECT_TRUE(by_escape.save == plain) << "not the game's save\n" << by_escape.err;
}

// A game started with SIGTERM ignored (`trap '' TERM; exec toskavel ...`,
// as some launchers start programs) whose X server ends or is killed: the
// game is saved and ends, as with SIGTERM its own. Before, the lost
// connection's quit woke the game's wait through SDL's second connection,
// gone with the server, and Xlib ended the game with "X connection to :N
// broken", status 1 and no save (every time the server was killed).
TEST_F(ShellClosed, ALostConnectionKeepsTheGameWhateverSigtermIsSetTo) {
    const std::string plain = whole_save({}, "plain.sav");
    int n = 0;
    for (const int server_signal : {SIGKILL, SIGTERM, SIGTERM}) {
        SCOPED_TRACE(std::string("the server's ") + strsignal(server_signal) + ", run " + std::to_string(++n));
        const std::string save = (dir_ / ("ignored" + std::to_string(n) + ".sav")).string();
        ASSERT_NO_FATAL_FAILURE(fresh_display());
        ASSERT_NO_FATAL_FAILURE(start_by_shell("", {}, save, "trap '' TERM; "));
        first_frame();
        x_->signal_server(server_signal);
        const Ended e = ended_with(save);
        ASSERT_TRUE(e.status) << e.err;
        EXPECT_EQ(*e.status, 0) << e.err;
        EXPECT_NE(e.err.find("\ntoskavel: the X connection was lost: saving the game and ending\n"), std::string::npos)
            << e.err;
        EXPECT_TRUE(e.save == plain) << "not the game's save\n" << e.err;
        EXPECT_EQ(scn_loads(save), 0);
    }
}

// The X server stopped (it takes nothing more from its clients) when
// SIGTERM comes: the save is on disk while the server is still stopped,
// and the game ends within seconds, whether the server is then killed or
// stays stopped. Before, nothing was saved while the server was stopped,
// and the game waited on it, to lose its save when the server was killed.
TEST_F(ShellClosed, SigtermWhileTheXServerIsStoppedKeepsTheGame) {
    const std::string plain = whole_save({}, "plain.sav");
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "the server killed once the save is on disk" : "the server left stopped");
        const std::string save = (dir_ / (killed ? "killed.sav" : "stopped.sav")).string();
        ASSERT_NO_FATAL_FAILURE(fresh_display());
        ASSERT_NO_FATAL_FAILURE(start_by_shell("", {}, save));
        first_frame();
        // Stopped while the game waits for input, not amid a present, which
        // waits for the server's answer as any program's would.
        settled();
        ASSERT_TRUE(x_->signal_server(SIGSTOP));
        kill(game_.pid, SIGTERM);
        // The save is renamed into place whole.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(save) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(read_file(save) == plain) << "no save, or not the game's, while the server was stopped";
        if (killed) x_->signal_server(SIGKILL);
        const Ended e = ended_with(save);
        ASSERT_TRUE(e.status) << e.err;
        EXPECT_EQ(*e.status, 0) << e.err;
        EXPECT_EQ(e.err.find("X connection to"), std::string::npos) << e.err;
        EXPECT_EQ(scn_loads(save), 0);
    }
}

// A random map's game from the menus at a logout: its save is the one the
// same game writes at a plain SIGTERM, and its map's folder is gone with
// it. Before, the game lost its save and left its folder behind.
TEST_F(ShellClosed, ARandomMapsGameKeepsItsSaveAndLeavesNoFolderAtALogout) {
    const std::string plain_path = (dir_ / "random-plain.sav").string();
    ASSERT_NO_FATAL_FAILURE(start_random_map(plain_path));
    EXPECT_EQ(random_map_folders(), 1);
    kill(game_.pid, SIGTERM);
    const Ended plain = ended_with(plain_path);
    ASSERT_TRUE(plain.status && *plain.status == 0) << plain.err;
    ASSERT_TRUE(plain.save.starts_with("TKSV"));
    EXPECT_EQ(random_map_folders(), 0);
    // The listed scenario it was copied from goes on from it.
    int loaded = 0;
    for (const auto& e : std::filesystem::directory_iterator(*root_ / "root" / "Scenario"))
        loaded += run_tool("toskavel-scn", {e.path().string(), "--turns", "0", "--diplomacy", "--load", plain_path,
                                            "--data", (*root_ / "root").string()})
                      .status == 0;
    EXPECT_EQ(loaded, 1);
    for (const int after_ms : {0, 5}) {
        SCOPED_TRACE("the server's end " + std::to_string(after_ms) + " ms after SIGTERM");
        const std::string save = (dir_ / ("random" + std::to_string(after_ms) + ".sav")).string();
        ASSERT_NO_FATAL_FAILURE(fresh_display());
        ASSERT_NO_FATAL_FAILURE(start_random_map(save));
        kill(game_.pid, SIGTERM);
        if (after_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
        x_->signal_server(SIGTERM);
        const Ended e = ended_with(save);
        ASSERT_TRUE(e.status) << e.err;
        EXPECT_EQ(*e.status, 0) << e.err;
        EXPECT_TRUE(e.save == plain.save) << "not the game's save\n" << e.err;
        EXPECT_EQ(random_map_folders(), 0);
    }
}

}  // namespace
