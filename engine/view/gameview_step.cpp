// Moving the selected stack: one step (attack, move, merge, capture, keep
// in view), the walk along a least-cost path, and the capture of a city.
#include <algorithm>

#include "engine/view/gameview.h"
#include "engine/view/gameview_internal.h"
#include "lib/game/game.h"
#include "lib/mechanics/fog.h"
#include "lib/session/session.h"

using namespace toskavel_gameview_internal;

namespace {

// Clamps a delta to -1, 0 or 1, so a step moves one tile at most whatever distance the caller
// passes.
int32_t sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// 0 north, clockwise to 7 north-west.
uint8_t facing_of(int32_t dx, int32_t dy) {
    // Row is dx + 1, column dy + 1: (1, -1) reads 1, north-east; (-1, 0) reads 6, west; (0, 1)
    // reads 4, south.
    static constexpr uint8_t kFacing[3][3] = {{7, 6, 5}, {0, 4, 4}, {1, 2, 3}};  // [dx + 1][dy + 1]
    return kFacing[dx + 1][dy + 1];
}

// The scroll that brings a tile's span [p, p + t) inside the viewport with
// a margin of one tile where the viewport is wide enough for it.
int64_t keep_in_view(int64_t p, int64_t t, int64_t viewport, int64_t scroll) {
    // The margin is one tile only when four tiles fit in the viewport; with t = 48 that needs a
    // viewport over 192 pixels.
    const int64_t m = 4 * t < viewport ? t : 0;
    if (p < scroll + m) return p - (scroll + m);
    // Example with t = 48, viewport 480, scroll 600, p = 1000: 1032 < 1048, so it returns 16, and
    // the new scroll 616 leaves the tile's end 48 pixels short of the edge at 1096.
    if (viewport + scroll - m < p + t) return p + t + m - viewport - scroll;
    return 0;
}

// A move or an attack is the player's next deed: the status line turns
// from an earlier refusal back to the army.
void finish_step(toskavel_frontend_session* fs, toskavel_hud* hud, toskavel_redraw* redraw) {
    // Refusals are cleared before the sync so the synced status shows the army rather than the
    // refused order.
    toskavel_hud_clear_refusals(hud);
    toskavel_hud_sync(hud, fs);
    toskavel_gameview_auto_confirm(fs, hud);
    mark_all(redraw);
}

void reveal(toskavel_frontend_session* fs, int32_t side, uint32_t x, uint32_t y) {
    toskavel_fog_reveal(&fs->session.game.fog, side, x, y, kRevealRadius);
}

// The session resolves the fight; if the attacker still holds units and no foreign stack is left
// on the tile, it moves in, reveals around it and may take a city there. The result is ATTACKED
// whether the attacker won or lost, which ends a walk.
int32_t attack(toskavel_frontend_session* fs, toskavel_hud* hud, toskavel_redraw* redraw, uint32_t index, int32_t side,
               uint32_t x, uint32_t y) {
    toskavel_attack_result result{};
    toskavel_session_attack(&fs->session, index, x, y, &result);
    toskavel_stack* s = toskavel_stack_at(&fs->session.game.stacks, index);
    if (has_units(s) && foreign_stack_at(fs, side, x, y) < 0) {
        toskavel_stack_set_pos(s, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
        reveal(fs, side, x, y);
        toskavel_gameview_capture(fs, side, static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
    finish_step(fs, hud, redraw);
    return TOSKAVEL_GAMEVIEW_STEP_ATTACKED;
}

// The first other stack of the side on the tile takes the stack's units;
// the index of the stack that stands there now.
uint32_t merge_into_first(toskavel_frontend_session* fs, toskavel_hud* hud, uint32_t index, int32_t side, uint32_t x,
                          uint32_t y) {
    toskavel_stack_pool& pool = fs->session.game.stacks;
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack& o = pool.slots[i];
        if (i == index || !has_units(&o) || static_cast<int64_t>(o.owner) != side || o.x != x || o.y != y) continue;
        // A failed merge leaves both stacks on the tile and the moving stack selected.
        if (toskavel_stack_merge(&pool, i, index) != TOSKAVEL_OK) return index;
        // The stack that took the units gets the mover's facing, since it is the one selected
        // next.
        hud->facing[i] = hud->facing[index];
        return i;
    }
    return index;
}

}  // namespace

void toskavel_gameview_capture(toskavel_frontend_session* fs, int32_t side, int32_t tile_x, int32_t tile_y) {
    if (!session_open(fs) || side < 0 || side > 7) return;
    toskavel_game& g = fs->session.game;
    const int32_t count = std::clamp(g.cities.count, 0, TOSKAVEL_CITY_MAX);
    for (int32_t i = 0; i < count; ++i) {
        const toskavel_city& c = g.cities.cities[i];
        if (static_cast<int64_t>(c.owner) == side || tile_x < c.x || tile_x > c.x + 1 || tile_y < c.y ||
            tile_y > c.y + 1)
            continue;
        bool defended = false;
        for (int64_t dy = 0; dy < 2 && !defended; ++dy)
            for (int64_t dx = 0; dx < 2 && !defended; ++dx)
                defended = foreign_stack_at(fs, side, c.x + dx, c.y + dy) >= 0;
        if (!defended) toskavel_game_capture_city(&g, static_cast<uint32_t>(i), static_cast<uint32_t>(side));
    }
}

int32_t toskavel_gameview_step(toskavel_frontend_session* fs, toskavel_hud* hud, toskavel_redraw* redraw, int32_t dx,
                               int32_t dy) {
    // Returns 0 with nothing changed when the view is closed, a pointer is null or there is no
    // direction.
    if (!session_open(fs) || hud == nullptr || redraw == nullptr || (dx == 0 && dy == 0)) return 0;
    toskavel_stack* s = movable_stack(fs, hud);
    if (s == nullptr) return 0;
    const auto index = static_cast<uint32_t>(hud->selected);
    const int32_t side = fs->session.game.current_side;
    // Larger deltas are reduced to their sign, e.g. (5, -3) becomes (1, -1).
    dx = sign(dx);
    dy = sign(dy);
    // Facing is set before any test, so a blocked or off-map step still turns the stack.
    hud->facing[index] = facing_of(dx, dy);
    const toskavel_map* map = session_map(fs);
    const int64_t tx64 = static_cast<int64_t>(s->x) + dx, ty64 = static_cast<int64_t>(s->y) + dy;
    if (!in_map(map, tx64, ty64)) {
        mark_all(redraw);
        return 0;
    }
    const auto tx = static_cast<uint32_t>(tx64), ty = static_cast<uint32_t>(ty64);
    // An enemy on the target turns the step into an attack; no move points are checked or spent on
    // this path.
    if (foreign_stack_at(fs, side, tx, ty) >= 0) return attack(fs, hud, redraw, index, side, tx, ty);

    Costs c;
    costs_of(fs, &c);
    const uint32_t cost = tile_cost(c, map, s->move_class, tx, ty);
    // A tile that costs 0 still takes one point, so every move uses up points.
    const uint32_t spend = std::max<uint32_t>(cost, 1);
    if (cost >= TOSKAVEL_MOVE_IMPASSABLE || toskavel_stack_move_points(s) < spend) {
        mark_all(redraw);
        return 0;
    }
    toskavel_stack_spend(s, static_cast<uint16_t>(spend));
    toskavel_stack_set_pos(s, static_cast<uint16_t>(tx), static_cast<uint16_t>(ty));

    // From here `index` may be empty; `now` names the stack standing on the tile, and the walk
    // frame, scroll and selection follow it.
    const uint32_t now = merge_into_first(fs, hud, index, side, tx, ty);
    // The frame cycles 0, 1, 2, 3, 0 with each move.
    hud->walk_frame[now] = static_cast<uint8_t>((hud->walk_frame[now] + 1) % 4);
    reveal(fs, side, tx, ty);
    toskavel_gameview_capture(fs, side, static_cast<int32_t>(tx), static_cast<int32_t>(ty));

    const int64_t t = tile_size(fs);
    const toskavel_map_view& v = fs->map_view;
    // Each axis scrolls only when the new tile has left the area inside the margin.
    const int64_t sx = keep_in_view(tx * t, t, v.view_w, v.scroll_x);
    const int64_t sy = keep_in_view(ty * t, t, v.view_h, v.scroll_y);
    if (sx != 0 || sy != 0) scroll_by(fs, sx, sy);
    if (now != index) toskavel_hud_select_stack(hud, fs, now);
    finish_step(fs, hud, redraw);
    return TOSKAVEL_GAMEVIEW_STEP_MOVED;
}

namespace {

// True for the eight tiles around the stack, false for its own tile.
bool neighbours(const toskavel_stack* s, toskavel_path_node n) {
    const int64_t dx = static_cast<int64_t>(n.x) - s->x, dy = static_cast<int64_t>(n.y) - s->y;
    return (dx != 0 || dy != 0) && dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
}

void present(const toskavel_gameview_presenter* presenter) {
    if (presenter != nullptr && presenter->present != nullptr) presenter->present(presenter->context);
}

// Steps along the previewed path, showing each step, until the path ends or
// a step moves nothing, fights or opens a dialog.
void follow(const toskavel_gameview_presenter* presenter, toskavel_frontend_session* fs, toskavel_hud* hud,
            toskavel_redraw* redraw, const toskavel_path_node* nodes, uint64_t count) {
    toskavel_gameview_preview_path(fs, hud, nodes, count, 1);
    present(presenter);
    for (uint64_t i = 1; i < count; ++i) {
        // Read again each step: a merge can change the selected stack, and a node not next to it
        // ends the walk.
        const toskavel_stack* s = selected_stack(fs, hud);
        if (s == nullptr || !neighbours(s, nodes[i])) return;
        const int32_t r = toskavel_gameview_step(fs, hud, redraw, static_cast<int32_t>(nodes[i].x) - s->x,
                                                 static_cast<int32_t>(nodes[i].y) - s->y);
        if (r == TOSKAVEL_GAMEVIEW_STEP_NONE) {
            // The unwalked rest of the path stays previewed from the node that could not be
            // reached.
            toskavel_gameview_preview_path(fs, hud, nodes, count, static_cast<int32_t>(i));
            return;
        }
        if (r == TOSKAVEL_GAMEVIEW_STEP_ATTACKED) {
            clear_preview(hud);
            return;
        }
        if (i + 1 < count)
            toskavel_gameview_preview_path(fs, hud, nodes, count, static_cast<int32_t>(i + 1));
        else
            clear_preview(hud);
        if (toskavel_hud_blocks_map_input(hud)) return;
        // The last step is not presented here; walk marks everything for redraw afterwards.
        if (i + 1 < count) present(presenter);
    }
}

}  // namespace

void toskavel_gameview_walk(const toskavel_gameview_presenter* presenter, toskavel_frontend_session* fs,
                            toskavel_hud* hud, toskavel_redraw* redraw, int32_t tile_x, int32_t tile_y) {
    const toskavel_stack* s = movable_stack(fs, hud);
    const toskavel_map* map = session_map(fs);
    // Nothing happens when no stack may move, the tile is off the map or it is the stack's own
    // tile.
    if (s == nullptr || map == nullptr || !in_map(map, tile_x, tile_y) || (s->x == tile_x && s->y == tile_y)) return;
    Costs c;
    costs_of(fs, &c);
    toskavel_path_node nodes[kPathNodes];
    uint64_t count = 0;
    const toskavel_path_node target{static_cast<uint16_t>(tile_x), static_cast<uint16_t>(tile_y)};
    if (!find_path(fs, c, s, target.x, target.y, nodes, &count) || count < 2) {
        // Without a usable path, an adjacent enemy can still be attacked by a single step; any
        // preview is dropped.
        if (neighbours(s, target) && foreign_stack_at(fs, fs->session.game.current_side, tile_x, tile_y) >= 0)
            toskavel_gameview_step(fs, hud, redraw, tile_x - s->x, tile_y - s->y);
        clear_preview(hud);
    } else {
        follow(presenter, fs, hud, redraw, nodes, count);
    }
    // The stack selected after the walk, possibly a merged one, is left showing frame 3.
    if (selected_stack(fs, hud) != nullptr) hud->walk_frame[hud->selected] = 3;
    mark_all(redraw);
}
