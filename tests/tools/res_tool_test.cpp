// toskavel-res, run as a program on the sample data root's UI resource file
// and on damaged files.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/tamb_bytes.h"
#include "tests/tools/hostile_files.h"
#include "tests/tools/tool_sample.h"

using namespace toskavel_test;

namespace {

// The dump of the sample's "Data/VSTI.Res", worked out from the layout it
// was written with: sections start after the 40-byte header and two 40-byte
// font entries (0x78); each section spans 8 + its data + 12 bytes, an empty
// one 20.
const char* const kSampleDump =
    "  header: 669 B file, version=40, fonts=2, fontDirBytes=80\n"
    "  fonts:\n"
    "    [0] id=1 size=12 tag=0x544e4f46 face=\"Serif\"\n"
    "    [1] id=2 size=20 tag=0x544e4f46 face=\"TitleBig\"\n"
    "  sections: 8\n"
    "    #0 recsize=16 count=3 @0x78  refs: bitmap=0 widget=3 other=0\n"
    "    #1 recsize=16 count=3 @0xbc  refs: bitmap=0 widget=0 other=2\n"
    "    #2 recsize=32 count=2 @0x100  refs: bitmap=2 widget=0 other=0\n"
    "    #3 recsize=8 count=3 @0x154  refs: bitmap=0 widget=0 other=0\n"
    "    #4 recsize=32 count=2 @0x180  refs: bitmap=0 widget=0 other=0\n"
    "    #5 recsize=88 count=1 @0x1d4  refs: bitmap=0 widget=0 other=0\n"
    "    #6 recsize=0 count=0 @0x240  refs: bitmap=0 widget=0 other=0\n"
    "    #7 recsize=12 count=2 @0x254  refs: bitmap=1 widget=1 other=0\n"
    "  section refs total: bitmap=3 widget=4 other=2 (named records=9)\n"
    "  tail: 29 B at 0x280 (opaque; 2 NUL-terminated strings >= 3 chars)\n";

}  // namespace

// No files: status 2, nothing on standard output, and the usage on standard error.
TEST(ResTool, WithoutFilesPrintsTheUsage) {
    ToolRun r = run_tool("toskavel-res", {});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "usage: toskavel-res FILE...\n"
              "  decodes TAMB [TAMB40] .RES UI resource files\n");
}

// The whole dump, heading included, must match kSampleDump byte for byte.
TEST(ResTool, DumpsTheSampleResource) {
    std::string path = (sample() / "root" / "Data" / "VSTI.Res").string();
    ToolRun r = run_tool("toskavel-res", {path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, path + ":\n" + kSampleDump);
    EXPECT_EQ(r.err, "");
}

TEST(ResTool, HeaderOnlyFile) {
    TempDir t;
    // The printed fields show the entry's order: tag 0xDEADBEEF, size 9, id 4, face. A 40-byte
    // header and one 40-byte font entry make the 80 B file. With no sections, the tail starts at
    // 0x50 and is empty.
    Bytes b = tamb_header(7, {{0xDEADBEEF, 9, 4, "ABCDEFGH"}});
    write_file(t / "h.res", b.vec());
    std::string path = (t / "h.res").string();
    ToolRun r = run_tool("toskavel-res", {path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, path +
                         ":\n"
                         "  header: 80 B file, version=7, fonts=1, fontDirBytes=40\n"
                         "  fonts:\n"
                         "    [0] id=4 size=9 tag=0xdeadbeef face=\"ABCDEFGH\"\n"
                         "  sections: 0\n"
                         "  section refs total: bitmap=0 widget=0 other=0 (named records=0)\n"
                         "  tail: 0 B at 0x50 (opaque; 0 NUL-terminated strings >= 3 chars)\n");
}

// A face name is the file's own text: the bytes a terminal acts on are
// shown escaped.
TEST(ResTool, FaceNamesAreShownEscaped) {
    TempDir t;
    // The face holds ESC, a CSI sequence and the C1 bytes 0xc2 0x9b, and each non-printing byte
    // comes out as \x. Tag 1 prints as 0x00000001, in eight hex digits.
    write_file(t / "h.res", tamb_header(7, {{1, 9, 4, "A\x1b[2J\xc2\x9b"}}).vec());
    const ToolRun r = run_tool("toskavel-res", {(t / "h.res").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\n    [0] id=4 size=9 tag=0x00000001 face=\"A\\x1b[2J\\xc2\\x9b\"\n"), std::string::npos)
        << r.out;
}

// The status is 1 when any file fails. Every file is still dumped in argument order, and decode
// errors appear inside the dump on standard output.
TEST(ResTool, ExitStatusIsTheOrOverTheFiles) {
    TempDir t;
    std::string good = (t / "good.res").string();
    // One font entry with every field zero: id, size and tag print as 0 and the face as "".
    write_file(good, tamb_header(1, {{}}).vec());
    std::string short_file = (t / "short.res").string();
    // "[TAMB40]" and 31 NULs make 39 bytes, one short of the 40-byte header, so the file is
    // truncated input.
    write_file(short_file, std::string("[TAMB40]").append(31, '\0'));
    std::string bad_magic = (t / "magic.res").string();
    Bytes b = tamb_header(1, {{}});
    // Overwriting the magic's second byte makes the file invalid data rather than truncated.
    b.put_u8(1, 'X');
    write_file(bad_magic, b.vec());
    std::string missing = (t / "missing.res").string();

    const std::string good_dump = good +
                                  ":\n"
                                  "  header: 80 B file, version=1, fonts=1, fontDirBytes=40\n"
                                  "  fonts:\n"
                                  "    [0] id=0 size=0 tag=0x00000000 face=\"\"\n"
                                  "  sections: 0\n"
                                  "  section refs total: bitmap=0 widget=0 other=0 (named records=0)\n"
                                  "  tail: 0 B at 0x50 (opaque; 0 NUL-terminated strings >= 3 chars)\n";
    {
        ToolRun r = run_tool("toskavel-res", {good, short_file});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, good_dump + short_file + ":\n  (error: truncated input)\n");
    }
    {
        ToolRun r = run_tool("toskavel-res", {bad_magic, good});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, bad_magic + ":\n  (error: invalid data)\n" + good_dump);
    }
    {
        // A missing file gets no heading on standard output, only its message on standard error,
        // and the good file after it is still dumped.
        ToolRun r = run_tool("toskavel-res", {missing, good});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, good_dump);
        EXPECT_EQ(r.err, "toskavel-res: cannot read '" + missing + "': No such file or directory\n");
    }
    {
        // A folder is refused as "not a regular file" on standard error.
        ToolRun r = run_tool("toskavel-res", {t.str()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "toskavel-res: cannot read '" + t.str() + "': not a regular file\n");
    }
}
