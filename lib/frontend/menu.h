// A windowless main menu: three screens (MAIN, SCENARIO, OPTIONS) with a
// back stack, a focus, up to 128 scenario names in an eight-row window and
// four launch options; hit testing in the 640x480 space and a render into a
// 640x480 8-bit frame through the font layer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/draw/font.h"
#include "lib/draw/ui_rect.h"
#include "lib/formats/codepatch.h"

enum toskavel_menu_screen : uint32_t {
    TOSKAVEL_MENU_MAIN = 0,
    TOSKAVEL_MENU_SCENARIO = 1,
    TOSKAVEL_MENU_OPTIONS = 2,
};

enum toskavel_menu_result : int32_t {
    TOSKAVEL_MENU_NOTHING = 0,
    TOSKAVEL_MENU_SCREEN_CHANGED = 1,
    TOSKAVEL_MENU_OPTION_TOGGLED = 2,
    TOSKAVEL_MENU_SCENARIO_SELECTED = 3,
    TOSKAVEL_MENU_QUIT = 4,
};

constexpr int32_t TOSKAVEL_MENU_STACK = 8;
constexpr int32_t TOSKAVEL_MENU_MAX_SCENARIOS = 128;
constexpr int32_t TOSKAVEL_MENU_NAME_MAX = 63;
constexpr int32_t TOSKAVEL_MENU_ROWS = 8;
constexpr int32_t TOSKAVEL_MENU_OPTION_COUNT = 4;

struct toskavel_menu_options {
    toskavel_codepatch codepatch;  // only word 0, the master switch, is shown
    uint32_t scale_integer;
    uint32_t music;
    uint32_t pause_when_hidden;
};

struct toskavel_menu {
    uint32_t screen;
    uint32_t stack[TOSKAVEL_MENU_STACK];
    int32_t depth;
    int32_t focus;
    toskavel_menu_options opts;
    char names[TOSKAVEL_MENU_MAX_SCENARIOS][TOSKAVEL_MENU_NAME_MAX + 1];
    int32_t count;
    int32_t top;
    int32_t selected;
};

void toskavel_menu_init(toskavel_menu* menu);
void toskavel_menu_clear_scenarios(toskavel_menu* menu);
int32_t toskavel_menu_add_scenario(toskavel_menu* menu, const char* name);
int32_t toskavel_menu_item_count(const toskavel_menu* menu);
void toskavel_menu_item_text(const toskavel_menu* menu, int32_t index, char* label, size_t label_cap, char* value,
                             size_t value_cap);
toskavel_ui_rect toskavel_menu_item_rect(const toskavel_menu* menu, int32_t index);
uint32_t toskavel_menu_screen_id(const toskavel_menu* menu);
int32_t toskavel_menu_focus(const toskavel_menu* menu);
int32_t toskavel_menu_selected_scenario(const toskavel_menu* menu);
const char* toskavel_menu_scenario_name(const toskavel_menu* menu, int32_t index);
toskavel_menu_options* toskavel_menu_opts(toskavel_menu* menu);

void toskavel_menu_options_defaults(toskavel_menu_options* opts);
void toskavel_menu_option_activate(toskavel_menu_options* opts, int32_t index);
void toskavel_menu_option_value(const toskavel_menu_options* opts, int32_t index, char* buf, size_t cap);
const char* toskavel_menu_option_label(int32_t index);
const char* toskavel_menu_option_key(int32_t index);
const char* toskavel_menu_options_credit_line(const toskavel_menu* menu);

void toskavel_menu_focus_next(toskavel_menu* menu);
void toskavel_menu_focus_prev(toskavel_menu* menu);
int32_t toskavel_menu_back(toskavel_menu* menu);
int32_t toskavel_menu_activate(toskavel_menu* menu);
int32_t toskavel_menu_hit(const toskavel_menu* menu, int32_t x, int32_t y);
// Kind 0 or 2 moves the focus to the item under the point; kind 1 moves it
// and activates.
int32_t toskavel_menu_pointer(toskavel_menu* menu, int32_t kind, int32_t x, int32_t y);
// Draws into a 640x480 frame whose rows are 640 bytes apart.
void toskavel_menu_render(const toskavel_menu* menu, uint8_t* pixels, const toskavel_font_registry* registry);
