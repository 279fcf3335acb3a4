// Feeds arbitrary bytes to the .arm record reader, plain and with the code
// patch's hit-point and production-time fixes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/formats/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static toskavel_arm rec;
    toskavel_status st = toskavel_arm_read(data, size, &rec);
    uint64_t n = 0;
    const uint8_t* raw = toskavel_arm_raw(&rec, &n);
    if (st == TOSKAVEL_OK && (n != size || std::memcmp(raw, data, size) != 0)) __builtin_trap();
    if (st != TOSKAVEL_OK && n != 0) __builtin_trap();

    toskavel_codepatch set;
    toskavel_codepatch_defaults(&set);
    set.words[1 + 18] = 1;  // production time on as well
    if (toskavel_arm_read_cfg(data, size, &set, &rec) != st) __builtin_trap();
    if (st == TOSKAVEL_OK) {
        if (rec.stats[3] > 7 || rec.raw[156] != rec.stats[3] || rec.raw[157] != rec.stats[4]) __builtin_trap();
        if (data[157] != 0 && rec.stats[4] <= data[157] && data[157] != 255) __builtin_trap();
    }
    return 0;
}
