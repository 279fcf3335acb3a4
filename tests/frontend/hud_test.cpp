// The HUD record: initialisation (colour conflicts, tables and keys, side
// recolouring), the sync with the session (status, dirty areas, dialogs it
// opens and closes itself) and stack selection.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "lib/draw/fb.h"
#include "lib/mechanics/stack.h"
#include "tests/frontend/hud_test_support.h"

namespace toskavel_test {
namespace {

// A 1 x 1 image with the given palette entries.
struct Sheet {
    std::vector<uint8_t> px;
    toskavel_indexed_image img{};
    // Every pixel takes the value top_left, and img.pixels points into px's own buffer. Each
    // palette entry's red equals its index, so no two entries share a colour; for example, index
    // 20 gets (20, 12, 10) because 140 & 127 is 12.
    explicit Sheet(uint8_t top_left = 3, int w = 1, int h = 1) : px(static_cast<size_t>(w * h), top_left) {
        img.width = static_cast<uint16_t>(w);
        img.height = static_cast<uint16_t>(h);
        img.pixels = px.data();
        for (int i = 0; i < 256; ++i) {
            img.palette[i * 3] = static_cast<uint8_t>(i);
            img.palette[i * 3 + 1] = static_cast<uint8_t>((i * 7) & 127);
            img.palette[i * 3 + 2] = static_cast<uint8_t>(i / 2);
        }
    }
    // Overwrites one palette entry. It must run before toskavel_hud_init, because init reads the
    // palette when it builds the tables.
    void set(int i, uint8_t r, uint8_t g, uint8_t b) {
        img.palette[i * 3] = r;
        img.palette[i * 3 + 1] = g;
        img.palette[i * 3 + 2] = b;
    }
};

// A null configuration still yields usable defaults: no side and no selection (-1), ink, green and
// gold all 255, side colours 1 to 8, colour slots {8, 0..6}, and facing 4 with walk frame 3 for
// every one of the 512 stack entries.
TEST(Hud, InitWithoutConfiguration) {
    auto hud = std::make_unique<toskavel_hud>();
    toskavel_hud_init(hud.get(), nullptr);
    EXPECT_EQ(hud->side, -1);
    EXPECT_EQ(hud->selected, -1);
    EXPECT_EQ(hud->colour_ink, 255);
    EXPECT_EQ(hud->colour_green, 255);
    EXPECT_EQ(hud->colour_gold, 255);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(hud->side_colour[i], i + 1);
    const std::array<uint8_t, 8> slots{8, 0, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(hud->colour_slot[i], slots[i]);
    // ASSERT stops at the first wrong entry, so a broken table gives one failure instead of 1024.
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(hud->facing[i], 4);
        ASSERT_EQ(hud->walk_frame[i], 3);
    }
    // A null record must be tolerated. This passes if init returns, and a null record never blocks
    // map input.
    toskavel_hud_init(nullptr, nullptr);
    EXPECT_EQ(toskavel_hud_blocks_map_input(nullptr), 0);
}

TEST(Hud, ColourConflicts) {
    struct Case {
        uint8_t ink, edge, paper, want_ink, want_edge, want_paper;
    };
    // Each row gives ink, edge and paper as configured and as they must come out of init. For
    // example, {7, 7, 7} keeps ink 7 and moves edge and paper to 248, {200, 3, 200} moves only
    // paper to 55, and {0, 0, 0} moves ink to 255.
    const Case cases[] = {
        {0, 255, 0, 255, 0, 0}, {7, 7, 7, 7, 248, 248}, {10, 20, 30, 10, 20, 30},
        {5, 5, 9, 5, 250, 9},   {0, 0, 0, 255, 0, 0},   {200, 3, 200, 200, 3, 55},
    };
    for (const Case& c : cases) {
        // A fresh record per case, so nothing from an earlier row carries over.
        auto hud = std::make_unique<toskavel_hud>();
        toskavel_hud_config cfg{};
        cfg.colour_ink = c.ink;
        cfg.colour_edge = c.edge;
        cfg.colour_paper = c.paper;
        toskavel_hud_init(hud.get(), &cfg);
        // The index is streamed as an int because a uint8_t would print as a character.
        EXPECT_EQ(hud->colour_ink, c.want_ink) << int(c.ink);
        EXPECT_EQ(hud->colour_edge, c.want_edge) << int(c.ink);
        EXPECT_EQ(hud->colour_paper, c.want_paper) << int(c.ink);
        // Without a palette the derived colours fall back to the final ink.
        EXPECT_EQ(hud->colour_green, c.want_ink);
        EXPECT_EQ(hud->colour_gold, c.want_ink);
    }
}

// A screen palette with index i = (i, i, i) but (0, 220, 0) at 40 and
// (255, 220, 100) at 41.
std::array<uint8_t, 768> screen_palette() {
    std::array<uint8_t, 768> p{};
    // Grey ramp: every index i is (i, i, i) before the two overrides below.
    for (int i = 0; i < 256; ++i) p[i * 3] = p[i * 3 + 1] = p[i * 3 + 2] = static_cast<uint8_t>(i);
    p[40 * 3] = 0, p[40 * 3 + 1] = 220, p[40 * 3 + 2] = 0;
    p[41 * 3] = 255, p[41 * 3 + 1] = 220, p[41 * 3 + 2] = 100;
    return p;
}

// With a screen palette, init picks green and gold from it: 40 and 41, the only coloured entries.
// Side colours given in the configuration are kept as they are, zeros included, unlike the 1 to 8
// defaults of a null configuration.
TEST(Hud, DerivedColoursAndSideColours) {
    const auto pal = screen_palette();
    auto hud = std::make_unique<toskavel_hud>();
    toskavel_hud_config cfg{};
    cfg.colour_ink = 9;
    cfg.palette = pal.data();
    cfg.side_colour[3] = 77;
    toskavel_hud_init(hud.get(), &cfg);
    EXPECT_EQ(hud->colour_green, 40);
    EXPECT_EQ(hud->colour_gold, 41);
    const std::array<uint8_t, 8> want{0, 0, 0, 77, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(hud->side_colour[i], want[i]);
}

TEST(Hud, ArmyAndShipRecolouring) {
    const auto pal = screen_palette();
    // Colour slots 0..8 give the bank bases; above 8 counts as 8.
    const uint8_t slots[8] = {0, 1, 2, 3, 4, 5, 200, 9};
    // The expected bank base for each army's slot. Slots 200 and 9 both land on 16, and so does
    // slot 0.
    const uint8_t bases[8] = {16, 128, 80, 64, 48, 32, 16, 16};
    // The ramp and the boat sheets mark index 32 with (0, 0, 63); not_ramp differs there by one
    // step of blue. Army 5 gets not_ramp, so only the exact marker switches recolouring on.
    Sheet ramp, not_ramp, boat;
    ramp.set(32, 0, 0, 63);
    not_ramp.set(32, 0, 0, 62);
    boat.set(32, 0, 0, 63);
    auto hud = std::make_unique<toskavel_hud>();
    toskavel_hud_config cfg{};
    cfg.palette = pal.data();
    std::memcpy(cfg.colour_slot, slots, 8);
    cfg.boat = &boat.img;
    // Every army except 5 shares one sheet, so the army tables can differ only through their
    // colour slots.
    for (int s = 0; s < 8; ++s) cfg.army[s] = s == 5 ? &not_ramp.img : &ramp.img;
    toskavel_hud_init(hud.get(), &cfg);
    uint8_t plain[256];
    // Reference table mapping a sheet's palette onto the screen palette. It gives the expected
    // value for every index outside the 16-entry ramp.
    hud_build_lut(ramp.img.palette, pal.data(), plain);
    uint8_t plain_not[256];
    hud_build_lut(not_ramp.img.palette, pal.data(), plain_not);
    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(s);
        for (int i = 0; i < 256; ++i) {
            const bool in_ramp = i >= 32 && i < 48;
            // Army 5's sheet lacks the marker, so its whole table must equal the plain one. Its
            // boat table is not checked.
            if (s == 5) {
                ASSERT_EQ(hud->army[s].lut[i], plain_not[i]);
                continue;
            }
            // Inside the ramp, index i maps to base + (i - 32). For example, army 1 has base 128,
            // so index 35 maps to 131.
            const uint8_t want = in_ramp ? static_cast<uint8_t>(bases[s] + i - 32) : plain[i];
            ASSERT_EQ(hud->army[s].lut[i], want) << i;
            ASSERT_EQ(hud->boat[s].lut[i], want) << i;
        }
    }
    // Key index 14 and the chroma colours are transparent; index 0 is not.
    EXPECT_EQ(hud->army[0].key[14], 1);
    EXPECT_EQ(hud->army[0].key[0], 0);
    EXPECT_EQ(hud->boat[0].key[14], 1);

    // Without a screen palette nothing is recoloured: identity tables.
    auto bare = std::make_unique<toskavel_hud>();
    // The same configuration without a palette: army 1's table must map every index to itself.
    cfg.palette = nullptr;
    toskavel_hud_init(bare.get(), &cfg);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(bare->army[1].lut[i], i);
}

TEST(Hud, KeysPerImage) {
    // Progress and shield are filled with indices 9 and 23, and the tests below expect those
    // indices to be transparent for those two images.
    Sheet border, progress(9), shield(23), buttons;
    const toskavel_indexed_image empty_shield{};
    auto hud = std::make_unique<toskavel_hud>();
    toskavel_hud_config cfg{};
    cfg.art[TOSKAVEL_HUD_ART_BORD_T] = &border.img;
    cfg.art[TOSKAVEL_HUD_ART_PROGRESS] = &progress.img;
    cfg.art[TOSKAVEL_HUD_ART_SHIELD] = &shield.img;
    cfg.art[TOSKAVEL_HUD_ART_BUT_MAIN] = &buttons.img;
    // Index 250 of the border becomes (250, 4, 250); the test expects the border to treat it as
    // transparent besides index 11.
    border.set(250, 250, 4, 250);  // a chroma colour
    toskavel_hud_init(hud.get(), &cfg);
    EXPECT_EQ(hud->art[TOSKAVEL_HUD_ART_BORD_T].key[11], 1);
    EXPECT_EQ(hud->art[TOSKAVEL_HUD_ART_BORD_T].key[0], 0);
    EXPECT_EQ(hud->art[TOSKAVEL_HUD_ART_BORD_T].key[250], 1);
    EXPECT_EQ(hud->art[TOSKAVEL_HUD_ART_PROGRESS].key[0], 1);
    EXPECT_EQ(hud->art[TOSKAVEL_HUD_ART_PROGRESS].key[9], 1);
    EXPECT_EQ(hud->art[TOSKAVEL_HUD_ART_PROGRESS].key[11], 0);
    EXPECT_EQ(hud->art[TOSKAVEL_HUD_ART_SHIELD].key[23], 1);
    EXPECT_EQ(hud->art[TOSKAVEL_HUD_ART_SHIELD].key[101], 0);
    // The main buttons treat neither 0 nor 11 as transparent, and the entry keeps the caller's
    // image pointer.
    EXPECT_EQ(hud->art[TOSKAVEL_HUD_ART_BUT_MAIN].key[0], 0);
    EXPECT_EQ(hud->art[TOSKAVEL_HUD_ART_BUT_MAIN].key[11], 0);
    EXPECT_EQ(hud->art[TOSKAVEL_HUD_ART_BUT_MAIN].image, &buttons.img);

    // Init runs again on the same record. A shield with no pixels must make indices 0 and 101
    // transparent.
    cfg.art[TOSKAVEL_HUD_ART_SHIELD] = &empty_shield;
    toskavel_hud_init(hud.get(), &cfg);
    EXPECT_EQ(hud->art[TOSKAVEL_HUD_ART_SHIELD].key[101], 1);
    EXPECT_EQ(hud->art[TOSKAVEL_HUD_ART_SHIELD].key[0], 1);
}

TEST(HudSync, FirstSyncMarksTheStatusLineThenQuiet) {
    HudGame g;
    // The first sync takes the side, turn and gold from the game and reports a change. A second
    // sync with nothing changed returns 0 and marks nothing; a change in gold marks the status
    // strip again.
    EXPECT_EQ(g.sync(), 1);
    EXPECT_EQ(g.hud->synced, 1u);
    EXPECT_EQ(g.hud->side, 1);
    EXPECT_EQ(g.hud->turn, g.game().turn);
    EXPECT_EQ(g.hud->gold, g.game().sides[1].gold);
    EXPECT_TRUE(covered(g.take(), 0, 0, 640, 20));
    EXPECT_EQ(g.sync(), 0);
    EXPECT_TRUE(nothing_marked(g.take()));
    g.game().sides[1].gold += 5;
    EXPECT_EQ(g.sync(), 1);
    EXPECT_TRUE(covered(g.take(), 0, 0, 640, 20));
    // A null record or a null session makes sync do nothing and return 0.
    EXPECT_EQ(toskavel_hud_sync(nullptr, g.fs.get()), 0);
    EXPECT_EQ(toskavel_hud_sync(g.hud.get(), nullptr), 0);
}

TEST(HudSync, FramedScreenMarksWhereItDrawsTheValues) {
    HudGame g;
    Sheet mainscr;
    g.config.art[TOSKAVEL_HUD_ART_MAINSCR] = &mainscr.img;
    // Init runs again after the main screen art is added, so the framed layout is in force before
    // the first sync.
    g.init();
    g.sync();
    const auto r = g.take();
    EXPECT_TRUE(covered(r, 0, 0, 640, 20));
    EXPECT_TRUE(covered(r, 342, 20, 298, 8));  // name and turn with shadow
    EXPECT_TRUE(covered(r, 544, 244, 96, 9));  // gold and mana with shadow
    EXPECT_TRUE(covered(r, 58, 465, 582, 8));  // the message line
    EXPECT_TRUE(covered(r, 242, 22, 36, 36));  // the portrait
}

TEST(HudSync, IncomingOffersInSideOrderAndDeclinedStayDeclined) {
    HudGame g;
    g.all_at_war();
    // Side 4 offers before side 2, yet side 2's dialog opens first: offers are taken in side
    // order, not in the order they came.
    toskavel_diplo_offer_peace(&g.diplo(), 4, 1);
    toskavel_diplo_offer_peace(&g.diplo(), 2, 1);
    EXPECT_EQ(g.sync(), 1);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_INCOMING_PEACE);
    EXPECT_EQ(g.hud->dialog_side, 2);
    EXPECT_EQ(g.hud->offer_pending, 1u);
    EXPECT_EQ(toskavel_hud_blocks_map_input(g.hud.get()), 1);
    EXPECT_TRUE(covered(g.take(), 160, 150, 320, 160));
    // Cancel declines the shown offer and moves to the next one. Once both are declined the dialog
    // closes, and a later sync in the same turn leaves it closed.
    EXPECT_EQ(g.apply(TOSKAVEL_HUD_ACTION_CANCEL), TOSKAVEL_HUD_RESULT_HANDLED);
    EXPECT_EQ(g.hud->dialog_side, 4);
    EXPECT_EQ(g.apply(TOSKAVEL_HUD_ACTION_CANCEL), TOSKAVEL_HUD_RESULT_HANDLED);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
    // Bits 2 and 4, that is 20: one bit per declining side.
    EXPECT_EQ(g.hud->declined, (1u << 2) | (1u << 4));
    EXPECT_EQ(g.hud->offer_pending, 0u);
    g.sync();
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
    // The next side's turn forgets what was declined.
    g.game().current_side = 2;
    toskavel_diplo_offer_peace(&g.diplo(), 3, 2);
    g.sync();
    EXPECT_EQ(g.hud->declined, 0u);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_INCOMING_PEACE);
    EXPECT_EQ(g.hud->dialog_side, 3);
}

TEST(HudSync, ComputerSideGetsNoOfferDialog) {
    HudGame g;
    g.all_at_war();
    // Bit 1 marks side 1, the current side, as computer-played, so the pending offer opens no
    // dialog.
    g.fs->ai_mask = 1u << 1;
    toskavel_diplo_offer_peace(&g.diplo(), 2, 1);
    g.sync();
    EXPECT_EQ(g.hud->side_is_ai, 1u);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
}

TEST(HudSync, ChangeOfSideOrBlockClosesTheDialogAndClearsNotes) {
    HudGame g;
    g.all_at_war();
    toskavel_diplo_offer_peace(&g.diplo(), 2, 1);
    g.sync();
    ASSERT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_INCOMING_PEACE);
    g.take();
    // A defeated session blocks: the dialog goes and none opens.
    g.fs->defeated = 1;
    EXPECT_EQ(g.sync(), 1);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
    EXPECT_TRUE(covered(g.take(), 160, 150, 320, 160));
    EXPECT_EQ(g.sync(), 0);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
    g.fs->defeated = 0;
    g.sync();
    ASSERT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_INCOMING_PEACE);
    // A new turn resets refuse_bribe and recomputes the dialog. The offer still pending reopens
    // it.
    g.hud->refuse_bribe = 1;
    g.game().turn += 1;
    g.take();
    EXPECT_EQ(g.sync(), 1);
    EXPECT_EQ(g.hud->refuse_bribe, 0u);
    // Closed by the new turn, then reopened for the offer still pending.
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_INCOMING_PEACE);
    EXPECT_TRUE(covered(g.take(), 0, 0, 640, 20));
}

// What the plain status bar shows at its right: the note ending at x 636
// when there is one, the key hints at (482, 6) when not.
void expect_bar_note(HudGame& g, const std::string& note) {
    // The background is 200, so ink pixels of index 15 can be counted apart from it.
    std::vector<uint8_t> px(640 * 480, 200);
    toskavel_hud_render(g.hud.get(), g.fs.get(), px.data(), 640, 480, 0);
    if (note.empty()) {
        expect_text_box(px, 640, 482, 6, "[P]PEACE", 15, 1);
        expect_text_box(px, 640, 536, 6, "[B]BRIBE", 15, 1);
        return;
    }
    // The note is right-aligned at 6 pixels per character, minus the last gap. For example, "SAVE
    // FAILED: IS A DIRECTORY" has 27 characters, so it is 161 wide and starts at x 475.
    const int x = 636 - (6 * static_cast<int>(note.size()) - 1);
    expect_text_box(px, 640, x, 6, note, 15, 1);
    // Nothing else on the bar after the gold.
    int ink = 0;
    // Counts ink in the note's rows from x 400 up to where the note starts.
    for (int y = 6; y < 13; ++y)
        for (int i = 400; i < x; ++i) ink += px[static_cast<size_t>(y * 640 + i)] == 15;
    EXPECT_EQ(ink, 0) << note;
}

// The note of a failed save shows in the status line and marks it when it
// comes and when it goes: by a save that works, or with the turn.
TEST(HudSync, ASaveNoteComesAndGoes) {
    HudGame g;
    g.sync();
    g.take();
    // The error number picks the note's words: EISDIR reads "IS A DIRECTORY", and EACCES further
    // on reads "PERMISSION DENIED".
    toskavel_hud_note_save(g.hud.get(), TOSKAVEL_IO, EISDIR);
    expect_bar_note(g, "SAVE FAILED: IS A DIRECTORY");
    EXPECT_TRUE(covered(g.take(), 0, 0, 640, 20));
    toskavel_hud_note_save(g.hud.get(), TOSKAVEL_IO, EISDIR);  // the same again: nothing to redraw
    EXPECT_TRUE(nothing_marked(g.take()));
    toskavel_hud_note_save(g.hud.get(), TOSKAVEL_OK, 0);
    expect_bar_note(g, "");
    EXPECT_TRUE(covered(g.take(), 0, 0, 640, 20));
    toskavel_hud_note_save(g.hud.get(), TOSKAVEL_OK, 0);
    EXPECT_TRUE(nothing_marked(g.take()));
    // A new turn clears it, as it clears the refusals.
    toskavel_hud_note_save(g.hud.get(), TOSKAVEL_IO, EACCES);
    g.take();
    // A sync in the same turn keeps the note and reports no change.
    EXPECT_EQ(g.sync(), 0);  // the same turn keeps it
    expect_bar_note(g, "SAVE FAILED: PERMISSION DENIED");
    g.game().turn += 1;
    EXPECT_EQ(g.sync(), 1);
    expect_bar_note(g, "");
    EXPECT_TRUE(covered(g.take(), 0, 0, 640, 20));
}

// A save with nowhere to go says so in the caller's words, in the save
// note's place; a long text is cut to the note's 63 characters (of which
// the bar shows its 39), and "" or null takes the note away.
TEST(HudSync, ASaveWithNowhereToGoIsNoted) {
    HudGame g;
    g.sync();
    g.take();
    toskavel_hud_note_save_text(g.hud.get(), "NO SAVE FILE: START WITH --SAVE FILE");
    expect_bar_note(g, "NO SAVE FILE: START WITH --SAVE FILE");
    EXPECT_TRUE(covered(g.take(), 0, 0, 640, 20));
    toskavel_hud_note_save_text(g.hud.get(), "NO SAVE FILE: START WITH --SAVE FILE");
    EXPECT_TRUE(nothing_marked(g.take()));
    toskavel_hud_note_save_text(g.hud.get(), "");
    expect_bar_note(g, "");
    EXPECT_TRUE(covered(g.take(), 0, 0, 640, 20));
    // 100 characters: only the first 39 reach the bar, so the expected note is that prefix.
    const std::string longer(100, 'X');
    toskavel_hud_note_save_text(g.hud.get(), longer.c_str());
    expect_bar_note(g, longer.substr(0, 39));
    toskavel_hud_note_save_text(g.hud.get(), nullptr);
    expect_bar_note(g, "");
    // A null record must be ignored.
    toskavel_hud_note_save_text(nullptr, "ignored");
}

TEST(HudSync, ConquestOpensTheCityDialog) {
    HudGame g;
    ASSERT_GT(g.game().cities.count, 0);
    g.sync();
    // Side 1 takes city 0; the next sync must open the conquest dialog for side 1 with at least
    // three lines.
    ASSERT_EQ(toskavel_game_capture_city(&g.game(), 0, 1), TOSKAVEL_OK);
    EXPECT_EQ(g.sync(), 1);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_CITY_CONQUERED);
    EXPECT_EQ(g.hud->dialog_side, 1);
    EXPECT_GE(g.hud->conquered_view.line_count, 3);
    EXPECT_TRUE(covered(g.take(), 180, 130, 280, 170));
    // Anything but confirm or cancel leaves it; confirm acknowledges.
    EXPECT_EQ(g.apply(TOSKAVEL_HUD_ACTION_LEFT), TOSKAVEL_HUD_RESULT_NOTHING);
    EXPECT_EQ(g.apply(TOSKAVEL_HUD_ACTION_END_TURN), TOSKAVEL_HUD_RESULT_NOTHING);
    EXPECT_EQ(g.apply(TOSKAVEL_HUD_ACTION_CONFIRM), TOSKAVEL_HUD_RESULT_HANDLED);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
    // Confirming clears the session's pending conquest, so the next sync opens nothing.
    toskavel_pending_conquest pc{};
    EXPECT_EQ(toskavel_frontend_session_pending_conquest(g.fs.get(), &pc), 0);
    g.sync();
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
}

TEST(HudSelect, SelectionRules) {
    HudGame g;
    g.sync();
    // Stack a stands at (3, 2) with one unit. The stack at (4, 2) gets no unit and stays empty.
    const int32_t a = toskavel_stack_spawn(&g.game().stacks, 1, 3, 2, 0);
    ASSERT_GE(a, 0);
    toskavel_unit u{};
    ASSERT_EQ(toskavel_stack_add_unit(toskavel_stack_at(&g.game().stacks, a), u), TOSKAVEL_OK);
    const int32_t empty = toskavel_stack_spawn(&g.game().stacks, 1, 4, 2, 0);
    // With 16-pixel tiles and no scroll, tile (3, 2) covers x 48 and y 32, 16 on a side: the area
    // marked below.
    g.fs->map_view.tile = 16;
    g.fs->map_view.scroll_x = 0;
    g.fs->map_view.scroll_y = 0;
    g.take();
    // A stale path, so the test can show that selecting clears it.
    g.hud->path_count = 5;
    toskavel_hud_select_stack(g.hud.get(), g.fs.get(), static_cast<uint32_t>(a));
    EXPECT_EQ(g.hud->selected, a);
    EXPECT_EQ(g.hud->selected_x, 3);
    EXPECT_EQ(g.hud->path_count, 0);
    EXPECT_TRUE(covered(g.take(), 48, 32, 16, 16));
    // Selecting the stack already selected marks nothing.
    toskavel_hud_select_stack(g.hud.get(), g.fs.get(), static_cast<uint32_t>(a));
    EXPECT_TRUE(nothing_marked(g.take()));
    // An empty stack cannot be selected: the selection drops to -1 and the old tile is marked.
    toskavel_hud_select_stack(g.hud.get(), g.fs.get(), static_cast<uint32_t>(empty));
    EXPECT_EQ(g.hud->selected, -1);
    EXPECT_EQ(g.hud->selected_x, 0);
    EXPECT_TRUE(covered(g.take(), 48, 32, 16, 16));
    toskavel_hud_select_stack(g.hud.get(), g.fs.get(), static_cast<uint32_t>(a));
    // Index 600 names no stack, so the selection becomes -1.
    toskavel_hud_select_stack(g.hud.get(), g.fs.get(), 600);
    EXPECT_EQ(g.hud->selected, -1);
    // Without a session the index is taken as given.
    toskavel_hud_select_stack(g.hud.get(), nullptr, 77);
    EXPECT_EQ(g.hud->selected, 77);
}

}  // namespace
}  // namespace toskavel_test
