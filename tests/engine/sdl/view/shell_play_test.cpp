// A turn played in the engine's window under Xvfb: the pointer and the way
// shown under it, a click's walk, an arrow's step, edge scrolling to the
// right and down, the end of the turn with the computer playing, and a game
// of two sides played to its end.
#include "tests/engine/sdl/banner_read.h"
#include "tests/engine/sdl/view/shell_window_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "lib/draw/fb.h"
#include "lib/frontend/frontend_session.h"
#include "lib/mechanics/stack.h"
#include "tests/engine/sdl/view/two_side_game.h"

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

// The way shown under a pointer resting on the map is the way from where
// the selected stack stands, to the tile under the pointer, counted with the
// move points the stack has now. Played from a save of Vale: Hollin's army
// on (12, 1), the view centred on it at tile 48, so tile (tx, ty) has its
// top-left at frame (16 + 48 tx - 352, 52 + 48 ty). The sample's move
// arrows are drawn about the tile's centre in blue (0, 0, 207) while in
// reach and in steel (190, 195, 205) beyond it.
class ShellWay : public ShellWindow {
  protected:
    static Tile at(int tx, int ty) { return {16 + 48 * tx - 352, 52 + 48 * ty}; }
    Rgb in_reach() const { return screen({0, 0, 207}); }
    Rgb beyond() const { return screen({190, 195, 205}); }
    // Starts the saved game, its army with these move points left, and
    // rests the pointer on tile (10, 1): the way goes through (11, 1).
    Shot point_west(uint16_t moves) {
        const std::string path = (dir_ / "way.sav").string();
        toskavel_two_side::write_save(vale(), path, moves);
        start({"--load", path});
        first_frame();
        const Shot begin = settled();
        const Tile target = at(10, 1);
        glide(2 * (target.x + 24) + 1, 2 * (target.y + 24) + 1);
        return begin;
    }
    Rgb mark(const Shot& s, int tx, int ty) const { return frame_px(s, at(tx, ty).x + 24, at(tx, ty).y + 24); }
    // The window grabbed once it has stopped changing outside the frame
    // rectangle (x, y, w, h) for 300 ms: the animated pointer sits there.
    Shot settled_but(int x, int y, int w, int h) {
        auto same = [&](const Shot& a, const Shot& b) {
            return changed(a, b, 0, 0, 640, 480) == changed(a, b, x, y, w, h);
        };
        std::optional<Shot> last = grab();
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::optional<Shot> now = grab();
            if (now && last && same(*now, *last)) return *now;
            last = now;
        }
        ADD_FAILURE() << "the window never settled";
        return last ? *last : Shot{};
    }
};

TEST_F(ShellWay, AKeyStepDropsTheWayShownFromTheOldTile) {
    const Shot begin = point_west(12);
    auto shown = grab_until([&] { return grab(); }, [&](const Shot& s) { return mark(s, 11, 1) == in_reach(); },
                            std::chrono::seconds(10));
    ASSERT_TRUE(shown) << "no way shown toward (10, 1)\n" << diagnose(*x_, game_);
    save(*shown, "way-1-shown");
    // "a" steps the army west onto (11, 1); the key hides the pointer.
    x_->key(id_, "a");
    grab_until([&] { return grab(); },
               [&](const Shot& s) { return changed(*shown, s, at(12, 1).x, at(12, 1).y, 48, 48) > 100; },
               std::chrono::seconds(10));
    const Shot stepped = settled();
    save(stepped, "way-2-stepped");
    EXPECT_GT(changed(*shown, stepped, at(12, 1).x, at(12, 1).y, 48, 48), 100) << "the army did not step";
    // No way is left: tile (10, 1), which the way ended on, shows the map
    // as before the pointer came (the army's flag reaches 2 pixels into
    // its right edge, its corner marks into the top).
    const Tile t = at(10, 1);
    EXPECT_EQ(changed(begin, stepped, t.x, t.y + 4, 44, 44), 0) << "the old way is still drawn";
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << read_file(game_.err_path);
}

TEST_F(ShellWay, AfterTheTurnTheWayCountsTheMovePointsGivenBack) {
    point_west(0);
    auto shown = grab_until([&] { return grab(); }, [&](const Shot& s) { return mark(s, 11, 1) == beyond(); },
                            std::chrono::seconds(10));
    ASSERT_TRUE(shown) << "no way beyond reach shown toward (10, 1)\n" << diagnose(*x_, game_);
    save(*shown, "turn-1-tired");
    // Space ends the turn (and hides the pointer); Marrak plays, and on
    // Hollin's next turn the army has its 12 points again: both steps of
    // the way are in reach.
    toskavel_test::look_at_the_turn();
    x_->key(id_, "space");
    grab_until([&] { return grab(); }, [&](const Shot& s) { return mark(s, 11, 1) == in_reach(); },
               std::chrono::seconds(20));
    const Shot after = settled();
    save(after, "turn-2-rested");
    EXPECT_GT(changed(*shown, after, 360, 14, 100, 24), 0) << "the turn did not end";
    EXPECT_EQ(mark(after, 11, 1), in_reach()) << "the way still counts the last turn's move points";
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << read_file(game_.err_path);
}

TEST_F(ShellWay, TheWayFollowsTheMapScrollingUnderARestingPointer) {
    point_west(12);
    // The pointer rests on the map's right edge (frame (509, 250)): the map
    // scrolls to its end while the pointer stays. Its cursor covers
    // (497..529, 238..263).
    const int px = 509, py = 250;
    const int bx = px - 16, by = py - 16, bw = 40, bh = 36;
    glide(2 * px + 1, 2 * py + 1);
    const Shot rested = settled_but(bx, by, bw, bh);
    save(rested, "edge-1-rested");
    // Moving the pointer one pixel finds the way afresh: it is the same
    // way, everywhere but under the pointer.
    x_->move(id_, 2 * px + 1, 2 * (py - 1) + 1);
    const Shot nudged = settled_but(bx, by - 2, bw, bh + 2);
    save(nudged, "edge-2-nudged");
    int marks = 0;
    for (int y = 52; y < 460; ++y)
        for (int x = 16; x < 512; ++x)
            marks += frame_px(nudged, x, y) == in_reach() || frame_px(nudged, x, y) == beyond();
    ASSERT_GT(marks, 50) << "no way shown to the edge";
    EXPECT_EQ(changed(rested, nudged, 0, 0, 640, 480), changed(rested, nudged, bx, by - 2, bw, bh + 2))
        << "the way shown after the scroll led to the tile the pointer had left";
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << read_file(game_.err_path);
}

// The pointer rests at frame (190, 124), on the right of tile (10, 1): the
// way goes there through (11, 1). Two "+" zoom in to tiles of 50, the
// tile under the view's centre, (12, 4), held: the scroll becomes
// (377, 21) ((48 -> 49: 24 + 12 x 49 - 248 = 364, 24 + 4 x 49 - 204 = 16;
// 49 -> 50: 25 + 12 x 50 - 248 = 377, 25 + 4 x 50 - 204 = 21), and the
// pointer lies on tile ((174 + 377) / 50, (72 + 21) / 50) = (11, 1). The key
// hides the pointer, which stays where it was: the way shown is the way to
// (11, 1), the one the same pointer finds afresh when it moves a pixel.
TEST_F(ShellWay, AKeyZoomFindsTheWayUnderTheRestingPointerAgain) {
    const std::string path = (dir_ / "way.sav").string();
    toskavel_two_side::write_save(vale(), path, 12);
    start({"--load", path});
    first_frame();
    const int px = 190, py = 124;
    glide(2 * px + 1, 2 * py + 1);
    auto shown = grab_until([&] { return grab(); }, [&](const Shot& s) { return mark(s, 11, 1) == in_reach(); },
                            std::chrono::seconds(10));
    ASSERT_TRUE(shown) << "no way shown toward (10, 1)\n" << diagnose(*x_, game_);
    save(*shown, "zoom-1-shown");
    x_->key(id_, "plus plus");
    // Tile (tx, ty) at tiles of 50 has its top-left at frame
    // (16 + 50 tx - 377, 52 + 50 ty - 21).
    const auto centre = [&](const Shot& s, int tx, int ty) {
        return frame_px(s, 16 + 50 * tx - 377 + 25, 52 + 50 * ty - 21 + 25);
    };
    grab_until([&] { return grab(); },
               [&](const Shot& s) { return changed(*shown, s, 16, 52, 496, 408) > 496 * 408 / 4; },
               std::chrono::seconds(10));
    const Shot zoomed = settled();
    save(zoomed, "zoom-2-zoomed");
    EXPECT_NE(centre(zoomed, 10, 1), in_reach()) << "the way still ends on (10, 1), which the pointer left";
    EXPECT_NE(centre(zoomed, 10, 1), beyond()) << "the way still ends on (10, 1), which the pointer left";
    // Moving the pointer a pixel finds the way afresh: the same way,
    // everywhere but under the pointer's cursor.
    x_->move(id_, 2 * px + 1, 2 * (py - 1) + 1);
    const int bx = px - 16, by = py - 18, bw = 40, bh = 38;
    const Shot nudged = settled_but(bx, by, bw, bh);
    save(nudged, "zoom-3-nudged");
    EXPECT_EQ(changed(zoomed, nudged, 0, 0, 640, 480), changed(zoomed, nudged, bx, by, bw, bh))
        << "the way shown after the zoom is not the way to the tile under the pointer";
    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << read_file(game_.err_path);
}

// Below 16 pixels a tile the map is drawn in the terrain colours: in the
// window, each tile's colour is the screen colour nearest to the one
// toskavel-mapview --tile 14 draws for it (in the scenario's own palette).
// "-" zooms out a pixel at a time: 34 times from 48 gives 14, where Vale's
// 24 x 16 tiles fit the map area unscrolled, tile (tx, ty) at frame
// (16 + 14 tx, 52 + 14 ty).
TEST_F(ShellWindow, ZoomedOutTheTerrainHasTheColoursOfTheMapTool) {
    const std::string end = (dir_ / "end.sav").string();
    start({"--save", end});
    first_frame();
    std::string minus;
    for (int i = 0; i < 34; ++i) minus += " minus";
    x_->key(id_, minus);
    const Shot zoomed = settled();
    save(zoomed, "zoomed-14");
    const auto status = quit();
    ASSERT_TRUE(status);
    ASSERT_EQ(*status, 0) << read_file(game_.err_path);

    const std::string ppm = (dir_ / "map14.ppm").string();
    const auto drawn = run_tool("toskavel-mapview", {vale(), "--tile", "14", "--dump-ppm", ppm});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const std::string bytes = read_file(ppm);
    const std::string header = "P6\n640 480\n255\n";
    ASSERT_EQ(bytes.substr(0, header.size()), header);
    const std::string rgb = bytes.substr(header.size());
    ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
    // The stacks are drawn over the tiles as 48-pixel sprites with flags
    // from 2 pixels up and left: the saved game says where they stand.
    auto fs = std::make_unique<toskavel_frontend_session>();
    ASSERT_NO_FATAL_FAILURE(toskavel_two_side::load_save(fs.get(), vale(), end));
    bool covered[24][16] = {};
    for (const toskavel_stack& s : fs->session.game.stacks.slots) {
        if (!s.in_use || s.unit_count == 0) continue;
        for (int tx = int(s.x) - 1; tx <= int(s.x) + 4; ++tx)
            for (int ty = int(s.y) - 1; ty <= int(s.y) + 4; ++ty)
                if (tx >= 0 && ty >= 0 && tx < 24 && ty < 16) covered[tx][ty] = true;
    }
    toskavel_frontend_session_close(fs.get());
    int checked = 0, other = 0;
    for (int ty = 0; ty < 16; ++ty)
        for (int tx = 0; tx < 24; ++tx) {
            // The portrait (36 x 36 at (242, 22)) hangs over the map's top row.
            const int fx = 16 + 14 * tx, fy = 52 + 14 * ty;
            if (covered[tx][ty] || (fx >= 242 && fx < 278 && fy < 58)) continue;
            const size_t at = 3 * (size_t(14 * ty) * 640 + size_t(14 * tx));
            const Rgb tool{uint8_t(rgb[at]), uint8_t(rgb[at + 1]), uint8_t(rgb[at + 2])};
            const Rgb shown = frame_px(zoomed, fx, fy);
            SCOPED_TRACE(std::to_string(tx) + "," + std::to_string(ty));
            EXPECT_EQ(text_of(shown), text_of(screen(tool)));
            ++checked;
            other += screen(tool) != tool;
        }
    EXPECT_GT(checked, 200);
    EXPECT_GT(other, 0) << "no tile tells the scenario's palette from the screen's";
}

class ShellEnd : public ShellWindow {
  protected:
    // The frame shows the text with its top-left at (x, y) in the 5 x 7
    // font: every pixel of each character's cell and of the column after it
    // is the colour exactly where the font sets it.
    static bool shows_text(const Shot& s, int x, int y, const std::string& text, const Rgb& colour) {
        for (size_t i = 0; i < text.size(); ++i) {
            const uint8_t* rows = toskavel_hud_font_glyph(static_cast<uint8_t>(text[i]));
            for (int r = 0; r < 7; ++r)
                for (int c = 0; c < 6; ++c) {
                    const bool set = c < 5 && (rows[r] & (0x10 >> c)) != 0;
                    if ((frame_px(s, x + 6 * static_cast<int>(i) + c, y + r) == colour) != set) return false;
                }
        }
        return true;
    }
};

TEST_F(ShellEnd, ATwoSideGamePlayedToItsEndNamesTheWinner) {
    const std::string two = (dir_ / "two.sav").string(), end = (dir_ / "end.sav").string();
    toskavel_two_side::write_save(vale(), two);
    start({"--load", two, "--save", end});
    first_frame();
    const auto seen = std::chrono::steady_clock::now();
    // The status line (gold, at (58, 465)) names the side as the top bar
    // does: the side record's name, Hollin, which the font draws in
    // capitals.
    const Rgb gold = screen({255, 220, 100});
    const std::string won = "HOLLIN HAS WON";
    EXPECT_FALSE(shows_text(settled(), 58, 465, won, gold));
    // The army steps into Brenn and takes it; Return closes the notice of
    // the conquest, space ends the turn: Marrak has nothing left.
    toskavel_test::look_at_the_turn(seen);
    x_->key(id_, "Right");
    x_->key(id_, "Return");
    x_->key(id_, "space");
    auto decided = grab_until([&] { return grab(); }, [&](const Shot& s) { return shows_text(s, 58, 465, won, gold); },
                              std::chrono::seconds(20));
    ASSERT_TRUE(decided) << diagnose(*x_, game_);
    const Shot over = settled();
    save(over, "end-1-won");
    EXPECT_TRUE(shows_text(over, 58, 465, won, gold));
    // Ending the turn again, or stepping ("d" steps without scrolling),
    // changes nothing on the screen: no turn, no move.
    for (const char* key : {"space", "Return", "d", "space"}) {
        SCOPED_TRACE(key);
        x_->key(id_, key);
        const Shot again = settled();
        EXPECT_EQ(changed(over, again, 0, 0, 640, 480), 0);
    }
    // The map still scrolls (a held step scrolls the view), and the winner
    // stays named.
    x_->key(id_, "Right");
    auto scrolled = grab_until([&] { return grab(); },
                               [&](const Shot& s) { return changed(over, s, 16, 52, 496, 408) > 496 * 408 / 8; },
                               std::chrono::seconds(10));
    ASSERT_TRUE(scrolled);
    const Shot looked = settled();
    save(looked, "end-2-scrolled");
    EXPECT_TRUE(shows_text(looked, 58, 465, won, gold));
    EXPECT_EQ(changed(over, looked, 0, 0, 528, 14), 0) << "the top bar changed";

    const auto status = quit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << read_file(game_.err_path);
    // The save of the ended game: Brenn is Hollin's, Marrak out, and it
    // loads decided.
    auto fs = std::make_unique<toskavel_frontend_session>();
    ASSERT_NO_FATAL_FAILURE(toskavel_two_side::load_save(fs.get(), vale(), end));
    EXPECT_EQ(toskavel_frontend_session_winner(fs.get()), 1);
    EXPECT_EQ(fs->session.game.sides[2].alive, 0u);
    EXPECT_EQ(fs->session.game.cities.cities[toskavel_two_side::kBrenn].owner, 1u);
    EXPECT_EQ(fs->session.game.turn, 2);
    toskavel_frontend_session_close(fs.get());
}

}  // namespace
