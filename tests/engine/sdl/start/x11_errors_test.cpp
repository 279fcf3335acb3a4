// The game's quit races SDL's own wakeup event to the window it destroys.
// The race itself cannot be ordered from outside, so each case makes the
// error it leaves (an event sent, on a connection of its own, to a window
// already gone) and reads the exit status and the messages of a program that
// meets it, with and without the handler, before SDL's video starts, while it
// runs and after it ends.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "engine/sdl/start/x11_errors.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/x11_errors.h"
#include "tests/support/xwindow.h"

namespace {

namespace xw = toskavel_xwindow;

// The program's life: the error before SDL's video, while a window of SDL's
// is open and after SDL has ended, as the game meets SDL over a session.
void a_program_meets_stale_wakeups(Window w) {
    toskavel_test::send_to_window(w);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) std::exit(4);
    SDL_Window* window = SDL_CreateWindow("x11 errors", 0, 0, 64, 64, 0);
    if (!window) std::exit(4);
    toskavel_test::send_to_window(w);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    toskavel_test::send_to_window(w);
    SDL_Quit();
    toskavel_test::send_to_window(w);
}

class X11Errors : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = xw::missing_tool({"Xvfb"});
        ASSERT_EQ(missing, "") << missing << " is needed";
        x_ = std::make_unique<xw::Xvfb>(320, 240, dir_ / "xvfb.log");
        ASSERT_FALSE(x_->display().empty());
        display_.emplace("DISPLAY", x_->display().c_str());
        w_ = toskavel_test::gone_window();
        ASSERT_NE(w_, static_cast<Window>(None));
    }

    toskavel_test::TempDir dir_;
    std::unique_ptr<xw::Xvfb> x_;
    std::optional<toskavel_test::ScopedEnv> display_;
    toskavel_test::ScopedEnv driver_{"SDL_VIDEODRIVER", "x11"};
    Window w_ = None;
};

TEST_F(X11Errors, WithoutTheHandlerAStaleWakeupEndsTheProgram) {
    EXPECT_EXIT(
        {
            toskavel_test::send_to_window(w_);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "X Error of failed request:  BadWindow");
    EXPECT_EXIT(
        {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) std::exit(4);
            toskavel_test::send_to_window(w_);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "X Error of failed request:  BadWindow");
}

TEST_F(X11Errors, TheHandlerDropsStaleWakeupsForTheWholeProgram) {
    EXPECT_EXIT(
        {
            toskavel_x11_drop_stale_wakeups();
            a_program_meets_stale_wakeups(w_);
            std::fprintf(stderr, "ended\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^ended\n$");
}

TEST_F(X11Errors, EveryOtherErrorStillEndsTheProgram) {
    const struct {
        const char* name;
        bool sdl;
    } cases[] = {{"before SDL", false}, {"under SDL", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                toskavel_x11_drop_stale_wakeups();
                if (c.sdl && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) std::exit(4);
                toskavel_test::map_window(w_);
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), "X Error of failed request:  BadWindow.*\n.*X_MapWindow");
    }
}

}  // namespace
