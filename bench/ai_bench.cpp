// One computer side's turn on the largest map (256 x 255): 100 stacks of
// side 1 and 50 of its cities, with 30 cities of side 2 (half of them
// defended) and 20 neutral ones as targets, at difficulty 3 with the
// caller's path scratch. BM_SideTurn times the whole turn; BM_HundredFloods
// times 100 whole-map floods from the stacks' tiles.
//
// BM_TurnSearches sets each stack's search (the cheapest candidate city and
// its route, from the turn's first position of every stack) three ways in
// one loop: the turn's search, which stops once the cheapest cities are
// settled; the whole-map flood the turn ran before; and a binary-heap
// Dijkstra over the same costs stopped by the same rule. The first two must
// agree on every target and route, the heap on every target. BM_TurnVsWholeFloods reports the turn
// against the same turn with the whole floods (the turn's time less its
// searches plus the whole-flood searches, all from the same run), and checks
// that a turn ends in the same state every time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/heap_dijkstra.h"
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

// Stack positions and move points, city owners and productions after a
// turn: equal across runs when the turn decides the same.
uint64_t state_hash(const toskavel_game& g) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack* s = toskavel_stack_at_const(&g.stacks, i);
        if (!s) continue;
        mix(i);
        mix(s->owner);
        mix(s->x);
        mix(s->y);
        mix(static_cast<uint64_t>(s->unit_count));
        mix(toskavel_stack_move_points(s));
    }
    for (int32_t c = 0; c < g.cities.count; ++c) {
        mix(g.cities.cities[c].owner);
        mix(static_cast<uint64_t>(g.cities.cities[c].current_slot));
    }
    return h;
}

// A turn with a fixed generator: its state hash.
uint64_t seeded_turn(Fixture& f) {
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 9);
    f.reset();
    f.turn(&rng);
    return state_hash(f.game);
}

// One stack's choice: the target city (-1 for none) and its route.
struct Choice {
    int32_t city = -1;
    std::vector<toskavel_path_node> route;
    bool operator==(const Choice& o) const {
        return city == o.city && route.size() == o.route.size() &&
               std::equal(route.begin(), route.end(), o.route.begin(),
                          [](const auto& a, const auto& b) { return a.x == b.x && a.y == b.y; });
    }
};

// The turn's rule over settled tiles: the lowest cost, the earlier city on
// ties, the first whose route fits in 4096 nodes. `settled`, `distance` and
// `route` read one search's result.
Choice choose(const toskavel_game& g, const std::function<bool(uint32_t)>& settled,
              const std::function<uint32_t(uint32_t)>& distance,
              const std::function<bool(uint32_t, std::vector<toskavel_path_node>*)>& route) {
    std::vector<std::pair<uint32_t, int32_t>> list;
    for (int32_t c = 0; c < g.cities.count; ++c) {
        const toskavel_city& city = g.cities.cities[c];
        const uint32_t t = city.x + uint32_t{city.y} * W;
        if (city.owner != 1 && settled(t)) list.emplace_back(distance(t), c);
    }
    std::sort(list.begin(), list.end());
    Choice out;
    for (const auto& [cost, c] : list) {
        const toskavel_city& city = g.cities.cities[c];
        if (route(city.x + uint32_t{city.y} * W, &out.route)) {
            out.city = c;
            return out;
        }
    }
    out.route.clear();
    return out;
}

Choice choose_in(const toskavel_game& g, const toskavel_path_flood& flood) {
    return choose(
        g, [&flood](uint32_t t) { return flood.closed[t] != 0; }, [&flood](uint32_t t) { return flood.distance[t]; },
        [&flood](uint32_t t, std::vector<toskavel_path_node>* out) {
            out->resize(4096);
            uint64_t n = 0;
            if (toskavel_path_flood_route(&flood, t % W, t / W, out->data(), out->size(), &n, nullptr) != TOSKAVEL_OK)
                return false;
            out->resize(n);
            return true;
        });
}

// The reference search stopped like the turn's search: once the cheapest
// goal's cost is settled.
struct HeapDijkstra : toskavel_bench::HeapDijkstra {
    std::vector<uint8_t> goal;

    void run(const toskavel_map& map, const toskavel_move_costs& costs, uint32_t start) {
        toskavel_bench::HeapDijkstra::run(map, W, H, costs, start, goal.data());
    }
    Choice choice(const toskavel_game& g) const {
        return choose(
            g, [this](uint32_t t) { return done[t] != 0; }, [this](uint32_t t) { return dist[t]; },
            [this](uint32_t t, std::vector<toskavel_path_node>* out) {
                out->clear();
                for (uint32_t v = t; v != 0xFFFFFFFFu; v = parent[v])
                    out->push_back({static_cast<uint16_t>(v % W), static_cast<uint16_t>(v / W)});
                std::reverse(out->begin(), out->end());
                return out->size() <= 4096;
            });
    }
};

// The stacks of side 1 as placed, and the candidate cities' tiles.
struct Searches {
    std::vector<const toskavel_stack*> stacks;
    std::vector<toskavel_path_node> goals;
    explicit Searches(const Fixture& f) {
        for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
            const toskavel_stack* s = toskavel_stack_at_const(&f.stacks, i);
            if (s && s->owner == 1) stacks.push_back(s);
        }
        for (int32_t c = 0; c < f.cities.count; ++c)
            if (f.cities.cities[c].owner != 1) goals.push_back({f.cities.cities[c].x, f.cities.cities[c].y});
    }
};

uint64_t closed_tiles(const toskavel_path_flood& flood) {
    return static_cast<uint64_t>(std::count(flood.closed, flood.closed + size_t{W} * H, uint8_t{1}));
}

// The turn's search for one stack: stopped at the cheapest cities, the
// whole flood only when none of their routes fits.
Choice cut_search(Fixture& f, const Searches& s, const toskavel_stack* st, uint64_t* closed) {
    toskavel_path_flood flood{};
    uint32_t cut = 0;
    if (toskavel_path_flood_goals_scratch(f.game.map, &f.costs, st->move_class, st->x, st->y, 0, s.goals.data(),
                                          s.goals.size(), &f.scratch, &flood, &cut) != TOSKAVEL_OK)
        std::abort();
    Choice c = choose_in(f.game, flood);
    if (c.city < 0 && cut) {
        if (toskavel_path_flood_scratch(f.game.map, &f.costs, st->move_class, st->x, st->y, 0, &f.scratch, &flood) !=
            TOSKAVEL_OK)
            std::abort();
        c = choose_in(f.game, flood);
    }
    if (closed) *closed += closed_tiles(flood);
    return c;
}

Choice whole_search(Fixture& f, const toskavel_stack* st, uint64_t* closed) {
    toskavel_path_flood flood{};
    if (toskavel_path_flood_scratch(f.game.map, &f.costs, st->move_class, st->x, st->y, 0, &f.scratch, &flood) !=
        TOSKAVEL_OK)
        std::abort();
    if (closed) *closed += closed_tiles(flood);
    return choose_in(f.game, flood);
}

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_TurnSearches(benchmark::State& state) {
    Fixture& f = fixture();
    f.reset();
    const Searches s(f);
    HeapDijkstra heap;
    heap.goal.assign(size_t{W} * H, 0);
    for (const auto& g : s.goals) heap.goal[g.x + size_t{g.y} * W] = 1;
    std::vector<Choice> whole(s.stacks.size()), cut(s.stacks.size()), by_heap(s.stacks.size());
    double cut_s = 0, whole_s = 0, heap_s = 0;
    uint64_t cut_closed = 0, whole_closed = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        for (size_t i = 0; i < s.stacks.size(); ++i) cut[i] = cut_search(f, s, s.stacks[i], nullptr);
        const auto b = Clock::now();
        for (size_t i = 0; i < s.stacks.size(); ++i) whole[i] = whole_search(f, s.stacks[i], nullptr);
        const auto c = Clock::now();
        for (size_t i = 0; i < s.stacks.size(); ++i) {
            heap.run(*f.game.map, f.costs, s.stacks[i]->x + uint32_t{s.stacks[i]->y} * W);
            by_heap[i] = heap.choice(f.game);
        }
        const auto d = Clock::now();
        cut_s += seconds(a, b);
        whole_s += seconds(b, c);
        heap_s += seconds(c, d);
        if (cut != whole) {
            state.SkipWithError("the cut and the whole flood disagree on a target or route");
            return;
        }
        // The heap settles ties between equal-cost routes its own way; the
        // target must agree all the same.
        for (size_t i = 0; i < cut.size(); ++i)
            if (cut[i].city != by_heap[i].city) {
                state.SkipWithError("the heap disagrees on a target");
                return;
            }
    }
    for (const toskavel_stack* st : s.stacks) {
        cut_search(f, s, st, &cut_closed);
        whole_search(f, st, &whole_closed);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cut_ms"] = 1000 * cut_s / n;
    state.counters["whole_ms"] = 1000 * whole_s / n;
    state.counters["heap_cut_ms"] = 1000 * heap_s / n;
    state.counters["whole_over_cut"] = whole_s / cut_s;
    state.counters["heap_over_cut"] = heap_s / cut_s;
    state.counters["cut_tiles"] = static_cast<double>(cut_closed) / static_cast<double>(s.stacks.size());
    state.counters["whole_tiles"] = static_cast<double>(whole_closed) / static_cast<double>(s.stacks.size());
}
BENCHMARK(BM_TurnSearches)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TurnVsWholeFloods(benchmark::State& state) {
    Fixture& f = fixture();
    const uint64_t first = seeded_turn(f);
    f.reset();
    const Searches s(f);
    toskavel_rng rng;
    double turn_s = 0, cut_s = 0, whole_s = 0;
    for (auto _ : state) {
        f.reset();
        toskavel_rng_seed(&rng, 9);
        const auto a = Clock::now();
        f.turn(&rng);
        const auto b = Clock::now();
        if (state_hash(f.game) != first) {
            state.SkipWithError("a turn ended in another state");
            return;
        }
        f.reset();
        const auto c = Clock::now();
        for (const toskavel_stack* st : s.stacks) benchmark::DoNotOptimize(cut_search(f, s, st, nullptr).city);
        const auto d = Clock::now();
        for (const toskavel_stack* st : s.stacks) benchmark::DoNotOptimize(whole_search(f, st, nullptr).city);
        const auto e = Clock::now();
        turn_s += seconds(a, b);
        cut_s += seconds(c, d);
        whole_s += seconds(d, e);
    }
    const double n = static_cast<double>(state.iterations());
    const double with_whole = turn_s - cut_s + whole_s;
    state.counters["turn_ms"] = 1000 * turn_s / n;
    state.counters["whole_floods_turn_ms"] = 1000 * with_whole / n;
    state.counters["speedup"] = with_whole / turn_s;
    state.counters["state_hash_low"] = static_cast<double>(first & 0xFFFFFF);
}
BENCHMARK(BM_TurnVsWholeFloods)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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

}  // namespace

BENCHMARK_MAIN();
