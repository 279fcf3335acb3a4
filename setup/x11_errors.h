// SDL asks the X server about windows that another client, or SDL itself,
// may destroy at any moment, and Xlib's default handler ends the program
// with status 1 on the error that follows: SDL's wakeup of its own wait can
// reach the window after the wizard's quit destroyed it, and the window
// manager can replace the frame around the window between two of SDL's
// questions about it.
#pragma once

// Installs, before SDL loads Xlib, a handler that drops every error naming a
// window that is gone (the request it failed had no effect) and passes every
// other error to the handler that was there before (Xlib's own, which prints
// it and ends the program). SDL chains to it and puts it back when its video
// ends. Also installs the lost-connection (I/O error) handler, where Xlib 1.7
// or later lets the wizard go on after a connection is lost (see the window
// watch below), and sets SDL's event filter for that watch while SDL's queue
// does not exist yet, so that setting it drops nothing queued. Does nothing
// without an X display or Xlib; once is enough. Call it before SDL starts.
void install_x11_error_and_lost_connection_handlers();

// The wizard's window, once SDL has made it for good (with its renderer).
// Another program may destroy it (`xdotool windowclose`), which SDL never
// says: the server's word of it, or an error naming it as a window or a
// drawable (SDL drawing into it), is the sign. SDL is then given a quit,
// as at the window's close, so a running install is cancelled, and
// x11_window_gone() tells it from then on; the error is dropped. The wizard
// lets go of the window before destroying it; errors about it are dropped
// from then on. Does nothing for a window that is not X11's.
//
// The connection to the server can end from outside too (`xdotool
// windowkill`, xkill, the server's own end), where Xlib's handler would end
// the wizard at once and leave its install running: on the window's
// connection that is taken as the window's end as well (no quit is queued:
// the frame loop reads x11_window_gone() itself), and x11_connection_lost()
// tells it. Nothing more may be asked of that connection: neither a present
// nor the end of SDL's video.
struct SDL_Window;
void watch_x11_window(SDL_Window* window);
void unwatch_x11_window(SDL_Window* window);
bool x11_window_gone();
bool x11_connection_lost();

// Called right before each present: reads the events the server has sent
// into SDL's queue, so that a DestroyNotify already on its way is seen. Then
// says whether the window may still be presented into (false once it is
// known to be gone; true for a window that is not watched).
bool read_x11_events_before_present();
