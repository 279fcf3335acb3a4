// AREA.DAT, SCENARIO.DAT, WORLD.DAT and the fixed-size blobs of a scenario folder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "lib/formats/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toskavel_area_table areas;
    if (toskavel_area_parse(data, size, &areas) == TOSKAVEL_OK) {
        // An accepted area table is exactly count records of 34 bytes and never empty: 68 bytes
        // give count 2.
        if (areas.count * 34 != size || areas.count == 0) __builtin_trap();
        char name[40];
        // Runs one index past the last record (capped at 64), so the query must refuse index
        // count, accept every lower one, and give names that fit a record.
        for (size_t i = 0; i <= areas.count && i < 64; ++i) {
            toskavel_status st = toskavel_area_name(&areas, i, name, sizeof name);
            if ((st == TOSKAVEL_OK) != (i < areas.count) || std::strlen(name) > 34) __builtin_trap();
        }
    }
    // Results unused: these two need only return on any bytes.
    toskavel_scenario_meta_parse(data, size);
    toskavel_world_parse(data, size);
    // Each fixed blob size in turn: a parse is accepted exactly when the input has that size, so
    // 508 bytes pass only the first.
    for (size_t expected : {508u, 1942u, 362u, 348u}) {
        toskavel_scn_blob b;
        toskavel_status st = toskavel_scn_blob_parse(data, size, expected, &b);
        if ((st == TOSKAVEL_OK) != (size == expected)) __builtin_trap();
    }
    return 0;
}
