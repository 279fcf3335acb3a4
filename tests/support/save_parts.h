// Two save files compared part by part, read from the container's
// documented layout (tests/support/save_bytes.h) and the game blob's, so
// that a failure names where two games went apart: the game's turn and
// treasuries, its random state, fog, cities or stacks, or a section such
// as the seats or the diplomacy.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/save_bytes.h"

namespace toskavel_test {

// The save file's parts as this system's own words name them. The game
// blob is told apart further: its head (turn, side, treasuries), the
// random generator's state, the fog planes and the rest (cities, stacks).
inline const char* section_name(int type) {
    switch (type) {
    case 1: return "game";
    case 2: return "switches";
    case 3: return "campaign";
    case 4: return "compact heroes";
    case 5: return "quests";
    case 6: return "diplomacy";
    case 7: return "seats";
    case 8: return "heroes";
    case 9: return "searched ruins";
    case 10: return "scenario name";
    case 11: return "turn";
    case 12: return "starting stacks";
    case 14: return "second scenario name";
    default: return "section";
    }
}

inline uint32_t save_le32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b.at(at + static_cast<size_t>(i)));
    return v;
}

// The game blob's parts in the order it writes them: "TKGS", version,
// side count, turn, current side, eight sides of alive, gold and mana; 32
// bytes of generator state; fog width and height and 16 planes of one bit
// a tile; a count of cities and 102 bytes a city; the stacks.
inline std::vector<std::pair<std::string, std::string>> game_parts(const std::string& blob) {
    constexpr size_t kHead = 16 + 8 * 9, kRng = 32, kCity = 102;
    if (blob.size() < kHead + kRng + 8) return {{"game", blob}};
    const uint64_t tiles = uint64_t{save_le32(blob, kHead + kRng)} * save_le32(blob, kHead + kRng + 4);
    const uint64_t fog_end = kHead + kRng + 8 + 16 * (tiles / 8 + (tiles % 8 != 0));
    if (fog_end + 2 > blob.size()) return {{"game", blob}};
    const uint64_t cities_end = fog_end + 2 + kCity * (save_le32(blob + "  ", fog_end) & 0xffff);
    if (cities_end > blob.size()) return {{"game", blob}};
    return {{"game (turn and treasuries)", blob.substr(0, kHead)},
            {"random state", blob.substr(kHead, kRng)},
            {"fog", blob.substr(kHead + kRng, fog_end - kHead - kRng)},
            {"cities", blob.substr(fog_end, cities_end - fog_end)},
            {"stacks", blob.substr(cities_end)}};
}

inline std::vector<std::pair<std::string, std::string>> parts_of(const std::string& file) {
    std::vector<std::pair<std::string, std::string>> parts;
    if (file.size() < 8) return {{"file", file}};
    for (const auto& [type, bytes] : sections_of(file)) {
        if (type == 1) {
            for (auto& p : game_parts(bytes)) parts.push_back(std::move(p));
            continue;
        }
        parts.emplace_back(section_name(type), bytes);
    }
    return parts;
}

// "" when the files are one; else the first part that differs (or that
// only one has), then every other.
inline std::string save_difference(const std::string& got, const std::string& want) {
    if (got == want) return "";
    std::map<std::string, std::string> a, b;
    std::vector<std::string> order;
    for (auto& [name, bytes] : parts_of(want)) {
        order.push_back(name);
        b[name] = bytes;
    }
    for (auto& [name, bytes] : parts_of(got)) {
        if (!b.count(name)) order.push_back(name);
        a[name] = bytes;
    }
    std::string differing;
    for (const std::string& name : order) {
        if (a.count(name) && b.count(name) && a[name] == b[name]) continue;
        const char* how = !a.count(name) ? " (missing)" : !b.count(name) ? " (extra)" : "";
        differing += (differing.empty() ? "" : ", ") + name + how;
    }
    if (differing.empty()) differing = "the section directory";
    return differing;
}

}  // namespace toskavel_test
