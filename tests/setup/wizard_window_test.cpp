// The wizard's window on a private Xvfb display, clicked through with
// xdotool and grabbed with xwd.
#include <SDL.h>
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
#include <thread>

#include "tests/setup/wizard_run.h"
#include "tests/support/xwindow.h"

namespace {

using namespace setup_test;

namespace xw = toskavel_xwindow;

// The wizard's shown window, polled for a while.
std::string wizard_window(const xw::Xvfb& x) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        std::string id = x.x("xdotool search --onlyvisible --name 'Setup Wizard' | head -n 1");
        while (!id.empty() && id.back() == '\n') id.pop_back();
        if (!id.empty()) return id;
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
    void start(const xw::Xvfb& x, std::vector<std::string> extra) {
        extra.insert(extra.end(),
                     {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software", kNoLeakCheck});
        child_ = spawn(env(extra), work_.path());
        id_ = wizard_window(x);
        ASSERT_FALSE(id_.empty()) << read_file(child_.err);
    }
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
              "STUB_SLEEP=3"});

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
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(log_ / "launched") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(read_file(log_ / "launched"), (home / ".local/bin/vestrani3-native-port").string());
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

}  // namespace
