// What the game view's modules share: the session and stack look-ups, the
// terrain costs of a search, the 256-node path search, 64-bit scrolling and
// the preview and dirty-mark shorthands.
#pragma once

#include <cstdint>

#include "engine/view/gameview.h"
#include "lib/draw/redraw.h"
#include "lib/frontend/frontend_session.h"
#include "lib/frontend/hud.h"
#include "lib/mechanics/movement.h"
#include "lib/mechanics/stack.h"

namespace toskavel_gameview_internal {

inline constexpr uint64_t kPathNodes = TOSKAVEL_HUD_PATH_MAX;
inline constexpr uint32_t kRevealRadius = 5;

inline bool session_open(const toskavel_frontend_session* fs) { return fs != nullptr && fs->open != 0; }

// The map of an open session, or null.
inline const toskavel_map* session_map(const toskavel_frontend_session* fs) {
    return session_open(fs) ? fs->render.map : nullptr;
}

// The view's tile size in pixels; 0 counts as 48.
inline int64_t tile_size(const toskavel_frontend_session* fs) {
    return fs->map_view.tile == 0 ? 48 : static_cast<int64_t>(fs->map_view.tile);
}

inline bool in_map(const toskavel_map* map, int64_t x, int64_t y) {
    return map != nullptr && x >= 0 && y >= 0 && x < map->width && y < map->height;
}

inline bool has_units(const toskavel_stack* s) { return s != nullptr && s->in_use != 0 && s->unit_count > 0; }

// The HUD's selected stack when it is in use, holds units and belongs to the
// side whose turn it is; else null.
const toskavel_stack* selected_stack(const toskavel_frontend_session* fs, const toskavel_hud* hud);
toskavel_stack* selected_stack(toskavel_frontend_session* fs, const toskavel_hud* hud);
// The selected stack when it may move: a decided game stays as it ended
// (its stacks can be selected and looked at, not moved).
inline toskavel_stack* movable_stack(toskavel_frontend_session* fs, const toskavel_hud* hud) {
    return toskavel_frontend_session_winner(fs) >= 0 ? nullptr : selected_stack(fs, hud);
}

// The first stack with units on the tile owned by the side (own) or by any
// other side (foreign), lowest index first; -1 when there is none.
int32_t own_stack_at(const toskavel_frontend_session* fs, int32_t side, int64_t x, int64_t y);
int32_t foreign_stack_at(const toskavel_frontend_session* fs, int32_t side, int64_t x, int64_t y);

// The first city whose 2 x 2 area (its tile and the three to the right and
// below) holds the tile; -1 when none.
int32_t city_at(const toskavel_frontend_session* fs, int64_t x, int64_t y);

// The costs searches and steps use: the scenario's terrain names read by
// terrain index, or the neutral table read by terrain class.
struct Costs {
    toskavel_move_costs table;
    bool by_index;
};
void costs_of(const toskavel_frontend_session* fs, Costs* out);
uint32_t tile_cost(const Costs& c, const toskavel_map* map, uint32_t type, uint32_t x, uint32_t y);

// Least-cost path of the stack to the tile, into kPathNodes nodes; false
// when there is none that fits.
bool find_path(const toskavel_frontend_session* fs, const Costs& c, const toskavel_stack* s, uint32_t x, uint32_t y,
               toskavel_path_node* nodes, uint64_t* count);

// Scrolls the session's view by a 64-bit distance (the view clamps it).
void scroll_by(toskavel_frontend_session* fs, int64_t dx, int64_t dy);
// Brings the tile's centre to the middle of the viewport.
void centre_on(toskavel_frontend_session* fs, uint32_t x, uint32_t y);

inline void clear_preview(toskavel_hud* hud) {
    hud->path_count = 0;
    hud->path_first = 0;
}

inline void mark_all(toskavel_redraw* redraw) {
    if (redraw != nullptr) toskavel_redraw_mark_all(redraw);
}

}  // namespace toskavel_gameview_internal
