// A new game of a scenario folder saved as it stands before anyone moves,
// for the tests that hand such a save to a program to load.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/frontend/frontend_session.h"

namespace toskavel_test {

// Saves a new game of `scenario` (seed 1, 100 gold a side) to `path`. With
// a data root the game is played with its records and, when one is named,
// its rules file; without, with the scenario's own.
inline void save_new_game(const std::string& scenario, const std::string& path, const std::string& data_root = "",
                          const char* rules = nullptr) {
    auto fs = std::make_unique<toskavel_frontend_session>();
    toskavel_frontend_opts o{};
    o.scenario_dir = scenario.c_str();
    o.data_root = data_root.empty() ? nullptr : data_root.c_str();
    o.rules_path = rules;
    o.seed = 1;
    o.start_gold = 100;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
    toskavel_frontend_session_close(fs.get());
}

}  // namespace toskavel_test
