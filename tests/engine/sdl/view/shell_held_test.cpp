// A key held down, and two quick presses, as a person meets them: the game
// at its own speed under Xvfb with openbox, the server repeating a held key
// as a desktop does (the first repeat 400 ms after the press, then one every
// 33 ms), real X input through xdotool. A held key ends one turn, takes a
// hand-over banner down once and answers a dialog once; with one person, a
// second quick press does not end the turn the computers' quick turns
// brought. Each is judged by the turn line's pixels (whose turn and which
// turn) and the banner's, once the game has handled every key: the pointer,
// moved in after the keys were let go, shows only when the game has read
// all that X gave it before, as X gives events in the order they were made.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/sdl/banner_read.h"
#include "tests/engine/sdl/view/shell_window_fixture.h"

namespace {

using namespace toskavel_shell_window;
using namespace std::chrono_literals;

// A press as xdotool makes it: `key` (xdotool's name) held down `seconds`,
// or tapped for 0.
struct Press {
    const char* key;
    double seconds;
};

// The ends of turns each game makes: Space and Return held from shorter
// than the first repeat to well past it.
constexpr Press kHeldEnds[] = {
    {"space", 0.3},  {"space", 0.8},  {"space", 1.5},  {"space", 3.0},
    {"Return", 0.3}, {"Return", 0.8}, {"Return", 1.5}, {"Return", 3.0},
};

// One hand-over: the turn ended by `end`, the next person's banner taken
// down by `take` (a press held on it, or a tap).
struct HandOver {
    Press end, take;
};
constexpr HandOver kHandOvers[] = {
    {kHeldEnds[0], {"Return", 0}},     {kHeldEnds[1], {"Return", 1.5}}, {kHeldEnds[2], {"space", 0}},
    {kHeldEnds[3], {"KP_Enter", 0}},   {kHeldEnds[4], {"space", 3.0}},  {kHeldEnds[5], {"Return", 0}},
    {kHeldEnds[6], {"KP_Enter", 0.8}}, {kHeldEnds[7], {"space", 0}},
};

std::string told(const Press& p) {
    if (p.seconds <= 0) return std::string(p.key) + " tapped";
    char held[32];
    std::snprintf(held, sizeof held, " held %.1f s", p.seconds);
    return p.key + std::string(held);
}

class ShellHeld : public ShellWindow {
  protected:
    ShellHeld() { repeat_ = AutoRepeat{400, 33}; }

    void press(const Press& p) {
        if (p.seconds > 0)
            x_->hold(p.key, p.seconds);
        else
            x_->x(std::string("xdotool key ") + p.key);
    }
    // The grab once the turn line reads `line`; none, said, when it never
    // does.
    std::optional<Shot> await_line(const std::string& line, const std::string& name) {
        const auto shot = grab_until([&] { return grab(); }, [&](const Shot& s) { return turn_line_reads(s, line); },
                                     std::chrono::seconds(30));
        if (shot) save(*shot, name);
        if (shot && turn_line_reads(*shot, line)) return shot;
        ADD_FAILURE() << name << ": the turn line never read " << line << "\n" << diagnose(*x_, game_);
        return std::nullopt;
    }
    // The grab once the game has handled every key given before: the
    // pointer, hidden by them, shows where it was moved in, at one of two
    // marks in turn (on the banner's paper and on the map behind it), so
    // that a pointer left showing at one is no sign.
    std::optional<Shot> handled(const Shot& before, const std::string& name) {
        const int mark_x = marks_++ % 2 == 0 ? 200 : 300, mark_y = 195;
        glide(2 * mark_x + 1, 2 * mark_y + 1);
        const auto shown = [&](const Shot& s) { return changed(before, s, mark_x - 30, mark_y - 12, 90, 28) > 0; };
        const auto shot = grab_until([&] { return grab(); }, shown, std::chrono::seconds(30));
        if (shot) save(*shot, name);
        if (shot && shown(*shot)) return shot;
        ADD_FAILURE() << name << ": the pointer never showed\n" << diagnose(*x_, game_);
        return std::nullopt;
    }
    void activate() { x_->x("xdotool windowactivate --sync " + id_); }
    void end_game() {
        const auto status = quit();
        ASSERT_TRUE(status) << diagnose(*x_, game_);
        EXPECT_EQ(*status, 0) << read_file(game_.err_path);
        game_ = {};
    }

    int marks_ = 0;
};

class ShellHeldHandOvers : public ShellHeld {
  protected:
    // Vale with the computer on `ai_sides`, the people taking turns in the
    // order of `people` (turn lines' names), Hollin first. Each ends a turn
    // as a row of kHandOvers says: the next person's banner goes up and
    // stays up however long the key is held, and the press on it takes it
    // down and leaves that person's turn in play however long that is held.
    // The next row's press, once the turn has been seen, ends it. A game
    // takes the rows from `first` to before `last`, so that each entry
    // stays short.
    void run(const std::string& ai_sides, const std::vector<std::string>& people, const std::string& name, size_t first,
             size_t last) {
        start_on(vale(), ai_sides, {});
        ASSERT_TRUE(await_line("HOLLIN  TURN 1", name + "-start"));
        auto seen = std::chrono::steady_clock::now();
        activate();
        size_t seat = 0;
        int turn = 1;
        for (size_t i = first; i < last; ++i) {
            const HandOver& h = kHandOvers[i];
            const std::string step = name + "-" + std::to_string(i);
            SCOPED_TRACE(step + ": " + told(h.end) + ", then " + told(h.take) + " on the banner");
            seat = (seat + 1) % people.size();
            if (seat == 0) ++turn;
            const std::string line = people[seat] + "  TURN " + std::to_string(turn);
            toskavel_test::look_at_the_turn(seen);
            press(h.end);
            const auto next = await_line(line, step + "-next");
            ASSERT_TRUE(next);
            const auto up_seen = std::chrono::steady_clock::now();
            const auto up = handled(*next, step + "-up");
            ASSERT_TRUE(up);
            ASSERT_TRUE(turn_line_reads(*up, line)) << "the held key ended more than one turn";
            ASSERT_TRUE(banner_up(*up)) << "the held key took the next person's banner down";
            toskavel_test::read_the_banner(up_seen);
            press(h.take);
            const auto down = grab_until([&] { return grab(); },
                                         [&](const Shot& s) { return !banner_up(s) && turn_line_reads(s, line); },
                                         std::chrono::seconds(30));
            ASSERT_TRUE(down && !banner_up(*down) && turn_line_reads(*down, line))
                << told(h.take) << " on the banner left it up\n"
                << diagnose(*x_, game_);
            seen = std::chrono::steady_clock::now();
            const auto in_play = handled(*down, step + "-down");
            ASSERT_TRUE(in_play);
            EXPECT_FALSE(banner_up(*in_play));
            ASSERT_TRUE(turn_line_reads(*in_play, line)) << told(h.take) << " on the banner ended the turn";
        }
        ASSERT_NO_FATAL_FAILURE(end_game());
    }
};

// The rows that end turns with Space held, and those with Return held.
constexpr size_t kSpaceRows = 4;

// Hollin and Ysolde play Vale, the computer Marrak and Tarn between them.
TEST_F(ShellHeldHandOvers, AHeldSpaceEndsOneTurnAndLeavesTheBannerUpAfterTheComputersTurn) {
    run("2,4", {"HOLLIN", "YSOLDE"}, "computer-between", 0, kSpaceRows);
}
TEST_F(ShellHeldHandOvers, AHeldReturnEndsOneTurnAndLeavesTheBannerUpAfterTheComputersTurn) {
    run("2,4", {"HOLLIN", "YSOLDE"}, "computer-between", kSpaceRows, std::size(kHandOvers));
}

// Four people play Vale, each handing over to the next.
TEST_F(ShellHeldHandOvers, AHeldSpaceEndsOneTurnAndLeavesTheBannerUpFromPersonToPerson) {
    run("none", {"HOLLIN", "MARRAK", "YSOLDE", "TARN"}, "person-to-person", 0, kSpaceRows);
}
TEST_F(ShellHeldHandOvers, AHeldReturnEndsOneTurnAndLeavesTheBannerUpFromPersonToPerson) {
    run("none", {"HOLLIN", "MARRAK", "YSOLDE", "TARN"}, "person-to-person", kSpaceRows, std::size(kHandOvers));
}

// Hollin alone against the computer on Vale: no banner comes between his
// turns, and the computers play theirs in a few milliseconds.
class ShellHeldAlone : public ShellHeld {
  protected:
    void SetUp() override {
        ShellHeld::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        start_on(vale(), "2,3,4", {});
        shown_ = await_line("HOLLIN  TURN 1", "alone-start");
        ASSERT_TRUE(shown_);
        seen_ = std::chrono::steady_clock::now();
        activate();
    }
    // `act`, once Hollin's turn has been looked at, ends it and that one
    // only: his next turn comes, and stays.
    void ends_one(const std::string& how, const std::function<void()>& act, const std::string& step) {
        SCOPED_TRACE(step + ": " + how);
        const std::string line = "HOLLIN  TURN " + std::to_string(++turn_);
        toskavel_test::look_at_the_turn(seen_);
        act();
        const auto next = await_line(line, step + "-next");
        ASSERT_TRUE(next);
        seen_ = std::chrono::steady_clock::now();
        shown_ = handled(*next, step + "-handled");
        ASSERT_TRUE(shown_);
        ASSERT_TRUE(turn_line_reads(*shown_, line)) << how << " ended more than one turn";
        EXPECT_FALSE(banner_up(*shown_));
    }

    std::optional<Shot> shown_;
    std::chrono::steady_clock::time_point seen_;
    int turn_ = 1;
};

// A key held ends one turn.
TEST_F(ShellHeldAlone, AHeldKeyEndsOneTurn) {
    for (size_t i = 0; i < std::size(kHeldEnds); ++i)
        ASSERT_NO_FATAL_FAILURE(ends_one(
            told(kHeldEnds[i]), [&] { press(kHeldEnds[i]); }, "alone-" + std::to_string(i)));
    ASSERT_NO_FATAL_FAILURE(end_game());
}

// Of two quick Spaces (or clicks on the end-turn button) the second comes
// within half a second of the turn the first brought and does not end it;
// a later press does. Escape held in a dialog closes it and leaves the game
// on.
TEST_F(ShellHeldAlone, ADoublePressEndsOneTurnAndAHeldEscapeClosesOneDialog) {
    for (const int gap : {5, 150, 300})
        ASSERT_NO_FATAL_FAILURE(ends_one(
            "two Spaces " + std::to_string(gap) + " ms apart",
            [&] { x_->x("xdotool key --delay " + std::to_string(gap) + " space space"); },
            "alone-double-" + std::to_string(gap)));
    // The same for two clicks on the side panel's end-turn button, at frame
    // (583, 190).
    ASSERT_NO_FATAL_FAILURE(ends_one(
        "two clicks on the end-turn button 150 ms apart",
        [&] { x_->x("xdotool mousemove --window " + id_ + " 1167 381 click --repeat 2 --delay 150 1"); },
        "alone-double-click"));

    // B opens the bribe dialog (the box about (182, 142) to (458, 318), its
    // PAY button across its foot); Escape held closes it, once.
    const std::string line = "HOLLIN  TURN " + std::to_string(turn_);
    x_->x("xdotool key b");
    const Shot before = *shown_;
    const auto foot = [&](const Shot& s) { return changed(before, s, 182, 280, 276, 38); };
    const auto dialog = grab_until([&] { return grab(); }, [&](const Shot& s) { return foot(s) > 500; });
    ASSERT_TRUE(dialog && foot(*dialog) > 500) << "B opened no dialog\n" << diagnose(*x_, game_);
    save(*dialog, "alone-dialog");
    x_->hold("Escape", 1.5);
    if (const auto ended = wait_exit(game_.pid, 300ms)) {
        game_ = {};
        FAIL() << "Escape held in the dialog ended the game, status " << *ended;
    }
    const auto gone = grab_until([&] { return grab(); }, [&](const Shot& s) { return foot(s) == 0; });
    ASSERT_TRUE(gone && foot(*gone) == 0) << "the dialog stayed\n" << diagnose(*x_, game_);
    const auto closed = handled(*gone, "alone-dialog-closed");
    ASSERT_TRUE(closed);
    EXPECT_EQ(foot(*closed), 0) << "the dialog came back";
    EXPECT_TRUE(turn_line_reads(*closed, line));
    if (const auto ended = wait_exit(game_.pid, 0ms)) {
        game_ = {};
        FAIL() << "Escape held in the dialog ended the game, status " << *ended;
    }
    ASSERT_NO_FATAL_FAILURE(end_game());
}

// `toskavel --setup` on Vale (Hollin a person, the computer on the other
// sides), Return held on the setup screen: the game starts on Hollin's
// first turn and stays there; a Space once the turn has been seen ends it.
TEST_F(ShellHeld, StartHeldOnTheSetupScreenBeginsTheFirstTurn) {
    for (const double seconds : {0.8, 3.0}) {
        const std::string name = "setup-" + std::to_string(static_cast<int>(seconds * 1000));
        SCOPED_TRACE(name);
        if (seconds != 0.8) {
            x_ = std::make_unique<Xvfb>(kScreenWidth, kScreenHeight, dir_ / (name + "-xvfb.log"), repeat_);
            ASSERT_FALSE(x_->display().empty());
            ASSERT_TRUE(x_->manage()) << x_->state();
            rest_pointer();
        }
        std::filesystem::create_directories(dir_ / name);
        std::vector<std::string> env = game_env();
        env.push_back("XDG_STATE_HOME=" + (dir_ / name).string());
        env.push_back("XDG_CACHE_HOME=" + (dir_ / "cache").string());
        game_ = spawn({tool_path("toskavel"), "--data", (*root_ / "root").string(), "--setup", "--scenario", vale(),
                       "--no-audio"},
                      env, dir_.path(), name);
        id_ = x_->window("toskavel", std::chrono::seconds(30));
        ASSERT_FALSE(id_.empty()) << diagnose(*x_, game_);
        // The setup screen's background plank (the sample setup art's wood).
        const auto setup = [&](const Shot& s) { return s.width == 1280 && s.px(1241, 201) == Px{96, 66, 38}; };
        const auto opening = grab_until([&] { return grab(); }, setup, std::chrono::seconds(30));
        ASSERT_TRUE(opening && setup(*opening)) << "no setup screen\n" << diagnose(*x_, game_);
        save(*opening, name + "-screen");
        activate();
        x_->hold("Return", seconds);
        const auto first = await_line("HOLLIN  TURN 1", name + "-first");
        ASSERT_TRUE(first);
        const auto seen = std::chrono::steady_clock::now();
        const auto shown = handled(*first, name + "-handled");
        ASSERT_TRUE(shown);
        ASSERT_TRUE(turn_line_reads(*shown, "HOLLIN  TURN 1")) << "Return held on START ended a turn";
        toskavel_test::look_at_the_turn(seen);
        x_->x("xdotool key space");
        ASSERT_TRUE(await_line("HOLLIN  TURN 2", name + "-second"));
        ASSERT_NO_FATAL_FAILURE(end_game());
    }
}

}  // namespace
