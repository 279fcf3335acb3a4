/*
 * Keeps two eight-entry tables matched by SDL instance id: slots hold an opened controller, its
 * trigger bits and the copy of its profile layout, and entries hold the pad state. Open fills a
 * slot and then an entry through add, which also registers the pad with the seats; release and
 * remove clear both and tell the seats. Event turns controller events into pad_button or pad_axis
 * calls on the entry's state. Analog triggers become button presses or releases only when they
 * cross the state's threshold.
 */
#include "engine/sdl/pads/padmgr.h"

#include <cstring>

#include "engine/pads/pad_profile.h"
#include "engine/sdl/pads/pad_db.h"

namespace {

void clear_slot(toskavel_padmgr_slot& s) {
    std::memset(&s, 0, sizeof s);
    // An instance of -1 marks a free slot. Open never stores a negative id, so -1 cannot match a
    // real instance.
    s.instance = -1;
}

void release_slot(toskavel_padmgr* mgr, toskavel_seats* seats, toskavel_padmgr_slot& s) {
    // The id is copied first because clear_slot wipes it, and the entry removal and the seat
    // notice both still need it.
    const int32_t instance = s.instance;
    if (s.controller) SDL_GameControllerClose(s.controller);
    clear_slot(s);
    toskavel_padmgr_remove(mgr, seats, instance);
}

// A controller unplugged while its removal went unseen would hold its slot
// for ever; such slots are given back.
void free_detached(toskavel_padmgr* mgr, toskavel_seats* seats) {
    // A slot in use with no controller is freed as well.
    for (toskavel_padmgr_slot& s : mgr->slots)
        if (s.in_use && (!s.controller || !SDL_GameControllerGetAttached(s.controller))) release_slot(mgr, seats, s);
}

// The profile of a device, with its mapping handed to SDL; true when it loaded.
bool apply_profile(int32_t device_index, char guid[33], toskavel_pad_profile* profile) {
    // The GUID is written into the caller's buffer whether or not a profile loads.
    toskavel_pad_guid_text(SDL_JoystickGetDeviceGUID(device_index), guid);
    const bool loaded = toskavel_pad_profile_load(guid, profile) == TOSKAVEL_OK;
    // The mapping reaches SDL before the controller is opened, so SDL opens the device with it. An
    // empty stored mapping is skipped.
    if (loaded && profile->sdl_mapping[0]) SDL_GameControllerAddMapping(profile->sdl_mapping);
    return loaded;
}

}  // namespace

void toskavel_padmgr_init(toskavel_padmgr* mgr) {
    if (!mgr) return;
    std::memset(mgr, 0, sizeof *mgr);
    for (toskavel_padmgr_entry& e : mgr->entries) e.instance = -1;
    for (toskavel_padmgr_slot& s : mgr->slots) clear_slot(s);
}

void toskavel_padmgr_close(toskavel_padmgr* mgr) {
    if (!mgr) return;
    for (toskavel_padmgr_slot& s : mgr->slots) {
        // Close does not tell the seats; it only closes the controllers and resets both tables.
        if (s.in_use && s.controller) SDL_GameControllerClose(s.controller);
    }
    toskavel_padmgr_init(mgr);
}

void toskavel_padmgr_open(toskavel_padmgr* mgr, toskavel_seats* seats, int32_t device_index,
                          const toskavel_pad_layout* default_layout) {
    if (!mgr) return;
    free_detached(mgr, seats);
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(device_index);
    // An instance that is already open is ignored, so the joystick-added and controller-added
    // events for one device open it only once.
    if (instance < 0 || toskavel_padmgr_slot_of(mgr, instance)) return;
    char guid[33];
    toskavel_pad_profile profile;
    const bool loaded = apply_profile(device_index, guid, &profile);
    SDL_GameController* gc = SDL_GameControllerOpen(device_index);
    if (!gc) return;
    const char* serial = SDL_GameControllerGetSerial(gc);
    toskavel_padmgr_slot* slot = nullptr;
    for (toskavel_padmgr_slot& s : mgr->slots) {
        if (!s.in_use) {
            slot = &s;
            break;
        }
    }
    // When all eight slots are taken, the controller is closed again and nothing is registered.
    if (!slot) {
        SDL_GameControllerClose(gc);
        return;
    }
    slot->instance = instance;
    slot->controller = gc;
    slot->triggers = 0;
    slot->in_use = 1;
    const toskavel_pad_layout* layout = default_layout;
    // The state is given the slot's copy of the layout, because profile is a local that dies when
    // open returns.
    if (loaded) {
        slot->layout = profile.layout;
        layout = &slot->layout;
    }
    int32_t side = -1;
    toskavel_padmgr_add(mgr, seats, instance, guid, serial ? serial : "", layout, &side);
}

int32_t toskavel_padmgr_event(toskavel_padmgr* mgr, toskavel_seats* seats, const SDL_Event* event,
                              const toskavel_pad_layout* default_layout, toskavel_pad_action* out, int32_t room) {
    if (!mgr || !event) return 0;
    switch (event->type) {
    case SDL_JOYDEVICEADDED: {
        char guid[33];
        toskavel_pad_profile profile;
        // The profile mapping is applied to any joystick, so a device SDL did not know can pass
        // the SDL_IsGameController check just after.
        apply_profile(event->jdevice.which, guid, &profile);
        if (SDL_IsGameController(event->jdevice.which))
            toskavel_padmgr_open(mgr, seats, event->jdevice.which, default_layout);
        return 0;
    }
    case SDL_CONTROLLERDEVICEADDED: toskavel_padmgr_open(mgr, seats, event->cdevice.which, default_layout); return 0;
    case SDL_CONTROLLERDEVICEREMOVED:
        // An instance without a slot still has its entry cleared and the seats told.
        if (toskavel_padmgr_slot* s = toskavel_padmgr_slot_of(mgr, event->cdevice.which))
            release_slot(mgr, seats, *s);
        else
            toskavel_padmgr_remove(mgr, seats, event->cdevice.which);
        return 0;
    case SDL_CONTROLLERAXISMOTION: {
        const SDL_ControllerAxisEvent& a = event->caxis;
        // Triggers become buttons through pad_trigger. The bits 1 and 2 match the slot's triggers
        // field.
        if (a.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT)
            return toskavel_pad_trigger(mgr, a.which, TOSKAVEL_PAD_BUTTON_LTRIGGER, 1, a.value, a.timestamp, out, room);
        if (a.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
            return toskavel_pad_trigger(mgr, a.which, TOSKAVEL_PAD_BUTTON_RTRIGGER, 2, a.value, a.timestamp, out, room);
        // Only SDL axes 0 to 3 (the two sticks' X and Y) reach pad_axis.
        if (a.axis <= 3) toskavel_pad_axis(toskavel_padmgr_state(mgr, a.which), a.axis, a.value, a.timestamp);
        return 0;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const SDL_ControllerButtonEvent& b = event->cbutton;
        // Buttons past SDL's d-pad right (index 14) are ignored.
        if (b.button > 14) return 0;
        return toskavel_pad_button(toskavel_padmgr_state(mgr, b.which), b.button,
                                   event->type == SDL_CONTROLLERBUTTONDOWN, b.timestamp, out, room);
    }
    default: return 0;
    }
}

toskavel_status toskavel_padmgr_add(toskavel_padmgr* mgr, toskavel_seats* seats, int32_t instance, const char* guid,
                                    const char* serial, const toskavel_pad_layout* layout, int32_t* side) {
    if (side) *side = -1;
    if (!mgr) return TOSKAVEL_INVALID;
    // The instance's own entry is reused if it has one, otherwise the first free entry; OVERRUN
    // comes back when all eight are in use. Re-adding an instance reinitialises its state.
    int32_t e = toskavel_padmgr_find(mgr, instance);
    for (int32_t i = 0; i < TOSKAVEL_PADMGR_PADS && e < 0; ++i)
        if (!mgr->entries[i].in_use) e = i;
    if (e < 0) return TOSKAVEL_OVERRUN;
    toskavel_padmgr_entry& entry = mgr->entries[e];
    entry.instance = instance;
    entry.in_use = 1;
    toskavel_pad_state_init(&entry.state, layout, nullptr);
    // Without seats, the pad is tracked but never given a side.
    if (!seats) return TOSKAVEL_OK;
    return toskavel_seats_pad_added(seats, instance, guid, serial, side);
}

void toskavel_padmgr_remove(toskavel_padmgr* mgr, toskavel_seats* seats, int32_t instance) {
    if (!mgr) return;
    const int32_t e = toskavel_padmgr_find(mgr, instance);
    if (e >= 0) {
        std::memset(&mgr->entries[e], 0, sizeof mgr->entries[e]);
        mgr->entries[e].instance = -1;
    }
    // The seats are told even when no entry matched the instance.
    if (seats) toskavel_seats_pad_removed(seats, instance);
}

toskavel_pad_state* toskavel_padmgr_state(toskavel_padmgr* mgr, int32_t instance) {
    const int32_t e = toskavel_padmgr_find(mgr, instance);
    return e >= 0 ? &mgr->entries[e].state : nullptr;
}

int32_t toskavel_padmgr_find(const toskavel_padmgr* mgr, int32_t instance) {
    if (!mgr) return -1;
    // A linear scan over in-use entries; -1 for a null manager or an unknown instance.
    for (int32_t i = 0; i < TOSKAVEL_PADMGR_PADS; ++i)
        if (mgr->entries[i].in_use && mgr->entries[i].instance == instance) return i;
    return -1;
}

toskavel_padmgr_slot* toskavel_padmgr_slot_of(toskavel_padmgr* mgr, int32_t instance) {
    if (!mgr) return nullptr;
    for (toskavel_padmgr_slot& s : mgr->slots)
        if (s.in_use && s.instance == instance) return &s;
    return nullptr;
}

uint32_t toskavel_padmgr_count(const toskavel_padmgr* mgr) {
    if (!mgr) return 0;
    uint32_t n = 0;
    for (const toskavel_padmgr_entry& e : mgr->entries) n += e.in_use ? 1 : 0;
    return n;
}

int32_t toskavel_pad_trigger(toskavel_padmgr* mgr, int32_t instance, uint32_t button, uint32_t bit, int16_t value,
                             uint32_t time, toskavel_pad_action* out, int32_t room) {
    toskavel_padmgr_slot* slot = toskavel_padmgr_slot_of(mgr, instance);
    toskavel_pad_state* state = toskavel_padmgr_state(mgr, instance);
    if (!slot || !state) return 0;
    // The raw value is scaled to 0..1 of 32767 and compared with the state's threshold. For
    // example, 16384 gives about 0.50002, which counts as held against a threshold of 0.5.
    const bool held = static_cast<float>(value) / 32767.0f >= state->trigger_threshold;
    // Only a change in the held state emits anything, so repeated motion on the same side of the
    // threshold returns 0 actions.
    if (held == ((slot->triggers & bit) != 0)) return 0;
    if (held)
        slot->triggers |= bit;
    else
        slot->triggers &= ~bit;
    return toskavel_pad_button(state, button, held ? 1 : 0, time, out, room);
}
