// The audio callback's worst case: one 1,024-frame buffer with 32 looping
// voices, a looping Vorbis track and a movie push before it, against the
// buffer's 23.2 ms period at 44,100 Hz and against the same buffer without
// the track (ref_*) measured in the same loop. Reports the slowest buffer
// and the 99.9th percentile on the wall clock and in thread CPU time, and
// the heap calls made inside the callback (none: the track is decoded
// ahead, outside it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/sdl/sound/audio.h"

#if !defined(__SANITIZE_ADDRESS__)
// Heap calls are counted while `counting` is set, by wrapping glibc's own.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}
namespace {
bool counting = false;
long heap_calls = 0;
}  // namespace
extern "C" {
void* malloc(size_t n) {
    if (counting) ++heap_calls;
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t s) {
    if (counting) ++heap_calls;
    return __libc_calloc(n, s);
}
void* realloc(void* p, size_t n) {
    if (counting) ++heap_calls;
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}
#else
namespace {
bool counting = false;
long heap_calls = 0;
}  // namespace
#endif

namespace {

// CPU time of this thread: the wall clock on a shared machine also counts
// the time the thread was not running.
double thread_cpu_us() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

struct Track {
    std::string dir;
    std::string path;
    Track() {
        char templ[] = "/tmp/toskavel-audio-bench-XXXXXX";
        if (!mkdtemp(templ)) std::abort();
        dir = templ;
        path = dir + "/track.ogg";
        const std::string cmd = "sox -q -n -r 44100 -c 2 -b 16 '" + dir + "/t.wav' synth 20 sine 440 sine 554 && " +
                                "oggenc -Q -q 6 -o '" + path + "' '" + dir + "/t.wav'";
        if (std::system(cmd.c_str()) != 0) path.clear();
    }
    ~Track() { std::filesystem::remove_all(dir); }
};

// One record as the device would have it: 32 looping voices of every kind
// (mono and stereo, 8 and 16 bits, odd rates) and, when a track is given,
// that track looping.
struct Mix {
    std::unique_ptr<toskavel_audio> audio = std::make_unique<toskavel_audio>();
    std::vector<int16_t> wide = std::vector<int16_t>(30011 * 2);
    std::vector<uint8_t> narrow = std::vector<uint8_t>(17011);
    explicit Mix(const char* track) {
        toskavel_mixer_init(&audio->mixer, 44100, 32);
        toskavel_music_init(&audio->music, 44100);
        toskavel_movie_pcm_init(&audio->movie_pcm, 44100);
        if (track && toskavel_music_open(&audio->music, track, 1, 1) != 0) std::abort();
        for (size_t i = 0; i < wide.size(); ++i)
            wide[i] = static_cast<int16_t>(std::sin(static_cast<double>(i) * 0.01) * 12000);
        for (size_t i = 0; i < narrow.size(); ++i)
            narrow[i] = static_cast<uint8_t>(128 + std::sin(static_cast<double>(i) * 0.03) * 90);
        for (int v = 0; v < 32; ++v) {
            const toskavel_sample s = v % 2 ? toskavel_sample{wide.data(), 30011, 48000u - 1000u * v, 2, 16}
                                            : toskavel_sample{narrow.data(), 17011, 11025u + 500u * v, 1, 8};
            toskavel_mixer_play(&audio->mixer, &s, 200, 1);
        }
    }
    ~Mix() { toskavel_music_close(&audio->music); }
    Mix(const Mix&) = delete;
    Mix& operator=(const Mix&) = delete;
};

// Per-buffer times of one kind of buffer, on both clocks.
struct Times {
    std::vector<double> wall;
    std::vector<double> cpu;
    long heap = 0;
    explicit Times(size_t n) {
        wall.reserve(n);
        cpu.reserve(n);
    }
};

// One buffer with a movie push before it, timed on both clocks.
void time_buffer(toskavel_audio* audio, const std::vector<int16_t>& movie, std::vector<uint8_t>& out, Times* t) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = thread_cpu_us();
    toskavel_movie_pcm_push(&audio->movie_pcm, movie.data(), 512, 22050, 2);
    heap_calls = 0;
    counting = true;
    toskavel_audio_callback(audio, out.data(), static_cast<int>(out.size()));
    counting = false;
    t->heap += heap_calls;
    const std::chrono::duration<double, std::micro> dt = std::chrono::steady_clock::now() - t0;
    t->cpu.push_back(thread_cpu_us() - c0);
    t->wall.push_back(dt.count());
    benchmark::DoNotOptimize(out.data());
}

// The worst and the 99.9th percentile (the third worst of 2,000 buffers).
void report(benchmark::State& state, const char* prefix, Times* t) {
    const auto put = [&](const char* what, std::vector<double>* v) {
        if (v->empty()) return;
        std::sort(v->begin(), v->end());
        const size_t p = v->size() - 1 - std::min<size_t>(v->size() - 1, v->size() / 1000);
        state.counters[std::string(prefix) + "worst_" + what] = v->back();
        state.counters[std::string(prefix) + "p999_" + what] = (*v)[p];
    };
    put("us", &t->wall);
    put("cpu_us", &t->cpu);
}

// The buffers with music alternate with the same buffers without it (the
// reference, ref_*), so both meet the same machine. The track is decoded
// ahead between buffers, where the decoder's helper thread would do it.
void BM_AudioCallback(benchmark::State& state) {
    static Track track;
    if (track.path.empty()) {
        state.SkipWithError("sox and oggenc are needed to make the track");
        return;
    }
    Mix music(track.path.c_str());
    Mix plain(nullptr);
    std::vector<int16_t> movie(512 * 2);
    for (size_t i = 0; i < movie.size(); ++i) movie[i] = static_cast<int16_t>(i * 37);
    std::vector<uint8_t> out(1024 * 4);
    const auto iterations = static_cast<size_t>(state.max_iterations);
    Times with(iterations);
    Times without(iterations);
    for (auto _ : state) {
        toskavel_music_decode(&music.audio->music);
        time_buffer(music.audio.get(), movie, out, &with);
        time_buffer(plain.audio.get(), movie, out, &without);
    }
    const double n = with.cpu.empty() ? 1 : static_cast<double>(with.cpu.size());
    report(state, "", &with);
    report(state, "ref_", &without);
    state.counters["period_us"] = 1024.0 / 44100.0 * 1e6;
    state.counters["heap_calls_per_buffer"] = static_cast<double>(with.heap) / n;
    state.counters["decode_calls"] = static_cast<double>(toskavel_music_stream_decode_calls(music.audio->music.stream));
}
BENCHMARK(BM_AudioCallback)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
