// Hero records with skills, heroes bound to them and switch sets with only
// chosen fixes on, for the tests of what heroes do in a game.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "lib/formats/codepatch.h"
#include "lib/mechanics/hero.h"
#include "lib/formats/records.h"
#include "tests/support/bytes.h"
#include "tests/support/record_bytes.h"

namespace toskavel_test {

struct HeroSkill {
    uint16_t kind = 0, a = 0, b = 0;
    std::string name;
};

// A 1380-byte .her image of a class whose levels begin at 0, 20, 40, 80,
// 160, 320, 640, 1280, 2560 and 5120 XP, with 40 start points, skills that
// cost 1 point each, and the given skills in slots 0.. (the others empty).
inline std::vector<uint8_t> her_with_skills(const std::string& class_name, uint8_t base_hits,
                                            const std::vector<HeroSkill>& skills) {
    HerFields f;
    f.class_name = class_name;
    f.id = class_name.substr(0, 9);
    f.base_hits = base_hits;
    f.start_points = 40;
    f.xp = {0, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120};
    f.costs = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::vector<uint8_t> img = her_bytes(f);
    for (size_t i = 0; i < skills.size() && i < 10; ++i) {
        Bytes s;
        s.u16(skills[i].kind).u16(skills[i].a).u16(skills[i].b).text(skills[i].name, 10);
        std::memcpy(img.data() + 1020 + 16 * i, s.data(), 16);
    }
    return img;
}

inline toskavel_her her_record(const std::vector<uint8_t>& img) {
    toskavel_her her;
    EXPECT_EQ(toskavel_her_read(img.data(), img.size(), &her), TOSKAVEL_OK);
    return her;
}

// A hero bound to the record with that XP and every non-empty skill of the
// record learned.
inline toskavel_hero bound_hero(const char* name, const toskavel_her& her, int64_t xp) {
    toskavel_hero h;
    toskavel_hero_init(&h, name);
    h.xp = xp;
    EXPECT_EQ(toskavel_hero_bind_her(&h, &her), TOSKAVEL_OK);
    for (int32_t level = 1; level <= 10; ++level) {
        const toskavel_effect_slot* skill = toskavel_hero_skill_for_level(&h, level, nullptr);
        if (skill && skill->kind != 0) {
            EXPECT_EQ(toskavel_hero_learn_skill(&h, level), TOSKAVEL_OK) << level;
        }
    }
    return h;
}

// An unbound hero with that XP (levels by 0, 10, 25, 45, 70, 100, ...).
inline toskavel_hero plain_hero(const char* name, int64_t xp) {
    toskavel_hero h;
    toskavel_hero_init(&h, name);
    toskavel_hero_gain_xp(&h, xp);
    return h;
}

// Master switch on and only the groups of the given fixes.
inline toskavel_codepatch only_fixes(std::initializer_list<toskavel_codepatch_fix> fixes) {
    toskavel_codepatch set{};
    set.words[0] = 1;
    for (toskavel_codepatch_fix f : fixes) set.words[1 + toskavel_codepatch_fix_group(f)] = 1;
    return set;
}

}  // namespace toskavel_test
