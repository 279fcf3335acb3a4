/*
 * Checks the fixed-point mixer end to end: init and volume clamping, voice allocation with the
 * oldest voice taken when all are busy, reading 8- and 16-bit PCM, and rendering that walks each
 * voice through its sample by a 16.16 step and mixes it with music into interleaved stereo 16-bit
 * output. The helpers build mono 16-bit samples and render into a buffer prefilled with 12345, so
 * any frame the mixer leaves unwritten stands out. `model_at` recomputes the interpolation
 * separately, so the expected values do not come from the mixer's own code. Each test inits its
 * own mixer before any play or render.
 */
#include "engine/sound/mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The sample keeps a pointer into `v`, so `v` must outlive every use of it. The brace order is
// data, frames, rate, channels, bits.
toskavel_sample mono16(const std::vector<int16_t>& v, uint32_t rate) {
    return toskavel_sample{v.data(), v.size(), rate, 1, 16};
}

// Music is interleaved stereo, so its frame count is half its size; with no music the mixer gets a
// null pointer and zero frames.
std::vector<int16_t> render(toskavel_mixer* m, uint64_t frames, const std::vector<int16_t>* music = nullptr) {
    std::vector<int16_t> out(frames * 2, 12345);
    toskavel_mixer_render(m, music ? music->data() : nullptr, music ? music->size() / 2 : 0, out.data(), frames);
    return out;
}

// The resampling written out independently: output frame k lies at k * step
// in 16.16 from the sample start.
int32_t model_at(const std::vector<int16_t>& v, uint64_t pos) {
    // `b` is clamped to the last frame, so a position in the final frame holds that frame's value.
    const uint64_t i = pos >> 16;
    const int64_t a = v[i];
    const int64_t b = v[i + 1 < v.size() ? i + 1 : v.size() - 1];
    const int64_t frac = static_cast<int64_t>(pos & 0xFFFF);
    // Floor division: when the remainder is negative, one is taken off the truncated quotient. For
    // example, frac 0x8000 with b - a = -1 gives -32768 / 65536 = 0, remainder -32768, so the
    // result is a - 1, the same as an arithmetic right shift.
    return static_cast<int32_t>(a + (frac * (b - a)) / 65536 - ((frac * (b - a)) % 65536 < 0 ? 1 : 0));
}

}  // namespace

TEST(Mixer, InitDefaultsAndVoiceCounts) {
    toskavel_mixer m;
    // A count of zero, a negative count or a count above 32 falls back to 16; 1 to 32 are kept as
    // given. A rate of 0 falls back to 44100.
    for (auto [given, expected] : {std::pair{0, 16}, {-3, 16}, {33, 16}, {1, 1}, {32, 32}, {16, 16}}) {
        toskavel_mixer_init(&m, 0, given);
        EXPECT_EQ(m.voice_count, expected) << given;
    }
    EXPECT_EQ(m.rate, 44100u);
    EXPECT_EQ(m.master, 256);
    EXPECT_EQ(m.effects, 256);
    EXPECT_EQ(m.music, 256);
    EXPECT_EQ(m.next_order, 1u);
    // The setters clamp to 0..256: 300 becomes 256 and -5 becomes 0.
    toskavel_mixer_set_master(&m, 300);
    toskavel_mixer_set_effects(&m, -5);
    toskavel_mixer_set_music(&m, 100);
    EXPECT_EQ(m.master, 256);
    EXPECT_EQ(m.effects, 0);
    EXPECT_EQ(m.music, 100);
}

TEST(Mixer, PlayClampsVolumeAndRefusesEmptySamples) {
    toskavel_mixer m;
    toskavel_mixer_init(&m, 44100, 0);
    std::vector<int16_t> data(10, 1);
    toskavel_sample s = mono16(data, 22050);
    EXPECT_EQ(toskavel_mixer_play(&m, &s, 300, 0), 0);
    EXPECT_EQ(m.voices[0].volume, 256);
    // The step is the source rate over the mixer rate in 16.16: 22050 / 44100 * 65536 = 32768.
    EXPECT_EQ(m.voices[0].step, 32768u);
    EXPECT_EQ(toskavel_mixer_play(&m, &s, -5, 0), 1);
    EXPECT_EQ(m.voices[1].volume, 0);
    toskavel_sample bad = s;
    bad.frames = 0;
    // Zero frames, a zero rate and null data are each refused with -1.
    EXPECT_EQ(toskavel_mixer_play(&m, &bad, 256, 0), -1);
    bad = s;
    bad.rate = 0;
    EXPECT_EQ(toskavel_mixer_play(&m, &bad, 256, 0), -1);
    bad = s;
    bad.data = nullptr;
    EXPECT_EQ(toskavel_mixer_play(&m, &bad, 256, 0), -1);
    // A tiny rate still moves forward.
    toskavel_sample slow = mono16(data, 0);
    // At 1 Hz against 44100 the step is 65536 / 44100 = 1.48, truncated to 1; it is still nonzero,
    // so the voice advances.
    slow.rate = 1;
    const int32_t v = toskavel_mixer_play(&m, &slow, 256, 0);
    ASSERT_GE(v, 0);
    EXPECT_EQ(m.voices[v].step, 1u);
}

TEST(Mixer, SeventeenthSoundReplacesTheOldest) {
    toskavel_mixer m;
    toskavel_mixer_init(&m, 44100, 0);
    std::vector<int16_t> data(100, 1);
    toskavel_sample s = mono16(data, 44100);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(toskavel_mixer_play(&m, &s, 256, 1), i);
    EXPECT_EQ(toskavel_mixer_active_count(&m), 16);
    // With all 16 slots busy, the oldest play is replaced first (slot 0), then the next oldest
    // (slot 1).
    EXPECT_EQ(toskavel_mixer_play(&m, &s, 256, 1), 0);
    EXPECT_EQ(toskavel_mixer_play(&m, &s, 256, 1), 1);
    toskavel_mixer_stop(&m, 5);
    EXPECT_EQ(toskavel_mixer_voice_active(&m, 5), 0);
    // A stopped slot is reused before any playing voice is taken.
    EXPECT_EQ(toskavel_mixer_play(&m, &s, 256, 1), 5);
    toskavel_mixer_stop(&m, 16);  // outside the count: ignored
    toskavel_mixer_stop(&m, -1);
    EXPECT_EQ(toskavel_mixer_voice_active(&m, 16), 0);
    EXPECT_EQ(toskavel_mixer_voice_active(&m, -1), 0);
    EXPECT_EQ(toskavel_mixer_active_count(&m), 16);
    toskavel_mixer_stop_all(&m);
    EXPECT_EQ(toskavel_mixer_active_count(&m), 0);
}

TEST(Mixer, SampleValues) {
    const uint8_t bytes8[] = {0, 255, 128, 7};
    toskavel_sample s8{bytes8, 2, 8000, 2, 8};
    // 8-bit data is unsigned: (byte - 128) * 256, so 0 gives -32768 and 255 gives 127 * 256.
    EXPECT_EQ(toskavel_sample_at(&s8, 0, 0), -32768);
    EXPECT_EQ(toskavel_sample_at(&s8, 0, 1), 127 * 256);
    EXPECT_EQ(toskavel_sample_at(&s8, 1, 0), 0);
    EXPECT_EQ(toskavel_sample_at(&s8, 1, 1), (7 - 128) * 256);
    const int16_t words[] = {-1000, 3000};
    toskavel_sample s16{words, 2, 8000, 1, 16};
    EXPECT_EQ(toskavel_sample_at(&s16, 1, 1), 3000);  // mono: channel ignored
    // Halfway from -1000 to 3000 gives 1000; a quarter of the way gives -1000 + 4000 / 4 = 0.
    EXPECT_EQ(toskavel_sample_lerp(&s16, 0x8000, 0), 1000);
    EXPECT_EQ(toskavel_sample_lerp(&s16, 0x4000, 0), 0);
    EXPECT_EQ(toskavel_sample_lerp(&s16, 0x18000, 0), 3000);  // last frame holds
    // The product of the fraction and a full-scale difference needs 64 bits.
    const int16_t extremes[] = {-32768, 32767};
    toskavel_sample big{extremes, 2, 8000, 1, 16};
    // 65535 * 65535 does not fit in 32 bits; its 64-bit product shifted down is 65534, giving
    // 32766.
    EXPECT_EQ(toskavel_sample_lerp(&big, 0xFFFF, 0), -32768 + (65535LL * 65535 >> 16));
}

TEST(Mixer, SampleFromPcm) {
    const int16_t data[8] = {};
    toskavel_sample s{};
    toskavel_pcm_desc d{2, 22050, 16, data, sizeof data};
    // 16 bytes of stereo 16-bit data make 4 frames; read as 8-bit they make 8.
    ASSERT_EQ(toskavel_sample_from_pcm(&d, &s), 0);
    EXPECT_EQ(s.frames, 4u);
    d.bits_per_sample = 8;
    ASSERT_EQ(toskavel_sample_from_pcm(&d, &s), 0);
    EXPECT_EQ(s.frames, 8u);
    const struct {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        toskavel_status st;
    } bad[] = {{3, 22050, 16, 6}, {0, 22050, 16, 6}, {1, 0, 16, 6}, {1, 22050, 12, 6}, {1, 22050, 24, 6}};
    for (const auto& b : bad) {
        toskavel_pcm_desc x{b.channels, b.rate, b.bits, data, sizeof data};
        EXPECT_EQ(toskavel_sample_from_pcm(&x, &s), b.st) << b.channels << " " << b.rate << " " << b.bits;
    }
    EXPECT_EQ(toskavel_sample_from_pcm(nullptr, &s), 3);
    EXPECT_EQ(toskavel_sample_from_pcm(&d, nullptr), 3);
}

TEST(Mixer, RenderResamplesAndAppliesGains) {
    toskavel_mixer m;
    toskavel_mixer_init(&m, 44100, 4);
    std::vector<int16_t> data = {0, 1000, -2000, 3001, 32000, -32000, 7, 9};
    toskavel_sample s = mono16(data, 22050);
    toskavel_mixer_set_master(&m, 128);
    ASSERT_EQ(toskavel_mixer_play(&m, &s, 200, 0), 0);
    // gain = ((128 * 256) >> 8) * 200 >> 8 = 100
    const std::vector<int16_t> out = render(&m, 20);
    for (uint64_t k = 0; k < 20; ++k) {
        // At half rate, output frame k reads input position k * 32768. From k = 16 on, the
        // position lies past the 8 frames, and the expected value is 0, not the prefill.
        const uint64_t pos = k * 32768;
        const int32_t expected =
            pos >> 16 < data.size() ? static_cast<int32_t>((static_cast<int64_t>(model_at(data, pos)) * 100) >> 8) : 0;
        EXPECT_EQ(out[2 * k], expected) << k;
        EXPECT_EQ(out[2 * k + 1], expected) << k;
    }
    EXPECT_EQ(toskavel_mixer_voice_active(&m, 0), 0);  // 20 half-steps ran past 8 frames
}

TEST(Mixer, HighRatesUseSixtyFourBitSteps) {
    toskavel_mixer m;
    toskavel_mixer_init(&m, 44100, 1);
    std::vector<int16_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<int16_t>(i * 30);
    toskavel_sample s = mono16(data, 192000);
    ASSERT_EQ(toskavel_mixer_play(&m, &s, 256, 0), 0);
    EXPECT_EQ(m.voices[0].step, 285326u);  // 192000 * 65536 / 44100, by hand
    const std::vector<int16_t> out = render(&m, 100);
    // Every gain is 256, so the mix is unity and the model needs no scaling. Each output steps
    // about 4.35 input frames.
    for (uint64_t k = 0; k < 100; ++k) EXPECT_EQ(out[2 * k], model_at(data, k * 285326)) << k;
}

TEST(Mixer, LoopingWrapsAndOneShotEnds) {
    toskavel_mixer m;
    toskavel_mixer_init(&m, 8000, 2);
    std::vector<int16_t> loop = {100, 200, 300};
    std::vector<int16_t> once = {5, 6};
    toskavel_sample a = mono16(loop, 8000);
    toskavel_sample b = mono16(once, 8000);
    ASSERT_EQ(toskavel_mixer_play(&m, &a, 256, 1), 0);
    ASSERT_EQ(toskavel_mixer_play(&m, &b, 256, 0), 1);
    std::vector<int16_t> out = render(&m, 4);
    // At equal rates the step is one frame. The loop gives 100, 200, 300, 100 and the one-shot
    // adds 5 and 6 to the first two frames, then stops.
    const int16_t expected[] = {105, 206, 300, 100};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[2 * k], expected[k]) << k;
    EXPECT_EQ(toskavel_mixer_voice_active(&m, 1), 0);
    EXPECT_EQ(toskavel_mixer_voice_active(&m, 0), 1);
    // Four frames of a three-frame loop leave the voice at frame 1.
    EXPECT_EQ(m.voices[0].position, 1u << 16);
    out = render(&m, 5);
    const int16_t next[] = {200, 300, 100, 200, 300};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(out[2 * k], next[k]) << k;
}

TEST(Mixer, StereoMusicSaturationAndPause) {
    toskavel_mixer m;
    toskavel_mixer_init(&m, 44100, 2);
    std::vector<int16_t> st = {30000, -30000, 30000, -30000};
    toskavel_sample s{st.data(), 2, 44100, 2, 16};
    ASSERT_EQ(toskavel_mixer_play(&m, &s, 256, 1), 0);
    ASSERT_EQ(toskavel_mixer_play(&m, &s, 256, 1), 1);
    std::vector<int16_t> music = {1000, -1000};
    std::vector<int16_t> out = render(&m, 3, &music);
    // Two voices of 30000 plus music of 1000 give 61000, which clamps to 32767; the right side
    // clamps to -32768.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
    EXPECT_EQ(out[2], 32767);
    // music alone at half music volume
    toskavel_mixer_stop_all(&m);
    toskavel_mixer_set_music(&m, 128);
    std::vector<int16_t> music2 = {1000, -1001, 2, 3};
    out = render(&m, 3, &music2);
    // Music at 128 halves each value: 1000 becomes 500, and 2 and 3 become 1. The third frame is
    // past the music's two frames, so it is 0.
    EXPECT_EQ(out[0], 500);
    EXPECT_EQ(out[1], -501);  // (-1001 * 128) >> 8 rounds down
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[3], 1);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[5], 0);
    // paused: silence and voices stay where they are
    ASSERT_EQ(toskavel_mixer_play(&m, &s, 256, 0), 0);
    toskavel_mixer_set_paused(&m, 1);
    out = render(&m, 3, &music2);
    // While paused, the output is silent even though music is given.
    for (int16_t v : out) EXPECT_EQ(v, 0);
    EXPECT_EQ(m.voices[0].position, 0u);
    EXPECT_EQ(toskavel_mixer_voice_active(&m, 0), 1);
}
