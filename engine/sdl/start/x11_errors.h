#pragma once

// SDL wakes its own wait by sending an event to the window through a second
// connection to the X server. A key that ends the game arrives during that
// wait, so the wakeup is on its way while the game destroys the window, and
// the server may take the destruction first. The error then reaches Xlib's
// default handler as SDL closes its connections, which prints "X Error of
// failed request" and ends the program with status 1 after a clean quit.
//
// Installs, before SDL loads Xlib, a handler that drops that one error (a
// window already gone, named by an event sent to it) and passes every other
// error to the handler that was there before (Xlib's own, which prints it and
// ends the program). SDL chains to the handler it found and puts it back when
// its video ends, so the handler stays for every window of the process.
// Does nothing where there is no X display or no Xlib. Call it once, before
// the first SDL_Init of video.
void toskavel_x11_drop_stale_wakeups();
