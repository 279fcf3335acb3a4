// The menus' scans of a data root: SCENARIO.DAT, SIDES.DAT and CAMPAIGN.DAT
// of any content and length are listed or skipped, never read past, and the
// listed fields stay within their documented ranges.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/scenario_list.h"

namespace {

std::string g_root;

void write(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void setup_once() {
    if (!g_root.empty()) return;
    char pattern[] = "/tmp/toskavel-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    g_root = pattern;
    for (const char* d : {"/Scenario", "/Scenario/one", "/Campaign", "/Campaign/c1"}) mkdir((g_root + d).c_str(), 0700);
    std::atexit([] {
        for (const char* f : {"/Scenario/one/SCENARIO.DAT", "/Scenario/one/sides.dat", "/Campaign/c1/CAMPAIGN.DAT"})
            unlink((g_root + f).c_str());
        for (const char* d : {"/Scenario/one", "/Scenario", "/Campaign/c1", "/Campaign", ""})
            rmdir((g_root + d).c_str());
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setup_once();
    // Three files cut from the input at the first two bytes' offsets.
    const size_t a = size > 0 ? data[0] * 16u : 0;
    const size_t b = size > 1 ? data[1] * 16u : 0;
    const size_t first = std::min(a, size), second = std::min(first + b, size);
    write(g_root + "/Scenario/one/SCENARIO.DAT", data, first);
    write(g_root + "/Scenario/one/sides.dat", data + first, second - first);
    write(g_root + "/Campaign/c1/CAMPAIGN.DAT", data + second, size - second);

    static toskavel_menu_scenario scenarios[TOSKAVEL_MENU_MAX_SCENARIOS];
    static toskavel_menu_campaign campaigns[TOSKAVEL_MENU_MAX_CAMPAIGNS];
    const int32_t n = toskavel_menu_scan_scenarios(g_root.c_str(), scenarios, TOSKAVEL_MENU_MAX_SCENARIOS);
    for (int32_t i = 0; i < n; ++i) {
        const toskavel_menu_scenario& s = scenarios[i];
        if (s.map_w < 1 || s.map_w > 300 || s.map_h < 1 || s.map_h > 300) std::abort();
        if (s.side_count < 1 || s.side_count > 8) std::abort();
        if (std::strlen(s.title) > 31 || std::strlen(s.title) == 0) std::abort();
    }
    const int32_t m = toskavel_menu_scan_campaigns(g_root.c_str(), campaigns, TOSKAVEL_MENU_MAX_CAMPAIGNS);
    for (int32_t i = 0; i < m; ++i) {
        if (campaigns[i].chapters < 1 || campaigns[i].chapters > 32) std::abort();
        if (std::strlen(campaigns[i].first_code) > 8) std::abort();
    }
    return 0;
}
