/*
 * Tests the in-memory seat record: seat types, side metadata, controllers and how they are matched
 * to seats, input routing, turn phases and game progression. fresh builds a record for a given
 * side count, and same_bytes compares two whole records with memcmp. waiting_pad_seat leaves a
 * human seat that remembers a controller's guid and serial but has no pad. Throughout, a nonzero
 * status means the record was left exactly as it was, and every success must keep
 * toskavel_seats_invariants_ok at 1. The random test checks both rules over many mixed calls.
 */
#include "lib/session/seats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

toskavel_seats fresh(int32_t sides) {
    toskavel_seats s;
    toskavel_seats_init(&s, sides);
    return s;
}

// Comparing raw bytes also catches changes to padding or unused fields, so a refused operation
// must not touch the record at all.
bool same_bytes(const toskavel_seats& a, const toskavel_seats& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Makes `side` a human bound to controller `instance` with the given GUID/serial
// but with the controller not registered (a seat waiting for its pad).
void waiting_pad_seat(toskavel_seats& s, int32_t side, const char* guid, const char* serial) {
    // Binding to instance 90 + side and then removing that instance leaves the stored guid and
    // serial behind with pad set to TOSKAVEL_PAD_NONE. Callers that need several humans must turn
    // hotseat on first.
    ASSERT_EQ(toskavel_seats_set_human(&s, side), 0);
    ASSERT_EQ(toskavel_seats_bind(&s, side, TOSKAVEL_DEVICE_PAD, 90 + side, guid, serial), 0);
    toskavel_seats_pad_removed(&s, 90 + side);
    ASSERT_EQ(s.seats[side].pad, TOSKAVEL_PAD_NONE);
}

}  // namespace

// Side counts are clamped to 1..8. All 8 slots are initialized whatever the count, with colour
// equal to the slot index, AI level 1 and no pad.
TEST(Seats, InitClampsSideCount) {
    const struct { int32_t asked, got; } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {5, 5}, {8, 8}, {12, 8}};
    for (const auto& c : cases) {
        toskavel_seats s = fresh(c.asked);
        EXPECT_EQ(s.side_count, c.got);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(s.seats[i].type, TOSKAVEL_SEAT_AI);
            EXPECT_EQ(s.seats[i].ai_level, 1u);
            EXPECT_EQ(s.seats[i].colour, i);
            EXPECT_EQ(s.seats[i].pad, -1);
            EXPECT_EQ(s.pads[i].instance, -1);
        }
        EXPECT_EQ(s.active, -1);
        EXPECT_EQ(s.pending_ai, -1);
        EXPECT_EQ(toskavel_seats_invariants_ok(&s), 1);
    }
}

// Tab and DEL become '_', and bytes of 0x80 and up are kept, so UTF-8 survives. A 40-char name is
// cut to 31 characters, leaving room for the NUL in a 32-byte field.
TEST(Seats, TextCopyReplacesControlBytesAndCuts) {
    toskavel_seats s = fresh(2);
    ASSERT_EQ(toskavel_seats_set_side_meta(&s, 1, "Red\tSide\x7f\xc3\xa9", 4, 1), 0);
    EXPECT_STREQ(s.seats[1].side_name, "Red_Side_\xc3\xa9");  // UTF-8 bytes stay
    std::string long_name(40, 'x');
    ASSERT_EQ(toskavel_seats_set_side_meta(&s, 1, long_name.c_str(), 4, 1), 0);
    EXPECT_EQ(std::string(s.seats[1].side_name), std::string(31, 'x'));
    // A null name empties the field. The unused flag is normalized, so 7 is stored as 1.
    ASSERT_EQ(toskavel_seats_set_side_meta(&s, 1, nullptr, 4, 7), 0);
    EXPECT_STREQ(s.seats[1].side_name, "");
    EXPECT_EQ(s.seats[1].unused_allowed, 1u);
    // Side 2 does not exist in a 2-side record, so the call is refused with 3.
    EXPECT_EQ(toskavel_seats_set_side_meta(&s, 2, "x", 0, 0), 3);
}

// A seat set by hand after the model refused: nothing of its person stays,
// everything of its side does.
TEST(Seats, ClearPlayerKeepsTheSide) {
    toskavel_seats s = fresh(3);
    ASSERT_EQ(toskavel_seats_set_side_meta(&s, 1, "Red", 4, 1), 0);
    ASSERT_EQ(toskavel_seats_set_human(&s, 1), 0);
    ASSERT_EQ(toskavel_seats_bind(&s, 1, TOSKAVEL_DEVICE_PAD, 91, "0123456789abcdef0123456789abcdef", "SN1"), 0);
    toskavel_seat seat = s.seats[1];
    std::strcpy(seat.player_name, "Ann");
    std::strcpy(seat.layout, "pad");
    seat.conn = TOSKAVEL_CONN_WAITING;
    seat.out = 1;
    seat.has_capital = 1;
    seat.capital_x = 12;
    seat.capital_y = 34;
    ASSERT_NE(seat.player, 0u);

    // clear_player works on a lone seat copy, not on the record, and a null seat is accepted
    // without effect.
    toskavel_seats_clear_player(&seat);
    EXPECT_EQ(seat.player, 0u);
    EXPECT_STREQ(seat.player_name, "");
    EXPECT_EQ(seat.device, TOSKAVEL_DEVICE_NONE);
    EXPECT_EQ(seat.pad, TOSKAVEL_PAD_NONE);
    EXPECT_STREQ(seat.guid, "");
    EXPECT_STREQ(seat.serial, "");
    EXPECT_STREQ(seat.layout, "");
    EXPECT_EQ(seat.conn, TOSKAVEL_CONN_OK);
    EXPECT_EQ(seat.out, 0u);
    EXPECT_STREQ(seat.side_name, "Red");
    EXPECT_EQ(seat.colour, 4);
    EXPECT_EQ(seat.unused_allowed, 1u);
    EXPECT_EQ(seat.type, TOSKAVEL_SEAT_HUMAN);
    EXPECT_EQ(seat.has_capital, 1u);
    EXPECT_EQ(seat.capital_x, 12);
    EXPECT_EQ(seat.capital_y, 34);
    toskavel_seats_clear_player(nullptr);
}

TEST(Seats, GuidOnlyMatchesDependOnHotseat) {
    // Hotseat is turned on first so both sides can be made human, and is only then set to the
    // value under test.
    for (int hotseat : {0, 1}) {
        toskavel_seats s = fresh(4);
        toskavel_seats_set_hotseat(&s, 1);
        waiting_pad_seat(s, 1, "G", "");
        waiting_pad_seat(s, 2, "G", "");
        toskavel_seats_set_hotseat(&s, hotseat);
        int32_t side = 99;
        ASSERT_EQ(toskavel_seats_pad_added(&s, 5, "G", "", &side), 0);
        // With hotseat off, a guid-only match (empty serial) binds no seat at all.
        if (hotseat) {
            // First candidate is bound, and the other one with the same (empty) serial shares the pad.
            EXPECT_EQ(side, 1);
            EXPECT_EQ(s.seats[1].pad, 5);
            EXPECT_EQ(s.seats[2].pad, 5);
            EXPECT_EQ(s.seats[2].conn, 0u);
        } else {
            EXPECT_EQ(side, -1);
            EXPECT_EQ(s.seats[1].pad, -1);
            EXPECT_EQ(s.seats[2].pad, -1);
        }
        EXPECT_EQ(toskavel_seats_invariants_ok(&s), 1);
    }
}

// Activating side 1 while its pad is missing pauses play, yet a new pad whose serial matches side
// 2 still goes to side 2 instead of the paused active side.
TEST(Seats, SerialMatchBeatsActiveGuidOnlyMatch) {
    toskavel_seats s = fresh(4);
    toskavel_seats_set_hotseat(&s, 1);
    waiting_pad_seat(s, 1, "G", "");     // active, GUID-only candidate
    waiting_pad_seat(s, 2, "G", "S-2");  // serial match
    ASSERT_EQ(toskavel_seats_activate(&s, 1), 0);
    EXPECT_EQ(toskavel_seats_is_paused(&s), 1);
    int32_t side = -1;
    ASSERT_EQ(toskavel_seats_pad_added(&s, 7, "G", "S-2", &side), 0);
    EXPECT_EQ(side, 2);
    EXPECT_EQ(s.seats[2].pad, 7);
    EXPECT_EQ(s.seats[1].pad, -1);
}

// The controller table has 8 slots, and a ninth instance is refused with 5. Re-adding a known
// instance succeeds but keeps the first guid, and a negative instance is refused with 3.
TEST(Seats, ControllerTableLimitsAndKnownInstances) {
    toskavel_seats s = fresh(8);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(toskavel_seats_pad_added(&s, i, "G", "", nullptr), 0);
    EXPECT_EQ(toskavel_seats_pad_added(&s, 8, "G", "", nullptr), 5);
    ASSERT_EQ(toskavel_seats_pad_added(&s, 3, "OTHER", "X", nullptr), 0);
    EXPECT_STREQ(s.pads[3].guid, "G");
    EXPECT_EQ(toskavel_seats_pad_count(&s), 8);
    EXPECT_EQ(toskavel_seats_pad_added(&s, -1, "G", "", nullptr), 3);
}

TEST(Seats, RemovingActiveControllerPausesAndReaddingResumes) {
    toskavel_seats s = fresh(3);
    ASSERT_EQ(toskavel_seats_pad_added(&s, 4, "G", "S", nullptr), 0);
    // Claiming a side that is not yet human is refused.
    ASSERT_EQ(toskavel_seats_claim_side(&s, 4, 1), 3);  // seat 1 is not human yet
    ASSERT_EQ(toskavel_seats_set_human(&s, 1), 0);
    ASSERT_EQ(toskavel_seats_claim_side(&s, 4, 1), 0);
    ASSERT_EQ(toskavel_seats_begin_turn(&s, 1), 0);
    // Removing the active side's controller pauses play. While paused, confirm does nothing, a pad
    // press from the now-unknown instance routes to CLAIM, and keyboard input still acts for side
    // 1.
    toskavel_seats_pad_removed(&s, 4);
    EXPECT_EQ(toskavel_seats_is_paused(&s), 1);
    EXPECT_EQ(toskavel_seats_confirm(&s), 0);
    toskavel_seat_event press{TOSKAVEL_DEVICE_PAD, 4, 1};
    int32_t side = 0;
    EXPECT_EQ(toskavel_seats_route(&s, &press, &side), TOSKAVEL_ROUTE_CLAIM);
    toskavel_seat_event key{TOSKAVEL_DEVICE_KMT, -1, 1};
    EXPECT_EQ(toskavel_seats_route(&s, &key, &side), TOSKAVEL_ROUTE_ACT);
    EXPECT_EQ(side, 1);
    // Adding a pad with the same guid and serial under instance 6 rebinds side 1 and ends the
    // pause.
    ASSERT_EQ(toskavel_seats_pad_added(&s, 6, "G", "S", &side), 0);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(toskavel_seats_is_paused(&s), 0);
    EXPECT_EQ(toskavel_seats_route(&s, &press, &side), TOSKAVEL_ROUTE_CLAIM);  // old instance is unknown now
    toskavel_seat_event now{TOSKAVEL_DEVICE_PAD, 6, 1};
    EXPECT_EQ(toskavel_seats_route(&s, &now, &side), TOSKAVEL_ROUTE_ACT);
    EXPECT_EQ(toskavel_seats_invariants_ok(&s), 1);
}

// Without hotseat, the human limit follows the registered pads: 1 with none and 2 with two.
// Hotseat raises it to 8.
TEST(Seats, HumanLimits) {
    toskavel_seats s = fresh(8);
    EXPECT_EQ(toskavel_seats_human_limit(&s), 1);
    toskavel_seats_pad_added(&s, 0, "A", "", nullptr);
    toskavel_seats_pad_added(&s, 1, "B", "", nullptr);
    EXPECT_EQ(toskavel_seats_human_limit(&s), 2);
    toskavel_seats_set_hotseat(&s, 1);
    EXPECT_EQ(toskavel_seats_human_limit(&s), 8);

    // Six humans with hotseat off: the eighth seat is refused.
    toskavel_seats t = fresh(8);
    for (int i = 0; i < 8; ++i) toskavel_seats_pad_added(&t, i, "P", std::to_string(i).c_str(), nullptr);
    for (int i = 0; i < 6; ++i) ASSERT_EQ(toskavel_seats_set_human(&t, i), 0) << i;
    toskavel_seats before = t;
    // Sides 0-5 hold players 1-6. Side 7 would need player 7, which is only allowed with hotseat,
    // so the call is refused and the record is unchanged.
    EXPECT_EQ(toskavel_seats_set_human(&t, 7), 3);
    EXPECT_TRUE(same_bytes(before, t));

    // Hotseat stays on while a human holds player number 7.
    toskavel_seats h = fresh(8);
    toskavel_seats_set_hotseat(&h, 1);
    for (int i = 0; i < 7; ++i) ASSERT_EQ(toskavel_seats_set_human(&h, i), 0);
    ASSERT_EQ(toskavel_seats_set_ai(&h, 0, 2), 0);
    ASSERT_EQ(toskavel_seats_set_ai(&h, 1, 2), 0);
    EXPECT_EQ(h.seats[6].player, 7u);
    // Turning hotseat off is ignored while seat 6 still holds player 7, even after sides 0 and 1
    // became AI.
    toskavel_seats_set_hotseat(&h, 0);
    EXPECT_EQ(h.hotseat, 1u);
}

// A turn begins in the banner phase with sprites and the stack palette hidden, and the camera
// aimed at the side's capital (17, 9).
TEST(Seats, TurnPhases) {
    toskavel_seats s = fresh(3);
    ASSERT_EQ(toskavel_seats_set_human(&s, 2), 0);
    ASSERT_EQ(toskavel_seats_set_capital(&s, 2, 17, 9), 0);
    ASSERT_EQ(toskavel_seats_begin_turn(&s, 2), 0);
    EXPECT_EQ(s.phase, TOSKAVEL_PHASE_BANNER);
    EXPECT_EQ(toskavel_seats_banner_up(&s), 1);
    EXPECT_EQ(toskavel_seats_sprites_hidden(&s), 1);
    EXPECT_EQ(toskavel_seats_stack_palette_hidden(&s), 1);
    uint16_t x = 0, y = 0;
    toskavel_seats_camera_target(&s, &x, &y);
    EXPECT_EQ(x, 17);
    EXPECT_EQ(y, 9);
    // Each confirm moves one phase forward: banner to modals, where sprites show again, then to
    // playing. Once playing, confirm returns 0.
    EXPECT_EQ(toskavel_seats_confirm(&s), 1);
    EXPECT_EQ(s.phase, TOSKAVEL_PHASE_MODALS);
    EXPECT_EQ(toskavel_seats_sprites_hidden(&s), 0);
    EXPECT_EQ(toskavel_seats_confirm(&s), 1);
    EXPECT_EQ(s.phase, TOSKAVEL_PHASE_PLAYING);
    EXPECT_EQ(toskavel_seats_confirm(&s), 0);
    EXPECT_EQ(toskavel_seats_invariants_ok(&s), 1);
}

TEST(Seats, BoundSetAiOnActiveSideStartsComputerTurn) {
    toskavel_seats s = fresh(3);
    ASSERT_EQ(toskavel_seats_set_side_meta(&s, 0, "Neutral", 0, 1), 0);
    ASSERT_EQ(toskavel_seats_set_unused(&s, 0), 0);
    toskavel_seats_set_hotseat(&s, 1);
    ASSERT_EQ(toskavel_seats_set_human(&s, 1), 0);
    ASSERT_EQ(toskavel_seats_set_human(&s, 2), 0);
    ASSERT_EQ(toskavel_seats_begin_turn(&s, 1), 0);
    // game_bound is set directly to model a record after a session has taken it over.
    s.game_bound = 1;
    ASSERT_EQ(toskavel_seats_invariants_ok(&s), 1);
    EXPECT_EQ(toskavel_seats_begin_turn(&s, 2), 3);  // only the current side's turn may begin
    EXPECT_EQ(toskavel_seats_set_ai(&s, 0, 1), 3);   // side 0 never changes
    // Switching the active human to AI starts the computer's turn at once: the phase becomes
    // AI_TURN, pending_ai holds the side, and active is cleared to -1.
    ASSERT_EQ(toskavel_seats_set_ai(&s, 1, 3), 0);
    EXPECT_EQ(s.phase, TOSKAVEL_PHASE_AI_TURN);
    EXPECT_EQ(s.pending_ai, 1);
    EXPECT_EQ(s.active, -1);
    EXPECT_EQ(toskavel_seats_invariants_ok(&s), 1);
}

TEST(Seats, SwitchingLastLiveHumanToAiEndsTheGameOnlyWhenHumansRemain) {
    toskavel_seats s = fresh(4);
    toskavel_seats_set_hotseat(&s, 1);
    ASSERT_EQ(toskavel_seats_set_human(&s, 1), 0);
    ASSERT_EQ(toskavel_seats_set_human(&s, 2), 0);
    ASSERT_EQ(toskavel_seats_start_game(&s), 0);
    // Eliminating the active side moves the turn to the next live human, side 2.
    ASSERT_EQ(toskavel_seats_eliminate(&s, 1), 0);  // active side out: the turn moves to seat 2
    EXPECT_EQ(s.active, 2);
    // Side 1 is an eliminated human, so humans remain but none are live: the game ends, and the
    // side cannot be made human again.
    ASSERT_EQ(toskavel_seats_set_ai(&s, 2, 1), 0);
    EXPECT_EQ(s.phase, TOSKAVEL_PHASE_GAME_OVER);
    EXPECT_EQ(toskavel_seats_is_defeated(&s), 1);
    EXPECT_EQ(toskavel_seats_set_human(&s, 2), 3);
    EXPECT_EQ(toskavel_seats_invariants_ok(&s), 1);

    // With a single human and no one eliminated, switching that human to AI does not end the game.
    toskavel_seats one = fresh(3);
    ASSERT_EQ(toskavel_seats_set_human(&one, 1), 0);
    ASSERT_EQ(toskavel_seats_start_game(&one), 0);
    ASSERT_EQ(toskavel_seats_set_ai(&one, 1, 1), 0);
    EXPECT_NE(one.phase, TOSKAVEL_PHASE_GAME_OVER);
    EXPECT_EQ(toskavel_seats_invariants_ok(&one), 1);
}

// AI seats are passed over while advancing between humans, and each pass adds one to ai_turns.
// Seats 0 and 2 are AI here, so the counts go 1, 2, 3.
TEST(Seats, AdvanceWrapsAndCountsRounds) {
    toskavel_seats s = fresh(4);
    toskavel_seats_set_hotseat(&s, 1);
    ASSERT_EQ(toskavel_seats_set_human(&s, 1), 0);
    ASSERT_EQ(toskavel_seats_set_human(&s, 3), 0);
    ASSERT_EQ(toskavel_seats_start_game(&s), 0);
    EXPECT_EQ(s.active, 1);
    EXPECT_EQ(s.round, 1);
    EXPECT_EQ(s.ai_turns, 1u);  // seat 0 passed over
    ASSERT_EQ(toskavel_seats_advance_turn(&s), 0);
    EXPECT_EQ(s.active, 3);
    EXPECT_EQ(s.ai_turns, 2u);  // seat 2
    ASSERT_EQ(toskavel_seats_advance_turn(&s), 0);
    // Wrapping from side 3 back to side 1 starts round 2.
    EXPECT_EQ(s.active, 1);
    EXPECT_EQ(s.round, 2);
    EXPECT_EQ(s.ai_turns, 3u);  // seat 0 again
}

// Advancing at TOSKAVEL_SEATS_ROUND_MAX keeps the round there instead of overflowing.
TEST(Seats, RoundSaturatesAtItsLimit) {
    toskavel_seats s = fresh(2);
    ASSERT_EQ(toskavel_seats_set_human(&s, 1), 0);
    ASSERT_EQ(toskavel_seats_start_game(&s), 0);
    s.round = TOSKAVEL_SEATS_ROUND_MAX;
    ASSERT_EQ(toskavel_seats_advance_turn(&s), 0);
    EXPECT_EQ(s.round, TOSKAVEL_SEATS_ROUND_MAX);
    EXPECT_EQ(toskavel_seats_invariants_ok(&s), 1);
}

TEST(Seats, InactiveModeAcceptsOnlyIgnoreAndReadOnly) {
    toskavel_seats s = fresh(2);
    EXPECT_EQ(toskavel_seats_set_inactive_mode(&s, 1), 0);
    EXPECT_EQ(s.inactive_mode, 1u);
    // Mode 2 is refused and leaves the earlier mode 1 in place.
    EXPECT_EQ(toskavel_seats_set_inactive_mode(&s, 2), 3);
    EXPECT_EQ(s.inactive_mode, 1u);
    EXPECT_EQ(toskavel_seats_set_inactive_mode(nullptr, 0), 3);
}

// Side 1 holds the turn, so pad 2, which belongs to side 2, is inactive. Its input is dropped in
// ignore mode, and reported as READONLY for side 2 once mode 1 is set.
TEST(Seats, RoutingInactiveControllers) {
    toskavel_seats s = fresh(3);
    toskavel_seats_set_hotseat(&s, 1);
    toskavel_seats_pad_added(&s, 1, "A", "1", nullptr);
    toskavel_seats_pad_added(&s, 2, "B", "2", nullptr);
    ASSERT_EQ(toskavel_seats_assign_human(&s, 1, "Ann", -1, 1), 0);
    ASSERT_EQ(toskavel_seats_assign_human(&s, 2, "", -1, 2), 0);
    ASSERT_EQ(toskavel_seats_begin_turn(&s, 1), 0);
    toskavel_seat_event other{TOSKAVEL_DEVICE_PAD, 2, 1};
    int32_t side = 7;
    EXPECT_EQ(toskavel_seats_route(&s, &other, &side), TOSKAVEL_ROUTE_IGNORE);
    ASSERT_EQ(toskavel_seats_set_inactive_mode(&s, 1), 0);
    EXPECT_EQ(toskavel_seats_route(&s, &other, &side), TOSKAVEL_ROUTE_READONLY);
    EXPECT_EQ(side, 2);
    // An unknown instance is ignored on release but offered as a CLAIM when pressed.
    toskavel_seat_event stranger{TOSKAVEL_DEVICE_PAD, 9, 0};
    EXPECT_EQ(toskavel_seats_route(&s, &stranger, &side), TOSKAVEL_ROUTE_IGNORE);
    stranger.pressed = 1;
    EXPECT_EQ(toskavel_seats_route(&s, &stranger, &side), TOSKAVEL_ROUTE_CLAIM);
    toskavel_seat_event mine{TOSKAVEL_DEVICE_PAD, 1, 1};
    // Only the active side's pad can confirm the banner.
    EXPECT_EQ(toskavel_seats_confirm_banner_event(&s, &other), 0);
    EXPECT_EQ(toskavel_seats_confirm_banner_event(&s, &mine), 1);
    toskavel_seat_info info;
    ASSERT_EQ(toskavel_seats_get_seat(&s, 1, &info), 0);
    EXPECT_STREQ(info.name, "Ann");
    EXPECT_EQ(info.pad, 1);
    // With no buffer, table still returns 2.
    EXPECT_EQ(toskavel_seats_table(&s, nullptr, 0), 2);
}

// Random operations from valid records: a success keeps every invariant, a
// refusal leaves the record byte for byte as it was.
TEST(Seats, RandomOperationsKeepInvariants) {
    // The fixed seed makes every failing run and step reproducible.
    std::mt19937 gen(12345);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    const char* guids[] = {"G1", "G2", ""};
    const char* serials[] = {"", "S1", "S2"};
    for (int run = 0; run < 300; ++run) {
        // In about a quarter of the runs the record is first shaped like a bound session, so
        // operations that are refused only once a game is bound also get exercised.
        toskavel_seats s = fresh(pick(1, 8));
        if (pick(0, 3) == 0) {
            // A record as a session binds it: seat 0 unused, a human's turn running.
            toskavel_seats_set_hotseat(&s, 1);
            toskavel_seats_set_side_meta(&s, 0, "Neutral", 0, 1);
            toskavel_seats_set_unused(&s, 0);
            if (s.side_count > 1 && toskavel_seats_set_human(&s, 1) == 0 && toskavel_seats_begin_turn(&s, 1) == 0)
                s.game_bound = 1;
            ASSERT_EQ(toskavel_seats_invariants_ok(&s), 1);
        }
        for (int step = 0; step < 200; ++step) {
            toskavel_seats before = s;
            // The side and instance ranges include -1 and values one past the limits, so
            // out-of-range arguments are tested too.
            int side = pick(-1, 8), inst = pick(-1, 9), op = pick(0, 27);
            bool status_op = true;
            toskavel_status st = 0;
            switch (op) {
            case 0: st = toskavel_seats_set_human(&s, side); break;
            case 1: st = toskavel_seats_set_ai(&s, side, static_cast<uint32_t>(pick(0, 4))); break;
            case 2: st = toskavel_seats_set_unused(&s, side); break;
            case 3: st = toskavel_seats_assign_human(&s, side, pick(0, 1) ? "Pat" : "", pick(-1, 5), inst); break;
            case 4:
                st = toskavel_seats_bind(&s, side, static_cast<uint32_t>(pick(0, 3)), inst, guids[pick(0, 2)],
                                         serials[pick(0, 2)]);
                break;
            case 5: st = toskavel_seats_claim(&s, inst, nullptr); break;
            case 6: st = toskavel_seats_claim_side(&s, inst, side); break;
            case 7: st = toskavel_seats_claim_active(&s, inst); break;
            case 8: st = toskavel_seats_activate(&s, side); break;
            case 9: st = toskavel_seats_begin_turn(&s, side); break;
            case 10: st = toskavel_seats_start_game(&s); break;
            case 11: st = toskavel_seats_advance_turn(&s); break;
            case 12: st = toskavel_seats_eliminate(&s, side); break;
            case 13: st = toskavel_seats_resign(&s, side); break;
            case 14: st = toskavel_seats_pad_added(&s, inst, guids[pick(0, 2)], serials[pick(0, 2)], nullptr); break;
            case 15: st = toskavel_seats_rename(&s, side, "Renamed"); break;
            case 16: st = toskavel_seats_reorder(&s, side, pick(-1, 8)); break;
            case 17: st = toskavel_seats_set_capital(&s, side, static_cast<uint16_t>(pick(0, 300)), 3); break;
            case 18: st = toskavel_seats_set_side_meta(&s, side, "Side", pick(0, 255), pick(0, 1)); break;
            case 19: st = toskavel_seats_set_inactive_mode(&s, static_cast<uint32_t>(pick(0, 2))); break;
            // Operations 20 and up return no status, so only the invariant check applies to them.
            default:
                status_op = false;
                switch (op) {
                case 20: toskavel_seats_pad_removed(&s, inst); break;
                case 21: toskavel_seats_set_hotseat(&s, pick(0, 1)); break;
                case 22: toskavel_seats_prefill(&s, static_cast<uint32_t>(pick(0, 4))); break;
                case 23: toskavel_seats_confirm(&s); break;
                case 24: toskavel_seats_confirm_banner(&s); break;
                case 25: toskavel_seats_dismiss_modals(&s); break;
                default: {
                    toskavel_seat_event e{static_cast<uint32_t>(pick(0, 3)), inst, static_cast<uint32_t>(pick(0, 1))};
                    toskavel_seats_confirm_banner_event(&s, &e);
                }
                }
            }
            // A refused status-returning operation must leave the record byte for byte unchanged.
            if (status_op && st != 0) {
                ASSERT_TRUE(same_bytes(before, s)) << "run " << run << " step " << step << " op " << op;
            }
            ASSERT_EQ(toskavel_seats_invariants_ok(&s), 1) << "run " << run << " step " << step << " op " << op;
        }
    }
}

// A null record is refused or treated as empty by every call, and camera_target then zeroes both
// outputs.
TEST(Seats, NullRecord) {
    EXPECT_EQ(toskavel_seats_set_human(nullptr, 1), 3);
    EXPECT_EQ(toskavel_seats_active(nullptr), -1);
    EXPECT_EQ(toskavel_seats_human_count(nullptr), 0);
    EXPECT_EQ(toskavel_seats_invariants_ok(nullptr), 0);
    EXPECT_EQ(toskavel_seats_confirm(nullptr), 0);
    uint16_t x = 5, y = 5;
    toskavel_seats_camera_target(nullptr, &x, &y);
    EXPECT_EQ(x, 0);
    toskavel_seats_init(nullptr, 3);
    toskavel_seats_prefill(nullptr, 1);
}
