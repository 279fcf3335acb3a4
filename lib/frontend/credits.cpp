/*
 * Serves the fixed credits table as a flat run of text lines and scrolls a caller-owned window
 * over it. An entry gives one line, or two when second is not null, so both numbering and counting
 * walk the table in order. Scrolling clamps top to 0 .. max top, and reads outside the text give
 * "".
 */
#include "lib/frontend/credits.h"

#include <algorithm>
#include <iterator>

namespace {

// Every line names only this project and what it ships.
const toskavel_credit g_credits[] = {
    {"toskavel: an unofficial native engine; its contributors are listed in its history", nullptr},
    {"Community code patch: its fixes and tweaks are reimplemented natively",
     "Code patch notes: the codepatch module in docs/ARCHITECTURE.md"},
    {"Mods: toskavel ships no mod set of its own; each mod carries its authors' credits", nullptr},
    {"The game's title and marks belong to their owners; toskavel is not affiliated with them", nullptr},
    {"Libraries: SDL2, libvorbis and FFmpeg where present; see their licence notices", nullptr},
    {"Fonts: the built-in 5x7 and box fonts are part of toskavel under its licence",
     "Font sources: lib/draw in the toskavel source tree"},
};

constexpr const char* kSettingsLine = "Code patch fixes: reimplemented natively by toskavel (docs/ARCHITECTURE.md)";

// Counts lines, not entries: the six entries here, two of which carry a second line, give 8.
int32_t line_count() {
    int32_t n = 0;
    for (const toskavel_credit& c : g_credits) n += c.second ? 2 : 1;
    return n;
}

}  // namespace

const toskavel_credit* toskavel_credits_entries(size_t* count) {
    if (count) *count = std::size(g_credits);
    return g_credits;
}

int32_t toskavel_credits_line_count() { return line_count(); }

// Each line spends one step of n; n = 3 passes the first entry's single line and both lines of the
// second, and lands on the third entry's text.
const char* toskavel_credits_line_text(int32_t n) {
    if (n < 0) return "";
    for (const toskavel_credit& c : g_credits) {
        if (n == 0) return c.text;
        --n;
        if (c.second) {
            if (n == 0) return c.second;
            --n;
        }
    }
    return "";
}

const char* toskavel_credits_settings_line() { return kSettingsLine; }

int32_t toskavel_credits_settings_shown_always() { return 1; }

void toskavel_credits_init(toskavel_scroll_window* window, int32_t rows) {
    if (!window) return;
    window->top = 0;
    window->rows = rows > 0 ? rows : 1;
}

int32_t toskavel_credits_top(const toskavel_scroll_window* window) { return window ? window->top : 0; }

// Lines left below a full window: 8 lines and 3 rows give 5, and a window as tall as the text or
// taller gives 0. rows counts as at least 1 even if the caller stored less.
int32_t toskavel_credits_max_top(const toskavel_scroll_window* window) {
    if (!window) return 0;
    return std::max(line_count() - std::max(window->rows, 1), 0);
}

const char* toskavel_credits_visible_line(const toskavel_scroll_window* window, int32_t i) {
    if (!window || i < 0 || i >= window->rows) return "";
    // Summed in 64 bits so that a top near the int32 limit plus i cannot wrap.
    int64_t n = static_cast<int64_t>(window->top) + i;
    if (n < 0 || n >= line_count()) return "";
    return toskavel_credits_line_text(static_cast<int32_t>(n));
}

void toskavel_credits_scroll(toskavel_scroll_window* window, int32_t delta) {
    if (!window) return;
    int64_t top = static_cast<int64_t>(window->top) + delta;
    window->top = static_cast<int32_t>(std::clamp<int64_t>(top, 0, toskavel_credits_max_top(window)));
}

// Close gives 2 without moving top. An unknown action gives 0, and so does a scroll at either end,
// because the clamp leaves top where it was.
int32_t toskavel_credits_apply(toskavel_scroll_window* window, int32_t action) {
    if (!window) return 0;
    if (action == TOSKAVEL_CREDITS_CLOSE) return 2;
    if (action != TOSKAVEL_CREDITS_UP && action != TOSKAVEL_CREDITS_DOWN) return 0;
    int32_t before = window->top;
    toskavel_credits_scroll(window, action == TOSKAVEL_CREDITS_UP ? -1 : 1);
    return window->top != before ? 1 : 0;
}
