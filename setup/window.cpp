#include "setup/window.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "setup/screens.h"
#include "setup/shown.h"
#include "setup/x11_errors.h"

namespace {

constexpr int kScreenshotFrame = 5;

// Reads every pending event into the frame's input; true when there was
// any, since the frame drawn with it may change the state only as it is
// drawn (a click acts on what it hits).
bool drain_events(WizardState& s, FrameInput& in) {
    bool any = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        any = true;
        switch (e.type) {
        case SDL_QUIT: in.quit = true; break;
        case SDL_KEYDOWN:
            // An install is stopped only on purpose: by closing the window.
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
    return any;
}

// The picture of the frame just drawn as an 860 x 520 BMP; nothing is
// written when the picture cannot be read.
void save_screenshot(SDL_Renderer* r, const std::string& path) {
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, kWindowWidth, kWindowHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!shot) return;
    if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0) {
        SDL_RWops* out = SDL_RWFromFile(path.c_str(), "wb");
        // SDL's reason may quote the path itself.
        if (!out || SDL_SaveBMP_RW(shot, out, 1) != 0)
            std::fprintf(stderr, "Vestrani3-Setup: cannot write screenshot '%s': %s\n", shown_text(path).c_str(),
                         shown_text(SDL_GetError()).c_str());
    }
    SDL_FreeSurface(shot);
}

}  // namespace

int wizard_frame_loop(SDL_Renderer* r, WizardState& s, const std::string& screenshot,
                      const std::atomic<bool>* quit_signal, const FrameLoopHooks& hooks) {
    FrameInput in;
    int presented = 0;
    for (;;) {
        in.quit = false;
        in.clicked = false;
        const bool had_events = drain_events(s, in);
        if (quit_signal && *quit_signal) in.quit = true;
        // A lost X connection queues no quit of its own.
        if (x11_window_gone()) in.quit = true;
        const bool busy_when_drawn = s.busy;
        wizard_draw_frame(r, s, in);
        if (hooks.drawn) hooks.drawn(r);
        // Read before the present: afterwards the back buffer of an
        // accelerated renderer holds nothing defined.
        const bool shoot = !screenshot.empty() && presented + 1 == kScreenshotFrame;
        if (shoot) save_screenshot(r, screenshot);
        if (read_x11_events_before_present()) SDL_RenderPresent(r);
        ++presented;
        if (shoot || in.quit) break;
        SDL_Delay(16);
        // Nothing changes on an idle screen but through an event: sleep
        // until one comes. A frame that had events drew the state before
        // they acted, so the next one follows at once; while an install
        // runs its progress is redrawn every frame, and once more after it
        // ends.
        if (screenshot.empty() && !had_events && !busy_when_drawn && !s.busy) {
            if (hooks.idle_wait) {
                hooks.idle_wait(1000);
            } else {
                SDL_WaitEventTimeout(nullptr, 1000);
            }
        }
    }
    // The state lives until the worker has let go of it; a stalled program
    // must not keep the window: a quit stops the install, and an install
    // stopped unfinished is no success.
    const bool stopping = s.busy && in.quit;
    if (stopping) s.cancel.request();
    while (s.busy) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return stopping && !s.succeeded ? 1 : in.exit_status;
}
