// The least an SDL program does to show one frame of the game's size: the
// same window, renderer choice and streaming texture as the game, one frame
// written into the texture, cleared, copied and presented once. The
// reference for first_frame_game (bench/first_frame.sh).
#include <SDL.h>

#include <cstdint>
#include <cstdlib>

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("toskavel", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 960,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return 1;
    SDL_Renderer* renderer = nullptr;
    const char* wanted = std::getenv("SDL_RENDER_DRIVER");
    if (wanted && *wanted) {
        renderer = SDL_CreateRenderer(window, -1, 0);
    } else {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer) {
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        }
    }
    if (!renderer) return 1;
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
    if (!texture) return 1;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
        for (int y = 0; y < 480; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
            for (int x = 0; x < 640; ++x) row[x] = 0xFF000000u | static_cast<uint32_t>(x ^ y);
        }
        SDL_UnlockTexture(texture);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
