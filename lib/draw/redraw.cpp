// The redraw scheduler.
#include "lib/draw/redraw.h"

#include <cstring>

namespace {

// Rectangle edges in 64 bits: x + w of two int32 values can pass the int32
// range, and so can the edges of a bounding box.
struct Box {
    int64_t x0, y0, x1, y1;
};

// Edges computed in 64 bits, so x + w cannot wrap.
Box box_of(const toskavel_redraw_rect& r) { return Box{r.x, r.y, int64_t{r.x} + r.w, int64_t{r.y} + r.h}; }

// True when a lies wholly within b; shared edges count as inside.
bool inside(const Box& a, const Box& b) { return a.x0 >= b.x0 && a.y0 >= b.y0 && a.x1 <= b.x1 && a.y1 <= b.y1; }

// Back to a stored rectangle; a box wider than int32 (only possible without
// a configured screen) keeps its origin and is held at the int32 maximum.
toskavel_redraw_rect rect_of(const Box& b) {
    auto hold = [](int64_t v) { return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v); };
    return toskavel_redraw_rect{static_cast<int32_t>(b.x0), static_cast<int32_t>(b.y0), hold(b.x1 - b.x0),
                                hold(b.y1 - b.y0)};
}

}  // namespace

// Zeroing clears every count and flag; without a config the screen is 0 by 0, so rectangles are
// never clipped, and tick_ms is 0, so there is no periodic tick.
void toskavel_redraw_init(toskavel_redraw* r, const toskavel_redraw_config* config) {
    if (!r) return;
    std::memset(r, 0, sizeof *r);
    if (!config) return;
    r->width = config->width;
    r->height = config->height;
    r->tick_ms = config->tick_ms;
}

// Each wake opens a new generation, which should_present compares with the last presented one.
void toskavel_redraw_wake(toskavel_redraw* r) {
    if (!r) return;
    ++r->wake_gen;
    ++r->wakes;
}

void toskavel_redraw_set_hidden(toskavel_redraw* r, int32_t hidden) {
    if (r) r->hidden = hidden ? 1 : 0;
}

// The rectangle list is dropped because the full mark covers it; later mark_rect calls only set
// dirty until take_region clears full.
void toskavel_redraw_mark_all(toskavel_redraw* r) {
    if (!r) return;
    r->dirty = 1;
    r->full = 1;
    r->rect_count = 0;
}

void toskavel_redraw_mark_rect(toskavel_redraw* r, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!r || w <= 0 || h <= 0) return;
    Box n{x, y, int64_t{x} + w, int64_t{y} + h};
    // On a 640 by 480 screen, (-10, 0, 20, 5) becomes (0, 0, 10, 5); a rectangle wholly off screen
    // returns without marking anything dirty.
    if (r->width > 0 && r->height > 0) {
        if (n.x0 < 0) n.x0 = 0;
        if (n.y0 < 0) n.y0 = 0;
        if (n.x1 > r->width) n.x1 = r->width;
        if (n.y1 > r->height) n.y1 = r->height;
        if (n.x1 <= n.x0 || n.y1 <= n.y0) return;
    }
    r->dirty = 1;
    if (r->full) return;
    int32_t count = r->rect_count < 0 ? 0 : r->rect_count;
    if (count > TOSKAVEL_REDRAW_MAX_RECTS) count = TOSKAVEL_REDRAW_MAX_RECTS;
    // The round trip gives n exactly the edges that will be stored, so the containment tests
    // compare like with like.
    const toskavel_redraw_rect nr = rect_of(n);
    n = box_of(nr);
    // A rectangle already inside a stored one adds nothing; dirty is set anyway.
    for (int32_t i = 0; i < count; ++i)
        if (inside(n, box_of(r->rects[i]))) return;
    int32_t kept = 0;
    // Stored rectangles inside the new one are dropped, keeping the rest in order.
    for (int32_t i = 0; i < count; ++i)
        if (!inside(box_of(r->rects[i]), n)) r->rects[kept++] = r->rects[i];
    // Only when eight rectangles survive does the new one overflow: all nine merge into their
    // bounding box, so (0,0,10,10) plus (50,50,10,10) would become (0,0,60,60).
    if (kept == TOSKAVEL_REDRAW_MAX_RECTS) {
        Box b = n;
        for (int32_t i = 0; i < kept; ++i) {
            const Box s = box_of(r->rects[i]);
            if (s.x0 < b.x0) b.x0 = s.x0;
            if (s.y0 < b.y0) b.y0 = s.y0;
            if (s.x1 > b.x1) b.x1 = s.x1;
            if (s.y1 > b.y1) b.y1 = s.y1;
        }
        r->rects[0] = rect_of(b);
        r->rect_count = 1;
        return;
    }
    r->rects[kept++] = nr;
    r->rect_count = kept;
}

void toskavel_redraw_arm_timer(toskavel_redraw* r, uint32_t deadline_ms) {
    if (!r) return;
    r->timer_armed = 1;
    r->deadline_ms = deadline_ms;
}

void toskavel_redraw_disarm_timer(toskavel_redraw* r) {
    if (r) r->timer_armed = 0;
}

int32_t toskavel_redraw_arm_next_tick(toskavel_redraw* r, uint32_t now_ms) {
    if (!r) return 0;
    if (r->tick_ms == 0) {
        r->timer_armed = 0;
        return 0;
    }
    toskavel_redraw_arm_timer(r, now_ms + r->tick_ms);  // wraps with the clock
    return 1;
}

// A frame is due only after a wake since the last present and with something dirty. While hidden,
// dirty and presented_gen stay as they are, so the first call after unhiding presents; each
// held-back generation counts as suppressed once.
int32_t toskavel_redraw_should_present(toskavel_redraw* r) {
    if (!r || r->wake_gen == r->presented_gen || !r->dirty) return 0;
    if (!r->hidden) {
        r->presented_gen = r->wake_gen;
        r->dirty = 0;
        ++r->presents;
        return 1;
    }
    if (r->wake_gen != r->suppressed_gen) {
        r->suppressed_gen = r->wake_gen;
        ++r->suppressed;
    }
    return 0;
}

// Hands over the marks and clears full and the rectangles; dirty is cleared by should_present, not
// here.
void toskavel_redraw_take_region(toskavel_redraw* r, toskavel_redraw_region* out) {
    if (!r || !out) return;
    std::memset(out, 0, sizeof *out);
    out->full = r->full;
    int32_t count = r->full ? 0 : r->rect_count;
    if (count < 0) count = 0;
    if (count > TOSKAVEL_REDRAW_MAX_RECTS) count = TOSKAVEL_REDRAW_MAX_RECTS;
    out->count = count;
    for (int32_t i = 0; i < count; ++i) out->rects[i] = r->rects[i];
    r->full = 0;
    r->rect_count = 0;
}

int32_t toskavel_redraw_wait_timeout_ms(const toskavel_redraw* r, uint32_t now_ms) {
    if (!r || r->hidden || !r->timer_armed) return -1;
    // Unsigned subtraction then a signed view handles the clock wrapping: deadline 5 at now
    // 0xFFFFFFF0 gives 21, and a passed deadline gives a negative value, returned as 0.
    const int32_t left = static_cast<int32_t>(r->deadline_ms - now_ms);
    return left > 0 ? left : 0;
}

void toskavel_redraw_get_stats(const toskavel_redraw* r, toskavel_redraw_stats* out) {
    if (!r || !out) return;
    out->wakes = r->wakes;
    out->presents = r->presents;
    out->suppressed = r->suppressed;
}
