// The menus' event loop as its tests run it: SDL's dummy video driver with
// controllers, the sample data root written once for a test program, a
// cache and state folder of each test's own (so no random map or kept
// line-up reaches the person's), and keys pushed into SDL's queue.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/sdl/menus/menus.h"
#include "engine/sdl/view/shell_services.h"
#include "engine/start/run_config.h"
#include "lib/frontend/frontend_session.h"
#include "lib/session/seats.h"
#include "tests/engine/sdl/sdl_fixture.h"
#include "tests/engine/sdl/shell_fixture.h"
#include "tests/sample/sample_root.h"
#include "tests/support/files.h"

namespace toskavel_test {

// TOSKAVEL_KEEP_SHOTS=DIR keeps the frame as NAME.ppm, to be looked at.
inline void keep_shot(const ShellWindow& screen, const std::string& name) {
    const char* keep = std::getenv("TOSKAVEL_KEEP_SHOTS");
    if (!keep) return;
    std::string ppm = "P6\n640 480\n255\n";
    for (int j = 0; j < 480; ++j)
        for (int i = 0; i < 640; ++i) {
            const uint32_t c = screen.rgb(i, j);
            ppm += {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
        }
    write_file(std::filesystem::path(keep) / (name + ".ppm"), ppm);
}

class MenusLoop : public SdlPadTest {
  protected:
    // The load screen's heading and messages are drawn in it, and nothing
    // else on their rows is.
    static constexpr uint32_t kLightGold = 0xFFF5AF;

    static void SetUpTestSuite() {
        SdlPadTest::SetUpTestSuite();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
        root_dir_ = new TempDir;
        write_sample_root(root_dir_->path() / "root", root_dir_->path() / "MANIFEST");
    }
    static void TearDownTestSuite() {
        delete root_dir_;
        root_dir_ = nullptr;
        SdlPadTest::TearDownTestSuite();
    }
    void SetUp() override {
        SdlPadTest::SetUp();
        cache_ = std::make_unique<ScopedEnv>("XDG_CACHE_HOME", (dir_.path() / "cache").c_str());
        state_ = std::make_unique<ScopedEnv>("XDG_STATE_HOME", (dir_.path() / "state").c_str());
        toskavel_shell_input* in = toskavel_shell_input_state();
        in->pointer = toskavel_stick_pointer{320.0f, 240.0f, 320, 240, 0, 0};
        in->last_touch_ms = 0;
        in->motion_seen = 1;
        root_ = (root_dir_->path() / "root").string();
        config_.data_root = root_.c_str();
        config_.seed = 1;
        config_.start_gold = 100;
    }
    void TearDown() override {
        toskavel_frontend_session_close(&fs_);
        toskavel_pads_close();
        SdlPadTest::TearDown();
    }

    int32_t run() {
        dir_buf_.assign(512, '\0');
        return toskavel_frontend_menu_run(&screen_.shell, &config_, &fs_, seats_.get(), &started_, dir_buf_.data(),
                                          dir_buf_.size());
    }
    static void push_key(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    static void push_quit() { quit_event(); }
    // The load screen announces the save as ready to resume: its heading's
    // rows, light gold, inside the panel.
    bool heading_shown() const {
        for (int y = 190; y < 197; ++y)
            for (int x = 97; x < 543; ++x)
                if (screen_.rgb(x, y) == kLightGold) return true;
        return false;
    }
    // The setup screen has prefilled the caller's seats: it runs.
    bool setup_screen_up() const { return seats_->side_count != 0; }
    // A good save of the sample's scenario, "game.sav" in the test's folder.
    std::string save_of(const char* scenario) {
        auto fs = std::make_unique<toskavel_frontend_session>();
        toskavel_frontend_opts o{};
        const std::string dir = root_ + "/Scenario/" + scenario;
        o.scenario_dir = dir.c_str();
        o.seed = 3;
        o.start_gold = 100;
        EXPECT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
        const std::string path = (dir_.path() / "game.sav").string();
        EXPECT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
        toskavel_frontend_session_close(fs.get());
        return path;
    }

    static inline TempDir* root_dir_ = nullptr;
    std::string root_;
    ShellWindow screen_;
    toskavel_run_config config_{};
    toskavel_frontend_session fs_;
    std::unique_ptr<toskavel_seats> seats_ = std::make_unique<toskavel_seats>();
    int32_t started_ = -1;
    std::vector<char> dir_buf_;
    std::unique_ptr<ScopedEnv> cache_, state_;
};

}  // namespace toskavel_test
