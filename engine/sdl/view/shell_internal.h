// The windowed run's own state and the pieces its modules share: set-up and
// teardown (shell.cpp), the in-game art, side colours, layout and HUD
// configuration (shell_art.cpp), the main loop with its presents, waits and
// the carrying out of commands (shell_loop.cpp), and the event rules
// (shell_events.cpp). The rules decide and the loop acts: a rule reads one
// SDL event with the loop state, updates pointer, touch and ticker state
// itself, and leaves everything that touches the game in a command, so the
// rules can be tried with synthetic events and no game.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "engine/view/gameview.h"
#include "engine/start/run_config.h"
#include "engine/sdl/view/shell_services.h"
#include "engine/view/view_tick.h"
#include "lib/draw/redraw.h"
#include "lib/formats/indexed_image.h"
#include "lib/frontend/frontend_session.h"
#include "lib/frontend/hud.h"
#include "lib/session/seats.h"

// The chrome images: the HUD's pictures (indexed by toskavel_hud_art), then
// the ship sheet.
enum toskavel_shell_chrome : int32_t {
    TOSKAVEL_CHROME_BOAT = TOSKAVEL_HUD_ART_COUNT,
    TOSKAVEL_CHROME_COUNT,
};

constexpr size_t TOSKAVEL_SHELL_PATH = 512;

// Touch bookkeeping in logical pixels.
struct toskavel_shell_touch {
    int32_t finger_down;
    int32_t panning;
    int32_t start_x, start_y;
    int32_t pan_x, pan_y;
};

// Everything the windowed run keeps while it runs (one heap object).
struct toskavel_shell_run {
    toskavel_run_config config;
    char scenario_dir[TOSKAVEL_SHELL_PATH];
    char save_path[TOSKAVEL_SHELL_PATH];
    toskavel_shell shell;
    toskavel_shell_frame frame;
    uint32_t sdl_started;  // the SDL subsystems this run initialised

    // The game: the caller's session, or the engine's own one the menus or
    // the setup screen opened.
    toskavel_frontend_session* fs;
    toskavel_frontend_session own_session;
    toskavel_seats seats;
    int32_t session_is_own;
    int32_t playing;        // the game's loop has begun
    int32_t finished;       // what the player keeps is written (the run's end)
    int32_t finish_status;  // the run's status from then on

    toskavel_hud hud;
    toskavel_hud_config hud_config;
    toskavel_redraw redraw;
    toskavel_view_tick ticker;
    toskavel_indexed_image chrome[TOSKAVEL_CHROME_COUNT];
    toskavel_indexed_image flags[TOSKAVEL_HUD_SIDES];
    toskavel_indexed_image army[TOSKAVEL_HUD_SIDES];
    uint8_t colour_slot[TOSKAVEL_HUD_SIDES];
    toskavel_gameview_layout layout;
    uint64_t uploads;
    // The view as the loop last saw it: a resting pointer's way is found
    // again once the map has moved under it.
    int64_t seen_scroll_x, seen_scroll_y;
    uint32_t seen_tile;
    // When the hand-over banner up now first reached the screen: only a
    // press made after that takes it down.
    toskavel_gameview_banner_seen banner_seen;
    // When the person's turn now first reached the screen in play: only an
    // end-turn press made after that ends it.
    toskavel_gameview_turn_seen turn_seen;

    // The one transform between window and frame; every present refits it,
    // and pointer, mouse and touch points are mapped through it.
    toskavel_present present;
    int32_t window_w, window_h;  // window size in window coordinates
    int32_t output_w, output_h;  // renderer output in pixels

    toskavel_shell_touch touch;
};

// What the loop state tells a rule about the game at this event.
struct toskavel_shell_gate {
    int32_t dialog;   // a HUD dialog is open
    int32_t gate;     // the hand-over banner or the modals are up
    int32_t blocked;  // map input is blocked
};

// What a rule asks the loop to do with the game, in this order.
struct toskavel_shell_command {
    int32_t quit;
    int32_t hud_key;     // a toskavel_key or a character, 0 for none
    int32_t hud_button;  // a toskavel_pad_button, -1 for none
    int32_t action;      // a toskavel_hud_action set directly (controller confirm)
    int32_t zoom;        // -1, 0 or +1
    int32_t step;        // step the selected stack by (step_dx, step_dy)
    int32_t step_dx, step_dy;
    // When the step did not move: scroll the view by the ticker in these
    // directions (-1 for none); with scroll_repeat a key scroll carrying
    // the key's repeat flag, else a plain scroll step.
    int32_t scroll_x_dir, scroll_y_dir;
    int32_t scroll_is_key, scroll_repeat;
    int32_t next_stack;
    int32_t click;  // the game view's click at (click_x, click_y)
    int32_t click_x, click_y, tap;
    int32_t hover;  // hover at (hover_x, hover_y)
    int32_t hover_x, hover_y;
    int32_t pan;  // scroll the session by (pan_dx, pan_dy)
    int32_t pan_dx, pan_dy;
    int32_t save;          // write the game to the save path
    int32_t save_nowhere;  // a save asked for without a save path: say so
    int32_t mark_all;
};

void toskavel_shell_command_clear(toskavel_shell_command* cmd);

// --- the event rules (shell_events.cpp) ---

// Maps a window point to the frame through the run's transform; 1 when it
// lies on the picture.
int32_t toskavel_shell_window_point(const toskavel_shell_run* run, int32_t x, int32_t y, int32_t* lx, int32_t* ly);
// The same for a finger at (fx, fy) in 0..1 of the window.
int32_t toskavel_shell_finger_point(const toskavel_shell_run* run, float fx, float fy, int32_t* lx, int32_t* ly);
// Refits the transform to the window's and the renderer's present size.
void toskavel_shell_refit(toskavel_shell_run* run);
// Tells the ticker where the pointer is: inside the map viewport relative
// to the map origin, else that it left.
void toskavel_shell_tell_ticker(toskavel_shell_run* run, uint32_t now);
// Hides the pointer in the shell and the HUD.
void toskavel_shell_hide_pointer(toskavel_shell_run* run);
// One event through the controller rules or the event-type rules.
void toskavel_shell_event_rule(toskavel_shell_run* run, const SDL_Event* event, const toskavel_shell_gate* gate,
                               uint32_t now, toskavel_shell_command* cmd);

// --- art, colours, layout, HUD (shell_art.cpp) ---

void toskavel_shell_art_load(toskavel_shell_run* run);
void toskavel_shell_art_free(toskavel_shell_run* run);
// Map origin and viewport, the frame's palette and fill, the ticker and the
// redraw scheduler, the HUD configuration and the HUD.
void toskavel_shell_layout(toskavel_shell_run* run, uint32_t now);
// The view ticker over the map viewport of the layout.
void toskavel_shell_ticker_init(toskavel_shell_run* run, uint32_t now);

// --- the loop (shell_loop.cpp) ---

// Renders the game into the frame (when there is one), uploads what is dirty
// (everything when full) and presents through the run's transform.
void toskavel_shell_present(toskavel_shell_run* run, const toskavel_redraw_region* region);
// Runs until a quit.
void toskavel_shell_loop(toskavel_shell_run* run);
// Writes the game to the save path; prints why when it cannot. In play
// (in_play 1) the status line shows a failure too, until a save succeeds.
// 1 on success.
int32_t toskavel_shell_save(toskavel_shell_run* run, int32_t in_play = 0);
