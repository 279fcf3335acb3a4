// The engine's window as a player meets it, on a private Xvfb display with a
// window manager and the sample data root: the game opened from Vale with
// the computer playing sides 2 to 4, driven with xdotool and read back with
// xwd. The window is twice the 640 x 480 frame (1280 x 960), so frame pixel
// (x, y) covers window pixels (2x, 2y) to (2x + 1, 2y + 1). Expected colours
// come from the sample art's definitions, mapped into the screen palette
// (the terrain art's, read here with Pillow) by nearest colour.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lib/draw/fb.h"
#include "tests/support/files.h"
#include "tests/support/xwindow.h"

namespace toskavel_shell_window {

using namespace toskavel_xwindow;
using toskavel_test::read_file;
using toskavel_test::run_tool;
using toskavel_test::TempDir;
using toskavel_test::tool_path;

using Rgb = std::array<int, 3>;

// The HUD art's colours (the sample's HUD palette).
constexpr Rgb kStone{90, 90, 100};
constexpr Rgb kStoneLight{150, 150, 160};
constexpr Rgb kWood{120, 78, 36};

// Nearest entry of a palette, skipping chroma keys other than entry 0.
inline Rgb nearest(const std::vector<int>& pal, const Rgb& c) {
    int best = 0;
    long best_d = -1;
    for (int i = 0; i < 256; ++i) {
        const int r = pal[3 * i], g = pal[3 * i + 1], b = pal[3 * i + 2];
        const bool magenta = r >= 248 && g <= 8 && b >= 248;
        const bool green = g >= 248 && r <= 20 && b <= 20;
        if (i != 0 && (magenta || green)) continue;
        const long d = long(r - c[0]) * (r - c[0]) + long(g - c[1]) * (g - c[1]) + long(b - c[2]) * (b - c[2]);
        if (best_d < 0 || d < best_d) best = i, best_d = d;
    }
    return {pal[3 * best], pal[3 * best + 1], pal[3 * best + 2]};
}

inline std::string text_of(const Rgb& c) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

class ShellWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = new TempDir();
        const auto made =
            run_tool("toskavel-make-sample", {(*root_ / "root").string(), (*root_ / "manifest").string()});
        ASSERT_EQ(made.status, 0) << made.err;
        // The screen palette is the terrain art's, which the Realm's minimap
        // carries as well.
        const std::string bmp = (*root_ / "root/Scenario/Realm/STRAT_S.BMP").string();
        const std::string out = capture(
            "/usr/bin/python3 -c \"from PIL import Image; import sys; "
            "print(' '.join(map(str, Image.open(sys.argv[1]).getpalette()[:768])))\" '" +
            bmp + "'");
        std::istringstream in(out);
        int v = 0;
        // Each suite of a program reads it afresh.
        palette_.clear();
        while (in >> v) palette_.push_back(v);
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }

    void SetUp() override {
        const std::string missing = missing_tool({"Xvfb", "xwd", "xwininfo", "xprop", "xdotool", "openbox"});
        if (!missing.empty()) GTEST_SKIP() << missing << " is not installed (scripts/deps.sh installs it)";
        ASSERT_EQ(palette_.size(), 768u) << "Pillow could not read the terrain art's palette";
        x_ = std::make_unique<Xvfb>(kScreenWidth, kScreenHeight, dir_ / "xvfb.log", repeat_);
        ASSERT_FALSE(x_->display().empty());
        ASSERT_TRUE(x_->manage()) << x_->state();
        rest_pointer();
    }
    void TearDown() override {
        if (game_.pid > 0) stop(game_);
        // TOSKAVEL_KEEP_SHOTS=DIR keeps the grabs (PPM) of the last test.
        if (const char* keep = std::getenv("TOSKAVEL_KEEP_SHOTS"))
            capture("cp " + dir_.str() + "/*.ppm '" + keep + "' 2>/dev/null");
    }

    std::string vale() const { return (*root_ / "root/Scenario/Vale").string(); }
    std::string scenario(const std::string& name) const { return (*root_ / "root/Scenario" / name).string(); }
    // The pointer in the screen's far corner, off the window wherever the
    // window manager has put it.
    void rest_pointer() const {
        x_->x("xdotool mousemove " + std::to_string(kScreenWidth - 5) + " " + std::to_string(kScreenHeight - 5));
    }

    // The game's environment: this display, the software renderer, no
    // sound device.
    std::vector<std::string> game_env() const {
        return {"DISPLAY=" + x_->display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software",
                "SDL_AUDIODRIVER=dummy", kNoLeakCheck};
    }
    // Starts the game with these arguments after the scenario's; waits for
    // its window.
    void start(std::vector<std::string> extra) { start_on(vale(), "2,3,4", std::move(extra)); }
    // The same on another scenario folder with other computer sides.
    void start_on(const std::string& scenario, const std::string& ai_sides, std::vector<std::string> extra) {
        extra.insert(extra.begin(), {"--ai-sides", ai_sides});
        start_with(scenario, std::move(extra));
    }
    // The same with no other options than these.
    void start_with(const std::string& scenario, std::vector<std::string> options) {
        std::vector<std::string> argv = {tool_path("toskavel"), "--scenario", scenario, "--no-audio"};
        argv.insert(argv.end(), options.begin(), options.end());
        game_ = spawn(argv, game_env(), dir_.path(), "game");
        id_ = x_->window("toskavel", std::chrono::seconds(30));
        ASSERT_FALSE(id_.empty()) << diagnose(*x_, game_);
    }
    std::optional<Shot> grab() { return x_->grab_titled("toskavel", id_); }
    // The window's colour at frame pixel (x, y), checked to fill its 2 x 2.
    static Rgb frame_px(const Shot& s, int x, int y) {
        const Px p = s.px(2 * x, 2 * y);
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                if (s.px(2 * x + dx, 2 * y + dy) != p) return {-1, -1, -1};
        return {p[0], p[1], p[2]};
    }
    Rgb screen(const Rgb& art) const { return nearest(palette_, art); }
    // The turn line of the top bar reads the text, centred on x 406 (not
    // left of 342) at y 20: every pixel of its glyphs in the HUD's gold,
    // none of the other pixels of its rows.
    bool turn_line_reads(const Shot& s, const std::string& text) const {
        if (s.width != 1280 || s.height != 960) return false;
        const Rgb gold = screen({255, 220, 100});
        const int w = 6 * static_cast<int>(text.size()) - 1;
        const int x0 = std::max(406 - w / 2, 342);
        std::vector<uint8_t> glyphs(640 * 480, 0);
        toskavel_hud_font_text(glyphs.data(), 640, 480, 0, x0, 20, text.c_str(), 1);
        for (int y = 20; y < 27; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if ((frame_px(s, x, y) == gold) != (glyphs[static_cast<size_t>(y * 640 + x)] != 0)) return false;
        return true;
    }
    // The hand-over banner (the box at (120, 180), 400 x 120, drawn without a
    // banner picture, which the sample has none of) shows the text with its
    // left edge at x on row y: every pixel of its glyphs in the HUD's ink
    // (250, 230, 140), every other pixel of its rows the banner's paper
    // (24, 20, 16). A blank text reads when those rows are bare paper.
    bool banner_reads(const Shot& s, int x, int y, const std::string& text) const {
        if (s.width != 1280 || s.height != 960) return false;
        const Rgb ink = screen({250, 230, 140}), paper = screen({24, 20, 16});
        const int w = 6 * static_cast<int>(text.size()) - 1;
        std::vector<uint8_t> glyphs(640 * 480, 0);
        toskavel_hud_font_text(glyphs.data(), 640, 480, 0, x, y, text.c_str(), 1);
        for (int j = y; j < y + 7; ++j)
            for (int i = x; i < x + w; ++i)
                if (frame_px(s, i, j) != (glyphs[static_cast<size_t>(j * 640 + i)] != 0 ? ink : paper)) return false;
        return true;
    }
    // The same for a line the banner centres in its box.
    bool banner_centred_reads(const Shot& s, int y, const std::string& text) const {
        return banner_reads(s, 120 + (400 - 6 * static_cast<int>(text.size())) / 2, y, text);
    }
    // The hand-over banner stands on the screen: its last line reads.
    bool banner_up(const Shot& s) const { return banner_reads(s, 260, 274, "[ENTER] BEGIN TURN"); }
    // Waits for the first whole frame: the chrome is drawn.
    Shot first_frame() {
        const Rgb light = screen(kStoneLight);
        auto shot = grab_until(
            [&] { return grab(); },
            [&](const Shot& s) { return s.width == 1280 && s.height == 960 && frame_px(s, 300, 18) == light; },
            std::chrono::seconds(30));
        if (!shot || shot->width != 1280) {
            ADD_FAILURE() << describe(shot) << "\n" << diagnose(*x_, game_);
            return Shot{};
        }
        return *shot;
    }
    // The window grabbed after it has stopped changing for 300 ms.
    Shot settled() {
        std::optional<Shot> last = grab();
        int missing = last ? 0 : 1;
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::optional<Shot> now = grab();
            if (now && last && now->rgb == last->rgb) return *now;
            // A window not found three times over (each grab looks for it
            // for seconds) is gone with its game: say so and why rather than
            // look on past the test's time limit.
            missing = now ? 0 : missing + 1;
            if (missing == 3) {
                ADD_FAILURE() << "the game's window is gone\n" << diagnose(*x_, game_);
                return Shot{};
            }
            last = now;
        }
        ADD_FAILURE() << "the window never settled";
        return last ? *last : Shot{};
    }
    // Differences between two grabs inside a frame rectangle.
    static int changed(const Shot& a, const Shot& b, int x, int y, int w, int h) {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) n += a.at(2 * i, 2 * j) != b.at(2 * i, 2 * j);
        return n;
    }
    // Moves the pointer to window (wx, wy) the way a hand does, in more than
    // one step: a pointer that jumps in from outside brings SDL no motion of
    // its own, only its arrival.
    void glide(int wx, int wy) {
        x_->move(id_, wx - 6, wy - 4);
        x_->move(id_, wx, wy);
    }
    void save(const Shot& s, const std::string& name) const { s.save_ppm((dir_ / (name + ".ppm")).string()); }
    std::optional<int> quit() {
        x_->key(id_, "Escape");
        return wait_exit(game_.pid, std::chrono::seconds(20));
    }

    // Room around the window and its frame's title bar and borders, so that
    // the window manager keeps the window's size and the pointer can rest
    // off it.
    static constexpr int kScreenWidth = 1600, kScreenHeight = 1200;

    static inline TempDir* root_ = nullptr;
    static inline std::vector<int> palette_;
    TempDir dir_;
    // How the display repeats a held key: a suite that holds keys sets it
    // before SetUp starts the server; the server's own pace without.
    std::optional<AutoRepeat> repeat_;
    std::unique_ptr<Xvfb> x_;
    Child game_;
    std::string id_;
};

}  // namespace toskavel_shell_window
