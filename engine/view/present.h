// The shell's services that need no SDL: the logical frame everything draws
// into, the presentation transform that fits it into a window and maps
// window points back to logical pixels, the nearest palette colour, the test
// image, the two-path image loader and the stick-pointer arithmetic. The SDL
// side (texture upload, controllers, events) is engine/sdl/shell_services.
//
// Every window-to-frame mapping of the engine (drawing, pointer, mouse,
// touch, the walk's presents) goes through one `toskavel_present`, so a point
// on the screen and the pixel drawn there always agree.
#pragma once

#include <cstdint>

#include "engine/start/preset.h"
#include "lib/formats/indexed_image.h"

struct toskavel_vfs;

// The logical frame the whole program draws into: width × height palette
// indices, row-major, pitch = width, and the screen palette.
struct toskavel_shell_frame {
    int32_t width;
    int32_t height;
    uint8_t* pixels;
    uint8_t palette[768];
};

struct toskavel_present_params {
    int32_t logical_width;
    int32_t logical_height;
    int32_t output_width;
    int32_t output_height;
    toskavel_scaling scaling;
    int32_t rotation;  // quarter turns clockwise, 0..3
};

// The fitted transform; the logical size is kept as given (not swapped).
struct toskavel_present {
    int32_t logical_width;
    int32_t logical_height;
    int32_t rotation;
    double scale;
    int32_t offset_x;
    int32_t offset_y;
    int32_t scaled_width;
    int32_t scaled_height;
};

void toskavel_present_fit(const toskavel_present_params* params, toskavel_present* out);
// Output pixel → logical pixel, always clamped into the frame; 1 when the
// point lies inside the scaled image.
int32_t toskavel_present_to_logical(const toskavel_present* p, int32_t x, int32_t y, int32_t* lx, int32_t* ly);
// Logical pixel → the output pixel at its centre.
void toskavel_present_to_window(const toskavel_present* p, int32_t lx, int32_t ly, int32_t* x, int32_t* y);
// Window point → renderer-output pixel for a window of ww × wh whose
// renderer output is ow × oh (high-density displays differ).
void toskavel_present_scale_window_point(int32_t ww, int32_t wh, int32_t ow, int32_t oh, int32_t* x, int32_t* y);

// Nearest palette index by squared RGB distance, first on ties; entries
// other than 0 that are chroma keys (magenta or green) are never chosen.
uint8_t toskavel_palette_nearest(const uint8_t palette[768], uint8_t r, uint8_t g, uint8_t b);

// Reads `path` through the index, or `fallback` when the path is null or
// cannot be read, and decodes it as PCX (a decoding failure does not try the
// fallback). 1 when an image was decoded; `out` is cleared first and owns
// its pixels afterwards (toskavel_pcx_free). 0 for a null index.
int32_t toskavel_load_pcx_pair(const toskavel_vfs* index, const char* path, const char* fallback,
                               toskavel_indexed_image* out);

// Sets the pixels of columns x..x+w-1 and rows y..y+h-1 inside the frame.
void toskavel_frame_fill_rect(toskavel_shell_frame* frame, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t index);
// The test palette (entry i = i, 255 - i, 2i mod 256) and pattern
// ((y >> 4) XOR (x >> 4)).
void toskavel_test_image_fill(toskavel_shell_frame* frame);

// Sticks deflect from -32768 to 32767; beyond ±8500 they count.
constexpr int32_t TOSKAVEL_STICK_DEAD_ZONE = 8500;
// The virtual pointer moved by a stick: position in logical pixels, the
// shown flag and the time of the last step (0 while the stick was idle).
struct toskavel_stick_pointer {
    float fx;
    float fy;
    int32_t x;
    int32_t y;
    uint32_t visible;
    uint32_t last_ms;
};
// 1 when `stamp` lies less than `span` ms before `now` on the wrapping
// millisecond clock, or after it: a stamp taken "in the future" (a clock
// read at 0 and nudged to 1, or an earlier read of a later clock) is as
// recent as one taken now, never 49 days old. Stamps further than 2^31 ms
// apart read as in the future.
int32_t toskavel_tick_recent(uint32_t now, uint32_t stamp, uint32_t span);

// One step of the pointer for a stick at (ax, ay) at time `now_ms` in a frame
// of width × height; 1 when it moved. A stick inside the dead zone on both
// axes idles the pointer.
int32_t toskavel_stick_pointer_step(toskavel_stick_pointer* pointer, int32_t ax, int32_t ay, uint32_t now_ms,
                                    int32_t width, int32_t height);
