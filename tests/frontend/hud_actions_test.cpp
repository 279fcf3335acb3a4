// The HUD's commands: the key and controller-button tables and the dialog
// state machine applied to real sessions of the sample scenario.
#include <gtest/gtest.h>

#include "lib/formats/scenario.h"
#include "lib/game/diplo_bribe.h"
#include "lib/mechanics/stack.h"
#include "tests/frontend/hud_test_support.h"

namespace toskavel_test {
namespace {

using A = toskavel_hud_action;
// Short aliases for the action codes, so that each table row below fits on one line. N is the code
// for no action.
constexpr A N = TOSKAVEL_HUD_ACTION_NONE, OK = TOSKAVEL_HUD_ACTION_CONFIRM, CANCEL = TOSKAVEL_HUD_ACTION_CANCEL,
            L = TOSKAVEL_HUD_ACTION_LEFT, R = TOSKAVEL_HUD_ACTION_RIGHT, UP = TOSKAVEL_HUD_ACTION_UP,
            DOWN = TOSKAVEL_HUD_ACTION_DOWN, PEACE = TOSKAVEL_HUD_ACTION_OFFER_PEACE, BRIBE = TOSKAVEL_HUD_ACTION_BRIBE,
            RUIN = TOSKAVEL_HUD_ACTION_SEARCH_RUIN, END = TOSKAVEL_HUD_ACTION_END_TURN;

// One table row holds an input code and two expected actions: one for a HUD with no dialog open
// and one for a HUD with a dialog open.
struct Row {
    int32_t code;
    A no_dialog, dialog;
};

// Some codes cancel whatever the state. Others act only in one state: the arrows only inside a
// dialog, the letters only outside one, and the confirm codes end the turn outside a dialog but
// confirm inside one. Both cases of each letter map alike. 83 + 256 is 'S' plus 256 and must map
// to nothing, so a code is not matched by its low byte alone.
TEST(HudKeys, Table) {
    const Row rows[] = {
        {256, CANCEL, CANCEL},
        {27, CANCEL, CANCEL},
        {257, N, UP},
        {9, N, UP},
        {267, N, UP},
        {268, N, DOWN},
        {269, N, L},
        {270, N, R},
        {258, END, OK},
        {13, END, OK},
        {10, END, OK},
        {259, END, N},
        {32, END, N},
        {'S', RUIN, N},
        {'s', RUIN, N},
        {'B', BRIBE, N},
        {'b', BRIBE, N},
        {'P', PEACE, N},
        {'p', PEACE, N},
        {'x', N, N},
        {'A', N, N},
        {260, N, N},
        {266, N, N},
        {271, N, N},
        {-1, N, N},
        {0, N, N},
        {512, N, N},
        {83 + 256, N, N},
    };
    auto closed = std::make_unique<toskavel_hud>();
    auto open = std::make_unique<toskavel_hud>();
    // Both HUDs are initialised with a null config. The open one then has its dialog forced on
    // directly, with no session behind it.
    toskavel_hud_init(closed.get(), nullptr);
    toskavel_hud_init(open.get(), nullptr);
    open->dialog = TOSKAVEL_HUD_MODAL_BRIBE;
    for (const Row& r : rows) {
        EXPECT_EQ(toskavel_hud_key_action(closed.get(), r.code), r.no_dialog) << r.code;
        // A null HUD must map each code exactly as the HUD with no dialog does.
        EXPECT_EQ(toskavel_hud_key_action(nullptr, r.code), r.no_dialog) << r.code;
        EXPECT_EQ(toskavel_hud_key_action(open.get(), r.code), r.dialog) << r.code;
    }
}

// Controller buttons use the same table form: buttons 0 and 1 confirm and cancel only inside a
// dialog, and 11 to 14 steer only inside one. Codes 20 and -1 fall outside the mapped range.
TEST(HudButtons, Table) {
    const Row rows[] = {
        {0, N, OK},    {1, N, CANCEL}, {2, BRIBE, N}, {3, PEACE, N}, {4, N, N},  {5, N, N},
        {6, END, N},   {7, N, N},      {8, N, N},     {9, RUIN, N},  {10, N, N}, {11, N, UP},
        {12, N, DOWN}, {13, N, L},     {14, N, R},    {15, N, N},    {20, N, N}, {-1, N, N},
    };
    auto closed = std::make_unique<toskavel_hud>();
    auto open = std::make_unique<toskavel_hud>();
    toskavel_hud_init(closed.get(), nullptr);
    toskavel_hud_init(open.get(), nullptr);
    open->dialog = TOSKAVEL_HUD_MODAL_SEARCH_RUIN;
    for (const Row& r : rows) {
        // The cast turns -1 into 4294967295, a button far past any mapped one.
        const auto b = static_cast<uint32_t>(r.code);
        EXPECT_EQ(toskavel_hud_button_action(closed.get(), b), r.no_dialog) << r.code;
        EXPECT_EQ(toskavel_hud_button_action(open.get(), b), r.dialog) << r.code;
    }
}

// Applying an action needs a HUD, a session, and a session that is open. Each refusal returns
// TOSKAVEL_INVALID and writes 0 to the result slot (here 7 becomes 0). A null result pointer is
// accepted. On an open session, an unknown code such as 99 yields NOTHING.
TEST(HudApply, RefusedWithoutAnOpenSession) {
    HudGame g;
    HudGame closed(false);
    uint32_t out = 7;
    EXPECT_EQ(toskavel_hud_apply_action(nullptr, g.fs.get(), END, &out), TOSKAVEL_INVALID);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(toskavel_hud_apply_action(g.hud.get(), nullptr, END, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_hud_apply_action(closed.hud.get(), closed.fs.get(), END, &out), TOSKAVEL_INVALID);
    EXPECT_EQ(g.apply(END), TOSKAVEL_HUD_RESULT_END_TURN);
    EXPECT_EQ(g.apply(N), TOSKAVEL_HUD_RESULT_NOTHING);
    EXPECT_EQ(g.apply(99), TOSKAVEL_HUD_RESULT_NOTHING);
}

// With the session's side marked defeated, every action code from 0 to 10 yields NOTHING. No
// dialog opens and no refusal note is set.
TEST(HudApply, BlockedSessionChangesNothing) {
    HudGame g;
    g.all_at_war();
    g.fs->defeated = 1;
    for (uint32_t a = 0; a <= 10; ++a) EXPECT_EQ(g.apply(a), TOSKAVEL_HUD_RESULT_NOTHING) << a;
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
    EXPECT_EQ(g.hud->refuse_no_targets | g.hud->refuse_bribe | g.hud->refuse_search, 0u);
}

TEST(HudApply, AcceptingMovesToTheNextOffer) {
    HudGame g;
    g.all_at_war();
    // Sides 2 and 4 both offer peace to side 1. The sync opens the incoming-offer dialog for side
    // 2 first.
    toskavel_diplo_offer_peace(&g.diplo(), 2, 1);
    toskavel_diplo_offer_peace(&g.diplo(), 4, 1);
    g.sync();
    ASSERT_EQ(g.hud->dialog_side, 2);
    // R moves the focus to button 1, and UP brings it back to 0. END is ignored while the dialog
    // is open.
    EXPECT_EQ(g.apply(R), TOSKAVEL_HUD_RESULT_HANDLED);
    EXPECT_EQ(g.hud->dialog_button, 1u);
    EXPECT_EQ(g.apply(UP), TOSKAVEL_HUD_RESULT_HANDLED);
    EXPECT_EQ(g.hud->dialog_button, 0u);
    EXPECT_EQ(g.apply(END), TOSKAVEL_HUD_RESULT_NOTHING);
    g.take();
    // After an acceptance, the relation between sides 1 and 2 reads 0. The next offer, from side
    // 4, opens at once with the focus reset to button 0.
    EXPECT_EQ(g.apply(OK), TOSKAVEL_HUD_RESULT_PEACE_ACCEPTED);
    EXPECT_EQ(toskavel_diplo_relation_of(&g.diplo(), 1, 2), 0);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_INCOMING_PEACE);
    EXPECT_EQ(g.hud->dialog_side, 4);
    EXPECT_EQ(g.hud->dialog_button, 0u);
    EXPECT_EQ(g.hud->offer_pending, 1u);
    const auto r = g.take();
    // The dirty rectangles must cover the dialog box (320 x 160 at 160, 150) and the status bar
    // (640 x 20 at the top).
    EXPECT_TRUE(covered(r, 160, 150, 320, 160));
    EXPECT_TRUE(covered(r, 0, 0, 640, 20));
    // Declining with the right button.
    g.apply(R);
    // Confirming on button 1 declines the offer. The relation stays 1, bit 4 of the declined mask
    // is set (value 16), and no offer is left pending.
    EXPECT_EQ(g.apply(OK), TOSKAVEL_HUD_RESULT_HANDLED);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
    EXPECT_EQ(toskavel_diplo_relation_of(&g.diplo(), 1, 4), 1);
    EXPECT_EQ(g.hud->declined, 1u << 4);
    EXPECT_EQ(g.hud->offer_pending, 0u);
}

TEST(HudApply, OfferPeaceCandidatesAndRefusal) {
    HudGame g;
    g.all_at_war();
    // Side 3 is at peace with side 1, and side 1 has already offered side 4. That leaves side 2 as
    // the only candidate.
    toskavel_diplo_make_peace(&g.diplo(), 1, 3);
    toskavel_diplo_offer_peace(&g.diplo(), 1, 4);
    // Only side 2 is at war with side 1 and has no offer from it.
    EXPECT_EQ(g.apply(PEACE), TOSKAVEL_HUD_RESULT_HANDLED);
    ASSERT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_OFFER_PEACE);
    EXPECT_EQ(g.hud->candidate_count, 1);
    EXPECT_EQ(g.hud->dialog_side, 2);
    // With a single candidate, R stays on side 2.
    EXPECT_EQ(g.apply(R), TOSKAVEL_HUD_RESULT_HANDLED);
    EXPECT_EQ(g.hud->dialog_side, 2);
    EXPECT_EQ(g.apply(OK), TOSKAVEL_HUD_RESULT_PEACE_OFFERED);
    EXPECT_TRUE(toskavel_diplo_peace_offer_pending(&g.diplo(), 1, 2));
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
    g.take();
    // Now nobody is left: the refusal note.
    EXPECT_EQ(g.apply(PEACE), TOSKAVEL_HUD_RESULT_HANDLED);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
    EXPECT_EQ(g.hud->refuse_no_targets, 1u);
    EXPECT_TRUE(covered(g.take(), 0, 0, 640, 20));
    // A new war clears the note once the action finds a target again.
    toskavel_diplo_declare_war(&g.diplo(), 1, 3);
    // Finding a target again clears the note. DOWN then moves the focus to the cancel button, so
    // OK closes the dialog without sending an offer.
    EXPECT_EQ(g.apply(PEACE), TOSKAVEL_HUD_RESULT_HANDLED);
    EXPECT_EQ(g.hud->refuse_no_targets, 0u);
    EXPECT_EQ(g.hud->dialog_side, 3);
    EXPECT_EQ(g.apply(DOWN), TOSKAVEL_HUD_RESULT_HANDLED);
    EXPECT_EQ(g.apply(OK), TOSKAVEL_HUD_RESULT_HANDLED);  // cancel button
    EXPECT_FALSE(toskavel_diplo_peace_offer_pending(&g.diplo(), 1, 3));
}

// A refusal tells of the last thing tried; once the player selects
// another stack or closes a dialog, the line is the army's again. Every
// note, and every way out of it, from a fresh game.
TEST(HudApply, ASelectionOrAClosedDialogTakesTheRefusalAway) {
    // The note field is a pointer to a member, so one loop body can check each of the three
    // refusal flags.
    struct Case {
        const char* what;
        uint32_t refused;  // the action that is refused
        uint32_t toskavel_hud::*note;
        bool by_dialog;  // gone by an offer's dialog that closes, else by a selection
    };
    const Case cases[] = {
        {"peace, then a selection", PEACE, &toskavel_hud::refuse_no_targets, false},
        {"bribe, then a selection", BRIBE, &toskavel_hud::refuse_bribe, false},
        {"search, then a selection", RUIN, &toskavel_hud::refuse_search, false},
        {"peace, then a closed dialog", PEACE, &toskavel_hud::refuse_no_targets, true},
        {"bribe, then a closed dialog", BRIBE, &toskavel_hud::refuse_bribe, true},
        {"search, then a closed dialog", RUIN, &toskavel_hud::refuse_search, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HudGame g;
        // Nobody at war, no gold, no ruin under any stack: all three refused.
        g.game().sides[1].gold = 0;
        toskavel_stack_pool_init(&g.game().stacks);
        const int32_t a = toskavel_stack_spawn(&g.game().stacks, 1, 1, 1, 0);
        const int32_t b = toskavel_stack_spawn(&g.game().stacks, 1, 2, 1, 0);
        for (const int32_t i : {a, b})
            ASSERT_EQ(toskavel_stack_add_unit(&g.game().stacks.slots[i], {12, 12, 0, 0}), TOSKAVEL_OK);
        // The first stack is selected before the sync, so that the later selection of b is a real
        // change.
        toskavel_hud_select_stack(g.hud.get(), g.fs.get(), static_cast<uint32_t>(a));
        g.sync();
        EXPECT_EQ(g.apply(c.refused), TOSKAVEL_HUD_RESULT_HANDLED);
        ASSERT_EQ(g.hud.get()->*c.note, 1u);
        g.take();
        // Raising an offer opens its dialog during the sync. The note must survive that opening
        // and go only when the dialog is cancelled.
        if (c.by_dialog) {
            // Side 2 offers peace: the dialog opens by itself, and the
            // player declines it.
            g.all_at_war();
            toskavel_diplo_offer_peace(&g.diplo(), 2, 1);
            g.sync();
            ASSERT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_INCOMING_PEACE);
            EXPECT_EQ(g.hud.get()->*c.note, 1u) << "a dialog opening is no answer yet";
            EXPECT_EQ(g.apply(CANCEL), TOSKAVEL_HUD_RESULT_HANDLED);
            ASSERT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
        } else {
            toskavel_hud_select_stack(g.hud.get(), g.fs.get(), static_cast<uint32_t>(b));
        }
        // Each way out clears all three notes and must dirty the status bar area.
        EXPECT_EQ(g.hud->refuse_no_targets | g.hud->refuse_bribe | g.hud->refuse_search, 0u);
        EXPECT_TRUE(covered(g.take(), 0, 0, 640, 20)) << "the status line was not redrawn";
    }
    // A selection that stays the same, or no note to drop, marks nothing.
    HudGame g;
    toskavel_stack_pool_init(&g.game().stacks);
    const int32_t a = toskavel_stack_spawn(&g.game().stacks, 1, 1, 1, 0);
    ASSERT_EQ(toskavel_stack_add_unit(&g.game().stacks.slots[a], {12, 12, 0, 0}), TOSKAVEL_OK);
    toskavel_hud_select_stack(g.hud.get(), g.fs.get(), static_cast<uint32_t>(a));
    g.hud->refuse_bribe = 1;
    g.take();
    // Selecting the same stack again leaves the note in place.
    toskavel_hud_select_stack(g.hud.get(), g.fs.get(), static_cast<uint32_t>(a));
    EXPECT_EQ(g.hud->refuse_bribe, 1u);
    g.hud->refuse_bribe = 0;
    // With no note set, clearing produces no dirty rectangle. A null HUD is also accepted.
    toskavel_hud_clear_refusals(g.hud.get());
    EXPECT_EQ(g.take().count, 0);
    toskavel_hud_clear_refusals(nullptr);
}

TEST(HudApply, CursorWrapsOverSeveralCandidates) {
    HudGame g;
    g.all_at_war();
    // With every side at war with side 1, the candidates are 2, 3 and 4.
    g.apply(PEACE);
    ASSERT_EQ(g.hud->candidate_count, 3);
    // Stepping left from side 2 wraps through 4, 3 and 2, then back to 4. Stepping right from 4
    // wraps to 2.
    const int32_t left[] = {4, 3, 2, 4};
    for (int32_t want : left) {
        g.apply(L);
        EXPECT_EQ(g.hud->dialog_side, want);
    }
    g.apply(R);
    EXPECT_EQ(g.hud->dialog_side, 2);
    // Cancelling empties the candidate list as well as closing the dialog.
    EXPECT_EQ(g.apply(CANCEL), TOSKAVEL_HUD_RESULT_HANDLED);
    EXPECT_EQ(g.hud->candidate_count, 0);
}

TEST(HudApply, ComputerSideGetsNoDialogs) {
    HudGame g;
    g.all_at_war();
    // Bit 1 of ai_mask marks side 1 as computer-run. None of the three dialog actions then does
    // anything.
    g.fs->ai_mask = 1u << 1;
    for (A a : {PEACE, BRIBE, RUIN}) {
        EXPECT_EQ(g.apply(a), TOSKAVEL_HUD_RESULT_NOTHING);
        EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
    }
}

TEST(HudApply, BribeWithEightyGold) {
    HudGame g;
    g.game().sides[1].gold = 80;
    // All three other sides are candidates. With 80 gold only the first amount is affordable, so
    // UP and DOWN leave the amount index at 0.
    EXPECT_EQ(g.apply(BRIBE), TOSKAVEL_HUD_RESULT_HANDLED);
    ASSERT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_BRIBE);
    EXPECT_EQ(g.hud->candidate_count, 3);
    for (A a : {UP, DOWN, UP}) {
        EXPECT_EQ(g.apply(a), TOSKAVEL_HUD_RESULT_HANDLED);
        EXPECT_EQ(g.hud->bribe_index, 0u);
    }
    g.apply(R);
    EXPECT_EQ(g.hud->dialog_side, 3);
    // Paying 50 leaves 30 gold. That is below the smallest amount, so the next bribe attempt is
    // refused with the note.
    EXPECT_EQ(g.apply(OK), TOSKAVEL_HUD_RESULT_BRIBE_PAID);
    EXPECT_EQ(g.game().sides[1].gold, 30);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
    // 30 gold: below the smallest amount.
    EXPECT_EQ(g.apply(BRIBE), TOSKAVEL_HUD_RESULT_HANDLED);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
    EXPECT_EQ(g.hud->refuse_bribe, 1u);
}

TEST(HudApply, BribeAmountsStepOverWhatIsAffordable) {
    HudGame g;
    g.game().sides[1].gold = 600;
    g.apply(BRIBE);
    // With 600 gold, indices 0 to 3 are all affordable. UP steps 1, 2, 3 and then wraps to 0.
    const uint32_t up[] = {1, 2, 3, 0, 1};
    for (uint32_t want : up) {
        g.apply(UP);
        EXPECT_EQ(g.hud->bribe_index, want);
    }
    g.apply(DOWN);
    g.apply(DOWN);
    EXPECT_EQ(g.hud->bribe_index, 3u);  // 1 -> 0 -> wraps to 500
    // Gold spent elsewhere: pay leaves the dialog open with nothing done.
    g.game().sides[1].gold = 100;
    // The gold is checked again at payment. Falling short leaves the dialog open and the gold
    // untouched.
    EXPECT_EQ(g.apply(OK), TOSKAVEL_HUD_RESULT_NOTHING);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_BRIBE);
    EXPECT_EQ(g.game().sides[1].gold, 100);
}

TEST(HudApply, BribeRefusedByTheRulesShowsTheNote) {
    HudGame g;
    g.game().sides[1].gold = 500;
    g.apply(BRIBE);
    ASSERT_EQ(g.hud->dialog_side, 2);
    // The target is marked dead after the dialog opened. Paying is then refused: the dialog
    // closes, the note is set, no gold is spent and the status bar is redrawn.
    g.game().sides[2].alive = 0;  // the target died after the dialog opened
    g.take();
    EXPECT_EQ(g.apply(OK), TOSKAVEL_HUD_RESULT_HANDLED);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
    EXPECT_EQ(g.hud->refuse_bribe, 1u);
    EXPECT_EQ(g.game().sides[1].gold, 500);
    EXPECT_TRUE(covered(g.take(), 0, 0, 640, 20));
}

// A stack of side 1 with one unit on the first ruin of the scenario.
int32_t stack_on_ruin(HudGame& g) {
    const toskavel_placement_table* ruins = toskavel_scenario_ruins(g.fs->scenario);
    if (ruins == nullptr || ruins->count == 0) return -1;
    toskavel_placement ruin{};
    if (toskavel_placement_get(ruins, 0, &ruin) != TOSKAVEL_OK) return -1;
    const int32_t s = toskavel_stack_spawn(&g.game().stacks, 1, ruin.x, ruin.y, 0);
    toskavel_unit u{};
    u.move_left = u.move_per_turn = 8;
    toskavel_stack_add_unit(toskavel_stack_at(&g.game().stacks, s), u);
    return s;
}

TEST(HudApply, RuinSearch) {
    HudGame g;
    // Nothing selected: the refusal.
    EXPECT_EQ(g.apply(RUIN), TOSKAVEL_HUD_RESULT_HANDLED);
    EXPECT_EQ(g.hud->refuse_search, 1u);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
    const int32_t s = stack_on_ruin(g);
    ASSERT_GE(s, 0);
    toskavel_hud_select_stack(g.hud.get(), g.fs.get(), static_cast<uint32_t>(s));
    EXPECT_EQ(g.apply(RUIN), TOSKAVEL_HUD_RESULT_HANDLED);
    EXPECT_EQ(g.hud->refuse_search, 0u);
    ASSERT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_SEARCH_RUIN);
    // L moves the focus to the cancel button, so OK closes the dialog without searching.
    EXPECT_EQ(g.apply(L), TOSKAVEL_HUD_RESULT_HANDLED);
    EXPECT_EQ(g.apply(OK), TOSKAVEL_HUD_RESULT_HANDLED);  // cancel
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
    g.apply(RUIN);
    const uint32_t out = g.apply(OK);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_NONE);
    // The outcome of a search may vary, so either result is accepted. Both branches must end with
    // the search note set.
    if (out == TOSKAVEL_HUD_RESULT_RUIN_SEARCHED) {
        // Searched once: a second try is refused.
        EXPECT_EQ(g.apply(RUIN), TOSKAVEL_HUD_RESULT_HANDLED);
        EXPECT_EQ(g.hud->refuse_search, 1u);
    } else {
        EXPECT_EQ(out, TOSKAVEL_HUD_RESULT_HANDLED);
        EXPECT_EQ(g.hud->refuse_search, 1u);
    }
}

TEST(HudApply, ASearchMarksTheWholeMap) {
    HudGame g;
    const int32_t s = stack_on_ruin(g);
    ASSERT_GE(s, 0);
    toskavel_hud_select_stack(g.hud.get(), g.fs.get(), static_cast<uint32_t>(s));
    g.apply(RUIN);
    g.take();
    // A successful search must dirty the whole 640 x 480 frame. A refused one afterwards must not
    // mark a full redraw.
    ASSERT_EQ(g.apply(OK), TOSKAVEL_HUD_RESULT_RUIN_SEARCHED);
    // The ruin's picture, the revealed fog and the stack may change
    // anywhere on the map, not only under the dialog.
    EXPECT_TRUE(covered(g.take(), 0, 0, 640, 480));
    // A refused search changes nothing on the map.
    g.apply(RUIN);
    EXPECT_EQ(g.hud->refuse_search, 1u);
    EXPECT_FALSE(g.take().full);
}

TEST(HudApply, EndTurnOnlyWithoutADialog) {
    HudGame g;
    g.all_at_war();
    EXPECT_EQ(g.apply(END), TOSKAVEL_HUD_RESULT_END_TURN);
    // Once the peace dialog is open, END is ignored and the dialog stays open.
    g.apply(PEACE);
    EXPECT_EQ(g.apply(END), TOSKAVEL_HUD_RESULT_NOTHING);
    EXPECT_EQ(g.hud->dialog, TOSKAVEL_HUD_MODAL_OFFER_PEACE);
}

}  // namespace
}  // namespace toskavel_test
