// The seat overlay: geometry and marked areas against hand-worked values,
// and every drawn pixel against a model of the marks written here from the
// rules of the overlay (fill, outline, icon predicates, pips, slash).
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "lib/draw/fb.h"
#include "lib/draw/redraw.h"
#include "lib/frontend/seat_overlay.h"
#include "lib/session/seats.h"

namespace {

using Rect = toskavel_seat_overlay_rect;

// Checks each field on its own, so a failure names which of x, y, w or h differs.
void expect_rect(const Rect& r, int32_t x, int32_t y, int32_t w, int32_t h) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.w, w);
    EXPECT_EQ(r.h, h);
}

// Any rectangle with a width or height below 1 counts as no area; the tests use this for badges of
// sides outside 0..7 and for a hidden cursor.
bool empty(const Rect& r) { return r.w < 1 || r.h < 1; }

// Every overlay in these tests draws with ink 200 and paper 10, the same two values the model is
// given; the overlay is returned by value and copied into the test's variable.
toskavel_seat_overlay overlay(int32_t w, int32_t h, toskavel_redraw* redraw = nullptr) {
    toskavel_seat_overlay o;
    const toskavel_seat_overlay_config c{w, h, 200, 10, redraw};
    toskavel_seat_overlay_init(&o, &c);
    return o;
}

// --- The model ------------------------------------------------------------

struct Frame {
    // The model's frame keeps rows of exactly w bytes, and starts filled with 7 so any pixel a
    // mark should not touch is easy to spot.
    int32_t w, h;
    std::vector<uint8_t> px;
    // The size is computed in size_t so that width times height cannot overflow int.
    Frame(int32_t width, int32_t height, uint8_t fill = 7) : w(width), h(height), px(size_t(width) * height, fill) {}
    // Points outside the frame are dropped one by one, so a model mark that runs past the edge is
    // cut just as the overlay's own drawing is; int64_t coordinates keep x + i sums from
    // overflowing.
    void set(int64_t x, int64_t y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + size_t(x)] = c;
    }
    // Goes through set, so clipping applies to each pixel; a zero or negative fw or fh draws
    // nothing.
    void fill(int64_t x, int64_t y, int64_t fw, int64_t fh, uint8_t c) {
        for (int64_t j = 0; j < fh; ++j)
            for (int64_t i = 0; i < fw; ++i) set(x + i, y + j, c);
    }
};

// Shape k of the overlay's icons at offset (dx, dy) from the centre.
bool model_icon(int k, int64_t dx, int64_t dy, int64_t m) {
    const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    switch (k) {
    case 0: return true;
    // The triangle has its apex at the top and widens downward: at dy = -m only ax 0 passes, at dy
    // = m every ax up to m passes.
    case 1: return ax <= (m + dy) / 2;  // C++ division truncates toward zero
    case 2: return ax + ay <= m;
    case 3: return dx * dx + dy * dy <= m * m;
    // A plus of two bars; with m = 9 each bar keeps ax or ay up to 3, so it is 7 pixels thick.
    case 4: return ax <= m / 3 || ay <= m / 3;
    // Two diagonals, each allowed one pixel off the exact line, so each is three pixels thick.
    case 5: return std::llabs(ax - ay) <= 1;
    }
    // Only k in 0..5 has a shape; model_mark never passes anything else.
    return false;
}

// Builds the expected pixels of one mark in a fixed order: fill, paper outline, icon square and
// shape, pip strip, slash; each later step overwrites the earlier ones where they overlap.
void model_mark(Frame& f, int64_t x, int64_t y, int64_t w, int64_t h, uint8_t colour, int player, uint8_t ink,
                uint8_t paper, bool slashed) {
    f.fill(x, y, w, h, colour);
    // The outline is skipped when the mark has no area, so a zero-sized mark draws no stray edge
    // pixels.
    if (w > 0 && h > 0) {
        for (int64_t i = 0; i < w; ++i) f.set(x + i, y, paper), f.set(x + i, y + h - 1, paper);
        for (int64_t j = 0; j < h; ++j) f.set(x, y + j, paper), f.set(x + w - 1, y + j, paper);
    }
    // Picks the icon size from the room the mark has. For a 28 x 28 mark, 23 > 20 selects h - 8 =
    // 20; for the 360 x 56 banner it selects 48, which the next line caps at 20; for a 10 x 10
    // badge it gives 2.
    int64_t s = (w - 5 > h - 8) ? h - 8 : w - 6;
    if (s > 20) s = 20;
    // Below 3 pixels there is no icon at all, neither its paper square nor its shape.
    if (s >= 3) {
        f.fill(x + 3, y + 2, s, s, paper);
        // r is the centre's offset within the square and m the shape's radius, never below 1: s =
        // 20 gives r = 10 and m = 9; s = 3 gives r = 1 and m = 1.
        const int64_t r = s / 2, m = r - 1 > 1 ? r - 1 : 1;
        // Players 1..6 get shapes 0..5, players 7 and 8 wrap to shapes 0 and 1, and a player of 0
        // or below takes shape 0.
        const int k = ((player > 0 ? player : 1) - 1) % 6;
        for (int64_t dy = -m; dy <= m; ++dy)
            for (int64_t dx = -m; dx <= m; ++dx)
                if (model_icon(k, dx, dy, m)) f.set(x + 3 + r + dx, y + 2 + r + dy, ink);
    }
    // One pip is drawn for each player number.
    const int64_t n = player;
    // Pips need a mark more than 5 high and one pixel of inner width per pip; a 5 x 5 badge
    // therefore has none.
    if (h > 5 && n >= 1 && n <= w - 4) {
        // 2 x 2 pips 4 apart need 4n - 2 pixels. In a 28-wide badge the inner 24 fit player 6 (22)
        // but not player 8 (30), who falls back to single pixels side by side.
        const bool big = w - 4 >= 4 * n - 2;
        const int64_t span = big ? 4 * n - 2 : n, step = big ? 4 : 1, size = big ? 2 : 1;
        // A paper strip across the inner width, as high as one pip, sits under the pips 4 rows
        // above the mark's bottom.
        f.fill(x + 2, y + h - 4, w - 4, size, paper);
        // The pips are centred in the inner width: for w = 28 and player 8 the offset is (24 - 8)
        // / 2 = 8, so they start at x + 10; for player 6 it is (24 - 22) / 2 = 1, start x + 3.
        for (int64_t i = 0; i < n; ++i) f.fill(x + 2 + (w - 4 - span) / 2 + i * step, y + h - 4, size, size, ink);
    }
    // The slash runs from (x + 2, y + 2) for d - 4 pixels along the shorter side's diagonal, a
    // paper line with an ink line one row below it: 24 pixels for a 28 x 28 badge, one pixel for a
    // 5 x 5 one.
    if (slashed) {
        const int64_t d = w < h ? w : h;
        for (int64_t i = 0; i <= d - 5; ++i) f.set(x + 2 + i, y + 2 + i, paper);
        for (int64_t i = 0; i <= d - 5; ++i) f.set(x + 2 + i, y + 3 + i, ink);
    }
}

// Pitch 0 is passed, and every comparison against the tightly packed model frame relies on the
// rows landing w bytes apart.
Frame render(const toskavel_seat_overlay& o, int32_t w, int32_t h) {
    Frame f(w, h);
    const toskavel_fb fb{f.px.data(), w, h, 0};
    toskavel_seat_overlay_render(&o, &fb);
    return f;
}

// Reports at most five differing pixels, with their coordinates, so one wrong mark does not flood
// the output; a size mismatch stops the check first.
void expect_same(const Frame& got, const Frame& want) {
    ASSERT_EQ(got.px.size(), want.px.size());
    int shown = 0;
    for (size_t i = 0; i < got.px.size() && shown < 5; ++i)
        if (got.px[i] != want.px[i]) {
            ADD_FAILURE() << "pixel (" << i % got.w << ", " << i / got.w << "): " << int(got.px[i]) << " want "
                          << int(want.px[i]);
            ++shown;
        }
}

// --- Tests ----------------------------------------------------------------

TEST(SeatOverlay, IconOfAPlayer) {
    // Pairs of player and expected icon index; the extreme values check that the mapping handles
    // INT_MIN and INT_MAX without going wrong.
    const int32_t cases[][2] = {{0, 0}, {1, 0}, {7, 0}, {6, 5}, {2, 1}, {8, 1}, {-5, 0}, {INT_MIN, 0}, {INT_MAX, 0}};
    for (const auto& c : cases) EXPECT_EQ(toskavel_seat_overlay_icon_for(c[0]), c[1]) << c[0];
}

TEST(SeatOverlay, Geometry) {
    toskavel_seat_overlay o = overlay(640, 480);
    // On 640 x 480 the banner is 9 * 640 / 16 = 360 wide, centred at (640 - 360) / 2 = 140, and 7
    // * 480 / 60 = 56 high at y 48.
    expect_rect(toskavel_seat_overlay_banner_rect(&o), 140, 48, 360, 56);
    // Badges stand at x = W - s - 8 (640 - 28 - 8 = 604) and step down 32 pixels per side from y
    // 8: side 3 at 104, side 7 at 232.
    expect_rect(toskavel_seat_overlay_badge_rect(&o, 3), 604, 104, 28, 28);
    expect_rect(toskavel_seat_overlay_badge_rect(&o, 7), 604, 232, 28, 28);
    o = overlay(40, 40);
    expect_rect(toskavel_seat_overlay_banner_rect(&o), 0, 4, 40, 16);
    expect_rect(toskavel_seat_overlay_badge_rect(&o, 0), 4, 8, 28, 28);
    expect_rect(toskavel_seat_overlay_badge_rect(&o, 6), 4, 12, 28, 28);  // held at H - s
    o = overlay(1920, 1080);                                              // 9W / 16 = 1080, 7H / 60 = 126
    expect_rect(toskavel_seat_overlay_banner_rect(&o), 420, 108, 1080, 126);
    o = overlay(100, 10);  // 9W / 16 = 56 wide; as high as the screen, so at its top
    expect_rect(toskavel_seat_overlay_banner_rect(&o), 22, 0, 56, 10);
    // On a 10-pixel-high screen the badge shrinks to 10 x 10 at x 100 - 10 - 8 = 82 and is held at
    // y 0.
    expect_rect(toskavel_seat_overlay_badge_rect(&o, 2), 82, 0, 10, 10);
    // Sides outside 0..7 have no badge; none is used as an index.
    for (int32_t side : {-1, 8, INT_MIN, INT_MAX}) EXPECT_TRUE(empty(toskavel_seat_overlay_badge_rect(&o, side)));
    // With no active side there is no cursor square.
    EXPECT_TRUE(empty(toskavel_seat_overlay_cursor_rect(&o)));
}

TEST(SeatOverlay, InitDefaultsAndConfig) {
    toskavel_seat_overlay o;
    toskavel_seat_overlay_init(&o, nullptr);
    // With no config the overlay takes a 640 x 480 screen, ink 255 on paper 0, and shows neither
    // banner, active side nor cursor.
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 480);
    EXPECT_EQ(o.ink, 255);
    EXPECT_EQ(o.paper, 0);
    EXPECT_EQ(o.banner_side, -1);
    EXPECT_EQ(o.active_side, -1);
    EXPECT_EQ(o.cursor_x, -1);
    // A size that is not positive falls back to 640 x 480; when ink equals paper, paper becomes
    // 0xa5, the bitwise complement of 0x5a, so the two differ.
    const toskavel_seat_overlay_config c{-3, 0, 0x5a, 0x5a, nullptr};
    toskavel_seat_overlay_init(&o, &c);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 480);
    EXPECT_EQ(o.paper, 0xa5);
}

TEST(SeatOverlay, RefusesBadSidesPlayersAndColours) {
    toskavel_seat_overlay o = overlay(640, 480);
    // Each triple is side, player, colour: sides outside 0..7, players 0 and 9, and colours
    // outside 0..255.
    const int32_t bad[][3] = {{-1, 1, 5}, {8, 1, 5},  {INT_MIN, 1, 5}, {0, 0, 5},
                              {0, 9, 5},  {0, 1, -1}, {0, 1, 256},     {0, 1, INT_MIN}};
    for (const auto& b : bad) EXPECT_EQ(toskavel_seat_overlay_set_seat(&o, b[0], b[1], b[2], "x"), TOSKAVEL_INVALID);
    // None of the refused calls marks any area.
    EXPECT_EQ(o.marks, 0u);
    for (int32_t side : {-1, 8, INT_MIN}) {
        EXPECT_EQ(toskavel_seat_overlay_handover(&o, side), TOSKAVEL_INVALID);
        toskavel_seat_overlay_disconnect(&o, side);
        EXPECT_EQ(toskavel_seat_overlay_is_disconnected(&o, side), 0);
        EXPECT_EQ(toskavel_seat_overlay_seat_colour(&o, side), -1);
    }
    // Handing over to a side with no badge set is refused.
    EXPECT_EQ(toskavel_seat_overlay_handover(&o, 2), TOSKAVEL_INVALID);  // no badge
    EXPECT_EQ(toskavel_seat_overlay_active_colour(&o), -1);
    EXPECT_EQ(toskavel_seat_overlay_set_seat(nullptr, 0, 1, 1, nullptr), TOSKAVEL_INVALID);
    // A colour a caller stored beyond a palette index is never handed out.
    EXPECT_EQ(toskavel_seat_overlay_set_seat(&o, 1, 1, 255, nullptr), TOSKAVEL_OK);
    // A colour written straight into the badge, bypassing set_seat, is still checked when read
    // back.
    o.badges[1].colour = 300;
    EXPECT_EQ(toskavel_seat_overlay_seat_colour(&o, 1), -1);
}

TEST(SeatOverlay, MarksFollowTheChanges) {
    // The overlay reports its marked areas to this redraw tracker, which the test then reads back.
    toskavel_redraw redraw;
    const toskavel_redraw_config rc{640, 480, 0};
    toskavel_redraw_init(&redraw, &rc);
    toskavel_seat_overlay o = overlay(640, 480, &redraw);

    // A present badge that shows nothing (no banner, connected, not active)
    // has an empty area: nothing is marked.
    EXPECT_EQ(toskavel_seat_overlay_set_seat(&o, 2, 3, 40, "Ann"), TOSKAVEL_OK);
    EXPECT_EQ(o.marks, 0u);
    EXPECT_EQ(toskavel_seat_overlay_seat_colour(&o, 2), 40);

    toskavel_seat_overlay_set_cursor(&o, 300, 200);  // no active side: no cursor area
    EXPECT_EQ(o.marks, 0u);
    EXPECT_EQ(toskavel_seat_overlay_handover(&o, 2), TOSKAVEL_OK);
    // The banner (140, 48, 360, 56) and the cursor square at (300, 200) join into one area from x
    // 140 to 500 and y 48 to 228.
    EXPECT_EQ(o.marks, 1u);  // banner and cursor in one bounding box
    toskavel_redraw_region region;
    toskavel_redraw_take_region(&redraw, &region);
    ASSERT_EQ(region.count, 1);
    EXPECT_EQ(region.rects[0].x, 140);
    EXPECT_EQ(region.rects[0].y, 48);
    EXPECT_EQ(region.rects[0].w, 360);
    EXPECT_EQ(region.rects[0].h, 180);  // down to the cursor square's bottom at 228
    // Repeating the same handover or the same seat details changes nothing on screen, so the mark
    // count stays at 1.
    EXPECT_EQ(toskavel_seat_overlay_handover(&o, 2), TOSKAVEL_OK);
    EXPECT_EQ(o.marks, 1u);
    EXPECT_EQ(toskavel_seat_overlay_set_seat(&o, 2, 3, 40, "Ann"), TOSKAVEL_OK);
    EXPECT_EQ(o.marks, 1u);
    EXPECT_EQ(toskavel_seat_overlay_active_colour(&o), 40);

    // Only a nonzero confirm from the banner's side takes the banner down; a wrong side or a zero
    // leaves it up and still blocking input.
    EXPECT_EQ(toskavel_seat_overlay_confirm(&o, 1, 1), 0);
    EXPECT_EQ(toskavel_seat_overlay_confirm(&o, 2, 0), 0);
    EXPECT_EQ(toskavel_seat_overlay_blocks_input(&o), 1);
    EXPECT_EQ(toskavel_seat_overlay_confirm(&o, 2, 1), 1);
    EXPECT_EQ(toskavel_seat_overlay_banner_up(&o), 0);
    EXPECT_EQ(o.marks, 2u);

    // The second disconnect of an already disconnected side marks nothing; reconnecting marks once
    // more.
    toskavel_seat_overlay_disconnect(&o, 2);
    toskavel_seat_overlay_disconnect(&o, 2);
    EXPECT_EQ(toskavel_seat_overlay_is_disconnected(&o, 2), 1);
    EXPECT_EQ(o.marks, 3u);
    toskavel_seat_overlay_reconnect(&o, 2);
    EXPECT_EQ(o.marks, 4u);

    // The cursor leaving the screen hides it: its old square is marked.
    toskavel_seat_overlay_set_cursor(&o, 640, 10);
    // x 640 is just past the last column, so the cursor is hidden and its old square marked;
    // moving it off screen again while hidden marks nothing.
    EXPECT_EQ(o.cursor_x, -1);
    EXPECT_EQ(o.marks, 5u);
    toskavel_seat_overlay_set_cursor(&o, -4, -4);
    EXPECT_EQ(o.marks, 5u);
    // A cursor square at the corner is clipped to the screen.
    toskavel_seat_overlay_set_cursor(&o, 630, 470);
    // The 28-pixel square at (630, 470) keeps only the 10 x 10 part inside the screen.
    expect_rect(toskavel_seat_overlay_cursor_rect(&o), 630, 470, 10, 10);
}

TEST(SeatOverlay, SyncFromSeats) {
    toskavel_seats seats;
    toskavel_seats_init(&seats, 4);
    toskavel_seats_set_hotseat(&seats, 1);
    ASSERT_EQ(toskavel_seats_set_human(&seats, 1), TOSKAVEL_OK);
    seats.seats[1].colour = 77;
    toskavel_seat_overlay o = overlay(640, 480);
    // Syncing a human seat copies its player and colour into the badge and makes it present.
    EXPECT_EQ(toskavel_seat_overlay_sync_seat(&o, &seats, 1), TOSKAVEL_OK);
    ASSERT_EQ(o.badges[1].present, 1u);
    EXPECT_EQ(o.badges[1].player, static_cast<int32_t>(seats.seats[1].player));
    EXPECT_EQ(o.badges[1].colour, 77u);
    EXPECT_EQ(toskavel_seat_overlay_handover(&o, 1), TOSKAVEL_OK);
    toskavel_seat_overlay_set_cursor(&o, 10, 10);
    const uint64_t before = o.marks;

    // Turning the seat over to the computer removes its badge, and because it was both banner and
    // active side both are cleared, all counted as a single mark.
    ASSERT_EQ(toskavel_seats_set_ai(&seats, 1, 2), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_seat_overlay_sync_seat(&o, &seats, 1), TOSKAVEL_OK);
    EXPECT_EQ(o.badges[1].present, 0u);
    EXPECT_EQ(o.banner_up, 0u);
    EXPECT_EQ(o.banner_side, -1);
    EXPECT_EQ(o.active_side, -1);
    EXPECT_EQ(o.marks, before + 1);

    // Seat index 4 is past the four seats set up above.
    EXPECT_EQ(toskavel_seat_overlay_sync_seat(&o, &seats, 4), TOSKAVEL_INVALID);  // beyond the seats
    EXPECT_EQ(toskavel_seat_overlay_sync_seat(&o, &seats, -1), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_seat_overlay_sync_seat(&o, nullptr, 1), TOSKAVEL_INVALID);
    ASSERT_EQ(toskavel_seats_set_human(&seats, 2), TOSKAVEL_OK);
    // Colours outside 0..255 are refused and the badge stays absent.
    seats.seats[2].colour = -1;
    EXPECT_EQ(toskavel_seat_overlay_sync_seat(&o, &seats, 2), TOSKAVEL_INVALID);
    seats.seats[2].colour = 256;
    EXPECT_EQ(toskavel_seat_overlay_sync_seat(&o, &seats, 2), TOSKAVEL_INVALID);
    EXPECT_EQ(o.badges[2].present, 0u);
}

// For each player, three marks are modelled: the banner of side 1, the slashed badge of
// disconnected side 4 (player 9 - player, at y 8 + 32 * 4 = 136) and the cursor; any other drawn
// pixel would fail the comparison.
TEST(SeatOverlay, DrawsEveryMarkLikeTheModel) {
    for (int32_t player = 1; player <= 8; ++player) {
        SCOPED_TRACE(player);
        toskavel_seat_overlay o = overlay(640, 480);
        ASSERT_EQ(toskavel_seat_overlay_set_seat(&o, 1, player, 30 + player, "P"), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_seat_overlay_set_seat(&o, 4, 9 - player, 90, "Q"), TOSKAVEL_OK);
        toskavel_seat_overlay_disconnect(&o, 4);
        ASSERT_EQ(toskavel_seat_overlay_handover(&o, 1), TOSKAVEL_OK);
        toskavel_seat_overlay_set_cursor(&o, 100 + player, 300);
        Frame want(640, 480);
        model_mark(want, 140, 48, 360, 56, uint8_t(30 + player), player, 200, 10, false);
        model_mark(want, 604, 8 + 32 * 4, 28, 28, 90, 9 - player, 200, 10, true);
        model_mark(want, 100 + player, 300, 28, 28, uint8_t(30 + player), player, 200, 10, false);
        expect_same(render(o, 640, 480), want);
    }
}

TEST(SeatOverlay, IconMasksMatchTheShapes) {
    // The 28 x 28 cursor mark: icon square 20 at (x + 3, y + 2), centre
    // offset 10, m = 9; the ink inside the square is exactly the shape.
    for (int32_t player = 1; player <= 6; ++player) {
        // Confirming lowers the banner, so only the cursor at (40, 40) is drawn on the 100 x 100
        // screen.
        toskavel_seat_overlay o = overlay(100, 100);
        ASSERT_EQ(toskavel_seat_overlay_set_seat(&o, 0, player, 50, nullptr), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_seat_overlay_handover(&o, 0), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_seat_overlay_confirm(&o, 0, 1), 1);
        toskavel_seat_overlay_set_cursor(&o, 40, 40);
        const Frame f = render(o, 100, 100);
        int inked = 0;
        for (int64_t dy = -9; dy <= 9; ++dy)
            for (int64_t dx = -9; dx <= 9; ++dx) {
                // Samples around the icon's centre at (40 + 3 + 10, 40 + 2 + 10).
                const uint8_t p = f.px[size_t(40 + 2 + 10 + dy) * 100 + size_t(40 + 3 + 10 + dx)];
                // Checks both ways: ink wherever the shape holds, and no ink elsewhere in the 19 x
                // 19 scan.
                EXPECT_EQ(p == 200, model_icon(player - 1, dx, dy, 9)) << player << " " << dx << "," << dy;
                inked += p == 200;
            }
        // Hand counts: the square 19 x 19 = 361; the diamond 2*9*10 + 1 = 181.
        if (player == 1) {
            EXPECT_EQ(inked, 361);
        }
        if (player == 3) {
            EXPECT_EQ(inked, 181);
        }
    }
}

TEST(SeatOverlay, SmallMarksAndPips) {
    // Badges of a 10-pixel-high screen are 10 x 10: no icon, but pips.
    toskavel_seat_overlay o = overlay(200, 10);
    ASSERT_EQ(toskavel_seat_overlay_set_seat(&o, 0, 2, 60, nullptr), TOSKAVEL_OK);
    toskavel_seat_overlay_disconnect(&o, 0);
    Frame want(200, 10);
    // The 10 x 10 badge of side 0 stands at x 200 - 10 - 8 = 182; its icon size of 2 gives no
    // icon.
    model_mark(want, 182, 0, 10, 10, 60, 2, 200, 10, true);
    const Frame got = render(o, 200, 10);
    expect_same(got, want);
    EXPECT_EQ(got.px[size_t(6) * 200 + 185], 200);  // first 1 x 1 pip: 2 + (6 - 2) / 2 = 4 in
    // A 5-pixel-high badge has no pips.
    o = overlay(200, 5);
    ASSERT_EQ(toskavel_seat_overlay_set_seat(&o, 0, 2, 60, nullptr), TOSKAVEL_OK);
    toskavel_seat_overlay_disconnect(&o, 0);
    Frame want5(200, 5);
    // A 5 x 5 badge at x 187 has no icon and no pips, and its slash is one pixel of paper and one
    // of ink.
    model_mark(want5, 187, 0, 5, 5, 60, 2, 200, 10, true);
    expect_same(render(o, 200, 5), want5);

    // 28 wide: player 6 gets 2 x 2 pips 4 apart, player 8 single pixels.
    for (int32_t player : {6, 8}) {
        o = overlay(640, 480);
        ASSERT_EQ(toskavel_seat_overlay_set_seat(&o, 0, player, 60, nullptr), TOSKAVEL_OK);
        toskavel_seat_overlay_disconnect(&o, 0);
        const Frame f = render(o, 640, 480);
        // The pip row of side 0's badge is y 8 + 28 - 4 = 32.
        const size_t row = size_t(8 + 28 - 4) * 640;
        if (player == 6) {
            for (int i = 0; i < 6; ++i) EXPECT_EQ(f.px[row + 604 + 2 + 1 + 4 * i], 200) << i;
            EXPECT_EQ(f.px[row + 640 + 604 + 3], 200);  // two rows high
        } else {
            for (int i = 0; i < 8; ++i) EXPECT_EQ(f.px[row + 604 + 2 + 8 + i], 200) << i;
            EXPECT_EQ(f.px[row + 640 + 604 + 10], 60);  // one row only
        }
    }
}

TEST(SeatOverlay, RendersIntoSmallerAndPitchedFrames) {
    toskavel_seat_overlay o = overlay(640, 480);
    ASSERT_EQ(toskavel_seat_overlay_set_seat(&o, 0, 4, 33, nullptr), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seat_overlay_handover(&o, 0), TOSKAVEL_OK);
    toskavel_seat_overlay_set_cursor(&o, 190, 90);
    // A 200 x 100 frame inside a 256-byte pitch: marks cut at the frame.
    std::vector<uint8_t> pixels(256 * 100, 7);
    // Pitch 256 on a 200-wide frame: columns 200..255 of each row must keep their 7.
    const toskavel_fb fb{pixels.data(), 200, 100, 256};
    toskavel_seat_overlay_render(&o, &fb);
    Frame want(200, 100);
    model_mark(want, 140, 48, 360, 56, 33, 4, 200, 10, false);
    model_mark(want, 190, 90, 28, 28, 33, 4, 200, 10, false);
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            // Outside the frame's 200 columns the expected value is the untouched fill.
            const uint8_t w = x < 200 ? want.px[size_t(y) * 200 + x] : 7;
            ASSERT_EQ(pixels[size_t(y) * 256 + x], w) << x << "," << y;
        }
    // Frames that cannot be drawn into are left alone.
    std::vector<uint8_t> keep(64 * 64, 7);
    // Negative pitch, a pitch of 63 below the width of 64, zero width, and null pixels are all
    // refused, and no pixel of the buffer changes.
    for (const toskavel_fb bad : {toskavel_fb{keep.data(), 64, 64, -1}, toskavel_fb{keep.data(), 64, 64, 63},
                                  toskavel_fb{keep.data(), 0, 64, 0}, toskavel_fb{nullptr, 64, 64, 0}}) {
        toskavel_seat_overlay_render(&o, &bad);
        for (uint8_t p : keep) ASSERT_EQ(p, 7);
    }
    // The test passes here only if null arguments do not crash.
    toskavel_seat_overlay_render(&o, nullptr);
    toskavel_seat_overlay_render(nullptr, &fb);
}

}  // namespace
