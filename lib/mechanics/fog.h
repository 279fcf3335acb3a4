// Fog of war: per side, two bit planes over the map, the tiles the side has
// ever seen (explored) and the tiles it sees this turn (visible). The planes
// are the game's only heap memory; the game-state save copies them as they
// stand, so the bit layout below is part of the save format.
#pragma once

#include <cstdint>

#include "lib/core/error.h"

struct toskavel_fog {
    int32_t sides;
    uint32_t width;
    uint32_t height;
    uint64_t tiles;            // width x height
    uint64_t bytes_per_plane;  // (tiles + 7) / 8
    // 2 x sides planes: the explored plane of each side, then the visible
    // plane of each side. Tile (x, y) is bit x + y x width, least significant
    // bit first; bits past the last tile stay 0.
    uint8_t* planes;
};

// Clears the record and allocates every plane zeroed. TOSKAVEL_INVALID for a null fog,
// sides below 1 or an empty map; TOSKAVEL_NO_MEMORY when the planes cannot be allocated.
toskavel_status toskavel_fog_init(toskavel_fog* fog, int32_t sides, uint32_t width, uint32_t height);
void toskavel_fog_free(toskavel_fog* fog);
// Clears the side's visible plane.
void toskavel_fog_begin_turn(toskavel_fog* fog, int32_t side);
// Marks explored and visible every tile of the square of the radius around
// (x, y), clipped to the map.
void toskavel_fog_reveal(toskavel_fog* fog, int32_t side, uint32_t x, uint32_t y, uint32_t radius);
// 1 when the tile is set in the side's plane; 0 for a bad side, a tile off
// the map or a fog without planes.
int32_t toskavel_fog_explored(const toskavel_fog* fog, int32_t side, uint32_t x, uint32_t y);
int32_t toskavel_fog_visible(const toskavel_fog* fog, int32_t side, uint32_t x, uint32_t y);
