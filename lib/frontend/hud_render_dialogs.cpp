// HUD drawing: the five dialogs, the hand-over banner and the pointer.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lib/frontend/diplo_report.h"
#include "lib/frontend/hud_render_internal.h"
#include "lib/game/diplo_bribe.h"
#include "lib/mechanics/diplomacy.h"
#include "lib/mechanics/stack.h"

namespace {

// Draws a dialog frame: paper fill, two rings in the given outline colour, then an ink ring 2
// pixels in. For a 320 x 160 box the ink ring is 316 x 156.
void box(const hud_draw_ctx& c, int64_t x, int64_t y, int64_t w, int64_t h, uint8_t outline) {
    hud_fb_fill(&c.fb, x, y, w, h, c.hud->colour_paper);
    hud_fb_frame(&c.fb, x, y, w, h, outline);
    hud_fb_frame(&c.fb, x + 1, y + 1, w - 2, h - 2, outline);
    hud_fb_frame(&c.fb, x + 2, y + 2, w - 4, h - 4, c.hud->colour_ink);
}

void text(const hud_draw_ctx& c, int64_t x, int64_t y, const char* t) {
    hud_draw_text(&c.fb, x, y, t, c.hud->colour_ink);
}

// Buttons are 24 pixels tall. The focused one is filled with ink and labelled in paper, the others
// the other way round. The label is centred at 6 pixels a character: "[ ACCEPT ]" is 10
// characters, so 60 pixels, and sits (110 - 60) / 2 = 25 pixels in.
void button(const hud_draw_ctx& c, int64_t x, int64_t y, int64_t width, const char* t, bool focused) {
    const toskavel_hud* h = c.hud;
    if (focused) {
        hud_fb_fill(&c.fb, x, y, width, 24, h->colour_ink);
    } else {
        hud_fb_fill(&c.fb, x, y, width, 24, h->colour_paper);
        hud_fb_frame(&c.fb, x, y, width, 24, h->colour_ink);
    }
    const int64_t len = static_cast<int64_t>(std::strlen(t));
    hud_draw_text(&c.fb, x + (width - 6 * len) / 2, y + 8, t, focused ? h->colour_paper : h->colour_ink);
}

// A 12 x 12 square in the side's colour, edged so that a pale side colour still shows against the
// paper.
void swatch(const hud_draw_ctx& c, int64_t x, int64_t y, int64_t side) {
    hud_fb_fill(&c.fb, x, y, 12, 12, hud_side_colour(c.hud, side));
    hud_fb_frame(&c.fb, x, y, 12, 12, c.hud->colour_edge);
}

// The target's ire toward the current side, or -1 without a session.
int32_t ire_of(const hud_draw_ctx& c, int32_t target) {
    // Callers treat a negative result as "no session" and skip every line that needs diplomacy or
    // the frontend session.
    if (c.fs == nullptr) return -1;
    return toskavel_diplo_disposition(&c.fs->session.diplomacy, target, c.fs->session.game.current_side);
}

// Reads c.fs without a check, so it is only called after ire_of has returned a value of 0 or more.
const char* band_label(const hud_draw_ctx& c, int32_t ire) {
    return toskavel_diplo_report_band_label(toskavel_diplo_report_band(&c.fs->switches, ire));
}

void incoming_peace(const hud_draw_ctx& c) {
    const toskavel_hud* h = c.hud;
    box(c, 160, 150, 320, 160, hud_side_colour(h, h->dialog_side));
    text(c, 287, 168, "PEACE OFFER");
    swatch(c, 200, 200, h->dialog_side);
    char t[48];
    std::snprintf(t, sizeof t, "SIDE %d OFFERS PEACE.", h->dialog_side);
    text(c, 218, 202, t);
    // dialog_button picks the focus: 0 puts it on the left button, 1 on the right.
    button(c, 190, 256, 110, "[ ACCEPT ]", h->dialog_button == 0);
    button(c, 340, 256, 110, "[ DECLINE ]", h->dialog_button == 1);
}

void offer_peace(const hud_draw_ctx& c) {
    const toskavel_hud* h = c.hud;
    box(c, 180, 160, 280, 140, hud_side_colour(h, h->dialog_side));
    text(c, 287, 174, "OFFER PEACE");
    swatch(c, 196, 204, h->dialog_side);
    // Without a session the side and ire-band line is left out, and only the swatch and buttons
    // show.
    const int32_t ire = ire_of(c, h->dialog_side);
    if (ire >= 0) {
        char t[64];
        std::snprintf(t, sizeof t, "SIDE %d (%s)", h->dialog_side, band_label(c, ire));
        text(c, 214, 206, t);
    }
    button(c, 200, 252, 100, "[ SEND ]", h->dialog_button == 0);
    button(c, 340, 252, 100, "[ CANCEL ]", h->dialog_button == 1);
}

void conquered(const hud_draw_ctx& c) {
    const toskavel_hud* h = c.hud;
    box(c, 180, 130, 280, 170, hud_side_colour(h, h->dialog_side));
    text(c, 275, 144, "CITY CONQUERED");
    // Each line of the conquered view is centred in the 280-wide box, 14 pixels below the one
    // before. A 20-character line starts at 180 + (280 - 120) / 2 = 260.
    const int32_t n = toskavel_victory_view_line_count(&h->conquered_view);
    for (int32_t i = 0; i < n; ++i) {
        const char* line = toskavel_victory_view_line_text(&h->conquered_view, i);
        const int64_t len = static_cast<int64_t>(std::strlen(line));
        text(c, 180 + (280 - 6 * len) / 2, 170 + 14 * i, line);
    }
    // CLOSE is the only button, so it is always drawn focused.
    button(c, 265, 266, 110, "[ CLOSE ]", true);
}

void bribe(const hud_draw_ctx& c) {
    const toskavel_hud* h = c.hud;
    box(c, 180, 140, 280, 180, hud_side_colour(h, h->dialog_side));
    text(c, 287, 152, "SEND BRIBE");
    swatch(c, 196, 178, h->dialog_side);
    uint32_t n = 0;
    const int32_t* amounts = toskavel_diplo_bribe_amounts(&n);
    // bribe_index wraps over the amount table: with 4 amounts, index 6 picks amounts[2]. With no
    // table the amount is 0.
    const int32_t amount = amounts != nullptr && n > 0 ? amounts[h->bribe_index % n] : 0;
    char t[64];
    const int32_t ire = ire_of(c, h->dialog_side);
    if (ire >= 0) {
        const toskavel_game& game = c.fs->session.game;
        const int32_t side = game.current_side;
        // Both values start at the current ire. When the preview is skipped, the line reads "IRE x
        // > x", showing no change.
        uint32_t before = static_cast<uint32_t>(ire), after = before;
        // The preview runs only for a valid current side that holds at least the amount in gold.
        if (hud_side_valid(c.fs, side) && amount <= game.sides[side].gold)
            toskavel_diplo_bribe_preview(&c.fs->session.diplomacy, &game, &c.fs->switches, static_cast<uint32_t>(side),
                                         static_cast<uint32_t>(h->dialog_side), amount, &before, &after);
        std::snprintf(t, sizeof t, "SIDE %d (%s)", h->dialog_side, band_label(c, ire));
        text(c, 214, 180, t);
        std::snprintf(t, sizeof t, "IRE %u > %u", before, after);
        text(c, 214, 214, t);
    }
    // The amount line is drawn even without a session, between the side line and the ire line.
    std::snprintf(t, sizeof t, "PAY %d GOLD", amount);
    text(c, 214, 198, t);
    text(c, 200, 240, "ARROWS: SIDE+AMOUNT");
    button(c, 265, 284, 110, "[ PAY ]", true);
}

void search_ruin(const hud_draw_ctx& c) {
    const toskavel_hud* h = c.hud;
    box(c, 180, 160, 280, 140, h->colour_edge);
    text(c, 287, 172, "SEARCH RUIN");
    char t[64];
    std::snprintf(t, sizeof t, "RUIN AT --");
    // The text stays "RUIN AT --" when there is no session, when the selection is outside the
    // stack slots, or when that slot is unused.
    if (c.fs != nullptr && h->selected >= 0 && h->selected < TOSKAVEL_HUD_STACKS) {
        const toskavel_stack& s = c.fs->session.game.stacks.slots[h->selected];
        if (s.in_use != 0)
            std::snprintf(t, sizeof t, "RUIN AT %u,%u (%d UNITS)", static_cast<unsigned>(s.x),
                          static_cast<unsigned>(s.y), s.unit_count);
    }
    text(c, 214, 200, t);
    text(c, 214, 216, "SEARCHES ONCE");
    button(c, 196, 264, 110, "[ SEARCH ]", h->dialog_button == 0);
    button(c, 334, 264, 110, "[ CANCEL ]", h->dialog_button == 1);
}

struct Cursor {
    int32_t column, row, hot_x, hot_y;
};

// Maps a pointer kind to a cell of the cursor sheet (column, row, in 32 x 25 cells) and a hot spot
// inside that cell. Only kinds 2, 3 and 5 use the frame: frame % 4 steps across four neighbouring
// columns, so frame 6 with kind 3 gives column 6. Unknown kinds get cell 0,0 with the hot spot at
// its corner.
Cursor cursor_of(uint8_t kind, uint8_t frame) {
    const int32_t f = frame % 4;
    switch (kind) {
    case 1: return {0, 1, 6, 0};
    case 2: return {f, 2, 12, 12};
    case 3: return {4 + f, 3, 12, 12};
    case 4: return {1, 1, 12, 12};
    case 5: return {5 + f, 0, 12, 12};
    case 6: return {4, 1, 12, 12};
    case 7: return {6, 1, 12, 12};
    default: return {0, 0, 0, 0};
    }
}

}  // namespace

// An unknown or closed dialog draws nothing.
void hud_draw_dialog(const hud_draw_ctx& c) {
    switch (c.hud->dialog) {
    case TOSKAVEL_HUD_MODAL_INCOMING_PEACE: incoming_peace(c); break;
    case TOSKAVEL_HUD_MODAL_OFFER_PEACE: offer_peace(c); break;
    case TOSKAVEL_HUD_MODAL_CITY_CONQUERED: conquered(c); break;
    case TOSKAVEL_HUD_MODAL_BRIBE: bribe(c); break;
    case TOSKAVEL_HUD_MODAL_SEARCH_RUIN: search_ruin(c); break;
    default: break;
    }
}

void hud_draw_banner(const hud_draw_ctx& c) {
    // The banner needs a session and shows only while the session says it is up.
    if (c.fs == nullptr || !toskavel_frontend_session_banner_up(c.fs)) return;
    const toskavel_hud* h = c.hud;
    int32_t s = c.fs->session.game.current_side;
    // A current side outside 0..7 is drawn as side 0, both for the colour and for the seat and
    // name look-up.
    if (s < 0 || s >= 8) s = 0;
    const uint8_t colour = hud_side_colour(h, s);
    box(c, 120, 180, 400, 120, colour);
    const toskavel_sheet& banner = h->art[TOSKAVEL_HUD_ART_BANNER];
    // The banner art goes at (20, 53), clipped to what fits in the frame from there. On a 640-wide
    // frame at most 620 columns are copied.
    if (hud_image_ok(banner.image))
        hud_fb_blit_sub(&c.fb, 20, 53, banner.image, 0, 0, std::min<int64_t>(banner.image->width, c.fb.width - 20),
                        std::min<int64_t>(banner.image->height, c.fb.height - 53), banner.lut, nullptr);
    char t[80];
    std::snprintf(t, sizeof t, "TURN %d", c.fs->session.game.turn);
    text(c, 120 + (400 - 6 * static_cast<int64_t>(std::strlen(t))) / 2, 196, t);
    hud_fb_fill(&c.fb, 144, 224, 14, 14, colour);
    hud_fb_frame(&c.fb, 144, 224, 14, 14, h->colour_edge);
    const toskavel_seats* seats = c.fs->session.seats;
    // A seat is used only when a seat table exists and the side is below both its side count and
    // TOSKAVEL_SEATS_MAX.
    const toskavel_seat* seat =
        seats != nullptr && s >= 0 && s < seats->side_count && s < TOSKAVEL_SEATS_MAX ? &seats->seats[s] : nullptr;
    char name[40];
    // A seat's own name wins, cut to 31 characters. Otherwise hud_side_name supplies one, and
    // gives "SIDE n" for an invalid side.
    if (seat != nullptr && seat->side_name[0] != '\0')
        std::snprintf(name, sizeof name, "%.31s", seat->side_name);
    else
        hud_side_name(c, s, hud_side_valid(c.fs, s) != 0, name, sizeof name);
    std::snprintf(t, sizeof t, "NOW PLAYING: %s", name);
    text(c, 166, 227, t);
    // The player line appears only for human seats that carry a player name. It is centred like
    // the turn line.
    if (seat != nullptr && seat->type == TOSKAVEL_SEAT_HUMAN && seat->player_name[0] != '\0') {
        std::snprintf(t, sizeof t, "PLAYER: %.31s", seat->player_name);
        text(c, 120 + (400 - 6 * static_cast<int64_t>(std::strlen(t))) / 2, 246, t);
    }
    text(c, 260, 274, "[ENTER] BEGIN TURN");
}

namespace {

// The sheet must hold 9 columns of 32 pixels (288) and 8 rows of 25 (200). Every cell cursor_of
// can name is inside that.
bool cursor_sheet_ok(const toskavel_hud* h) {
    const toskavel_indexed_image* sheet = h->art[TOSKAVEL_HUD_ART_CURSORS].image;
    return hud_image_ok(sheet) && sheet->width >= 288 && sheet->height >= 200;
}

// Whether the pointer of this kind looks the same in frames a and b: the
// same 32 x 25 cells of the sheet are drawn the same way.
bool same_picture(const toskavel_hud* h, uint8_t kind, uint8_t a, uint8_t b) {
    // The same cell is the same picture, so no pixels need comparing. Otherwise the two cells are
    // compared row by row, 32 bytes at a time. The sheet is dereferenced unchecked, so
    // cursor_sheet_ok must hold first.
    const Cursor ca = cursor_of(kind, a), cb = cursor_of(kind, b);
    if (ca.column == cb.column && ca.row == cb.row) return true;
    const toskavel_indexed_image& sheet = *h->art[TOSKAVEL_HUD_ART_CURSORS].image;
    for (int32_t y = 0; y < 25; ++y) {
        // Cell rows are 25 pixel rows apart and cell columns 32 pixels apart: (25 * row + y) *
        // width + 32 * column.
        const uint8_t* ra = sheet.pixels + static_cast<size_t>(25 * ca.row + y) * sheet.width + 32 * ca.column;
        const uint8_t* rb = sheet.pixels + static_cast<size_t>(25 * cb.row + y) * sheet.width + 32 * cb.column;
        if (std::memcmp(ra, rb, 32) != 0) return false;
    }
    return true;
}

}  // namespace

void hud_draw_pointer(const hud_draw_ctx& c) {
    const toskavel_hud* h = c.hud;
    if (!h->pointer_visible) return;
    const int64_t x = h->pointer_x, y = h->pointer_y;
    // The sheet cell is placed so that its hot spot lands on the pointer. Without a usable sheet,
    // a 9-pixel cross centred on the pointer is drawn instead.
    if (cursor_sheet_ok(h)) {
        const Cursor k = cursor_of(h->cursor_kind, h->cursor_frame);
        toskavel_sheet_blit(&c.fb, x - k.hot_x, y - k.hot_y, &h->art[TOSKAVEL_HUD_ART_CURSORS], 32 * k.column,
                            25 * k.row, 32, 25, nullptr);
        return;
    }
    const uint8_t g = hud_gold_or_ink(h);
    hud_fb_fill(&c.fb, x - 4, y, 9, 1, g);
    hud_fb_fill(&c.fb, x, y - 4, 1, 9, g);
}

// Returns 1 only for a visible pointer of kind 2, 3 or 5 on a usable sheet, when at least one of
// frames 1 to 3 differs from frame 0.
int32_t toskavel_hud_pointer_animated(const toskavel_hud* hud) {
    if (hud == nullptr || !hud->pointer_visible || !cursor_sheet_ok(hud)) return 0;
    const uint8_t k = hud->cursor_kind;
    if (k != 2 && k != 3 && k != 5) return 0;
    // A sheet whose four frames are one picture does not animate.
    for (uint8_t f = 1; f < 4; ++f)
        if (!same_picture(hud, k, 0, f)) return 1;
    return 0;
}

// The new frame is stored even when 0 is returned. The result is 1, and the pointer's area is
// marked, only when the picture actually on screen changes. Because animated() checks the sheet
// before same_picture runs, same_picture never sees a missing sheet.
int32_t toskavel_hud_pointer_frame(toskavel_hud* hud, uint8_t frame) {
    if (hud == nullptr || frame == hud->cursor_frame) return 0;
    const uint8_t before = hud->cursor_frame;
    hud->cursor_frame = frame;
    if (!toskavel_hud_pointer_animated(hud) || same_picture(hud, hud->cursor_kind, before, frame)) return 0;
    toskavel_hud_mark_pointer(hud);
    return 1;
}

// Gives the area the pointer covers, as hud_draw_pointer draws it: the 9 x 9 cross spans pointer -
// 4 to pointer + 4. Any of the output pointers may be null.
int32_t toskavel_hud_pointer_rect(const toskavel_hud* hud, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    if (hud == nullptr || !hud->pointer_visible) return 0;
    // The sheet's 32 x 25 cell at the hot spot, or the 9 x 9 cross.
    int32_t rx = hud->pointer_x - 4, ry = hud->pointer_y - 4, rw = 9, rh = 9;
    if (cursor_sheet_ok(hud)) {
        const Cursor k = cursor_of(hud->cursor_kind, hud->cursor_frame);
        rx = hud->pointer_x - k.hot_x;
        ry = hud->pointer_y - k.hot_y;
        rw = 32;
        rh = 25;
    }
    if (x) *x = rx;
    if (y) *y = ry;
    if (w) *w = rw;
    if (h) *h = rh;
    return 1;
}

void toskavel_hud_mark_pointer(toskavel_hud* hud) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    // A hidden pointer marks nothing.
    if (toskavel_hud_pointer_rect(hud, &x, &y, &w, &h)) hud_mark_rect(hud, x, y, w, h);
}
