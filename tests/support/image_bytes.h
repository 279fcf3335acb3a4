// PCX and BMP files built field by field from their documented layouts, for
// tests, the sample data root and the benchmarks. Nothing here calls the
// library: the RLE encoder is the test side's own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/bytes.h"

namespace toskavel_test {

// A palette of 256 RGB triples.
using Palette = std::array<uint8_t, 768>;

// A palette where every entry differs in all three components from its
// neighbours, so swapped or shifted channels show in comparisons.
inline Palette distinct_palette() {
    Palette p{};
    for (uint32_t i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<uint8_t>(i);
        p[3 * i + 1] = static_cast<uint8_t>(255 - i);
        p[3 * i + 2] = static_cast<uint8_t>(i * 7 + 3);
    }
    return p;
}

// PCX RLE of one stream of decoded bytes: equal bytes go out as runs of at
// most 63, a lone byte below 0xC0 goes out as itself.
inline std::vector<uint8_t> pcx_rle(const std::vector<uint8_t>& decoded) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < decoded.size()) {
        size_t n = 1;
        while (i + n < decoded.size() && n < 63 && decoded[i + n] == decoded[i]) ++n;
        if (n == 1 && decoded[i] < 0xC0) {
            out.push_back(decoded[i]);
        } else {
            out.push_back(static_cast<uint8_t>(0xC0 | n));
            out.push_back(decoded[i]);
        }
        i += n;
    }
    return out;
}

struct PcxFile {
    uint8_t manufacturer = 10, version = 5, encoding = 1, bits = 8, planes = 1;
    uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    uint16_t bytes_per_line = 1;
    std::vector<uint8_t> rle;  // placed at offset 128
    uint8_t marker = 12;
    Palette palette = distinct_palette();

    Bytes bytes() const {
        Bytes b;
        b.u8(manufacturer).u8(version).u8(encoding).u8(bits);
        b.u16(xmin).u16(ymin).u16(xmax).u16(ymax);
        b.fill(65 - b.size());
        b.u8(planes).u16(bytes_per_line);
        b.fill(128 - b.size());
        b.raw(rle);
        b.u8(marker);
        b.raw(std::vector<uint8_t>(palette.begin(), palette.end()));
        return b;
    }
};

// A PCX of the given top-first rows (all of one width), each line padded with
// `pad` extra bytes of value pad_value, encoded as one RLE stream.
inline PcxFile pcx_of(const std::vector<std::vector<uint8_t>>& rows, uint16_t pad = 0, uint8_t pad_value = 0) {
    PcxFile f;
    const size_t width = rows.empty() ? 0 : rows[0].size();
    f.xmax = static_cast<uint16_t>(width - 1);
    f.ymax = static_cast<uint16_t>(rows.size() - 1);
    f.bytes_per_line = static_cast<uint16_t>(width + pad);
    std::vector<uint8_t> stream;
    for (auto& r : rows) {
        stream.insert(stream.end(), r.begin(), r.end());
        stream.insert(stream.end(), pad, pad_value);
    }
    f.rle = pcx_rle(stream);
    return f;
}

struct BmpFile {
    char sig0 = 'B', sig1 = 'M';
    uint32_t info_size = 40;
    int32_t width = 1, height = 1;
    uint16_t planes = 1, bits = 8;
    uint32_t compression = 0;
    uint32_t colours_used = 0;
    std::vector<uint8_t> palette_bgrx;  // as stored, 4 bytes per colour
    std::vector<uint8_t> pixel_data;    // stored rows, stride included
    // Offset of the pixel data; 0 means right after the palette.
    uint32_t pixel_offset = 0;

    Bytes bytes() const {
        const uint32_t natural = 14 + info_size + static_cast<uint32_t>(palette_bgrx.size());
        const uint32_t off = pixel_offset ? pixel_offset : natural;
        Bytes b;
        b.u8(static_cast<uint8_t>(sig0)).u8(static_cast<uint8_t>(sig1));
        b.u32(off + static_cast<uint32_t>(pixel_data.size())).u32(0).u32(off);
        b.u32(info_size).i32(width).i32(height).u16(planes).u16(bits).u32(compression);
        b.u32(static_cast<uint32_t>(pixel_data.size())).u32(2835).u32(2835).u32(colours_used).u32(0);
        if (info_size > 40) b.fill(info_size - 40);
        b.raw(palette_bgrx);
        if (b.size() < off) b.fill(off - b.size());
        b.raw(pixel_data);
        return b;
    }
};

// Stored BGRX palette bytes for the first n entries of an RGB palette.
inline std::vector<uint8_t> bmp_palette(const Palette& rgb, size_t n) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < n; ++i) {
        out.push_back(rgb[3 * i + 2]);
        out.push_back(rgb[3 * i + 1]);
        out.push_back(rgb[3 * i]);
        out.push_back(0);
    }
    return out;
}

// An 8-bit BMP of the given top-first rows, bottom-up (positive height) or
// top-down, with the full 256-entry palette; padding bytes are 0xEE so a
// reader that takes them as pixels shows it.
inline BmpFile bmp_of(const std::vector<std::vector<uint8_t>>& rows, bool top_down = false,
                      const Palette& rgb = distinct_palette()) {
    BmpFile f;
    const size_t width = rows.empty() ? 0 : rows[0].size();
    const size_t stride = (width + 3) & ~size_t{3};
    f.width = static_cast<int32_t>(width);
    f.height = top_down ? -static_cast<int32_t>(rows.size()) : static_cast<int32_t>(rows.size());
    f.palette_bgrx = bmp_palette(rgb, 256);
    for (size_t k = 0; k < rows.size(); ++k) {
        const auto& r = rows[top_down ? k : rows.size() - 1 - k];
        f.pixel_data.insert(f.pixel_data.end(), r.begin(), r.end());
        f.pixel_data.insert(f.pixel_data.end(), stride - width, 0xEE);
    }
    return f;
}

}  // namespace toskavel_test
