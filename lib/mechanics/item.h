// Items and inventories: the treasures a hero carries, made from their .itm
// records and bound to them by stem and index, and the four-slot inventory
// that holds them. Plain caller-owned records; nothing is allocated.
#pragma once

#include <cstdint>

#include "lib/core/error.h"
#include "lib/formats/records.h"
#include "lib/mechanics/spell.h"

inline constexpr uint32_t TOSKAVEL_ITEM_NAME_MAX = 32;
inline constexpr uint32_t TOSKAVEL_ITEM_STEM_MAX = 16;
inline constexpr uint32_t TOSKAVEL_ITEM_EFFECTS = 2;
inline constexpr uint32_t TOSKAVEL_INVENTORY_SLOTS = 4;
// Smallest and largest .itm image the item module decodes.
inline constexpr uint64_t TOSKAVEL_ITEM_RECORD_MIN = 216;
inline constexpr uint64_t TOSKAVEL_ITEM_RECORD_MAX = 218;

struct toskavel_item {
    char name[TOSKAVEL_ITEM_NAME_MAX + 1];
    char stem[TOSKAVEL_ITEM_STEM_MAX + 1];  // the id of its .itm record
    uint16_t value;
    int64_t combat_bonus;  // added to the owning hero's combat bonus
    toskavel_effect_slot effects[TOSKAVEL_ITEM_EFFECTS];
    uint64_t effect_count;  // effects whose kind is not 0
    uint32_t present;       // 1 when the slot holds an item
    uint32_t bound;         // 1 when bound to an item record
    int32_t record_index;   // index in the item table, -1 when bound by stem alone
};

struct toskavel_inventory {
    toskavel_item items[TOSKAVEL_INVENTORY_SLOTS];
    uint32_t count;  // number of present items
};

// Decodes the two effect slots of an .itm record. TOSKAVEL_INVALID for a null argument; TOSKAVEL_TRUNCATED
// when the record holds fewer than 216 bytes.
toskavel_status toskavel_itm_decode_effects(const toskavel_itm* itm, toskavel_effect_slot out[2]);

// A fresh item from its record (present, bound by stem, index -1). out is
// cleared first and stays cleared on failure: TOSKAVEL_TRUNCATED for a record below 216
// bytes, TOSKAVEL_INVALID above 218.
toskavel_status toskavel_item_from_itm(const toskavel_itm* itm, toskavel_item* out);
// Reads an .itm file image and makes the item from it.
toskavel_status toskavel_item_read(const uint8_t* bytes, uint64_t size, toskavel_item* out);

// Binds an item to a record: the record's stem, value and effects, the
// given index; the item keeps its name (unless empty) and its combat bonus.
// Nothing changes unless the result holds the item invariants.
toskavel_status toskavel_item_bind_itm(toskavel_item* item, const toskavel_itm* itm, int32_t index);
// Gives an item the current data of its record, keeping its own index and
// name when it is bound, binding it by stem (-1) when it is not.
toskavel_status toskavel_item_rebind_itm(toskavel_item* item, const toskavel_itm* itm);

int toskavel_item_invariants_ok(const toskavel_item* item);
// Number of non-empty effects; the first capacity of them go to out.
uint64_t toskavel_item_active_effects(const toskavel_item* item, toskavel_effect_slot* out, uint64_t capacity);
// Effect 0 or 1 when it is not empty; null otherwise.
const toskavel_effect_slot* toskavel_item_effect_at(const toskavel_item* item, int32_t i);

void toskavel_inventory_init(toskavel_inventory* inventory);
// Copies the item into the first free slot. slot_out is set to all bits
// first. TOSKAVEL_OVERRUN when all four slots are taken.
toskavel_status toskavel_item_equip(toskavel_inventory* inventory, const toskavel_item* item, uint32_t* slot_out);
// Takes the item out of a slot (into out, when given). 1 for an empty slot.
toskavel_status toskavel_item_drop(toskavel_inventory* inventory, uint32_t slot, toskavel_item* out);
// Moves an item between two inventories; TOSKAVEL_OVERRUN, with nothing moved, when the
// target is full. slot_out is set to all bits first.
toskavel_status toskavel_item_transfer(toskavel_inventory* from, uint32_t slot, toskavel_inventory* to,
                                       uint32_t* slot_out);
toskavel_item* toskavel_inventory_at(toskavel_inventory* inventory, uint32_t slot);
// Sum of the present items' combat bonuses, held to the 64-bit range.
int64_t toskavel_inventory_combat_bonus(const toskavel_inventory* inventory);
int toskavel_inventory_invariants_ok(const toskavel_inventory* inventory);
