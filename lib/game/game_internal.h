// Helpers the game module's sources share (turn loop, blob, actions). Not
// part of the library's interface.
#pragma once

#include <cstdint>

#include "lib/game/game.h"

namespace toskavel_game_internal {

// Gold after adding delta, held to the i32 range.
int32_t gold_add(int32_t gold, int64_t delta);

// The first army record whose id, then name, equals the tag (ASCII case
// ignored); otherwise the fallback when it indexes the table, else 0; -1
// without an army table.
int64_t find_arm_index_for_tag(const toskavel_game* game, const char* tag, int32_t fallback);
// Unit kind byte of a unit made in that slot of the city.
uint8_t resolve_unit_kind_for_city_slot(const toskavel_game* game, const toskavel_city* city, int32_t slot);
// The first in-use stack of the owner on the tile with that move class and
// room takes the unit, else a new stack there; its index, or -1.
int32_t spawn_unit_on_tile(toskavel_stack_pool* pool, uint32_t owner, uint16_t x, uint16_t y, uint32_t move_class,
                           toskavel_unit unit);
// Owner side of hero i (1 without an owner array).
uint32_t hero_owner(const toskavel_game* game, uint64_t hero);
// Copies what a game keeps of its configuration (start and load alike).
void keep_config(toskavel_game* game, const toskavel_game_config* config);
// Gold the side's heroes bring at its turn start.
int64_t hero_gold(const toskavel_game* game, int32_t side);

}  // namespace toskavel_game_internal
