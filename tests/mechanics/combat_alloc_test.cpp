// Battles and casts allocate nothing: every operator new in this program is
// counted while the library runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "lib/formats/codepatch.h"
#include "lib/mechanics/combat.h"
#include "lib/core/rng.h"
#include "lib/formats/rules.h"
#include "lib/mechanics/spell.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/spell_fixtures.h"

// Runs 2000 battles and 2000 spell casts and checks that the allocation counter has not moved in
// that time. Parsing the rules, building and reading the spell image and seeding the generator all
// happen before the counter is read, so only the loop is measured. Each battle builds two fresh
// eight-unit stacks carrying lightning, acid and warding tokens, so the effect paths run too. It
// logs into a fixed 64-entry array, then casts the spell.
TEST(CombatAllocations, BattlesAndCastsAllocateNothing) {
    const toskavel_rules rules =
        toskavel_test::rules_from("[COMBAT]\nBaseLightningChance = 35\nBaseAcidChance = 45\nFinalBonusLimit = 4,-4\n");
    const toskavel_codepatch set = toskavel_test::switches_with("");
    const auto img = toskavel_test::spl_image("Horde", "", 3, {{22, 1, 6, "ORCS"}, {1, 2, 0, ""}, {29, 2, 1, ""}});
    toskavel_spell spell;
    ASSERT_EQ(toskavel_spl_read_lenient(img.data(), img.size(), &spell), TOSKAVEL_OK);
    toskavel_combat_log_entry entries[64];
    toskavel_combat_site site{};
    site.in_city = 1;
    site.city_defence = 150;
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 99);

    // Read after all setup, so any allocations made by the fixtures and the lenient reader do not
    // count.
    const size_t before = toskavel_test::alloc_count;
    for (int battle = 0; battle < 2000; ++battle) {
        toskavel_combat_stack a, d;
        toskavel_combat_stack_init(&a);
        toskavel_combat_stack_init(&d);
        for (int i = 0; i < 8; ++i) {
            toskavel_combat_unit u = toskavel_combat_unit_make_cfg("A", 3 + i % 3, 7, i == 0, &set);
            toskavel_combat_unit_add_token(&u, i % 2 ? "lightnin" : "acidrain");
            toskavel_combat_stack_add(&a, &u);
            toskavel_combat_unit v = toskavel_combat_unit_make_cfg("D", 4, 7, 0, &set);
            toskavel_combat_unit_add_token(&v, i % 2 ? "warding" : "lightnin");
            toskavel_combat_stack_add(&d, &v);
        }
        // The same stack array is reused each battle; count and overflow start at zero, and
        // resolve is expected to reset them anyway.
        toskavel_combat_log log{entries, 64, 0, 0};
        toskavel_combat_result r;
        ASSERT_EQ(toskavel_combat_resolve_cfg(&a, &d, &site, &rules, &set, &rng, nullptr, 0, &log, &r), TOSKAVEL_OK);
        // Reset every iteration because the cast takes mana by pointer and may spend it; battle %
        // 12 cycles the third argument through 0..11.
        int32_t mana = 30;
        toskavel_spell_cast_result cr;
        ASSERT_EQ(toskavel_spell_cast(&spell, &mana, battle % 12, &rules, &set, &rng, &cr), TOSKAVEL_OK);
    }
    EXPECT_EQ(toskavel_test::alloc_count - before, 0u);
}
