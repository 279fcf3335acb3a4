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
