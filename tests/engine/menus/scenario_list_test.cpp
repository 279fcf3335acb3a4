#include "engine/menus/scenario_list.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/core/text.h"
#include "lib/formats/vfs.h"
#include "lib/frontend/frontend_session.h"
#include "tests/sample/sample_root.h"
#include "tests/support/campaign_bytes.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// SCENARIO.DAT of `size` bytes with the map size at 25 and 27 and a title
// at 56.
std::vector<uint8_t> scenario_dat(uint16_t w, uint16_t h, const std::string& title, size_t size = 128) {
    std::vector<uint8_t> b(size, 0);
    if (size > 28) {
        b[25] = static_cast<uint8_t>(w), b[26] = static_cast<uint8_t>(w >> 8);
        b[27] = static_cast<uint8_t>(h), b[28] = static_cast<uint8_t>(h >> 8);
    }
    for (size_t i = 0; i < title.size() && 56 + i < size; ++i) b[56 + i] = static_cast<uint8_t>(title[i]);
    return b;
}

std::vector<uint8_t> sides_dat(std::initializer_list<int> active) {
    std::vector<uint8_t> b(8 * 452, 0);
    for (int r : active) b[static_cast<size_t>(r) * 452] = 1;
    return b;
}

void add_scenario(const fs::path& root, const std::string& folder, std::vector<uint8_t> dat,
                  const std::vector<uint8_t>* sides = nullptr) {
    toskavel_test::write_file(root / "Scenario" / folder / "Scenario.dat", dat);
    if (sides) toskavel_test::write_file(root / "Scenario" / folder / "SIDES.DAT", *sides);
}

class ScenarioList : public ::testing::Test {
  protected:
    void SetUp() override {
        cache_ = dir_.path() / "cache";
        setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_CACHE_HOME"); }
    toskavel_test::TempDir dir_;
    fs::path cache_;
    fs::path root() const { return dir_.path() / "root"; }
};

TEST_F(ScenarioList, ScanReadsTheFieldsAndSortsByTitle) {
    const auto five = sides_dat({0, 2, 3, 5, 7});
    const auto none = sides_dat({});
    add_scenario(root(), "zeta", scenario_dat(0, 301, "beta"), &five);
    add_scenario(root(), "alpha", scenario_dat(40, 30, "Alpha\x01junk"), &none);
    add_scenario(root(), "untitled", scenario_dat(300, 1, ""));
    add_scenario(root(), "short", scenario_dat(40, 30, "Short", 79));
    add_scenario(root(), "edge", scenario_dat(40, 30, "Edge", 80));
    add_scenario(root(), ".hidden", scenario_dat(40, 30, "Hidden"));
    toskavel_test::write_file(root() / "Scenario" / "alpha" / "strat_s.bmp", "b");
    toskavel_test::write_file(root() / "Scenario" / "nodata" / "MAP.DAT", "m");

    std::vector<toskavel_menu_scenario> list(TOSKAVEL_MENU_MAX_SCENARIOS);
    const int32_t n = toskavel_menu_scan_scenarios(root().c_str(), list.data(), static_cast<int32_t>(list.size()));
    ASSERT_EQ(n, 4);
    // Titles ignoring case: Alpha, beta, Edge, untitled (the folder name).
    EXPECT_STREQ(list[0].title, "Alpha");
    EXPECT_STREQ(list[1].title, "beta");
    EXPECT_STREQ(list[2].title, "Edge");
    EXPECT_STREQ(list[3].title, "untitled");
    EXPECT_EQ(list[0].map_w, 40);
    EXPECT_EQ(list[0].side_count, 8);  // every record inactive
    EXPECT_EQ(std::string(list[0].thumb_path), (root() / "Scenario" / "alpha" / "strat_s.bmp").string());
    EXPECT_EQ(list[1].map_w, 85);  // 0 at byte 25
    EXPECT_EQ(list[1].map_h, 80);  // 301 is out of range
    EXPECT_EQ(list[1].side_count, 5);
    EXPECT_STREQ(list[1].thumb_path, "");
    EXPECT_EQ(list[3].map_w, 300);
    EXPECT_EQ(list[3].map_h, 1);
    EXPECT_EQ(list[3].side_count, 8);  // no SIDES.DAT
    EXPECT_EQ(std::string(list[2].path), (root() / "Scenario" / "edge").string());
    EXPECT_STREQ(list[2].folder, "edge");
    EXPECT_EQ(toskavel_menu_scan_scenarios((dir_.path() / "none").c_str(), list.data(), 128), 0);
}

TEST_F(ScenarioList, ScanStopsAt128) {
    for (int i = 0; i < 130; ++i) add_scenario(root(), "s" + std::to_string(i), scenario_dat(40, 30, ""));
    std::vector<toskavel_menu_scenario> list(200);
    EXPECT_EQ(toskavel_menu_scan_scenarios(root().c_str(), list.data(), 200), 128);
}

TEST_F(ScenarioList, Campaigns) {
    std::vector<uint8_t> dat(70, 0);
    const std::string name = "Long March";
    for (size_t i = 0; i < name.size(); ++i) dat[9 + i] = static_cast<uint8_t>(name[i]);
    dat[44] = 5;
    const std::string code = "VALEFORTX";
    for (size_t i = 0; i < code.size(); ++i) dat[46 + i] = static_cast<uint8_t>(code[i]);
    toskavel_test::write_file(root() / "campaign" / "march" / "CAMPAIGN.DAT", dat);
    toskavel_test::write_file(root() / "campaign" / "march" / "Campaign.pcx", "p");
    std::vector<uint8_t> bad(70, 0);
    bad[44] = 40;
    toskavel_test::write_file(root() / "campaign" / "plain" / "campaign.dat", bad);
    toskavel_test::write_file(root() / "campaign" / "tiny" / "campaign.dat", std::vector<uint8_t>(59, 65));
    std::vector<toskavel_menu_campaign> list(32);
    const int32_t n = toskavel_menu_scan_campaigns(root().c_str(), list.data(), 32);
    ASSERT_EQ(n, 2);
    const toskavel_menu_campaign& march = std::string(list[0].title) == "Long March" ? list[0] : list[1];
    const toskavel_menu_campaign& plain = &march == &list[0] ? list[1] : list[0];
    EXPECT_STREQ(march.title, "Long March");
    EXPECT_EQ(march.chapters, 5);
    // 70 bytes are listed, but the campaign reader takes 506 or nothing.
    EXPECT_STREQ(march.first_code, "");
    EXPECT_EQ(march.code_status, TOSKAVEL_TRUNCATED);
    EXPECT_EQ(std::string(march.picture_path), (root() / "campaign" / "march" / "Campaign.pcx").string());
    EXPECT_STREQ(plain.title, "plain");
    EXPECT_EQ(plain.chapters, 8);
    EXPECT_STREQ(plain.picture_path, "");
}

TEST(ScenarioListBytes, ScenarioFieldsFromTheBytes) {
    const auto five = sides_dat({0, 2, 3, 5, 7});
    const auto short_sides = std::vector<uint8_t>(five.begin(), five.end() - 1);
    // A title running past byte 128 is cut where the scan's read ends.
    auto long_title = scenario_dat(40, 30, std::string(100, 'T'), 200);
    const struct {
        std::vector<uint8_t> dat;
        const std::vector<uint8_t>* sides;
        int32_t listed, w, h, side_count;
        std::string title;
    } cases[] = {
        {scenario_dat(40, 30, "Vale"), &five, 1, 40, 30, 5, "Vale"},
        {scenario_dat(0, 301, ""), &short_sides, 1, 85, 80, 8, "folder"},
        {scenario_dat(300, 1, "A\x7f"), nullptr, 1, 300, 1, 8, "A"},
        {long_title, nullptr, 1, 40, 30, 8, std::string(31, 'T')},
        {scenario_dat(40, 30, "Short", 80), nullptr, 1, 40, 30, 8, "Short"},
        {scenario_dat(40, 30, "Short", 79), nullptr, 0, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        toskavel_menu_scenario s;
        std::memset(&s, 0x5a, sizeof s);
        const uint8_t* sides = c.sides ? c.sides->data() : nullptr;
        const size_t sides_size = c.sides ? c.sides->size() : 0;
        ASSERT_EQ(toskavel_menu_scenario_from_bytes(c.dat.data(), c.dat.size(), sides, sides_size, "folder", &s),
                  c.listed)
            << c.title;
        if (!c.listed) {
            EXPECT_EQ(s.map_w, 0x5a5a5a5a) << "untouched when not listed";
            continue;
        }
        EXPECT_EQ(s.map_w, c.w);
        EXPECT_EQ(s.map_h, c.h);
        EXPECT_EQ(s.side_count, c.side_count);
        EXPECT_EQ(std::string(s.title), c.title);
        EXPECT_STREQ(s.folder, "folder");
        EXPECT_STREQ(s.path, "");
        EXPECT_STREQ(s.thumb_path, "");
    }
}

TEST(ScenarioListBytes, CampaignFieldsFromTheBytes) {
    std::vector<uint8_t> dat(600, 0);
    const std::string title = "Long March", code = "VALEFORTX";
    for (size_t i = 0; i < title.size(); ++i) dat[9 + i] = static_cast<uint8_t>(title[i]);
    dat[44] = 32;
    for (size_t i = 0; i < code.size(); ++i) dat[46 + i] = static_cast<uint8_t>(code[i]);
    toskavel_menu_campaign c;
    ASSERT_EQ(toskavel_menu_campaign_from_bytes(dat.data(), dat.size(), "march", &c), 1);
    EXPECT_STREQ(c.title, "Long March");
    EXPECT_EQ(c.chapters, 32);
    // Longer than CAMPAIGN.DAT is: the campaign reader refuses it.
    EXPECT_STREQ(c.first_code, "");
    EXPECT_EQ(c.code_status, TOSKAVEL_INVALID);
    EXPECT_STREQ(c.picture_path, "");
    dat[9] = 0;
    dat[44] = 33;
    ASSERT_EQ(toskavel_menu_campaign_from_bytes(dat.data(), 60, "march", &c), 1);
    EXPECT_STREQ(c.title, "march");
    EXPECT_EQ(c.chapters, 8);
    EXPECT_STREQ(c.first_code, "");
    EXPECT_EQ(c.code_status, TOSKAVEL_TRUNCATED);
    EXPECT_EQ(toskavel_menu_campaign_from_bytes(dat.data(), 59, "march", &c), 0);
    EXPECT_EQ(toskavel_menu_campaign_from_bytes(nullptr, 100, "march", &c), 0);
}

TEST_F(ScenarioList, CampaignFirstScenario) {
    add_scenario(root(), "Vale", scenario_dat(40, 30, "Vale"));
    add_scenario(root(), "Other", scenario_dat(40, 30, "Aaa"));
    std::vector<toskavel_menu_scenario> list(8);
    const int32_t n = toskavel_menu_scan_scenarios(root().c_str(), list.data(), 8);
    char out[512];
    ASSERT_EQ(toskavel_campaign_first_scenario(root().c_str(), "VALE", list.data(), n, out, sizeof out), 1);
    EXPECT_EQ(std::string(out), (root() / "Scenario" / "Vale").string());
    // A code that names no scenario starts none, not the first listed.
    EXPECT_EQ(toskavel_campaign_first_scenario(root().c_str(), "NOWHERE", list.data(), n, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(toskavel_campaign_first_scenario(root().c_str(), "", nullptr, 0, out, sizeof out), 0);
}

// The episode's code as CAMPAIGN.DAT holds it: nine characters, each an
// episode of its own; "Tutorial2" is not the Tutorial.
TEST(ScenarioListBytes, TheFirstCodeHasTheCampaignFilesNineCharacters) {
    struct Case {
        std::string code, want;
    } cases[] = {{"Tutorial2", "Tutorial2"}, {"ValeNorth", "ValeNorth"}, {"Vale", "Vale"}, {"A", "A"}};
    for (const Case& k : cases) {
        toskavel_test::CampaignDat dat;
        dat.title = "Saga";
        dat.count = 2;
        dat.codes = {k.code, "Fen"};
        const std::vector<uint8_t> bytes = toskavel_test::campaign_dat(dat);
        ASSERT_EQ(bytes.size(), 506u);
        toskavel_menu_campaign c;
        ASSERT_EQ(toskavel_menu_campaign_from_bytes(bytes.data(), bytes.size(), "saga", &c), 1) << k.code;
        EXPECT_EQ(c.code_status, TOSKAVEL_OK) << k.code;
        EXPECT_EQ(std::string(c.first_code), k.want);
        EXPECT_EQ(c.chapters, 2);
        EXPECT_STREQ(c.title, "Saga");
    }
}

// Every spelling of the SCENARIO and CAMPAIGN folders holds scenarios and
// campaigns, as the data-root index sees them; each is read from the folder
// its file lies in.
TEST_F(ScenarioList, ScanSeesEveryFolderSpelling) {
    using Named = std::pair<const char*, const char*>;
    for (const auto& [dir, title] : std::initializer_list<Named>{
             {"Scenario/Vale", "Vale"}, {"SCENARIO/Moor", "Moor"}, {"scenario/Heath", "Heath"}}) {
        toskavel_test::write_file(root() / dir / "SCENARIO.DAT", scenario_dat(40, 30, title));
        toskavel_test::write_file(root() / dir / "sides.dat", sides_dat({1, 2, 3}));
    }
    toskavel_test::CampaignDat dat;
    dat.count = 1;
    for (const auto& [dir, title] :
         std::initializer_list<Named>{{"Campaign/Tosk", "Tosk"}, {"CAMPAIGN/Mire", "Mire"}}) {
        dat.title = title;
        dat.codes = {std::string("Moor")};
        toskavel_test::write_file(root() / dir / "Campaign.dat", toskavel_test::campaign_dat(dat));
    }
    std::vector<toskavel_menu_scenario> list(8);
    const int32_t n = toskavel_menu_scan_scenarios(root().c_str(), list.data(), 8);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(list[0].title, "Heath");
    EXPECT_EQ(std::string(list[0].path), (root() / "scenario" / "Heath").string());
    EXPECT_STREQ(list[1].title, "Moor");
    EXPECT_EQ(std::string(list[1].path), (root() / "SCENARIO" / "Moor").string());
    EXPECT_STREQ(list[1].folder, "Moor");
    EXPECT_EQ(list[1].side_count, 3);
    EXPECT_STREQ(list[2].title, "Vale");
    std::vector<toskavel_menu_campaign> campaigns(4);
    ASSERT_EQ(toskavel_menu_scan_campaigns(root().c_str(), campaigns.data(), 4), 2);
    std::vector<std::string> titles = {campaigns[0].title, campaigns[1].title};
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Mire", "Tosk"}));
    char out[512];
    ASSERT_EQ(
        toskavel_campaign_first_scenario(root().c_str(), campaigns[0].first_code, list.data(), n, out, sizeof out), 1);
    EXPECT_EQ(std::string(out), (root() / "SCENARIO" / "Moor").string());
}

// Two folders whose paths differ only in letter case are one to the index,
// which keeps the byte-wise smallest spelling of each file ('A'..'Z' before
// 'a'..'z'): the list holds that one, and the other is named as left out
// beside it, also when the kept one is too short to list. Another
// scenario, a folder reached through a link, one too short to list and
// folders of other names hide nothing.
TEST_F(ScenarioList, AFolderHiddenByAnotherSpellingIsNamed) {
    struct Case {
        const char* name;
        std::vector<const char*> folders;                           // each holding a listable SCENARIO.DAT
        const char* link;                                           // "FROM=TO" inside the root, or ""
        const char* short_dat;                                      // a folder with a 79-byte SCENARIO.DAT, or ""
        std::vector<std::pair<const char*, const char*>> left_out;  // path, kept
        std::vector<const char*> listed;
    } cases[] = {
        {"upper beside mixed",
         {"Scenario/Vale", "SCENARIO/VALE"},
         "",
         "",
         {{"Scenario/Vale", "SCENARIO/VALE"}},
         {"SCENARIO/VALE"}},
        {"one parent",
         {"Scenario/Vale", "Scenario/VALE"},
         "",
         "",
         {{"Scenario/Vale", "Scenario/VALE"}},
         {"Scenario/VALE"}},
        {"parents only",
         {"Scenario/Vale", "SCENARIO/Vale", "Scenario/Moor"},
         "",
         "",
         {{"Scenario/Vale", "SCENARIO/Vale"}},
         {"SCENARIO/Vale", "Scenario/Moor"}},
        {"other names", {"Scenario/Vale", "SCENARIO/Moor"}, "", "", {}, {"SCENARIO/Moor", "Scenario/Vale"}},
        {"a link to the same folder", {"Scenario/Vale"}, "Scenario/VALE=Vale", "", {}, {"Scenario/Vale"}},
        {"beside one too short to list", {"Scenario/Vale"}, "", "Scenario/vale", {}, {"Scenario/Vale"}},
        {"behind one too short to list",
         {"Scenario/Vale"},
         "",
         "SCENARIO/VALE",
         {{"Scenario/Vale", "SCENARIO/VALE"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root());
        for (const char* f : c.folders)
            toskavel_test::write_file(root() / f / "SCENARIO.DAT", scenario_dat(40, 30, fs::path(f).filename()));
        if (c.short_dat[0])
            toskavel_test::write_file(root() / c.short_dat / "SCENARIO.DAT", scenario_dat(40, 30, "x", 79));
        if (c.link[0]) {
            const std::string link = c.link;
            fs::create_directory_symlink(link.substr(link.find('=') + 1), root() / link.substr(0, link.find('=')));
        }
        toskavel_vfs* index = nullptr;
        ASSERT_EQ(toskavel_vfs_open(&index, root().c_str(), nullptr, nullptr), TOSKAVEL_OK);
        const toskavel_vfs_owner owner(index);
        std::vector<toskavel_menu_scenario> list(8);
        const int32_t n = toskavel_menu_scan_scenarios_in(index, list.data(), 8);
        std::vector<std::string> listed, want_listed;
        for (int32_t i = 0; i < n; ++i) listed.push_back(list[i].path);
        for (const char* f : c.listed) want_listed.push_back((root() / f).string());
        std::sort(listed.begin(), listed.end());
        std::sort(want_listed.begin(), want_listed.end());
        EXPECT_EQ(listed, want_listed);
        std::vector<toskavel_menu_left_out> left(4);
        const int32_t found = toskavel_menu_scenarios_left_out(root().c_str(), index, left.data(), 4);
        ASSERT_EQ(found, static_cast<int32_t>(c.left_out.size()));
        for (int32_t i = 0; i < found; ++i) {
            EXPECT_EQ(std::string(left[i].path), (root() / c.left_out[i].first).string());
            EXPECT_EQ(std::string(left[i].kept), (root() / c.left_out[i].second).string());
        }
    }
}

std::vector<uint8_t> read_all(const fs::path& p) {
    const std::string s = toskavel_test::read_file(p);
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST_F(ScenarioList, RandomMapFromTheSeedsCandidate) {
    const auto five = sides_dat({0, 1, 3, 4, 6});
    add_scenario(root(), "a", scenario_dat(40, 30, "A small"), &five);
    add_scenario(root(), "b", scenario_dat(60, 30, "B small"), &five);
    add_scenario(root(), "c", scenario_dat(0, 30, "C medium"), &five);
    toskavel_test::write_file(root() / "Scenario" / "b" / "MAP.DAT", std::string(10000, 'm'));
    std::vector<toskavel_menu_scenario> list(8);
    const int32_t n = toskavel_menu_scan_scenarios(root().c_str(), list.data(), 8);
    ASSERT_EQ(n, 3);
    // The sources, by title: 4271 mod 2 = 1 of the two small ones; the only
    // medium one; no large one, so entry 2 mod 3 of all.
    EXPECT_EQ(toskavel_random_map_source(list.data(), n, TOSKAVEL_RANDOM_SMALL, 4271), 1);
    EXPECT_EQ(toskavel_random_map_source(list.data(), n, TOSKAVEL_RANDOM_MEDIUM, 12345), 2);
    EXPECT_EQ(toskavel_random_map_source(list.data(), n, TOSKAVEL_RANDOM_LARGE, 2), 2);
    EXPECT_EQ(toskavel_random_map_source(list.data(), 0, TOSKAVEL_RANDOM_SMALL, 1), -1);
    char out[512];
    ASSERT_EQ(toskavel_random_map_prepare(list.data(), n, TOSKAVEL_RANDOM_SMALL, 0, 3, 4271, out, sizeof out), 1);
    const fs::path copy = out;
    // A fresh private folder in the user's cache folder.
    EXPECT_EQ(copy.parent_path(), cache_ / "toskavel");
    struct stat st {};
    ASSERT_EQ(stat(out, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // 4271 mod 2 = 1: the second small scenario, "B small", copied whole.
    EXPECT_EQ(toskavel_test::read_file(copy / "MAP.DAT"), std::string(10000, 'm'));
    const auto dat = read_all(copy / "Scenario.dat");
    ASSERT_EQ(dat.size(), 128u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(dat.data() + 56)), "Random Continents #271");
    for (size_t i = 56 + 22; i < 88; ++i) EXPECT_EQ(dat[i], 0) << i;
    EXPECT_EQ(dat[25], 60);
    // Sides 3 of five active: the fourth and fifth active records cleared.
    const auto sides = read_all(copy / "SIDES.DAT");
    std::vector<int> active;
    for (int r = 0; r < 8; ++r)
        if (sides[static_cast<size_t>(r) * 452]) active.push_back(r);
    EXPECT_EQ(active, (std::vector<int>{0, 1, 3}));
    // The source is untouched.
    EXPECT_EQ(read_all(root() / "Scenario" / "b" / "SIDES.DAT"), five);
    toskavel_random_map_remove(out);
    EXPECT_FALSE(fs::exists(copy));

    // Medium: the only candidate; sides 8 leaves SIDES.DAT as it was; world
    // 5 is world 1.
    ASSERT_EQ(toskavel_random_map_prepare(list.data(), n, TOSKAVEL_RANDOM_MEDIUM, 5, 8, 12345, out, sizeof out), 1);
    EXPECT_EQ(read_all(fs::path(out) / "SIDES.DAT"), five);
    const auto medium = read_all(fs::path(out) / "Scenario.dat");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(medium.data() + 56)), "Random Archipelago #345");
    // Two preparations never share a folder.
    char second[512];
    ASSERT_EQ(toskavel_random_map_prepare(list.data(), n, TOSKAVEL_RANDOM_LARGE, 0, 8, 2, second, sizeof second), 1);
    EXPECT_STRNE(out, second);
    // Large has no candidate: entry 2 % 3 of the list, "C medium".
    EXPECT_EQ(read_all(fs::path(second) / "Scenario.dat")[27], 30);
    toskavel_random_map_remove(out);
    toskavel_random_map_remove(second);
    EXPECT_EQ(toskavel_random_map_prepare(list.data(), 0, 0, 0, 3, 1, out, sizeof out), 0);
}

TEST_F(ScenarioList, FailedCopyLeavesNothing) {
    add_scenario(root(), "a", scenario_dat(40, 30, "A"));
    // A scenario file above what its format allows (sparse: it costs no
    // disk), which a whole copy would have written out in full.
    const fs::path city = root() / "Scenario" / "a" / "CITY.DAT";
    toskavel_test::write_file(city, std::string());
    const uint64_t too_big = uint64_t{20} << 20;
    fs::resize_file(city, too_big);
    std::vector<toskavel_menu_scenario> list(8);
    const int32_t n = toskavel_menu_scan_scenarios(root().c_str(), list.data(), 8);
    ASSERT_EQ(n, 1);
    char out[512] = "unchanged";
    char why[800];
    EXPECT_EQ(toskavel_random_map_prepare(list.data(), n, 0, 0, 3, 1, out, sizeof out, why, sizeof why), 0);
    EXPECT_STREQ(out, "unchanged");
    EXPECT_EQ(std::string(why), "cannot copy '" + city.string() + "': too large: " + std::to_string(too_big) +
                                    " bytes, at most " + std::to_string(2 + 65535ull * 208))
        << "CITY.DAT holds at most 65,535 records of 208 bytes";
    EXPECT_TRUE(fs::is_empty(cache_ / "toskavel"));
}

// The copy holds the scenario's own files only, each of its own size: an
// extra file, however large, is left where it is.
TEST_F(ScenarioList, RandomMapCopiesTheScenariosOwnFiles) {
    add_scenario(root(), "a", scenario_dat(40, 30, "A"));
    const fs::path src = root() / "Scenario" / "a";
    toskavel_test::write_file(src / "map.dat", std::string(300, 'm'));
    toskavel_test::write_file(src / "Strat_S.bmp", std::string(50, 'b'));
    toskavel_test::write_file(src / "EXTRA.BIN", std::string());
    fs::resize_file(src / "EXTRA.BIN", uint64_t{40} << 20);
    toskavel_test::write_file(src / "notes.txt", "x");
    fs::create_directories(src / "CITY.DAT");  // a folder by a scenario file's name
    // Folders by the map file's name in other letter cases, made after the
    // file: whichever the folder lists first, the file is copied.
    for (const char* name : {"MAP.DAT", "Map.dat", "MAP.dat", "map.DAT", "Map.Dat"}) fs::create_directories(src / name);
    std::vector<toskavel_menu_scenario> list(8);
    ASSERT_EQ(toskavel_menu_scan_scenarios(root().c_str(), list.data(), 8), 1);
    char out[512];
    ASSERT_EQ(toskavel_random_map_prepare(list.data(), 1, 0, 0, 3, 1, out, sizeof out), 1);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Scenario.dat", "Strat_S.bmp", "map.dat"}));
    EXPECT_EQ(fs::file_size(fs::path(out) / "map.dat"), 300u);
    // Named after this process, so that a later start can tell whether the
    // game is still going.
    EXPECT_EQ(fs::path(out).filename().string().rfind("random-map-" + std::to_string(getpid()) + "-", 0), 0u) << out;
    toskavel_random_map_remove(out);
    EXPECT_FALSE(fs::exists(out));
}

// Scenario files in two spellings each: the copy holds what the scenario
// reader reads from the source folder (its index says which), whatever the
// order the folder lists them in.
TEST_F(ScenarioList, RandomMapCopiesTheSpellingTheScenarioReaderReads) {
    add_scenario(root(), "a", scenario_dat(40, 30, "A"));
    const fs::path src = root() / "Scenario" / "a";
    const std::vector<std::string> files = {"MAP.DAT",  "CITY.DAT", "RUIN.DAT",  "SITE.DAT",   "ITEM.DAT",
                                            "MISC.DAT", "AREA.DAT", "WORLD.DAT", "STRAT_L.BMP"};
    for (const std::string& f : files) {
        std::string lower = f;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        toskavel_test::write_file(src / f, "upper " + f);
        toskavel_test::write_file(src / lower, "lower " + f);
    }
    toskavel_vfs* source = nullptr;
    ASSERT_EQ(toskavel_vfs_open(&source, src.c_str(), nullptr, nullptr), TOSKAVEL_OK);
    std::vector<toskavel_menu_scenario> list(8);
    ASSERT_EQ(toskavel_menu_scan_scenarios(root().c_str(), list.data(), 8), 1);
    char out[512];
    ASSERT_EQ(toskavel_random_map_prepare(list.data(), 1, 0, 0, 3, 1, out, sizeof out), 1);
    for (const std::string& f : files) {
        uint8_t* data = nullptr;
        size_t size = 0;
        ASSERT_EQ(toskavel_vfs_read_file(source, f.c_str(), &data, &size), TOSKAVEL_OK) << f;
        const std::string want(reinterpret_cast<const char*>(data), size);
        std::free(data);
        std::vector<std::string> copies;
        for (const auto& e : fs::directory_iterator(out))
            if (toskavel_text::equal_fold(e.path().filename().string(), f))
                copies.push_back(toskavel_test::read_file(e.path()));
        ASSERT_EQ(copies.size(), 1u) << f;
        EXPECT_EQ(copies[0], want) << f;
    }
    toskavel_vfs_close(source);
    toskavel_random_map_remove(out);
}

// A full cache: the copy fails with the system's reason and leaves nothing.
TEST_F(ScenarioList, RandomMapInAFullCacheSaysWhy) {
    add_scenario(root(), "a", scenario_dat(40, 30, "A"));
    toskavel_test::write_file(root() / "Scenario" / "a" / "MAP.DAT", std::string(4096, 'm'));
    std::vector<toskavel_menu_scenario> list(8);
    ASSERT_EQ(toskavel_menu_scan_scenarios(root().c_str(), list.data(), 8), 1);
    fs::create_directories(cache_ / "toskavel");
    EXPECT_EXIT(
        {
            // A file-size limit stands in for a full disk; its signal keeps
            // the default action, which would end the program unseen.
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit small{};
            small.rlim_cur = small.rlim_max = 1024;
            setrlimit(RLIMIT_FSIZE, &small);
            char out[512];
            char why[800];
            const int32_t got =
                toskavel_random_map_prepare(list.data(), 1, 0, 0, 3, 1, out, sizeof out, why, sizeof why);
            std::fprintf(stderr, "%s\n", why);
            const std::string want = "': File too large";
            const std::string text = why;
            std::_Exit(got == 0 && text.rfind("cannot copy '", 0) == 0 && text.ends_with(want) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_TRUE(fs::is_empty(cache_ / "toskavel"));
}

}  // namespace

namespace {

// A game on a random map is saved; its private copy goes when the game
// ends, and the save opens in the listed scenario the map was copied from:
// the copy holds that scenario's cities, and fewer sides.
TEST_F(ScenarioList, ASaveOfARandomMapOpensInTheScenarioItWasCopiedFrom) {
    toskavel_test::write_sample_root(dir_.path() / "sample", dir_.path() / "MANIFEST");
    const std::string sample = (dir_.path() / "sample").string();
    std::vector<toskavel_menu_scenario> list(TOSKAVEL_MENU_MAX_SCENARIOS);
    const int32_t n = toskavel_menu_scan_scenarios(sample.c_str(), list.data(), TOSKAVEL_MENU_MAX_SCENARIOS);
    ASSERT_GT(n, 1);
    for (const uint32_t sides : {2u, 3u}) {
        for (const uint32_t size : {uint32_t{TOSKAVEL_RANDOM_SMALL}, uint32_t{TOSKAVEL_RANDOM_LARGE}}) {
            SCOPED_TRACE(std::to_string(sides) + " sides, size " + std::to_string(size));
            char made[512];
            ASSERT_EQ(toskavel_random_map_prepare(list.data(), n, size, 0, sides, 77, made, sizeof made), 1);
            const std::string save = (dir_.path() / "random.sav").string();
            const int32_t source = toskavel_random_map_source(list.data(), n, size, 77);
            ASSERT_GE(source, 0);
            const std::string listed = std::filesystem::path(list[static_cast<size_t>(source)].path).filename();
            auto fs = std::make_unique<toskavel_frontend_session>();
            toskavel_frontend_opts o{};
            o.scenario_dir = made;
            // The copy's game is named as the menus name it: after its source.
            o.scenario_name = listed.c_str();
            o.seed = 5;
            o.start_gold = 100;
            ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
            ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), save.c_str()), TOSKAVEL_OK);
            toskavel_frontend_session_close(fs.get());
            toskavel_random_map_remove(made);

            o.scenario_dir = list[static_cast<size_t>(source)].path;
            o.scenario_name = nullptr;
            o.load_path = save.c_str();
            toskavel_frontend_open_report report{};
            o.report = &report;
            EXPECT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK) << list[size_t(source)].path;
            EXPECT_EQ(report.step, TOSKAVEL_FRONTEND_OPEN_NONE);
            toskavel_frontend_session_close(fs.get());
        }
    }
}

}  // namespace
