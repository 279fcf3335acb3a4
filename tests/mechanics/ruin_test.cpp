/*
 * Tests ruin searching: a weighted table picks one of six outcomes from a roll of 1 to the weight
 * total, and the outcomes read gold, mana or allies dice from the rules by grade. A null table
 * uses the neutral table. The configured variant also takes a switch set and a reward-points cell:
 * when its production-time switch is on, the allies amount is capped by points divided by unit
 * cost. Separate helpers give the sage map tier and radius, the reward points and the allies
 * budget. Tests compare generator copies to pin exactly how many draws each call takes.
 */
#include "lib/mechanics/ruin.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <cstdint>
#include <vector>

#include "lib/formats/codepatch.h"
#include "lib/core/rng.h"
#include "lib/formats/rul.h"
#include "lib/formats/rules.h"

namespace {

toskavel_rule dice_rule(int64_t count, int64_t sides, int64_t modifier) {
    return toskavel_rule{TOSKAVEL_RULE_DICE, TOSKAVEL_RULE_OK, count, sides, modifier};
}

toskavel_rule tier_rule(int64_t tier) { return toskavel_rule{TOSKAVEL_RULE_TIER, TOSKAVEL_RULE_OK, tier, 0, 0}; }

// A model as loaded from an empty rules text: every slot missing.
toskavel_rules missing_rules() {
    toskavel_rules r{};
    for (toskavel_rule& s : r.slot) s.status = TOSKAVEL_RULE_MISSING;
    return r;
}

toskavel_rules reward_rules() {
    toskavel_rules r = missing_rules();
    r.slot[TOSKAVEL_RULE_RUIN_GOLD_NORMAL] = dice_rule(2, 6, 1);
    r.slot[TOSKAVEL_RULE_RUIN_MANA_NORMAL] = dice_rule(1, 10, 0);
    r.slot[TOSKAVEL_RULE_RUIN_ALLIES_NORMAL] = dice_rule(1, 3, 0);
    r.slot[TOSKAVEL_RULE_RUIN_GOLD_A_GRADE] = dice_rule(3, 100, 50);
    r.slot[TOSKAVEL_RULE_RUIN_MANA_A_GRADE] = dice_rule(2, 20, 5);
    r.slot[TOSKAVEL_RULE_RUIN_ALLIES_A_GRADE] = dice_rule(2, 4, -1);
    return r;
}

// Groups are mapped to words as in the quest tests, but word 19 is always written last, so the
// production_time flag overrides whatever the defaults put there.
toskavel_codepatch switches_with(std::initializer_list<uint32_t> fixes_off, bool production_time = false) {
    toskavel_codepatch s{};
    toskavel_codepatch_defaults(&s);
    for (uint32_t fix : fixes_off) s.words[1 + (fix < 2 ? 0 : fix - 1)] = 0;
    s.words[1 + 18] = production_time ? 1 : 0;
    return s;
}

toskavel_rng seeded(uint64_t seed) {
    toskavel_rng r{};
    toskavel_rng_seed(&r, seed);
    return r;
}

bool same_state(const toskavel_rng& a, const toskavel_rng& b) {
    toskavel_rng x = a, y = b;
    return toskavel_rng_next_u64(&x) == toskavel_rng_next_u64(&y);
}

}  // namespace

TEST(Ruin, NeutralTableIsTheDocumentedOne) {
    const toskavel_ruin_table t = toskavel_ruin_table_neutral();
    // The weights add up to 100, so the neutral table maps a roll of 1..100 directly.
    const std::array<int32_t, 6> expected{10, 40, 15, 20, 10, 5};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(t.weight[i], expected[i]) << i;
}

// Every roll 1..100 of the default table lands on the outcome the table's
// running totals give. The roll is the first draw of the generator, so a
// copy of it tells which roll each seed makes.
TEST(Ruin, DefaultTableMapsEveryRollToItsOutcome) {
    struct Band {
        int64_t first, last;
        uint32_t outcome;
    };
    // Bands are the running totals of the neutral weights: 10, 50, 65, 85, 95 and 100. A roll of
    // 11 lands on outcome 1, and a roll of 96 lands on outcome 5.
    const Band bands[] = {{1, 10, 0}, {11, 50, 1}, {51, 65, 2}, {66, 85, 3}, {86, 95, 4}, {96, 100, 5}};
    std::array<bool, 101> seen{};
    int distinct = 0;
    // Seeds run until all 100 rolls have been seen or 20000 seeds are spent. With null rules the
    // amount is 0 and the generator ends where the copy did after one roll.
    for (uint64_t seed = 0; seed < 20000 && distinct < 100; ++seed) {
        toskavel_rng rng = seeded(seed);
        toskavel_rng copy = rng;
        const int64_t roll = toskavel_rng_uniform(&copy, 1, 100);
        toskavel_ruin_result out{};
        ASSERT_EQ(toskavel_ruin_resolve(nullptr, 0, nullptr, &rng, &out), TOSKAVEL_OK);
        for (const Band& b : bands)
            if (roll >= b.first && roll <= b.last) {
                EXPECT_EQ(out.outcome, b.outcome) << "roll " << roll;
            }
        EXPECT_EQ(out.amount, 0);
        EXPECT_TRUE(same_state(rng, copy)) << "without rules only the roll is drawn";
        if (!seen[roll]) {
            seen[roll] = true;
            ++distinct;
        }
    }
    EXPECT_EQ(distinct, 100);
}

TEST(Ruin, RefusesBadTablesAndArguments) {
    toskavel_rng rng = seeded(1);
    toskavel_ruin_result out{};
    // An all-zero table is refused, and so is any negative weight, even when the sum is still
    // positive, as in -1 + 5.
    const toskavel_ruin_table zeros{{0, 0, 0, 0, 0, 0}};
    const toskavel_ruin_table negative{{10, 40, -1, 20, 10, 5}};
    const toskavel_ruin_table negative_with_positive_sum{{-1, 5, 0, 0, 0, 0}};
    EXPECT_EQ(toskavel_ruin_resolve(&zeros, 0, nullptr, &rng, &out), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_ruin_resolve(&negative, 0, nullptr, &rng, &out), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_ruin_resolve(&negative_with_positive_sum, 0, nullptr, &rng, &out), TOSKAVEL_INVALID);
    // A null generator or a null result is refused. None of the refusals may draw.
    EXPECT_EQ(toskavel_ruin_resolve(nullptr, 0, nullptr, nullptr, &out), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_ruin_resolve(nullptr, 0, nullptr, &rng, nullptr), TOSKAVEL_INVALID);
    EXPECT_TRUE(same_state(rng, seeded(1))) << "a refused roll draws nothing";
}

// Six weights of 2^31 - 1 sum beyond 32 bits; the roll must cover all of it.
TEST(Ruin, WeightsSumInSixtyFourBits) {
    // 6 × 2147483647 = 12884901882, well past 2^32. Outcome i covers rolls i × INT32_MAX + 1
    // through (i + 1) × INT32_MAX, so a roll of INT32_MAX gives 0 and INT32_MAX + 1 gives 1. Over
    // 600 seeds each outcome must be hit.
    const toskavel_ruin_table big{{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}};
    std::array<int, 6> hits{};
    for (uint64_t seed = 0; seed < 600; ++seed) {
        toskavel_rng rng = seeded(seed);
        toskavel_rng copy = rng;
        const int64_t roll = toskavel_rng_uniform(&copy, 1, 6 * int64_t{INT32_MAX});
        toskavel_ruin_result out{};
        ASSERT_EQ(toskavel_ruin_resolve(&big, 0, nullptr, &rng, &out), TOSKAVEL_OK);
        ASSERT_LT(out.outcome, 6u);
        EXPECT_EQ(out.outcome, static_cast<uint32_t>((roll - 1) / INT32_MAX)) << roll;
        ++hits[out.outcome];
    }
    for (int h : hits) EXPECT_GT(h, 0);
}

TEST(Ruin, ZeroWeightOutcomesNeverComeUp) {
    // Only outcome 3 has weight, so every seed must return it whatever the roll.
    const toskavel_ruin_table only_allies{{0, 0, 0, 7, 0, 0}};
    for (uint64_t seed = 0; seed < 50; ++seed) {
        toskavel_rng rng = seeded(seed);
        toskavel_ruin_result out{};
        ASSERT_EQ(toskavel_ruin_resolve(&only_allies, 0, nullptr, &rng, &out), TOSKAVEL_OK);
        EXPECT_EQ(out.outcome, TOSKAVEL_RUIN_ALLIES);
    }
}

// Golden sequences for seed 0x10 from a separate model of the generator
// (SplitMix64 seeding, xoshiro256**, rejection sampling) written outside the
// library: ten successive rolls on one generator, then the next raw output,
// which pins how many draws the rolls took.
TEST(Ruin, GoldenSequenceForSeed0x10) {
    const toskavel_rules rules = reward_rules();
    struct Expected {
        uint32_t outcome;
        int64_t amount;
    };
    const struct {
        int32_t grade;
        std::vector<Expected> rolls;
        uint64_t next;
    } cases[] = {
        {0,
         {{1, 11}, {0, 0}, {2, 10}, {1, 7}, {3, 2}, {0, 0}, {0, 0}, {2, 8}, {1, 13}, {1, 12}},
         0x38d61142a35e86d7ULL},
        {1,
         {{1, 198}, {2, 21}, {1, 177}, {0, 0}, {0, 0}, {2, 39}, {5, 0}, {3, 4}, {2, 34}, {5, 0}},
         0x0d759aa0d11ccaf6ULL},
    };
    for (const auto& c : cases) {
        toskavel_rng rng = seeded(0x10);
        for (size_t i = 0; i < c.rolls.size(); ++i) {
            toskavel_ruin_result out{};
            ASSERT_EQ(toskavel_ruin_resolve(nullptr, c.grade, &rules, &rng, &out), TOSKAVEL_OK);
            EXPECT_EQ(out.outcome, c.rolls[i].outcome) << "grade " << c.grade << " roll " << i;
            EXPECT_EQ(out.amount, c.rolls[i].amount) << "grade " << c.grade << " roll " << i;
        }
        EXPECT_EQ(toskavel_rng_next_u64(&rng), c.next) << "grade " << c.grade;
    }
}

TEST(Ruin, EachOutcomeReadsItsOwnDiceByGrade) {
    // One-sided dice draw nothing, so the amount names the slot that was read.
    toskavel_rules rules = missing_rules();
    rules.slot[TOSKAVEL_RULE_RUIN_GOLD_NORMAL] = dice_rule(1, 1, 100);
    rules.slot[TOSKAVEL_RULE_RUIN_GOLD_A_GRADE] = dice_rule(1, 1, 200);
    rules.slot[TOSKAVEL_RULE_RUIN_MANA_NORMAL] = dice_rule(1, 1, 300);
    rules.slot[TOSKAVEL_RULE_RUIN_MANA_A_GRADE] = dice_rule(1, 1, 400);
    rules.slot[TOSKAVEL_RULE_RUIN_ALLIES_NORMAL] = dice_rule(1, 1, 500);
    rules.slot[TOSKAVEL_RULE_RUIN_ALLIES_A_GRADE] = dice_rule(1, 1, 600);
    const struct {
        uint32_t outcome;
        int32_t grade;
        int64_t amount;
    } cases[] = {
        {0, 0, 0},   {1, 0, 101}, {1, 1, 201}, {1, 2, 101}, {1, -1, 101}, {2, 0, 301},
        {2, 1, 401}, {3, 0, 501}, {3, 1, 601}, {4, 1, 0},   {5, 1, 0},
    };
    for (const auto& c : cases) {
        toskavel_ruin_table t{};
        t.weight[c.outcome] = 1;
        toskavel_rng rng = seeded(3);
        toskavel_ruin_result out{};
        ASSERT_EQ(toskavel_ruin_resolve(&t, c.grade, &rules, &rng, &out), TOSKAVEL_OK);
        EXPECT_EQ(out.outcome, c.outcome);
        EXPECT_EQ(out.amount, c.amount) << "outcome " << c.outcome << " grade " << c.grade;
    }
}

// A rules file without the reward dice still rolls the outcome, gives 0 and
// draws nothing more; a mis-typed slot counts as missing.
TEST(Ruin, MissingOrMistypedRewardGivesNothingWithoutADraw) {
    toskavel_rules rules = missing_rules();
    // A slot with a non-OK status counts as missing, just like the untouched mana and allies
    // slots.
    rules.slot[TOSKAVEL_RULE_RUIN_GOLD_NORMAL] = toskavel_rule{TOSKAVEL_RULE_DICE, TOSKAVEL_RULE_WRONG_SHAPE, 0, 0, 0};
    for (uint32_t outcome : {1u, 2u, 3u}) {
        toskavel_ruin_table t{};
        t.weight[outcome] = 1;
        toskavel_rng rng = seeded(9);
        toskavel_ruin_result out{};
        ASSERT_EQ(toskavel_ruin_resolve(&t, 0, &rules, &rng, &out), TOSKAVEL_OK);
        EXPECT_EQ(out.outcome, outcome);
        EXPECT_EQ(out.amount, 0);
        toskavel_rng model = seeded(9);
        toskavel_rng_uniform(&model, 1, 1);  // a one-weight table still "rolls" 1..1: no draw
        EXPECT_TRUE(same_state(rng, model)) << outcome;
    }
}

TEST(Ruin, AlliesCapOfTheProductionTimeFix) {
    toskavel_rules rules = missing_rules();
    const toskavel_ruin_table allies{{0, 0, 0, 1, 0, 0}};
    const toskavel_ruin_table gold{{0, 1, 0, 0, 0, 0}};
    // Only the production-time word differs between the two switch sets.
    const toskavel_codepatch on = switches_with({}, true);
    const toskavel_codepatch off = switches_with({});
    const struct {
        const char* what;
        const toskavel_ruin_table* table;
        toskavel_rule allies_dice;
        const toskavel_codepatch* switches;
        uint32_t row, column;
        int32_t unit_cost;
        int64_t amount;
    } cases[] = {
        // Reward points of (0, 0) are 2 with the fix on.
        {"5 rolled, cap 2", &allies, dice_rule(1, 1, 4), &on, 0, 0, 1, 2},
        {"0 rolled becomes the cap", &allies, dice_rule(0, 6, 0), &on, 0, 0, 1, 2},
        {"inside the cap stays", &allies, dice_rule(1, 1, 0), &on, 0, 0, 1, 1},
        {"points 24 at cost 5: cap 4", &allies, dice_rule(1, 1, 9), &on, 2, 4, 5, 4},
        {"cost above points: cap 0", &allies, dice_rule(1, 1, 4), &on, 0, 0, 3, 0},
        {"fix off", &allies, dice_rule(1, 1, 4), &off, 0, 0, 1, 5},
        {"no switches", &allies, dice_rule(1, 1, 4), nullptr, 0, 0, 1, 5},
        {"cost 0", &allies, dice_rule(1, 1, 4), &on, 0, 0, 0, 5},
        {"row off the table", &allies, dice_rule(1, 1, 4), &on, 3, 0, 1, 5},
        {"column off the table", &allies, dice_rule(1, 1, 4), &on, 0, 5, 1, 5},
        {"gold is not capped", &gold, dice_rule(1, 1, 4), &on, 0, 0, 1, 0},
    };
    // With the production-time switch on, a positive unit cost and a cell inside the table, allies
    // are capped at points / cost. At (2, 4), points are 24, so 24 / 5 = 4 caps a roll of 1 + 9 =
    // 10 to 4. A cost above the points gives a cap of 0. Switch off, no switches, cost 0 or a cell
    // off the table leave the roll of 5. Gold is not capped and its dice are missing here, so it
    // gives 0.
    for (const auto& c : cases) {
        rules.slot[TOSKAVEL_RULE_RUIN_ALLIES_NORMAL] = c.allies_dice;
        toskavel_rng rng = seeded(5);
        toskavel_ruin_result out{};
        ASSERT_EQ(toskavel_ruin_resolve_cfg(c.table, 0, &rules, c.switches, c.row, c.column, c.unit_cost, &rng, &out),
                  TOSKAVEL_OK)
            << c.what;
        EXPECT_EQ(out.amount, c.amount) << c.what;
    }
    toskavel_ruin_result out{};
    const toskavel_ruin_table zeros{};
    // With a null generator, even the all-zero table is reported as INVALID.
    EXPECT_EQ(toskavel_ruin_resolve_cfg(&zeros, 0, &rules, &on, 0, 0, 1, nullptr, &out), TOSKAVEL_INVALID);
}

TEST(Ruin, ConfiguredGradeOneReadsTheAGradeDice) {
    toskavel_rules rules = missing_rules();
    rules.slot[TOSKAVEL_RULE_RUIN_GOLD_NORMAL] = dice_rule(1, 1, 10);
    rules.slot[TOSKAVEL_RULE_RUIN_GOLD_A_GRADE] = dice_rule(1, 1, 20);
    const toskavel_ruin_table gold{{0, 1, 0, 0, 0, 0}};
    const struct {
        uint32_t grade;
        int64_t amount;
    } cases[] = {{0, 11}, {1, 21}, {2, 11}, {0x80000001u, 11}, {UINT32_MAX, 11}};
    for (const auto& c : cases) {
        toskavel_rng rng = seeded(1);
        toskavel_ruin_result out{};
        ASSERT_EQ(toskavel_ruin_resolve_cfg(&gold, c.grade, &rules, nullptr, 0, 0, 1, &rng, &out), TOSKAVEL_OK);
        EXPECT_EQ(out.amount, c.amount) << c.grade;
    }
}

TEST(Ruin, SageTierAndRadius) {
    const toskavel_codepatch map_view_off = switches_with({18});
    const toskavel_codepatch defaults = switches_with({});
    toskavel_rules missing = missing_rules();
    toskavel_rules wrong = missing_rules();
    // Integer-typed and non-OK sage slots fall back to tier 3, as do missing slots and null rules.
    wrong.slot[TOSKAVEL_RULE_RUIN_SAGE_MAP_SIZE] = toskavel_rule{TOSKAVEL_RULE_INTEGER, TOSKAVEL_RULE_OK, 1, 0, 0};
    toskavel_rules wrong_status = missing_rules();
    wrong_status.slot[TOSKAVEL_RULE_RUIN_SAGE_MAP_SIZE] =
        toskavel_rule{TOSKAVEL_RULE_TIER, TOSKAVEL_RULE_WRONG_SHAPE, 0, 0, 0};
    std::array<toskavel_rules, 6> tiers{};
    for (int t = 1; t <= 5; ++t) {
        tiers[t] = missing_rules();
        tiers[t].slot[TOSKAVEL_RULE_RUIN_SAGE_MAP_SIZE] = tier_rule(t);
    }
    toskavel_rules odd = missing_rules();
    // A tier with bit 32 set and low bits 3 must give 0, not be cut down to 3.
    odd.slot[TOSKAVEL_RULE_RUIN_SAGE_MAP_SIZE] = tier_rule(int64_t{1} << 32 | 3);
    const struct {
        const char* what;
        const toskavel_rules* rules;
        const toskavel_codepatch* switches;
        int32_t tier, radius;
    } cases[] = {
        {"no rules", nullptr, nullptr, 3, 3},
        {"missing slot", &missing, &map_view_off, 3, 3},
        {"wrong shape", &wrong, &map_view_off, 3, 3},
        {"not ok", &wrong_status, nullptr, 3, 3},
        {"VeryLow", &tiers[1], &map_view_off, 1, 1},
        {"Low", &tiers[2], nullptr, 2, 2},
        {"Average", &tiers[3], nullptr, 3, 3},
        {"High", &tiers[4], nullptr, 4, 4},
        {"VeryHigh", &tiers[5], nullptr, 5, 6},
        {"fix on over VeryLow", &tiers[1], &defaults, 5, 6},
        {"fix on without rules", nullptr, &defaults, 5, 6},
        {"tier beyond 32 bits does not wrap to 3", &odd, nullptr, 0, 0},
    };
    // Radius equals the tier except tier 5, which gives 6. With the default switches, group 18 is
    // on and forces tier 5 and radius 6 over any rules, including none. A null switch set leaves
    // that group off.
    for (const auto& c : cases) {
        EXPECT_EQ(toskavel_ruin_sage_tier(c.rules, c.switches), c.tier) << c.what;
        EXPECT_EQ(toskavel_ruin_sage_radius(c.rules, c.switches), c.radius) << c.what;
    }
}

TEST(Ruin, RewardPointsAndAlliesBudget) {
    const toskavel_codepatch on = switches_with({}, true);
    const struct {
        const toskavel_codepatch* switches;
        uint32_t row, column;
        int32_t unit_cost;
        int32_t points, allies;
    } cases[] = {
        {nullptr, 0, 0, 1, 3, 3}, {nullptr, 1, 4, 3, 16, 5}, {&on, 0, 0, 1, 2, 2},
        {&on, 2, 4, 7, 24, 3},    {&on, 1, 3, 11, 10, 0},    {&on, 0, 0, 0, 2, 0},
        {&on, 0, 0, -4, 2, 0},    {&on, 3, 0, 1, -1, 0},     {nullptr, 0, 5, 1, -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toskavel_ruin_reward_points(c.switches, c.row, c.column), c.points) << c.row << "," << c.column;
        EXPECT_EQ(toskavel_ruin_allies_for_budget(c.switches, c.row, c.column, c.unit_cost), c.allies)
            << c.row << "," << c.column << " cost " << c.unit_cost;
    }
}

// The reward and sage slots as a rules text names them.
TEST(Ruin, ReadsTheSlotsARulesTextFills) {
    const std::string text =
        "[SEARCHING]\n"
        "RuinGoldNormal = 1d1+40\n"
        "RuinGoldAGrade = 1d1+70\n"
        "RuinManaNormal = 2d6\n"
        "RuinAlliesNormal = 1d1-1\n"
        "RuinSageMapSize = VeryLow\n";
    toskavel_rul rul{};
    ASSERT_EQ(toskavel_rul_parse(text.data(), text.size(), &rul, nullptr), TOSKAVEL_OK);
    toskavel_rules rules{};
    ASSERT_EQ(toskavel_rules_load(&rul, &rules), TOSKAVEL_OK);
    toskavel_rul_free(&rul);
    const struct {
        uint32_t outcome;
        int32_t grade;
        int64_t amount;
    } cases[] = {{1, 0, 41}, {1, 1, 71}, {3, 0, 0}, {3, 1, 0}};
    for (const auto& c : cases) {
        toskavel_ruin_table t{};
        t.weight[c.outcome] = 1;
        toskavel_rng rng = seeded(2);
        toskavel_ruin_result out{};
        ASSERT_EQ(toskavel_ruin_resolve(&t, c.grade, &rules, &rng, &out), TOSKAVEL_OK);
        EXPECT_EQ(out.amount, c.amount) << c.outcome << " grade " << c.grade;
    }
    // VeryLow loads as tier 1. With null switches the map-view group is off, so the radius is 1.
    EXPECT_EQ(toskavel_ruin_sage_radius(&rules, nullptr), 1);
}
