/*
 * Tests item records and the four-slot inventory that holds them. Each item is built from record
 * bytes made by the test support helper, either parsed as a raw record (record_of) or read
 * straight into an item (item_of). Items and inventories are compared byte for byte with memcmp,
 * so "changes nothing" checks also cover fields a test doesn't name. The tests cover the record
 * size window, effect slots, item and empty-slot invariants, binding and rebinding to a record,
 * and equip, drop and transfer. They also cover the inventory's combat-bonus sum, which saturates
 * at the int64 range.
 */
#include "lib/mechanics/item.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "lib/formats/records.h"
#include "tests/support/record_bytes.h"

using toskavel_test::itm_bytes;
using toskavel_test::ItmFields;

namespace {

// Equip and transfer write this value to the caller's slot on failure, as the inventory tests
// expect.
constexpr uint32_t kAllBits = std::numeric_limits<uint32_t>::max();

// The shared fixture has two active effects: slot 0 is kind 1 with a = 2 and no name, and slot 1
// is kind 29 with a = 3 and name FARSIGHT. Reading it gives effect_count 2, value 350 and stem
// SWORDAWN.
ItmFields sword() {
    ItmFields f;
    f.name = "Sword of Dawn";
    f.description = "A blade that shines at first light.";
    f.id = "SWORDAWN";
    f.value = 350;
    f.effects[0] = {1, 2, 0, ""};
    f.effects[1] = {29, 3, 0, "FARSIGHT"};
    return f;
}

// A failed parse is only a non-fatal EXPECT, so the test goes on with whatever the record holds.
// Bind, rebind and from_itm tests take the record this returns.
toskavel_itm record_of(const ItmFields& f) {
    const std::vector<uint8_t> bytes = itm_bytes(f);
    toskavel_itm itm;
    EXPECT_EQ(toskavel_itm_read(bytes.data(), bytes.size(), &itm), TOSKAVEL_OK);
    return itm;
}

// Reads from bytes straight into an item in one call, without a separate record step.
toskavel_item item_of(const ItmFields& f) {
    toskavel_item item;
    const std::vector<uint8_t> bytes = itm_bytes(f);
    EXPECT_EQ(toskavel_item_read(bytes.data(), bytes.size(), &item), TOSKAVEL_OK);
    return item;
}

// The slot is value-initialised first, and strncpy copies at most size - 1 bytes. The last name
// byte therefore stays the zero terminator even for a name as long as the buffer.
toskavel_effect_slot effect(uint16_t kind, uint16_t a, uint16_t b, const char* name) {
    toskavel_effect_slot e{};
    e.kind = kind;
    e.a = a;
    e.b = b;
    std::strncpy(e.name, name, sizeof e.name - 1);
    return e;
}

// These compare every byte of the two objects, which is how the failure tests show that an output
// or inventory was cleared or left exactly as it was.
bool same(const toskavel_item& x, const toskavel_item& y) { return std::memcmp(&x, &y, sizeof x) == 0; }
bool same(const toskavel_inventory& x, const toskavel_inventory& y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// Equips the sword four times, which fills the inventory: the equip test shows a fifth equip fails
// with OVERRUN.
toskavel_inventory full_inventory() {
    toskavel_inventory inv;
    toskavel_inventory_init(&inv);
    const toskavel_item it = item_of(sword());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(toskavel_item_equip(&inv, &it, nullptr), TOSKAVEL_OK);
    return inv;
}

}  // namespace

// A fresh read copies name, id (as stem), value and both effects, with combat_bonus 0. It is
// present and bound with record_index -1, the form the invariants treat as bound by stem.
TEST(Item, ReadTakesItsFieldsFromTheRecord) {
    const toskavel_item it = item_of(sword());
    EXPECT_STREQ(it.name, "Sword of Dawn");
    EXPECT_STREQ(it.stem, "SWORDAWN");
    EXPECT_EQ(it.value, 350);
    EXPECT_EQ(it.combat_bonus, 0);
    EXPECT_EQ(it.effect_count, 2u);
    EXPECT_EQ(it.effects[0].kind, 1);
    EXPECT_EQ(it.effects[0].a, 2);
    EXPECT_EQ(it.effects[1].kind, 29);
    EXPECT_EQ(it.effects[1].a, 3);
    EXPECT_STREQ(it.effects[1].name, "FARSIGHT");
    // The raw copy of an effect is its 16 file bytes: 29, 0, 3, 0, 0, 0, "FARSIGHT".
    const uint8_t raw1[16] = {29, 0, 3, 0, 0, 0, 'F', 'A', 'R', 'S', 'I', 'G', 'H', 'T', 0, 0};
    EXPECT_EQ(std::memcmp(it.effects[1].raw, raw1, 16), 0);
    EXPECT_EQ(it.present, 1u);
    EXPECT_EQ(it.bound, 1u);
    EXPECT_EQ(it.record_index, -1);
    EXPECT_TRUE(toskavel_item_invariants_ok(&it));
}

// The accepted sizes are 216 to 218. Shorter buffers give status 4 and 219 or more give 3. resize
// either cuts the sword's bytes or pads them with zeros, and the output is poisoned with 0x77 so a
// failed read can be seen to clear all of it.
TEST(Item, ReadChecksTheRecordSize) {
    std::vector<uint8_t> base = itm_bytes(sword());
    const struct {
        size_t size;
        toskavel_status status;
    } cases[] = {{0, 4}, {215, 4}, {216, 0}, {217, 0}, {218, 0}, {219, 3}, {300, 3}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = base;
        bytes.resize(c.size, 0);
        toskavel_item it;
        std::memset(&it, 0x77, sizeof it);
        EXPECT_EQ(toskavel_item_read(bytes.data(), bytes.size(), &it), c.status) << c.size;
        if (c.status != TOSKAVEL_OK) {
            EXPECT_TRUE(same(it, toskavel_item{})) << "out is cleared on failure, size " << c.size;
        }
    }
    toskavel_item it;
    // A null buffer is refused even with a size in the accepted window, and so is a null output.
    EXPECT_EQ(toskavel_item_read(nullptr, 216, &it), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_item_read(base.data(), base.size(), nullptr), TOSKAVEL_INVALID);
}

// from_itm applies the same 216..218 window to the record's stored size as read applies to the
// byte length. Nothing else in the record changes between cases, so only the size decides the
// result.
TEST(Item, FromRecordChecksTheRecordItIsGiven) {
    toskavel_itm itm = record_of(sword());
    toskavel_item it;
    const struct {
        uint64_t size;
        toskavel_status status;
    } cases[] = {{0, 4}, {215, 4}, {216, 0}, {218, 0}, {219, 3}};
    for (const auto& c : cases) {
        itm.size = c.size;
        std::memset(&it, 0x55, sizeof it);
        EXPECT_EQ(toskavel_item_from_itm(&itm, &it), c.status) << c.size;
        if (c.status != TOSKAVEL_OK) {
            EXPECT_TRUE(same(it, toskavel_item{}));
        }
    }
    EXPECT_EQ(toskavel_item_from_itm(nullptr, &it), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_item_from_itm(&itm, nullptr), TOSKAVEL_INVALID);

    toskavel_effect_slot effects[2];
    // A stored size of 215 makes effect decoding refuse with TRUNCATED, as it does for the whole
    // item.
    itm.size = 215;
    EXPECT_EQ(toskavel_itm_decode_effects(&itm, effects), TOSKAVEL_TRUNCATED);
    EXPECT_EQ(toskavel_itm_decode_effects(nullptr, effects), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_itm_decode_effects(&itm, nullptr), TOSKAVEL_INVALID);
}

// Clearing slot 0 leaves one active effect in slot 1. effect_at keeps slot positions: it returns
// null for the empty slot 0, for indices 2 and -1, and for a null item. active_effects instead
// packs the active ones to the front of out.
TEST(Item, OnlySecondEffectFilled) {
    ItmFields f = sword();
    f.effects[0] = {};
    const toskavel_item it = item_of(f);
    EXPECT_EQ(it.effect_count, 1u);
    EXPECT_EQ(toskavel_item_effect_at(&it, 0), nullptr);
    ASSERT_NE(toskavel_item_effect_at(&it, 1), nullptr);
    EXPECT_EQ(toskavel_item_effect_at(&it, 1)->kind, 29);
    EXPECT_EQ(toskavel_item_effect_at(&it, 2), nullptr);
    EXPECT_EQ(toskavel_item_effect_at(&it, -1), nullptr);
    EXPECT_EQ(toskavel_item_effect_at(nullptr, 1), nullptr);
    toskavel_effect_slot out[2]{};
    // The return value is the number of active effects found, here 1, so out[1] stays as zeroed.
    EXPECT_EQ(toskavel_item_active_effects(&it, out, 2), 1u);
    EXPECT_EQ(out[0].kind, 29);
    EXPECT_EQ(out[1].kind, 0) << "only the active effects are copied";
    EXPECT_TRUE(toskavel_item_invariants_ok(&it));
}

// The count returned is every active effect (2) even though capacity 1 lets only the first be
// copied. A null out with capacity 5 just counts, and a null item counts 0.
TEST(Item, ActiveEffectsCountsBeyondTheCapacity) {
    const toskavel_item it = item_of(sword());
    toskavel_effect_slot out[2]{};
    EXPECT_EQ(toskavel_item_active_effects(&it, out, 1), 2u);
    EXPECT_EQ(out[0].kind, 1);
    EXPECT_EQ(out[1].kind, 0);
    EXPECT_EQ(toskavel_item_active_effects(&it, nullptr, 5), 2u);
    EXPECT_EQ(toskavel_item_active_effects(nullptr, out, 2), 0u);
}

// Each case copies the good item, applies one change and expects the check's result. Together they
// show several rules. Kinds up to 60 pass except 20. An empty slot has no a or name. Effect names
// must be terminated, with no blanks, and FARSIGHTS (nine letters) fails while FAR.SPL passes.
// effect_count must match the active slots. present and bound must be 0 or 1. record_index must be
// -1 or non-negative. An unbound item passes with index -1 or 0 but not 3.
TEST(Item, Invariants) {
    const toskavel_item good = item_of(sword());
    using Change = void (*)(toskavel_item&);
    const struct {
        const char* what;
        Change change;
        int ok;
    } cases[] = {
        {"as read", [](toskavel_item&) {}, 1},
        {"kind 20", [](toskavel_item& i) { i.effects[0] = effect(20, 0, 0, "FIREBALL"); }, 0},
        {"kind 61", [](toskavel_item& i) { i.effects[0] = effect(61, 1, 0, ""); }, 0},
        {"kind 60", [](toskavel_item& i) { i.effects[0] = effect(60, 1, 0, ""); }, 1},
        {"empty effect with a",
         [](toskavel_item& i) {
             // Setting effect_count to 1 matches the one slot still active, so the only rule
             // broken is the nonzero a in an empty slot.
             i.effects[0] = effect(0, 1, 0, "");
             i.effect_count = 1;
         },
         0},
        {"empty effect with a name",
         [](toskavel_item& i) {
             // As above, the count is kept right, so only the name left in an empty slot fails.
             i.effects[0] = effect(0, 0, 0, "X");
             i.effect_count = 1;
         },
         0},
        {"name with a leading blank", [](toskavel_item& i) { i.effects[1] = effect(29, 3, 0, " FARSIGHT"); }, 0},
        {"name of two words", [](toskavel_item& i) { i.effects[1] = effect(29, 3, 0, "FAR SIGHT"); }, 0},
        {"name of nine letters", [](toskavel_item& i) { i.effects[1] = effect(29, 3, 0, "FARSIGHTS"); }, 0},
        {"name with its ending", [](toskavel_item& i) { i.effects[1] = effect(29, 3, 0, "FAR.SPL"); }, 1},
        {"effect name unterminated",
         [](toskavel_item& i) { std::memset(i.effects[1].name, 'A', sizeof i.effects[1].name); }, 0},
        {"effect count too low", [](toskavel_item& i) { i.effect_count = 1; }, 0},
        {"effect count 3", [](toskavel_item& i) { i.effect_count = 3; }, 0},
        {"present 2", [](toskavel_item& i) { i.present = 2; }, 0},
        {"bound 2", [](toskavel_item& i) { i.bound = 2; }, 0},
        {"name unterminated", [](toskavel_item& i) { std::memset(i.name, 'N', sizeof i.name); }, 0},
        {"stem unterminated", [](toskavel_item& i) { std::memset(i.stem, 'S', sizeof i.stem); }, 0},
        {"bound, index -2", [](toskavel_item& i) { i.record_index = -2; }, 0},
        {"bound, index 7", [](toskavel_item& i) { i.record_index = 7; }, 1},
        {"bound by stem, no stem but a name", [](toskavel_item& i) { i.stem[0] = 0; }, 1},
        {"bound by stem, neither stem nor name",
         [](toskavel_item& i) {
             // With record_index -1 the item is bound by stem, and with neither a stem nor a name
             // it has nothing to be bound by.
             i.stem[0] = 0;
             i.name[0] = 0;
         },
         0},
        {"bound with index, neither stem nor name",
         [](toskavel_item& i) {
             // A real index binds it, so stem and name may both be empty.
             i.stem[0] = 0;
             i.name[0] = 0;
             i.record_index = 0;
         },
         1},
        {"unbound, index 0",
         [](toskavel_item& i) {
             // An unbound item is accepted with index 0 as well as -1.
             i.bound = 0;
             i.record_index = 0;
         },
         1},
        {"unbound, index -1", [](toskavel_item& i) { i.bound = 0; }, 1},
        {"unbound, index 3",
         [](toskavel_item& i) {
             // Index 3 is refused on an unbound item.
             i.bound = 0;
             i.record_index = 3;
         },
         0},
    };
    for (const auto& c : cases) {
        // Each case starts from the unchanged item, so changes don't build up from case to case.
        toskavel_item it = good;
        c.change(it);
        EXPECT_EQ(toskavel_item_invariants_ok(&it), c.ok) << c.what;
    }
    // A null item counts as broken.
    EXPECT_EQ(toskavel_item_invariants_ok(nullptr), 0);
}

// A value-initialised item with present 0 passes, and so does one with index -1. Index 2, bound,
// any effect count and any effect field must all stay zero in an empty slot.
TEST(Item, EmptySlotInvariants) {
    using Change = void (*)(toskavel_item&);
    const struct {
        const char* what;
        Change change;
        int ok;
    } cases[] = {
        {"cleared", [](toskavel_item&) {}, 1},
        {"index -1", [](toskavel_item& i) { i.record_index = -1; }, 1},
        {"index 2", [](toskavel_item& i) { i.record_index = 2; }, 0},
        {"bound", [](toskavel_item& i) { i.bound = 1; }, 0},
        {"effect count 1", [](toskavel_item& i) { i.effect_count = 1; }, 0},
        {"an effect kind", [](toskavel_item& i) { i.effects[1].kind = 3; }, 0},
        {"an effect b", [](toskavel_item& i) { i.effects[0].b = 3; }, 0},
        {"an effect name", [](toskavel_item& i) { i.effects[0].name[0] = 'Z'; }, 0},
    };
    for (const auto& c : cases) {
        toskavel_item it{};
        c.change(it);
        EXPECT_EQ(toskavel_item_invariants_ok(&it), c.ok) << c.what;
    }
}

// Binding takes stem, value and effects from the record and sets record_index, present and bound.
// It keeps the item's own non-empty name and its combat bonus.
TEST(Item, BindKeepsANameAndTheCombatBonus) {
    const toskavel_itm itm = record_of(sword());
    toskavel_item named{};
    std::strcpy(named.name, "Heirloom");
    named.combat_bonus = 2;
    ASSERT_EQ(toskavel_item_bind_itm(&named, &itm, 4), TOSKAVEL_OK);
    EXPECT_STREQ(named.name, "Heirloom");
    EXPECT_STREQ(named.stem, "SWORDAWN");
    EXPECT_EQ(named.value, 350);
    EXPECT_EQ(named.combat_bonus, 2);
    EXPECT_EQ(named.effect_count, 2u);
    EXPECT_EQ(named.record_index, 4);
    EXPECT_EQ(named.present, 1u);
    EXPECT_EQ(named.bound, 1u);

    toskavel_item unnamed{};
    // Index -1 is accepted, and an item with an empty name takes the record's name, here Sword of
    // Dawn.
    ASSERT_EQ(toskavel_item_bind_itm(&unnamed, &itm, -1), TOSKAVEL_OK);
    EXPECT_STREQ(unnamed.name, "Sword of Dawn");
    EXPECT_EQ(unnamed.record_index, -1);
}

// Every refusal must leave the item byte-identical. Index -2 and a null record give 3, and so does
// a record whose effect has kind 20, which the item invariants reject. A record with stored size
// 215 gives 4.
TEST(Item, BindRefusalsChangeNothing) {
    const toskavel_itm good = record_of(sword());
    ItmFields bad_fields = sword();
    bad_fields.effects[0] = {20, 0, 0, "FIREBALL"};
    const toskavel_itm bad = record_of(bad_fields);
    toskavel_itm short_record = good;
    short_record.size = 215;
    toskavel_item before{};
    std::strcpy(before.name, "Keep");
    before.combat_bonus = 9;
    const struct {
        const char* what;
        const toskavel_itm* itm;
        int32_t index;
        toskavel_status status;
    } cases[] = {
        {"index -2", &good, -2, 3},
        {"null record", nullptr, 0, 3},
        {"kind 20 in the record", &bad, 0, 3},
        {"short record", &short_record, 0, 4},
    };
    for (const auto& c : cases) {
        toskavel_item it = before;
        EXPECT_EQ(toskavel_item_bind_itm(&it, c.itm, c.index), c.status) << c.what;
        EXPECT_TRUE(same(it, before)) << c.what;
    }
    // A null item is refused with INVALID.
    EXPECT_EQ(toskavel_item_bind_itm(nullptr, &good, 0), TOSKAVEL_INVALID);
}

// The new record differs from the sword only in value 500 and a cleared second effect, so the
// checks show what rebind takes from the record.
TEST(Item, RebindKeepsTheIndexAndNameOfABoundItem) {
    ItmFields f = sword();
    f.value = 500;
    f.effects[1] = {};
    const toskavel_itm itm = record_of(f);

    toskavel_item bound = item_of(sword());
    std::strcpy(bound.name, "Old Name");
    bound.record_index = 3;
    // A bound item keeps record_index 3 and its own name through the rebind, and takes value and
    // effects from the record.
    ASSERT_EQ(toskavel_item_rebind_itm(&bound, &itm), TOSKAVEL_OK);
    EXPECT_EQ(bound.record_index, 3);
    EXPECT_STREQ(bound.name, "Old Name");
    EXPECT_EQ(bound.value, 500);
    EXPECT_EQ(bound.effect_count, 1u);

    toskavel_item unbound{};
    unbound.present = 1;
    unbound.record_index = 0;
    // An item that is present but unbound ends bound with index -1 (reset from 0) and takes the
    // record's name.
    ASSERT_EQ(toskavel_item_rebind_itm(&unbound, &itm), TOSKAVEL_OK);
    EXPECT_EQ(unbound.record_index, -1);
    EXPECT_EQ(unbound.bound, 1u);
    EXPECT_STREQ(unbound.name, "Sword of Dawn");

    toskavel_item broken = item_of(sword());
    broken.record_index = -5;
    const toskavel_item before = broken;
    // An index of -5 already breaks the invariants, so rebind refuses and leaves every byte as it
    // was.
    EXPECT_EQ(toskavel_item_rebind_itm(&broken, &itm), TOSKAVEL_INVALID);
    EXPECT_TRUE(same(broken, before));

    // A bound item keeps even an empty name, so without a stem in the record
    // it has nothing to be known by and is refused.
    ItmFields anonymous = f;
    anonymous.id = "";
    const toskavel_itm anon = record_of(anonymous);
    toskavel_item nameless = item_of(sword());
    nameless.name[0] = 0;
    const toskavel_item nameless_before = nameless;
    EXPECT_EQ(toskavel_item_rebind_itm(&nameless, &anon), TOSKAVEL_INVALID);
    // The refusal leaves the nameless item byte-identical.
    EXPECT_TRUE(same(nameless, nameless_before));
}

// Equip fills slots 0..3 in order and reports each slot. A fifth equip gives OVERRUN and sets the
// slot to all bits. Drop copies the item out, empties its slot and lowers count, and a later equip
// reuses the lowest free slot.
TEST(Inventory, EquipDropAndTransfer) {
    toskavel_inventory inv;
    toskavel_inventory_init(&inv);
    EXPECT_TRUE(toskavel_inventory_invariants_ok(&inv));
    const toskavel_item it = item_of(sword());
    for (uint32_t i = 0; i < 4; ++i) {
        // The slot is preset to 99 so that the written slot number can be told apart.
        uint32_t slot = 99;
        ASSERT_EQ(toskavel_item_equip(&inv, &it, &slot), TOSKAVEL_OK);
        EXPECT_EQ(slot, i);
        EXPECT_EQ(inv.count, i + 1);
    }
    uint32_t slot = 0;
    EXPECT_EQ(toskavel_item_equip(&inv, &it, &slot), TOSKAVEL_OVERRUN);
    EXPECT_EQ(slot, kAllBits);
    EXPECT_TRUE(toskavel_inventory_invariants_ok(&inv));

    toskavel_item dropped{};
    ASSERT_EQ(toskavel_item_drop(&inv, 1, &dropped), TOSKAVEL_OK);
    EXPECT_TRUE(same(dropped, it));
    EXPECT_EQ(inv.count, 3u);
    EXPECT_EQ(toskavel_inventory_at(&inv, 1), nullptr);
    // Slot 1 is now empty, so a second drop finds nothing.
    EXPECT_EQ(toskavel_item_drop(&inv, 1, &dropped), TOSKAVEL_NOT_FOUND);
    // A null out is allowed (the bonus test drops with one), so INVALID here comes from slot 4
    // lying past the four slots.
    EXPECT_EQ(toskavel_item_drop(&inv, 4, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_item_drop(nullptr, 0, nullptr), TOSKAVEL_INVALID);
    EXPECT_TRUE(toskavel_inventory_invariants_ok(&inv));

    ASSERT_EQ(toskavel_item_equip(&inv, &it, &slot), TOSKAVEL_OK);
    EXPECT_EQ(slot, 1u) << "the first free slot is used";
}

// Transfer moves the item in slot 1 of the source into the first free slot of the target, combat
// bonus included. Each refusal sets the slot to all bits and must leave both inventories
// byte-identical. An empty source slot gives 1, and slot 4, the same inventory on both sides or a
// null inventory gives 3.
TEST(Inventory, TransferMovesOneItem) {
    toskavel_inventory from, to;
    toskavel_inventory_init(&from);
    toskavel_inventory_init(&to);
    toskavel_item it = item_of(sword());
    it.combat_bonus = 3;
    ASSERT_EQ(toskavel_item_equip(&from, &it, nullptr), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_item_equip(&from, &it, nullptr), TOSKAVEL_OK);
    uint32_t slot = 77;
    ASSERT_EQ(toskavel_item_transfer(&from, 1, &to, &slot), TOSKAVEL_OK);
    EXPECT_EQ(slot, 0u);
    EXPECT_EQ(from.count, 1u);
    EXPECT_EQ(to.count, 1u);
    EXPECT_EQ(toskavel_inventory_combat_bonus(&to), 3);
    EXPECT_TRUE(toskavel_inventory_invariants_ok(&from));
    EXPECT_TRUE(toskavel_inventory_invariants_ok(&to));

    const struct {
        const char* what;
        toskavel_inventory* from;
        uint32_t slot;
        toskavel_inventory* to;
        toskavel_status status;
    } cases[] = {
        {"empty slot", &from, 1, &to, 1},       {"slot 4", &from, 4, &to, 3},
        {"same inventory", &from, 0, &from, 3}, {"null source", nullptr, 0, &to, 3},
        {"null target", &from, 0, nullptr, 3},
    };
    for (const auto& c : cases) {
        // Snapshots are taken before each case and compared afterwards.
        const toskavel_inventory a = from, b = to;
        slot = 5;
        EXPECT_EQ(toskavel_item_transfer(c.from, c.slot, c.to, &slot), c.status) << c.what;
        EXPECT_EQ(slot, kAllBits) << c.what;
        EXPECT_TRUE(same(a, from) && same(b, to)) << c.what;
    }
}

// With the target full the call gives OVERRUN, and the source still holds its item, so nothing is
// taken out before room is found.
TEST(Inventory, TransferIntoAFullInventoryMovesNothing) {
    toskavel_inventory from;
    toskavel_inventory_init(&from);
    const toskavel_item it = item_of(sword());
    ASSERT_EQ(toskavel_item_equip(&from, &it, nullptr), TOSKAVEL_OK);
    toskavel_inventory to = full_inventory();
    const toskavel_inventory a = from, b = to;
    uint32_t slot = 0;
    EXPECT_EQ(toskavel_item_transfer(&from, 0, &to, &slot), TOSKAVEL_OVERRUN);
    EXPECT_EQ(slot, kAllBits);
    EXPECT_TRUE(same(a, from));
    EXPECT_TRUE(same(b, to));
}

// The inventory invariants require count to equal the number of present items and every item to
// pass its own check. The combat bonus sums present items only and saturates. In "back in range"
// the sum max + 5 - 10 gives max - 5, whereas clamping after each step would give max - 10, so the
// total is clamped once at the end.
TEST(Inventory, InvariantsAndCombatBonus) {
    toskavel_inventory inv = full_inventory();
    EXPECT_TRUE(toskavel_inventory_invariants_ok(&inv));
    ASSERT_EQ(toskavel_item_drop(&inv, 0, nullptr), TOSKAVEL_OK);
    // After the drop three items are present, so both 2 and 5 break the count rule while 3
    // restores it.
    inv.count = 2;
    EXPECT_FALSE(toskavel_inventory_invariants_ok(&inv)) << "count 2 with three present";
    inv.count = 5;
    EXPECT_FALSE(toskavel_inventory_invariants_ok(&inv));
    inv.count = 3;
    EXPECT_TRUE(toskavel_inventory_invariants_ok(&inv));
    inv.items[2].effects[0].kind = 20;
    EXPECT_FALSE(toskavel_inventory_invariants_ok(&inv)) << "a broken item breaks the inventory";
    EXPECT_FALSE(toskavel_inventory_invariants_ok(nullptr));

    const int64_t max = std::numeric_limits<int64_t>::max(), min = std::numeric_limits<int64_t>::min();
    const struct {
        const char* what;
        int64_t bonus[4];
        bool present[4];
        int64_t sum;
    } cases[] = {
        {"plain", {1, 2, 3, 4}, {true, true, true, true}, 10},
        {"only present items", {1, 2, 3, 4}, {true, false, true, false}, 4},
        {"negative", {-5, 2, 0, 0}, {true, true, true, true}, -3},
        {"saturates high", {max, 1, 0, 0}, {true, true, false, false}, max},
        {"saturates low", {min, -1, 0, 0}, {true, true, false, false}, min},
        {"back in range in any order", {max, 5, -10, 0}, {true, true, true, false}, max - 5},
        {"far beyond", {max, max, max, max}, {true, true, true, true}, max},
    };
    for (const auto& c : cases) {
        // Present flags and bonuses are set directly on an initialised inventory, so count doesn't
        // matter to the sum.
        toskavel_inventory b;
        toskavel_inventory_init(&b);
        for (int i = 0; i < 4; ++i) {
            b.items[i].present = c.present[i] ? 1 : 0;
            b.items[i].combat_bonus = c.bonus[i];
        }
        EXPECT_EQ(toskavel_inventory_combat_bonus(&b), c.sum) << c.what;
    }
    EXPECT_EQ(toskavel_inventory_combat_bonus(nullptr), 0);
}

// The item is placed straight into slot 2 with count left at 0. Drop still succeeds and count
// stays 0 instead of wrapping to its largest value. Init with null is tolerated.
TEST(Inventory, DropWithACountAlreadyZeroDoesNotWrap) {
    toskavel_inventory inv;
    toskavel_inventory_init(&inv);
    inv.items[2] = item_of(sword());
    ASSERT_EQ(toskavel_item_drop(&inv, 2, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(inv.count, 0u);
    EXPECT_EQ(toskavel_inventory_at(&inv, 2), nullptr);
    EXPECT_EQ(toskavel_inventory_at(nullptr, 0), nullptr);
    toskavel_inventory_init(nullptr);
}
