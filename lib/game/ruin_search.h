// Ruin search in a running game: a side's stack standing on one of the
// scenario's ruins searches it, the roll's reward goes to the side and the
// stack, the sage uncovers the land around the ruin, and the ruin is marked
// searched. The set of searched ruins belongs to its owner (the front-end
// session); the game-state blob does not carry it, the save file keeps it in
// a section of its own. Plain caller-owned records; nothing is allocated.
#pragma once

#include <cstdint>

#include "lib/game/game.h"
#include "lib/mechanics/ruin.h"
#include "lib/formats/scenario.h"

inline constexpr uint32_t TOSKAVEL_RUIN_SEARCH_MARKED = 256;

// Bit i set: the scenario's ruin record i was searched. Records from 256 on
// are never marked, so they can be searched again and again.
struct toskavel_ruin_searched {
    uint32_t bits[TOSKAVEL_RUIN_SEARCH_MARKED / 32];
};

struct toskavel_ruin_search_result {
    uint32_t outcome;  // toskavel_ruin_outcome
    int64_t amount;
    uint32_t radius;  // fog radius revealed; 0 when nothing was revealed
    uint32_t ruin;    // record index in the scenario's ruin table
};

// Clears every bit; null ignored.
void toskavel_ruin_search_init(toskavel_ruin_searched* searched);
// Index of the first ruin record on (x, y); -1 when none, or without a
// scenario or ruin table.
int32_t toskavel_ruin_search_index_at(const toskavel_scenario* scenario, uint32_t x, uint32_t y);
// 1 when ruin i is marked searched; 0 for i above 255 or a null set.
int toskavel_ruin_search_done(const toskavel_ruin_searched* searched, uint32_t i);
// Whether a side's stack can search the ruin it stands on. The values are
// fixed: the HUD's ruin-search action shows a message per value.
enum toskavel_ruin_search_check : int {
    TOSKAVEL_RUIN_SEARCH_POSSIBLE = 0,
    // Null arguments, a bad or dead side, no such stack, another side's or an
    // empty stack, no ruin on its tile; for a search, also a failed roll.
    TOSKAVEL_RUIN_SEARCH_NOT_POSSIBLE = 1,
    TOSKAVEL_RUIN_SEARCH_SEARCHED = 2,  // that ruin was searched already
};

toskavel_ruin_search_check toskavel_ruin_search_preview(const toskavel_ruin_searched* searched,
                                                        const toskavel_scenario* scenario, const toskavel_game* game,
                                                        int32_t side, uint32_t stack);
// Searches: TOSKAVEL_RUIN_SEARCH_POSSIBLE after a search (out filled, the
// ruin marked); otherwise the preview's answer, or
// TOSKAVEL_RUIN_SEARCH_NOT_POSSIBLE when the roll fails, with nothing
// changed and out cleared. A
// null table rolls the default table. The reward: gold and mana are added
// holding at the int32 maximum; allies join the stack, then new stacks of
// the side on the same tile, until the stack pool is full; a lost stack is
// freed.
toskavel_ruin_search_check toskavel_ruin_search_apply(toskavel_ruin_searched* searched,
                                                      const toskavel_scenario* scenario, toskavel_game* game,
                                                      int32_t side, uint32_t stack, const toskavel_ruin_table* table,
                                                      toskavel_ruin_search_result* out);
