// Clipped drawing primitives of the HUD and the map renderer.
#include "lib/draw/fb.h"

#include <cstring>

#include "lib/draw/draw_internal.h"

using namespace toskavel_draw_detail;

int64_t toskavel_fb_row_pitch(const toskavel_fb* fb) {
    if (!fb || !fb->pixels || fb->width < 1 || fb->height < 1 || fb->pitch < 0) return -1;
    // Pitch 0 stands for packed rows, so a 320-wide frame with pitch 0 steps 320 bytes from one
    // row to the next.
    if (fb->pitch == 0) return fb->width;
    // A pitch below the width would make rows overlap, so it is refused like a negative one; a
    // pitch above the width is kept as is.
    return fb->pitch < fb->width ? -1 : fb->pitch;
}

int fb_target_make(const toskavel_fb* fb, int64_t x, int64_t y, int64_t w, int64_t h, toskavel_fb_target* out) {
    // *out is cleared before any check so that every later refusal leaves null pixels, which
    // fb_fill and fb_blit_sprite treat as nothing to draw.
    if (!out) return 0;
    *out = toskavel_fb_target{};
    const int64_t pitch = toskavel_fb_row_pitch(fb);
    if (pitch < 0) return 0;
    int64_t x0, x1, y0, y1;
    // For example x = -10, w = 30 on a 320-wide frame clips to [0, 20), while x = 400 clips to
    // nothing and the call returns 0.
    if (!clip_span(x, w, 0, fb->width, &x0, &x1) || !clip_span(y, h, 0, fb->height, &y0, &y1)) return 0;
    out->pixels = fb->pixels;
    out->pitch = pitch;
    // The clipped edges lie in [0, width] and [0, height], both int32 values, so narrowing keeps
    // them exact.
    out->x0 = static_cast<int32_t>(x0);
    out->x1 = static_cast<int32_t>(x1);
    out->y0 = static_cast<int32_t>(y0);
    out->y1 = static_cast<int32_t>(y1);
    return 1;
}

namespace {

int whole_frame(const toskavel_fb* fb, toskavel_fb_target* t) {
    // A null frame is given zero sizes only so the call can be formed; fb_target_make refuses it
    // at the pitch check.
    return fb_target_make(fb, 0, 0, fb ? fb->width : 0, fb ? fb->height : 0, t);
}

// No bounds check here: every caller passes coordinates already clipped to the target.
uint8_t* at(const toskavel_fb_target* t, int64_t x, int64_t y) { return t->pixels + y * t->pitch + x; }

// One pixel through the LUT, kept when keyed. The keyed case is written
// without a branch: sprite art alternates keyed and drawn pixels too often
// for a branch to be predicted.
template <bool kLut, bool kKey>
inline void put(uint8_t* dst, uint8_t p, const uint8_t* lut, const uint8_t* key) {
    const uint8_t v = kLut ? lut[p] : p;
    // With key[p] 1 the mask is 0xFF and the destination byte survives; with key[p] 0 it is 0x00
    // and v replaces it.
    if (kKey) {
        const uint8_t keep = static_cast<uint8_t>(0 - (key[p] != 0));  // 0xFF when keyed
        *dst = static_cast<uint8_t>((*dst & keep) | (v & ~keep));
    } else {
        *dst = v;
    }
}

// One destination row of a scaled blit: columns [from, to) of the
// destination take source columns off(x) = (x - dx) * sw / dw stepped
// exactly without a division per pixel.
template <bool kLut, bool kKey>
void scaled_row(uint8_t* dst, const uint8_t* src, int64_t count, uint64_t q, uint64_t r, uint64_t qs, uint64_t rs,
                uint64_t dw, const uint8_t* lut, const uint8_t* key) {
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t p = src[q];
        put<kLut, kKey>(dst + i, p, lut, key);
        // q is the source column and r its remainder in units of dw. With sw 3 and dw 2 (qs 1, rs
        // 1) from q 0, the columns read are 0, 1, 3, matching 2 * 3 / 2 = 3 for the third pixel.
        q += qs;
        r += rs;
        if (r >= dw) {
            r -= dw;
            ++q;
        }
    }
}

template <bool kLut, bool kKey>
void same_row(uint8_t* dst, const uint8_t* src, int64_t count, const uint8_t* lut, const uint8_t* key) {
    // With equal sizes the source columns are the destination columns shifted by one offset, so no
    // stepping is needed.
    for (int64_t i = 0; i < count; ++i) put<kLut, kKey>(dst + i, src[i], lut, key);
}

// floor(off * num / den) and its remainder, in 64 bits when the product
// fits (always for real frames), else in 128 bits.
void scaled_start(uint64_t off, uint64_t num, uint64_t den, uint64_t* q, uint64_t* r) {
    unsigned long long product;
    // The 64-bit product fits whenever off * num stays below 2^64.
    if (!__builtin_umulll_overflow(off, num, &product)) {
        *q = product / den;
        *r = product % den;
        return;
    }
    // Because off is below den (the offset lies inside the destination span), the quotient is
    // below num and fits back into 64 bits.
    const u128 p = static_cast<u128>(off) * num;
    *q = static_cast<uint64_t>(p / den);
    *r = static_cast<uint64_t>(p % den);
}

template <bool kLut, bool kKey>
void blit_rows(const toskavel_fb_target* t, int64_t dx, int64_t dy, int64_t dw, int64_t dh,
               const toskavel_indexed_image* image, int64_t sx, int64_t sy, int64_t sw, int64_t sh, int64_t x0,
               int64_t x1, int64_t y0, int64_t y1, const uint8_t* lut, const uint8_t* key) {
    const int64_t count = x1 - x0;
    const bool same = dw == sw && dh == sh;
    const uint64_t udw = static_cast<uint64_t>(dw), udh = static_cast<uint64_t>(dh);
    // Source column and row of the first visible pixel, then exact steps
    // (quotient and remainder) with no division per pixel or per row.
    uint64_t q0, r0, rq, rr;
    // Clipping keeps x0 >= dx and y0 >= dy, so the offsets are never negative; dx = -5 on a target
    // starting at 0 gives offset 5.
    scaled_start(static_cast<uint64_t>(x0 - dx), static_cast<uint64_t>(sw), udw, &q0, &r0);
    scaled_start(static_cast<uint64_t>(y0 - dy), static_cast<uint64_t>(sh), udh, &rq, &rr);
    // With sw 16 and dw 32, qs is 0 and rs 16, so each source column is drawn twice.
    const uint64_t qs = static_cast<uint64_t>(sw) / udw, rs = static_cast<uint64_t>(sw) % udw;
    const uint64_t rqs = static_cast<uint64_t>(sh) / udh, rrs = static_cast<uint64_t>(sh) % udh;
    for (int64_t y = y0; y < y1; ++y) {
        // rq stays below sh, so the row read stays inside the part that image_part_ok accepted.
        const uint8_t* src = image->pixels + (sy + static_cast<int64_t>(rq)) * image->width + sx;
        uint8_t* dst = at(t, x0, y);
        // When sizes match, q0 equals x0 - dx, which is the offset same_row is given.
        if (same)
            same_row<kLut, kKey>(dst, src + (x0 - dx), count, lut, key);
        else
            scaled_row<kLut, kKey>(dst, src, count, q0, r0, qs, rs, udw, lut, key);
        // Rows step the same way columns do, with remainder rr in units of dh.
        rq += rqs;
        rr += rrs;
        if (rr >= udh) {
            rr -= udh;
            ++rq;
        }
    }
}

}  // namespace

void fb_fill(const toskavel_fb_target* target, int64_t x, int64_t y, int64_t w, int64_t h, uint8_t colour) {
    if (!target || !target->pixels) return;
    int64_t x0, x1, y0, y1;
    // The rectangle is clipped to the target's rectangle, not to the whole frame; a w or h of 0 or
    // below draws nothing.
    if (!clip_span(x, w, target->x0, target->x1, &x0, &x1) || !clip_span(y, h, target->y0, target->y1, &y0, &y1))
        return;
    for (int64_t row = y0; row < y1; ++row) std::memset(at(target, x0, row), colour, static_cast<size_t>(x1 - x0));
}

void fb_blit_sprite(const toskavel_fb_target* target, int64_t dx, int64_t dy, int64_t dw, int64_t dh,
                    const toskavel_indexed_image* image, int64_t sx, int64_t sy, int64_t sw, int64_t sh,
                    const uint8_t* lut, const uint8_t* key) {
    if (!target || !target->pixels || !image_part_ok(image, sx, sy, sw, sh) || dw < 1 || dh < 1) return;
    int64_t x0, x1, y0, y1;
    if (!clip_span(dx, dw, target->x0, target->x1, &x0, &x1) || !clip_span(dy, dh, target->y0, target->y1, &y0, &y1))
        return;
    // Each of the four cases gets its own instantiation, so the per-pixel loop tests no null
    // pointers.
    if (lut && key)
        blit_rows<true, true>(target, dx, dy, dw, dh, image, sx, sy, sw, sh, x0, x1, y0, y1, lut, key);
    else if (lut)
        blit_rows<true, false>(target, dx, dy, dw, dh, image, sx, sy, sw, sh, x0, x1, y0, y1, lut, key);
    else if (key)
        blit_rows<false, true>(target, dx, dy, dw, dh, image, sx, sy, sw, sh, x0, x1, y0, y1, lut, key);
    else
        blit_rows<false, false>(target, dx, dy, dw, dh, image, sx, sy, sw, sh, x0, x1, y0, y1, lut, key);
}

void hud_fb_px(const toskavel_fb* fb, int64_t x, int64_t y, uint8_t colour) {
    const int64_t pitch = toskavel_fb_row_pitch(fb);
    // The pitch test comes first because it also covers a null fb before fb->width is read.
    if (pitch < 0 || x < 0 || y < 0 || x >= fb->width || y >= fb->height) return;
    fb->pixels[y * pitch + x] = colour;
}

void hud_fb_fill(const toskavel_fb* fb, int64_t x, int64_t y, int64_t w, int64_t h, uint8_t colour) {
    toskavel_fb_target t;
    if (whole_frame(fb, &t)) fb_fill(&t, x, y, w, h, colour);
}

void hud_fb_frame(const toskavel_fb* fb, int64_t x, int64_t y, int64_t w, int64_t h, uint8_t colour) {
    if (w < 1 || h < 1) return;
    // For w = 1 the left and right edges coincide, as do top and bottom for h = 1.
    const int64_t right = sat_add(sat_add(x, w), -1), bottom = sat_add(sat_add(y, h), -1);
    hud_fb_fill(fb, x, y, w, 1, colour);
    hud_fb_fill(fb, x, bottom, w, 1, colour);
    hud_fb_fill(fb, x, y, 1, h, colour);
    hud_fb_fill(fb, right, y, 1, h, colour);
}

void hud_draw_pips(const toskavel_fb* fb, int64_t x, int64_t y, int64_t w, int64_t n, uint8_t on, uint8_t off) {
    if (n < 1 || toskavel_fb_row_pitch(fb) < 0) return;
    // n above a quarter of the int64 range cannot fit any frame; hold the
    // span arithmetic in range instead of overflowing.
    const int64_t big = INT64_MAX / 8;
    // n pips 2 wide and 4 apart end 4n - 2 columns after the first; n = 3 puts pips at 0, 4 and 8
    // and ends at 10.
    const int64_t span2 = n > big ? INT64_MAX : 4 * n - 2;
    const bool wide = w >= span2;
    const int64_t span = wide ? span2 : n;
    const int64_t rows = wide ? 2 : 1;
    hud_fb_fill(fb, x, y, w, rows, off);
    // With w 20 and span 10 the bar starts at x + 5.
    int64_t start = sat_add(x, (w - span) / 2);
    // Only pips that can land inside the frame are visited.
    const int64_t step = wide ? 4 : 1;
    int64_t first = 0;
    // With start -100 and step 4, first is 24, so the first pip visited sits at -4; stopping one
    // step short keeps any pip that reaches into the frame.
    if (start < -step) first = (-start) / step - 1;
    for (int64_t i = first; i < n; ++i) {
        const int64_t px = sat_add(start, i * step);
        // px only grows, so the first pip past the right edge ends the loop.
        if (px >= fb->width) break;
        hud_fb_fill(fb, px, y, wide ? 2 : 1, rows, on);
    }
}

void hud_draw_icon(const toskavel_fb* fb, int64_t x, int64_t y, int64_t size, int32_t shape, uint8_t colour) {
    if (toskavel_fb_row_pitch(fb) < 0 || size < 2) return;
    const int32_t s = shape < 0 ? 0 : shape % 6;
    // Offsets run from 1 - r to r - 1, so size 8 gives r 4 and a shape 7 pixels across.
    const int64_t r = size / 2;
    const int64_t cx = sat_add(x, r), cy = sat_add(y, r);
    // Only offsets that land inside the frame are visited.
    const int64_t dy0 = max64(1 - r, sat_add(0, -cy)), dy1 = min64(r - 1, sat_add(fb->height - 1, -cy));
    const int64_t dx0 = max64(1 - r, sat_add(0, -cx)), dx1 = min64(r - 1, sat_add(fb->width - 1, -cx));
    for (int64_t dy = dy0; dy <= dy1; ++dy) {
        for (int64_t dx = dx0; dx <= dx1; ++dx) {
            const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
            bool draw = false;
            switch (s) {
            case 0: draw = true; break;
            // The half width grows with dy; for r 4 the top row (dy -3) is one pixel and the
            // bottom row (dy 3) spans ax up to 3.
            case 1: draw = ax <= (r - 1 + dy) / 2; break;
            // Adding in 128 bits keeps a huge r from overflowing the test.
            case 2: draw = static_cast<i128>(ax) + ay <= r - 1; break;
            case 3:
                draw = static_cast<i128>(dx) * dx + static_cast<i128>(dy) * dy <= static_cast<i128>(r - 1) * (r - 1);
                break;
            case 4: draw = ax <= 1 || ay <= 1; break;
            // Points where |ax - ay| is at most 1 lie along both diagonals.
            default: draw = (ax > ay ? ax - ay : ay - ax) <= 1; break;
            }
            if (draw) hud_fb_px(fb, cx + dx, cy + dy, colour);
        }
    }
}

void hud_fb_blit_sub(const toskavel_fb* fb, int64_t dx, int64_t dy, const toskavel_indexed_image* image, int64_t sx,
                     int64_t sy, int64_t w, int64_t h, const uint8_t* lut, const uint8_t* key) {
    toskavel_fb_target t;
    // Source and destination sizes are equal, so fb_blit_sprite takes the same_row path.
    if (!image_part_ok(image, sx, sy, w, h) || !whole_frame(fb, &t)) return;
    fb_blit_sprite(&t, dx, dy, w, h, image, sx, sy, w, h, lut, key);
}
