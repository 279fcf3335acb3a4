// The .SPL spell record readers and the effect slot decoder on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/mechanics/spell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toskavel_spell lenient;
    const toskavel_status st = toskavel_spl_read_lenient(data, size, &lenient);
    toskavel_spell strict;
    const toskavel_status strict_st = toskavel_spl_read(data, size, &strict);
    if (st == TOSKAVEL_OK) {
        // The stored bits are the ones recomputed from the record, and the
        // strict reader refuses exactly the spells with bits set.
        if (toskavel_spl_validate_invariants(&lenient) != lenient.invariant_bits) std::abort();
        if ((strict_st == TOSKAVEL_OK) != (lenient.invariant_bits == 0)) std::abort();
        if (lenient.leading_effect_count > 4) std::abort();
        if (std::strlen(lenient.name) > 16 || std::strlen(lenient.description) > 128) std::abort();
        uint64_t raw_size = 0;
        if (std::memcmp(toskavel_spl_raw(&lenient, &raw_size), data, 210) != 0 || raw_size != 210) std::abort();
        int32_t mana = static_cast<int32_t>(lenient.mana_cost);
        toskavel_spell_cast_result r;
        toskavel_spell_cast(&lenient, &mana, 9, nullptr, nullptr, nullptr, &r);
        toskavel_spell_ai_weight(&lenient, nullptr);
    } else if (strict_st != st) {
        std::abort();
    }
    toskavel_effect_slot slot;
    if (toskavel_effect_slot_decode(data, size, &slot) == TOSKAVEL_OK && std::strlen(slot.name) > 10) std::abort();
    return 0;
}
