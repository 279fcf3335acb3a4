/*
 * Keeps the state of a three-screen menu and turns focus moves, pointer events and activation into
 * result codes for the caller. Activating an item on MAIN pushes the current screen onto a bounded
 * back stack and opens SCENARIO or OPTIONS; the Back row, always the last item on those two
 * screens, pops it. Scenario names are added after init or after a clear and are shown through an
 * eight-row window whose first row, top, follows the focus. Both hit testing and rendering take
 * their layout from toskavel_menu_item_rect, so they agree; rows scrolled out of the window get an
 * empty rect that both skip. Rendering only reads state and repaints the whole frame on each call.
 */
#include "lib/frontend/menu.h"

#include <algorithm>
#include <cstring>

#include "lib/frontend/credits.h"
#include "lib/frontend/ui_screen.h"

namespace {

// Rows are 30 px tall on a 34 px step, which leaves a 4 px gap; row i of a screen starts at y =
// 132 + 34 * i, so index 2 lands at 200.
constexpr int32_t kItemX = 130, kItemY = 132, kItemW = 380, kItemH = 30, kItemStep = 34;
// The scenario screen's Back row sits here rather than after the list; the eighth window slot ends
// at 132 + 238 + 30 = 400, so Back never overlaps a name.
constexpr int32_t kBackRowY = 416;
// Palette indices for the 8-bit frame; only the focused row uses kFocusFill, and every other row
// uses kFill.
constexpr uint8_t kBorder = 15, kTitleInk = 14, kLabelInk = 15, kValueInk = 14, kFocusFill = 4, kFill = 1;
constexpr toskavel_ui_rect kTitleRect = {40, 40, 560, 48};
constexpr toskavel_ui_rect kCreditRect = {40, 314, 560, 30};
// Order matters: toskavel_menu_activate treats focus 0 as the scenario screen, 1 as options and 2
// as quit, and toskavel_menu_item_count returns 3 for MAIN.
constexpr const char* kMainItems[] = {"New Game", "Options", "Quit"};

struct OptionRow {
    const char* label;
    const char* key;
};
// Row i here is option index i in the switches of toskavel_menu_option_activate and
// toskavel_menu_option_value, so reordering these entries means reordering those switches too.
constexpr OptionRow kOptions[TOSKAVEL_MENU_OPTION_COUNT] = {
    {"Code Patch fixes", "codepatch_fixes"},
    {"Scaling", "scale"},
    {"Music", "music"},
    {"Pause when hidden", "pause_when_hidden"},
};

// Truncating copy of at most cap - 1 bytes, always terminated when cap is at least 1; a null src
// gives an empty string. With cap 4, "Options" becomes "Opt".
void copy_text(char* dst, size_t cap, const char* src) {
    if (!dst || cap == 0) return;
    size_t n = src ? std::min(std::strlen(src), cap - 1) : 0;
    if (n) std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// Wraps the focus around the current screen's item count and, on the scenario screen, scrolls the
// window so that a focused name stays visible.
void set_focus(toskavel_menu* menu, int32_t delta) {
    int32_t n = toskavel_menu_item_count(menu);
    if (n <= 0) {
        menu->focus = 0;
        return;
    }
    // The sum is taken in 64 bits so focus + delta cannot overflow, and the second modulo turns a
    // negative remainder positive: with n = 4, focus 0 and delta -1, f is -1 and focus becomes 3.
    int64_t f = (static_cast<int64_t>(menu->focus) + delta) % n;
    menu->focus = static_cast<int32_t>((f + n) % n);
    if (menu->screen != TOSKAVEL_MENU_SCENARIO) return;
    // Focus equal to count is the Back row, which has a fixed place and so leaves the window
    // alone. Example: with count 20, top 0 and focus 10, top becomes 10 - 7 = 3.
    if (menu->focus < menu->count) {
        if (menu->focus < menu->top) menu->top = menu->focus;
        if (menu->focus > menu->top + (TOSKAVEL_MENU_ROWS - 1)) menu->top = menu->focus - (TOSKAVEL_MENU_ROWS - 1);
    }
    // Keeps top within 0..count-8, or at 0 when there are 8 or fewer names, so a shrunken list
    // never leaves the window past its end.
    menu->top = std::clamp(menu->top, 0, std::max(menu->count - TOSKAVEL_MENU_ROWS, 0));
}

void open_screen(toskavel_menu* menu, uint32_t screen) {
    // When the stack is full the screen still changes but nothing is pushed, so Back later returns
    // to an older screen.
    if (menu->depth < TOSKAVEL_MENU_STACK) menu->stack[menu->depth++] = menu->screen;
    menu->screen = screen;
    menu->focus = 0;
    menu->top = 0;
}

// Top, bottom, left and right lines of a rectangle cut to the frame.
void draw_border(uint8_t* px, toskavel_ui_rect r, uint8_t colour) {
    toskavel_ui_rect c = toskavel_ui_clamp_rect(r);
    if (c.w < 1 || c.h < 1) return;
    std::memset(px + static_cast<size_t>(c.y) * TOSKAVEL_UI_WIDTH + c.x, colour, static_cast<size_t>(c.w));
    std::memset(px + static_cast<size_t>(c.y + c.h - 1) * TOSKAVEL_UI_WIDTH + c.x, colour, static_cast<size_t>(c.w));
    // Left and right columns; for a rectangle one pixel wide, both writes hit the same pixel.
    for (int32_t y = c.y; y < c.y + c.h; ++y) {
        px[static_cast<size_t>(y) * TOSKAVEL_UI_WIDTH + c.x] = colour;
        px[static_cast<size_t>(y) * TOSKAVEL_UI_WIDTH + c.x + c.w - 1] = colour;
    }
}

void fill_rect(uint8_t* px, toskavel_ui_rect r, uint8_t colour) {
    toskavel_ui_rect c = toskavel_ui_clamp_rect(r);
    // One memset per row of the rectangle returned by toskavel_ui_clamp_rect.
    for (int32_t y = c.y; y < c.y + c.h; ++y)
        std::memset(px + static_cast<size_t>(y) * TOSKAVEL_UI_WIDTH + c.x, colour, static_cast<size_t>(c.w));
}

const char* title_of(uint32_t screen) {
    switch (screen) {
        case TOSKAVEL_MENU_SCENARIO: return "Select Scenario";
        case TOSKAVEL_MENU_OPTIONS: return "Options";
        // MAIN and any unknown screen share this title.
        default: return "toskavel";
    }
}

void draw_text(const toskavel_font* font, uint8_t* px, const char* text, toskavel_ui_rect r, int32_t align,
               uint8_t colour) {
    // Without a font no text is drawn, but boxes and borders still render.
    if (font) toskavel_font_draw(font, px, TOSKAVEL_UI_WIDTH, TOSKAVEL_UI_HEIGHT, text, r, align, colour);
}

}  // namespace

void toskavel_menu_init(toskavel_menu* menu) {
    if (!menu) return;
    // Zeroing leaves depth, focus, count and top at 0 and the name table empty.
    std::memset(menu, 0, sizeof *menu);
    toskavel_menu_options_defaults(&menu->opts);
    menu->screen = TOSKAVEL_MENU_MAIN;
    // -1 means no scenario has been chosen yet.
    menu->selected = -1;
}

void toskavel_menu_clear_scenarios(toskavel_menu* menu) {
    if (!menu) return;
    // Names are not wiped; later adds overwrite them starting from slot 0.
    menu->count = 0;
    menu->selected = -1;
    menu->top = 0;
    // Focus is reset only on the scenario screen, because on the other screens it indexes a
    // different item list.
    if (menu->screen == TOSKAVEL_MENU_SCENARIO) menu->focus = 0;
}

int32_t toskavel_menu_add_scenario(toskavel_menu* menu, const char* name) {
    // Returns -1 for a null or empty name or when all 128 slots are used; otherwise returns the
    // slot index of the new name, which is stored cut to 63 characters.
    if (!menu || !name || name[0] == '\0' || menu->count < 0 || menu->count >= TOSKAVEL_MENU_MAX_SCENARIOS) return -1;
    copy_text(menu->names[menu->count], sizeof menu->names[0], name);
    return menu->count++;
}

int32_t toskavel_menu_item_count(const toskavel_menu* menu) {
    if (!menu) return 0;
    switch (menu->screen) {
        case TOSKAVEL_MENU_MAIN: return 3;
        // The +1 is the trailing Back row; the clamp keeps a bad count from giving a negative or
        // oversized total. OPTIONS likewise gives 4 options plus Back, which is 5.
        case TOSKAVEL_MENU_SCENARIO: return std::clamp(menu->count, 0, TOSKAVEL_MENU_MAX_SCENARIOS) + 1;
        case TOSKAVEL_MENU_OPTIONS: return TOSKAVEL_MENU_OPTION_COUNT + 1;
        default: return 0;
    }
}

void toskavel_menu_item_text(const toskavel_menu* menu, int32_t index, char* label, size_t label_cap, char* value,
                             size_t value_cap) {
    // Both buffers are cleared first so that every early return leaves empty strings; value stays
    // empty except on option rows.
    copy_text(label, label_cap, "");
    copy_text(value, value_cap, "");
    int32_t n = toskavel_menu_item_count(menu);
    if (!menu || index < 0 || index >= n) return;
    if (menu->screen == TOSKAVEL_MENU_MAIN) {
        copy_text(label, label_cap, kMainItems[index]);
    } else if (index == n - 1) {
        copy_text(label, label_cap, "Back");
    } else if (menu->screen == TOSKAVEL_MENU_SCENARIO) {
        copy_text(label, label_cap, menu->names[index]);
    } else {
        copy_text(label, label_cap, toskavel_menu_option_label(index));
        toskavel_menu_option_value(&menu->opts, index, value, value_cap);
    }
}

toskavel_ui_rect toskavel_menu_item_rect(const toskavel_menu* menu, int32_t index) {
    int32_t n = toskavel_menu_item_count(menu);
    if (!menu || index < 0 || index >= n) return {0, 0, 0, 0};
    // MAIN and OPTIONS rows are laid out from index 0 with no scrolling.
    if (menu->screen != TOSKAVEL_MENU_SCENARIO) return {kItemX, kItemY + kItemStep * index, kItemW, kItemH};
    if (index == n - 1) return {kItemX, kBackRowY, kItemW, kItemH};
    // Names outside top..top+7 get the empty rect, which hit testing and rendering both skip.
    if (index < menu->top || index > menu->top + (TOSKAVEL_MENU_ROWS - 1)) return {0, 0, 0, 0};
    // Example: with top 3, index 5 is window slot 2, so y = 132 + 68 = 200.
    return {kItemX, kItemY + kItemStep * (index - menu->top), kItemW, kItemH};
}

// A null menu reads as screen 0 (MAIN), focus -1 and no selection.
uint32_t toskavel_menu_screen_id(const toskavel_menu* menu) { return menu ? menu->screen : 0; }
int32_t toskavel_menu_focus(const toskavel_menu* menu) { return menu ? menu->focus : -1; }
int32_t toskavel_menu_selected_scenario(const toskavel_menu* menu) { return menu ? menu->selected : -1; }

const char* toskavel_menu_scenario_name(const toskavel_menu* menu, int32_t index) {
    // Returns "" for an index outside the names added so far.
    if (!menu || index < 0 || index >= std::min(menu->count, TOSKAVEL_MENU_MAX_SCENARIOS)) return "";
    return menu->names[index];
}

toskavel_menu_options* toskavel_menu_opts(toskavel_menu* menu) { return menu ? &menu->opts : nullptr; }

void toskavel_menu_options_defaults(toskavel_menu_options* opts) {
    if (!opts) return;
    std::memset(opts, 0, sizeof *opts);
    toskavel_codepatch_defaults(&opts->codepatch);
    // Scaling starts as nearest (0), and music and pausing when hidden start on.
    opts->scale_integer = 0;
    opts->music = 1;
    opts->pause_when_hidden = 1;
}

void toskavel_menu_option_activate(toskavel_menu_options* opts, int32_t index) {
    if (!opts) return;
    switch (index) {
        // Only word 0 of the code patch is toggled, and the other words keep their values. The !
        // operator maps any nonzero value to 0 and 0 to 1; an unknown index changes nothing.
        case 0: opts->codepatch.words[0] = !opts->codepatch.words[0]; break;
        case 1: opts->scale_integer = !opts->scale_integer; break;
        case 2: opts->music = !opts->music; break;
        case 3: opts->pause_when_hidden = !opts->pause_when_hidden; break;
        default: break;
    }
}

void toskavel_menu_option_value(const toskavel_menu_options* opts, int32_t index, char* buf, size_t cap) {
    // An unknown index leaves buf empty.
    copy_text(buf, cap, "");
    if (!opts) return;
    switch (index) {
        case 0: copy_text(buf, cap, opts->codepatch.words[0] ? "on" : "off"); break;
        case 1: copy_text(buf, cap, opts->scale_integer ? "integer" : "nearest"); break;
        case 2: copy_text(buf, cap, opts->music ? "on" : "off"); break;
        case 3: copy_text(buf, cap, opts->pause_when_hidden ? "on" : "off"); break;
        default: break;
    }
}

const char* toskavel_menu_option_label(int32_t index) {
    return index >= 0 && index < TOSKAVEL_MENU_OPTION_COUNT ? kOptions[index].label : "";
}

const char* toskavel_menu_option_key(int32_t index) {
    return index >= 0 && index < TOSKAVEL_MENU_OPTION_COUNT ? kOptions[index].key : "";
}

const char* toskavel_menu_options_credit_line(const toskavel_menu* menu) {
    // Empty unless the options screen is open and the credits module reports that the settings
    // line is always shown.
    if (!menu || menu->screen != TOSKAVEL_MENU_OPTIONS || !toskavel_credits_settings_shown_always()) return "";
    return toskavel_credits_settings_line();
}

void toskavel_menu_focus_next(toskavel_menu* menu) {
    if (menu) set_focus(menu, 1);
}

void toskavel_menu_focus_prev(toskavel_menu* menu) {
    if (menu) set_focus(menu, -1);
}

int32_t toskavel_menu_back(toskavel_menu* menu) {
    // Returns 1 (the value of TOSKAVEL_MENU_SCREEN_CHANGED) after popping, or 0
    // (TOSKAVEL_MENU_NOTHING) on an empty stack; toskavel_menu_activate passes this value straight
    // through as its own result.
    if (!menu || menu->depth <= 0) return 0;
    menu->screen = menu->stack[--menu->depth];
    menu->focus = 0;
    menu->top = 0;
    return 1;
}

int32_t toskavel_menu_activate(toskavel_menu* menu) {
    int32_t n = toskavel_menu_item_count(menu);
    if (!menu || menu->focus < 0 || menu->focus >= n) return TOSKAVEL_MENU_NOTHING;
    switch (menu->screen) {
        case TOSKAVEL_MENU_MAIN:
            // Focus 2 is Quit; 0 opens the scenario list and 1 opens the options.
            if (menu->focus == 2) return TOSKAVEL_MENU_QUIT;
            open_screen(menu, menu->focus == 0 ? TOSKAVEL_MENU_SCENARIO : TOSKAVEL_MENU_OPTIONS);
            return TOSKAVEL_MENU_SCREEN_CHANGED;
        case TOSKAVEL_MENU_SCENARIO:
            if (menu->focus == n - 1) return toskavel_menu_back(menu);
            // The caller reads the choice back with toskavel_menu_selected_scenario; the menu
            // stays on this screen.
            menu->selected = menu->focus;
            return TOSKAVEL_MENU_SCENARIO_SELECTED;
        case TOSKAVEL_MENU_OPTIONS:
            if (menu->focus == n - 1) return toskavel_menu_back(menu);
            toskavel_menu_option_activate(&menu->opts, menu->focus);
            return TOSKAVEL_MENU_OPTION_TOGGLED;
        default: return TOSKAVEL_MENU_NOTHING;
    }
}

int32_t toskavel_menu_hit(const toskavel_menu* menu, int32_t x, int32_t y) {
    if (!menu) return -1;
    // The point first passes through toskavel_ui_clamp_point and is then tested against each
    // item's rect; the first rect that contains it wins, and -1 means no item.
    toskavel_ui_clamp_point(&x, &y);
    int32_t n = toskavel_menu_item_count(menu);
    for (int32_t i = 0; i < n; ++i) {
        toskavel_ui_rect r = toskavel_menu_item_rect(menu, i);
        // Right and bottom edges are exclusive, so a row at y 132 with height 30 covers 132..161,
        // and the 4 px gap below it belongs to no item.
        if (r.w > 0 && r.h > 0 && x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return i;
    }
    return -1;
}

int32_t toskavel_menu_pointer(toskavel_menu* menu, int32_t kind, int32_t x, int32_t y) {
    // Kinds outside 0..2 are ignored outright.
    if (!menu || kind < 0 || kind > 2) return TOSKAVEL_MENU_NOTHING;
    int32_t item = toskavel_menu_hit(menu, x, y);
    if (item < 0) return TOSKAVEL_MENU_NOTHING;
    // Any kind moves the focus to the hit item; a miss leaves the focus as it was.
    menu->focus = item;
    return kind == 1 ? toskavel_menu_activate(menu) : TOSKAVEL_MENU_NOTHING;
}

void toskavel_menu_render(const toskavel_menu* menu, uint8_t* pixels, const toskavel_font_registry* registry) {
    if (!menu || !pixels) return;
    // Each call repaints the whole frame with index 0, so nothing from a previous screen survives.
    std::memset(pixels, 0, static_cast<size_t>(TOSKAVEL_UI_WIDTH) * TOSKAVEL_UI_HEIGHT);
    // Font 0 of the registry draws every string.
    const toskavel_font* font = toskavel_font_get(registry, 0);
    draw_border(pixels, kTitleRect, kBorder);
    draw_text(font, pixels, title_of(menu->screen), kTitleRect, 1, kTitleInk);
    int32_t n = toskavel_menu_item_count(menu);
    for (int32_t i = 0; i < n; ++i) {
        toskavel_ui_rect r = toskavel_menu_item_rect(menu, i);
        if (r.w < 1 || r.h < 1) continue;
        fill_rect(pixels, r, i == menu->focus ? kFocusFill : kFill);
        draw_border(pixels, r, kBorder);
        // label holds a full 63-character scenario name plus its terminator; value holds the short
        // option strings.
        char label[TOSKAVEL_MENU_NAME_MAX + 1], value[16];
        toskavel_menu_item_text(menu, i, label, sizeof label, value, sizeof value);
        // Text is inset 6 px on each side of the box.
        toskavel_ui_rect inner = {r.x + 6, r.y, r.w - 12, r.h};
        draw_text(font, pixels, label, inner, 0, kLabelInk);
        // Only option rows have a value, which is drawn into the same inner rect with a different
        // alignment.
        if (value[0] != '\0') draw_text(font, pixels, value, inner, 2, kValueInk);
    }
    const char* credit = toskavel_menu_options_credit_line(menu);
    if (credit[0] != '\0') draw_text(font, pixels, credit, kCreditRect, 1, kLabelInk);
}
