// Vestrani3-Setup: the graphical installer of the native port.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "setup/detect.h"
#include "setup/install.h"
#include "setup/screens.h"
#include "setup/state.h"

namespace {

constexpr const char* kTitle = "Vestrani III: Ombrevels Ascent \xE2\x80\x94 Setup Wizard (toskavel v1.0.0)";
constexpr const char* kPlaceholder = "~/Downloads/setup_vestrani_iii_ombrevels_ascent_1.02_(28472).exe";
constexpr int kScreenshotFrame = 5;

void drain_events(WizardState& s, FrameInput& in) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            // The state must outlive a running install.
            if (!s.busy) in.quit = true;
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_ESCAPE && !s.busy) {
                if (s.browser.is_open) {
                    s.browser.is_open = false;
                } else {
                    in.quit = true;
                }
            }
            break;
        case SDL_MOUSEMOTION:
            in.mouse_x = e.motion.x;
            in.mouse_y = e.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                in.mouse_x = e.button.x;
                in.mouse_y = e.button.y;
                in.clicked = true;
            }
            break;
        case SDL_MOUSEWHEEL:
            if (s.browser.is_open) wizard_browser_wheel(s.browser, e.wheel.y);
            break;
        default: break;
        }
    }
}

// The picture of the frame just drawn as an 860 x 520 BMP; nothing is
// written when the picture cannot be read.
void save_screenshot(SDL_Renderer* r, const std::string& path) {
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, kWindowWidth, kWindowHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!shot) return;
    if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0) {
        if (SDL_RWops* out = SDL_RWFromFile(path.c_str(), "wb")) {
            if (SDL_SaveBMP_RW(shot, out, 1) != 0)
                std::fprintf(stderr, "Vestrani3-Setup: cannot write screenshot '%s': %s\n", path.c_str(), SDL_GetError());
        } else {
            std::fprintf(stderr, "Vestrani3-Setup: cannot write screenshot '%s': %s\n", path.c_str(), SDL_GetError());
        }
    }
    SDL_FreeSurface(shot);
}

void frame_loop(SDL_Renderer* r, WizardState& s, const std::string& screenshot) {
    FrameInput in;
    int presented = 0;
    for (;;) {
        in.quit = false;
        in.clicked = false;
        drain_events(s, in);
        const bool busy_when_drawn = s.busy;
        wizard_draw_frame(r, s, in);
        // Read before the present: afterwards the back buffer of an
        // accelerated renderer holds nothing defined.
        const bool shoot = !screenshot.empty() && presented + 1 == kScreenshotFrame;
        if (shoot) save_screenshot(r, screenshot);
        SDL_RenderPresent(r);
        ++presented;
        if (shoot || in.quit) return;
        SDL_Delay(16);
        // Nothing changes on an idle screen but through an event: sleep
        // until one comes. While an install runs, its progress is redrawn
        // every frame, and once more after it ends.
        if (screenshot.empty() && !busy_when_drawn && !s.busy) SDL_WaitEventTimeout(nullptr, 1000);
    }
}

int run_window(WizardState& s, const std::string& screenshot) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth,
                                          kWindowHeight, SDL_WINDOW_SHOWN);
    if (!window) {
        std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        std::fprintf(stderr, "Vestrani3-Setup: cannot draw in the window: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    frame_loop(r, s, screenshot);
    // A screenshot may end the loop under a running install; the state
    // lives until the worker has let go of it.
    while (s.busy) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

}  // namespace

int main() {
    WizardState state;
    scan_for_game_files(state);
    const char* shot = std::getenv("VESTRANI3_SETUP_SCREENSHOT");
    const std::string screenshot = shot ? shot : "";
    if (const char* step = std::getenv("VESTRANI3_SETUP_STEP")) {
        // Any number is taken; a step outside 0..4 shows the frame alone.
        const long value = std::strtol(step, nullptr, 10);
        state.step = static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
        if (state.source_path.empty()) {
            state.source_path = kPlaceholder;
            state.source_is_installer = true;
        }
    }
    if (std::getenv("VESTRANI3_SETUP_AUTORUN")) {
        install_worker(state);
        return state.succeeded ? 0 : 1;
    }
    return run_window(state, screenshot);
}
