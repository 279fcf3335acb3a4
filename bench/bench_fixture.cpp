/*
 * Backs the helpers declared in bench_fixture.h. The replaced malloc, calloc and realloc add one
 * to the count for each call made while counting is on, then pass the call to glibc's own
 * functions. data_root makes its folder once, on its first call, and OpenSession hands the session
 * pointers into its own strings.
 */
#include "bench/bench_fixture.h"

#include <cstdlib>
#include <system_error>

#include "tests/sample/sample_root.h"

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
bool g_counting = false;
uint64_t g_allocations = 0;
}  // namespace

// Every allocation of the program, C and C++ alike, goes through these.
extern "C" void* malloc(size_t n) {
    if (g_counting) ++g_allocations;
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t m) {
    if (g_counting) ++g_allocations;
    return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, size_t n) {
    if (g_counting) ++g_allocations;
    return __libc_realloc(p, n);
}

namespace toskavel_bench {

void count_allocations(bool on) { g_counting = on; }
void reset_allocations() { g_allocations = 0; }
uint64_t allocations() { return g_allocations; }

namespace {

// Removed when the program ends.
struct TempRoot {
    std::filesystem::path path;
    TempRoot(const char* name, void (*write)(const std::filesystem::path& root)) {
        std::string pattern = std::string("/tmp/toskavel-") + name + "-XXXXXX";
        // mkdtemp writes the chosen name over the XXXXXX in place, so path takes the folder it
        // made.
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
        toskavel_test::write_sample_root(path / "sample", path / "MANIFEST");
        if (write) write(path);
    }
    ~TempRoot() {
        std::error_code ec;
        // The error_code overload keeps a failed removal at exit from throwing out of the
        // destructor.
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::filesystem::path& data_root(const char* name, void (*write)(const std::filesystem::path& root)) {
    // Built on the first call only: later calls get the same path whatever name and writer they
    // pass.
    static const TempRoot root(name, write);
    return root.path;
}

OpenSession::OpenSession(const std::filesystem::path& scenario, const std::filesystem::path& data,
                         toskavel_frontend_opts o)
    : scn(scenario), root(data) {
    o.scenario_dir = scn.c_str();
    o.data_root = root.c_str();
    if (toskavel_frontend_session_open(fs.get(), &o) != TOSKAVEL_OK) std::abort();
}

OpenSession::~OpenSession() { toskavel_frontend_session_close(fs.get()); }

}  // namespace toskavel_bench
