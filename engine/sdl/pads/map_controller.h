// `toskavel --map-controller`: teaches SDL an unknown controller by walking
// the user through the 21 mapping steps on joystick 0, then hands the
// mapping to SDL and saves it in the controller's profile. Prompts go to
// standard output, failures to standard error.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "engine/pads/map_wizard.h"

constexpr int32_t TOSKAVEL_MAP_AXES = 32;

// One run of the wizard on an opened joystick, driven event by event.
struct toskavel_map_session {
    SDL_Joystick* joystick;
    SDL_JoystickID instance;
    toskavel_map_wizard wizard;
    int32_t rest[TOSKAVEL_MAP_AXES];
    uint32_t seen[TOSKAVEL_MAP_AXES];
    uint32_t armed[TOSKAVEL_MAP_AXES];
};

// The whole run; the exit status (0 saved, 1 otherwise).
int32_t toskavel_map_controller_run();

// Opens joystick 0 and prints the first prompt; 0, or 1 after the message.
// An axis rests where SDL first reported it (its initial state).
int32_t toskavel_map_session_begin(toskavel_map_session* session);
// Handles one event; 1 while the wizard has a step to answer.
int32_t toskavel_map_session_event(toskavel_map_session* session, const SDL_Event* event);
// Builds, applies and saves the mapping; the exit status.
int32_t toskavel_map_session_finish(toskavel_map_session* session);
void toskavel_map_session_end(toskavel_map_session* session);
