// Builders for campaign fixtures, written field by field from the layouts:
// CAMPAIGN.DAT (506 bytes), the "TKCP" progress section and the qdx archive.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

namespace toskavel_test {

struct CampaignDat {
    std::string id, title;
    uint16_t count = 0;
    std::array<std::string, 10> codes, name_sets, start_texts, end_texts;
    std::string realm;
    uint8_t uninterpreted = 0;  // fills bytes 136..225
};

inline std::vector<uint8_t> campaign_dat(const CampaignDat& c) {
    Bytes b;
    b.text(c.id, 9).text(c.title, 35).u16(c.count);
    for (const auto& s : c.codes) b.text(s, 9);
    b.fill(90, c.uninterpreted);
    for (const auto& s : c.name_sets) b.text(s, 9);
    for (const auto& s : c.start_texts) b.text(s, 9);
    for (const auto& s : c.end_texts) b.text(s, 9);
    b.text(c.realm, 10);
    return b.vec();
}

// The 19-byte progress section.
inline std::vector<uint8_t> tkcp_section(const std::string& id, uint16_t count, uint16_t current,
                                         uint16_t version = 1) {
    Bytes b;
    b.raw("TKCP").u16(version).text(id, 9).u16(count).u16(current);
    return b.vec();
}

struct QdxEntryFixture {
    std::string name;  // as stored, '\' separators
    uint32_t size = 0, offset = 0;
};

// A qdx archive: the 29-byte header, the name, the block, the entry table,
// then `payload` appended (entry offsets are given by the caller).
inline std::vector<uint8_t> qdx_archive(const std::vector<uint8_t>& header, const std::string& name,
                                        const std::vector<uint8_t>& block, const std::vector<QdxEntryFixture>& entries,
                                        const std::vector<uint8_t>& payload = {}) {
    Bytes b;
    for (size_t i = 0; i < 29; ++i) b.u8(i < header.size() ? header[i] : 0);
    b.text(name, 9).u16(static_cast<uint32_t>(block.size())).raw(block);
    b.u16(static_cast<uint32_t>(entries.size()));
    for (const auto& e : entries) b.u16(static_cast<uint32_t>(e.name.size())).raw(e.name).u32(e.size).u32(e.offset);
    b.raw(payload);
    return b.vec();
}

// Length of the qdx prefix before the payload, for placing entry offsets.
inline uint32_t qdx_table_end(size_t block, const std::vector<QdxEntryFixture>& entries) {
    size_t n = 29 + 9 + 2 + block + 2;
    for (const auto& e : entries) n += 2 + e.name.size() + 8;
    return static_cast<uint32_t>(n);
}

}  // namespace toskavel_test
