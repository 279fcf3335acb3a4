/*
 * Builds runtime items from .itm records and keeps them consistent. toskavel_item_from_itm decodes
 * a record's effect slots, name, id and value into a fresh bound item. Binding and rebinding lay
 * those record fields over a copy of an existing item and commit the copy only when
 * toskavel_item_invariants_ok accepts it. The inventory functions move items among fixed slots,
 * raising or lowering count as a slot fills or empties. Their combat bonuses are summed with
 * saturation at the int64_t limits, never wrapping.
 */
#include "lib/mechanics/item.h"

#include <cstring>
#include <limits>

#include "lib/core/text.h"

namespace {

// Byte offset of the first effect slot in a raw .itm record; the slots follow back to back,
// TOSKAVEL_EFFECT_SLOT_SIZE apart.
constexpr uint64_t kEffectsAt = 184;
// Items may never hold this kind; effect_ok refuses it.
constexpr uint16_t kKindGrantsSpell = 20;

// A NUL must fall within the field's width, so later string reads stay inside it.
bool terminated(const char* field, size_t width) { return std::memchr(field, 0, width) != nullptr; }

bool blank(char c) { return c == ' ' || c == '\t'; }

// A name that is a spell or army stem by the spell rules and does not begin
// with a blank (which the stem rules would skip).
bool valid_stem_name(const char* name) { return !blank(name[0]) && toskavel_spell_stem_equals(name, name) == 1; }

bool effect_ok(const toskavel_effect_slot& e) {
    // A kind-0 slot must be wholly empty. Any other allowed kind may name nothing, or a stem that
    // passes valid_stem_name.
    if (!terminated(e.name, sizeof e.name)) return false;
    if (e.kind > TOSKAVEL_EFFECT_KIND_MAX || e.kind == kKindGrantsSpell) return false;
    if (e.kind == 0) return e.a == 0 && e.b == 0 && e.name[0] == 0;
    return e.name[0] == 0 || valid_stem_name(e.name);
}

bool effect_empty(const toskavel_effect_slot& e) { return e.kind == 0 && e.a == 0 && e.b == 0 && e.name[0] == 0; }

// Counts by kind alone; a kind-0 slot with other data set is refused separately, by effect_ok.
uint64_t nonempty_effects(const toskavel_item& item) {
    uint64_t n = 0;
    for (const toskavel_effect_slot& e : item.effects)
        if (e.kind != 0) ++n;
    return n;
}

// Shared by bind and rebind: binds a copy and hands it back only when it
// holds the invariants.
toskavel_status bind_copy(const toskavel_item& item, const toskavel_itm* itm, int32_t index, bool keep_name,
                          toskavel_item* result) {
    toskavel_item fresh;
    // Decoding the record first means a truncated or malformed record returns its own status
    // before anything is copied.
    const toskavel_status st = toskavel_item_from_itm(itm, &fresh);
    if (st != TOSKAVEL_OK) return st;
    // Working on a copy means result, which may be the item itself, changes only when the
    // invariants hold.
    toskavel_item copy = item;
    // A bind fills an empty name from the record. A rebind (keep_name) keeps the item's name even
    // when it is empty, and the combat bonus is always the item's own.
    if (!keep_name && copy.name[0] == 0) std::memcpy(copy.name, fresh.name, sizeof copy.name);
    std::memcpy(copy.stem, fresh.stem, sizeof copy.stem);
    copy.value = fresh.value;
    std::memcpy(copy.effects, fresh.effects, sizeof copy.effects);
    copy.effect_count = fresh.effect_count;
    copy.record_index = index;
    copy.present = 1;
    copy.bound = 1;
    if (!toskavel_item_invariants_ok(&copy)) return TOSKAVEL_INVALID;
    *result = copy;
    return TOSKAVEL_OK;
}

}  // namespace

// Decodes each slot at 184 + i × slot size. When a slot fails, its status is returned and the
// entries already written to out stay as they are.
toskavel_status toskavel_itm_decode_effects(const toskavel_itm* itm, toskavel_effect_slot out[2]) {
    if (!itm || !out) return TOSKAVEL_INVALID;
    uint64_t size = 0;
    const uint8_t* raw = toskavel_itm_raw(itm, &size);
    if (!raw || size < TOSKAVEL_ITEM_RECORD_MIN) return TOSKAVEL_TRUNCATED;
    for (uint64_t i = 0; i < TOSKAVEL_ITEM_EFFECTS; ++i) {
        const toskavel_status st = toskavel_effect_slot_decode(raw + kEffectsAt + i * TOSKAVEL_EFFECT_SLOT_SIZE,
                                                               TOSKAVEL_EFFECT_SLOT_SIZE, &out[i]);
        if (st != TOSKAVEL_OK) return st;
    }
    return TOSKAVEL_OK;
}

toskavel_status toskavel_item_from_itm(const toskavel_itm* itm, toskavel_item* out) {
    if (!itm || !out) return TOSKAVEL_INVALID;
    *out = toskavel_item{};
    if (itm->size < TOSKAVEL_ITEM_RECORD_MIN) return TOSKAVEL_TRUNCATED;
    if (itm->size > TOSKAVEL_ITEM_RECORD_MAX) return TOSKAVEL_INVALID;
    toskavel_item item{};
    const toskavel_status st = toskavel_itm_decode_effects(itm, item.effects);
    if (st != TOSKAVEL_OK) return st;
    toskavel_text::copy(item.name, itm->name);
    // The record's id becomes the stem. The index is -1 because no table position is known here,
    // and the combat bonus starts at 0.
    toskavel_text::copy(item.stem, itm->id);
    item.value = itm->value;
    item.combat_bonus = 0;
    item.effect_count = nonempty_effects(item);
    item.present = 1;
    item.bound = 1;
    item.record_index = -1;
    *out = item;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_item_read(const uint8_t* bytes, uint64_t size, toskavel_item* out) {
    if (!bytes || !out) return TOSKAVEL_INVALID;
    *out = toskavel_item{};
    toskavel_itm itm;
    const toskavel_status st = toskavel_itm_read(bytes, size, &itm);
    if (st != TOSKAVEL_OK) return st;
    return toskavel_item_from_itm(&itm, out);
}

toskavel_status toskavel_item_bind_itm(toskavel_item* item, const toskavel_itm* itm, int32_t index) {
    // Index -1 binds by stem or name alone; any lower index is refused.
    if (!item || !itm || index < -1) return TOSKAVEL_INVALID;
    return bind_copy(*item, itm, index, false, item);
}

toskavel_status toskavel_item_rebind_itm(toskavel_item* item, const toskavel_itm* itm) {
    if (!item || !itm) return TOSKAVEL_INVALID;
    if (item->bound && item->record_index < -1) return TOSKAVEL_INVALID;
    // A bound item keeps its index and name; an unbound one becomes bound at index -1 and takes
    // the record's name if its own is empty.
    const bool bound = item->bound != 0;
    return bind_copy(*item, itm, bound ? item->record_index : -1, bound, item);
}

int toskavel_item_invariants_ok(const toskavel_item* item) {
    if (!item) return 0;
    const toskavel_item& it = *item;
    if (it.present > 1 || it.bound > 1) return 0;
    if (!terminated(it.name, sizeof it.name) || !terminated(it.stem, sizeof it.stem)) return 0;
    // An absent slot must be unbound, at index -1 or 0, with count 0 and every effect empty.
    if (!it.present) {
        if (it.bound || (it.record_index != -1 && it.record_index != 0) || it.effect_count != 0) return 0;
        for (const toskavel_effect_slot& e : it.effects)
            if (!terminated(e.name, sizeof e.name) || !effect_empty(e)) return 0;
        return 1;
    }
    // A bound item at index -1 needs a stem or a name to be found by; an unbound present item must
    // sit at index -1 or 0.
    if (it.bound) {
        if (it.record_index < -1) return 0;
        if (it.record_index == -1 && it.stem[0] == 0 && it.name[0] == 0) return 0;
    } else if (it.record_index != -1 && it.record_index != 0) {
        return 0;
    }
    // The count must equal the nonzero kinds; for example, kinds {3, 0} need an effect_count of 1.
    if (it.effect_count > TOSKAVEL_ITEM_EFFECTS || it.effect_count != nonempty_effects(it)) return 0;
    for (const toskavel_effect_slot& e : it.effects)
        if (!effect_ok(e)) return 0;
    return 1;
}

// Counts every non-empty effect but writes only the first capacity of them; a null out just
// counts.
uint64_t toskavel_item_active_effects(const toskavel_item* item, toskavel_effect_slot* out, uint64_t capacity) {
    if (!item) return 0;
    uint64_t n = 0;
    for (const toskavel_effect_slot& e : item->effects) {
        if (e.kind == 0) continue;
        if (out && n < capacity) out[n] = e;
        ++n;
    }
    return n;
}

const toskavel_effect_slot* toskavel_item_effect_at(const toskavel_item* item, int32_t i) {
    if (!item || i < 0 || i >= static_cast<int32_t>(TOSKAVEL_ITEM_EFFECTS)) return nullptr;
    return item->effects[i].kind != 0 ? &item->effects[i] : nullptr;
}

void toskavel_inventory_init(toskavel_inventory* inventory) {
    if (inventory) *inventory = toskavel_inventory{};
}

toskavel_status toskavel_item_equip(toskavel_inventory* inventory, const toskavel_item* item, uint32_t* slot_out) {
    // slot_out starts as the all-ones value, so it is defined on every failure.
    if (slot_out) *slot_out = std::numeric_limits<uint32_t>::max();
    if (!inventory || !item) return TOSKAVEL_INVALID;
    for (uint32_t i = 0; i < TOSKAVEL_INVENTORY_SLOTS; ++i) {
        toskavel_item& slot = inventory->items[i];
        // The first absent slot takes a copy marked present; when no slot is free the result is
        // OVERRUN.
        if (slot.present) continue;
        slot = *item;
        slot.present = 1;
        ++inventory->count;
        if (slot_out) *slot_out = i;
        return TOSKAVEL_OK;
    }
    return TOSKAVEL_OVERRUN;
}

toskavel_status toskavel_item_drop(toskavel_inventory* inventory, uint32_t slot, toskavel_item* out) {
    if (!inventory || slot >= TOSKAVEL_INVENTORY_SLOTS) return TOSKAVEL_INVALID;
    toskavel_item& it = inventory->items[slot];
    if (!it.present) return TOSKAVEL_NOT_FOUND;
    const toskavel_item taken = it;
    it = toskavel_item{};
    // A count that already disagrees with the slots must not wrap round.
    if (inventory->count > 0) --inventory->count;
    if (out) *out = taken;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_item_transfer(toskavel_inventory* from, uint32_t slot, toskavel_inventory* to,
                                       uint32_t* slot_out) {
    if (slot_out) *slot_out = std::numeric_limits<uint32_t>::max();
    if (!from || !to || from == to || slot >= TOSKAVEL_INVENTORY_SLOTS) return TOSKAVEL_INVALID;
    if (!from->items[slot].present) return TOSKAVEL_NOT_FOUND;
    // Equipping into the destination first means a full destination leaves the source slot
    // untouched.
    const toskavel_status st = toskavel_item_equip(to, &from->items[slot], slot_out);
    if (st != TOSKAVEL_OK) return st;
    from->items[slot] = toskavel_item{};
    if (from->count > 0) --from->count;
    return TOSKAVEL_OK;
}

toskavel_item* toskavel_inventory_at(toskavel_inventory* inventory, uint32_t slot) {
    if (!inventory || slot >= TOSKAVEL_INVENTORY_SLOTS || !inventory->items[slot].present) return nullptr;
    return &inventory->items[slot];
}

int64_t toskavel_inventory_combat_bonus(const toskavel_inventory* inventory) {
    if (!inventory) return 0;
    // The wrapped sum plus a count of wraps gives the exact total, so the
    // order of the items cannot change where it saturates.
    int64_t sum = 0;
    int wraps = 0;
    for (const toskavel_item& it : inventory->items) {
        if (!it.present) continue;
        // Example: bonuses MAX, 1, -1 wrap upward (wraps 1) and then downward (wraps 0), leaving
        // MAX, which is the true total.
        if (__builtin_add_overflow(sum, it.combat_bonus, &sum)) wraps += it.combat_bonus > 0 ? 1 : -1;
    }
    if (wraps > 0) return std::numeric_limits<int64_t>::max();
    if (wraps < 0) return std::numeric_limits<int64_t>::min();
    return sum;
}

int toskavel_inventory_invariants_ok(const toskavel_inventory* inventory) {
    // The count may not exceed the slots and must equal the number of present items, and every
    // slot, present or absent, must hold the item invariants.
    if (!inventory || inventory->count > TOSKAVEL_INVENTORY_SLOTS) return 0;
    uint32_t present = 0;
    for (const toskavel_item& it : inventory->items) {
        if (!toskavel_item_invariants_ok(&it)) return 0;
        if (it.present) ++present;
    }
    return present == inventory->count ? 1 : 0;
}
