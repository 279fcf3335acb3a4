// Who plays which side of a scenario before a game exists: eight slots, one
// per SIDES.DAT record 0..7, each closed, human or computer at one of three
// strengths, with side and player names and the controller of a human. It is
// filled from the scenario, edited slot by slot, turned into the seats the
// setup screen edits and back, and finally handed to the session that starts
// the game.
#pragma once

#include <cstdint>

#include "lib/core/error.h"
#include "lib/formats/scenario.h"
#include "lib/session/seats.h"

constexpr uint32_t TOSKAVEL_SETUP_SLOTS = 8;
constexpr uint32_t TOSKAVEL_SETUP_MAX_HUMANS = 6;

enum toskavel_slot_kind : uint32_t {
    TOSKAVEL_SLOT_CLOSED = 0,
    TOSKAVEL_SLOT_HUMAN = 1,
    TOSKAVEL_SLOT_AI_KNIGHT = 2,
    TOSKAVEL_SLOT_AI_LORD = 3,
    TOSKAVEL_SLOT_AI_OVERLORD = 4,
};

struct toskavel_newgame_setup {
    uint8_t present[TOSKAVEL_SETUP_SLOTS];  // 1 when the slot's SIDES.DAT record is active
    uint32_t kind[TOSKAVEL_SETUP_SLOTS];    // toskavel_slot_kind
    uint32_t slot[TOSKAVEL_SETUP_SLOTS];    // slot i holds i
    char side_name[TOSKAVEL_SETUP_SLOTS][32];
    char player_name[TOSKAVEL_SETUP_SLOTS][32];  // empty: the side name is used
    int32_t pad[TOSKAVEL_SETUP_SLOTS];           // controller instance, or -2 for keyboard/mouse/touch
    uint32_t mode;                               // how the kinds were first chosen, 0..2
};

// Fills the whole setup from the scenario's side records. Mode 0: the first
// active record is human, the rest AI lord; mode 1: by each record's third
// word (signed); mode 2: by its second word. At most six humans; a further
// human record becomes AI lord. TOSKAVEL_INVALID for a null setup or side view, a view
// without data, a mode above 2, or fewer than 2 active records among 0..7.
toskavel_status toskavel_newgame_setup_init(toskavel_newgame_setup* setup, const toskavel_sides* sides, uint32_t mode);

// TOSKAVEL_INVALID for a slot above 7, a kind above 4, or a non-zero kind on a slot whose
// record is not active.
toskavel_status toskavel_newgame_setup_set_slot(toskavel_newgame_setup* setup, uint32_t slot, uint32_t kind);

// Moves a present slot one step along human, knight, lord, overlord, closed,
// human (backward for a negative direction).
toskavel_status toskavel_newgame_setup_cycle_slot(toskavel_newgame_setup* setup, uint32_t slot, int32_t direction);

// 0 when the setup is consistent (and matches the side records when given).
toskavel_status toskavel_newgame_setup_validate(const toskavel_newgame_setup* setup, const toskavel_sides* sides);

// Builds a fresh seats record from the setup, keeping the controllers the
// caller's record has registered. TOSKAVEL_INVALID for a null or game-bound seats record or
// an invalid setup; TOSKAVEL_OVERRUN when a controller cannot be registered. ai_mask
// (optional) gets bit i for every computer slot i. Both outputs are written
// only on success.
toskavel_status toskavel_newgame_setup_apply_seats(const toskavel_newgame_setup* setup, const toskavel_sides* sides,
                                                   toskavel_seats* seats, uint32_t* ai_mask);

// Builds a setup from seats: only slots whose record is active take their
// seat. TOSKAVEL_INVALID for null arguments or a result that does not validate against
// sides (so always without side records). setup is written only on success.
toskavel_status toskavel_newgame_setup_from_seats(const toskavel_seats* seats, const toskavel_sides* sides,
                                                  toskavel_newgame_setup* setup);

// The fixed colour of a slot: the slot itself for 0..7, else -1.
int32_t toskavel_slot_fixed_colour(int32_t slot);
