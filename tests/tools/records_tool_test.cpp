// toskavel-records, run as a program on the sample data root and on damaged
// files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/record_bytes.h"
#include "tests/tools/hostile_files.h"
#include "tests/tools/tool_sample.h"

using namespace toskavel_test;

namespace {

// Joins rel unchanged below the sample's "root" folder, so a case's path keeps its mixed-case
// folder and extension, as in "Army/Knights.ARM".
std::string in_sample(const std::string& rel) { return (sample() / "root" / rel).string(); }

}  // namespace

// With no files the tool prints nothing on standard output, writes its two-line usage to standard
// error and exits with 2.
TEST(RecordsTool, WithoutFilesPrintsTheUsage) {
    ToolRun r = run_tool("toskavel-records", {});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "usage: toskavel-records FILE...\n"
              "  decodes .flg/.cit/.arm/.itm/.pgs/.her record files\n");
}

// Each case pairs a sample file with the lines printed under its "PATH:" heading. The extensions
// appear as .ARM, .HER, .ITM, .flg, .Cit, .PGS and .arm, and every one decodes, so the type is
// matched whatever its case.
TEST(RecordsTool, DumpsEveryKindOfTheSampleRoot) {
    struct {
        std::string rel;
        std::string body;
    } cases[] = {
        {"Army/Knights.ARM",
         "  ARM (252 B)\n"
         "  name:        \"Knights\"\n"
         "  id:          \"knight\"\n"
         "  description: \"Armoured riders who break any line.\"\n"
         "  type:        \"Heavy Cavalry\"\n"
         "  ability:     \"charge\"\n"
         "  placement:   \"Plains\"\n"
         "  stats:       0 6 12 3 3 0 0\n"},
        {"Hero/Warrior.HER",
         "  HER (1380 B)\n"
         "  class:       \"Warrior\"\n"
         "  class2:      \"Warrioress\"\n"
         "  id:          \"warrior\"\n"
         "  id_male:     \"warrm\"\n"
         "  id_female:   \"warrf\"\n"
         "  description: \"Strong of arm.\"\n"},
        {"ITEMS/Amulet.ITM",
         "  ITM (218 B)\n"
         "  name:        \"Amulet of Stars\"\n"
         "  id:          \"amulet\"\n"
         "  description: \"Glows faintly at night.\"\n"
         "  value:       1200\n"},
        {"flags/Blue.flg",
         "  FLG (9 B)\n"
         "  basename:    \"flagblue1\"\n"},
        {"Data/Cities.Cit",
         "  CIT (80 B)\n"
         "  level0:      \"Hamlet\"\n"
         "  level1:      \"Village\"\n"
         "  level2:      \"Town\"\n"
         "  level3:      \"Great City\"\n"},
        // Empty unit names are left out.
        {"Data/Side1.PGS",
         "  PGS (228 B)\n"
         "  side:        \"The Red Kingdom\"\n"
         "  header:      1 0 3 0 0 0 20\n"
         "  unit0:       \"knight\"\n"
         "  unit1:       \"archer\"\n"
         "  unit3:       \"griffin\"\n"},
        // A damaged file is reported in the dump but does not fail the run.
        {"army/Broken.arm", "  (error: truncated input)\n"},
    };
    // Each file runs alone. Status 0 for Broken.arm shows that a decoding error is written into
    // the dump on standard output and does not fail the run.
    for (const auto& c : cases) {
        std::string path = in_sample(c.rel);
        ToolRun r = run_tool("toskavel-records", {path});
        EXPECT_EQ(r.status, 0) << c.rel;
        EXPECT_EQ(r.out, path + ":\n" + c.body) << c.rel;
        EXPECT_EQ(r.err, "") << c.rel;
    }
}

TEST(RecordsTool, DamagedAndForeignFiles) {
    TempDir t;
    ArmFields f;
    // A valid ARM record with one byte added. A record longer than its kind's size is "invalid
    // data", not truncated input.
    std::vector<uint8_t> arm = arm_bytes(f);
    arm.push_back(0);
    write_file(t / "long.arm", arm);
    write_file(t / "empty.her", std::string());
    // 227 bytes is one short of the sample PGS's 228, so the file reads as truncated input.
    write_file(t / "x.PGS", std::string(227, 'p'));
    // The dot belongs to the folder. The file "file" has no extension, so its type is shown as a
    // bare '.'.
    write_file(t / "old.data" / "file", std::string(9, 'a'));
    // The heading keeps only the first 15 bytes of the type after its dot: ".abcdefghijklmno",
    // with "pq" dropped.
    write_file(t / "v.abcdefghijklmnopq", std::string(9, 'a'));
    write_file(t / "noext", std::string(9, 'a'));
    // A known type exits 0 even when its bytes fail to decode. An unknown type exits 1.
    struct {
        std::string rel;
        int status;
        std::string body;
    } cases[] = {
        {"long.arm", 0, "  (error: invalid data)\n"},
        {"empty.her", 0, "  (error: truncated input)\n"},
        {"x.PGS", 0, "  (error: truncated input)\n"},
        // The dot in the folder name does not make a type.
        {"old.data/file", 1, "  (unknown record type '.'; expected flg/cit/arm/itm/pgs/her)\n"},
        {"v.abcdefghijklmnopq", 1, "  (unknown record type '.abcdefghijklmno'; expected flg/cit/arm/itm/pgs/her)\n"},
        {"noext", 1, "  (unknown record type '.'; expected flg/cit/arm/itm/pgs/her)\n"},
    };
    for (const auto& c : cases) {
        std::string path = (t / c.rel).string();
        ToolRun r = run_tool("toskavel-records", {path});
        EXPECT_EQ(r.status, c.status) << c.rel;
        EXPECT_EQ(r.out, path + ":\n" + c.body) << c.rel;
    }
}

TEST(RecordsTool, UnreadableFilesFailTheRunButTheOthersAreDumped) {
    TempDir t;
    // Nine bytes, "abc" and six NULs; the NULs end the basename, shown as "abc".
    write_file(t / "a.flg", std::string("abc\0\0\0\0\0\0", 9));
    std::string missing = (t / "missing.arm").string();
    std::string dir = t.str();
    std::string good = (t / "a.flg").string();
    // Files are handled in argument order. The missing file and the directory each get one line on
    // standard error and make the status 1, while a.flg between them is still dumped.
    ToolRun r = run_tool("toskavel-records", {missing, good, dir});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, good + ":\n  FLG (9 B)\n  basename:    \"abc\"\n");
    EXPECT_EQ(r.err, "toskavel-records: cannot read '" + missing +
                         "': No such file or directory\ntoskavel-records: cannot read '" + dir +
                         "': not a regular file\n");
}

// Names with the bytes a terminal acts on (ESC, a newline, DEL) are shown
// escaped in the message and in the file's heading (the type: its first 15
// bytes); its fields are printed as before.
TEST(RecordsTool, NamesAreShownEscaped) {
    TempDir t;
    // The path as the tool prints it: the temporary folder and the escaped form of kHostileName.
    const std::string shown = t.str() + "/" + kHostileShown;
    const std::string flg = (t / (std::string(kHostileName) + ".flg")).string();
    // Its text field too holds ESC and a C1 CSI.
    write_file(flg, std::string("a\x1b"
                                "c\xc2\x9b\0\0\0",
                                9));
    // A file whose extension is the hostile name. Its unknown type appears in the heading with the
    // terminal's bytes escaped.
    const std::string odd = (t / (std::string("x.") + kHostileName)).string();
    write_file(odd, std::string("abc"));
    const std::string missing = (t / kHostileName).string();
    const ToolRun r = run_tool("toskavel-records", {missing, flg, odd});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toskavel-records: cannot read '" + shown + "': No such file or directory\n");
    // The field's ESC and the C1 bytes 0xc2 0x9b appear as \x escapes, and the trailing NULs end
    // it. The odd file's unknown type is reported on standard output, not standard error.
    EXPECT_EQ(r.out, shown + ".flg:\n  FLG (9 B)\n  basename:    \"a\\x1bc\\xc2\\x9b\"\n" + t.str() + "/x." +
                         kHostileShown +
                         ":\n  (unknown record type '.red\\x1b[31m\\nforged'; expected flg/cit/arm/itm/pgs/her)\n");
}
