/*
 * Lays text out in a rectangle and draws it into 8-bit frames through a font's advance and draw
 * operations, with a built-in fallback font that paints each character but the space as a solid
 * box. Widths are summed in 64 bits and saturated to the int32 range. toskavel_font_layout picks
 * the text that fits, or a prefix plus "..." when it does not, then places it by alignment and
 * centres it vertically. toskavel_font_draw runs the layout into a local buffer and draws that
 * text glyph by glyph, moving a pen by each returned advance. The registry is a fixed array
 * searched linearly by id.
 */
#include "lib/draw/font.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr char kDots[] = "...";
constexpr size_t kDotCount = 3;

// Saturates to the int32 range, so 3000000000 becomes 2147483647 and a negative overflow becomes
// the int32 minimum.
int32_t sat32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t fb_advance(const toskavel_font* font, char) { return font ? font->advance : 0; }

// The box is inset by one pixel on every side: at x = 10 with advance 8 it covers columns 11 to 16
// (x1 = 17, half-open), leaving a gap between neighbouring glyphs.
int32_t fb_draw(const toskavel_font* font, uint8_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                char c, uint8_t colour, toskavel_ui_rect clip) {
    if (!font) return 0;
    // A space, or a frame with no pixels, draws nothing but still returns the advance so the pen
    // keeps moving.
    if (c == ' ' || !pixels || width < 1 || height < 1) return font->advance;
    // Inclusive box x + 1 .. x + advance - 2, y + 1 .. y + line height - 2,
    // cut to the clip rectangle and the frame (half-open from here on).
    int64_t x0 = std::max<int64_t>({static_cast<int64_t>(x) + 1, clip.x, 0});
    int64_t y0 = std::max<int64_t>({static_cast<int64_t>(y) + 1, clip.y, 0});
    int64_t x1 = std::min<int64_t>({static_cast<int64_t>(x) + font->advance - 1,
                                    static_cast<int64_t>(clip.x) + clip.w, width});
    int64_t y1 = std::min<int64_t>({static_cast<int64_t>(y) + font->line_height - 1,
                                    static_cast<int64_t>(clip.y) + clip.h, height});
    // A clip that leaves x1 <= x0 or y1 <= y0 writes no bytes at all.
    for (int64_t row = y0; row < y1; ++row)
        if (x1 > x0) std::memset(pixels + row * width + x0, colour, static_cast<size_t>(x1 - x0));
    return font->advance;
}

const toskavel_font_ops g_fallback_ops = {fb_advance, fb_draw};

// Measuring needs only the advance operation; a font without draw can still be laid out.
bool can_measure(const toskavel_font* font) { return font && font->ops && font->ops->advance; }

// Stops at n characters or at the first NUL, whichever comes first; callers check can_measure
// before this dereferences the ops.
int64_t measure64(const toskavel_font* font, const char* text, size_t n) {
    int64_t sum = 0;
    for (size_t i = 0; i < n && text[i] != '\0'; ++i) sum += font->ops->advance(font, text[i]);
    return sum;
}

}  // namespace

// Advance and line height are held at 1 or more; a line height of 10 gives descent 2 and ascent 8.
void toskavel_font_fallback(toskavel_font* font, uint32_t id, int32_t advance, int32_t line_height) {
    if (!font) return;
    int32_t lh = std::max(line_height, 1);
    font->id = id;
    font->advance = std::max(advance, 1);
    font->line_height = lh;
    font->descent = lh / 5;
    font->ascent = lh - font->descent;
    font->ops = &g_fallback_ops;
    font->user = nullptr;
}

void toskavel_font_registry_init(toskavel_font_registry* registry) {
    if (registry) std::memset(registry, 0, sizeof *registry);
}

toskavel_status toskavel_font_register(toskavel_font_registry* registry, const toskavel_font* font) {
    if (!registry || !font || !font->ops) return TOSKAVEL_INVALID;
    // A count outside 0 to 16 is read as the nearest bound, so the loops never leave the array.
    int32_t count = std::clamp(registry->count, 0, TOSKAVEL_FONT_REGISTRY_MAX);
    for (int32_t i = 0; i < count; ++i) {
        // The same id overwrites in place without changing the count, so registering through here
        // keeps ids unique.
        if (registry->fonts[i].id == font->id) {
            registry->fonts[i] = *font;
            return TOSKAVEL_OK;
        }
    }
    // Checked after the id search, so replacing an existing font still succeeds when the registry
    // is full.
    if (count >= TOSKAVEL_FONT_REGISTRY_MAX) return TOSKAVEL_OVERRUN;
    registry->fonts[count] = *font;
    registry->count = count + 1;
    return TOSKAVEL_OK;
}

const toskavel_font* toskavel_font_get(const toskavel_font_registry* registry, uint32_t id) {
    if (!registry) return nullptr;
    int32_t count = std::clamp(registry->count, 0, TOSKAVEL_FONT_REGISTRY_MAX);
    if (count == 0) return nullptr;
    for (int32_t i = 0; i < count; ++i)
        if (registry->fonts[i].id == id) return &registry->fonts[i];
    // An unknown id falls back to the first registered font rather than null.
    return &registry->fonts[0];
}

int32_t toskavel_font_measure(const toskavel_font* font, const char* text, size_t n) {
    if (!can_measure(font) || !text) return 0;
    return sat32(measure64(font, text, n));
}

int32_t toskavel_font_text_width(const toskavel_font* font, const char* text) {
    if (!text) return 0;
    return toskavel_font_measure(font, text, std::strlen(text));
}

toskavel_text_layout toskavel_font_layout(const toskavel_font* font, const char* text, toskavel_ui_rect rect,
                                          int32_t align, char* out, size_t cap) {
    toskavel_text_layout lay{};
    lay.x = rect.x;
    lay.top = rect.y;
    if (out && cap > 0) out[0] = '\0';
    if (!can_measure(font) || !text) return lay;

    // A negative width counts as 0, so most non-empty text then ends up cut or empty.
    int64_t avail = std::max(rect.w, 0);
    size_t len = std::strlen(text);
    size_t n = 0;
    // Text that fits is copied as it is, at most 255 bytes, with no dots added.
    if (measure64(font, text, len) <= avail) {
        n = std::min(len, TOSKAVEL_TEXT_LAYOUT_MAX);
        std::memcpy(lay.text, text, n);
    } else {
        int64_t dots = measure64(font, kDots, kDotCount);
        // A rectangle too narrow even for "..." yields empty text with truncated left at 0.
        if (avail >= dots) {
            int64_t room = avail - dots, sum = 0;
            // The prefix leaves room for the dots, so a cut text always
            // shows that it was cut.
            while (n < len && n < TOSKAVEL_TEXT_LAYOUT_MAX - kDotCount) {
                // With advance 8 and width 40 the dots take 24, leaving room 16: two characters
                // fit, the third would reach 24, giving "ab...". The bound of 252 keeps n plus the
                // three dots inside the 256-byte buffer.
                sum += font->ops->advance(font, text[n]);
                if (sum > room) break;
                lay.text[n] = text[n];
                ++n;
            }
            for (size_t d = 0; d < kDotCount; ++d) lay.text[n++] = '.';
            lay.truncated = 1;
        }
    }
    lay.text[n] = '\0';
    int64_t w = measure64(font, lay.text, n);
    lay.width = sat32(w);
    int64_t x = rect.x;
    // Align 1 centres and 2 right-aligns; any other value keeps the left edge. Width 100 and text
    // width 40 centred gives x = rect.x + 30.
    if (align == 1) x += (avail - w) / 2;
    if (align == 2) x += avail - w;
    lay.x = sat32(std::max<int64_t>(x, rect.x));
    // A rectangle of height 20 and line height 10 gives top = rect.y + 5; a rectangle shorter than
    // the line is held at rect.y.
    int64_t top = static_cast<int64_t>(rect.y) + (static_cast<int64_t>(rect.h) - font->line_height) / 2;
    lay.top = sat32(std::max<int64_t>(top, rect.y));
    lay.baseline = sat32(static_cast<int64_t>(lay.top) + font->ascent);
    lay.length = n;
    // Only cap - 1 bytes fit in out, and length then reports the copied count, which
    // toskavel_font_draw relies on.
    if (out && cap > 0) {
        size_t copy = std::min(n, cap - 1);
        std::memcpy(out, lay.text, copy);
        out[copy] = '\0';
        lay.length = copy;
    }
    return lay;
}

toskavel_text_layout toskavel_font_draw(const toskavel_font* font, uint8_t* pixels, int32_t width, int32_t height,
                                        const char* text, toskavel_ui_rect rect, int32_t align, uint8_t colour) {
    // One byte above the layout maximum, so the copy into buf never shortens the laid-out text.
    char buf[TOSKAVEL_TEXT_LAYOUT_MAX + 1];
    toskavel_text_layout lay = toskavel_font_layout(font, text, rect, align, buf, sizeof buf);
    // The layout is returned even when nothing can be drawn, so callers still get its metrics.
    if (!pixels || width < 1 || height < 1 || !font || !font->ops || !font->ops->draw) return lay;
    // The clip is the rectangle cut to the frame; each glyph draw stays inside it.
    int64_t x0 = std::max<int64_t>(rect.x, 0), y0 = std::max<int64_t>(rect.y, 0);
    int64_t x1 = std::min<int64_t>(static_cast<int64_t>(rect.x) + rect.w, width);
    int64_t y1 = std::min<int64_t>(static_cast<int64_t>(rect.y) + rect.h, height);
    if (x1 <= x0 || y1 <= y0) return lay;
    toskavel_ui_rect clip{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                          static_cast<int32_t>(y1 - y0)};
    int64_t pen = lay.x;
    for (size_t i = 0; i < lay.length && buf[i] != '\0'; ++i) {
        // Stops once the pen leaves the int32 range, so the cast passed to draw is exact.
        if (pen > std::numeric_limits<int32_t>::max() || pen < std::numeric_limits<int32_t>::min()) break;
        pen += font->ops->draw(font, pixels, width, height, static_cast<int32_t>(pen), lay.top, buf[i], colour, clip);
    }
    return lay;
}
