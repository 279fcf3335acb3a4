/*
 * Fills the probe record from SDL: render driver names, display sizes and rotations, the touch
 * device count, and how many joysticks SDL treats as game controllers once the located mapping
 * database is loaded. Each subsystem is started only if it is not already running, and stopped
 * again only if this code started it. Run passes read_sdl to the collect-and-write step and prints
 * why writing failed.
 */
#include "engine/sdl/probe/probe_sdl.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "engine/pads/pad_profile.h"
#include "engine/sdl/pads/pad_db.h"
#include "lib/core/text.h"

namespace {

int32_t rotation_of(SDL_DisplayOrientation o) {
    switch (o) {
    case SDL_ORIENTATION_LANDSCAPE: return 0;
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED: return 180;
    case SDL_ORIENTATION_PORTRAIT: return 90;
    case SDL_ORIENTATION_PORTRAIT_FLIPPED: return 270;
    // Any other orientation, unknown included, gives -1, the same value a display starts with.
    default: return -1;
    }
}

// Starts a subsystem unless it runs; true when this call started it.
bool start(Uint32 flag) { return !SDL_WasInit(flag) && SDL_InitSubSystem(flag) == 0; }

void read_renderers(toskavel_probe* p) {
    const int n = SDL_GetNumRenderDrivers();
    // Records at most 16 drivers. Drivers whose info fails or whose name is empty are skipped
    // without using an entry.
    for (int i = 0; i < n && p->renderer_count < 16; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) != 0 || !info.name || !info.name[0]) continue;
        char* dst = p->renderers[p->renderer_count++];
        std::snprintf(dst, sizeof p->renderers[0], "%s", info.name);
        if (std::strcmp(info.name, "opengles2") == 0) p->opengles2 = 1;
    }
}

void read_displays(toskavel_probe* p) {
    // With no video subsystem running, no displays are recorded.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n && p->display_count < 8; ++i) {
        toskavel_probe_display& d = p->displays[p->display_count++];
        // Each entry is seeded with its index, a 0x0 size and rotation -1, so a failed mode query
        // leaves 0x0.
        d = {i, 0, 0, -1};
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(i, &mode) == 0) {
            d.width = mode.w;
            d.height = mode.h;
        }
        d.rotation = rotation_of(SDL_GetDisplayOrientation(i));
    }
}

void read_controllers(toskavel_probe* p) {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    char db[1024];
    // The database is loaded before counting, so devices known only to it are counted too. The
    // load result is ignored.
    if (toskavel_gamecontrollerdb_locate(db, sizeof db)) toskavel_gamecontrollerdb_load(db);
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i)
        if (SDL_IsGameController(i)) ++p->controllers;
}

}  // namespace

void toskavel_probe_read_sdl(toskavel_probe* probe) {
    if (!probe) return;
    probe->sdl_present = 1;
    const bool video = start(SDL_INIT_VIDEO);
    read_renderers(probe);
    read_displays(probe);
    const int touch = SDL_GetNumTouchDevices();
    // A zero or negative count leaves touch_devices as it was.
    if (touch > 0) probe->touch_devices = touch;
    const bool pads = start(SDL_INIT_GAMECONTROLLER);
    read_controllers(probe);
    // Subsystems are stopped in reverse order, and only the ones this call started.
    if (pads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int toskavel_probe_run(const char* out_path) {
    int error_number = 0;
    const toskavel_status st = toskavel_probe_collect_and_write(out_path, toskavel_probe_read_sdl, &error_number);
    if (st != TOSKAVEL_OK) {
        // The system error text is preferred over the status text when a number was reported.
        const char* why = error_number ? toskavel_probe_write_error_text(error_number) : toskavel_strerror(st);
        // A null path or "-" means standard output.
        if (!out_path || std::strcmp(out_path, "-") == 0)
            std::fprintf(stderr, "toskavel: --probe write failed: standard output: %s\n", why);
        else
            std::fprintf(stderr, "toskavel: --probe write failed: '%s': %s\n", toskavel_text::escaped(out_path).c_str(),
                         why);
        return 1;
    }
    return 0;
}
