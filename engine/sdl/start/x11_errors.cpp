#include "engine/sdl/start/x11_errors.h"

#include <cstdlib>

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

using Handler = int (*)(Display*, XErrorEvent*);
using SetHandler = Handler (*)(Handler);

Handler previous_handler = nullptr;

int drop_windows_gone(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow) return 0;
    return previous_handler ? previous_handler(display, error) : 0;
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
    previous_handler = set(drop_windows_gone);
    installed = true;
}
