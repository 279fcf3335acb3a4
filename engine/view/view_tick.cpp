/*
 * Moves the map view with time rather than with input: keyboard and edge scrolling, two
 * frame-animation counters and a minute counter. Each public entry point first turns the caller's
 * wrapping millisecond stamp into a forward-only 64-bit elapsed count. It then skips animation
 * backlog, changes the input state and calls tick_arm, which takes the earliest pending deadline
 * and arms the redraw timer for it. Update applies the ticks that are due, clamps the scroll to
 * the map or the bounds and marks the frame dirty when something changed. The scroll lives both
 * here and in the map view; it is read from the view before use and written back after clamping.
 */
#include "engine/view/view_tick.h"

#include <algorithm>

#include "lib/draw/redraw.h"
#include "lib/formats/scenario.h"
#include "lib/frontend/map_render.h"

namespace {

// Bounds the edge-scroll loop in one update: after a 10 s stall at 100 ms ticks, 100 ticks are
// owed but only 64 steps are applied.
constexpr uint64_t kMaxEdgeTicksPerUpdate = 64;

// Unsigned fields treat 0 as unset. The signed overload below also treats negatives as unset, so a
// zero margin or step becomes the default.
void substitute(uint32_t& v, uint32_t fallback) {
    if (v == 0) v = fallback;
}
void substitute(int32_t& v, int32_t fallback) {
    if (v <= 0) v = fallback;
}

// The signed 32-bit difference survives the clock wrapping: last_ms 0xFFFFFFF0 and now 0x10 give
// 32. A stamp earlier than last_ms gives a delta of 0 or less and is ignored, so elapsed never
// goes back.
void tick_advance(toskavel_view_tick* t, uint32_t now) {
    const auto delta = static_cast<int32_t>(now - t->last_ms);
    if (delta > 0) {
        t->elapsed += static_cast<uint64_t>(delta);
        t->last_ms = now;
    }
}

// Ticks are counted from the ticker's start; fill_defaults keeps tick_ms nonzero. At elapsed 250
// and tick_ms 100 this is tick 2.
uint64_t tick_index(const toskavel_view_tick* t) { return t->elapsed / t->params.tick_ms; }

int64_t tick_tile_size(const toskavel_view_tick* t) {
    const toskavel_map_view* view = t->params.map_view;
    // The view's tile replaces tile_size only when use_view_tile asks for it and the view has a
    // nonzero tile.
    if (t->params.use_view_tile && view && view->tile != 0) return view->tile;
    return t->params.tile_size;
}

// The view may be scrolled by other code, so the ticker's copy always follows it rather than the
// other way round.
void tick_sync_from_view(toskavel_view_tick* t) {
    if (!t->params.map_view) return;
    t->scroll_x = t->params.map_view->scroll_x;
    t->scroll_y = t->params.map_view->scroll_y;
}

// The largest scroll along one axis: the extent less the viewport, never
// negative; -1 when the axis has no bound.
int64_t axis_limit(int64_t extent, int64_t viewport) {
    // An extent of 960 with a 456 viewport gives 504; an extent of 300 gives 0, because the view
    // cannot scroll at all.
    if (extent <= 0) return -1;
    return std::max<int64_t>(0, extent - viewport);
}

// The largest scroll on each axis, -1 where the axis has no bound.
void tick_limits(const toskavel_view_tick* t, int64_t* limit_x, int64_t* limit_y) {
    const toskavel_view_tick_params& p = t->params;
    const toskavel_map_view* view = p.map_view;
    // For limits, a nonzero view tile is used even without use_view_tile. A 40-tile-wide map at
    // tile 48 with a 456 viewport allows scroll_x up to 1920 − 456 = 1464.
    const int64_t tile = view && view->tile != 0 ? view->tile : tick_tile_size(t);
    const int64_t vw = view && view->view_w > 0 ? view->view_w : p.view_width;
    const int64_t vh = view && view->view_h > 0 ? view->view_h : p.view_height;
    *limit_x = *limit_y = -1;
    if (p.map) {
        *limit_x = std::max<int64_t>(0, static_cast<int64_t>(p.map->width) * tile - vw);
        *limit_y = std::max<int64_t>(0, static_cast<int64_t>(p.map->height) * tile - vh);
    } else if (t->has_bounds) {
        // On each axis, pixel bounds win over tile bounds; when both are 0 that axis stays
        // unbounded.
        const int64_t tiles = tick_tile_size(t);
        *limit_x = axis_limit(p.bounds_width > 0 ? p.bounds_width : p.bounds_tiles_x * tiles, vw);
        *limit_y = axis_limit(p.bounds_height > 0 ? p.bounds_height : p.bounds_tiles_y * tiles, vh);
    }
}

// Floors at 0 first, then caps at the limit. It then hands the result to the view's own clamp and
// reads it back, so the ticker and the view hold the same scroll.
void tick_clamp(toskavel_view_tick* t) {
    const toskavel_view_tick_params& p = t->params;
    toskavel_map_view* view = p.map_view;
    t->scroll_x = std::max<int64_t>(t->scroll_x, 0);
    t->scroll_y = std::max<int64_t>(t->scroll_y, 0);
    int64_t limit_x = -1, limit_y = -1;
    tick_limits(t, &limit_x, &limit_y);
    if (limit_x >= 0) t->scroll_x = std::min(t->scroll_x, limit_x);
    if (limit_y >= 0) t->scroll_y = std::min(t->scroll_y, limit_y);
    if (!view) return;
    view->scroll_x = t->scroll_x;
    view->scroll_y = t->scroll_y;
    if (p.map) toskavel_map_view_clamp(view, p.map);
    tick_sync_from_view(t);
}

// Edge scrolling counts only while the window is focused, the view is shown and the pointer sits
// in an edge zone.
bool edge_moving(const toskavel_view_tick* t) { return t->focused && !t->hidden && t->edge != 0; }

// Whether a scroll one way along an axis (sign of d) would move a view at
// `at`: not past 0, not past the limit (-1: none).
bool axis_can_move(int64_t at, int64_t limit, int64_t d) {
    // A zero direction never moves. A negative one needs room above 0, and a positive one needs
    // room below the limit or no limit at all.
    if (d < 0) return at > 0;
    if (d > 0) return limit < 0 || at < limit;
    return false;
}

// Whether scrolling by the signs of (dx, dy) would move the view from the
// ticker's scroll. A view already at the map's end in that direction gives
// nothing to redraw, so no tick is armed for it.
bool tick_can_scroll(const toskavel_view_tick* t, int64_t dx, int64_t dy) {
    int64_t limit_x = -1, limit_y = -1;
    tick_limits(t, &limit_x, &limit_y);
    return axis_can_move(t->scroll_x, limit_x, dx) || axis_can_move(t->scroll_y, limit_y, dy);
}

bool edge_can_scroll(const toskavel_view_tick* t) {
    return edge_moving(t) && tick_can_scroll(t, t->edge_dx, t->edge_dy);
}

// A keyboard velocity into an end the view already touches would scroll
// nothing at its tick; it is dropped rather than left to wake the loop (or
// to move the view later, once something else has scrolled it away).
void drop_blocked_keys(toskavel_view_tick* t) {
    // Each axis is tested on its own, so a key blocked on x does not cancel a pending move on y.
    if (t->key_dx != 0 && !tick_can_scroll(t, t->key_dx, 0)) t->key_dx = 0;
    if (t->key_dy != 0 && !tick_can_scroll(t, 0, t->key_dy)) t->key_dy = 0;
}

bool tick_is_moving(const toskavel_view_tick* t) { return t->key_dx != 0 || t->key_dy != 0 || edge_moving(t); }

bool anim_a_runs(const toskavel_view_tick* t) {
    // Animation A pauses while anything scrolls, unless animate_while_moving is set.
    return t->anim_a_on && (t->params.animate_while_moving || !tick_is_moving(t));
}

void tick_note_index(toskavel_view_tick* t, uint64_t index) {
    t->last_tick = index;
    // While either animation is on, last_tick is kept at least as far as the animation counters
    // have got.
    if (t->anim_a_on || t->anim_b_on) t->last_tick = std::max({index, t->last_tick_a, t->last_tick_b});
}

// Each input entry point calls this before changing state. Counters that are not running jump to
// the current index, so switching them on later does not replay the ticks that passed while they
// were off.
void tick_catch_up(toskavel_view_tick* t) {
    const uint64_t index = tick_index(t);
    if (!t->anim_b_on) t->last_tick_b = std::max(t->last_tick_b, index);
    if (!anim_a_runs(t)) t->last_tick_a = std::max(t->last_tick_a, index);
    tick_note_index(t, index);
}

// In grid mode the next key step falls on the next global tick boundary. Otherwise the count
// restarts from now: a press at elapsed 250 is due at 300 in grid mode and at 350 otherwise.
void tick_start_key_epoch(toskavel_view_tick* t) {
    if (t->params.grid) {
        t->key_tick_done = std::max(t->key_tick_done, tick_index(t));
    } else {
        t->key_epoch = t->elapsed;
        t->key_epoch_ms = t->last_ms;
        t->key_tick_done = 0;
    }
}

void tick_start_edge_epoch(toskavel_view_tick* t) {
    if (t->params.grid) {
        t->edge_tick_done = tick_index(t);
    } else {
        t->edge_epoch = t->elapsed;
        t->edge_tick_done = 0;
    }
    // With no keys pending, the key count restarts from the same point as the edge count.
    if (t->key_dx == 0 && t->key_dy == 0) tick_start_key_epoch(t);
}

void restart_minute(toskavel_view_tick* t) {
    t->minute_epoch = t->elapsed;
    t->minute_epoch_ms = t->last_ms;
}

// Used when motion starts from rest. It skips animation backlog and restarts only the epochs not
// already driving a movement or the minute timer.
void tick_restart(toskavel_view_tick* t) {
    const uint64_t index = tick_index(t);
    t->last_tick_a = std::max(t->last_tick_a, index);
    t->last_tick_b = std::max(t->last_tick_b, index);
    if (t->key_dx == 0 && t->key_dy == 0) tick_start_key_epoch(t);
    if (!edge_moving(t)) tick_start_edge_epoch(t);
    if (!t->minute_on) restart_minute(t);
}

void clear_edge(toskavel_view_tick* t) {
    t->edge = 0;
    t->edge_dx = t->edge_dy = 0;
    t->edge_count = 0;
}

// The next tick boundary after a period index, in elapsed milliseconds.
uint64_t next_period_end(uint64_t last_tick, uint64_t period, uint64_t tick_ms) {
    // For last_tick 5, period 2 and tick_ms 100: (5 / 2 + 1) × 2 × 100 = 600 ms, which is the
    // start of tick 6 and the next period boundary.
    return (last_tick / period + 1) * period * tick_ms;
}

void tick_arm(toskavel_view_tick* t) {
    const toskavel_view_tick_params& p = t->params;
    // A hidden view needs no wake-ups, so its timer is dropped entirely.
    if (t->hidden) {
        t->armed = 0;
        if (p.redraw) toskavel_redraw_disarm_timer(p.redraw);
        return;
    }
    // The view may have been scrolled from outside since the last tick.
    tick_sync_from_view(t);
    drop_blocked_keys(t);
    // Each candidate is an elapsed-millisecond deadline measured from start_ms; the smallest wins.
    uint64_t best = UINT64_MAX;
    // The key step is due at the tick after key_tick_done, shifted by the key epoch outside grid
    // mode. In grid mode with done 2 and tick 100, that is 300.
    if (t->key_dx != 0 || t->key_dy != 0)
        best = std::min(best, p.tick_ms * (t->key_tick_done + 1) + (p.grid ? 0 : t->key_epoch));
    if (edge_can_scroll(t)) best = std::min(best, p.tick_ms * (t->edge_tick_done + 1) + (p.grid ? 0 : t->edge_epoch));
    if (anim_a_runs(t)) best = std::min(best, next_period_end(t->last_tick_a, p.anim_a_period, p.tick_ms));
    if (t->anim_b_on) best = std::min(best, next_period_end(t->last_tick_b, p.anim_b_period, p.tick_ms));
    if (t->minute_on) best = std::min(best, t->minute_epoch + p.minute_ms);
    // With nothing pending the timer is disarmed, so the main loop can wait without a timeout.
    if (best == UINT64_MAX) {
        t->armed = 0;
        if (p.redraw) toskavel_redraw_disarm_timer(p.redraw);
        return;
    }
    // The millisecond clock wraps; the deadline wraps with it.
    t->deadline = t->start_ms + static_cast<uint32_t>(best);
    t->armed = 1;
    if (p.redraw) toskavel_redraw_arm_timer(p.redraw, t->deadline);
}

// Returns the edge zone bitmask, or 0 outside the area. With area_width 640 and margin_right 8, x
// 632..639 is the right zone and x 0..1 the left; corners set both an x and a y bit.
uint32_t tick_edge_flags(const toskavel_view_tick* t, int32_t x, int32_t y, int32_t* dx, int32_t* dy) {
    const toskavel_view_tick_params& p = t->params;
    *dx = *dy = 0;
    if (x < 0 || y < 0 || x >= p.area_width || y >= p.area_height) return 0;
    uint32_t flags = 0;
    if (x < p.margin_left) {
        flags |= 1, *dx = -1;
    } else if (static_cast<int64_t>(x) >= static_cast<int64_t>(p.area_width) - p.margin_right) {
        flags |= 2, *dx = 1;
    }
    if (y < p.margin_top) {
        flags |= 4, *dy = -1;
    } else if (static_cast<int64_t>(y) >= static_cast<int64_t>(p.area_height) - p.margin_bottom) {
        flags |= 8, *dy = 1;
    }
    return flags;
}

int64_t tick_edge_step(const toskavel_view_tick* t) {
    const toskavel_view_tick_params& p = t->params;
    // The step grows with the n-th tick: 4, 7, 10, … up to 48, so n = 16 gives 49, which is capped
    // at 48. Callers increment edge_count first, so n is at least 1.
    const int64_t step = p.step_base + (static_cast<int64_t>(t->edge_count) - 1) * p.step_increment;
    return std::min<int64_t>(p.step_max, step);
}

// Advances an animation counter when its period index moved on.
uint32_t advance_animation(uint64_t index, uint64_t& last, uint32_t period, uint32_t frames, uint32_t& frame) {
    uint32_t advanced = 0;
    // Compares period indices, not tick indices. For period 3, going from tick 5 to tick 8 crosses
    // one boundary (1 to 2), so the frame moves by one step modulo frames.
    if (index / period > last / period) {
        const uint64_t steps = index / period - last / period;
        advanced = static_cast<uint32_t>(std::min<uint64_t>(steps, UINT32_MAX));
        frame = static_cast<uint32_t>((frame + steps % frames) % frames);
    }
    last = index;
    return advanced;
}

int32_t clamp_i32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Fills every unset field from the defaults. The view size comes from the map view first when it
// has one, and a flags_given of 0 forces the three flags on.
void fill_defaults(toskavel_view_tick_params* p) {
    toskavel_view_tick_params d{};
    toskavel_view_tick_defaults(&d);
    substitute(p->tick_ms, d.tick_ms);
    substitute(p->anim_a_period, d.anim_a_period);
    substitute(p->anim_b_period, d.anim_b_period);
    substitute(p->anim_b_frames, d.anim_b_frames);
    substitute(p->anim_a_frames, d.anim_a_frames);
    substitute(p->minute_ms, d.minute_ms);
    substitute(p->tile_size, d.tile_size);
    substitute(p->key_unit, d.key_unit);
    substitute(p->area_width, d.area_width);
    substitute(p->area_height, d.area_height);
    const toskavel_map_view* view = p->map_view;
    substitute(p->view_width, view && view->view_w > 0 ? view->view_w : d.view_width);
    substitute(p->view_height, view && view->view_h > 0 ? view->view_h : d.view_height);
    substitute(p->margin_left, d.margin_left);
    substitute(p->margin_top, d.margin_top);
    substitute(p->margin_right, d.margin_right);
    substitute(p->margin_bottom, d.margin_bottom);
    substitute(p->step_base, d.step_base);
    substitute(p->step_increment, d.step_increment);
    substitute(p->step_max, d.step_max);
    substitute(p->minimap_scale_num, d.minimap_scale_num);
    substitute(p->minimap_scale_den, d.minimap_scale_den);
    substitute(p->minimap_rect_width, d.minimap_rect_width);
    substitute(p->minimap_rect_height, d.minimap_rect_height);
    if (!p->flags_given) p->grid = p->animate_while_moving = p->honor_repeat = 1;
}

}  // namespace

// Zeroes everything and then sets each default; flags_given is 1 so fill_defaults keeps these
// flags.
int32_t toskavel_view_tick_defaults(toskavel_view_tick_params* p) {
    if (!p) return 0;
    *p = toskavel_view_tick_params{};
    p->tick_ms = 100;
    p->anim_a_period = 2;
    p->anim_b_period = 3;
    p->anim_b_frames = 4;
    p->anim_a_frames = 4;
    p->minute_ms = 60000;
    p->tile_size = 48;
    p->key_unit = 1;
    p->area_width = 640;
    p->area_height = 480;
    p->view_width = 456;
    p->view_height = 356;
    p->margin_left = p->margin_top = 2;
    p->margin_right = p->margin_bottom = 8;
    p->step_base = 4;
    p->step_increment = 3;
    p->step_max = 48;
    p->minimap_scale_num = 25;
    p->minimap_scale_den = 32;
    p->minimap_rect_width = 8;
    p->minimap_rect_height = 7;
    p->flags_given = 1;
    p->grid = p->animate_while_moving = p->honor_repeat = 1;
    return 1;
}

// Both animations and the minute timer start off because the struct is zeroed. Every clock stamp
// is taken at `now`, and the first deadline is armed before returning.
void toskavel_view_tick_init(toskavel_view_tick* t, const toskavel_view_tick_params* params, uint32_t now) {
    if (!t) return;
    *t = toskavel_view_tick{};
    if (params) {
        t->params = *params;
    } else {
        toskavel_view_tick_defaults(&t->params);
    }
    fill_defaults(&t->params);
    t->focused = 1;
    t->start_ms = t->key_epoch_ms = t->last_ms = t->minute_epoch_ms = now;
    const toskavel_view_tick_params& p = t->params;
    t->has_bounds = p.map || p.bounds_width > 0 || p.bounds_height > 0 || p.bounds_tiles_x > 0 || p.bounds_tiles_y > 0;
    tick_sync_from_view(t);
    tick_clamp(t);
    tick_arm(t);
}

int32_t toskavel_view_tick_update(toskavel_view_tick* t, uint32_t now, toskavel_view_tick_report* report) {
    if (report) *report = toskavel_view_tick_report{};
    if (!t) return 0;
    const toskavel_view_tick_params& p = t->params;
    tick_advance(t, now);
    // An edge scroll that could not move when last armed owes no ticks for
    // the time since: it starts afresh from here should the view have been
    // scrolled away from the end meanwhile.
    if (t->edge != 0 && !edge_can_scroll(t)) {
        t->edge_count = 0;
        tick_start_edge_epoch(t);
    }
    // A scroll made from outside since the last call is taken up and clamped before new steps are
    // added to it.
    tick_sync_from_view(t);
    tick_clamp(t);
    const uint64_t index = tick_index(t);
    // While hidden, all owed ticks are discarded and the epochs restart, so showing the view later
    // replays nothing.
    if (t->hidden) {
        t->last_tick = t->last_tick_a = t->last_tick_b = index;
        tick_start_edge_epoch(t);
        restart_minute(t);
        tick_arm(t);
        return 0;
    }
    toskavel_view_tick_report r{};
    // Outside grid mode, key and edge ticks count from their own epochs rather than from the
    // start.
    const uint64_t key_index = p.grid ? index : (t->elapsed - t->key_epoch) / p.tick_ms;
    const uint64_t edge_index = p.grid ? index : (t->elapsed - t->edge_epoch) / p.tick_ms;
    const int64_t tile = tick_tile_size(t);
    int64_t kx = 0, ky = 0, ex = 0, ey = 0;
    // Pending key velocity is applied once, however many ticks passed, and then cleared. Two right
    // presses make key_dx 2, which at tile 48 scrolls 96 pixels.
    if (key_index > t->key_tick_done) {
        kx = static_cast<int64_t>(t->key_dx) * tile;
        ky = static_cast<int64_t>(t->key_dy) * tile;
        t->key_dx = t->key_dy = 0;
        t->key_tick_done = key_index;
    }
    if (edge_index > t->edge_tick_done) {
        // Ticks that arrive without an active edge are consumed without moving the view.
        if (t->focused && t->edge != 0) {
            const uint64_t ticks = std::min(edge_index - t->edge_tick_done, kMaxEdgeTicksPerUpdate);
            for (uint64_t i = 0; i < ticks; ++i) {
                ++t->edge_count;
                ex += t->edge_dx * tick_edge_step(t);
                ey += t->edge_dy * tick_edge_step(t);
            }
            r.edge_ticks = static_cast<uint32_t>(ticks);
        }
        t->edge_tick_done = edge_index;
    }
    bool moved = false;
    // The reported movement is what survived clamping: scroll_x 1450 plus 48 against a limit of
    // 1464 reports 14.
    if (kx + ex != 0 || ky + ey != 0) {
        const int64_t old_x = t->scroll_x, old_y = t->scroll_y;
        t->scroll_x += kx + ex;
        t->scroll_y += ky + ey;
        tick_clamp(t);
        r.scrolled_x = clamp_i32(t->scroll_x - old_x);
        r.scrolled_y = clamp_i32(t->scroll_y - old_y);
        moved = r.scrolled_x != 0 || r.scrolled_y != 0;
        if (moved && p.map_view) p.map_view->dirty = 1;
    }
    if (t->anim_b_on)
        r.anim_b_advanced = advance_animation(index, t->last_tick_b, p.anim_b_period, p.anim_b_frames, t->anim_b_frame);
    if (anim_a_runs(t)) {
        r.anim_a_advanced = advance_animation(index, t->last_tick_a, p.anim_a_period, p.anim_a_frames, t->anim_a_frame);
    } else {
        // A paused animation A stays in step with the index, so no frames are owed once it
        // resumes.
        t->last_tick_a = index;
    }
    if (t->minute_on) {
        // Whole minutes since the epoch are counted; the epoch then restarts at now, so the
        // partial remainder is dropped.
        const uint64_t periods = (t->elapsed - t->minute_epoch) / p.minute_ms;
        if (periods > 0) {
            r.minutes_advanced = static_cast<uint32_t>(std::min<uint64_t>(periods, UINT32_MAX));
            t->minutes += r.minutes_advanced;
            restart_minute(t);
        }
    }
    t->last_tick = index;
    const bool mark = moved || r.anim_a_advanced || r.anim_b_advanced || r.minutes_advanced;
    if (mark && p.redraw) toskavel_redraw_mark_all(p.redraw);
    // Rearmed after all the state above has changed, so the next deadline reflects the new scroll
    // and counters.
    tick_arm(t);
    r.marked = mark ? 1 : 0;
    r.scrolled = moved ? 1 : 0;
    r.key_x = clamp_i32(kx);
    r.key_y = clamp_i32(ky);
    r.edge_x = clamp_i32(ex);
    r.edge_y = clamp_i32(ey);
    r.anim_a_frame = t->anim_a_frame;
    r.anim_b_frame = t->anim_b_frame;
    if (report) *report = r;
    return mark ? 1 : 0;
}

int32_t toskavel_view_tick_due_in(const toskavel_view_tick* t, uint32_t now) {
    if (!t || !t->armed || t->hidden) return -1;
    // The signed difference handles the clock wrapping; a deadline already past gives 0, which
    // means due now.
    const auto left = static_cast<int32_t>(t->deadline - now);
    return std::max(left, 0);
}

int32_t toskavel_view_tick_deadline(const toskavel_view_tick* t, int32_t* out) {
    if (!t || !t->armed || t->hidden) return 0;
    // The unsigned deadline is returned reinterpreted as int32.
    if (out) *out = static_cast<int32_t>(t->deadline);
    return 1;
}

void toskavel_view_tick_key_scroll(toskavel_view_tick* t, uint32_t direction, int32_t repeat, uint32_t now) {
    if (!t || t->hidden) return;
    // Auto-repeat presses are ignored unless honor_repeat is set.
    if (repeat && !t->params.honor_repeat) return;
    tick_advance(t, now);
    tick_catch_up(t);
    const bool keys_pending = t->key_dx != 0 || t->key_dy != 0;
    // A press from rest restarts every idle epoch. A press during an edge scroll with no keys
    // pending starts only the key count.
    if (!tick_is_moving(t)) {
        tick_restart(t);
    } else if (!keys_pending && edge_moving(t)) {
        tick_start_key_epoch(t);
    }
    const int32_t unit = t->params.key_unit;
    // Presses before the next tick accumulate; an unknown direction changes nothing but still
    // rearms.
    switch (direction) {
    case TOSKAVEL_SCROLL_LEFT: t->key_dx -= unit; break;
    case TOSKAVEL_SCROLL_RIGHT: t->key_dx += unit; break;
    case TOSKAVEL_SCROLL_UP: t->key_dy -= unit; break;
    case TOSKAVEL_SCROLL_DOWN: t->key_dy += unit; break;
    default: break;
    }
    tick_arm(t);
}

void toskavel_view_tick_scroll_step(toskavel_view_tick* t, uint32_t direction, uint32_t now) {
    toskavel_view_tick_key_scroll(t, direction, 0, now);
}

void toskavel_view_tick_scroll_repeat(toskavel_view_tick* t, uint32_t direction, uint32_t now) {
    toskavel_view_tick_key_scroll(t, direction, 1, now);
}

void toskavel_view_tick_pointer(toskavel_view_tick* t, int32_t x, int32_t y, uint32_t now) {
    if (!t) return;
    tick_advance(t, now);
    tick_catch_up(t);
    // The pointer position is stored even when unfocused or hidden, but it drives no edge scroll
    // then.
    t->pointer_inside = 1;
    t->pointer_x = x;
    t->pointer_y = y;
    if (!t->focused || t->hidden) {
        clear_edge(t);
    } else {
        int32_t dx = 0, dy = 0;
        const uint32_t flags = tick_edge_flags(t, x, y, &dx, &dy);
        // Moving within the same zone keeps the step count and epoch, so the step keeps growing.
        // Any change of zone starts the count again from 0.
        if (flags != t->edge) {
            if (flags != 0 && !tick_is_moving(t)) tick_restart(t);
            t->edge = flags;
            t->edge_dx = dx;
            t->edge_dy = dy;
            t->edge_count = 0;
            if (flags != 0) tick_start_edge_epoch(t);
        }
    }
    tick_arm(t);
}

void toskavel_view_tick_leave(toskavel_view_tick* t, uint32_t now) {
    if (!t) return;
    tick_advance(t, now);
    tick_catch_up(t);
    // Leaving the area stops edge scrolling but keeps pending key velocity.
    clear_edge(t);
    t->pointer_inside = 0;
    tick_arm(t);
}

void toskavel_view_tick_reset(toskavel_view_tick* t, uint32_t now) {
    if (!t) return;
    tick_advance(t, now);
    tick_catch_up(t);
    tick_sync_from_view(t);
    // Takes up any outside scroll, then drops all pending keyboard and edge motion.
    tick_clamp(t);
    t->key_dx = t->key_dy = 0;
    clear_edge(t);
    tick_start_edge_epoch(t);
    tick_arm(t);
}

void toskavel_view_tick_set_focus(toskavel_view_tick* t, uint32_t on, uint32_t now) {
    if (!t) return;
    tick_advance(t, now);
    tick_catch_up(t);
    t->focused = on ? 1 : 0;
    // Losing focus ends edge scrolling; focus alone does not restart it until the next pointer
    // event.
    if (!on) clear_edge(t);
    tick_arm(t);
}

void toskavel_view_tick_set_hidden(toskavel_view_tick* t, uint32_t hidden, uint32_t now) {
    if (!t) return;
    tick_advance(t, now);
    tick_catch_up(t);
    if (hidden) {
        // Hiding drops pending key and edge motion along with the timer.
        t->key_dx = t->key_dy = 0;
        clear_edge(t);
    } else if (t->hidden) {
        // Showing again applies no backlog of ticks.
        t->last_tick = t->last_tick_a = t->last_tick_b = tick_index(t);
        t->hidden = 0;
        tick_start_edge_epoch(t);
        restart_minute(t);
    }
    t->hidden = hidden ? 1 : 0;
    // The redraw scheduler is told the view's hidden state as well.
    if (t->params.redraw) toskavel_redraw_set_hidden(t->params.redraw, t->hidden ? 1 : 0);
    tick_arm(t);
}

void toskavel_view_tick_set_bounds(toskavel_view_tick* t, int64_t width, int64_t height, int32_t view_width,
                                   int32_t view_height) {
    if (!t) return;
    t->params.bounds_width = width;
    t->params.bounds_height = height;
    if (view_width > 0) t->params.view_width = view_width;
    if (view_height > 0) t->params.view_height = view_height;
    if (toskavel_map_view* view = t->params.map_view) {
        if (view_width > 0) view->view_w = view_width;
        if (view_height > 0) view->view_h = view_height;
    }
    const toskavel_view_tick_params& p = t->params;
    // Recomputed because new pixel bounds can create or remove a scroll limit; the current scroll
    // is clamped to it at once.
    t->has_bounds = p.map || p.bounds_width > 0 || p.bounds_height > 0 || p.bounds_tiles_x > 0 || p.bounds_tiles_y > 0;
    tick_clamp(t);
}

void toskavel_view_tick_set_scroll(toskavel_view_tick* t, int64_t x, int64_t y) {
    if (!t) return;
    t->scroll_x = x;
    t->scroll_y = y;
    // Both copies are written before clamping, so tick_clamp's final sync from the view reads the
    // new value.
    if (toskavel_map_view* view = t->params.map_view) {
        view->scroll_x = x;
        view->scroll_y = y;
    }
    tick_clamp(t);
}

void toskavel_view_tick_set_animations(toskavel_view_tick* t, uint32_t b_on, uint32_t a_on, uint32_t now) {
    if (!t) return;
    tick_advance(t, now);
    tick_catch_up(t);
    // Counters turned on here start from the current index, because tick_catch_up above advanced
    // them while they were off.
    t->anim_b_on = b_on ? 1 : 0;
    t->anim_a_on = a_on ? 1 : 0;
    tick_arm(t);
}

void toskavel_view_tick_set_minute_timer(toskavel_view_tick* t, uint32_t on, uint32_t now) {
    if (!t) return;
    tick_advance(t, now);
    tick_catch_up(t);
    // Turning the timer on counts the first minute from now, not from an older epoch.
    if (on && !t->minute_on) restart_minute(t);
    t->minute_on = on ? 1 : 0;
    tick_arm(t);
}

void toskavel_view_tick_minimap_rect(const toskavel_view_tick* t, int32_t* x, int32_t* y, uint32_t* w, uint32_t* h) {
    // Without a ticker, the default 8 × 7 rect at the origin is returned.
    if (!t) {
        *x = *y = 0;
        *w = 8;
        *h = 7;
        return;
    }
    const toskavel_view_tick_params& p = t->params;
    // The scroll is cut to whole tiles before scaling. scroll_x 960 at tile 48 is tile 20, and (16
    // + 25 × 20) / 32 = 16.
    const int64_t tile = std::max<int64_t>(tick_tile_size(t), 1);
    const int64_t num = p.minimap_scale_num, den = p.minimap_scale_den;
    *x = clamp_i32((den / 2 + num * (t->scroll_x / tile)) / den);
    *y = clamp_i32((den / 2 + num * (t->scroll_y / tile)) / den);
    *w = static_cast<uint32_t>(p.minimap_rect_width);
    *h = static_cast<uint32_t>(p.minimap_rect_height);
}
