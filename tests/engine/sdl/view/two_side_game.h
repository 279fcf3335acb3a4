// A save of the sample's Vale as two sides on Hollin's (side 1's) second
// turn: Ysolde and Tarn out, Marrak (side 2, the computer's) left with its
// city Brenn (13, 1) and no army, and Hollin's army of three on the road
// beside it at (12, 1). One step right takes Brenn; the end of that turn
// leaves Marrak nothing and Hollin the winner.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/frontend/frontend_session.h"
#include "lib/mechanics/city.h"
#include "lib/mechanics/stack.h"

namespace toskavel_two_side {

inline constexpr uint32_t kBrenn = 1;  // Brenn's index in Vale's city table

// `moves`: the move points Hollin's army has left.
inline void write_save(const std::string& vale, const std::string& path, uint16_t moves = 12) {
    auto fs = std::make_unique<toskavel_frontend_session>();
    toskavel_frontend_opts o{};
    o.scenario_dir = vale.c_str();
    o.seed = 7;
    o.ai_mask_given = 1;
    o.ai_mask = 0x1C;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
    toskavel_game& g = fs->session.game;
    for (int32_t c = 0; c < g.cities.count; ++c)
        if (g.cities.cities[c].owner >= 3) toskavel_city_capture(&g.cities.cities[c], 0);
    ASSERT_EQ(g.cities.cities[kBrenn].owner, 2u);
    g.sides[3].alive = g.sides[4].alive = 0;
    toskavel_stack_pool_init(&g.stacks);
    g.turn = 2;  // past the first turn's starting armies
    g.current_side = 1;
    const int32_t s = toskavel_stack_spawn(&g.stacks, 1, 12, 1, 0);
    ASSERT_EQ(s, 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(toskavel_stack_add_unit(&g.stacks.slots[s], {moves, 12, 0, 0}), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
    toskavel_frontend_session_close(fs.get());
}

// Opens `fs` on the save at `path`, as the engine loads it, for what the
// game left in it.
inline void load_save(toskavel_frontend_session* fs, const std::string& vale, const std::string& path) {
    toskavel_frontend_opts o{};
    o.scenario_dir = vale.c_str();
    o.load_path = path.c_str();
    ASSERT_EQ(toskavel_frontend_session_open(fs, &o), TOSKAVEL_OK);
}

}  // namespace toskavel_two_side
