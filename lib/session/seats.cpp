/*
 * Keeps the seat table of a match and moves it through setup, turns and the end of the game: which
 * side is human, AI or unused, each human's player number and input device, the connected
 * controllers, and whose turn it is along with the phase flags the screen reads. Public calls that
 * change more than one field run inside transact, which snapshots the whole record and puts it
 * back when the call refuses. A turn runs start_game or advance_turn, then begin_turn (BANNER for
 * a human, AI_TURN for an AI), then confirm_banner to MODALS and dismiss_modals to PLAYING;
 * eliminate and resign can end in GAME_OVER. Controllers enter the pads table through pad_added,
 * which also rebinds seats waiting for that guid and serial, while claims and binds attach pads to
 * seats and route decides what each input event may do. toskavel_seats_invariants_ok states the
 * rules the other calls keep, and game_bound narrows what may change once set.
 */
#include "lib/session/seats.h"

#include <cstring>

#include "lib/session/seats_internal.h"

namespace {

using Seats = toskavel_seats;
using namespace toskavel_seats_internal;

bool is_human(const toskavel_seat& seat) { return seat.type == TOSKAVEL_SEAT_HUMAN; }
bool is_alive_human(const toskavel_seat& seat) { return seat.type == TOSKAVEL_SEAT_HUMAN && !seat.out; }

// Either flag counts as finished, so a record whose defeated flag and phase disagree is still
// treated as after defeat.
bool after_defeat(const Seats* s) { return s->defeated || s->phase == TOSKAVEL_PHASE_GAME_OVER; }

// Only the active seat can be paused: activate_seat and missing_pad_conn set PAUSED on a
// controller seat that holds the turn without a pad.
bool is_paused(const Seats* s) {
    return seat_in_range(s, s->active) && s->seats[s->active].conn == TOSKAVEL_CONN_PAUSED;
}

bool running_ai(const Seats* s, int32_t side) { return s->phase == TOSKAVEL_PHASE_AI_TURN && s->pending_ai == side; }

// A table with no humans at all is not counted, so an all-AI table never reaches game over through
// this test.
bool humans_all_dead(const Seats* s) { return count_humans(s, false) > 0 && count_humans(s, true) == 0; }

uint32_t player_limit(const Seats* s) { return s->hotseat ? 8u : 6u; }

// Returns the smallest player number up to the limit that no human holds, or 0 when all are taken.
// Example: players 1, 2 and 4 taken without hotseat gives 3.
uint32_t lowest_free_player(const Seats* s) {
    bool taken[9] = {};
    for (int32_t i = 0; i < s->side_count; ++i)
        if (is_human(s->seats[i]) && s->seats[i].player >= 1 && s->seats[i].player <= 8)
            taken[s->seats[i].player] = true;
    for (uint32_t p = 1; p <= player_limit(s); ++p)
        if (!taken[p]) return p;
    return 0;
}

// Index of the pads entry in use for this instance, or -1 for a negative or unknown one.
int32_t pad_entry(const Seats* s, int32_t instance) {
    if (instance < 0) return -1;
    for (int32_t i = 0; i < TOSKAVEL_SEATS_PADS; ++i)
        if (s->pads[i].in_use && s->pads[i].instance == instance) return i;
    return -1;
}

void bump_round(Seats* s) {
    // The round stops at TOSKAVEL_SEATS_ROUND_MAX instead of leaving the range invariants_ok
    // allows.
    if (s->round < TOSKAVEL_SEATS_ROUND_MAX) ++s->round;
}

void round_at_least_one(Seats* s) {
    if (s->round < 1) s->round = 1;
}

// A controller seat that lost its pad is paused while active, waiting otherwise.
uint32_t missing_pad_conn(const Seats* s, int32_t side) {
    // invariants_ok demands exactly this value for a live controller seat with no pad, so it must
    // follow every change of active, as deactivate and activate_seat make sure.
    return s->active == side ? TOSKAVEL_CONN_PAUSED : TOSKAVEL_CONN_WAITING;
}

void deactivate(Seats* s) {
    int32_t old = s->active;
    // The leaving seat goes from PAUSED to WAITING, since only the active seat may be paused.
    if (seat_in_range(s, old) && s->seats[old].conn == TOSKAVEL_CONN_PAUSED) s->seats[old].conn = TOSKAVEL_CONN_WAITING;
    s->active = -1;
    // Leaving a human turn phase drops to IDLE; AI_TURN and GAME_OVER keep their phase and flags.
    if (s->phase >= TOSKAVEL_PHASE_BANNER && s->phase <= TOSKAVEL_PHASE_PLAYING)
        set_phase_flags(s, TOSKAVEL_PHASE_IDLE);
}

// Activation without the bound-record rule, for the operations that move
// the turn themselves.
toskavel_status activate_seat(Seats* s, int32_t side) {
    if (side == -1) {
        deactivate(s);
        return TOSKAVEL_OK;
    }
    if (!seat_in_range(s, side) || !is_alive_human(s->seats[side])) return TOSKAVEL_INVALID;
    int32_t old = s->active;
    if (old != side && seat_in_range(s, old) && s->seats[old].conn == TOSKAVEL_CONN_PAUSED)
        s->seats[old].conn = TOSKAVEL_CONN_WAITING;
    s->active = side;
    toskavel_seat& seat = s->seats[side];
    // A controller seat whose pad is gone pauses the moment it becomes active.
    if (seat.device == TOSKAVEL_DEVICE_PAD && seat.pad == TOSKAVEL_PAD_NONE) seat.conn = TOSKAVEL_CONN_PAUSED;
    // From IDLE or AI_TURN the turn goes straight to PLAYING and any pending AI is dropped; BANNER
    // and MODALS stay as they are.
    if (s->phase == TOSKAVEL_PHASE_IDLE || s->phase == TOSKAVEL_PHASE_AI_TURN) {
        s->pending_ai = -1;
        set_phase_flags(s, TOSKAVEL_PHASE_PLAYING);
    }
    return TOSKAVEL_OK;
}

// Deactivates first, so its IDLE fallback is overwritten by GAME_OVER, and makes the finished game
// show round 1 or later.
void enter_game_over(Seats* s) {
    deactivate(s);
    s->pending_ai = -1;
    round_at_least_one(s);
    set_phase_flags(s, TOSKAVEL_PHASE_GAME_OVER);
}

void bind_pad(Seats* s, int32_t side, int32_t instance, const char* guid, const char* serial) {
    // Outside hotseat one pad serves one live human: any other seat holding this instance loses it
    // and waits, or pauses if it holds the turn. In hotseat seats may share a pad.
    if (!s->hotseat) {
        for (int32_t i = 0; i < s->side_count; ++i) {
            toskavel_seat& other = s->seats[i];
            if (i != side && is_alive_human(other) && other.device == TOSKAVEL_DEVICE_PAD && other.pad == instance) {
                other.pad = TOSKAVEL_PAD_NONE;
                other.conn = missing_pad_conn(s, i);
            }
        }
    }
    toskavel_seat& seat = s->seats[side];
    // Copy through a temporary: guid and serial may point into this seat.
    char g[33], ser[32];
    toskavel_seats_copy_text(g, sizeof g, guid);
    toskavel_seats_copy_text(ser, sizeof ser, serial);
    seat.device = TOSKAVEL_DEVICE_PAD;
    seat.pad = instance;
    std::memcpy(seat.guid, g, sizeof g);
    std::memcpy(seat.serial, ser, sizeof ser);
    seat.conn = TOSKAVEL_CONN_OK;
}

// Moves a seat to KMT, forgetting any pad identity, and marks it connected.
void bind_kmt(toskavel_seat& seat) {
    seat.device = TOSKAVEL_DEVICE_KMT;
    seat.pad = TOSKAVEL_PAD_KMT;
    seat.guid[0] = '\0';
    seat.serial[0] = '\0';
    seat.conn = TOSKAVEL_CONN_OK;
}

// True when a live human controller seat already holds this instance; eliminated seats do not
// count.
bool pad_bound_to_human(const Seats* s, int32_t instance) {
    for (int32_t i = 0; i < s->side_count; ++i) {
        const toskavel_seat& seat = s->seats[i];
        if (is_alive_human(seat) && seat.device == TOSKAVEL_DEVICE_PAD && seat.pad == instance) return true;
    }
    return false;
}

// Shared refusals of set_human, set_unused and assign_human (set_ai has its own).
bool change_refused(const Seats* s, int32_t side, bool check_running_ai) {
    if (!seat_in_range(s, side) || after_defeat(s)) return true;
    // With check_running_ai, the side whose AI turn is running cannot be changed.
    return check_running_ai && running_ai(s, side);
}

// Once game_bound is set, side 0, unused seats and eliminated seats may not become human, nor AI
// through set_ai.
bool bound_refuses_human(const Seats* s, int32_t side) {
    if (!s->game_bound) return false;
    const toskavel_seat& seat = s->seats[side];
    return side == 0 || seat.type == TOSKAVEL_SEAT_UNUSED || seat.out;
}

// Runs an operation on the record and puts the record back as it was when
// the operation refuses, so a refusal never leaves half a change behind.
template <typename Fn>
toskavel_status transact(Seats* s, Fn&& fn) {
    if (!s) return TOSKAVEL_INVALID;
    Seats saved;
    // The snapshot covers the whole record, pads table and counters included, so any partial
    // change fn made is undone.
    std::memcpy(&saved, s, sizeof saved);
    toskavel_status st = fn(s);
    if (st != TOSKAVEL_OK) std::memcpy(s, &saved, sizeof saved);
    return st;
}

// Records a new pad in the first free pads entry, stamped with the next arrival number, then
// rebinds at most one waiting seat to it, or more in hotseat. A known instance keeps its entry and
// stored identity.
toskavel_status pad_added(Seats* s, int32_t instance, const char* guid, const char* serial, int32_t* side_out) {
    if (side_out) *side_out = -1;
    if (instance < 0) return TOSKAVEL_INVALID;
    char g[33], ser[32];
    toskavel_seats_copy_text(g, sizeof g, guid);
    toskavel_seats_copy_text(ser, sizeof ser, serial);
    if (pad_entry(s, instance) < 0) {
        int32_t free_entry = -1;
        for (int32_t i = 0; i < TOSKAVEL_SEATS_PADS && free_entry < 0; ++i)
            if (!s->pads[i].in_use) free_entry = i;
        // A full pads table refuses with OVERRUN before anything has changed.
        if (free_entry < 0) return TOSKAVEL_OVERRUN;
        toskavel_pad& p = s->pads[free_entry];
        p.instance = instance;
        p.in_use = 1;
        p.arrival = s->next_arrival++;
        std::memcpy(p.guid, g, sizeof g);
        std::memcpy(p.serial, ser, sizeof ser);
    }

    int32_t active_serial = -1, first_serial = -1, guid_only_count = 0, first_guid_only = -1, active_guid_only = -1;
    for (int32_t i = 0; i < s->side_count; ++i) {
        const toskavel_seat& seat = s->seats[i];
        // Candidates are live human controller seats waiting with no pad and the same guid.
        if (!is_alive_human(seat) || seat.device != TOSKAVEL_DEVICE_PAD || seat.pad != TOSKAVEL_PAD_NONE) continue;
        if (std::strcmp(seat.guid, g) != 0) continue;
        // When both seat and pad know a serial it must match; if either lacks one the seat is a
        // guid-only candidate.
        if (seat.serial[0] && ser[0]) {
            if (std::strcmp(seat.serial, ser) != 0) continue;
            // A serial match on the active seat wins at once.
            if (i == s->active) {
                active_serial = i;
                break;
            }
            if (first_serial < 0) first_serial = i;
        } else {
            ++guid_only_count;
            if (first_guid_only < 0) first_guid_only = i;
            if (i == s->active) active_guid_only = i;
        }
    }
    int32_t chosen = -1;
    // Priority: active serial match, first serial match, active guid-only seat, the single
    // guid-only seat, then with hotseat the first of several. Example: two waiting seats share a
    // guid, no serials, hotseat off: neither is rebound and the pad waits for a claim.
    if (active_serial >= 0)
        chosen = active_serial;
    else if (first_serial >= 0)
        chosen = first_serial;
    else if (active_guid_only >= 0)
        chosen = active_guid_only;
    else if (guid_only_count == 1)
        chosen = first_guid_only;
    else if (guid_only_count > 1 && s->hotseat)
        chosen = first_guid_only;
    // No match is still success: the pad stays in the table for a later claim.
    if (chosen < 0) return TOSKAVEL_OK;

    s->seats[chosen].pad = instance;
    s->seats[chosen].conn = TOSKAVEL_CONN_OK;
    if (side_out) *side_out = chosen;
    // In hotseat every other waiting seat with the same guid and serial shares the pad too.
    if (s->hotseat) {
        const toskavel_seat& c = s->seats[chosen];
        for (int32_t i = 0; i < s->side_count; ++i) {
            toskavel_seat& seat = s->seats[i];
            if (i == chosen || !is_alive_human(seat) || seat.device != TOSKAVEL_DEVICE_PAD ||
                seat.pad != TOSKAVEL_PAD_NONE)
                continue;
            if (std::strcmp(seat.guid, c.guid) == 0 && std::strcmp(seat.serial, c.serial) == 0) {
                seat.pad = instance;
                seat.conn = TOSKAVEL_CONN_OK;
            }
        }
    }
    return TOSKAVEL_OK;
}

toskavel_status begin_turn(Seats* s, int32_t side) {
    if (!seat_in_range(s, side) || after_defeat(s)) return TOSKAVEL_INVALID;
    // In a bound game only the active side or the pending AI can begin a turn.
    if (s->game_bound && side != s->active && side != s->pending_ai) return TOSKAVEL_INVALID;
    if (humans_all_dead(s)) return TOSKAVEL_INVALID;
    toskavel_seat& seat = s->seats[side];
    if (seat.type == TOSKAVEL_SEAT_UNUSED || seat.out) return TOSKAVEL_INVALID;
    round_at_least_one(s);
    // An AI turn leaves no active human and records the AI in pending_ai.
    if (seat.type == TOSKAVEL_SEAT_AI) {
        deactivate(s);
        s->pending_ai = side;
        set_phase_flags(s, TOSKAVEL_PHASE_AI_TURN);
        return TOSKAVEL_OK;
    }
    // activate_seat may set PLAYING, which BANNER then overrides. The camera moves to the stored
    // capital coordinates whether or not has_capital is set.
    if (activate_seat(s, side) != TOSKAVEL_OK) return TOSKAVEL_INVALID;
    s->pending_ai = -1;
    s->camera_x = seat.capital_x;
    s->camera_y = seat.capital_y;
    set_phase_flags(s, TOSKAVEL_PHASE_BANNER);
    return TOSKAVEL_OK;
}

// Refused in a bound game or without live humans. Resets round to 1, counts AI sides met before
// the first live human as played turns, and gives that human the turn. Example: AI, unused, AI,
// human gives ai_turns 2 and begin_turn(3).
toskavel_status start_game(Seats* s) {
    if (after_defeat(s) || s->game_bound || count_humans(s, true) == 0) return TOSKAVEL_INVALID;
    s->round = 1;
    s->ai_turns = 0;
    s->pending_ai = -1;
    for (int32_t i = 0; i < s->side_count; ++i) {
        const toskavel_seat& seat = s->seats[i];
        if (seat.out || seat.type == TOSKAVEL_SEAT_UNUSED) continue;
        if (seat.type == TOSKAVEL_SEAT_AI) {
            ++s->ai_turns;
            continue;
        }
        return begin_turn(s, i);
    }
    return TOSKAVEL_INVALID;
}

toskavel_status advance_turn(Seats* s) {
    if (after_defeat(s) || s->game_bound || is_paused(s)) return TOSKAVEL_INVALID;
    // With no live human left, a table that had humans ends in GAME_OVER; an all-AI table is
    // refused.
    if (count_humans(s, true) == 0) {
        if (count_humans(s, false) == 0) return TOSKAVEL_INVALID;
        enter_game_over(s);
        return TOSKAVEL_OK;
    }
    int32_t current = -1;
    if (s->phase == TOSKAVEL_PHASE_IDLE) return start_game(s);
    if (s->phase == TOSKAVEL_PHASE_AI_TURN) {
        // The finishing AI is pending_ai if that still names an AI seat, otherwise the first live
        // AI; with none, start_game runs instead.
        if (seat_in_range(s, s->pending_ai) && s->seats[s->pending_ai].type == TOSKAVEL_SEAT_AI) {
            current = s->pending_ai;
        } else {
            for (int32_t i = 0; i < s->side_count && current < 0; ++i)
                if (s->seats[i].type == TOSKAVEL_SEAT_AI && !s->seats[i].out) current = i;
            if (current < 0) return start_game(s);
        }
        round_at_least_one(s);
        // The finishing AI's own turn is counted unless it has been eliminated.
        if (!s->seats[current].out) ++s->ai_turns;
    } else {
        current = s->active;
        if (current < 0) return start_game(s);
    }
    // Sides are walked from the one after current, wrapping; each pass over side 0 bumps the round
    // and each live AI passed counts a turn. Example: 4 sides, current 2: visits 3, 0 (round+1),
    // 1, and 2 last.
    for (int32_t k = 1; k <= s->side_count; ++k) {
        int32_t side = (current + k) % s->side_count;
        if (side == 0) bump_round(s);
        const toskavel_seat& seat = s->seats[side];
        if (seat.type == TOSKAVEL_SEAT_UNUSED || seat.out) continue;
        if (seat.type == TOSKAVEL_SEAT_AI) {
            ++s->ai_turns;
            continue;
        }
        return begin_turn(s, side);
    }
    return TOSKAVEL_INVALID;
}

toskavel_status eliminate(Seats* s, int32_t side) {
    if (!seat_in_range(s, side) || after_defeat(s) || s->game_bound) return TOSKAVEL_INVALID;
    toskavel_seat& seat = s->seats[side];
    if (seat.type == TOSKAVEL_SEAT_UNUSED || seat.out) return TOSKAVEL_INVALID;
    bool was_active = s->active == side;
    bool was_running = running_ai(s, side);
    // The seat keeps its type but is marked out with no pad.
    seat.pad = TOSKAVEL_PAD_NONE;
    seat.conn = TOSKAVEL_CONN_OK;
    seat.out = 1;
    // While live humans remain, the turn moves on only if this side held it or was the running AI.
    if (count_humans(s, true) > 0) return (was_active || was_running) ? advance_turn(s) : TOSKAVEL_OK;
    // On an all-AI table, eliminating the running AI passes AI_TURN to the next live AI after it,
    // bumping the round on wrapping; with none left the table returns to IDLE.
    if (count_humans(s, false) == 0) {
        if (was_running) {
            round_at_least_one(s);
            int32_t next = -1;
            for (int32_t k = 1; k < s->side_count && next < 0; ++k) {
                int32_t i = (side + k) % s->side_count;
                if (i == 0) bump_round(s);
                if (s->seats[i].type == TOSKAVEL_SEAT_AI && !s->seats[i].out) next = i;
            }
            if (next >= 0) {
                s->pending_ai = next;
            } else {
                s->pending_ai = -1;
                set_phase_flags(s, TOSKAVEL_PHASE_IDLE);
            }
        }
        return TOSKAVEL_OK;
    }
    // Humans existed but none is alive, so the game is over.
    enter_game_over(s);
    return TOSKAVEL_OK;
}

// Decides what an input event may do and for which side. KMT events always act for the active
// side, even when there is none; a pad acts for the active seat holding it, and is read-only or
// ignored for another live human depending on inactive_mode; a press on an unbound pad, or on any
// pad while paused, asks to claim.
int32_t route(const Seats* s, const toskavel_seat_event* e, int32_t* side) {
    if (side) *side = -1;
    if (!s || !e) return TOSKAVEL_ROUTE_IGNORE;
    if (e->kind == TOSKAVEL_DEVICE_KMT) {
        if (side) *side = s->active;
        return TOSKAVEL_ROUTE_ACT;
    }
    if (e->kind != TOSKAVEL_DEVICE_PAD) return TOSKAVEL_ROUTE_IGNORE;
    if (is_paused(s)) return e->pressed ? TOSKAVEL_ROUTE_CLAIM : TOSKAVEL_ROUTE_IGNORE;
    if (seat_in_range(s, s->active)) {
        const toskavel_seat& a = s->seats[s->active];
        if (is_human(a) && a.device == TOSKAVEL_DEVICE_PAD && a.pad == e->pad && e->pad >= 0) {
            if (side) *side = s->active;
            return TOSKAVEL_ROUTE_ACT;
        }
    }
    for (int32_t i = 0; i < s->side_count; ++i) {
        const toskavel_seat& seat = s->seats[i];
        if (!is_alive_human(seat) || seat.device != TOSKAVEL_DEVICE_PAD || seat.pad != e->pad || e->pad < 0) continue;
        if (i == s->active) {
            if (side) *side = i;
            return TOSKAVEL_ROUTE_ACT;
        }
        if (s->inactive_mode == 1) {
            if (side) *side = i;
            return TOSKAVEL_ROUTE_READONLY;
        }
        return TOSKAVEL_ROUTE_IGNORE;
    }
    return e->pressed ? TOSKAVEL_ROUTE_CLAIM : TOSKAVEL_ROUTE_IGNORE;
}

}  // namespace

namespace toskavel_seats_internal {

// side_count clamped to 0..TOSKAVEL_SEATS_MAX so loops never index past the seats array on a
// damaged count.
int32_t seat_sides(const toskavel_seats* s) {
    if (s->side_count < 0) return 0;
    return s->side_count < TOSKAVEL_SEATS_MAX ? s->side_count : TOSKAVEL_SEATS_MAX;
}

bool seat_in_range(const toskavel_seats* s, int32_t side) { return side >= 0 && side < seat_sides(s); }

int32_t count_humans(const toskavel_seats* s, bool alive_only) {
    int32_t n = 0;
    for (int32_t i = 0; i < seat_sides(s); ++i)
        if (s->seats[i].type == TOSKAVEL_SEAT_HUMAN && (!alive_only || !s->seats[i].out)) ++n;
    return n;
}

// Resets the per-player fields and out, keeping type, AI level, colour, side name, unused flag and
// capital; callers set type around it.
void clear_seat_fields(toskavel_seat& seat) {
    seat.player = 0;
    seat.player_name[0] = '\0';
    seat.device = TOSKAVEL_DEVICE_NONE;
    seat.pad = TOSKAVEL_PAD_NONE;
    seat.guid[0] = '\0';
    seat.serial[0] = '\0';
    seat.layout[0] = '\0';
    seat.conn = TOSKAVEL_CONN_OK;
    seat.out = 0;
}

// The only writer of the derived flags besides toskavel_seats_load; invariants_ok requires them to
// match the phase exactly.
void set_phase_flags(toskavel_seats* s, uint32_t phase) {
    s->phase = phase;
    s->banner_up = phase == TOSKAVEL_PHASE_BANNER;
    s->modals_up = phase == TOSKAVEL_PHASE_MODALS;
    s->sprites_hidden = s->banner_up;
    s->stack_palette_hidden = s->banner_up;
    s->defeated = phase == TOSKAVEL_PHASE_GAME_OVER;
}

// Copies at most capacity-1 bytes, stopping at an embedded NUL, and writes '_' for control bytes
// and DEL; the result is always terminated. Example: capacity 4 and "ab\tcd" give "ab_".
void copy_seat_text(char* dst, size_t capacity, std::string_view src) {
    if (!dst || capacity == 0) return;
    size_t n = 0;
    for (; n + 1 < capacity && n < src.size() && src[n] != '\0'; ++n) {
        const auto c = static_cast<unsigned char>(src[n]);
        dst[n] = (c < 32 || c == 127) ? '_' : static_cast<char>(c);
    }
    dst[n] = '\0';
}

}  // namespace toskavel_seats_internal

void toskavel_seats_copy_text(char* dst, uint32_t capacity, const char* src) {
    // A null source gives an empty string.
    toskavel_seats_internal::copy_seat_text(dst, capacity, src ? std::string_view(src) : std::string_view());
}

void toskavel_seats_clear_player(toskavel_seat* seat) {
    if (seat) toskavel_seats_internal::clear_seat_fields(*seat);
}

// Zeroes everything, clamps sides to 1..TOSKAVEL_SEATS_MAX, and sets every seat of the array, in
// use or not, to an AI of level 1 whose colour is its index. Example: sides 0 gives one side.
void toskavel_seats_init(toskavel_seats* seats, int32_t sides) {
    if (!seats) return;
    std::memset(seats, 0, sizeof *seats);
    seats->side_count = sides < 1 ? 1 : sides > TOSKAVEL_SEATS_MAX ? TOSKAVEL_SEATS_MAX : sides;
    for (int32_t i = 0; i < TOSKAVEL_SEATS_MAX; ++i) {
        toskavel_seat& seat = seats->seats[i];
        seat.colour = i;
        seat.type = TOSKAVEL_SEAT_AI;
        seat.ai_level = 1;
        clear_seat_fields(seat);
    }
    // Free pads entries carry instance -1.
    for (auto& p : seats->pads) p.instance = -1;
    seats->active = -1;
    seats->pending_ai = -1;
}

toskavel_status toskavel_seats_set_side_meta(toskavel_seats* seats, int32_t side, const char* name, int32_t colour,
                                             int32_t unused_allowed) {
    if (!seats || !seat_in_range(seats, side)) return TOSKAVEL_INVALID;
    toskavel_seat& seat = seats->seats[side];
    toskavel_seats_copy_text(seat.side_name, sizeof seat.side_name, name);
    seat.colour = colour;
    // Any nonzero value is stored as 1, the only values invariants_ok accepts.
    seat.unused_allowed = unused_allowed != 0;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_seats_set_inactive_mode(toskavel_seats* seats, uint32_t mode) {
    // Only ignore (0) and read-only (1) exist; anything else would leave a
    // record that no save could hold.
    if (!seats || mode > 1) return TOSKAVEL_INVALID;
    seats->inactive_mode = mode;
    return TOSKAVEL_OK;
}

// Turning hotseat on always works; turning it off does nothing while more than 6 humans exist or
// any human holds a player number above 6, since the limit would drop to 6.
void toskavel_seats_set_hotseat(toskavel_seats* seats, int32_t on) {
    if (!seats) return;
    if (on) {
        seats->hotseat = 1;
        return;
    }
    if (count_humans(seats, false) > 6) return;
    for (int32_t i = 0; i < seats->side_count; ++i)
        if (is_human(seats->seats[i]) && seats->seats[i].player > 6) return;
    seats->hotseat = 0;
}

toskavel_status toskavel_seats_set_capital(toskavel_seats* seats, int32_t side, uint16_t x, uint16_t y) {
    if (!seats || !seat_in_range(seats, side)) return TOSKAVEL_INVALID;
    seats->seats[side].has_capital = 1;
    seats->seats[side].capital_x = x;
    seats->seats[side].capital_y = y;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_seats_get_capital(const toskavel_seats* seats, int32_t side, uint16_t* x, uint16_t* y) {
    if (!seats || !seat_in_range(seats, side)) return TOSKAVEL_INVALID;
    if (x) *x = seats->seats[side].capital_x;
    if (y) *y = seats->seats[side].capital_y;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_seats_pad_added(toskavel_seats* seats, int32_t instance, const char* guid, const char* serial,
                                         int32_t* side) {
    if (side) *side = -1;
    // side stays -1 on refusal; pad_added writes it only when a seat is rebound.
    return transact(seats, [&](Seats* s) { return pad_added(s, instance, guid, serial, side); });
}

// Every human seat holding the instance loses it and waits, or pauses if active; the pads entry is
// then freed. An unknown instance changes no entry.
void toskavel_seats_pad_removed(toskavel_seats* seats, int32_t instance) {
    if (!seats || instance < 0) return;
    for (int32_t i = 0; i < seats->side_count; ++i) {
        toskavel_seat& seat = seats->seats[i];
        if (is_human(seat) && seat.device == TOSKAVEL_DEVICE_PAD && seat.pad == instance) {
            seat.pad = TOSKAVEL_PAD_NONE;
            seat.conn = missing_pad_conn(seats, i);
        }
    }
    int32_t e = pad_entry(seats, instance);
    if (e >= 0) {
        seats->pads[e].instance = -1;
        seats->pads[e].in_use = 0;
    }
}

int32_t toskavel_seats_pad_count(const toskavel_seats* seats) {
    if (!seats) return 0;
    int32_t n = 0;
    for (const auto& p : seats->pads) n += p.in_use ? 1 : 0;
    return n;
}

int32_t toskavel_seats_human_count(const toskavel_seats* seats) { return seats ? count_humans(seats, false) : 0; }

int32_t toskavel_seats_alive_human_count(const toskavel_seats* seats) { return seats ? count_humans(seats, true) : 0; }

// Hotseat allows a human on every side; otherwise one per connected pad, capped at 6, and one with
// no pads so a KMT player can start. Example: 0 pads give 1, 3 give 3, 7 give 6.
int32_t toskavel_seats_human_limit(const toskavel_seats* seats) {
    if (!seats) return 0;
    if (seats->hotseat) return seats->side_count;
    int32_t pads = toskavel_seats_pad_count(seats);
    if (pads == 0) return 1;
    return pads < 6 ? pads : 6;
}

// Needs between one human and the limit, with every human's conn OK, so none waiting or paused.
int32_t toskavel_seats_can_start(const toskavel_seats* seats) {
    if (!seats) return 0;
    int32_t humans = count_humans(seats, false);
    if (humans == 0 || humans > toskavel_seats_human_limit(seats)) return 0;
    for (int32_t i = 0; i < seats->side_count; ++i)
        if (is_human(seats->seats[i]) && seats->seats[i].conn != TOSKAVEL_CONN_OK) return 0;
    return 1;
}

// A live human is left as it is; an eliminated one returns with its old player number; any other
// side needs room below the limit and a free number. The new human starts on KMT.
toskavel_status toskavel_seats_set_human(toskavel_seats* seats, int32_t side) {
    return transact(seats, [&](Seats* s) -> toskavel_status {
        if (change_refused(s, side, true) || bound_refuses_human(s, side)) return TOSKAVEL_INVALID;
        toskavel_seat& seat = s->seats[side];
        uint32_t player;
        if (is_human(seat)) {
            if (!seat.out) return TOSKAVEL_OK;
            player = seat.player;  // an eliminated human comes back as the same player
        } else {
            if (count_humans(s, false) >= toskavel_seats_human_limit(s)) return TOSKAVEL_INVALID;
            player = lowest_free_player(s);
            if (player == 0) return TOSKAVEL_INVALID;
        }
        clear_seat_fields(seat);
        seat.type = TOSKAVEL_SEAT_HUMAN;
        seat.player = player;
        bind_kmt(seat);
        return TOSKAVEL_OK;
    });
}

toskavel_status toskavel_seats_set_ai(toskavel_seats* seats, int32_t side, uint32_t level) {
    return transact(seats, [&](Seats* s) -> toskavel_status {
        // Unlike set_human, the side whose AI turn is running may be set again.
        if (level < 1 || level > 3 || change_refused(s, side, false) || bound_refuses_human(s, side))
            return TOSKAVEL_INVALID;
        uint32_t phase_before = s->phase;
        toskavel_seat& seat = s->seats[side];
        clear_seat_fields(seat);
        seat.type = TOSKAVEL_SEAT_AI;
        seat.ai_level = level;
        // If this side held the turn it is released; in a bound game the turn stays with the side,
        // now as AI_TURN.
        if (s->active == side) {
            deactivate(s);
            if (s->game_bound) {
                s->pending_ai = side;
                set_phase_flags(s, TOSKAVEL_PHASE_AI_TURN);
            }
        }
        // The last live human turning AI ends the game, except while editing an unbound table in
        // IDLE.
        if (!(!s->game_bound && phase_before == TOSKAVEL_PHASE_IDLE) && humans_all_dead(s)) enter_game_over(s);
        return TOSKAVEL_OK;
    });
}

toskavel_status toskavel_seats_set_unused(toskavel_seats* seats, int32_t side) {
    return transact(seats, [&](Seats* s) -> toskavel_status {
        if (change_refused(s, side, true)) return TOSKAVEL_INVALID;
        toskavel_seat& seat = s->seats[side];
        // A side must allow being unused; in a bound game only sides already unused may be set
        // again.
        if (!seat.unused_allowed) return TOSKAVEL_INVALID;
        if (s->game_bound && seat.type != TOSKAVEL_SEAT_UNUSED) return TOSKAVEL_INVALID;
        uint32_t phase_before = s->phase;
        clear_seat_fields(seat);
        seat.type = TOSKAVEL_SEAT_UNUSED;
        if (s->active == side) deactivate(s);
        if (s->pending_ai == side) s->pending_ai = -1;
        // The same end-of-game rule as set_ai, written the other way round.
        if ((s->game_bound || phase_before != TOSKAVEL_PHASE_IDLE) && humans_all_dead(s)) enter_game_over(s);
        return TOSKAVEL_OK;
    });
}

toskavel_status toskavel_seats_assign_human(toskavel_seats* seats, int32_t side, const char* name, int32_t colour,
                                            int32_t instance) {
    return transact(seats, [&](Seats* s) -> toskavel_status {
        if (change_refused(s, side, true) || bound_refuses_human(s, side)) return TOSKAVEL_INVALID;
        // Assigning a human this way always turns hotseat on; transact restores the old value if
        // the call refuses.
        s->hotseat = 1;
        toskavel_seat& seat = s->seats[side];
        // An existing human keeps its player number, even when eliminated.
        uint32_t player = is_human(seat) ? seat.player : lowest_free_player(s);
        if (player == 0) return TOSKAVEL_INVALID;
        // An unknown pad is registered first with empty guid and serial, so bind_pad below finds
        // its entry.
        if (instance >= 0 && pad_entry(s, instance) < 0) {
            toskavel_status st = pad_added(s, instance, "", "", nullptr);
            if (st != TOSKAVEL_OK) return st;
        }
        if (!is_human(seat)) {
            clear_seat_fields(seat);
            seat.type = TOSKAVEL_SEAT_HUMAN;
            seat.player = player;
        }
        seat.out = 0;
        if (colour >= 0) seat.colour = colour;
        // A non-empty name sets both side and player name; otherwise a blank player name takes the
        // side name.
        if (name && name[0]) {
            toskavel_seats_copy_text(seat.side_name, sizeof seat.side_name, name);
            toskavel_seats_copy_text(seat.player_name, sizeof seat.player_name, name);
        } else if (!seat.player_name[0] && seat.side_name[0]) {
            std::memcpy(seat.player_name, seat.side_name, sizeof seat.player_name);
        }
        if (instance < 0) {
            bind_kmt(seat);
        } else {
            const toskavel_pad& p = s->pads[pad_entry(s, instance)];
            bind_pad(s, side, instance, p.guid, p.serial);
        }
        return TOSKAVEL_OK;
    });
}

toskavel_status toskavel_seats_bind(toskavel_seats* seats, int32_t side, uint32_t device, int32_t instance,
                                    const char* guid, const char* serial) {
    // Binds a live human to KMT or to a pad instance; the instance need not be in the pads table.
    return transact(seats, [&](Seats* s) -> toskavel_status {
        if (!seat_in_range(s, side) || !is_alive_human(s->seats[side])) return TOSKAVEL_INVALID;
        if (device == TOSKAVEL_DEVICE_KMT) {
            bind_kmt(s->seats[side]);
            return TOSKAVEL_OK;
        }
        if (device != TOSKAVEL_DEVICE_PAD || instance < 0) return TOSKAVEL_INVALID;
        bind_pad(s, side, instance, guid, serial);
        return TOSKAVEL_OK;
    });
}

toskavel_status toskavel_seats_claim(toskavel_seats* seats, int32_t instance, int32_t* side) {
    if (side) *side = -1;
    // Turns the first eligible live AI side into a human on this pad, skipping side 0 of a bound
    // game and the running AI. An unknown pad gives NOT_FOUND; a pad already on a live human, or a
    // full human limit, refuses.
    return transact(seats, [&](Seats* s) -> toskavel_status {
        if (after_defeat(s)) return TOSKAVEL_INVALID;
        int32_t e = pad_entry(s, instance);
        if (e < 0) return TOSKAVEL_NOT_FOUND;
        if (pad_bound_to_human(s, instance)) return TOSKAVEL_INVALID;
        if (count_humans(s, false) >= toskavel_seats_human_limit(s)) return TOSKAVEL_INVALID;
        for (int32_t i = 0; i < s->side_count; ++i) {
            toskavel_seat& seat = s->seats[i];
            if (seat.type != TOSKAVEL_SEAT_AI || seat.out) continue;
            if ((s->game_bound && i == 0) || running_ai(s, i)) continue;
            uint32_t player = lowest_free_player(s);
            if (player == 0) return TOSKAVEL_INVALID;
            clear_seat_fields(seat);
            seat.type = TOSKAVEL_SEAT_HUMAN;
            seat.player = player;
            bind_pad(s, i, instance, s->pads[e].guid, s->pads[e].serial);
            if (s->pending_ai == i) s->pending_ai = -1;
            if (side) *side = i;
            return TOSKAVEL_OK;
        }
        return TOSKAVEL_INVALID;
    });
}

// Moves a registered pad that no live human holds onto an existing live human.
toskavel_status toskavel_seats_claim_side(toskavel_seats* seats, int32_t instance, int32_t side) {
    return transact(seats, [&](Seats* s) -> toskavel_status {
        if (!seat_in_range(s, side)) return TOSKAVEL_INVALID;
        int32_t e = pad_entry(s, instance);
        if (e < 0) return TOSKAVEL_NOT_FOUND;
        if (pad_bound_to_human(s, instance) || !is_alive_human(s->seats[side])) return TOSKAVEL_INVALID;
        bind_pad(s, side, instance, s->pads[e].guid, s->pads[e].serial);
        return TOSKAVEL_OK;
    });
}

toskavel_status toskavel_seats_claim_active(toskavel_seats* seats, int32_t instance) {
    return transact(seats, [&](Seats* s) -> toskavel_status {
        // Only a paused active seat can be claimed; bind_pad sets conn OK, which ends the pause.
        if (instance < 0 || !is_paused(s)) return TOSKAVEL_INVALID;
        if (pad_entry(s, instance) < 0) {
            toskavel_status st = pad_added(s, instance, "", "", nullptr);
            if (st != TOSKAVEL_OK) return st;
        }
        int32_t e = pad_entry(s, instance);
        if (e < 0) return TOSKAVEL_OVERRUN;
        bind_pad(s, s->active, instance, s->pads[e].guid, s->pads[e].serial);
        return TOSKAVEL_OK;
    });
}

// Resets the table to AI at the given level (1 when out of range) and clears the turn, then seats
// humans from connected pads in arrival order as players 1, 2 and on, one per side and six at
// most; with no pads side 0 becomes player 1 on KMT. Does nothing in a bound or finished game.
void toskavel_seats_prefill(toskavel_seats* seats, uint32_t level) {
    if (!seats || seats->game_bound || after_defeat(seats)) return;
    if (level < 1 || level > 3) level = 1;
    for (int32_t i = 0; i < seats->side_count; ++i) {
        clear_seat_fields(seats->seats[i]);
        seats->seats[i].type = TOSKAVEL_SEAT_AI;
        seats->seats[i].ai_level = level;
    }
    seats->active = -1;
    seats->pending_ai = -1;
    seats->round = 0;
    set_phase_flags(seats, TOSKAVEL_PHASE_IDLE);

    // Controllers in arrival order (stable insertion sort over at most 8).
    int32_t order[TOSKAVEL_SEATS_PADS];
    int32_t n = 0;
    for (int32_t i = 0; i < TOSKAVEL_SEATS_PADS; ++i) {
        if (!seats->pads[i].in_use) continue;
        int32_t j = n++;
        // Example: entries 0, 1, 2 with arrivals 5, 2, 9 sort to order 1, 0, 2, so side 0 gets the
        // pad of entry 1.
        while (j > 0 && seats->pads[order[j - 1]].arrival > seats->pads[i].arrival) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = i;
    }
    if (n == 0) {
        toskavel_seat& seat = seats->seats[0];
        seat.type = TOSKAVEL_SEAT_HUMAN;
        seat.player = 1;
        bind_kmt(seat);
        return;
    }
    int32_t humans = n;
    if (humans > seats->side_count) humans = seats->side_count;
    if (humans > 6) humans = 6;
    for (int32_t i = 0; i < humans; ++i) {
        toskavel_seat& seat = seats->seats[i];
        const toskavel_pad& p = seats->pads[order[i]];
        seat.type = TOSKAVEL_SEAT_HUMAN;
        seat.player = static_cast<uint32_t>(i + 1);
        seat.device = TOSKAVEL_DEVICE_PAD;
        seat.pad = p.instance;
        std::memcpy(seat.guid, p.guid, sizeof seat.guid);
        std::memcpy(seat.serial, p.serial, sizeof seat.serial);
        seat.conn = TOSKAVEL_CONN_OK;
    }
}

// Only the player name changes; the side name stays.
toskavel_status toskavel_seats_rename(toskavel_seats* seats, int32_t side, const char* name) {
    if (!seats || !seat_in_range(seats, side) || !is_human(seats->seats[side])) return TOSKAVEL_INVALID;
    toskavel_seats_copy_text(seats->seats[side].player_name, sizeof seats->seats[side].player_name, name);
    return TOSKAVEL_OK;
}

// Swaps the player numbers of two humans; naming the same side twice changes nothing.
toskavel_status toskavel_seats_reorder(toskavel_seats* seats, int32_t side_a, int32_t side_b) {
    if (!seats || !seat_in_range(seats, side_a) || !seat_in_range(seats, side_b)) return TOSKAVEL_INVALID;
    if (!is_human(seats->seats[side_a]) || !is_human(seats->seats[side_b])) return TOSKAVEL_INVALID;
    uint32_t p = seats->seats[side_a].player;
    seats->seats[side_a].player = seats->seats[side_b].player;
    seats->seats[side_b].player = p;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_seats_activate(toskavel_seats* seats, int32_t side) {
    return transact(seats, [&](Seats* s) -> toskavel_status {
        // Clearing the turn with -1 stays allowed after defeat; in a bound game only the side
        // already active may be given.
        if (side != -1 && after_defeat(s)) return TOSKAVEL_INVALID;
        if (s->game_bound && side != s->active) return TOSKAVEL_INVALID;
        return activate_seat(s, side);
    });
}

toskavel_status toskavel_seats_begin_turn(toskavel_seats* seats, int32_t side) {
    return transact(seats, [&](Seats* s) { return begin_turn(s, side); });
}

toskavel_status toskavel_seats_start_game(toskavel_seats* seats) {
    return transact(seats, [&](Seats* s) { return start_game(s); });
}

toskavel_status toskavel_seats_advance_turn(toskavel_seats* seats) {
    return transact(seats, [&](Seats* s) { return advance_turn(s); });
}

int32_t toskavel_seats_confirm_banner(toskavel_seats* seats) {
    // BANNER goes to MODALS unless the active seat is paused; returns 1 when it moved.
    if (!seats || !seats->banner_up || seats->phase != TOSKAVEL_PHASE_BANNER || is_paused(seats)) return 0;
    set_phase_flags(seats, TOSKAVEL_PHASE_MODALS);
    return 1;
}

int32_t toskavel_seats_confirm_banner_event(toskavel_seats* seats, const toskavel_seat_event* event) {
    if (!seats || !event || !event->pressed || is_paused(seats)) return 0;
    int32_t side = -1;
    // Only a press that routes to ACT for the active side confirms; KMT presses always route
    // there.
    if (route(seats, event, &side) != TOSKAVEL_ROUTE_ACT || side != seats->active) return 0;
    return toskavel_seats_confirm_banner(seats);
}

int32_t toskavel_seats_dismiss_modals(toskavel_seats* seats) {
    if (!seats || !seats->modals_up || seats->phase != TOSKAVEL_PHASE_MODALS || is_paused(seats)) return 0;
    set_phase_flags(seats, TOSKAVEL_PHASE_PLAYING);
    return 1;
}

int32_t toskavel_seats_confirm(toskavel_seats* seats) {
    if (!seats) return 0;
    // Confirms whichever screen is up, the banner before the modals.
    if (seats->banner_up) return toskavel_seats_confirm_banner(seats);
    if (seats->modals_up) return toskavel_seats_dismiss_modals(seats);
    return 0;
}

toskavel_status toskavel_seats_eliminate(toskavel_seats* seats, int32_t side) {
    return transact(seats, [&](Seats* s) { return eliminate(s, side); });
}

toskavel_status toskavel_seats_resign(toskavel_seats* seats, int32_t side) {
    return transact(seats, [&](Seats* s) -> toskavel_status {
        // Unlike eliminate, which also takes AI sides, only live humans may resign.
        if (!seat_in_range(s, side) || !is_alive_human(s->seats[side])) return TOSKAVEL_INVALID;
        return eliminate(s, side);
    });
}

int32_t toskavel_seats_active(const toskavel_seats* seats) { return seats ? seats->active : -1; }
int32_t toskavel_seats_is_paused(const toskavel_seats* seats) { return seats && is_paused(seats) ? 1 : 0; }
int32_t toskavel_seats_pause_prompt_up(const toskavel_seats* seats) { return toskavel_seats_is_paused(seats); }
int32_t toskavel_seats_banner_up(const toskavel_seats* seats) { return seats && seats->banner_up ? 1 : 0; }
int32_t toskavel_seats_modals_up(const toskavel_seats* seats) { return seats && seats->modals_up ? 1 : 0; }
int32_t toskavel_seats_sprites_hidden(const toskavel_seats* seats) { return seats && seats->sprites_hidden ? 1 : 0; }
int32_t toskavel_seats_stack_palette_hidden(const toskavel_seats* seats) {
    return seats && seats->stack_palette_hidden ? 1 : 0;
}
int32_t toskavel_seats_is_defeated(const toskavel_seats* seats) { return seats && seats->defeated ? 1 : 0; }

void toskavel_seats_camera_target(const toskavel_seats* seats, uint16_t* x, uint16_t* y) {
    if (x) *x = seats ? seats->camera_x : 0;
    if (y) *y = seats ? seats->camera_y : 0;
}

namespace {

// The name prefers the player name and falls back to the side name; the last byte is forced to
// NUL.
void fill_info(const Seats* s, int32_t side, toskavel_seat_info* info) {
    std::memset(info, 0, sizeof *info);
    const toskavel_seat& seat = s->seats[side];
    info->player = static_cast<int32_t>(seat.player);
    info->side = side;
    info->colour = seat.colour;
    info->pad = seat.pad;
    info->device = seat.device;
    info->conn = seat.conn;
    info->out = seat.out;
    info->capital_x = seat.capital_x;
    info->capital_y = seat.capital_y;
    const char* name = seat.player_name[0] ? seat.player_name : seat.side_name;
    std::memcpy(info->name, name, sizeof info->name);
    info->name[sizeof info->name - 1] = '\0';
}

}  // namespace

toskavel_status toskavel_seats_get_seat(const toskavel_seats* seats, int32_t side, toskavel_seat_info* info) {
    if (!seats || !info || !seat_in_range(seats, side) || !is_human(seats->seats[side])) return TOSKAVEL_INVALID;
    fill_info(seats, side, info);
    return TOSKAVEL_OK;
}

// Counts every human but fills at most max entries, so infos may be null to ask only for the
// count. Example: 5 humans and max 3 fill 3 and return 5.
int32_t toskavel_seats_table(const toskavel_seats* seats, toskavel_seat_info* infos, int32_t max) {
    if (!seats) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < seats->side_count; ++i) {
        if (!is_human(seats->seats[i])) continue;
        if (infos && n < max) fill_info(seats, i, &infos[n]);
        ++n;
    }
    return n;
}

int32_t toskavel_seats_route(const toskavel_seats* seats, const toskavel_seat_event* event, int32_t* side) {
    return route(seats, event, side);
}

// Returns 1 only when the record is consistent: every flag, side and round in range, distinct
// player numbers up to the limit, device and connection rules per seat, the game_bound rules,
// flags equal to the phase, and the turn fields each phase needs.
int32_t toskavel_seats_invariants_ok(const toskavel_seats* s) {
    if (!s) return 0;
    if (s->side_count < 1 || s->side_count > TOSKAVEL_SEATS_MAX) return 0;
    if (s->inactive_mode > 1 || s->hotseat > 1 || s->remap_slots > 1 || s->setup_applied > 1) return 0;
    if (s->round < 0 || s->round > TOSKAVEL_SEATS_ROUND_MAX) return 0;
    if (s->active != -1 && !seat_in_range(s, s->active)) return 0;
    if (s->pending_ai != -1 && !seat_in_range(s, s->pending_ai)) return 0;

    const uint32_t limit = player_limit(s);
    bool player_taken[9] = {};
    int32_t humans = 0, alive = 0;
    for (int32_t i = 0; i < s->side_count; ++i) {
        const toskavel_seat& seat = s->seats[i];
        if (seat.type > 2 || seat.ai_level < 1 || seat.ai_level > 3) return 0;
        if (seat.unused_allowed > 1 || seat.out > 1 || seat.has_capital > 1) return 0;
        // Non-human seats must hold device 0, pad -1, conn 0 and no player, player name or layout,
        // and an unused seat is never out.
        if (seat.type != TOSKAVEL_SEAT_HUMAN) {
            if (seat.type == TOSKAVEL_SEAT_UNUSED && seat.out) return 0;
            if (seat.player != 0 || seat.device != 0 || seat.pad != -1 || seat.conn != 0) return 0;
            if (seat.player_name[0] || seat.layout[0]) return 0;
            continue;
        }
        ++humans;
        if (seat.player < 1 || seat.player > limit || player_taken[seat.player]) return 0;
        player_taken[seat.player] = true;
        if (seat.device != TOSKAVEL_DEVICE_PAD && seat.device != TOSKAVEL_DEVICE_KMT) return 0;
        // An eliminated human keeps its device but must have pad -1 and conn 0.
        if (seat.out) {
            if (seat.pad != -1 || seat.conn != 0) return 0;
            continue;
        }
        ++alive;
        // For live humans, KMT needs the KMT pad and conn 0, a held pad needs conn 0, and no pad
        // needs the conn missing_pad_conn gives, PAUSED on the active side and WAITING elsewhere;
        // any other pad value is refused.
        if (seat.device == TOSKAVEL_DEVICE_KMT) {
            if (seat.pad != TOSKAVEL_PAD_KMT || seat.conn != 0) return 0;
        } else if (seat.pad >= 0) {
            if (seat.conn != 0) return 0;
        } else if (seat.pad == TOSKAVEL_PAD_NONE) {
            if (seat.conn != missing_pad_conn(s, i)) return 0;
        } else {
            return 0;
        }
    }
    if (humans > static_cast<int32_t>(limit)) return 0;
    // A bound game needs side 0 unused and not out, and no humans while IDLE.
    if (s->game_bound) {
        if (s->seats[0].type != TOSKAVEL_SEAT_UNUSED || s->seats[0].out) return 0;
        if (s->phase == TOSKAVEL_PHASE_IDLE && humans > 0) return 0;
    }
    if (s->defeated != (s->phase == TOSKAVEL_PHASE_GAME_OVER)) return 0;
    if (s->banner_up != (s->phase == TOSKAVEL_PHASE_BANNER)) return 0;
    if (s->modals_up != (s->phase == TOSKAVEL_PHASE_MODALS)) return 0;
    if (s->sprites_hidden != s->banner_up || s->stack_palette_hidden != s->banner_up) return 0;
    switch (s->phase) {
    case TOSKAVEL_PHASE_IDLE: return s->active == -1 && s->pending_ai == -1;
    case TOSKAVEL_PHASE_BANNER:
    case TOSKAVEL_PHASE_MODALS:
    case TOSKAVEL_PHASE_PLAYING:
        return seat_in_range(s, s->active) && is_alive_human(s->seats[s->active]) && s->pending_ai == -1;
    case TOSKAVEL_PHASE_AI_TURN:
        // AI_TURN needs a live AI in pending_ai and, when humans exist, at least one of them
        // alive.
        return s->active == -1 && seat_in_range(s, s->pending_ai) && s->seats[s->pending_ai].type == TOSKAVEL_SEAT_AI &&
               !s->seats[s->pending_ai].out && (humans == 0 || alive > 0);
    // GAME_OVER needs humans, none of them alive.
    case TOSKAVEL_PHASE_GAME_OVER: return s->active == -1 && s->pending_ai == -1 && humans > 0 && alive == 0;
    default: return 0;
    }
}
