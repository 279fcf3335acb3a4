// The six classes of input device a launch preset can select, their names,
// a stand-alone class-list parser and the per-class device bookkeeping with
// its guard (pointer and keyboard stay usable when no selected class has a
// device present).
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"

enum toskavel_input_class : int32_t {
    TOSKAVEL_INPUT_CONTROLLER = 0,
    TOSKAVEL_INPUT_TOUCH = 1,
    TOSKAVEL_INPUT_MOUSE = 2,
    TOSKAVEL_INPUT_KEYBOARD = 3,
    TOSKAVEL_INPUT_PEN = 4,
    TOSKAVEL_INPUT_JOYSTICK = 5,
};

constexpr int32_t TOSKAVEL_INPUT_CLASS_COUNT = 6;

struct toskavel_input_set {
    uint32_t selected[TOSKAVEL_INPUT_CLASS_COUNT];
};

struct toskavel_input_error {
    int32_t line;
    int32_t column;
    char token[12];
    char message[96];
};

struct toskavel_input_backends {
    toskavel_input_set selected;
    int32_t present[TOSKAVEL_INPUT_CLASS_COUNT];
    int32_t guard;
};

const char* toskavel_input_class_name(int32_t code);
int32_t toskavel_input_class_from_name(const char* text, size_t length);
int32_t toskavel_input_class_device_kind(int32_t code);
int32_t toskavel_input_is_selected(const toskavel_input_set* set, int32_t code);

toskavel_status toskavel_input_parse(const char* text, size_t length, int32_t line, toskavel_input_set* set,
                                     toskavel_input_error* error);

void toskavel_input_backends_init(toskavel_input_backends* backends, const toskavel_input_set* set);
void toskavel_input_set_present(toskavel_input_backends* backends, int32_t code, int32_t count);
void toskavel_input_device_added(toskavel_input_backends* backends, int32_t code);
void toskavel_input_device_removed(toskavel_input_backends* backends, int32_t code);
int32_t toskavel_input_guard_engaged(const toskavel_input_backends* backends);
int32_t toskavel_input_accepts(const toskavel_input_backends* backends, int32_t code, int32_t flag);
