// Hover on a 256 x 255 map: every pointer motion over the map picks the
// cursor and fills the path preview from the selected stack to the tile
// under the pointer, reading the route from the flood the session keeps from
// the stack. Measured for a far tile in open land and for a walled-in tile
// no land stack can reach, with the scenario's terrain names and with the
// neutral costs. Each motion is timed in one loop beside its references: the
// least-cost search per motion that hover ran before (the library's path
// find from the stack to the tile) and a route read from a flood made once
// when the stack was selected (the floor). The preview must equal the path
// find's route; allocs_per_hover counts the motions' allocations with the
// bench fixture's counter. BM_HoverAfterChange has the game change
// before every motion, so each one floods anew: the cost of the first
// motion after a selection, a step or a turn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_fixture.h"
#include "engine/view/gameview.h"
#include "lib/draw/redraw.h"
#include "lib/frontend/frontend_session.h"
#include "lib/frontend/hud.h"
#include "tests/support/files.h"
#include "tests/support/scenario_bytes.h"

namespace {

using namespace toskavel_test;
namespace fs = std::filesystem;

constexpr uint16_t kW = 256, kH = 255;

// Bands of plains, forest and hills with a ring of mountains around
// (200, 200); sides 1 to 4.
void write_scenario(const fs::path& folder, bool names) {
    ScnMap map(kW, kH);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) map.terrain(x, y, static_cast<uint8_t>((x / 16 + y / 16) % 3));
    for (uint32_t y = 198; y <= 202; ++y)
        for (uint32_t x = 198; x <= 202; ++x)
            if (x == 198 || x == 202 || y == 198 || y == 202) map.terrain(x, y, 3);
    write_file(folder / "MAP.DAT", map.bytes());
    write_file(folder / "CITY.DAT", scn_placement_file({}));
    write_file(folder / "SIDES.DAT", sides_file(0x1E));
    if (names) write_file(folder / "TERRAIN.DAT", four_terrain_names());
}

struct Scene {
    TempDir folder;
    std::unique_ptr<toskavel_frontend_session> session = std::make_unique<toskavel_frontend_session>();
    std::unique_ptr<toskavel_hud> hud = std::make_unique<toskavel_hud>();
    toskavel_redraw redraw{};
    toskavel_gameview_layout layout{1, 16, 52, 496, 408};

    explicit Scene(bool names) {
        write_scenario(folder.path(), names);
        const std::string dir = folder.str();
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
    ~Scene() { toskavel_frontend_session_close(session.get()); }
    // Hovers the centre of a tile, with the view scrolled to show it.
    uint8_t hover(uint32_t tx, uint32_t ty) {
        toskavel_map_view& v = session->map_view;
        v.scroll_x = int64_t{48} * tx - 200;
        v.scroll_y = int64_t{48} * ty - 200;
        toskavel_gameview_hover(session.get(), hud.get(), 16 + 200 + 24, 52 + 200 + 24, &layout, 0);
        return hud->cursor_kind;
    }
};

using Clock = std::chrono::steady_clock;
double ns(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::nano>(b - a).count(); }

// The search hover ran per motion before: the library's path find from the
// selected stack (costs by terrain index with the terrain names).
struct PerMotionFind {
    toskavel_move_costs costs{};
    bool by_index = false;
    std::vector<toskavel_path_node> nodes = std::vector<toskavel_path_node>(TOSKAVEL_HUD_PATH_MAX);
    uint64_t count = 0;
    bool run(const Scene& scene, uint32_t tx, uint32_t ty) {
        const toskavel_stack& s = scene.session->session.game.stacks.slots[scene.hud->selected];
        const toskavel_map* map = scene.session->render.map;
        count = 0;
        const toskavel_status st = by_index ? toskavel_path_find_slot0(map, &costs, s.move_class, s.x, s.y, tx, ty, 0,
                                                                       nodes.data(), nodes.size(), &count, nullptr)
                                            : toskavel_path_find(map, &costs, s.move_class, s.x, s.y, tx, ty, 0,
                                                                 nodes.data(), nodes.size(), &count, nullptr);
        return st == TOSKAVEL_OK;
    }
};

// The floor: a flood made once, a route read per motion.
struct KeptRoute {
    std::vector<uint8_t> memory;
    toskavel_path_scratch scratch{};
    toskavel_path_flood flood{};
    std::vector<toskavel_path_node> nodes = std::vector<toskavel_path_node>(TOSKAVEL_HUD_PATH_MAX);
    KeptRoute(const Scene& scene, const PerMotionFind& f) {
        const toskavel_stack& s = scene.session->session.game.stacks.slots[scene.hud->selected];
        const toskavel_map* map = scene.session->render.map;
        memory.resize(toskavel_path_scratch_bytes_for_map(map, &f.costs));
        scratch = {memory.data(), memory.size()};
        const toskavel_status st =
            f.by_index ? toskavel_path_flood_scratch_slot0(map, &f.costs, s.move_class, s.x, s.y, 0, &scratch, &flood)
                       : toskavel_path_flood_scratch(map, &f.costs, s.move_class, s.x, s.y, 0, &scratch, &flood);
        if (st != TOSKAVEL_OK) std::abort();
    }
    uint64_t run(uint32_t tx, uint32_t ty) {
        uint64_t n = 0;
        toskavel_path_flood_route(&flood, tx, ty, nodes.data(), nodes.size(), &n, nullptr);
        return n;
    }
};

// The preview of the last hover equals the path find's route from node 1.
bool preview_matches(const Scene& scene, const PerMotionFind& f, bool found) {
    const toskavel_hud& h = *scene.hud;
    if (!found || f.count < 2) return h.path_count == 0;
    if (static_cast<uint64_t>(h.path_count) != f.count || h.path_first != 1) return false;
    for (uint64_t k = 0; k < f.count; ++k)
        if (h.path_x[k] != f.nodes[k].x || h.path_y[k] != f.nodes[k].y) return false;
    return true;
}

void run(benchmark::State& state, bool names, uint32_t tx, uint32_t ty, uint8_t want) {
    Scene scene(names);
    PerMotionFind find;
    find.by_index = toskavel_gameview_cost_table(scene.session.get(), &find.costs) != 0;
    KeptRoute kept(scene, find);
    if (scene.hover(tx, ty) != want || !preview_matches(scene, find, find.run(scene, tx, ty))) {
        state.SkipWithError("unexpected cursor or preview");
        return;
    }
    // Motions come in runs (a pointer crossing a tile sends several), and
    // each way is timed over a whole run so that one's memory traffic does
    // not land on the other's clock.
    constexpr int kRun = 16;
    double hover_ns = 0, find_ns = 0, route_ns = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        toskavel_bench::reset_allocations();
        toskavel_bench::count_allocations(true);
        const auto a = Clock::now();
        for (int k = 0; k < kRun; ++k) benchmark::DoNotOptimize(scene.hover(tx, ty));
        const auto b = Clock::now();
        toskavel_bench::count_allocations(false);
        allocations += toskavel_bench::allocations();
        for (int k = 0; k < kRun; ++k) benchmark::DoNotOptimize(find.run(scene, tx, ty));
        const auto c = Clock::now();
        for (int k = 0; k < kRun; ++k) benchmark::DoNotOptimize(kept.run(tx, ty));
        const auto d = Clock::now();
        hover_ns += ns(a, b);
        find_ns += ns(b, c);
        route_ns += ns(c, d);
    }
    if (!preview_matches(scene, find, find.run(scene, tx, ty))) state.SkipWithError("the preview left the route");
    const double n = static_cast<double>(state.iterations()) * kRun;
    state.counters["hover_us"] = hover_ns / n / 1000;
    state.counters["find_us"] = find_ns / n / 1000;
    state.counters["route_us"] = route_ns / n / 1000;
    state.counters["hover_over_find"] = hover_ns / find_ns;
    state.counters["hover_over_route"] = hover_ns / route_ns;
    state.counters["allocs_per_hover"] = static_cast<double>(allocations) / n;
}

// Two stacks on different tiles selected in turn: every motion floods.
void BM_HoverAfterChange(benchmark::State& state) {
    Scene scene(true);
    toskavel_game& g = scene.session->session.game;
    const int32_t first = scene.hud->selected;
    const int32_t second = toskavel_stack_spawn(&g.stacks, 1, 60, 40, 0);
    toskavel_stack_add_unit(toskavel_stack_at(&g.stacks, static_cast<uint32_t>(second)), toskavel_unit{20, 20, 0, 0});
    PerMotionFind find;
    find.by_index = toskavel_gameview_cost_table(scene.session.get(), &find.costs) != 0;
    double hover_ns = 0, find_ns = 0;
    for (auto _ : state) {
        scene.hud->selected = scene.hud->selected == first ? second : first;
        const auto a = Clock::now();
        benchmark::DoNotOptimize(scene.hover(250, 120));
        const auto b = Clock::now();
        benchmark::DoNotOptimize(find.run(scene, 250, 120));
        const auto c = Clock::now();
        hover_ns += ns(a, b);
        find_ns += ns(b, c);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["hover_us"] = hover_ns / n / 1000;
    state.counters["find_us"] = find_ns / n / 1000;
    state.counters["hover_over_find"] = hover_ns / find_ns;
}

void BM_HoverFarTileNames(benchmark::State& state) { run(state, true, 250, 120, TOSKAVEL_CURSOR_MOVE); }
void BM_HoverWalledTileNames(benchmark::State& state) { run(state, true, 200, 200, TOSKAVEL_CURSOR_NO_PATH); }
void BM_HoverFarTileNeutral(benchmark::State& state) { run(state, false, 250, 120, TOSKAVEL_CURSOR_MOVE); }

}  // namespace

BENCHMARK(BM_HoverFarTileNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HoverWalledTileNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HoverFarTileNeutral)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HoverAfterChange)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
