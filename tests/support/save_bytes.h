// Save files as an earlier version wrote them: a save container with one
// section type left out, read and rebuilt from the container's documented
// layout (header, 42-byte directory entries, sections back to back), each
// kept section's bytes and digest as they were.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace toskavel_test {

inline std::string without_section(const std::string& file, uint16_t type) {
    const auto u16 = [&](size_t at) {
        return uint32_t(uint8_t(file.at(at))) | uint32_t(uint8_t(file.at(at + 1))) << 8;
    };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const uint32_t count = u16(6);
    std::vector<size_t> kept;
    for (size_t e = 0; e < count; ++e)
        if (u16(8 + 42 * e) != type) kept.push_back(e);
    std::string out = file.substr(0, 6);
    out += char(kept.size() & 0xff);
    out += char(kept.size() >> 8);
    uint32_t at = uint32_t(8 + 42 * kept.size());
    std::string body;
    for (const size_t e : kept) {
        const size_t entry = 8 + 42 * e;
        const uint32_t offset = u32(entry + 2), length = u32(entry + 6);
        out += file.substr(entry, 2);
        for (int i = 0; i < 4; ++i) out += char((at >> (8 * i)) & 0xff);
        out += file.substr(entry + 6, 36);
        body += file.substr(offset, length);
        at += length;
    }
    return out + body;
}

}  // namespace toskavel_test
