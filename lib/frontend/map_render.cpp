// The map renderer: terrain, roads, sites, ruins and cities from the sprite
// sheets, or flat colours with markers.
#include "lib/draw/draw_internal.h"
#include "lib/draw/fb.h"
#include "lib/frontend/map_render.h"
#include "lib/frontend/map_render_internal.h"

using namespace toskavel_map_detail;
using toskavel_draw_detail::sat_add;

namespace {

// Edge, in pixels, of one cell in every sprite sheet. A tile drawn at size t scales a sheet region
// by t/48, so a 48-pixel tile draws sprites at their sheet size.
constexpr int64_t kCell = 48;
// Cap on how many equal neighbours run_length counts.
constexpr uint32_t kRunCap = 64;

uint16_t word_a(const uint8_t* cell) { return static_cast<uint16_t>(cell[0] | (cell[1] << 8)); }
uint16_t word_b(const uint8_t* cell) { return static_cast<uint16_t>(cell[8] | (cell[9] << 8)); }
uint32_t feature_of(const uint8_t* cell) { return cell[3] & 0x3Fu; }

// (value x t) / 48 in 64 bits.
int64_t sc(int64_t value, int64_t t) { return value * t / 48; }

// Per-render state shared by every draw helper. The target clips every blit and fill to the view
// rectangle. ox and oy fold the view origin and the scroll together, so tile (tx, ty) lands at
// tx*tile+ox, ty*tile+oy.
struct Frame {
    toskavel_fb_target target;
    const toskavel_map_view* view;
    const toskavel_map_render_ctx* ctx;
    const toskavel_map* map;
    int64_t tile;
    int64_t ox, oy;  // screen position of world pixel (0, 0)
};

// sat_add keeps huge scrolls or tile counts from wrapping the screen position.
int64_t screen_x(const Frame& f, uint32_t tx) { return sat_add(static_cast<int64_t>(tx) * f.tile, f.ox); }
int64_t screen_y(const Frame& f, uint32_t ty) { return sat_add(static_cast<int64_t>(ty) * f.tile, f.oy); }

// 864 x 432 is 18 x 9 cells of 48 pixels. This is the layout that draw_terrain indexes with runs.
bool large_sheet(const toskavel_indexed_image& s) { return s.pixels && s.width >= 864 && s.height >= 432; }
bool small_sheet(const toskavel_indexed_image& s) {
    // At least 384 x 192, which is 8 x 4 cells. That is enough for variants 0..31 laid out 8 to a
    // row.
    return s.pixels && !large_sheet(s) && s.width >= 384 && s.height > 191;
}

// Equal looks (the low 10 bits of A) directly to the left, or upward, up to 64.
uint32_t run_length(const toskavel_map* map, uint32_t tx, uint32_t ty, int dx, int dy) {
    // The run stops at a negative coordinate, at a cell toskavel_map_cell gives as null, or at a
    // different look. So a tile with no equal neighbour gives 0.
    const uint32_t look = word_a(toskavel_map_cell(map, tx, ty)) & 0x3FFu;
    uint32_t n = 0;
    while (n < kRunCap) {
        const int64_t x = static_cast<int64_t>(tx) + dx * static_cast<int64_t>(n + 1);
        const int64_t y = static_cast<int64_t>(ty) + dy * static_cast<int64_t>(n + 1);
        if (x < 0 || y < 0) break;
        const uint8_t* c = toskavel_map_cell(map, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        if (!c || (word_a(c) & 0x3FFu) != look) break;
        ++n;
    }
    return n;
}

void fill_tile(const Frame& f, int64_t px, int64_t py, uint8_t colour) {
    fb_fill(&f.target, px, py, f.tile, f.tile, colour);
}

void draw_terrain(const Frame& f, uint32_t tx, uint32_t ty, const uint8_t* cell, int64_t px, int64_t py) {
    const toskavel_map_sprites* sp = f.ctx->sprites;
    const uint16_t a = word_a(cell);
    // The low 5 bits of A pick the sheet, and the next 5 bits pick the variant.
    const uint32_t index = a & 31u, variant = (a >> 5) & 31u;
    const toskavel_indexed_image* sheet = index < TOSKAVEL_TERRAIN_SHEETS ? sp->terrain[index].image : nullptr;
    int64_t cx = -1, cy = -1;
    // Large sheets hold 6 x 3 variant blocks of 3 x 3 cells. The run lengths mod 3 pick the cell
    // inside a block, so long stretches of one terrain cycle through it. For example, variant 7
    // with a left run of 4 and an up run of 0 gives cx 3*1+1 = 4 and cy 3*1+0 = 3, which is the
    // source at (192, 144).
    if (sheet && large_sheet(*sheet)) {
        const uint32_t v = variant % 18;
        const uint32_t left = run_length(f.map, tx, ty, -1, 0), up = run_length(f.map, tx, ty, 0, -1);
        cx = 3 * (v % 6) + left % 3;
        cy = 3 * (v / 6) + up % 3;
    } else if (sheet && small_sheet(*sheet)) {
        cx = variant % 8;
        cy = variant / 8;
    }
    // No sheet, an unknown index or a sheet of neither size falls back to the flat colour.
    if (cx < 0) {
        fill_tile(f, px, py, cell_colour(f.ctx, f.view, cell));
        return;
    }
    fb_blit_sprite(&f.target, px, py, f.tile, f.tile, sheet, cx * kCell, cy * kCell, kCell, kCell,
                   sp->terrain[index].lut, nullptr);
}

void draw_road(const Frame& f, const uint8_t* cell, int64_t px, int64_t py) {
    const toskavel_map_sprites* sp = f.ctx->sprites;
    const uint32_t feature = feature_of(cell);
    const toskavel_sheet& road = sp->road;
    // A tile gets a road when its feature is 1 or byte 9 is non-zero.
    if (!road.image || (feature != 1 && cell[9] == 0)) return;
    const uint32_t from_b = (word_b(cell) >> 5) & 31u;
    // The piece comes from bits 5..9 of word B. Only when those are zero and the feature is not 1
    // does it come from the low 5 bits of byte 9. Pieces sit 8 to a row, so piece 10 is read from
    // (96, 48).
    const uint32_t piece = from_b != 0 || feature == 1 ? from_b : cell[9] & 31u;
    fb_blit_sprite(&f.target, px, py, f.tile, f.tile, road.image, (piece % 8) * kCell, (piece / 8) * kCell, kCell,
                   kCell, road.lut, road.key);
}

// Flat mode: the tile's colour, a road cross and a feature square.
void draw_flat_tile(const Frame& f, const uint8_t* cell, int64_t px, int64_t py) {
    const toskavel_map_view* v = f.view;
    const int64_t t = f.tile;
    fill_tile(f, px, py, cell_colour(f.ctx, v, cell));
    if (cell[9] != 0) {
        // The bars are a quarter tile thick and at least 1 pixel. At t = 16, b is 4 and the
        // horizontal bar starts 6 pixels down.
        const int64_t b = t / 4 > 1 ? t / 4 : 1;
        fb_fill(&f.target, px, py + (t - b) / 2, t, b, v->colour_road);
        fb_fill(&f.target, px + (t - b) / 2, py, b, t, v->colour_road);
    }
    const uint32_t feature = feature_of(cell);
    // Features 2, 3 and 4 are drawn as a half-tile square in the ruin, city or site colour, over
    // the road cross.
    if (feature >= 2 && feature <= 4) {
        const int64_t s = t / 2 > 1 ? t / 2 : 1;
        const uint8_t c = feature == 2 ? v->colour_ruin : feature == 3 ? v->colour_city : v->colour_site;
        fb_fill(&f.target, px + (t - s) / 2, py + (t - s) / 2, s, s, c);
    }
}

// Fast path of the flat mode for tiles of one pixel: a whole row of tiles
// is a row of pixels.
void draw_flat_row_1px(const Frame& f, uint32_t ty, uint32_t c0, uint32_t c1, int64_t py) {
    if (py < f.target.y0 || py >= f.target.y1) return;
    // Only rows and columns inside the target's clip bounds are written, because this path
    // bypasses fb_fill's clipping.
    uint8_t* row = f.target.pixels + py * f.target.pitch;
    for (uint32_t tx = c0; tx <= c1; ++tx) {
        const int64_t px = screen_x(f, tx);
        if (px < f.target.x0 || px >= f.target.x1) continue;
        const uint8_t* cell = toskavel_map_cell(f.map, tx, ty);
        if (!cell) continue;
        uint8_t c = cell_colour(f.ctx, f.view, cell);
        const uint32_t feature = feature_of(cell);
        // The priority matches draw_flat_tile: a feature colour over a road over the terrain
        // colour.
        if (cell[9] != 0) c = f.view->colour_road;
        if (feature >= 2 && feature <= 4)
            c = feature == 2 ? f.view->colour_ruin : feature == 3 ? f.view->colour_city : f.view->colour_site;
        row[px] = c;
    }
}

// The sheet to use: the wanted one when loaded, else the lowest-numbered
// loaded one, else none.
const toskavel_sheet* pick_sheet(const toskavel_sheet* sheets, uint32_t count, uint32_t wanted) {
    if (wanted < count && sheets[wanted].image) return &sheets[wanted];
    for (uint32_t i = 0; i < count; ++i)
        if (sheets[i].image) return &sheets[i];
    return nullptr;
}

// Fills x and y, plus the record when rec is given. It returns false when the table cannot give
// entry i, and the caller then skips it.
bool placement_tile(const toskavel_placement_table* table, uint32_t i, uint32_t* x, uint32_t* y, const uint8_t** rec) {
    toskavel_placement p;
    if (toskavel_placement_get(table, i, &p) != TOSKAVEL_OK) return false;
    *x = p.x;
    *y = p.y;
    if (rec) *rec = p.record;
    return true;
}

void draw_sites(const Frame& f) {
    const toskavel_map_sprites* sp = f.ctx->sprites;
    const toskavel_placement_table* sites = f.ctx->sites;
    if (!sites) return;
    for (uint32_t i = 0; i < sites->count; ++i) {
        uint32_t x, y;
        if (!placement_tile(sites, i, &x, &y, nullptr)) continue;
        const uint8_t* cell = toskavel_map_cell(f.map, x, y);
        // The sheet is chosen from the low 3 bits of byte 8. Without a cell it falls back to i %
        // 8.
        const toskavel_sheet* s = pick_sheet(sp->site, TOSKAVEL_SITE_SHEETS, cell ? cell[8] & 7u : i % 8);
        if (!s) continue;
        const toskavel_indexed_image& img = *s->image;
        // At most the top-left 96 x 48 of the sheet is drawn, anchored at the tile's top-left
        // corner. At tile 24 this is drawn as 48 x 24.
        const int64_t w = img.width < 96 ? img.width : 96, h = img.height < 48 ? img.height : 48;
        fb_blit_sprite(&f.target, screen_x(f, x), screen_y(f, y), sc(w, f.tile), sc(h, f.tile), &img, 0, 0, w, h,
                       s->lut, s->key);
    }
}

void draw_ruins(const Frame& f) {
    const toskavel_map_sprites* sp = f.ctx->sprites;
    const toskavel_placement_table* ruins = f.ctx->ruins;
    if (!ruins) return;
    for (uint32_t i = 0; i < ruins->count; ++i) {
        uint32_t x, y;
        if (!placement_tile(ruins, i, &x, &y, nullptr)) continue;
        const uint8_t* cell = toskavel_map_cell(f.map, x, y);
        // The sheet is chosen from bits 1..3 of byte 9.
        const toskavel_sheet* s = pick_sheet(sp->ruin, TOSKAVEL_RUIN_SHEETS, cell ? (cell[9] >> 1) & 7u : i % 8);
        if (!s) continue;
        const toskavel_indexed_image& img = *s->image;
        // The searched picture starts at x 88 and needs 88+86 = 174 columns, so a sheet of 173 or
        // fewer columns always shows the unsearched one.
        const bool searched =
            f.ctx->ruins_searched && toskavel_ruin_search_done(f.ctx->ruins_searched, i) && img.width > 173;
        const int64_t sx = searched ? 88 : 1;
        const bool fits = searched ? img.width > 173 : img.width > 86;
        // An unsearched picture is 86 wide from x 1 when the sheet has 87 or more columns.
        // Otherwise it takes what remains after column 1. The height is at most 88, from y 1.
        const int64_t w = fits ? 86 : img.width - sx;
        const int64_t h = img.height - 1 < 88 ? img.height - 1 : 88;
        // Scaled like every other picture: (size x tile) / 48.
        fb_blit_sprite(&f.target, screen_x(f, x), screen_y(f, y), sc(w, f.tile), sc(h, f.tile), &img, sx, 1, w, h,
                       s->lut, s->key);
    }
}

// One region of the city sheet and where it lands relative to the city's tile.
struct Piece {
    int64_t sx, sy, sw, sh;  // in the sheet
    int64_t dx, dy, dw, dh;  // offsets and sizes on screen, already scaled
};

void render_city_sprite(const Frame& f, int64_t px, int64_t py, uint32_t style, uint32_t level, uint32_t owner) {
    // Source columns and widths per level (0..3) for the pieces that vary with level or owner. D3
    // is the unscaled horizontal screen offset of the owner strip.
    static constexpr int64_t X1[4] = {135, 172, 209, 209}, W1[4] = {36, 36, 36, 36}, X2[4] = {246, 289, 332, 375};
    static constexpr int64_t X3[4] = {0, 1, 42, 97}, W3[4] = {0, 40, 54, 60}, D3[4] = {0, 50, 43, 40};
    const toskavel_map_sprites* sp = f.ctx->sprites;
    // A style of 4 or more asks for sheet 0. pick_sheet still falls back to any loaded sheet.
    const toskavel_sheet* s = pick_sheet(sp->city, TOSKAVEL_CITY_SHEETS, style >= 4 ? 0 : style);
    if (!s) return;
    const toskavel_indexed_image& img = *s->image;
    // Every piece read from the sheet lies within 630 x 450, so a smaller sheet draws nothing.
    if (img.width < 630 || img.height < 450) return;
    const int64_t t = f.tile, lvl = level > 3 ? 3 : level;
    // Only a city of level 1 or more with owner 1..8 gets the owner pieces. o, the colour 0..7,
    // defaults to owner - 1.
    const bool owned = level >= 1 && owner >= 1 && owner <= 8;
    int64_t o = owned ? owner - 1 : 0;
    const uint8_t* colours = f.ctx->owner_colours;
    // Entry `owner` of owner_colours overrides o only for owners below 8 whose entry is 0..7.
    if (owned && colours && owner < 8 && colours[owner] <= 7) o = colours[owner];
    // Eight is the most pieces one city can need: one base, five always-drawn pieces and up to
    // three owner pieces.
    Piece pieces[8];
    int n = 0;
    // Pieces are blitted in array order, so later ones cover earlier ones. This base, 2 x 2 tiles
    // from the tile's corner, goes under everything else.
    if (level >= 1) pieces[n++] = {level >= 3 ? 467 : 370, 326, 96, 96, 0, 0, 2 * t, 2 * t};
    // t/6 is 8/48 of a tile, so this offset scales like the sc values.
    pieces[n++] = {X1[lvl], 1, W1[lvl], 95, -(t / 6), sc(14, t), sc(W1[lvl], t), sc(95, t)};
    pieces[n++] = {X2[lvl], 1, 42, 95, sc(106, t), sc(14, t), sc(42, t), sc(95, t)};
    pieces[n++] = {157 * lvl + 1, 98, 156, 56, -(t / 6), -sc(28, t), sc(156, t), sc(56, t)};
    // The owner piece's column steps 157 per colour and its row is 212 for colours 0..3 or 269 for
    // 4..7. For level 2, owner 3 and no table, o is 2, giving sx 42+314 = 356 and sy 212.
    if (owned)
        pieces[n++] = {X3[lvl] + 157 * (o % 4), o < 4 ? 212 : 269, W3[lvl],        56,
                       sc(D3[lvl], t),          -sc(28, t),        sc(W3[lvl], t), sc(56, t)};
    pieces[n++] = {157 * lvl + 1, 155, 156, 56, -(t / 6), sc(84, t), sc(156, t), sc(56, t)};
    if (owned) pieces[n++] = {41 * o + 1, 326, 40, 30, t / 12, sc(72, t), sc(40, t), sc(30, t)};
    if (owned) pieces[n++] = {21 * o + 418, 1, 20, 21, t / 8, -sc(18, t), sc(20, t), sc(21, t)};
    for (int i = 0; i < n; ++i) {
        const Piece& p = pieces[i];
        fb_blit_sprite(&f.target, sat_add(px, p.dx), sat_add(py, p.dy), p.dw, p.dh, &img, p.sx, p.sy, p.sw, p.sh,
                       s->lut, s->key);
    }
}

void draw_cities(const Frame& f) {
    const toskavel_map_render_ctx* ctx = f.ctx;
    if (ctx->live_cities) {
        // Without the placement table no city shows (the hand-over banner).
        if (!ctx->cities) return;
        const toskavel_city_table* table = ctx->live_cities;
        // The count is clamped to 0..TOSKAVEL_CITY_MAX, so a corrupt count cannot index past the
        // cities array.
        const int32_t count = table->count < 0                   ? 0
                              : table->count > TOSKAVEL_CITY_MAX ? TOSKAVEL_CITY_MAX
                                                                 : table->count;
        for (int32_t i = 0; i < count; ++i) {
            const toskavel_city& c = table->cities[i];
            render_city_sprite(f, screen_x(f, c.x), screen_y(f, c.y), c.fourth, c.level, c.owner);
        }
        return;
    }
    if (!ctx->cities) return;
    for (uint32_t i = 0; i < ctx->cities->count; ++i) {
        uint32_t x, y;
        const uint8_t* rec;
        // City records must hold bytes 166..169. Style is byte 168, level is byte 166 and owner is
        // byte 169.
        if (!placement_tile(ctx->cities, i, &x, &y, &rec) || ctx->cities->record_size < 170) continue;
        render_city_sprite(f, screen_x(f, x), screen_y(f, y), rec[168], rec[166], rec[169]);
    }
}

void draw_markers(const Frame& f, const toskavel_placement_table* table, uint8_t colour) {
    if (!table) return;
    // The markers are half-tile squares, at least 1 pixel, centred on their tile.
    const int64_t t = f.tile, s = t / 2 > 1 ? t / 2 : 1;
    for (uint32_t i = 0; i < table->count; ++i) {
        uint32_t x, y;
        if (!placement_tile(table, i, &x, &y, nullptr)) continue;
        fb_fill(&f.target, sat_add(screen_x(f, x), (t - s) / 2), sat_add(screen_y(f, y), (t - s) / 2), s, s, colour);
    }
}

// Visible tiles on one axis: [max(0, scroll / tile), min(tiles - 1,
// (viewport + scroll - 1) / tile)]; false when none.
bool visible_span(int64_t scroll, int32_t viewport, int64_t tile, uint32_t tiles, uint32_t* from, uint32_t* to) {
    if (tiles == 0) return false;
    // floor_div makes a negative scroll give a negative first tile, which is then clamped to 0.
    // 128 bits keep viewport + scroll - 1 from overflowing. For example, scroll 100, viewport 320
    // and tile 48 give tiles 2..8.
    const i128 first = floor_div(scroll, tile);
    const i128 last = floor_div(static_cast<i128>(viewport) + scroll - 1, tile);
    const i128 lo = first < 0 ? 0 : first;
    const i128 hi = last > tiles - 1 ? tiles - 1 : last;
    if (hi < lo) return false;
    *from = static_cast<uint32_t>(lo);
    *to = static_cast<uint32_t>(hi);
    return true;
}

}  // namespace

void toskavel_map_render(toskavel_map_view* view, const toskavel_map_render_ctx* ctx, uint8_t* pixels, int32_t width,
                         int32_t height, int32_t ox, int32_t oy) {
    // On these early returns, dirty stays set.
    if (!view || !ctx || !ctx->map || !pixels || width < 1 || height < 1) return;
    Frame f{};
    f.view = view;
    f.ctx = ctx;
    f.map = ctx->map;
    // A zero tile is drawn as 1 so the divisions and products below stay valid.
    f.tile = view->tile == 0 ? 1 : view->tile;
    const toskavel_fb fb{pixels, width, height, 0};
    // When the view rectangle gives no drawable target, nothing is drawn but the view still counts
    // as rendered.
    if (!fb_target_make(&fb, ox, oy, view->view_w, view->view_h, &f.target)) {
        view->dirty = 0;
        return;
    }
    f.ox = hold64(static_cast<i128>(ox) - view->scroll_x);
    f.oy = hold64(static_cast<i128>(oy) - view->scroll_y);
    // The background goes first, so view pixels past the map's edge keep colour_outside.
    fb_fill(&f.target, ox, oy, view->view_w, view->view_h, view->colour_outside);
    // Sprites need a loaded terrain sheet and tiles of at least 16 pixels. Otherwise the flat
    // colours and markers are used.
    const bool sprites = ctx->sprites && ctx->sprites->have_terrain && f.tile >= 16;

    uint32_t c0, c1, r0, r1;
    if (visible_span(view->scroll_x, view->view_w, f.tile, f.map->width, &c0, &c1) &&
        visible_span(view->scroll_y, view->view_h, f.tile, f.map->height, &r0, &r1)) {
        // Terrain and roads are drawn for every visible tile before any site, ruin or city. This
        // keeps those larger pictures from being painted over by later tiles.
        for (uint32_t ty = r0; ty <= r1; ++ty) {
            const int64_t py = screen_y(f, ty);
            if (!sprites && f.tile == 1) {
                draw_flat_row_1px(f, ty, c0, c1, py);
                continue;
            }
            for (uint32_t tx = c0; tx <= c1; ++tx) {
                const uint8_t* cell = toskavel_map_cell(f.map, tx, ty);
                if (!cell) continue;
                const int64_t px = screen_x(f, tx);
                if (sprites) {
                    draw_terrain(f, tx, ty, cell, px, py);
                    draw_road(f, cell, px, py);
                } else {
                    draw_flat_tile(f, cell, px, py);
                }
            }
        }
    }
    if (sprites) {
        draw_sites(f);
        draw_ruins(f);
        draw_cities(f);
    } else {
        // Where markers share a tile, the later table wins: sites over cities over ruins.
        draw_markers(f, ctx->ruins, view->colour_ruin);
        draw_markers(f, ctx->cities, view->colour_city);
        draw_markers(f, ctx->sites, view->colour_site);
    }
    view->dirty = 0;
}
