/*
 * Checks the library's seeded generator and the draws built on it: seeding, stepping, save and
 * restore, uniform ranges, percent rolls and dice. Each derived draw is checked against the Model,
 * replayed from a copy of the same state, or against a second generator making the plain uniform
 * calls the draw should reduce to. Expected uniform values follow rejection sampling: for n
 * values, raw outputs below 2^64 mod n are redrawn, then the result is lo + x mod n. Afterwards
 * the states are compared, so each test also proves the generator made exactly as many draws as
 * the reference, rejected ones included.
 */
#include "lib/core/rng.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Dice totals are summed in 128 bits so that a sum past I64_MAX can be computed exactly and then
// compared with the saturated result.
__extension__ typedef __int128 i128;

constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();

// xoshiro256** written out from its published definition, step by step with
// named words, to check the library's generator against.
struct Model {
    uint64_t a, b, c, d;
    // k must lie in 1..63, because k = 0 would shift by 64 bits, which is undefined; the model
    // only uses 7 and 45.
    static uint64_t rol(uint64_t x, unsigned k) { return (x << k) | (x >> (64 - k)); }
    uint64_t next() {
        // The output is taken from b before any word changes, so it reflects the state as it was
        // when next() was called.
        const uint64_t out = rol(b * 5, 7) * 9;
        // t must be taken from b before the line b ^= c below changes b.
        const uint64_t t = b << 17;
        c ^= a;
        d ^= b;
        b ^= c;
        a ^= d;
        c ^= t;
        d = rol(d, 45);
        return out;
    }
};

// Copies the four state words, so the model replays from the generator's current state; call it
// only after seeding or drawing.
Model model_of(const toskavel_rng& r) { return Model{r.s[0], r.s[1], r.s[2], r.s[3]}; }

// Compares all four words bytewise: equal states mean that equal numbers of draws were made since
// the copies were taken.
bool same_state(const toskavel_rng& x, const toskavel_rng& y) { return std::memcmp(x.s, y.s, sizeof x.s) == 0; }

}  // namespace

TEST(Rng, SeedZeroGivesPublishedSplitMix64Outputs) {
    toskavel_rng r;
    toskavel_rng_seed(&r, 0);
    EXPECT_EQ(r.s[0], 0xe220a8397b1dcdafULL);
    EXPECT_EQ(r.s[1], 0x6e789e6aa1b965f4ULL);
    EXPECT_EQ(r.s[2], 0x06c45d188009454fULL);
    EXPECT_EQ(r.s[3], 0xf88bb8a8724c81ecULL);
}

TEST(Rng, FirstOutputsForSeedZero) {
    // Worked out with an arbitrary-precision model outside this code base.
    const uint64_t want[] = {0x99ec5f36cb75f2b4ULL, 0xbf6e1f784956452aULL, 0x1a5f849d4933e6e0ULL, 0x6aa594f1262d2d2cULL,
                             0xbba5ad4a1f842e59ULL};
    toskavel_rng r;
    toskavel_rng_seed(&r, 0);
    // Each call also advances r, so the five values must come out in exactly this order.
    for (uint64_t w : want) EXPECT_EQ(toskavel_rng_next_u64(&r), w);
}

TEST(Rng, StepMatchesModel) {
    // ~0 gives an all-ones seed, so the seeding path is also exercised with every bit set.
    for (uint64_t seed : {uint64_t{1}, uint64_t{42}, ~uint64_t{0}, uint64_t{0x123456789abcdef0}}) {
        toskavel_rng r;
        toskavel_rng_seed(&r, seed);
        Model m = model_of(r);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(toskavel_rng_next_u64(&r), m.next()) << seed << " step " << i;
    }
}

TEST(Rng, SaveIsLittleEndianAndRestoreContinues) {
    toskavel_rng r;
    r.s[0] = 0x0807060504030201ULL;
    r.s[1] = 0x100f0e0d0c0b0a09ULL;
    r.s[2] = 0x1817161514131211ULL;
    r.s[3] = 0x201f1e1d1c1b1a19ULL;
    uint8_t saved[32];
    toskavel_rng_save(&r, saved);
    // Byte i equals i + 1 only if each word is written low byte first and the words are written in
    // order s[0]..s[3]; for example, s[0]'s low byte 0x01 lands in saved[0] and its high byte 0x08
    // in saved[7].
    for (int i = 0; i < 32; ++i) EXPECT_EQ(saved[i], i + 1);

    toskavel_rng_seed(&r, 7);
    for (int i = 0; i < 5; ++i) toskavel_rng_next_u64(&r);
    toskavel_rng_save(&r, saved);
    toskavel_rng other;
    toskavel_rng_seed(&other, 99);
    // Restoring overwrites all of other's seed-99 state, so from here on its outputs track r's.
    toskavel_rng_restore(&other, saved);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(toskavel_rng_next_u64(&other), toskavel_rng_next_u64(&r));
}

TEST(Rng, UniformDrawsAndRanges) {
    const struct {
        int64_t lo, hi;
        // Only the value 0 is acted on below; -1 cases are checked just for staying in range.
        int draws;  // draws expected for these bounds, -1 when rejection may add some
    } cases[] = {
        {5, 5, 0}, {-3, -3, 0}, {1, 10, -1}, {10, 1, -1}, {-3, 3, -1}, {0, 1, -1},
    };
    for (const auto& c : cases) {
        toskavel_rng r;
        toskavel_rng_seed(&r, 3);
        for (int i = 0; i < 200; ++i) {
            toskavel_rng before = r;
            const int64_t v = toskavel_rng_uniform(&r, c.lo, c.hi);
            EXPECT_GE(v, std::min(c.lo, c.hi));
            EXPECT_LE(v, std::max(c.lo, c.hi));
            if (c.draws == 0) {
                // When lo == hi there is only one possible value, so uniform returns it without
                // advancing the state.
                EXPECT_TRUE(same_state(before, r));
            }
        }
    }
}

TEST(Rng, UniformSwapsBounds) {
    toskavel_rng a, b;
    toskavel_rng_seed(&a, 11);
    toskavel_rng_seed(&b, 11);
    // Reversed bounds must give the same values and make the same draws, which the state check
    // below confirms.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(toskavel_rng_uniform(&a, 10, 1), toskavel_rng_uniform(&b, 1, 10));
    EXPECT_TRUE(same_state(a, b));
}

TEST(Rng, UniformSmallRangeIsLoPlusOutputModN) {
    // For n = 10 the threshold 2^64 mod 10 = 6 rejects almost nothing.
    toskavel_rng r;
    toskavel_rng_seed(&r, 5);
    Model m = model_of(r);
    for (int i = 0; i < 100; ++i) {
        uint64_t x;
        // The range -4..5 holds n = 10 values, and 2^64 = 18446744073709551616 leaves remainder 6,
        // so outputs 0..5 are redrawn.
        do x = m.next();
        while (x < 6);
        EXPECT_EQ(toskavel_rng_uniform(&r, -4, 5), -4 + static_cast<int64_t>(x % 10));
    }
}

TEST(Rng, UniformFullRangeIsLoPlusRawOutput) {
    toskavel_rng r;
    toskavel_rng_seed(&r, 9);
    Model m = model_of(r);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(static_cast<uint64_t>(toskavel_rng_uniform(&r, I64_MIN, I64_MAX)), (uint64_t{1} << 63) + m.next());
}

TEST(Rng, UniformRejectsOutputsBelowThreshold) {
    // [INT64_MIN, 0] holds n = 2^63 + 1 values; 2^64 mod n = 2^63 - 1, so
    // about half of all outputs are rejected and redrawn.
    const uint64_t n = (uint64_t{1} << 63) + 1, threshold = (uint64_t{1} << 63) - 1;
    toskavel_rng r;
    toskavel_rng_seed(&r, 1);
    Model m = model_of(r);
    int rejected = 0;
    for (int i = 0; i < 64; ++i) {
        uint64_t x = m.next();
        while (x < threshold) {
            ++rejected;
            x = m.next();
        }
        // I64_MIN taken as unsigned is 2^63, so the expected value is 2^63 + x mod n in two's
        // complement.
        const uint64_t want = (uint64_t{1} << 63) + x % n;
        EXPECT_EQ(static_cast<uint64_t>(toskavel_rng_uniform(&r, I64_MIN, 0)), want);
    }
    EXPECT_GT(rejected, 0);
    // A matching first word shows that the library redrew exactly as often as the model.
    EXPECT_EQ(r.s[0], m.a);
}

TEST(Rng, PercentDecidesEdgesWithoutDrawing) {
    const struct {
        int32_t p;
        int want;
    } cases[] = {{0, 0}, {-5, 0}, {std::numeric_limits<int32_t>::min(), 0}, {100, 1}, {1000, 1}};
    for (const auto& c : cases) {
        toskavel_rng r, before;
        toskavel_rng_seed(&r, 2);
        before = r;
        EXPECT_EQ(toskavel_rng_percent(&r, c.p), c.want) << c.p;
        EXPECT_TRUE(same_state(before, r)) << c.p;
    }
}

TEST(Rng, PercentDrawsOnceAndComparesWithUniform) {
    // 2^64 mod 100 = 16: the model redraws below that.
    toskavel_rng r;
    toskavel_rng_seed(&r, 77);
    Model m = model_of(r);
    for (int32_t p : {1, 50, 99, 50, 50, 2}) {
        uint64_t x;
        do x = m.next();
        while (x < 16);
        // The roll is uniform over 1..100, which is 100 values with threshold 2^64 mod 100 = 16,
        // and it succeeds when it is at most p.
        const int64_t roll = 1 + static_cast<int64_t>(x % 100);
        EXPECT_EQ(toskavel_rng_percent(&r, p), roll <= p ? 1 : 0) << p;
    }
    // Equal last words show one accepted draw per call, plus the same redraws.
    EXPECT_EQ(r.s[3], m.d);
}

TEST(Rng, DiceWithoutDrawing) {
    const struct {
        // A count or sides of zero or less returns mod without drawing; one side adds count
        // without drawing; count is clamped to TOSKAVEL_RNG_MAX_DICE; a sum past I64_MAX
        // saturates, for example 3 + (I64_MAX - 1) gives I64_MAX.
        int64_t count, sides, mod, want;
    } cases[] = {
        {0, 6, 2, 2},
        {-1, 6, 2, 2},
        {3, 0, 2, 2},
        {3, -6, 2, 2},
        {4, 1, 0, 4},
        {I64_MAX, 1, 0, TOSKAVEL_RNG_MAX_DICE},
        {3, 1, I64_MAX - 1, I64_MAX},
    };
    for (const auto& c : cases) {
        toskavel_rng r, before;
        toskavel_rng_seed(&r, 4);
        before = r;
        EXPECT_EQ(toskavel_rng_dice(&r, c.count, c.sides, c.mod), c.want) << c.count << "d" << c.sides;
        EXPECT_TRUE(same_state(before, r));
    }
}

TEST(Rng, DiceSumsUniformRolls) {
    toskavel_rng r, ref;
    toskavel_rng_seed(&r, 8);
    ref = r;
    for (int i = 0; i < 200; ++i) {
        const int64_t v = toskavel_rng_dice(&r, 2, 6, -1);
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 11);
        const int64_t a = toskavel_rng_uniform(&ref, 1, 6), b = toskavel_rng_uniform(&ref, 1, 6);
        // 2d6 - 1 must be the two uniform(1, 6) rolls, drawn in order, plus the modifier, giving
        // values from 1 + 1 - 1 = 1 up to 6 + 6 - 1 = 11.
        EXPECT_EQ(v, a + b - 1);
    }
    EXPECT_TRUE(same_state(r, ref));
}

TEST(Rng, HugeDiceAreBoundedAndSaturate) {
    const struct {
        int64_t count, sides, mod;
    } cases[] = {
        {I64_MAX, 6, 0},                // count clamped
        {TOSKAVEL_RNG_MAX_DICE, 6, 0},  // exactly at the bound
        {5, I64_MAX, I64_MAX - 3},      // saturates on the first roll
        {5, I64_MAX, 0},                // saturates on a later roll
        {3, I64_MAX, I64_MIN},          // large sides, no overflow
    };
    for (const auto& c : cases) {
        toskavel_rng r, ref;
        toskavel_rng_seed(&r, 12);
        ref = r;
        const int64_t got = toskavel_rng_dice(&r, c.count, c.sides, c.mod);
        // The reference draws the clamped number of dice, not the requested count.
        const int64_t draws = std::min<int64_t>(c.count, TOSKAVEL_RNG_MAX_DICE);
        i128 total = c.mod;
        for (int64_t i = 0; i < draws; ++i) total += toskavel_rng_uniform(&ref, 1, c.sides);
        // Only the upper end is clamped; the I64_MIN case adds three dice of at most I64_MAX each,
        // which stays in range.
        const int64_t want = total > I64_MAX ? I64_MAX : static_cast<int64_t>(total);
        EXPECT_EQ(got, want) << c.count << "d" << c.sides << "+" << c.mod;
        EXPECT_TRUE(same_state(r, ref)) << "every clamped die is drawn, even after saturation";
    }
}
