// Fonts and text layout for 8-bit frames: a font is metrics plus two glyph
// operations (advance and draw); up to 16 fonts live in a registry keyed by
// id; text is laid out in a rectangle with horizontal alignment, vertical
// centring and "..." when it does not fit. The built-in fallback font draws
// every character but the space as a solid box, so text works without any
// font data. Measures are summed in 64 bits and held to the int32 range.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"
#include "lib/draw/ui_rect.h"

struct toskavel_font;

struct toskavel_font_ops {
    int32_t (*advance)(const toskavel_font* font, char c);
    // Draws c with its cell's top-left at (x, y), only inside clip; the
    // frame's rows are `width` bytes apart. Returns the advance.
    int32_t (*draw)(const toskavel_font* font, uint8_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                    char c, uint8_t colour, toskavel_ui_rect clip);
};

struct toskavel_font {
    uint32_t id;
    int32_t ascent;
    int32_t descent;
    int32_t line_height;
    int32_t advance;
    const toskavel_font_ops* ops;
    void* user;
};

constexpr int32_t TOSKAVEL_FONT_REGISTRY_MAX = 16;
constexpr size_t TOSKAVEL_TEXT_LAYOUT_MAX = 255;

struct toskavel_font_registry {
    toskavel_font fonts[TOSKAVEL_FONT_REGISTRY_MAX];
    int32_t count;
};

struct toskavel_text_layout {
    int32_t x;
    int32_t top;
    int32_t baseline;
    int32_t width;
    uint64_t length;
    int32_t truncated;
    char text[TOSKAVEL_TEXT_LAYOUT_MAX + 1];
};

void toskavel_font_fallback(toskavel_font* font, uint32_t id, int32_t advance, int32_t line_height);
void toskavel_font_registry_init(toskavel_font_registry* registry);
// 3 for null arguments or a font without ops; replaces a font of the same
// id; else appends, or 5 when 16 fonts are registered.
toskavel_status toskavel_font_register(toskavel_font_registry* registry, const toskavel_font* font);
// The font with that id, else the first registered; null when none.
const toskavel_font* toskavel_font_get(const toskavel_font_registry* registry, uint32_t id);
int32_t toskavel_font_measure(const toskavel_font* font, const char* text, size_t n);
int32_t toskavel_font_text_width(const toskavel_font* font, const char* text);
// `out` (optional, `cap` bytes) receives the laid-out text.
toskavel_text_layout toskavel_font_layout(const toskavel_font* font, const char* text, toskavel_ui_rect rect,
                                          int32_t align, char* out, size_t cap);
// Lays the text out and draws it into a frame whose rows are `width` bytes
// apart, clipped to the rectangle and the frame.
toskavel_text_layout toskavel_font_draw(const toskavel_font* font, uint8_t* pixels, int32_t width, int32_t height,
                                        const char* text, toskavel_ui_rect rect, int32_t align, uint8_t colour);
