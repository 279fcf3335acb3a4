// The event rules of the windowed run: controller navigation, window
// changes, keys, mouse, wheel and fingers. Each rule reads one event and
// the loop state; what touches the game goes into the command.
#include <algorithm>
#include <cstdlib>

#include "engine/sdl/sound/audio.h"
#include "engine/sdl/view/shell_internal.h"

namespace {

// A mouse click that SDL makes from a touch is dropped when it comes within this many milliseconds
// of the last noted touch, as judged by toskavel_tick_recent. The finger rules make their own tap,
// so this keeps one touch from counting twice.
constexpr uint32_t kTapQuietMs = 120;
// This is a distance in logical pixels, measured as |dx| + |dy| from where the finger went down. A
// finger that starts on the map pans only once it has moved more than this; for example, 8 across
// and 5 down gives 13, which is enough.
constexpr int32_t kPanThreshold = 12;

// Most rules ignore game input until a session exists.
bool has_session(const toskavel_shell_run* run) { return run->fs != nullptr; }

void mark_all(toskavel_shell_run* run) { toskavel_redraw_mark_all(&run->redraw); }

// This only empties the HUD's way and marks nothing for redraw. Callers that need the screen to
// drop the way set mark_all themselves, as drop_path does.
void clear_path(toskavel_shell_run* run) {
    run->hud.path_count = 0;
    run->hud.path_first = 0;
}

// Clears a shown way and has the screen drop it too.
void drop_path(toskavel_shell_run* run, toskavel_shell_command* cmd) {
    // The full redraw is asked for only when a way was actually shown, so a step with no way does
    // not force one.
    if (run->hud.path_count > 0) cmd->mark_all = 1;
    clear_path(run);
}

// The shell's pointer and the HUD's copy are kept in step. toskavel_shell_hide_pointer clears
// both.
void set_pointer(toskavel_shell_run* run, int32_t x, int32_t y) {
    toskavel_pointer_show_at(x, y);
    run->hud.pointer_x = x;
    run->hud.pointer_y = y;
    run->hud.pointer_visible = 1;
}

// This reads the shared input state's flag, not the HUD's copy.
bool pointer_visible() { return toskavel_shell_input_state()->pointer.visible != 0; }

// 0 means "no touch yet"; a touch at tick 0 is kept as tick 1.
void note_touch(uint32_t now) { toskavel_shell_input_state()->last_touch_ms = std::max<uint32_t>(now, 1); }

// A step of the selected stack; when it does not move, the view scrolls.
void step(toskavel_shell_command* cmd, int32_t dx, int32_t dy) {
    // This is a bare step with no scroll fallback. The letter and keypad step keys use it.
    cmd->step = 1;
    cmd->step_dx = dx;
    cmd->step_dy = dy;
}

// An axis with no movement gets -1, which the loop's scroll_fallback skips. For example, (1, 0)
// gives scroll_x_dir RIGHT and scroll_y_dir -1. is_key picks a key scroll, which carries repeat,
// over a plain scroll step.
void step_or_scroll(toskavel_shell_command* cmd, int32_t dx, int32_t dy, int32_t is_key, int32_t repeat) {
    step(cmd, dx, dy);
    constexpr auto left = static_cast<int32_t>(TOSKAVEL_SCROLL_LEFT),
                   right = static_cast<int32_t>(TOSKAVEL_SCROLL_RIGHT);
    constexpr auto up = static_cast<int32_t>(TOSKAVEL_SCROLL_UP), down = static_cast<int32_t>(TOSKAVEL_SCROLL_DOWN);
    cmd->scroll_x_dir = dx < 0 ? left : dx > 0 ? right : -1;
    cmd->scroll_y_dir = dy < 0 ? up : dy > 0 ? down : -1;
    cmd->scroll_is_key = is_key;
    cmd->scroll_repeat = repeat;
}

// --- controllers ---

void direction_rule(toskavel_shell_run* run, const toskavel_nav& nav, const toskavel_shell_gate* g,
                    toskavel_shell_command* cmd) {
    // Any pad direction hides the pointer and empties the way, even when the step is then refused.
    toskavel_shell_hide_pointer(run);
    clear_path(run);
    if (g->dialog) {
        // In a dialog, dx wins over dy, so the diagonal (1, -1) becomes DPAD_RIGHT. The last
        // branch also covers dy == 0, but controller_rule only calls this rule with dx or dy
        // non-zero.
        cmd->hud_button = nav.dx < 0   ? TOSKAVEL_PAD_DPAD_LEFT
                          : nav.dx > 0 ? TOSKAVEL_PAD_DPAD_RIGHT
                          : nav.dy < 0 ? TOSKAVEL_PAD_DPAD_UP
                                       : TOSKAVEL_PAD_DPAD_DOWN;
        return;
    }
    // When the map is blocked and no dialog is open, a direction does nothing more.
    if (!g->blocked) step_or_scroll(cmd, nav.dx, nav.dy, 0, 0);
}

void confirm_rule(const toskavel_shell_gate* g, toskavel_shell_command* cmd) {
    // The order matters. With the banner or modals up and no dialog, the press becomes a confirm
    // action, and the loop then checks its timing. A dialog gets pad A. A visible stick pointer
    // clicks where it rests, as a non-tap with hover. Otherwise the press selects the next stack.
    if (g->gate && !g->dialog) {
        cmd->action = TOSKAVEL_HUD_ACTION_CONFIRM;
    } else if (g->dialog) {
        cmd->hud_button = TOSKAVEL_PAD_A;
    } else if (pointer_visible()) {
        const toskavel_stick_pointer& p = toskavel_shell_input_state()->pointer;
        cmd->click = 1;
        cmd->click_x = p.x;
        cmd->click_y = p.y;
        cmd->tap = 0;
        cmd->hover = 1;
        cmd->hover_x = p.x;
        cmd->hover_y = p.y;
    } else if (!g->blocked) {
        cmd->next_stack = 1;
        cmd->mark_all = 1;
    }
}

void controller_rule(toskavel_shell_run* run, const toskavel_nav& nav, const toskavel_shell_gate* g,
                     toskavel_shell_command* cmd) {
    // Select is handled before the session check, so it can quit even when there is no game.
    if (nav.select) {
        if (has_session(run) && g->dialog) {
            cmd->hud_key = TOSKAVEL_KEY_ESCAPE;
        } else {
            cmd->quit = 1;
        }
        return;
    }
    // Without a session, only Select does anything.
    if (!has_session(run)) return;
    if (nav.start) {
        toskavel_shell_hide_pointer(run);
        cmd->hud_button = TOSKAVEL_PAD_START;
    } else if (nav.confirm) {
        confirm_rule(g, cmd);
    } else if (nav.back) {
        toskavel_shell_hide_pointer(run);
        // Back with no dialog and a way shown first just clears the way. Only a press with no way
        // shown, or one inside a dialog, reaches the HUD as pad B.
        if (g->dialog || run->hud.path_count < 1) {
            cmd->hud_button = TOSKAVEL_PAD_B;
        } else {
            clear_path(run);
            cmd->mark_all = 1;
        }
    } else if (nav.x_button && !g->blocked) {
        toskavel_shell_hide_pointer(run);
        cmd->next_stack = 1;
        cmd->mark_all = 1;
    } else if (nav.y_button && !g->blocked) {
        toskavel_shell_hide_pointer(run);
        cmd->hud_button = TOSKAVEL_PAD_Y;
    } else if (nav.right_shoulder && !g->blocked) {
        cmd->zoom = 1;
    } else if (nav.left_shoulder && !g->blocked) {
        cmd->zoom = -1;
    } else if (nav.dx || nav.dy) {
        direction_rule(run, nav, g, cmd);
    }
}

// --- window ---

void refit(toskavel_shell_run* run) {
    const toskavel_shell& s = run->shell;
    int w = 0, h = 0;
    // With no window, the size stays 0 by 0.
    if (s.window) SDL_GetWindowSize(s.window, &w, &h);
    run->window_w = w;
    run->window_h = h;
    // toskavel_shell_window_point relies on window_w/h and output_w/h being stored here, along
    // with the transform below.
    toskavel_present_output_size(s.window, s.renderer, run->frame.width, run->frame.height, &run->output_w,
                                 &run->output_h);
    run->present = toskavel_present_for_window(s.window, s.renderer, run->frame.width, run->frame.height, s.scaling);
}

void window_rule(toskavel_shell_run* run, const SDL_WindowEvent& w, uint32_t now) {
    // With pause_when_hidden, hiding pauses redraw, ticker and audio, and showing resumes them.
    // Without it, hiding only tells the ticker that the pointer left.
    const bool pause = run->config.pause_when_hidden != 0;
    switch (w.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
        if (pause) {
            toskavel_redraw_set_hidden(&run->redraw, 0);
            toskavel_view_tick_set_hidden(&run->ticker, 0, now);
            if (run->config.audio) toskavel_audio_set_paused(run->config.audio, 0);
        }
        // Shown and restored always mark a full redraw, whether or not pausing is on.
        mark_all(run);
        break;
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED:
        if (pause) {
            toskavel_redraw_set_hidden(&run->redraw, 1);
            toskavel_view_tick_set_hidden(&run->ticker, 1, now);
            if (run->config.audio) toskavel_audio_set_paused(run->config.audio, 1);
        } else if (has_session(run)) {
            toskavel_view_tick_leave(&run->ticker, now);
        }
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
        // Both size events refit the transform, so later pointer points map through the new size.
        refit(run);
        mark_all(run);
        break;
    case SDL_WINDOWEVENT_EXPOSED: mark_all(run); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Focus changes reach the ticker only while a session exists.
        if (has_session(run))
            toskavel_view_tick_set_focus(&run->ticker, w.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1 : 0, now);
        break;
    case SDL_WINDOWEVENT_LEAVE:
        if (has_session(run)) toskavel_view_tick_leave(&run->ticker, now);
        break;
    default: break;
    }
}

// --- keys ---

struct KeyStep {
    SDL_Keycode key, keypad;
    int32_t dx, dy;
};
// The eight directions each have a letter and a keypad digit laid out like the numpad. For
// example, q and KP_7 step (-1, -1).
constexpr KeyStep kKeySteps[] = {
    {SDLK_w, SDLK_KP_8, 0, -1},  {SDLK_x, SDLK_KP_2, 0, 1},  {SDLK_a, SDLK_KP_4, -1, 0}, {SDLK_d, SDLK_KP_6, 1, 0},
    {SDLK_q, SDLK_KP_7, -1, -1}, {SDLK_e, SDLK_KP_9, 1, -1}, {SDLK_z, SDLK_KP_1, -1, 1}, {SDLK_c, SDLK_KP_3, 1, 1},
};

struct ArrowKey {
    SDL_Keycode key;
    int32_t hud_key;
    int32_t dx, dy;
};
// Unlike the step keys, the arrows become HUD keys in a dialog and fall back to scrolling when the
// step does not move.
constexpr ArrowKey kArrows[] = {
    {SDLK_RIGHT, TOSKAVEL_KEY_RIGHT, 1, 0},
    {SDLK_LEFT, TOSKAVEL_KEY_LEFT, -1, 0},
    {SDLK_DOWN, TOSKAVEL_KEY_DOWN, 0, 1},
    {SDLK_UP, TOSKAVEL_KEY_UP, 0, -1},
};

void game_key_rule(toskavel_shell_run* run, SDL_Keycode key, int32_t repeat, const toskavel_shell_gate* g,
                   toskavel_shell_command* cmd) {
    // Tab, Enter and Space go to the HUD before the blocked check, so they work while map input is
    // blocked.
    switch (key) {
    case SDLK_TAB: cmd->hud_key = TOSKAVEL_KEY_TAB; return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: cmd->hud_key = TOSKAVEL_KEY_ENTER; return;
    case SDLK_SPACE: cmd->hud_key = TOSKAVEL_KEY_SPACE; return;
    default: break;
    }
    for (const ArrowKey& a : kArrows) {
        if (key != a.key) continue;
        // A way shown from where the stack stood would lead from the wrong
        // tile after the step, as after a pad's direction.
        drop_path(run, cmd);
        // In a dialog, the way is still dropped before the arrow goes to the HUD.
        if (g->dialog) {
            cmd->hud_key = a.hud_key;
        } else if (!g->blocked) {
            step_or_scroll(cmd, a.dx, a.dy, 1, repeat);
        }
        return;
    }
    // Everything below is map input and is ignored while blocked.
    if (g->blocked) return;
    switch (key) {
    case SDLK_PLUS:
    case SDLK_EQUALS: cmd->zoom = 1; return;
    case SDLK_MINUS: cmd->zoom = -1; return;
    case SDLK_b:
    case SDLK_p:
    // The SDL keycode of these letters is their lowercase character, which is the character form
    // hud_key accepts.
    case SDLK_s: cmd->hud_key = static_cast<int32_t>(key); return;
    case SDLK_n:
        cmd->next_stack = 1;
        cmd->mark_all = 1;
        return;
    default: break;
    }
    // These keys step without a scroll fallback, so a refused step does not scroll.
    for (const KeyStep& k : kKeySteps) {
        if (key == k.key || key == k.keypad) {
            drop_path(run, cmd);
            step(cmd, k.dx, k.dy);
            return;
        }
    }
}

// Whether a held key's repeat does nothing in play: the keys that answer a
// screen, and those that open or answer a dialog (Tab, which chooses in
// one, and S, P and B, which open one) or save (F5). The arrows, the step
// keys, N and zoom go on while held, as stepping and scrolling do.
bool repeat_dropped(const SDL_KeyboardEvent& k) {
    // A first press is never dropped; only repeats are filtered.
    if (k.repeat == 0) return false;
    // Repeats that toskavel_key_repeated_answer reports are dropped before the key list is
    // checked.
    if (toskavel_key_repeated_answer(&k)) return true;
    switch (k.keysym.sym) {
    case SDLK_TAB:
    case SDLK_F5:
    case SDLK_b:
    case SDLK_p:
    case SDLK_s: return true;
    default: return false;
    }
}

void key_rule(toskavel_shell_run* run, const SDL_KeyboardEvent& k, const toskavel_shell_gate* g,
              toskavel_shell_command* cmd) {
    // Alt+Return belongs to the desktop (full screen on many): it must not
    // confirm a dialog or end the turn.
    const bool enter = k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER;
    // This returns before the pointer is hidden, so Alt+Enter leaves the pointer alone.
    if (enter && (k.keysym.mod & KMOD_ALT)) return;
    if (repeat_dropped(k)) return;
    // A pointer a key hides must also leave the screen.
    if (pointer_visible()) cmd->mark_all = 1;
    toskavel_shell_hide_pointer(run);
    const SDL_Keycode key = k.keysym.sym;
    // Escape closes a dialog through the HUD, and otherwise quits, even with no session.
    if (key == SDLK_ESCAPE) {
        if (has_session(run) && g->dialog) {
            cmd->hud_key = TOSKAVEL_KEY_ESCAPE;
        } else {
            cmd->quit = 1;
        }
        return;
    }
    if (key == SDLK_F5) {
        // Without a session, F5 does nothing. With one, it either saves or asks the HUD to say
        // there is no save path.
        if (has_session(run) && run->config.save_path) cmd->save = 1;
        if (has_session(run) && !run->config.save_path) cmd->save_nowhere = 1;
        return;
    }
    // The repeat count is reduced to a 0/1 flag for the scroll fallback.
    if (has_session(run)) game_key_rule(run, key, k.repeat ? 1 : 0, g, cmd);
}

// --- mouse ---

void motion_rule(toskavel_shell_run* run, const SDL_Event* e, uint32_t now, toskavel_shell_command* cmd) {
    if (!has_session(run) || !toskavel_pointer_motion_accept(e)) return;
    int32_t lx = 0, ly = 0;
    // A point off the picture tells the ticker the pointer left, and sends no hover.
    if (!toskavel_shell_window_point(run, e->motion.x, e->motion.y, &lx, &ly)) {
        toskavel_view_tick_leave(&run->ticker, now);
        return;
    }
    set_pointer(run, lx, ly);
    cmd->hover = 1;
    cmd->hover_x = lx;
    cmd->hover_y = ly;
    cmd->mark_all = 1;
    // This comes after set_pointer, since tell_ticker reads the HUD's pointer position.
    toskavel_shell_tell_ticker(run, now);
}

void click_rule(toskavel_shell_run* run, const SDL_MouseButtonEvent& b, uint32_t now, toskavel_shell_command* cmd) {
    // SDL marks mouse events it makes from touch with SDL_TOUCH_MOUSEID.
    const bool tap = b.which == SDL_TOUCH_MOUSEID;
    if (tap) {
        const uint32_t last = toskavel_shell_input_state()->last_touch_ms;
        // A made-up click is dropped while a finger is down or just after a touch. A last value of
        // 0 means no touch has been noted yet.
        if (run->touch.finger_down || (last != 0 && toskavel_tick_recent(now, last, kTapQuietMs))) return;
        note_touch(now);
        toskavel_shell_hide_pointer(run);
    } else {
        // A real mouse press shows the pointer even if the point then falls off the picture.
        toskavel_shell_input_state()->pointer.visible = 1;
        run->hud.pointer_visible = 1;
    }
    // The redraw is marked before the point is mapped, so an off-picture press still repaints the
    // pointer change.
    cmd->mark_all = 1;
    int32_t lx = 0, ly = 0;
    if (!toskavel_shell_window_point(run, b.x, b.y, &lx, &ly)) return;
    if (!tap) set_pointer(run, lx, ly);
    cmd->click = 1;
    cmd->click_x = lx;
    cmd->click_y = ly;
    // A tap has no hover, so no pointer way is worked out for it.
    cmd->tap = tap ? 1 : 0;
    if (!tap) {
        cmd->hover = 1;
        cmd->hover_x = lx;
        cmd->hover_y = ly;
    }
}

void button_rule(toskavel_shell_run* run, const SDL_MouseButtonEvent& b, uint32_t now, toskavel_shell_command* cmd) {
    if (!has_session(run)) return;
    // Only a real mouse's right button clears the way; right clicks made from touch and other
    // buttons are ignored.
    if (b.button == SDL_BUTTON_RIGHT && b.which != SDL_TOUCH_MOUSEID) {
        clear_path(run);
        cmd->mark_all = 1;
    } else if (b.button == SDL_BUTTON_LEFT) {
        click_rule(run, b, now, cmd);
    }
}

void wheel_rule(toskavel_shell_run* run, const SDL_MouseWheelEvent& w, const toskavel_shell_gate* g,
                toskavel_shell_command* cmd) {
    if (!has_session(run) || g->blocked) return;
    // Only the wheel's vertical sign counts. A purely horizontal scroll gives zoom 0, which the
    // loop skips.
    cmd->zoom = w.y < 0 ? -1 : w.y > 0 ? 1 : 0;
}

// --- fingers ---

void hide_for_touch(toskavel_shell_run* run) {
    // A full redraw is marked only when a pointer was actually showing. This rule marks the redraw
    // directly, since finger-down has no command.
    if (!pointer_visible()) return;
    toskavel_shell_hide_pointer(run);
    mark_all(run);
}

void finger_down_rule(toskavel_shell_run* run, const SDL_TouchFingerEvent& f, uint32_t now) {
    if (!has_session(run)) return;
    note_touch(now);
    hide_for_touch(run);
    int32_t lx = 0, ly = 0;
    // A finger that lands off the picture never sets finger_down, so lifting it makes no tap.
    if (!toskavel_shell_finger_point(run, f.x, f.y, &lx, &ly)) return;
    // Both the tap point and the pan anchor start at the down point.
    run->touch.start_x = run->touch.pan_x = lx;
    run->touch.start_y = run->touch.pan_y = ly;
    run->touch.panning = 0;
    run->touch.finger_down = 1;
}

bool in_map(const toskavel_shell_run* run, int32_t x, int32_t y) {
    const toskavel_gameview_layout& l = run->layout;
    // The rectangle is half-open: a point at map_x + map_width lies outside.
    return x >= l.map_x && y >= l.map_y && x < l.map_x + l.map_width && y < l.map_y + l.map_height;
}

void finger_motion_rule(toskavel_shell_run* run, const SDL_TouchFingerEvent& f, const toskavel_shell_gate* g,
                        uint32_t now, toskavel_shell_command* cmd) {
    note_touch(now);
    hide_for_touch(run);
    if (!has_session(run) || g->blocked || !run->touch.finger_down) return;
    int32_t lx = 0, ly = 0;
    if (!toskavel_shell_finger_point(run, f.x, f.y, &lx, &ly)) return;
    toskavel_shell_touch& t = run->touch;
    const int32_t moved = std::abs(lx - t.start_x) + std::abs(ly - t.start_y);
    // Panning starts only from a finger that went down on the map and has passed the threshold.
    // For example, a start at (100, 100) with the finger at (110, 104) gives 14, so panning
    // starts. Once panning, the drag goes on anywhere.
    if (!t.panning && !(in_map(run, t.start_x, t.start_y) && moved > kPanThreshold)) return;
    if (lx != t.pan_x || ly != t.pan_y) {
        cmd->pan = 1;
        // The delta is the previous point minus the new one. A finger moving 5 to the right gives
        // pan_dx -5.
        cmd->pan_dx = t.pan_x - lx;
        cmd->pan_dy = t.pan_y - ly;
        t.pan_x = lx;
        t.pan_y = ly;
        cmd->mark_all = 1;
    }
    // Panning stays set even when this event did not move, so finger_up_rule makes no tap.
    t.panning = 1;
}

void finger_up_rule(toskavel_shell_run* run, uint32_t now, toskavel_shell_command* cmd) {
    note_touch(now);
    toskavel_shell_touch& t = run->touch;
    // The tap lands where the finger went down, not where it lifted. A finger that panned makes no
    // tap.
    if (has_session(run) && t.finger_down && !t.panning) {
        toskavel_shell_hide_pointer(run);
        cmd->click = 1;
        cmd->click_x = t.start_x;
        cmd->click_y = t.start_y;
        cmd->tap = 1;
    }
    // This is reset even without a session, so a later touch starts fresh.
    t.finger_down = 0;
    t.panning = 0;
}

void type_rule(toskavel_shell_run* run, const SDL_Event* e, const toskavel_shell_gate* g, uint32_t now,
               toskavel_shell_command* cmd) {
    // Event types not listed leave the command as cleared.
    switch (e->type) {
    case SDL_QUIT: cmd->quit = 1; break;
    case SDL_WINDOWEVENT: window_rule(run, e->window, now); break;
    case SDL_KEYDOWN: key_rule(run, e->key, g, cmd); break;
    case SDL_MOUSEMOTION: motion_rule(run, e, now, cmd); break;
    case SDL_MOUSEBUTTONDOWN: button_rule(run, e->button, now, cmd); break;
    case SDL_MOUSEWHEEL: wheel_rule(run, e->wheel, g, cmd); break;
    case SDL_FINGERDOWN: finger_down_rule(run, e->tfinger, now); break;
    case SDL_FINGERMOTION: finger_motion_rule(run, e->tfinger, g, now, cmd); break;
    case SDL_FINGERUP: finger_up_rule(run, now, cmd); break;
    default: break;
    }
}

}  // namespace

void toskavel_shell_command_clear(toskavel_shell_command* cmd) {
    *cmd = toskavel_shell_command{};
    // For these fields, the header's "none" is -1, not the 0 that zero-initialisation gives.
    cmd->hud_button = -1;
    cmd->scroll_x_dir = -1;
    cmd->scroll_y_dir = -1;
}

int32_t toskavel_shell_window_point(const toskavel_shell_run* run, int32_t x, int32_t y, int32_t* lx, int32_t* ly) {
    // The point is first scaled from window coordinates to output pixels, since the two sizes can
    // differ. It is then mapped to frame pixels.
    toskavel_present_scale_window_point(run->window_w, run->window_h, run->output_w, run->output_h, &x, &y);
    return toskavel_present_to_logical(&run->present, x, y, lx, ly);
}

int32_t toskavel_shell_finger_point(const toskavel_shell_run* run, float fx, float fy, int32_t* lx, int32_t* ly) {
    // Finger fractions are scaled by the output size directly and truncated. For example, fx 0.5
    // with output_w 1280 gives 640.
    const auto x = static_cast<int32_t>(static_cast<float>(run->output_w) * fx);
    const auto y = static_cast<int32_t>(static_cast<float>(run->output_h) * fy);
    return toskavel_present_to_logical(&run->present, x, y, lx, ly);
}

void toskavel_shell_tell_ticker(toskavel_shell_run* run, uint32_t now) {
    // This uses the HUD's stored pointer, relative to the map origin when inside the map.
    const int32_t x = run->hud.pointer_x, y = run->hud.pointer_y;
    if (in_map(run, x, y)) {
        toskavel_view_tick_pointer(&run->ticker, x - run->layout.map_x, y - run->layout.map_y, now);
    } else {
        toskavel_view_tick_leave(&run->ticker, now);
    }
}

void toskavel_shell_hide_pointer(toskavel_shell_run* run) {
    // Nothing is marked for redraw here. Callers set mark_all or mark the redraw themselves.
    toskavel_shell_input_state()->pointer.visible = 0;
    run->hud.pointer_visible = 0;
}

void toskavel_shell_event_rule(toskavel_shell_run* run, const SDL_Event* event, const toskavel_shell_gate* gate,
                               uint32_t now, toskavel_shell_command* cmd) {
    // The command is cleared first, so each rule sets only what it asks for and the loop can read
    // every field.
    toskavel_shell_command_clear(cmd);
    toskavel_nav nav{};
    // Events the pad layer turns into navigation never reach the event-type rules.
    if (toskavel_pads_nav_event(event, &nav)) {
        controller_rule(run, nav, gate, cmd);
    } else {
        type_rule(run, event, gate, now, cmd);
    }
}

void toskavel_shell_refit(toskavel_shell_run* run) { refit(run); }
