// Drawing the new-game setup screen into an 8-bit frame, with the game's
// art (background picture and sprite sheets) or without it in flat panels
// on a built-in palette. Reads the model and its seats, changes nothing,
// allocates nothing.
#pragma once

#include <cstdint>

#include "lib/formats/indexed_image.h"
#include "lib/frontend/setup_screen.h"

struct toskavel_setup_art {
    const toskavel_indexed_image* background;
    const toskavel_setup_chrome* layout;  // null: the built-in layout
    const char* title;                    // null or "": "NEW GAME SETUP"
    const toskavel_indexed_image* slot_buttons;
    const toskavel_indexed_image* kind_marks;
    const toskavel_indexed_image* shields;
    const toskavel_indexed_image* medium_buttons;
    const toskavel_indexed_image* standard_buttons;
};

// The eight slot colours.
extern const uint8_t SETUP_SLOT_RGB[8][3];

// Draws the whole screen (art optional) into pixels, `pitch` bytes a row
// (0 means the width; a negative pitch or one below the width draws
// nothing). `palette` (optional, 768 bytes) receives the palette the frame
// is meant for. Nothing for a model without seats, null pixels or a size
// below 1.
void toskavel_setup_render_chrome(const toskavel_setup* setup, const toskavel_setup_art* art, uint8_t* pixels,
                                  int32_t width, int32_t height, int32_t pitch, uint8_t* palette);
