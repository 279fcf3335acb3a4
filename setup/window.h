// The wizard's frame loop: events, one frame drawn from the state, the
// present, and the wait for the next event when nothing moves.
#pragma once

#include <SDL.h>

#include <atomic>
#include <functional>
#include <string>

#include "setup/state.h"

// Where a test looks in: the frame drawn before it is presented, and the
// wait of an idle window (by default SDL_WaitEventTimeout).
struct FrameLoopHooks {
    std::function<void(SDL_Renderer*)> drawn;
    std::function<void(int milliseconds)> idle_wait;
};

// Runs frames until one ends with a quit request: the window's close, a
// quit signal (quit_signal set), Escape or Cancel, Finish, or the fifth
// frame when a screenshot path is given. A quit request during an install
// stops it (its programs killed, its temporary folder removed) and waits
// for the worker to let go of the state. Returns the program's exit status:
// 1 when a quit stopped an install before it succeeded, or when the game
// could not be started at Finish; else 0.
int wizard_frame_loop(SDL_Renderer* r, WizardState& s, const std::string& screenshot,
                      const std::atomic<bool>* quit_signal, const FrameLoopHooks& hooks = {});
