// SDL wakes its own wait by sending an event to the window through a second
// connection to the X server. A click that ends the wizard arrives during
// that wait, so the wakeup can still be on its way when the window is
// destroyed, and the server may take the destruction first; Xlib's default
// handler then prints "X Error of failed request" as SDL closes its
// connections and ends the wizard with status 1 after a clean quit.
#pragma once

// Installs, before SDL loads Xlib, a handler that drops that one error (a
// window already gone, named by an event sent to it) and passes every other
// error to the handler that was there before (Xlib's own, which prints it and
// ends the program). SDL chains to it and puts it back when its video ends.
// Does nothing without an X display or Xlib; once is enough.
void drop_stale_x11_wakeups();
