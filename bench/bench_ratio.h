// A routine measured beside its references in the same run: every
// iteration calls each of them once, in an order that turns by one each
// time, and the benchmark reports each one's median time per call and the
// routine's median over each reference's as counters. A ratio taken this
// way holds when the machine's speed drifts during the run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace toskavel_bench {

struct Timed {
    std::string name;
    std::function<void()> call;
};

inline double median_of(std::vector<double> v) {
    if (v.empty()) return 0.0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// Counters: NAME_us for the routine and every reference, and
// ratio_vs_REFERENCE = routine ÷ reference (medians).
inline void compare(benchmark::State& state, const Timed& routine, const std::vector<Timed>& references) {
    std::vector<const Timed*> all{&routine};
    for (const Timed& r : references) all.push_back(&r);
    std::vector<std::vector<double>> times(all.size());
    size_t turn = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < all.size(); ++k) {
            const size_t i = (turn + k) % all.size();
            const auto t0 = std::chrono::steady_clock::now();
            all[i]->call();
            benchmark::ClobberMemory();
            const auto t1 = std::chrono::steady_clock::now();
            times[i].push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        ++turn;
    }
    std::vector<double> medians;
    for (size_t i = 0; i < all.size(); ++i) {
        medians.push_back(median_of(times[i]));
        state.counters[all[i]->name + "_us"] = medians.back();
    }
    for (size_t i = 1; i < all.size(); ++i)
        state.counters["ratio_vs_" + all[i]->name] = medians[i] > 0.0 ? medians[0] / medians[i] : 0.0;
}

}  // namespace toskavel_bench
