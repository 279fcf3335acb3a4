// A rectangle of the 640x480 logical screen space, shared by the font layer
// and the UI screens above it: x grows to the right, y downwards.
#pragma once

#include <cstdint>

struct toskavel_ui_rect {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};

constexpr int32_t TOSKAVEL_UI_WIDTH = 640;
constexpr int32_t TOSKAVEL_UI_HEIGHT = 480;
