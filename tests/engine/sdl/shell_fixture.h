// The menus' and the setup screen's tests on SDL's dummy video driver: a
// hidden window with the renderer, streaming texture and 8-bit frame a
// shell draws through, and the events a person makes, pushed into SDL's
// queue for the loop under test.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/sdl/view/shell_services.h"

namespace toskavel_test {

struct ShellWindow {
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> texels;
    toskavel_shell_frame frame;
    toskavel_shell shell{};
    explicit ShellWindow(int w = 640, int h = 480)
        : window(SDL_CreateWindow("toskavel", 0, 0, w, h, SDL_WINDOW_HIDDEN)),
          renderer(SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)),
          texture(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, w, h)),
          pixels(size_t(w) * size_t(h)),
          texels(size_t(w) * size_t(h)),
          frame{w, h, nullptr, {}} {
        frame.pixels = pixels.data();
        shell = toskavel_shell{window, renderer, texture, &frame, texels.data(), TOSKAVEL_SCALING_NEAREST};
    }
    ~ShellWindow() {
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
    }
    ShellWindow(const ShellWindow&) = delete;
    ShellWindow& operator=(const ShellWindow&) = delete;
    // The RGB of the frame pixel at (x, y) as 0xRRGGBB.
    uint32_t rgb(int x, int y) const {
        const uint8_t* p = frame.palette + 3 * pixels[size_t(y) * size_t(frame.width) + size_t(x)];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

inline void key(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
}

// A left click at window point (x, y); `which` SDL_TOUCH_MOUSEID for the
// click SDL makes of a touch.
inline void click(int32_t x, int32_t y, uint32_t which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.which = which;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

// A finger down on the centre of pixel (x, y) of a 640 x 480 window.
inline void finger(int32_t x, int32_t y) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.x = (static_cast<float>(x) + 0.5f) / 640.0f;
    e.tfinger.y = (static_cast<float>(y) + 0.5f) / 480.0f;
    SDL_PushEvent(&e);
}

inline void pad_button(SDL_JoystickID which, uint8_t button) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = which;
    e.cbutton.button = button;
    e.cbutton.state = SDL_PRESSED;
    SDL_PushEvent(&e);
}

inline void device_event(uint32_t type, int32_t which) {
    SDL_Event e{};
    e.type = type;
    e.cdevice.which = which;
    SDL_PushEvent(&e);
}

}  // namespace toskavel_test
