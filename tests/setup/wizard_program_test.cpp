// The wizard as a program: without a window (VESTRANI3_SETUP_AUTORUN) and in
// screenshot mode on SDL's dummy video driver.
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
#include <optional>
#include <thread>

#include "tests/setup/wizard_run.h"

namespace {

using namespace setup_test;

TEST_F(Program, AutorunInstallsWithoutAWindow) {
    write_file(home_ / "Downloads/setup_vestrani_iii_x.exe", "x");
    const std::string pkg = make_local_package(work_ / "pkg").string();
    write_file(work_ / "output", "one\ntwo\n");
    RunResult r = run(
        {kWizard},
        env({"VESTRANI3_SETUP_AUTORUN=1", "VESTRANI3_PKG_DIR=" + pkg, "STUB_OUTPUT=" + (work_ / "output").string()}),
        "yes\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "[Vestrani3-Setup] Using embedded native 64-bit package (x86_64)...\n"
              "[Vestrani3-Setup] Verifying Vaultly Ombrevels Ascent files & installing...\n"
              "[Vestrani3-Setup] one\n[Vestrani3-Setup] two\n"
              "[Vestrani3-Setup] Installation completed successfully!\n");
    EXPECT_EQ(read_fields(log_ / "install.args"),
              (std::vector<std::string>{pkg + "/install", "--yes", "--force", "--vaultly-installer",
                                        (home_ / "Downloads/setup_vestrani_iii_x.exe").string(), "--zefx", "on",
                                        "--coop", "on", "--fullscreen", "on"}));
    EXPECT_EQ(read_file(log_ / "install.stdin"), "eof");

    r = run({kWizard}, env({"VESTRANI3_SETUP_AUTORUN=", "VESTRANI3_PKG_DIR=" + pkg, "STUB_EXIT=1"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("[Vestrani3-Setup] ERROR: Installer exited with code 1\n"), std::string::npos) << r.out;
}

std::string to_hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

// The texts as Python's model of the escaping shows them
// (tests/support/escape_model.py: its UTF-8 decoder and the Unicode
// database decide), or nothing when the model cannot run.
std::optional<std::vector<std::string>> python_shown(const std::vector<std::string>& texts, const fs::path& dir) {
    std::string input;
    for (const std::string& t : texts) input += to_hex(t) + "\n";
    write_file(dir / "texts.hex", input);
    const std::string command =
        std::string("/usr/bin/python3 '") + SETUP_TEST_ESCAPE_MODEL + "' '" + (dir / "texts.hex").string() + "'";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return std::nullopt;
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (pclose(p) != 0) return std::nullopt;
    std::vector<std::string> shown;
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string bytes;
        for (size_t i = at; i + 1 < end; i += 2) bytes += static_cast<char>(std::stoi(out.substr(i, 2), nullptr, 16));
        shown.push_back(bytes);
    }
    return shown;
}

// The install script's output usually echoes the path the user chose: on
// the wizard's standard output no byte of it can retitle, recolour or
// rewrite the terminal, while ordinary UTF-8 stays readable.
TEST_F(Program, ScriptOutputReachesTheTerminalEscaped) {
    const std::vector<std::string> lines = {
        "title \x1b]0;owned\x07 after",
        "colour \x1b[31mred\x1b[0m plain",
        "carriage over\rwrite",
        std::string("delete \x7f nul \0 tab\t end", 24),
        "c1 \xc2\x85 csi \xc2\x9b"
        "31m \xc2\x80\xc2\x9f",
        "lone \x80 \x85 \x9b \x9f bytes",
        "kept caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae \xc2\xa0 \xa0 back\\slash",
        // Cut to 62 bytes and "..." by the log before it is shown.
        "long \x1b[2J" + std::string(60, 'x') + "\x1b[H",
    };
    std::string output;
    for (const std::string& l : lines) output += l + "\n";
    output += "progress\r\n";
    const std::string pkg = make_local_package(work_ / "pkg").string();
    write_file(work_ / "output", output);
    const RunResult r = run({kWizard}, env({"VESTRANI3_SETUP_AUTORUN=1", "VESTRANI3_PKG_DIR=" + pkg,
                                            "STUB_OUTPUT=" + (work_ / "output").string()}));
    std::vector<std::string> logged;
    for (const std::string& l : lines) logged.push_back(l.size() > 62 ? l.substr(0, 62) + "..." : l);
    logged.push_back("progress");
    const auto shown = python_shown(logged, work_.path());
    ASSERT_TRUE(shown && shown->size() == logged.size()) << "the Python model did not run";
    std::string expected =
        "[Vestrani3-Setup] Using embedded native 64-bit package (x86_64)...\n"
        "[Vestrani3-Setup] Verifying Vaultly Ombrevels Ascent files & installing...\n";
    for (const std::string& l : *shown) expected += "[Vestrani3-Setup] " + l + "\n";
    expected += "[Vestrani3-Setup] Installation completed successfully!\n";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(to_hex(r.out), to_hex(expected)) << r.out;
    // The model's own view, spelled out for two lines.
    EXPECT_NE(r.out.find("[Vestrani3-Setup] title \\x1b]0;owned\\x07 after\n"), std::string::npos);
    EXPECT_NE(r.out.find("[Vestrani3-Setup] c1 \\xc2\\x85 csi \\xc2\\x9b31m \\xc2\\x80\\xc2\\x9f\n"),
              std::string::npos);
    for (const char c : r.out) {
        const auto b = static_cast<unsigned char>(c);
        EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7f)) << "raw byte " << int(b);
    }
}

TEST_F(Program, AutorunDownloadChecksTheDigest) {
    RunResult r = run({kWizard}, env({"VESTRANI3_SETUP_AUTORUN=1", "STUB_MACHINE=aarch64",
                                      "STUB_CURL_SERVE=" + kPackages + "/aarch64.tar.gz"}));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(read_fields(log_ / "install.args"));
    EXPECT_NE(read_fields(log_ / "install.args")->front().find("/vestrani3-native-port-1.0.0-linux-aarch64/install"),
              std::string::npos);

    const std::string first = download_folder(log_.path());
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(fs::exists(first));

    std::string bytes = read_file(kPackages + "/aarch64.tar.gz");
    bytes[40] = static_cast<char>(bytes[40] ^ 0x80);
    write_file(work_ / "changed.tar.gz", bytes);
    fs::remove(log_ / "tar.args");
    fs::remove(log_ / "install.args");
    r = run({kWizard}, env({"VESTRANI3_SETUP_AUTORUN=1", "STUB_MACHINE=arm64",
                            "STUB_CURL_SERVE=" + (work_ / "changed.tar.gz").string()}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("[Vestrani3-Setup] ERROR: "), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(log_ / "tar.args"));
    EXPECT_FALSE(fs::exists(log_ / "install.args"));
}

TEST_F(Program, BuildWithoutDigestsRefusesToDownload) {
    const RunResult r = run({SETUP_TEST_NODIGEST_WIZARD},
                            env({"VESTRANI3_SETUP_AUTORUN=1", "STUB_CURL_SERVE=" + kPackages + "/x86_64.tar.gz"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "[Vestrani3-Setup] ERROR: No SHA-256 digest built in for x86_64; not downloading.\n");
    EXPECT_FALSE(fs::exists(log_ / "curl.args"));
}

// Background work the install script starts on purpose (quiet, or holding
// the log pipe) outlives the script and the wizard and finishes its work,
// whether the install succeeded or not; the wizard ends a moment after the
// script all the same, with the script's exit status.
TEST_F(Program, AutorunLeavesTheScriptsBackgroundWorkAlone) {
    // Each waits for the test's word (at most a minute), then writes a file.
    auto work = [](const char* file) {
        return std::string(
                   "sh -c 'n=0; while [ ! -e \"$STUB_LOG/go\" ] && [ $n -lt 1200 ]; do sleep 0.05; "
                   "n=$((n+1)); done; echo done > \"$STUB_LOG/") +
               file + "\"'";
    };
    const fs::path pkg = make_package(work_ / "pkg",
                                      "#!/bin/sh\n"
                                      "echo installing\n" +
                                          work("quiet.done") +
                                          " >/dev/null 2>&1 &\n"
                                          "echo $! >> \"$STUB_LOG/pids\"\n" +
                                          work("holder.done") +
                                          " &\n"  // holds the log pipe
                                          "echo $! >> \"$STUB_LOG/pids\"\n"
                                          "exit \"${STUB_EXIT:-0}\"\n");
    const std::string mark = "STUB_LOG=" + log_.path().string();
    for (int exit_code : {0, 2}) {
        SCOPED_TRACE(exit_code);
        for (const char* f : {"pids", "go", "quiet.done", "holder.done"}) fs::remove(log_ / f);
        const Child c = spawn(env({"VESTRANI3_SETUP_AUTORUN=1", "VESTRANI3_PKG_DIR=" + pkg.string(),
                                   "STUB_EXIT=" + std::to_string(exit_code)}),
                              work_.path());
        const auto status = wait_exit(c.pid, std::chrono::seconds(30));
        if (!status) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, nullptr, 0);
        }
        const std::vector<pid_t> pids = read_pids(log_ / "pids");
        const std::vector<pid_t> running = alive_after(pids, 0);
        write_file(log_ / "go", "");
        const bool quiet_done = wait_for_file(log_ / "quiet.done", 30);
        const bool holder_done = wait_for_file(log_ / "holder.done", 30);
        kill_processes_with(mark);
        ASSERT_TRUE(status) << "the wizard did not end";
        EXPECT_EQ(*status, exit_code == 0 ? 0 : 1) << read_file(c.out);
        EXPECT_NE(read_file(c.out).find(exit_code == 0 ? "[Vestrani3-Setup] Installation completed successfully!\n"
                                                       : "[Vestrani3-Setup] ERROR: Installer exited with code 2\n"),
                  std::string::npos)
            << read_file(c.out);
        EXPECT_EQ(pids.size(), 2u);
        EXPECT_EQ(running, pids) << "the background work was ended";
        EXPECT_TRUE(quiet_done);
        EXPECT_TRUE(holder_done);
        EXPECT_NE(read_file(c.out).find("[Vestrani3-Setup] installing\n"), std::string::npos);
    }
}

// What the script's background work leaves behind when its parent ends
// comes to the wizard, which reaps it while it runs: no ended process of
// the install lingers, also when it moved into the wizard's own process
// group, and also from a wizard started with the last real-time signal (the
// install's mark) ignored. The orphan lives until the test has seen that
// its parent is the wizard, then ends while the script (and so the wizard)
// still runs: the wizard, no one else, must take it from /proc.
TEST_F(Program, AdoptedOrphansAreReaped) {
    const fs::path pkg =
        make_package(work_ / "pkg",
                     "#!/bin/sh\n"
                     "( exec /usr/bin/python3 -c 'import os, sys, time\n"
                     "log = os.environ[\"STUB_LOG\"]\n"
                     "if os.environ.get(\"STUB_JOIN\"): os.setpgid(0, os.getpgid(int(sys.argv[1])))\n"
                     "open(log + \"/orphan.tmp\", \"w\").write(str(os.getpid()))\n"
                     "os.rename(log + \"/orphan.tmp\", log + \"/orphan\")\n"
                     "n = 0\n"
                     "while not os.path.exists(log + \"/die\") and n < 1200:\n"
                     "    time.sleep(0.05)\n"
                     "    n += 1\n"
                     "' \"$PPID\" & )\n"
                     "n=0; while [ ! -e \"$STUB_LOG/go\" ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done\n");
    auto wait_until = [](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return done();
    };
    const struct {
        const char* name;
        bool join;          // the orphan moves into the wizard's group
        bool mark_ignored;  // the wizard starts with the mark's signal ignored
    } cases[] = {
        {"in the script's group", false, false},
        {"in the wizard's group", true, false},
        {"in the wizard's group, the mark's signal ignored at start", true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const bool join = k.join;
        for (const char* f : {"orphan", "die", "go"}) fs::remove(log_ / f);
        // An ignored signal stays ignored through fork and exec.
        struct sigaction ignore {};
        struct sigaction before {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        if (k.mark_ignored) {
            ASSERT_EQ(sigaction(SIGRTMAX, &ignore, &before), 0);
        }
        const Child c = spawn(env({"VESTRANI3_SETUP_AUTORUN=1", "VESTRANI3_PKG_DIR=" + pkg.string(),
                                   std::string("STUB_JOIN=") + (join ? "1" : "")}),
                              work_.path());
        if (k.mark_ignored) sigaction(SIGRTMAX, &before, nullptr);
        const bool written = wait_for_file(log_ / "orphan", 30);
        const std::vector<pid_t> orphan = read_pids(log_ / "orphan");
        const pid_t orphan_pid = orphan.empty() ? 0 : orphan[0];
        // Its parent, the subshell, ends at once.
        const bool adopted = orphan_pid > 0 && wait_until([&] {
                                 const auto s = process_state(orphan_pid);
                                 return s && s->parent == c.pid;
                             });
        const pid_t group = orphan_pid > 0 ? getpgid(orphan_pid) : -1;
        const pid_t wizard_group = getpgid(c.pid);
        write_file(log_ / "die", "");
        const bool reaped =
            orphan_pid > 0 && wait_until([&] { return !fs::exists("/proc/" + std::to_string(orphan_pid)); });
        int early_status = 0;
        const bool early = waitpid(c.pid, &early_status, WNOHANG) == c.pid;
        write_file(log_ / "go", "");
        const auto status = early ? std::optional<int>(WIFEXITED(early_status) ? WEXITSTATUS(early_status) : -1)
                                  : wait_exit(c.pid, std::chrono::seconds(30));
        if (!status) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, nullptr, 0);
        }
        kill_processes_with("STUB_LOG=" + log_.path().string());
        ASSERT_TRUE(written) << read_file(c.out) << read_file(c.err);
        ASSERT_EQ(orphan.size(), 1u);
        EXPECT_FALSE(early) << "the wizard ended before the script";
        EXPECT_TRUE(adopted) << "process " << orphan_pid << " did not come to the wizard";
        EXPECT_EQ(group == wizard_group, join) << "the orphan's group " << group << ", the wizard's " << wizard_group;
        EXPECT_TRUE(reaped) << "process " << orphan_pid << " was not reaped";
        ASSERT_TRUE(status) << "the wizard did not end";
        EXPECT_EQ(*status, 0) << read_file(c.out);
    }
}

// A quit signal that comes once the install script has ended by itself,
// while its log is still read (a background child holds the pipe open),
// stops nothing: the wizard reports the script's own result and leaves the
// background work alone. The signal is sent once /proc shows the script
// ended and not yet reaped.
TEST_F(Program, QuitSignalAfterTheScriptEndedLeavesItsResult) {
    const fs::path pkg = make_package(work_ / "pkg",
                                      "#!/bin/sh\n"
                                      "echo $$ > \"$STUB_LOG/script\"\n"
                                      "sh -c 'n=0; while [ ! -e \"$STUB_LOG/go\" ] && [ $n -lt 1200 ]; do sleep 0.05; "
                                      "n=$((n+1)); done; echo done > \"$STUB_LOG/holder.done\"' &\n"
                                      "echo $! > \"$STUB_LOG/holder\"\n"
                                      "echo installing\n"
                                      "exit \"${STUB_EXIT:-0}\"\n");
    const std::string mark = "STUB_LOG=" + log_.path().string();
    for (const int exit_code : {0, 2}) {
        SCOPED_TRACE(exit_code);
        for (const char* f : {"script", "holder", "go", "holder.done"}) fs::remove(log_ / f);
        const Child c = spawn(env({"VESTRANI3_SETUP_AUTORUN=1", "VESTRANI3_PKG_DIR=" + pkg.string(),
                                   "STUB_EXIT=" + std::to_string(exit_code)}),
                              work_.path());
        const bool started = wait_for_file(log_ / "holder", 30);
        const std::vector<pid_t> script = read_pids(log_ / "script");
        // Ended, not reaped: the wizard is reading what is left of the log.
        bool ended = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!script.empty() && !ended && std::chrono::steady_clock::now() < end) {
            const auto s = process_state(script[0]);
            ended = !s || s->state == 'Z';
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        kill(c.pid, SIGTERM);
        const auto status = wait_exit(c.pid, std::chrono::seconds(30));
        if (!status) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, nullptr, 0);
        }
        const std::vector<pid_t> holder = read_pids(log_ / "holder");
        const std::vector<pid_t> running = alive_after(holder, 0);
        write_file(log_ / "go", "");
        const bool holder_done = wait_for_file(log_ / "holder.done", 30);
        kill_processes_with(mark);
        const std::string out = read_file(c.out);
        ASSERT_TRUE(started) << out << read_file(c.err);
        ASSERT_TRUE(ended) << "the script did not end";
        ASSERT_TRUE(status) << "the wizard did not end";
        EXPECT_EQ(*status, exit_code == 0 ? 0 : 1) << out;
        EXPECT_NE(out.find(exit_code == 0 ? "[Vestrani3-Setup] Installation completed successfully!\n"
                                          : "[Vestrani3-Setup] ERROR: Installer exited with code 2\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("cancelled"), std::string::npos) << out;
        EXPECT_EQ(running, holder) << "the background work was ended";
        EXPECT_TRUE(holder_done);
    }
}

// A download that stalls, with a child of its own: what a stop must end.
fs::path stalling_curl(const fs::path& dir) {
    write_file(dir / "curl",
               "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$STUB_LOG/curl.args\"\necho $$ > \"$STUB_LOG/curl.pid\"\n"
               "sleep 300 &\ntouch \"$STUB_LOG/ready\"\nsleep 300\n",
               fs::perms::owner_all);
    return dir;
}

// A quit signal during an install without a window stops it: the wizard
// ends with status 1, nothing it started runs on, and the temporary folder
// is gone.
TEST_F(Program, QuitSignalStopsAnAutorunInstall) {
    TempDir stubs;
    stalling_curl(stubs.path());
    struct Case {
        const char* name;
        int sig;
        bool in_download;  // else in the downloaded package's install script
        TempDir log, home;
        Child child;
    } cases[] = {
        {"TERM in the download", SIGTERM, true, {}, {}, {}},
        {"INT in the download", SIGINT, true, {}, {}, {}},
        {"HUP in the download", SIGHUP, true, {}, {}, {}},
        {"TERM in the script", SIGTERM, false, {}, {}, {}},
    };
    for (Case& c : cases) {
        std::vector<std::string> e = {"VESTRANI3_SETUP_AUTORUN=1", "HOME=" + c.home.path().string(),
                                      "STUB_LOG=" + c.log.path().string()};
        if (c.in_download) {
            e.push_back("PATH=" + stubs.path().string() + ":" + stub_path());
        } else {
            e.insert(e.end(), {"STUB_CURL_SERVE=" + kPackages + "/x86_64.tar.gz", "STUB_SLEEP=300"});
        }
        c.child = spawn(env(e), c.log.path());
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mark = "STUB_LOG=" + c.log.path().string();
        const bool ready = wait_for_file(c.log / (c.in_download ? "ready" : "install.args"), 30);
        kill(c.child.pid, c.sig);
        const auto status = wait_exit(c.child.pid, std::chrono::seconds(30));
        if (!status) {
            kill(c.child.pid, SIGKILL);
            waitpid(c.child.pid, nullptr, 0);
        }
        const std::vector<pid_t> left = processes_with(mark);
        kill_processes_with(mark);
        const std::string tmp = download_folder(c.log.path());
        const bool tmp_left = !tmp.empty() && fs::exists(tmp);
        if (tmp_left) fs::remove_all(tmp);
        ASSERT_TRUE(ready) << read_file(c.child.out);
        ASSERT_TRUE(status) << "the signal did not end the wizard";
        EXPECT_EQ(*status, 1);
        EXPECT_EQ(left, std::vector<pid_t>{}) << "processes left running";
        EXPECT_FALSE(tmp.empty());
        EXPECT_FALSE(tmp_left) << tmp << " was left";
        EXPECT_NE(read_file(c.child.out).find("[Vestrani3-Setup] ERROR: Installation cancelled.\n"), std::string::npos)
            << read_file(c.child.out);
    }
}

// A quit signal during the install script ends every process the install
// started, also those that left the script's process group or session.
TEST_F(Program, QuitSignalEndsWhatTheScriptStartedWhereverItMoved) {
    const fs::path pkg = make_package(work_ / "pkg", kEscapingScript);
    struct Case {
        const char* name;
        int sig;
        TempDir log, home;
        Child child;
    } cases[] = {
        {"TERM", SIGTERM, {}, {}, {}},
        {"INT", SIGINT, {}, {}, {}},
        {"HUP", SIGHUP, {}, {}, {}},
    };
    for (Case& c : cases)
        c.child = spawn(env({"VESTRANI3_SETUP_AUTORUN=1", "VESTRANI3_PKG_DIR=" + pkg.string(),
                             "HOME=" + c.home.path().string(), "STUB_LOG=" + c.log.path().string()}),
                        c.log.path());
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mark = "STUB_LOG=" + c.log.path().string();
        const bool ready = wait_for_file(c.log / "ready", 30);
        kill(c.child.pid, c.sig);
        const auto status = wait_exit(c.child.pid, std::chrono::seconds(30));
        if (!status) {
            kill(c.child.pid, SIGKILL);
            waitpid(c.child.pid, nullptr, 0);
        }
        const std::vector<pid_t> pids = read_pids(c.log / "pids");
        const std::vector<pid_t> alive = alive_after(pids, 10);
        const std::vector<pid_t> left = processes_with(mark);
        kill_processes_with(mark);
        ASSERT_TRUE(ready) << read_file(c.child.out) << read_file(c.child.err);
        ASSERT_TRUE(status) << "the signal did not end the wizard";
        EXPECT_EQ(*status, 1);
        EXPECT_EQ(pids.size(), 3u);
        EXPECT_EQ(alive, std::vector<pid_t>{}) << "processes of the install left running";
        EXPECT_EQ(left, std::vector<pid_t>{}) << "processes left running";
        EXPECT_NE(read_file(c.child.out).find("[Vestrani3-Setup] ERROR: Installation cancelled.\n"), std::string::npos)
            << read_file(c.child.out);
    }
}

// SIGKILL cannot be caught: the program the wizard was running dies with
// it. Left are the temporary folder and a child that program had started
// itself.
TEST_F(Program, KilledWizardTakesItsProgramAlong) {
    TempDir stubs;
    stalling_curl(stubs.path());
    const Child c =
        spawn(env({"VESTRANI3_SETUP_AUTORUN=1", "PATH=" + stubs.path().string() + ":" + stub_path()}), work_.path());
    const bool ready = wait_for_file(log_ / "ready", 30);
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
    const pid_t curl = static_cast<pid_t>(std::stol("0" + read_file(log_ / "curl.pid")));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto alive = [&] {
        const std::string stat = read_file("/proc/" + std::to_string(curl) + "/stat");
        const size_t paren = stat.rfind(')');
        return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
    };
    while (alive() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool curl_alive = alive();
    kill_processes_with("STUB_LOG=" + log_.path().string());
    fs::remove_all(download_folder(log_.path()));
    ASSERT_TRUE(ready);
    ASSERT_GT(curl, 0);
    EXPECT_FALSE(curl_alive) << "the download outlived the wizard";
}

// A standard output that takes nothing (a pipe nobody reads, or one whose
// reader has gone) neither stops nor kills an install without a window.
TEST_F(Program, AutorunWithStandardOutputThatTakesNothing) {
    const std::string pkg = make_local_package(work_ / "pkg").string();
    std::string output;
    for (int i = 0; i < 3000; ++i) output += "copying file " + std::to_string(i) + " " + std::string(80, 'x') + "\n";
    write_file(work_ / "output", output);
    for (bool reader_gone : {false, true}) {
        SCOPED_TRACE(reader_gone);
        fs::remove(log_ / "install.args");
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        if (reader_gone) close(fds[0]);
        const Child c = spawn(env({"VESTRANI3_SETUP_AUTORUN=1", "VESTRANI3_PKG_DIR=" + pkg,
                                   "STUB_OUTPUT=" + (work_ / "output").string()}),
                              work_.path(), fds[1]);
        close(fds[1]);
        const auto status = wait_exit(c.pid, std::chrono::seconds(30));
        if (!status) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, nullptr, 0);
        }
        if (!reader_gone) close(fds[0]);
        ASSERT_TRUE(status) << "the install did not end";
        EXPECT_EQ(*status, 0) << read_file(c.err);
        EXPECT_TRUE(fs::exists(log_ / "install.args"));
    }
}

// A BMP read by SDL's own parser, as 0xRRGGBB pixels.
struct Picture {
    int w = 0, h = 0;
    std::vector<Px> px;
    Px at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
};

std::optional<Picture> load_bmp(const std::string& path) {
    SDL_Surface* raw = SDL_LoadBMP(path.c_str());
    if (!raw) return std::nullopt;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(raw);
    if (!s) return std::nullopt;
    Picture p;
    p.w = s->w;
    p.h = s->h;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            Uint32 v;
            std::memcpy(&v, static_cast<Uint8*>(s->pixels) + y * s->pitch + 4 * x, 4);
            p.px.push_back(
                {static_cast<int>(v >> 16 & 255), static_cast<int>(v >> 8 & 255), static_cast<int>(v & 255)});
        }
    SDL_FreeSurface(s);
    return p;
}

TEST_F(Program, ScreenshotOfAStepWithoutInput) {
    struct Spot {
        int x, y;
        Px colour;
    };
    struct Case {
        std::string step;
        std::vector<Spot> spots;
        Child child;
    } cases[] = {
        // Options, with the placeholder installer filled in.
        {"2",
         {{15, 227, {138, 78, 36}},
          {240, 101, {165, 98, 44}},
          {234, 266, {115, 72, 42}},
          {532, 479, {48, 48, 64}},
          {638, 479, {138, 78, 36}}},
         {}},
        // The placeholder makes the path box green and Next usable.
        {"1", {{15, 193, {138, 78, 36}}, {234, 118, {80, 175, 95}}, {638, 479, {138, 78, 36}}}, {}},
        // A step that does not exist: the frame and the footer alone.
        {"7",
         {{500, 300, {22, 21, 31}},
          {15, 159, {34, 28, 44}},
          {240, 101, {22, 21, 31}},
          {532, 479, {42, 42, 54}},
          {638, 479, {138, 78, 36}},
          {750, 479, {42, 42, 54}}},
         {}},
    };
    // All at once: most of each run is the start of the program.
    for (Case& c : cases) {
        fs::create_directories(work_ / c.step);
        c.child = spawn(env({"VESTRANI3_SETUP_STEP=" + c.step,
                             "VESTRANI3_SETUP_SCREENSHOT=" + (work_ / c.step / "shot.bmp").string(),
                             "SDL_VIDEODRIVER=dummy", kNoLeakCheck}),
                        work_ / c.step);
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.step);
        const auto status = wait_exit(c.child.pid, std::chrono::seconds(30));
        ASSERT_TRUE(status) << "the screenshot run did not end";
        EXPECT_EQ(*status, 0) << read_file(c.child.err);
        const std::string bmp = (work_ / c.step / "shot.bmp").string();
        const auto p = load_bmp(bmp);
        ASSERT_TRUE(p) << SDL_GetError();
        EXPECT_EQ(p->w, 860);
        EXPECT_EQ(p->h, 520);
        for (const Spot& sp : c.spots) EXPECT_EQ(p->at(sp.x, sp.y), sp.colour) << sp.x << "," << sp.y;
        if (const char* keep = std::getenv("SETUP_TEST_KEEP_SHOTS"))
            fs::copy_file(bmp, std::string(keep) + "/step" + c.step + ".bmp", fs::copy_options::overwrite_existing);
    }
}

// A screenshot path that cannot be written is quoted with the bytes a
// terminal acts on escaped, and so is SDL's reason, which may quote it too.
TEST_F(Program, ScreenshotPathIsShownEscaped) {
    const std::string folder = "no\x1b[31m\n\xc2\x9b\x9b";
    const std::string shown = (work_ / "no\\x1b[31m\\n\\xc2\\x9b\\x9b/shot.bmp").string();
    const Child child =
        spawn(env({"VESTRANI3_SETUP_STEP=0", "VESTRANI3_SETUP_SCREENSHOT=" + (work_ / folder / "shot.bmp").string(),
                   "SDL_VIDEODRIVER=dummy", kNoLeakCheck}),
              work_.path());
    const auto status = wait_exit(child.pid, std::chrono::seconds(30));
    ASSERT_TRUE(status) << "the screenshot run did not end";
    const std::string err = read_file(child.err);
    const std::string head = "Vestrani3-Setup: cannot write screenshot '" + shown + "': ";
    ASSERT_EQ(err.substr(0, head.size()), head) << err;
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_EQ(err.find('\x9b'), std::string::npos) << err;
}

}  // namespace
