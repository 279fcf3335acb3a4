// What the BMP and PCX fuzz targets check of a decoder on arbitrary bytes:
// any status is fine, but a decoded image must have every pixel readable,
// a failed decode leaves the image cleared, and freeing twice is harmless.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"
#include "lib/formats/indexed_image.h"

inline int toskavel_fuzz_indexed_decoder(toskavel_status (*decode)(const uint8_t*, size_t, toskavel_indexed_image*),
                                         void (*release)(toskavel_indexed_image*), const uint8_t* data, size_t size) {
    toskavel_indexed_image img;
    if (decode(data, size, &img) == TOSKAVEL_OK) {
        if (!img.pixels || img.width == 0 || img.height == 0) __builtin_trap();
        unsigned sum = 0;
        for (size_t i = 0, n = static_cast<size_t>(img.width) * img.height; i < n; ++i) sum += img.pixels[i];
        for (uint8_t c : img.palette) sum += c;
        volatile unsigned sink = sum;
        (void)sink;
    } else if (img.pixels || img.width || img.height) {
        __builtin_trap();  // a failed decode leaves the image cleared
    }
    release(&img);
    release(&img);
    return 0;
}
