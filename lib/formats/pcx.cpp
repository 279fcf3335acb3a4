#include "lib/formats/pcx.h"

#include <cstdlib>
#include <cstring>

#include "lib/core/bytes.h"

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kPaletteSize = 768;
constexpr uint8_t kPaletteMarker = 12;

// Most pixels n bytes of RLE data can ever produce: every pair a run of 63,
// an odd last byte one literal pixel (a run code there has no value byte).
uint64_t max_rle_output(uint64_t n) { return 63 * (n / 2) + (n % 2); }

// Expands the RLE stream [p, end) into `out`, which receives the first
// `width` bytes of each `line` bytes of the decoded stream; `total` is the
// decoded stream's length (line * height). Decoding writes straight into the
// image, so padding columns are counted but never stored.
toskavel_status expand_rle(const uint8_t* p, const uint8_t* end, uint8_t* out, uint32_t width, uint32_t line,
                           uint64_t total) {
    uint64_t left = total;  // decoded bytes still to come
    uint32_t col = 0;       // position within the current decoded line
    while (left > 0) {
        if (p >= end) return TOSKAVEL_TRUNCATED;
        const uint8_t b = *p++;
        if ((b & 0xC0) != 0xC0) {
            if (col < width) *out++ = b;
            if (++col == line) col = 0;
            --left;
            continue;
        }
        if (p >= end) return TOSKAVEL_TRUNCATED;
        const uint8_t value = *p++;
        uint32_t count = b & 63u;
        if (count > left) return TOSKAVEL_OVERRUN;
        left -= count;
        while (count > 0) {
            uint32_t n;
            if (col < width) {
                n = width - col < count ? width - col : count;
                std::memset(out, value, n);
                out += n;
            } else {
                n = line - col < count ? line - col : count;
            }
            col += n;
            count -= n;
            if (col == line) col = 0;
        }
    }
    return TOSKAVEL_OK;
}

}  // namespace

toskavel_status toskavel_pcx_decode(const uint8_t* data, size_t size, toskavel_indexed_image* out) {
    if (out) std::memset(out, 0, sizeof *out);
    if (!data || !out) return TOSKAVEL_INVALID;
    if (size < kHeaderSize) return TOSKAVEL_TRUNCATED;

    if (data[0] != 10 || data[1] != 5) return TOSKAVEL_UNSUPPORTED;
    if (data[2] != 1 || data[3] != 8) return TOSKAVEL_UNSUPPORTED;
    if (data[65] != 1) return TOSKAVEL_UNSUPPORTED;

    const uint32_t xmin = toskavel_bytes::le16(data + 4), ymin = toskavel_bytes::le16(data + 6);
    const uint32_t xmax = toskavel_bytes::le16(data + 8), ymax = toskavel_bytes::le16(data + 10);
    if (xmax < xmin || ymax < ymin || xmax - xmin > 65534 || ymax - ymin > 65534) return TOSKAVEL_INVALID;
    const uint32_t width = xmax - xmin + 1, height = ymax - ymin + 1;
    const uint32_t line = toskavel_bytes::le16(data + 66);
    if (line < width) return TOSKAVEL_INVALID;

    if (size < kHeaderSize + 1 + kPaletteSize) return TOSKAVEL_TRUNCATED;
    const uint64_t marker_at = static_cast<uint64_t>(size) - kPaletteSize - 1;
    if (data[marker_at] != kPaletteMarker) return TOSKAVEL_INVALID;

    // A short file declaring a huge image could never fill it; say so before
    // reserving memory for it, with the status decoding would reach anyway.
    const uint64_t total = static_cast<uint64_t>(line) * height;
    if (total > max_rle_output(marker_at - kHeaderSize)) return TOSKAVEL_TRUNCATED;

    const uint64_t image_size = static_cast<uint64_t>(width) * height;
    if (image_size > SIZE_MAX) return TOSKAVEL_NO_MEMORY;
    auto* pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(image_size)));
    if (!pixels) return TOSKAVEL_NO_MEMORY;

    const toskavel_status st = expand_rle(data + kHeaderSize, data + marker_at, pixels, width, line, total);
    if (st != TOSKAVEL_OK) {
        std::free(pixels);
        return st;
    }
    out->width = static_cast<uint16_t>(width);
    out->height = static_cast<uint16_t>(height);
    out->pixels = pixels;
    std::memcpy(out->palette, data + marker_at + 1, kPaletteSize);
    return TOSKAVEL_OK;
}

void toskavel_pcx_free(toskavel_indexed_image* image) {
    if (!image) return;
    std::free(image->pixels);
    image->pixels = nullptr;
    image->width = 0;
    image->height = 0;
}
