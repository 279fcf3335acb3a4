/*
 * Tracks per-side seat badges, a hand-over banner and a cursor marker for up to eight sides, and
 * reports each screen area that changes to an optional redraw scheduler. Each mutator first takes
 * the area its element covers, then changes state, then marks the union of the old and new areas
 * clipped to the overlay's width and height, so pixels that vanish and pixels that appear are both
 * redrawn; unchanged input marks nothing. The rect functions derive positions from width and
 * height, and render draws through the same rects. Render only reads state and draws the banner
 * first, then slashed badges for disconnected seats, then the cursor marker on top. Init sets the
 * -1 sentinels and the screen size the other calls rely on.
 */
#include "lib/frontend/seat_overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/draw/fb.h"
#include "lib/draw/redraw.h"
#include "lib/session/seats.h"

namespace {

using Rect = toskavel_seat_overlay_rect;

bool side_ok(int32_t side) { return side >= 0 && side < TOSKAVEL_SEAT_OVERLAY_SIDES; }

// A side shows only with a valid index and a present badge, so code after this check may index
// badges by it.
bool shows(const toskavel_seat_overlay* o, int32_t side) { return side_ok(side) && o->badges[side].present; }

bool empty(const Rect& r) { return r.w < 1 || r.h < 1; }

// Bounds are computed in 64 bits so r.x + r.w cannot overflow; the result lies inside 0..width by
// 0..height, or is empty. Example on 640x480: {630, 470, 28, 28} becomes {630, 470, 10, 10}.
Rect clip(const toskavel_seat_overlay* o, const Rect& r) {
    const int64_t W = o->width, H = o->height;
    const int64_t x0 = std::min<int64_t>(std::max<int64_t>(r.x, 0), W);
    const int64_t y0 = std::min<int64_t>(std::max<int64_t>(r.y, 0), H);
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(r.x) + r.w, W);
    const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(r.y) + r.h, H);
    if (x1 <= x0 || y1 <= y0) return Rect{};
    return Rect{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                static_cast<int32_t>(y1 - y0)};
}

// Bounding box of both rects; an empty one is ignored, so uniting two empties gives an empty rect.
Rect unite(const Rect& a, const Rect& b) {
    if (empty(a)) return b;
    if (empty(b)) return a;
    const int64_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int64_t x1 = std::max<int64_t>(static_cast<int64_t>(a.x) + a.w, static_cast<int64_t>(b.x) + b.w);
    const int64_t y1 = std::max<int64_t>(static_cast<int64_t>(a.y) + a.h, static_cast<int64_t>(b.y) + b.h);
    return Rect{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                static_cast<int32_t>(y1 - y0)};
}

// Everything the overlay currently draws for a side: the banner if it is up for this side, the
// badge if the seat is disconnected, and the cursor marker if this side is active. The result is
// empty for a side without a badge.
Rect side_area(const toskavel_seat_overlay* o, int32_t side) {
    if (!shows(o, side)) return Rect{};
    Rect area{};
    if (o->banner_up && o->banner_side == side) area = unite(area, toskavel_seat_overlay_banner_rect(o));
    if (o->badges[side].disconnected) area = unite(area, toskavel_seat_overlay_badge_rect(o, side));
    if (o->active_side == side) area = unite(area, toskavel_seat_overlay_cursor_rect(o));
    return area;
}

void mark(toskavel_seat_overlay* o, const Rect& r) {
    const Rect c = clip(o, r);
    if (empty(c)) return;
    // marks counts only non-empty areas, and counts them even when there is no scheduler.
    ++o->marks;
    if (o->redraw) toskavel_redraw_mark_rect(o->redraw, c.x, c.y, c.w, c.h);
}

bool same_badge(const toskavel_seat_badge& a, const toskavel_seat_badge& b) {
    return a.present == b.present && a.player == b.player && a.colour == b.colour && a.disconnected == b.disconnected &&
           std::strncmp(a.name, b.name, sizeof a.name) == 0;
}

void update_badge(toskavel_seat_overlay* o, int32_t side, const toskavel_seat_badge& badge) {
    // An identical badge marks nothing.
    if (same_badge(o->badges[side], badge)) return;
    // The old area must be taken before the badge is replaced, because side_area reads the badge.
    const Rect old_area = side_area(o, side);
    o->badges[side] = badge;
    // A removed badge takes its side's banner and cursor marker with it, leaving banner_side or
    // active_side at -1.
    if (!badge.present) {
        if (o->banner_up && o->banner_side == side) {
            o->banner_up = 0;
            o->banner_side = -1;
        }
        if (o->active_side == side) o->active_side = -1;
    }
    // Example: a disconnected badge that disappears had its badge rect in old_area and nothing in
    // the new area, so only that rect is marked.
    mark(o, unite(old_area, side_area(o, side)));
}

// Tests one icon pixel at offset dx, dy from the centre of a square of radius m. Shape 0 fills the
// square; 1 is a triangle that widens from half-width 0 on the top row to m on the bottom row; 2
// is a diamond; 3 is a disc; 4 is a plus whose arms reach m / 3 either side of the centre lines;
// any other shape draws the two diagonals.
bool icon_pixel(int32_t shape, int64_t dx, int64_t dy, int64_t m) {
    const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    switch (shape) {
    case 0: return true;
    case 1: return ax <= (m + dy) / 2;
    case 2: return ax + ay <= m;
    case 3: return dx * dx + dy * dy <= m * m;
    case 4: return ax <= m / 3 || ay <= m / 3;
    default: return std::llabs(ax - ay) <= 1;
    }
}

void draw_mark(const toskavel_seat_overlay* o, const toskavel_fb* fb, const toskavel_seat_badge& badge, const Rect& r,
               bool slashed) {
    const int64_t x = r.x, y = r.y, w = r.w, h = r.h;
    hud_fb_fill(fb, x, y, w, h, static_cast<uint8_t>(badge.colour));
    if (w > 0 && h > 0) hud_fb_frame(fb, x, y, w, h, o->paper);

    // The icon side is h - 8 when w - 5 exceeds h - 8, else w - 6, capped at 20. A 28x28 badge
    // gives 23 > 20, so s = 20, r2 = 10 and m = 9, with the centre at x + 13, y + 12.
    const int64_t s = std::min<int64_t>(w - 5 > h - 8 ? h - 8 : w - 6, 20);
    if (s >= 3) {
        hud_fb_fill(fb, x + 3, y + 2, s, s, o->paper);
        const int64_t r2 = s / 2, m = std::max<int64_t>(r2 - 1, 1);
        const int64_t cx = x + 3 + r2, cy = y + 2 + r2;
        const int32_t shape = toskavel_seat_overlay_icon_for(badge.player);
        for (int64_t dy = -m; dy <= m; ++dy)
            for (int64_t dx = -m; dx <= m; ++dx)
                if (icon_pixel(shape, dx, dy, m)) hud_fb_px(fb, cx + dx, cy + dy, o->ink);
    }

    const int64_t n = badge.player;
    // Pips need a height above 5 and room for at least one pixel per pip.
    if (h > 5 && n >= 1 && n <= w - 4) {
        // Normal pips are 2x2 on a 4 px step and span 4n - 2; when that exceeds w - 4 they become
        // adjacent single pixels. On a badge 28 wide, player 5 spans 18 and starts at x + 5, while
        // player 8 would span 30 and so gets 8 one-pixel pips.
        int64_t span = 4 * n - 2, size = 2, step = 4;
        if (w - 4 < span) {
            size = 1;
            step = 1;
            span = n;
        }
        // A paper strip behind the pips keeps them visible on any fill colour.
        hud_fb_fill(fb, x + 2, y + h - 4, w - 4, size, o->paper);
        const int64_t first = x + 2 + (w - 4 - span) / 2;
        for (int64_t i = 0; i < n; ++i) hud_fb_fill(fb, first + i * step, y + h - 4, size, size, o->ink);
    }

    if (slashed) {
        const int64_t d = std::min(w, h);
        // A paper diagonal with an ink diagonal one row below it, each d - 4 pixels long starting
        // at x + 2; on a 28x28 badge that is 24 pixels.
        for (int64_t i = 0; i <= d - 5; ++i) hud_fb_px(fb, x + 2 + i, y + 2 + i, o->paper);
        for (int64_t i = 0; i <= d - 5; ++i) hud_fb_px(fb, x + 2 + i, y + 3 + i, o->ink);
    }
}

// The marker's top-left corner is the cursor point; the square is not clipped here.
Rect cursor_square(const toskavel_seat_overlay* o) {
    return Rect{o->cursor_x, o->cursor_y, TOSKAVEL_SEAT_OVERLAY_CURSOR, TOSKAVEL_SEAT_OVERLAY_CURSOR};
}

}  // namespace

void toskavel_seat_overlay_init(toskavel_seat_overlay* o, const toskavel_seat_overlay_config* config) {
    if (!o) return;
    *o = toskavel_seat_overlay{};
    o->banner_side = o->active_side = -1;
    o->cursor_x = o->cursor_y = -1;
    o->width = 640;
    o->height = 480;
    o->ink = 255;
    o->paper = 0;
    if (!config) return;
    if (config->width > 0) o->width = config->width;
    if (config->height > 0) o->height = config->height;
    // With a config, ink and paper always come from it, while width and height replace 640x480
    // only when positive.
    o->ink = config->ink;
    // Paper equal to ink would hide the outlines, so it becomes the complement: ink 7 gives paper
    // 248.
    o->paper = config->paper == config->ink ? static_cast<uint8_t>(~config->ink) : config->paper;
    o->redraw = config->redraw;
}

toskavel_status toskavel_seat_overlay_set_seat(toskavel_seat_overlay* o, int32_t side, int32_t player, int32_t colour,
                                               const char* name) {
    // Checked before side is used to index badges.
    if (!o || !side_ok(side) || player < 1 || player > 8 || colour < 0 || colour > 255) return TOSKAVEL_INVALID;
    toskavel_seat_badge badge{};
    badge.present = 1;
    badge.player = player;
    badge.colour = static_cast<uint32_t>(colour);
    // snprintf cuts the name to 31 characters and terminates it; a null name is stored as empty.
    std::snprintf(badge.name, sizeof badge.name, "%s", name ? name : "");
    // Setting a seat again keeps its disconnected state.
    badge.disconnected = o->badges[side].disconnected;
    update_badge(o, side, badge);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_seat_overlay_sync_seat(toskavel_seat_overlay* o, const toskavel_seats* seats, int32_t side) {
    if (!o || !side_ok(side) || !seats || side >= seats->side_count) return TOSKAVEL_INVALID;
    const toskavel_seat& seat = seats->seats[side];
    toskavel_seat_badge badge{};
    // Any seat type other than human leaves the badge zeroed, which removes the badge through
    // update_badge.
    if (seat.type == TOSKAVEL_SEAT_HUMAN) {
        if (seat.player < 1 || seat.player > 8 || seat.colour < 0 || seat.colour > 255) return TOSKAVEL_INVALID;
        badge.present = 1;
        badge.player = static_cast<int32_t>(seat.player);
        badge.colour = static_cast<uint32_t>(seat.colour);
        // One bounded copy: ends at the first NUL or the field, always terminated.
        const size_t n = strnlen(seat.player_name, std::min(sizeof seat.player_name, sizeof badge.name - 1));
        std::memcpy(badge.name, seat.player_name, n);
        badge.disconnected = seat.conn != 0 ? 1u : 0u;
    }
    update_badge(o, side, badge);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_seat_overlay_handover(toskavel_seat_overlay* o, int32_t side) {
    if (!o || !shows(o, side)) return TOSKAVEL_INVALID;
    // When the banner is already up for this side and the side is active, nothing changes, so
    // nothing is marked.
    if (o->banner_up && o->banner_side == side && o->active_side == side) return TOSKAVEL_OK;
    o->banner_up = 1;
    o->banner_side = side;
    o->active_side = side;
    // Neither the banner position nor the cursor position depends on the side, so marking their
    // new areas also covers what the previous active side drew there.
    mark(o, unite(toskavel_seat_overlay_banner_rect(o), toskavel_seat_overlay_cursor_rect(o)));
    return TOSKAVEL_OK;
}

int32_t toskavel_seat_overlay_confirm(toskavel_seat_overlay* o, int32_t side, int32_t pressed) {
    // Only a press for the side whose banner is up takes the banner down; the side stays active,
    // so its cursor marker remains.
    if (!o || !o->banner_up || !pressed || side != o->banner_side) return 0;
    o->banner_up = 0;
    o->banner_side = -1;
    mark(o, toskavel_seat_overlay_banner_rect(o));
    return 1;
}

namespace {

void set_disconnected(toskavel_seat_overlay* o, int32_t side, uint32_t flag) {
    // Does nothing for a side without a badge or when the flag is unchanged; otherwise only the
    // badge rect changes.
    if (!o || !shows(o, side) || o->badges[side].disconnected == flag) return;
    o->badges[side].disconnected = flag;
    mark(o, toskavel_seat_overlay_badge_rect(o, side));
}

}  // namespace

void toskavel_seat_overlay_disconnect(toskavel_seat_overlay* o, int32_t side) { set_disconnected(o, side, 1); }
void toskavel_seat_overlay_reconnect(toskavel_seat_overlay* o, int32_t side) { set_disconnected(o, side, 0); }

void toskavel_seat_overlay_set_cursor(toskavel_seat_overlay* o, int32_t x, int32_t y) {
    if (!o) return;
    const bool inside = x >= 0 && x < o->width && y >= 0 && y < o->height;
    // A point off the overlay's screen hides the marker by storing -1 in both coordinates.
    const int32_t nx = inside ? x : -1, ny = inside ? y : -1;
    if (nx == o->cursor_x && ny == o->cursor_y) return;
    // Taken before moving, so the union marks both the old and the new marker square.
    const Rect before = toskavel_seat_overlay_cursor_rect(o);
    o->cursor_x = nx;
    o->cursor_y = ny;
    mark(o, unite(before, toskavel_seat_overlay_cursor_rect(o)));
}

void toskavel_seat_overlay_render(const toskavel_seat_overlay* o, const toskavel_fb* fb) {
    if (!o) return;
    const int64_t pitch = toskavel_fb_row_pitch(fb);
    // A negative pitch from toskavel_fb_row_pitch means the frame cannot be drawn into.
    if (pitch < 0) return;
    // The target is the frame cut to the smaller of its size and the overlay's, keeping the
    // frame's row pitch.
    toskavel_fb target{fb->pixels, std::min(fb->width, o->width), std::min(fb->height, o->height),
                       static_cast<int32_t>(pitch)};
    if (target.width < 1 || target.height < 1) return;
    if (o->banner_up && shows(o, o->banner_side))
        draw_mark(o, &target, o->badges[o->banner_side], toskavel_seat_overlay_banner_rect(o), false);
    for (int32_t side = 0; side < TOSKAVEL_SEAT_OVERLAY_SIDES; ++side)
        if (o->badges[side].present && o->badges[side].disconnected)
            draw_mark(o, &target, o->badges[side], toskavel_seat_overlay_badge_rect(o, side), true);
    // The cursor marker is drawn last, so it lies over the banner and the badges.
    if (o->cursor_x >= 0 && shows(o, o->active_side))
        draw_mark(o, &target, o->badges[o->active_side], cursor_square(o), false);
}

int32_t toskavel_seat_overlay_banner_up(const toskavel_seat_overlay* o) { return o && o->banner_up ? 1 : 0; }
int32_t toskavel_seat_overlay_blocks_input(const toskavel_seat_overlay* o) {
    // Input is blocked exactly while a banner is up.
    return toskavel_seat_overlay_banner_up(o);
}

int32_t toskavel_seat_overlay_is_disconnected(const toskavel_seat_overlay* o, int32_t side) {
    return o && side_ok(side) && o->badges[side].disconnected ? 1 : 0;
}

int32_t toskavel_seat_overlay_active_side(const toskavel_seat_overlay* o) { return o ? o->active_side : -1; }

int32_t toskavel_seat_overlay_seat_colour(const toskavel_seat_overlay* o, int32_t side) {
    // Returns -1 for a side without a badge or for a stored colour above 255.
    if (!o || !shows(o, side) || o->badges[side].colour > 255) return -1;
    return static_cast<int32_t>(o->badges[side].colour);
}

int32_t toskavel_seat_overlay_active_colour(const toskavel_seat_overlay* o) {
    return o ? toskavel_seat_overlay_seat_colour(o, o->active_side) : -1;
}

uint64_t toskavel_seat_overlay_marks(const toskavel_seat_overlay* o) { return o ? o->marks : 0; }

toskavel_seat_overlay_rect toskavel_seat_overlay_banner_rect(const toskavel_seat_overlay* o) {
    if (!o) return Rect{};
    const int64_t W = o->width, H = o->height;
    // The banner width is 9/16 of the screen width, or the full width when 9W < 512; for W = 640
    // that is 360, centred at x = 140.
    const int64_t w = std::min(9 * W < 512 ? W : 9 * W / 16, W);
    // The height is 16 while 7H < 960, else 7H/60, which is 56 for H = 480, placed at y = H/10 =
    // 48. A banner that would pass the bottom edge moves up to H - h, but never above 0.
    const int64_t h = std::min<int64_t>(7 * H < 960 ? 16 : 7 * H / 60, H);
    int64_t y = H / 10;
    if (h + H / 10 > H) y = H - h;
    y = std::max<int64_t>(y, 0);
    return Rect{static_cast<int32_t>((W - w) / 2), static_cast<int32_t>(y), static_cast<int32_t>(w),
                static_cast<int32_t>(h)};
}

toskavel_seat_overlay_rect toskavel_seat_overlay_badge_rect(const toskavel_seat_overlay* o, int32_t side) {
    if (!o || !side_ok(side)) return Rect{};
    const int64_t W = o->width, H = o->height;
    // Squares of up to 28 px are stacked down the right edge, 8 px in and 32 px apart from y = 8;
    // capping y at H - s piles the lower sides at the bottom edge. On 640x480, side 3 sits at
    // (604, 104) and side 7 at (604, 232).
    const int64_t s = std::min({W, H, int64_t{28}});
    const int64_t x = std::max<int64_t>(W - s - 8, 0);
    const int64_t y = std::min<int64_t>((s + 4) * side + 8, H - s);
    return Rect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(s), static_cast<int32_t>(s)};
}

toskavel_seat_overlay_rect toskavel_seat_overlay_cursor_rect(const toskavel_seat_overlay* o) {
    // Empty while the cursor is hidden or the active side has no badge; otherwise the marker
    // square clipped to the screen.
    if (!o || o->cursor_x < 0 || !shows(o, o->active_side)) return Rect{};
    return clip(o, cursor_square(o));
}

// Player 1 gives shape 0, player 6 gives 5 and player 7 wraps to 0; zero or a negative number
// counts as player 1.
int32_t toskavel_seat_overlay_icon_for(int32_t player) { return ((player > 0 ? player : 1) - 1) % 6; }
