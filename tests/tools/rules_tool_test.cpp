// toskavel-rules run as a program: its report, diagnostics and exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/tools/hostile_files.h"

using toskavel_test::run_tool;
using toskavel_test::TempDir;
using toskavel_test::write_file;

namespace {

// Printed on standard error, with status 2, whenever the tool is not given exactly one file.
const char* const kUsage =
    "usage: toskavel-rules FILE.rul\n"
    "  parses a .rul and dumps the typed S-M5-01 rules model\n";

// One report line: key padded to 34, shape to 7, status to 11, then the value.
std::string row(const std::string& key, const std::string& shape, const std::string& status, const std::string& value) {
    // Each resize pads the line to the end of a column: 36 for the indent and key, then 44, then
    // 56. For example, row("FirstHeroCost", "dice", "ok", "2d6+1") pads "  FirstHeroCost" with
    // spaces to 36, adds a space and "dice" padded to 44, a space and "ok" padded to 56, then a
    // space and "2d6+1\n". "wrong-shape" fills its 11 exactly, and the longest key here,
    // "ExtraBonusHeroesIfNoneMultiplayer" at 33, fits in 34.
    std::string s = "  " + key;
    s.resize(2 + 34, ' ');
    s += ' ';
    s += shape;
    s.resize(2 + 34 + 1 + 7, ' ');
    s += ' ';
    s += status;
    s.resize(2 + 34 + 1 + 7 + 1 + 11, ' ');
    s += ' ';
    s += value;
    s += '\n';
    return s;
}

TEST(RulesTool, Usage) {
    // No argument and two files both count as usage errors.
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"a.rul", "b.rul"}}) {
        auto r = run_tool("toskavel-rules", args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, kUsage);
        EXPECT_EQ(r.out, "");
    }
}

TEST(RulesTool, SampleRootRules) {
    TempDir dir;
    // The sample is written afresh into this test's folder by toskavel-make-sample rather than
    // read from the shared sample.
    auto made = run_tool("toskavel-make-sample", {dir.str() + "/root", dir.str() + "/manifest"});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string file = dir.str() + "/root/Default.rul";
    auto r = run_tool("toskavel-rules", {file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string want = file + ":\n[HEROES]\n";
    want += row("FirstHeroCost", "dice", "ok", "2d6+1");
    want += row("NextHeroCost", "dice", "ok", "3d6-2");
    want += row("FirstHeroChance", "integer", "ok", "100");
    // Spot checks of the other sections follow; the full list is long.
    EXPECT_EQ(r.out.substr(0, want.size()), want);
    const char* spots[] = {
        "[ALLIES]\n",
        "[MERCENARIES]\n",
    };
    for (const char* s : spots) EXPECT_NE(r.out.find(s), std::string::npos) << s;
    const std::string rows[] = {
        row("ExtraBonusHeroesIfNoneMultiplayer", "on/off", "ok", "Off"),
        row("HeroAllyNumbers", "tier", "ok", "Low"),
        row("QuestGenerosity", "tier", "ok", "VeryLow"),
        row("FinalBonusLimit", "range", "ok", "5,-5"),
        row("MoraleFearLimit", "range", "ok", "-3,3"),
        row("RuinGoldNormal", "dice", "ok", "2d100"),
        row("BaseMercNumber", "dice", "ok", "1d4-1"),
        row("BaseMercPrice", "tier", "ok", "High"),
    };
    for (const auto& s : rows) EXPECT_NE(r.out.find(s), std::string::npos) << s;
    // Eight section headers and 72 key lines.
    size_t lines = 0;
    for (char c : r.out) lines += c == '\n';
    // One heading, eight section headers, 72 rows and one summary make 82 newlines in all.
    EXPECT_EQ(lines, 1u + 8u + 72u + 1u);
    EXPECT_NE(r.out.find("\nsummary: 72 ok, 0 missing, 0 wrong-shape (of 72 keys)\n"), std::string::npos);
}

TEST(RulesTool, EmptyFileHasEveryKeyMissing) {
    TempDir dir;
    // An empty file still parses: every key is reported missing and the status stays 0.
    write_file(dir / "empty.rul", std::string());
    auto r = run_tool("toskavel-rules", {(dir / "empty.rul").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(row("FirstHeroCost", "dice", "missing", "-")), std::string::npos);
    EXPECT_NE(r.out.find(row("BaseMercPrice", "tier", "missing", "-")), std::string::npos);
    EXPECT_NE(r.out.find("summary: 0 ok, 72 missing, 0 wrong-shape (of 72 keys)\n"), std::string::npos);
}

TEST(RulesTool, WrongShapeFailsMissingDoesNot) {
    TempDir dir;
    // 5 is not dice and "Extreme" is no tier, so both are wrong-shape and the status is 1. 1 ok, 2
    // wrong-shape and 69 missing make the 72.
    write_file(dir / "a.rul",
               std::string("[HEROES]\nFirstHeroCost = 5\nNextHeroCost = 1d6\n[QUESTS]\nQuestDifficulty = Extreme\n"));
    auto r = run_tool("toskavel-rules", {(dir / "a.rul").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(row("FirstHeroCost", "dice", "wrong-shape", "-")), std::string::npos);
    EXPECT_NE(r.out.find(row("NextHeroCost", "dice", "ok", "1d6")), std::string::npos);
    EXPECT_NE(r.out.find(row("QuestDifficulty", "tier", "wrong-shape", "-")), std::string::npos);
    EXPECT_NE(r.out.find("summary: 1 ok, 69 missing, 2 wrong-shape (of 72 keys)\n"), std::string::npos);
}

TEST(RulesTool, ReadAndParseFailures) {
    TempDir dir;
    write_file(dir / "bad.rul", std::string("// header\n[HEROES]\nFirst Hero = 1\n"));
    const struct {
        std::string path;
        std::string err;
    } cases[] = {
        {(dir / "none.rul").string(),
         "toskavel-rules: cannot read '" + (dir / "none.rul").string() + "': No such file or directory\n"},
        {dir.str(), "toskavel-rules: cannot read '" + dir.str() + "': not a regular file\n"},
        {(dir / "bad.rul").string(), "toskavel-rules: parse error (invalid data) at line 3\n"},
    };
    // Each failure writes one line to standard error, exits 1 and prints no report at all.
    for (const auto& c : cases) {
        auto r = run_tool("toskavel-rules", {c.path});
        EXPECT_EQ(r.status, 1) << c.path;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST(RulesTool, UnreadableFile) {
    TempDir dir;
    const std::string path = (dir / "locked.rul").string();
    write_file(path, std::string("[HEROES]\n"));
    // The file is read as an ordinary user, since root could read it despite its permissions.
    // Without such a user the test is skipped.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    const auto u = toskavel_test::run_tool_unprivileged("toskavel-rules", {path}, dir.path());
    if (!u.ran) GTEST_SKIP() << u.why;
    EXPECT_EQ(u.run.status, 1);
    EXPECT_EQ(u.run.err, "toskavel-rules: cannot read '" + path + "': Permission denied\n");
}

TEST(RulesTool, ExtremeNumbersPrintWhole) {
    TempDir dir;
    // One above the 64-bit minimum, and the maximum: both bounds, and the dice modifier, print in
    // full.
    write_file(dir / "x.rul", std::string("[COMBAT]\nFinalBonusLimit = -9223372036854775807,9223372036854775807\n"
                                          "[SEARCHING]\nRuinGoldNormal = 0d0-9223372036854775807\n"));
    auto r = run_tool("toskavel-rules", {(dir / "x.rul").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(row("FinalBonusLimit", "range", "ok", "-9223372036854775807,9223372036854775807")),
              std::string::npos);
    EXPECT_NE(r.out.find(row("RuinGoldNormal", "dice", "ok", "0d0-9223372036854775807")), std::string::npos);
}

}  // namespace
