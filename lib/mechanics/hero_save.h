// The "TKHR" section of a save file: each hero's progress (experience,
// level, points, learned skills, known spells, inventory), without the class
// tables. On loading, every hero is bound again to its hero record from the
// current game data and must then hold every hero invariant, and every
// bound item must still have its record's effects: a save whose heroes no
// longer fit the data is refused rather than repaired.
#pragma once

#include <cstdint>

#include "lib/core/error.h"
#include "lib/mechanics/hero.h"
#include "lib/formats/records.h"

inline constexpr uint32_t TOSKAVEL_HEROES_SAVE_MAX = 256;
inline constexpr uint64_t TOSKAVEL_HEROES_SAVE_HEADER = 8;
inline constexpr uint64_t TOSKAVEL_HEROES_SAVE_RECORD = 594;

// 8 + 594 * count; 0 when count > 256, or count > 0 with null heroes.
uint64_t toskavel_heroes_save_size(const toskavel_hero* heroes, uint32_t count);
// Bytes written (the save size), or 0 with nothing written: for a size of
// 0, a null buffer, a smaller capacity, or a hero or item the reader would
// refuse.
uint64_t toskavel_heroes_save(const toskavel_hero* heroes, uint32_t count, uint8_t* buffer, uint64_t capacity);
// 0 when the section would load into a destination of that capacity with
// these record tables (either may be null); nothing is written.
toskavel_status toskavel_heroes_validate(const uint8_t* section, uint64_t size, const toskavel_her* records,
                                         uint64_t record_count, const toskavel_itm* items, uint64_t item_count,
                                         uint32_t has_destination, int32_t capacity);
// The validation's checks that need no game data: header, length and every
// record as the writer could have written it. Nothing is written.
toskavel_status toskavel_heroes_check(const uint8_t* section, uint64_t size);
// Validates, then decodes every hero into out[0..n - 1] and sets count_out
// to n; on failure nothing is written.
toskavel_status toskavel_heroes_load(const uint8_t* section, uint64_t size, const toskavel_her* records,
                                     uint64_t record_count, const toskavel_itm* items, uint64_t item_count,
                                     toskavel_hero* out, uint32_t capacity, uint32_t* count_out);
