// One computer side's turn on the largest map (256 x 255): 100 stacks of
// side 1 and 50 of its cities, with 30 cities of side 2 (half of them
// defended) and 20 neutral ones as targets, at difficulty 3 with the
// caller's path scratch. BM_SideTurn times the whole turn; BM_HundredFloods
// times the 100 path floods the turn starts from (one per stack, from the
// same tiles); BM_FloodShare runs both in each iteration and reports the
// share of the turn spent in floods and the time beyond them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lib/game/ai.h"
#include "lib/game/game.h"
#include "lib/mechanics/movement.h"
#include "lib/formats/scenario.h"
#include "tests/support/scenario_bytes.h"

namespace {

using namespace toskavel_test;

constexpr uint16_t W = 256, H = 255;
constexpr uint8_t PLAINS = 0, FOREST = 1, HILLS = 2, WATER = 3;

// A scenario-like map: plains with forest and hills, lakes, a river with
// fords, a grid of roads; cities on road crossings and in the open.
struct Fixture {
    std::filesystem::path root;
    toskavel_scenario* scn = nullptr;
    toskavel_game game{};
    toskavel_stack_pool stacks{};
    toskavel_city_table cities{};
    toskavel_move_costs costs{};
    std::vector<uint8_t> memory;
    toskavel_path_scratch scratch{};

    Fixture() {
        char tmpl[] = "/tmp/toskavel-ai-bench-XXXXXX";
        const char* dir = mkdtemp(tmpl);
        if (!dir) std::abort();
        root = dir;
        std::mt19937 gen(2027);
        auto rnd = [&gen](uint32_t n) { return static_cast<uint32_t>(gen() % n); };
        ScnMap map(W, H);
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                const uint32_t r = rnd(100);
                map.terrain(x, y, r < 70 ? PLAINS : r < 85 ? FOREST : HILLS);
            }
        for (int lake = 0; lake < W * H / 1024; ++lake) {
            const uint32_t cx = rnd(W), cy = rnd(H), rad = 1 + rnd(4);
            for (uint32_t y = cy > rad ? cy - rad : 0; y < H && y <= cy + rad; ++y)
                for (uint32_t x = cx > rad ? cx - rad : 0; x < W && x <= cx + rad; ++x) map.terrain(x, y, WATER);
        }
        for (uint32_t y = 0; y < H; ++y) map.terrain((W / 3 + y / 4) % W, y, WATER);
        for (uint32_t y = 0; y < H; y += 16)
            for (uint32_t x = 0; x < W; ++x) map.road(x, y).terrain(x, y, PLAINS);
        for (uint32_t x = 0; x < W; x += 16)
            for (uint32_t y = 0; y < H; ++y) map.road(x, y).terrain(x, y, PLAINS);

        // 100 cities on distinct road crossings: 50 of side 1, 30 of side 2,
        // 20 neutral, shuffled over the map.
        std::vector<std::pair<uint16_t, uint16_t>> spots;
        for (uint16_t y = 0; y < H; y += 16)
            for (uint16_t x = 0; x < W; x += 16) spots.emplace_back(static_cast<uint16_t>(x + 8 < W ? x + 8 : x), y);
        std::shuffle(spots.begin(), spots.end(), gen);
        std::vector<std::vector<uint8_t>> records;
        for (int i = 0; i < 100; ++i) {
            ScnCity c;
            c.name = "City " + std::to_string(i);
            c.x = spots[static_cast<size_t>(i)].first;
            c.y = spots[static_cast<size_t>(i)].second;
            map.terrain(c.x, c.y, PLAINS);
            c.owner = static_cast<uint8_t>(i < 50 ? 1 : i < 80 ? 2 : 0);
            c.level = 1;
            c.income = 10;
            c.tags = {"a", "b", "c"};
            records.push_back(scn_city_record(c));
        }
        Bytes sides;
        for (uint32_t i = 0; i < 9; ++i) {
            ScnSide s;
            s.active = i == 1 || i == 2 || i == 8 ? 1 : 0;
            s.name = "Side " + std::to_string(i);
            sides.raw(scn_side_record(s));
        }
        auto put = [this](const char* name, const std::vector<uint8_t>& bytes) {
            std::ofstream(root / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        };
        put("MAP.DAT", map.bytes());
        put("CITY.DAT", scn_placement_file(records));
        put("SIDES.DAT", sides.vec());
        if (toskavel_scenario_open(&scn, root.c_str()) != TOSKAVEL_OK) std::abort();
        toskavel_game_config cfg{};
        cfg.seed = 5;
        if (toskavel_game_init(&game, scn, &cfg) != TOSKAVEL_OK) std::abort();

        // 100 stacks of side 1 in the open, three units with 24 moves each;
        // a defender of side 2 on every other one of its cities.
        for (int i = 0; i < 100; ++i) {
            uint16_t x, y;
            do {
                x = static_cast<uint16_t>(rnd(W));
                y = static_cast<uint16_t>(rnd(H));
            } while (map.cell(x, y)[1] == WATER);
            const int32_t s = toskavel_stack_spawn(&game.stacks, 1, x, y, TOSKAVEL_MOVE_LAND);
            for (int u = 0; u < 3; ++u)
                toskavel_stack_add_unit(toskavel_stack_at(&game.stacks, static_cast<uint32_t>(s)), {24, 24, 0, 0});
        }
        for (int32_t c = 50; c < 80; c += 2) {
            const int32_t s =
                toskavel_stack_spawn(&game.stacks, 2, game.cities.cities[c].x, game.cities.cities[c].y, 0);
            toskavel_stack_add_unit(toskavel_stack_at(&game.stacks, static_cast<uint32_t>(s)), {24, 24, 0, 0});
        }
        stacks = game.stacks;
        cities = game.cities;

        toskavel_move_cost_table_neutral(&costs);
        costs.cost[TOSKAVEL_MOVE_LAND][FOREST] = 3;
        costs.cost[TOSKAVEL_MOVE_LAND][HILLS] = 4;
        costs.cost[TOSKAVEL_MOVE_LAND][WATER] = TOSKAVEL_MOVE_IMPASSABLE;
        memory.resize(toskavel_path_scratch_bytes_for_map(game.map, &costs));
        scratch = {memory.data(), memory.size()};
    }
    ~Fixture() {
        toskavel_game_free(&game);
        toskavel_scenario_close(scn);
        std::filesystem::remove_all(root);
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    void reset() {
        game.stacks = stacks;
        game.cities = cities;
    }
    toskavel_ai_report turn(toskavel_rng* rng) {
        toskavel_ai_params p{};
        p.difficulty = 3;
        p.move_costs = &costs;
        p.path_scratch = &scratch;
        toskavel_ai_report r{};
        if (toskavel_ai_take_turn(&game, 1, &p, rng, &r) != TOSKAVEL_OK) std::abort();
        return r;
    }
    // The floods of the turn: one from every stack of side 1, as placed.
    void floods() {
        for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
            const toskavel_stack* s = toskavel_stack_at_const(&stacks, i);
            if (!s || s->owner != 1) continue;
            toskavel_path_flood flood{};
            if (toskavel_path_flood_scratch(game.map, &costs, s->move_class, s->x, s->y, 0, &scratch, &flood) !=
                TOSKAVEL_OK)
                std::abort();
            benchmark::DoNotOptimize(flood.distance);
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_SideTurn(benchmark::State& state) {
    Fixture& f = fixture();
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 9);
    toskavel_ai_report r{};
    for (auto _ : state) {
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
        r = f.turn(&rng);
    }
    state.counters["moved"] = r.stacks_moved;
    state.counters["captured"] = r.cities_captured;
    state.counters["attacks"] = r.attacks_made;
    state.counters["blocked"] = r.attacks_blocked;
    state.counters["productions"] = r.productions_set;
}
BENCHMARK(BM_SideTurn)->Unit(benchmark::kMillisecond);

void BM_HundredFloods(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) f.floods();
}
BENCHMARK(BM_HundredFloods)->Unit(benchmark::kMillisecond);

void BM_FloodShare(benchmark::State& state) {
    Fixture& f = fixture();
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 9);
    using clock = std::chrono::steady_clock;
    double turn_s = 0, flood_s = 0;
    for (auto _ : state) {
        f.reset();
        const auto a = clock::now();
        f.turn(&rng);
        const auto b = clock::now();
        f.floods();
        const auto c = clock::now();
        turn_s += std::chrono::duration<double>(b - a).count();
        flood_s += std::chrono::duration<double>(c - b).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["turn_ms"] = 1000 * turn_s / n;
    state.counters["floods_ms"] = 1000 * flood_s / n;
    state.counters["flood_share_%"] = 100 * flood_s / turn_s;
    state.counters["beyond_floods_%"] = 100 * (turn_s - flood_s) / turn_s;
}
BENCHMARK(BM_FloodShare)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
