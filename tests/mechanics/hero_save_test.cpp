/*
 * Checks the hero save section: an 8-byte header ("TKHR", u16 version 1, u16 hero count) followed
 * by one 594-byte record per hero, each ending in four 100-byte item slots from offset 194. Data
 * holds two class records and two item records; aldra is a bound level-3 ranger carrying a sword
 * and an amulet, and wanderer is an unbound hero. save() asks toskavel_heroes_save_size for the
 * length and then writes. load() passes the Data tables, so bound heroes and items are matched
 * against the current records again. The tests read bytes by offset, round-trip them, and corrupt
 * them one field at a time.
 */
#include "lib/mechanics/hero_save.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib/mechanics/item.h"
#include "lib/formats/records.h"
#include "tests/support/bytes.h"
#include "tests/support/record_bytes.h"

namespace {

using toskavel_test::Bytes;
using toskavel_test::HerFields;
using toskavel_test::ItmFields;

// One 16-byte skill slot of a .her record: u16 kind, a and b, then a name of up to ten characters.
struct Skill {
    uint16_t kind = 0, a = 0, b = 0;
    std::string name;
};

// A .her image with its ten skill slots written at 1020.
toskavel_her her_record(const HerFields& f, const std::array<Skill, 10>& skills) {
    std::vector<uint8_t> img = toskavel_test::her_bytes(f);
    for (size_t i = 0; i < 10; ++i) {
        Bytes s;
        s.u16(skills[i].kind).u16(skills[i].a).u16(skills[i].b).text(skills[i].name, 10);
        std::memcpy(img.data() + 1020 + 16 * i, s.data(), 16);
    }
    toskavel_her her;
    EXPECT_EQ(toskavel_her_read(img.data(), img.size(), &her), TOSKAVEL_OK);
    return her;
}

// Levels begin at 0, 20, 40, 80, ...; level 2 grants 1 point, level 3 two.
// Skill 1 (cost 1) is a combat bonus, skill 2 (cost 1) teaches HEAL, skill
// 3 (cost 2) gives move points.
toskavel_her ranger(uint16_t first_cost = 1) {
    HerFields f;
    f.class_name = "Ranger";
    f.id = "RANGER";
    for (int l = 0; l < 10; ++l) {
        f.titles0[l] = "Scout " + std::to_string(l + 1);
        f.titles1[l] = "Warden " + std::to_string(l + 1);
    }
    f.start_points = 2;
    f.xp = {0, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120};
    f.grants = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    f.costs = {first_cost, 1, 2, 0, 0, 0, 0, 0, 0, 0};
    std::array<Skill, 10> skills{};
    skills[0] = {1, 1, 0, ""};
    skills[1] = {20, 0, 0, "HEAL"};
    skills[2] = {7, 2, 0, ""};
    return her_record(f, skills);
}

// A class with no skills. Its id KNIGHT gives a stem that a RANGER hero never matches.
toskavel_her knight() {
    HerFields f;
    f.class_name = "Knight";
    f.id = "KNIGHT";
    f.start_points = 1;
    f.xp = {0, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120};
    f.grants = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    return her_record(f, {});
}

// Builds an item record with the two effect slots e0 and e1 and reads it back. A failed read is
// flagged by the EXPECT, but the record is still returned.
toskavel_itm itm_record(const char* name, const char* id, uint16_t value, ItmFields::Effect e0, ItmFields::Effect e1) {
    ItmFields f;
    f.name = name;
    f.id = id;
    f.value = value;
    f.effects = {e0, e1};
    const std::vector<uint8_t> img = toskavel_test::itm_bytes(f);
    toskavel_itm itm;
    EXPECT_EQ(toskavel_itm_read(img.data(), img.size(), &itm), TOSKAVEL_OK);
    return itm;
}

// The sword's single effect is kind 1 with a as given; sword(5) is the changed record used in
// ChangedDataIsRefused.
toskavel_itm sword(uint16_t a = 2) { return itm_record("Sword of Dawn", "SWORD", 300, {1, a, 0, ""}, {}); }
// The amulet's effect sits in the second slot with the first left empty. The layout test reads it
// at offset 84 of the item slot.
toskavel_itm amulet() { return itm_record("Amulet", "AMULET", 120, {}, {8, 1, 0, ""}); }

// The game data the heroes are saved against.
struct Data {
    std::array<toskavel_her, 2> hers{ranger(), knight()};
    std::array<toskavel_itm, 2> items{sword(), amulet()};
};

// A ranger at level 3 with two learned skills and HEAL, carrying a sword
// bound by index (with a negative combat bonus) and an amulet bound by stem.
toskavel_hero aldra(const Data& d) {
    toskavel_hero h;
    EXPECT_EQ(toskavel_hero_from_her(&d.hers[0], &h), TOSKAVEL_OK);
    std::strcpy(h.name, "Aldra");
    EXPECT_EQ(toskavel_hero_bind_her_index(&h, d.hers.data(), d.hers.size(), 0), TOSKAVEL_OK);
    // On the ranger table 40..79 is level 3, so 50 XP passes levels 2 and 3. The call reports 2
    // and grants 1 + 2 points on top of the two start points.
    EXPECT_EQ(toskavel_hero_gain_xp(&h, 50), 2u);
    EXPECT_EQ(toskavel_hero_learn_skill(&h, 1), TOSKAVEL_OK);
    // Skills 1 and 2 cost 1 each, leaving 3 points, and skill 2 adds HEAL to the spells.
    EXPECT_EQ(toskavel_hero_learn_skill(&h, 2), TOSKAVEL_OK);
    toskavel_item s;
    EXPECT_EQ(toskavel_item_from_itm(&d.items[0], &s), TOSKAVEL_OK);
    // Binding by index gives the sword's slot record index 0. The amulet keeps what from_itm gave
    // it, and the layout test shows it is written with index -1, the binding by stem.
    EXPECT_EQ(toskavel_item_bind_itm(&s, &d.items[0], 0), TOSKAVEL_OK);
    // A combat bonus that differs from the record, so the round trip shows the slot's own value is
    // saved and comes back as -3.
    s.combat_bonus = -3;
    toskavel_item a;
    EXPECT_EQ(toskavel_item_from_itm(&d.items[1], &a), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_item_equip(&h.inventory, &s, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_item_equip(&h.inventory, &a, nullptr), TOSKAVEL_OK);
    EXPECT_TRUE(toskavel_hero_invariants_ok(&h));
    return h;
}

// An unbound hero with record index 0 and 30 experience (level 3 by the
// fixed table).
toskavel_hero wanderer() {
    toskavel_hero h;
    toskavel_hero_init(&h, "Wanderer");
    // Index 0 on an unbound hero passes the invariant check in memory but is written as -1, as
    // WriterLayoutReadIndependently checks.
    h.record_index = 0;
    // 30 XP lies in 25..44, which is level 3 of the fixed table that unbound heroes follow.
    toskavel_hero_gain_xp(&h, 30);
    EXPECT_TRUE(toskavel_hero_invariants_ok(&h));
    return h;
}

std::vector<uint8_t> save(const std::vector<toskavel_hero>& heroes) {
    // A size of 0 means the writer would refuse these heroes. The save call must then return
    // exactly the size it was given room for.
    const uint64_t size = toskavel_heroes_save_size(heroes.data(), static_cast<uint32_t>(heroes.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(toskavel_heroes_save(heroes.data(), static_cast<uint32_t>(heroes.size()), out.data(), out.size()), size);
    return out;
}

toskavel_status load(const std::vector<uint8_t>& s, const Data& d, std::vector<toskavel_hero>& out,
                     uint32_t* count = nullptr) {
    // out.size() is the destination capacity; count, when given, receives the number of heroes
    // loaded.
    return toskavel_heroes_load(s.data(), s.size(), d.hers.data(), d.hers.size(), d.items.data(), d.items.size(),
                                out.data(), static_cast<uint32_t>(out.size()), count);
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    // Reads a little-endian u32. The top byte is cast first so the shift by 24 is done on an
    // unsigned value rather than on a promoted int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

constexpr size_t kHero0 = 8;  // first hero record in a section

TEST(HeroSave, EmptySectionLoadsWithoutADestination) {
    // With no heroes the section is only the header with count 0. Loading it needs neither tables
    // nor a destination, and n starts at 99 to show that the count is written.
    const std::vector<uint8_t> s = save({});
    const Bytes want = Bytes().raw("TKHR").u16(1).u16(0);
    EXPECT_EQ(s, want.vec());
    EXPECT_EQ(toskavel_heroes_validate(s.data(), s.size(), nullptr, 0, nullptr, 0, 0, 0), TOSKAVEL_OK);
    uint32_t n = 99;
    EXPECT_EQ(toskavel_heroes_load(s.data(), s.size(), nullptr, 0, nullptr, 0, nullptr, 0, &n), TOSKAVEL_OK);
    EXPECT_EQ(n, 0u);
}

TEST(HeroSave, DestinationAndCapacity) {
    Data d;
    // One hero with a null destination fails as OVERRUN even with capacity 8, so a capacity gives
    // no room without a buffer.
    const std::vector<uint8_t> one = save({wanderer()});
    EXPECT_EQ(toskavel_heroes_validate(one.data(), one.size(), nullptr, 0, nullptr, 0, 0, 8), TOSKAVEL_OVERRUN);
    EXPECT_EQ(toskavel_heroes_load(one.data(), one.size(), nullptr, 0, nullptr, 0, nullptr, 8, nullptr),
              TOSKAVEL_OVERRUN);
    const std::vector<uint8_t> three = save({wanderer(), wanderer(), wanderer()});
    std::vector<toskavel_hero> two(2);
    // Three heroes into two slots is OVERRUN, not a partial load.
    EXPECT_EQ(load(three, d, two), TOSKAVEL_OVERRUN);
    EXPECT_EQ(toskavel_heroes_validate(three.data(), three.size(), nullptr, 0, nullptr, 0, 1, -1), TOSKAVEL_INVALID);
    std::vector<toskavel_hero> many(3);
    uint32_t n = 0;
    EXPECT_EQ(load(three, d, many, &n), TOSKAVEL_OK);
    EXPECT_EQ(n, 3u);
}

TEST(HeroSave, HeaderAndLengthChecks) {
    Data d;
    const std::vector<uint8_t> good = save({wanderer()});
    // 8 header bytes plus one 594-byte hero record.
    ASSERT_EQ(good.size(), 8u + 594u);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        toskavel_status want;
    };
    auto with = [&](size_t at, uint8_t v) {
        std::vector<uint8_t> b = good;
        b[at] = v;
        return b;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    // The cases fix the order of checks. Under 4 bytes is TRUNCATED even with a bad magic, while a
    // bad 4-byte magic is INVALID before the header is complete. Version 0 is INVALID and higher
    // versions are UNSUPPORTED. Setting byte 5 or byte 7 makes the version or the count read 257.
    // A count over 256 is INVALID, more heroes than the bytes hold is TRUNCATED, and trailing
    // bytes are INVALID.
    const Case cases[] = {
        {"3 bytes", cut(3), TOSKAVEL_TRUNCATED},
        {"magic only", cut(4), TOSKAVEL_TRUNCATED},
        {"7 bytes", cut(7), TOSKAVEL_TRUNCATED},
        {"header only", cut(8), TOSKAVEL_TRUNCATED},
        {"one byte short", cut(good.size() - 1), TOSKAVEL_TRUNCATED},
        {"one byte more", longer, TOSKAVEL_INVALID},
        {"magic", with(0, 'X'), TOSKAVEL_INVALID},
        {"bad magic, 3 bytes", std::vector<uint8_t>{'X', 'K', 'H'}, TOSKAVEL_TRUNCATED},
        {"bad magic, 5 bytes", std::vector<uint8_t>{'X', 'K', 'H', 'R', 1}, TOSKAVEL_INVALID},
        {"version 0", with(4, 0), TOSKAVEL_INVALID},
        {"version 2", with(4, 2), TOSKAVEL_UNSUPPORTED},
        {"version 257", with(5, 1), TOSKAVEL_UNSUPPORTED},
        {"count 257", with(7, 1), TOSKAVEL_INVALID},
        {"count 2", with(6, 2), TOSKAVEL_TRUNCATED},
        {"count 0 with a record", with(6, 0), TOSKAVEL_INVALID},
    };
    for (const Case& c : cases) {
        // Capacity 4, so no case fails for lack of room.
        std::vector<toskavel_hero> out(4);
        EXPECT_EQ(load(c.bytes, d, out), c.want) << c.what;
    }
    std::vector<toskavel_hero> out(1);
    // A null buffer is INVALID even with a size that could hold a header.
    EXPECT_EQ(toskavel_heroes_load(nullptr, 8, nullptr, 0, nullptr, 0, out.data(), 1, nullptr), TOSKAVEL_INVALID);
}

TEST(HeroSave, WriterLayoutReadIndependently) {
    Data d;
    const std::vector<uint8_t> s = save({aldra(d), wanderer()});
    ASSERT_EQ(s.size(), 8u + 2 * 594u);
    // Hero record offsets: name 0, stem 33, bound flag 43, record index 44, XP as two u32 halves
    // at 48 and 52, level 56, points 60, highest level 64, learned count 68 with one flag per
    // level from 69, spell count 79, spells from 80, item count 190, item slots from 194.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s[kHero0])), "Aldra");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s[kHero0 + 33])), "RANGER");
    EXPECT_EQ(s[kHero0 + 43], 1);                         // bound
    EXPECT_EQ(le32(s, kHero0 + 44), 0u);                  // record index
    EXPECT_EQ(le32(s, kHero0 + 48), 50u);                 // XP low
    EXPECT_EQ(le32(s, kHero0 + 52), 0u);                  // XP high
    EXPECT_EQ(le32(s, kHero0 + 56), 3u);                  // level
    EXPECT_EQ(le32(s, kHero0 + 60), 2u + 1 + 2 - 1 - 1);  // points
    EXPECT_EQ(le32(s, kHero0 + 64), 3u);                  // highest level
    EXPECT_EQ(s[kHero0 + 68], 2);                         // learned count
    EXPECT_EQ(s[kHero0 + 69], 1);
    EXPECT_EQ(s[kHero0 + 70], 1);
    EXPECT_EQ(s[kHero0 + 79], 1);  // spell count
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s[kHero0 + 80])), "HEAL");
    EXPECT_EQ(le32(s, kHero0 + 190), 2u);  // items
    const size_t slot0 = kHero0 + 194, slot1 = slot0 + 100, slot2 = slot1 + 100;
    // Item slot offsets: present 0, bound 1, effect count 2, record index 4, name 8, stem 41, u16
    // value 58, 64-bit combat bonus 60, and 16-byte effects from 68.
    EXPECT_EQ(s[slot0], 1);
    EXPECT_EQ(s[slot0 + 1], 1);
    EXPECT_EQ(s[slot0 + 2], 1);
    EXPECT_EQ(le32(s, slot0 + 4), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s[slot0 + 8])), "Sword of Dawn");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s[slot0 + 41])), "SWORD");
    EXPECT_EQ(s[slot0 + 58] | s[slot0 + 59] << 8, 300);
    // -3 in two's complement: the low word is 0xfffffffd and the high word below is all ones.
    EXPECT_EQ(le32(s, slot0 + 60), 0xfffffffdu);  // -3
    EXPECT_EQ(le32(s, slot0 + 64), 0xffffffffu);
    EXPECT_EQ(s[slot0 + 68] | s[slot0 + 69] << 8, 1);  // kind
    EXPECT_EQ(s[slot0 + 70] | s[slot0 + 71] << 8, 2);  // a
    EXPECT_EQ(le32(s, slot1 + 4), 0xffffffffu);        // bound by stem
    EXPECT_EQ(s[slot1 + 84] | s[slot1 + 85] << 8, 8);  // the amulet's second effect
    // Two empty slots: all zero but their indices.
    for (size_t i = slot2; i < slot2 + 200; ++i) {
        const size_t in_slot = (i - slot2) % 100;
        if (in_slot < 4 || in_slot > 7) {
            EXPECT_EQ(s[i], 0) << i;
        }
    }
    EXPECT_EQ(le32(s, slot2 + 4), 0xffffffffu);  // an empty slot's index is written as -1
    // The unbound hero's index 0 is written as -1.
    const size_t h1 = kHero0 + 594;
    EXPECT_EQ(s[h1 + 43], 0);
    EXPECT_EQ(le32(s, h1 + 44), 0xffffffffu);
    EXPECT_EQ(le32(s, h1 + 56), 3u);
}

TEST(HeroSave, SaveLoadSaveGivesTheSameBytesAndFields) {
    Data d;
    const std::vector<toskavel_hero> heroes = {aldra(d), wanderer()};
    const std::vector<uint8_t> s = save(heroes);
    std::vector<toskavel_hero> back(2);
    uint32_t n = 0;
    ASSERT_EQ(load(s, d, back, &n), TOSKAVEL_OK);
    ASSERT_EQ(n, 2u);
    // Loading and saving again gives identical bytes, so every written field is read back and
    // nothing is derived differently on the second pass.
    EXPECT_EQ(save(back), s);

    const toskavel_hero& a = back[0];
    EXPECT_STREQ(a.name, "Aldra");
    EXPECT_STREQ(a.stem, "RANGER");
    EXPECT_EQ(a.bound, 1u);
    EXPECT_EQ(a.record_index, 0);
    EXPECT_EQ(a.xp, 50);
    EXPECT_EQ(a.level, 3);
    EXPECT_EQ(a.ability_points, 3);
    EXPECT_EQ(a.highest_level, 3);
    EXPECT_EQ(a.learned_count, 2u);
    EXPECT_EQ(a.spell_count, 1u);
    EXPECT_STREQ(a.spells[0], "HEAL");
    // The class tables come from the record it is bound to again.
    EXPECT_STREQ(toskavel_hero_title_for_level(&a, 3, 1), "Warden 3");
    EXPECT_EQ(a.skills[1].kind, 20);
    EXPECT_EQ(a.skill_costs[2], 2);
    EXPECT_EQ(a.inventory.count, 2u);
    const toskavel_item& sw = a.inventory.items[0];
    EXPECT_STREQ(sw.name, "Sword of Dawn");
    EXPECT_EQ(sw.combat_bonus, -3);
    EXPECT_EQ(sw.record_index, 0);
    EXPECT_EQ(sw.effects[0].kind, 1);
    EXPECT_EQ(sw.effects[0].a, 2);
    EXPECT_EQ(a.inventory.items[1].record_index, -1);
    EXPECT_EQ(a.inventory.items[1].effect_count, 1u);
    // The sword's -3 survives the round trip, so the combat bonus equals that of the hero that was
    // saved.
    EXPECT_EQ(toskavel_hero_combat_bonus(&a), toskavel_hero_combat_bonus(&heroes[0]));
    EXPECT_TRUE(toskavel_hero_invariants_ok(&a));

    const toskavel_hero& w = back[1];
    EXPECT_STREQ(w.name, "Wanderer");
    // The wanderer's in-memory index 0 was written as -1 and comes back as -1.
    EXPECT_EQ(w.record_index, -1);
    EXPECT_EQ(w.level, 3);
    EXPECT_EQ(w.xp, 30);
}

TEST(HeroSave, BoundHeroFindsItsRecord) {
    Data d;
    toskavel_hero h = aldra(d);
    // Index 1 is the knight's record: another class.
    h.record_index = 1;
    std::vector<toskavel_hero> out(1);
    // The knight's id does not match the saved stem RANGER, so binding to index 1 is refused.
    EXPECT_EQ(load(save({h}), d, out), TOSKAVEL_INVALID);
    // Index -1: found by its stem, wherever the record stands.
    h.record_index = -1;
    Data swapped;
    swapped.hers = {knight(), ranger()};
    // Index -1 makes the loader search the table by stem, so the ranger is found at position 1
    // here, and the hero keeps index -1.
    ASSERT_EQ(load(save({h}), swapped, out), TOSKAVEL_OK);
    EXPECT_STREQ(toskavel_hero_title_for_level(&out[0], 1, 0), "Scout 1");
    EXPECT_EQ(out[0].record_index, -1);
    // Without a hero-record table a bound hero cannot be bound again.
    const std::vector<uint8_t> s = save({h});
    EXPECT_EQ(
        toskavel_heroes_load(s.data(), s.size(), nullptr, 0, d.items.data(), d.items.size(), out.data(), 1, nullptr),
        TOSKAVEL_INVALID);
    // An index past the table.
    h.record_index = 2;
    EXPECT_EQ(load(save({h}), d, out), TOSKAVEL_INVALID);
}

TEST(HeroSave, ChangedDataIsRefused) {
    Data d;
    const std::vector<uint8_t> s = save({aldra(d)});
    std::vector<toskavel_hero> out(1);
    // The first skill now costs 3: the saved points no longer add up.
    Data costlier;
    // Learned skills 1 and 2 now cost 3 + 1, so the saved 3 points no longer equal 2 + 1 + 2 - 4 =
    // 1.
    costlier.hers[0] = ranger(3);
    EXPECT_EQ(load(s, costlier, out), TOSKAVEL_INVALID);
    // The sword's record now has another effect.
    Data stronger;
    stronger.items[0] = sword(5);
    // The saved sword effect has a = 2, while the record now says 5.
    EXPECT_EQ(load(s, stronger, out), TOSKAVEL_INVALID);
    // The amulet (bound by stem) no longer exists.
    Data no_amulet;
    // Both item records now carry the stem SWORD, so no record answers to the amulet's stem.
    no_amulet.items[1] = sword();
    EXPECT_EQ(load(s, no_amulet, out), TOSKAVEL_INVALID);
    // Without an item table the amulet, bound by stem, is taken as saved;
    // the sword, bound by index, needs the table.
    toskavel_hero only_amulet = aldra(d);
    // The drop empties slot 0 but leaves the amulet in slot 1, as the check on items[1] below
    // shows.
    ASSERT_EQ(toskavel_item_drop(&only_amulet.inventory, 0, nullptr), TOSKAVEL_OK);
    const std::vector<uint8_t> a = save({only_amulet});
    EXPECT_EQ(
        toskavel_heroes_load(a.data(), a.size(), d.hers.data(), d.hers.size(), nullptr, 0, out.data(), 1, nullptr),
        TOSKAVEL_OK);
    EXPECT_STREQ(out[0].inventory.items[1].name, "Amulet");
    // The full save still holds the sword bound by index, and without an item table it cannot be
    // checked.
    EXPECT_EQ(
        toskavel_heroes_load(s.data(), s.size(), d.hers.data(), d.hers.size(), nullptr, 0, out.data(), 1, nullptr),
        TOSKAVEL_INVALID);
}

TEST(HeroSave, MalformedHeroRecordsAreRefused) {
    Data d;
    const std::vector<uint8_t> good = save({aldra(d)});
    // slot2 is the first empty slot of aldra's inventory.
    const size_t slot0 = kHero0 + 194, slot2 = slot0 + 200;
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // Rules these cases break: text fields need a NUL inside the field and zeros after it; flags
    // are 0 or 1; indices below -1 are refused; byte 55 holds the XP sign; the level must be 1..10
    // and agree with the XP; the item count must equal the present slots (2 here); slot byte 3
    // must be 0; an item effect may not be kind 20; and an empty slot must be all zero except its
    // index of -1.
    const Case cases[] = {
        {"byte after the name's NUL", kHero0 + 10, {'x'}},
        {"name without NUL", kHero0, std::vector<uint8_t>(33, 'n')},
        {"byte after the stem's NUL", kHero0 + 9, {'x'}},
        {"bound 2", kHero0 + 43, {2}},
        {"index -2", kHero0 + 44, {0xfe, 0xff, 0xff, 0xff}},
        {"negative XP", kHero0 + 55, {0x80}},
        {"level 0", kHero0 + 56, {0}},
        {"level 11", kHero0 + 56, {11}},
        {"level 4, XP of level 3", kHero0 + 56, {4}},
        {"negative points", kHero0 + 63, {0x80}},
        {"points that do not add up", kHero0 + 60, {4}},
        {"highest level 0", kHero0 + 64, {0}},
        {"highest level 11", kHero0 + 64, {11}},
        {"learned count 11", kHero0 + 68, {11}},
        {"learned flag 2", kHero0 + 71, {2}},
        {"spell count 11", kHero0 + 79, {11}},
        {"byte after a spell's NUL", kHero0 + 80 + 10, {'x'}},
        {"item count 5", kHero0 + 190, {5}},
        {"item count 3", kHero0 + 190, {3}},
        {"slot present 2", slot0, {2}},
        {"slot bound 2", slot0 + 1, {2}},
        {"slot effect count 3", slot0 + 2, {3}},
        {"slot byte 3", slot0 + 3, {1}},
        {"slot index -2", slot0 + 4, {0xfe, 0xff, 0xff, 0xff}},
        {"byte after the item name's NUL", slot0 + 8 + 20, {'x'}},
        {"byte after the item stem's NUL", slot0 + 41 + 10, {'x'}},
        {"byte after an effect name's NUL", slot0 + 68 + 6 + 5, {0, 'x'}},
        {"effect kind 20", slot0 + 68, {20}},
        {"empty slot bound", slot2 + 1, {1}},
        {"empty slot with a name", slot2 + 8, {'x'}},
        {"empty slot with a stem", slot2 + 41, {'x'}},
        {"empty slot with a value", slot2 + 58, {1}},
        {"empty slot with a combat bonus", slot2 + 67, {1}},
        {"empty slot with an effect", slot2 + 68, {1}},
        {"empty slot with index 0", slot2 + 4, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + c.at, c.bytes.data(), c.bytes.size());
        std::vector<toskavel_hero> out(1);
        // The destination is filled with 0x5a and n is set to 77, so the checks below prove a
        // refused load writes neither.
        std::memset(static_cast<void*>(out.data()), 0x5a, sizeof(toskavel_hero));
        const std::vector<uint8_t> keep(reinterpret_cast<uint8_t*>(out.data()),
                                        reinterpret_cast<uint8_t*>(out.data()) + sizeof(toskavel_hero));
        uint32_t n = 77;
        EXPECT_EQ(load(b, d, out, &n), TOSKAVEL_INVALID) << c.what;
        EXPECT_EQ(n, 77u) << c.what;
        EXPECT_EQ(std::memcmp(out.data(), keep.data(), keep.size()), 0) << c.what;
    }
}

TEST(HeroSave, UnboundHeroRecordChecks) {
    Data d;
    const std::vector<uint8_t> good = save({wanderer()});
    std::vector<toskavel_hero> out(1);
    // An unbound record must carry index -1, an empty stem, no points and no spells. Its highest
    // level only has to be at least the level, so 9 passes.
    ASSERT_EQ(load(good, d, out), TOSKAVEL_OK);
    auto patched = [&](size_t at, std::vector<uint8_t> v) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, v.data(), v.size());
        return b;
    };
    EXPECT_EQ(load(patched(kHero0 + 44, {0, 0, 0, 0}), d, out), TOSKAVEL_INVALID);  // index 0 as read
    EXPECT_EQ(load(patched(kHero0 + 33, {'R'}), d, out), TOSKAVEL_INVALID);         // a stem
    EXPECT_EQ(load(patched(kHero0 + 60, {1}), d, out), TOSKAVEL_INVALID);           // points
    EXPECT_EQ(load(patched(kHero0 + 79, {1}), d, out), TOSKAVEL_INVALID);           // a spell count
    EXPECT_EQ(load(patched(kHero0 + 64, {2}), d, out), TOSKAVEL_INVALID);           // highest below level
    EXPECT_EQ(load(patched(kHero0 + 64, {9}), d, out), TOSKAVEL_OK);
}

TEST(HeroSave, WriterRefusesWhatTheReaderWouldRefuse) {
    Data d;
    struct Case {
        const char* what;
        void (*spoil)(toskavel_hero&);
    };
    // Each case spoils one field that toskavel_hero_invariants_ok or the reader would reject.
    const Case cases[] = {
        {"level 11", [](toskavel_hero& h) { h.level = 11; }},
        {"negative XP", [](toskavel_hero& h) { h.xp = -1; }},
        {"bound 2", [](toskavel_hero& h) { h.bound = 2; }},
        {"learned count off", [](toskavel_hero& h) { h.learned_count = 3; }},
        {"empty slot with a leftover name", [](toskavel_hero& h) { std::strcpy(h.inventory.items[3].name, "x"); }},
        {"empty slot with a value", [](toskavel_hero& h) { h.inventory.items[2].value = 5; }},
        {"empty slot with a combat bonus", [](toskavel_hero& h) { h.inventory.items[2].combat_bonus = -1; }},
        {"unbound item with index 5",
         [](toskavel_hero& h) {
             // Index 5 on an unbound item is refused, while index 0, tried after the loop, is
             // accepted and written as -1.
             h.inventory.items[0].bound = 0;
             h.inventory.items[0].record_index = 5;
         }},
        {"inventory count off", [](toskavel_hero& h) { h.inventory.count = 1; }},
        {"name without terminator", [](toskavel_hero& h) { std::memset(h.name, 'n', sizeof h.name); }},
    };
    for (const Case& c : cases) {
        std::vector<toskavel_hero> heroes = {wanderer(), aldra(d)};
        c.spoil(heroes[1]);
        // heroes[0] is sound and only heroes[1] is spoiled. A zero return together with an
        // untouched 0xaa buffer shows the writer checks every hero before writing any byte.
        std::vector<uint8_t> buf(8 + 2 * 594, 0xaa);
        EXPECT_EQ(toskavel_heroes_save(heroes.data(), 2, buf.data(), buf.size()), 0u) << c.what;
        for (uint8_t b : buf) ASSERT_EQ(b, 0xaa) << c.what;
    }
    // What the writer takes after a spoiled field is mended loads again.
    toskavel_hero unbound_item = aldra(d);
    // The amulet made unbound with index 0 is taken and read back with index -1, just as the
    // unbound hero's index is.
    unbound_item.inventory.items[1].bound = 0;
    unbound_item.inventory.items[1].record_index = 0;
    const std::vector<uint8_t> s = save({unbound_item});
    std::vector<toskavel_hero> out(1);
    EXPECT_EQ(load(s, d, out), TOSKAVEL_OK);
    EXPECT_EQ(out[0].inventory.items[1].record_index, -1);

    std::vector<toskavel_hero> one = {wanderer()};
    std::vector<uint8_t> buf(602);
    // 601 is one byte short of 8 + 594, so nothing is written.
    EXPECT_EQ(toskavel_heroes_save(one.data(), 1, buf.data(), 601), 0u);
    EXPECT_EQ(toskavel_heroes_save(one.data(), 1, nullptr, 602), 0u);
    EXPECT_EQ(toskavel_heroes_save(nullptr, 1, buf.data(), 602), 0u);
    // save_size gives 8 for no heroes, 0 for a null array with a count, and 0 above 256 heroes,
    // the largest count the reader takes.
    EXPECT_EQ(toskavel_heroes_save_size(nullptr, 0), 8u);
    EXPECT_EQ(toskavel_heroes_save_size(nullptr, 1), 0u);
    std::vector<toskavel_hero> lots(257, wanderer());
    EXPECT_EQ(toskavel_heroes_save_size(lots.data(), 257), 0u);
    EXPECT_EQ(toskavel_heroes_save_size(lots.data(), 256), 8u + 256u * 594u);
}

TEST(HeroSave, EffectNameMayFillItsField) {
    Data d;
    // A ten-character effect name fills its field with no terminator. It must still load and save
    // back to the same bytes.
    d.items[1] = itm_record("Amulet", "AMULET", 120, {}, {8, 1, 0, "ABCDEF.SPL"});
    toskavel_hero h = aldra(d);
    // Rebinding copies the new effect name into the amulet that aldra already carries.
    ASSERT_EQ(toskavel_item_rebind_itm(&h.inventory.items[1], &d.items[1]), TOSKAVEL_OK);
    ASSERT_TRUE(toskavel_hero_invariants_ok(&h));
    const std::vector<uint8_t> s = save({h});
    ASSERT_EQ(s.size(), 602u);
    std::vector<toskavel_hero> out(1);
    ASSERT_EQ(load(s, d, out), TOSKAVEL_OK);
    EXPECT_STREQ(out[0].inventory.items[1].effects[1].name, "ABCDEF.SPL");
    EXPECT_EQ(save(out), s);
}

}  // namespace
