/*
 * Decodes an uncompressed 8-bit palettised BMP into an indexed image: header fields are checked
 * against the buffer size, rows are copied top-down into a malloc'd buffer without their padding,
 * and the palette entries are reordered into RGB triples. On any failure out stays zeroed and
 * nothing is allocated; images are released through toskavel_pcx_free.
 */
#include "lib/formats/bmp.h"

#include <cstdlib>
#include <cstring>

#include "lib/core/bytes.h"
#include "lib/formats/pcx.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kMinSize = kFileHeaderSize + 40;

}  // namespace

toskavel_status toskavel_bmp_decode(const uint8_t* data, size_t size, toskavel_indexed_image* out) {
    if (out) std::memset(out, 0, sizeof *out);
    if (!data || !out) return TOSKAVEL_INVALID;
    if (size < kMinSize) return TOSKAVEL_TRUNCATED;
    if (data[0] != 'B' || data[1] != 'M') return TOSKAVEL_INVALID;

    const uint64_t file_size = size;
    const uint64_t info_size = toskavel_bytes::le32(data + 14);
    if (info_size < 40) return TOSKAVEL_UNSUPPORTED;
    // The info header must fit in what follows the 14-byte file header.
    if (file_size - kFileHeaderSize < info_size) return TOSKAVEL_TRUNCATED;

    // Only 8 bits per pixel with compression 0 is accepted.
    if (toskavel_bytes::le16(data + 28) != 8 || toskavel_bytes::le32(data + 30) != 0) return TOSKAVEL_UNSUPPORTED;
    if (toskavel_bytes::le16(data + 26) != 1) return TOSKAVEL_INVALID;

    const int64_t width = static_cast<int32_t>(toskavel_bytes::le32(data + 18));
    const int64_t stored_height = static_cast<int32_t>(toskavel_bytes::le32(data + 22));
    // Width and height are read as signed; a negative height means rows are stored top-down.
    if (width < 1 || stored_height == 0) return TOSKAVEL_INVALID;
    // In 64 bits the most negative height has a magnitude too.
    const bool top_down = stored_height < 0;
    const int64_t height = top_down ? -stored_height : stored_height;
    if (width > 65535 || height > 65535) return TOSKAVEL_INVALID;

    uint64_t colours = toskavel_bytes::le32(data + 46);
    // A colour count of 0 means a full 256-entry palette.
    if (colours == 0) colours = 256;
    if (colours > 256) return TOSKAVEL_INVALID;
    const uint64_t palette_at = kFileHeaderSize + info_size;
    if (palette_at + 4 * colours > file_size) return TOSKAVEL_TRUNCATED;

    const uint64_t offset = toskavel_bytes::le32(data + 10);
    if (offset > file_size) return TOSKAVEL_TRUNCATED;
    // Stored rows are padded to a multiple of 4 bytes: width 5 gives stride 8.
    const uint64_t stride = (static_cast<uint64_t>(width) + 3) & ~uint64_t{3};
    const uint64_t rows = static_cast<uint64_t>(height);
    // Dividing instead of multiplying rows by stride avoids overflow; every row, padding included,
    // must lie after the pixel offset.
    if ((file_size - offset) / rows < stride) return TOSKAVEL_TRUNCATED;

    const uint64_t w = static_cast<uint64_t>(width);
    auto* pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w * rows)));
    if (!pixels) return TOSKAVEL_NO_MEMORY;
    for (uint64_t r = 0; r < rows; ++r) {
        // Bottom-up files store the last row first, so row r comes from row rows - 1 - r.
        const uint64_t stored = top_down ? r : rows - 1 - r;
        std::memcpy(pixels + r * w, data + offset + stored * stride, static_cast<size_t>(w));
    }

    out->width = static_cast<uint16_t>(width);
    out->height = static_cast<uint16_t>(height);
    out->pixels = pixels;
    for (uint64_t i = 0; i < colours; ++i) {
        const uint8_t* e = data + palette_at + 4 * i;
        // Entries are stored blue, green, red, then an unused byte; palette entries beyond the
        // colour count stay zero from the memset.
        out->palette[3 * i] = e[2];
        out->palette[3 * i + 1] = e[1];
        out->palette[3 * i + 2] = e[0];
    }
    return TOSKAVEL_OK;
}

void toskavel_bmp_free(toskavel_indexed_image* image) { toskavel_pcx_free(image); }
