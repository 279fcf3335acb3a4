// The view ticker: what moves on the map with time rather than with input.
// Keyboard scrolling, edge scrolling while the pointer rests at the border
// of the map area, two frame-animation counters and a minute counter (the
// last three exist but the engine leaves them off). Time is cut into ticks
// of a fixed length counted from the ticker's start; scrolls happen at tick
// boundaries, the whole frame is marked dirty when something moved, and the
// redraw scheduler's timer is armed for the next tick needed, so the main
// loop sleeps exactly until then, and without a timeout while nothing moves.
//
// All times are SDL milliseconds handed in by the caller; the ticker never
// reads a clock. One ticker per run, owned by the shell; main thread only.
#pragma once

#include <cstdint>

struct toskavel_redraw;
struct toskavel_map_view;
struct toskavel_map;

struct toskavel_view_tick_params {
    uint32_t tick_ms;        // 100
    uint32_t anim_a_period;  // 2 ticks per frame
    uint32_t anim_b_period;  // 3
    uint32_t anim_b_frames;  // 4
    uint32_t anim_a_frames;  // 4
    uint32_t minute_ms;      // 60000
    int32_t tile_size;       // 48 pixels per key-scroll unit
    int32_t key_unit;        // 1
    int32_t area_width;      // 640: the pointer area for edge scrolling
    int32_t area_height;     // 480
    int32_t view_width;      // the map view's viewport, else 456
    int32_t view_height;     // ... else 356
    int64_t bounds_width;    // scroll bounds in pixels when there is no map
    int64_t bounds_height;
    int32_t bounds_tiles_x;  // ... in tiles when the pixel bounds are 0
    int32_t bounds_tiles_y;
    int32_t margin_left;  // edge zones: 2, 2, 8, 8
    int32_t margin_top;
    int32_t margin_right;
    int32_t margin_bottom;
    int32_t step_base;              // edge step of the n-th tick:
    int32_t step_increment;         // min(max, base + (n - 1) × increment)
    int32_t step_max;               // 4, 3, 48
    int32_t minimap_scale_num;      // 25
    int32_t minimap_scale_den;      // 32
    int32_t minimap_rect_width;     // 8
    int32_t minimap_rect_height;    // 7
    uint32_t flags_given;           // 0: grid, animate_while_moving and honor_repeat forced on
    uint32_t grid;                  // ticks count from the start (1) or from each scroll's start (0)
    uint32_t animate_while_moving;  // animation A also runs while scrolling
    uint32_t honor_repeat;          // keyboard auto-repeat presses scroll
    uint32_t use_view_tile;         // key-scroll unit from the view's tile size
    toskavel_redraw* redraw;        // scheduler to mark and arm, or null
    toskavel_map_view* map_view;    // view to scroll, or null
    const toskavel_map* map;        // map bounding the scroll, or null
};

struct toskavel_view_tick {
    toskavel_view_tick_params params;
    int64_t scroll_x, scroll_y;  // equal to the view's
    uint32_t has_bounds;
    int32_t key_dx, key_dy;  // pending keyboard velocity in units
    uint32_t edge;           // 1 left, 2 right, 4 top, 8 bottom
    int32_t edge_dx, edge_dy;
    uint32_t edge_count;  // ticks of the current edge scroll
    int32_t pointer_x, pointer_y;
    uint32_t pointer_inside;
    uint32_t focused;
    uint32_t hidden;
    uint32_t anim_b_on, anim_a_on, minute_on;
    uint32_t anim_b_frame, anim_a_frame;
    uint32_t minutes;
    uint32_t start_ms;
    uint32_t key_epoch_ms;
    uint32_t last_ms;
    uint64_t elapsed;  // ms since start, only ever forward
    uint64_t key_epoch, edge_epoch, minute_epoch;
    uint64_t last_tick, last_tick_b, last_tick_a;
    uint64_t key_tick_done, edge_tick_done;
    uint32_t minute_epoch_ms;
    uint32_t armed;
    uint32_t deadline;
};

struct toskavel_view_tick_report {
    uint32_t marked;
    uint32_t scrolled;
    int32_t scrolled_x, scrolled_y;  // moved after clamping
    int32_t key_x, key_y;
    int32_t edge_x, edge_y;
    uint32_t edge_ticks;
    uint32_t anim_b_advanced;
    uint32_t anim_a_advanced;
    uint32_t minutes_advanced;
    uint32_t anim_b_frame, anim_a_frame;
};

enum toskavel_scroll_direction : uint32_t {
    TOSKAVEL_SCROLL_LEFT = 0,
    TOSKAVEL_SCROLL_RIGHT = 1,
    TOSKAVEL_SCROLL_UP = 2,
    TOSKAVEL_SCROLL_DOWN = 3,
};

// Every operation ignores a null ticker.
int32_t toskavel_view_tick_defaults(toskavel_view_tick_params* params);
void toskavel_view_tick_init(toskavel_view_tick* t, const toskavel_view_tick_params* params, uint32_t now);
// Applies the ticks that are due; 1 when the frame was marked dirty.
int32_t toskavel_view_tick_update(toskavel_view_tick* t, uint32_t now, toskavel_view_tick_report* report);
// Milliseconds until the next needed tick; -1 when none is armed or hidden.
int32_t toskavel_view_tick_due_in(const toskavel_view_tick* t, uint32_t now);
int32_t toskavel_view_tick_deadline(const toskavel_view_tick* t, int32_t* out);
void toskavel_view_tick_key_scroll(toskavel_view_tick* t, uint32_t direction, int32_t repeat, uint32_t now);
void toskavel_view_tick_scroll_step(toskavel_view_tick* t, uint32_t direction, uint32_t now);
void toskavel_view_tick_scroll_repeat(toskavel_view_tick* t, uint32_t direction, uint32_t now);
// Pointer position relative to the map area.
void toskavel_view_tick_pointer(toskavel_view_tick* t, int32_t x, int32_t y, uint32_t now);
void toskavel_view_tick_leave(toskavel_view_tick* t, uint32_t now);
void toskavel_view_tick_reset(toskavel_view_tick* t, uint32_t now);
void toskavel_view_tick_set_focus(toskavel_view_tick* t, uint32_t on, uint32_t now);
void toskavel_view_tick_set_hidden(toskavel_view_tick* t, uint32_t hidden, uint32_t now);
void toskavel_view_tick_set_bounds(toskavel_view_tick* t, int64_t width, int64_t height, int32_t view_width,
                                   int32_t view_height);
void toskavel_view_tick_set_scroll(toskavel_view_tick* t, int64_t x, int64_t y);
void toskavel_view_tick_set_animations(toskavel_view_tick* t, uint32_t b_on, uint32_t a_on, uint32_t now);
void toskavel_view_tick_set_minute_timer(toskavel_view_tick* t, uint32_t on, uint32_t now);
// The view's place on a minimap: ((den / 2) + num × (scroll / tile)) / den.
void toskavel_view_tick_minimap_rect(const toskavel_view_tick* t, int32_t* x, int32_t* y, uint32_t* w, uint32_t* h);
