// Opening the data-root index on a large tree (50,000 files in 1,000
// folders, names in mixed letter case), side by side with `find ROOT -type f`
// over the same tree, which walks it without sorting or folding anything.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib/formats/vfs.h"

namespace {

namespace fs = std::filesystem;

// Twenty top folders of fifty subfolders make 1,000 folders, and fifty files in each make 20 × 50
// × 50 = 50,000, the count BM_VfsOpen50k checks the index against.
constexpr int TOP = 20, SUB = 50, FILES = 50;  // 1,000 folders, 50,000 files

// Builds the whole tree under a fresh mkdtemp folder when constructed and removes it when
// destroyed; any failed file aborts, since a partial tree would fail the entry count.
struct Tree {
    std::string root;
    Tree() {
        char templ[] = "/tmp/toskavel-vfs-bench-XXXXXX";
        if (!mkdtemp(templ)) std::abort();
        root = templ;
        char name[256];
        for (int t = 0; t < TOP; ++t) {
            for (int s = 0; s < SUB; ++s) {
                std::snprintf(name, sizeof name, "%s/Scenario%02d/Map_Set%03d", root.c_str(), t, s);
                fs::create_directories(name);
                const std::string dir = name;
                for (int f = 0; f < FILES; ++f) {
                    // Names alternate by parity and extensions by f % 3, mixing letter case: f = 0
                    // gives "Sprite000.dat", f = 1 gives "TILE001.PCX".
                    std::snprintf(name, sizeof name, "%s/%s%03d.%s", dir.c_str(), f % 2 ? "TILE" : "Sprite", f,
                                  f % 3 ? "PCX" : "dat");
                    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                    if (fd < 0 || write(fd, "0123456789abcdef", 16) != 16) std::abort();
                    close(fd);
                }
            }
        }
    }
    ~Tree() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// A function-local static, so the tree is built once, on first use, before either timed loop
// starts.
Tree& tree() {
    static Tree t;
    return t;
}

void BM_VfsOpen50k(benchmark::State& state) {
    const std::string& root = tree().root;
    for (auto _ : state) {
        toskavel_vfs* v = nullptr;
        if (toskavel_vfs_open(&v, root.c_str(), nullptr, nullptr) != TOSKAVEL_OK) state.SkipWithError("open failed");
        // The owner closes the index at the end of each iteration, so every iteration opens from
        // scratch.
        const toskavel_vfs_owner owner(v);
        benchmark::DoNotOptimize(v);
        if (toskavel_vfs_entry_count(v) != uint64_t{TOP} * SUB * FILES) state.SkipWithError("wrong entry count");
    }
}

void BM_FindTypeF50k(benchmark::State& state) {
    const std::string& root = tree().root;
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            // The child's standard output goes to /dev/null, so printing 50,000 paths costs no
            // terminal time.
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            execlp("find", "find", root.c_str(), "-type", "f", static_cast<char*>(nullptr));
            // Reached only when exec fails; 127 is a nonzero exit, so the parent skips with an
            // error.
            _exit(127);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) state.SkipWithError("find failed");
    }
}

}  // namespace

// Wall-clock time, so the work done in the find child process counts the same as the in-process
// open.
BENCHMARK(BM_VfsOpen50k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindTypeF50k)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
