// Controller profiles: the text written and read, kept extra lines, the
// per-user file under XDG_CONFIG_HOME or HOME (pointed at temporary folders),
// GUIDs that may name a file, the atomic save, and the search for the
// controller database.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/pads/pad_profile.h"
#include "tests/support/env.h"
#include "tests/support/files.h"

namespace {

using namespace toskavel_test;
namespace fs = std::filesystem;

// Thirty-two lower-case hex digits, the shape of GUID that the path, load, save and remove
// functions turn into a file name; the tests below use it as that file's base name.
const char* kGuid = "030000005e0400008e02000014010000";

// Writes the default layout and keeps only the text from "[layer0]" on, so an expected profile can
// end with the layout section without spelling it out; whatever the layout writer puts before that
// header is not part of a profile's text.
std::string layout_part() {
    char buf[4096];
    uint64_t n = 0;
    toskavel_pad_layout l;
    toskavel_pad_layout_default(&l);
    EXPECT_EQ(toskavel_pad_layout_write(&l, buf, sizeof buf, &n), TOSKAVEL_OK);
    std::string t(buf, n);
    return t.substr(t.find("[layer0]"));
}

std::string write_text(const toskavel_pad_profile& p) {
    // Every call shares this buffer, but each result is copied into the returned string before the
    // next call can overwrite it; 8192 is also the largest file toskavel_pad_profile_read_file
    // accepts in ReadFileSizes.
    static char buf[8192];
    uint64_t n = 0;
    EXPECT_EQ(toskavel_pad_profile_write(&p, buf, sizeof buf, &n), TOSKAVEL_OK);
    return std::string(buf, n);
}

// The parser takes a pointer and a byte count, so it works on the string's bytes without needing a
// terminator.
toskavel_status parse(const std::string& t, toskavel_pad_profile* p) {
    return toskavel_pad_profile_parse(t.data(), t.size(), p);
}

// Keeps the permission bits plus setuid, setgid and sticky (07777) and drops the file-type bits,
// so a result compares directly with 0600 or 0700; a failed stat is reported with the path and
// yields 0.
mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(PadProfile, TextHasHeaderExtrasThenLayout) {
    toskavel_pad_profile p;
    // Init sets the guid and the default layout, whose id claw-default appears in the expected
    // header.
    toskavel_pad_profile_init(&p, kGuid);
    std::strcpy(p.sdl_mapping, "m,Pad,a:b0,platform:Linux,");
    std::strcpy(p.extra, "deadzone=0.2\nloose words\n");
    // Written order: the comment line, version=1, guid, sdl_mapping, layout_id, then extra copied
    // verbatim (already ending in a line feed), then the layout from [layer0] on.
    EXPECT_EQ(write_text(p), std::string("# toskavel controller profile\nversion=1\nguid=") + kGuid +
                                 "\nsdl_mapping=m,Pad,a:b0,platform:Linux,\nlayout_id=claw-default\n"
                                 "deadzone=0.2\nloose words\n" +
                                 layout_part());
    // 64 bytes cannot hold even the header lines, so the writer reports OVERRUN; the length
    // pointer may be null.
    char small[64];
    EXPECT_EQ(toskavel_pad_profile_write(&p, small, sizeof small, nullptr), TOSKAVEL_OVERRUN);
}

TEST(PadProfile, UnknownLinesAreKeptAndWrittenBack) {
    // version=7 is accepted and not kept, spaces around the key and at line ends are trimmed
    // ("deadzone =0.2  " becomes "deadzone=0.2"), CRLF counts as a line end, and lines that are
    // not known keys go to extra in their original order.
    const std::string text = std::string("# toskavel controller profile\nversion=7\nguid=") + kGuid +
                             "\nsdl_mapping=x,y,a:b1,\ndeadzone =0.2  \nlayout_id=mine\n  free text \r\n" +
                             layout_part();
    toskavel_pad_profile p;
    ASSERT_EQ(parse(text, &p), TOSKAVEL_OK);
    EXPECT_STREQ(p.guid, kGuid);
    EXPECT_STREQ(p.sdl_mapping, "x,y,a:b1,");
    EXPECT_STREQ(p.extra, "deadzone=0.2\nfree text\n");
    EXPECT_STREQ(p.layout.id, "mine");
    const std::string out = write_text(p);
    // Known keys come back in the header, and the kept lines follow layout_id, just before the
    // layout.
    EXPECT_NE(out.find("layout_id=mine\ndeadzone=0.2\nfree text\n[layer0]\n"), std::string::npos) << out;
    toskavel_pad_profile again;
    ASSERT_EQ(parse(out, &again), TOSKAVEL_OK);
    // A byte comparison of the whole record: parsing the written text must reproduce every byte
    // the first parse left, including those past each string's terminator.
    EXPECT_EQ(std::memcmp(&p, &again, sizeof p), 0);
}

TEST(PadProfile, BrokenLayoutKeepsTheDefaultAndTheOtherValues) {
    // "a=jump" makes the layout section broken, so the whole layout, id included despite
    // layout_id=mine, falls back to the default, while guid and sdl_mapping are still taken and
    // parse reports OK.
    const std::string text = std::string("guid=") + kGuid + "\nsdl_mapping=abc\nlayout_id=mine\n[layer0]\na=jump\n";
    toskavel_pad_profile p;
    ASSERT_EQ(parse(text, &p), TOSKAVEL_OK);
    EXPECT_STREQ(p.sdl_mapping, "abc");
    EXPECT_STREQ(p.guid, kGuid);
    toskavel_pad_layout d;
    toskavel_pad_layout_default(&d);
    EXPECT_EQ(std::memcmp(&p.layout, &d, sizeof d), 0);
}

TEST(PadProfile, FieldsAreCutToTheirSizes) {
    // Each field is cut, not refused: guid to 32 characters, sdl_mapping to 511, layout id to 31,
    // and one extra line to 255 characters plus its line feed; the parse still returns OK.
    const std::string text = "guid=" + std::string(40, 'a') + "\nsdl_mapping=" + std::string(600, 'm') +
                             "\nlayout_id=" + std::string(40, 'i') + "\n" + std::string(300, 'w') + "\n[layer0]\n";
    toskavel_pad_profile p;
    ASSERT_EQ(parse(text, &p), TOSKAVEL_OK);
    EXPECT_EQ(std::string(p.guid), std::string(32, 'a'));
    EXPECT_EQ(std::string(p.sdl_mapping), std::string(511, 'm'));
    EXPECT_EQ(std::string(p.layout.id), std::string(31, 'i'));
    EXPECT_EQ(std::string(p.extra), std::string(255, 'w') + "\n");
    // Empty text is valid and resets the record, leaving guid empty rather than the earlier 32
    // a's.
    ASSERT_EQ(parse("", &p), TOSKAVEL_OK);
    EXPECT_STREQ(p.guid, "");
}

TEST(PadProfile, ExtrasStopWhereTheyNoLongerFit) {
    // 40 lines of 20 bytes each ("kNN=" + 15 characters + line feed): 25 fit
    // in 511 bytes, the rest are dropped.
    std::string text, expected;
    for (int i = 0; i < 40; ++i) {
        char line[32];
        // %015d pads the number to fifteen digits, so each line is exactly 20 bytes: k, two
        // digits, '=', fifteen digits and a line feed.
        std::snprintf(line, sizeof line, "k%02d=%015d\n", i, i);
        text += line;
        if ((i + 1) * 20 <= 511) expected += line;
    }
    toskavel_pad_profile p;
    ASSERT_EQ(parse(text, &p), TOSKAVEL_OK);
    EXPECT_EQ(std::string(p.extra), expected);
    EXPECT_EQ(expected.size(), 500u);
}

TEST(PadProfile, PathFollowsXdgThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;  // null: no path
    } cases[] = {
        {"", "/h", "/h/.config/toskavel/controllers/030000005e0400008e02000014010000.toml"},
        {nullptr, "/h", "/h/.config/toskavel/controllers/030000005e0400008e02000014010000.toml"},
        {"/x", "/h", "/x/toskavel/controllers/030000005e0400008e02000014010000.toml"},
        {nullptr, nullptr, nullptr},
        {"", "", nullptr},
    };
    // A non-empty XDG_CONFIG_HOME gives <xdg>/toskavel/controllers/<guid>.toml, and an empty or
    // unset one falls back to <HOME>/.config/...; with neither usable the function returns 0, and
    // the buffer is not checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected ? c.expected : "none");
        ScopedEnv x("XDG_CONFIG_HOME", c.xdg), h("HOME", c.home);
        char buf[1024];
        const int32_t ok = toskavel_pad_profile_path(kGuid, buf, sizeof buf);
        EXPECT_EQ(ok, c.expected ? 1 : 0);
        if (c.expected) {
            EXPECT_STREQ(buf, c.expected);
        }
    }
    // A 1023-character folder fits toskavel_config_dir's 1024-byte buffer with its terminator, but
    // adding /toskavel/controllers/<guid>.toml overflows the 1024-byte path buffer, so the path
    // call returns 0.
    const std::string long_dir = "/" + std::string(1022, 'd');
    ScopedEnv x("XDG_CONFIG_HOME", long_dir.c_str());
    char dir[1024];
    EXPECT_EQ(toskavel_config_dir(dir), 1);
    char buf[1024];
    EXPECT_EQ(toskavel_pad_profile_path(kGuid, buf, sizeof buf), 0);
    // One character more and the folder itself no longer fits, so toskavel_config_dir refuses it.
    const std::string too_long = "/" + std::string(1023, 'd');
    ScopedEnv x2("XDG_CONFIG_HOME", too_long.c_str());
    EXPECT_EQ(toskavel_config_dir(dir), 0);
}

TEST(PadProfile, OnlyThirtyTwoHexDigitsNameAFile) {
    TempDir tmp;
    ScopedEnv x("XDG_CONFIG_HOME", (tmp / "cfg").c_str());
    // Each entry is refused by every entry point: wrong length, a non-hex digit, path separators
    // and dots, or a trailing space.
    const char* bad[] = {
        "",
        "0300",
        "030000005e0400008e0200001401000",    // short
        "030000005e0400008e020000140100000",  // long
        "030000005e0400008e02000014010g00",   // not hex
        "../../../../../../../../etc/pwnd",   // leaves the folder
        "0300/0005e0400008e02000014010000",
        "030000005e0400008e0200001401000 ",
    };
    for (const char* g : bad) {
        SCOPED_TRACE(g);
        char buf[1024];
        EXPECT_EQ(toskavel_pad_profile_path(g, buf, sizeof buf), 0);
        toskavel_pad_profile p;
        // load refuses the GUID with INVALID.
        EXPECT_EQ(toskavel_pad_profile_load(g, &p), TOSKAVEL_INVALID);
        // A longer text is cut to 32 characters by the record itself.
        if (std::strlen(g) <= 32) {
            toskavel_pad_profile_init(&p, g);
            EXPECT_EQ(toskavel_pad_profile_save(&p), TOSKAVEL_INVALID);
        }
        // remove reports 1 here, the same value it gives when there is no file to remove (see
        // SaveLoadAndRemove).
        EXPECT_EQ(toskavel_pad_profile_remove(g), 1);
    }
    // A null GUID with no buffer is refused.
    EXPECT_EQ(toskavel_pad_profile_path(nullptr, nullptr, 0), 0);
    // Nothing but the (empty) controllers folder was created.
    for (auto& e : fs::recursive_directory_iterator(tmp.path())) EXPECT_TRUE(e.is_directory()) << e.path();
    char buf[1024];
    // Upper-case hex digits are accepted too; the check is on hex characters, not on their case.
    EXPECT_EQ(toskavel_pad_profile_path("030000005E0400008E02000014010000", buf, sizeof buf), 1);
}

TEST(PadProfile, SaveLoadAndRemove) {
    TempDir tmp;
    // Neither folder exists yet, so save has to create a, b, toskavel and controllers itself.
    const fs::path cfg = tmp / "a" / "b";
    ScopedEnv x("XDG_CONFIG_HOME", cfg.c_str());
    toskavel_pad_profile p;
    toskavel_pad_profile_init(&p, kGuid);
    std::strcpy(p.sdl_mapping, "030000005e0400008e02000014010000,Pad,a:b0,platform:Linux,");
    std::strcpy(p.extra, "note=1\n");
    ASSERT_EQ(toskavel_pad_layout_set_stick(&p.layout, 0, 0, TOSKAVEL_STICK_POINTER), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_pad_profile_save(&p), TOSKAVEL_OK);
    const fs::path file = cfg / "toskavel" / "controllers" / (std::string(kGuid) + ".toml");
    // The saved file holds exactly the text the writer gives for the same record.
    EXPECT_EQ(read_file(file), write_text(p));
    // The file is owner-only (0600), and each folder save created is 0700, including the XDG
    // folder b itself.
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(cfg / "toskavel"), 0700u);
    EXPECT_EQ(mode_of(cfg / "toskavel" / "controllers"), 0700u);
    EXPECT_EQ(mode_of(cfg), 0700u);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

    // The file's own guid line does not override the one asked for.
    write_file(file, "guid=ffffffffffffffffffffffffffffffff\nsdl_mapping=zz\n");
    toskavel_pad_profile back;
    // load takes the guid from its argument and ignores the file's guid line; sdl_mapping still
    // comes from the file.
    ASSERT_EQ(toskavel_pad_profile_load(kGuid, &back), TOSKAVEL_OK);
    EXPECT_STREQ(back.guid, kGuid);
    EXPECT_STREQ(back.sdl_mapping, "zz");

    // remove returns 0 when it deleted the file and 1 when there was none.
    EXPECT_EQ(toskavel_pad_profile_remove(kGuid), 0);
    EXPECT_EQ(toskavel_pad_profile_remove(kGuid), 1);
    // A missing file is NOT_FOUND, yet the record is still initialised for the asked GUID with the
    // default layout.
    EXPECT_EQ(toskavel_pad_profile_load(kGuid, &back), TOSKAVEL_NOT_FOUND);
    EXPECT_STREQ(back.guid, kGuid);
    EXPECT_STREQ(back.layout.id, "claw-default");
}

TEST(PadProfile, SaveWithoutConfigFolderOrWithAFailingRename) {
    {
        // With both variables unset there is no config folder, so save returns NOT_FOUND.
        ScopedEnv x("XDG_CONFIG_HOME", nullptr), h("HOME", nullptr);
        toskavel_pad_profile p;
        toskavel_pad_profile_init(&p, kGuid);
        EXPECT_EQ(toskavel_pad_profile_save(&p), TOSKAVEL_NOT_FOUND);
    }
    TempDir tmp;
    ScopedEnv x("XDG_CONFIG_HOME", tmp.str().c_str());
    // A folder where the profile should go: the rename fails, and neither a
    // partial profile nor the temporary is left behind.
    const fs::path file = tmp / "toskavel" / "controllers" / (std::string(kGuid) + ".toml");
    fs::create_directories(file / "inside");
    toskavel_pad_profile p;
    toskavel_pad_profile_init(&p, kGuid);
    // The failure is reported as IO, and the folder at the path is left in place.
    EXPECT_EQ(toskavel_pad_profile_save(&p), TOSKAVEL_IO);
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    // write_file checks its arguments first: an empty path or a null record is INVALID.
    EXPECT_EQ(toskavel_pad_profile_write_file(&p, ""), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_pad_profile_write_file(nullptr, "x"), TOSKAVEL_INVALID);
    // A path whose folder does not exist fails at the file system, giving IO.
    EXPECT_EQ(toskavel_pad_profile_write_file(&p, (tmp / "no" / "such" / "f").c_str()), TOSKAVEL_IO);
    const std::string long_path = (tmp / std::string(1020, 'p')).string();
    // A path longer than the writer's limit is refused as OVERRUN, not as an IO error.
    EXPECT_EQ(toskavel_pad_profile_write_file(&p, long_path.c_str()), TOSKAVEL_OVERRUN);
}

TEST(PadProfile, ReadFileSizes) {
    TempDir tmp;
    struct Case {
        size_t size;
        toskavel_status status;
    } cases[] = {{9000, TOSKAVEL_OVERRUN}, {8193, TOSKAVEL_OVERRUN}, {8192, TOSKAVEL_OK}, {0, TOSKAVEL_OK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const fs::path f = tmp / ("p" + std::to_string(c.size));
        std::string text = "sdl_mapping=ok\n";
        // Pads with '#' up to the case's size; for size 0 the resize below cuts the text to
        // nothing, and an empty file still reads as OK.
        text += std::string(c.size > text.size() ? c.size - text.size() : 0, '#');
        text.resize(c.size);
        write_file(f, text);
        toskavel_pad_profile p;
        EXPECT_EQ(toskavel_pad_profile_read_file(f.c_str(), &p), c.status);
    }
    toskavel_pad_profile p;
    // An empty path and a missing file both give NOT_FOUND.
    EXPECT_EQ(toskavel_pad_profile_read_file("", &p), TOSKAVEL_NOT_FOUND);
    EXPECT_EQ(toskavel_pad_profile_read_file((tmp / "none").c_str(), &p), TOSKAVEL_NOT_FOUND);
}

TEST(PadProfile, ControllerDatabaseSearchOrder) {
    TempDir tmp;
    // One candidate file per source, so each case shows which source wins.
    const fs::path env_db = tmp / "env.txt", xdg_db = tmp / "xdg" / "toskavel" / "gamecontrollerdb.txt",
                   home_db = tmp / "home" / ".config" / "toskavel" / "gamecontrollerdb.txt";
    write_file(env_db, "x");
    write_file(xdg_db, "x");
    write_file(home_db, "x");
    const std::string xdg = (tmp / "xdg").string(), home = (tmp / "home").string(), none = (tmp / "none").string();
    // A database installed under /usr/share/SDL2 or /usr/local/share/SDL2 would still be found
    // after the per-user places fail, so the last case can only expect 0 when neither exists.
    const bool system_db = toskavel_file_readable("/usr/share/SDL2/gamecontrollerdb.txt") ||
                           toskavel_file_readable("/usr/local/share/SDL2/gamecontrollerdb.txt");
    struct Case {
        const char* env;
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {env_db.c_str(), xdg.c_str(), home.c_str(), env_db.string()},
        {none.c_str(), xdg.c_str(), home.c_str(), xdg_db.string()},  // an unreadable name moves on
        {nullptr, "", home.c_str(), home_db.string()},
        {nullptr, none.c_str(), home.c_str(), home_db.string()},
        {nullptr, none.c_str(), none.c_str(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The order is the environment variable, then XDG_CONFIG_HOME/toskavel, then
        // HOME/.config/toskavel; an empty or unset variable, or one naming an unreadable file,
        // moves the search on to the next place.
        ScopedEnv e("TOSKAVEL_GAMECONTROLLERDB", c.env), x("XDG_CONFIG_HOME", c.xdg), h("HOME", c.home);
        char buf[1024] = "";
        const int32_t found = toskavel_gamecontrollerdb_locate(buf, sizeof buf);
        if (!c.expected.empty()) {
            EXPECT_EQ(found, 1);
            EXPECT_EQ(std::string(buf), c.expected);
        } else if (!system_db) {
            EXPECT_EQ(found, 0);
        }
    }
    // file_readable returns 0 for an empty or null name and 1 for a file that can be read.
    EXPECT_EQ(toskavel_file_readable(""), 0);
    EXPECT_EQ(toskavel_file_readable(nullptr), 0);
    EXPECT_EQ(toskavel_file_readable(env_db.c_str()), 1);
}

TEST(PadProfile, TextHelpers) {
    char t[] = "value \t\r\n \n";
    // trim_right removes trailing spaces, tabs, CR and LF in place and returns the new length: 11
    // bytes in, "value" (5) out; an all-blank string becomes empty with length 0.
    EXPECT_EQ(toskavel_trim_right(t), 5u);
    EXPECT_STREQ(t, "value");
    char e[] = " \t";
    EXPECT_EQ(toskavel_trim_right(e), 0u);
    char buf[8];
    // Commas become spaces, and the result is cut to fit: with 8 bytes, the first 7 characters
    // "a,b, c," give "a b  c ".
    toskavel_mapping_name_clean(buf, sizeof buf, "a,b, c,dddd");
    EXPECT_STREQ(buf, "a b  c ");
    // A null name gives an empty string.
    toskavel_mapping_name_clean(buf, sizeof buf, nullptr);
    EXPECT_STREQ(buf, "");
}

}  // namespace
