/*
 * Checks and pays bribes against both the diplomacy state and the game. A bribe checks the pair,
 * then the amount, then the payer's gold. It then moves the gold, records the bribe and reruns the
 * end-of-turn update so every pair reflects it at once. The preview runs the same recording and
 * update on a copy of the state.
 */
#include "lib/game/diplo_bribe.h"

#include <algorithm>

#include "lib/game/diplo_game.h"

namespace {

constexpr int32_t kAmounts[6] = {50, 100, 250, 500, 1000, 2000};

bool bribe_ids_valid(const toskavel_diplo* d, const toskavel_game* game, int64_t payer, int64_t target) {
    if (!d || !game || payer < 1 || target < 1 || payer == target) return false;
    // Both sides must be below the smallest of the state's side count, the game's side count and
    // the table size, and side 0 is never a party. Only the target has to be alive.
    const int64_t limit = std::min<int64_t>({d->sides, game->side_count, TOSKAVEL_DIPLO_SIDES});
    if (payer >= limit || target >= limit) return false;
    return game->sides[target].alive != 0;
}

bool amount_ok(int32_t amount) { return amount >= 1 && amount <= TOSKAVEL_DIPLO_BRIBE_MAX; }

}  // namespace

const int32_t* toskavel_diplo_bribe_amounts(uint32_t* count_out) {
    if (count_out) *count_out = 6;
    return kAmounts;
}

toskavel_bribe_result toskavel_diplo_bribe_apply(toskavel_diplo* d, toskavel_game* game,
                                                 const toskavel_codepatch* switches, int32_t payer, uint32_t target,
                                                 int32_t amount) {
    if (!bribe_ids_valid(d, game, payer, target)) return TOSKAVEL_BRIBE_BAD_PAIR;
    if (!amount_ok(amount)) return TOSKAVEL_BRIBE_BAD_AMOUNT;
    // Example: a payer with 80 gold offering 100 gets SHORT_OF_GOLD, and nothing is deducted or
    // recorded.
    if (game->sides[payer].gold < amount) return TOSKAVEL_BRIBE_SHORT_OF_GOLD;
    game->sides[payer].gold -= amount;
    toskavel_diplo_record_bribe(d, payer, static_cast<int32_t>(target), amount);
    toskavel_diplo_game_end_turn(d, game, switches);
    return TOSKAVEL_BRIBE_PAID;
}

void toskavel_diplo_bribe_preview(const toskavel_diplo* d, const toskavel_game* game,
                                  const toskavel_codepatch* switches, uint32_t payer, uint32_t target, int32_t amount,
                                  uint32_t* before, uint32_t* after) {
    if (before) *before = 0;
    if (after) *after = 0;
    if (!before || !after || !bribe_ids_valid(d, game, payer, target) || !amount_ok(amount)) return;
    const int32_t p = static_cast<int32_t>(payer);
    const int32_t t = static_cast<int32_t>(target);
    *before = static_cast<uint32_t>(toskavel_diplo_disposition(d, t, p));
    toskavel_diplo copy = *d;
    toskavel_diplo_record_bribe(&copy, p, t, amount);
    toskavel_diplo_game_end_turn(&copy, game, switches);
    *after = static_cast<uint32_t>(toskavel_diplo_disposition(&copy, t, p));
}
