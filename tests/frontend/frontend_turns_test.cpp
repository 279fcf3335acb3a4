// The front-end turn flow: computer sides played between human turns, the
// hand-over banner of the next human, resigning, defeat and winners, and
// the computer-side mask reshaping bound seats.
#include <gtest/gtest.h>

#include "lib/formats/scenario.h"
#include "lib/session/newgame_setup.h"
#include "lib/session/seat_file.h"
#include "lib/session/session_seats.h"
#include "tests/frontend/frontend_test_support.h"
#include "tests/support/session_fixture.h"
#include "tests/support/save_bytes.h"

namespace toskavel_test {
namespace {

// The sample scenario has sides 1 to 4.
constexpr uint32_t U = TOSKAVEL_SEAT_UNUSED, H = TOSKAVEL_SEAT_HUMAN, A = TOSKAVEL_SEAT_AI;

// The seats live on the heap and are declared first, so the pointer in the options stays fixed,
// and the session, destroyed first in reverse declaration order, closes before the seats are
// freed.
struct SeatedGame {
    std::unique_ptr<toskavel_seats> seats;
    // false gives no data root or rules file.
    FrontOptions fo{false};
    FrontSession fs;
    // types is indexed by side: {U, H, A, A, H} makes sides 1 and 4 human, sides 2 and 3 the
    // computer's, and leaves side 0 unused.
    explicit SeatedGame(const std::vector<uint32_t>& types) : seats(std::make_unique<toskavel_seats>(seats_of(types))) {
        fo.o.seats = seats.get();
    }
    // Opening reads fo.o, so load_path, ai_mask and similar options must be set before this call.
    toskavel_status open() { return toskavel_frontend_session_open(fs.get(), &fo.o); }
};

// A setup of the sample scenario: side 1 a knight, side 2 human, side 3 an
// overlord, side 4 human.
toskavel_newgame_setup sample_setup() {
    toskavel_scenario* scn = nullptr;
    EXPECT_EQ(toskavel_scenario_open(&scn, sample_scenario_dir().c_str()), TOSKAVEL_OK);
    toskavel_newgame_setup setup{};
    // The setup is sized from the scenario's side count, and slot numbers are sides.
    EXPECT_EQ(toskavel_newgame_setup_init(&setup, toskavel_scenario_sides(scn), 0), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_newgame_setup_set_slot(&setup, 1, TOSKAVEL_SLOT_AI_KNIGHT), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_newgame_setup_set_slot(&setup, 2, TOSKAVEL_SLOT_HUMAN), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_newgame_setup_set_slot(&setup, 3, TOSKAVEL_SLOT_AI_OVERLORD), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_newgame_setup_set_slot(&setup, 4, TOSKAVEL_SLOT_HUMAN), TOSKAVEL_OK);
    toskavel_scenario_close(scn);
    return setup;
}

TEST(FrontendTurns, ANewGameFromASetup) {
    const toskavel_newgame_setup setup = sample_setup();
    // Runs once without caller seats and once with them.
    for (bool with_seats : {false, true}) {
        SCOPED_TRACE(with_seats);
        auto seats = std::make_unique<toskavel_seats>();
        // Eight seats, for sides 0 to 7.
        toskavel_seats_init(seats.get(), 8);
        FrontOptions fo(false);
        fo.o.setup = &setup;
        fo.o.seats = with_seats ? seats.get() : nullptr;
        // Level 2 is overridden: the setup's slots give the knight level 1, the overlord level 3
        // and the humans 0.
        fo.o.ai_level = 2;
        FrontSession fs;
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
        EXPECT_EQ(fs->ai_levels_from_setup, 1u);
        // 0x0A sets bits 1 and 3; bit n stands for side n, so sides 1 and 3 are the computer's.
        EXPECT_EQ(fs->ai_mask, 0x0Au);
        EXPECT_EQ(fs->ai_mask_valid, 1u);
        EXPECT_EQ(fs->side_ai_level[1], 1);
        EXPECT_EQ(fs->side_ai_level[2], 0);
        EXPECT_EQ(fs->side_ai_level[3], 3);
        EXPECT_EQ(fs->side_ai_level[4], 0);
        // The computer played side 1 at open; side 2 is the first human.
        EXPECT_EQ(fs.game().current_side, 2);
        EXPECT_EQ(fs.game().turn, 1);
        if (with_seats) {
            EXPECT_EQ(fs->session.seats, seats.get());
            // The seats point at side 2's turn, whose banner awaits confirmation.
            EXPECT_EQ(seats->active, 2);
            EXPECT_EQ(toskavel_frontend_session_banner_up(fs.get()), 1);
            EXPECT_TRUE(toskavel_seats_with_game_invariants_ok(seats.get(), &fs.game()));
        } else {
            EXPECT_EQ(fs->session.seats, nullptr);  // its own seats were only lent to the start
        }
        // end_turn is refused until every banner is dismissed.
        while (toskavel_frontend_session_confirm(fs.get())) {}
        // -1 means no winner; the session plays side 3 and stops at human side 4.
        EXPECT_EQ(toskavel_frontend_session_end_turn(fs.get()), -1);
        EXPECT_EQ(fs.game().current_side, 4);  // side 3 played in between
    }
}

TEST(FrontendTurns, WithoutSeatsOrMaskEachEndTurnPlaysOneSide) {
    FrontOptions fo(false);
    FrontSession fs;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    // With no mask and no seats, each end_turn moves exactly one side on, wrapping from 4 to 1.
    const int32_t order[] = {2, 3, 4, 1, 2, 3, 4, 1};
    for (int32_t want : order) {
        ASSERT_EQ(toskavel_frontend_session_end_turn(fs.get()), -1);
        EXPECT_EQ(fs.game().current_side, want);
    }
    // Two wraps past side 4 raise the turn from 1 to 3.
    EXPECT_EQ(fs.game().turn, 3);
    EXPECT_EQ(fs->defeated, 0u);
}

TEST(FrontendTurns, TheComputerPlaysUpToTheNextHuman) {
    SeatedGame g({U, H, A, A, H});
    ASSERT_EQ(g.open(), TOSKAVEL_OK);
    toskavel_frontend_session* fs = g.fs.get();
    // 0x0C sets bits 2 and 3, taken from the seat types.
    EXPECT_EQ(fs->ai_mask, 0x0Cu);
    EXPECT_EQ(fs->ai_mask_valid, 1u);
    // Side 1 is human, so nothing is played at open.
    EXPECT_EQ(fs->session.game.current_side, 1);
    EXPECT_EQ(toskavel_frontend_session_banner_up(fs), 1);
    EXPECT_EQ(toskavel_frontend_session_sprites_hidden(fs), 1);
    EXPECT_EQ(toskavel_frontend_session_stack_palette_hidden(fs), 1);
    // Returns -1 and the side does not move.
    EXPECT_EQ(toskavel_frontend_session_end_turn(fs), -1);  // blocked by the banner
    EXPECT_EQ(fs->session.game.current_side, 1);
    // Resigning is refused as well while the banner is up.
    EXPECT_EQ(toskavel_frontend_session_resign(fs), TOSKAVEL_INVALID);

    while (toskavel_frontend_session_confirm(fs)) {}
    EXPECT_EQ(toskavel_frontend_session_banner_up(fs), 0);
    EXPECT_EQ(toskavel_frontend_session_modals_up(fs), 0);
    const int32_t turn = fs->session.game.turn;
    // A single call plays both computer sides, 2 and 3, within the same turn.
    EXPECT_EQ(toskavel_frontend_session_end_turn(fs), -1);
    // Sides 2 and 3 were played; side 4's banner is up.
    EXPECT_EQ(fs->session.game.current_side, 4);
    EXPECT_EQ(fs->session.game.turn, turn);
    EXPECT_EQ(toskavel_frontend_session_banner_up(fs), 1);
    EXPECT_EQ(g.seats->active, 4);
    // The seats' round follows the game turn.
    EXPECT_EQ(g.seats->round, turn);
    EXPECT_TRUE(toskavel_seats_invariants_ok(g.seats.get()));
    while (toskavel_frontend_session_confirm(fs)) {}
    // From side 4 play wraps to side 1 and the turn advances.
    EXPECT_EQ(toskavel_frontend_session_end_turn(fs), -1);
    EXPECT_EQ(fs->session.game.current_side, 1);
    EXPECT_EQ(fs->session.game.turn, turn + 1);
    EXPECT_EQ(g.seats->round, turn + 1);
}

TEST(FrontendTurns, PausedOrDefeatedSessionsRefuseTurns) {
    SeatedGame g({U, H, A, A, A});
    ASSERT_EQ(g.open(), TOSKAVEL_OK);
    toskavel_frontend_session* fs = g.fs.get();
    while (toskavel_frontend_session_confirm(fs)) {}
    // The only human resigns: nobody can play any more.
    ASSERT_EQ(fs->session.game.current_side, 1);
    ASSERT_EQ(toskavel_frontend_session_resign(fs), TOSKAVEL_OK);
    EXPECT_EQ(fs->defeated, 1u);
    EXPECT_EQ(toskavel_frontend_session_is_defeated(fs), 1);
    const int32_t side = fs->session.game.current_side;
    // Returns -1 with no change of side: a defeated session plays nothing.
    EXPECT_EQ(toskavel_frontend_session_end_turn(fs), -1);
    EXPECT_EQ(toskavel_frontend_session_resign(fs), TOSKAVEL_INVALID);
    EXPECT_EQ(fs->session.game.current_side, side);
    // Binding seats again clears the flag and takes the seats' word for it.
    toskavel_frontend_session_attach_seats(fs, g.seats.get());
    EXPECT_EQ(fs->defeated, uint32_t(toskavel_seats_is_defeated(g.seats.get())));
    toskavel_frontend_session_attach_seats(fs, nullptr);
    EXPECT_EQ(fs->defeated, 0u);
}

TEST(FrontendTurns, ResignRefusesComputerSides) {
    FrontOptions fo(false);
    // 0x02 sets bit 1, so side 1 is the computer's.
    fo.o.ai_mask = 0x02;
    fo.o.ai_mask_given = 1;
    FrontSession fs;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    // The session is still at side 1 after open even though the mask gives that side to the
    // computer, and resign refuses it.
    EXPECT_EQ(fs.game().current_side, 1);
    EXPECT_EQ(toskavel_frontend_session_resign(fs.get()), TOSKAVEL_INVALID);
    // A default-constructed record counts as not open.
    toskavel_frontend_session closed;
    EXPECT_EQ(toskavel_frontend_session_resign(&closed), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_frontend_session_resign(nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_frontend_session_end_turn(nullptr), -1);
}

TEST(FrontendTurns, AHumanResignsAndTheComputerPlaysOn) {
    FrontOptions fo(false);
    fo.o.ai_mask = 0x0C;  // sides 2 and 3 the computer's, 1 and 4 human
    fo.o.ai_mask_given = 1;
    FrontSession fs;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    // Side 1 resigns; the computer plays sides 2 and 3, and control reaches side 4.
    ASSERT_EQ(toskavel_frontend_session_resign(fs.get()), TOSKAVEL_OK);
    EXPECT_EQ(fs.game().sides[1].alive, 0u);
    EXPECT_EQ(fs.game().current_side, 4);
    // Side 4 is still a live human side, so the session is not defeated.
    EXPECT_EQ(fs->defeated, 0u);
    ASSERT_EQ(toskavel_frontend_session_resign(fs.get()), TOSKAVEL_OK);
    EXPECT_EQ(fs->defeated, 1u);  // no live human side is left
}

TEST(FrontendTurns, AWinnerCentresTheViewOnTheSeatsCamera) {
    SeatedGame g({U, H, A, A, A});
    ASSERT_EQ(g.open(), TOSKAVEL_OK);
    toskavel_frontend_session* fs = g.fs.get();
    toskavel_frontend_session_set_viewport(fs, 64, 48);
    while (toskavel_frontend_session_confirm(fs)) {}
    // Only side 1 stays alive, so the next end_turn ends the game.
    for (int32_t s = 2; s <= 4; ++s) fs->session.game.sides[s].alive = 0;
    // Scrolls away, so that the check below shows the view was moved back.
    toskavel_frontend_session_scroll(fs, 1000, 1000);
    const uint16_t cx = g.seats->camera_x, cy = g.seats->camera_y;
    // 1 is the winning side.
    EXPECT_EQ(toskavel_frontend_session_end_turn(fs), 1);
    // Tile 8 over the 24 x 16 map (192 x 128 pixels): scroll = 4 + 8c - half
    // the viewport, held to 0..128 and 0..80.
    auto held = [](int64_t v, int64_t hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    // Camera x 10 gives 4 + 80 - 32 = 52; camera x 0 gives -28, which is held to 0.
    EXPECT_EQ(fs->map_view.scroll_x, held(4 + 8 * int64_t(cx) - 32, 128));
    EXPECT_EQ(fs->map_view.scroll_y, held(4 + 8 * int64_t(cy) - 24, 80));
}

TEST(FrontendTurns, TheFirstViewportCentresOnTheActiveSeat) {
    // Only side 3 is human, so sides 1 and 2 are played during open.
    SeatedGame g({U, A, A, H, A});
    ASSERT_EQ(g.open(), TOSKAVEL_OK);
    toskavel_frontend_session* fs = g.fs.get();
    ASSERT_EQ(fs->session.game.current_side, 3);  // sides 1 and 2 were played at open
    ASSERT_EQ(g.seats->active, 3);
    toskavel_frontend_session_set_viewport(fs, 64, 48);
    auto held = [](int64_t v, int64_t hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    // The same centring rule as the winner test: tile centre minus half the 64 x 48 viewport, held
    // to the map's scroll range.
    const int64_t want_x = held(4 + 8 * int64_t(g.seats->camera_x) - 32, 128);
    const int64_t want_y = held(4 + 8 * int64_t(g.seats->camera_y) - 24, 80);
    EXPECT_EQ(fs->map_view.scroll_x, want_x);
    EXPECT_EQ(fs->map_view.scroll_y, want_y);
    // The first sizing marks the view for redraw.
    EXPECT_EQ(fs->map_view.dirty, 1u);
    // While the banner is up every sizing centres again ...
    toskavel_frontend_session_scroll(fs, 50, 50);
    toskavel_frontend_session_set_viewport(fs, 64, 48);
    EXPECT_EQ(fs->map_view.scroll_x, want_x);
    // ... after it only clamps.
    while (toskavel_frontend_session_confirm(fs)) {}
    toskavel_frontend_session_scroll(fs, -1000, -1000);
    toskavel_frontend_session_set_viewport(fs, 100, 100);
    // 100 x 100 leaves scroll ranges of 92 and 28; the scroll already held to 0 stays there.
    EXPECT_EQ(fs->map_view.scroll_x, 0);
    EXPECT_EQ(fs->map_view.scroll_y, 0);
    // Without seats the first sizing only clamps.
    FrontOptions fo(false);
    FrontSession plain;
    ASSERT_EQ(toskavel_frontend_session_open(plain.get(), &fo.o), TOSKAVEL_OK);
    toskavel_frontend_session_set_viewport(plain.get(), 64, 48);
    EXPECT_EQ(plain->map_view.scroll_x, 0);
    EXPECT_EQ(plain->map_view.view_w, 64);
    // A zero width is ignored and the last viewport is kept.
    toskavel_frontend_session_set_viewport(plain.get(), 0, 10);
    EXPECT_EQ(plain->map_view.view_w, 64);
}

TEST(FrontendTurns, AMaskReshapesTheSeatsOfALoadedGame) {
    TempDir dir;
    const std::string path = (dir / "plain.sav").string();
    {
        FrontOptions fo(false);
        FrontSession fs;
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
    }
    write_file(path, without_section(read_file(path), 7));  // as an earlier version saved it
    // Seats that do not match: side 2 a named human with a controller, side
    // 4 a computer. The mask makes sides 1 and 2 the computer's.
    SeatedGame g({U, A, H, H, A});
    toskavel_seats_rename(g.seats.get(), 2, "Ann");
    // Kept to show that the person moves, not only the name.
    const uint32_t ann = g.seats->seats[2].player;
    g.fo.o.load_path = path.c_str();
    // 0x06 sets bits 1 and 2, giving sides 1 and 2 to the computer.
    g.fo.o.ai_mask = 0x06;
    ASSERT_EQ(g.open(), TOSKAVEL_OK);
    const toskavel_seats& s = *g.seats;
    EXPECT_EQ(s.seats[1].type, A);
    EXPECT_EQ(s.seats[2].type, A);
    EXPECT_EQ(s.seats[2].player, 0u);
    EXPECT_EQ(s.seats[3].type, H);
    ASSERT_EQ(s.seats[4].type, H);
    // Side 2 became a computer seat, and the free human side 4 took over Ann's player.
    EXPECT_EQ(s.seats[4].player, ann);  // the person moved to side 4
    EXPECT_STREQ(s.seats[4].player_name, "Ann");
    // Sides 5 to 7 exist among the seats but are beyond the scenario's sides, and they stay
    // unused.
    for (int32_t side = 5; side < 8; ++side) EXPECT_EQ(s.seats[side].type, U) << side;
    EXPECT_EQ(g.fs->ai_mask, 0x06u);
    EXPECT_EQ(g.fs->ai_mask_valid, 1u);
    EXPECT_TRUE(toskavel_seats_invariants_ok(&s));
    EXPECT_TRUE(toskavel_seats_with_game_invariants_ok(&s, &g.fs->session.game));

    // The reshaped seats save and load, alone and inside the whole save.
    std::vector<uint8_t> section(toskavel_seats_save_size(&s));
    // save returns the number of bytes written, which must fill the size it reported.
    ASSERT_EQ(toskavel_seats_save(&s, section.data(), section.size()), section.size());
    toskavel_seats back;
    EXPECT_EQ(toskavel_seats_load(section.data(), section.size(), &back), TOSKAVEL_OK);
    const std::string again = (dir / "again.sav").string();
    ASSERT_EQ(toskavel_frontend_session_save_file(g.fs.get(), again.c_str()), TOSKAVEL_OK);
    // With every seat a computer's, the saved seats have to restore side 4 as human.
    SeatedGame h({U, A, A, A, A});
    h.fo.o.load_path = again.c_str();
    ASSERT_EQ(h.open(), TOSKAVEL_OK);
    EXPECT_EQ(h.seats->seats[4].type, H);
    // The mask comes back from the loaded seats, since these options give none.
    EXPECT_EQ(h.fs->ai_mask, 0x06u);
}

TEST(FrontendTurns, ASavedSeatsSectionWinsOverTheMask) {
    TempDir dir;
    const std::string path = (dir / "seated.sav").string();
    {
        SeatedGame g({U, H, A, A, H});
        ASSERT_EQ(g.open(), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_frontend_session_save_file(g.fs.get(), path.c_str()), TOSKAVEL_OK);
    }
    SeatedGame g({U, A, A, A, A});
    g.fo.o.load_path = path.c_str();
    // 0x1E would give sides 1 to 4 to the computer.
    g.fo.o.ai_mask = 0x1E;
    ASSERT_EQ(g.open(), TOSKAVEL_OK);
    // 0x0C matches the saved seats {U, H, A, A, H}.
    EXPECT_EQ(g.fs->ai_mask, 0x0Cu);  // taken from the loaded seats
    EXPECT_EQ(g.seats->seats[1].type, H);
    // Side 1 is human again, so its banner waits for confirmation.
    EXPECT_EQ(toskavel_frontend_session_banner_up(g.fs.get()), 1);
}

}  // namespace
}  // namespace toskavel_test
