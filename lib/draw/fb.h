// Drawing into the 8-bit palette-indexed frame every screen shares: the frame
// view, the chroma colour test, palette lookup tables by nearest RGB and
// colour-key tables, the clipped HUD primitives (pixel, rectangle, outline,
// pip bar, icons, sub-image blit, the 5 x 7 text font) and the map
// renderer's primitives that clip to a rectangle of the frame (fill, scaled
// sprite blit).
//
// One pitch rule holds for every drawer: pitch 0 means the width; a negative
// pitch, or a positive one below the width, is refused and nothing is drawn.
// Coordinates that can come from world-pixel arithmetic are 64-bit, so no
// edge overflows before it is clipped.
#pragma once

#include <cstdint>

#include "lib/formats/indexed_image.h"

// A view of an 8-bit frame (row-major, top row first).
struct toskavel_fb {
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t pitch;  // bytes from one row to the next; 0 means the width
};

// The bytes from one row to the next, or -1 when the frame cannot be drawn
// into: null frame or pixels, width or height below 1, negative pitch or a
// pitch between 1 and width - 1.
int64_t toskavel_fb_row_pitch(const toskavel_fb* fb);

// A frame with a clip rectangle [x0, x1) x [y0, y1) already inside it; the
// map renderer and the session's sprite code draw through it.
struct toskavel_fb_target {
    uint8_t* pixels;
    int64_t pitch;
    int32_t x0, y0, x1, y1;
};

// Fills *out with the frame clipped to the rectangle (x, y, w, h); 1 when
// something of it is inside a drawable frame, else 0 (and *out is empty).
int fb_target_make(const toskavel_fb* fb, int64_t x, int64_t y, int64_t w, int64_t h, toskavel_fb_target* out);

// --- Palette mapping and colour keys --------------------------------------

// Near magenta (R >= 248, G <= 8, B >= 248) or near green (R <= 20,
// G >= 248, B <= 20).
int is_chroma_rgb(uint8_t r, uint8_t g, uint8_t b);
int hud_is_chroma_rgb(uint8_t r, uint8_t g, uint8_t b);

// Nearest screen colour for each of the 256 colours of `source` (768 bytes
// each). Screen chroma entries other than index 0 are candidates only for a
// wanted colour that is itself a chroma colour; the lowest index wins a tie.
// A null palette on either side gives the identity table. The tables of
// the last few pairs of palettes (by contents) are kept and copied when the
// same pair comes again; any thread may call these.
void build_pal_lut(const uint8_t* source, const uint8_t* screen, uint8_t lut[256]);
void hud_build_lut(const uint8_t* source, const uint8_t* screen, uint8_t lut[256]);
// The same over all 256 screen entries with no skipping (the HUD's banner).
void hud_build_lut_plain(const uint8_t* source, const uint8_t* screen, uint8_t lut[256]);
// The screen index nearest to (r, g, b), skipping chroma entries but index 0
// whatever the wanted colour; `fallback` for a null palette.
uint8_t hud_nearest_rgb(const uint8_t* palette, uint8_t r, uint8_t g, uint8_t b, uint8_t fallback);

// key[i] = 1 where image index i is transparent: index 0, `key_index` when
// below 256, and every chroma colour of `palette` (none for a null palette).
void build_chroma_key(const uint8_t* palette, uint32_t key_index, uint8_t key[256]);
// Like build_chroma_key, with index 0 only when include_zero is non-zero.
void hud_build_key(const uint8_t* palette, int include_zero, uint32_t key_index, uint8_t key[256]);

// --- HUD primitives: clipped to the frame; nothing for an undrawable frame --

void hud_fb_px(const toskavel_fb* fb, int64_t x, int64_t y, uint8_t colour);
void hud_fb_fill(const toskavel_fb* fb, int64_t x, int64_t y, int64_t w, int64_t h, uint8_t colour);
void hud_fb_frame(const toskavel_fb* fb, int64_t x, int64_t y, int64_t w, int64_t h, uint8_t colour);
// A bar [x, x + w) of n pips: 2 x 2 pips 4 apart on 2 rows when w >= 4n - 2,
// else single pixels side by side on one row; centred, off colour behind.
void hud_draw_pips(const toskavel_fb* fb, int64_t x, int64_t y, int64_t w, int64_t n, uint8_t on, uint8_t off);
// Shapes 0..5 (square, triangle up, diamond, disc, plus, diagonal cross) in
// a size x size box; other shape numbers are taken modulo 6, negative as 0.
void hud_draw_icon(const toskavel_fb* fb, int64_t x, int64_t y, int64_t size, int32_t shape, uint8_t colour);
// Copies the w x h part of the image at (sx, sy) to (dx, dy) through the LUT
// (identity when null), skipping pixels whose key entry is 1.
void hud_fb_blit_sub(const toskavel_fb* fb, int64_t dx, int64_t dy, const toskavel_indexed_image* image, int64_t sx,
                     int64_t sy, int64_t w, int64_t h, const uint8_t* lut, const uint8_t* key);

// --- Opaque runs of keyed sheets --------------------------------------------

inline constexpr uint32_t TOSKAVEL_FB_RUNS_MAX = 32768;
inline constexpr uint32_t TOSKAVEL_FB_RUN_ROWS_MAX = 4096;

// Columns [x, x + length) of one sheet row, none of them keyed.
struct toskavel_fb_run {
    uint16_t x;
    uint16_t length;
};

inline constexpr uint32_t TOSKAVEL_FB_CELLS_MAX = 512;
inline constexpr uint32_t TOSKAVEL_FB_SPANS_MAX = 32768;

// A part of a sheet that is drawn whole again and again (a sprite cell).
struct toskavel_fb_rect {
    int32_t x, y, w, h;
};

// Opaque columns [x, x + length) of row `row` of a cell, in the cell's own
// coordinates.
struct toskavel_fb_span {
    uint16_t row;
    uint16_t x;
    uint16_t length;
};

// A cell of a sheet and its spans: spans[first_span] on, span_count of
// them, top to bottom and left to right.
struct toskavel_fb_cell {
    toskavel_fb_rect rect;
    uint32_t first_span;
    uint32_t span_count;
};

// The runs of several sheets, appended as each sheet loads; fixed capacity,
// no pointers, so the record holding it can be copied and cleared.
struct toskavel_fb_run_store {
    uint32_t run_count;
    uint32_t row_count;
    uint32_t cell_count;
    uint32_t span_count;
    uint32_t row_start[TOSKAVEL_FB_RUN_ROWS_MAX];  // per sheet row: its first run; one more ends a sheet
    toskavel_fb_run runs[TOSKAVEL_FB_RUNS_MAX];
    toskavel_fb_cell cells[TOSKAVEL_FB_CELLS_MAX];
    toskavel_fb_span spans[TOSKAVEL_FB_SPANS_MAX];
};

// One sheet's runs in a store: row r's runs are runs[row_start[first_row +
// r]] up to runs[row_start[first_row + r + 1]], left to right; its cells
// are cells[first_cell] on, cell_count of them. They belong to the pixels,
// size and key table they were found with; `pixels` null means none were
// found.
struct toskavel_fb_sheet_runs {
    const uint8_t* pixels;
    int32_t width, height;
    uint32_t first_row;
    uint32_t first_cell;
    uint32_t cell_count;
};

// Finds the image's opaque runs under the key table (1 = keyed) and appends
// them to the store; 1 when they fit, else 0 with the store as it was and
// *out empty (the sheet is then blitted pixel by pixel).
int fb_runs_build(toskavel_fb_run_store* store, const toskavel_indexed_image* image, const uint8_t* key,
                  toskavel_fb_sheet_runs* out);
// fb_runs_build, and besides the runs of each of the `count` cells (parts
// of the sheet drawn whole, at most TOSKAVEL_FB_CELLS_MAX) cut to the cell:
// a blit of exactly such a part walks only its spans, with no search along
// the rows. Cells outside the image are left out; when the cells do not fit
// the store the sheet keeps its row runs alone (still 1).
int fb_runs_build_cells(toskavel_fb_run_store* store, const toskavel_indexed_image* image, const uint8_t* key,
                        const toskavel_fb_rect* cells, uint32_t count, toskavel_fb_sheet_runs* out);
// The same pixels as hud_fb_blit_sub with the key table the runs were found
// with, copying only the opaque runs through the LUT; hud_fb_blit_sub
// itself when the runs are missing or belong to another image.
void hud_fb_blit_runs(const toskavel_fb* fb, int64_t dx, int64_t dy, const toskavel_indexed_image* image, int64_t sx,
                      int64_t sy, int64_t w, int64_t h, const uint8_t* lut, const uint8_t* key,
                      const toskavel_fb_run_store* store, const toskavel_fb_sheet_runs* runs);

// Text in the 5 x 7 font, 6 pixels a character; lower case draws as upper
// case and any other byte the font lacks (bytes 128..255 included) as a blank.
void hud_draw_text(const toskavel_fb* fb, int64_t x, int64_t y, const char* text, uint8_t colour);

// Public form of hud_draw_text on loose arguments.
void toskavel_hud_font_text(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t x, int32_t y,
                            const char* text, uint8_t colour);
// Width in pixels of a text in the 5 x 7 font: 6n - 1, 0 for "" or null.
int64_t toskavel_hud_font_width(const char* text);
// The seven glyph rows of a byte (bit 4 leftmost); the blank glyph for a
// byte the font lacks.
const uint8_t* toskavel_hud_font_glyph(uint8_t c);

// --- Map renderer primitives: clipped to the target's rectangle ------------

void fb_fill(const toskavel_fb_target* target, int64_t x, int64_t y, int64_t w, int64_t h, uint8_t colour);
// The sw x sh part of the image at (sx, sy) scaled to dw x dh at (dx, dy):
// destination (x, y) takes source (sx + (x - dx) * sw / dw, sy + (y - dy) *
// sh / dh), through the LUT (identity when null), skipping keyed indices.
void fb_blit_sprite(const toskavel_fb_target* target, int64_t dx, int64_t dy, int64_t dw, int64_t dh,
                    const toskavel_indexed_image* image, int64_t sx, int64_t sy, int64_t sw, int64_t sh,
                    const uint8_t* lut, const uint8_t* key);
