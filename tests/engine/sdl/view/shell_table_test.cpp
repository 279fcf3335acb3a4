// A game in the engine's window, quit (which saves it) after a turn and
// started again from that save, ends byte for byte as the same game played
// without a break: Hollin (side 1) a person who only ends the turn with
// Space, the computer playing Marrak, Ysolde and Tarn.
#include <string>
#include <vector>

#include "tests/engine/sdl/view/shell_window_fixture.h"
#include "tests/support/save_parts.h"

namespace {

using namespace toskavel_shell_window;

class ShellTable : public ShellWindow {
  protected:
    // Starts Vale with these arguments, ends `turns` of Hollin's turns with
    // Space, each seen through to the top bar's new turn, and quits.
    void play(std::vector<std::string> extra, int turns) {
        start(std::move(extra));
        first_frame();
        for (int k = 0; k < turns; ++k) {
            const Shot before = settled();
            x_->key(id_, "space");
            const auto turned = grab_until([&] { return grab(); },
                                           [&](const Shot& s) { return changed(before, s, 360, 14, 100, 24) > 0; },
                                           std::chrono::seconds(20));
            ASSERT_TRUE(turned) << "turn " << k + 1 << " did not end";
        }
        settled();
        const auto status = quit();
        ASSERT_TRUE(status);
        ASSERT_EQ(*status, 0) << read_file(game_.err_path);
    }
};

TEST_F(ShellTable, AGameQuitAndLoadedAgainEndsAsTheUnbrokenOne) {
    const std::string whole = (dir_ / "whole.sav").string(), first = (dir_ / "first.sav").string(),
                      last = (dir_ / "last.sav").string();
    ASSERT_NO_FATAL_FAILURE(play({"--save", whole}, 3));
    ASSERT_NO_FATAL_FAILURE(play({"--save", first}, 1));
    ASSERT_NO_FATAL_FAILURE(play({"--load", first, "--save", last}, 2));
    const std::string differs = toskavel_test::save_difference(read_file(last), read_file(whole));
    EXPECT_EQ(differs, "") << "the game played on from the save differs from the unbroken one in " << differs;
}

}  // namespace
