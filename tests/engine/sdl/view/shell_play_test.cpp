// A turn played in the engine's window under Xvfb: the pointer and the way
// shown under it, a click's walk, an arrow's step, edge scrolling to the
// right and down, and the end of the turn with the computer playing.
#include "tests/engine/sdl/view/shell_window_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

using namespace toskavel_shell_window;

TEST_F(ShellWindow, PointerFollowsTheMouseAndTheMapScrollsAtEveryEdge) {
    start({});
    first_frame();
    const Shot rest = settled();
    // The pointer over the map at frame (250, 300). The sample's cursor
    // sheet is too small for the sprites, so the HUD draws its cross: nine
    // pixels each way through the point, in one colour.
    glide(2 * 250 + 1, 2 * 300 + 1);
    auto cross = [&](const Shot& s) {
        const Rgb c = frame_px(s, 250, 300);
        for (const auto& [dx, dy] : {std::pair{-4, 0}, std::pair{4, 0}, std::pair{0, -4}, std::pair{0, 4}})
            if (frame_px(s, 250 + dx, 300 + dy) != c) return false;
        return c != frame_px(rest, 250, 300);
    };
    auto pointed = grab_until([&] { return grab(); }, cross, std::chrono::seconds(10));
    if (pointed) save(*pointed, "pointer");
    ASSERT_TRUE(pointed && cross(*pointed)) << diagnose(*x_, game_);

    // Rest on the map's right edge (frame x 509 of the map's 16..511): the
    // map scrolls right, the chrome stays. Then the bottom edge.
    for (const auto& [px, py, name] : {std::tuple{509, 250, "right"}, std::tuple{250, 457, "bottom"}}) {
        SCOPED_TRACE(name);
        // Any key hides the shown (and animated) pointer.
        x_->key(id_, "h");
        const Shot before = settled();
        glide(2 * px + 1, 2 * py + 1);
        grab_until([&] { return grab(); },
                   [&](const Shot& s) { return changed(before, s, 16, 52, 496, 408) > 496 * 408 / 4; });
        glide(2 * 580 + 1, 2 * 470 + 1);  // off the map: scrolling stops
        x_->key(id_, "h");
        const Shot after = settled();
        save(after, std::string("scrolled-") + name);
        EXPECT_GT(changed(before, after, 16, 52, 496, 408), 496 * 408 / 4) << "the map did not scroll";
        EXPECT_EQ(changed(before, after, 0, 0, 528, 14), 0) << "the top border moved";
    }
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

// Frame rectangle of map tile (tx, ty) while the map is not scrolled.
struct Tile {
    int x, y;
};
Tile tile(int tx, int ty) { return {16 + 48 * tx, 52 + 48 * ty}; }

TEST_F(ShellWindow, PlayedWithMouseAndKeys) {
    start({});
    first_frame();
    const Shot begin = settled();
    save(begin, "play-0");
    // Side 1's army stands on tile (2, 1), selected. Pointing at tile
    // (5, 3) shows the way there, drawn across the tiles between.
    const Tile home = tile(2, 1), target = tile(5, 3);
    glide(2 * (target.x + 24) + 1, 2 * (target.y + 24) + 1);
    const Shot preview =
        grab_until([&] { return grab(); },
                   [&](const Shot& s) { return changed(begin, s, tile(3, 1).x, tile(3, 1).y, 96, 96) > 30; })
            .value_or(begin);
    save(preview, "play-1-preview");
    EXPECT_GT(changed(begin, preview, tile(3, 1).x, tile(3, 1).y, 96, 96), 30) << "no way shown toward the target";
    // A click walks the army there, step by step.
    x_->click(id_, 2 * (target.x + 24) + 1, 2 * (target.y + 24) + 1);
    // It has left its tile and stands on the target, where the way ended.
    grab_until([&] { return grab(); },
               [&](const Shot& s) {
                   return changed(begin, s, home.x, home.y, 48, 48) > 100 &&
                          changed(preview, s, target.x, target.y, 48, 48) > 100;
               });
    x_->key(id_, "h");
    const Shot walked = settled();
    save(walked, "play-2-walked");
    EXPECT_GT(changed(begin, walked, home.x, home.y, 48, 48), 100) << "the army did not leave its tile";
    EXPECT_GT(changed(begin, walked, target.x, target.y, 48, 48), 100) << "the army did not arrive";
    // The right arrow steps it one tile on.
    x_->key(id_, "Right");
    const Tile next = tile(6, 3);
    auto stepped = grab_until([&] { return grab(); },
                              [&](const Shot& s) { return changed(walked, s, next.x, next.y, 48, 48) > 100; },
                              std::chrono::seconds(10));
    ASSERT_TRUE(stepped);
    save(*stepped, "play-3-stepped");
    EXPECT_GT(changed(walked, *stepped, next.x, next.y, 48, 48), 100) << "the arrow did not step the army";
    // Space ends the turn; the computer plays sides 2 to 4 and the top bar
    // turns to turn 2 (its turn number), the panel to the new gold.
    const Shot before_turn = settled();
    x_->key(id_, "space");
    auto turned =
        grab_until([&] { return grab(); }, [&](const Shot& s) { return changed(before_turn, s, 360, 14, 100, 24) > 0; },
                   std::chrono::seconds(20));
    ASSERT_TRUE(turned);
    const Shot after_turn = settled();
    save(after_turn, "play-4-turn2");
    EXPECT_GT(changed(before_turn, after_turn, 360, 14, 100, 24), 0) << "the turn did not end";
    EXPECT_GT(changed(before_turn, after_turn, 530, 240, 108, 16), 0) << "the gold did not change";
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << read_file(game_.err_path);
}

}  // namespace
