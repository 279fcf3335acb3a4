// The animated pointer on the clock the caller passes in: which pointers
// animate, when a frame is due, and that a new frame marks the pointer's own
// rectangle and nothing else (every pixel the new frame changes lies in it).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/view/gameview.h"
#include "lib/draw/redraw.h"
#include "lib/frontend/hud.h"

namespace {

// A 288 x 200 cursor sheet (key colour 11): every cell a frame with a dot
// in the corner of its column mod 4, so the four frames of a moving kind
// differ; with `still` the dot is left out and the frames are one picture.
struct Sheet {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(288 * 200, 11);
    toskavel_indexed_image image{};
    explicit Sheet(bool still = false) {
        for (int cy = 0; cy < 8; ++cy)
            for (int cx = 0; cx < 9; ++cx) {
                auto put = [&](int x, int y, uint8_t v) { pixels[(25 * cy + y) * 288 + 32 * cx + x] = v; };
                for (int i = 6; i <= 18; ++i) put(i, 6, 1), put(i, 18, 1), put(6, i, 1), put(18, i, 1);
                if (!still) put(cx % 4 < 2 ? 3 : 20, cx % 2 == 0 ? 3 : 20, 2);
            }
        image.width = 288;
        image.height = 200;
        image.pixels = pixels.data();
        for (int i = 0; i < 256; ++i)
            image.palette[3 * i] = image.palette[3 * i + 1] = image.palette[3 * i + 2] = static_cast<uint8_t>(i);
    }
};

struct Pointer {
    Sheet sheet;
    toskavel_redraw redraw{};
    std::unique_ptr<toskavel_hud> hud = std::make_unique<toskavel_hud>();
    explicit Pointer(bool still = false, bool with_sheet = true) : sheet(still) {
        const toskavel_redraw_config rc{640, 480, 0};
        toskavel_redraw_init(&redraw, &rc);
        toskavel_hud_config config{};
        config.redraw = &redraw;
        if (with_sheet) config.art[TOSKAVEL_HUD_ART_CURSORS] = &sheet.image;
        toskavel_hud_init(hud.get(), &config);
        hud->pointer_visible = 1;
        hud->pointer_x = 200;
        hud->pointer_y = 150;
        hud->cursor_kind = TOSKAVEL_CURSOR_MOVE;
        hud->cursor_frame = 0;
        take();
    }
    toskavel_redraw_region take() {
        toskavel_redraw_region r{};
        toskavel_redraw_take_region(&redraw, &r);
        return r;
    }
    std::vector<uint8_t> drawn() {
        std::vector<uint8_t> px(640 * 480, 0);
        toskavel_hud_render(hud.get(), nullptr, px.data(), 640, 480, 640);
        return px;
    }
};

TEST(GameviewPointer, AFrameMarksOnlyThePointersRectangle) {
    Pointer p;
    // Frames are (ms / 150) mod 4: 149 is still frame 0.
    EXPECT_EQ(toskavel_gameview_pointer_tick(p.hud.get(), 1, 149), 0);
    EXPECT_EQ(p.take().count, 0);
    const std::vector<uint8_t> before = p.drawn();
    ASSERT_EQ(toskavel_gameview_pointer_tick(p.hud.get(), 1, 150), 1);
    EXPECT_EQ(p.hud->cursor_frame, 1);
    const toskavel_redraw_region r = p.take();
    ASSERT_EQ(r.full, 0);
    ASSERT_EQ(r.count, 1);
    // The move cursor's 32 x 25 cell, hot spot (12, 12) at the pointer.
    EXPECT_EQ(r.rects[0].x, 188);
    EXPECT_EQ(r.rects[0].y, 138);
    EXPECT_EQ(r.rects[0].w, 32);
    EXPECT_EQ(r.rects[0].h, 25);
    const std::vector<uint8_t> after = p.drawn();
    int changed = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (before[y * 640 + x] == after[y * 640 + x]) continue;
            ++changed;
            EXPECT_TRUE(x >= 188 && x < 220 && y >= 138 && y < 163) << x << "," << y;
        }
    EXPECT_GT(changed, 0);
    // The same frame again marks nothing; the clock round to frame 0 does.
    EXPECT_EQ(toskavel_gameview_pointer_tick(p.hud.get(), 1, 299), 0);
    EXPECT_EQ(toskavel_gameview_pointer_tick(p.hud.get(), 1, 600), 1);
    EXPECT_EQ(p.hud->cursor_frame, 0);
    // At the frame's corner the rectangle is cut to the screen.
    p.take();
    p.hud->pointer_x = 3;
    p.hud->pointer_y = 470;
    ASSERT_EQ(toskavel_gameview_pointer_tick(p.hud.get(), 1, 750), 1);
    const toskavel_redraw_region edge = p.take();
    ASSERT_EQ(edge.count, 1);
    EXPECT_EQ(edge.rects[0].x, 0);
    EXPECT_EQ(edge.rects[0].y, 458);
    EXPECT_EQ(edge.rects[0].w, 23);
    EXPECT_EQ(edge.rects[0].h, 22);
}

TEST(GameviewPointer, TheNextFrameIsDueOnTheGrid) {
    Pointer p;
    EXPECT_EQ(toskavel_gameview_pointer_due_in(p.hud.get(), 1, 0), 150);
    EXPECT_EQ(toskavel_gameview_pointer_due_in(p.hud.get(), 1, 160), 140);
    EXPECT_EQ(toskavel_gameview_pointer_due_in(p.hud.get(), 1, 299), 1);
    EXPECT_EQ(toskavel_gameview_pointer_due_in(p.hud.get(), 1, 300), 150);
}

TEST(GameviewPointer, OnlyAShownMovingPointerOverTheMapAnimates) {
    struct Case {
        const char* what;
        uint8_t kind;
        uint32_t visible;
        int32_t over_map;
        bool still, sheet;
        int32_t animates;
    } const cases[] = {
        {"move over the map", TOSKAVEL_CURSOR_MOVE, 1, 1, false, true, 1},
        {"move by air", TOSKAVEL_CURSOR_MOVE_AIR, 1, 1, false, true, 1},
        {"own city", TOSKAVEL_CURSOR_OWN_CITY, 1, 1, false, true, 1},
        {"off the map or the window", TOSKAVEL_CURSOR_MOVE, 1, 0, false, true, 0},
        {"hidden", TOSKAVEL_CURSOR_MOVE, 0, 1, false, true, 0},
        {"select", TOSKAVEL_CURSOR_SELECT, 1, 1, false, true, 0},
        {"plain", TOSKAVEL_CURSOR_PLAIN, 1, 1, false, true, 0},
        {"attack", TOSKAVEL_CURSOR_ATTACK, 1, 1, false, true, 0},
        {"no path", TOSKAVEL_CURSOR_NO_PATH, 1, 1, false, true, 0},
        {"frames all one picture", TOSKAVEL_CURSOR_MOVE, 1, 1, true, true, 0},
        {"no sheet (the drawn cross)", TOSKAVEL_CURSOR_MOVE, 1, 1, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pointer p(c.still, c.sheet);
        p.hud->cursor_kind = c.kind;
        p.hud->pointer_visible = c.visible;
        EXPECT_EQ(toskavel_gameview_pointer_animates(p.hud.get(), c.over_map), c.animates);
        EXPECT_EQ(toskavel_gameview_pointer_due_in(p.hud.get(), c.over_map, 10) >= 0, c.animates == 1);
        // A tick that would be a new frame marks nothing unless it animates.
        EXPECT_EQ(toskavel_gameview_pointer_tick(p.hud.get(), c.over_map, 160), c.animates);
        const toskavel_redraw_region r = p.take();
        EXPECT_EQ(r.full, 0);
        EXPECT_EQ(r.count, c.animates);
    }
}

}  // namespace
