// The game view: what pointer positions, clicks, taps and direction inputs
// on the map mean for the side whose turn it is. Hover picks the cursor and
// the path preview, step moves the selected stack one tile (attacking,
// merging, capturing), walk follows a least-cost path one presented step at
// a time, click reads the map, the minimap and the side panel. Everything
// lives in the front-end session and the HUD; the game view keeps nothing.
// Main thread only. A null or closed session makes every call do nothing.
#pragma once

#include <cstdint>

#include "lib/core/error.h"
#include "lib/mechanics/movement.h"

struct toskavel_frontend_session;
struct toskavel_hud;
struct toskavel_redraw;
struct toskavel_run_config;

// Draws the frame as it stands (map and HUD), shows it and pauses 80 ms so
// the eye can follow: the walk calls it before the first step and between
// steps. The windowed shell passes its own; tests pass a recorder.
struct toskavel_gameview_presenter {
    void (*present)(void* context);
    void* context;
};

// Map geometry the shell laid out: the map's origin and viewport in logical
// pixels, and whether the in-game chrome (minimap, side panel) is shown.
struct toskavel_gameview_layout {
    int32_t chrome;
    int32_t map_x, map_y;
    int32_t map_width, map_height;
};

// Results of a step.
enum toskavel_gameview_step_result : int32_t {
    TOSKAVEL_GAMEVIEW_STEP_NONE = 0,
    TOSKAVEL_GAMEVIEW_STEP_MOVED = 1,
    TOSKAVEL_GAMEVIEW_STEP_ATTACKED = 2,
};

// Cursor kinds hover sets in the HUD.
enum toskavel_gameview_cursor : uint8_t {
    TOSKAVEL_CURSOR_PLAIN = 0,
    TOSKAVEL_CURSOR_SELECT = 1,
    TOSKAVEL_CURSOR_MOVE = 2,
    TOSKAVEL_CURSOR_MOVE_AIR = 3,
    TOSKAVEL_CURSOR_ATTACK = 4,
    TOSKAVEL_CURSOR_OWN_CITY = 5,
    TOSKAVEL_CURSOR_SEARCH = 6,
    TOSKAVEL_CURSOR_NO_PATH = 7,
};

// 1 when a dialog, the hand-over banner or modals are up, the seats are
// paused or the game is lost; 0 for a null session.
int32_t toskavel_gameview_map_blocked(const toskavel_frontend_session* fs, const toskavel_hud* hud);
// Lets the session confirm a hand-over banner or notices nobody else can.
void toskavel_gameview_auto_confirm(toskavel_frontend_session* fs, toskavel_hud* hud);

// The hand-over banner as the screen has shown it. A press made as the turn
// ended (the second of two quick Spaces) would otherwise take the next
// person's banner down before anyone read it and show that person's armies
// to the one who just played: a confirm or end-turn press takes the banner
// down only when it was made a guard's length or more after the present
// that first showed it. No one reads the banner and answers it faster, and
// a double press lands within the guard however quickly the computer
// played and the banner was drawn. Times are milliseconds of one clock in
// 64 bits (SDL's ticks in the shell); a press carries that clock's low 32
// bits (an SDL event's time stamp), read as the latest time at or before
// `now` that has them, so the 32-bit wrap every 49 days changes nothing.
inline constexpr uint64_t TOSKAVEL_GAMEVIEW_BANNER_GUARD_MS = 500;
struct toskavel_gameview_banner_seen {
    int32_t shown;      // the banner up now has reached the screen
    uint64_t shown_at;  // the clock at the present that first showed it
};
// At every present: a banner up that had not been shown is shown from
// `now`; with no banner up, none is.
void toskavel_gameview_banner_presented(toskavel_gameview_banner_seen* seen, int32_t banner_up, uint64_t now);
// The banner came down or the turn changed: the next one is unseen.
void toskavel_gameview_banner_forget(toskavel_gameview_banner_seen* seen);
// 1 when a press made at `pressed_at` (a 32-bit stamp) and handled at
// `now` may take the banner down: the banner was shown, and the press made
// TOSKAVEL_GAMEVIEW_BANNER_GUARD_MS or more after. A stamp that reads as
// later than `now` is not one of this clock's and counts as made before.
int32_t toskavel_gameview_banner_press_counts(const toskavel_gameview_banner_seen* seen, uint32_t pressed_at,
                                              uint64_t now);

// A person's turn as the screen has shown it in play: with the hand-over
// banner down, or with none (one person at the machine has no banner, and
// the computers' turns between two of that person's take a few
// milliseconds). An end-turn press made before the first present that
// showed the turn in play, or within the guard after it (the second of two
// quick Spaces, or a Space just after the Return that took the banner down),
// would end a turn no one has seen: it counts only when made
// TOSKAVEL_GAMEVIEW_BANNER_GUARD_MS or more after that present, read as the
// banner's presses are. The guard starts when the banner comes down, not
// when it went up, because the banner hides the turn's armies and cities.
struct toskavel_gameview_turn_seen {
    int32_t shown;  // the turn below has reached the screen in play
    int32_t turn;   // the game's turn (round) and side it was shown for
    int32_t side;
    uint64_t shown_at;  // the clock at the present that first showed it
};
// At every present, for the game's turn and side now: a turn other than the
// one noted is unseen; one shown in play (`in_play`: the banner is not up)
// that had not been is shown from `now`.
void toskavel_gameview_turn_presented(toskavel_gameview_turn_seen* seen, int32_t in_play, int32_t turn, int32_t side,
                                      uint64_t now);
// 1 when an end-turn press made at `pressed_at` (a 32-bit stamp) and handled
// at `now` may end the turn (turn, side): that turn was shown in play and the
// press made TOSKAVEL_GAMEVIEW_BANNER_GUARD_MS or more after.
int32_t toskavel_gameview_turn_press_counts(const toskavel_gameview_turn_seen* seen, int32_t turn, int32_t side,
                                            uint32_t pressed_at, uint64_t now);
// Stores the pointer, its animation frame ((ticks / 150) mod 4 of
// toskavel_gameview_ticks), the cursor kind and the path preview under it.
// A null layout counts as a point outside the map.
void toskavel_gameview_hover(toskavel_frontend_session* fs, toskavel_hud* hud, int32_t x, int32_t y,
                             const toskavel_gameview_layout* layout, int32_t blocked);
// The millisecond clock (monotonic, wrapping at 2^32) hover takes the
// pointer's animation frame from; whoever advances that frame between hovers
// takes it from the same clock so the two agree.
uint32_t toskavel_gameview_ticks();
// The pointer animates only while it is shown over the map (`over_map`:
// in the map area, in the window, no dialog up) as a kind that moves (move,
// move by air, own city) drawn from the cursor sheet.
int32_t toskavel_gameview_pointer_animates(const toskavel_hud* hud, int32_t over_map);
// Takes the animated pointer to its frame at `now` (ms of
// toskavel_gameview_ticks); when that is a new frame, marks only the
// pointer's rectangle. 1 when it marked.
int32_t toskavel_gameview_pointer_tick(toskavel_hud* hud, int32_t over_map, uint32_t now);
// Milliseconds from `now` to the animated pointer's next frame (1..150);
// -1 when it does not animate, so nothing needs waking for it.
int32_t toskavel_gameview_pointer_due_in(const toskavel_hud* hud, int32_t over_map, uint32_t now);
// One step of the selected stack toward (dx, dy), each taken by its sign (a
// step always reaches one of the eight neighbours); a
// toskavel_gameview_step_result.
int32_t toskavel_gameview_step(toskavel_frontend_session* fs, toskavel_hud* hud, toskavel_redraw* redraw, int32_t dx,
                               int32_t dy);
// Walks the selected stack toward a tile; with a presenter each step is shown.
void toskavel_gameview_walk(const toskavel_gameview_presenter* presenter, toskavel_frontend_session* fs,
                            toskavel_hud* hud, toskavel_redraw* redraw, int32_t tile_x, int32_t tile_y);
// What the status line says when the player asks for a save (F5, the side
// panel's save button) and the game was started without a save file.
inline constexpr char TOSKAVEL_GAMEVIEW_NO_SAVE_NOTE[] = "NO SAVE FILE: START WITH --SAVE FILE";

// A click or tap at logical (x, y); the session comes from the run
// configuration. *action receives a toskavel_hud_action (0 for none).
// The side panel's save-and-offer-peace button writes the session to the
// configuration's save path before it gives the offer action; without a
// save path the HUD's save note says so (TOSKAVEL_GAMEVIEW_NO_SAVE_NOTE).
// The HUD's save note then tells how the save went, as after F5
// (toskavel_hud_note_save: a failure's reason, or nothing once it worked).
// *save_status (nullable) receives TOSKAVEL_OK, or the save's failure
// status, and *save_error (nullable) the errno that says why, for which the
// caller prints "toskavel: cannot write save '%s': %s" with the path and the
// reason. The action is given either way.
void toskavel_gameview_click(const toskavel_gameview_presenter* presenter, const toskavel_run_config* config,
                             toskavel_hud* hud, toskavel_redraw* redraw, const toskavel_gameview_layout* layout,
                             int32_t blocked, int32_t dialog, int32_t gate, int32_t tap, int32_t x, int32_t y,
                             int32_t* action, toskavel_status* save_status = nullptr, int* save_error = nullptr);
void toskavel_gameview_next_stack(toskavel_frontend_session* fs, toskavel_hud* hud);
// Gives sides without an army a starting stack once, when the game begins
// (before turn 2, its starting stacks not yet given), then selects the
// current side's first stack and centres the view on it. A fallback tile
// outside a small map is held to its last column and row.
void toskavel_gameview_seed_stacks(toskavel_frontend_session* fs, toskavel_hud* hud);
void toskavel_gameview_capture(toskavel_frontend_session* fs, int32_t side, int32_t tile_x, int32_t tile_y);
// 1 when the costs came from the scenario's terrain names, 0 for defaults.
int32_t toskavel_gameview_cost_table(const toskavel_frontend_session* fs, toskavel_move_costs* out);
void toskavel_gameview_preview_path(const toskavel_frontend_session* fs, toskavel_hud* hud,
                                    const toskavel_path_node* nodes, uint64_t node_count, int32_t first);
// Brings the shown way up to date with the selected stack: while the stack
// stands where the way's drawn part begins, its beyond-reach marks are
// worked out afresh from the stack's move points (a new turn gives them
// back); a way from anywhere else, or with no stack to move, is cleared.
void toskavel_gameview_refresh_preview(const toskavel_frontend_session* fs, toskavel_hud* hud);
