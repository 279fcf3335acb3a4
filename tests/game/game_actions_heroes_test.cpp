// Heroes in a game's battles: the combat unit of a hero kind with the hero's
// strength, hit and flying skills, the bonuses and effects heroes lend the
// whole stack in an attack (checked against the independent battle model),
// and the game's view of a hero's active effects and their rescaling.
#include "lib/game/game_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lib/mechanics/hero.h"
#include "tests/support/battle_model.h"
#include "tests/support/game_fixture.h"
#include "tests/support/hero_fixture.h"

using namespace toskavel_test;

namespace {

// Foot soldiers (kind 0), pikemen (kind 1) and every hero kind fight with
// fixed numbers, so that the heroes' contributions stand out.
void fixed_units(uint8_t kind, const toskavel_codepatch*, toskavel_combat_unit* out, void*) {
    // Kinds 128 and up become a hero unit, kind 1 becomes pikemen and every other kind becomes
    // foot soldiers. The last argument is set only for hero kinds.
    if (kind >= 128)
        *out = toskavel_combat_unit_make("Hero", 4, 2, 1);
    else if (kind == 1)
        *out = toskavel_combat_unit_make("Pike", 5, 3, 0);
    else
        *out = toskavel_combat_unit_make("Foot", 3, 2, 0);
}

// Mirrors fixed_units for the battle model, so the game and the model start from the same units.
ModelUnit model_of(uint8_t kind) {
    if (kind >= 128) return {"Hero", 4, 2, true};
    if (kind == 1) return {"Pike", 5, 3};
    return {"Foot", 3, 2};
}

// Spawns a stack for owner at (x, y) and adds one unit per listed kind. The spawn result is not
// checked.
int32_t put(toskavel_game& g, uint32_t owner, uint16_t x, uint16_t y, const std::vector<uint8_t>& kinds) {
    const int32_t s = toskavel_stack_spawn(&g.stacks, owner, x, y, 0);
    for (uint8_t k : kinds)
        toskavel_stack_add_unit(toskavel_stack_at(&g.stacks, static_cast<uint32_t>(s)), {4, 4, k, 0});
    return s;
}

// Lists the kinds of a stack's units in order. The list is empty when the slot is not in use,
// which is how a wiped-out stack shows.
std::vector<uint8_t> kinds_of(const toskavel_game& g, int32_t s) {
    std::vector<uint8_t> out;
    const toskavel_stack* st = toskavel_stack_at_const(&g.stacks, static_cast<uint32_t>(s));
    if (!st) return out;
    for (int32_t i = 0; i < st->unit_count; ++i) out.push_back(st->units[i].kind);
    return out;
}

}  // namespace

// What a hero lends its stack in battle: its level − 1 as a stack bonus, its
// combat-bonus skills (kinds 1..6) on top, hit skills (18, 54) for every
// unit and flying (31) for every unit. Hero 0 is level 3 and has kind 1 (+1),
// kind 18 (+1 hit) and kind 31; hero 1 is unbound at level 4; hero 2 is level
// 1 with kind 54 (+2 hits). Every fix is off: hits stop at 4.
TEST(HeroStacks, HeroesLendTheirStackBonusesHitsAndFlight) {
    // The scenario is 10 by 10 with bits 1 and 2 set in the last argument.
    OpenScenario scn(small_scenario(10, 10, {}, (1u << 1) | (1u << 2)));
    const toskavel_her spear = her_record(her_with_skills("Spear", 2, {{1, 1, 0, ""}, {18, 1, 0, ""}, {31, 0, 0, ""}}));
    const toskavel_her shield = her_record(her_with_skills("Shield", 2, {{54, 2, 0, ""}}));
    toskavel_hero heroes[3] = {bound_hero("Ulla", spear, 40), plain_hero("Vik", 45), bound_hero("Wend", shield, 0)};
    const uint32_t owners[3] = {1, 1, 2};
    toskavel_game_config cfg{};
    cfg.combat_unit = fixed_units;
    cfg.heroes = heroes;
    cfg.hero_count = 3;
    cfg.hero_owners = owners;

    struct Case {
        const char* what;
        std::vector<uint8_t> attackers, defenders;
        int64_t attacker_bonus, defender_bonus;
        int64_t attacker_hits_added, defender_hits_added;
        bool attackers_fly;
    } cases[] = {
        {"a level-3 hero with bonus, hits and flight", {128, 0}, {1, 1, 1}, 2 + 1, 0, 1, 0, true},
        {"an unbound level-4 hero lends its level only", {129, 0, 0}, {1, 1}, 3, 0, 0, 0, false},
        {"a defending hero's hits reach every defender", {0, 0, 0}, {130, 1}, 0, 0, 0, 2, false},
        {"two heroes add up", {128, 129, 0}, {1, 1, 1, 1}, 2 + 1 + 3, 0, 1, 0, true},
    };
    for (const auto& c : cases) {
        bool model_without_heroes_differs = false;
        for (uint64_t seed = 1; seed <= 12; ++seed) {
            Game game;
            ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
            const int32_t a = put(game.g, 1, 4, 4, c.attackers);
            const int32_t d = put(game.g, 2, 5, 5, c.defenders);
            toskavel_rng rng;
            toskavel_rng_seed(&rng, seed);
            toskavel_attack_result r{};
            ASSERT_EQ(toskavel_game_attack(&game.g, static_cast<uint32_t>(a), 5, 5, &rng, &r), TOSKAVEL_OK) << c.what;

            // m gets the heroes' bonuses, hits and flight, while bare runs the same units without
            // them.
            ModelBattle m;
            ModelBattle bare;
            for (uint8_t k : c.attackers) {
                ModelUnit u = model_of(k);
                bare.attackers.push_back(u);
                // Hits are capped at 4 in the model just as the game caps them.
                u.hits = std::min<int64_t>(u.hits + c.attacker_hits_added, 4);
                if (c.attackers_fly) u.tokens.push_back("fly");
                m.attackers.push_back(u);
            }
            for (uint8_t k : c.defenders) {
                ModelUnit u = model_of(k);
                bare.defenders.push_back(u);
                u.hits = std::min<int64_t>(u.hits + c.defender_hits_added, 4);
                m.defenders.push_back(u);
            }
            m.attacker_bonus = c.attacker_bonus;
            m.defender_bonus = c.defender_bonus;
            m.run(seed);
            bare.run(seed);
            // At least one of the 12 seeds must give a different round count or a different
            // survivor count without the heroes. Otherwise matching the model would not prove the
            // heroes took part.
            model_without_heroes_differs = model_without_heroes_differs || bare.rounds.size() != m.rounds.size() ||
                                           bare.attackers_alive != m.attackers_alive;

            EXPECT_EQ(r.rounds, m.rounds.size()) << c.what << " seed " << seed;
            EXPECT_EQ(r.attackers_alive, m.attackers_alive) << c.what << " seed " << seed;
            EXPECT_EQ(r.defenders_alive, m.defenders_alive) << c.what << " seed " << seed;
            // The attacker counts as lost exactly when none of its units survive.
            EXPECT_EQ(r.attacker_lost, m.attackers_alive == 0 ? 1u : 0u) << c.what << " seed " << seed;
            // The survivors stay in their stacks in order; a wiped-out stack is gone.
            std::vector<uint8_t> want_a, want_d;
            for (size_t i = 0; i < c.attackers.size(); ++i)
                if (m.attackers[i].alive) want_a.push_back(c.attackers[i]);
            for (size_t i = 0; i < c.defenders.size(); ++i)
                if (m.defenders[i].alive) want_d.push_back(c.defenders[i]);
            EXPECT_EQ(kinds_of(game.g, a), want_a) << c.what << " seed " << seed;
            EXPECT_EQ(kinds_of(game.g, d), want_d) << c.what << " seed " << seed;
            const toskavel_stack* left = toskavel_stack_at_const(&game.g.stacks, static_cast<uint32_t>(a));
            const toskavel_stack* held = toskavel_stack_at_const(&game.g.stacks, static_cast<uint32_t>(d));
            EXPECT_EQ(left == nullptr, want_a.empty()) << c.what << " seed " << seed;
            EXPECT_EQ(held == nullptr, want_d.empty()) << c.what << " seed " << seed;
            // The defender sits on no city, so a winning attacker is not moved to (5, 5).
            EXPECT_TRUE(left == nullptr || left->x == 4) << "no city: the winner stays";
        }
        EXPECT_TRUE(model_without_heroes_differs) << c.what << ": the seeds do not tell the heroes' part apart";
    }
}

// Without a combat-unit callback a hero kind fights from its hero record,
// then its own strength (8), hit (14) and flying (13) skills at its level.
TEST(HeroStacks, HeroKindsFightFromTheirRecordAndSkills) {
    // The only bit set in the last argument is bit 1.
    OpenScenario scn(small_scenario(8, 8, {}, 1u << 1));
    const auto arms = sample_arms();
    const toskavel_her paladin =
        her_record(her_with_skills("Paladin", 1, {{8, 3, 0, ""}, {14, 1, 0, ""}, {13, 0, 0, ""}}));
    const toskavel_her ranger = her_record(her_with_skills("Ranger", 2, {}));
    const toskavel_her hers[3] = {paladin, ranger, ranger};
    const toskavel_codepatch no_fix = only_fixes({});
    const toskavel_codepatch hp = only_fixes({10});
    const toskavel_codepatch hp_spells = only_fixes({5, 10});
    struct Case {
        const char* what;
        const toskavel_codepatch* switches;
        int64_t xp;  // of hero 0
        uint8_t kind;
        const char* name;
        int32_t strength, hits;
        uint32_t hero;
        bool fly;
    } cases[] = {
        {"level 1", nullptr, 0, 128, "Paladin", 1 + 3, 1 + 1, 1, true},
        {"level 6 doubles the skills", &no_fix, 320, 128, "Paladin", 1 + 6, 1 + 2, 1, true},
        {"level 9 triples them; strength stops at 9", &no_fix, 2560, 128, "Paladin", 9, 1 + 3, 1, true},
        {"hit fix: a hero's base hit of 1 is 3", &hp, 0, 128, "Paladin", 4, 3 + 1, 1, true},
        {"hits scale as kind 18 with fix 5", &hp_spells, 320, 128, "Paladin", 1 + 6, 3 + 1, 1, true},
        {"level 9 with both fixes", &hp_spells, 2560, 128, "Paladin", 9, 3 + 2, 1, true},
        {"an unbound hero with a record", nullptr, 0, 129, "Ranger", 1, 2, 1, false},
        {"a record without a hero", &hp, 0, 130, "Ranger", 1, 5, 1, false},
        {"neither record nor hero", &hp, 0, 131, "", 1, 1, 0, false},
    };
    for (const auto& c : cases) {
        toskavel_hero heroes[2] = {bound_hero("Pia", paladin, c.xp), plain_hero("Rolf", 0)};
        toskavel_game_config cfg{};
        cfg.arms = arms.data();
        cfg.arm_count = arms.size();
        cfg.hers = hers;
        cfg.her_count = 3;
        cfg.heroes = heroes;
        cfg.hero_count = 2;
        cfg.switches = c.switches;
        Game game;
        ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
        toskavel_combat_unit u;
        // Filling the unit with 0x77 means every checked field must be written by the call.
        std::memset(&u, 0x77, sizeof u);
        toskavel_game_combat_unit_for_kind(&game.g, c.kind, &u);
        EXPECT_STREQ(u.name, c.name) << c.what;
        EXPECT_EQ(u.strength, c.strength) << c.what;
        EXPECT_EQ(u.base_hits, c.hits) << c.what;
        EXPECT_EQ(u.hits, c.hits) << c.what;
        EXPECT_EQ(u.alive, 1u) << c.what;
        EXPECT_EQ(u.is_hero, c.hero) << c.what;
        EXPECT_EQ(toskavel_combat_unit_has_token(&u, "fly"), c.fly ? 1 : 0) << c.what;
        // Kinds 128 and 129 map to heroes 0 and 1. Kinds 130 and 131 are past the two heroes and
        // give −1.
        EXPECT_EQ(toskavel_game_unit_hero_id(&game.g, c.kind), c.kind - 128 < 2 ? c.kind - 128 : -1) << c.what;
    }
    // Without a game a hero kind falls back to strength 1, hit 1 and no hero flag.
    toskavel_combat_unit none{};
    toskavel_game_combat_unit_for_kind(nullptr, 128, &none);
    EXPECT_EQ(none.strength, 1);
    EXPECT_EQ(none.hits, 1);
    EXPECT_EQ(none.is_hero, 0u);
    toskavel_game_combat_unit_for_kind(nullptr, 0, nullptr);  // nothing to fill
    EXPECT_EQ(toskavel_game_unit_hero_id(nullptr, 128), -1);
}

TEST(HeroStacks, ActiveEffectsOfAGameHero) {
    OpenScenario scn(small_scenario(8, 8, {}, 1u << 1));
    const toskavel_her sage =
        her_record(her_with_skills("Sage", 2, {{20, 0, 0, "EYE"}, {11, 5, 0, ""}, {1, 2, 0, ""}}));
    // Ilse has 320 XP, which is level 6. Jon has no record, so he is unbound.
    toskavel_hero heroes[2] = {bound_hero("Ilse", sage, 320), plain_hero("Jon", 400)};
    toskavel_game_config cfg{};
    cfg.heroes = heroes;
    cfg.hero_count = 2;
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    // Level 6 with every fix off doubles both; the spell skill is no effect.
    toskavel_effect_slot out[3]{};
    // Skill kind 11 gives 5 × 2 = 10 and skill kind 1 gives 2 × 2 = 4. The skill with the EYE
    // spell is not counted, so the count is 2.
    ASSERT_EQ(toskavel_game_hero_active_effects(&game.g, 0, out, 3), 2u);
    EXPECT_EQ(out[0].kind, 11);
    EXPECT_EQ(out[0].a, 10);
    EXPECT_EQ(out[1].kind, 1);
    EXPECT_EQ(out[1].a, 4);
    toskavel_effect_slot one[2]{};
    // The return value is the full count of 2 even when the capacity is 1. Only out[0] is filled.
    EXPECT_EQ(toskavel_game_hero_active_effects(&game.g, 0, one, 1), 2u) << "all are counted";
    EXPECT_EQ(one[0].kind, 11);
    EXPECT_EQ(one[1].kind, 0) << "only the capacity is written";
    EXPECT_EQ(toskavel_game_hero_active_effects(&game.g, 1, out, 3), 0u) << "unbound";
    // Index 2 is past the two heroes, −1 is negative, and the game is null; each of these returns
    // 0.
    EXPECT_EQ(toskavel_game_hero_active_effects(&game.g, 2, out, 3), 0u);
    EXPECT_EQ(toskavel_game_hero_active_effects(&game.g, -1, out, 3), 0u);
    EXPECT_EQ(toskavel_game_hero_active_effects(nullptr, 0, out, 3), 0u);
}

TEST(HeroStacks, RescalingActiveEffectsUsesTheGamesSwitches) {
    const auto slot = [](uint16_t kind, uint16_t a, uint16_t b) {
        toskavel_effect_slot s{};
        s.kind = kind;
        s.a = a;
        s.b = b;
        return s;
    };
    // Every fix off (no game): kind 7 and 22 triple from level 1 to 9; kind 0
    // is left alone.
    toskavel_effect_slot e[3] = {slot(7, 5, 1), slot(0, 9, 0), slot(22, 2, 4)};
    // From level 1 to level 9, both a and b triple for kinds 7 and 22: 5 → 15, 1 → 3, 2 → 6 and 4
    // → 12. Kind 0 keeps its 9.
    ASSERT_EQ(toskavel_game_rescale_active_effects(nullptr, e, 3, 1, 9), TOSKAVEL_OK);
    EXPECT_EQ(e[0].a, 15);
    EXPECT_EQ(e[0].b, 3);
    EXPECT_EQ(e[1].a, 9);
    EXPECT_EQ(e[2].a, 6);
    EXPECT_EQ(e[2].b, 12);
    // Going back from 9 to 1 divides by 3, so 15 → 5.
    ASSERT_EQ(toskavel_game_rescale_active_effects(nullptr, e, 1, 9, 1), TOSKAVEL_OK);
    EXPECT_EQ(e[0].a, 5);

    // With fix 5 on, level 3 doubles kind 7 and leaves summons alone.
    OpenScenario scn(small_scenario(8, 8, {}, 1u << 1));
    const toskavel_codepatch spells = only_fixes({5});
    toskavel_game_config cfg{};
    cfg.switches = &spells;
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    toskavel_effect_slot f[2] = {slot(7, 5, 0), slot(22, 2, 4)};
    // With fix 5, kind 7 doubles from level 1 to level 3 (5 → 10), while kind 22 keeps 2 and 4.
    ASSERT_EQ(toskavel_game_rescale_active_effects(&game.g, f, 2, 1, 3), TOSKAVEL_OK);
    EXPECT_EQ(f[0].a, 10);
    EXPECT_EQ(f[1].a, 2);
    EXPECT_EQ(f[1].b, 4);
    // A value past the largest count is held there.
    toskavel_effect_slot big = slot(7, 40000, 0);
    // 40000 tripled would be 120000, so the value is held at the 16-bit maximum of 65535.
    ASSERT_EQ(toskavel_game_rescale_active_effects(&game.g, &big, 1, 1, 9), TOSKAVEL_OK);
    EXPECT_EQ(big.a, 65535);

    // A null slot array is refused when the count is 1. With a count of 0 the call succeeds
    // without touching anything.
    EXPECT_EQ(toskavel_game_rescale_active_effects(nullptr, nullptr, 1, 1, 2), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_game_rescale_active_effects(nullptr, nullptr, 0, 1, 2), TOSKAVEL_OK);
}
