// The City-conquered view: three or four lines about a city that changed
// hands (name, new owner, previous owner and, with the print-conquered-city
// fix, the city's level). A plain record; nothing here draws.
#pragma once

#include <cstdint>

struct toskavel_codepatch;

struct toskavel_conquest_info {
    uint32_t city;
    const char* name;  // null or "" shows as "a city"
    int32_t new_owner;
    int32_t previous_owner;  // 0 is the neutral side
    uint8_t level;
};

inline constexpr int32_t TOSKAVEL_VICTORY_VIEW_LINES = 4;
inline constexpr uint32_t TOSKAVEL_VICTORY_VIEW_LINE_BYTES = 64;

struct toskavel_victory_view {
    int32_t line_count;  // 0..4
    uint32_t shows_level;
    char lines[TOSKAVEL_VICTORY_VIEW_LINES][TOSKAVEL_VICTORY_VIEW_LINE_BYTES];
};

// 1 when the print-conquered-city fix is on (0 without switches).
uint32_t toskavel_victory_view_shows_level(const toskavel_codepatch* switches);
// A null view is ignored; without info the view stays empty.
void toskavel_victory_view_build(toskavel_victory_view* view, const toskavel_conquest_info* info,
                                 const toskavel_codepatch* switches);
int32_t toskavel_victory_view_line_count(const toskavel_victory_view* view);
// Line i, or "" outside the view's lines.
const char* toskavel_victory_view_line_text(const toskavel_victory_view* view, int32_t i);
// 1 (dismiss) for action 0 on an existing view, else 0.
int32_t toskavel_victory_view_apply(const toskavel_victory_view* view, int32_t action);
