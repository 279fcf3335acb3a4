// Feeds arbitrary .her images to the hero maker, then exercises the class
// tables it took: every level, every skill, the spell list and a rebind.
#include <cstddef>
#include <cstdint>

#include "lib/mechanics/hero.h"
#include "lib/formats/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static toskavel_hero hero;
    if (toskavel_hero_read_her(data, size, &hero) != TOSKAVEL_OK) return 0;
    // A record without id or class leaves its hero nothing to be known by.
    const bool sound = toskavel_hero_invariants_ok(&hero) == 1;
    static toskavel_her her;
    if (toskavel_her_read(data, size, &her) != TOSKAVEL_OK) __builtin_trap();
    toskavel_her_spell spells[4];
    uint64_t count = 0;
    toskavel_her_list_spells(&her, spells, 4, &count);
    for (int step = 0; step < 12; ++step) {
        toskavel_hero_gain_xp(&hero, step % 5 == 4 ? -700 : 900);
        for (int32_t l = 1; l <= 10; ++l) toskavel_hero_learn_skill(&hero, l);
        if (sound && !toskavel_hero_invariants_ok(&hero)) __builtin_trap();
    }
    toskavel_effect_slot fx[10];
    toskavel_hero_active_effects(&hero, nullptr, fx, 10);
    toskavel_hero_rebind_her(&hero, &her);
    return 0;
}
