// toskavel-manifest-check as a user runs it: output, messages, exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/files.h"

namespace fs = std::filesystem;
using toskavel_test::run_tool;
using toskavel_test::TempDir;
using toskavel_test::write_file;

namespace {

const char* const TOOL = "toskavel-manifest-check";

std::string sha256sum_of(const fs::path& p) {
    std::string cmd = "sha256sum '" + p.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    char buf[65] = {};
    if (!pipe || std::fread(buf, 1, 64, pipe.get()) != 64) return "";
    return std::string(buf, 64);
}

}  // namespace

TEST(ManifestTool, ReportsMissingThenMismatch) {
    TempDir t;
    write_file(t / "root/data/ok.bin", "ok");
    write_file(t / "root/data/edited.bin", "edited");
    write_file(t / "ref", "original");
    const std::string text = sha256sum_of(t / "root/data/ok.bin") + " DATA/OK.BIN  base\n" +
                             sha256sum_of(t / "ref") + " Data/Edited.bin  base\n" +
                             sha256sum_of(t / "ref") + " Data/Absent.bin  mod\n";
    write_file(t / "m.txt", text);
    auto r = run_tool(TOOL, {(t / "root").string(), (t / "m.txt").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "missing: Data/Absent.bin\nmismatch: Data/Edited.bin\n");
    EXPECT_EQ(r.err, "");
}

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
        {{absent, bad}, "toskavel-manifest-check: cannot open data root '" + absent + "': I/O error\n"},
        {{file, bad}, "toskavel-manifest-check: cannot open data root '" + file + "': I/O error\n"},
        {{root, absent}, "toskavel-manifest-check: cannot read manifest '" + absent + "'\n"},
        {{root, root}, "toskavel-manifest-check: cannot read manifest '" + root + "'\n"},
        {{root, bad}, "toskavel-manifest-check: manifest parse error at line 3: invalid data\n"},
    };
    for (const auto& c : cases) {
        auto r = run_tool(TOOL, c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST(ManifestTool, UnreadableRoot) {
    TempDir t;
    write_file(t / "root/a.txt", "a");
    write_file(t / "m.txt", "# empty\n");
    fs::create_directories(t / "out");
    // Root reads every folder, so the tool runs as an unprivileged user then.
    fs::permissions(t.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(t / "m.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::permissions(t / "out", fs::perms::all);
    fs::permissions(t / "root", fs::perms::none);
    const std::vector<std::string> args = {(t / "root").string(), (t / "m.txt").string()};
    const std::string want = "toskavel-manifest-check: cannot open data root '" + args[0] + "': I/O error\n";
    if (!toskavel_test::permissions_ignored()) {
        auto r = run_tool(TOOL, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, want);
        return;
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        auto r = run_tool(TOOL, args);
        write_file(t / "out/err.txt", r.err);
        _exit(r.status);
    }
    int wst = 0;
    ASSERT_EQ(waitpid(pid, &wst, 0), pid);
    ASSERT_TRUE(WIFEXITED(wst));
    if (WEXITSTATUS(wst) == 100) GTEST_SKIP() << "cannot drop privileges to run the tool";
    EXPECT_EQ(WEXITSTATUS(wst), 1);
    EXPECT_EQ(toskavel_test::read_file(t / "out/err.txt"), want);
}

TEST(ManifestTool, CheckFailure) {
    // A host path too long to build: the root sits deep, the file name is long.
    TempDir t;
    fs::path root = t.path();
    for (int i = 0; i < 4; ++i) root /= std::string(200, 'd');
    const std::string name(200, 'f');
    write_file(root / name, "x");
    write_file(t / "m.txt", sha256sum_of(root / name) + " " + name + "  base\n");
    auto r = run_tool(TOOL, {root.string(), (t / "m.txt").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toskavel-manifest-check: check failed: invalid data\n");
    EXPECT_EQ(r.out, "");
}

TEST(ManifestTool, SampleRootChecksClean) {
    TempDir t;
    auto made = run_tool("toskavel-make-sample", {(t / "root").string(), (t / "manifest.txt").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    auto r = run_tool(TOOL, {(t / "root").string(), (t / "manifest.txt").string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
}
