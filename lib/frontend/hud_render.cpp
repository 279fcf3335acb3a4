// HUD drawing: the entry point, the stack layer (markers, or army and ship
// sprites with flag discs) and the path preview.
#include <algorithm>

#include "lib/formats/scenario.h"
#include "lib/frontend/hud_render_internal.h"
#include "lib/mechanics/fog.h"
#include "lib/mechanics/stack.h"

namespace {

// Pixel geometry shared by stack and path drawing: the tile at map (x, y) lands at x*t - scroll_x
// + vx0, and the viewport spans vx0..vx1 by vy0..vy1 in the frame.
struct StackView {
    int64_t t;                   // tile size
    int64_t vx0, vy0, vx1, vy1;  // the map viewport in the frame
    int64_t scroll_x, scroll_y;
};

StackView view_of(const hud_draw_ctx& c) {
    const toskavel_map_view& v = c.fs->map_view;
    StackView s{};
    // A zero tile size falls back to 8, and sizes above 4096 are capped there, which keeps the
    // tile arithmetic bounded.
    s.t = v.tile == 0 ? 8 : std::min<int64_t>(v.tile, 4096);
    // A view width or height below 1 means the whole frame.
    const int64_t w = v.view_w < 1 ? c.fb.width : v.view_w;
    const int64_t h = v.view_h < 1 ? c.fb.height : v.view_h;
    s.vx0 = c.hud->origin_x;
    s.vy0 = c.hud->origin_y;
    s.vx1 = s.vx0 + w;
    s.vy1 = s.vy0 + h;
    s.scroll_x = v.scroll_x;
    s.scroll_y = v.scroll_y;
    return s;
}

// True only when the t-by-t tile lies wholly outside the viewport, so a tile partly inside is
// still drawn. With vx0 0 and t 32, px -32 misses and px -31 does not.
bool misses(const StackView& v, int64_t px, int64_t py) {
    return px + v.t <= v.vx0 || py + v.t <= v.vy0 || px >= v.vx1 || py >= v.vy1;
}

// Draws an L-shaped tick in each corner of a t-by-t tile. The arm is 3 pixels for tiles of 12 or
// more, t/3 for tiles of 3 to 11, and 1 below that: t 9 gives arms of 3, and t 5 gives arms of 1.
void corner_ticks(const toskavel_fb* fb, int64_t px, int64_t py, int64_t t, uint8_t colour) {
    const int64_t len = t >= 12 ? 3 : (t >= 3 ? t / 3 : 1);
    hud_fb_fill(fb, px, py, len, 1, colour);
    hud_fb_fill(fb, px, py, 1, len, colour);
    hud_fb_fill(fb, px + t - len, py, len, 1, colour);
    hud_fb_fill(fb, px + t - 1, py, 1, len, colour);
    hud_fb_fill(fb, px, py + t - 1, len, 1, colour);
    hud_fb_fill(fb, px, py + t - len, 1, len, colour);
    hud_fb_fill(fb, px + t - len, py + t - 1, len, 1, colour);
    hud_fb_fill(fb, px + t - 1, py + t - len, 1, len, colour);
}

// Draws a stack without sprites. Tiles of 16 or more get a centred owner-coloured box of at most
// 20 pixels with unit pips; smaller tiles get a filled square. The one-pixel line along the bottom
// uses colour under, which the caller chooses by whether the stack has move points left.
void plain_marker(const hud_draw_ctx& c, const toskavel_stack& s, int64_t px, int64_t py, int64_t t, uint8_t under,
                  bool selected) {
    const toskavel_hud* hud = c.hud;
    const toskavel_fb* fb = &c.fb;
    const uint8_t colour = hud_side_colour(hud, s.owner);
    if (t >= 16) {
        const int64_t m = std::min<int64_t>(t - 4, 20);
        const int64_t bx = px + (t - m) / 2, by = py + (t - m) / 2;
        hud_fb_fill(fb, bx, by, m, m, colour);
        hud_fb_frame(fb, bx, by, m, m, hud->colour_edge);
        const int64_t n = std::min<int64_t>(s.unit_count, 8);
        // Up to four units fit in one pip row; five to eight are drawn as a row of four and a
        // second row with the rest, capped at eight.
        if (n < 5) {
            hud_draw_pips(fb, bx + 2, by + 3, m - 4, n, hud->colour_ink, hud->colour_edge);
        } else {
            hud_draw_pips(fb, bx + 2, by + 2, m - 4, 4, hud->colour_ink, hud->colour_edge);
            hud_draw_pips(fb, bx + 2, by + 6, m - 4, n - 4, hud->colour_ink, hud->colour_edge);
        }
        hud_fb_fill(fb, bx + 1, by + m - 2, m - 2, 1, under);
    } else {
        // Tiles of 6 to 15 get a square of t-2 inset by one pixel; smaller tiles are filled whole.
        // The frame needs k above 2, and the bottom line is left out when k is 3.
        const int64_t o = t > 5 ? 1 : 0;
        const int64_t k = t >= 6 ? t - 2 : t;
        hud_fb_fill(fb, px + o, py + o, k, k, colour);
        if (k > 2) {
            hud_fb_frame(fb, px + o, py + o, k, k, hud->colour_edge);
            if (k != 3) hud_fb_fill(fb, px + o + 1, py + o + k - 2, k - 2, 1, under);
        }
    }
    if (selected) corner_ticks(fb, px, py, t, hud->colour_ink);
}

// Case-insensitive prefix test on a terrain name. It can read up to three characters, so p must
// hold that many; the caller passes a ten-byte zeroed buffer.
bool name_is_water(const char* p) {
    auto up = [](char ch) { return static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch); };
    if (up(p[0]) == 'W' && up(p[1]) == 'A') return true;
    if (up(p[0]) == 'I' && up(p[1]) == 'W') return true;
    return up(p[0]) == 'S' && up(p[1]) == 'H' && up(p[2]) == 'O';
}

// Reads the terrain's 9-byte name from the scenario's terrain blob at offset 6 + 9*terrain, after
// checking the blob is long enough. Terrain 2 reads bytes 24 to 32 and needs a size of at least
// 33. With no blob, too short a blob or an empty name, only terrains 1 and 10 count as water.
bool terrain_is_water(const toskavel_frontend_session* fs, uint32_t terrain) {
    size_t size = 0;
    const uint8_t* blob =
        fs->scenario != nullptr ? toskavel_scenario_blob(fs->scenario, TOSKAVEL_SCN_TERRAIN, &size) : nullptr;
    if (blob != nullptr && 9ull * terrain + 15 <= size && blob[6 + 9 * terrain] != 0) {
        char name[10] = {};
        for (int i = 0; i < 9; ++i) name[i] = static_cast<char>(blob[6 + 9 * terrain + i]);
        return name_is_water(name);
    }
    return terrain == 1 || terrain == 10;
}

// Uses the boat sheet only when boat art is loaded and the move class is not 2. The cell must have
// zero in the low six bits of byte 3 and in byte 9, must lie outside every city's 2x2 footprint,
// and its terrain (low five bits of byte 0) must count as water.
bool drawn_as_ship(const hud_draw_ctx& c, const toskavel_stack& s) {
    if (!hud_image_ok(c.hud->boat[0].image) || s.move_class == 2) return false;
    const toskavel_map* map = c.fs->render.map;
    if (map == nullptr) return false;
    const uint8_t* cell = toskavel_map_cell(map, s.x, s.y);
    if (cell == nullptr || (cell[3] & 0x3F) != 0 || cell[9] != 0) return false;
    const toskavel_city_table& cities = c.fs->session.game.cities;
    const int32_t n = std::clamp<int32_t>(cities.count, 0, TOSKAVEL_CITY_MAX);
    for (int32_t i = 0; i < n; ++i) {
        const toskavel_city& city = cities.cities[i];
        if (s.x >= city.x && s.x <= city.x + 1 && s.y >= city.y && s.y <= city.y + 1) return false;
    }
    return terrain_is_water(c.fs, cell[0] & 0x1Fu);
}

// Chooses the boat sheet, the owner's army sheet, or army[0] as a fallback, then the cell for this
// slot's facing and walk frame. If the chosen sheet has no image, or the cell does not fit the
// sheet, the plain marker is drawn instead.
void sprite_stack(const hud_draw_ctx& c, const toskavel_stack& s, uint32_t index, int64_t px, int64_t py, int64_t t,
                  uint8_t under, bool selected) {
    const toskavel_hud* hud = c.hud;
    const uint32_t owner = hud_side_index(s.owner);
    const toskavel_sheet* sheet = &hud->army[0];
    if (drawn_as_ship(c, s))
        sheet = &hud->boat[owner];
    else if (hud_image_ok(hud->army[owner].image))
        sheet = &hud->army[owner];
    int64_t sx = 0, sy = 0;
    if (!hud_image_ok(sheet->image) || !hud_sprite_cell(sheet->image->width, sheet->image->height, hud->facing[index],
                                                        hud->walk_frame[index], &sx, &sy)) {
        plain_marker(c, s, px, py, t, under, selected);
        return;
    }
    toskavel_sheet_blit(&c.fb, px, py, sheet, sx, sy, 48, 48, &hud->runs);
    // Selection is shown as 8-pixel gold brackets in the four corners of the tile.
    if (selected) {
        const uint8_t g = hud_gold_or_ink(hud);
        const int64_t r = px + t, b = py + t;
        hud_fb_fill(&c.fb, px, py, 8, 2, g);
        hud_fb_fill(&c.fb, px, py, 2, 8, g);
        hud_fb_fill(&c.fb, r - 8, py, 8, 2, g);
        hud_fb_fill(&c.fb, r - 2, py, 2, 8, g);
        hud_fb_fill(&c.fb, px, b - 2, 8, 2, g);
        hud_fb_fill(&c.fb, px, b - 8, 2, 8, g);
        hud_fb_fill(&c.fb, r - 8, b - 2, 8, 2, g);
        hud_fb_fill(&c.fb, r - 2, b - 8, 2, 8, g);
    }
    const toskavel_sheet* flags = hud_image_ok(hud->flags[owner].image) ? &hud->flags[owner] : &hud->flags[0];
    const toskavel_indexed_image* flag = flags->image;
    // The disc for eight units spans x 127 to 143, so a width above 144 holds every count. The
    // disc is drawn 2 pixels up and left of the tile.
    if (hud_image_ok(flag) && flag->width > 144 && flag->height > 82) {
        const int64_t n = std::clamp<int64_t>(s.unit_count, 1, 8);
        toskavel_sheet_blit(&c.fb, px - 2, py - 2, flags, hud_flag_cell_x(n), hud_flag_cell_y(selected), 17, 17,
                            &hud->runs);
    }
}

// Maps a step to one of eight directions clockwise from 0, where 0 is negative y: 1 up-right, 2
// right, 3 down-right, 4 down, 5 down-left, 6 left, 7 up-left. Only the signs matter, and (0, 0)
// gives 4.
int32_t dir_from_delta(int64_t dx, int64_t dy) {
    if (dx == 0) return dy < 0 ? 0 : 4;
    if (dx > 0) return dy < 0 ? 1 : (dy == 0 ? 2 : 3);
    return dy > 0 ? 5 : (dy == 0 ? 6 : 7);
}

}  // namespace

// Other sides' stacks are hidden by fog only when the current side is between 1 and side_count -
// 1; otherwise every stack in view is drawn. Slots are drawn in index order, so a later slot on
// the same tile covers an earlier one.
void hud_draw_stacks(const hud_draw_ctx& c) {
    if (c.fs == nullptr || toskavel_frontend_session_sprites_hidden(c.fs)) return;
    const StackView v = view_of(c);
    const toskavel_game& game = c.fs->session.game;
    const int32_t current = game.current_side;
    const bool fogged = current >= 1 && current < game.side_count;
    const bool sprites = hud_framed(c.hud);
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack& s = game.stacks.slots[i];
        if (s.in_use == 0 || s.unit_count < 1) continue;
        // Tile (3, 2) with t 32, scroll (64, 0) and origin (0, 0) lands at px 32, py 64.
        const int64_t px = static_cast<int64_t>(s.x) * v.t - v.scroll_x + v.vx0;
        const int64_t py = static_cast<int64_t>(s.y) * v.t - v.scroll_y + v.vy0;
        if (misses(v, px, py)) continue;
        if (fogged && static_cast<int64_t>(s.owner) != current && !toskavel_fog_visible(&game.fog, current, s.x, s.y))
            continue;
        const uint8_t under = toskavel_stack_move_points(&s) == 0 ? c.hud->colour_edge : c.hud->colour_ink;
        const bool selected = c.hud->selected == static_cast<int32_t>(i);
        if (sprites)
            sprite_stack(c, s, i, px, py, v.t, under, selected);
        else
            plain_marker(c, s, px, py, v.t, under, selected);
    }
}

void hud_draw_path(const hud_draw_ctx& c) {
    const toskavel_hud* hud = c.hud;
    // Needs at least two path points; step 0 is never drawn, and neither is anything before
    // path_first.
    if (c.fs == nullptr || hud->path_count <= 1 || toskavel_frontend_session_sprites_hidden(c.fs)) return;
    const StackView v = view_of(c);
    if (v.t < 8) return;
    const uint8_t* pal = toskavel_frontend_session_palette(c.fs);
    const uint8_t red = hud_nearest_rgb(pal, 230, 50, 30, hud->colour_ink);
    const uint8_t grey = hud_nearest_rgb(pal, 190, 195, 205, hud->colour_edge);
    const int32_t count = std::min(hud->path_count, TOSKAVEL_HUD_PATH_MAX);
    const toskavel_sheet& arrow = hud->art[TOSKAVEL_HUD_ART_MVARROW];
    const bool arrows = hud_image_ok(arrow.image) && arrow.image->width >= 512 && arrow.image->height >= 256;
    for (int32_t k = std::max(hud->path_first, 1); k < count; ++k) {
        const int64_t px = static_cast<int64_t>(hud->path_x[k]) * v.t - v.scroll_x + v.vx0;
        const int64_t py = static_cast<int64_t>(hud->path_y[k]) * v.t - v.scroll_y + v.vy0;
        if (misses(v, px, py)) continue;
        const bool last = k == count - 1;
        const bool beyond = hud->path_beyond[k] != 0;
        if (arrows) {
            int32_t in = 0, out = 0;
            if (!last) {
                out = dir_from_delta(static_cast<int64_t>(hud->path_x[k + 1]) - hud->path_x[k],
                                     static_cast<int64_t>(hud->path_y[k + 1]) - hud->path_y[k]);
                in = dir_from_delta(static_cast<int64_t>(hud->path_x[k - 1]) - hud->path_x[k],
                                    static_cast<int64_t>(hud->path_y[k - 1]) - hud->path_y[k]);
                // The arrow sheet's column is the direction the path leaves by, and its row the
                // direction it came from. When both match, the row is turned by four steps.
                if (in == out) in = (in + 4) % 8;
            }
            // Steps with path_beyond set read from the right half of the sheet, 256 pixels over;
            // out 3 there gives source x 352. The 32-pixel arrow is centred in the tile.
            toskavel_sheet_blit(&c.fb, px + (v.t - 32) / 2, py + (v.t - 32) / 2, &arrow,
                                256 * (beyond ? 1 : 0) + 32 * out, 32 * in, 32, 32, nullptr);
            continue;
        }
        const int64_t cx = px + v.t / 2, cy = py + v.t / 2;
        const uint8_t colour = beyond ? grey : red;
        // Without arrow art, the last step gets an icon and the other steps get a framed square,
        // grey where path_beyond is set and red elsewhere.
        if (last) {
            hud_draw_icon(&c.fb, cx - 6, cy - 6, 12, 5, colour);
        } else {
            hud_fb_frame(&c.fb, cx - 4, cy - 4, 8, 8, hud->colour_paper);
            hud_fb_fill(&c.fb, cx - 3, cy - 3, 6, 6, colour);
        }
    }
}

// A closed session is treated as no session, and a frame with a negative row pitch is not drawn at
// all. Stacks and path are left out behind the hand-over banner. The chrome, dialog, banner and
// pointer are drawn in that order, each over the last.
void toskavel_hud_render(const toskavel_hud* hud, const toskavel_frontend_session* fs, uint8_t* pixels, int32_t width,
                         int32_t height, int32_t pitch) {
    if (hud == nullptr) return;
    hud_draw_ctx c{{pixels, width, height, pitch}, hud, hud_session_open(fs) ? fs : nullptr};
    if (toskavel_fb_row_pitch(&c.fb) < 0) return;
    const bool banner = c.fs != nullptr && toskavel_frontend_session_banner_up(c.fs);
    if (!banner) {
        hud_draw_stacks(c);
        hud_draw_path(c);
    }
    if (hud_framed(hud))
        hud_draw_framed(c);
    else
        hud_draw_status_bar(c);
    hud_draw_dialog(c);
    hud_draw_banner(c);
    hud_draw_pointer(c);
}
