// The engine's window under Xvfb: the framed map at twice the frame's size
// and its colours, the owners' colours on Crag's minimap, black margins at a
// size the picture does not fill, Escape, and F5 to a save that cannot be
// written.
#include "tests/engine/sdl/view/shell_window_fixture.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace toskavel_shell_window;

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

// Crag played as the game starts it from the command line, side 5 the
// computer's: the side panel's minimap flies a city shield (an 8 x 6 field
// of the owner's colour over a point, drawn at (531 + x * 100 / 24, y * 125 /
// 16) for the city's tile (x, y) on the 24 x 16 map) in side 1's yellow on
// Aldmoor, side 5's blue on Brenn and neutral grey on the rest: the colours
// of the two playing sides and neutral, nothing of the sides that do not
// play.
TEST_F(ShellWindow, CragsMinimapShowsItsTwoSidesAndNeutral) {
    start_on(scenario("Crag"), "5", {});
    const Shot s = first_frame();
    ASSERT_EQ(s.width, 1280);
    save(s, "crag");
    const Rgb yellow = screen({245, 215, 45}), blue = screen({55, 115, 230}), neutral = screen({165, 160, 150});
    const struct {
        const char* city;
        int x, y;
        Rgb colour;
    } cities[] = {
        {"Aldmoor", 2, 1, yellow},    {"Brenn", 13, 1, blue},        {"Carrowby", 3, 12, neutral},
        {"Dunmere", 14, 10, neutral}, {"Eastwatch", 17, 5, neutral}, {"Greyfold", 18, 8, neutral},
    };
    for (const auto& c : cities)
        EXPECT_EQ(text_of(frame_px(s, 531 + c.x * 100 / 24 + 3, c.y * 125 / 16 + 2)), text_of(c.colour)) << c.city;
    const auto status = quit();
    ASSERT_TRUE(status) << "Escape did not end the game";
    EXPECT_EQ(*status, 0) << read_file(game_.err_path);
}

// Black, exactly, in every pixel of the bands above and below the picture.
int margin_pixels_not_black(const Shot& s, int band) {
    int n = 0;
    for (int y = 0; y < s.height; ++y) {
        if (y >= band && y < s.height - band) continue;
        for (int x = 0; x < s.width; ++x) n += s.px(x, y) != Px{0, 0, 0};
    }
    return n;
}

TEST_F(ShellWindow, MarginsStayBlackAfterAResizeAndAScroll) {
    start({});
    first_frame();
    // 1000 x 960 fits the frame at 1000 x 750: bands of 105 rows above and
    // below, where the whole-window picture used to be.
    x_->x("xdotool windowsize " + id_ + " 1000 960");
    auto resized = grab_until([&] { return grab(); }, [](const Shot& s) { return s.width == 1000 && s.height == 960; },
                              std::chrono::seconds(30));
    ASSERT_TRUE(resized && resized->width == 1000) << describe(resized) << "\n" << diagnose(*x_, game_);
    const Shot before = settled();
    save(before, "resized");
    EXPECT_EQ(margin_pixels_not_black(before, 105), 0);
    // The picture itself is there: the top border's light band at frame
    // (300, 18) is window (469, 133).
    EXPECT_EQ(text_of(Rgb{before.px(469, 134)[0], before.px(469, 134)[1], before.px(469, 134)[2]}),
              text_of(screen(kStoneLight)));
    // A scroll changes the map; the margins stay as they were.
    x_->key(id_, "Right");
    x_->key(id_, "Down");
    const Shot after = settled();
    save(after, "scrolled");
    EXPECT_NE(after.rgb, before.rgb) << "the scroll changed nothing";
    EXPECT_EQ(margin_pixels_not_black(after, 105), 0);
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << read_file(game_.err_path);
}

// F5 to a save that cannot be written: the line names the save and gives
// the system's reason, and the save at the end fails the run the same way.
// A save that can be seen not to be writable at the start is refused
// before the game opens: such a one turns unwritable once the game is
// under way (`spoil`).
TEST_F(ShellWindow, F5ToAnUnwritableSaveSaysWhyAndTheExitFails) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_ / "read-only");
    fs::create_directories(dir_ / "no-such-folder");
    struct Case {
        std::string target, why;
        rlim_t size_limit;  // 0: none
        bool needs_permissions;
        void (*spoil)(const fs::path& dir);
    } cases[] = {
        {(dir_ / "no-such-folder/game.sav").string(), "No such file or directory", 0, false,
         [](const fs::path& dir) { fs::remove_all(dir / "no-such-folder"); }},
        {"/dev/full", "No space left on device", 0, false, nullptr},
        {(dir_ / "loop").string(), "Too many levels of symbolic links", 0, false,
         [](const fs::path& dir) { fs::create_symlink("loop", dir / "loop"); }},
        {(dir_ / "big.sav").string(), "File too large", 1024, false, nullptr},
        {(dir_ / "read-only/game.sav").string(), "Permission denied", 0, true,
         [](const fs::path& dir) {
             fs::permissions(dir / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        if (c.needs_permissions && toskavel_test::permissions_ignored()) {
            std::printf("read-only folder case skipped: root writes into any folder\n");
            continue;
        }
        // A server of its own for each game, so that no window of the game
        // before can be taken for this one's.
        if (&c != &cases[0]) {
            x_ = std::make_unique<Xvfb>(1400, 1000, dir_ / "xvfb.log");
            ASSERT_FALSE(x_->display().empty());
            x_->x("xdotool mousemove 1390 990");
        }
        // The limit is the game's alone: set around its start, which it
        // inherits, with the limit's signal at its default action.
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        if (c.size_limit) {
            rlimit small = old;
            small.rlim_cur = c.size_limit;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        start({"--save", c.target});
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
        first_frame();
        if (c.spoil) c.spoil(dir_.path());
        x_->key(id_, "F5");
        const std::string message = "toskavel: cannot write save '" + c.target + "': " + c.why + "\n";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (read_file(game_.err_path).find(message) == std::string::npos && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(read_file(game_.err_path), "toskavel: renderer=software\n" + message);
        const auto status = quit();
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 1);
        EXPECT_EQ(read_file(game_.err_path), "toskavel: renderer=software\n" + message + message);
        game_ = {};
        size_t temporaries = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            temporaries += e.path().filename().string().rfind(".toskavel-save-", 0) == 0;
        EXPECT_EQ(temporaries, 0u);
    }
}

}  // namespace
