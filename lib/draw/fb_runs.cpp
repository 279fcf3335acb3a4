// Opaque runs of keyed sheets: found once per sheet, then a keyed blit
// copies whole runs through the LUT and never looks at a keyed pixel.
#include <algorithm>
#include <cstring>

#include "lib/draw/draw_internal.h"
#include "lib/draw/fb.h"

using namespace toskavel_draw_detail;

namespace {

bool runs_fit(const toskavel_fb_run_store* store, const toskavel_fb_sheet_runs* runs,
              const toskavel_indexed_image* image) {
    return store && runs && runs->pixels && runs->pixels == image->pixels && runs->width == image->width &&
           runs->height == image->height &&
           static_cast<uint64_t>(runs->first_row) + runs->height < TOSKAVEL_FB_RUN_ROWS_MAX;
}

// n bytes through the table, eight at a time: one load and one store per
// eight pixels instead of per pixel.
void lut_copy(uint8_t* d, const uint8_t* s, int64_t n, const uint8_t* lut) {
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t in;
        std::memcpy(&in, s + i, 8);
        uint64_t out = 0;
        for (int k = 0; k < 8; ++k) out |= static_cast<uint64_t>(lut[(in >> (8 * k)) & 0xFF]) << (8 * k);
        std::memcpy(d + i, &out, 8);
    }
    for (; i < n; ++i) d[i] = lut[s[i]];
}

// Source columns [c0, c1) of one sheet row to dst (the frame pixel of
// column c0), run by run. The first run that reaches c0 is found by halving.
void copy_row(uint8_t* dst, const uint8_t* src, int64_t c0, int64_t c1, const toskavel_fb_run* first,
              const toskavel_fb_run* last, const uint8_t* lut) {
    const toskavel_fb_run* r =
        std::partition_point(first, last, [c0](const toskavel_fb_run& run) { return run.x + run.length <= c0; });
    for (; r < last && r->x < c1; ++r) {
        const int64_t a = std::max<int64_t>(r->x, c0);
        const int64_t b = std::min<int64_t>(r->x + r->length, c1);
        uint8_t* d = dst + (a - c0);
        const uint8_t* s = src + a;
        if (lut) {
            lut_copy(d, s, b - a, lut);
        } else {
            std::copy(s, s + (b - a), d);
        }
    }
}

// The sheet's cell that is exactly this part, or null.
const toskavel_fb_cell* find_cell(const toskavel_fb_run_store* store, const toskavel_fb_sheet_runs* runs, int64_t sx,
                                  int64_t sy, int64_t w, int64_t h) {
    if (static_cast<uint64_t>(runs->first_cell) + runs->cell_count > store->cell_count) return nullptr;
    const toskavel_fb_cell* first = store->cells + runs->first_cell;
    for (const toskavel_fb_cell* c = first; c < first + runs->cell_count; ++c)
        if (c->rect.x == sx && c->rect.y == sy && c->rect.w == w && c->rect.h == h) return c;
    return nullptr;
}

// n pixels through the table, or copied as they are without one.
inline void copy_span(uint8_t* d, const uint8_t* s, int64_t n, const uint8_t* lut) {
    if (lut) {
        lut_copy(d, s, n, lut);
    } else {
        std::memcpy(d, s, static_cast<size_t>(n));
    }
}

// A whole cell at (dx, dy): its spans alone, each copied at once when the
// cell lies inside the target, else cut to it.
void blit_cell(const toskavel_fb_target& t, int64_t dx, int64_t dy, const toskavel_indexed_image* image,
               const toskavel_fb_cell& cell, const toskavel_fb_span* all, const uint8_t* lut) {
    const toskavel_fb_span* spans = all + cell.first_span;
    const toskavel_fb_span* end = spans + cell.span_count;
    const uint8_t* src = image->pixels + static_cast<int64_t>(cell.rect.y) * image->width + cell.rect.x;
    const int64_t width = image->width;
    if (dx >= t.x0 && dy >= t.y0 && dx + cell.rect.w <= t.x1 && dy + cell.rect.h <= t.y1) {
        uint8_t* dst = t.pixels + dy * t.pitch + dx;
        for (const toskavel_fb_span* s = spans; s < end; ++s)
            copy_span(dst + s->row * t.pitch + s->x, src + s->row * width + s->x, s->length, lut);
        return;
    }
    for (const toskavel_fb_span* s = spans; s < end; ++s) {
        const int64_t y = dy + s->row;
        int64_t a, b;
        if (y < t.y0 || y >= t.y1 || !clip_span(dx + s->x, s->length, t.x0, t.x1, &a, &b)) continue;
        copy_span(t.pixels + y * t.pitch + a, src + s->row * width + (a - dx), b - a, lut);
    }
}

}  // namespace

int fb_runs_build(toskavel_fb_run_store* store, const toskavel_indexed_image* image, const uint8_t* key,
                  toskavel_fb_sheet_runs* out) {
    if (!out) return 0;
    *out = toskavel_fb_sheet_runs{};
    if (!store || !key || !image || !image->pixels || image->width < 1 || image->height < 1) return 0;
    // Rows of this sheet, plus the entry that ends its last row.
    if (static_cast<uint64_t>(store->row_count) + image->height + 1 > TOSKAVEL_FB_RUN_ROWS_MAX) return 0;
    uint32_t runs = store->run_count;
    const uint32_t first_row = store->row_count;
    for (int64_t y = 0; y < image->height; ++y) {
        store->row_start[first_row + y] = runs;
        const uint8_t* row = image->pixels + y * image->width;
        for (int64_t x = 0; x < image->width;) {
            if (key[row[x]]) {
                ++x;
                continue;
            }
            const int64_t start = x;
            while (x < image->width && !key[row[x]]) ++x;
            if (runs == TOSKAVEL_FB_RUNS_MAX) return 0;
            store->runs[runs++] = toskavel_fb_run{static_cast<uint16_t>(start), static_cast<uint16_t>(x - start)};
        }
    }
    store->row_start[first_row + image->height] = runs;
    // Committed only now: a sheet that did not fit leaves the counts alone.
    store->run_count = runs;
    store->row_count = first_row + image->height + 1;
    *out = toskavel_fb_sheet_runs{image->pixels, image->width, image->height, first_row, 0, 0};
    return 1;
}

int fb_runs_build_cells(toskavel_fb_run_store* store, const toskavel_indexed_image* image, const uint8_t* key,
                        const toskavel_fb_rect* cells, uint32_t count, toskavel_fb_sheet_runs* out) {
    if (!fb_runs_build(store, image, key, out)) return 0;
    if (!cells || count > TOSKAVEL_FB_CELLS_MAX) return 1;
    uint32_t cell_at = store->cell_count, span_at = store->span_count;
    for (uint32_t i = 0; i < count; ++i) {
        const toskavel_fb_rect& c = cells[i];
        if (!image_part_ok(image, c.x, c.y, c.w, c.h)) continue;
        if (cell_at == TOSKAVEL_FB_CELLS_MAX) return 1;
        toskavel_fb_cell& cell = store->cells[cell_at++];
        cell = toskavel_fb_cell{c, span_at, 0};
        const int64_t c0 = c.x, c1 = static_cast<int64_t>(c.x) + c.w;
        for (int64_t row = 0; row < c.h; ++row) {
            const uint32_t* at = store->row_start + out->first_row + c.y + row;
            for (const toskavel_fb_run* r = store->runs + at[0]; r < store->runs + at[1] && r->x < c1; ++r) {
                const int64_t a = std::max<int64_t>(r->x, c0), b = std::min<int64_t>(r->x + r->length, c1);
                if (a >= b) continue;
                if (span_at == TOSKAVEL_FB_SPANS_MAX) return 1;
                store->spans[span_at++] = toskavel_fb_span{static_cast<uint16_t>(row), static_cast<uint16_t>(a - c0),
                                                           static_cast<uint16_t>(b - a)};
            }
        }
        cell.span_count = span_at - cell.first_span;
    }
    // Committed only now: cells that did not fit leave the sheet its rows.
    out->first_cell = store->cell_count;
    out->cell_count = cell_at - store->cell_count;
    store->cell_count = cell_at;
    store->span_count = span_at;
    return 1;
}

void hud_fb_blit_runs(const toskavel_fb* fb, int64_t dx, int64_t dy, const toskavel_indexed_image* image, int64_t sx,
                      int64_t sy, int64_t w, int64_t h, const uint8_t* lut, const uint8_t* key,
                      const toskavel_fb_run_store* store, const toskavel_fb_sheet_runs* runs) {
    if (!image_part_ok(image, sx, sy, w, h)) return;
    if (!runs_fit(store, runs, image)) {
        hud_fb_blit_sub(fb, dx, dy, image, sx, sy, w, h, lut, key);
        return;
    }
    toskavel_fb_target t;
    if (!fb_target_make(fb, 0, 0, fb ? fb->width : 0, fb ? fb->height : 0, &t)) return;
    int64_t x0, x1, y0, y1;
    if (!clip_span(dx, w, t.x0, t.x1, &x0, &x1) || !clip_span(dy, h, t.y0, t.y1, &y0, &y1)) return;
    if (const toskavel_fb_cell* cell = find_cell(store, runs, sx, sy, w, h)) {
        blit_cell(t, dx, dy, image, *cell, store->spans, lut);
        return;
    }
    const int64_t c0 = sx + (x0 - dx), c1 = sx + (x1 - dx);
    const uint32_t* rows = store->row_start + runs->first_row;
    for (int64_t y = y0; y < y1; ++y) {
        const int64_t r = sy + (y - dy);
        copy_row(t.pixels + y * t.pitch + x0, image->pixels + r * image->width, c0, c1, store->runs + rows[r],
                 store->runs + rows[r + 1], lut);
    }
}
