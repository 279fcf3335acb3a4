// .SPL images built field by field from the record layout, switch sets and
// rules models for the spell and combat tests.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/formats/codepatch.h"
#include "lib/formats/rul.h"
#include "lib/formats/rules.h"
#include "tests/support/bytes.h"

namespace toskavel_test {

struct SplEffect {
    uint16_t kind = 0;
    uint16_t a = 0;
    uint16_t b = 0;
    std::string name;
};

// A 210-byte .SPL image: name (16), description (128), mana cost (u16) and
// four 16-byte effect slots (kind, a, b, 10-character name).
inline std::vector<uint8_t> spl_image(const std::string& name, const std::string& description, uint16_t cost,
                                      std::vector<SplEffect> effects) {
    effects.resize(4);
    Bytes b;
    b.text(name, 16).text(description, 128).u16(cost);
    for (const auto& e : effects) b.u16(e.kind).u16(e.a).u16(e.b).text(e.name, 10);
    return b.vec();
}

// The default switch set with the lines of a switch text applied on top
// ("codepatch.spells=off" and the like).
inline toskavel_codepatch switches_with(const std::string& lines) {
    toskavel_codepatch set;
    toskavel_codepatch_defaults(&set);
    toskavel_codepatch_parse(&set, lines.data(), lines.size(), nullptr);
    return set;
}

// A rules model loaded from .rul text.
inline toskavel_rules rules_from(const std::string& text) {
    toskavel_rul doc;
    int32_t line = 0;
    if (toskavel_rul_parse(text.data(), text.size(), &doc, &line) != 0)
        throw std::runtime_error("bad rules text at line " + std::to_string(line));
    toskavel_rules rules;
    toskavel_rules_load(&doc, &rules);
    toskavel_rul_free(&doc);
    return rules;
}

}  // namespace toskavel_test
