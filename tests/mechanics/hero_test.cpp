/*
 * Tests the hero module against class records built in memory. It covers initialisation, the fixed
 * and per-class level tables, binding and rebinding to a .her record, experience gain and its
 * point grants, skill learning and the spells it teaches, active effects under the code-patch
 * switches, combat bonus, the record-only helpers, the stem rule and the invariant check.
 * paladin() is the common class: her_image lays its skills into the builder's image, record_of
 * reads that image, and bound_hero binds a fresh hero with preset XP. Refusals are checked with
 * same(), a byte comparison of the whole hero, so a refused call must leave every byte as it was.
 */
#include "lib/mechanics/hero.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "lib/formats/codepatch.h"
#include "lib/formats/records.h"
#include "lib/formats/rules.h"
#include "lib/formats/vfs.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/sample/sample_root.h"
#include "tests/support/record_bytes.h"

using toskavel_test::her_bytes;
using toskavel_test::HerFields;

namespace {

struct Skill {
    uint16_t kind = 0, a = 0, b = 0;
    std::string name;
};

// A .her image with skills: the record builder's image with the ten skill
// slots (u16 kind, u16 a, u16 b, 10-character name) written at 1020.
std::vector<uint8_t> her_image(const HerFields& f, const std::array<Skill, 10>& skills) {
    std::vector<uint8_t> img = her_bytes(f);
    for (size_t i = 0; i < 10; ++i) {
        toskavel_test::Bytes s;
        s.u16(skills[i].kind).u16(skills[i].a).u16(skills[i].b).text(skills[i].name, 10);
        // Slot i starts at 1020 + 16i, so the ten slots end at 1180, inside the 1200 bytes that
        // binding needs.
        std::memcpy(img.data() + 1020 + 16 * i, s.data(), 16);
    }
    return img;
}

// A class whose table lists where each level begins: 0, 20, 40, 80, 160,
// 320, 640, 1280, 2560, 5120; grants of 1..9 points for levels 2..10.
struct Class {
    HerFields f;
    std::array<Skill, 10> skills;
};

// Skill 5 is empty at cost 0. Level l grants grants[l - 2], so the 99 in the last entry is never
// granted by any level from 1 to 10.
Class paladin() {
    Class c;
    c.f.class_name = "Paladin";
    c.f.class2 = "Paladin";
    c.f.description = "A knight of the temple.";
    c.f.id = "PALADIN";
    c.f.base_hits = 2;
    for (int l = 0; l < 10; ++l) {
        c.f.titles0[l] = "Squire " + std::to_string(l + 1);
        c.f.titles1[l] = "Dame " + std::to_string(l + 1);
    }
    c.f.start_points = 2;
    c.f.xp = {0, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120};
    c.f.grants = {1, 2, 3, 4, 5, 6, 7, 8, 9, 99};
    c.skills[0] = {1, 1, 0, ""};       // combat bonus
    c.skills[1] = {20, 0, 0, "HEAL"};  // teaches a spell
    c.skills[2] = {7, 2, 0, ""};       // move points
    c.skills[3] = {14, 2, 0, ""};      // hits (skill)
    c.skills[4] = {};                  // nothing at level 5
    c.skills[5] = {20, 0, 0, "SMITE.SPL"};
    c.skills[6] = {11, 50, 0, ""};     // gold per turn
    c.skills[7] = {20, 0, 0, "heal"};  // a spell it may know already
    c.skills[8] = {2, 1, 0, ""};
    c.skills[9] = {3, 1, 0, ""};
    c.f.costs = {1, 1, 2, 2, 0, 3, 1, 1, 4, 4};
    return c;
}

toskavel_her record_of(const Class& c) {
    const std::vector<uint8_t> img = her_image(c.f, c.skills);
    toskavel_her her;
    EXPECT_EQ(toskavel_her_read(img.data(), img.size(), &her), TOSKAVEL_OK);
    return her;
}

// XP is set before binding so that bind computes the level, highest level and points from it.
toskavel_hero bound_hero(const Class& c, int64_t xp = 0) {
    const toskavel_her her = record_of(c);
    toskavel_hero h;
    toskavel_hero_init(&h, "Aldra");
    h.xp = xp;
    EXPECT_EQ(toskavel_hero_bind_her(&h, &her), TOSKAVEL_OK);
    return h;
}

// Compares the whole struct byte by byte, so any changed field shows up, including text past a
// terminator.
bool same(const toskavel_hero& a, const toskavel_hero& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

toskavel_codepatch switches(bool spells_fix) {
    toskavel_codepatch s{};
    toskavel_codepatch_defaults(&s);
    s.words[1 + 4] = spells_fix ? 1 : 0;  // group "spells" holds fix 5
    return s;
}

}  // namespace

TEST(Hero, InitGivesAnUnboundLevelOneHero) {
    toskavel_hero h;
    // Filled with 0x33 first, so every field checked below must have been written by init.
    std::memset(&h, 0x33, sizeof h);
    // 45 characters are cut to the first 32, the limit of the name field.
    toskavel_hero_init(&h, "A name longer than thirty-two characters, cut");
    EXPECT_EQ(std::string(h.name), std::string("A name longer than thirty-two ch"));
    EXPECT_EQ(h.xp, 0);
    EXPECT_EQ(h.level, 1);
    EXPECT_EQ(h.bound, 0u);
    EXPECT_EQ(h.stem[0], 0);
    EXPECT_EQ(h.record_index, -1);
    EXPECT_EQ(h.highest_level, 1);
    EXPECT_EQ(h.inventory.count, 0u);
    EXPECT_TRUE(toskavel_hero_invariants_ok(&h));
    // A null name gives an empty name, and a null hero is ignored.
    toskavel_hero_init(&h, nullptr);
    EXPECT_EQ(h.name[0], 0);
    toskavel_hero_init(nullptr, "x");
}

// The cases give the fixed thresholds: level 2 from 10 XP, then 25, 45, 70, 100, 140, 190, 250,
// and 320 for level 10. Anything below 10, negatives included, is level 1.
TEST(Hero, LevelByTheFixedTable) {
    const struct {
        int64_t xp;
        int32_t level;
    } cases[] = {{std::numeric_limits<int64_t>::min(), 1},
                 {-5, 1},
                 {0, 1},
                 {9, 1},
                 {10, 2},
                 {24, 2},
                 {25, 3},
                 {44, 3},
                 {45, 4},
                 {70, 5},
                 {100, 6},
                 {139, 6},
                 {140, 7},
                 {190, 8},
                 {250, 9},
                 {319, 9},
                 {320, 10},
                 {10000, 10},
                 {std::numeric_limits<int64_t>::max(), 10}};
    for (const auto& c : cases) EXPECT_EQ(toskavel_hero_level_for_xp(c.xp), c.level) << c.xp;
}

// As the cases show, a table whose first entry is 0 lists where levels 1..10 start, while with a
// nonzero first entry, entry i is where level i + 2 begins. The first 0 after the first entry ends
// the table. For example, gap reaches level 2 at 5 XP and ignores the 7 and 8 after its 0.
TEST(Hero, LevelByAClassTable) {
    const uint16_t starts[10] = {0, 100, 300, 0, 0, 0, 0, 0, 0, 0};
    const uint16_t needs[10] = {100, 300, 0, 0, 0, 0, 0, 0, 0, 0};
    const uint16_t full_starts[10] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    const uint16_t full_needs[10] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    const uint16_t gap[10] = {5, 0, 7, 8, 0, 0, 0, 0, 0, 0};
    const struct {
        const uint16_t* table;
        int64_t xp;
        int32_t level;
    } cases[] = {
        {starts, 0, 1},       {starts, 99, 1},      {starts, 100, 2},      {starts, 299, 2},     {starts, 300, 3},
        {starts, 1000000, 3}, {needs, 99, 1},       {needs, 100, 2},       {needs, 299, 2},      {needs, 300, 3},
        {needs, 1000000, 3},  {full_starts, 89, 9}, {full_starts, 90, 10}, {full_needs, 95, 10}, {full_needs, 1000, 10},
        {full_needs, 9, 1},   {gap, 100, 2},        {nullptr, 500, 1},     {starts, -1, 1},      {needs, 0, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(toskavel_hero_level_for_her_xp(c.table, c.xp), c.level) << c.xp;
}

// 50 XP lies in 40..79, level 3 of the paladin table.
TEST(Hero, BindKeepsTheExperience) {
    const Class c = paladin();
    const toskavel_hero h = bound_hero(c, 50);
    EXPECT_EQ(h.bound, 1u);
    EXPECT_STREQ(h.name, "Aldra");
    EXPECT_STREQ(h.stem, "PALADIN");
    EXPECT_EQ(h.record_index, -1);
    EXPECT_EQ(h.xp, 50);
    EXPECT_EQ(h.level, 3);
    EXPECT_EQ(h.highest_level, 3);
    EXPECT_EQ(h.ability_points, 2 + 1 + 2) << "start points and the grants of levels 2 and 3";
    EXPECT_EQ(h.learned_count, 0u);
    EXPECT_EQ(h.spell_count, 0u);
    // Any nonzero second argument picks the second title row, so -3 also gives Dame. Levels
    // outside 1..10 and a null hero give null.
    EXPECT_STREQ(toskavel_hero_title_for_level(&h, 1, 0), "Squire 1");
    EXPECT_STREQ(toskavel_hero_title_for_level(&h, 10, 1), "Dame 10");
    EXPECT_STREQ(toskavel_hero_title_for_level(&h, 4, -3), "Dame 4");
    EXPECT_EQ(toskavel_hero_title_for_level(&h, 0, 0), nullptr);
    EXPECT_EQ(toskavel_hero_title_for_level(&h, 11, 0), nullptr);
    EXPECT_EQ(toskavel_hero_title_for_level(nullptr, 1, 0), nullptr);
    EXPECT_EQ(h.skills[1].kind, 20);
    EXPECT_STREQ(h.skills[1].name, "HEAL");
    EXPECT_EQ(h.skill_costs[5], 3);
    EXPECT_TRUE(toskavel_hero_invariants_ok(&h));
}

TEST(Hero, BindTakesStemAndNameFromTheClassWhenNeeded) {
    Class c = paladin();
    // With no id, the stem is the first nine characters of the class name, and an empty hero name
    // is replaced by the class name.
    c.f.id = "";
    c.f.class_name = "Swordmaster of Vell";
    c.f.titles0[0] = std::string(32, 'T');  // fills its field without a NUL
    const toskavel_her her = record_of(c);
    toskavel_hero h;
    toskavel_hero_init(&h, "");
    ASSERT_EQ(toskavel_hero_bind_her(&h, &her), TOSKAVEL_OK);
    EXPECT_STREQ(h.stem, "Swordmast");
    EXPECT_STREQ(h.name, "Swordmaster of Vell");
    // The title field keeps all 32 characters when the record gives no terminator.
    EXPECT_EQ(std::string(h.titles[0][0]), std::string(32, 'T'));

    toskavel_hero from{};
    // from_her starts a hero at level 1 with the start points, named after the class.
    ASSERT_EQ(toskavel_hero_from_her(&her, &from), TOSKAVEL_OK);
    EXPECT_STREQ(from.name, "Swordmaster of Vell");
    EXPECT_EQ(from.level, 1);
    EXPECT_EQ(from.ability_points, 2);
    EXPECT_TRUE(toskavel_hero_invariants_ok(&from));
}

TEST(Hero, BindRefusalsChangeNothing) {
    toskavel_her her = record_of(paladin());
    toskavel_hero h;
    toskavel_hero_init(&h, "Keep");
    h.xp = 7;
    const toskavel_hero before = h;
    const struct {
        uint64_t size;
        toskavel_status status;
    } cases[] = {{0, 4}, {1199, 4}, {1381, 3}};
    for (const auto& c : cases) {
        toskavel_her r = her;
        r.size = c.size;
        EXPECT_EQ(toskavel_hero_bind_her(&h, &r), c.status) << c.size;
        EXPECT_TRUE(same(h, before)) << c.size;
    }
    toskavel_her r = her;
    r.size = 1200;
    EXPECT_EQ(toskavel_hero_bind_her(&h, &r), TOSKAVEL_OK) << "the tables end at byte 1200";
    EXPECT_EQ(toskavel_hero_bind_her(nullptr, &her), TOSKAVEL_INVALID);
    // h was rebound by the size-1200 call, so it is restored before the null-record check.
    h = before;
    EXPECT_EQ(toskavel_hero_bind_her(&h, nullptr), TOSKAVEL_INVALID);
    EXPECT_TRUE(same(h, before));
}

TEST(Hero, BindByIndex) {
    Class other = paladin();
    other.f.id = "ROGUE";
    const toskavel_her table[2] = {record_of(paladin()), record_of(other)};
    toskavel_hero h;
    toskavel_hero_init(&h, "x");
    const toskavel_hero before = h;
    // Negative, one past the table, and the largest index are all refused without touching the
    // hero.
    for (const int32_t bad : {-1, 2, std::numeric_limits<int32_t>::max()}) {
        EXPECT_EQ(toskavel_hero_bind_her_index(&h, table, 2, bad), TOSKAVEL_INVALID) << bad;
        EXPECT_TRUE(same(h, before));
    }
    EXPECT_EQ(toskavel_hero_bind_her_index(&h, nullptr, 2, 0), TOSKAVEL_INVALID);
    // Binding by index stores the index, whereas bind_her alone leaves it at -1, as
    // BindKeepsTheExperience shows.
    ASSERT_EQ(toskavel_hero_bind_her_index(&h, table, 2, 1), TOSKAVEL_OK);
    EXPECT_EQ(h.record_index, 1);
    EXPECT_STREQ(h.stem, "ROGUE");
    EXPECT_TRUE(toskavel_hero_invariants_ok(&h));
}

TEST(Hero, ReadFromFileBytes) {
    const Class c = paladin();
    std::vector<uint8_t> img = her_image(c.f, c.skills);
    toskavel_hero h;
    // read_her reads and binds in one step and names the hero after the class.
    ASSERT_EQ(toskavel_hero_read_her(img.data(), img.size(), &h), TOSKAVEL_OK);
    EXPECT_STREQ(h.name, "Paladin");
    EXPECT_EQ(h.bound, 1u);
    const struct {
        size_t size;
        toskavel_status status;
    } cases[] = {{1379, 4}, {1381, 3}, {0, 4}};
    for (const auto& cs : cases) {
        std::vector<uint8_t> b = img;
        b.resize(cs.size, 0);
        // Filled with 0x44, so the check below proves that a failed read zeroes the whole output.
        std::memset(&h, 0x44, sizeof h);
        EXPECT_EQ(toskavel_hero_read_her(b.data(), b.size(), &h), cs.status) << cs.size;
        EXPECT_TRUE(same(h, toskavel_hero{})) << "out is cleared, size " << cs.size;
    }
    EXPECT_EQ(toskavel_hero_read_her(nullptr, 1380, &h), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_hero_read_her(img.data(), img.size(), nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_hero_from_her(nullptr, &h), TOSKAVEL_INVALID);
}

TEST(Hero, GainingGrantsEveryLevelPassed) {
    const Class c = paladin();
    toskavel_hero h = bound_hero(c);
    ASSERT_EQ(h.level, 1);
    ASSERT_EQ(h.ability_points, 2);
    // 100 XP reaches level 4 (80..159): levels 2, 3 and 4 grant 1 + 2 + 3.
    EXPECT_EQ(toskavel_hero_gain_xp(&h, 100), 3u);
    EXPECT_EQ(h.level, 4);
    EXPECT_EQ(h.highest_level, 4);
    EXPECT_EQ(h.ability_points, 8);
    EXPECT_TRUE(toskavel_hero_invariants_ok(&h));

    // Losing XP lowers the level, keeps the highest level and the points.
    EXPECT_EQ(toskavel_hero_gain_xp(&h, -70), 0u);
    EXPECT_EQ(h.xp, 30);
    EXPECT_EQ(h.level, 2);
    EXPECT_EQ(h.highest_level, 4);
    EXPECT_EQ(h.ability_points, 8);
    EXPECT_TRUE(toskavel_hero_invariants_ok(&h));

    // Regaining up to the highest level grants nothing; passing it grants the new levels only.
    EXPECT_EQ(toskavel_hero_gain_xp(&h, 50), 2u);
    EXPECT_EQ(h.level, 4);
    EXPECT_EQ(h.ability_points, 8);
    // From 80 XP (level 4), adding 100 gives 180, which is level 5. Only level 5's grant of 4 is
    // added, since the highest level was 4.
    EXPECT_EQ(toskavel_hero_gain_xp(&h, 100), 1u);
    EXPECT_EQ(h.level, 5);
    EXPECT_EQ(h.ability_points, 12);
    EXPECT_EQ(h.highest_level, 5);

    EXPECT_EQ(toskavel_hero_gain_xp(&h, -1000000), 0u);
    EXPECT_EQ(h.xp, 0) << "XP never goes below 0";
    EXPECT_EQ(h.level, 1);
    EXPECT_TRUE(toskavel_hero_invariants_ok(&h));
    EXPECT_EQ(toskavel_hero_gain_xp(nullptr, 5), 0u);
}

TEST(Hero, UnboundHeroesFollowTheFixedTable) {
    toskavel_hero h;
    toskavel_hero_init(&h, "Nob");
    // 24 XP is level 2 of the fixed table; one more reaches 25, which is level 3.
    EXPECT_EQ(toskavel_hero_gain_xp(&h, 24), 1u);
    EXPECT_EQ(h.level, 2);
    EXPECT_EQ(toskavel_hero_gain_xp(&h, 1), 1u);
    EXPECT_EQ(h.level, 3);
    // 10025 XP passes levels 4 to 10, seven in all.
    EXPECT_EQ(toskavel_hero_gain_xp(&h, 10000), 7u);
    EXPECT_EQ(h.level, 10);
    EXPECT_EQ(toskavel_hero_gain_xp(&h, -10000), 0u);
    EXPECT_EQ(h.level, 3);
    EXPECT_EQ(h.highest_level, 10);
    // Unbound heroes never receive points, whatever levels they pass.
    EXPECT_EQ(h.ability_points, 0);
    EXPECT_TRUE(toskavel_hero_invariants_ok(&h));
}

TEST(Hero, ExperienceSaturates) {
    const int64_t max = std::numeric_limits<int64_t>::max(), min = std::numeric_limits<int64_t>::min();
    const struct {
        int64_t start, delta, xp;
    } cases[] = {{max - 5, 10, max}, {max, max, max}, {1, min, 0}, {0, min, 0}, {max, min, 0}, {10, -3, 7}};
    for (const auto& c : cases) {
        toskavel_hero h;
        toskavel_hero_init(&h, "x");
        h.xp = c.start;
        h.level = toskavel_hero_level_for_xp(c.start);
        h.highest_level = h.level;
        toskavel_hero_gain_xp(&h, c.delta);
        EXPECT_EQ(h.xp, c.xp) << c.start << " + " << c.delta;
        EXPECT_EQ(h.level, toskavel_hero_level_for_xp(c.xp));
    }
    // A bound hero near the maximum clamps the same way and still passes the invariant check.
    toskavel_hero b = bound_hero(paladin(), max - 1);
    EXPECT_EQ(b.level, 10);
    toskavel_hero_gain_xp(&b, 1000);
    EXPECT_EQ(b.xp, max);
    EXPECT_TRUE(toskavel_hero_invariants_ok(&b));
}

TEST(Hero, ExperienceEventsFromTheRules) {
    toskavel_rules r{};
    // Every slot starts as missing, so only the seven set below supply XP.
    for (toskavel_rule& s : r.slot) s.status = TOSKAVEL_RULE_MISSING;
    const uint32_t first = TOSKAVEL_RULE_XP_FOR_BLESSING;
    // Event e reads rule slot first + e, worth 10 × (e + 1) XP, so event 3 gives 40.
    for (uint32_t e = 0; e < 7; ++e)
        r.slot[first + e] = toskavel_rule{TOSKAVEL_RULE_INTEGER, TOSKAVEL_RULE_OK, 10 * (e + 1), 0, 0};
    // XPForSearching is missing.
    const struct {
        uint32_t event;
        int64_t xp;
    } cases[] = {{0, 10}, {1, 20}, {2, 30}, {3, 40}, {4, 50}, {5, 60}, {6, 70}, {7, 0}, {8, 0}};
    // Event 7 reads the missing XPForSearching slot and event 8 lies past the events. Both of
    // these, and a null rule set, give 0.
    for (const auto& c : cases) {
        EXPECT_EQ(toskavel_hero_xp_for_event(&r, c.event), c.xp) << c.event;
        EXPECT_EQ(toskavel_hero_xp_for_event(nullptr, c.event), 0);
    }
    // A rule of the wrong shape also gives 0.
    r.slot[TOSKAVEL_RULE_XP_FOR_DEFENCE].status = TOSKAVEL_RULE_WRONG_SHAPE;
    EXPECT_EQ(toskavel_hero_xp_for_event(&r, TOSKAVEL_XP_DEFENCE), 0);

    toskavel_hero h;
    toskavel_hero_init(&h, "x");
    EXPECT_EQ(toskavel_hero_award(&h, &r, TOSKAVEL_XP_HARD_QUEST), 2u);  // 40 XP: level 3
    EXPECT_EQ(h.xp, 40);
    // Searching is worth 0 here, so neither XP nor level changes.
    EXPECT_EQ(toskavel_hero_award(&h, &r, TOSKAVEL_XP_SEARCHING), 0u);
    EXPECT_EQ(h.xp, 40);
}

TEST(Hero, LearningSkills) {
    const Class c = paladin();
    Class costly = paladin();
    costly.f.costs[0] = 5;
    Class empty_second = paladin();
    empty_second.skills[1] = {};
    const struct {
        const char* what;
        const Class* cls;
        std::vector<int32_t> learn_first;
        int32_t level;
        toskavel_status status;
    } cases[] = {
        {"first skill", &c, {}, 1, 0},
        {"skill 3 before skill 2", &c, {1}, 3, 3},
        {"skill 3 after 1 and 2", &c, {1, 2}, 3, 0},
        {"already learned", &c, {1}, 1, 3},
        {"cost 5", &costly, {}, 1, 3},
        {"an empty skill 2 does not block skill 3", &empty_second, {1}, 3, 0},
        {"an empty skill cannot be learned", &c, {1, 2, 3, 4}, 5, 3},
        {"skill 6 passes over the empty skill 5", &c, {1, 2, 3, 4}, 6, 0},
        {"level 0", &c, {}, 0, 3},
        {"level 11", &c, {}, 11, 3},
    };
    // Skills must be learned in level order; empty skills are passed over and can never be
    // learned. A record whose first cost is 5 is refused even with 47 points, and levels outside
    // 1..10 are refused.
    for (const auto& cs : cases) {
        toskavel_hero h = bound_hero(*cs.cls, 100000);  // level 10: points 2 + 45
        for (int32_t l : cs.learn_first) ASSERT_EQ(toskavel_hero_learn_skill(&h, l), TOSKAVEL_OK) << cs.what;
        const toskavel_hero before = h;
        EXPECT_EQ(toskavel_hero_learn_skill(&h, cs.level), cs.status) << cs.what;
        if (cs.status != TOSKAVEL_OK) {
            // A refusal must leave the hero byte for byte as before.
            EXPECT_TRUE(same(h, before)) << cs.what;
        } else {
            // Success spends exactly the cost of that level's skill.
            EXPECT_EQ(h.ability_points, before.ability_points - cs.cls->f.costs[cs.level - 1]) << cs.what;
            EXPECT_TRUE(toskavel_hero_skill_learned(&h, cs.level)) << cs.what;
            EXPECT_EQ(h.learned_count, before.learned_count + 1) << cs.what;
        }
        EXPECT_TRUE(toskavel_hero_invariants_ok(&h)) << cs.what;
    }
}

TEST(Hero, LearningNeedsPointsAndABoundHero) {
    toskavel_hero h = bound_hero(paladin());  // level 1: 2 points
    ASSERT_EQ(toskavel_hero_learn_skill(&h, 1), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_hero_learn_skill(&h, 2), TOSKAVEL_OK);
    EXPECT_EQ(h.ability_points, 0);
    EXPECT_EQ(toskavel_hero_learn_skill(&h, 3), TOSKAVEL_INVALID) << "skill 3 costs 2";
    EXPECT_EQ(toskavel_hero_ap(&h), 0);

    toskavel_hero u;
    toskavel_hero_init(&u, "u");
    u.ability_points = 99;  // not read for an unbound hero
    // Learning needs a bound hero, and ap reads 0 for an unbound one whatever the field holds.
    EXPECT_EQ(toskavel_hero_learn_skill(&u, 1), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_hero_ap(&u), 0);
    EXPECT_EQ(toskavel_hero_learn_skill(nullptr, 1), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_hero_skill_learned(&u, 1), 0);
}

TEST(Hero, SpellsLearnedThroughSkills) {
    toskavel_hero h = bound_hero(paladin(), 100000);
    // Level 10 with 47 points. Skill 5 is empty and skipped, and skill 8 teaches "heal".
    for (int32_t l : {1, 2, 3, 4, 6, 7, 8}) ASSERT_EQ(toskavel_hero_learn_skill(&h, l), TOSKAVEL_OK) << l;
    // HEAL (skill 2), SMITE (skill 6); skill 8's "heal" is the same stem and adds nothing.
    ASSERT_EQ(toskavel_hero_spell_count(&h), 2u);
    EXPECT_STREQ(toskavel_hero_spell_at(&h, 0), "HEAL");
    EXPECT_STREQ(toskavel_hero_spell_at(&h, 1), "SMITE.SPL");
    EXPECT_EQ(toskavel_hero_spell_at(&h, 2), nullptr);
    // Spell lookup ignores letter case, leading blanks and a .SPL ending, but needs the whole
    // stem, so HEA does not match.
    EXPECT_EQ(toskavel_hero_knows_spell(&h, "heal"), 1);
    EXPECT_EQ(toskavel_hero_knows_spell(&h, "  Smite"), 1);
    EXPECT_EQ(toskavel_hero_knows_spell(&h, "smite.spl"), 1);
    EXPECT_EQ(toskavel_hero_knows_spell(&h, "HEA"), 0);
    EXPECT_EQ(toskavel_hero_knows_spell(&h, ""), 0);
    EXPECT_EQ(toskavel_hero_knows_spell(&h, nullptr), 0);
    EXPECT_TRUE(toskavel_hero_invariants_ok(&h));

    const char* names[4] = {"a", "b", "c", "d"};
    const struct {
        int64_t capacity;
        std::vector<std::string> filled;
    } cases[] = {{-1, {"a", "b"}},
                 {std::numeric_limits<int64_t>::min(), {"a", "b"}},
                 {0, {"a", "b"}},
                 {1, {"HEAL", "b"}},
                 {2, {"HEAL", "SMITE.SPL"}},
                 {4, {"HEAL", "SMITE.SPL"}}};
    // A capacity of 0 or below writes nothing; otherwise up to capacity names are written. The
    // return is always the spell count, 2.
    for (const auto& c : cases) {
        const char* out[4] = {names[0], names[1], names[2], names[3]};
        EXPECT_EQ(toskavel_hero_learned_spells(&h, out, c.capacity), 2u) << c.capacity;
        EXPECT_EQ(std::string(out[0]), c.filled[0]) << c.capacity;
        EXPECT_EQ(std::string(out[1]), c.filled[1]) << c.capacity;
        EXPECT_STREQ(out[2], "c") << "nothing past the spell count is written";
    }
    // A null output still reports the count.
    EXPECT_EQ(toskavel_hero_learned_spells(&h, nullptr, 10), 2u);
    EXPECT_EQ(toskavel_hero_learned_spells(nullptr, nullptr, 10), 0u);
}

TEST(Hero, AnEleventhSpellDoesNotFit) {
    toskavel_hero h = bound_hero(paladin(), 100000);
    ASSERT_EQ(toskavel_hero_learn_skill(&h, 1), TOSKAVEL_OK);
    // Ten other spells known already (say from a loaded game).
    for (int i = 0; i < 10; ++i) std::snprintf(h.spells[i], sizeof h.spells[i], "SPELL%d", i);
    h.spell_count = 10;
    const toskavel_hero before = h;
    // A new spell when ten are already known is OVERRUN, and the skill is not learned either.
    EXPECT_EQ(toskavel_hero_learn_skill(&h, 2), TOSKAVEL_OVERRUN);
    EXPECT_TRUE(same(h, before));
    // A spell it knows already is learned without room for a new one.
    std::strcpy(h.spells[9], "heal");
    EXPECT_EQ(toskavel_hero_learn_skill(&h, 2), TOSKAVEL_OK);
    EXPECT_EQ(h.spell_count, 10u);
}

TEST(Hero, SkillAndGrantLookups) {
    const toskavel_hero h = bound_hero(paladin());
    uint16_t cost = 99;
    // Level 6 is slot index 5, SMITE.SPL at cost 3.
    const toskavel_effect_slot* s = toskavel_hero_skill_for_level(&h, 6, &cost);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, 20);
    EXPECT_EQ(cost, 3);
    cost = 99;
    // Out-of-range levels return null and set the cost to 0.
    EXPECT_EQ(toskavel_hero_skill_for_level(&h, 0, &cost), nullptr);
    EXPECT_EQ(cost, 0);
    cost = 99;
    EXPECT_EQ(toskavel_hero_skill_for_level(&h, 11, &cost), nullptr);
    EXPECT_EQ(cost, 0);
    EXPECT_EQ(toskavel_hero_skill_for_level(nullptr, 1, nullptr), nullptr);
    // Level l grants point_grants[l - 2], so level 2 gives 1 and level 10 gives 9. Level 1 and
    // levels outside 1..10 give 0.
    const struct { int32_t level, grant; } grants[] = {{1, 0}, {2, 1}, {5, 4}, {10, 9}, {11, 0}, {0, 0}, {-3, 0}};
    for (const auto& g : grants) EXPECT_EQ(toskavel_hero_ap_grant_for_level(&h, g.level), g.grant) << g.level;
}

TEST(Hero, LearnedSkillsAndActiveEffects) {
    toskavel_hero h = bound_hero(paladin(), 640);  // level 7
    ASSERT_EQ(h.level, 7);
    // Level 7 reaches skills up to 7, and skill 5 is empty.
    for (int32_t l : {1, 2, 3, 4, 6, 7}) ASSERT_EQ(toskavel_hero_learn_skill(&h, l), TOSKAVEL_OK) << l;
    toskavel_effect_slot learned[10]{};
    // The count of six is returned whatever the capacity, even 2 or a null buffer.
    EXPECT_EQ(toskavel_hero_learned_skills(&h, learned, 10), 6u);
    // Entries come in level order, so entry 1 is the HEAL skill.
    EXPECT_EQ(learned[1].kind, 20);
    EXPECT_EQ(toskavel_hero_learned_skills(&h, learned, 2), 6u);
    EXPECT_EQ(toskavel_hero_learned_skills(&h, nullptr, 0), 6u);

    // Active: kinds 1 (a 1), 7 (a 2), 14 (a 2), 11 (a 50). At level 7 the
    // multipliers of the spells fix: "any other" kind 2 (levels 3..7), the
    // hits kind 18 1 (up to level 7); without the fix 2 for levels 6..8.
    const struct {
        bool fix;
        uint16_t a[4];
    } cases[] = {
        {true, {2, 4, 2, 100}},
        {false, {2, 4, 4, 100}},
    };
    for (const auto& c : cases) {
        const toskavel_codepatch sw = switches(c.fix);
        toskavel_effect_slot out[4]{};
        // The spell skills, 2 and 6, are left out, which leaves four effects in level order.
        ASSERT_EQ(toskavel_hero_active_effects(&h, &sw, out, 4), 4u);
        const uint16_t kinds[4] = {1, 7, 14, 11};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(out[i].kind, kinds[i]);
            EXPECT_EQ(out[i].a, c.a[i]) << "kind " << kinds[i] << " fix " << c.fix;
        }
    }
    toskavel_effect_slot one[1]{};
    // Null switches are accepted. With capacity 1 only the first effect is written, but all four
    // are counted.
    EXPECT_EQ(toskavel_hero_active_effects(&h, nullptr, one, 1), 4u);
    EXPECT_EQ(one[0].kind, 1);
    EXPECT_EQ(h.skills[0].a, 1) << "the hero's own skills are not rescaled";

    toskavel_hero u;
    toskavel_hero_init(&u, "u");
    EXPECT_EQ(toskavel_hero_active_effects(&u, nullptr, one, 1), 0u);
    EXPECT_EQ(toskavel_hero_learned_skills(&u, one, 1), 0u);
}

TEST(Hero, CombatBonusAddsLevelAndItems) {
    toskavel_hero h = bound_hero(paladin(), 40);  // level 3
    // At level 3 with nothing carried the bonus is 2.
    EXPECT_EQ(toskavel_hero_combat_bonus(&h), 2);
    h.inventory.items[0].present = 1;
    h.inventory.items[0].combat_bonus = 2;
    h.inventory.items[3].present = 1;
    h.inventory.items[3].combat_bonus = 5;
    // Only slots marked present count: 2 + 2 + 5 = 9.
    EXPECT_EQ(toskavel_hero_combat_bonus(&h), 9);
    h.inventory.items[0].combat_bonus = std::numeric_limits<int64_t>::max();
    // The sum clamps at the int64 maximum.
    EXPECT_EQ(toskavel_hero_combat_bonus(&h), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(toskavel_hero_combat_bonus(nullptr), 0);
}

TEST(Hero, ListSpellsOfARecord) {
    const toskavel_her her = record_of(paladin());
    toskavel_her_spell out[4]{};
    uint64_t count = 99;
    // The paladin's spell skills are slots 1, 5 and 7. Each entry gives the 0-based slot, the
    // level one above it, and the cost.
    EXPECT_EQ(toskavel_her_list_spells(&her, out, 4, &count), TOSKAVEL_OK);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(out[0].skill_index, 1u);
    EXPECT_EQ(out[0].level, 2u);
    EXPECT_EQ(out[0].cost, 1);
    EXPECT_STREQ(out[0].stem, "HEAL");
    EXPECT_STREQ(out[1].stem, "SMITE.SPL");
    EXPECT_EQ(out[2].skill_index, 7u);

    toskavel_her_spell small[2]{};
    // With too small a buffer the result is OVERRUN, the full count is reported, and only capacity
    // entries are written.
    EXPECT_EQ(toskavel_her_list_spells(&her, small, 1, &count), TOSKAVEL_OVERRUN);
    EXPECT_EQ(count, 3u);
    EXPECT_STREQ(small[0].stem, "HEAL");
    EXPECT_EQ(small[1].stem[0], 0) << "nothing beyond the capacity is written";
    // A null buffer with capacity 0 only counts; a null buffer with a nonzero capacity, a null
    // count or a null record is INVALID.
    EXPECT_EQ(toskavel_her_list_spells(&her, nullptr, 0, &count), TOSKAVEL_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(toskavel_her_list_spells(&her, nullptr, 1, &count), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_her_list_spells(&her, out, 4, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_her_list_spells(nullptr, out, 4, &count), TOSKAVEL_INVALID);

    // Two spell skills, capacity 1: one written, count 2, status 5.
    Class two = paladin();
    // Slot 7 becomes a non-spell kind, which leaves two spell skills.
    two.skills[7] = {5, 1, 0, ""};
    const toskavel_her her2 = record_of(two);
    toskavel_her_spell one[1]{};
    EXPECT_EQ(toskavel_her_list_spells(&her2, one, 1, &count), TOSKAVEL_OVERRUN);
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(one[0].stem, "HEAL");
}

TEST(Hero, RecordSkillSlotsMustBeSound) {
    const struct {
        const char* what;
        Skill skill;
        uint16_t cost;
        toskavel_status status;
    } cases[] = {
        {"spell, cost 1", {20, 0, 0, "HEAL"}, 1, 0},
        {"spell, cost 0", {20, 0, 0, "HEAL"}, 0, 3},
        {"spell, cost 5", {20, 0, 0, "HEAL"}, 5, 3},
        {"spell with a", {20, 1, 0, "HEAL"}, 1, 3},
        {"spell without a name", {20, 0, 0, ""}, 1, 3},
        {"spell, name with a leading blank", {20, 0, 0, " HEAL"}, 1, 3},
        {"spell, nine letters", {20, 0, 0, "HEALALLOF"}, 1, 3},
        {"other kind with a name", {3, 1, 0, "HEAL"}, 1, 3},
        {"other kind, cost 0", {3, 1, 0, ""}, 0, 3},
        {"empty slot, any cost", {0, 0, 0, ""}, 9, 0},
        {"empty slot with a name", {0, 0, 0, "X"}, 0, 3},
    };
    // Each case replaces slot 4 and its cost, and list_spells reports whether the skill table is
    // sound. A non-empty slot needs a cost from 1 up to at least 4 (the paladin's cost-4 slots
    // pass, 5 fails). A spell needs a = 0 and a name with no leading blank; HEALALLOF is refused
    // while SMITE.SPL passes. Other kinds carry no name, and an empty slot may have any cost but
    // no name.
    for (const auto& c : cases) {
        Class cls = paladin();
        cls.skills[4] = c.skill;
        cls.f.costs[4] = c.cost;
        const toskavel_her her = record_of(cls);
        uint64_t count = 0;
        EXPECT_EQ(toskavel_her_list_spells(&her, nullptr, 0, &count), c.status) << c.what;
    }
}

TEST(Hero, LearnSlotOfARecord) {
    const toskavel_her her = record_of(paladin());
    int32_t points = 3;
    toskavel_her_skill_pick pick{};
    // learn_slot works on the record alone. No order is checked, since slot 5 is picked with
    // nothing learned, and the cost is taken from the caller's points: 3 - 3 = 0.
    ASSERT_EQ(toskavel_her_learn_slot(&her, 5, &points, &pick), TOSKAVEL_OK);
    EXPECT_EQ(points, 0);
    EXPECT_EQ(pick.skill_index, 5u);
    EXPECT_EQ(pick.grants_spell, 1u);
    EXPECT_EQ(pick.kind, 20);
    EXPECT_EQ(pick.cost, 3);
    EXPECT_STREQ(pick.name, "SMITE.SPL");
    EXPECT_EQ(pick.zero, 0);

    points = 2;
    ASSERT_EQ(toskavel_her_learn_slot(&her, 2, &points, &pick), TOSKAVEL_OK);
    EXPECT_EQ(pick.grants_spell, 0u);
    EXPECT_EQ(pick.kind, 7);
    EXPECT_EQ(pick.a, 2);
    EXPECT_EQ(points, 0);

    const struct {
        const char* what;
        uint32_t index;
        int32_t points;
    } refused[] = {{"index 10", 10, 9}, {"empty skill", 4, 9}, {"too few points", 8, 3}};
    // The refused cases are index 10 past the slots, the empty slot 4, and slot 8 costing 4 with
    // only 3 points. Each must leave the points untouched.
    for (const auto& r : refused) {
        int32_t p = r.points;
        EXPECT_EQ(toskavel_her_learn_slot(&her, r.index, &p, &pick), TOSKAVEL_INVALID) << r.what;
        EXPECT_EQ(p, r.points) << r.what;
    }
    EXPECT_EQ(toskavel_her_learn_slot(&her, 0, nullptr, &pick), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_her_learn_slot(&her, 0, &points, nullptr), TOSKAVEL_INVALID);
    toskavel_her short_her = her;
    short_her.size = 1000;
    points = 9;
    // A 1000-byte record lacks the skill tables.
    EXPECT_EQ(toskavel_her_learn_slot(&short_her, 0, &points, &pick), TOSKAVEL_TRUNCATED);
}

TEST(Hero, DecodeProgression) {
    const toskavel_her her = record_of(paladin());
    toskavel_her_progression p;
    // Decoding copies the tables as stored, including the 99 grant that no level uses.
    ASSERT_EQ(toskavel_her_decode_progression(&her, &p), TOSKAVEL_OK);
    EXPECT_EQ(p.start_points, 2);
    EXPECT_EQ(p.xp_thresholds[9], 5120);
    EXPECT_EQ(p.point_grants[9], 99);
    EXPECT_EQ(p.skills[6].kind, 11);
    EXPECT_EQ(p.skills[6].a, 50);
    EXPECT_EQ(p.skill_costs[8], 4);
    toskavel_her short_her = her;
    short_her.size = 1199;
    // Filled with 0x11 so the check below shows that a failed decode clears the output.
    std::memset(&p, 0x11, sizeof p);
    EXPECT_EQ(toskavel_her_decode_progression(&short_her, &p), TOSKAVEL_TRUNCATED);
    EXPECT_EQ(p.start_points, 0) << "out is cleared";
    EXPECT_EQ(toskavel_her_decode_progression(nullptr, &p), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_her_decode_progression(&her, nullptr), TOSKAVEL_INVALID);
}

// Which hero stems a record answers to. A record with an id is known by its
// id only (a stem made from its class does not match it); one without an id
// by its class, whole when it has at most nine characters, else by its first
// nine; letter case does not count and a ".her" ending is dropped. (A hero's
// stem field holds nine characters, so a ".her" ending only fits on short
// stems.)
TEST(Hero, RecordStemRule) {
    const struct {
        const char* id;
        const char* class_name;
        const char* stem;
        bool matches;
    } cases[] = {
        {"ABC", "Knight", "ABC", true},
        {"ABC", "Knight", "abc", true},
        {"ABC", "Knight", "abc.her", true},
        {"ABC", "Knight", "ABC.HER", true},
        {"ABC", "Knight", "Knight", false},
        {"ABC", "Knight", "knight.her", false},
        {"ABC", "Knight", "AB", false},
        {"ABC", "Knight", "ABCD", false},
        {"", "Swordmaster of", "Swordmast", true},
        {"", "Swordmaster of", "SWORDMAST", true},
        {"", "Swordmaster of", "Swordmas", false},
        {"", "Swordmaster of", "wordmaste", false},
        {"", "Mage", "Mage", true},
        {"", "Mage", "MAGE.HER", true},
        {"", "Mage", "Mag", false},
        {"", "Mage", "Mages", false},
        {"", "Ninechars", "NINECHARS", true},
        {"", "Ninechars", ".her", false},
    };
    for (const auto& c : cases) {
        Class cls = paladin();
        cls.f.id = c.id;
        cls.f.class_name = c.class_name;
        const toskavel_her her = record_of(cls);
        toskavel_hero h = bound_hero(cls, 30);
        // Clears the whole stem field before copying at most nine characters, so nothing of the
        // bound stem remains.
        std::memset(h.stem, 0, sizeof h.stem);
        std::strncpy(h.stem, c.stem, sizeof h.stem - 1);
        // Rebinding to the same record succeeds only when the replaced stem is one the record
        // answers to.
        EXPECT_EQ(toskavel_hero_rebind_her(&h, &her), c.matches ? TOSKAVEL_OK : TOSKAVEL_INVALID)
            << "id '" << c.id << "' class '" << c.class_name << "' stem '" << c.stem << "'";
    }
}

TEST(Hero, RebindKeepsProgressAndTakesNewTables) {
    const Class c = paladin();
    toskavel_hero h = bound_hero(c, 200);  // level 5
    // A record index set by hand must survive the rebind.
    h.record_index = 4;
    for (int32_t l : {1, 2, 3}) ASSERT_EQ(toskavel_hero_learn_skill(&h, l), TOSKAVEL_OK);
    const toskavel_hero before = h;

    Class retitled = c;
    retitled.f.titles0[0] = "Novice";
    retitled.skills[9] = {4, 3, 0, ""};
    const toskavel_her her = record_of(retitled);
    // Titles and skills come from the new record, while XP, level, points, learned skills, spells,
    // index and name stay.
    ASSERT_EQ(toskavel_hero_rebind_her(&h, &her), TOSKAVEL_OK);
    EXPECT_STREQ(toskavel_hero_title_for_level(&h, 1, 0), "Novice");
    EXPECT_EQ(h.skills[9].kind, 4);
    EXPECT_EQ(h.xp, before.xp);
    EXPECT_EQ(h.level, before.level);
    EXPECT_EQ(h.ability_points, before.ability_points);
    EXPECT_EQ(h.learned_count, 3u);
    EXPECT_EQ(h.spell_count, 1u);
    EXPECT_EQ(h.record_index, 4);
    EXPECT_STREQ(h.name, "Aldra");

    // New thresholds that put 200 XP on another level: refused, unchanged.
    Class steeper = c;
    steeper.f.xp = {0, 200, 400, 800, 1600, 3200, 6400, 12800, 25600, 51200};
    const toskavel_her steep = record_of(steeper);
    const toskavel_hero kept = h;
    EXPECT_EQ(toskavel_hero_rebind_her(&h, &steep), TOSKAVEL_INVALID);
    EXPECT_TRUE(same(h, kept));

    // Costs that no longer add up with the points: refused.
    Class dearer = c;
    dearer.f.costs[0] = 2;
    const toskavel_her dear = record_of(dearer);
    EXPECT_EQ(toskavel_hero_rebind_her(&h, &dear), TOSKAVEL_INVALID);
    EXPECT_TRUE(same(h, kept));

    // A record of another class: refused.
    Class other = c;
    other.f.id = "ROGUE";
    const toskavel_her rogue = record_of(other);
    EXPECT_EQ(toskavel_hero_rebind_her(&h, &rogue), TOSKAVEL_INVALID);
    EXPECT_TRUE(same(h, kept));

    // A negative record index becomes -1.
    h.record_index = -7;
    ASSERT_EQ(toskavel_hero_rebind_her(&h, &her), TOSKAVEL_OK);
    EXPECT_EQ(h.record_index, -1);

    toskavel_her short_her = her;
    short_her.size = 5;
    // A record too short for the tables is TRUNCATED.
    EXPECT_EQ(toskavel_hero_rebind_her(&h, &short_her), TOSKAVEL_TRUNCATED);
    EXPECT_EQ(toskavel_hero_rebind_her(nullptr, &her), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_hero_rebind_her(&h, nullptr), TOSKAVEL_INVALID);
}

TEST(Hero, RebindOfARecordWithoutIdOrClass) {
    Class anon = paladin();
    anon.f.id = "";
    anon.f.class_name = "";
    const toskavel_her her = record_of(anon);
    // Binding succeeds even though no id or class leaves the stem empty.
    toskavel_hero h = bound_hero(anon, 30);
    ASSERT_EQ(h.stem[0], 0);
    h.record_index = 2;  // an empty stem needs an index
    EXPECT_EQ(toskavel_hero_rebind_her(&h, &her), TOSKAVEL_OK);
    h.record_index = -1;
    EXPECT_EQ(toskavel_hero_rebind_her(&h, &her), TOSKAVEL_INVALID) << "neither stem nor index";
}

TEST(Hero, Invariants) {
    // Level 10 with skills 1 to 3 learned: 47 - 4 = 43 points, and HEAL as the only spell.
    toskavel_hero good = bound_hero(paladin(), 100000);
    for (int32_t l : {1, 2, 3}) ASSERT_EQ(toskavel_hero_learn_skill(&good, l), TOSKAVEL_OK);
    ASSERT_TRUE(toskavel_hero_invariants_ok(&good));
    using Change = void (*)(toskavel_hero&);
    // Points must equal the start points plus the grants up to the highest level, less the costs
    // of the learned skills. A single extra point breaks that rule.
    const struct {
        const char* what;
        Change change;
    } broken[] = {
        {"negative XP", [](toskavel_hero& h) { h.xp = -1; }},
        {"level 0", [](toskavel_hero& h) { h.level = 0; }},
        {"level not that of the XP", [](toskavel_hero& h) { h.level = 9; }},
        {"bound 2", [](toskavel_hero& h) { h.bound = 2; }},
        {"name unterminated", [](toskavel_hero& h) { std::memset(h.name, 'n', sizeof h.name); }},
        {"stem unterminated", [](toskavel_hero& h) { std::memset(h.stem, 's', sizeof h.stem); }},
        {"record index -2", [](toskavel_hero& h) { h.record_index = -2; }},
        {"no stem and no index", [](toskavel_hero& h) { h.stem[0] = 0; }},
        {"highest level 11", [](toskavel_hero& h) { h.highest_level = 11; }},
        {"highest below level", [](toskavel_hero& h) { h.highest_level = 9; }},
        {"points off by one", [](toskavel_hero& h) { h.ability_points += 1; }},
        {"learned count off", [](toskavel_hero& h) { h.learned_count = 2; }},
        {"learned flag 2", [](toskavel_hero& h) { h.learned[2] = 2; }},
        {"skill learned out of order",
         [](toskavel_hero& h) {
             // Swaps skill 2 (cost 1) for skill 4 (cost 2) and shifts the points by the
             // difference, so only the order rule is broken.
             h.learned[1] = 0;
             h.learned[3] = 1;
             h.ability_points += 1 - 2;
         }},
        {"spell count 11", [](toskavel_hero& h) { h.spell_count = 11; }},
        {"spell past the count", [](toskavel_hero& h) { std::strcpy(h.spells[3], "X"); }},
        {"spell twice",
         [](toskavel_hero& h) {
             // The same stem in another letter case counts as a duplicate.
             std::strcpy(h.spells[1], "heal");
             h.spell_count = 2;
         }},
        {"spell with a leading blank", [](toskavel_hero& h) { std::strcpy(h.spells[0], " HEAL"); }},
        {"spell not a stem", [](toskavel_hero& h) { std::strcpy(h.spells[0], "HE AL"); }},
        {"learned spell skill without its spell", [](toskavel_hero& h) { std::strcpy(h.spells[0], "OTHER"); }},
        {"broken item", [](toskavel_hero& h) { h.inventory.count = 1; }},
    };
    for (const auto& b : broken) {
        toskavel_hero h = good;
        b.change(h);
        EXPECT_FALSE(toskavel_hero_invariants_ok(&h)) << b.what;
    }
    // A legal state beside those: a learned skill's points came from levels since lost.
    toskavel_hero lower = good;
    toskavel_hero_gain_xp(&lower, -100000);
    EXPECT_TRUE(toskavel_hero_invariants_ok(&lower));
    EXPECT_FALSE(toskavel_hero_invariants_ok(nullptr));
}

TEST(Hero, UnboundInvariants) {
    toskavel_hero good;
    toskavel_hero_init(&good, "Nob");
    // 30 XP is level 3 on the fixed table.
    toskavel_hero_gain_xp(&good, 30);
    ASSERT_TRUE(toskavel_hero_invariants_ok(&good));
    using Change = void (*)(toskavel_hero&);
    const struct {
        const char* what;
        Change change;
        bool ok;
    } cases[] = {
        {"index 0", [](toskavel_hero& h) { h.record_index = 0; }, true},
        {"index 1", [](toskavel_hero& h) { h.record_index = 1; }, false},
        {"a stem", [](toskavel_hero& h) { std::strcpy(h.stem, "X"); }, false},
        {"level by a class table", [](toskavel_hero& h) { h.level = 2; }, false},
        {"points", [](toskavel_hero& h) { h.ability_points = 1; }, false},
        {"a learned flag", [](toskavel_hero& h) { h.learned[0] = 1; }, false},
        {"a learned count", [](toskavel_hero& h) { h.learned_count = 1; }, false},
        {"a spell", [](toskavel_hero& h) { std::strcpy(h.spells[0], "HEAL"); }, false},
        {"a spell count", [](toskavel_hero& h) { h.spell_count = 1; }, false},
        {"highest level 2", [](toskavel_hero& h) { h.highest_level = 2; }, false},
        {"highest level 10", [](toskavel_hero& h) { h.highest_level = 10; }, true},
    };
    // An unbound hero allows index -1 or 0 (0 is saved as -1), no stem, the fixed-table level, no
    // points, no learned skills or spells, and any highest level from the current one upward.
    for (const auto& c : cases) {
        toskavel_hero h = good;
        c.change(h);
        EXPECT_EQ(toskavel_hero_invariants_ok(&h), c.ok ? 1 : 0) << c.what;
    }
}

// The sample data root's hero records bind, level and learn as their tables say.
TEST(Hero, SampleRootHeroes) {
    toskavel_test::TempDir dir;
    toskavel_test::write_sample_root(dir / "root", dir / "manifest");
    toskavel_vfs* vfs = nullptr;
    // Opens the generated sample root as the file source for every read below.
    ASSERT_EQ(toskavel_vfs_open(&vfs, (dir / "root").c_str(), nullptr, nullptr), TOSKAVEL_OK);
    const toskavel_vfs_owner owner(vfs);
    const auto read = [&](const char* path, toskavel_hero* out) {
        uint8_t* data = nullptr;
        size_t size = 0;
        toskavel_status st = toskavel_vfs_read_file(vfs, path, &data, &size);
        if (st == TOSKAVEL_OK) st = toskavel_hero_read_her(data, size, out);
        // The caller owns the read buffer and releases it with std::free whether the read and bind
        // succeeded or not.
        std::free(data);
        return st;
    };
    toskavel_hero paladin;
    ASSERT_EQ(read("hero/paladin.her", &paladin), TOSKAVEL_OK);
    EXPECT_STREQ(paladin.name, "Paladin");
    EXPECT_STREQ(paladin.stem, "paladin");
    EXPECT_STREQ(toskavel_hero_title_for_level(&paladin, 8, 1), "Lady Paladin");
    EXPECT_EQ(toskavel_hero_gain_xp(&paladin, 700), 6u);  // 640..1279 is level 7
    // Start points 2 plus the sample record's grants for levels 2 to 7.
    EXPECT_EQ(paladin.ability_points, 2 + 1 + 1 + 2 + 2 + 2 + 3);
    for (int32_t l : {1, 2, 3, 4, 6, 7}) EXPECT_EQ(toskavel_hero_learn_skill(&paladin, l), TOSKAVEL_OK) << l;
    // The six skills cost 11 in all, which leaves 2 points.
    EXPECT_EQ(paladin.ability_points, 13 - 11);
    EXPECT_EQ(toskavel_hero_knows_spell(&paladin, "smite"), 1);
    EXPECT_TRUE(toskavel_hero_invariants_ok(&paladin));

    toskavel_hero wanderer;
    // An upper-case path with a backslash is accepted for the same file tree.
    ASSERT_EQ(read("HERO\\WANDERER.HER", &wanderer), TOSKAVEL_OK);
    // The stem is the first nine characters of the class name, trailing blank included.
    EXPECT_STREQ(wanderer.stem, "Wanderer ");
    EXPECT_EQ(toskavel_hero_gain_xp(&wanderer, 125), 3u);  // 30, 60 and 120 passed
    EXPECT_EQ(toskavel_hero_learn_skill(&wanderer, 3), TOSKAVEL_INVALID) << "skill 2 comes first";
    EXPECT_TRUE(toskavel_hero_invariants_ok(&wanderer));
}
