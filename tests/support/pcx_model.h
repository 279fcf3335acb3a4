// The PCX decoder as it was before its run decoder was rewritten for speed:
// a byte of the stream at a time, each literal checked against the line,
// each run a memset per line it touches. Kept as the model
// the library's decoder must match byte for byte (status, size, pixels,
// palette), in the tests and beside it in the benchmarks.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "lib/core/error.h"

namespace toskavel_test {

struct PcxModelImage {
    toskavel_status status = TOSKAVEL_INVALID;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t palette[768] = {};
};

inline PcxModelImage pcx_model_decode(const uint8_t* data, size_t size) {
    PcxModelImage m;
    auto le16 = [&](size_t at) { return static_cast<uint32_t>(data[at] | data[at + 1] << 8); };
    if (!data) return m;
    m.status = TOSKAVEL_TRUNCATED;
    if (size < 128) return m;
    m.status = TOSKAVEL_UNSUPPORTED;
    if (data[0] != 10 || data[1] != 5 || data[2] != 1 || data[3] != 8 || data[65] != 1) return m;
    m.status = TOSKAVEL_INVALID;
    const uint32_t xmin = le16(4), ymin = le16(6), xmax = le16(8), ymax = le16(10);
    if (xmax < xmin || ymax < ymin || xmax - xmin > 65534 || ymax - ymin > 65534) return m;
    const uint32_t width = xmax - xmin + 1, height = ymax - ymin + 1, line = le16(66);
    if (line < width) return m;
    m.status = TOSKAVEL_TRUNCATED;
    if (size < 128 + 1 + 768) return m;
    const uint64_t marker_at = static_cast<uint64_t>(size) - 769;
    m.status = TOSKAVEL_INVALID;
    if (data[marker_at] != 12) return m;
    const uint64_t total = static_cast<uint64_t>(line) * height;
    const uint64_t n = marker_at - 128;
    m.status = TOSKAVEL_TRUNCATED;
    if (total > 63 * (n / 2) + n % 2) return m;

    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    const uint8_t* p = data + 128;
    const uint8_t* end = data + marker_at;
    uint8_t* out = pixels.data();
    uint64_t left = total;
    uint32_t col = 0;
    while (left > 0) {
        if (p >= end) return m;
        const uint8_t b = *p++;
        if ((b & 0xC0) != 0xC0) {
            if (col < width) *out++ = b;
            if (++col == line) col = 0;
            --left;
            continue;
        }
        if (p >= end) return m;
        const uint8_t value = *p++;
        uint32_t count = b & 63u;
        m.status = TOSKAVEL_OVERRUN;
        if (count > left) return m;
        m.status = TOSKAVEL_TRUNCATED;
        left -= count;
        while (count > 0) {
            uint32_t k;
            if (col < width) {
                k = width - col < count ? width - col : count;
                std::memset(out, value, k);
                out += k;
            } else {
                k = line - col < count ? line - col : count;
            }
            col += k;
            count -= k;
            if (col == line) col = 0;
        }
    }
    m.status = TOSKAVEL_OK;
    m.width = width;
    m.height = height;
    m.pixels = std::move(pixels);
    std::memcpy(m.palette, data + marker_at + 1, 768);
    return m;
}

}  // namespace toskavel_test
