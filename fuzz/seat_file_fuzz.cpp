// The last-setup text and the seats save section are read back from files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lib/session/seat_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toskavel_seats seats;
    if (toskavel_seats_deserialize(reinterpret_cast<const char*>(data), size, &seats) == TOSKAVEL_OK) {
        // What the reader accepts, the writer writes and the reader accepts again.
        std::vector<char> text(TOSKAVEL_SEATS_TEXT_MAX);
        size_t len = 0;
        if (toskavel_seats_serialize(&seats, text.data(), text.size(), &len) == TOSKAVEL_OK) {
            toskavel_seats again;
            if (toskavel_seats_deserialize(text.data(), len, &again) != TOSKAVEL_OK) std::abort();
        }
    }
    if (toskavel_seats_load(data, size, &seats) == TOSKAVEL_OK) {
        if (!toskavel_seats_invariants_ok(&seats)) std::abort();
        std::vector<uint8_t> out(toskavel_seats_save_size(&seats));
        if (out.empty() || toskavel_seats_save(&seats, out.data(), out.size()) != out.size()) std::abort();
        toskavel_seats again;
        if (toskavel_seats_load(out.data(), out.size(), &again) != TOSKAVEL_OK) std::abort();
    }
    return 0;
}
