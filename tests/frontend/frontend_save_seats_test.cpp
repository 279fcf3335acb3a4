// A game played without bound seats is saved with the seats it was played
// by, brought in step with the game. When that step fails the save fails
// and writes nothing: a save without seats would have the next loader
// guess who plays. Two or more people are given those seats from the start.
#include <gtest/gtest.h>

#include <string>

#include "tests/frontend/frontend_test_support.h"
#include "tests/support/files.h"
#include "tests/support/game_state_text.h"
#include "tests/support/save_bytes.h"

namespace toskavel_test {
namespace {

TEST(FrontendSaveSeats, ASaveWhoseSeatsCannotFollowTheGameFailsAndWritesNothing) {
    const TempDir dir;
    const struct {
        const char* what;
        void (*change)(toskavel_frontend_session*);
    } cases[] = {
        // Nobody alive, yet side 1 to move: seats for it would have a side
        // to move while the game is over.
        {"nobody alive with side 1 to move",
         [](toskavel_frontend_session* fs) {
             for (auto& side : fs->session.game.sides) side.alive = 0;
         }},
        {"the seats it was played from unreadable", [](toskavel_frontend_session* fs) { fs->played_from.phase = 9; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrontOptions fo;
        FrontSession fs;
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
        ASSERT_EQ(fs->session.seats, nullptr);
        ASSERT_EQ(fs->played_from_set, 1u);
        const std::string kept = (dir / "kept.sav").string(), fresh = (dir / "fresh.sav").string();
        ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), kept.c_str()), TOSKAVEL_OK);
        const std::string before = read_file(kept);
        ASSERT_EQ(sections_of(before).count(7), 1u);
        c.change(fs.get());
        int error = -1;
        EXPECT_EQ(toskavel_frontend_session_save_file(fs.get(), kept.c_str(), &error), TOSKAVEL_INVALID);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(read_file(kept), before);
        EXPECT_EQ(toskavel_frontend_session_save_file(fs.get(), fresh.c_str()), TOSKAVEL_INVALID);
        EXPECT_FALSE(std::filesystem::exists(fresh));
    }
}

// Vale from its scenario alone, as `--scenario` opens it, with the
// computer on the sides of the mask (none given: on every side) at the
// level given (0: none given). Two or more people are seated from the
// start as the game's save records them: the computer's sides at the level
// given (1 without one), a person under the side's name on every other
// side, Hollin (side 1) in his moves; one person or none play unseated.
TEST(FrontendSaveSeats, TwoOrMorePeopleAreSeatedFromTheStartAsTheirSaveRecordsThem) {
    const std::string names[5] = {"", "Hollin", "Marrak", "Ysolde", "Tarn"};
    const struct {
        const char* what;
        uint32_t given;
        uint32_t mask;
        uint32_t level;
        bool seated;
        uint32_t computer_level;
    } cases[] = {
        {"Hollin and Ysolde, no level given", 1, 0x14, 0, true, 1},
        {"Hollin and Ysolde at level 3", 1, 0x14, 3, true, 3},
        {"a person on every side at level 2", 1, 0x00, 2, true, 0},
        {"Hollin alone", 1, 0x1C, 2, false, 0},
        {"nobody: the computer on every side", 0, 0x00, 0, false, 0},
    };
    const TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrontOptions fo;
        fo.o.ai_mask_given = c.given;
        fo.o.ai_mask = c.mask;
        fo.o.ai_level = c.level;
        toskavel_seats seats{};  // outlives the session it is bound to
        FrontSession unseated, fs;
        ASSERT_EQ(toskavel_frontend_session_open(unseated.get(), &fo.o), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_frontend_session_seat_people(fs.get(), &seats), c.seated ? 1 : 0);
        if (!c.seated) {
            EXPECT_EQ(fs->session.seats, nullptr);
            continue;
        }
        ASSERT_EQ(fs->session.seats, &seats);
        ASSERT_GE(seats.side_count, 5);
        for (int32_t side = 1; side <= 4; ++side) {
            SCOPED_TRACE(side);
            const toskavel_seat& seat = seats.seats[side];
            EXPECT_EQ(std::string(seat.side_name), names[side]);
            if ((c.mask >> side) & 1u) {
                EXPECT_EQ(seat.type, static_cast<uint32_t>(TOSKAVEL_SEAT_AI));
                EXPECT_EQ(seat.ai_level, c.computer_level);
            } else {
                EXPECT_EQ(seat.type, static_cast<uint32_t>(TOSKAVEL_SEAT_HUMAN));
                EXPECT_EQ(std::string(seat.player_name), names[side]);
            }
        }
        // Hollin plays in his moves, as a save now would open him.
        EXPECT_EQ(fs.game().current_side, 1);
        EXPECT_EQ(seats.active, 1);
        EXPECT_EQ(toskavel_frontend_session_banner_up(fs.get()), 0);
        EXPECT_EQ(toskavel_frontend_session_modals_up(fs.get()), 0);
        // Seated or not, the save's seats are the same bytes.
        const std::string a = (dir / "unseated.sav").string(), b = (dir / "seated.sav").string();
        ASSERT_EQ(toskavel_frontend_session_save_file(unseated.get(), a.c_str()), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), b.c_str()), TOSKAVEL_OK);
        EXPECT_EQ(sections_of(read_file(b)).at(7), sections_of(read_file(a)).at(7));
        // Hollin's turn ends: the next person's opens behind the banner.
        const int32_t next = (c.mask >> 2) & 1u ? 3 : 2;
        EXPECT_EQ(toskavel_frontend_session_end_turn(fs.get()), -1);
        EXPECT_EQ(fs.game().current_side, next);
        EXPECT_EQ(fs.game().turn, 1);
        EXPECT_EQ(seats.active, next);
        EXPECT_EQ(toskavel_frontend_session_banner_up(fs.get()), 1);
    }
}

// The computer on Hollin's and Marrak's sides, people on Ysolde's and
// Tarn's: seated from the start, the computer plays the first two sides at
// once, and Ysolde's first turn waits behind the banner, as a save made
// on Hollin's turn opens once reloaded.
TEST(FrontendSaveSeats, SeatedOnAComputersTurnTheComputerPlaysUpToTheFirstPerson) {
    const TempDir dir;
    FrontOptions fo;
    fo.o.ai_mask_given = 1;
    fo.o.ai_mask = 0x06;
    toskavel_seats seats{}, reloaded{};
    FrontSession unseated, fs, again;
    ASSERT_EQ(toskavel_frontend_session_open(unseated.get(), &fo.o), TOSKAVEL_OK);
    ASSERT_EQ(unseated.game().current_side, 1);
    const std::string path = (dir / "hollin.sav").string();
    ASSERT_EQ(toskavel_frontend_session_save_file(unseated.get(), path.c_str()), TOSKAVEL_OK);
    toskavel_seats_init(&reloaded, 8);
    FrontOptions ro;
    ro.o.load_path = path.c_str();
    ro.o.seats = &reloaded;
    ASSERT_EQ(toskavel_frontend_session_open(again.get(), &ro.o), TOSKAVEL_OK);

    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_frontend_session_seat_people(fs.get(), &seats), 1);
    for (toskavel_frontend_session* played : {fs.get(), again.get()}) {
        EXPECT_EQ(played->session.game.turn, 1);
        EXPECT_EQ(played->session.game.current_side, 3);
        EXPECT_EQ(toskavel_frontend_session_banner_up(played), 1);
        ASSERT_NE(played->session.seats, nullptr);
        EXPECT_EQ(played->session.seats->active, 3);
    }
    EXPECT_EQ(game_state_text(fs.game()), game_state_text(again.game()));
    EXPECT_EQ(toskavel_frontend_session_seat_people(fs.get(), &reloaded), 0) << "seated twice";
}

// A save without seats (as an earlier version wrote it) of Hollin's first
// turn, Hollin and Ysolde people: opened with the computer's sides named,
// it is seated as a new game is, Hollin in his moves and Ysolde's turn
// behind the banner.
TEST(FrontendSaveSeats, ASaveWithoutSeatsOfTwoPeopleIsSeatedAsANewGame) {
    const TempDir dir;
    FrontOptions fo;
    fo.o.ai_mask_given = 1;
    fo.o.ai_mask = 0x14;
    const std::string path = (dir / "older.sav").string();
    {
        FrontSession made;
        ASSERT_EQ(toskavel_frontend_session_open(made.get(), &fo.o), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_frontend_session_save_file(made.get(), path.c_str()), TOSKAVEL_OK);
    }
    write_file(path, without_section(read_file(path), 7));
    toskavel_seats seats{};
    FrontSession fs;
    fo.o.load_path = path.c_str();
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    ASSERT_EQ(fs->session.seats, nullptr);
    ASSERT_EQ(toskavel_frontend_session_seat_people(fs.get(), &seats), 1);
    EXPECT_EQ(fs.game().current_side, 1);
    EXPECT_EQ(toskavel_frontend_session_banner_up(fs.get()), 0);
    EXPECT_EQ(toskavel_frontend_session_end_turn(fs.get()), -1);
    EXPECT_EQ(fs.game().current_side, 3);
    EXPECT_EQ(toskavel_frontend_session_banner_up(fs.get()), 1);
}

}  // namespace
}  // namespace toskavel_test
