// What the benchmarks that open a front-end session on written data share:
// the allocation counter (every malloc, calloc and realloc of the program,
// C++ new included), the program's data root in a temporary folder, and a
// session opened on it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "lib/frontend/frontend_session.h"

namespace toskavel_bench {

// Allocations are counted while counting is on; reset sets the count to 0.
void count_allocations(bool on);
void reset_allocations();
uint64_t allocations();

// Runs `body` once per iteration of the benchmark's loop with allocations
// counted; the allocations per iteration.
template <typename Body>
double allocations_per_iteration(benchmark::State& state, Body&& body) {
    uint64_t iterations = 0;
    reset_allocations();
    count_allocations(true);
    for (auto _ : state) {
        body();
        ++iterations;
    }
    count_allocations(false);
    return static_cast<double>(allocations()) / static_cast<double>(iterations ? iterations : 1);
}

// The program's data root: a fresh folder /tmp/toskavel-NAME-XXXXXX that
// `write` fills on first use, removed with everything in it when the
// program ends. The sample data root is written into its "sample" folder
// (with the manifest beside it) before `write` runs; `write` may be null.
const std::filesystem::path& data_root(const char* name, void (*write)(const std::filesystem::path& root));

// A front-end session opened on the scenario folder and data root with the
// other options as given (the program ends when it cannot be), closed with
// the object.
struct OpenSession {
    std::unique_ptr<toskavel_frontend_session> fs = std::make_unique<toskavel_frontend_session>();
    std::string scn, root;
    OpenSession(const std::filesystem::path& scenario, const std::filesystem::path& data, toskavel_frontend_opts o);
    ~OpenSession();
    OpenSession(const OpenSession&) = delete;
    OpenSession& operator=(const OpenSession&) = delete;
};

}  // namespace toskavel_bench
