// Scenario folders and data tables for game-state tests: a folder written
// from the scenario builders into a temporary directory and opened, and the
// sample armies decoded from their record images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib/game/game.h"
#include "lib/formats/records.h"
#include "lib/formats/scenario.h"
#include "tests/support/files.h"
#include "tests/support/record_bytes.h"
#include "tests/sample/sample_scenario.h"
#include "tests/support/scenario_bytes.h"

namespace toskavel_test {

// A game record that starts cleared and is freed with the test.
struct Game {
    toskavel_game g{};
    Game() { std::memset(static_cast<void*>(&g), 0, sizeof g); }
    ~Game() { toskavel_game_free(&g); }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
};

// An opened scenario folder that lives as long as the object.
class OpenScenario {
  public:
    explicit OpenScenario(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
        for (const auto& [name, bytes] : files) write_file(dir_ / name, bytes);
        status_ = toskavel_scenario_open(&scenario_, dir_.str().c_str());
    }
    ~OpenScenario() { toskavel_scenario_close(scenario_); }
    OpenScenario(const OpenScenario&) = delete;
    OpenScenario& operator=(const OpenScenario&) = delete;
    const toskavel_scenario* get() const { return scenario_; }
    toskavel_status status() const { return status_; }
    const toskavel_map* map() const { return toskavel_scenario_map(scenario_); }

  private:
    TempDir dir_;
    toskavel_scenario* scenario_ = nullptr;
    toskavel_status status_ = TOSKAVEL_INVALID;
};

// A plains map of the given size with the cities, and the active sides.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> small_scenario(uint16_t w, uint16_t h,
                                                                                const std::vector<ScnCity>& cities,
                                                                                uint32_t active_mask) {
    ScnMap m(w, h);
    std::vector<std::vector<uint8_t>> records;
    for (const auto& c : cities) records.push_back(scn_city_record(c));
    return {{"MAP.DAT", m.bytes()}, {"CITY.DAT", scn_placement_file(records)}, {"SIDES.DAT", sides_file(active_mask)}};
}

// The sample scenario's files, with its side records replaced when a mask
// is given (bit s: record s active).
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> vale_files(uint32_t active_mask = 0) {
    auto files = sample_scenario().files;
    if (active_mask != 0)
        for (auto& [name, bytes] : files)
            if (name == "Sides.DAT") bytes = sides_file(active_mask);
    return files;
}

// The three sample armies (knight, archer, griffin) as decoded records.
inline std::vector<toskavel_arm> sample_arms() {
    struct Def {
        const char* name;
        const char* id;
        std::array<uint8_t, 7> stats;
        uint16_t cost;
    };
    const Def defs[3] = {{"Knights", "knight", {0, 6, 12, 3, 3, 0, 0}, 150},
                         {"Archers", "archer", {0, 4, 10, 2, 2, 0, 0}, 80},
                         {"Griffins", "griffin", {0, 5, 16, 2, 4, 0, 0}, 220}};
    std::vector<toskavel_arm> arms(3);
    for (size_t i = 0; i < 3; ++i) {
        ArmFields f;
        f.name = defs[i].name;
        f.id = defs[i].id;
        f.stats = defs[i].stats;
        f.cost = defs[i].cost;
        const auto bytes = arm_bytes(f);
        EXPECT_EQ(toskavel_arm_read(bytes.data(), bytes.size(), &arms[i]), TOSKAVEL_OK);
    }
    return arms;
}

}  // namespace toskavel_test
