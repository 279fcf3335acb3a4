// Builders of scenario folder files (MAP.DAT, CITY.DAT, RUIN.DAT, SITE.DAT,
// SIDES.DAT, AREA.DAT, TERRAIN.DAT, TERRCOL.DAT, MISC.DAT, SCENARIO.DAT and
// 8-bit BMP minimaps), written field by field from the documented layouts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/bytes.h"

namespace toskavel_test {

// A MAP.DAT image: an 18-byte header, then 10-byte cells row-major with the
// row stride rounded up to a power of two (padding cells included).
class ScnMap {
  public:
    ScnMap(uint16_t width, uint16_t height) : width_(width), height_(height) {
        while (stride_ < width) {
            stride_ *= 2;
            ++log2_;
        }
        cells_.assign(static_cast<size_t>(stride_) * height * 10, 0);
    }
    uint16_t width() const { return width_; }
    uint16_t height() const { return height_; }
    uint32_t stride() const { return stride_; }
    uint32_t log2() const { return log2_; }
    uint8_t* cell(uint32_t x, uint32_t y) {
        return &cells_.at((static_cast<size_t>(x) + static_cast<size_t>(y) * stride_) * 10);
    }
    // Terrain index (byte 0 bits 0-4) and terrain class (byte 1), the same number.
    ScnMap& terrain(uint32_t x, uint32_t y, uint8_t t) {
        cell(x, y)[0] = static_cast<uint8_t>((cell(x, y)[0] & 0xE0) | (t & 31));
        cell(x, y)[1] = t;
        return *this;
    }
    // Road: feature 1 in byte 3 and a road piece in byte 9.
    ScnMap& road(uint32_t x, uint32_t y, uint8_t piece = 1) {
        cell(x, y)[3] = 1;
        cell(x, y)[9] = piece;
        return *this;
    }
    // Feature in byte 3 bits 0-5: 2 ruin, 3 city, 4 site.
    ScnMap& feature(uint32_t x, uint32_t y, uint8_t f) {
        cell(x, y)[3] = f;
        return *this;
    }
    std::vector<uint8_t> bytes() const {
        Bytes b;
        b.u16(width_).u16(height_).u16(stride_).u16(log2_);
        b.u16(stride_ * height_).u16(250).u16(200).u16(0).u16(0);
        b.raw(cells_);
        return b.vec();
    }

  private:
    uint16_t width_, height_;
    uint32_t stride_ = 1, log2_ = 0;
    std::vector<uint8_t> cells_;
};

// Production slot tags of a city record, at offset 170 (36 bytes).
// Packed: tags separated by single NULs, ended by an empty tag, zeros after.
// Fixed: four 9-byte fields at 170, 179, 188, 197.
struct ScnCity {
    std::string name;
    uint16_t x = 0, y = 0;
    uint8_t defence = 0, level = 0, income = 0, style = 0, owner = 0;
    std::vector<std::string> tags;
    bool fixed_fields = false;
};

inline std::vector<uint8_t> scn_city_record(const ScnCity& c) {
    Bytes b;
    b.text(c.name, 16).fill(160 - 16);
    b.u8(c.defence).u8(0).u16(c.x).u16(c.y).u8(c.level).u8(c.income).u8(c.style).u8(c.owner);
    Bytes tags;
    if (c.fixed_fields) {
        for (const auto& t : c.tags) tags.text(t, 9);
    } else {
        for (const auto& t : c.tags) tags.raw(t).u8(0);
        tags.u8(0);
    }
    tags.fill(36 - tags.size());
    b.raw(tags.vec());
    b.fill(208 - b.size());
    return b.vec();
}

// RUIN.DAT (192-byte records) and SITE.DAT (154-byte records): name at 0,
// x at 148, y at 150.
inline std::vector<uint8_t> scn_ruin_record(const std::string& name, uint16_t x, uint16_t y, size_t size = 192) {
    Bytes b;
    b.text(name, 16).fill(148 - 16).u16(x).u16(y);
    b.fill(size - b.size());
    return b.vec();
}
inline std::vector<uint8_t> scn_site_record(const std::string& name, uint16_t x, uint16_t y) {
    return scn_ruin_record(name, x, y, 154);
}

// A placement file: the u16 record count, then the records.
inline std::vector<uint8_t> scn_placement_file(const std::vector<std::vector<uint8_t>>& records) {
    Bytes b;
    b.u16(static_cast<uint32_t>(records.size()));
    for (const auto& r : records) b.raw(r);
    return b.vec();
}

struct ScnSide {
    uint8_t active = 0;
    std::string name, text, first_tag;
    std::array<std::string, 4> tags;
    uint16_t first_word = 0, second_word = 0, third_word = 0;
    std::string second_name;
    std::array<std::string, 20> more_tags;
};

inline std::vector<uint8_t> scn_side_record(const ScnSide& s) {
    Bytes b;
    b.u8(s.active).text(s.name, 32).text(s.text, 128).text(s.first_tag, 9);
    for (const auto& t : s.tags) b.text(t, 9);
    b.u16(s.first_word).fill(2).u16(s.second_word).fill(4).u16(s.third_word).fill(10);
    b.text(s.second_name, 32);
    for (const auto& t : s.more_tags) b.text(t, 9);
    b.fill(12);
    return b.vec();
}

// SIDES.DAT with the given records 1..7 active (bit s of mask) and the
// neutral record.
inline std::vector<uint8_t> sides_file(uint32_t active_mask) {
    Bytes b;
    for (uint32_t i = 0; i < 9; ++i) {
        ScnSide s;
        s.active = (i < 8 && (active_mask >> i) & 1) || i == 8 ? 1 : 0;
        s.name = "Side " + std::to_string(i);
        b.raw(scn_side_record(s));
    }
    return b.vec();
}

inline std::vector<uint8_t> scn_area_file(const std::vector<std::string>& names) {
    Bytes b;
    for (const auto& n : names) b.text(n, 34);
    return b.vec();
}

// TERRAIN.DAT of `size` bytes (508 by default) with the names at 6 + 9i.
inline std::vector<uint8_t> terrain_names(const std::vector<std::pair<uint32_t, std::string>>& names,
                                          size_t size = 508) {
    std::vector<uint8_t> out(size, 0);
    for (const auto& [i, name] : names)
        for (size_t k = 0; k < name.size() && k < 9 && 6 + 9 * i + k < size; ++k)
            out[6 + 9 * i + k] = static_cast<uint8_t>(name[k]);
    return out;
}

// TERRAIN.DAT naming terrains 0 to 3 plains, forest, hills and mountain.
inline std::vector<uint8_t> four_terrain_names() {
    return terrain_names({{0, "plains"}, {1, "forest"}, {2, "hills"}, {3, "mountain"}});
}

// TERRAIN.DAT (508 bytes): terrain sheet names at 6 + 9i, road sheet at 250.
inline std::vector<uint8_t> scn_terrain_file(const std::vector<std::string>& sheets, const std::string& road) {
    std::vector<uint8_t> out(508, 0);
    auto put = [&out](size_t at, const std::string& s) {
        for (size_t i = 0; i < 9 && i < s.size(); ++i) out.at(at + i) = static_cast<uint8_t>(s[i]);
    };
    for (size_t i = 0; i < sheets.size() && i < 23; ++i) put(6 + 9 * i, sheets[i]);
    put(250, road);
    return out;
}

// TERRCOL.DAT (1942 bytes): 8 header bytes, 23 records of 42 u16 words whose
// first seven are a ramp of palette indices, 2 tail bytes.
inline std::vector<uint8_t> scn_terrcol_file(const std::vector<std::array<uint16_t, 7>>& ramps) {
    Bytes b;
    b.text("TERRCOL", 8);
    for (size_t r = 0; r < 23; ++r) {
        for (size_t w = 0; w < 42; ++w) b.u16(r < ramps.size() && w < 7 ? ramps[r][w] : 0);
    }
    b.fill(2);
    return b.vec();
}

// MISC.DAT (348 bytes): ruin sheet names at 14 + 9i, site sheets at 86 + 9i,
// city sheets at 311 + 9i.
inline std::vector<uint8_t> scn_misc_file(const std::vector<std::string>& ruins, const std::vector<std::string>& sites,
                                          const std::vector<std::string>& cities) {
    std::vector<uint8_t> out(348, 0);
    auto put = [&out](size_t at, const std::string& s) {
        for (size_t i = 0; i < 9 && i < s.size(); ++i) out.at(at + i) = static_cast<uint8_t>(s[i]);
    };
    for (size_t i = 0; i < ruins.size() && i < 8; ++i) put(14 + 9 * i, ruins[i]);
    for (size_t i = 0; i < sites.size() && i < 8; ++i) put(86 + 9 * i, sites[i]);
    for (size_t i = 0; i < cities.size() && i < 4; ++i) put(311 + 9 * i, cities[i]);
    return out;
}

// SCENARIO.DAT (375 bytes): u16 map width at 25, height at 27, name at 56.
inline std::vector<uint8_t> scn_scenario_file(uint16_t width, uint16_t height, const std::string& name,
                                              size_t size = 375) {
    Bytes b;
    b.fill(25).u16(width).u16(height).fill(56 - 29).text(name, 32);
    b.fill(size - b.size());
    return b.vec();
}

// An uncompressed 8-bit BMP: 14-byte file header, 40-byte info header,
// 256 palette entries (blue, green, red, 0), rows bottom-up with a stride of
// the width rounded up to 4. palette holds 256 RGB triples.
inline std::vector<uint8_t> scn_bmp8(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                                     const std::vector<uint8_t>& palette) {
    const uint32_t stride = (width + 3) / 4 * 4;
    const uint32_t offset = 14 + 40 + 1024;
    Bytes b;
    b.raw("BM").u32(offset + stride * height).u16(0).u16(0).u32(offset);
    b.u32(40).i32(static_cast<int32_t>(width)).i32(static_cast<int32_t>(height)).u16(1).u16(8).u32(0);
    b.u32(stride * height).u32(2835).u32(2835).u32(256).u32(0);
    for (size_t i = 0; i < 256; ++i) b.u8(palette.at(3 * i + 2)).u8(palette.at(3 * i + 1)).u8(palette.at(3 * i)).u8(0);
    for (uint32_t r = 0; r < height; ++r) {
        uint32_t src = height - 1 - r;
        for (uint32_t c = 0; c < stride; ++c) b.u8(c < width ? pixels.at(static_cast<size_t>(src) * width + c) : 0);
    }
    return b.vec();
}

}  // namespace toskavel_test
