// One redraw of the front-end menus with all their art: the main menu, and
// the scenario browser re-reading a 256 × 256 thumbnail from its file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/menus/menu_screens.h"
#include "tests/support/scenario_bytes.h"

namespace {

// Picture fills its pixels with i * 7 % 251 and its palette with i * 13 cut to 8 bits. For
// example, pixel 40 gets 280 % 251 = 29, and palette byte 20 gets 260, which is 4. img points into
// px, so the Picture must outlive any use of img.
struct Picture {
    std::vector<uint8_t> px;
    toskavel_indexed_image img{};
    Picture(int w, int h) : px(size_t(w) * h) {
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7 % 251);
        img.width = uint16_t(w);
        img.height = uint16_t(h);
        img.pixels = px.data();
        for (int i = 0; i < 768; ++i) img.palette[i] = uint8_t(i * 13);
    }
};

// Members are built in order, so pixels exists before frame and the four Pictures exist before
// art.
struct Menus {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480);
    toskavel_shell_frame frame{640, 480, nullptr, {}};
    Picture background{640, 480}, dialog{518, 374}, plain{640, 480}, buttons{138, 66};
    toskavel_menu_art art{};
    toskavel_menu_state state{};
    std::vector<toskavel_menu_scenario> list = std::vector<toskavel_menu_scenario>(40);
    std::string thumb;
    Menus() {
        frame.pixels = pixels.data();
        // art is built from the four image records, whose pixel pointers still lead into the
        // Pictures' buffers.
        art = toskavel_menu_art{background.img, dialog.img, plain.img, buttons.img};
        toskavel_menu_state_init(&state, 1);
        // mkstemp rewrites XXXXXX in path with a unique name and creates the file. thumb keeps
        // that name for the destructor.
        char path[] = "/tmp/toskavel-menus-bench-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) std::abort();
        thumb = path;
        std::vector<uint8_t> px(256 * 256), pal(768);
        // Each of the 256 rows holds the same ramp from 0 to 255, and the palette values i * 5
        // wrap past 255.
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i % 256);
        for (size_t i = 0; i < pal.size(); ++i) pal[i] = uint8_t(i * 5);
        const std::vector<uint8_t> bmp = toskavel_test::scn_bmp8(256, 256, px, pal);
        // A short write ends the process, so no run uses a partial thumbnail.
        if (write(fd, bmp.data(), bmp.size()) != ssize_t(bmp.size())) std::abort();
        close(fd);
        // All 40 entries point to the one thumbnail file. Titles and folders number the entries
        // from 00 to 39.
        for (size_t i = 0; i < list.size(); ++i) {
            std::snprintf(list[i].path, sizeof list[i].path, "/data/SCENARIO/S%02zu", i);
            std::snprintf(list[i].title, sizeof list[i].title, "Scenario number %02u", unsigned(i % 100));
            std::snprintf(list[i].folder, sizeof list[i].folder, "S%02u", unsigned(i % 100));
            std::snprintf(list[i].thumb_path, sizeof list[i].thumb_path, "%s", thumb.c_str());
            list[i].map_w = 85;
            list[i].map_h = 80;
            list[i].side_count = 8;
        }
        state.scenarios = list.data();
        state.scenario_count = int32_t(list.size());
        // Entry 20 of the 40 is selected.
        state.scenario_sel = 20;
    }
    // The temporary thumbnail is removed when Menus is destroyed.
    ~Menus() { unlink(thumb.c_str()); }
};

void BM_MainMenuRedraw(benchmark::State& st) {
    Menus m;
    for (auto _ : st) {
        toskavel_menu_draw(&m.frame, &m.state, &m.art);
        benchmark::DoNotOptimize(m.pixels.data());
    }
}
BENCHMARK(BM_MainMenuRedraw)->Unit(benchmark::kMicrosecond);

void BM_ScenarioBrowserRedraw(benchmark::State& st) {
    Menus m;
    // Only the screen differs from the main-menu benchmark; the art, the list and the selection
    // are the same.
    m.state.screen = TOSKAVEL_MENU_SCENARIOS;
    for (auto _ : st) {
        toskavel_menu_draw(&m.frame, &m.state, &m.art);
        benchmark::DoNotOptimize(m.pixels.data());
    }
}
BENCHMARK(BM_ScenarioBrowserRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
