// The windowed run's set-up and teardown: hints, video, window, renderer,
// texture and frame; the movie; the menus or the setup screen; then the art,
// the layout and the loop; at the end the game's save, the counters and the
// release of all of it.
#include "engine/sdl/view/shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/sdl/menus/menus.h"
#include "engine/sdl/sound/movie_prelude.h"
#include "engine/sdl/start/x11_errors.h"
#include "engine/sdl/menus/setup_run.h"
#include "engine/sdl/view/shell_internal.h"
#include "engine/start/open_failure.h"
#include "lib/formats/pcx.h"

namespace {

constexpr int32_t kDefaultWidth = 640;
constexpr int32_t kDefaultHeight = 480;
constexpr int32_t kMaxLogical = 4096;

void copy_path(char (&dst)[TOSKAVEL_SHELL_PATH], const char* src) {
    if (src == dst) return;
    dst[0] = '\0';
    if (src) std::snprintf(dst, sizeof dst, "%s", src);
}

void window_size(const toskavel_run_config& c, int32_t lw, int32_t lh, int* w, int* h) {
    *w = c.window_width;
    *h = c.window_height;
    if (*w > 0 && *h > 0) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool whole_screen =
        c.fullscreen || (driver && (std::strcmp(driver, "wayland") == 0 || std::strcmp(driver, "kmsdrm") == 0));
    SDL_DisplayMode mode{};
    if (whole_screen && (SDL_GetDesktopDisplayMode(0, &mode) == 0 || SDL_GetCurrentDisplayMode(0, &mode) == 0) &&
        mode.w > 0 && mode.h > 0) {
        if (*w <= 0) *w = mode.w;
        if (*h <= 0) *h = c.window_height > 0 ? c.window_height : mode.h;
        return;
    }
    if (*w <= 0) *w = 2 * lw;
    if (*h <= 0) *h = 2 * lh;
}

SDL_Renderer* make_renderer(SDL_Window* window) {
    const char* wanted = std::getenv("SDL_RENDER_DRIVER");
    if (wanted && *wanted) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, wanted);
        return SDL_CreateRenderer(window, -1, 0);
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED)) return r;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

// Releases what set-up made, in reverse, and stops only the subsystems this
// run started.
void teardown(toskavel_shell_run* run) {
    toskavel_x11_unwatch_window(run->shell.window);
    toskavel_pads_close();
    toskavel_shell_art_free(run);
    toskavel_shell_input* input = toskavel_shell_input_state();
    toskavel_pcx_free(&input->pointer_sprite);
    std::free(run->frame.pixels);
    run->frame.pixels = nullptr;
    std::free(run->shell.texels);
    run->shell.texels = nullptr;
    // Nothing more may be asked of a lost connection: SDL's video is left as
    // it stands for the process's end.
    if (!toskavel_x11_connection_lost()) {
        if (run->shell.texture) SDL_DestroyTexture(run->shell.texture);
        if (run->shell.renderer) SDL_DestroyRenderer(run->shell.renderer);
        if (run->shell.window) SDL_DestroyWindow(run->shell.window);
        if (run->sdl_started) SDL_QuitSubSystem(run->sdl_started);
    }
    run->shell.texture = nullptr;
    run->shell.renderer = nullptr;
    run->shell.window = nullptr;
    run->sdl_started = 0;
    toskavel_x11_end_over();
}

int32_t fail(toskavel_shell_run* run, const char* what) {
    std::fprintf(stderr, "toskavel: %s failed: %s\n", what, SDL_GetError());
    teardown(run);
    return 1;
}

int32_t open_window(toskavel_shell_run* run) {
    SDL_SetHint("SDL_IME_SHOW_UI", "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    const uint32_t missing = SDL_INIT_VIDEO & ~SDL_WasInit(SDL_INIT_VIDEO);
    if (missing && SDL_InitSubSystem(missing) != 0) {
        std::fprintf(stderr, "toskavel: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    run->sdl_started = missing;
    toskavel_pads_open();
    int w = 0, h = 0;
    window_size(run->config, run->frame.width, run->frame.height, &w, &h);
    uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (run->config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    run->shell.window = SDL_CreateWindow("toskavel", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, flags);
    if (!run->shell.window) return fail(run, "SDL_CreateWindow");
    SDL_StopTextInput();
    SDL_ShowCursor(SDL_DISABLE);
    toskavel_shell_input* input = toskavel_shell_input_state();
    input->pointer.visible = 0;
    input->pointer.last_ms = 0;
    input->motion_seen = 0;
    input->start_ms = SDL_GetTicks();
    run->shell.renderer = make_renderer(run->shell.window);
    if (!run->shell.renderer) return fail(run, "SDL_CreateRenderer");
    toskavel_x11_watch_window(run->shell.window);
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(run->shell.renderer, &info) == 0 && info.name)
        std::fprintf(stderr, "toskavel: renderer=%s\n", info.name);
    run->shell.texture = SDL_CreateTexture(run->shell.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                           run->frame.width, run->frame.height);
    if (!run->shell.texture) return fail(run, "SDL_CreateTexture");
    SDL_SetTextureScaleMode(run->shell.texture, SDL_ScaleModeNearest);
    const size_t pixels = static_cast<size_t>(run->frame.width) * static_cast<size_t>(run->frame.height);
    run->shell.texels = static_cast<uint32_t*>(std::malloc(pixels * 4));
    run->frame.pixels = static_cast<uint8_t*>(std::calloc(pixels, 1));
    if (!run->shell.texels || !run->frame.pixels) {
        teardown(run);
        return 1;
    }
    run->shell.frame = &run->frame;
    run->shell.scaling = run->config.scaling;
    toskavel_shell_refit(run);
    return 0;
}

void movie_present(void* context) { toskavel_present_frame(&static_cast<toskavel_shell_run*>(context)->shell); }
void movie_reopen_pads(void*) { toskavel_pads_open(); }

// 1 when the window was closed during the movie.
int32_t play_movie(toskavel_shell_run* run) {
    toskavel_movie_prelude_args args{};
    args.path = run->config.movie_path;
    args.logical_width = run->frame.width;
    args.logical_height = run->frame.height;
    args.audio = run->config.audio;
    args.pixels = run->frame.pixels;
    args.size = static_cast<uint64_t>(run->frame.width) * static_cast<uint64_t>(run->frame.height);
    args.palette = run->frame.palette;
    args.present = movie_present;
    args.reopen_pads = movie_reopen_pads;
    args.context = run;
    return toskavel_movie_prelude(&args);
}

// Without a game handed in: the menus, or the setup screen. 0 to go on into
// the game (or the test image); otherwise the run ends with *result.
int32_t open_game(toskavel_shell_run* run, int32_t* result) {
    const toskavel_run_config& c = run->config;
    if (c.session) {
        run->fs = c.session;
        return 0;
    }
    if (!c.data_root && !c.scenario_dir) return 0;
    int32_t started = 0;
    if (!c.data_root || !c.data_root[0]) {
        *result =
            toskavel_setup_screen_run(&run->shell, &run->config, &run->own_session, &run->seats, &started, nullptr);
    } else {
        *result = toskavel_frontend_menu_run(&run->shell, &run->config, &run->own_session, &run->seats, &started,
                                             run->scenario_dir, sizeof run->scenario_dir);
        copy_path(run->scenario_dir, run->config.scenario_dir);
        run->config.scenario_dir = run->scenario_dir;
    }
    if (*result != 0 || !started) {
        if (run->own_session.open) toskavel_frontend_session_close(&run->own_session);
        return 1;
    }
    run->fs = &run->own_session;
    run->session_is_own = 1;
    run->config.session = run->fs;
    if (!run->config.save_path && run->config.setup_save_path) {
        copy_path(run->save_path, run->config.setup_save_path);
        run->config.save_path = run->save_path;
    }
    return 0;
}

// A game whose saves cannot name its scenario says so before it is played,
// rather than leave a save that opens on any folder of the same map.
void warn_unnamed(const toskavel_shell_run* run) {
    const toskavel_frontend_session* fs = run->fs;
    if (!fs || !fs->open || fs->session.scenario[0] || !run->config.save_path) return;
    char why[1400];
    const char* folder = run->config.scenario_source ? run->config.scenario_source : run->config.scenario_dir;
    toskavel_explain_unnamed_scenario(folder, run->config.scenario_name, why, sizeof why);
    std::fprintf(stderr, "toskavel: %s\n", why);
}

void print_stats(const toskavel_shell_run* run) {
    toskavel_redraw_stats st{};
    toskavel_redraw_get_stats(&run->redraw, &st);
    std::printf("toskavel --stats:\n");
    std::printf("  wakes          %llu\n", static_cast<unsigned long long>(st.wakes));
    std::printf("  presents       %llu\n", static_cast<unsigned long long>(st.presents));
    std::printf("  frames skipped %llu\n", static_cast<unsigned long long>(st.suppressed));
    std::printf("  texture uploads %llu\n", static_cast<unsigned long long>(run->uploads));
    std::fflush(stdout);
}

// What the player keeps, written as soon as the run is told to end and
// before anything more is asked of X, whose end may wait on a server that
// is gone or no longer answers: the line that says a window or connection
// gone ended it, the game's save (a game this run opened, or one handed
// in), the counters, and a random map's folder once its game is closed.
// Once, whichever comes first: the run's own end, or a lost connection met
// while the run rests in SDL's wait (x11_errors). The run's status: result,
// or 1 when the save could not be written.
int32_t finish(toskavel_shell_run* run, int32_t result) {
    if (run->finished) return run->finish_status;
    run->finished = 1;
    if (run->shell.window && toskavel_x11_window_gone())
        std::fprintf(stderr, "toskavel: %s: %s\n",
                     toskavel_x11_connection_lost() ? "the X connection was lost"
                                                    : "the window was destroyed by another program",
                     run->fs && run->config.save_path ? "saving the game and ending" : "ending");
    if (run->fs && !toskavel_shell_save(run)) result = 1;
    if (run->playing && run->config.stats) print_stats(run);
    if (run->session_is_own) {
        toskavel_frontend_session_close(&run->own_session);
        run->fs = nullptr;
    }
    // A random map's folder is needed until its game is closed; a game
    // handed in is the caller's, folder and all.
    if (!run->fs) toskavel_frontend_menu_cleanup();
    run->finish_status = result;
    toskavel_x11_end_work_done(result);
    return result;
}

int32_t finish_in_place(void* run) { return finish(static_cast<toskavel_shell_run*>(run), 0); }

// The run's end: what the player keeps first, then the release.
int32_t end_run(toskavel_shell_run* run, int32_t result) {
    result = finish(run, result);
    teardown(run);
    return result;
}

int32_t run_shell(toskavel_shell_run* run) {
    if (open_window(run) != 0) return 1;
    toskavel_x11_set_end_work(finish_in_place, run);
    if (run->config.movie_path && play_movie(run)) return end_run(run, 0);
    int32_t result = 0;
    if (open_game(run, &result) != 0) return end_run(run, result);
    warn_unnamed(run);
    toskavel_shell_art_load(run);
    const uint32_t now = SDL_GetTicks();
    toskavel_shell_layout(run, now);
    if (run->fs) {
        toskavel_gameview_auto_confirm(run->fs, &run->hud);
        toskavel_hud_sync(&run->hud, run->fs);
        if (run->fs->open) toskavel_gameview_seed_stacks(run->fs, &run->hud);
        if (run->hud.pointer_visible)
            toskavel_gameview_hover(run->fs, &run->hud, run->hud.pointer_x, run->hud.pointer_y, &run->layout,
                                    toskavel_gameview_map_blocked(run->fs, &run->hud));
    }
    toskavel_redraw_wake(&run->redraw);
    toskavel_redraw_mark_all(&run->redraw);
    run->playing = 1;
    toskavel_shell_loop(run);
    return end_run(run, 0);
}

}  // namespace

int32_t toskavel_engine_run(const toskavel_run_config* config) {
    if (!config) return 1;
    std::unique_ptr<toskavel_shell_run> run(new (std::nothrow) toskavel_shell_run());
    if (!run) return 1;
    run->config = *config;
    // A game handed in is saved at the run's end, even one ended during the
    // movie before the run takes it up.
    run->fs = config->session;
    copy_path(run->scenario_dir, config->scenario_dir);
    if (config->scenario_dir) run->config.scenario_dir = run->scenario_dir;
    const bool sized = config->logical_width >= 1 && config->logical_width <= kMaxLogical &&
                       config->logical_height >= 1 && config->logical_height <= kMaxLogical;
    run->frame.width = sized ? config->logical_width : kDefaultWidth;
    run->frame.height = sized ? config->logical_height : kDefaultHeight;
    return run_shell(run.get());
}
