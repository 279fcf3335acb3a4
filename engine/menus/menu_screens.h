// The six screens of the front-end menus without SDL: the menu state, what
// each key, pad button and click does on each screen, and the drawing of
// each screen into the shell's 8-bit frame. engine/sdl/menus runs the event
// loop around it; everything a person sees or does here can be checked
// without a window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/view/present.h"
#include "engine/menus/scenario_list.h"
#include "lib/formats/indexed_image.h"

enum toskavel_menu_screen : int32_t {
    TOSKAVEL_MENU_MAIN = 0,
    TOSKAVEL_MENU_SCENARIOS = 1,
    TOSKAVEL_MENU_CAMPAIGNS = 2,
    TOSKAVEL_MENU_RANDOM = 3,
    TOSKAVEL_MENU_LOAD = 4,
    TOSKAVEL_MENU_CREDITS = 5,
};

// What a key or pad button asks for. Activate and back come in the kinds
// the screens tell apart: the random-map screen steps its option on pad A
// but plays on Enter; the main menu ends on Escape or pad Back, not pad B.
enum toskavel_menu_input : int32_t {
    TOSKAVEL_MENU_IN_UP,
    TOSKAVEL_MENU_IN_DOWN,
    TOSKAVEL_MENU_IN_LEFT,
    TOSKAVEL_MENU_IN_RIGHT,
    TOSKAVEL_MENU_IN_ACTIVATE,    // Enter, keypad Enter, Space, pad X, pad Start
    TOSKAVEL_MENU_IN_PAD_A,       // pad A (confirm)
    TOSKAVEL_MENU_IN_ESCAPE,      // the Escape key
    TOSKAVEL_MENU_IN_PAD_B,       // pad B
    TOSKAVEL_MENU_IN_PAD_SELECT,  // pad Back or Guide
};

// What the loop does after an input or a click.
enum toskavel_menu_request : int32_t {
    TOSKAVEL_MENU_REQ_NONE = 0,    // nothing changed
    TOSKAVEL_MENU_REQ_REDRAW = 1,  // the screen changed
    TOSKAVEL_MENU_REQ_START = 2,   // run the setup screen for `chosen`
    TOSKAVEL_MENU_REQ_RANDOM = 3,  // prepare a random map, then start it
    TOSKAVEL_MENU_REQ_LOAD = 4,    // load the save file
    TOSKAVEL_MENU_REQ_QUIT = 5,    // leave the menus
    TOSKAVEL_MENU_REQ_TELL = 6,    // what was chosen cannot be played or loaded: say `told`
};

constexpr int32_t TOSKAVEL_MENU_MAIN_BUTTONS = 7;
// The characters of the 5 x 7 font (6 pixels each) that the load panel's
// 448 pixels hold with 8 to spare on either side: the load screen's
// longest line.
constexpr size_t TOSKAVEL_MENU_LOAD_LINE_MAX = 72;
constexpr int32_t TOSKAVEL_MENU_RANDOM_ROWS = 6;

// What a look at the save's path saw of the file there (all 0 for no
// regular file that opens): enough to tell another file at the path, or
// the same file written since.
struct toskavel_menu_file_seen {
    uint64_t device, inode;
    int64_t size, modified_s, modified_ns, changed_s, changed_ns;
};

// One run of the menus. The lists and paths are the caller's and must
// outlive the state; the campaign picture is the state's own.
struct toskavel_menu_state {
    int32_t screen;
    int32_t focus;  // main-menu button 0..6
    int32_t scenario_sel;
    int32_t scenario_top;
    int32_t campaign_sel;
    int32_t campaign_shown;  // campaign whose picture is loaded, -1 none
    toskavel_indexed_image campaign_picture;
    uint32_t size;    // 0..2
    uint32_t world;   // 0..3
    uint32_t water;   // 0..2, shown only
    uint32_t cities;  // 0..2, shown only
    uint32_t sides;   // 2..8
    uint32_t seed;
    int32_t row;  // focused random-map option row 0..5
    char chosen[TOSKAVEL_MENU_PATH_MAX];
    const toskavel_menu_scenario* scenarios;
    int32_t scenario_count;
    const toskavel_menu_campaign* campaigns;
    int32_t campaign_count;
    const char* data_root;
    const char* save_path;  // may be null
    // 1 when the load screen as last drawn (or opened) offered the save:
    // a press means what that screen showed (LOAD that save, or the lone
    // BACK, whatever is at the path by then), and a save gone since is told.
    int32_t load_offered;
    // What the load screen last saw at the save's path, drawn or told (0 a
    // save to resume, else why none): a line told at the foot of the path
    // as it was goes once the path is seen otherwise.
    int32_t load_seen;
    // Shown on the load screen when the save could not be loaded: told of
    // the file at the path when LOAD was pressed (load_pressed), it goes
    // once a drawing sees another file there, that one written since, or
    // none (a line with no press on a file noted goes only with the file).
    char load_error[96];
    toskavel_menu_file_seen load_pressed;
    // Shown at the foot of every screen when what was chosen cannot be
    // played (toskavel_menu_notice); "" for none.
    char notice[104];
    // Why a choice cannot be played, whole, for standard error and the
    // notice (TOSKAVEL_MENU_REQ_TELL).
    char told[1200];
    // Shown at the foot of the scenario browser, under any notice, when a
    // scenario folder is left out of the list
    // (toskavel_menu_left_out_note); "" for none.
    char left_out[104];
};

// The menus' art; images without pixels are not drawn.
struct toskavel_menu_art {
    toskavel_indexed_image background;
    toskavel_indexed_image dialog;
    toskavel_indexed_image plain;
    toskavel_indexed_image buttons;
};

// The eight colours every redraw picks from the frame's palette.
struct toskavel_menu_colours {
    uint8_t gold, light_gold, grey_blue, near_white, dark_brown, near_black, dark_blue, mid_blue;
};

// A state on the main menu with NEW SCENARIO focused and the random-map
// options at their starts; the seed is the run's seed, or 4271 for 0.
void toskavel_menu_state_init(toskavel_menu_state* state, uint64_t run_seed);
// Frees the campaign picture.
void toskavel_menu_state_release(toskavel_menu_state* state);

toskavel_menu_colours toskavel_menu_pick_colours(const toskavel_shell_frame* frame);

toskavel_menu_request toskavel_menu_input_apply(toskavel_menu_state* state, toskavel_menu_input input);
// A click at a logical point inside the picture.
toskavel_menu_request toskavel_menu_click(toskavel_menu_state* state, int32_t x, int32_t y);
// The pointer moved to (x, y): on the main menu the button under it is
// focused; 1 when the focus changed.
int32_t toskavel_menu_hover(toskavel_menu_state* state, int32_t x, int32_t y);
// The main-menu button under a point, or -1.
int32_t toskavel_menu_main_hit(int32_t x, int32_t y);
// Puts a message's text at the foot of the screen: capitals, each quoted
// path cut to its last name (the whole message goes to standard error),
// cut to the line.
void toskavel_menu_notice(toskavel_menu_state* state, const char* text);
// The same for the line that names a scenario folder the list leaves out.
void toskavel_menu_left_out_note(toskavel_menu_state* state, const char* text);

// Draws the current screen into the frame (palette included); the pointer
// is the caller's. Loads the campaign picture when the selection changed;
// notes whether the load screen drawn offers the save (load_offered), and
// takes away the notice told of the save's path when the path is no longer
// as it was told (load_seen), and the line of a refused load when the file
// there is no longer the one LOAD was pressed on (load_pressed).
void toskavel_menu_draw(toskavel_shell_frame* frame, toskavel_menu_state* state, const toskavel_menu_art* art);

// Draws an 8-bit BMP of at most 256 × 256 with its top-left at (x, y),
// recoloured into the frame's palette; 1 when drawn, 0 (nothing drawn) for
// anything it cannot read.
int32_t toskavel_menu_thumbnail_draw(toskavel_shell_frame* frame, const uint8_t* bytes, size_t size, int32_t x,
                                     int32_t y);
// The same from a file (a regular file of at most 1 MiB).
int32_t toskavel_menu_thumbnail_draw_file(toskavel_shell_frame* frame, const char* path, int32_t x, int32_t y);
// The same stretched (nearest pixel) to fill the w × h box at (x, y).
int32_t toskavel_menu_thumbnail_draw_scaled(toskavel_shell_frame* frame, const uint8_t* bytes, size_t size, int32_t x,
                                            int32_t y, int32_t w, int32_t h);
int32_t toskavel_menu_thumbnail_draw_file_scaled(toskavel_shell_frame* frame, const char* path, int32_t x, int32_t y,
                                                 int32_t w, int32_t h);

// The scenario browser's thumbnail box: as large as fits the 100 × 125
// place at (400, 130), centred in it, with the map's width : height
// (rounded to whole pixels, at least 1). Sizes below 1 count as 1.
struct toskavel_menu_box {
    int32_t x, y, w, h;
};
toskavel_menu_box toskavel_menu_thumbnail_box(int32_t map_w, int32_t map_h);
