// A text in the 5 x 7 font checked over its whole box in a frame, against
// a drawing of the font's bitmap made here.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lib/draw/fb.h"

namespace toskavel_test {

// A text drawn at (x, y) of a frame `width` pixels wide, modelled from the
// 5 x 7 font's bitmap (bit 4 the leftmost column, 6 pixels a character,
// lower case as upper case): over its whole box, 6n - 1 by 7, every pixel a
// glyph sets holds `colour` and every other one does not (anything else
// drawn into the box shows), or holds `unlit` when that is given.
inline void expect_text_box(const std::vector<uint8_t>& px, int width, int x, int y, const std::string& text,
                            uint8_t colour, int unlit = -1) {
    ASSERT_FALSE(text.empty());
    const int box_w = 6 * static_cast<int>(text.size()) - 1;
    int lit = 0;
    std::string wrong;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < box_w; ++c) {
            const unsigned char ch = static_cast<unsigned char>(text[static_cast<size_t>(c / 6)]);
            const uint8_t* rows = toskavel_hud_font_glyph(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
            const bool on = c % 6 < 5 && (rows[r] & (0x10 >> (c % 6))) != 0;
            const uint8_t got = px[static_cast<size_t>((y + r) * width + x + c)];
            lit += on;
            const bool ok = on ? got == colour : unlit >= 0 ? got == unlit : got != colour;
            if (!ok && wrong.empty())
                wrong = std::to_string(x + c) + "," + std::to_string(y + r) + (on ? " not lit" : " lit") + " (" +
                        std::to_string(got) + ")";
        }
    EXPECT_EQ(wrong, "") << "\"" << text << "\" at " << x << "," << y;
    EXPECT_GT(lit, 0) << text;
}

}  // namespace toskavel_test
