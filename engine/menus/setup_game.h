// The new-game setup screen's steps that go through the new-game setup
// model: the seats prefilled from the scenario's side records when the
// screen opens, a kept line-up put onto them, and the game started from the
// edited seats. The SDL-free half of the setup screen's run, so that these
// steps are tested without a window; the screen's art is `setup_art`.
#pragma once

#include <cstdint>

#include "lib/core/error.h"
#include "lib/formats/scenario.h"

struct toskavel_seats;
struct toskavel_run_config;
struct toskavel_frontend_session;

// Clears the seats, sets up eight sides and fills them from the side
// records (the first active one human, the others computer lords), with
// hotseat on. A side the scenario lacks is an unused seat that may not be
// left unused (`unused_allowed` 0): nobody can be given it, and the line-up
// kept from the game says by it which sides that game had. The setup
// model's status on failure (the seats are then cleared and set up for
// eight sides).
toskavel_status toskavel_setup_seats_prefill(const toskavel_scenario* scenario, toskavel_seats* seats);

// 1 when the seat is a side the scenario lacks (as the prefill marks it),
// else 0 (also for null seats or a side out of range).
int32_t toskavel_setup_seat_absent(const toskavel_seats* seats, int32_t side);

// Puts a line-up kept from an earlier game (the last-setup file) onto the
// seats slot by slot: each side this scenario has takes who played the same
// slot then (a person with their name, the computer at its strength, or
// nobody), a person keeping the controller they used, which binds again by
// its GUID when the caller registers the connected controllers. A side the
// line-up had no seat for, or one its game lacked (a seat marked as the
// prefill marks it, in a line-up that marks the sides its game had), keeps
// what `seats` shows; a side the scenario lacks stays unused and marked;
// side names, colours and which sides exist stay the scenario's. Humans
// past six become computer lords. Hotseat is on, the controller table
// empty. TOSKAVEL_INVALID (seats untouched) when nobody would be left
// playing, or for null seats; the setup model's status when the scenario's
// side records cannot seat a game.
toskavel_status toskavel_setup_seats_apply_last(const toskavel_scenario* scenario, const toskavel_seats* last,
                                                toskavel_seats* seats);

enum toskavel_setup_start_failure : int32_t {
    TOSKAVEL_SETUP_STARTED = 0,
    TOSKAVEL_SETUP_NO_SETUP = 1,  // the seats do not make a new game's setup
    TOSKAVEL_SETUP_NO_GAME = 2,   // the session did not open
};

// Builds the new game's setup from the seats against the scenario's side
// records, closes the scenario, and opens the session with the run
// configuration's scenario folder, seed (1 for 0), starting gold (100 for
// 0), computer strength, data root, rules and, when a preset was loaded,
// its switches. `*failure` says which step failed; the status is that
// step's.
toskavel_status toskavel_setup_open_game(toskavel_scenario_owner& scenario, toskavel_seats* seats,
                                         const toskavel_run_config* config, toskavel_frontend_session* fs,
                                         int32_t* failure);
