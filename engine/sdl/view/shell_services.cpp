/*
 * Turns the shell's 8-bit frame into an ABGR8888 texture and presents it on black margins. It maps
 * window and finger points to logical pixels through the transform from toskavel_present_fit, and
 * keeps game pads in eight slots. It also turns pad events into navigation flags, drives the
 * virtual pointer with the strongest stick, and decides which mouse motions and touches count. All
 * input state lives in the single g_input, shared with callers through toskavel_shell_input_state.
 * toskavel_pads_open must run before the stick queries can see any device, and toskavel_pads_close
 * undoes it.
 */
#include "engine/sdl/view/shell_services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/sdl/start/x11_errors.h"

namespace {

// For this long after the last touch, both the sticks and mouse motion are ignored; touch_recent
// measures it.
constexpr uint32_t kTouchQuietMs = 250;
// Until this long after start_ms, the first mouse motion is accepted only when a button is held or
// its position differs from its relative step.
constexpr uint32_t kFirstMotionMs = 400;
// The pads need both subsystems; toskavel_pads_open initialises only the ones SDL has not already
// started.
constexpr uint32_t kPadSubsystems = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;

// Every member is zero except the pointer, which starts at (320, 240) in both its float and
// integer fields; its remaining two fields are 0.
toskavel_shell_input g_input = [] {
    toskavel_shell_input input{};
    input.pointer = toskavel_stick_pointer{320.0f, 240.0f, 320, 240, 0, 0};
    return input;
}();

// False when no touch has been recorded (0 means none); otherwise toskavel_tick_recent decides
// whether now is within kTouchQuietMs of that touch.
bool touch_recent() {
    return g_input.last_touch_ms != 0 && toskavel_tick_recent(SDL_GetTicks(), g_input.last_touch_ms, kTouchQuietMs);
}

// Slots whose device went away are freed, so the device index a re-plugged
// controller gets can be opened again.
void free_detached_slots() {
    for (int32_t i = 0; i < TOSKAVEL_PAD_SLOTS; ++i) {
        // Each slot holds at most one handle, because free_slot only hands out slots whose two
        // handles are both null.
        if (g_input.controllers[i] && !SDL_GameControllerGetAttached(g_input.controllers[i])) {
            SDL_GameControllerClose(g_input.controllers[i]);
            g_input.controllers[i] = nullptr;
        }
        if (g_input.joysticks[i] && !SDL_JoystickGetAttached(g_input.joysticks[i])) {
            SDL_JoystickClose(g_input.joysticks[i]);
            g_input.joysticks[i] = nullptr;
        }
    }
}

// True when the device is already open in some slot.
bool device_open(int32_t device) {
    // Device indices shift as devices come and go, while the instance ID identifies one
    // connection, so the match is made on IDs.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
    for (int32_t i = 0; i < TOSKAVEL_PAD_SLOTS; ++i) {
        if (g_input.controllers[i] &&
            SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(g_input.controllers[i])) == id)
            return true;
        if (g_input.joysticks[i] && SDL_JoystickInstanceID(g_input.joysticks[i]) == id) return true;
    }
    return false;
}

// Returns the first slot with neither handle, or -1 when all TOSKAVEL_PAD_SLOTS are taken.
int32_t free_slot() {
    for (int32_t i = 0; i < TOSKAVEL_PAD_SLOTS; ++i)
        if (!g_input.controllers[i] && !g_input.joysticks[i]) return i;
    return -1;
}

// This is non-null only for a device opened as a game controller. Such a device also emits
// joystick events, which are dropped so that one press is not counted twice.
bool is_controller(SDL_JoystickID id) { return SDL_GameControllerFromInstanceID(id) != nullptr; }

// Maps one button to one flag or direction; Back and Guide both set select. Any other button
// returns 0 and leaves nav cleared.
int32_t controller_button(uint8_t button, toskavel_nav* nav) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: nav->confirm = 1; break;
    case SDL_CONTROLLER_BUTTON_B: nav->back = 1; break;
    case SDL_CONTROLLER_BUTTON_X: nav->x_button = 1; break;
    case SDL_CONTROLLER_BUTTON_Y: nav->y_button = 1; break;
    case SDL_CONTROLLER_BUTTON_BACK:
    case SDL_CONTROLLER_BUTTON_GUIDE: nav->select = 1; break;
    case SDL_CONTROLLER_BUTTON_START: nav->start = 1; break;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: nav->left_shoulder = 1; break;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: nav->right_shoulder = 1; break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: nav->dy = -1; break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: nav->dy = 1; break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: nav->dx = -1; break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: nav->dx = 1; break;
    default: return 0;
    }
    return 1;
}

int32_t joystick_hat(uint8_t value, toskavel_nav* nav) {
    // Only one axis is set for a diagonal, and vertical wins: a hat at up-right gives dy = -1 and
    // dx = 0.
    if (value & SDL_HAT_UP) {
        nav->dy = -1;
    } else if (value & SDL_HAT_DOWN) {
        nav->dy = 1;
    } else if (value & SDL_HAT_LEFT) {
        nav->dx = -1;
    } else if (value & SDL_HAT_RIGHT) {
        nav->dx = 1;
    } else {
        return 0;
    }
    return 1;
}

int32_t joystick_button(uint8_t button, toskavel_nav* nav) {
    // Raw joystick buttons 0 to 7 map in this fixed order, so button 2 sets x_button and button 6
    // sets select.
    int32_t* const flags[] = {&nav->confirm,       &nav->back,           &nav->x_button, &nav->y_button,
                              &nav->left_shoulder, &nav->right_shoulder, &nav->select,   &nav->start};
    if (button >= 8) return 0;
    *flags[button] = 1;
    return 1;
}

// Manhattan length. For example, axes (-3000, 4000) give 7000; stick axes fit in 16 bits, so the
// sum cannot overflow.
int32_t magnitude(int32_t x, int32_t y) { return std::abs(x) + std::abs(y); }

// The frame's palette as opaque ABGR8888 texels (red in the lowest byte),
// remade only when the palette changes: a dirty rectangle of a few
// thousand pixels would otherwise spend a tenth of its time on it.
const uint32_t* texel_table(const uint8_t* palette) {
    // The cache key is a full copy of the 256 RGB triples. Being function-local statics, there is
    // one cache for the whole process.
    static uint8_t made_from[768];
    static uint32_t table[256];
    static bool made = false;
    if (made && std::memcmp(made_from, palette, sizeof made_from) == 0) return table;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t* rgb = palette + 3 * i;
        // For example, palette entry (0x10, 0x20, 0x30) becomes 0xFF302010: alpha in the top byte,
        // red in the lowest.
        table[i] = 0xFF000000u | static_cast<uint32_t>(rgb[2]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[0];
    }
    std::memcpy(made_from, palette, sizeof made_from);
    made = true;
    return table;
}

// The rectangle of the frame through the table into rows `pitch` bytes apart.
void convert_rows(const toskavel_shell_frame* frame, const uint32_t* __restrict table, const SDL_Rect& rect,
                  uint8_t* out, int64_t pitch) {
    // The 64-bit types keep rect.y * width from overflowing. Source rows are frame->width bytes
    // apart, one palette index per pixel, and the rectangle must already lie inside the frame.
    const int64_t width = frame->width, w = rect.w, h = rect.h;
    const uint8_t* first = frame->pixels + rect.y * width + rect.x;
    for (int64_t row = 0; row < h; ++row) {
        const uint8_t* __restrict src = first + row * width;
        // The destination pitch can exceed 4 * w, for example when it comes from a locked texture,
        // so each row is addressed on its own.
        auto* __restrict dst = reinterpret_cast<uint32_t*>(out + row * pitch);
        for (int64_t col = 0; col < w; ++col) dst[col] = table[src[col]];
    }
}

// The parts of the output the picture leaves uncovered (at most four), or
// -1 when the picture is turned a quarter and the whole output is cleared.
int margin_rects(const toskavel_present* p, int32_t ow, int32_t oh, SDL_Rect out[4]) {
    if (p->rotation == 1 || p->rotation == 3) return -1;
    // Clamping keeps the picture's edges inside the output with x1 >= x0 and y1 >= y0; a negative
    // scaled size counts as 0. For example, ow = 800, offset_x = 80 and scaled_width = 640 give x0
    // = 80 and x1 = 720.
    const int64_t x0 = std::clamp<int64_t>(p->offset_x, 0, ow);
    const int64_t y0 = std::clamp<int64_t>(p->offset_y, 0, oh);
    const int64_t x1 = std::clamp<int64_t>(static_cast<int64_t>(p->offset_x) + std::max(p->scaled_width, 0), x0, ow);
    const int64_t y1 = std::clamp<int64_t>(static_cast<int64_t>(p->offset_y) + std::max(p->scaled_height, 0), y0, oh);
    int n = 0;
    auto add = [&](int64_t x, int64_t y, int64_t w, int64_t h) {
        if (w > 0 && h > 0)
            out[n++] = SDL_Rect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
    };
    // The top and bottom bands span the full width, while the side bands cover only y0 to y1, so
    // the bands never overlap. On an 800x600 output with the picture at 80..720 by 0..600, the
    // empty top and bottom are skipped and n = 2.
    add(0, 0, ow, y0);
    add(0, y1, ow, oh - y1);
    add(0, y0, x0, y1 - y0);
    add(x1, y0, ow - x1, y1 - y0);
    return n;
}

// A square dead zone: one axis past the limit is enough.
bool counts(int32_t x, int32_t y) {
    return x < -TOSKAVEL_STICK_DEAD_ZONE || x > TOSKAVEL_STICK_DEAD_ZONE || y < -TOSKAVEL_STICK_DEAD_ZONE ||
           y > TOSKAVEL_STICK_DEAD_ZONE;
}

}  // namespace

toskavel_shell_input* toskavel_shell_input_state() { return &g_input; }

void toskavel_present_output_size(SDL_Window* window, SDL_Renderer* renderer, int32_t logical_width,
                                  int32_t logical_height, int32_t* width, int32_t* height) {
    int w = 0, h = 0;
    // w and h are zeroed again before the window fallback. With no window either, both stay 0 and
    // the logical size is used.
    if (!renderer || SDL_GetRendererOutputSize(renderer, &w, &h) != 0) {
        w = h = 0;
        if (window) SDL_GetWindowSize(window, &w, &h);
    }
    *width = w > 0 ? w : logical_width;
    *height = h > 0 ? h : logical_height;
}

toskavel_present toskavel_present_for_window(SDL_Window* window, SDL_Renderer* renderer, int32_t logical_width,
                                             int32_t logical_height, toskavel_scaling scaling) {
    // Only the logical size and the scaling are set here; output size is filled in next, and the
    // other fields stay 0.
    toskavel_present_params params{logical_width, logical_height, 0, 0, scaling, 0};
    toskavel_present_output_size(window, renderer, logical_width, logical_height, &params.output_width,
                                 &params.output_height);
    toskavel_present p{};
    toskavel_present_fit(&params, &p);
    return p;
}

void toskavel_present_window_to_output(SDL_Window* window, int32_t output_width, int32_t output_height, int32_t* x,
                                       int32_t* y) {
    int ww = 0, wh = 0;
    if (window) SDL_GetWindowSize(window, &ww, &wh);
    // The window size and the renderer's output size can differ, as on high-DPI displays, so
    // window points are rescaled into output pixels first.
    toskavel_present_scale_window_point(ww, wh, output_width, output_height, x, y);
}

int32_t toskavel_present_window_to_logical(SDL_Window* window, SDL_Renderer* renderer, int32_t logical_width,
                                           int32_t logical_height, toskavel_scaling scaling, int32_t x, int32_t y,
                                           int32_t* lx, int32_t* ly) {
    int32_t ow = 0, oh = 0;
    toskavel_present_output_size(window, renderer, logical_width, logical_height, &ow, &oh);
    const toskavel_present p = toskavel_present_for_window(window, renderer, logical_width, logical_height, scaling);
    toskavel_present_window_to_output(window, ow, oh, &x, &y);
    // On a miss both coordinates become -1, so callers never keep stale values.
    if (!toskavel_present_to_logical(&p, x, y, lx, ly)) {
        *lx = *ly = -1;
        return 0;
    }
    return 1;
}

int32_t toskavel_present_touch_to_logical(SDL_Window* window, SDL_Renderer* renderer, int32_t logical_width,
                                          int32_t logical_height, toskavel_scaling scaling, int32_t* lx, int32_t* ly,
                                          float fx, float fy) {
    int32_t ow = 0, oh = 0;
    toskavel_present_output_size(window, renderer, logical_width, logical_height, &ow, &oh);
    const toskavel_present p = toskavel_present_for_window(window, renderer, logical_width, logical_height, scaling);
    // The fractions are scaled by the output size rather than the window size, so the point is
    // already in output pixels. For example, fx = 0.5 on a 1600-wide output gives 800, truncated
    // toward zero.
    const auto x = static_cast<int32_t>(static_cast<float>(ow) * fx);
    const auto y = static_cast<int32_t>(static_cast<float>(oh) * fy);
    if (!toskavel_present_to_logical(&p, x, y, lx, ly)) {
        *lx = *ly = -1;
        return 0;
    }
    return 1;
}

int32_t toskavel_present_upload(SDL_Texture* texture, const toskavel_shell_frame* frame, int32_t x, int32_t y,
                                int32_t w, int32_t h, uint32_t* texels) {
    // The request is clipped to the frame, with a negative w or h counting as 0. For example, x =
    // -10 and w = 50 on a 320-wide frame give x0 = 0 and x1 = 40.
    const int64_t x0 = std::max<int64_t>(x, 0);
    const int64_t y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + std::max(w, 0), frame->width);
    const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + std::max(h, 0), frame->height);
    // An empty rectangle returns 0 without building the table or touching the texture.
    if (x1 <= x0 || y1 <= y0) return 0;
    const uint32_t* table = texel_table(frame->palette);
    const SDL_Rect rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                        static_cast<int>(y1 - y0)};
    // Written straight into the texture's memory: the software renderer
    // hands out its own pixels, so nothing is copied a second time.
    void* locked = nullptr;
    int pitch = 0;
    // A successful lock is written in place and always returns 0.
    if (SDL_LockTexture(texture, &rect, &locked, &pitch) == 0) {
        convert_rows(frame, table, rect, static_cast<uint8_t*>(locked), pitch);
        SDL_UnlockTexture(texture);
        return 0;
    }
    // The fallback packs rows tightly at 4 bytes per texel, so texels must hold at least rect.w *
    // rect.h entries.
    const int texel_pitch = 4 * rect.w;
    convert_rows(frame, table, rect, reinterpret_cast<uint8_t*>(texels), texel_pitch);
    return SDL_UpdateTexture(texture, &rect, texels, texel_pitch);
}

void toskavel_present_clear_margins(SDL_Renderer* renderer, const toskavel_present* p, int32_t output_width,
                                    int32_t output_height) {
    // The draw colour stays set on the renderer for any later fill.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_Rect margins[4];
    const int count = margin_rects(p, output_width, output_height, margins);
    if (count < 0) {
        SDL_RenderClear(renderer);
    } else if (count > 0) {
        SDL_RenderFillRects(renderer, margins, count);
    }
}

void toskavel_present_frame(toskavel_shell* shell) {
    const toskavel_shell_frame* frame = shell->frame;
    // A nonzero result is an SDL failure, and the frame is then not presented at all.
    if (toskavel_present_upload(shell->texture, frame, 0, 0, frame->width, frame->height, shell->texels) != 0) return;
    int32_t ow = 0, oh = 0;
    toskavel_present_output_size(shell->window, shell->renderer, frame->width, frame->height, &ow, &oh);
    const toskavel_present p =
        toskavel_present_for_window(shell->window, shell->renderer, frame->width, frame->height, shell->scaling);
    toskavel_present_clear_margins(shell->renderer, &p, ow, oh);
    // The whole texture is copied (null source) into the placed rectangle.
    const SDL_Rect dst{p.offset_x, p.offset_y, p.scaled_width, p.scaled_height};
    SDL_RenderCopy(shell->renderer, shell->texture, nullptr, &dst);
    // When this returns 0, the present is skipped for this call.
    if (!toskavel_x11_read_events_before_present()) return;
    SDL_RenderPresent(shell->renderer);
}

void toskavel_pads_open() {
    // The subsystems are initialised only on the first call, or again after toskavel_pads_close
    // has reset the field to 0.
    if (!g_input.subsystems_started) {
        const uint32_t missing = kPadSubsystems & ~SDL_WasInit(kPadSubsystems);
        if (missing && SDL_InitSubSystem(missing) != 0) return;
        // Only the bits this code initialised are stored, so toskavel_pads_close quits nothing SDL
        // started elsewhere. A failed init returns early with the field still 0, so the next call
        // tries again.
        g_input.subsystems_started = missing ? missing : 0;
        // Remember that the pads tried, even when SDL already had both.
        g_input.subsystems_started |= 0x80000000u;
    }
    // Event delivery is re-enabled on every call, not only the first.
    SDL_GameControllerEventState(SDL_ENABLE);
    SDL_JoystickEventState(SDL_ENABLE);
    free_detached_slots();
    // Only the first TOSKAVEL_PAD_SLOTS device indices are examined.
    const int32_t count = std::min(SDL_NumJoysticks(), TOSKAVEL_PAD_SLOTS);
    for (int32_t device = 0; device < count; ++device) {
        if (device_open(device)) continue;
        const int32_t slot = free_slot();
        if (slot < 0) break;
        if (SDL_IsGameController(device)) {
            // A failed open leaves the slot null, so a later device can take it.
            g_input.controllers[slot] = SDL_GameControllerOpen(device);
        } else {
            g_input.joysticks[slot] = SDL_JoystickOpen(device);
        }
    }
}

void toskavel_pads_close() {
    for (int32_t i = 0; i < TOSKAVEL_PAD_SLOTS; ++i) {
        if (g_input.controllers[i]) SDL_GameControllerClose(g_input.controllers[i]);
        if (g_input.joysticks[i]) SDL_JoystickClose(g_input.joysticks[i]);
        g_input.controllers[i] = nullptr;
        g_input.joysticks[i] = nullptr;
    }
    // The mask drops the high marker bit, so only real subsystem flags are quit.
    const uint32_t started = g_input.subsystems_started & kPadSubsystems;
    if (started) SDL_QuitSubSystem(started);
    g_input.subsystems_started = 0;
}

int32_t toskavel_pads_nav_event(const SDL_Event* event, toskavel_nav* nav) {
    *nav = toskavel_nav{};
    switch (event->type) {
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_JOYDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    // Hot-plug events rescan the pads and return 0, since they are not navigation.
    case SDL_JOYDEVICEREMOVED: toskavel_pads_open(); return 0;
    case SDL_CONTROLLERBUTTONDOWN: return controller_button(event->cbutton.button, nav);
    case SDL_JOYHATMOTION:
        if (is_controller(event->jhat.which)) return 0;
        return joystick_hat(event->jhat.value, nav);
    case SDL_JOYBUTTONDOWN:
        if (is_controller(event->jbutton.which)) return 0;
        return joystick_button(event->jbutton.button, nav);
    default: return 0;
    }
}

int32_t toskavel_pads_stick_strongest(int32_t* x, int32_t* y) {
    // While a touch is recent, no stick is reported, so the pointer is not pushed.
    if (touch_recent()) return 0;
    // best starts at -1 so that any stick that counts beats it.
    int32_t best = -1, bx = 0, by = 0;
    for (int32_t i = 0; i < TOSKAVEL_PAD_SLOTS; ++i) {
        int32_t sx = 0, sy = 0;
        if (SDL_GameController* c = g_input.controllers[i]) {
            const int32_t lx = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
            const int32_t ly = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
            const int32_t rx = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
            const int32_t ry = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY);
            // For a controller, the right stick wins when it is further deflected; on a tie the
            // left stick is used.
            const bool right = magnitude(rx, ry) > magnitude(lx, ly);
            sx = right ? rx : lx;
            sy = right ? ry : ly;
        } else if (SDL_Joystick* j = g_input.joysticks[i]) {
            // Raw joysticks use axes 0 and 1 as their only stick.
            sx = SDL_JoystickGetAxis(j, 0);
            sy = SDL_JoystickGetAxis(j, 1);
        } else {
            continue;
        }
        // The comparison is strictly greater, so on a tie the earlier slot wins.
        if (counts(sx, sy) && magnitude(sx, sy) > best) {
            best = magnitude(sx, sy);
            bx = sx;
            by = sy;
        }
    }
    if (best < 0) return 0;
    if (x) *x = bx;
    if (y) *y = by;
    return 1;
}

int32_t toskavel_pads_stick_pointer(int32_t logical_width, int32_t logical_height) {
    int32_t ax = 0, ay = 0;
    if (!toskavel_pads_stick_strongest(&ax, &ay)) {
        // With no stick deflected, last_ms goes back to 0, which the pointer step reads as idle,
        // so the next deflection starts afresh.
        g_input.pointer.last_ms = 0;
        return 0;
    }
    // A tick of 0 would read as "idle"; the step clock starts at 1 instead.
    const uint32_t now = std::max<uint32_t>(SDL_GetTicks(), 1);
    return toskavel_stick_pointer_step(&g_input.pointer, ax, ay, now, logical_width, logical_height);
}

int32_t toskavel_key_repeated_answer(const SDL_KeyboardEvent* key) {
    // A first press (repeat 0) and a null key both give 0; only repeats of the four answering keys
    // give 1.
    if (key == nullptr || key->repeat == 0) return 0;
    switch (key->keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
    case SDLK_ESCAPE: return 1;
    default: return 0;
    }
}

int32_t toskavel_pointer_motion_accept(const SDL_Event* event) {
    // Touch-synthesised motion is rejected, as is any mouse motion during the quiet period after a
    // touch.
    if (event->type != SDL_MOUSEMOTION || event->motion.which == SDL_TOUCH_MOUSEID) return 0;
    if (touch_recent()) return 0;
    // Motion without a relative step is ignored.
    if (event->motion.xrel == 0 && event->motion.yrel == 0) return 0;
    // Once one motion has been accepted, every later one with a step passes.
    if (g_input.motion_seen) return 1;
    const bool late = !toskavel_tick_recent(SDL_GetTicks(), g_input.start_ms, kFirstMotionMs);
    const bool held = event->motion.state != 0;
    // A first motion whose position equals its step, such as (300, 200) with rel (300, 200), is
    // refused unless it comes late or with a button held.
    const bool moved = event->motion.x != event->motion.xrel || event->motion.y != event->motion.yrel;
    if (!(late || held || moved)) return 0;
    g_input.motion_seen = 1;
    return 1;
}

void toskavel_pointer_show_at(int32_t x, int32_t y) {
    toskavel_stick_pointer& p = toskavel_shell_input_state()->pointer;
    // The float and integer positions are set together so both agree on the new point.
    p.fx = static_cast<float>(x);
    p.fy = static_cast<float>(y);
    p.x = x;
    p.y = y;
    p.visible = 1;
}

int32_t toskavel_touch_accept(uint32_t now, uint32_t guard_ms) {
    toskavel_shell_input* in = toskavel_shell_input_state();
    // The pointer is hidden even when this touch is then refused.
    in->pointer.visible = 0;
    // For example, with guard 300, last touch 1000 and now 1200, the touch is refused.
    // last_touch_ms stays 1000, so the guard runs from the last accepted touch.
    if (in->last_touch_ms != 0 && toskavel_tick_recent(now, in->last_touch_ms, guard_ms)) return 0;
    // 0 means "no touch yet"; a touch at tick 0 is kept as tick 1.
    in->last_touch_ms = std::max<uint32_t>(now, 1);
    return 1;
}
