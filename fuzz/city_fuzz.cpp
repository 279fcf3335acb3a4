// Feeds arbitrary bytes to the city decoding: the first 208 bytes (zero
// padded) as one CITY.DAT record, the whole input as a CITY.DAT file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "lib/mechanics/city.h"
#include "lib/formats/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t record[208] = {};
    std::memcpy(record, data, size < sizeof record ? size : sizeof record);
    toskavel_city city;
    const toskavel_status st = toskavel_city_from_record(record, "Fuzz", 1, 2, &city);
    if (st == TOSKAVEL_OK) {
        if (city.slot_count > 4 || city.fourth > 3) __builtin_trap();
        for (uint32_t i = 0; i < city.slot_count; ++i)
            if (city.slot_tags[i][0] == 0 || std::strlen(city.slot_tags[i]) > 15) __builtin_trap();
        // Every slot can be selected and yields a unit.
        static toskavel_stack_pool pool;
        toskavel_stack_pool_init(&pool);
        for (uint32_t i = 0; i < city.slot_count; ++i) {
            if (toskavel_city_select(&city, static_cast<int32_t>(i), toskavel_unit_spec_neutral, nullptr) != 0)
                __builtin_trap();
            if (toskavel_city_spawn(&city, &pool, nullptr, nullptr) < 0) __builtin_trap();
        }
    } else if (city.slot_count != 0) {
        __builtin_trap();
    }
    static auto table = std::make_unique<toskavel_city_table>();
    toskavel_placement_table cities{};
    if (toskavel_city_table_parse(data, size, nullptr, &cities) == TOSKAVEL_OK) {
        const toskavel_status built = toskavel_city_table_build(table.get(), &cities);
        if (built != TOSKAVEL_OK && table->count != 0) __builtin_trap();
        if (built == TOSKAVEL_OK && table->count != cities.count) __builtin_trap();
    }
    return 0;
}
