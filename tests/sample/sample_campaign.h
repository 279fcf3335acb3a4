// The sample data root's campaign "Campaign/Tosk": three episodes over the
// scenarios "Scenario/Vale", "Scenario/Fen" and "Scenario/Crag", with the
// sidecars OPT0.DAT, Rules1.ini, REWARD1.DAT and OPT2.DAT.
//
// Fen is Vale with only sides 1 and 2 active; Crag is Vale with sides 1 and
// 5 (Orrin) active, side 5 holding Brenn (side 2's city in Vale). In both the cities
// of the sides that do not play (Carrowby, Dunmere) are neutral, so each is
// a game of two sides with a city apiece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "tests/sample/sample_root.h"
#include "tests/support/campaign_bytes.h"

namespace toskavel_test {

inline const char* const kSampleCampaignDir = "Campaign/Tosk";

// The CAMPAIGN.DAT fields of the sample campaign.
CampaignDat sample_campaign();

// The text of the sample's Rules1.ini.
std::string sample_campaign_rules();

// Who holds a city of Vale in a variant: the variant's side that takes over
// a Vale side's cities.
struct ValeHeir {
    uint8_t vale_side, side;
};

// Writes Vale's folder to dir with only the given side records active (the
// neutral record stays) and another title. A slot the Vale leaves closed
// gets a name of its own when it plays (side 5 is Orrin). A side that does not play holds
// no city: its cities go to its heir, or else stand neutral, so that every
// playing side starts with a city (a side without one falls at the first
// turn end).
void write_vale_variant(SampleRoot& root, const std::string& dir, std::initializer_list<size_t> active,
                        std::initializer_list<ValeHeir> heirs, const std::string& title);

}  // namespace toskavel_test
