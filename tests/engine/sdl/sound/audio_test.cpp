/*
 * Tests the audio layer against SDL's disk driver, which writes everything the callback produces
 * to out.raw in the test's folder; captured() reads that file back as 16-bit samples, and find_run
 * looks for an expected run in them. The tests cover the rates and format a device opens with,
 * which SDL subsystems closing quits, a track played out against oggdec's decoding, an empty
 * looping track, track opening outside the device lock, movie sound with volumes and pausing, and
 * a failed open. Each test opens the device itself and closes it before it ends.
 */
#include "engine/sdl/sound/audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lib/formats/vfs.h"
#include "tests/support/files.h"
#include "tests/support/ogg_tracks.h"

namespace fs = std::filesystem;
using toskavel_test::TempDir;

namespace {

// The device writes what the callback produced to a file, as fast as it can.
class DiskAudio : public ::testing::Test {
  protected:
    // These variables are set before each test, ahead of any open, so the driver and its output
    // file apply to the open that follows.
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (dir_ / "out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
    }
    std::vector<int16_t> captured() {
        const std::string bytes = toskavel_test::read_file(dir_ / "out.raw");
        // An odd trailing byte is dropped; samples are taken in host byte order, which matches the
        // device's S16LSB format on a little-endian host.
        std::vector<int16_t> out(bytes.size() / 2);
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
        return out;
    }
    // Builds root/Music holding one generated Ogg tone of the given rate, channels and length, and
    // opens a file system on root; setup failures are non-fatal, so the pointer can come back
    // null.
    toskavel_vfs* root_with(const std::string& track_file, int rate, int channels, double seconds) {
        fs::create_directories(dir_ / "root" / "Music");
        EXPECT_TRUE(toskavel_test::make_ogg(dir_ / "root" / "Music" / track_file, rate, channels, seconds, "sine 523"));
        toskavel_vfs* vfs = nullptr;
        EXPECT_EQ(toskavel_vfs_open(&vfs, (dir_ / "root").c_str(), nullptr, nullptr), 0);
        return vfs;
    }
    // Up to 10000 polls 1 ms apart, so at least about ten seconds; true as soon as music reports
    // not playing.
    static bool wait_until_silent(toskavel_audio* a) {
        for (int i = 0; i < 10000; ++i) {
            if (!toskavel_audio_music_playing(a)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    TempDir dir_;
    std::unique_ptr<toskavel_audio> audio_ = std::make_unique<toskavel_audio>();
};

// Index of the first place where want appears whole in have, or -1.
long find_run(const std::vector<int16_t>& have, const std::vector<int16_t>& want) {
    if (want.empty() || have.size() < want.size()) return -1;
    // Steps of 2 keep each candidate start on a stereo frame, so a match never pairs one frame's
    // right sample with the next frame's left.
    for (size_t at = 0; at + want.size() <= have.size(); at += 2) {
        if (std::equal(want.begin(), want.end(), have.begin() + static_cast<long>(at))) return static_cast<long>(at);
    }
    return -1;
}

}  // namespace

TEST_F(DiskAudio, OpenRatesAndFormat) {
    // 22050 and 44100 are kept as asked, while 48000 and 0 both give 44100.
    for (auto [asked, expected] : {std::pair{22050, 22050}, {44100, 44100}, {48000, 44100}, {0, 44100}}) {
        ASSERT_EQ(toskavel_audio_open(audio_.get(), nullptr, asked, 0), 0) << SDL_GetError();
        EXPECT_EQ(audio_->spec.freq, expected) << asked;
        EXPECT_EQ(audio_->spec.format, AUDIO_S16LSB);
        EXPECT_EQ(audio_->spec.channels, 2);
        EXPECT_EQ(audio_->mixer.rate, static_cast<uint32_t>(expected));
        // The open asked for 0 voices and got 16.
        EXPECT_EQ(audio_->mixer.voice_count, 16);
        EXPECT_EQ(toskavel_audio_play_music(audio_.get(), 1, 1), 1);  // no index
        toskavel_audio_close(audio_.get());
        // Closing forgets the device and quits the audio subsystem that the open started.
        EXPECT_EQ(audio_->device, 0u);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    }
    toskavel_audio_close(audio_.get());  // twice is fine
}

TEST_F(DiskAudio, QuitsOnlyWhatItStarted) {
    // The caller starts audio before the open, so the open does not own the subsystem.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
    ASSERT_EQ(toskavel_audio_open(audio_.get(), nullptr, 44100, 32), 0);
    toskavel_audio_close(audio_.get());
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);  // the caller's start stays
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Closing after SDL itself was shut down only forgets the device.
    ASSERT_EQ(toskavel_audio_open(audio_.get(), nullptr, 44100, 32), 0);
    // SDL is shut down under the open device; the close that follows must then only clear the
    // device.
    SDL_Quit();
    toskavel_audio_close(audio_.get());
    EXPECT_EQ(audio_->device, 0u);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(DiskAudio, CallbackPlaysTheTrackLikeOggdec) {
    toskavel_vfs* vfs = root_with("TRACK02.OGG", 22050, 1, 0.5);
    const std::vector<int16_t> ref = toskavel_test::resample_model(
        toskavel_test::oggdec_samples(dir_ / "root" / "Music" / "TRACK02.OGG"), 1, 22050, 44100);
    ASSERT_GT(ref.size(), 40000u);
    ASSERT_EQ(toskavel_audio_open(audio_.get(), vfs, 44100, 0), 0);
    // Track 2 without looping, so the music ends on its own and the wait below can finish.
    ASSERT_EQ(toskavel_audio_play_music(audio_.get(), 2, 0), 0);
    EXPECT_TRUE(wait_until_silent(audio_.get()));
    toskavel_audio_close(audio_.get());
    const std::vector<int16_t> out = captured();
    const long at = find_run(out, ref);
    EXPECT_GE(at, 0) << "the track does not appear whole in the device output";
    // Silence before and after.
    if (at >= 0) {
        // Everything the device wrote outside the matched run must be zero.
        for (long i = 0; i < at; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], 0) << i;
        for (size_t i = static_cast<size_t>(at) + ref.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
    }
    toskavel_vfs_close(vfs);
}

TEST_F(DiskAudio, EmptyLoopingTrackDoesNotHangTheDevice) {
    // A track of 0 seconds played looping: the wait succeeds only if music stops instead of
    // rewinding over nothing forever.
    toskavel_vfs* vfs = root_with("Track01.ogg", 44100, 2, 0.0);
    ASSERT_EQ(toskavel_audio_open(audio_.get(), vfs, 44100, 0), 0);
    ASSERT_EQ(toskavel_audio_play_music(audio_.get(), 1, 1), 0);
    EXPECT_TRUE(wait_until_silent(audio_.get()));
    EXPECT_EQ(toskavel_audio_play_music(audio_.get(), 9, 1), 1);  // missing
    toskavel_audio_stop_music(audio_.get());
    // Stopping clears the track number to 0.
    EXPECT_EQ(audio_->music.track, 0);
    toskavel_audio_close(audio_.get());
    toskavel_vfs_close(vfs);
}

// Whether this process has the file at path open.
bool file_is_open(const fs::path& path) {
    // Error codes instead of exceptions: a missing path or an unreadable /proc gives false;
    // canonical resolves the path so it can compare with the absolute targets of /proc/self/fd
    // links.
    std::error_code ec;
    const fs::path want = fs::canonical(path, ec);
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code link_ec;
        if (fs::read_symlink(entry.path(), link_ec) == want) return true;
    }
    return false;
}

// Starting music opens the file and sets up its decoder before it takes the
// device lock: with the lock held elsewhere the track still gets opened, and
// only attaching it waits for the lock.
TEST_F(DiskAudio, TracksOpenOutsideTheDeviceLock) {
    toskavel_vfs* vfs = root_with("Track03.ogg", 44100, 2, 0.5);
    const fs::path track = dir_ / "root" / "Music" / "Track03.ogg";
    ASSERT_EQ(toskavel_audio_open(audio_.get(), vfs, 44100, 0), 0);
    std::atomic<int> stage{0};  // 1: lock held, 2: let it go
    std::thread holder([&] {
        // While this thread holds the lock, the callback and anything else that needs the lock
        // must wait.
        SDL_LockAudioDevice(audio_->device);
        stage = 1;
        while (stage.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        SDL_UnlockAudioDevice(audio_->device);
    });
    while (stage.load() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::atomic<int> played{-1};
    // played stays -1 until play_music returns.
    std::thread player([&] { played = toskavel_audio_play_music(audio_.get(), 3, 1); });
    bool opened = false;
    for (int i = 0; i < 20000 && !opened; ++i) {
        opened = file_is_open(track);
        if (!opened) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(opened) << "the track was not opened while the device lock was held";
    // Still -1 while the file is already open: play_music opened the track and then blocked on the
    // lock.
    EXPECT_EQ(played.load(), -1) << "music started without the lock";
    stage = 2;
    holder.join();
    player.join();
    EXPECT_EQ(played.load(), 0);
    EXPECT_EQ(toskavel_audio_music_playing(audio_.get()), 1);
    EXPECT_EQ(audio_->music.track, 3);
    toskavel_audio_stop_music(audio_.get());
    // Stopping the music closes the track's file.
    EXPECT_FALSE(file_is_open(track));
    toskavel_audio_close(audio_.get());
    toskavel_vfs_close(vfs);
}

TEST_F(DiskAudio, MovieSoundAndEffectsReachTheOutput) {
    ASSERT_EQ(toskavel_audio_open(audio_.get(), nullptr, 22050, 4), 0);
    // Pausing sets both the mixer's and the music's flags; the movie sound pushed next stays
    // unread until playback resumes.
    toskavel_audio_set_paused(audio_.get(), 1);
    EXPECT_EQ(audio_->mixer.paused, 1u);
    EXPECT_EQ(audio_->music.paused, 1u);
    std::vector<int16_t> pcm(2001 * 2);
    // Every value differs (0, -2, 2, -4, ...), so the matched run can only be this data in this
    // order.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i % 2 ? -1 - static_cast<int>(i) : i);
    toskavel_audio_push_movie_pcm(audio_.get(), pcm.data(), 2001, 22050, 2);
    EXPECT_EQ(audio_->movie_pcm.write, 2000u);
    // 300 is held at 256 and -1 gives 0.
    toskavel_audio_set_volumes(audio_.get(), 300, 128, -1);
    EXPECT_EQ(audio_->mixer.master, 256);
    EXPECT_EQ(audio_->mixer.effects, 128);
    EXPECT_EQ(audio_->mixer.music, 0);  // the movie sound rides on the music gain
    toskavel_audio_set_volumes(audio_.get(), 256, 256, 256);
    toskavel_audio_set_paused(audio_.get(), 0);
    // Waits up to about five seconds for the callback to read all 2000 stored frames.
    for (int i = 0; i < 5000 && audio_->movie_pcm.read < 2000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    toskavel_audio_close(audio_.get());
    // 4000 samples are 2000 stereo frames; the device rate equals the push rate of 22050, so they
    // should come out as pushed.
    std::vector<int16_t> want(pcm.begin(), pcm.begin() + 4000);
    EXPECT_GE(find_run(captured(), want), 0);
    // Without a device nothing is pushed and nothing is cleared.
    toskavel_audio_push_movie_pcm(audio_.get(), pcm.data(), 100, 22050, 2);
    toskavel_audio_reset_movie_pcm(audio_.get());
    EXPECT_EQ(audio_->movie_pcm.write, 2000u);
    EXPECT_EQ(toskavel_audio_play_sound(audio_.get(), nullptr, 256, 0), -1);
}

TEST_F(DiskAudio, NoDriverMeansNoAudio) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // An unknown driver makes the open return 2 with no device and without leaving the audio
    // subsystem running.
    EXPECT_EQ(toskavel_audio_open(audio_.get(), nullptr, 44100, 0), 2);
    EXPECT_EQ(audio_->device, 0u);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    // Everything after a failed open is a no-op.
    toskavel_audio_set_paused(audio_.get(), 1);
    // The pause did not reach the mixer after the failed open.
    EXPECT_EQ(audio_->mixer.paused, 0u);
    toskavel_audio_close(audio_.get());
}
