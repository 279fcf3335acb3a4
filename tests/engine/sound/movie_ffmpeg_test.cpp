#include "engine/sound/movie_ffmpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/files.h"

namespace {

// Runs this program's probe case with the stand-in libraries of one
// variant in the loader's path and returns what it printed.
std::string probe(const std::string& variant) {
    const std::string dir = std::string(TOSKAVEL_BINARY_DIR) + "/tests/engine/ffmpeg_shim/" + variant;
    const std::string self = std::string(TOSKAVEL_BINARY_DIR) + "/tests/movie_ffmpeg_test";
    const std::string cmd = "LD_LIBRARY_PATH='" + dir + "' TOSKAVEL_FFMPEG_PROBE=1 " + TOSKAVEL_EMULATOR + " '" + self +
                            "' --gtest_filter=FfmpegLoader.Probe 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

}  // namespace

// Only meaningful inside probe(): reports what the loader made of the
// libraries it found.
TEST(FfmpegLoader, Probe) {
    if (!std::getenv("TOSKAVEL_FFMPEG_PROBE")) GTEST_SKIP();
    toskavel_ffmpeg ff;
    const int32_t loaded = toskavel_ffmpeg_load(&ff);
    const bool resolved = ff.avformat_open_input && ff.avcodec_receive_frame && ff.av_dict_free;
    std::printf("probe: load=%d resolved=%d\n", loaded, resolved ? 1 : 0);
    toskavel_ffmpeg_unload(&ff);
    std::printf("probe: after-unload=%d\n", ff.avutil || ff.avcodec || ff.avformat || ff.avformat_version ? 1 : 0);
    std::printf("probe: available=%d\n", toskavel_ffmpeg_available(nullptr));
    toskavel_movie_stream* stream = nullptr;
    std::printf("probe: open=%d\n", toskavel_ffmpeg_open(nullptr, "/nonexistent.smk", &stream));
}

TEST(FfmpegLoader, AcceptsOnlyTheNamedMajorsWithTheSmackerCodecs) {
    const struct {
        const char* variant;
        const char* expected;
    } cases[] = {
        {"ok", "probe: load=1 resolved=1"},
        {"no_format", "probe: load=0 resolved=0"},
        {"old_util", "probe: load=0 resolved=0"},
        {"no_receive", "probe: load=0 resolved=0"},
        {"wrong_audio_id", "probe: load=0 resolved=0"},
        {"no_smk", "probe: load=0 resolved=0"},
    };
    for (const auto& c : cases) {
        const std::string out = probe(c.variant);
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.variant << ":\n" << out;
        EXPECT_NE(out.find("probe: after-unload=0"), std::string::npos) << c.variant << ":\n" << out;
        const bool ok = std::string(c.variant) == "ok";
        EXPECT_NE(out.find(ok ? "probe: available=1" : "probe: available=0"), std::string::npos) << c.variant;
        // The stand-in cannot make a format context (7); without FFmpeg it is 6.
        EXPECT_NE(out.find(ok ? "probe: open=7" : "probe: open=6"), std::string::npos) << c.variant << ":\n" << out;
    }
}

TEST(FfmpegLoader, WithoutTheLibrariesMoviesAreOff) {
    // Whatever FFmpeg the system has, these names must be the ones it lacks
    // or the whole set: a load either fails cleanly or yields everything.
    toskavel_ffmpeg ff;
    const int32_t loaded = toskavel_ffmpeg_load(&ff);
    if (loaded) {
        EXPECT_NE(ff.avcodec_receive_frame, nullptr);
    } else {
        EXPECT_EQ(ff.avformat, nullptr);
        EXPECT_EQ(ff.avcodec_receive_frame, nullptr);
    }
    toskavel_ffmpeg_unload(&ff);
    EXPECT_EQ(toskavel_ffmpeg_available(nullptr), loaded);
    EXPECT_EQ(toskavel_movie_ffmpeg_backend()->available, &toskavel_ffmpeg_available);
    EXPECT_EQ(toskavel_movie_ffmpeg_backend()->decode, &toskavel_ffmpeg_decode);
}

TEST(FfmpegLoader, FrameDurationsCarryTheRemainder) {
    int64_t rest = 0;
    const uint32_t fifteenth[] = {66, 67, 67, 66, 67, 67, 66};
    for (uint32_t ms : fifteenth) EXPECT_EQ(toskavel_ffmpeg_frame_ms(&rest, 1, 15), ms);
    rest = 0;
    EXPECT_EQ(toskavel_ffmpeg_frame_ms(&rest, 1, 90000), 1u);  // under a millisecond counts 1
    rest = 0;
    uint64_t total = 0;
    for (int i = 0; i < 1000; ++i) total += toskavel_ffmpeg_frame_ms(&rest, 1001, 30000);
    EXPECT_EQ(total, 33366u);  // 1000 * 1001000 / 30000 = 33366.67, by hand
    EXPECT_EQ(toskavel_ffmpeg_frame_ms(&rest, 0, 15), 1u);
}
