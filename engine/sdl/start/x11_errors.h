#pragma once

// SDL asks the X server about windows that another client, or SDL itself,
// may destroy at any moment, and Xlib's default handler ends the program
// with status 1 on the error that follows ("X Error of failed request:
// BadWindow"). Two such races are known: SDL wakes its own wait by sending
// an event to the window through a second connection, and the key that ends
// the game arrives during that wait, so the wakeup can still be on its way
// when the game destroys the window; and when the window moves, SDL asks for
// the window manager's frame around it and then for the frame's place, and
// the window manager may have replaced the frame in between.
//
// Installs, before SDL loads Xlib, a handler that drops every error naming a
// window that is gone (the request it failed had no effect; nothing is left
// to do about it) and passes every other error to the handler that was there
// before (Xlib's own, which prints it and ends the program). SDL chains to
// the handler it found and puts it back when its video ends, so the handler
// stays for every window of the process. Does nothing where there is no X
// display or no Xlib. Call it before the first SDL_Init of video.
void toskavel_x11_drop_windows_gone();
