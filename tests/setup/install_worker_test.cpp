// The install worker run in this process against stub programs: the install
// script's command line, its output in the log and progress, the download
// with its digest check, and the clean-up on every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "setup/digest.h"
#include "setup/install.h"
#include "setup/output_lines.h"
#include "setup/process.h"
#include "tests/setup/support.h"

extern char** environ;

namespace {

using namespace setup_test;

const std::string kPackages = SETUP_TEST_PACKAGES;

// The "[Vestrani3-Setup] " lines of a captured standard output.
std::vector<std::string> echoed(const std::string& out) {
    std::vector<std::string> lines;
    const std::string tag = "[Vestrani3-Setup] ";
    size_t at = 0;
    while ((at = out.find(tag, at)) != std::string::npos) {
        const size_t end = out.find('\n', at);
        lines.push_back(out.substr(at + tag.size(), end - at - tag.size()));
        at = end;
    }
    return lines;
}

class Worker : public ::testing::Test {
  protected:
    void SetUp() override {
        env_.set("PATH", stub_path());
        env_.set("STUB_LOG", log_.path().string());
        for (const char* name :
             {"VESTRANI3_PKG_DIR", "STUB_MACHINE", "STUB_CURL_SERVE", "STUB_WGET_SERVE", "STUB_OUTPUT", "STUB_EXIT",
              "STUB_KILL", "STUB_SLEEP", "STUB_TAR_FAIL", "STUB_CURL_NOFILE"})
            env_.set(name, std::nullopt);
    }

    // Runs the worker as the Install button does, returning its echoed lines.
    std::vector<std::string> install() {
        state_->step = 3;
        fs::remove(log_ / "curl.args");
        ::testing::internal::CaptureStdout();
        install_worker(*state_);
        const auto lines = echoed(::testing::internal::GetCapturedStdout());
        // Every way out removes the download's temporary folder.
        const std::string tmp = download_folder(log_.path());
        if (!tmp.empty()) {
            EXPECT_EQ(tmp.rfind("/tmp/vestrani3-online-setup-", 0), 0u) << tmp;
            EXPECT_FALSE(fs::exists(tmp)) << tmp << " was left";
        }
        return lines;
    }
    void use_local_package() { env_.set("VESTRANI3_PKG_DIR", make_local_package(work_ / "pkg").string()); }
    void script_prints(const std::string& text) {
        write_file(work_ / "output", text);
        env_.set("STUB_OUTPUT", (work_ / "output").string());
    }
    std::optional<std::vector<std::string>> recorded(const char* stub) {
        return read_fields(log_ / (std::string(stub) + ".args"));
    }

    EnvGuard env_;
    TempDir log_, work_;
    std::unique_ptr<WizardState> state_ = std::make_unique<WizardState>();
};

TEST_F(Worker, LocalPackageGetsTheChosenOptions) {
    use_local_package();
    const std::string script = (work_ / "pkg/install").string();
    struct Case {
        std::string source;
        bool installer;
        bool fixes, coop, full, shortcuts;
        std::vector<std::string> args;  // after script, --yes, --force
    } cases[] = {
        {"/home/u/setup_vestrani_iii.exe",
         true,
         true,
         true,
         true,
         true,
         {"--vaultly-installer", "/home/u/setup_vestrani_iii.exe", "--zefx", "on", "--coop", "on", "--fullscreen",
          "on"}},
        {"/home/u/Game's Folder",
         false,
         false,
         false,
         false,
         false,
         {"--original", "/home/u/Game's Folder", "--zefx", "off", "--coop", "off", "--fullscreen", "off",
          "--no-launcher"}},
        // The installer form also by the ending, in any letter case.
        {"/media/x/SETUP.EXE",
         false,
         true,
         false,
         true,
         true,
         {"--vaultly-installer", "/media/x/SETUP.EXE", "--zefx", "on", "--coop", "off", "--fullscreen", "on"}},
        {"a.exe",
         false,
         true,
         true,
         true,
         true,
         {"--vaultly-installer", "a.exe", "--zefx", "on", "--coop", "on", "--fullscreen", "on"}},
        {".exe",
         false,
         true,
         true,
         true,
         true,
         {"--original", ".exe", "--zefx", "on", "--coop", "on", "--fullscreen", "on"}},
        {"",
         false,
         true,
         true,
         true,
         false,
         {"--original", "", "--zefx", "on", "--coop", "on", "--fullscreen", "on", "--no-launcher"}},
        // Texts a shell would act on reach the script as they are.
        {"/g/$(touch PWNED) `touch PWNED2` ;rm -rf x; \"q\" * ?",
         false,
         true,
         true,
         true,
         true,
         {"--original", "/g/$(touch PWNED) `touch PWNED2` ;rm -rf x; \"q\" * ?", "--zefx", "on", "--coop", "on",
          "--fullscreen", "on"}},
        {"/g/line one\nline two\ttab",
         false,
         true,
         true,
         true,
         true,
         {"--original", "/g/line one\nline two\ttab", "--zefx", "on", "--coop", "on", "--fullscreen", "on"}},
        // A path that looks like an option is made plainly a path.
        {"-rf.exe",
         false,
         true,
         true,
         true,
         true,
         {"--vaultly-installer", "./-rf.exe", "--zefx", "on", "--coop", "on", "--fullscreen", "on"}},
        {"--help",
         true,
         true,
         true,
         true,
         true,
         {"--vaultly-installer", "./--help", "--zefx", "on", "--coop", "on", "--fullscreen", "on"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        fs::remove(log_ / "install.args");
        state_ = std::make_unique<WizardState>();
        state_->source_path = c.source;
        state_->source_is_installer = c.installer;
        state_->enable_fixes = c.fixes;
        state_->coop_setup = c.coop;
        state_->fullscreen = c.full;
        state_->create_shortcuts = c.shortcuts;
        const auto lines = install();
        std::vector<std::string> want = {script, "--yes", "--force"};
        want.insert(want.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(recorded("install"), want);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "Using embedded native 64-bit package (x86_64)...");
        EXPECT_EQ(lines.back(), "Installation completed successfully!");
        EXPECT_TRUE(state_->succeeded);
        EXPECT_FALSE(state_->busy);
        EXPECT_EQ(state_->step, 4);
        EXPECT_EQ(state_->progress, 100);
    }
    EXPECT_FALSE(fs::exists("PWNED"));
    EXPECT_FALSE(fs::exists("PWNED2"));
    EXPECT_FALSE(fs::exists(log_ / "curl.args")) << "a local package needs no download";
}

TEST_F(Worker, ScriptReadsNothingFromTheWizardsInput) {
    use_local_package();
    // The wizard's own input holds an answer a prompting script would take.
    write_file(work_ / "answers", "yes\n");
    const int saved = dup(0);
    const int answers = open((work_ / "answers").c_str(), O_RDONLY);
    ASSERT_GE(answers, 0);
    dup2(answers, 0);
    close(answers);
    install();
    dup2(saved, 0);
    close(saved);
    EXPECT_EQ(read_file(log_ / "install.stdin"), "eof");
}

TEST_F(Worker, ScriptOutputBecomesLogAndProgress) {
    use_local_package();
    std::string out;
    for (int i = 1; i <= 20; ++i) out += "step " + std::to_string(i) + "\n";
    out += "\n\r\n" + std::string(100, 'x') + "\r\n" + std::string(600, 'y');
    script_prints(out);
    env_.set("STUB_EXIT", "1");
    const auto lines = install();
    std::vector<std::string> want = {"Using embedded native 64-bit package (x86_64)...",
                                     "Verifying Vaultly Ombrevels Ascent files & installing..."};
    for (int i = 1; i <= 20; ++i) want.push_back("step " + std::to_string(i));
    want.push_back(std::string(62, 'x') + "...");
    // 600 bytes without a line end arrive as a piece of 511 and one of 89.
    want.push_back(std::string(62, 'y') + "...");
    want.push_back(std::string(62, 'y') + "...");
    want.push_back("ERROR: Installer exited with code 1");
    EXPECT_EQ(lines, want);
    // 72 + 3 per line up to 96; a failure keeps the last value.
    EXPECT_EQ(state_->progress, 96);
    EXPECT_FALSE(state_->succeeded);
    EXPECT_FALSE(state_->busy);
    EXPECT_EQ(state_->step, 3);
    std::lock_guard<std::mutex> lock(state_->log_mutex);
    ASSERT_EQ(state_->log_lines.size(), 12u);
    EXPECT_EQ(state_->log_lines.front(), "step 13");
    EXPECT_EQ(state_->log_lines.back(), "ERROR: Installer exited with code 1");
    EXPECT_EQ(state_->status, "ERROR: Installer exited with code 1");
}

TEST_F(Worker, ProgressFollowsTheFirstLines) {
    use_local_package();
    struct Case {
        int lines;
        int progress;
    } cases[] = {{0, 70}, {1, 75}, {3, 81}, {8, 96}, {9, 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        std::string out;
        for (int i = 0; i < c.lines; ++i) out += "line\n";
        script_prints(out);
        env_.set("STUB_EXIT", "3");
        state_ = std::make_unique<WizardState>();
        const auto lines = install();
        EXPECT_EQ(state_->progress, c.progress);
        EXPECT_EQ(lines.back(), "ERROR: Installer exited with code 3");
    }
}

TEST_F(Worker, ScriptEndingsAndFailuresToStart) {
    use_local_package();
    env_.set("STUB_KILL", "1");
    EXPECT_EQ(install().back(), "ERROR: Installer was ended by signal 9.");
    EXPECT_FALSE(state_->succeeded);
    env_.set("STUB_KILL", std::nullopt);

    // An install file that cannot be run.
    fs::permissions(work_ / "pkg/install", fs::perms::owner_read | fs::perms::owner_write);
    state_ = std::make_unique<WizardState>();
    EXPECT_EQ(install().back(), "ERROR: Could not launch Vestrani III installer.");
    EXPECT_FALSE(state_->busy);
    EXPECT_EQ(state_->progress, 70);
}

// The install ends with the script itself, whatever a child it left behind
// does with the output it inherited; and what the script left running in
// the background is its own affair, after a success or a failure: it runs
// on (one that goes on writing into the log pipe is cut off from it).
TEST_F(Worker, ScriptLeavingABackgroundChildEnds) {
    struct Case {
        const char* name;
        const char* child;  // started in the background, still running when the script exits
        int exit_code;
        bool runs_on;
    } cases[] = {
        {"holding the log pipe", "sleep 1000", 0, true},
        {"talking", "while :; do echo more; sleep 0.01; done", 0, false},
        {"quiet", "sleep 1000 >/dev/null 2>&1", 0, true},
        {"holding the log pipe, failing", "sleep 1000", 3, true},
        {"quiet, failing", "sleep 1000 >/dev/null 2>&1 </dev/null", 3, true},
    };
    const std::string mark = "STUB_LOG=" + log_.path().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path pkg =
            make_package(work_ / c.name, std::string("#!/bin/sh\necho started\n") + c.child +
                                             " &\necho \"$!\" > \"$STUB_LOG/child\"\necho done\nexit " +
                                             std::to_string(c.exit_code) + "\n");
        env_.set("VESTRANI3_PKG_DIR", pkg.string());
        state_ = std::make_unique<WizardState>();
        std::vector<std::string> lines;
        std::atomic<bool> returned{false};
        std::thread worker([&] {
            lines = install();
            returned = true;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!returned && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const bool ended = returned;
        const std::vector<pid_t> child = read_pids(log_ / "child");
        const std::vector<pid_t> running = alive_after(child, 0);
        // Whatever happened, the child goes, so that the worker can end.
        kill_processes_with(mark);
        worker.join();
        ASSERT_TRUE(ended) << "the install did not end";
        ASSERT_EQ(child.size(), 1u);
        if (c.runs_on) {
            EXPECT_EQ(running, child) << "the background child was ended";
        }
        EXPECT_EQ(state_->succeeded, c.exit_code == 0);
        EXPECT_FALSE(state_->busy);
        // The child's lines may come before the script's last one.
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[2], "started");
        EXPECT_NE(std::find(lines.begin(), lines.end(), "done"), lines.end());
        EXPECT_EQ(lines.back(), c.exit_code == 0 ? std::string("Installation completed successfully!")
                                                 : "ERROR: Installer exited with code " + std::to_string(c.exit_code));
        fs::remove(log_ / "child");
    }
}

// A child that left the script's group is out of reach of its end; holding
// the log pipe, it still does not hold the install, which ends a moment
// after the script.
TEST_F(Worker, ChildOutsideTheScriptsGroupDoesNotHoldTheInstall) {
    const fs::path pkg =
        make_package(work_ / "pkg", "#!/bin/sh\nsetsid sleep 1000 &\necho \"$!\" > \"$STUB_LOG/child\"\necho done\n");
    env_.set("VESTRANI3_PKG_DIR", pkg.string());
    std::vector<std::string> lines;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        lines = install();
        returned = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!returned && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool ended = returned;
    kill_processes_with("STUB_LOG=" + log_.path().string());
    worker.join();
    ASSERT_TRUE(ended) << "the install did not end";
    EXPECT_TRUE(fs::exists(log_ / "child"));
    EXPECT_TRUE(state_->succeeded);
    EXPECT_EQ(lines.back(), "Installation completed successfully!");
}

// A package folder given as a relative path that begins with '-' reaches
// the script's interpreter as a path, not as an option.
TEST_F(Worker, PackageFolderBeginningWithADash) {
    make_local_package(work_ / "-pkg");
    const fs::path before = fs::current_path();
    fs::current_path(work_.path());
    env_.set("VESTRANI3_PKG_DIR", "-pkg");
    const auto lines = install();
    fs::current_path(before);
    EXPECT_EQ(lines.back(), "Installation completed successfully!");
    const auto args = recorded("install");
    ASSERT_TRUE(args);
    EXPECT_EQ(args->front(), "./-pkg/install");
}

// A stop asked for while a program runs kills its whole group, and the
// install ends with the temporary folder gone.
TEST_F(Worker, CancelStopsTheRunningProgramsGroup) {
    TempDir stubs;
    write_file(stubs / "curl",
               "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$STUB_LOG/curl.args\"\nsleep 60 &\n"
               "touch \"$STUB_LOG/ready\"\nsleep 60\n",
               fs::perms::owner_all);
    const fs::path pkg = make_package(work_ / "pkg", "#!/bin/sh\nsleep 60 &\ntouch \"$STUB_LOG/ready\"\nsleep 60\n");
    struct Case {
        const char* stage;
        bool local;
    } cases[] = {{"download", false}, {"script", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        env_.set("PATH", stubs.path().string() + ":" + stub_path());
        env_.set("VESTRANI3_PKG_DIR", c.local ? std::optional<std::string>(pkg.string()) : std::nullopt);
        fs::remove(log_ / "ready");
        state_ = std::make_unique<WizardState>();
        std::vector<std::string> lines;
        std::thread worker([&] { lines = install(); });
        const bool ready = wait_for_file(log_ / "ready", 30);
        state_->cancel.request();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (state_->busy && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const bool ended = !state_->busy;
        const std::vector<pid_t> left = processes_with("STUB_LOG=" + log_.path().string());
        kill_processes_with("STUB_LOG=" + log_.path().string());
        worker.join();
        ASSERT_TRUE(ready);
        ASSERT_TRUE(ended) << "the install did not stop";
        EXPECT_EQ(left, std::vector<pid_t>{}) << "processes left running";
        EXPECT_EQ(lines.back(), "ERROR: Installation cancelled.");
        EXPECT_FALSE(state_->succeeded);
        EXPECT_TRUE(state_->failed);
    }
    // Once asked for, a stop refuses every later start.
    EXPECT_FALSE(run_program({"sh", "-c", "exit 0"}, &state_->cancel).started);
}

// A stop that comes only once the script has ended by itself (here after
// the worker has finished, as a quit signal may while the log is drained)
// leaves what the script started in the background alone, whatever the
// script's result; a stop that broke the install off ends everything the
// install started, also what left the script's group.
TEST_F(Worker, OnlyAStopThatBrokeTheInstallOffEndsItsWork) {
    // As the wizard is: the reaper of what the script leaves, so that its
    // orphans are within reach of the end of a stopped install.
    ASSERT_TRUE(adopt_orphans());
    const fs::path pkg = make_package(work_ / "pkg",
                                      "#!/bin/sh\nsetsid sleep 1000 &\necho \"$!\" > \"$STUB_LOG/child\"\n"
                                      "touch \"$STUB_LOG/ready\"\n[ -n \"$STUB_SLEEP\" ] && sleep \"$STUB_SLEEP\"\n"
                                      "exit \"${STUB_EXIT:-0}\"\n");
    env_.set("VESTRANI3_PKG_DIR", pkg.string());
    struct Case {
        const char* name;
        const char* exit_code;
        bool stop_during_script;
        const char* last_line;
        bool child_runs_on;
    } cases[] = {
        {"success, stop after", "0", false, "Installation completed successfully!", true},
        {"failure, stop after", "2", false, "ERROR: Installer exited with code 2", true},
        {"stop during the script", "0", true, "ERROR: Installation cancelled.", false},
    };
    const std::string mark = "STUB_LOG=" + log_.path().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env_.set("STUB_EXIT", c.exit_code);
        env_.set("STUB_SLEEP", c.stop_during_script ? std::optional<std::string>("1000") : std::nullopt);
        fs::remove(log_ / "ready");
        fs::remove(log_ / "child");
        state_ = std::make_unique<WizardState>();
        std::vector<std::string> lines;
        std::thread worker([&] { lines = install(); });
        if (c.stop_during_script) {
            const bool ready = wait_for_file(log_ / "ready", 30);
            EXPECT_TRUE(ready);
            state_->cancel.request();
        }
        worker.join();
        if (!c.stop_during_script) state_->cancel.request();
        end_stopped_install(*state_);
        const std::vector<pid_t> child = read_pids(log_ / "child");
        const std::vector<pid_t> running = alive_after(child, c.child_runs_on ? 0 : 10);
        kill_processes_with(mark);
        ASSERT_EQ(child.size(), 1u);
        EXPECT_EQ(running, c.child_runs_on ? child : std::vector<pid_t>{});
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.last_line);
        EXPECT_EQ(state_->stopped, c.stop_during_script);
    }
}

// The package folder must be a folder holding a regular install file;
// anything else means a download.
TEST_F(Worker, UnusablePackageFolderMeansDownload) {
    fs::create_directories(work_ / "dir-install/install");
    write_file(work_ / "plain-file", "x");
    for (const std::string& dir : {(work_ / "dir-install").string(), (work_ / "absent").string(),
                                   (work_ / "plain-file").string(), std::string()}) {
        SCOPED_TRACE(dir);
        env_.set("VESTRANI3_PKG_DIR", dir);
        state_ = std::make_unique<WizardState>();
        const auto lines = install();
        EXPECT_EQ(lines.front(), "Downloading toskavel v1.0.0 from packages.invalid...");
        EXPECT_TRUE(fs::exists(log_ / "curl.args"));
    }
}

// uname's answer picks the package; a download is checked and unpacked in
// a fresh temporary folder that is gone afterwards.
TEST_F(Worker, DownloadsThePackageOfTheMachine) {
    struct Case {
        std::string machine, arch;
    } cases[] = {
        {"x86_64", "x86_64"}, {"arm64", "aarch64"}, {"aarch64", "aarch64"}, {"i686", "x86_64"}, {"", "x86_64"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        env_.set("STUB_MACHINE", c.machine);
        env_.set("STUB_CURL_SERVE", kPackages + "/" + c.arch + ".tar.gz");
        script_prints("copying data\n");
        state_ = std::make_unique<WizardState>();
        state_->source_path = "/games/vestrani";
        const auto lines = install();
        const std::vector<std::string> want = {"Downloading toskavel v1.0.0 from packages.invalid...",
                                               "Download complete. Unpacking native 64-bit engine...",
                                               "Verifying Vaultly Ombrevels Ascent files & installing...",
                                               "copying data", "Installation completed successfully!"};
        EXPECT_EQ(lines, want);
        EXPECT_TRUE(state_->succeeded);
        const auto curl = recorded("curl");
        ASSERT_TRUE(curl);
        ASSERT_GE(curl->size(), 2u);
        EXPECT_EQ(curl->back(),
                  "https://packages.invalid/media/vestrani3-native-port-1.0.0-linux-" + c.arch + ".tar.gz");
        // Time limits on the connection and the whole transfer.
        EXPECT_NE(std::find(curl->begin(), curl->end(), "--connect-timeout"), curl->end());
        EXPECT_NE(std::find(curl->begin(), curl->end(), "--max-time"), curl->end());
        const auto o = std::find(curl->begin(), curl->end(), "-o");
        ASSERT_NE(o, curl->end());
        const std::string archive = *(o + 1);
        const std::string tmp = fs::path(archive).parent_path().string();
        EXPECT_EQ(fs::path(archive).filename(), "vestrani3-port.tar.gz");
        EXPECT_EQ(tmp.rfind("/tmp/vestrani3-online-setup-", 0), 0u) << tmp;
        EXPECT_EQ(tmp.size(), std::string("/tmp/vestrani3-online-setup-XXXXXX").size());
        EXPECT_EQ(recorded("tar"), (std::vector<std::string>{"xzf", archive, "-C", tmp}));
        const auto script = recorded("install");
        ASSERT_TRUE(script);
        EXPECT_EQ(script->front(), tmp + "/vestrani3-native-port-1.0.0-linux-" + c.arch + "/install");
        EXPECT_FALSE(fs::exists(tmp));
    }
}

TEST_F(Worker, MismatchedArchiveIsNeverUnpacked) {
    // One byte changed in the middle of the real package.
    std::string bytes = read_file(kPackages + "/x86_64.tar.gz");
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
    write_file(work_ / "changed.tar.gz", bytes);
    struct Case {
        std::string served;
        bool by_wget;
    } cases[] = {{(work_ / "changed.tar.gz").string(), false},
                 {kPackages + "/aarch64.tar.gz", false},  // another architecture's package
                 {(work_ / "changed.tar.gz").string(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.served);
        env_.set(c.by_wget ? "STUB_WGET_SERVE" : "STUB_CURL_SERVE", c.served);
        env_.set(c.by_wget ? "STUB_CURL_SERVE" : "STUB_WGET_SERVE", std::nullopt);
        fs::remove(log_ / "tar.args");
        state_ = std::make_unique<WizardState>();
        const auto lines = install();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1].rfind("ERROR: ", 0), 0u) << lines[1];
        EXPECT_NE(lines[1].find("SHA-256"), std::string::npos) << lines[1];
        EXPECT_FALSE(fs::exists(log_ / "tar.args")) << "unpacked unverified";
        EXPECT_FALSE(fs::exists(log_ / "install.args"));
        EXPECT_FALSE(state_->succeeded);
        EXPECT_FALSE(state_->busy);
        EXPECT_EQ(state_->progress, 25);
    }
}

TEST_F(Worker, DownloadFallsBackToWgetAndFailsCleanly) {
    // curl cannot reach the server; wget can.
    env_.set("STUB_WGET_SERVE", kPackages + "/x86_64.tar.gz");
    auto lines = install();
    EXPECT_EQ(lines.back(), "Installation completed successfully!");
    const auto wget = recorded("wget");
    ASSERT_TRUE(wget);
    EXPECT_NE(std::find(wget->begin(), wget->end(), "--timeout=30"), wget->end());
    EXPECT_EQ(wget->back(), "https://packages.invalid/media/vestrani3-native-port-1.0.0-linux-x86_64.tar.gz");

    // Neither gets anything, or curl claims success without a file.
    env_.set("STUB_WGET_SERVE", std::nullopt);
    for (bool nofile : {false, true}) {
        env_.set("STUB_CURL_NOFILE", nofile ? std::optional<std::string>("1") : std::nullopt);
        state_ = std::make_unique<WizardState>();
        lines = install();
        EXPECT_EQ(lines, (std::vector<std::string>{"Downloading toskavel v1.0.0 from packages.invalid...",
                                                   "ERROR: Download failed. Check internet connection."}));
        EXPECT_EQ(state_->progress, 25);
        EXPECT_FALSE(state_->busy);
    }
}

TEST_F(Worker, UnpackFailureIsReported) {
    env_.set("STUB_CURL_SERVE", kPackages + "/x86_64.tar.gz");
    env_.set("STUB_TAR_FAIL", "1");
    const auto lines = install();
    EXPECT_EQ(lines.back(), "ERROR: Failed to unpack archive.");
    EXPECT_EQ(state_->progress, 55);
    EXPECT_FALSE(fs::exists(log_ / "install.args"));
}

TEST(Digest, MatchesSha256sumOfThePackages) {
    EXPECT_EQ(sha256_file_hex(kPackages + "/x86_64.tar.gz"), SETUP_TEST_SHA_X86_64);
    EXPECT_EQ(sha256_file_hex(kPackages + "/aarch64.tar.gz"), SETUP_TEST_SHA_AARCH64);
    TempDir d;
    write_file(d / "empty", "");
    write_file(d / "abc", "abc");
    // FIPS 180-2's examples.
    EXPECT_EQ(sha256_file_hex((d / "empty").string()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_file_hex((d / "abc").string()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_file_hex((d / "absent").string()), "");
    EXPECT_TRUE(same_sha256("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
                            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_FALSE(same_sha256("", ""));
    EXPECT_FALSE(same_sha256("zz", "zz"));
    EXPECT_FALSE(same_sha256(std::string(64, 'g'), std::string(64, 'g')));
}

TEST(OutputLines, SplitsAtLineEndsAndPieceLimit) {
    std::vector<std::string> got;
    OutputLines lines([&](const std::string& s) { got.push_back(s); });
    const std::string long_run(1100, 'z');
    lines.feed("a\nb", 3);
    lines.feed("c\r\n", 3);
    lines.feed(long_run.data(), long_run.size());
    lines.finish();
    EXPECT_EQ(got, (std::vector<std::string>{"a\n", "bc\r\n", std::string(511, 'z'), std::string(511, 'z'),
                                             std::string(78, 'z')}));
    EXPECT_EQ(log_line_of("\r\n"), "");
    EXPECT_EQ(log_line_of("x\r\r\n\n"), "x");
    EXPECT_EQ(log_line_of(std::string(62, 'q')), std::string(62, 'q'));
    EXPECT_EQ(log_line_of(std::string(63, 'q')), std::string(62, 'q') + "...");
}

TEST(Programs, TimeLimitEndsAStalledProgram) {
    const auto start = std::chrono::steady_clock::now();
    // The shell's child holds on too: the whole group goes.
    const ProgramEnd end = run_program({"sh", "-c", "sleep 60 & sleep 60"}, nullptr, 1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(end.started);
    EXPECT_TRUE(end.timed_out);
    EXPECT_FALSE(end.ok());
    EXPECT_LT(took, std::chrono::seconds(10));

    EXPECT_TRUE(run_program({"sh", "-c", "exit 0"}, nullptr).ok());
    EXPECT_EQ(run_program({"sh", "-c", "exit 7"}, nullptr).exit_code(), 7);
    EXPECT_FALSE(run_program({"no-such-program-for-the-wizard"}, nullptr).started);
    EXPECT_EQ(capture_output({"printf", "arm64\\r\\n\\n"}, nullptr), "arm64");
    EXPECT_EQ(capture_output({"no-such-program-for-the-wizard"}, nullptr), "");
}

// Whether /proc shows the process as ended but not yet reaped, waiting for
// that at most the given time.
bool becomes_zombie(pid_t pid, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::optional<ProcessState> s = process_state(pid);
        if (s && s->state == 'Z') return true;
        if (!s || std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A stop asked for once the program has ended by itself, while its output
// is still read (a background child holds the pipe), stops nothing: the
// program's own result stands and the child runs on. The stop is asked for
// from within the reading, so it surely comes before the program is reaped.
TEST(Programs, StopAfterTheProgramEndedLeavesItsWorkAlone) {
    TempDir log;
    EnvGuard env;
    env.set("STUB_LOG", log.path().string());
    for (const int code : {0, 3}) {
        SCOPED_TRACE(code);
        const std::string script = "echo $$; sleep 1000 & echo $! > \"$STUB_LOG/child\"; exit " + std::to_string(code);
        ProgramCancel cancel;
        std::string out;
        pid_t leader = 0;
        bool ended_first = false;
        const ProgramEnd end = run_piped({"sh", "-c", script}, &cancel, [&](const char* data, size_t size) {
            out.append(data, size);
            if (leader != 0 || out.find('\n') == std::string::npos) return;
            leader = static_cast<pid_t>(std::stol(out));
            ended_first = becomes_zombie(leader, std::chrono::seconds(30));
            cancel.request();
        });
        const std::vector<pid_t> child = read_pids(log / "child");
        const std::vector<pid_t> running = alive_after(child, 0);
        kill_processes_with("STUB_LOG=" + log.path().string());
        fs::remove(log / "child");
        ASSERT_GT(leader, 0) << out;
        ASSERT_TRUE(ended_first) << "the program did not end";
        EXPECT_TRUE(end.started);
        EXPECT_FALSE(end.cancelled);
        EXPECT_EQ(end.exit_code(), code);
        EXPECT_EQ(end.ok(), code == 0);
        ASSERT_EQ(child.size(), 1u);
        EXPECT_EQ(running, child) << "the background child was ended";
        // The stop still holds for what would come next.
        EXPECT_TRUE(cancel.requested());
        EXPECT_TRUE(run_program({"sh", "-c", "exit 0"}, &cancel).cancelled);
    }
}

// A program runs from its fork on and may end by itself before its run
// enters it for stops (a busy machine), with a stop asked for in between:
// entering still takes it, as its own result stands; one that still runs is
// refused and counts as stopped.
TEST(Programs, StopBeforeEnteringReachesOnlyAProgramThatRuns) {
    TempDir log;
    struct Case {
        const char* script;
        bool ended_first;
    };
    for (const Case& c : {Case{"sleep 1000 & exit 0", true}, Case{"exec sleep 1000", false}}) {
        SCOPED_TRACE(c.script);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        std::string mark = "STUB_LOG=" + log.path().string();
        char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(c.script), nullptr};
        std::string path = "PATH=/usr/bin:/bin";
        char* envp[] = {mark.data(), path.data(), nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv, envp);
        posix_spawnattr_destroy(&attr);
        ASSERT_EQ(spawned, 0);
        const bool ended = becomes_zombie(pid, std::chrono::seconds(c.ended_first ? 30 : 0));
        ProgramCancel cancel;
        cancel.request();
        const bool entered = cancel.enter(pid);
        const bool stopped = cancel.leave();
        // The emulator may start it in the test's own group: it is ended by
        // its id as well, so the wait below never waits on it for ever.
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        kill_processes_with(mark);
        ASSERT_EQ(ended, c.ended_first);
        EXPECT_EQ(entered, c.ended_first);
        EXPECT_EQ(stopped, !c.ended_first);
        EXPECT_TRUE(cancel.requested());
    }
}

// The reaper of adopted orphans leaves a child that another part of the
// wizard started (in the wizard's own process group) to whoever waits for
// it, while a child in a group of its own, as every program the install
// starts and all it leaves are, is reaped.
TEST(Programs, ReapingLeavesOtherCodesChildrenToTheirWaiters) {
    // As the wizard is before it adopts anything (another case may have
    // made this process adopt; where adopting is refused, as under an
    // emulator, it never did).
    if (prctl(PR_SET_CHILD_SUBREAPER, 0) != 0) {
        ASSERT_EQ(errno, EINVAL);
    }
    const pid_t own = fork();
    if (own == 0) _exit(7);
    const pid_t grouped = fork();
    if (grouped == 0) {
        setpgid(0, 0);
        _exit(0);
    }
    ASSERT_GT(own, 0);
    ASSERT_GT(grouped, 0);
    setpgid(grouped, grouped);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(own), &info, WEXITED | WNOWAIT), 0);
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(grouped), &info, WEXITED | WNOWAIT), 0);
    reap_orphans();
    int ws = 0;
    EXPECT_EQ(waitpid(own, &ws, WNOHANG), own) << "another part's child was reaped";
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 7);
    EXPECT_EQ(waitpid(grouped, nullptr, WNOHANG), -1) << "the child in a group of its own was not reaped";
    EXPECT_EQ(errno, ECHILD);
}

// Has a program run as the install runs its script leave an orphan that
// moves into this process's group and lives until "go" appears in dir;
// its id once it has come to this process, or 0.
pid_t install_orphan_in_own_group(const fs::path& dir) {
    const std::string orphan =
        "import os, sys, time\n"
        "os.setpgid(0, int(sys.argv[2]))\n"
        "open(sys.argv[1] + '/orphan.tmp', 'w').write(str(os.getpid()))\n"
        "os.rename(sys.argv[1] + '/orphan.tmp', sys.argv[1] + '/orphan')\n"
        "n = 0\n"
        "while not os.path.exists(sys.argv[1] + '/go') and n < 1200:\n"
        "    time.sleep(0.05)\n"
        "    n += 1\n";
    const ProgramEnd end = run_program({"sh", "-c", "( exec /usr/bin/python3 -c \"$1\" \"$2\" \"$3\" & )", "sh", orphan,
                                        dir.string(), std::to_string(getpgrp())},
                                       nullptr);
    EXPECT_TRUE(end.ok()) << "the program that leaves the orphan failed";
    if (!wait_for_file(dir / "orphan", 30)) return 0;
    const std::vector<pid_t> pid = read_pids(dir / "orphan");
    if (pid.size() != 1) return 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::optional<ProcessState> state = process_state(pid[0]);
    while (state && state->parent != getpid() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state = process_state(pid[0]);
    }
    if (!state || state->parent != getpid()) return 0;
    EXPECT_EQ(getpgid(pid[0]), getpgrp()) << "the orphan did not move into this process's group";
    return pid[0];
}

// Once the wizard adopts orphans, an ended one the install left is reaped
// whatever its process group, the wizard's own too; a child already in that
// group when the adopting began is another part's and left to its waiter,
// and a run still gets its own program's end.
TEST(Programs, AdoptedOrphansAreReapedWhateverTheirGroup) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
    int hold[2];
    ASSERT_EQ(pipe(hold), 0);
    const pid_t earlier = fork();
    if (earlier == 0) {
        char c;
        close(hold[1]);
        while (read(hold[0], &c, 1) < 0 && errno == EINTR) {}
        _exit(5);
    }
    ASSERT_GT(earlier, 0);
    ASSERT_TRUE(adopt_orphans());
    TempDir dir;
    const pid_t orphan = install_orphan_in_own_group(dir.path());
    close(hold[1]);
    close(hold[0]);
    write_file(dir / "go", "");
    ASSERT_GT(orphan, 0) << "the orphan did not come to this process";
    ASSERT_TRUE(becomes_zombie(orphan, std::chrono::seconds(30)));
    ASSERT_TRUE(becomes_zombie(earlier, std::chrono::seconds(30)));
    // Runs go on beside the reaping: each gets its own program's end.
    std::atomic<bool> running{true};
    std::thread reaper([&] {
        while (running) reap_orphans();
    });
    for (int i = 0; i < 20; ++i) EXPECT_EQ(run_program({"sh", "-c", "exit 3"}, nullptr).exit_code(), 3);
    running = false;
    reaper.join();
    reap_orphans();
    EXPECT_EQ(waitpid(orphan, nullptr, WNOHANG), -1) << "the adopted orphan in this process's group was not reaped";
    EXPECT_EQ(errno, ECHILD);
    int ws = 0;
    EXPECT_EQ(waitpid(earlier, &ws, WNOHANG), earlier) << "another part's child was reaped";
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 5);
    EXPECT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
}

// A child another part of the wizard starts in the wizard's group after the
// adopting began, as a library starts a helper (fork, or posix_spawn) and
// then waits for it by its id, keeps its end for that wait through every
// sweep before it; an orphan the install left in the same group, ended at
// the same time, is still reaped.
TEST(Programs, ChildrenStartedAfterAdoptingAreLeftToTheirWaiters) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
    ASSERT_TRUE(adopt_orphans());
    TempDir dir;
    const pid_t orphan = install_orphan_in_own_group(dir.path());
    struct Case {
        const char* how;
        int code;
        pid_t pid;
    } cases[] = {{"fork", 7, 0}, {"posix_spawn", 9, 0}};
    for (Case& c : cases) {
        if (std::string(c.how) == "fork") {
            c.pid = fork();
            if (c.pid == 0) _exit(c.code);
        } else {
            const std::string exit_code = "exit " + std::to_string(c.code);
            char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(exit_code.c_str()),
                            nullptr};
            if (posix_spawn(&c.pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) c.pid = 0;
        }
    }
    write_file(dir / "go", "");
    ASSERT_GT(orphan, 0) << "the orphan did not come to this process";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_GT(c.pid, 0);
        ASSERT_TRUE(becomes_zombie(c.pid, std::chrono::seconds(30)));
        ASSERT_EQ(getpgid(c.pid), getpgrp());
    }
    ASSERT_TRUE(becomes_zombie(orphan, std::chrono::seconds(30)));
    for (int sweep = 0; sweep < 3; ++sweep) reap_orphans();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        int ws = 0;
        EXPECT_EQ(waitpid(c.pid, &ws, WNOHANG), c.pid) << "the helper's end was taken from its waiter";
        EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == c.code) << ws;
    }
    EXPECT_EQ(waitpid(orphan, nullptr, WNOHANG), -1) << "the adopted orphan in this process's group was not reaped";
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
}

TEST(Programs, PackageArchAndAddress) {
    EXPECT_EQ(package_arch("arm64"), "aarch64");
    EXPECT_EQ(package_arch("aarch64"), "aarch64");
    EXPECT_EQ(package_arch("x86_64"), "x86_64");
    EXPECT_EQ(package_arch("armv7l"), "x86_64");
    EXPECT_EQ(package_arch("ARM64"), "x86_64");
    EXPECT_EQ(download_address("aarch64"),
              "https://packages.invalid/media/vestrani3-native-port-1.0.0-linux-aarch64.tar.gz");
}

}  // namespace
