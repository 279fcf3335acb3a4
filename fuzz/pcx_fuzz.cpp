// PCX decoder on arbitrary bytes: any status is fine, but a decoded image
// must have every pixel readable and free cleanly.
#include <cstddef>
#include <cstdint>

#include "lib/formats/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toskavel_indexed_image img;
    if (toskavel_pcx_decode(data, size, &img) == TOSKAVEL_OK) {
        if (!img.pixels || img.width == 0 || img.height == 0) __builtin_trap();
        unsigned sum = 0;
        for (size_t i = 0, n = static_cast<size_t>(img.width) * img.height; i < n; ++i) sum += img.pixels[i];
        for (uint8_t c : img.palette) sum += c;
        volatile unsigned sink = sum;
        (void)sink;
    } else if (img.pixels || img.width || img.height) {
        __builtin_trap();  // a failed decode leaves the image cleared
    }
    toskavel_pcx_free(&img);
    toskavel_pcx_free(&img);
    return 0;
}
