// Movement costs and least-cost paths over the 8-neighbour tile grid.
//
// The cost of a step is the cost of the tile entered, read from a move-cost
// table by the terrain and road marks of the tile's MAP.DAT cell. Searches
// use a dial queue with one bucket per possible step cost, so every queue
// operation is constant time. The scratch forms run in caller memory and
// never allocate; the computer opponent and the front end reuse one block for
// many searches.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"
#include "lib/formats/scenario.h"

using toskavel_move_type = uint32_t;
enum : toskavel_move_type {
    TOSKAVEL_MOVE_LAND = 0,
    TOSKAVEL_MOVE_NAVAL = 1,
    TOSKAVEL_MOVE_FLYING = 2,
};

inline constexpr uint32_t TOSKAVEL_MOVE_IMPASSABLE = 65535;
inline constexpr uint32_t TOSKAVEL_PATH_UNREACHED = 0xFFFFFFFFu;

struct toskavel_move_costs {
    uint16_t cost[3][256];  // by move type and terrain; 65535 impassable
    uint16_t road_cost[3];  // by move type; 0: no road bonus for the type
};

struct toskavel_path_node {
    uint16_t x;
    uint16_t y;
};

// Caller-owned search memory of at least toskavel_path_scratch_bytes bytes.
struct toskavel_path_scratch {
    void* memory;
    size_t size;
};

// One flood kept for routing. The arrays live in the caller's scratch, which
// must stay untouched while the flood is used.
struct toskavel_path_flood {
    const uint32_t* distance;
    const uint32_t* parent;
    const uint8_t* closed;
    uint32_t width;
    uint32_t height;
    uint32_t start_x;
    uint32_t start_y;
};

// Every terrain costs 2; roads cost 1 for land and naval, no bonus for flying.
void toskavel_move_cost_table_neutral(toskavel_move_costs* costs);

// Cost of entering (x, y) by terrain class (cell byte 1); 65535 when
// impassable, off the map or for bad arguments.
uint32_t toskavel_move_tile_cost(const toskavel_move_costs* costs, toskavel_move_type type, const toskavel_map* map,
                                 uint32_t x, uint32_t y);
// Cost by terrain index (cell byte 0), with the second road mark, and land
// travel along roads over otherwise impassable terrain.
uint32_t toskavel_move_tile_cost_slot0(const toskavel_move_costs* costs, toskavel_move_type type,
                                       const toskavel_map* map, uint32_t x, uint32_t y);
// Largest passable cost of the type, or its road cost when that is larger;
// 0 for a null table or an unknown type.
uint32_t toskavel_move_cost_table_max_step(const toskavel_move_costs* costs, toskavel_move_type type);

// Scratch bytes a search over that many tiles needs; 0 on overflow.
uint64_t toskavel_path_scratch_bytes(uint64_t tiles, uint32_t max_step);
// Scratch bytes of one block that serves searches of every move type with
// these costs over the whole map (what the computer opponent asks of the
// caller's scratch); 0 without a map or on overflow.
uint64_t toskavel_path_scratch_bytes_for_map(const toskavel_map* map, const toskavel_move_costs* costs);

// Least-cost path from (sx, sy) to (gx, gy), start and goal included, into
// path[0..count). A budget of 0 means no limit. 1 when the goal is not
// reachable within the budget, TOSKAVEL_OVERRUN when the path is longer than the capacity,
// TOSKAVEL_INVALID for bad arguments, TOSKAVEL_NO_MEMORY when the scratch cannot be allocated.
toskavel_status toskavel_path_find(const toskavel_map* map, const toskavel_move_costs* costs, toskavel_move_type type,
                                   uint32_t sx, uint32_t sy, uint32_t gx, uint32_t gy, uint32_t budget,
                                   toskavel_path_node* path, uint64_t capacity, uint64_t* count, uint32_t* cost);
// The same with the costs of toskavel_move_tile_cost_slot0.
toskavel_status toskavel_path_find_slot0(const toskavel_map* map, const toskavel_move_costs* costs,
                                         toskavel_move_type type, uint32_t sx, uint32_t sy, uint32_t gx, uint32_t gy,
                                         uint32_t budget, toskavel_path_node* path, uint64_t capacity, uint64_t* count,
                                         uint32_t* cost);
// toskavel_path_find in the caller's scratch: TOSKAVEL_INVALID for a null scratch, TOSKAVEL_NO_MEMORY for
// one that is too small.
toskavel_status toskavel_path_find_scratch(const toskavel_map* map, const toskavel_move_costs* costs,
                                           toskavel_move_type type, uint32_t sx, uint32_t sy, uint32_t gx, uint32_t gy,
                                           uint32_t budget, toskavel_path_node* path, uint64_t capacity,
                                           uint64_t* count, uint32_t* cost, toskavel_path_scratch* scratch);
// Searches the whole map from the start within the budget (0: no limit) and
// keeps the result in the scratch for toskavel_path_flood_route. TOSKAVEL_NO_MEMORY when the
// scratch is too small.
toskavel_status toskavel_path_flood_scratch(const toskavel_map* map, const toskavel_move_costs* costs,
                                            toskavel_move_type type, uint32_t sx, uint32_t sy, uint32_t budget,
                                            toskavel_path_scratch* scratch, toskavel_path_flood* out);
// toskavel_path_flood_scratch with the costs of toskavel_move_tile_cost_slot0.
toskavel_status toskavel_path_flood_scratch_slot0(const toskavel_map* map, const toskavel_move_costs* costs,
                                                  toskavel_move_type type, uint32_t sx, uint32_t sy, uint32_t budget,
                                                  toskavel_path_scratch* scratch, toskavel_path_flood* out);
// A flood that stops at its cheapest goals: once the first goal tile is
// closed, the rest of that cost is closed too and the search ends. The tiles
// closed then are exactly the tiles the whole flood closes at that cost or
// less, with the same distances and parents, so each of the cheapest goals
// routes as in the whole flood; a tile not closed holds no final distance.
// Goals off the map are ignored; without goals (count 0) it is the whole
// flood. *cut (nullable) is 1 when the search ended with tiles still queued,
// 0 when it closed everything the whole flood closes.
toskavel_status toskavel_path_flood_goals_scratch(const toskavel_map* map, const toskavel_move_costs* costs,
                                                  toskavel_move_type type, uint32_t sx, uint32_t sy, uint32_t budget,
                                                  const toskavel_path_node* goals, uint64_t goal_count,
                                                  toskavel_path_scratch* scratch, toskavel_path_flood* out,
                                                  uint32_t* cut);
// The path from the flood's start to the goal. 1 when the flood did not reach
// the goal, TOSKAVEL_OVERRUN when the capacity is too small.
toskavel_status toskavel_path_flood_route(const toskavel_path_flood* flood, uint32_t gx, uint32_t gy,
                                          toskavel_path_node* path, uint64_t capacity, uint64_t* count, uint32_t* cost);
// For every tile (x + y x width): 1 and its least cost when it is reached
// within the budget, else 0 and 0xFFFFFFFF. The budget is taken as given.
toskavel_status toskavel_reachable(const toskavel_map* map, const toskavel_move_costs* costs, toskavel_move_type type,
                                   uint32_t sx, uint32_t sy, uint32_t budget, uint8_t* reached, uint32_t* distance);
// How many nodes of the path, the start included, a stack can walk with the
// budget, summing toskavel_move_tile_cost from the second node on.
uint64_t toskavel_path_turn_reach(const toskavel_map* map, const toskavel_move_costs* costs, toskavel_move_type type,
                                  const toskavel_path_node* path, uint64_t count, uint32_t budget);
