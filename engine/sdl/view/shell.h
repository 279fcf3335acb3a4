// The windowed run: the window, its renderer and streaming texture, the
// optional movie, the front-end menus or the setup screen when no game was
// handed in, the in-game art and HUD, and the main loop until the user
// quits. Main thread only.
#pragma once

#include <cstdint>

#include "engine/start/run_config.h"

// 0 on a normal end; 1 on an SDL set-up failure, a null configuration, or
// when the game this run opened itself could not be saved at the end; else
// the result of the menus or the setup screen when they end the run. Only
// the SDL subsystems this run started are stopped again, so an audio device
// the caller opened stays valid until the caller closes it.
int32_t toskavel_engine_run(const toskavel_run_config* config);
