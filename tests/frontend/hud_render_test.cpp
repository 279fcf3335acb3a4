// HUD drawing checked pixel by pixel: frame rules, plain markers, army
// sheets at their threshold sizes, fog, the path preview, the status bar
// and dialog texts (compared with the same font drawn into a scratch
// frame), the pointer.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/core/file_write.h"
#include "lib/draw/fb.h"
#include "lib/mechanics/fog.h"
#include "lib/mechanics/stack.h"
#include "tests/frontend/hud_test_support.h"
#include "tests/support/session_fixture.h"

namespace toskavel_test {
namespace {

constexpr int W = 640, H = 480;
constexpr uint8_t BG = 200;

struct Frame {
    std::vector<uint8_t> px = std::vector<uint8_t>(W * H, BG);
    uint8_t at(int x, int y) const { return px[static_cast<size_t>(y * W + x)]; }
    int count(int x, int y, int w, int h, uint8_t c) const {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) n += at(i, j) == c;
        return n;
    }
};

// A sheet whose every 49 x 49 cell grid position (i, j) is filled with its
// own index 1 + i + 11 j (never 14, the key, for small grids) - so the cell
// a blit took is readable from any pixel of it.
struct CellSheet {
    std::vector<uint8_t> px;
    toskavel_indexed_image img{};
    CellSheet(int w, int h) : px(static_cast<size_t>(w * h)) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[static_cast<size_t>(y * w + x)] = cell_index(x, y);
        img.width = static_cast<uint16_t>(w);
        img.height = static_cast<uint16_t>(h);
        img.pixels = px.data();
        for (int i = 0; i < 256; ++i) img.palette[i * 3] = img.palette[i * 3 + 1] = img.palette[i * 3 + 2] = 100;
    }
    static uint8_t cell_index(int x, int y) {
        const int v = 20 + (x / 49) + 11 * (y / 49);
        return static_cast<uint8_t>(v == 14 ? 15 : v);
    }
};

struct RenderGame : HudGame {
    Frame f;
    RenderGame() {
        fs->map_view.tile = 48;
        fs->map_view.scroll_x = fs->map_view.scroll_y = 0;
        fs->map_view.view_w = W;
        fs->map_view.view_h = H;
        // Empty the pool: only the stacks a test makes.
        for (auto& s : game().stacks.slots) s.in_use = 0;
    }
    int32_t stack(uint32_t owner, uint16_t x, uint16_t y, int units, uint16_t moves = 5) {
        const int32_t i = toskavel_stack_spawn(&game().stacks, owner, x, y, 0);
        toskavel_unit u{};
        u.move_left = u.move_per_turn = moves;
        for (int k = 0; k < units; ++k) toskavel_stack_add_unit(toskavel_stack_at(&game().stacks, i), u);
        return i;
    }
    void render() { toskavel_hud_render(hud.get(), fs.get(), f.px.data(), W, H, 0); }
};

TEST(HudRender, FrameRules) {
    RenderGame g;
    std::vector<uint8_t> a(W * H, BG), b(W * H, BG);
    toskavel_hud_render(g.hud.get(), g.fs.get(), a.data(), W, H, 320);
    EXPECT_EQ(a, std::vector<uint8_t>(W * H, BG));
    toskavel_hud_render(g.hud.get(), g.fs.get(), a.data(), W, H, -1);
    EXPECT_EQ(a, std::vector<uint8_t>(W * H, BG));
    toskavel_hud_render(g.hud.get(), g.fs.get(), a.data(), W, H, 0);
    toskavel_hud_render(g.hud.get(), g.fs.get(), b.data(), W, H, W);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, std::vector<uint8_t>(W * H, BG));
    toskavel_hud_render(nullptr, g.fs.get(), a.data(), W, H, 0);
    toskavel_hud_render(g.hud.get(), g.fs.get(), nullptr, W, H, 0);
}

TEST(HudRender, PlainMarkerAtTileSize48And8) {
    RenderGame g;
    g.stack(2, 2, 3, 6);
    g.render();
    // Box of side 20 at (96 + 14, 144 + 14) in side 2's colour (3), edge 7 outline.
    const uint8_t side2 = g.hud->side_colour[2];
    EXPECT_EQ(g.f.at(110, 158), 7);
    EXPECT_EQ(g.f.at(129, 177), 7);
    EXPECT_EQ(g.f.at(109, 158), BG);
    EXPECT_EQ(g.f.at(120, 170), side2);
    // Pip bars at (112, 160) and (112, 164), width 16: 4 pips span 14 from x 113,
    // 2 pips span 6 from x 117; ink 15 on edge 7.
    for (int x : {113, 114, 117, 118, 121, 122, 125, 126}) EXPECT_EQ(g.f.at(x, 160), 15) << x;
    EXPECT_EQ(g.f.at(115, 160), 7);
    EXPECT_EQ(g.f.at(112, 160), 7);
    for (int x : {117, 118, 121, 122}) EXPECT_EQ(g.f.at(x, 164), 15) << x;
    EXPECT_EQ(g.f.at(113, 164), 7);
    // Underline in ink (moves left) at (111, 176) width 18.
    EXPECT_EQ(g.f.count(111, 176, 18, 1, 15), 18);

    RenderGame s;
    s.fs->map_view.tile = 8;
    s.stack(2, 2, 3, 6, 0);
    s.render();
    // 6 x 6 box at (17, 25), outlined in edge, underline in edge (no moves).
    EXPECT_EQ(s.f.at(17, 25), 7);
    EXPECT_EQ(s.f.at(22, 30), 7);
    EXPECT_EQ(s.f.at(19, 27), s.hud->side_colour[2]);
    EXPECT_EQ(s.f.at(16, 24), BG);
    EXPECT_EQ(s.f.count(16, 24, 8, 8, 15), 0);  // no pips
}

TEST(HudRender, OwnersOutsideTheTablesAreBounded) {
    RenderGame g;
    const int32_t i = g.stack(1, 2, 3, 2);
    g.game().stacks.slots[i].owner = 0xFFFFFFFFu;  // 255 mod 8 = 7
    g.render();
    EXPECT_EQ(g.f.at(120, 170), g.hud->side_colour[7]);
}

TEST(HudRender, SelectionTicks) {
    RenderGame g;
    const int32_t i = g.stack(1, 1, 1, 1);
    toskavel_hud_select_stack(g.hud.get(), g.fs.get(), static_cast<uint32_t>(i));
    g.render();
    // Corners of the 48 x 48 square at (48, 48): 3-pixel ticks in ink.
    EXPECT_EQ(g.f.count(48, 48, 3, 1, 15), 3);
    EXPECT_EQ(g.f.count(48, 48, 1, 3, 15), 3);
    EXPECT_EQ(g.f.count(93, 95, 3, 1, 15), 3);
    EXPECT_EQ(g.f.at(51, 48), BG);
}

TEST(HudRender, FogHidesOtherSidesStacks) {
    RenderGame g;
    const uint16_t fx = 9, fy = 6;
    g.stack(2, fx, fy, 1);
    const bool seen = toskavel_fog_visible(&g.game().fog, 1, fx, fy) != 0;
    g.render();
    const int drawn = g.f.count(fx * 48, fy * 48, 48, 48, g.hud->side_colour[2]);
    EXPECT_EQ(drawn > 0, seen);
    // With the current side past the side count every stack shows.
    g.game().current_side = g.game().side_count;
    Frame again;
    toskavel_hud_render(g.hud.get(), g.fs.get(), again.px.data(), W, H, 0);
    EXPECT_GT(again.count(fx * 48, fy * 48, 48, 48, g.hud->side_colour[2]), 0);
    // Own stacks are drawn whatever the fog.
    RenderGame own;
    own.stack(1, fx, fy, 1);
    own.render();
    EXPECT_GT(own.f.count(fx * 48, fy * 48, 48, 48, own.hud->side_colour[1]), 0);
}

// The cell index a sprite stack at tile (1, 1) drew from, or 0 for the
// plain marker (its side colour).
struct SheetCase {
    int w, h;
    uint8_t facing, walk;
    int cell_x, cell_y;  // expected cell origin, -1: plain marker
};

TEST(HudRender, ArmySheetsAtThresholdSizes) {
    const SheetCase cases[] = {
        {520, 196, 3, 2, 129 + 49 * 3, 1 + 49 * 2},   // wide and tall: facing and walk frame
        {520, 196, 11, 7, 129 + 49 * 3, 1 + 49 * 3},  // taken modulo 8 and 4
        {519, 196, 3, 2, 129, 1 + 49 * 2},            // one column short: the fixed column
        {177, 196, 3, 1, 129, 50},
        {176, 209, 3, 1, 1, 161},  // narrow: the single cell
        {520, 209, 0, 0, 129, 1},
        {520, 195, 0, 0, -1, -1},  // too low for a walk row and for row 161: plain marker
        {176, 208, 0, 0, -1, -1},
        {48, 209, 0, 0, -1, -1},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " f" << int(c.facing) << " w" << int(c.walk));
        RenderGame g;
        CellSheet sheet(c.w, c.h);
        std::vector<uint8_t> one(1, 0);
        toskavel_indexed_image mainscr{};
        mainscr.width = 1;
        mainscr.height = 1;
        mainscr.pixels = one.data();
        g.config.art[TOSKAVEL_HUD_ART_MAINSCR] = &mainscr;
        for (auto& a : g.config.army) a = &sheet.img;
        g.init();
        const int32_t i = g.stack(1, 1, 1, 1);
        g.hud->facing[i] = c.facing;
        g.hud->walk_frame[i] = c.walk;
        g.render();
        if (c.cell_x < 0) {
            EXPECT_GT(g.f.count(48, 48, 48, 48, g.hud->side_colour[1]), 0);
            continue;
        }
        // Identity tables (no palette): pixel (48 + dx, 48 + dy) = sheet pixel.
        for (int dy : {0, 20, 47})
            for (int dx : {0, 30, 47})
                ASSERT_EQ(g.f.at(48 + dx, 48 + dy), CellSheet::cell_index(c.cell_x + dx, c.cell_y + dy))
                    << dx << "," << dy;
    }
}

TEST(HudRender, PathPreviewClampedAndDrawn) {
    RenderGame g;
    g.fs->map_view.tile = 16;
    for (int k = 0; k < TOSKAVEL_HUD_PATH_MAX; ++k) {
        g.hud->path_x[k] = static_cast<uint16_t>(k % 30);
        g.hud->path_y[k] = static_cast<uint16_t>(3 + k / 30);
    }
    g.hud->path_count = 100000;  // longer than the node arrays
    g.hud->path_first = -5;
    g.render();
    // Node 1 at tile (1, 3): a 6 x 6 square at (21, 53) inside an 8 x 8 paper frame.
    const uint8_t red = g.f.at(22, 54);
    EXPECT_NE(red, BG);
    EXPECT_EQ(g.f.count(21, 53, 6, 6, red), 36);
    EXPECT_EQ(g.f.at(20, 52), 1);
    // Node 0 is the stack's own tile: not drawn.
    EXPECT_EQ(g.f.at(8, 56), BG);
    // The last drawn node is 255 at tile (15, 11): a diagonal cross, not a square.
    EXPECT_EQ(g.f.at(15 * 16 + 8, 11 * 16 + 8), red);
    EXPECT_EQ(g.f.at(15 * 16 + 4, 11 * 16 + 8), BG);
}

// The text over its whole box: the font's pixels in the colour, none of
// the box's others (unlit: what they must be instead, when known).
void expect_text(const Frame& f, int x, int y, const char* text, uint8_t colour, int unlit = -1) {
    expect_text_box(f.px, W, x, y, text, colour, unlit);
}

TEST(HudRender, StatusBarTexts) {
    RenderGame g;
    g.game().turn = 7;
    g.game().sides[1].gold = 345;
    g.sync();
    g.render();
    expect_text(g.f, 4, 6, "T:07", 15, 1);
    expect_text(g.f, 100, 6, "SIDE 1 H", 15, 1);
    expect_text(g.f, 324, 6, "G:345", 15, 1);
    expect_text(g.f, 482, 6, "[P]PEACE", 15, 1);
    expect_text(g.f, 536, 6, "[B]BRIBE", 15, 1);
    EXPECT_EQ(g.f.count(0, 19, 640, 1, 15), 640);
    g.hud->refuse_bribe = 1;
    g.fs->ai_mask = 2;
    Frame f2;
    toskavel_hud_render(g.hud.get(), g.fs.get(), f2.px.data(), W, H, 0);
    expect_text(f2, 482, 6, "CANNOT BRIBE", 15, 1);
    expect_text(f2, 100, 6, "SIDE 1 AI", 15, 1);
    // Without a session: the HUD's own values.
    Frame f3;
    toskavel_hud_render(g.hud.get(), nullptr, f3.px.data(), W, H, 0);
    expect_text(f3, 4, 6, "T:07", 15);
}

// A failed save shows "SAVE FAILED: " and the system's reason: in the
// plain status bar ending at its right edge (x 636) in place of the hints,
// cut to the 39 characters there; in the framed screen's message line at
// (58, 465) whole, the key hints (from x 302) giving it their place up to
// the side panel (x 528). A save that works, or a new turn, takes the note
// away.
TEST(HudRender, SaveFailureInTheStatusLine) {
    RenderGame g;
    g.sync();
    g.hud->redraw = nullptr;
    struct Case {
        toskavel_status status;
        int error;
        std::string note;
    } cases[] = {
        {TOSKAVEL_IO, EISDIR, "SAVE FAILED: IS A DIRECTORY"},
        {TOSKAVEL_IO, EACCES, "SAVE FAILED: PERMISSION DENIED"},
        {TOSKAVEL_IO, EINVAL, "SAVE FAILED: NOT A REGULAR FILE"},
        {TOSKAVEL_IO, ELOOP, "SAVE FAILED: TOO MANY LEVELS OF SYMBOLIC LINKS"},
        {TOSKAVEL_IO, TOSKAVEL_FILE_WRITE_TAKEN, "SAVE FAILED: A PIPE TAKES ONE SAVE ONLY, AND IT HAD ONE"},
    };
    std::vector<uint8_t> main_px(640 * 480, 3);
    toskavel_indexed_image mainscr{};
    mainscr.width = 640;
    mainscr.height = 480;
    mainscr.pixels = main_px.data();
    for (const Case& c : cases) {
        toskavel_hud_note_save(g.hud.get(), c.status, c.error);
        std::string shown = c.note;
        for (char& ch : shown) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const std::string bar = shown.substr(0, 39), line = shown;
        Frame f;
        toskavel_hud_render(g.hud.get(), g.fs.get(), f.px.data(), W, H, 0);
        const int note_x = 636 - (6 * static_cast<int>(bar.size()) - 1);
        expect_text(f, note_x, 6, bar.c_str(), 15, 1);
        const std::string gold = "G:" + std::to_string(g.game().sides[1].gold);
        expect_text(f, 324, 6, gold.c_str(), 15, 1);
        // The hints' place is the note's: nothing between the gold and it.
        const int gold_end = 324 + 6 * static_cast<int>(gold.size());
        ASSERT_LT(gold_end, note_x) << c.note;
        EXPECT_EQ(f.count(gold_end, 6, note_x - gold_end, 7, 15), 0) << c.note;
        // The framed screen.
        toskavel_hud framed = *g.hud;
        toskavel_hud_config cfg = g.config;
        cfg.art[TOSKAVEL_HUD_ART_MAINSCR] = &mainscr;
        cfg.redraw = nullptr;
        toskavel_hud_init(&framed, &cfg);
        std::memcpy(framed.save_note, g.hud->save_note, sizeof framed.save_note);
        Frame ff;
        toskavel_hud_render(&framed, g.fs.get(), ff.px.data(), W, H, 0);
        expect_text(ff, 58, 465, line.c_str(), framed.colour_gold);
        // Nothing more up to the side panel: no key hints.
        const int end = 58 + 6 * static_cast<int>(line.size());
        EXPECT_EQ(ff.count(end, 465, 528 - end, 7, framed.colour_gold), 0) << c.note;
    }
    // Success is silent and clears the note: the hints are back.
    toskavel_hud_note_save(g.hud.get(), TOSKAVEL_OK, 0);
    EXPECT_STREQ(g.hud->save_note, "");
    Frame ok;
    toskavel_hud_render(g.hud.get(), g.fs.get(), ok.px.data(), W, H, 0);
    expect_text(ok, 482, 6, "[P]PEACE", 15, 1);
    // Without an error number the status says why.
    toskavel_hud_note_save(g.hud.get(), TOSKAVEL_NO_MEMORY, 0);
    EXPECT_EQ(std::string(g.hud->save_note), std::string("SAVE FAILED: ") + toskavel_strerror(TOSKAVEL_NO_MEMORY));
    toskavel_hud_note_save(nullptr, TOSKAVEL_IO, EIO);  // ignored
}

// The HUD drawn as the framed screen: a main screen picture (too small to
// draw the side panel) turns the plain bar into the framed layout.
struct FramedGame : RenderGame {
    std::vector<uint8_t> one = std::vector<uint8_t>(1, 0);
    toskavel_indexed_image mainscr{};
    FramedGame() {
        mainscr.width = mainscr.height = 1;
        mainscr.pixels = one.data();
        config.art[TOSKAVEL_HUD_ART_MAINSCR] = &mainscr;
        init();
    }
    Frame draw() {
        Frame out;
        toskavel_hud_render(hud.get(), fs.get(), out.px.data(), W, H, 0);
        return out;
    }
};

// A refusal note tells of the last action alone. In a game without wars P
// finds no side at war, then B no gold for a bribe: the line says "CANNOT
// BRIBE", not the older note. Once a war begins P opens its dialog and the
// line holds no note at all; then S under no ruin says only its own.
TEST(HudRender, TheStatusLineTellsOfTheLastRefusalOnly) {
    FramedGame framed;
    RenderGame plain;
    for (RenderGame* g : {static_cast<RenderGame*>(&framed), &plain}) {
        g->game().sides[1].gold = 10;  // below the smallest bribe
        g->sync();
    }
    struct Step {
        uint32_t action;
        bool war_first;
        const char* bar;   // the plain bar at (482, 6), "" for the hints
        const char* line;  // the framed message line at (58, 465), "" for the selection's line
    } steps[] = {
        {TOSKAVEL_HUD_ACTION_OFFER_PEACE, false, "NO TARGETS AT WAR", "NO TARGETS AT WAR"},
        {TOSKAVEL_HUD_ACTION_BRIBE, false, "CANNOT BRIBE", "CANNOT BRIBE"},
        {TOSKAVEL_HUD_ACTION_OFFER_PEACE, true, "", ""},
        {TOSKAVEL_HUD_ACTION_CANCEL, false, "", ""},
        {TOSKAVEL_HUD_ACTION_SEARCH_RUIN, false, "CANNOT SEARCH", "CANNOT SEARCH RUIN HERE"},
        {TOSKAVEL_HUD_ACTION_OFFER_PEACE, false, "", ""},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << "action " << st.action);
        for (RenderGame* g : {static_cast<RenderGame*>(&framed), &plain}) {
            if (st.war_first) g->all_at_war();
            g->apply(st.action);
        }
        Frame f;
        toskavel_hud_render(plain.hud.get(), plain.fs.get(), f.px.data(), W, H, 0);
        if (st.bar[0] != '\0') {
            expect_text(f, 482, 6, st.bar, 15, 1);
        } else {
            expect_text(f, 482, 6, "[P]PEACE", 15, 1);
            expect_text(f, 536, 6, "[B]BRIBE", 15, 1);
        }
        const Frame ff = framed.draw();
        const uint8_t gold = framed.hud->colour_gold;
        expect_text(ff, 58, 465, st.line[0] != '\0' ? st.line : "SELECT STACK TO MOVE", gold);
        const int end = 58 + 6 * static_cast<int>(std::strlen(st.line[0] != '\0' ? st.line : "SELECT STACK TO MOVE"));
        EXPECT_EQ(ff.count(end, 465, 302 - end, 7, gold), 0);
    }
}

// The plain bar with an offer waiting and a failed save shows both: the
// offer mark at (452, 6) and, one blank after it, the note ending at the
// bar's right edge, cut to the 26 characters that fit there.
TEST(HudRender, AFailedSaveLeavesTheOfferMark) {
    RenderGame g;
    g.all_at_war();
    toskavel_diplo_offer_peace(&g.diplo(), 3, 1);
    g.sync();
    ASSERT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_INCOMING_PEACE);
    const struct {
        int error;
        const char* shown;
    } cases[] = {
        {EISDIR, "SAVE FAILED: IS A DIRECTORY"},        // 27: cut
        {EACCES, "SAVE FAILED: PERMISSION DENIED"},     // 30: cut
        {EROFS, "SAVE FAILED: READ-ONLY FILE SYSTEM"},  // 34: cut
        {0, "SAVE FAILED: OUT OF MEMORY"},              // 26: whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        toskavel_hud_note_save(g.hud.get(), c.error != 0 ? TOSKAVEL_IO : TOSKAVEL_NO_MEMORY, c.error);
        const std::string note = std::string(c.shown).substr(0, 26);
        Frame f;
        toskavel_hud_render(g.hud.get(), g.fs.get(), f.px.data(), W, H, 0);
        expect_text(f, 452, 6, "[!]", 15, 1);
        const int note_x = 636 - (6 * static_cast<int>(note.size()) - 1);
        EXPECT_GE(note_x, 452 + 6 * 4);
        expect_text(f, note_x, 6, note.c_str(), 15, 1);
        EXPECT_EQ(f.count(452 + 17, 6, note_x - (452 + 17), 7, 15), 0);
    }
    // Without the offer the note has the bar's whole room again.
    toskavel_hud_note_save(g.hud.get(), TOSKAVEL_IO, EROFS);
    g.apply(TOSKAVEL_HUD_ACTION_CANCEL);
    g.sync();
    ASSERT_EQ(g.hud->offer_pending, 0u);
    Frame f;
    toskavel_hud_render(g.hud.get(), g.fs.get(), f.px.data(), W, H, 0);
    const std::string whole = "SAVE FAILED: READ-ONLY FILE SYSTEM";
    expect_text(f, 636 - (6 * static_cast<int>(whole.size()) - 1), 6, whole.c_str(), 15, 1);
}

// A game of the sample scenario with a person on every side: each side's
// turn opens behind the hand-over banner.
struct BannerGame {
    std::unique_ptr<toskavel_seats> seats = std::make_unique<toskavel_seats>(seats_of(
        {TOSKAVEL_SEAT_UNUSED, TOSKAVEL_SEAT_HUMAN, TOSKAVEL_SEAT_HUMAN, TOSKAVEL_SEAT_HUMAN, TOSKAVEL_SEAT_HUMAN}));
    FrontOptions fo{false};
    FrontSession fs;
    // Opens it at the first side's banner.
    void open() {
        fo.o.seats = seats.get();
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_frontend_session_banner_up(fs.get()), 1);
    }
};

// The HUD's colours as the banner tests draw it: ink 15, edges 7, paper 1.
toskavel_hud_config inked() {
    toskavel_hud_config cfg{};
    cfg.colour_ink = 15;
    cfg.colour_edge = 7;
    cfg.colour_paper = 1;
    return cfg;
}

// Behind the hand-over banner the lines show nothing of the map: not the
// last player's army on the framed message line (nor "SELECT STACK TO
// MOVE"), not its ruin's search hint on the plain bar. The key hints and
// the other notes stay; once the banner goes, the stack's line is back.
TEST(HudRender, TheHandOverBannerHidesTheArmyLine) {
    BannerGame game;
    ASSERT_NO_FATAL_FAILURE(game.open());
    FrontSession& fs = game.fs;
    std::vector<uint8_t> one(1, 0);
    toskavel_indexed_image mainscr{};
    mainscr.width = mainscr.height = 1;
    mainscr.pixels = one.data();
    toskavel_hud_config cfg = inked();
    auto plain = std::make_unique<toskavel_hud>(), framed = std::make_unique<toskavel_hud>();
    toskavel_hud_init(plain.get(), &cfg);
    cfg.art[TOSKAVEL_HUD_ART_MAINSCR] = &mainscr;
    toskavel_hud_init(framed.get(), &cfg);
    // The side's army of two on the ruin Old Henge (6, 9), selected.
    const int32_t s = fs->session.game.current_side;
    const int32_t i = toskavel_stack_spawn(&fs->session.game.stacks, static_cast<uint32_t>(s), 6, 9, 0);
    toskavel_unit u{};
    u.move_left = u.move_per_turn = 12;
    for (int k = 0; k < 2; ++k) toskavel_stack_add_unit(toskavel_stack_at(&fs->session.game.stacks, i), u);
    const uint8_t gold = framed->colour_gold;
    for (toskavel_hud* h : {plain.get(), framed.get()}) {
        toskavel_hud_sync(h, fs.get());
        toskavel_hud_select_stack(h, fs.get(), static_cast<uint32_t>(i));
    }
    const std::string army = "ARMY (6,9) U:2 MV:12";
    for (int banner = 1; banner >= 0; --banner) {
        SCOPED_TRACE(banner ? "banner up" : "banner gone");
        Frame ff, pf;
        toskavel_hud_render(framed.get(), fs.get(), ff.px.data(), W, H, 0);
        toskavel_hud_render(plain.get(), fs.get(), pf.px.data(), W, H, 0);
        if (banner) {
            EXPECT_EQ(ff.count(58, 465, 302 - 58, 7, gold), 0);
            expect_text(pf, 482, 6, "[P]PEACE", 15, 1);
            expect_text(pf, 536, 6, "[B]BRIBE", 15, 1);
        } else {
            expect_text(ff, 58, 465, army.c_str(), gold);
            expect_text(pf, 482, 6, "[S]SEARCH", 15, 1);
            expect_text(pf, 540, 6, "[P]PEACE", 15, 1);
        }
        expect_text(ff, 302, 465, "[S]RUIN [P]PEACE [SPC]TURN", gold);
        if (banner) {
            // A failed save is still told behind the banner.
            toskavel_hud_note_save(framed.get(), TOSKAVEL_IO, EACCES);
            Frame noted;
            toskavel_hud_render(framed.get(), fs.get(), noted.px.data(), W, H, 0);
            expect_text(noted, 58, 465, "SAVE FAILED: PERMISSION DENIED", gold);
            EXPECT_EQ(noted.count(58 + 6 * 30, 465, 528 - (58 + 6 * 30), 7, gold), 0) << "the hints beside the note";
            toskavel_hud_note_save(framed.get(), TOSKAVEL_OK, 0);
            Frame cleared;
            toskavel_hud_render(framed.get(), fs.get(), cleared.px.data(), W, H, 0);
            expect_text(cleared, 302, 465, "[S]RUIN [P]PEACE [SPC]TURN", gold);
            ASSERT_EQ(toskavel_frontend_session_confirm(fs.get()), 1);
            ASSERT_EQ(toskavel_frontend_session_banner_up(fs.get()), 0);
        }
    }
}

// The hand-over banner names the side to move as its seat names it, and
// the person by the player's name; a seat saved before seats were named
// carries no name, and the banner then names the side as the turn line
// does, after the scenario's side record (Vale's side 1 is Hollin), with
// no player line. Ink 15 on paper 1.
TEST(HudRender, TheHandOverBannerNamesTheSide) {
    const struct {
        const char* what;
        const char* side_name;
        const char* player_name;
        const char* playing;
        const char* player;  // "" for no player line
    } cases[] = {
        {"a seat without names", "", "", "NOW PLAYING: HOLLIN", ""},
        {"a seat named as the setup names it", "Hollin", "Hollin", "NOW PLAYING: HOLLIN", "PLAYER: HOLLIN"},
        {"a seat named otherwise", "Morwen", "Ann", "NOW PLAYING: MORWEN", "PLAYER: ANN"},
        {"a side named, the person not", "Morwen", "", "NOW PLAYING: MORWEN", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BannerGame game;
        ASSERT_NO_FATAL_FAILURE(game.open());
        FrontSession& fs = game.fs;
        ASSERT_EQ(fs->session.game.current_side, 1);
        toskavel_seat& seat = fs->session.seats->seats[1];
        std::snprintf(seat.side_name, sizeof seat.side_name, "%s", c.side_name);
        std::snprintf(seat.player_name, sizeof seat.player_name, "%s", c.player_name);
        auto hud = std::make_unique<toskavel_hud>();
        const toskavel_hud_config cfg = inked();
        toskavel_hud_init(hud.get(), &cfg);
        toskavel_hud_sync(hud.get(), fs.get());
        Frame f;
        toskavel_hud_render(hud.get(), fs.get(), f.px.data(), W, H, 0);
        expect_text(f, 166, 227, c.playing, 15, 1);
        const std::string player = c.player;
        if (player.empty())
            EXPECT_EQ(f.count(123, 246, 394, 7, 15), 0);
        else
            expect_text(f, 120 + (400 - 6 * static_cast<int>(player.size())) / 2, 246, c.player, 15, 1);
        expect_text(f, 260, 274, "[ENTER] BEGIN TURN", 15, 1);
    }
}

TEST(HudRender, DialogLayouts) {
    RenderGame g;
    g.all_at_war();
    toskavel_diplo_offer_peace(&g.diplo(), 3, 1);
    g.sync();
    g.render();
    expect_text(g.f, 287, 168, "PEACE OFFER", 15);
    expect_text(g.f, 218, 202, "SIDE 3 OFFERS PEACE.", 15);
    // Focused accept: ink box, paper text.
    expect_text(g.f, 190 + (110 - 60) / 2, 264, "[ ACCEPT ]", 1);
    EXPECT_EQ(g.f.at(191, 257), 15);
    EXPECT_EQ(g.f.at(160, 150), g.hud->side_colour[3]);
    EXPECT_EQ(g.f.at(162, 152), 15);
    g.apply(TOSKAVEL_HUD_ACTION_CANCEL);
    g.game().sides[1].gold = 80;
    g.apply(TOSKAVEL_HUD_ACTION_BRIBE);
    Frame f2;
    toskavel_hud_render(g.hud.get(), g.fs.get(), f2.px.data(), W, H, 0);
    expect_text(f2, 287, 152, "SEND BRIBE", 15);
    expect_text(f2, 214, 198, "PAY 50 GOLD", 15);
    expect_text(f2, 200, 240, "ARROWS: SIDE+AMOUNT", 15);
    // The empty form without a session: no crash, box and title only.
    Frame f3;
    toskavel_hud_render(g.hud.get(), nullptr, f3.px.data(), W, H, 0);
    expect_text(f3, 287, 152, "SEND BRIBE", 15);
    EXPECT_EQ(f3.count(214, 180, 200, 8, 15), 0);
    g.apply(TOSKAVEL_HUD_ACTION_CANCEL);
    g.apply(TOSKAVEL_HUD_ACTION_OFFER_PEACE);
    Frame f4;
    toskavel_hud_render(g.hud.get(), g.fs.get(), f4.px.data(), W, H, 0);
    expect_text(f4, 287, 174, "OFFER PEACE", 15);
}

TEST(HudRender, PointerCross) {
    RenderGame g;
    g.hud->pointer_visible = 1;
    g.hud->pointer_x = 300;
    g.hud->pointer_y = 300;
    g.render();
    const uint8_t gold = g.hud->colour_gold;
    EXPECT_EQ(g.f.count(296, 300, 9, 1, gold), 9);
    EXPECT_EQ(g.f.count(300, 296, 1, 9, gold), 9);
    EXPECT_EQ(g.f.at(295, 300), BG);
}

TEST(HudRender, HandOverBannerHidesStacksNotChrome) {
    BannerGame game;
    ASSERT_NO_FATAL_FAILURE(game.open());
    FrontSession& fs = game.fs;
    auto hud = std::make_unique<toskavel_hud>();
    const toskavel_hud_config cfg = inked();
    toskavel_hud_init(hud.get(), &cfg);
    fs->map_view.tile = 48;
    fs->map_view.scroll_x = fs->map_view.scroll_y = 0;
    const int32_t s = fs->session.game.current_side;
    const int32_t i = toskavel_stack_spawn(&fs->session.game.stacks, static_cast<uint32_t>(s), 1, 1, 0);
    toskavel_unit u{};
    toskavel_stack_add_unit(toskavel_stack_at(&fs->session.game.stacks, i), u);
    hud->pointer_visible = 1;
    hud->pointer_x = 600;
    hud->pointer_y = 440;
    // An open dialog goes at a sync under the banner; none opens.
    toskavel_hud_sync(hud.get(), fs.get());
    hud->dialog = TOSKAVEL_HUD_MODAL_BRIBE;
    toskavel_hud_sync(hud.get(), fs.get());
    EXPECT_EQ(hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
    Frame f;
    toskavel_hud_render(hud.get(), fs.get(), f.px.data(), W, H, 0);
    EXPECT_EQ(f.count(48, 48, 48, 48, hud->side_colour[s]), 0);
    EXPECT_EQ(f.count(0, 19, 640, 1, 15), 640);      // the status bar
    EXPECT_EQ(f.at(120, 180), hud->side_colour[s]);  // the banner box
    expect_text(f, 260, 274, "[ENTER] BEGIN TURN", 15);
    EXPECT_EQ(f.count(596, 440, 9, 1, hud->colour_gold), 9);  // the pointer
    uint32_t out = 9;
    EXPECT_EQ(toskavel_hud_apply_action(hud.get(), fs.get(), TOSKAVEL_HUD_ACTION_END_TURN, &out), TOSKAVEL_OK);
    EXPECT_EQ(out, 0u);
}

}  // namespace
}  // namespace toskavel_test
