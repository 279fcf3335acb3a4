// The X error that SDL's wakeup leaves when it races the end of a window,
// made on connections of the test's own (the race itself cannot be ordered
// from outside). The tests that include this link Xlib.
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

// Another error on the same window: mapping it.
inline void map_window(Window w) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) std::exit(3);
    XMapWindow(d, w);
    XCloseDisplay(d);
}

}  // namespace toskavel_test
