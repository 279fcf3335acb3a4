// The framed screen of the sample game: the map under the HUD built from
// the sample root's own HUD art, written to a PNG through Pillow (which
// must read back the very pixels drawn) for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lib/draw/fb.h"
#include "lib/formats/pcx.h"
#include "lib/mechanics/stack.h"
#include "tests/frontend/hud_test_support.h"

namespace toskavel_test {
namespace {

constexpr int W = 640, H = 480;

struct Art {
    toskavel_indexed_image img{};
    explicit Art(const std::string& rel) {
        const auto bytes = read_bytes(sample_data_root() / rel);
        EXPECT_EQ(toskavel_pcx_decode(bytes.data(), bytes.size(), &img), TOSKAVEL_OK) << rel;
    }
    ~Art() { toskavel_pcx_free(&img); }
    Art(const Art&) = delete;
    Art& operator=(const Art&) = delete;
};

const uint8_t kSideRgb[9][3] = {{235, 235, 235}, {245, 215, 45}, {235, 135, 30}, {215, 45, 45},  {50, 185, 65},
                                {55, 115, 230},  {70, 205, 225}, {75, 75, 85},   {165, 160, 150}};

// Where a mark's pixels lie: the middle of their bounding box and their
// mean, in pixel centres (pixel (i, j) covers [i, i + 1) x [j, j + 1)).
struct Mark {
    double box_x = 0, box_y = 0, mean_x = 0, mean_y = 0;
};
Mark mark_of(const std::vector<std::pair<int, int>>& pixels) {
    Mark m;
    if (pixels.empty()) return m;
    int x0 = pixels[0].first, x1 = x0, y0 = pixels[0].second, y1 = y0;
    for (const auto& [x, y] : pixels) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        m.mean_x += x + 0.5;
        m.mean_y += y + 0.5;
    }
    m.mean_x /= double(pixels.size());
    m.mean_y /= double(pixels.size());
    m.box_x = (x0 + x1 + 1) / 2.0;
    m.box_y = (y0 + y1 + 1) / 2.0;
    return m;
}

// The sample's move arrows (two halves of 8 x 8 cells of 32 x 32; column =
// direction to the next node, row = direction from the previous one,
// direction 0 north and on clockwise): in every cell the renderer uses
// (row and column differ) an arrow centred on the cell's middle (16, 16),
// its head toward the next node: its pixels' mean lies that way, and across
// the arrow it is wider more than 3 pixels ahead of the middle than more than
// 3 pixels behind it (a head in front, a tail behind). The cells
// where row and column agree serve the path's last node: a balanced mark.
TEST(HudScreen, TheSampleMoveArrowsPointTowardTheNextNode) {
    Art arrows("Picts/MvArrow.pcx");
    ASSERT_EQ(arrows.img.width, 512);
    ASSERT_EQ(arrows.img.height, 256);
    const uint8_t key = 11;  // the sheet's see-through index
    const int dir_x[8] = {0, 1, 1, 1, 0, -1, -1, -1}, dir_y[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (int beyond = 0; beyond < 2; ++beyond)
        for (int out = 0; out < 8; ++out)
            for (int in = 0; in < 8; ++in) {
                SCOPED_TRACE("beyond " + std::to_string(beyond) + " out " + std::to_string(out) + " in " +
                             std::to_string(in));
                std::vector<std::pair<int, int>> mark;
                for (int j = 0; j < 32; ++j)
                    for (int i = 0; i < 32; ++i) {
                        const size_t at = size_t(32 * in + j) * arrows.img.width + size_t(256 * beyond + 32 * out + i);
                        if (arrows.img.pixels[at] != key) mark.emplace_back(i, j);
                    }
                ASSERT_GT(mark.size(), 40u);
                const Mark m = mark_of(mark);
                EXPECT_NEAR(m.box_x, 16, 1.0);
                EXPECT_NEAR(m.box_y, 16, 1.0);
                if (in == out) {
                    EXPECT_NEAR(m.mean_x, 16, 0.5);
                    EXPECT_NEAR(m.mean_y, 16, 0.5);
                    continue;
                }
                const double len = std::hypot(dir_x[out], dir_y[out]);
                const double ux = dir_x[out] / len, uy = dir_y[out] / len;
                EXPECT_GT((m.mean_x - 16) * ux + (m.mean_y - 16) * uy, 0.5);
                EXPECT_NEAR((m.mean_x - 16) * -uy + (m.mean_y - 16) * ux, 0.0, 0.5);
                // Widest across, well ahead of the middle and well behind it.
                double front = 0, back = 0;
                for (const auto& [i, j] : mark) {
                    const double along = (i + 0.5 - 16) * ux + (j + 0.5 - 16) * uy;
                    const double across = std::abs((i + 0.5 - 16) * -uy + (j + 0.5 - 16) * ux);
                    if (along > 3) front = std::max(front, across);
                    if (along < -3) back = std::max(back, across);
                }
                EXPECT_GT(front, back + 3) << "front " << front << " back " << back;
            }
}

TEST(HudScreen, FramedSampleGameAsPng) {
    FrontOptions fo(true);
    fo.o.ai_mask_given = 1;
    fo.o.ai_mask = 0;
    FrontSession fs;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    const uint8_t* pal = toskavel_frontend_session_palette(fs.get());
    ASSERT_NE(pal, nullptr);
    Art mainscr("Sets/Fantasy/MainScr.pcx"), bt("Sets/Fantasy/Bord_T.pcx"), bb("Sets/Fantasy/Bord_B.pcx"),
        bl("Sets/Fantasy/Bord_L.pcx"), br("Sets/Fantasy/Bord_R.pcx"), prog("Sets/Fantasy/Progress.pcx"),
        shield("Shield/Shield.pcx"), buttons("Sets/Fantasy/But_Main.pcx"), arrows("Picts/MvArrow.pcx"),
        cursors("Sets/Fantasy/Cursors.pcx"), boat("Army/WarShip.pcx");
    const char* armies[8] = {"LightInf", "ElfArch",  "HeavyInf", "Giants",
                             "WolfRdr",  "HeavyCav", "Griffons", "Skeleton"};
    const char* flags[8] = {"WhibDisc", "YellDisc", "OrngDisc", "RedDisc",
                            "GrnDisc",  "BlueDisc", "CyanDisc", "BlckDisc"};
    std::vector<std::unique_ptr<Art>> army, flag;
    for (int i = 0; i < 8; ++i) {
        army.push_back(std::make_unique<Art>(std::string("Army/") + armies[i] + ".pcx"));
        flag.push_back(std::make_unique<Art>(std::string("Flags/") + flags[i] + ".pcx"));
    }
    toskavel_redraw redraw{};
    const toskavel_redraw_config rc{W, H, 0};
    toskavel_redraw_init(&redraw, &rc);
    toskavel_hud_config cfg{};
    cfg.palette = pal;
    cfg.redraw = &redraw;
    cfg.origin_x = 16;
    cfg.origin_y = 52;
    cfg.colour_ink = hud_nearest_rgb(pal, 250, 230, 140, 255);
    cfg.colour_edge = hud_nearest_rgb(pal, 180, 145, 70, 0);
    cfg.colour_paper = hud_nearest_rgb(pal, 24, 20, 16, 0);
    const uint8_t slots[8] = {8, 0, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 8; ++i) {
        cfg.colour_slot[i] = slots[i];
        cfg.side_colour[i] =
            hud_nearest_rgb(pal, kSideRgb[slots[i]][0], kSideRgb[slots[i]][1], kSideRgb[slots[i]][2], 0);
        cfg.army[i] = &army[static_cast<size_t>(slots[i] == 8 ? 0 : slots[i])]->img;
        cfg.flags[i] = &flag[static_cast<size_t>(slots[i] == 8 ? 0 : slots[i])]->img;
    }
    cfg.art[TOSKAVEL_HUD_ART_MAINSCR] = &mainscr.img;
    cfg.art[TOSKAVEL_HUD_ART_BORD_T] = &bt.img;
    cfg.art[TOSKAVEL_HUD_ART_BORD_B] = &bb.img;
    cfg.art[TOSKAVEL_HUD_ART_BORD_L] = &bl.img;
    cfg.art[TOSKAVEL_HUD_ART_BORD_R] = &br.img;
    cfg.art[TOSKAVEL_HUD_ART_PROGRESS] = &prog.img;
    cfg.art[TOSKAVEL_HUD_ART_SHIELD] = &shield.img;
    cfg.art[TOSKAVEL_HUD_ART_BUT_MAIN] = &buttons.img;
    cfg.art[TOSKAVEL_HUD_ART_MVARROW] = &arrows.img;
    cfg.art[TOSKAVEL_HUD_ART_CURSORS] = &cursors.img;
    cfg.boat = &boat.img;
    auto hud = std::make_unique<toskavel_hud>();
    toskavel_hud_init(hud.get(), &cfg);
    // The sample's sheets fit the run store with every cell a stack is
    // drawn from: 8 facings x 4 walk frames, 8 unit counts x 2 discs.
    EXPECT_EQ(hud->boat[0].runs.cell_count, 32u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(hud->army[i].runs.cell_count, 32u) << i;
        EXPECT_EQ(hud->flags[i].runs.cell_count, 16u) << i;
    }
    toskavel_frontend_session_set_viewport(fs.get(), 496, 408);
    fs->session.game.current_side = 1;
    toskavel_hud_sync(hud.get(), fs.get());

    // A stack of side 1 and one of side 2 beside it; select the first and
    // preview a short path from it: east, south-east, south, then its end.
    toskavel_unit unit{};
    unit.move_left = unit.move_per_turn = 12;
    const int32_t first = toskavel_stack_spawn(&fs->session.game.stacks, 1, 4, 4, 0);
    const int32_t other = toskavel_stack_spawn(&fs->session.game.stacks, 2, 6, 5, 0);
    ASSERT_GE(first, 0);
    ASSERT_GE(other, 0);
    for (int k = 0; k < 3; ++k) toskavel_stack_add_unit(toskavel_stack_at(&fs->session.game.stacks, first), unit);
    toskavel_stack_add_unit(toskavel_stack_at(&fs->session.game.stacks, other), unit);
    hud->facing[first] = 2;
    hud->walk_frame[first] = 1;
    if (first >= 0) {
        toskavel_hud_select_stack(hud.get(), fs.get(), static_cast<uint32_t>(first));
        const toskavel_stack& s = fs->session.game.stacks.slots[first];
        fs->map_view.scroll_x = std::max<int64_t>(0, s.x * static_cast<int64_t>(fs->map_view.tile) - 100);
        fs->map_view.scroll_y = std::max<int64_t>(0, s.y * static_cast<int64_t>(fs->map_view.tile) - 100);
        const int step_x[5] = {0, 1, 2, 3, 3}, step_y[5] = {0, 0, 0, 1, 2};
        for (int k = 0; k < 5; ++k) {
            hud->path_x[k] = static_cast<uint16_t>(s.x + step_x[k]);
            hud->path_y[k] = static_cast<uint16_t>(s.y + step_y[k]);
            hud->path_beyond[k] = k >= 3;
        }
        hud->path_count = 5;
    }
    hud->pointer_visible = 1;
    hud->pointer_x = 300;
    hud->pointer_y = 260;
    std::vector<uint8_t> frame(W * H, 0);
    toskavel_frontend_session_render_at(fs.get(), frame.data(), W, H, 16, 52);
    toskavel_hud_render(hud.get(), fs.get(), frame.data(), W, H, 0);

    // The side panel came from the main screen art and the texts are drawn.
    EXPECT_EQ(frame[static_cast<size_t>(470 * W + 600)],
              hud->art[TOSKAVEL_HUD_ART_MAINSCR].lut[mainscr.img.pixels[470 * 640 + 600]]);
    int gold_pixels = 0;
    for (int x = 302; x < 460; ++x) gold_pixels += frame[static_cast<size_t>(466 * W + x)] == hud->colour_gold;
    EXPECT_GT(gold_pixels, 10);

    // The path's marks, as they differ from the same frame without them:
    // each sits on the middle of its node's tile, an arrow's weight toward
    // the next node, the end's cross balanced.
    {
        std::vector<uint8_t> bare(W * H, 0);
        const int32_t count = hud->path_count;
        hud->path_count = 0;
        toskavel_frontend_session_render_at(fs.get(), bare.data(), W, H, 16, 52);
        toskavel_hud_render(hud.get(), fs.get(), bare.data(), W, H, 0);
        hud->path_count = count;
        const int64_t t = fs->map_view.tile;
        for (int32_t k = 1; k < count; ++k) {
            SCOPED_TRACE("node " + std::to_string(k));
            const int64_t px = 16 + hud->path_x[k] * t - fs->map_view.scroll_x;
            const int64_t py = 52 + hud->path_y[k] * t - fs->map_view.scroll_y;
            std::vector<std::pair<int, int>> mark;
            for (int64_t y = py; y < py + t; ++y)
                for (int64_t x = px; x < px + t; ++x)
                    if (frame[size_t(y * W + x)] != bare[size_t(y * W + x)])
                        mark.emplace_back(int(x - px), int(y - py));
            ASSERT_GT(mark.size(), 40u);
            const double cx = double(t) / 2, cy = double(t) / 2;  // the tile's middle
            const Mark m = mark_of(mark);
            EXPECT_NEAR(m.box_x, cx, 1.0);
            EXPECT_NEAR(m.box_y, cy, 1.0);
            if (k == count - 1) {
                EXPECT_NEAR(m.mean_x, cx, 0.5);
                EXPECT_NEAR(m.mean_y, cy, 0.5);
                continue;
            }
            const double dx = hud->path_x[k + 1] - hud->path_x[k], dy = hud->path_y[k + 1] - hud->path_y[k];
            const double len = std::hypot(dx, dy);
            EXPECT_GT(((m.mean_x - cx) * dx + (m.mean_y - cy) * dy) / len, 0.5);
            EXPECT_NEAR(((m.mean_x - cx) * -dy + (m.mean_y - cy) * dx) / len, 0.0, 0.5);
        }
    }

    const std::string dir = TOSKAVEL_BINARY_DIR "/hud_screen";
    std::filesystem::create_directories(dir);
    {
        std::ofstream raw(dir + "/framed.raw", std::ios::binary);
        raw.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
        std::ofstream p(dir + "/framed.pal", std::ios::binary);
        p.write(reinterpret_cast<const char*>(pal), 768);
    }
    const std::string script =
        "import sys\nfrom PIL import Image\nd=sys.argv[1]\n"
        "im=Image.frombytes('P',(640,480),open(d+'/framed.raw','rb').read())\n"
        "im.putpalette(open(d+'/framed.pal','rb').read())\nim.save(d+'/framed.png')\n"
        "back=Image.open(d+'/framed.png')\n"
        "assert back.tobytes()==open(d+'/framed.raw','rb').read()\n";
    {
        std::ofstream py(dir + "/to_png.py");
        py << script;
    }
    const std::string cmd = "/usr/bin/python3 " + dir + "/to_png.py " + dir;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
}  // namespace toskavel_test
