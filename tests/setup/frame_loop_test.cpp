// The wizard's frame loop in this process, on SDL's dummy video driver and
// on a private Xvfb display with the default renderer: what each frame
// shows, counted in frames and idle waits rather than in time.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "setup/screens.h"
#include "setup/window.h"
#include "tests/setup/support.h"
#include "tests/support/xwindow.h"

namespace {

using namespace setup_test;
namespace xw = toskavel_xwindow;

// The step whose band the sidebar shows (-1: none of 0 and 1).
int shown_step(SDL_Renderer* r) {
    for (int step : {0, 1}) {
        const SDL_Rect spot{15, 167 + 34 * step - 8, 1, 1};
        Uint32 px = 0;
        if (SDL_RenderReadPixels(r, &spot, SDL_PIXELFORMAT_ARGB8888, &px, 4) != 0) return -2;
        if ((px & 0xFFFFFF) == 0x8A4E24) return step;  // (138, 78, 36)
    }
    return -1;
}

void push_button(Uint32 type, Uint32 window, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = window;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

// A tap on Next of the Welcome step, its press and release in one frame:
// the frame after the one that took it shows the Game Files step, with no
// idle wait between them.
void tap_shows_at_once(const std::string& driver) {
    EnvGuard env;
    env.set("SDL_VIDEODRIVER", driver);
    TempDir home;
    env.set("HOME", home.path().string());
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("frame loop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth,
                                          kWindowHeight, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(r, nullptr) << SDL_GetError();
    WizardState s;
    // What went on, in order: "0" or "1" for a frame showing that step,
    // "idle" for a wait of the idle window.
    std::vector<std::string> trace;
    bool tapped = false;
    FrameLoopHooks hooks;
    hooks.drawn = [&](SDL_Renderer* renderer) { trace.push_back(std::to_string(shown_step(renderer))); };
    hooks.idle_wait = [&](int) {
        trace.push_back("idle");
        if (!tapped) {
            tapped = true;
            push_button(SDL_MOUSEBUTTONDOWN, SDL_GetWindowID(window), 680, 490);
            push_button(SDL_MOUSEBUTTONUP, SDL_GetWindowID(window), 680, 490);
        } else if (trace.size() > 40 || std::find(trace.begin(), trace.end(), "1") != trace.end()) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    };
    EXPECT_EQ(wizard_frame_loop(r, s, "", nullptr, hooks), 0);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
    SDL_Quit();
    const auto first_idle = std::find(trace.begin(), trace.end(), "idle");
    ASSERT_NE(first_idle, trace.end());
    ASSERT_GE(trace.end() - first_idle, 3) << ::testing::PrintToString(trace);
    EXPECT_EQ(*(first_idle + 1), "0") << "the frame that takes the tap is drawn before it acts";
    EXPECT_EQ(*(first_idle + 2), "1") << ::testing::PrintToString(trace);
    EXPECT_EQ(s.step, 1);
}

TEST(FrameLoop, TapIsDrawnInTheNextFrameOnTheDummyDriver) { tap_shows_at_once("dummy"); }

TEST(FrameLoop, TapIsDrawnInTheNextFrameInAWindow) {
    const std::string missing = xw::missing_tool({"Xvfb"});
    ASSERT_EQ(missing, "") << missing << " is needed";
    TempDir dir;
    xw::Xvfb x(1024, 768, dir / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    EnvGuard env;
    env.set("DISPLAY", x.display());
    tap_shows_at_once("x11");
}

}  // namespace
