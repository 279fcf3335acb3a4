// The hotseat seats model: who plays each of the eight sides (unused, human
// or computer), which controller or keyboard/mouse/touch a human uses, the
// table of connected controllers, and how the turn passes between the
// people at one machine (hand-over banner, notices, play, computer turn,
// game over). Fixed-size, no heap, draws nothing.
#pragma once

#include <cstdint>

#include "lib/core/error.h"

constexpr int32_t TOSKAVEL_SEATS_MAX = 8;
constexpr int32_t TOSKAVEL_SEATS_PADS = 8;

enum toskavel_seat_type : uint32_t { TOSKAVEL_SEAT_UNUSED = 0, TOSKAVEL_SEAT_HUMAN = 1, TOSKAVEL_SEAT_AI = 2 };
enum toskavel_seat_device : uint32_t { TOSKAVEL_DEVICE_NONE = 0, TOSKAVEL_DEVICE_PAD = 1, TOSKAVEL_DEVICE_KMT = 2 };
enum toskavel_seat_conn : uint32_t { TOSKAVEL_CONN_OK = 0, TOSKAVEL_CONN_PAUSED = 1, TOSKAVEL_CONN_WAITING = 2 };
constexpr int32_t TOSKAVEL_PAD_NONE = -1;
constexpr int32_t TOSKAVEL_PAD_KMT = -2;

enum toskavel_seats_phase : uint32_t {
    TOSKAVEL_PHASE_IDLE = 0,
    TOSKAVEL_PHASE_BANNER = 1,
    TOSKAVEL_PHASE_MODALS = 2,
    TOSKAVEL_PHASE_PLAYING = 3,
    TOSKAVEL_PHASE_AI_TURN = 4,
    TOSKAVEL_PHASE_GAME_OVER = 5,
};

struct toskavel_seat {
    char side_name[32];
    int32_t colour;
    uint32_t unused_allowed;
    uint32_t type;
    uint32_t ai_level;  // 1 knight, 2 lord, 3 overlord
    uint32_t player;    // 1..8 for a human, else 0
    char player_name[32];
    uint32_t device;
    int32_t pad;  // controller instance, TOSKAVEL_PAD_NONE or TOSKAVEL_PAD_KMT
    char guid[33];
    char serial[32];
    char layout[32];
    uint32_t conn;
    uint32_t out;
    uint32_t has_capital;
    uint16_t capital_x;
    uint16_t capital_y;
};

struct toskavel_pad {
    int32_t instance;  // -1 when the entry is free
    char guid[33];
    char serial[32];
    uint32_t in_use;
    uint32_t arrival;
};

struct toskavel_seats {
    toskavel_seat seats[TOSKAVEL_SEATS_MAX];
    int32_t side_count;
    toskavel_pad pads[TOSKAVEL_SEATS_PADS];
    uint32_t next_arrival;
    int32_t active;
    uint32_t inactive_mode;  // 0 ignore, 1 read-only
    uint32_t hotseat;
    uint32_t phase;
    int32_t round;
    uint32_t banner_up;
    uint32_t modals_up;
    uint32_t defeated;
    uint32_t sprites_hidden;
    uint32_t stack_palette_hidden;
    uint16_t camera_x;
    uint16_t camera_y;
    int32_t pending_ai;
    uint32_t game_bound;
    uint32_t ai_turns;
    uint32_t remap_slots;
    uint32_t setup_applied;
};

struct toskavel_seat_event {
    uint32_t kind;  // 1 controller, 2 keyboard/mouse/touch
    int32_t pad;
    uint32_t pressed;
};

struct toskavel_seat_info {
    int32_t player;
    int32_t side;
    int32_t colour;
    int32_t pad;
    uint32_t device;
    uint32_t conn;
    uint32_t out;
    uint16_t capital_x;
    uint16_t capital_y;
    char name[32];
};

enum toskavel_route_result : int32_t {
    TOSKAVEL_ROUTE_IGNORE = 0,
    TOSKAVEL_ROUTE_ACT = 1,
    TOSKAVEL_ROUTE_READONLY = 2,
    TOSKAVEL_ROUTE_CLAIM = 3,
};

constexpr int32_t TOSKAVEL_SEATS_ROUND_MAX = 65535;

// Set-up and metadata.
void toskavel_seats_init(toskavel_seats* seats, int32_t sides);
toskavel_status toskavel_seats_set_side_meta(toskavel_seats* seats, int32_t side, const char* name, int32_t colour,
                                             int32_t unused_allowed);
toskavel_status toskavel_seats_set_inactive_mode(toskavel_seats* seats, uint32_t mode);
void toskavel_seats_set_hotseat(toskavel_seats* seats, int32_t on);
toskavel_status toskavel_seats_set_capital(toskavel_seats* seats, int32_t side, uint16_t x, uint16_t y);
toskavel_status toskavel_seats_get_capital(const toskavel_seats* seats, int32_t side, uint16_t* x, uint16_t* y);

// Controllers.
toskavel_status toskavel_seats_pad_added(toskavel_seats* seats, int32_t instance, const char* guid, const char* serial,
                                         int32_t* side);
void toskavel_seats_pad_removed(toskavel_seats* seats, int32_t instance);
int32_t toskavel_seats_pad_count(const toskavel_seats* seats);

// Counts and limits.
int32_t toskavel_seats_human_count(const toskavel_seats* seats);
int32_t toskavel_seats_alive_human_count(const toskavel_seats* seats);
int32_t toskavel_seats_human_limit(const toskavel_seats* seats);
int32_t toskavel_seats_can_start(const toskavel_seats* seats);

// Changing seats.
toskavel_status toskavel_seats_set_human(toskavel_seats* seats, int32_t side);
toskavel_status toskavel_seats_set_ai(toskavel_seats* seats, int32_t side, uint32_t level);
toskavel_status toskavel_seats_set_unused(toskavel_seats* seats, int32_t side);
toskavel_status toskavel_seats_assign_human(toskavel_seats* seats, int32_t side, const char* name, int32_t colour,
                                            int32_t instance);
toskavel_status toskavel_seats_bind(toskavel_seats* seats, int32_t side, uint32_t device, int32_t instance,
                                    const char* guid, const char* serial);
toskavel_status toskavel_seats_claim(toskavel_seats* seats, int32_t instance, int32_t* side);
toskavel_status toskavel_seats_claim_side(toskavel_seats* seats, int32_t instance, int32_t side);
toskavel_status toskavel_seats_claim_active(toskavel_seats* seats, int32_t instance);
void toskavel_seats_prefill(toskavel_seats* seats, uint32_t level);
toskavel_status toskavel_seats_rename(toskavel_seats* seats, int32_t side, const char* name);
toskavel_status toskavel_seats_reorder(toskavel_seats* seats, int32_t side_a, int32_t side_b);

// Turns.
toskavel_status toskavel_seats_activate(toskavel_seats* seats, int32_t side);
toskavel_status toskavel_seats_begin_turn(toskavel_seats* seats, int32_t side);
toskavel_status toskavel_seats_start_game(toskavel_seats* seats);
toskavel_status toskavel_seats_advance_turn(toskavel_seats* seats);
int32_t toskavel_seats_confirm_banner(toskavel_seats* seats);
int32_t toskavel_seats_confirm_banner_event(toskavel_seats* seats, const toskavel_seat_event* event);
int32_t toskavel_seats_dismiss_modals(toskavel_seats* seats);
int32_t toskavel_seats_confirm(toskavel_seats* seats);
toskavel_status toskavel_seats_eliminate(toskavel_seats* seats, int32_t side);
toskavel_status toskavel_seats_resign(toskavel_seats* seats, int32_t side);

// Queries.
int32_t toskavel_seats_active(const toskavel_seats* seats);
int32_t toskavel_seats_is_paused(const toskavel_seats* seats);
int32_t toskavel_seats_pause_prompt_up(const toskavel_seats* seats);
int32_t toskavel_seats_banner_up(const toskavel_seats* seats);
int32_t toskavel_seats_modals_up(const toskavel_seats* seats);
int32_t toskavel_seats_sprites_hidden(const toskavel_seats* seats);
int32_t toskavel_seats_stack_palette_hidden(const toskavel_seats* seats);
int32_t toskavel_seats_is_defeated(const toskavel_seats* seats);
void toskavel_seats_camera_target(const toskavel_seats* seats, uint16_t* x, uint16_t* y);
toskavel_status toskavel_seats_get_seat(const toskavel_seats* seats, int32_t side, toskavel_seat_info* info);
int32_t toskavel_seats_table(const toskavel_seats* seats, toskavel_seat_info* infos, int32_t max);

// Routing of one input event: a toskavel_route_result; side gets the seat.
int32_t toskavel_seats_route(const toskavel_seats* seats, const toskavel_seat_event* event, int32_t* side);

// 1 when every invariant of the model holds.
int32_t toskavel_seats_invariants_ok(const toskavel_seats* seats);

// Bounded copy used for every text the model stores: control bytes and 127
// become '_', always terminated, null gives "".
void toskavel_seats_copy_text(char* dst, uint32_t capacity, const char* src);

// Frees a seat of its person: player, name, device, controller identity,
// connection and the out mark are cleared; the side's name, colour, capital
// and the seat's type stay. For a caller that sets a seat by hand after the
// model refused the change. Null is ignored.
void toskavel_seats_clear_player(toskavel_seat* seat);
