// TERRCOL.DAT: the size checks, the populated count and every ramp query,
// checked against the file's own words.
#include <cstddef>
#include <cstdint>

#include "lib/frontend/map_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toskavel_terrcol t;
    const toskavel_status st = toskavel_terrcol_parse(data, size, &t);
    if (st != TOSKAVEL_OK) {
        // A failure leaves t.data null; a non-null 1942-byte input never fails.
        if (t.data != nullptr || (size == 1942 && data)) __builtin_trap();
        return 0;
    }
    if (size != 1942 || t.populated > 23) __builtin_trap();
    uint32_t populated = 0;
    for (uint32_t r = 0; r < 25; ++r) {
        bool any = false;
        // Slot s of row r is the word at 8 + r*84 + 2*s, so r = 1, s = 2 reads bytes 96 and 97; a
        // row is populated when any of its seven words is nonzero.
        for (uint32_t s = 0; s < 7 && r < 23; ++s) any = any || data[8 + r * 84 + 2 * s] || data[9 + r * 84 + 2 * s];
        populated += any ? 1 : 0;
        for (uint32_t s = 0; s < 9; ++s) {
            const int32_t v = toskavel_terrcol_ramp(&t, r, s);
            if (r >= 23 || s > 6 || !any) {
                if (v != -1) __builtin_trap();
                continue;
            }
            const uint32_t w = data[8 + r * 84 + 2 * s] | (data[9 + r * 84 + 2 * s] << 8);
            // A word of 256 or more answers -1: bytes 0x00, 0x01 give 256, so -1.
            if (v != (w >= 256 ? -1 : static_cast<int32_t>(w))) __builtin_trap();
        }
    }
    if (populated != t.populated) __builtin_trap();
    return 0;
}
