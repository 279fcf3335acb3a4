// The strict layout reader; what it accepts must write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/pads/pad_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toskavel_pad_layout l;
    if (toskavel_pad_layout_parse(reinterpret_cast<const char*>(data), size, &l) != TOSKAVEL_OK) return 0;
    static char text[8192];
    uint64_t n = 0;
    if (toskavel_pad_layout_write(&l, text, sizeof text, &n) != TOSKAVEL_OK) return 0;
    toskavel_pad_layout again;
    // Unknown key codes cannot come from the reader, so the text reads back.
    if (toskavel_pad_layout_parse(text, n, &again) != TOSKAVEL_OK) std::abort();
    if (std::memcmp(&l, &again, sizeof l) != 0) std::abort();
    return 0;
}
