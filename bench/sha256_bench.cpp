// SHA-256 throughput on the processor's SHA instructions and on the
// portable code, for small records and for file-sized buffers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "lib/core/sha256.h"

namespace {

// The backend is forced before the buffer is filled and timed, and the label is read after the
// loop, so each result names the backend this run's flag left selected. The fill byte is (i * 131
// + 7) mod 256, so i = 2 gives 13.
void hash_buffer(benchmark::State& state, int portable) {
    toskavel_sha256_force_portable(portable);
    std::vector<uint8_t> data(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
    uint8_t digest[32];
    for (auto _ : state) {
        toskavel_sha256_compute(data.data(), data.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    // Throughput counts the whole buffer on every iteration: for example, 1 << 20 bytes over 100
    // iterations is reported as 104,857,600 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.SetLabel(toskavel_sha256_backend());
    // Clears the forced flag so that any benchmark run after this one in the same process, such as
    // BM_Sha256Pair, is not left on the portable code.
    toskavel_sha256_force_portable(0);
}

// Two buffers hashed side by side, as the manifest checker does with two files.
void BM_Sha256Pair(benchmark::State& state) {
    std::vector<uint8_t> a(static_cast<size_t>(state.range(0)), 0x5a), b(a.size(), 0xa5);
    uint8_t da[32], db[32];
    for (auto _ : state) {
        toskavel_sha256 ca, cb;
        toskavel_sha256_init(&ca);
        toskavel_sha256_init(&cb);
        // One call advances both contexts over a.size() bytes each. b is sized from a for this
        // reason, because only one length is passed for both buffers.
        toskavel_sha256_update2(&ca, a.data(), &cb, b.data(), a.size());
        toskavel_sha256_final(&ca, da);
        toskavel_sha256_final(&cb, db);
        benchmark::DoNotOptimize(da);
        benchmark::DoNotOptimize(db);
    }
    // Both buffers count toward throughput, hence the factor of two.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 2);
    state.SetLabel(toskavel_sha256_backend());
}

void BM_Sha256Fastest(benchmark::State& state) { hash_buffer(state, 0); }
void BM_Sha256Portable(benchmark::State& state) { hash_buffer(state, 1); }

}  // namespace

BENCHMARK(BM_Sha256Fastest)->Arg(64)->Arg(4096)->Arg(1 << 20)->Arg(16 << 20);
BENCHMARK(BM_Sha256Pair)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Sha256Portable)->Arg(64)->Arg(4096)->Arg(1 << 20)->Arg(16 << 20);

BENCHMARK_MAIN();
