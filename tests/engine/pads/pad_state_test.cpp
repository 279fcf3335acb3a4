// A controller's input state through its layout: buttons in both layers,
// the layer shift, sticks with their dead zone, response curve and steps.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/pads/pad_state.h"

namespace {

toskavel_pad_action press(toskavel_pad_state& s, uint32_t button, int32_t pressed) {
    toskavel_pad_action a = {-1, -1, -1, 99, 0, 0};
    EXPECT_EQ(toskavel_pad_button(&s, button, pressed, 0, &a, 1), 1) << button;
    return a;
}

TEST(PadState, InitDefaults) {
    toskavel_pad_state s;
    toskavel_pad_state_init(&s, nullptr, nullptr);
    EXPECT_EQ(s.layout, toskavel_pad_layout_builtin());
    EXPECT_FLOAT_EQ(s.deadzone, 0.25f);
    EXPECT_FLOAT_EQ(s.pointer_speed, 500.0f);
    EXPECT_FLOAT_EQ(s.scroll_speed, 600.0f);
    EXPECT_FLOAT_EQ(s.response, 1.5f);
    EXPECT_EQ(s.step_ms, 16);
    EXPECT_FLOAT_EQ(s.trigger_threshold, 0.5f);
    EXPECT_EQ(s.axis_max, 32767);
    EXPECT_EQ(s.shift_button, 10);  // rb
    toskavel_pad_tuning t;
    toskavel_pad_tuning_default(&t);
    t.axis_max = 0;
    toskavel_pad_layout none = {};
    toskavel_pad_state_init(&s, &none, &t);
    EXPECT_EQ(s.axis_max, 32767);
    EXPECT_EQ(s.shift_button, -1);
}

TEST(PadState, ShiftSwitchesLayers) {
    toskavel_pad_state s;
    toskavel_pad_state_init(&s, nullptr, nullptr);
    toskavel_pad_action a = press(s, 10, 1);
    EXPECT_EQ(a.kind, TOSKAVEL_PAD_SHIFT);
    EXPECT_EQ(a.pressed, 1);
    EXPECT_EQ(toskavel_pad_layer(&s), 1);
    a = press(s, 2, 1);
    EXPECT_EQ(a.kind, TOSKAVEL_PAD_KEY);
    EXPECT_EQ(a.key, 272);  // f2
    EXPECT_EQ(a.mods, 0u);
    a = press(s, 3, 1);
    EXPECT_EQ(a.key, 'L');
    EXPECT_EQ(a.mods, 1u);
    a = press(s, 0, 0);  // a inherits the left mouse button
    EXPECT_EQ(a.kind, TOSKAVEL_PAD_MOUSE_LEFT);
    EXPECT_EQ(a.pressed, 0);
    a = press(s, 10, 0);
    EXPECT_EQ(a.kind, TOSKAVEL_PAD_SHIFT);
    EXPECT_EQ(a.pressed, 0);
    EXPECT_EQ(toskavel_pad_layer(&s), 0);
    a = press(s, 2, 1);
    EXPECT_EQ(a.key, 257);  // tab
    EXPECT_FLOAT_EQ(a.dx, 0.0f);
    // Nothing for guide (none), a button above 16, or no room.
    toskavel_pad_action out;
    EXPECT_EQ(toskavel_pad_button(&s, 5, 1, 0, &out, 1), 0);
    EXPECT_EQ(toskavel_pad_button(&s, 17, 1, 0, &out, 1), 0);
    EXPECT_EQ(toskavel_pad_button(&s, 2, 1, 0, &out, 0), 0);
    EXPECT_EQ(toskavel_pad_button(&s, 10, 1, 0, nullptr, 1), 0);
    EXPECT_EQ(toskavel_pad_layer(&s), 1);  // the layer follows the shift even without room
}

TEST(PadState, StickStepsFollowTheCurve) {
    // Pointer (right stick) at 0.3 of the range, 16 ms: (0.3 - 0.25) / 0.75
    // = 0.0667, to the power 1.5 = 0.01721, of 500 px/s over 16 ms: 0.1377 px.
    // Scroll (left stick) at full deflection along y for 20 ms: 600 * 0.02 = 12 px.
    struct Case {
        uint32_t ax, ay;
        int32_t x, y;
        uint32_t dt;
        int32_t kind;
        double dx, dy;
    } cases[] = {
        {2, 3, 9830, 0, 16, TOSKAVEL_PAD_OUT_POINTER, 0.1377, 0.0},
        {0, 1, 0, 32767, 20, TOSKAVEL_PAD_OUT_SCROLL, 0.0, 12.0},
        {0, 1, 0, -32767, 20, TOSKAVEL_PAD_OUT_SCROLL, 0.0, -12.0},
        {2, 3, 23170, 23170, 10, TOSKAVEL_PAD_OUT_POINTER, 3.5355, 3.5355},  // magnitude 1 at 45 degrees
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        toskavel_pad_state s;
        toskavel_pad_state_init(&s, nullptr, nullptr);
        toskavel_pad_axis(&s, c.ax, c.x, 1000);
        toskavel_pad_axis(&s, c.ay, c.y, 1000);
        const int32_t stick = static_cast<int32_t>(c.ax / 2);
        EXPECT_EQ(toskavel_pad_stick_mode_live(&s, stick), 1);
        uint32_t due = 0;
        EXPECT_EQ(toskavel_pad_next_step(&s, &due), 1);
        EXPECT_EQ(due, 1016u);
        toskavel_pad_action a[2];
        EXPECT_EQ(toskavel_pad_sticks(&s, 1000, a, 2), 0);  // no time passed
        ASSERT_EQ(toskavel_pad_sticks(&s, 1000 + c.dt, a, 2), 1);
        EXPECT_EQ(a[0].kind, c.kind);
        EXPECT_EQ(a[0].pressed, 1);
        EXPECT_NEAR(a[0].dx, c.dx, 0.002);
        EXPECT_NEAR(a[0].dy, c.dy, 0.002);
        EXPECT_EQ(s.stick_time[stick], 1000 + c.dt);
    }
}

TEST(PadState, DeadZoneAndModes) {
    toskavel_pad_state s;
    toskavel_pad_state_init(&s, nullptr, nullptr);
    toskavel_pad_axis(&s, 2, 8191, 5);  // 0.24999: inside
    EXPECT_EQ(s.stick_active[1], 0u);
    toskavel_pad_axis(&s, 2, 8200, 6);
    EXPECT_EQ(s.stick_active[1], 1u);
    EXPECT_EQ(s.stick_time[1], 6u);
    toskavel_pad_axis(&s, 3, 100, 9);  // still outside: the step time stays
    EXPECT_EQ(s.stick_time[1], 6u);
    toskavel_pad_axis(&s, 2, 0, 12);
    EXPECT_EQ(s.stick_active[1], 0u);
    toskavel_pad_action a[2];
    EXPECT_EQ(toskavel_pad_sticks(&s, 100, a, 2), 0);
    EXPECT_EQ(toskavel_pad_next_step(&s, nullptr), 0);
    // A layout whose sticks do nothing never steps.
    toskavel_pad_layout quiet = *toskavel_pad_layout_builtin();
    quiet.layers[0].lstick = TOSKAVEL_STICK_NONE;
    toskavel_pad_state_init(&s, &quiet, nullptr);
    toskavel_pad_axis(&s, 0, 32767, 0);
    EXPECT_EQ(toskavel_pad_stick_mode_live(&s, 0), 0);
    EXPECT_EQ(toskavel_pad_sticks(&s, 50, a, 2), 0);
    // Layer 1's own stick mode counts while shifted.
    quiet.layers[1].lstick = TOSKAVEL_STICK_POINTER;
    toskavel_pad_state_init(&s, &quiet, nullptr);
    toskavel_pad_axis(&s, 0, 32767, 0);
    press(s, 10, 1);
    EXPECT_EQ(toskavel_pad_stick_mode_live(&s, 0), 1);
    ASSERT_EQ(toskavel_pad_sticks(&s, 10, a, 2), 1);
    EXPECT_EQ(a[0].kind, TOSKAVEL_PAD_OUT_POINTER);
    EXPECT_NEAR(a[0].dx, 5.0, 0.01);
    // Both sticks step in one call, left first; room limits the count.
    toskavel_pad_state_init(&s, nullptr, nullptr);
    toskavel_pad_axis(&s, 0, 32767, 0);
    toskavel_pad_axis(&s, 2, 32767, 0);
    EXPECT_EQ(toskavel_pad_sticks(&s, 10, a, 1), 1);
    EXPECT_EQ(a[0].kind, TOSKAVEL_PAD_OUT_SCROLL);
    EXPECT_EQ(toskavel_pad_sticks(&s, 20, a, 2), 2);
    EXPECT_NEAR(a[0].dx, 6.0, 0.01);   // 10 ms at 600 px/s
    EXPECT_NEAR(a[1].dx, 10.0, 0.01);  // 20 ms at 500 px/s: its step waited
}

TEST(PadState, TickWrapsAround) {
    toskavel_pad_state s;
    toskavel_pad_state_init(&s, nullptr, nullptr);
    toskavel_pad_axis(&s, 2, 32767, 0xFFFFFFF0u);
    toskavel_pad_action a;
    ASSERT_EQ(toskavel_pad_sticks(&s, 0x10u, &a, 1), 1);
    EXPECT_NEAR(a.dx, 16.0, 0.01);  // 32 ms at 500 px/s
}

}  // namespace
