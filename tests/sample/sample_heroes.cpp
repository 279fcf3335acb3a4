// Hero and item records whose class tables, skills and effects the hero and
// item rules read: a paladin with spell-teaching skills, a class known by
// its name alone, and an item whose effect names a spell.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/record_bytes.h"
#include "tests/sample/sample_root.h"

namespace {

using toskavel_test::HerFields;

// One skill slot of a hero record: kind and the two numbers a and b are written as 16-bit values,
// then the name in ten bytes, so each slot takes 16 bytes.
struct Skill {
    uint16_t kind, a, b;
    const char* name;
};

// Builds the hero record with her_bytes, then overwrites its ten skill slots, which sit back to
// back from offset 1020. For example, slot 9 lands at 1020 + 16 * 9 = 1164 and ends at 1180, so
// the image must reach that far.
std::vector<uint8_t> with_skills(const HerFields& f, const std::array<Skill, 10>& skills) {
    std::vector<uint8_t> img = toskavel_test::her_bytes(f);
    for (size_t i = 0; i < skills.size(); ++i) {
        toskavel_test::Bytes s;
        // A null name is written as empty text. A brace list shorter than ten leaves the remaining
        // slots value-initialised, that is, kind 0 with a null name.
        s.u16(skills[i].kind).u16(skills[i].a).u16(skills[i].b).text(skills[i].name ? skills[i].name : "", 10);
        // Copies exactly 16 bytes, the six of the three numbers plus the ten of the name.
        std::memcpy(img.data() + 1020 + 16 * i, s.data(), 16);
    }
    return img;
}

void write_heroes(toskavel_test::SampleRoot& s) {
    HerFields paladin;
    paladin.class_name = "Paladin";
    paladin.class2 = "Paladin";
    paladin.description = "A knight sworn to the temple.";
    paladin.id = "paladin";
    paladin.id_male = "paladinm";
    paladin.id_female = "paladinf";
    paladin.base_hits = 2;
    const char* ranks[10] = {"Squire", "Knight",   "Knight Errant", "Champion",     "Templar",
                             "Warden", "Crusader", "Lord Paladin",  "Holy Avenger", "Saint"};
    const char* ranks_f[10] = {"Squire", "Dame",     "Dame Errant",  "Champion",     "Templar",
                               "Warden", "Crusader", "Lady Paladin", "Holy Avenger", "Saint"};
    for (int l = 0; l < 10; ++l) {
        paladin.titles0[l] = ranks[l];
        paladin.titles1[l] = ranks_f[l];
    }
    paladin.start_points = 2;
    paladin.xp = {0, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120};
    paladin.grants = {1, 1, 2, 2, 2, 3, 3, 3, 4, 0};
    paladin.costs = {1, 1, 2, 2, 0, 3, 2, 2, 3, 4};
    // Slot i is the skill of level i + 1, so HEAL, SMITE and WRATH fall at levels 2, 6 and 10,
    // where the sample's spell files expect them.
    s.write("Hero/Paladin.HER", with_skills(paladin, {{{1, 1, 0, ""},
                                                       {20, 0, 0, "HEAL"},
                                                       {7, 2, 0, ""},
                                                       {14, 1, 0, ""},
                                                       {0, 0, 0, ""},
                                                       {20, 0, 0, "SMITE"},
                                                       {11, 25, 0, ""},
                                                       {31, 1, 0, ""},
                                                       {3, 2, 0, ""},
                                                       {20, 0, 0, "WRATH"}}}));

    // No id: heroes of this class are known by the first nine letters of it.
    HerFields ranger;
    ranger.class_name = "Wanderer of the Marches";
    ranger.description = "At home in every wood.";
    ranger.base_hits = 1;
    for (int l = 0; l < 10; ++l) ranger.titles0[l] = ranger.titles1[l] = "Wanderer";
    ranger.start_points = 1;
    ranger.xp = {30, 60, 120, 240, 480, 960, 1920, 3840, 7680, 0};  // XP needed for the next level
    ranger.grants = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    ranger.costs = {1, 2, 1, 0, 0, 0, 0, 0, 0, 0};
    // Only three skills are given, so slots 3 to 9 are written as kind 0 with empty names.
    s.write("hero/Wanderer.her", with_skills(ranger, {{{7, 3, 0, ""}, {17, 1, 0, ""}, {20, 0, 0, "FARSIGHT"}}}));

    toskavel_test::ItmFields lantern;
    lantern.name = "Lantern of Seeing";
    lantern.description = "Its light shows what lies beyond the hills.";
    lantern.id = "lantern";
    lantern.value = 450;
    lantern.effects[0] = {29, 3, 0, "FARSIGHT"};
    lantern.effects[1] = {8, 1, 0, ""};
    lantern.trailing = 1;
    s.write("Items/Lantern.ITM", toskavel_test::itm_bytes(lantern));
}

// Registers write_heroes under the name "heroes" when the program's static objects are
// initialised.
const toskavel_test::SampleRegistrar reg("heroes", write_heroes);

}  // namespace
