/*
 * Checks the movie audio ring: each push of 1- or 2-channel PCM at a source rate is resampled to
 * the ring's rate into stereo frames, which the player later pops. Each output needs the input
 * frame after it, so the first frame after init, a rate change or a clear only primes the
 * interpolation. The position carries across pushes, so split pushes match one long push. `model`
 * recomputes the expected frames with floor division.
 */
#include "engine/sound/movie_pcm.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Output frame k since the last reset sits at k * step (16.16) measured from
// the first input frame; it needs the input frame after it.
std::vector<int32_t> model(const std::vector<int16_t>& in, uint64_t step) {
    std::vector<int32_t> out;
    // The loop ends when no next input frame exists. This is why one frame of each fresh stream
    // yields nothing.
    for (uint64_t t = 0; (t >> 16) + 1 < in.size(); t += step) {
        const int64_t a = in[t >> 16];
        const int64_t b = in[(t >> 16) + 1];
        const int64_t d = static_cast<int64_t>(t & 0xFFFF) * (b - a);
        // Rounds toward negative infinity: d = -1 gives -((1 + 65535) / 65536) = -1 rather than 0.
        out.push_back(static_cast<int32_t>(a + (d >= 0 ? d / 65536 : -((-d + 65535) / 65536))));
    }
    return out;
}

std::vector<int16_t> pop_all(toskavel_movie_pcm* r) {
    // Asks for the whole ring, then trims to the frames actually returned.
    std::vector<int16_t> out(TOSKAVEL_MOVIE_PCM_FRAMES * 2);
    uint64_t got = 0;
    toskavel_movie_pcm_pop(r, out.data(), TOSKAVEL_MOVIE_PCM_FRAMES, &got);
    out.resize(got * 2);
    return out;
}

}  // namespace

TEST(MoviePcm, MonoAtHalfRateGivesTwoEqualSidesPerInput) {
    auto r = std::make_unique<toskavel_movie_pcm>();
    toskavel_movie_pcm_init(r.get(), 44100);
    std::vector<int16_t> in(501);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
    // Split 200 + 301 so that the interpolation position must carry across the push boundary.
    toskavel_movie_pcm_push(r.get(), in.data(), 200, 22050, 1);
    toskavel_movie_pcm_push(r.get(), in.data() + 200, 301, 22050, 1);
    const std::vector<int16_t> out = pop_all(r.get());
    const std::vector<int32_t> expected = model(in, 32768);
    ASSERT_EQ(out.size() / 2, expected.size());
    // 501 inputs at step 32768 run t up to 500 frames, which gives 1000 outputs.
    EXPECT_EQ(expected.size(), 1000u);  // two output frames per input frame after the first
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(out[2 * k], expected[k]) << k;
        EXPECT_EQ(out[2 * k + 1], expected[k]) << k;
    }
    EXPECT_EQ(r->pushes, 2u);
}

TEST(MoviePcm, StereoAtHighRateKeepsSides) {
    auto r = std::make_unique<toskavel_movie_pcm>();
    toskavel_movie_pcm_init(r.get(), 22050);
    std::vector<int16_t> left(2000);
    std::vector<int16_t> right(2000);
    std::vector<int16_t> in;
    for (size_t i = 0; i < left.size(); ++i) {
        // Alternating full-scale values make every difference 65535, which stresses the width of
        // the interpolation product on one side only.
        left[i] = static_cast<int16_t>(i % 2 ? 32767 : -32768);
        right[i] = static_cast<int16_t>(i * 3);
        in.push_back(left[i]);
        in.push_back(right[i]);
    }
    toskavel_movie_pcm_push(r.get(), in.data(), 2000, 192000, 2);
    // Each output skips about 8.7 input frames; both sides are checked independently.
    const uint64_t step = 570653;  // 192000 * 65536 / 22050, by hand
    const std::vector<int16_t> out = pop_all(r.get());
    const std::vector<int32_t> l = model(left, step);
    const std::vector<int32_t> rr = model(right, step);
    ASSERT_EQ(out.size() / 2, l.size());
    for (size_t k = 0; k < l.size(); ++k) {
        EXPECT_EQ(out[2 * k], l[k]) << k;
        EXPECT_EQ(out[2 * k + 1], rr[k]) << k;
    }
}

TEST(MoviePcm, OverflowKeepsTheNewestFrames) {
    auto r = std::make_unique<toskavel_movie_pcm>();
    toskavel_movie_pcm_init(r.get(), 44100);
    std::vector<int16_t> in(10000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(i);
    toskavel_movie_pcm_push(r.get(), in.data(), in.size(), 44100, 1);
    // The first frame only primes; frames 0..9998 come out, the oldest drop.
    EXPECT_EQ(r->dropped, 9999u - 8192u);
    const std::vector<int16_t> out = pop_all(r.get());
    ASSERT_EQ(out.size(), 8192u * 2);
    // The oldest kept frame is 9999 - 8192 = 1807.
    for (size_t k = 0; k < 8192; ++k) ASSERT_EQ(out[2 * k], static_cast<int16_t>(9999 - 8192 + k)) << k;
}

TEST(MoviePcm, RejectsBadLayoutsAndPopsAcrossTheWrap) {
    auto r = std::make_unique<toskavel_movie_pcm>();
    // A rate of 0 falls back to 44100.
    toskavel_movie_pcm_init(r.get(), 0);
    EXPECT_EQ(r->rate, 44100u);
    const int16_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        uint32_t rate;
        uint32_t channels;
    } bad[] = {{999, 1}, {192001, 2}, {44100, 0}, {44100, 3}};
    for (const auto& b : bad) toskavel_movie_pcm_push(r.get(), in, 4, b.rate, b.channels);
    EXPECT_EQ(r->rejected, 4u);
    EXPECT_EQ(r->pushes, 0u);
    EXPECT_EQ(r->write, 0u);
    // A push of zero frames is not counted.
    toskavel_movie_pcm_push(r.get(), in, 0, 44100, 1);
    EXPECT_EQ(r->pushes, 0u);
    // Fill to near the end of the ring, pop it, then cross the wrap.
    std::vector<int16_t> big(8000 * 2, 9);
    toskavel_movie_pcm_push(r.get(), big.data(), 8000, 44100, 2);
    // 8000 frames give 7999 once priming takes the first; after the pop, read equals write near
    // the ring's end, so the next push wraps.
    EXPECT_EQ(pop_all(r.get()).size(), 7999u * 2);
    std::vector<int16_t> ramp(601 * 2);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i);
    toskavel_movie_pcm_push(r.get(), ramp.data(), 601, 44100, 2);
    const std::vector<int16_t> out = pop_all(r.get());
    // The primed frame is the previous push's last frame (9), so 601 new frames give 601 outputs
    // and the ramp comes out one frame late.
    ASSERT_EQ(out.size(), 601u * 2);  // the previous push's last frame comes first
    EXPECT_EQ(out[0], 9);
    for (size_t i = 1; i < 601; ++i) {
        EXPECT_EQ(out[2 * i], ramp[2 * (i - 1)]);
        EXPECT_EQ(out[2 * i + 1], ramp[2 * (i - 1) + 1]);
    }
    // A new rate starts priming again; clear drops everything.
    toskavel_movie_pcm_push(r.get(), in, 4, 22050, 2);
    // At 22050 into 44100 the step is 32768: four input frames give three steps of two outputs
    // each.
    EXPECT_EQ(r->write - r->read, 6u);  // 3 input steps, 2 frames each
    toskavel_movie_pcm_clear(r.get());
    EXPECT_EQ(r->write, 0u);
    EXPECT_EQ(r->read, 0u);
    EXPECT_EQ(r->primed, 0u);
    EXPECT_EQ(r->source_rate, 0u);
    uint64_t got = 99;
    int16_t one[2];
    // After a clear, a pop finds nothing and sets the count to 0.
    toskavel_movie_pcm_pop(r.get(), one, 1, &got);
    EXPECT_EQ(got, 0u);
}
