/*
 * Checks the new-game setup, a table of eight slots that each hold a kind, a presence flag, a slot
 * index, a controller number and two names. toskavel_newgame_setup_init fills the table from
 * parsed side records in one of three modes. cycle_slot and set_slot each change one slot, and
 * validate checks the table's rules, with or without side records. apply_seats writes the setup
 * into a seat table, and from_seats reads one back. Sides builds and parses a nine-record side
 * file, while manual builds a setup directly so a test can break one field at a time. Status 0
 * means success and 3 means refusal.
 */
#include "lib/session/newgame_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/sample/sample_scenario.h"
#include "tests/support/scenario_bytes.h"

using toskavel_test::Bytes;
using toskavel_test::ScnSide;

namespace {

// Kind codes as the cases below read them: 0 closed, 1 human, 2 knight, 3 lord, 4 overlord.
// set_slot and validate refuse 5, while cycle_slot reads an off-ring kind such as 9 as human.
enum : uint32_t { C = 0, H = 1, K = 2, L = 3, O = 4 };

// A SIDES.DAT image whose records 0..7 are active where `active` says, with
// the given second and third words; record 8 is the active neutral record.
struct Sides {
    std::vector<uint8_t> bytes;
    toskavel_sides view{};
    Sides(const std::vector<int>& active, const std::vector<uint16_t>& second = {},
          const std::vector<uint16_t>& third = {}) {
        Bytes b;
        // Records 0..7 line up with the eight setup slots, and record 8 is active whatever
        // `active` holds.
        for (size_t i = 0; i < 9; ++i) {
            ScnSide s;
            s.active = i == 8 || std::find(active.begin(), active.end(), static_cast<int>(i)) != active.end();
            s.name = i == 8 ? "Neutral" : "Side" + std::to_string(i);
            // Words past the end of `second` or `third` keep the ScnSide defaults. In mode 2 the
            // default second word reads as human, as the last case of
            // ModesOneAndTwoReadTheRecordWords shows.
            if (i < second.size()) s.second_word = second[i];
            if (i < third.size()) s.third_word = third[i];
            b.raw(toskavel_test::scn_side_record(s));
        }
        bytes = b.vec();
        EXPECT_EQ(toskavel_sides_parse(bytes.data(), bytes.size(), &view), 0);
    }
};

// Copies the eight kinds into a vector so a whole slot layout compares in one EXPECT_EQ and prints
// on failure.
std::vector<uint32_t> kinds(const toskavel_newgame_setup& s) { return {s.kind, s.kind + 8}; }

// A setup built by hand: present where the kind list is not closed or where
// `present` says so.
toskavel_newgame_setup manual(const std::vector<uint32_t>& k, const std::vector<int>& extra_present = {}) {
    // Zeroed first, so mode and both name arrays start at 0 or empty unless set below.
    toskavel_newgame_setup s{};
    for (uint32_t i = 0; i < 8; ++i) {
        s.slot[i] = i;
        // -2 is the value init and from_seats write for a slot with no controller, and from_seats
        // uses it for keyboard, mouse or touch.
        s.pad[i] = -2;
        s.kind[i] = i < k.size() ? k[i] : C;
        s.present[i] = s.kind[i] != C ? 1 : 0;
        std::snprintf(s.side_name[i], sizeof s.side_name[i], "Side%u", i);
    }
    // Marks slots present while leaving them closed, so a setup can match side records that have
    // more active entries than open slots.
    for (int i : extra_present) s.present[i] = 1;
    return s;
}

}  // namespace

TEST(NewgameSetup, InitRefusesTooFewActiveRecordsAndBadArguments) {
    // Only records 0..7 count: `one` has a single active record and `none` has none, and both are
    // refused although record 8 is active in each. `two` has two active records, which is accepted
    // with mode 2 but refused with mode 3.
    Sides one({3}), none({}), two({1, 2});
    toskavel_newgame_setup s;
    EXPECT_EQ(toskavel_newgame_setup_init(&s, &one.view, 0), 3);
    EXPECT_EQ(toskavel_newgame_setup_init(&s, &none.view, 0), 3);
    EXPECT_EQ(toskavel_newgame_setup_init(&s, &two.view, 3), 3);
    EXPECT_EQ(toskavel_newgame_setup_init(nullptr, &two.view, 0), 3);
    EXPECT_EQ(toskavel_newgame_setup_init(&s, nullptr, 0), 3);
    // A view with no parsed records is refused just like a null one.
    toskavel_sides empty{};
    EXPECT_EQ(toskavel_newgame_setup_init(&s, &empty, 0), 3);
    EXPECT_EQ(toskavel_newgame_setup_init(&s, &two.view, 2), 0);
}

TEST(NewgameSetup, ModeZeroMakesTheFirstActiveRecordHuman) {
    Sides sides({1, 3, 5});
    toskavel_newgame_setup s;
    ASSERT_EQ(toskavel_newgame_setup_init(&s, &sides.view, 0), 0);
    // Mode 0 ignores the record words: the lowest active record (1) becomes human, the other
    // active ones (3 and 5) become lords, and inactive ones are closed.
    EXPECT_EQ(kinds(s), (std::vector<uint32_t>{C, H, C, L, C, L, C, C}));
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(s.slot[i], i);
        EXPECT_EQ(s.pad[i], -2);
        EXPECT_EQ(s.present[i], (i == 1 || i == 3 || i == 5) ? 1 : 0);
        EXPECT_EQ(std::string(s.side_name[i]), "Side" + std::to_string(i));
        EXPECT_STREQ(s.player_name[i], "");
    }
    EXPECT_EQ(s.mode, 0u);
    EXPECT_EQ(toskavel_newgame_setup_validate(&s, &sides.view), 0);
}

TEST(NewgameSetup, ModesOneAndTwoReadTheRecordWords) {
    struct Case {
        uint32_t mode;
        std::vector<uint16_t> second, third;
        std::vector<uint32_t> want;
    };
    // 0xFFFF is -1 once the third word is read as a signed 16-bit value.
    const uint16_t m1 = 0xFFFF;
    const Case cases[] = {
        // third word, signed: -1 human, 0 knight, 2 overlord, else lord
        {1, {}, {0, m1, 0, 2, 1, 3, 0xFFFE, m1}, {K, H, K, O, L, L, L, H}},
        // second word: 0 human, 1 knight, 3 overlord, else lord
        {2, {0, 1, 3, 2, 4, 0xFFFF, 0, 1}, {}, {H, K, O, L, L, L, H, K}},
        // six humans at most; the rest become lords
        {1, {}, {m1, m1, m1, m1, m1, m1, m1, m1}, {H, H, H, H, H, H, L, L}},
        {2, {}, {}, {H, H, H, H, H, H, L, L}},
    };
    // Every record is active, so each kind comes from its word alone. In the first case record 6's
    // third word 0xFFFE is -2, which is neither -1, 0 nor 2, so slot 6 becomes a lord.
    for (const Case& c : cases) {
        Sides sides({0, 1, 2, 3, 4, 5, 6, 7}, c.second, c.third);
        toskavel_newgame_setup s;
        ASSERT_EQ(toskavel_newgame_setup_init(&s, &sides.view, c.mode), 0);
        EXPECT_EQ(kinds(s), c.want) << "mode " << c.mode;
        EXPECT_EQ(toskavel_newgame_setup_validate(&s, &sides.view), 0);
    }
}

TEST(NewgameSetup, SampleScenarioSidesInEveryMode) {
    toskavel_test::SampleScenario vale = toskavel_test::sample_scenario();
    // The sample's ninth file is parsed as its side records.
    const std::vector<uint8_t>& bytes = vale.files[8].second;
    toskavel_sides sides;
    ASSERT_EQ(toskavel_sides_parse(bytes.data(), bytes.size(), &sides), 0);
    toskavel_newgame_setup s;
    ASSERT_EQ(toskavel_newgame_setup_init(&s, &sides, 0), 0);
    // Mode 0 makes record 1 human and the other active records 2..4 lords, whatever their words
    // say.
    EXPECT_EQ(kinds(s), (std::vector<uint32_t>{C, H, L, L, L, C, C, C}));
    EXPECT_STREQ(s.side_name[2], "Marrak");
    // The sample's records ask for human, knight, lord and overlord in both
    // word layouts.
    for (uint32_t mode : {1u, 2u}) {
        // Re-initialising overwrites the same setup, so each mode starts fresh.
        ASSERT_EQ(toskavel_newgame_setup_init(&s, &sides, mode), 0);
        EXPECT_EQ(kinds(s), (std::vector<uint32_t>{C, H, K, L, O, C, C, C})) << mode;
    }
}

TEST(NewgameSetup, CycleSlotWalksTheRing) {
    struct Case {
        uint32_t from;
        int32_t dir;
        uint32_t to;
    };
    // The ring runs human, knight, lord, overlord, closed and back to human. A direction of 0
    // steps forward like 1, and only the sign of dir counts: from 9, read as human, -5 moves one
    // step back to closed.
    const Case cases[] = {
        {H, 1, K},  {K, 1, L},  {L, 1, O},  {O, 1, C},  {C, 1, H}, {H, 0, K},  {H, -1, C},
        {C, -1, O}, {O, -1, L}, {L, -1, K}, {K, -1, H}, {9, 1, K}, {9, -5, C},  // a kind off the ring counts as human
    };
    for (const Case& c : cases) {
        // Slot 2 is present, so it may cycle. Its slot field is set to 7 to show that cycling
        // writes it back to 2.
        toskavel_newgame_setup s = manual({C, H, H, C, C, C, C, C});
        s.kind[2] = c.from;
        s.slot[2] = 7;
        ASSERT_EQ(toskavel_newgame_setup_cycle_slot(&s, 2, c.dir), 0);
        EXPECT_EQ(s.kind[2], c.to) << c.from << " " << c.dir;
        EXPECT_EQ(s.slot[2], 2u);
    }
    toskavel_newgame_setup s = manual({C, H, H, C, C, C, C, C});
    EXPECT_EQ(toskavel_newgame_setup_cycle_slot(&s, 0, 1), 3);  // not present
    // Index 8 is past the eight slots.
    EXPECT_EQ(toskavel_newgame_setup_cycle_slot(&s, 8, 1), 3);
    EXPECT_EQ(toskavel_newgame_setup_cycle_slot(nullptr, 1, 1), 3);
}

TEST(NewgameSetup, SetSlotNeedsAPresentSlotForAnOpenKind) {
    struct Case {
        uint32_t slot, kind;
        toskavel_status want;
    };
    // Slot 0 is absent, so only closed may be set there. Slot 1 is present and takes any kind 0..4
    // but not 5, and index 8 is out of range.
    const Case cases[] = {
        {0, H, 3}, {0, K, 3}, {0, C, 0},  // slot 0 is not present
        {1, O, 0}, {1, C, 0}, {1, 5, 3}, {8, C, 3},
    };
    for (const Case& c : cases) {
        toskavel_newgame_setup s = manual({C, H, H, C, C, C, C, C});
        // Spoils the slot field (slot 0 for the out-of-range index). Success must then rewrite it,
        // and refusal must leave the struct identical byte for byte.
        s.slot[c.slot < 8 ? c.slot : 0] = 99;
        const toskavel_newgame_setup before = s;
        EXPECT_EQ(toskavel_newgame_setup_set_slot(&s, c.slot, c.kind), c.want) << c.slot << " " << c.kind;
        if (c.want == 0) {
            EXPECT_EQ(s.kind[c.slot], c.kind);
            EXPECT_EQ(s.slot[c.slot], c.slot);
        } else {
            EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
        }
    }
    EXPECT_EQ(toskavel_newgame_setup_set_slot(nullptr, 1, H), 3);
}

TEST(NewgameSetup, ValidateChecksEveryInvariant) {
    Sides sides({1, 2, 3, 4, 5, 6, 7});
    // Present slots 1..7 match records 1..7 of `sides`. Slots 1 and 2 are open (human and lord),
    // and slots 3..7 are present but closed.
    auto base = [] { return manual({C, H, L, C, C, C, C, C}, {3, 4, 5, 6, 7}); };
    struct Case {
        const char* what;
        void (*change)(toskavel_newgame_setup&);
        toskavel_status without_sides, with_sides;
    };
    const Case cases[] = {
        {"as built", [](toskavel_newgame_setup&) {}, 0, 0},
        {"mode 3", [](toskavel_newgame_setup& s) { s.mode = 3; }, 3, 3},
        {"mode 2", [](toskavel_newgame_setup& s) { s.mode = 2; }, 0, 0},
        {"kind 5", [](toskavel_newgame_setup& s) { s.kind[2] = 5; }, 3, 3},
        {"slot mismatch", [](toskavel_newgame_setup& s) { s.slot[4] = 5; }, 3, 3},
        {"present 2", [](toskavel_newgame_setup& s) { s.present[3] = 2; }, 3, 3},
        {"pad -3", [](toskavel_newgame_setup& s) { s.pad[6] = -3; }, 3, 3},
        {"pad 5", [](toskavel_newgame_setup& s) { s.pad[1] = 5; }, 0, 0},
        {"open but absent", [](toskavel_newgame_setup& s) { s.kind[0] = K; }, 3, 3},
        {"all closed", [](toskavel_newgame_setup& s) { s.kind[1] = s.kind[2] = C; }, 3, 3},
        {"six humans",
         [](toskavel_newgame_setup& s) {
             // Six humans is the cap: slots 1..6 become human and slot 7 stays closed.
             for (int i = 1; i <= 6; ++i) s.kind[i] = H;
         },
         0, 0},
        {"seven humans",
         [](toskavel_newgame_setup& s) {
             // A seventh human in slot 7 goes over the cap.
             for (int i = 1; i <= 7; ++i) s.kind[i] = H;
         },
         3, 3},
        {"present differs from records", [](toskavel_newgame_setup& s) { s.present[7] = 0; }, 0, 3},
        {"one present",
         [](toskavel_newgame_setup& s) {
             // Leaves slot 1 as the only present slot, which is refused even without side records.
             for (int i = 2; i < 8; ++i) s.present[i] = 0, s.kind[i] = C;
         },
         3, 3},
    };
    // Each case runs with and without side records. Only the "present differs from records" case
    // gives different results, because only the run with records compares presence with the active
    // records.
    for (const Case& c : cases) {
        toskavel_newgame_setup s = base();
        c.change(s);
        EXPECT_EQ(toskavel_newgame_setup_validate(&s, nullptr), c.without_sides) << c.what;
        EXPECT_EQ(toskavel_newgame_setup_validate(&s, &sides.view), c.with_sides) << c.what;
    }
    toskavel_newgame_setup s = base();
    toskavel_sides empty{};
    // An empty view is refused even though the setup on its own passes.
    EXPECT_EQ(toskavel_newgame_setup_validate(&s, &empty), 3);
    Sides one({1});
    // This setup matches `one` exactly, yet validate still refuses it.
    s = manual({C, H, C, C, C, C, C, C});
    EXPECT_EQ(toskavel_newgame_setup_validate(&s, &one.view), 3);  // a one-side scenario
    EXPECT_EQ(toskavel_newgame_setup_validate(nullptr, nullptr), 3);
}

TEST(NewgameSetup, ApplySeatsBuildsHumansAndComputersSlotBySlot) {
    Sides sides({0, 1, 2, 3, 4});
    // Slots 0..3 are knight, human, overlord and human. Slot 4 is present but closed, and its seat
    // comes out unused like those of the absent slots 5..7.
    toskavel_newgame_setup s = manual({K, H, O, H, C}, {4});
    // The control byte 0x01 comes out as '_' in the seat's player name.
    std::strcpy(s.player_name[3], "Edda\x01");
    toskavel_seats seats;
    // The seat table starts with 3 sides, and apply_seats sets the count to 8.
    toskavel_seats_init(&seats, 3);
    uint32_t mask = 99;
    ASSERT_EQ(toskavel_newgame_setup_apply_seats(&s, &sides.view, &seats, &mask), 0);
    // Bits 0 and 2 are the two computer seats, slots 0 and 2.
    EXPECT_EQ(mask, 0b101u);
    EXPECT_EQ(seats.side_count, 8);
    // There are two humans, so hotseat is turned on.
    EXPECT_EQ(seats.hotseat, 1u);
    EXPECT_EQ(seats.remap_slots, 1u);
    EXPECT_EQ(seats.setup_applied, 1u);
    EXPECT_EQ(seats.phase, 0u);
    EXPECT_EQ(seats.active, -1);
    EXPECT_EQ(seats.game_bound, 0u);
    EXPECT_TRUE(toskavel_seats_invariants_ok(&seats));
    struct Want {
        uint32_t type, level, player;
        const char* pname;
    };
    // Type 1 is human, 2 is computer and 0 is everything else. The knight gets level 1 and the
    // overlord level 3. Humans are numbered 1 and 2 in slot order, and a human with no player name
    // takes the side name.
    const Want want[8] = {{2, 1, 0, ""}, {1, 1, 1, "Side1"}, {2, 3, 0, ""}, {1, 1, 2, "Edda_"},
                          {0, 1, 0, ""}, {0, 1, 0, ""},      {0, 1, 0, ""}, {0, 1, 0, ""}};
    for (int i = 0; i < 8; ++i) {
        const toskavel_seat& seat = seats.seats[i];
        EXPECT_EQ(seat.type, want[i].type) << i;
        EXPECT_EQ(seat.ai_level, want[i].level) << i;
        EXPECT_EQ(seat.player, want[i].player) << i;
        EXPECT_STREQ(seat.player_name, want[i].pname) << i;
        EXPECT_EQ(std::string(seat.side_name), "Side" + std::to_string(i));
        EXPECT_EQ(seat.colour, i);
        EXPECT_EQ(seat.unused_allowed, 1u);
        EXPECT_EQ(seat.out, 0u);
        // A human whose pad is -2 keeps -2 and gets device 2. Every other seat gets pad -1 and
        // device 0.
        EXPECT_EQ(seat.pad, seat.type == 1 ? -2 : -1) << i;
        EXPECT_EQ(seat.device, seat.type == 1 ? 2u : 0u) << i;
    }
}

TEST(NewgameSetup, ApplySeatsTakesSideNamesFromTheRecordsWhenTheyHaveOne) {
    Sides sides({1, 2});
    toskavel_newgame_setup s = manual({C, H, L, C, C, C, C, C});
    std::strcpy(s.side_name[1], "Mine");
    std::strcpy(s.side_name[5], "Closed but named");
    toskavel_seats seats;
    toskavel_seats_init(&seats, 8);
    ASSERT_EQ(toskavel_newgame_setup_apply_seats(&s, &sides.view, &seats, nullptr), 0);
    // With records, the record name Side1 wins over the setup's "Mine", and the empty player name
    // takes it too.
    EXPECT_STREQ(seats.seats[1].side_name, "Side1");
    EXPECT_STREQ(seats.seats[1].player_name, "Side1");
    EXPECT_EQ(seats.hotseat, 0u);  // a single human
    // Without side records the setup's own names are used.
    ASSERT_EQ(toskavel_newgame_setup_apply_seats(&s, nullptr, &seats, nullptr), 0);
    EXPECT_STREQ(seats.seats[1].side_name, "Mine");
    EXPECT_STREQ(seats.seats[1].player_name, "Mine");
    // Without records even a closed slot takes the setup's name.
    EXPECT_STREQ(seats.seats[5].side_name, "Closed but named");
}

TEST(NewgameSetup, ApplySeatsBindsControllersAndKeepsTheRegisteredOnes) {
    Sides sides({1, 2, 3});
    toskavel_seats seats;
    toskavel_seats_init(&seats, 8);
    // Two controllers are registered before apply: instance 4 with a GUID and serial, and instance
    // 9 with an empty serial.
    ASSERT_EQ(toskavel_seats_pad_added(&seats, 4, "0300aaaa", "SN-4", nullptr), 0);
    ASSERT_EQ(toskavel_seats_pad_added(&seats, 9, "0300bbbb", "", nullptr), 0);
    toskavel_newgame_setup s = manual({C, H, H, L, C, C, C, C});
    s.pad[1] = 4;   // registered: takes its GUID and serial
    s.pad[2] = 11;  // unknown: registered with empty identity
    ASSERT_EQ(toskavel_newgame_setup_apply_seats(&s, &sides.view, &seats, nullptr), 0);
    // Instance 11 joins the two registered controllers, making three.
    EXPECT_EQ(toskavel_seats_pad_count(&seats), 3);
    const toskavel_seat& a = seats.seats[1];
    // Device 1 marks a seat bound to a controller, where a human with pad -2 gets device 2.
    EXPECT_EQ(a.device, 1u);
    EXPECT_EQ(a.pad, 4);
    EXPECT_STREQ(a.guid, "0300aaaa");
    EXPECT_STREQ(a.serial, "SN-4");
    EXPECT_EQ(a.conn, 0u);
    const toskavel_seat& b = seats.seats[2];
    EXPECT_EQ(b.pad, 11);
    EXPECT_STREQ(b.guid, "");
    EXPECT_EQ(b.conn, 0u);
    // Registration order follows the caller's table.
    EXPECT_EQ(seats.pads[0].instance, 4);
    EXPECT_STREQ(seats.pads[1].guid, "0300bbbb");
    EXPECT_TRUE(toskavel_seats_invariants_ok(&seats));
}

TEST(NewgameSetup, ApplySeatsReportsAFullControllerTable) {
    Sides sides({1, 2});
    toskavel_seats seats;
    toskavel_seats_init(&seats, 8);
    // Registers instances 0..7. After that, apply_seats cannot add the unknown instance 20.
    for (int32_t i = 0; i < 8; ++i) ASSERT_EQ(toskavel_seats_pad_added(&seats, i, "g", "", nullptr), 0);
    toskavel_newgame_setup s = manual({C, H, L, C, C, C, C, C});
    s.pad[1] = 20;
    const toskavel_seats before = seats;
    uint32_t mask = 77;
    // Status 5, not 3, reports the full table, and neither the seats nor the mask change.
    EXPECT_EQ(toskavel_newgame_setup_apply_seats(&s, &sides.view, &seats, &mask), 5);
    EXPECT_EQ(std::memcmp(&seats, &before, sizeof seats), 0);
    EXPECT_EQ(mask, 77u);
    s.pad[1] = 7;  // a known one still binds
    EXPECT_EQ(toskavel_newgame_setup_apply_seats(&s, &sides.view, &seats, &mask), 0);
}

TEST(NewgameSetup, ApplySeatsRefusals) {
    Sides sides({1, 2});
    toskavel_newgame_setup good = manual({C, H, L, C, C, C, C, C});
    toskavel_seats seats;
    toskavel_seats_init(&seats, 8);
    // A seat table already bound to a game is refused and left unchanged.
    seats.game_bound = 1;
    toskavel_seats before = seats;
    EXPECT_EQ(toskavel_newgame_setup_apply_seats(&good, &sides.view, &seats, nullptr), 3);
    EXPECT_EQ(std::memcmp(&seats, &before, sizeof seats), 0);
    seats.game_bound = 0;
    before = seats;
    toskavel_newgame_setup bad = good;
    // A human in the absent slot 0 makes the setup invalid, so apply_seats refuses it.
    bad.kind[0] = H;  // not present
    EXPECT_EQ(toskavel_newgame_setup_apply_seats(&bad, &sides.view, &seats, nullptr), 3);
    EXPECT_EQ(toskavel_newgame_setup_apply_seats(&good, &sides.view, nullptr, nullptr), 3);
    EXPECT_EQ(toskavel_newgame_setup_apply_seats(nullptr, &sides.view, &seats, nullptr), 3);
    EXPECT_EQ(std::memcmp(&seats, &before, sizeof seats), 0);
}

TEST(NewgameSetup, FromSeatsReadsEachActiveSlotsSeat) {
    Sides sides({1, 2, 3, 4, 6});
    toskavel_seats seats;
    toskavel_seats_init(&seats, 8);
    seats.hotseat = 1;
    toskavel_seats_set_side_meta(&seats, 1, "North", 1, 1);
    ASSERT_EQ(toskavel_seats_assign_human(&seats, 1, "Ann", 1, 5), 0);
    toskavel_seats_pad_removed(&seats, 5);  // the controller went away
    ASSERT_EQ(toskavel_seats_set_human(&seats, 2), 0);
    ASSERT_EQ(toskavel_seats_set_ai(&seats, 3, 3), 0);
    ASSERT_EQ(toskavel_seats_set_ai(&seats, 4, 2), 0);
    seats.seats[6].unused_allowed = 1;
    ASSERT_EQ(toskavel_seats_set_unused(&seats, 6), 0);
    ASSERT_EQ(toskavel_seats_set_ai(&seats, 7, 3), 0);  // record 7 is not active
    ASSERT_EQ(seats.seats[1].pad, -1);

    toskavel_newgame_setup s;
    // Filled with 0x55 so any field that from_seats leaves unwritten would show up.
    std::memset(&s, 0x55, sizeof s);
    ASSERT_EQ(toskavel_newgame_setup_from_seats(&seats, &sides.view, &s), 0);
    // Kinds come from the seats (level 3 reads as overlord, level 2 as lord) and presence comes
    // from the records. Slot 6 is present but unused, so it is closed. Slot 7's computer seat is
    // closed because record 7 is inactive.
    EXPECT_EQ(kinds(s), (std::vector<uint32_t>{C, H, H, O, L, C, C, C}));
    EXPECT_EQ(s.pad[1], -2);  // missing controller: keyboard/mouse/touch
    EXPECT_EQ(s.pad[2], -2);
    EXPECT_STREQ(s.player_name[1], "Ann");
    EXPECT_STREQ(s.side_name[1], "Ann");  // assign_human names the side too
    EXPECT_EQ(s.present[6], 1);
    EXPECT_EQ(s.present[7], 0);
    EXPECT_EQ(s.mode, 0u);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(s.slot[i], i);

    // A side count below 8 closes the slots beyond it; 0 counts as 8.
    seats.side_count = 3;
    // With side_count 3, slots 3 and 4 close even though their records are active.
    ASSERT_EQ(toskavel_newgame_setup_from_seats(&seats, &sides.view, &s), 0);
    EXPECT_EQ(kinds(s), (std::vector<uint32_t>{C, H, H, C, C, C, C, C}));
    seats.side_count = 0;
    ASSERT_EQ(toskavel_newgame_setup_from_seats(&seats, &sides.view, &s), 0);
    EXPECT_EQ(s.kind[4], L);
}

TEST(NewgameSetup, FromSeatsRefusals) {
    Sides sides({1, 2});
    toskavel_seats seats;
    toskavel_seats_init(&seats, 8);
    toskavel_newgame_setup s{};
    // mode 2 marks the struct, so any write by a refused call would show in the final comparison.
    s.mode = 2;
    const toskavel_newgame_setup before = s;
    EXPECT_EQ(toskavel_newgame_setup_from_seats(&seats, nullptr, &s), 3);  // nothing present
    for (int i = 1; i <= 7; ++i) toskavel_seats_set_human(&seats, i);
    seats.hotseat = 1;
    for (int i = 1; i <= 7; ++i) toskavel_seats_set_human(&seats, i);
    Sides seven({1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(toskavel_newgame_setup_from_seats(&seats, &seven.view, &s), 3);  // seven humans
    EXPECT_EQ(toskavel_newgame_setup_from_seats(nullptr, &sides.view, &s), 3);
    EXPECT_EQ(toskavel_newgame_setup_from_seats(&seats, &sides.view, nullptr), 3);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

TEST(NewgameSetup, SeatsRoundTripKeepsTheSlotKinds) {
    Sides sides({0, 2, 3, 5, 7});
    // The kinds at present slots 0, 2, 3, 5 and 7 match the active records exactly, so the kinds
    // survive the trip both ways.
    toskavel_newgame_setup s = manual({H, C, O, K, C, H, C, L});
    s.pad[5] = 3;
    std::strcpy(s.player_name[0], "Bo");
    toskavel_seats seats;
    toskavel_seats_init(&seats, 8);
    ASSERT_EQ(toskavel_newgame_setup_apply_seats(&s, &sides.view, &seats, nullptr), 0);
    toskavel_newgame_setup back;
    ASSERT_EQ(toskavel_newgame_setup_from_seats(&seats, &sides.view, &back), 0);
    EXPECT_EQ(kinds(back), kinds(s));
    // Instance 3 was unknown, so apply_seats registered it, and from_seats reads it back from the
    // seat.
    EXPECT_EQ(back.pad[5], 3);
    EXPECT_EQ(back.pad[0], -2);
    EXPECT_STREQ(back.player_name[0], "Bo");
    // Slot 5's empty player name comes back as its side name, which apply_seats copied in.
    EXPECT_STREQ(back.player_name[5], "Side5");
}

TEST(NewgameSetup, SlotFixedColour) {
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(toskavel_slot_fixed_colour(i), i);
    // Only slots 0..7 have a fixed colour; any other value gives -1.
    EXPECT_EQ(toskavel_slot_fixed_colour(8), -1);
    EXPECT_EQ(toskavel_slot_fixed_colour(-1), -1);
}
