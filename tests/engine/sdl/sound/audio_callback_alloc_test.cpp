// The audio callback allocates nothing and does no file work: 32 looping
// voices, a looping track decoded ahead between buffers (rewinds included)
// and movie sound pushed between buffers, for several seconds of output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/sdl/sound/audio.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/files.h"
#include "tests/support/ogg_tracks.h"

namespace {

// Read-type system calls made by the calling thread so far, as the kernel
// counts them (-1 when it does not tell); read without allocating.
long thread_read_calls() {
    const int fd = open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[512];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return -1;
    text[n] = '\0';
    const char* at = std::strstr(text, "syscr:");
    return at ? std::strtol(at + 6, nullptr, 10) : -1;
}

// Read calls counted between two looks at the count with nothing between:
// the looks' own.
long read_calls_of_looking() {
    const long a = thread_read_calls();
    return thread_read_calls() - a;
}

}  // namespace

TEST(AudioCallbackAlloc, NoAllocationOrFileWorkPerBuffer) {
    toskavel_test::TempDir dir;
    ASSERT_TRUE(toskavel_test::make_ogg(dir / "t.ogg", 22050, 2, 0.4));
    auto audio = std::make_unique<toskavel_audio>();
    toskavel_mixer_init(&audio->mixer, 44100, 32);
    toskavel_music_init(&audio->music, 44100);
    toskavel_movie_pcm_init(&audio->movie_pcm, 44100);
    ASSERT_EQ(toskavel_music_open(&audio->music, (dir / "t.ogg").c_str(), 1, 1), 0);
    const toskavel_music_stream* stream = audio->music.stream;
    std::vector<int16_t> wide(3001 * 2, 1000);
    std::vector<uint8_t> narrow(1701, 200);
    for (int v = 0; v < 32; ++v) {
        const toskavel_sample s = v % 2 ? toskavel_sample{wide.data(), 3001, 48000, 2, 16}
                                        : toskavel_sample{narrow.data(), 1701, 11025, 1, 8};
        ASSERT_EQ(toskavel_mixer_play(&audio->mixer, &s, 100, 1), v);
    }
    std::vector<int16_t> movie(300 * 2, -500);
    std::vector<uint8_t> out(1024 * 4);
    std::vector<uint8_t> big(5000 * 4 + 3);
    std::size_t allocs = 0;
    uint64_t decodes = 0;
    uint64_t file_calls = 0;
    long read_calls = 0;
    const long looking = read_calls_of_looking();
    ASSERT_GE(thread_read_calls(), 0) << "the kernel does not count this thread's reads";
    // Everything the callback did, summed over its calls only.
    const auto callback = [&](std::vector<uint8_t>& buffer) {
        const std::size_t a = toskavel_test::alloc_count;
        const uint64_t d = toskavel_music_stream_decode_calls(stream);
        const uint64_t f = toskavel_music_stream_file_calls(stream);
        const long r = thread_read_calls();
        toskavel_audio_callback(audio.get(), buffer.data(), static_cast<int>(buffer.size()));
        read_calls += thread_read_calls() - r - looking;
        allocs += toskavel_test::alloc_count - a;
        decodes += toskavel_music_stream_decode_calls(stream) - d;
        file_calls += toskavel_music_stream_file_calls(stream) - f;
    };
    for (int i = 0; i < 200; ++i) {
        toskavel_music_decode(&audio->music);
        toskavel_movie_pcm_push(&audio->movie_pcm, movie.data(), 300, 22050, 2);
        callback(out);
    }
    // About 0.4 s of track for every 0.4 s of output: a dozen rewinds.
    EXPECT_GT(toskavel_music_stream_decode_calls(stream), 100u);
    EXPECT_EQ(toskavel_music_playing(&audio->music), 1);
    // An odd buffer size goes through in chunks of at most 2048 frames.
    toskavel_music_decode(&audio->music);
    callback(big);
    EXPECT_EQ(allocs, 0u);
    EXPECT_EQ(decodes, 0u);
    EXPECT_EQ(file_calls, 0u);
    EXPECT_EQ(read_calls, 0);
    toskavel_music_close(&audio->music);
}
