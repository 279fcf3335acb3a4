/*
 * Tests the combat library against independent models. DrawModel replays the generator's raw draws
 * and ModelBattle re-runs a whole battle, so each expectation ties a result to the exact draws the
 * library took. Helpers build units, stacks, sites and raw .arm and .her record images.
 * expect_one_round_strengths pins the strengths of a round through a one-hit duel, checked over 48
 * seeds. Sections cover unit construction and tokens, stack limits, modifier tables and bonus
 * clamping, argument checks, log capping, the lightning and acid effects, and golden round logs
 * compared round by round with the model.
 */
#include "lib/mechanics/combat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/formats/codepatch.h"
#include "lib/mechanics/combat_effects.h"
#include "lib/formats/records.h"
#include "lib/core/rng.h"
#include "lib/formats/rules.h"
#include "tests/support/battle_model.h"
#include "tests/support/bytes.h"
#include "tests/support/draw_model.h"
#include "tests/support/spell_fixtures.h"

using toskavel_test::Bytes;
using toskavel_test::DrawModel;
using toskavel_test::ModelBattle;
using toskavel_test::ModelUnit;
using toskavel_test::rules_from;
using toskavel_test::switches_with;

namespace {

// Every switch at its default. kHpOff turns off only the hit-point fix, and kAcidFixOff turns off
// only the acid-lightning fix, which the tests call fix 3.
const toskavel_codepatch kDefaults = switches_with("");
const toskavel_codepatch kHpOff = switches_with("codepatch.hp=off\n");
const toskavel_codepatch kAcidFixOff = switches_with("codepatch.acid-lightning-bugs=off\n");

// Uses the plain make, so no codepatch hit-point fix is applied. Tokens are added in order, and
// any that add_token refuses, such as a fifth one, are dropped without error.
toskavel_combat_unit unit(const char* name, int32_t strength, int32_t hits, std::vector<const char*> tokens = {},
                          uint32_t hero = 0) {
    toskavel_combat_unit u = toskavel_combat_unit_make(name, strength, hits, hero);
    for (const char* t : tokens) toskavel_combat_unit_add_token(&u, t);
    return u;
}

// Every add must succeed, so passing more than eight units fails the calling test. The bonus is
// written straight into the stack after the units are added.
toskavel_combat_stack stack_of(std::vector<toskavel_combat_unit> units, int32_t bonus = 0) {
    toskavel_combat_stack s;
    toskavel_combat_stack_init(&s);
    for (const auto& u : units) EXPECT_EQ(toskavel_combat_stack_add(&s, &u), TOSKAVEL_OK);
    s.stack_bonus = bonus;
    return s;
}

toskavel_combat_site site_of(const char* terrain, bool in_city = false, int32_t defence = 0) {
    // Zero-initialised first, so a terrain shorter than eight characters stays terminated, and an
    // empty terrain means no terrain at all.
    toskavel_combat_site s{};
    std::strncpy(s.terrain, terrain, 8);
    s.in_city = in_city ? 1 : 0;
    s.city_defence = defence;
    return s;
}

// .arm image from the record layout: name, description, id, seven stats,
// type, four 9-byte ability tokens, placement, the rest zero.
std::vector<uint8_t> arm_image(const char* name, uint8_t strength, uint8_t hits, std::vector<std::string> abilities) {
    // Pads the list to exactly four ability slots with empty strings and drops anything past the
    // fourth.
    abilities.resize(4);
    Bytes b;
    // Offsets: 16 + 128 + 9 = 153 bytes of text, then 7 stat bytes reach 160, where strength sits
    // at offset 154 and hits at 156.
    b.text(name, 16).text("", 128).text("TAG", 9);
    b.u8(0).u8(strength).u8(12).u8(hits).u8(2).u8(0).u8(0);
    b.text("infantry", 18);
    for (const auto& a : abilities) b.text(a, 9);
    // 160 + 18 + 4 * 9 + 9 = 223 bytes, and the fill pads the record to 252, the size that
    // from_arm accepts below.
    b.text("", 9).fill(252 - 223);
    return b.vec();
}

std::vector<uint8_t> her_image(const char* cls, uint8_t base_hits) {
    Bytes b;
    // 32 + 32 + 128 + 27 + 3 = 222, so the base hit byte lands at offset 222. The fill then brings
    // the image to 1380 bytes, one more than the 1379 that from_her refuses.
    b.text(cls, 32).text("", 32).text("", 128).text("", 27).fill(3).u8(base_hits).fill(1380 - 223);
    return b.vec();
}

// One round between two one-hit units: the attacker wins exactly when the
// independent model's uniform(1, A + D) is at most A, with A and D the
// strengths that the battle must have computed.
void expect_one_round_strengths(const char* what, toskavel_combat_stack att, toskavel_combat_stack def,
                                const toskavel_combat_site* site, const toskavel_rules* rules,
                                const toskavel_combat_modifier* table, uint64_t table_count, int64_t A, int64_t D) {
    // Both the library generator and the model start from the same seed, so each side of the
    // comparison sees identical draws.
    for (uint64_t seed = 1; seed <= 48; ++seed) {
        toskavel_rng rng;
        toskavel_rng_seed(&rng, seed);
        DrawModel model(seed);
        toskavel_combat_result r;
        ASSERT_EQ(toskavel_combat_resolve(&att, &def, site, rules, &rng, table, table_count, nullptr, &r), TOSKAVEL_OK);
        ASSERT_EQ(r.rounds, 1u) << what;
        // A one-hit loser dies in the first round, so the single roll decides the whole battle.
        // The attacker must win exactly when the model's roll falls in 1..A.
        EXPECT_EQ(r.attacker_lost == 0, model.uniform(1, A + D) <= A) << what << " seed " << seed;
        // After the model's one uniform draw, the next raw values must agree. That shows the
        // battle consumed exactly what one uniform(1, A + D) consumes.
        EXPECT_EQ(toskavel_rng_next_u64(&rng), model.next()) << what << ": one draw per round";
    }
}

}  // namespace

// ---- units and stacks ----

TEST(CombatUnit, MakeFillsEveryField) {
    // The 19-character name keeps its first 16 characters, strength -3 is raised to 0, and hero
    // flag 7 is stored as 1.
    const toskavel_combat_unit u = toskavel_combat_unit_make("ABCDEFGHIJKLMNOPQRS", -3, 5, 7);
    EXPECT_STREQ(u.name, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(u.strength, 0);
    EXPECT_EQ(u.base_hits, 5);
    EXPECT_EQ(u.hits, 5);
    EXPECT_EQ(u.is_hero, 1u);
    EXPECT_EQ(u.alive, 1u);
    EXPECT_EQ(u.token_count, 0);
    // A null name becomes empty, and zero hits make the unit dead from the start.
    const toskavel_combat_unit dead = toskavel_combat_unit_make(nullptr, 4, 0, 0);
    EXPECT_STREQ(dead.name, "");
    EXPECT_EQ(dead.alive, 0u);
    EXPECT_EQ(dead.is_hero, 0u);
}

TEST(CombatUnit, MakeCfgAppliesTheHitPointFix) {
    // Each row gives a switch set, raw hits and hero flag, with the hits expected after make_cfg.
    // For example, raw 9 becomes 7 with the defaults but 4 with a null set. Zero and negative hits
    // pass through unchanged and leave the unit dead.
    const struct {
        const toskavel_codepatch* set;
        int32_t hits;
        uint32_t hero;
        int32_t want;
    } cases[] = {
        {&kDefaults, 1, 1, 3}, {&kDefaults, 3, 1, 7}, {&kDefaults, 9, 0, 7},
        {&kDefaults, 1, 0, 1}, {nullptr, 9, 0, 4},    {nullptr, 2, 1, 2},
        {&kHpOff, 6, 0, 4},    {&kDefaults, 0, 1, 0}, {&kDefaults, -2, 1, -2},
    };
    for (const auto& c : cases) {
        const toskavel_combat_unit u = toskavel_combat_unit_make_cfg("U", 3, c.hits, c.hero, c.set);
        EXPECT_EQ(u.base_hits, c.want) << c.hits << " hero " << c.hero;
        EXPECT_EQ(u.hits, c.want);
        // alive follows the final hit value: set only when it is positive.
        EXPECT_EQ(u.alive, c.want > 0 ? 1u : 0u);
    }
}

TEST(CombatUnit, TokensAreCutCountedAndMatchedIgnoringCase) {
    toskavel_combat_unit u = toskavel_combat_unit_make("U", 1, 1, 0);
    // Empty and null tokens are ignored. "lightning" is stored as "lightnin", and "fifth" finds no
    // room once four tokens are held. A null unit is a no-op, so the count ends at 4.
    toskavel_combat_unit_add_token(&u, "FLY");
    toskavel_combat_unit_add_token(&u, "");
    toskavel_combat_unit_add_token(&u, nullptr);
    toskavel_combat_unit_add_token(&u, "lightning");  // kept as its first 8 characters
    toskavel_combat_unit_add_token(&u, "warding");
    toskavel_combat_unit_add_token(&u, "swamp");
    toskavel_combat_unit_add_token(&u, "fifth");
    toskavel_combat_unit_add_token(nullptr, "x");
    EXPECT_EQ(u.token_count, 4);
    const struct {
        const char* word;
        int want;
    } cases[] = {{"fly", 1},   {"Fly", 1}, {"lightnin", 1}, {"lightning", 0}, {"WARDING", 1}, {"swamp", 1},
                 {"fifth", 0}, {"", 0},    {"fl", 0},       {"flying", 0},    {nullptr, 0}};
    for (const auto& c : cases) EXPECT_EQ(toskavel_combat_unit_has_token(&u, c.word), c.want) << (c.word ? c.word : "");
    EXPECT_EQ(toskavel_combat_unit_has_token(nullptr, "fly"), 0);
}

TEST(CombatStack, AddRefusesFullAndCorruptStacks) {
    toskavel_combat_stack s;
    toskavel_combat_stack_init(&s);
    const toskavel_combat_unit u = unit("U", 1, 1);
    // Eight units fill a stack. The ninth add reports OVERRUN and leaves count at 8.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(toskavel_combat_stack_add(&s, &u), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_combat_stack_add(&s, &u), TOSKAVEL_OVERRUN);
    EXPECT_EQ(s.count, 8);
    // A count outside 0..8 is treated as corrupt and refused with INVALID rather than used as an
    // index. Null arguments are refused the same way, and init on null must simply return.
    s.count = 9;
    EXPECT_EQ(toskavel_combat_stack_add(&s, &u), TOSKAVEL_INVALID);
    s.count = -1;
    EXPECT_EQ(toskavel_combat_stack_add(&s, &u), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_combat_stack_add(nullptr, &u), TOSKAVEL_INVALID);
    s.count = 0;
    EXPECT_EQ(toskavel_combat_stack_add(&s, nullptr), TOSKAVEL_INVALID);
    toskavel_combat_stack_init(nullptr);
}

TEST(CombatUnit, FromArmyRecord) {
    const struct {
        const toskavel_codepatch* set;
        uint8_t hits;
        uint32_t hero;
        int32_t want;
    } cases[] = {
        {&kHpOff, 6, 0, 6}, {&kDefaults, 6, 0, 6}, {&kDefaults, 9, 0, 7}, {&kHpOff, 9, 0, 9},
        {nullptr, 9, 0, 9}, {&kDefaults, 2, 1, 5}, {&kHpOff, 2, 1, 2},    {&kDefaults, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The empty second ability slot is skipped, so the three remaining tokens keep their order
        // and original case.
        const auto img = arm_image("Wolf Riders", 5, c.hits, {"fly", "", "LIGHTNIN", "abcdefgh"});
        toskavel_arm arm;
        ASSERT_EQ(toskavel_arm_read(img.data(), img.size(), &arm), TOSKAVEL_OK);
        toskavel_combat_unit u;
        ASSERT_EQ(toskavel_combat_unit_from_arm(&arm, c.hero, c.set, &u), TOSKAVEL_OK);
        EXPECT_EQ(u.hits, c.want) << int(c.hits) << " hero " << c.hero;
        EXPECT_EQ(u.base_hits, c.want);
        EXPECT_EQ(u.alive, c.want > 0 ? 1u : 0u);
        EXPECT_STREQ(u.name, "Wolf Riders");
        EXPECT_EQ(u.strength, 5);
        EXPECT_EQ(u.is_hero, c.hero);
        ASSERT_EQ(u.token_count, 3);
        EXPECT_STREQ(u.tokens[0], "fly");
        EXPECT_STREQ(u.tokens[1], "LIGHTNIN");
        EXPECT_STREQ(u.tokens[2], "abcdefgh");
    }
    // A record whose size field says 213 is refused, and so is a record of size 252 when the
    // output pointer is null.
    toskavel_arm small{};
    small.size = 213;
    toskavel_combat_unit u;
    EXPECT_EQ(toskavel_combat_unit_from_arm(&small, 0, nullptr, &u), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_combat_unit_from_arm(nullptr, 0, nullptr, &u), TOSKAVEL_INVALID);
    small.size = 252;
    EXPECT_EQ(toskavel_combat_unit_from_arm(&small, 0, nullptr, nullptr), TOSKAVEL_INVALID);
}

TEST(CombatUnit, FromHeroRecord) {
    const struct {
        const toskavel_codepatch* set;
        uint8_t base;
        uint8_t patched;
        int32_t want;
    } cases[] = {
        {&kDefaults, 2, 0, 5}, {&kHpOff, 2, 0, 2},    {&kHpOff, 6, 0, 4},
        {&kDefaults, 6, 0, 6}, {&kDefaults, 0, 0, 3},  // a missing byte counts as 1, which the fix raises to 3
        {&kDefaults, 3, 1, 3},                         // already patched: not raised again
        {&kDefaults, 9, 1, 7}, {nullptr, 1, 0, 1},
    };
    for (const auto& c : cases) {
        const auto img = her_image("Paladin of the Long Road", c.base);
        toskavel_her her;
        ASSERT_EQ(toskavel_her_read(img.data(), img.size(), &her), TOSKAVEL_OK);
        // Overridden after reading, so each row controls whether the record counts as already
        // patched.
        her.hits_patched = c.patched;
        toskavel_combat_unit u;
        // Strength -2 is raised to 0, and the 24-character class name keeps its first 16
        // characters. A hero unit is always flagged as a hero, and in every case here it is alive.
        ASSERT_EQ(toskavel_combat_unit_from_her(&her, -2, c.set, &u), TOSKAVEL_OK);
        EXPECT_EQ(u.hits, c.want) << int(c.base) << " patched " << int(c.patched);
        EXPECT_STREQ(u.name, "Paladin of the L");
        EXPECT_EQ(u.strength, 0);
        EXPECT_EQ(u.is_hero, 1u);
        EXPECT_EQ(u.alive, 1u);
    }
    toskavel_her small{};
    small.size = 1379;
    toskavel_combat_unit u;
    EXPECT_EQ(toskavel_combat_unit_from_her(&small, 1, nullptr, &u), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_combat_unit_from_her(nullptr, 1, nullptr, &u), TOSKAVEL_INVALID);
}

TEST(CombatModifiers, DefaultTable) {
    toskavel_combat_modifier m[6];
    // Without rules, the table still holds the four built-in modifiers, each with a function, no
    // clamp and extra 0.
    EXPECT_EQ(toskavel_combat_default_modifiers(nullptr, m, 6), 4u);
    const char* names[] = {"terrain", "city", "leadership", "ability"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(m[i].name, names[i]);
        EXPECT_NE(m[i].fn, nullptr);
        EXPECT_EQ(m[i].clamp, nullptr);
        EXPECT_EQ(m[i].extra, 0u);
    }
    const toskavel_rules rules = rules_from("");
    // With rules, only the terrain entry stays unclamped. City, leadership and ability point
    // straight into the rules slots, so a clamp reads the live rules object. A capacity of 2 fills
    // only the first two entries.
    EXPECT_EQ(toskavel_combat_default_modifiers(&rules, m, 2), 2u);
    EXPECT_EQ(m[0].clamp, nullptr);
    EXPECT_EQ(m[1].clamp, &rules.slot[TOSKAVEL_RULE_FORTIFY_SIEGE_LIMIT]);
    EXPECT_EQ(toskavel_combat_default_modifiers(&rules, m, 4), 4u);
    EXPECT_EQ(m[2].clamp, &rules.slot[TOSKAVEL_RULE_LEADERSHIP_CHAOS_LIMIT]);
    EXPECT_EQ(m[3].clamp, &rules.slot[TOSKAVEL_RULE_MORALE_FEAR_LIMIT]);
    // A null table or zero capacity writes nothing and returns 0.
    EXPECT_EQ(toskavel_combat_default_modifiers(&rules, nullptr, 4), 0u);
    EXPECT_EQ(toskavel_combat_default_modifiers(&rules, m, 0), 0u);
}

// ---- strengths of a round ----

namespace {

// Matches the modifier callback signature. The entry's extra field lets one function serve several
// tables with different fixed bonuses.
int64_t fixed_bonus(const toskavel_combat_modifier* e, const toskavel_combat_modifier_ctx* ctx) {
    // extra holds the bonus for the attacker; the defender gets none.
    return ctx->is_attacker ? static_cast<int64_t>(e->extra) : 0;
}

// Pushes each side to an integer extreme, so the sum of two entries would overflow without
// saturation.
int64_t huge_bonus(const toskavel_combat_modifier*, const toskavel_combat_modifier_ctx* ctx) {
    return ctx->is_attacker ? INT64_MAX : INT64_MIN;
}

}  // namespace

TEST(CombatRound, StrengthsWithTheBuiltInModifiers) {
    const toskavel_combat_site swamp = site_of("swamp");
    const toskavel_combat_site city = site_of("", true, 250);
    const toskavel_combat_site open_with_defence = site_of("", false, 250);
    // The limits hold the city bonus to 1 and leadership to 2. In the last case, the hero's 2 + (1
    // + 5) becomes 2 + 2 = 4, and the defender's 2 + 2 from the city becomes 2 + 1 = 3.
    const toskavel_rules limits = rules_from("[COMBAT]\nFortifySiegeLimit = 0,1\nLeadershipChaosLimit = 0,2\n");
    const struct {
        const char* what;
        toskavel_combat_stack att, def;
        const toskavel_combat_site* site;
        const toskavel_rules* rules;
        int64_t A, D;
    } cases[] = {
        {"plain 6 vs 4", stack_of({unit("A", 6, 1)}), stack_of({unit("D", 4, 1)}), nullptr, nullptr, 6, 4},
        {"city defence 250", stack_of({unit("A", 3, 1)}), stack_of({unit("D", 3, 1)}), &city, nullptr, 3, 5},
        {"defence outside a city", stack_of({unit("A", 3, 1)}), stack_of({unit("D", 3, 1)}), &open_with_defence,
         nullptr, 3, 3},
        {"hero with stack bonus 3", stack_of({unit("H", 2, 1, {}, 1)}, 3), stack_of({unit("D", 2, 1)}), nullptr,
         nullptr, 6, 2},
        {"fly against walker", stack_of({unit("A", 2, 1, {"fly"})}), stack_of({unit("D", 2, 1)}), nullptr, nullptr, 3,
         2},
        {"fly against flyer", stack_of({unit("A", 2, 1, {"FLY"})}), stack_of({unit("D", 2, 1, {"fly"})}), nullptr,
         nullptr, 2, 2},
        {"terrain token", stack_of({unit("A", 2, 1, {"SWAMP"})}), stack_of({unit("D", 2, 1)}), &swamp, nullptr, 3, 2},
        {"negative bonus floors at 1", stack_of({unit("A", 2, 1)}, -50), stack_of({unit("D", 0, 1)}, -3), nullptr,
         nullptr, 1, 1},
        {"clamped city and leadership", stack_of({unit("H", 2, 1, {}, 1)}, 5), stack_of({unit("D", 2, 1)}), &city,
         &limits, 4, 3},
    };
    for (const auto& c : cases) expect_one_round_strengths(c.what, c.att, c.def, c.site, c.rules, nullptr, 0, c.A, c.D);
}

TEST(CombatRound, BonusSumsAreClampedAndSaturate) {
    // final5 limits the summed bonus. none has no FinalBonusLimit entry and badshape gives only
    // one value, so neither limits anything.
    const toskavel_rules final5 = rules_from("[COMBAT]\nFinalBonusLimit = 5,-5\n");
    const toskavel_rules none = rules_from("[COMBAT]\nMoraleFearLimit = 1,1\n");
    const toskavel_rules badshape = rules_from("[COMBAT]\nFinalBonusLimit = 5\n");
    // The second entry has no function and must be skipped rather than called. It is excluded from
    // none of the counts, since both entries are passed.
    const toskavel_combat_modifier seven[] = {{"seven", fixed_bonus, nullptr, 7}, {"skipped", nullptr, nullptr, 0}};
    const toskavel_combat_modifier huge[] = {{"a", huge_bonus, nullptr, 0}, {"b", huge_bonus, nullptr, 0}};
    // A clamp slot that the rules file did not supply limits nothing.
    const toskavel_combat_modifier missing_clamp[] = {
        {"seven", fixed_bonus, &none.slot[TOSKAVEL_RULE_FINAL_BONUS_LIMIT], 7}};
    const toskavel_combat_modifier ok_clamp[] = {
        {"seven", fixed_bonus, &final5.slot[TOSKAVEL_RULE_FINAL_BONUS_LIMIT], 7}};
    const struct {
        const char* what;
        const toskavel_rules* rules;
        const toskavel_combat_modifier* table;
        uint64_t count;
        int64_t A, D;
    } cases[] = {
        {"sum of 7 limited to 5", &final5, seven, 2, 2 + 5, 2},
        {"no FinalBonusLimit leaves 7", &none, seven, 2, 2 + 7, 2},
        {"wrong-shape limit leaves 7", &badshape, seven, 2, 2 + 7, 2},
        {"missing entry clamp", nullptr, missing_clamp, 1, 2 + 7, 2},
        {"entry clamp", nullptr, ok_clamp, 1, 2 + 5, 2},
        // Two bonuses of INT64_MAX saturate instead of wrapping to -2; the
        // sum is then held to the 32-bit range.
        {"huge bonuses", nullptr, huge, 2, 2 + int64_t{INT32_MAX}, 1},
        {"huge bonuses, final limit", &final5, huge, 2, 2 + 5, 1},
    };
    for (const auto& c : cases)
        expect_one_round_strengths(c.what, stack_of({unit("A", 2, 1)}), stack_of({unit("D", 2, 1)}), nullptr, c.rules,
                                   c.table, c.count, c.A, c.D);
}

// ---- arguments and edge battles ----

TEST(CombatBattle, RefusesBadArgumentsBeforeChangingAnything) {
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 3);
    // Every case below must fail validation before the stacks are reset or any draw is taken.
    toskavel_combat_stack att = stack_of({unit("A", 2, 3)});
    toskavel_combat_stack def = stack_of({unit("D", 2, 3)});
    // A reset from base_hits would restore 3, so hits still at 1 after each refused call shows the
    // stack was left alone.
    att.units[0].hits = 1;  // a reset would restore 3
    toskavel_combat_result r;
    toskavel_combat_stack empty = stack_of({});
    toskavel_combat_stack nine = stack_of({unit("X", 1, 1)});
    nine.count = 9;
    toskavel_combat_stack negative = stack_of({unit("X", 1, 1)});
    negative.count = -1;
    struct {
        const char* what;
        toskavel_combat_stack* a;
        toskavel_combat_stack* d;
        toskavel_rng* g;
        toskavel_combat_result* out;
    } cases[] = {
        {"null attacker", nullptr, &def, &rng, &r},    {"null defender", &att, nullptr, &rng, &r},
        {"null generator", &att, &def, nullptr, &r},   {"null result", &att, &def, &rng, nullptr},
        {"empty attacker", &empty, &def, &rng, &r},    {"empty defender", &att, &empty, &rng, &r},
        {"nine attackers", &nine, &def, &rng, &r},     {"nine defenders", &att, &nine, &rng, &r},
        {"negative count", &att, &negative, &rng, &r},
    };
    for (auto& c : cases) {
        EXPECT_EQ(toskavel_combat_resolve(c.a, c.d, nullptr, nullptr, c.g, nullptr, 0, nullptr, c.out),
                  TOSKAVEL_INVALID)
            << c.what;
        EXPECT_EQ(att.units[0].hits, 1) << c.what;
    }
    // The generator was seeded with 3 and used by all nine calls. It must still return the model's
    // first value.
    DrawModel model(3);
    EXPECT_EQ(toskavel_rng_next_u64(&rng), model.next()) << "no draw was taken";
}

TEST(CombatBattle, SideWithoutLivingUnitsLosesAtOnce) {
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 9);
    // Units made with 0 hits are dead, and a reset from base hits keeps them at 0.
    toskavel_combat_stack att = stack_of({unit("A", 5, 0), unit("B", 5, 0)});
    toskavel_combat_stack def = stack_of({unit("D", 1, 2)});
    toskavel_combat_result r;
    ASSERT_EQ(toskavel_combat_resolve(&att, &def, nullptr, nullptr, &rng, nullptr, 0, nullptr, &r), TOSKAVEL_OK);
    EXPECT_EQ(r.rounds, 0u);
    EXPECT_EQ(r.attacker_lost, 1u);
    EXPECT_EQ(r.attackers_alive, 0u);
    EXPECT_EQ(r.defenders_alive, 1u);
    // Roles swapped: the defenders are now the dead side, so the attacker wins without a round.
    ASSERT_EQ(toskavel_combat_resolve(&def, &att, nullptr, nullptr, &rng, nullptr, 0, nullptr, &r), TOSKAVEL_OK);
    EXPECT_EQ(r.rounds, 0u);
    EXPECT_EQ(r.attacker_lost, 0u);
}

TEST(CombatBattle, StacksAreResetFromBaseHitsAndKeepTheSurvivors) {
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 5);
    toskavel_combat_stack att = stack_of({unit("A", 5, 3), unit("B", 5, 2)});
    toskavel_combat_stack def = stack_of({unit("D", 5, 4)});
    // B is marked dead, but its base_hits stay 2. The reset brings it back, which is why the model
    // starts B with 2 hits.
    att.units[1].hits = 0;
    att.units[1].alive = 0;
    toskavel_combat_result r;
    ASSERT_EQ(toskavel_combat_resolve(&att, &def, nullptr, nullptr, &rng, nullptr, 0, nullptr, &r), TOSKAVEL_OK);
    ModelBattle m;
    m.attackers = {{"A", 5, 3}, {"B", 5, 2}};
    m.defenders = {{"D", 5, 4}};
    m.run(5);
    ASSERT_EQ(r.rounds, m.rounds.size());
    EXPECT_EQ(r.attackers_alive, m.attackers_alive);
    EXPECT_EQ(r.defenders_alive, m.defenders_alive);
    for (int i = 0; i < 2; ++i) {
        // After the battle the stacks hold the survivors' remaining hits, which must match the
        // model unit by unit.
        EXPECT_EQ(att.units[i].hits, m.attackers[i].hits);
        EXPECT_EQ(att.units[i].alive, m.attackers[i].alive ? 1u : 0u);
    }
    EXPECT_EQ(def.units[0].hits, m.defenders[0].hits);
}

// ---- the round log ----

TEST(CombatLog, FullNullAndCappedLogs) {
    toskavel_combat_log_entry entries[4];
    const struct {
        const char* what;
        toskavel_combat_log_entry* entries;
        uint64_t capacity;
        uint64_t want_count;
    } cases[] = {
        {"capacity 0", entries, 0, 0},
        {"null entries", nullptr, 4, 0},  // records nothing rather than writing through null
        {"room for 2", entries, 2, 2},
    };
    for (const auto& c : cases) {
        toskavel_rng rng;
        toskavel_rng_seed(&rng, 1);
        toskavel_combat_stack att = stack_of({unit("A", 1, 3)});
        toskavel_combat_stack def = stack_of({unit("D", 1, 3)});
        // The count is preset to 77 and must be overwritten from zero. Overflow is set whenever
        // rounds outnumber what the log could store.
        toskavel_combat_log log{c.entries, c.capacity, 77, 0};
        toskavel_combat_result r;
        ASSERT_EQ(toskavel_combat_resolve(&att, &def, nullptr, nullptr, &rng, nullptr, 0, &log, &r), TOSKAVEL_OK);
        // Three hits a side lose one hit per round, so at least three rounds are played. That is
        // more than any capacity here can hold.
        EXPECT_GE(r.rounds, 3u);
        EXPECT_EQ(log.count, c.want_count) << c.what;
        EXPECT_EQ(log.overflow, 1u) << c.what;
    }
    // A log with room for every round reports no overflow.
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 1);
    toskavel_combat_stack att = stack_of({unit("A", 1, 1)});
    toskavel_combat_stack def = stack_of({unit("D", 1, 1)});
    // A one-hit duel lasts exactly one round, which fits in four entries, so the preset overflow
    // flag of 1 must be cleared.
    toskavel_combat_log log{entries, 4, 0, 1};
    toskavel_combat_result r;
    ASSERT_EQ(toskavel_combat_resolve(&att, &def, nullptr, nullptr, &rng, nullptr, 0, &log, &r), TOSKAVEL_OK);
    EXPECT_EQ(log.count, 1u);
    EXPECT_EQ(log.overflow, 0u);
}

TEST(CombatLog, RoundNumbersAndHitsAreCappedToTheirBytes) {
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 77);
    // 40000 hits a side: more than 65535 rounds, loser hits far above 255.
    toskavel_combat_stack att = stack_of({unit("A", 1, 40000)});
    toskavel_combat_stack def = stack_of({unit("D", 1, 40000)});
    // 80000 entries exceed the most rounds possible, 79999, so every round is recorded.
    std::vector<toskavel_combat_log_entry> entries(80000);
    toskavel_combat_log log{entries.data(), entries.size(), 0, 0};
    toskavel_combat_result r;
    ASSERT_EQ(toskavel_combat_resolve(&att, &def, nullptr, nullptr, &rng, nullptr, 0, &log, &r), TOSKAVEL_OK);
    ASSERT_GT(r.rounds, 65535u);
    ASSERT_EQ(log.count, r.rounds);
    // Hits of 39999 or so do not fit a byte and are stored as 255. The round number stops at 65535
    // for every round from the 65535th on.
    EXPECT_EQ(entries[0].round, 1);
    EXPECT_EQ(entries[0].loser_hits, 255);
    EXPECT_EQ(entries[65534].round, 65535);
    EXPECT_EQ(entries[65535].round, 65535);
    EXPECT_EQ(entries[r.rounds - 1].round, 65535);
    EXPECT_EQ(entries[r.rounds - 1].loser_hits, 0);
    // Without effects every round takes exactly one hit.
    EXPECT_EQ(r.rounds, static_cast<uint32_t>(80000 - att.units[0].hits - def.units[0].hits));
}

// ---- effects ----

TEST(CombatEffects, FixFlagAndDefaultTable) {
    // The flag follows the acid-lightning switch, and a null set counts as off.
    EXPECT_EQ(toskavel_combat_effects_fix_on(&kDefaults), 1u);
    EXPECT_EQ(toskavel_combat_effects_fix_on(&kAcidFixOff), 0u);
    EXPECT_EQ(toskavel_combat_effects_fix_on(nullptr), 0u);
    toskavel_combat_effect e[2];
    // Only the acid-lightning entry is built in, so a capacity of 2 still returns 1.
    EXPECT_EQ(toskavel_combat_effects_default_mods(e, 2), 1u);
    EXPECT_STREQ(e[0].name, "acid-lightning");
    EXPECT_EQ(toskavel_combat_effects_default_mods(e, 0), 0u);
    EXPECT_EQ(toskavel_combat_effects_default_mods(nullptr, 2), 0u);
}

TEST(CombatEffects, LightningAcidAndCounterLightning) {
    const toskavel_rules always = rules_from("[COMBAT]\nBaseLightningChance = 100\nBaseAcidChance = 100\n");
    const toskavel_rules no_acid = rules_from("[COMBAT]\nBaseLightningChance = 100\nBaseAcidChance = 0\n");
    using R = toskavel_combat_effect_result;
    const struct {
        const char* what;
        std::vector<const char*> winner, loser;
        const toskavel_rules* rules;
        const toskavel_codepatch* set;
        // Fields in order: lightning triggered, hit, warded; acid hit; counter-lightning
        // triggered, hit, warded; loser extra hits; winner extra hits.
        R want;
    } cases[] = {
        {"lightning hits a warded loser with fix 3 off",
         {"lightnin"},
         {"warding"},
         &always,
         &kAcidFixOff,
         {1, 1, 0, 0, 0, 0, 0, 1, 0}},
        {"lightning is warded with fix 3 on",
         {"lightnin"},
         {"warding"},
         &always,
         &kDefaults,
         {1, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"lightning without rules never fires", {"lightnin"}, {}, nullptr, &kDefaults, {}},
        {"acid and counter-lightning", {"acidrain"}, {"lightnin"}, &always, &kDefaults, {0, 0, 0, 1, 1, 1, 0, 1, 1}},
        {"counter-lightning warded",
         {"acidrain", "warding"},
         {"lightnin"},
         &always,
         &kDefaults,
         {0, 0, 0, 1, 1, 0, 1, 1, 0}},
        {"no counter-lightning with fix 3 off",
         {"acidrain"},
         {"lightnin"},
         &always,
         &kAcidFixOff,
         {0, 0, 0, 1, 0, 0, 0, 1, 0}},
        {"no counter-lightning without an acid hit", {"acidrain"}, {"lightnin"}, &no_acid, &kDefaults, {}},
        {"both strike", {"lightnin", "acidrain"}, {}, &always, nullptr, {1, 1, 0, 1, 0, 0, 0, 2, 0}},
    };
    for (const auto& c : cases) {
        const toskavel_combat_unit w = unit("W", 1, 1, c.winner);
        const toskavel_combat_unit l = unit("L", 1, 1, c.loser);
        toskavel_rng rng;
        toskavel_rng_seed(&rng, 1);
        R r;
        // Every byte starts as 0xff, so the whole-struct comparison proves that each field, zeros
        // included, was written.
        std::memset(&r, 0xff, sizeof r);
        ASSERT_EQ(toskavel_combat_effects_resolve(&w, &l, c.rules, c.set, &rng, nullptr, 0, &r), TOSKAVEL_OK);
        EXPECT_EQ(std::memcmp(&r, &c.want, sizeof r), 0)
            << c.what << ": " << r.lightning_triggered << r.lightning_hit << r.lightning_warded << r.acid_hit
            << r.counter_lightning_triggered << r.counter_lightning_hit << r.counter_lightning_warded
            << r.loser_extra_hits << r.winner_extra_hits;
        // Chances of 0 and 100 draw nothing.
        DrawModel model(1);
        EXPECT_EQ(toskavel_rng_next_u64(&rng), model.next()) << c.what;
    }
    toskavel_combat_effect_result r;
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 1);
    const toskavel_combat_unit u = unit("U", 1, 1);
    EXPECT_EQ(toskavel_combat_effects_resolve(nullptr, &u, nullptr, nullptr, &rng, nullptr, 0, &r), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_combat_effects_resolve(&u, nullptr, nullptr, nullptr, &rng, nullptr, 0, &r), TOSKAVEL_INVALID);
    // Null winner, loser, generator or result are each refused with INVALID.
    EXPECT_EQ(toskavel_combat_effects_resolve(&u, &u, nullptr, nullptr, nullptr, nullptr, 0, &r), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_combat_effects_resolve(&u, &u, nullptr, nullptr, &rng, nullptr, 0, nullptr), TOSKAVEL_INVALID);
}

// With chances between 1 and 99 each test draws once, in the fixed order:
// lightning, acid, counter-lightning.
TEST(CombatEffects, PercentTestsDrawInOrder) {
    const toskavel_rules half = rules_from("[COMBAT]\nBaseLightningChance = 50\nBaseAcidChance = 40\n");
    const toskavel_combat_unit w = unit("W", 1, 1, {"lightnin", "acidrain"});
    const toskavel_combat_unit l = unit("L", 1, 1, {"lightnin"});
    // The model replays the draws in the library's order. The counter-lightning test uses
    // BaseLightningChance, which is 50 here.
    for (uint64_t seed = 1; seed <= 64; ++seed) {
        toskavel_rng rng;
        toskavel_rng_seed(&rng, seed);
        DrawModel model(seed);
        toskavel_combat_effect_result r;
        ASSERT_EQ(toskavel_combat_effects_resolve(&w, &l, &half, &kDefaults, &rng, nullptr, 0, &r), TOSKAVEL_OK);
        const bool lightning = model.percent(50);
        const bool acid = model.percent(40);
        // Counter-lightning is tested only after an acid hit. The short-circuit skips its draw
        // otherwise, matching the library.
        const bool counter = acid && model.percent(50);
        EXPECT_EQ(r.lightning_hit, lightning ? 1u : 0u) << seed;
        EXPECT_EQ(r.acid_hit, acid ? 1u : 0u) << seed;
        EXPECT_EQ(r.counter_lightning_hit, counter ? 1u : 0u) << seed;
        EXPECT_EQ(r.loser_extra_hits, (lightning ? 1u : 0u) + (acid ? 1u : 0u)) << seed;
        // The next raw value agreeing shows the library took exactly as many draws as the model.
        EXPECT_EQ(toskavel_rng_next_u64(&rng), model.next()) << seed;
    }
}

TEST(CombatBattle, CounterLightningNeverKillsTheLastUnitStanding) {
    const toskavel_rules always = rules_from("[COMBAT]\nBaseLightningChance = 100\nBaseAcidChance = 100\n");
    // The attacker is far stronger; pick a seed on which it wins the roll.
    uint64_t seed = 1;
    while (DrawModel(seed).uniform(1, 1001) > 1000) ++seed;
    toskavel_rng rng;
    toskavel_rng_seed(&rng, seed);
    toskavel_combat_stack att = stack_of({unit("Acid", 1000, 1, {"acidrain"})});
    toskavel_combat_stack def = stack_of({unit("Storm", 1, 1, {"lightnin"})});
    toskavel_combat_result r;
    ASSERT_EQ(toskavel_combat_resolve_cfg(&att, &def, nullptr, &always, &kDefaults, &rng, nullptr, 0, nullptr, &r),
              TOSKAVEL_OK);
    EXPECT_EQ(r.rounds, 1u);
    EXPECT_EQ(r.attacker_lost, 0u);
    EXPECT_EQ(r.attackers_alive, 1u);
    EXPECT_EQ(r.defenders_alive, 0u);
    // The counter-lightning hit the sole attacker, yet it is still standing with its single hit.
    EXPECT_EQ(att.units[0].hits, 1);
    EXPECT_EQ(att.units[0].alive, 1u);

    // With two attackers the first one does die of the counter-lightning.
    toskavel_rng_seed(&rng, seed);
    att = stack_of({unit("Acid", 1000, 1, {"acidrain"}), unit("Spare", 1, 1)});
    ASSERT_EQ(toskavel_combat_resolve_cfg(&att, &def, nullptr, &always, &kDefaults, &rng, nullptr, 0, nullptr, &r),
              TOSKAVEL_OK);
    EXPECT_EQ(r.rounds, 1u);
    EXPECT_EQ(att.units[0].alive, 0u);
    EXPECT_EQ(att.units[0].hits, 0);
    EXPECT_EQ(r.attackers_alive, 1u);
}

// ---- golden round logs ----

namespace {

// One golden run: the seed, the site, the lightning and acid percentages, and whether fix 3 is on.
struct GoldenCase {
    const char* what;
    uint64_t seed;
    const char* terrain;
    bool in_city;
    int32_t defence;
    int32_t lightning, acid;
    bool fix3;
};

// Builds the model and the library stacks from the same unit list, runs both on the seed, and
// compares every logged round with the model's.
void expect_log_matches_model(const GoldenCase& c) {
    // The demonstration battle, with lightning and acid carriers added on
    // both sides when the case turns the chances on.
    const bool fx = c.lightning > 0 || c.acid > 0;
    ModelBattle m;
    m.attackers = {{"Hero", 6, 28, true}, {"Griffin", 4, 20, false, {"fly"}}};
    m.defenders = {{"Pikemen", 4, 22}, {"Militia", 3, 18}};
    if (fx) {
        m.attackers[0].tokens = {"lightnin", "acidrain"};
        m.defenders[0].tokens = {"lightnin", "warding"};
        m.defenders[1].tokens = {"acidrain"};
    }
    // The terrain token goes to the Griffin and the Pikemen, so the terrain modifier applies on
    // both sides.
    if (*c.terrain) {
        m.attackers[1].tokens.push_back(c.terrain);
        m.defenders[0].tokens.push_back(c.terrain);
    }
    m.terrain = c.terrain;
    m.in_city = c.in_city;
    m.city_defence = c.defence;
    m.lightning = c.lightning;
    m.acid = c.acid;
    m.fix3 = c.fix3;

    std::vector<toskavel_combat_unit> a, d;
    for (const auto& u : m.attackers) {
        a.push_back(toskavel_combat_unit_make(u.name.c_str(), static_cast<int32_t>(u.strength),
                                              static_cast<int32_t>(u.hits), u.hero));
        for (const auto& t : u.tokens) toskavel_combat_unit_add_token(&a.back(), t.c_str());
    }
    for (const auto& u : m.defenders) {
        d.push_back(toskavel_combat_unit_make(u.name.c_str(), static_cast<int32_t>(u.strength),
                                              static_cast<int32_t>(u.hits), 0));
        for (const auto& t : u.tokens) toskavel_combat_unit_add_token(&d.back(), t.c_str());
    }
    // The model runs on its own DrawModel with the same seed, so the order of the two runs does
    // not matter.
    m.run(c.seed);
    toskavel_combat_stack att = stack_of(a), def = stack_of(d);
    toskavel_combat_site site = site_of(c.terrain, c.in_city, c.defence);
    const std::string rules_text = "[COMBAT]\nBaseLightningChance = " + std::to_string(c.lightning) +
                                   "\nBaseAcidChance = " + std::to_string(c.acid) + "\n";
    const toskavel_rules rules = rules_from(rules_text);
    // fix3 picks between the defaults and the set with only the acid-lightning fix off.
    const toskavel_codepatch set = c.fix3 ? kDefaults : kAcidFixOff;
    toskavel_rng rng;
    toskavel_rng_seed(&rng, c.seed);
    // 512 entries must hold every round, because the log count is asserted equal to the round
    // count.
    std::vector<toskavel_combat_log_entry> entries(512);
    toskavel_combat_log log{entries.data(), entries.size(), 0, 0};
    toskavel_combat_result r;
    ASSERT_EQ(toskavel_combat_resolve_cfg(&att, &def, &site, &rules, &set, &rng, nullptr, 0, &log, &r), TOSKAVEL_OK);
    ASSERT_EQ(r.rounds, m.rounds.size()) << c.what;
    ASSERT_EQ(log.count, m.rounds.size()) << c.what;
    for (size_t i = 0; i < m.rounds.size(); ++i) {
        const auto& e = entries[i];
        const auto& w = m.rounds[i];
        ASSERT_EQ(e.round, w.round) << c.what << " round " << i;
        ASSERT_EQ(e.attacker_index, w.a) << c.what << " round " << i;
        ASSERT_EQ(e.defender_index, w.d) << c.what << " round " << i;
        ASSERT_EQ(e.attacker_won, w.attacker_won ? 1 : 0) << c.what << " round " << i;
        // losing_side is 1 exactly when the attacker won, meaning the defender's side lost the
        // round.
        ASSERT_EQ(e.losing_side, e.attacker_won) << c.what << " round " << i;
        ASSERT_EQ(e.loser_index, w.loser) << c.what << " round " << i;
        ASSERT_EQ(e.loser_hits, w.loser_hits) << c.what << " round " << i;
    }
    EXPECT_EQ(r.attackers_alive, m.attackers_alive) << c.what;
    EXPECT_EQ(r.defenders_alive, m.defenders_alive) << c.what;
    // The attacker lost exactly when the model has no attacker left alive.
    EXPECT_EQ(r.attacker_lost, m.attackers_alive == 0 ? 1u : 0u) << c.what;
}

}  // namespace

TEST(CombatGolden, RoundLogsFollowTheDrawModel) {
    // Seed 0 is included, and seed 7 runs with and without fix 3 so that only the switch differs.
    const GoldenCase cases[] = {
        {"seed 1", 1, "", false, 0, 0, 0, true},
        {"seed 16 in a city", 16, "", true, 250, 0, 0, true},
        {"seed 16 on hills", 16, "hills", false, 0, 0, 0, true},
        {"seed 0", 0, "", false, 0, 0, 0, true},
        {"effects with fix 3", 7, "", false, 0, 30, 40, true},
        {"effects without fix 3", 7, "", false, 0, 30, 40, false},
        {"effects in a city", 1234567, "swamp", true, 120, 55, 25, true},
    };
    for (const auto& c : cases) expect_log_matches_model(c);
}

// The first rounds of seed 1 with the strengths worked out by hand: the Hero
// (6, +1 as a hero) against the Pikemen (4) rolls uniform(1, 11) each round
// and wins on 1..7.
TEST(CombatGolden, FirstRoundsOfSeedOne) {
    DrawModel model(1);
    // Draws the expected rolls from a model with the same seed. Without effects, each round takes
    // one uniform(1, 11).
    std::vector<int64_t> rolls;
    for (int i = 0; i < 6; ++i) rolls.push_back(model.uniform(1, 11));

    toskavel_rng rng;
    toskavel_rng_seed(&rng, 1);
    toskavel_combat_stack att = stack_of({unit("Hero", 6, 28, {}, 1), unit("Griffin", 4, 20, {"fly"})});
    toskavel_combat_stack def = stack_of({unit("Pikemen", 4, 22), unit("Militia", 3, 18)});
    toskavel_combat_log_entry entries[6];
    toskavel_combat_log log{entries, 6, 0, 0};
    toskavel_combat_result r;
    ASSERT_EQ(toskavel_combat_resolve(&att, &def, nullptr, nullptr, &rng, nullptr, 0, &log, &r), TOSKAVEL_OK);
    // The Hero has 28 hits and the Pikemen 22, so neither can die in six rounds, and the pairing
    // stays at index 0 on both sides.
    int att_hits = 28, def_hits = 22;
    for (int i = 0; i < 6; ++i) {
        const bool att_wins = rolls[i] <= 7;
        (att_wins ? def_hits : att_hits) -= 1;
        EXPECT_EQ(entries[i].attacker_won, att_wins ? 1 : 0) << i;
        EXPECT_EQ(entries[i].loser_hits, att_wins ? def_hits : att_hits) << i;
        EXPECT_EQ(entries[i].attacker_index, 0);
        EXPECT_EQ(entries[i].defender_index, 0);
    }
}

TEST(DrawModel, MatchesThePublishedSplitMixOutput) {
    // The first SplitMix64 output for seed 0 is the published 0xe220a8397b1dcdaf.
    EXPECT_EQ(DrawModel(0).state()[0], 0xe220a8397b1dcdafull);
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 0);
    DrawModel model(0);
    // Eight raw outputs agreeing shows the model reproduces the library generator's sequence for
    // seed 0.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(toskavel_rng_next_u64(&rng), model.next());
}
