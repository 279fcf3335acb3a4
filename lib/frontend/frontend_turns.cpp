// The front-end session's turn flow: the computer plays its sides between
// two human turns, the hotseat seats are bound and kept in step with the
// computer-side mask in both directions, and the session notices when no
// human can play any more.
#include <algorithm>
#include <cstring>

#include "lib/frontend/frontend_internal.h"

namespace {

// Side 0 never takes a turn here: only sides 1 to side_count - 1 are played, so with side_count 4
// the playable sides are 1, 2 and 3.
bool playable(const toskavel_frontend_session* fs, int32_t side) {
    return side >= 1 && side < fs->session.game.side_count;
}

// Ends the current side's turn through the game session and latches any winner. The next side's
// turn is begun only when nobody has won and that side is playable, so a decided game never opens
// another turn.
int32_t finish_turn_step(toskavel_frontend_session* fs) {
    const int32_t winner = toskavel_session_end_turn(&fs->session);
    frontend_note_winner(fs);
    if (winner < 0 && playable(fs, fs->session.game.current_side)) toskavel_game_begin_turn(&fs->session.game);
    return winner;
}

// The path scratch is lent to the computer player, which is why a kept flood does not outlive a
// computer turn. The report is filled but not read; the level comes from frontend_side_ai_level
// for the side about to move.
int32_t step_ai_side(toskavel_frontend_session* fs) {
    toskavel_ai_report report{};
    toskavel_path_scratch* scratch = frontend_lend_path_scratch(fs);
    const uint32_t level = frontend_side_ai_level(fs, fs->session.game.current_side);
    toskavel_session_ai_turn(&fs->session, static_cast<int32_t>(level), nullptr, scratch, &report);
    return finish_turn_step(fs);
}

bool seats_in_range(const toskavel_seats* seats, int32_t side) {
    return side >= 0 && side < seats->side_count && side < TOSKAVEL_SEATS_MAX;
}

bool side_alive(const toskavel_frontend_session* fs, int32_t side) {
    return side >= 0 && side < fs->session.game.side_count && side < TOSKAVEL_GAME_SIDES &&
           fs->session.game.sides[side].alive != 0;
}

// Ending a turn or resigning is refused while the game is lost for the humans, paused, or has the
// hand-over banner or modals up.
bool frontend_turn_input_blocked(const toskavel_frontend_session* fs) {
    return fs->defeated || toskavel_frontend_session_is_paused(fs) || toskavel_frontend_session_banner_up(fs) ||
           toskavel_frontend_session_modals_up(fs);
}

}  // namespace

// Latches the first winner the game names. Later calls return at once, so fs->winner keeps that
// side even if the game state changes afterwards.
void frontend_note_winner(toskavel_frontend_session* fs) {
    if (fs->decided) return;
    const int32_t winner = toskavel_game_winner(&fs->session.game);
    if (winner < 0) return;
    fs->decided = 1;
    fs->winner = winner;
}

// Confirms until the seats report nothing more to confirm, clearing whatever binding put up.
void frontend_settle_decided(toskavel_frontend_session* fs) {
    toskavel_seats* seats = fs->session.seats;
    if (!fs->decided || fs->defeated || !seats) return;
    // Binding the seats puts the hand-over banner up for the side whose
    // turn it is; in a decided game no turn is handed over.
    while (toskavel_seats_confirm(seats)) {}
}

int32_t toskavel_frontend_session_winner(const toskavel_frontend_session* fs) {
    return fs && fs->open && fs->decided ? fs->winner : -1;
}

// Precedence when setup levels are in play: first a computer seat's own non-zero level, then the
// setup's side_ai_level, then the global level. Example: ai_level 0, seats with setup_applied,
// seat 3 a computer at level 2: side 3 plays at 2. With ai_level 1 and no setup levels, every side
// plays at 1.
uint32_t frontend_side_ai_level(const toskavel_frontend_session* fs, int32_t side) {
    const toskavel_seats* seats = fs->session.seats;
    if (!fs->ai_levels_from_setup && (!seats || !seats->setup_applied || fs->ai_level != 0)) return fs->ai_level;
    if (seats && side >= 1 && side < seats->side_count && side < TOSKAVEL_SEATS_MAX &&
        seats->seats[side].type == TOSKAVEL_SEAT_AI && seats->seats[side].ai_level != 0)
        return seats->seats[side].ai_level;
    if (side >= 1 && side <= 7 && fs->side_ai_level[side] != 0) return fs->side_ai_level[side];
    return fs->ai_level;
}

// Bound seats decide when they cover the side; only then does the mask count. Sides 32 and above
// have no mask bit and read as human without seats.
int32_t is_side_ai(const toskavel_frontend_session* fs, int32_t side) {
    if (side < 0 || side >= fs->session.game.side_count) return 0;
    const toskavel_seats* seats = fs->session.seats;
    if (seats && seats_in_range(seats, side)) return seats->seats[side].type == TOSKAVEL_SEAT_AI ? 1 : 0;
    return side < 32 && ((fs->ai_mask >> side) & 1u) ? 1 : 0;
}

int32_t frontend_has_active_human(const toskavel_frontend_session* fs) {
    for (int32_t s = 1; s < fs->session.game.side_count; ++s)
        if (side_alive(fs, s) && !is_side_ai(fs, s)) return 1;
    return 0;
}

// With seats, defeat is what the seats say. Without seats, it is the lack of any live human side,
// checked only when require_human is set, so a game meant to be all computer is not ended by it.
void frontend_check_defeat_ex(toskavel_frontend_session* fs, bool require_human) {
    if (!fs->open) return;
    if (fs->session.seats) {
        if (toskavel_seats_is_defeated(fs->session.seats)) fs->defeated = 1;
    } else if (require_human && !frontend_has_active_human(fs)) {
        fs->defeated = 1;
    }
}

void frontend_center_on_camera(toskavel_frontend_session* fs) {
    const toskavel_seats* seats = fs->session.seats;
    if (!seats || !fs->render.map) return;
    toskavel_map_view_center_on_tile(&fs->map_view, fs->render.map, seats->camera_x, seats->camera_y);
}

// Stamps the seats' round as the game turn clamped to the seats' range. The view is centred on the
// stored camera only when the side now playing is a person.
void frontend_activate_current_side(toskavel_frontend_session* fs) {
    toskavel_seats* seats = fs->session.seats;
    // A decided game hands no turn over: no banner goes up for anyone.
    if (!fs->open || fs->defeated || fs->decided || !seats) return;
    if (toskavel_seats_is_defeated(seats)) {
        fs->defeated = 1;
        return;
    }
    const int32_t s = fs->session.game.current_side;
    if (!playable(fs, s) || !seats_in_range(seats, s)) return;
    toskavel_seats_begin_turn(seats, s);
    seats->round = std::clamp(fs->session.game.turn, 0, TOSKAVEL_SEATS_ROUND_MAX);
    if (seats->seats[s].type == TOSKAVEL_SEAT_HUMAN) frontend_center_on_camera(fs);
}

// Rebuilds the computer mask from the seats for sides 1 to 31, leaving side 0's bit clear, and
// marks it valid so the session plays those sides by itself.
void frontend_sync_ai_mask_from_seats(toskavel_frontend_session* fs) {
    const toskavel_seats* seats = fs->session.seats;
    if (!seats) return;
    uint32_t mask = 0;
    for (int32_t s = 1; s < fs->session.game.side_count && s < 32; ++s)
        if (seats_in_range(seats, s) && seats->seats[s].type == TOSKAVEL_SEAT_AI) mask |= 1u << s;
    fs->ai_mask = mask;
    fs->ai_mask_valid = 1;
}

// Reshapes the seats to the mask in two passes. First, dead sides become unused, and sides the
// mask hands to the computer become computer seats, with any person on them set aside. Second,
// each remaining non-human side takes the set-aside people in order, else a fresh human seat.
void frontend_apply_ai_mask_to_seats(toskavel_frontend_session* fs, uint32_t mask) {
    toskavel_seats* seats = fs->session.seats;
    if (!seats) return;
    toskavel_session_attach_seats(&fs->session, seats);
    seats->defeated = 0;
    seats->game_bound = 0;
    toskavel_seats_activate(seats, -1);
    seats->phase = TOSKAVEL_PHASE_IDLE;
    seats->banner_up = 0;
    seats->modals_up = 0;
    seats->sprites_hidden = 0;
    seats->stack_palette_hidden = 0;
    seats->pending_ai = -1;

    // Example: mask bit 2 set, side 2 a person, side 3 a computer whose bit is clear. The person
    // from side 2 moves to side 3, keeping side 3's name, colour and capital.
    const int32_t limit = std::min({fs->session.game.side_count, seats->side_count, TOSKAVEL_SEATS_MAX});
    bool any_alive = false;
    for (int32_t s = 1; s < limit; ++s) any_alive = any_alive || side_alive(fs, s);
    auto wants_ai = [&](int32_t s) { return s < 32 && ((mask >> s) & 1u) != 0; };

    toskavel_seat saved[TOSKAVEL_SEATS_MAX];
    int32_t saved_count = 0;
    for (int32_t s = 1; s < limit; ++s) {
        toskavel_seat& seat = seats->seats[s];
        // Dead sides are made unused only while some side lives, so a game with no live side keeps
        // its seats as they are.
        if (any_alive && !side_alive(fs, s)) {
            seat.unused_allowed = 1;
            if (toskavel_seats_set_unused(seats, s) != TOSKAVEL_OK) {
                // Made unused by hand: the fields the seats invariants tie
                // to a human go too.
                toskavel_seats_clear_player(&seat);
                seat.type = TOSKAVEL_SEAT_UNUSED;
            }
            continue;
        }
        if (!wants_ai(s)) continue;
        // The person is copied before set_ai clears the seat's player fields, so the second pass
        // can move them intact.
        if (seat.type == TOSKAVEL_SEAT_HUMAN) saved[saved_count++] = seat;
        seat.out = 0;
        if (seat.type != TOSKAVEL_SEAT_AI && toskavel_seats_set_ai(seats, s, 1) != TOSKAVEL_OK) {
            toskavel_seats_clear_player(&seat);
            seat.type = TOSKAVEL_SEAT_AI;
            seat.ai_level = 1;
        }
    }
    int32_t next = 0;
    for (int32_t s = 1; s < limit; ++s) {
        if (any_alive && !side_alive(fs, s)) continue;
        toskavel_seat& seat = seats->seats[s];
        if (wants_ai(s) || seat.type == TOSKAVEL_SEAT_HUMAN) continue;
        if (next < saved_count) {
            // The person moves here; the side's own name, colour and
            // capital stay with the side.
            const toskavel_seat own = seat;
            seat = saved[next++];
            std::memcpy(seat.side_name, own.side_name, sizeof seat.side_name);
            seat.colour = own.colour;
            seat.unused_allowed = own.unused_allowed;
            seat.has_capital = own.has_capital;
            seat.capital_x = own.capital_x;
            seat.capital_y = own.capital_y;
            seat.type = TOSKAVEL_SEAT_HUMAN;
            seat.out = 0;
            continue;
        }
        seat.out = 0;
        // When assign_human refuses, the seat still becomes human through set_human.
        if (toskavel_seats_assign_human(seats, s, nullptr, -1, TOSKAVEL_PAD_KMT) != TOSKAVEL_OK)
            toskavel_seats_set_human(seats, s);
    }
    // The seats are attached again after the edits so the session sees the reshaped seats, and the
    // mask is rebuilt from them.
    toskavel_session_attach_seats(&fs->session, seats);
    frontend_sync_ai_mask_from_seats(fs);
}

// Plays consecutive computer sides until a person's or an unplayable side comes up, or a side
// already played in this call comes round again. `already` marks the side that just ended.
// Example: already 1, sides 2 and 3 computer, side 4 human: plays 2 and 3, then returns false.
// True means a winner, defeat or no current side stopped it.
bool frontend_play_computer_sides(toskavel_frontend_session* fs, int32_t already, bool require_human, int32_t* winner) {
    uint32_t stepped = already >= 0 && already < 32 ? 1u << already : 0u;
    *winner = -1;
    for (;;) {
        const int32_t s = fs->session.game.current_side;
        if (!playable(fs, s) || s >= 32 || !is_side_ai(fs, s) || ((stepped >> s) & 1u)) return false;
        stepped |= 1u << s;
        const int32_t w = step_ai_side(fs);
        frontend_check_defeat_ex(fs, require_human);
        if (fs->defeated || w >= 0) {
            *winner = w;
            return true;
        }
        if (fs->session.game.current_side < 0) return true;
    }
}

// Rebinding always clears the defeat flag first. The computer plays up to the next human turn only
// while a live human exists and nobody has won. When that play ends the game or its turn flow, the
// side is not activated.
void toskavel_frontend_session_attach_seats(toskavel_frontend_session* fs, toskavel_seats* seats) {
    if (!fs) return;
    fs->defeated = 0;
    toskavel_session_attach_seats(&fs->session, seats);
    if (!seats || !fs->open) return;
    frontend_sync_ai_mask_from_seats(fs);
    if (toskavel_seats_is_defeated(seats)) {
        fs->defeated = 1;
        return;
    }
    frontend_settle_decided(fs);
    if (frontend_has_active_human(fs) && toskavel_game_winner(&fs->session.game) < 0) {
        int32_t winner = -1;
        if (frontend_play_computer_sides(fs, -1, false, &winner)) return;
    }
    frontend_activate_current_side(fs);
}

// A decided game returns its winner again without playing. If the ending side is a computer (with
// seats it may be one now), defeat is judged only when a live human exists, so a game that is all
// computer is not ended as a defeat.
int32_t toskavel_frontend_session_end_turn(toskavel_frontend_session* fs) {
    if (!fs || !fs->open || frontend_turn_input_blocked(fs)) return -1;
    if (fs->decided) return fs->winner;
    if (fs->session.seats) frontend_sync_ai_mask_from_seats(fs);
    const int32_t s = fs->session.game.current_side;
    if (!playable(fs, s)) return -1;

    bool require_human = true;
    int32_t winner = -1;
    if (is_side_ai(fs, s)) {
        require_human = frontend_has_active_human(fs) != 0;
        winner = step_ai_side(fs);
    } else {
        winner = finish_turn_step(fs);
    }
    frontend_check_defeat_ex(fs, require_human);
    if (fs->defeated) return -1;

    if (winner < 0) {
        // Without a valid mask the session does not play computer sides itself; it only hands the
        // turn to the next side.
        if (!fs->ai_mask_valid) {
            if (fs->session.game.current_side >= 1) frontend_activate_current_side(fs);
            return -1;
        }
        if (fs->session.game.current_side < 0) return -1;
        if (!frontend_play_computer_sides(fs, s, require_human, &winner)) {
            frontend_activate_current_side(fs);
            return -1;
        }
        if (fs->defeated || winner < 0) return -1;
    }
    // Reached only with a winner, so the view centres on the active seat's camera when the game
    // ends.
    const toskavel_seats* seats = fs->session.seats;
    if (seats && seats->active >= 0) frontend_center_on_camera(fs);
    return winner;
}

// Only a live human side whose turn it is may resign, and only outside a decided or blocked game.
toskavel_status toskavel_frontend_session_resign(toskavel_frontend_session* fs) {
    if (!fs || !fs->open || frontend_turn_input_blocked(fs) || fs->decided) return TOSKAVEL_INVALID;
    if (fs->session.seats) frontend_sync_ai_mask_from_seats(fs);
    const int32_t s = fs->session.game.current_side;
    if (!playable(fs, s) || !side_alive(fs, s) || is_side_ai(fs, s)) return TOSKAVEL_INVALID;
    const toskavel_status st = toskavel_session_resign(&fs->session);
    if (st != TOSKAVEL_OK) return st;
    frontend_note_winner(fs);
    frontend_check_defeat_ex(fs, true);
    if (fs->defeated) return TOSKAVEL_OK;
    // After the resignation the next side's turn is begun and computer sides are played through. s
    // is passed as already, so the resigned side is never stepped in that call.
    if (toskavel_game_winner(&fs->session.game) < 0 && playable(fs, fs->session.game.current_side)) {
        toskavel_game_begin_turn(&fs->session.game);
        if (fs->ai_mask_valid) {
            int32_t winner = -1;
            if (frontend_play_computer_sides(fs, s, true, &winner)) return TOSKAVEL_OK;
        }
    }
    frontend_activate_current_side(fs);
    return TOSKAVEL_OK;
}
