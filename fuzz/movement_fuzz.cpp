// Path searches over maps whose cells and cost table come from the input:
// byte 0 and 1 give the map's size (1..24 each), bytes 2..13 a small cost
// table, the rest the cells. Checks that every search ends, stays inside its
// arrays and agrees with itself, and that the flood stopping at its
// cheapest goals routes them as the whole flood does. Search memory is kept
// between inputs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/mechanics/movement.h"
#include "lib/formats/scenario.h"
#include "tests/support/map_fixture.h"

namespace {

// The flood that stops at its cheapest goals (here the input's goal and the
// far corner) routes each of them as the whole flood does, and ends uncut
// when it reaches neither.
void check_goals_flood(const toskavel_map& map, const toskavel_move_costs& costs, uint32_t type, uint32_t sx,
                       uint32_t sy, const toskavel_path_flood& whole, uint64_t goal, toskavel_path_scratch& scratch,
                       std::vector<toskavel_path_node>& path, std::vector<toskavel_path_node>& path2) {
    const uint64_t tiles = uint64_t(map.width) * map.height;
    const toskavel_path_node goals[2] = {
        {static_cast<uint16_t>(goal % map.width), static_cast<uint16_t>(goal / map.width)},
        {static_cast<uint16_t>(map.width - 1u), static_cast<uint16_t>(map.height - 1u)}};
    uint64_t whole_n[2] = {0, 0};
    uint32_t whole_cost[2] = {0, 0};
    toskavel_status whole_st[2];
    for (int g = 0; g < 2; ++g)
        whole_st[g] =
            toskavel_path_flood_route(&whole, goals[g].x, goals[g].y, path.data(), tiles, &whole_n[g], &whole_cost[g]);
    toskavel_path_flood cut_flood{};
    uint32_t cut = 2;
    if (toskavel_path_flood_goals_scratch(&map, &costs, type, sx, sy, 0, goals, 2, &scratch, &cut_flood, &cut) !=
            TOSKAVEL_OK ||
        cut > 1)
        __builtin_trap();
    const bool any = whole_st[0] == TOSKAVEL_OK || whole_st[1] == TOSKAVEL_OK;
    if (!any) {
        if (cut != 0) __builtin_trap();
        return;
    }
    uint32_t cheapest = UINT32_MAX;
    for (int g = 0; g < 2; ++g)
        if (whole_st[g] == TOSKAVEL_OK && whole_cost[g] < cheapest) cheapest = whole_cost[g];
    for (int g = 0; g < 2; ++g) {
        if (whole_st[g] != TOSKAVEL_OK || whole_cost[g] != cheapest) continue;
        uint64_t n = 0, n2 = 0;
        uint32_t cost = 0, cost2 = 0;
        if (toskavel_path_flood_route(&whole, goals[g].x, goals[g].y, path.data(), tiles, &n, &cost) != TOSKAVEL_OK ||
            toskavel_path_flood_route(&cut_flood, goals[g].x, goals[g].y, path2.data(), tiles, &n2, &cost2) !=
                TOSKAVEL_OK ||
            n != n2 || cost != cost2 || std::memcmp(path.data(), path2.data(), n * sizeof path[0]) != 0)
            __builtin_trap();
    }
}

}  // namespace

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
    // The routes of up to 24 tiles spread over the map are checked, from a
    // goal the input picks (bytes 5 and 6); the point-to-point search, which
    // costs a whole search, runs for that goal. Checking every tile's route
    // cost more than the searches, and so did a search per tile.
    const uint64_t goal = (data[5] | data[6] << 8u) % tiles;
    const uint64_t checked = tiles < 24 ? tiles : 24;
    for (uint64_t k = 0; k < checked; ++k) {
        const uint64_t t = (goal + k * tiles / checked) % tiles;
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
    if (allocating == 2) check_goals_flood(map, costs, type, sx, sy, flood, goal, find_scratch, path, path2);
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
