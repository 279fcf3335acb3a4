// The session's side of the hotseat seats: fitting a seats record to a game
// when it is bound, following the game after every turn change, the checks
// of seats against a game, and a new game started from a setup screen's
// result. The seats round follows one rule everywhere: it is the game's turn
// held to 0..65535, the range of the seats record and of its save section,
// so a game past turn 65,535 stays savable.
#pragma once

#include <cstdint>

#include "lib/core/error.h"
#include "lib/game/game.h"
#include "lib/session/newgame_setup.h"
#include "lib/formats/scenario.h"
#include "lib/session/seats.h"

struct toskavel_session;

// 1 when the seats' own invariants hold and, with a game, the seats match
// it: seat 0 unused, round equal to the game's turn (held to 65535), every
// live side's seat in play and every dead side's seat unused or out, the
// current side live, and a phase that fits the current side's seat.
int32_t toskavel_seats_with_game_invariants_ok(const toskavel_seats* seats, const toskavel_game* game);

// Seats for a game played without them, saying who played it: the live
// side s is the computer's at levels[s] (held to 1..3: the computer
// plays a level of 0 as 1) when bit s of
// ai_mask is set, else a person's on keyboard, mouse and touch (hot-seat
// when there are several); seat 0 and dead sides' seats are unused. Each
// seat of sides 1 up is named after the scenario's side record of its
// number (`sides`, nullable: unnamed without records or a record's name),
// and a person's seat takes the side's name as the player's. Each
// live side's seat has its capital, and the current side's turn is begun
// (a person's at the hand-over banner). TOSKAVEL_INVALID for a null game,
// levels or out, or a record the game does not take; *out changes only on
// success.
toskavel_status toskavel_seats_for_game(const toskavel_game* game, const toskavel_sides* sides, uint32_t ai_mask,
                                        const uint8_t levels[8], toskavel_seats* out);

// Seats made by toskavel_seats_for_game when the game began, brought in
// step with the game as it stands now, as bound seats are after every turn:
// a side that died since is out, a capital stays where it was first set,
// the current side's turn is begun. TOSKAVEL_INVALID for a null argument
// or seats the game does not take; *seats changes only on success.
toskavel_status toskavel_seats_follow_game(toskavel_seats* seats, const toskavel_game* game);

// Applies a setup to a game that was just started (turn 1, not yet
// set-up-locked, eight sides, some side alive): the setup's open slots take
// sides, the other sides die, their cities turn neutral and their stacks go;
// the seats (nullable) are rebuilt for the new sides with the current
// side's turn begun. ai_mask_out (nullable) gets bit s for every computer
// side. TOSKAVEL_INVALID for a game or setup that does not qualify or no side mapped; the
// setup check's status; the seats' status when a human cannot be seated.
// Nothing changes on failure.
toskavel_status toskavel_newgame_setup_apply_game(const toskavel_newgame_setup* setup, const toskavel_sides* sides,
                                                  toskavel_game* game, toskavel_seats* seats, uint32_t* ai_mask_out);
// The same on a started, valid session (seats null: the bound seats), then
// a fresh diplomacy and the seats bound. TOSKAVEL_INVALID for an invalid session or a null
// setup.
toskavel_status toskavel_newgame_setup_apply_session(const toskavel_newgame_setup* setup, const toskavel_sides* sides,
                                                     toskavel_session* session, toskavel_seats* seats,
                                                     uint32_t* ai_mask_out);

namespace toskavel_session_internal {

// The seats round for a game turn: the turn held to 0..65535.
int32_t seats_round_of(int32_t turn);
// Fits the bound seats to the game (nothing without seats).
void session_attach_seats_ex(toskavel_session* session, int force_human, int reset_capitals);
// Brings the bound seats in step after a turn change (nothing without seats).
void session_sync_seats_from_game_ex(toskavel_session* session, int force);

}  // namespace toskavel_session_internal
