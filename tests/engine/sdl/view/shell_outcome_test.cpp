// What a HUD action changes reaches the screen: in the engine's window under
// Xvfb, after a ruin search and after a bribe the window is compared with
// the picture the game draws from scratch once the window is unmapped and
// mapped again (which redraws the whole frame).
#include <memory>
#include <string>
#include <thread>

#include "lib/frontend/frontend_session.h"
#include "lib/mechanics/stack.h"
#include "tests/engine/sdl/view/shell_window_fixture.h"

namespace {

using namespace toskavel_shell_window;

// Vale saved on side 1's first turn with its only stack on the ruin Old
// Henge at (6, 9).
void write_ruin_save(const std::string& vale, const std::string& path) {
    auto fs = std::make_unique<toskavel_frontend_session>();
    toskavel_frontend_opts o{};
    o.scenario_dir = vale.c_str();
    o.seed = 7;
    o.ai_mask_given = 1;
    o.ai_mask = 0x1C;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
    toskavel_game& g = fs->session.game;
    toskavel_stack_pool_init(&g.stacks);
    g.current_side = 1;
    const int32_t s = toskavel_stack_spawn(&g.stacks, 1, 6, 9, 0);
    ASSERT_EQ(s, 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(toskavel_stack_add_unit(&g.stacks.slots[s], {12, 12, 0, 0}), TOSKAVEL_OK);
    g.sides[1].gold = 5000;  // enough for any bribe
    ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
    toskavel_frontend_session_close(fs.get());
}

class ShellOutcome : public ShellWindow {
  protected:
    // The window as it stands, and as the game draws it whole.
    void expect_whole(const std::string& name) {
        const Shot shown = settled();
        x_->x("xdotool windowunmap --sync " + id_ + " windowmap --sync " + id_);
        const Shot fresh = settled();
        save(shown, name + "-shown");
        save(fresh, name + "-fresh");
        ASSERT_EQ(shown.width, fresh.width);
        ASSERT_EQ(shown.height, fresh.height);
        EXPECT_EQ(changed(shown, fresh, 0, 0, 640, 480), 0) << name << ": the window kept a stale picture";
    }
};

TEST_F(ShellOutcome, TheWindowShowsWhatEachOutcomeChanged) {
    const std::string save_path = (dir_ / "ruin.sav").string();
    write_ruin_save(vale(), save_path);
    const std::string end_path = (dir_ / "end.sav").string();
    start({"--load", save_path, "--save", end_path});
    first_frame();
    const Shot before = settled();
    // The selected stack stands on its unsearched ruin (the view centred on
    // it: tile (6, 9) at frame (240..287, 232..279)): "s" asks for the
    // search, Return searches. Keys alone, as a keyboard player does it.
    x_->key(id_, "s");
    x_->key(id_, "Return");
    expect_whole("search");
    EXPECT_GT(changed(before, settled(), 240, 232, 48, 48), 0) << "the ruin looks as before";
    // A bribe paid: "b" opens the dialog, Return pays.
    x_->key(id_, "b");
    x_->key(id_, "Return");
    expect_whole("bribe");
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);

    // The search did happen.
    auto fs = std::make_unique<toskavel_frontend_session>();
    toskavel_frontend_opts o{};
    const std::string folder = vale();
    o.scenario_dir = folder.c_str();
    o.load_path = end_path.c_str();
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_ruin_search_done(&fs->ruins_searched, 0), 1);
    EXPECT_LT(fs->session.game.sides[1].gold, 5000);
    toskavel_frontend_session_close(fs.get());
}

}  // namespace
