// Clicks and taps (the minimap, the side panel, the map), the next stack and
// the starting stacks.
#include <algorithm>

#include "engine/view/gameview.h"
#include "engine/view/gameview_internal.h"
#include "engine/start/run_config.h"
#include "lib/game/ruin_search.h"
#include "lib/mechanics/city.h"
#include "lib/mechanics/fog.h"

using namespace toskavel_gameview_internal;

namespace {

constexpr int32_t kSlots = static_cast<int32_t>(TOSKAVEL_STACK_SLOTS);
constexpr uint32_t kNoStack = TOSKAVEL_STACK_SLOTS;  // an index the HUD takes as none

// The first stack of the side with units, starting after `after` (any value
// outside the pool starts at slot 0) and wrapping around, so `after` itself
// comes last. On a given tile only when `tile` is set.
int32_t next_own(const toskavel_frontend_session* fs, int32_t after, bool tile, int64_t x, int64_t y) {
    const int32_t side = fs->session.game.current_side;
    const int32_t start = after >= 0 && after < kSlots ? after + 1 : 0;
    for (int32_t k = 0; k < kSlots; ++k) {
        const int32_t i = (start + k) % kSlots;
        const toskavel_stack& s = fs->session.game.stacks.slots[i];
        if (!has_units(&s) || static_cast<int64_t>(s.owner) != side) continue;
        if (!tile || (s.x == x && s.y == y)) return i;
    }
    return -1;
}

// Scrolls so the minimap point under (x, y) comes to the middle of the view.
void minimap_scroll(toskavel_frontend_session* fs, const toskavel_gameview_layout& layout, int32_t x, int32_t y) {
    const toskavel_map* map = session_map(fs);
    if (map == nullptr) return;
    const int64_t t = tile_size(fs);
    const uint64_t col = static_cast<uint64_t>(x - 535) * map->width / 100;
    const uint64_t row = static_cast<uint64_t>(y - 4) * map->height / 125;
    const int64_t half_w = std::max(layout.map_width, 0) / 2, half_h = std::max(layout.map_height, 0) / 2;
    scroll_by(fs, static_cast<int64_t>(col) * t - half_w - fs->map_view.scroll_x,
              static_cast<int64_t>(row) * t - half_h - fs->map_view.scroll_y);
}

void side_panel(const toskavel_run_config& config, toskavel_hud* hud, toskavel_redraw* redraw, int32_t x, int32_t y,
                int32_t* action, toskavel_status* save_status, int* save_error) {
    toskavel_frontend_session* fs = config.session;
    if ((x > 610 && y < 173) || (x >= 566 && x < 600 && y >= 174 && y <= 206)) {
        *action = TOSKAVEL_HUD_ACTION_END_TURN;
    } else if (x >= 584 && x <= 610 && y <= 152) {
        *action = TOSKAVEL_HUD_ACTION_SEARCH_RUIN;
    } else if (y >= 207 && y < 240 && x >= 600) {
        if (config.save_path != nullptr && config.save_path[0] != '\0') {
            int error_number = 0;
            const toskavel_status st = toskavel_frontend_session_save_file(fs, config.save_path, &error_number);
            if (save_status != nullptr) *save_status = st;
            if (save_error != nullptr) *save_error = error_number;
            // As after F5: a save that worked takes an earlier failure's
            // note away.
            toskavel_hud_note_save(hud, st, error_number);
        } else {
            toskavel_hud_note_save_text(hud, TOSKAVEL_GAMEVIEW_NO_SAVE_NOTE);
        }
        *action = TOSKAVEL_HUD_ACTION_OFFER_PEACE;
    } else {
        toskavel_gameview_next_stack(fs, hud);
        mark_all(redraw);
    }
}

// A tap that follows a preview ending within one tile of it walks to the
// preview's end; any other tap previews the path to the tapped tile.
void tap_map(const toskavel_gameview_presenter* presenter, toskavel_frontend_session* fs, toskavel_hud* hud,
             toskavel_redraw* redraw, int64_t tx, int64_t ty) {
    const int32_t count = hud->path_count;
    if (count >= 2 && count <= TOSKAVEL_HUD_PATH_MAX && hud->path_first >= 1 && hud->path_first <= count - 1) {
        const int64_t lx = hud->path_x[count - 1], ly = hud->path_y[count - 1];
        if (tx >= lx - 1 && tx <= lx + 1 && ty >= ly - 1 && ty <= ly + 1) {
            toskavel_gameview_walk(presenter, fs, hud, redraw, static_cast<int32_t>(lx), static_cast<int32_t>(ly));
            return;
        }
    }
    const toskavel_stack* s = movable_stack(fs, hud);
    Costs c;
    costs_of(fs, &c);
    toskavel_path_node nodes[kPathNodes];
    uint64_t n = 0;
    if (in_map(session_map(fs), tx, ty) &&
        find_path(fs, c, s, static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), nodes, &n) && n >= 2)
        toskavel_gameview_preview_path(fs, hud, nodes, n, 1);
    else
        clear_preview(hud);
    mark_all(redraw);
}

void click_map(const toskavel_gameview_presenter* presenter, toskavel_frontend_session* fs, toskavel_hud* hud,
               toskavel_redraw* redraw, const toskavel_gameview_layout& layout, int32_t tap, int32_t x, int32_t y,
               int32_t* action) {
    const int64_t t = tile_size(fs);
    const int64_t tx = (static_cast<int64_t>(x) + fs->map_view.scroll_x - layout.map_x) / t;
    const int64_t ty = (static_cast<int64_t>(y) + fs->map_view.scroll_y - layout.map_y) / t;
    const int32_t found = next_own(fs, hud->selected, true, tx, ty);
    if (found >= 0) {
        if (found != hud->selected) {
            toskavel_hud_select_stack(hud, fs, static_cast<uint32_t>(found));
        } else if (toskavel_ruin_search_preview(&fs->ruins_searched, fs->scenario, &fs->session.game,
                                                fs->session.game.current_side,
                                                static_cast<uint32_t>(found)) == TOSKAVEL_RUIN_SEARCH_POSSIBLE) {
            *action = TOSKAVEL_HUD_ACTION_SEARCH_RUIN;
        } else {
            toskavel_gameview_next_stack(fs, hud);
        }
        mark_all(redraw);
        return;
    }
    if (movable_stack(fs, hud) == nullptr) return;
    if (!tap) {
        if (in_map(session_map(fs), tx, ty))
            toskavel_gameview_walk(presenter, fs, hud, redraw, static_cast<int32_t>(tx), static_cast<int32_t>(ty));
        return;
    }
    tap_map(presenter, fs, hud, redraw, tx, ty);
}

// Where a side without an army starts: its first city, else the first
// neutral city, else one city picked by side (both given to the side), else
// a fixed tile held inside the map. False without a map.
bool start_tile(toskavel_game& g, int32_t side, uint32_t* x, uint32_t* y) {
    const int32_t count = std::clamp(g.cities.count, 0, TOSKAVEL_CITY_MAX);
    toskavel_city* city = nullptr;
    for (int32_t i = 0; i < count && city == nullptr; ++i)
        if (static_cast<int64_t>(g.cities.cities[i].owner) == side) city = &g.cities.cities[i];
    if (city == nullptr) {
        for (int32_t i = 0; i < count && city == nullptr; ++i)
            if (g.cities.cities[i].owner == 0) city = &g.cities.cities[i];
        if (city == nullptr && count > 0) city = &g.cities.cities[(side - 1) % count];
        if (city != nullptr) toskavel_city_capture(city, static_cast<uint32_t>(side));
    }
    if (city != nullptr) {
        *x = city->x;
        *y = city->y;
        return true;
    }
    if (g.map == nullptr || g.map->width == 0 || g.map->height == 0) return false;
    const uint32_t fixed = 4 * static_cast<uint32_t>(side) + 10;
    *x = std::min<uint32_t>(fixed, g.map->width - 1u);
    *y = std::min<uint32_t>(fixed, g.map->height - 1u);
    return true;
}

// Starting stacks for sides 1 to 7 that are alive without an army; false
// once the pool is full.
bool has_army(const toskavel_game& g, int32_t side) {
    for (const toskavel_stack& s : g.stacks.slots)
        if (has_units(&s) && static_cast<int64_t>(s.owner) == side) return true;
    return false;
}

bool seed_side(toskavel_game& g, int32_t side) {
    if (side >= g.side_count || g.sides[side].alive == 0 || has_army(g, side)) return true;
    uint32_t x = 0, y = 0;
    if (!start_tile(g, side, &x, &y)) return true;
    const int32_t i = toskavel_stack_spawn(&g.stacks, static_cast<uint32_t>(side), static_cast<uint16_t>(x),
                                           static_cast<uint16_t>(y), TOSKAVEL_MOVE_LAND);
    if (i < 0) return false;
    toskavel_stack* s = toskavel_stack_at(&g.stacks, static_cast<uint32_t>(i));
    toskavel_stack_add_unit(s, toskavel_unit{12, 12, static_cast<uint8_t>(side - 1), 0});
    toskavel_stack_add_unit(s, toskavel_unit{12, 12, static_cast<uint8_t>(side), 0});
    toskavel_fog_reveal(&g.fog, side, x, y, kRevealRadius);
    return true;
}

}  // namespace

void toskavel_gameview_click(const toskavel_gameview_presenter* presenter, const toskavel_run_config* config,
                             toskavel_hud* hud, toskavel_redraw* redraw, const toskavel_gameview_layout* layout,
                             int32_t blocked, int32_t dialog, int32_t gate, int32_t tap, int32_t x, int32_t y,
                             int32_t* action, toskavel_status* save_status, int* save_error) {
    int32_t ignored = 0;
    if (action == nullptr) action = &ignored;
    *action = TOSKAVEL_HUD_ACTION_NONE;
    if (save_status != nullptr) *save_status = TOSKAVEL_OK;
    if (save_error != nullptr) *save_error = 0;
    toskavel_frontend_session* fs = config != nullptr ? config->session : nullptr;
    if (!session_open(fs)) return;
    if (gate && !dialog) {
        *action = TOSKAVEL_HUD_ACTION_CONFIRM;
        return;
    }
    const bool chrome = layout != nullptr && layout->chrome != 0;
    if (chrome && x >= 535 && x < 635 && y >= 4 && y <= 128) {
        minimap_scroll(fs, *layout, x, y);
        mark_all(redraw);
        return;
    }
    if (chrome && x >= 530 && x <= 637 && y >= 133 && y < 464) {
        side_panel(*config, hud, redraw, x, y, action, save_status, save_error);
        return;
    }
    if (layout == nullptr || hud == nullptr || blocked) return;
    const int64_t px = x, py = y;
    if (px < layout->map_x || px >= static_cast<int64_t>(layout->map_x) + layout->map_width || py < layout->map_y ||
        py >= static_cast<int64_t>(layout->map_y) + layout->map_height)
        return;
    click_map(presenter, fs, hud, redraw, *layout, tap, x, y, action);
}

void toskavel_gameview_next_stack(toskavel_frontend_session* fs, toskavel_hud* hud) {
    if (!session_open(fs) || hud == nullptr) return;
    const int32_t i = next_own(fs, hud->selected, false, 0, 0);
    if (i < 0) return;
    toskavel_hud_select_stack(hud, fs, static_cast<uint32_t>(i));
    const toskavel_stack& s = fs->session.game.stacks.slots[i];
    centre_on(fs, s.x, s.y);
}

void toskavel_gameview_seed_stacks(toskavel_frontend_session* fs, toskavel_hud* hud) {
    if (!session_open(fs)) return;
    toskavel_game& g = fs->session.game;
    // Given once, to the game that begins: a side without an army later on
    // lost it. A decided game gets no new armies.
    if (!g.start_stacks_given && g.turn < 2 && toskavel_frontend_session_winner(fs) < 0)
        for (int32_t side = 1; side <= 7; ++side)
            if (!seed_side(g, side)) break;
    g.start_stacks_given = 1;
    const int32_t first = next_own(fs, -1, false, 0, 0);
    if (first >= 0) {
        if (hud != nullptr) toskavel_hud_select_stack(hud, fs, static_cast<uint32_t>(first));
        centre_on(fs, g.stacks.slots[first].x, g.stacks.slots[first].y);
    } else if (hud != nullptr) {
        // A side without an army selects nothing: the stack the last turn
        // left selected is another side's, which this one must not see.
        toskavel_hud_select_stack(hud, fs, kNoStack);
    }
    toskavel_gameview_refresh_preview(fs, hud);
    if (hud != nullptr) toskavel_hud_sync(hud, fs);
}
