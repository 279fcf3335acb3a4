// Launch presets: a small TOML subset naming the resolution, scaling, pause
// behaviour and code-patch switches (plus settings that are validated but
// not used yet), the engine's settings derived from it, and the loader that
// reports a preset on standard error and fills the run configuration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/start/input_class.h"
#include "lib/formats/codepatch.h"
#include "lib/core/error.h"

enum toskavel_scaling : int32_t {
    TOSKAVEL_SCALING_NEAREST = 0,
    TOSKAVEL_SCALING_INTEGER = 1,
};

constexpr int32_t TOSKAVEL_PRESET_MAX_UNKNOWN = 16;
// A preset is a few lines; a file above this is refused unread.
constexpr uint64_t TOSKAVEL_PRESET_MAX_BYTES = uint64_t{1} << 20;

struct toskavel_preset {
    char data[256];
    char overlay[256];
    char rules[64];
    char campaigns[64];
    toskavel_codepatch codepatch;
    int32_t width;
    int32_t height;
    int32_t scaling;
    int32_t pause_when_hidden;
    int32_t music;
    toskavel_input_set input;
    char controller[32];
    int32_t unknown_count;
    int32_t unknown_recorded;
    char unknown_keys[TOSKAVEL_PRESET_MAX_UNKNOWN][64];
};

struct toskavel_preset_error {
    int32_t line;  // 0 when the error is not tied to a line
    char message[128];
};

struct toskavel_settings {
    int32_t width;
    int32_t height;
    int32_t integer_scaling;
    int32_t pause_when_hidden;
    toskavel_codepatch codepatch;
    int32_t music;
    toskavel_input_set input;
    char data[256];
    char overlay[256];
    char rules[64];
    char campaigns[64];
    char controller[32];
};

struct toskavel_run_config;

void toskavel_preset_init(toskavel_preset* preset);
toskavel_status toskavel_preset_parse(const char* text, size_t length, toskavel_preset* preset,
                                      toskavel_preset_error* error);
void toskavel_preset_codepatch(const toskavel_preset* preset, toskavel_codepatch* switches);
const char* toskavel_preset_scaling_name(int32_t mode);
int32_t toskavel_scaling_is_integer(int32_t mode);
void toskavel_settings_defaults(toskavel_settings* settings);
void toskavel_preset_to_settings(const toskavel_preset* preset, toskavel_settings* settings);
// Reads, reports (standard error) and applies a preset file; 0 or 1.
int32_t toskavel_preset_load(const char* path, toskavel_run_config* config);
