// Rules texts come from users' data roots and campaign folders.
#include <cstddef>
#include <cstdint>

#include "lib/formats/rul.h"
#include "lib/formats/rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toskavel_rul doc;
    int32_t line = -1;
    toskavel_status st = toskavel_rul_parse(reinterpret_cast<const char*>(data), size, &doc, &line);
    if (st != TOSKAVEL_OK) {
        if (doc.count != 0 || doc.sections != nullptr) __builtin_trap();
        if (st == TOSKAVEL_INVALID && line < 1) __builtin_trap();
        return 0;
    }
    if (line != 0) __builtin_trap();
    // A bounded number of lookups keeps each run linear in the input.
    size_t checked = 0;
    for (size_t i = 0; i < doc.count && checked < 64; ++i)
        for (size_t j = 0; j < doc.sections[i].count && checked < 64; ++j, ++checked) {
            const toskavel_rul_entry& e = doc.sections[i].entries[j];
            // The first entry of a key is what a lookup finds.
            if (!toskavel_rul_lookup(&doc, doc.sections[i].name, e.key)) __builtin_trap();
        }
    static toskavel_rules rules;
    if (toskavel_rules_load(&doc, &rules) != TOSKAVEL_OK) __builtin_trap();
    size_t ok = 0, missing = 0, wrong = 0;
    toskavel_rules_tally(&rules, &ok, &missing, &wrong);
    if (ok + missing + wrong != TOSKAVEL_RULES_COUNT) __builtin_trap();
    toskavel_rul_free(&doc);
    return 0;
}
