// SIDES.DAT of a scenario folder, and a single side record.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/formats/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static toskavel_side_info info;
    toskavel_side_record_parse(data, size, &info);
    // Whatever the record parse returned, the last byte of each text field must still be a
    // terminator.
    if (info.name[32] != 0 || info.text[128] != 0 || info.more_tags[19][9] != 0) __builtin_trap();
    toskavel_sides sides;
    // A refused table must leave no records behind.
    if (toskavel_sides_parse(data, size, &sides) != TOSKAVEL_OK) {
        if (sides.records != nullptr) __builtin_trap();
        return 0;
    }
    int active = 0;
    // Index 9 must be refused while 0 to 8 succeed; only the first 8 sides' active flags are
    // summed, and that sum must match the table's own active count.
    for (uint32_t i = 0; i <= 9; ++i) {
        toskavel_status st = toskavel_sides_get(&sides, i, &info);
        if ((st == TOSKAVEL_OK) != (i < 9)) __builtin_trap();
        if (st == TOSKAVEL_OK && std::strlen(info.name) > 32) __builtin_trap();
        if (i < 8) active += toskavel_sides_active(&sides, i);
    }
    if (active != toskavel_sides_active_count(&sides)) __builtin_trap();
    return 0;
}
