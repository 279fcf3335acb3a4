// Drawing the text label of a UI node in the node's font.
#pragma once

#include <cstdint>

#include "lib/draw/font.h"
#include "lib/frontend/ui_screen.h"

struct toskavel_font_style {
    const toskavel_font_registry* registry;
    int32_t align;  // 0 left, 1 centre, 2 right
    uint8_t colour;
};

// Draws the node's payload label (up to 255 characters) with the
// registry's font for the node's font id into a 640x480 frame, laid out in
// rect; nothing when an argument, the label or the font is missing.
void toskavel_font_text_node(uint8_t* pixels, const toskavel_ui* ui, const toskavel_ui_node* node,
                             toskavel_ui_rect rect, const toskavel_font_style* style);
