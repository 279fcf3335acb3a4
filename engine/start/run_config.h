// The engine's run configuration: built by main from the command line,
// partly filled by the preset loader, copied by the windowed run.
#pragma once

#include <cstdint>

#include "engine/start/preset.h"

struct toskavel_frontend_session;
struct toskavel_audio;

struct toskavel_run_config {
    uint32_t stats;
    uint32_t fullscreen;
    int32_t window_width;
    int32_t window_height;
    int32_t logical_width;
    int32_t logical_height;
    toskavel_scaling scaling;
    uint32_t pause_when_hidden;
    uint32_t switches[20];
    uint32_t preset_loaded;
    toskavel_frontend_session* session;
    const char* save_path;
    const char* scenario_dir;
    // The folder name in the data root that saves record for scenario_dir;
    // null: the names of scenario_source.
    const char* scenario_name;
    // The folder whose names saves record; null: scenario_dir (a random
    // map's copy names the listed scenario it was copied from).
    const char* scenario_source;
    uint64_t seed;
    uint32_t start_gold;
    uint32_t ai_difficulty;
    const char* setup_save_path;
    const char* data_root;
    const char* rules_path;
    toskavel_audio* audio;
    const char* movie_path;
};
