// The game view's clicks and taps (map, minimap, side panel with its save),
// the next stack and the starting stacks.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>

#include "engine/view/gameview.h"
#include "engine/start/run_config.h"
#include "lib/mechanics/fog.h"
#include "tests/engine/view/gameview_fixture.h"

namespace toskavel_test {
namespace {

struct ClickView : GameView {
    toskavel_run_config config{};
    using GameView::GameView;
    void start() {
        open();
        config.session = fs.get();
    }
    struct Outcome {
        int32_t action = -1;
        toskavel_status save = TOSKAVEL_INVALID;
    };
    Outcome click_at(int32_t x, int32_t y, int32_t tap = 0, int32_t blocked = 0, int32_t gate = 0, int32_t dialog = 0) {
        Outcome o;
        toskavel_gameview_click(nullptr, &config, hud.get(), &redraw, &layout, blocked, dialog, gate, tap, x, y,
                                &o.action, &o.save);
        return o;
    }
    Outcome click_tile(uint32_t tx, uint32_t ty, int32_t tap = 0, int32_t blocked = 0) {
        show(tx, ty);
        return click_at(px(tx), py(ty), tap, blocked);
    }
};

// ---- minimap and side panel ----

TEST(GameviewClick, TheMinimapCentresTheViewOnItsPoint) {
    ClickView v;  // 24 x 20 tiles of 48: the scroll is held to 0..656 and 0..552
    v.start();
    struct Case {
        int32_t x, y;
        int64_t want_x, want_y;
    };
    const Case cases[] = {
        // Column 50 * 24 / 100 = 12: 576 - 248 = 328; row 50 * 20 / 125 = 8: 384 - 204 = 180.
        {585, 54, 328, 180},
        // Column 99 * 24 / 100 = 23: 1104 - 248 = 856, held to 656; row 124 * 20 / 125 = 19:
        // 912 - 204 = 708, held to 552.
        {634, 128, 656, 552},
        // The corner: -248 and -204, held to 0.
        {535, 4, 0, 0},
        // Column 10 * 24 / 100 = 2: 96 - 248, held to 0; row 120 * 20 / 125 = 19.
        {545, 124, 0, 552},
    };
    for (const Case& c : cases) {
        const ClickView::Outcome o = v.click_at(c.x, c.y);
        EXPECT_EQ(o.action, 0);
        EXPECT_EQ(v.fs->map_view.scroll_x, c.want_x) << c.x << "," << c.y;
        EXPECT_EQ(v.fs->map_view.scroll_y, c.want_y) << c.x << "," << c.y;
        EXPECT_TRUE(v.fully_dirty());
    }
    // Just outside the minimap nothing scrolls.
    for (auto [x, y] : {std::pair{635, 54}, std::pair{585, 129}, std::pair{585, 3}}) {
        v.click_at(x, y);
        EXPECT_EQ(v.fs->map_view.scroll_x, 0);
        EXPECT_EQ(v.fs->map_view.scroll_y, 552);
    }
}

TEST(GameviewClick, SidePanelButtons) {
    ClickView v;
    v.start();
    const int32_t a = v.place(1, 3, 3, 1);
    const int32_t b = v.place(1, 10, 8, 1);
    v.select(a);
    struct Case {
        int32_t x, y, action;
    };
    const Case cases[] = {
        {611, 133, 10}, {637, 172, 10}, {566, 174, 10}, {599, 206, 10},  // end the turn
        {584, 133, 9},  {610, 152, 9},                                   // search
        {610, 153, 0},  {565, 190, 0},  {600, 190, 0},  {611, 173, 0},   // elsewhere: the next stack
    };
    for (const Case& c : cases) {
        const ClickView::Outcome o = v.click_at(c.x, c.y);
        EXPECT_EQ(o.action, c.action) << c.x << "," << c.y;
        EXPECT_EQ(o.save, TOSKAVEL_OK);
    }
    // Four clicks beside the buttons went from stack a to b and back twice.
    EXPECT_EQ(v.hud->selected, a);
    v.click_at(540, 300);
    EXPECT_EQ(v.hud->selected, b);
    EXPECT_TRUE(v.fully_dirty());
    // Without the chrome these points are the map's.
    v.layout = toskavel_gameview_layout{0, 0, 0, 640, 480};
    EXPECT_EQ(v.click_at(620, 150).action, 0);
}

TEST(GameviewClick, OfferPeaceSavesFirstAndReportsAFailedSave) {
    ClickView v;
    v.start();
    TempDir out;
    // No save path: only the action.
    ClickView::Outcome o = v.click_at(620, 220);
    EXPECT_EQ(o.action, TOSKAVEL_HUD_ACTION_OFFER_PEACE);
    EXPECT_EQ(o.save, TOSKAVEL_OK);
    const std::string good = (out / "game.sav").string();
    v.config.save_path = good.c_str();
    o = v.click_at(600, 239);
    EXPECT_EQ(o.action, TOSKAVEL_HUD_ACTION_OFFER_PEACE);
    EXPECT_EQ(o.save, TOSKAVEL_OK);
    const std::string bytes = read_file(out / "game.sav");
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), "TKSV");
    const std::string bad = (out / "missing" / "game.sav").string();
    v.config.save_path = bad.c_str();
    o = v.click_at(637, 207);
    EXPECT_EQ(o.action, TOSKAVEL_HUD_ACTION_OFFER_PEACE);
    EXPECT_NE(o.save, TOSKAVEL_OK);
    // The save status is optional.
    int32_t action = 0;
    toskavel_gameview_click(nullptr, &v.config, v.hud.get(), &v.redraw, &v.layout, 0, 0, 0, 0, 620, 220, &action);
    EXPECT_EQ(action, TOSKAVEL_HUD_ACTION_OFFER_PEACE);
}

// The button saves as F5 does, and without a save file says what F5 says.
TEST(GameviewClick, TheSaveButtonWithoutASaveFileSaysThereIsNone) {
    ClickView v;
    v.start();
    TempDir out;
    const std::string none = "NO SAVE FILE: START WITH --SAVE FILE";
    for (const char* path : {static_cast<const char*>(nullptr), ""}) {
        v.config.save_path = path;
        v.hud->save_note[0] = '\0';
        v.fully_dirty();
        const ClickView::Outcome o = v.click_at(620, 220);
        EXPECT_EQ(o.action, TOSKAVEL_HUD_ACTION_OFFER_PEACE);
        EXPECT_EQ(o.save, TOSKAVEL_OK);
        EXPECT_EQ(std::string(v.hud->save_note), none);
        toskavel_redraw_region r{};
        toskavel_redraw_take_region(&v.redraw, &r);
        EXPECT_TRUE(r.full || r.count > 0) << "the status line was not redrawn";
    }
    // With a save file the button saves; how that went is the caller's to
    // tell (the result), no note of a missing file.
    v.hud->save_note[0] = '\0';
    const std::string good = (out / "game.sav").string();
    v.config.save_path = good.c_str();
    EXPECT_EQ(v.click_at(620, 220).save, TOSKAVEL_OK);
    EXPECT_EQ(std::string(v.hud->save_note), "");
    // Clicks beside the button say nothing of saves.
    v.config.save_path = nullptr;
    v.click_at(540, 300);
    v.click_at(611, 140);
    EXPECT_EQ(std::string(v.hud->save_note), "");
}

// The button's save tells on the status line how it went, as F5's does: a
// failure its reason, a save that works nothing, also after a failure F5
// or the button itself noted.
TEST(GameviewClick, TheSaveButtonsSaveThatWorksClearsAFailuresNote) {
    ClickView v;
    v.start();
    TempDir out;
    // As the status line shows it, in capitals.
    const std::string failed = "SAVE FAILED: NO SUCH FILE OR DIRECTORY";
    const auto shown = [&] {
        std::string note = v.hud->save_note;
        for (char& c : note) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return note;
    };
    const std::string bad = (out / "missing" / "game.sav").string(), good = (out / "game.sav").string();
    v.config.save_path = bad.c_str();
    EXPECT_NE(v.click_at(620, 220).save, TOSKAVEL_OK);
    EXPECT_EQ(shown(), failed);
    v.config.save_path = good.c_str();
    for (const bool by_f5 : {false, true}) {
        SCOPED_TRACE(by_f5 ? "after F5 failed" : "after the button failed");
        if (by_f5) toskavel_hud_note_save(v.hud.get(), TOSKAVEL_IO, ENOENT);
        ASSERT_EQ(shown(), failed);
        v.fully_dirty();
        EXPECT_EQ(v.click_at(620, 220).save, TOSKAVEL_OK);
        EXPECT_EQ(read_file(out / "game.sav").substr(0, 4), "TKSV");
        EXPECT_EQ(std::string(v.hud->save_note), "");
        toskavel_redraw_region r{};
        toskavel_redraw_take_region(&v.redraw, &r);
        EXPECT_TRUE(r.full || r.count > 0) << "the status line was not redrawn";
        std::filesystem::remove(out / "game.sav");
    }
}

TEST(GameviewClick, TheGateConfirmsUnlessADialogIsOpen) {
    ClickView v;
    v.start();
    EXPECT_EQ(v.click_at(100, 100, 0, 1, 1, 0).action, TOSKAVEL_HUD_ACTION_CONFIRM);
    EXPECT_EQ(v.click_at(620, 150, 0, 1, 1, 1).action, TOSKAVEL_HUD_ACTION_END_TURN);
    // No session: nothing at all.
    v.config.session = nullptr;
    EXPECT_EQ(v.click_at(100, 100, 0, 1, 1, 0).action, 0);
    int32_t action = 5;
    toskavel_gameview_click(nullptr, nullptr, v.hud.get(), &v.redraw, &v.layout, 0, 0, 1, 0, 1, 1, &action);
    EXPECT_EQ(action, 0);
}

// ---- the map ----

TEST(GameviewClick, ClickingTheSelectedStacksTileCyclesItsStacks) {
    ClickView v;
    v.start();
    const int32_t a = v.place(1, 4, 4, 1);
    const int32_t b = v.place(1, 4, 4, 2);
    const int32_t c = v.place(1, 8, 3, 1);
    v.select(a);
    v.click_tile(4, 4);
    EXPECT_EQ(v.hud->selected, b);
    v.click_tile(4, 4);
    EXPECT_EQ(v.hud->selected, a);
    EXPECT_TRUE(v.fully_dirty());
    // Another own stack's tile selects it.
    v.click_tile(8, 3);
    EXPECT_EQ(v.hud->selected, c);
    // Alone on its tile, the selected stack hands over to the next one.
    v.click_tile(8, 3);
    EXPECT_EQ(v.hud->selected, a);
    EXPECT_EQ(v.stack(a).x, 4);
    EXPECT_EQ(v.stack(c).x, 8);
}

TEST(GameviewClick, ClickingTheSelectedStackOnAnUnsearchedRuinAsksForTheSearch) {
    ClickView v;
    v.ruins.push_back({4, 4});
    v.start();
    const int32_t a = v.place(1, 4, 4, 1);
    v.place(1, 8, 3, 1);
    v.select(a);
    EXPECT_EQ(v.click_tile(4, 4).action, TOSKAVEL_HUD_ACTION_SEARCH_RUIN);
    EXPECT_EQ(v.hud->selected, a);
}

TEST(GameviewClick, ASearchedRuinStaysSearchedThroughSaveAndLoad) {
    ClickView v;
    v.ruins.push_back({4, 4});
    v.start();
    const int32_t a = v.place(1, 4, 4, 3);
    v.select(a);
    ASSERT_EQ(v.click_tile(4, 4).action, TOSKAVEL_HUD_ACTION_SEARCH_RUIN);
    uint32_t result = 0;
    ASSERT_EQ(toskavel_hud_apply_action(v.hud.get(), v.fs.get(), TOSKAVEL_HUD_ACTION_SEARCH_RUIN, &result),
              TOSKAVEL_OK);
    ASSERT_EQ(v.hud->dialog, TOSKAVEL_HUD_MODAL_SEARCH_RUIN);
    ASSERT_EQ(toskavel_hud_apply_action(v.hud.get(), v.fs.get(), TOSKAVEL_HUD_ACTION_CONFIRM, &result), TOSKAVEL_OK);
    ASSERT_EQ(result, TOSKAVEL_HUD_RESULT_RUIN_SEARCHED);
    TempDir out;
    const std::string save = (out / "game.sav").string();
    ASSERT_EQ(toskavel_frontend_session_save_file(v.fs.get(), save.c_str()), TOSKAVEL_OK);

    // The saved game, opened again as --load and LOAD GAME open it.
    auto loaded = std::make_unique<toskavel_frontend_session>();
    const std::string folder = v.dir.str();
    toskavel_frontend_opts o{};
    o.scenario_dir = folder.c_str();
    o.load_path = save.c_str();
    o.tile_size = 48;
    ASSERT_EQ(toskavel_frontend_session_open(loaded.get(), &o), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_ruin_search_done(&loaded->ruins_searched, 0), 1);
    // A fresh stack on the ruin cannot search it again.
    toskavel_game& g = loaded->session.game;
    g.current_side = 1;
    const int32_t b = toskavel_stack_spawn(&g.stacks, 1, 4, 4, 0);
    ASSERT_GE(b, 0);
    ASSERT_EQ(toskavel_stack_add_unit(&g.stacks.slots[b], toskavel_unit{12, 12, kStrong, 0}), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_ruin_search_preview(&loaded->ruins_searched, loaded->scenario, &g, 1, static_cast<uint32_t>(b)),
              TOSKAVEL_RUIN_SEARCH_SEARCHED);
    toskavel_frontend_session_close(loaded.get());

    // A save without the section (as saves were before) loads as nothing
    // searched.
    toskavel_session_attach_ruins(&v.fs->session, nullptr);
    ASSERT_EQ(toskavel_frontend_session_save_file(v.fs.get(), save.c_str()), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_frontend_session_open(loaded.get(), &o), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_ruin_search_done(&loaded->ruins_searched, 0), 0);
    toskavel_frontend_session_close(loaded.get());
}

// A road on row 5 from column 2 to 12 (each step 1, the cheapest path unique).
struct RoadClick : ClickView {
    int32_t s = -1;
    RoadClick() {
        for (uint32_t x = 2; x <= 12; ++x) map.road(x, 5);
        start();
        s = place(1, 2, 5, 1);
        select(s);
    }
};

TEST(GameviewClick, ATapPreviewsAndASecondTapNearItsEndWalks) {
    RoadClick v;
    v.click_tile(6, 5, 1);
    EXPECT_EQ(v.stack(v.s).x, 2);
    ASSERT_EQ(v.hud->path_count, 5);
    EXPECT_EQ(v.hud->path_first, 1);
    EXPECT_EQ(v.hud->path_x[4], 6);
    EXPECT_TRUE(v.fully_dirty());
    v.click_tile(7, 4, 1);  // one tile off the end on both axes
    EXPECT_EQ(v.stack(v.s).x, 6);
    EXPECT_EQ(v.stack(v.s).y, 5);
    EXPECT_EQ(v.hud->path_count, 0);
    v.click_tile(10, 5, 1);
    ASSERT_EQ(v.hud->path_count, 5);
    v.click_tile(8, 5, 1);  // two tiles short of the end: a new preview
    EXPECT_EQ(v.stack(v.s).x, 6);
    ASSERT_EQ(v.hud->path_count, 3);
    EXPECT_EQ(v.hud->path_x[2], 8);
    EXPECT_EQ(v.hud->path_y[2], 5);
}

TEST(GameviewClick, AClickWalksAtOnceAndNothingHappensWhenBlocked) {
    RoadClick v;
    v.click_tile(5, 5, 0, 1);
    EXPECT_EQ(v.stack(v.s).x, 2);
    EXPECT_FALSE(v.fully_dirty());
    v.click_tile(5, 5);
    EXPECT_EQ(v.stack(v.s).x, 5);
    EXPECT_EQ(v.stack(v.s).units[0].move_left, 9);
    EXPECT_TRUE(v.fully_dirty());
    // Without a selected stack a click on an empty tile does nothing.
    v.select(-1);
    v.click_tile(8, 5);
    EXPECT_EQ(v.stack(v.s).x, 5);
    EXPECT_FALSE(v.fully_dirty());
}

TEST(GameviewClick, ATapOffTheMapClearsThePreview) {
    ClickView v(8, 6);  // 384 x 288 pixels inside a viewport of 496 x 408
    v.start();
    v.select(v.place(1, 1, 1, 1));
    v.click_tile(5, 2, 1);
    ASSERT_GE(v.hud->path_count, 2);
    EXPECT_TRUE(v.fully_dirty());
    v.click_at(16 + 460, 52 + 10, 1);  // column 9 of 8
    EXPECT_EQ(v.hud->path_count, 0);
    EXPECT_EQ(v.stack(v.hud->selected).x, 1);
    EXPECT_TRUE(v.fully_dirty());
}

// ---- next stack and starting stacks ----

TEST(GameviewNextStack, CyclesTheSidesStacksAndCentresOnThem) {
    GameView v;
    v.open();
    v.place(2, 1, 1, 1);
    const int32_t a = v.place(1, 10, 12, 1);
    v.place(1, 5, 5, 0);  // no units: never chosen
    const int32_t b = v.place(1, 3, 2, 1);
    toskavel_gameview_next_stack(v.fs.get(), v.hud.get());
    EXPECT_EQ(v.hud->selected, a);
    // 24 + 480 - 248 = 256 and 24 + 576 - 204 = 396.
    EXPECT_EQ(v.fs->map_view.scroll_x, 256);
    EXPECT_EQ(v.fs->map_view.scroll_y, 396);
    toskavel_gameview_next_stack(v.fs.get(), v.hud.get());
    EXPECT_EQ(v.hud->selected, b);
    // 24 + 144 - 248 and 24 + 96 - 204: both held to 0.
    EXPECT_EQ(v.fs->map_view.scroll_x, 0);
    EXPECT_EQ(v.fs->map_view.scroll_y, 0);
    toskavel_gameview_next_stack(v.fs.get(), v.hud.get());
    EXPECT_EQ(v.hud->selected, a);
    toskavel_gameview_next_stack(nullptr, v.hud.get());
    toskavel_gameview_next_stack(v.fs.get(), nullptr);
}

TEST(GameviewSeed, WithoutCitiesSideThreeStartsAtTwentyTwo) {
    GameView v(30, 30);
    v.open();
    for (int32_t side = 1; side <= 4; ++side) toskavel_fog_begin_turn(&v.game().fog, side);
    toskavel_gameview_seed_stacks(v.fs.get(), v.hud.get());
    for (int32_t side = 1; side <= 4; ++side) {
        SCOPED_TRACE(side);
        const toskavel_stack& s = v.stack(side - 1);
        ASSERT_EQ(s.in_use, 1u);
        EXPECT_EQ(s.owner, static_cast<uint32_t>(side));
        EXPECT_EQ(s.x, 4 * side + 10);
        EXPECT_EQ(s.y, 4 * side + 10);
        EXPECT_EQ(s.move_class, 0u);
        ASSERT_EQ(s.unit_count, 2);
        EXPECT_EQ(s.units[0].kind, side - 1);
        EXPECT_EQ(s.units[1].kind, side);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(s.units[k].move_left, 12);
            EXPECT_EQ(s.units[k].move_per_turn, 12);
            EXPECT_EQ(s.units[k].flag, 0);
        }
    }
    EXPECT_EQ(v.stack(4).in_use, 0u);
    const toskavel_fog& fog = v.game().fog;
    EXPECT_EQ(toskavel_fog_visible(&fog, 3, 27, 17), 1);
    EXPECT_EQ(toskavel_fog_visible(&fog, 3, 28, 22), 0);
    // Side 1's stack is selected and centred: 24 + 672 - 248, 24 + 672 - 204.
    EXPECT_EQ(v.hud->selected, 0);
    EXPECT_EQ(v.fs->map_view.scroll_x, 448);
    EXPECT_EQ(v.fs->map_view.scroll_y, 492);
    EXPECT_EQ(v.hud->synced, 1u);
}

TEST(GameviewSeed, OnASmallMapTheFixedTileIsHeldInside) {
    GameView v(12, 10);
    v.open();
    toskavel_gameview_seed_stacks(v.fs.get(), v.hud.get());
    for (int32_t side = 1; side <= 4; ++side) {
        const toskavel_stack& s = v.stack(side - 1);
        ASSERT_EQ(s.in_use, 1u) << side;
        EXPECT_EQ(s.x, 11);
        EXPECT_EQ(s.y, 9);
    }
}

TEST(GameviewSeed, CitiesGiveTheStartAndNeutralOrPickedCitiesChangeHands) {
    GameView v;
    v.cities.push_back(city("Free", 5, 5, 0));
    v.cities.push_back(city("One", 3, 3, 1));
    v.cities.push_back(city("Four", 15, 15, 4));
    v.open();
    toskavel_gameview_seed_stacks(v.fs.get(), v.hud.get());
    // Side 1 at its city; side 2 takes the neutral city; side 3 finds none
    // left and takes city (3 - 1) mod 3 = 2; side 4, now without a city,
    // takes city (4 - 1) mod 3 = 0.
    const std::pair<uint16_t, uint16_t> want[4] = {{3, 3}, {5, 5}, {15, 15}, {5, 5}};
    for (int32_t side = 1; side <= 4; ++side) {
        const toskavel_stack& s = v.stack(side - 1);
        EXPECT_EQ(s.owner, static_cast<uint32_t>(side));
        EXPECT_EQ(s.x, want[side - 1].first) << side;
        EXPECT_EQ(s.y, want[side - 1].second) << side;
    }
    EXPECT_EQ(v.game().cities.cities[0].owner, 4u);
    EXPECT_EQ(v.game().cities.cities[1].owner, 1u);
    EXPECT_EQ(v.game().cities.cities[2].owner, 3u);
}

// A turn that begins for a side without an army (its last one lost) shows
// none: the stack another side left selected is not its to see or move.
TEST(GameviewSeed, ASideWithoutAnArmySelectsNothing) {
    struct Case {
        int32_t turn;
        uint32_t ai_mask;  // 0: two people at the machine
    };
    for (const Case c : {Case{3, 0u}, Case{8, 0x1Cu}}) {
        SCOPED_TRACE(c.turn);
        GameView v;
        v.open();
        v.fs->ai_mask = c.ai_mask;
        v.game().turn = c.turn;
        v.game().current_side = 2;
        const int32_t theirs = v.place(2, 8, 1, 2, 8);
        v.select(theirs);
        v.game().current_side = 1;
        v.fully_dirty();
        toskavel_gameview_seed_stacks(v.fs.get(), v.hud.get());
        EXPECT_EQ(v.hud->selected, -1);
        EXPECT_EQ(v.stack(theirs).in_use, 1u) << "the other side's stack is untouched";
        // Its tile is redrawn without the selection's marks.
        toskavel_redraw_region r{};
        toskavel_redraw_take_region(&v.redraw, &r);
        EXPECT_TRUE(r.full || r.count > 0);
        // The same side with an army of its own selects it.
        const int32_t mine = v.place(1, 3, 3, 1);
        toskavel_gameview_seed_stacks(v.fs.get(), v.hud.get());
        EXPECT_EQ(v.hud->selected, mine);
    }
}

TEST(GameviewSeed, OnlyYoungGamesLiveSidesWithoutAnArmyAndWhileThePoolHasRoom) {
    {
        GameView v;
        v.open();
        v.game().turn = 2;
        toskavel_gameview_seed_stacks(v.fs.get(), v.hud.get());
        EXPECT_EQ(v.stack(0).in_use, 0u);
    }
    {
        GameView v;
        v.open();
        const int32_t army = v.place(2, 1, 1, 1);
        const int32_t empty = v.place(3, 2, 2, 0);
        v.game().sides[4].alive = 0;
        toskavel_gameview_seed_stacks(v.fs.get(), v.hud.get());
        int32_t per_side[5] = {};
        for (const toskavel_stack& s : v.game().stacks.slots)
            if (s.in_use) ++per_side[s.owner];
        EXPECT_EQ(per_side[1], 1);
        EXPECT_EQ(per_side[2], 1);  // only its own
        EXPECT_EQ(per_side[3], 2);  // an empty stack is no army
        EXPECT_EQ(per_side[4], 0);  // dead
        EXPECT_EQ(v.stack(army).x, 1);
        EXPECT_EQ(v.stack(empty).unit_count, 0);
    }
    GameView v;
    v.open();
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i)
        ASSERT_GE(toskavel_stack_spawn(&v.game().stacks, 0, 0, 0, 0), 0);
    toskavel_gameview_seed_stacks(v.fs.get(), v.hud.get());
    for (const toskavel_stack& s : v.game().stacks.slots) EXPECT_EQ(s.owner, 0u);
    EXPECT_EQ(v.hud->selected, -1);
    toskavel_gameview_seed_stacks(nullptr, v.hud.get());
}

}  // namespace
}  // namespace toskavel_test
