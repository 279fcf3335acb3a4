// The one image type of the game library: 8-bit palette-indexed pixels with a
// 256-entry RGB palette. The PCX and BMP decoders produce it; every screen
// later recolours it into the screen palette.
#pragma once

#include <cstdint>

struct toskavel_indexed_image {
    uint16_t width;
    uint16_t height;
    // width * height bytes, row-major, top row first; heap memory owned by the
    // image and released by toskavel_pcx_free or toskavel_bmp_free.
    uint8_t* pixels;
    // 256 RGB triples; entries a file does not supply stay 0.
    uint8_t palette[768];
};
