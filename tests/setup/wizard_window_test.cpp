// The wizard's window on a private Xvfb display, clicked through with
// xdotool and grabbed with xwd.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "tests/setup/wizard_run.h"
#include "tests/support/xwindow.h"

namespace {

using namespace setup_test;

namespace xw = toskavel_xwindow;

// The wizard's shown window, polled for a while.
// The wizard's visible window now, or "".
std::string find_wizard_window(const xw::Xvfb& x) {
    std::string id = x.x("xdotool search --onlyvisible --name 'Setup Wizard' 2>/dev/null | head -n 1");
    while (!id.empty() && id.back() == '\n') id.pop_back();
    return id;
}

std::string wizard_window(const xw::Xvfb& x) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        if (std::string id = find_wizard_window(x); !id.empty()) return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

class Window : public Program {
  protected:
    void SetUp() override {
        Program::SetUp();
        const std::string missing = xw::missing_tool({"Xvfb", "xwd", "xdotool"});
        ASSERT_EQ(missing, "") << missing << " is needed";
    }
    void TearDown() override {
        if (child_.pid > 0 && !wait_exit(child_.pid, std::chrono::seconds(0))) {
            kill(child_.pid, SIGKILL);
            waitpid(child_.pid, nullptr, 0);
        }
        Program::TearDown();
    }
    // With the default renderer unless the test names one; standard output
    // to a file, or to stdout_fd.
    void start(const xw::Xvfb& x, std::vector<std::string> extra, int stdout_fd = -1) {
        extra.insert(extra.begin(), {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", kNoLeakCheck});
        child_ = spawn(env(extra), work_.path(), stdout_fd);
        id_ = wizard_window(x);
        ASSERT_FALSE(id_.empty()) << read_file(child_.err);
    }
    // A window manager, as a desktop has: the window's close comes from it.
    void start_wm(xw::Xvfb& x) { ASSERT_TRUE(x.manage()) << x.state(); }
    struct Spot {
        int x, y;
        Px colour;
    };
    // Grabs until every spot has its colour (the window draws on its own
    // time); the failure message tells what the last grab showed.
    ::testing::AssertionResult shows(const xw::Xvfb& x, std::vector<Spot> spots) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            last_ = x.grab(id_);
            // SDL makes the window again when the default renderer needs
            // OpenGL, so the window first found can be gone: look again.
            if (!last_)
                if (std::string again = find_wizard_window(x); !again.empty()) id_ = again;
            if (last_ && last_->width == 860 && last_->height == 520 &&
                std::all_of(spots.begin(), spots.end(), [&](const Spot& p) { return last_->px(p.x, p.y) == p.colour; }))
                return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        if (!last_ || last_->width != 860) return ::testing::AssertionFailure() << "no grab of the window";
        auto f = ::testing::AssertionFailure();
        for (const Spot& p : spots) {
            const Px c = last_->px(p.x, p.y);
            f << "(" << p.x << "," << p.y << ") is " << c[0] << "," << c[1] << "," << c[2] << " for " << p.colour[0]
              << "," << p.colour[1] << "," << p.colour[2] << "; ";
        }
        return f;
    }
    // The window manager's close (alt+F4 to the window made active), asked
    // again every few seconds until the wizard ends, for at most 30 s: on a
    // loaded machine the window manager can take the key before the window
    // is active and then closes nothing, while the wizard draws on. The
    // wizard's status as wait_exit gives it.
    std::optional<int> close_from_window_manager(const xw::Xvfb& x) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            x.x("xdotool windowactivate --sync " + id_ + " key --clearmodifiers alt+F4");
            if (const auto status = wait_exit(child_.pid, std::chrono::seconds(3))) return status;
            if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        }
    }
    // The wizard's end after the window manager's close (sig 0) or the
    // signal.
    std::optional<int> end_by(const xw::Xvfb& x, int sig) {
        if (sig == 0) return close_from_window_manager(x);
        kill(child_.pid, sig);
        return wait_exit(child_.pid, std::chrono::seconds(30));
    }
    // What an ended wizard's install left behind: the processes with the
    // log's mark (ended now) and its temporary folder (removed now).
    struct Leftovers {
        std::vector<pid_t> left;
        std::string tmp;
        bool tmp_left = false;
    };
    static Leftovers clear_leftovers(const TempDir& log, const std::string& mark) {
        Leftovers l;
        l.left = processes_with(mark);
        kill_processes_with(mark);
        l.tmp = download_folder(log.path());
        l.tmp_left = !l.tmp.empty() && fs::exists(l.tmp);
        if (l.tmp_left) fs::remove_all(l.tmp);
        return l;
    }
    // The wizard told to end from outside (its window destroyed, its X
    // connection lost): it ends with 1 during an install and 0 without one,
    // says so in `said` with what it ended ("the install is cancelled",
    // "ending"), never `never_said`, and leaves nothing of the install
    // behind: neither the three processes the script started nor anything
    // else with the log's mark, nor its temporary folder.
    void expect_ends_as_a_close(const TempDir& log, const std::string& mark, bool ready, bool installing,
                                const std::string& said, const char* never_said) {
        const auto status = wait_exit(child_.pid, std::chrono::seconds(30));
        const std::vector<pid_t> pids = read_pids(log / "pids");
        const std::vector<pid_t> alive = alive_after(pids, 10);
        const Leftovers l = clear_leftovers(log, mark);
        ASSERT_TRUE(ready) << read_file(child_.out);
        ASSERT_TRUE(status) << "the wizard did not end";
        const std::string err = read_file(child_.err);
        EXPECT_EQ(*status, installing ? 1 : 0) << err;
        const std::string line = said + (installing ? "the install is cancelled" : "ending") + "\n";
        EXPECT_NE(err.find(line), std::string::npos) << err;
        EXPECT_EQ(err.find(never_said), std::string::npos) << err;
        EXPECT_EQ(pids.size(), installing ? 3u : 0u);
        EXPECT_EQ(alive, std::vector<pid_t>{}) << "processes of the install left running";
        EXPECT_EQ(l.left, std::vector<pid_t>{}) << "processes left running";
        EXPECT_FALSE(l.tmp_left) << l.tmp << " was left";
        child_ = {};
    }
    Child child_;
    std::string id_;
    std::optional<xw::Shot> last_;
};

constexpr Px kBand{138, 78, 36};
int band_y(int step) { return 167 + 34 * step - 8; }

TEST_F(Window, ClickedThroughAllFiveSteps) {
    xw::Xvfb x(1024, 768, work_ / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    // A home whose name a shell would split and run.
    const fs::path home = home_ / "my home $(touch PWNED) `touch PWNED2`";
    fs::create_directories(home / "Downloads");
    write_file(home / ".local/bin/vestrani3-native-port", "#!/bin/sh\nprintf '%s' \"$0\" > \"$STUB_LOG/launched\"\n",
               fs::perms::owner_all);
    write_file(work_ / "output", "unpacking\ninstalling\n");
    const std::string pkg = make_local_package(work_ / "pkg").string();
    start(x, {"HOME=" + home.string(), "VESTRANI3_PKG_DIR=" + pkg, "STUB_OUTPUT=" + (work_ / "output").string(),
              "STUB_SLEEP=3", "SDL_RENDER_DRIVER=software"});

    ASSERT_TRUE(shows(x, {{15, band_y(0), kBand}}));
    x.click(id_, 680, 490);  // Next
    // Nothing found yet: red box, Next disabled.
    ASSERT_TRUE(shows(x, {{15, band_y(1), kBand}, {234, 118, {180, 80, 95}}, {638, 479, {42, 42, 54}}}));
    x.click(id_, 680, 490);  // a disabled Next does nothing
    x.click(id_, 540, 180);  // Browse Game Folder...
    ASSERT_TRUE(shows(x, {{234, 82, {95, 90, 120}}}));
    x.key(id_, "Escape");  // closes the browser only
    ASSERT_TRUE(shows(x, {{234, 118, {180, 80, 95}}, {15, band_y(1), kBand}}));
    // The installer turns up: Re-Scan Downloads finds it.
    write_file(home / "Downloads/setup_vestrani_iii_demo.exe", "x");
    x.click(id_, 750, 180);
    ASSERT_TRUE(shows(x, {{234, 118, {80, 175, 95}}}));
    x.click(id_, 680, 490);
    ASSERT_TRUE(shows(x, {{15, band_y(2), kBand}, {240, 173, {165, 98, 44}}}));
    x.click(id_, 240, 175);  // fullscreen off
    ASSERT_TRUE(shows(x, {{240, 173, {45, 45, 60}}}));
    x.click(id_, 680, 490);  // Install
    // While the script runs, Escape does not end the wizard.
    ASSERT_TRUE(shows(x, {{15, band_y(3), kBand}}));
    x.key(id_, "Escape");
    // Complete, with "launch now" ticked.
    ASSERT_TRUE(shows(x, {{15, band_y(4), kBand}, {240, 293, {165, 98, 44}}})) << read_file(child_.out);
    EXPECT_EQ(read_fields(log_ / "install.args"),
              (std::vector<std::string>{pkg + "/install", "--yes", "--force", "--vaultly-installer",
                                        (home / "Downloads/setup_vestrani_iii_demo.exe").string(), "--zefx", "on",
                                        "--coop", "on", "--fullscreen", "off"}));
    x.click(id_, 680, 490);  // Finish
    auto status = wait_exit(child_.pid, std::chrono::seconds(20));
    ASSERT_TRUE(status) << "Finish did not end the wizard";
    EXPECT_EQ(*status, 0) << read_file(child_.err);
    EXPECT_EQ(wait_for_text(log_ / "launched", 10), (home / ".local/bin/vestrani3-native-port").string());
    EXPECT_FALSE(fs::exists(work_ / "PWNED"));
    EXPECT_FALSE(fs::exists(work_ / "PWNED2"));
    EXPECT_NE(read_file(child_.out)
                  .find("[Vestrani3-Setup] installing\n[Vestrani3-Setup] Installation completed successfully!\n"),
              std::string::npos);

    // Escape without the browser ends the wizard.
    start(x, {});
    ASSERT_TRUE(shows(x, {{15, band_y(0), kBand}}));
    x.key(id_, "Escape");
    status = wait_exit(child_.pid, std::chrono::seconds(20));
    ASSERT_TRUE(status) << "Escape did not end the wizard";
    EXPECT_EQ(*status, 0);
}

// A quit during an install, from the window's close or a signal, stops it:
// the wizard ends with status 1 (the install did not succeed), nothing it
// started runs on, and the temporary folder is gone; a stalled download
// keeps the window no longer.
TEST_F(Window, QuitDuringAnInstallStopsIt) {
    xw::Xvfb x(1024, 768, work_ / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    start_wm(x);
    TempDir stubs;
    write_file(stubs / "curl",
               "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$STUB_LOG/curl.args\"\nsleep 300 &\n"
               "touch \"$STUB_LOG/ready\"\nsleep 300\n",
               fs::perms::owner_all);
    struct Case {
        const char* name;
        int sig;  // 0: the window manager's close
        bool in_download;
    } cases[] = {
        {"close in the download", 0, true},
        {"TERM in the download", SIGTERM, true},
        {"HUP in the download", SIGHUP, true},
        {"INT in the script", SIGINT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir log;
        const std::string mark = "STUB_LOG=" + log.path().string();
        std::vector<std::string> e = {mark, "VESTRANI3_SETUP_STEP=2"};
        if (c.in_download) {
            e.push_back("PATH=" + stubs.path().string() + ":" + stub_path());
        } else {
            e.insert(e.end(), {"STUB_CURL_SERVE=" + kPackages + "/x86_64.tar.gz", "STUB_SLEEP=300"});
        }
        start(x, e);
        ASSERT_TRUE(shows(x, {{15, band_y(2), kBand}}));
        x.click(id_, 680, 490);  // Install
        const bool ready = wait_for_file(log / (c.in_download ? "ready" : "install.args"), 30);
        ASSERT_TRUE(shows(x, {{15, band_y(3), kBand}}));
        const auto status = end_by(x, c.sig);
        const Leftovers l = clear_leftovers(log, mark);
        ASSERT_TRUE(ready) << read_file(child_.out);
        ASSERT_TRUE(status) << "the wizard did not end";
        EXPECT_EQ(*status, 1) << read_file(child_.err);
        EXPECT_EQ(l.left, std::vector<pid_t>{}) << "processes left running";
        EXPECT_FALSE(l.tmp.empty());
        EXPECT_FALSE(l.tmp_left) << l.tmp << " was left";
        child_ = {};
    }
}

// The window's close and each quit signal during the install script end
// every process the install started, also those that left the script's
// process group or session.
TEST_F(Window, QuitEndsWhatTheScriptStartedWhereverItMoved) {
    xw::Xvfb x(1024, 768, work_ / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    start_wm(x);
    const fs::path pkg = make_package(work_ / "pkg", kEscapingScript);
    struct Case {
        const char* name;
        int sig;  // 0: the window manager's close
    } cases[] = {{"close", 0}, {"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir log;
        const std::string mark = "STUB_LOG=" + log.path().string();
        start(x, {mark, "VESTRANI3_SETUP_STEP=2", "VESTRANI3_PKG_DIR=" + pkg.string()});
        ASSERT_TRUE(shows(x, {{15, band_y(2), kBand}}));
        x.click(id_, 680, 490);  // Install
        const bool ready = wait_for_file(log / "ready", 30);
        const auto status = end_by(x, c.sig);
        const std::vector<pid_t> pids = read_pids(log / "pids");
        const std::vector<pid_t> alive = alive_after(pids, 10);
        const std::vector<pid_t> left = processes_with(mark);
        kill_processes_with(mark);
        ASSERT_TRUE(ready) << read_file(child_.out);
        ASSERT_TRUE(status) << "the wizard did not end";
        EXPECT_EQ(*status, 1) << read_file(child_.err);
        EXPECT_EQ(pids.size(), 3u);
        EXPECT_EQ(alive, std::vector<pid_t>{}) << "processes of the install left running";
        EXPECT_EQ(left, std::vector<pid_t>{}) << "processes left running";
        child_ = {};
    }
}

// A quit signal while no install runs ends the wizard as Cancel does, with
// status 0: before an install, and once one has ended, well or not.
TEST_F(Window, QuitSignalWithoutARunningInstall) {
    xw::Xvfb x(1024, 768, work_ / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    start_wm(x);
    const std::string pkg = make_local_package(work_ / "pkg").string();
    struct Case {
        const char* name;
        int sig;
        const char* install;  // null: none; else the script's exit status
        int shown_step;
    } cases[] = {
        {"TERM on the options", SIGTERM, nullptr, 2}, {"INT on the options", SIGINT, nullptr, 2},
        {"HUP on the options", SIGHUP, nullptr, 2},   {"TERM when complete", SIGTERM, "0", 4},
        {"HUP after a failure", SIGHUP, "1", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log_ / "install.args");
        start(x, {"VESTRANI3_SETUP_STEP=2", "VESTRANI3_PKG_DIR=" + pkg,
                  std::string("STUB_EXIT=") + (c.install ? c.install : "0")});
        ASSERT_TRUE(shows(x, {{15, band_y(2), kBand}}));
        if (c.install) {
            x.click(id_, 680, 490);  // Install
            ASSERT_TRUE(shows(x, {{15, band_y(c.shown_step), kBand}}));
            // The worker has let go once the Cancel button is enabled again
            // (or the step moved on).
            if (c.shown_step == 3) {
                ASSERT_TRUE(shows(x, {{750, 479, {48, 48, 64}}}));
            }
        }
        kill(child_.pid, c.sig);
        const auto status = wait_exit(child_.pid, std::chrono::seconds(30));
        ASSERT_TRUE(status) << "the signal did not end the wizard";
        EXPECT_EQ(*status, 0) << read_file(child_.err);
        EXPECT_EQ(fs::exists(log_ / "install.args"), c.install != nullptr);
        child_ = {};
    }
}

// Standard output that takes nothing: a pipe nobody reads (the window keeps
// drawing and the install reaches Complete) or one whose reader has gone
// (the wizard lives on).
TEST_F(Window, KeepsDrawingWhenStandardOutputTakesNothing) {
    xw::Xvfb x(1024, 768, work_ / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    start_wm(x);
    const std::string pkg = make_local_package(work_ / "pkg").string();
    std::string output;
    for (int i = 0; i < 3000; ++i) output += "copying file " + std::to_string(i) + " " + std::string(80, 'x') + "\n";
    write_file(work_ / "output", output);
    for (bool reader_gone : {false, true}) {
        SCOPED_TRACE(reader_gone);
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        if (reader_gone) close(fds[0]);
        start(x, {"VESTRANI3_SETUP_STEP=2", "VESTRANI3_PKG_DIR=" + pkg, "STUB_OUTPUT=" + (work_ / "output").string()},
              fds[1]);
        close(fds[1]);
        ASSERT_TRUE(shows(x, {{15, band_y(2), kBand}}));
        x.click(id_, 680, 490);  // Install
        // Complete: the frames went on while the pipe was full.
        EXPECT_TRUE(shows(x, {{15, band_y(4), kBand}}));
        // And the window still answers: Finish, with nothing to launch.
        x.click(id_, 260, 298);  // untick "launch now"
        ASSERT_TRUE(shows(x, {{240, 293, {45, 45, 60}}}));
        x.click(id_, 680, 490);
        const auto status = wait_exit(child_.pid, std::chrono::seconds(20));
        if (!reader_gone) close(fds[0]);
        ASSERT_TRUE(status) << "Finish did not end the wizard";
        EXPECT_EQ(*status, 0) << read_file(child_.err);
        child_ = {};
    }
}

// Standard output closed as the wizard starts: an install runs to Complete
// and Finish ends the wizard, and a stalled install is cancelled by the
// window's close, leaving nothing running. Before, the X connection took
// descriptor 1 and the install's log lines went into it: the window hung
// and the install could not be cancelled.
TEST_F(Window, StandardOutputClosedInstallsAndCancels) {
    xw::Xvfb x(1024, 768, work_ / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    start_wm(x);
    const std::string pkg = make_local_package(work_ / "pkg").string();
    std::string output;
    for (int i = 0; i < 200; ++i) output += "copying file " + std::to_string(i) + "\n";
    write_file(work_ / "output", output);
    start(x, {"VESTRANI3_SETUP_STEP=2", "VESTRANI3_PKG_DIR=" + pkg, "STUB_OUTPUT=" + (work_ / "output").string()},
          kStdoutClosed);
    ASSERT_TRUE(shows(x, {{15, band_y(2), kBand}}));
    x.click(id_, 680, 490);  // Install
    ASSERT_TRUE(shows(x, {{15, band_y(4), kBand}})) << read_file(child_.err);
    x.click(id_, 260, 298);  // untick "launch now"
    ASSERT_TRUE(shows(x, {{240, 293, {45, 45, 60}}}));
    x.click(id_, 680, 490);  // Finish
    auto status = wait_exit(child_.pid, std::chrono::seconds(20));
    ASSERT_TRUE(status) << "Finish did not end the wizard";
    EXPECT_EQ(*status, 0) << read_file(child_.err);
    child_ = {};

    TempDir log;
    const std::string mark = "STUB_LOG=" + log.path().string();
    start(x,
          {mark, "VESTRANI3_SETUP_STEP=2", "VESTRANI3_PKG_DIR=" + pkg, "STUB_OUTPUT=" + (work_ / "output").string(),
           "STUB_SLEEP=300"},
          kStdoutClosed);
    ASSERT_TRUE(shows(x, {{15, band_y(2), kBand}}));
    x.click(id_, 680, 490);  // Install
    const bool ready = wait_for_file(log / "install.args", 30);
    ASSERT_TRUE(shows(x, {{15, band_y(3), kBand}})) << read_file(child_.err);
    status = close_from_window_manager(x);
    const std::vector<pid_t> left = processes_with(mark);
    kill_processes_with(mark);
    ASSERT_TRUE(ready);
    ASSERT_TRUE(status) << "the close did not end the wizard";
    EXPECT_EQ(*status, 1) << read_file(child_.err);
    EXPECT_EQ(left, std::vector<pid_t>{}) << "processes left running";
    child_ = {};
}

// Another program destroys the window (xdotool windowclose): during an
// install, the install is cancelled as at the window's close (status 1,
// nothing it started left running, its temporary folder gone); with no
// install running, the wizard ends with 0. Either way a line says why.
// Before, Xlib's handler ended the wizard at once with "BadDrawable" or
// "BadWindow" and status 1, leaving the install's processes and folder.
TEST_F(Window, AWindowDestroyedFromOutsideEndsAsAClose) {
    xw::Xvfb x(1024, 768, work_ / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    start_wm(x);
    const fs::path pkg = make_package(work_ / "pkg", kEscapingScript);
    for (bool installing : {true, false}) {
        SCOPED_TRACE(installing ? "during an install" : "on the options");
        TempDir log;
        const std::string mark = "STUB_LOG=" + log.path().string();
        start(x, {mark, "VESTRANI3_SETUP_STEP=2", "VESTRANI3_PKG_DIR=" + pkg.string()});
        ASSERT_TRUE(shows(x, {{15, band_y(2), kBand}}));
        bool ready = true;
        if (installing) {
            x.click(id_, 680, 490);  // Install
            ready = wait_for_file(log / "ready", 30);
            // Also finds the window SDL made for its renderer.
            ASSERT_TRUE(shows(x, {{15, band_y(3), kBand}}));
        }
        x.x("xdotool windowclose " + id_);
        ASSERT_NO_FATAL_FAILURE(expect_ends_as_a_close(
            log, mark, ready, installing, "Vestrani3-Setup: the window was destroyed by another program: ", "X Error"));
    }
}

// The wizard's connection to the X server lost from outside: the client
// killed (xdotool windowkill, as xkill and a desktop's force-quit do), or
// the server ended, during an install, and killed with no install running.
// The install is cancelled as at the window's close (status 1, the script
// and the three processes it started ended, its temporary folder gone);
// with no install the wizard ends with 0. Either way a line says why.
// Before, Xlib's handler ended the wizard at once with "X connection to :N
// broken (explicit kill or server shutdown)" and status 1, and the install
// script and the processes it started ran on.
TEST_F(Window, ALostXConnectionEndsAsAClose) {
    const fs::path pkg = make_package(work_ / "pkg", kEscapingScript);
    const struct {
        const char* name;
        bool installing;
        bool server_ends;
    } cases[] = {
        {"killed during an install", true, false},
        {"the server ended during an install", true, true},
        {"killed on the options", false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto x = std::make_unique<xw::Xvfb>(1024, 768, work_ / ("xvfb" + std::to_string(n++) + ".log"));
        ASSERT_FALSE(x->display().empty());
        TempDir log;
        const std::string mark = "STUB_LOG=" + log.path().string();
        start(*x, {mark, "VESTRANI3_SETUP_STEP=2", "VESTRANI3_PKG_DIR=" + pkg.string()});
        ASSERT_TRUE(shows(*x, {{15, band_y(2), kBand}}));
        bool ready = true;
        if (c.installing) {
            x->click(id_, 680, 490);  // Install
            ready = wait_for_file(log / "ready", 30);
            ASSERT_TRUE(shows(*x, {{15, band_y(3), kBand}}));
        }
        if (c.server_ends) {
            x.reset();
        } else {
            x->x("xdotool windowkill " + id_);
        }
        ASSERT_NO_FATAL_FAILURE(expect_ends_as_a_close(
            log, mark, ready, c.installing, "Vestrani3-Setup: the X connection was lost: ", "X connection to"));
    }
}

}  // namespace
