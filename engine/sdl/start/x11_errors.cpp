#include "engine/sdl/start/x11_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdlib>

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

using Handler = int (*)(Display*, XErrorEvent*);
using SetHandler = Handler (*)(Handler);
using PutBackEvent = int (*)(Display*, XEvent*);

Handler previous_handler = nullptr;
PutBackEvent put_back_event = nullptr;

// The X id of the game's window, kept after the game lets go of it: an error
// about it then comes from the game's own end of it and is dropped.
std::atomic<unsigned long> watched_window{0};
std::atomic<bool> watching{false};
std::atomic<bool> window_gone{false};

// Another program destroyed the game's window: the game ends as at SIGTERM.
// Called from Xlib's error handler and from SDL's event filter, where
// nothing may call back into Xlib: SDL's queue takes the quit, and its wait
// wakes on it.
void window_went() {
    if (!watching || window_gone.exchange(true)) return;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

int drop_windows_gone(Display* display, XErrorEvent* error) {
    const bool window_missing = error->error_code == BadWindow || error->error_code == BadDrawable;
    const unsigned long watched = watched_window;
    if (window_missing && watched != 0 && error->resourceid == watched) {
        window_went();
        return 0;
    }
    if (error->error_code == BadWindow) return 0;
    return previous_handler ? previous_handler(display, error) : 0;
}

// The server's word that the window is destroyed, as SDL reads it: a game
// that draws nothing (its window hidden) meets no error to tell it. The
// rest of X's events go no further, as when nobody asks for them.
int watch_destroyed(void*, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) return 1;
    const SDL_SysWMmsg* msg = event->syswm.msg;
    if (msg && msg->subsystem == SDL_SYSWM_X11 && msg->msg.x11.event.type == DestroyNotify &&
        msg->msg.x11.event.xdestroywindow.window == watched_window)
        window_went();
    return 0;
}

}  // namespace

void toskavel_x11_drop_windows_gone() {
    static bool installed = false;
    if (installed || !std::getenv("DISPLAY")) return;
    // Kept open for the life of the process: SDL opens and closes the same
    // library with each start and end of its video, and Xlib keeps the
    // handler in its own state.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!xlib) return;
    const auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler"));
    if (!set) return;
    put_back_event = reinterpret_cast<PutBackEvent>(dlsym(xlib, "XPutBackEvent"));
    previous_handler = set(drop_windows_gone);
    installed = true;
}

void toskavel_x11_watch_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    watched_window = info.info.x11.window;
    watching = true;
    SDL_SetEventFilter(watch_destroyed, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void toskavel_x11_unwatch_window(SDL_Window* window) {
    if (!watching.exchange(false)) return;
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_SetEventFilter(nullptr, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window_gone || !put_back_event || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    // SDL hides a window it destroys and waits for the server's word that it
    // is unmapped, a word that never comes for a window already gone: it is
    // given here, first in its queue.
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.display = info.info.x11.display;
    unmapped.xunmap.event = watched_window;
    unmapped.xunmap.window = watched_window;
    put_back_event(info.info.x11.display, &unmapped);
}

bool toskavel_x11_window_gone() { return window_gone; }
