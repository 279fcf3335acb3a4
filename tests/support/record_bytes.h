// Builders of record file images (.flg, .cit, .arm, .itm, .pgs, .her),
// written field by field from the documented layouts. Tests and the sample
// data root use them; the library has no writer for these files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

namespace toskavel_test {

inline std::vector<uint8_t> flg_bytes(const std::string& basename) {
    Bytes b;
    b.text(basename, 9);
    return b.vec();
}

inline std::vector<uint8_t> cit_bytes(const std::array<std::string, 4>& levels) {
    Bytes b;
    for (const auto& l : levels) b.text(l, 20);
    return b.vec();
}

struct ArmFields {
    std::string name, description, id;
    std::array<uint8_t, 7> stats{};
    std::string type;
    std::array<std::string, 4> abilities;
    std::string placement;
    uint16_t cost = 0;
    uint8_t filler = 0;  // value of the bytes that are not interpreted
};

inline std::vector<uint8_t> arm_bytes(const ArmFields& f) {
    Bytes b;
    b.text(f.name, 16).text(f.description, 128).text(f.id, 9);
    for (uint8_t s : f.stats) b.u8(s);
    b.text(f.type, 18);
    for (const auto& a : f.abilities) b.text(a, 9);
    b.text(f.placement, 9).fill(3, f.filler).u16(f.cost).fill(24, f.filler);
    return b.vec();  // 252 bytes
}

// The sample data root's Archers record with another strength (7) and
// moves (3): a record of the same name that holds otherwise.
inline std::vector<uint8_t> other_archers_bytes() {
    ArmFields f;
    f.name = "Archers";
    f.id = "archer";
    f.description = "Bowmen from the eastern woods.";
    f.stats = {0, 7, 10, 3, 2, 0, 0};
    f.type = "Infantry";
    f.abilities = {"ranged", "forest", "", ""};
    f.placement = "Forest";
    f.cost = 80;
    return arm_bytes(f);
}

// An army record named to sort before every army record of the sample
// data root: a root with it beside them numbers every army kind anew.
inline std::vector<uint8_t> aardvarks_bytes() {
    ArmFields f;
    f.name = "Aardvarks";
    f.id = "aardvark";
    f.stats = {0, 1, 1, 1, 1, 0, 0};
    return arm_bytes(f);
}

struct ItmFields {
    std::string name, description, id;
    uint16_t value = 0;
    // Two effect slots: u16 kind, u16 a, u16 b, 10-character name.
    struct Effect {
        uint16_t kind = 0, a = 0, b = 0;
        std::string name;
    };
    std::array<Effect, 2> effects;
    size_t trailing = 0;  // 0..2 extra bytes after the effect slots
};

inline std::vector<uint8_t> itm_bytes(const ItmFields& f) {
    Bytes b;
    b.text(f.name, 32).text(f.description, 128).text(f.id, 16).fill(4).u16(f.value).fill(2);
    for (const auto& e : f.effects) b.u16(e.kind).u16(e.a).u16(e.b).text(e.name, 10);
    b.fill(f.trailing);
    return b.vec();  // 216 + trailing bytes
}

inline std::vector<uint8_t> pgs_bytes(const std::array<uint16_t, 7>& header, const std::string& side,
                                      const std::vector<std::string>& units) {
    Bytes b;
    for (uint16_t h : header) b.u16(h);
    b.text(side, 32);
    for (size_t i = 0; i < 20; ++i) b.text(i < units.size() ? units[i] : std::string(), 9);
    b.fill(2);
    return b.vec();  // 228 bytes
}

struct HerFields {
    std::string class_name, class2, description, id, id_male, id_female;
    uint8_t base_hits = 0;
    std::array<std::string, 10> titles0, titles1;
    uint16_t start_points = 0;
    std::array<uint16_t, 10> xp{}, grants{}, costs{};
};

inline std::vector<uint8_t> her_bytes(const HerFields& f) {
    Bytes b;
    b.text(f.class_name, 32).text(f.class2, 32).text(f.description, 128);
    b.text(f.id, 9).text(f.id_male, 9).text(f.id_female, 9).fill(3).u8(f.base_hits);
    b.fill(271 - b.size());
    for (const auto& t : f.titles0) b.text(t, 32);
    b.fill(623 - b.size());
    for (const auto& t : f.titles1) b.text(t, 32);
    b.fill(978 - b.size()).u16(f.start_points);
    for (uint16_t x : f.xp) b.u16(x);
    for (uint16_t g : f.grants) b.u16(g);
    b.fill(10 * 16);  // ten empty skill slots
    for (uint16_t c : f.costs) b.u16(c);
    b.fill(1380 - b.size());
    return b.vec();  // 1380 bytes
}

}  // namespace toskavel_test
