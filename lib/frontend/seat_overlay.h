// The seat overlay: the hotseat state drawn over any screen of the 8-bit
// frame. A hand-over banner for the side whose turn begins, a slashed badge
// for every seat whose controller went missing and a small marker at the
// cursor for the active side; each is the seat's mark (a box in the seat's
// colour with one of six player icons and a row of pips counting the player
// number). The overlay keeps its own copy of what it shows per seat, works
// out the screen areas that change and reports them to a redraw scheduler.
//
// Sides are 0..7 and colours 0..255 everywhere: anything else is refused
// and never used as an index.
#pragma once

#include <cstdint>

#include "lib/core/error.h"

struct toskavel_fb;
struct toskavel_redraw;
struct toskavel_seats;

inline constexpr int32_t TOSKAVEL_SEAT_OVERLAY_SIDES = 8;
inline constexpr int32_t TOSKAVEL_SEAT_OVERLAY_CURSOR = 28;

struct toskavel_seat_overlay_rect {
    int32_t x, y, w, h;  // empty when w or h is below 1
};

struct toskavel_seat_badge {
    uint32_t present;
    int32_t player;   // 1..8
    uint32_t colour;  // palette index 0..255, the mark's fill
    char name[32];    // kept only to notice changes
    uint32_t disconnected;
};

struct toskavel_seat_overlay {
    toskavel_seat_badge badges[TOSKAVEL_SEAT_OVERLAY_SIDES];
    uint32_t banner_up;
    int32_t banner_side;         // -1 none
    int32_t active_side;         // the cursor marker's side, -1 none
    int32_t cursor_x, cursor_y;  // -1 when hidden
    int32_t width, height;
    uint8_t ink;              // icons and pips
    uint8_t paper;            // outlines and the icon background
    toskavel_redraw* redraw;  // borrowed, nullable
    uint64_t marks;           // non-empty areas marked so far
};

struct toskavel_seat_overlay_config {
    int32_t width, height;  // 640 x 480 when not positive
    uint8_t ink, paper;     // paper equal to ink becomes ~ink
    toskavel_redraw* redraw;
};

void toskavel_seat_overlay_init(toskavel_seat_overlay* o, const toskavel_seat_overlay_config* config);
// TOSKAVEL_INVALID for a side outside 0..7, a player outside 1..8 or a
// colour outside 0..255.
toskavel_status toskavel_seat_overlay_set_seat(toskavel_seat_overlay* o, int32_t side, int32_t player, int32_t colour,
                                               const char* name);
// The badge from the seats record: a human seat shows, any other does not.
// TOSKAVEL_INVALID for a bad side, null seats, a side beyond the seats, or
// a human seat whose player or colour is out of range.
toskavel_status toskavel_seat_overlay_sync_seat(toskavel_seat_overlay* o, const toskavel_seats* seats, int32_t side);
// Puts the banner up for the side and makes it active; TOSKAVEL_INVALID
// for a bad side or one without a badge.
toskavel_status toskavel_seat_overlay_handover(toskavel_seat_overlay* o, int32_t side);
// 1 when the banner of that side came down.
int32_t toskavel_seat_overlay_confirm(toskavel_seat_overlay* o, int32_t side, int32_t pressed);
void toskavel_seat_overlay_disconnect(toskavel_seat_overlay* o, int32_t side);
void toskavel_seat_overlay_reconnect(toskavel_seat_overlay* o, int32_t side);
// A point on the screen shows the cursor marker there; any other hides it.
void toskavel_seat_overlay_set_cursor(toskavel_seat_overlay* o, int32_t x, int32_t y);
// Draws into the frame (cut to the overlay's screen); nothing for a frame
// that cannot be drawn into.
void toskavel_seat_overlay_render(const toskavel_seat_overlay* o, const toskavel_fb* fb);

int32_t toskavel_seat_overlay_banner_up(const toskavel_seat_overlay* o);
int32_t toskavel_seat_overlay_blocks_input(const toskavel_seat_overlay* o);
int32_t toskavel_seat_overlay_is_disconnected(const toskavel_seat_overlay* o, int32_t side);
int32_t toskavel_seat_overlay_active_side(const toskavel_seat_overlay* o);
// The badge colour, -1 for a side outside 0..7 or without a badge.
int32_t toskavel_seat_overlay_active_colour(const toskavel_seat_overlay* o);
int32_t toskavel_seat_overlay_seat_colour(const toskavel_seat_overlay* o, int32_t side);
uint64_t toskavel_seat_overlay_marks(const toskavel_seat_overlay* o);

toskavel_seat_overlay_rect toskavel_seat_overlay_banner_rect(const toskavel_seat_overlay* o);
// Empty for a side outside 0..7.
toskavel_seat_overlay_rect toskavel_seat_overlay_badge_rect(const toskavel_seat_overlay* o, int32_t side);
toskavel_seat_overlay_rect toskavel_seat_overlay_cursor_rect(const toskavel_seat_overlay* o);

// Icon shape 0..5 of a player number: ((player above 0, else 1) - 1) mod 6.
int32_t toskavel_seat_overlay_icon_for(int32_t player);
