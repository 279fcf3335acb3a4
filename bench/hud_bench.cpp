// The HUD: one framed-screen render with 512 stacks in use - all visible,
// all fogged, all off the map viewport - alone and after the map render of
// the same 640 x 480 frame (allocations counted per frame, malloc
// included), and HUD init with every sheet of the sample root's HUD art.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_fixture.h"
#include "lib/draw/fb.h"
#include "lib/formats/pcx.h"
#include "lib/frontend/frontend_session.h"
#include "lib/frontend/hud.h"
#include "lib/mechanics/fog.h"
#include "lib/mechanics/stack.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// The data root is looked up once, on the first call, and every Setup and Art then shares it.
const fs::path& sample() {
    static const fs::path sample = toskavel_bench::data_root("hud-bench", nullptr) / "sample";
    return sample;
}

// Only seed and ai_mask_given are set, so every Setup opens the same session.
toskavel_frontend_opts options() {
    toskavel_frontend_opts o{};
    o.seed = 5;
    o.ai_mask_given = 1;
    return o;
}

// Art decodes one PCX from the sample root in its constructor, ends the process if decoding fails,
// and frees the pixels in its destructor.
struct Art {
    toskavel_indexed_image img{};
    explicit Art(const std::string& rel) {
        const std::string bytes = toskavel_test::read_file(sample() / rel);
        if (toskavel_pcx_decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &img) != TOSKAVEL_OK)
            std::abort();
    }
    ~Art() { toskavel_pcx_free(&img); }
};

struct Setup : toskavel_bench::OpenSession {
    // Each Art is held through a unique_ptr, so the image pointer that load returns stays valid
    // when the vector grows.
    std::vector<std::unique_ptr<Art>> art;
    toskavel_hud_config cfg{};
    std::unique_ptr<toskavel_hud> hud = std::make_unique<toskavel_hud>();
    toskavel_redraw redraw{};

    const toskavel_indexed_image* load(const char* rel) {
        art.push_back(std::make_unique<Art>(rel));
        return &art.back()->img;
    }
    // Order matters here: the viewport, the redraw state, the palette, the colours and the art all
    // fill cfg before toskavel_hud_init reads it, and the current side is set before
    // toskavel_hud_sync.
    Setup() : OpenSession(sample() / "Scenario/Vale", sample(), options()) {
        toskavel_frontend_session_set_viewport(fs.get(), 496, 408);
        // The redraw scheduler covers the whole 640 x 480 frame. The 496 x 408 viewport at origin
        // (16, 52) ends at (512, 460), inside that frame.
        const toskavel_redraw_config rc{640, 480, 0};
        toskavel_redraw_init(&redraw, &rc);
        cfg.palette = toskavel_frontend_session_palette(fs.get());
        cfg.redraw = &redraw;
        cfg.origin_x = 16;
        cfg.origin_y = 52;
        cfg.colour_ink = hud_nearest_rgb(cfg.palette, 250, 230, 140, 255);
        cfg.colour_edge = hud_nearest_rgb(cfg.palette, 180, 145, 70, 0);
        cfg.colour_paper = hud_nearest_rgb(cfg.palette, 24, 20, 16, 0);
        cfg.art[TOSKAVEL_HUD_ART_MAINSCR] = load("Sets/Fantasy/MainScr.pcx");
        cfg.art[TOSKAVEL_HUD_ART_BORD_T] = load("Sets/Fantasy/Bord_T.pcx");
        cfg.art[TOSKAVEL_HUD_ART_BORD_B] = load("Sets/Fantasy/Bord_B.pcx");
        cfg.art[TOSKAVEL_HUD_ART_BORD_L] = load("Sets/Fantasy/Bord_L.pcx");
        cfg.art[TOSKAVEL_HUD_ART_BORD_R] = load("Sets/Fantasy/Bord_R.pcx");
        cfg.art[TOSKAVEL_HUD_ART_PROGRESS] = load("Sets/Fantasy/Progress.pcx");
        cfg.art[TOSKAVEL_HUD_ART_SHIELD] = load("Shield/Shield.pcx");
        cfg.art[TOSKAVEL_HUD_ART_BUT_MAIN] = load("Sets/Fantasy/But_Main.pcx");
        cfg.art[TOSKAVEL_HUD_ART_MVARROW] = load("Picts/MvArrow.pcx");
        cfg.art[TOSKAVEL_HUD_ART_CURSORS] = load("Sets/Fantasy/Cursors.pcx");
        cfg.boat = load("Army/WarShip.pcx");
        // All eight army and flag slots use the same two files, each decoded eight times, which
        // makes 16 Art objects.
        for (int i = 0; i < 8; ++i) {
            cfg.army[i] = load("Army/LightInf.pcx");
            cfg.flags[i] = load("Flags/RedDisc.pcx");
        }
        toskavel_hud_init(hud.get(), &cfg);
        fs->session.game.current_side = 1;
        toskavel_hud_sync(hud.get(), fs.get());
    }

    // 512 stacks of side `owner` with 8 units spread over tiles from (x0, y0).
    void fill(uint32_t owner, uint16_t x0, uint16_t y0) {
        toskavel_game& g = fs->session.game;
        toskavel_unit u{};
        u.move_left = u.move_per_turn = 10;
        // Slot i lands on column x0 + i % 10 and row y0 + (i / 10) % 8, so the stacks wrap over a
        // 10 x 8 block and many share a tile. For example, i = 87 goes to (x0 + 7, y0).
        for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
            toskavel_stack& s = g.stacks.slots[i];
            s.in_use = 1;
            s.owner = owner;
            s.x = static_cast<uint16_t>(x0 + i % 10);
            s.y = static_cast<uint16_t>(y0 + (i / 10) % 8);
            s.move_class = 0;
            s.unit_count = 8;
            for (auto& unit : s.units) unit = u;
        }
        // The pointer is made visible, so each render also has a pointer to draw.
        hud->pointer_visible = 1;
        hud->pointer_x = 200;
        hud->pointer_y = 200;
    }
};

enum Mode { VISIBLE = 0, FOGGED = 1, OFF_VIEW = 2 };

// Scroll goes back to 0 in every mode. VISIBLE places side 1's stacks at the top left, FOGGED
// places side 2's stacks there and begins a fog turn with 1, and OFF_VIEW places side 1's stacks
// from (200, 200). Stack 3 is then selected in every mode.
void prepare(Setup& s, int mode) {
    s.fs->map_view.scroll_x = s.fs->map_view.scroll_y = 0;
    if (mode == VISIBLE) s.fill(1, 0, 0);
    if (mode == FOGGED) {
        s.fill(2, 0, 0);
        toskavel_fog_begin_turn(&s.fs->session.game.fog, 1);
    }
    if (mode == OFF_VIEW) s.fill(1, 200, 200);
    toskavel_hud_select_stack(s.hud.get(), s.fs.get(), 3);
}

void BM_HudRender(benchmark::State& state) {
    Setup s;
    // Setup and prepare run once, outside the measured frames.
    prepare(s, static_cast<int>(state.range(0)));
    std::vector<uint8_t> frame(640 * 480);
    // The lambda is one frame, and the helper's result is reported as the counter
    // allocs_per_frame.
    state.counters["allocs_per_frame"] = toskavel_bench::allocations_per_iteration(state, [&] {
        toskavel_hud_render(s.hud.get(), s.fs.get(), frame.data(), 640, 480, 0);
        benchmark::DoNotOptimize(frame.data());
    });
}
BENCHMARK(BM_HudRender)->Arg(VISIBLE)->Arg(FOGGED)->Arg(OFF_VIEW)->ArgName("visible0_fogged1_off2");

void BM_MapAndHud(benchmark::State& state) {
    Setup s;
    prepare(s, static_cast<int>(state.range(0)));
    std::vector<uint8_t> frame(640 * 480);
    state.counters["allocs_per_frame"] = toskavel_bench::allocations_per_iteration(state, [&] {
        // The map is drawn at the HUD's own origin (16, 52), and the HUD renders second, into the
        // same buffer.
        toskavel_frontend_session_render_at(s.fs.get(), frame.data(), 640, 480, 16, 52);
        toskavel_hud_render(s.hud.get(), s.fs.get(), frame.data(), 640, 480, 0);
        benchmark::DoNotOptimize(frame.data());
    });
}
BENCHMARK(BM_MapAndHud)->Arg(VISIBLE)->Arg(FOGGED)->Arg(OFF_VIEW)->ArgName("visible0_fogged1_off2");

void BM_HudInit(benchmark::State& state) {
    Setup s;
    // A separate hud is used, so s.hud is left as it was. Every iteration re-initialises it from
    // the same cfg and art.
    auto hud = std::make_unique<toskavel_hud>();
    for (auto _ : state) {
        toskavel_hud_init(hud.get(), &s.cfg);
        benchmark::DoNotOptimize(hud.get());
    }
}
BENCHMARK(BM_HudInit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
