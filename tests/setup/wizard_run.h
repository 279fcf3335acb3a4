// Running the wizard program in the setup tests: its environment, a start
// in the background and the wait for its end.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/setup/support.h"

namespace setup_test {

using Px = std::array<int, 3>;

inline const std::string kWizard = SETUP_TEST_WIZARD;
inline const std::string kPackages = SETUP_TEST_PACKAGES;
// SDL's X11 and GL libraries keep allocations that a leak check cannot
// name once they are unloaded.
inline const std::string kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

// An install script whose children leave its process group, as a stop of
// the install must still reach them: one in a group of its own (bash's job
// control), one in a session of its own, and one in a session of its own
// whose parent is gone at once. It writes their ids into STUB_LOG/pids,
// touches STUB_LOG/ready and stalls.
inline const std::string kEscapingScript =
    "#!/bin/bash\n"
    "set -m\n"
    "sleep 4001 &\n"
    "echo $! >> \"$STUB_LOG/pids\"\n"
    "set +m\n"
    "setsid sleep 4002 &\n"
    "echo $! >> \"$STUB_LOG/pids\"\n"
    "( setsid sleep 4003 & echo $! >> \"$STUB_LOG/pids\" )\n"
    "echo started\n"
    "touch \"$STUB_LOG/ready\"\n"
    "sleep 4000\n";

// A started wizard whose output goes to files.
struct Child {
    pid_t pid = -1;
    std::string out, err;
};

// Starts the wizard in dir with these environment entries (NAME=VALUE
// replaces, NAME alone removes); its standard output goes to a file, or to
// stdout_fd when one is given, or is closed with kStdoutClosed.
inline constexpr int kStdoutClosed = -2;
Child spawn(const std::vector<std::string>& env, const fs::path& dir, int stdout_fd = -1);

// The exit status once the child has ended, or nothing after the timeout.
std::optional<int> wait_exit(pid_t pid, std::chrono::seconds timeout);

// A home, a stub log and a work folder.
class Program : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(home_ / "Downloads"); }
    // The download's temporary folder is gone once the wizard has ended.
    void TearDown() override {
        const std::string tmp = download_folder(log_.path());
        if (!tmp.empty()) {
            EXPECT_FALSE(fs::exists(tmp)) << tmp << " was left";
        }
    }
    std::vector<std::string> env(std::vector<std::string> extra) {
        std::vector<std::string> e = {"HOME=" + home_.path().string(),
                                      "PATH=" + stub_path(),
                                      "STUB_LOG=" + log_.path().string(),
                                      "VESTRANI3_SETUP_STEP",
                                      "VESTRANI3_SETUP_SCREENSHOT",
                                      "VESTRANI3_SETUP_AUTORUN",
                                      "VESTRANI3_PKG_DIR",
                                      "STUB_CURL_SERVE",
                                      "STUB_WGET_SERVE",
                                      "STUB_OUTPUT",
                                      "STUB_EXIT",
                                      "STUB_KILL",
                                      "STUB_SLEEP",
                                      "STUB_MACHINE",
                                      "STUB_TAR_FAIL",
                                      "STUB_CURL_NOFILE",
                                      "DISPLAY"};
        // A later entry replaces an earlier one of the same name.
        for (const std::string& x : extra) {
            const std::string key = x.substr(0, x.find('='));
            std::erase_if(e, [&](const std::string& y) { return y.substr(0, y.find('=')) == key; });
            e.push_back(x);
        }
        return e;
    }
    TempDir home_, log_, work_;
};

}  // namespace setup_test
