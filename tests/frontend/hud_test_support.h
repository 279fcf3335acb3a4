// HUD fixtures: an all-human game of the sample scenario (sides 1 to 4)
// with a redraw scheduler to read the dirty areas back, and a rectangle
// coverage check.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "lib/draw/redraw.h"
#include "lib/frontend/hud.h"
#include "lib/mechanics/diplomacy.h"
#include "tests/frontend/frontend_test_support.h"
#include "tests/frontend/text_box_check.h"

namespace toskavel_test {

struct HudGame {
    FrontOptions fo{false};
    FrontSession fs;
    std::unique_ptr<toskavel_hud> hud = std::make_unique<toskavel_hud>();
    toskavel_redraw redraw{};
    toskavel_hud_config config{};

    explicit HudGame(bool open = true) {
        fo.o.ai_mask_given = 1;
        fo.o.ai_mask = 0;
        if (open) {
            EXPECT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
            fs->session.game.current_side = 1;
        }
        const toskavel_redraw_config rc{640, 480, 0};
        toskavel_redraw_init(&redraw, &rc);
        config.colour_ink = 15;
        config.colour_edge = 7;
        config.colour_paper = 1;
        config.redraw = &redraw;
        init();
    }
    void init() { toskavel_hud_init(hud.get(), &config); }
    toskavel_diplo& diplo() { return fs->session.diplomacy; }
    toskavel_game& game() { return fs.game(); }
    // Every side at war with every other (the offers need that).
    void all_at_war() {
        for (int a = 1; a < 5; ++a)
            for (int b = a + 1; b < 5; ++b) toskavel_diplo_declare_war(&diplo(), a, b);
    }
    int32_t sync() { return toskavel_hud_sync(hud.get(), fs.get()); }
    uint32_t apply(uint32_t action) {
        uint32_t out = 99;
        EXPECT_EQ(toskavel_hud_apply_action(hud.get(), fs.get(), action, &out), TOSKAVEL_OK);
        return out;
    }
    toskavel_redraw_region take() {
        toskavel_redraw_region r{};
        toskavel_redraw_take_region(&redraw, &r);
        return r;
    }
};

// Every pixel of (x, y, w, h) lies in a marked rectangle.
inline bool covered(const toskavel_redraw_region& r, int x, int y, int w, int h) {
    if (r.full) return true;
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px) {
            bool in = false;
            for (int i = 0; i < r.count && !in; ++i)
                in = px >= r.rects[i].x && px < r.rects[i].x + r.rects[i].w && py >= r.rects[i].y &&
                     py < r.rects[i].y + r.rects[i].h;
            if (!in) return false;
        }
    return true;
}

inline bool nothing_marked(const toskavel_redraw_region& r) { return !r.full && r.count == 0; }

}  // namespace toskavel_test
