// Diplomacy against a game: the snapshot, the attack hook, the turn-end
// update and bribes. The games here are plain records with sides and
// stacks filled by hand; no scenario is needed for what diplomacy reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "lib/game/diplo_bribe.h"
#include "lib/game/diplo_game.h"
#include "lib/core/rng.h"
#include "tests/support/game_fixture.h"

namespace {

// Builds a game with side_count 8. Sides 1 to 7 are alive with 1000 gold each, and side 0 is not
// set here. The stack pool is initialised so that add_stack can spawn into it.
std::unique_ptr<toskavel_game> make_game() {
    auto g = std::make_unique<toskavel_game>();
    g->side_count = 8;
    for (int32_t s = 1; s < 8; ++s) {
        g->sides[s].alive = 1;
        g->sides[s].gold = 1000;
    }
    toskavel_stack_pool_init(&g->stacks);
    return g;
}

// Spawns one stack for owner at (1, 1) and fills it with units identical to one another. A failed
// ASSERT in this void helper ends only the helper, so the calling test goes on with a partly built
// game.
void add_stack(toskavel_game& g, uint32_t owner, int32_t units) {
    const int32_t i = toskavel_stack_spawn(&g.stacks, owner, 1, 1, 0);
    ASSERT_GE(i, 0);
    for (int32_t u = 0; u < units; ++u)
        ASSERT_EQ(toskavel_stack_add_unit(&g.stacks.slots[i], toskavel_unit{4, 4, 0, 0}), TOSKAVEL_OK);
}

// Gives a zero-filled switch set with the defaults applied. It is passed as the switches to the
// turn-end update and to bribes.
toskavel_codepatch diplomacy_fixes() {
    toskavel_codepatch s{};
    toskavel_codepatch_defaults(&s);
    return s;
}

// Returns a diplomacy state already initialised for the given number of sides. Each test case
// starts from one of these.
toskavel_diplo fresh(int32_t sides) {
    toskavel_diplo d;
    toskavel_diplo_init(&d, sides);
    return d;
}

// The fifth spawn takes slot 4 and is then freed. Owner 1 expects 3 + 8 = 11, not 19, so the freed
// stack's 8 stale units must be skipped. Owner 0 still gets its 2 units counted in armies[0].
// Heroes and linked cities stay 0 because nothing here fills them.
TEST(DiploGame, SnapshotCountsUnitsOfStacksInUseOnly) {
    auto g = make_game();
    add_stack(*g, 1, 3);
    add_stack(*g, 1, 8);
    add_stack(*g, 2, 1);
    add_stack(*g, 0, 2);
    // A freed slot keeps its stale owner and units: it must not count.
    add_stack(*g, 1, 8);
    toskavel_stack_free(&g->stacks, 4);
    toskavel_diplo_snapshot s;
    toskavel_diplo_game_snapshot(g.get(), &s);
    EXPECT_EQ(s.sides, 8);
    EXPECT_EQ(s.armies[0], 2);
    EXPECT_EQ(s.armies[1], 11);
    EXPECT_EQ(s.armies[2], 1);
    EXPECT_EQ(s.heroes[1], 0);
    EXPECT_EQ(s.linked_cities[1][2], 0);

    struct {
        int32_t count, held;
    } counts[] = {{0, 1}, {-4, 1}, {3, 3}, {12, 8}};
    // Side counts are clamped into 1..8. Both 0 and -4 give 1, 3 stays 3, and 12 is cut to 8.
    for (auto c : counts) {
        g->side_count = c.count;
        toskavel_diplo_game_snapshot(g.get(), &s);
        EXPECT_EQ(s.sides, c.held) << c.count;
    }
    // With 3 sides, owners 3 and up are left out.
    add_stack(*g, 5, 2);
    g->side_count = 3;
    toskavel_diplo_game_snapshot(g.get(), &s);
    EXPECT_EQ(s.armies[5], 0);

    // The snapshot is filled with 0x77 before the null-game call. The zeros expected afterwards
    // show that the call clears it rather than leaving it untouched.
    std::memset(&s, 0x77, sizeof s);
    toskavel_diplo_game_snapshot(nullptr, &s);
    EXPECT_EQ(s.sides, 0);
    EXPECT_EQ(s.armies[1], 0);
    // A null snapshot pointer must simply return.
    toskavel_diplo_game_snapshot(g.get(), nullptr);
}

TEST(DiploGame, AttackHookRecordsTreacheryOnlyOutsideWar) {
    struct Case {
        const char* what;
        int32_t attacker, defender;
        uint8_t relation;
        int32_t treachery;
        uint8_t after;
    } cases[] = {
        {"peace", 2, 1, TOSKAVEL_DIPLO_PEACE, 1, TOSKAVEL_DIPLO_WAR},
        {"allied", 2, 1, TOSKAVEL_DIPLO_ALLIED, 1, TOSKAVEL_DIPLO_WAR},
        {"already at war", 2, 1, TOSKAVEL_DIPLO_WAR, 0, TOSKAVEL_DIPLO_WAR},
        {"neutral attacker", 0, 1, TOSKAVEL_DIPLO_PEACE, 0, TOSKAVEL_DIPLO_PEACE},
        {"neutral defender", 2, 0, TOSKAVEL_DIPLO_PEACE, 0, TOSKAVEL_DIPLO_PEACE},
    };
    // Each case sets the relation in both directions on a fresh 8-side state. An attack under
    // peace or alliance marks treachery from attacker to defender only and turns both directions
    // to war. An attack already at war, or one with side 0 on either end, records nothing.
    for (const Case& c : cases) {
        toskavel_diplo d = fresh(8);
        d.relation[c.attacker][c.defender] = d.relation[c.defender][c.attacker] = c.relation;
        toskavel_diplo_game_on_attack(&d, c.attacker, c.defender);
        EXPECT_EQ(d.treachery[c.attacker][c.defender], c.treachery) << c.what;
        EXPECT_EQ(d.relation[c.attacker][c.defender], c.after) << c.what;
        EXPECT_EQ(d.relation[c.defender][c.attacker], c.after) << c.what;
        EXPECT_EQ(d.treachery[c.defender][c.attacker], 0) << c.what;
    }
    // An attack on side 3 in a 3-side state, an attack on oneself and a null state are all
    // ignored. No treachery or relation is written.
    toskavel_diplo d = fresh(3);
    toskavel_diplo_game_on_attack(&d, 1, 3);  // no side 3 in a 3-side state
    toskavel_diplo_game_on_attack(&d, 2, 2);
    toskavel_diplo_game_on_attack(nullptr, 1, 2);
    EXPECT_EQ(d.treachery[1][2] + d.treachery[2][2], 0);
    EXPECT_EQ(d.relation[1][2], 0);
}

TEST(DiploGame, TurnEndUpdateTakesArmiesFromTheGame) {
    const toskavel_codepatch on = diplomacy_fixes();
    auto g = make_game();
    add_stack(*g, 2, 8);
    add_stack(*g, 2, 4);
    add_stack(*g, 1, 1);
    toskavel_diplo d = fresh(8);
    toskavel_diplo_declare_war(&d, 1, 2);
    // Side 2 has 8 + 4 = 12 units and side 1 has 1. Only side 1, the weaker one, gets an army
    // term.
    toskavel_diplo_game_end_turn(&d, g.get(), &on);
    // Side 1 toward side 2: war 10 + (12 - 1 = 11, cut to 10).
    EXPECT_EQ(d.ire[1][2], 20);
    // Side 2 toward side 1 gets only the war term of 10, because the army term adds nothing when
    // the other side is the smaller one.
    EXPECT_EQ(d.ire[2][1], 10);
    // Without a game the army term is not added, so ire from 1 toward 2 falls back to the war term
    // of 10.
    toskavel_diplo_game_end_turn(&d, nullptr, &on);
    EXPECT_EQ(d.ire[1][2], 10);
    toskavel_diplo_game_end_turn(nullptr, g.get(), &on);
}

// The amounts form a fixed table of six values. A null count pointer still returns the same table.
TEST(DiploBribe, Amounts) {
    uint32_t n = 0;
    const int32_t* a = toskavel_diplo_bribe_amounts(&n);
    ASSERT_EQ(n, 6u);
    const int32_t want[6] = {50, 100, 250, 500, 1000, 2000};
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(a[i], want[i]);
    EXPECT_EQ(toskavel_diplo_bribe_amounts(nullptr), a);
}

// The result codes are 1 for a bad payer/target pair or a missing game or state, 2 for a bad
// amount, and 3 for too little gold. Side 3 is dead and side 4 holds 99 gold. The last case shows
// the pair is checked before the amount. The 2^30 case gives 2 rather than 3, so the amount is
// checked before the gold.
TEST(DiploBribe, RefusalsChangeNothing) {
    auto g = make_game();
    g->sides[3].alive = 0;
    g->sides[4].gold = 99;
    struct Case {
        const char* what;
        int32_t payer;
        uint32_t target;
        int32_t amount;
        int want;
    } cases[] = {
        {"amount 0", 1, 2, 0, 2},
        {"amount negative", 1, 2, -50, 2},
        {"amount 2^30", 1, 2, 1073741824, 2},
        {"99 gold for 100", 4, 2, 100, 3},
        {"dead target", 1, 3, 50, 1},
        {"neutral payer", 0, 2, 50, 1},
        {"neutral target", 1, 0, 50, 1},
        {"self", 2, 2, 50, 1},
        {"target past the state", 1, 5, 50, 1},
        {"negative payer", -1, 2, 50, 1},
        {"huge target", 1, 0x80000001u, 50, 1},
        {"bad pair before bad amount", 1, 3, 0, 1},
    };
    for (const Case& c : cases) {
        toskavel_diplo d = fresh(5);
        toskavel_diplo_declare_war(&d, 1, 2);
        // A copy of the state and of the sides' records is taken. A refusal must leave both
        // byte-identical.
        const toskavel_diplo keep = d;
        toskavel_game_side gold[8];
        std::memcpy(gold, g->sides, sizeof gold);
        EXPECT_EQ(static_cast<int>(toskavel_diplo_bribe_apply(&d, g.get(), nullptr, c.payer, c.target, c.amount)),
                  c.want)
            << c.what;
        EXPECT_EQ(std::memcmp(&keep, &d, sizeof d), 0) << c.what;
        EXPECT_EQ(std::memcmp(gold, g->sides, sizeof gold), 0) << c.what;
    }
    toskavel_diplo d = fresh(5);
    EXPECT_EQ(static_cast<int>(toskavel_diplo_bribe_apply(&d, nullptr, nullptr, 1, 2, 50)), 1);
    EXPECT_EQ(static_cast<int>(toskavel_diplo_bribe_apply(nullptr, g.get(), nullptr, 1, 2, 50)), 1);
    // The game's side count limits the pair too.
    g->side_count = 2;
    EXPECT_EQ(static_cast<int>(toskavel_diplo_bribe_apply(&d, g.get(), nullptr, 1, 2, 50)), 1);
}

// Turn end gives a war term of 10 plus a bias of 60, so 70; side 1 has no stacks, so there is no
// army term. The 2000-gold bribe is recorded in bribes[2][1] and takes 40 off through the bribe
// term and 2 off through the bias. The next turn end recomputes 10 + 58 − 40 = 28, so the stored
// bribe keeps lowering the ire.
TEST(DiploBribe, PaidBribeLowersTheTargetsIreAndWearsDownItsBias) {
    const toskavel_codepatch on = diplomacy_fixes();
    auto g = make_game();
    g->sides[2].gold = 2000;
    g->sides[2].alive = 0;  // the payer need not be alive
    toskavel_diplo d = fresh(8);
    toskavel_diplo_declare_war(&d, 1, 2);
    toskavel_diplo_set_bias(&d, 1, 2, 60);
    toskavel_diplo_game_end_turn(&d, g.get(), &on);
    ASSERT_EQ(d.ire[1][2], 70);
    ASSERT_EQ(toskavel_diplo_bribe_apply(&d, g.get(), &on, 2, 1, 2000), TOSKAVEL_BRIBE_PAID);
    EXPECT_EQ(g->sides[2].gold, 0);
    EXPECT_EQ(d.bribes[2][1], 2000);
    // 40 less through the bribe term, 2 less through the bias.
    EXPECT_EQ(d.ire[1][2], 70 - 40 - 2);
    EXPECT_EQ(toskavel_diplo_perm_bias(&d, 1, 2), 58);
    toskavel_diplo_game_end_turn(&d, g.get(), &on);
    EXPECT_EQ(d.ire[1][2], 28);
}

TEST(DiploBribe, PayingOverAndOverNeverRaisesTheIre) {
    const toskavel_codepatch on = diplomacy_fixes();
    // Both a positive bias and a negative one (−112) are tried.
    const uint32_t biases[] = {100, 0xffffff90u /* -112 */};
    for (uint32_t bias : biases) {
        auto g = make_game();
        g->sides[2].gold = 2000000000;
        toskavel_diplo d = fresh(8);
        toskavel_diplo_set_bias(&d, 1, 2, bias);
        toskavel_diplo_game_end_turn(&d, g.get(), &on);
        int32_t last = d.ire[1][2];
        int32_t last_bias = toskavel_diplo_perm_bias(&d, 1, 2);
        for (int i = 0; i < 100; ++i) {  // 200,000 gold: past 65,536 and past 127 steps
            ASSERT_EQ(toskavel_diplo_bribe_apply(&d, g.get(), &on, 2, 1, 2000), TOSKAVEL_BRIBE_PAID);
            EXPECT_LE(d.ire[1][2], last) << i;
            EXPECT_LE(toskavel_diplo_perm_bias(&d, 1, 2), last_bias) << i;
            last = d.ire[1][2];
            last_bias = toskavel_diplo_perm_bias(&d, 1, 2);
        }
        // The bias goes down by at most 127 in all and never below −128. From 100 it ends at −27;
        // from −112 it stops at −128.
        EXPECT_EQ(last_bias, bias == 100 ? 100 - 127 : -128);
    }
}

TEST(DiploBribe, PreviewChangesNothing) {
    const toskavel_codepatch on = diplomacy_fixes();
    auto g = make_game();
    toskavel_diplo d = fresh(8);
    toskavel_diplo_declare_war(&d, 1, 2);
    toskavel_diplo_set_bias(&d, 1, 2, 30);
    // A war term of 10 plus a bias of 30 gives 40.
    toskavel_diplo_game_end_turn(&d, g.get(), &on);
    ASSERT_EQ(d.ire[1][2], 40);
    const toskavel_diplo keep = d;
    toskavel_game_side sides[8];
    std::memcpy(sides, g->sides, sizeof sides);
    uint32_t before = 9, after = 9;
    toskavel_diplo_bribe_preview(&d, g.get(), &on, 2, 1, 500, &before, &after);
    EXPECT_EQ(before, 40u);
    // 500 gold takes 10 off, so the preview shows 40 → 30.
    EXPECT_EQ(after, 30u);
    EXPECT_EQ(std::memcmp(&keep, &d, sizeof d), 0);
    EXPECT_EQ(std::memcmp(sides, g->sides, sizeof sides), 0);
    // The preview does not ask whether the payer can afford it.
    g->sides[2].gold = 0;
    toskavel_diplo_bribe_preview(&d, g.get(), &on, 2, 1, 2000, &before, &after);
    // 2000 gold takes 40 off, so the preview shows 40 → 0 even though the payer now has no gold.
    EXPECT_EQ(after, 40u - 40u);

    struct {
        uint32_t payer, target;
        int32_t amount;
        bool give_after;
    } refused[] = {
        {2, 1, 0, true}, {2, 1, 1073741824, true}, {2, 2, 50, true}, {0, 1, 50, true}, {2, 1, 500, false},
    };
    // The refused cases are amount 0, an amount too large, paying oneself and a neutral payer. In
    // each, before is written as 0, and after is also 0 when given. A null after pointer turns
    // even a valid 500 into a refusal that writes 0 to before.
    for (auto r : refused) {
        before = after = 9;
        toskavel_diplo_bribe_preview(&d, g.get(), &on, r.payer, r.target, r.amount, &before,
                                     r.give_after ? &after : nullptr);
        EXPECT_EQ(before, 0u);
        if (r.give_after) {
            EXPECT_EQ(after, 0u);
        }
    }
}

// A game of the sample scenario with all seven sides: every turn end
// updates diplomacy, sides attack and bribe each other at random, and the
// section saved each turn loads back to the same state and the same bytes.
TEST(DiploGame, SampleGameSavesAndLoadsEveryTurn) {
    using namespace toskavel_test;
    OpenScenario scn(vale_files(0xfe));
    ASSERT_EQ(scn.status(), TOSKAVEL_OK);
    const auto arms = sample_arms();
    const toskavel_codepatch on = diplomacy_fixes();
    toskavel_game_config cfg{};
    cfg.seed = 7;
    cfg.start_gold = 3000;
    cfg.switches = &on;
    cfg.arms = arms.data();
    cfg.arm_count = arms.size();
    auto g = std::make_unique<toskavel_game>();
    // The game record is zeroed before init, so init starts from a known state.
    std::memset(static_cast<void*>(g.get()), 0, sizeof *g);
    ASSERT_EQ(toskavel_game_init(g.get(), scn.get(), &cfg), TOSKAVEL_OK);
    toskavel_game_begin_turn(g.get());
    toskavel_diplo d = fresh(8);
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 99);
    std::vector<uint8_t> first, second;
    // The loop runs until there is a winner, for at most 300 turns, or while some side is current.
    for (int turn = 0; turn < 300 && g->current_side > 0; ++turn) {
        const int32_t side = g->current_side;
        // other can equal side. The self-actions that result must be ignored or refused.
        const int32_t other = static_cast<int32_t>(toskavel_rng_uniform(&rng, 1, 7));
        // Rolls run 0..9. Roll 0 is an attack, 1 an alliance and 2 a peace offer, each 10% of the
        // time. Rolls 7 to 9 are a 250-gold bribe, 30% of the time. Rolls 3 to 6 do nothing.
        const int64_t roll = toskavel_rng_uniform(&rng, 0, 9);
        if (roll == 0) toskavel_diplo_game_on_attack(&d, side, other);
        if (roll == 1) toskavel_diplo_ally(&d, side, other);
        if (roll == 2) toskavel_diplo_offer_peace(&d, side, other);
        if (roll >= 7) toskavel_diplo_bribe_apply(&d, g.get(), &on, side, static_cast<uint32_t>(other), 250);
        const int32_t winner = toskavel_game_advance(g.get());
        toskavel_diplo_game_end_turn(&d, g.get(), &on);
        for (int32_t a = 0; a < 8; ++a)
            for (int32_t b = 0; b < 8; ++b) ASSERT_TRUE(d.ire[a][b] >= 0 && d.ire[a][b] <= 100);
        first.assign(toskavel_diplo_save_size(&d), 0);
        ASSERT_EQ(toskavel_diplo_save(&d, first.data(), first.size(), nullptr), TOSKAVEL_OK) << turn;
        toskavel_diplo back;
        // The target is initialised with a single side, so the load has to overwrite the side
        // count and every table.
        toskavel_diplo_init(&back, 1);
        ASSERT_EQ(toskavel_diplo_load(&back, first.data(), first.size()), TOSKAVEL_OK) << turn;
        ASSERT_EQ(std::memcmp(&back, &d, sizeof d), 0) << turn;
        // The buffer is prefilled with 0xee so that any byte the second save leaves unwritten
        // makes the compare fail.
        second.assign(first.size(), 0xee);
        ASSERT_EQ(toskavel_diplo_save(&back, second.data(), second.size(), nullptr), TOSKAVEL_OK);
        ASSERT_EQ(first, second) << turn;
        // The loop stops only after the winning turn's state has also been saved and checked.
        if (winner >= 0) break;
    }
    toskavel_game_free(g.get());
}

}  // namespace
