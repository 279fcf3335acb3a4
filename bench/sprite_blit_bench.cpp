// 512 keyed 48 x 48 sprite blits into a 640 x 480 8-bit frame, as the HUD
// draws the stacks: cells of the sample's infantry sheet at every facing and
// walk frame (each a cell whose runs were found at load), over the map
// area, through a recolour table. Measured beside
// SDL's own colour-key blit (SDL_BlitSurface with SDL_SetColorKey on 8-bit
// surfaces of the same sheet and frame) and beside the per-pixel keyed blit
// the runs replace; the two library blits are checked to give the same frame
// first. Also 512 of the 17 x 17 flag discs.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_ratio.h"
#include "lib/draw/fb.h"
#include "lib/formats/pcx.h"
#include "tests/sample/sample_root.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

const fs::path& root() {
    static const fs::path r = [] {
        char tmpl[] = "/tmp/toskavel-sprite-bench-XXXXXX";
        const char* dir = mkdtemp(tmpl);
        if (dir == nullptr) std::abort();
        toskavel_test::write_sample_root(fs::path(dir) / "sample", fs::path(dir) / "MANIFEST");
        return fs::path(dir) / "sample";
    }();
    return r;
}

struct Sheet {
    toskavel_indexed_image img{};
    uint8_t lut[256], key[256];
    std::unique_ptr<toskavel_fb_run_store> store = std::make_unique<toskavel_fb_run_store>();
    toskavel_fb_sheet_runs runs{};
    SDL_Surface* surface = nullptr;

    Sheet(const char* rel, const std::vector<toskavel_fb_rect>& cells) {
        const std::string bytes = toskavel_test::read_file(root() / rel);
        if (toskavel_pcx_decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &img) != TOSKAVEL_OK)
            std::abort();
        // The screen palette is the sheet's own with the side ramp moved,
        // as a recoloured side's table is.
        hud_build_lut(img.palette, img.palette, lut);
        for (int i = 0; i < 16; ++i) lut[32 + i] = static_cast<uint8_t>(112 + i);
        hud_build_key(img.palette, 0, 14, key);
        if (!fb_runs_build_cells(store.get(), &img, key, cells.data(), static_cast<uint32_t>(cells.size()), &runs))
            std::abort();
        surface =
            SDL_CreateRGBSurfaceWithFormatFrom(img.pixels, img.width, img.height, 8, img.width, SDL_PIXELFORMAT_INDEX8);
        if (!surface) std::abort();
        SDL_Color colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = SDL_Color{img.palette[3 * i], img.palette[3 * i + 1], img.palette[3 * i + 2], 255};
        SDL_SetPaletteColors(surface->format->palette, colours, 0, 256);
        SDL_SetColorKey(surface, SDL_TRUE, 14);
    }
    ~Sheet() {
        SDL_FreeSurface(surface);
        toskavel_pcx_free(&img);
    }
};

struct Blit {
    int64_t dx, dy, sx, sy;
};

// 512 cells on a 10 x 8 grid of 48-pixel tiles from (16, 52), each a
// different facing and walk frame in turn; the last column reaches past the
// map's right edge into the side panel.
std::vector<Blit> army_blits() {
    std::vector<Blit> out;
    for (int i = 0; i < 512; ++i)
        out.push_back({16 + 48 * (i % 11) - 8, 52 + 48 * ((i / 11) % 8) + 4, 129 + 49 * (i % 8), 1 + 49 * (i % 4)});
    return out;
}

std::vector<Blit> flag_blits() {
    std::vector<Blit> out;
    for (int i = 0; i < 512; ++i)
        out.push_back({14 + 48 * (i % 11) - 8, 50 + 48 * ((i / 11) % 8) + 4, 18 * (i % 8 + 1) - 17, i % 2 ? 19 : 1});
    return out;
}

// The parts the blits draw, registered as the sheet's cells as the HUD
// registers every facing, walk frame and flag disc.
std::vector<toskavel_fb_rect> cells_of(const std::vector<Blit>& blits, int64_t size) {
    std::vector<toskavel_fb_rect> cells;
    for (const Blit& b : blits) {
        const toskavel_fb_rect r{static_cast<int32_t>(b.sx), static_cast<int32_t>(b.sy), static_cast<int32_t>(size),
                                 static_cast<int32_t>(size)};
        bool seen = false;
        for (const toskavel_fb_rect& c : cells) seen = seen || (c.x == r.x && c.y == r.y);
        if (!seen) cells.push_back(r);
    }
    return cells;
}

void blits_vs_references(benchmark::State& state, const char* rel, std::vector<Blit> blits, int64_t size) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 && SDL_Init(0) != 0) std::abort();
    Sheet sheet(rel, cells_of(blits, size));
    std::vector<uint8_t> frame(640 * 480, 3), model(640 * 480, 3);
    const toskavel_fb fb{frame.data(), 640, 480, 0};
    const toskavel_fb model_fb{model.data(), 640, 480, 0};
    for (const Blit& b : blits) {
        hud_fb_blit_runs(&fb, b.dx, b.dy, &sheet.img, b.sx, b.sy, size, size, sheet.lut, sheet.key, sheet.store.get(),
                         &sheet.runs);
        hud_fb_blit_sub(&model_fb, b.dx, b.dy, &sheet.img, b.sx, b.sy, size, size, sheet.lut, sheet.key);
    }
    if (frame != model) {
        state.SkipWithError("the run blit and the per-pixel blit differ");
        return;
    }
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(frame.data(), 640, 480, 8, 640, SDL_PIXELFORMAT_INDEX8);
    SDL_SetPaletteColors(target->format->palette, sheet.surface->format->palette->colors, 0, 256);
    toskavel_bench::compare(state,
                            {"runs",
                             [&] {
                                 for (const Blit& b : blits)
                                     hud_fb_blit_runs(&fb, b.dx, b.dy, &sheet.img, b.sx, b.sy, size, size, sheet.lut,
                                                      sheet.key, sheet.store.get(), &sheet.runs);
                             }},
                            {{"sdl_colorkey",
                              [&] {
                                  for (const Blit& b : blits) {
                                      SDL_Rect src{static_cast<int>(b.sx), static_cast<int>(b.sy),
                                                   static_cast<int>(size), static_cast<int>(size)};
                                      SDL_Rect dst{static_cast<int>(b.dx), static_cast<int>(b.dy), 0, 0};
                                      SDL_BlitSurface(sheet.surface, &src, target, &dst);
                                  }
                              }},
                             {"per_pixel_keyed", [&] {
                                  for (const Blit& b : blits)
                                      hud_fb_blit_sub(&fb, b.dx, b.dy, &sheet.img, b.sx, b.sy, size, size, sheet.lut,
                                                      sheet.key);
                              }}});
    SDL_FreeSurface(target);
    uint64_t opaque = 0;
    for (const Blit& b : blits)
        for (int64_t y = 0; y < size; ++y)
            for (int64_t x = 0; x < size; ++x)
                opaque += sheet.key[sheet.img.pixels[(b.sy + y) * sheet.img.width + b.sx + x]] == 0;
    state.counters["runs_in_sheet"] = sheet.store->run_count;
    state.counters["cells"] = sheet.runs.cell_count;
    state.counters["opaque_share"] = static_cast<double>(opaque) / static_cast<double>(blits.size() * size * size);
}

void BM_Army512VsReferences(benchmark::State& state) {
    blits_vs_references(state, "Army/LightInf.pcx", army_blits(), 48);
}
BENCHMARK(BM_Army512VsReferences)->Unit(benchmark::kMicrosecond);

void BM_Flags512VsReferences(benchmark::State& state) {
    blits_vs_references(state, "Flags/RedDisc.pcx", flag_blits(), 17);
}
BENCHMARK(BM_Flags512VsReferences)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
