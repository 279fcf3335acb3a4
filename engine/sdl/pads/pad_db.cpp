/*
 * Wraps SDL's mapping calls so that null or empty text returns -1 before SDL sees it. Formats
 * GUIDs after clearing bytes 2 and 3, giving 32 hex characters plus the terminator.
 */
#include "engine/sdl/pads/pad_db.h"

#include <SDL.h>

int32_t toskavel_gamecontrollerdb_load(const char* path) {
    if (!path || !*path) return -1;
    return SDL_GameControllerAddMappingsFromFile(path);
}

int32_t toskavel_gamecontrollerdb_add(const char* mapping) {
    if (!mapping || !*mapping) return -1;
    return SDL_GameControllerAddMapping(mapping);
}

void toskavel_pad_guid_text(SDL_JoystickGUID guid, char out[33]) {
    guid.data[2] = 0;
    guid.data[3] = 0;
    SDL_JoystickGetGUIDString(guid, out, 33);
}
