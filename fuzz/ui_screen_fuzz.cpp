// Feeds arbitrary bytes through the UI resource parser into the screen
// table, then asks every node for its label and hit-tests points taken from
// the input, checking the table's invariants on the way.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/draw/font.h"
#include "lib/frontend/ui_screen.h"

namespace {

// Nonnegative extents within 640 by 480: x = 600 with w = 40 fits, w = 41 does not.
bool inside_screen(const toskavel_ui_rect& r) {
    return r.x >= 0 && r.y >= 0 && r.w >= 0 && r.h >= 0 && r.x + r.w <= 640 && r.y + r.h <= 480;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static toskavel_tamb_res res;
    static toskavel_ui ui;
    static toskavel_font font;
    // The statics outlive one input; only the font is set up once, on the first call.
    static bool ready = false;
    if (!ready) {
        toskavel_font_fallback(&font, 0, 8, 14);
        ready = true;
    }
    if (toskavel_tamb_res_parse(data, size, &res) != TOSKAVEL_OK) return 0;
    const toskavel_ui_payload_hook hook = {toskavel_ui_s_m3_02b_payload, nullptr};
    // The payload hook is passed only for inputs over 40 bytes whose last byte is odd.
    bool with_hook = size > 40 && (data[size - 1] & 1);
    if (toskavel_ui_build(&ui, &res, with_hook ? &hook : nullptr) != TOSKAVEL_OK) __builtin_trap();
    if (ui.screen_count > TOSKAVEL_UI_MAX_SCREENS || ui.node_count > TOSKAVEL_UI_MAX_NODES) __builtin_trap();
    char label[64];
    uint64_t last_section = 0;
    for (uint64_t k = 0; k < ui.screen_count; ++k) {
        const toskavel_ui_screen& s = ui.screens[k];
        // Screens must come in strictly rising section order.
        if (k > 0 && s.section <= last_section) __builtin_trap();
        last_section = s.section;
        for (int32_t i = s.first_node; i < s.first_node + s.node_count; ++i) {
            const toskavel_ui_node& n = ui.nodes[i];
            if (!inside_screen(n.clip)) __builtin_trap();
            // A parent, when set, is another node of the same screen's range.
            if (n.parent >= 0 && (n.parent < s.first_node || n.parent >= s.first_node + s.node_count || n.parent == i))
                __builtin_trap();
            if (n.depth < 0 || n.depth > s.node_count) __builtin_trap();
            // A node's payload lies within its screen's blob.
            if (n.payload_size && n.payload_offset + n.payload_size > s.blob_offset + s.blob_size) __builtin_trap();
            if (toskavel_ui_node_label(&ui, &n, label, sizeof label) == TOSKAVEL_OK) {
                // A label the table returns has at least three characters.
                if (std::strlen(label) < 3) __builtin_trap();
                toskavel_text_layout l = toskavel_font_layout(&font, label, n.rect, static_cast<int32_t>(n.align),
                                                              nullptr, 0);
                (void)toskavel_ui_node_aligned_rect(&n, l.width);
            }
        }
        for (size_t p = 0; p + 4 <= size && p < 64; p += 4) {
            // Points come from the first 64 bytes, four per point, as two signed 16-bit
            // little-endian values; bytes 0xff 0xff give x = -1.
            int32_t x = static_cast<int16_t>(data[p] | (data[p + 1] << 8));
            int32_t y = static_cast<int16_t>(data[p + 2] | (data[p + 3] << 8));
            int32_t hit = toskavel_ui_hit(&ui, &s, x, y);
            // A negative hit means no node; any other must lie in this screen's range.
            if (hit >= 0 && (hit < s.first_node || hit >= s.first_node + s.node_count)) __builtin_trap();
        }
    }
    return 0;
}
