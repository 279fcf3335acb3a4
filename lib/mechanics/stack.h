// The stack pool: every army on the map, in 512 fixed slots addressed by
// index. A slot's index is the stack's identity while it is in use, and a
// freed slot is handed to the next stack spawned (lowest free slot first).
#pragma once

#include <cstdint>

#include "lib/core/error.h"

inline constexpr uint32_t TOSKAVEL_STACK_SLOTS = 512;
inline constexpr int32_t TOSKAVEL_STACK_UNITS = 8;

// One unit of a stack.
struct toskavel_unit {
    uint16_t move_left;
    uint16_t move_per_turn;
    // Below 128: index into the game's army table; 128 + i: hero i.
    uint8_t kind;
    // Extra hit points of a unit made in a level-3 city (city fix on), else 0.
    uint8_t flag;
};

struct toskavel_stack {
    uint32_t in_use;  // 0 free, 1 in use; the other fields of a free slot are stale
    uint32_t owner;   // side 0 (neutral) .. 7; not checked here
    uint16_t x;
    uint16_t y;
    uint32_t move_class;  // toskavel_move_type: 0 land, 1 naval, 2 flying
    int32_t unit_count;   // 0..8
    toskavel_unit units[TOSKAVEL_STACK_UNITS];
};

struct toskavel_stack_pool {
    toskavel_stack slots[TOSKAVEL_STACK_SLOTS];
};

// Marks every slot free (only the in-use words are written).
void toskavel_stack_pool_init(toskavel_stack_pool* pool);
// Takes the lowest free slot; -1 when the pool is full or null.
int32_t toskavel_stack_spawn(toskavel_stack_pool* pool, uint32_t owner, uint16_t x, uint16_t y, uint32_t move_class);
void toskavel_stack_free(toskavel_stack_pool* pool, uint32_t index);
// The stack in a used slot, or null.
toskavel_stack* toskavel_stack_at(toskavel_stack_pool* pool, uint32_t index);
const toskavel_stack* toskavel_stack_at_const(const toskavel_stack_pool* pool, uint32_t index);
// TOSKAVEL_INVALID for a null stack, TOSKAVEL_OVERRUN when it already holds 8 units.
toskavel_status toskavel_stack_add_unit(toskavel_stack* stack, toskavel_unit unit);
// Smallest move points left among the units; 0 without units.
uint32_t toskavel_stack_move_points(const toskavel_stack* stack);
// Appends b's units behind a's and frees b. TOSKAVEL_INVALID for a bad pair (same slot,
// free slot, other owner or other tile), TOSKAVEL_OVERRUN when more than 8 units would result.
toskavel_status toskavel_stack_merge(toskavel_stack_pool* pool, uint32_t a, uint32_t b);
// Moves the last n units into a new stack on the same tile; its index, or -1.
int32_t toskavel_stack_split(toskavel_stack_pool* pool, uint32_t index, int32_t n);
void toskavel_stack_set_pos(toskavel_stack* stack, uint16_t x, uint16_t y);
// Every unit's move points left become its move points per turn.
void toskavel_stack_refresh(toskavel_stack* stack);
// Takes the cost from every unit's move points left, stopping at 0.
void toskavel_stack_spend(toskavel_stack* stack, uint16_t cost);
