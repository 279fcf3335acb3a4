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
// stays for every window of the process. Also sets SDL's event filter for the
// window watch below while SDL's queue does not exist yet, so that setting it
// drops nothing queued. Does nothing where there is no X display or no Xlib.
// Call it before SDL starts.
void toskavel_x11_drop_windows_gone();

// The game's window, once SDL has made it for good (with its renderer).
// Another program may destroy it (`xdotool windowclose`), and SDL never says
// so: the server's word of it, or an error naming it as a window or a
// drawable (SDL drawing into it, asking its size), is the sign. Then SDL is
// given a quit, as at SIGTERM, so the game ends the way it does then, with
// its save, and toskavel_x11_window_gone() tells it from then on; the error
// is dropped. Before the game destroys the window itself it lets go of it,
// and errors about it are dropped from then on. Does nothing for a window
// that is not X11's.
//
// The connection to the server can end from outside too (`xdotool
// windowkill`, xkill, a desktop's force-quit, the server's own end), where
// Xlib's handler would end the program at once without its save: on the
// watched window's connection that is taken as the window's end as well,
// and toskavel_x11_connection_lost() tells it. Xlib answers nothing on that
// connection from then on, and nothing more may be asked of it: neither a
// present nor the end of SDL's video (the process ends without it).
struct SDL_Window;
void toskavel_x11_watch_window(SDL_Window* window);
void toskavel_x11_unwatch_window(SDL_Window* window);
bool toskavel_x11_window_gone();
bool toskavel_x11_connection_lost();

// Called right before each present: reads what the server has sent, so that
// a DestroyNotify already on its way is seen, and says whether the window
// may still be presented into (false once it is known to be gone; true for a
// window that is not watched).
bool toskavel_x11_window_presentable();
