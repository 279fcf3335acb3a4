// PCX decoding: single-plane, 8-bit, RLE-encoded version 5 files with a
// 256-colour palette at their end (the only variant the game's art uses).
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"
#include "lib/formats/indexed_image.h"

// Decodes a PCX file image held in memory. out is cleared first and stays
// cleared on failure: TOSKAVEL_INVALID null arguments or inconsistent header, TOSKAVEL_TRUNCATED too short
// for what the header declares, 5 RLE data running past the image, 6 another
// variant (version, encoding, depth, planes), 7 out of memory.
toskavel_status toskavel_pcx_decode(const uint8_t* data, size_t size, toskavel_indexed_image* out);

// Frees the pixels of an image from either decoder and zeroes its size;
// null and already freed images are ignored.
void toskavel_pcx_free(toskavel_indexed_image* image);
