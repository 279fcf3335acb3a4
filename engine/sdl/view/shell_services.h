// The shell's SDL services shared by the main loop, the game view, the movie
// prelude, the menus and the setup screen: the texture upload of dirty
// rectangles through the palette, the whole-frame present, window and touch
// points mapped to logical pixels, the game controllers the shell opens with
// SDL's built-in mappings, their navigation flags, the stick-driven pointer,
// the judgement of mouse motion and of a held key's repeats. Main thread
// only.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "engine/view/present.h"
#include "lib/formats/indexed_image.h"

constexpr int32_t TOSKAVEL_PAD_SLOTS = 8;

// What the present functions draw with; the shell owns every member.
struct toskavel_shell {
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;  // ABGR8888, streaming, logical size
    toskavel_shell_frame* frame;
    uint32_t* texels;  // room for width × height texels
    toskavel_scaling scaling;
};

// The shell's input state, one for the process.
struct toskavel_shell_input {
    uint32_t last_touch_ms;  // tick of the last finger event or synthetic click; 0 = none
    uint32_t motion_seen;    // 1 once the first mouse motion has been judged
    uint32_t start_ms;       // tick when the window was created
    SDL_GameController* controllers[TOSKAVEL_PAD_SLOTS];
    SDL_Joystick* joysticks[TOSKAVEL_PAD_SLOTS];
    toskavel_stick_pointer pointer;         // starts at (320, 240)
    toskavel_indexed_image pointer_sprite;  // the cursors sheet of the menus
    uint32_t subsystems_started;            // the SDL subsystems the pads opened
};
toskavel_shell_input* toskavel_shell_input_state();

// The renderer's output size: the window's on failure, the logical side for
// any side that is not positive.
void toskavel_present_output_size(SDL_Window* window, SDL_Renderer* renderer, int32_t logical_width,
                                  int32_t logical_height, int32_t* width, int32_t* height);
// The transform the frame is presented with in this window.
toskavel_present toskavel_present_for_window(SDL_Window* window, SDL_Renderer* renderer, int32_t logical_width,
                                             int32_t logical_height, toskavel_scaling scaling);
void toskavel_present_window_to_output(SDL_Window* window, int32_t output_width, int32_t output_height, int32_t* x,
                                       int32_t* y);
// A window point (or a finger at fx, fy in 0..1 of the window) to a logical
// pixel under the window's transform; -1, -1 and 0 when outside the image.
int32_t toskavel_present_window_to_logical(SDL_Window* window, SDL_Renderer* renderer, int32_t logical_width,
                                           int32_t logical_height, toskavel_scaling scaling, int32_t x, int32_t y,
                                           int32_t* lx, int32_t* ly);
int32_t toskavel_present_touch_to_logical(SDL_Window* window, SDL_Renderer* renderer, int32_t logical_width,
                                          int32_t logical_height, toskavel_scaling scaling, int32_t* lx, int32_t* ly,
                                          float fx, float fy);

// Converts the rectangle (clipped to the frame) through the palette into
// that part of the texture, written in place through SDL_LockTexture; only
// when the texture cannot be locked does it go through `texels` and
// SDL_UpdateTexture. SDL's result (0 on success, and 0 for an empty
// rectangle).
int32_t toskavel_present_upload(SDL_Texture* texture, const toskavel_shell_frame* frame, int32_t x, int32_t y,
                                int32_t w, int32_t h, uint32_t* texels);
// Fills with black what the picture placed by `p` leaves uncovered of an
// output of output_width x output_height, and nothing under the picture:
// the copy that follows overwrites it. Margins are filled at every present,
// since a renderer's back buffer keeps nothing from one present to the next.
void toskavel_present_clear_margins(SDL_Renderer* renderer, const toskavel_present* p, int32_t output_width,
                                    int32_t output_height);
// Uploads the whole frame and presents it centred on black.
void toskavel_present_frame(toskavel_shell* shell);

// Opens every attached device (up to 8) as a game controller when SDL has a
// mapping for it, else as a joystick, into free slots; first frees the slots
// of devices no longer attached, so a re-plugged controller works again.
void toskavel_pads_open();
// Closes every handle and quits the subsystems the pads started.
void toskavel_pads_close();

struct toskavel_nav {
    int32_t dx, dy;
    int32_t confirm, back, x_button, y_button, start, select, left_shoulder, right_shoulder;
};
// The navigation flags of one event (all cleared first); 1 when the event
// was a navigation event. Device arrivals and removals reopen the pads.
int32_t toskavel_pads_nav_event(const SDL_Event* event, toskavel_nav* nav);
// The most deflected stick beyond the dead zone; 1 when any counts.
int32_t toskavel_pads_stick_strongest(int32_t* x, int32_t* y);
// Moves the virtual pointer by the strongest stick; 1 when it moved.
int32_t toskavel_pads_stick_pointer(int32_t logical_width, int32_t logical_height);
// 1 when a mouse motion should move the pointer.
int32_t toskavel_pointer_motion_accept(const SDL_Event* event);
// A held key reaches the program as a stream of presses (the X server's
// auto-repeat), each after the first marked as a repeat. The keys that
// answer a screen (Return, keypad Enter, Space, Escape) act once a press:
// their repeats would confirm, go back, end a turn or quit again, on
// whatever the first press brought up. 1 for such a repeat, which the game,
// the menus and the setup screen drop.
int32_t toskavel_key_repeated_answer(const SDL_KeyboardEvent* key);
// Puts the shared pointer at a logical point and shows it.
void toskavel_pointer_show_at(int32_t x, int32_t y);
// The menus' and the setup screen's touch rule: a touch hides the pointer,
// and one within `guard_ms` of the last is the same tap seen twice (0).
int32_t toskavel_touch_accept(uint32_t now, uint32_t guard_ms);
