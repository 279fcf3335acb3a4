// SDL's questions about windows race their end (its wakeup at the wizard's
// quit, the window manager's frame); the cases make the errors those races
// leave (tests/support/x11_errors.h) in a program that runs SDL's video as
// the wizard does.
#include <SDL.h>
#include <gtest/gtest.h>
// After GoogleTest's headers: Xlib's names (None) would break them.
#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "setup/screens.h"
#include "setup/state.h"
#include "setup/window.h"
#include "setup/x11_errors.h"
#include "tests/setup/support.h"
#include "tests/support/x11_errors.h"
#include "tests/support/xwindow.h"

namespace {

namespace xw = toskavel_xwindow;

// Errors naming the wizard's window as a drawable, noted on their way to
// the handler that was there before (the wizard's own): each is a frame
// drawn into the window once it was gone.
Window drawn_window = None;
int drawn_after_gone = 0;
XErrorHandler wizards_handler = nullptr;
int note_drawn_into(Display* display, XErrorEvent* error) {
    if (error->error_code == BadDrawable && error->resourceid == drawn_window) ++drawn_after_gone;
    return wizards_handler(display, error);
}

// What a program of its own does to the window: the request, done by the
// server when this returns. Ends the program with status 3 without a
// display.
void on_own_connection(Window w, int (*request)(Display*, Window)) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) std::exit(3);
    request(d, w);
    XSync(d, False);
    XCloseDisplay(d);
}

class WizardX11Errors : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = xw::missing_tool({"Xvfb"});
        ASSERT_EQ(missing, "") << missing << " is needed";
        x_ = std::make_unique<xw::Xvfb>(320, 240, dir_ / "xvfb.log");
        ASSERT_FALSE(x_->display().empty());
        env_.set("DISPLAY", x_->display());
        env_.set("SDL_VIDEODRIVER", "x11");
        w_ = toskavel_test::gone_window();
        ASSERT_NE(w_, static_cast<Window>(None));
    }

    setup_test::TempDir dir_;
    std::unique_ptr<xw::Xvfb> x_;
    setup_test::EnvGuard env_;
    Window w_ = None;
};

TEST_F(WizardX11Errors, AWindowGoneLeavesTheWizardsQuitClean) {
    EXPECT_EXIT(
        {
            install_x11_error_and_lost_connection_handlers();
            if (SDL_Init(SDL_INIT_VIDEO) != 0) std::exit(4);
            SDL_Window* window = SDL_CreateWindow("wizard", 0, 0, 64, 64, 0);
            if (!window) std::exit(4);
            toskavel_test::send_to_window(w_);
            toskavel_test::ask_place_of(w_);
            SDL_DestroyWindow(window);
            SDL_Quit();
            toskavel_test::send_to_window(w_);
            toskavel_test::ask_place_of(w_);
            std::fprintf(stderr, "ended\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^ended\n$");
}

TEST_F(WizardX11Errors, EveryOtherErrorStillEndsTheWizard) {
    EXPECT_EXIT(
        {
            install_x11_error_and_lost_connection_handlers();
            if (SDL_Init(SDL_INIT_VIDEO) != 0) std::exit(4);
            toskavel_test::ask_name_of_no_atom();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "X Error of failed request:  BadAtom.*\n.*X_GetAtomName");
}

// The wizard's window destroyed from outside while the wizard asks nothing
// of it: withdrawn, on a display without a window manager (SDL asks nothing
// of such a window when it goes), and the frame loop in its idle wait. The
// loop ends as at the window's close, with no frame presented into the gone
// window: no error names it as a drawable. Before, only an error told the
// wizard: it presented its next frame into the gone window, whose error told
// it, and then the frame of its quit as well (into which, through Mesa's
// software rasterizer, a present was once seen by ASan to read far past its
// image).
TEST_F(WizardX11Errors, AWindowGoneWhileIdleIsNotPresentedInto) {
    EXPECT_EXIT(
        {
            install_x11_error_and_lost_connection_handlers();
            wizards_handler = XSetErrorHandler(note_drawn_into);
            if (SDL_Init(SDL_INIT_VIDEO) != 0) std::exit(4);
            // As the wizard makes them.
            SDL_Window* window = SDL_CreateWindow("wizard", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                                  kWindowWidth, kWindowHeight, SDL_WINDOW_SHOWN);
            if (!window) std::exit(4);
            SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
            if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (!r || !SDL_GetWindowWMInfo(window, &info)) std::exit(4);
            drawn_window = info.info.x11.window;
            watch_x11_window(window);
            // The first idle wait: withdrawn (SDL takes the word of it and
            // the loop draws again); the next: destroyed. Whatever the loop
            // does then, it ends within the third.
            int waits = 0;
            FrameLoopHooks hooks;
            hooks.idle_wait = [&](int milliseconds) {
                ++waits;
                if (waits == 1) on_own_connection(drawn_window, XUnmapWindow);
                if (waits == 2) on_own_connection(drawn_window, XDestroyWindow);
                if (waits > 3) std::exit(5);
                SDL_WaitEventTimeout(nullptr, milliseconds);
            };
            WizardState s;
            const int status = wizard_frame_loop(r, s, "", nullptr, hooks);
            std::fprintf(stderr, "status %d, gone %d, drawn into %d times\n", status, x11_window_gone() ? 1 : 0,
                         drawn_after_gone);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^status 0, gone 1, drawn into 0 times\n$");
}

}  // namespace
