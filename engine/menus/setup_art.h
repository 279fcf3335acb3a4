// What the new-game setup screen shows besides its model, worked out without
// a window: the screen's art read through the data-root index (background,
// button and mark sheets, the shield sheet with each colour's base and crest
// painted in), the layout taken from the game's UI resource, and the title
// (the scenario's own name, else its folder's name). The images belong to a
// `toskavel_setup_images` the caller keeps and frees with
// toskavel_setup_images_free.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/formats/indexed_image.h"
#include "lib/frontend/setup_render.h"
#include "lib/frontend/setup_screen.h"

struct toskavel_vfs;

constexpr size_t TOSKAVEL_SETUP_TITLE_MAX = 64;  // 63 characters and the NUL

// The shield sheet's grid: eight colours in cells of 53 x 37, three a row.
constexpr int32_t TOSKAVEL_SETUP_SHIELD_CELL_W = 53;
constexpr int32_t TOSKAVEL_SETUP_SHIELD_CELL_H = 37;
constexpr int32_t TOSKAVEL_SETUP_SHIELD_SHEET_W = 3 * TOSKAVEL_SETUP_SHIELD_CELL_W;
constexpr int32_t TOSKAVEL_SETUP_SHIELD_SHEET_H = 3 * TOSKAVEL_SETUP_SHIELD_CELL_H;

struct toskavel_setup_images {
    toskavel_indexed_image background;
    toskavel_indexed_image slot_buttons;
    toskavel_indexed_image kind_marks;
    toskavel_indexed_image shields;
    toskavel_indexed_image medium_buttons;
    toskavel_indexed_image standard_buttons;
};

// Paints colour c's base ("shield/b....pcx") and then its crest
// ("shield/c....pcx") into the cell at ((c mod 3) x 53, (c div 3) x 37), at
// most 53 x 37 pixels of each, keeping the sheet's pixel wherever the part
// has index 0, 12 or 101 or a near-magenta colour. Indices are copied as
// they are. Nothing for a null index or a sheet smaller than 159 x 111.
void toskavel_setup_shields_compose(const toskavel_vfs* index, toskavel_indexed_image* sheet);

// Opens an index on `root` and loads the art into `images` (cleared first;
// a missing or undecodable picture stays empty), composes the shields, and
// fills `chrome` with the built-in layout, then the positions of the UI
// resource's setup screen when "data/vsti.res" (or "vsti.res") has one.
// `pointer_sprite` (optional) gets the cursors sheet when it holds no image
// yet. A null root, or one that cannot be indexed, leaves the images empty
// and the layout built in. Everything read is released before it returns.
void toskavel_setup_art_load(const char* root, toskavel_setup_images* images, toskavel_setup_chrome* chrome,
                             toskavel_indexed_image* pointer_sprite);
// Frees every image and clears the record (also a record never loaded).
void toskavel_setup_images_free(toskavel_setup_images* images);
// The renderer's view of the art: the images that have pixels, the layout
// and the title (which the images and the layout must outlive).
toskavel_setup_art toskavel_setup_art_of(const toskavel_setup_images* images, const toskavel_setup_chrome* chrome,
                                         const char* title);

// The screen's title: the scenario's own name from SCENARIO.DAT's bytes (the
// rule the scenario browser uses) when it has one, else the last component
// of the folder path (trailing '/' and '\' ignored, both separate
// components; "." and ".." give none), cut to cap - 1 (at most 63)
// characters. Its length; 0 with "" when there is no title.
size_t toskavel_setup_title(const char* scenario_dir, const uint8_t* dat, size_t dat_size, char* out, size_t cap);
