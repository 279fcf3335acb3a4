/*
 * Tests the code-patch helpers that read a toskavel_codepatch settings block: hit-point limits,
 * hero base hits, the strong-neutral strength target, and the random fill that picks neutral slots
 * until their summed strength reaches that target. Each setting starts from
 * toskavel_codepatch_defaults and may have one switch forced through with_fix. Every helper also
 * gets a null settings pointer, which must behave like the switch being off. The fill tests replay
 * the generator from a copied state, so they depend on the fill making exactly one uniform(0, pool
 * size - 1) draw per output slot.
 */
#include "lib/formats/codepatch_units.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Starts from the defaults and forces only the switch at words[1 + group] to 1 or 0, so each test
// changes one behaviour and leaves the rest at their defaults.
toskavel_codepatch with_fix(uint32_t group, bool on) {
    toskavel_codepatch s;
    toskavel_codepatch_defaults(&s);
    s.words[1 + group] = on ? 1 : 0;
    return s;
}

// Strength callback for the fill: ctx is a std::vector<int32_t> and the slot indexes it directly,
// so every slot in a pool must be below the vector's size.
int32_t strength_by_table(int32_t slot, void* ctx) { return (*static_cast<std::vector<int32_t>*>(ctx))[slot]; }

}  // namespace

TEST(CodepatchUnits, HitPoints) {
    const toskavel_codepatch on = with_fix(9, true), off = with_fix(9, false);
    const struct {
        const toskavel_codepatch* set;
        int32_t max, clamp9, clamp2, hero[6];  // hero base hits of 0..5
    } cases[] = {
        {&on, 7, 7, 2, {0, 3, 5, 7, 4, 5}},
        {&off, 4, 4, 2, {0, 1, 2, 3, 4, 5}},
        {nullptr, 4, 4, 2, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toskavel_codepatch_max_hits(c.set), c.max);
        // Clamping lowers a value to the maximum, 9 to 7 with the switch on and 9 to 4 with it
        // off, and leaves values under it alone. The -3 case shows negative values are not raised.
        EXPECT_EQ(toskavel_codepatch_clamp_hits(c.set, 9), c.clamp9);
        EXPECT_EQ(toskavel_codepatch_clamp_hits(c.set, 2), c.clamp2);
        EXPECT_EQ(toskavel_codepatch_clamp_hits(c.set, -3), -3);
        for (int32_t h = 0; h < 6; ++h) EXPECT_EQ(toskavel_codepatch_hero_base_hits(c.set, h), c.hero[h]) << h;
    }
}

TEST(CodepatchUnits, StrongNeutralTarget) {
    // With the switch on and a third argument of 1, levels 1 to 3 give targets 3, 6 and 10. With
    // it off they give 2, 4 and 6. Levels outside 1..3, or a third argument of 0, give 0.
    const toskavel_codepatch on = with_fix(10, true), off = with_fix(10, false);
    const struct {
        int32_t level, want_on, want_off;
    } cases[] = {{0, 0, 0}, {1, 3, 2}, {2, 6, 4}, {3, 10, 6}, {4, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(toskavel_codepatch_strong_neutral_target(&on, c.level, 1), c.want_on) << c.level;
        EXPECT_EQ(toskavel_codepatch_strong_neutral_target(&off, c.level, 2), c.want_off) << c.level;
        EXPECT_EQ(toskavel_codepatch_strong_neutral_target(nullptr, c.level, 1), c.want_off) << c.level;
        EXPECT_EQ(toskavel_codepatch_strong_neutral_target(&on, c.level, 0), 0) << c.level;
    }
}

TEST(CodepatchUnits, FillStopsAtTarget) {
    toskavel_codepatch set;
    toskavel_codepatch_defaults(&set);  // level 2 target: 6
    std::vector<int32_t> strength = {0, 2, 6, 1};
    const int32_t pool[] = {2, 1, 3, 0};
    toskavel_rng rng, ref;
    toskavel_rng_seed(&rng, 31);
    // Copying the generator before the fill lets the loop below redraw the same sequence and
    // predict every slot.
    ref = rng;
    int32_t out[8] = {};
    const uint32_t n =
        toskavel_codepatch_strong_neutral_fill(&set, 2, 1, pool, 4, strength_by_table, &strength, &rng, out, 8);
    // Replay the draws by hand: slot k is pool[uniform(0, 3)].
    int64_t sum = 0;
    uint32_t want = 0;
    while (want < 8) {
        const int32_t slot = pool[toskavel_rng_uniform(&ref, 0, 3)];
        EXPECT_EQ(out[want], slot) << want;
        ++want;
        sum += strength[slot];
        // The fill stops on the first slot that brings the running sum to the target or above, so
        // the last slot may overshoot it.
        if (sum >= 6) break;
    }
    EXPECT_EQ(n, want);
    // At least one slot is always drawn here, because the target is above zero.
    EXPECT_GE(n, 1u);
}

TEST(CodepatchUnits, FillEdges) {
    toskavel_codepatch set;
    toskavel_codepatch_defaults(&set);
    std::vector<int32_t> strong = {10}, weak = {0, 0};
    const int32_t one[] = {0}, two[] = {0, 1};
    int32_t out[8];
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 1);
    // First slot already reaches the target.
    EXPECT_EQ(toskavel_codepatch_strong_neutral_fill(&set, 3, 1, one, 1, strength_by_table, &strong, &rng, out, 8), 1u);
    // Slots of no strength fill up to the cap.
    EXPECT_EQ(toskavel_codepatch_strong_neutral_fill(&set, 1, 1, two, 2, strength_by_table, &weak, &rng, out, 5), 5u);
    // Nothing to do or something missing.
    toskavel_rng before = rng;
    EXPECT_EQ(toskavel_codepatch_strong_neutral_fill(&set, 0, 1, two, 2, strength_by_table, &weak, &rng, out, 8), 0u);
    EXPECT_EQ(toskavel_codepatch_strong_neutral_fill(&set, 1, 0, two, 2, strength_by_table, &weak, &rng, out, 8), 0u);
    EXPECT_EQ(toskavel_codepatch_strong_neutral_fill(&set, 1, 1, nullptr, 2, strength_by_table, &weak, &rng, out, 8),
              0u);
    EXPECT_EQ(toskavel_codepatch_strong_neutral_fill(&set, 1, 1, two, 0, strength_by_table, &weak, &rng, out, 8), 0u);
    EXPECT_EQ(toskavel_codepatch_strong_neutral_fill(&set, 1, 1, two, 2, nullptr, &weak, &rng, out, 8), 0u);
    EXPECT_EQ(toskavel_codepatch_strong_neutral_fill(&set, 1, 1, two, 2, strength_by_table, &weak, nullptr, out, 8),
              0u);
    EXPECT_EQ(toskavel_codepatch_strong_neutral_fill(&set, 1, 1, two, 2, strength_by_table, &weak, &rng, nullptr, 8),
              0u);
    EXPECT_EQ(toskavel_codepatch_strong_neutral_fill(&set, 1, 1, two, 2, strength_by_table, &weak, &rng, out, 0), 0u);
    // None of the seven refusals above advanced the generator, so a refused fill makes no draws.
    EXPECT_EQ(std::memcmp(before.s, rng.s, sizeof rng.s), 0);
}
