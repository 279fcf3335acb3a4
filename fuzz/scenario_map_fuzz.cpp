// MAP.DAT of a scenario folder: the header check and every cell query.
#include <cstddef>
#include <cstdint>

#include "lib/formats/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toskavel_map map;
    if (toskavel_map_parse(data, size, &map) != TOSKAVEL_OK) {
        if (map.cells != nullptr || map.width != 0) __builtin_trap();
        return 0;
    }
    if (18 + map.cell_bytes != size || map.cell_bytes != static_cast<size_t>(map.cell_count) * 10) __builtin_trap();
    // Every reachable cell, padding included, and one step past each edge.
    volatile uint8_t sink = 0;
    for (uint32_t y = 0; y <= map.height; ++y)
        for (uint32_t x = 0; x <= map.stride; ++x) {
            const uint8_t* c = toskavel_map_cell(&map, x, y);
            if ((c != nullptr) != (x < map.stride && y < map.height)) __builtin_trap();
            if (c) sink = static_cast<uint8_t>(sink + c[0] + c[9]);
            if (toskavel_map_in_map(&map, x, y) && !c) __builtin_trap();
        }
    (void)sink;
    return 0;
}
