// Hover on a 256 x 255 map: every pointer motion over the map runs one
// least-cost search from the selected stack to the tile under the pointer
// and fills the path preview. Measured for a far tile in open land (the
// search stops at the goal) and for a walled-in tile no land stack can reach
// (the search floods the whole map), with the scenario's terrain names and
// with the neutral costs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/gameview.h"
#include "lib/draw/redraw.h"
#include "lib/frontend/frontend_session.h"
#include "lib/frontend/hud.h"
#include "tests/support/scenario_bytes.h"

namespace {

using namespace toskavel_test;
namespace fs = std::filesystem;

constexpr uint16_t kW = 256, kH = 255;

void put(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Bands of plains, forest and hills with a ring of mountains around
// (200, 200); sides 1 to 4.
fs::path write_scenario(bool names) {
    char tmpl[] = "/tmp/toskavel-gameview-bench-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) std::abort();
    const fs::path folder(dir);
    ScnMap map(kW, kH);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) map.terrain(x, y, static_cast<uint8_t>((x / 16 + y / 16) % 3));
    for (uint32_t y = 198; y <= 202; ++y)
        for (uint32_t x = 198; x <= 202; ++x)
            if (x == 198 || x == 202 || y == 198 || y == 202) map.terrain(x, y, 3);
    Bytes sides;
    for (uint32_t i = 0; i < 9; ++i) {
        ScnSide s;
        s.active = i >= 1 && i <= 4 ? 1 : 0;
        if (i == 8) s.active = 1;
        s.name = "Side " + std::to_string(i);
        sides.raw(scn_side_record(s));
    }
    put(folder / "MAP.DAT", map.bytes());
    put(folder / "CITY.DAT", scn_placement_file({}));
    put(folder / "SIDES.DAT", sides.vec());
    if (names) {
        std::vector<uint8_t> terrain(508, 0);
        const char* n[4] = {"plains", "forest", "hills", "mountain"};
        for (size_t i = 0; i < 4; ++i)
            for (size_t k = 0; n[i][k] != '\0'; ++k) terrain[6 + 9 * i + k] = static_cast<uint8_t>(n[i][k]);
        put(folder / "TERRAIN.DAT", terrain);
    }
    return folder;
}

struct Scene {
    fs::path folder;
    std::unique_ptr<toskavel_frontend_session> session = std::make_unique<toskavel_frontend_session>();
    std::unique_ptr<toskavel_hud> hud = std::make_unique<toskavel_hud>();
    toskavel_redraw redraw{};
    toskavel_gameview_layout layout{1, 16, 52, 496, 408};

    explicit Scene(bool names) : folder(write_scenario(names)) {
        const std::string dir = folder.string();
        toskavel_frontend_opts o{};
        o.scenario_dir = dir.c_str();
        o.seed = 1;
        o.tile_size = 48;
        o.ai_mask_given = 1;
        if (toskavel_frontend_session_open(session.get(), &o) != TOSKAVEL_OK) std::abort();
        toskavel_frontend_session_set_viewport(session.get(), layout.map_width, layout.map_height);
        toskavel_game& g = session->session.game;
        toskavel_stack_pool_init(&g.stacks);
        g.current_side = 1;
        const int32_t s = toskavel_stack_spawn(&g.stacks, 1, 2, 2, 0);
        toskavel_stack_add_unit(toskavel_stack_at(&g.stacks, static_cast<uint32_t>(s)), toskavel_unit{20, 20, 0, 0});
        const toskavel_redraw_config rc{640, 480, 0};
        toskavel_redraw_init(&redraw, &rc);
        toskavel_hud_config config{};
        config.redraw = &redraw;
        toskavel_hud_init(hud.get(), &config);
        hud->selected = s;
    }
    ~Scene() {
        toskavel_frontend_session_close(session.get());
        fs::remove_all(folder);
    }
    // Hovers the centre of a tile, with the view scrolled to show it.
    uint8_t hover(uint32_t tx, uint32_t ty) {
        toskavel_map_view& v = session->map_view;
        v.scroll_x = int64_t{48} * tx - 200;
        v.scroll_y = int64_t{48} * ty - 200;
        toskavel_gameview_hover(session.get(), hud.get(), 16 + 200 + 24, 52 + 200 + 24, &layout, 0);
        return hud->cursor_kind;
    }
};

void run(benchmark::State& state, bool names, uint32_t tx, uint32_t ty, uint8_t want) {
    Scene scene(names);
    if (scene.hover(tx, ty) != want) {
        state.SkipWithError("unexpected cursor");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(scene.hover(tx, ty));
}

void BM_HoverFarTileNames(benchmark::State& state) { run(state, true, 250, 120, TOSKAVEL_CURSOR_MOVE); }
void BM_HoverWalledTileNames(benchmark::State& state) { run(state, true, 200, 200, TOSKAVEL_CURSOR_NO_PATH); }
void BM_HoverFarTileNeutral(benchmark::State& state) { run(state, false, 250, 120, TOSKAVEL_CURSOR_MOVE); }

}  // namespace

BENCHMARK(BM_HoverFarTileNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HoverWalledTileNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HoverFarTileNeutral)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
