// Path search benchmarks: one flood and one route over maps of 64 x 64,
// 128 x 128 and 256 x 255 tiles (the largest map a scenario can hold), next
// to a binary-heap Dijkstra written here over the same map and costs. The
// FloodVsHeap runs time both side by side and report their ratio; the
// complexity fits show how the cost grows with the tile count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "bench/heap_dijkstra.h"
#include "lib/mechanics/movement.h"
#include "lib/formats/scenario.h"
#include "tests/support/map_fixture.h"

namespace {

constexpr uint16_t PLAINS = 0, FOREST = 1, HILLS = 2, WATER = 3;

// A map like a scenario's: mostly plains with forest and hills, lakes and a
// river of water, and a grid of roads crossing it.
struct BenchMap {
    std::vector<uint8_t> bytes;
    toskavel_map map{};
    toskavel_move_costs costs{};
    std::vector<uint8_t> memory;
    toskavel_path_scratch scratch{};
    uint32_t w, h;

    BenchMap(uint16_t width, uint16_t height) : w(width), h(height) {
        toskavel_test::MapFixture f(width, height);
        std::mt19937 gen(width * 1000u + height);
        auto rng = [&gen] { return static_cast<uint32_t>(gen()); };
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t r = rng() % 100;
                f.terrain(x, y, static_cast<uint8_t>(r < 70 ? PLAINS : r < 85 ? FOREST : HILLS));
            }
        for (int lake = 0; lake < static_cast<int>(w * h / 1024); ++lake) {
            const uint32_t cx = rng() % w, cy = rng() % h, rad = 1 + rng() % 4;
            for (uint32_t y = cy > rad ? cy - rad : 0; y < h && y <= cy + rad; ++y)
                for (uint32_t x = cx > rad ? cx - rad : 0; x < w && x <= cx + rad; ++x) f.terrain(x, y, WATER);
        }
        for (uint32_t y = 0; y < h; ++y) f.terrain((w / 3 + y / 4) % w, y, WATER);  // a river with
        for (uint32_t y = 0; y < h; y += 16)                                        // fords at the roads
            for (uint32_t x = 0; x < w; ++x) f.road(x, y).terrain(x, y, PLAINS);
        for (uint32_t x = 0; x < w; x += 16)
            for (uint32_t y = 0; y < h; ++y) f.road(x, y).terrain(x, y, PLAINS);
        for (uint32_t x = 0; x < w; ++x) f.road(x, h - 2).terrain(x, h - 2, PLAINS);  // the route's goal
        f.terrain(1, 1, PLAINS).terrain(w / 2 + 1, h / 2 + 1, PLAINS);
        bytes = f.bytes();
        if (toskavel_map_parse(bytes.data(), bytes.size(), &map) != 0) std::abort();
        toskavel_move_cost_table_neutral(&costs);
        costs.cost[0][FOREST] = 3;
        costs.cost[0][HILLS] = 4;
        costs.cost[0][WATER] = 65535;
        memory.resize(toskavel_path_scratch_bytes(uint64_t(w) * h, toskavel_move_cost_table_max_step(&costs, 0)));
        scratch = {memory.data(), memory.size()};
    }
};

// The baseline, kept between runs.
struct HeapDijkstra : toskavel_bench::HeapDijkstra {
    void run(const BenchMap& b, uint32_t start) { toskavel_bench::HeapDijkstra::run(b.map, b.w, b.h, b.costs, start); }
};

BenchMap& map_of(int64_t size) {
    static BenchMap small(64, 64), medium(128, 128), large(256, 255);
    return size == 64 ? small : size == 128 ? medium : large;
}

uint32_t centre(const BenchMap& b) { return b.w / 2 + 1 + (b.h / 2 + 1) * b.w; }

void BM_Flood(benchmark::State& state) {
    BenchMap& b = map_of(state.range(0));
    toskavel_path_flood flood{};
    for (auto _ : state) {
        toskavel_path_flood_scratch(&b.map, &b.costs, 0, b.w / 2 + 1, b.h / 2 + 1, 0, &b.scratch, &flood);
        benchmark::DoNotOptimize(flood.distance[0]);
    }
    state.SetComplexityN(int64_t(b.w) * b.h);
    state.counters["tiles"] = double(b.w) * b.h;
}

void BM_Route(benchmark::State& state) {
    BenchMap& b = map_of(state.range(0));
    std::vector<toskavel_path_node> path(size_t(b.w) * b.h);
    uint64_t n = 0;
    uint32_t cost = 0;
    for (auto _ : state) {
        const toskavel_status st = toskavel_path_find_scratch(&b.map, &b.costs, 0, 1, 1, b.w - 2, b.h - 2, 0,
                                                              path.data(), path.size(), &n, &cost, &b.scratch);
        if (st != 0) state.SkipWithError("no route");
        benchmark::DoNotOptimize(cost);
    }
    state.SetComplexityN(int64_t(b.w) * b.h);
    state.counters["nodes"] = double(n);
}

void BM_HeapDijkstra(benchmark::State& state) {
    BenchMap& b = map_of(state.range(0));
    HeapDijkstra h;
    for (auto _ : state) {
        h.run(b, centre(b));
        benchmark::DoNotOptimize(h.dist[0]);
    }
    state.SetComplexityN(int64_t(b.w) * b.h);
}

// Flood and baseline alternate in one loop, so both see the same machine
// state; the ratio is the flood's time over the baseline's.
void BM_FloodVsHeap(benchmark::State& state) {
    BenchMap& b = map_of(state.range(0));
    HeapDijkstra h;
    toskavel_path_flood flood{};
    double flood_ns = 0, heap_ns = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        toskavel_path_flood_scratch(&b.map, &b.costs, 0, b.w / 2 + 1, b.h / 2 + 1, 0, &b.scratch, &flood);
        const auto t1 = std::chrono::steady_clock::now();
        h.run(b, centre(b));
        const auto t2 = std::chrono::steady_clock::now();
        flood_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
        heap_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
        // Same least costs, or the comparison means nothing.
        if (flood.distance[0] != h.dist[0] || flood.distance[size_t(b.w) * b.h - 1] != h.dist[size_t(b.w) * b.h - 1])
            state.SkipWithError("flood and baseline disagree");
    }
    const double runs = double(state.iterations());
    state.counters["flood_us"] = flood_ns / runs / 1000;
    state.counters["heap_us"] = heap_ns / runs / 1000;
    state.counters["ratio"] = heap_ns > 0 ? flood_ns / heap_ns : 0;
    state.counters["flood_ns_per_tile"] = flood_ns / runs / (double(b.w) * b.h);
}

}  // namespace

BENCHMARK(BM_Flood)->Arg(64)->Arg(128)->Arg(256)->Complexity(benchmark::oN);
BENCHMARK(BM_Route)->Arg(64)->Arg(128)->Arg(256)->Complexity(benchmark::oN);
BENCHMARK(BM_HeapDijkstra)->Arg(64)->Arg(128)->Arg(256)->Complexity(benchmark::oNLogN);
BENCHMARK(BM_FloodVsHeap)->Arg(64)->Arg(128)->Arg(256);

BENCHMARK_MAIN();
