/*
 * Fills a toskavel_sheet record and routes its drawing: take sets the picture and its lookup
 * table, key builds the see-through table from the picture's palette, find_runs stores the opaque
 * runs in the record, and blit draws with them. key and find_runs need take first, and runs found
 * before the key is set are found under that older key.
 */
#include "lib/draw/sheet.h"

void toskavel_sheet_take(toskavel_sheet* sheet, const toskavel_indexed_image* image, const uint8_t* screen) {
    if (sheet == nullptr || image == nullptr) return;
    sheet->image = image;
    build_pal_lut(image->palette, screen, sheet->lut);
}

void toskavel_sheet_key(toskavel_sheet* sheet, int include_zero, uint32_t key_index) {
    if (sheet == nullptr || sheet->image == nullptr) return;
    hud_build_key(sheet->image->palette, include_zero, key_index, sheet->key);
}

int toskavel_sheet_find_runs(toskavel_sheet* sheet, toskavel_fb_run_store* store) {
    if (sheet == nullptr || sheet->image == nullptr) return 0;
    return fb_runs_build(store, sheet->image, sheet->key, &sheet->runs);
}

void toskavel_sheet_blit(const toskavel_fb* fb, int64_t dx, int64_t dy, const toskavel_sheet* sheet, int64_t sx,
                         int64_t sy, int64_t w, int64_t h, const toskavel_fb_run_store* store) {
    if (sheet == nullptr || sheet->image == nullptr) return;
    // Without a store the per-pixel blit is used; hud_fb_blit_runs falls back to it as well when
    // the stored runs do not match the picture.
    if (store == nullptr) {
        hud_fb_blit_sub(fb, dx, dy, sheet->image, sx, sy, w, h, sheet->lut, sheet->key);
        return;
    }
    hud_fb_blit_runs(fb, dx, dy, sheet->image, sx, sy, w, h, sheet->lut, sheet->key, store, &sheet->runs);
}
