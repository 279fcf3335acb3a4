// SDL's questions about windows race their end (its wakeup at the wizard's
// quit, the window manager's frame); the cases make the errors those races
// leave (tests/support/x11_errors.h) in a program that runs SDL's video as
// the wizard does.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "setup/x11_errors.h"
#include "tests/setup/support.h"
#include "tests/support/x11_errors.h"
#include "tests/support/xwindow.h"

namespace {

namespace xw = toskavel_xwindow;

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
            drop_x11_windows_gone();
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
            drop_x11_windows_gone();
            if (SDL_Init(SDL_INIT_VIDEO) != 0) std::exit(4);
            toskavel_test::ask_name_of_no_atom();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "X Error of failed request:  BadAtom.*\n.*X_GetAtomName");
}

}  // namespace
