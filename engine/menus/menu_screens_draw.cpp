// Drawing of the six menu screens into the shell's frame.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/menus/menu_draw.h"
#include "engine/menus/menu_screens.h"
#include "engine/menus/menu_screens_internal.h"
#include "lib/draw/fb.h"
#include "lib/formats/bmp.h"
#include "lib/formats/pcx.h"

using namespace toskavel_menu_internal;

namespace {

// Decoded thumbnails wider or taller than this are not drawn at all, even when a scaled box is
// asked for, and draw_thumbnail then returns 0.
constexpr int32_t kThumbMax = 256;
// Largest thumbnail file read_small_file accepts, 1 MiB; larger files are not read.
constexpr int64_t kThumbFileMax = 1 << 20;
// Largest campaign picture file read before PCX decoding; anything larger leaves the campaign
// without a picture.
constexpr int64_t kPictureFileMax = 199999;
// The place on the scenario browser into which toskavel_menu_thumbnail_box fits the map's shape.
constexpr int32_t kThumbX = 400;
constexpr int32_t kThumbY = 130;
constexpr int32_t kThumbW = 100;
constexpr int32_t kThumbH = 125;

// Both draw paths test this before touching an image, so art that failed to load, or a picture
// with a zero side, is simply skipped.
bool has_pixels(const toskavel_indexed_image& image) { return image.pixels && image.width && image.height; }

// The frame's width serves as both clip width and row stride, so text is clipped to the frame.
void text_at(toskavel_shell_frame* f, int32_t x, int32_t y, const char* text, uint8_t colour) {
    toskavel_hud_font_text(f->pixels, f->width, f->height, f->width, x, y, text, colour);
}

// The text cut to `max` characters and upper-cased.
void upper_cut(char* out, size_t cap, const char* text, size_t max) {
    // Stops at the text's end, at max characters, or one short of cap to keep room for the
    // terminator; a null text gives an empty string. Only ASCII a to z change, and other bytes
    // pass through.
    size_t n = 0;
    for (; text && text[n] && n < max && n + 1 < cap; ++n) {
        const char c = text[n];
        out[n] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    out[n] = '\0';
}

// Every dialog panel is a dark blue fill with a gold outline on top, so the outline is drawn
// second.
void panel(toskavel_shell_frame* f, const toskavel_menu_colours& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    toskavel_frame_fill_rect(f, x, y, w, h, c.dark_blue);
    toskavel_menu_outline(f, x, y, w, h, c.gold);
}

void heading(toskavel_shell_frame* f, const toskavel_menu_colours& c, const char* text) {
    toskavel_menu_big_text(f, 320, 74, text, 2, c.dark_brown, c.dark_brown, c.near_white);
}

void button(toskavel_shell_frame* f, const toskavel_menu_art* art, const toskavel_menu_colours& c, int32_t x, int32_t y,
            const char* label, bool lower) {
    toskavel_menu_button(f, &art->buttons, x, y, label, lower ? 1 : 0, c.dark_brown, c.light_gold, c.near_black);
}

// Copies the image's pixels and palette into the frame, clipped to both. A
// frame larger than the image (another resolution) is black beyond it: the
// setup screen or the game drew there last, in another palette.
void copy_image(toskavel_shell_frame* f, const toskavel_indexed_image& image) {
    // The frame takes the image's whole palette before any pixel is copied, so every colour index
    // chosen after this (pick_colours, the lut in background) names a colour in this palette.
    std::memcpy(f->palette, image.palette, sizeof f->palette);
    // Clipped to the smaller of the two sizes: a 640 x 480 image in an 800 x 600 frame copies 640
    // columns of 480 rows, then the two fills below blank the 160-column strip at the right and
    // the 120 rows under everything.
    const int32_t w = std::min<int32_t>(f->width, image.width), h = std::min<int32_t>(f->height, image.height);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(f->pixels + static_cast<int64_t>(y) * f->width,
                    image.pixels + static_cast<int64_t>(y) * image.width, static_cast<size_t>(w));
    // Black is looked up in the new palette, since no fixed index is known to be black.
    const uint8_t black = toskavel_palette_nearest(f->palette, 0, 0, 0);
    toskavel_frame_fill_rect(f, w, 0, f->width - w, h, black);
    toskavel_frame_fill_rect(f, 0, h, f->width, f->height - h, black);
}

// Rows y0..y1 of columns x0..x1 of the plain screen, recoloured.
void copy_plain_band(toskavel_shell_frame* f, const toskavel_indexed_image& plain, const uint8_t* lut, int32_t y0,
                     int32_t y1) {
    // Reads and writes columns 168..473 of the given rows directly, with no clipping: background
    // calls it only after checking that the plain art, the background and the frame are all at
    // least 640 x 480.
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = 168; x <= 473; ++x)
            f->pixels[static_cast<int64_t>(y) * f->width + x] =
                lut[plain.pixels[static_cast<int64_t>(y) * plain.width + x]];
}

// The smallest size the fixed columns and rows of copy_plain_band fit in.
bool at_least(int32_t w, int32_t h) { return w >= 640 && h >= 480; }

// Each redraw starts from this fresh backdrop, so nothing of the screen drawn before survives. The
// random-map screen uses the plain art when present and every other screen the background; with no
// usable image a test image fills the frame.
void background(toskavel_shell_frame* f, const toskavel_menu_state* s, const toskavel_menu_art* art) {
    const bool random = s->screen == TOSKAVEL_MENU_RANDOM;
    const toskavel_indexed_image* image = random && has_pixels(art->plain) ? &art->plain : &art->background;
    if (has_pixels(*image)) {
        copy_image(f, *image);
    } else {
        toskavel_test_image_fill(f);
    }
    // Main and random screens stop here. The four dialog screens also get the plain art's bands
    // and the dialog art laid over the background.
    if (random || s->screen == TOSKAVEL_MENU_MAIN) return;
    if (has_pixels(art->background) && has_pixels(art->plain) &&
        at_least(art->background.width, art->background.height) && at_least(art->plain.width, art->plain.height) &&
        at_least(f->width, f->height)) {
        // The plain art has its own palette, so each of its 256 indices is mapped to the nearest
        // colour in the palette the background just put in the frame.
        std::array<uint8_t, 256> lut{};
        for (int32_t i = 0; i < 256; ++i)
            lut[i] = toskavel_palette_nearest(f->palette, art->plain.palette[3 * i], art->plain.palette[3 * i + 1],
                                              art->plain.palette[3 * i + 2]);
        copy_plain_band(f, art->plain, lut.data(), 64, 103);
        copy_plain_band(f, art->plain, lut.data(), 396, 477);
    }
    // Drawn last so the dialog sits over the copied bands.
    if (has_pixels(art->dialog)) toskavel_menu_blit(f, 61, 53, &art->dialog, 0, 518, 374, 1);
}

void draw_main(toskavel_shell_frame* f, const toskavel_menu_state* s, const toskavel_menu_colours& c) {
    toskavel_menu_big_text(f, 320, 24, "VESTRANI III", 3, c.gold, c.light_gold, c.near_black);
    toskavel_menu_big_text(f, 320, 54, "OMBREVELS ASCENT", 2, c.grey_blue, c.near_white, c.near_black);
    // A two-row rule, gold over near-black, at each of these rows of the main menu.
    for (const int32_t y : {163, 200, 238, 276, 315, 357}) {
        toskavel_frame_fill_rect(f, 208, y, 224, 1, c.gold);
        toskavel_frame_fill_rect(f, 208, y + 1, 224, 1, c.near_black);
    }
    for (int32_t i = 0; i < TOSKAVEL_MENU_MAIN_BUTTONS; ++i) {
        const MainButton& b = kMainButtons[i];
        const bool focused = i == s->focus;
        // The focus box starts 2 rows into the button and is 6 rows shorter; only buttons at least
        // 7 rows tall get its gold outline.
        if (focused) {
            toskavel_frame_fill_rect(f, 204, b.y + 2, 232, b.h - 6, c.mid_blue);
            if (b.h >= 7) toskavel_menu_outline(f, 204, b.y + 2, 232, b.h - 6, c.gold);
        }
        // (b.h - 14) / 2 centres the label in the button's height, taking the scale-2 text as 14
        // rows; a 38-row button puts it 12 rows down.
        toskavel_menu_big_text(f, 320, b.y + (b.h - 14) / 2, b.label, 2, focused ? c.gold : c.grey_blue,
                               focused ? c.light_gold : c.near_white, c.near_black);
    }
}

void draw_scenarios(toskavel_shell_frame* f, toskavel_menu_state* s, const toskavel_menu_art* art,
                    const toskavel_menu_colours& c) {
    heading(f, c, "SELECT A SCENARIO");
    panel(f, c, kListX, 122, 250, 218);
    // Runs before the rows are laid out, so they use whatever scenario_top it leaves.
    toskavel_menu_scenario_window(s);
    char line[64];
    for (int32_t k = 0; k < kScenarioRows; ++k) {
        const int32_t entry = s->scenario_top + k;
        // The window may run past the list's end; rows stop at the last scenario.
        if (entry >= s->scenario_count) break;
        const int32_t y = kScenarioRowY + kScenarioRowH * k;
        const bool selected = entry == s->scenario_sel;
        if (selected) toskavel_frame_fill_rect(f, 88, y, 246, 14, c.mid_blue);
        upper_cut(line, sizeof line, s->scenarios[entry].title, 36);
        text_at(f, 94, y + 3, line, selected ? c.light_gold : c.grey_blue);
    }
    panel(f, c, 352, 122, 196, 218);
    // The detail panel is filled only for a selection inside the list, so a negative or too large
    // index draws just the empty panel.
    if (s->scenario_sel >= 0 && s->scenario_sel < s->scenario_count) {
        const toskavel_menu_scenario& e = s->scenarios[s->scenario_sel];
        // The picture takes the map's shape, whatever shape its file has.
        const toskavel_menu_box box = toskavel_menu_thumbnail_box(e.map_w, e.map_h);
        // The gold frame follows the fitted box rather than the whole place, and is drawn even
        // when there is no thumbnail or it cannot be read.
        toskavel_menu_outline(f, box.x - 1, box.y - 1, box.w + 2, box.h + 2, c.gold);
        if (e.thumb_path[0]) toskavel_menu_thumbnail_draw_file_scaled(f, e.thumb_path, box.x, box.y, box.w, box.h);
        upper_cut(line, sizeof line, e.title, 28);
        toskavel_menu_text_centered(f, 450, 266, line, c.light_gold);
        std::snprintf(line, sizeof line, "MAP SIZE: %d X %d", e.map_w, e.map_h);
        toskavel_menu_text_centered(f, 450, 284, line, c.gold);
        std::snprintf(line, sizeof line, "FACTIONS: %d SIDES", e.side_count);
        toskavel_menu_text_centered(f, 450, 300, line, c.grey_blue);
        char folder[40];
        // Folder names are cut to 31 characters so that, with the prefix, the line fits the
        // 64-byte buffer.
        upper_cut(folder, sizeof folder, e.folder, 31);
        std::snprintf(line, sizeof line, "FOLDER: %s", folder);
        toskavel_menu_text_centered(f, 450, 316, line, c.grey_blue);
    }
    button(f, art, c, kSelectX, kButtonY, "SELECT", true);
    button(f, art, c, kCancelX, kButtonY, "CANCEL", false);
}

// Reads a whole regular file of 1..max bytes.
std::unique_ptr<uint8_t[]> read_small_file(const char* path, int64_t max, size_t* size) {
    // O_NONBLOCK keeps open from waiting on a FIFO at the path; the fstat check below then refuses
    // anything that is not a regular file.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::unique_ptr<uint8_t[]> bytes;
    struct stat st {};
    // Empty files and files above max are refused, so a returned buffer always holds at least one
    // byte.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 1 && st.st_size <= max) {
        const size_t n = static_cast<size_t>(st.st_size);
        bytes.reset(new (std::nothrow) uint8_t[n]);
        size_t got = 0;
        // Reads until the size fstat gave is filled, retrying on EINTR. A read error or an early
        // end (the file shrank) leaves got short and drops the buffer, so a caller gets either all
        // n bytes or null.
        while (bytes && got < n) {
            const ssize_t r = read(fd, bytes.get() + got, n - got);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        if (got != n) bytes.reset();
        *size = n;
    }
    close(fd);
    return bytes;
}

void load_campaign_picture(toskavel_menu_state* s) {
    // The picture is cached per selection: a redraw with the same campaign selected does no file
    // work.
    if (s->campaign_shown == s->campaign_sel) return;
    toskavel_pcx_free(&s->campaign_picture);
    // Marked shown before the read, so a missing or undecodable picture is not retried on every
    // redraw; the campaign shows none until the selection changes.
    s->campaign_shown = s->campaign_sel;
    size_t size = 0;
    const auto bytes = read_small_file(s->campaigns[s->campaign_sel].picture_path, kPictureFileMax, &size);
    // A failed decode is freed so that has_pixels sees no picture rather than a partial one.
    if (bytes && toskavel_pcx_decode(bytes.get(), size, &s->campaign_picture) != TOSKAVEL_OK)
        toskavel_pcx_free(&s->campaign_picture);
}

void draw_campaigns(toskavel_shell_frame* f, toskavel_menu_state* s, const toskavel_menu_art* art,
                    const toskavel_menu_colours& c) {
    heading(f, c, "SELECT A CAMPAIGN");
    panel(f, c, kListX, 122, 240, 218);
    char line[64];
    // The list does not scroll: only the first kCampaignRows campaigns are listed, and the
    // highlight appears only when the selection is among them.
    for (int32_t k = 0; k < kCampaignRows && k < s->campaign_count; ++k) {
        const int32_t y = kCampaignRowY + kCampaignRowH * k;
        const bool selected = k == s->campaign_sel;
        if (selected) toskavel_frame_fill_rect(f, 88, y, 236, 15, c.mid_blue);
        upper_cut(line, sizeof line, s->campaigns[k].title, 34);
        text_at(f, 94, y + 3, line, selected ? c.light_gold : c.grey_blue);
    }
    panel(f, c, 338, 122, 212, 218);
    if (s->campaign_sel >= 0 && s->campaign_sel < s->campaign_count) {
        // Relies on the bounds check above, since it indexes campaigns by campaign_sel.
        load_campaign_picture(s);
        const toskavel_indexed_image& p = s->campaign_picture;
        if (has_pixels(p)) {
            // The outline sits one pixel outside the picture, which is drawn at its own size with
            // its top-left at (377, 128).
            toskavel_menu_outline(f, 376, 127, p.width + 2, p.height + 2, c.gold);
            toskavel_menu_blit(f, 377, 128, &p, 0, p.width, p.height, 0);
        }
        const toskavel_menu_campaign& e = s->campaigns[s->campaign_sel];
        upper_cut(line, sizeof line, e.title, 28);
        toskavel_menu_text_centered(f, 444, 298, line, c.light_gold);
        std::snprintf(line, sizeof line, "CHAPTERS: %d SCENARIOS", e.chapters);
        toskavel_menu_text_centered(f, 444, 316, line, c.gold);
    }
    button(f, art, c, kSelectX, kButtonY, "SELECT", true);
    button(f, art, c, kCancelX, kButtonY, "CANCEL", false);
}

// Labels indexed by the state's option fields. draw_random takes each field modulo its table's
// length, so an out-of-range value still picks a label: size 4 shows MEDIUM.
constexpr const char* kSizes[] = {"SMALL (50X50)", "MEDIUM (85X80)", "LARGE (112X100)"};
constexpr const char* kWorlds[] = {"CONTINENTS", "ARCHIPELAGO", "PANGAEA", "HIGHLANDS"};
constexpr const char* kWaters[] = {"LOW (15%)", "NORMAL (30%)", "HIGH (50%)"};
constexpr const char* kCities[] = {"FEW (15)", "NORMAL (25)", "MANY (35)"};
constexpr const char* kRowLabels[] = {
    "MAP SIZE:", "LANDFORM:", "WATER COVERAGE:", "NEUTRAL CITIES:", "ACTIVE SIDES:", "RANDOM SEED:"};

void draw_random(toskavel_shell_frame* f, const toskavel_menu_state* s, const toskavel_menu_art* art,
                 const toskavel_menu_colours& c) {
    toskavel_menu_big_text(f, 432, 122, "RANDOM MAPS", 2, c.dark_brown, c.dark_brown, c.near_white);
    const char* size = kSizes[s->size % 3];
    const char* world = kWorlds[s->world % 4];
    const char* water = kWaters[s->water % 3];
    const char* cities = kCities[s->cities % 3];
    char line[64];
    toskavel_menu_text_centered(f, 116, 186, "WORLD SUMMARY", c.dark_brown);
    toskavel_menu_text_centered(f, 116, 212, size, c.dark_brown);
    toskavel_menu_text_centered(f, 116, 232, world, c.dark_brown);
    std::snprintf(line, sizeof line, "WATER: %s", water);
    toskavel_menu_text_centered(f, 116, 252, line, c.dark_brown);
    std::snprintf(line, sizeof line, "CITIES: %s", cities);
    toskavel_menu_text_centered(f, 116, 272, line, c.dark_brown);
    std::snprintf(line, sizeof line, "FACTIONS: %u SIDES", s->sides);
    toskavel_menu_text_centered(f, 116, 292, line, c.dark_brown);
    std::snprintf(line, sizeof line, "SEED: %u", s->seed);
    toskavel_menu_text_centered(f, 116, 312, line, c.dark_brown);
    // Each option row is a 304 x 24 box, mid blue when it is the focused row. Rows 0..3 show a
    // table label, row 4 the side count and row 5 the seed, each between < and >.
    for (int32_t k = 0; k < TOSKAVEL_MENU_RANDOM_ROWS; ++k) {
        const int32_t y = kOptionY + kOptionStep * k;
        toskavel_frame_fill_rect(f, kOptionX, y, 304, 24, k == s->row ? c.mid_blue : c.dark_blue);
        toskavel_menu_outline(f, kOptionX, y, 304, 24, c.gold);
        text_at(f, 290, y + 8, kRowLabels[k], c.grey_blue);
        const char* values[] = {size, world, water, cities};
        if (k < 4) {
            std::snprintf(line, sizeof line, "< %s >", values[k]);
        } else if (k == 4) {
            std::snprintf(line, sizeof line, "< %u SIDES >", s->sides);
        } else {
            std::snprintf(line, sizeof line, "< %u >", s->seed);
        }
        text_at(f, 420, y + 8, line, c.light_gold);
    }
    button(f, art, c, kRandomCancelX, kRandomButtonY, "CANCEL", false);
    button(f, art, c, kRandomPlayX, kRandomButtonY, "PLAY MAP", true);
}

// The save's path as the load panel shows it: whole when it fits the
// line; else its folder is cut, marked "...", as a scenario's name is in a
// refusal, so that the file's own name after it stays whole. A file name
// too long for even that is cut at its end, marked "...".
std::string shown_save_path(const char* path) {
    // Paths that fit the 72-character line are shown unchanged.
    const std::string whole = path;
    constexpr size_t max = TOSKAVEL_MENU_LOAD_LINE_MAX;
    if (whole.size() <= max) return whole;
    const size_t slash = whole.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : whole.substr(0, slash);
    const std::string file = slash == std::string::npos ? whole : whole.substr(slash + 1);
    const size_t over = whole.size() - max;
    // Worked: a 100-character path with a 90-character folder and a 9-character file is 28 over,
    // so keep is 90 - 28 - 3 = 59 and the line is 59 + 3 + 1 + 9 = 72. A folder too short to cut
    // that far keeps only its first 4 characters, or all of it if shorter.
    const size_t keep = folder.size() > over + 3 + 4 ? folder.size() - over - 3 : std::min<size_t>(4, folder.size());
    std::string line = folder.substr(0, keep) + (keep < folder.size() ? "..." : "");
    if (slash != std::string::npos) line += '/';
    line += file;
    // If the file name alone still overflows, as with a 20-character folder and a 79-character
    // file (4 + 3 + 1 + 79 = 87), the line is cut to 69 characters plus "...".
    return line.size() <= max ? line : line.substr(0, max - 3) + "...";
}

void draw_load(toskavel_shell_frame* f, const toskavel_menu_state* s, const toskavel_menu_art* art,
               const toskavel_menu_colours& c) {
    heading(f, c, "LOAD SAVED GAME");
    panel(f, c, 96, 130, 448, 196);
    // Read after toskavel_menu_load_look has run in toskavel_menu_draw, so the buttons shown match
    // what a press on this drawing means.
    if (s->load_offered) {
        // A save a load has refused is announced no more.
        if (!s->load_error[0]) toskavel_menu_text_centered(f, 320, 190, "SAVED SESSION READY TO RESUME:", c.light_gold);
        toskavel_menu_text_centered(f, 320, 218, shown_save_path(s->save_path).c_str(), c.gold);
        // A refused load's line takes the place under the path, and the ready heading above is
        // left out.
        if (s->load_error[0]) toskavel_menu_text_centered(f, 320, 246, s->load_error, c.light_gold);
        button(f, art, c, kSelectX, kButtonY, "LOAD", true);
        button(f, art, c, kCancelX, kButtonY, "BACK", false);
        return;
    }
    // Without an offered save only a single BACK button is drawn, at kBackX rather than at the
    // places of the two-button pair.
    toskavel_menu_text_centered(f, 320, 206, "NO SAVED GAMES FOUND IN SAVES DIRECTORY", c.grey_blue);
    toskavel_menu_text_centered(f, 320, 230, "(USE F5 OR MENU IN-GAME TO SAVE)", c.gold);
    button(f, art, c, kBackX, kButtonY, "BACK", true);
}

void draw_credits(toskavel_shell_frame* f, const toskavel_menu_art* art, const toskavel_menu_colours& c) {
    heading(f, c, "VESTRANI III CREDITS");
    panel(f, c, 96, 126, 448, 206);
    toskavel_menu_text_centered(f, 320, 148, "VESTRANI III: OMBREVELS ASCENT", c.light_gold);
    toskavel_menu_text_centered(f, 320, 170, "GAME DESIGN, RULES AND ART BY ITS ORIGINAL MAKERS", c.gold);
    toskavel_menu_text_centered(f, 320, 192, "THE GAME AND ITS DATA REMAIN THEIRS", c.grey_blue);
    toskavel_menu_text_centered(f, 320, 224, "TOSKAVEL: A NATIVE PORT OF THE GAME ENGINE", c.light_gold);
    toskavel_menu_text_centered(f, 320, 246, "CLEAN-ROOM ENGINE FOR LINUX / HANDHELD / ARM64", c.gold);
    button(f, art, c, kBackX, kButtonY, "BACK", true);
}

}  // namespace

// Each colour is the palette entry nearest a fixed RGB, so the indices depend on the palette the
// frame holds and must be picked again whenever it changes.
toskavel_menu_colours toskavel_menu_pick_colours(const toskavel_shell_frame* frame) {
    const uint8_t* p = frame->palette;
    toskavel_menu_colours c{};
    c.gold = toskavel_palette_nearest(p, 240, 200, 70);
    c.light_gold = toskavel_palette_nearest(p, 255, 245, 175);
    c.grey_blue = toskavel_palette_nearest(p, 195, 205, 225);
    c.near_white = toskavel_palette_nearest(p, 240, 245, 255);
    c.dark_brown = toskavel_palette_nearest(p, 25, 20, 15);
    c.near_black = toskavel_palette_nearest(p, 8, 10, 18);
    c.dark_blue = toskavel_palette_nearest(p, 14, 24, 44);
    c.mid_blue = toskavel_palette_nearest(p, 45, 75, 125);
    return c;
}

void toskavel_menu_draw(toskavel_shell_frame* frame, toskavel_menu_state* state, const toskavel_menu_art* art) {
    // Returns without drawing for a missing frame, pixels, state or art, or a frame with no area.
    if (!frame || !frame->pixels || frame->width <= 0 || frame->height <= 0 || !state || !art) return;
    background(frame, state, art);
    // Picked after background, because the background replaces the frame's palette and these
    // indices must name colours in it.
    const toskavel_menu_colours c = toskavel_menu_pick_colours(frame);
    // Only the load screen fills this foot line; on every other screen it stays empty.
    char load_foot[sizeof state->notice] = "";
    switch (state->screen) {
    case TOSKAVEL_MENU_MAIN: draw_main(frame, state, c); break;
    case TOSKAVEL_MENU_SCENARIOS: draw_scenarios(frame, state, art, c); break;
    case TOSKAVEL_MENU_CAMPAIGNS: draw_campaigns(frame, state, art, c); break;
    case TOSKAVEL_MENU_RANDOM: draw_random(frame, state, art, c); break;
    case TOSKAVEL_MENU_LOAD:
        // What is drawn is what a press then means.
        toskavel_menu_load_look(state, load_foot, sizeof load_foot);
        draw_load(frame, state, art, c);
        break;
    default: draw_credits(frame, art, c); break;
    }
    // Foot priority: a notice wins on every screen; otherwise the scenario browser shows its
    // left-out line and the load screen the line from toskavel_menu_load_look.
    const char* foot = state->notice[0]                           ? state->notice
                       : state->screen == TOSKAVEL_MENU_SCENARIOS ? state->left_out
                                                                  : load_foot;
    if (foot[0]) {
        // The foot band is drawn 640 wide over whatever the screen drew there.
        toskavel_frame_fill_rect(frame, 0, kNoticeY, 640, kNoticeH, c.near_black);
        toskavel_menu_text_centered(frame, 320, kNoticeY + 3, foot, c.light_gold);
    }
}

namespace {

// The picture stretched to w x h at (x, y) (its own size when w is 0),
// recoloured by nearest colour, clipped to the frame.
int32_t draw_thumbnail(toskavel_shell_frame* frame, const uint8_t* bytes, size_t size, int32_t x, int32_t y, int32_t w,
                       int32_t h) {
    // Returns 0 for a missing frame, pixels or bytes, or for bytes that do not decode as a BMP.
    if (!frame || !frame->pixels || !bytes) return 0;
    toskavel_indexed_image image{};
    if (toskavel_bmp_decode(bytes, size, &image) != TOSKAVEL_OK) return 0;
    // A picture over 256 on either side is refused outright, scaled or not, and the function
    // returns 0 for it.
    const bool fits = image.width <= kThumbMax && image.height <= kThumbMax;
    // w == 0 is the unscaled case that the two unscaled wrappers use; the scaled wrappers pass
    // only positive sizes.
    if (fits && w == 0) {
        toskavel_menu_blit(frame, x, y, &image, 0, image.width, image.height, 0);
    } else if (fits && w > 0 && h > 0 && image.width > 0 && image.height > 0) {
        std::array<uint8_t, 256> lut{};
        for (int32_t i = 0; i < 256; ++i)
            lut[i] = toskavel_palette_nearest(frame->palette, image.palette[3 * i], image.palette[3 * i + 1],
                                              image.palette[3 * i + 2]);
        // Starting at max(0, -y) and stopping at the frame's edge clips the output to the frame;
        // source indices stay inside the image because r < h and c < w.
        for (int32_t r = std::max(0, -y); r < h && y + r < frame->height; ++r) {
            // Nearest source row by integer division: an image 64 rows tall stretched to 125 maps
            // output row 124 to 124 * 64 / 125 = 63, the last row, and row 1 to row 0.
            const int64_t sy = static_cast<int64_t>(r) * image.height / h;
            for (int32_t c = std::max(0, -x); c < w && x + c < frame->width; ++c) {
                const int64_t sx = static_cast<int64_t>(c) * image.width / w;
                frame->pixels[static_cast<int64_t>(y + r) * frame->width + x + c] =
                    lut[image.pixels[sy * image.width + sx]];
            }
        }
    }
    // Freed after every successful decode, whether anything was drawn or not.
    toskavel_bmp_free(&image);
    return fits ? 1 : 0;
}

int32_t draw_thumbnail_file(toskavel_shell_frame* frame, const char* path, int32_t x, int32_t y, int32_t w, int32_t h) {
    // A null or empty path draws nothing and returns 0 without touching the file system.
    if (!path || !path[0]) return 0;
    size_t size = 0;
    const auto bytes = read_small_file(path, kThumbFileMax, &size);
    return bytes ? draw_thumbnail(frame, bytes.get(), size, x, y, w, h) : 0;
}

// n * num / den to the nearest whole number, at least 1.
int32_t scaled_round(int64_t n, int64_t num, int64_t den) {
    // (2 n num + den) / (2 den) is floor(n num / den + 1/2). For example 100 * 100 / 112 = 89.29
    // gives 20112 / 224 = 89. Results below 1 become 1.
    return static_cast<int32_t>(std::max<int64_t>(1, (2 * n * num + den) / (2 * den)));
}

}  // namespace

int32_t toskavel_menu_thumbnail_draw(toskavel_shell_frame* frame, const uint8_t* bytes, size_t size, int32_t x,
                                     int32_t y) {
    return draw_thumbnail(frame, bytes, size, x, y, 0, 0);
}

int32_t toskavel_menu_thumbnail_draw_file(toskavel_shell_frame* frame, const char* path, int32_t x, int32_t y) {
    return draw_thumbnail_file(frame, path, x, y, 0, 0);
}

int32_t toskavel_menu_thumbnail_draw_scaled(toskavel_shell_frame* frame, const uint8_t* bytes, size_t size, int32_t x,
                                            int32_t y, int32_t w, int32_t h) {
    // Sizes of 0 or less return 0 here, so only positive boxes reach the scaling path.
    return w > 0 && h > 0 ? draw_thumbnail(frame, bytes, size, x, y, w, h) : 0;
}

int32_t toskavel_menu_thumbnail_draw_file_scaled(toskavel_shell_frame* frame, const char* path, int32_t x, int32_t y,
                                                 int32_t w, int32_t h) {
    return w > 0 && h > 0 ? draw_thumbnail_file(frame, path, x, y, w, h) : 0;
}

toskavel_menu_box toskavel_menu_thumbnail_box(int32_t map_w, int32_t map_h) {
    // Map sizes below 1 count as 1, which also keeps the divisions in scaled_round away from zero.
    const int64_t mw = std::max(map_w, 1), mh = std::max(map_h, 1);
    toskavel_menu_box box{kThumbX, kThumbY, kThumbW, kThumbH};
    // Compares map_w / map_h with 100 / 125 by cross-multiplying. A map at least as wide as the
    // place keeps the 100-pixel width and gets a rounded height; a taller one keeps the 125-pixel
    // height. A 112 x 100 map gives 100 x 89; a 40 x 100 map gives 50 x 125.
    if (mw * kThumbH >= mh * kThumbW)
        box.h = scaled_round(kThumbW, mh, mw);
    else
        box.w = scaled_round(kThumbH, mw, mh);
    // Centred in the place by halving the leftover with integer division: a 100 x 89 box moves
    // down (125 - 89) / 2 = 18 rows to y 148.
    box.x += (kThumbW - box.w) / 2;
    box.y += (kThumbH - box.h) / 2;
    return box;
}
