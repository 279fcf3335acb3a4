/*
 * Fills a fixed record of up to four text lines about a conquered city and reads them back by
 * index. Building resets the record, sets shows_level from the code-patch switches, then formats
 * the name and owner lines, adding a level line only when shows_level is set. The count and text
 * accessors and the dismiss check only read the record.
 */
#include "lib/frontend/victory_view.h"

#include <cstdio>

#include "lib/formats/codepatch.h"

namespace {

constexpr toskavel_codepatch_fix PRINT_CONQUERED_CITY_FIX = 7;

// Side 0 prints as neutral and any other side by number; snprintf cuts the text at the line width.
void owner_line(char* line, const char* label, int32_t side) {
    if (side == 0)
        std::snprintf(line, TOSKAVEL_VICTORY_VIEW_LINE_BYTES, "%sneutral", label);
    else
        std::snprintf(line, TOSKAVEL_VICTORY_VIEW_LINE_BYTES, "%sside %d", label, static_cast<int>(side));
}

}  // namespace

uint32_t toskavel_victory_view_shows_level(const toskavel_codepatch* switches) {
    return switches && toskavel_codepatch_enabled(switches, PRINT_CONQUERED_CITY_FIX) ? 1u : 0u;
}

void toskavel_victory_view_build(toskavel_victory_view* view, const toskavel_conquest_info* info,
                                 const toskavel_codepatch* switches) {
    if (!view) return;
    *view = toskavel_victory_view{};
    view->shows_level = toskavel_victory_view_shows_level(switches);
    if (!info) return;
    const char* name = info->name && info->name[0] ? info->name : "a city";
    std::snprintf(view->lines[0], TOSKAVEL_VICTORY_VIEW_LINE_BYTES, "City conquered: %s", name);
    owner_line(view->lines[1], "New owner: ", info->new_owner);
    owner_line(view->lines[2], "Previous owner: ", info->previous_owner);
    view->line_count = 3;
    if (!view->shows_level) return;
    // Levels outside 1..3, such as 0 or 7, print as unknown.
    if (info->level >= 1 && info->level <= 3)
        std::snprintf(view->lines[3], TOSKAVEL_VICTORY_VIEW_LINE_BYTES, "City level: %u",
                      static_cast<unsigned>(info->level));
    else
        std::snprintf(view->lines[3], TOSKAVEL_VICTORY_VIEW_LINE_BYTES, "City level: unknown");
    view->line_count = 4;
}

int32_t toskavel_victory_view_line_count(const toskavel_victory_view* view) { return view ? view->line_count : 0; }

const char* toskavel_victory_view_line_text(const toskavel_victory_view* view, int32_t i) {
    // Checking the array bound as well keeps a line_count above 4 from indexing past lines.
    if (!view || i < 0 || i >= view->line_count || i >= TOSKAVEL_VICTORY_VIEW_LINES) return "";
    return view->lines[i];
}

int32_t toskavel_victory_view_apply(const toskavel_victory_view* view, int32_t action) {
    return view && action == 0 ? 1 : 0;
}
