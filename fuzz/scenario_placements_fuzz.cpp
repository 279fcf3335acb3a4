// CITY.DAT, RUIN.DAT and SITE.DAT of a scenario folder: the same bytes through
// each table check, without a map and on a small map, then every record read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/formats/scenario.h"

namespace {

using ParseFn = toskavel_status (*)(const uint8_t*, size_t, const toskavel_map*, toskavel_placement_table*);

void check(ParseFn parse, const uint8_t* data, size_t size, const toskavel_map* map) {
    toskavel_placement_table t;
    if (parse(data, size, map, &t) != TOSKAVEL_OK) {
        if (t.records != nullptr || t.count != 0) __builtin_trap();
        return;
    }
    if (2 + static_cast<size_t>(t.count) * t.record_size != size) __builtin_trap();
    for (uint32_t i = 0; i <= t.count; ++i) {
        toskavel_placement p;
        toskavel_status st = toskavel_placement_get(&t, i, &p);
        if ((st == TOSKAVEL_OK) != (i < t.count)) __builtin_trap();
        if (st == TOSKAVEL_OK && map && (p.x >= map->width || p.y >= map->height)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> map_bytes = [] {
        // A 5 x 3 map: stride 8, 24 cells.
        std::vector<uint8_t> m = {5, 0, 3, 0, 8, 0, 3, 0, 24, 0, 250, 0, 200, 0, 0, 0, 0, 0};
        m.resize(m.size() + 240, 0);
        return m;
    }();
    toskavel_map map;
    if (toskavel_map_parse(map_bytes.data(), map_bytes.size(), &map) != TOSKAVEL_OK) __builtin_trap();
    for (ParseFn f : {toskavel_city_table_parse, toskavel_ruin_table_parse, toskavel_site_table_parse}) {
        check(f, data, size, nullptr);
        check(f, data, size, &map);
    }
    return 0;
}
