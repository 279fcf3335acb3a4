// Starting stacks in the sample's Vale, played by people at one machine as
// the shell plays it: the first frame gives each side that begins without
// an army its two units, and every turn end after that gives none, also to
// a side whose only army was destroyed in the first round.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "engine/view/gameview.h"
#include "lib/draw/redraw.h"
#include "lib/frontend/frontend_session.h"
#include "lib/frontend/hud.h"
#include "lib/mechanics/fog.h"
#include "lib/mechanics/stack.h"
#include "lib/session/newgame_setup.h"
#include "lib/session/seats.h"
#include "tests/engine/view/gameview_fixture.h"
#include "tests/sample/sample_root.h"
#include "tests/support/files.h"
#include "tests/support/save_bytes.h"
#include "tests/support/started_game.h"

namespace toskavel_test {
namespace {

std::string vale() { return (shared_sample_root() / "Scenario" / "Vale").string(); }

// Vale opened without a data root, seed 7; `load` (nullable) names a save.
toskavel_frontend_opts vale_opts(const std::string& folder, const char* load = nullptr) {
    toskavel_frontend_opts o{};
    o.scenario_dir = folder.c_str();
    o.seed = 7;
    o.start_gold = 100;
    o.load_path = load;
    o.ai_mask_given = 1;
    o.ai_mask = 0;
    return o;
}

// Where Vale's sides begin: the tile of each side's first city (Aldmoor,
// Brenn, Carrowby, Dunmere).
constexpr std::array<std::array<uint16_t, 2>, 4> kStart = {{{2, 1}, {13, 1}, {3, 12}, {14, 10}}};

int32_t armies_of(const toskavel_game& g, uint32_t side) {
    int32_t n = 0;
    for (const toskavel_stack& s : g.stacks.slots)
        if (s.in_use && s.unit_count > 0 && s.owner == side) ++n;
    return n;
}

int32_t army_of(const toskavel_game& g, uint32_t side) {
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack& s = g.stacks.slots[i];
        if (s.in_use && s.unit_count > 0 && s.owner == side) return static_cast<int32_t>(i);
    }
    return -1;
}

// Vale opened for four people: hot-seat from the setup screen, or without
// seats and no computer side (`--ai-sides none`).
struct PeopleAtOneMachine {
    StartedGame game;
    std::string folder = vale();
    std::unique_ptr<toskavel_hud> hud = std::make_unique<toskavel_hud>();
    toskavel_redraw redraw{};

    explicit PeopleAtOneMachine(bool hotseat) {
        if (hotseat) {
            toskavel_newgame_setup setup{};
            choose_sides(folder, {TOSKAVEL_SLOT_HUMAN, TOSKAVEL_SLOT_HUMAN, TOSKAVEL_SLOT_HUMAN, TOSKAVEL_SLOT_HUMAN},
                         &setup);
            start_game(&game, folder, setup, 7);
        } else {
            const toskavel_frontend_opts o = vale_opts(folder);
            EXPECT_EQ(toskavel_frontend_session_open(game.fs.get(), &o), TOSKAVEL_OK);
        }
        const toskavel_redraw_config rc{640, 480, 0};
        toskavel_redraw_init(&redraw, &rc);
        toskavel_hud_config config{};
        config.redraw = &redraw;
        toskavel_hud_init(hud.get(), &config);
        toskavel_frontend_session_set_viewport(fs(), 496, 408);
    }
    ~PeopleAtOneMachine() { toskavel_frontend_session_close(game.fs.get()); }
    toskavel_frontend_session* fs() { return game.fs.get(); }
    toskavel_game& g() { return game.fs->session.game; }
    // What the shell does on its first frame.
    void first_frame() {
        toskavel_gameview_auto_confirm(fs(), hud.get());
        toskavel_gameview_seed_stacks(fs(), hud.get());
    }
    // The person at the machine takes it (the hand-over banner) and ends the
    // turn as the shell ends it; the next person takes the machine.
    void end_turn() {
        while (toskavel_frontend_session_confirm(fs())) {}
        toskavel_frontend_session_end_turn(fs());
        toskavel_gameview_auto_confirm(fs(), hud.get());
        toskavel_gameview_seed_stacks(fs(), hud.get());
        while (toskavel_frontend_session_confirm(fs())) {}
    }
};

TEST(GameviewStartStacks, ASideThatLostItsArmyInTheFirstRoundGetsNoNewOne) {
    for (const bool hotseat : {true, false}) {
        SCOPED_TRACE(hotseat ? "hot-seat" : "no seats");
        PeopleAtOneMachine v(hotseat);
        v.first_frame();
        ASSERT_EQ(v.g().turn, 1);
        ASSERT_EQ(v.g().current_side, 1);
        for (uint32_t side = 1; side <= 4; ++side) ASSERT_EQ(armies_of(v.g(), side), 1) << side;
        v.end_turn();
        ASSERT_EQ(v.g().current_side, 2);

        // Marrak's army at Brenn meets Hollin's on the road beside it and
        // destroys it: Hollin's two units enter the battle already dead.
        v.g().combat_unit = certain_battles;
        toskavel_stack& hollin = v.g().stacks.slots[army_of(v.g(), 1)];
        toskavel_stack_set_pos(&hollin, 12, 1);
        for (int32_t k = 0; k < hollin.unit_count; ++k) hollin.units[k].kind = kDead;
        const int32_t marrak = army_of(v.g(), 2);
        ASSERT_EQ(v.g().stacks.slots[marrak].x, 13);
        v.hud->selected = marrak;
        toskavel_gameview_step(v.fs(), v.hud.get(), &v.redraw, -1, 0);
        ASSERT_EQ(armies_of(v.g(), 1), 0) << "Hollin's army stands";
        ASSERT_EQ(v.g().sides[1].alive, 1u) << "Hollin still holds Aldmoor";

        // Marrak ends the turn in round 1: Ysolde moves next, and Hollin
        // has no army, at Aldmoor or anywhere.
        v.end_turn();
        ASSERT_EQ(v.g().turn, 1);
        ASSERT_EQ(v.g().current_side, 3);
        EXPECT_EQ(armies_of(v.g(), 1), 0) << "Hollin was given a new army";
        for (uint32_t side = 2; side <= 4; ++side) EXPECT_EQ(armies_of(v.g(), side), 1) << side;
        // Nor later in the round, nor on Hollin's own turn of round 2.
        v.end_turn();
        v.end_turn();
        ASSERT_EQ(v.g().turn, 2);
        ASSERT_EQ(v.g().current_side, 1);
        EXPECT_EQ(armies_of(v.g(), 1), 0);
        EXPECT_EQ(v.hud->selected, -1);
    }
}

// The first frame of a new game gives what it always gave: each side's two
// units (army kinds side - 1 and side, 12 move points of 12) at its first
// city, its fog cleared five tiles round, the side to move's army selected;
// a second look at the same first round gives nothing more.
TEST(GameviewStartStacks, ANewGameGetsItsStartingStacksOnce) {
    for (const bool hotseat : {true, false}) {
        SCOPED_TRACE(hotseat ? "hot-seat" : "no seats");
        PeopleAtOneMachine v(hotseat);
        toskavel_stack_pool_init(&v.g().stacks);
        // Six tiles east of each start: outside the square its army clears.
        std::array<int32_t, 4> beyond{};
        for (uint32_t side = 1; side <= 4; ++side)
            beyond[side - 1] = toskavel_fog_explored(&v.g().fog, static_cast<int32_t>(side), kStart[side - 1][0] + 6u,
                                                     kStart[side - 1][1]);
        v.first_frame();
        const auto w = static_cast<int32_t>(v.g().fog.width), h = static_cast<int32_t>(v.g().fog.height);
        for (uint32_t side = 1; side <= 4; ++side) {
            SCOPED_TRACE(side);
            const int32_t i = army_of(v.g(), side);
            ASSERT_EQ(i, static_cast<int32_t>(side - 1)) << "spawned in side order";
            const toskavel_stack& s = v.g().stacks.slots[i];
            EXPECT_EQ(s.x, kStart[side - 1][0]);
            EXPECT_EQ(s.y, kStart[side - 1][1]);
            EXPECT_EQ(s.move_class, 0u);
            ASSERT_EQ(s.unit_count, 2);
            for (int k = 0; k < 2; ++k) {
                EXPECT_EQ(s.units[k].kind, side - 1 + k);
                EXPECT_EQ(s.units[k].move_left, 12);
                EXPECT_EQ(s.units[k].move_per_turn, 12);
                EXPECT_EQ(s.units[k].flag, 0);
            }
            const toskavel_fog& fog = v.g().fog;
            const int32_t x = s.x, y = s.y, me = static_cast<int32_t>(side);
            for (int32_t ty = std::max(y - 5, 0); ty <= std::min(y + 5, h - 1); ++ty)
                for (int32_t tx = std::max(x - 5, 0); tx <= std::min(x + 5, w - 1); ++tx)
                    ASSERT_EQ(toskavel_fog_explored(&fog, me, tx, ty), 1) << tx << "," << ty;
            EXPECT_EQ(toskavel_fog_explored(&fog, me, x + 6, y), beyond[side - 1]);
        }
        EXPECT_EQ(v.hud->selected, 0);
        // Hollin's army is disbanded before any turn ends: the same round
        // goes on without a new one.
        toskavel_stack_pool_init(&v.g().stacks);
        v.first_frame();
        for (uint32_t side = 1; side <= 4; ++side) EXPECT_EQ(armies_of(v.g(), side), 0) << side;
    }
}

// Saves of Vale in which Tarn (side 4) has no army, opened as the window
// opens them: a first frame gives Tarn an army only where the save says its
// starting armies were still to be given, or (a save from before it said
// so) where it stands in the first round, as such saves were always read.
TEST(GameviewStartStacks, ALoadedGameGetsNoArmyBeyondWhatItsSaveSays) {
    TempDir t;
    const std::string saved = (t / "tarn.sav").string();
    {
        PeopleAtOneMachine v(false);
        v.first_frame();
        for (int k = 0; k < 3; ++k) v.end_turn();
        ASSERT_EQ(v.g().turn, 1);
        ASSERT_EQ(v.g().current_side, 4);
        toskavel_stack_free(&v.g().stacks, static_cast<uint32_t>(army_of(v.g(), 4)));
        ASSERT_EQ(toskavel_frontend_session_save_file(v.fs(), saved.c_str()), TOSKAVEL_OK);
        // The same game in Tarn's turn of round 2.
        v.g().turn = 2;
        ASSERT_EQ(toskavel_frontend_session_save_file(v.fs(), (t / "round2.sav").string().c_str()), TOSKAVEL_OK);
    }
    const std::string tool = (t / "tool.sav").string();
    const ToolRun r = run_tool("toskavel-scn", {vale(), "--turns", "3", "--diplomacy", "--save", tool});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto earlier = [&](const std::string& from, const char* name) {
        const std::string path = (t / name).string();
        write_file(path, without_section(read_file(from), 12));
        return path;
    };
    const struct {
        const char* what;
        std::string path;
        int32_t tarn;  // Tarn's armies after the first frame
        int32_t all;   // every side's
    } cases[] = {
        {"the window's save", saved, 0, 3},
        {"the window's save of round 2", (t / "round2.sav").string(), 0, 3},
        {"toskavel-scn's save", tool, 0, 0},
        {"an earlier save", earlier(saved, "earlier.sav"), 1, 4},
        {"an earlier save of round 2", earlier((t / "round2.sav").string(), "earlier2.sav"), 0, 3},
        {"an earlier toskavel-scn save", earlier(tool, "earlier-tool.sav"), 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = vale();
        const toskavel_frontend_opts o = vale_opts(folder, c.path.c_str());
        auto fs = std::make_unique<toskavel_frontend_session>();
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
        const toskavel_game& g = fs->session.game;
        EXPECT_EQ(g.current_side, 4);
        toskavel_gameview_seed_stacks(fs.get(), nullptr);
        EXPECT_EQ(armies_of(g, 4), c.tarn);
        int32_t all = 0;
        for (uint32_t side = 1; side <= 4; ++side) all += armies_of(g, side);
        EXPECT_EQ(all, c.all);
        toskavel_frontend_session_close(fs.get());
    }
}

}  // namespace
}  // namespace toskavel_test
