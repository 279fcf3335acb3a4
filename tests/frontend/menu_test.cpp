/*
 * Tests a menu state machine that moves between a main screen, a scenario list and an options
 * screen through a navigation stack. The tests drive it through focus moves, activation, pointer
 * input and scenario registration, and check the codes those calls return. They also hit-test item
 * rectangles and render into a 640 by 480 buffer of one palette index per pixel, using a font
 * registry that holds one fallback font. Each test builds its own menu with fresh(), so no state
 * is shared between tests.
 */
#include "lib/frontend/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/frontend/credits.h"

namespace {

// Heap-allocates the menu and runs init on it, leaving it on MAIN with focus 0 and no scenario
// selected, as the first test checks.
std::unique_ptr<toskavel_menu> fresh() {
    auto m = std::make_unique<toskavel_menu>();
    toskavel_menu_init(m.get());
    return m;
}

// The label buffer holds 64 bytes and the value buffer 16, so longer text is cut by the callee; an
// out-of-range index gives an empty label.
std::string label_of(const toskavel_menu* m, int32_t i) {
    char label[64], value[16];
    toskavel_menu_item_text(m, i, label, sizeof label, value, sizeof value);
    return label;
}

// Same call as label_of, keeping only the value column, which options rows fill with settings such
// as "on" or "nearest".
std::string value_of(const toskavel_menu* m, int32_t i) {
    char label[64], value[16];
    toskavel_menu_item_text(m, i, label, sizeof label, value, sizeof value);
    return value;
}

TEST(Menu, FreshMenuAndFocusWrap) {
    auto m = fresh();
    EXPECT_EQ(toskavel_menu_screen_id(m.get()), TOSKAVEL_MENU_MAIN);
    EXPECT_EQ(toskavel_menu_focus(m.get()), 0);
    EXPECT_EQ(toskavel_menu_item_count(m.get()), 3);
    EXPECT_EQ(toskavel_menu_selected_scenario(m.get()), -1);
    // Focus wraps both ways: from 0 backwards to the last of the three items, then forwards back
    // to 0.
    toskavel_menu_focus_prev(m.get());
    EXPECT_EQ(m->focus, 2);
    toskavel_menu_focus_next(m.get());
    EXPECT_EQ(m->focus, 0);
    EXPECT_EQ(label_of(m.get(), 0), "New Game");
    EXPECT_EQ(label_of(m.get(), 2), "Quit");
    EXPECT_EQ(label_of(m.get(), 3), "");
    // A null menu gives -1 focus, 0 items and a null options pointer instead of being
    // dereferenced.
    EXPECT_EQ(toskavel_menu_focus(nullptr), -1);
    EXPECT_EQ(toskavel_menu_item_count(nullptr), 0);
    EXPECT_EQ(toskavel_menu_opts(nullptr), nullptr);
}

TEST(Menu, NewGameAndBack) {
    auto m = fresh();
    // Activating item 0 pushes MAIN and switches to SCENARIO, and return code 1 marks a screen
    // change.
    EXPECT_EQ(toskavel_menu_activate(m.get()), 1);
    EXPECT_EQ(m->screen, TOSKAVEL_MENU_SCENARIO);
    EXPECT_EQ(m->depth, 1);
    // No scenarios: one item, "Back", whose activation returns to MAIN.
    EXPECT_EQ(toskavel_menu_item_count(m.get()), 1);
    EXPECT_EQ(label_of(m.get(), 0), "Back");
    EXPECT_EQ(toskavel_menu_activate(m.get()), 1);
    EXPECT_EQ(m->screen, TOSKAVEL_MENU_MAIN);
    EXPECT_EQ(m->depth, 0);
    EXPECT_EQ(m->focus, 0);
    // On MAIN the stack is empty, so back returns 0 and changes nothing.
    EXPECT_EQ(toskavel_menu_back(m.get()), 0);
}

// When the stack is full, a push is dropped: depth and the top entry stay as they were, yet
// activate still reports 1.
TEST(Menu, FullStackKeepsItsEntries) {
    auto m = fresh();
    m->depth = TOSKAVEL_MENU_STACK;
    m->stack[7] = TOSKAVEL_MENU_OPTIONS;
    EXPECT_EQ(toskavel_menu_activate(m.get()), 1);
    EXPECT_EQ(m->depth, TOSKAVEL_MENU_STACK);
    EXPECT_EQ(m->stack[7], TOSKAVEL_MENU_OPTIONS);
}

TEST(Menu, ScenarioWindowFollowsFocus) {
    auto m = fresh();
    // Scenario indices are handed out in order from 0.
    for (int i = 0; i < 12; ++i) ASSERT_EQ(toskavel_menu_add_scenario(m.get(), ("scn" + std::to_string(i)).c_str()), i);
    toskavel_menu_activate(m.get());
    for (int i = 0; i < 9; ++i) toskavel_menu_focus_next(m.get());
    EXPECT_EQ(m->focus, 9);
    // The list shows eight rows, so focus 9 scrolls the window to top = 9 - 7 = 2, giving visible
    // rows 2..9 at y 132, 166, and so on up to 370.
    EXPECT_EQ(m->top, 2);
    for (int32_t i = 0; i < 12; ++i) {
        toskavel_ui_rect r = toskavel_menu_item_rect(m.get(), i);
        if (i >= 2 && i <= 9) {
            EXPECT_EQ(r.y, 132 + 34 * (i - 2));
            EXPECT_EQ(r.w, 380);
        } else {
            EXPECT_EQ(r.w, 0) << i;
        }
    }
    // The Back item sits after the scenarios at a fixed y of 416, outside the scrolling window.
    EXPECT_EQ(toskavel_menu_item_rect(m.get(), 12).y, 416);
    // Wrapping to "Back" keeps the window; wrapping to row 0 moves it.
    toskavel_menu_focus_next(m.get());
    toskavel_menu_focus_next(m.get());
    toskavel_menu_focus_next(m.get());
    EXPECT_EQ(m->focus, 12);
    // Each step down past row 9 moves top by one (10 → 3, 11 → 4), and moving onto Back leaves top
    // at 4.
    EXPECT_EQ(m->top, 4);
    toskavel_menu_focus_next(m.get());
    EXPECT_EQ(m->focus, 0);
    EXPECT_EQ(m->top, 0);
    // Activating a scenario row returns 3 and records its index as the selection.
    EXPECT_EQ(toskavel_menu_activate(m.get()), 3);
    EXPECT_EQ(toskavel_menu_selected_scenario(m.get()), 0);
    EXPECT_STREQ(toskavel_menu_scenario_name(m.get(), 0), "scn0");
    // An index past the last scenario gives an empty name rather than failing.
    EXPECT_STREQ(toskavel_menu_scenario_name(m.get(), 12), "");
    toskavel_menu_clear_scenarios(m.get());
    EXPECT_EQ(m->count, 0);
    EXPECT_EQ(m->selected, -1);
}

TEST(Menu, AddScenarioLimits) {
    auto m = fresh();
    EXPECT_EQ(toskavel_menu_add_scenario(m.get(), nullptr), -1);
    EXPECT_EQ(toskavel_menu_add_scenario(m.get(), ""), -1);
    EXPECT_EQ(toskavel_menu_add_scenario(nullptr, "x"), -1);
    std::string long_name(100, 'n');
    // A 100-character name is cut to 63 characters, which fits a 64-byte buffer with its
    // terminator.
    EXPECT_EQ(toskavel_menu_add_scenario(m.get(), long_name.c_str()), 0);
    EXPECT_EQ(std::string(toskavel_menu_scenario_name(m.get(), 0)), std::string(63, 'n'));
    // Capacity is 128 scenarios, so the 129th add returns -1.
    for (int i = 1; i < 128; ++i) ASSERT_EQ(toskavel_menu_add_scenario(m.get(), "s"), i);
    EXPECT_EQ(toskavel_menu_add_scenario(m.get(), "s"), -1);
}

TEST(Menu, Options) {
    auto m = fresh();
    toskavel_menu_focus_next(m.get());
    EXPECT_EQ(toskavel_menu_activate(m.get()), 1);
    EXPECT_EQ(m->screen, TOSKAVEL_MENU_OPTIONS);
    EXPECT_EQ(toskavel_menu_item_count(m.get()), 5);
    const char* labels[] = {"Code Patch fixes", "Scaling", "Music", "Pause when hidden", "Back"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(label_of(m.get(), i), labels[i]);
    // Keys exist only for the four setting rows; index 4 (Back) has an empty key.
    EXPECT_STREQ(toskavel_menu_option_key(0), "codepatch_fixes");
    EXPECT_STREQ(toskavel_menu_option_key(3), "pause_when_hidden");
    EXPECT_STREQ(toskavel_menu_option_key(4), "");
    EXPECT_EQ(value_of(m.get(), 1), "nearest");
    m->focus = 1;
    // Activating a setting row toggles it in place and returns 2 without changing screen; Scaling
    // toggles from "nearest" to "integer".
    EXPECT_EQ(toskavel_menu_activate(m.get()), 2);
    EXPECT_EQ(value_of(m.get(), 1), "integer");
    EXPECT_EQ(value_of(m.get(), 2), "on");
    EXPECT_EQ(value_of(m.get(), 3), "on");
    // The starting state of the first option is not fixed here, so the test only checks that it
    // flips.
    std::string cp = value_of(m.get(), 0);
    m->focus = 0;
    toskavel_menu_activate(m.get());
    EXPECT_EQ(value_of(m.get(), 0), cp == "on" ? "off" : "on");
    EXPECT_STREQ(toskavel_menu_options_credit_line(m.get()), toskavel_credits_settings_line());
    m->focus = 4;
    EXPECT_EQ(toskavel_menu_activate(m.get()), 1);
    EXPECT_STREQ(toskavel_menu_options_credit_line(m.get()), "");
}

TEST(Menu, HitAndPointer) {
    auto m = fresh();
    // Main items span x 130..509 and y 132..161 (380 by 30) with a 34-pixel pitch, so y 162..165
    // fall in the gap between rows.
    EXPECT_EQ(toskavel_menu_hit(m.get(), 135, 140), 0);
    EXPECT_EQ(toskavel_menu_hit(m.get(), 129, 140), -1);
    EXPECT_EQ(toskavel_menu_hit(m.get(), 509, 161), 0);
    EXPECT_EQ(toskavel_menu_hit(m.get(), 510, 140), -1);
    EXPECT_EQ(toskavel_menu_hit(m.get(), 200, 162), -1);
    EXPECT_EQ(toskavel_menu_hit(m.get(), 200, 166), 1);
    // Pointer kind 0 moves focus to the hovered item (y 170 is inside row 1) and returns 0.
    EXPECT_EQ(toskavel_menu_pointer(m.get(), 0, 200, 170), 0);
    EXPECT_EQ(m->focus, 1);
    // Kind 3 at row 2 leaves focus alone.
    EXPECT_EQ(toskavel_menu_pointer(m.get(), 3, 200, 210), 0);
    EXPECT_EQ(m->focus, 1);
    // Kind 1 focuses row 2 (Quit) and activates it, returning 4.
    EXPECT_EQ(toskavel_menu_pointer(m.get(), 1, 200, 210), 4);
    EXPECT_EQ(m->focus, 2);
    EXPECT_EQ(toskavel_menu_pointer(m.get(), 1, 5, 5), 0);
}

// Colour of the frame at (x, y).
uint8_t at(const std::vector<uint8_t>& px, int x, int y) { return px[static_cast<size_t>(y) * 640 + x]; }

TEST(Menu, RenderMainAndOptions) {
    auto m = fresh();
    toskavel_font_registry reg;
    toskavel_font_registry_init(&reg);
    toskavel_font f{};
    // 8-pixel-wide cells give "toskavel" its 64-pixel width; with 14-pixel height, centring in 48
    // gives top 40 + 17 = 57.
    toskavel_font_fallback(&f, 0, 8, 14);
    ASSERT_EQ(toskavel_font_register(&reg, &f), TOSKAVEL_OK);
    // Filled with 77 so that any pixel the render leaves untouched shows up.
    std::vector<uint8_t> px(640 * 480, 77);
    toskavel_menu_render(m.get(), px.data(), &reg);
    // The background is 0 and the title box border is 15 from (40,40) to (599,87).
    EXPECT_EQ(at(px, 0, 0), 0);
    EXPECT_EQ(at(px, 40, 40), 15);
    EXPECT_EQ(at(px, 599, 87), 15);
    EXPECT_EQ(at(px, 41, 41), 0);
    // "toskavel" (64 wide) centred in (40, 40, 560, 48): x 288, top 57.
    EXPECT_EQ(at(px, 289, 58), 14);
    EXPECT_EQ(at(px, 288, 58), 0);
    EXPECT_EQ(at(px, 289, 57), 0);
    EXPECT_EQ(at(px, 294, 69), 14);
    EXPECT_EQ(at(px, 295, 69), 0);
    // Focused item 0 filled with 4, item 1 with 1, both bordered in 15.
    EXPECT_EQ(at(px, 130, 132), 15);
    EXPECT_EQ(at(px, 509, 161), 15);
    EXPECT_EQ(at(px, 131, 133), 4);
    EXPECT_EQ(at(px, 131, 167), 1);
    // Label "New Game" from x 136, top 140; the space (4th) stays the fill.
    EXPECT_EQ(at(px, 137, 141), 15);
    // The space is the 4th character, so it covers x 160..167 and 162 keeps fill 4; 'G' starts at
    // 168.
    EXPECT_EQ(at(px, 162, 141), 4);
    EXPECT_EQ(at(px, 169, 141), 15);

    m->focus = 1;
    toskavel_menu_activate(m.get());
    toskavel_menu_render(m.get(), px.data(), &reg);
    // "nearest" (56 wide) right-aligned in (136, 166, 368, 30): x 448.
    EXPECT_EQ(at(px, 449, 175), 14);
    EXPECT_EQ(at(px, 448, 175), 1);
    // The settings line is cut with "..." to 560 pixels and starts at 40.
    EXPECT_EQ(at(px, 41, 323), 15);
    EXPECT_EQ(at(px, 598, 323), 15);

    // Without a registry: boxes only.
    std::vector<uint8_t> plain(640 * 480, 77);
    toskavel_menu_render(m.get(), plain.data(), nullptr);
    EXPECT_EQ(at(plain, 449, 175), 1);
    EXPECT_EQ(at(plain, 131, 133), 4);
    // A null menu or a null frame must return without writing.
    toskavel_menu_render(nullptr, plain.data(), &reg);
    toskavel_menu_render(m.get(), nullptr, &reg);
}

}  // namespace

namespace {

// Writes the OPTIONS screen as a PPM (grey ramp with the menu's indices
// spread out) when TOSKAVEL_MENU_RENDER_DUMP names a folder, for a look by eye.
TEST(Menu, RenderDumpForALook) {
    // Only runs when the variable is set, so normal runs skip it without failing.
    const char* dir = std::getenv("TOSKAVEL_MENU_RENDER_DUMP");
    if (!dir) GTEST_SKIP() << "set TOSKAVEL_MENU_RENDER_DUMP to write the picture";
    auto m = fresh();
    toskavel_menu_focus_next(m.get());
    toskavel_menu_activate(m.get());
    toskavel_font_registry reg;
    toskavel_font_registry_init(&reg);
    toskavel_font f{};
    toskavel_font_fallback(&f, 0, 8, 14);
    toskavel_font_register(&reg, &f);
    std::vector<uint8_t> px(640 * 480);
    toskavel_menu_render(m.get(), px.data(), &reg);
    std::ofstream out(std::string(dir) + "/menu_options.ppm", std::ios::binary);
    out << "P6\n640 480\n255\n";
    for (uint8_t i : px) {
        // Palette indices become grey levels: 15 maps to 240, and anything from 16 up is clamped
        // to 255. Each byte is written three times to form one RGB pixel.
        char c = static_cast<char>(std::min(255, i * 16));
        out.write(&c, 1).write(&c, 1).write(&c, 1);
    }
}

}  // namespace
