// The front-end session: a 640 x 480 map render with all 44 sprite sheets
// at tile 48 and in the flat mode at tile 8, path searches in the session's
// scratch (allocations counted over 1,000 of each after open, malloc
// included), open of the sample scenario and of a 96 x 80 scenario, and end
// turn over 50 rounds with six computer sides, with the share of that time
// the computer opponent's own turns take (timed on the same game through
// the plain session).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/bench_fixture.h"
#include "lib/formats/vfs.h"
#include "lib/frontend/frontend_session.h"
#include "lib/game/gamedata.h"
#include "tests/support/pil_sheets.h"
#include "tests/support/record_bytes.h"
#include "tests/support/scenario_bytes.h"

namespace {

using namespace toskavel_test;
namespace fs = std::filesystem;

// Reads CLOCK_MONOTONIC, which wall-clock changes do not move, and folds it into one nanosecond
// count: 2 s and 5 ns give 2000000005.
uint64_t now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

void put(const fs::path& p, const std::vector<uint8_t>& bytes) {
    // The parent folders are made first because the ofstream below does not create directories.
    // The temporary stream is closed at the end of the statement, so the file is complete when put
    // returns.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A data root with the three armies, the 44 sheets and "Scenario/Large": a
// 96 x 80 map of bands of the eleven terrains with roads, 7 x 4 cities (two
// per side 1..7, fourteen neutral), eight ruins and eight sites.
void write_root(const fs::path& root) {
    // Three army records, all costing 40, whose second stats byte is 4, 5 and 6 for knight, archer
    // and griffin.
    const char* ids[3] = {"knight", "archer", "griffin"};
    for (int i = 0; i < 3; ++i) {
        ArmFields f;
        f.name = ids[i];
        f.id = ids[i];
        f.stats = {0, uint8_t(4 + i), 6, 2, 2, 0, 0};
        f.cost = 40;
        put(root / "army" / (std::string(ids[i]) + ".arm"), arm_bytes(f));
    }
    ScnMap map(96, 80);
    for (uint32_t y = 0; y < 80; ++y)
        for (uint32_t x = 0; x < 96; ++x) {
            // Terrain index ((x / 12) + (y / 10)) % 8 gives bands 12 tiles wide and 10 tall,
            // cycling through eight values; tile (30, 25) gives (2 + 2) % 8 = 4.
            map.terrain(x, y, uint8_t(((x / 12) + (y / 10)) % 8));
            // ORs a value of 0..5 into the top three bits of each cell's first byte, keeping the
            // terrain bits below; tile (1, 0) gives 7 % 6 = 1, so bit 5 is set.
            map.cell(x, y)[0] = uint8_t(map.cell(x, y)[0] | ((x * 7 + y) % 6) << 5);
        }
    std::vector<std::vector<uint8_t>> cities, ruins, sites;
    // 28 cities on a 7 x 4 grid: x = 4 + 13 * (i % 7) runs 4..82 and y = 4 + 19 * (i / 7) runs
    // 4..61, all inside 96 x 80.
    for (uint32_t i = 0; i < 28; ++i) {
        ScnCity c;
        c.name = "City " + std::to_string(i);
        c.x = uint16_t(4 + (i % 7) * 13);
        c.y = uint16_t(4 + (i / 7) * 19);
        // The first 14 cities go two to each of sides 1..7 (i = 5 gives side 3); the other 14 get
        // owner 0.
        c.owner = uint8_t(i < 14 ? i / 2 + 1 : 0);
        c.level = uint8_t(i % 3 + 1);
        c.style = uint8_t(i % 4);
        c.income = 20;
        c.defence = 8;
        c.tags = {"knight", "archer", "griffin"};
        // Marks the 2 x 2 block whose top-left corner is the city's x, y with feature 3.
        for (uint32_t d = 0; d < 4; ++d) map.feature(c.x + d % 2, c.y + d / 2, 3);
        // A road runs east from two tiles past the city for at most eleven tiles, clipped at x <
        // 96; the road value x % 8 + 1 stays in 1..8. For the last column, at x = 82, it covers
        // 84..94.
        for (uint32_t x = uint32_t(c.x) + 2; x < uint32_t(c.x) + 13 && x < 96; ++x)
            map.road(x, c.y, uint8_t(x % 8 + 1));
        cities.push_back(scn_city_record(c));
    }
    // Eight ruins at x = 10 + 11 * i (10..87), y = 12 + 17 * (i % 4) (12..63), each with a site
    // three tiles below it. The ruin cell's byte 9 gets i << 1 and the site cell's byte 8 gets i.
    for (uint16_t i = 0; i < 8; ++i) {
        const uint16_t x = uint16_t(10 + i * 11), y = uint16_t(12 + (i % 4) * 17);
        map.feature(x, y, 2);
        map.cell(x, y)[9] = uint8_t(i << 1);
        ruins.push_back(scn_ruin_record("Ruin " + std::to_string(i), x, y));
        map.feature(x, y + 3, 4);
        map.cell(x, y + 3)[8] = uint8_t(i);
        sites.push_back(scn_site_record("Site " + std::to_string(i), x, uint16_t(y + 3)));
    }
    std::vector<std::string> terrain_names;
    // Names terr0..terr22, one for each of the 23 terrain images that BM_Render counts.
    for (int i = 0; i < 23; ++i) terrain_names.push_back("terr" + std::to_string(i));
    const fs::path scn = root / "Scenario/Large";
    put(scn / "MAP.DAT", map.bytes());
    put(scn / "CITY.DAT", scn_placement_file(cities));
    put(scn / "RUIN.DAT", scn_placement_file(ruins));
    put(scn / "SITE.DAT", scn_placement_file(sites));
    put(scn / "SIDES.DAT", sides_file(0xFE));
    put(scn / "TERRAIN.DAT", scn_terrain_file(terrain_names, "road0"));

    // 23 terrain, 1 road, 4 city, 8 ruin and 8 site sheets make the 44 reported as "sheets". Each
    // sheet takes the next seed, starting at 1.
    std::vector<PilSheet> sheets;
    uint64_t seed = 1;
    for (const std::string& t : terrain_names) sheets.push_back({"terrain/data/" + t + ".pcx", 864, 432, seed++, -1});
    sheets.push_back({"terrain/data/road0.pcx", 384, 192, seed++, 0});
    for (const char* c : {"stdcast0", "oldfort", "elfcastl", "orchuts"})
        sheets.push_back({std::string("city/") + c + ".pcx", 630, 450, seed++, 0});
    for (const char* r : {"henge", "tower", "cave", "monolith", "ruin_lrg", "ruin_sml", "tomb", "one"})
        sheets.push_back({std::string("ruins/") + r + ".pcx", 174, 89, seed++, 0});
    for (const char* s : {"port", "goldmine", "field", "Dshrine", "smith", "mstable", "weaponsm", "e_shrine"})
        sheets.push_back({std::string("sites/") + s + ".pcx", 96, 48, seed++, 0});
    write_pil_sheets(root, sheets);
}

// The one root every benchmark here reads; the fixture is handed write_root to build it under the
// name "frontend-bench".
const fs::path& bench_root() { return toskavel_bench::data_root("frontend-bench", write_root); }

// Kept as a separate base so that in Opened it is built before OpenSession, since bases are
// constructed in declaration order. That is what lets options() receive a seats pointer that
// outlives the session.
struct Seats {
    std::unique_ptr<toskavel_seats> seats;
};

// Seed 5, 300 gold, computer sides at level 2; with `seated`, side 0 unused
// and side 1 a human.
toskavel_frontend_opts options(uint32_t tile, toskavel_seats* seats) {
    toskavel_frontend_opts o{};
    o.seed = 5;
    o.start_gold = 300;
    o.tile_size = tile;
    o.ai_level = 2;
    // Without seats, o.seats stays null from the value-initialisation above.
    if (seats) {
        // Side 0 must be allowed to be unused before it is set unused.
        toskavel_seats_init(seats, 8);
        toskavel_seats_set_hotseat(seats, 1);
        seats->seats[0].unused_allowed = 1;
        toskavel_seats_set_unused(seats, 0);
        toskavel_seats_set_human(seats, 1);
        o.seats = seats;
    }
    return o;
}

struct Opened : Seats, toskavel_bench::OpenSession {
    Opened(const fs::path& scenario, const fs::path& data, uint32_t tile, bool seated = false)
        : Seats{seated ? std::make_unique<toskavel_seats>() : nullptr},
          OpenSession(scenario, data, options(tile, seats.get())) {}
};

// The argument is the tile size: 48 for the sprite mode and 8 for the flat mode.
void BM_Render(benchmark::State& state) {
    const uint32_t tile = uint32_t(state.range(0));
    Opened o(bench_root() / "Scenario/Large", bench_root(), tile);
    // Aborts when the sprites or terrain failed to load, so a broken root stops the run instead of
    // timing an empty draw.
    if (!o.fs->sprites || o.fs->sprites->have_terrain != 1) std::abort();
    const toskavel_map_sprites& sp = *o.fs->sprites;
    // Counts loaded images, at most 1 + 23 + 4 + 8 + 8 = 44.
    int loaded = sp.road.image != nullptr;
    for (int i = 0; i < 23; ++i) loaded += sp.terrain[i].image != nullptr;
    for (int i = 0; i < 4; ++i) loaded += sp.city[i].image != nullptr;
    for (int i = 0; i < 8; ++i) loaded += (sp.ruin[i].image != nullptr) + (sp.site[i].image != nullptr);
    toskavel_frontend_session_set_viewport(o.fs.get(), 640, 480);
    // Scrolls by 40 x 30 tiles in pixels: 1920, 1440 at tile 48 and 320, 240 at tile 8.
    toskavel_frontend_session_scroll(o.fs.get(), int32_t(40 * tile), int32_t(30 * tile));
    // One byte per pixel for the 640 x 480 frame.
    std::vector<uint8_t> frame(640 * 480);
    const double allocations = toskavel_bench::allocations_per_iteration(state, [&] {
        toskavel_frontend_session_render(o.fs.get(), frame.data(), 640, 480);
        benchmark::DoNotOptimize(frame.data());
    });
    state.counters["sheets"] = loaded;
    state.counters["allocs/render"] = allocations;
}
BENCHMARK(BM_Render)->Arg(48)->Arg(8)->Unit(benchmark::kMicrosecond);

// 1,000 renders and 1,000 path searches after open: allocations counted.
void BM_NoAllocationsAfterOpen(benchmark::State& state) {
    Opened o(bench_root() / "Scenario/Large", bench_root(), 48);
    toskavel_frontend_session_set_viewport(o.fs.get(), 640, 480);
    std::vector<uint8_t> frame(640 * 480);
    toskavel_move_costs costs;
    toskavel_move_cost_table_neutral(&costs);
    std::vector<toskavel_path_node> path(96 * 80);
    uint64_t allocations = 0;
    for (auto _ : state) {
        toskavel_bench::reset_allocations();
        toskavel_bench::count_allocations(true);
        for (int i = 0; i < 1000; ++i) {
            // Deltas of -3..3 and -2..2 keep the view moving, so each render draws a slightly
            // different window.
            toskavel_frontend_session_scroll(o.fs.get(), (i % 7) - 3, (i % 5) - 2);
            toskavel_frontend_session_render(o.fs.get(), frame.data(), 640, 480);
            uint64_t count = 0;
            uint32_t cost = 0;
            // Searches from (i % 96, 0) to (95 - i % 96, 79), across the whole map: i = 10 runs
            // from (10, 0) to (85, 79). It uses the session's own path scratch, and the 96 * 80
            // node buffer can hold a route through every tile.
            toskavel_path_find_scratch(o.fs->render.map, &costs, TOSKAVEL_MOVE_LAND, uint32_t(i % 96), 0,
                                       95 - uint32_t(i % 96), 79, 0, path.data(), path.size(), &count, &cost,
                                       &o.fs->path_scratch);
        }
        toskavel_bench::count_allocations(false);
        allocations += toskavel_bench::allocations();
    }
    state.counters["allocations"] = double(allocations);
}
// One iteration is enough, since the counter covers all 2,000 calls of that single pass.
BENCHMARK(BM_NoAllocationsAfterOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenSample(benchmark::State& state) {
    // Each iteration constructs and destroys an Opened, so the time includes closing the session
    // as well as opening it.
    for (auto _ : state) Opened o(bench_root() / "sample/Scenario/Vale", bench_root() / "sample", 0);
}
BENCHMARK(BM_OpenSample)->Unit(benchmark::kMillisecond);

void BM_OpenLarge(benchmark::State& state) {
    for (auto _ : state) Opened o(bench_root() / "Scenario/Large", bench_root(), 0);
}
BENCHMARK(BM_OpenLarge)->Unit(benchmark::kMillisecond);

// 50 rounds: side 1 a human who does nothing, sides 2 to 7 the computer's
// at level 2, each round one end turn of the front-end session.
void BM_EndTurnRounds(benchmark::State& state) {
    constexpr int ROUNDS = 50;
    uint64_t fe_ns = 0, ai_ns = 0, plain_ns = 0, steps = 0, ai_steps = 0;
    for (auto _ : state) {
        // The session is opened outside the timed region.
        state.PauseTiming();
        Opened o(bench_root() / "Scenario/Large", bench_root(), 0, true);
        state.ResumeTiming();
        const uint64_t t0 = now_ns();
        const int32_t turn0 = o.fs->session.game.turn;
        for (int r = 0; r < ROUNDS; ++r) {
            // Calls confirm until it returns zero before each end turn.
            while (toskavel_frontend_session_confirm(o.fs.get())) {}
            // Stops early once end turn returns a non-negative value or the session's defeated
            // flag is set.
            if (toskavel_frontend_session_end_turn(o.fs.get()) >= 0 || o.fs->defeated) break;
        }
        fe_ns += now_ns() - t0;
        state.PauseTiming();
        int32_t alive = 0;
        for (int s = 2; s < 8; ++s) alive += int32_t(o.fs->session.game.sides[s].alive);
        // A step is one turn for one surviving computer side among sides 2..7: 50 turns with six
        // alive give 300.
        steps += uint64_t(o.fs->session.game.turn - turn0) * uint64_t(alive);

        // The same game through the plain session, the opponent timed alone.
        Opened p(bench_root() / "Scenario/Large", bench_root(), 0);
        toskavel_session& s = p.fs->session;
        const uint64_t t1 = now_ns();
        // ROUNDS * 7 bounds the side-by-side loop. It ends early when the current side is below 1
        // or end turn returns a non-negative value.
        for (int r = 0; r < ROUNDS * 7; ++r) {
            const int32_t side = s.game.current_side;
            if (side < 1) break;
            // Only sides 2 and up take a computer turn at level 2, and only that call is added to
            // ai_ns; side 1 just ends its turn.
            if (side >= 2) {
                toskavel_ai_report rep{};
                const uint64_t a = now_ns();
                toskavel_session_ai_turn(&s, 2, nullptr, &p.fs->path_scratch, &rep);
                ai_ns += now_ns() - a;
                ++ai_steps;
            }
            if (toskavel_session_end_turn(&s) >= 0) break;
            // The next side's turn is begun only when a side 1 or above is current.
            if (s.game.current_side >= 1) toskavel_game_begin_turn(&s.game);
        }
        plain_ns += now_ns() - t1;
        state.ResumeTiming();
    }
    // Each divisor falls back to 1, so an empty run reports 0 instead of dividing by zero.
    state.counters["us/side_step"] = double(fe_ns) / 1000.0 / double(steps ? steps : 1);
    // The fraction of the plain loop's time spent inside the computer's turns.
    state.counters["ai_share"] = double(ai_ns) / double(plain_ns ? plain_ns : 1);
    state.counters["plain_us/side_step"] = double(plain_ns) / 1000.0 / double(ai_steps ? ai_steps : 1);
}
BENCHMARK(BM_EndTurnRounds)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
