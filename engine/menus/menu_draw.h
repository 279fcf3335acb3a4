// What the front-end menus and the setup screen draw with in the shell's
// 8-bit frame: outlines, centred 5x7 text, a big shadowed title, keyed and
// recoloured image blits, the two-state button and the pointer sprite; and
// the two file look-ups they use (a directory entry found ignoring letter
// case as the data-root index finds it, a file that opens). Drawing clips to the frame and never fails;
// colours are indices of the frame's palette.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/view/present.h"
#include "lib/formats/indexed_image.h"

constexpr int32_t TOSKAVEL_MENU_BUTTON_W = 138;
constexpr int32_t TOSKAVEL_MENU_BUTTON_H = 33;

void toskavel_menu_outline(toskavel_shell_frame* frame, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t colour);
// The text in the 5x7 font centred on cx, top row at y.
void toskavel_menu_text_centered(toskavel_shell_frame* frame, int32_t cx, int32_t y, const char* text, uint8_t colour);
// A title of scale × scale squares with a shadow one square down and right;
// rows 0..2 of each glyph in `upper`, rows 3..6 in `lower`. At most the first
// 40 characters count.
void toskavel_menu_big_text(toskavel_shell_frame* frame, int32_t cx, int32_t y, const char* text, int32_t scale,
                            uint8_t lower, uint8_t upper, uint8_t shadow);
// Copies the image's rectangle (0, src_y, w, h) to (x, y), recoloured into
// the frame's palette; with `keyed`, chroma colours, index 0 and the index
// of the image's top-left pixel stay transparent.
void toskavel_menu_blit(toskavel_shell_frame* frame, int32_t x, int32_t y, const toskavel_indexed_image* image,
                        int32_t src_y, int32_t w, int32_t h, int32_t keyed);
// A 138 × 33 button from the sheet's upper or lower half (a sheet of at
// least 138 × 66), or a plain filled and outlined box without one.
void toskavel_menu_button(toskavel_shell_frame* frame, const toskavel_indexed_image* sheet, int32_t x, int32_t y,
                          const char* label, int32_t lower_row, uint8_t text, uint8_t accent, uint8_t fill);
// The top-left 32 × 25 cell of a cursors sheet of at least 288 × 200 with
// its corner at (x, y); chroma colours and index 11 are transparent.
void toskavel_menu_pointer_sprite_draw(toskavel_shell_frame* frame, const toskavel_indexed_image* sheet, int32_t x,
                                       int32_t y);

// 1 and "dir/entry" in `out` when `dir` holds an entry named `name` ignoring
// ASCII letter case (of several such, the byte-wise smallest, the one the
// data-root index keeps; "." and ".." never match); 0 when there is none, the folder cannot be read, or the joined
// path would not fit `cap`.
int32_t toskavel_menu_find_entry(const char* dir, const char* name, char* out, size_t cap);
