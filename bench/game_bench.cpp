// End-of-turn throughput: 1,000 turn passes (end turn, then the next side's
// turn start) on a 24 x 16 map, the largest of the sample scenarios, with all
// seven sides alive, every city producing and strong neutrals on. Reports
// turns per second and allocations per turn once the game is started.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "lib/formats/codepatch.h"
#include "lib/game/game.h"
#include "lib/formats/records.h"
#include "lib/formats/scenario.h"
#include "tests/support/record_bytes.h"
#include "tests/support/scenario_bytes.h"

namespace {
// Globals shared with the replaced operator new below; allocations are counted only while
// g_counting is true.
bool g_counting = false;
uint64_t g_allocations = 0;
}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// A zero-byte request is passed to malloc as 1 byte, and a failed malloc throws std::bad_alloc as
// the standard operator new does.
void* operator new(std::size_t n) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
// Array new forwards to the scalar form, so it is counted too.
void* operator new[](std::size_t n) { return operator new(n); }
// Every delete form frees with std::free to match the malloc above; the sized forms ignore the
// size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace toskavel_test;

// A scenario folder of its own: fourteen cities, two per side 1..7, and six
// neutral ones, on a 24 x 16 plains map.
std::filesystem::path write_scenario() {
    // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder; a failure aborts
    // the benchmark.
    char tmpl[] = "/tmp/toskavel-game-bench-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) std::abort();
    const std::filesystem::path root(dir);
    ScnMap map(24, 16);
    std::vector<std::vector<uint8_t>> cities;
    // 20 cities on a 5 x 4 grid: x = 1 + 5 * (i % 5) runs 1..21 and y = 1 + 4 * (i / 5) runs
    // 1..13, inside 24 x 16. The first 14 go two to each of sides 1..7; the last six get owner 0.
    for (uint8_t i = 0; i < 20; ++i) {
        ScnCity c;
        c.name = "City " + std::to_string(i);
        c.x = static_cast<uint16_t>((i % 5) * 5 + 1);
        c.y = static_cast<uint16_t>((i / 5) * 4 + 1);
        c.owner = static_cast<uint8_t>(i < 14 ? i / 2 + 1 : 0);
        c.level = static_cast<uint8_t>(i % 3 + 1);
        c.income = 20;
        c.defence = 10;
        c.tags = {"knight", "archer", "griffin"};
        cities.push_back(scn_city_record(c));
    }
    Bytes sides;
    // Nine side records: record 0 is inactive and records 1..8 are active.
    for (uint32_t i = 0; i < 9; ++i) {
        ScnSide s;
        s.active = i >= 1 ? 1 : 0;
        s.name = "Side " + std::to_string(i);
        sides.raw(scn_side_record(s));
    }
    auto put = [&root](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(root / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    put("MAP.DAT", map.bytes());
    put("CITY.DAT", scn_placement_file(cities));
    put("SIDES.DAT", sides.vec());
    return root;
}

std::vector<toskavel_arm> arms() {
    const char* ids[3] = {"knight", "archer", "griffin"};
    const uint8_t strength[3] = {6, 4, 5};
    std::vector<toskavel_arm> out(3);
    for (size_t i = 0; i < 3; ++i) {
        ArmFields f;
        f.name = ids[i];
        f.id = ids[i];
        f.stats = {0, strength[i], 4, 2, 2, 0, 0};
        f.cost = 40;
        const auto bytes = arm_bytes(f);
        // Each generated record is read back through toskavel_arm_read, so the game gets parsed
        // armies, and a failed parse aborts the run.
        if (toskavel_arm_read(bytes.data(), bytes.size(), &out[i]) != TOSKAVEL_OK) std::abort();
    }
    return out;
}

void BM_EndOfTurn(benchmark::State& state) {
    const std::filesystem::path root = write_scenario();
    toskavel_scenario* scn = nullptr;
    if (toskavel_scenario_open(&scn, root.c_str()) != TOSKAVEL_OK) std::abort();
    const auto armies = arms();
    toskavel_codepatch defaults{};
    toskavel_codepatch_defaults(&defaults);
    toskavel_game_config cfg{};
    cfg.seed = 11;
    cfg.start_gold = 1000;
    cfg.arms = armies.data();
    cfg.arm_count = armies.size();
    cfg.switches = &defaults;
    cfg.strong_neutrals = 1;
    // Static so it outlives each iteration. It is freed before each init to release the previous
    // iteration's game, and once more after the loop.
    static toskavel_game game;
    constexpr int TURNS = 1000;
    uint64_t allocations = 0;
    uint64_t turns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        toskavel_game_free(&game);
        if (toskavel_game_init(&game, scn, &cfg) != TOSKAVEL_OK) std::abort();
        // Every city gets a production choice of c % 3, cycling 0, 1, 2.
        for (int32_t c = 0; c < game.cities.count; ++c)
            toskavel_game_select_production(&game, static_cast<uint32_t>(c), c % 3);
        // The first turn is begun outside the timing, so the timed loop only advances.
        toskavel_game_begin_turn(&game);
        // The counter is reset and switched on only around the timed loop, so setup allocations
        // are excluded.
        g_allocations = 0;
        g_counting = true;
        state.ResumeTiming();
        for (int t = 0; t < TURNS; ++t) benchmark::DoNotOptimize(toskavel_game_advance(&game));
        state.PauseTiming();
        g_counting = false;
        allocations += g_allocations;
        turns += TURNS;
        state.ResumeTiming();
    }
    // kIsRate makes the library divide the turn count by the timed seconds.
    state.counters["turns/s"] = benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kIsRate);
    // Falls back to 1 so a run with no turns reports 0.
    state.counters["allocs/turn"] = static_cast<double>(allocations) / static_cast<double>(turns ? turns : 1);
    int32_t alive = 0;
    // Sides alive and the stack total are read from the last iteration's game, before it is freed.
    for (int s = 1; s < 8; ++s) alive += static_cast<int32_t>(game.sides[s].alive);
    state.counters["sides_alive"] = alive;
    state.counters["stacks"] = 0;
    for (int s = 0; s < 8; ++s) state.counters["stacks"] += toskavel_game_side_stack_count(&game, s);
    toskavel_game_free(&game);
    toskavel_scenario_close(scn);
    // Removes the temporary scenario folder made by write_scenario.
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_EndOfTurn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
