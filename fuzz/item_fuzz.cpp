// Feeds arbitrary .itm images to the item maker, binds the item to its own
// record and moves it through an inventory.
#include <cstddef>
#include <cstdint>

#include "lib/mechanics/item.h"
#include "lib/formats/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toskavel_item item;
    if (toskavel_item_read(data, size, &item) != TOSKAVEL_OK) return 0;
    toskavel_itm itm;
    if (toskavel_itm_read(data, size, &itm) != TOSKAVEL_OK) __builtin_trap();
    const int ok = toskavel_item_invariants_ok(&item);
    // Binding succeeds exactly when the record makes a sound item.
    toskavel_item copy = item;
    if ((toskavel_item_bind_itm(&copy, &itm, -1) == TOSKAVEL_OK) != (ok == 1)) __builtin_trap();
    toskavel_inventory a, b;
    toskavel_inventory_init(&a);
    toskavel_inventory_init(&b);
    uint32_t slot = 0;
    if (toskavel_item_equip(&a, &item, &slot) != TOSKAVEL_OK) __builtin_trap();
    if (toskavel_item_transfer(&a, slot, &b, &slot) != TOSKAVEL_OK) __builtin_trap();
    if (ok && !toskavel_inventory_invariants_ok(&b)) __builtin_trap();
    toskavel_effect_slot fx[2];
    toskavel_item_active_effects(&item, fx, 2);
    return 0;
}
