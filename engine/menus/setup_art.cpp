/*
 * Loads the new-game setup screen's art and layout through an index opened on the data root, and
 * works out the screen's title. toskavel_setup_art_load clears the images and sets the built-in
 * layout first. It then loads each picture from its first or its second path, paints every
 * colour's shield parts into the loaded shield sheet, and lets the UI resource's setup section
 * move the layout. toskavel_setup_art_of passes the renderer only the images that hold pixels, and
 * toskavel_setup_images_free releases them.
 */
#include "engine/menus/setup_art.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "engine/view/colour_art.h"
#include "engine/view/present.h"
#include "engine/menus/scenario_list.h"
#include "lib/core/text.h"
#include "lib/formats/pcx.h"
#include "lib/formats/tamb_res.h"
#include "lib/formats/vfs.h"
#include "lib/frontend/ui_screen.h"

namespace {

// The game's UI resource is a few hundred kilobytes; anything far larger is
// not one.
constexpr uint64_t kResMax = uint64_t{16} << 20;
// The section of the built UI table that is read as the setup screen; when the table has no such
// section, the built-in layout stays.
constexpr uint64_t kSetupSection = 11;

// Frees the read buffer with std::free, so that every early return in layout_from_res releases it.
struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
};

// The parts of a shield keep the sheet's pixel where they are see-through.
bool see_through(const toskavel_indexed_image& part, uint8_t index) {
    // Indices 0, 12 and 101 are always see-through. Any other index is see-through when its
    // palette colour is near magenta: red and blue above 247 and green at most 8. So (255, 0, 255)
    // and (250, 8, 248) pass, but (255, 9, 255) does not.
    if (index == 0 || index == 12 || index == 101) return true;
    const uint8_t* rgb = part.palette + 3 * index;
    return rgb[0] > 247 && rgb[1] <= 8 && rgb[2] > 247;
}

// Draws one part with its top left at (cx, cy); a part that cannot be loaded draws nothing. Parts
// are cut to one cell, and the compose function only passes cells inside the sheet it checked, so
// the writes stay in bounds.
void paint_part(const toskavel_vfs* index, const char* path, toskavel_indexed_image* sheet, int32_t cx, int32_t cy) {
    toskavel_indexed_image part{};
    if (!toskavel_load_pcx_pair(index, path, nullptr, &part)) return;
    const int32_t w = std::min<int32_t>(part.width, TOSKAVEL_SETUP_SHIELD_CELL_W);
    const int32_t h = std::min<int32_t>(part.height, TOSKAVEL_SETUP_SHIELD_CELL_H);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t v = part.pixels[static_cast<size_t>(y) * part.width + static_cast<size_t>(x)];
            if (see_through(part, v)) continue;
            sheet->pixels[static_cast<size_t>(cy + y) * sheet->width + static_cast<size_t>(cx + x)] = v;
        }
    toskavel_pcx_free(&part);
}

// Builds the UI table of the resource and lets the setup screen's nodes
// place the layout; any failure keeps the built-in layout.
void layout_from_res(const toskavel_vfs* index, toskavel_setup_chrome* chrome) {
    uint8_t* raw = nullptr;
    size_t size = 0;
    // The resource is tried under data/ first and then at the root; if both fail, chrome keeps the
    // layout it already holds.
    if (toskavel_vfs_read_file_max(index, "data/vsti.res", kResMax, &raw, &size) != TOSKAVEL_OK &&
        toskavel_vfs_read_file_max(index, "vsti.res", kResMax, &raw, &size) != TOSKAVEL_OK)
        return;
    const std::unique_ptr<uint8_t, Free> data(raw);
    // Allocations here do not throw, and their holders release them on every return. A failed
    // allocation, parse or build leaves the layout untouched, because the chrome is only changed
    // once all three have succeeded.
    const std::unique_ptr<toskavel_tamb_res> res(new (std::nothrow) toskavel_tamb_res);
    if (!res || toskavel_tamb_res_parse(data.get(), size, res.get()) != TOSKAVEL_OK) return;
    const std::unique_ptr<toskavel_ui> ui(new (std::nothrow) toskavel_ui);
    const toskavel_ui_payload_hook hook{toskavel_ui_s_m3_02b_payload, nullptr};
    if (!ui || toskavel_ui_build(ui.get(), res.get(), &hook) != TOSKAVEL_OK) return;
    const toskavel_ui_screen* screen = toskavel_ui_find_section(ui.get(), kSetupSection);
    if (screen) toskavel_setup_chrome_from_res(chrome, ui.get(), screen);
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

const toskavel_indexed_image* shown(const toskavel_indexed_image& image) {
    return image.pixels && image.width > 0 && image.height > 0 ? &image : nullptr;
}

}  // namespace

void toskavel_setup_shields_compose(const toskavel_vfs* index, toskavel_indexed_image* sheet) {
    // The 159 x 111 minimum is what keeps paint_part inside the sheet. A sheet that failed to load
    // has null pixels and is left alone.
    if (!index || !sheet || !sheet->pixels || sheet->width < TOSKAVEL_SETUP_SHIELD_SHEET_W ||
        sheet->height < TOSKAVEL_SETUP_SHIELD_SHEET_H)
        return;
    for (int32_t c = 0; c < TOSKAVEL_COLOURS; ++c) {
        // Three cells make a row. Colour 4 lands at column 1, row 1, which is pixel (53, 37);
        // colour 7 lands at (53, 74).
        const int32_t cx = (c % 3) * TOSKAVEL_SETUP_SHIELD_CELL_W, cy = (c / 3) * TOSKAVEL_SETUP_SHIELD_CELL_H;
        paint_part(index, TOSKAVEL_COLOUR_ART[c].shield_base, sheet, cx, cy);
        paint_part(index, TOSKAVEL_COLOUR_ART[c].shield_crest, sheet, cx, cy);
    }
}

void toskavel_setup_art_load(const char* root, toskavel_setup_images* images, toskavel_setup_chrome* chrome,
                             toskavel_indexed_image* pointer_sprite) {
    // Both outputs are reset before anything can fail, so a null or unindexable root still returns
    // empty images and the built-in layout.
    if (images) *images = toskavel_setup_images{};
    if (chrome) toskavel_setup_chrome_default_layout(chrome);
    toskavel_vfs* index = nullptr;
    if (!root || toskavel_vfs_open(&index, root, nullptr, nullptr) != TOSKAVEL_OK) return;
    if (images) {
        toskavel_load_pcx_pair(index, "picts/setupscr.pcx", "setupscr.pcx", &images->background);
        toskavel_load_pcx_pair(index, "picts/but_setu.pcx", "sets/fantasy/but_setu.pcx", &images->slot_buttons);
        toskavel_load_pcx_pair(index, "sets/fantasy/lvl.pcx", "lvl.pcx", &images->kind_marks);
        toskavel_load_pcx_pair(index, "shield/shield.pcx", "shield.pcx", &images->shields);
        toskavel_load_pcx_pair(index, "sets/fantasy/but_med.pcx", "but_med.pcx", &images->medium_buttons);
        toskavel_load_pcx_pair(index, "sets/fantasy/butt_std.pcx", "butt_std.pcx", &images->standard_buttons);
        // This runs after the sheet is loaded, so the parts are painted over the loaded sheet's
        // own pixels.
        toskavel_setup_shields_compose(index, &images->shields);
    }
    // A sprite the caller already holds is kept and not loaded over.
    if (pointer_sprite && !pointer_sprite->pixels)
        toskavel_load_pcx_pair(index, "picts/cursors.pcx", "sets/fantasy/cursors.pcx", pointer_sprite);
    if (chrome) layout_from_res(index, chrome);
    toskavel_vfs_close(index);
}

void toskavel_setup_images_free(toskavel_setup_images* images) {
    if (!images) return;
    for (toskavel_indexed_image* image : {&images->background, &images->slot_buttons, &images->kind_marks,
                                          &images->shields, &images->medium_buttons, &images->standard_buttons})
        toskavel_pcx_free(image);
    *images = toskavel_setup_images{};
}

toskavel_setup_art toskavel_setup_art_of(const toskavel_setup_images* images, const toskavel_setup_chrome* chrome,
                                         const char* title) {
    toskavel_setup_art art{};
    art.layout = chrome;
    art.title = title;
    if (!images) return art;
    // Empty images become null pointers, which is how the renderer sees that a picture is missing.
    art.background = shown(images->background);
    art.slot_buttons = shown(images->slot_buttons);
    art.kind_marks = shown(images->kind_marks);
    art.shields = shown(images->shields);
    art.medium_buttons = shown(images->medium_buttons);
    art.standard_buttons = shown(images->standard_buttons);
    return art;
}

size_t toskavel_setup_title(const char* scenario_dir, const uint8_t* dat, size_t dat_size, char* out, size_t cap) {
    if (!out || cap == 0) return 0;
    const size_t limit = std::min(cap, TOSKAVEL_SETUP_TITLE_MAX);
    if (const size_t n = toskavel_scenario_dat_title(dat, dat_size, out, limit)) return n;
    std::string_view path = scenario_dir ? std::string_view(scenario_dir) : std::string_view();
    while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
    size_t start = path.size();
    while (start > 0 && !is_separator(path[start - 1])) --start;
    const std::string_view name = path.substr(start);
    // A path ending in "." or ".." names no folder, so only the empty title is written.
    if (name == "." || name == "..") return toskavel_text::copy(out, cap, std::string_view());
    return toskavel_text::copy(out, limit, name);
}
