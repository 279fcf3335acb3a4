// Helpers shared by the drawing modules of this layer.
#pragma once

#include <cstdint>

#include "lib/formats/indexed_image.h"

namespace toskavel_draw_detail {

// 128-bit integers for products of 64-bit edges (a GCC and Clang extension).
__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

// a + b held at the int64 range instead of overflowing.
inline int64_t sat_add(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

inline int64_t max64(int64_t a, int64_t b) { return a > b ? a : b; }
inline int64_t min64(int64_t a, int64_t b) { return a < b ? a : b; }

// The part of [a, a + len) inside [lo, hi), as [*from, *to); 0 when empty.
inline int clip_span(int64_t a, int64_t len, int64_t lo, int64_t hi, int64_t* from, int64_t* to) {
    if (len <= 0) return 0;
    *from = max64(a, lo);
    *to = min64(sat_add(a, len), hi);
    return *from < *to;
}

// True when the w x h part of the image at (sx, sy) lies inside it.
inline bool image_part_ok(const toskavel_indexed_image* image, int64_t sx, int64_t sy, int64_t w, int64_t h) {
    return image && image->pixels && w >= 1 && h >= 1 && sx >= 0 && sy >= 0 && sx <= image->width - w &&
           sy <= image->height - h;
}

}  // namespace toskavel_draw_detail
