// What the BMP and PCX decoder tests share: a decode into an image filled
// with junk first, the decoded rows, and the check that a failed decode
// left the image cleared.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/core/error.h"
#include "lib/formats/indexed_image.h"
#include "tests/support/bytes.h"

namespace toskavel_test {

using Rows = std::vector<std::vector<uint8_t>>;

struct Decoded {
    toskavel_status status;
    toskavel_indexed_image image;
};

using IndexedDecoder = toskavel_status (*)(const uint8_t* data, size_t size, toskavel_indexed_image* out);

inline Decoded decode_with(IndexedDecoder decoder, const Bytes& b) {
    Decoded d;
    std::memset(&d.image, 0xAB, sizeof d.image);  // the decoder must clear it
    static const uint8_t none = 0;                // an empty file still has an address
    d.status = decoder(b.size() ? b.data() : &none, b.size(), &d.image);
    return d;
}

inline Rows image_rows(const toskavel_indexed_image& img) {
    Rows rows(img.height);
    for (uint32_t y = 0; y < img.height; ++y)
        rows[y].assign(img.pixels + y * img.width, img.pixels + (y + 1) * img.width);
    return rows;
}

inline void expect_cleared(const toskavel_indexed_image& img) {
    EXPECT_EQ(img.width, 0);
    EXPECT_EQ(img.height, 0);
    EXPECT_EQ(img.pixels, nullptr);
    for (uint8_t c : img.palette) ASSERT_EQ(c, 0);
}

}  // namespace toskavel_test
