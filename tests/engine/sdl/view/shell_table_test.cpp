// A game in the engine's window, quit (which saves it) after a turn and
// started again from that save, ends byte for byte as the same game played
// without a break: Hollin (side 1) a person who only ends the turn with
// Space, the computer playing Marrak, Ysolde and Tarn.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/draw/fb.h"
#include "tests/engine/sdl/banner_read.h"
#include "tests/engine/sdl/view/shell_window_fixture.h"
#include "tests/support/save_parts.h"

namespace {

using namespace toskavel_shell_window;

class ShellTable : public ShellWindow {
  protected:
    static std::string hollins_turn(int round) { return "HOLLIN  TURN " + std::to_string(round); }
    // Waits until the turn line shows Hollin's turn of that round: the
    // computer's sides have played theirs and the game waits for him.
    void await_turn(int round, const std::string& name) {
        const auto shot =
            grab_until([&] { return grab(); }, [&](const Shot& s) { return turn_line_reads(s, hollins_turn(round)); },
                       std::chrono::seconds(20));
        if (shot) save(*shot, name);
        ASSERT_TRUE(shot && turn_line_reads(*shot, hollins_turn(round)))
            << name << ": the turn line never read " << hollins_turn(round) << "\n"
            << diagnose(*x_, game_);
    }
    // Starts Vale with these arguments on Hollin's turn of round `from`,
    // ends `turns` of his turns with Space, each seen through to his next
    // turn on the turn line, and quits.
    void play(const std::string& name, std::vector<std::string> extra, int from, int turns) {
        // A server of its own for each game: the Escape that ended the game
        // before can stay held on its display (the window went before the
        // key's release came), and the next game would take it as its own
        // on coming up and quit at once.
        if (games_++ > 0) {
            x_ = std::make_unique<Xvfb>(kScreenWidth, kScreenHeight, dir_ / (name + "-xvfb.log"));
            ASSERT_FALSE(x_->display().empty());
            ASSERT_TRUE(x_->manage()) << x_->state();
            rest_pointer();
        }
        start(std::move(extra));
        ASSERT_NO_FATAL_FAILURE(await_turn(from, name + "-start"));
        for (int k = 0; k < turns; ++k) {
            toskavel_test::look_at_the_turn();
            x_->key(id_, "space");
            ASSERT_NO_FATAL_FAILURE(await_turn(from + k + 1, name + "-turn" + std::to_string(from + k + 1)));
        }
        const auto status = quit();
        ASSERT_TRUE(status) << name << " did not end on Escape";
        ASSERT_EQ(*status, 0) << read_file(game_.err_path);
        game_ = {};
    }
    int games_ = 0;
};

TEST_F(ShellTable, AGameQuitAndLoadedAgainEndsAsTheUnbrokenOne) {
    const std::string whole = (dir_ / "whole.sav").string(), first = (dir_ / "first.sav").string(),
                      last = (dir_ / "last.sav").string();
    ASSERT_NO_FATAL_FAILURE(play("whole", {"--save", whole}, 1, 3));
    ASSERT_NO_FATAL_FAILURE(play("first", {"--save", first}, 1, 1));
    ASSERT_NO_FATAL_FAILURE(play("last", {"--load", first, "--save", last}, 2, 2));
    const std::string differs = toskavel_test::save_difference(read_file(last), read_file(whole));
    EXPECT_EQ(differs, "") << "the game played on from the save differs from the unbroken one in " << differs;
}

}  // namespace
