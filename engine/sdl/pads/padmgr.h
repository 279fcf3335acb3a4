// The pad manager: opens up to eight game controllers with their stored
// profiles (the profile's SDL mapping applied first), registers them with
// the hotseat seats, and turns controller events into pad actions through
// each controller's layout. Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "engine/pads/pad_layout.h"
#include "engine/pads/pad_state.h"
#include "lib/session/seats.h"

constexpr int32_t TOSKAVEL_PADMGR_PADS = 8;

struct toskavel_padmgr_entry {
    int32_t instance;
    uint32_t in_use;
    toskavel_pad_state state;
};

struct toskavel_padmgr_slot {
    int32_t instance;
    SDL_GameController* controller;
    uint32_t triggers;  // 1 left, 2 right held
    uint32_t in_use;
    toskavel_pad_layout layout;  // the profile's layout, when one loaded
};

// Pad states point into the slots' layouts: a manager is not copied or moved
// while controllers are open.
struct toskavel_padmgr {
    toskavel_padmgr_entry entries[TOSKAVEL_PADMGR_PADS];
    toskavel_padmgr_slot slots[TOSKAVEL_PADMGR_PADS];
};

void toskavel_padmgr_init(toskavel_padmgr* mgr);
void toskavel_padmgr_close(toskavel_padmgr* mgr);
// Slots whose controller is no longer attached are freed first, so a
// controller plugged back in finds room even when its removal went unseen.
void toskavel_padmgr_open(toskavel_padmgr* mgr, toskavel_seats* seats, int32_t device_index,
                          const toskavel_pad_layout* default_layout);
int32_t toskavel_padmgr_event(toskavel_padmgr* mgr, toskavel_seats* seats, const SDL_Event* event,
                              const toskavel_pad_layout* default_layout, toskavel_pad_action* out, int32_t room);
toskavel_status toskavel_padmgr_add(toskavel_padmgr* mgr, toskavel_seats* seats, int32_t instance, const char* guid,
                                    const char* serial, const toskavel_pad_layout* layout, int32_t* side);
void toskavel_padmgr_remove(toskavel_padmgr* mgr, toskavel_seats* seats, int32_t instance);
toskavel_pad_state* toskavel_padmgr_state(toskavel_padmgr* mgr, int32_t instance);
int32_t toskavel_padmgr_find(const toskavel_padmgr* mgr, int32_t instance);
toskavel_padmgr_slot* toskavel_padmgr_slot_of(toskavel_padmgr* mgr, int32_t instance);
uint32_t toskavel_padmgr_count(const toskavel_padmgr* mgr);
int32_t toskavel_pad_trigger(toskavel_padmgr* mgr, int32_t instance, uint32_t button, uint32_t bit, int16_t value,
                             uint32_t time, toskavel_pad_action* out, int32_t room);
