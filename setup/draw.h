// Drawing with the renderer: text in the built-in font, rectangles,
// checkboxes and buttons.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

struct Rgb {
    Uint8 r, g, b;
};

struct WizardButton {
    SDL_Rect rect{};
    std::string label;
    bool primary = false;
    bool enabled = false;
};

// Each lit font pixel is a scale x scale square; the pen advances
// 8 * scale + 1 pixels per character; at most max_chars are drawn.
void wizard_draw_text(SDL_Renderer* r, int x, int y, std::string_view text, int scale, Rgb c, int max_chars = 999);
void wizard_draw_rect(SDL_Renderer* r, SDL_Rect rect, Rgb c);
void wizard_fill_rect(SDL_Renderer* r, SDL_Rect rect, Rgb c);
void wizard_draw_checkbox(SDL_Renderer* r, int y, bool ticked, std::string_view label, int mouse_x, int mouse_y);
void wizard_draw_button(SDL_Renderer* r, const WizardButton& button, int mouse_x, int mouse_y);

// Whether a point lies in a rectangle (right and bottom edges outside).
bool wizard_inside(SDL_Rect rect, int x, int y);
