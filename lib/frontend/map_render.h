// The map view, the map renderer and the strategic minimap.
//
// The renderer draws a scenario's tile map into the 8-bit frame: terrain from
// the terrain sprite sheets (or flat colours from TERRCOL.DAT ramps when there
// are no sprites or the tiles are below 16 pixels), roads, sites, ruins
// (searched or not) and cities composed from pieces of a city sheet, all
// scrolled and scaled by a map view. The view holds the viewport, the tile
// size and the scroll position with its clamping, centring and zoom. World
// pixels are 64-bit throughout, so no tile size or scroll overflows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/core/error.h"
#include "lib/draw/sheet.h"
#include "lib/formats/indexed_image.h"
#include "lib/formats/scenario.h"
#include "lib/game/ruin_search.h"
#include "lib/mechanics/city.h"

inline constexpr uint32_t TOSKAVEL_TERRCOL_RECORDS = 23;
inline constexpr uint32_t TOSKAVEL_TERRAIN_SHEETS = 23;
inline constexpr uint32_t TOSKAVEL_CITY_SHEETS = 4;
inline constexpr uint32_t TOSKAVEL_RUIN_SHEETS = 8;
inline constexpr uint32_t TOSKAVEL_SITE_SHEETS = 8;

// Parsed TERRCOL.DAT: 23 records of seven-step ramps of palette indices. The
// bytes stay the caller's.
struct toskavel_terrcol {
    const uint8_t* data;  // the 1942 bytes
    uint32_t populated;   // records with any non-zero ramp word
};

struct toskavel_map_view {
    int32_t view_w, view_h;      // viewport in screen pixels, at least 1
    uint32_t tile;               // tile size in screen pixels, at least 1
    int64_t scroll_x, scroll_y;  // world pixel at the viewport's top-left
    uint8_t colour_outside;      // background and off-map (default 0)
    uint8_t colour_terrain;      // a tile without a ramp (default 1)
    uint8_t colour_road;         // defaults 2 to 5
    uint8_t colour_ruin;
    uint8_t colour_city;
    uint8_t colour_site;
    uint32_t ramp_from_variant;  // 1: ramp step from cell byte 2 instead of byte 0
    uint32_t dirty;              // 1 when the view changed since the last render
};

inline constexpr uint32_t TOSKAVEL_MAP_SHEETS =
    TOSKAVEL_TERRAIN_SHEETS + 1 + TOSKAVEL_CITY_SHEETS + TOSKAVEL_RUIN_SHEETS + TOSKAVEL_SITE_SHEETS;

// The sprite sheets, each recoloured into the screen palette by its lookup
// table; all but terrain draw through their colour-key tables. A sheet
// without a picture was not loaded. The front-end session allocates and
// fills it, its sheets pointing at the pictures it decoded into `pictures`
// (so the record points into itself: heap only); the renderer only reads it.
struct toskavel_map_sprites {
    toskavel_sheet terrain[TOSKAVEL_TERRAIN_SHEETS];
    toskavel_sheet road;
    toskavel_sheet city[TOSKAVEL_CITY_SHEETS];
    toskavel_sheet ruin[TOSKAVEL_RUIN_SHEETS];
    toskavel_sheet site[TOSKAVEL_SITE_SHEETS];
    uint32_t have_terrain;  // 1 when at least one terrain sheet loaded
    toskavel_indexed_image pictures[TOSKAVEL_MAP_SHEETS];

    // Every record starts empty (all zero), also one declared without braces.
    toskavel_map_sprites() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
    toskavel_map_sprites(const toskavel_map_sprites&) = delete;
    toskavel_map_sprites& operator=(const toskavel_map_sprites&) = delete;
    toskavel_map_sprites(toskavel_map_sprites&&) = delete;
    toskavel_map_sprites& operator=(toskavel_map_sprites&&) = delete;
};

// What the renderer draws from; everything but the map may be null.
struct toskavel_map_render_ctx {
    const toskavel_map* map;
    const toskavel_terrcol* terrain_colours;
    const toskavel_placement_table* cities;
    const toskavel_placement_table* ruins;
    const toskavel_placement_table* sites;
    const toskavel_area_table* areas;  // not drawn
    const toskavel_map_sprites* sprites;
    const toskavel_city_table* live_cities;
    const toskavel_ruin_searched* ruins_searched;
    // The colour (0..7) of each owner 0..7, whose banner, shield and pennant
    // its cities fly, so that they match the side's colour elsewhere; null,
    // or an entry above 7, takes the pieces of colour owner - 1.
    const uint8_t* owner_colours;
    // The screen index of each colour TERRCOL.DAT's ramps name: they are
    // indices of the scenario's palette, which stops being the screen's
    // once the terrain sheets bring theirs. Null: the ramps are screen
    // indices already.
    const uint8_t* terrain_colour_lut;
};

struct toskavel_minimap_rect {
    int32_t x, y, w, h;  // where the minimap goes in the frame
    uint8_t frame_colour;
    uint32_t draw_frame;  // 1: outline the viewport
};

struct toskavel_map_screen_rect {
    int32_t x, y, w, h;
};

// TERRCOL.DAT: 3 for null data or out, 4 when shorter than 1942 bytes, 3
// when longer; else points at the data and counts populated records.
toskavel_status toskavel_terrcol_parse(const uint8_t* data, size_t size, toskavel_terrcol* out);
// Ramp word `step` of `record`; -1 for a null view or data, a record above
// 22, a step above 6, an unpopulated record or a word of 256 or more.
int32_t toskavel_terrcol_ramp(const toskavel_terrcol* terrcol, uint32_t record, uint32_t step);

// Clears the view: viewport w x h (values below 1 give 1), tile size (0
// gives 1), scroll 0, colours 0..5, dirty.
void toskavel_map_view_init(toskavel_map_view* view, int32_t w, int32_t h, uint32_t tile);
// Scroll held to 0 .. max(0, map tiles x tile - viewport) per axis (0 without a map).
void toskavel_map_view_clamp(toskavel_map_view* view, const toskavel_map* map);
// 1 (and dirty) when the scroll changed.
int32_t toskavel_map_view_scroll_by(toskavel_map_view* view, const toskavel_map* map, int32_t dx, int32_t dy);
int32_t toskavel_map_view_center_on_tile(toskavel_map_view* view, const toskavel_map* map, uint32_t tx, uint32_t ty);
// Keeps the tile under the viewport centre centred; 0 when the size (0 taken
// as 1) is unchanged.
int32_t toskavel_map_view_set_zoom(toskavel_map_view* view, const toskavel_map* map, uint32_t tile);
// The dirty flag; out (when given) gets the view's screen rectangle at (x, y).
int32_t toskavel_map_view_dirty(const toskavel_map_view* view, int32_t x, int32_t y, toskavel_map_screen_rect* out);

// The flat colour of a tile: its TERRCOL.DAT ramp colour, colour_terrain
// without one, colour_outside off the map; 0 for a null view.
uint8_t toskavel_map_tile_color(const toskavel_map_render_ctx* ctx, const toskavel_map_view* view, uint32_t tx,
                                uint32_t ty);
// Draws the view with its top-left at (ox, oy) into a frame of width x height
// (pitch = width) and clears dirty. Allocates nothing.
void toskavel_map_render(toskavel_map_view* view, const toskavel_map_render_ctx* ctx, uint8_t* pixels, int32_t width,
                         int32_t height, int32_t ox, int32_t oy);
// Draws the minimap into the rectangle: the image's pixels (already in the
// screen palette) when given, else the tiles' flat colours; then the
// viewport's outline when asked.
void toskavel_map_render_minimap(const toskavel_map_view* view, const toskavel_map_render_ctx* ctx,
                                 const toskavel_indexed_image* image, const toskavel_minimap_rect* rect,
                                 uint8_t* pixels, int32_t width, int32_t height);
// 1 and the tile under a frame point inside the minimap rectangle, else 0.
int32_t toskavel_map_minimap_pick(const toskavel_minimap_rect* rect, const toskavel_map* map, int32_t px, int32_t py,
                                  uint32_t* tx, uint32_t* ty);
