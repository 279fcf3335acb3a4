#pragma once

#include <cstdint>

// What X can do to the game from outside: errors about windows that are
// gone, the game's window destroyed by another program, the connection to
// the X server lost (the client killed, the server ended), and a server
// that no longer answers at the game's end.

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
// Installs, before SDL loads Xlib, three handlers for the whole process:
// - the X error handler: drops every error naming a window that is gone (the
//   request it failed had no effect; nothing is left to do about it) and
//   passes every other error to the handler that was there before (Xlib's
//   own, which prints it and ends the program). SDL chains to the handler it
//   found and puts it back when its video ends, so the handler stays for
//   every window of the process;
// - the lost-connection (I/O error) handler, where Xlib 1.7 or later lets
//   the program go on after a connection is lost (see the window watch and
//   the end below);
// - SDL's event filter for the window watch, set while SDL's queue does not
//   exist yet, so that setting it drops nothing queued. It also drops the
//   sound devices' comings and goings, which nothing reads: SDL queues them
//   from its sound thread, and an event queued from another thread while
//   the game waits wakes the wait through X.
// Does nothing where there is no X display or no Xlib. Call it before SDL
// starts.
void toskavel_x11_install_error_and_lost_connection_handlers();

// The game's window, once SDL has made it for good (with its renderer).
// Another program may destroy it (`xdotool windowclose`), and SDL never says
// so: the server's word of it, or an error naming it as a window or a
// drawable (SDL drawing into it, asking its size), is the sign. Then SDL's
// queue is given a quit, as at SIGTERM, so the game ends the way it does
// then, with its save, and toskavel_x11_window_gone() tells it from then on;
// the error is dropped. Before the game destroys the window itself it lets
// go of it, and errors about it are dropped from then on. Does nothing for
// a window that is not X11's.
//
// The connection to the server can end from outside too (`xdotool
// windowkill`, xkill, a desktop's force-quit, the server's own end, a
// logout), where Xlib's handler would end the program at once without its
// save: on the watched window's connection that is taken as the window's
// end as well, whatever becomes of the signals the game was started with,
// and toskavel_x11_connection_lost() tells it. Xlib answers nothing on that
// connection from then on, and nothing more may be asked of it: neither a
// present nor the end of SDL's video (the process ends without it).
struct SDL_Window;
void toskavel_x11_watch_window(SDL_Window* window);
void toskavel_x11_unwatch_window(SDL_Window* window);
bool toskavel_x11_window_gone();
bool toskavel_x11_connection_lost();

// Called right before each present: reads the events the server has sent
// into SDL's queue, so that a DestroyNotify already on its way is seen.
// Then says whether the window may still be presented into (false once it
// is known to be gone; true for a window that is not watched).
bool toskavel_x11_read_events_before_present();

// The end of a run whose window is watched. SDL waits on X at its video's
// end (a window's hide waits for the server's word that it is unmapped), a
// wait that never ends, or spins, once the connection is lost or the server
// stopped answering meanwhile; and SDL's second connection, lost with the
// server, would have Xlib end the program with status 1 before the game is
// saved. So:
// - `work`, set for the run's life (null clears it), writes what the player
//   keeps (the game's save, a random map's folder gone) and gives the run's
//   exit status. Where a connection other than the window's is lost, it is
//   called in place and the process ends with its status (SDL uses that
//   connection only to wake its own wait: the game rests in that wait, so
//   what it writes is whole). The run calls it itself at its own end too:
//   it must do its work once and give the same status again after.
// - toskavel_x11_end_work_done, called by that work once it is done: from
//   then on a lost connection ends the process at once with `status`, and
//   so does a server that does not let the run's end finish within a few
//   seconds.
// - toskavel_x11_end_over, once the run's end has spoken to X for the last
//   time: the bound is lifted and the work forgotten.
void toskavel_x11_set_end_work(int32_t (*work)(void* context), void* context);
void toskavel_x11_end_work_done(int32_t status);
void toskavel_x11_end_over();
