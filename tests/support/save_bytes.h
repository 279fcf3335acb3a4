// Save files read as bytes from the container's documented layout (header,
// 42-byte directory entries, sections back to back), so that a test does not
// take the reader under test for its reference.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lib/core/sha256.h"

namespace toskavel_test {

// The sections of a save file by type.
inline std::map<int, std::string> sections_of(const std::string& file) {
    std::map<int, std::string> out;
    const auto u = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(file.at(at + static_cast<size_t>(i)));
        return v;
    };
    const uint32_t count = u(6, 2);
    for (uint32_t e = 0; e < count; ++e) {
        const size_t entry = 8 + 42 * static_cast<size_t>(e);
        out[static_cast<int>(u(entry, 2))] = file.substr(u(entry + 2, 4), u(entry + 6, 4));
    }
    return out;
}

// The length of the save that begins at `at` in `bytes` (a file that may
// hold more after it), from its directory: its sections lie back to back
// after the header and the entries, so it ends where the last one ends. 0
// when the directory does not fit in the bytes.
inline size_t save_length(const std::string& bytes, size_t at = 0) {
    const auto u = [&](size_t from, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + from + static_cast<size_t>(i)]);
        return v;
    };
    if (bytes.size() < at + 8) return 0;
    const size_t count = u(6, 2), entries = 8 + 42 * count;
    if (bytes.size() < at + entries) return 0;
    size_t end = entries;
    for (size_t e = 0; e < count; ++e) end = std::max<size_t>(end, size_t{u(8 + 42 * e + 2, 4)} + u(8 + 42 * e + 6, 4));
    return end;
}

// Who sits at each seat of a save, read from its seats section (type 7) as
// it lies on disk: 20 bytes of header with the seat count at byte 5, then
// 112 bytes a seat, its type (0 unused, 1 a person, 2 the computer) and the
// computer's level first. "-" for an unused seat, "P" a person's, "C1" to
// "C3" the computer's, side 0 first; "" for a save without seats.
inline std::string seat_line(const std::string& file) {
    const auto sections = sections_of(file);
    const auto it = sections.find(7);
    if (it == sections.end()) return "";
    const std::string& b = it->second;
    std::string out;
    for (size_t i = 0; i < static_cast<uint8_t>(b.at(5)); ++i) {
        const size_t at = 20 + 112 * i;
        const int type = b.at(at), level = b.at(at + 1);
        out += std::string(i ? " " : "") + (type == 0 ? "-" : type == 1 ? "P" : "C" + std::to_string(level));
    }
    return out;
}

// A save as an earlier version wrote it: one section type left out, each
// kept section's bytes and digest as they were.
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

// The save with its section `type` given as `bytes`, `copies` times, where
// that section stood (at the end when it had none); every section's digest
// made again (SHA-256 of the core library, checked against the standard's
// test vectors on its own).
inline std::string with_section(const std::string& file, uint16_t type, const std::string& bytes, int copies = 1) {
    const auto u = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(file.at(at + static_cast<size_t>(i)));
        return v;
    };
    std::vector<std::pair<uint32_t, std::string>> sections;
    bool placed = false;
    for (uint32_t e = 0; e < u(6, 2); ++e) {
        const size_t entry = 8 + 42 * static_cast<size_t>(e);
        const uint32_t t = u(entry, 2);
        if (t != type) {
            sections.emplace_back(t, file.substr(u(entry + 2, 4), u(entry + 6, 4)));
            continue;
        }
        for (int c = 0; c < copies && !placed; ++c) sections.emplace_back(t, bytes);
        placed = true;
    }
    for (int c = 0; c < copies && !placed; ++c) sections.emplace_back(type, bytes);
    const auto le = [](std::string& out, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out += char((v >> (8 * i)) & 0xff);
    };
    std::string out = file.substr(0, 6), body;
    le(out, uint32_t(sections.size()), 2);
    uint32_t at = uint32_t(8 + 42 * sections.size());
    for (const auto& [t, b] : sections) {
        le(out, t, 2);
        le(out, at, 4);
        le(out, uint32_t(b.size()), 4);
        uint8_t digest[32];
        toskavel_sha256_compute(reinterpret_cast<const uint8_t*>(b.data()), b.size(), digest);
        out.append(reinterpret_cast<const char*>(digest), 32);
        body += b;
        at += uint32_t(b.size());
    }
    return out + body;
}

}  // namespace toskavel_test
