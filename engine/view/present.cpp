/*
 * Maps points between a fixed logical frame and the output window. `toskavel_present_fit` picks
 * one uniform scale for the frame, whole-numbered on request and turned by a quarter-turn
 * rotation, and centres it. The two conversions then use that result to move points both ways,
 * rounding at pixel centres. Around them sit helpers for the shell: rescaling a window point to
 * output pixels, finding the nearest palette colour, loading a PCX with a fallback path, filling
 * rectangles, drawing a test pattern, comparing wrapping ticks and moving a stick-driven pointer
 * whose speed grows with deflection.
 */
#include "engine/view/present.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lib/draw/fb.h"
#include "lib/formats/pcx.h"
#include "lib/formats/vfs.h"

namespace {

// One axis of the output → logical mapping: the pixel centre of dx in a
// scaled extent s of a logical extent n.
int64_t axis_to_logical(int64_t d, int64_t s, int64_t n) {
    // Maps output pixel d to the logical pixel holding its centre, floor((d + 0.5) * n / s): with
    // s = 1280, n = 640, d = 3 this is 4480 / 2560 = 1. Negative d gives 0, and without valid
    // extents pixels map one to one.
    int64_t u = 0;
    if (s > 0 && n > 0) {
        u = d >= 0 ? (2 * d * n + n) / (2 * s) : 0;
    } else {
        u = d >= 0 ? d : 0;
    }
    return std::min<int64_t>(u, n - 1);
}

int64_t axis_to_window(int64_t c, int64_t offset, int64_t s, int64_t n) {
    // The inverse: the output pixel under the centre of logical pixel c, e.g. c = 1, s = 1280, n =
    // 640 gives 3 * 1280 / 1280 = 3 plus the offset.
    if (s > 0 && n > 0) return offset + (2 * c + 1) * s / (2 * n);
    return offset + c;
}

int32_t clamp_to(int64_t v, int64_t low, int64_t high) {
    // The upper bound is raised to low when high < low, so a range such as 0..W-1 with W = 0
    // yields low.
    return static_cast<int32_t>(std::clamp(v, low, std::max(low, high)));
}

// A stick axis beyond the dead zone as -1..1.
float stick_value(int32_t a) {
    if (a > TOSKAVEL_STICK_DEAD_ZONE) return static_cast<float>(a - TOSKAVEL_STICK_DEAD_ZONE) / 24267.0f;
    if (a < -TOSKAVEL_STICK_DEAD_ZONE) return static_cast<float>(a + TOSKAVEL_STICK_DEAD_ZONE) / 24267.0f;
    return 0.0f;
}

// Keeps a position in 0..extent-1; with no extent only the lower bound holds.
float clamp_axis(float v, int32_t extent) {
    if (v < 0.0f) v = 0.0f;
    if (extent > 0 && v >= static_cast<float>(extent)) v = static_cast<float>(extent - 1);
    return v;
}

}  // namespace

void toskavel_present_fit(const toskavel_present_params* params, toskavel_present* out) {
    // Rotations 1 and 3 swap width and height before fitting.
    const bool quarter = params->rotation == 1 || params->rotation == 3;
    const int64_t w = quarter ? params->logical_height : params->logical_width;
    const int64_t h = quarter ? params->logical_width : params->logical_height;
    const int64_t ow = params->output_width;
    const int64_t oh = params->output_height;
    double scale = 1.0;
    if (w > 0 && h > 0 && ow > 0 && oh > 0) {
        scale = std::min(static_cast<double>(ow) / static_cast<double>(w),
                         static_cast<double>(oh) / static_cast<double>(h));
        // Catches a NaN or zero ratio; sizes that are not positive keep the scale at 1.0.
        if (!(scale > 0.0)) scale = 1.0;
    }
    // Example: 320 x 200 into 1920 x 1080 gives min(6, 5.4) = 5.4; integer scaling drops it to 5,
    // so the frame is 1600 x 1000 at offset (160, 40). A scale under 1 is raised to 1, and the
    // frame then outgrows the output with negative offsets.
    if (params->scaling == TOSKAVEL_SCALING_INTEGER) {
        scale = static_cast<double>(static_cast<int64_t>(scale));
        if (scale < 1.0) scale = 1.0;
    }
    out->logical_width = params->logical_width;
    out->logical_height = params->logical_height;
    out->rotation = params->rotation;
    out->scale = scale;
    const int64_t sw = static_cast<int64_t>(scale * static_cast<double>(w));
    const int64_t sh = static_cast<int64_t>(scale * static_cast<double>(h));
    out->scaled_width = clamp_to(sw, INT32_MIN, INT32_MAX);
    out->scaled_height = clamp_to(sh, INT32_MIN, INT32_MAX);
    out->offset_x = clamp_to((ow - sw) / 2, INT32_MIN, INT32_MAX);
    out->offset_y = clamp_to((oh - sh) / 2, INT32_MIN, INT32_MAX);
}

int32_t toskavel_present_to_logical(const toskavel_present* p, int32_t x, int32_t y, int32_t* lx, int32_t* ly) {
    const int64_t dx = static_cast<int64_t>(x) - p->offset_x;
    const int64_t dy = static_cast<int64_t>(y) - p->offset_y;
    // The flag tells whether the point lay on the frame; the returned coordinates are clamped onto
    // it either way.
    const bool inside = dx >= 0 && dx < p->scaled_width && dy >= 0 && dy < p->scaled_height;
    const bool quarter = p->rotation == 1 || p->rotation == 3;
    const int64_t W = p->logical_width;
    const int64_t H = p->logical_height;
    const int64_t u = axis_to_logical(dx, p->scaled_width, quarter ? H : W);
    const int64_t v = axis_to_logical(dy, p->scaled_height, quarter ? W : H);
    int64_t rx = u;
    int64_t ry = v;
    switch (p->rotation) {
    // Undoes the rotation in logical space; rotations 1 and 3 exchange the axes, 2 mirrors both.
    case 1: rx = v, ry = H - 1 - u; break;
    case 2: rx = W - 1 - u, ry = H - 1 - v; break;
    case 3: rx = W - 1 - v, ry = u; break;
    default: break;
    }
    *lx = clamp_to(rx, 0, W - 1);
    *ly = clamp_to(ry, 0, H - 1);
    return inside ? 1 : 0;
}

void toskavel_present_to_window(const toskavel_present* p, int32_t lx, int32_t ly, int32_t* x, int32_t* y) {
    const int64_t W = p->logical_width;
    const int64_t H = p->logical_height;
    int64_t cx = lx;
    int64_t cy = ly;
    switch (p->rotation) {
    // The same rotations applied forward, so to_window inverts to_logical up to rounding.
    case 1: cx = H - 1 - ly, cy = lx; break;
    case 2: cx = W - 1 - lx, cy = H - 1 - ly; break;
    case 3: cx = ly, cy = W - 1 - lx; break;
    default: break;
    }
    const bool quarter = p->rotation == 1 || p->rotation == 3;
    *x = clamp_to(axis_to_window(cx, p->offset_x, p->scaled_width, quarter ? H : W), INT32_MIN, INT32_MAX);
    *y = clamp_to(axis_to_window(cy, p->offset_y, p->scaled_height, quarter ? W : H), INT32_MIN, INT32_MAX);
}

void toskavel_present_scale_window_point(int32_t ww, int32_t wh, int32_t ow, int32_t oh, int32_t* x, int32_t* y) {
    // Scales a point from window units to output pixels when the two sizes differ; a window 800
    // wide against 1600 output pixels doubles x. Sizes that are not positive leave the point
    // unchanged.
    if (ww <= 0 || wh <= 0 || ow <= 0 || oh <= 0 || (ww == ow && wh == oh)) return;
    *x = clamp_to(static_cast<int64_t>(*x) * ow / ww, INT32_MIN, INT32_MAX);
    *y = clamp_to(static_cast<int64_t>(*y) * oh / wh, INT32_MIN, INT32_MAX);
}

uint8_t toskavel_palette_nearest(const uint8_t palette[768], uint8_t r, uint8_t g, uint8_t b) {
    return hud_nearest_rgb(palette, r, g, b, 0);
}

int32_t toskavel_load_pcx_pair(const toskavel_vfs* index, const char* path, const char* fallback,
                               toskavel_indexed_image* out) {
    *out = toskavel_indexed_image{};
    if (!index) return 0;
    uint8_t* bytes = nullptr;
    size_t size = 0;
    // The fallback path is tried only when the main one is absent or cannot be read.
    bool read = path && toskavel_vfs_read_file(index, path, &bytes, &size) == TOSKAVEL_OK;
    if (!read && fallback) read = toskavel_vfs_read_file(index, fallback, &bytes, &size) == TOSKAVEL_OK;
    if (!read) return 0;
    const toskavel_status status = toskavel_pcx_decode(bytes, size, out);
    // The read buffer is released before the status is checked, so it is freed on both outcomes.
    std::free(bytes);
    if (status != TOSKAVEL_OK) {
        *out = toskavel_indexed_image{};
        return 0;
    }
    return 1;
}

void toskavel_frame_fill_rect(toskavel_shell_frame* frame, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t index) {
    if (!frame) return;
    const toskavel_fb fb{frame->pixels, frame->width, frame->height, 0};
    hud_fb_fill(&fb, x, y, w, h, index);
}

void toskavel_test_image_fill(toskavel_shell_frame* frame) {
    if (!frame) return;
    // The palette has red rising, green falling, and blue rising twice as fast and wrapping.
    for (int32_t i = 0; i < 256; ++i) {
        frame->palette[3 * i] = static_cast<uint8_t>(i);
        frame->palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
        frame->palette[3 * i + 2] = static_cast<uint8_t>((2 * i) % 256);
    }
    if (!frame->pixels) return;
    for (int32_t y = 0; y < frame->height; ++y)
        for (int32_t x = 0; x < frame->width; ++x)
            frame->pixels[static_cast<int64_t>(y) * frame->width + x] =
                static_cast<uint8_t>(((y >> 4) ^ (x >> 4)) % 256);
}

int32_t toskavel_tick_recent(uint32_t now, uint32_t stamp, uint32_t span) {
    // The unsigned difference read as signed survives wrap: stamp 0xFFFFFFF0 and now 0x10 give 32.
    // A stamp ahead of now gives a negative span and counts as recent.
    const auto since = static_cast<int64_t>(static_cast<int32_t>(now - stamp));
    return since < static_cast<int64_t>(span) ? 1 : 0;
}

int32_t toskavel_stick_pointer_step(toskavel_stick_pointer* pointer, int32_t ax, int32_t ay, uint32_t now_ms,
                                    int32_t width, int32_t height) {
    const float vx = stick_value(ax);
    const float vy = stick_value(ay);
    // A centred stick resets the timer, so the next push starts with the default 16 ms step.
    if (vx == 0.0f && vy == 0.0f) {
        pointer->last_ms = 0;
        return 0;
    }
    uint32_t dt = 16;
    if (pointer->last_ms != 0) {
        // Calls under 8 ms apart are skipped; longer gaps are capped at 50 ms, so a stall makes no
        // jump.
        if (toskavel_tick_recent(now_ms, pointer->last_ms, 8)) return 0;
        dt = now_ms - pointer->last_ms;  // the tick may wrap
        dt = std::min<uint32_t>(dt, 50);
    }
    pointer->last_ms = now_ms;
    // A hidden pointer restarts from its integer position.
    if (!pointer->visible) {
        pointer->fx = static_cast<float>(pointer->x);
        pointer->fy = static_cast<float>(pointer->y);
    }
    const float seconds = static_cast<float>(dt) / 1000.0f;
    // Speed is 75 + 285|v| pixels per second in the stick's direction; at full tilt that is 360,
    // so a 16 ms step moves about 5.8 pixels.
    pointer->fx = clamp_axis(pointer->fx + (75.0f + 285.0f * std::abs(vx)) * vx * seconds, width);
    pointer->fy = clamp_axis(pointer->fy + (75.0f + 285.0f * std::abs(vy)) * vy * seconds, height);
    // Fractions stay in fx and fy, so slow moves add up over steps.
    pointer->x = static_cast<int32_t>(pointer->fx);
    pointer->y = static_cast<int32_t>(pointer->fy);
    pointer->visible = 1;
    return 1;
}
