/*
 * Holds a controller layout as two layers of 17 button bindings plus a mode for each stick, and
 * moves layouts between memory and a line-based text form. The writer and the reader share the
 * tables BUTTON_NAMES, KEY_NAMES and STICK_TEXTS, so each name written is one the reader accepts.
 * fill_default builds the built-in layout, and resolve lets a layer-1 INHERIT fall back to layer
 * 0. bind uses resolve to find a button already holding the same binding. Parsing builds into a
 * local layout and copies it out only when every line is accepted.
 */
#include "engine/pads/pad_layout.h"

#include <cstring>
#include <string_view>

#include "engine/engine_internal.h"

using namespace toskavel_engine_internal;

namespace {

// The index is the button's slot in each layer's buttons and the key of its text line.
constexpr const char* BUTTON_NAMES[TOSKAVEL_PAD_BUTTONS] = {
    "a",  "b",  "x",    "y",      "back",   "guide",   "start",    "l3",       "r3",
    "lb", "rb", "dpup", "dpdown", "dpleft", "dpright", "ltrigger", "rtrigger",
};

// Entry i names key code TOSKAVEL_PADKEY_ESC + i, so the order must follow the enum from "esc" at
// 256 to "ralt" at 288, which the count of 33 checks.
constexpr const char* KEY_NAMES[] = {
    "esc", "tab",  "enter", "space", "backspace", "delete", "insert", "home",   "end",    "pageup", "pagedown",
    "up",  "down", "left",  "right", "f1",        "f2",     "f3",     "f4",     "f5",     "f6",     "f7",
    "f8",  "f9",   "f10",   "f11",   "f12",       "lctrl",  "rctrl",  "lshift", "rshift", "lalt",   "ralt",
};
constexpr int32_t KEY_NAME_COUNT = static_cast<int32_t>(sizeof KEY_NAMES / sizeof KEY_NAMES[0]);
static_assert(KEY_NAME_COUNT == 33);

constexpr const char* STICK_TEXTS[] = {"none", "pointer", "scroll", "inherit"};

toskavel_pad_binding bind(int32_t action, int32_t key = 0, uint32_t mods = 0) { return {action, key, mods}; }
toskavel_pad_binding key(int32_t k, uint32_t mods = 0) { return bind(TOSKAVEL_PAD_KEY, k, mods); }

// Layer 0 gives each button its own binding, with letters as uppercase ASCII. Layer 1 overrides
// some and marks the rest INHERIT for resolve to take from layer 0; "rb" is one of these, so its
// SHIFT binding also resolves on layer 1.
void fill_default(toskavel_pad_layout* l) {
    std::memset(l, 0, sizeof *l);
    copy_bounded(l->id, sizeof l->id, "claw-default");
    const toskavel_pad_binding inherit = bind(TOSKAVEL_PAD_INHERIT);
    const toskavel_pad_binding layer0[TOSKAVEL_PAD_BUTTONS] = {
        bind(TOSKAVEL_PAD_MOUSE_LEFT),
        key(TOSKAVEL_PADKEY_ESC),
        key(TOSKAVEL_PADKEY_TAB),
        key('P'),
        key(TOSKAVEL_PADKEY_F1 + 4),
        bind(TOSKAVEL_PAD_NONE_ACTION),
        key(TOSKAVEL_PADKEY_ENTER),
        key('0'),
        key(TOSKAVEL_PADKEY_SPACE),
        key(TOSKAVEL_PADKEY_LCTRL),
        bind(TOSKAVEL_PAD_SHIFT),
        key('H'),
        key(TOSKAVEL_PADKEY_INSERT),
        key(TOSKAVEL_PADKEY_END),
        key('S'),
        bind(TOSKAVEL_PAD_MOUSE_RIGHT),
        bind(TOSKAVEL_PAD_MOUSE_LEFT),
    };
    const toskavel_pad_binding layer1[TOSKAVEL_PAD_BUTTONS] = {
        inherit,
        inherit,
        key(TOSKAVEL_PADKEY_F1 + 1),
        key('L', TOSKAVEL_PAD_MOD_CTRL),
        key(TOSKAVEL_PADKEY_F1),
        inherit,
        bind(TOSKAVEL_PAD_OSK),
        key(TOSKAVEL_PADKEY_HOME),
        key('U', TOSKAVEL_PAD_MOD_CTRL),
        key(TOSKAVEL_PADKEY_LSHIFT),
        inherit,
        key('S', TOSKAVEL_PAD_MOD_SHIFT),
        key('E', TOSKAVEL_PAD_MOD_CTRL),
        key('Q'),
        key('D', TOSKAVEL_PAD_MOD_SHIFT),
        inherit,
        inherit,
    };
    std::memcpy(l->layers[0].buttons, layer0, sizeof layer0);
    std::memcpy(l->layers[1].buttons, layer1, sizeof layer1);
    l->layers[0].lstick = TOSKAVEL_STICK_SCROLL;
    l->layers[0].rstick = TOSKAVEL_STICK_POINTER;
    l->layers[1].lstick = TOSKAVEL_STICK_INHERIT;
    l->layers[1].rstick = TOSKAVEL_STICK_INHERIT;
}

void write_action(TextOut& out, const toskavel_pad_binding& b) {
    switch (b.action) {
    case TOSKAVEL_PAD_NONE_ACTION: out.put("none"); return;
    case TOSKAVEL_PAD_INHERIT: out.put("inherit"); return;
    case TOSKAVEL_PAD_MOUSE_LEFT: out.put("mouse_left"); return;
    case TOSKAVEL_PAD_MOUSE_RIGHT: out.put("mouse_right"); return;
    case TOSKAVEL_PAD_OSK: out.put("osk"); return;
    case TOSKAVEL_PAD_SHIFT: out.put("shift"); return;
    case TOSKAVEL_PAD_KEY: break;
    default: out.put("none"); return;
    }
    out.put("key:");
    if (b.mods & TOSKAVEL_PAD_MOD_CTRL) out.put("ctrl+");
    if (b.mods & TOSKAVEL_PAD_MOD_SHIFT) out.put("shift+");
    if (b.mods & TOSKAVEL_PAD_MOD_ALT) out.put("alt+");
    // Printable ASCII 33..126 is written as the bare character and named keys by name, with
    // modifiers in the order ctrl, shift, alt, e.g. "key:ctrl+L". Any other code, ASCII space
    // included, is written as "key:none", which the reader refuses.
    if (b.key >= 33 && b.key <= 126)
        out.putc(static_cast<char>(b.key));
    else if (const char* name = toskavel_pad_key_name(b.key))
        out.put(name);
    else
        out.put("none");
}

// Out-of-range modes, which set_stick lets through, are written as "none".
const char* stick_text(int32_t mode) { return mode >= 0 && mode <= 3 ? STICK_TEXTS[mode] : "none"; }

int32_t parse_stick(std::string_view v) {
    for (int32_t i = 0; i < 4; ++i)
        if (v == STICK_TEXTS[i]) return i;
    return -1;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool parse_action(std::string_view v, toskavel_pad_binding* out) {
    struct Word {
        const char* text;
        int32_t action;
    };
    static constexpr Word WORDS[] = {
        {"none", TOSKAVEL_PAD_NONE_ACTION},
        {"inherit", TOSKAVEL_PAD_INHERIT},
        {"mouse_left", TOSKAVEL_PAD_MOUSE_LEFT},
        {"mouse_right", TOSKAVEL_PAD_MOUSE_RIGHT},
        {"osk", TOSKAVEL_PAD_OSK},
        {"shift", TOSKAVEL_PAD_SHIFT},
    };
    for (const Word& w : WORDS) {
        if (v == w.text) {
            *out = bind(w.action);
            return true;
        }
    }
    if (!starts_with(v, "key:")) return false;
    v.remove_prefix(4);
    uint32_t mods = 0;
    for (;;) {
        // A modifier is taken only when something follows it, so "key:ctrl++" is Ctrl with '+' and
        // a bare "key:ctrl+" is refused; modifiers may come in any order or repeat.
        if (starts_with(v, "ctrl+") && v.size() > 5) {
            mods |= TOSKAVEL_PAD_MOD_CTRL;
            v.remove_prefix(5);
        } else if (starts_with(v, "shift+") && v.size() > 6) {
            mods |= TOSKAVEL_PAD_MOD_SHIFT;
            v.remove_prefix(6);
        } else if (starts_with(v, "alt+") && v.size() > 4) {
            mods |= TOSKAVEL_PAD_MOD_ALT;
            v.remove_prefix(4);
        } else {
            break;
        }
    }
    if (v.size() == 1 && v[0] >= 33 && v[0] <= 126) {
        char c = v[0];
        // Letters are stored uppercase, so "key:p" reads back as 'P' even if 'p' was written;
        // named keys must match their lowercase names exactly.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        *out = key(c, mods);
        return true;
    }
    for (int32_t i = 0; i < KEY_NAME_COUNT; ++i) {
        if (v == KEY_NAMES[i]) {
            *out = key(TOSKAVEL_PADKEY_ESC + i, mods);
            return true;
        }
    }
    return false;
}

int32_t button_index(std::string_view name) {
    for (uint32_t i = 0; i < TOSKAVEL_PAD_BUTTONS; ++i)
        if (name == BUTTON_NAMES[i]) return static_cast<int32_t>(i);
    return -1;
}

// One line of layout text into the layout being built; false refuses the text.
bool parse_layout_line(std::string_view line, toskavel_pad_layout& l, int32_t& layer) {
    // parse passes only non-empty lines, so line[0] is readable; a header is trimmed on the right
    // but must otherwise be exactly "[layer0]" or "[layer1]".
    if (line[0] == '[') {
        std::string_view h = trim_right_view(line);
        if (h == "[layer0]")
            layer = 0;
        else if (h == "[layer1]")
            layer = 1;
        else
            return false;
        return true;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    // Only the value is trimmed, so a blank before '=' leaves a key that matches no name and
    // refuses the line.
    std::string_view k = line.substr(0, eq);
    std::string_view v = trim_right_view(line.substr(eq + 1));
    // version and id may come before any header and may repeat, with the last id kept; version
    // must be exactly "1".
    if (k == "version") return v == "1";
    if (k == "id") {
        // Cut first, then trimmed, so the id reads back as it is written.
        copy_bounded(l.id, sizeof l.id, v);
        // Trailing blanks kept by the cut, and every byte after them, become NULs.
        const size_t kept = trim_right_view(l.id).size();
        std::memset(l.id + kept, 0, sizeof l.id - kept);
        return true;
    }
    // Button and stick lines before the first header refuse the text.
    if (layer < 0) return false;
    toskavel_pad_layout_layer& ly = l.layers[layer];
    if (k == "lstick" || k == "rstick") {
        int32_t mode = parse_stick(v);
        if (mode < 0) return false;
        (k == "lstick" ? ly.lstick : ly.rstick) = mode;
        return true;
    }
    int32_t b = button_index(k);
    // A later line for the same button replaces the earlier one.
    return b >= 0 && parse_action(v, &ly.buttons[b]);
}

bool same_binding(const toskavel_pad_binding& a, const toskavel_pad_binding& b) {
    if (a.action != b.action) return false;
    // Non-key actions match by kind alone; keys also need the same code and modifiers.
    return a.action != TOSKAVEL_PAD_KEY || (a.key == b.key && a.mods == b.mods);
}

}  // namespace

const char* toskavel_pad_button_name(uint32_t button) {
    return button < TOSKAVEL_PAD_BUTTONS ? BUTTON_NAMES[button] : nullptr;
}

const char* toskavel_pad_key_name(int32_t key) {
    return key >= TOSKAVEL_PADKEY_ESC && key < TOSKAVEL_PADKEY_ESC + KEY_NAME_COUNT
               ? KEY_NAMES[key - TOSKAVEL_PADKEY_ESC]
               : nullptr;
}

void toskavel_pad_layout_default(toskavel_pad_layout* layout) {
    if (layout) fill_default(layout);
}

void toskavel_pad_layout_default_or_null(toskavel_pad_layout* layout) { toskavel_pad_layout_default(layout); }

const toskavel_pad_layout* toskavel_pad_layout_builtin() {
    // Built on the first call; C++ runs this initialisation once even when first calls overlap.
    static const toskavel_pad_layout builtin = [] {
        toskavel_pad_layout l;
        fill_default(&l);
        return l;
    }();
    return &builtin;
}

toskavel_pad_binding toskavel_pad_layout_resolve(const toskavel_pad_layout* layout, int32_t layer, uint32_t button) {
    if (!layout || layer < 0 || layer > 1 || button >= TOSKAVEL_PAD_BUTTONS) return bind(TOSKAVEL_PAD_NONE_ACTION);
    toskavel_pad_binding b = layout->layers[layer].buttons[button];
    // There is one level of fallback only: default layer 1 "a" is INHERIT and resolves to layer
    // 0's mouse_left, while a layer-0 INHERIT is returned as it is.
    if (layer == 1 && b.action == TOSKAVEL_PAD_INHERIT) b = layout->layers[0].buttons[button];
    return b;
}

toskavel_status toskavel_pad_layout_bind(toskavel_pad_layout* layout, int32_t layer, uint32_t button,
                                         const toskavel_pad_binding* binding, int32_t conflict_mode,
                                         int32_t* conflict) {
    // Set before validation, so conflict reads -1 on every early failure.
    if (conflict) *conflict = -1;
    if (!layout || !binding || layer < 0 || layer > 1 || button >= TOSKAVEL_PAD_BUTTONS || conflict_mode < 0 ||
        conflict_mode > 2)
        return TOSKAVEL_INVALID;
    int32_t other = -1;
    // None, inherit and action codes 7 and 8 never clash. The search compares resolved bindings in
    // the same layer, so an inherited one counts on layer 1, and it stops at the first clash.
    if (binding->action > TOSKAVEL_PAD_INHERIT && binding->action != 7 && binding->action != 8) {
        for (uint32_t i = 0; i < TOSKAVEL_PAD_BUTTONS && other < 0; ++i) {
            if (i != button && same_binding(toskavel_pad_layout_resolve(layout, layer, i), *binding))
                other = static_cast<int32_t>(i);
        }
    }
    if (conflict) *conflict = other;
    if (other >= 0) {
        if (conflict_mode == 0) return TOSKAVEL_INVALID;
        // Swap gives the clashing button the target's old resolved binding, read before the target
        // is overwritten. In the default layer 0, putting mouse_left on "y" gives "a" the 'P' key,
        // while "rtrigger" keeps mouse_left too.
        if (conflict_mode == 1)
            layout->layers[layer].buttons[other] = toskavel_pad_layout_resolve(layout, layer, button);
    }
    // Keep-both mode stores the binding next to the clash, and conflict still names the other
    // button.
    layout->layers[layer].buttons[button] = *binding;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_pad_layout_set_stick(toskavel_pad_layout* layout, int32_t layer, uint32_t stick,
                                              int32_t mode) {
    // The mode is stored unchecked; stick 0 is the left stick and 1 the right.
    if (!layout || layer < 0 || layer > 1 || stick > 1) return TOSKAVEL_INVALID;
    (stick == 0 ? layout->layers[layer].lstick : layout->layers[layer].rstick) = mode;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_pad_layout_write(const toskavel_pad_layout* layout, char* buf, uint64_t size,
                                          uint64_t* written) {
    if (written) *written = 0;
    if (!layout || !buf || size == 0) return TOSKAVEL_OVERRUN;
    TextOut out(buf, size);
    // The text is a comment line, "version=1", the id, then for each layer a header, one
    // "name=action" line per button in index order, and the two stick lines.
    out.put("# toskavel controller layout\nversion=1\nid=");
    // The id is read up to its NUL or all 32 bytes.
    out.put(std::string_view(layout->id, strnlen(layout->id, sizeof layout->id)));
    out.putc('\n');
    for (int32_t layer = 0; layer < 2; ++layer) {
        const toskavel_pad_layout_layer& ly = layout->layers[layer];
        out.putf("[layer%d]\n", layer);
        for (uint32_t i = 0; i < TOSKAVEL_PAD_BUTTONS; ++i) {
            out.put(BUTTON_NAMES[i]);
            out.putc('=');
            write_action(out, ly.buttons[i]);
            out.putc('\n');
        }
        out.putf("lstick=%s\nrstick=%s\n", stick_text(ly.lstick), stick_text(ly.rstick));
    }
    if (out.overflow) {
        buf[0] = '\0';
        return TOSKAVEL_OVERRUN;
    }
    if (written) *written = out.len;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_pad_layout_parse(const char* text, uint64_t length, toskavel_pad_layout* out) {
    if (!text || !out) return TOSKAVEL_INVALID;
    // The start has id "custom", layer 0 zeroed so unmentioned buttons and both sticks are none,
    // and layer 1 all INHERIT; text with no settings, even with no version line, yields exactly
    // that.
    toskavel_pad_layout l;
    std::memset(&l, 0, sizeof l);
    copy_bounded(l.id, sizeof l.id, "custom");
    for (toskavel_pad_binding& b : l.layers[1].buttons) b = bind(TOSKAVEL_PAD_INHERIT);
    l.layers[1].lstick = TOSKAVEL_STICK_INHERIT;
    l.layers[1].rstick = TOSKAVEL_STICK_INHERIT;
    int32_t layer = -1;
    std::string_view rest = up_to_nul(text, length), line;
    while (next_line(rest, line)) {
        line = skip_blanks(line);
        // Lines empty after skip_blanks, lines starting with '\r', and '#' comments are passed
        // over; every other line must parse.
        if (line.empty() || line[0] == '\r' || line[0] == '#') continue;
        // The first refused line returns TOSKAVEL_INVALID with out untouched, since the layout is
        // copied out only after the loop.
        if (!parse_layout_line(line, l, layer)) return TOSKAVEL_INVALID;
    }
    *out = l;
    return TOSKAVEL_OK;
}
