#include "engine/sdl/start/x11_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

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

// The X id of the game's window, kept after the game lets go of it: an error
// about it then comes from the game's own end of it and is dropped.
std::atomic<unsigned long> watched_window{0};
// The connection the window was made on, once Xlib lets the program go on
// after losing it.
std::atomic<Display*> watched_display{nullptr};
std::atomic<bool> watching{false};
std::atomic<bool> window_gone{false};
std::atomic<bool> connection_lost{false};

// The run's end (toskavel_x11_set_end_work).
int32_t (*end_work)(void*) = nullptr;
void* end_context = nullptr;
std::atomic<bool> end_done{false};
volatile sig_atomic_t end_status = 0;
// How long the run's end may wait on a server that does not answer (one
// stopped, or too busy to take a client's last requests), once what the
// player keeps is written: far above what an end takes on a loaded machine.
constexpr unsigned kAnswerSeconds = 5;
bool answer_bounded = false;
struct sigaction alarm_before {};

// Whatever is still buffered goes out; nothing else of the process's end is
// owed to anyone once the end's work is done.
[[noreturn]] void end_process(int status) {
    std::fflush(nullptr);
    _exit(status);
}

[[noreturn]] void stop_waiting(int) { _exit(end_status); }

// The game ends as at SIGTERM. Called from Xlib's handlers and from SDL's
// event filter, where nothing may call back into Xlib, on the thread in
// the Xlib call, which is the game's own: SDL's queue takes the quit, and
// the loop reads it next. Where that thread is inside SDL's wait, SDL wakes
// the wait through its second connection, which may be gone with the
// server: that is the end's work done in place (connection_broken).
void queue_quit() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    quit.common.timestamp = SDL_GetTicks();
    SDL_PeepEvents(&quit, 1, SDL_ADDEVENT, 0, 0);
}

// Another program destroyed the game's window.
void window_went() {
    if (!watching || window_gone.exchange(true)) return;
    queue_quit();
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
// ended). Once the end's work is done, nothing is left to wait for: the
// process ends (Xlib would spin in a wait for an event that can no longer
// come). On the window's connection the game goes on to its end without
// it. Any other is SDL's second, used only to wake its own wait, where the
// game rests: Xlib ends the program as soon as this returns, so the end's
// work is done here first, where there is one; else Xlib's own handler says
// so and ends the program.
int connection_broken(Display* display) {
    if (end_done) end_process(end_status);
    if (display != nullptr && display == watched_display) {
        if (!connection_lost.exchange(true) && watching && !window_gone.exchange(true)) queue_quit();
        return 0;
    }
    if (end_work) {
        connection_lost = true;
        window_gone = true;
        end_process(end_work(end_context));
    }
    return previous_io_handler(display);
}

// Where Xlib would end the program after its handler returned; it goes on.
void go_on_without_display(Display*, void*) {}

// The server's word that the window is destroyed, as SDL reads it: a game
// that draws nothing (its window hidden) meets no error to tell it. The
// rest of X's events go no further, as when nobody asks for them, nor do
// the sound devices' comings and goings (see the header); every other event
// passes.
int watch_destroyed(void*, SDL_Event* event) {
    if (event->type == SDL_AUDIODEVICEADDED || event->type == SDL_AUDIODEVICEREMOVED) return 0;
    if (event->type != SDL_SYSWMEVENT) return 1;
    const SDL_SysWMmsg* msg = event->syswm.msg;
    if (msg && msg->subsystem == SDL_SYSWM_X11 && msg->msg.x11.event.type == DestroyNotify &&
        msg->msg.x11.event.xdestroywindow.window == watched_window)
        window_went();
    return 0;
}

}  // namespace

void toskavel_x11_install_error_and_lost_connection_handlers() {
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

void toskavel_x11_watch_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    watched_window = info.info.x11.window;
    if (previous_io_handler) {
        set_io_exit_handler(info.info.x11.display, go_on_without_display, nullptr);
        watched_display = info.info.x11.display;
    }
    // SDL's events ended and began again since the filter was set (a sound
    // device that would not open stops its subsystem, and SDL's events with
    // it, before the window's video starts them anew): the filter is set
    // again, which drops what SDL queued since. That is only what the making
    // of the window and the controllers' start queue (the window shown,
    // exposed, focused, which the first frame draws over; the controllers
    // found, which the pads open by themselves): a quit at SIGTERM is queued
    // only when SDL next reads its events, and nothing has read them yet.
    SDL_EventFilter filter = nullptr;
    void* data = nullptr;
    if (!SDL_GetEventFilter(&filter, &data) || filter != watch_destroyed) SDL_SetEventFilter(watch_destroyed, nullptr);
    watching = true;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void toskavel_x11_unwatch_window(SDL_Window* window) {
    if (!watching.exchange(false)) return;
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window_gone || connection_lost || !put_back_event || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11)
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

bool toskavel_x11_connection_lost() { return connection_lost; }

bool toskavel_x11_read_events_before_present() {
    if (watching && !window_gone) SDL_PumpEvents();
    return !window_gone;
}

void toskavel_x11_set_end_work(int32_t (*work)(void*), void* context) {
    end_work = work;
    end_context = context;
}

void toskavel_x11_end_work_done(int32_t status) {
    end_status = status;
    end_done = true;
    // Only the end of a watched X window can wait on the server.
    if (watched_window == 0 || answer_bounded) return;
    struct sigaction stop {};
    stop.sa_handler = stop_waiting;
    sigemptyset(&stop.sa_mask);
    if (sigaction(SIGALRM, &stop, &alarm_before) != 0) return;
    answer_bounded = true;
    alarm(kAnswerSeconds);
}

void toskavel_x11_end_over() {
    if (answer_bounded) {
        alarm(0);
        sigaction(SIGALRM, &alarm_before, nullptr);
        answer_bounded = false;
    }
    end_done = false;
    end_work = nullptr;
    end_context = nullptr;
}
