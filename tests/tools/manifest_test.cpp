/*
 * Tests the manifest library in two stages. First it parses text whose lines give a 64-digit hex
 * digest, a path, an optional kind with '?' for optional, and a note in parentheses. Then it
 * checks the parsed entries against a file index opened on a folder. A Parsed holder frees the
 * manifest in its destructor, so a case can stop early without leaking. A check fills a result
 * with the missing and mismatched paths, which is released by its own free call, and expected
 * digests come from the coreutils sha256sum program.
 */
#include "tools/manifest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace fs = std::filesystem;
using toskavel_test::TempDir;
using toskavel_test::write_file;

namespace {

// A well-formed digest of 64 lowercase hex digits, used where a line only has to parse or where a
// mismatch is wanted.
const std::string H = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Owns one parse outcome; the destructor frees the entries even when an ASSERT leaves the test
// early.
struct Parsed {
    toskavel_status status;
    int32_t line;
    toskavel_manifest m;
    ~Parsed() { toskavel_manifest_free(&m); }
};

std::unique_ptr<Parsed> parse(const std::string& text) {
    auto p = std::make_unique<Parsed>();
    p->line = -1;
    p->m = toskavel_manifest{};
    p->status = toskavel_manifest_parse(text.data(), text.size(), &p->m, &p->line);
    return p;
}

// Digest by coreutils, independent of the library.
std::string sha256sum_of(const fs::path& p) {
    // Runs the command through the shell with popen and keeps the first 64 bytes of output, the
    // hex digest that comes before the file name. An empty string comes back when the pipe cannot
    // open or yields fewer bytes.
    std::string cmd = "sha256sum '" + p.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    char buf[65] = {};
    if (!pipe || std::fread(buf, 1, 64, pipe.get()) != 64) return "";
    return std::string(buf, 64);
}

toskavel_vfs_owner open_index(const fs::path& root) {
    toskavel_vfs* v = nullptr;
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; the index goes
    // to an owner that releases it.
    EXPECT_EQ(toskavel_vfs_open(&v, root.c_str(), nullptr, nullptr), TOSKAVEL_OK);
    return toskavel_vfs_owner(v);
}

std::vector<std::string> list(char** items, uint64_t n) { return std::vector<std::string>(items, items + n); }

}  // namespace

// A single space or tab ends the hash. Single spaces belong to the path, and two or more blanks
// lead to the kind, where '?' sets optional and later words are skipped. A note sits in
// parentheses, keeps nested ones and may be empty. A note alone may follow the path after one
// space, leaving the kind empty. Paths and notes of 255 bytes are accepted.
TEST(ManifestParse, GoodLines) {
    const struct {
        std::string line;
        const char *path, *kind;
        int32_t optional;
        const char* note;
    } cases[] = {
        {H + " Data/Map.pcx  base", "Data/Map.pcx", "base", 0, ""},
        {H + "\tData/My File.pcx  base", "Data/My File.pcx", "base", 0, ""},
        {H + " a\t \tmod?", "a", "mod", 1, ""},
        {H + "    a  shim  (extra note)", "a", "shim", 0, "extra note"},
        {H + " a  base skipped words (n)", "a", "base", 0, "n"},
        {H + " a  base   \t", "a", "base", 0, ""},
        {H + " note/only.txt (not shipped)", "note/only.txt", "", 0, "not shipped"},
        {H + " a b\t(x (y) z)", "a b", "", 0, "x (y) z"},
        {H + " a  base ()", "a", "base", 0, ""},
        {H + " " + std::string(255, 'p') + "  base (" + std::string(255, 'n') + ")", nullptr, "base", 0, nullptr},
    };
    for (const auto& c : cases) {
        auto p = parse(c.line + "\n");
        ASSERT_EQ(p->status, TOSKAVEL_OK) << c.line;
        ASSERT_EQ(p->m.count, 1u);
        const toskavel_manifest_entry& e = p->m.entries[0];
        EXPECT_EQ(std::string(e.sha256), H);
        // A null path in the table means the 255 'p' bytes of the last case are compared.
        if (c.path)
            EXPECT_STREQ(e.path, c.path) << c.line;
        else
            EXPECT_EQ(std::string(e.path), std::string(255, 'p'));
        EXPECT_STREQ(e.kind, c.kind) << c.line;
        EXPECT_EQ(e.optional, c.optional) << c.line;
        if (c.note)
            EXPECT_STREQ(e.note, c.note) << c.line;
        else
            EXPECT_EQ(std::string(e.note), std::string(255, 'n'));
    }
}

// Each bad line is third, after a comment and a blank line, so the reported line is 3, and the
// good line after it must not be kept. Refused: an indented comment, an uppercase digit, 63
// digits, a path with neither kind nor note, an unknown kind, words after the kind with no note,
// text after the note, 256 bytes of path or note, a NUL and a control byte.
TEST(ManifestParse, BadLines) {
    std::string upper = H;
    upper[10] = 'A';
    const std::string cases[] = {
        " # indented comment",
        upper + " a  base",
        H.substr(0, 63) + " a  base",
        H,
        H + "   ",
        H + "x a  base",
        H + " a base",
        H + " a  mods",
        H + " a  base!",
        H + " a  base?(x)",
        H + " a  ?",
        H + " a  ",
        H + " a  base (unclosed",
        H + " a  base (x) y",
        H + " a  base extra",
        H + " (note only, no path)",
        H + " a (x",
        H + " " + std::string(256, 'p') + "  base",
        H + " " + std::string(256, 'p') + " (n)",
        H + " a  base (" + std::string(256, 'n') + ")",
        H + " a (" + std::string(256, 'n') + ")",
        H + std::string(" a\0b  base", 10),
        "  \x01",
    };
    for (const auto& line : cases) {
        auto p = parse("# first\n\n" + line + "\n" + H + " fine  base\n");
        EXPECT_EQ(p->status, TOSKAVEL_INVALID) << line;
        // Line numbers count from 1, with comment and blank lines included.
        EXPECT_EQ(p->line, 3) << line;
        EXPECT_EQ(p->m.count, 0u);
        EXPECT_EQ(p->m.entries, nullptr);
    }
}

// A CRLF or a lone CR at the very end ends a line, and the last line needs no newline. Blank,
// whitespace-only and '#' lines are skipped, and a '#' directly before a digest makes the whole
// line a comment.
TEST(ManifestParse, LineEndingsAndSkippedLines) {
    const struct {
        std::string text;
        uint64_t count;
    } cases[] = {
        {"", 0},
        {"# only a comment\n\n \t \n#another", 0},
        {H + " a  base\r\n" + H + " b  mod\r", 2},
        {H + " a  base\n" + H + " b  mod", 2},
        {"\r\n" + H + " a  base\r\n\r\n", 1},
        {"#" + H + " a  base\n", 0},
    };
    for (const auto& c : cases) {
        auto p = parse(c.text);
        EXPECT_EQ(p->status, TOSKAVEL_OK) << c.text;
        EXPECT_EQ(p->m.count, c.count) << c.text;
    }
    auto p = parse(H + " a  base\r\n" + H + " b  mod\r");
    EXPECT_STREQ(p->m.entries[1].kind, "mod");
    // A '\r' that does not end a line is part of it.
    EXPECT_EQ(parse(H + " a  base\r \n")->status, TOSKAVEL_INVALID);
}

TEST(ManifestParse, ManyEntriesKeepOrder) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += H + " file" + std::to_string(i) + "  base\n";
    auto p = parse(text);
    ASSERT_EQ(p->status, TOSKAVEL_OK);
    ASSERT_EQ(p->m.count, 1000u);
    EXPECT_STREQ(p->m.entries[0].path, "file0");
    EXPECT_STREQ(p->m.entries[999].path, "file999");
}

// Null text is refused and the line number set to 0, a null output manifest is refused, a null
// line pointer is allowed, and both free functions take null.
TEST(ManifestParse, BadArguments) {
    toskavel_manifest m{};
    int32_t line = 5;
    EXPECT_EQ(toskavel_manifest_parse(nullptr, 0, &m, &line), TOSKAVEL_INVALID);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(toskavel_manifest_parse("", 0, nullptr, &line), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_manifest_parse("", 0, &m, nullptr), TOSKAVEL_OK);
    toskavel_manifest_free(nullptr);
    toskavel_manifest_check_result_free(nullptr);
}

// Paths are found regardless of case and with '\\' as a separator, yet reported as the manifest
// spells them and in manifest order. An absent optional entry and a note-only entry are not
// missing; a present optional entry with a wrong digest is a mismatch.
TEST(ManifestCheck, ListsMissingAndMismatchInOrder) {
    TempDir t;
    write_file(t / "root/Data/Good.bin", "good");
    write_file(t / "root/Data/Changed.bin", "changed");
    write_file(t / "root/opt/Present.txt", "present");
    write_file(t / "ref/changed", "as shipped");
    const std::string good = sha256sum_of(t / "root/Data/Good.bin");
    const std::string changed = sha256sum_of(t / "ref/changed");
    // This is the reference file's digest, not Present.txt's, so that entry mismatches.
    const std::string present_bad = sha256sum_of(t / "ref/changed");
    const std::string text = "# test manifest\n" + good + " DATA/GOOD.BIN  base\n" + good + " Data/Gone.bin  mod\n" +
                             changed + " data\\changed.bin  base (edited)\n" + good + " Data/Optional.bin  shim?\n" +
                             present_bad + " OPT/present.txt  base?\n" + good + " Data/NoteOnly.bin (never read)\n" +
                             good + " Second/Gone.bin  base\n";
    auto p = parse(text);
    ASSERT_EQ(p->status, TOSKAVEL_OK);
    auto index = open_index(t / "root");
    toskavel_manifest_check_result r;
    // Fills the result with a 0x55 pattern, so the check must set every field it reports rather
    // than rely on zeroes.
    std::memset(&r, 0x55, sizeof r);
    ASSERT_EQ(toskavel_manifest_check(&p->m, index.get(), &r), TOSKAVEL_OK);
    EXPECT_EQ(list(r.missing, r.missing_count), (std::vector<std::string>{"Data/Gone.bin", "Second/Gone.bin"}));
    EXPECT_EQ(list(r.mismatch, r.mismatch_count), (std::vector<std::string>{"data\\changed.bin", "OPT/present.txt"}));
    toskavel_manifest_check_result_free(&r);
    EXPECT_EQ(r.missing, nullptr);
    EXPECT_EQ(r.missing_count, 0u);
}

TEST(ManifestCheck, ManyFindingsGrowTheLists) {
    TempDir t;
    write_file(t / "root/x", "x");
    std::string text;
    // Each turn adds an absent file and an entry X. X finds root/x regardless of case, but its
    // content does not match H, which gives 40 missing and 40 mismatches.
    for (int i = 0; i < 40; ++i) text += H + " absent" + std::to_string(i) + "  base\n" + H + " X  base\n";
    auto p = parse(text);
    auto index = open_index(t / "root");
    toskavel_manifest_check_result r{};
    ASSERT_EQ(toskavel_manifest_check(&p->m, index.get(), &r), TOSKAVEL_OK);
    EXPECT_EQ(r.missing_count, 40u);
    EXPECT_EQ(r.mismatch_count, 40u);
    EXPECT_STREQ(r.missing[39], "absent39");
    toskavel_manifest_check_result_free(&r);
}

// An I/O error returns TOSKAVEL_IO and leaves the result empty, dropping the missing entry already
// found on the first line.
TEST(ManifestCheck, ReadErrorEndsTheCheck) {
    TempDir t;
    write_file(t / "root/a", "a");
    write_file(t / "root/b", "b");
    auto p = parse(H + " missing  base\n" + H + " a  base\n" + H + " b  base\n");
    auto index = open_index(t / "root");
    // b turns into a folder after the index was taken: it opens but cannot be read.
    fs::remove(t / "root/b");
    fs::create_directory(t / "root/b");
    toskavel_manifest_check_result r{};
    EXPECT_EQ(toskavel_manifest_check(&p->m, index.get(), &r), TOSKAVEL_IO);
    EXPECT_EQ(r.missing_count, 0u);
    EXPECT_EQ(r.missing, nullptr);
    EXPECT_EQ(r.mismatch_count, 0u);
    // A file gone since the index was taken is an I/O error, not missing.
    fs::remove(t / "root/b");
    EXPECT_EQ(toskavel_manifest_check(&p->m, index.get(), &r), TOSKAVEL_IO);

    EXPECT_EQ(toskavel_manifest_check(nullptr, index.get(), &r), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_manifest_check(&p->m, nullptr, &r), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_manifest_check(&p->m, index.get(), nullptr), TOSKAVEL_INVALID);
}

TEST(ManifestCheck, FilesOfManySizesSideBySide) {
    // Files are hashed two at a time in pieces: sizes around the piece and
    // block edges, pairs that end at different times, odd counts.
    TempDir t;
    const size_t sizes[] = {0,      1,      64,     131072, 131073, 3 * 1024 * 1024 + 17, 200000, 65, 262144, 5,
                            122880, 122881, 245759, 245760, 122879};
    std::string text;
    int k = 0;
    for (size_t n : sizes) {
        std::string data(n, '\0');
        for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>((i * 131 + n) >> 3);
        const std::string name = "F" + std::to_string(k++) + ".bin";
        write_file(t / "root" / name, data);
        text += sha256sum_of(t / "root" / name) + " " + name + "  base\n";
        // An absent entry goes in after the fourth file. After the sixth, F1 is listed again with
        // F0's digest; F0 is empty and F1 holds one byte, so only that second listing mismatches.
        if (k == 4) text += H + " Absent.bin  base\n";
        if (k == 6) text += sha256sum_of(t / "root/F0.bin") + " F1.bin  mod\n";  // listed twice, wrong digest
    }
    auto p = parse(text);
    ASSERT_EQ(p->status, TOSKAVEL_OK);
    auto index = open_index(t / "root");
    toskavel_manifest_check_result r{};
    ASSERT_EQ(toskavel_manifest_check(&p->m, index.get(), &r), TOSKAVEL_OK);
    EXPECT_EQ(list(r.missing, r.missing_count), (std::vector<std::string>{"Absent.bin"}));
    EXPECT_EQ(list(r.mismatch, r.mismatch_count), (std::vector<std::string>{"F1.bin"}));
    toskavel_manifest_check_result_free(&r);
}

TEST(ManifestCheck, LargeFileDigestsInPieces) {
    TempDir t;
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) >> 3);
    write_file(t / "root/Big.dat", big);
    // The lowercase big.dat in the manifest finds Big.dat.
    auto p = parse(sha256sum_of(t / "root/Big.dat") + " big.dat  base\n");
    auto index = open_index(t / "root");
    toskavel_manifest_check_result r{};
    ASSERT_EQ(toskavel_manifest_check(&p->m, index.get(), &r), TOSKAVEL_OK);
    EXPECT_EQ(r.missing_count + r.mismatch_count, 0u);
    toskavel_manifest_check_result_free(&r);
}
