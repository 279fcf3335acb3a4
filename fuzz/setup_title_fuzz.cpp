// The setup screen's title from any SCENARIO.DAT bytes and any folder path:
// never read past either, always terminated, at most 63 printable
// characters when the name comes from the file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/menus/setup_art.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte splits the input into the folder path and the file.
    const size_t split = size ? std::min<size_t>(data[0], size - 1) : 0;
    const std::string dir(reinterpret_cast<const char*>(data) + (size ? 1 : 0), split);
    const uint8_t* dat = size ? data + 1 + split : data;
    const size_t dat_size = size ? size - 1 - split : 0;
    char out[TOSKAVEL_SETUP_TITLE_MAX];
    const size_t n = toskavel_setup_title(dir.c_str(), dat, dat_size, out, sizeof out);
    if (n >= sizeof out || std::strlen(out) != n) std::abort();
    char small[3];
    if (toskavel_setup_title(dir.c_str(), dat, dat_size, small, sizeof small) > 2) std::abort();
    return 0;
}
