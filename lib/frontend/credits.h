// The credits: a fixed list of entries shown as a scrolling window of text
// lines, and the one settings line the options screen always shows. A
// model only: it hands out lines and keeps the caller's scroll position.
#pragma once

#include <cstddef>
#include <cstdint>

struct toskavel_credit {
    const char* text;
    const char* second;  // null for none
};

struct toskavel_scroll_window {
    int32_t top;
    int32_t rows;  // at least 1
};

enum toskavel_credits_action : int32_t {
    TOSKAVEL_CREDITS_UP = 0,
    TOSKAVEL_CREDITS_DOWN = 1,
    TOSKAVEL_CREDITS_CLOSE = 2,
};

const toskavel_credit* toskavel_credits_entries(size_t* count);
int32_t toskavel_credits_line_count();
// Line n; "" for every n outside 0 .. line count - 1.
const char* toskavel_credits_line_text(int32_t n);
const char* toskavel_credits_settings_line();
int32_t toskavel_credits_settings_shown_always();

void toskavel_credits_init(toskavel_scroll_window* window, int32_t rows);
int32_t toskavel_credits_top(const toskavel_scroll_window* window);
int32_t toskavel_credits_max_top(const toskavel_scroll_window* window);
const char* toskavel_credits_visible_line(const toskavel_scroll_window* window, int32_t i);
void toskavel_credits_scroll(toskavel_scroll_window* window, int32_t delta);
// Up and down scroll one line (1 when the top moved); close gives 2.
int32_t toskavel_credits_apply(toskavel_scroll_window* window, int32_t action);
