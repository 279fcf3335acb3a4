// SDL asks about windows that can be gone by the time the server answers
// (its wakeup racing the end of its own window at a quit, its question about
// the window manager's frame racing the frame's end). Those races cannot be
// ordered from outside, so each case makes the error they leave, on
// connections of its own, and reads the exit status and the messages of a
// program that meets it, with and without the handler, before SDL's video
// starts, while it runs and after it ends.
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

// Each way SDL meets a window that is gone.
void meet_windows_gone(Window w) {
    toskavel_test::send_to_window(w);
    toskavel_test::ask_place_of(w);
}

// The program's life: the errors before SDL's video, while a window of SDL's
// is open and after SDL has ended, as the game meets SDL over a session.
void a_program_meets_windows_gone(Window w) {
    meet_windows_gone(w);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) std::exit(4);
    SDL_Window* window = SDL_CreateWindow("x11 errors", 0, 0, 64, 64, 0);
    if (!window) std::exit(4);
    meet_windows_gone(w);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    meet_windows_gone(w);
    SDL_Quit();
    meet_windows_gone(w);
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

TEST_F(X11Errors, WithoutTheHandlerAWindowGoneEndsTheProgram) {
    const struct {
        const char* name;
        void (*meet)(Window);
        const char* said;
    } cases[] = {
        {"wakeup", toskavel_test::send_to_window, "BadWindow.*\n.*X_SendEvent"},
        {"frame", toskavel_test::ask_place_of, "BadWindow.*\n.*X_TranslateCoords"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                c.meet(w_);
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), std::string("X Error of failed request:  ") + c.said);
        EXPECT_EXIT(
            {
                if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) std::exit(4);
                c.meet(w_);
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), std::string("X Error of failed request:  ") + c.said);
    }
}

TEST_F(X11Errors, TheHandlerDropsWindowsGoneForTheWholeProgram) {
    EXPECT_EXIT(
        {
            toskavel_x11_drop_windows_gone();
            a_program_meets_windows_gone(w_);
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
                toskavel_x11_drop_windows_gone();
                if (c.sdl && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) std::exit(4);
                toskavel_test::ask_name_of_no_atom();
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), "X Error of failed request:  BadAtom.*\n.*X_GetAtomName");
    }
}

}  // namespace
