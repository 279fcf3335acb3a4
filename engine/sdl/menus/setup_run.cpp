#include "engine/sdl/menus/setup_run.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/menus/menu_draw.h"
#include "engine/menus/setup_art.h"
#include "engine/menus/setup_game.h"
#include "engine/sdl/view/shell_services.h"
#include "engine/start/open_failure.h"
#include "engine/start/run_config.h"
#include "lib/core/text.h"
#include "lib/formats/scenario.h"
#include "lib/frontend/frontend_session.h"
#include "lib/frontend/setup_render.h"
#include "lib/frontend/setup_screen.h"
#include "lib/session/seats.h"

namespace {

// How long the loop may sleep while a stick moves the pointer.
constexpr uint32_t kStickWaitMs = 16;
// A finger produces a finger event and a mouse event; the second is dropped.
constexpr uint32_t kTouchGuardMs = 60;

enum class Next { stay, leave, fail };

struct Run {
    toskavel_shell* shell = nullptr;
    toskavel_run_config* config = nullptr;
    toskavel_frontend_session* fs = nullptr;
    toskavel_seats* seats = nullptr;
    toskavel_scenario_owner scenario;
    toskavel_setup setup{};
    toskavel_setup_chrome chrome{};
    toskavel_setup_images images{};
    toskavel_setup_art art{};
    char title[TOSKAVEL_SETUP_TITLE_MAX] = {};
    // Why the scenario could not be opened or the game not started; printed
    // by the caller (with what it was asked for) when it gave the buffer.
    char failure[4600] = {};
    int32_t quit = 0;
    int32_t started = 0;
    // What the messages the screen prints itself begin with: the option
    // that asked for it, unless the scenario was picked in the menus.
    const char* says = "toskavel: --setup: ";

    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run() { toskavel_setup_images_free(&images); }

    int32_t sides() const { return seats->side_count; }
    int32_t start_row() const { return seats->side_count + 1; }
    void draw() { toskavel_setup_screen_draw(shell, &setup, &art); }
};

void register_controller(toskavel_seats* seats, int32_t device) {
    if (!SDL_IsGameController(device)) return;
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(device);
    if (instance < 0) return;
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), guid, sizeof guid);
    toskavel_seats_pad_added(seats, instance, guid, "", nullptr);
}

void register_controllers(toskavel_seats* seats) {
    const int32_t count = SDL_NumJoysticks();
    for (int32_t device = 0; device < count; ++device) register_controller(seats, device);
}

// Step 1 and 2 of the set-up: the scenario and the seats it prefills.
bool open_scenario(Run& run) {
    toskavel_scenario* opened = nullptr;
    const char* dir = run.config->scenario_dir ? run.config->scenario_dir : "";
    const toskavel_status st = toskavel_scenario_open(&opened, dir);
    if (st != TOSKAVEL_OK) {
        char why[4400];
        toskavel_explain_scenario(dir, st, why, sizeof why);
        std::snprintf(run.failure, sizeof run.failure, "cannot open scenario '%s': %s",
                      toskavel_text::escaped(dir).c_str(), why);
        return false;
    }
    run.scenario.reset(opened);
    const toskavel_status prefilled = toskavel_setup_seats_prefill(opened, run.seats);
    if (prefilled != TOSKAVEL_OK) {
        // The side records are what the seats come from: name their file.
        const toskavel_status sides = toskavel_scenario_status(opened, TOSKAVEL_SCN_SIDES);
        char why[4400];
        toskavel_explain_scenario_file(dir, TOSKAVEL_SCN_SIDES, sides != TOSKAVEL_OK ? sides : prefilled, why,
                                       sizeof why);
        std::snprintf(run.failure, sizeof run.failure, "SIDES.DAT prefill failed: %s", why);
        return false;
    }
    size_t dat_size = 0;
    const uint8_t* dat = toskavel_scenario_blob(opened, TOSKAVEL_SCN_SCENARIO, &dat_size);
    toskavel_setup_title(dir, dat, dat_size, run.title, sizeof run.title);
    return true;
}

void prepare(Run& run) {
    const char* root = run.config->data_root ? run.config->data_root : run.config->scenario_dir;
    toskavel_setup_art_load(root, &run.images, &run.chrome, &toskavel_shell_input_state()->pointer_sprite);
    run.art = toskavel_setup_art_of(&run.images, &run.chrome, run.title[0] ? run.title : nullptr);
    toskavel_pads_open();
    register_controllers(run.seats);
    toskavel_setup_init(&run.setup, run.seats);
    toskavel_setup_refresh(&run.setup);
    run.setup.focus = run.start_row();
}

// The last line-up is read aside and put onto this scenario's sides by slot.
void same_as_last(Run& run) {
    toskavel_seats last{};
    toskavel_setup read{};
    toskavel_setup_init(&read, &last);
    char why[1280];
    const toskavel_status st = toskavel_setup_recall_last(&read, why, sizeof why);
    if (st != TOSKAVEL_OK && why[0])
        std::fprintf(stderr, "toskavel: SAME AS LAST: cannot read the last line-up: %s\n", why);
    if (st == TOSKAVEL_OK && toskavel_setup_seats_apply_last(run.scenario.get(), &last, run.seats) == TOSKAVEL_OK) {
        toskavel_seats_set_hotseat(run.seats, 1);
        register_controllers(run.seats);
        toskavel_setup_refresh(&run.setup);
        run.setup.focus = run.start_row();
    }
    run.draw();
}

Next start_game(Run& run) {
    char why[1280];
    if (toskavel_setup_keep_last(&run.setup, why, sizeof why) != TOSKAVEL_OK)
        std::fprintf(stderr, "toskavel: cannot keep the line-up for SAME AS LAST: %s\n", why);
    int32_t failure = TOSKAVEL_SETUP_STARTED;
    const toskavel_status st = toskavel_setup_open_game(run.scenario, run.seats, run.config, run.fs, &failure);
    if (failure == TOSKAVEL_SETUP_NO_SETUP) {
        // The line-up on the screen cannot make a game (more than six
        // people): the players can still change it, so the screen stays.
        std::fprintf(stderr, "%scannot build setup from seats: %s\n", run.says, toskavel_strerror(st));
        run.draw();
        return Next::stay;
    }
    if (failure != TOSKAVEL_SETUP_STARTED) {
        const char* dir = run.config->scenario_dir ? run.config->scenario_dir : "";
        char game[4400];
        toskavel_explain_game(dir, st, game, sizeof game);
        std::snprintf(run.failure, sizeof run.failure, "cannot start game: '%s': %s",
                      toskavel_text::escaped(dir).c_str(), game);
        return Next::fail;
    }
    // Said as every start says it, once the game is there to be played.
    const toskavel_run_config* c = run.config;
    toskavel_tell_records("toskavel", nullptr, &run.fs->records, c->data_root, c->rules_path,
                          c->setup_save_path != nullptr || c->save_path != nullptr);
    run.started = 1;
    return Next::leave;
}

Next apply(Run& run, int32_t action) {
    toskavel_setup& setup = run.setup;
    // Someone must play: START gives a person the side the screen names.
    if (action == TOSKAVEL_SETUP_SELECT && setup.focus == run.start_row()) {
        const int32_t side = toskavel_setup_start_human(&setup);
        if (side >= 0) toskavel_seats_set_human(run.seats, side);
    }
    // A side the scenario lacks is nobody's to play.
    if ((action == TOSKAVEL_SETUP_LEFT || action == TOSKAVEL_SETUP_RIGHT) &&
        toskavel_setup_seat_absent(run.seats, setup.focus))
        return Next::stay;
    switch (toskavel_setup_apply(&setup, action)) {
    case TOSKAVEL_SETUP_FOCUS_MOVED:
    case TOSKAVEL_SETUP_TYPE_CYCLED:
    case TOSKAVEL_SETUP_START_BLOCKED: run.draw(); return Next::stay;
    case TOSKAVEL_SETUP_SAME_AS_LAST: same_as_last(run); return Next::stay;
    case TOSKAVEL_SETUP_START: return start_game(run);
    case TOSKAVEL_SETUP_CANCEL: return Next::leave;
    default: return Next::stay;
    }
}

// Right on a side row (cycles its type), select on the others.
int32_t cycle_or_select(const Run& run) {
    return run.setup.focus < run.sides() ? TOSKAVEL_SETUP_RIGHT : TOSKAVEL_SETUP_SELECT;
}

// The action of a click at a logical point; -1 for none. `miss` is what a
// point that hits nothing gives.
int32_t click_at(Run& run, int32_t x, int32_t y, int32_t miss) {
    int32_t on_kind = 0;
    const int32_t row = toskavel_setup_chrome_hit(&run.setup, &run.chrome, x, y, &on_kind);
    if (row == -2) return TOSKAVEL_SETUP_BACK;
    if (row < 0) return miss;
    if (run.setup.focus != row) {
        run.setup.focus = row;
        run.draw();
    }
    return row < run.sides() ? TOSKAVEL_SETUP_RIGHT : TOSKAVEL_SETUP_SELECT;
}

void focus_under(Run& run, int32_t x, int32_t y) {
    const int32_t row = toskavel_setup_chrome_hit(&run.setup, &run.chrome, x, y, nullptr);
    if (row >= 0) run.setup.focus = row;
}

int32_t key_action(Run& run, SDL_Keycode key) {
    switch (key) {
    case SDLK_w:
    case SDLK_UP: return TOSKAVEL_SETUP_UP;
    case SDLK_s:
    case SDLK_DOWN: return TOSKAVEL_SETUP_DOWN;
    case SDLK_a:
    case SDLK_LEFT: return TOSKAVEL_SETUP_LEFT;
    case SDLK_d:
    case SDLK_RIGHT: return TOSKAVEL_SETUP_RIGHT;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        if (run.setup.focus < run.sides()) run.setup.focus = run.start_row();
        return TOSKAVEL_SETUP_SELECT;
    case SDLK_SPACE: return cycle_or_select(run);
    case SDLK_ESCAPE: return TOSKAVEL_SETUP_BACK;
    default: return -1;
    }
}

// A left button or a finger: touches hide the pointer and are taken once
// per 60 ms; a real mouse shows the pointer at the click.
int32_t press_action(Run& run, const SDL_Event& e) {
    toskavel_shell_input* input = toskavel_shell_input_state();
    const toskavel_shell_frame* frame = run.shell->frame;
    const bool finger = e.type == SDL_FINGERDOWN;
    const bool touch = finger || e.button.which == SDL_TOUCH_MOUSEID;
    if (touch) {
        if (!toskavel_touch_accept(SDL_GetTicks(), kTouchGuardMs)) return -1;
    }
    int32_t x = -1, y = -1, inside = 0;
    if (finger) {
        inside = toskavel_present_touch_to_logical(run.shell->window, run.shell->renderer, frame->width, frame->height,
                                                   run.shell->scaling, &x, &y, e.tfinger.x, e.tfinger.y);
    } else {
        inside = toskavel_present_window_to_logical(run.shell->window, run.shell->renderer, frame->width, frame->height,
                                                    run.shell->scaling, e.button.x, e.button.y, &x, &y);
    }
    if (!touch) {
        input->pointer.visible = 1;
        if (inside) toskavel_pointer_show_at(x, y);
    }
    return inside ? click_at(run, x, y, -1) : -1;
}

void motion(Run& run, const SDL_Event& e) {
    if (!toskavel_pointer_motion_accept(&e)) return;
    const toskavel_shell_frame* frame = run.shell->frame;
    int32_t x = -1, y = -1;
    if (!toskavel_present_window_to_logical(run.shell->window, run.shell->renderer, frame->width, frame->height,
                                            run.shell->scaling, e.motion.x, e.motion.y, &x, &y))
        return;
    toskavel_pointer_show_at(x, y);
    focus_under(run, x, y);
    run.draw();
}

int32_t nav_action(Run& run, const toskavel_nav& nav) {
    toskavel_stick_pointer& p = toskavel_shell_input_state()->pointer;
    if (nav.confirm && p.visible) return click_at(run, p.x, p.y, cycle_or_select(run));
    if (p.visible) {
        p.visible = 0;
        run.draw();
    }
    if (nav.dy < 0) return TOSKAVEL_SETUP_UP;
    if (nav.dy > 0) return TOSKAVEL_SETUP_DOWN;
    if (nav.dx < 0) return TOSKAVEL_SETUP_LEFT;
    if (nav.dx > 0) return TOSKAVEL_SETUP_RIGHT;
    if (nav.x_button || nav.start) {
        run.setup.focus = run.start_row();
        return TOSKAVEL_SETUP_SELECT;
    }
    if (nav.confirm) return cycle_or_select(run);
    if (nav.back || nav.select) return TOSKAVEL_SETUP_BACK;
    return -1;
}

void controller_added(Run& run, int32_t device) {
    toskavel_pads_open();
    register_controller(run.seats, device);
    toskavel_setup_refresh(&run.setup);
    run.draw();
}

void controller_removed(Run& run, SDL_JoystickID instance) {
    toskavel_pads_open();
    toskavel_seats_pad_removed(run.seats, instance);
    toskavel_setup_refresh(&run.setup);
    run.draw();
}

// One event: the action it yields is applied at once.
Next handle(Run& run, const SDL_Event& e) {
    int32_t action = -1;
    switch (e.type) {
    case SDL_QUIT: run.quit = 1; return Next::stay;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) run.draw();
        return Next::stay;
    case SDL_KEYDOWN:
        // The keys that answer the screen act once a press, as in the game:
        // a held Space would cycle a side's player on and on.
        if (toskavel_key_repeated_answer(&e.key)) return Next::stay;
        toskavel_shell_input_state()->pointer.visible = 0;
        action = key_action(run, e.key.keysym.sym);
        break;
    case SDL_MOUSEMOTION: motion(run, e); return Next::stay;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT) return Next::stay;
        action = press_action(run, e);
        break;
    case SDL_FINGERDOWN: action = press_action(run, e); break;
    case SDL_CONTROLLERDEVICEADDED: controller_added(run, e.cdevice.which); return Next::stay;
    case SDL_CONTROLLERDEVICEREMOVED: controller_removed(run, e.cdevice.which); return Next::stay;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED: toskavel_pads_open(); return Next::stay;
    default: {
        toskavel_nav nav{};
        if (!toskavel_pads_nav_event(&e, &nav)) return Next::stay;
        action = nav_action(run, nav);
        break;
    }
    }
    return action < 0 ? Next::stay : apply(run, action);
}

Next loop(Run& run) {
    const toskavel_shell_frame* frame = run.shell->frame;
    for (;;) {
        // Sleep until the next event; only while a stick is deflected wake
        // every 16 ms so the pointer keeps gliding.
        SDL_Event e;
        const bool stick = toskavel_pads_stick_strongest(nullptr, nullptr) != 0;
        const int32_t got = stick ? SDL_WaitEventTimeout(&e, kStickWaitMs) : SDL_WaitEvent(&e);
        if (toskavel_pads_stick_pointer(frame->width, frame->height)) {
            const toskavel_stick_pointer& p = toskavel_shell_input_state()->pointer;
            focus_under(run, p.x, p.y);
            run.draw();
        }
        if (!got) {
            if (stick) continue;
            // Waiting without a limit failed: there are no more events to
            // come, which is as good as a closed window.
            run.quit = 1;
            return Next::leave;
        }
        do {
            if (run.quit) continue;  // a closed window drains what is left
            const Next next = handle(run, e);
            if (next != Next::stay) return next;
        } while (SDL_PollEvent(&e));
        if (run.quit) return Next::leave;
    }
}

}  // namespace

void toskavel_setup_screen_draw(toskavel_shell* shell, const toskavel_setup* setup, const toskavel_setup_art* art) {
    if (!shell || !shell->frame || !shell->frame->pixels) return;
    toskavel_shell_frame* frame = shell->frame;
    toskavel_setup_render_chrome(setup, art, frame->pixels, frame->width, frame->height, frame->width, frame->palette);
    const toskavel_shell_input* input = toskavel_shell_input_state();
    if (input->pointer.visible && input->pointer_sprite.pixels)
        toskavel_menu_pointer_sprite_draw(frame, &input->pointer_sprite, input->pointer.x, input->pointer.y);
    toskavel_present_frame(shell);
}

namespace {

// Hands the failure to the caller's buffer, or says it with the option that
// asked for the screen.
int32_t report_failure(const Run& run, char* failure, size_t failure_cap) {
    if (failure && failure_cap > 0)
        std::snprintf(failure, failure_cap, "%s", run.failure);
    else
        std::fprintf(stderr, "toskavel: --setup: %s\n", run.failure);
    return 1;
}

}  // namespace

int32_t toskavel_setup_screen_run(toskavel_shell* shell, toskavel_run_config* config, toskavel_frontend_session* fs,
                                  toskavel_seats* seats, int32_t* started, int32_t* quit, char* failure,
                                  size_t failure_cap) {
    if (started) *started = 0;
    if (quit) *quit = 0;
    if (failure && failure_cap > 0) failure[0] = '\0';
    if (!shell || !shell->frame || !config || !fs || !seats) return 1;
    auto run = std::make_unique<Run>();
    run->shell = shell;
    run->config = config;
    run->fs = fs;
    run->seats = seats;
    if (failure && failure_cap > 0) run->says = "toskavel: ";
    if (!open_scenario(*run)) return report_failure(*run, failure, failure_cap);
    prepare(*run);
    run->draw();
    const Next next = loop(*run);
    if (quit) *quit = run->quit;
    if (started) *started = run->started;
    return next == Next::fail ? report_failure(*run, failure, failure_cap) : 0;
}
