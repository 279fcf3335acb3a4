/*
 * Keeps each side's explored and visible bit planes in one zeroed heap block. Init sizes and
 * allocates the block, begin_turn wipes one side's visible plane, reveal sets a clipped square of
 * bits in both of a side's planes, the two queries read single bits, and free releases the block.
 * Each call that takes a side checks it against the record first, so a freed or failed record
 * makes those calls do nothing or answer 0.
 */
#include "lib/mechanics/fog.h"

#include <cstdlib>
#include <cstring>

namespace {

// A side counts only while the record still has planes, so calls on a freed or failed record do
// nothing or answer 0.
bool side_ok(const toskavel_fog* fog, int32_t side) { return fog && fog->planes && side >= 0 && side < fog->sides; }

uint8_t* explored_plane(const toskavel_fog* fog, int32_t side) {
    return fog->planes + static_cast<uint64_t>(side) * fog->bytes_per_plane;
}

// Visible planes come after all explored planes: with 3 sides, side 1's visible plane is plane 3 +
// 1 = 4.
uint8_t* visible_plane(const toskavel_fog* fog, int32_t side) {
    return fog->planes + (static_cast<uint64_t>(fog->sides) + static_cast<uint64_t>(side)) * fog->bytes_per_plane;
}

// Tiles off the map read as 0 instead of reaching padding bits or the next plane.
int32_t test_bit(const toskavel_fog* fog, const uint8_t* plane, uint32_t x, uint32_t y) {
    if (x >= fog->width || y >= fog->height) return 0;
    const uint64_t bit = static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * fog->width;
    return (plane[bit / 8] >> (bit % 8)) & 1;
}

}  // namespace

toskavel_status toskavel_fog_init(toskavel_fog* fog, int32_t sides, uint32_t width, uint32_t height) {
    if (!fog) return TOSKAVEL_INVALID;
    *fog = toskavel_fog{};
    // The record is already cleared here, so every failure leaves planes null and the other calls
    // inert.
    if (sides < 1 || width == 0 || height == 0) return TOSKAVEL_INVALID;
    const uint64_t tiles = static_cast<uint64_t>(width) * height;  // at most (2^32 - 1)^2
    // Rounds up to whole bytes: a 5 x 3 map has 15 tiles and needs 2 bytes per plane.
    const uint64_t per_plane = tiles / 8 + (tiles % 8 != 0);
    const uint64_t planes = 2 * static_cast<uint64_t>(sides);
    // Refuses a block whose total size would not fit in size_t, before calloc multiplies the two
    // counts.
    if (per_plane > SIZE_MAX / planes) return TOSKAVEL_NO_MEMORY;
    void* memory = std::calloc(static_cast<size_t>(planes), static_cast<size_t>(per_plane));
    if (!memory) return TOSKAVEL_NO_MEMORY;
    fog->sides = sides;
    fog->width = width;
    fog->height = height;
    fog->tiles = tiles;
    fog->bytes_per_plane = per_plane;
    fog->planes = static_cast<uint8_t*>(memory);
    return TOSKAVEL_OK;
}

void toskavel_fog_free(toskavel_fog* fog) {
    if (!fog) return;
    std::free(fog->planes);
    *fog = toskavel_fog{};
}

void toskavel_fog_begin_turn(toskavel_fog* fog, int32_t side) {
    if (!side_ok(fog, side)) return;
    // Only the visible plane is wiped; explored bits persist across turns.
    std::memset(visible_plane(fog, side), 0, static_cast<size_t>(fog->bytes_per_plane));
}

void toskavel_fog_reveal(toskavel_fog* fog, int32_t side, uint32_t x, uint32_t y, uint32_t radius) {
    if (!side_ok(fog, side)) return;
    // The square's corners are computed in int64, so x - radius can go negative and x + radius
    // cannot wrap before clipping; x = 1 with radius 3 on a 10-wide map covers columns 0..4.
    const int64_t r = radius;
    int64_t x0 = static_cast<int64_t>(x) - r;
    int64_t y0 = static_cast<int64_t>(y) - r;
    int64_t x1 = static_cast<int64_t>(x) + r;
    int64_t y1 = static_cast<int64_t>(y) + r;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > static_cast<int64_t>(fog->width) - 1) x1 = static_cast<int64_t>(fog->width) - 1;
    if (y1 > static_cast<int64_t>(fog->height) - 1) y1 = static_cast<int64_t>(fog->height) - 1;
    uint8_t* explored = explored_plane(fog, side);
    uint8_t* visible = visible_plane(fog, side);
    for (int64_t ty = y0; ty <= y1; ++ty) {
        for (int64_t tx = x0; tx <= x1; ++tx) {
            const uint64_t bit = static_cast<uint64_t>(tx) + static_cast<uint64_t>(ty) * fog->width;
            const auto mask = static_cast<uint8_t>(1u << (bit % 8));
            // The bit goes into both planes, so a visible tile is always also explored.
            explored[bit / 8] |= mask;
            visible[bit / 8] |= mask;
        }
    }
}

int32_t toskavel_fog_explored(const toskavel_fog* fog, int32_t side, uint32_t x, uint32_t y) {
    if (!side_ok(fog, side)) return 0;
    return test_bit(fog, explored_plane(fog, side), x, y);
}

int32_t toskavel_fog_visible(const toskavel_fog* fog, int32_t side, uint32_t x, uint32_t y) {
    if (!side_ok(fog, side)) return 0;
    return test_bit(fog, visible_plane(fog, side), x, y);
}
