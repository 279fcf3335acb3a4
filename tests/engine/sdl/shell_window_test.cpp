// The engine's window under Xvfb: the framed map at twice the frame's size
// and its colours, Escape, and F5 to a save that cannot be written.
#include "tests/engine/sdl/shell_window_fixture.h"

#include <cstdio>
#include <cstdlib>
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

}  // namespace
