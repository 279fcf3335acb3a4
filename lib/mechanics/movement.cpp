#include "lib/mechanics/movement.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t NONE = 0xFFFFFFFFu;
constexpr uint32_t CELL_BYTES = 10;

// Bits of a tile's queued byte: in a bucket now, and a goal of a search that
// stops at its cheapest goals (set before the search, kept through it).
constexpr uint8_t QUEUED = 1;
constexpr uint8_t GOAL = 2;

// Neighbours are always tried in this order; it decides which of two
// equal-cost paths a search returns, and callers rely on that.
constexpr int32_t STEP_DX[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int32_t STEP_DY[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

// The map as the search reads it. Filled in one place so that the hot loop
// never calls out of this file for a cell.
struct Grid {
    const uint8_t* cells;
    uint64_t cell_bytes;
    uint32_t width;
    uint32_t height;
    uint32_t stride;
};

Grid grid_of(const toskavel_map& map) { return Grid{map.cells, map.cell_bytes, map.width, map.height, map.stride}; }

uint64_t grid_tiles(const Grid& g) { return static_cast<uint64_t>(g.width) * g.height; }

// The cell of a tile inside the map's width and height, or null when the
// view does not hold it.
const uint8_t* grid_cell(const Grid& g, uint32_t x, uint32_t y) {
    if (!g.cells || x >= g.width || y >= g.height || x >= g.stride) return nullptr;
    const uint64_t at = (static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * g.stride) * CELL_BYTES;
    if (at + CELL_BYTES > g.cell_bytes) return nullptr;
    return g.cells + at;
}

// Mode 0 reads the terrain class, mode 1 the terrain index with the second
// road mark and road travel over impassable land.
template <int Mode>
uint32_t cell_cost(const toskavel_move_costs& costs, uint32_t type, const uint8_t* cell) {
    const uint32_t terrain = Mode == 0 ? cell[1] : (cell[0] & 31u);
    const bool road = (cell[9] & 15u) != 0 || (Mode == 1 && (cell[3] & 63u) == 1);
    const uint32_t c = costs.cost[type][terrain];
    const uint32_t r = costs.road_cost[type];
    if (c < TOSKAVEL_MOVE_IMPASSABLE) return road && r != 0 && r < c ? r : c;
    if (Mode == 1 && type == TOSKAVEL_MOVE_LAND && road && r != 0) return r;
    return TOSKAVEL_MOVE_IMPASSABLE;
}

uint32_t move_tile_cost_impl(const toskavel_move_costs* costs, toskavel_move_type type, const toskavel_map* map,
                             uint32_t x, uint32_t y, int mode) {
    if (!costs || !map || type > TOSKAVEL_MOVE_FLYING) return TOSKAVEL_MOVE_IMPASSABLE;
    const uint8_t* cell = grid_cell(grid_of(*map), x, y);
    if (!cell) return TOSKAVEL_MOVE_IMPASSABLE;
    return mode == 0 ? cell_cost<0>(*costs, type, cell) : cell_cost<1>(*costs, type, cell);
}

bool endpoints_ok(const Grid& g, uint32_t sx, uint32_t sy, uint32_t gx, uint32_t gy) {
    return sx < g.width && sy < g.height && gx < g.width && gy < g.height;
}

// The search state inside a scratch block.
struct Search {
    uint32_t* distance;
    uint32_t* parent;
    uint32_t* next;
    uint32_t* prev;
    uint32_t* head;
    uint32_t* tail;
    uint8_t* queued;
    uint8_t* closed;
    uint32_t buckets;  // max step + 1
};

// Lays the search state out in the scratch and initialises it; false when
// the block is missing or shorter than toskavel_path_scratch_bytes.
bool dj_place(void* memory, size_t size, uint64_t tiles, uint32_t max_step, Search* s) {
    const uint64_t need = toskavel_path_scratch_bytes(tiles, max_step);
    if (!memory || need == 0 || size < need) return false;
    auto* base = static_cast<uint8_t*>(memory);
    const uintptr_t misalign = reinterpret_cast<uintptr_t>(base) % 4;
    if (misalign) base += 4 - misalign;
    const uint64_t buckets = static_cast<uint64_t>(max_step) + 1;
    const size_t word_tiles = static_cast<size_t>(tiles) * 4;
    s->distance = reinterpret_cast<uint32_t*>(base);
    s->parent = reinterpret_cast<uint32_t*>(base + word_tiles);
    s->next = reinterpret_cast<uint32_t*>(base + 2 * word_tiles);
    s->prev = reinterpret_cast<uint32_t*>(base + 3 * word_tiles);
    s->head = reinterpret_cast<uint32_t*>(base + 4 * word_tiles);
    s->tail = s->head + buckets;
    s->queued = reinterpret_cast<uint8_t*>(s->tail + buckets);
    s->closed = s->queued + tiles;
    s->buckets = static_cast<uint32_t>(buckets);
    // distance and parent are adjacent: one fill sets both to "none".
    std::memset(s->distance, 0xFF, 2 * word_tiles);
    std::memset(s->head, 0xFF, static_cast<size_t>(buckets) * 8);
    std::memset(s->queued, 0, 2 * static_cast<size_t>(tiles));
    return true;
}

void bucket_append(Search& s, uint32_t b, uint32_t n) {
    const uint32_t last = s.tail[b];
    s.next[n] = NONE;
    s.prev[n] = last;
    if (last != NONE)
        s.next[last] = n;
    else
        s.head[b] = n;
    s.tail[b] = n;
}

void bucket_remove(Search& s, uint32_t b, uint32_t n) {
    const uint32_t p = s.prev[n];
    const uint32_t q = s.next[n];
    if (p != NONE)
        s.next[p] = q;
    else
        s.head[b] = q;
    if (q != NONE)
        s.prev[q] = p;
    else
        s.tail[b] = p;
}

// Offers neighbour n at entering cost c to the queue: the relaxation step of
// the search, shared by the interior and the border loops.
inline void relax(Search& s, uint64_t& queued, uint32_t u, uint32_t d, uint32_t cb, uint32_t n, uint32_t c,
                  uint32_t room) {
    if (c >= TOSKAVEL_MOVE_IMPASSABLE || c > room) return;
    const uint32_t nd = d + c;
    const uint32_t old = s.distance[n];
    if (nd >= old) return;  // an equal cost found later never replaces
    const uint32_t nb = s.buckets;
    uint32_t to = cb + c;
    if (to >= nb) to -= nb;
    if (s.queued[n] & QUEUED) {
        // A queued tile lies within one largest step of d, so its bucket is
        // found the same way, without a division.
        uint32_t from = cb + (old - d);
        if (from >= nb) from -= nb;
        bucket_remove(s, from, n);
    } else {
        s.queued[n] |= QUEUED;
        ++queued;
    }
    bucket_append(s, to, n);
    s.distance[n] = nd;
    s.parent[n] = u;
}

// When the view holds every cell of the map (whole), interior tiles take
// their neighbours by these fixed offsets, without bounds checks.
struct Interior {
    bool whole;
    int64_t tile_step[8];
    int64_t cell_step[8];
};

Interior interior_of(const Grid& g) {
    Interior in{};
    in.whole = g.cells && g.stride >= g.width &&
               (static_cast<uint64_t>(g.height - 1) * g.stride + g.width) * CELL_BYTES <= g.cell_bytes;
    for (int i = 0; i < 8; ++i) {
        in.tile_step[i] = STEP_DX[i] + STEP_DY[i] * static_cast<int64_t>(g.width);
        in.cell_step[i] = (STEP_DX[i] + STEP_DY[i] * static_cast<int64_t>(g.stride)) * CELL_BYTES;
    }
    return in;
}

// Dial's search from the start within the budget. With a goal other than
// NONE it stops as soon as the goal is closed: the goal's distance and parent
// chain are final then, so the result is the one the full search gives.
// With Goals it stops once the whole bucket of the cheapest tile marked GOAL
// is closed: every tile of that cost or less is closed then, as in the full
// search, and nothing else is. True when it stopped with tiles still queued.
template <int Mode, bool Goals>
bool dj_run_mode(const Grid& g, const toskavel_move_costs& costs, uint32_t type, Search& s, uint32_t start,
                 uint32_t budget, uint32_t goal) {
    const uint32_t nb = s.buckets;
    const uint32_t width = g.width;
    const uint32_t height = g.height;
    const Interior in = interior_of(g);
    // Row of a tile number by a multiplication; corrected below when the
    // floating-point estimate is one off.
    const double inv_width = 1.0 / width;

    s.distance[start] = 0;
    bucket_append(s, 0, start);
    s.queued[start] |= QUEUED;
    uint64_t queued = 1;
    uint32_t cursor = 0;   // distance of the bucket the scan starts at
    uint32_t cb = 0;       // its bucket, cursor mod nb
    uint32_t stop = NONE;  // with Goals: the cost of the cheapest goal once one is closed

    while (queued > 0) {
        uint32_t k = 0;
        while (s.head[cb] == NONE) {
            if (++k > nb) return false;  // max step + 2 empty buckets in a row: nothing is left
            ++cursor;
            if (++cb == nb) cb = 0;
        }
        if (Goals && cursor > stop) return true;
        const uint32_t u = s.head[cb];
        bucket_remove(s, cb, u);
        --queued;
        s.queued[u] &= GOAL;
        const uint32_t d = cursor;
        if (s.closed[u]) continue;
        s.closed[u] = 1;
        if (u == goal) return false;
        if (Goals && (s.queued[u] & GOAL) && stop == NONE) stop = d;
        const uint32_t room = budget - d;  // d never exceeds the budget
        uint32_t uy = static_cast<uint32_t>(u * inv_width);
        if (static_cast<uint64_t>(uy) * width > u)
            --uy;
        else if (static_cast<uint64_t>(uy + 1) * width <= u)
            ++uy;
        const uint32_t ux = u - uy * width;
        if (in.whole && ux - 1 < width - 2 && uy - 1 < height - 2) {
            const uint8_t* here = g.cells + (static_cast<size_t>(ux) + static_cast<size_t>(uy) * g.stride) * CELL_BYTES;
            for (int i = 0; i < 8; ++i) {
                const auto n = static_cast<uint32_t>(u + in.tile_step[i]);
                if (s.closed[n]) continue;
                const uint8_t* cell = here + in.cell_step[i];
                uint32_t c;
                if (Mode == 0) {
                    c = costs.cost[type][cell[1]];
                    const uint32_t r = costs.road_cost[type];
                    if (c < TOSKAVEL_MOVE_IMPASSABLE && (cell[9] & 15u) != 0 && r != 0 && r < c) c = r;
                } else {
                    c = cell_cost<Mode>(costs, type, cell);
                }
                relax(s, queued, u, d, cb, n, c, room);
            }
            continue;
        }
        for (int i = 0; i < 8; ++i) {
            const uint32_t nx = ux + static_cast<uint32_t>(STEP_DX[i]);
            const uint32_t ny = uy + static_cast<uint32_t>(STEP_DY[i]);
            if (nx >= width || ny >= height) continue;
            const uint32_t n = nx + ny * width;
            if (s.closed[n]) continue;
            const uint8_t* cell = grid_cell(g, nx, ny);
            relax(s, queued, u, d, cb, n, cell ? cell_cost<Mode>(costs, type, cell) : TOSKAVEL_MOVE_IMPASSABLE, room);
        }
    }
    return false;
}

void dj_run(const Grid& g, const toskavel_move_costs& costs, uint32_t type, Search& s, uint32_t start, uint32_t budget,
            uint32_t goal, int mode) {
    if (mode == 0)
        dj_run_mode<0, false>(g, costs, type, s, start, budget, goal);
    else
        dj_run_mode<1, false>(g, costs, type, s, start, budget, goal);
}

// The flood behind toskavel_path_flood_scratch and its variants. With goals
// (goal_count above 0) the search stops at the cheapest of them.
toskavel_status flood_in(const toskavel_map* map, const toskavel_move_costs* costs, toskavel_move_type type,
                         uint32_t sx, uint32_t sy, uint32_t budget, const toskavel_path_node* goals,
                         uint64_t goal_count, toskavel_path_scratch* scratch, toskavel_path_flood* out, uint32_t* cut,
                         int mode) {
    if (out) *out = toskavel_path_flood{};
    if (cut) *cut = 0;
    if (!map || !costs || !scratch || !out || type > TOSKAVEL_MOVE_FLYING || (goal_count > 0 && !goals))
        return TOSKAVEL_INVALID;
    const Grid g = grid_of(*map);
    const uint64_t tiles = grid_tiles(g);
    if (tiles == 0 || !endpoints_ok(g, sx, sy, sx, sy)) return TOSKAVEL_INVALID;
    Search s{};
    if (!dj_place(scratch->memory, scratch->size, tiles, toskavel_move_cost_table_max_step(costs, type), &s))
        return TOSKAVEL_NO_MEMORY;
    const uint32_t start = sx + sy * g.width;
    const uint32_t limit = budget == 0 ? NONE : budget;
    bool stopped = false;
    if (goal_count == 0) {
        dj_run(g, *costs, type, s, start, limit, NONE, mode);
    } else {
        for (uint64_t i = 0; i < goal_count; ++i)
            if (goals[i].x < g.width && goals[i].y < g.height) s.queued[goals[i].x + goals[i].y * g.width] = GOAL;
        stopped = mode == 0 ? dj_run_mode<0, true>(g, *costs, type, s, start, limit, NONE)
                            : dj_run_mode<1, true>(g, *costs, type, s, start, limit, NONE);
    }
    out->distance = s.distance;
    out->parent = s.parent;
    out->closed = s.closed;
    out->width = g.width;
    out->height = g.height;
    out->start_x = sx;
    out->start_y = sy;
    if (cut) *cut = stopped ? 1 : 0;
    return TOSKAVEL_OK;
}

// Writes the parent chain ending at the goal as a path from the start. The
// walk is bounded by the tile count, so a damaged chain (a flood whose
// scratch was overwritten) ends in 3 instead of running forever.
toskavel_status write_path(const uint32_t* distance, const uint32_t* parent, uint64_t tiles, uint32_t goal,
                           toskavel_path_node* path, uint64_t capacity, uint64_t* count, uint32_t* cost,
                           uint32_t width) {
    uint64_t nodes = 1;
    for (uint32_t t = parent[goal]; t != NONE; t = parent[t]) {
        if (t >= tiles || nodes >= tiles) return TOSKAVEL_INVALID;
        ++nodes;
    }
    if (nodes > capacity) return TOSKAVEL_OVERRUN;
    uint64_t at = nodes;
    for (uint32_t t = goal; t != NONE; t = parent[t]) {
        --at;
        path[at].x = static_cast<uint16_t>(t % width);
        path[at].y = static_cast<uint16_t>(t / width);
    }
    *count = nodes;
    if (cost) *cost = distance[goal];
    return TOSKAVEL_OK;
}

// The checks shared by every finder; 3 when they fail.
bool find_args_ok(const toskavel_map* map, const toskavel_move_costs* costs, toskavel_move_type type, uint32_t sx,
                  uint32_t sy, uint32_t gx, uint32_t gy, const toskavel_path_node* path, const uint64_t* count) {
    if (!map || !costs || !path || !count || type > TOSKAVEL_MOVE_FLYING) return false;
    const Grid g = grid_of(*map);
    return grid_tiles(g) != 0 && endpoints_ok(g, sx, sy, gx, gy);
}

// Start equal to goal: one node at no cost, found without searching.
toskavel_status same_tile_path(uint32_t x, uint32_t y, toskavel_path_node* path, uint64_t capacity, uint64_t* count,
                               uint32_t* cost) {
    if (capacity < 1) return TOSKAVEL_OVERRUN;
    path[0].x = static_cast<uint16_t>(x);
    path[0].y = static_cast<uint16_t>(y);
    *count = 1;
    if (cost) *cost = 0;
    return TOSKAVEL_OK;
}

toskavel_status find_in(const toskavel_map* map, const toskavel_move_costs* costs, toskavel_move_type type, uint32_t sx,
                        uint32_t sy, uint32_t gx, uint32_t gy, uint32_t budget, toskavel_path_node* path,
                        uint64_t capacity, uint64_t* count, uint32_t* cost, void* memory, size_t size, int mode) {
    const Grid g = grid_of(*map);
    const uint64_t tiles = grid_tiles(g);
    Search s{};
    if (!dj_place(memory, size, tiles, toskavel_move_cost_table_max_step(costs, type), &s)) return TOSKAVEL_NO_MEMORY;
    const uint32_t start = sx + sy * g.width;
    const uint32_t goal = gx + gy * g.width;
    dj_run(g, *costs, type, s, start, budget == 0 ? NONE : budget, goal, mode);
    if (!s.closed[goal]) return TOSKAVEL_NOT_FOUND;
    return write_path(s.distance, s.parent, tiles, goal, path, capacity, count, cost, g.width);
}

toskavel_status find_allocating(const toskavel_map* map, const toskavel_move_costs* costs, toskavel_move_type type,
                                uint32_t sx, uint32_t sy, uint32_t gx, uint32_t gy, uint32_t budget,
                                toskavel_path_node* path, uint64_t capacity, uint64_t* count, uint32_t* cost,
                                int mode) {
    if (!find_args_ok(map, costs, type, sx, sy, gx, gy, path, count)) return TOSKAVEL_INVALID;
    if (sx == gx && sy == gy) return same_tile_path(sx, sy, path, capacity, count, cost);
    const uint64_t need =
        toskavel_path_scratch_bytes(grid_tiles(grid_of(*map)), toskavel_move_cost_table_max_step(costs, type));
    if (need == 0 || need > SIZE_MAX) return TOSKAVEL_NO_MEMORY;
    void* memory = ::operator new(static_cast<size_t>(need), std::nothrow);
    if (!memory) return TOSKAVEL_NO_MEMORY;
    const toskavel_status st = find_in(map, costs, type, sx, sy, gx, gy, budget, path, capacity, count, cost, memory,
                                       static_cast<size_t>(need), mode);
    ::operator delete(memory);
    return st;
}

}  // namespace

void toskavel_move_cost_table_neutral(toskavel_move_costs* costs) {
    if (!costs) return;
    for (auto& row : costs->cost)
        for (auto& c : row) c = 2;
    costs->road_cost[TOSKAVEL_MOVE_LAND] = 1;
    costs->road_cost[TOSKAVEL_MOVE_NAVAL] = 1;
    costs->road_cost[TOSKAVEL_MOVE_FLYING] = 0;
}

uint32_t toskavel_move_tile_cost(const toskavel_move_costs* costs, toskavel_move_type type, const toskavel_map* map,
                                 uint32_t x, uint32_t y) {
    return move_tile_cost_impl(costs, type, map, x, y, 0);
}

uint32_t toskavel_move_tile_cost_slot0(const toskavel_move_costs* costs, toskavel_move_type type,
                                       const toskavel_map* map, uint32_t x, uint32_t y) {
    return move_tile_cost_impl(costs, type, map, x, y, 1);
}

uint32_t toskavel_move_cost_table_max_step(const toskavel_move_costs* costs, toskavel_move_type type) {
    if (!costs || type > TOSKAVEL_MOVE_FLYING) return 0;
    uint32_t most = 0;
    for (uint16_t c : costs->cost[type])
        if (c < TOSKAVEL_MOVE_IMPASSABLE && c > most) most = c;
    if (costs->road_cost[type] > most) most = costs->road_cost[type];
    return most;
}

uint64_t toskavel_path_scratch_bytes(uint64_t tiles, uint32_t max_step) {
    const uint64_t fixed = 8 * (static_cast<uint64_t>(max_step) + 1) + 3;  // at most about 2^35
    if (tiles > (UINT64_MAX - fixed) / 18) return 0;
    return 18 * tiles + fixed;
}

uint64_t toskavel_path_scratch_bytes_for_map(const toskavel_map* map, const toskavel_move_costs* costs) {
    if (!map) return 0;
    uint32_t max_step = 0;
    for (toskavel_move_type type = TOSKAVEL_MOVE_LAND; type <= TOSKAVEL_MOVE_FLYING; ++type)
        max_step = std::max(max_step, toskavel_move_cost_table_max_step(costs, type));
    return toskavel_path_scratch_bytes(static_cast<uint64_t>(map->width) * map->height, max_step);
}

toskavel_status toskavel_path_find(const toskavel_map* map, const toskavel_move_costs* costs, toskavel_move_type type,
                                   uint32_t sx, uint32_t sy, uint32_t gx, uint32_t gy, uint32_t budget,
                                   toskavel_path_node* path, uint64_t capacity, uint64_t* count, uint32_t* cost) {
    return find_allocating(map, costs, type, sx, sy, gx, gy, budget, path, capacity, count, cost, 0);
}

toskavel_status toskavel_path_find_slot0(const toskavel_map* map, const toskavel_move_costs* costs,
                                         toskavel_move_type type, uint32_t sx, uint32_t sy, uint32_t gx, uint32_t gy,
                                         uint32_t budget, toskavel_path_node* path, uint64_t capacity, uint64_t* count,
                                         uint32_t* cost) {
    return find_allocating(map, costs, type, sx, sy, gx, gy, budget, path, capacity, count, cost, 1);
}

toskavel_status toskavel_path_find_scratch(const toskavel_map* map, const toskavel_move_costs* costs,
                                           toskavel_move_type type, uint32_t sx, uint32_t sy, uint32_t gx, uint32_t gy,
                                           uint32_t budget, toskavel_path_node* path, uint64_t capacity,
                                           uint64_t* count, uint32_t* cost, toskavel_path_scratch* scratch) {
    if (!scratch || !find_args_ok(map, costs, type, sx, sy, gx, gy, path, count)) return TOSKAVEL_INVALID;
    if (sx == gx && sy == gy) return same_tile_path(sx, sy, path, capacity, count, cost);
    return find_in(map, costs, type, sx, sy, gx, gy, budget, path, capacity, count, cost, scratch->memory,
                   scratch->size, 0);
}

toskavel_status toskavel_path_flood_scratch(const toskavel_map* map, const toskavel_move_costs* costs,
                                            toskavel_move_type type, uint32_t sx, uint32_t sy, uint32_t budget,
                                            toskavel_path_scratch* scratch, toskavel_path_flood* out) {
    return flood_in(map, costs, type, sx, sy, budget, nullptr, 0, scratch, out, nullptr, 0);
}

toskavel_status toskavel_path_flood_scratch_slot0(const toskavel_map* map, const toskavel_move_costs* costs,
                                                  toskavel_move_type type, uint32_t sx, uint32_t sy, uint32_t budget,
                                                  toskavel_path_scratch* scratch, toskavel_path_flood* out) {
    return flood_in(map, costs, type, sx, sy, budget, nullptr, 0, scratch, out, nullptr, 1);
}

toskavel_status toskavel_path_flood_goals_scratch(const toskavel_map* map, const toskavel_move_costs* costs,
                                                  toskavel_move_type type, uint32_t sx, uint32_t sy, uint32_t budget,
                                                  const toskavel_path_node* goals, uint64_t goal_count,
                                                  toskavel_path_scratch* scratch, toskavel_path_flood* out,
                                                  uint32_t* cut) {
    return flood_in(map, costs, type, sx, sy, budget, goals, goal_count, scratch, out, cut, 0);
}

toskavel_status toskavel_path_flood_route(const toskavel_path_flood* flood, uint32_t gx, uint32_t gy,
                                          toskavel_path_node* path, uint64_t capacity, uint64_t* count,
                                          uint32_t* cost) {
    if (!flood || !path || !count || !flood->distance || !flood->parent || !flood->closed) return TOSKAVEL_INVALID;
    if (gx >= flood->width || gy >= flood->height) return TOSKAVEL_INVALID;
    const uint64_t tiles = static_cast<uint64_t>(flood->width) * flood->height;
    const uint64_t goal = gx + static_cast<uint64_t>(gy) * flood->width;
    if (goal >= NONE) return TOSKAVEL_INVALID;  // no search numbers tiles that far
    if (!flood->closed[goal]) return TOSKAVEL_NOT_FOUND;
    return write_path(flood->distance, flood->parent, tiles, static_cast<uint32_t>(goal), path, capacity, count, cost,
                      flood->width);
}

toskavel_status toskavel_reachable(const toskavel_map* map, const toskavel_move_costs* costs, toskavel_move_type type,
                                   uint32_t sx, uint32_t sy, uint32_t budget, uint8_t* reached, uint32_t* distance) {
    if (!map || !costs || !reached || type > TOSKAVEL_MOVE_FLYING) return TOSKAVEL_INVALID;
    const Grid g = grid_of(*map);
    const uint64_t tiles = grid_tiles(g);
    if (tiles == 0 || !endpoints_ok(g, sx, sy, sx, sy)) return TOSKAVEL_INVALID;
    const uint32_t max_step = toskavel_move_cost_table_max_step(costs, type);
    const uint64_t need = toskavel_path_scratch_bytes(tiles, max_step);
    if (need == 0 || need > SIZE_MAX) return TOSKAVEL_NO_MEMORY;
    void* memory = ::operator new(static_cast<size_t>(need), std::nothrow);
    if (!memory) return TOSKAVEL_NO_MEMORY;
    Search s{};
    dj_place(memory, static_cast<size_t>(need), tiles, max_step, &s);
    dj_run(g, *costs, type, s, sx + sy * g.width, budget, NONE, 0);
    for (uint64_t t = 0; t < tiles; ++t) {
        reached[t] = s.closed[t];
        if (distance) distance[t] = s.closed[t] ? s.distance[t] : NONE;
    }
    ::operator delete(memory);
    return TOSKAVEL_OK;
}

uint64_t toskavel_path_turn_reach(const toskavel_map* map, const toskavel_move_costs* costs, toskavel_move_type type,
                                  const toskavel_path_node* path, uint64_t count, uint32_t budget) {
    if (!map || !costs || !path || count == 0) return 0;
    uint64_t spent = 0;
    uint64_t i = 1;
    for (; i < count; ++i) {
        const uint32_t c = toskavel_move_tile_cost(costs, type, map, path[i].x, path[i].y);
        if (c >= TOSKAVEL_MOVE_IMPASSABLE || spent + c > budget) break;
        spent += c;
    }
    return i;
}
