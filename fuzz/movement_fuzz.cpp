// Path searches over maps whose cells and cost table come from the input:
// byte 0 and 1 give the map's size (1..24 each), bytes 2..13 a small cost
// table, the rest the cells. Checks that every search ends, stays inside its
// arrays and agrees with itself. Search memory is kept between inputs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/mechanics/movement.h"
#include "lib/formats/scenario.h"
#include "tests/support/map_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 14) return 0;
    const auto w = static_cast<uint16_t>(1 + data[0] % 24);
    const auto h = static_cast<uint16_t>(1 + data[1] % 24);
    toskavel_move_costs costs;
    toskavel_move_cost_table_neutral(&costs);
    for (int t = 0; t < 3; ++t) {
        for (int k = 0; k < 3; ++k) {
            const uint8_t v = data[2 + t * 4 + k];
            costs.cost[t][k] = v == 255 ? 65535 : v;
        }
        costs.road_cost[t] = data[2 + t * 4 + 3] % 8;
    }
    const uint32_t type = data[13] % 3;
    // The map and its file image are kept between inputs too.
    static toskavel_test::MapFixture f(1, 1);
    static std::vector<uint8_t> bytes;
    f.reset(w, h);
    size_t at = 14;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < f.stride(); ++x)
            for (int b = 0; b < 10; ++b) f.cell(x, y)[b] = at < size ? data[at++] : 0;
    // Terrain classes and indices beyond the first three use the table's
    // neutral cost 2.
    f.write(&bytes);
    toskavel_map map{};
    if (toskavel_map_parse(bytes.data(), bytes.size(), &map) != TOSKAVEL_OK) __builtin_trap();
    const uint64_t tiles = uint64_t(w) * h;
    // Search memory and path buffers live across inputs: allocating and
    // clearing them for every input cost more than the searches. The flood
    // keeps its result in its own scratch; the point-to-point searches use
    // the second one.
    static std::vector<uint8_t> flood_memory, find_memory;
    static std::vector<toskavel_path_node> path(24 * 24), path2(24 * 24);
    const size_t need = toskavel_path_scratch_bytes(tiles, toskavel_move_cost_table_max_step(&costs, type));
    if (flood_memory.size() < need) {
        flood_memory.resize(need);
        find_memory.resize(need);
    }
    toskavel_path_scratch scratch{flood_memory.data(), need};
    toskavel_path_scratch find_scratch{find_memory.data(), need};
    toskavel_path_flood flood{};
    const uint32_t sx = data[2] % w, sy = data[3] % h;
    if (toskavel_path_flood_scratch(&map, &costs, type, sx, sy, 0, &scratch, &flood) != TOSKAVEL_OK) __builtin_trap();
    // Every route of the flood is checked; the point-to-point search, which
    // costs a whole search, runs for one goal the input picks (bytes 5 and
    // 6), so that many more maps are tried.
    const uint64_t goal = (data[5] | data[6] << 8u) % tiles;
    for (uint64_t t = 0; t < tiles; ++t) {
        const auto gx = static_cast<uint32_t>(t % w), gy = static_cast<uint32_t>(t / w);
        uint64_t n = 0;
        uint32_t cost = 0;
        const toskavel_status a = toskavel_path_flood_route(&flood, gx, gy, path.data(), tiles, &n, &cost);
        if (a == TOSKAVEL_OK && toskavel_path_turn_reach(&map, &costs, type, path.data(), n, cost) != n)
            __builtin_trap();
        if (t != goal) continue;
        uint64_t n2 = 0;
        uint32_t cost2 = 0;
        const toskavel_status b = toskavel_path_find_scratch(&map, &costs, type, sx, sy, gx, gy, 0, path2.data(), tiles,
                                                             &n2, &cost2, &find_scratch);
        if (a != b) __builtin_trap();
        if (a == TOSKAVEL_OK &&
            (n != n2 || cost != cost2 || std::memcmp(path.data(), path2.data(), n * sizeof path[0]) != 0))
            __builtin_trap();
    }
    // The allocating forms put a fresh block under the same search. Under
    // the sanitizers each allocation costs more than a search, so each form
    // runs for one input in four, chosen by the input (byte 13 above the
    // move type).
    const uint32_t allocating = data[13] / 3 % 4;
    if (allocating == 0) {
        uint64_t n = 0, n2 = 0;
        uint32_t cost = 0, cost2 = 0;
        const toskavel_status a =
            toskavel_path_find(&map, &costs, type, sx, sy, w - 1u, h - 1u, 0, path.data(), tiles, &n, &cost);
        const toskavel_status b = toskavel_path_flood_route(&flood, w - 1u, h - 1u, path2.data(), tiles, &n2, &cost2);
        if (a != b || (a == TOSKAVEL_OK && (n != n2 || cost != cost2))) __builtin_trap();
    }
    // The slot-0 costs, with a budget from the input (0: none) and without
    // the optional outputs when the byte is even.
    uint64_t n = 0;
    if (allocating != 1) return 0;
    if (data[4] % 2 == 0)
        (void)toskavel_path_find_slot0(&map, &costs, type, sx, sy, w - 1u, h - 1u, data[4], path.data(), tiles, nullptr,
                                       nullptr);
    else
        (void)toskavel_path_find_slot0(&map, &costs, type, sx, sy, w - 1u, h - 1u, data[4], path.data(), tiles, &n,
                                       nullptr);
    return 0;
}
