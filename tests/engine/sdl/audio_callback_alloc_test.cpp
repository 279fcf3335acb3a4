// The audio callback allocates nothing: 32 looping voices, a looping track
// decoded as it plays (rewinds included) and movie sound pushed between
// buffers, for several seconds of output.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/sdl/audio.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/files.h"
#include "tests/support/ogg_tracks.h"

TEST(AudioCallbackAlloc, NoAllocationPerBuffer) {
    toskavel_test::TempDir dir;
    ASSERT_TRUE(toskavel_test::make_ogg(dir / "t.ogg", 22050, 2, 0.4));
    auto audio = std::make_unique<toskavel_audio>();
    toskavel_mixer_init(&audio->mixer, 44100, 32);
    toskavel_music_init(&audio->music, 44100);
    toskavel_movie_pcm_init(&audio->movie_pcm, 44100);
    ASSERT_EQ(toskavel_music_open(&audio->music, (dir / "t.ogg").c_str(), 1, 1), 0);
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
    const std::size_t before = toskavel_test::alloc_count;
    for (int i = 0; i < 200; ++i) {
        toskavel_movie_pcm_push(&audio->movie_pcm, movie.data(), 300, 22050, 2);
        toskavel_audio_callback(audio.get(), out.data(), static_cast<int>(out.size()));
    }
    EXPECT_EQ(toskavel_test::alloc_count, before);
    EXPECT_GT(audio->music.decode_calls, 100u);
    EXPECT_EQ(toskavel_music_playing(&audio->music), 1);
    // An odd buffer size goes through in chunks of at most 2048 frames.
    toskavel_audio_callback(audio.get(), big.data(), static_cast<int>(big.size()));
    EXPECT_EQ(toskavel_test::alloc_count, before);
    toskavel_music_close(&audio->music);
}
