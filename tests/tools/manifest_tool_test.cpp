// toskavel-manifest-check as a user runs it: output, messages, exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/files.h"
#include "tests/tools/hostile_files.h"

namespace fs = std::filesystem;
using toskavel_test::run_tool;
using toskavel_test::TempDir;
using toskavel_test::write_file;

namespace {

const char* const TOOL = "toskavel-manifest-check";

// Gets the digest from the coreutils sha256sum program through the shell, or an empty string when
// the pipe fails or yields fewer than 64 bytes.
std::string sha256sum_of(const fs::path& p) {
    std::string cmd = "sha256sum '" + p.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    char buf[65] = {};
    if (!pipe || std::fread(buf, 1, 64, pipe.get()) != 64) return "";
    return std::string(buf, 64);
}

}  // namespace

// Any finding gives exit 1 with stderr empty. Missing lines come before mismatch lines even though
// Edited.bin is listed before Absent.bin, and paths print as the manifest spells them.
TEST(ManifestTool, ReportsMissingThenMismatch) {
    TempDir t;
    write_file(t / "root/data/ok.bin", "ok");
    write_file(t / "root/data/edited.bin", "edited");
    write_file(t / "ref", "original");
    const std::string text = sha256sum_of(t / "root/data/ok.bin") + " DATA/OK.BIN  base\n" + sha256sum_of(t / "ref") +
                             " Data/Edited.bin  base\n" + sha256sum_of(t / "ref") + " Data/Absent.bin  mod\n";
    write_file(t / "m.txt", text);
    auto r = run_tool(TOOL, {(t / "root").string(), (t / "m.txt").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "missing: Data/Absent.bin\nmismatch: Data/Edited.bin\n");
    EXPECT_EQ(r.err, "");
}

// Exit 0 with no output: A.txt matches as a.txt, and neither the absent optional entry nor the
// note-only entry is reported.
TEST(ManifestTool, CleanRootAndOptionalAbsence) {
    TempDir t;
    write_file(t / "root/A.txt", "a");
    const std::string a = sha256sum_of(t / "root/A.txt");
    write_file(t / "m.txt", "# comment\n\n" + a + " a.txt  base\n" + a + " extra/Optional.txt  mod?\n" + a +
                                " Not/Here.txt (listed for reference)\n");
    auto r = run_tool(TOOL, {(t / "root").string(), (t / "m.txt").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST(ManifestTool, CommentsOnly) {
    TempDir t;
    fs::create_directories(t / "root");
    write_file(t / "m.txt", "# nothing listed\n\n");
    auto r = run_tool(TOOL, {(t / "root").string(), (t / "m.txt").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST(ManifestTool, Errors) {
    TempDir t;
    fs::create_directories(t / "root");
    write_file(t / "file", "not a folder");
    write_file(t / "bad.txt", "# header\n\nnot a digest line\n");
    write_file(t / "empty.txt", "");
    const std::string root = (t / "root").string(), bad = (t / "bad.txt").string();
    const std::string absent = (t / "absent").string(), file = (t / "file").string();
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "usage: toskavel-manifest-check DATA_ROOT MANIFEST\n"},
        {{root}, "usage: toskavel-manifest-check DATA_ROOT MANIFEST\n"},
        {{root, bad, "x"}, "usage: toskavel-manifest-check DATA_ROOT MANIFEST\n"},
        {{absent, bad}, "toskavel-manifest-check: cannot open data root '" + absent + "': No such file or directory\n"},
        {{file, bad}, "toskavel-manifest-check: cannot open data root '" + file + "': Not a directory\n"},
        {{root, absent}, "toskavel-manifest-check: cannot read manifest '" + absent + "': No such file or directory\n"},
        {{root, root}, "toskavel-manifest-check: cannot read manifest '" + root + "': not a regular file\n"},
        {{root, bad}, "toskavel-manifest-check: manifest parse error at line 3: invalid data\n"},
    };
    for (const auto& c : cases) {
        auto r = run_tool(TOOL, c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// The manifest is readable by others, so only the root, which has no permissions, can fail for the
// other user; the test is skipped, with the reason, when that run cannot happen.
TEST(ManifestTool, UnreadableRoot) {
    TempDir t;
    write_file(t / "root/a.txt", "a");
    write_file(t / "m.txt", "# empty\n");
    fs::permissions(t / "m.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::permissions(t / "root", fs::perms::none);
    const std::vector<std::string> args = {(t / "root").string(), (t / "m.txt").string()};
    const auto u = toskavel_test::run_tool_unprivileged(TOOL, args, t.path());
    if (!u.ran) GTEST_SKIP() << u.why;
    EXPECT_EQ(u.run.status, 1);
    EXPECT_EQ(u.run.err, "toskavel-manifest-check: cannot open data root '" + args[0] + "': Permission denied\n");
}

// The root is readable by others and only lost+found inside it is not; the message names that
// folder within the root's message.
TEST(ManifestTool, UnreadableSubFolderIsNamed) {
    TempDir t;
    write_file(t / "root/a.txt", "a");
    write_file(t / "root/lost+found/x", "x");
    write_file(t / "m.txt", "# empty\n");
    fs::permissions(t / "m.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::permissions(t / "root", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(t / "root/lost+found", fs::perms::owner_all);
    const std::vector<std::string> args = {(t / "root").string(), (t / "m.txt").string()};
    const auto u = toskavel_test::run_tool_unprivileged(TOOL, args, t.path());
    if (!u.ran) GTEST_SKIP() << u.why;
    EXPECT_EQ(u.run.status, 1);
    EXPECT_EQ(u.run.err, "toskavel-manifest-check: cannot open data root '" + args[0] + "': cannot read folder '" +
                             args[0] + "/lost+found': Permission denied\n");
}

TEST(ManifestTool, CheckFailure) {
    // A host path longer than the system accepts: the root sits deep (made
    // step by step, since no single call may name it whole), the file name is
    // long.
    TempDir t;
    // The working folder changes so the path can be built one step at a time, and it is restored
    // before the tool runs.
    const fs::path before = fs::current_path();
    fs::current_path(t.path());
    fs::path root = t.path();
    // Each step adds 201 bytes, a separator and a 200-byte name, and the loop stops at 4096 - 250
    // or more, so the separator and 250-byte file name carry the path past 4096.
    while (root.string().size() < 4096 - 250) {
        fs::create_directory(std::string(200, 'd'));
        fs::current_path(std::string(200, 'd'));
        root /= std::string(200, 'd');
    }
    const std::string name(250, 'f');
    write_file(name, "x");
    const std::string digest = sha256sum_of(name);
    fs::current_path(before);
    ASSERT_GT((root / name).string().size(), 4096u);
    write_file(t / "m.txt", digest + " " + name + "  base\n");
    auto r = run_tool(TOOL, {root.string(), (t / "m.txt").string()});
    EXPECT_EQ(r.status, 1);
    // A path the system cannot take fails the whole check instead of counting as missing or
    // mismatched.
    EXPECT_EQ(r.err, "toskavel-manifest-check: check failed: invalid data\n");
    EXPECT_EQ(r.out, "");
}

TEST(ManifestTool, LongHostPathsAreChecked) {
    // Past the old 1,024-character buffers, within what the system accepts.
    TempDir t;
    fs::path root = t.path();
    // Five 200-byte folders and a 200-byte name add 1206 bytes, so the path passes 1024 whatever
    // the length of the temporary folder.
    for (int i = 0; i < 5; ++i) root /= std::string(200, 'd');
    const std::string name(200, 'f');
    write_file(root / name, "x");
    ASSERT_GT((root / name).string().size(), 1024u);
    write_file(t / "m.txt", sha256sum_of(root / name) + " " + name + "  base\n");
    auto r = run_tool(TOOL, {root.string(), (t / "m.txt").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

// A manifest that is no regular file is named with the reason, and a FIFO
// in its place is never waited on.
TEST(ManifestTool, ManifestThatIsNoFileIsRefusedAtOnce) {
    TempDir t;
    write_file(t / "root/a.txt", "a");
    // Each input is made in place of the manifest, and run_tool_within caps the run at kToolLimit,
    // so a tool blocked on a FIFO fails the test instead of hanging.
    for (const toskavel_test::HostileInput& h : toskavel_test::hostile_files()) {
        SCOPED_TRACE(h.what);
        const fs::path m = t / h.what;
        h.make(m);
        const auto r =
            toskavel_test::run_tool_within(TOOL, {(t / "root").string(), m.string()}, toskavel_test::kToolLimit);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "toskavel-manifest-check: cannot read manifest '" + m.string() + "': " + h.why + "\n");
    }
}

// Only a user whom permissions bind is refused: as root the tool runs as
// another user, or the test is skipped.
TEST(ManifestTool, AnUnreadableManifestSaysPermissionDenied) {
    TempDir t;
    write_file(t / "root/a.txt", "a");
    write_file(t / "m.txt", "# empty\n");
    fs::permissions(t / "root", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(t / "root/a.txt", fs::perms::owner_all | fs::perms::others_read);
    // Only the owner can read the manifest, while the root and a.txt are readable by others, so
    // the other user fails on the manifest alone.
    fs::permissions(t / "m.txt", fs::perms::owner_read);
    const std::vector<std::string> args = {(t / "root").string(), (t / "m.txt").string()};
    const auto u = toskavel_test::run_tool_unprivileged(TOOL, args, t.path());
    if (!u.ran) GTEST_SKIP() << u.why;
    EXPECT_EQ(u.run.status, 1);
    EXPECT_EQ(u.run.err, "toskavel-manifest-check: cannot read manifest '" + args[1] + "': Permission denied\n");
}

TEST(ManifestTool, SampleRootChecksClean) {
    TempDir t;
    // The sample maker writes a root and its manifest, and the checker must find nothing to report
    // in them.
    auto made = run_tool("toskavel-make-sample", {(t / "root").string(), (t / "manifest.txt").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    auto r = run_tool(TOOL, {(t / "root").string(), (t / "manifest.txt").string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
}

// A data root that is no folder says why, as the engine does; a FIFO in
// its place is never waited on.
TEST(ManifestTool, ADataRootThatIsNoFolderSaysWhy) {
    TempDir t;
    write_file(t / "m.txt", "# empty\n");
    for (const toskavel_test::HostileInput& h : toskavel_test::hostile_folders()) {
        SCOPED_TRACE(h.what);
        const fs::path root = t / h.what;
        // Each case is made in place of the root; the manifest is valid and lists nothing, so only
        // the root can fail.
        h.make(root);
        const auto r =
            toskavel_test::run_tool_within(TOOL, {root.string(), (t / "m.txt").string()}, toskavel_test::kToolLimit);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "toskavel-manifest-check: cannot open data root '" + root.string() + "': " + h.why + "\n");
    }
}

// Names with the bytes a terminal acts on are shown escaped: the data root,
// the manifest, and the paths a manifest lists.
TEST(ManifestTool, NamesAreShownEscaped) {
    TempDir t;
    const std::string name = (t / toskavel_test::kHostileName).string();
    const std::string shown = t.str() + "/" + toskavel_test::kHostileShown;
    fs::create_directories(t / "root");
    // This manifest path holds ESC and DEL and is absent from the root, so it must come out
    // escaped on the missing line.
    write_file(t / "m.txt", std::string(64, '0') + " data/\x1b[2Jgone\x7f.bin  base\n");
    // The hostile name is tried first as the root, then as the manifest; the root is opened first,
    // so the second run needs the real root.
    auto r = run_tool(TOOL, {name, (t / "m.txt").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toskavel-manifest-check: cannot open data root '" + shown + "': No such file or directory\n");
    r = run_tool(TOOL, {(t / "root").string(), name});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toskavel-manifest-check: cannot read manifest '" + shown + "': No such file or directory\n");
    r = run_tool(TOOL, {(t / "root").string(), (t / "m.txt").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "missing: data/\\x1b[2Jgone\\x7f.bin\n");
}
