// The window's per-frame costs on SDL's dummy video driver with the
// software renderer: the palette-to-texel conversion and texture upload of
// the whole 640 x 480 frame against one rectangle (a 48 x 48 tile, what a
// pointer move or a HUD change dirties), each beside a plain 256-entry table
// loop into the locked texture, memcpy of a 32-bit frame into it (the floor)
// and the upload as first written (a texel built from the palette's bytes
// per pixel, through a buffer and SDL_UpdateTexture); the present beside
// the one that cleared the whole window first; and one scroll step of the
// game as the main loop does it from the key press to the present: the step
// through the event rules, the scroll, the map and HUD render of the
// sample's Vale with its art, the upload and the present.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_fixture.h"
#include "bench/bench_ratio.h"
#include "engine/sdl/view/shell_internal.h"

namespace {

namespace fs = std::filesystem;

const fs::path& root() {
    static const fs::path sample = toskavel_bench::data_root("shell-bench", nullptr) / "sample";
    return sample;
}

// A window, renderer and texture as the run makes them.
struct Screen {
    std::unique_ptr<toskavel_shell_run> run = std::make_unique<toskavel_shell_run>();
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480);
    std::vector<uint32_t> texels = std::vector<uint32_t>(640 * 480);
    explicit Screen(int w = 1280, int h = 960) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) std::abort();
        toskavel_shell& s = run->shell;
        s.window = SDL_CreateWindow("bench", 0, 0, w, h, SDL_WINDOW_HIDDEN);
        s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
        s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
        if (!s.texture) std::abort();
        run->frame = toskavel_shell_frame{640, 480, pixels.data(), {}};
        for (int i = 0; i < 640 * 480; ++i) pixels[i] = static_cast<uint8_t>(i * 7);
        for (int i = 0; i < 768; ++i) run->frame.palette[i] = static_cast<uint8_t>(i);
        s.frame = &run->frame;
        s.texels = texels.data();
        toskavel_shell_refit(run.get());
    }
    // The session handed to run->fs outlives the screen.
    ~Screen() {
        if (run->fs) toskavel_shell_art_free(run.get());
        SDL_DestroyTexture(run->shell.texture);
        SDL_DestroyRenderer(run->shell.renderer);
        SDL_DestroyWindow(run->shell.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

void upload(benchmark::State& state, SDL_Rect r) {
    Screen s;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            toskavel_present_upload(s.run->shell.texture, &s.run->frame, r.x, r.y, r.w, r.h, s.texels.data()));
    state.SetItemsProcessed(state.iterations() * r.w * r.h);
}

void BM_UploadFullFrame(benchmark::State& state) { upload(state, {0, 0, 640, 480}); }
BENCHMARK(BM_UploadFullFrame)->Unit(benchmark::kMicrosecond);

void BM_UploadOneTile(benchmark::State& state) { upload(state, {200, 150, 48, 48}); }
BENCHMARK(BM_UploadOneTile)->Unit(benchmark::kMicrosecond);

// The references of an upload of the rectangle (x, y, w, h) of the frame.
struct UploadReferences {
    Screen& s;
    SDL_Rect rect;
    uint32_t table[256];
    std::vector<uint32_t> frame32;

    UploadReferences(Screen& screen, SDL_Rect r) : s(screen), rect(r), frame32(640 * 480) {
        const uint8_t* pal = s.run->frame.palette;
        for (int i = 0; i < 256; ++i)
            table[i] = 0xFF000000u | uint32_t{pal[3 * i + 2]} << 16 | uint32_t{pal[3 * i + 1]} << 8 | pal[3 * i];
        for (size_t i = 0; i < frame32.size(); ++i) frame32[i] = table[s.pixels[i]];
    }
    // The plain loop: each index through a ready table into the locked texture.
    void table_loop() {
        void* p = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(s.run->shell.texture, &rect, &p, &pitch) != 0) std::abort();
        const uint32_t* t = table;
        const int w = rect.w, h = rect.h;
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = s.pixels.data() + (rect.y + y) * 640 + rect.x;
            auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(p) + y * pitch);
            for (int x = 0; x < w; ++x) dst[x] = t[src[x]];
        }
        SDL_UnlockTexture(s.run->shell.texture);
    }
    // The floor: the texels already made, copied into the locked texture.
    void memcpy_floor() {
        void* p = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(s.run->shell.texture, &rect, &p, &pitch) != 0) std::abort();
        for (int y = 0; y < rect.h; ++y)
            std::memcpy(static_cast<uint8_t*>(p) + y * pitch, frame32.data() + (rect.y + y) * 640 + rect.x,
                        4 * static_cast<size_t>(rect.w));
        SDL_UnlockTexture(s.run->shell.texture);
    }
    // The upload as first written: a texel built per pixel from the
    // palette's bytes into a buffer, then SDL_UpdateTexture.
    void per_pixel_first() {
        const toskavel_shell_frame& f = s.run->frame;
        uint32_t* out = s.texels.data();
        for (int y = 0; y < rect.h; ++y) {
            const uint8_t* src = f.pixels + (rect.y + y) * f.width + rect.x;
            for (int x = 0; x < rect.w; ++x) {
                const uint8_t* rgb = f.palette + 3 * src[x];
                *out++ = 0xFF000000u | uint32_t{rgb[2]} << 16 | uint32_t{rgb[1]} << 8 | rgb[0];
            }
        }
        SDL_UpdateTexture(s.run->shell.texture, &rect, s.texels.data(), 4 * rect.w);
    }
};

void upload_vs_references(benchmark::State& state, SDL_Rect rect) {
    Screen s;
    UploadReferences ref(s, rect);
    toskavel_bench::compare(state,
                            {"upload",
                             [&] {
                                 toskavel_present_upload(s.run->shell.texture, &s.run->frame, rect.x, rect.y, rect.w,
                                                         rect.h, s.texels.data());
                             }},
                            {{"table_loop", [&] { ref.table_loop(); }},
                             {"memcpy", [&] { ref.memcpy_floor(); }},
                             {"per_pixel_first", [&] { ref.per_pixel_first(); }}});
}

void BM_UploadFullFrameVsReferences(benchmark::State& state) { upload_vs_references(state, {0, 0, 640, 480}); }
BENCHMARK(BM_UploadFullFrameVsReferences)->Unit(benchmark::kMicrosecond);

void BM_UploadOneTileVsReferences(benchmark::State& state) { upload_vs_references(state, {200, 150, 48, 48}); }
BENCHMARK(BM_UploadOneTileVsReferences)->Unit(benchmark::kMicrosecond);

// The present of an uploaded frame: margins cleared, copy, present; beside
// the same with the whole window cleared first. Window 1280 x 960 (the
// picture covers it) and 1000 x 700 (margins left and right).
void BM_PresentVsWholeClear(benchmark::State& state) {
    Screen s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    toskavel_shell_run* run = s.run.get();
    toskavel_present_upload(run->shell.texture, &run->frame, 0, 0, 640, 480, s.texels.data());
    SDL_Renderer* renderer = run->shell.renderer;
    const toskavel_present& p = run->present;
    const SDL_Rect dst{p.offset_x, p.offset_y, p.scaled_width, p.scaled_height};
    toskavel_bench::compare(state,
                            {"present",
                             [&] {
                                 toskavel_present_clear_margins(renderer, &p, run->output_w, run->output_h);
                                 SDL_RenderCopy(renderer, run->shell.texture, nullptr, &dst);
                                 SDL_RenderPresent(renderer);
                             }},
                            {{"whole_clear", [&] {
                                  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
                                  SDL_RenderClear(renderer);
                                  SDL_RenderCopy(renderer, run->shell.texture, nullptr, &dst);
                                  SDL_RenderPresent(renderer);
                              }}});
}
BENCHMARK(BM_PresentVsWholeClear)->Args({1280, 960})->Args({1000, 700})->Unit(benchmark::kMicrosecond);

// The game as the run lays it out, the view scrolled one tile right or back
// left per step by a right or left arrow the stack cannot follow.
void BM_ScrollStepToPresent(benchmark::State& state) {
    toskavel_frontend_opts o{};
    o.seed = 1;
    o.start_gold = 100;
    o.ai_mask = 0x1C;
    o.ai_mask_given = 1;
    const toskavel_bench::OpenSession session(root() / "Scenario/Vale", root(), o);
    Screen s;
    toskavel_shell_run* run = s.run.get();
    run->fs = session.fs.get();
    run->config.session = session.fs.get();
    std::snprintf(run->scenario_dir, sizeof run->scenario_dir, "%s", session.scn.c_str());
    toskavel_shell_art_load(run);
    toskavel_shell_layout(run, SDL_GetTicks());
    toskavel_redraw_region all{};
    all.full = 1;
    toskavel_shell_present(run, &all);
    int32_t direction = 1;
    uint64_t steps = 0;
    for (auto _ : state) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = direction > 0 ? SDLK_RIGHT : SDLK_LEFT;
        toskavel_shell_gate g{0, 0, 0};
        toskavel_shell_command cmd;
        toskavel_shell_event_rule(run, &e, &g, SDL_GetTicks(), &cmd);
        // No stack is selected, so the step leaves the view to scroll.
        toskavel_frontend_session_scroll(run->fs, 48 * direction, 0);
        toskavel_redraw_mark_all(&run->redraw);
        toskavel_redraw_wake(&run->redraw);
        toskavel_redraw_region region{};
        toskavel_redraw_take_region(&run->redraw, &region);
        toskavel_shell_present(run, &region);
        if (++steps % 4 == 0) direction = -direction;
    }
}
BENCHMARK(BM_ScrollStepToPresent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
