/*
 * Exercises the diplomacy state: a per-side record of relations, alliance and peace offers,
 * grievance counters, bias words and ire. The record is built with toskavel_diplo_init, changed by
 * the declare, ally, offer and record calls, and scored into ire by update_pair or update_all,
 * optionally with a snapshot and a switch record. Saving and loading go through a "TKDP" section,
 * checked against Section, an encoder written separately from the library. Most tests compare
 * computed ire with hand-summed term values. Loader and writer tests use memcmp to require that a
 * refused call leaves the whole record untouched.
 */
#include "lib/mechanics/diplomacy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/support/bytes.h"

namespace {

using toskavel_test::Bytes;

// A value-initialised switch record. The orientation test shows it behaving like the legacy path:
// with fix 0 off, the attacker's own ire rises.
toskavel_codepatch all_off() {
    toskavel_codepatch s{};
    return s;
}

// Master and every group on: "diplomacy-bugs" (fixes 0 and 1) is among them.
toskavel_codepatch diplomacy_fixes() {
    toskavel_codepatch s{};
    toskavel_codepatch_defaults(&s);
    return s;
}

// The local is never zeroed, so later memcmp checks between separately built records only hold if
// init, and load where used, set every byte.
toskavel_diplo fresh(int32_t sides) {
    toskavel_diplo d;
    toskavel_diplo_init(&d, sides);
    return d;
}

// An independent encoder of the section layout: header, then each table row
// by row over the n x n used entries.
struct Section {
    // Version 1 omits the peace table. The header is 4 magic bytes plus version, sides and
    // direction, 7 bytes in all. Each used entry takes 1+1+4+8+4+4+4 = 26 bytes, or 27 bytes with
    // the version-2 peace byte. Two sides therefore encode to 7+4×26 = 111 bytes, or 115 bytes at
    // version 2.
    uint8_t version = 2;
    uint8_t sides = 2;
    uint8_t direction = 0;
    uint8_t relation[8][8] = {};
    uint8_t offer[8][8] = {};
    uint32_t treachery[8][8] = {};
    uint64_t bribes[8][8] = {};
    uint32_t razing[8][8] = {};
    uint32_t bias[8][8] = {};
    uint32_t ire[8][8] = {};
    uint8_t peace[8][8] = {};

    Bytes encode() const {
        Bytes b;
        b.raw("TKDP").u8(version).u8(sides).u8(direction);
        // The header keeps the raw sides byte, but the tables stop at 8 so they never index past
        // the 8x8 arrays.
        const int n = sides > 8 ? 8 : sides;
        // Row-major order: entry [0][1] is written before [1][0], matching the order the writer is
        // expected to use.
        auto each = [&](auto put) {
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) put(i, j);
        };
        each([&](int i, int j) { b.u8(relation[i][j]); });
        each([&](int i, int j) { b.u8(offer[i][j]); });
        each([&](int i, int j) { b.u32(treachery[i][j]); });
        each([&](int i, int j) { b.u64(bribes[i][j]); });
        each([&](int i, int j) { b.u32(razing[i][j]); });
        each([&](int i, int j) { b.u32(bias[i][j]); });
        each([&](int i, int j) { b.u32(ire[i][j]); });
        if (version >= 2) each([&](int i, int j) { b.u8(peace[i][j]); });
        return b;
    }
};

// The buffer is sized from save_size and the written count must equal it exactly. The checks are
// non-fatal, so callers still get the bytes to compare.
std::vector<uint8_t> save(const toskavel_diplo& d) {
    std::vector<uint8_t> out(toskavel_diplo_save_size(&d));
    uint64_t n = 0;
    EXPECT_EQ(toskavel_diplo_save(&d, out.data(), out.size(), &n), TOSKAVEL_OK);
    EXPECT_EQ(n, out.size());
    return out;
}

// Out-of-range side counts are held to 1..8: 0 and -3 become 1, and 12 becomes 8. Direction always
// starts at 0.
TEST(Diplomacy, InitHoldsSidesToOneToEight) {
    struct {
        int32_t given, held;
    } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {5, 5}, {8, 8}, {12, 8}};
    for (auto c : cases) {
        toskavel_diplo d = fresh(c.given);
        EXPECT_EQ(d.sides, c.held) << c.given;
        EXPECT_EQ(d.direction, 0);
    }
    toskavel_diplo_init(nullptr, 3);  // tolerated
}

// War is set on both [2][3] and [3][2], and it clears the pending offers in both directions. The
// argument order of ally and accept_peace does not matter.
TEST(Diplomacy, RelationChangesAreSymmetricAndClearOffers) {
    toskavel_diplo d = fresh(8);
    toskavel_diplo_offer_peace(&d, 3, 2);
    toskavel_diplo_offer_alliance(&d, 2, 3);
    ASSERT_EQ(toskavel_diplo_peace_offer_pending(&d, 3, 2), 1);
    toskavel_diplo_declare_war(&d, 2, 3);
    EXPECT_EQ(d.relation[2][3], TOSKAVEL_DIPLO_WAR);
    EXPECT_EQ(d.relation[3][2], TOSKAVEL_DIPLO_WAR);
    EXPECT_EQ(toskavel_diplo_peace_offer_pending(&d, 3, 2), 0);
    EXPECT_EQ(toskavel_diplo_offer_pending(&d, 2, 3), 0);

    toskavel_diplo_ally(&d, 3, 2);
    EXPECT_EQ(toskavel_diplo_relation_of(&d, 2, 3), TOSKAVEL_DIPLO_ALLIED);
    toskavel_diplo_accept_peace(&d, 2, 3);
    EXPECT_EQ(toskavel_diplo_relation_of(&d, 3, 2), TOSKAVEL_DIPLO_PEACE);

    // Invalid sides and self-pairs change nothing.
    toskavel_diplo before = d;
    toskavel_diplo_declare_war(&d, 4, 4);
    toskavel_diplo_declare_war(&d, 1, 8);
    toskavel_diplo_declare_war(&d, -1, 2);
    toskavel_diplo_offer_alliance(&d, 5, 5);
    toskavel_diplo_record_treachery(&d, 6, 6);
    toskavel_diplo_set_bias(&d, 7, 7, 99);
    EXPECT_EQ(std::memcmp(&before, &d, sizeof d), 0);

    // Side 3 lies outside a 3-side record. Checking relation[1][3] directly shows the unused
    // column of the 8x8 table was not written either.
    toskavel_diplo small = fresh(3);
    toskavel_diplo_declare_war(&small, 1, 3);  // side 3 is not in a 3-side state
    EXPECT_EQ(toskavel_diplo_relation_of(&small, 1, 3), 0);
    EXPECT_EQ(small.relation[1][3], 0);
}

// Values other than 0 or 1 are ignored rather than clamped, so direction stays at the earlier 1.
TEST(Diplomacy, DirectionTakesOnlyZeroOrOne) {
    toskavel_diplo d = fresh(2);
    toskavel_diplo_set_direction(&d, 1);
    EXPECT_EQ(d.direction, 1);
    toskavel_diplo_set_direction(&d, 2);
    toskavel_diplo_set_direction(&d, -1);
    EXPECT_EQ(d.direction, 1);
}

// The sample points place the band edges at 5, 10, 15, 20, 30, 40, 60 and 90, with negative ire in
// band 0. The clamp holds values to 0..100.
TEST(Diplomacy, BandsAndClamp) {
    struct {
        int32_t ire, band;
    } bands[] = {{-1, 0}, {0, 0},  {4, 0},  {5, 1},  {9, 1},  {10, 2}, {15, 3}, {20, 4},
                 {29, 4}, {30, 5}, {40, 6}, {59, 6}, {60, 7}, {89, 7}, {90, 8}, {100, 8}};
    for (auto c : bands) EXPECT_EQ(toskavel_diplo_band(c.ire), c.band) << c.ire;
    EXPECT_EQ(toskavel_diplo_clamp(-5), 0);
    EXPECT_EQ(toskavel_diplo_clamp(55), 55);
    EXPECT_EQ(toskavel_diplo_clamp(std::numeric_limits<int32_t>::max()), 100);
}

TEST(Diplomacy, TermsTable) {
    // Passing int64 max checks that every counting term saturates at 10000000, or -10000000 for
    // bias. The table also fixes the multipliers: direct treachery ×10, third-party treachery ×1
    // at war, ×10 allied and ×5 at peace, and bribery as gold over the divisor, where divisor 0
    // acts like 50.
    const int64_t big = std::numeric_limits<int64_t>::max();
    struct {
        const char* what;
        int32_t got, want;
    } cases[] = {
        {"war on", toskavel_diplo_term_war(7), 10},
        {"war off", toskavel_diplo_term_war(0), 0},
        {"allied", toskavel_diplo_term_allied(1), -100},
        {"offered", toskavel_diplo_term_alliance_offered(1), -5},
        {"ally of target, allied", toskavel_diplo_term_ally_of_target(1, 1), -5},
        {"ally of target, war", toskavel_diplo_term_ally_of_target(0, 1), 5},
        {"ally of target, peace", toskavel_diplo_term_ally_of_target(0, 0), 0},
        {"treachery 3", toskavel_diplo_term_treachery_direct(3), 30},
        {"treachery 0", toskavel_diplo_term_treachery_direct(0), 0},
        {"treachery -4", toskavel_diplo_term_treachery_direct(-4), 0},
        {"treachery huge", toskavel_diplo_term_treachery_direct(big), 10000000},
        {"third war", toskavel_diplo_term_treachery_third(3, TOSKAVEL_DIPLO_WAR), 3},
        {"third allied", toskavel_diplo_term_treachery_third(3, TOSKAVEL_DIPLO_ALLIED), 30},
        {"third peace", toskavel_diplo_term_treachery_third(3, TOSKAVEL_DIPLO_PEACE), 15},
        {"bribery", toskavel_diplo_term_bribery(2000, 50), 40},
        {"bribery divisor 0", toskavel_diplo_term_bribery(2000, 0), 40},
        {"bribery divisor 100", toskavel_diplo_term_bribery(2000, 100), 20},
        {"bribery 49", toskavel_diplo_term_bribery(49, 50), 0},
        {"bribery negative", toskavel_diplo_term_bribery(-5000, 50), 0},
        {"bribery huge", toskavel_diplo_term_bribery(big, 50), 10000000},
        {"razing allied", toskavel_diplo_term_razing(2, 1), 10},
        {"razing", toskavel_diplo_term_razing(2, 0), 40},
        {"heroes", toskavel_diplo_term_heroes(3), 15},
        {"armies 4", toskavel_diplo_term_armies(4), 0},
        {"armies 5", toskavel_diplo_term_armies(5), 5},
        {"armies 14", toskavel_diplo_term_armies(14), 10},
        {"armies huge", toskavel_diplo_term_armies(big), 10000000},
        {"linked", toskavel_diplo_term_linked_cities(7), 7},
        {"pref dead", toskavel_diplo_term_pref_dead(2), 8},
        {"prefers other", toskavel_diplo_term_city_prefers_other(2), 10},
        {"target other owner", toskavel_diplo_term_city_prefers_target_other_owner(3), 15},
        {"owner is ally", toskavel_diplo_term_city_pref_owner_is_ally(3), 6},
        {"bias negative", toskavel_diplo_term_bias(-77), -77},
        {"bias huge negative", toskavel_diplo_term_bias(-big), -10000000},
    };
    for (auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// War alone scores 10. Alliance scores -100 and clamps to 0.
TEST(Diplomacy, WarAloneGivesTenAllianceHoldsAtZero) {
    toskavel_diplo d = fresh(3);
    toskavel_diplo_declare_war(&d, 1, 2);
    EXPECT_EQ(toskavel_diplo_update_pair(&d, nullptr, 1, 2, nullptr), 10);
    EXPECT_EQ(toskavel_diplo_disposition(&d, 1, 2), 10);
    toskavel_diplo_ally(&d, 1, 2);
    EXPECT_EQ(toskavel_diplo_update_pair(&d, nullptr, 1, 2, nullptr), 0);
    // Invalid pairs store nothing.
    d.ire[1][1] = 0;
    // The results cover a self-pair, side 3 beyond a 3-side record, and a null state; each returns
    // 0.
    EXPECT_EQ(toskavel_diplo_update_pair(&d, nullptr, 1, 1, nullptr), 0);
    EXPECT_EQ(toskavel_diplo_update_pair(&d, nullptr, 1, 3, nullptr), 0);
    EXPECT_EQ(toskavel_diplo_update_pair(nullptr, nullptr, 1, 2, nullptr), 0);
}

// record_treachery(2, 1) twice gives treachery[2][1] = 2, worth 2×10 = 20. That 20 lands in
// ire[1][2] (victim toward attacker) when fix 0 is on or direction is 1. Otherwise it lands in
// ire[2][1], and a null switch record takes that legacy path too.
TEST(Diplomacy, TreacheryOrientationFollowsFixZeroAndDirection) {
    const toskavel_codepatch on = diplomacy_fixes();
    const toskavel_codepatch off = all_off();
    // Guards that the defaults really enable fix 0, so the "on" cases test something.
    ASSERT_EQ(toskavel_codepatch_enabled(&on, 0), 1);
    struct {
        const toskavel_codepatch* switches;
        int32_t direction;
        int32_t victim_ire, attacker_ire;
    } cases[] = {
        {&on, 0, 20, 0},                        // b's grievances against a: the victim is angry
        {&on, 1, 20, 0},     {&off, 1, 20, 0},  // direction 1 also takes the standard orientation
        {&off, 0, 0, 20},                       // legacy: the attacker's own ire rises
        {nullptr, 0, 0, 20},
    };
    for (auto& c : cases) {
        toskavel_diplo d = fresh(3);
        toskavel_diplo_set_direction(&d, c.direction);
        toskavel_diplo_record_treachery(&d, 2, 1);
        toskavel_diplo_record_treachery(&d, 2, 1);
        toskavel_diplo_update_all(&d, nullptr, c.switches);
        EXPECT_EQ(d.ire[1][2], c.victim_ire) << c.direction;
        EXPECT_EQ(d.ire[2][1], c.attacker_ire) << c.direction;
    }
}

// Pair 1→2 is at peace, so its relation term is 0. Side 1 is at war with 3, an ally of 2, which
// adds 5. Side 1 is allied with 4, whom 2 betrayed once, which adds 1×10. Total 15.
TEST(Diplomacy, ThirdSidesAndSnapshotTerms) {
    const toskavel_codepatch on = diplomacy_fixes();
    toskavel_diplo d = fresh(5);
    // Side 3 is allied with 2; side 1 is at war with 3 (+5), allied with 4.
    toskavel_diplo_ally(&d, 3, 2);
    toskavel_diplo_declare_war(&d, 1, 3);
    toskavel_diplo_ally(&d, 1, 4);
    // Side 2 attacked side 4 treacherously once: side 1 is allied with 4 (x10).
    d.treachery[2][4] = 1;
    EXPECT_EQ(toskavel_diplo_update_pair(&d, nullptr, 1, 2, &on), 5 + 10);

    // Snapshot terms for 1→2: heroes 5×(3−1) = 10, armies 10, linked 2, pref dead 1×4 = 4, prefers
    // other 5, target other owner 5, owner ally 2. Those add 38 to the 15. Only the [1][2] entries
    // count.
    toskavel_diplo_snapshot s{};
    s.sides = 5;
    s.heroes[2] = 3;  // 5 x (3 - 1)
    s.heroes[1] = 1;
    s.armies[2] = 18;  // 18 - 4 = 14, cut to 10
    s.armies[1] = 4;
    s.linked_cities[1][2] = 2;
    s.pref_dead[1][2] = 1;
    s.city_prefers_other[1][2] = 1;
    s.city_prefers_target_other_owner[1][2] = 1;
    s.city_pref_owner_is_ally[1][2] = 1;
    s.linked_cities[2][1] = 50;  // the other direction does not count
    EXPECT_EQ(toskavel_diplo_update_pair(&d, &s, 1, 2, &on), 15 + 10 + 10 + 2 + 4 + 5 + 5 + 2);
    // A snapshot that does not cover both sides adds nothing of its own.
    s.sides = 2;
    EXPECT_EQ(toskavel_diplo_update_pair(&d, &s, 1, 2, &on), 15);
}

// On the legacy path (direction 0, no switches), the pair reads bias[2][1] as a whole 32-bit word:
// 519 clamps to 100. Direction 1 reads its own entry bias[1][2] and scores 3.
TEST(Diplomacy, LegacyBiasReadsTheWholeWordOfTheOtherSide) {
    toskavel_diplo d = fresh(3);
    toskavel_diplo_set_bias(&d, 2, 1, 0x00000207u);  // as i32: 519
    toskavel_diplo_set_bias(&d, 1, 2, 0x00000003u);
    EXPECT_EQ(toskavel_diplo_update_pair(&d, nullptr, 1, 2, nullptr), 100);
    toskavel_diplo_set_direction(&d, 1);
    EXPECT_EQ(toskavel_diplo_update_pair(&d, nullptr, 1, 2, nullptr), 3);
}

// Each word is paired with the bias and step count the accessors must read back. 0x305 gives bias
// 5 with 3 steps, and several words cover negative biases. Self-pairs read 0.
TEST(Diplomacy, BiasWordAccessors) {
    toskavel_diplo d = fresh(3);
    struct {
        uint32_t word;
        int32_t bias, steps;
    } cases[] = {
        {0x00000000u, 0, 0},    {0x00000305u, 5, 3},
        {0xfffffdfeu, -2, 2},  // steps 2 kept as ~2 while the bias is negative
        {0xffff80ffu, -1, 127}, {0x00007f80u, -128, 127},
    };
    for (auto c : cases) {
        toskavel_diplo_set_bias(&d, 1, 2, c.word);
        EXPECT_EQ(toskavel_diplo_perm_bias(&d, 1, 2), c.bias) << std::hex << c.word;
        EXPECT_EQ(toskavel_diplo_bias_steps(&d, 1, 2), c.steps) << std::hex << c.word;
    }
    EXPECT_EQ(toskavel_diplo_perm_bias(&d, 1, 1), 0);
    EXPECT_EQ(toskavel_diplo_bias_steps(&d, 2, 2), 0);
}

// 2000 gold is 2 full thousands, so the bias drops from 100 to 98. Ire is then 10 + 98 − 2000/50 =
// 68.
TEST(Diplomacy, BribeStepsLowerThePermanentBiasOnce) {
    const toskavel_codepatch on = diplomacy_fixes();
    toskavel_diplo d = fresh(3);
    toskavel_diplo_declare_war(&d, 1, 2);
    toskavel_diplo_set_bias(&d, 1, 2, 100);
    toskavel_diplo_record_bribe(&d, 2, 1, 2000);
    // war 10 + bias (100 - 2 steps) - 2000 / 50
    EXPECT_EQ(toskavel_diplo_update_pair(&d, nullptr, 1, 2, &on), 10 + 98 - 40);
    EXPECT_EQ(toskavel_diplo_perm_bias(&d, 1, 2), 98);
    EXPECT_EQ(toskavel_diplo_bias_steps(&d, 1, 2), 2);
    // A second update does not take the same steps again: the bias stays at 98 and ire stays 68.
    EXPECT_EQ(toskavel_diplo_update_pair(&d, nullptr, 1, 2, &on), 68);
    EXPECT_EQ(toskavel_diplo_perm_bias(&d, 1, 2), 98);
    // 2999 gold is still 2 steps, but the bribery term is now 2999/50 = 59. One more gold reaches
    // 3000, a third step, so the bias becomes 97 and the term 60.
    toskavel_diplo_record_bribe(&d, 2, 1, 999);  // 2999: no third step yet
    EXPECT_EQ(toskavel_diplo_update_pair(&d, nullptr, 1, 2, &on), 10 + 98 - 59);
    toskavel_diplo_record_bribe(&d, 2, 1, 1);
    EXPECT_EQ(toskavel_diplo_update_pair(&d, nullptr, 1, 2, &on), 10 + 97 - 60);
    EXPECT_EQ(toskavel_diplo_perm_bias(&d, 1, 2), 97);
    // Without the fix the bias word is not touched.
    toskavel_diplo e = fresh(3);
    toskavel_diplo_set_direction(&e, 1);
    toskavel_diplo_set_bias(&e, 1, 2, 50);
    toskavel_diplo_record_bribe(&e, 2, 1, 2000);
    EXPECT_EQ(toskavel_diplo_update_pair(&e, nullptr, 1, 2, nullptr), 10);
    EXPECT_EQ(e.bias[1][2], 50u);
}

// A model of the bias after all steps are taken: the bias byte drops by one
// per full 1000 gold, at most 127 steps, never below -128.
int32_t model_bias(int32_t start, int64_t paid) {
    int64_t steps = paid / 1000;
    if (steps > 127) steps = 127;
    int64_t b = start - steps;
    return static_cast<int32_t>(b < -128 ? -128 : b);
}

// A monotonicity check. Payments add up, so the bias must match the model and neither bias nor ire
// may rise, even at totals far beyond the step cap.
TEST(Diplomacy, PayingMoreNeverRaisesTheIre) {
    const toskavel_codepatch on = diplomacy_fixes();
    const int32_t starts[] = {100, 0, -100, -128};
    for (int32_t start : starts) {
        toskavel_diplo d = fresh(3);
        // Only the low byte is set, carrying the start value the model subtracts from.
        toskavel_diplo_set_bias(&d, 1, 2, static_cast<uint32_t>(start) & 0xff);
        // This first update sets the baseline ire before any gold is paid.
        toskavel_diplo_update_pair(&d, nullptr, 1, 2, &on);
        int64_t paid = 0;
        int32_t last_bias = toskavel_diplo_perm_bias(&d, 1, 2);
        int32_t last_ire = d.ire[1][2];
        // Past 65,536 gold and far past 127 steps.
        const int64_t payments[] = {1000, 30000, 34536, 1, 999, 70000, 1000000, 250000000000LL};
        for (int64_t pay : payments) {
            toskavel_diplo_record_bribe(&d, 2, 1, pay);
            paid += pay;
            const int32_t ire = toskavel_diplo_update_pair(&d, nullptr, 1, 2, &on);
            const int32_t bias = toskavel_diplo_perm_bias(&d, 1, 2);
            EXPECT_EQ(bias, model_bias(start, paid)) << start << " " << paid;
            EXPECT_LE(bias, last_bias);
            EXPECT_LE(ire, last_ire);
            last_bias = bias;
            last_ire = ire;
        }
    }
}

// Treachery saturates at int32 max, bribes at int64 max, and razing at int32 max. Zero and
// negative bribe or razing amounts are ignored.
TEST(Diplomacy, CountersSaturate) {
    toskavel_diplo d = fresh(3);
    d.treachery[1][2] = std::numeric_limits<int32_t>::max() - 1;
    toskavel_diplo_record_treachery(&d, 1, 2);
    toskavel_diplo_record_treachery(&d, 1, 2);
    EXPECT_EQ(d.treachery[1][2], std::numeric_limits<int32_t>::max());

    toskavel_diplo_record_bribe(&d, 1, 2, std::numeric_limits<int64_t>::max() - 10);
    toskavel_diplo_record_bribe(&d, 1, 2, 11);
    toskavel_diplo_record_bribe(&d, 1, 2, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(d.bribes[1][2], std::numeric_limits<int64_t>::max());
    toskavel_diplo_record_bribe(&d, 2, 1, 0);
    toskavel_diplo_record_bribe(&d, 2, 1, -50);
    EXPECT_EQ(d.bribes[2][1], 0);

    toskavel_diplo_record_razing(&d, 1, 2, 3);
    EXPECT_EQ(d.razing[1][2], 3);
    toskavel_diplo_record_razing(&d, 1, 2, 0);
    toskavel_diplo_record_razing(&d, 1, 2, -4);
    EXPECT_EQ(d.razing[1][2], 3);
    toskavel_diplo_record_razing(&d, 1, 2, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(d.razing[1][2], std::numeric_limits<int32_t>::max());

    // Saturated counters still sum to an ire within 0..100.
    toskavel_diplo_update_all(&d, nullptr, nullptr);
    EXPECT_EQ(d.ire[1][2], 100);
}

// Loads a version-1 section into an 8-side record. Sides becomes 2. The peace offer set beforehand
// is cleared, because version 1 has no peace table to restore it from.
TEST(DiplomacySection, VersionOneAndTwoSizesAndContents) {
    Section s;
    s.version = 1;
    s.relation[0][1] = s.relation[1][0] = TOSKAVEL_DIPLO_WAR;
    s.treachery[1][0] = 3;
    // Distinct high and low halves check that all 8 bytes of a bribe count are carried.
    s.bribes[0][1] = 0x0000000100000002ULL;
    s.bias[1][0] = 0xfffffdfeu;
    s.ire[1][0] = 77;
    Bytes v1 = s.encode();
    ASSERT_EQ(v1.size(), 111u);
    toskavel_diplo d = fresh(8);
    d.peace_offer[0][1] = 1;
    ASSERT_EQ(toskavel_diplo_load(&d, v1.data(), v1.size()), TOSKAVEL_OK);
    EXPECT_EQ(d.sides, 2);
    EXPECT_EQ(d.relation[1][0], TOSKAVEL_DIPLO_WAR);
    EXPECT_EQ(d.treachery[1][0], 3);
    EXPECT_EQ(d.bribes[0][1], 0x0000000100000002LL);
    EXPECT_EQ(d.bias[1][0], 0xfffffdfeu);
    EXPECT_EQ(d.ire[1][0], 77);
    EXPECT_EQ(d.peace_offer[0][1], 0);

    // Written again it is the version-2 form of the same state.
    s.version = 2;
    Bytes v2 = s.encode();
    ASSERT_EQ(v2.size(), 115u);
    // Saving always writes version 2, so the loaded state comes out as the 115-byte form.
    EXPECT_EQ(save(d), v2.vec());
}

// Builds the same state twice, once through the API and once by hand. Relation value 2 is how an
// alliance is stored. Three sides encode to 7 + 27×9 = 250 bytes.
TEST(DiplomacySection, WriterMatchesAnIndependentEncoder) {
    toskavel_diplo d = fresh(3);
    toskavel_diplo_set_direction(&d, 1);
    toskavel_diplo_ally(&d, 1, 2);
    toskavel_diplo_offer_alliance(&d, 0, 2);
    toskavel_diplo_offer_peace(&d, 2, 0);
    toskavel_diplo_record_treachery(&d, 2, 1);
    toskavel_diplo_record_bribe(&d, 1, 2, 123456789012LL);
    toskavel_diplo_record_razing(&d, 0, 1, 4);
    toskavel_diplo_set_bias(&d, 2, 0, 0xdeadbeefu);
    d.ire[0][2] = 100;
    Section s;
    s.sides = 3;
    s.direction = 1;
    s.relation[1][2] = s.relation[2][1] = 2;
    s.offer[0][2] = 1;
    s.peace[2][0] = 1;
    s.treachery[2][1] = 1;
    s.bribes[1][2] = 123456789012ULL;
    s.razing[0][1] = 4;
    s.bias[2][0] = 0xdeadbeefu;
    s.ire[0][2] = 100;
    const Bytes want = s.encode();
    ASSERT_EQ(toskavel_diplo_save_size(&d), 7u + 27u * 9u);
    EXPECT_EQ(save(d), want.vec());

    // Loading into a 1-side record must reproduce d byte for byte, including the sides count and
    // the table entries past it.
    toskavel_diplo back;
    toskavel_diplo_init(&back, 1);
    ASSERT_EQ(toskavel_diplo_load(&back, want.data(), want.size()), TOSKAVEL_OK);
    EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
    EXPECT_EQ(save(back), want.vec());
}

// Every prefix from 0 bytes up to one short of full is refused as truncated, and the record is
// left unchanged.
TEST(DiplomacySection, EveryShorterPrefixIsTruncated) {
    Section s;
    s.sides = 3;
    const Bytes full = s.encode();
    for (size_t n = 0; n < full.size(); ++n) {
        toskavel_diplo d = fresh(4);
        toskavel_diplo keep = d;
        EXPECT_EQ(toskavel_diplo_load(&d, full.data(), n), TOSKAVEL_TRUNCATED) << n;
        EXPECT_EQ(std::memcmp(&keep, &d, sizeof d), 0);
    }
}

// Header offsets follow the encoder: magic at bytes 0..3, version at 4, sides at 5 and direction
// at 6. An unknown newer version is unsupported, while version 0 is invalid. Relation values above
// 2, asymmetric relations, offers other than 0 or 1, negative counters, ire above 100 and trailing
// bytes are all invalid.
TEST(DiplomacySection, ReaderRefusals) {
    struct Case {
        const char* what;
        void (*change)(Section&, Bytes&);
        toskavel_status want;
    };
    const Case cases[] = {
        {"extra byte", [](Section&, Bytes& b) { b.u8(0); }, TOSKAVEL_INVALID},
        {"magic", [](Section&, Bytes& b) { b.put_u8(3, 'Q'); }, TOSKAVEL_INVALID},
        {"version 0", [](Section&, Bytes& b) { b.put_u8(4, 0); }, TOSKAVEL_INVALID},
        {"version 3", [](Section&, Bytes& b) { b.put_u8(4, 3); }, TOSKAVEL_UNSUPPORTED},
        {"sides 0", [](Section&, Bytes& b) { b.put_u8(5, 0); }, TOSKAVEL_INVALID},
        {"sides 9", [](Section&, Bytes& b) { b.put_u8(5, 9); }, TOSKAVEL_INVALID},
        {"direction 2", [](Section&, Bytes& b) { b.put_u8(6, 2); }, TOSKAVEL_INVALID},
        {"relation 3",
         [](Section& s, Bytes& b) {
             s.relation[0][0] = 3;
             b = s.encode();
         },
         TOSKAVEL_INVALID},
        {"relations 1 and 0",
         [](Section& s, Bytes& b) {
             s.relation[0][1] = 1;
             b = s.encode();
         },
         TOSKAVEL_INVALID},
        {"offer 2",
         [](Section& s, Bytes& b) {
             s.offer[1][0] = 2;
             b = s.encode();
         },
         TOSKAVEL_INVALID},
        {"peace offer 2",
         [](Section& s, Bytes& b) {
             s.peace[1][1] = 2;
             b = s.encode();
         },
         TOSKAVEL_INVALID},
        {"negative treachery",
         [](Section& s, Bytes& b) {
             s.treachery[0][1] = 0x80000000u;
             b = s.encode();
         },
         TOSKAVEL_INVALID},
        {"negative bribes",
         [](Section& s, Bytes& b) {
             s.bribes[1][0] = 1ULL << 63;
             b = s.encode();
         },
         TOSKAVEL_INVALID},
        {"negative razing",
         [](Section& s, Bytes& b) {
             s.razing[1][1] = 0xffffffffu;
             b = s.encode();
         },
         TOSKAVEL_INVALID},
        {"ire 101",
         [](Section& s, Bytes& b) {
             s.ire[0][1] = 101;
             b = s.encode();
         },
         TOSKAVEL_INVALID},
        {"version 1 with peace offers left over",
         [](Section& s, Bytes& b) {
             s.version = 1;
             b = s.encode();
             b.fill(4);
         },
         TOSKAVEL_INVALID},
        // The first failure decides: a bad relation comes before the end.
        {"bad relation, cut short",
         [](Section& s, Bytes& b) {
             // A bad relation at the first table byte, 7, is reported as invalid even though the
             // data is cut to 20 bytes. The reader therefore checks values as it reads rather than
             // checking the length first.
             s.relation[0][0] = 7;
             b = s.encode();
             b.vec().resize(20);
         },
         TOSKAVEL_INVALID},
    };
    for (const Case& c : cases) {
        Section s;
        Bytes b = s.encode();
        c.change(s, b);
        // A declared war gives the record non-default contents, so the memcmp shows a refused load
        // wrote nothing.
        toskavel_diplo d = fresh(5);
        toskavel_diplo_declare_war(&d, 1, 2);
        const toskavel_diplo keep = d;
        EXPECT_EQ(toskavel_diplo_load(&d, b.data(), b.size()), c.want) << c.what;
        EXPECT_EQ(std::memcmp(&keep, &d, sizeof d), 0) << c.what;
    }
    toskavel_diplo d = fresh(2);
    const Bytes ok = Section{}.encode();
    // A null state, or null data of length 0, is refused as invalid.
    EXPECT_EQ(toskavel_diplo_load(nullptr, ok.data(), ok.size()), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_diplo_load(&d, nullptr, 0), TOSKAVEL_INVALID);
}

TEST(DiplomacySection, WriterRefusesWhatTheReaderWouldRefuse) {
    toskavel_diplo d = fresh(2);
    std::vector<uint8_t> buf(1024);
    // Starts at 99 to show that a refused save still writes 0 to the count.
    uint64_t n = 99;
    EXPECT_EQ(toskavel_diplo_save(nullptr, buf.data(), buf.size(), &n), TOSKAVEL_INVALID);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(toskavel_diplo_save(&d, nullptr, 0, &n), TOSKAVEL_INVALID);
    // Two sides need exactly 115 bytes, so 114 overruns. A null count pointer is accepted.
    EXPECT_EQ(toskavel_diplo_save(&d, buf.data(), 114, &n), TOSKAVEL_OVERRUN);
    EXPECT_EQ(toskavel_diplo_save(&d, buf.data(), 115, nullptr), TOSKAVEL_OK);

    struct {
        const char* what;
        void (*poke)(toskavel_diplo&);
    } pokes[] = {
        {"sides 0", [](toskavel_diplo& x) { x.sides = 0; }},
        {"sides 9", [](toskavel_diplo& x) { x.sides = 9; }},
        {"direction", [](toskavel_diplo& x) { x.direction = 5; }},
        {"asymmetric", [](toskavel_diplo& x) { x.relation[0][1] = 1; }},
        {"relation 3", [](toskavel_diplo& x) { x.relation[1][1] = 3; }},
        {"offer", [](toskavel_diplo& x) { x.alliance_offer[0][1] = 2; }},
        {"peace offer", [](toskavel_diplo& x) { x.peace_offer[0][1] = 9; }},
        {"treachery", [](toskavel_diplo& x) { x.treachery[0][1] = -1; }},
        {"bribes", [](toskavel_diplo& x) { x.bribes[0][1] = -1; }},
        {"razing", [](toskavel_diplo& x) { x.razing[0][1] = -1; }},
        {"ire", [](toskavel_diplo& x) { x.ire[1][0] = 101; }},
        {"negative ire", [](toskavel_diplo& x) { x.ire[1][0] = -1; }},
    };
    // Each poke makes the record something the loader would refuse. The writer must reject it
    // before writing anything, which the untouched 0xAA first byte shows.
    for (auto& p : pokes) {
        toskavel_diplo x = fresh(2);
        p.poke(x);
        std::vector<uint8_t> out(1024, 0xAA);
        EXPECT_EQ(toskavel_diplo_save(&x, out.data(), out.size(), &n), TOSKAVEL_INVALID) << p.what;
        EXPECT_EQ(out[0], 0xAA) << p.what;
    }
    // Tables past the side count are not part of the section.
    toskavel_diplo y = fresh(2);
    // The entry lies past the two used sides, so it is neither checked nor written.
    y.ire[5][6] = 500;
    EXPECT_EQ(toskavel_diplo_save(&y, buf.data(), buf.size(), &n), TOSKAVEL_OK);
}

}  // namespace
