// The engine's window as a player meets it, on a private Xvfb display with
// the sample data root: the game opened from Vale with the computer playing
// sides 2 to 4, driven with xdotool and read back with xwd. The window is
// twice the 640 x 480 frame (1280 x 960), so frame pixel (x, y) covers window
// pixels (2x, 2y) to (2x + 1, 2y + 1). Expected colours come from the sample
// art's definitions, mapped into the screen palette (the terrain art's, read
// here with Pillow) by nearest colour.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/xwindow.h"

namespace {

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
Rgb nearest(const std::vector<int>& pal, const Rgb& c) {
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

std::string text_of(const Rgb& c) {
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
        while (in >> v) palette_.push_back(v);
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }

    void SetUp() override {
        const std::string missing = missing_tool({"Xvfb", "xwd", "xwininfo", "xdotool"});
        if (!missing.empty()) GTEST_SKIP() << missing << " is not installed (scripts/deps.sh installs it)";
        ASSERT_EQ(palette_.size(), 768u) << "Pillow could not read the terrain art's palette";
        // Room around the window, so the pointer can rest off it.
        x_ = std::make_unique<Xvfb>(1400, 1000, dir_ / "xvfb.log");
        ASSERT_FALSE(x_->display().empty());
        x_->x("xdotool mousemove 1390 990");
    }
    void TearDown() override {
        if (game_.pid > 0) stop(game_);
        // TOSKAVEL_KEEP_SHOTS=DIR keeps the grabs (PPM) of the last test.
        if (const char* keep = std::getenv("TOSKAVEL_KEEP_SHOTS"))
            capture("cp " + dir_.str() + "/*.ppm '" + keep + "' 2>/dev/null");
    }

    std::string vale() const { return (*root_ / "root/Scenario/Vale").string(); }

    // Starts the game with these arguments after the scenario's; waits for
    // its window.
    void start(std::vector<std::string> extra) {
        std::vector<std::string> argv = {tool_path("toskavel"), "--scenario", vale(),
                                         "--ai-sides",          "2,3,4",      "--no-audio"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        game_ = spawn(argv,
                      {"DISPLAY=" + x_->display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software",
                       "SDL_AUDIODRIVER=dummy", kNoLeakCheck},
                      dir_.path(), "game");
        id_ = x_->window("toskavel", std::chrono::seconds(30));
        ASSERT_FALSE(id_.empty()) << diagnose(*x_, game_);
    }
    // SDL may replace the window it first showed while it sets up the
    // renderer; a grab that fails looks the window up again.
    std::optional<Shot> grab() {
        std::optional<Shot> s = x_->grab(id_);
        if (!s) {
            const std::string id = x_->window("toskavel", std::chrono::seconds(5));
            if (!id.empty()) id_ = id;
        }
        return s;
    }
    // The window's colour at frame pixel (x, y), checked to fill its 2 x 2.
    static Rgb frame_px(const Shot& s, int x, int y) {
        const Px p = s.px(2 * x, 2 * y);
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                if (s.px(2 * x + dx, 2 * y + dy) != p) return {-1, -1, -1};
        return {p[0], p[1], p[2]};
    }
    Rgb screen(const Rgb& art) const { return nearest(palette_, art); }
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
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::optional<Shot> now = grab();
            if (now && last && now->rgb == last->rgb) return *now;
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

    static TempDir* root_;
    static std::vector<int> palette_;
    TempDir dir_;
    std::unique_ptr<Xvfb> x_;
    Child game_;
    std::string id_;
};

TempDir* ShellWindow::root_ = nullptr;
std::vector<int> ShellWindow::palette_;

TEST_F(ShellWindow, ShowsTheFramedMapAndEndsOnEscape) {
    start({});
    const Shot s = first_frame();
    ASSERT_EQ(s.width, 1280);
    save(s, "first");
    // The top border's light band, the left border's light edge beside the
    // map (x 14 and 15 below the top border's 84 rows), its stone outside
    // that, and the side panel's wood under the army slots.
    EXPECT_EQ(text_of(frame_px(s, 300, 18)), text_of(screen(kStoneLight)));
    EXPECT_EQ(text_of(frame_px(s, 15, 200)), text_of(screen(kStoneLight)));
    EXPECT_EQ(text_of(frame_px(s, 14, 300)), text_of(screen(kStoneLight)));
    EXPECT_EQ(text_of(frame_px(s, 5, 300)), text_of(screen(kStone)));
    EXPECT_EQ(text_of(frame_px(s, 560, 470)), text_of(screen(kWood)));
    // The map starts at (16, 52): its first column is no border.
    for (int y : {100, 200, 300, 400, 459}) {
        const Rgb map = frame_px(s, 16, y);
        EXPECT_NE(map, screen(kStoneLight)) << y;
        EXPECT_NE(map, screen(kStone)) << y;
        EXPECT_NE(map[0], -1) << "frame pixel (16, " << y << ") is not a whole 2 x 2 block";
    }
    const auto status = quit();
    ASSERT_TRUE(status) << "Escape did not end the game";
    EXPECT_EQ(*status, 0) << read_file(game_.err_path);
    EXPECT_EQ(read_file(game_.err_path), "toskavel: renderer=software\n");
}

TEST_F(ShellWindow, PointerFollowsTheMouseAndTheMapScrollsAtEveryEdge) {
    start({});
    first_frame();
    const Shot rest = settled();
    // The pointer over the map at frame (250, 300). The sample's cursor
    // sheet is too small for the sprites, so the HUD draws its cross: nine
    // pixels each way through the point, in one colour.
    glide(2 * 250 + 1, 2 * 300 + 1);
    auto cross = [&](const Shot& s) {
        const Rgb c = frame_px(s, 250, 300);
        for (const auto& [dx, dy] : {std::pair{-4, 0}, std::pair{4, 0}, std::pair{0, -4}, std::pair{0, 4}})
            if (frame_px(s, 250 + dx, 300 + dy) != c) return false;
        return c != frame_px(rest, 250, 300);
    };
    auto pointed = grab_until([&] { return grab(); }, cross, std::chrono::seconds(10));
    if (pointed) save(*pointed, "pointer");
    ASSERT_TRUE(pointed && cross(*pointed)) << diagnose(*x_, game_);
    // Nothing else moved.
    EXPECT_LE(changed(rest, *pointed, 16, 52, 496, 408), 17);

    // Rest on the map's right edge (frame x 509 of the map's 16..511): the
    // map scrolls right, the chrome stays. Then the bottom edge.
    for (const auto& [px, py, name] : {std::tuple{509, 250, "right"}, std::tuple{250, 457, "bottom"}}) {
        SCOPED_TRACE(name);
        // Any key hides the shown (and animated) pointer.
        x_->key(id_, "h");
        const Shot before = settled();
        glide(2 * px + 1, 2 * py + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        glide(2 * 580 + 1, 2 * 470 + 1);  // off the map: scrolling stops
        x_->key(id_, "h");
        const Shot after = settled();
        save(after, std::string("scrolled-") + name);
        EXPECT_GT(changed(before, after, 16, 52, 496, 408), 496 * 408 / 4) << "the map did not scroll";
        EXPECT_EQ(changed(before, after, 0, 0, 528, 14), 0) << "the top border moved";
    }
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

// Frame rectangle of map tile (tx, ty) while the map is not scrolled.
struct Tile {
    int x, y;
};
Tile tile(int tx, int ty) { return {16 + 48 * tx, 52 + 48 * ty}; }

TEST_F(ShellWindow, PlayedWithMouseAndKeys) {
    start({});
    first_frame();
    const Shot begin = settled();
    save(begin, "play-0");
    // Side 1's army stands on tile (2, 1), selected. Pointing at tile
    // (5, 3) shows the way there, drawn across the tiles between.
    const Tile home = tile(2, 1), target = tile(5, 3);
    glide(2 * (target.x + 24) + 1, 2 * (target.y + 24) + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Shot preview = *grab();
    save(preview, "play-1-preview");
    EXPECT_GT(changed(begin, preview, tile(3, 1).x, tile(3, 1).y, 96, 96), 30) << "no way shown toward the target";
    // A click walks the army there, step by step.
    x_->click(id_, 2 * (target.x + 24) + 1, 2 * (target.y + 24) + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    x_->key(id_, "h");
    const Shot walked = settled();
    save(walked, "play-2-walked");
    EXPECT_GT(changed(begin, walked, home.x, home.y, 48, 48), 100) << "the army did not leave its tile";
    EXPECT_GT(changed(begin, walked, target.x, target.y, 48, 48), 100) << "the army did not arrive";
    // The right arrow steps it one tile on.
    x_->key(id_, "Right");
    const Tile next = tile(6, 3);
    auto stepped = grab_until([&] { return grab(); },
                              [&](const Shot& s) { return changed(walked, s, next.x, next.y, 48, 48) > 100; },
                              std::chrono::seconds(10));
    ASSERT_TRUE(stepped);
    save(*stepped, "play-3-stepped");
    EXPECT_GT(changed(walked, *stepped, next.x, next.y, 48, 48), 100) << "the arrow did not step the army";
    // Space ends the turn; the computer plays sides 2 to 4 and the top bar
    // turns to turn 2 (its turn number), the panel to the new gold.
    const Shot before_turn = settled();
    x_->key(id_, "space");
    auto turned =
        grab_until([&] { return grab(); }, [&](const Shot& s) { return changed(before_turn, s, 360, 14, 100, 24) > 0; },
                   std::chrono::seconds(20));
    ASSERT_TRUE(turned);
    const Shot after_turn = settled();
    save(after_turn, "play-4-turn2");
    EXPECT_GT(changed(before_turn, after_turn, 360, 14, 100, 24), 0) << "the turn did not end";
    EXPECT_GT(changed(before_turn, after_turn, 530, 240, 108, 16), 0) << "the gold did not change";
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << read_file(game_.err_path);
}

TEST_F(ShellWindow, F5ToAnUnwritableSaveSaysSoAndTheExitFails) {
    const std::string target = (dir_ / "no-such-folder/game.sav").string();
    start({"--save", target});
    first_frame();
    x_->key(id_, "F5");
    const std::string message = "toskavel: cannot write save '" + target + "': I/O error\n";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (read_file(game_.err_path).find(message) == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(read_file(game_.err_path), "toskavel: renderer=software\n" + message);
    const auto status = quit();
    ASSERT_TRUE(status);
    // The save at the end fails the same way, and the run with it.
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(read_file(game_.err_path), "toskavel: renderer=software\n" + message + message);
}

// The --stats counters at the end of a run.
struct Stats {
    long wakes = -1, presents = -1, uploads = -1;
};
Stats stats_of(const std::string& out) {
    Stats s;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::sscanf(line.c_str(), "  wakes %ld", &s.wakes);
        std::sscanf(line.c_str(), "  presents %ld", &s.presents);
        std::sscanf(line.c_str(), "  texture uploads %ld", &s.uploads);
    }
    return s;
}

// Times the main thread blocked and gave up the processor, and the CPU the
// whole process used (clock ticks), from /proc.
long main_thread_sleeps(pid_t pid) {
    const std::string status = read_text("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    const size_t at = status.find("\nvoluntary_ctxt_switches:");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 26);
}
long cpu_ticks(pid_t pid) {
    const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream in(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) stime = std::atol(field.c_str());
    }
    return utime + stime;
}

TEST_F(ShellWindow, AnIdleGameNeitherWakesNorPresents) {
    start({"--stats"});
    first_frame();
    settled();
    // Ten seconds with the pointer off the window and nothing scrolling. A
    // loop that woke for a timer (150 ms for a shown pointer, 16 ms for a
    // stick) would sleep and wake dozens of times; SDL itself looks for
    // new controllers every 3 s.
    const long sleeps = main_thread_sleeps(game_.pid), ticks = cpu_ticks(game_.pid);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const long slept = main_thread_sleeps(game_.pid) - sleeps, used = cpu_ticks(game_.pid) - ticks;
    EXPECT_LE(slept, 4) << "the main thread woke " << slept << " times";
    std::printf("idle 10 s: main thread woke %ld times, %ld CPU ticks of %ld a second\n", slept, used,
                sysconf(_SC_CLK_TCK));
    const auto status = quit();
    ASSERT_TRUE(status);
    ASSERT_EQ(*status, 0);
    // The first frame, the window's own showing and the Escape: no wake
    // and no present came from the idle seconds.
    const Stats st = stats_of(read_file(game_.out_path));
    EXPECT_GE(st.wakes, 1) << read_file(game_.out_path);
    EXPECT_LE(st.wakes, 4) << read_file(game_.out_path);
    EXPECT_LE(st.presents, 3) << read_file(game_.out_path);
    EXPECT_EQ(st.uploads, st.presents);
}

}  // namespace
