// Placeholder until the menus land: leaves without a game.
#include "engine/sdl/menus.h"

int32_t toskavel_frontend_menu_run(toskavel_shell*, toskavel_run_config*, toskavel_frontend_session*, toskavel_seats*,
                                   int32_t* started, char*, uint64_t) {
    if (started) *started = 0;
    return 0;
}
