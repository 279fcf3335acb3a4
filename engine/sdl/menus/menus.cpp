// The menus' event loop: art and lists, events turned into the screens'
// inputs and clicks, and the starts: the setup screen for a chosen or
// random scenario, or the run's save file loaded straight into the session.
#include "engine/sdl/menus/menus.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <memory>
#include <new>

#include "engine/menus/menu_draw.h"
#include "engine/menus/menu_screens.h"
#include "engine/menus/load_game.h"
#include "engine/menus/scenario_list.h"
#include "engine/sdl/menus/setup_run.h"
#include "engine/sdl/view/shell_services.h"
#include "engine/start/open_failure.h"
#include "engine/start/run_config.h"
#include "lib/formats/pcx.h"
#include "lib/formats/scenario.h"
#include "lib/formats/vfs.h"
#include "lib/frontend/frontend_session.h"
#include "lib/session/savegame.h"
#include "lib/session/seats.h"
#include "lib/core/text.h"

namespace {

constexpr uint32_t kWaitWhileStickMs = 16;
constexpr uint32_t kTouchGuardMs = 60;
constexpr int32_t kPointerSheetW = 288;
constexpr int32_t kPointerSheetH = 200;

// The random-map folder a game was started on, removed by the cleanup.
char g_random_dir[TOSKAVEL_MENU_PATH_MAX];
// The listed scenario that folder was copied from, which its saves name.
char g_random_source[TOSKAVEL_MENU_PATH_MAX];

struct Art {
    toskavel_menu_art images{};
    ~Art() {
        toskavel_pcx_free(&images.background);
        toskavel_pcx_free(&images.dialog);
        toskavel_pcx_free(&images.plain);
        toskavel_pcx_free(&images.buttons);
    }
};

// A cursors sheet too small to hold the pointer is no pointer at all, so
// the second place is tried then too.
void load_pointer(const toskavel_vfs* index, toskavel_indexed_image* sprite) {
    if (sprite->pixels) return;
    for (const char* path : {"picts/cursors.pcx", "sets/fantasy/cursors.pcx"}) {
        if (toskavel_load_pcx_pair(index, path, nullptr, sprite) && sprite->width >= kPointerSheetW &&
            sprite->height >= kPointerSheetH)
            return;
        toskavel_pcx_free(sprite);
    }
}

void load_art(const toskavel_vfs* index, Art* art) {
    toskavel_menu_art& a = art->images;
    toskavel_load_pcx_pair(index, "picts/startup.pcx", "sets/fantasy/startup.pcx", &a.background);
    toskavel_load_pcx_pair(index, "sets/fantasy/dlg_med.pcx", "picts/dlg_med.pcx", &a.dialog);
    toskavel_load_pcx_pair(index, "sets/fantasy/scr_pln.pcx", "picts/scr_pln.pcx", &a.plain);
    toskavel_load_pcx_pair(index, "sets/fantasy/but_med.pcx", "picts/but_med.pcx", &a.buttons);
    load_pointer(index, &toskavel_shell_input_state()->pointer_sprite);
}

struct Run {
    Run(toskavel_shell* sh, toskavel_run_config* cfg, toskavel_frontend_session* f, toskavel_seats* st, int32_t* go,
        char* d, uint64_t ds)
        : shell(sh), config(cfg), fs(f), seats(st), started(go), dir(d), dir_size(ds) {}
    toskavel_shell* shell;
    toskavel_run_config* config;
    toskavel_frontend_session* fs;
    toskavel_seats* seats;
    int32_t* started;
    char* dir;
    uint64_t dir_size;
    toskavel_menu_state state{};
    Art art;
    std::unique_ptr<toskavel_menu_scenario[]> scenarios;
    std::unique_ptr<toskavel_menu_campaign[]> campaigns;
    bool redraw = true;
    bool quit = false;
    toskavel_menu_request pending = TOSKAVEL_MENU_REQ_NONE;
    ~Run() { toskavel_menu_state_release(&state); }
};

int32_t width_of(const Run& r) { return r.shell->frame->width; }
int32_t height_of(const Run& r) { return r.shell->frame->height; }

void draw(Run& r) {
    toskavel_shell_frame* frame = r.shell->frame;
    toskavel_menu_draw(frame, &r.state, &r.art.images);
    toskavel_shell_input* in = toskavel_shell_input_state();
    if (in->pointer.visible)
        toskavel_menu_pointer_sprite_draw(frame, &in->pointer_sprite, in->pointer.x, in->pointer.y);
    toskavel_present_frame(r.shell);
}

// Points the run configuration at the caller's copy of the folder.
bool hand_over(Run& r, const char* folder) {
    const size_t n = std::strlen(folder);
    if (!r.dir || r.dir_size <= n) {
        std::fprintf(stderr, "toskavel: scenario folder path too long: '%s'\n", toskavel_text::escaped(folder).c_str());
        return false;
    }
    std::memmove(r.dir, folder, n + 1);
    r.config->scenario_dir = r.dir;
    return true;
}

void drop_random_map() {
    toskavel_random_map_remove(g_random_dir);
    g_random_dir[0] = '\0';
}

// Says on standard error and at the foot of the screen why what the person
// chose cannot be played; the menus stay where they are.
void tell(Run& r, const char* why) {
    std::fprintf(stderr, "toskavel: %s\n", why);
    toskavel_menu_notice(&r.state, why);
    r.redraw = true;
}

// A copy that does not open as a scenario, or makes no game, fails for a
// file of the listed scenario it was copied from (the copy leaves out what
// is no regular file): that scenario's file is named, never the private
// copy.
bool random_map_opens(Run& r) {
    toskavel_menu_state& s = r.state;
    toskavel_scenario* opened = nullptr;
    const toskavel_status st = toskavel_scenario_open(&opened, s.chosen);
    const toskavel_scenario_owner copy(opened);
    const int32_t source = toskavel_random_map_source(r.scenarios.get(), s.scenario_count, s.size, s.seed);
    const char* listed = source >= 0 ? r.scenarios[source].path : s.chosen;
    char why[3000], message[3600];
    const char* what = "cannot open scenario";
    if (st != TOSKAVEL_OK) {
        toskavel_explain_scenario(listed, st, why, sizeof why);
    } else if (toskavel_explain_game_files(copy.get(), listed, why, sizeof why) != TOSKAVEL_OK) {
        what = "cannot start scenario";
    } else {
        return true;
    }
    std::snprintf(message, sizeof message, "cannot make a random map: %s '%s': %s", what,
                  toskavel_text::escaped(listed).c_str(), why);
    tell(r, message);
    return false;
}

// Runs the setup screen for config->scenario_dir; true when the menus end
// with *result. A scenario picked in the menus that cannot be opened keeps
// the menus; one named on the command line (--setup) ends them.
bool run_setup(Run& r, int32_t* result, bool picked) {
    int32_t started = 0, quit = 0;
    char failure[4600] = {};
    // A scenario named with --setup is told about under that option, by
    // the screen itself.
    *result = toskavel_setup_screen_run(r.shell, r.config, r.fs, r.seats, &started, &quit, picked ? failure : nullptr,
                                        picked ? sizeof failure : 0);
    if (started && *result == 0) {
        *r.started = 1;
        return true;
    }
    drop_random_map();
    if (*result != 0 && failure[0]) {
        *result = 0;
        tell(r, failure);
        return false;
    }
    if (*result != 0 || quit) return true;
    r.state.screen = TOSKAVEL_MENU_MAIN;
    r.redraw = true;
    return false;
}

// A listed scenario's folder name, whole (the listed field is cut short).
const char* listed_name(const toskavel_menu_scenario& s) {
    const char* cut = std::strrchr(s.path, '/');
    return cut ? cut + 1 : s.path;
}

// The game is played from the listed scenario `i`: true, unless its path
// cannot be handed over.
bool started_in(Run& r, int32_t i) {
    toskavel_tell_records("toskavel", r.config->setup_save_path, &r.fs->records, r.config->data_root,
                          r.config->rules_path, r.config->setup_save_path != nullptr);
    r.config->scenario_name = nullptr;
    r.config->scenario_source = nullptr;
    if (!hand_over(r, r.scenarios[i].path)) {
        toskavel_frontend_session_close(r.fs);
        return false;
    }
    *r.started = 1;
    return true;
}

// The name as the load screen spells it.
std::string upper_shown(const char* name) {
    std::string shown = toskavel_text::escaped(name);
    for (char& c : shown)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return shown;
}

// The load screen's line under the path. A scenario's name in it (`name`,
// as shown) too long for the panel is cut, marked "...", so that the
// reason after it stays in sight; the line is cut to the screen's width.
void show_load_error(Run& r, const std::string& shown, const std::string& name = "") {
    const std::string lead = "CANNOT LOAD THIS SAVED GAME: ";
    std::string line = lead + shown;
    const size_t at = name.empty() ? std::string::npos : line.find(name, lead.size());
    if (line.size() > TOSKAVEL_MENU_LOAD_LINE_MAX && at != std::string::npos) {
        const size_t over = line.size() - TOSKAVEL_MENU_LOAD_LINE_MAX;
        const size_t keep = name.size() > over + 3 + 4 ? name.size() - over - 3 : std::min<size_t>(4, name.size());
        if (keep < name.size()) line.replace(at, name.size(), name.substr(0, keep) + "...");
    }
    toskavel_text::copy(r.state.load_error, sizeof r.state.load_error, std::string_view(line));
}

// Says on standard error and on the load screen why the save does not load.
void load_refused(Run& r, const std::string& why, const std::string& shown, const std::string& name = "") {
    std::fprintf(stderr, "toskavel: cannot load saved game '%s': %s\n",
                 toskavel_text::escaped(r.config->setup_save_path ? r.config->setup_save_path : "").c_str(),
                 why.c_str());
    show_load_error(r, shown, name);
    r.redraw = true;
}

// The open that failed on the scenario called `name` told whole: on standard
// error as the start paths word it, on the screen in short.
void open_refused(Run& r, const char* name, const toskavel_frontend_opts& opts,
                  const toskavel_frontend_open_report& report, toskavel_status st) {
    char why[4600], shown[1400];
    toskavel_explain_save_short(&report, shown, sizeof shown);
    if (!shown[0]) toskavel_explain_scenario_short(opts.scenario_dir, name, shown, sizeof shown);
    toskavel_explain_open(&opts, &report, st, why, sizeof why);
    std::fprintf(stderr, "toskavel: %s\n", why);
    show_load_error(r, shown, upper_shown(name));
    r.redraw = true;
}

// A save that records its scenario did not open in the listed scenario it
// belongs to, or none is listed.
void named_refused(Run& r, const toskavel_load_game_result& found) {
    const std::string shown = toskavel_text::escaped(found.named);
    const std::string upper = upper_shown(found.named);
    if (found.listed < 0) {
        load_refused(r, "it was made from scenario '" + shown + "', which the data root does not list",
                     "SCENARIO " + upper + " IS NOT LISTED", upper);
        return;
    }
    const toskavel_load_game_try& t = found.refused;
    if (t.report.step == TOSKAVEL_FRONTEND_OPEN_SAVE_FOREIGN || t.report.step == TOSKAVEL_FRONTEND_OPEN_SAVE_REFUSED) {
        std::string why = "it was made from scenario '" + shown + "', which no longer fits it";
        if (t.report.fit == TOSKAVEL_FIT_CITIES) why += " (its cities differ)";
        if (t.report.fit == TOSKAVEL_FIT_SIDES) why += " (side " + std::to_string(t.report.side) + " is not in it)";
        load_refused(r, why, "SCENARIO " + upper + " NO LONGER FITS IT", upper);
        return;
    }
    open_refused(r, found.named, t.opts, t.report, t.status);
}

// Opens the save into the scenario it was made from (toskavel_menu_load_game)
// or says why it does not open. A save that names no scenario and that no
// listed scenario takes may be refused by a listed scenario that could not
// be played: the first such is named.
bool load_saved_game(Run& r) {
    toskavel_frontend_opts base{};
    base.load_path = r.config->setup_save_path;
    base.seed = r.config->seed ? r.config->seed : 1;
    base.start_gold = r.config->start_gold ? r.config->start_gold : 100;
    base.ai_level = std::min<uint32_t>(r.config->ai_difficulty, 3);
    base.seats = r.seats;
    base.data_root = r.config->data_root;
    base.rules_path = r.config->rules_path;
    toskavel_load_game_result found{};
    if (toskavel_menu_load_game(r.scenarios.get(), r.state.scenario_count, &base, r.fs, &found))
        return started_in(r, found.opened);
    if (found.named[0]) {
        named_refused(r, found);
        return false;
    }
    const toskavel_load_game_try& last = found.refused;
    char shown[64];
    toskavel_explain_save_short(&last.report, shown, sizeof shown);
    if (shown[0]) {
        open_refused(r, "", last.opts, last.report, last.status);
    } else if (found.broken.listed >= 0) {
        const toskavel_load_game_try& b = found.broken;
        open_refused(r, listed_name(r.scenarios[b.listed]), b.opts, b.report, b.status);
    } else {
        load_refused(r, "it fits none of the listed scenarios", "NO SCENARIO FITS IT");
    }
    return false;
}

// Carries out a start or load asked for by the events; true when the
// menus end with *result.
bool act(Run& r, int32_t* result) {
    const toskavel_menu_request req = r.pending;
    r.pending = TOSKAVEL_MENU_REQ_NONE;
    *result = 0;
    if (req == TOSKAVEL_MENU_REQ_LOAD) return load_saved_game(r);
    if (req == TOSKAVEL_MENU_REQ_RANDOM) {
        // A folder a finished game was played from goes before a new one.
        drop_random_map();
        toskavel_menu_state& s = r.state;
        char why[1200];
        if (!toskavel_random_map_prepare(r.scenarios.get(), s.scenario_count, s.size, s.world, s.sides, s.seed,
                                         s.chosen, sizeof s.chosen, why, sizeof why)) {
            if (why[0]) {
                char message[1300];
                std::snprintf(message, sizeof message, "cannot make a random map: %s", why);
                tell(r, message);
            }
            return false;
        }
        std::memcpy(g_random_dir, s.chosen, sizeof g_random_dir);
        if (!random_map_opens(r)) {
            drop_random_map();
            return false;
        }
        const int32_t source = toskavel_random_map_source(r.scenarios.get(), s.scenario_count, s.size, s.seed);
        toskavel_text::copy(g_random_source, sizeof g_random_source,
                            std::string_view(source >= 0 ? r.scenarios[source].path : ""));
        r.config->scenario_name = nullptr;
        r.config->scenario_source = g_random_source[0] ? g_random_source : nullptr;
    } else if (req != TOSKAVEL_MENU_REQ_START || !r.state.chosen[0]) {
        return false;
    } else {
        r.config->scenario_name = nullptr;
        r.config->scenario_source = nullptr;
    }
    if (!hand_over(r, r.state.chosen)) {
        drop_random_map();
        return false;
    }
    return run_setup(r, result, true);
}

void note(Run& r, toskavel_menu_request req) {
    if (req == TOSKAVEL_MENU_REQ_REDRAW) r.redraw = true;
    if (req == TOSKAVEL_MENU_REQ_TELL) tell(r, r.state.told);
    if (req == TOSKAVEL_MENU_REQ_QUIT) r.quit = true;
    if (req == TOSKAVEL_MENU_REQ_START || req == TOSKAVEL_MENU_REQ_RANDOM || req == TOSKAVEL_MENU_REQ_LOAD)
        r.pending = req;
}

void hide_pointer(Run& r, bool draw_now) {
    toskavel_shell_input* in = toskavel_shell_input_state();
    if (in->pointer.visible && draw_now) r.redraw = true;
    in->pointer.visible = 0;
}

// What the person does next takes a notice away.
void clear_notice(Run& r) {
    if (!r.state.notice[0]) return;
    r.state.notice[0] = '\0';
    r.redraw = true;
}

void click_at(Run& r, int32_t x, int32_t y) {
    if (r.pending != TOSKAVEL_MENU_REQ_NONE || r.quit) return;
    clear_notice(r);
    note(r, toskavel_menu_click(&r.state, x, y));
}

// A touch (finger or the mouse SDL makes of it) hides the pointer; a second
// one within 60 ms is the same tap seen twice.
bool touch_accepted() { return toskavel_touch_accept(SDL_GetTicks(), kTouchGuardMs) != 0; }

void on_mouse_button(Run& r, const SDL_MouseButtonEvent& b) {
    if (b.button != SDL_BUTTON_LEFT) return;
    const bool touch = b.which == SDL_TOUCH_MOUSEID;
    if (touch) {
        r.redraw = true;
        if (!touch_accepted()) return;
    }
    int32_t lx = -1, ly = -1;
    if (!toskavel_present_window_to_logical(r.shell->window, r.shell->renderer, width_of(r), height_of(r),
                                            r.shell->scaling, b.x, b.y, &lx, &ly))
        return;
    if (!touch) {
        toskavel_pointer_show_at(lx, ly);
        r.redraw = true;
    }
    click_at(r, lx, ly);
}

void on_finger(Run& r, const SDL_TouchFingerEvent& f) {
    r.redraw = true;
    if (!touch_accepted()) return;
    int32_t lx = -1, ly = -1;
    if (toskavel_present_touch_to_logical(r.shell->window, r.shell->renderer, width_of(r), height_of(r),
                                          r.shell->scaling, &lx, &ly, f.x, f.y))
        click_at(r, lx, ly);
}

void on_motion(Run& r, const SDL_Event& e) {
    if (!toskavel_pointer_motion_accept(&e)) return;
    int32_t lx = -1, ly = -1;
    if (!toskavel_present_window_to_logical(r.shell->window, r.shell->renderer, width_of(r), height_of(r),
                                            r.shell->scaling, e.motion.x, e.motion.y, &lx, &ly))
        return;
    toskavel_pointer_show_at(lx, ly);
    toskavel_menu_hover(&r.state, lx, ly);
    r.redraw = true;
}

void apply(Run& r, toskavel_menu_input in) {
    if (r.pending != TOSKAVEL_MENU_REQ_NONE || r.quit) return;
    clear_notice(r);
    note(r, toskavel_menu_input_apply(&r.state, in));
}

void on_key(Run& r, const SDL_KeyboardEvent& k) {
    // A held Return acts once, not again on each screen it opens.
    if (toskavel_key_repeated_answer(&k)) return;
    hide_pointer(r, true);
    switch (k.keysym.sym) {
    case SDLK_w:
    case SDLK_UP: apply(r, TOSKAVEL_MENU_IN_UP); break;
    case SDLK_s:
    case SDLK_DOWN: apply(r, TOSKAVEL_MENU_IN_DOWN); break;
    case SDLK_a:
    case SDLK_LEFT: apply(r, TOSKAVEL_MENU_IN_LEFT); break;
    case SDLK_d:
    case SDLK_RIGHT: apply(r, TOSKAVEL_MENU_IN_RIGHT); break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE: apply(r, TOSKAVEL_MENU_IN_ACTIVATE); break;
    case SDLK_ESCAPE: apply(r, TOSKAVEL_MENU_IN_ESCAPE); break;
    default: break;
    }
}

void on_pad(Run& r, const toskavel_nav& nav) {
    toskavel_shell_input* in = toskavel_shell_input_state();
    if (nav.confirm && in->pointer.visible) {
        click_at(r, in->pointer.x, in->pointer.y);
        return;
    }
    hide_pointer(r, true);
    if (nav.dy < 0) apply(r, TOSKAVEL_MENU_IN_UP);
    if (nav.dy > 0) apply(r, TOSKAVEL_MENU_IN_DOWN);
    if (nav.dx < 0 || nav.left_shoulder) apply(r, TOSKAVEL_MENU_IN_LEFT);
    if (nav.dx > 0 || nav.right_shoulder) apply(r, TOSKAVEL_MENU_IN_RIGHT);
    if (nav.confirm) apply(r, TOSKAVEL_MENU_IN_PAD_A);
    if (nav.x_button || nav.start) apply(r, TOSKAVEL_MENU_IN_ACTIVATE);
    if (nav.back) apply(r, TOSKAVEL_MENU_IN_PAD_B);
    if (nav.select) apply(r, TOSKAVEL_MENU_IN_PAD_SELECT);
}

void handle(Run& r, const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: r.quit = true; return;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_RESIZED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            r.redraw = true;
        return;
    case SDL_MOUSEMOTION: on_motion(r, e); return;
    case SDL_MOUSEBUTTONDOWN: on_mouse_button(r, e.button); return;
    case SDL_FINGERDOWN: on_finger(r, e.tfinger); return;
    case SDL_KEYDOWN: on_key(r, e.key); return;
    default: break;
    }
    toskavel_nav nav{};
    if (toskavel_pads_nav_event(&e, &nav)) on_pad(r, nav);
}

// Waits for the next event: without limit while idle, at most 16 ms while a
// stick is held so the pointer keeps gliding.
bool wait_event(SDL_Event* e) {
    if (toskavel_pads_stick_strongest(nullptr, nullptr)) return SDL_WaitEventTimeout(e, kWaitWhileStickMs) == 1;
    return SDL_WaitEvent(e) == 1;
}

int32_t loop(Run& r) {
    int32_t result = 0;
    while (!r.quit) {
        if (r.redraw) {
            draw(r);
            r.redraw = false;
        }
        SDL_Event e;
        const bool got = wait_event(&e);
        if (toskavel_pads_stick_pointer(width_of(r), height_of(r))) {
            const toskavel_stick_pointer& p = toskavel_shell_input_state()->pointer;
            toskavel_menu_hover(&r.state, p.x, p.y);
            r.redraw = true;
        }
        if (got) {
            handle(r, e);
            while (SDL_PollEvent(&e)) handle(r, e);
        }
        if (r.quit) break;
        if (r.pending != TOSKAVEL_MENU_REQ_NONE && act(r, &result)) return result;
    }
    return 0;
}

// Through the data-root index, so that the menus list what the game and the
// tools find under every spelling of the folders.
void scan_lists(Run& r, const toskavel_vfs* index) {
    r.scenarios.reset(new (std::nothrow) toskavel_menu_scenario[TOSKAVEL_MENU_MAX_SCENARIOS]);
    r.campaigns.reset(new (std::nothrow) toskavel_menu_campaign[TOSKAVEL_MENU_MAX_CAMPAIGNS]);
    toskavel_menu_state& s = r.state;
    s.scenarios = r.scenarios.get();
    s.campaigns = r.campaigns.get();
    if (s.scenarios)
        s.scenario_count = toskavel_menu_scan_scenarios_in(index, r.scenarios.get(), TOSKAVEL_MENU_MAX_SCENARIOS);
    if (s.campaigns)
        s.campaign_count = toskavel_menu_scan_campaigns_in(index, r.campaigns.get(), TOSKAVEL_MENU_MAX_CAMPAIGNS);
}

// Names on standard error every scenario folder the list leaves out, and
// the first at the foot of the scenario browser.
void tell_left_out(Run& r, const toskavel_vfs* index) {
    constexpr int32_t kNamed = 8;
    toskavel_menu_left_out left[kNamed];
    const int32_t found = toskavel_menu_scenarios_left_out(r.config->data_root, index, left, kNamed);
    for (int32_t i = 0; i < std::min(found, kNamed); ++i) {
        const std::string why = "scenario folder '" + toskavel_text::escaped(left[i].path) +
                                "' is not listed: its path differs only in letter case from '" +
                                toskavel_text::escaped(left[i].kept) + "'";
        std::fprintf(stderr, "toskavel: %s\n", why.c_str());
        if (i == 0) toskavel_menu_left_out_note(&r.state, why.c_str());
    }
    if (found > kNamed) std::fprintf(stderr, "toskavel: %d more scenario folders are not listed\n", found - kNamed);
}

}  // namespace

int32_t toskavel_frontend_menu_run(toskavel_shell* shell, toskavel_run_config* config, toskavel_frontend_session* fs,
                                   toskavel_seats* seats, int32_t* started, char* scenario_dir,
                                   uint64_t scenario_dir_size) {
    int32_t started_local = 0;
    if (!started) started = &started_local;
    *started = 0;
    if (!shell || !shell->frame || !shell->frame->pixels || !config || !fs || !seats) return 0;
    if (!config->data_root || !config->data_root[0]) return 0;
    toskavel_vfs* index = nullptr;
    if (toskavel_vfs_open(&index, config->data_root, nullptr, nullptr) != TOSKAVEL_OK) return 0;
    // On the heap: the two lists alone are larger than a stack should hold.
    std::unique_ptr<Run> run(new (std::nothrow)
                                 Run{shell, config, fs, seats, started, scenario_dir, scenario_dir_size});
    if (!run) {
        toskavel_vfs_close(index);
        return 0;
    }
    Run& r = *run;
    toskavel_menu_state_init(&r.state, config->seed);
    r.state.data_root = config->data_root;
    r.state.save_path = config->setup_save_path;
    load_art(index, &r.art);
    scan_lists(r, index);
    tell_left_out(r, index);
    toskavel_vfs_close(index);
    toskavel_pads_open();

    if (config->scenario_dir && config->scenario_dir[0]) {
        int32_t result = 0;
        if (hand_over(r, config->scenario_dir) && run_setup(r, &result, false)) return result;
    }
    return loop(r);
}

void toskavel_frontend_menu_cleanup() { drop_random_map(); }
