// What the HUD's drawing modules share: one frame, the HUD and the session
// of the frame being drawn, and small helpers. Not part of the interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/draw/fb.h"
#include "lib/frontend/hud_internal.h"

struct hud_draw_ctx {
    toskavel_fb fb;
    const toskavel_hud* hud;
    const toskavel_frontend_session* fs;  // null unless open
};

inline uint8_t hud_side_colour(const toskavel_hud* hud, int64_t side) { return hud->side_colour[hud_side_index(side)]; }
inline bool hud_image_ok(const toskavel_indexed_image* image) {
    return image != nullptr && image->pixels != nullptr && image->width > 0 && image->height > 0;
}
// Gold, or ink when gold is colour 0.
inline uint8_t hud_gold_or_ink(const toskavel_hud* hud) {
    return hud->colour_gold != 0 ? hud->colour_gold : hud->colour_ink;
}

// The stack layer and the path preview.
void hud_draw_stacks(const hud_draw_ctx& c);
void hud_draw_path(const hud_draw_ctx& c);
// The framed screen or the plain status bar.
void hud_draw_framed(const hud_draw_ctx& c);
void hud_draw_status_bar(const hud_draw_ctx& c);
// A side's name as the turn line and the hand-over banner give it: the
// name its seat carries, else the scenario's side record's (seats saved
// before seats were named carry none), else "SIDE n"; "SIDE n" alone when
// the side is not valid.
void hud_side_name(const hud_draw_ctx& c, int32_t side, bool valid, char* out, size_t cap);
// The open dialog, the hand-over banner, the pointer.
void hud_draw_dialog(const hud_draw_ctx& c);
void hud_draw_banner(const hud_draw_ctx& c);
void hud_draw_pointer(const hud_draw_ctx& c);
// Text with its left edge at x: 6 pixels a character.
inline int64_t hud_text_width(const char* text) { return toskavel_hud_font_width(text); }
