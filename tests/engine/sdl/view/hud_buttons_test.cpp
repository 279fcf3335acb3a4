// The HUD's controller-button numbers are SDL's game-controller buttons:
// checked against SDL's own enumeration, so the library needs no SDL.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "lib/frontend/hud.h"

namespace {

// Each row pairs a HUD constant with SDL's enumerator and compares them as uint32_t; a failing row
// is named by SDL's own string for that button.
TEST(HudButtons, NumbersAreSdlGameControllerButtons) {
    const struct {
        uint32_t ours;
        SDL_GameControllerButton sdl;
    } rows[] = {
        {TOSKAVEL_PAD_A, SDL_CONTROLLER_BUTTON_A},
        {TOSKAVEL_PAD_B, SDL_CONTROLLER_BUTTON_B},
        {TOSKAVEL_PAD_X, SDL_CONTROLLER_BUTTON_X},
        {TOSKAVEL_PAD_Y, SDL_CONTROLLER_BUTTON_Y},
        {TOSKAVEL_PAD_BACK, SDL_CONTROLLER_BUTTON_BACK},
        {TOSKAVEL_PAD_GUIDE, SDL_CONTROLLER_BUTTON_GUIDE},
        {TOSKAVEL_PAD_START, SDL_CONTROLLER_BUTTON_START},
        {TOSKAVEL_PAD_LEFT_STICK, SDL_CONTROLLER_BUTTON_LEFTSTICK},
        {TOSKAVEL_PAD_RIGHT_STICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
        {TOSKAVEL_PAD_LEFT_SHOULDER, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
        {TOSKAVEL_PAD_RIGHT_SHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
        {TOSKAVEL_PAD_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_UP},
        {TOSKAVEL_PAD_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
        {TOSKAVEL_PAD_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
        {TOSKAVEL_PAD_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.ours, static_cast<uint32_t>(r.sdl)) << SDL_GameControllerGetStringForButton(r.sdl);
}

TEST(HudButtons, SdlButtonsGiveTheirActions) {
    // make_unique value-initializes the struct before toskavel_hud_init, here passed nullptr as
    // its second argument.
    auto hud = std::make_unique<toskavel_hud>();
    toskavel_hud_init(hud.get(), nullptr);
    EXPECT_EQ(toskavel_hud_button_action(hud.get(), SDL_CONTROLLER_BUTTON_START), TOSKAVEL_HUD_ACTION_END_TURN);
    EXPECT_EQ(toskavel_hud_button_action(hud.get(), SDL_CONTROLLER_BUTTON_LEFTSHOULDER),
              TOSKAVEL_HUD_ACTION_SEARCH_RUIN);
    // Outside a dialog, BACK maps to no action, while START and the left shoulder have their own.
    EXPECT_EQ(toskavel_hud_button_action(hud.get(), SDL_CONTROLLER_BUTTON_BACK), TOSKAVEL_HUD_ACTION_NONE);
    // Setting the dialog field to the bribe modal switches the mapping: A now confirms and the
    // D-pad's right gives RIGHT.
    hud->dialog = TOSKAVEL_HUD_MODAL_BRIBE;
    EXPECT_EQ(toskavel_hud_button_action(hud.get(), SDL_CONTROLLER_BUTTON_A), TOSKAVEL_HUD_ACTION_CONFIRM);
    EXPECT_EQ(toskavel_hud_button_action(hud.get(), SDL_CONTROLLER_BUTTON_DPAD_RIGHT), TOSKAVEL_HUD_ACTION_RIGHT);
}

}  // namespace
