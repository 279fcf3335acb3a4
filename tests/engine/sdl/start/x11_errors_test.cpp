// SDL asks about windows that can be gone by the time the server answers
// (its wakeup racing the end of its own window at a quit, its question about
// the window manager's frame racing the frame's end). Those races cannot be
// ordered from outside, so each case makes the error they leave, on
// connections of its own, and reads the exit status and the messages of a
// program that meets it, with and without the handler, before SDL's video
// starts, while it runs and after it ends.
#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/sdl/pads/map_controller.h"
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

// Whether the flag is set within the timeout.
bool set_within(const std::atomic<bool>& flag, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!flag) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// `toskavel --map-controller` as main runs it, on a virtual controller (no
// other can be plugged in here), its window met from outside by `xdotool
// ACTION` once shown. SIGTERM follows if the run has not ended 30 s later.
// Says how the run ended, and exits.
[[noreturn]] void map_controller_meets(const std::string& action) {
    // Its prompts are not what is looked at.
    if (!std::freopen("/dev/null", "w", stdout)) std::exit(4);
    toskavel_x11_install_error_and_lost_connection_handlers();
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0 ||
        SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 1) < 0)
        std::exit(4);
    std::atomic<bool> ended{false}, terminated{false};
    std::thread outside([&] {
        std::string id;
        for (int tries = 0; id.empty(); ++tries) {
            if (tries == 600) _exit(5);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            id = xw::capture("xdotool search --onlyvisible --name 'map controller$' 2>/dev/null | head -n 1");
        }
        xw::capture("xdotool " + action + " " + id + " 2>/dev/null");
        if (set_within(ended, std::chrono::seconds(30))) return;
        terminated = true;
        kill(getpid(), SIGTERM);
        if (set_within(ended, std::chrono::seconds(30))) return;
        std::fprintf(stderr, "SIGTERM did not end it\n");
        _exit(6);
    });
    const int status = toskavel_map_controller_run();
    ended = true;
    outside.join();
    std::fprintf(stderr, "ended with %d%s\n", status, terminated ? " at SIGTERM" : "");
    std::exit(0);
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
            toskavel_x11_install_error_and_lost_connection_handlers();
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
                toskavel_x11_install_error_and_lost_connection_handlers();
                if (c.sdl && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) std::exit(4);
                toskavel_test::ask_name_of_no_atom();
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), "X Error of failed request:  BadAtom.*\n.*X_GetAtomName");
    }
}

// The mapping wizard's window closed from outside (xdotool windowclose), or
// its connection killed (windowkill): the wizard ends by itself as at the
// window's close, cancelled, with status 1 and nothing of Xlib's. Before, it
// ran on without a window after the close, and SIGTERM then did not end it
// in 3 runs of 8 (SDL waited in XIfEvent for the gone window to unmap); the
// killed connection ended it with Xlib's "X connection ... broken". Each
// way several times over.
TEST_F(X11Errors, TheMappingWizardEndsWithItsWindow) {
    for (const char* action : {"windowclose", "windowkill"}) {
        for (int run = 0; run < 4; ++run) {
            SCOPED_TRACE(std::string(action) + " " + std::to_string(run));
            EXPECT_EXIT(map_controller_meets(action), ::testing::ExitedWithCode(0),
                        "map-controller: cancelled .* no changes saved\\.\nended with 1\n$");
        }
    }
}

}  // namespace
