// HUD drawing: the framed screen (borders, side panel, buttons, shields,
// portrait, minimap, army slots, turn, gold, mana, message line) and the
// plain status bar.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lib/core/text.h"
#include "lib/formats/scenario.h"
#include "lib/frontend/hud_render_internal.h"
#include "lib/frontend/seat_overlay.h"
#include "lib/game/ruin_search.h"
#include "lib/mechanics/stack.h"

namespace {

// Characters of a save note that fit: the status bar from the end of the
// widest gold figure (x 401) to its right edge, or from one blank after the
// offer mark's three characters at x 452 when the mark is shown. The framed
// screen's message line gives a failed save the hints' place as well, up to
// the side panel at x 528, which holds any note whole.
constexpr size_t kBarNoteChars = 39;
// At six pixels a character, the measure message_line's static_assert uses, 39 characters
// right-aligned at x 636 start at 402, just past the gold, and 26 start at 480, past the offer
// mark's end at 470.
constexpr size_t kBarNoteCharsBesideMark = 26;

// Blits a whole art sheet at (x, y); art that is not loaded draws nothing.
void whole(const hud_draw_ctx& c, toskavel_hud_art art, int64_t x, int64_t y) {
    const toskavel_sheet& s = c.hud->art[art];
    if (hud_image_ok(s.image)) toskavel_sheet_blit(&c.fb, x, y, &s, 0, 0, s.image->width, s.image->height, nullptr);
}

// A paper-coloured copy one pixel down and right goes first, so the gold text drawn after it sits
// on its shadow.
void shadowed(const hud_draw_ctx& c, int64_t x, int64_t y, const char* text) {
    hud_draw_text(&c.fb, x + 1, y + 1, text, c.hud->colour_paper);
    hud_draw_text(&c.fb, x, y, text, c.hud->colour_gold);
}

// Cuts the button faces out of the main button sheet. Two rows of three 26x19 buttons go at x 530,
// 557 and 584, with the lower row read 76 pixels down the sheet. One 26x39 button goes at 611, and
// two rows of three 33x32 buttons follow, the lower read 64 down. Nothing is drawn unless the
// sheet is more than 202 by 155.
void buttons(const hud_draw_ctx& c) {
    const toskavel_hud* h = c.hud;
    const toskavel_sheet* b = &h->art[TOSKAVEL_HUD_ART_BUT_MAIN];
    if (!hud_image_ok(b->image) || b->image->width <= 202 || b->image->height <= 155) return;
    for (int64_t i = 0; i < 3; ++i) {
        const int64_t x = 530 + 27 * i;
        toskavel_sheet_blit(&c.fb, x, 133, b, 26 * i, 0, 26, 19, nullptr);
        toskavel_sheet_blit(&c.fb, x, 153, b, 26 * i, 76, 26, 19, nullptr);
    }
    toskavel_sheet_blit(&c.fb, 611, 133, b, 78, 0, 26, 39, nullptr);
    const int64_t sxs[3] = {104, 137, 170}, xs[3] = {532, 566, 600};
    for (int i = 0; i < 3; ++i) {
        toskavel_sheet_blit(&c.fb, xs[i], 174, b, sxs[i], 0, 33, 32, nullptr);
        toskavel_sheet_blit(&c.fb, xs[i], 207, b, sxs[i], 64, 33, 32, nullptr);
    }
}

// One shield for each living side, 15 pixels apart from x 60. k counts only the shields drawn, so
// dead sides leave no gap. The current side gets a frame. Cells are three to a row: slot 4 reads
// from x 53+33 = 86, y 37+1 = 38.
void shields(const hud_draw_ctx& c, int32_t side) {
    const toskavel_hud* h = c.hud;
    const toskavel_sheet* shield = &h->art[TOSKAVEL_HUD_ART_SHIELD];
    if (!hud_image_ok(shield->image) || shield->image->width <= 159 || shield->image->height <= 111) return;
    const toskavel_game& game = c.fs->session.game;
    int64_t k = 0;
    for (int32_t s = 1; s < hud_side_limit(c.fs); ++s) {
        if (game.sides[s].alive == 0) continue;
        const uint32_t slot = hud_slot_clamp(h->colour_slot[s]);
        toskavel_sheet_blit(&c.fb, 60 + 15 * k, 18, shield, 53 * (slot % 3) + 33, 37 * (slot / 3) + 1, 11, 14, nullptr);
        if (s == side) hud_fb_frame(&c.fb, 58 + 15 * k, 16, 15, 18, h->colour_ink);
        ++k;
    }
}

// Gives the colour of minimap pixel (col, row) in the 100x125 box. A loaded minimap image is
// scaled to fit and passed through the palette table; otherwise the map cell at the matching
// position is sampled. On a 200-tile-wide map, column 50 reads tile x 100.
uint8_t minimap_pixel(const hud_draw_ctx& c, const toskavel_map* map, int64_t col, int64_t row,
                      const uint8_t* image_lut) {
    const toskavel_frontend_session* fs = c.fs;
    if (image_lut != nullptr) {
        const toskavel_indexed_image& m = fs->minimap;
        return image_lut[m.pixels[(m.height * row / 125) * m.width + m.width * col / 100]];
    }
    const uint8_t* cell = toskavel_map_cell(map, static_cast<uint32_t>(map->width * col / 100),
                                            static_cast<uint32_t>(map->height * row / 125));
    if (cell == nullptr) return c.hud->colour_paper;
    uint32_t terrain = cell[1];
    if (const toskavel_map_sprites* sp = fs->sprites) {
        // With terrain sprites, the colour is the sheet's pixel at (24, 24). Without a usable
        // sheet, byte 1 of the cell picks a terrain colour ramp, and paper is used when the ramp
        // is -1 or the colours are not valid.
        terrain = sp->have_terrain ? (cell[0] & 0x1Fu) : cell[1];
        if (terrain < 23 && terrain < TOSKAVEL_TERRAIN_SHEETS && sp->terrain[terrain].image != nullptr) {
            const toskavel_sheet& sheet = sp->terrain[terrain];
            const toskavel_indexed_image& image = *sheet.image;
            // The sample pixel at (24, 24) exists only on a sheet of 25 x 25 or more.
            if (image.pixels != nullptr && image.width >= 25 && image.height >= 25)
                return sheet.lut[image.pixels[24 * image.width + 24]];
        }
        terrain = cell[1];
    }
    if (fs->terrain_colours_valid) {
        const int32_t ramp = toskavel_terrcol_ramp(&fs->terrain_colours, terrain, 3);
        if (ramp != -1)
            return fs->render.terrain_colour_lut ? fs->render.terrain_colour_lut[ramp] : static_cast<uint8_t>(ramp);
    }
    return c.hud->colour_paper;
}

// Fills the box at (535, 4) pixel by pixel, then marks each city. Without the large shield sheet a
// city is a 3x3 owner-coloured dot; with it, a small 8x9 shield, using slot 8 for owners outside 1
// to 7. The viewport frame is drawn last.
void minimap(const hud_draw_ctx& c, const toskavel_map* map) {
    const toskavel_frontend_session* fs = c.fs;
    uint8_t lut[256];
    const uint8_t* image_lut = nullptr;
    if (fs->minimap_loaded && fs->minimap.pixels != nullptr && fs->minimap.width > 0 && fs->minimap.height > 0) {
        hud_build_lut(fs->minimap.palette, toskavel_frontend_session_palette(fs), lut);
        image_lut = lut;
    }
    for (int64_t r = 0; r < 125; ++r)
        for (int64_t col = 0; col < 100; ++col)
            hud_fb_px(&c.fb, 535 + col, 4 + r, minimap_pixel(c, map, col, r, image_lut));
    const toskavel_hud* h = c.hud;
    const toskavel_sheet* shield = &h->art[TOSKAVEL_HUD_ART_SHIELD];
    const bool big_shield = hud_image_ok(shield->image) && shield->image->width >= 160 && shield->image->height >= 112;
    const toskavel_city_table& cities = fs->session.game.cities;
    for (int32_t i = 0; i < std::clamp<int32_t>(cities.count, 0, TOSKAVEL_CITY_MAX); ++i) {
        const toskavel_city& city = cities.cities[i];
        const int64_t mx = static_cast<int64_t>(city.x) * 100 / map->width;
        const int64_t my = static_cast<int64_t>(city.y) * 125 / map->height;
        if (!big_shield) {
            hud_fb_fill(&c.fb, 534 + mx, 3 + my, 3, 3, hud_side_colour(h, city.owner));
            continue;
        }
        const uint32_t slot = city.owner >= 1 && city.owner <= 7 ? hud_slot_clamp(h->colour_slot[city.owner]) : 8u;
        toskavel_sheet_blit(&c.fb, 531 + mx, my, shield, 53 * (slot % 3) + 33, 37 * (slot / 3) + 28, 8, 9, nullptr);
    }
    const toskavel_map_view& v = fs->map_view;
    // A zero tile size counts as 48 pixels here. On a 100x100 map with 48-pixel tiles, ww is 4800,
    // so scroll_x 2400 puts the frame at x 535 + 2400*100/4800 = 585.
    const int64_t t = v.tile == 0 ? 48 : v.tile;
    const int64_t ww = map->width * t, wh = map->height * t;
    if (ww <= 0 || wh <= 0) return;
    const int64_t x = 535 + v.scroll_x * 100 / ww, y = 4 + v.scroll_y * 125 / wh;
    // The frame is at least 6 pixels each way and is cut so it ends by x 635 and y 129.
    int64_t w = std::max<int64_t>(6, v.view_w * 100 / ww), h2 = std::max<int64_t>(6, v.view_h * 125 / wh);
    w = std::min(w, 635 - x);
    h2 = std::min(h2, 129 - y);
    hud_fb_frame(&c.fb, x, y, w, h2, h->colour_ink);
}

// Shows up to eight unit slots of the selected stack, in two columns of four rows, each with the
// unit's remaining moves in gold on paper. Without an army sheet of more than 97 by 208, each slot
// is an owner-coloured square instead of a picture.
void army_slots(const hud_draw_ctx& c) {
    const toskavel_hud* h = c.hud;
    if (h->selected < 0 || h->selected >= TOSKAVEL_HUD_STACKS || toskavel_frontend_session_stack_palette_hidden(c.fs))
        return;
    const toskavel_stack& s = c.fs->session.game.stacks.slots[h->selected];
    if (s.in_use == 0 || s.unit_count < 1) return;
    uint32_t owner = hud_side_index(s.owner);
    if (!hud_image_ok(h->army[owner].image)) owner = 0;
    const toskavel_sheet* army = &h->army[owner];
    const toskavel_indexed_image* sheet = army->image;
    const bool pictures = hud_image_ok(sheet) && sheet->width > 97 && sheet->height > 208;
    const int64_t ys[4] = {257, 311, 363, 416};
    for (int32_t k = 0; k < std::min<int32_t>(s.unit_count, 8); ++k) {
        const int64_t x = k % 2 == 0 ? 533 : 587, y = ys[k / 2];
        if (pictures) {
            toskavel_sheet_blit(&c.fb, x, y, army, 1, 161, 47, 47, nullptr);
        } else {
            hud_fb_fill(&c.fb, x, y, 47, 47, hud_side_colour(h, s.owner));
            hud_fb_frame(&c.fb, x, y, 47, 47, h->colour_green);
        }
        char text[16];
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(s.units[k].move_left));
        hud_fb_fill(&c.fb, x + 32, y + 36, 13, 9, h->colour_paper);
        hud_draw_text(&c.fb, x + 34, y + 37, text, h->colour_gold);
    }
}

// Once the game is decided the status line names the winner, for as long
// as the game is shown: by the name the turn line gives the side (named),
// else by its number, as the plain bar shows sides.
bool winner_line(const hud_draw_ctx& c, bool named, char* out, size_t cap) {
    const int32_t winner = toskavel_frontend_session_winner(c.fs);
    // A negative winner means the game is not decided, and out is then left untouched.
    if (winner < 0) return false;
    char name[40];
    std::snprintf(name, sizeof name, "SIDE %d", winner);
    // hud_side_name starts from "SIDE n" itself, so an invalid winner still reads by number.
    if (named) hud_side_name(c, winner, hud_side_valid(c.fs, winner) != 0, name, sizeof name);
    std::snprintf(out, cap, "%s HAS WON", name);
    return true;
}

// Picks one text, first match wins: a failed save, then the refusal notes, then nothing behind the
// banner, then a prompt or the selected stack's position, units and moves. A decided game then
// replaces everything but a failed save with the winner.
void message_line(const hud_draw_ctx& c) {
    const toskavel_hud* h = c.hud;
    const bool behind_banner = c.fs != nullptr && toskavel_frontend_session_banner_up(c.fs);
    char text[TOSKAVEL_HUD_NOTE_MAX] = "";
    // At six pixels a character from x 58, the longest note ends by the side panel at 528.
    static_assert(58 + 6 * (TOSKAVEL_HUD_NOTE_MAX - 1) <= 528, "a save note fits the message line whole");
    const bool save_failed = h->save_note[0] != '\0';
    if (save_failed)
        toskavel_text::copy(text, sizeof text, h->save_note, sizeof h->save_note);
    else if (h->refuse_no_targets)
        std::snprintf(text, sizeof text, "NO TARGETS AT WAR");
    else if (h->refuse_bribe)
        std::snprintf(text, sizeof text, "CANNOT BRIBE");
    else if (h->refuse_search)
        std::snprintf(text, sizeof text, "CANNOT SEARCH RUIN HERE");
    else if (behind_banner)
        text[0] = '\0';  // the last player's stack is not the next one's to see
    else if (c.fs == nullptr || h->selected < 0 || h->selected >= TOSKAVEL_HUD_STACKS)
        std::snprintf(text, sizeof text, "SELECT STACK TO MOVE");
    else {
        const toskavel_stack& s = c.fs->session.game.stacks.slots[h->selected];
        // A selected slot that is not in use leaves the line empty.
        if (s.in_use != 0)
            std::snprintf(text, sizeof text, "ARMY (%u,%u) U:%d MV:%u", static_cast<unsigned>(s.x),
                          static_cast<unsigned>(s.y), s.unit_count, toskavel_stack_move_points(&s));
    }
    // A failed save outranks the winner: the player must learn that the
    // finished game was not written.
    if (!save_failed) winner_line(c, true, text, sizeof text);
    hud_draw_text(&c.fb, 58, 465, text, h->colour_gold);
    // A decided game takes none of these keys any more, and while a save
    // has failed the player reads why rather than the keys.
    if (!save_failed && toskavel_frontend_session_winner(c.fs) < 0)
        hud_draw_text(&c.fb, 302, 465, "[S]RUIN [P]PEACE [SPC]TURN", h->colour_gold);
}

}  // namespace

// out gets "SIDE n" first, so every early return leaves a usable name. A seat's side name, up to
// 31 characters, is used if present; otherwise the scenario's side name, up to 16.
void hud_side_name(const hud_draw_ctx& c, int32_t side, bool valid, char* out, size_t cap) {
    std::snprintf(out, cap, "SIDE %d", side);
    if (c.fs == nullptr || !valid) return;
    const toskavel_seats* seats = c.fs->session.seats;
    if (seats != nullptr && side < seats->side_count && seats->seats[side].side_name[0] != '\0') {
        std::snprintf(out, cap, "%.31s", seats->seats[side].side_name);
        return;
    }
    toskavel_side_info info{};
    const toskavel_sides* sides = c.fs->scenario ? toskavel_scenario_sides(c.fs->scenario) : nullptr;
    if (sides != nullptr && toskavel_sides_get(sides, static_cast<uint32_t>(side), &info) == TOSKAVEL_OK &&
        info.name[0] != '\0')
        std::snprintf(out, cap, "%.16s", info.name);
}

// Draws the borders, the main screen's right panel from x 528, and the buttons. With an open
// session the live game replaces the HUD's cached turn, side and gold; mana has no cached value
// and shows 0 without a session.
void hud_draw_framed(const hud_draw_ctx& c) {
    const toskavel_hud* h = c.hud;
    whole(c, TOSKAVEL_HUD_ART_BORD_T, 0, 0);
    whole(c, TOSKAVEL_HUD_ART_BORD_B, 0, 440);
    whole(c, TOSKAVEL_HUD_ART_BORD_L, 0, 84);
    whole(c, TOSKAVEL_HUD_ART_BORD_R, 492, 84);
    // The main screen is drawn unkeyed.
    const toskavel_sheet& main = h->art[TOSKAVEL_HUD_ART_MAINSCR];
    if (hud_image_ok(main.image) && main.image->width >= 640 && main.image->height >= 480)
        hud_fb_blit_sub(&c.fb, 528, 0, main.image, 528, 0, 112, 480, main.lut, nullptr);
    buttons(c);
    int32_t turn = h->turn, side = h->side;
    int64_t gold = h->gold, mana = 0;
    bool valid = side >= 1 && side <= 7;
    if (c.fs != nullptr) {
        const toskavel_game& game = c.fs->session.game;
        turn = game.turn;
        side = game.current_side;
        valid = hud_side_valid(c.fs, side) != 0;
        gold = valid ? game.sides[side].gold : 0;
        mana = valid ? game.sides[side].mana : 0;
        shields(c, side);
        const toskavel_sheet& progress = h->art[TOSKAVEL_HUD_ART_PROGRESS];
        if (hud_image_ok(progress.image) && progress.image->width > 371 && progress.image->height > 36) {
            // Side 1 uses the first portrait cell, sides past 10 wrap around, and an invalid side
            // shows cell 0.
            const int64_t p = valid ? (side - 1) % 10 : 0;
            toskavel_sheet_blit(&c.fb, 242, 22, &progress, 37 * p + 1, 1, 36, 36, nullptr);
        }
        const toskavel_map* map = c.fs->render.map;
        if (map != nullptr && map->width > 0 && map->height > 0) minimap(c, map);
        army_slots(c);
    }
    char name[40], text[64];
    hud_side_name(c, side, valid, name, sizeof name);
    // The turn shown is at least 1 and the name at most 12 characters. The line is centred on x
    // 406 but never starts left of 342; gold and mana below are centred on 559 and 609, with
    // floors at 544 and 593.
    std::snprintf(text, sizeof text, "%.12s  TURN %d", name, turn < 1 ? 1 : turn);
    int64_t w = hud_text_width(text);
    shadowed(c, std::max<int64_t>(406 - w / 2, 342), 20, text);
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(gold));
    w = hud_text_width(text);
    shadowed(c, std::max<int64_t>(559 - w / 2, 544), 244, text);
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(mana));
    w = hud_text_width(text);
    shadowed(c, std::max<int64_t>(609 - w / 2, 593), 244, text);
    message_line(c);
}

// Shows turn, side colour, H or AI, gold and the offer mark, then in the right part one of: save
// note, winner, refusal note or key hints, first match wins.
void hud_draw_status_bar(const hud_draw_ctx& c) {
    const toskavel_hud* h = c.hud;
    const toskavel_fb* fb = &c.fb;
    hud_fb_fill(fb, 0, 0, 640, 20, h->colour_paper);
    hud_fb_fill(fb, 0, 19, 640, 1, h->colour_ink);
    int32_t turn = h->turn, side = h->side;
    int64_t gold = h->gold;
    // The HUD's cached values apply only without a session; with one, values are read live and the
    // offer mark is recomputed.
    bool ai = h->side_is_ai != 0, pending = h->offer_pending != 0, valid = side >= 1 && side <= 7;
    if (c.fs != nullptr) {
        const toskavel_game& game = c.fs->session.game;
        turn = game.turn;
        side = game.current_side;
        valid = hud_side_valid(c.fs, side) != 0;
        gold = valid ? game.sides[side].gold : 0;
        ai = valid && hud_side_is_ai(c.fs, side);
        pending = hud_find_next_incoming_peace(h, c.fs, side, 0) >= 0;
    }
    char text[48];
    // The turn is padded to two digits and shown as 0 when negative.
    std::snprintf(text, sizeof text, "T:%02d", turn < 0 ? 0 : turn);
    hud_draw_text(fb, 4, 6, text, h->colour_ink);
    hud_fb_fill(fb, 84, 4, 12, 12, hud_side_colour(h, valid ? side : 0));
    hud_fb_frame(fb, 84, 4, 12, 12, h->colour_edge);
    if (valid && !ai) {
        hud_fb_fill(fb, 86, 6, 8, 8, h->colour_edge);
        hud_draw_icon(fb, 86, 6, 8, toskavel_seat_overlay_icon_for(side), h->colour_ink);
        std::snprintf(text, sizeof text, "SIDE %d H", side);
    } else if (valid) {
        std::snprintf(text, sizeof text, "SIDE %d AI", side);
    } else {
        std::snprintf(text, sizeof text, "SIDE --");
    }
    hud_draw_text(fb, 100, 6, text, h->colour_ink);
    if (valid)
        std::snprintf(text, sizeof text, "G:%lld", static_cast<long long>(gold));
    else
        std::snprintf(text, sizeof text, "G:--");
    hud_draw_text(fb, 324, 6, text, h->colour_ink);
    if (pending) hud_draw_text(fb, 452, 6, "[!]", h->colour_ink);
    if (h->save_note[0] != '\0') {
        // Longer than the other notes: it ends at the bar's right edge and
        // stops short of the gold, or of the offer mark when one waits.
        char note[kBarNoteChars + 1];
        toskavel_text::copy(note, (pending ? kBarNoteCharsBesideMark : kBarNoteChars) + 1, h->save_note,
                            sizeof h->save_note);
        // Right-aligned to x 636, so the note's end stays in place whatever its length.
        hud_draw_text(fb, 636 - hud_text_width(note), 6, note, h->colour_ink);
        return;
    }
    if (char won[48]; winner_line(c, false, won, sizeof won)) {
        hud_draw_text(fb, 482, 6, won, h->colour_ink);
        return;
    }
    const char* note = h->refuse_no_targets ? "NO TARGETS AT WAR"
                       : h->refuse_bribe    ? "CANNOT BRIBE"
                       : h->refuse_search   ? "CANNOT SEARCH"
                                            : nullptr;
    if (note != nullptr) {
        hud_draw_text(fb, 482, 6, note, h->colour_ink);
        return;
    }
    // Behind the hand-over banner the last player's stack is not shown.
    const bool ruin_here =
        c.fs != nullptr && h->selected >= 0 && !toskavel_frontend_session_banner_up(c.fs) &&
        toskavel_ruin_search_preview(&c.fs->ruins_searched, c.fs->scenario, &c.fs->session.game, h->side,
                                     static_cast<uint32_t>(h->selected)) == TOSKAVEL_RUIN_SEARCH_POSSIBLE;
    // [S]SEARCH appears only when the preview for the selected stack allows a search, and the
    // peace and bribe hints then move right to make room.
    if (ruin_here) {
        hud_draw_text(fb, 482, 6, "[S]SEARCH", h->colour_ink);
        hud_draw_text(fb, 540, 6, "[P]PEACE", h->colour_ink);
        hud_draw_text(fb, 592, 6, "[B]BRIBE", h->colour_ink);
    } else {
        hud_draw_text(fb, 482, 6, "[P]PEACE", h->colour_ink);
        hud_draw_text(fb, 536, 6, "[B]BRIBE", h->colour_ink);
    }
}
