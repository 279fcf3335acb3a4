/*
 * Turns one controller's events into actions through its layout. Buttons resolve to the binding of
 * the current layer, and the button bound to TOSKAVEL_PAD_SHIFT in layer 0 switches to layer 1
 * while held. Axis events only record values and when each stick left the dead zone. The caller
 * asks next_step when to come back, then calls sticks, which emits pointer or scroll deltas for
 * the time since the last step. state_init must run first, and the layout it points to must
 * outlive the state.
 */
#include "engine/pads/pad_state.h"

#include <cmath>
#include <cstring>

namespace {

int32_t stick_mode(const toskavel_pad_state* s, int32_t stick) {
    const toskavel_pad_layout* l = s->layout;
    // Any layer other than 1 reads layer 0; in layer 1 an inherited stick mode falls back to layer
    // 0's.
    int32_t layer = s->layer == 1 ? 1 : 0;
    int32_t mode = stick == 0 ? l->layers[layer].lstick : l->layers[layer].rstick;
    if (layer == 1 && mode == TOSKAVEL_STICK_INHERIT) mode = stick == 0 ? l->layers[0].lstick : l->layers[0].rstick;
    return mode;
}

float magnitude(const toskavel_pad_state* s, int32_t stick) {
    const float max = static_cast<float>(s->axis_max);
    // Stick 0 uses axes 0 and 1, stick 1 uses axes 2 and 3. Normalised by axis_max, a full
    // diagonal gives about 1.41, not 1.
    const float x = static_cast<float>(s->axes[2 * stick]) / max;
    const float y = static_cast<float>(s->axes[2 * stick + 1]) / max;
    return std::sqrt(x * x + y * y);
}

// Time order on the wrapping 32-bit millisecond tick.
bool before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

}  // namespace

// Values go in field order: dead zone 0.25, pointer speed 500, scroll speed 600, response 1.5, a
// 16 ms step, trigger threshold 0.5, axis_max 32767.
void toskavel_pad_tuning_default(toskavel_pad_tuning* tuning) {
    if (!tuning) return;
    *tuning = {0.25f, 500.0f, 600.0f, 1.5f, 16, 0.5f, 32767};
}

void toskavel_pad_state_init(toskavel_pad_state* state, const toskavel_pad_layout* layout,
                             const toskavel_pad_tuning* tuning) {
    if (!state) return;
    std::memset(state, 0, sizeof *state);
    // The layout is borrowed, not copied; a null layout picks the built-in one.
    state->layout = layout ? layout : toskavel_pad_layout_builtin();
    toskavel_pad_tuning t;
    if (tuning)
        t = *tuning;
    else
        toskavel_pad_tuning_default(&t);
    state->deadzone = t.deadzone;
    state->pointer_speed = t.pointer_speed;
    state->scroll_speed = t.scroll_speed;
    state->response = t.response;
    state->step_ms = t.step_ms;
    state->trigger_threshold = t.trigger_threshold;
    // A non-positive axis_max would divide by zero or flip signs in magnitude, so it falls back to
    // 32767.
    state->axis_max = t.axis_max > 0 ? t.axis_max : 32767;
    state->shift_button = -1;
    // The first button bound to shift in layer 0 becomes the shift button; -1 means none, which no
    // button index matches.
    for (uint32_t i = 0; i < TOSKAVEL_PAD_BUTTONS && state->shift_button < 0; ++i)
        if (state->layout->layers[0].buttons[i].action == TOSKAVEL_PAD_SHIFT)
            state->shift_button = static_cast<int32_t>(i);
}

int32_t toskavel_pad_button(toskavel_pad_state* state, uint32_t button, int32_t pressed, uint32_t time,
                            toskavel_pad_action* out, int32_t room) {
    (void)time;
    if (!state || button >= TOSKAVEL_PAD_BUTTONS) return 0;
    const bool can_write = out && room > 0;
    if (static_cast<int32_t>(button) == state->shift_button) {
        // The layer follows the shift button even when there is no room to report it.
        state->layer = pressed ? 1 : 0;
        if (!can_write) return 0;
        *out = {TOSKAVEL_PAD_SHIFT, pressed ? 1 : 0, 0, 0, 0.0f, 0.0f};
        return 1;
    }
    const toskavel_pad_binding b = toskavel_pad_layout_resolve(state->layout, state->layer, button);
    // Nothing is emitted for unbound or inherit results; a release resolves in whichever layer is
    // current at release time.
    if (b.action == TOSKAVEL_PAD_NONE_ACTION || b.action == TOSKAVEL_PAD_INHERIT || !can_write) return 0;
    *out = {b.action, pressed ? 1 : 0, b.key, b.mods, 0.0f, 0.0f};
    return 1;
}

void toskavel_pad_axis(toskavel_pad_state* state, uint32_t axis, int32_t value, uint32_t time) {
    if (!state || axis > 3) return;
    // Only the stick's dead-zone state changes here; movement is produced later by
    // toskavel_pad_sticks.
    state->axes[axis] = value;
    const int32_t stick = static_cast<int32_t>(axis / 2);
    if (magnitude(state, stick) > state->deadzone) {
        if (!state->stick_active[stick]) {
            state->stick_active[stick] = 1;
            // The step clock starts when the stick first leaves the dead zone and is not restarted
            // while it stays out.
            state->stick_time[stick] = time;
        }
    } else {
        state->stick_active[stick] = 0;
    }
}

int32_t toskavel_pad_stick_mode_live(const toskavel_pad_state* state, int32_t stick) {
    if (!state || stick < 0 || stick > 1 || !state->stick_active[stick]) return 0;
    const int32_t mode = stick_mode(state, stick);
    return mode == TOSKAVEL_STICK_POINTER || mode == TOSKAVEL_STICK_SCROLL ? 1 : 0;
}

int32_t toskavel_pad_next_step(const toskavel_pad_state* state, uint32_t* due) {
    if (!state) return 0;
    int32_t found = 0;
    uint32_t best = 0;
    for (int32_t s = 0; s < 2; ++s) {
        if (!toskavel_pad_stick_mode_live(state, s)) continue;
        // The due time is the last step plus step_ms, and before() keeps the earliest across the
        // 32-bit tick wrap. Without a live stick nothing is written to due.
        const uint32_t d = state->stick_time[s] + static_cast<uint32_t>(state->step_ms);
        if (!found || before(d, best)) best = d;
        found = 1;
    }
    if (found && due) *due = best;
    return found;
}

int32_t toskavel_pad_sticks(toskavel_pad_state* state, uint32_t now, toskavel_pad_action* out, int32_t room) {
    if (!state) return 0;
    int32_t written = 0;
    for (int32_t s = 0; s < 2; ++s) {
        // A stick moves only once now is strictly past its last step.
        if (!toskavel_pad_stick_mode_live(state, s) || !before(state->stick_time[s], now)) continue;
        const float m = magnitude(state, s);
        if (m <= state->deadzone) {
            state->stick_active[s] = 0;
            continue;
        }
        const float span = 1.0f - state->deadzone;
        // Magnitude past the dead zone is rescaled to 0..1, clamped and raised to response. The
        // delta vector has length elapsed seconds times speed times r, and the division by m
        // leaves the axis values supplying only direction. Example: dead zone 0.25, stick full
        // right, 16 ms, pointer speed 500 gives m = 1, r = 1, t = 8, so dx = 8 and dy = 0.
        const float n = (m - state->deadzone) / (span > 0.0f ? span : 1.0f);
        const float r = std::pow(n < 1.0f ? n : 1.0f, state->response);
        const bool pointer = stick_mode(state, s) == TOSKAVEL_STICK_POINTER;
        const float speed = pointer ? state->pointer_speed : state->scroll_speed;
        const float t = static_cast<float>(now - state->stick_time[s]) / 1000.0f * speed * r / m;
        // With no room the action is dropped but stick_time is kept, so the next call covers the
        // whole elapsed time.
        if (written >= room || !out) continue;
        const float max = static_cast<float>(state->axis_max);
        out[written++] = {pointer ? TOSKAVEL_PAD_OUT_POINTER : TOSKAVEL_PAD_OUT_SCROLL,
                          1,
                          0,
                          0,
                          t * static_cast<float>(state->axes[2 * s]) / max,
                          t * static_cast<float>(state->axes[2 * s + 1]) / max};
        state->stick_time[s] = now;
    }
    return written;
}

int32_t toskavel_pad_layer(const toskavel_pad_state* state) { return state ? state->layer : 0; }
