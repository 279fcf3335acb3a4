/*
 * Exercises the fog-of-war record. It holds one bit plane per side for explored tiles, followed by
 * one per side for visible tiles. Each plane takes ceil(tiles/8) bytes, with the tile at x,y
 * stored as bit y×width+x, lowest bit first. Reveal sets a clipped square for one side in both of
 * its planes. begin_turn clears only that side's visible plane. Fog frees the record when it goes
 * out of scope. visible_tiles and square turn planes and expected rectangles into comparable sets.
 */
#include "lib/mechanics/fog.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

struct Fog {
    // Value-initialised, so the destructor runs free on a zeroed record when init was never called
    // or refused.
    toskavel_fog f{};
    ~Fog() { toskavel_fog_free(&f); }
};

using Tiles = std::set<std::pair<uint32_t, uint32_t>>;

Tiles visible_tiles(const toskavel_fog& f, int32_t side) {
    Tiles t;
    for (uint32_t y = 0; y < f.height; ++y)
        for (uint32_t x = 0; x < f.width; ++x)
            if (toskavel_fog_visible(&f, side, x, y)) t.insert({x, y});
    return t;
}

// Both corners are inclusive. The int64 bounds let callers write rectangles without unsigned wrap
// before the cast.
Tiles square(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    Tiles t;
    for (int64_t y = y0; y <= y1; ++y)
        for (int64_t x = x0; x <= x1; ++x) t.insert({uint32_t(x), uint32_t(y)});
    return t;
}

// 100 tiles need ceil(100/8) = 13 bytes per plane, and 8 sides × 2 planes × 13 = 208 bytes, all
// expected zero.
TEST(Fog, InitSizesAndClearsThePlanes) {
    Fog fog;
    ASSERT_EQ(toskavel_fog_init(&fog.f, 8, 10, 10), 0);
    EXPECT_EQ(fog.f.sides, 8);
    EXPECT_EQ(fog.f.width, 10u);
    EXPECT_EQ(fog.f.height, 10u);
    EXPECT_EQ(fog.f.tiles, 100u);
    EXPECT_EQ(fog.f.bytes_per_plane, 13u);
    ASSERT_NE(fog.f.planes, nullptr);
    for (int i = 0; i < 208; ++i) EXPECT_EQ(fog.f.planes[i], 0) << i;
}

// Null records, non-positive side counts and zero dimensions return 3. Every refusal leaves sides
// at 0 and planes null, even after sides was set to 99.
TEST(Fog, InitRefusals) {
    Fog fog;
    EXPECT_EQ(toskavel_fog_init(nullptr, 8, 10, 10), 3);
    const struct {
        int32_t sides;
        uint32_t w, h;
    } bad[] = {{0, 10, 10}, {-1, 10, 10}, {8, 0, 10}, {8, 10, 0}};
    for (const auto& c : bad) {
        fog.f.sides = 99;
        EXPECT_EQ(toskavel_fog_init(&fog.f, c.sides, c.w, c.h), 3);
        EXPECT_EQ(fog.f.sides, 0);
        EXPECT_EQ(fog.f.planes, nullptr);
    }
    // Far more memory than any machine has: refused, record cleared.
    EXPECT_EQ(toskavel_fog_init(&fog.f, INT32_MAX, 0xFFFFFFFFu, 0xFFFFFFFFu), 7);
    EXPECT_EQ(fog.f.planes, nullptr);
    EXPECT_EQ(fog.f.tiles, 0u);
}

// Radius r covers x−r..x+r and y−r..y+r, clipped to the map. For (9,6) with r=3 that is x 6..9 and
// y 3..9. Huge radii do not wrap. Every revealed tile is also explored, and other sides see
// nothing.
TEST(Fog, RevealSetsTheClippedSquare) {
    const struct {
        uint32_t x, y, r;
        Tiles want;
    } cases[] = {
        {0, 0, 2, square(0, 0, 2, 2)},
        {0, 0, 0, square(0, 0, 0, 0)},
        {5, 5, 1, square(4, 4, 6, 6)},
        {9, 6, 3, square(6, 3, 9, 9)},
        {3, 3, 100, square(0, 0, 9, 9)},
        {3, 3, 0xFFFFFFFFu, square(0, 0, 9, 9)},
        {12, 5, 1, {}},                  // off the map entirely
        {10, 5, 1, square(9, 4, 9, 6)},  // just past the edge: the part inside
        {0xFFFFFFFFu, 0xFFFFFFFFu, 2, {}},
    };
    for (const auto& c : cases) {
        Fog fog;
        ASSERT_EQ(toskavel_fog_init(&fog.f, 8, 10, 10), 0);
        toskavel_fog_reveal(&fog.f, 3, c.x, c.y, c.r);
        EXPECT_EQ(visible_tiles(fog.f, 3), c.want) << c.x << "," << c.y << " r" << c.r;
        for (const auto& t : c.want) EXPECT_EQ(toskavel_fog_explored(&fog.f, 3, t.first, t.second), 1);
        for (int32_t other = 0; other < 8; ++other)
            if (other != 3) {
                EXPECT_TRUE(visible_tiles(fog.f, other).empty());
            }
        // Bits past the last tile stay 0.
        EXPECT_EQ(fog.f.planes[12] & 0xF0, 0);
        EXPECT_EQ(fog.f.planes[13 * 11 + 12] & 0xF0, 0);
    }
}

// Two sides on a 10x10 map give four 13-byte planes. Tile (3,1) is bit 13, so byte 1 gets 0x20 in
// explored plane 1 (offset 14) and visible plane 1 (offset 40).
TEST(Fog, BitLayoutIsTheSaveLayout) {
    Fog fog;
    ASSERT_EQ(toskavel_fog_init(&fog.f, 2, 10, 10), 0);
    toskavel_fog_reveal(&fog.f, 1, 3, 1, 0);  // bit 13: byte 1, bit 5
    // Planes: explored 0, explored 1, visible 0, visible 1.
    EXPECT_EQ(fog.f.planes[13 + 1], 0x20);
    EXPECT_EQ(fog.f.planes[3 * 13 + 1], 0x20);
    for (int i = 0; i < 4 * 13; ++i)
        if (i != 14 && i != 40) {
            EXPECT_EQ(fog.f.planes[i], 0) << i;
        }
}

// Side 2's visible tiles are cleared but its explored tiles remain. Side 4's 3x3 square around
// (3,2) is untouched.
TEST(Fog, BeginTurnClearsOnlyTheVisiblePlane) {
    Fog fog;
    ASSERT_EQ(toskavel_fog_init(&fog.f, 8, 7, 5), 0);
    toskavel_fog_reveal(&fog.f, 2, 3, 2, 1);
    toskavel_fog_reveal(&fog.f, 4, 3, 2, 1);
    toskavel_fog_begin_turn(&fog.f, 2);
    EXPECT_TRUE(visible_tiles(fog.f, 2).empty());
    EXPECT_EQ(visible_tiles(fog.f, 4), square(2, 1, 4, 3));
    EXPECT_EQ(toskavel_fog_explored(&fog.f, 2, 3, 2), 1);
    EXPECT_EQ(toskavel_fog_explored(&fog.f, 2, 0, 0), 0);
}

// Out-of-range sides neither write nor read. A 4x4 map has 2 bytes per plane, so the 32 bytes
// checked cover all 16 planes. Coordinates of 4 are off the map and read 0.
TEST(Fog, BadSidesAndTilesAreIgnored) {
    Fog fog;
    ASSERT_EQ(toskavel_fog_init(&fog.f, 8, 4, 4), 0);
    for (int32_t side : {-1, 8, 100, INT32_MIN}) {
        toskavel_fog_reveal(&fog.f, side, 1, 1, 5);
        toskavel_fog_begin_turn(&fog.f, side);
        EXPECT_EQ(toskavel_fog_visible(&fog.f, side, 1, 1), 0);
        EXPECT_EQ(toskavel_fog_explored(&fog.f, side, 1, 1), 0);
    }
    for (int i = 0; i < 16 * 2; ++i) EXPECT_EQ(fog.f.planes[i], 0);
    toskavel_fog_reveal(&fog.f, 0, 0, 0, 9);
    EXPECT_EQ(toskavel_fog_visible(&fog.f, 0, 4, 0), 0);
    EXPECT_EQ(toskavel_fog_visible(&fog.f, 0, 0, 4), 0);
    EXPECT_EQ(toskavel_fog_visible(&fog.f, 0, 3, 3), 1);
    EXPECT_EQ(toskavel_fog_visible(nullptr, 0, 0, 0), 0);
    EXPECT_EQ(toskavel_fog_explored(nullptr, 0, 0, 0), 0);
    toskavel_fog_reveal(nullptr, 0, 0, 0, 1);
    toskavel_fog_begin_turn(nullptr, 0);
    toskavel_fog_free(nullptr);
    toskavel_fog cleared{};
    EXPECT_EQ(toskavel_fog_visible(&cleared, 0, 0, 0), 0);
    toskavel_fog_reveal(&cleared, 0, 0, 0, 1);
}

// Free nulls the planes and zeroes the sizes. A second free on the cleared record is tolerated.
TEST(Fog, FreeClearsTheRecord) {
    toskavel_fog f{};
    ASSERT_EQ(toskavel_fog_init(&f, 8, 3, 3), 0);
    toskavel_fog_free(&f);
    EXPECT_EQ(f.planes, nullptr);
    EXPECT_EQ(f.sides, 0);
    EXPECT_EQ(f.bytes_per_plane, 0u);
    toskavel_fog_free(&f);
}

}  // namespace
