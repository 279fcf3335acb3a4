// The new-game setup screen in the window: opens the chosen scenario, fills
// the seats from its side records, loads the art and the layout of the
// game's UI resource, feeds the screen with keys, mouse, touch and
// controllers, and on start opens the front-end session the shell plays.
// The art, the layout and the title are worked out in engine/setup_art,
// which composes the shield sheet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/formats/indexed_image.h"

struct toskavel_shell;
struct toskavel_run_config;
struct toskavel_frontend_session;
struct toskavel_seats;
struct toskavel_vfs;
struct toskavel_setup;
struct toskavel_setup_art;

// 0 when the screen was left (cancel, or a closed window: *quit = 1) or a
// game was opened (*started = 1); 1 when the scenario could not be opened or
// the game not started: the reason ("cannot open scenario 'F': why") goes
// to `failure` (cut to failure_cap - 1) when given, as the menus do for a
// scenario picked in them, else to standard error as "toskavel: --setup:
// ...". What the screen says while it stays open (a line-up that makes no
// game) begins "toskavel: " or "toskavel: --setup: " alike. `quit` may be
// null. The
// seats record and the session stay with the caller; the last setup is kept
// in the per-user state folder (toskavel_setup_last_path). While no stick is
// deflected the screen sleeps until the next event.
int32_t toskavel_setup_screen_run(toskavel_shell* shell, toskavel_run_config* config, toskavel_frontend_session* fs,
                                  toskavel_seats* seats, int32_t* started, int32_t* quit, char* failure = nullptr,
                                  size_t failure_cap = 0);
// Draws the screen, the pointer when shown, and presents the frame.
void toskavel_setup_screen_draw(toskavel_shell* shell, const toskavel_setup* setup, const toskavel_setup_art* art);
// Paints each colour's shield base and crest into its cell of the sheet
// (engine/menus/setup_art.h tells how).
void toskavel_setup_shields_compose(const toskavel_vfs* index, toskavel_indexed_image* sheet);
