#include "lib/session/session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/core/text.h"
#include "lib/game/ai.h"
#include "lib/game/campaign_game.h"
#include "lib/mechanics/city.h"
#include "lib/game/diplo_game.h"
#include "lib/mechanics/diplomacy.h"
#include "lib/mechanics/hero.h"
#include "lib/session/savegame.h"
#include "lib/session/seats.h"
#include "tests/support/files.h"
#include "tests/support/save_bytes.h"
#include "tests/support/session_fixture.h"

namespace {

using toskavel_test::bytes_of;
using toskavel_test::HeapSession;
using toskavel_test::OpenScenario;
using toskavel_test::place_stack;
using toskavel_test::seats_of;
using toskavel_test::vale_files;

constexpr uint32_t H = TOSKAVEL_SEAT_HUMAN, A = TOSKAVEL_SEAT_AI, U = TOSKAVEL_SEAT_UNUSED;

std::vector<uint8_t> save_of(const toskavel_session* s) {
    const uint64_t size = toskavel_session_save_size(s);
    EXPECT_GT(size, 0u);
    std::vector<uint8_t> out(size);
    uint64_t written = 7;
    EXPECT_EQ(toskavel_session_save(s, out.data(), out.size(), &written), TOSKAVEL_OK);
    EXPECT_EQ(written, size);
    return out;
}

std::vector<uint8_t> with_byte_xor(std::vector<uint8_t> bytes, size_t at, uint8_t x) {
    if (at < bytes.size()) bytes[at] = static_cast<uint8_t>(bytes[at] ^ x);
    return bytes;
}

// Section types listed in a container's directory.
std::vector<uint16_t> section_types(const std::vector<uint8_t>& file) {
    std::vector<uint16_t> types;
    const uint32_t n = file[6] | (file[7] << 8);
    for (uint32_t e = 0; e < n; ++e) types.push_back(static_cast<uint16_t>(file[8 + 42 * e] | (file[9 + 42 * e] << 8)));
    return types;
}

class Session : public toskavel_test::SampleSession {};

// ---------------------------------------------------------------- init

TEST_F(Session, InitBindsAFreshDiplomacyAndTheConfiguredSwitches) {
    EXPECT_EQ(s_->game.side_count, 8);
    EXPECT_EQ(s_->diplomacy.sides, 8);
    EXPECT_EQ(s_->switches, &switches_);
    EXPECT_EQ(s_->seats, nullptr);
    EXPECT_EQ(s_->campaign, nullptr);
    EXPECT_EQ(s_->game.turn, 1);
    EXPECT_EQ(s_->game.current_side, 1);
    for (int32_t s = 1; s <= 4; ++s) EXPECT_EQ(s_->game.sides[s].alive, 1u) << s;
}

TEST_F(Session, FailedInitLeavesTheCallersRecordAsItWas) {
    HeapSession other;
    std::memset(static_cast<void*>(other.get()), 0x5a, sizeof(toskavel_session));
    const auto before = bytes_of(*other.get());
    EXPECT_EQ(toskavel_session_init(other.get(), nullptr, &cfg_), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_session_init(other.get(), scn_.get(), nullptr), TOSKAVEL_INVALID);
    // A scenario without a side table cannot start.
    auto files = vale_files();
    std::erase_if(files, [](const auto& f) { return f.first == "Sides.DAT"; });
    OpenScenario no_sides(files);
    EXPECT_NE(toskavel_session_init(other.get(), no_sides.get(), &cfg_), TOSKAVEL_OK);
    EXPECT_EQ(bytes_of(*other.get()), before);
    std::memset(static_cast<void*>(other.get()), 0, sizeof(toskavel_session));
    EXPECT_EQ(toskavel_session_init(nullptr, scn_.get(), &cfg_), TOSKAVEL_INVALID);
}

TEST_F(Session, EveryOperationRefusesAnInvalidSession) {
    HeapSession cleared;
    toskavel_session* c = cleared.get();
    EXPECT_EQ(toskavel_session_attack(c, 0, 1, 1, nullptr), TOSKAVEL_INVALID);
    toskavel_ai_report report;
    std::memset(&report, 0xff, sizeof report);
    EXPECT_EQ(toskavel_session_ai_turn(c, 1, nullptr, nullptr, &report), TOSKAVEL_INVALID);
    EXPECT_EQ(report.attacks_made, 0u);
    EXPECT_EQ(toskavel_session_begin_turn(c), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_session_end_turn(c), -1);
    EXPECT_EQ(toskavel_session_resign(c), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_session_save_size(c), 0u);
    uint8_t buf[16];
    uint64_t written = 9;
    EXPECT_EQ(toskavel_session_save(c, buf, sizeof buf, &written), TOSKAVEL_INVALID);
    EXPECT_EQ(written, 0u);
    // A diplomacy of another side count than the game's makes it invalid too.
    s_->diplomacy.sides = 4;
    EXPECT_EQ(toskavel_session_save_size(s_.get()), 0u);
    EXPECT_EQ(toskavel_session_end_turn(s_.get()), -1);
    s_->diplomacy.sides = 8;
    // Null sessions are tolerated everywhere.
    EXPECT_EQ(toskavel_session_begin_turn(nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_session_end_turn(nullptr), -1);
    toskavel_session_attach_seats(nullptr, nullptr);
    toskavel_session_attach_campaign(nullptr, nullptr);
    toskavel_session_free(nullptr);
}

TEST_F(Session, FreeReleasesTheSeatsBindingAndClearsTheRecord) {
    toskavel_seats& seats = keep(seats_of({U, H, A, A, A}));
    toskavel_session_attach_seats(s_.get(), &seats);
    EXPECT_EQ(seats.game_bound, 1u);
    toskavel_session_free(s_.get());
    EXPECT_EQ(seats.game_bound, 0u);
    HeapSession zero;
    EXPECT_EQ(bytes_of(*s_.get()), bytes_of(*zero.get()));
}

// ---------------------------------------------------------------- attack

class Attack : public Session {
  protected:
    void SetUp() override {
        Session::SetUp();
        attacker_ = place_stack(game(), 1, 6, 6, 8);
        diplo_before_ = bytes_of(s_->diplomacy);
    }
    int32_t attacker_ = -1;
    std::vector<uint8_t> diplo_before_;
};

TEST_F(Attack, AnAttackOnAPlayableSideIsRecordedAsTreacheryAndWar) {
    place_stack(game(), 2, 7, 6, 1);
    game().switches = nullptr;
    toskavel_attack_result r;
    std::memset(&r, 0xff, sizeof r);
    ASSERT_EQ(toskavel_session_attack(s_.get(), static_cast<uint32_t>(attacker_), 7, 6, &r), TOSKAVEL_OK);
    EXPECT_EQ(game().switches, &switches_);  // the session's set fought the battle
    EXPECT_LE(r.attackers_alive, 8u);
    EXPECT_EQ(s_->diplomacy.relation[1][2], TOSKAVEL_DIPLO_WAR);
    EXPECT_EQ(s_->diplomacy.relation[2][1], TOSKAVEL_DIPLO_WAR);
    EXPECT_EQ(s_->diplomacy.treachery[1][2], 1);
    EXPECT_EQ(s_->diplomacy.treachery[2][1], 0);
}

TEST_F(Attack, TheDefenderIsTheFirstForeignStackInPoolOrder) {
    // A neutral stack comes first on the tile: the battle is against it, and
    // a battle with the neutral side is no diplomatic matter.
    place_stack(game(), 0, 7, 6, 1);
    place_stack(game(), 2, 7, 6, 1);
    ASSERT_EQ(toskavel_session_attack(s_.get(), static_cast<uint32_t>(attacker_), 7, 6, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(bytes_of(s_->diplomacy), diplo_before_);
}

TEST_F(Attack, RefusalsAndFailedBattlesAreNotRecorded) {
    const int32_t other = place_stack(game(), 2, 7, 6, 1);
    place_stack(game(), 0, 5, 5, 1);
    const auto a = static_cast<uint32_t>(attacker_);
    struct Case {
        const char* what;
        uint32_t stack, x, y;
    } cases[] = {
        {"no stack of another side on the tile", a, 6, 7},
        {"own stack only", a, 6, 6},
        {"free stack slot", 300, 7, 6},
        {"stack index beyond the pool", 70000, 7, 6},
        // The game action refuses a stack of a side whose turn it is not.
        {"not the current side's stack", static_cast<uint32_t>(other), 6, 6},
        {"tile off the map", a, 6000, 6},
    };
    for (const auto& c : cases) {
        toskavel_attack_result r;
        std::memset(&r, 0xff, sizeof r);
        EXPECT_EQ(toskavel_session_attack(s_.get(), c.stack, c.x, c.y, &r), TOSKAVEL_INVALID) << c.what;
        EXPECT_EQ(r.rounds, 0u) << c.what;
        EXPECT_EQ(bytes_of(s_->diplomacy), diplo_before_) << c.what;
    }
    // A neutral stack cannot attack.
    const int32_t neutral = place_stack(game(), 0, 8, 6, 1);
    EXPECT_EQ(toskavel_session_attack(s_.get(), static_cast<uint32_t>(neutral), 7, 6, nullptr), TOSKAVEL_INVALID);
    // A defender whose owner lies beyond the sides.
    toskavel_stack_at(&game().stacks, static_cast<uint32_t>(other))->owner = 9;
    EXPECT_EQ(toskavel_session_attack(s_.get(), a, 7, 6, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(bytes_of(s_->diplomacy), diplo_before_);
}

// ---------------------------------------------------------------- computer turn

TEST_F(Session, ComputerTurnNeitherEndsTheTurnNorTouchesTheSeats) {
    toskavel_seats& seats = keep(seats_of({U, A, H, A, A}));
    toskavel_session_attach_seats(s_.get(), &seats);
    const auto seats_before = bytes_of(seats);
    game().switches = nullptr;
    toskavel_ai_report report;
    std::memset(&report, 0xff, sizeof report);
    ASSERT_EQ(toskavel_session_ai_turn(s_.get(), 3, nullptr, nullptr, &report), TOSKAVEL_OK);
    EXPECT_LE(report.attacks_made, 512u);
    EXPECT_EQ(game().current_side, 1);
    EXPECT_EQ(game().turn, 1);
    EXPECT_EQ(game().switches, &switches_);
    EXPECT_EQ(bytes_of(seats), seats_before);
}

// ---------------------------------------------------------------- turns

TEST_F(Session, BeginTurnStartsTheCurrentSidesTurnAndItsSeat) {
    toskavel_seats& seats = keep(seats_of({U, H, A, A, A}));
    toskavel_session_attach_seats(s_.get(), &seats);
    ASSERT_EQ(toskavel_seats_confirm(&seats), 1);
    ASSERT_EQ(toskavel_seats_confirm(&seats), 1);
    ASSERT_EQ(seats.phase, TOSKAVEL_PHASE_PLAYING);
    const int32_t gold = game().sides[1].gold;
    ASSERT_EQ(toskavel_session_begin_turn(s_.get()), TOSKAVEL_OK);
    EXPECT_GT(game().sides[1].gold, gold);          // Aldmoor's income
    EXPECT_EQ(seats.phase, TOSKAVEL_PHASE_BANNER);  // forced: the banner again
    EXPECT_EQ(seats.active, 1);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
    game().current_side = 0;
    EXPECT_EQ(toskavel_session_begin_turn(s_.get()), TOSKAVEL_INVALID);
}

TEST_F(Session, EndTurnPassesTheTurnCountsComputerTurnsAndUpdatesTheDiplomacy) {
    toskavel_seats& seats = keep(seats_of({U, A, H, A, A}));
    toskavel_session_attach_seats(s_.get(), &seats);
    seats.ai_turns = 5;
    // Side 1 (a computer seat) ends: the counter grows, side 2's banner is up.
    EXPECT_EQ(toskavel_session_end_turn(s_.get()), -1);
    EXPECT_EQ(game().current_side, 2);
    EXPECT_EQ(seats.ai_turns, 6u);
    EXPECT_EQ(seats.phase, TOSKAVEL_PHASE_BANNER);
    EXPECT_EQ(seats.active, 2);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
    // The human side ends: no count; side 3 is a computer seat.
    EXPECT_EQ(toskavel_session_end_turn(s_.get()), -1);
    EXPECT_EQ(seats.ai_turns, 6u);
    EXPECT_EQ(seats.phase, TOSKAVEL_PHASE_AI_TURN);
    EXPECT_EQ(seats.pending_ai, 3);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
    // The diplomacy's turn-end update ran on the game as the turn left it,
    // with the session's switches.
    place_stack(game(), 2, 20, 2, 8);
    toskavel_session_attach_seats(s_.get(), nullptr);
    toskavel_diplo expected = s_->diplomacy;
    toskavel_diplo_declare_war(&s_->diplomacy, 2, 3);
    toskavel_diplo_declare_war(&expected, 2, 3);
    toskavel_session_end_turn(s_.get());
    toskavel_diplo_game_end_turn(&expected, &game(), &switches_);
    EXPECT_EQ(bytes_of(s_->diplomacy), bytes_of(expected));
}

int32_t current_side_wins(const toskavel_game* g, void*) { return g->current_side; }

TEST_F(Session, AWinnerWithoutAChangeOfSideOrTurnDoesNotRestartTheSeatsTurn) {
    game().victory = current_side_wins;
    toskavel_seats& seats = keep(seats_of({U, H, A, A, A}));
    toskavel_session_attach_seats(s_.get(), &seats);
    ASSERT_EQ(toskavel_seats_confirm(&seats), 1);
    ASSERT_EQ(toskavel_seats_confirm(&seats), 1);
    EXPECT_EQ(toskavel_session_end_turn(s_.get()), 1);
    EXPECT_EQ(game().current_side, 1);
    EXPECT_EQ(game().turn, 1);
    EXPECT_EQ(seats.phase, TOSKAVEL_PHASE_PLAYING);  // not forced back to the banner
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
}

TEST_F(Session, AWinnerOnAnotherSideForcesItsTurn) {
    // Side 2 wins while side 1 is current: the side changes and its seat
    // begins.
    game().victory = [](const toskavel_game*, void*) { return 2; };
    toskavel_seats& seats = keep(seats_of({U, H, H, A, A}));
    toskavel_session_attach_seats(s_.get(), &seats);
    game().sides[1].alive = 0;  // side 1 gives up outside the session
    EXPECT_EQ(toskavel_session_end_turn(s_.get()), 2);
    EXPECT_EQ(game().current_side, 2);
    EXPECT_EQ(seats.seats[1].out, 1u);
    EXPECT_EQ(seats.active, 2);
    EXPECT_EQ(seats.phase, TOSKAVEL_PHASE_BANNER);
}

// ---------------------------------------------------------------- resign

TEST_F(Session, ResigningTheLastHumanEndsItsTurnAndTheGameForTheSeats) {
    toskavel_seats& seats = keep(seats_of({U, H, A, A, A}));
    toskavel_session_attach_seats(s_.get(), &seats);
    ASSERT_EQ(toskavel_game_select_production(&game(), 0, 0), TOSKAVEL_OK);  // Aldmoor builds
    place_stack(game(), 1, 2, 2, 3);
    place_stack(game(), 1, 9, 9, 1);
    const int32_t other = place_stack(game(), 2, 10, 9, 1);
    ASSERT_EQ(toskavel_session_resign(s_.get()), TOSKAVEL_OK);
    const toskavel_city& aldmoor = game().cities.cities[0];
    EXPECT_EQ(aldmoor.owner, 0u);
    EXPECT_EQ(aldmoor.level, 0);
    EXPECT_EQ(aldmoor.current_slot, -1);
    EXPECT_EQ(game().cities.cities[1].owner, 2u);  // Brenn stays side 2's
    EXPECT_EQ(toskavel_game_side_stack_count(&game(), 1), 0);
    EXPECT_NE(toskavel_stack_at(&game().stacks, static_cast<uint32_t>(other)), nullptr);
    EXPECT_EQ(game().sides[1].alive, 0u);
    EXPECT_EQ(game().current_side, 2);  // its turn ended
    EXPECT_EQ(seats.seats[1].out, 1u);
    EXPECT_EQ(seats.phase, TOSKAVEL_PHASE_GAME_OVER);
    EXPECT_EQ(seats.defeated, 1u);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
}

TEST_F(Session, ResignRefusals) {
    toskavel_seats& seats = keep(seats_of({U, A, H, A, A}));
    toskavel_session_attach_seats(s_.get(), &seats);
    const auto game_before = bytes_of(game());
    EXPECT_EQ(toskavel_session_resign(s_.get()), TOSKAVEL_INVALID);  // side 1 is a computer seat
    EXPECT_EQ(bytes_of(game()), game_before);
    seats.side_count = 1;  // side 1 beyond the seats
    EXPECT_EQ(toskavel_session_resign(s_.get()), TOSKAVEL_INVALID);
    toskavel_session_attach_seats(s_.get(), nullptr);
    game().sides[1].alive = 0;
    EXPECT_EQ(toskavel_session_resign(s_.get()), TOSKAVEL_INVALID);  // dead
    game().sides[1].alive = 1;
    // Without seats any playable side may resign.
    EXPECT_EQ(toskavel_session_resign(s_.get()), TOSKAVEL_OK);
    EXPECT_EQ(game().current_side, 2);
}

// ---------------------------------------------------------------- save and load

class SaveLoad : public Session {
  protected:
    // A second session to load into, over the same scenario.
    HeapSession into_;
};

TEST_F(SaveLoad, SaveThenLoadThenSaveGivesTheSameBytes) {
    toskavel_seats& seats = keep(seats_of({U, H, A, H, A}));
    toskavel_session_attach_seats(s_.get(), &seats);
    place_stack(game(), 1, 6, 6, 8);
    place_stack(game(), 2, 7, 6, 2);
    for (int i = 0; i < 6; ++i) {
        toskavel_session_end_turn(s_.get());
        toskavel_game_begin_turn(&game());
    }
    toskavel_diplo_declare_war(&s_->diplomacy, 1, 3);
    const auto first = save_of(s_.get());
    EXPECT_EQ(section_types(first), (std::vector<uint16_t>{1, 2, 6, 7, 11, 12}));

    toskavel_seats& seats2 = keep(toskavel_seats{});
    toskavel_seats_init(&seats2, 2);
    toskavel_session_attach_seats(into_.get(), &seats2);
    toskavel_codepatch loaded{};
    ASSERT_EQ(toskavel_session_load(into_.get(), first.data(), first.size(), scn_.map(), &cfg_, &loaded), TOSKAVEL_OK);
    EXPECT_EQ(into_->switches, &loaded);
    EXPECT_EQ(into_->game.switches, &loaded);
    EXPECT_EQ(into_->seats, &seats2);
    EXPECT_EQ(seats2.game_bound, 1u);
    EXPECT_EQ(seats2.seats[3].type, H);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats2, &into_->game), 1);
    EXPECT_EQ(into_->diplomacy.relation[1][3], TOSKAVEL_DIPLO_WAR);
    for (uint32_t i = 0; i < TOSKAVEL_CODEPATCH_WORDS; ++i)
        EXPECT_EQ(loaded.words[i], switches_.words[i] ? 1u : 0u) << i;
    EXPECT_EQ(save_of(into_.get()), first);
}

// A loaded game goes on with the records its save names, and its next save
// names them. A program that read the save first notes those same records
// with what they hold as it plays them (the data root's where they hold
// otherwise, what they hold now for a save that did not say): that note
// stands. A note without what the records held, or of other records, gives
// way to the save's; a save that names none keeps the note.
TEST_F(SaveLoad, ALoadedGameGoesOnWithTheRecordsNotedForItsSave) {
    const auto records = [](uint32_t catalogue, const char* rules, int fill) {
        toskavel_save_records r{catalogue, ""};
        std::strcpy(r.rules, rules);
        r.digested = fill ? 1 : 0;
        for (uint32_t i = 0; fill && i < sizeof r.digests; ++i)
            r.digests[i / 32][i % 32] = static_cast<uint8_t>(i * fill + 1);
        return r;
    };
    const toskavel_save_records saved = records(1, "Default.rul", 3), older = records(1, "Default.rul", 0),
                                held_otherwise = records(1, "Default.rul", 5), unheld = records(1, "Default.rul", 0),
                                other_rules = records(1, "Other.rul", 5), bare = records(0, "", 0);
    const auto file_of = [&](const toskavel_save_records* r) {
        EXPECT_EQ(toskavel_session_note_records(s_.get(), r), TOSKAVEL_OK);
        return save_of(s_.get());
    };
    const auto with_saved = file_of(&saved), with_older = file_of(&older), without = file_of(nullptr);
    const struct {
        const char* what;
        const std::vector<uint8_t>& file;
        const toskavel_save_records* noted;
        const toskavel_save_records* want;  // null: saves name none
    } cases[] = {
        {"nothing noted", with_saved, nullptr, &saved},
        {"the same records, held otherwise", with_saved, &held_otherwise, &held_otherwise},
        {"the same records, not what they held", with_saved, &unheld, &saved},
        {"other rules", with_saved, &other_rules, &saved},
        {"no data root's records", with_saved, &bare, &saved},
        {"a save that did not say what they held", with_older, &held_otherwise, &held_otherwise},
        {"a save that did not say, nothing noted", with_older, nullptr, &older},
        {"a save naming none", without, &held_otherwise, &held_otherwise},
        {"a save naming none, nothing noted", without, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeapSession into;
        ASSERT_EQ(toskavel_session_note_records(into.get(), c.noted), TOSKAVEL_OK);
        toskavel_codepatch loaded{};
        ASSERT_EQ(toskavel_session_load(into.get(), c.file.data(), c.file.size(), scn_.map(), &cfg_, &loaded),
                  TOSKAVEL_OK);
        const auto next = save_of(into.get());
        toskavel_save_records named{};
        const toskavel_status st = toskavel_savegame_records(next.data(), next.size(), &named);
        if (!c.want) {
            EXPECT_NE(st, TOSKAVEL_OK);
            continue;
        }
        ASSERT_EQ(st, TOSKAVEL_OK);
        EXPECT_EQ(named.catalogue, c.want->catalogue);
        EXPECT_STREQ(named.rules, c.want->rules);
        EXPECT_EQ(named.digested, c.want->digested);
        EXPECT_EQ(std::memcmp(named.digests, c.want->digests, sizeof named.digests), 0);
    }
}

TEST_F(SaveLoad, TheBoundSearchedRuinsTravelWithTheSave) {
    toskavel_ruin_searched searched, into_set;
    toskavel_ruin_search_init(&searched);
    searched.bits[0] = 0x2u;  // ruin 1
    std::memset(&into_set, 0xFF, sizeof into_set);
    toskavel_session_attach_ruins(s_.get(), &searched);
    const auto with = save_of(s_.get());
    EXPECT_EQ(section_types(with), (std::vector<uint16_t>{1, 2, 6, 9, 11, 12}));
    toskavel_session_attach_ruins(into_.get(), &into_set);
    toskavel_codepatch loaded{};
    ASSERT_EQ(toskavel_session_load(into_.get(), with.data(), with.size(), scn_.map(), &cfg_, &loaded), TOSKAVEL_OK);
    EXPECT_EQ(into_->ruins, &into_set);
    EXPECT_EQ(std::memcmp(&into_set, &searched, sizeof into_set), 0);
    EXPECT_EQ(save_of(into_.get()), with);

    // A save that has no such section (one from before they were kept)
    // loads as nothing searched.
    toskavel_session_attach_ruins(s_.get(), nullptr);
    const auto without = save_of(s_.get());
    EXPECT_EQ(section_types(without), (std::vector<uint16_t>{1, 2, 6, 11, 12}));
    ASSERT_EQ(toskavel_session_load(into_.get(), without.data(), without.size(), scn_.map(), &cfg_, &loaded),
              TOSKAVEL_OK);
    EXPECT_EQ(into_->ruins, &into_set);
    for (const uint32_t word : into_set.bits) EXPECT_EQ(word, 0u);

    // A refused file leaves the bound set as it was.
    into_set.bits[3] = 0x10u;
    auto broken = with;
    broken.back() ^= 1u;
    EXPECT_NE(toskavel_session_load(into_.get(), broken.data(), broken.size(), scn_.map(), &cfg_, &loaded),
              TOSKAVEL_OK);
    EXPECT_EQ(into_set.bits[3], 0x10u);
}

TEST_F(SaveLoad, FailedLoadsLeaveSessionSeatsAndSwitchesAlone) {
    const auto good = save_of(s_.get());
    toskavel_seats& seats = keep(seats_of({U, A, H, A, A}));
    toskavel_session_attach_seats(into_.get(), &seats);
    toskavel_codepatch out{};
    out.words[4] = 77;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        toskavel_status want;
    };
    std::vector<Case> cases;
    cases.push_back({"shorter than a header", {'T', 'K', 'S'}, TOSKAVEL_TRUNCATED});
    cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), TOSKAVEL_TRUNCATED});
    cases.push_back({"digest mismatch", with_byte_xor(good, good.size() - 1, 1), TOSKAVEL_INVALID});
    cases.push_back({"wrong magic", with_byte_xor(good, 0, 'T' ^ 'X'), TOSKAVEL_INVALID});
    for (const auto& c : cases) {
        const auto session_before = bytes_of(*into_.get());
        const auto seats_before = bytes_of(seats);
        const auto out_before = bytes_of(out);
        EXPECT_EQ(toskavel_session_load(into_.get(), c.bytes.data(), c.bytes.size(), scn_.map(), &cfg_, &out), c.want)
            << c.what;
        EXPECT_EQ(bytes_of(*into_.get()), session_before) << c.what;
        EXPECT_EQ(bytes_of(seats), seats_before) << c.what;
        EXPECT_EQ(bytes_of(out), out_before) << c.what;
    }
    EXPECT_EQ(toskavel_session_load(nullptr, good.data(), good.size(), scn_.map(), &cfg_, &out), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_session_load(into_.get(), good.data(), good.size(), scn_.map(), nullptr, &out),
              TOSKAVEL_INVALID);
}

TEST_F(SaveLoad, ASwitchesSectionNeedsSomewhereToGo) {
    const auto file = save_of(s_.get());
    ASSERT_EQ(section_types(file)[1], TOSKAVEL_SAVE_SWITCHES);
    ASSERT_EQ(toskavel_session_init(into_.get(), scn_.get(), &cfg_), TOSKAVEL_OK);
    toskavel_seats& seats = keep(seats_of({U, H, A, A, A}));
    toskavel_session_attach_seats(into_.get(), &seats);
    const auto session_before = bytes_of(*into_.get());
    const auto seats_before = bytes_of(seats);
    EXPECT_EQ(toskavel_session_load(into_.get(), file.data(), file.size(), scn_.map(), &cfg_, nullptr),
              TOSKAVEL_INVALID);
    EXPECT_EQ(bytes_of(*into_.get()), session_before);
    EXPECT_EQ(bytes_of(seats), seats_before);
    // Without a switch set in force the save has no switches section and
    // needs no switches out; the configuration's set then stays in force.
    s_->switches = nullptr;
    game().switches = nullptr;
    const auto plain = save_of(s_.get());
    EXPECT_EQ(section_types(plain), (std::vector<uint16_t>{1, 6, 11, 12}));
    ASSERT_EQ(toskavel_session_load(into_.get(), plain.data(), plain.size(), scn_.map(), &cfg_, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(into_->switches, &switches_);
}

TEST_F(SaveLoad, ACampaignSectionNeedsABoundCampaign) {
    auto cg = std::make_unique<toskavel_campaign_game>();
    toskavel_session_attach_campaign(s_.get(), cg.get());
    toskavel_codepatch out{};
    const auto file = save_of(s_.get());
    EXPECT_EQ(section_types(file), (std::vector<uint16_t>{1, 2, 3, 6, 11, 12}));
    EXPECT_EQ(toskavel_session_load(into_.get(), file.data(), file.size(), scn_.map(), &cfg_, &out), TOSKAVEL_INVALID);
    EXPECT_EQ(into_->game.map, nullptr);
    auto bound = std::make_unique<toskavel_campaign_game>();
    bound->progress.current = 3;  // the all-zero form read back sets it to 0
    toskavel_session_attach_campaign(into_.get(), bound.get());
    ASSERT_EQ(toskavel_session_load(into_.get(), file.data(), file.size(), scn_.map(), &cfg_, &out), TOSKAVEL_OK);
    EXPECT_EQ(into_->campaign, bound.get());
    EXPECT_EQ(bound->progress.current, 0);
    toskavel_session_attach_campaign(s_.get(), nullptr);
}

TEST_F(SaveLoad, ASeatsSectionThatDoesNotFitTheGameIsRefused) {
    toskavel_seats& seats = keep(seats_of({U, H, A, A, A}));
    toskavel_session_attach_seats(s_.get(), &seats);
    struct Case {
        const char* what;
        void (*change)(toskavel_seats&);
    } cases[] = {
        {"round not the game's turn", [](toskavel_seats& s) { s.round = 9; }},
        {"a live side's seat unused",
         [](toskavel_seats& s) {
             s.seats[3].unused_allowed = 1;
             s.seats[3].type = TOSKAVEL_SEAT_UNUSED;
         }},
        {"a dead side's seat in play", [](toskavel_seats& s) { s.seats[6].type = TOSKAVEL_SEAT_AI; }},
    };
    for (const auto& c : cases) {
        toskavel_seats& changed = keep(seats);
        changed.game_bound = 0;
        c.change(changed);
        ASSERT_EQ(toskavel_seats_invariants_ok(&changed), 1) << c.what;
        toskavel_savegame_view v{};
        v.game = &game();
        v.diplo = &s_->diplomacy;
        v.seats = &changed;
        std::vector<uint8_t> file(toskavel_savegame_size(&v));
        ASSERT_EQ(toskavel_savegame_save(&v, file.data(), file.size(), nullptr), TOSKAVEL_OK) << c.what;
        EXPECT_EQ(toskavel_session_load(into_.get(), file.data(), file.size(), scn_.map(), &cfg_, nullptr),
                  TOSKAVEL_INVALID)
            << c.what;
        EXPECT_EQ(into_->game.map, nullptr) << c.what;
    }
}

TEST_F(SaveLoad, BoundSeatsWithoutASeatsSectionGetAHumanOnTheCurrentSide) {
    ASSERT_EQ(toskavel_session_end_turn(s_.get()), -1);  // side 2's turn
    const auto file = save_of(s_.get());                 // no seats bound: no seats section
    ASSERT_EQ(section_types(file), (std::vector<uint16_t>{1, 2, 6, 11, 12}));
    toskavel_seats& seats = keep(seats_of({U, A, A, A, A, A, A, A}));
    seats.seats[2].has_capital = 1;
    seats.seats[2].capital_x = 1;
    seats.seats[2].capital_y = 1;
    toskavel_session_attach_seats(into_.get(), &seats);  // bound to an invalid session
    toskavel_codepatch out{};
    ASSERT_EQ(toskavel_session_load(into_.get(), file.data(), file.size(), scn_.map(), &cfg_, &out), TOSKAVEL_OK);
    EXPECT_EQ(seats.seats[2].type, H);
    EXPECT_EQ(seats.seats[2].device, TOSKAVEL_DEVICE_KMT);
    EXPECT_EQ(seats.seats[2].player, 1u);
    EXPECT_EQ(seats.active, 2);
    EXPECT_EQ(seats.phase, TOSKAVEL_PHASE_BANNER);
    // Capitals are found anew: side 2's is Brenn.
    EXPECT_EQ(seats.seats[2].capital_x, 13);
    EXPECT_EQ(seats.seats[2].capital_y, 1);
    for (int32_t s = 5; s < 8; ++s) EXPECT_EQ(seats.seats[s].type, U) << s;
    EXPECT_EQ(seats.game_bound, 1u);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &into_->game), 1);
}

// A save says whether the side to move had begun its turn. One written
// before it said so is taken as begun (the game saved inside a begun turn),
// except where its seats wait on a computer side's turn, where only
// toskavel-scn stopped, before that turn's start.
TEST_F(SaveLoad, WhetherTheTurnHadBegunComesBackWithTheSave) {
    toskavel_seats& seats = keep(seats_of({U, H, A, A, A}));
    toskavel_session_attach_seats(s_.get(), &seats);
    toskavel_game_begin_turn(&game());
    ASSERT_EQ(game().turn_begun, 1u);
    const auto begun = save_of(s_.get());  // side 1, a person's turn
    ASSERT_EQ(toskavel_session_end_turn(s_.get()), -1);
    ASSERT_EQ(game().current_side, 2);
    ASSERT_EQ(game().turn_begun, 0u);
    ASSERT_EQ(seats.phase, TOSKAVEL_PHASE_AI_TURN);
    const auto computer_unbegun = save_of(s_.get());
    toskavel_game_begin_turn(&game());
    const auto computer_begun = save_of(s_.get());
    toskavel_session_attach_seats(s_.get(), nullptr);
    const auto seatless_unbegun = [&] {
        toskavel_session_end_turn(s_.get());
        return save_of(s_.get());
    }();
    // The same saves as an earlier version wrote them: no turn section.
    const auto older = [&](const std::vector<uint8_t>& file) {
        HeapSession from;
        toskavel_seats& loose = keep(toskavel_seats{});
        toskavel_seats_init(&loose, 8);
        toskavel_session_attach_seats(from.get(), &loose);
        toskavel_codepatch out{};
        EXPECT_EQ(toskavel_session_load(from.get(), file.data(), file.size(), scn_.map(), &cfg_, &out), TOSKAVEL_OK);
        toskavel_savegame_view v{};
        v.game = &from->game;
        v.switches = &out;
        v.diplo = &from->diplomacy;
        v.seats = toskavel_savegame_lists(file.data(), file.size(), TOSKAVEL_SAVE_SEATS) ? &loose : nullptr;
        std::vector<uint8_t> bytes(toskavel_savegame_size(&v));
        uint64_t written = 0;
        EXPECT_EQ(toskavel_savegame_save(&v, bytes.data(), bytes.size(), &written), TOSKAVEL_OK);
        EXPECT_EQ(section_types(bytes).back(), v.seats ? 7 : 6);
        return bytes;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        uint32_t want;
    } cases[] = {
        {"a person's turn, begun", begun, 1},
        {"a computer's turn, not begun", computer_unbegun, 0},
        {"a computer's turn, begun", computer_begun, 1},
        {"no seats, not begun", seatless_unbegun, 0},
        {"earlier: a person's turn", older(begun), 1},
        {"earlier: a computer's turn", older(computer_unbegun), 0},
        {"earlier: no seats", older(seatless_unbegun), 1},
    };
    for (const auto& c : cases) {
        toskavel_codepatch out{};
        ASSERT_EQ(toskavel_session_load(into_.get(), c.file.data(), c.file.size(), scn_.map(), &cfg_, &out),
                  TOSKAVEL_OK)
            << c.what;
        EXPECT_EQ(into_->game.turn_begun, c.want) << c.what;
    }
}

// Whether the starting stacks were given comes back with the save, whatever
// stands on the map; a save from before it said so had them given once past
// its first round, and in it (as such saves were read) not yet.
TEST_F(SaveLoad, WhetherTheStartingStacksWereGivenComesBackWithTheSave) {
    const auto saved = [&](int32_t turn, uint32_t given) {
        game().turn = turn;
        game().start_stacks_given = given;
        return save_of(s_.get());
    };
    const auto earlier = [](const std::vector<uint8_t>& file) {
        const std::string bytes =
            toskavel_test::without_section(std::string(file.begin(), file.end()), TOSKAVEL_SAVE_START_STACKS);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    };
    ASSERT_EQ(game().start_stacks_given, 0u) << "a game that begins has none given";
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        uint32_t want;
    } cases[] = {
        {"round 1, given", saved(1, 1), 1},
        {"round 1, not given", saved(1, 0), 0},
        {"round 3, not given", saved(3, 0), 0},
        {"earlier: round 1", earlier(saved(1, 1)), 0},
        {"earlier: round 2", earlier(saved(2, 0)), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toskavel_savegame_lists(c.file.data(), c.file.size(), TOSKAVEL_SAVE_START_STACKS),
                  std::string(c.what).rfind("earlier", 0) == 0 ? 0 : 1);
        into_->game.start_stacks_given = 7;
        toskavel_codepatch out{};
        ASSERT_EQ(toskavel_session_load(into_.get(), c.file.data(), c.file.size(), scn_.map(), &cfg_, &out),
                  TOSKAVEL_OK);
        EXPECT_EQ(into_->game.start_stacks_given, c.want);
        // And it is written again as it was read.
        const std::vector<uint8_t> again = save_of(into_.get());
        const std::string section =
            toskavel_test::sections_of(std::string(again.begin(), again.end()))[TOSKAVEL_SAVE_START_STACKS];
        EXPECT_EQ(section, std::string({static_cast<char>(c.want), 0, 0, 0}));
    }
}

TEST_F(SaveLoad, AGamePastTurn65535StillSavesAndLoads) {
    toskavel_seats& seats = keep(seats_of({U, H, A, A, A}));
    game().turn = 65535;
    game().current_side = 4;
    toskavel_session_attach_seats(s_.get(), &seats);
    EXPECT_EQ(seats.round, 65535);
    // Side 4 ends: turn 65,536 begins; the seats hold their last round.
    EXPECT_EQ(toskavel_session_end_turn(s_.get()), -1);
    EXPECT_EQ(game().turn, 65536);
    EXPECT_EQ(seats.round, 65535);
    EXPECT_EQ(seats.phase, TOSKAVEL_PHASE_BANNER);  // side 1's turn was forced
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
    for (int i = 0; i < 4 * 3; ++i) toskavel_session_end_turn(s_.get());
    EXPECT_EQ(game().turn, 65539);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &game()), 1);
    const auto file = save_of(s_.get());
    toskavel_seats& seats2 = keep(seats_of({U, A}));
    toskavel_session_attach_seats(into_.get(), &seats2);
    toskavel_codepatch out{};
    ASSERT_EQ(toskavel_session_load(into_.get(), file.data(), file.size(), scn_.map(), &cfg_, &out), TOSKAVEL_OK);
    EXPECT_EQ(into_->game.turn, 65539);
    EXPECT_EQ(seats2.round, 65535);
    EXPECT_EQ(save_of(into_.get()), file);
    // Far past the seats' range the same holds.
    game().turn = 2000000000;
    toskavel_session_attach_seats(s_.get(), &seats);
    EXPECT_EQ(seats.round, 65535);
    EXPECT_GT(toskavel_session_save_size(s_.get()), 0u);
}

// ---------------------------------------------------------------- new game from a setup

// The sample scenario's files with one thing changed: a city renamed, or
// the side table without the last side the game has alive.
std::vector<std::pair<std::string, std::vector<uint8_t>>> renamed_city_files() {
    auto files = vale_files();
    for (auto& [name, bytes] : files)
        if (name == "CITY.DAT") bytes.at(2) = bytes.at(2) == 'Q' ? 'R' : 'Q';  // the first city's first letter
    return files;
}

uint32_t alive_mask(const toskavel_game& g) {
    uint32_t mask = 0;
    for (int32_t s = 1; s < TOSKAVEL_GAME_SIDES; ++s)
        if (g.sides[s].alive) mask |= 1u << s;
    return mask;
}

int32_t last_alive(const toskavel_game& g) {
    int32_t last = 0;
    for (int32_t s = 1; s < TOSKAVEL_GAME_SIDES; ++s)
        if (g.sides[s].alive) last = s;
    return last;
}

// With its scenario, a save loads only into the scenario it was played on:
// another scenario's save of the same map size is refused before anything
// changes, with the reason; so are a hot-seat save with seats, a campaign
// save and a file of the container's version 0.
TEST_F(SaveLoad, WithItsScenarioASaveLoadsOnlyWhereItWasPlayed) {
    const int32_t last = last_alive(game());
    ASSERT_GT(last, 1);
    OpenScenario fewer(vale_files(alive_mask(game()) & ~(1u << last)));
    OpenScenario renamed(renamed_city_files());
    ASSERT_EQ(fewer.status(), TOSKAVEL_OK);
    ASSERT_EQ(renamed.status(), TOSKAVEL_OK);

    toskavel_seats& hot = keep(seats_of({U, H, A, H, A}));
    toskavel_session_attach_seats(s_.get(), &hot);
    const auto with_seats = save_of(s_.get());
    ASSERT_EQ(section_types(with_seats), (std::vector<uint16_t>{1, 2, 6, 7, 11, 12}));
    auto version0 = with_seats;
    version0[4] = 0;  // the header is outside every digest
    auto played = std::make_unique<toskavel_campaign_game>();
    toskavel_session_attach_campaign(s_.get(), played.get());
    const auto campaign = save_of(s_.get());
    toskavel_session_attach_campaign(s_.get(), nullptr);

    const struct {
        const char* what;
        const std::vector<uint8_t>& file;
        bool campaign;
    } saves[] = {{"hot-seat", with_seats, false}, {"version 0", version0, false}, {"campaign", campaign, true}};
    const struct {
        const char* what;
        const toskavel_scenario* scenario;
        toskavel_scenario_fit fit;
        int32_t side;
    } targets[] = {{"fewer sides", fewer.get(), TOSKAVEL_FIT_SIDES, last},
                   {"a city renamed", renamed.get(), TOSKAVEL_FIT_CITIES, 0},
                   {"its own", scn_.get(), TOSKAVEL_FIT_OK, 0}};
    for (const auto& f : saves) {
        for (const auto& t : targets) {
            SCOPED_TRACE(std::string(f.what) + " on " + t.what);
            HeapSession into;
            toskavel_seats& seats = keep(toskavel_seats{});
            toskavel_seats_init(&seats, 8);
            toskavel_session_attach_seats(into.get(), &seats);
            auto bound = std::make_unique<toskavel_campaign_game>();
            bound->progress.current = 3;
            if (f.campaign) toskavel_session_attach_campaign(into.get(), bound.get());
            toskavel_codepatch out{};
            out.words[4] = 77;
            const auto session_before = bytes_of(*into.get());
            const auto seats_before = bytes_of(seats);
            toskavel_scenario_fit fit = TOSKAVEL_FIT_INVALID;
            int32_t side = -1;
            const toskavel_status st = toskavel_session_load_scenario(into.get(), f.file.data(), f.file.size(),
                                                                      t.scenario, &cfg_, &out, &fit, &side);
            EXPECT_EQ(fit, t.fit);
            EXPECT_EQ(side, t.side);
            if (t.fit == TOSKAVEL_FIT_OK) {
                ASSERT_EQ(st, TOSKAVEL_OK);
                EXPECT_EQ(seats.game_bound, 1u);
                EXPECT_EQ(seats.seats[3].type, H);
                EXPECT_EQ(bound->progress.current, f.campaign ? 0 : 3);
                if (f.file[4] == 1) {
                    EXPECT_EQ(save_of(into.get()), f.file);
                }
            } else {
                EXPECT_EQ(st, TOSKAVEL_INVALID);
                EXPECT_EQ(bytes_of(*into.get()), session_before);
                EXPECT_EQ(bytes_of(seats), seats_before);
                EXPECT_EQ(out.words[4], 77u);
                EXPECT_EQ(bound->progress.current, 3);
            }
            toskavel_session_attach_campaign(into.get(), nullptr);
        }
    }
    // Refusals of the session's own kind keep the fit at OK: a campaign save
    // without a bound campaign.
    toskavel_scenario_fit fit = TOSKAVEL_FIT_INVALID;
    int32_t side = -1;
    toskavel_codepatch out{};
    EXPECT_EQ(toskavel_session_load_scenario(into_.get(), campaign.data(), campaign.size(), scn_.get(), &cfg_, &out,
                                             &fit, &side),
              TOSKAVEL_INVALID);
    EXPECT_EQ(fit, TOSKAVEL_FIT_OK);
    EXPECT_EQ(side, 0);
    EXPECT_EQ(toskavel_session_load_scenario(into_.get(), with_seats.data(), with_seats.size(), nullptr, &cfg_, &out,
                                             &fit, &side),
              TOSKAVEL_INVALID);
}

// A setup whose slot 0 is open counts the sides from record 0: with records
// 0, 1 and 2 active, sides 1, 2 and 3 play, and the game's save loads on its
// scenario although record 3 is not active.
TEST_F(SaveLoad, ASetupCountedFromRecordZeroLoadsOnItsScenario) {
    OpenScenario from_zero(vale_files(0x07));
    ASSERT_EQ(from_zero.status(), TOSKAVEL_OK);
    toskavel_newgame_setup setup{};
    ASSERT_EQ(toskavel_newgame_setup_init(&setup, toskavel_scenario_sides(from_zero.get()), 0), TOSKAVEL_OK);
    ASSERT_EQ(setup.kind[0], TOSKAVEL_SLOT_HUMAN);
    HeapSession played;
    toskavel_seats& seats = keep(toskavel_seats{});
    toskavel_seats_init(&seats, 8);
    ASSERT_EQ(toskavel_session_init_newgame(played.get(), from_zero.get(), &cfg_, &setup, &seats, nullptr),
              TOSKAVEL_OK);
    EXPECT_EQ(alive_mask(played->game), 0x0Eu);
    const auto file = save_of(played.get());
    toskavel_scenario_fit fit = TOSKAVEL_FIT_INVALID;
    toskavel_codepatch out{};
    EXPECT_EQ(toskavel_session_load_scenario(into_.get(), file.data(), file.size(), from_zero.get(), &cfg_, &out, &fit,
                                             nullptr),
              TOSKAVEL_OK);
    EXPECT_EQ(fit, TOSKAVEL_FIT_OK);
}

class NewGame : public Session {
  protected:
    void SetUp() override {
        Session::SetUp();
        ASSERT_EQ(toskavel_newgame_setup_init(&setup_, toskavel_scenario_sides(scn_.get()), 0), TOSKAVEL_OK);
    }
    toskavel_newgame_setup setup_{};
    HeapSession fresh_;
};

TEST_F(NewGame, StartsFromTheSetupAndBindsTheSeats) {
    // Sample records 1..4: mode 0 gives side 1 human and 2..4 computer
    // lords; make 3 an overlord and close 4.
    ASSERT_EQ(toskavel_newgame_setup_set_slot(&setup_, 3, TOSKAVEL_SLOT_AI_OVERLORD), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_newgame_setup_set_slot(&setup_, 4, TOSKAVEL_SLOT_CLOSED), TOSKAVEL_OK);
    std::strcpy(setup_.player_name[1], "Ada");
    toskavel_seats& seats = keep(toskavel_seats{});
    toskavel_seats_init(&seats, 3);
    uint32_t mask = 0;
    cfg_.start_gold = 250;
    ASSERT_EQ(toskavel_session_init_newgame(fresh_.get(), scn_.get(), &cfg_, &setup_, &seats, &mask), TOSKAVEL_OK);
    EXPECT_EQ(mask, (1u << 2) | (1u << 3));
    EXPECT_EQ(fresh_->seats, &seats);
    EXPECT_EQ(seats.game_bound, 1u);
    EXPECT_EQ(seats.setup_applied, 1u);
    EXPECT_EQ(seats.side_count, 8);
    EXPECT_EQ(seats.seats[1].type, H);
    EXPECT_STREQ(seats.seats[1].player_name, "Ada");
    EXPECT_EQ(seats.seats[2].ai_level, 2u);
    EXPECT_EQ(seats.seats[3].ai_level, 3u);
    EXPECT_EQ(seats.seats[4].type, U);
    const toskavel_game& g = fresh_->game;
    EXPECT_EQ(g.setup_locked, 1u);
    EXPECT_EQ(g.current_side, 1);
    for (int32_t s = 1; s <= 3; ++s) EXPECT_EQ(g.sides[s].gold, 250) << s;
    EXPECT_EQ(g.sides[4].alive, 0u);
    EXPECT_EQ(g.sides[4].gold, 0);
    EXPECT_EQ(g.cities.cities[3].owner, 0u);  // Dunmere was side 4's
    EXPECT_EQ(seats.active, 1);
    EXPECT_EQ(seats.phase, TOSKAVEL_PHASE_BANNER);
    EXPECT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &g), 1);
}

TEST_F(NewGame, UsesTheBoundSeatsAndReleasesTheOldBinding) {
    toskavel_seats& old = keep(seats_of({U, H, A, A, A}));
    toskavel_session_attach_seats(s_.get(), &old);
    ASSERT_EQ(toskavel_session_init_newgame(s_.get(), scn_.get(), &cfg_, &setup_, nullptr, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(s_->seats, &old);  // the bound seats were used
    EXPECT_EQ(old.game_bound, 1u);
    EXPECT_EQ(old.setup_applied, 1u);
    toskavel_seats& other = keep(toskavel_seats{});
    toskavel_seats_init(&other, 8);
    ASSERT_EQ(toskavel_session_init_newgame(s_.get(), scn_.get(), &cfg_, &setup_, &other, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(s_->seats, &other);
    EXPECT_EQ(old.game_bound, 0u);
    EXPECT_EQ(other.game_bound, 1u);
}

TEST_F(NewGame, AFailedStartLeavesSessionAndSeatsAlone) {
    toskavel_seats& seats = keep(seats_of({U, H, A, A, A}));
    toskavel_session_attach_seats(s_.get(), &seats);
    const auto session_before = bytes_of(*s_.get());
    uint32_t mask = 0xabcd;
    EXPECT_EQ(toskavel_session_init_newgame(s_.get(), scn_.get(), &cfg_, nullptr, nullptr, &mask), TOSKAVEL_INVALID);
    toskavel_newgame_setup bad = setup_;
    bad.kind[6] = TOSKAVEL_SLOT_HUMAN;  // record 6 is not active
    EXPECT_EQ(toskavel_session_init_newgame(s_.get(), scn_.get(), &cfg_, &bad, nullptr, &mask), TOSKAVEL_INVALID);
    // A controller that cannot be registered: all eight entries in use.
    for (int32_t i = 0; i < 8; ++i) ASSERT_EQ(toskavel_seats_pad_added(&seats, 10 + i, "g", "", nullptr), TOSKAVEL_OK);
    const auto seats_with_pads = bytes_of(seats);
    toskavel_newgame_setup pad = setup_;
    pad.pad[1] = 99;
    EXPECT_EQ(toskavel_session_init_newgame(s_.get(), scn_.get(), &cfg_, &pad, nullptr, &mask), TOSKAVEL_OVERRUN);
    EXPECT_EQ(bytes_of(*s_.get()), session_before);
    EXPECT_EQ(bytes_of(seats), seats_with_pads);
    EXPECT_EQ(mask, 0xabcdu);
    EXPECT_EQ(toskavel_session_init_newgame(s_.get(), nullptr, &cfg_, &setup_, nullptr, &mask), TOSKAVEL_INVALID);
}

}  // namespace

namespace {

// Heroes ride in the save and come back into the configuration's table, also
// when there are more than a small local buffer holds.
TEST_F(SaveLoad, HeroesComeBackIntoTheConfigurationsTable) {
    for (const uint32_t count : {2u, 20u}) {
        std::vector<toskavel_hero> table(count);
        for (uint32_t i = 0; i < count; ++i) {
            toskavel_hero_init(&table[i], ("Hero " + std::to_string(i)).c_str());
            toskavel_hero_gain_xp(&table[i], 10 * i);
        }
        cfg_.heroes = table.data();
        cfg_.hero_count = count;
        HeapSession with;
        ASSERT_EQ(toskavel_session_init(with.get(), scn_.get(), &cfg_), TOSKAVEL_OK);
        const auto file = save_of(with.get());
        EXPECT_EQ(section_types(file), (std::vector<uint16_t>{1, 2, 6, TOSKAVEL_SAVE_HEROES, 11, 12})) << count;
        const std::vector<toskavel_hero> saved = table;
        for (auto& h : table) toskavel_hero_gain_xp(&h, 5000);
        toskavel_codepatch out{};
        ASSERT_EQ(toskavel_session_load(into_.get(), file.data(), file.size(), scn_.map(), &cfg_, &out), TOSKAVEL_OK)
            << count;
        EXPECT_EQ(into_->game.hero_count, count);
        EXPECT_EQ(into_->game.heroes, table.data());
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(table[i].xp, saved[i].xp) << count << " " << i;
            EXPECT_STREQ(table[i].name, saved[i].name);
        }
        EXPECT_EQ(save_of(into_.get()), file) << count;
        // A configuration with fewer heroes than the save cannot take them.
        cfg_.hero_count = 1;
        const auto session_before = bytes_of(*into_.get());
        EXPECT_EQ(toskavel_session_load(into_.get(), file.data(), file.size(), scn_.map(), &cfg_, &out),
                  TOSKAVEL_OVERRUN);
        EXPECT_EQ(bytes_of(*into_.get()), session_before);
        toskavel_session_free(into_.get());
        cfg_.heroes = nullptr;
        cfg_.hero_count = 0;
    }
}

}  // namespace

namespace {

// The sample scenario played by the computer on every side but, in the
// second run, one idle human: after every turn end the seats match the game,
// and now and then the session saves, loads into another session and saves
// to the same bytes.
TEST_F(Session, ComputerPlayedGamesKeepTheSeatsInStep) {
    for (const bool with_human : {false, true}) {
        HeapSession play;
        ASSERT_EQ(toskavel_session_init(play.get(), scn_.get(), &cfg_), TOSKAVEL_OK);
        toskavel_seats& seats = keep(seats_of({U, A, A, with_human ? H : A, A}));
        toskavel_session_attach_seats(play.get(), &seats);
        toskavel_game& g = play->game;
        toskavel_game_begin_turn(&g);
        int32_t winner = -1;
        int32_t ends = 0;
        for (; ends < 1200 && winner < 0 && g.current_side > 0 && !seats.defeated; ++ends) {
            if (seats.seats[g.current_side].type == A) {
                toskavel_ai_report report{};
                ASSERT_EQ(toskavel_session_ai_turn(play.get(), 3, nullptr, nullptr, &report), TOSKAVEL_OK);
            }
            winner = toskavel_session_end_turn(play.get());
            ASSERT_EQ(toskavel_seats_with_game_invariants_ok(&seats, &g), 1) << with_human << " " << ends;
            if (winner < 0 && g.current_side > 0) toskavel_game_begin_turn(&g);
            if (ends % 97 == 0) {
                const auto file = save_of(play.get());
                HeapSession copy;
                toskavel_seats& copy_seats = keep(toskavel_seats{});
                toskavel_seats_init(&copy_seats, 8);
                toskavel_session_attach_seats(copy.get(), &copy_seats);
                toskavel_codepatch out{};
                ASSERT_EQ(toskavel_session_load(copy.get(), file.data(), file.size(), scn_.map(), &cfg_, &out),
                          TOSKAVEL_OK);
                EXPECT_EQ(save_of(copy.get()), file) << ends;
            }
        }
        EXPECT_GT(ends, 8) << with_human;
        EXPECT_GT(seats.ai_turns, 0u);
        if (with_human && seats.defeated) {
            EXPECT_EQ(seats.phase, TOSKAVEL_PHASE_GAME_OVER);
        }
    }
}

}  // namespace

namespace {

std::string scenario_of(const std::vector<uint8_t>& file) {
    char named[TOSKAVEL_SAVEGAME_SCENARIO_MAX + 1];
    return toskavel_savegame_scenario(file.data(), file.size(), named, sizeof named) == TOSKAVEL_OK ? named : "-";
}

}  // namespace

// A session named after its scenario writes the name into every save; a
// load takes the save's name, refuses one that names another scenario than
// the session's, and keeps the session's own for a save without a name.
TEST_F(SaveLoad, ASaveRecordsItsScenarioAndLoadsOnlyInTheOneItNames) {
    ASSERT_EQ(toskavel_session_name_scenario(s_.get(), "Fen"), TOSKAVEL_OK);
    const auto fen = save_of(s_.get());
    EXPECT_EQ(section_types(fen), (std::vector<uint16_t>{1, 2, 6, 10, 11, 12}));
    EXPECT_EQ(scenario_of(fen), "Fen");
    ASSERT_EQ(toskavel_session_name_scenario(s_.get(), nullptr), TOSKAVEL_OK);
    const auto unnamed = save_of(s_.get());
    EXPECT_EQ(section_types(unnamed), (std::vector<uint16_t>{1, 2, 6, 11, 12}));

    const struct {
        const char* what;
        const std::vector<uint8_t>& file;
        const char* session;  // the loading session's name
        toskavel_scenario_fit fit;
        const char* after;  // the session's name after a load
    } cases[] = {
        {"same name", fen, "Fen", TOSKAVEL_FIT_OK, "Fen"},
        {"other letter case", fen, "FEN", TOSKAVEL_FIT_OK, "Fen"},
        {"unnamed session", fen, "", TOSKAVEL_FIT_OK, "Fen"},
        {"another scenario", fen, "Vale", TOSKAVEL_FIT_NAMED, "Vale"},
        {"a longer name", fen, "Fens", TOSKAVEL_FIT_NAMED, "Fens"},
        {"old save", unnamed, "Vale", TOSKAVEL_FIT_OK, "Vale"},
        {"old save, unnamed session", unnamed, "", TOSKAVEL_FIT_OK, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeapSession into;
        ASSERT_EQ(toskavel_session_name_scenario(into.get(), c.session), TOSKAVEL_OK);
        const auto before = bytes_of(*into.get());
        toskavel_scenario_fit fit = TOSKAVEL_FIT_INVALID;
        toskavel_codepatch out{};
        const toskavel_status st = toskavel_session_load_scenario(into.get(), c.file.data(), c.file.size(), scn_.get(),
                                                                  &cfg_, &out, &fit, nullptr);
        EXPECT_EQ(fit, c.fit);
        EXPECT_EQ(std::string(into->scenario), c.after);
        if (c.fit == TOSKAVEL_FIT_OK) {
            ASSERT_EQ(st, TOSKAVEL_OK);
            // The next save names the scenario, also after an old save.
            EXPECT_EQ(scenario_of(save_of(into.get())), c.after[0] ? c.after : "-");
        } else {
            EXPECT_EQ(st, TOSKAVEL_INVALID);
            EXPECT_EQ(bytes_of(*into.get()), before);
        }
    }
    // Without a scenario to judge by, the load only takes the save's name.
    ASSERT_EQ(toskavel_session_name_scenario(into_.get(), "Vale"), TOSKAVEL_OK);
    toskavel_codepatch out{};
    ASSERT_EQ(toskavel_session_load(into_.get(), fen.data(), fen.size(), scn_.map(), &cfg_, &out), TOSKAVEL_OK);
    EXPECT_STREQ(into_->scenario, "Fen");
}

TEST_F(Session, ANameASaveCannotRecordIsRefused) {
    ASSERT_EQ(toskavel_session_name_scenario(s_.get(), "Vale"), TOSKAVEL_OK);
    for (const char* bad : {"Scenario/Vale", "Va\nle", "\x7f"}) {
        EXPECT_EQ(toskavel_session_name_scenario(s_.get(), bad), TOSKAVEL_INVALID) << bad;
        EXPECT_STREQ(s_->scenario, "Vale");
    }
    EXPECT_EQ(toskavel_session_name_scenario(nullptr, "Vale"), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_session_name_scenario(s_.get(), ""), TOSKAVEL_OK);
    EXPECT_STREQ(s_->scenario, "");
}

// A folder names the scenario by its last component, as a data root lists
// it; a dot is the folder the system resolves it to.
TEST_F(Session, AFolderNamesTheScenarioByItsLastComponent) {
    const toskavel_test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "Vale" / "inner");
    const std::string vale = (dir.path() / "Vale").string();
    const struct {
        std::string path;
        const char* name;  // null: refused, the session unnamed
    } cases[] = {
        {"/data/Scenario/Fen", "Fen"}, {"/data/Scenario/Fen///", "Fen"}, {"Crag", "Crag"}, {vale + "/.", "Vale"},
        {vale + "/inner/..", "Vale"},  {vale + "/inner/../", "Vale"},    {"", nullptr},    {"/", nullptr},
        {"/data/Va\x1ble", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(toskavel_session_name_scenario(s_.get(), "Before"), TOSKAVEL_OK);
        EXPECT_EQ(toskavel_session_name_scenario_folder(s_.get(), c.path.c_str()),
                  c.name ? TOSKAVEL_OK : TOSKAVEL_INVALID);
        EXPECT_STREQ(s_->scenario, c.name ? c.name : "");
    }
    EXPECT_EQ(toskavel_session_name_scenario_folder(s_.get(), nullptr), TOSKAVEL_INVALID);
}

// A save's second name is kept after a load only where the data root's
// scenario folder of that name, either name's letter case aside, is the
// folder opened: a link there to it. "." and ".." lead to no scenario
// folder, even where the system would take them to the folder opened. A
// leg opened by a second name of its own that the data root lists for the
// folder (a link to it, or to a link to it) keeps its own.
TEST_F(Session, ASavesSecondNameIsKeptWhereItLeadsToTheFolderOpened) {
    namespace fs = std::filesystem;
    const toskavel_test::TempDir dir;
    const fs::path root = dir.path() / "root", kept = dir.path() / "kept" / "Vale", other = dir.path() / "Other";
    fs::create_directories(root / "scenario");
    fs::create_directories(kept);
    fs::create_directories(other);
    fs::create_directory_symlink(kept, root / "scenario" / "VALE2");
    fs::create_directory_symlink(root / "scenario" / "VALE2", root / "scenario" / "Vale3");
    fs::create_directory_symlink(other, root / "scenario" / "Elsewhere");
    const auto saved_as = [&](const char* second) {
        toskavel_session_name_scenario(s_.get(), "Vale");
        toskavel_text::copy(s_->scenario_alias, second);
        return save_of(s_.get());
    };
    const struct {
        const char* second;  // "" for a save without one
        fs::path folder;
        const char* kept;      // null: not taken, the session's own stays
        const char* own = "";  // the leg's own second name; "" for none
    } cases[] = {
        {"Vale2", kept, "Vale2"},
        {"vale2", kept, "vale2"},
        {"Vale2", other, nullptr},
        {"Vale3", kept, "Vale3"},
        {"Vale4", kept, nullptr},
        {"", kept, nullptr},
        {"..", root, nullptr},
        {".", root / "scenario", nullptr},
        // The leg's own name: a link outside the data root, one of the data
        // root to another folder, one to this folder in any letter case.
        {"Vale2", kept, "Vale2", "Own"},
        {"Vale3", kept, "Vale3", "Elsewhere"},
        {"Vale3", kept, nullptr, "Vale2"},
        {"VALE2", kept, nullptr, "vale3"},
        {"Vale4", kept, nullptr, "Vale3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.second + "' on " + c.folder.string() + " opened as '" + c.own + "'");
        const std::vector<uint8_t> file = saved_as(c.second);
        ASSERT_EQ(toskavel_session_name_scenario(s_.get(), "Vale"), TOSKAVEL_OK);
        toskavel_text::copy(s_->scenario_alias, c.own);
        EXPECT_EQ(toskavel_session_keep_saved_alias(s_.get(), file.data(), file.size(), root.c_str(), c.folder.c_str()),
                  c.kept ? TOSKAVEL_OK : TOSKAVEL_NOT_FOUND);
        EXPECT_STREQ(s_->scenario_alias, c.kept ? c.kept : c.own);
    }
    // An unnamed session keeps no second name; null arguments are refused.
    const std::vector<uint8_t> file = saved_as("Vale2");
    ASSERT_EQ(toskavel_session_name_scenario(s_.get(), nullptr), TOSKAVEL_OK);
    toskavel_text::copy(s_->scenario_alias, "Own");
    EXPECT_EQ(toskavel_session_keep_saved_alias(s_.get(), file.data(), file.size(), root.c_str(), kept.c_str()),
              TOSKAVEL_NOT_FOUND);
    EXPECT_STREQ(s_->scenario_alias, "Own");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(
            toskavel_session_keep_saved_alias(i == 0 ? nullptr : s_.get(), i == 1 ? nullptr : file.data(), file.size(),
                                              i == 2 ? nullptr : root.c_str(), i == 3 ? nullptr : kept.c_str()),
            TOSKAVEL_INVALID)
            << i;
}

// A save of a game nobody is alive in that still names a side to move
// (side 1, or another) and has no seats: every loader takes it as the
// finished game it is, with no side to move, and what it saves again loads
// again to the same bytes, with seats bound at either load or at neither.
TEST_F(SaveLoad, AGameNobodyIsAliveInLoadsFinishedAndSavesIntoOneThatLoads) {
    const struct {
        int32_t named;
        bool seated;
    } cases[] = {{1, true}, {4, true}, {1, false}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.named) + (c.seated ? " with seats" : " without seats"));
        HeapSession from;
        ASSERT_EQ(toskavel_session_init(from.get(), scn_.get(), &cfg_), TOSKAVEL_OK);
        for (auto& side : from->game.sides) side.alive = 0;
        from->game.current_side = c.named;
        const auto file = save_of(from.get());
        ASSERT_EQ(section_types(file), (std::vector<uint16_t>{1, 2, 6, 11, 12}));

        HeapSession first, second;
        if (c.seated) {
            toskavel_session_attach_seats(first.get(), &keep(seats_of({U, H, A, A, A})));
            toskavel_session_attach_seats(second.get(), &keep(seats_of({U, H, A, A, A})));
        }
        toskavel_codepatch out{};
        ASSERT_EQ(toskavel_session_load(first.get(), file.data(), file.size(), scn_.map(), &cfg_, &out), TOSKAVEL_OK);
        EXPECT_EQ(first->game.current_side, -1);
        if (c.seated) {
            EXPECT_EQ(toskavel_seats_with_game_invariants_ok(first->seats, &first->game), 1);
        }
        const auto again = save_of(first.get());
        ASSERT_EQ(toskavel_session_load(second.get(), again.data(), again.size(), scn_.map(), &cfg_, &out),
                  TOSKAVEL_OK);
        EXPECT_EQ(second->game.current_side, -1);
        EXPECT_EQ(save_of(second.get()), again);
    }
}

TEST(ScenarioFitText, ASaveOfANamedScenarioSaysWhich) {
    char out[80];
    toskavel_scenario_fit_text(TOSKAVEL_FIT_NAMED, 0, out, sizeof out, "Fen");
    EXPECT_STREQ(out, "made from scenario 'Fen'");
    // A C1 control character is shown as its bytes' escapes.
    toskavel_scenario_fit_text(TOSKAVEL_FIT_NAMED, 0, out, sizeof out, "F\xc2\x9b");
    EXPECT_STREQ(out, "made from scenario 'F\\xc2\\x9b'");
    toskavel_scenario_fit_text(TOSKAVEL_FIT_NAMED, 0, out, sizeof out);
    EXPECT_STREQ(out, "made from another scenario");
}
