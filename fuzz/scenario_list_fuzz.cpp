// The menus' reading of a scenario's SCENARIO.DAT and SIDES.DAT and of a
// campaign's CAMPAIGN.DAT, straight from the bytes the scans read: any
// content and length is listed or skipped, never read past, and the listed
// fields stay within their documented ranges.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/menus/scenario_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Three files cut from the input at the first two bytes' offsets.
    const size_t a = size > 0 ? data[0] * 16u : 0;
    const size_t b = size > 1 ? data[1] * 16u : 0;
    const size_t first = std::min(a, size), second = std::min(first + b, size);
    toskavel_menu_scenario s;
    if (toskavel_menu_scenario_from_bytes(data, first, data + first, second - first, "one", &s)) {
        if (s.map_w < 1 || s.map_w > 300 || s.map_h < 1 || s.map_h > 300) std::abort();
        if (s.side_count < 1 || s.side_count > 8) std::abort();
        if (std::strlen(s.title) > 31 || std::strlen(s.title) == 0) std::abort();
    }
    toskavel_menu_campaign c;
    if (toskavel_menu_campaign_from_bytes(data + second, size - second, "c1", &c)) {
        if (c.chapters < 1 || c.chapters > 32) std::abort();
        if (std::strlen(c.first_code) > 9 || std::strlen(c.title) > 31) std::abort();
        // A code only from a file the campaign reader takes, and then one.
        if ((c.code_status == TOSKAVEL_OK) != (c.first_code[0] != '\0')) std::abort();
    }
    return 0;
}
