// The redraw scheduler: decides when the main loop presents a frame and
// which part of it changed. Changes mark the whole screen or up to eight
// rectangles (a ninth collapses them all into their bounding box); wakes
// count generations, and a frame is due when a wake came after the last
// present and something is dirty. While the window is hidden nothing is
// presented and the held-back frames are counted. One timer bounds how long
// the loop may wait for an event. Fixed storage; nothing allocates.
#pragma once

#include <cstdint>

inline constexpr int32_t TOSKAVEL_REDRAW_MAX_RECTS = 8;

struct toskavel_redraw_rect {
    int32_t x, y, w, h;
};

struct toskavel_redraw_config {
    int32_t width;  // logical screen; rectangles are clipped to it when both are above 0
    int32_t height;
    uint32_t tick_ms;  // periodic tick interval; 0 means none
};

struct toskavel_redraw {
    int32_t width, height;
    uint32_t tick_ms;
    uint64_t wake_gen;
    uint64_t presented_gen;
    uint64_t suppressed_gen;
    uint32_t dirty;
    uint32_t hidden;
    uint32_t timer_armed;
    uint32_t deadline_ms;
    uint32_t full;
    int32_t rect_count;
    toskavel_redraw_rect rects[TOSKAVEL_REDRAW_MAX_RECTS];
    uint64_t wakes, presents, suppressed;
};

struct toskavel_redraw_region {
    uint32_t full;
    int32_t count;
    toskavel_redraw_rect rects[TOSKAVEL_REDRAW_MAX_RECTS];
};

struct toskavel_redraw_stats {
    uint64_t wakes, presents, suppressed;
};

// A null scheduler or out-record is ignored; should_present and
// arm_next_tick then give 0 and wait_timeout_ms -1.
void toskavel_redraw_init(toskavel_redraw* r, const toskavel_redraw_config* config);
void toskavel_redraw_wake(toskavel_redraw* r);
void toskavel_redraw_set_hidden(toskavel_redraw* r, int32_t hidden);
void toskavel_redraw_mark_all(toskavel_redraw* r);
void toskavel_redraw_mark_rect(toskavel_redraw* r, int32_t x, int32_t y, int32_t w, int32_t h);
void toskavel_redraw_arm_timer(toskavel_redraw* r, uint32_t deadline_ms);
void toskavel_redraw_disarm_timer(toskavel_redraw* r);
// Arms the timer at now + tick interval (1), or disarms it without one (0).
int32_t toskavel_redraw_arm_next_tick(toskavel_redraw* r, uint32_t now_ms);
int32_t toskavel_redraw_should_present(toskavel_redraw* r);
void toskavel_redraw_take_region(toskavel_redraw* r, toskavel_redraw_region* out);
// -1 while hidden or without an armed timer, else the time left to the
// deadline on the wrapping 32-bit millisecond clock (0 once it has passed).
int32_t toskavel_redraw_wait_timeout_ms(const toskavel_redraw* r, uint32_t now_ms);
void toskavel_redraw_get_stats(const toskavel_redraw* r, toskavel_redraw_stats* out);
