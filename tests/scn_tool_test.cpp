// toskavel-scn, run as a program on the sample data root and on damaged
// inputs: statistics, paths, the preset check and the headless turn loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/sample_scenario.h"

using namespace toskavel_test;

namespace {

// The exact text the tool writes to stderr for every usage error; tests compare stderr with it
// byte for byte, sometimes after one message line, so any change to the tool's usage text must be
// copied here.
const char* const kUsage =
    "usage: toskavel-scn DIR...\n"
    "       toskavel-scn DIR --path X1 Y1 X2 Y2 [land|naval|flying]\n"
    "       toskavel-scn DIR --turns N [--ai-sides LIST] [--ai-difficulty D] [--preset FILE] [--data DIR --rules "
    "FILE] [--diplomacy [--load FILE] [--save FILE]]\n"
    "       toskavel-scn --preset FILE.toml\n"
    "  no --path: map W*H, city/ruin/site/side counts and per-file status\n"
    "  --path:    least-cost route for a move type (neutral placeholder costs)\n"
    "  --turns:   headless turn loop, N side-turns (end turn only unless --ai-sides)\n"
    "  --ai-sides:    comma-separated side ids (1..7) played by the baseline AI\n"
    "  --ai-difficulty: AI difficulty 1..3 (default 1; own heuristics only)\n"
    "  --diplomacy: session simulation; append war-pair count (default off)\n"
    "  --load: resume session from a prior save blob before running N turns; requires --diplomacy\n"
    "  --save: write final session blob; requires --diplomacy (may be the same file as --load)\n"
    "  --preset:  load+validate a toskavel launch preset, print the effective config\n"
    "  --data:    game-data root: attach ARMY/HERO/SPELL/ITEMS records (ZEFX wiring live)\n"
    "  --rules:   rules file inside --data (e.g. Default.rul; default none)\n";

// Upper-case file names in the order the statistics block lists them; stats_block pairs its status
// words with this order, and the damaged-file test finds a file's slot by searching it. The sample
// writes the same files in mixed case, so comparisons upper-case the sample's names first.
const char* const kFileNames[14] = {"MAP.DAT",     "CITY.DAT",  "RUIN.DAT",     "SITE.DAT",    "TERRAIN.DAT",
                                    "TERRCOL.DAT", "ITEM.DAT",  "MISC.DAT",     "SIDES.DAT",   "SCENARIO.DAT",
                                    "AREA.DAT",    "WORLD.DAT", "STRAT_L.BMP",  "STRAT_S.BMP"};

// The sample data root, written once for the whole program.
const TempDir& sample() {
    // Lives for the whole test program, so the sample root is generated at most once and shared by
    // every test that calls sample().
    static TempDir dir;
    // The lambda runs only on the first call, as a function-local static initialiser; it runs the
    // sample generator with the root and manifest folders and keeps whether it exited with status
    // 0.
    static bool written = [] {
        ToolRun r = run_tool("toskavel-make-sample", {(dir / "root").string(), (dir / "manifest").string()});
        return r.status == 0;
    }();
    // Checked on every call, not just the first, so each test that relies on the sample root
    // reports a failed generation itself.
    EXPECT_TRUE(written);
    return dir;
}

// The sample scenario folder inside the generated root, under kSampleScenarioDir.
std::string vale() { return (sample() / "root" / kSampleScenarioDir).string(); }

// A copy of the sample scenario's files in a folder of its own, with one
// file replaced ("" as bytes: left out).
void write_scenario(const std::filesystem::path& dir, const std::string& replace = "",
                    const std::vector<uint8_t>* bytes = nullptr) {
    // Each file is written under its mixed-case name, but the match uses the upper-cased name, so
    // replace must be given in upper case, for example "CITY.DAT". A match with null bytes is
    // skipped, which leaves that file absent.
    for (const auto& [name, b] : sample_scenario().files) {
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper == replace) {
            if (bytes) write_file(dir / name, *bytes);
            continue;
        }
        write_file(dir / name, b);
    }
}

// Looks a file up by its upper-cased name in a freshly built sample scenario.
std::vector<uint8_t> sample_file(const std::string& upper_name) {
    for (const auto& [name, b] : sample_scenario().files) {
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper == upper_name) return b;
    }
    // An unknown name is a non-fatal failure that names the file, and the empty vector lets the
    // test run on.
    ADD_FAILURE() << upper_name;
    return {};
}

// The statistics block of a folder, from the sample scenario's contents and
// the status word of each file.
std::string stats_block(const std::string& folder, const std::vector<std::string>& words,
                        const std::string& cities, const std::string& ruins, const std::string& sites,
                        const std::string& sides) {
    // Rebuilds the tool's expected report from the sample's own contents, so the test follows the
    // sample if the sample changes.
    const SampleScenario s = sample_scenario();
    // The row stride is the smallest power of two not below the map width: for width 24 it doubles
    // 1, 2, 4, 8, 16, 32 and stops at 32.
    uint32_t stride = 1;
    while (stride < s.map.width()) stride *= 2;
    // Each printed line is formatted into this buffer; 200 characters is enough for the map line
    // and the file lines below.
    char line[200];
    std::string out = folder + ":\n";
    std::snprintf(line, sizeof line, "  map            %u x %u tiles (rowStride %u, %u in-map tiles)\n",
                  unsigned{s.map.width()}, unsigned{s.map.height()}, stride,
                  unsigned{s.map.width()} * unsigned{s.map.height()});
    out += line;
    out += "  cities         " + cities + "\n";
    out += "  ruins          " + ruins + "\n";
    out += "  sites          " + sites + "\n";
    out += "  sides (active) " + sides + "\n";
    out += "  files:\n";
    // A file that is "ok" or "absent" keeps validation at "counts match"; any other word, such as
    // "truncated input", turns it into "MISMATCH".
    bool clean = true;
    for (int i = 0; i < 14; ++i) {
        // The file name is left-aligned and padded to 13 columns, so the status words line up.
        std::snprintf(line, sizeof line, "    %-13s %s\n", kFileNames[i], words[i].c_str());
        out += line;
        if (words[i] != "ok" && words[i] != "absent") clean = false;
    }
    return out + "  validation: " + (clean ? "counts match" : "MISMATCH") + "\n";
}

std::string sample_counts(size_t n) { return std::to_string(n); }

// Only records 0 to 7 are counted, so the active neutral record 8 stays out: the sample gives 4,
// from records 1 to 4.
int active_sides() {
    int n = 0;
    const SampleScenario s = sample_scenario();
    for (size_t i = 0; i < 8; ++i) n += s.sides[i].active ? 1 : 0;
    return n;
}

// The report for an undamaged folder: all fourteen files "ok" and every count taken from the
// sample.
std::string vale_stats(const std::string& folder) {
    const SampleScenario s = sample_scenario();
    return stats_block(folder, std::vector<std::string>(14, "ok"), sample_counts(s.cities.size()),
                       sample_counts(s.ruins.size()), sample_counts(s.sites.size()), std::to_string(active_sides()));
}

}  // namespace

// ---------------------------------------------------------------------------
// Mode selection and usage

TEST(ScnTool, WithoutArgumentsPrintsTheUsage) {
    // With no arguments the tool exits with 2, writes nothing to stdout and writes only the usage
    // to stderr.
    const ToolRun r = run_tool("toskavel-scn", {});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kUsage);
}

TEST(ScnTool, PresetModeNeedsExactlyOneFile) {
    // Preset mode takes exactly one file: the flag on its own and the flag with two files both
    // give the usage.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--preset"}, {"--preset", "a", "b"}}) {
        const ToolRun r = run_tool("toskavel-scn", args);
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_EQ(r.err, kUsage);
        EXPECT_EQ(r.out, "");
    }
}

// ---------------------------------------------------------------------------
// Statistics

TEST(ScnStats, SampleScenario) {
    // The sample folder must give a clean report, exit status 0 and empty stderr.
    const ToolRun r = run_tool("toskavel-scn", {vale()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, vale_stats(vale()));
    // By hand, the first lines: 24 x 16 tiles, stride 32, six cities, two
    // ruins, two sites, sides 1..4 active.
    EXPECT_EQ(r.out.substr(0, r.out.find("  files:")),
              vale() + ":\n  map            24 x 16 tiles (rowStride 32, 384 in-map tiles)\n"
                       "  cities         6\n  ruins          2\n  sites          2\n  sides (active) 4\n");
}

TEST(ScnStats, DamagedFilesAreNamedAndFailValidation) {
    // One byte short should read as "truncated input", while one byte too many in SIDES.DAT should
    // read as "invalid data" and not as truncation.
    std::vector<uint8_t> short_city = sample_file("CITY.DAT");
    short_city.pop_back();
    std::vector<uint8_t> long_sides = sample_file("SIDES.DAT");
    long_sides.push_back(0);
    // 53 bytes of 'B' stand for a bitmap cut short long before its end.
    std::vector<uint8_t> short_bmp(53, 'B');
    const struct {
        std::string file;
        const std::vector<uint8_t>* bytes;  // null: left out
        std::string word;
        bool fails;
    } cases[] = {
        {"CITY.DAT", &short_city, "truncated input", true},
        {"SIDES.DAT", &long_sides, "invalid data", true},
        {"RUIN.DAT", nullptr, "absent", false},
        {"STRAT_S.BMP", &short_bmp, "truncated input", true},
    };
    const SampleScenario s = sample_scenario();
    for (const auto& c : cases) {
        TempDir t;
        write_scenario(t.path(), c.file, c.bytes);
        std::vector<std::string> words(14, "ok");
        int index = 0;
        while (kFileNames[index] != c.file) ++index;
        words[index] = c.word;
        std::string cities = sample_counts(s.cities.size()), ruins = sample_counts(s.ruins.size());
        std::string sides = std::to_string(active_sides());
        // A count line whose source file is damaged or absent shows the file and its word in
        // brackets instead of a number; SITE.DAT is never damaged here, so its count always stays
        // numeric.
        if (c.file == "CITY.DAT") cities = "(CITY.DAT " + c.word + ")";
        if (c.file == "RUIN.DAT") ruins = "(RUIN.DAT " + c.word + ")";
        if (c.file == "SIDES.DAT") sides = "(SIDES.DAT " + c.word + ")";
        const ToolRun r = run_tool("toskavel-scn", {t.str()});
        // Only a damaged file makes the run fail with 1; a missing RUIN.DAT still exits with 0. In
        // every case the report goes to stdout and stderr stays empty.
        EXPECT_EQ(r.status, c.fails ? 1 : 0) << c.file;
        EXPECT_EQ(r.err, "") << c.file;
        EXPECT_EQ(r.out, stats_block(t.str(), words, cities, ruins, sample_counts(s.sites.size()), sides)) << c.file;
    }
}

TEST(ScnStats, TwoFoldersOneBadReportsBothAndFails) {
    TempDir t;
    // A folder that does not exist is expected to give "I/O error", while an existing folder
    // without MAP.DAT gives "not found".
    const std::string missing = (t / "nowhere").string();
    TempDir no_map;
    write_scenario(no_map.path(), "MAP.DAT", nullptr);
    for (const auto& bad : {missing, no_map.str()}) {
        // Both orders are tried, to show that a bad folder neither stops the good folder's report
        // nor changes it.
        for (const bool bad_first : {false, true}) {
            const std::vector<std::string> args = bad_first ? std::vector<std::string>{bad, vale()}
                                                            : std::vector<std::string>{vale(), bad};
            const ToolRun r = run_tool("toskavel-scn", args);
            EXPECT_EQ(r.status, 1) << bad;
            EXPECT_EQ(r.out, vale_stats(vale()));
            const std::string why = bad == missing ? "I/O error" : "not found";
            EXPECT_EQ(r.err, "toskavel-scn: cannot open '" + bad + "': " + why + "\n");
        }
    }
    // The same folder named twice is reported twice, in the order given, and exits with 0.
    const ToolRun both = run_tool("toskavel-scn", {vale(), vale()});
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.out, vale_stats(vale()) + vale_stats(vale()));
}

// ---------------------------------------------------------------------------
// Paths

namespace {

// The first output line of path mode, then one (x, y) for every tile of the route, start and goal
// included.
struct PrintedPath {
    std::string head;
    std::vector<std::pair<uint32_t, uint32_t>> nodes;
};

// Splits the output at newlines; the loop stops when no newline is left or when the last newline
// ends the output.
PrintedPath parse_path(const std::string& out) {
    PrintedPath p;
    size_t at = out.find('\n');
    p.head = out.substr(0, at);
    while (at != std::string::npos && at + 1 < out.size()) {
        const size_t next = out.find('\n', at + 1);
        unsigned x = 0, y = 0;
        const std::string line = out.substr(at + 1, next - at - 1);
        // A line that does not scan as "  x,y" is reported and still added as (0, 0), so the node
        // count stays one per printed line.
        EXPECT_EQ(std::sscanf(line.c_str(), "  %u,%u", &x, &y), 2) << line;
        p.nodes.emplace_back(x, y);
        at = next;
    }
    return p;
}

// Entering cost of a tile of the sample map with the neutral costs: 1 on a
// road for land and naval moves, 2 everywhere else.
uint32_t neutral_cost(uint32_t x, uint32_t y, bool flying) {
    // Bits 0 to 3 of cell byte 9 are nonzero on a road tile; in the sample that covers row 1 for x
    // 4..12, column 2 for y 3..11, row 11 for x 5..13 and the two tiles (15,3) and (16,4).
    SampleScenario s = sample_scenario();
    const bool road = (s.map.cell(x, y)[9] & 15) != 0;
    // Flying ignores roads, so every tile costs 2 for it.
    return road && !flying ? 1 : 2;
}

}  // namespace

TEST(ScnPath, CarrowbyToDunmereFollowsTheRoadOverTheBridge) {
    // Carrowby's tile is (3,12) and Dunmere's is (14,10); the east distance of 11 is the larger
    // one, so the shortest route has 11 steps and 12 tiles.
    const ToolRun r = run_tool("toskavel-scn", {vale(), "--path", "3", "12", "14", "10"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Eleven steps east at least; the road on row 11 holds nine of them at
    // 1, the step off Carrowby and the step onto Dunmere cost 2: 13.
    const PrintedPath p = parse_path(r.out);
    EXPECT_EQ(p.head, "path (3,12)->(14,10) land: 12 tiles, cost 13 (neutral placeholder costs)");
    ASSERT_EQ(p.nodes.size(), 12u);
    EXPECT_EQ(p.nodes.front(), std::make_pair(3u, 12u));
    EXPECT_EQ(p.nodes.back(), std::make_pair(14u, 10u));
    uint32_t sum = 0;
    // Checks that consecutive nodes touch, including diagonally, and adds the entering cost of
    // every node after the start, which must match the cost the tool printed.
    for (size_t i = 1; i < p.nodes.size(); ++i) {
        const auto [x0, y0] = p.nodes[i - 1];
        const auto [x1, y1] = p.nodes[i];
        // The differences are taken larger minus smaller because the coordinates are unsigned.
        EXPECT_LE(std::max(x0 > x1 ? x0 - x1 : x1 - x0, y0 > y1 ? y0 - y1 : y1 - y0), 1u) << i;
        sum += neutral_cost(x1, y1, false);
    }
    EXPECT_EQ(sum, 13u);
    // The route must cross the river on the bridge tile (9,11).
    EXPECT_NE(std::find(p.nodes.begin(), p.nodes.end(), std::make_pair(9u, 11u)), p.nodes.end());
}

TEST(ScnPath, MoveTypeWords) {
    // Five diagonal steps at 2 each whatever the type; only one path has
    // five steps.
    const struct {
        std::vector<std::string> type;
        const char* word;
    } cases[] = {
        {{}, "land"}, {{"land"}, "land"}, {{"naval"}, "naval"}, {{"swim"}, "naval"},
        {{"flying"}, "flying"}, {{"fly"}, "flying"},
    };
    for (const auto& c : cases) {
        // No tile on the diagonal from (0,0) to (5,5) is a road, so any move type pays 5 × 2 = 10,
        // and the only five-step route is the straight diagonal.
        std::vector<std::string> args = {vale(), "--path", "0", "0", "5", "5"};
        // An empty type list gives the default, land; "swim" and "fly" are other spellings that
        // are printed as "naval" and "flying".
        args.insert(args.end(), c.type.begin(), c.type.end());
        const ToolRun r = run_tool("toskavel-scn", args);
        EXPECT_EQ(r.status, 0) << c.word;
        EXPECT_EQ(r.out, std::string("path (0,0)->(5,5) ") + c.word +
                             ": 6 tiles, cost 10 (neutral placeholder costs)\n  0,0\n  1,1\n  2,2\n  3,3\n  4,4\n  5,5\n");
    }
    // Flying takes no road bonus: Carrowby to Dunmere is eleven steps at 2.
    const ToolRun fly = run_tool("toskavel-scn", {vale(), "--path", "3", "12", "14", "10", "fly"});
    EXPECT_EQ(parse_path(fly.out).head, "path (3,12)->(14,10) flying: 12 tiles, cost 22 (neutral placeholder costs)");
}

TEST(ScnPath, StartIsGoal) {
    // Start equal to goal is a one-tile route that costs nothing.
    const ToolRun r = run_tool("toskavel-scn", {vale(), "--path", "7", "7", "7", "7"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "path (7,7)->(7,7) land: 1 tiles, cost 0 (neutral placeholder costs)\n  7,7\n");
}

TEST(ScnPath, BadArguments) {
    const struct {
        std::vector<std::string> tail;
        const char* message;
    } usage_cases[] = {
        {{"0", "0", "5"}, ""},
        {{"0", "0", "5", "5", "land", "extra"}, ""},
        {{"0", "0", "5", "5", "walk"}, "toskavel-scn: unknown move type 'walk'\n"},
        {{"0", "0", "5", "5", ""}, "toskavel-scn: unknown move type ''\n"},
        // Coordinates are range-checked numbers, never a silent 0.
        {{"x", "0", "5", "5"}, ""},
        {{"0", "", "5", "5"}, ""},
        {{"0", "0", "5a", "5"}, ""},
        {{"0", "0", "-5", "5"}, ""},
        {{"0", "0", "+5", "5"}, ""},
        {{"0", "0", " 5", "5"}, ""},
        {{"0", "0", "5", "4294967296"}, ""},
    };
    for (const auto& c : usage_cases) {
        std::vector<std::string> args = {vale(), "--path"};
        args.insert(args.end(), c.tail.begin(), c.tail.end());
        const ToolRun r = run_tool("toskavel-scn", args);
        EXPECT_EQ(r.status, 2) << c.tail.size();
        EXPECT_EQ(r.out, "");
        // Only an unknown move type adds its own line before the usage; the other argument errors
        // give the usage alone.
        EXPECT_EQ(r.err, std::string(c.message) + kUsage);
    }
    // A goal off the map is the search's own refusal.
    for (const auto& goal : std::vector<std::vector<std::string>>{{"24", "0"}, {"0", "16"}, {"4294967295", "0"}}) {
        const ToolRun r = run_tool("toskavel-scn", {vale(), "--path", "0", "0", goal[0], goal[1]});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "toskavel-scn: path error: invalid data\n");
    }
    TempDir t;
    // In path mode a folder that does not exist fails to open with "I/O error" and exit status 1.
    const ToolRun missing = run_tool("toskavel-scn", {(t / "none").string(), "--path", "0", "0", "1", "1"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "toskavel-scn: cannot open '" + (t / "none").string() + "': I/O error\n");
}

// ---------------------------------------------------------------------------
// Preset check

TEST(ScnPreset, PrintsTheSettingsOfAPreset) {
    TempDir t;
    // Exercises lenient parsing: a comment line, a CRLF ending, "off" and "FALSE" as booleans, and
    // a key inside the [extras] table.
    write_file(t / "full.toml",
               "# launch preset\n"
               "resolution = [1280, 720]\r\n"
               "scaling = \"integer\"\n"
               "pause_when_hidden = off\n"
               "music = FALSE\n"
               "input = [\"Touch\", \"keyboard\", \"mouse\"]\n"
               "data = \"/games/v3\"\n"
               "overlay = \"/games/mods\"\n"
               "rules = \"Default.rul\"\n"
               "campaigns = \"Campaign\"\n"
               "controller = \"pad-two\"\n"
               "codepatch_fixes = off\n"
               "[extras]\n"
               "volume = 3\n");
    write_file(t / "empty.toml", "");
    const struct {
        const char* file;
        const char* out;
        const char* err;
    } cases[] = {
        {"full.toml",
         "campaigns=Campaign\ncodepatch_fixes=off\ncontroller=pad-two\ndata=/games/v3\ninput=touch,mouse,keyboard\n"
         "music=off\noverlay=/games/mods\npause_when_hidden=off\nresolution=1280x720\nrules=Default.rul\n"
         "scaling=integer\n",
         "toskavel-scn: warning: unknown preset key 'volume'\n"},
        {"empty.toml",
         "campaigns=\ncodepatch_fixes=on\ncontroller=claw-default\ndata=\ninput=\nmusic=on\noverlay=\n"
         "pause_when_hidden=on\nresolution=640x480\nrules=\nscaling=nearest\n",
         ""},
    };
    for (const auto& c : cases) {
        const ToolRun r = run_tool("toskavel-scn", {"--preset", (t / c.file).string()});
        EXPECT_EQ(r.status, 0) << c.file;
        EXPECT_EQ(r.out, c.out) << c.file;
        EXPECT_EQ(r.err, c.err) << c.file;
    }
}

TEST(ScnPreset, ErrorsAndWarnings) {
    TempDir t;
    write_file(t / "bad.toml", "resolution = [800, 600]\nmusic = true # loud\n");
    write_file(t / "dup.toml", "data = \"a\"\n\ndata = \"b\"\n");
    std::string many;
    // Eighteen unknown keys: the expected stderr names the first sixteen and then gives the count
    // of the other two.
    for (int i = 0; i < 18; ++i) many += "key" + std::to_string(i) + " = 1\n";
    write_file(t / "many.toml", many);
    std::filesystem::create_directory(t / "folder.toml");

    const ToolRun bad = run_tool("toskavel-scn", {"--preset", (t / "bad.toml").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "toskavel-scn: preset error at line 2: music: expected true/false/on/off\n");

    const ToolRun dup = run_tool("toskavel-scn", {"--preset", (t / "dup.toml").string()});
    EXPECT_EQ(dup.status, 1);
    EXPECT_EQ(dup.err, "toskavel-scn: preset error at line 3: duplicate key 'data'\n");

    const ToolRun lots = run_tool("toskavel-scn", {"--preset", (t / "many.toml").string()});
    EXPECT_EQ(lots.status, 0);
    std::string warnings;
    for (int i = 0; i < 16; ++i) warnings += "toskavel-scn: warning: unknown preset key 'key" + std::to_string(i) + "'\n";
    EXPECT_EQ(lots.err, warnings + "toskavel-scn: warning: 2 more unknown key(s)\n");

    // A missing file and a folder both give the same "cannot read preset" message and exit status
    // 1.
    for (const auto& name : {"missing.toml", "folder.toml"}) {
        const std::string path = (t / name).string();
        const ToolRun r = run_tool("toskavel-scn", {"--preset", path});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "toskavel-scn: cannot read preset '" + path + "'\n");
    }
}

// ---------------------------------------------------------------------------
// Turn loop options

TEST(ScnTurns, OptionErrorsGiveTheUsage) {
    // In turn mode, a bad --ai-sides or --ai-difficulty value adds its own message line before the
    // usage; every other error gives the usage alone with exit status 2.
    const std::string sides_needs = "toskavel-scn: --ai-sides needs a comma-separated side list (ids 1..7)\n";
    const std::string diff_needs = "toskavel-scn: --ai-difficulty needs a value 1..3\n";
    auto bad_list = [](const std::string& v) {
        return "toskavel-scn: --ai-sides: invalid side list '" + v + "' (ids 1..7)\n";
    };
    auto bad_diff = [](const std::string& v) {
        return "toskavel-scn: --ai-difficulty: expected integer 1..3, got '" + v + "'\n";
    };
    const struct {
        std::vector<std::string> tail;  // after DIR --turns
        std::string message;
    } cases[] = {
        {{}, ""},
        {{"x"}, ""},
        {{""}, ""},
        {{"5x"}, ""},
        {{" 5"}, ""},
        {{"2147483648"}, ""},
        {{"99999999999999999999"}, ""},
        {{"-99999999999999999999"}, ""},
        {{"--diplomacy"}, ""},
        {{"5", "--frobnicate"}, ""},
        {{"5", "extra"}, ""},
        {{"5", "--save", "f"}, ""},
        {{"5", "--load", "f"}, ""},
        {{"5", "--load", "f", "--save", "g"}, ""},
        {{"5", "--diplomacy", "--save"}, ""},
        {{"5", "--diplomacy", "--save", ""}, ""},
        {{"5", "--diplomacy", "--load", "--save", "f"}, ""},
        {{"5", "--preset"}, ""},
        {{"5", "--data"}, ""},
        {{"5", "--data", "d", "--rules"}, ""},
        {{"5", "--ai-sides"}, sides_needs},
        {{"5", "--ai-sides", ""}, sides_needs},
        {{"5", "--ai-sides", "--diplomacy"}, sides_needs},
        {{"5", "--ai-sides", "0,3"}, bad_list("0,3")},
        {{"5", "--ai-sides", "1,,2"}, bad_list("1,,2")},
        {{"5", "--ai-sides", "1,"}, bad_list("1,")},
        {{"5", "--ai-sides", ",1"}, bad_list(",1")},
        {{"5", "--ai-sides", "8"}, bad_list("8")},
        {{"5", "--ai-sides", "-1"}, bad_list("-1")},
        {{"5", "--ai-sides", "1, 2"}, bad_list("1, 2")},
        {{"5", "--ai-sides", "x"}, bad_list("x")},
        {{"5", "--ai-sides", "4294967297"}, bad_list("4294967297")},
        {{"5", "--ai-sides", "2", "--ai-sides", "9"}, bad_list("9")},
        {{"5", "--ai-difficulty"}, diff_needs},
        {{"5", "--ai-difficulty", ""}, diff_needs},
        {{"5", "--ai-difficulty", "4"}, bad_diff("4")},
        {{"5", "--ai-difficulty", "0"}, bad_diff("0")},
        {{"5", "--ai-difficulty", "x"}, bad_diff("x")},
        {{"5", "--ai-difficulty", "2.0"}, bad_diff("2.0")},
        {{"5", "--ai-difficulty", "-1"}, bad_diff("-1")},
        {{"5", "--ai-difficulty", "4294967298"}, bad_diff("4294967298")},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {vale(), "--turns"};
        args.insert(args.end(), c.tail.begin(), c.tail.end());
        const ToolRun r = run_tool("toskavel-scn", args);
        std::string shown;
        // Each argument is shown in brackets so that empty or space-padded arguments stay visible
        // in failure messages.
        for (const auto& a : c.tail) shown += "[" + a + "]";
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(r.err, c.message + kUsage) << shown;
    }
}
