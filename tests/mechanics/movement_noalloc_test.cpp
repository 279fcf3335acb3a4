// The scratch forms of the path search must not allocate: the computer
// opponent runs thousands of them a turn over one block. This program
// replaces the global allocation functions to count every allocation, and to
// make them fail on demand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "lib/mechanics/movement.h"
#include "lib/formats/scenario.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/map_fixture.h"

namespace {

using toskavel_test::MapFixture;

// A 40 x 30 map with a road on row 15 and a wall of terrain 9 at x = 20 for y < 25. Land cost
// 65535 makes the wall impassable, so searches must go round through rows 25..29. The scratch is
// sized for all 1200 tiles and the largest passable step, and the path buffer holds 1200 nodes.
struct World {
    std::vector<uint8_t> bytes;
    toskavel_map map{};
    toskavel_move_costs costs{};
    std::vector<uint8_t> memory;
    toskavel_path_scratch scratch{};
    std::vector<toskavel_path_node> path;
    World() {
        MapFixture f(40, 30);
        for (uint32_t x = 0; x < 40; ++x) f.road(x, 15);
        for (uint32_t y = 0; y < 25; ++y) f.terrain(20, y, 9);
        bytes = f.bytes();
        EXPECT_EQ(toskavel_map_parse(bytes.data(), bytes.size(), &map), 0);
        toskavel_move_cost_table_neutral(&costs);
        costs.cost[0][9] = 65535;
        memory.resize(toskavel_path_scratch_bytes(1200, toskavel_move_cost_table_max_step(&costs, 0)));
        scratch = {memory.data(), memory.size()};
        path.resize(1200);
    }
};

// All searches, floods, routes, reach and tile costs here take their memory from the world's
// scratch or from caller buffers. The global allocation count read before the loop must therefore
// be unchanged after it.
TEST(MovementAllocations, ScratchFormsAllocateNothing) {
    World w;
    uint64_t n = 0;
    uint32_t cost = 0;
    toskavel_path_flood flood{};
    const size_t before = toskavel_test::alloc_count;
    for (uint32_t gx = 0; gx < 40; gx += 3) {
        ASSERT_EQ(toskavel_path_find_scratch(&w.map, &w.costs, 0, 0, 0, gx, 29, 0, w.path.data(), w.path.size(), &n,
                                             &cost, &w.scratch),
                  0);
        ASSERT_EQ(toskavel_path_flood_scratch(&w.map, &w.costs, 0, gx, 0, 0, &w.scratch, &flood), 0);
        for (uint32_t gy = 0; gy < 30; gy += 7)
            ASSERT_EQ(toskavel_path_flood_route(&flood, 39, gy, w.path.data(), w.path.size(), &n, &cost), 0);
        (void)toskavel_path_turn_reach(&w.map, &w.costs, 0, w.path.data(), n, 10);
        (void)toskavel_move_tile_cost(&w.costs, 0, &w.map, gx, 3);
    }
    EXPECT_EQ(toskavel_test::alloc_count, before);
}

// A plain find makes exactly one allocation. With allocations made to fail, find, slot0 find and
// reachable all return 7, while start equal to goal still returns 0.
TEST(MovementAllocations, AllocatingFormsCountAndReportFailure) {
    World w;
    uint64_t n = 0;
    std::vector<uint8_t> reached(1200);
    size_t before = toskavel_test::alloc_count;
    ASSERT_EQ(toskavel_path_find(&w.map, &w.costs, 0, 0, 0, 39, 29, 0, w.path.data(), w.path.size(), &n, nullptr), 0);
    EXPECT_EQ(toskavel_test::alloc_count, before + 1);  // the counter sees the library's allocations
    toskavel_test::alloc_fail = true;
    before = toskavel_test::alloc_count;
    const toskavel_status find =
        toskavel_path_find(&w.map, &w.costs, 0, 0, 0, 39, 29, 0, w.path.data(), w.path.size(), &n, nullptr);
    const toskavel_status slot0 =
        toskavel_path_find_slot0(&w.map, &w.costs, 0, 0, 0, 39, 29, 0, w.path.data(), w.path.size(), &n, nullptr);
    const toskavel_status reach = toskavel_reachable(&w.map, &w.costs, 0, 0, 0, 10, reached.data(), nullptr);
    // Start equal to goal needs no memory at all.
    const toskavel_status same =
        toskavel_path_find(&w.map, &w.costs, 0, 4, 4, 4, 4, 0, w.path.data(), w.path.size(), &n, nullptr);
    toskavel_test::alloc_fail = false;
    EXPECT_EQ(find, 7);
    EXPECT_EQ(slot0, 7);
    EXPECT_EQ(reach, 7);
    EXPECT_EQ(same, 0);
}

}  // namespace
