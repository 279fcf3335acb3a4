// Ogg Vorbis tracks made with sox and oggenc, and their reference decoding
// by oggdec, for the music and audio device tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace toskavel_test {

// Encodes seconds of a two-tone sound (a sine per side for stereo) at rate
// into path, through a WAV file beside it. False when a tool failed.
inline bool make_ogg(const std::filesystem::path& path, int rate, int channels, double seconds,
                     const std::string& tones = "sine 440 sine 660") {
    const std::string wav = path.string() + ".wav";
    if (seconds <= 0) {
        // sox reads a zero length as "for ever": a WAV of no frames by hand.
        const uint32_t byte_rate = static_cast<uint32_t>(rate * channels * 2);
        std::string h = "RIFF";
        auto u32 = [&h](uint32_t v) {
            for (int i = 0; i < 4; ++i) h += static_cast<char>(v >> (8 * i) & 0xFF);
        };
        auto u16 = [&h](uint32_t v) {
            for (int i = 0; i < 2; ++i) h += static_cast<char>(v >> (8 * i) & 0xFF);
        };
        u32(36);
        h += "WAVEfmt ";
        u32(16);
        u16(1);
        u16(static_cast<uint32_t>(channels));
        u32(static_cast<uint32_t>(rate));
        u32(byte_rate);
        u16(static_cast<uint32_t>(channels * 2));
        u16(16);
        h += "data";
        u32(0);
        write_file(wav, h);
    } else {
        const std::string synth = "sox -q -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                                  " -b 16 '" + wav + "' synth " + std::to_string(seconds) + " " + tones +
                                  (channels == 1 ? " remix 1" : "") + " vol 0.8";
        if (std::system(synth.c_str()) != 0) return false;
    }
    // oggenc seeds its serial number from the clock; links of one chained
    // file need different ones.
    static int serial = 1000;
    const std::string enc =
        "oggenc -Q -q 3 -s " + std::to_string(++serial) + " -o '" + path.string() + "' '" + wav + "'";
    const bool ok = std::system(enc.c_str()) == 0;
    std::filesystem::remove(wav);
    return ok;
}

// oggdec's 16-bit little-endian decoding of a file, interleaved as stored
// (in the ARM64 build the same decoding by the arm64 libvorbisfile).
inline std::vector<int16_t> oggdec_samples(const std::filesystem::path& path) {
    const std::string raw = path.string() + ".raw";
    const std::string cmd = std::string(TOSKAVEL_TEST_OGGDEC) + " '" + raw + "' '" + path.string() + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    const std::string bytes = read_file(raw);
    std::filesystem::remove(raw);
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    }
    return out;
}

// The music resampler written out on its own: output frame k is the linear
// interpolation at k * step (16.16) into the whole decoded stream, holding
// the last frame at the end; mono goes to both sides.
inline std::vector<int16_t> resample_model(const std::vector<int16_t>& in, int channels, uint32_t from, uint32_t to) {
    const uint64_t frames = in.size() / channels;
    uint64_t step = (static_cast<uint64_t>(from) << 16) / to;
    if (step == 0) step = 1;
    std::vector<int16_t> out;
    for (uint64_t t = 0; (t >> 16) < frames; t += step) {
        const uint64_t i = t >> 16;
        const uint64_t j = i + 1 < frames ? i + 1 : frames - 1;
        for (int c = 0; c < 2; ++c) {
            const int cc = channels == 1 ? 0 : c;
            const int64_t a = in[i * channels + cc];
            const int64_t b = in[j * channels + cc];
            const int64_t d = static_cast<int64_t>(t & 0xFFFF) * (b - a);
            const int64_t floor_div = d >= 0 ? d / 65536 : -((-d + 65535) / 65536);
            out.push_back(static_cast<int16_t>(a + floor_div));
        }
    }
    return out;
}

}  // namespace toskavel_test
