// The in-game HUD: the layer drawn over the map (status bar or framed
// screen with turn, side, gold and mana, stack markers and sprites, the path
// preview, the side panel's minimap, the hand-over banner, the virtual
// pointer) and its five modal dialogs (incoming peace offer, offer peace,
// city conquered, send bribe, search ruin). One plain record owned by the
// engine: init maps every image into the screen palette once, sync notices
// what the game changed and marks those screen areas, actions drive the
// dialogs on the front-end session, render draws it all every frame without
// allocating. Single-threaded.
#pragma once

#include <cstdint>

#include "lib/core/error.h"
#include "lib/draw/fb.h"
#include "lib/draw/redraw.h"
#include "lib/draw/sheet.h"
#include "lib/formats/indexed_image.h"
#include "lib/frontend/victory_view.h"

struct toskavel_frontend_session;

inline constexpr int32_t TOSKAVEL_HUD_SIDES = 8;
inline constexpr int32_t TOSKAVEL_HUD_STACKS = 512;
inline constexpr int32_t TOSKAVEL_HUD_PATH_MAX = 256;
inline constexpr int32_t TOSKAVEL_HUD_NOTE_MAX = 64;

// The HUD's pictures drawn from one sheet each: the hand-over banner, the
// framed screen's parts and the pointer's sheet.
enum toskavel_hud_art : uint32_t {
    TOSKAVEL_HUD_ART_BANNER = 0,
    TOSKAVEL_HUD_ART_MAINSCR = 1,
    TOSKAVEL_HUD_ART_BORD_T = 2,
    TOSKAVEL_HUD_ART_BORD_B = 3,
    TOSKAVEL_HUD_ART_BORD_L = 4,
    TOSKAVEL_HUD_ART_BORD_R = 5,
    TOSKAVEL_HUD_ART_PROGRESS = 6,
    TOSKAVEL_HUD_ART_SHIELD = 7,
    TOSKAVEL_HUD_ART_BUT_MAIN = 8,
    TOSKAVEL_HUD_ART_MVARROW = 9,
    TOSKAVEL_HUD_ART_CURSORS = 10,
    TOSKAVEL_HUD_ART_COUNT = 11,
};

// Filled by the engine (zero it first). Images stay the engine's; null or
// pixel-less images are simply not drawn.
struct toskavel_hud_config {
    uint8_t colour_ink;
    uint8_t colour_edge;
    uint8_t colour_paper;
    uint8_t side_colour[TOSKAVEL_HUD_SIDES];  // all 0: the default 1..8
    int32_t origin_x, origin_y;
    const uint8_t* palette;  // 768 bytes, or null
    toskavel_redraw* redraw;
    const toskavel_indexed_image* art[TOSKAVEL_HUD_ART_COUNT];
    // The sheets drawn once per stack: the ship (recoloured for each side),
    // each side's army and flags.
    const toskavel_indexed_image* boat;
    const toskavel_indexed_image* army[TOSKAVEL_HUD_SIDES];
    const toskavel_indexed_image* flags[TOSKAVEL_HUD_SIDES];
    uint8_t colour_slot[TOSKAVEL_HUD_SIDES];  // all 0: the default 8, 0, 1, ..., 6
};

enum toskavel_hud_modal : uint32_t {
    TOSKAVEL_HUD_MODAL_NONE = 0,
    TOSKAVEL_HUD_MODAL_INCOMING_PEACE = 1,
    TOSKAVEL_HUD_MODAL_OFFER_PEACE = 2,
    TOSKAVEL_HUD_MODAL_CITY_CONQUERED = 3,
    TOSKAVEL_HUD_MODAL_BRIBE = 4,
    TOSKAVEL_HUD_MODAL_SEARCH_RUIN = 5,
};

enum toskavel_hud_action : uint32_t {
    TOSKAVEL_HUD_ACTION_NONE = 0,
    TOSKAVEL_HUD_ACTION_CONFIRM = 1,
    TOSKAVEL_HUD_ACTION_CANCEL = 2,
    TOSKAVEL_HUD_ACTION_LEFT = 3,
    TOSKAVEL_HUD_ACTION_RIGHT = 4,
    TOSKAVEL_HUD_ACTION_UP = 5,
    TOSKAVEL_HUD_ACTION_DOWN = 6,
    TOSKAVEL_HUD_ACTION_OFFER_PEACE = 7,
    TOSKAVEL_HUD_ACTION_BRIBE = 8,
    TOSKAVEL_HUD_ACTION_SEARCH_RUIN = 9,
    TOSKAVEL_HUD_ACTION_END_TURN = 10,
};

// What an applied action came to.
enum toskavel_hud_result : uint32_t {
    TOSKAVEL_HUD_RESULT_NOTHING = 0,
    TOSKAVEL_HUD_RESULT_HANDLED = 1,
    TOSKAVEL_HUD_RESULT_END_TURN = 2,
    TOSKAVEL_HUD_RESULT_PEACE_ACCEPTED = 3,
    TOSKAVEL_HUD_RESULT_PEACE_OFFERED = 4,
    TOSKAVEL_HUD_RESULT_BRIBE_PAID = 5,
    TOSKAVEL_HUD_RESULT_RUIN_SEARCHED = 6,
};

// The engine's key codes: printable characters as ASCII, named keys from 256.
enum toskavel_key : int32_t {
    TOSKAVEL_KEY_ESCAPE = 256,
    TOSKAVEL_KEY_TAB = 257,
    TOSKAVEL_KEY_ENTER = 258,
    TOSKAVEL_KEY_SPACE = 259,
    TOSKAVEL_KEY_BACKSPACE = 260,
    TOSKAVEL_KEY_DELETE = 261,
    TOSKAVEL_KEY_HOME = 262,
    TOSKAVEL_KEY_END = 263,
    TOSKAVEL_KEY_INSERT = 264,
    TOSKAVEL_KEY_PAGE_UP = 265,
    TOSKAVEL_KEY_PAGE_DOWN = 266,
    TOSKAVEL_KEY_UP = 267,
    TOSKAVEL_KEY_DOWN = 268,
    TOSKAVEL_KEY_LEFT = 269,
    TOSKAVEL_KEY_RIGHT = 270,
};

// Game-controller buttons, numbered as SDL numbers them.
enum toskavel_pad_button : uint32_t {
    TOSKAVEL_PAD_A = 0,
    TOSKAVEL_PAD_B = 1,
    TOSKAVEL_PAD_X = 2,
    TOSKAVEL_PAD_Y = 3,
    TOSKAVEL_PAD_BACK = 4,
    TOSKAVEL_PAD_GUIDE = 5,
    TOSKAVEL_PAD_START = 6,
    TOSKAVEL_PAD_LEFT_STICK = 7,
    TOSKAVEL_PAD_RIGHT_STICK = 8,
    TOSKAVEL_PAD_LEFT_SHOULDER = 9,
    TOSKAVEL_PAD_RIGHT_SHOULDER = 10,
    TOSKAVEL_PAD_DPAD_UP = 11,
    TOSKAVEL_PAD_DPAD_DOWN = 12,
    TOSKAVEL_PAD_DPAD_LEFT = 13,
    TOSKAVEL_PAD_DPAD_RIGHT = 14,
};

struct toskavel_hud {
    uint32_t synced;
    int32_t turn, side, gold;
    uint32_t side_is_ai;
    uint32_t offer_pending;
    uint32_t refuse_no_targets, refuse_bribe, refuse_search;
    uint32_t banner_shown;
    uint32_t declined;  // bit s: side s's offer was declined this turn
    int32_t selected;   // 0..511 or -1
    uint16_t selected_x, selected_y;
    uint8_t colour_ink, colour_edge, colour_paper;
    uint8_t side_colour[TOSKAVEL_HUD_SIDES];
    int32_t origin_x, origin_y;

    uint32_t dialog;  // toskavel_hud_modal
    int32_t dialog_side;
    uint32_t dialog_button;  // 0 left, 1 right
    int32_t candidates[TOSKAVEL_HUD_SIDES];
    int32_t candidate_count, candidate_cursor;
    uint32_t bribe_index;
    toskavel_victory_view conquered_view;

    // The configuration's pictures with their tables: the banner's lookup
    // table takes every screen colour, the main screen has no key. The ship
    // is recoloured per side, so each side has its own ship sheet.
    toskavel_sheet art[TOSKAVEL_HUD_ART_COUNT];
    toskavel_sheet boat[TOSKAVEL_HUD_SIDES];
    toskavel_sheet army[TOSKAVEL_HUD_SIDES];
    toskavel_sheet flags[TOSKAVEL_HUD_SIDES];
    uint8_t colour_slot[TOSKAVEL_HUD_SIDES];
    // The opaque runs of the ship, army and flag sheets, drawn once per stack.
    toskavel_fb_run_store runs;

    uint8_t colour_green;
    uint8_t colour_gold;
    uint8_t facing[TOSKAVEL_HUD_STACKS];      // 0 north, clockwise to 7 north-west
    uint8_t walk_frame[TOSKAVEL_HUD_STACKS];  // walk animation frame
    uint16_t path_x[TOSKAVEL_HUD_PATH_MAX], path_y[TOSKAVEL_HUD_PATH_MAX];
    uint8_t path_beyond[TOSKAVEL_HUD_PATH_MAX];
    int32_t path_count;
    int32_t path_first;
    uint32_t pointer_visible;
    int32_t pointer_x, pointer_y;
    uint8_t cursor_kind;
    uint8_t cursor_frame;  // 0..3
    toskavel_redraw* redraw;
    // Why the last save the player asked for failed (or had nowhere to
    // go), shown in the status line until a save succeeds or the turn or
    // side changes; "" for none.
    char save_note[TOSKAVEL_HUD_NOTE_MAX];
};

// Clears the record and takes the configuration (null: no art, colour 255).
void toskavel_hud_init(toskavel_hud* hud, const toskavel_hud_config* config);
// Compares with the session, marks what changed, closes dialogs a new turn
// or a blocked seat makes stale and opens the incoming-peace and
// city-conquered dialogs; 1 when a redraw is due.
int32_t toskavel_hud_sync(toskavel_hud* hud, const toskavel_frontend_session* fs);
// Selects a stack (an index above 511 selects none).
void toskavel_hud_select_stack(toskavel_hud* hud, const toskavel_frontend_session* fs, uint32_t index);
// 1 while a dialog is open: map input is then ignored.
int32_t toskavel_hud_blocks_map_input(const toskavel_hud* hud);
// Drops the refusal notes ("NO TARGETS AT WAR", "CANNOT BRIBE", "CANNOT
// SEARCH ...") once the player has done something else, so the status line
// tells of the army again; marks the status line when one was shown. A
// selection that changes and a closed dialog do it themselves; the game
// view does it after a move or an attack. The save note stays.
void toskavel_hud_clear_refusals(toskavel_hud* hud);

toskavel_hud_action toskavel_hud_key_action(const toskavel_hud* hud, int32_t key);
toskavel_hud_action toskavel_hud_button_action(const toskavel_hud* hud, uint32_t button);
// TOSKAVEL_INVALID (the only failure) for a null HUD or session or a closed
// session; the outcome (toskavel_hud_result) goes to *result when given.
toskavel_status toskavel_hud_apply_action(toskavel_hud* hud, toskavel_frontend_session* fs, uint32_t action,
                                          uint32_t* result);

// How a save the player asked for went. A failure notes "SAVE FAILED: " and
// the reason in the status line: the system's words for error_number when
// it is not 0, else the status's. Success clears the note. Either marks
// the status line when the note changes; a null HUD is ignored.
void toskavel_hud_note_save(toskavel_hud* hud, toskavel_status status, int error_number);
// A save the player asked for that had nowhere to go: the caller's words
// for it take the save note's place (cut to the note's size), "" or null
// clears it; marks the status line when the note changes.
void toskavel_hud_note_save_text(toskavel_hud* hud, const char* text);

// 1 when the shown pointer's picture changes with `cursor_frame`: drawn
// from the cursor sheet as a kind that moves (move, move by air, own city)
// whose frames in the sheet are not all one picture.
int32_t toskavel_hud_pointer_animated(const toskavel_hud* hud);
// Sets `cursor_frame`; when that changes the pointer's picture, marks only
// the pointer's rectangle. 1 when it marked.
int32_t toskavel_hud_pointer_frame(toskavel_hud* hud, uint8_t frame);
// The frame rectangle the shown pointer covers; 0 when it is hidden.
int32_t toskavel_hud_pointer_rect(const toskavel_hud* hud, int32_t* x, int32_t* y, int32_t* w, int32_t* h);
// Marks only the pointer's rectangle (clipped to the screen).
void toskavel_hud_mark_pointer(toskavel_hud* hud);

// Draws the HUD over the frame; the session may be null or closed (then
// only the chrome, a dialog and the pointer from the HUD's own values).
void toskavel_hud_render(const toskavel_hud* hud, const toskavel_frontend_session* fs, uint8_t* pixels, int32_t width,
                         int32_t height, int32_t pitch);
