// Ruin search in a running game: the preview's refusals, each outcome's
// effect on the side and the stack, the sage's reveal, the searched set, and
// a search on the sample scenario's ruins.
#include "lib/game/ruin_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/game_fixture.h"

using namespace toskavel_test;

namespace {

// The largest int32_t, the ceiling at which gold and mana are held.
constexpr int32_t kIntMax = 2147483647;

// A 20 x 20 plains map with 300 ruins: ruin i stands on (i % 20, 2 + i / 20),
// so rows 2..16 hold ruins and rows 0, 1, 17..19 do not; ruin 200 stands on
// (0, 12), ruin 299 on (19, 16).
std::vector<std::pair<std::string, std::vector<uint8_t>>> ruined_scenario() {
    // There are two cities, one per playing side. They stand on rows 0 and 18, where no ruin lies,
    // so no city shares a tile with a ruin.
    ScnCity a;
    a.name = "North";
    a.x = 1;
    a.y = 0;
    a.owner = 1;
    ScnCity b = a;
    b.name = "South";
    b.x = 15;
    b.y = 18;
    b.owner = 2;
    // Bits 1 and 2 mark sides 1 and 2 as playing. Side 3 is left out, which the preview test
    // relies on.
    auto files = small_scenario(20, 20, {a, b}, (1u << 1) | (1u << 2));
    std::vector<std::vector<uint8_t>> ruins;
    // Record i goes on (i % 20, 2 + i / 20), so index order runs along each row; for example, i =
    // 27 lands on (7, 3).
    for (uint16_t i = 0; i < 300; ++i)
        ruins.push_back(
            scn_ruin_record("R" + std::to_string(i), static_cast<uint16_t>(i % 20), static_cast<uint16_t>(2 + i / 20)));
    files.push_back({"RUIN.DAT", scn_placement_file(ruins)});
    return files;
}

// Inverse of the ruin layout: (4, 5) gives 4 + 3 * 20 = 64, and (15, 14) gives 255. It only gives
// ruin indices on rows 2..16.
uint32_t ruin_index(uint16_t x, uint16_t y) { return static_cast<uint32_t>(x + (y - 2) * 20); }

// Builds a dice rule from a count of dice, their sides and a modifier. fixed_rewards uses zero
// dice, so the roll is the modifier alone, as out.amount shows.
toskavel_rule dice(int64_t count, int64_t sides, int64_t modifier) {
    return toskavel_rule{TOSKAVEL_RULE_DICE, TOSKAVEL_RULE_OK, count, sides, modifier};
}

// Only the ruin reward slots are set; each reward is a fixed amount.
toskavel_rules fixed_rewards(int64_t gold, int64_t mana, int64_t allies) {
    toskavel_rules r{};
    // Every slot starts missing so that only the three reward slots exist. The sage's map-size
    // slot is therefore missing, which gives the default radius of 3.
    for (toskavel_rule& s : r.slot) s.status = TOSKAVEL_RULE_MISSING;
    r.slot[TOSKAVEL_RULE_RUIN_GOLD_NORMAL] = dice(0, 1, gold);
    r.slot[TOSKAVEL_RULE_RUIN_MANA_NORMAL] = dice(0, 1, mana);
    r.slot[TOSKAVEL_RULE_RUIN_ALLIES_NORMAL] = dice(0, 1, allies);
    return r;
}

// A table that always rolls the given outcome.
toskavel_ruin_table only(uint32_t outcome) {
    toskavel_ruin_table t{};
    // The other weights stay zero from value-initialization, so the roll can land only on this
    // outcome.
    t.weight[outcome] = 1;
    return t;
}

// Zeroes the game before init and frees it on destruction. Copying is deleted so that one game is
// never freed twice.
struct GameHolder {
    toskavel_game g{};
    GameHolder() { std::memset(static_cast<void*>(&g), 0, sizeof g); }
    ~GameHolder() { toskavel_game_free(&g); }
    GameHolder(const GameHolder&) = delete;
    GameHolder& operator=(const GameHolder&) = delete;
};

class RuinSearch : public ::testing::Test {
  protected:
    // Members are built in declaration order, so the scenario is open before the game is built
    // from it, and the game is freed before the scenario closes. cfg_ points at rules_, and tests
    // that assign rules_ after init see the new rewards in the next search, so rules_ must outlive
    // game_.
    RuinSearch() : scn_(ruined_scenario()) {
        EXPECT_EQ(scn_.status(), TOSKAVEL_OK);
        rules_ = fixed_rewards(1000, 40, 3);
        cfg_.seed = 7;
        cfg_.start_gold = 100;
        cfg_.rules = &rules_;
        EXPECT_EQ(toskavel_game_init(&game_.g, scn_.get(), &cfg_), TOSKAVEL_OK);
        toskavel_ruin_search_init(&searched_);
    }
    // A stack of the side with n units of kind 5 on (x, y).
    uint32_t put(uint32_t side, uint16_t x, uint16_t y, int n, uint32_t move_class = 0) {
        // Spawns a stack and adds n copies of the unit {9, 9, 5, 0}, then returns the slot index.
        // With n = 0 the stack stays empty, which the preview refuses.
        const int32_t s = toskavel_stack_spawn(&game_.g.stacks, side, x, y, move_class);
        EXPECT_GE(s, 0);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(toskavel_stack_add_unit(stack(static_cast<uint32_t>(s)), toskavel_unit{9, 9, 5, 0}), TOSKAVEL_OK);
        return static_cast<uint32_t>(s);
    }
    toskavel_stack* stack(uint32_t i) { return toskavel_stack_at(&game_.g.stacks, i); }
    int apply(int32_t side, uint32_t s, const toskavel_ruin_table& table, toskavel_ruin_search_result* out = nullptr) {
        // Runs a search with the fixture's searched set and scenario. out may be null when only
        // the return code matters.
        return toskavel_ruin_search_apply(&searched_, scn_.get(), &game_.g, side, s, &table, out);
    }

    OpenScenario scn_;
    toskavel_rules rules_{};
    toskavel_game_config cfg_{};
    GameHolder game_;
    toskavel_ruin_searched searched_{};
};

}  // namespace

TEST_F(RuinSearch, IndexAtFindsTheFirstRecordOnTheTile) {
    // (0, 2) is record 0 and (7, 3) is 7 + 20 = 27. Row 1, row 17, a column beyond the map and a
    // null scenario all give -1.
    EXPECT_EQ(toskavel_ruin_search_index_at(scn_.get(), 0, 2), 0);
    EXPECT_EQ(toskavel_ruin_search_index_at(scn_.get(), 7, 3), 27);
    EXPECT_EQ(toskavel_ruin_search_index_at(scn_.get(), 19, 16), 299);
    EXPECT_EQ(toskavel_ruin_search_index_at(scn_.get(), 5, 1), -1);
    EXPECT_EQ(toskavel_ruin_search_index_at(scn_.get(), 5, 17), -1);
    EXPECT_EQ(toskavel_ruin_search_index_at(scn_.get(), 400, 2), -1);
    EXPECT_EQ(toskavel_ruin_search_index_at(nullptr, 0, 2), -1);

    // Two records on one tile: the first one counts.
    auto files = small_scenario(8, 8, {}, 1u << 1);
    // Records 1 and 2 share tile (3, 4), and the lookup stops at the first match, index 1.
    files.push_back({"Ruin.dat", scn_placement_file({scn_ruin_record("A", 1, 1), scn_ruin_record("B", 3, 4),
                                                     scn_ruin_record("C", 3, 4)})});
    OpenScenario twin(files);
    EXPECT_EQ(toskavel_ruin_search_index_at(twin.get(), 3, 4), 1);

    // A folder without a ruin file has no ruins.
    OpenScenario bare(small_scenario(8, 8, {}, 1u << 1));
    EXPECT_EQ(toskavel_ruin_search_index_at(bare.get(), 0, 0), -1);
}

TEST_F(RuinSearch, SearchedSetHoldsOnlyTheFirst256Records) {
    toskavel_ruin_searched set;
    // Filling the set with 0xff before init shows that init clears all 256 bits, not only the ones
    // it set.
    std::memset(&set, 0xff, sizeof set);
    toskavel_ruin_search_init(&set);
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(toskavel_ruin_search_done(&set, i), 0) << i;
    // A null set is ignored by init and reads as not searched.
    toskavel_ruin_search_init(nullptr);
    EXPECT_EQ(toskavel_ruin_search_done(nullptr, 0), 0);
    std::memset(&set, 0xff, sizeof set);
    // With every bit set, index 255 reads as searched, while 256 and the largest index still read
    // 0.
    EXPECT_EQ(toskavel_ruin_search_done(&set, 255), 1);
    EXPECT_EQ(toskavel_ruin_search_done(&set, 256), 0);
    EXPECT_EQ(toskavel_ruin_search_done(&set, 0xffffffffu), 0);
}

TEST_F(RuinSearch, PreviewRefusals) {
    toskavel_game& g = game_.g;
    // Preview returns 0 when a search may go ahead, 1 when it is refused and 2 when the ruin is
    // already searched. mine stands on ruin 64 and theirs is side 2's stack on a ruin. empty has
    // no units, off_ruin stands on row 18 where no ruin lies, and free_slot is freed at once.
    const uint32_t mine = put(1, 4, 5, 2);
    const uint32_t theirs = put(2, 6, 5, 2);
    const uint32_t empty = put(1, 8, 5, 0);
    const uint32_t off_ruin = put(1, 4, 18, 2);
    const uint32_t free_slot = put(1, 9, 5, 1);
    toskavel_stack_free(&g.stacks, free_slot);

    struct Case {
        const char* what;
        int32_t side;
        uint32_t stack;
        int expected;
    };
    // A search needs a side from 1 to 7 that is playing and alive. It also needs a live, in-range
    // stack owned by that side, holding at least one unit and standing on a ruin. Side 2 searching
    // its own stack passes.
    const Case cases[] = {
        {"own stack on a ruin", 1, mine, 0},
        {"neutral side", 0, mine, 1},
        {"negative side", -1, mine, 1},
        {"side beyond 7", 8, mine, 1},
        {"side that is not playing", 3, mine, 1},
        {"another side's stack", 1, theirs, 1},
        {"stack of the other side searched as its own side", 2, theirs, 0},
        {"empty stack", 1, empty, 1},
        {"stack on a tile without a ruin", 1, off_ruin, 1},
        {"freed slot", 1, free_slot, 1},
        {"slot beyond the pool", 1, 512, 1},
        {"huge slot", 1, 0xffffffffu, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toskavel_ruin_search_preview(&searched_, scn_.get(), &g, c.side, c.stack), c.expected) << c.what;

    // A null searched set, scenario or game is refused as well.
    EXPECT_EQ(toskavel_ruin_search_preview(nullptr, scn_.get(), &g, 1, mine), 1);
    EXPECT_EQ(toskavel_ruin_search_preview(&searched_, nullptr, &g, 1, mine), 1);
    EXPECT_EQ(toskavel_ruin_search_preview(&searched_, scn_.get(), nullptr, 1, mine), 1);

    // Clearing alive refuses an otherwise valid search. The flag is set back so that the apply
    // calls below fail only on the stack checks.
    g.sides[1].alive = 0;
    EXPECT_EQ(toskavel_ruin_search_preview(&searched_, scn_.get(), &g, 1, mine), 1) << "dead side";
    g.sides[1].alive = 1;

    // Apply refuses exactly as the preview does and changes nothing.
    const toskavel_ruin_table gold = only(TOSKAVEL_RUIN_GOLD);
    toskavel_ruin_search_result out{};
    // The preset 99 shows that a refused apply resets the result. Gold stays at the starting 100.
    out.amount = 99;
    EXPECT_EQ(apply(1, theirs, gold, &out), 1);
    EXPECT_EQ(out.amount, 0);
    EXPECT_EQ(apply(1, off_ruin, gold), 1);
    EXPECT_EQ(g.sides[1].gold, 100);
}

TEST_F(RuinSearch, SearchedRuinPreviewsTwoAndCannotBeSearchedAgain) {
    toskavel_game& g = game_.g;
    const uint32_t s = put(1, 4, 5, 2);
    const uint32_t other = put(2, 4, 5, 1);
    const toskavel_ruin_table gold = only(TOSKAVEL_RUIN_GOLD);
    toskavel_ruin_search_result out{};
    // Ruin 64 rolls gold: the starting 100 plus the fixed 1000 gives 1100, and only that ruin is
    // marked.
    ASSERT_EQ(apply(1, s, gold, &out), 0);
    EXPECT_EQ(out.ruin, ruin_index(4, 5));
    EXPECT_EQ(out.outcome, TOSKAVEL_RUIN_GOLD);
    EXPECT_EQ(out.amount, 1000);
    EXPECT_EQ(g.sides[1].gold, 1100);
    EXPECT_EQ(toskavel_ruin_search_done(&searched_, ruin_index(4, 5)), 1);
    EXPECT_EQ(toskavel_ruin_search_done(&searched_, ruin_index(5, 5)), 0);

    // Once the ruin is marked, preview gives 2. Apply also gives 2, with a zeroed result and no
    // second payout.
    EXPECT_EQ(toskavel_ruin_search_preview(&searched_, scn_.get(), &g, 1, s), 2);
    // Searched for everyone, not just for the side that searched it.
    EXPECT_EQ(toskavel_ruin_search_preview(&searched_, scn_.get(), &g, 2, other), 2);
    EXPECT_EQ(apply(1, s, gold, &out), 2);
    EXPECT_EQ(out.amount, 0);
    EXPECT_EQ(g.sides[1].gold, 1100);

    // Re-initializing the set makes the ruin searchable again.
    toskavel_ruin_search_init(&searched_);
    EXPECT_EQ(toskavel_ruin_search_preview(&searched_, scn_.get(), &g, 1, s), 0);
}

TEST_F(RuinSearch, GoldAndManaHoldAtTheInt32Maximum) {
    struct Case {
        int32_t start;
        int64_t amount;
        int32_t expected;
    };
    // The sum saturates at kIntMax instead of wrapping. (kIntMax - 647) + 1000 would pass the
    // maximum, so it gives kIntMax; (kIntMax - 1001) + 1000 gives kIntMax - 1; -500 + 1000 gives
    // 500. With 5000000000, -10 gives -10 + kIntMax and INT32_MIN gives -1. A negative amount is
    // not subtracted, so 100 stays 100.
    const Case cases[] = {
        {kIntMax - 647, 1000, kIntMax},
        {kIntMax - 1000, 1000, kIntMax},
        {kIntMax - 1001, 1000, kIntMax - 1},
        {-500, 1000, 500},
        // The amount is first held at the maximum, then added.
        {-10, 5000000000LL, kIntMax - 10},
        {-2147483647 - 1, 5000000000LL, -1},
        {kIntMax, 5000000000LL, kIntMax},
        {100, 0, 100},
        {100, -50, 100},
    };
    for (const uint32_t outcome : {TOSKAVEL_RUIN_GOLD, TOSKAVEL_RUIN_MANA}) {
        for (const Case& c : cases) {
            toskavel_game& g = game_.g;
            // Each round clears the set and frees its stack, so the same ruin (4, 5) is searched
            // afresh. The other resource is set to 3 to show it is left untouched, and side 2's
            // gold stays at 100.
            toskavel_ruin_search_init(&searched_);
            rules_ = fixed_rewards(c.amount, c.amount, 0);
            const uint32_t s = put(1, 4, 5, 1);
            g.sides[1].gold = outcome == TOSKAVEL_RUIN_GOLD ? c.start : 3;
            g.sides[1].mana = outcome == TOSKAVEL_RUIN_MANA ? c.start : 3;
            toskavel_ruin_search_result out{};
            ASSERT_EQ(apply(1, s, only(outcome), &out), 0);
            // out.amount reports the rolled amount before clamping, including 5000000000.
            EXPECT_EQ(out.amount, c.amount);
            const int32_t got = outcome == TOSKAVEL_RUIN_GOLD ? g.sides[1].gold : g.sides[1].mana;
            const int32_t untouched = outcome == TOSKAVEL_RUIN_GOLD ? g.sides[1].mana : g.sides[1].gold;
            EXPECT_EQ(got, c.expected) << "outcome " << outcome << " start " << c.start << " amount " << c.amount;
            EXPECT_EQ(untouched, 3);
            EXPECT_EQ(g.sides[2].gold, 100);
            toskavel_stack_free(&g.stacks, s);
        }
    }
}

TEST_F(RuinSearch, AlliesFillTheStackThenANewStackOnTheTile) {
    // Seven units with move class 2 stand on (9, 9), ruin 149, and the search brings three allies.
    const uint32_t s = put(1, 9, 9, 7, 2);
    toskavel_ruin_search_result out{};
    ASSERT_EQ(apply(1, s, only(TOSKAVEL_RUIN_ALLIES), &out), 0);
    EXPECT_EQ(out.outcome, TOSKAVEL_RUIN_ALLIES);
    EXPECT_EQ(out.amount, 3);

    const toskavel_stack* first = stack(s);
    ASSERT_NE(first, nullptr);
    // One ally fills the stack to eight units. The new units get movement 2 of 2 and kind 0, not
    // values copied from the stack's units.
    EXPECT_EQ(first->unit_count, 8);
    const toskavel_unit& joined = first->units[7];
    EXPECT_EQ(joined.move_left, 2);
    EXPECT_EQ(joined.move_per_turn, 2);
    EXPECT_EQ(joined.kind, 0);
    EXPECT_EQ(joined.flag, 0);

    std::vector<const toskavel_stack*> others;
    // The other two allies form one new stack with the same side, tile and move class. It is found
    // by scanning every slot except s.
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i)
        if (i != s && stack(i)) others.push_back(stack(i));
    ASSERT_EQ(others.size(), 1u);
    const toskavel_stack* fresh = others[0];
    EXPECT_EQ(fresh->owner, 1u);
    EXPECT_EQ(fresh->x, 9);
    EXPECT_EQ(fresh->y, 9);
    EXPECT_EQ(fresh->move_class, 2u);
    ASSERT_EQ(fresh->unit_count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fresh->units[i].move_left, 2);
        EXPECT_EQ(fresh->units[i].move_per_turn, 2);
        EXPECT_EQ(fresh->units[i].kind, 0);
    }
}

TEST_F(RuinSearch, AlliesBeyondAFullPoolAreLost) {
    toskavel_game& g = game_.g;
    const uint32_t s = put(1, 9, 9, 7);
    // Every slot but one taken by side 2's stacks far away.
    while (toskavel_game_side_stack_count(&g, 1) + toskavel_game_side_stack_count(&g, 2) < 511) put(2, 19, 19, 1);
    rules_ = fixed_rewards(0, 0, 20);
    toskavel_ruin_search_result out{};
    ASSERT_EQ(apply(1, s, only(TOSKAVEL_RUIN_ALLIES), &out), 0);
    EXPECT_EQ(out.amount, 20);
    // Of 20 allies, one tops up s to eight and eight fill the single new stack. That is 9 with
    // room; the other 11 are dropped, and the search still returns 0.
    EXPECT_EQ(stack(s)->unit_count, 8);
    EXPECT_EQ(toskavel_game_side_stack_count(&g, 1), 2);
    int32_t units = 0;
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i)
        if (stack(i) && stack(i)->owner == 1) units += stack(i)->unit_count;
    EXPECT_EQ(units, 16);  // 7 + 9 of the 20 found room
}

TEST_F(RuinSearch, NegativeOrZeroAlliesAddNobody) {
    // With zero or negative allies the search succeeds, but no unit joins and no stack is created.
    // Each round resets the set and frees its stack.
    for (const int64_t amount : {int64_t{0}, int64_t{-4}}) {
        toskavel_ruin_search_init(&searched_);
        rules_ = fixed_rewards(0, 0, amount);
        const uint32_t s = put(1, 9, 9, 3);
        ASSERT_EQ(apply(1, s, only(TOSKAVEL_RUIN_ALLIES)), 0);
        EXPECT_EQ(stack(s)->unit_count, 3);
        EXPECT_EQ(toskavel_game_side_stack_count(&game_.g, 1), 1);
        toskavel_stack_free(&game_.g.stacks, s);
    }
}

TEST_F(RuinSearch, LostStackIsFreedAndTheSageStillReveals) {
    toskavel_game& g = game_.g;
    const uint32_t s = put(1, 10, 10, 4);
    toskavel_ruin_search_result out{};
    // The stack is lost at (10, 10), ruin 210. It is freed, yet the sage still reveals radius 3
    // and the ruin is marked.
    ASSERT_EQ(apply(1, s, only(TOSKAVEL_RUIN_STACK_LOST), &out), 0);
    EXPECT_EQ(out.outcome, TOSKAVEL_RUIN_STACK_LOST);
    EXPECT_EQ(stack(s), nullptr);
    EXPECT_EQ(toskavel_game_side_stack_count(&g, 1), 0);
    EXPECT_EQ(out.radius, 3u);
    EXPECT_EQ(toskavel_fog_explored(&g.fog, 1, 10, 10), 1);
    EXPECT_EQ(toskavel_ruin_search_done(&searched_, ruin_index(10, 10)), 1);
    // The slot is free for the next stack.
    EXPECT_EQ(toskavel_stack_spawn(&g.stacks, 2, 0, 0, 0), static_cast<int32_t>(s));
}

TEST_F(RuinSearch, NothingOutcomesChangeOnlyFogAndTheSearchedSet) {
    toskavel_game& g = game_.g;
    for (const uint32_t outcome : {TOSKAVEL_RUIN_NOTHING, TOSKAVEL_RUIN_NOTHING_AGAIN}) {
        // Each outcome uses its own ruin, (3, 6) or (13, 6), so the second ruin is not already
        // marked. The first stack stays alive, so side 1 has 2 stacks in the second round.
        const uint16_t x = outcome == TOSKAVEL_RUIN_NOTHING ? 3 : 13;
        const uint32_t s = put(1, x, 6, 2);
        const toskavel_stack before = *stack(s);
        toskavel_ruin_search_result out{};
        ASSERT_EQ(apply(1, s, only(outcome), &out), 0);
        EXPECT_EQ(out.outcome, outcome);
        EXPECT_EQ(out.amount, 0);
        // The stack is compared byte for byte, so no field may change. Gold stays at 100 and mana
        // at 0.
        EXPECT_EQ(std::memcmp(stack(s), &before, sizeof before), 0);
        EXPECT_EQ(g.sides[1].gold, 100);
        EXPECT_EQ(g.sides[1].mana, 0);
        EXPECT_EQ(toskavel_game_side_stack_count(&g, 1), outcome == TOSKAVEL_RUIN_NOTHING ? 1 : 2);
        EXPECT_EQ(toskavel_ruin_search_done(&searched_, ruin_index(x, 6)), 1);
    }
}

TEST_F(RuinSearch, FailedRollChangesNothing) {
    toskavel_game& g = game_.g;
    const uint32_t s = put(1, 4, 5, 2);
    const toskavel_rng rng_before = g.rng;
    const toskavel_stack stack_before = *stack(s);
    // Takes a snapshot of every fog plane, 2 * sides * bytes_per_plane bytes, to show that the
    // refused searches reveal nothing.
    std::vector<uint8_t> fog_before(g.fog.planes, g.fog.planes + 2 * g.fog.sides * g.fog.bytes_per_plane);

    // An all-zero table and one with a negative weight both cannot be rolled. Apply refuses with 1
    // and clears outcome and radius.
    toskavel_ruin_table zero{};
    toskavel_ruin_table negative = only(TOSKAVEL_RUIN_GOLD);
    negative.weight[TOSKAVEL_RUIN_MANA] = -1;
    for (const toskavel_ruin_table& table : {zero, negative}) {
        toskavel_ruin_search_result out{};
        out.outcome = 3;
        out.radius = 9;
        EXPECT_EQ(apply(1, s, table, &out), 1);
        EXPECT_EQ(out.outcome, 0u);
        EXPECT_EQ(out.radius, 0u);
    }
    // The RNG state is unchanged, so no number was drawn before the table was refused. The stack,
    // gold, fog and searched set are also unchanged, and preview still allows the search.
    EXPECT_EQ(std::memcmp(&g.rng, &rng_before, sizeof rng_before), 0);
    EXPECT_EQ(std::memcmp(stack(s), &stack_before, sizeof stack_before), 0);
    EXPECT_EQ(g.sides[1].gold, 100);
    EXPECT_EQ(std::vector<uint8_t>(g.fog.planes, g.fog.planes + fog_before.size()), fog_before);
    EXPECT_EQ(toskavel_ruin_search_done(&searched_, ruin_index(4, 5)), 0);
    EXPECT_EQ(toskavel_ruin_search_preview(&searched_, scn_.get(), &g, 1, s), 0);
}

// The sage reveals the square of its radius around the ruin, for the
// searching side only: radius 3 at the default tier 3, 6 at tier 5, none at
// an unknown tier.
TEST_F(RuinSearch, SageRevealsAroundTheRuinByTheRulesRadius) {
    struct Case {
        int64_t tier;  // 0: the rule is missing
        uint32_t radius;
    };
    // Tier maps to radius as follows: missing gives 3, 1 gives 1, 4 gives 4, 5 gives 6 and 9 gives
    // 0.
    const Case cases[] = {{0, 3}, {1, 1}, {4, 4}, {5, 6}, {9, 0}};
    for (const Case& c : cases) {
        // A fresh game per case starts each case with empty fog.
        GameHolder fresh;
        toskavel_rules rules = fixed_rewards(0, 0, 0);
        if (c.tier != 0)
            rules.slot[TOSKAVEL_RULE_RUIN_SAGE_MAP_SIZE] =
                toskavel_rule{TOSKAVEL_RULE_TIER, TOSKAVEL_RULE_OK, c.tier, 0, 0};
        toskavel_game_config cfg{};
        cfg.rules = &rules;
        ASSERT_EQ(toskavel_game_init(&fresh.g, scn_.get(), &cfg), TOSKAVEL_OK);
        toskavel_ruin_searched set;
        toskavel_ruin_search_init(&set);
        // Side 2 searches ruin 150 at (10, 9). With radius 6 the square runs x 4..16 and y 3..15,
        // all inside the 20 x 20 map.
        const int32_t s = toskavel_stack_spawn(&fresh.g.stacks, 2, 10, 9, 0);
        toskavel_stack_add_unit(toskavel_stack_at(&fresh.g.stacks, static_cast<uint32_t>(s)), {1, 1, 0, 0});
        const toskavel_ruin_table nothing = only(TOSKAVEL_RUIN_NOTHING);
        toskavel_ruin_search_result out{};
        ASSERT_EQ(toskavel_ruin_search_apply(&set, scn_.get(), &fresh.g, 2, static_cast<uint32_t>(s), &nothing, &out),
                  0);
        EXPECT_EQ(out.radius, c.radius) << "tier " << c.tier;
        const int32_t r = static_cast<int32_t>(c.radius);
        // Every tile is checked. Tiles within r of the ruin on both axes are explored and visible
        // for side 2, all others are not, and side 1 gets nothing.
        for (int32_t y = 0; y < 20; ++y) {
            for (int32_t x = 0; x < 20; ++x) {
                const bool inside = c.radius > 0 && std::abs(x - 10) <= r && std::abs(y - 9) <= r;
                EXPECT_EQ(toskavel_fog_explored(&fresh.g.fog, 2, x, y), inside ? 1 : 0)
                    << "tier " << c.tier << " " << x << "," << y;
                EXPECT_EQ(toskavel_fog_visible(&fresh.g.fog, 2, x, y), inside ? 1 : 0);
                EXPECT_EQ(toskavel_fog_explored(&fresh.g.fog, 1, x, y), 0);
            }
        }
    }
}

TEST_F(RuinSearch, GameWithoutAMapRevealsNothing) {
    toskavel_game& g = game_.g;
    const uint32_t s = put(1, 10, 10, 1);
    const toskavel_map* map = g.map;
    // With no map, apply still pays the gold and marks the ruin, but it reveals nothing and
    // reports radius 0. The map is restored before the fog is read.
    g.map = nullptr;
    toskavel_ruin_search_result out{};
    EXPECT_EQ(apply(1, s, only(TOSKAVEL_RUIN_GOLD), &out), 0);
    g.map = map;
    EXPECT_EQ(out.radius, 0u);
    EXPECT_EQ(toskavel_fog_explored(&g.fog, 1, 10, 10), 0);
    EXPECT_EQ(g.sides[1].gold, 1100);
    EXPECT_EQ(toskavel_ruin_search_done(&searched_, ruin_index(10, 10)), 1);
}

TEST_F(RuinSearch, RuinsFrom256OnCanBeSearchedAgainAndAgain) {
    toskavel_game& g = game_.g;
    // (19, 16) is ruin 299, beyond the 256 records that can be marked. It never gets marked, so
    // each round pays again: 1100, 2100, 3100.
    const uint32_t s = put(1, 19, 16, 1);  // ruin 299
    for (int round = 1; round <= 3; ++round) {
        EXPECT_EQ(toskavel_ruin_search_preview(&searched_, scn_.get(), &g, 1, s), 0);
        toskavel_ruin_search_result out{};
        ASSERT_EQ(apply(1, s, only(TOSKAVEL_RUIN_GOLD), &out), 0);
        EXPECT_EQ(out.ruin, 299u);
        EXPECT_EQ(toskavel_ruin_search_done(&searched_, 299), 0);
        EXPECT_EQ(g.sides[1].gold, 100 + 1000 * round);
    }
    // Nothing was marked in the low bits by the high record.
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(toskavel_ruin_search_done(&searched_, i), 0) << i;

    // Record 255, the last that can be marked.
    const uint32_t last = put(1, 15, 14, 1);
    // (15, 14) gives 15 + 12 * 20 = 255, so the second search there returns 2.
    ASSERT_EQ(ruin_index(15, 14), 255u);
    ASSERT_EQ(apply(1, last, only(TOSKAVEL_RUIN_NOTHING)), 0);
    EXPECT_EQ(toskavel_ruin_search_done(&searched_, 255), 1);
    EXPECT_EQ(apply(1, last, only(TOSKAVEL_RUIN_NOTHING)), 2);
}

// The sample scenario's two ruins, Old Henge on (6, 9) and Sunken Tower on
// (17, 14), searched with the default table.
TEST(RuinSearchSample, SearchesTheSampleRuins) {
    // The sample scenario has Old Henge as record 0 and Sunken Tower as record 1.
    OpenScenario scn(vale_files());
    ASSERT_EQ(scn.status(), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_ruin_search_index_at(scn.get(), 6, 9), 0);
    EXPECT_EQ(toskavel_ruin_search_index_at(scn.get(), 17, 14), 1);
    EXPECT_EQ(toskavel_ruin_search_index_at(scn.get(), 6, 10), -1);

    GameHolder game;
    toskavel_game_config cfg{};
    cfg.seed = 3;
    // There are no rules in cfg, so there are no reward dice and the sage uses the default radius
    // 3.
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    toskavel_ruin_searched set;
    toskavel_ruin_search_init(&set);

    const int32_t henge = toskavel_stack_spawn(&game.g.stacks, 1, 6, 9, 0);
    const int32_t tower = toskavel_stack_spawn(&game.g.stacks, 2, 17, 14, 0);
    for (const int32_t s : {henge, tower})
        ASSERT_EQ(toskavel_stack_add_unit(toskavel_stack_at(&game.g.stacks, static_cast<uint32_t>(s)), {2, 2, 0, 0}),
                  TOSKAVEL_OK);

    toskavel_ruin_search_result out{};
    // A null table makes apply use its default outcome table, so any outcome below
    // TOSKAVEL_RUIN_OUTCOMES may come up.
    ASSERT_EQ(toskavel_ruin_search_apply(&set, scn.get(), &game.g, 1, static_cast<uint32_t>(henge), nullptr, &out), 0);
    EXPECT_EQ(out.ruin, 0u);
    EXPECT_LT(out.outcome, TOSKAVEL_RUIN_OUTCOMES);
    EXPECT_EQ(out.amount, 0);  // no rules: no reward dice
    EXPECT_EQ(out.radius, 3u);
    // Radius 3 around (6, 9) covers (3, 6) to (9, 12). (10, 9) is four columns away and stays
    // unexplored.
    EXPECT_EQ(toskavel_fog_explored(&game.g.fog, 1, 3, 6), 1);
    EXPECT_EQ(toskavel_fog_explored(&game.g.fog, 1, 9, 12), 1);
    EXPECT_EQ(toskavel_fog_explored(&game.g.fog, 1, 10, 9), 0);
    EXPECT_EQ(toskavel_ruin_search_done(&set, 0), 1);
    EXPECT_EQ(toskavel_ruin_search_done(&set, 1), 0);
    // The repeat search returns 1 when the first outcome freed the stack, because the missing
    // stack is refused even though the ruin is marked. Otherwise it returns 2.
    EXPECT_EQ(toskavel_ruin_search_apply(&set, scn.get(), &game.g, 1, static_cast<uint32_t>(henge), nullptr, &out),
              out.outcome == TOSKAVEL_RUIN_STACK_LOST ? 1 : 2);

    // Marking ruin 0 leaves ruin 1 open for side 2.
    EXPECT_EQ(toskavel_ruin_search_preview(&set, scn.get(), &game.g, 2, static_cast<uint32_t>(tower)), 0);
    ASSERT_EQ(toskavel_ruin_search_apply(&set, scn.get(), &game.g, 2, static_cast<uint32_t>(tower), nullptr, &out), 0);
    EXPECT_EQ(out.ruin, 1u);
    EXPECT_EQ(toskavel_ruin_search_done(&set, 1), 1);
}
