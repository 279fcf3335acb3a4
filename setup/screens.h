// One frame of the wizard window: sidebar, header, footer, the content of
// the current step or the file browser, and the click of the frame.
#pragma once

#include <SDL.h>

#include "setup/state.h"

inline constexpr int kWindowWidth = 860;
inline constexpr int kWindowHeight = 520;

struct FrameInput {
    int mouse_x = 0;
    int mouse_y = 0;
    bool clicked = false;  // a left-button press this frame, until handled
    bool quit = false;
    int exit_status = 0;  // 1 when the game could not be started at Finish
};

// Draws the whole window from the state and acts on the frame's click.
void wizard_draw_frame(SDL_Renderer* r, WizardState& state, FrameInput& in);

// The file browser in place of the step content, and its clicks.
void wizard_browser_view(SDL_Renderer* r, WizardBrowser& browser, WizardState& state, FrameInput& in);

// A wheel turn over the open browser (positive y is upward).
void wizard_browser_wheel(WizardBrowser& browser, int y);

// A text cut to its last keep characters behind "..." when longer than
// limit.
std::string wizard_tail(const std::string& text, size_t limit, size_t keep);
