/*
 * Runs the interactive controller-mapping wizard from SDL events. Begin opens joystick 0, notes
 * where each axis rests and prints the first prompt. Event routes keys, clicks, taps, hats,
 * buttons and axis motion into the wizard. Finish builds the mapping string, hands it to SDL and
 * saves it in the controller's profile, and end closes the joystick. Run wraps these steps in a
 * wait-event loop with an optional window. The session's rest, seen and armed arrays are indexed
 * by axis number, and they let each deflection of an axis add at most one input.
 */
#include "engine/sdl/pads/map_controller.h"

#include <cstdio>
#include <cstring>

#include "engine/pads/pad_profile.h"
#include "engine/sdl/pads/pad_db.h"
#include "engine/sdl/start/x11_errors.h"
#include "lib/core/text.h"

namespace {

// Turns axis motion into at most one wizard input per deflection. The wizard's capture check
// weighs the value against the axis's rest and the threshold for the current step's kind. The axis
// must then fail that check once before it can add again.
void axis_motion(toskavel_map_session* s, int32_t axis, int32_t value) {
    // Axis numbers at or past the session arrays' 32 are dropped, so those axes can never be
    // mapped.
    if (axis < 0 || axis >= TOSKAVEL_MAP_AXES) return;
    if (!s->seen[axis]) {
        // SDL knew no initial state for this axis: its first report is the rest.
        s->rest[axis] = value;
        s->seen[axis] = 1;
        s->armed[axis] = 1;
        return;
    }
    const toskavel_map_step* step = toskavel_map_wizard_step(&s->wizard);
    toskavel_mapping_input in;
    // When the wizard has no current step, capture is asked with kind 0.
    if (!toskavel_mapping_axis_capture(step ? step->kind : 0, axis, value, s->rest[axis], TOSKAVEL_MAP_AXIS_THRESHOLD,
                                       &in)) {
        // A value that does not capture re-arms the axis, so the next deflection past the
        // threshold can be recorded.
        s->armed[axis] = 1;
        return;
    }
    // The axis is still held from its last capture, so it is skipped; otherwise a held stick would
    // keep adding the same input.
    if (!s->armed[axis]) return;
    s->armed[axis] = 0;
    const toskavel_status st = toskavel_map_wizard_add(&s->wizard, &in);
    // The axis is disarmed before the add, so a refused input is also not retried until the stick
    // returns. Other non-OK statuses print nothing.
    if (st == TOSKAVEL_NOT_FOUND) {
        std::printf("      (already bound to another control \u2014 try a different input)\n");
        std::fflush(stdout);
    } else if (st == TOSKAVEL_OK) {
        toskavel_map_wizard_prompt(&s->wizard);
    }
}

// Hats and buttons arrive as discrete press events, so they need no arming. Their status handling
// matches axis_motion.
void add_input(toskavel_map_session* s, const toskavel_mapping_input& in) {
    const toskavel_status st = toskavel_map_wizard_add(&s->wizard, &in);
    if (st == TOSKAVEL_NOT_FOUND) {
        std::printf("      (already bound to another control \u2014 try a different input)\n");
        std::fflush(stdout);
    } else if (st == TOSKAVEL_OK) {
        toskavel_map_wizard_prompt(&s->wizard);
    }
}

// Escape cancels the wizard. After s (skip) or b (back), the prompt is printed again so the user
// sees the new step.
void key_down(toskavel_map_session* s, SDL_Keycode key) {
    if (key == SDLK_ESCAPE) {
        toskavel_map_wizard_cancel(&s->wizard);
    } else if (key == SDLK_s) {
        toskavel_map_wizard_skip(&s->wizard);
        toskavel_map_wizard_prompt(&s->wizard);
    } else if (key == SDLK_b) {
        toskavel_map_wizard_back(&s->wizard);
        toskavel_map_wizard_prompt(&s->wizard);
    }
}

}  // namespace

int32_t toskavel_map_session_begin(toskavel_map_session* s) {
    // The session is zeroed before any early return, so joystick is null on failure and end can
    // still be called safely.
    std::memset(s, 0, sizeof *s);
    if (SDL_NumJoysticks() <= 0) {
        std::fprintf(stderr, "map-controller: no controller connected \u2014 plug one in and retry\n");
        return 1;
    }
    s->joystick = SDL_JoystickOpen(0);
    if (!s->joystick) {
        std::fprintf(stderr, "map-controller: cannot open joystick 0: %s\n", SDL_GetError());
        return 1;
    }
    char guid[33];
    // The GUID has its checksum bytes cleared, so it matches profile names and SDL's mapping
    // lookup.
    toskavel_pad_guid_text(SDL_JoystickGetGUID(s->joystick), guid);
    const char* name = SDL_JoystickName(s->joystick);
    s->instance = SDL_JoystickInstanceID(s->joystick);
    toskavel_map_wizard_init(&s->wizard, guid, name && *name ? name : "Controller");
    const int axes = SDL_JoystickNumAxes(s->joystick);
    // Every axis starts armed. Only axes for which SDL reports an initial state are marked seen;
    // the others take their rest from their first motion report.
    for (int32_t a = 0; a < TOSKAVEL_MAP_AXES; ++a) {
        Sint16 initial = 0;
        s->armed[a] = 1;
        if (a < axes && SDL_JoystickGetAxisInitialState(s->joystick, a, &initial)) {
            s->rest[a] = initial;
            s->seen[a] = 1;
        }
    }
    // The name is the device's own text.
    std::printf("Mapping controller: %s\n(GUID %s)\n", toskavel_text::escaped(s->wizard.name).c_str(),
                toskavel_text::escaped(s->wizard.guid).c_str());
    toskavel_map_wizard_prompt(&s->wizard);
    return 0;
}

int32_t toskavel_map_session_event(toskavel_map_session* s, const SDL_Event* e) {
    switch (e->type) {
    // A quit request is treated like Escape.
    case SDL_QUIT: toskavel_map_wizard_cancel(&s->wizard); break;
    case SDL_KEYDOWN: key_down(s, e->key.keysym.sym); break;
    case SDL_MOUSEBUTTONDOWN:
        // Clicks that SDL synthesises from touch are ignored, so a tap skips once, through
        // SDL_FINGERDOWN, rather than twice.
        if (e->button.which == SDL_TOUCH_MOUSEID) break;
        [[fallthrough]];
    case SDL_FINGERDOWN:
        toskavel_map_wizard_skip(&s->wizard);
        toskavel_map_wizard_prompt(&s->wizard);
        break;
    case SDL_JOYAXISMOTION:
        // Events from other joysticks are ignored by comparing instance ids.
        if (e->jaxis.which == s->instance) axis_motion(s, e->jaxis.axis, e->jaxis.value);
        break;
    case SDL_JOYHATMOTION:
        // A hat returning to centre (value 0) is a release, not an input.
        if (e->jhat.which == s->instance && e->jhat.value != 0)
            add_input(s, {TOSKAVEL_MAP_INPUT_HAT, e->jhat.hat, e->jhat.value, 0, 0});
        break;
    case SDL_JOYBUTTONDOWN:
        if (e->jbutton.which == s->instance) add_input(s, {TOSKAVEL_MAP_INPUT_BUTTON, e->jbutton.button, 0, 0, 0});
        break;
    default: break;
    }
    // Returns 0 once the wizard has no step left, which ends the run loop.
    return toskavel_map_wizard_step(&s->wizard) ? 1 : 0;
}

int32_t toskavel_map_session_finish(toskavel_map_session* s) {
    // A cancelled or unfinished wizard returns 1 and writes nothing.
    if (s->wizard.cancelled || !toskavel_map_wizard_done(&s->wizard)) {
        std::fprintf(stderr, "\nmap-controller: cancelled \u2014 no changes saved.\n");
        return 1;
    }
    char mapping[512];
    if (toskavel_map_wizard_build(&s->wizard, mapping, sizeof mapping, nullptr) != TOSKAVEL_OK) {
        std::fprintf(stderr, "map-controller: could not build the mapping string\n");
        return 1;
    }
    // SDL applies the mapping before the profile is saved, so a string SDL refuses never reaches
    // the profile.
    if (SDL_GameControllerAddMapping(mapping) < 0) {
        std::fprintf(stderr, "map-controller: SDL rejected the mapping: %s\n", SDL_GetError());
        return 1;
    }
    toskavel_pad_profile profile;
    // Load's status is not checked. Guid and mapping are written explicitly afterwards, and any
    // other fields keep what the load left in them.
    toskavel_pad_profile_load(s->wizard.guid, &profile);
    std::snprintf(profile.guid, sizeof profile.guid, "%s", s->wizard.guid);
    std::snprintf(profile.sdl_mapping, sizeof profile.sdl_mapping, "%s", mapping);
    if (toskavel_pad_profile_save(&profile) != TOSKAVEL_OK) {
        std::fprintf(stderr, "map-controller: could not save the profile (is $XDG_CONFIG_HOME or $HOME set?)\n");
        return 1;
    }
    char path[1024];
    // A failed path lookup only changes the message, because the save has already succeeded.
    if (toskavel_pad_profile_path(s->wizard.guid, path, sizeof path))
        std::printf("\nmap-controller: saved %s\n", toskavel_text::escaped(path).c_str());
    else
        std::printf("\nmap-controller: mapping applied and saved.\n");
    std::fflush(stdout);
    return 0;
}

void toskavel_map_session_end(toskavel_map_session* s) {
    if (s->joystick) SDL_JoystickClose(s->joystick);
    s->joystick = nullptr;
}

int32_t toskavel_map_controller_run() {
    // The joystick and game-controller subsystems are required, so failing to start them ends the
    // run with 1.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "map-controller: SDL joystick init failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = nullptr;
    // Video is optional: when it fails to start, the run goes on with no window, and events come
    // from the joystick and the keyboard state only.
    const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (video)
        window = SDL_CreateWindow("toskavel \u2013 map controller", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 480,
                                  160, SDL_WINDOW_SHOWN);
    // A window another program destroys, or a lost X connection, is a
    // close, as in the game.
    toskavel_x11_watch_window(window);
    toskavel_map_session session;
    int32_t status = toskavel_map_session_begin(&session);
    if (status == 0) {
        SDL_Event e;
        // The loop stops when the wizard is done, when SDL_WaitEvent fails, or when an event
        // leaves no step.
        while (!toskavel_map_wizard_done(&session.wizard) && SDL_WaitEvent(&e)) {
            if (!toskavel_map_session_event(&session, &e)) break;
        }
        status = toskavel_map_session_finish(&session);
    }
    // End runs even when begin failed, which is safe because begin zeroes the session first.
    toskavel_map_session_end(&session);
    toskavel_x11_unwatch_window(window);
    // Nothing more may be asked of a lost connection.
    if (!toskavel_x11_connection_lost()) {
        if (window) SDL_DestroyWindow(window);
        if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // The joystick subsystems are stopped on every path, lost connection or not.
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    return status;
}
