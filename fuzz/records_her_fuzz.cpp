// Feeds arbitrary bytes to the .her record reader, plain and with the code
// patch's hit-point fix on and off.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/formats/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static toskavel_her rec;
    toskavel_status st = toskavel_her_read(data, size, &rec);
    uint64_t n = 0;
    const uint8_t* raw = toskavel_her_raw(&rec, &n);
    if (st == TOSKAVEL_OK && (n != size || std::memcmp(raw, data, size) != 0)) __builtin_trap();
    if (st != TOSKAVEL_OK && n != 0) __builtin_trap();

    toskavel_codepatch set;
    toskavel_codepatch_defaults(&set);
    for (uint32_t hp = 0; hp < 2; ++hp) {
        set.words[1 + 9] = hp;
        if (toskavel_her_read_cfg(data, size, &set, &rec) != st) __builtin_trap();
        // Asking again never raises a number the reader already settled.
        if (st == TOSKAVEL_OK && toskavel_her_base_hits(&rec, &set) != rec.raw[222]) __builtin_trap();
    }
    return 0;
}
