/*
 * Tests the movement rules: cost tables, the entering cost of a tile in plain and slot0 modes, and
 * the path finder with its own memory or caller scratch. It also tests floods that keep distance
 * and parent per tile and route from them, the reach of one turn along a path, and reachability
 * within a budget. The status numbers checked are 0 found, 1 unreachable or over budget, 3 bad
 * argument, 5 output too small and 7 out of memory or scratch too small. Random rounds compare
 * everything with a Dijkstra written from the rules, over maps whose padding columns are made
 * tempting.
 */
#include "lib/mechanics/movement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lib/formats/scenario.h"
#include "tests/support/map_fixture.h"
#include "tests/sample/sample_scenario.h"

namespace {

using toskavel_test::MapFixture;
using Nodes = std::vector<std::pair<int, int>>;

// The cost table's impassable value. max_step ignores it, and tile cost returns it for anything
// off the map.
constexpr uint32_t IMP = 65535;

// A parsed map that keeps its bytes alive.
struct Map {
    std::vector<uint8_t> bytes;
    toskavel_map view{};
    explicit Map(const MapFixture& f) : bytes(f.bytes()) {
        EXPECT_EQ(toskavel_map_parse(bytes.data(), bytes.size(), &view), 0);
    }
    // Unary & is overloaded so that &m gives the parsed toskavel_map the library calls take. The
    // Map object's own address needs std::addressof.
    const toskavel_map* operator&() const { return &view; }
};

// The table is poisoned with 0x5A before the neutral fill, so any entry the fill skipped would
// show up in NeutralTable.
toskavel_move_costs neutral() {
    toskavel_move_costs c;
    std::memset(&c, 0x5A, sizeof c);
    toskavel_move_cost_table_neutral(&c);
    return c;
}

Nodes nodes_of(const std::vector<toskavel_path_node>& p, uint64_t n) {
    Nodes out;
    for (uint64_t i = 0; i < n; ++i) out.push_back({p[i].x, p[i].y});
    return out;
}

struct Found {
    toskavel_status status;
    Nodes path;
    uint32_t cost;
};

// Runs the chosen mode into a 4096-node buffer. The path is kept only on status 0, and cost keeps
// its 0xDEAD preset unless the call writes it.
Found find(const Map& m, const toskavel_move_costs& c, uint32_t type, uint32_t sx, uint32_t sy, uint32_t gx,
           uint32_t gy, uint32_t budget = 0, bool slot0 = false) {
    std::vector<toskavel_path_node> p(4096);
    uint64_t n = 0;
    uint32_t cost = 0xDEAD;
    const toskavel_status st =
        slot0 ? toskavel_path_find_slot0(&m, &c, type, sx, sy, gx, gy, budget, p.data(), p.size(), &n, &cost)
              : toskavel_path_find(&m, &c, type, sx, sy, gx, gy, budget, p.data(), p.size(), &n, &cost);
    return Found{st, st == 0 ? nodes_of(p, n) : Nodes{}, cost};
}

// Three movement types of 256 terrains each all cost 2. Roads cost 1 for types 0 and 1, while type
// 2 has road cost 0, which means no road bonus.
TEST(MoveCosts, NeutralTable) {
    const toskavel_move_costs c = neutral();
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < 256; ++i) ASSERT_EQ(c.cost[t][i], 2);
    EXPECT_EQ(c.road_cost[0], 1);
    EXPECT_EQ(c.road_cost[1], 1);
    EXPECT_EQ(c.road_cost[2], 0);
    toskavel_move_cost_table_neutral(nullptr);
}

// max_step is the dearest finite step for a type, a road included, with impassable entries
// skipped. A type that is all impassable, an unknown type 3 and a null table give 0.
TEST(MoveCosts, MaxStep) {
    toskavel_move_costs c = neutral();
    EXPECT_EQ(toskavel_move_cost_table_max_step(&c, 0), 2u);
    EXPECT_EQ(toskavel_move_cost_table_max_step(&c, 2), 2u);
    c.cost[1][200] = 9;
    c.cost[1][201] = IMP;  // impassable does not count
    EXPECT_EQ(toskavel_move_cost_table_max_step(&c, 1), 9u);
    c.road_cost[1] = 12;  // a dearer road counts
    EXPECT_EQ(toskavel_move_cost_table_max_step(&c, 1), 12u);
    for (auto& v : c.cost[2]) v = IMP;
    EXPECT_EQ(toskavel_move_cost_table_max_step(&c, 2), 0u);
    EXPECT_EQ(toskavel_move_cost_table_max_step(&c, 3), 0u);
    EXPECT_EQ(toskavel_move_cost_table_max_step(nullptr, 0), 0u);
}

// Plain mode costs a tile by its terrain class and slot0 mode by its terrain index. A road gives
// min(terrain, road cost) when the road cost is nonzero. In slot0 mode a second road mark also
// counts, and a land road crosses impassable terrain. For example (2,0) costs min(5, 2) = 2 in
// plain mode and min(6, 2) = 2 in slot0.
TEST(MoveCosts, TileCostCases) {
    MapFixture f(5, 2);                                           // stride 8: columns 5..7 are padding
    f.terrain(0, 0, 7).terrain_index(0, 0, 3);                    // plain
    f.terrain(1, 0, 7).terrain_index(1, 0, 3).road(1, 0, 0x10);   // only high bits of byte 9: no road
    f.terrain(2, 0, 7).terrain_index(2, 0, 3).road(2, 0, 0x01);   // road
    f.terrain(3, 0, 8).terrain_index(3, 0, 4).road(3, 0);         // road on impassable
    f.terrain(4, 0, 7).terrain_index(4, 0, 3).road2(4, 0, 0x41);  // second mark (low 6 bits == 1)
    f.terrain(0, 1, 7).terrain_index(0, 1, 3).road2(0, 1, 0x02);  // not a second mark
    f.terrain(1, 1, 9).terrain_index(1, 1, 5).road(1, 1);         // road dearer than the terrain
    f.terrain(6, 0, 7);                                           // padding cell
    Map m(f);
    toskavel_move_costs c = neutral();
    c.cost[0][7] = 5;
    c.cost[0][3] = 6;
    c.cost[0][8] = IMP;
    c.cost[0][4] = IMP;
    c.cost[1][8] = IMP;
    c.cost[1][4] = IMP;
    c.cost[0][9] = 1;
    c.cost[0][5] = 1;
    c.road_cost[0] = 2;
    c.road_cost[1] = 3;
    c.cost[2][7] = 4;
    c.cost[2][3] = 4;
    const struct {
        uint32_t type, x, y, mode0, mode1;
    } cases[] = {
        {0, 0, 0, 5, 6},     {0, 1, 0, 5, 6},     {0, 2, 0, 2, 2},
        {0, 3, 0, IMP, 2},                     // mode 1: land travels the road over impassable terrain
        {1, 3, 0, IMP, IMP},                   // but naval does not
        {0, 4, 0, 5, 2},                       // second road mark only in mode 1
        {0, 0, 1, 5, 6},     {0, 1, 1, 1, 1},  // min(road, terrain)
        {2, 2, 0, 4, 4},                       // flying has no road bonus (road cost 0)
        {0, 5, 0, IMP, IMP},                   // padding column: off the map
        {0, 6, 0, IMP, IMP}, {0, 0, 2, IMP, IMP}, {0, 0xFFFFFFFFu, 0, IMP, IMP},
        {3, 0, 0, IMP, IMP},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(toskavel_move_tile_cost(&c, k.type, &m, k.x, k.y), k.mode0) << k.type << " " << k.x << "," << k.y;
        EXPECT_EQ(toskavel_move_tile_cost_slot0(&c, k.type, &m, k.x, k.y), k.mode1)
            << k.type << " " << k.x << "," << k.y;
    }
    EXPECT_EQ(toskavel_move_tile_cost(nullptr, 0, &m, 0, 0), IMP);
    EXPECT_EQ(toskavel_move_tile_cost(&c, 0, nullptr, 0, 0), IMP);
    EXPECT_EQ(toskavel_move_tile_cost_slot0(nullptr, 0, &m, 0, 0), IMP);
    // A zeroed map has no tiles, so every tile is impassable.
    toskavel_map empty{};
    EXPECT_EQ(toskavel_move_tile_cost(&c, 0, &empty, 0, 0), IMP);
}

// Every case fits 18 bytes per tile plus 8 x (max step + 1) + 3: 100 tiles at step 2 give 1800 +
// 24 + 3 = 1827, and 0 tiles at step 0 give 11. A size that would overflow 64 bits comes back as
// 0.
TEST(PathScratch, Bytes) {
    EXPECT_EQ(toskavel_path_scratch_bytes(100, 2), 1827u);
    EXPECT_EQ(toskavel_path_scratch_bytes(0, 0), 11u);
    EXPECT_EQ(toskavel_path_scratch_bytes(65280, 65535), 18u * 65280 + 8u * 65536 + 3);
    EXPECT_EQ(toskavel_path_scratch_bytes(UINT64_MAX / 18, 2), 0u);
    EXPECT_EQ(toskavel_path_scratch_bytes(UINT64_MAX, 0), 0u);
    const uint64_t top = (UINT64_MAX - 11) / 18;
    EXPECT_EQ(toskavel_path_scratch_bytes(top, 0), 18 * top + 11);
    EXPECT_EQ(toskavel_path_scratch_bytes(top + 1, 0), 0u);
}

// Along the road, seven steps at 1 cost 7 over 8 nodes. Off the road, three steps at 2 cost 6, and
// a diagonal step costs the same 2 as a straight one.
TEST(PathFind, NeutralRoadCostsOneElsewhereTwoDiagonalsAlike) {
    MapFixture f(8, 4);
    for (uint32_t x = 0; x < 8; ++x) f.road(x, 2);
    Map m(f);
    const toskavel_move_costs c = neutral();
    Found r = find(m, c, 0, 0, 2, 7, 2);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.cost, 7u);
    EXPECT_EQ(r.path.size(), 8u);
    r = find(m, c, 0, 0, 0, 3, 0);  // straight, off the road
    EXPECT_EQ(r.cost, 6u);
    r = find(m, c, 0, 0, 0, 1, 1);  // one diagonal step
    EXPECT_EQ(r.cost, 2u);
    EXPECT_EQ(r.path, (Nodes{{0, 0}, {1, 1}}));
    r = find(m, c, 2, 0, 2, 7, 2);  // flying has no road bonus
    EXPECT_EQ(r.cost, 14u);
}

// The start is returned as the only node at cost 0 even when the tile is impassable and the budget
// is 1. A capacity of 0 still gives 5 and leaves n alone.
TEST(PathFind, StartEqualsGoalIsOneNodeWithoutSearching) {
    MapFixture f(3, 3);
    f.terrain(1, 1, 9);
    Map m(f);
    toskavel_move_costs c = neutral();
    c.cost[0][9] = IMP;
    Found r = find(m, c, 0, 1, 1, 1, 1, 1);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.path, (Nodes{{1, 1}}));
    EXPECT_EQ(r.cost, 0u);
    toskavel_path_node p[1];
    uint64_t n = 99;
    EXPECT_EQ(toskavel_path_find(&m, &c, 0, 1, 1, 1, 1, 0, p, 0, &n, nullptr), 5);
    EXPECT_EQ(n, 99u);
    // The scratch form needs no scratch memory for it.
    toskavel_path_scratch none{nullptr, 0};
    EXPECT_EQ(toskavel_path_find_scratch(&m, &c, 0, 1, 1, 1, 1, 0, p, 1, &n, nullptr, &none), 0);
    EXPECT_EQ(n, 1u);
}

// The route costs 7, so budget 6 or 1 refuses with 1 while 7 and 8 find it. Budget 0 means no
// limit.
TEST(PathFind, Budget) {
    MapFixture f(6, 1);
    f.road(3, 0);  // costs 2 + 2 + 1 + 2 = 7 from (0,0) to (4,0)
    Map m(f);
    const toskavel_move_costs c = neutral();
    const struct {
        uint32_t budget;
        toskavel_status want;
    } cases[] = {{6, 1}, {7, 0}, {8, 0}, {0, 0}, {1, 1}};
    for (const auto& k : cases) {
        const Found r = find(m, c, 0, 0, 0, 4, 0, k.budget);
        EXPECT_EQ(r.status, k.want) << k.budget;
        if (r.status == 0) {
            EXPECT_EQ(r.cost, 7u);
        }
    }
}

TEST(PathFind, EqualCostTiesFollowTheNeighbourTriedFirst) {
    // From (0,1) to (2,1) over open ground all three routes cost 4; (1,0) is
    // queued before (1,1) and (1,2), so it is closed first and gives the goal
    // its parent.
    MapFixture f(3, 3);
    Map m(f);
    const toskavel_move_costs c = neutral();
    Found r = find(m, c, 0, 0, 1, 2, 1);
    EXPECT_EQ(r.path, (Nodes{{0, 1}, {1, 0}, {2, 1}}));
    EXPECT_EQ(r.cost, 4u);
    // Backwards the first neighbour tried on the way is (1,0) again.
    r = find(m, c, 0, 2, 1, 0, 1);
    EXPECT_EQ(r.path, (Nodes{{2, 1}, {1, 0}, {0, 1}}));
    // Vertically: (0,1) comes before (1,1) and (2,1).
    r = find(m, c, 0, 1, 0, 1, 2);
    EXPECT_EQ(r.path, (Nodes{{1, 0}, {0, 1}, {1, 2}}));
}

// Open ground with a neutral table makes every step cost 2, so ties are settled only by the order
// tiles leave a bucket.
TEST(PathFind, FifoOrderWithinABucketDecidesTies) {
    // 4 x 2, every step costs 2. From (0,0) the tiles at distance 2 are
    // queued (1,0), (0,1), (1,1). The goal (2,1) is a neighbour of (1,0) and
    // of (1,1): (1,0) leaves the bucket first, so it becomes the parent.
    MapFixture f(4, 2);
    Map m(f);
    const toskavel_move_costs c = neutral();
    Found r = find(m, c, 0, 0, 0, 2, 1);
    EXPECT_EQ(r.path, (Nodes{{0, 0}, {1, 0}, {2, 1}}));
    // A cheaper distance found later does replace: make (1,0) dear, then the
    // goal is reached through (1,1) at the same cost 4.
    f.terrain(1, 0, 3);
    Map m2(f);
    toskavel_move_costs c2 = neutral();
    c2.cost[0][3] = 5;
    r = find(m2, c2, 0, 0, 0, 2, 1);
    EXPECT_EQ(r.path, (Nodes{{0, 0}, {1, 1}, {2, 1}}));
    EXPECT_EQ(r.cost, 4u);
}

// Going round on the road costs 1 + 1 + 1 + 2 = 5 against 8 for four plain steps along row 1.
TEST(PathFind, RoadDetourIsCheaper) {
    MapFixture f(5, 3);
    f.road(1, 0).road(2, 0).road(3, 0);
    Map m(f);
    const toskavel_move_costs c = neutral();
    const Found r = find(m, c, 0, 0, 1, 4, 1);
    EXPECT_EQ(r.cost, 5u);
    EXPECT_EQ(r.path, (Nodes{{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 1}}));
}

// Only (2,0) is impassable by index and it carries a road. Slot0 crosses it at road cost 1 for 2 +
// 1 + 2 + 2 = 7, while plain mode has no other way along one row and gives 1.
TEST(PathFind, Slot0RoadOverImpassableLand) {
    MapFixture f(5, 1);
    for (uint32_t x = 0; x < 5; ++x) f.terrain(x, 0, 1).terrain_index(x, 0, 1);
    f.terrain(2, 0, 9).terrain_index(2, 0, 9).road(2, 0);
    Map m(f);
    toskavel_move_costs c = neutral();
    c.cost[0][9] = IMP;
    const Found slot0 = find(m, c, 0, 0, 0, 4, 0, 0, true);
    ASSERT_EQ(slot0.status, 0);
    EXPECT_EQ(slot0.cost, 2u + 1 + 2 + 2);
    EXPECT_EQ(find(m, c, 0, 0, 0, 4, 0).status, 1);
}

// Five nodes don't fit in four, so the call gives 5 and leaves n, cost and every node untouched. A
// goal one tile nearer fits exactly.
TEST(PathFind, OutputTooSmallLeavesEverythingUntouched) {
    MapFixture f(5, 1);
    Map m(f);
    const toskavel_move_costs c = neutral();
    toskavel_path_node p[4];
    std::memset(p, 0x77, sizeof p);
    uint64_t n = 42;
    uint32_t cost = 43;
    EXPECT_EQ(toskavel_path_find(&m, &c, 0, 0, 0, 4, 0, 0, p, 4, &n, &cost), 5);
    EXPECT_EQ(n, 42u);
    EXPECT_EQ(cost, 43u);
    for (const auto& q : p) EXPECT_EQ(q.x, 0x7777);
    EXPECT_EQ(toskavel_path_find(&m, &c, 0, 0, 0, 3, 0, 0, p, 4, &n, nullptr), 0);
    EXPECT_EQ(n, 4u);
}

// A full-height wall at x = 2 cuts land off: status 1 with nothing written. Type 2 keeps cost 2 on
// terrain 9 and flies over it.
TEST(PathFind, UnreachableGoalWritesNothing) {
    MapFixture f(5, 3);
    for (uint32_t y = 0; y < 3; ++y) f.terrain(2, y, 9);
    Map m(f);
    toskavel_move_costs c = neutral();
    c.cost[0][9] = IMP;
    toskavel_path_node p[8];
    std::memset(p, 0x77, sizeof p);
    uint64_t n = 42;
    EXPECT_EQ(toskavel_path_find(&m, &c, 0, 0, 0, 4, 2, 0, p, 8, &n, nullptr), 1);
    EXPECT_EQ(n, 42u);
    EXPECT_EQ(p[0].x, 0x7777);
    EXPECT_EQ(find(m, c, 2, 0, 0, 4, 2).status, 0);  // flying crosses it
}

// Each bad argument gives 3 in all three forms, including a same-tile start off the map and an
// empty map. A null scratch is also refused, unlike the start-equals-goal case, which needs none.
TEST(PathFind, BadArguments) {
    MapFixture f(4, 4);
    Map m(f);
    const toskavel_move_costs c = neutral();
    toskavel_path_node p[16];
    uint64_t n = 0;
    toskavel_map empty{};
    std::vector<uint8_t> mem(toskavel_path_scratch_bytes(16, 2));
    toskavel_path_scratch s{mem.data(), mem.size()};
    const struct {
        const char* what;
        const toskavel_map* map;
        const toskavel_move_costs* costs;
        uint32_t type, sx, sy, gx, gy;
        toskavel_path_node* path;
        uint64_t* count;
    } cases[] = {
        {"null map", nullptr, &c, 0, 0, 0, 1, 1, p, &n},   {"null costs", &m, nullptr, 0, 0, 0, 1, 1, p, &n},
        {"null path", &m, &c, 0, 0, 0, 1, 1, nullptr, &n}, {"null count", &m, &c, 0, 0, 0, 1, 1, p, nullptr},
        {"type 3", &m, &c, 3, 0, 0, 1, 1, p, &n},          {"start x off", &m, &c, 0, 4, 0, 1, 1, p, &n},
        {"start y off", &m, &c, 0, 0, 4, 1, 1, p, &n},     {"goal x off", &m, &c, 0, 0, 0, 4, 1, p, &n},
        {"goal y off", &m, &c, 0, 0, 0, 1, 9, p, &n},      {"same tile off", &m, &c, 0, 4, 4, 4, 4, p, &n},
        {"empty map", &empty, &c, 0, 0, 0, 0, 0, p, &n},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(toskavel_path_find(k.map, k.costs, k.type, k.sx, k.sy, k.gx, k.gy, 0, k.path, 16, k.count, nullptr),
                  3)
            << k.what;
        EXPECT_EQ(
            toskavel_path_find_slot0(k.map, k.costs, k.type, k.sx, k.sy, k.gx, k.gy, 0, k.path, 16, k.count, nullptr),
            3)
            << k.what;
        EXPECT_EQ(toskavel_path_find_scratch(k.map, k.costs, k.type, k.sx, k.sy, k.gx, k.gy, 0, k.path, 16, k.count,
                                             nullptr, &s),
                  3)
            << k.what;
    }
    EXPECT_EQ(toskavel_path_find_scratch(&m, &c, 0, 0, 0, 3, 3, 0, p, 16, &n, nullptr, nullptr), 3);
}

// The exact size works at byte offsets 0..3. Cost 12 is six steps of 2 from (0,0) to (6,4). One
// byte less gives 7 for both find and flood, and the failed flood leaves distance null.
TEST(PathScratch, TooSmallGivesSevenAndAnyAlignmentWorks) {
    MapFixture f(7, 5);
    Map m(f);
    const toskavel_move_costs c = neutral();
    const uint64_t need = toskavel_path_scratch_bytes(35, 2);
    std::vector<uint8_t> mem(need + 8);
    toskavel_path_node p[64];
    uint64_t n = 0;
    uint32_t cost = 0;
    for (size_t shift = 0; shift < 4; ++shift) {
        toskavel_path_scratch s{mem.data() + shift, static_cast<size_t>(need)};
        EXPECT_EQ(toskavel_path_find_scratch(&m, &c, 0, 0, 0, 6, 4, 0, p, 64, &n, &cost, &s), 0) << shift;
        EXPECT_EQ(cost, 12u);
        s.size = static_cast<size_t>(need - 1);
        EXPECT_EQ(toskavel_path_find_scratch(&m, &c, 0, 0, 0, 6, 4, 0, p, 64, &n, &cost, &s), 7) << shift;
        toskavel_path_flood fl;
        EXPECT_EQ(toskavel_path_flood_scratch(&m, &c, 0, 0, 0, 0, &s, &fl), 7) << shift;
        EXPECT_EQ(fl.distance, nullptr);
    }
    toskavel_path_scratch no_memory{nullptr, 1u << 20};
    EXPECT_EQ(toskavel_path_find_scratch(&m, &c, 0, 0, 0, 6, 4, 0, p, 64, &n, &cost, &no_memory), 7);
    // A scratch sized for a larger step than the table needs is fine.
    std::vector<uint8_t> big(toskavel_path_scratch_bytes(35, 65535));
    toskavel_path_scratch s{big.data(), big.size()};
    EXPECT_EQ(toskavel_path_find_scratch(&m, &c, 0, 0, 0, 6, 4, 0, p, 64, &n, &cost, &s), 0);
}

// Returns how many nodes, start included, can be walked within the budget. With steps 2, 2, 1, 2
// and then impassable, budget 5 covers 2 + 2 + 1 and reaches 4 nodes. Budget 0 allows only the
// start, and the walk stops at the impassable tile or at an off-map node.
TEST(PathTurnReach, Cases) {
    MapFixture f(6, 1);
    f.road(3, 0);
    f.terrain(5, 0, 9);
    Map m(f);
    toskavel_move_costs c = neutral();
    c.cost[0][9] = IMP;
    const toskavel_path_node path[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};  // steps 2, 2, 1, 2, imp
    const struct {
        uint64_t count;
        uint32_t budget;
        uint64_t want;
    } cases[] = {
        {4, 4, 3}, {4, 5, 4}, {4, 3, 2}, {4, 0, 1}, {1, 100, 1}, {6, 100, 5}, {6, 7, 5}, {6, 6, 4},
    };
    for (const auto& k : cases)
        EXPECT_EQ(toskavel_path_turn_reach(&m, &c, 0, path, k.count, k.budget), k.want) << k.count << " " << k.budget;
    EXPECT_EQ(toskavel_path_turn_reach(&m, &c, 0, path, 0, 10), 0u);
    EXPECT_EQ(toskavel_path_turn_reach(nullptr, &c, 0, path, 4, 10), 0u);
    EXPECT_EQ(toskavel_path_turn_reach(&m, nullptr, 0, path, 4, 10), 0u);
    EXPECT_EQ(toskavel_path_turn_reach(&m, &c, 0, nullptr, 4, 10), 0u);
    const toskavel_path_node off[] = {{0, 0}, {9, 9}};
    EXPECT_EQ(toskavel_path_turn_reach(&m, &c, 0, off, 2, 100), 1u);
}

// A wall at x = 3 for y < 3 leaves a gap on row 3. Routes read from the flood must equal a direct
// find, and the start routes to itself at cost 0.
TEST(PathFlood, RoutesAndRefusals) {
    MapFixture f(6, 4);
    for (uint32_t y = 0; y < 3; ++y) f.terrain(3, y, 9);
    f.terrain(5, 3, 9);
    Map m(f);
    toskavel_move_costs c = neutral();
    c.cost[0][9] = IMP;
    std::vector<uint8_t> mem(toskavel_path_scratch_bytes(24, 2));
    toskavel_path_scratch s{mem.data(), mem.size()};
    toskavel_path_flood fl{};
    ASSERT_EQ(toskavel_path_flood_scratch(&m, &c, 0, 0, 0, 0, &s, &fl), 0);
    EXPECT_EQ(fl.width, 6u);
    EXPECT_EQ(fl.height, 4u);
    EXPECT_EQ(fl.start_x, 0u);
    EXPECT_EQ(fl.start_y, 0u);
    toskavel_path_node p[32];
    uint64_t n = 0;
    uint32_t cost = 0;
    ASSERT_EQ(toskavel_path_flood_route(&fl, 5, 0, p, 32, &n, &cost), 0);
    const Found direct = find(m, c, 0, 0, 0, 5, 0);
    EXPECT_EQ(nodes_of(std::vector<toskavel_path_node>(p, p + n), n), direct.path);
    EXPECT_EQ(cost, direct.cost);
    EXPECT_EQ(toskavel_path_flood_route(&fl, 0, 0, p, 32, &n, &cost), 0);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(cost, 0u);
    EXPECT_EQ(toskavel_path_flood_route(&fl, 5, 3, p, 32, &n, &cost), 1);  // impassable goal
    EXPECT_EQ(toskavel_path_flood_route(&fl, 6, 0, p, 32, &n, &cost), 3);
    EXPECT_EQ(toskavel_path_flood_route(&fl, 0, 4, p, 32, &n, &cost), 3);
    EXPECT_EQ(toskavel_path_flood_route(&fl, 5, 0, p, 2, &n, &cost), 5);
    EXPECT_EQ(toskavel_path_flood_route(nullptr, 5, 0, p, 32, &n, &cost), 3);
    EXPECT_EQ(toskavel_path_flood_route(&fl, 5, 0, nullptr, 32, &n, &cost), 3);
    EXPECT_EQ(toskavel_path_flood_route(&fl, 5, 0, p, 32, nullptr, &cost), 3);
    toskavel_path_flood missing = fl;
    missing.parent = nullptr;
    EXPECT_EQ(toskavel_path_flood_route(&missing, 5, 0, p, 32, &n, &cost), 3);
    // A budget stops the flood.
    ASSERT_EQ(toskavel_path_flood_scratch(&m, &c, 0, 0, 0, 4, &s, &fl), 0);
    // With budget 4, (2,2) is two diagonals at 2 and is settled, while (0,3) needs 6 and is not.
    EXPECT_EQ(toskavel_path_flood_route(&fl, 2, 2, p, 32, &n, &cost), 0);
    EXPECT_EQ(toskavel_path_flood_route(&fl, 0, 3, p, 32, &n, &cost), 1);
    // Refusals.
    EXPECT_EQ(toskavel_path_flood_scratch(nullptr, &c, 0, 0, 0, 0, &s, &fl), 3);
    // A refused flood leaves distance null.
    EXPECT_EQ(fl.distance, nullptr);
    EXPECT_EQ(toskavel_path_flood_scratch(&m, nullptr, 0, 0, 0, 0, &s, &fl), 3);
    EXPECT_EQ(toskavel_path_flood_scratch(&m, &c, 3, 0, 0, 0, &s, &fl), 3);
    EXPECT_EQ(toskavel_path_flood_scratch(&m, &c, 0, 6, 0, 0, &s, &fl), 3);
    EXPECT_EQ(toskavel_path_flood_scratch(&m, &c, 0, 0, 0, 0, nullptr, &fl), 3);
    EXPECT_EQ(toskavel_path_flood_scratch(&m, &c, 0, 0, 0, 0, &s, nullptr), 3);
}

// The goals flood settles tiles only up to the cheapest reachable goal's cost: goal (2,0) at 4
// stops it before (4,0) at 8. cut = 1 reports that tiles the whole flood would close were left
// open.
TEST(PathFlood, GoalsStopAfterTheCheapestGoalsCost) {
    // A plain row: tile x costs 2x from (0,0). Goals at x = 2 and x = 4.
    MapFixture f(8, 1);
    Map m(f);
    const toskavel_move_costs c = neutral();
    std::vector<uint8_t> mem(toskavel_path_scratch_bytes(8, 2));
    toskavel_path_scratch s{mem.data(), mem.size()};
    toskavel_path_flood fl{};
    const toskavel_path_node goals[] = {{4, 0}, {2, 0}, {100, 0}};  // one off the map, ignored
    // Preset to 9 so the written cut value can be seen.
    uint32_t cut = 9;
    ASSERT_EQ(toskavel_path_flood_goals_scratch(&m, &c, 0, 0, 0, 0, goals, 3, &s, &fl, &cut), 0);
    EXPECT_EQ(cut, 1u);
    for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(fl.closed[x], x <= 2 ? 1 : 0) << x;
    EXPECT_EQ(fl.distance[2], 4u);
    toskavel_path_node p[8];
    uint64_t n = 0;
    uint32_t cost = 0;
    ASSERT_EQ(toskavel_path_flood_route(&fl, 2, 0, p, 8, &n, &cost), 0);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(cost, 4u);
    EXPECT_EQ(toskavel_path_flood_route(&fl, 4, 0, p, 8, &n, &cost), 1);  // dearer: not settled
    // A goal nobody reaches: the whole flood, not cut.
    MapFixture walled(8, 1);
    walled.terrain(3, 0, 9);
    Map mw(walled);
    toskavel_move_costs cw = neutral();
    cw.cost[0][9] = IMP;
    const toskavel_path_node far[] = {{6, 0}};
    ASSERT_EQ(toskavel_path_flood_goals_scratch(&mw, &cw, 0, 0, 0, 0, far, 1, &s, &fl, &cut), 0);
    EXPECT_EQ(cut, 0u);
    for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(fl.closed[x], x < 3 ? 1 : 0) << x;
    // The start as a goal settles only what costs nothing.
    const toskavel_path_node here[] = {{0, 0}};
    // The start is a goal at cost 0, so only tiles at cost 0 are closed, here just the start
    // itself.
    ASSERT_EQ(toskavel_path_flood_goals_scratch(&m, &c, 0, 0, 0, 0, here, 1, &s, &fl, nullptr), 0);
    EXPECT_EQ(fl.closed[0], 1);
    EXPECT_EQ(fl.closed[1], 0);
    // Refusals: goals missing with a count, and the plain flood's.
    EXPECT_EQ(toskavel_path_flood_goals_scratch(&m, &c, 0, 0, 0, 0, nullptr, 1, &s, &fl, &cut), 3);
    EXPECT_EQ(toskavel_path_flood_goals_scratch(&m, &c, 0, 9, 0, 0, goals, 1, &s, &fl, &cut), 3);
    toskavel_path_scratch small{mem.data(), mem.size() - 1};
    EXPECT_EQ(toskavel_path_flood_goals_scratch(&m, &c, 0, 0, 0, 0, goals, 1, &small, &fl, &cut), 7);
}

// Over random maps, costs, starts and goal sets the cut flood closes exactly
// the whole flood's tiles of at most the cheapest goal's cost, with the same
// distances and parents; so the cheapest goals, ranked by cost and then by
// their place in the list as the computer opponent does, route the same.
TEST(PathFlood, GoalsFloodIsTheWholeFloodUpToTheCheapestGoal) {
    std::mt19937 rng(77031);
    auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
    int cut_rounds = 0, tied_rounds = 0;
    for (int round = 0; round < 500; ++round) {
        const auto w = static_cast<uint16_t>(pick(1, 40)), h = static_cast<uint16_t>(pick(1, 30));
        MapFixture f(w, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                f.terrain(x, y, static_cast<uint8_t>(pick(0, 4)));
                f.terrain_index(x, y, static_cast<uint8_t>(pick(0, 4)));
                if (pick(0, 4) == 0) f.road(x, y);
            }
        Map m(f);
        toskavel_move_costs c = neutral();
        // Terrains 0..3 cost 1 or 2, terrain 4 costs 3 or is impassable, and road cost 0 gives no
        // road bonus. So no step exceeds 3, the size the scratch is made for.
        for (uint32_t t = 0; t < 4; ++t) c.cost[0][t] = static_cast<uint16_t>(pick(0, 3) == 0 ? 1 : 2);
        c.cost[0][4] = pick(0, 1) ? IMP : 3;
        c.road_cost[0] = static_cast<uint16_t>(pick(0, 1));
        const uint64_t tiles = uint64_t{w} * h;
        std::vector<uint8_t> whole_mem(toskavel_path_scratch_bytes(tiles, 3)), cut_mem(whole_mem.size());
        toskavel_path_scratch whole_s{whole_mem.data(), whole_mem.size()}, cut_s{cut_mem.data(), cut_mem.size()};
        const uint32_t sx = pick(0, w - 1u), sy = pick(0, h - 1u);
        // One round in four gets a budget of 1..30, and the rest use 0, which means no limit.
        const uint32_t budget = pick(0, 3) == 0 ? pick(1, 30) : 0;
        std::vector<toskavel_path_node> goals(pick(1, 12));
        for (auto& g : goals) g = {static_cast<uint16_t>(pick(0, w - 1u)), static_cast<uint16_t>(pick(0, h - 1u))};
        toskavel_path_flood whole{}, part{};
        ASSERT_EQ(toskavel_path_flood_scratch(&m, &c, 0, sx, sy, budget, &whole_s, &whole), 0);
        uint32_t cut = 0;
        ASSERT_EQ(toskavel_path_flood_goals_scratch(&m, &c, 0, sx, sy, budget, goals.data(), goals.size(), &cut_s,
                                                    &part, &cut),
                  0);
        // When no goal is reached, cheapest stays at its maximum and the cut flood must equal the
        // whole flood.
        uint32_t cheapest = 0xFFFFFFFFu;
        for (const auto& g : goals) {
            const uint64_t t = g.x + uint64_t{g.y} * w;
            if (whole.closed[t]) cheapest = std::min(cheapest, whole.distance[t]);
        }
        bool missing = false;
        for (uint64_t t = 0; t < tiles; ++t) {
            const bool want = whole.closed[t] && whole.distance[t] <= cheapest;
            ASSERT_EQ(part.closed[t] != 0, want) << "round " << round << " tile " << t;
            if (want) {
                ASSERT_EQ(part.distance[t], whole.distance[t]) << "round " << round << " tile " << t;
                ASSERT_EQ(part.parent[t], whole.parent[t]) << "round " << round << " tile " << t;
            }
            missing |= whole.closed[t] && !want;
        }
        EXPECT_EQ(cut, missing ? 1u : 0u) << "round " << round;
        cut_rounds += missing;
        // The choice: the cheapest goal, the earlier one in the list on ties,
        // read from either flood.
        auto choose = [&](const toskavel_path_flood& fl) {
            int best = -1;
            for (size_t i = 0; i < goals.size(); ++i) {
                const uint64_t t = goals[i].x + uint64_t{goals[i].y} * w;
                if (fl.closed[t] &&
                    (best < 0 || fl.distance[t] < fl.distance[goals[static_cast<size_t>(best)].x +
                                                              uint64_t{goals[static_cast<size_t>(best)].y} * w]))
                    best = static_cast<int>(i);
            }
            return best;
        };
        const int a = choose(whole), b = choose(part);
        ASSERT_EQ(a, b) << "round " << round;
        int ties = 0;
        for (const auto& g : goals) {
            const uint64_t t = g.x + uint64_t{g.y} * w;
            ties += whole.closed[t] && whole.distance[t] == cheapest;
        }
        tied_rounds += ties > 1;
        if (a >= 0) {
            toskavel_path_node pa[1300], pb[1300];
            uint64_t na = 0, nb = 0;
            ASSERT_EQ(toskavel_path_flood_route(&whole, goals[static_cast<size_t>(a)].x,
                                                goals[static_cast<size_t>(a)].y, pa, 1300, &na, nullptr),
                      0);
            ASSERT_EQ(toskavel_path_flood_route(&part, goals[static_cast<size_t>(a)].x, goals[static_cast<size_t>(a)].y,
                                                pb, 1300, &nb, nullptr),
                      0);
            ASSERT_EQ(nodes_of(std::vector<toskavel_path_node>(pa, pa + na), na),
                      nodes_of(std::vector<toskavel_path_node>(pb, pb + nb), nb));
        }
    }
    EXPECT_GT(cut_rounds, 200);  // most rounds really stop early
    EXPECT_GT(tied_rounds, 20);  // and ties between goals of one cost are common
}

// The slot-0 flood routes as the slot-0 path find does.
TEST(PathFlood, Slot0FloodRoutesAsTheSlot0Find) {
    // Random terrain indices cost 2, 3, 4 or impassable, with scattered second road marks. For
    // every goal, routing from one slot0 flood must give the slot0 finder's status, path and cost.
    std::mt19937 rng(5150);
    auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
    for (int round = 0; round < 100; ++round) {
        const auto w = static_cast<uint16_t>(pick(2, 24)), h = static_cast<uint16_t>(pick(2, 20));
        MapFixture f(w, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                f.terrain_index(x, y, static_cast<uint8_t>(pick(0, 3)));
                if (pick(0, 5) == 0) f.road2(x, y);
            }
        Map m(f);
        toskavel_move_costs c = neutral();
        c.cost[0][1] = 3;
        c.cost[0][2] = 4;
        c.cost[0][3] = IMP;
        std::vector<uint8_t> mem(toskavel_path_scratch_bytes(uint64_t{w} * h, 4));
        toskavel_path_scratch s{mem.data(), mem.size()};
        const uint32_t sx = pick(0, w - 1u), sy = pick(0, h - 1u);
        toskavel_path_flood fl{};
        ASSERT_EQ(toskavel_path_flood_scratch_slot0(&m, &c, 0, sx, sy, 0, &s, &fl), 0);
        for (uint32_t gy = 0; gy < h; ++gy)
            for (uint32_t gx = 0; gx < w; ++gx) {
                const Found want = find(m, c, 0, sx, sy, gx, gy, 0, true);
                std::vector<toskavel_path_node> p(4096);
                uint64_t n = 0;
                uint32_t cost = 0;
                const toskavel_status st = toskavel_path_flood_route(&fl, gx, gy, p.data(), p.size(), &n, &cost);
                ASSERT_EQ(st, want.status) << round << " " << gx << "," << gy;
                if (st == 0) {
                    ASSERT_EQ(nodes_of(p, n), want.path);
                    ASSERT_EQ(cost, want.cost);
                }
            }
    }
}

// A parent chain that loops, or that leaves the map, must end in status 3 rather than walk
// forever. const_cast is needed because the flood exposes parent as a pointer to const.
TEST(PathFlood, DamagedParentsEndInThreeNotALoop) {
    MapFixture f(4, 1);
    Map m(f);
    const toskavel_move_costs c = neutral();
    std::vector<uint8_t> mem(toskavel_path_scratch_bytes(4, 2));
    toskavel_path_scratch s{mem.data(), mem.size()};
    toskavel_path_flood fl{};
    ASSERT_EQ(toskavel_path_flood_scratch(&m, &c, 0, 0, 0, 0, &s, &fl), 0);
    auto* parent = const_cast<uint32_t*>(fl.parent);
    parent[0] = 3;  // start's parent now points back into the chain
    toskavel_path_node p[8];
    uint64_t n = 0;
    EXPECT_EQ(toskavel_path_flood_route(&fl, 3, 0, p, 8, &n, nullptr), 3);
    parent[0] = 1000;  // outside the map
    EXPECT_EQ(toskavel_path_flood_route(&fl, 3, 0, p, 8, &n, nullptr), 3);
}

// For reachable a budget of 0 is zero, not unlimited. Terrain 5 costs 0, so only the start and the
// free tiles chained to it, (1,0) and (2,0), are reached. Unreached tiles get distance 0xFFFFFFFF.
TEST(Reachable, BudgetIsTakenAsGiven) {
    MapFixture f(4, 3);
    f.terrain(1, 0, 5).terrain(2, 0, 5).terrain(0, 2, 5);
    Map m(f);
    toskavel_move_costs c = neutral();
    c.cost[0][5] = 0;
    std::vector<uint8_t> reached(12, 9);
    std::vector<uint32_t> dist(12, 9);
    ASSERT_EQ(toskavel_reachable(&m, &c, 0, 0, 0, 0, reached.data(), dist.data()), 0);
    // Start and the cost-0 tiles next to it: (1,0), (2,0); (0,2) is not adjacent to them.
    const std::vector<uint8_t> want{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(reached, want);
    EXPECT_EQ(dist[0], 0u);
    EXPECT_EQ(dist[2], 0u);
    EXPECT_EQ(dist[3], 0xFFFFFFFFu);
    ASSERT_EQ(toskavel_reachable(&m, &c, 0, 0, 0, 2, reached.data(), nullptr), 0);
    // (0,2) is free to enter from (0,1), which costs 2.
    EXPECT_EQ(reached, (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(toskavel_reachable(nullptr, &c, 0, 0, 0, 2, reached.data(), nullptr), 3);
    EXPECT_EQ(toskavel_reachable(&m, nullptr, 0, 0, 0, 2, reached.data(), nullptr), 3);
    EXPECT_EQ(toskavel_reachable(&m, &c, 0, 0, 0, 2, nullptr, nullptr), 3);
    EXPECT_EQ(toskavel_reachable(&m, &c, 3, 0, 0, 2, reached.data(), nullptr), 3);
    EXPECT_EQ(toskavel_reachable(&m, &c, 0, 4, 0, 2, reached.data(), nullptr), 3);
    EXPECT_EQ(toskavel_reachable(&m, &c, 0, 0, 3, 2, reached.data(), nullptr), 3);
}

// ---- Independent check on random grids -------------------------------------

struct Grid {
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> cls, index, road, road2;
};

// The entering cost as the rules state it, written from the rules, not from
// the library.
uint32_t rule_cost(const Grid& g, const toskavel_move_costs& c, uint32_t type, uint32_t x, uint32_t y, bool slot0) {
    const size_t i = x + static_cast<size_t>(y) * g.w;
    const uint32_t terrain = slot0 ? g.index[i] : g.cls[i];
    const bool on_road = g.road[i] || (slot0 && g.road2[i]);
    const uint32_t base = c.cost[type][terrain];
    const uint32_t r = c.road_cost[type];
    if (base == IMP) return (slot0 && type == 0 && on_road && r != 0) ? r : IMP;
    if (on_road && r != 0) return std::min(base, r);
    return base;
}

// Plain O(V^2) Dijkstra over the 8-neighbour grid: least cost of every tile
// from the start, or UINT64_MAX.
std::vector<uint64_t> dijkstra(const Grid& g, const toskavel_move_costs& c, uint32_t type, uint32_t sx, uint32_t sy,
                               bool slot0) {
    const size_t n = static_cast<size_t>(g.w) * g.h;
    std::vector<uint64_t> d(n, UINT64_MAX);
    std::vector<bool> done(n, false);
    d[sx + static_cast<size_t>(sy) * g.w] = 0;
    for (;;) {
        size_t best = n;
        for (size_t i = 0; i < n; ++i)
            if (!done[i] && d[i] != UINT64_MAX && (best == n || d[i] < d[best])) best = i;
        if (best == n) break;
        done[best] = true;
        const int bx = static_cast<int>(best % g.w), by = static_cast<int>(best / g.w);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = bx + dx, ny = by + dy;
                if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= int(g.w) || ny >= int(g.h)) continue;
                const uint32_t k = rule_cost(g, c, type, nx, ny, slot0);
                if (k == IMP) continue;
                const size_t j = nx + static_cast<size_t>(ny) * g.w;
                if (d[best] + k < d[j]) d[j] = d[best] + k;
            }
    }
    return d;
}

// Each round compares every goal against the reference Dijkstra. It checks the status, a chain of
// adjacent nodes whose entering costs add up to the cost, and the budget limits. Plain rounds also
// check the flood routes and reachable within a random budget.
TEST(PathRandom, LeastCostsMatchAnIndependentDijkstra) {
    std::mt19937 rng(20261214);
    auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
    for (int round = 0; round < 400; ++round) {
        Grid g;
        g.w = pick(1, 13);
        g.h = pick(1, 11);
        const size_t n = static_cast<size_t>(g.w) * g.h;
        MapFixture f(static_cast<uint16_t>(g.w), static_cast<uint16_t>(g.h));
        g.cls.resize(n);
        g.index.resize(n);
        g.road.resize(n);
        g.road2.resize(n);
        for (uint32_t y = 0; y < g.h; ++y)
            for (uint32_t x = 0; x < g.w; ++x) {
                const size_t i = x + static_cast<size_t>(y) * g.w;
                g.cls[i] = static_cast<uint8_t>(pick(0, 5));
                g.index[i] = static_cast<uint8_t>(pick(0, 5));
                g.road[i] = pick(0, 4) == 0;
                g.road2[i] = pick(0, 6) == 0;
                f.terrain(x, y, g.cls[i]);
                // Terrain index sits in the low bits, and the top three bits are random to prove
                // they are ignored.
                f.cell(x, y)[0] = static_cast<uint8_t>(g.index[i] | (pick(0, 7) << 5));  // high bits are not terrain
                const auto hi = static_cast<uint8_t>(pick(0, 15) << 4);  // only the low 4 bits mark a road
                // A road is marked only when the low nibble is nonzero. The high nibble is random
                // either way.
                f.road(x, y, g.road[i] ? static_cast<uint8_t>(hi | pick(1, 15)) : hi);
                auto b3 = static_cast<uint8_t>(pick(0, 255));  // only low 6 bits equal to 1 mark the second road
                // The second road is marked exactly when the low 6 bits equal 1. A random byte
                // that happens to match is changed by flipping bit 1, so 0x41 becomes 0x43.
                if (g.road2[i])
                    b3 = static_cast<uint8_t>((b3 & 0xC0) | 1);
                else if ((b3 & 63) == 1)
                    b3 ^= 2;
                f.road2(x, y, b3);
            }
        // Padding columns hold a free, roaded terrain: a search must never use them.
        for (uint32_t y = 0; y < g.h; ++y)
            for (uint32_t x = g.w; x < f.stride(); ++x) f.terrain(x, y, 6).terrain_index(x, y, 6).road(x, y);
        Map m(f);
        toskavel_move_costs c = neutral();
        for (int t = 0; t < 3; ++t) {
            // Terrain 6 is free for every type and fills the padding. A search that stepped into a
            // padding column would beat the reference costs.
            c.cost[t][6] = 0;
            for (int k = 0; k < 6; ++k) {
                const uint32_t roll = pick(0, 9);
                c.cost[t][k] = static_cast<uint16_t>(roll == 0 ? IMP : roll == 1 ? 0 : pick(1, 9));
            }
            c.road_cost[t] = static_cast<uint16_t>(pick(0, 4));
        }
        const uint32_t type = pick(0, 2);
        const bool slot0 = pick(0, 3) == 0;
        const uint32_t sx = pick(0, g.w - 1), sy = pick(0, g.h - 1);
        const std::vector<uint64_t> want = dijkstra(g, c, type, sx, sy, slot0);

        // Every goal through the finder, with and without scratch.
        std::vector<toskavel_path_node> p(n + 1);
        std::vector<uint8_t> mem(toskavel_path_scratch_bytes(n, toskavel_move_cost_table_max_step(&c, type)));
        toskavel_path_scratch s{mem.data(), mem.size()};
        std::vector<Nodes> paths(n);
        for (uint32_t gy = 0; gy < g.h; ++gy)
            for (uint32_t gx = 0; gx < g.w; ++gx) {
                const size_t gi = gx + static_cast<size_t>(gy) * g.w;
                uint64_t count = 0;
                uint32_t cost = 0;
                const toskavel_status st =
                    slot0 ? toskavel_path_find_slot0(&m, &c, type, sx, sy, gx, gy, 0, p.data(), p.size(), &count, &cost)
                          : toskavel_path_find_scratch(&m, &c, type, sx, sy, gx, gy, 0, p.data(), p.size(), &count,
                                                       &cost, &s);
                if (want[gi] == UINT64_MAX) {
                    ASSERT_EQ(st, 1) << "round " << round << " goal " << gx << "," << gy;
                    continue;
                }
                ASSERT_EQ(st, 0) << "round " << round << " goal " << gx << "," << gy;
                ASSERT_EQ(cost, want[gi]) << "round " << round << " goal " << gx << "," << gy;
                // The path is a chain of neighbours from start to goal whose
                // entering costs add up to its cost.
                ASSERT_GE(count, 1u);
                EXPECT_EQ(p[0].x, sx);
                EXPECT_EQ(p[0].y, sy);
                EXPECT_EQ(p[count - 1].x, gx);
                EXPECT_EQ(p[count - 1].y, gy);
                uint64_t sum = 0;
                for (uint64_t i = 1; i < count; ++i) {
                    const int dx = int(p[i].x) - int(p[i - 1].x), dy = int(p[i].y) - int(p[i - 1].y);
                    ASSERT_TRUE(std::abs(dx) <= 1 && std::abs(dy) <= 1 && (dx || dy));
                    sum += rule_cost(g, c, type, p[i].x, p[i].y, slot0);
                }
                EXPECT_EQ(sum, want[gi]);
                paths[gi] = nodes_of(p, count);
                // A budget one below the least cost refuses, the least cost itself finds.
                if (want[gi] > 1) {
                    EXPECT_EQ(find(m, c, type, sx, sy, gx, gy, static_cast<uint32_t>(want[gi] - 1), slot0).status, 1);
                    EXPECT_EQ(find(m, c, type, sx, sy, gx, gy, static_cast<uint32_t>(want[gi]), slot0).status, 0);
                }
            }

        // The flood and reachable calls here are the plain-mode forms, so they are compared only
        // in plain rounds.
        if (!slot0) {
            // The flood keeps the same distances and routes the same paths.
            toskavel_path_flood fl{};
            ASSERT_EQ(toskavel_path_flood_scratch(&m, &c, type, sx, sy, 0, &s, &fl), 0);
            for (size_t i = 0; i < n; ++i) {
                uint64_t count = 0;
                uint32_t cost = 0;
                const toskavel_status st = toskavel_path_flood_route(&fl, uint32_t(i % g.w), uint32_t(i / g.w),
                                                                     p.data(), p.size(), &count, &cost);
                if (want[i] == UINT64_MAX) {
                    EXPECT_EQ(st, 1);
                } else {
                    ASSERT_EQ(st, 0);
                    EXPECT_EQ(cost, want[i]);
                    EXPECT_EQ(nodes_of(p, count), paths[i]);
                }
            }
            // Reachability within a random budget.
            const uint32_t budget = pick(0, 20);
            std::vector<uint8_t> reached(n);
            std::vector<uint32_t> dist(n);
            ASSERT_EQ(toskavel_reachable(&m, &c, type, sx, sy, budget, reached.data(), dist.data()), 0);
            for (size_t i = 0; i < n; ++i) {
                const bool in = want[i] != UINT64_MAX && want[i] <= budget;
                EXPECT_EQ(reached[i], in ? 1 : 0) << "round " << round << " tile " << i;
                EXPECT_EQ(dist[i], in ? want[i] : 0xFFFFFFFFu);
            }
        }
    }
}

}  // namespace

namespace {

// The sample scenario's map: a river (x = 9, y >= 6) crossed by a bridge at
// (9, 11) on the road from Carrowby to Dunmere.
TEST(PathSample, ValeRoadCrossesTheRiverAtTheBridge) {
    const auto files = toskavel_test::sample_scenario().files;
    std::vector<uint8_t> bytes;
    for (const auto& [name, b] : files)
        if (name == "Map.dat") bytes = b;
    toskavel_map map{};
    ASSERT_EQ(toskavel_map_parse(bytes.data(), bytes.size(), &map), 0);
    toskavel_move_costs c = neutral();
    // Land is kept out of water by making water impassable for type 0.
    c.cost[0][toskavel_test::kWater] = IMP;  // land stays out of water
    // Carrowby (3,12) to Dunmere (14,10): eleven steps east at least; the
    // road holds nine of them (x = 5..13 on row 11) at 1, the other two cost
    // 2, so 13 is the least cost, and only the bridge gets there.
    std::vector<toskavel_path_node> p(64);
    uint64_t n = 0;
    uint32_t cost = 0;
    ASSERT_EQ(toskavel_path_find(&map, &c, 0, 3, 12, 14, 10, 0, p.data(), p.size(), &n, &cost), 0);
    EXPECT_EQ(cost, 13u);
    EXPECT_EQ(n, 12u);
    const Nodes path = nodes_of(p, n);
    // The path must pass through the bridge tile (9,11).
    EXPECT_NE(std::find(path.begin(), path.end(), std::make_pair(9, 11)), path.end());
    // Flying has no road bonus: eleven steps at 2.
    ASSERT_EQ(toskavel_path_find(&map, &c, 2, 3, 12, 14, 10, 0, p.data(), p.size(), &n, &cost), 0);
    EXPECT_EQ(cost, 22u);
    // The land route enters x = 4 at 2, then the nine road tiles at 1 each:
    // with 8 move points a stack walks 7 steps (2 + 6 x 1), 8 nodes with the start.
    ASSERT_EQ(toskavel_path_find(&map, &c, 0, 3, 12, 14, 10, 0, p.data(), p.size(), &n, &cost), 0);
    EXPECT_EQ(toskavel_path_turn_reach(&map, &c, 0, p.data(), n, 8), 8u);
}

}  // namespace
