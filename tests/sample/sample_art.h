// The sample data root's map art, drawn here from simple shapes: terrain
// sheets in the large (18 x 9 cells, 3 x 3 run blocks) and small (8 cells a
// row) layouts, a road sheet, site, ruin and city sheets at the sizes the map
// renderer reads, all in one art palette with magenta as the see-through
// background. Each terrain has its own colour family, so a rendered map
// reads like the scenario that describes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/image_bytes.h"

namespace toskavel_test {

// A picture of palette indices with the few shapes the art needs; drawing
// outside the picture is dropped.
class Canvas {
  public:
    Canvas(int w, int h, uint8_t fill) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, fill) {}
    int width() const { return w_; }
    int height() const { return h_; }
    uint8_t at(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
    void set(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[static_cast<size_t>(y) * w_ + x] = c;
    }
    void rect(int x, int y, int w, int h, uint8_t c);
    void frame(int x, int y, int w, int h, uint8_t c);
    void disc(int cx, int cy, int r, uint8_t c);
    // Filled triangle with a horizontal base: apex (ax, ay), base from
    // (ax - half, by) to (ax + half, by).
    void peak(int ax, int ay, int half, int by, uint8_t c);
    void line(int x0, int y0, int x1, int y1, uint8_t c);
    // One-pixel dark edge around every shape pixel that touches `background`.
    void outline(int x, int y, int w, int h, uint8_t background, uint8_t c);
    std::vector<std::vector<uint8_t>> rows() const;

  private:
    int w_, h_;
    std::vector<uint8_t> px_;
};

// Palette entries of the art.
inline constexpr uint8_t kArtBlack = 0;
inline constexpr uint8_t kArtTerrain = 16;  // terrain t, shade k (0 dark .. 7 light): 16 + 8t + k
inline constexpr uint8_t kArtRoad = 104;
inline constexpr uint8_t kArtStone = 112;
inline constexpr uint8_t kArtRoof = 120;
inline constexpr uint8_t kArtWood = 128;
inline constexpr uint8_t kArtGold = 136;
inline constexpr uint8_t kArtSide = 144;  // side colour c (0..7), shade k (0..3): 144 + 4c + k
inline constexpr uint8_t kArtPale = 176;
inline constexpr uint8_t kArtDark = 184;
inline constexpr uint8_t kArtWhite = 250;
inline constexpr uint8_t kArtInk = 251;
inline constexpr uint8_t kArtKey = 255;  // magenta: see-through in every keyed sheet
inline uint8_t art_terrain(uint32_t t, uint32_t k) { return static_cast<uint8_t>(kArtTerrain + 8 * t + k); }
inline uint8_t art_colour(uint32_t c, uint32_t k) { return static_cast<uint8_t>(kArtSide + 4 * c + k); }

Palette art_palette();

// Terrain 0..7 in the large layout (864 x 432), 8..10 in the small one (384 x 192).
Canvas art_terrain_sheet(uint32_t terrain);
Canvas art_road_sheet();                // 384 x 192, piece p at cell (p % 8, p / 8)
Canvas art_city_sheet(uint32_t style);  // 630 x 450, style 0..3
Canvas art_ruin_sheet(uint32_t kind);   // 176 x 90, unsearched at (1, 1), searched at (88, 1)
Canvas art_site_sheet(uint32_t kind);   // 96 x 48

// Stems the sample scenarios name in TERRAIN.DAT (terrain 0..10, then the road).
extern const char* const kArtTerrainStems[11];
extern const char* const kArtRoadStem;
// Default stems of MISC.DAT, which the art is written under.
extern const char* const kArtCityStems[4];
extern const char* const kArtRuinStems[8];
extern const char* const kArtSiteStems[8];

// Bit flags of a road piece's connections: piece p joins north (1), east
// (2), south (4) and west (8) by its low four bits; a piece with one
// connection or none is a straight road through (north-south or east-west).
inline constexpr uint8_t kRoadN = 1, kRoadE = 2, kRoadS = 4, kRoadW = 8;

}  // namespace toskavel_test
