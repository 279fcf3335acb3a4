#include "lib/session/session_seats.h"

#include <algorithm>
#include <cstring>

#include "lib/mechanics/city.h"
#include "lib/mechanics/diplomacy.h"
#include "lib/session/seats_internal.h"
#include "lib/session/session.h"
#include "lib/mechanics/stack.h"

namespace {

using Seats = toskavel_seats;
using Seat = toskavel_seat;
using namespace toskavel_seats_internal;

constexpr int32_t kSides = TOSKAVEL_GAME_SIDES;

bool live(const toskavel_game* g, int32_t side) {
    return toskavel_game_side_playable(g, side) && g->sides[side].alive != 0;
}

bool any_live(const toskavel_game* g) {
    for (int32_t s = 1; s < toskavel_game_side_limit(g); ++s)
        if (g->sides[s].alive) return true;
    return false;
}

// The side name of SIDES.DAT record i when the records give a non-empty one.
bool record_name(const toskavel_sides* sides, uint32_t i, char* out) {
    if (!sides) return false;
    toskavel_side_info info{};
    if (toskavel_sides_get(sides, i, &info) != TOSKAVEL_OK) return false;
    char name[32];
    toskavel_seats_copy_text(name, sizeof name, info.name);
    if (!name[0]) return false;
    std::memcpy(out, name, sizeof name);
    return true;
}

void lose_capital(Seat& seat) {
    seat.has_capital = 0;
    seat.capital_x = 0;
    seat.capital_y = 0;
}

void no_turn(Seats* s) {
    toskavel_seats_activate(s, -1);
    s->active = -1;
    s->pending_ai = -1;
    set_phase_flags(s, TOSKAVEL_PHASE_IDLE);
}

void game_over_state(Seats* s) {
    toskavel_seats_activate(s, -1);
    s->active = -1;
    s->pending_ai = -1;
    set_phase_flags(s, TOSKAVEL_PHASE_GAME_OVER);
}

// The seats model refuses seat changes after defeat and on the running
// computer side; the session decides the phase itself right after these
// changes, so a refusal must not leave a live side without a seat. The
// change is then made as the model would make it.
void make_unused(Seats* s, int32_t side) {
    Seat& seat = s->seats[side];
    seat.unused_allowed = 1;
    if (toskavel_seats_set_unused(s, side) == TOSKAVEL_OK) return;
    clear_seat_fields(seat);
    seat.type = TOSKAVEL_SEAT_UNUSED;
    if (s->active == side) toskavel_seats_activate(s, -1);
    if (s->active == side) s->active = -1;
    if (s->pending_ai == side) s->pending_ai = -1;
}

void make_ai(Seats* s, int32_t side, uint32_t level) {
    if (level < 1 || level > 3) level = 1;
    if (toskavel_seats_set_ai(s, side, level) == TOSKAVEL_OK) return;
    Seat& seat = s->seats[side];
    clear_seat_fields(seat);
    seat.type = TOSKAVEL_SEAT_AI;
    seat.ai_level = level;
    if (s->active == side) toskavel_seats_activate(s, -1);
    if (s->active == side) s->active = -1;
}

void make_kmt_human(Seat& seat) {
    clear_seat_fields(seat);
    seat.type = TOSKAVEL_SEAT_HUMAN;
    seat.player = 1;
    seat.device = TOSKAVEL_DEVICE_KMT;
    seat.pad = TOSKAVEL_PAD_KMT;
}

void session_normalize_human_device(Seat& seat) {
    if (seat.device != TOSKAVEL_DEVICE_PAD) {
        seat.guid[0] = '\0';
        seat.serial[0] = '\0';
        seat.device = TOSKAVEL_DEVICE_KMT;
        seat.pad = TOSKAVEL_PAD_KMT;
        seat.conn = TOSKAVEL_CONN_OK;
    } else if (seat.pad < 0) {
        seat.pad = TOSKAVEL_PAD_NONE;
        seat.conn = TOSKAVEL_CONN_WAITING;
    } else {
        seat.conn = TOSKAVEL_CONN_OK;
    }
}

void session_copy_human_to_side(Seat& dst, const Seat& src) {
    const Seat keep = dst;
    dst = src;
    dst.unused_allowed = keep.unused_allowed;
    dst.type = TOSKAVEL_SEAT_HUMAN;
    dst.out = 0;
    if (!src.has_capital) {
        dst.has_capital = keep.has_capital;
        dst.capital_x = keep.capital_x;
        dst.capital_y = keep.capital_y;
    }
    if (!src.side_name[0]) std::memcpy(dst.side_name, keep.side_name, sizeof dst.side_name);
    session_normalize_human_device(dst);
}

void session_populate_side_capital(Seats* s, const toskavel_game* g, int32_t side) {
    if (side < 0 || side >= seat_sides(s) || side >= toskavel_game_side_limit(g) || s->seats[side].has_capital) return;
    for (int32_t c = 0; c < g->cities.count && c < TOSKAVEL_CITY_MAX; ++c) {
        const toskavel_city& city = g->cities.cities[c];
        if (city.owner == static_cast<uint32_t>(side)) {
            toskavel_seats_set_capital(s, side, city.x, city.y);
            return;
        }
    }
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack& st = g->stacks.slots[i];
        if (st.in_use && st.owner == static_cast<uint32_t>(side) && st.unit_count > 0) {
            toskavel_seats_set_capital(s, side, st.x, st.y);
            return;
        }
    }
}

// Seats that were filled slot by slot from a setup (seat 0 included) go onto
// the listed sides in order, humans first served: computer seats only take
// the sides that the humans leave.
void session_map_zero_based_slots(Seats* s, const Seat* snap, int32_t snap_count, const int32_t* list,
                                  int32_t list_count) {
    int32_t humans = 0;
    for (int32_t i = 0; i < snap_count; ++i)
        if (snap[i].type == TOSKAVEL_SEAT_HUMAN) ++humans;
    int32_t quota = list_count - humans;
    if (quota < 0) quota = 0;
    int32_t next = 0;
    for (int32_t i = 0; i < snap_count && next < list_count; ++i) {
        const Seat& from = snap[i];
        if (from.type == TOSKAVEL_SEAT_HUMAN) {
            session_copy_human_to_side(s->seats[list[next++]], from);
        } else if (from.type == TOSKAVEL_SEAT_AI && quota > 0) {
            const int32_t side = list[next++];
            make_ai(s, side, from.ai_level);
            Seat& to = s->seats[side];
            to.out = 0;
            to.colour = from.colour;
            if (from.side_name[0]) std::memcpy(to.side_name, from.side_name, sizeof to.side_name);
            if (from.has_capital) {
                to.has_capital = 1;
                to.capital_x = from.capital_x;
                to.capital_y = from.capital_y;
            }
            --quota;
        }
    }
}

void renumber_players(Seats* s) {
    bool taken[9] = {};
    for (int32_t i = 0; i < seat_sides(s); ++i) {
        Seat& seat = s->seats[i];
        if (seat.type != TOSKAVEL_SEAT_HUMAN) continue;
        if (seat.player < 1 || seat.player > 8 || taken[seat.player])
            seat.player = 0;
        else
            taken[seat.player] = true;
    }
    int32_t humans = 0;
    bool high = false;
    for (int32_t i = 0; i < seat_sides(s); ++i) {
        Seat& seat = s->seats[i];
        if (seat.type != TOSKAVEL_SEAT_HUMAN) continue;
        ++humans;
        for (uint32_t p = 1; seat.player == 0 && p <= 8; ++p) {
            if (!taken[p]) {
                seat.player = p;
                taken[p] = true;
            }
        }
        if (seat.player > 6) high = true;
    }
    if (high || humans > 6) s->hotseat = 1;
}

// Seats beyond the old count took part in nothing: they join as computer
// seats of level 1 in their side's colour.
void add_computer_seats(Seats* s, int32_t count) {
    if (count <= seat_sides(s)) return;
    for (int32_t i = seat_sides(s); i < count; ++i) {
        Seat& seat = s->seats[i];
        clear_seat_fields(seat);
        seat.type = TOSKAVEL_SEAT_AI;
        seat.ai_level = 1;
        seat.colour = i;
    }
    s->side_count = count;
}

// The live sides both records hold, in side order; their count.
int32_t live_sides(const toskavel_game* g, int32_t sides, int32_t gsides, int32_t (&list)[TOSKAVEL_SEATS_MAX]) {
    int32_t n = 0;
    for (int32_t side = 1; side < sides && side < gsides; ++side)
        if (live(g, side)) list[n++] = side;
    return n;
}

// Nobody is alive: every seat that takes part is out (seats filled slot by
// slot from a setup are still placed first, so the record shows who sat where).
void seat_finished_game(Seats* s, const Seat* snap, int32_t snap_count, bool zero_based, bool force_human) {
    const int32_t sides = seat_sides(s);
    make_unused(s, 0);
    lose_capital(s->seats[0]);
    if (zero_based) {
        int32_t all[TOSKAVEL_SEATS_MAX];
        int32_t count = 0;
        for (int32_t side = 1; side < sides; ++side) {
            make_unused(s, side);
            lose_capital(s->seats[side]);
            all[count++] = side;
        }
        session_map_zero_based_slots(s, snap, snap_count, all, count);
    }
    if (force_human && count_humans(s, false) == 0 && sides > 1) make_kmt_human(s->seats[1]);
    for (int32_t side = 1; side < sides; ++side) {
        Seat& seat = s->seats[side];
        if (seat.type == TOSKAVEL_SEAT_UNUSED) {
            seat.out = 0;
            continue;
        }
        seat.out = 1;
        seat.pad = TOSKAVEL_PAD_NONE;
        seat.conn = TOSKAVEL_CONN_OK;
        if (seat.type == TOSKAVEL_SEAT_HUMAN && seat.device != TOSKAVEL_DEVICE_PAD) seat.device = TOSKAVEL_DEVICE_KMT;
    }
}

// Seats filled slot by slot from a setup go onto the live sides in order.
void seat_zero_based(Seats* s, const toskavel_game* g, const Seat* snap, int32_t snap_count, const int32_t* live_list,
                     int32_t n) {
    const int32_t sides = seat_sides(s);
    make_unused(s, 0);
    for (int32_t side = 1; side < sides; ++side) {
        lose_capital(s->seats[side]);
        if (live(g, side)) {
            make_ai(s, side, 1);
            s->seats[side].out = 0;
        } else {
            make_unused(s, side);
        }
    }
    session_map_zero_based_slots(s, snap, snap_count, live_list, n);
}

// Seats kept per side: live sides keep theirs (an unused one becomes a
// computer), a human on a dead side moves to the next live side no human
// holds, and dead sides' seats go unused.
void seat_per_side(Seats* s, const toskavel_game* g, const int32_t* live_list, int32_t n) {
    const int32_t sides = seat_sides(s);
    make_unused(s, 0);
    for (int32_t i = 0; i < n; ++i) {
        Seat& seat = s->seats[live_list[i]];
        seat.out = 0;
        if (seat.type == TOSKAVEL_SEAT_UNUSED)
            make_ai(s, live_list[i], 1);
        else if (seat.type == TOSKAVEL_SEAT_HUMAN)
            session_normalize_human_device(seat);
    }
    for (int32_t side = 1; side < sides; ++side) {
        if (live(g, side)) continue;
        if (s->seats[side].type == TOSKAVEL_SEAT_HUMAN) {
            for (int32_t k = 1; k < sides; ++k) {
                const int32_t to = (side + k) % sides;
                if (to == 0 || !live(g, to) || s->seats[to].type == TOSKAVEL_SEAT_HUMAN) continue;
                session_copy_human_to_side(s->seats[to], s->seats[side]);
                break;
            }
        }
        make_unused(s, side);
        lose_capital(s->seats[side]);
    }
}

// Seats follow the sides' lives: a live side's seat is in (an unused one
// becomes a computer) and gets a capital; a dead side's seat is out and
// loses its turn.
void follow_side_lives(Seats* s, const toskavel_game* g) {
    for (int32_t side = 1; side < seat_sides(s); ++side) {
        Seat& seat = s->seats[side];
        if (live(g, side)) {
            if (seat.out) {
                seat.out = 0;
                if (seat.type == TOSKAVEL_SEAT_HUMAN) session_normalize_human_device(seat);
            }
            if (seat.type == TOSKAVEL_SEAT_UNUSED) make_ai(s, side, 1);
            session_populate_side_capital(s, g, side);
        } else if (seat.type != TOSKAVEL_SEAT_UNUSED && !seat.out) {
            seat.pad = TOSKAVEL_PAD_NONE;
            seat.conn = TOSKAVEL_CONN_OK;
            seat.out = 1;
            if (s->active == side) {
                toskavel_seats_activate(s, -1);
                s->active = -1;
            }
            if (s->pending_ai == side) s->pending_ai = -1;
        }
    }
}

// Whether the seats are already in the current side's turn of this round
// (a human seat between banner and play, or the computer side's pending
// turn), so that following the game must not start it again.
bool turn_already_running(Seats* s, int32_t cur, int32_t round) {
    if (s->round != round) return false;
    const Seat& seat = s->seats[cur];
    if (seat.type == TOSKAVEL_SEAT_HUMAN && !seat.out && s->active == cur && s->phase >= TOSKAVEL_PHASE_BANNER &&
        s->phase <= TOSKAVEL_PHASE_PLAYING)
        return true;
    if (seat.type == TOSKAVEL_SEAT_AI && !seat.out && s->active == -1 && s->phase == TOSKAVEL_PHASE_AI_TURN) {
        s->pending_ai = cur;
        return true;
    }
    return false;
}

// The seats' turn follows the game's: game over once the humans are gone or
// nobody's turn is live, otherwise the current side's turn (kept when it
// runs already, unless forced), or no turn.
void follow_turn(Seats* s, const toskavel_game* g, int32_t round, int force) {
    const int32_t cur = g->current_side;
    if (count_humans(s, false) > 0 && (!live(g, cur) || count_humans(s, true) == 0)) {
        game_over_state(s);
        return;
    }
    if (s->defeated || s->phase == TOSKAVEL_PHASE_GAME_OVER) {
        s->defeated = 0;
        if (s->phase == TOSKAVEL_PHASE_GAME_OVER) s->phase = TOSKAVEL_PHASE_IDLE;
    }
    if (live(g, cur) && cur < seat_sides(s)) {
        if (force || !turn_already_running(s, cur, round)) toskavel_seats_begin_turn(s, cur);
    } else {
        no_turn(s);
    }
}

}  // namespace

namespace toskavel_session_internal {

int32_t seats_round_of(int32_t turn) {
    if (turn < 0) return 0;
    return turn < TOSKAVEL_SEATS_ROUND_MAX ? turn : TOSKAVEL_SEATS_ROUND_MAX;
}

void session_attach_seats_ex(toskavel_session* session, int force_human, int reset_capitals) {
    if (!session || !session->seats) return;
    Seats* s = session->seats;
    const toskavel_game* g = &session->game;

    // What the binding keeps is noted, then the seats are unbound while they change.
    const bool setup_applied = s->setup_applied != 0;
    const bool old_remap = s->remap_slots != 0;
    s->game_bound = 0;
    s->remap_slots = 0;
    Seat snap[TOSKAVEL_SEATS_MAX];
    const int32_t snap_count = seat_sides(s);
    for (int32_t i = 0; i < snap_count; ++i) {
        snap[i] = s->seats[i];
        if (reset_capitals) lose_capital(snap[i]);
    }

    const int32_t gsides = toskavel_game_side_limit(g);
    add_computer_seats(s, gsides);
    const int32_t sides = seat_sides(s);
    int32_t live_list[TOSKAVEL_SEATS_MAX];
    const int32_t n = live_sides(g, sides, gsides, live_list);

    // No turn runs while the seats are rearranged.
    s->defeated = 0;
    no_turn(s);
    if (reset_capitals)
        for (auto& seat : s->seats) lose_capital(seat);

    const bool zero_based = old_remap || (snap_count >= 1 && snap[0].type == TOSKAVEL_SEAT_HUMAN);
    if (n == 0)
        seat_finished_game(s, snap, snap_count, zero_based, force_human != 0);
    else if (zero_based)
        seat_zero_based(s, g, snap, snap_count, live_list, n);
    else
        seat_per_side(s, g, live_list, n);

    // A loaded game without seats is played by someone.
    if (force_human && count_humans(s, false) == 0 && n > 0) {
        const int32_t side = live(g, g->current_side) ? g->current_side : live_list[0];
        if (side < sides) make_kmt_human(s->seats[side]);
    }
    renumber_players(s);
    for (int32_t i = 0; i < n; ++i) session_populate_side_capital(s, g, live_list[i]);

    // The current side's turn, or the end.
    const int32_t cur = g->current_side;
    if (cur >= 1 && cur < sides && live(g, cur))
        toskavel_seats_begin_turn(s, cur);
    else if (count_humans(s, false) > 0 && count_humans(s, true) == 0)
        game_over_state(s);

    s->round = seats_round_of(g->turn);
    s->setup_applied = setup_applied ? 1 : 0;
    s->game_bound = 1;
}

// The seats brought in step with the game after its turn changed: every
// live side and the current side seated, dead sides out, the current
// side's turn followed.
static void seats_follow_game(Seats* s, const toskavel_game* g, int force) {
    const int32_t gsides = toskavel_game_side_limit(g);
    const int32_t cur = g->current_side;

    // Every live side and the current side get a seat.
    s->game_bound = 0;
    int32_t needed = (cur >= seat_sides(s) && cur < kSides) ? cur + 1 : seat_sides(s);
    for (int32_t side = 1; side < kSides && side < gsides; ++side)
        if (g->sides[side].alive && side >= needed) needed = side + 1;
    add_computer_seats(s, needed);

    if (seat_sides(s) > 0 && (s->seats[0].type != TOSKAVEL_SEAT_UNUSED || s->seats[0].out)) {
        make_unused(s, 0);
        s->seats[0].out = 0;
    }
    follow_side_lives(s, g);
    const int32_t round = seats_round_of(g->turn);
    follow_turn(s, g, round, force);
    s->round = round;
    s->game_bound = 1;
}

void session_sync_seats_from_game_ex(toskavel_session* session, int force) {
    if (!session || !session->seats) return;
    seats_follow_game(session->seats, &session->game, force);
}

}  // namespace toskavel_session_internal

using toskavel_session_internal::seats_round_of;

toskavel_status toskavel_seats_for_game(const toskavel_game* game, const toskavel_sides* sides, uint32_t ai_mask,
                                        const uint8_t levels[8], toskavel_seats* out) {
    if (!game || !levels || !out) return TOSKAVEL_INVALID;
    const int32_t count = toskavel_game_side_limit(game);
    if (count < 1 || count > TOSKAVEL_SEATS_MAX) return TOSKAVEL_INVALID;
    Seats s{};
    toskavel_seats_init(&s, count);
    make_unused(&s, 0);
    int32_t people = 0;
    for (int32_t side = 1; side < count; ++side) {
        if (!live(game, side)) {
            make_unused(&s, side);
        } else if (((ai_mask >> side) & 1u) != 0) {
            make_ai(&s, side, std::clamp<uint32_t>(levels[side], 1, 3));
        } else {
            make_kmt_human(s.seats[side]);
            s.seats[side].player = 0;
            ++people;
        }
    }
    s.hotseat = people > 1 ? 1 : 0;
    renumber_players(&s);
    // Side s of a game played without a setup is the scenario's record s;
    // its seat is named as the setup screen names it, and whoever plays it
    // by the side's name, so the hand-over says who is to play.
    for (int32_t side = 1; side < count; ++side) {
        Seat& seat = s.seats[side];
        if (!record_name(sides, static_cast<uint32_t>(side), seat.side_name)) continue;
        if (seat.type == TOSKAVEL_SEAT_HUMAN) std::memcpy(seat.player_name, seat.side_name, sizeof seat.player_name);
    }
    for (int32_t side = 1; side < count; ++side)
        if (live(game, side)) session_populate_side_capital(&s, game, side);
    const int32_t cur = game->current_side;
    if (cur >= 1 && cur < count && live(game, cur)) toskavel_seats_begin_turn(&s, cur);
    s.round = seats_round_of(game->turn);
    if (!toskavel_seats_with_game_invariants_ok(&s, game)) return TOSKAVEL_INVALID;
    *out = s;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_seats_follow_game(toskavel_seats* seats, const toskavel_game* game) {
    if (!seats || !game || !toskavel_seats_invariants_ok(seats)) return TOSKAVEL_INVALID;
    Seats s = *seats;
    toskavel_session_internal::seats_follow_game(&s, game, 0);
    if (!toskavel_seats_with_game_invariants_ok(&s, game)) return TOSKAVEL_INVALID;
    *seats = s;
    return TOSKAVEL_OK;
}

int32_t toskavel_seats_with_game_invariants_ok(const toskavel_seats* seats, const toskavel_game* game) {
    if (!toskavel_seats_invariants_ok(seats)) return 0;
    if (!game) return 1;
    const Seats* s = seats;
    const int32_t sides = seat_sides(s);
    const int32_t gsides = toskavel_game_side_limit(game);
    if (s->seats[0].type != TOSKAVEL_SEAT_UNUSED || s->seats[0].out) return 0;
    if (s->round != seats_round_of(game->turn)) return 0;
    for (int32_t side = 1; side < sides; ++side) {
        const Seat& seat = s->seats[side];
        if (live(game, side)) {
            if (seat.type == TOSKAVEL_SEAT_UNUSED || seat.out) return 0;
        } else if (seat.type != TOSKAVEL_SEAT_UNUSED && !seat.out) {
            return 0;
        }
    }
    for (int32_t side = sides; side < gsides; ++side)
        if (live(game, side)) return 0;
    const bool some_live = any_live(game);
    const int32_t cur = game->current_side;
    const int32_t both = sides < gsides ? sides : gsides;
    if (some_live) {
        if (cur < 1 || cur >= both || !live(game, cur)) return 0;
    } else if (cur != -1) {
        return 0;
    }
    if (s->active != -1 && s->active != cur) return 0;
    // With some side live the current side was found live above.
    const Seat* cur_seat = some_live ? &s->seats[cur] : nullptr;
    switch (s->phase) {
    case TOSKAVEL_PHASE_IDLE: return !some_live && count_humans(s, false) == 0;
    case TOSKAVEL_PHASE_BANNER:
    case TOSKAVEL_PHASE_MODALS:
    case TOSKAVEL_PHASE_PLAYING: return cur_seat && cur_seat->type == TOSKAVEL_SEAT_HUMAN && s->active == cur;
    case TOSKAVEL_PHASE_AI_TURN: return cur_seat && cur_seat->type == TOSKAVEL_SEAT_AI && s->pending_ai == cur;
    case TOSKAVEL_PHASE_GAME_OVER: return !some_live || (cur_seat && cur_seat->type == TOSKAVEL_SEAT_AI);
    default: return 0;
    }
}

namespace {

void side_name_for(const toskavel_newgame_setup* setup, const toskavel_sides* sides, uint32_t slot, char* out) {
    if (record_name(sides, slot, out)) return;
    char field[33];
    std::memcpy(field, setup->side_name[slot], 32);
    field[32] = '\0';
    toskavel_seats_copy_text(out, 32, field);
}

// A game a setup may be applied to: freshly started, of eight sides, with
// someone alive.
bool setup_applicable(const toskavel_game* game) {
    if (!game->map || game->side_count != kSides || game->setup_locked != 0 || game->turn != 1) return false;
    for (int32_t s = 1; s < kSides; ++s)
        if (game->sides[s].alive) return true;
    return false;
}

// Which setup slot plays each side (-1: none). Slots listed from slot 0 go
// onto sides 1.. in order, the last computer slot left out when there are
// more than seven; otherwise slot k plays side k. The first side played, or
// -1 when none is.
int32_t map_slots_to_sides(const toskavel_newgame_setup* setup, int32_t (&slot_of)[kSides]) {
    for (auto& k : slot_of) k = -1;
    const auto open = [&](uint32_t k) { return setup->kind[k] != TOSKAVEL_SLOT_CLOSED; };
    if (open(0)) {
        int32_t listed[TOSKAVEL_SETUP_SLOTS];
        int32_t n = 0;
        for (uint32_t k = 0; k < TOSKAVEL_SETUP_SLOTS; ++k)
            if (open(k)) listed[n++] = static_cast<int32_t>(k);
        if (n > kSides - 1) {
            for (int32_t i = n - 1; i >= 0; --i) {
                if (setup->kind[listed[i]] == TOSKAVEL_SLOT_HUMAN) continue;
                for (int32_t j = i; j + 1 < n; ++j) listed[j] = listed[j + 1];
                --n;
                break;
            }
        }
        for (int32_t i = 0; i < n && i + 1 < kSides; ++i) slot_of[i + 1] = listed[i];
    } else {
        for (int32_t s = 1; s < kSides; ++s)
            if (open(static_cast<uint32_t>(s))) slot_of[s] = s;
    }
    for (int32_t s = 1; s < kSides; ++s)
        if (slot_of[s] >= 0) return s;
    return -1;
}

// The seats of a setup, built aside in fresh with the controllers of the
// current seats (when there are any); the computer sides into *mask. The
// only step of applying a setup that can still fail.
toskavel_status build_setup_seats(const toskavel_newgame_setup* setup, const toskavel_sides* sides,
                                  const int32_t (&slot_of)[kSides], const toskavel_seats* seats, Seats* fresh,
                                  uint32_t* mask) {
    const bool from_zero = setup->kind[0] != TOSKAVEL_SLOT_CLOSED;
    *mask = 0;
    toskavel_seats_init(fresh, kSides);
    if (seats) {
        for (const toskavel_pad& p : seats->pads)
            if (p.in_use && p.instance >= 0) toskavel_seats_pad_added(fresh, p.instance, p.guid, p.serial, nullptr);
    }
    make_unused(fresh, 0);
    fresh->seats[0].colour = 0;
    fresh->seats[0].out = 0;
    uint32_t player = 0;
    for (int32_t s = 1; s < kSides; ++s) {
        Seat& seat = fresh->seats[s];
        seat.unused_allowed = 1;
        seat.out = 0;
        lose_capital(seat);
        const int32_t k = slot_of[s];
        if (k < 0) {
            make_unused(fresh, s);
            seat.colour = s;
            if (!from_zero) side_name_for(setup, sides, static_cast<uint32_t>(s), seat.side_name);
            continue;
        }
        const auto slot = static_cast<uint32_t>(k);
        side_name_for(setup, sides, slot, seat.side_name);
        seat.colour = k;
        const uint32_t kind = setup->kind[slot];
        if (kind >= TOSKAVEL_SLOT_AI_KNIGHT) {
            make_ai(fresh, s, kind - 1);
            *mask |= 1u << s;
        } else if (kind == TOSKAVEL_SLOT_HUMAN && seats) {
            const toskavel_status st = toskavel_seats_assign_human(fresh, s, nullptr, k, setup->pad[slot]);
            if (st != TOSKAVEL_OK) return st;
            seat.player = ++player;
            char pname[33];
            std::memcpy(pname, setup->player_name[slot], 32);
            pname[32] = '\0';
            toskavel_seats_copy_text(seat.player_name, sizeof seat.player_name, pname);
            if (!seat.player_name[0]) std::memcpy(seat.player_name, seat.side_name, sizeof seat.player_name);
        }
    }
    if (player < 2) toskavel_seats_set_hotseat(fresh, 0);
    return TOSKAVEL_OK;
}

// The mapped sides play with the first live side's purse; the others are
// out of play, and their cities and stacks go to the neutral side or away.
void apply_sides_in_play(toskavel_game* game, const int32_t (&slot_of)[kSides]) {
    int32_t gold = 0, mana = 0;
    for (int32_t s = 1; s < kSides; ++s) {
        if (game->sides[s].alive) {
            gold = game->sides[s].gold;
            mana = game->sides[s].mana;
            break;
        }
    }
    game->sides[0] = toskavel_game_side{0, 0, 0};
    for (int32_t s = 1; s < kSides; ++s) {
        const bool mapped = slot_of[s] >= 0;
        game->sides[s].alive = mapped ? 1 : 0;
        game->sides[s].gold = mapped ? gold : 0;
        game->sides[s].mana = mapped ? mana : 0;
    }
    for (int32_t c = 0; c < game->cities.count && c < TOSKAVEL_CITY_MAX; ++c) {
        toskavel_city& city = game->cities.cities[c];
        if (city.owner >= static_cast<uint32_t>(kSides) || (city.owner != 0 && !game->sides[city.owner].alive))
            toskavel_city_capture(&city, 0);
    }
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack& st = game->stacks.slots[i];
        if (st.in_use && (st.owner >= static_cast<uint32_t>(kSides) || (st.owner != 0 && !game->sides[st.owner].alive)))
            toskavel_stack_free(&game->stacks, i);
    }
}

}  // namespace

toskavel_status toskavel_newgame_setup_apply_game(const toskavel_newgame_setup* setup, const toskavel_sides* sides,
                                                  toskavel_game* game, toskavel_seats* seats, uint32_t* ai_mask_out) {
    if (!game || !setup || !setup_applicable(game)) return TOSKAVEL_INVALID;
    const toskavel_status valid = toskavel_newgame_setup_validate(setup, sides);
    if (valid != TOSKAVEL_OK) return valid;
    int32_t slot_of[kSides];
    const int32_t first_mapped = map_slots_to_sides(setup, slot_of);
    if (first_mapped < 0) return TOSKAVEL_INVALID;
    uint32_t mask = 0;
    Seats fresh;
    const toskavel_status built = build_setup_seats(setup, sides, slot_of, seats, &fresh, &mask);
    if (built != TOSKAVEL_OK) return built;

    // Nothing fails from here on.
    apply_sides_in_play(game, slot_of);
    game->turn = 1;
    game->current_side = first_mapped;
    game->setup_locked = 1;
    if (seats) {
        for (int32_t s = 1; s < kSides; ++s)
            if (game->sides[s].alive) session_populate_side_capital(&fresh, game, s);
        fresh.round = 1;
        toskavel_seats_begin_turn(&fresh, first_mapped);
        fresh.setup_applied = 1;
        fresh.game_bound = seats->game_bound;
        *seats = fresh;
    }
    if (ai_mask_out) *ai_mask_out = mask;
    return TOSKAVEL_OK;
}
