/*
 * Runs the toskavel-ui program as a child process through run_tool and checks its standard output,
 * standard error and exit status in each of its modes. Fixed modes are compared whole against
 * golden text files kept in the source tree. The resource tests build a small UI resource with
 * TambUi and check the program's dump against offsets worked out by hand. The diplomatic report
 * test reads the ire values the program prints and rebuilds every listing line from them with
 * band_name. Each test makes its own temporary folders, so the tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/tamb_bytes.h"
#include "tests/tools/hostile_files.h"

using namespace toskavel_test;

// Nodes name only the words a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Expected output is read from tests/tools/golden under the TOSKAVEL_SOURCE_DIR the build defines.
// Outputs are compared byte for byte, so any change to the program's wording or spacing must be
// made in the golden file as well.
std::string golden(const std::string& name) {
    return read_file(std::filesystem::path(TOSKAVEL_SOURCE_DIR) / "tests/tools/golden" / name);
}

// Every UiTool test starts the program through this one call; it gives back the exit status and
// both output streams.
ToolRun ui(const std::vector<std::string>& args) { return run_tool("toskavel-ui", args); }

// The full text is printed only when no mode applies, as with no arguments or a wrong FILE form.
// Each option mode prints just its own single usage line instead (see UsageErrors).
const char kUsage[] =
    "usage: toskavel-ui FILE [SCREEN X Y]\n"
    "       toskavel-ui --menu [SCENARIO_DIR]\n"
    "       toskavel-ui --setup SIDES PADS\n"
    "       toskavel-ui --credits [ROWS]\n"
    "       toskavel-ui --diplo-report [ROWS]\n"
    "       toskavel-ui --victory-view\n"
    "  lists UI screens + per-class node counts; with SCREEN X Y,\n"
    "  hit-tests the point (X,Y) on screen SCREEN (640x480 space);\n"
    "  --menu runs a headless menu-flow walk (no SDL);\n"
    "  --setup dumps the new-game setup model for SIDES sides, PADS pads;\n"
    "  --credits renders the credits screen (ROWS visible lines, default all);\n"
    "  --diplo-report renders the Diplomatic Report for a synthetic state;\n"
    "  --victory-view renders the city-conquest Victory view (vanilla + F-08)\n";

// ROWS of 0 and of -7 give the same output as no ROWS at all, so zero or a negative count means
// every line. Every case must exit 0 and write nothing to standard error.
TEST(UiTool, GoldenOutputs) {
    struct Case {
        std::vector<std::string> args;
        const char* file;
    };
    const Case cases[] = {
        {{"--credits", "3"}, "ui_credits_3.txt"},
        {{"--credits"}, "ui_credits_all.txt"},
        {{"--credits", "0"}, "ui_credits_all.txt"},
        {{"--credits", "-7"}, "ui_credits_all.txt"},
        {{"--setup", "3", "2"}, "ui_setup_3_2.txt"},
        {{"--setup", "12", "-3"}, "ui_setup_12_-3.txt"},
        {{"--menu"}, "ui_menu_demo.txt"},
        {{"--victory-view"}, "ui_victory_view.txt"},
    };
    // The file name passed along with each expectation tells which case failed, since all the
    // cases run inside one test.
    for (const Case& c : cases) {
        ToolRun r = ui(c.args);
        EXPECT_EQ(r.status, 0) << c.file;
        EXPECT_EQ(r.out, golden(c.file)) << c.file;
        EXPECT_EQ(r.err, "") << c.file;
    }
}

// The golden file fixes the order in which the folder's entries are listed, whatever order they
// were created in.
TEST(UiTool, MenuOverAFolder) {
    TempDir dir;
    // Made in scrambled order; the hidden entry is left out, the tab shows
    // escaped.
    for (const char* name : {"zeta", "alpha", "Mid\tname", "beta", ".hidden", "gamma", "delta", "omega"})
        std::filesystem::create_directory(dir / name);
    // Seven of the eight folders are shown, with the tab in "Mid\tname" written escaped.
    ToolRun r = ui({"--menu", dir.str()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, golden("ui_menu_dir.txt"));
    // An empty folder and a missing one fall back to the demonstration names.
    TempDir empty;
    // An empty folder is not an error: the status is still 0, and standard error is not checked
    // here.
    r = ui({"--menu", empty.str()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, golden("ui_menu_demo.txt"));
    std::string missing = (empty / "nope").string();
    // A folder that does not exist still exits 0 and still prints the demonstration menu. The
    // failure is only reported on standard error.
    r = ui({"--menu", missing});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, golden("ui_menu_demo.txt"));
    EXPECT_EQ(r.err, "toskavel-ui: cannot open scenario dir '" + missing + "'\n");
}

// Every case must exit with status 2 and print nothing to standard output. FILE mode takes exactly
// one or four arguments, so three or five are refused. Numbers are parsed strictly: text ("x",
// "many", "three"), trailing letters ("3z", "3x"), a leading space (" 2") and an empty string are
// all refused. So are values past the int range: 99999999999, and 2147483648, which is INT_MAX +
// 1.
TEST(UiTool, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{}, kUsage},
        {{"file", "1", "2"}, kUsage},
        {{"file", "1", "2", "3", "4"}, kUsage},
        {{"file", "x", "2", "3"}, kUsage},
        {{"file", "1", "99999999999", "3"}, kUsage},
        {{"file", "1", "2", "3z"}, kUsage},
        {{"--victory-view", "1"}, "usage: toskavel-ui --victory-view\n"},
        {{"--diplo-report", "1", "2"}, "usage: toskavel-ui --diplo-report [ROWS]\n"},
        {{"--diplo-report", "many"}, "usage: toskavel-ui --diplo-report [ROWS]\n"},
        {{"--credits", "1", "2"}, "usage: toskavel-ui --credits [ROWS]\n"},
        {{"--credits", "3x"}, "usage: toskavel-ui --credits [ROWS]\n"},
        {{"--credits", "2147483648"}, "usage: toskavel-ui --credits [ROWS]\n"},
        {{"--credits", ""}, "usage: toskavel-ui --credits [ROWS]\n"},
        {{"--setup", "3"}, "usage: toskavel-ui --setup SIDES PADS\n"},
        {{"--setup", "3", " 2"}, "usage: toskavel-ui --setup SIDES PADS\n"},
        {{"--setup", "three", "2"}, "usage: toskavel-ui --setup SIDES PADS\n"},
        {{"--menu", "a", "b"}, "usage: toskavel-ui --menu [SCENARIO_DIR]\n"},
    };
    for (const Case& c : cases) {
        ToolRun r = ui(c.args);
        EXPECT_EQ(r.status, 2) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(r.err, c.err) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(r.out, "");
    }
    // Large but valid numbers behave as given: clamped sides and pads.
    ToolRun r = ui({"--setup", "2147483647", "-2147483648"});
    EXPECT_EQ(r.status, 0);
    // Only the first line, the header, is compared. If there were no newline, find would return
    // npos and the whole output would be compared.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "new-game setup: 8 sides, 0 pads (prefilled)");
}

// Screen 0: three nodes (classes 2, 18 and 70), screen 1 empty. Offsets by
// hand: header and one font 80 bytes; sections 0..4 take 52, 36, 84, 36 and
// 84 bytes, so screen 0's data starts at 380 (0x17c) and runs 132 bytes;
// the empty section's header follows 12 bytes later at 524, its data at 532
// (0x214).
Bytes sample_resource() {
    // The node fields not named here are zero, which is why the missing-initializer warning is
    // turned off. The class-70 node therefore has zero width and height.
    TambUi spec;
    spec.screens = {tamb_nodes({{.cls = 2, .id = 1, .x = 10, .y = 10, .w = 100, .h = 100},
                                {.cls = 18, .id = 2, .x = 300, .y = 10, .w = 40, .h = 10},
                                {.cls = 70, .id = 3, .x = 20, .y = 20}}),
                    {}};
    return spec.bytes();
}

// Each run prints the resource path first, and the test puts it in front of this text. Class 70 is
// counted in the ">=64" bucket. The sections are numbered #5 and #6 because they follow sections 0
// to 4. Their offsets, 0x17c = 380 and 0x214 = 532, match the sums worked out above
// sample_resource.
const char kDump[] =
    ":\n"
    "  screens: 2\n"
    "    [0] section #5  blob=132 B @0x17c  nodes=3  classes: 2(1) 18(1) >=64(1)\n"
    "    [1] section #6  blob=0 B @0x214  nodes=0  classes: (none)\n";

// Every run prints the same dump; a hit-test adds one more line and still exits 0, even when the
// screen number is out of range. (50,50) falls inside node 0's rectangle (x 10..109, y 10..109).
// (-5,900) is pulled into the 640x480 space as (0,479) and hits nothing. (305,12) lies past node
// 0's right edge but inside node 1's 300..339 by 10..19. Screen 1 has no nodes, so any point
// misses.
TEST(UiTool, ResourceDumpAndHits) {
    TempDir dir;
    std::string path = (dir / "vsti.res").string();
    write_file(path, sample_resource().vec());
    struct Case {
        std::vector<std::string> extra;
        std::string tail;
    };
    const Case cases[] = {
        {{}, ""},
        {{"0", "50", "50"},
         "  hit-test screen 0 at (50,50)->(50,50): node 0 class=2 id=1 depth=0 rect=(10,10,100,100)\n"},
        {{"0", "-5", "900"}, "  hit-test screen 0 at (-5,900)->(0,479): no node\n"},
        {{"0", "305", "12"},
         "  hit-test screen 0 at (305,12)->(305,12): node 1 class=18 id=2 depth=0 rect=(300,10,40,10)\n"},
        {{"200", "10", "10"}, "  hit-test: screen 200 out of range (have 2)\n"},
        {{"-1", "10", "10"}, "  hit-test: screen -1 out of range (have 2)\n"},
        {{"1", "10", "10"}, "  hit-test screen 1 at (10,10)->(10,10): no node\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {path};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ToolRun r = ui(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, path + kDump + c.tail);
        EXPECT_EQ(r.err, "");
    }
}

// Data that cannot be parsed exits 1, with the error printed on standard output under the path
// line. A file that cannot be read also exits 1, but reports on standard error and prints nothing
// to standard output.
TEST(UiTool, ResourceErrors) {
    TempDir dir;
    std::string bad = (dir / "bad.res").string();
    write_file(bad, std::string(40, 'x'));
    ToolRun r = ui({bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, bad + ":\n  (error: invalid data)\n");
    std::string missing = (dir / "missing.res").string();
    r = ui({missing});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "toskavel-ui: cannot read '" + missing + "': No such file or directory\n");
    // A folder given as FILE is refused before any read is tried.
    r = ui({dir.str()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toskavel-ui: cannot read '" + dir.str() + "': not a regular file\n");
}

}  // namespace

namespace {

// The band of an ire on the thresholds 5, 10, ... 90, as the report names it.
std::string band_name(int ire, bool fix) {
    // There are nine names for eight limits, so band ends between 0 and 8 and the index never runs
    // past the array.
    static const char* const names[] = {"Calm",      "Cordial",   "Guarded",     "Uneasy", "Wary",
                                        "Irritated", "Resentful", "Belligerent", "Hostile"};
    const int limits[] = {5, 10, 15, 20, 30, 40, 60, 90};
    int band = 0;
    // band counts how many limits the ire reaches. For example, ire 25 reaches 5, 10, 15 and 20,
    // so band is 4, "Wary"; ire 90 reaches all eight, "Hostile".
    for (int l : limits) band += ire >= l;
    // With the fix on, a positive ire below 5 moves up to "Cordial", so only an ire of exactly 0
    // stays "Calm". For example, ire 3 is "Calm" with the fix off and "Cordial" with it on.
    if (fix && ire > 0 && band == 0) band = 1;
    return names[band];
}

// The program is run with no ROWS, with 2 and with 0; 0 must give the same listing as no ROWS. The
// test does not fix the ire values itself: it reads them from the second line and checks the rest
// of the report against them.
TEST(UiTool, DiplomaticReport) {
    for (const char* rows_arg : {"", "2", "0"}) {
        std::vector<std::string> args = {"--diplo-report"};
        // An empty rows_arg stands for running without a ROWS argument.
        if (rows_arg[0]) args.push_back(rows_arg);
        ToolRun r = ui(args);
        ASSERT_EQ(r.status, 0);
        std::istringstream in(r.out);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "diplomatic report for side 0 (5 sides, side 4 eliminated):");
        std::getline(in, line);
        std::smatch m;
        ASSERT_TRUE(
            std::regex_match(line, m, std::regex(R"(  ire\(0->1\)=(\d+)  ire\(0->2\)=(\d+)  ire\(0->3\)=(\d+))")))
            << line;
        // ire[0] is only filler, so the array can be indexed by side number 1 to 3.
        int ire[4] = {0, std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
        std::getline(in, line);
        // The third line must only contain "open question"; the rest of its wording is not
        // checked.
        EXPECT_NE(line.find("open question"), std::string::npos);
        // Two listings of sides 1, 2 and 3 (side 4 left out), each paged:
        // with 2 rows, tops 0 and 1; otherwise one page of all three rows.
        const char* relation[4] = {"", "War", "Allied", "Peace"};
        // The vanilla listing comes first, then the one with the fix on, and each has its own
        // heading line.
        for (bool fix : {false, true}) {
            std::getline(in, line);
            EXPECT_EQ(line, fix ? "ZEFX F-03 on (first band = ire 0 exactly):" : "vanilla bands (F-03 off):");
            // With 2 rows, three sides give two pages: top 0 shows sides 1 and 2, top 1 shows
            // sides 2 and 3. max_top is 3 − 2 = 1 in that case, and 0 when all the rows fit on one
            // page.
            std::vector<std::pair<int, int>> pages = std::string(rows_arg) == "2"
                                                         ? std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}
                                                         : std::vector<std::pair<int, int>>{{0, 3}};
            int max_top = std::string(rows_arg) == "2" ? 1 : 0;
            for (auto [top, end] : pages) {
                std::getline(in, line);
                EXPECT_EQ(line, "  - top=" + std::to_string(top) + "/" + std::to_string(max_top) + ":");
                // last is the final side shown on the page: top + 2 for two-row pages, otherwise
                // 3, the last live side. The pair's end value is not used.
                int last = std::string(rows_arg) == "2" ? top + 2 : 3;
                for (int side = top + 1; side <= last; ++side) {
                    std::getline(in, line);
                    EXPECT_EQ(line, "      Side " + std::to_string(side) + ": " + relation[side] + " - " +
                                        band_name(ire[side], fix) + " (ire " + std::to_string(ire[side]) + ")");
                }
                (void)end;
            }
        }
        // Nothing may follow the second listing.
        EXPECT_FALSE(std::getline(in, line)) << line;
    }
}

}  // namespace
