// A sprite sheet made ready to draw into one screen: the picture, its
// lookup table into the screen palette, its colour-key table and, for the
// sheets drawn many times a frame, its opaque runs. The HUD, the map
// renderer's sprites and the setup screen each keep their sheets in this
// record. The picture stays its owner's and must outlive the sheet; the runs
// live in the caller's run store. No pointer but the picture's: zero the
// record for an empty sheet, copy it freely.
#pragma once

#include <cstdint>

#include "lib/draw/fb.h"
#include "lib/formats/indexed_image.h"

struct toskavel_sheet {
    const toskavel_indexed_image* image;  // null: no sheet
    uint8_t lut[256];                     // picture index -> screen index
    uint8_t key[256];                     // 1: the picture index is see-through
    toskavel_fb_sheet_runs runs;          // pixels null: none found
};

// Points the sheet at the picture and builds its lookup table into `screen`
// (build_pal_lut: the identity for a null screen). Nothing for a null sheet
// or picture.
void toskavel_sheet_take(toskavel_sheet* sheet, const toskavel_indexed_image* image, const uint8_t* screen);
// Builds the key from the picture's palette as hud_build_key does: index 0
// when include_zero, `key_index` when below 256, and every chroma colour.
// Nothing without a picture.
void toskavel_sheet_key(toskavel_sheet* sheet, int include_zero, uint32_t key_index);
// Finds the picture's opaque runs under the key and appends them to the
// store (fb_runs_build); 1 when they fit, else 0 with none kept.
int toskavel_sheet_find_runs(toskavel_sheet* sheet, toskavel_fb_run_store* store);
// Draws the w x h part at (sx, sy) to (dx, dy) through the lookup table,
// skipping keyed pixels: whole opaque runs when the store holds the sheet's
// runs, else pixel by pixel (the same pixels either way). Nothing without a
// picture.
void toskavel_sheet_blit(const toskavel_fb* fb, int64_t dx, int64_t dy, const toskavel_sheet* sheet, int64_t sx,
                         int64_t sy, int64_t w, int64_t h, const toskavel_fb_run_store* store);
