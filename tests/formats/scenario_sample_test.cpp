// Every scenario folder of the sample data root, as toskavel-make-sample
// writes it, is a game its sides can play: each side whose SIDES.DAT record
// is active starts with a city (a side with neither city nor army falls at
// the first turn end, so a side without a city would be gone before it
// moved), and no city belongs to a side that does not play. The files are
// read here byte by byte from their layouts, not through the library:
// CITY.DAT is a u16 count and 208-byte records (name at 0, owner side at
// 169, 0 neutral); SIDES.DAT is nine 452-byte records whose first byte is
// the active flag, followed by the side's name (32 bytes, NUL-padded),
// records 1..7 the sides 1..7 and record 8 the neutral one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/files.h"

using namespace toskavel_test;
namespace fs = std::filesystem;

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The entry of a folder whose name is the given one in any letter case.
fs::path find_in(const fs::path& folder, const std::string& name) {
    for (const auto& e : fs::directory_iterator(folder))
        if (upper(e.path().filename().string()) == name) return e.path();
    return {};
}

struct City {
    std::string name;
    uint32_t owner;
};

struct Scenario {
    std::string name;
    std::vector<City> cities;
    bool active[9] = {};
    std::string side_name[9];
    uint32_t width = 0, height = 0;  // MAP.DAT's first two words
};

Scenario read_scenario(const fs::path& folder) {
    Scenario s;
    s.name = folder.filename().string();
    const std::string city = read_file(find_in(folder, "CITY.DAT"));
    EXPECT_GE(city.size(), 2u) << s.name;
    if (city.size() < 2) return s;
    const auto byte = [&](size_t at) { return static_cast<uint8_t>(city[at]); };
    const size_t count = byte(0) | byte(1) << 8;
    EXPECT_EQ(city.size(), 2 + count * 208) << s.name;
    for (size_t i = 0; i < count && 2 + (i + 1) * 208 <= city.size(); ++i) {
        const size_t at = 2 + i * 208;
        const std::string name = city.substr(at, 16);
        s.cities.push_back({name.substr(0, name.find('\0')), byte(at + 169)});
    }
    const std::string sides = read_file(find_in(folder, "SIDES.DAT"));
    EXPECT_EQ(sides.size(), 9u * 452) << s.name;
    for (size_t r = 0; r < 9 && (r + 1) * 452 <= sides.size(); ++r) {
        s.active[r] = sides[r * 452] != 0;
        const std::string name = sides.substr(r * 452 + 1, 32);
        s.side_name[r] = name.substr(0, name.find('\0'));
    }
    const std::string map = read_file(find_in(folder, "MAP.DAT"));
    EXPECT_GE(map.size(), 4u) << s.name;
    if (map.size() >= 4) {
        const auto m = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(map[at])); };
        s.width = m(0) | m(1) << 8;
        s.height = m(2) | m(3) << 8;
    }
    return s;
}

class SampleScenarios : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        const ToolRun r = run_tool("toskavel-make-sample", {(*dir_ / "root").string(), (*dir_ / "manifest").string()});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Every folder below "Scenario" that holds a SIDES.DAT, by name.
    static std::map<std::string, Scenario> scenarios() {
        std::map<std::string, Scenario> out;
        const fs::path top = find_in(*dir_ / "root", "SCENARIO");
        EXPECT_FALSE(top.empty());
        if (top.empty()) return out;
        for (const auto& e : fs::directory_iterator(top))
            if (e.is_directory() && !find_in(e.path(), "SIDES.DAT").empty())
                out[e.path().filename().string()] = read_scenario(e.path());
        return out;
    }
    static inline TempDir* dir_ = nullptr;
};

TEST_F(SampleScenarios, EveryPlayingSideHoldsACityAndNoOtherSideDoes) {
    const auto all = scenarios();
    for (const char* name : {"Vale", "Fen", "Crag", "Tutorial", "Heath", "Realm"})
        EXPECT_EQ(all.count(name), 1u) << name << " is missing from the sample";
    for (const auto& [name, s] : all) {
        SCOPED_TRACE(name);
        // The game's side 0 is the neutral one: record 0 can never play.
        EXPECT_FALSE(s.active[0]);
        std::map<uint32_t, std::vector<std::string>> held;
        for (const City& c : s.cities) {
            EXPECT_LE(c.owner, 7u) << c.name;
            if (c.owner >= 1 && c.owner <= 7) {
                EXPECT_TRUE(s.active[c.owner]) << c.name << " belongs to side " << c.owner << ", which does not play";
            }
            held[c.owner].push_back(c.name);
        }
        int playing = 0;
        for (uint32_t side = 1; side <= 7; ++side) {
            if (!s.active[side]) continue;
            ++playing;
            EXPECT_FALSE(held[side].empty()) << "side " << side << " plays without a city";
        }
        EXPECT_GE(playing, 2) << "a game needs two sides";
    }
}

// The sides and holdings the sample's two-side variants of Vale are meant to
// have: Fen is Hollin (1) against Marrak (2), Crag Hollin against Orrin (5),
// which holds Brenn, the Tutorial Hollin against Ysolde (3); in each the
// other cities of Vale stand neutral. Every side that plays has a name of
// its own, as Vale's four have.
TEST_F(SampleScenarios, FenCragAndTheTutorialAreTwoSideGamesOfValesLand) {
    const auto all = scenarios();
    struct Want {
        const char* scenario;
        std::map<uint32_t, std::string> sides;
        std::map<std::string, uint32_t> owners;
    };
    const Want wants[] = {
        {"Fen",
         {{1, "Hollin"}, {2, "Marrak"}},
         {{"Aldmoor", 1}, {"Brenn", 2}, {"Carrowby", 0}, {"Dunmere", 0}, {"Eastwatch", 0}, {"Greyfold", 0}}},
        {"Crag",
         {{1, "Hollin"}, {5, "Orrin"}},
         {{"Aldmoor", 1}, {"Brenn", 5}, {"Carrowby", 0}, {"Dunmere", 0}, {"Eastwatch", 0}, {"Greyfold", 0}}},
        {"Tutorial",
         {{1, "Hollin"}, {3, "Ysolde"}},
         {{"Aldmoor", 1}, {"Brenn", 0}, {"Carrowby", 3}, {"Dunmere", 0}, {"Eastwatch", 0}, {"Greyfold", 0}}},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.scenario);
        ASSERT_EQ(all.count(w.scenario), 1u);
        const Scenario& s = all.at(w.scenario);
        std::map<uint32_t, std::string> sides;
        for (uint32_t r = 0; r < 8; ++r)
            if (s.active[r]) sides[r] = s.side_name[r];
        EXPECT_EQ(sides, w.sides);
        EXPECT_TRUE(s.active[8]);  // the neutral record
        std::map<std::string, uint32_t> owners;
        for (const City& c : s.cities) owners[c.name] = c.owner;
        EXPECT_EQ(owners, w.owners);
    }
}

// A save names no scenario: it is opened in the first listed scenario of its
// map's size whose cities and playing sides are the saved game's. Two sample
// scenarios of one size that agree on both would open each other's saves
// (a Vale game reloaded as the Tutorial), so each must differ in one.
TEST_F(SampleScenarios, ScenariosOfOneMapSizeDifferInCitiesOrSides) {
    const auto all = scenarios();
    using Look = std::pair<std::vector<std::string>, std::set<uint32_t>>;
    std::map<std::pair<uint32_t, uint32_t>, std::map<Look, std::string>> seen;
    for (const auto& [name, s] : all) {
        Look look;
        for (const City& c : s.cities) look.first.push_back(c.name);
        for (uint32_t side = 1; side <= 7; ++side)
            if (s.active[side]) look.second.insert(side);
        auto& of_size = seen[{s.width, s.height}];
        const auto [at, fresh] = of_size.emplace(look, name);
        EXPECT_TRUE(fresh) << name << " has the map size, cities and sides of " << at->second;
    }
}

}  // namespace
