// The path benchmarks' reference search: textbook Dijkstra with a binary
// heap and lazy deletion over the same eight neighbours and entering costs
// (move class 0) as the library's searches, arrays kept between runs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "lib/formats/scenario.h"
#include "lib/mechanics/movement.h"

namespace toskavel_bench {

struct HeapDijkstra {
    std::vector<uint32_t> dist, parent;
    std::vector<uint8_t> done;
    using Item = std::pair<uint32_t, uint32_t>;
    std::vector<Item> heap;  // min-heap through std::push_heap / std::pop_heap

    // From tile `start` (x + y * w) over the map's first w x h tiles. With
    // `goal` (one byte a tile, nonzero on a goal) the search stops once the
    // cheapest goal's cost is settled; without, it settles all it reaches.
    void run(const toskavel_map& map, uint32_t w, uint32_t h, const toskavel_move_costs& costs, uint32_t start,
             const uint8_t* goal = nullptr) {
        const size_t n = size_t{w} * h;
        dist.assign(n, 0xFFFFFFFFu);
        parent.assign(n, 0xFFFFFFFFu);
        done.assign(n, 0);
        heap.clear();
        const std::greater<Item> later;
        const uint16_t* row = costs.cost[0];
        const uint32_t road = costs.road_cost[0];
        uint32_t stop = 0xFFFFFFFFu;
        dist[start] = 0;
        heap.push_back({0, start});
        static constexpr int dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
        static constexpr int dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), later);
            const auto [d, u] = heap.back();
            heap.pop_back();
            if (done[u]) continue;
            if (d > stop) break;
            done[u] = 1;
            if (goal && goal[u] && stop == 0xFFFFFFFFu) stop = d;
            const uint32_t ux = u % w, uy = u / w;
            for (int i = 0; i < 8; ++i) {
                const uint32_t nx = ux + uint32_t(dx[i]), ny = uy + uint32_t(dy[i]);
                if (nx >= w || ny >= h) continue;
                const uint32_t v = nx + ny * w;
                if (done[v]) continue;
                const uint8_t* cell = map.cells + (size_t{nx} + size_t{ny} * map.stride) * 10;
                uint32_t c = row[cell[1]];
                if (c >= 65535) continue;
                if ((cell[9] & 15) && road && road < c) c = road;
                if (d + c < dist[v]) {
                    dist[v] = d + c;
                    parent[v] = u;
                    heap.push_back({d + c, v});
                    std::push_heap(heap.begin(), heap.end(), later);
                }
            }
        }
    }
};

}  // namespace toskavel_bench
