// LOAD GAME in the menus' event loop under SDL's dummy video driver on the
// sample data root, driven by pushed SDL events as a person's keys, when the
// save the load screen offered has changed before LOAD: what the frame
// shows, what standard error got, and that a named pipe put in the save's
// place is never opened.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/sdl/menus/menus.h"
#include "engine/sdl/view/shell_services.h"
#include "engine/start/run_config.h"
#include "lib/draw/fb.h"
#include "lib/frontend/frontend_session.h"
#include "lib/session/seats.h"
#include "tests/engine/sdl/sdl_fixture.h"
#include "tests/engine/sdl/menus/menus_fixture.h"
#include "tests/engine/sdl/shell_fixture.h"
#include "tests/sample/sample_root.h"
#include "tests/support/files.h"

namespace {

using toskavel_test::ScopedEnv;
using toskavel_test::TempDir;
using toskavel_test::WhenReady;

using Shell = toskavel_test::ShellWindow;

class MenusLoad : public toskavel_test::MenusLoop {};

// The line of 5 x 7 capitals centred on x = 320 at row y reads `text` in
// `colour`: every pixel of its glyphs in it, no other pixel of their cells.
bool line_shown(const Shell& screen, int y, const std::string& text, uint32_t colour) {
    const int x0 = 320 - (6 * int(text.size()) - 1) / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = toskavel_hud_font_glyph(uint8_t(text[i]));
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 6; ++c) {
                if (i + 1 == text.size() && c == 5) continue;
                const bool ink = c < 5 && (rows[r] & (0x10 >> c)) != 0;
                if ((screen.rgb(x0 + 6 * int(i) + c, y + r) == colour) != ink) return false;
            }
    }
    return true;
}

// The good save the load screen offered, changed before Return on LOAD:
// gone, or a folder or a named pipe in its place, it is told in one line on
// standard error and at the foot of the screen, as the screen tells such a
// path when it opens (a file gone too); a garbage file in its place is
// told by the load, below the path. The pipe is never opened. The menus go
// on: Return (BACK on the screen without a save; Escape after a refused
// load) goes back to the main menu, where Escape ends them.
TEST_F(MenusLoad, TellsWhyTheSaveItOfferedHasChanged) {
    namespace fs = std::filesystem;
    const std::string good = toskavel_test::read_file(save_of("Vale"));
    const struct {
        const char* change;
        const char* why;
        std::string shown;  // at the foot, or (a load refused) below the path
    } cases[] = {
        {"removed", "No such file or directory", "CANNOT LOAD SAVED GAME 'KEPT.SAV': NO SUCH FILE OR DIRECTORY"},
        {"folder", "not a regular file", "CANNOT LOAD SAVED GAME 'KEPT.SAV': NOT A REGULAR FILE"},
        {"pipe", "not a regular file", "CANNOT LOAD SAVED GAME 'KEPT.SAV': NOT A REGULAR FILE"},
        {"garbage", "not a saved game, or a damaged one",
         "CANNOT LOAD THIS SAVED GAME: THE FILE IS DAMAGED OR NO SAVED GAME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const std::string change = c.change;
        const fs::path d = dir_.path() / change;
        const std::string save = (d / "kept.sav").string();
        toskavel_test::write_file(save, good);
        const fs::path pipe = d / "pipe";
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        toskavel_test::OpenWatch watch(pipe);
        if (change == "pipe" && !watch.why().empty()) GTEST_SKIP() << watch.why();
        config_.setup_save_path = save.c_str();
        started_ = -1;
        const bool refused = change == "garbage";
        const int row = refused ? 246 : 467;
        // The frame is the last case's until this case's loop draws: it is
        // cleared, and the reason is looked for once the save has changed.
        std::fill(screen_.pixels.begin(), screen_.pixels.end(), uint8_t{0});
        std::atomic<bool> changed{false}, told{false}, fell_back{false};
        for (SDL_Keycode k : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}) push_key(k);
        testing::internal::CaptureStderr();
        {
            const WhenReady offered([&] { return heading_shown(); },
                                    [&] {
                                        if (change != "garbage") fs::remove(save);
                                        if (change == "folder") fs::create_directory(save);
                                        if (change == "pipe") fs::rename(pipe, save);
                                        if (change == "garbage") toskavel_test::write_file(save, std::string(200, 'x'));
                                        changed = true;
                                        push_key(SDLK_RETURN);
                                    });
            // Its act comes after 30 s all the same: `told` is what was seen.
            const WhenReady shown(
                [&] {
                    told = changed && line_shown(screen_, row, c.shown, kLightGold);
                    return told.load();
                },
                [&] {
                    toskavel_test::keep_shot(screen_, "offered-" + change);
                    push_key(refused ? SDLK_ESCAPE : SDLK_RETURN);
                    push_key(SDLK_ESCAPE);
                });
            const WhenReady fallback([] { return false; },
                                     [&] {
                                         fell_back = true;
                                         push_quit();
                                     },
                                     60000);
            EXPECT_EQ(run(), 0);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        EXPECT_TRUE(told) << "never shown: " << c.shown;
        EXPECT_FALSE(fell_back) << "the menus did not end on Escape";
        EXPECT_EQ(err, "toskavel: cannot load saved game '" + save + "': " + c.why + "\n");
        EXPECT_EQ(started_, 0);
        EXPECT_FALSE(fs_.open);
        EXPECT_EQ(watch.opens(), 0) << "the pipe was opened";
    }
}

}  // namespace
