// UI screens: building the screen table from a resource (a hostile screen
// of 16,384 identical nodes; a full table of 144 screens of 113 nodes),
// drawing the setup screen with all its art, and drawing the menu.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/draw/font.h"
#include "lib/frontend/menu.h"
#include "lib/frontend/setup_render.h"
#include "lib/frontend/ui_screen.h"
#include "tests/support/tamb_bytes.h"

using namespace toskavel_test;

namespace {

// Each node is eleven 32-bit fields: 2, its index, x, y, 0, w, h and four zeros. Identical nodes
// differ only in the index field. Otherwise node 20 gets x = 740 % 600 = 140, y = 1060 % 440 =
// 180, w = 20 + 6 * 30 = 200 and h = 12 + 0 * 20 = 12.
std::vector<uint8_t> node_bytes(int count, bool identical) {
    Bytes b;
    for (int i = 0; i < count; ++i) {
        int32_t x = identical ? 10 : (i * 37) % 600, y = identical ? 10 : (i * 53) % 440;
        uint32_t w = identical ? 100 : 20 + static_cast<uint32_t>(i % 7) * 30;
        uint32_t h = identical ? 100 : 12 + static_cast<uint32_t>(i % 5) * 20;
        b.u32(2).u32(static_cast<uint32_t>(i)).i32(x).i32(y).u32(0).u32(w).u32(h).u32(0).u32(0).u32(0).u32(0);
    }
    return b.vec();
}

// Groups the file bytes, the parsed resource and the table built from it. The resource and the
// table are allocated on the heap and outlive every iteration of a benchmark.
struct Resource {
    Bytes file;
    std::unique_ptr<toskavel_tamb_res> res = std::make_unique<toskavel_tamb_res>();
    std::unique_ptr<toskavel_ui> ui = std::make_unique<toskavel_ui>();
    void parse() { toskavel_tamb_res_parse(file.data(), file.size(), res.get()); }
};

void BM_BuildIdenticalNodes(benchmark::State& state) {
    Resource r;
    TambUi spec;
    // One screen holding TOSKAVEL_UI_MAX_NODES copies of the same node, enough nodes to fill the
    // screen table.
    spec.screens = {node_bytes(TOSKAVEL_UI_MAX_NODES, true)};
    r.file = spec.bytes();
    r.parse();
    // Every iteration builds into the same ui object from the same parsed resource. The build's
    // return value is kept live so the call cannot be dropped.
    for (auto _ : state) benchmark::DoNotOptimize(toskavel_ui_build(r.ui.get(), r.res.get(), nullptr));
}
BENCHMARK(BM_BuildIdenticalNodes)->Unit(benchmark::kMillisecond);

void BM_Build144Screens(benchmark::State& state) {
    Resource r;
    r.file = tamb_header(40, {{1, 12, 1, "Serif"}});
    std::vector<uint8_t> nodes = node_bytes(113, false);
    // 144 sections that share the same 113-node bytes. Only the last one, s == 143, passes 0 as
    // the final argument instead of 12.
    for (int s = 0; s < 144; ++s) tamb_section(r.file, static_cast<uint32_t>(nodes.size()), nodes, s == 143 ? 0 : 12);
    r.parse();
    for (auto _ : state) benchmark::DoNotOptimize(toskavel_ui_build(r.ui.get(), r.res.get(), nullptr));
    // The counters come from the table left by the final iteration's build.
    state.counters["screens"] = static_cast<double>(r.ui->screen_count);
    state.counters["nodes"] = r.ui->node_count;
}
BENCHMARK(BM_Build144Screens)->Unit(benchmark::kMillisecond);

// The image points into px rather than owning it, so the caller's vector must outlive the image
// and must not be resized again. Palette entries ramp by index, and pixel i holds (i * 31 + 1) mod
// 256, so i = 9 gives 24.
toskavel_indexed_image sheet(std::vector<uint8_t>& px, int w, int h) {
    toskavel_indexed_image img{};
    for (int i = 0; i < 256; ++i) {
        img.palette[3 * i] = static_cast<uint8_t>(i);
        img.palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
        img.palette[3 * i + 2] = static_cast<uint8_t>(i * 7);
    }
    px.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 31 + 1);
    img.width = static_cast<uint16_t>(w);
    img.height = static_cast<uint16_t>(h);
    img.pixels = px.data();
    return img;
}

void BM_SetupRenderFullArt(benchmark::State& state) {
    // p0 to p5 stay in scope for the whole loop because each image's pixels live in one of them.
    std::vector<uint8_t> p0, p1, p2, p3, p4, p5;
    toskavel_indexed_image bg = sheet(p0, 640, 480), slots = sheet(p1, 152, 76), kinds = sheet(p2, 256, 128),
                           shields = sheet(p3, 160, 112), medium = sheet(p4, 138, 132), standard = sheet(p5, 245, 100);
    toskavel_setup_art art{&bg, nullptr, nullptr, &slots, &kinds, &shields, &medium, &standard};
    toskavel_seats seats;
    toskavel_seats_init(&seats, 8);
    toskavel_seats_prefill(&seats, 1);
    toskavel_setup setup;
    toskavel_setup_init(&setup, &seats);
    std::vector<uint8_t> frame(640 * 480);
    uint8_t pal[768];
    for (auto _ : state) {
        // The frame and the palette output are reused on every iteration, so only the drawing is
        // timed.
        toskavel_setup_render_chrome(&setup, &art, frame.data(), 640, 480, 0, pal);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_SetupRenderFullArt)->Unit(benchmark::kMicrosecond);

void BM_MenuRender(benchmark::State& state) {
    toskavel_menu menu;
    toskavel_menu_init(&menu);
    // Twenty entries, named Scenario 0 through Scenario 19, are added before the menu is
    // activated.
    for (int i = 0; i < 20; ++i) toskavel_menu_add_scenario(&menu, ("Scenario " + std::to_string(i)).c_str());
    toskavel_menu_activate(&menu);
    toskavel_font_registry reg;
    toskavel_font_registry_init(&reg);
    toskavel_font f{};
    toskavel_font_fallback(&f, 0, 8, 14);
    toskavel_font_register(&reg, &f);
    std::vector<uint8_t> frame(640 * 480);
    for (auto _ : state) {
        // The render receives no frame size, so the buffer is sized at 640 x 480.
        toskavel_menu_render(&menu, frame.data(), &reg);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_MenuRender)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
