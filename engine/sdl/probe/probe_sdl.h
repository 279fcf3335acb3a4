// The probe's SDL facts (render drivers, displays and their rotation, touch
// devices, game controllers) and the engine's `--probe` run.
#pragma once

#include "engine/probe/probe.h"

void toskavel_probe_read_sdl(toskavel_probe* probe);
// `toskavel --probe [OUT]`: the full report with the SDL facts to OUT ("-"
// or null: standard output). The exit status: 0, or 1 after "toskavel:
// --probe write failed: where: why" on standard error.
int toskavel_probe_run(const char* out_path);
