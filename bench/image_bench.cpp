// Decoding speed of a 640x480 PCX and BMP, in bytes of output pixels a
// second, beside a plain RLE loop without any checks (the floor the PCX
// decoder is measured against) and a memcpy of the same size; and the PCX
// decoder beside the byte-at-a-time decoder it replaced, in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "lib/formats/bmp.h"
#include "lib/formats/pcx.h"
#include "bench/bench_ratio.h"
#include "tests/support/image_bytes.h"
#include "tests/support/pcx_model.h"

namespace {

constexpr size_t kW = 640, kH = 480;

// Art-like content: stretches of one colour from 1 to 24 pixels, a quarter
// of them in the colours from 0xC0 up that PCX must code as runs.
std::vector<std::vector<uint8_t>> art_rows() {
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    std::vector<std::vector<uint8_t>> rows(kH, std::vector<uint8_t>(kW));
    for (auto& r : rows) {
        size_t x = 0;
        while (x < kW) {
            const uint8_t v = static_cast<uint8_t>(next() % 4 == 0 ? 0xC0 + next() % 64 : next() % 0xC0);
            size_t n = 1 + next() % 24;
            while (n-- && x < kW) r[x++] = v;
        }
    }
    return rows;
}

const toskavel_test::Bytes& pcx_file() {
    static const toskavel_test::Bytes b = toskavel_test::pcx_of(art_rows()).bytes();
    return b;
}

const toskavel_test::Bytes& bmp_file() {
    static const toskavel_test::Bytes b = toskavel_test::bmp_of(art_rows()).bytes();
    return b;
}

void BM_PcxDecode(benchmark::State& state) {
    const auto& f = pcx_file();
    for (auto _ : state) {
        toskavel_indexed_image img;
        if (toskavel_pcx_decode(f.data(), f.size(), &img) != TOSKAVEL_OK) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(img.pixels);
        toskavel_pcx_free(&img);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kW * kH));
}
BENCHMARK(BM_PcxDecode);

// The same RLE stream expanded by the plainest loop: no bounds, no line
// padding, no allocation.
void BM_PlainRleLoop(benchmark::State& state) {
    const auto& f = pcx_file();
    const uint8_t* begin = f.data() + 128;
    const uint8_t* end = f.data() + f.size() - 769;
    std::vector<uint8_t> out(kW * kH + 64);
    for (auto _ : state) {
        uint8_t* o = out.data();
        for (const uint8_t* p = begin; p < end;) {
            const uint8_t b = *p++;
            if ((b & 0xC0) == 0xC0) {
                std::memset(o, *p++, b & 63u);
                o += b & 63u;
            } else {
                *o++ = b;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kW * kH));
}
BENCHMARK(BM_PlainRleLoop);

// The decoder, the previous byte-at-a-time decoder and the plain loop in
// turn; the two decoders are checked to give the same image first.
void BM_PcxDecodeVsPrevious(benchmark::State& state) {
    const auto& f = pcx_file();
    toskavel_indexed_image img;
    if (toskavel_pcx_decode(f.data(), f.size(), &img) != TOSKAVEL_OK) {
        state.SkipWithError("decode failed");
        return;
    }
    const toskavel_test::PcxModelImage model = toskavel_test::pcx_model_decode(f.data(), f.size());
    const bool same = model.status == TOSKAVEL_OK && std::memcmp(img.pixels, model.pixels.data(), kW * kH) == 0;
    toskavel_pcx_free(&img);
    if (!same) {
        state.SkipWithError("the decoder and the previous decoder differ");
        return;
    }
    std::vector<uint8_t> src(kW * kH, 7), out(kW * kH);
    toskavel_bench::compare(state,
                            {"decode",
                             [&] {
                                 toskavel_indexed_image i;
                                 toskavel_pcx_decode(f.data(), f.size(), &i);
                                 benchmark::DoNotOptimize(i.pixels);
                                 toskavel_pcx_free(&i);
                             }},
                            {{"previous_decoder",
                              [&] {
                                  const auto m = toskavel_test::pcx_model_decode(f.data(), f.size());
                                  benchmark::DoNotOptimize(m.pixels.data());
                              }},
                             {"memcpy", [&] {
                                  std::memcpy(out.data(), src.data(), out.size());
                                  benchmark::DoNotOptimize(out.data());
                              }}});
}
BENCHMARK(BM_PcxDecodeVsPrevious)->Unit(benchmark::kMicrosecond);

void BM_BmpDecode(benchmark::State& state) {
    const auto& f = bmp_file();
    for (auto _ : state) {
        toskavel_indexed_image img;
        if (toskavel_bmp_decode(f.data(), f.size(), &img) != TOSKAVEL_OK) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(img.pixels);
        toskavel_bmp_free(&img);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kW * kH));
}
BENCHMARK(BM_BmpDecode);

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> src(kW * kH, 7), dst(kW * kH);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kW * kH));
}
BENCHMARK(BM_Memcpy);

}  // namespace

BENCHMARK_MAIN();
