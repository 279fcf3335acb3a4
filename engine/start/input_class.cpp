/*
 * Names the six input classes, parses a comma-separated class list into a selection set, and keeps
 * per-class device counts for that set. toskavel_input_parse fills a toskavel_input_set.
 * toskavel_input_backends_init copies the set into the backends record. The set-present, added and
 * removed calls keep the counts, and each one recomputes the guard. toskavel_input_accepts then
 * reads the selection and the guard to decide whether input of a class is taken.
 */
#include "engine/start/input_class.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "lib/core/text.h"

namespace {

// Indexed by the class codes of the enum, so the order must match it;
// toskavel_input_class_from_name compares folded input against these exact lowercase characters.
constexpr const char* CLASS_NAMES[TOSKAVEL_INPUT_CLASS_COUNT] = {
    "controller", "touch", "mouse", "keyboard", "pen", "joystick",
};
// Seat device kinds: 1 controller pad, 2 keyboard/mouse/touch.
constexpr int32_t CLASS_KINDS[TOSKAVEL_INPUT_CLASS_COUNT] = {1, 2, 2, 2, 2, 1};

bool valid_code(int32_t code) { return code >= 0 && code < TOSKAVEL_INPUT_CLASS_COUNT; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void set_message(toskavel_input_error* error, const char* message) {
    if (error) toskavel_text::copy(error->message, message);
}

// Engaged (1) unless some selected class has at least one device present, so an empty selection
// leaves it engaged.
void update_guard(toskavel_input_backends* b) {
    b->guard = 1;
    for (int32_t i = 0; i < TOSKAVEL_INPUT_CLASS_COUNT; ++i)
        if (b->selected.selected[i] != 0 && b->present[i] > 0) b->guard = 0;
}

}  // namespace

const char* toskavel_input_class_name(int32_t code) { return valid_code(code) ? CLASS_NAMES[code] : nullptr; }

// The length must match exactly, then each character passed through toskavel_text::fold must equal
// the stored name; text need not be terminated. Returns -1 for null or no match.
int32_t toskavel_input_class_from_name(const char* text, size_t length) {
    if (!text) return -1;
    for (int32_t code = 0; code < TOSKAVEL_INPUT_CLASS_COUNT; ++code) {
        const char* name = CLASS_NAMES[code];
        if (std::strlen(name) != length) continue;
        size_t i = 0;
        while (i < length && toskavel_text::fold(text[i]) == name[i]) ++i;
        if (i == length) return code;
    }
    return -1;
}

int32_t toskavel_input_class_device_kind(int32_t code) { return valid_code(code) ? CLASS_KINDS[code] : 0; }

int32_t toskavel_input_is_selected(const toskavel_input_set* set, int32_t code) {
    return set && valid_code(code) && set->selected[code] != 0 ? 1 : 0;
}

toskavel_status toskavel_input_parse(const char* text, size_t length, int32_t line, toskavel_input_set* set,
                                     toskavel_input_error* error) {
    // Reset even on success, so the error always carries the given line.
    if (error) {
        error->line = line;
        error->column = 0;
        error->token[0] = '\0';
        error->message[0] = '\0';
    }
    if (!text || !set) {
        set_message(error, "missing input value");
        return TOSKAVEL_INVALID;
    }
    // Cleared before parsing; on a failure it may keep the classes read before the bad one.
    std::memset(set, 0, sizeof *set);
    size_t k = 0;
    while (k < length && is_blank(text[k])) ++k;
    if (k == length) {
        set_message(error, "input= must list at least one class");
        return TOSKAVEL_INVALID;
    }
    size_t start = 0;
    while (true) {
        size_t end = start;
        while (end < length && text[end] != ',') ++end;
        size_t a = start, b = end;
        while (a < b && is_blank(text[a])) ++a;
        while (b > a && is_blank(text[b - 1])) --b;
        // A piece that is blank after trimming is refused with a 1-based column: in "mouse, ,pen"
        // the second piece trims to an empty span at index 7, giving column 8, and a trailing
        // comma is caught the same way.
        if (a == b) {
            if (error) error->column = static_cast<int32_t>(a + 1);
            set_message(error, "empty input class (stray comma)");
            return TOSKAVEL_INVALID;
        }
        int32_t code = toskavel_input_class_from_name(text + a, b - a);
        if (code < 0) {
            if (error) {
                error->column = static_cast<int32_t>(a + 1);
                toskavel_text::copy(error->token, sizeof error->token, std::string_view(text + a, b - a));
                std::snprintf(error->message, sizeof error->message, "%s '%s'", "unknown input class",
                              toskavel_text::escaped(error->token).c_str());
            }
            return TOSKAVEL_INVALID;
        }
        // A repeated class just sets the same flag again.
        set->selected[code] = 1;
        if (end == length) break;
        start = end + 1;
    }
    return TOSKAVEL_OK;
}

void toskavel_input_backends_init(toskavel_input_backends* backends, const toskavel_input_set* set) {
    if (!backends) return;
    std::memset(backends, 0, sizeof *backends);
    if (set) backends->selected = *set;
    update_guard(backends);
}

void toskavel_input_set_present(toskavel_input_backends* backends, int32_t code, int32_t count) {
    if (!backends || !valid_code(code)) return;
    // Negative counts clamp to 0.
    backends->present[code] = count < 0 ? 0 : count;
    update_guard(backends);
}

void toskavel_input_device_added(toskavel_input_backends* backends, int32_t code) {
    if (!backends || !valid_code(code)) return;
    // Saturates rather than overflowing.
    if (backends->present[code] < INT32_MAX) ++backends->present[code];
    update_guard(backends);
}

void toskavel_input_device_removed(toskavel_input_backends* backends, int32_t code) {
    if (!backends || !valid_code(code)) return;
    // An unmatched removal leaves the count at 0.
    if (backends->present[code] > 0) --backends->present[code];
    update_guard(backends);
}

int32_t toskavel_input_guard_engaged(const toskavel_input_backends* backends) { return backends ? backends->guard : 0; }

// A selected class is always taken. An unselected keyboard is taken only while the guard is
// engaged, and unselected touch and mouse also when flag is 1; other classes never are. With only
// controller selected and no pad present, keyboard and mouse work; once a pad is added, mouse
// needs flag 1 and keyboard is refused.
int32_t toskavel_input_accepts(const toskavel_input_backends* backends, int32_t code, int32_t flag) {
    if (!backends || !valid_code(code)) return 0;
    if (backends->selected.selected[code] != 0) return 1;
    switch (code) {
    case TOSKAVEL_INPUT_KEYBOARD: return backends->guard ? 1 : 0;
    case TOSKAVEL_INPUT_TOUCH:
    case TOSKAVEL_INPUT_MOUSE: return (backends->guard || flag == 1) ? 1 : 0;
    default: return 0;
    }
}
