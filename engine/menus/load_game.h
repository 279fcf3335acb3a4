// LOAD GAME's search for the scenario a save was made from, among the
// scenarios the menus list: a save that names its scenario opens in the
// listed scenario it belongs to (toskavel_menu_saved_scenario) or in none;
// a save that names none (an earlier version's) opens in the first listed
// scenario that takes it. The menus word what the search found; the
// search itself draws and prints nothing. The caller owns every record.
#pragma once

#include <cstdint>

#include "engine/menus/scenario_list.h"
#include "lib/core/error.h"
#include "lib/frontend/frontend_session.h"
#include "lib/session/savegame.h"

// One open of the save in a listed scenario that failed.
struct toskavel_load_game_try {
    int32_t listed;  // the list entry, -1 for none
    toskavel_status status;
    toskavel_frontend_opts opts;  // its scenario_dir points into the list
    toskavel_frontend_open_report report;
};

struct toskavel_load_game_result {
    // The scenario the save records and the other name its folder was
    // reached by; "" for none (and for a save that cannot be read).
    char named[TOSKAVEL_SAVEGAME_SCENARIO_MAX + 1];
    char alias[TOSKAVEL_SAVEGAME_SCENARIO_MAX + 1];
    int32_t opened;  // the list entry the game opened in, -1 for none
    int32_t listed;  // a named save: the listed scenario it belongs to, -1 for none
    // A named save: the open in its listed scenario. A save that names
    // none: the last scenario tried.
    toskavel_load_game_try refused;
    // A save that names none: the first listed scenario that could not be
    // played (listed -1 for none), which may be why none took it.
    toskavel_load_game_try broken;
};

// Opens the save `base->load_path` into `fs` in the listed scenario it
// belongs to, each try with `base` but for its scenario folder and report
// (`base->seats`, when given, is set up afresh with eight seats before
// each). A try that fails leaves `fs` closed. 1 when the game opened (in
// `out->opened`), else 0 with what stopped it in `out`.
int32_t toskavel_menu_load_game(const toskavel_menu_scenario* list, int32_t count, const toskavel_frontend_opts* base,
                                toskavel_frontend_session* fs, toskavel_load_game_result* out);
