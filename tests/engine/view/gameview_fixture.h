// Game-view fixtures: a scenario folder written from the scenario builders
// (map, cities, ruins, sides and optionally TERRAIN.DAT), opened as a
// front-end session without a data root at 48-pixel tiles, with a HUD, a
// redraw scheduler, the shell's framed layout and an empty stack pool that
// each test fills itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/view/gameview.h"
#include "lib/draw/redraw.h"
#include "lib/frontend/frontend_session.h"
#include "lib/frontend/hud.h"
#include "lib/mechanics/combat.h"
#include "lib/mechanics/stack.h"
#include "tests/support/files.h"
#include "tests/support/game_fixture.h"
#include "tests/support/scenario_bytes.h"

namespace toskavel_test {

// Army kinds the battle callback knows: a strong unit and one that enters a
// battle already dead, so every battle's outcome is certain.
inline constexpr uint8_t kStrong = 0;
inline constexpr uint8_t kDead = 9;

inline void certain_battles(uint8_t kind, const toskavel_codepatch*, toskavel_combat_unit* out, void*) {
    *out = toskavel_combat_unit_make(nullptr, kind == kStrong ? 5 : 1, kind == kDead ? 0 : 3, 0);
}

inline ScnCity city(const char* name, uint16_t x, uint16_t y, uint8_t owner) {
    ScnCity c;
    c.name = name;
    c.x = x;
    c.y = y;
    c.owner = owner;
    return c;
}

struct GameView {
    ScnMap map;
    std::vector<ScnCity> cities;
    std::vector<std::pair<uint16_t, uint16_t>> ruins;
    std::vector<uint8_t> terrain_dat;  // empty: no TERRAIN.DAT
    uint32_t active_sides = 0x1E;      // sides 1 to 4
    toskavel_seats* seats = nullptr;

    TempDir dir;
    std::unique_ptr<toskavel_frontend_session> fs = std::make_unique<toskavel_frontend_session>();
    std::unique_ptr<toskavel_hud> hud = std::make_unique<toskavel_hud>();
    toskavel_redraw redraw{};
    toskavel_gameview_layout layout{1, 16, 52, 496, 408};

    explicit GameView(uint16_t w = 24, uint16_t h = 20) : map(w, h) {}
    ~GameView() { toskavel_frontend_session_close(fs.get()); }
    GameView(const GameView&) = delete;
    GameView& operator=(const GameView&) = delete;

    // Writes the folder and opens it for side 1 with every stack removed.
    void open(bool empty_pool = true) {
        std::vector<std::vector<uint8_t>> city_records;
        for (const auto& c : cities) city_records.push_back(scn_city_record(c));
        write_file(dir / "MAP.DAT", map.bytes());
        write_file(dir / "CITY.DAT", scn_placement_file(city_records));
        write_file(dir / "SIDES.DAT", sides_file(active_sides));
        if (!ruins.empty()) {
            std::vector<std::vector<uint8_t>> records;
            for (const auto& [x, y] : ruins) records.push_back(scn_ruin_record("Ruin", x, y));
            write_file(dir / "RUIN.DAT", scn_placement_file(records));
        }
        if (!terrain_dat.empty()) write_file(dir / "TERRAIN.DAT", terrain_dat);
        const std::string folder = dir.str();
        toskavel_frontend_opts o{};
        o.scenario_dir = folder.c_str();
        o.seed = 7;
        o.tile_size = 48;
        o.seats = seats;
        if (!seats) {
            o.ai_mask_given = 1;
            o.ai_mask = 0;
        }
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
        toskavel_frontend_session_set_viewport(fs.get(), layout.map_width, layout.map_height);
        game().combat_unit = certain_battles;
        game().current_side = 1;
        if (empty_pool) toskavel_stack_pool_init(&game().stacks);
        const toskavel_redraw_config rc{640, 480, 0};
        toskavel_redraw_init(&redraw, &rc);
        toskavel_hud_config config{};
        config.redraw = &redraw;
        config.origin_x = layout.map_x;
        config.origin_y = layout.map_y;
        toskavel_hud_init(hud.get(), &config);
        fully_dirty();  // start from a clean frame
    }

    toskavel_game& game() { return fs->session.game; }
    toskavel_stack& stack(int32_t i) { return game().stacks.slots[i]; }

    // A stack of `units` units of one kind with `moves` move points left.
    int32_t place(uint32_t owner, uint16_t x, uint16_t y, int units, uint16_t moves = 12, uint8_t kind = kStrong,
                  uint32_t move_class = 0) {
        const int32_t i = toskavel_stack_spawn(&game().stacks, owner, x, y, move_class);
        EXPECT_GE(i, 0);
        for (int k = 0; k < units; ++k)
            EXPECT_EQ(toskavel_stack_add_unit(&stack(i), toskavel_unit{moves, 12, kind, 0}), TOSKAVEL_OK);
        return i;
    }
    void select(int32_t i) { hud->selected = i; }
    void scroll_to(int64_t x, int64_t y) {
        fs->map_view.scroll_x = x;
        fs->map_view.scroll_y = y;
    }

    // Logical point at the centre of a map tile, for the current scroll.
    int32_t px(uint32_t tx) const {
        return static_cast<int32_t>(layout.map_x + 48 * static_cast<int64_t>(tx) + 24 - fs->map_view.scroll_x);
    }
    int32_t py(uint32_t ty) const {
        return static_cast<int32_t>(layout.map_y + 48 * static_cast<int64_t>(ty) + 24 - fs->map_view.scroll_y);
    }

    int32_t step(int32_t dx, int32_t dy) { return toskavel_gameview_step(fs.get(), hud.get(), &redraw, dx, dy); }
    // Scrolls the tile into view (held to the view's limits) unless it is.
    void show(uint32_t tx, uint32_t ty) {
        const int64_t lx = std::max<int64_t>(0, int64_t{48} * map.width() - layout.map_width);
        const int64_t ly = std::max<int64_t>(0, int64_t{48} * map.height() - layout.map_height);
        if (px(tx) < layout.map_x || px(tx) >= layout.map_x + layout.map_width)
            fs->map_view.scroll_x = std::clamp<int64_t>(int64_t{48} * tx - 200, 0, lx);
        if (py(ty) < layout.map_y || py(ty) >= layout.map_y + layout.map_height)
            fs->map_view.scroll_y = std::clamp<int64_t>(int64_t{48} * ty - 200, 0, ly);
    }
    void hover_tile(uint32_t tx, uint32_t ty, int32_t blocked = 0) {
        show(tx, ty);
        toskavel_gameview_hover(fs.get(), hud.get(), px(tx), py(ty), &layout, blocked);
    }
    bool fully_dirty() {
        toskavel_redraw_region r{};
        toskavel_redraw_take_region(&redraw, &r);
        return r.full != 0;
    }
};

// Records each present with the stack's tile at that moment.
struct PresentLog {
    const GameView* view = nullptr;
    int32_t stack = -1;
    std::vector<std::pair<uint16_t, uint16_t>> tiles;
    static void record(void* context) {
        auto* log = static_cast<PresentLog*>(context);
        const toskavel_stack& s = log->view->fs->session.game.stacks.slots[log->stack];
        log->tiles.emplace_back(s.x, s.y);
    }
    toskavel_gameview_presenter presenter() { return toskavel_gameview_presenter{record, this}; }
};

}  // namespace toskavel_test
