// The headless turn loop of toskavel-scn: a scenario played side-turn by
// side-turn as a bare game or as a game session with diplomacy, with
// computer sides, the catalogue of a data root, a launch preset's switches
// and save files.
#pragma once

#include <cstdint>

#include "lib/core/file_write.h"
#include "tools/scn_args.h"

// How --save is written (toskavel_file_write_output's options): the
// refusal at the start asks the same.
inline constexpr uint32_t TOSKAVEL_SCN_SAVE_WRITE = TOSKAVEL_FILE_WRITE_REPLACE_PREVIOUS;

// Largest save file --load reads.
inline constexpr uint64_t TOSKAVEL_SCN_MAX_SAVE_BYTES = 16777216;

// Runs the loop and prints its lines; the exit status (0, or 1 on failure).
int toskavel_scn_run_turns(const toskavel_scn_turn_options& options);
