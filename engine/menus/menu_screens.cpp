// The menus' state and what inputs and clicks do on each screen.
#include "engine/menus/menu_screens.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/menus/menu_draw.h"
#include "engine/menus/menu_screens_internal.h"
#include "lib/core/error.h"
#include "lib/core/file_read.h"
#include "lib/core/text.h"
#include "lib/formats/pcx.h"

using namespace toskavel_menu_internal;

namespace {

constexpr uint32_t kDefaultSeed = 4271;
constexpr int32_t kPageStep = 5;

bool in_box(int32_t x, int32_t y, int32_t bx, int32_t by, int32_t w, int32_t h) {
    return x >= bx && x < bx + w && y >= by && y < by + h;
}

bool on_button(int32_t x, int32_t y, int32_t bx, int32_t by) {
    return in_box(x, y, bx, by, TOSKAVEL_MENU_BUTTON_W, TOSKAVEL_MENU_BUTTON_H);
}

bool is_back(toskavel_menu_input in) {
    return in == TOSKAVEL_MENU_IN_ESCAPE || in == TOSKAVEL_MENU_IN_PAD_B || in == TOSKAVEL_MENU_IN_PAD_SELECT;
}

bool is_activate(toskavel_menu_input in) { return in == TOSKAVEL_MENU_IN_ACTIVATE || in == TOSKAVEL_MENU_IN_PAD_A; }

toskavel_menu_request to_main(toskavel_menu_state* s) {
    s->screen = TOSKAVEL_MENU_MAIN;
    return TOSKAVEL_MENU_REQ_REDRAW;
}

toskavel_menu_request choose(toskavel_menu_state* s, const char* path) {
    if (!path || !path[0]) return TOSKAVEL_MENU_REQ_NONE;
    if (toskavel_text::copy(s->chosen, sizeof s->chosen, std::string_view(path)) != std::strlen(path)) {
        s->chosen[0] = '\0';
        return TOSKAVEL_MENU_REQ_NONE;
    }
    return TOSKAVEL_MENU_REQ_START;
}

toskavel_menu_request start_scenario(toskavel_menu_state* s) {
    if (s->scenario_sel < 0 || s->scenario_sel >= s->scenario_count) return TOSKAVEL_MENU_REQ_NONE;
    return choose(s, s->scenarios[s->scenario_sel].path);
}

// The episode the campaign reader names, never another scenario in its
// place: a campaign it refuses, or whose first scenario is not there, is
// said to be so.
toskavel_menu_request start_campaign(toskavel_menu_state* s) {
    if (s->campaign_sel < 0 || s->campaign_sel >= s->campaign_count) return TOSKAVEL_MENU_REQ_NONE;
    const toskavel_menu_campaign& c = s->campaigns[s->campaign_sel];
    const std::string campaign = toskavel_text::escaped(c.path);
    if (c.code_status != TOSKAVEL_OK) {
        std::snprintf(s->told, sizeof s->told, "cannot start campaign '%s': CAMPAIGN.DAT: %s", campaign.c_str(),
                      toskavel_strerror(c.code_status));
        return TOSKAVEL_MENU_REQ_TELL;
    }
    char path[TOSKAVEL_MENU_PATH_MAX];
    if (!toskavel_campaign_first_scenario(s->data_root, c.first_code, s->scenarios, s->scenario_count, path,
                                          sizeof path)) {
        std::snprintf(s->told, sizeof s->told,
                      "cannot start campaign '%s': its first scenario '%s' is not in the SCENARIO folder",
                      campaign.c_str(), toskavel_text::escaped(c.first_code).c_str());
        return TOSKAVEL_MENU_REQ_TELL;
    }
    return choose(s, path);
}

toskavel_menu_request start_tutorial(toskavel_menu_state* s) {
    char path[TOSKAVEL_MENU_PATH_MAX];
    if (!toskavel_menu_find_scenario(s->data_root, "TUTORIAL", s->scenarios, s->scenario_count, path, sizeof path))
        return TOSKAVEL_MENU_REQ_NONE;
    return choose(s, path);
}

toskavel_menu_request play_random(toskavel_menu_state* s) {
    return s->scenario_count > 0 ? TOSKAVEL_MENU_REQ_RANDOM : TOSKAVEL_MENU_REQ_NONE;
}

constexpr int kNotRegular = -1;

// Why the save's path names no save to resume: 0 for a regular file that
// opens for reading (links followed), kNotRegular for something else there,
// else the errno of the look or the open (ENOENT for nothing there). Only a
// regular file is opened, and only through what was looked at, so a pipe's
// writer is never woken nor the menus held by it, even when a pipe is
// renamed into the path's place meanwhile.
// `seen` (optional) gets what the open found: all 0 without one.
int save_fault(const char* path, toskavel_menu_file_seen* seen = nullptr) {
    if (seen) *seen = toskavel_menu_file_seen{};
    if (!path || !path[0]) return ENOENT;
    toskavel_read_result read{};
    const int fd = toskavel_read_open_regular(path, &read);
    if (fd >= 0) {
        struct stat st {};
        if (seen && fstat(fd, &st) == 0)
            *seen = {static_cast<uint64_t>(st.st_dev),
                     static_cast<uint64_t>(st.st_ino),
                     st.st_size,
                     st.st_mtim.tv_sec,
                     st.st_mtim.tv_nsec,
                     st.st_ctim.tv_sec,
                     st.st_ctim.tv_nsec};
        close(fd);
        return 0;
    }
    return read.fault == TOSKAVEL_READ_NOT_REGULAR ? kNotRegular : read.error_number;
}

bool same_file(const toskavel_menu_file_seen& a, const toskavel_menu_file_seen& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified_s == b.modified_s &&
           a.modified_ns == b.modified_ns && a.changed_s == b.changed_s && a.changed_ns == b.changed_ns;
}

// "cannot load saved game 'PATH': WHY" for the fault into `out`.
void unusable_text(const char* path, int fault, char* out, size_t cap) {
    const char* why = fault == kNotRegular ? "not a regular file" : std::strerror(fault);
    std::snprintf(out, cap, "cannot load saved game '%s': %s", toskavel_text::escaped(path).c_str(), why);
}

// 1, with why into `out`, when the fault makes the path no save to resume
// though something is there or the system cannot look; 0 with "" for a
// save, and for nothing there (a link to nothing too: a save still to come).
int32_t unusable_why(const char* path, int fault, char* out, size_t cap) {
    out[0] = '\0';
    if (fault == 0 || fault == ENOENT) return 0;
    unusable_text(path, fault, out, cap);
    return 1;
}

// The save's path as the load screen now shows it.
int see_save(toskavel_menu_state* s, toskavel_menu_file_seen* seen = nullptr) {
    const int fault = save_fault(s->save_path, seen);
    s->load_offered = fault == 0 ? 1 : 0;
    s->load_seen = fault;
    return fault;
}

// Opens the load screen. A path that names no save to resume though
// something is there (a folder, a pipe, a file that does not open for
// reading) or cannot be looked at is told at once: the screen says there is
// no save and why.
toskavel_menu_request open_load_screen(toskavel_menu_state* s) {
    s->screen = TOSKAVEL_MENU_LOAD;
    s->load_error[0] = '\0';
    const int fault = see_save(s);
    return unusable_why(s->save_path, fault, s->told, sizeof s->told) ? TOSKAVEL_MENU_REQ_TELL
                                                                      : TOSKAVEL_MENU_REQ_REDRAW;
}

// LOAD where the screen offered the save, else BACK: a save put in place
// since the screen showed none is not loaded unseen. A save the screen
// offered that is gone or no save to resume by now is told as the screen
// tells it when it opens (a file gone too: the offer is what changed), and
// the screen then shows no save.
toskavel_menu_request load_game(toskavel_menu_state* s) {
    if (!s->load_offered) return to_main(s);
    const int fault = save_fault(s->save_path, &s->load_pressed);
    if (fault == 0) return s->scenario_count > 0 ? TOSKAVEL_MENU_REQ_LOAD : to_main(s);
    s->load_offered = 0;
    s->load_seen = fault;
    unusable_text(s->save_path, fault, s->told, sizeof s->told);
    return TOSKAVEL_MENU_REQ_TELL;
}

toskavel_menu_request main_effect(toskavel_menu_state* s, int32_t button) {
    switch (button) {
    case 0: s->screen = TOSKAVEL_MENU_CAMPAIGNS; return TOSKAVEL_MENU_REQ_REDRAW;
    case 1: s->screen = TOSKAVEL_MENU_SCENARIOS; return TOSKAVEL_MENU_REQ_REDRAW;
    case 2: s->screen = TOSKAVEL_MENU_RANDOM; return TOSKAVEL_MENU_REQ_REDRAW;
    case 3: return open_load_screen(s);
    case 4: return start_tutorial(s);
    case 5: s->screen = TOSKAVEL_MENU_CREDITS; return TOSKAVEL_MENU_REQ_REDRAW;
    case 6: return TOSKAVEL_MENU_REQ_QUIT;
    default: return TOSKAVEL_MENU_REQ_NONE;
    }
}

uint32_t next_seed(uint32_t seed) { return (seed * 1103515245u + 12345u) % 9999u + 1u; }

void step_option(toskavel_menu_state* s, int32_t step) {
    const auto cycle = [step](uint32_t v, uint32_t n) { return (v + n + static_cast<uint32_t>(step)) % n; };
    switch (s->row) {
    case 0: s->size = cycle(s->size, 3); break;
    case 1: s->world = cycle(s->world, 4); break;
    case 2: s->water = cycle(s->water, 3); break;
    case 3: s->cities = cycle(s->cities, 3); break;
    case 4: s->sides = 2 + cycle(std::clamp<uint32_t>(s->sides, 2, 8) - 2, 7); break;
    default: s->seed = next_seed(s->seed); break;
    }
}

// Moves a selection by `by` within 0..count-1; 1 when it moved.
bool move_clamped(int32_t* sel, int32_t count, int32_t by) {
    if (count <= 0) return false;
    const int32_t to = std::clamp(*sel + by, 0, count - 1);
    if (to == *sel) return false;
    *sel = to;
    return true;
}

toskavel_menu_request on_main(toskavel_menu_state* s, toskavel_menu_input in) {
    switch (in) {
    case TOSKAVEL_MENU_IN_UP:
        s->focus = (s->focus + TOSKAVEL_MENU_MAIN_BUTTONS - 1) % TOSKAVEL_MENU_MAIN_BUTTONS;
        return TOSKAVEL_MENU_REQ_REDRAW;
    case TOSKAVEL_MENU_IN_DOWN: s->focus = (s->focus + 1) % TOSKAVEL_MENU_MAIN_BUTTONS; return TOSKAVEL_MENU_REQ_REDRAW;
    case TOSKAVEL_MENU_IN_ESCAPE:
    case TOSKAVEL_MENU_IN_PAD_SELECT: return TOSKAVEL_MENU_REQ_QUIT;
    case TOSKAVEL_MENU_IN_ACTIVATE:
    case TOSKAVEL_MENU_IN_PAD_A: return main_effect(s, s->focus);
    default: return TOSKAVEL_MENU_REQ_NONE;
    }
}

toskavel_menu_request on_list(toskavel_menu_state* s, toskavel_menu_input in, int32_t* sel, int32_t count, bool pages) {
    int32_t by = 0;
    if (in == TOSKAVEL_MENU_IN_UP) by = -1;
    if (in == TOSKAVEL_MENU_IN_DOWN) by = 1;
    if (pages && in == TOSKAVEL_MENU_IN_LEFT) by = -kPageStep;
    if (pages && in == TOSKAVEL_MENU_IN_RIGHT) by = kPageStep;
    if (by != 0) return move_clamped(sel, count, by) ? TOSKAVEL_MENU_REQ_REDRAW : TOSKAVEL_MENU_REQ_NONE;
    if (!is_activate(in)) return TOSKAVEL_MENU_REQ_NONE;
    return pages ? start_scenario(s) : start_campaign(s);
}

toskavel_menu_request on_random(toskavel_menu_state* s, toskavel_menu_input in) {
    switch (in) {
    case TOSKAVEL_MENU_IN_UP:
        s->row = (s->row + TOSKAVEL_MENU_RANDOM_ROWS - 1) % TOSKAVEL_MENU_RANDOM_ROWS;
        return TOSKAVEL_MENU_REQ_REDRAW;
    case TOSKAVEL_MENU_IN_DOWN: s->row = (s->row + 1) % TOSKAVEL_MENU_RANDOM_ROWS; return TOSKAVEL_MENU_REQ_REDRAW;
    case TOSKAVEL_MENU_IN_LEFT: step_option(s, -1); return TOSKAVEL_MENU_REQ_REDRAW;
    case TOSKAVEL_MENU_IN_RIGHT:
    case TOSKAVEL_MENU_IN_PAD_A: step_option(s, 1); return TOSKAVEL_MENU_REQ_REDRAW;
    case TOSKAVEL_MENU_IN_ACTIVATE: return play_random(s);
    default: return TOSKAVEL_MENU_REQ_NONE;
    }
}

// A click in a list's rows: the row under it (when it holds an entry)
// becomes selected, the selected one starts.
toskavel_menu_request click_row(toskavel_menu_state* s, int32_t entry, int32_t* sel, int32_t count,
                                toskavel_menu_request (*start)(toskavel_menu_state*)) {
    if (entry < 0 || entry >= count) return TOSKAVEL_MENU_REQ_NONE;
    if (entry == *sel) return start(s);
    *sel = entry;
    return TOSKAVEL_MENU_REQ_REDRAW;
}

toskavel_menu_request click_scenarios(toskavel_menu_state* s, int32_t x, int32_t y) {
    if (x >= kListX && x <= 335 && y >= kScenarioRowY && y <= 331) {
        toskavel_menu_scenario_window(s);
        return click_row(s, s->scenario_top + (y - kScenarioRowY) / kScenarioRowH, &s->scenario_sel, s->scenario_count,
                         start_scenario);
    }
    if (on_button(x, y, kSelectX, kButtonY)) return start_scenario(s);
    if (on_button(x, y, kCancelX, kButtonY)) return to_main(s);
    return TOSKAVEL_MENU_REQ_NONE;
}

toskavel_menu_request click_campaigns(toskavel_menu_state* s, int32_t x, int32_t y) {
    if (x >= kListX && x <= 325 && y >= kCampaignRowY && y <= 329) {
        const int32_t row = (y - kCampaignRowY) / kCampaignRowH;
        if (row >= kCampaignRows) return TOSKAVEL_MENU_REQ_NONE;
        return click_row(s, row, &s->campaign_sel, s->campaign_count, start_campaign);
    }
    if (on_button(x, y, kSelectX, kButtonY)) return start_campaign(s);
    if (on_button(x, y, kCancelX, kButtonY)) return to_main(s);
    return TOSKAVEL_MENU_REQ_NONE;
}

toskavel_menu_request click_random(toskavel_menu_state* s, int32_t x, int32_t y) {
    if (x >= kOptionX && x <= 583 && y >= kOptionY && y <= 351) {
        s->row = (y - kOptionY) / kOptionStep;
        step_option(s, 1);
        return TOSKAVEL_MENU_REQ_REDRAW;
    }
    if (on_button(x, y, kRandomCancelX, kRandomButtonY)) return to_main(s);
    if (on_button(x, y, kRandomPlayX, kRandomButtonY)) return play_random(s);
    return TOSKAVEL_MENU_REQ_NONE;
}

// The buttons the screen showed, whatever is at the path by then.
toskavel_menu_request click_load(toskavel_menu_state* s, int32_t x, int32_t y) {
    if (s->load_offered) {
        if (on_button(x, y, kSelectX, kButtonY)) return load_game(s);
        if (on_button(x, y, kCancelX, kButtonY)) return to_main(s);
        return TOSKAVEL_MENU_REQ_NONE;
    }
    return on_button(x, y, kBackX, kButtonY) ? to_main(s) : TOSKAVEL_MENU_REQ_NONE;
}

}  // namespace

void toskavel_menu_state_init(toskavel_menu_state* state, uint64_t run_seed) {
    std::memset(static_cast<void*>(state), 0, sizeof *state);
    state->focus = 1;
    state->campaign_shown = -1;
    state->size = 1;
    state->water = 1;
    state->cities = 1;
    state->sides = 8;
    const uint32_t low = static_cast<uint32_t>(run_seed);
    state->seed = low ? low : kDefaultSeed;
}

void toskavel_menu_state_release(toskavel_menu_state* state) {
    if (!state) return;
    toskavel_pcx_free(&state->campaign_picture);
    state->campaign_shown = -1;
}

namespace {

// A message as the foot of the screen shows it: capitals, each quoted path
// cut to its last name, cut to the line.
void foot_text(const char* text, char* out, size_t cap) {
    size_t n = 0;
    for (const char* p = text ? text : ""; *p && n + 1 < cap; ++p) {
        if (*p == '\'') {
            // A quoted path shows its last name only.
            const char* end = std::strchr(p + 1, '\'');
            if (end) {
                const char* name = p + 1;
                for (const char* q = p + 1; q < end; ++q)
                    if (*q == '/' && q + 1 < end) name = q + 1;
                out[n++] = '\'';
                for (const char* q = name; q < end && n + 1 < cap; ++q)
                    if (*q != '/') out[n++] = *q;
                if (n + 1 < cap) out[n++] = '\'';
                p = end;
                continue;
            }
        }
        const char c = *p;
        out[n++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    out[n] = '\0';
}

}  // namespace

void toskavel_menu_notice(toskavel_menu_state* state, const char* text) {
    if (state) foot_text(text, state->notice, sizeof state->notice);
}

void toskavel_menu_left_out_note(toskavel_menu_state* state, const char* text) {
    if (state) foot_text(text, state->left_out, sizeof state->left_out);
}

void toskavel_menu_load_look(toskavel_menu_state* s, char* foot, size_t cap) {
    const int32_t told_of = s->load_seen;
    toskavel_menu_file_seen seen{};
    const int fault = see_save(s, &seen);
    // What the foot told of the path no longer holds, nor what a load told
    // of another file, or of this one before it was written again.
    if (fault != told_of) s->notice[0] = '\0';
    const bool pressed_on_a_file = s->load_pressed.device != 0 || s->load_pressed.inode != 0;
    if (fault != 0 || (pressed_on_a_file && !same_file(seen, s->load_pressed))) s->load_error[0] = '\0';
    char why[sizeof s->told];
    unusable_why(s->save_path, fault, why, sizeof why);
    foot_text(why, foot, cap);
}

void toskavel_menu_scenario_window(toskavel_menu_state* s) {
    if (s->scenario_top > s->scenario_sel) s->scenario_top = s->scenario_sel;
    if (s->scenario_sel - s->scenario_top >= kScenarioRows) s->scenario_top = s->scenario_sel - (kScenarioRows - 1);
    if (s->scenario_top < 0) s->scenario_top = 0;
}

toskavel_menu_request toskavel_menu_input_apply(toskavel_menu_state* state, toskavel_menu_input in) {
    if (!state) return TOSKAVEL_MENU_REQ_NONE;
    switch (state->screen) {
    case TOSKAVEL_MENU_MAIN: return on_main(state, in);
    case TOSKAVEL_MENU_SCENARIOS:
        if (is_back(in)) return to_main(state);
        return on_list(state, in, &state->scenario_sel, state->scenario_count, true);
    case TOSKAVEL_MENU_CAMPAIGNS:
        if (is_back(in)) return to_main(state);
        return on_list(state, in, &state->campaign_sel, state->campaign_count, false);
    case TOSKAVEL_MENU_RANDOM:
        if (is_back(in)) return to_main(state);
        return on_random(state, in);
    case TOSKAVEL_MENU_LOAD:
        if (is_back(in)) return to_main(state);
        return is_activate(in) ? load_game(state) : TOSKAVEL_MENU_REQ_NONE;
    default: return is_back(in) || is_activate(in) ? to_main(state) : TOSKAVEL_MENU_REQ_NONE;
    }
}

int32_t toskavel_menu_main_hit(int32_t x, int32_t y) {
    if (x < 200 || x > 440) return -1;
    for (int32_t i = 0; i < TOSKAVEL_MENU_MAIN_BUTTONS; ++i)
        if (y >= kMainButtons[i].y && y < kMainButtons[i].y + kMainButtons[i].h) return i;
    return -1;
}

toskavel_menu_request toskavel_menu_click(toskavel_menu_state* state, int32_t x, int32_t y) {
    if (!state) return TOSKAVEL_MENU_REQ_NONE;
    switch (state->screen) {
    case TOSKAVEL_MENU_MAIN: {
        const int32_t hit = toskavel_menu_main_hit(x, y);
        if (hit < 0) return TOSKAVEL_MENU_REQ_NONE;
        state->focus = hit;
        const toskavel_menu_request r = main_effect(state, hit);
        return r == TOSKAVEL_MENU_REQ_NONE ? TOSKAVEL_MENU_REQ_REDRAW : r;
    }
    case TOSKAVEL_MENU_SCENARIOS: return click_scenarios(state, x, y);
    case TOSKAVEL_MENU_CAMPAIGNS: return click_campaigns(state, x, y);
    case TOSKAVEL_MENU_RANDOM: return click_random(state, x, y);
    case TOSKAVEL_MENU_LOAD: return click_load(state, x, y);
    default: return on_button(x, y, kBackX, kButtonY) ? to_main(state) : TOSKAVEL_MENU_REQ_NONE;
    }
}

int32_t toskavel_menu_hover(toskavel_menu_state* state, int32_t x, int32_t y) {
    if (!state || state->screen != TOSKAVEL_MENU_MAIN) return 0;
    const int32_t hit = toskavel_menu_main_hit(x, y);
    if (hit < 0 || hit == state->focus) return 0;
    state->focus = hit;
    return 1;
}
