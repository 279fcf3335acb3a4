/*
 * Tests the input-class table (code to name, name to code, device kind) and the parser that turns
 * a comma list into a selected set or an error with its place. It also covers the backends guard,
 * which accepts pointer and keyboard input until a device of a selected class is present.
 */
#include "engine/start/input_class.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// column, token and message are the expected error details; selected_mask is compared through
// mask_of.
struct ParseCase {
    const char* text;
    toskavel_status status;
    uint32_t selected_mask;  // bit per class code
    int32_t column;
    const char* token;
    const char* message;
};

// Packs the selected flags into bits, so a whole set compares in one value.
uint32_t mask_of(const toskavel_input_set& s) {
    uint32_t m = 0;
    for (int i = 0; i < TOSKAVEL_INPUT_CLASS_COUNT; ++i)
        if (s.selected[i]) m |= 1u << i;
    return m;
}

}  // namespace

// Codes 0..5 have names; 6 and -1 have none and kind 0. Controller and joystick have kind 1, the
// rest kind 2. Lookup ignores case, does not take a prefix, and returns -1 for null.
TEST(InputClass, NamesKindsAndLookup) {
    const struct {
        int32_t code;
        const char* name;
        int32_t kind;
    } table[] = {
        {0, "controller", 1}, {1, "touch", 2},    {2, "mouse", 2}, {3, "keyboard", 2},
        {4, "pen", 2},        {5, "joystick", 1}, {6, nullptr, 0}, {-1, nullptr, 0},
    };
    for (const auto& t : table) {
        const char* name = toskavel_input_class_name(t.code);
        if (t.name) {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, t.name);
            EXPECT_EQ(toskavel_input_class_from_name(t.name, std::strlen(t.name)), t.code);
        } else {
            EXPECT_EQ(name, nullptr);
        }
        EXPECT_EQ(toskavel_input_class_device_kind(t.code), t.kind) << t.code;
    }
    EXPECT_EQ(toskavel_input_class_from_name("JOYSTICK", 8), 5);
    EXPECT_EQ(toskavel_input_class_from_name("JOY", 3), -1);
    // The length bounds the compare: the text need not be terminated.
    EXPECT_EQ(toskavel_input_class_from_name("pen-and-paper", 3), 4);
    EXPECT_EQ(toskavel_input_class_from_name(nullptr, 0), -1);
}

// Whitespace around names is trimmed, case is ignored and duplicates are fine. The column is the
// 1-based start of the bad item: in "mouse, trackball" it is 8. Tokens are cut to 11 characters,
// classes before the error stay selected, and an empty list reports column 0.
TEST(InputClass, ParseTable) {
    const ParseCase cases[] = {
        {" Mouse , touch", 0, (1u << 2) | (1u << 1), 0, "", ""},
        {"mouse,MOUSE", 0, 1u << 2, 0, "", ""},
        {"mouse,,touch", 3, 1u << 2, 7, "", "empty input class (stray comma)"},
        {"mouse,", 3, 1u << 2, 7, "", "empty input class (stray comma)"},
        {",mouse", 3, 0, 1, "", "empty input class (stray comma)"},
        {"mouse, trackball", 3, 1u << 2, 8, "trackball", "unknown input class 'trackball'"},
        {"abcdefghijklm", 3, 0, 1, "abcdefghijk", "unknown input class 'abcdefghijk'"},
        {"", 3, 0, 0, "", "input= must list at least one class"},
        {" \t ", 3, 0, 0, "", "input= must list at least one class"},
    };
    for (const auto& c : cases) {
        toskavel_input_set set;
        // Filled with 0xff so the masks show that parse clears the whole set.
        std::memset(&set, 0xff, sizeof set);
        toskavel_input_error err;
        EXPECT_EQ(toskavel_input_parse(c.text, std::strlen(c.text), 42, &set, &err), c.status) << c.text;
        EXPECT_EQ(mask_of(set), c.selected_mask) << c.text;
        EXPECT_EQ(err.line, 42);
        EXPECT_EQ(err.column, c.column) << c.text;
        EXPECT_STREQ(err.token, c.token) << c.text;
        EXPECT_STREQ(err.message, c.message) << c.text;
    }
}

// A null text or a null set gives 3, while a null error still lets parsing succeed.
TEST(InputClass, ParseNullArguments) {
    toskavel_input_set set{};
    toskavel_input_error err;
    EXPECT_EQ(toskavel_input_parse(nullptr, 0, 1, &set, &err), 3);
    EXPECT_STREQ(err.message, "missing input value");
    EXPECT_EQ(toskavel_input_parse("mouse", 5, 1, nullptr, &err), 3);
    EXPECT_EQ(toskavel_input_parse("mouse", 5, 1, &set, nullptr), 0);
    EXPECT_EQ(mask_of(set), 1u << 2);
}

// With only controller selected and none present, controller, touch, mouse and keyboard are
// accepted. Once a controller appears only controller is, and flag 1 adds touch and mouse.
TEST(InputClass, GuardOpensPointerAndKeyboardUntilASelectedDeviceAppears) {
    toskavel_input_set only_controller{};
    only_controller.selected[TOSKAVEL_INPUT_CONTROLLER] = 1;
    toskavel_input_backends b;
    toskavel_input_backends_init(&b, &only_controller);
    EXPECT_EQ(toskavel_input_guard_engaged(&b), 1);
    const int32_t with_guard[6] = {1, 1, 1, 1, 0, 0};
    for (int32_t code = 0; code < 6; ++code) EXPECT_EQ(toskavel_input_accepts(&b, code, 0), with_guard[code]) << code;

    toskavel_input_device_added(&b, TOSKAVEL_INPUT_CONTROLLER);
    EXPECT_EQ(toskavel_input_guard_engaged(&b), 0);
    const int32_t without_guard[6] = {1, 0, 0, 0, 0, 0};
    const int32_t without_guard_flag[6] = {1, 1, 1, 0, 0, 0};
    for (int32_t code = 0; code < 6; ++code) {
        EXPECT_EQ(toskavel_input_accepts(&b, code, 0), without_guard[code]) << code;
        EXPECT_EQ(toskavel_input_accepts(&b, code, 1), without_guard_flag[code]) << code;
    }

    toskavel_input_device_removed(&b, TOSKAVEL_INPUT_CONTROLLER);
    EXPECT_EQ(toskavel_input_guard_engaged(&b), 1);
    // Counts never go below zero, and a negative present count reads as none.
    toskavel_input_device_removed(&b, TOSKAVEL_INPUT_CONTROLLER);
    EXPECT_EQ(b.present[TOSKAVEL_INPUT_CONTROLLER], 0);
    // A negative count is stored as 0, and adding to INT32_MAX stays at INT32_MAX.
    toskavel_input_set_present(&b, TOSKAVEL_INPUT_CONTROLLER, -4);
    EXPECT_EQ(b.present[TOSKAVEL_INPUT_CONTROLLER], 0);
    toskavel_input_set_present(&b, TOSKAVEL_INPUT_CONTROLLER, INT32_MAX);
    toskavel_input_device_added(&b, TOSKAVEL_INPUT_CONTROLLER);
    EXPECT_EQ(b.present[TOSKAVEL_INPUT_CONTROLLER], INT32_MAX);
}

// Null arguments and code 6 give 0. Init with a null set leaves the guard engaged, and adds with
// code 6 or null are ignored.
TEST(InputClass, NullAndOutOfRangeAreHarmless) {
    EXPECT_EQ(toskavel_input_is_selected(nullptr, 0), 0);
    toskavel_input_set all{};
    for (auto& f : all.selected) f = 1;
    EXPECT_EQ(toskavel_input_is_selected(&all, 6), 0);
    EXPECT_EQ(toskavel_input_is_selected(&all, 5), 1);
    EXPECT_EQ(toskavel_input_accepts(nullptr, 0, 1), 0);
    EXPECT_EQ(toskavel_input_guard_engaged(nullptr), 0);
    toskavel_input_backends b;
    toskavel_input_backends_init(&b, nullptr);
    EXPECT_EQ(toskavel_input_guard_engaged(&b), 1);
    toskavel_input_device_added(&b, 6);
    toskavel_input_device_added(nullptr, 0);
    EXPECT_EQ(toskavel_input_accepts(&b, 6, 1), 0);
}
