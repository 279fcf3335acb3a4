/*
 * Checks the data-root index that toskavel_vfs_open builds from temporary trees on disk. One walk
 * per tree records each regular file under a lowercased relative name, and later calls answer from
 * that snapshot. Requests are normalised and matched against the index: resolve gives the host
 * path, read_file loads the bytes, and dir_exists answers for folders that hold indexed files,
 * with an overlay tree searched ahead of the base. Link handling, unreadable folders, size limits
 * and argument checks are covered. Tests that depend on privileges run in a forked child that
 * reports through its exit status and a pipe.
 */
#include "lib/formats/vfs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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

// Opens with the optional overlay and duplicate counter and marks a failure without stopping the
// test. The handle goes to toskavel_vfs_owner, so tests using this never call toskavel_vfs_close
// themselves.
toskavel_vfs_owner open_ok(const fs::path& root, const char* overlay = nullptr, uint64_t* dups = nullptr) {
    toskavel_vfs* v = nullptr;
    toskavel_status st = toskavel_vfs_open(&v, root.c_str(), overlay, dups);
    EXPECT_EQ(st, TOSKAVEL_OK);
    return toskavel_vfs_owner(v);
}

// Lists every entry name in index order; 2048 bytes exceed any name these tests create.
std::vector<std::string> entries(const toskavel_vfs* v) {
    std::vector<std::string> out;
    for (uint64_t i = 0; i < toskavel_vfs_entry_count(v); ++i) {
        char buf[2048];
        EXPECT_EQ(toskavel_vfs_entry(v, i, buf, sizeof buf), TOSKAVEL_OK);
        out.emplace_back(buf);
    }
    return out;
}

// buf starts zeroed, so the returned string is empty unless resolve writes into it.
std::string resolve(const toskavel_vfs* v, const std::string& req, toskavel_status expect = TOSKAVEL_OK) {
    char buf[4096] = {};
    EXPECT_EQ(toskavel_vfs_resolve(v, req.c_str(), buf, sizeof buf), expect) << req;
    return buf;
}

}  // namespace

TEST(Vfs, CaseDuplicatesKeepTheSmallestSpelling) {
    TempDir t;
    write_file(t / "Data/Map.dat", "a");
    write_file(t / "DATA/map.DAT", "b");
    write_file(t / "DATA/Other.txt", "c");
    uint64_t dups = 99;
    // Names fold to lower case, so the two map files collide. The kept spelling is the one that
    // sorts first byte-wise: "DATA/map.DAT" beats "Data/Map.dat" at the second character, since
    // 'A' (0x41) comes before 'a' (0x61).
    toskavel_vfs_owner v = open_ok(t.path(), nullptr, &dups);
    // dups counts the spellings dropped, one here.
    EXPECT_EQ(dups, 1u);
    EXPECT_EQ(entries(v.get()), (std::vector<std::string>{"data/map.dat", "data/other.txt"}));
    EXPECT_EQ(resolve(v.get(), "data/map.dat"), (t / "DATA/map.DAT").string());
}

TEST(Vfs, RequestsAreNormalised) {
    TempDir t;
    write_file(t / "Scenario/Foo/MAP.dat", "m");
    toskavel_vfs_owner v = open_ok(t.path());
    const std::string want = (t / "Scenario/Foo/MAP.dat").string();
    // Any mix of leading slashes and backslashes is dropped, inner backslashes become slashes, and
    // case is ignored.
    for (const char* req :
         {"\\SCENARIO\\Foo\\map.dat", "scenario/foo/MAP.DAT", "//Scenario/FOO/Map.Dat", "/\\/scenario\\foo/map.dat"})
        EXPECT_EQ(resolve(v.get(), req), want) << req;
    // Only leading separators are forgiven. A doubled inner slash, a "." component, a trailing
    // slash, an empty request, a folder name and a name prefix all miss.
    for (const char* req : {"scenario//foo/map.dat", "./scenario/foo/map.dat", "scenario/foo/map.dat/", "", "///", "\\",
                            "scenario/foo", "scenario/foo/map.da"})
        resolve(v.get(), req, TOSKAVEL_NOT_FOUND);
}

TEST(Vfs, RequestLengthLimit) {
    TempDir t;
    // A 1023-character relative path: folders of 200 characters and a file.
    std::string rel;
    while (rel.size() + 201 < 1023) rel += std::string(200, 'd') + "/";
    // The loop stops at 1005 characters (five folders), so the file name takes the last 18.
    rel += std::string(1023 - rel.size(), 'f');
    ASSERT_EQ(rel.size(), 1023u);
    write_file(t / rel, "x");
    toskavel_vfs_owner v = open_ok(t.path());
    char buf[4096];
    EXPECT_EQ(toskavel_vfs_resolve(v.get(), rel.c_str(), buf, sizeof buf), TOSKAVEL_OK);
    // Leading separators are dropped before the length is counted.
    EXPECT_EQ(toskavel_vfs_resolve(v.get(), ("//" + rel).c_str(), buf, sizeof buf), TOSKAVEL_OK);
    // 1024 characters is one past the limit and gives INVALID, not NOT_FOUND.
    EXPECT_EQ(toskavel_vfs_resolve(v.get(), (rel + "x").c_str(), buf, sizeof buf), TOSKAVEL_INVALID);
    // dir_exists returns no status, so the same over-long request just reads as absent.
    EXPECT_EQ(toskavel_vfs_dir_exists(v.get(), (rel + "x").c_str()), 0);
    // The host path does not fit a small buffer: refused, not cut.
    EXPECT_EQ(toskavel_vfs_resolve(v.get(), rel.c_str(), buf, 100), TOSKAVEL_INVALID);
    // read_file has no buffer of its own: root + '/' + 1023 characters read.
    uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(toskavel_vfs_read_file(v.get(), rel.c_str(), &data, &size), TOSKAVEL_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "x");
    std::free(data);
}

TEST(Vfs, HostPathMustFitWithTerminator) {
    TempDir t;
    write_file(t / "a.txt", "x");
    toskavel_vfs_owner v = open_ok(t.path());
    const std::string host = (t / "a.txt").string();
    // Exactly the host path's length plus one byte for the terminator.
    std::vector<char> buf(host.size() + 1);
    EXPECT_EQ(toskavel_vfs_resolve(v.get(), "A.TXT", buf.data(), buf.size()), TOSKAVEL_OK);
    EXPECT_EQ(std::string(buf.data()), host);
    // One byte less and the path is refused whole.
    EXPECT_EQ(toskavel_vfs_resolve(v.get(), "A.TXT", buf.data(), buf.size() - 1), TOSKAVEL_INVALID);
}

TEST(Vfs, DirectoryTest) {
    TempDir t;
    write_file(t / "Scenario/Foo/map.dat", "m");
    fs::create_directories(t / "Empty/Deeper/Still");
    toskavel_vfs_owner v = open_ok(t.path());
    const struct {
        const char* dir;
        int want;
    } cases[] = {
        {"scenario", 1},
        {"scenario/", 1},
        {"SCENARIO\\FOO\\", 1},
        {"/scenario/foo", 1},
        {"scen", 0},
        {"empty", 0},
        {"empty/deeper", 0},
        {"scenario/foo/map.dat", 0},
        {"", 1},
        {"///", 1},
        {"\\", 1},
    };
    // A folder counts only if an indexed file lies under it, so the empty folder chain reads 0.
    // The root, spelled empty or with separators only, reads 1 once the tree holds a file, and
    // neither a file nor a name prefix counts as a folder.
    for (const auto& c : cases) EXPECT_EQ(toskavel_vfs_dir_exists(v.get(), c.dir), c.want) << c.dir;
}

TEST(Vfs, EmptyTreeHasNoRoot) {
    TempDir t;
    toskavel_vfs_owner v = open_ok(t.path());
    EXPECT_EQ(toskavel_vfs_entry_count(v.get()), 0u);
    // With no files there is no indexed folder, not even the root.
    EXPECT_EQ(toskavel_vfs_dir_exists(v.get(), ""), 0);
    resolve(v.get(), "anything", TOSKAVEL_NOT_FOUND);
}

TEST(Vfs, OverlayShadowsBase) {
    TempDir base, over;
    write_file(base / "Rules/Default.rul", "base");
    write_file(base / "Rules/Other.rul", "other");
    write_file(over / "rules/default.rul", "overlay");
    write_file(over / "Extra/Only.txt", "o");
    toskavel_vfs_owner v = open_ok(base.path(), over.str().c_str());
    // Each tree keeps its own entries, base first and each sorted, so the shadowed name is listed
    // twice.
    EXPECT_EQ(toskavel_vfs_entry_count(v.get()), 4u);
    EXPECT_EQ(entries(v.get()), (std::vector<std::string>{"rules/default.rul", "rules/other.rul", "extra/only.txt",
                                                          "rules/default.rul"}));
    // Resolve looks in the overlay before the base.
    EXPECT_EQ(resolve(v.get(), "RULES\\DEFAULT.RUL"), (over / "rules/default.rul").string());
    // A name that only the base has still resolves there.
    EXPECT_EQ(resolve(v.get(), "rules/other.rul"), (base / "Rules/Other.rul").string());
    EXPECT_EQ(toskavel_vfs_dir_exists(v.get(), "extra"), 1);
    uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(toskavel_vfs_read_file(v.get(), "rules/default.rul", &data, &size), TOSKAVEL_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "overlay");
    std::free(data);
}

TEST(Vfs, DuplicatesCountedInBothTrees) {
    TempDir base, over;
    write_file(base / "a.txt", "1");
    write_file(base / "A.txt", "2");
    write_file(over / "b.TXT", "3");
    write_file(over / "B.txt", "4");
    write_file(over / "b.txt", "5");
    uint64_t dups = 0;
    toskavel_vfs_owner v = open_ok(base.path(), over.str().c_str(), &dups);
    // One collision in the base and two among the overlay's three spellings.
    EXPECT_EQ(dups, 3u);
    // "B.txt" sorts before "b.TXT" and "b.txt", so it is the spelling kept.
    EXPECT_EQ(resolve(v.get(), "b.txt"), (over / "B.txt").string());
}

TEST(Vfs, EmptyOverlayFallsBackToBase) {
    TempDir base, over;
    write_file(base / "x.txt", "x");
    toskavel_vfs_owner v = open_ok(base.path(), over.str().c_str());
    // An overlay with no files changes nothing.
    EXPECT_EQ(resolve(v.get(), "X.TXT"), (base / "x.txt").string());
}

TEST(Vfs, ReadFile) {
    TempDir t;
    write_file(t / "Empty.bin", "");
    write_file(t / "Some.bin", std::string("a\0b\xff", 4));
    toskavel_vfs_owner v = open_ok(t.path());
    uint8_t* data = nullptr;
    size_t size = 99;
    ASSERT_EQ(toskavel_vfs_read_file(v.get(), "empty.bin", &data, &size), TOSKAVEL_OK);
    // An empty file still comes back as a non-null buffer of size 0.
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    std::free(data);
    ASSERT_EQ(toskavel_vfs_read_file(v.get(), "SOME.BIN", &data, &size), TOSKAVEL_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), std::string("a\0b\xff", 4));
    std::free(data);

    data = nullptr;
    size = 7;
    EXPECT_EQ(toskavel_vfs_read_file(v.get(), "missing.bin", &data, &size), TOSKAVEL_NOT_FOUND);
    EXPECT_EQ(toskavel_vfs_read_file(v.get(), "some.bin", nullptr, &size), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_vfs_read_file(v.get(), "some.bin", &data, nullptr), TOSKAVEL_INVALID);
    // The index is a snapshot: a file removed after the open cannot be read.
    fs::remove(t / "Some.bin");
    // The file is gone from disk but not from the index, so the lookup succeeds and the read fails
    // with IO, leaving data null and size untouched.
    EXPECT_EQ(toskavel_vfs_read_file(v.get(), "some.bin", &data, &size), TOSKAVEL_IO);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 7u);
}

TEST(Vfs, OtherFileKindsAreSkipped) {
    TempDir t;
    write_file(t / "real.txt", "r");
    fs::create_symlink("nowhere", t / "dangling");
    ASSERT_EQ(mkfifo((t / "pipe").c_str(), 0600), 0);
    fs::create_symlink("real.txt", t / "Link.txt");
    fs::create_directories(t / "sub");
    fs::create_directory_symlink("sub", t / "SubLink");
    write_file(t / "sub/in.txt", "i");
    write_file(t / ".hidden", "h");
    // A dangling link and a FIFO are left out, a file link is listed under the link's own name,
    // and dot-files are kept.
    toskavel_vfs_owner v = open_ok(t.path());
    // SubLink leads to a folder already indexed under its own name.
    EXPECT_EQ(entries(v.get()), (std::vector<std::string>{".hidden", "link.txt", "real.txt", "sub/in.txt"}));
    // Paths through the skipped folder link do not resolve.
    resolve(v.get(), "sublink/IN.txt", TOSKAVEL_NOT_FOUND);
}

TEST(Vfs, CharacterDeviceIsSkipped) {
    TempDir t;
    write_file(t / "a.txt", "a");
    fs::create_symlink("/dev/null", t / "null");
    toskavel_vfs_owner v = open_ok(t.path());
    // The link leads to a character device, which is skipped like the FIFO.
    EXPECT_EQ(entries(v.get()), (std::vector<std::string>{"a.txt"}));
}

TEST(Vfs, LinkCyclesEndTheWalk) {
    TempDir t;
    write_file(t / "top.txt", "t");
    write_file(t / "A/B/deep.txt", "d");
    // "loop" and "up1" lead back to the root, "up2" to A and "self" to B, each already on the
    // walk's path.
    fs::create_directory_symlink(".", t / "loop");
    fs::create_directory_symlink("../..", t / "A/B/up1");
    fs::create_directory_symlink("..", t / "A/B/up2");
    fs::create_directory_symlink("../B", t / "A/B/self");
    toskavel_vfs_owner v = open_ok(t.path());
    // Every cycle is cut where it returns to a directory on the walk path.
    EXPECT_EQ(entries(v.get()), (std::vector<std::string>{"a/b/deep.txt", "top.txt"}));
}

TEST(Vfs, LinkOutsideTheTreeIsWalked) {
    TempDir t;
    write_file(t / "outside/A/x.txt", "x");
    fs::create_directories(t / "root/B");
    fs::create_directory_symlink("../../outside/A", t / "root/B/toA");
    toskavel_vfs_owner v = open_ok(t / "root");
    // The target lies outside the root yet is indexed under the link's path, and resolve gives the
    // host path through the link.
    EXPECT_EQ(entries(v.get()), (std::vector<std::string>{"b/toa/x.txt"}));
    EXPECT_EQ(resolve(v.get(), "B/TOA/X.TXT"), (t / "root/B/toA/x.txt").string());
}

TEST(Vfs, EachRealFolderIsIndexedOnceUnderItsOwnPath) {
    // A real folder reached through links first in name order still keeps
    // its own path; one reached only through links keeps the shortest.
    TempDir t;
    write_file(t / "root/z/real.txt", "r");
    write_file(t / "outside/o.txt", "o");
    fs::create_directories(t / "root/a/b");
    fs::create_directory_symlink("../z", t / "root/a/toZ");
    fs::create_directory_symlink("../../../outside", t / "root/a/b/deep");
    fs::create_directory_symlink("../outside", t / "root/near");
    toskavel_vfs_owner v = open_ok(t / "root");
    // Because "a" sorts first, z is first reached as a/toz, yet it keeps "z". The outside folder
    // is reached as a/b/deep and as near, and the shorter "near" wins.
    EXPECT_EQ(entries(v.get()), (std::vector<std::string>{"near/o.txt", "z/real.txt"}));
}

// Builds a tree of n folders under root whose links make the number of
// paths through it grow exponentially with n.
void build_linked_tree(const fs::path& root, int n, bool chain) {
    // One file per folder, so a walk that visits each real folder once gives exactly n entries.
    for (int i = 0; i < n; ++i) write_file(root / ("d" + std::to_string(i)) / "f.txt", "f");
    for (int i = 0; i < n; ++i) {
        const fs::path dir = root / ("d" + std::to_string(i));
        if (chain) {
            // Two links from each folder to the next: 2^n paths to the last.
            if (i + 1 < n) {
                fs::create_directory_symlink("../d" + std::to_string(i + 1), dir / "l1");
                fs::create_directory_symlink("../d" + std::to_string(i + 1), dir / "l2");
            }
        } else {
            // Every folder links to every other: n! paths.
            for (int j = 0; j < n; ++j)
                if (j != i) fs::create_directory_symlink("../d" + std::to_string(j), dir / ("to" + std::to_string(j)));
        }
    }
}

TEST(Vfs, LinkedTreesCostTheirRealSize) {
    for (const bool chain : {false, true}) {
        TempDir t;
        // With n = 24 the chain has millions of paths, and with n = 9 the mesh has 9! = 362,880;
        // the two-second bound holds only if each real folder is walked once.
        const int n = chain ? 24 : 9;
        build_linked_tree(t.path(), n, chain);
        const auto start = std::chrono::steady_clock::now();
        toskavel_vfs_owner v = open_ok(t.path());
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(2)) << (chain ? "chain" : "mesh");
        // One entry per real file, each under its folder's own path.
        ASSERT_EQ(toskavel_vfs_entry_count(v.get()), static_cast<uint64_t>(n));
        // d0 sorts first and is listed under its own path, never through another folder's link.
        EXPECT_EQ(entries(v.get()).front(), "d0/f.txt");
    }
}

TEST(Vfs, UnreadableSubFolderIsNamed) {
    TempDir t;
    write_file(t / "root/ok.txt", "o");
    fs::create_directories(t / "root/lost+found");
    // Search bits on the temp dir, and read and search on root, let the unprivileged child reach
    // root; lost+found stays owner-only, so it is the one folder that fails to open.
    fs::permissions(t.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    fs::permissions(t / "root", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(t / "root/lost+found", fs::perms::owner_all);
    int pipe_fd[2];
    ASSERT_EQ(pipe(pipe_fd), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Running as root, the child drops to an unprivileged group and user, because root can
        // read any folder; exit code 100 tells the parent this failed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        toskavel_vfs* v = nullptr;
        char failed[4096];
        // Filled with 'x' so that what reaches the pipe is only what the open wrote, up to its
        // terminator.
        std::memset(failed, 'x', sizeof failed);
        const toskavel_status st =
            toskavel_vfs_open_report(&v, (t / "root").c_str(), nullptr, nullptr, failed, sizeof failed);
        // The failed folder's name goes back through the pipe. The exit code carries the open's
        // status, or 102 if a handle came back anyway.
        const ssize_t ignored = write(pipe_fd[1], failed, std::strlen(failed));
        (void)ignored;
        _exit(v == nullptr ? st : 102);
    }
    close(pipe_fd[1]);
    int wst = 0;
    ASSERT_EQ(waitpid(pid, &wst, 0), pid);
    char buf[4096] = {};
    const ssize_t n = read(pipe_fd[0], buf, sizeof buf - 1);
    close(pipe_fd[0]);
    ASSERT_TRUE(WIFEXITED(wst));
    if (WEXITSTATUS(wst) == 100) GTEST_SKIP() << "cannot drop privileges to run the walk";
    EXPECT_EQ(WEXITSTATUS(wst), TOSKAVEL_IO);
    // The reported name is the host path of the unreadable folder.
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), (t / "root/lost+found").string());

    // A folder that opens gives an empty name; a cut name is terminated.
    toskavel_vfs* v = nullptr;
    char failed[8];
    std::memset(failed, 'x', sizeof failed);
    // Run as the owner, the same tree opens and the name is set to empty.
    ASSERT_EQ(toskavel_vfs_open_report(&v, (t / "root").c_str(), nullptr, nullptr, failed, sizeof failed), TOSKAVEL_OK);
    EXPECT_EQ(failed[0], '\0');
    toskavel_vfs_close(v);
    EXPECT_EQ(toskavel_vfs_open_report(&v, (t / "none").c_str(), nullptr, nullptr, failed, sizeof failed), TOSKAVEL_IO);
    // For a missing root the root's own path is reported, cut to seven characters plus a
    // terminator in the 8-byte buffer.
    EXPECT_EQ(std::string(failed), (t / "none").string().substr(0, 7));
}

TEST(Vfs, ReadFileRefusesWhatItShouldNotRead) {
    TempDir t;
    write_file(t / "big.bin", "");
    // One byte over 1 GiB is refused by read_file's own limit, and the quick return shows it is
    // refused without reading the data.
    fs::resize_file(t / "big.bin", (uint64_t{1} << 30) + 1);  // sparse: costs no disk
    write_file(t / "ten.bin", "0123456789");
    toskavel_vfs_owner v = open_ok(t.path());
    uint8_t* data = nullptr;
    size_t size = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(toskavel_vfs_read_file(v.get(), "big.bin", &data, &size), TOSKAVEL_OVERRUN);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // The limit is inclusive: 10 bytes pass a limit of 10 but not 9.
    EXPECT_EQ(toskavel_vfs_read_file_max(v.get(), "ten.bin", 9, &data, &size), TOSKAVEL_OVERRUN);
    ASSERT_EQ(toskavel_vfs_read_file_max(v.get(), "ten.bin", 10, &data, &size), TOSKAVEL_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "0123456789");
    std::free(data);
    // A file that became a pipe after the open is refused, not waited on.
    fs::remove(t / "ten.bin");
    ASSERT_EQ(mkfifo((t / "ten.bin").c_str(), 0600), 0);
    data = nullptr;
    // Opening a FIFO for reading can block until a writer appears; the read is refused with IO
    // instead, and data stays null.
    EXPECT_EQ(toskavel_vfs_read_file(v.get(), "ten.bin", &data, &size), TOSKAVEL_IO);
    EXPECT_EQ(data, nullptr);
}

TEST(Vfs, ReadFileUnderALongRoot) {
    // A root whose host paths pass 1,024 characters reads like any other.
    TempDir t;
    fs::path deep = t.path();
    while (deep.string().size() <= 1100) deep /= std::string(120, 'd');
    write_file(deep / "File.txt", "deep");
    toskavel_vfs_owner v = open_ok(deep);
    uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(toskavel_vfs_read_file(v.get(), "file.txt", &data, &size), TOSKAVEL_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "deep");
    std::free(data);
}

TEST(Vfs, BadArguments) {
    TempDir t;
    // A non-null marker that is never dereferenced; it shows that failed opens leave *v alone.
    toskavel_vfs* v = reinterpret_cast<toskavel_vfs*>(0x1);
    EXPECT_EQ(toskavel_vfs_open(nullptr, t.str().c_str(), nullptr, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_vfs_open(&v, nullptr, nullptr, nullptr), TOSKAVEL_INVALID);
    // A missing root, a missing overlay and a root that is a regular file each fail with IO.
    EXPECT_EQ(toskavel_vfs_open(&v, (t / "absent").c_str(), nullptr, nullptr), TOSKAVEL_IO);
    EXPECT_EQ(toskavel_vfs_open(&v, t.str().c_str(), (t / "absent").c_str(), nullptr), TOSKAVEL_IO);
    write_file(t / "file", "f");
    EXPECT_EQ(toskavel_vfs_open(&v, (t / "file").c_str(), nullptr, nullptr), TOSKAVEL_IO);
    EXPECT_EQ(v, reinterpret_cast<toskavel_vfs*>(0x1));  // untouched on failure

    toskavel_vfs_owner ok = open_ok(t.path());
    char buf[16];
    EXPECT_EQ(toskavel_vfs_entry_count(nullptr), 0u);
    EXPECT_EQ(toskavel_vfs_entry(nullptr, 0, buf, sizeof buf), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_vfs_entry(ok.get(), 0, nullptr, 1), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_vfs_entry(ok.get(), 0, buf, 0), TOSKAVEL_INVALID);
    // Index 1 is past the only entry, "file".
    EXPECT_EQ(toskavel_vfs_entry(ok.get(), 1, buf, sizeof buf), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_vfs_resolve(nullptr, "file", buf, sizeof buf), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_vfs_resolve(ok.get(), nullptr, buf, sizeof buf), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_vfs_resolve(ok.get(), "file", nullptr, 16), TOSKAVEL_INVALID);
    // dir_exists has no status, so null arguments just read as 0.
    EXPECT_EQ(toskavel_vfs_dir_exists(nullptr, ""), 0);
    EXPECT_EQ(toskavel_vfs_dir_exists(ok.get(), nullptr), 0);
    // Closing null is accepted.
    toskavel_vfs_close(nullptr);
}

TEST(Vfs, EntryCopyIsCut) {
    TempDir t;
    write_file(t / "Folder/Name.txt", "x");
    toskavel_vfs_owner v = open_ok(t.path());
    char buf[8];
    std::memset(buf, 'z', sizeof buf);
    // Cutting a name still returns OK, and the byte past the given size is not written.
    EXPECT_EQ(toskavel_vfs_entry(v.get(), 0, buf, 7), TOSKAVEL_OK);
    EXPECT_EQ(std::string(buf), "folder");  // six characters and the terminator
    EXPECT_EQ(buf[7], 'z');
    // Size 1 holds only the terminator.
    EXPECT_EQ(toskavel_vfs_entry(v.get(), 0, buf, 1), TOSKAVEL_OK);
    EXPECT_EQ(std::string(buf), "");
}

TEST(Vfs, UnreadableDirectoryFailsTheOpen) {
    TempDir t;
    write_file(t / "root/ok.txt", "o");
    fs::create_directories(t / "root/Locked");
    write_file(t / "root/Locked/hidden.txt", "h");
    // The walk runs as an unprivileged user, since root reads any directory.
    fs::permissions(t.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    fs::permissions(t / "root", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // Locked has no permission bits at all, so a non-root user cannot list it.
    fs::permissions(t / "root/Locked", fs::perms::none);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        // 101 means privileges were not dropped; 102, seen below, means the open handed out a
        // handle despite failing.
        if (geteuid() == 0) _exit(101);
        // The root itself must be readable, so only the locked folder can fail.
        if (access((t / "root").c_str(), R_OK | X_OK) != 0) _exit(103);
        toskavel_vfs* v = nullptr;
        toskavel_status st = toskavel_vfs_open(&v, (t / "root").c_str(), nullptr, nullptr);
        // The open's status becomes the exit code, which the parent compares with TOSKAVEL_IO.
        _exit(v == nullptr ? st : 102);
    }
    int wst = 0;
    ASSERT_EQ(waitpid(pid, &wst, 0), pid);
    ASSERT_TRUE(WIFEXITED(wst));
    if (WEXITSTATUS(wst) == 100) GTEST_SKIP() << "cannot drop privileges to run the walk";
    EXPECT_EQ(WEXITSTATUS(wst), TOSKAVEL_IO);
}

TEST(Vfs, SaveDirFromXdgOrHome) {
    TempDir t;
    // Both variables are saved and put back at the end, since setenv changes them for the whole
    // process.
    const char* old_xdg = std::getenv("XDG_DATA_HOME");
    const char* old_home = std::getenv("HOME");
    std::string saved_xdg = old_xdg ? old_xdg : "", saved_home = old_home ? old_home : "";
    char out[1024];

    // An empty XDG_DATA_HOME counts as unset, so the folder goes under HOME/.local/share and is
    // created there.
    setenv("XDG_DATA_HOME", "", 1);
    setenv("HOME", (t / "home/u").c_str(), 1);
    ASSERT_EQ(toskavel_vfs_save_dir(out, sizeof out), TOSKAVEL_OK);
    EXPECT_EQ(std::string(out), (t / "home/u/.local/share/toskavel").string());
    EXPECT_TRUE(fs::is_directory(t / "home/u/.local/share/toskavel"));
    // Already there: still fine.
    EXPECT_EQ(toskavel_vfs_save_dir(out, sizeof out), TOSKAVEL_OK);

    // A set XDG_DATA_HOME is used directly, with toskavel appended.
    setenv("XDG_DATA_HOME", (t / "xdg").c_str(), 1);
    ASSERT_EQ(toskavel_vfs_save_dir(out, sizeof out), TOSKAVEL_OK);
    EXPECT_EQ(std::string(out), (t / "xdg/toskavel").string());
    EXPECT_TRUE(fs::is_directory(t / "xdg/toskavel"));
    // A 10-byte buffer cannot hold the path, which gives INVALID.
    EXPECT_EQ(toskavel_vfs_save_dir(out, 10), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_vfs_save_dir(nullptr, 10), TOSKAVEL_INVALID);

    setenv("XDG_DATA_HOME", std::string(800, 'x').c_str(), 1);
    // An 800-character value is refused even though the result would fit in the 1024-byte buffer.
    EXPECT_EQ(toskavel_vfs_save_dir(out, sizeof out), TOSKAVEL_INVALID);
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    // With neither variable set there is no base folder, which gives IO.
    EXPECT_EQ(toskavel_vfs_save_dir(out, sizeof out), TOSKAVEL_IO);
    // A file where a folder should be.
    write_file(t / "blocker", "f");
    setenv("XDG_DATA_HOME", (t / "blocker/sub").c_str(), 1);
    // A folder cannot be created under a regular file, which gives IO.
    EXPECT_EQ(toskavel_vfs_save_dir(out, sizeof out), TOSKAVEL_IO);

    // Restores the caller's environment, unsetting any variable that was unset before.
    if (old_xdg)
        setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    if (old_home)
        setenv("HOME", saved_home.c_str(), 1);
    else
        unsetenv("HOME");
}
