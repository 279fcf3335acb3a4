// Builds the setup screen's layout from every screen of an arbitrary UI
// resource and hit-tests it: every rectangle taken stays on the screen's
// 640x480 space where the layout promises it.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "lib/frontend/setup_screen.h"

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
            if (s.kind_box.x < 0 || s.kind_box.x >= 640 || s.colour_box.y < 0 || s.colour_box.y >= 480) __builtin_trap();
        for (int32_t y = 0; y < 480; y += 37) {
            for (int32_t x = 0; x < 640; x += 41) {
                int32_t on = 0;
                int32_t row = toskavel_setup_chrome_hit(&setup, &c, x, y, &on);
                if (row < -2 || row > 9 || (on && (row < 0 || row > 7))) __builtin_trap();
            }
        }
    }
    return 0;
}
