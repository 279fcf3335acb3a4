// The strategic minimap and the tile under a minimap click.
#include <cstring>

#include "lib/frontend/map_render.h"
#include "lib/frontend/map_render_internal.h"

using namespace toskavel_map_detail;

namespace {

// n * i / d for 0 <= i < d, held to [0, n - 1].
uint32_t scale_index(uint32_t n, int64_t i, int64_t d) {
    // n < 2^32 and 0 <= i < d <= 2^31: the product fits in 64 bits.
    if (i < 0 || n == 0) return 0;
    const int64_t v = static_cast<int64_t>(n) * i / d;
    return v >= n ? n - 1 : static_cast<uint32_t>(v);
}

// Viewport corner on one axis, in minimap pixels: (scroll + extra) * size / world.
int64_t corner(int64_t scroll, int64_t extra, int32_t size, int64_t world) {
    return hold64(floor_div((static_cast<i128>(scroll) + extra) * size, world));
}

void outline(const toskavel_map_view* view, const toskavel_map* map, const toskavel_minimap_rect* r, uint8_t* pixels,
             int32_t width, int32_t height) {
    const int64_t ww = static_cast<int64_t>(map->width) * view->tile,
                  wh = static_cast<int64_t>(map->height) * view->tile;
    if (ww == 0 || wh == 0) return;
    auto clampi = [](int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; };
    const int64_t x0 = clampi(corner(view->scroll_x, 0, r->w, ww), 0, r->w - 1);
    const int64_t y0 = clampi(corner(view->scroll_y, 0, r->h, wh), 0, r->h - 1);
    const int64_t x1 = clampi(corner(view->scroll_x, view->view_w, r->w, ww), x0, r->w - 1);
    const int64_t y1 = clampi(corner(view->scroll_y, view->view_h, r->h, wh), y0, r->h - 1);
    // Inside the minimap rectangle and the frame.
    auto put = [&](int64_t i, int64_t j) {
        const int64_t fx = static_cast<int64_t>(r->x) + i, fy = static_cast<int64_t>(r->y) + j;
        if (fx < 0 || fy < 0 || fx >= width || fy >= height) return;
        pixels[fy * width + fx] = r->frame_colour;
    };
    for (int64_t i = x0; i <= x1; ++i) {
        put(i, y0);
        put(i, y1);
    }
    for (int64_t j = y0; j <= y1; ++j) {
        put(x0, j);
        put(x1, j);
    }
}

// One minimap row of tile colours, pixels [i0, i1). A tile's colour takes
// several look-ups and a minimap wider than the map shows each tile over a
// run of pixels: the run looks its colour up once.
void tile_row(const toskavel_map_render_ctx* ctx, const toskavel_map_view* view, const toskavel_minimap_rect* r,
              uint32_t ty, uint8_t* row, int64_t i0, int64_t i1) {
    const uint32_t width = ctx->map->width;
    uint32_t tx = 0;
    uint8_t colour = 0;
    for (int64_t i = i0; i < i1; ++i) {
        const uint32_t x = scale_index(width, i, r->w);
        if (i == i0 || x != tx) colour = toskavel_map_tile_color(ctx, view, tx = x, ty);
        row[i] = colour;
    }
}

}  // namespace

void toskavel_map_render_minimap(const toskavel_map_view* view, const toskavel_map_render_ctx* ctx,
                                 const toskavel_indexed_image* image, const toskavel_minimap_rect* rect,
                                 uint8_t* pixels, int32_t width, int32_t height) {
    if (!view || !ctx || !ctx->map || !rect || !pixels || width < 1 || height < 1 || rect->w < 1 || rect->h < 1) return;
    const toskavel_map* map = ctx->map;
    const bool use_image = image && image->pixels && image->width && image->height;
    // Only the rows and columns inside the frame are visited.
    const int64_t j0 = rect->y < 0 ? -static_cast<int64_t>(rect->y) : 0;
    const int64_t i0 = rect->x < 0 ? -static_cast<int64_t>(rect->x) : 0;
    const int64_t j1 =
        static_cast<int64_t>(height) - rect->y < rect->h ? static_cast<int64_t>(height) - rect->y : rect->h;
    const int64_t i1 =
        static_cast<int64_t>(width) - rect->x < rect->w ? static_cast<int64_t>(width) - rect->x : rect->w;
    // A minimap taller than the map shows each tile row over several pixel
    // rows: the later ones are copies of the first.
    const uint8_t* last_row = nullptr;
    uint32_t last_ty = 0;
    for (int64_t j = j0; j < j1; ++j) {
        uint8_t* row = pixels + (rect->y + j) * static_cast<int64_t>(width) + rect->x;
        if (use_image) {
            const uint8_t* src =
                image->pixels + static_cast<int64_t>(scale_index(image->height, j, rect->h)) * image->width;
            for (int64_t i = i0; i < i1; ++i) row[i] = src[scale_index(image->width, i, rect->w)];
        } else {
            const uint32_t ty = scale_index(map->height, j, rect->h);
            if (last_row && ty == last_ty && i1 > i0)
                std::memcpy(row + i0, last_row + i0, static_cast<size_t>(i1 - i0));
            else
                tile_row(ctx, view, rect, ty, row, i0, i1);
            last_row = row;
            last_ty = ty;
        }
    }
    if (rect->draw_frame) outline(view, map, rect, pixels, width, height);
}

int32_t toskavel_map_minimap_pick(const toskavel_minimap_rect* rect, const toskavel_map* map, int32_t px, int32_t py,
                                  uint32_t* tx, uint32_t* ty) {
    if (!rect || !map || rect->w < 1 || rect->h < 1) return 0;
    const int64_t dx = static_cast<int64_t>(px) - rect->x, dy = static_cast<int64_t>(py) - rect->y;
    if (dx < 0 || dy < 0 || dx >= rect->w || dy >= rect->h) return 0;
    if (tx) *tx = map->width ? scale_index(map->width, dx, rect->w) : 0;
    if (ty) *ty = map->height ? scale_index(map->height, dy, rect->h) : 0;
    return 1;
}
