// The sample data root's scenario "Scenario/Vale": a 24 x 16 map with plains,
// forest, hills, mountains, swamp, desert, a river with a bridge, a coast and
// sea, roads between six cities (four owned, two neutral) whose production
// slots use both tag layouts and name the sample armies "knight", "archer"
// and "griffin" and one tag, "scout", that has no army record; two ruins, two
// sites, four active sides plus the neutral record, three areas and both
// minimaps. Every one of the fourteen files is present, in mixed letter case;
// TERRAIN.DAT names the sample art's terrain and road sheets.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scenario_bytes.h"

namespace toskavel_test {

// Folder of the sample scenario below the sample root.
inline const char* const kSampleScenarioDir = "Scenario/Vale";

// Terrain indices (cell byte 0 bits 0-4, and byte 1 as terrain class).
enum : uint8_t {
    kPlains = 0, kForest = 1, kHills = 2, kMount = 3, kSwamp = 4, kDesert = 5,
    kTundra = 6, kLava = 7, kWater = 8, kShore = 9, kBridge = 10,
};

struct SampleScenario {
    ScnMap map{24, 16};
    std::vector<ScnCity> cities;
    std::vector<std::pair<std::string, std::pair<uint16_t, uint16_t>>> ruins;
    std::vector<std::pair<std::string, std::pair<uint16_t, uint16_t>>> sites;
    std::vector<ScnSide> sides;  // nine records
    std::vector<std::string> areas;
    std::string title;
    // Every file of the folder: the name as spelt on disk, and its bytes.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
};

// Builds the sample scenario (the same every time).
SampleScenario sample_scenario();

}  // namespace toskavel_test
