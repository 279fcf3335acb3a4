// The controller-mapping wizard's model: 21 steps, one per standard control,
// each answered by a raw button, hat direction or axis (or skipped), and the
// SDL game-controller mapping string built from the answers. The SDL run
// that drives it lives in engine/sdl/map_controller.
#pragma once

#include <cstdint>

#include "lib/core/error.h"

constexpr int32_t TOSKAVEL_MAP_STEPS = 21;
constexpr int32_t TOSKAVEL_MAP_AXIS_THRESHOLD = 20000;

enum toskavel_map_step_kind : int32_t {
    TOSKAVEL_MAP_STEP_BUTTON = 0,
    TOSKAVEL_MAP_STEP_DPAD = 1,
    TOSKAVEL_MAP_STEP_AXIS = 2,
    TOSKAVEL_MAP_STEP_TRIGGER = 3,
};

enum toskavel_mapping_input_kind : int32_t {
    TOSKAVEL_MAP_INPUT_NONE = 0,
    TOSKAVEL_MAP_INPUT_BUTTON = 1,
    TOSKAVEL_MAP_INPUT_HAT = 2,
    TOSKAVEL_MAP_INPUT_AXIS = 3,
};

struct toskavel_map_step {
    const char* sdl_name;
    const char* prompt;
    int32_t kind;
};

struct toskavel_mapping_input {
    int32_t kind;
    int32_t index;
    int32_t hat_value;
    int32_t half;  // -1 negative half, +1 positive half, 0 whole axis
    uint32_t inverted;
};

struct toskavel_map_wizard {
    char guid[33];
    char name[64];
    int32_t step_count;
    int32_t current;
    uint32_t cancelled;
    toskavel_mapping_input inputs[TOSKAVEL_MAP_STEPS];
};

void toskavel_map_wizard_init(toskavel_map_wizard* wizard, const char* guid, const char* name);
const toskavel_map_step* toskavel_map_wizard_step(const toskavel_map_wizard* wizard);
int32_t toskavel_map_wizard_done(const toskavel_map_wizard* wizard);
// 0 taken; 1 another step already holds the same input; 2 no usable input;
// 3 cancelled or done.
toskavel_status toskavel_map_wizard_add(toskavel_map_wizard* wizard, const toskavel_mapping_input* input);
void toskavel_map_wizard_skip(toskavel_map_wizard* wizard);
void toskavel_map_wizard_back(toskavel_map_wizard* wizard);
void toskavel_map_wizard_cancel(toskavel_map_wizard* wizard);
void toskavel_map_wizard_prompt(const toskavel_map_wizard* wizard);
toskavel_status toskavel_map_wizard_build(const toskavel_map_wizard* wizard, char* buf, uint64_t size,
                                          uint64_t* length);
toskavel_status toskavel_mapping_token(const toskavel_mapping_input* input, char* buf, uint64_t size);
int32_t toskavel_mapping_axis_capture(int32_t step_kind, int32_t axis, int32_t value, int32_t rest, int32_t threshold,
                                      toskavel_mapping_input* out);
int32_t toskavel_map_wizard_step_count();
const toskavel_map_step* toskavel_map_wizard_step_at(uint32_t index);
