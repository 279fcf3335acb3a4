// The wizard's built-in 8x8 font.
#pragma once

#include <array>
#include <cstdint>

// Glyph rows for a byte: row 0 at the top, bit b of a row is column b from
// the left. Bytes outside 32..126 get the '?' glyph.
const std::array<uint8_t, 8>& wizard_glyph(unsigned char byte);
