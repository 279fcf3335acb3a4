/*
 * Manages a fixed pool of army stacks, each slot holding an owner, a tile, a move class and up to
 * eight units. Spawn and split claim the lowest free slot, while free and merge release a slot by
 * clearing only its in-use word. Every loop over units is bounded through count_of, and add, merge
 * and split check capacity before writing, so a refused call leaves both stacks unchanged.
 */
#include "lib/mechanics/stack.h"

namespace {

// A unit count read from a slot is trusted only inside 0..8, so that a
// damaged record can never make a loop run past the inline array.
int32_t count_of(const toskavel_stack* s) {
    if (s->unit_count < 0) return 0;
    if (s->unit_count > TOSKAVEL_STACK_UNITS) return TOSKAVEL_STACK_UNITS;
    return s->unit_count;
}

}  // namespace

void toskavel_stack_pool_init(toskavel_stack_pool* pool) {
    if (!pool) return;
    for (auto& s : pool->slots) s.in_use = 0;
}

int32_t toskavel_stack_spawn(toskavel_stack_pool* pool, uint32_t owner, uint16_t x, uint16_t y, uint32_t move_class) {
    if (!pool) return -1;
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        toskavel_stack& s = pool->slots[i];
        if (s.in_use) continue;
        s.owner = owner;
        s.x = x;
        s.y = y;
        s.move_class = move_class;
        // A reused slot still holds the previous stack's units, and the units array is never
        // cleared, so resetting the count is what hides them.
        s.unit_count = 0;
        s.in_use = 1;
        return static_cast<int32_t>(i);
    }
    return -1;
}

void toskavel_stack_free(toskavel_stack_pool* pool, uint32_t index) {
    if (!pool || index >= TOSKAVEL_STACK_SLOTS) return;
    pool->slots[index].in_use = 0;
}

toskavel_stack* toskavel_stack_at(toskavel_stack_pool* pool, uint32_t index) {
    if (!pool || index >= TOSKAVEL_STACK_SLOTS || !pool->slots[index].in_use) return nullptr;
    return &pool->slots[index];
}

const toskavel_stack* toskavel_stack_at_const(const toskavel_stack_pool* pool, uint32_t index) {
    if (!pool || index >= TOSKAVEL_STACK_SLOTS || !pool->slots[index].in_use) return nullptr;
    return &pool->slots[index];
}

toskavel_status toskavel_stack_add_unit(toskavel_stack* stack, toskavel_unit unit) {
    if (!stack) return TOSKAVEL_INVALID;
    // The clamped count is the one stored back, so a damaged count above 8 is refused as full, and
    // a negative one restarts the list at index 0.
    const int32_t n = count_of(stack);
    if (n >= TOSKAVEL_STACK_UNITS) return TOSKAVEL_OVERRUN;
    stack->units[n] = unit;
    stack->unit_count = n + 1;
    return TOSKAVEL_OK;
}

uint32_t toskavel_stack_move_points(const toskavel_stack* stack) {
    if (!stack) return 0;
    const int32_t n = count_of(stack);
    if (n == 0) return 0;
    // Seeded from unit 0 so only real units count: move points left of 5, 2 and 7 give 2.
    uint32_t least = stack->units[0].move_left;
    for (int32_t i = 1; i < n; ++i)
        if (stack->units[i].move_left < least) least = stack->units[i].move_left;
    return least;
}

toskavel_status toskavel_stack_merge(toskavel_stack_pool* pool, uint32_t a, uint32_t b) {
    // Equal indices are refused because merging a slot into itself would copy its units onto their
    // own tail and then free the stack.
    if (!pool || a == b) return TOSKAVEL_INVALID;
    toskavel_stack* sa = toskavel_stack_at(pool, a);
    toskavel_stack* sb = toskavel_stack_at(pool, b);
    if (!sa || !sb) return TOSKAVEL_INVALID;
    if (sa->owner != sb->owner || sa->x != sb->x || sa->y != sb->y) return TOSKAVEL_INVALID;
    const int32_t na = count_of(sa);
    const int32_t nb = count_of(sb);
    // Example: 5 units plus 4 gives 9, which is refused with both stacks untouched.
    if (na + nb > TOSKAVEL_STACK_UNITS) return TOSKAVEL_OVERRUN;
    for (int32_t i = 0; i < nb; ++i) sa->units[na + i] = sb->units[i];
    sa->unit_count = na + nb;
    sb->in_use = 0;
    return TOSKAVEL_OK;
}

int32_t toskavel_stack_split(toskavel_stack_pool* pool, uint32_t index, int32_t n) {
    toskavel_stack* s = toskavel_stack_at(pool, index);
    if (!s) return -1;
    const int32_t count = count_of(s);
    // At least one unit must move and one must stay, so with 5 units n may be 1 to 4.
    if (n < 1 || n >= count) return -1;
    // Spawning before copying means a full pool returns -1 with the source unchanged.
    const int32_t fresh = toskavel_stack_spawn(pool, s->owner, s->x, s->y, s->move_class);
    if (fresh < 0) return -1;
    toskavel_stack& t = pool->slots[fresh];
    // With 5 units and n = 2, keep is 3, and units 3 and 4 become the new stack's units 0 and 1.
    const int32_t keep = count - n;
    for (int32_t i = 0; i < n; ++i) t.units[i] = s->units[keep + i];
    t.unit_count = n;
    s->unit_count = keep;
    return fresh;
}

void toskavel_stack_set_pos(toskavel_stack* stack, uint16_t x, uint16_t y) {
    if (!stack) return;
    stack->x = x;
    stack->y = y;
}

void toskavel_stack_refresh(toskavel_stack* stack) {
    if (!stack) return;
    const int32_t n = count_of(stack);
    for (int32_t i = 0; i < n; ++i) stack->units[i].move_left = stack->units[i].move_per_turn;
}

void toskavel_stack_spend(toskavel_stack* stack, uint16_t cost) {
    if (!stack) return;
    const int32_t n = count_of(stack);
    for (int32_t i = 0; i < n; ++i) {
        toskavel_unit& u = stack->units[i];
        // The comparison comes before the subtraction so the unsigned value cannot wrap: 3 points
        // left and a cost of 5 give 0.
        u.move_left = u.move_left > cost ? static_cast<uint16_t>(u.move_left - cost) : 0;
    }
}
