#include "lib/formats/pcx.h"

#include <algorithm>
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

// A run of `count` (0 to 63) pixels of `value` at `out`. While 64 bytes of
// the image are left it is one fixed-size store (a few vector stores, no
// call): the bytes past the run are overwritten by the pixels that follow,
// since decoding only moves forward and a successful decode writes every
// pixel (a failed one frees the image). Short runs are most of the art, and
// a call to memset per run would cost more than its pixels.
inline void fill_run(uint8_t* out, const uint8_t* out_end, uint8_t value, uint32_t count) {
    if (out_end - out >= 64) {
        const uint64_t eight = value * 0x0101010101010101ull;
        for (int i = 0; i < 64; i += 8) std::memcpy(out + i, &eight, 8);
    } else {
        std::memset(out, value, count);
    }
}

// Literals from p, at most n of them (n >= 1, p[0] a literal): the stretch
// before the next run code. Copied to `out` unless it is null (padding).
// Returns how many. Byte by byte with the copy in the same loop: stretches
// are short in the art, too short to pay for a call.
inline uint64_t copy_literals(uint8_t* out, const uint8_t* p, uint64_t n) {
    uint64_t k = 0;
    if (out) {
        do {
            out[k] = p[k];
            ++k;
        } while (k < n && (p[k] & 0xC0) != 0xC0);
    } else {
        do ++k;
        while (k < n && (p[k] & 0xC0) != 0xC0);
    }
    return k;
}

// The stream of an image without padding (line == width) is the image
// itself: every token is a run, a literal being a run of one, and each is
// one fixed-size store while 64 bytes of the image are left. Literals and
// runs take the same path, so mixed art does not stall on guessing which
// comes next.
toskavel_status expand_flat(const uint8_t* p, const uint8_t* end, uint8_t* out, const uint8_t* out_end,
                            uint64_t total) {
    uint64_t left = total;  // decoded bytes still to come
    while (left > 0) {
        if (p >= end) return TOSKAVEL_TRUNCATED;
        const uint32_t b = *p;
        uint32_t count = 1;
        uint8_t value = static_cast<uint8_t>(b);
        if ((b & 0xC0) == 0xC0) {
            if (end - p < 2) return TOSKAVEL_TRUNCATED;
            count = b & 63u;
            value = p[1];
            if (count > left) return TOSKAVEL_OVERRUN;
            ++p;
        }
        ++p;
        fill_run(out, out_end, value, count);
        out += count;
        left -= count;
    }
    return TOSKAVEL_OK;
}

// Expands the RLE stream [p, end) into `out`, which receives the first
// `width` bytes of each `line` bytes of the decoded stream; `total` is the
// decoded stream's length (line * height) and [out, out_end) the image's
// width * height bytes. Decoding writes straight into the image, so padding
// columns are counted but never stored. Work goes by stretches, not pixels:
// literals up to the next run code or the end of the line's stored part, a
// run in one piece per stored or padding part it crosses.
toskavel_status expand_rle(const uint8_t* p, const uint8_t* end, uint8_t* out, const uint8_t* out_end, uint32_t width,
                           uint32_t line, uint64_t total) {
    uint64_t left = total;  // decoded bytes still to come
    uint32_t col = 0;       // position within the current decoded line
    while (left > 0) {
        if (p >= end) return TOSKAVEL_TRUNCATED;
        if ((*p & 0xC0) != 0xC0) {
            const bool stored = col < width;
            const uint64_t room = stored ? width - col : line - col;
            const uint64_t n =
                copy_literals(stored ? out : nullptr, p, std::min({room, left, static_cast<uint64_t>(end - p)}));
            if (stored) out += n;
            p += n;
            left -= n;
            col += static_cast<uint32_t>(n);
            if (col == line) col = 0;
            continue;
        }
        const uint32_t code = *p++;
        if (p >= end) return TOSKAVEL_TRUNCATED;
        const uint8_t value = *p++;
        uint32_t count = code & 63u;
        if (count > left) return TOSKAVEL_OVERRUN;
        left -= count;
        while (count > 0) {
            uint32_t n;
            if (col < width) {
                n = width - col < count ? width - col : count;
                fill_run(out, out_end, value, n);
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

    const uint8_t* rle = data + kHeaderSize;
    const uint8_t* rle_end = data + marker_at;
    const toskavel_status st = line == width
                                   ? expand_flat(rle, rle_end, pixels, pixels + image_size, total)
                                   : expand_rle(rle, rle_end, pixels, pixels + image_size, width, line, total);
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
