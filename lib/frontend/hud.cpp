// The HUD record: initialisation (colours, every image's lookup table and
// colour key, side recolouring), dirty marks, the sync with the front-end
// session and stack selection.
#include <algorithm>
#include <cstring>

#include "lib/draw/fb.h"
#include "lib/frontend/hud_internal.h"
#include "lib/mechanics/diplomacy.h"
#include "lib/mechanics/stack.h"

namespace {

// Indexed by hud_slot_clamp(slot). Each entry is the first screen index of the 16-entry run that
// recolour writes into lut[32..47]. For a slot that clamps to 1, sheet colours 32..47 map to
// screen 128..143.
constexpr uint8_t kBankBase[9] = {16, 128, 80, 64, 48, 32, 192, 208, 16};

// A key can be read from pixels[0] only when this holds: non-null image, non-null pixel buffer and
// a positive width and height.
bool has_pixels(const toskavel_indexed_image* image) {
    return image != nullptr && image->pixels != nullptr && image->width > 0 && image->height > 0;
}

// The configuration's side_colour and colour_slot arrays use all zeros to mean "keep the
// defaults", so one non-zero byte is enough to take the whole array.
bool any_nonzero(const uint8_t* bytes, int n) {
    for (int i = 0; i < n; ++i)
        if (bytes[i] != 0) return true;
    return false;
}

// A sheet whose palette entry 32 is (0, 0, 63) carries the side ramp in 32..47.
void recolour(const toskavel_indexed_image* image, const uint8_t* screen, uint32_t slot, uint8_t lut[256]) {
    // A null screen palette leaves the table as built. The sheet's palette is read without a null
    // check, so callers pass only images that have one.
    if (screen == nullptr) return;
    const uint8_t* p = image->palette + 32 * 3;
    // Sheets without the marker keep their own colours 32..47.
    if (p[0] != 0 || p[1] != 0 || p[2] != 63) return;
    const uint8_t base = kBankBase[hud_slot_clamp(slot)];
    // Only entries 32..47 change, so every other colour keeps the mapping from the sheet take. For
    // example, base 128 gives lut[32] = 128 and lut[47] = 143.
    for (int i = 0; i < 16; ++i) lut[32 + i] = static_cast<uint8_t>(base + i);
}

// How each of the configuration's pictures is recoloured and keyed.
enum class Key { none, fixed, top_left_or_none, top_left_or_101 };

// One row per toskavel_hud_art value, consumed by take_art. plain_lut chooses hud_build_lut_plain
// over toskavel_sheet_take. key and fixed_index choose the colour-key index. include_zero is
// passed unchanged to toskavel_sheet_key.
struct ArtTables {
    int plain_lut;  // the picture's colours may become any screen colour, chroma ones too
    Key key;
    int include_zero;
    uint32_t fixed_index;  // with Key::fixed; 256 keys no index
};

// In toskavel_hud_art's order.
constexpr ArtTables kArtTables[TOSKAVEL_HUD_ART_COUNT] = {
    {1, Key::none, 0, 0},              // banner
    {0, Key::none, 0, 0},              // main screen
    {0, Key::fixed, 0, 11},            // top border
    {0, Key::fixed, 0, 11},            // bottom border
    {0, Key::fixed, 0, 11},            // left border
    {0, Key::fixed, 0, 11},            // right border
    {0, Key::top_left_or_none, 1, 0},  // progress
    {0, Key::top_left_or_101, 1, 0},   // shields
    {0, Key::fixed, 0, 256},           // main buttons
    {0, Key::fixed, 0, 11},            // path arrows
    {0, Key::fixed, 0, 11},            // pointer
};

// For example, the borders always key 11. The shields key their top-left pixel (say 7), or 101
// when there are no pixels. The progress picture without pixels gets 256, which keys no index.
uint32_t key_index_of(const ArtTables& t, const toskavel_indexed_image* image) {
    if (t.key == Key::fixed) return t.fixed_index;
    if (has_pixels(image)) return image->pixels[0];
    return t.key == Key::top_left_or_none ? 256u : 101u;
}

// The opaque runs of an army or ship sheet, and those of every cell a stack
// may be drawn from, so that drawing a stack walks its cell's own runs.
void build_sprite_runs(toskavel_hud* hud, const toskavel_indexed_image* sheet, const uint8_t* key,
                       toskavel_fb_sheet_runs* out) {
    // There are at most 4 walk frames times 8 facings, which is 32 cells, so the array cannot
    // overflow.
    toskavel_fb_rect cells[32];
    uint32_t count = 0;
    for (uint8_t walk = 0; walk < 4; ++walk) {
        for (uint8_t facing = 0; facing < 8; ++facing) {
            int64_t sx = 0, sy = 0;
            // Cells that hud_sprite_cell rejects for this sheet's size are skipped, so count can
            // be below 32.
            if (!hud_sprite_cell(sheet->width, sheet->height, facing, walk, &sx, &sy)) continue;
            const toskavel_fb_rect r{static_cast<int32_t>(sx), static_cast<int32_t>(sy), 48, 48};
            // Facings and frames that share a cell origin get one entry. Without this check, the
            // same runs would be built twice into hud->runs.
            if (std::none_of(cells, cells + count, [&](const toskavel_fb_rect& c) { return c.x == r.x && c.y == r.y; }))
                cells[count++] = r;
        }
    }
    // All runs go into the shared hud->runs store; out receives this sheet's part.
    fb_runs_build_cells(&hud->runs, sheet, key, cells, count, out);
}

// The same for a flag sheet: the disc of each unit count, plain and selected.
void build_flag_runs(toskavel_hud* hud, const toskavel_indexed_image* sheet, const uint8_t* key,
                     toskavel_fb_sheet_runs* out) {
    // There are 8 unit counts times 2 states, so 16 cells. The slot is 2*(n-1)+selected; for
    // example, 3 units selected lands in cells[5].
    toskavel_fb_rect cells[16];
    for (int32_t n = 1; n <= 8; ++n)
        for (int32_t selected = 0; selected < 2; ++selected)
            cells[2 * (n - 1) + selected] = toskavel_fb_rect{static_cast<int32_t>(hud_flag_cell_x(n)),
                                                             static_cast<int32_t>(hud_flag_cell_y(selected)), 17, 17};
    fb_runs_build_cells(&hud->runs, sheet, key, cells, 16, out);
}

void take_art(toskavel_hud* hud, const toskavel_hud_config* c) {
    // Missing pictures keep the zeroed sheet left by toskavel_hud_init's memset.
    for (uint32_t i = 0; i < TOSKAVEL_HUD_ART_COUNT; ++i) {
        const toskavel_indexed_image* image = c->art[i];
        if (image == nullptr) continue;
        const ArtTables& t = kArtTables[i];
        toskavel_sheet& sheet = hud->art[i];
        // The banner sets its image directly and builds a plain table, so its colours may map to
        // any screen colour.
        if (t.plain_lut) {
            sheet.image = image;
            hud_build_lut_plain(image->palette, c->palette, sheet.lut);
        } else {
            toskavel_sheet_take(&sheet, image, c->palette);
        }
        // Pictures with Key::none, such as the banner and the main screen, get no key at all.
        if (t.key != Key::none) toskavel_sheet_key(&sheet, t.include_zero, key_index_of(t, image));
    }
}

// The sheets drawn once per stack, with their opaque runs: the ship (one
// key and one set of runs, a lookup table per side), then each side's army
// (recoloured) and flags.
void take_stack_sheets(toskavel_hud* hud, const toskavel_hud_config* c) {
    // The ship is taken, keyed with 14 and given runs once. Copying it to every side shares that
    // work, and then each copy's table is recoloured with its own side's slot. Recolouring before
    // the copy would give every side side 0's colours.
    if (c->boat != nullptr) {
        toskavel_sheet& first = hud->boat[0];
        toskavel_sheet_take(&first, c->boat, c->palette);
        toskavel_sheet_key(&first, 0, 14);
        build_sprite_runs(hud, first.image, first.key, &first.runs);
        for (int s = 1; s < TOSKAVEL_HUD_SIDES; ++s) hud->boat[s] = first;
        for (int s = 0; s < TOSKAVEL_HUD_SIDES; ++s)
            recolour(c->boat, c->palette, hud->colour_slot[s], hud->boat[s].lut);
    }
    for (int s = 0; s < TOSKAVEL_HUD_SIDES; ++s) {
        // The army is recoloured before keying, so the key is set on the side-coloured table.
        if (const toskavel_indexed_image* a = c->army[s]) {
            toskavel_sheet& army = hud->army[s];
            toskavel_sheet_take(&army, a, c->palette);
            recolour(a, c->palette, hud->colour_slot[s], army.lut);
            toskavel_sheet_key(&army, 0, 14);
            build_sprite_runs(hud, army.image, army.key, &army.runs);
        }
        toskavel_sheet& flags = hud->flags[s];
        // Flags are taken even for a null image. Runs are built only when the take left an image
        // in the sheet.
        toskavel_sheet_take(&flags, c->flags[s], c->palette);
        toskavel_sheet_key(&flags, 0, 14);
        if (flags.image != nullptr) build_flag_runs(hud, flags.image, flags.key, &flags.runs);
    }
}

// The first step runs before the edge check, so the edge is compared with the final ink. For
// example, ink = paper = 40 makes paper 215. Ink = paper = 0 makes ink 255. If the edge is then
// also 255, it becomes 0.
void resolve_colour_conflicts(toskavel_hud* hud) {
    if (hud->colour_ink == hud->colour_paper) {
        if (hud->colour_ink != 0)
            hud->colour_paper = static_cast<uint8_t>(~hud->colour_ink);
        else
            hud->colour_ink = 255;
    }
    if (hud->colour_ink == hud->colour_edge) hud->colour_edge = static_cast<uint8_t>(~hud->colour_ink);
}

// Every dialog field returns to zero or NONE, including the candidate list and the conquered view.
// No dialog's state can therefore outlive it.
void clear_dialog_members(toskavel_hud* hud) {
    hud->dialog = TOSKAVEL_HUD_MODAL_NONE;
    hud->dialog_side = 0;
    hud->dialog_button = 0;
    std::memset(hud->candidates, 0, sizeof hud->candidates);
    hud->candidate_count = 0;
    hud->candidate_cursor = 0;
    hud->bribe_index = 0;
    std::memset(&hud->conquered_view, 0, sizeof hud->conquered_view);
}

// Clearing first means a new dialog never inherits the cursor, button or candidates of the last
// one.
void open_dialog(toskavel_hud* hud, uint32_t dialog, int32_t side) {
    clear_dialog_members(hud);
    hud->dialog = dialog;
    hud->dialog_side = side;
}

int32_t tile_size(const toskavel_frontend_session* fs) {
    // A tile size of 0 falls back to 8, and large sizes are capped: 32 stays 32, while 10000
    // becomes 4096.
    return fs->map_view.tile == 0 ? 8 : static_cast<int32_t>(std::min<uint32_t>(fs->map_view.tile, 4096));
}

// Map to screen: x*t - scroll_x + origin_x, in 64 bits so large coordinates cannot overflow. For
// example, tile 32, x 5, scroll 100 and origin 8 give 160 - 100 + 8 = 68.
void mark_tile(toskavel_hud* hud, const toskavel_frontend_session* fs, uint32_t x, uint32_t y) {
    const int64_t t = tile_size(fs);
    hud_mark_rect(hud, static_cast<int64_t>(x) * t - fs->map_view.scroll_x + hud->origin_x,
                  static_cast<int64_t>(y) * t - fs->map_view.scroll_y + hud->origin_y, t, t);
}

}  // namespace

// The rectangle is clipped to the redraw target's size, or to 640x480 when it has none. For
// example, x -10 and w 30 clip to x0 0 and x1 20, a width of 20. An empty or fully clipped
// rectangle, or a missing redraw, marks nothing.
void hud_mark_rect(toskavel_hud* hud, int64_t x, int64_t y, int64_t w, int64_t h) {
    if (hud == nullptr || w < 1 || h < 1) return;
    int64_t sw = 640, sh = 480;
    if (hud->redraw != nullptr && hud->redraw->width > 0 && hud->redraw->height > 0) {
        sw = hud->redraw->width;
        sh = hud->redraw->height;
    }
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min(x + w, sw), y1 = std::min(y + h, sh);
    if (x1 <= x0 || y1 <= y0 || hud->redraw == nullptr) return;
    toskavel_redraw_mark_rect(hud->redraw, static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                              static_cast<int32_t>(x1 - x0), static_cast<int32_t>(y1 - y0));
}

void hud_mark_status(toskavel_hud* hud) {
    // The top 20 rows hold the plain status bar and are marked in either layout.
    hud_mark_rect(hud, 0, 0, 640, 20);
    if (hud == nullptr || !hud_framed(hud)) return;
    // The framed screen draws the values elsewhere: shields, portrait and
    // turn line from y 16, gold and mana at y 244, the message line at y 465.
    hud_mark_rect(hud, 0, 16, 640, 42);
    hud_mark_rect(hud, 528, 244, 112, 9);
    hud_mark_rect(hud, 0, 465, 640, 9);
}

void hud_mark_all(toskavel_hud* hud) {
    if (hud != nullptr && hud->redraw != nullptr) toskavel_redraw_mark_all(hud->redraw);
}

// The rectangle depends on hud->dialog, so callers mark before hud_close_dialog resets it to NONE.
// NONE marks nothing.
void hud_mark_dialog(toskavel_hud* hud) {
    switch (hud->dialog) {
    case TOSKAVEL_HUD_MODAL_INCOMING_PEACE: hud_mark_rect(hud, 160, 150, 320, 160); break;
    case TOSKAVEL_HUD_MODAL_OFFER_PEACE:
    case TOSKAVEL_HUD_MODAL_SEARCH_RUIN: hud_mark_rect(hud, 180, 160, 280, 140); break;
    case TOSKAVEL_HUD_MODAL_CITY_CONQUERED: hud_mark_rect(hud, 180, 130, 280, 170); break;
    case TOSKAVEL_HUD_MODAL_BRIBE: hud_mark_rect(hud, 180, 140, 280, 180); break;
    default: break;
    }
}

void hud_close_dialog(toskavel_hud* hud) { clear_dialog_members(hud); }

int32_t hud_session_open(const toskavel_frontend_session* fs) { return fs != nullptr && fs->open != 0 ? 1 : 0; }

int32_t hud_side_limit(const toskavel_frontend_session* fs) {
    if (!hud_session_open(fs)) return 0;
    // The session's side count is clamped to 0..8, so a bad count cannot index past the HUD's
    // per-side arrays.
    return std::clamp<int32_t>(fs->session.game.side_count, 0, TOSKAVEL_HUD_SIDES);
}

int32_t hud_side_valid(const toskavel_frontend_session* fs, int32_t side) {
    // Side 0 is never valid. With 5 sides, only 1..4 pass.
    return side >= 1 && side < hud_side_limit(fs) ? 1 : 0;
}

int32_t hud_side_is_ai(const toskavel_frontend_session* fs, int32_t side) {
    // Bit `side` of ai_mask flags a computer side; invalid sides are never AI.
    return hud_side_valid(fs, side) && ((fs->ai_mask >> side) & 1u) != 0 ? 1 : 0;
}

int32_t hud_blocked(const toskavel_frontend_session* fs) {
    // Any of these blocks the seat. toskavel_hud_sync then closes dialogs and opens no new ones.
    return toskavel_frontend_session_banner_up(fs) || toskavel_frontend_session_is_paused(fs) ||
                   toskavel_frontend_session_is_defeated(fs) || toskavel_frontend_session_winner(fs) >= 0
               ? 1
               : 0;
}

int32_t hud_find_next_incoming_peace(const toskavel_hud* hud, const toskavel_frontend_session* fs, int32_t side,
                                     int32_t after) {
    if (hud == nullptr || !hud_session_open(fs) || !hud_side_valid(fs, side)) return -1;
    const toskavel_game& game = fs->session.game;
    // The search starts after `after`, or at 1 when it is negative, so 0 and -1 both begin at side
    // 1. It stops at the side count and at side 7. It skips the asking side, dead sides and sides
    // whose offer was declined this turn, and returns the first remaining offerer.
    for (int32_t s = after < 0 ? 1 : after + 1; s < game.side_count && s <= 7; ++s) {
        if (s == side || game.sides[s].alive == 0 || ((hud->declined >> s) & 1u) != 0) continue;
        if (toskavel_diplo_peace_offer_pending(&fs->session.diplomacy, s, side)) return s;
    }
    return -1;
}

void toskavel_hud_init(toskavel_hud* hud, const toskavel_hud_config* config) {
    if (hud == nullptr) return;
    // Every field starts at zero before the defaults below. Sheets, runs, dialog and path are
    // therefore empty until filled.
    std::memset(static_cast<void*>(hud), 0, sizeof *hud);
    // Side and selection start at -1, so no real side or stack matches before the first sync or
    // selection.
    hud->side = -1;
    hud->selected = -1;
    hud->colour_ink = 255;
    for (int i = 0; i < TOSKAVEL_HUD_SIDES; ++i) hud->side_colour[i] = static_cast<uint8_t>(i + 1);
    // Every stack starts facing 4 on walk frame 3.
    std::memset(hud->facing, 4, sizeof hud->facing);
    std::memset(hud->walk_frame, 3, sizeof hud->walk_frame);
    const uint8_t default_slots[TOSKAVEL_HUD_SIDES] = {8, 0, 1, 2, 3, 4, 5, 6};
    std::memcpy(hud->colour_slot, default_slots, sizeof default_slots);
    // Without a configuration, green and gold fall back to 255 and no pictures are taken.
    if (config == nullptr) {
        hud->colour_green = hud->colour_gold = 255;
        return;
    }
    hud->colour_ink = config->colour_ink;
    hud->colour_edge = config->colour_edge;
    hud->colour_paper = config->colour_paper;
    hud->origin_x = config->origin_x;
    hud->origin_y = config->origin_y;
    hud->redraw = config->redraw;
    if (any_nonzero(config->side_colour, TOSKAVEL_HUD_SIDES))
        std::memcpy(hud->side_colour, config->side_colour, sizeof hud->side_colour);
    // Colours are resolved before the nearest-colour searches below, which take the final ink.
    resolve_colour_conflicts(hud);
    hud->colour_green = hud_nearest_rgb(config->palette, 0, 220, 0, hud->colour_ink);
    hud->colour_gold = hud_nearest_rgb(config->palette, 255, 220, 100, hud->colour_ink);
    // colour_slot must be set before take_stack_sheets, because recolour reads it for the ship and
    // armies.
    if (any_nonzero(config->colour_slot, TOSKAVEL_HUD_SIDES))
        std::memcpy(hud->colour_slot, config->colour_slot, sizeof hud->colour_slot);
    take_art(hud, config);
    take_stack_sheets(hud, config);
}

// The returned 1 means at least one screen area was marked this call.
int32_t toskavel_hud_sync(toskavel_hud* hud, const toskavel_frontend_session* fs) {
    if (hud == nullptr || !hud_session_open(fs)) return 0;
    const toskavel_game& game = fs->session.game;
    const int32_t turn = game.turn;
    const int32_t side = game.current_side;
    const bool valid = hud_side_valid(fs, side) != 0;
    const int32_t gold = valid ? game.sides[side].gold : 0;
    const uint32_t ai = valid ? static_cast<uint32_t>(hud_side_is_ai(fs, side)) : 0u;
    const bool blocked = hud_blocked(fs) != 0;
    bool status_change = false, dialog_change = false, refusal_cleared = false;
    const bool first = hud->synced == 0;
    // A first sync, a new turn or a new current side counts as a change.
    const bool changed = first || turn != hud->turn || side != hud->side;

    if (changed || blocked) {
        if (changed) {
            // Remembered so the status line is remarked when a refusal or save note disappears.
            refusal_cleared =
                (hud->refuse_no_targets | hud->refuse_bribe | hud->refuse_search) != 0 || hud->save_note[0] != '\0';
            hud->refuse_no_targets = hud->refuse_bribe = hud->refuse_search = 0;
            hud->save_note[0] = '\0';
            // Declined offers are forgotten, so their sides may offer again next turn.
            hud->declined = 0;
        }
        // The first sync finds no open dialog to close. Later, a change or a blocked seat closes
        // it, marking its area first while hud->dialog still names it.
        if (!first && hud->dialog != TOSKAVEL_HUD_MODAL_NONE) {
            hud_mark_dialog(hud);
            hud_close_dialog(hud);
            dialog_change = true;
        }
    }

    // This counts only whether some offer waits; the dialog below finds the offerer again.
    const uint32_t pending = hud_find_next_incoming_peace(hud, fs, side, 0) >= 0 ? 1u : 0u;
    if (first || turn != hud->turn || side != hud->side || gold != hud->gold || ai != hud->side_is_ai ||
        pending != hud->offer_pending || refusal_cleared)
        status_change = true;
    hud->turn = turn;
    hud->side = side;
    hud->gold = gold;
    hud->side_is_ai = ai;
    hud->offer_pending = pending;
    hud->synced = 1;
    if (status_change) hud_mark_status(hud);

    const uint32_t banner = toskavel_frontend_session_banner_up(fs) ? 1u : 0u;
    if (banner != hud->banner_shown) {
        hud->banner_shown = banner;
        if (const toskavel_indexed_image* image = hud->art[TOSKAVEL_HUD_ART_BANNER].image) {
            const int64_t w = image->width, h = image->height;
            // The marked area covers at least x 20..520 and y 53..300. For example, a 600x200
            // banner gives max(620, 520) - 20 = 600 wide and max(253, 300) - 53 = 247 tall.
            hud_mark_rect(hud, 20, 53, std::max<int64_t>(w + 20, 520) - 20, std::max<int64_t>(h + 53, 300) - 53);
        } else {
            hud_mark_rect(hud, 120, 180, 400, 120);
        }
        status_change = true;
    }

    const int32_t noted = status_change || dialog_change ? 1 : 0;
    // A blocked seat returns here, before any dialog can open.
    if (blocked) return noted;
    // Only a human current side with no dialog open gets the incoming-peace dialog.
    if (valid && ai == 0 && hud->dialog == TOSKAVEL_HUD_MODAL_NONE) {
        const int32_t offering = hud_find_next_incoming_peace(hud, fs, side, 0);
        if (offering >= 0) {
            open_dialog(hud, TOSKAVEL_HUD_MODAL_INCOMING_PEACE, offering);
            hud_mark_dialog(hud);
            dialog_change = true;
        }
    }
    // An open dialog holds back the conquest dialog until a later sync.
    if (hud->dialog != TOSKAVEL_HUD_MODAL_NONE) return status_change || dialog_change ? 1 : 0;
    toskavel_pending_conquest pc{};
    if (!toskavel_frontend_session_pending_conquest(fs, &pc)) return status_change || dialog_change ? 1 : 0;
    toskavel_conquest_info info{};
    info.city = pc.city;
    info.name = pc.name;
    info.new_owner = static_cast<int32_t>(pc.new_owner);
    info.previous_owner = static_cast<int32_t>(pc.previous_owner);
    info.level = pc.level;
    // The conquest dialog belongs to the city's new owner.
    open_dialog(hud, TOSKAVEL_HUD_MODAL_CITY_CONQUERED, info.new_owner);
    toskavel_victory_view_build(&hud->conquered_view, &info, &fs->switches);
    hud_mark_dialog(hud);
    return 1;
}

void toskavel_hud_select_stack(toskavel_hud* hud, const toskavel_frontend_session* fs, uint32_t index) {
    if (hud == nullptr) return;
    // Indexes above 511 select nothing, matching the per-stack arrays of 512.
    int32_t pick = index > 511 ? -1 : static_cast<int32_t>(index);
    const toskavel_stack* stack = nullptr;
    if (fs != nullptr && pick >= 0) {
        stack = hud_session_open(fs) ? toskavel_stack_at_const(&fs->session.game.stacks, index) : nullptr;
        // A closed session, a missing stack or an empty stack selects nothing. With a null
        // session, the index is kept as given.
        if (stack == nullptr || stack->unit_count < 1) pick = -1;
    }
    // An unchanged selection returns before any marking or refusal clearing.
    if (pick == hud->selected) return;
    if (hud_session_open(fs)) {
        // The old marker's tile is marked from the stored coordinates, then the new stack's tile.
        if (hud->selected >= 0) mark_tile(hud, fs, hud->selected_x, hud->selected_y);
        if (stack != nullptr && pick >= 0) {
            hud->selected_x = stack->x;
            hud->selected_y = stack->y;
            mark_tile(hud, fs, stack->x, stack->y);
        }
    }
    hud->selected = pick;
    // Changing the stack drops the previous path preview.
    hud->path_count = 0;
    hud->path_first = 0;
    if (pick < 0) hud->selected_x = hud->selected_y = 0;
    toskavel_hud_clear_refusals(hud);
}

void toskavel_hud_clear_refusals(toskavel_hud* hud) {
    // The status line is marked only when a refusal was actually showing; the save note is left as
    // it is.
    if (hud == nullptr || (hud->refuse_no_targets | hud->refuse_bribe | hud->refuse_search) == 0) return;
    hud->refuse_no_targets = hud->refuse_bribe = hud->refuse_search = 0;
    hud_mark_status(hud);
}

int32_t toskavel_hud_blocks_map_input(const toskavel_hud* hud) {
    return hud != nullptr && hud->dialog != TOSKAVEL_HUD_MODAL_NONE ? 1 : 0;
}
