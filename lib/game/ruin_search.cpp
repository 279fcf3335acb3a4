/*
 * Lets a side's living stack search the scenario ruin on its tile once. The outcome is rolled from
 * a ruin table with the game's rules, switches and random generator, then paid as gold, mana or
 * allies, or as loss of the stack. Preview and apply share one check, so both refuse the same
 * cases. Apply then rolls, pays out, asks for a sage reveal around the tile and marks the ruin in
 * the caller's searched bitset, which must be initialised before first use.
 */
#include "lib/game/ruin_search.h"

#include <cstring>

#include "lib/game/game_actions.h"

namespace {

constexpr int64_t kMax = 2147483647;

// The preview's checks; when possible *ruin receives the ruin's record index.
toskavel_ruin_search_check search_check(const toskavel_ruin_searched* searched, const toskavel_scenario* scenario,
                                        const toskavel_game* game, int32_t side, uint32_t stack, uint32_t* ruin) {
    if (!searched || !scenario || !game) return TOSKAVEL_RUIN_SEARCH_NOT_POSSIBLE;
    if (!toskavel_game_side_playable(game, side) || !game->sides[side].alive) return TOSKAVEL_RUIN_SEARCH_NOT_POSSIBLE;
    const toskavel_stack* s = toskavel_stack_at_const(&game->stacks, stack);
    if (!s || s->owner != static_cast<uint32_t>(side) || s->unit_count < 1) return TOSKAVEL_RUIN_SEARCH_NOT_POSSIBLE;
    const int32_t index = toskavel_ruin_search_index_at(scenario, s->x, s->y);
    if (index < 0) return TOSKAVEL_RUIN_SEARCH_NOT_POSSIBLE;
    // The "already searched" answer comes only after the side, stack and tile checks pass, and
    // *ruin is left unset in that case.
    if (toskavel_ruin_search_done(searched, static_cast<uint32_t>(index))) return TOSKAVEL_RUIN_SEARCH_SEARCHED;
    *ruin = static_cast<uint32_t>(index);
    return TOSKAVEL_RUIN_SEARCH_POSSIBLE;
}

// Adds a reward to a gold or mana purse, holding at the int32 maximum (a
// purse may be negative, so the sum is taken in 64 bits).
void add_capped(int32_t* purse, int64_t amount) {
    if (amount <= 0) return;
    // The amount is clamped before the 64-bit add, so the sum cannot overflow. For example, a
    // purse of 2147483000 plus 1000 gives 2147484000, which is held at 2147483647; a purse of -100
    // plus 50 gives -50.
    const int64_t sum = static_cast<int64_t>(*purse) + (amount < kMax ? amount : kMax);
    *purse = static_cast<int32_t>(sum < kMax ? sum : kMax);
}

// Fills the stack, then new stacks of the side on its tile; the allies that
// find no room are lost.
void add_allies(toskavel_game* game, int32_t side, uint32_t stack, int64_t amount) {
    toskavel_stack* s = toskavel_stack_at(&game->stacks, stack);
    if (!s) return;
    const uint16_t x = s->x;
    const uint16_t y = s->y;
    const uint32_t move_class = s->move_class;
    // Each ally is one unit {2, 2, 0, 0}. When the current stack is full, a new stack of the side
    // is spawned on the same tile with the same move class. A failed spawn or add stops the loop,
    // and the allies still left are dropped.
    for (int64_t left = amount; left > 0; --left) {
        if (s->unit_count >= TOSKAVEL_STACK_UNITS) {
            const int32_t fresh = toskavel_stack_spawn(&game->stacks, static_cast<uint32_t>(side), x, y, move_class);
            if (fresh < 0) return;
            s = toskavel_stack_at(&game->stacks, static_cast<uint32_t>(fresh));
        }
        if (toskavel_stack_add_unit(s, toskavel_unit{2, 2, 0, 0}) != TOSKAVEL_OK) return;
    }
}

}  // namespace

void toskavel_ruin_search_init(toskavel_ruin_searched* searched) {
    if (searched) std::memset(searched, 0, sizeof *searched);
}

int32_t toskavel_ruin_search_index_at(const toskavel_scenario* scenario, uint32_t x, uint32_t y) {
    const toskavel_placement_table* ruins = toskavel_scenario_ruins(scenario);
    if (!ruins) return -1;
    for (uint32_t i = 0; i < ruins->count; ++i) {
        toskavel_placement p{};
        // A placement that cannot be read ends the lookup as if the tile held no ruin.
        if (toskavel_placement_get(ruins, i, &p) != TOSKAVEL_OK) return -1;
        if (p.x == x && p.y == y) return static_cast<int32_t>(i);
    }
    return -1;
}

int toskavel_ruin_search_done(const toskavel_ruin_searched* searched, uint32_t i) {
    // Indices at or beyond the marked range always read as not searched, and apply never marks
    // them.
    if (!searched || i >= TOSKAVEL_RUIN_SEARCH_MARKED) return 0;
    return (searched->bits[i / 32] >> (i % 32)) & 1u;
}

toskavel_ruin_search_check toskavel_ruin_search_preview(const toskavel_ruin_searched* searched,
                                                        const toskavel_scenario* scenario, const toskavel_game* game,
                                                        int32_t side, uint32_t stack) {
    uint32_t ruin = 0;
    return search_check(searched, scenario, game, side, stack, &ruin);
}

toskavel_ruin_search_check toskavel_ruin_search_apply(toskavel_ruin_searched* searched,
                                                      const toskavel_scenario* scenario, toskavel_game* game,
                                                      int32_t side, uint32_t stack, const toskavel_ruin_table* table,
                                                      toskavel_ruin_search_result* out) {
    // The result is zeroed first, so every refused search leaves an empty result.
    if (out) *out = toskavel_ruin_search_result{};
    uint32_t ruin = 0;
    const toskavel_ruin_search_check check = search_check(searched, scenario, game, side, stack, &ruin);
    if (check != TOSKAVEL_RUIN_SEARCH_POSSIBLE) return check;

    toskavel_ruin_result roll{};
    // A failed roll refuses the search without paying out or marking the ruin.
    if (toskavel_ruin_resolve_cfg(table, 0, game->rules, game->switches, 0, 0, 1, &game->rng, &roll) != TOSKAVEL_OK)
        return TOSKAVEL_RUIN_SEARCH_NOT_POSSIBLE;

    // The position is read before the payout because a lost stack is freed, while the reveal still
    // needs the tile. The stack exists here because the check passed.
    const toskavel_stack* s = toskavel_stack_at_const(&game->stacks, stack);
    const uint32_t x = s->x;
    const uint32_t y = s->y;
    switch (roll.outcome) {
    case TOSKAVEL_RUIN_GOLD: add_capped(&game->sides[side].gold, roll.amount); break;
    case TOSKAVEL_RUIN_MANA: add_capped(&game->sides[side].mana, roll.amount); break;
    case TOSKAVEL_RUIN_ALLIES: add_allies(game, side, stack, roll.amount); break;
    case TOSKAVEL_RUIN_STACK_LOST: toskavel_stack_free(&game->stacks, stack); break;
    default: break;
    }

    uint32_t radius = 0;
    // The reveal runs only with a map, even when the stack was lost. A failed reveal is reported
    // as radius 0.
    if (game->map && toskavel_game_sage_reveal(game, side, x, y, &radius) != TOSKAVEL_OK) radius = 0;

    // The ruin is marked after any outcome that was rolled, including the loss of the stack.
    if (ruin < TOSKAVEL_RUIN_SEARCH_MARKED) searched->bits[ruin / 32] |= 1u << (ruin % 32);
    if (out) *out = toskavel_ruin_search_result{roll.outcome, roll.amount, radius, ruin};
    return TOSKAVEL_RUIN_SEARCH_POSSIBLE;
}
