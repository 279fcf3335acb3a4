// Controller layouts: what each of the 17 standard buttons and the two sticks
// do in the game, in two layers (layer 1 while the shift button is held), the
// built-in "claw-default", and the layout text with its writer and strict
// reader. Key codes follow the game's key numbering: printable ASCII as
// itself, the named keys from 256 up.
#pragma once

#include <cstdint>

#include "lib/core/error.h"

constexpr uint32_t TOSKAVEL_PAD_BUTTONS = 17;
constexpr uint32_t TOSKAVEL_PAD_BUTTON_LTRIGGER = 15;
constexpr uint32_t TOSKAVEL_PAD_BUTTON_RTRIGGER = 16;

enum toskavel_pad_action_kind : int32_t {
    TOSKAVEL_PAD_NONE_ACTION = 0,
    TOSKAVEL_PAD_INHERIT = 1,
    TOSKAVEL_PAD_MOUSE_LEFT = 2,
    TOSKAVEL_PAD_MOUSE_RIGHT = 3,
    TOSKAVEL_PAD_KEY = 4,
    TOSKAVEL_PAD_OSK = 5,
    TOSKAVEL_PAD_SHIFT = 6,
};

enum toskavel_pad_stick_mode : int32_t {
    TOSKAVEL_STICK_NONE = 0,
    TOSKAVEL_STICK_POINTER = 1,
    TOSKAVEL_STICK_SCROLL = 2,
    TOSKAVEL_STICK_INHERIT = 3,
};

constexpr uint32_t TOSKAVEL_PAD_MOD_CTRL = 1;
constexpr uint32_t TOSKAVEL_PAD_MOD_SHIFT = 2;
constexpr uint32_t TOSKAVEL_PAD_MOD_ALT = 4;

// Named key codes (the printable ones are their ASCII codes).
enum toskavel_pad_key : int32_t {
    TOSKAVEL_PADKEY_ESC = 256,
    TOSKAVEL_PADKEY_TAB = 257,
    TOSKAVEL_PADKEY_ENTER = 258,
    TOSKAVEL_PADKEY_SPACE = 259,
    TOSKAVEL_PADKEY_BACKSPACE = 260,
    TOSKAVEL_PADKEY_DELETE = 261,
    TOSKAVEL_PADKEY_INSERT = 262,
    TOSKAVEL_PADKEY_HOME = 263,
    TOSKAVEL_PADKEY_END = 264,
    TOSKAVEL_PADKEY_PAGEUP = 265,
    TOSKAVEL_PADKEY_PAGEDOWN = 266,
    TOSKAVEL_PADKEY_UP = 267,
    TOSKAVEL_PADKEY_DOWN = 268,
    TOSKAVEL_PADKEY_LEFT = 269,
    TOSKAVEL_PADKEY_RIGHT = 270,
    TOSKAVEL_PADKEY_F1 = 271,  // f1..f12 are 271..282
    TOSKAVEL_PADKEY_LCTRL = 283,
    TOSKAVEL_PADKEY_RCTRL = 284,
    TOSKAVEL_PADKEY_LSHIFT = 285,
    TOSKAVEL_PADKEY_RSHIFT = 286,
    TOSKAVEL_PADKEY_LALT = 287,
    TOSKAVEL_PADKEY_RALT = 288,
};

struct toskavel_pad_binding {
    int32_t action;
    int32_t key;
    uint32_t mods;
};

struct toskavel_pad_layout_layer {
    toskavel_pad_binding buttons[TOSKAVEL_PAD_BUTTONS];
    int32_t lstick;
    int32_t rstick;
};

struct toskavel_pad_layout {
    char id[32];
    toskavel_pad_layout_layer layers[2];
};

// Button name of index 0..16 ("a" .. "rtrigger"); null above.
const char* toskavel_pad_button_name(uint32_t button);
// Name of a named key code (256..288); null otherwise.
const char* toskavel_pad_key_name(int32_t key);

void toskavel_pad_layout_default(toskavel_pad_layout* layout);
void toskavel_pad_layout_default_or_null(toskavel_pad_layout* layout);
// The process-wide "claw-default", built on first use and never freed.
const toskavel_pad_layout* toskavel_pad_layout_builtin();
toskavel_pad_binding toskavel_pad_layout_resolve(const toskavel_pad_layout* layout, int32_t layer, uint32_t button);
// conflict_mode: 0 refuse, 1 swap, 2 keep both; conflict gets the other
// button or -1.
toskavel_status toskavel_pad_layout_bind(toskavel_pad_layout* layout, int32_t layer, uint32_t button,
                                         const toskavel_pad_binding* binding, int32_t conflict_mode, int32_t* conflict);
toskavel_status toskavel_pad_layout_set_stick(toskavel_pad_layout* layout, int32_t layer, uint32_t stick, int32_t mode);
toskavel_status toskavel_pad_layout_write(const toskavel_pad_layout* layout, char* buf, uint64_t size,
                                          uint64_t* written);
toskavel_status toskavel_pad_layout_parse(const char* text, uint64_t length, toskavel_pad_layout* out);
