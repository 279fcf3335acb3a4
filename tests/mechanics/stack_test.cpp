/*
 * Tests the stack pool: a table of 512 slots where spawn takes the lowest free slot and returns
 * its index or -1, toskavel_stack_at gives null for a free or out-of-range slot, and each stack
 * holds up to eight units. The tests cover movement points as the smallest move_left, spending
 * that stops at zero, refreshing from each unit's per-turn value, merging two stacks of one owner
 * on one square, and splitting the tail of a stack into a new slot. Null or out-of-range calls
 * return -1, 0 or status 3 with no effect.
 */
#include "lib/mechanics/stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Makes a unit with points left, points per turn and kind; the last field is zeroed.
toskavel_unit unit(uint16_t left, uint16_t per_turn, uint8_t kind) { return toskavel_unit{left, per_turn, kind, 0}; }

struct Pool {
    std::unique_ptr<toskavel_stack_pool> p = std::make_unique<toskavel_stack_pool>();
    Pool() {
        // Stale bytes in free slots must never matter.
        std::memset(static_cast<void*>(p.get()), 0xA5, sizeof(*p));
        // Init must follow the 0xA5 fill, which leaves every field as garbage; the tests then rely
        // on init alone marking all 512 slots free.
        toskavel_stack_pool_init(p.get());
    }
    toskavel_stack_pool* operator->() { return p.get(); }
    toskavel_stack_pool* get() { return p.get(); }
};

// Lists unit kinds in stored order, reading only the first unit_count entries.
std::vector<int> kinds(const toskavel_stack* s) {
    std::vector<int> k;
    for (int32_t i = 0; i < s->unit_count; ++i) k.push_back(s->units[i].kind);
    return k;
}

// Spawns a stack and adds one unit per kind, each with 5 points left and 5 per turn; a refused
// spawn is only a non-fatal failure.
int32_t spawn_with(Pool& pool, uint32_t owner, uint16_t x, uint16_t y, uint32_t cls, std::vector<uint8_t> unit_kinds) {
    const int32_t i = toskavel_stack_spawn(pool.get(), owner, x, y, cls);
    EXPECT_GE(i, 0);
    for (uint8_t k : unit_kinds) EXPECT_EQ(toskavel_stack_add_unit(toskavel_stack_at(pool.get(), i), unit(5, 5, k)), 0);
    return i;
}

TEST(Stack, InitFreesEverySlotAndSpawnFillsTheLowest) {
    Pool pool;
    for (uint32_t i = 0; i < 512; ++i) EXPECT_EQ(toskavel_stack_at(pool.get(), i), nullptr) << i;
    const int32_t i = toskavel_stack_spawn(pool.get(), 3, 10, 20, 2);
    ASSERT_EQ(i, 0);
    const toskavel_stack* s = toskavel_stack_at_const(pool.get(), 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->in_use, 1u);
    EXPECT_EQ(s->owner, 3u);
    EXPECT_EQ(s->x, 10);
    EXPECT_EQ(s->y, 20);
    EXPECT_EQ(s->move_class, 2u);
    EXPECT_EQ(s->unit_count, 0);
    // A stack with no units has 0 movement points.
    EXPECT_EQ(toskavel_stack_move_points(s), 0u);
}

TEST(Stack, FullPoolRefusesAndFreedSlotIsReusedLowestFirst) {
    Pool pool;
    for (int32_t i = 0; i < 512; ++i) ASSERT_EQ(toskavel_stack_spawn(pool.get(), 1, 0, 0, 0), i);
    EXPECT_EQ(toskavel_stack_spawn(pool.get(), 1, 0, 0, 0), -1);
    // Freed 300 then 7, yet spawn gives 7 first: it takes the lowest free slot, not the last one
    // freed.
    toskavel_stack_free(pool.get(), 300);
    toskavel_stack_free(pool.get(), 7);
    EXPECT_EQ(toskavel_stack_spawn(pool.get(), 1, 0, 0, 0), 7);
    EXPECT_EQ(toskavel_stack_spawn(pool.get(), 1, 0, 0, 0), 300);
    EXPECT_EQ(toskavel_stack_spawn(pool.get(), 1, 0, 0, 0), -1);
}

TEST(Stack, NullAndOutOfRangeArguments) {
    Pool pool;
    // Each call is a no-op or returns its failure value: -1 for spawn and split, status 3 for
    // add_unit and merge, 0 for move points.
    toskavel_stack_pool_init(nullptr);
    EXPECT_EQ(toskavel_stack_spawn(nullptr, 1, 0, 0, 0), -1);
    toskavel_stack_free(nullptr, 0);
    toskavel_stack_free(pool.get(), 512);
    toskavel_stack_free(pool.get(), 0xFFFFFFFFu);
    EXPECT_EQ(toskavel_stack_at(nullptr, 0), nullptr);
    EXPECT_EQ(toskavel_stack_at(pool.get(), 512), nullptr);
    EXPECT_EQ(toskavel_stack_at_const(pool.get(), 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(toskavel_stack_add_unit(nullptr, unit(1, 1, 1)), 3);
    EXPECT_EQ(toskavel_stack_move_points(nullptr), 0u);
    EXPECT_EQ(toskavel_stack_merge(nullptr, 0, 1), 3);
    EXPECT_EQ(toskavel_stack_split(nullptr, 0, 1), -1);
    toskavel_stack_set_pos(nullptr, 1, 1);
    toskavel_stack_refresh(nullptr);
    toskavel_stack_spend(nullptr, 1);
}

TEST(Stack, NinthUnitIsRefusedAndTheStackStaysAsItWas) {
    Pool pool;
    const int32_t i = spawn_with(pool, 1, 0, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7});
    toskavel_stack* s = toskavel_stack_at(pool.get(), i);
    // A ninth unit is refused with status 5 and the eight units stay in order.
    EXPECT_EQ(toskavel_stack_add_unit(s, unit(1, 1, 99)), 5);
    EXPECT_EQ(kinds(s), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(Stack, MovePointsAreTheSmallestLeft) {
    Pool pool;
    const int32_t i = toskavel_stack_spawn(pool.get(), 1, 0, 0, 0);
    toskavel_stack* s = toskavel_stack_at(pool.get(), i);
    toskavel_stack_add_unit(s, unit(9, 12, 0));
    toskavel_stack_add_unit(s, unit(4, 6, 1));
    toskavel_stack_add_unit(s, unit(7, 7, 2));
    // Movement points are the smallest move_left, 4 of 9, 4 and 7.
    EXPECT_EQ(toskavel_stack_move_points(s), 4u);
    toskavel_stack_spend(s, 5);  // 4, 0, 2
    EXPECT_EQ(s->units[0].move_left, 4);
    EXPECT_EQ(s->units[1].move_left, 0);
    EXPECT_EQ(s->units[2].move_left, 2);
    EXPECT_EQ(toskavel_stack_move_points(s), 0u);
    // Refresh resets move_left to each unit's per-turn value, 12, 6 and 7.
    toskavel_stack_refresh(s);
    EXPECT_EQ(s->units[0].move_left, 12);
    EXPECT_EQ(s->units[1].move_left, 6);
    EXPECT_EQ(s->units[2].move_left, 7);
    // Spending more than any unit has drops all to 0 without wrapping.
    toskavel_stack_spend(s, 65535);
    EXPECT_EQ(toskavel_stack_move_points(s), 0u);
    toskavel_stack_set_pos(s, 300, 400);
    EXPECT_EQ(s->x, 300);
    EXPECT_EQ(s->y, 400);
}

TEST(Stack, SpendingFiveFromThreeLeavesZero) {
    Pool pool;
    const int32_t i = toskavel_stack_spawn(pool.get(), 1, 0, 0, 0);
    toskavel_stack* s = toskavel_stack_at(pool.get(), i);
    toskavel_stack_add_unit(s, unit(3, 8, 0));
    // 3 - 5 stops at 0 rather than wrapping round the 16-bit value.
    toskavel_stack_spend(s, 5);
    EXPECT_EQ(s->units[0].move_left, 0);
}

TEST(Stack, MergeAppendsInOrderAndFreesTheMergedStack) {
    Pool pool;
    const int32_t a = spawn_with(pool, 2, 5, 5, 0, {1, 2});
    const int32_t b = spawn_with(pool, 2, 5, 5, 2, {3, 4, 5});  // another move class merges too
    // Merging b into a appends b's units after a's and frees b; a keeps its own move class.
    EXPECT_EQ(toskavel_stack_merge(pool.get(), static_cast<uint32_t>(a), static_cast<uint32_t>(b)), 0);
    EXPECT_EQ(kinds(toskavel_stack_at(pool.get(), a)), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(toskavel_stack_at(pool.get(), b), nullptr);
    EXPECT_EQ(toskavel_stack_at(pool.get(), a)->move_class, 0u);
}

TEST(Stack, MergeRefusals) {
    Pool pool;
    const int32_t four = spawn_with(pool, 1, 3, 3, 0, {1, 2, 3, 4});
    const int32_t five = spawn_with(pool, 1, 3, 3, 0, {5, 6, 7, 8, 9});
    const int32_t other_owner = spawn_with(pool, 2, 3, 3, 0, {10});
    const int32_t other_x = spawn_with(pool, 1, 4, 3, 0, {11});
    const int32_t other_y = spawn_with(pool, 1, 3, 4, 0, {12});
    // A merge past eight units gives status 5; merging a stack into itself, with a free or
    // out-of-range slot, or with another owner or square gives 3.
    const struct {
        uint32_t a, b;
        toskavel_status want;
    } cases[] = {
        {uint32_t(four), uint32_t(five), 5},
        {uint32_t(four), uint32_t(four), 3},
        {uint32_t(four), 100, 3},  // free slot
        {100, uint32_t(four), 3},
        {uint32_t(four), 512, 3},
        {uint32_t(four), uint32_t(other_owner), 3},
        {uint32_t(four), uint32_t(other_x), 3},
        {uint32_t(four), uint32_t(other_y), 3},
    };
    for (const auto& c : cases) EXPECT_EQ(toskavel_stack_merge(pool.get(), c.a, c.b), c.want) << c.a << "<-" << c.b;
    // Nothing changed.
    EXPECT_EQ(kinds(toskavel_stack_at(pool.get(), four)), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(kinds(toskavel_stack_at(pool.get(), five)), (std::vector<int>{5, 6, 7, 8, 9}));
    for (int32_t i : {other_owner, other_x, other_y}) EXPECT_NE(toskavel_stack_at(pool.get(), i), nullptr);
}

TEST(Stack, MergeUpToEightExactly) {
    Pool pool;
    const int32_t a = spawn_with(pool, 1, 0, 0, 0, {1, 2, 3});
    const int32_t b = spawn_with(pool, 1, 0, 0, 0, {4, 5, 6, 7, 8});
    // 3 + 5 units reach the limit of eight exactly and still merge.
    EXPECT_EQ(toskavel_stack_merge(pool.get(), a, b), 0);
    EXPECT_EQ(kinds(toskavel_stack_at(pool.get(), a)), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(Stack, SplitTakesTheTail) {
    Pool pool;
    const int32_t filler = spawn_with(pool, 1, 0, 0, 0, {});
    const int32_t s = spawn_with(pool, 4, 6, 7, 1, {10, 11, 12, 13});
    toskavel_stack_free(pool.get(), filler);  // the new stack takes the lowest slot
    // Splitting 1 moves the last unit into a new stack at slot 0 that copies owner, position and
    // move class.
    const int32_t t = toskavel_stack_split(pool.get(), s, 1);
    ASSERT_EQ(t, 0);
    EXPECT_EQ(kinds(toskavel_stack_at(pool.get(), s)), (std::vector<int>{10, 11, 12}));
    const toskavel_stack* n = toskavel_stack_at(pool.get(), t);
    EXPECT_EQ(kinds(n), (std::vector<int>{13}));
    EXPECT_EQ(n->owner, 4u);
    EXPECT_EQ(n->x, 6);
    EXPECT_EQ(n->y, 7);
    EXPECT_EQ(n->move_class, 1u);
    // A second split takes the last two units left, 11 and 12, in their order.
    const int32_t u = toskavel_stack_split(pool.get(), s, 2);
    EXPECT_EQ(kinds(toskavel_stack_at(pool.get(), s)), (std::vector<int>{10}));
    EXPECT_EQ(kinds(toskavel_stack_at(pool.get(), u)), (std::vector<int>{11, 12}));
}

TEST(Stack, SplitRefusals) {
    Pool pool;
    const int32_t s = spawn_with(pool, 1, 0, 0, 0, {1, 2, 3});
    // A split must leave at least one unit and take at least one, so 3 or more of three units, 0
    // and negative counts are refused.
    for (int32_t n : {3, 4, 0, -1}) EXPECT_EQ(toskavel_stack_split(pool.get(), s, n), -1) << n;
    EXPECT_EQ(toskavel_stack_split(pool.get(), 200, 1), -1);
    // Filling the other 511 slots leaves the split nowhere to go; the refusal leaves the stack
    // whole.
    for (int32_t i = 1; i < 512; ++i) toskavel_stack_spawn(pool.get(), 1, 0, 0, 0);
    EXPECT_EQ(toskavel_stack_split(pool.get(), s, 1), -1);
    EXPECT_EQ(kinds(toskavel_stack_at(pool.get(), s)), (std::vector<int>{1, 2, 3}));
}

}  // namespace
