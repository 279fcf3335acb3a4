// The map view (viewport, tile size, scroll with its clamping, centring and
// zoom), TERRCOL.DAT and the flat colour of a tile.
#include <cstring>

#include "lib/frontend/map_render.h"
#include "lib/frontend/map_render_internal.h"

using namespace toskavel_map_detail;

namespace {

// Bytes before record 0 of TERRCOL.DAT. Each record's first 7 little-endian words are its ramp, so
// record 2, step 3 sits at byte 8+168+6 = 182.
constexpr size_t kTerrcolHeader = 8;
constexpr size_t kTerrcolRecordBytes = 84;

uint16_t ramp_word(const uint8_t* data, uint32_t record, uint32_t step) {
    const uint8_t* p = data + kTerrcolHeader + record * kTerrcolRecordBytes + 2 * step;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// A record counts as populated when any of its 7 ramp words is non-zero.
bool populated(const uint8_t* data, uint32_t record) {
    for (uint32_t s = 0; s < 7; ++s)
        if (ramp_word(data, record, s) != 0) return true;
    return false;
}

// The largest scroll on one axis: map tiles x tile - viewport, at least 0.
int64_t scroll_limit(const toskavel_map* map, uint32_t tiles, uint32_t tile, int32_t viewport) {
    if (!map) return 0;
    // For example, 100 tiles of 16 pixels with a 640-pixel viewport allow scrolls up to 960. A map
    // smaller than the viewport allows only 0.
    const int64_t world = static_cast<int64_t>(tiles) * tile;  // below 2^48
    return world > viewport ? world - viewport : 0;
}

int64_t clamp_to(i128 v, int64_t limit) {
    // Testing below zero first makes a limit of 0 always give 0.
    if (v < 0) return 0;
    if (v > limit) return limit;
    return static_cast<int64_t>(v);
}

uint32_t map_w(const toskavel_map* map) { return map ? map->width : 0; }
uint32_t map_h(const toskavel_map* map) { return map ? map->height : 0; }

// Sets the clamped scroll; 1 and dirty when it changed.
int32_t set_scroll(toskavel_map_view* view, const toskavel_map* map, i128 x, i128 y) {
    // Both axes are clamped to the current tile size, so set the tile before calling this, as
    // set_zoom does.
    const int64_t nx = clamp_to(x, scroll_limit(map, map_w(map), view->tile, view->view_w));
    const int64_t ny = clamp_to(y, scroll_limit(map, map_h(map), view->tile, view->view_h));
    if (nx == view->scroll_x && ny == view->scroll_y) return 0;
    view->scroll_x = nx;
    view->scroll_y = ny;
    view->dirty = 1;
    return 1;
}

}  // namespace

toskavel_status toskavel_terrcol_parse(const uint8_t* data, size_t size, toskavel_terrcol* out) {
    // out is cleared first, so every failure leaves it empty.
    if (out) *out = toskavel_terrcol{};
    if (!data || !out) return TOSKAVEL_INVALID;
    if (size < TOSKAVEL_TERRCOL_DAT_BYTES) return TOSKAVEL_TRUNCATED;
    if (size > TOSKAVEL_TERRCOL_DAT_BYTES) return TOSKAVEL_INVALID;
    out->data = data;
    for (uint32_t r = 0; r < TOSKAVEL_TERRCOL_RECORDS; ++r) out->populated += populated(data, r) ? 1 : 0;
    return TOSKAVEL_OK;
}

int32_t toskavel_terrcol_ramp(const toskavel_terrcol* terrcol, uint32_t record, uint32_t step) {
    // Steps run 0..6, one per ramp word.
    if (!terrcol || !terrcol->data || record >= TOSKAVEL_TERRCOL_RECORDS || step > 6) return -1;
    if (!populated(terrcol->data, record)) return -1;
    const uint16_t w = ramp_word(terrcol->data, record, step);
    return w >= 256 ? -1 : w;
}

void toskavel_map_view_init(toskavel_map_view* view, int32_t w, int32_t h, uint32_t tile) {
    if (!view) return;
    // Zeroing also clears the scroll and ramp_from_variant.
    std::memset(view, 0, sizeof *view);
    view->view_w = w < 1 ? 1 : w;
    view->view_h = h < 1 ? 1 : h;
    view->tile = tile == 0 ? 1 : tile;
    view->colour_outside = 0;
    view->colour_terrain = 1;
    view->colour_road = 2;
    view->colour_ruin = 3;
    view->colour_city = 4;
    view->colour_site = 5;
    view->dirty = 1;
}

// Unlike set_scroll, this leaves dirty alone even when the scroll moves. Call it after the
// viewport or map changes.
void toskavel_map_view_clamp(toskavel_map_view* view, const toskavel_map* map) {
    if (!view) return;
    view->scroll_x = clamp_to(view->scroll_x, scroll_limit(map, map_w(map), view->tile, view->view_w));
    view->scroll_y = clamp_to(view->scroll_y, scroll_limit(map, map_h(map), view->tile, view->view_h));
}

int32_t toskavel_map_view_scroll_by(toskavel_map_view* view, const toskavel_map* map, int32_t dx, int32_t dy) {
    if (!view) return 0;
    return set_scroll(view, map, static_cast<i128>(view->scroll_x) + dx, static_cast<i128>(view->scroll_y) + dy);
}

int32_t toskavel_map_view_center_on_tile(toskavel_map_view* view, const toskavel_map* map, uint32_t tx, uint32_t ty) {
    if (!view) return 0;
    const i128 t = view->tile;
    // This puts the tile's centre at the viewport centre, before clamping. With tile 16, tx 10 and
    // view_w 320, that is 8+160-160 = 8.
    return set_scroll(view, map, t / 2 + tx * t - view->view_w / 2, t / 2 + ty * t - view->view_h / 2);
}

int32_t toskavel_map_view_set_zoom(toskavel_map_view* view, const toskavel_map* map, uint32_t tile) {
    if (!view) return 0;
    const uint32_t t1 = tile == 0 ? 1 : tile;
    const uint32_t t0 = view->tile == 0 ? 1 : view->tile;
    // The compare uses the stored tile, so a stored 0 with a requested 1 still goes on to
    // rescroll.
    if (t1 == view->tile) return 0;
    // The tile under the viewport centre, per axis, stays under it.
    auto axis = [&](int64_t scroll, int32_t viewport) {
        // c is the tile under the viewport centre at the old size. The result centres that tile at
        // the new size. With scroll 0, viewport 320 and 16 to 32, c is 10 and the new scroll is
        // 16+320-160 = 176, so pixel 336, the middle of tile 10, is the centre.
        const i128 c = floor_div(static_cast<i128>(scroll) + viewport / 2, t0);
        return static_cast<i128>(t1 / 2) + c * t1 - viewport / 2;
    };
    const i128 x = axis(view->scroll_x, view->view_w), y = axis(view->scroll_y, view->view_h);
    view->tile = t1;
    set_scroll(view, map, x, y);
    // The view is dirty even when the clamped scroll did not move, since the tile size changed.
    view->dirty = 1;
    return 1;
}

int32_t toskavel_map_view_dirty(const toskavel_map_view* view, int32_t x, int32_t y, toskavel_map_screen_rect* out) {
    if (!view) return 0;
    if (out) *out = toskavel_map_screen_rect{x, y, view->view_w, view->view_h};
    return view->dirty ? 1 : 0;
}

uint8_t toskavel_map_tile_color(const toskavel_map_render_ctx* ctx, const toskavel_map_view* view, uint32_t tx,
                                uint32_t ty) {
    if (!view) return 0;
    if (!ctx || !ctx->map || !toskavel_map_in_map(ctx->map, tx, ty)) return view->colour_outside;
    const uint8_t* cell = toskavel_map_cell(ctx->map, tx, ty);
    if (!cell) return view->colour_outside;
    return cell_colour(ctx, view, cell);
}

uint8_t toskavel_map_detail::cell_colour(const toskavel_map_render_ctx* ctx, const toskavel_map_view* view,
                                         const uint8_t* cell) {
    // ctx must not be null here. The callers have already checked it.
    if (!ctx->terrain_colours) return view->colour_terrain;
    const toskavel_terrcol* tc = ctx->terrain_colours;
    // Byte 1 picks the record, and byte 0 or byte 2, mod 7, picks the step. Cell bytes 9, 4 give
    // record 4, step 2.
    const uint32_t step = (view->ramp_from_variant ? cell[2] : cell[0]) % 7;
    if (!tc->data || cell[1] >= TOSKAVEL_TERRCOL_RECORDS) return view->colour_terrain;
    // A non-zero word means a populated record; only a zero word needs the
    // record's other words looked at (the renderer asks this per tile).
    const uint16_t w = ramp_word(tc->data, cell[1], step);
    if (w >= 256 || (w == 0 && !populated(tc->data, cell[1]))) return view->colour_terrain;
    // A lookup table must have 256 entries, since w may be anything below 256.
    return ctx->terrain_colour_lut ? ctx->terrain_colour_lut[w] : static_cast<uint8_t>(w);
}
