// The lenient profile reader and the writer of what it read.
#include <cstddef>
#include <cstdint>

#include "engine/pads/pad_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static toskavel_pad_profile p;
    toskavel_pad_profile_parse(reinterpret_cast<const char*>(data), size, &p);
    static char text[TOSKAVEL_PAD_PROFILE_FILE_MAX];
    uint64_t n = 0;
    toskavel_pad_profile_write(&p, text, sizeof text, &n);
    return 0;
}
