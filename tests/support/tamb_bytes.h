// Builder of TAMB UI resource files ("[TAMB40]"), written field by field
// from the documented layout. Tests and the sample data root use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

namespace toskavel_test {

struct TambFont {
    uint32_t tag = 0, size = 0, id = 0;
    std::string face;
};

// Magic, version, font count, entry size 40, directory bytes, then the font
// directory. Sections are appended by the caller.
inline Bytes tamb_header(uint32_t version, const std::vector<TambFont>& fonts) {
    Bytes b;
    b.text("[TAMB40]", 8).u32(version).fill(4).u32(static_cast<uint32_t>(fonts.size())).u32(40);
    b.u32(static_cast<uint32_t>(fonts.size() * 40)).fill(12);
    for (const auto& f : fonts) b.u32(f.tag).fill(20).u32(f.size).u32(f.id).text(f.face, 8);
    return b;
}

// One section: record size, byte count, the records, then `gap` bytes (12
// between sections; 0 when the section ends the file).
inline Bytes& tamb_section(Bytes& b, uint32_t rec_size, const std::vector<uint8_t>& records, size_t gap = 12,
                           uint8_t gap_byte = 0) {
    b.u32(rec_size).u32(static_cast<uint32_t>(records.size())).raw(records).fill(gap, gap_byte);
    return b;
}

// An empty section: header {0, 0} and its 12 following bytes.
inline Bytes& tamb_empty_section(Bytes& b) { return b.u32(0).u32(0).fill(12); }

// Fixed-size records made of a leading text and NUL padding.
inline std::vector<uint8_t> tamb_text_records(const std::vector<std::string>& texts, size_t rec_size) {
    Bytes r;
    for (const auto& t : texts) r.text(t, rec_size);
    return r.vec();
}

}  // namespace toskavel_test

namespace toskavel_test {

// UI resources: screen sections hold node records (44 bytes, 24 for the
// bitmap class 17) each followed by its payload; section 2 holds 32-byte
// bitmap records, section 4 32-byte screen geometry records.
struct TambNode {
    uint32_t cls = 0, id = 0;
    int32_t x = 0, y = 0;
    uint32_t w = 0, h = 0;          // words 5 and 6 (class 17: word 5 is the bitmap index)
    uint32_t font = 0;              // word 8
    uint32_t alt_w = 0, alt_h = 0;  // words 9 and 10 (classes 18 and 19: word 9 is the alignment)
    std::vector<uint8_t> payload;
};

inline Bytes& tamb_node(Bytes& b, const TambNode& n) {
    b.u32(n.cls).u32(n.id).i32(n.x).i32(n.y).u32(0).u32(n.w);
    if (n.cls != 17) b.u32(n.h).u32(0).u32(n.font).u32(n.alt_w).u32(n.alt_h);
    return b.raw(n.payload);
}

inline std::vector<uint8_t> tamb_nodes(const std::vector<TambNode>& nodes) {
    Bytes b;
    for (const auto& n : nodes) tamb_node(b, n);
    return b.vec();
}

struct TambGeometry {
    uint32_t screen = 0, w = 0, h = 0, x = 0, y = 0;
};

// Geometry records; record 0 is a blank the screen model never matches.
inline std::vector<uint8_t> tamb_geometry_records(const std::vector<TambGeometry>& geos) {
    Bytes b;
    b.fill(32);
    for (const auto& g : geos) b.fill(8).u32(g.screen).u32(g.w).u32(g.h).u32(g.x).u32(g.y).fill(4);
    return b.vec();
}

struct TambBitmap {
    uint32_t w = 0, h = 0;
};

inline std::vector<uint8_t> tamb_bitmap_records(const std::vector<TambBitmap>& bitmaps) {
    Bytes b;
    for (const auto& m : bitmaps) b.text("picts\\x.pcx", 16).u32(m.w).u32(m.h).fill(8);
    return b.vec();
}

// A whole UI resource: sections 0 to 4 (names, widgets, bitmaps, strings,
// geometry; none of them a single record, so none is taken for a screen),
// then the screens, each one record holding its node bytes (an empty one an
// empty section), then a closing two-record section so that an empty screen
// is never the last section.
struct TambUi {
    std::vector<TambBitmap> bitmaps;
    std::vector<TambGeometry> geometry;
    std::vector<std::vector<uint8_t>> screens;

    Bytes bytes() const {
        Bytes b = tamb_header(40, {{0x544E4F46, 12, 1, "Serif"}});
        tamb_section(b, 16, tamb_text_records({"dlg_Main", "dlg_Setup"}, 16));
        tamb_section(b, 8, std::vector<uint8_t>(16, 'w'));
        std::vector<TambBitmap> bm = bitmaps;
        while (bm.size() < 2) bm.push_back({});
        tamb_section(b, 32, tamb_bitmap_records(bm));
        tamb_section(b, 8, std::vector<uint8_t>(16, 's'));
        std::vector<TambGeometry> geo = geometry;
        if (geo.empty()) geo.push_back({});  // two records at least
        tamb_section(b, 32, tamb_geometry_records(geo));
        for (const auto& s : screens) {
            if (s.empty())
                tamb_empty_section(b);
            else
                tamb_section(b, static_cast<uint32_t>(s.size()), s);
        }
        tamb_section(b, 4, std::vector<uint8_t>(8, 'e'), 0);
        return b;
    }
};

}  // namespace toskavel_test
