// Bribes: a side pays one of six fixed amounts to lower another side's ire
// toward it. The HUD's bribe dialog previews the effect before it is paid.
#pragma once

#include <cstdint>

#include "lib/formats/codepatch.h"
#include "lib/mechanics/diplomacy.h"
#include "lib/game/game.h"

inline constexpr int32_t TOSKAVEL_DIPLO_BRIBE_MAX = 1073741823;

// What paying a bribe came to. The values are fixed: the bribe dialog
// shows a message per value.
enum toskavel_bribe_result : int32_t {
    TOSKAVEL_BRIBE_PAID = 0,
    // Payer and target are not different playable sides of the state and
    // the game, or the target is dead.
    TOSKAVEL_BRIBE_BAD_PAIR = 1,
    TOSKAVEL_BRIBE_BAD_AMOUNT = 2,  // outside 1..TOSKAVEL_DIPLO_BRIBE_MAX
    TOSKAVEL_BRIBE_SHORT_OF_GOLD = 3,
};

// The six amounts: 50, 100, 250, 500, 1000 and 2000 gold.
const int32_t* toskavel_diplo_bribe_amounts(uint32_t* count_out);
// Pays a bribe: the gold is paid, the bribe recorded and every pair
// updated. A bribe that fails changes nothing.
toskavel_bribe_result toskavel_diplo_bribe_apply(toskavel_diplo* d, toskavel_game* game,
                                                 const toskavel_codepatch* switches, int32_t payer, uint32_t target,
                                                 int32_t amount);
// The target's ire toward the payer now and after such a bribe, worked out
// on a copy; nothing changes. Both are 0 unless both are given, the pair is
// valid and the amount in range.
void toskavel_diplo_bribe_preview(const toskavel_diplo* d, const toskavel_game* game,
                                  const toskavel_codepatch* switches, uint32_t payer, uint32_t target, int32_t amount,
                                  uint32_t* before, uint32_t* after);
