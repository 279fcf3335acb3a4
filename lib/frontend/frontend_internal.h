// Helpers shared by the modules of the front-end session (open and close,
// sprite loading, turn flow). Not part of the library's interface.
#pragma once

#include <cstdint>

#include "lib/frontend/frontend_session.h"

// Sprite sheets: loads the set when the session has a data-root index and
// at least one terrain sheet loads (then the screen palette becomes the
// first loaded terrain sheet's); leaves `sprites` null otherwise.
void frontend_load_sprites(toskavel_frontend_session* fs);
void free_map_sprites(toskavel_map_sprites* sprites);

// The stem of a sheet: up to 9 bytes of the blob at the offset when the
// first is printable, else the default (may be null). An empty stem skips
// the sheet.
void extract_stem9(const uint8_t* blob, uint64_t blob_size, uint64_t offset, const char* fallback, char out[10]);

// The turn flow's helpers.
// After an end of turn: notes the winner the game names, once.
void frontend_note_winner(toskavel_frontend_session* fs);
// A decided game's bound seats: the banner and notices of the side whose
// turn it is are taken down.
void frontend_settle_decided(toskavel_frontend_session* fs);
int32_t is_side_ai(const toskavel_frontend_session* fs, int32_t side);
// The level the computer plays side `side` at (0 plays as 1).
uint32_t frontend_side_ai_level(const toskavel_frontend_session* fs, int32_t side);
int32_t frontend_has_active_human(const toskavel_frontend_session* fs);
void frontend_check_defeat_ex(toskavel_frontend_session* fs, bool require_human);
void frontend_activate_current_side(toskavel_frontend_session* fs);
void frontend_sync_ai_mask_from_seats(toskavel_frontend_session* fs);
void frontend_apply_ai_mask_to_seats(toskavel_frontend_session* fs, uint32_t mask);
// Plays the computer's sides from the current one on, never one twice
// (`already` is stepped from the start; -1 for none). true when the caller
// must return at once: defeat, a winner (in *winner) or no current side.
bool frontend_play_computer_sides(toskavel_frontend_session* fs, int32_t already, bool require_human, int32_t* winner);
// Centres the view on the bound seats' camera tile when the map exists.
void frontend_center_on_camera(toskavel_frontend_session* fs);
// The path scratch for a search of its own (null when there is none); the
// kept flood in it goes.
toskavel_path_scratch* frontend_lend_path_scratch(toskavel_frontend_session* fs);
