// Placeholder until the setup screen's run lands: leaves without a game.
#include "engine/sdl/setup_run.h"

int32_t toskavel_setup_screen_run(toskavel_shell*, toskavel_run_config*, toskavel_frontend_session*, toskavel_seats*,
                                  int32_t* started, int32_t* quit) {
    if (started) *started = 0;
    if (quit) *quit = 0;
    return 0;
}

void toskavel_setup_screen_draw(toskavel_shell*, const toskavel_setup*, const toskavel_setup_art*) {}

void toskavel_setup_shields_compose(const toskavel_vfs*, toskavel_indexed_image*) {}
