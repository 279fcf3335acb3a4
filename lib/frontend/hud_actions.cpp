// The HUD's commands: the key and controller-button tables, and applying an
// action to the front-end session through the five dialogs, and the note
// of a failed save.
#include <cstdio>
#include <cstring>

#include "lib/core/file_write.h"
#include "lib/core/text.h"
#include "lib/frontend/hud_internal.h"
#include "lib/game/diplo_bribe.h"
#include "lib/game/ruin_search.h"
#include "lib/mechanics/diplomacy.h"

namespace {

// One row of the key table: the action a key gives when no dialog is open, and the action it gives
// while one is open. NONE in a column means the key does nothing in that state.
struct KeyRow {
    int32_t key;
    toskavel_hud_action no_dialog;
    toskavel_hud_action dialog;
};

// toskavel_hud_key_action returns on the first row whose key matches, so a key listed twice would
// only ever use its first row. Several actions have a row for a named key constant and another for
// a raw numeric code, so either form of the key maps. Letters need both cases because matching is
// exact. Enter confirms inside a dialog but ends the turn outside one, and Space ends the turn
// only when no dialog is open.
constexpr KeyRow kKeys[] = {
    {TOSKAVEL_KEY_ESCAPE, TOSKAVEL_HUD_ACTION_CANCEL, TOSKAVEL_HUD_ACTION_CANCEL},
    {27, TOSKAVEL_HUD_ACTION_CANCEL, TOSKAVEL_HUD_ACTION_CANCEL},
    {TOSKAVEL_KEY_TAB, TOSKAVEL_HUD_ACTION_NONE, TOSKAVEL_HUD_ACTION_UP},
    {9, TOSKAVEL_HUD_ACTION_NONE, TOSKAVEL_HUD_ACTION_UP},
    {TOSKAVEL_KEY_UP, TOSKAVEL_HUD_ACTION_NONE, TOSKAVEL_HUD_ACTION_UP},
    {TOSKAVEL_KEY_DOWN, TOSKAVEL_HUD_ACTION_NONE, TOSKAVEL_HUD_ACTION_DOWN},
    {TOSKAVEL_KEY_LEFT, TOSKAVEL_HUD_ACTION_NONE, TOSKAVEL_HUD_ACTION_LEFT},
    {TOSKAVEL_KEY_RIGHT, TOSKAVEL_HUD_ACTION_NONE, TOSKAVEL_HUD_ACTION_RIGHT},
    {TOSKAVEL_KEY_ENTER, TOSKAVEL_HUD_ACTION_END_TURN, TOSKAVEL_HUD_ACTION_CONFIRM},
    {13, TOSKAVEL_HUD_ACTION_END_TURN, TOSKAVEL_HUD_ACTION_CONFIRM},
    {10, TOSKAVEL_HUD_ACTION_END_TURN, TOSKAVEL_HUD_ACTION_CONFIRM},
    {TOSKAVEL_KEY_SPACE, TOSKAVEL_HUD_ACTION_END_TURN, TOSKAVEL_HUD_ACTION_NONE},
    {32, TOSKAVEL_HUD_ACTION_END_TURN, TOSKAVEL_HUD_ACTION_NONE},
    {'S', TOSKAVEL_HUD_ACTION_SEARCH_RUIN, TOSKAVEL_HUD_ACTION_NONE},
    {'s', TOSKAVEL_HUD_ACTION_SEARCH_RUIN, TOSKAVEL_HUD_ACTION_NONE},
    {'B', TOSKAVEL_HUD_ACTION_BRIBE, TOSKAVEL_HUD_ACTION_NONE},
    {'b', TOSKAVEL_HUD_ACTION_BRIBE, TOSKAVEL_HUD_ACTION_NONE},
    {'P', TOSKAVEL_HUD_ACTION_OFFER_PEACE, TOSKAVEL_HUD_ACTION_NONE},
    {'p', TOSKAVEL_HUD_ACTION_OFFER_PEACE, TOSKAVEL_HUD_ACTION_NONE},
};

// The controller counterpart of KeyRow, matched by exact equality of the button value, so a value
// with several button bits set matches no row.
struct ButtonRow {
    uint32_t button;
    toskavel_hud_action no_dialog;
    toskavel_hud_action dialog;
};

// With a dialog open, only A, B and the d-pad do anything. With none open, X, Y, Start and the
// left shoulder give the bribe, peace, end-turn and ruin-search actions, and the d-pad, A and B
// give NONE.
constexpr ButtonRow kButtons[] = {
    {TOSKAVEL_PAD_A, TOSKAVEL_HUD_ACTION_NONE, TOSKAVEL_HUD_ACTION_CONFIRM},
    {TOSKAVEL_PAD_B, TOSKAVEL_HUD_ACTION_NONE, TOSKAVEL_HUD_ACTION_CANCEL},
    {TOSKAVEL_PAD_X, TOSKAVEL_HUD_ACTION_BRIBE, TOSKAVEL_HUD_ACTION_NONE},
    {TOSKAVEL_PAD_Y, TOSKAVEL_HUD_ACTION_OFFER_PEACE, TOSKAVEL_HUD_ACTION_NONE},
    {TOSKAVEL_PAD_START, TOSKAVEL_HUD_ACTION_END_TURN, TOSKAVEL_HUD_ACTION_NONE},
    {TOSKAVEL_PAD_LEFT_SHOULDER, TOSKAVEL_HUD_ACTION_SEARCH_RUIN, TOSKAVEL_HUD_ACTION_NONE},
    {TOSKAVEL_PAD_DPAD_UP, TOSKAVEL_HUD_ACTION_NONE, TOSKAVEL_HUD_ACTION_UP},
    {TOSKAVEL_PAD_DPAD_DOWN, TOSKAVEL_HUD_ACTION_NONE, TOSKAVEL_HUD_ACTION_DOWN},
    {TOSKAVEL_PAD_DPAD_LEFT, TOSKAVEL_HUD_ACTION_NONE, TOSKAVEL_HUD_ACTION_LEFT},
    {TOSKAVEL_PAD_DPAD_RIGHT, TOSKAVEL_HUD_ACTION_NONE, TOSKAVEL_HUD_ACTION_RIGHT},
};

// A null HUD counts as having no dialog, so the two lookups fall back to the no_dialog column.
bool dialog_open(const toskavel_hud* hud) { return hud != nullptr && hud->dialog != TOSKAVEL_HUD_MODAL_NONE; }

// A closed dialog is an answer given: older refusals are stale.
void close_and_mark(toskavel_hud* hud) {
    hud_mark_dialog(hud);
    hud_close_dialog(hud);
    toskavel_hud_clear_refusals(hud);
}

// Moves the candidate cursor by step, wrapping in both directions, and makes the chosen candidate
// the dialog's target side. The double modulo keeps negative sums in 0..n-1: with cursor 0, step
// -1 and n 3, ((-1 % 3) + 3) % 3 = 2. With no candidates it returns before the division, so n is
// never zero.
void move_cursor(toskavel_hud* hud, int32_t step) {
    if (hud->candidate_count < 1) return;
    const int32_t n = hud->candidate_count;
    hud->candidate_cursor = ((hud->candidate_cursor + step) % n + n) % n;
    hud->dialog_side = hud->candidates[hud->candidate_cursor];
}

// Only confirm or cancel dismiss the city-conquered dialog, and only when the victory view accepts
// the input. The session is then told the conquest was seen. Any other action, or a refusal by the
// view, leaves the dialog up and reports nothing.
uint32_t conquered(toskavel_hud* hud, toskavel_frontend_session* fs, uint32_t a) {
    if (a != TOSKAVEL_HUD_ACTION_CONFIRM && a != TOSKAVEL_HUD_ACTION_CANCEL) return TOSKAVEL_HUD_RESULT_NOTHING;
    if (!toskavel_victory_view_apply(&hud->conquered_view, 0)) return TOSKAVEL_HUD_RESULT_NOTHING;
    close_and_mark(hud);
    toskavel_frontend_session_ack_conquest(fs);
    return TOSKAVEL_HUD_RESULT_HANDLED;
}

// Handles the dialog for a peace offer received from dialog_side. Any arrow toggles between button
// 0 (accept) and button 1. Only confirm on button 0 accepts; cancel, or confirm on button 1,
// declines.
uint32_t incoming_peace(toskavel_hud* hud, toskavel_frontend_session* fs, uint32_t a, int32_t s) {
    if (a >= TOSKAVEL_HUD_ACTION_LEFT && a <= TOSKAVEL_HUD_ACTION_DOWN) {
        hud->dialog_button ^= 1u;
        hud_mark_dialog(hud);
        return TOSKAVEL_HUD_RESULT_HANDLED;
    }
    if (a != TOSKAVEL_HUD_ACTION_CONFIRM && a != TOSKAVEL_HUD_ACTION_CANCEL) return TOSKAVEL_HUD_RESULT_NOTHING;
    const bool accept = a == TOSKAVEL_HUD_ACTION_CONFIRM && hud->dialog_button == 0;
    const int32_t from = hud->dialog_side;
    // A decline sets the offerer's bit in the declined mask, and only for sides 1 to 7 so the
    // shift stays inside the 32-bit mask. hud_find_next_incoming_peace then skips that side for
    // the rest of this dialog run.
    if (accept)
        toskavel_diplo_accept_peace(&fs->session.diplomacy, from, s);
    else if (from >= 1 && from <= 7)
        hud->declined |= 1u << from;
    hud_mark_dialog(hud);
    // Rather than closing, the dialog moves on to the next offer from a side numbered after this
    // one and resets the button to accept. It closes only when no later offer is left.
    const int32_t next = hud_find_next_incoming_peace(hud, fs, s, from);
    if (next >= 0) {
        hud->dialog_side = next;
        hud->dialog_button = 0;
    } else {
        hud_close_dialog(hud);
        toskavel_hud_clear_refusals(hud);
    }
    // offer_pending is recomputed from side 0, so it counts every remaining offer and not just
    // those after from. The plain status bar draws its offer mark from this flag when it is drawn
    // without a session.
    hud->offer_pending = hud_find_next_incoming_peace(hud, fs, s, 0) >= 0 ? 1u : 0u;
    hud_mark_dialog(hud);
    hud_mark_status(hud);
    return accept ? TOSKAVEL_HUD_RESULT_PEACE_ACCEPTED : TOSKAVEL_HUD_RESULT_HANDLED;
}

// Left and right cycle through the target list, and up and down toggle the button. Confirm on
// button 0 sends an offer from the current side to dialog_side. Confirm on the other button, or
// cancel, closes the dialog without sending anything.
uint32_t offer_peace(toskavel_hud* hud, toskavel_frontend_session* fs, uint32_t a, int32_t s) {
    switch (a) {
    case TOSKAVEL_HUD_ACTION_LEFT: move_cursor(hud, -1); break;
    case TOSKAVEL_HUD_ACTION_RIGHT: move_cursor(hud, 1); break;
    case TOSKAVEL_HUD_ACTION_UP:
    case TOSKAVEL_HUD_ACTION_DOWN: hud->dialog_button ^= 1u; break;
    case TOSKAVEL_HUD_ACTION_CONFIRM:
        if (hud->dialog_button == 0) {
            toskavel_diplo_offer_peace(&fs->session.diplomacy, s, hud->dialog_side);
            close_and_mark(hud);
            hud_mark_status(hud);
            return TOSKAVEL_HUD_RESULT_PEACE_OFFERED;
        }
        close_and_mark(hud);
        return TOSKAVEL_HUD_RESULT_HANDLED;
    case TOSKAVEL_HUD_ACTION_CANCEL: close_and_mark(hud); return TOSKAVEL_HUD_RESULT_HANDLED;
    default: return TOSKAVEL_HUD_RESULT_NOTHING;
    }
    // Cursor and button moves change only the dialog box, so only the box is marked for redraw.
    hud_mark_dialog(hud);
    return TOSKAVEL_HUD_RESULT_HANDLED;
}

// The status line tells of the last action alone: an action that can be
// refused clears the notes of earlier ones and sets its own when refused,
// so no older note hides it or comes back once it goes.
void set_refusal(toskavel_hud* hud, uint32_t* note, bool on) {
    // Whether any note was showing is read before the notes are cleared. This lets the status be
    // redrawn when a note goes away with nothing to replace it: a call with on false while
    // refuse_bribe is 1 still marks the status.
    const bool any = (hud->refuse_no_targets | hud->refuse_bribe | hud->refuse_search) != 0;
    hud->refuse_no_targets = hud->refuse_bribe = hud->refuse_search = 0;
    if (on) *note = 1;
    if (on || any) hud_mark_status(hud);
}

// Steps bribe_index through the amount table in the direction of step, wrapping around and
// skipping amounts above gold. It tries at most n positions, so if nothing is affordable the index
// is left unchanged. With three amounts, index 0 and step -1, it tries indexes 2, then 1, then 0.
void step_bribe(toskavel_hud* hud, int32_t step, int64_t gold) {
    uint32_t n = 0;
    const int32_t* amounts = toskavel_diplo_bribe_amounts(&n);
    if (amounts == nullptr || n == 0) return;
    // Reduced modulo n first, so a bribe_index left over from a larger table still lands inside
    // this one.
    int64_t i = hud->bribe_index % n;
    for (uint32_t tries = 0; tries < n; ++tries) {
        i = ((i + step) % n + n) % n;
        if (amounts[i] <= gold) {
            hud->bribe_index = static_cast<uint32_t>(i);
            return;
        }
    }
}

// Up and down choose the amount, and left and right choose the target side. Confirm pays only when
// gold covers the selected amount; otherwise it returns NOTHING and the dialog stays open. Cancel
// closes the dialog without paying.
uint32_t bribe(toskavel_hud* hud, toskavel_frontend_session* fs, uint32_t a, int32_t s, int64_t gold) {
    switch (a) {
    case TOSKAVEL_HUD_ACTION_UP: step_bribe(hud, 1, gold); break;
    case TOSKAVEL_HUD_ACTION_DOWN: step_bribe(hud, -1, gold); break;
    case TOSKAVEL_HUD_ACTION_LEFT: move_cursor(hud, -1); break;
    case TOSKAVEL_HUD_ACTION_RIGHT: move_cursor(hud, 1); break;
    case TOSKAVEL_HUD_ACTION_CANCEL: close_and_mark(hud); return TOSKAVEL_HUD_RESULT_HANDLED;
    case TOSKAVEL_HUD_ACTION_CONFIRM: {
        uint32_t n = 0;
        const int32_t* amounts = toskavel_diplo_bribe_amounts(&n);
        if (amounts == nullptr || n == 0) return TOSKAVEL_HUD_RESULT_NOTHING;
        // The index is taken modulo n, as in step_bribe, so a stale index still names an entry.
        const int32_t amount = amounts[hud->bribe_index % n];
        if (gold < amount) return TOSKAVEL_HUD_RESULT_NOTHING;
        const toskavel_bribe_result r =
            toskavel_diplo_bribe_apply(&fs->session.diplomacy, &fs->session.game, &fs->switches, s,
                                       static_cast<uint32_t>(hud->dialog_side), amount);
        // The dialog is closed before the refusal is set, so the clearing of refusals inside
        // close_and_mark does not wipe the note set on the next line.
        close_and_mark(hud);
        // A bribe refused by the rules says so rather than closing silently.
        set_refusal(hud, &hud->refuse_bribe, r != TOSKAVEL_BRIBE_PAID);
        hud_mark_status(hud);
        return r == TOSKAVEL_BRIBE_PAID ? TOSKAVEL_HUD_RESULT_BRIBE_PAID : TOSKAVEL_HUD_RESULT_HANDLED;
    }
    default: return TOSKAVEL_HUD_RESULT_NOTHING;
    }
    hud_mark_dialog(hud);
    return TOSKAVEL_HUD_RESULT_HANDLED;
}

// Arrows toggle between button 0 (search) and button 1. Cancel, or confirm on button 1, closes
// without searching. Confirm on button 0 searches with the current side's selected stack. A
// refused search leaves a note and reports HANDLED instead of RUIN_SEARCHED.
uint32_t search_ruin(toskavel_hud* hud, toskavel_frontend_session* fs, uint32_t a, int32_t s) {
    if (a >= TOSKAVEL_HUD_ACTION_LEFT && a <= TOSKAVEL_HUD_ACTION_DOWN) {
        hud->dialog_button ^= 1u;
        hud_mark_dialog(hud);
        return TOSKAVEL_HUD_RESULT_HANDLED;
    }
    if (a == TOSKAVEL_HUD_ACTION_CANCEL || (a == TOSKAVEL_HUD_ACTION_CONFIRM && hud->dialog_button == 1)) {
        close_and_mark(hud);
        return TOSKAVEL_HUD_RESULT_HANDLED;
    }
    if (a != TOSKAVEL_HUD_ACTION_CONFIRM) return TOSKAVEL_HUD_RESULT_NOTHING;
    toskavel_ruin_search_result out{};
    const toskavel_ruin_search_check r = toskavel_ruin_search_apply(
        &fs->ruins_searched, fs->scenario, &fs->session.game, s, static_cast<uint32_t>(hud->selected), nullptr, &out);
    close_and_mark(hud);
    hud_mark_status(hud);
    set_refusal(hud, &hud->refuse_search, r != TOSKAVEL_RUIN_SEARCH_POSSIBLE);
    if (r != TOSKAVEL_RUIN_SEARCH_POSSIBLE) return TOSKAVEL_HUD_RESULT_HANDLED;
    // A search changes the map anywhere in the sage's reach: the ruin's
    // picture, the fog, a stack lost or grown.
    hud_mark_all(hud);
    return TOSKAVEL_HUD_RESULT_RUIN_SEARCHED;
}

// Closes any open dialog first, so nothing from the old dialog carries into the new one. It then
// copies the candidates and preselects the first one. With count 0, as for the ruin search,
// dialog_side becomes 0. Callers pass at most hud_side_limit - 1 candidates, because their loops
// run over sides 1 to limit - 1.
void open_with(toskavel_hud* hud, uint32_t dialog, const int32_t* candidates, int32_t count) {
    hud_close_dialog(hud);
    hud->dialog = dialog;
    for (int32_t i = 0; i < count; ++i) hud->candidates[i] = candidates[i];
    hud->candidate_count = count;
    hud->dialog_side = count > 0 ? candidates[0] : 0;
    hud_mark_dialog(hud);
}

// END_TURN is only reported back for the caller to carry out; nothing here acts on it. The three
// actions that open a dialog lie in the enum range OFFER_PEACE..SEARCH_RUIN. They need a valid
// current side that is not AI-controlled, and otherwise give NOTHING.
uint32_t no_dialog(toskavel_hud* hud, toskavel_frontend_session* fs, uint32_t a, int32_t s, int64_t gold) {
    if (a == TOSKAVEL_HUD_ACTION_END_TURN) return TOSKAVEL_HUD_RESULT_END_TURN;
    if (a < TOSKAVEL_HUD_ACTION_OFFER_PEACE || a > TOSKAVEL_HUD_ACTION_SEARCH_RUIN) return TOSKAVEL_HUD_RESULT_NOTHING;
    if (!hud_side_valid(fs, s) || hud_side_is_ai(fs, s)) return TOSKAVEL_HUD_RESULT_NOTHING;
    const toskavel_game& game = fs->session.game;
    const int32_t limit = hud_side_limit(fs);
    int32_t candidates[TOSKAVEL_HUD_SIDES] = {};
    int32_t count = 0;
    // Peace targets are living sides other than the current one whose diplomatic relation to it is
    // 1 and that have no offer from it pending. An empty list sets the no-targets note instead of
    // opening the dialog.
    if (a == TOSKAVEL_HUD_ACTION_OFFER_PEACE) {
        for (int32_t t = 1; t < limit; ++t)
            if (t != s && game.sides[t].alive != 0 && toskavel_diplo_relation_of(&fs->session.diplomacy, s, t) == 1 &&
                !toskavel_diplo_peace_offer_pending(&fs->session.diplomacy, s, t))
                candidates[count++] = t;
        set_refusal(hud, &hud->refuse_no_targets, count == 0);
        if (count > 0) open_with(hud, TOSKAVEL_HUD_MODAL_OFFER_PEACE, candidates, count);
        return TOSKAVEL_HUD_RESULT_HANDLED;
    }
    // Every other living side is a bribe target. The dialog is refused when there are no targets,
    // when there is no amount table, or when the table's first amount is more than gold. Once the
    // dialog is open, step_bribe skips the amounts that cannot be paid.
    if (a == TOSKAVEL_HUD_ACTION_BRIBE) {
        for (int32_t t = 1; t < limit; ++t)
            if (t != s && game.sides[t].alive != 0) candidates[count++] = t;
        uint32_t n = 0;
        const int32_t* amounts = toskavel_diplo_bribe_amounts(&n);
        const bool refused = count == 0 || amounts == nullptr || n == 0 || amounts[0] > gold;
        set_refusal(hud, &hud->refuse_bribe, refused);
        if (!refused) open_with(hud, TOSKAVEL_HUD_MODAL_BRIBE, candidates, count);
        return TOSKAVEL_HUD_RESULT_HANDLED;
    }
    // The ruin search is only previewed here. The dialog opens with no candidates because its
    // subject is the selected stack rather than a side.
    const toskavel_ruin_search_check r =
        toskavel_ruin_search_preview(&fs->ruins_searched, fs->scenario, &game, s, static_cast<uint32_t>(hud->selected));
    const bool refused = r != TOSKAVEL_RUIN_SEARCH_POSSIBLE;
    set_refusal(hud, &hud->refuse_search, refused);
    if (!refused) open_with(hud, TOSKAVEL_HUD_MODAL_SEARCH_RUIN, candidates, 0);
    return TOSKAVEL_HUD_RESULT_HANDLED;
}

}  // namespace

// A key missing from the table gives NONE whether or not a dialog is open.
toskavel_hud_action toskavel_hud_key_action(const toskavel_hud* hud, int32_t key) {
    for (const KeyRow& row : kKeys)
        if (row.key == key) return dialog_open(hud) ? row.dialog : row.no_dialog;
    return TOSKAVEL_HUD_ACTION_NONE;
}

toskavel_hud_action toskavel_hud_button_action(const toskavel_hud* hud, uint32_t button) {
    for (const ButtonRow& row : kButtons)
        if (row.button == button) return dialog_open(hud) ? row.dialog : row.no_dialog;
    return TOSKAVEL_HUD_ACTION_NONE;
}

// result is set to NOTHING first so that every return path leaves it defined, including INVALID
// for a null HUD or a closed session. A blocked session returns OK with nothing done. An open
// dialog gets the action; with none open, no_dialog runs only if the session shows no modal of its
// own.
toskavel_status toskavel_hud_apply_action(toskavel_hud* hud, toskavel_frontend_session* fs, uint32_t action,
                                          uint32_t* result) {
    if (result != nullptr) *result = TOSKAVEL_HUD_RESULT_NOTHING;
    if (hud == nullptr || !hud_session_open(fs)) return TOSKAVEL_INVALID;
    if (hud_blocked(fs)) return TOSKAVEL_OK;
    const int32_t s = fs->session.game.current_side;
    // An invalid side has 0 gold, so no bribe amount can be paid from it.
    const int64_t gold = hud_side_valid(fs, s) ? fs->session.game.sides[s].gold : 0;
    uint32_t outcome = TOSKAVEL_HUD_RESULT_NOTHING;
    switch (hud->dialog) {
    case TOSKAVEL_HUD_MODAL_CITY_CONQUERED: outcome = conquered(hud, fs, action); break;
    case TOSKAVEL_HUD_MODAL_INCOMING_PEACE: outcome = incoming_peace(hud, fs, action, s); break;
    case TOSKAVEL_HUD_MODAL_OFFER_PEACE: outcome = offer_peace(hud, fs, action, s); break;
    case TOSKAVEL_HUD_MODAL_BRIBE: outcome = bribe(hud, fs, action, s, gold); break;
    case TOSKAVEL_HUD_MODAL_SEARCH_RUIN: outcome = search_ruin(hud, fs, action, s); break;
    default:
        if (!toskavel_frontend_session_modals_up(fs)) outcome = no_dialog(hud, fs, action, s, gold);
        break;
    }
    if (result != nullptr) *result = outcome;
    return TOSKAVEL_OK;
}

// An OK status produces an empty note, which erases an earlier failure message. A nonzero error
// number is preferred over the status as the source of the reason text.
void toskavel_hud_note_save(toskavel_hud* hud, toskavel_status status, int error_number) {
    if (hud == nullptr) return;
    char note[TOSKAVEL_HUD_NOTE_MAX] = "";
    if (status != TOSKAVEL_OK) {
        const char* why = error_number != 0 ? toskavel_file_write_error_text(error_number) : toskavel_strerror(status);
        std::snprintf(note, sizeof note, "SAVE FAILED: %s", why);
    }
    toskavel_hud_note_save_text(hud, note);
}

void toskavel_hud_note_save_text(toskavel_hud* hud, const char* text) {
    if (hud == nullptr) return;
    char note[TOSKAVEL_HUD_NOTE_MAX] = "";
    // The copy is bounded by the note's size, so a long text is cut to fit. When the result equals
    // the stored note, the status is not marked for redraw.
    toskavel_text::copy(note, sizeof note, text, sizeof note);
    if (std::strcmp(note, hud->save_note) == 0) return;
    std::memcpy(hud->save_note, note, sizeof note);
    hud_mark_status(hud);
}
