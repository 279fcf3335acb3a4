// The windowed run's main loop: present when the redraw scheduler has a
// dirty region, otherwise sleep in SDL's event wait no longer than the
// scheduler, the held stick or the animated pointer's next frame needs, then
// drain the events through the rules and carry out their commands.
#include <algorithm>
#include <cstdio>

#include "engine/sdl/start/x11_errors.h"
#include "engine/sdl/view/shell_internal.h"
#include "lib/core/file_write.h"
#include "lib/core/text.h"

namespace {

constexpr uint32_t kStickWaitMs = 16;
constexpr uint32_t kWalkPauseMs = 80;

void report_save_failure(const toskavel_shell_run* run, toskavel_status status, int error_number) {
    const char* why = error_number ? toskavel_file_write_error_text(error_number) : toskavel_strerror(status);
    std::fprintf(stderr, "toskavel: cannot write save '%s': %s\n",
                 toskavel_text::escaped(run->config.save_path).c_str(), why);
}

bool blocked(const toskavel_shell_run* run) { return toskavel_gameview_map_blocked(run->fs, &run->hud) != 0; }

// Draws the whole frame as it stands, shows it and pauses, for each step of
// a walk.
void walk_present(void* context) {
    auto* run = static_cast<toskavel_shell_run*>(context);
    toskavel_redraw_region all{};
    all.full = 1;
    toskavel_shell_present(run, &all);
    SDL_Delay(kWalkPauseMs);
}

toskavel_gameview_presenter presenter(toskavel_shell_run* run) { return {walk_present, run}; }

// The pointer rests over the map: the ticker heard it there (it hears
// when it leaves the map or the window), the window shows and no dialog or
// banner is up.
int32_t pointer_over_map(const toskavel_shell_run* run) {
    return run->fs && run->ticker.pointer_inside && !run->ticker.hidden && !blocked(run) ? 1 : 0;
}

void stick_pointer(toskavel_shell_run* run) {
    const toskavel_shell_input* input = toskavel_shell_input_state();
    if (!toskavel_pads_stick_pointer(run->frame.width, run->frame.height)) return;
    const uint32_t now = SDL_GetTicks();
    const bool map_blocked = blocked(run);
    run->hud.pointer_visible = 1;
    run->hud.pointer_x = input->pointer.x;
    run->hud.pointer_y = input->pointer.y;
    toskavel_gameview_hover(run->fs, &run->hud, input->pointer.x, input->pointer.y, &run->layout, map_blocked);
    if (run->fs) {
        if (map_blocked) {
            toskavel_view_tick_reset(&run->ticker, now);
            toskavel_view_tick_leave(&run->ticker, now);
        } else {
            toskavel_shell_tell_ticker(run, now);
        }
    }
    toskavel_redraw_mark_all(&run->redraw);
}

// Whether the way shown ends on the tile that lay under the pointer while
// the view stood at the scroll and tile size seen last: the way the pointer
// asked for, not one a tap left on its tile.
bool way_ends_under_pointer(const toskavel_shell_run* run) {
    const toskavel_hud& h = run->hud;
    const toskavel_gameview_layout& l = run->layout;
    if (h.path_count < 2 || h.path_count > TOSKAVEL_HUD_PATH_MAX || run->seen_tile == 0) return false;
    const int64_t x = int64_t{h.pointer_x} - l.map_x, y = int64_t{h.pointer_y} - l.map_y;
    if (x < 0 || y < 0 || x >= l.map_width || y >= l.map_height) return false;
    const int64_t tile = run->seen_tile;
    return (x + run->seen_scroll_x) / tile == h.path_x[h.path_count - 1] &&
           (y + run->seen_scroll_y) / tile == h.path_y[h.path_count - 1];
}

// The pointer over the map points at another tile once the view has
// scrolled (at an edge, by a drag, to a stack) or zoomed under it: the
// cursor and the way shown are worked out again for that tile. A key
// (a zoom by "-" or "+") hides the pointer but leaves it where it was, and
// the way it showed is followed all the same.
void follow_view(toskavel_shell_run* run) {
    if (!run->fs) return;
    const toskavel_map_view& v = run->fs->map_view;
    const bool moved = v.scroll_x != run->seen_scroll_x || v.scroll_y != run->seen_scroll_y || v.tile != run->seen_tile;
    const bool follow = run->hud.pointer_visible || way_ends_under_pointer(run);
    run->seen_scroll_x = v.scroll_x;
    run->seen_scroll_y = v.scroll_y;
    run->seen_tile = v.tile;
    if (!moved || !follow) return;
    toskavel_gameview_hover(run->fs, &run->hud, run->hud.pointer_x, run->hud.pointer_y, &run->layout, blocked(run));
    toskavel_redraw_mark_all(&run->redraw);
}

void scroll_fallback(toskavel_shell_run* run, const toskavel_shell_command& cmd, uint32_t now) {
    for (const int32_t dir : {cmd.scroll_x_dir, cmd.scroll_y_dir}) {
        if (dir < 0) continue;
        if (cmd.scroll_is_key) {
            toskavel_view_tick_key_scroll(&run->ticker, static_cast<uint32_t>(dir), cmd.scroll_repeat, now);
        } else {
            toskavel_view_tick_scroll_step(&run->ticker, static_cast<uint32_t>(dir), now);
        }
    }
}

// The game-view part of a command; the HUD action it leads to.
uint32_t game_view_part(toskavel_shell_run* run, const toskavel_shell_command& cmd, const toskavel_shell_gate& g,
                        uint32_t now) {
    uint32_t action = static_cast<uint32_t>(cmd.action);
    if (cmd.hud_key) action = toskavel_hud_key_action(&run->hud, cmd.hud_key);
    if (cmd.hud_button >= 0) action = toskavel_hud_button_action(&run->hud, static_cast<uint32_t>(cmd.hud_button));
    if (cmd.step && run->fs) {
        const int32_t r = toskavel_gameview_step(run->fs, &run->hud, &run->redraw, cmd.step_dx, cmd.step_dy);
        if (r == TOSKAVEL_GAMEVIEW_STEP_NONE) scroll_fallback(run, cmd, now);
    }
    if (cmd.next_stack && run->fs) toskavel_gameview_next_stack(run->fs, &run->hud);
    if (cmd.click && run->fs) {
        int32_t clicked = 0;
        toskavel_status saved = TOSKAVEL_OK;
        int save_error = 0;
        const toskavel_gameview_presenter p = presenter(run);
        toskavel_gameview_click(&p, &run->config, &run->hud, &run->redraw, &run->layout, g.blocked, g.dialog, g.gate,
                                cmd.tap, cmd.click_x, cmd.click_y, &clicked, &saved, &save_error);
        if (saved != TOSKAVEL_OK) report_save_failure(run, saved, save_error);
        if (clicked) action = static_cast<uint32_t>(clicked);
    }
    if (cmd.hover && run->fs)
        toskavel_gameview_hover(run->fs, &run->hud, cmd.hover_x, cmd.hover_y, &run->layout, blocked(run));
    if (cmd.pan && run->fs) toskavel_frontend_session_scroll(run->fs, cmd.pan_dx, cmd.pan_dy);
    if (cmd.save) toskavel_shell_save(run, 1);
    if (cmd.save_nowhere) toskavel_hud_note_save_text(&run->hud, TOSKAVEL_GAMEVIEW_NO_SAVE_NOTE);
    return action;
}

void after_turn_change(toskavel_shell_run* run) {
    toskavel_gameview_auto_confirm(run->fs, &run->hud);
    toskavel_hud_sync(&run->hud, run->fs);
}

// A confirm or end-turn press on the hand-over banner counts only when it
// was made a guard's length after the banner reached the screen; an earlier
// one (the second of two quick Spaces) would show the next person's armies
// to the one who ended the turn.
bool press_confirms(const toskavel_shell_run* run, uint32_t pressed_at) {
    if (!toskavel_frontend_session_banner_up(run->fs)) return true;
    return toskavel_gameview_banner_press_counts(&run->banner_seen, pressed_at, SDL_GetTicks64()) != 0;
}

// An end-turn press (a key, the side panel's button, a controller's Start)
// ends the turn only when made a guard's length after the turn was first
// shown in play: with one person there is no banner, and the second of two
// quick Spaces would end the turn after the computers' before anyone saw it.
bool press_ends_turn(const toskavel_shell_run* run, uint32_t pressed_at) {
    const toskavel_game& game = run->fs->session.game;
    return toskavel_gameview_turn_press_counts(&run->turn_seen, game.turn, game.current_side, pressed_at,
                                               SDL_GetTicks64()) != 0;
}

void session_part(toskavel_shell_run* run, uint32_t action, int32_t zoom, const toskavel_shell_gate& g, uint32_t now,
                  uint32_t pressed_at) {
    toskavel_frontend_session* fs = run->fs;
    if (g.gate && !g.dialog && (action == TOSKAVEL_HUD_ACTION_CONFIRM || action == TOSKAVEL_HUD_ACTION_END_TURN)) {
        if (press_confirms(run, pressed_at) && toskavel_frontend_session_confirm(fs)) {
            toskavel_gameview_banner_forget(&run->banner_seen);
            after_turn_change(run);
            toskavel_redraw_mark_all(&run->redraw);
        }
        action = TOSKAVEL_HUD_ACTION_NONE;
    }
    bool turn_ended = false;
    if (action == TOSKAVEL_HUD_ACTION_END_TURN && !press_ends_turn(run, pressed_at)) action = TOSKAVEL_HUD_ACTION_NONE;
    if (action != TOSKAVEL_HUD_ACTION_NONE) {
        uint32_t result = TOSKAVEL_HUD_RESULT_NOTHING;
        toskavel_hud_apply_action(&run->hud, fs, action, &result);
        if (result == TOSKAVEL_HUD_RESULT_END_TURN) {
            toskavel_frontend_session_end_turn(fs);
            toskavel_gameview_banner_forget(&run->banner_seen);
            after_turn_change(run);
            toskavel_gameview_seed_stacks(fs, &run->hud);
            toskavel_redraw_mark_all(&run->redraw);
            turn_ended = true;
        } else {
            toskavel_gameview_auto_confirm(fs, &run->hud);
        }
    }
    if (turn_ended || blocked(run)) toskavel_view_tick_reset(&run->ticker, now);
    if (zoom) {
        const uint32_t tile = fs->map_view.tile;
        toskavel_frontend_session_zoom(fs, zoom);
        if (fs->map_view.tile != tile) toskavel_redraw_mark_all(&run->redraw);
    }
}

// Returns 1 when the event asks to quit.
int32_t dispatch(toskavel_shell_run* run, const SDL_Event* event) {
    const uint32_t now = SDL_GetTicks();
    toskavel_shell_gate g{};
    if (run->fs) {
        g.dialog = toskavel_hud_blocks_map_input(&run->hud);
        g.gate = toskavel_frontend_session_banner_up(run->fs) || toskavel_frontend_session_modals_up(run->fs);
    }
    g.blocked = blocked(run) ? 1 : 0;
    if (g.blocked) toskavel_view_tick_reset(&run->ticker, now);
    if (run->fs && toskavel_view_tick_due_in(&run->ticker, now) == 0)
        toskavel_view_tick_update(&run->ticker, now, nullptr);
    toskavel_shell_command cmd;
    toskavel_shell_event_rule(run, event, &g, now, &cmd);
    if (cmd.mark_all) toskavel_redraw_mark_all(&run->redraw);
    const uint32_t action = game_view_part(run, cmd, g, now);
    if (run->fs) session_part(run, action, cmd.zoom, g, now, event->common.timestamp);
    return cmd.quit;
}

// Waits for the next event no longer than the scheduler, the stick or the
// pointer's animation allow; 1 with an event.
int32_t wait_event(toskavel_shell_run* run, SDL_Event* event) {
    const int32_t timeout = toskavel_redraw_wait_timeout_ms(&run->redraw, SDL_GetTicks());
    // A missing timer (-1) reads as the longest wait, so the caps decide.
    const auto limit = static_cast<uint32_t>(timeout);
    if (toskavel_pads_stick_strongest(nullptr, nullptr))
        return SDL_WaitEventTimeout(event, static_cast<int>(std::min(limit, kStickWaitMs)));
    // Hover picks the pointer's frame from the game view's clock; so does this.
    const int32_t frame_due =
        toskavel_gameview_pointer_due_in(&run->hud, pointer_over_map(run), toskavel_gameview_ticks());
    if (frame_due >= 0)
        return SDL_WaitEventTimeout(event, static_cast<int>(std::min(limit, static_cast<uint32_t>(frame_due))));
    if (timeout < 0) return SDL_WaitEvent(event);
    return SDL_WaitEventTimeout(event, timeout);
}

void upload(toskavel_shell_run* run, const toskavel_redraw_region* region) {
    const toskavel_shell_frame& f = run->frame;
    SDL_Texture* texture = run->shell.texture;
    if (region->full || region->count <= 0) {
        toskavel_present_upload(texture, &f, 0, 0, f.width, f.height, run->shell.texels);
        ++run->uploads;
        return;
    }
    for (int32_t i = 0; i < region->count; ++i) {
        const toskavel_redraw_rect& r = region->rects[i];
        toskavel_present_upload(texture, &f, r.x, r.y, r.w, r.h, run->shell.texels);
        ++run->uploads;
    }
}

// SDL stamps an event when it reads it from the display, and the loop
// reads nothing while it ends a turn, plays the computers and draws: a
// press made meanwhile would be stamped after the first present of the
// banner or of the turn in play. Reading them just before it stamps every
// press already made as made before the banner or the turn was shown.
void read_before_first_sight(const toskavel_shell_run* run) {
    if (!run->fs) return;
    const toskavel_game& game = run->fs->session.game;
    const toskavel_gameview_turn_seen& t = run->turn_seen;
    const bool turn_unseen = !t.shown || t.turn != game.turn || t.side != game.current_side;
    if (toskavel_frontend_session_banner_up(run->fs) ? !run->banner_seen.shown : turn_unseen) SDL_PumpEvents();
}

// What the present just made showed: the banner, or the turn in play.
void note_presented(toskavel_shell_run* run, uint64_t now) {
    const int32_t banner = toskavel_frontend_session_banner_up(run->fs);
    const toskavel_game& game = run->fs->session.game;
    toskavel_gameview_banner_presented(&run->banner_seen, banner, now);
    toskavel_gameview_turn_presented(&run->turn_seen, banner ? 0 : 1, game.turn, game.current_side, now);
}

}  // namespace

void toskavel_shell_present(toskavel_shell_run* run, const toskavel_redraw_region* region) {
    toskavel_shell_frame& f = run->frame;
    if (run->fs) {
        toskavel_frontend_session_render_at(run->fs, f.pixels, f.width, f.height, run->layout.map_x, run->layout.map_y);
        toskavel_hud_render(&run->hud, run->fs, f.pixels, f.width, f.height, f.width);
    }
    upload(run, region);
    toskavel_shell_refit(run);
    const toskavel_present& p = run->present;
    SDL_Renderer* renderer = run->shell.renderer;
    toskavel_present_clear_margins(renderer, &p, run->output_w, run->output_h);
    const SDL_Rect dst{p.offset_x, p.offset_y, p.scaled_width, p.scaled_height};
    SDL_RenderCopyEx(renderer, run->shell.texture, nullptr, &dst, 90.0 * p.rotation, nullptr, SDL_FLIP_NONE);
    read_before_first_sight(run);
    if (!toskavel_x11_read_events_before_present()) return;
    SDL_RenderPresent(renderer);
    if (run->fs) note_presented(run, SDL_GetTicks64());
}

int32_t toskavel_shell_save(toskavel_shell_run* run, int32_t in_play) {
    if (!run->fs || !run->config.save_path) return 1;
    int error_number = 0;
    const toskavel_status status = toskavel_frontend_session_save_file(run->fs, run->config.save_path, &error_number);
    if (in_play) toskavel_hud_note_save(&run->hud, status, error_number);
    if (status == TOSKAVEL_OK) return 1;
    report_save_failure(run, status, error_number);
    return 0;
}

void toskavel_shell_loop(toskavel_shell_run* run) {
    for (;;) {
        for (;;) {
            if (run->fs && blocked(run)) toskavel_view_tick_reset(&run->ticker, SDL_GetTicks());
            if (!toskavel_redraw_should_present(&run->redraw)) break;
            toskavel_redraw_region region{};
            toskavel_redraw_take_region(&run->redraw, &region);
            toskavel_shell_present(run, &region);
        }
        SDL_Event event;
        const int32_t got = wait_event(run, &event);
        toskavel_redraw_wake(&run->redraw);
        stick_pointer(run);
        int32_t quit = 0;
        if (got) {
            quit = dispatch(run, &event);
            while (!quit && SDL_PollEvent(&event)) quit = dispatch(run, &event);
        }
        if (run->fs) toskavel_view_tick_update(&run->ticker, SDL_GetTicks(), nullptr);
        follow_view(run);
        toskavel_gameview_pointer_tick(&run->hud, pointer_over_map(run), toskavel_gameview_ticks());
        if (quit) break;
    }
}
