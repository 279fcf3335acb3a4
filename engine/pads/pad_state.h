// The input state of one game controller and what its buttons, triggers
// and sticks do through its layout: key presses with modifiers, mouse
// buttons, the on-screen keyboard, the layer shift, and sticks as pointer
// movement or scrolling with a dead zone, a response curve and a fixed step
// interval. The SDL side (opening controllers, events) is engine/sdl/padmgr.
#pragma once

#include <cstdint>

#include "engine/pads/pad_layout.h"

enum toskavel_pad_out_kind : int32_t {
    TOSKAVEL_PAD_OUT_POINTER = 7,
    TOSKAVEL_PAD_OUT_SCROLL = 8,
};

struct toskavel_pad_tuning {
    float deadzone;
    float pointer_speed;
    float scroll_speed;
    float response;
    int32_t step_ms;
    float trigger_threshold;
    int32_t axis_max;
};

struct toskavel_pad_state {
    const toskavel_pad_layout* layout;
    float deadzone;
    float pointer_speed;
    float scroll_speed;
    float response;
    int32_t step_ms;
    float trigger_threshold;
    int32_t axis_max;
    int32_t layer;
    int32_t shift_button;
    int32_t axes[4];
    uint32_t stick_active[2];
    uint32_t stick_time[2];
};

struct toskavel_pad_action {
    int32_t kind;  // 2..6 as the layout actions, 7 pointer move, 8 scroll
    int32_t pressed;
    int32_t key;
    uint32_t mods;
    float dx;
    float dy;
};

void toskavel_pad_tuning_default(toskavel_pad_tuning* tuning);
void toskavel_pad_state_init(toskavel_pad_state* state, const toskavel_pad_layout* layout,
                             const toskavel_pad_tuning* tuning);
int32_t toskavel_pad_button(toskavel_pad_state* state, uint32_t button, int32_t pressed, uint32_t time,
                            toskavel_pad_action* out, int32_t room);
void toskavel_pad_axis(toskavel_pad_state* state, uint32_t axis, int32_t value, uint32_t time);
int32_t toskavel_pad_stick_mode_live(const toskavel_pad_state* state, int32_t stick);
int32_t toskavel_pad_next_step(const toskavel_pad_state* state, uint32_t* due);
int32_t toskavel_pad_sticks(toskavel_pad_state* state, uint32_t now, toskavel_pad_action* out, int32_t room);
int32_t toskavel_pad_layer(const toskavel_pad_state* state);
