// Builds the setup screen's layout from every screen of an arbitrary UI
// resource and hit-tests it: every rectangle taken stays on the screen's
// 640x480 space where the layout promises it.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <array>
#include <initializer_list>

#include "lib/frontend/setup_screen.h"

namespace {

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

std::array<const toskavel_ui_rect*, 3 + 4 * TOSKAVEL_SETUP_SLOTS> hit_rects(const toskavel_setup_chrome& c) {
    std::array<const toskavel_ui_rect*, 3 + 4 * TOSKAVEL_SETUP_SLOTS> out{&c.same_as_last, &c.start, &c.cancel};
    size_t n = 3;
    for (const toskavel_setup_slot& s : c.slots)
        for (const toskavel_ui_rect* r : {&s.kind_box, &s.panel, &s.colour_box, &s.shield_box}) out[n++] = r;
    return out;
}

void hit(const toskavel_setup& setup, const toskavel_setup_chrome& c, int32_t x, int32_t y) {
    int32_t on = 0;
    const int32_t row = toskavel_setup_chrome_hit(&setup, &c, x, y, &on);
    if (row < -2 || row > 9 || (on && (row < 0 || row > 7))) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static toskavel_tamb_res res;
    static toskavel_ui ui;
    static toskavel_seats seats;
    if (toskavel_tamb_res_parse(data, size, &res) != TOSKAVEL_OK) return 0;
    const toskavel_ui_payload_hook hook = {toskavel_ui_s_m3_02b_payload, nullptr};
    toskavel_ui_build(&ui, &res, &hook);
    toskavel_seats_init(&seats, 8);
    toskavel_setup setup;
    toskavel_setup_init(&setup, &seats);
    for (uint64_t k = 0; k < ui.screen_count; ++k) {
        toskavel_setup_chrome c;
        toskavel_setup_chrome_from_res(&c, &ui, &ui.screens[k]);
        for (const toskavel_ui_rect* r : {&c.start, &c.cancel, &c.same_as_last})
            if (r->x < 0 || r->x >= 640 || r->y < 0 || r->y >= 480) __builtin_trap();
        for (const toskavel_setup_slot& s : c.slots)
            if (s.kind_box.x < 0 || s.kind_box.x >= 640 || s.colour_box.y < 0 || s.colour_box.y >= 480)
                __builtin_trap();
        // Each hit rectangle's first point and the point just past its far
        // corner: every answer the hit test can give, at its edges. (A grid
        // of points found fewer of them and cost more than the rest.)
        for (const toskavel_ui_rect* r : hit_rects(c)) {
            hit(setup, c, r->x, r->y);
            hit(setup, c, clamp32(int64_t{r->x} + r->w), clamp32(int64_t{r->y} + r->h));
        }
        hit(setup, c, -1, -1);
    }
    return 0;
}
