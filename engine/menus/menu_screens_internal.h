// Places shared by the menus' input handling and drawing, so that what is
// drawn where and what a click there does never drift apart.
#pragma once

#include <cstddef>
#include <cstdint>

struct toskavel_menu_state;

namespace toskavel_menu_internal {

struct MainButton {
    int32_t y, h;
    const char* label;
};
// Only the rows count: drawing and hit tests span the same columns for all.
inline constexpr MainButton kMainButtons[] = {
    {123, 46, "NEW CAMPAIGN"},  {168, 34, "NEW SCENARIO"}, {203, 36, "RANDOM MAP"}, {241, 37, "LOAD GAME"},
    {279, 40, "PLAY TUTORIAL"}, {319, 44, "VIEW CREDITS"}, {362, 61, "QUIT GAME"},
};

inline constexpr int32_t kListX = 86;
inline constexpr int32_t kScenarioRowY = 124;
inline constexpr int32_t kScenarioRowH = 16;
inline constexpr int32_t kScenarioRows = 13;
inline constexpr int32_t kCampaignRowY = 126;
inline constexpr int32_t kCampaignRowH = 17;
inline constexpr int32_t kCampaignRows = 12;
inline constexpr int32_t kOptionX = 280;
inline constexpr int32_t kOptionY = 172;
inline constexpr int32_t kOptionStep = 30;
inline constexpr int32_t kButtonY = 352;
inline constexpr int32_t kSelectX = 156;
inline constexpr int32_t kCancelX = 346;
inline constexpr int32_t kBackX = 251;
inline constexpr int32_t kRandomButtonY = 429;
inline constexpr int32_t kRandomCancelX = 39;
inline constexpr int32_t kRandomPlayX = 469;
// The notice's band at the foot of every screen: two rows below the lowest
// buttons (the random-map screen's end at row 461), so that it is never
// read as lying on them.
inline constexpr int32_t kNoticeY = 464;
inline constexpr int32_t kNoticeH = 13;

}  // namespace toskavel_menu_internal

// Looks once at the save's path for a drawing of the load screen: notes
// what the screen offers (load_offered, load_seen), takes away the notice
// told of the path as it no longer is and a refused load's line told of
// another file than the one there now (load_pressed), and puts into `foot`
// why the path names no save to resume as the foot shows a notice, "" when
// it does not say.
void toskavel_menu_load_look(toskavel_menu_state* s, char* foot, size_t cap);
// Keeps the selected scenario inside the 13 visible rows.
void toskavel_menu_scenario_window(toskavel_menu_state* s);
