// Launch presets as toskavel-scn reads them: for its preset check, and for
// the switch set of its headless turn loop.
#pragma once

#include "engine/start/preset.h"

// Reads and parses the preset file, reporting on standard error as the
// tool does (a read failure, a parse error with its line, a warning per
// unknown key). False when the file cannot be read or does not parse.
bool toskavel_scn_load_preset(const char* path, toskavel_preset* out);

// The preset check: loads the file and prints the settings it yields, one
// "key=value" line each. The exit status: 0, or 1 when it does not load.
int toskavel_scn_run_preset(const char* path);
