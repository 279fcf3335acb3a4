// A loaded game goes on exactly as it stood: the computer plays the turn of
// a computer side that a save stands on, at the level its seat was saved
// with, and the game then goes on as the uninterrupted one does.
#include <gtest/gtest.h>

#include "lib/formats/scenario.h"
#include "lib/session/newgame_setup.h"
#include "lib/session/seats.h"
#include "lib/session/session.h"
#include "tests/frontend/frontend_test_support.h"
#include "tests/support/game_state_text.h"
#include "tests/support/save_bytes.h"

namespace toskavel_test {
namespace {

// Vale set up in the window: `kinds` are the setup slot kinds of sides 1
// to 4.
toskavel_newgame_setup vale_setup(const std::vector<uint32_t>& kinds) {
    toskavel_scenario* scn = nullptr;
    EXPECT_EQ(toskavel_scenario_open(&scn, sample_scenario_dir().c_str()), TOSKAVEL_OK);
    toskavel_newgame_setup setup{};
    EXPECT_EQ(toskavel_newgame_setup_init(&setup, toskavel_scenario_sides(scn), 0), TOSKAVEL_OK);
    toskavel_scenario_close(scn);
    for (uint32_t s = 1; s <= kinds.size(); ++s)
        EXPECT_EQ(toskavel_newgame_setup_set_slot(&setup, s, kinds[s - 1]), TOSKAVEL_OK);
    return setup;
}

// A game in the window with its own seats, on the sample data root.
struct WindowGame {
    std::unique_ptr<toskavel_seats> seats = std::make_unique<toskavel_seats>();
    FrontOptions fo{true};
    FrontSession fs;
    WindowGame() {
        toskavel_seats_init(seats.get(), 8);
        fo.o.seats = seats.get();
    }
    // Started from the setup screen.
    toskavel_status start(const toskavel_newgame_setup& setup) {
        fo.o.setup = &setup;
        return toskavel_frontend_session_open(fs.get(), &fo.o);
    }
    // Loaded as LOAD GAME loads a save: fresh seats, no computer level of
    // its own.
    toskavel_status load(const std::string& path) {
        fo.o.load_path = path.c_str();
        return toskavel_frontend_session_open(fs.get(), &fo.o);
    }
    // The person at the banner confirms and ends the turn.
    int32_t person_ends_turn() {
        while (toskavel_frontend_session_confirm(fs.get())) {}
        return toskavel_frontend_session_end_turn(fs.get());
    }
    void save(const std::string& path) {
        ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
    }
};

constexpr uint32_t kHuman = TOSKAVEL_SLOT_HUMAN, kKnight = TOSKAVEL_SLOT_AI_KNIGHT, kLord = TOSKAVEL_SLOT_AI_LORD,
                   kOverlord = TOSKAVEL_SLOT_AI_OVERLORD;

// The seats toskavel's start-up binds for `--scenario DIR --load FILE`:
// fresh ones when the save has seats, none otherwise.
toskavel_seats* seats_for_load(const std::string& path, std::unique_ptr<toskavel_seats>& holder) {
    const auto sections = sections_of(read_file(path));
    if (sections.count(7) == 0) return nullptr;
    holder = std::make_unique<toskavel_seats>();
    toskavel_seats_init(holder.get(), 8);
    return holder.get();
}

}  // namespace

// Saved on Ysolde's turn (side 3, the computer's) as toskavel-scn stops a
// game between two side-turns: loaded, the computer plays Ysolde and Tarn,
// and Hollin's banner is up, exactly as in the game that went on.
TEST(FrontendLoadTurn, TheComputerPlaysTheTurnALoadedGameStandsOn) {
    const toskavel_newgame_setup setup = vale_setup({kHuman, kHuman, kKnight, kKnight});
    TempDir t;
    const std::string path = (t / "ysolde.sav").string();
    WindowGame original;
    ASSERT_EQ(original.start(setup), TOSKAVEL_OK);
    // Hollin and Marrak end their turns as the tool ends them.
    toskavel_session& s = original.fs->session;
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(toskavel_session_end_turn(&s), -1);
        toskavel_game_begin_turn(&s.game);
    }
    ASSERT_EQ(s.game.current_side, 3);
    ASSERT_EQ(original.seats->phase, TOSKAVEL_PHASE_AI_TURN);
    original.save(path);

    WindowGame loaded;
    ASSERT_EQ(loaded.load(path), TOSKAVEL_OK);
    // The game that went on: the computer's turns played from where it stood.
    EXPECT_EQ(toskavel_frontend_session_end_turn(original.fs.get()), -1);
    EXPECT_EQ(loaded.fs.game().current_side, 1);
    EXPECT_EQ(loaded.fs.game().turn, 2);
    EXPECT_EQ(loaded.seats->active, 1);
    EXPECT_EQ(toskavel_frontend_session_banner_up(loaded.fs.get()), 1);
    EXPECT_EQ(game_state_text(loaded.fs.game()), game_state_text(original.fs.game()));
}

// The same without seats, as `toskavel --scenario Vale --ai-sides 2,3,4
// --load` opens a headless save stopped on Ysolde's turn: the computer
// plays Ysolde and Tarn, and Hollin moves next.
TEST(FrontendLoadTurn, WithoutSeatsTheNamedComputerSidesPlayOn) {
    TempDir t;
    const std::string path = (t / "headless.sav").string();
    FrontOptions fo(false);
    fo.o.ai_mask = 0x1C;
    fo.o.ai_mask_given = 1;
    FrontSession original;
    ASSERT_EQ(toskavel_frontend_session_open(original.get(), &fo.o), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_frontend_session_end_turn(original.get()), -1);  // Hollin; Marrak, Ysolde, Tarn played
    ASSERT_EQ(original.game().current_side, 1);
    toskavel_session& s = original->session;
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(toskavel_session_end_turn(&s), -1);
        toskavel_game_begin_turn(&s.game);
    }
    ASSERT_EQ(s.game.current_side, 3);
    ASSERT_EQ(toskavel_frontend_session_save_file(original.get(), path.c_str()), TOSKAVEL_OK);
    write_file(path, without_section(read_file(path), 7));  // as an earlier version saved it

    FrontOptions lo(false);
    lo.o.ai_mask = 0x1C;
    lo.o.ai_mask_given = 1;
    lo.o.load_path = path.c_str();
    FrontSession loaded;
    ASSERT_EQ(toskavel_frontend_session_open(loaded.get(), &lo.o), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_frontend_session_end_turn(original.get()), -1);
    EXPECT_EQ(loaded.game().current_side, 1);
    EXPECT_EQ(loaded.game().turn, 3);
    EXPECT_EQ(game_state_text(loaded.game()), game_state_text(original.game()));

    // Without the computer sides named, nobody plays for them: the game
    // waits on Ysolde's turn, one end of turn a side, as a new one does.
    FrontOptions plain(false);
    plain.o.load_path = path.c_str();
    FrontSession waiting;
    ASSERT_EQ(toskavel_frontend_session_open(waiting.get(), &plain.o), TOSKAVEL_OK);
    EXPECT_EQ(waiting.game().current_side, 3);
}

// A save that stands before the turn start of its side to move (its turn
// section says the turn had not begun): opened, that turn is begun, as in
// the game that went on.
TEST(FrontendLoadTurn, ASaveBeforeItsTurnStartHasItBegunOnLoading) {
    TempDir t;
    const std::string path = (t / "between.sav").string();
    FrontOptions fo(false);
    FrontSession original;
    ASSERT_EQ(toskavel_frontend_session_open(original.get(), &fo.o), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_session_end_turn(&original->session), -1);
    ASSERT_EQ(original.game().current_side, 2);
    ASSERT_EQ(toskavel_frontend_session_save_file(original.get(), path.c_str()), TOSKAVEL_OK);
    ASSERT_EQ(sections_of(read_file(path)).at(11), std::string(4, '\0'));

    FrontOptions lo(false);
    lo.o.load_path = path.c_str();
    FrontSession loaded;
    ASSERT_EQ(toskavel_frontend_session_open(loaded.get(), &lo.o), TOSKAVEL_OK);
    toskavel_game_begin_turn(&original.game());
    EXPECT_EQ(loaded.game().turn_begun, 1u);
    EXPECT_EQ(game_state_text(loaded.game()), game_state_text(original.game()));
}

// A save without seats (an earlier version's) loaded by LOAD GAME, where no
// person's seat is left to play: the side to move is given to a person,
// who plays it.
TEST(FrontendLoadTurn, ASaveWithoutSeatsGivesTheSideToMoveToAPerson) {
    TempDir t;
    const std::string path = (t / "seatless.sav").string();
    FrontOptions fo(false);
    FrontSession original;
    ASSERT_EQ(toskavel_frontend_session_open(original.get(), &fo.o), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_frontend_session_end_turn(original.get()), -1);
    ASSERT_EQ(original.game().current_side, 2);
    ASSERT_EQ(toskavel_frontend_session_save_file(original.get(), path.c_str()), TOSKAVEL_OK);
    write_file(path, without_section(read_file(path), 7));
    WindowGame loaded;
    ASSERT_EQ(loaded.load(path), TOSKAVEL_OK);
    EXPECT_EQ(loaded.fs.game().current_side, 2);
    EXPECT_EQ(loaded.seats->seats[2].type, uint32_t{TOSKAVEL_SEAT_HUMAN});
    EXPECT_EQ(game_state_text(loaded.fs.game()), game_state_text(original.game()));
}

// Marrak, Ysolde and Tarn set up at AI:OVERLORD, saved at Hollin's first
// banner and loaded: round for round the computer plays as in the game
// that was never saved, at the level its seats were saved with.
TEST(FrontendLoadTurn, ALoadedSeatKeepsItsComputerLevel) {
    const toskavel_newgame_setup setup = vale_setup({kHuman, kOverlord, kOverlord, kOverlord});
    TempDir t;
    const std::string path = (t / "overlord.sav").string();
    WindowGame original;
    ASSERT_EQ(original.start(setup), TOSKAVEL_OK);
    original.save(path);
    WindowGame loaded;
    ASSERT_EQ(loaded.load(path), TOSKAVEL_OK);
    ASSERT_EQ(loaded.seats->seats[2].ai_level, 3u);
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(original.person_ends_turn(), loaded.person_ends_turn());
        ASSERT_EQ(game_state_text(loaded.fs.game()), game_state_text(original.fs.game()));
    }
}

// Every way the window starts a game writes a save that says who plays
// each side and at which level: the computer's sides of `--ai-sides` at
// `--ai-difficulty` (1 without it), every other side a person's; a game
// set up in the menus as set up; an older save without seats at the one
// level it is played on.
TEST(FrontendLoadTurn, EverySaveSaysWhoPlaysEachSideAtWhichLevel) {
    TempDir t;
    const std::string older = (t / "older.sav").string();
    {
        FrontOptions fo(false);
        fo.o.ai_mask = 0x1C;
        fo.o.ai_mask_given = 1;
        FrontSession fs;
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), older.c_str()), TOSKAVEL_OK);
        write_file(older, without_section(read_file(older), 7));
        ASSERT_EQ(seat_line(read_file(older)), "");
    }
    const toskavel_newgame_setup menus = vale_setup({kHuman, kLord, kKnight, kOverlord});
    const toskavel_newgame_setup hotseat = vale_setup({kHuman, kHuman, kKnight, kOverlord});
    const struct {
        const char* way;
        const toskavel_newgame_setup* setup;  // a new game from the setup screen
        bool seats;                           // fresh seats bound, as the menus bind them
        const char* load;                     // a save loaded
        uint32_t mask, mask_given, level;
        const char* expected;
    } cases[] = {
        {"--scenario", nullptr, false, nullptr, 0, 0, 0, "- C1 C1 C1 C1 - - -"},
        {"--scenario --ai-difficulty 2", nullptr, false, nullptr, 0, 0, 2, "- C2 C2 C2 C2 - - -"},
        {"--scenario --ai-sides 2,3,4 --ai-difficulty 3", nullptr, false, nullptr, 0x1C, 1, 3, "- P C3 C3 C3 - - -"},
        {"--scenario --ai-sides none", nullptr, false, nullptr, 0, 1, 0, "- P P P P - - -"},
        {"a new game in the menus", &menus, true, nullptr, 0, 0, 0, "- P C2 C1 C3 - - -"},
        {"hot-seat", &hotseat, true, nullptr, 0, 0, 0, "- P P C1 C3 - - -"},
        {"LOAD GAME of an older save, the computer at 3", nullptr, true, older.c_str(), 0, 0, 3, "- P C3 C3 C3 - - -"},
        {"--scenario --ai-sides 2,3 --ai-difficulty 2 --load of an older save", nullptr, false, older.c_str(), 0xC, 1,
         2, "- P C2 C2 P - - -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        FrontOptions fo(false);
        auto seats = std::make_unique<toskavel_seats>();
        toskavel_seats_init(seats.get(), 8);
        fo.o.seats = c.seats ? seats.get() : nullptr;
        fo.o.setup = c.setup;
        fo.o.load_path = c.load;
        fo.o.ai_mask = c.mask;
        fo.o.ai_mask_given = c.mask_given;
        fo.o.ai_level = c.level;
        FrontSession fs;
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
        const std::string path = (t / "game.sav").string();
        ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
        EXPECT_EQ(seat_line(read_file(path)), c.expected);
    }
}

// `toskavel --scenario Vale --ai-sides 2,3,4 --ai-difficulty 3`, saved at
// once and loaded by LOAD GAME or by `--scenario Vale --load` without the
// options: round for round Hollin is the person and the computer plays the
// others at level 3, as in the game that was never saved; saved again, the
// seats say so still.
TEST(FrontendLoadTurn, AScenarioGameLoadedPlaysOnAsTheUninterruptedGame) {
    TempDir t;
    const std::string path = (t / "scenario.sav").string();
    for (const bool menus : {true, false}) {
        SCOPED_TRACE(menus ? "LOAD GAME" : "--scenario --load");
        FrontOptions fo(true);
        fo.o.ai_mask = 0x1C;
        fo.o.ai_mask_given = 1;
        fo.o.ai_level = 3;
        FrontSession original;
        ASSERT_EQ(toskavel_frontend_session_open(original.get(), &fo.o), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_frontend_session_save_file(original.get(), path.c_str()), TOSKAVEL_OK);

        FrontOptions lo(true);
        std::unique_ptr<toskavel_seats> holder;
        lo.o.seats = seats_for_load(path, holder);
        if (menus) {
            holder = std::make_unique<toskavel_seats>();
            toskavel_seats_init(holder.get(), 8);
            lo.o.seats = holder.get();
        }
        lo.o.load_path = path.c_str();
        FrontSession loaded;
        ASSERT_EQ(toskavel_frontend_session_open(loaded.get(), &lo.o), TOSKAVEL_OK);
        for (int round = 1; round <= 6; ++round) {
            SCOPED_TRACE(round);
            while (toskavel_frontend_session_confirm(loaded.get())) {}
            EXPECT_EQ(toskavel_frontend_session_end_turn(original.get()),
                      toskavel_frontend_session_end_turn(loaded.get()));
            ASSERT_EQ(game_state_text(loaded.game()), game_state_text(original.game()));
        }
        const std::string again = (t / "again.sav").string();
        ASSERT_EQ(toskavel_frontend_session_save_file(loaded.get(), again.c_str()), TOSKAVEL_OK);
        EXPECT_EQ(seat_line(read_file(again)), "- P C3 C3 C3 - - -");
    }
}

}  // namespace toskavel_test
