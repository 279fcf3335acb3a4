#include "setup/x11_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdlib>

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

using Handler = int (*)(Display*, XErrorEvent*);
using SetHandler = Handler (*)(Handler);
using IoHandler = int (*)(Display*);
using SetIoHandler = IoHandler (*)(IoHandler);
using IoExitHandler = void (*)(Display*, void*);
using SetIoExitHandler = void (*)(Display*, IoExitHandler, void*);
using PutBackEvent = int (*)(Display*, XEvent*);

Handler previous_handler = nullptr;
IoHandler previous_io_handler = nullptr;
SetIoExitHandler set_io_exit_handler = nullptr;
PutBackEvent put_back_event = nullptr;

// The X id of the wizard's window, kept after the wizard lets go of it.
std::atomic<unsigned long> watched_window{0};
// The connection the window was made on, once Xlib lets the wizard go on
// after losing it.
std::atomic<Display*> watched_display{nullptr};
std::atomic<bool> watching{false};
std::atomic<bool> window_gone{false};
std::atomic<bool> connection_lost{false};

// Another program destroyed the window: a quit, as the window's close is.
// Called where nothing may call back into Xlib: SDL's queue takes it.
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

// Xlib lost a connection (the client killed from outside, the server
// ended). On the window's connection the wizard goes on to its end without
// it; any other goes to Xlib's own handler, which says so and ends the
// program. No quit is pushed: the push would wake SDL's wait through SDL's
// second connection to the same server, gone as well when the server ended,
// and Xlib would end the wizard on that one.
int connection_broken(Display* display) {
    if (display == nullptr || display != watched_display) return previous_io_handler(display);
    connection_lost = true;
    if (watching) window_gone = true;
    return 0;
}

// Where Xlib would end the program after its handler returned; it goes on.
void go_on_without_display(Display*, void*) {}

// The server's word that the window is destroyed; X's other events go no
// further, as when nobody asks for them; every other event passes.
int watch_destroyed(void*, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) return 1;
    const SDL_SysWMmsg* msg = event->syswm.msg;
    if (msg && msg->subsystem == SDL_SYSWM_X11 && msg->msg.x11.event.type == DestroyNotify &&
        msg->msg.x11.event.xdestroywindow.window == watched_window)
        window_went();
    return 0;
}

}  // namespace

void install_x11_error_and_lost_connection_handlers() {
    static bool installed = false;
    if (installed || !std::getenv("DISPLAY")) return;
    // Kept open for the life of the process: SDL closes the library when its
    // video ends, and Xlib keeps the handler in its own state.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!xlib) return;
    const auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler"));
    if (!set) return;
    put_back_event = reinterpret_cast<PutBackEvent>(dlsym(xlib, "XPutBackEvent"));
    previous_handler = set(drop_windows_gone);
    // Xlib before 1.7 cannot go on after a lost connection: its own handler
    // stays.
    const auto set_io = reinterpret_cast<SetIoHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    set_io_exit_handler = reinterpret_cast<SetIoExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
    if (set_io && set_io_exit_handler) previous_io_handler = set_io(connection_broken);
    // SDL keeps the filter until its events end, and nothing is queued yet
    // for the filter's setting to drop.
    SDL_SetEventFilter(watch_destroyed, nullptr);
    installed = true;
}

void watch_x11_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    watched_window = info.info.x11.window;
    if (previous_io_handler) {
        set_io_exit_handler(info.info.x11.display, go_on_without_display, nullptr);
        watched_display = info.info.x11.display;
    }
    // SDL's events ended and began again since the filter was set (the
    // wizard starts them once): it is set again, which drops what SDL
    // queued for the window so far.
    SDL_EventFilter filter = nullptr;
    void* data = nullptr;
    if (!SDL_GetEventFilter(&filter, &data) || filter != watch_destroyed) SDL_SetEventFilter(watch_destroyed, nullptr);
    watching = true;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void unwatch_x11_window(SDL_Window* window) {
    if (!watching.exchange(false)) return;
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window_gone || connection_lost || !put_back_event || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return;
    // SDL hides a window it destroys and waits for the server's word that it
    // is unmapped, which never comes for a window already gone: it is given
    // here, first in its queue.
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.display = info.info.x11.display;
    unmapped.xunmap.event = watched_window;
    unmapped.xunmap.window = watched_window;
    put_back_event(info.info.x11.display, &unmapped);
}

bool x11_window_gone() { return window_gone; }

bool x11_connection_lost() { return connection_lost; }

bool read_x11_events_before_present() {
    if (watching && !window_gone) SDL_PumpEvents();
    return !window_gone;
}
