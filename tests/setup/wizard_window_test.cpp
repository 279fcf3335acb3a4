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

namespace {

using namespace setup_test;

std::string capture(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// An xwd grab of a TrueColor window, 24 or 32 bits a pixel; pixels are
// decoded when asked for.
struct Grab {
    std::string d;
    uint32_t header = 0, width = 0, height = 0, order = 0, bpp = 0, line = 0, mask[3] = {}, ncolors = 0;
    int w() const { return static_cast<int>(width); }
    int h() const { return static_cast<int>(height); }
    Px at(int x, int y) const {
        const size_t at = header + 12ull * ncolors + static_cast<size_t>(y) * line + static_cast<size_t>(x) * (bpp / 8);
        uint32_t v = 0;
        for (uint32_t k = 0; k < bpp / 8; ++k) {
            const uint32_t b = static_cast<uint8_t>(d[at + k]);
            v |= order == 0 ? b << (8 * k) : b << (8 * (bpp / 8 - 1 - k));
        }
        Px p{};
        for (int c = 0; c < 3; ++c) {
            uint32_t m = mask[c];
            int shift = 0;
            while (m && !(m & 1)) m >>= 1, ++shift;
            p[static_cast<size_t>(c)] = static_cast<int>((v >> shift) & 0xff);
        }
        return p;
    }
};

std::optional<Grab> parse_xwd(std::string d) {
    auto be32 = [&](size_t i) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<uint8_t>(d[4 * i + k]);
        return v;
    };
    if (d.size() < 100) return std::nullopt;
    Grab g;
    g.header = be32(0);
    g.width = be32(4);
    g.height = be32(5);
    g.order = be32(7);
    g.bpp = be32(11);
    g.line = be32(12);
    g.mask[0] = be32(14);
    g.mask[1] = be32(15);
    g.mask[2] = be32(16);
    g.ncolors = be32(19);
    const uint64_t start = g.header + 12ull * g.ncolors;
    if ((g.bpp != 24 && g.bpp != 32) || start + uint64_t{g.line} * g.height > d.size()) return std::nullopt;
    g.d = std::move(d);
    return g;
}

class Xvfb {
public:
    explicit Xvfb(const fs::path& log) {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            if (!freopen(log.c_str(), "w", stderr)) _exit(126);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char ch;
        while (read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }
    std::string x(const std::string& cmd) const { return capture("export DISPLAY=" + display_ + "; " + cmd + " 2>/dev/null"); }
    // The wizard's shown window, polled for a while.
    std::string window() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            std::string id = x("xdotool search --onlyvisible --name 'Setup Wizard' | head -n 1");
            while (!id.empty() && id.back() == '\n') id.pop_back();
            if (!id.empty()) return id;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }
    std::optional<Grab> grab(const std::string& id) const { return parse_xwd(x("xwd -silent -id " + id)); }
    void click(const std::string& id, int px, int py) const {
        x("xdotool mousemove --window " + id + " " + std::to_string(px) + " " + std::to_string(py) + " click 1");
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

class Window : public Program {
protected:
    void SetUp() override {
        Program::SetUp();
        for (const char* tool : {"Xvfb", "xwd", "xdotool"})
            ASSERT_EQ(std::system((std::string("command -v ") + tool + " >/dev/null").c_str()), 0) << tool << " is needed";
    }
    void TearDown() override {
        if (child_.pid > 0 && !wait_exit(child_.pid, std::chrono::seconds(0))) {
            kill(child_.pid, SIGKILL);
            waitpid(child_.pid, nullptr, 0);
        }
        Program::TearDown();
    }
    void start(const Xvfb& x, std::vector<std::string> extra) {
        extra.insert(extra.end(), {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software", kNoLeakCheck});
        child_ = spawn(env(extra), work_.path());
        id_ = x.window();
        ASSERT_FALSE(id_.empty()) << read_file(child_.err);
    }
    struct Spot {
        int x, y;
        Px colour;
    };
    // Grabs until every spot has its colour (the window draws on its own
    // time); the failure message tells what the last grab showed.
    ::testing::AssertionResult shows(const Xvfb& x, std::vector<Spot> spots) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            last_ = x.grab(id_);
            if (last_ && last_->w() == 860 && last_->h() == 520 &&
                std::all_of(spots.begin(), spots.end(), [&](const Spot& p) { return last_->at(p.x, p.y) == p.colour; }))
                return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        if (!last_ || last_->w() != 860) return ::testing::AssertionFailure() << "no grab of the window";
        auto f = ::testing::AssertionFailure();
        for (const Spot& p : spots) {
            const Px c = last_->at(p.x, p.y);
            f << "(" << p.x << "," << p.y << ") is " << c[0] << "," << c[1] << "," << c[2] << " for " << p.colour[0] << ","
              << p.colour[1] << "," << p.colour[2] << "; ";
        }
        return f;
    }
    Child child_;
    std::string id_;
    std::optional<Grab> last_;
};

constexpr Px kBand{138, 78, 36};
int band_y(int step) { return 167 + 34 * step - 8; }

TEST_F(Window, ClickedThroughAllFiveSteps) {
    Xvfb x(work_ / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    // A home whose name a shell would split and run.
    const fs::path home = home_ / "my home $(touch PWNED) `touch PWNED2`";
    fs::create_directories(home / "Downloads");
    write_file(home / ".local/bin/vestrani3-native-port", "#!/bin/sh\nprintf '%s' \"$0\" > \"$STUB_LOG/launched\"\n", fs::perms::owner_all);
    write_file(work_ / "output", "unpacking\ninstalling\n");
    const std::string pkg = make_local_package(work_ / "pkg").string();
    start(x, {"HOME=" + home.string(), "VESTRANI3_PKG_DIR=" + pkg, "STUB_OUTPUT=" + (work_ / "output").string(), "STUB_SLEEP=3"});

    ASSERT_TRUE(shows(x, {{15, band_y(0), kBand}}));
    x.click(id_, 680, 490);  // Next
    // Nothing found yet: red box, Next disabled.
    ASSERT_TRUE(shows(x, {{15, band_y(1), kBand}, {234, 118, {180, 80, 95}}, {638, 479, {42, 42, 54}}}));
    x.click(id_, 680, 490);  // a disabled Next does nothing
    x.click(id_, 540, 180);  // Browse Game Folder...
    ASSERT_TRUE(shows(x, {{234, 82, {95, 90, 120}}}));
    x.x("xdotool key --window " + id_ + " Escape");  // closes the browser only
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
    // While the script runs, neither Escape nor a request to end the
    // program (SDL turns SIGTERM into one) ends the wizard.
    ASSERT_TRUE(shows(x, {{15, band_y(3), kBand}}));
    x.x("xdotool key --window " + id_ + " Escape");
    kill(child_.pid, SIGTERM);
    // Complete, with "launch now" ticked.
    ASSERT_TRUE(shows(x, {{15, band_y(4), kBand}, {240, 293, {165, 98, 44}}})) << read_file(child_.out);
    EXPECT_EQ(read_fields(log_ / "install.args"),
              (std::vector<std::string>{pkg + "/install", "--yes", "--force", "--vaultly-installer",
                                        (home / "Downloads/setup_vestrani_iii_demo.exe").string(), "--zefx", "on", "--coop", "on",
                                        "--fullscreen", "off"}));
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
    EXPECT_NE(read_file(child_.out).find("[Vestrani3-Setup] installing\n[Vestrani3-Setup] Installation completed successfully!\n"),
              std::string::npos);

    // Escape without the browser ends the wizard.
    start(x, {});
    ASSERT_TRUE(shows(x, {{15, band_y(0), kBand}}));
    x.x("xdotool key --window " + id_ + " Escape");
    status = wait_exit(child_.pid, std::chrono::seconds(20));
    ASSERT_TRUE(status) << "Escape did not end the wizard";
    EXPECT_EQ(*status, 0);
}

}  // namespace
