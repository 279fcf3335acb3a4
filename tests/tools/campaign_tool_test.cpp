// toskavel-campaign run as a program: --list, --advance and --play on the
// sample root's campaign "Campaign/Tosk" and on campaign folders built here,
// with the usage, load failures and the exit statuses.
//
// Expected reports are worked out from the fixtures: the sample campaign has
// episodes Vale, FEN and crag with OPT0, Rules1, REWARD1 and OPT2 beside
// CAMPAIGN.DAT. In the headless play no stack ever moves, so a side dies only
// when it starts with neither city nor army: in Vale (sides 1..4), Fen
// (sides 1 and 2) and Crag (sides 1 and 5), each side with a city, nobody
// ever wins. The campaigns built here that need a won episode use Crag with
// side 5's city made neutral (copy_won_crag).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/core/text.h"
#include "tests/support/campaign_bytes.h"
#include "tests/support/files.h"
#include "tests/sample/sample_campaign.h"
#include "tests/sample/sample_root.h"
#include "tests/tools/hostile_files.h"

using namespace toskavel_test;
namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: toskavel-campaign --list DIR\n"
    "       toskavel-campaign --advance DIR\n"
    "       toskavel-campaign --play DIR [--turns N] [--force-win]\n"
    "  --list:    CAMPAIGN.DAT fields + per-episode scenario/sidecar status\n"
    "  --advance: walk the linear episode advance to the end\n"
    "  --play:    headless run N turns/episode (default 1); --force-win advances on smoke\n";

const TempDir& sample_tree() {
    static TempDir dir;
    static bool written = false;
    if (!written) {
        write_sample_root(dir.path() / "data", dir.path() / "manifest.txt");
        written = true;
    }
    return dir;
}

fs::path sample_data() { return sample_tree().path() / "data"; }
std::string sample_dir() { return (sample_data() / kSampleCampaignDir).string(); }

ToolRun campaign(const std::vector<std::string>& args) { return run_tool("toskavel-campaign", args); }

std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Copies a scenario folder of the sample root to dst.
void copy_scenario(const std::string& name, const fs::path& dst) {
    fs::create_directories(dst);
    fs::copy(sample_data() / "Scenario" / name, dst, fs::copy_options::recursive);
}

// Crag with Brenn, side 5's only city, standing neutral (its owner byte, at
// 169 of the second 208-byte CITY.DAT record, cleared): side 5 starts with
// nothing, falls at the first turn end, and side 1 wins after one turn.
void copy_won_crag(const fs::path& dst) {
    copy_scenario("Crag", dst);
    std::string cities = read_file(dst / "CITY.DAT");
    const size_t owner = 2 + 208 + 169;
    ASSERT_GT(cities.size(), owner);
    ASSERT_EQ(cities.compare(2 + 208, 6, std::string("Brenn\0", 6)), 0);
    ASSERT_EQ(cities[owner], 5);
    cities[owner] = 0;
    write_file(dst / "CITY.DAT", cities);
}

CampaignDat campaign_of(std::initializer_list<const char*> codes) {
    CampaignDat c;
    c.id = "MINI";
    c.title = "Mini";
    c.realm = "Nowhere";
    size_t i = 0;
    for (const char* code : codes) {
        c.codes[i] = code;
        c.start_texts[i] = "in";
        c.end_texts[i] = "out";
        ++i;
    }
    c.count = static_cast<uint16_t>(i);
    return c;
}

std::string ep_line(int i, const std::string& code, bool found, int opt, int rules, int reward,
                    const std::string& start, const std::string& end) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "    ep %d: scenario %-8s %-12s opt:%d rules:%d reward:%d  start:%s end:%s\n", i,
                  code.c_str(), found ? "-> SCENARIO/" : "(MISSING)", opt, rules, reward, start.c_str(), end.c_str());
    return buf;
}

std::string play_line(int i, const std::string& code, int turns, int winner, bool rules, int opt, int reward,
                      bool win) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "  episode %d: scenario %-8s turns:%d winner:%d rules:%s opt:%d reward:%d -> %s\n",
                  i, code.c_str(), turns, winner, rules ? "applied" : "-", opt, reward,
                  win ? "WIN (advance)" : "unresolved (stop)");
    return buf;
}

// The sample's three episodes as --play reports them.
std::string vale(int turns, bool win) { return play_line(0, "Vale", turns, -1, false, 1, 0, win); }
std::string fen(int turns, bool win) { return play_line(1, "FEN", turns, -1, true, 0, 1, win); }
std::string crag(int turns, int winner, bool win) { return play_line(2, "crag", turns, winner, false, 1, 0, win); }

}  // namespace

TEST(CampaignTool, UsageForAnythingElse) {
    const std::string d = sample_dir();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {d},
        {"--list"},
        {"--list", d, d},
        {"--advance"},
        {"--advance", d, "--force-win"},
        {"--play"},
        {"--play", d, "--turns"},
        {"--play", d, "--force-win", "--turns"},
        {"--play", d, "--bogus"},
        {"--play", d, "3"},
        {"--play", d, "--turns=3"},
        {"--LIST", d},
        {"--frob", d},
        {"--force-win", "--play", d},
    };
    for (const auto& args : cases) {
        const ToolRun r = campaign(args);
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.err, kUsage) << shown;
        EXPECT_EQ(r.out, "") << shown;
    }
}

TEST(CampaignTool, ListsTheSampleCampaign) {
    const std::string d = sample_dir();
    const ToolRun r = campaign({"--list", d});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string want = d + ":\n" +
                             "  campaign code  TOSK\n"
                             "  title          The Tosk Wars\n"
                             "  realm          Toskland\n"
                             "  episodes       3\n" +
                             ep_line(0, "Vale", true, 1, 0, 0, "vale_in", "vale_out") +
                             ep_line(1, "FEN", true, 0, 1, 1, "fen_in", "fen_out") +
                             ep_line(2, "crag", true, 1, 0, 0, "crag_in", "crag_out") +
                             "  resolution: all scenarios resolve\n";
    EXPECT_EQ(r.out, want);
    // The padding of the fields, spelt out once.
    EXPECT_NE(r.out.find("    ep 1: scenario FEN      -> SCENARIO/ opt:0 rules:1 reward:1  start:fen_in end:fen_out\n"),
              std::string::npos);
}

TEST(CampaignTool, AdvancesThroughTheSampleCampaign) {
    const std::string d = sample_dir();
    const ToolRun r = campaign({"--advance", d});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, d + ": linear advance over 3 episode(s) (win -> next)\n"
                         "  playing episode 0: scenario Vale\n"
                         "  playing episode 1: scenario FEN\n"
                         "  playing episode 2: scenario crag\n"
                         "  campaign finished (3/3 episodes)\n");
}

TEST(CampaignTool, PlaysTheSampleCampaign) {
    const std::string d = sample_dir();
    const std::string finished = "  campaign finished (3/3 episodes)\n";
    struct Case {
        std::vector<std::string> options;
        std::string header;  // after "DIR: headless play, "
        std::string episodes;
    };
    const Case cases[] = {
        {{}, "1 turn(s)/episode", vale(1, false)},
        {{"--turns", "0"}, "0 turn(s)/episode", vale(0, false)},
        {{"--turns", "0", "--force-win"},
         "0 turn(s)/episode, force-win",
         vale(0, true) + fen(0, true) + crag(0, -1, true) + finished},
        // No episode is won (each side keeps its city): every episode plays
        // all its turns and only --force-win advances.
        {{"--force-win", "--turns", "3"},
         "3 turn(s)/episode, force-win",
         vale(3, true) + fen(3, true) + crag(3, -1, true) + finished},
        // Options repeat; the last count holds.
        {{"--turns", "5", "--force-win", "--turns", "0", "--force-win"},
         "0 turn(s)/episode, force-win",
         vale(0, true) + fen(0, true) + crag(0, -1, true) + finished},
        // The count reads its leading digits, like atoi.
        {{"--turns", "2x", "--force-win"},
         "2 turn(s)/episode, force-win",
         vale(2, true) + fen(2, true) + crag(2, -1, true) + finished},
        {{"--turns", " +2"}, "2 turn(s)/episode", vale(2, false)},
        {{"--turns", "abc"}, "0 turn(s)/episode", vale(0, false)},
        {{"--turns", ""}, "0 turn(s)/episode", vale(0, false)},
        {{"--turns", "-4"}, "0 turn(s)/episode", vale(0, false)},
        {{"--turns", "-99999999999999999999"}, "0 turn(s)/episode", vale(0, false)},
    };
    for (const Case& c : cases) {
        const ToolRun r = campaign(with({"--play", d}, c.options));
        std::string shown;
        for (const auto& a : c.options) shown += "[" + a + "]";
        EXPECT_EQ(r.status, 0) << shown << r.err;
        EXPECT_EQ(r.err, "") << shown;
        EXPECT_EQ(r.out, d + ": headless play, " + c.header + "\n" + c.episodes) << shown;
    }
}

TEST(CampaignTool, SameArgumentsSameOutput) {
    const std::string d = sample_dir();
    for (const auto& args : {std::vector<std::string>{"--list", d}, std::vector<std::string>{"--advance", d},
                             std::vector<std::string>{"--play", d, "--turns", "4", "--force-win"}}) {
        const ToolRun a = campaign(args);
        const ToolRun b = campaign(args);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.out, b.out);
        EXPECT_EQ(a.err, b.err);
        EXPECT_FALSE(a.out.empty());
    }
}

TEST(CampaignTool, CannotLoadIsExitOne) {
    TempDir t;
    const fs::path empty = t / "a/b/empty";
    fs::create_directories(empty);
    write_file(empty / "readme.txt", std::string("not a campaign"));
    const fs::path shortf = t / "a/b/short";
    const fs::path longf = t / "a/b/long";
    const fs::path badcount = t / "a/b/badcount";
    std::vector<uint8_t> dat = campaign_dat(campaign_of({"Crag"}));
    write_file(shortf / "CAMPAIGN.DAT", std::vector<uint8_t>(dat.begin(), dat.end() - 1));
    std::vector<uint8_t> longer = dat;
    longer.push_back(0);
    write_file(longf / "campaign.dat", longer);
    CampaignDat eleven = campaign_of({"Crag"});
    eleven.count = 11;
    write_file(badcount / "Campaign.Dat", campaign_dat(eleven));

    struct Case {
        fs::path dir;
        std::string why;
    };
    const Case cases[] = {
        {empty, "'" + (empty / "CAMPAIGN.DAT").string() + "': No such file or directory"},
        {shortf, "'" + (shortf / "CAMPAIGN.DAT").string() + "': truncated input"},
        {longf, "'" + (longf / "campaign.dat").string() + "': invalid data"},
        {badcount, "'" + (badcount / "Campaign.Dat").string() + "': invalid data"},
    };
    for (const Case& c : cases) {
        for (const auto& args :
             {std::vector<std::string>{"--list", c.dir.string()}, std::vector<std::string>{"--advance", c.dir.string()},
              std::vector<std::string>{"--play", c.dir.string(), "--force-win"}}) {
            const ToolRun r = campaign(args);
            EXPECT_EQ(r.status, 1) << args[0] << " " << c.dir;
            EXPECT_EQ(r.err, "toskavel-campaign: cannot load '" + c.dir.string() + "': " + c.why + "\n");
            EXPECT_EQ(r.out, "");
        }
    }
}

// Where the episodes' scenario folders are found: in the campaign folder's
// own SCENARIO, or in the SCENARIO of the data root two or one levels up,
// with the campaign folder's sidecars still seen at the top.
TEST(CampaignTool, UnreadableFolderInsideIsNamed) {
    TempDir t;
    write_file(t / "camp/CAMPAIGN.DAT", std::string(8, '\0'));
    std::filesystem::create_directories(t / "camp/lost+found");
    namespace fs = std::filesystem;
    fs::permissions(t / "camp", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(t / "camp/lost+found", fs::perms::owner_all);
    const std::string dir = (t / "camp").string();
    const auto u = run_tool_unprivileged("toskavel-campaign", {"--list", dir}, t.path());
    if (!u.ran) GTEST_SKIP() << u.why;
    EXPECT_EQ(u.run.status, 1);
    EXPECT_EQ(u.run.err, "toskavel-campaign: cannot load '" + dir + "': cannot read folder '" + dir +
                             "/lost+found': Permission denied\n");
}

TEST(CampaignTool, FindsTheDataRootAroundTheCampaignFolder) {
    TempDir t;
    struct Layout {
        const char* what;
        std::string campaign;   // below t
        std::string scenarios;  // below t; the SCENARIO folder
    };
    const Layout layouts[] = {
        {"two levels up", "x/DATA/CAMPAIGN/MINI", "x/DATA/SCENARIO"},
        {"one level up", "y/DATA/MINI", "y/DATA/scenario"},
        {"inside the campaign folder", "z/p/q/MINI", "z/p/q/MINI/Scenario"},
    };
    for (const Layout& l : layouts) {
        const fs::path dir = t / l.campaign;
        copy_won_crag(t / l.scenarios / "Crag");
        copy_scenario("Vale", t / l.scenarios / "VALE");
        write_file(dir / "CAMPAIGN.DAT", campaign_dat(campaign_of({"crag", "Vale"})));
        write_file(dir / "Reward1.DAT", std::string("\x01\x00", 2));

        const ToolRun list = campaign({"--list", dir.string()});
        EXPECT_EQ(list.status, 0) << l.what << list.err;
        EXPECT_EQ(list.out, dir.string() + ":\n" +
                                "  campaign code  MINI\n"
                                "  title          Mini\n"
                                "  realm          Nowhere\n"
                                "  episodes       2\n" +
                                ep_line(0, "crag", true, 0, 0, 0, "in", "out") +
                                ep_line(1, "Vale", true, 0, 0, 1, "in", "out") +
                                "  resolution: all scenarios resolve\n")
            << l.what;

        const ToolRun play = campaign({"--play", dir.string()});
        EXPECT_EQ(play.status, 0) << l.what << play.err;
        EXPECT_EQ(play.out, dir.string() + ": headless play, 1 turn(s)/episode\n" +
                                play_line(0, "crag", 1, 1, false, 0, 0, true) +
                                play_line(1, "Vale", 1, -1, false, 0, 1, false))
            << l.what;
    }
}

// A campaign whose every episode is won ends without --force-win, and a huge
// turn count holds at the int maximum instead of overflowing.
TEST(CampaignTool, WonEpisodesAdvanceAndHugeCountsHold) {
    TempDir t;
    const fs::path dir = t / "DATA/CAMPAIGN/TWICE";
    copy_won_crag(t / "DATA/SCENARIO/Crag");
    write_file(dir / "CAMPAIGN.DAT", campaign_dat(campaign_of({"Crag", "CRAG"})));
    struct Case {
        std::string turns;
        std::string shown;
    };
    const Case cases[] = {
        {"7", "7"},
        {"2147483647", "2147483647"},
        {"2147483648", "2147483647"},
        {"99999999999999999999999999", "2147483647"},
    };
    for (const Case& c : cases) {
        const ToolRun r = campaign({"--play", dir.string(), "--turns", c.turns});
        EXPECT_EQ(r.status, 0) << c.turns << r.err;
        EXPECT_EQ(r.out, dir.string() + ": headless play, " + c.shown + " turn(s)/episode\n" +
                             play_line(0, "Crag", 1, 1, false, 0, 0, true) +
                             play_line(1, "CRAG", 1, 1, false, 0, 0, true) + "  campaign finished (2/2 episodes)\n")
            << c.turns;
    }
}

TEST(CampaignTool, MissingScenariosAndEpisodesThatCannotStart) {
    TempDir t;
    // No SCENARIO folder anywhere from the campaign folder two levels up.
    const fs::path alone = t / "a/b/ALONE";
    CampaignDat bare = campaign_of({"Crag", "Fen"});
    bare.id = "";
    bare.title = "";
    bare.realm = "";
    bare.start_texts[1] = "";
    bare.end_texts[0] = "";
    write_file(alone / "CAMPAIGN.DAT", campaign_dat(bare));
    write_file(alone / "OPT0.DAT", std::string(4, '\0'));
    write_file(alone / "rules0.ini", std::string("[HEROES]\nFirstHeroCost = 1d6\n"));

    const ToolRun list = campaign({"--list", alone.string()});
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.err, "");
    EXPECT_EQ(list.out, alone.string() + ":\n" +
                            "  campaign code  (none)\n"
                            "  title          (none)\n"
                            "  realm          (none)\n"
                            "  episodes       2\n" +
                            ep_line(0, "Crag", false, 1, 1, 0, "in", "-") +
                            ep_line(1, "Fen", false, 0, 0, 0, "-", "out") + "  resolution: MISSING scenario dir(s)\n");
    EXPECT_NE(list.out.find("scenario Crag     (MISSING)    opt:1"), std::string::npos);

    const ToolRun play = campaign({"--play", alone.string(), "--force-win"});
    EXPECT_EQ(play.status, 1);
    EXPECT_EQ(play.out, alone.string() + ": headless play, 1 turn(s)/episode, force-win\n");
    EXPECT_EQ(play.err, "  episode 0: cannot start: not found: '" + alone.string() +
                            "/SCENARIO/Crag/MAP.DAT': No such file or directory\n");

    // One episode resolves and plays; the next has a folder without MAP.DAT:
    // it lists as found (files lie below it) but cannot start.
    const fs::path half = t / "DATA/CAMPAIGN/HALF";
    copy_won_crag(t / "DATA/SCENARIO/Crag");
    write_file(t / "DATA/SCENARIO/Hollow/CITY.DAT", std::string("\0\0", 2));
    write_file(half / "CAMPAIGN.DAT", campaign_dat(campaign_of({"Crag", "Hollow", "Lost"})));
    const ToolRun hl = campaign({"--list", half.string()});
    EXPECT_EQ(hl.status, 1);
    EXPECT_NE(hl.out.find(ep_line(0, "Crag", true, 0, 0, 0, "in", "out")), std::string::npos) << hl.out;
    EXPECT_NE(hl.out.find(ep_line(1, "Hollow", true, 0, 0, 0, "in", "out")), std::string::npos) << hl.out;
    EXPECT_NE(hl.out.find(ep_line(2, "Lost", false, 0, 0, 0, "in", "out")), std::string::npos) << hl.out;
    EXPECT_NE(hl.out.find("  resolution: MISSING scenario dir(s)\n"), std::string::npos);

    const ToolRun hp = campaign({"--play", half.string(), "--turns", "2"});
    EXPECT_EQ(hp.status, 1);
    EXPECT_EQ(hp.out,
              half.string() + ": headless play, 2 turn(s)/episode\n" + play_line(0, "Crag", 1, 1, false, 0, 0, true));
    EXPECT_EQ(hp.err, "  episode 1: cannot start: not found: '" + half.string() +
                          "/../../SCENARIO/Hollow/MAP.DAT': No such file or directory\n");

    // --advance walks the episodes whether or not their scenarios exist.
    const ToolRun ha = campaign({"--advance", half.string()});
    EXPECT_EQ(ha.status, 0);
    EXPECT_EQ(ha.out, half.string() +
                          ": linear advance over 3 episode(s) (win -> next)\n"
                          "  playing episode 0: scenario Crag\n"
                          "  playing episode 1: scenario Hollow\n"
                          "  playing episode 2: scenario Lost\n"
                          "  campaign finished (3/3 episodes)\n");
}

// A CAMPAIGN.DAT that is no regular file, and a campaign folder that is no
// folder, are named with the reason, in every command; nothing is waited on.
TEST(CampaignTool, ACampaignFileOrFolderThatIsNoneSaysWhy) {
    TempDir t;
    const auto every_command = [](const std::string& dir) {
        return std::vector<std::vector<std::string>>{
            {"--list", dir}, {"--advance", dir}, {"--play", dir, "--force-win"}};
    };
    for (const HostileInput& h : hostile_files()) {
        SCOPED_TRACE(h.what);
        const fs::path dir = t / (std::string("file-") + h.what);
        copy_scenario("Crag", dir / "SCENARIO/Crag");
        h.make(dir / "CAMPAIGN.DAT");
        for (const auto& args : every_command(dir.string())) {
            const ToolRun r = run_tool_within("toskavel-campaign", args, kToolLimit);
            EXPECT_EQ(r.status, 1) << args[0];
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "toskavel-campaign: cannot load '" + dir.string() + "': '" +
                                 (dir / "CAMPAIGN.DAT").string() + "': " + h.why + "\n");
        }
    }
    for (const HostileInput& h : hostile_folders()) {
        SCOPED_TRACE(h.what);
        const fs::path dir = t / (std::string("folder-") + h.what);
        h.make(dir);
        for (const auto& args : every_command(dir.string())) {
            const ToolRun r = run_tool_within("toskavel-campaign", args, kToolLimit);
            EXPECT_EQ(r.status, 1) << args[0];
            EXPECT_EQ(r.err, "toskavel-campaign: cannot load '" + dir.string() + "': " + h.why + "\n");
        }
    }
}

// Only a user whom permissions bind is refused: as root the tool runs as
// another user, or the test is skipped.
TEST(CampaignTool, AnUnreadableCampaignFileOrFolderSaysPermissionDenied) {
    TempDir t;
    fs::permissions(t.path(), fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    const fs::path closed_file = t / "closed-file", closed = t / "closed";
    for (const fs::path& dir : {closed_file, closed})
        write_file(dir / "Campaign.dat", campaign_dat(campaign_of({"Crag"})));
    fs::permissions(closed_file / "Campaign.dat", fs::perms::none);
    fs::permissions(closed, fs::perms::none);
    for (const auto& [dir, why] :
         {std::pair<fs::path, std::string>{closed_file,
                                           "'" + (closed_file / "Campaign.dat").string() + "': Permission denied"},
          {closed, "Permission denied"}}) {
        const auto u = run_tool_unprivileged("toskavel-campaign", {"--list", dir.string()}, t.path());
        if (!u.ran) GTEST_SKIP() << u.why;
        EXPECT_EQ(u.run.status, 1) << dir;
        EXPECT_EQ(u.run.err, "toskavel-campaign: cannot load '" + dir.string() + "': " + why + "\n");
    }
}

// The data root's SCENARIO folder that the user may not read hides every
// episode: --list and --play name it with the reason. Only a user whom
// permissions bind is refused: as root the tool runs as another user, or
// the test is skipped.
TEST(CampaignTool, AScenarioFolderOfTheDataRootThatCannotBeReadIsNamed) {
    TempDir t;
    const fs::path dir = t / "DATA/CAMPAIGN/MINI";
    copy_scenario("Crag", t / "DATA/SCENARIO/Crag");
    write_file(dir / "CAMPAIGN.DAT", campaign_dat(campaign_of({"Crag"})));
    for (const fs::path& p : {t / "DATA", t / "DATA/CAMPAIGN", dir})
        fs::permissions(p, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir / "CAMPAIGN.DAT", fs::perms::owner_all | fs::perms::others_read);
    fs::permissions(t / "DATA/SCENARIO", fs::perms::owner_all);
    const std::string root = dir.string() + "/../..";
    const std::string why =
        "cannot open data root '" + root + "': cannot read folder '" + root + "/SCENARIO': Permission denied";
    const auto list = run_tool_unprivileged("toskavel-campaign", {"--list", dir.string()}, t.path());
    if (!list.ran) GTEST_SKIP() << list.why;
    EXPECT_EQ(list.run.status, 1);
    EXPECT_NE(list.run.out.find(ep_line(0, "Crag", false, 0, 0, 0, "in", "out")), std::string::npos) << list.run.out;
    EXPECT_EQ(list.run.err, "toskavel-campaign: " + why + "\n");
    const auto play = run_tool_unprivileged("toskavel-campaign", {"--play", dir.string()}, t.path());
    EXPECT_EQ(play.run.status, 1);
    EXPECT_EQ(play.run.out, dir.string() + ": headless play, 1 turn(s)/episode\n");
    EXPECT_EQ(play.run.err, "  episode 0: cannot start: not found: " + why + "\n");
}

// An episode whose cities or sides make no game names the scenario's file
// and what is wrong with it.
TEST(CampaignTool, AnEpisodeThatCannotStartNamesTheFileAtFault) {
    const struct {
        const char* what;
        const char* file;
        void (*make)(const fs::path& file);
        std::string why;
    } cases[] = {
        {"a cut city file", "CITY.DAT", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 1); },
         "truncated input"},
        {"a pipe for the city file", "CITY.DAT",
         [](const fs::path& f) {
             fs::remove(f);
             ASSERT_EQ(mkfifo(f.c_str(), 0600), 0);
         },
         "not a regular file"},
        {"a long side file", "SIDES.DAT", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) + 1); },
         "invalid data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        const fs::path dir = t / "DATA/CAMPAIGN/MINI", scenario = t / "DATA/SCENARIO/Crag";
        copy_scenario("Crag", scenario);
        write_file(dir / "CAMPAIGN.DAT", campaign_dat(campaign_of({"Crag"})));
        fs::path file;
        for (const auto& e : fs::directory_iterator(scenario))
            if (toskavel_text::equal_fold(e.path().filename().string(), c.file)) file = e.path();
        ASSERT_FALSE(file.empty());
        c.make(file);
        const std::string shown = dir.string() + "/../../SCENARIO/Crag/" + file.filename().string();
        const ToolRun r = run_tool_within("toskavel-campaign", {"--play", dir.string()}, kToolLimit);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "  episode 0: cannot start: invalid data: '" + shown + "': " + c.why + "\n");
    }
}

// Folder names and scenario codes with the bytes a terminal acts on are
// shown escaped; the rest of each line stays.
TEST(CampaignTool, NamesAreShownEscaped) {
    TempDir t;
    // Two levels down, so that the search for a data root around it stays
    // inside the test's folder.
    const fs::path dir = t / "a/b" / kHostileName;
    const std::string shown = t.str() + "/a/b/" + kHostileShown;
    ToolRun r = campaign({"--list", dir.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toskavel-campaign: cannot load '" + shown + "': No such file or directory\n");
    // A campaign whose episode code holds ESC and a tab.
    CampaignDat dat = campaign_of({"a\x1b\tb"});
    dat.id = "I\x1b[2J";
    dat.title =
        "T\xc2\x9b"
        "31m\xc3\xa9";
    dat.realm = "R\n";
    dat.start_texts[0] = "s\x9b";
    dat.end_texts[0] = "e\x07";
    write_file(dir / "CAMPAIGN.DAT", campaign_dat(dat));
    r = campaign({"--advance", dir.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, shown +
                         ": linear advance over 1 episode(s) (win -> next)\n"
                         "  playing episode 0: scenario a\\x1b\\tb\n"
                         "  campaign finished (1/1 episodes)\n");
    r = campaign({"--list", dir.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.substr(0, shown.size() + 2), shown + ":\n");
    EXPECT_NE(r.out.find("    ep 0: scenario a\\x1b\\tb (MISSING)"), std::string::npos) << r.out;
    // The campaign's own texts too.
    EXPECT_NE(r.out.find("\n  campaign code  I\\x1b[2J\n  title          T\\xc2\\x9b"
                         "31m\xc3\xa9\n"
                         "  realm          R\\n\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" start:s\\x9b end:e\\x07\n"), std::string::npos) << r.out;
}
