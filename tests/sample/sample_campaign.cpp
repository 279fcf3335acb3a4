// The sample data root's campaign folder, the two scenario folders it adds
// beside Vale, and the variants of Vale they are made with; see
// sample_campaign.h.
#include "tests/sample/sample_campaign.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/sample/sample_root.h"
#include "tests/sample/sample_scenario.h"

namespace toskavel_test {

CampaignDat sample_campaign() {
    CampaignDat c;
    c.id = "TOSK";
    c.title = "The Tosk Wars";
    c.count = 3;
    c.codes = {"Vale", "FEN", "crag"};
    c.name_sets = {"north", "marsh", "peaks"};
    c.start_texts = {"vale_in", "fen_in", "crag_in"};
    c.end_texts = {"vale_out", "fen_out", "crag_out"};
    c.realm = "Toskland";
    c.uninterpreted = 0x5a;
    return c;
}

std::string sample_campaign_rules() {
    return "// Harder heroes for the marsh\r\n"
           "[HEROES]\r\n"
           "FirstHeroCost = 3d6+2\r\n"
           "MaxHeroesPerSide = 2\r\n"
           "\r\n"
           "[QUESTS]\r\n"
           "HardQuests = On\r\n";
}

void write_vale_variant(SampleRoot& root, const std::string& dir, std::initializer_list<size_t> active,
                        std::initializer_list<ValeHeir> heirs, const std::string& title) {
    // The names of the side slots the Vale leaves closed, for a variant that
    // opens one.
    const char* const spare_names[8] = {"Quenna", "", "", "", "", "Orrin", "Sabeth", "Wendel"};
    SampleScenario s = sample_scenario();
    for (size_t i = 0; i < 8; ++i) s.sides[i].active = 0;
    for (size_t i : active) {
        s.sides[i].active = 1;
        if (s.sides[i].name.empty()) s.sides[i].name = spare_names[i];
    }
    std::vector<std::vector<uint8_t>> city_records;
    for (ScnCity& c : s.cities) {
        uint8_t owner = c.owner;
        for (const ValeHeir& h : heirs)
            if (h.vale_side == c.owner) owner = h.side;
        c.owner = owner < 8 && s.sides[owner].active ? owner : 0;
        city_records.push_back(scn_city_record(c));
    }
    Bytes sides;
    for (const auto& side : s.sides) sides.raw(scn_side_record(side));
    for (auto& [name, bytes] : s.files) {
        if (name == "CITY.DAT") bytes = scn_placement_file(city_records);
        if (name == "Sides.DAT") bytes = sides.vec();
        if (name == "scenario.dat") bytes = scn_scenario_file(24, 16, title);
    }
    for (const auto& [name, bytes] : s.files) root.write(dir + "/" + name, bytes);
}

namespace {

void write_sample_campaign(SampleRoot& root) {
    // Fen: Hollin against Marrak, Ysolde's and Tarn's cities neutral.
    write_vale_variant(root, "Scenario/Fen", {1, 2}, {}, "Fen of Tosk");
    // Crag: Hollin against side 5, which holds Marrak's Brenn.
    write_vale_variant(root, "Scenario/Crag", {1, 5}, {{2, 5}}, "Crag of Tosk");
    const std::string dir = kSampleCampaignDir;
    root.write(dir + "/Campaign.dat", campaign_dat(sample_campaign()));
    root.write(dir + "/OPT0.DAT", std::string("\x01\x00\x02\x00", 4));
    root.write(dir + "/rules1.INI", sample_campaign_rules());
    root.write(dir + "/Reward1.dat", std::string("\x03\x00", 2));
    root.write(dir + "/opt2.dat", std::string("\x00\x00\x00\x00", 4));
}

const SampleRegistrar reg("campaign", write_sample_campaign);

}  // namespace

}  // namespace toskavel_test
