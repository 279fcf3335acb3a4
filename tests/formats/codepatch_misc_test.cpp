/*
 * Tests values that depend on codepatch groups: production time, arm build turns, reward points,
 * sage map size, and the upgrade weights for moves, warding and caster spells, plus the weight
 * randomizer. with_group starts from the defaults and sets one group word, so each test sets a
 * group on or off. A null set takes the same branch as a group that is off wherever both are
 * tested.
 */
#include "lib/formats/codepatch_misc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

constexpr int32_t I32_MAX = std::numeric_limits<int32_t>::max();
constexpr int32_t I32_MIN = std::numeric_limits<int32_t>::min();

// Group g lives in words[1 + g]. words[0], the master switch, keeps its default, so only the named
// group changes.
toskavel_codepatch with_group(uint32_t group, bool on) {
    toskavel_codepatch s;
    toskavel_codepatch_defaults(&s);
    s.words[1 + group] = on ? 1 : 0;
    return s;
}

}  // namespace

TEST(CodepatchMisc, DefaultSetNumbers) {
    toskavel_codepatch d;
    toskavel_codepatch_defaults(&d);
    EXPECT_EQ(toskavel_codepatch_min_production_time(&d), 1);
    EXPECT_EQ(toskavel_codepatch_arm_build_turns(&d, 3), 3);
    EXPECT_EQ(toskavel_codepatch_reward_points(&d, 0, 0), 3);
    EXPECT_EQ(toskavel_codepatch_sage_map_size(&d, 3), 5);
}

// With production-time on, turns are raised to at least 2 and build turns add one, held at
// I32_MAX. Off or null, the floor is 1, and build turns pass through unchanged, even -4.
TEST(CodepatchMisc, ProductionAndSage) {
    const toskavel_codepatch prod = with_group(18, true);
    const toskavel_codepatch no_map = with_group(17, false);
    EXPECT_EQ(toskavel_codepatch_min_production_time(&prod), 2);
    EXPECT_EQ(toskavel_codepatch_min_production_time(nullptr), 1);
    const struct {
        const toskavel_codepatch* set;
        int32_t turns, clamped, build;
    } cases[] = {
        {&prod, 0, 2, 1},   {&prod, 1, 2, 2},   {&prod, 5, 5, 6},     {&prod, I32_MAX, I32_MAX, I32_MAX},
        {nullptr, 0, 1, 0}, {nullptr, 1, 1, 1}, {nullptr, -4, 1, -4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toskavel_codepatch_clamp_production_time(c.set, c.turns), c.clamped) << c.turns;
        EXPECT_EQ(toskavel_codepatch_arm_build_turns(c.set, c.turns), c.build) << c.turns;
    }
    EXPECT_EQ(toskavel_codepatch_sage_map_size(&no_map, 3), 3);
    EXPECT_EQ(toskavel_codepatch_sage_map_size(nullptr, 2), 2);
}

// Rows and columns index a 3-by-5 table. With production-time on, the first table is used, and off
// or null uses the second. The two differ only in their first two rows. A row of 3 or more or a
// column of 5 or more gives -1.
TEST(CodepatchMisc, RewardTables) {
    const toskavel_codepatch zefx = with_group(18, true);
    const int32_t zefx_t[3][5] = {{2, 3, 4, 5, 6}, {6, 7, 8, 10, 12}, {12, 14, 16, 20, 24}};
    const int32_t vanilla_t[3][5] = {{3, 4, 5, 6, 7}, {8, 10, 12, 14, 16}, {12, 14, 16, 20, 24}};
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t c = 0; c < 5; ++c) {
            EXPECT_EQ(toskavel_codepatch_reward_points(&zefx, r, c), zefx_t[r][c]);
            EXPECT_EQ(toskavel_codepatch_reward_points(nullptr, r, c), vanilla_t[r][c]);
        }
    }
    EXPECT_EQ(toskavel_codepatch_reward_points(&zefx, 3, 0), -1);
    EXPECT_EQ(toskavel_codepatch_reward_points(&zefx, 0, 5), -1);
    EXPECT_EQ(toskavel_codepatch_reward_points(nullptr, 0xffffffffu, 0), -1);
}

// The weight is multiplied by a factor chosen by moves. With group 5 on, the factor is 7 below 20,
// 4 from 20 to 29 and 2 from 30. Off, it is 15 below 15, 10 from 15 to 18 and 5 from 19. Products
// stop at I32_MAX and I32_MIN.
TEST(CodepatchMisc, MoveWeights) {
    const toskavel_codepatch on = with_group(5, true), off = with_group(5, false);
    const struct {
        const toskavel_codepatch* set;
        int32_t moves, factor;
    } cases[] = {
        {&on, 0, 7},    {&on, 19, 7},   {&on, 20, 4},   {&on, 29, 4},  {&on, 30, 2},
        {&off, 14, 15}, {&off, 15, 10}, {&off, 18, 10}, {&off, 19, 5}, {nullptr, 14, 15},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toskavel_move_upgrade_weight(c.set, 3, c.moves), 3 * c.factor) << c.moves;
        EXPECT_EQ(toskavel_move_upgrade_weight(c.set, I32_MAX, c.moves), I32_MAX) << c.moves;
        EXPECT_EQ(toskavel_move_upgrade_weight(c.set, I32_MIN, c.moves), I32_MIN) << c.moves;
    }
}

// The cases fit a tier read from bits 9 to 12. A value below 5 is tier 0, 5 or 6 is tier 1, and 7
// or more is tier 2. For example, 0x2a00 gives 5 and tier 1, while 0xffffe1ff has those bits clear
// and gives 0.
TEST(CodepatchMisc, WardingWeights) {
    const struct {
        uint32_t bits;
        int32_t tier;
    } tiers[] = {{0, 0},      {0x09ff, 0}, {0x0a00, 1},      {0x0dff, 1},
                 {0x0e00, 2}, {0x1e00, 2}, {0xffffe1ffu, 0}, {0x2a00, 1}};
    for (const auto& t : tiers) EXPECT_EQ(toskavel_warding_tier_from_bits(t.bits), t.tier) << std::hex << t.bits;

    const toskavel_codepatch on = with_group(5, true);
    const struct {
        const toskavel_codepatch* set;
        int32_t tier, factor;
    } cases[] = {{&on, 0, 5}, {&on, 2, 5}, {nullptr, 0, 6}, {nullptr, 1, 5}, {nullptr, 2, 3}, {nullptr, 7, 3}};
    // With group 5 on, the factor is 5 for any tier. Off, it is 6, 5 and 3 for tiers 0, 1 and 2 or
    // more, so 4 at tier 1 makes 20.
    for (const auto& c : cases) EXPECT_EQ(toskavel_warding_upgrade_weight(c.set, 4, c.tier), 4 * c.factor);
    EXPECT_EQ(toskavel_warding_upgrade_weight_from_bits(nullptr, 4, 0x0a00), 20);
    EXPECT_EQ(toskavel_warding_upgrade_weight_from_bits(nullptr, 4, 0x0e00), 12);
    EXPECT_EQ(toskavel_caster_spell_upgrade_weight(&on, 3), 30);
    EXPECT_EQ(toskavel_caster_spell_upgrade_weight(nullptr, 3), 60);
}

// Plain, the result is w times (80 + r) over 100, at least 1. With group 5 on, it is w plus r
// minus 11, at least 0. Both stop at I32_MAX.
TEST(CodepatchMisc, RandomizeRoll) {
    const toskavel_codepatch on = with_group(5, true);
    const struct {
        const toskavel_codepatch* set;
        int32_t w, r, want;
    } cases[] = {
        {nullptr, 1, 1, 1},                                      // 81 <= 99
        {nullptr, 2, 40, 2},                                     // 240 / 100
        {nullptr, 10, 20, 10},                                   // 1000 / 100
        {nullptr, 0, 40, 1},   {nullptr, I32_MAX, 40, I32_MAX},  // 1.2 x held at the top
        {&on, 5, 11, 5},       {&on, 5, 1, 0},                   // 5 - 10 held at 0
        {&on, 20, 21, 30},     {&on, I32_MAX, 21, I32_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toskavel_randomize_upgrade_weight_roll(c.set, c.w, c.r), c.want) << c.w << " " << c.r;
}

TEST(CodepatchMisc, RandomizeWithGenerator) {
    const toskavel_codepatch on = with_group(5, true);
    // With a null generator, the weight comes back unrolled but still floored: -3 becomes 0 when
    // on, and 0 becomes 1 when plain.
    EXPECT_EQ(toskavel_randomize_upgrade_weight(&on, -3, nullptr), 0);
    EXPECT_EQ(toskavel_randomize_upgrade_weight(&on, 9, nullptr), 9);
    EXPECT_EQ(toskavel_randomize_upgrade_weight(nullptr, 0, nullptr), 1);
    EXPECT_EQ(toskavel_randomize_upgrade_weight(nullptr, 9, nullptr), 9);

    toskavel_rng rng, ref;
    toskavel_rng_seed(&rng, 17);
    // ref replays the same seed, so each randomize call must draw exactly one value that the roll
    // form can reproduce.
    ref = rng;
    for (int i = 0; i < 50; ++i) {
        // One die of 21 (fix 6) or of 40 (plain), as the roll form takes it.
        const int32_t got_on = toskavel_randomize_upgrade_weight(&on, 30, &rng);
        const int32_t r_on = static_cast<int32_t>(toskavel_rng_uniform(&ref, 1, 21));
        EXPECT_EQ(got_on, toskavel_randomize_upgrade_weight_roll(&on, 30, r_on));
        const int32_t got_off = toskavel_randomize_upgrade_weight(nullptr, 30, &rng);
        const int32_t r_off = static_cast<int32_t>(toskavel_rng_uniform(&ref, 1, 40));
        EXPECT_EQ(got_off, toskavel_randomize_upgrade_weight_roll(nullptr, 30, r_off));
    }
}
