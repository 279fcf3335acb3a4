// The front-end menus in the window: main menu, scenario and campaign
// browsers, random maps, load game and credits, ending in the setup screen
// (or a loaded game) that opens the session the shell then plays.
#pragma once

#include <cstdint>

struct toskavel_shell;
struct toskavel_run_config;
struct toskavel_frontend_session;
struct toskavel_seats;

// *started = 1 when a game was opened into `fs` (by the setup screen, or by
// loading the run's save file). Returns 0 when a game was opened or the user
// quit; the setup screen's non-zero result when it failed.
// `config->scenario_dir` then points into storage the caller owns
// (`scenario_dir`, `scenario_dir_size` bytes), never into the menus' state.
int32_t toskavel_frontend_menu_run(toskavel_shell* shell, toskavel_run_config* config, toskavel_frontend_session* fs,
                                   toskavel_seats* seats, int32_t* started, char* scenario_dir,
                                   uint64_t scenario_dir_size);

// A game started on a random map plays from a copy of a scenario folder
// that the menus made; the shell calls this once the game has ended (after
// the session is closed) to remove it. Harmless to call at any time: it
// does nothing when the last menu run left no such folder. The menus remove
// the folder themselves when no game was opened on it.
void toskavel_frontend_menu_cleanup();
