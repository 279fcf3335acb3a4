// The pad manager with SDL virtual joysticks: profiles applied on open
// (mapping handed to SDL, layout used), seats registration, events through
// the layout, triggers, removal, the ninth controller, and controllers
// plugged back in after an unseen removal.
#include "engine/sdl/pads/padmgr.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/pads/pad_profile.h"
#include "tests/engine/sdl/sdl_fixture.h"

namespace {

using namespace toskavel_test;

// Tests drive the pad manager with real virtual joysticks and with hand-built controller events.
class PadMgr : public SdlPadTest {
  protected:
    // A profile for the virtual joysticks' GUID: a full mapping, and a layout
    // whose A button types Z.
    static void save_profile(int index) {
        const std::string guid = guid_of(index);
        toskavel_pad_profile p;
        toskavel_pad_profile_init(&p, guid.c_str());
        // The raw numbers here differ from the first file's mapping, and both triggers are bound
        // as whole axes.
        std::snprintf(p.sdl_mapping, sizeof p.sdl_mapping,
                      "%s,Virtual Pad,a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,"
                      "leftshoulder:b9,rightshoulder:b10,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
                      "lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,platform:Linux,",
                      guid.c_str());
        const toskavel_pad_binding z = {TOSKAVEL_PAD_KEY, 'Z', 0};
        int32_t conflict;
        ASSERT_EQ(toskavel_pad_layout_bind(&p.layout, 0, 0, &z, 2, &conflict), TOSKAVEL_OK);
        std::snprintf(p.layout.id, sizeof p.layout.id, "zed");
        ASSERT_EQ(toskavel_pad_profile_save(&p), TOSKAVEL_OK);
    }
    // Each polled event is passed with the buffer space still free, offset by the actions already
    // written. The total written is returned.
    static int32_t deliver(toskavel_padmgr& m, toskavel_seats* seats, toskavel_pad_action* out, int32_t room) {
        SDL_PumpEvents();
        SDL_Event e;
        int32_t n = 0;
        while (SDL_PollEvent(&e)) n += toskavel_padmgr_event(&m, seats, &e, nullptr, out + n, room - n);
        return n;
    }
    // This builds a controller axis event for an instance id without touching any device.
    static SDL_Event caxis(int32_t instance, int axis, Sint16 value) {
        SDL_Event e = {};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = instance;
        e.caxis.axis = static_cast<Uint8>(axis);
        e.caxis.value = value;
        return e;
    }
    static SDL_Event cbutton(int32_t instance, int button, bool down) {
        SDL_Event e = {};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.which = instance;
        e.cbutton.button = static_cast<Uint8>(button);
        return e;
    }
};

TEST_F(PadMgr, ProfileMappingAndLayoutApplyOnOpen) {
    const int index = attach();
    save_profile(index);
    // SDL has no mapping for this GUID until the manager applies the profile on open.
    ASSERT_FALSE(SDL_IsGameController(index));
    toskavel_seats seats;
    toskavel_seats_init(&seats, 3);
    toskavel_padmgr m;
    toskavel_padmgr_init(&m);
    toskavel_padmgr_open(&m, &seats, index, nullptr);
    const int32_t instance = SDL_JoystickGetDeviceInstanceID(index);
    EXPECT_TRUE(SDL_IsGameController(index));
    ASSERT_NE(toskavel_padmgr_slot_of(&m, instance), nullptr);
    EXPECT_EQ(toskavel_padmgr_count(&m), 1u);
    EXPECT_EQ(toskavel_seats_pad_count(&seats), 1);
    // Opening registers the pad's GUID with the seats.
    EXPECT_STREQ(seats.pads[0].guid, guid_of(index).c_str());
    toskavel_padmgr_open(&m, &seats, index, nullptr);  // already open: nothing
    EXPECT_EQ(toskavel_padmgr_count(&m), 1u);
    const toskavel_pad_state* st = toskavel_padmgr_state(&m, instance);
    ASSERT_NE(st, nullptr);
    EXPECT_STREQ(st->layout->id, "zed");

    // A real press of raw button 0 arrives as the controller's A: key Z.
    SDL_GameController* gc = toskavel_padmgr_slot_of(&m, instance)->controller;
    SDL_Joystick* j = SDL_GameControllerGetJoystick(gc);
    // Events already queued are drained with no room for actions, so the next delivery holds only
    // the press.
    deliver(m, &seats, nullptr, 0);
    SDL_JoystickSetVirtualButton(j, 0, 1);
    toskavel_pad_action a[4];
    // The raw press passes through the profile's mapping (b0 as a) and then the layout (a as Z),
    // giving exactly one action.
    ASSERT_EQ(deliver(m, &seats, a, 4), 1);
    EXPECT_EQ(a[0].kind, TOSKAVEL_PAD_KEY);
    EXPECT_EQ(a[0].key, 'Z');
    EXPECT_EQ(a[0].pressed, 1);

    toskavel_padmgr_close(&m);
    EXPECT_EQ(toskavel_padmgr_count(&m), 0u);
}

TEST_F(PadMgr, EventsThroughTheDefaultLayout) {
    const int index = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);  // SDL maps it itself; no profile
    toskavel_padmgr m;
    toskavel_padmgr_init(&m);
    toskavel_padmgr_open(&m, nullptr, index, nullptr);
    const int32_t id = SDL_JoystickGetDeviceInstanceID(index);
    ASSERT_NE(toskavel_padmgr_state(&m, id), nullptr);
    // Without a profile the state points at the built-in layout itself.
    EXPECT_EQ(toskavel_padmgr_state(&m, id)->layout, toskavel_pad_layout_builtin());
    toskavel_pad_action a;
    // Each step holds an event and the expected action count, kind, pressed flag and key.
    struct Step {
        SDL_Event e;
        int32_t n, kind, pressed, key;
    } steps[] = {
        {cbutton(id, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true), 1, TOSKAVEL_PAD_SHIFT, 1, 0},
        {cbutton(id, SDL_CONTROLLER_BUTTON_X, true), 1, TOSKAVEL_PAD_KEY, 1, 272},  // f2
        {cbutton(id, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false), 1, TOSKAVEL_PAD_SHIFT, 0, 0},
        {cbutton(id, SDL_CONTROLLER_BUTTON_X, true), 1, TOSKAVEL_PAD_KEY, 1, 257},  // tab
        {cbutton(id, SDL_CONTROLLER_BUTTON_GUIDE, true), 0, 0, 0, 0},
        {cbutton(id, 15, true), 0, 0, 0, 0},
        {cbutton(id + 100, SDL_CONTROLLER_BUTTON_X, true), 0, 0, 0, 0},  // no such pad
        // Left trigger: right mouse button, held at 0.5 of the range.
        {caxis(id, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16383), 0, 0, 0, 0},
        {caxis(id, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16384), 1, TOSKAVEL_PAD_MOUSE_RIGHT, 1, 0},
        {caxis(id, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000), 0, 0, 0, 0},
        {caxis(id, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 25000), 0, 0, 0, 0},
        {caxis(id, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0), 1, TOSKAVEL_PAD_MOUSE_RIGHT, 0, 0},
        {caxis(id, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767), 1, TOSKAVEL_PAD_MOUSE_LEFT, 1, 0},
        {caxis(id, SDL_CONTROLLER_AXIS_LEFTX, 32767), 0, 0, 0, 0},
    };
    for (Step& s : steps) {
        // The trace labels a failure with the step's expected key.
        SCOPED_TRACE(s.key);
        // The action is cleared so fields left from an earlier step cannot match.
        a = {};
        ASSERT_EQ(toskavel_padmgr_event(&m, nullptr, &s.e, nullptr, &a, 1), s.n);
        if (s.n) {
            EXPECT_EQ(a.kind, s.kind);
            EXPECT_EQ(a.pressed, s.pressed);
            EXPECT_EQ(a.key, s.key);
        }
    }
    // The left trigger was released and the right one is still held. The slot's triggers field
    // reads 2 at this point.
    EXPECT_EQ(toskavel_padmgr_slot_of(&m, id)->triggers, 2u);
    // The left-stick motion gave no action but marks the stick active.
    EXPECT_EQ(toskavel_padmgr_state(&m, id)->stick_active[0], 1u);
    SDL_Event removed = {};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = id;
    // Removal gives no action and frees the slot.
    EXPECT_EQ(toskavel_padmgr_event(&m, nullptr, &removed, nullptr, &a, 1), 0);
    EXPECT_EQ(toskavel_padmgr_slot_of(&m, id), nullptr);
    EXPECT_EQ(toskavel_padmgr_count(&m), 0u);
    toskavel_padmgr_close(&m);
}

TEST_F(PadMgr, AddedEventsOpenAndANinthControllerIsClosedAgain) {
    toskavel_padmgr m;
    toskavel_padmgr_init(&m);
    // Each attach queues a device-added event, nine in all.
    for (int i = 0; i < 9; ++i) attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    toskavel_pad_action a[4];
    // The added events open controllers. Only eight slots exist, so the ninth is closed again.
    deliver(m, nullptr, a, 4);
    EXPECT_EQ(toskavel_padmgr_count(&m), 8u);
    int open = 0;
    // The in-use flags are counted directly so the count getter is checked against the slots.
    for (const toskavel_padmgr_slot& s : m.slots) open += s.in_use ? 1 : 0;
    EXPECT_EQ(open, 8);
    // With every slot taken, an add with a made-up instance id is refused with an overrun.
    EXPECT_EQ(toskavel_padmgr_add(&m, nullptr, 999, "g", "s", nullptr, nullptr), TOSKAVEL_OVERRUN);
    toskavel_padmgr_close(&m);
}

TEST_F(PadMgr, ReplugAfterAnUnseenRemovalWorksEveryTime) {
    toskavel_seats seats;
    toskavel_seats_init(&seats, 3);
    toskavel_padmgr m;
    toskavel_padmgr_init(&m);
    // Twelve rounds is more than the eight slots, so each replug must reclaim the stale slot or a
    // later open would find no room.
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const int index = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
        toskavel_padmgr_open(&m, &seats, index, nullptr);
        const int32_t id = SDL_JoystickGetDeviceInstanceID(index);
        ASSERT_NE(toskavel_padmgr_slot_of(&m, id), nullptr);
        EXPECT_EQ(toskavel_padmgr_count(&m), 1u);
        // The seats still hold one pad each round, so the old entry is replaced rather than added
        // to.
        EXPECT_EQ(toskavel_seats_pad_count(&seats), 1);
        // The seat that played with the controller gets it back.
        if (round == 0) {
            ASSERT_EQ(toskavel_seats_set_human(&seats, 1), TOSKAVEL_OK);
            ASSERT_EQ(toskavel_seats_bind(&seats, 1, TOSKAVEL_DEVICE_PAD, id, guid_of(index).c_str(), ""), TOSKAVEL_OK);
        }
        // Only round 0 bound seat 1, yet the seat holds each round's new instance id.
        EXPECT_EQ(seats.seats[1].pad, id);
        SDL_Event e = cbutton(id, SDL_CONTROLLER_BUTTON_START, true);
        toskavel_pad_action a;
        EXPECT_EQ(toskavel_padmgr_event(&m, &seats, &e, nullptr, &a, 1), 1);
        // Unplugged, and the removal never reaches the manager.
        ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
        SDL_PumpEvents();
        // The removal events are discarded, so the manager still holds the detached controller
        // when the next round opens.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    toskavel_padmgr_close(&m);
}

}  // namespace
