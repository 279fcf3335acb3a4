// toskavel-scn, run as a program on the sample data root and on damaged
// inputs: statistics, paths, the preset check and the headless turn loop.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/frontend/frontend_session.h"
#include "lib/session/seats.h"
#include "tests/support/files.h"
#include "tests/support/save_bytes.h"
#include "lib/core/text.h"
#include "tests/sample/sample_scenario.h"
#include "tests/tools/hostile_files.h"
#include "tests/tools/tool_sample.h"

using namespace toskavel_test;

namespace {

// The exact text the tool prints on stderr for any usage error, after an optional one-line
// message; every usage case compares the whole of stderr to it, so a change to the tool's help
// text must be copied here or all of those cases fail.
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

// The fourteen file names in the order the statistics block lists them; stats_block pairs them
// with its status words by position, and the damaged-file cases find a file's slot by searching
// this table, so each case must name one of these entries.
const char* const kFileNames[14] = {"MAP.DAT",     "CITY.DAT",  "RUIN.DAT",    "SITE.DAT",   "TERRAIN.DAT",
                                    "TERRCOL.DAT", "ITEM.DAT",  "MISC.DAT",    "SIDES.DAT",  "SCENARIO.DAT",
                                    "AREA.DAT",    "WORLD.DAT", "STRAT_L.BMP", "STRAT_S.BMP"};

// The sample scenario's folder under the sample root, as a string; most runs pass it as DIR.
std::string vale() { return (sample() / "root" / kSampleScenarioDir).string(); }

// A copy of the sample scenario's files in a folder of its own, with one
// file replaced ("" as bytes: left out).
void write_scenario(const std::filesystem::path& dir, const std::string& replace = "",
                    const std::vector<uint8_t>* bytes = nullptr) {
    // Sample file names may come in any letter case, so each is upper-cased before it is compared
    // with the upper-case `replace`.
    for (const auto& [name, b] : sample_scenario().files) {
        std::string upper = name;
        // Each char goes through unsigned char first, because std::toupper is undefined for
        // negative values other than EOF, which bytes above 127 would give where char is signed.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The matching file is written under the sample's own spelling with the given bytes, or
        // skipped when `bytes` is null, so the folder never holds two spellings of one name.
        if (upper == replace) {
            if (bytes) write_file(dir / name, *bytes);
            continue;
        }
        // Every other file is copied unchanged, so a folder made with the defaults is a whole copy
        // of the sample.
        write_file(dir / name, b);
    }
}

// Returns the bytes of the sample file whose upper-cased name matches; with no match it records a
// non-fatal failure and returns an empty vector, so the caller carries on with no bytes.
std::vector<uint8_t> sample_file(const std::string& upper_name) {
    for (const auto& [name, b] : sample_scenario().files) {
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper == upper_name) return b;
    }
    ADD_FAILURE() << upper_name;
    return {};
}

// The statistics block of a folder, from the sample scenario's contents, the
// status word of each file and whether the folder fails the check.
std::string stats_block(const std::string& folder, const std::vector<std::string>& words, const std::string& cities,
                        const std::string& ruins, const std::string& sites, const std::string& sides, bool fails) {
    // The sample is rebuilt on each call; only its map size is read here, while the counts come in
    // as ready text from the caller.
    const SampleScenario s = sample_scenario();
    // The row stride is the smallest power of two not below the map width: for width 24 it goes 1,
    // 2, 4, 8, 16, 32 and stops at 32, the value in the expected line.
    uint32_t stride = 1;
    while (stride < s.map.width()) stride *= 2;
    // 200 bytes hold the longest line formatted below; snprintf truncates rather than overruns if
    // one were longer.
    char line[200];
    std::string out = folder + ":\n";
    // For the 24 x 16 sample this gives "24 x 16 tiles (rowStride 32, 384 in-map tiles)", the
    // in-map count being width times height.
    std::snprintf(line, sizeof line, "  map            %u x %u tiles (rowStride %u, %u in-map tiles)\n",
                  unsigned{s.map.width()}, unsigned{s.map.height()}, stride,
                  unsigned{s.map.width()} * unsigned{s.map.height()});
    out += line;
    out += "  cities         " + cities + "\n";
    out += "  ruins          " + ruins + "\n";
    out += "  sites          " + sites + "\n";
    out += "  sides (active) " + sides + "\n";
    out += "  files:\n";
    // One row per file: the name left-aligned in 13 columns, then its status word; `words` must
    // have 14 entries in kFileNames order.
    for (int i = 0; i < 14; ++i) {
        std::snprintf(line, sizeof line, "    %-13s %s\n", kFileNames[i], words[i].c_str());
        out += line;
    }
    // The block ends with "MISMATCH" when the folder fails the check and "counts match" otherwise.
    return out + "  validation: " + (fails ? "MISMATCH" : "counts match") + "\n";
}

// A count as decimal text; callers keep the text so that a damaged file's "(NAME reason)" can take
// the place of a number.
std::string sample_counts(size_t n) { return std::to_string(n); }

// Counts the active flags over side slots 0 to 7 of the sample; the sample has four, on sides 1 to
// 4.
int active_sides() {
    int n = 0;
    const SampleScenario s = sample_scenario();
    for (size_t i = 0; i < 8; ++i) n += s.sides[i].active ? 1 : 0;
    return n;
}

// The block an undamaged copy must print: all 14 files "ok", the sample's own counts, and no
// mismatch.
std::string vale_stats(const std::string& folder) {
    const SampleScenario s = sample_scenario();
    return stats_block(folder, std::vector<std::string>(14, "ok"), sample_counts(s.cities.size()),
                       sample_counts(s.ruins.size()), sample_counts(s.sites.size()), std::to_string(active_sides()),
                       false);
}

}  // namespace

// ---------------------------------------------------------------------------
// Mode selection and usage

TEST(ScnTool, WithoutArgumentsPrintsTheUsage) {
    // With no arguments at all the tool exits 2, prints nothing on stdout and only the usage on
    // stderr.
    const ToolRun r = run_tool("toskavel-scn", {});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kUsage);
}

TEST(ScnTool, PresetModeNeedsExactlyOneFile) {
    // --preset with no file, or with two, is a usage error exactly like no arguments: status 2,
    // empty stdout, bare usage.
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
    // Statistics mode on one intact folder: status 0 and nothing on stderr.
    const ToolRun r = run_tool("toskavel-scn", {vale()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The whole block must match the one built from the sample's data; the hand-written check
    // below pins the first lines to literal numbers so the two ways cannot drift together.
    EXPECT_EQ(r.out, vale_stats(vale()));
    // By hand, the first lines: 24 x 16 tiles, stride 32, six cities, two
    // ruins, two sites, sides 1..4 active.
    EXPECT_EQ(r.out.substr(0, r.out.find("  files:")),
              vale() +
                  ":\n  map            24 x 16 tiles (rowStride 32, 384 in-map tiles)\n"
                  "  cities         6\n  ruins          2\n  sites          2\n  sides (active) 4\n");
}

// Each case damages or removes one file and expects its status word in its row; a file too short
// or too long fails validation with status 1, while a missing file only reads "absent" and leaves
// the status at 0.
TEST(ScnStats, DamagedFilesAreNamedAndFailValidation) {
    // CITY.DAT one byte short is reported as "truncated input".
    std::vector<uint8_t> short_city = sample_file("CITY.DAT");
    short_city.pop_back();
    // SIDES.DAT with one extra zero byte is reported as "invalid data", not as truncated.
    std::vector<uint8_t> long_sides = sample_file("SIDES.DAT");
    long_sides.push_back(0);
    // A bitmap of 53 'B' bytes stands for a STRAT_S.BMP too short to read, and gives "truncated
    // input" like the short city file.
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
        // A file that is not there is no fault of the folder.
        {"TERRCOL.DAT", nullptr, "absent", false},
        {"STRAT_L.BMP", nullptr, "absent", false},
    };
    // Built once and shared by the cases for the expected counts.
    const SampleScenario s = sample_scenario();
    // Each case gets its own temporary folder, so no damage carries over into the next case.
    for (const auto& c : cases) {
        TempDir t;
        write_scenario(t.path(), c.file, c.bytes);
        std::vector<std::string> words(14, "ok");
        // The search starts at slot 0 and stops at the damaged file's slot; only that slot's word
        // changes from "ok".
        int index = 0;
        while (kFileNames[index] != c.file) ++index;
        words[index] = c.word;
        std::string cities = sample_counts(s.cities.size()), ruins = sample_counts(s.ruins.size());
        std::string sides = std::to_string(active_sides());
        // A count read from a damaged or absent file is shown as the file name and its status in
        // parentheses; no case touches SITE.DAT, so the sites count is always the sample's.
        if (c.file == "CITY.DAT") cities = "(CITY.DAT " + c.word + ")";
        if (c.file == "RUIN.DAT") ruins = "(RUIN.DAT " + c.word + ")";
        if (c.file == "SIDES.DAT") sides = "(SIDES.DAT " + c.word + ")";
        const ToolRun r = run_tool("toskavel-scn", {t.str()});
        // Status 1 only for the cases that fail validation; stderr stays empty either way, since
        // every finding goes into the block.
        EXPECT_EQ(r.status, c.fails ? 1 : 0) << c.file;
        EXPECT_EQ(r.err, "") << c.file;
        EXPECT_EQ(r.out, stats_block(t.str(), words, cities, ruins, sample_counts(s.sites.size()), sides, c.fails))
            << c.file;
    }
}

// A city file the reader cannot use is listed with what the engine says of
// it, and fails the check: one it skips (a pipe, a folder, a link that
// loops, a device), one above its format's size, one it may not read.
TEST(ScnStats, AnUnusableFileIsListedWithTheEnginesReason) {
    namespace fs = std::filesystem;
    // The sample's own spelling of CITY.DAT is looked up so the hostile file takes exactly that
    // name, which the expected block and the tool then see.
    std::string city_name;
    for (const auto& [name, b] : sample_scenario().files)
        if (toskavel_text::equal_fold(name, "CITY.DAT")) city_name = name;
    ASSERT_FALSE(city_name.empty());
    // hostile_files supplies cases that each make one kind of unusable file with the reason the
    // engine gives; two more cases are added here.
    std::vector<HostileInput> cases = hostile_files();
    cases.push_back({"a file of 100 MB",
                     [](const fs::path& p) {
                         // An empty file grown by resize_file to 100 << 20 = 104857600 bytes,
                         // without writing that much data; the expected reason quotes both that
                         // size and the limit the engine reports.
                         write_file(p, "");
                         fs::resize_file(p, uint64_t{100} << 20);
                     },
                     "too large: 104857600 bytes, at most 13631282"});
    // Intact city bytes with every permission bit removed, so only the permission check can refuse
    // them.
    cases.push_back({"a file it may not read",
                     [](const fs::path& p) {
                         write_file(p, sample_file("CITY.DAT"));
                         fs::permissions(p, fs::perms::none);
                     },
                     "Permission denied"});
    const SampleScenario s = sample_scenario();
    for (const HostileInput& h : cases) {
        SCOPED_TRACE(h.what);
        TempDir t;
        // The scenario sits one folder below the temporary one, so that the temporary folder's
        // permissions can be widened without touching the scenario.
        const fs::path dir = t / "scn";
        // CITY.DAT is left out here so that h.make creates it below as the case's hostile file.
        write_scenario(dir, "CITY.DAT", nullptr);
        h.make(dir / city_name);
        // Adds read and search rights for other users on the temporary folder, which a run as
        // another user needs to reach the scenario below it.
        fs::permissions(t.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
        std::vector<std::string> words(14, "ok");
        // Slot 1 of kFileNames is CITY.DAT.
        words[1] = h.why;
        const std::string expected =
            stats_block(dir.string(), words, std::string("(CITY.DAT ") + h.why + ")", sample_counts(s.ruins.size()),
                        sample_counts(s.sites.size()), std::to_string(active_sides()), true);
        // Only a user whom permissions bind is refused: as root the tool
        // runs as another user, or that case is skipped.
        const bool closed = std::string(h.why) == "Permission denied";
        UnprivilegedRun u;
        if (closed) {
            // When no unprivileged run is possible GTEST_SKIP ends the whole test; the permission
            // case is the last one added, so every other case has already run by then.
            u = run_tool_unprivileged("toskavel-scn", {dir.string()}, t.path());
            if (!u.ran) GTEST_SKIP() << u.why;
        } else {
            // The other hostile cases run under kToolLimit, as every hostile case in this file
            // does.
            u.run = run_tool_within("toskavel-scn", {dir.string()}, kToolLimit);
        }
        EXPECT_EQ(u.run.status, 1);
        EXPECT_EQ(u.run.err, "");
        EXPECT_EQ(u.run.out, expected);
    }
}

// A bad folder, either missing or lacking MAP.DAT, is given both before and after a good one; the
// good block is printed in both orders, the bad one goes to stderr, and the status is 1.
TEST(ScnStats, TwoFoldersOneBadReportsBothAndFails) {
    TempDir t;
    const std::string missing = (t / "nowhere").string();
    TempDir no_map;
    write_scenario(no_map.path(), "MAP.DAT", nullptr);
    for (const auto& bad : {missing, no_map.str()}) {
        for (const bool bad_first : {false, true}) {
            const std::vector<std::string> args =
                bad_first ? std::vector<std::string>{bad, vale()} : std::vector<std::string>{vale(), bad};
            const ToolRun r = run_tool("toskavel-scn", args);
            EXPECT_EQ(r.status, 1) << bad;
            EXPECT_EQ(r.out, vale_stats(vale()));
            // A folder that is missing gives the system's text alone; a folder without a map names
            // the map file's path before that text.
            const std::string why =
                bad == missing ? "No such file or directory" : "'" + bad + "/MAP.DAT': No such file or directory";
            EXPECT_EQ(r.err, "toskavel-scn: cannot open '" + bad + "': " + why + "\n");
        }
    }
    // Two good folders, even the same one twice, print one block each and succeed.
    const ToolRun both = run_tool("toskavel-scn", {vale(), vale()});
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.out, vale_stats(vale()) + vale_stats(vale()));
}

// ---------------------------------------------------------------------------
// Paths

namespace {

// The first output line of path mode and the tile coordinates listed after it, in path order.
struct PrintedPath {
    std::string head;
    std::vector<std::pair<uint32_t, uint32_t>> nodes;
};

// The head is the text up to the first newline; every later line must read "  x,y".
PrintedPath parse_path(const std::string& out) {
    PrintedPath p;
    size_t at = out.find('\n');
    p.head = out.substr(0, at);
    // The loop stops when no newline is left or the newline is the last character, so the output's
    // final newline adds no empty node.
    while (at != std::string::npos && at + 1 < out.size()) {
        const size_t next = out.find('\n', at + 1);
        unsigned x = 0, y = 0;
        // For a last line without a newline, `next` is npos and substr takes the rest of the text.
        const std::string line = out.substr(at + 1, next - at - 1);
        // A line that does not yield two numbers fails the test but is still added, as 0,0.
        EXPECT_EQ(std::sscanf(line.c_str(), "  %u,%u", &x, &y), 2) << line;
        p.nodes.emplace_back(x, y);
        at = next;
    }
    return p;
}

// Entering cost of a tile of the sample map with the neutral costs: 1 on a
// road for land and naval moves, 2 everywhere else.
uint32_t neutral_cost(uint32_t x, uint32_t y, bool flying) {
    SampleScenario s = sample_scenario();
    const bool road = (s.map.cell(x, y)[9] & 15) != 0;
    // Flying pays 2 on every tile, so a flying path costs twice its step count.
    return road && !flying ? 1 : 2;
}

}  // namespace

TEST(ScnPath, CarrowbyToDunmereFollowsTheRoadOverTheBridge) {
    // Carrowby at (3,12) to Dunmere at (14,10) by land.
    const ToolRun r = run_tool("toskavel-scn", {vale(), "--path", "3", "12", "14", "10"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Eleven steps east at least; the road on row 11 holds nine of them at
    // 1, the step off Carrowby and the step onto Dunmere cost 2: 13.
    const PrintedPath p = parse_path(r.out);
    // Twelve tiles are eleven steps; the start tile is never charged, only each tile entered.
    EXPECT_EQ(p.head, "path (3,12)->(14,10) land: 12 tiles, cost 13 (neutral placeholder costs)");
    ASSERT_EQ(p.nodes.size(), 12u);
    EXPECT_EQ(p.nodes.front(), std::make_pair(3u, 12u));
    EXPECT_EQ(p.nodes.back(), std::make_pair(14u, 10u));
    uint32_t sum = 0;
    // Each step moves at most one tile in x and in y, so diagonal steps count; the differences are
    // taken larger minus smaller because the coordinates are unsigned.
    for (size_t i = 1; i < p.nodes.size(); ++i) {
        const auto [x0, y0] = p.nodes[i - 1];
        const auto [x1, y1] = p.nodes[i];
        EXPECT_LE(std::max(x0 > x1 ? x0 - x1 : x1 - x0, y0 > y1 ? y0 - y1 : y1 - y0), 1u) << i;
        // The cost is recomputed from the map for each tile after the first and must equal the
        // printed 13, which ties the head line to the listed tiles.
        sum += neutral_cost(x1, y1, false);
    }
    EXPECT_EQ(sum, 13u);
    // The path must pass (9,11), on the road of row 11.
    EXPECT_NE(std::find(p.nodes.begin(), p.nodes.end(), std::make_pair(9u, 11u)), p.nodes.end());
}

TEST(ScnPath, MoveTypeWords) {
    // Five diagonal steps at 2 each whatever the type; only one path has
    // five steps.
    const struct {
        std::vector<std::string> type;
        const char* word;
    } cases[] = {
        {{}, "land"},        {{"land"}, "land"},     {{"naval"}, "naval"},
        {{"swim"}, "naval"}, {{"flying"}, "flying"}, {{"fly"}, "flying"},
    };
    for (const auto& c : cases) {
        // From (0,0) to (5,5) is five diagonal steps whatever the move type, so every case expects
        // six tiles and cost 5 x 2 = 10.
        std::vector<std::string> args = {vale(), "--path", "0", "0", "5", "5"};
        // An empty type list appends nothing and must default to "land".
        args.insert(args.end(), c.type.begin(), c.type.end());
        const ToolRun r = run_tool("toskavel-scn", args);
        EXPECT_EQ(r.status, 0) << c.word;
        EXPECT_EQ(r.out,
                  std::string("path (0,0)->(5,5) ") + c.word +
                      ": 6 tiles, cost 10 (neutral placeholder costs)\n  0,0\n  1,1\n  2,2\n  3,3\n  4,4\n  5,5\n");
    }
    // Flying takes no road bonus: Carrowby to Dunmere is eleven steps at 2.
    const ToolRun fly = run_tool("toskavel-scn", {vale(), "--path", "3", "12", "14", "10", "fly"});
    // Eleven steps at 2 each give 22, against 13 for land on the same route.
    EXPECT_EQ(parse_path(fly.out).head, "path (3,12)->(14,10) flying: 12 tiles, cost 22 (neutral placeholder costs)");
}

TEST(ScnPath, StartIsGoal) {
    // Start equal to goal is a path of one tile and cost 0.
    const ToolRun r = run_tool("toskavel-scn", {vale(), "--path", "7", "7", "7", "7"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "path (7,7)->(7,7) land: 1 tiles, cost 0 (neutral placeholder costs)\n  7,7\n");
}

// Malformed arguments give status 2 and the usage; a well-formed goal off the map gets past
// parsing and is refused by the search with status 1.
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
    // The first two cases have one coordinate too few and one argument too many; bad move types
    // add a message before the usage, and bad numbers add none.
    for (const auto& c : usage_cases) {
        std::vector<std::string> args = {vale(), "--path"};
        args.insert(args.end(), c.tail.begin(), c.tail.end());
        const ToolRun r = run_tool("toskavel-scn", args);
        EXPECT_EQ(r.status, 2) << c.tail.size();
        EXPECT_EQ(r.out, "");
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
    // A missing folder in path mode is an open failure with status 1, not a usage error.
    const ToolRun missing = run_tool("toskavel-scn", {(t / "none").string(), "--path", "0", "0", "1", "1"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "toskavel-scn: cannot open '" + (t / "none").string() + "': No such file or directory\n");
}

// ---------------------------------------------------------------------------
// Preset check

TEST(ScnPreset, PrintsTheSettingsOfAPreset) {
    TempDir t;
    // The file mixes a comment line, a CRLF line ending, "off" and "FALSE" as booleans, input
    // classes in mixed case and an unknown key under a table.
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
    // An empty preset prints every setting at its default: fixes and music on, resolution 640x480,
    // nearest scaling, controller claw-default, empty paths.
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
    // The settings print one per line in alphabetical key order; input comes out lower-cased as
    // touch,mouse,keyboard whatever order the file gives, and the unknown key only warns, with
    // status 0.
    for (const auto& c : cases) {
        const ToolRun r = run_tool("toskavel-scn", {"--preset", (t / c.file).string()});
        EXPECT_EQ(r.status, 0) << c.file;
        EXPECT_EQ(r.out, c.out) << c.file;
        EXPECT_EQ(r.err, c.err) << c.file;
    }
}

// The values of a preset are quoted back with the bytes a terminal acts on
// escaped, as the engine shows them; UTF-8 text stays readable.
TEST(ScnPreset, ValuesAreShownEscaped) {
    TempDir t;
    // Values holding an escape sequence, a title sequence ended by BEL, the byte 0x9b both inside
    // a UTF-8 pair and on its own, valid UTF-8 letters and a carriage return.
    write_file(t / "p.toml",
               "data = \"/tmp/\x1b[31mRED\"\n"
               "controller = \"pad\x1b]0;title\x07\"\n"
               "overlay = \"o\xc2\x9b"
               "1m\x9b\"\n"
               "rules = \"R\xc3\xa8gles \xe2\x82\xac.rul\"\n"
               "campaigns = \"c\rd\"\n");
    const ToolRun r = run_tool("toskavel-scn", {"--preset", (t / "p.toml").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Control bytes print as "\x" escapes or "\r", and both bytes of the c2 9b pair are escaped
    // along with the lone 9b; the accented letter and the euro sign pass through unchanged.
    EXPECT_EQ(r.out,
              "campaigns=c\\rd\ncodepatch_fixes=on\ncontroller=pad\\x1b]0;title\\x07\ndata=/tmp/\\x1b[31mRED\n"
              "input=\nmusic=on\noverlay=o\\xc2\\x9b"
              "1m\\x9b\npause_when_hidden=on\nresolution=640x480\n"
              "rules=R\xc3\xa8gles \xe2\x82\xac.rul\nscaling=nearest\n");
    // An input class that is not known is an error, status 1, and the rejected value is quoted
    // escaped too.
    write_file(t / "class.toml", "input = [\"\x1b[2J\"]\n");
    const ToolRun bad = run_tool("toskavel-scn", {"--preset", (t / "class.toml").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "toskavel-scn: preset error at line 1: input: unknown class '\\x1b[2J'\n");
}

TEST(ScnPreset, ErrorsAndWarnings) {
    TempDir t;
    write_file(t / "bad.toml", "resolution = [800, 600]\nmusic = true # loud\n");
    write_file(t / "dup.toml", "data = \"a\"\n\ndata = \"b\"\n");
    std::string many;
    // Eighteen unknown keys: the first sixteen are warned by name, and the remaining two are only
    // counted in one closing warning; the run still succeeds.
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
    for (int i = 0; i < 16; ++i)
        warnings += "toskavel-scn: warning: unknown preset key 'key" + std::to_string(i) + "'\n";
    EXPECT_EQ(lots.err, warnings + "toskavel-scn: warning: 2 more unknown key(s)\n");

    const ToolRun missing = run_tool("toskavel-scn", {"--preset", (t / "missing.toml").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "toskavel-scn: cannot read preset '" + (t / "missing.toml").string() + "': No such file or directory\n");
    // Each hostile file passed as a preset is refused with the reason hostile_files gives, status
    // 1 and nothing on stdout.
    for (const HostileInput& h : hostile_files()) {
        SCOPED_TRACE(h.what);
        // Each case's file is named after its description, inside the same temporary folder.
        const std::string path = (t / h.what).string();
        h.make(path);
        const ToolRun r = run_tool_within("toskavel-scn", {"--preset", path}, kToolLimit);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "toskavel-scn: cannot read preset '" + path + "': " + h.why + "\n");
    }
}

// ---------------------------------------------------------------------------
// Turn loop options

TEST(ScnTurns, OptionErrorsGiveTheUsage) {
    // A missing value and an invalid value give different messages; a following option word such
    // as --diplomacy counts as a missing side list, not an invalid one.
    const std::string sides_needs = "toskavel-scn: --ai-sides needs a comma-separated side list (ids 1..7)\n";
    const std::string diff_needs = "toskavel-scn: --ai-difficulty needs a value 1..3\n";
    auto bad_list = [](const std::string& v) {
        return "toskavel-scn: --ai-sides: invalid side list '" + v + "' (ids 1..7)\n";
    };
    auto bad_diff = [](const std::string& v) {
        return "toskavel-scn: --ai-difficulty: expected integer 1..3, got '" + v + "'\n";
    };
    // Turn counts that are not plain numbers, including a leading space, 2147483648 and
    // twenty-digit values, are usage errors, as are --save or --load without --diplomacy and any
    // option lacking its value; a second --ai-sides is checked too.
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
    // Each case must exit 2 with an empty stdout and its message, if any, followed by the usage.
    for (const auto& c : cases) {
        std::vector<std::string> args = {vale(), "--turns"};
        args.insert(args.end(), c.tail.begin(), c.tail.end());
        const ToolRun r = run_tool("toskavel-scn", args);
        std::string shown;
        // Each argument is wrapped in brackets, so an empty or space-led argument is visible in a
        // failure message.
        for (const auto& a : c.tail) shown += "[" + a + "]";
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(r.err, c.message + kUsage) << shown;
    }
}

// ---------------------------------------------------------------------------
// Turn loop

namespace {

// Splits text at newlines with no empty entry for a final newline; a last line without one is
// kept, and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t nl = text.find('\n', at);
        out.push_back(text.substr(at, nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return out;
}

// The first line of the turn loop's output, or the second when --data adds the catalogue line;
// `ai` adds the clause printed when any side is computer-played.
std::string heading(int turns, bool ai) {
    return vale() + ": headless simulation, " + std::to_string(turns) + " side-turns (neutral placeholder production" +
           (ai ? ", AI sides play themselves" : "") + ")";
}

// The round lines of the sample scenario when every turn only ends: sides 1
// to 4 each own one city and nothing is being built, so a side's treasury
// is the starting 100 plus its city's income once per turn of its own. With
// the city fix (on by default) a city below level 4 yields income x level / 2.
std::vector<std::string> end_turn_only_lines(int side_turns, bool city_fix, bool diplomacy) {
    // Only the owners 1 to 4 are read afterwards, since the sample's four active sides each hold
    // one city.
    const SampleScenario s = sample_scenario();
    int income[8] = {};
    int cities[8] = {};
    for (const auto& c : s.cities) {
        // Under the fix, a level 3 city with income 20 yields 20 x 3 / 2 = 30; the division is
        // integral, so level 1 with income 15 yields 7.
        income[c.owner] += city_fix && c.level < 4 ? c.income * c.level / 2 : c.income;
        ++cities[c.owner];
    }
    std::vector<std::string> out;
    // Slot 0 is unused; sides 1 to 4 start with 100.
    int treasury[8] = {0, 100, 100, 100, 100};
    // Side-turn k belongs to side 1 + k % 4 in round 1 + k / 4: k = 5 is round 2, side 2, and k =
    // 12 is round 4, side 1.
    for (int k = 0; k < side_turns; ++k) {
        const int side = 1 + k % 4;
        treasury[side] += income[side];
        // Stacks stay 0 since nothing is built, and ", wars 0" is added only under --diplomacy.
        out.push_back("  round " + std::to_string(1 + k / 4) + " side " + std::to_string(side) + ": treasury " +
                      std::to_string(treasury[side]) + ", cities " + std::to_string(cities[side]) + ", stacks 0" +
                      (diplomacy ? ", wars 0" : ""));
    }
    return out;
}

// Each line followed by a newline, the form in which they appear on stdout.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// DIR and --turns, then the given tail.
std::vector<std::string> turn_args(const std::vector<std::string>& tail) {
    std::vector<std::string> args = {vale(), "--turns"};
    args.insert(args.end(), tail.begin(), tail.end());
    return args;
}

// Every computer side, diplomacy and the sample root's catalogue.
std::vector<std::string> full_args(int turns, const std::vector<std::string>& more = {}) {
    // Four computer sides, diplomacy, the sample data root and its Default.rul: the setup whose
    // first output line is the catalogue line.
    std::vector<std::string> args = turn_args({std::to_string(turns), "--ai-sides", "1,2,3,4", "--diplomacy", "--data",
                                               (sample() / "root").string(), "--rules", "Default.rul"});
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Lower-cased through unsigned char, for the same reason as the upper-casing at the top of this
// file.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The catalogue line of the sample root: the record files in its "Army",
// "Hero", "Spell" and "Items" folders (any letter case, sub-folders
// included), less "army/Broken.arm", which is one byte short of an army
// record and so refused.
std::string data_line(const std::string& rules) {
    // Counts the sample root's record files as the tool is expected to, so the expected line
    // follows the sample's contents rather than fixed numbers.
    size_t arm = 0, her = 0, spl = 0, itm = 0;
    const std::filesystem::path root = sample() / "root";
    // The walk covers sub-folders; a file counts under the first component of its path relative to
    // the root, in any letter case.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = lower(std::filesystem::relative(e.path(), root).generic_string());
        const std::string top = rel.substr(0, rel.find('/'));
        const std::string ext = lower(e.path().extension().string());
        // Each comparison adds 1 or 0; the one-byte-short army record is left out because the tool
        // refuses it.
        arm += top == "army" && ext == ".arm" && rel != "army/broken.arm";
        her += top == "hero" && ext == ".her";
        spl += top == "spell" && ext == ".spl";
        itm += top == "items" && ext == ".itm";
    }
    // The rules word is "loaded" when the rules file was read and "placeholder" otherwise.
    return "  data: " + std::to_string(arm) + " ARM, " + std::to_string(her) + " HER, " + std::to_string(spl) +
           " SPL, " + std::to_string(itm) + " ITM, rules " + rules;
}

}  // namespace

// Ending turns only pays each side its income per own turn; the cases vary the turn count,
// diplomacy and whether the city fix is on.
TEST(ScnTurns, EndTurnOnlyPaysEachSideItsIncome) {
    TempDir t;
    // Two presets that only turn the city fix off or on.
    write_file(t / "off.toml", "codepatch_fixes = off\n");
    write_file(t / "on.toml", "codepatch_fixes = on\n");
    const struct {
        std::vector<std::string> tail;
        int turns;
        bool city_fix;
        bool diplomacy;
    } cases[] = {
        {{"9"}, 9, true, false},
        {{"9", "--diplomacy"}, 9, true, true},
        {{"9", "--preset", (t / "on.toml").string()}, 9, true, false},
        {{"9", "--preset", (t / "off.toml").string()}, 9, false, false},
        {{"13", "--diplomacy", "--preset", (t / "off.toml").string()}, 13, false, true},
        {{"+5", "--preset", (t / "off.toml").string(), "--preset", (t / "on.toml").string()}, 5, true, false},
        {{"1"}, 1, true, false},
    };
    // A leading "+" is accepted in the turn count, and of two presets the later one wins, so "+5"
    // with off then on runs five turns with the fix on.
    for (const auto& c : cases) {
        const ToolRun r = run_tool("toskavel-scn", turn_args(c.tail));
        EXPECT_EQ(r.status, 0) << c.turns;
        EXPECT_EQ(r.err, "");
        // The whole output is the heading, one line per side-turn and the closing "no winner"
        // line.
        EXPECT_EQ(r.out, heading(c.turns, false) + "\n" +
                             joined(end_turn_only_lines(c.turns, c.city_fix, c.diplomacy)) + "  no winner after " +
                             std::to_string(c.turns) + " side-turns\n")
            << c.turns;
    }
}

// The sample's Crag is a game of two sides, 1 and 5, each with a city from
// the start: Aldmoor (level 3, income 20, so 20 x 3 / 2 = 30 a turn under
// the city fix) for side 1 and Brenn (level 2, income 15: 15 a turn) for
// side 5. Ending turns only, both live on, side 5 plays after side 1 in
// every round, and nobody wins.
TEST(ScnTurns, CragIsAGameOfTwoSidesThatBothPlay) {
    // Sides 2 to 4 are not in this game, so side 5 plays right after side 1 and the round advances
    // only after side 5: 100 + 30 = 130, then 160; 100 + 15 = 115, then 130.
    const std::string crag = (sample() / "root" / "Scenario" / "Crag").string();
    const ToolRun r = run_tool("toskavel-scn", {crag, "--turns", "4", "--diplomacy"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, crag +
                         ": headless simulation, 4 side-turns (neutral placeholder production)\n"
                         "  round 1 side 1: treasury 130, cities 1, stacks 0, wars 0\n"
                         "  round 1 side 5: treasury 115, cities 1, stacks 0, wars 0\n"
                         "  round 2 side 1: treasury 160, cities 1, stacks 0, wars 0\n"
                         "  round 2 side 5: treasury 130, cities 1, stacks 0, wars 0\n"
                         "  no winner after 4 side-turns\n");
}

// Negative counts, zero and the smallest 64-bit value are all accepted and run no turn, printing
// just the heading and the closing line.
TEST(ScnTurns, NegativeTurnCountRunsNoTurn) {
    for (const auto& tail : std::vector<std::vector<std::string>>{
             {"-3"}, {"0"}, {"-3", "--diplomacy"}, {"-9223372036854775808", "--ai-sides", "1"}}) {
        // Only the last tail, the one with --ai-sides 1, has more than two arguments, so only it
        // expects the AI clause.
        const bool ai = tail.size() > 2;
        const ToolRun r = run_tool("toskavel-scn", turn_args(tail));
        EXPECT_EQ(r.status, 0) << tail[0];
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, heading(0, ai) + "\n  no winner after 0 side-turns\n") << tail[0];
    }
}

TEST(ScnTurns, ComputerSidesArePlayedByTheOpponent) {
    // Sides 1 and 3 are computer-played; sides 2 and 4 only end their turns.
    const ToolRun r = run_tool("toskavel-scn", turn_args({"12", "--ai-sides", "1,3"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    // Heading, twelve round lines and the closing line.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], heading(12, true));
    for (int k = 0; k < 12; ++k) {
        const std::string& l = lines[1 + k];
        int round = 0, side = 0, gold = 0, cities = 0, stacks = 0, sum = 0, a[5] = {};
        int used = 0;
        // %n records how many characters were consumed, so the rest of the line can be checked on
        // its own; it does not count toward sscanf's result, hence at least 5.
        ASSERT_GE(std::sscanf(l.c_str(), "  round %d side %d: treasury %d, cities %d, stacks %d%n", &round, &side,
                              &gold, &cities, &stacks, &used),
                  5)
            << l;
        EXPECT_EQ(round, 1 + k / 4) << l;
        EXPECT_EQ(side, 1 + k % 4) << l;
        const std::string rest = l.substr(static_cast<size_t>(used));
        // A computer side's line carries the action total and five counts that must add up to it,
        // with nothing after; a side that only ends its turn has nothing after its stacks.
        if (side == 1 || side == 3) {
            ASSERT_EQ(
                std::sscanf(rest.c_str(), ", ai_actions %d (prod %d, moved %d, captured %d, blocked %d, attacks %d)%n",
                            &sum, &a[0], &a[1], &a[2], &a[3], &a[4], &used),
                6)
                << l;
            EXPECT_EQ(rest.substr(static_cast<size_t>(used)), "") << l;
            EXPECT_EQ(sum, a[0] + a[1] + a[2] + a[3] + a[4]) << l;
            // The first turn of a computer side starts production in its
            // idle city; it has no stack to move yet.
            if (round == 1) {
                EXPECT_EQ(rest, ", ai_actions 1 (prod 1, moved 0, captured 0, blocked 0, attacks 0)");
            }
        } else {
            EXPECT_EQ(rest, "") << l;
        }
    }
    EXPECT_EQ(lines[13], "  no winner after 12 side-turns");

    // A later --ai-sides replaces an earlier one; difficulty 1 is the default.
    for (const auto& tail : std::vector<std::vector<std::string>>{
             {"12", "--ai-sides", "2,4", "--ai-sides", "1,3"},
             {"12", "--ai-sides", "1,3", "--ai-difficulty", "1"},
             {"12", "--ai-difficulty", "3", "--ai-sides", "3,1", "--ai-difficulty", "1"}}) {
        const ToolRun again = run_tool("toskavel-scn", turn_args(tail));
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.out, r.out) << tail[2] << tail[3];
    }
}

TEST(ScnTurns, SameArgumentsSameOutput) {
    // Two runs with the same arguments must print the same, which the save and resume tests rely
    // on.
    const ToolRun first = run_tool("toskavel-scn", full_args(200));
    const ToolRun second = run_tool("toskavel-scn", full_args(200));
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.out, second.out);
    const std::vector<std::string> lines = lines_of(first.out);
    ASSERT_GE(lines.size(), 3u);
    // With --data the catalogue line comes before the heading.
    EXPECT_EQ(lines[0], data_line("loaded"));
    EXPECT_EQ(lines[1], heading(200, true));
    const std::vector<std::string> rounds = round_lines(first.out);
    const std::string& last = lines.back();
    // A winner may end the game before 200 side-turns, so fewer round lines are allowed then;
    // without a winner there are exactly 200.
    if (last.rfind("  winner: side ", 0) == 0) {
        EXPECT_LE(rounds.size(), 200u);
    } else {
        EXPECT_EQ(last, "  no winner after 200 side-turns");
        EXPECT_EQ(rounds.size(), 200u);
    }
    // With every side computer-played and diplomacy on, every round line carries both the AI part
    // and the wars part.
    for (const auto& l : rounds) EXPECT_NE(l.find(", ai_actions "), std::string::npos) << l;
    for (const auto& l : rounds) EXPECT_NE(l.find(", wars "), std::string::npos) << l;
}

TEST(ScnTurns, DataRootAndRules) {
    // The rules file is found in any letter case; a missing one warns and falls back to the
    // placeholder rules with status 0, while no --rules at all gives the placeholder without a
    // warning.
    const std::string root = (sample() / "root").string();
    const struct {
        std::vector<std::string> more;
        std::string first;
    } cases[] = {
        {{"--data", root, "--rules", "Default.rul"}, data_line("loaded")},
        {{"--data", root, "--rules", "DEFAULT.RUL"}, data_line("loaded")},
        {{"--data", root, "--rules", "Missing.rul"}, data_line("placeholder")},
        {{"--data", root}, data_line("placeholder")},
    };
    const auto rules_warning = [](const std::string& rules, const std::string& why) {
        return "toskavel-scn: --rules: cannot read or parse '" + rules + "': " + why +
               "; using the placeholder rules\n";
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = turn_args({"4", "--ai-sides", "1"});
        args.insert(args.end(), c.more.begin(), c.more.end());
        const ToolRun r = run_tool("toskavel-scn", args);
        EXPECT_EQ(r.status, 0) << c.more.back();
        // Only the missing rules file warns, and its warning quotes the full path the tool tried.
        EXPECT_EQ(r.err, c.more.back() == "Missing.rul"
                             ? rules_warning("Missing.rul", "'" + root + "/Missing.rul': No such file or directory")
                             : "");
        EXPECT_EQ(lines_of(r.out).at(0), c.first) << c.more.back();
        EXPECT_EQ(lines_of(r.out).at(1), heading(4, true));
    }
    // A data root that cannot be indexed is reported with the system's
    // reason, the game is played without data, and the run fails.
    TempDir t;
    // A run without --data, whose game output a run with an unindexable root must repeat exactly
    // while still failing with status 1.
    const ToolRun without = run_tool("toskavel-scn", turn_args({"4", "--ai-sides", "1"}));
    for (const HostileInput& h : hostile_folders()) {
        SCOPED_TRACE(h.what);
        const std::filesystem::path bad_root = t / ("data-" + std::string(h.what));
        h.make(bad_root);
        const ToolRun bad = run_tool_within(
            "toskavel-scn", turn_args({"4", "--ai-sides", "1", "--data", bad_root.string()}), kToolLimit);
        EXPECT_EQ(bad.status, 1);
        EXPECT_EQ(bad.err, "toskavel-scn: --data: cannot index '" + bad_root.string() + "': " + h.why + "\n");
        EXPECT_EQ(bad.out, without.out);
    }

    // A rules file that is there but cannot be read or does not parse is
    // named with what is wrong with it, found in any letter case.
    TempDir broken;
    // A copy of the sample root, so that broken rules files can be added without touching the
    // sample.
    std::filesystem::copy(root, broken / "root", std::filesystem::copy_options::recursive);
    const std::string rules = (broken / "root").string();
    write_file(broken / "root/Broken.rul", "[COMBAT\n");
    write_file(broken / "root/rules/Deep.rul", "[COMBAT]\n]\n");
    ASSERT_EQ(mkfifo((broken / "root/Pipe.rul").c_str(), 0600), 0);
    std::filesystem::create_directory(broken / "root/Folder.rul");
    write_file(broken / "root/Huge.rul", "");
    std::filesystem::resize_file(broken / "root/Huge.rul", (uint64_t{4} << 20) + 1);
    const struct {
        const char* rules;
        std::string why;
    } refused[] = {
        {"Broken.rul", "invalid data at line 1"},
        {"RULES/deep.RUL", "invalid data at line 2"},
        {"Pipe.rul", "'" + rules + "/Pipe.rul': not a regular file"},
        {"folder.rul", "'" + rules + "/Folder.rul': not a regular file"},
        {"Huge.rul", "'" + rules + "/Huge.rul': too large: 4194305 bytes, at most 4194304"},
        {"Rules/Missing.rul", "'" + rules + "/rules/Missing.rul': No such file or directory"},
    };
    // The arguments end with "--data", root, "--rules", name; slot size - 3 is the root, and the
    // last slot is the rules name each case overwrites.
    std::vector<std::string> args = turn_args({"4", "--ai-sides", "1"});
    for (const char* w : {"--data", "", "--rules", ""}) args.push_back(w);
    args[args.size() - 3] = rules;
    // "Rules/Missing.rul" finds the "rules" folder in another letter case, so the message spells
    // the folder as it is on disk and the file as given.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.rules);
        args.back() = c.rules;
        const ToolRun unparsed = run_tool_within("toskavel-scn", args, kToolLimit);
        // A refused rules file is not a failure: status 0, the warning, and the placeholder word
        // on the catalogue line.
        EXPECT_EQ(unparsed.status, 0);
        EXPECT_EQ(unparsed.err, rules_warning(c.rules, c.why));
        EXPECT_EQ(lines_of(unparsed.out).at(0), data_line("placeholder"));
    }

    // A data root with one unreadable folder names that folder.
    if (!permissions_ignored()) {
        // An unreadable folder anywhere under the root stops indexing: status 1, and the message
        // names that folder.
        std::filesystem::create_directories(broken / "root/lost+found");
        std::filesystem::permissions(broken / "root/lost+found", std::filesystem::perms::none);
        // Default.rul again, so the locked folder is the only fault in this run.
        args[args.size() - 1] = "Default.rul";
        const ToolRun locked = run_tool("toskavel-scn", args);
        EXPECT_EQ(locked.status, 1);
        EXPECT_EQ(locked.err, "toskavel-scn: --data: cannot index '" + (broken / "root").string() +
                                  "': cannot read folder '" + (broken / "root/lost+found").string() +
                                  "': Permission denied\n");
    }
}

TEST(ScnTurns, FailuresBeforeTheLoop) {
    TempDir t;
    write_file(t / "bad.toml", "scaling = \"smooth\"\n");
    std::vector<uint8_t> sides = sample_file("SIDES.DAT");
    for (size_t i = 0; i < 9; ++i) sides[i * 452] = 0;  // no side active
    write_scenario(t / "nobody", "SIDES.DAT", &sides);
    const std::string nowhere = (t / "nowhere").string();

    // A bad preset stops the run before the loop: status 1, nothing on stdout, the preset's error
    // on stderr.
    const ToolRun preset = run_tool("toskavel-scn", turn_args({"4", "--preset", (t / "bad.toml").string()}));
    EXPECT_EQ(preset.status, 1);
    EXPECT_EQ(preset.out, "");
    EXPECT_EQ(preset.err, "toskavel-scn: preset error at line 1: scaling: expected \"nearest\" or \"integer\"\n");

    const ToolRun missing_preset = run_tool("toskavel-scn", turn_args({"4", "--preset", nowhere}));
    EXPECT_EQ(missing_preset.status, 1);
    EXPECT_EQ(missing_preset.err, "toskavel-scn: cannot read preset '" + nowhere + "': No such file or directory\n");

    // A missing scenario folder in turn mode fails as it does in statistics mode.
    const ToolRun folder = run_tool("toskavel-scn", {nowhere, "--turns", "4"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.out, "");
    EXPECT_EQ(folder.err, "toskavel-scn: cannot open '" + nowhere + "': No such file or directory\n");

    // A scenario whose files are all intact but activate no side cannot start a game; the message
    // names no file.
    const ToolRun nobody = run_tool("toskavel-scn", {(t / "nobody").string(), "--turns", "4", "--diplomacy"});
    EXPECT_EQ(nobody.status, 1);
    EXPECT_EQ(nobody.out, "");
    EXPECT_EQ(nobody.err, "toskavel-scn: cannot start game: invalid data\n");
}

// A scenario whose cities or sides cannot make a game: the file and what is
// wrong with it follow the reason (a scenario whose files are whole but
// seat nobody, above, names none).
TEST(ScnTurns, AGameThatCannotStartNamesTheCityOrSideFile) {
    // Cases where the city or sides file cannot be read into a game: the message adds the file's
    // path, in the sample's spelling, and what is wrong with it.
    TempDir t;
    struct Case {
        std::string file;
        size_t size;
        std::string why;
    } cases[] = {
        {"CITY.DAT", 3, "truncated input"},
        {"SIDES.DAT", 4067, "truncated input"},
        {"SIDES.DAT", 4069, "invalid data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.size));
        std::vector<uint8_t> bytes = sample_file(c.file);
        // resize shortens the file or pads it with zero bytes.
        bytes.resize(c.size);
        // The folder name comes from the case's index in the array, so each case gets its own
        // folder.
        const std::filesystem::path folder = t / ("case" + std::to_string(&c - cases));
        write_scenario(folder, c.file, &bytes);
        // The expected message spells the file as the sample does, the spelling write_scenario
        // used.
        std::string spelt;
        for (const auto& [name, b] : sample_scenario().files)
            if (toskavel_text::equal_fold(name, c.file)) spelt = name;
        const ToolRun run = run_tool("toskavel-scn", {folder.string(), "--turns", "4"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "toskavel-scn: cannot start game: invalid data: '" + (folder / spelt).string() +
                               "': " + c.why + "\n");
    }
}

TEST(ScnTurns, SaveAndLoadContinueTheSameGame) {
    TempDir t;
    const std::string save = (t / "vale.sav").string();
    // The reference game of 60 side-turns, which the pieces below must reproduce.
    const ToolRun whole = run_tool("toskavel-scn", full_args(60));
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::vector<std::string> all = round_lines(whole.out);
    // Splitting only compares when the whole game runs all 60 side-turns without a winner.
    ASSERT_EQ(all.size(), 60u) << "the sample game ended early; pick fewer turns";

    // The first 24 side-turns, saved; their rounds must be the whole game's first 24.
    const ToolRun first = run_tool("toskavel-scn", full_args(24, {"--save", save}));
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(round_lines(first.out), std::vector<std::string>(all.begin(), all.begin() + 24));
    const std::string saved = read_file(save);
    ASSERT_FALSE(saved.empty());
    // A save begins with the four bytes "TKSV".
    EXPECT_EQ(saved.substr(0, 4), "TKSV");

    // Loading and playing 36 more gives rounds 25 to 60 of the whole game; the run prints its own
    // catalogue line and a heading for 36 side-turns.
    const ToolRun second = run_tool("toskavel-scn", full_args(36, {"--load", save}));
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(lines_of(second.out).at(0), data_line("loaded"));
    EXPECT_EQ(lines_of(second.out).at(1), heading(36, true));
    EXPECT_EQ(round_lines(second.out), std::vector<std::string>(all.begin() + 24, all.end()));
    EXPECT_EQ(lines_of(second.out).back(), "  no winner after 36 side-turns");
    EXPECT_EQ(read_file(save), saved);  // loading leaves the file alone

    // Saving onto the file that was loaded replaces it with the later state,
    // which continues the game once more.
    const ToolRun onto = run_tool("toskavel-scn", full_args(12, {"--load", save, "--save", save}));
    ASSERT_EQ(onto.status, 0) << onto.err;
    EXPECT_EQ(round_lines(onto.out), std::vector<std::string>(all.begin() + 24, all.begin() + 36));
    const ToolRun after = run_tool("toskavel-scn", full_args(24, {"--load", save}));
    EXPECT_EQ(round_lines(after.out), std::vector<std::string>(all.begin() + 36, all.end()));
    // Only the save itself is left in the folder: no temporary stays behind.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(t.path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST(ScnTurns, SaveFailures) {
    TempDir t;
    const std::string nowhere = (t / "missing" / "vale.sav").string();
    // The save's folder is checked before any turn is played: status 1 and no round lines.
    const ToolRun no_folder = run_tool("toskavel-scn", full_args(4, {"--save", nowhere}));
    EXPECT_EQ(no_folder.status, 1);
    EXPECT_EQ(no_folder.err, "toskavel-scn: cannot write save '" + nowhere + "': No such file or directory\n");
    EXPECT_EQ(round_lines(no_folder.out).size(), 0u);  // refused before a turn is played

    std::filesystem::create_directory(t / "folder.sav");
    const std::string folder = (t / "folder.sav").string();
    // A folder as the save target is refused and left a folder.
    const ToolRun onto_folder = run_tool("toskavel-scn", full_args(4, {"--save", folder}));
    EXPECT_EQ(onto_folder.status, 1);
    EXPECT_EQ(onto_folder.err, "toskavel-scn: cannot write save '" + folder + "': Is a directory\n");
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // A device takes the save as it is, a full one says so.
    for (const HostileOutput& h : hostile_outputs()) {
        SCOPED_TRACE(h.what);
        TempDir at;
        const std::string out = h.make(at.path());
        const ToolRun r = run_tool_within("toskavel-scn", full_args(4, {"--save", out}), kToolLimit);
        EXPECT_EQ(round_lines(r.out).size(), h.at_start ? 0u : 4u);
        EXPECT_EQ(r.status, h.why[0] ? 1 : 0);
        EXPECT_EQ(r.err, h.why[0] ? "toskavel-scn: cannot write save '" + out + "': " + h.why + "\n" : "");
        if (!h.why[0]) {
            // A successful write to a device leaves it a character device, not a regular file in
            // its place.
            EXPECT_TRUE(std::filesystem::is_character_file(out));
        }
    }
}

TEST(ScnTurns, AFailedSaveOntoTheLoadedFileKeepsIt) {
    TempDir t;
    const std::string save = (t / "vale.sav").string();
    // The 8-turn save must be larger than 1 KiB, so that the 1 KiB file size limit below stops the
    // re-save.
    ASSERT_EQ(run_tool("toskavel-scn", full_args(8, {"--save", save})).status, 0);
    const std::string before = read_file(save);
    ASSERT_GT(before.size(), 1024u);

    // Files may grow to 1 KiB only, so the new save cannot be written. The
    // signal for a write past the limit keeps its default action (end the
    // program): the tool itself must turn it into a failed write.
    rlimit old{};
    // The old limit is kept so it can be restored after the run.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 1024;
    // Resource limits pass to child processes and survive exec, so the tool runs with the 1 KiB
    // limit.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // A signal left ignored here would stay ignored in the tool after exec; setting the default
    // leaves the tool to handle the too-large write itself.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_DFL);
    const ToolRun r = run_tool("toskavel-scn", full_args(8, {"--load", save, "--save", save}));
    // The handler and the limit are restored before any check, so a failed assertion cannot leave
    // the test process limited.
    std::signal(SIGXFSZ, old_handler);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toskavel-scn: cannot write save '" + save + "': File too large\n");
    // The earlier save is unchanged and no temporary file is left beside it.
    EXPECT_EQ(read_file(save), before);
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(t.path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST(ScnTurns, SaveThroughALinkKeepsTheLink) {
    TempDir t;
    std::filesystem::create_directory(t / "saves");
    write_file(t / "saves/real.sav", "old");
    // The link's target is relative, so it resolves against the link's own folder, t.
    std::filesystem::create_symlink("saves/real.sav", t / "link.sav");
    const ToolRun r = run_tool("toskavel-scn", full_args(4, {"--save", (t / "link.sav").string()}));
    ASSERT_EQ(r.status, 0) << r.err;
    // After the save the link is still a link, and the file it names holds the new save.
    EXPECT_TRUE(std::filesystem::is_symlink(t / "link.sav"));
    EXPECT_EQ(read_file(t / "saves/real.sav").substr(0, 4), "TKSV");
    // The temporary was made beside the file the link names, and is gone.
    size_t files = 0;
    // The saves folder holds only real.sav after the write.
    for (const auto& e : std::filesystem::directory_iterator(t / "saves")) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
    // A dangling link: the file it names is made.
    std::filesystem::create_symlink("saves/new.sav", t / "dangling.sav");
    ASSERT_EQ(run_tool("toskavel-scn", full_args(4, {"--save", (t / "dangling.sav").string()})).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(t / "dangling.sav"));
    EXPECT_EQ(read_file(t / "saves/new.sav").substr(0, 4), "TKSV");
}

TEST(ScnTurns, SaveOfAnotherScenarioIsRefused) {
    // Copies of the sample scenario with the same map: one with a side less,
    // one with a city renamed.
    TempDir t;
    const std::string save = (t / "vale.sav").string();
    // A save from the sample itself, which each altered copy must refuse.
    ASSERT_EQ(run_tool("toskavel-scn", full_args(4, {"--save", save})).status, 0);
    std::vector<uint8_t> sides = sample_file("SIDES.DAT");
    // The last slot from 1 to 7 whose byte at its multiple of 452 is set; clearing it gives the
    // copy with a side less described above.
    int last = 0;
    for (int i = 1; i < 8; ++i)
        if (sides[static_cast<size_t>(i) * 452] != 0) last = i;
    ASSERT_GT(last, 1);
    sides[static_cast<size_t>(last) * 452] = 0;
    write_scenario(t / "fewer", "SIDES.DAT", &sides);
    std::vector<uint8_t> renamed = sample_file("CITY.DAT");
    ASSERT_GE(renamed.size(), 2u + 208u);
    // Swapping between 'Q' and 'R' always changes the byte, whichever letter was there.
    renamed[2] = renamed[2] == 'Q' ? 'R' : 'Q';  // first letter of the first name
    write_scenario(t / "renamed", "CITY.DAT", &renamed);
    const struct {
        const char* folder;
        std::string why;
    } cases[] = {
        {"fewer", "side " + std::to_string(last) + " is not in this one"},
        {"renamed", "its cities differ"},
    };
    // Each copy refuses the save with the reason naming what differs: the side that is missing, or
    // the cities.
    for (const auto& c : cases) {
        std::vector<std::string> args = full_args(4, {"--load", save});
        args[0] = (t / c.folder).string();
        const ToolRun r = run_tool("toskavel-scn", args);
        EXPECT_EQ(r.status, 1) << c.folder;
        EXPECT_EQ(r.err, "toskavel-scn: cannot load save '" + save + "': made from another scenario (" + c.why + ")\n")
            << c.folder;
    }
    // A scenario with a map of another size: the save reads whole and is
    // sound, it is just not this scenario's.
    std::vector<std::string> args = full_args(4, {"--load", save});
    // Heath has a map of another size, which gives a different message: the save is sound but
    // names another scenario.
    args[0] = (sample() / "root/Scenario/Heath").string();
    const ToolRun heath = run_tool("toskavel-scn", args);
    EXPECT_EQ(heath.status, 1);
    EXPECT_EQ(heath.err,
              "toskavel-scn: cannot load save '" + save + "': it was not saved from scenario '" + args[0] + "'\n");
    // The scenario it was made from loads it.
    const ToolRun same = run_tool("toskavel-scn", full_args(4, {"--load", save}));
    EXPECT_EQ(same.status, 0) << same.err;
}

TEST(ScnTurns, LoadFailures) {
    TempDir t;
    const std::string good = (t / "good.sav").string();
    ASSERT_EQ(run_tool("toskavel-scn", full_args(8, {"--save", good})).status, 0);
    const std::string bytes = read_file(good);
    // Cases: one byte short, one zero byte extra, two saves back to back, exactly 16777216 zero
    // bytes, one byte more, empty, a folder, a pipe and a 3 GiB file.
    write_file(t / "short.sav", bytes.substr(0, bytes.size() - 1));
    // One file, one save: nothing may follow it.
    write_file(t / "byte.sav", bytes + '\0');
    write_file(t / "twice.sav", bytes + bytes);
    write_file(t / "exact.sav", std::string(16777216, '\0'));
    write_file(t / "over.sav", std::string(16777217, '\0'));
    write_file(t / "empty.sav", "");
    std::filesystem::create_directory(t / "folder.sav");
    ASSERT_EQ(mkfifo((t / "fifo.sav").c_str(), 0600), 0);  // no writer: a blocking open would wait for ever
    write_file(t / "sparse.sav", "");
    // resize_file makes a sparse file of 3 << 30 bytes without writing them; it must be refused
    // from its size like over.sav.
    std::filesystem::resize_file(t / "sparse.sav", uint64_t{3} << 30);

    const struct {
        const char* name;
        std::string err_prefix;  // the message up to the status text, or whole
        bool whole;
    } cases[] = {
        {"missing.sav",
         "toskavel-scn: cannot read save '" + (t / "missing.sav").string() + "': No such file or directory\n", true},
        {"folder.sav", "toskavel-scn: cannot read save '" + (t / "folder.sav").string() + "': not a regular file\n",
         true},
        {"fifo.sav", "toskavel-scn: cannot read save '" + (t / "fifo.sav").string() + "': not a regular file\n", true},
        {"sparse.sav", "toskavel-scn: save '" + (t / "sparse.sav").string() + "' is too large (> 16777216 bytes)\n",
         true},
        {"over.sav", "toskavel-scn: save '" + (t / "over.sav").string() + "' is too large (> 16777216 bytes)\n", true},
        // A file of exactly the limit is read, then refused by the loader,
        // in the words the game's own load uses.
        {"exact.sav",
         "toskavel-scn: cannot load save '" + (t / "exact.sav").string() + "': not a saved game, or a damaged one\n",
         true},
        {"short.sav", "toskavel-scn: cannot load save '" + (t / "short.sav").string() + "': the file is cut short\n",
         true},
        {"empty.sav", "toskavel-scn: cannot load save '" + (t / "empty.sav").string() + "': the file is cut short\n",
         true},
        {"byte.sav",
         "toskavel-scn: cannot load save '" + (t / "byte.sav").string() + "': bytes follow the saved game\n", true},
        {"twice.sav",
         "toskavel-scn: cannot load save '" + (t / "twice.sav").string() + "': bytes follow the saved game\n", true},
    };
    // Every failed load still printed the catalogue line first, so the data root is indexed before
    // the save is read; no heading or round line follows.
    for (const auto& c : cases) {
        const ToolRun r = run_tool("toskavel-scn", full_args(4, {"--load", (t / c.name).string()}));
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, data_line("loaded") + "\n") << c.name;
        if (c.whole) {
            EXPECT_EQ(r.err, c.err_prefix) << c.name;
        } else {
            EXPECT_EQ(r.err.rfind(c.err_prefix, 0), 0u) << c.name << ": " << r.err;
        }
    }
}

// ---------------------------------------------------------------------------
// Folders and names in messages

// Every mode opens its folder the same way: a scenario that does not open
// names the map file and what is wrong with it, or the folder's own fault,
// as the engine does.
namespace {

// The same folder in the three modes: statistics, a path and a one-turn loop.
std::vector<std::vector<std::string>> every_mode(const std::string& folder) {
    return {{folder}, {folder, "--path", "0", "0", "1", "1"}, {folder, "--turns", "1"}};
}

}  // namespace

// With MAP.DAT replaced by each hostile kind, all three modes fail the same way: status 1, nothing
// on stdout, and the map file named with the reason.
TEST(ScnOpen, AMapFileThatIsNoRegularFileIsNamed) {
    for (const HostileInput& h : hostile_files()) {
        SCOPED_TRACE(h.what);
        TempDir t;
        // The sample's map file is left out, so the hostile file created by h.make is the only map
        // in the folder.
        write_scenario(t.path(), "MAP.DAT", nullptr);
        h.make(t / "MAP.DAT");
        for (const auto& args : every_mode(t.str())) {
            SCOPED_TRACE(args.size());
            const ToolRun r = run_tool_within("toskavel-scn", args, kToolLimit);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "toskavel-scn: cannot open '" + t.str() + "': '" + t.str() + "/MAP.DAT': " + h.why + "\n");
        }
    }
}

// When the scenario folder itself is hostile, every mode names the folder and the reason alone.
TEST(ScnOpen, AFolderThatIsNoFolderSaysWhy) {
    TempDir t;
    for (const HostileInput& h : hostile_folders()) {
        SCOPED_TRACE(h.what);
        const std::filesystem::path folder = t / h.what;
        h.make(folder);
        for (const auto& args : every_mode(folder.string())) {
            const ToolRun r = run_tool_within("toskavel-scn", args, kToolLimit);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "toskavel-scn: cannot open '" + folder.string() + "': " + h.why + "\n");
        }
    }
}

// Only a user whom permissions bind is refused: as root the tool runs as
// another user, or the test is skipped.
TEST(ScnOpen, AnUnreadableMapFileOrFolderSaysPermissionDenied) {
    namespace fs = std::filesystem;
    TempDir t;
    // Other users get read and search rights on the temporary folder so an unprivileged run can
    // reach the three scenarios.
    fs::permissions(t.path(), fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    const fs::path closed_map = t / "closed-map", closed = t / "closed", inner = t / "closed-inside";
    write_scenario(closed_map);
    write_scenario(closed);
    write_scenario(inner);
    fs::create_directory(inner / "Locked");
    std::string map_name;
    // The map's spelling is read from the folder, since the sample may spell it in any letter
    // case.
    for (const auto& e : fs::directory_iterator(closed_map))
        if (lower(e.path().filename().string()) == "map.dat") map_name = e.path().filename().string();
    ASSERT_FALSE(map_name.empty());
    fs::permissions(closed_map / map_name, fs::perms::none);
    fs::permissions(closed, fs::perms::none);
    fs::permissions(inner / "Locked", fs::perms::none);
    // A map file with no permissions, a scenario folder with none, and an intact scenario holding
    // a locked sub-folder, which the open reports by its path.
    const struct {
        fs::path folder;
        std::string why;
    } cases[] = {
        {closed_map, "'" + (closed_map / map_name).string() + "': Permission denied"},
        {closed, "Permission denied"},
        {inner, "cannot read folder '" + (inner / "Locked").string() + "': Permission denied"},
    };
    for (const auto& c : cases) {
        const auto u = run_tool_unprivileged("toskavel-scn", {c.folder.string()}, t.path());
        if (!u.ran) GTEST_SKIP() << u.why;
        EXPECT_EQ(u.run.status, 1) << c.folder;
        EXPECT_EQ(u.run.err, "toskavel-scn: cannot open '" + c.folder.string() + "': " + c.why + "\n");
    }
    // The folder's files can be removed only once its owner may enter and write it again; the
    // locked file and the empty locked folder sit in writable folders and can be removed as they
    // are.
    fs::permissions(closed, fs::perms::owner_all);
}

// Names with the bytes a terminal acts on are shown escaped in every
// message and heading that quotes them; the program's own bytes stay.
TEST(ScnOpen, NamesAreShownEscaped) {
    TempDir t;
    // The folder takes kHostileName as its name; `shown` is the escaped form every message must
    // print instead.
    const std::string name = (t / kHostileName).string(), shown = t.str() + "/" + kHostileShown;
    // MAP.DAT is left out so that opening fails and the message quotes the folder's name twice.
    write_scenario(name, "MAP.DAT", nullptr);
    ToolRun r = run_tool("toskavel-scn", {name});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toskavel-scn: cannot open '" + shown + "': '" + shown + "/MAP.DAT': No such file or directory\n");
    // A whole scenario under that name: only the heading changes.
    const std::string whole = (t / (std::string(kHostileName) + "2")).string();
    // A whole scenario under the hostile name plus "2": the statistics block differs only in its
    // escaped first line.
    write_scenario(whole);
    r = run_tool("toskavel-scn", {whole});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, vale_stats(shown + "2"));
    r = run_tool("toskavel-scn", {whole, "--turns", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(r.out).at(0), shown + "2: headless simulation, 0 side-turns (neutral placeholder production)");
    // Arguments quoted back, and files named by options.
    const std::string bad = std::string("1,") + kHostileName;
    const std::string bad_shown = std::string("1,") + kHostileShown;
    r = run_tool("toskavel-scn", {vale(), "--path", "0", "0", "1", "1", kHostileName});
    EXPECT_EQ(r.err, std::string("toskavel-scn: unknown move type '") + kHostileShown + "'\n" + kUsage);
    r = run_tool("toskavel-scn", turn_args({"1", "--ai-sides", bad}));
    EXPECT_EQ(r.err, "toskavel-scn: --ai-sides: invalid side list '" + bad_shown + "' (ids 1..7)\n" + kUsage);
    r = run_tool("toskavel-scn", turn_args({"1", "--ai-difficulty", kHostileName}));
    EXPECT_EQ(r.err, std::string("toskavel-scn: --ai-difficulty: expected integer 1..3, got '") + kHostileShown +
                         "'\n" + kUsage);
    // The hostile name is a folder, so --preset and --load both refuse it as not a regular file;
    // --save and --data get missing paths below it.
    r = run_tool("toskavel-scn", {"--preset", name});
    EXPECT_EQ(r.err, "toskavel-scn: cannot read preset '" + shown + "': not a regular file\n");
    r = run_tool("toskavel-scn", turn_args({"1", "--diplomacy", "--load", name}));
    EXPECT_EQ(r.err, "toskavel-scn: cannot read save '" + shown + "': not a regular file\n");
    r = run_tool("toskavel-scn", turn_args({"1", "--diplomacy", "--save", name + "/no/such"}));
    EXPECT_EQ(r.err, "toskavel-scn: cannot write save '" + shown + "/no/such': No such file or directory\n");
    r = run_tool("toskavel-scn", turn_args({"1", "--data", name + "/none"}));
    EXPECT_EQ(r.err, "toskavel-scn: --data: cannot index '" + shown + "/none': No such file or directory\n");
}

namespace {

// The map's keys come out in ascending order, so the list can be compared with a sorted literal.
std::vector<int> types_of(const std::map<int, std::string>& sections) {
    std::vector<int> types;
    for (const auto& [type, bytes] : sections) types.push_back(type);
    return types;
}

// A save as the engine writes it: a game on Vale with the sample's game
// data, hotseat seats bound and ruins 0 and 1 searched (bits 0 and 1 of the
// searched-ruins section's first byte).
void write_engine_save(const std::string& path) {
    // The engine's own session opened on the sample, its ruins marked as searched and saved, then
    // closed.
    auto fs = std::make_unique<toskavel_frontend_session>();
    auto seats = std::make_unique<toskavel_seats>();
    // Eight seats; the session is given these seats before it opens.
    toskavel_seats_init(seats.get(), 8);
    // These strings must outlive the open call, since the options hold only their c_str pointers.
    const std::string folder = vale(), root = (sample() / "root").string();
    // Value-initialised, so every option not set below is zero or null.
    toskavel_frontend_opts o{};
    o.scenario_dir = folder.c_str();
    o.seed = 1;
    o.start_gold = 100;
    o.data_root = root.c_str();
    o.rules_path = "Default.rul";
    o.seats = seats.get();
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
    // Bits 0 and 1 of the first byte of the searched-ruins bitset, marking ruins 0 and 1.
    fs->ruins_searched.bits[0] = 0x3;
    ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
    toskavel_frontend_session_close(fs.get());
}

}  // namespace

// Every way the tool writes a save keeps the sections the engine wrote,
// with the searched ruins as they were; a save it starts itself carries
// them too (none searched), as the engine's do.
TEST(ScnTurns, ASaveKeepsWhatTheEngineWrote) {
    TempDir t;
    const std::string engine = (t / "engine.sav").string();
    write_engine_save(engine);
    const auto before = sections_of(read_file(engine));
    // The section types the engine writes, in ascending order.
    ASSERT_EQ(types_of(before), (std::vector<int>{1, 2, 6, 7, 9, 10, 11, 12, 13, 15}));
    const std::string ruins(1, '\x03');
    // Section 9 is 32 bytes: 0x03 for the two searched ruins, then 31 zero bytes.
    ASSERT_EQ(before.at(9), ruins + std::string(31, '\0'));

    const struct {
        const char* what;
        int turns;
    } cases[] = {{"loaded and saved at once", 0}, {"loaded, played and saved", 6}};
    for (const auto& c : cases) {
        const std::string out = (t / "out.sav").string();
        const ToolRun r = run_tool("toskavel-scn", full_args(c.turns, {"--load", engine, "--save", out}));
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        const auto after = sections_of(read_file(out));
        EXPECT_EQ(types_of(after), types_of(before)) << c.what;
        EXPECT_EQ(after.at(9), before.at(9)) << c.what;
        // Section 7 must be unchanged only when no turn was played; after six side-turns it may
        // differ.
        if (c.turns == 0) {
            EXPECT_EQ(after.at(7), before.at(7)) << c.what;
        }
        // The engine takes it back with its ruins searched.
        auto fs = std::make_unique<toskavel_frontend_session>();
        auto seats = std::make_unique<toskavel_seats>();
        toskavel_seats_init(seats.get(), 8);
        toskavel_frontend_opts o{};
        const std::string folder = vale();
        o.scenario_dir = folder.c_str();
        o.load_path = out.c_str();
        o.seats = seats.get();
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK) << c.what;
        EXPECT_EQ(fs->ruins_searched.bits[0], 0x3u) << c.what;
        toskavel_frontend_session_close(fs.get());
    }

    // Loaded again by the tool from its own save, and saved once more.
    const std::string twice = (t / "twice.sav").string();
    // The tool's own save, loaded and saved once more, keeps the same section types and searched
    // ruins.
    ASSERT_EQ(run_tool("toskavel-scn", full_args(2, {"--load", (t / "out.sav").string(), "--save", twice})).status, 0);
    EXPECT_EQ(types_of(sections_of(read_file(twice))), types_of(before));
    EXPECT_EQ(sections_of(read_file(twice)).at(9), before.at(9));

    // A game the tool starts: seats saying who played it, nothing searched.
    const std::string fresh = (t / "fresh.sav").string();
    // A game the tool starts itself writes the same section types, with no ruin searched.
    ASSERT_EQ(run_tool("toskavel-scn", full_args(2, {"--save", fresh})).status, 0);
    const auto started = sections_of(read_file(fresh));
    EXPECT_EQ(types_of(started), (std::vector<int>{1, 2, 6, 7, 9, 10, 11, 12, 13, 15}));
    EXPECT_EQ(started.at(9), std::string(32, '\0'));
    // It gave no side a starting army, and says they were given: nobody
    // gives them to this game any more.
    EXPECT_EQ(started.at(12), std::string("\x01\0\0\0", 4));
}

namespace {

// A new game of the sample root's scenario `name` saved by the engine's
// session, with Hollin's enemies eliminated when `won`.
void write_variant_save(const char* name, bool won, const std::string& path) {
    // Opened with no seats, data root or rules; the scenario comes from the sample root's Scenario
    // folder.
    auto fs = std::make_unique<toskavel_frontend_session>();
    const std::string folder = (sample() / "root" / "Scenario" / name).string();
    toskavel_frontend_opts o{};
    o.scenario_dir = folder.c_str();
    o.seed = 1;
    o.start_gold = 100;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK);
    // Sides 2 to 7 are marked dead; slots 0 and 1 are left as they are.
    if (won)
        for (int s = 2; s < 8; ++s) fs->session.game.sides[s].alive = 0;
    ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
    toskavel_frontend_session_close(fs.get());
}

}  // namespace

// The same map with the same cities in four variants: a save is played
// only by the one it names. A save from before names were recorded keeps
// the old rule; every save the tool writes names a scenario.
TEST(ScnTurns, ASaveIsPlayedOnlyInTheScenarioItNames) {
    // Each save is refused on another scenario with the same map and cities, the message quoting
    // the name the save records.
    TempDir t;
    const struct {
        const char* made;
        bool won;
        const char* on;
    } cases[] = {{"Tutorial", false, "Vale"}, {"Fen", false, "Vale"}, {"Fen", true, "Crag"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.made) + " on " + c.on);
        const std::string save = (t / "v.sav").string(), out = (t / "out.sav").string();
        write_variant_save(c.made, c.won, save);
        std::vector<std::string> args = full_args(1, {"--load", save});
        args[0] = (sample() / "root" / "Scenario" / c.on).string();
        const ToolRun r = run_tool("toskavel-scn", args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "toskavel-scn: cannot load save '" + save + "': made from scenario '" + c.made + "'\n");
        // Loaded where it was made and saved at once: the name stays.
        args = full_args(0, {"--load", save, "--save", out});
        args[0] = (sample() / "root" / "Scenario" / c.made).string() + "/";
        ASSERT_EQ(run_tool("toskavel-scn", args).status, 0);
        EXPECT_EQ(sections_of(read_file(out)).at(10), c.made);
        // An earlier version's save: taken, and saved as the folder's.
        write_file(save, toskavel_test::without_section(read_file(save), 10));
        args = full_args(0, {"--load", save, "--save", out});
        args[0] = (sample() / "root" / "Scenario" / c.on).string();
        const ToolRun old = run_tool("toskavel-scn", args);
        ASSERT_EQ(old.status, 0) << old.err;
        EXPECT_EQ(sections_of(read_file(out)).at(10), c.on);
    }
}
