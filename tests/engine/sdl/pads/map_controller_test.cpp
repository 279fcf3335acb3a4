// The mapping wizard against SDL itself: its mapping strings read back by
// SDL's own parser and bound on a virtual joystick, a whole mapping driven by
// a virtual joystick's real events, and the run function fed by queued
// events in a dummy-video window.
#include "engine/sdl/pads/map_controller.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "engine/pads/pad_profile.h"
#include "tests/engine/sdl/sdl_fixture.h"

namespace {

using namespace toskavel_test;

// Splits a mapping string on commas into a control-to-binding map so two mappings can be compared
// regardless of field order. For example "g,n,a:b0,platform:Linux," gives {a: b0}: the first two
// fields are skipped, and so is the empty item after the trailing comma.
std::map<std::string, std::string> bindings(const std::string& mapping) {
    std::map<std::string, std::string> out;
    std::stringstream ss(mapping);
    std::string item;
    for (int field = 0; std::getline(ss, item, ','); ++field) {
        if (field < 2 || item.empty()) continue;  // GUID and name
        const size_t colon = item.find(':');
        // An item without a colon keeps its whole text as the key and gets an empty value, because
        // substr(0, npos) runs to the end.
        out[item.substr(0, colon)] = colon == std::string::npos ? "" : item.substr(colon + 1);
    }
    // Platform is dropped so the comparison covers only the bindings, whether or not either string
    // carries the platform field.
    out.erase("platform");
    return out;
}

// These helpers fill the input fields by position: button sets the index, hat sets the hat mask,
// and axis sets the index, the half (0 whole, 1 positive, -1 negative) and the inversion flag.
toskavel_mapping_input button(int32_t i) { return {TOSKAVEL_MAP_INPUT_BUTTON, i, 0, 0, 0}; }
toskavel_mapping_input hat(int32_t v) { return {TOSKAVEL_MAP_INPUT_HAT, 0, v, 0, 0}; }
toskavel_mapping_input axis(int32_t i, int32_t half, uint32_t inv) {
    return {TOSKAVEL_MAP_INPUT_AXIS, i, 0, half, inv};
}

class MapController : public SdlPadTest {
  protected:
    // Pumping turns the virtual joystick's changed state into queued events, and each one is
    // handed to the session in queue order.
    void feed(toskavel_map_session& s) {
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PollEvent(&e)) toskavel_map_session_event(&s, &e);
    }
    // Only the type and keycode are set; every other field stays zeroed.
    static SDL_Event key(SDL_Keycode k) {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        return e;
    }
};

TEST_F(MapController, SdlReadsTheMappingStringAsBuilt) {
    const int index = attach();
    const std::string guid = guid_of(index);
    toskavel_map_wizard w;
    toskavel_map_wizard_init(&w, guid.c_str(), "Test, Pad");
    // The 21 inputs follow the wizard's step order: a, b, x, y, back, guide (the empty entry),
    // start, leftstick, rightstick, the shoulders, the four d-pad directions, the four stick axes,
    // then both triggers.
    const toskavel_mapping_input inputs[] = {
        button(0),     button(1),     button(2),     button(3),     button(6),      {},     button(7), button(9),
        button(10),    button(4),     button(5),     hat(1),        hat(4),         hat(8), hat(2),    axis(0, 0, 0),
        axis(1, 0, 1), axis(2, 0, 0), axis(3, 0, 0), axis(4, 1, 0), axis(5, -1, 0),
    };
    for (const toskavel_mapping_input& in : inputs) {
        if (in.kind == TOSKAVEL_MAP_INPUT_NONE)
            toskavel_map_wizard_skip(&w);
        else
            ASSERT_EQ(toskavel_map_wizard_add(&w, &in), TOSKAVEL_OK);
    }
    char mapping[512];
    ASSERT_EQ(toskavel_map_wizard_build(&w, mapping, sizeof mapping, nullptr), TOSKAVEL_OK);
    // SDL returns 1 for an added mapping, 0 for an updated one and -1 on a parse error.
    ASSERT_GE(SDL_GameControllerAddMapping(mapping), 0) << SDL_GetError();
    // The string SDL returns is allocated and must be released with SDL_free.
    char* back = SDL_GameControllerMappingForDeviceIndex(index);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(bindings(back), bindings(mapping)) << back;
    EXPECT_NE(std::string(back).find(",Test  Pad,"), std::string::npos) << back;
    SDL_free(back);
    // The mapping is also looked up by the GUID parsed from the same text the wizard was given, so
    // it is keyed under that GUID.
    back = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid.c_str()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(bindings(back), bindings(mapping)) << back;
    SDL_free(back);

    // Opened as a game controller, the virtual joystick's raw inputs arrive
    // as the standard controls the string names.
    ASSERT_TRUE(SDL_IsGameController(index));
    SDL_GameController* gc = SDL_GameControllerOpen(index);
    ASSERT_NE(gc, nullptr);
    SDL_Joystick* j = SDL_GameControllerGetJoystick(gc);
    // Raw button 9 was taken at the leftstick step, so it reads as LEFTSTICK while A (raw 0) stays
    // up.
    SDL_JoystickSetVirtualButton(j, 9, 1);
    SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_LEFT);
    // lefty is a1 with inversion, so a raw full positive reads as about -32767 or below.
    SDL_JoystickSetVirtualAxis(j, 1, 32767);   // inverted: full up
    SDL_JoystickSetVirtualAxis(j, 4, 32767);   // positive half: full trigger
    SDL_JoystickSetVirtualAxis(j, 5, -32768);  // negative half: full trigger
    // The virtual state only reaches the controller's getters after this update.
    SDL_GameControllerUpdate();
    EXPECT_EQ(SDL_GameControllerGetButton(gc, SDL_CONTROLLER_BUTTON_LEFTSTICK), 1);
    EXPECT_EQ(SDL_GameControllerGetButton(gc, SDL_CONTROLLER_BUTTON_A), 0);
    EXPECT_EQ(SDL_GameControllerGetButton(gc, SDL_CONTROLLER_BUTTON_DPAD_LEFT), 1);
    EXPECT_LE(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTY), -32767);
    EXPECT_EQ(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERLEFT), 32767);
    EXPECT_EQ(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 32767);
    EXPECT_EQ(SDL_GameControllerGetBindForButton(gc, SDL_CONTROLLER_BUTTON_GUIDE).bindType,
              SDL_CONTROLLER_BINDTYPE_NONE);
    SDL_GameControllerClose(gc);
}

TEST_F(MapController, WholeMappingFromVirtualJoystickEvents) {
    // A configuration folder whose name holds ESC and a C1 CSI: the saved
    // path is said with them escaped.
    const std::string config = dir_.str() + "/cfg\x1b[31m\xc2\x9b";
    const std::string config_shown = dir_.str() + "/cfg\\x1b[31m\\xc2\\x9b";
    const ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
    const int index = attach();
    const std::string guid = guid_of(index);
    const std::string name = SDL_JoystickNameForIndex(index);
    // The joystick is opened so its virtual setters take effect and its motion produces events.
    SDL_Joystick* j = SDL_JoystickOpen(index);
    ASSERT_NE(j, nullptr);
    toskavel_map_session s;
    testing::internal::CaptureStdout();
    ASSERT_EQ(toskavel_map_session_begin(&s), 0);
    // The press and the release are fed separately, so the wizard sees a down and then an up, as
    // from a real button.
    auto press = [&](int b) {
        SDL_JoystickSetVirtualButton(j, b, 1);
        feed(s);
        SDL_JoystickSetVirtualButton(j, b, 0);
        feed(s);
    };
    auto push = [&](SDL_Event e) {
        SDL_PushEvent(&e);
        feed(s);
    };
    press(0);
    press(0);  // the same button for B: refused, B stays
    EXPECT_STREQ(toskavel_map_wizard_step(&s.wizard)->sdl_name, "b");
    press(1);
    press(2);
    press(3);
    push(key(SDLK_s));  // back: skipped by key
    SDL_Event click = {};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.which = 0;
    push(click);  // guide: skipped by a click
    // Raw button 6 is recorded for start, then the next key steps back so that start is recorded
    // again as 7.
    press(6);
    push(key(SDLK_b));  // start again
    EXPECT_STREQ(toskavel_map_wizard_step(&s.wizard)->sdl_name, "start");
    press(7);
    // These bind leftstick b8, rightstick b9, leftshoulder b4 and rightshoulder b5.
    for (int b : {8, 9, 4, 5}) press(b);
    // Each direction is centred again before the next, so each is a new input; the expected masks
    // are 1, 4, 8 and 2.
    for (int h : {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT}) {
        SDL_JoystickSetVirtualHat(j, 0, static_cast<Uint8>(h));
        feed(s);
        SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_CENTERED);
        feed(s);
    }
    auto move = [&](int a, Sint16 v) {
        SDL_JoystickSetVirtualAxis(j, a, v);
        feed(s);
    };
    ASSERT_STREQ(toskavel_map_wizard_step(&s.wizard)->sdl_name, "leftx");
    move(0, -32768);  // pushed left on "right": inverted
    // The axis goes back to rest before lefty is asked.
    move(0, 0);
    move(1, 30000);  // held past the threshold: one input only
    move(1, 32767);
    move(1, 25000);
    // Only one binding came from the three motions on axis 1, so the wizard sits at rightx.
    EXPECT_STREQ(toskavel_map_wizard_step(&s.wizard)->sdl_name, "rightx");
    move(1, 0);
    // The first motion ever seen on axis 2 is already a full push: its rest
    // is the state SDL first reported, so it counts.
    move(2, 32767);
    // These bind righty a3, lefttrigger a4 (saved as +a4) and righttrigger a5 from a full negative
    // push (saved as -a5).
    move(3, 32767);
    move(4, 32767);
    move(5, -32768);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(toskavel_map_wizard_done(&s.wizard), 1) << out;
    // The transcript must start at offset 0 with the header and the first of 21 prompts.
    EXPECT_EQ(out.find("Mapping controller: " + name + "\n(GUID " + guid + ")\n\n[1/21] Press A  (a)\n"), 0u) << out;
    size_t refusals = 0;
    // Every occurrence of the refusal text is counted. Only the repeated button 0 should produce
    // one.
    for (size_t at = 0; (at = out.find("(already bound to another control \xe2\x80\x94 try a different input)", at)) !=
                        std::string::npos;
         ++at)
        ++refusals;
    EXPECT_EQ(refusals, 1u);
    testing::internal::CaptureStdout();
    // Finish saves the profile and prints the saved path, which is captured separately.
    EXPECT_EQ(toskavel_map_session_finish(&s), 0);
    const std::string saved = testing::internal::GetCapturedStdout();
    toskavel_map_session_end(&s);
    SDL_JoystickClose(j);

    // Back and guide are missing because both were skipped.
    const std::string expected = guid + "," + name +
                                 ",a:b0,b:b1,x:b2,y:b3,start:b7,leftstick:b8,rightstick:b9,leftshoulder:b4,"
                                 "rightshoulder:b5,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0~,lefty:a1,"
                                 "rightx:a2,righty:a3,lefttrigger:+a4,righttrigger:-a5,platform:Linux,";
    char path[1024];
    // The profile path helper returns 1 when the path fits.
    ASSERT_EQ(toskavel_pad_profile_path(guid.c_str(), path, sizeof path), 1);
    const std::string path_text = path;
    ASSERT_EQ(path_text.rfind(config + "/", 0), 0u) << path_text;
    // Only the configuration prefix is shown with its control bytes escaped. The rest of the path
    // is appended as the helper built it.
    EXPECT_EQ(saved, "\nmap-controller: saved " + config_shown + path_text.substr(config.size()) + "\n");
    toskavel_pad_profile p;
    ASSERT_EQ(toskavel_pad_profile_load(guid.c_str(), &p), TOSKAVEL_OK);
    EXPECT_EQ(std::string(p.sdl_mapping), expected);
    // A new profile gets the layout id "claw-default".
    EXPECT_STREQ(p.layout.id, "claw-default");
    // Finish also hands the mapping to SDL, so the device index resolves to the same bindings.
    char* in_sdl = SDL_GameControllerMappingForDeviceIndex(index);
    ASSERT_NE(in_sdl, nullptr);
    EXPECT_EQ(bindings(in_sdl), bindings(expected));
    SDL_free(in_sdl);
}

TEST_F(MapController, RunSkippingEverythingKeepsTheProfilesLayout) {
    const int index = attach();
    const std::string guid = guid_of(index);
    // An existing profile: its layout and extra lines survive the new mapping.
    toskavel_pad_profile old;
    toskavel_pad_profile_init(&old, guid.c_str());
    // The extra text and the layout id are set so the test can show they survive a re-run of the
    // mapping.
    std::snprintf(old.extra, sizeof old.extra, "deadzone=0.3\n");
    std::snprintf(old.layout.id, sizeof old.layout.id, "mine");
    ASSERT_EQ(toskavel_pad_profile_save(&old), TOSKAVEL_OK);
    // All 21 skip keys are queued before the run, and the run reads them from the event queue.
    for (int i = 0; i < 21; ++i) {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_s;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(toskavel_map_controller_run(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[21/21] Press the right trigger (RT)  (righttrigger)\n"), std::string::npos) << out;
    toskavel_pad_profile p;
    ASSERT_EQ(toskavel_pad_profile_load(guid.c_str(), &p), TOSKAVEL_OK);
    // With every step skipped, the mapping holds only the GUID, the name and the platform.
    EXPECT_EQ(std::string(p.sdl_mapping), guid + "," + SDL_JoystickNameForIndex(index) + ",platform:Linux,");
    EXPECT_STREQ(p.extra, "deadzone=0.3\n");
    EXPECT_STREQ(p.layout.id, "mine");
}

TEST_F(MapController, RunCancelledOrWithoutController) {
    testing::internal::CaptureStderr();
    // Nothing is attached yet, so the run fails at once and saves nothing.
    EXPECT_EQ(toskavel_map_controller_run(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "map-controller: no controller connected \xe2\x80\x94 plug one in and retry\n");
    const int index = attach();
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    // Escape, read at the first prompt, cancels the run.
    SDL_PushEvent(&e);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(toskavel_map_controller_run(), 1);
    (void)testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nmap-controller: cancelled \xe2\x80\x94 no changes saved.\n");
    toskavel_pad_profile p;
    // No profile exists afterwards, which shows the cancel wrote nothing.
    EXPECT_EQ(toskavel_pad_profile_load(guid_of(index).c_str(), &p), TOSKAVEL_NOT_FOUND);
}

}  // namespace
