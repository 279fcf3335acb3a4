// The rule modules of heroes, items, ruins and quests work in caller-owned
// records only: many updates must not allocate once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "lib/formats/codepatch.h"
#include "lib/mechanics/hero.h"
#include "lib/mechanics/item.h"
#include "lib/mechanics/quest.h"
#include "lib/formats/records.h"
#include "lib/core/rng.h"
#include "lib/mechanics/ruin.h"
#include "lib/formats/rules.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/record_bytes.h"

TEST(HeroAlloc, ManyUpdatesAllocateNothing) {
    toskavel_test::HerFields f;
    f.class_name = "Warden";
    f.id = "WARDEN";
    f.start_points = 3;
    f.xp = {0, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120};
    f.grants = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    f.costs = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::vector<uint8_t> img = toskavel_test::her_bytes(f);
    const uint16_t kinds[10] = {1, 7, 11, 14, 20, 3, 20, 8, 31, 54};
    const char* names[10] = {"", "", "", "", "HEAL", "", "BOLT", "", "", ""};
    for (size_t i = 0; i < 10; ++i) {
        // Each skill slot of the .her image is 16 bytes from offset 1020: the kind at byte 0, the
        // a value at byte 2 and a name from byte 6. Only these bytes are set here.
        uint8_t* s = img.data() + 1020 + 16 * i;
        s[0] = static_cast<uint8_t>(kinds[i]);
        s[2] = 1;
        // Kind 20 slots teach a spell, and a sound spell slot needs a of 0 and a name. That is why
        // HEAL and BOLT get a = 0 with their names, while every other slot keeps a = 1.
        if (kinds[i] == 20) s[2] = 0;
        for (size_t k = 0; names[i][k]; ++k) s[6 + k] = static_cast<uint8_t>(names[i][k]);
    }
    toskavel_test::ItmFields itf;
    itf.name = "Ring";
    itf.id = "RING";
    itf.effects[0] = {1, 1, 0, ""};
    const std::vector<uint8_t> itm_img = toskavel_test::itm_bytes(itf);

    toskavel_her her;
    ASSERT_EQ(toskavel_her_read(img.data(), img.size(), &her), TOSKAVEL_OK);
    toskavel_itm itm;
    ASSERT_EQ(toskavel_itm_read(itm_img.data(), itm_img.size(), &itm), TOSKAVEL_OK);
    toskavel_codepatch sw{};
    toskavel_codepatch_defaults(&sw);
    toskavel_rules rules{};
    rules.slot[TOSKAVEL_RULE_RUIN_GOLD_NORMAL] = toskavel_rule{TOSKAVEL_RULE_DICE, TOSKAVEL_RULE_OK, 2, 6, 1};
    // Searching is worth 15 XP, so each toskavel_hero_award in the inner loop adds 15 before the
    // gain that follows it.
    rules.slot[TOSKAVEL_RULE_XP_FOR_SEARCHING] = toskavel_rule{TOSKAVEL_RULE_INTEGER, TOSKAVEL_RULE_OK, 15, 0, 0};
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 99);

    // Taken only after every record is read, the rules are set and the generator is seeded, so the
    // count covers just the allocations made inside the 2000 rounds.
    const long before = static_cast<long>(toskavel_test::alloc_count);
    long learned = 0;
    for (int round = 0; round < 2000; ++round) {
        toskavel_hero h;
        toskavel_hero_init(&h, "Wren");
        ASSERT_EQ(toskavel_hero_bind_her(&h, &her), TOSKAVEL_OK);
        for (int step = 0; step < 12; ++step) {
            toskavel_hero_award(&h, &rules, TOSKAVEL_XP_SEARCHING);
            // Every seventh value of round + step loses 30 XP instead of gaining 40, so levels
            // fall as well as rise. At round 0, step 0 the hero has 15 XP and drops to 0, since XP
            // never goes below 0.
            toskavel_hero_gain_xp(&h, (round + step) % 7 == 0 ? -30 : 40);
            // All ten levels are tried at every step; most tries fail for order, cost or level.
            // learned counts only the successes, so the final check proves the learning path
            // really ran.
            for (int32_t l = 1; l <= 10; ++l) learned += toskavel_hero_learn_skill(&h, l) == TOSKAVEL_OK;
            toskavel_effect_slot fx[10];
            toskavel_hero_active_effects(&h, &sw, fx, 10);
            toskavel_hero_knows_spell(&h, "heal");
            toskavel_hero_combat_bonus(&h);
        }
        toskavel_item item;
        ASSERT_EQ(toskavel_item_from_itm(&itm, &item), TOSKAVEL_OK);
        toskavel_item_bind_itm(&item, &itm, round % 5);
        toskavel_item_equip(&h.inventory, &item, nullptr);
        toskavel_inventory other;
        toskavel_inventory_init(&other);
        toskavel_item_transfer(&h.inventory, 0, &other, nullptr);
        toskavel_hero_rebind_her(&h, &her);
        EXPECT_TRUE(toskavel_hero_invariants_ok(&h));

        toskavel_ruin_result r;
        // A null ruin, with round & 1 alternating the second argument. The result r is reused by
        // the quest completion below.
        toskavel_ruin_resolve_cfg(nullptr, round & 1, &rules, &sw, 0, 0, 1, &rng, &r);
        toskavel_quest_side q;
        toskavel_quest_side_init(&q);
        uint32_t slot = 0;
        toskavel_quest_take(&q, 0, 0, 1, round, &sw, &slot);
        toskavel_quest_advance(&q, slot, 1, &sw);
        toskavel_quest_complete(&q, slot, 1, &sw, &rng, &r);
    }
    EXPECT_EQ(static_cast<long>(toskavel_test::alloc_count) - before, 0);
    EXPECT_GT(learned, 0);
}
