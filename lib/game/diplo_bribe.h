// Bribes: a side pays one of six fixed amounts to lower another side's ire
// toward it. The HUD's bribe dialog previews the effect before it is paid.
#pragma once

#include <cstdint>

#include "lib/formats/codepatch.h"
#include "lib/mechanics/diplomacy.h"
#include "lib/game/game.h"

inline constexpr int32_t TOSKAVEL_DIPLO_BRIBE_MAX = 1073741823;

// The six amounts: 50, 100, 250, 500, 1000 and 2000 gold.
const int32_t* toskavel_diplo_bribe_amounts(uint32_t* count_out);
// Statuses of its own: 1 when the pair cannot bribe (payer and target must
// be different playable sides of the state and the game, the target alive);
// 2 for an amount outside 1..1073741823; 3 when the payer has less gold.
// Otherwise the gold is paid, the bribe recorded and every pair updated; 0.
// A bribe that fails changes nothing.
toskavel_status toskavel_diplo_bribe_apply(toskavel_diplo* d, toskavel_game* game, const toskavel_codepatch* switches,
                                           int32_t payer, uint32_t target, int32_t amount);
// The target's ire toward the payer now and after such a bribe, worked out
// on a copy; nothing changes. Both are 0 unless both are given, the pair is
// valid and the amount in range.
void toskavel_diplo_bribe_preview(const toskavel_diplo* d, const toskavel_game* game,
                                  const toskavel_codepatch* switches, uint32_t payer, uint32_t target, int32_t amount,
                                  uint32_t* before, uint32_t* after);
