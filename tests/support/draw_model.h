// An independent model of the game's random draws (SplitMix64 seeding,
// xoshiro256** steps, rejection-sampled uniform integers, percent tests),
// written from the published algorithms so that golden draw sequences in
// tests do not come from the library's own generator.
#pragma once

#include <cstdint>

namespace toskavel_test {

class DrawModel {
  public:
    explicit DrawModel(uint64_t seed) {
        uint64_t x = seed;
        for (auto& w : s_) {
            x += 0x9e3779b97f4a7c15ull;
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            w = z ^ (z >> 31);
        }
    }

    uint64_t next() {
        const uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        ++steps_;
        return result;
    }

    int64_t uniform(int64_t lo, int64_t hi) {
        if (lo > hi) {
            const int64_t t = lo;
            lo = hi;
            hi = t;
        }
        if (lo == hi) return lo;
        const uint64_t n = static_cast<uint64_t>(hi) + 1 - static_cast<uint64_t>(lo);
        if (n == 0) return static_cast<int64_t>(static_cast<uint64_t>(lo) + next());
        const uint64_t threshold = (0 - n) % n;
        uint64_t x;
        do {
            x = next();
        } while (x < threshold);
        return static_cast<int64_t>(static_cast<uint64_t>(lo) + x % n);
    }

    bool percent(int32_t p) {
        if (p < 1) return false;
        if (p > 99) return true;
        return uniform(1, 100) <= p;
    }

    uint64_t steps() const { return steps_; }
    const uint64_t* state() const { return s_; }

  private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4] = {};
    uint64_t steps_ = 0;
};

}  // namespace toskavel_test
