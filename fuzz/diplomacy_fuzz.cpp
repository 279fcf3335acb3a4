// The diplomacy save section is read back from save files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/mechanics/diplomacy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toskavel_diplo d;
    toskavel_diplo_init(&d, 8);
    const toskavel_diplo before = d;
    const toskavel_status st = toskavel_diplo_load(&d, data, size);
    if (st != TOSKAVEL_OK) {
        if (std::memcmp(&before, &d, sizeof d) != 0) std::abort();
        return 0;
    }
    // What the reader accepts, the writer writes, and it reads back the same.
    std::vector<uint8_t> out(toskavel_diplo_save_size(&d));
    uint64_t n = 0;
    if (out.empty() || toskavel_diplo_save(&d, out.data(), out.size(), &n) != TOSKAVEL_OK || n != out.size())
        std::abort();
    toskavel_diplo again;
    if (toskavel_diplo_load(&again, out.data(), out.size()) != TOSKAVEL_OK) std::abort();
    if (std::memcmp(&again, &d, sizeof d) != 0) std::abort();
    // A turn-end update keeps the state saveable.
    toskavel_codepatch on{};
    toskavel_codepatch_defaults(&on);
    toskavel_diplo_update_all(&again, nullptr, &on);
    if (toskavel_diplo_save(&again, out.data(), out.size(), &n) != TOSKAVEL_OK) std::abort();
    return 0;
}
