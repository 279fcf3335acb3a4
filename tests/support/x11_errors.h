// The X errors SDL meets when a window it asks about is gone (its wakeup
// racing the end of its own window, its question about the window manager's
// frame racing the frame's end), made on connections of the test's own: the
// races themselves cannot be ordered from outside. The tests that include
// this link Xlib.
#pragma once

#include <cstdlib>

#include <X11/Xlib.h>

namespace toskavel_test {

// A window made and destroyed on a connection of its own, gone at the server
// when this returns; None without a display.
inline Window gone_window() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return None;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 16, 16, 0, 0, 0);
    XDestroyWindow(d, w);
    XSync(d, False);
    XCloseDisplay(d);
    return w;
}

// What SDL's wakeup does, on a second connection as SDL's is: an event to the
// window, flushed; the error comes back when the connection is next read,
// here as it closes. Ends the program with status 3 without a display.
inline void send_to_window(Window w) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) std::exit(3);
    XClientMessageEvent event{};
    event.type = ClientMessage;
    event.display = d;
    event.window = w;
    event.format = 8;
    XSendEvent(d, w, False, NoEventMask, reinterpret_cast<XEvent*>(&event));
    XFlush(d);
    XCloseDisplay(d);
}

// What SDL asks of the frame around its window when the window moves: the
// frame's place on the screen.
inline void ask_place_of(Window w) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) std::exit(3);
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    XCloseDisplay(d);
}

// An error of another kind: the name of an atom that does not exist.
inline void ask_name_of_no_atom() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) std::exit(3);
    if (char* name = XGetAtomName(d, static_cast<Atom>(0x0fffffff))) XFree(name);
    XCloseDisplay(d);
}

}  // namespace toskavel_test
