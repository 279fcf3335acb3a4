// Feeds arbitrary bytes to the .pgs record reader.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/formats/records.h"

// Reads the input as a .pgs record and traps unless a success keeps the whole input as its raw
// bytes and a failure reports no raw bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static toskavel_pgs rec;
    toskavel_status st = toskavel_pgs_read(data, size, &rec);
    uint64_t n = 0;
    const uint8_t* raw = toskavel_pgs_raw(&rec, &n);
    if (st == TOSKAVEL_OK && (n != size || std::memcmp(raw, data, size) != 0)) __builtin_trap();
    if (st != TOSKAVEL_OK && n != 0) __builtin_trap();
    return 0;
}
