/*
 * Draws the menus' pieces into the shell's 8-bit frame and finds folder entries ignoring letter
 * case. Positions are clipped in 64-bit arithmetic before being narrowed to the int32 ranges the
 * fill and font calls take. An image blit works in three steps: visible() clips the source
 * rectangle to the frame, recolour() builds a palette look-up for only the indices inside that
 * clipped part and marks the transparent ones, and copy_rect() writes the pixels. The big title is
 * rendered once in the small font into a work buffer, and each lit pixel is then drawn as a
 * square.
 */
#include "engine/menus/menu_draw.h"

#include <dirent.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "lib/core/text.h"
#include "lib/draw/fb.h"

namespace {

// At six columns per character, 40 characters need 239 columns, which fits kWorkWidth; kWorkHeight
// holds the seven font rows.
constexpr int32_t kBigTextMaxChars = 40;
constexpr int32_t kWorkWidth = 256;
constexpr int32_t kWorkHeight = 8;
constexpr int32_t kPointerCellW = 32;
constexpr int32_t kPointerCellH = 25;
constexpr int32_t kPointerSheetW = 288;
constexpr int32_t kPointerSheetH = 200;
constexpr uint8_t kPointerKeyIndex = 11;

bool frame_ok(const toskavel_shell_frame* frame) {
    return frame && frame->pixels && frame->width > 0 && frame->height > 0;
}

// Example: x = -3 with size 4 gives x0 = 0 and x1 = 1, so only one column is filled.
void fill_square(toskavel_shell_frame* frame, int64_t x, int64_t y, int64_t size, uint8_t colour) {
    // Clip in 64 bits before the fill narrows to the frame's range.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(x + size, frame->width), y1 = std::min<int64_t>(y + size, frame->height);
    if (x1 <= x0 || y1 <= y0) return;
    toskavel_frame_fill_rect(frame, static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                             static_cast<int32_t>(y1 - y0), colour);
}

// The part of a w x h source rectangle placed at (x, y) that lands inside
// the frame, as source columns [col0, col1) and rows [row0, row1).
struct Visible {
    // Half-open ranges in source coordinates; empty when nothing lands in the frame.
    int64_t col0, col1, row0, row1;
    bool empty() const { return col1 <= col0 || row1 <= row0; }
};

// Example: a frame 640 wide, x = 620 and w = 32 give columns [0, 20); x = -5 gives col0 = 5.
Visible visible(const toskavel_shell_frame* frame, int64_t x, int64_t y, int64_t w, int64_t h) {
    return {std::max<int64_t>(0, -x), std::min<int64_t>(w, frame->width - x), std::max<int64_t>(0, -y),
            std::min<int64_t>(h, frame->height - y)};
}

// Image colours recoloured to the frame's nearest colours; `transparent`
// marks the indices that are not drawn.
struct Recolour {
    std::array<uint8_t, 256> lut{};
    std::array<uint8_t, 256> transparent{};
};

// Each nearest-colour look-up scans the whole frame palette, so only the
// colours that will be drawn are looked up: a thumbnail or a pointer uses
// far fewer than 256.
Recolour recolour(const toskavel_shell_frame* frame, const toskavel_indexed_image* image, int64_t src_y,
                  const Visible& v, bool keyed) {
    std::array<uint8_t, 256> used{};
    for (int64_t row = v.row0; row < v.row1; ++row) {
        const uint8_t* src = image->pixels + (src_y + row) * image->width;
        // Marks each index that appears in the clipped rectangle; copy_rect reads exactly these,
        // so lut entries left at 0 are never used.
        for (int64_t col = v.col0; col < v.col1; ++col) used[src[col]] = 1;
    }
    Recolour r;
    for (int32_t i = 0; i < 256; ++i) {
        const uint8_t* rgb = image->palette + 3 * i;
        if (used[i]) r.lut[i] = toskavel_palette_nearest(frame->palette, rgb[0], rgb[1], rgb[2]);
        if (keyed && is_chroma_rgb(rgb[0], rgb[1], rgb[2])) r.transparent[i] = 1;
    }
    return r;
}

// Expects the same v and src_y that r was built from; frame row y + row and column x + col stay in
// range because v clipped them.
void copy_rect(toskavel_shell_frame* frame, int64_t x, int64_t y, const toskavel_indexed_image* image, int64_t src_y,
               const Visible& v, const Recolour& r) {
    for (int64_t row = v.row0; row < v.row1; ++row) {
        const uint8_t* src = image->pixels + (src_y + row) * image->width;
        uint8_t* dst = frame->pixels + (y + row) * frame->width;
        for (int64_t col = v.col0; col < v.col1; ++col)
            if (!r.transparent[src[col]]) dst[x + col] = r.lut[src[col]];
    }
}

}  // namespace

void toskavel_menu_outline(toskavel_shell_frame* frame, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t colour) {
    if (!frame_ok(frame) || w <= 0 || h <= 0) return;
    toskavel_frame_fill_rect(frame, x, y, w, 1, colour);
    // The far edge is clamped in 64 bits so y + h - 1 cannot overflow: y = 10, h = 5 puts the
    // bottom row at 14.
    toskavel_frame_fill_rect(
        frame, x, static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + h - 1, INT32_MIN, INT32_MAX)), w, 1, colour);
    toskavel_frame_fill_rect(frame, x, y, 1, h, colour);
    toskavel_frame_fill_rect(frame, static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + w - 1, INT32_MIN, INT32_MAX)),
                             y, 1, h, colour);
}

void toskavel_menu_text_centered(toskavel_shell_frame* frame, int32_t cx, int32_t y, const char* text, uint8_t colour) {
    if (!frame_ok(frame) || !text) return;
    const int64_t width = toskavel_hud_font_width(text);
    // Example: text 29 pixels wide centred on cx = 100 starts at x = 86.
    const int64_t x = static_cast<int64_t>(cx) - width / 2;
    toskavel_hud_font_text(frame->pixels, frame->width, frame->height, frame->width,
                           static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)), y, text, colour);
}

void toskavel_menu_big_text(toskavel_shell_frame* frame, int32_t cx, int32_t y, const char* text, int32_t scale,
                            uint8_t lower, uint8_t upper, uint8_t shadow) {
    if (!frame_ok(frame) || !text || !*text) return;
    char clipped[kBigTextMaxChars + 1];
    // strnlen reads at most 40 bytes, so longer text is cut rather than overrunning clipped.
    const size_t n = strnlen(text, kBigTextMaxChars);
    std::memcpy(clipped, text, n);
    clipped[n] = '\0';
    std::array<uint8_t, kWorkWidth * kWorkHeight> work{};
    toskavel_hud_font_text(work.data(), kWorkWidth, kWorkHeight, kWorkWidth, 0, 0, clipped, 1);
    // Six columns per character, less the gap after the last one: three characters give 17
    // columns.
    const int64_t w = 6 * static_cast<int64_t>(n) - 1;
    const int64_t s = scale;
    // Example: w = 17 and scale 3 give a width of 51, so left = cx - 25.
    const int64_t left = cx - w * s / 2;
    // Pass 0 draws the shadow one square down and right, and pass 1 draws the letters over it, so
    // the letters stay uncovered.
    for (int pass = 0; pass < 2; ++pass) {
        for (int64_t r = 0; r < 7; ++r) {
            for (int64_t c = 0; c < std::min<int64_t>(w, kWorkWidth); ++c) {
                if (!work[r * kWorkWidth + c]) continue;
                if (pass == 0) {
                    fill_square(frame, left + s + c * s, y + s + r * s, s, shadow);
                } else {
                    fill_square(frame, left + c * s, y + r * s, s, r <= 2 ? upper : lower);
                }
            }
        }
    }
}

void toskavel_menu_blit(toskavel_shell_frame* frame, int32_t x, int32_t y, const toskavel_indexed_image* image,
                        int32_t src_y, int32_t w, int32_t h, int32_t keyed) {
    if (!frame_ok(frame) || !image || !image->pixels || w <= 0 || h <= 0 || src_y < 0) return;
    // The rectangle must lie inside the image; the sum is taken in 64 bits so src_y + h cannot
    // overflow.
    if (image->width < w || static_cast<int64_t>(image->height) < static_cast<int64_t>(src_y) + h) return;
    const Visible v = visible(frame, x, y, w, h);
    if (v.empty()) return;
    Recolour r = recolour(frame, image, src_y, v, keyed != 0);
    if (keyed) {
        // In addition to chroma colours, index 0 and the image's top-left pixel index are never
        // drawn.
        r.transparent[0] = 1;
        r.transparent[image->pixels[0]] = 1;
    }
    copy_rect(frame, x, y, image, src_y, v, r);
}

void toskavel_menu_button(toskavel_shell_frame* frame, const toskavel_indexed_image* sheet, int32_t x, int32_t y,
                          const char* label, int32_t lower_row, uint8_t text, uint8_t accent, uint8_t fill) {
    if (!frame_ok(frame)) return;
    const bool art =
        sheet && sheet->pixels && sheet->width >= TOSKAVEL_MENU_BUTTON_W && sheet->height >= 2 * TOSKAVEL_MENU_BUTTON_H;
    // 69 is half of the 138-pixel button width; the label's top row sits 13 pixels down.
    const int64_t cx = static_cast<int64_t>(x) + 69;
    const int64_t ty = static_cast<int64_t>(y) + 13;
    auto at = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    if (art) {
        toskavel_menu_blit(frame, x, y, sheet, lower_row ? TOSKAVEL_MENU_BUTTON_H : 0, TOSKAVEL_MENU_BUTTON_W,
                           TOSKAVEL_MENU_BUTTON_H, 1);
        // An accent copy one pixel down and right is drawn first, so it reads as a shadow behind
        // the text.
        toskavel_menu_text_centered(frame, at(cx + 1), at(ty + 1), label, accent);
        toskavel_menu_text_centered(frame, at(cx), at(ty), label, text);
        return;
    }
    toskavel_frame_fill_rect(frame, x, y, TOSKAVEL_MENU_BUTTON_W, TOSKAVEL_MENU_BUTTON_H, fill);
    toskavel_menu_outline(frame, x, y, TOSKAVEL_MENU_BUTTON_W, TOSKAVEL_MENU_BUTTON_H, accent);
    toskavel_menu_text_centered(frame, at(cx), at(ty), label, accent);
}

void toskavel_menu_pointer_sprite_draw(toskavel_shell_frame* frame, const toskavel_indexed_image* sheet, int32_t x,
                                       int32_t y) {
    if (!frame_ok(frame) || !sheet || !sheet->pixels) return;
    // The sheet must have its full size before any cell is read, even though only the top-left
    // cell is drawn.
    if (sheet->width < kPointerSheetW || sheet->height < kPointerSheetH) return;
    const Visible v = visible(frame, x, y, kPointerCellW, kPointerCellH);
    if (v.empty()) return;
    Recolour r = recolour(frame, sheet, 0, v, true);
    r.transparent[kPointerKeyIndex] = 1;
    copy_rect(frame, x, y, sheet, 0, v, r);
}

int32_t toskavel_menu_find_entry(const char* dir, const char* name, char* out, size_t cap) {
    if (!dir || !name || !out || cap == 0) return 0;
    // Rejected up front because a case-folded match would find the folder itself or its parent.
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return 0;
    DIR* d = opendir(dir);
    if (!d) return 0;
    // Of names that differ only in letter case the smallest byte-wise, as
    // the data-root index keeps it: the menus then take the file the game
    // and the tools read, whatever order the folder lists its entries in.
    char best[sizeof(dirent::d_name)] = {};
    bool seen = false;
    // Every entry is scanned, because the byte-wise smallest match can come anywhere in the
    // listing.
    while (const dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (!toskavel_text::equal_fold(e->d_name, name)) continue;
        if (!seen || std::strcmp(e->d_name, best) < 0)
            toskavel_text::copy(best, sizeof best, std::string_view(e->d_name));
        seen = true;
    }
    closedir(d);
    int32_t found = 0;
    if (seen) {
        const int n = std::snprintf(out, cap, "%s/%s", dir, best);
        // A path cut to fit would name another file.
        found = n >= 0 && static_cast<size_t>(n) < cap ? 1 : 0;
    }
    // On any failure out is left empty, so a caller never sees a partial path.
    if (!found) out[0] = '\0';
    return found;
}
