// The sample data root's large scenario "Scenario/Realm": a 128 x 96 map made
// from seeded noise (sea around a continent with hills, mountain ranges and
// a volcano, forests, swamps, a southern desert, northern tundra, rivers with
// bridges), twenty cities joined by roads whose pieces follow their
// neighbours, ruins and sites on every sheet, four active sides, TERRCOL.DAT
// ramps and both minimaps in the sample art's palette. The map renderer's
// benchmarks and the map tools use it as a map of realistic size.
#pragma once

#include <cstdint>

#include "tests/sample/sample_scenario.h"

namespace toskavel_test {

inline const char* const kRealmDir = "Scenario/Realm";
inline constexpr uint16_t kRealmWidth = 128, kRealmHeight = 96;

// Builds the scenario (the same every time).
SampleScenario realm_scenario();

}  // namespace toskavel_test
