// Helpers shared by the HUD's modules (model and sync, actions, drawing).
// Not part of the library's interface.
#pragma once

#include <cstdint>

#include "lib/frontend/frontend_session.h"
#include "lib/frontend/hud.h"

// Marks a screen rectangle dirty, clipped to the scheduler's screen (640 x
// 480 without one).
void hud_mark_rect(toskavel_hud* hud, int64_t x, int64_t y, int64_t w, int64_t h);
// Marks every place the status values are drawn: the status bar's line, and
// with the framed screen its turn band, gold and mana row and message line.
void hud_mark_status(toskavel_hud* hud);
// Marks the whole frame: the map, the minimap and everything over them.
void hud_mark_all(toskavel_hud* hud);
// Marks the open dialog's box.
void hud_mark_dialog(toskavel_hud* hud);
// Closes the open dialog and clears every dialog member.
void hud_close_dialog(toskavel_hud* hud);
// The first side after `after` with an undeclined peace offer to `side`;
// -1 when none or when the session or side does not allow one.
int32_t hud_find_next_incoming_peace(const toskavel_hud* hud, const toskavel_frontend_session* fs, int32_t side,
                                     int32_t after);

// 1 for a session that is open.
int32_t hud_session_open(const toskavel_frontend_session* fs);
// min(side count, 8): playable sides are 1 to this minus 1.
int32_t hud_side_limit(const toskavel_frontend_session* fs);
// 1 when the side is 1 to hud_side_limit - 1.
int32_t hud_side_valid(const toskavel_frontend_session* fs, int32_t side);
int32_t hud_side_is_ai(const toskavel_frontend_session* fs, int32_t side);
// The hand-over banner is up, the active seat is paused, the game is lost
// or it is decided: no action, no dialog.
int32_t hud_blocked(const toskavel_frontend_session* fs);
// 1 when the HUD draws the framed screen: it was given a main screen
// picture (even one without pixels).
inline bool hud_framed(const toskavel_hud* hud) { return hud->art[TOSKAVEL_HUD_ART_MAINSCR].image != nullptr; }
// Any owner, side or colour slot made safe for the eight-entry tables.
inline uint32_t hud_side_index(int64_t side) { return static_cast<uint32_t>(((side % 8) + 8) % 8); }
// Colour slots above 8 count as 8; the bank or slot table has nine entries.
inline uint32_t hud_slot_clamp(uint32_t slot) { return slot > 8 ? 8u : slot; }
// The 48 x 48 cell of an army or ship sheet of that size for a facing and
// walk frame; false when the sheet cannot hold it (the stack then gets the
// plain marker).
inline bool hud_sprite_cell(int64_t w, int64_t h, uint8_t facing, uint8_t walk, int64_t* sx, int64_t* sy) {
    const int64_t row = h > 195 ? 1 + 49 * (walk % 4) : 161;
    if (w > 519) {
        *sx = 129 + 49 * (facing % 8);
        *sy = row;
    } else if (w >= 177) {
        *sx = 129;
        *sy = row;
    } else {
        *sx = 1;
        *sy = 161;
    }
    return *sx + 48 <= w && *sy + 48 <= h;
}
// The 17 x 17 flag disc of a stack of n units (1 to 8), selected or not.
inline int64_t hud_flag_cell_x(int64_t n) { return 18 * n - 17; }
inline int64_t hud_flag_cell_y(bool selected) { return selected ? 19 : 1; }
