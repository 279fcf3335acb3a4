// PCX decoder on arbitrary bytes: any status is fine, but a decoded image
// must have every pixel readable and free cleanly.
#include <cstddef>
#include <cstdint>

#include "fuzz/indexed_image_fuzz.h"
#include "lib/formats/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return toskavel_fuzz_indexed_decoder(toskavel_pcx_decode, toskavel_pcx_free, data, size);
}
