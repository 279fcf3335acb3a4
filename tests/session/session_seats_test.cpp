/*
 * Tests how a seats record is checked against a game, fitted to it when attached to a session,
 * kept in step as turns end and begin, built for a game played without seats, and filled in when a
 * new-game setup is applied. The Fitting fixture gives each test a sample session whose game the
 * test changes before it attaches seats, because attaching is what fits the record to the game.
 * SetupGame builds its own game from a scenario with all eight side records active and applies
 * setup slot kinds to that game and to its seats. Refusals are checked byte for byte, so a failing
 * call must leave every record it was given as it was.
 */
#include "lib/session/session_seats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib/session/newgame_setup.h"
#include "lib/session/seats.h"
#include "lib/session/session.h"
#include "tests/support/session_fixture.h"

namespace {

using toskavel_test::bytes_of;
using toskavel_test::HeapSession;
using toskavel_test::OpenScenario;
using toskavel_test::place_stack;
using toskavel_test::seats_of;
using toskavel_test::vale_files;

// Short names so that a seats_of list reads as one type per seat, with seat 0 first and the index
// being the side number.
constexpr uint32_t H = TOSKAVEL_SEAT_HUMAN, A = TOSKAVEL_SEAT_AI, U = TOSKAVEL_SEAT_UNUSED;

// Adds two helpers to the sample session. kill flips a side's alive flag and nothing else, so its
// cities and stacks stay as they were. sides gives the scenario's side records, which
// toskavel_seats_for_game uses for naming.
class Fitting : public toskavel_test::SampleSession {
  protected:
    // Only the flag changes, so the seats code sees a dead side while every other part of the game
    // is left untouched.
    void kill(int32_t side) { game().sides[side].alive = 0; }
    // Comes from the scenario, not the game, so it stays the same whatever the tests do to sides
    // or turns.
    const toskavel_sides* sides() const { return toskavel_scenario_sides(scn_.get()); }
};

// ---------------------------------------------------------------- invariants against a game

TEST_F(Fitting, InvariantsAgainstAGame) {
    // Side 0 is unused, side 1 is human and sides 2 to 4 are computer seats. With the sample
    // game's current side 1 this fits into the banner phase that the assert below checks.
    toskavel_seats& base = keep(seats_of({U, H, A, A, A}));
    // Attaching fits the record, and detaching at once clears game_bound, so the cross check below
    // must work from the record's fields alone.
    toskavel_session_attach_seats(s_.get(), &base);
    toskavel_session_attach_seats(s_.get(), nullptr);  // as a loaded record: not bound
    ASSERT_EQ(base.game_bound, 0u);
    ASSERT_EQ(base.phase, TOSKAVEL_PHASE_BANNER);
    // Each case changes a copy of the fitted record, the game, or both, and gives the result the
    // cross check must return. The per-record check has to pass for every case.
    struct Case {
        const char* what;
        void (*change)(toskavel_seats&, toskavel_game&);
        int32_t want;
    } cases[] = {
        {"as fitted", [](toskavel_seats&, toskavel_game&) {}, 1},
        {"seat 0 a computer seat", [](toskavel_seats& s, toskavel_game&) { s.seats[0].type = TOSKAVEL_SEAT_AI; }, 0},
        {"round behind the turn", [](toskavel_seats& s, toskavel_game&) { s.round = 0; }, 0},
        {"round ahead of the turn", [](toskavel_seats& s, toskavel_game&) { s.round = 2; }, 0},
        {"round held at 65535 past that turn",
         [](toskavel_seats& s, toskavel_game& g) {
             // The round is 16 bits wide, so once the game's turn passes 65535 it stays at 65535.
             // The check accepts that held value for turn 100000.
             g.turn = 100000;
             s.round = 65535;
         },
         1},
        {"round as the turn would wrap",
         [](toskavel_seats& s, toskavel_game& g) {
             // Turn 65537 would truncate to 1 in 16 bits. Round 1 is refused, so the check does
             // not compare a wrapped turn.
             g.turn = 65537;
             s.round = 1;
         },
         0},
        {"a live side's seat unused", [](toskavel_seats& s, toskavel_game&) { s.seats[3].type = TOSKAVEL_SEAT_UNUSED; },
         0},
        {"a live side's seat out", [](toskavel_seats& s, toskavel_game&) { s.seats[3].out = 1; }, 0},
        {"a dead side's computer seat in play", [](toskavel_seats&, toskavel_game& g) { g.sides[4].alive = 0; }, 0},
        {"a dead side's computer seat out",
         [](toskavel_seats& s, toskavel_game& g) {
             // The same dead side is accepted once its seat is marked out. The case before shows
             // that a seat still in play for a dead side is refused.
             g.sides[4].alive = 0;
             s.seats[4].out = 1;
         },
         1},
        {"a live side beyond the seats", [](toskavel_seats& s, toskavel_game&) { s.side_count = 4; }, 0},
        {"a live side beyond the seats though its seat fits",
         [](toskavel_seats& s, toskavel_game& g) {
             // With side_count 6 only sides 0 to 5 are seated. Side 6 is alive and still lies
             // beyond them, even though the seats array has storage for it.
             g.sides[6].alive = 1;
             s.side_count = 6;
         },
         0},
        {"the current side not the active one", [](toskavel_seats&, toskavel_game& g) { g.current_side = 2; }, 0},
        {"no current side while sides live", [](toskavel_seats&, toskavel_game& g) { g.current_side = -1; }, 0},
        {"idle while sides live",
         [](toskavel_seats& s, toskavel_game&) {
             // The banner and hidden flags are cleared together with the phase so that the record
             // stays valid on its own. The refusal therefore comes only from live sides having no
             // active seat.
             s.active = -1;
             s.phase = 0;
             s.banner_up = s.sprites_hidden = s.stack_palette_hidden = 0;
         },
         0},
        {"the computer turn of a side not current",
         [](toskavel_seats& s, toskavel_game&) {
             // A computer turn is pending for side 2 while the game's current side is still 1. The
             // next case moves the game to side 2, and then the same record is accepted.
             s.active = -1;
             s.phase = TOSKAVEL_PHASE_AI_TURN;
             s.pending_ai = 2;
             s.banner_up = s.sprites_hidden = s.stack_palette_hidden = 0;
         },
         0},
        {"the computer turn of the current side",
         [](toskavel_seats& s, toskavel_game& g) {
             g.current_side = 2;
             s.active = -1;
             s.phase = TOSKAVEL_PHASE_AI_TURN;
             s.pending_ai = 2;
             s.banner_up = s.sprites_hidden = s.stack_palette_hidden = 0;
         },
         1},
    };
    // Every case starts from a fresh copy of base, and the game is restored afterwards, so no
    // change carries over into a later case.
    for (const auto& c : cases) {
        toskavel_seats& seats = keep(base);
        toskavel_game& g = game();
        const toskavel_game saved = g;
        c.change(seats, g);
        // Asserting this first means that any 0 from the next line is caused by a mismatch with
        // the game, not by a fault in the record itself.
        ASSERT_EQ(toskavel_seats_invariants_ok(&seats), 1) << c.what;  // only the cross checks differ
        EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &g), c.want) << c.what;
        g = saved;
    }
    // With no game only the record's own checks run. A null record is refused, and phase 9 lies
    // outside the phases, so it fails even without a game.
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&base, nullptr), 1);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(nullptr, &game()), 0);
    toskavel_seats& broken = keep(base);
    broken.phase = 9;
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&broken, nullptr), 0);
}

// ---------------------------------------------------------------- fitting on binding

TEST_F(Fitting, ADeadCurrentSideWithHumanSeatsIsTheEndOfTheGame) {
    // Every side from 1 to 7 dies, and that includes side 1, the current side.
    for (int32_t s = 1; s < 8; ++s) kill(s);  // current side 1 is dead with the rest
    // Attaching with human seats and no live side ends the game. The seats are marked defeated,
    // every seat from 1 to 4 goes out, and nothing stays active or pending.
    toskavel_seats& seats = keep(seats_of({U, H, A, H, A}));
    toskavel_session_attach_seats(s_.get(), &seats);
    EXPECT_EQ(seats.phase, TOSKAVEL_PHASE_GAME_OVER);
    EXPECT_EQ(seats.defeated, 1u);
    EXPECT_EQ(seats.active, -1);
    EXPECT_EQ(seats.pending_ai, -1);
    for (int32_t s = 1; s <= 4; ++s) EXPECT_EQ(seats.seats[s].out, 1u) << s;
    EXPECT_EQ(seats.game_bound, 1u);
    EXPECT_EQ(toskavel_seats_invariants_ok(&seats), 1);
    // The game ending with its current side cleared matches these seats.
    game().current_side = -1;
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
}

// The same dead game without any human seat is only idle, not over. The current side is cleared
// first so that the game matches that state.
TEST_F(Fitting, WithoutHumansNoLiveSideLeavesTheSeatsIdle) {
    for (int32_t s = 1; s < 8; ++s) kill(s);
    game().current_side = -1;
    toskavel_seats& seats = keep(seats_of({U, A, A, A, A}));
    toskavel_session_attach_seats(s_.get(), &seats);
    EXPECT_EQ(seats.phase, TOSKAVEL_PHASE_IDLE);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
}

// Side 2 dies with a human on it. The search goes forward from side 2: side 3 already has a human,
// so the next live computer side, 4, takes the human's seat.
TEST_F(Fitting, AHumanOnADeadSideMovesToTheNextLiveComputerSide) {
    kill(2);
    toskavel_seats& seats = keep(seats_of({U, A, H, H, A}));
    std::strcpy(seats.seats[2].side_name, "Two");
    std::strcpy(seats.seats[2].player_name, "Ann");
    std::strcpy(seats.seats[2].layout, "pad-b");
    std::strcpy(seats.seats[4].side_name, "Four");
    // Gives seat 2 a capital at (5, 6), so the test can see the capital go along with the human
    // and leave seat 2 without one.
    ASSERT_EQ(toskavel_seats_set_capital(&seats, 2, 5, 6), TOSKAVEL_OK);
    toskavel_session_attach_seats(s_.get(), &seats);
    // Side 3 already has a human: side 4 takes Ann, with her name, colour,
    // layout and capital; side 2's seat is left unused.
    const toskavel_seat& four = seats.seats[4];
    EXPECT_EQ(four.type, H);
    EXPECT_STREQ(four.player_name, "Ann");
    EXPECT_STREQ(four.side_name, "Two");
    EXPECT_STREQ(four.layout, "pad-b");
    // The colour stays 2, the number of the side the human came from. The player numbers come out
    // as 1 for side 4 and 2 for side 3.
    EXPECT_EQ(four.colour, 2);
    EXPECT_EQ(four.player, 1u);
    EXPECT_EQ(four.device, TOSKAVEL_DEVICE_KMT);
    EXPECT_EQ(four.has_capital, 1u);
    EXPECT_EQ(four.capital_x, 5);
    EXPECT_EQ(four.capital_y, 6);
    EXPECT_EQ(seats.seats[3].type, H);
    EXPECT_EQ(seats.seats[3].player, 2u);
    EXPECT_EQ(seats.seats[2].type, U);
    EXPECT_EQ(seats.seats[2].has_capital, 0u);
    EXPECT_EQ(seats.seats[1].type, A);
    // Side 1 is a computer seat: its turn runs.
    EXPECT_EQ(seats.phase, TOSKAVEL_PHASE_AI_TURN);
    EXPECT_EQ(seats.pending_ai, 1);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
}

// Side 3 dies. Going forward from it, side 4 is human, sides 5 to 7 are dead, seat 0 is skipped,
// and side 1 is the first computer side.
TEST_F(Fitting, TheSearchForANewSideWrapsPastSeatZero) {
    kill(3);
    toskavel_seats& seats = keep(seats_of({U, A, H, H, H}));
    std::strcpy(seats.seats[3].player_name, "Cy");
    toskavel_session_attach_seats(s_.get(), &seats);
    // After side 3: 4 is human, 5..7 are dead, 0 is skipped, 1 is a computer side.
    EXPECT_EQ(seats.seats[1].type, H);
    EXPECT_STREQ(seats.seats[1].player_name, "Cy");
    EXPECT_EQ(seats.seats[3].type, U);
    // The human now sits on side 1, which is the current side, so the turn waits at the banner for
    // that seat.
    EXPECT_EQ(seats.phase, TOSKAVEL_PHASE_BANNER);
    EXPECT_EQ(seats.active, 1);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
}

// Sides 1 to 3 are human and side 4 dies. No live computer side is left to take its human, so that
// seat becomes unused and three humans remain.
TEST_F(Fitting, AHumanWithNowhereToGoIsDropped) {
    kill(4);
    toskavel_seats& seats = keep(seats_of({U, H, H, H, H}));
    toskavel_session_attach_seats(s_.get(), &seats);
    EXPECT_EQ(seats.seats[4].type, U);
    EXPECT_EQ(toskavel_seats_human_count(&seats), 3);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
}

// remap_slots makes attaching treat the seats as setup slots and spread them over the live sides,
// humans first. Only sides 1 and 2 live, so the two humans fill both and no computer seat is kept.
TEST_F(Fitting, SlotSeatsAreMappedOntoTheLiveSidesHumansFirst) {
    kill(3);
    kill(4);
    toskavel_seats& seats = keep(seats_of({A, A, H, H, A}));
    std::strcpy(seats.seats[2].player_name, "P1");
    std::strcpy(seats.seats[3].player_name, "P2");
    seats.remap_slots = 1;
    toskavel_session_attach_seats(s_.get(), &seats);
    // Two live sides and two humans: no computer seat gets a side.
    EXPECT_STREQ(seats.seats[1].player_name, "P1");
    EXPECT_STREQ(seats.seats[2].player_name, "P2");
    // The colours are the slot indices the humans came from (2 and 3), not the sides they now
    // play.
    EXPECT_EQ(seats.seats[1].colour, 2);
    EXPECT_EQ(seats.seats[2].colour, 3);
    for (int32_t s = 3; s < 8; ++s) EXPECT_EQ(seats.seats[s].type, U) << s;
    EXPECT_EQ(seats.remap_slots, 0u);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
}

// A human on seat 0 starts slot mapping without remap_slots being set. Slots 0, 1, 3 and 4 go to
// sides 1 to 4 in order, and the unused slot 2 is passed over.
TEST_F(Fitting, AHumanOnSeatZeroMapsTheSlotsInOrder) {
    toskavel_seats& seats = keep(seats_of({H, A, U, A, H}));
    std::strcpy(seats.seats[0].player_name, "Zed");
    // Sets seat 1 to computer level 2. The expectations below look for that level, and for the
    // side name given next, on side 2 after the mapping.
    ASSERT_EQ(toskavel_seats_set_ai(&seats, 1, 2), TOSKAVEL_OK);
    std::strcpy(seats.seats[1].side_name, "Lords");
    ASSERT_EQ(toskavel_seats_set_ai(&seats, 3, 3), TOSKAVEL_OK);
    toskavel_session_attach_seats(s_.get(), &seats);
    // Four live sides, two humans: quota two computer seats; the unused
    // slot is skipped.
    EXPECT_EQ(seats.seats[0].type, U);
    EXPECT_EQ(seats.seats[1].type, H);
    EXPECT_STREQ(seats.seats[1].player_name, "Zed");
    EXPECT_EQ(seats.seats[1].colour, 0);
    EXPECT_EQ(seats.seats[2].type, A);
    EXPECT_EQ(seats.seats[2].ai_level, 2u);
    EXPECT_STREQ(seats.seats[2].side_name, "Lords");
    EXPECT_EQ(seats.seats[2].colour, 1);
    EXPECT_EQ(seats.seats[3].ai_level, 3u);
    EXPECT_EQ(seats.seats[3].colour, 3);
    EXPECT_EQ(seats.seats[4].type, H);
    EXPECT_EQ(seats.seats[4].colour, 4);
    // Capitals are each side's first city.
    EXPECT_EQ(seats.seats[4].capital_x, 14);
    EXPECT_EQ(seats.seats[4].capital_y, 10);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
}

// Seats 1 and 2 share player 3 and seat 3 has 9. The first attach lets seat 1 keep 3 and gives
// seats 2 and 3 the numbers 1 and 2.
TEST_F(Fitting, PlayerNumbersAreMadeUniqueAndHotseatFollowsThem) {
    toskavel_seats& seats = keep(seats_of({U, H, H, H, A}));
    seats.seats[1].player = 3;
    seats.seats[2].player = 3;
    seats.seats[3].player = 9;
    toskavel_session_attach_seats(s_.get(), &seats);
    EXPECT_EQ(seats.seats[1].player, 3u);
    EXPECT_EQ(seats.seats[2].player, 1u);
    EXPECT_EQ(seats.seats[3].player, 2u);
    // Detach and change the record, then attach again. A unique 7 is kept, and hotseat comes back
    // to 1 with three humans seated.
    toskavel_session_attach_seats(s_.get(), nullptr);
    seats.hotseat = 0;
    seats.seats[3].player = 7;
    toskavel_session_attach_seats(s_.get(), &seats);
    EXPECT_EQ(seats.seats[3].player, 7u);
    EXPECT_EQ(seats.hotseat, 1u);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
}

// Binds seat 2 to controller 4 and then acts as if the controller has gone: no pad and a waiting
// connection.
TEST_F(Fitting, ControllerSeatsWaitForTheirPadAndOthersUseTheKeyboard) {
    toskavel_seats& seats = keep(seats_of({U, A, H, H, A}));
    ASSERT_EQ(toskavel_seats_bind(&seats, 2, TOSKAVEL_DEVICE_PAD, 4, "guid", "ser"), TOSKAVEL_OK);
    seats.seats[2].pad = -1;  // its controller went away
    seats.seats[2].conn = TOSKAVEL_CONN_WAITING;
    // Attaching keeps seat 2 on its pad with its identity and still waiting. Seat 3 is human and
    // has no controller, so it gets the keyboard-and-mouse pad.
    toskavel_session_attach_seats(s_.get(), &seats);
    EXPECT_EQ(seats.seats[2].device, TOSKAVEL_DEVICE_PAD);
    EXPECT_EQ(seats.seats[2].pad, -1);
    EXPECT_EQ(seats.seats[2].conn, TOSKAVEL_CONN_WAITING);
    EXPECT_STREQ(seats.seats[2].guid, "guid");
    EXPECT_EQ(seats.seats[3].pad, TOSKAVEL_PAD_KMT);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
}

// Confirming moves the record out of the banner phase. Attaching the same record again fits it
// anew and brings back the banner.
TEST_F(Fitting, BindingAgainRefitsAndAnotherRecordIsReleased) {
    toskavel_seats& a = keep(seats_of({U, H, A, A, A}));
    toskavel_seats& b = keep(seats_of({U, A, H, A, A}));
    toskavel_session_attach_seats(s_.get(), &a);
    ASSERT_EQ(toskavel_seats_confirm(&a), 1);
    toskavel_session_attach_seats(s_.get(), &a);  // the same again: fitted anew
    EXPECT_EQ(a.phase, TOSKAVEL_PHASE_BANNER);
    // Attaching a second record releases the first, so only one record is bound at a time, and
    // attaching null leaves none.
    toskavel_session_attach_seats(s_.get(), &b);
    EXPECT_EQ(a.game_bound, 0u);
    EXPECT_EQ(b.game_bound, 1u);
    EXPECT_EQ(s_->seats, &b);
    toskavel_session_attach_seats(s_.get(), nullptr);
    EXPECT_EQ(b.game_bound, 0u);
    EXPECT_EQ(s_->seats, nullptr);
    // An invalid session takes the pointer but not the binding.
    HeapSession cleared;
    b.game_bound = 1;
    toskavel_session_attach_seats(cleared.get(), &b);
    EXPECT_EQ(b.game_bound, 0u);
    EXPECT_EQ(cleared->seats, &b);
}

// A record made for two seats grows to the game's eight sides. The new seats 2 to 4 become
// computer seats coloured with their own side numbers.
TEST_F(Fitting, AFewSeatsGrowToTheGamesSides) {
    toskavel_seats& seats = keep(toskavel_seats{});
    toskavel_seats_init(&seats, 2);
    ASSERT_EQ(toskavel_seats_set_human(&seats, 1), TOSKAVEL_OK);
    toskavel_session_attach_seats(s_.get(), &seats);
    EXPECT_EQ(seats.side_count, 8);
    for (int32_t s = 2; s <= 4; ++s) {
        EXPECT_EQ(seats.seats[s].type, A) << s;
        EXPECT_EQ(seats.seats[s].colour, s) << s;
    }
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
}

// ---------------------------------------------------------------- sync after turn changes

TEST_F(Fitting, SidesThatDieGoOutAndSidesThatReturnComeBack) {
    // Sides 1 and 3 are human, 2 and 4 are computer, and the turn is ended after the changes
    // below.
    toskavel_seats& seats = keep(seats_of({U, H, A, H, A}));
    toskavel_session_attach_seats(s_.get(), &seats);
    // Side 4 loses Dunmere and has no stack: it dies at this turn end.
    ASSERT_EQ(toskavel_game_capture_city(&game(), 3, 3), TOSKAVEL_OK);
    // Side 3, a human, loses its cities but keeps a stack.
    ASSERT_EQ(toskavel_game_capture_city(&game(), 2, 1), TOSKAVEL_OK);
    // The stack keeps side 3 alive without cities, so only side 4 goes out, and the next turn is
    // pending for computer side 2.
    place_stack(game(), 3, 20, 14, 1);
    EXPECT_EQ(toskavel_session_end_turn(s_.get()), -1);
    EXPECT_EQ(seats.seats[4].out, 1u);
    EXPECT_EQ(seats.seats[3].out, 0u);
    EXPECT_EQ(seats.pending_ai, 2);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
    // A side that lives again gets its seat back.
    game().sides[4].alive = 1;
    ASSERT_EQ(toskavel_session_begin_turn(s_.get()), TOSKAVEL_OK);
    EXPECT_EQ(seats.seats[4].out, 0u);
    EXPECT_EQ(seats.seats[4].type, A);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
}

// Side 2, a human side, loses its only city when the turn ends.
TEST_F(Fitting, AHumanSideThatDiesLeavesTheOtherHumansPlaying) {
    toskavel_seats& seats = keep(seats_of({U, H, H, A, A}));
    toskavel_session_attach_seats(s_.get(), &seats);
    ASSERT_EQ(toskavel_game_capture_city(&game(), 1, 1), TOSKAVEL_OK);  // Brenn, side 2's only city
    EXPECT_EQ(toskavel_session_end_turn(s_.get()), -1);
    // Side 2 loses its pad, and the game goes on to computer side 3. Human side 1 is still alive,
    // so the seats are not defeated.
    EXPECT_EQ(game().current_side, 3);  // side 2 was skipped, dead
    EXPECT_EQ(seats.seats[2].out, 1u);
    EXPECT_EQ(seats.seats[2].pad, -1);
    EXPECT_EQ(seats.phase, TOSKAVEL_PHASE_AI_TURN);
    EXPECT_EQ(seats.defeated, 0u);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
}

// ---------------------------------------------------------------- seats of a game played without them

// Vale's sides 1 to 4 with side 3 dead: the computer's sides (bit s of the
// mask) at their own levels, a person on every other live side, the dead
// side's seat and seat 0 unused, and the current side's turn begun.
TEST_F(Fitting, SeatsSayWhoPlaysAGameWithoutThem) {
    // Side 3 dies, and levels gives a level for each side by index. In the mask, 0x14 sets bits 2
    // and 4, and 0xFE sets bits 1 to 7. Dead side 3 and the empty sides 5 to 7 still get unused
    // seats.
    kill(3);
    const uint8_t levels[8] = {0, 3, 2, 1, 0, 3, 3, 3};
    const struct {
        const char* what;
        uint32_t mask;
        int32_t current;
        std::vector<uint32_t> types, levels;
        uint32_t phase, hotseat;
    } cases[] = {
        {"the computer on 2 and 4, Hollin to move",
         0x14,
         1,
         {U, H, A, U, A, U, U, U},
         {0, 0, 2, 0, 1},
         TOSKAVEL_PHASE_BANNER,
         0},
        {"the computer on 2 and 4, Marrak to move",
         0x14,
         2,
         {U, H, A, U, A, U, U, U},
         {0, 0, 2, 0, 1},
         TOSKAVEL_PHASE_AI_TURN,
         0},
        {"people only", 0, 4, {U, H, H, U, H, U, U, U}, {}, TOSKAVEL_PHASE_BANNER, 1},
        {"the computer everywhere, the dead side named too",
         0xFE,
         1,
         {U, A, A, U, A, U, U, U},
         {0, 3, 2, 0, 1},
         TOSKAVEL_PHASE_AI_TURN,
         0},
    };
    // Humans must be numbered 1, 2, 3 in side order. Every used seat gets a capital, the round
    // starts at 1, and the record is not bound to any session.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The current side decides the phase: a human side waits at the banner and a computer side
        // starts its turn.
        game().current_side = c.current;
        toskavel_seats seats;
        toskavel_seats_init(&seats, 2);
        ASSERT_EQ(toskavel_seats_for_game(&game(), sides(), c.mask, levels, &seats), TOSKAVEL_OK);
        ASSERT_EQ(seats.side_count, 8);
        uint32_t player = 0;
        for (int32_t side = 0; side < 8; ++side) {
            EXPECT_EQ(seats.seats[side].type, c.types[side]) << side;
            if (c.types[side] == A) {
                EXPECT_EQ(seats.seats[side].ai_level, c.levels[side]) << side;
            }
            if (c.types[side] == H) {
                EXPECT_EQ(seats.seats[side].player, ++player) << side;
            }
            EXPECT_EQ(seats.seats[side].has_capital, c.types[side] != U ? 1u : 0u) << side;
        }
        EXPECT_EQ(seats.phase, c.phase);
        EXPECT_EQ(seats.hotseat, c.hotseat);
        EXPECT_EQ(seats.round, 1);
        EXPECT_EQ(seats.game_bound, 0u);
        EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
    }
    // Nothing to seat: the record stays as it was.
    toskavel_seats seats;
    toskavel_seats_init(&seats, 2);
    const auto before = bytes_of(seats);
    // Null game, levels or seats are refused, and so is a dead current side. None of these may
    // write to the record, which is compared byte for byte at the end.
    EXPECT_EQ(toskavel_seats_for_game(nullptr, sides(), 0, levels, &seats), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_seats_for_game(&game(), sides(), 0, nullptr, &seats), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_seats_for_game(&game(), sides(), 0, levels, nullptr), TOSKAVEL_INVALID);
    game().current_side = 3;  // a dead side to move: no seats fit
    EXPECT_EQ(toskavel_seats_for_game(&game(), sides(), 0, levels, &seats), TOSKAVEL_INVALID);
    EXPECT_EQ(bytes_of(seats), before);
}

// Seats made for a game are named as the setup screen names its seats:
// side s after Vale's side record s (Hollin, Marrak, Ysolde, Tarn; records
// 5 to 7 have no name), and a person plays under the side's name, so that
// the hand-over banner says who is to move. Without records nothing is
// named.
TEST_F(Fitting, SeatsMadeForAGameCarryTheScenariosSideNames) {
    // Side 3 dies, so its seat is unused, but it still carries the name from its record. Only
    // humans take the side's name as a player name.
    kill(3);
    const uint8_t levels[8] = {0, 3, 2, 1, 0, 3, 3, 3};
    game().current_side = 1;
    const char* vale[8] = {"", "Hollin", "Marrak", "Ysolde", "Tarn", "", "", ""};
    const char* none[8] = {"", "", "", "", "", "", "", ""};
    const struct {
        const char* what;
        bool records;
        uint32_t mask;
        const char* const* side_names;
        std::vector<std::string> player_names;
    } cases[] = {
        {"people only", true, 0, vale, {"", "Hollin", "Marrak", "", "Tarn", "", "", ""}},
        {"the computer on 2 and 4", true, 0x14, vale, {"", "Hollin", "", "", "", "", "", ""}},
        {"no records", false, 0x14, none, {"", "", "", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        toskavel_seats seats;
        // Passing null side records still seats the game, but leaves every name empty.
        ASSERT_EQ(toskavel_seats_for_game(&game(), c.records ? sides() : nullptr, c.mask, levels, &seats), TOSKAVEL_OK);
        for (int32_t side = 0; side < 8; ++side) {
            EXPECT_STREQ(seats.seats[side].side_name, c.side_names[side]) << side;
            // An empty string is expected for each computer seat, unused seat and seat 0.
            EXPECT_EQ(seats.seats[side].player_name, c.player_names[static_cast<size_t>(side)]) << side;
        }
        EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
    }
}

// Seats made when a game began, brought in step later: a side that died
// since keeps its seat, out; a capital stays where it was first set, even
// when the side now holds a city listed before it; the turn is the game's.
TEST_F(Fitting, SeatsMadeAtTheStartFollowTheGameAsBoundSeatsDo) {
    // The seats are built with computer sides 2 and 4, and then the game is changed behind them
    // before they are brought in step.
    const uint8_t levels[8] = {0, 3, 2, 1, 0, 3, 3, 3};
    game().current_side = 1;
    toskavel_seats seats;
    ASSERT_EQ(toskavel_seats_for_game(&game(), sides(), 0x14, levels, &seats), TOSKAVEL_OK);
    ASSERT_EQ(seats.seats[2].has_capital, 1u);
    const uint16_t cx = seats.seats[2].capital_x, cy = seats.seats[2].capital_y;
    // Side 2 takes the first city of the table (not its own), side 4 dies,
    // and the game moves on to side 2 in the next round.
    toskavel_city& first = game().cities.cities[0];
    // Makes sure the city handed over is not side 2's own, because otherwise the capital check
    // below would prove nothing.
    ASSERT_FALSE(first.x == cx && first.y == cy) << "side 2's own city is the table's first";
    first.owner = 2;
    kill(4);
    game().turn = 2;
    game().current_side = 2;
    // Side 4's seat stays a computer seat and goes out. Side 2's capital does not move. The round
    // becomes the game's turn 2, and computer side 2 starts its turn.
    ASSERT_EQ(toskavel_seats_follow_game(&seats, &game()), TOSKAVEL_OK);
    EXPECT_EQ(seats.seats[4].type, A);
    EXPECT_EQ(seats.seats[4].out, 1u);
    EXPECT_EQ(seats.seats[2].capital_x, cx);
    EXPECT_EQ(seats.seats[2].capital_y, cy);
    EXPECT_EQ(seats.round, 2);
    EXPECT_EQ(seats.phase, TOSKAVEL_PHASE_AI_TURN);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
    // A record the game does not take is left as it was.
    const auto before = bytes_of(seats);
    // The current side is dead side 4, so following is refused and the record stays byte-for-byte
    // the same, as it does for a null record.
    game().current_side = 4;
    EXPECT_EQ(toskavel_seats_follow_game(&seats, &game()), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_seats_follow_game(nullptr, &game()), TOSKAVEL_INVALID);
    EXPECT_EQ(bytes_of(seats), before);
}

// ---------------------------------------------------------------- new game from a setup

class SetupGame : public ::testing::Test {
  protected:
    // start_gold is set before the game is made from the scenario. The setup and an eight-seat
    // record are then made fresh for the game.
    void SetUp() override {
        ASSERT_EQ(scn_.status(), TOSKAVEL_OK);
        cfg_.start_gold = 40;
        ASSERT_EQ(toskavel_game_init(&g(), scn_.get(), &cfg_), TOSKAVEL_OK);
        sides_ = toskavel_scenario_sides(scn_.get());
        ASSERT_EQ(toskavel_newgame_setup_init(&setup_, sides_, 0), TOSKAVEL_OK);
        toskavel_seats_init(&seats_, 8);
    }
    void TearDown() override { toskavel_game_free(&g()); }
    // The game lives inside a session holder, so setup tests write into a session's own game.
    toskavel_game& g() { return holder_->game; }
    // The list must have eight kinds, one for each setup slot, and each kind must be accepted.
    void kinds(const std::vector<uint32_t>& k) {
        for (uint32_t i = 0; i < 8; ++i) ASSERT_EQ(toskavel_newgame_setup_set_slot(&setup_, i, k[i]), TOSKAVEL_OK) << i;
    }

    OpenScenario scn_{vale_files(0xFFu)};  // records 0..7 active
    toskavel_game_config cfg_{};
    HeapSession holder_;
    const toskavel_sides* sides_ = nullptr;
    toskavel_newgame_setup setup_{};
    toskavel_seats seats_{};
};

// Short names for setup slot kinds. The test below reads a computer seat's level as its kind minus
// 1.
constexpr uint32_t SH = TOSKAVEL_SLOT_HUMAN, SK = TOSKAVEL_SLOT_AI_KNIGHT, SL = TOSKAVEL_SLOT_AI_LORD,
                   SO = TOSKAVEL_SLOT_AI_OVERLORD, SC = TOSKAVEL_SLOT_CLOSED;

// Eight open slots but only sides 1 to 7, so the last computer slot is left out. In the second
// case, slot 5 (SK) is dropped and sides 6 and 7 take slots 6 and 7.
TEST_F(SetupGame, EightOpenSlotsLeaveOutTheLastComputerSlot) {
    struct Case {
        const char* what;
        std::vector<uint32_t> kinds;
        std::vector<int32_t> slot_of_side;  // sides 1..7
    } cases[] = {
        {"computer slots last", {SH, SH, SH, SH, SH, SH, SL, SK}, {0, 1, 2, 3, 4, 5, 6}},
        {"computer slots inside", {SH, SH, SH, SO, SH, SK, SH, SH}, {0, 1, 2, 3, 4, 6, 7}},
    };
    for (const auto& c : cases) {
        // Frees the game and builds everything again, so that each case begins from a fresh game,
        // setup and seats.
        TearDown();
        SetUp();
        kinds(c.kinds);
        uint32_t mask = 0;
        ASSERT_EQ(toskavel_newgame_setup_apply_game(&setup_, sides_, &g(), &seats_, &mask), TOSKAVEL_OK) << c.what;
        uint32_t want_mask = 0;
        uint32_t player = 0;
        for (int32_t s = 1; s < 8; ++s) {
            const int32_t k = c.slot_of_side[s - 1];
            const toskavel_seat& seat = seats_.seats[s];
            EXPECT_EQ(g().sides[s].alive, 1u) << c.what << s;
            EXPECT_EQ(seat.colour, k) << c.what << s;
            // Each side's colour and name come from the slot it was mapped from, not from the side
            // number.
            EXPECT_EQ(std::string(seat.side_name), "Side " + std::to_string(k)) << c.what << s;
            if (c.kinds[k] == SH) {
                EXPECT_EQ(seat.type, H) << c.what << s;
                EXPECT_EQ(seat.player, ++player) << c.what << s;
            } else {
                EXPECT_EQ(seat.type, A) << c.what << s;
                EXPECT_EQ(seat.ai_level, c.kinds[k] - 1) << c.what << s;
                want_mask |= 1u << s;
            }
        }
        EXPECT_EQ(mask, want_mask) << c.what;
        EXPECT_EQ(seats_.hotseat, 1u) << c.what;
        EXPECT_EQ(seats_.setup_applied, 1u) << c.what;
        EXPECT_EQ(g().current_side, 1) << c.what;
        EXPECT_EQ(seats_.active, 1) << c.what;
        EXPECT_EQ(seats_.round, 1) << c.what;
    }
}

// With slot 0 closed, each open slot plays its own side. Slots 1, 3 and 5 are open, so only those
// sides live, and computer slots 1 and 5 make the mask.
TEST_F(SetupGame, SlotZeroClosedPlaysEachSlotOnItsOwnSide) {
    kinds({SC, SK, SC, SH, SC, SO, SC, SC});
    std::strcpy(setup_.player_name[3], "Bea");
    // Side 1's gold and mana are changed before applying, and every mapped side is expected to
    // start with those values.
    g().sides[1].gold = 77;
    g().sides[1].mana = 5;
    // The spawn returns 0 for side 2's stack and 1 for side 1's. Side 2 is not mapped, so its
    // stack is removed.
    ASSERT_EQ(toskavel_stack_spawn(&g().stacks, 2, 4, 4, 0), 0);
    ASSERT_EQ(toskavel_stack_spawn(&g().stacks, 1, 5, 5, 0), 1);
    uint32_t mask = 0;
    ASSERT_EQ(toskavel_newgame_setup_apply_game(&setup_, sides_, &g(), &seats_, &mask), TOSKAVEL_OK);
    EXPECT_EQ(mask, (1u << 1) | (1u << 5));
    const bool mapped[8] = {false, true, false, true, false, true, false, false};
    for (int32_t s = 0; s < 8; ++s) {
        EXPECT_EQ(g().sides[s].alive, mapped[s] ? 1u : 0u) << s;
        EXPECT_EQ(g().sides[s].gold, mapped[s] ? 77 : 0) << s;  // side 1's purse for all
        EXPECT_EQ(g().sides[s].mana, mapped[s] ? 5 : 0) << s;
        EXPECT_EQ(std::string(seats_.seats[s].side_name), s == 0 ? "" : "Side " + std::to_string(s)) << s;
        if (s > 0 && !mapped[s]) {
            EXPECT_EQ(seats_.seats[s].type, U) << s;
            EXPECT_EQ(seats_.seats[s].colour, s) << s;
        }
    }
    EXPECT_STREQ(seats_.seats[3].player_name, "Bea");
    EXPECT_EQ(seats_.hotseat, 0u);                          // one human
    EXPECT_EQ(toskavel_stack_at(&g().stacks, 0), nullptr);  // side 2's stack went
    EXPECT_NE(toskavel_stack_at(&g().stacks, 1), nullptr);
    EXPECT_EQ(g().current_side, 1);
    EXPECT_EQ(g().setup_locked, 1u);
    // Computer side 1 moves first, so its turn is pending. A single human gives no hotseat.
    EXPECT_EQ(seats_.phase, TOSKAVEL_PHASE_AI_TURN);
    EXPECT_EQ(seats_.pending_ai, 1);
}

// A null record is allowed, and only the game and the mask change. Slot 4 is closed, so side 4 is
// dead, and Lord slot 3 is the only computer bit.
TEST_F(SetupGame, WithoutSeatsOnlyTheGameAndTheMaskChange) {
    kinds({SC, SH, SH, SL, SC, SC, SC, SC});
    uint32_t mask = 0;
    ASSERT_EQ(toskavel_newgame_setup_apply_game(&setup_, sides_, &g(), nullptr, &mask), TOSKAVEL_OK);
    EXPECT_EQ(mask, 1u << 3);
    EXPECT_EQ(g().sides[4].alive, 0u);
    EXPECT_EQ(g().setup_locked, 1u);
}

// Each refusal must leave the game, the seats and the mask unchanged. The mask starts at 0x55 so
// that any write to it would show.
TEST_F(SetupGame, RefusalsChangeNothing) {
    kinds({SC, SH, SL, SC, SC, SC, SC, SC});
    struct Case {
        const char* what;
        void (*change)(toskavel_game&, toskavel_newgame_setup&);
        toskavel_status want;
    } cases[] = {
        {"turn 2", [](toskavel_game& g, toskavel_newgame_setup&) { g.turn = 2; }, TOSKAVEL_INVALID},
        {"already set up", [](toskavel_game& g, toskavel_newgame_setup&) { g.setup_locked = 1; }, TOSKAVEL_INVALID},
        {"no side alive",
         [](toskavel_game& g, toskavel_newgame_setup&) {
             for (auto& s : g.sides) s.alive = 0;
         },
         TOSKAVEL_INVALID},
        {"seven humans",
         [](toskavel_game&, toskavel_newgame_setup& s) {
             for (auto& k : s.kind) k = TOSKAVEL_SLOT_HUMAN;
         },
         TOSKAVEL_INVALID},
        {"a controller that finds no room", [](toskavel_game&, toskavel_newgame_setup& s) { s.pad[1] = 40; },
         TOSKAVEL_OVERRUN},
    };
    // Fills the record with eight controllers, so a slot that asks for an unknown controller 40
    // finds no room and the call reports an overrun.
    for (int32_t i = 0; i < 8; ++i)
        ASSERT_EQ(toskavel_seats_pad_added(&seats_, 10 + i, "g", "s", nullptr), TOSKAVEL_OK);
    for (const auto& c : cases) {
        // Each case changes its own copy of the setup, and the game is restored after the case.
        toskavel_newgame_setup setup = setup_;
        const toskavel_game saved = g();
        c.change(g(), setup);
        // The snapshot is taken after the case's change, so only what the apply call itself did is
        // compared.
        const auto game_before = bytes_of(g());
        const auto seats_before = bytes_of(seats_);
        uint32_t mask = 0x55;
        EXPECT_EQ(toskavel_newgame_setup_apply_game(&setup, sides_, &g(), &seats_, &mask), c.want) << c.what;
        EXPECT_EQ(bytes_of(g()), game_before) << c.what;
        EXPECT_EQ(bytes_of(seats_), seats_before) << c.what;
        EXPECT_EQ(mask, 0x55u) << c.what;
        g() = saved;
    }
    // A null setup or game is refused, and so is applying to a session that holds no game.
    EXPECT_EQ(toskavel_newgame_setup_apply_game(nullptr, sides_, &g(), &seats_, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_newgame_setup_apply_game(&setup_, sides_, nullptr, &seats_, nullptr), TOSKAVEL_INVALID);
    HeapSession cleared;
    EXPECT_EQ(toskavel_newgame_setup_apply_session(&setup_, sides_, cleared.get(), &seats_, nullptr), TOSKAVEL_INVALID);
}

// Controller 3 is registered with its identity, and the setup asks for it on slot 1. Slot 0 is
// closed, so slot 1 plays side 1.
TEST_F(SetupGame, TheCallersControllersAreKept) {
    kinds({SC, SH, SL, SC, SC, SC, SC, SC});
    ASSERT_EQ(toskavel_seats_pad_added(&seats_, 3, "abc", "s1", nullptr), TOSKAVEL_OK);
    setup_.pad[1] = 3;
    ASSERT_EQ(toskavel_newgame_setup_apply_game(&setup_, sides_, &g(), &seats_, nullptr), TOSKAVEL_OK);
    // The count stays at one, so the controller is reused rather than added again, and seat 1
    // takes its index and identity.
    EXPECT_EQ(toskavel_seats_pad_count(&seats_), 1);
    EXPECT_EQ(seats_.seats[1].device, TOSKAVEL_DEVICE_PAD);
    EXPECT_EQ(seats_.seats[1].pad, 3);
    EXPECT_STREQ(seats_.seats[1].guid, "abc");
    EXPECT_STREQ(seats_.seats[1].serial, "s1");
    EXPECT_EQ(toskavel_seats_invariants_ok(&seats_), 1);
}

}  // namespace
