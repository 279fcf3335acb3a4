// SDL's side of the controller mapping database: loading a database file
// and adding one mapping string.
#pragma once

#include <cstdint>

// SDL's count of mappings added; -1 for a null or empty path or on failure.
int32_t toskavel_gamecontrollerdb_load(const char* path);
// SDL's add-mapping result (1 added, 0 updated, -1 refused or empty).
int32_t toskavel_gamecontrollerdb_add(const char* mapping);

#include <SDL.h>

// The GUID text that mappings and profiles use: SDL's GUID without the name
// checksum SDL 2.26 and later keep in bytes 2 and 3, because SDL matches
// mappings against GUIDs with that checksum cleared (a mapping that kept it
// would be accepted and never applied).
void toskavel_pad_guid_text(SDL_JoystickGUID guid, char out[33]);
