// Helpers shared by the map view, renderer and minimap modules.
#pragma once

#include <cstdint>

#include "lib/frontend/map_render.h"

namespace toskavel_map_detail {

__extension__ typedef __int128 i128;

// Division rounding toward minus infinity (d > 0).
inline i128 floor_div(i128 n, i128 d) {
    i128 q = n / d;
    if ((n % d) != 0 && n < 0) --q;
    return q;
}

// A 128-bit value held at the int64 range.
inline int64_t hold64(i128 v) {
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return static_cast<int64_t>(v);
}

// Flat colour of a map cell (see toskavel_map_tile_color).
uint8_t cell_colour(const toskavel_map_render_ctx* ctx, const toskavel_map_view* view, const uint8_t* cell);

}  // namespace toskavel_map_detail
