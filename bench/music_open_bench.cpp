// Opening a music track with a long damaged tail: a minute of Vorbis
// followed by 31 MiB of bytes that hold no Ogg page (within the size cap),
// against the same track without the tail, measured in the same loop. The
// tail is either pseudo-random bytes or forged page headers, one every 32
// bytes, each claiming a whole page of about 64 KiB that overlaps the next
// few thousand. An open reads the headers, finds the last page and decodes
// the first ring of sound, as the start-up does before its first window.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_ratio.h"
#include "engine/sdl/sound/music.h"

namespace {

struct Tracks {
    std::string dir;
    std::string clean;
    std::string damaged;
    std::string forged;
    Tracks() {
        char templ[] = "/tmp/toskavel-music-bench-XXXXXX";
        if (!mkdtemp(templ)) std::abort();
        dir = templ;
        clean = dir + "/clean.ogg";
        damaged = dir + "/damaged.ogg";
        forged = dir + "/forged.ogg";
        const std::string cmd = "sox -q -n -r 44100 -c 2 -b 16 '" + dir + "/t.wav' synth 60 sine 440 sine 554 && " +
                                "oggenc -Q -q 3 -o '" + clean + "' '" + dir + "/t.wav'";
        if (std::system(cmd.c_str()) != 0) {
            clean.clear();
            return;
        }
        std::filesystem::copy_file(clean, damaged);
        std::string tail(31u << 20, '\0');
        uint32_t x = 1;
        for (char& c : tail) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>(x >> 24);
        }
        std::ofstream(damaged, std::ios::binary | std::ios::app).write(tail.data(), static_cast<long>(tail.size()));
        // Capture pattern, version 0, header flags 0 (as a page may have),
        // then 0xff: 255 segments of 255 bytes.
        std::filesystem::copy_file(clean, forged);
        for (size_t i = 0; i < tail.size(); ++i) tail[i] = i % 32 < 6 ? "OggS\0\0"[i % 32] : '\xff';
        std::ofstream(forged, std::ios::binary | std::ios::app).write(tail.data(), static_cast<long>(tail.size()));
    }
    ~Tracks() { std::filesystem::remove_all(dir); }
};

// Made once for both benchmarks.
const Tracks& tracks() {
    static const Tracks made;
    return made;
}

void open_and_free(const std::string& path) {
    toskavel_music_stream* s = nullptr;
    if (toskavel_music_stream_open(path.c_str(), 1, &s) != TOSKAVEL_OK) std::abort();
    toskavel_music_stream_free(s);
}

void BM_MusicOpenDamagedTail(benchmark::State& state) {
    if (tracks().clean.empty()) {
        state.SkipWithError("sox and oggenc are needed to make the track");
        return;
    }
    toskavel_bench::compare(state, {"damaged", [] { open_and_free(tracks().damaged); }},
                            {{"clean", [] { open_and_free(tracks().clean); }}});
}
BENCHMARK(BM_MusicOpenDamagedTail)->Unit(benchmark::kMillisecond);

void BM_MusicOpenForgedTail(benchmark::State& state) {
    if (tracks().clean.empty()) {
        state.SkipWithError("sox and oggenc are needed to make the track");
        return;
    }
    toskavel_bench::compare(state, {"forged", [] { open_and_free(tracks().forged); }},
                            {{"clean", [] { open_and_free(tracks().clean); }}});
}
BENCHMARK(BM_MusicOpenForgedTail)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
