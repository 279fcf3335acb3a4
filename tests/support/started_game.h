// A game begun from the new-game setup screen, the way the front end starts
// one: the scenario's setup with each side's kind of player chosen, then a
// session on seats for up to eight people.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "lib/formats/scenario.h"
#include "lib/frontend/frontend_session.h"
#include "lib/session/newgame_setup.h"
#include "lib/session/seats.h"

namespace toskavel_test {

// `kinds`: the kind of player (toskavel_slot_kind) of sides 1 to 4.
inline void choose_sides(const std::string& scenario_dir, const std::array<uint32_t, 4>& kinds,
                         toskavel_newgame_setup* setup) {
    toskavel_scenario* scn = nullptr;
    ASSERT_EQ(toskavel_scenario_open(&scn, scenario_dir.c_str()), TOSKAVEL_OK);
    *setup = toskavel_newgame_setup{};
    ASSERT_EQ(toskavel_newgame_setup_init(setup, toskavel_scenario_sides(scn), 0), TOSKAVEL_OK);
    toskavel_scenario_close(scn);
    for (uint32_t s = 1; s <= 4; ++s) ASSERT_EQ(toskavel_newgame_setup_set_slot(setup, s, kinds[s - 1]), TOSKAVEL_OK);
}

struct StartedGame {
    std::unique_ptr<toskavel_seats> seats = std::make_unique<toskavel_seats>();
    std::unique_ptr<toskavel_frontend_session> fs = std::make_unique<toskavel_frontend_session>();
};

// `start_gold` stays unset (0) unless given.
inline void start_game(StartedGame* game, const std::string& scenario_dir, const toskavel_newgame_setup& setup,
                       uint64_t seed, uint32_t start_gold = 0) {
    toskavel_seats_init(game->seats.get(), 8);
    toskavel_frontend_opts o{};
    o.scenario_dir = scenario_dir.c_str();
    o.seed = seed;
    o.start_gold = start_gold;
    o.setup = &setup;
    o.seats = game->seats.get();
    ASSERT_EQ(toskavel_frontend_session_open(game->fs.get(), &o), TOSKAVEL_OK);
}

}  // namespace toskavel_test
