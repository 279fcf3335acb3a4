// Diplomacy and the game: the figures an ire update takes from a game, the
// treachery recorded when a side attacks a side it is not at war with, and
// the turn-end update.
#pragma once

#include <cstdint>

#include "lib/formats/codepatch.h"
#include "lib/mechanics/diplomacy.h"
#include "lib/game/game.h"

// out is cleared; with a game: its side count held to 1..8 and the units of
// every stack in use per owner. Other figures stay 0.
void toskavel_diplo_game_snapshot(const toskavel_game* game, toskavel_diplo_snapshot* out);
// After a successful attack between two playable sides that were not at
// war: the attacker's treachery is recorded and war is declared.
void toskavel_diplo_game_on_attack(toskavel_diplo* d, int32_t attacker, int32_t defender);
// Updates every pair from a snapshot of the game.
void toskavel_diplo_game_end_turn(toskavel_diplo* d, const toskavel_game* game, const toskavel_codepatch* switches);
