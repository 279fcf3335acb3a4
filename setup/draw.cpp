/*
 * Draws the wizard's shapes with the SDL renderer, setting the draw colour before every call
 * because the renderer keeps one colour for all of them. Text is built from wizard_glyph's 8x8
 * rows as one square per lit pixel. Checkboxes and buttons choose their fill, outline and label
 * colours from hover and state, then draw through the rect and text helpers.
 */
#include "setup/draw.h"

#include <vector>

#include "setup/font.h"

namespace {

void set_colour(SDL_Renderer* r, Rgb c) { SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 255); }

}  // namespace

bool wizard_inside(SDL_Rect rect, int x, int y) {
    return x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
}

void wizard_draw_text(SDL_Renderer* r, int x, int y, std::string_view text, int scale, Rgb c, int max_chars) {
    if (text.empty()) return;
    // One call for the whole text: a label has a few hundred lit pixels.
    std::vector<SDL_Rect> squares;
    int pen = x;
    int drawn = 0;
    for (char ch : text) {
        if (drawn++ >= max_chars) break;
        const auto& glyph = wizard_glyph(static_cast<unsigned char>(ch));
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (glyph[static_cast<size_t>(row)] >> col & 1)
                    squares.push_back({pen + col * scale, y + row * scale, scale, scale});
        pen += 8 * scale + 1;
    }
    if (squares.empty()) return;
    set_colour(r, c);
    SDL_RenderFillRects(r, squares.data(), static_cast<int>(squares.size()));
}

void wizard_draw_rect(SDL_Renderer* r, SDL_Rect rect, Rgb c) {
    set_colour(r, c);
    SDL_RenderDrawRect(r, &rect);
}

void wizard_fill_rect(SDL_Renderer* r, SDL_Rect rect, Rgb c) {
    set_colour(r, c);
    SDL_RenderFillRect(r, &rect);
}

void wizard_draw_checkbox(SDL_Renderer* r, int y, bool ticked, std::string_view label, int mouse_x, int mouse_y) {
    // Hover uses its own band: 234..773 across, and from 2 pixels above to 2 pixels below the
    // 16-pixel box, inclusive at both ends, so the label counts too.
    const bool hover = mouse_x >= 234 && mouse_x <= 773 && mouse_y >= y - 2 && mouse_y <= y + 17;
    wizard_fill_rect(r, {234, y, 16, 16}, hover ? Rgb{45, 45, 60} : Rgb{32, 32, 44});
    if (ticked) {
        wizard_draw_rect(r, {234, y, 16, 16}, {185, 115, 55});
        wizard_fill_rect(r, {237, y + 3, 10, 10}, {165, 98, 44});
    } else {
        wizard_draw_rect(r, {234, y, 16, 16}, {110, 110, 135});
    }
    wizard_draw_text(r, 258, y + 4, label, 1, {235, 235, 242});
}

void wizard_draw_button(SDL_Renderer* r, const WizardButton& b, int mouse_x, int mouse_y) {
    const bool hover = wizard_inside(b.rect, mouse_x, mouse_y);
    // The disabled colours are the defaults; only an enabled button gets a hover fill.
    Rgb fill{42, 42, 54}, outline{70, 70, 86}, label{115, 115, 130};
    if (b.enabled && b.primary) {
        fill = hover ? Rgb{162, 96, 46} : Rgb{138, 78, 36};
        outline = {210, 145, 85};
        label = {248, 248, 252};
    } else if (b.enabled) {
        fill = hover ? Rgb{64, 64, 82} : Rgb{48, 48, 64};
        outline = {110, 110, 136};
        label = {248, 248, 252};
    }
    wizard_fill_rect(r, b.rect, fill);
    wizard_draw_rect(r, b.rect, outline);
    const int len = static_cast<int>(b.label.size());
    // Centres the label at 9 pixels per character: "Back" (36 px) in a 110-wide button starts 37
    // pixels in, and the 8-pixel glyphs sit 10 pixels down in a 28-high button.
    wizard_draw_text(r, b.rect.x + (b.rect.w - 9 * len) / 2, b.rect.y + (b.rect.h - 8) / 2, b.label, 1, label);
}
