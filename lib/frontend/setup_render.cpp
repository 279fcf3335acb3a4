/*
 * Draws the setup screen into an 8-bit frame in a fixed order: palette and roles, background or
 * flat panels, sprite sheets, title, the slots, options, buttons and hint. With a usable
 * background picture, its palette is taken over and each colour role is matched to the nearest
 * entry. Without one, a built-in palette is written and panels are filled and framed. Each drawing
 * helper checks whether its sheet is large enough for the cells it cuts, and otherwise falls back
 * to filled boxes, outlines and text. A Ctx carries the layout, roles and prepared sheets through
 * every helper. The title step sets ink and light, and draw_buttons may change ink again.
 */
#include "lib/frontend/setup_render.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "lib/draw/fb.h"
#include "lib/draw/sheet.h"

// Art mode maps these to the nearest palette entries. Flat mode copies them into entries 16..23.
const uint8_t SETUP_SLOT_RGB[8][3] = {
    {235, 235, 235}, {240, 210, 40}, {230, 130, 25}, {210, 45, 45},
    {50, 185, 65},   {55, 105, 225}, {60, 205, 220}, {75, 75, 85},
};

namespace {

// Pixels per character, used only to work out centred positions.
constexpr int32_t kGlyphAdvance = 6;

// The flat look's palette entries 1..7 (the roles bg .. text).
constexpr uint8_t kFlatRoles[7][3] = {
    {22, 20, 26}, {44, 38, 32}, {68, 56, 42}, {132, 110, 74}, {245, 215, 90}, {120, 115, 110}, {240, 235, 215},
};

// Palette indices for each drawing role, with one colour per slot. ink and light are set once the
// title is drawn.
struct Roles {
    uint8_t bg, panel, raised, frame, highlight, dim, text, ink, light;
    uint8_t slot[8];
};

bool usable(const toskavel_indexed_image* img) { return img && img->pixels && img->width > 0 && img->height > 0; }

// A sheet with pixels, its transparent indices 0, the top-left pixel's
// index and the key colours; an empty sheet otherwise.
void prepare(toskavel_sheet* s, const toskavel_indexed_image* img, const uint8_t* screen) {
    if (!usable(img)) return;
    toskavel_sheet_take(s, img, screen);
    toskavel_sheet_key(s, 1, img->pixels[0]);
}

// Takes the source cell (sx, sy, w, h) first and the destination point last.
void cell(const toskavel_fb* fb, const toskavel_sheet& s, int64_t sx, int64_t sy, int64_t w, int64_t h, int64_t x,
          int64_t y) {
    toskavel_sheet_blit(fb, x, y, &s, sx, sy, w, h, nullptr);
}

// The cell centred in a box.
void cell_in(const toskavel_fb* fb, const toskavel_sheet& s, int64_t sx, int64_t sy, int64_t w, int64_t h,
             const toskavel_ui_rect& box) {
    // Integer halving: a 32-pixel cell in a 45 by 44 box lands 6 pixels in from the left and 6
    // down.
    cell(fb, s, sx, sy, w, h, box.x + (box.w - w) / 2, box.y + (box.h - h) / 2);
}

void text_at(const toskavel_fb* fb, int64_t x, int64_t y, const char* text, uint8_t colour) {
    hud_draw_text(fb, x, y, text, colour);
}

void text_centred(const toskavel_fb* fb, int64_t cx, int64_t y, const char* text, uint8_t colour) {
    int64_t n = static_cast<int64_t>(std::strlen(text));
    // A run of n glyphs is 6n - 1 wide, with no gap after the last. "START" is 29 wide and starts
    // at cx - 14. An empty string starts at cx.
    text_at(fb, n ? cx - (kGlyphAdvance * n - 1) / 2 : cx, y, text, colour);
}

void fill(const toskavel_fb* fb, const toskavel_ui_rect& r, uint8_t c) { hud_fb_fill(fb, r.x, r.y, r.w, r.h, c); }
void outline(const toskavel_fb* fb, const toskavel_ui_rect& r, uint8_t c) { hud_fb_frame(fb, r.x, r.y, r.w, r.h, c); }

uint8_t nearest(const uint8_t* pal, int r, int g, int b) {
    return hud_nearest_rgb(pal, static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 0);
}

// If the text colour lands on the panel entry, it becomes 255 minus the panel index, so the two
// always differ. A highlight that lands on the panel reuses the text colour.
void art_roles(const uint8_t* pal, Roles* ro) {
    ro->bg = nearest(pal, 20, 20, 24);
    ro->panel = nearest(pal, 44, 38, 32);
    ro->raised = nearest(pal, 68, 56, 42);
    ro->frame = nearest(pal, 132, 110, 74);
    ro->highlight = nearest(pal, 250, 220, 90);
    ro->dim = nearest(pal, 115, 115, 115);
    ro->text = nearest(pal, 245, 240, 220);
    if (ro->text == ro->panel) ro->text = static_cast<uint8_t>(255 - ro->panel);
    if (ro->highlight == ro->panel) ro->highlight = ro->text;
    for (int k = 0; k < 8; ++k)
        ro->slot[k] = nearest(pal, SETUP_SLOT_RGB[k][0], SETUP_SLOT_RGB[k][1], SETUP_SLOT_RGB[k][2]);
}

// Every entry i starts as the grey (i,i,i). Entries 1..7 then take the role colours and 16..23 the
// slot colours, so the roles become indices 1..7 and slot k becomes 16 + k.
void flat_palette(uint8_t* pal, Roles* ro) {
    for (int i = 0; i < 256; ++i) pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = static_cast<uint8_t>(i);
    std::memcpy(pal + 3, kFlatRoles, sizeof kFlatRoles);
    std::memcpy(pal + 3 * 16, SETUP_SLOT_RGB, sizeof SETUP_SLOT_RGB);
    *ro = Roles{1, 2, 3, 4, 5, 6, 7, 7, 7, {}};
    for (int k = 0; k < 8; ++k) ro->slot[k] = static_cast<uint8_t>(16 + k);
}

// Copies only the top-left area common to picture and frame. Picture rows are packed at its width,
// frame rows at pitch. The caller guarantees a usable picture.
void copy_background(const toskavel_fb* fb, int64_t pitch, const toskavel_indexed_image* bg) {
    int64_t w = std::min<int64_t>(bg->width, fb->width), h = std::min<int64_t>(bg->height, fb->height);
    for (int64_t y = 0; y < h; ++y)
        std::memcpy(fb->pixels + y * pitch, bg->pixels + y * bg->width, static_cast<size_t>(w));
}

// bg is true only when the art supplies a usable background. The sheets stay empty until prepare
// fills them against the final palette.
struct Ctx {
    const toskavel_setup* setup;
    const toskavel_setup_chrome* lay;
    const toskavel_fb* fb;
    Roles ro;
    bool bg;
    const toskavel_setup_art* art;
    toskavel_sheet slot_buttons, kind_marks, shields, medium, standard;
};

// Both sizes must be strictly greater. A height bound of -1 accepts any height.
bool sheet_at_least(const toskavel_sheet& s, int64_t w_above, int64_t h_above) {
    return s.image && s.image->width > w_above && s.image->height > h_above;
}

// Two sheet shapes are used. Height 76 or more gives 19x19 cells packed at 19k, from row 0 when in
// use and row 38 otherwise. Width 160 or more with height 41 or more gives cells at 20k + 1, from
// rows 1 and 22. For k = 3 in that second shape, a slot not in use reads from (61,22). A wide
// sheet matching neither height falls through to the flat box.
void draw_colour_box(const Ctx& c, int k, bool focused, bool in_use) {
    const toskavel_ui_rect& box = c.lay->slots[k].colour_box;
    const toskavel_sheet& s = c.slot_buttons;
    if (sheet_at_least(s, 151, -1)) {
        if (s.image->height >= 76) return cell(c.fb, s, 19 * k, in_use ? 0 : 38, 19, 19, box.x, box.y);
        if (s.image->width >= 160 && s.image->height >= 41)
            return cell(c.fb, s, 20 * k + 1, in_use ? 1 : 22, 19, 19, box.x, box.y);
    }
    fill(c.fb, box, in_use ? c.ro.slot[k] : c.ro.bg);
    outline(c.fb, box, focused ? c.ro.highlight : c.ro.frame);
}

// label - 2 maps human..overlord to cells 0..3. A large sheet (over 255 by 127) yields 32x32 marks
// at kX/kY and an off mark at (0,96). A strip of at least 246 by 41 yields 40x40 cells at 41i + 1,
// with i = 5 for off. The text fallback returns early because it has already drawn its own focus
// frame, while sprites get the focus outline on top.
void draw_kind_box(const Ctx& c, int k, uint32_t label, bool live, bool focused, bool in_use) {
    const toskavel_ui_rect& box = c.lay->slots[k].kind_box;
    const toskavel_sheet& s = c.kind_marks;
    bool seat_label = live && label >= TOSKAVEL_SETUP_LABEL_HUMAN && label <= TOSKAVEL_SETUP_LABEL_AI_OVERLORD;
    if (sheet_at_least(s, 255, 127)) {
        static constexpr int32_t kX[4] = {96, 64, 160, 64}, kY[4] = {0, 32, 32, 96};
        if (seat_label)
            cell_in(c.fb, s, kX[label - 2], kY[label - 2], 32, 32, box);
        else
            cell_in(c.fb, s, 0, 96, 32, 32, box);
    } else if (s.image && s.image->width >= 246 && s.image->height >= 41) {
        int64_t i = seat_label ? label - 2 : 5;
        cell_in(c.fb, s, 41 * i + 1, 1, 40, 40, box);
    } else {
        fill(c.fb, box, in_use ? c.ro.raised : c.ro.bg);
        outline(c.fb, box, focused ? c.ro.highlight : c.ro.frame);
        static const char* const kCodes[4] = {"HUM", "AI1", "AI2", "AI3"};
        const char* code = seat_label ? kCodes[label - 2] : "OFF";
        text_centred(c.fb, box.x + box.w / 2, box.y + (box.h - 7) / 2, code, in_use ? c.ro.light : c.ro.dim);
        return;
    }
    if (focused) outline(c.fb, box, c.ro.highlight);
}

// A slot not in use draws nothing over the art and a dim outline on flat panels. Shields sit three
// to a row, 53 across and 37 down. Slot 4 reads the 31x36 cell at (54,38).
void draw_shield(const Ctx& c, int k, bool in_use) {
    const toskavel_ui_rect& box = c.lay->slots[k].shield_box;
    if (!in_use) {
        if (!c.bg) outline(c.fb, box, c.ro.dim);
        return;
    }
    const toskavel_sheet& s = c.shields;
    if (s.image && s.image->width >= 160 && s.image->height >= 112) {
        cell_in(c.fb, s, (k % 3) * 53 + 1, (k / 3) * 37 + 1, 31, 36, box);
        return;
    }
    fill(c.fb, box, c.ro.slot[k]);
    outline(c.fb, box, c.ro.frame);
}

// Every use of v is gated on live, because for k equal to the side count row_view describes the
// same-as-last row instead of a seat.
void draw_slot_texts(const Ctx& c, int k, const toskavel_setup_row& v, bool live, bool focused, bool in_use) {
    const toskavel_setup_slot& slot = c.lay->slots[k];
    char buf[32];
    // Names are cut to 13 characters, and ">" marks focus.
    if (!live)
        std::snprintf(buf, sizeof buf, "SLOT %d", k + 1);
    else if (v.name[0])
        std::snprintf(buf, sizeof buf, "%s%.13s", focused ? ">" : "", v.name);
    else
        std::snprintf(buf, sizeof buf, "%sSIDE %d", focused ? ">" : "", k + 1);
    int64_t ny = slot.name_at.y;
    // Over the art, the name is pushed to at least 22 below the panel top. A default panel at y 56
    // with name_at y 74 draws at 78.
    if (c.bg && ny <= static_cast<int64_t>(slot.panel.y) + 21) ny = static_cast<int64_t>(slot.panel.y) + 22;
    text_at(c.fb, slot.name_at.x, ny, buf, in_use ? c.ro.slot[k] : c.ro.dim);
    const char* label = live ? toskavel_setup_label_text(v.label) : "not used";
    text_at(c.fb, slot.label_at.x, slot.label_at.y, label, in_use ? c.ro.light : c.ro.dim);
    // Humans show player, device and " [!]" in the highlight colour when the pad is missing. Other
    // seats in use show "TRAITS: NONE". Unused seats show no traits line.
    if (live && v.label == TOSKAVEL_SETUP_LABEL_HUMAN) {
        std::snprintf(buf, sizeof buf, "P%u %s%s", v.player, toskavel_setup_label_text(v.device_label),
                      v.pad_missing ? " [!]" : "");
        text_at(c.fb, slot.traits_box.x, slot.traits_box.y, buf, v.pad_missing ? c.ro.highlight : c.ro.light);
    } else if (in_use) {
        text_at(c.fb, slot.traits_box.x, slot.traits_box.y, "TRAITS: NONE", c.ro.light);
    }
}

// On flat panels, each slot panel gets its fill, a frame and three 4x4 corner marks in the slot
// colour. Over the art, only the focus outline is drawn. The texts come last so they lie over the
// sprites.
void draw_slot(const Ctx& c, int k) {
    toskavel_setup_row v;
    toskavel_setup_row_view(c.setup, k, &v);
    bool live = k < c.setup->seats->side_count;
    bool focused = live && k == c.setup->focus;
    bool in_use = live && c.setup->seats->seats[k].type != TOSKAVEL_SEAT_UNUSED;
    const toskavel_ui_rect& p = c.lay->slots[k].panel;
    if (c.bg) {
        if (focused) outline(c.fb, p, c.ro.highlight);
    } else {
        fill(c.fb, p, c.ro.panel);
        outline(c.fb, p, focused ? c.ro.highlight : c.ro.frame);
        fill(c.fb, {p.x + 4, p.y + 4, 4, 4}, c.ro.slot[k]);
        fill(c.fb, {p.x + p.w - 8, p.y + 4, 4, 4}, c.ro.slot[k]);
        fill(c.fb, {p.x + 4, p.y + p.h - 8, 4, 4}, c.ro.slot[k]);
    }
    draw_colour_box(c, k, focused, in_use);
    draw_kind_box(c, k, v.label, live, focused, in_use);
    draw_shield(c, k, in_use);
    draw_slot_texts(c, k, v, live, focused, in_use);
}

// Over the art, the heading and every row use fixed positions, not the layout. Without a standard
// sheet wider than 244 and taller than 99, plain counts are printed instead. With it, five level
// rows 17 apart are drawn from y 88, and row 1 is drawn selected from cell row 19 in light text.
void draw_options(const Ctx& c) {
    const toskavel_ui_rect& op = c.lay->options_panel;
    int64_t ox = c.bg ? 504 : c.lay->options_title_at.x, oy = c.bg ? 77 : c.lay->options_title_at.y;
    text_at(c.fb, ox, oy, "OPTIONS", c.ro.highlight);
    if (!sheet_at_least(c.standard, 244, 99)) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "HUMANS: %d / %d", toskavel_setup_human_count(c.setup),
                      toskavel_setup_human_limit(c.setup));
        text_at(c.fb, op.x + 14, oy + 24, buf, c.ro.light);
        std::snprintf(buf, sizeof buf, "SIDES:  %d", c.setup->seats->side_count);
        text_at(c.fb, op.x + 14, oy + 42, buf, c.ro.light);
        text_at(c.fb, op.x + 14, oy + 60, "VICTORY: STANDARD", c.ro.dim);
        return;
    }
    static const char* const kLevels[5] = {"BEGINNER", "INTERMEDIATE", "ADVANCED", "HIDDEN MAP", "PSYCHO"};
    for (int k = 0; k < 5; ++k) {
        cell(c.fb, c.standard, 209, k == 1 ? 19 : 0, 15, 18, 460, 88 + 17 * k);
        text_at(c.fb, 482, 92 + 17 * k, kLevels[k], k == 1 ? c.ro.light : c.ro.dim);
    }
    text_at(c.fb, 462, 186, "TIME LIMIT: NONE", c.ro.light);
    text_at(c.fb, 462, 204, "VICTORY CONDITION:", c.ro.dim);
    text_at(c.fb, 462, 218, "STANDARD VICTORY", c.ro.highlight);
    text_at(c.fb, 462, 240, "DURATION: UNLIMITED", c.ro.light);
    cell(c.fb, c.standard, 225, 76, 15, 18, 460, 260);
    text_at(c.fb, 482, 265, "DIPLOMACY", c.ro.light);
    cell(c.fb, c.standard, 225, 76, 15, 18, 460, 282);
    text_at(c.fb, 482, 287, "HERO QUESTS", c.ro.light);
}

// Focus rows side_count and side_count + 1 are same-as-last and start. can_start judges the seats
// as they would be once START has named its human.
void draw_buttons(Ctx& c) {
    int32_t sides = c.setup->seats->side_count;
    bool same_focused = c.setup->focus == sides, start_focused = c.setup->focus == sides + 1;
    bool can_start = toskavel_setup_start_block_on_start(c.setup) == 0;
    const toskavel_setup_chrome& l = *c.lay;
    // Medium frames are 138x33, stacked at 0 (normal), 33 (focused) and 66 (blocked start).
    if (sheet_at_least(c.medium, 137, 131)) {
        cell(c.fb, c.medium, 0, same_focused ? 33 : 0, 138, 33, l.same_as_last.x, l.same_as_last.y);
        cell(c.fb, c.medium, 0, 0, 138, 33, l.cancel.x, l.cancel.y);
        cell(c.fb, c.medium, 0, !can_start ? 66 : start_focused ? 33 : 0, 138, 33, l.start.x, l.start.y);
    } else {
        for (const toskavel_ui_rect* b : {&l.same_as_last, &l.cancel, &l.start}) fill(c.fb, *b, c.ro.raised);
        outline(c.fb, l.same_as_last, same_focused ? c.ro.highlight : c.ro.frame);
        outline(c.fb, l.cancel, c.ro.frame);
        outline(c.fb, l.start, start_focused ? c.ro.highlight : c.ro.frame);
        // Labels now sit on raised fills, so ink takes the light colour instead of the dark title
        // shade used over the art.
        c.ro.ink = c.ro.light;
    }
    auto label = [&](const toskavel_ui_rect& b, const char* text, uint8_t colour) {
        text_centred(c.fb, b.x + b.w / 2, b.y + (b.h - 7) / 2, text, colour);
    };
    label(l.same_as_last, same_focused ? "> SAME AS LAST <" : "SAME AS LAST", c.ro.ink);
    label(l.cancel, "CANCEL", c.ro.ink);
    label(l.start, start_focused ? "> START GAME <" : "START", can_start ? c.ro.ink : c.ro.dim);
}

// There are three cases. A start that would name a human announces whom. An unblocked start shows
// key help, on flat panels only. Otherwise the block reason shows in the highlight colour: codes
// 1..4 pick their message, and any other code gets the general one.
void draw_hint(const Ctx& c) {
    int64_t y = c.bg ? 471 : c.lay->hint_at.y;
    const int reason = toskavel_setup_start_block_on_start(c.setup);
    const int32_t given = toskavel_setup_start_human(c.setup);
    if (reason == 0 && given >= 0) {
        // Nobody is a person yet: START makes one, and says whom.
        toskavel_setup_row v;
        toskavel_setup_row_view(c.setup, given, &v);
        char buf[48];
        if (v.name[0])
            std::snprintf(buf, sizeof buf, "START: %.13s WILL BE HUMAN", v.name);
        else
            std::snprintf(buf, sizeof buf, "START: SIDE %d WILL BE HUMAN", given + 1);
        text_centred(c.fb, 320, y, buf, c.ro.light);
        return;
    }
    if (reason == 0) {
        if (!c.bg) text_centred(c.fb, 320, y, "ARROWS: MOVE/CYCLE  ENTER: SELECT", c.ro.light);
        return;
    }
    static const char* const kBlocked[5] = {"START BLOCKED", "BLOCKED: NO HUMAN SIDE", "BLOCKED: OVER HUMAN LIMIT",
                                            "BLOCKED: PAD MISSING [!]", "BLOCKED: FEWER THAN TWO SIDES"};
    text_centred(c.fb, 320, y, kBlocked[reason >= 1 && reason <= 4 ? reason : 0], c.ro.highlight);
}

}  // namespace

// Falls back to a local palette when none is passed, because the roles and sheets still need one.
// A negative row pitch from toskavel_fb_row_pitch stops before anything is drawn.
void toskavel_setup_render_chrome(const toskavel_setup* setup, const toskavel_setup_art* art, uint8_t* pixels,
                                  int32_t width, int32_t height, int32_t pitch, uint8_t* palette) {
    if (!setup || !setup->seats) return;
    toskavel_fb fb{pixels, width, height, pitch};
    int64_t row_pitch = toskavel_fb_row_pitch(&fb);
    if (row_pitch < 0) return;
    uint8_t own_palette[768];
    uint8_t* pal = palette ? palette : own_palette;

    toskavel_setup_chrome built_in;
    const toskavel_setup_chrome* lay = art ? art->layout : nullptr;
    if (!lay) {
        toskavel_setup_chrome_default_layout(&built_in);
        lay = &built_in;
    }
    Ctx c{setup, lay, &fb, {}, art && usable(art->background), art, {}, {}, {}, {}, {}};
    if (c.bg) {
        // Copies 768 bytes from the picture's palette. The palette must be final before the sheets
        // are keyed to it below, and before the shade lookup.
        std::memcpy(pal, art->background->palette, 768);
        art_roles(pal, &c.ro);
        // Clears the whole frame first, so any area the picture does not cover shows the bg
        // colour.
        hud_fb_fill(&fb, 0, 0, width, height, c.ro.bg);
        copy_background(&fb, row_pitch, art->background);
    } else {
        flat_palette(pal, &c.ro);
        hud_fb_fill(&fb, 0, 0, width, height, c.ro.bg);
        fill(&fb, lay->title_box, c.ro.panel);
        outline(&fb, lay->title_box, c.ro.frame);
        fill(&fb, lay->options_panel, c.ro.panel);
        outline(&fb, lay->options_panel, c.ro.frame);
    }
    if (art) {
        prepare(&c.slot_buttons, art->slot_buttons, pal);
        prepare(&c.kind_marks, art->kind_marks, pal);
        prepare(&c.shields, art->shields, pal);
        prepare(&c.medium, art->medium_buttons, pal);
        prepare(&c.standard, art->standard_buttons, pal);
    }

    const char* title = art && art->title && art->title[0] ? art->title : "NEW GAME SETUP";
    if (c.bg) {
        // The title is drawn twice: once in the text colour one pixel right and down, then in a
        // dark shade on top, giving a light edge. That shade then becomes the ink for button
        // labels.
        text_centred(&fb, lay->title_at.x + 1, static_cast<int64_t>(lay->title_at.y) + 7, title, c.ro.text);
        uint8_t shade = nearest(pal, 24, 16, 8);
        text_centred(&fb, lay->title_at.x, static_cast<int64_t>(lay->title_at.y) + 6, title, shade);
        c.ro.ink = shade;
        c.ro.light = c.ro.text;
    } else {
        text_centred(&fb, lay->title_at.x, lay->title_at.y, title, c.ro.text);
        c.ro.ink = c.ro.light = c.ro.text;
    }
    for (uint32_t k = 0; k < TOSKAVEL_SETUP_SLOTS; ++k) draw_slot(c, static_cast<int>(k));
    draw_options(c);
    draw_buttons(c);
    draw_hint(c);
}
