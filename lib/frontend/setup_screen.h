// The new-game setup screen's logic: a model bound to a seats record with a
// focused row (rows: the sides, then same-as-last, then start), the actions
// that move the focus and cycle seat types, a row view for drawing and a
// text dump, the last-setup file wrappers, and the screen layout (built in
// or taken from a UI resource screen) with its hit test.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"
#include "lib/core/file_read.h"
#include "lib/draw/ui_rect.h"
#include "lib/frontend/ui_screen.h"
#include "lib/session/newgame_setup.h"
#include "lib/session/seats.h"

struct toskavel_setup {
    toskavel_seats* seats;  // borrowed; must outlive the model
    int32_t focus;
};

enum toskavel_setup_action : int32_t {
    TOSKAVEL_SETUP_UP = 0,
    TOSKAVEL_SETUP_DOWN = 1,
    TOSKAVEL_SETUP_LEFT = 2,
    TOSKAVEL_SETUP_RIGHT = 3,
    TOSKAVEL_SETUP_SELECT = 4,
    TOSKAVEL_SETUP_BACK = 5,
};

enum toskavel_setup_result : int32_t {
    TOSKAVEL_SETUP_NOTHING = 0,
    TOSKAVEL_SETUP_FOCUS_MOVED = 1,
    TOSKAVEL_SETUP_TYPE_CYCLED = 2,
    TOSKAVEL_SETUP_SAME_AS_LAST = 3,
    TOSKAVEL_SETUP_START = 4,
    TOSKAVEL_SETUP_START_BLOCKED = 5,
    TOSKAVEL_SETUP_CANCEL = 6,
};

enum toskavel_setup_label : uint32_t {
    TOSKAVEL_SETUP_LABEL_NONE = 0,
    TOSKAVEL_SETUP_LABEL_UNUSED = 1,
    TOSKAVEL_SETUP_LABEL_HUMAN = 2,
    TOSKAVEL_SETUP_LABEL_AI_KNIGHT = 3,
    TOSKAVEL_SETUP_LABEL_AI_LORD = 4,
    TOSKAVEL_SETUP_LABEL_AI_OVERLORD = 5,
    TOSKAVEL_SETUP_LABEL_KMT = 6,
    TOSKAVEL_SETUP_LABEL_PAD = 7,
    TOSKAVEL_SETUP_LABEL_PAD_MISSING = 8,
    TOSKAVEL_SETUP_LABEL_SAME_AS_LAST = 9,
    TOSKAVEL_SETUP_LABEL_START = 10,
};

enum toskavel_setup_row_kind : uint32_t {
    TOSKAVEL_SETUP_ROW_SEAT = 0,
    TOSKAVEL_SETUP_ROW_SAME_AS_LAST = 1,
    TOSKAVEL_SETUP_ROW_START = 2,
};

struct toskavel_setup_row {
    uint32_t row_kind;
    int32_t side;
    uint32_t label;
    uint32_t device_label;
    uint32_t player;
    int32_t colour;
    uint32_t pad_missing;
    uint32_t can_be_human;
    const char* name;
};

struct toskavel_setup_slot {
    toskavel_ui_rect panel;
    toskavel_ui_rect kind_box;
    toskavel_ui_rect colour_box;
    toskavel_ui_rect shield_box;
    toskavel_ui_rect name_at;
    toskavel_ui_rect label_at;
    toskavel_ui_rect traits_box;
};

struct toskavel_setup_chrome {
    toskavel_ui_rect title_box;
    toskavel_ui_rect title_at;
    toskavel_setup_slot slots[TOSKAVEL_SETUP_SLOTS];
    toskavel_ui_rect options_panel;
    toskavel_ui_rect options_title_at;
    toskavel_ui_rect same_as_last;
    toskavel_ui_rect cancel;
    toskavel_ui_rect start;
    toskavel_ui_rect hint_at;
    uint32_t from_res;
};

void toskavel_setup_init(toskavel_setup* setup, toskavel_seats* seats);
int32_t toskavel_setup_row_count(const toskavel_setup* setup);
int32_t toskavel_setup_focus(const toskavel_setup* setup);
int32_t toskavel_setup_human_count(const toskavel_setup* setup);
int32_t toskavel_setup_human_limit(const toskavel_setup* setup);
int32_t toskavel_setup_can_start(const toskavel_setup* setup);
// 0 ok, 1 no human seat, 2 over the human limit, 3 a human's controller missing.
int32_t toskavel_setup_start_reason_code(const toskavel_setup* setup);
// Seats below the side count that someone plays (a person or the computer).
int32_t toskavel_setup_playing_sides(const toskavel_setup* setup);
// Why the screen will not start: the start reason code, else 4 when fewer
// than two sides are played (a game of one side is won before it begins);
// 0 when it starts. The screen's START and its hint go by this.
int32_t toskavel_setup_start_block(const toskavel_setup* setup);
// The side START gives a person when no seat is a person's: the first side
// someone plays, else the first a person may be given (a seat that may be
// left unused); -1 when a seat is a person's already or no side is there.
int32_t toskavel_setup_start_human(const toskavel_setup* setup);
// toskavel_setup_start_block as START finds it, once it has given that
// side to a person: what the screen shows of START and its hint.
int32_t toskavel_setup_start_block_on_start(const toskavel_setup* setup);
void toskavel_setup_row_view(const toskavel_setup* setup, int32_t row, toskavel_setup_row* view);
const char* toskavel_setup_label_text(uint32_t code);
toskavel_status toskavel_setup_cycle_type(toskavel_setup* setup, int32_t side, int32_t direction);
toskavel_status toskavel_setup_reorder(toskavel_setup* setup, int32_t side_a, int32_t side_b);
void toskavel_setup_refresh(toskavel_setup* setup);
int32_t toskavel_setup_apply(toskavel_setup* setup, int32_t action);
// The last setup's seats to and from the file at path. A symbolic link in
// the file's place is refused by both with 6 (the link is left as it is);
// otherwise the seat file's statuses, with the errno of a failed write in
// *error_out and the reader's fault in *result (both optional).
toskavel_status toskavel_setup_save_last(const toskavel_setup* setup, const char* path, int* error_out = nullptr);
toskavel_status toskavel_setup_load_last(toskavel_setup* setup, const char* path,
                                         toskavel_read_result* result = nullptr);
// Text for a status of the two above: names the link for 6, else
// toskavel_strerror's.
const char* toskavel_setup_last_status_text(toskavel_status status);
size_t toskavel_setup_debug_dump(const toskavel_setup* setup, char* buf, size_t cap);

// The last-setup file's place: "toskavel/last_setup.seats" in
// $XDG_STATE_HOME (when absolute), else in ~/.local/state; the folders are
// made 0700 when missing and the toskavel folder must be a real folder of
// this user. Folders above it are followed through symbolic links (the
// user's own, as dotfile managers make them); a link in place of the
// toskavel folder must be this user's too. 0 with the path; 1 without
// HOME; 2 when a folder cannot be made, is not a folder or is not ours,
// with that folder in buf and the errno in *error_out (optional; EACCES
// for a folder of another user); 5 when the path does not fit; 3 for null
// or cap 0.
toskavel_status toskavel_setup_last_path(char* buf, size_t cap, int* error_out = nullptr);
// The line-up kept for SAME AS LAST, written to or read back from the file
// at toskavel_setup_last_path. 0, or the failing step's status with one
// line saying which file or folder failed and why in `why` ("'PATH':
// reason", cut to why_cap - 1). Reading when no line-up was kept yet gives
// 1 with `why` empty.
toskavel_status toskavel_setup_keep_last(const toskavel_setup* setup, char* why, size_t why_cap);
toskavel_status toskavel_setup_recall_last(toskavel_setup* setup, char* why, size_t why_cap);

void toskavel_setup_chrome_default_layout(toskavel_setup_chrome* chrome);
void toskavel_setup_chrome_from_res(toskavel_setup_chrome* chrome, const toskavel_ui* ui,
                                    const toskavel_ui_screen* screen);
// The row under the point: a seat row, side_count (same as last),
// side_count + 1 (start), -2 (cancel) or -1; null chrome means the built-in
// layout. on_kind_box (optional) becomes 1 on a seat's kind box.
int32_t toskavel_setup_chrome_hit(const toskavel_setup* setup, const toskavel_setup_chrome* chrome, int32_t x,
                                  int32_t y, int32_t* on_kind_box);
