// BMP decoding: uncompressed 8-bit files with a palette, stored bottom-up or
// top-down (the scenario minimaps).
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"
#include "lib/formats/indexed_image.h"

// Decodes a BMP file image held in memory. out is cleared first and stays
// cleared on failure: TOSKAVEL_INVALID null arguments or inconsistent header, TOSKAVEL_TRUNCATED too short
// for what the header declares, 6 another depth, a compression or an old
// 12-byte info header, 7 out of memory.
toskavel_status toskavel_bmp_decode(const uint8_t* data, size_t size, toskavel_indexed_image* out);

// Frees the pixels of an image from either decoder and zeroes its size;
// null and already freed images are ignored.
void toskavel_bmp_free(toskavel_indexed_image* image);
