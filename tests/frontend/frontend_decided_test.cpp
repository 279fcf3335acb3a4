// A decided game: the end of turn that leaves one side names the winner,
// after which no turn is played, no HUD action changes the game, the status
// line names the winner by the name the turn line gives the side, and a save
// of the game loads decided. The sample scenario's sides are Hollin (1),
// Marrak (2), Ysolde (3) and Tarn (4); Ysolde and Tarn are taken out first.
#include <gtest/gtest.h>

#include <cerrno>

#include <string>
#include <vector>

#include "lib/draw/fb.h"
#include "lib/formats/indexed_image.h"
#include "lib/mechanics/city.h"
#include "lib/mechanics/stack.h"
#include "lib/session/session_seats.h"
#include "tests/frontend/hud_test_support.h"
#include "tests/support/session_fixture.h"

namespace toskavel_test {
namespace {

constexpr int W = 640, H = 480;
constexpr uint8_t kGold = 200;  // the HUD's gold without a palette is its ink

// The side leaves the game: its cities go to `to`, its stacks away.
void strip(toskavel_game& g, uint32_t side, uint32_t to) {
    for (int32_t c = 0; c < g.cities.count; ++c)
        if (g.cities.cities[c].owner == side) toskavel_city_capture(&g.cities.cities[c], to);
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i)
        if (g.stacks.slots[i].in_use && g.stacks.slots[i].owner == side) toskavel_stack_free(&g.stacks, i);
}

// Ysolde and Tarn out: a game of two sides.
void two_sides(toskavel_game& g) {
    for (uint32_t s : {3u, 4u}) {
        strip(g, s, 0);
        g.sides[s].alive = 0;
    }
}

// What a played turn would change.
struct Played {
    int32_t turn, side;
    int32_t gold[8];
    toskavel_rng rng;
    explicit Played(const toskavel_game& g) : turn(g.turn), side(g.current_side), rng(g.rng) {
        for (int s = 0; s < 8; ++s) gold[s] = g.sides[s].gold;
    }
    bool operator==(const Played& o) const {
        return turn == o.turn && side == o.side && std::equal(rng.s, rng.s + 4, o.rng.s) &&
               std::equal(gold, gold + 8, o.gold);
    }
};

// The HUD's game with Marrak the computer's; framed draws the framed screen
// (a main screen picture without pixels), else the plain bar.
struct Decided : HudGame {
    toskavel_indexed_image mainscr{};
    explicit Decided(bool framed) : HudGame(false) {
        fo.o.ai_mask = 0x04;
        EXPECT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
        config.colour_ink = kGold;
        if (framed) config.art[TOSKAVEL_HUD_ART_MAINSCR] = &mainscr;
        init();
        two_sides(game());
    }
    std::vector<uint8_t> render() {
        std::vector<uint8_t> px(W * H, 0);
        toskavel_hud_render(hud.get(), fs.get(), px.data(), W, H, W);
        return px;
    }
};

// The text lies at (x, y) in the frame exactly: every pixel of each glyph's
// 5 x 7 cell and of the column after it is the colour where the font sets
// it and another colour where it does not.
void expect_text_at(const std::vector<uint8_t>& px, int x, int y, const std::string& text, uint8_t colour) {
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = toskavel_hud_font_glyph(static_cast<uint8_t>(text[i]));
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 6; ++c) {
                const bool set = c < 5 && (rows[r] & (0x10 >> c)) != 0;
                const uint8_t got = px[static_cast<size_t>((y + r) * W + x + 6 * static_cast<int>(i) + c)];
                ASSERT_EQ(got == colour, set) << text << ": character " << i << " row " << r << " column " << c;
            }
    }
}

TEST(FrontendDecided, TheLastCityTakenWinsAtTheEndOfTurnAndNothingIsPlayedAfter) {
    Decided g(true);
    toskavel_game& game = g.game();
    ASSERT_EQ(game.current_side, 1);
    strip(game, 2, 1);  // Hollin took Marrak's last city and army
    g.sync();
    g.hud->refuse_no_targets = 1;  // a refusal shown before the win
    EXPECT_EQ(toskavel_frontend_session_winner(g.fs.get()), -1);
    EXPECT_EQ(g.apply(TOSKAVEL_HUD_ACTION_END_TURN), uint32_t(TOSKAVEL_HUD_RESULT_END_TURN));
    const Played before(game);
    EXPECT_EQ(toskavel_frontend_session_end_turn(g.fs.get()), 1);
    EXPECT_EQ(game.sides[2].alive, 0u);
    EXPECT_EQ(toskavel_frontend_session_winner(g.fs.get()), 1);
    // The winner's turn stays: same turn, same side, no income.
    EXPECT_TRUE(Played(game) == before);

    // End turn again, by the session or by the HUD: nothing is played.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(toskavel_frontend_session_end_turn(g.fs.get()), 1);
    EXPECT_TRUE(Played(game) == before);
    g.sync();
    const uint32_t actions[] = {TOSKAVEL_HUD_ACTION_END_TURN, TOSKAVEL_HUD_ACTION_OFFER_PEACE,
                                TOSKAVEL_HUD_ACTION_BRIBE, TOSKAVEL_HUD_ACTION_SEARCH_RUIN};
    for (uint32_t a : actions) EXPECT_EQ(g.apply(a), uint32_t(TOSKAVEL_HUD_RESULT_NOTHING)) << a;
    EXPECT_EQ(g.hud->dialog, 0u);
    EXPECT_EQ(toskavel_frontend_session_resign(g.fs.get()), TOSKAVEL_INVALID);
    EXPECT_TRUE(Played(game) == before);

    // The status line names the winner as the turn line does ("Hollin",
    // the side record's name), over the refusal note, and keeps it.
    for (int i = 0; i < 2; ++i) expect_text_at(g.render(), 58, 465, "HOLLIN HAS WON", kGold);

    // The key hints are gone: none of those keys does anything now. The
    // hints stand at x 302 to 457 in the line's 7 rows.
    const auto won = g.render();
    for (int y = 465; y < 472; ++y)
        for (int x = 302; x < 458; ++x) ASSERT_NE(won[static_cast<size_t>(y * W + x)], kGold) << x << "," << y;

    // A save that fails after the win is said over the winner, and a save
    // that works brings the winner back.
    toskavel_hud_note_save(g.hud.get(), TOSKAVEL_IO, EACCES);
    expect_text_at(g.render(), 58, 465, "SAVE FAILED: ", kGold);
    toskavel_hud_note_save(g.hud.get(), TOSKAVEL_OK, 0);
    expect_text_at(g.render(), 58, 465, "HOLLIN HAS WON", kGold);
}

TEST(FrontendDecided, ThePlainBarNamesTheWinnerBySide) {
    Decided g(false);
    strip(g.game(), 1, 2);  // Hollin lost everything
    g.game().current_side = 2;
    // Marrak, the computer, plays its turn; Hollin dies at its end.
    EXPECT_EQ(toskavel_frontend_session_end_turn(g.fs.get()), -1);  // no person can play any more
    EXPECT_EQ(g.fs->defeated, 1u);
    EXPECT_EQ(toskavel_frontend_session_winner(g.fs.get()), 2);
    const auto px = g.render();
    expect_text_at(px, 482, 6, "SIDE 2 HAS WON", kGold);
}

TEST(FrontendDecided, EveryWayAWinnerArises) {
    struct Case {
        const char* name;
        uint32_t loser;    // the side that keeps nothing
        int32_t ends;      // the side whose turn ends
        int32_t end_turn;  // what end turn returns
        int32_t winner;
        uint32_t defeated;
    };
    const Case cases[] = {
        {"the person takes the last of the computer's", 2, 1, 1, 1, 0},
        {"the person ends the turn with nothing left", 1, 1, -1, 2, 1},
        {"the computer takes the last of the person's", 1, 2, -1, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decided g(true);
        strip(g.game(), c.loser, 3 - c.loser);
        g.game().current_side = c.ends;
        EXPECT_EQ(toskavel_frontend_session_end_turn(g.fs.get()), c.end_turn);
        EXPECT_EQ(toskavel_frontend_session_winner(g.fs.get()), c.winner);
        EXPECT_EQ(g.fs->defeated, c.defeated);
        const std::string name = c.winner == 1 ? "HOLLIN" : "MARRAK";
        expect_text_at(g.render(), 58, 465, name + " HAS WON", kGold);
    }
}

TEST(FrontendDecided, AHotseatWinnerGetsNoBanner) {
    auto seats = std::make_unique<toskavel_seats>(
        seats_of({TOSKAVEL_SEAT_UNUSED, TOSKAVEL_SEAT_HUMAN, TOSKAVEL_SEAT_HUMAN, TOSKAVEL_SEAT_AI, TOSKAVEL_SEAT_AI}));
    FrontOptions fo(false);
    fo.o.seats = seats.get();
    FrontSession fs;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    while (toskavel_frontend_session_confirm(fs.get())) {}
    ASSERT_EQ(fs.game().current_side, 1);
    two_sides(fs.game());
    strip(fs.game(), 2, 1);
    EXPECT_EQ(toskavel_frontend_session_end_turn(fs.get()), 1);
    EXPECT_EQ(toskavel_frontend_session_winner(fs.get()), 1);
    EXPECT_EQ(toskavel_frontend_session_banner_up(fs.get()), 0);
    EXPECT_EQ(toskavel_frontend_session_end_turn(fs.get()), 1);
    EXPECT_EQ(toskavel_frontend_session_banner_up(fs.get()), 0);
    // Binding the seats again plays nobody and hands no turn over.
    const Played before(fs.game());
    toskavel_frontend_session_attach_seats(fs.get(), seats.get());
    EXPECT_EQ(toskavel_frontend_session_banner_up(fs.get()), 0);
    EXPECT_TRUE(Played(fs.game()) == before);
    EXPECT_TRUE(toskavel_seats_with_game_invariants_ok(seats.get(), &fs.game()));

    // Its save loads decided with the seats it holds: no banner, no turn.
    TempDir dir;
    const std::string path = (dir / "won.sav").string();
    ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
    auto again = std::make_unique<toskavel_seats>(seats_of({TOSKAVEL_SEAT_UNUSED, TOSKAVEL_SEAT_HUMAN}));
    FrontOptions lo(false);
    lo.o.seats = again.get();
    lo.o.load_path = path.c_str();
    FrontSession loaded;
    ASSERT_EQ(toskavel_frontend_session_open(loaded.get(), &lo.o), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_frontend_session_winner(loaded.get()), 1);
    EXPECT_EQ(toskavel_frontend_session_banner_up(loaded.get()), 0);
    EXPECT_EQ(toskavel_frontend_session_modals_up(loaded.get()), 0);
    EXPECT_TRUE(Played(loaded.game()) == before);
    EXPECT_EQ(toskavel_frontend_session_end_turn(loaded.get()), 1);
    EXPECT_TRUE(Played(loaded.game()) == before);
    EXPECT_TRUE(toskavel_seats_with_game_invariants_ok(again.get(), &loaded.game()));
}

TEST(FrontendDecided, ASaveOfADecidedGameLoadsDecided) {
    TempDir dir;
    const std::string won = (dir / "won.sav").string(), open = (dir / "open.sav").string();
    {
        Decided g(true);
        strip(g.game(), 2, 1);
        ASSERT_EQ(toskavel_frontend_session_save_file(g.fs.get(), open.c_str()), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_frontend_session_end_turn(g.fs.get()), 1);
        ASSERT_EQ(toskavel_frontend_session_save_file(g.fs.get(), won.c_str()), TOSKAVEL_OK);
    }
    Decided g(true);
    toskavel_frontend_session_close(g.fs.get());
    g.fo.o.load_path = won.c_str();
    ASSERT_EQ(toskavel_frontend_session_open(g.fs.get(), &g.fo.o), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_frontend_session_winner(g.fs.get()), 1);
    const Played before(g.game());
    EXPECT_EQ(toskavel_frontend_session_end_turn(g.fs.get()), 1);
    EXPECT_TRUE(Played(g.game()) == before);
    g.sync();
    EXPECT_EQ(g.apply(TOSKAVEL_HUD_ACTION_END_TURN), uint32_t(TOSKAVEL_HUD_RESULT_NOTHING));
    expect_text_at(g.render(), 58, 465, "HOLLIN HAS WON", kGold);
    // Saved before that end of turn, both sides still live: the game goes
    // on, and the end of turn decides it.
    toskavel_frontend_session_close(g.fs.get());
    g.fo.o.load_path = open.c_str();
    ASSERT_EQ(toskavel_frontend_session_open(g.fs.get(), &g.fo.o), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_frontend_session_winner(g.fs.get()), -1);
    EXPECT_EQ(toskavel_frontend_session_end_turn(g.fs.get()), 1);
    EXPECT_EQ(toskavel_frontend_session_winner(g.fs.get()), 1);
    // Closed: no winner.
    toskavel_frontend_session_close(g.fs.get());
    EXPECT_EQ(toskavel_frontend_session_winner(g.fs.get()), -1);
    EXPECT_EQ(toskavel_frontend_session_winner(nullptr), -1);
}

}  // namespace
}  // namespace toskavel_test
