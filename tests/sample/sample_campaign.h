// The sample data root's campaign "Campaign/Tosk": three episodes over the
// scenarios "Scenario/Vale", "Scenario/Fen" and "Scenario/Crag", with the
// sidecars OPT0.DAT, Rules1.ini, REWARD1.DAT and OPT2.DAT.
//
// Fen is Vale with only sides 1 and 2 active; Crag is Vale with sides 1 and
// 5 active, side 5 holding Brenn (side 2's city in Vale). In both the cities
// of the sides that do not play (Carrowby, Dunmere) are neutral, so each is
// a game of two sides with a city apiece.
#pragma once

#include "tests/support/campaign_bytes.h"

namespace toskavel_test {

inline const char* const kSampleCampaignDir = "Campaign/Tosk";

// The CAMPAIGN.DAT fields of the sample campaign.
CampaignDat sample_campaign();

// The text of the sample's Rules1.ini.
std::string sample_campaign_rules();

}  // namespace toskavel_test
