#include "engine/sdl/sound/music.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/formats/vfs.h"
#include "tests/sample/sample_root.h"
#include "tests/support/files.h"
#include "tests/support/ogg_tracks.h"

namespace fs = std::filesystem;
using toskavel_test::TempDir;

namespace {

struct Music {
    std::unique_ptr<toskavel_music> m = std::make_unique<toskavel_music>();
    explicit Music(uint32_t rate) { toskavel_music_init(m.get(), rate); }
    ~Music() { toskavel_music_close(m.get()); }
    toskavel_music* operator->() { return m.get(); }
    toskavel_music* get() { return m.get(); }
};

// Renders in callback-sized pieces until the stream stops or max frames,
// decoding ahead before each piece as the helper thread would. A piece
// larger than the ring comes out over several calls.
std::vector<int16_t> render_all(toskavel_music* m, uint64_t max, uint64_t piece = 1024) {
    std::vector<int16_t> out;
    std::vector<int16_t> buf(piece * 2);
    while (out.size() / 2 < max) {
        uint64_t got = 0;
        toskavel_music_decode(m);
        EXPECT_EQ(toskavel_music_render(m, buf.data(), std::min<uint64_t>(piece, max - out.size() / 2), &got), 0);
        out.insert(out.end(), buf.begin(), buf.begin() + static_cast<long>(got * 2));
        if (got == 0 || !toskavel_music_playing(m)) break;
    }
    return out;
}

// Shared tracks, made once for the whole program.
class MusicFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        ASSERT_TRUE(toskavel_test::make_ogg(path("stereo44.ogg"), 44100, 2, 0.7));
        ASSERT_TRUE(toskavel_test::make_ogg(path("mono22.ogg"), 22050, 1, 0.6, "sine 300"));
        ASSERT_TRUE(toskavel_test::make_ogg(path("stereo44b.ogg"), 44100, 2, 0.3, "sine 1000 sine 200"));
        ASSERT_TRUE(toskavel_test::make_ogg(path("empty.ogg"), 44100, 2, 0.0));
        const std::string a = toskavel_test::read_file(path("stereo44.ogg"));
        toskavel_test::write_file(path("chained_rates.ogg"), a + toskavel_test::read_file(path("mono22.ogg")));
        toskavel_test::write_file(path("chained_same.ogg"), a + toskavel_test::read_file(path("stereo44b.ogg")));
        toskavel_test::write_file(path("truncated.ogg"), a.substr(0, a.size() / 2));
        // A track cut in the middle of a page, with sound before the cut.
        ASSERT_TRUE(toskavel_test::make_ogg(path("noise.ogg"), 44100, 2, 1.5, "pinknoise"));
        const std::string noise = toskavel_test::read_file(path("noise.ogg"));
        toskavel_test::write_file(path("noise_cut.ogg"), noise.substr(0, noise.size() / 2));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string path(const std::string& name) { return (*dir_ / name).string(); }
    static TempDir* dir_;
};
TempDir* MusicFiles::dir_ = nullptr;

}  // namespace

TEST(MusicPath, TrackPaths) {
    char buf[64];
    EXPECT_EQ(toskavel_music_track_path(7, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "MUSIC/Track07.ogg");
    EXPECT_EQ(toskavel_music_track_path(123, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "MUSIC/Track123.ogg");
    EXPECT_EQ(toskavel_music_track_path(0, buf, sizeof buf), 3);
    EXPECT_EQ(toskavel_music_track_path(-1, buf, sizeof buf), 3);
    EXPECT_EQ(toskavel_music_track_path(1, nullptr, 64), 3);
    EXPECT_EQ(toskavel_music_track_path(1, buf, 0), 3);
    EXPECT_EQ(toskavel_music_track_path(1, buf, 17), 5);  // needs 18 with the terminator
    EXPECT_EQ(toskavel_music_track_path(1, buf, 18), 0);
}

TEST_F(MusicFiles, StereoAtDeviceRateMatchesOggdec) {
    const std::vector<int16_t> ref = toskavel_test::oggdec_samples(path("stereo44.ogg"));
    ASSERT_GT(ref.size(), 40000u);
    Music m(44100);
    ASSERT_EQ(toskavel_music_open(m.get(), path("stereo44.ogg").c_str(), 3, 0), 0);
    EXPECT_EQ(m->source_rate, 44100u);
    EXPECT_EQ(m->source_channels, 2u);
    EXPECT_EQ(m->track, 3);
    const std::vector<int16_t> out = render_all(m.get(), 1u << 20, 1000);
    EXPECT_EQ(out, ref);
    EXPECT_EQ(toskavel_music_playing(m.get()), 0);  // a one-shot track falls silent
}

TEST_F(MusicFiles, ResampledTracksMatchTheModel) {
    const struct {
        const char* file;
        int channels;
        uint32_t from;
        uint32_t to;
    } cases[] = {{"mono22.ogg", 1, 22050, 44100}, {"stereo44.ogg", 2, 44100, 22050}, {"mono22.ogg", 1, 22050, 48000}};
    for (const auto& c : cases) {
        const std::vector<int16_t> ref =
            toskavel_test::resample_model(toskavel_test::oggdec_samples(path(c.file)), c.channels, c.from, c.to);
        Music m(c.to);
        ASSERT_EQ(toskavel_music_open(m.get(), path(c.file).c_str(), 1, 0), 0);
        const std::vector<int16_t> out = render_all(m.get(), 1u << 20, 777);
        EXPECT_EQ(out.size(), ref.size()) << c.file << " " << c.to;
        EXPECT_TRUE(out == ref) << c.file << " " << c.to;
    }
}

TEST_F(MusicFiles, LoopingRestartsAtTheFirstFrame) {
    const std::vector<int16_t> ref = toskavel_test::oggdec_samples(path("stereo44b.ogg"));
    Music m(44100);
    ASSERT_EQ(toskavel_music_open(m.get(), path("stereo44b.ogg").c_str(), 1, 1), 0);
    const uint64_t frames = ref.size() / 2;
    const std::vector<int16_t> out = render_all(m.get(), 2 * frames + 500, 2 * frames + 500);
    ASSERT_EQ(out.size(), (2 * frames + 500) * 2);
    for (uint64_t k = 0; k < 2 * frames + 500; ++k) {
        ASSERT_EQ(out[2 * k], ref[2 * (k % frames)]) << k;
        ASSERT_EQ(out[2 * k + 1], ref[2 * (k % frames) + 1]) << k;
    }
    EXPECT_EQ(toskavel_music_playing(m.get()), 1);
}

TEST_F(MusicFiles, ChainedStreams) {
    Music m(44100);
    EXPECT_EQ(toskavel_music_open(m.get(), path("chained_rates.ogg").c_str(), 1, 0), 3);
    EXPECT_EQ(toskavel_music_playing(m.get()), 0);
    EXPECT_EQ(m->stream, nullptr);
    // Two links of one rate play one after the other.
    ASSERT_EQ(toskavel_music_open(m.get(), path("chained_same.ogg").c_str(), 1, 0), 0);
    // oggdec writes each link on its own: the reference is their sequence.
    std::vector<int16_t> ref = toskavel_test::oggdec_samples(path("stereo44.ogg"));
    const std::vector<int16_t> b = toskavel_test::oggdec_samples(path("stereo44b.ogg"));
    ref.insert(ref.end(), b.begin(), b.end());
    const std::vector<int16_t> out = render_all(m.get(), 1u << 20);
    ASSERT_EQ(out.size(), ref.size());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], ref[i]) << i;
}

TEST_F(MusicFiles, EmptyLoopingTrackEndsInsteadOfSpinning) {
    Music m(44100);
    const toskavel_status st = toskavel_music_open(m.get(), path("empty.ogg").c_str(), 1, 1);
    ASSERT_EQ(st, 0);
    std::vector<int16_t> buf(2048);
    uint64_t got = 1;
    EXPECT_EQ(toskavel_music_render(m.get(), buf.data(), 1024, &got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(toskavel_music_playing(m.get()), 0);
    EXPECT_LE(toskavel_music_stream_decode_calls(m->stream), 3u);
}

TEST_F(MusicFiles, TruncatedAndBrokenFiles) {
    const std::vector<int16_t> full = toskavel_test::oggdec_samples(path("stereo44.ogg"));
    Music m(44100);
    const toskavel_status st = toskavel_music_open(m.get(), path("truncated.ogg").c_str(), 1, 0);
    if (st == 0) {
        // Whatever decodes is the start of the whole track, then it stops.
        const std::vector<int16_t> out = render_all(m.get(), 1u << 20);
        EXPECT_LT(out.size(), full.size());
        ASSERT_GT(out.size(), 0u);
        EXPECT_TRUE(std::equal(out.begin(), out.end() - 4096, full.begin()));
        EXPECT_EQ(toskavel_music_playing(m.get()), 0);
    } else {
        EXPECT_EQ(st, 3);
    }
    // Looping over a truncated file keeps producing sound without hanging.
    if (toskavel_music_open(m.get(), path("truncated.ogg").c_str(), 1, 1) == 0) {
        EXPECT_EQ(render_all(m.get(), 200000).size(), 400000u);
    }
    toskavel_test::write_file(*dir_ / "junk.ogg", std::string(5000, 'x'));
    EXPECT_EQ(toskavel_music_open(m.get(), path("junk.ogg").c_str(), 1, 0), 3);
    toskavel_test::write_file(*dir_ / "zero.ogg", std::string());
    EXPECT_EQ(toskavel_music_open(m.get(), path("zero.ogg").c_str(), 1, 0), 3);
    EXPECT_EQ(toskavel_music_open(m.get(), path("missing.ogg").c_str(), 1, 0), 2);
    uint64_t got = 9;
    int16_t buf[8];
    EXPECT_EQ(toskavel_music_render(m.get(), buf, 4, &got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(toskavel_music_render(m.get(), nullptr, 4, &got), 3);
}

TEST_F(MusicFiles, PlayTrackThroughTheIndexAndPause) {
    TempDir root;
    fs::create_directories(root / "music");
    fs::copy_file(path("stereo44b.ogg"), root / "music" / "track01.OGG");
    fs::copy_file(path("mono22.ogg"), root / "music" / "Track02.ogg");
    toskavel_vfs* vfs = nullptr;
    ASSERT_EQ(toskavel_vfs_open(&vfs, root.str().c_str(), nullptr, nullptr), 0);
    Music m(44100);
    ASSERT_EQ(toskavel_music_play_track(m.get(), vfs, 1, 1), 0);
    EXPECT_EQ(m->source_rate, 44100u);
    ASSERT_EQ(toskavel_music_next_track(m.get(), vfs), 0);
    EXPECT_EQ(m->track, 2);
    EXPECT_EQ(m->source_rate, 22050u);
    EXPECT_EQ(m->loop, 1u);
    toskavel_music_set_paused(m.get(), 1);
    int16_t buf[64];
    uint64_t got = 5;
    EXPECT_EQ(toskavel_music_render(m.get(), buf, 32, &got), 0);
    EXPECT_EQ(got, 0u);
    toskavel_music_set_paused(m.get(), 0);
    EXPECT_EQ(toskavel_music_render(m.get(), buf, 32, &got), 0);
    EXPECT_EQ(got, 32u);
    // A missing track closes the stream but keeps the track and loop flag.
    EXPECT_EQ(toskavel_music_next_track(m.get(), vfs), 1);
    EXPECT_EQ(m->track, 3);
    EXPECT_EQ(m->loop, 1u);
    EXPECT_EQ(toskavel_music_playing(m.get()), 0);
    EXPECT_EQ(toskavel_music_play_track(m.get(), vfs, 0, 0), 3);
    toskavel_music_reset(m.get());
    EXPECT_EQ(m->track, 0);
    EXPECT_EQ(toskavel_music_available(), 1);
    toskavel_vfs_close(vfs);
}

TEST(MusicSample, SampleRootTrackPlaysLikeOggdec) {
    TempDir dir;
    toskavel_test::write_sample_root(dir / "root", dir / "manifest.txt");
    toskavel_vfs* vfs = nullptr;
    ASSERT_EQ(toskavel_vfs_open(&vfs, (dir / "root").c_str(), nullptr, nullptr), 0);
    Music m(44100);
    ASSERT_EQ(toskavel_music_play_track(m.get(), vfs, 1, 0), 0);
    EXPECT_EQ(m->source_rate, 22050u);
    EXPECT_EQ(m->source_channels, 2u);
    const std::vector<int16_t> ref = toskavel_test::resample_model(
        toskavel_test::oggdec_samples(dir / "root" / "MUSIC" / "Track01.ogg"), 2, 22050, 44100);
    EXPECT_GT(ref.size(), 44100u * 2 * 2);
    EXPECT_TRUE(render_all(m.get(), 1u << 20) == ref);
    toskavel_vfs_close(vfs);
}

// Render reads nothing but the ring: with no decoding in between it plays
// what was decoded ahead and then waits, still playing, and once the ring is
// refilled the track goes on where it stopped, loop rewinds included.
TEST_F(MusicFiles, RenderPlaysOnlyWhatWasDecodedAhead) {
    const std::string long_track = path("long.ogg");
    ASSERT_TRUE(toskavel_test::make_ogg(long_track, 44100, 2, 1.2, "sine 330 sine 495"));
    const std::vector<int16_t> ref = toskavel_test::oggdec_samples(long_track);
    const uint64_t frames = ref.size() / 2;
    ASSERT_GT(frames, TOSKAVEL_MUSIC_RING_FRAMES);
    Music m(44100);
    ASSERT_EQ(toskavel_music_open(m.get(), long_track.c_str(), 1, 1), 0);
    const uint64_t file_calls = toskavel_music_stream_file_calls(m->stream);
    std::vector<int16_t> out;
    std::vector<int16_t> buf(1000 * 2);
    uint64_t got = 0;
    do {
        ASSERT_EQ(toskavel_music_render(m.get(), buf.data(), 1000, &got), 0);
        out.insert(out.end(), buf.begin(), buf.begin() + static_cast<long>(got * 2));
    } while (got == 1000);
    EXPECT_EQ(toskavel_music_stream_file_calls(m->stream), file_calls) << "render touched the file";
    EXPECT_EQ(toskavel_music_playing(m.get()), 1);
    // A decoder that fills to less than a read's room from the end of the
    // ring: every frame but the last decoded one (it needs its successor).
    EXPECT_GT(out.size() / 2, TOSKAVEL_MUSIC_RING_FRAMES - 1024);
    EXPECT_LT(out.size() / 2, TOSKAVEL_MUSIC_RING_FRAMES);
    const uint64_t want = 2 * frames + 300;
    while (out.size() / 2 < want) {
        toskavel_music_decode(m.get());
        ASSERT_EQ(toskavel_music_render(m.get(), buf.data(), 1000, &got), 0);
        ASSERT_GT(got, 0u);
        out.insert(out.end(), buf.begin(), buf.begin() + static_cast<long>(got * 2));
    }
    for (uint64_t k = 0; k < want; ++k) {
        ASSERT_EQ(out[2 * k], ref[2 * (k % frames)]) << k;
        ASSERT_EQ(out[2 * k + 1], ref[2 * (k % frames) + 1]) << k;
    }
}

// An open reads the whole file once, looking for its last page: a file
// above the cap is refused by its size before a byte is read, whatever it
// holds. Sparse files, so the giant costs no disk.
TEST_F(MusicFiles, OversizedAndIrregularFilesAreRefusedBeforeReading) {
    const std::string clean = toskavel_test::read_file(path("stereo44.ogg"));
    const auto sparse = [&](const std::string& name, const std::string& head, uint64_t size) {
        toskavel_test::write_file(*dir_ / name, head);
        fs::resize_file(*dir_ / name, size);
        return path(name);
    };
    ASSERT_EQ(mkfifo(path("fifo.ogg").c_str(), 0600), 0);
    fs::create_directories(*dir_ / "folder.ogg");
    const struct {
        std::string file;
        toskavel_status want;
    } cases[] = {
        {sparse("giant.ogg", clean, uint64_t{128} << 20), TOSKAVEL_OVERRUN},
        {sparse("over.ogg", clean, TOSKAVEL_MUSIC_MAX_FILE + 1), TOSKAVEL_OVERRUN},
        // At the cap the size passes; zeros hold no Ogg page.
        {sparse("at_cap.ogg", "", TOSKAVEL_MUSIC_MAX_FILE), TOSKAVEL_INVALID},
        {path("fifo.ogg"), TOSKAVEL_IO},  // no writer: opening must not wait for one
        {path("folder.ogg"), TOSKAVEL_IO},
    };
    for (const auto& c : cases) {
        Music m(44100);
        EXPECT_EQ(toskavel_music_open(m.get(), c.file.c_str(), 4, 1), c.want) << c.file;
        EXPECT_EQ(m->stream, nullptr);
        EXPECT_EQ(m->track, 4);
        EXPECT_EQ(toskavel_music_playing(m.get()), 0);
    }
    // A short tail of junk within the cap is ignored.
    std::string tailed = clean;
    for (uint32_t i = 0; i < 300000; ++i) tailed += static_cast<char>(i * 7919u >> 3);
    toskavel_test::write_file(*dir_ / "tailed.ogg", tailed);
    Music m(44100);
    ASSERT_EQ(toskavel_music_open(m.get(), path("tailed.ogg").c_str(), 1, 0), 0);
    EXPECT_TRUE(render_all(m.get(), 1u << 20) == toskavel_test::oggdec_samples(path("stereo44.ogg")));
}

namespace {

// Bytes that hold no Ogg page: a pseudo-random sequence (a capture pattern
// turning up by chance heads a page whose checksum fails).
std::string garbage(uint64_t size, uint32_t seed) {
    std::string out(size, '\0');
    uint32_t x = seed;
    for (char& c : out) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

// The track's last page with its last byte changed: a whole header and body
// whose checksum no longer fits.
std::string broken_last_page(const std::string& track) {
    std::string page = track.substr(track.rfind("OggS"));
    page.back() = static_cast<char>(page.back() ^ 0x5A);
    return page;
}

}  // namespace

// A track followed by a long tail that holds no page opens at the cost of
// reading that tail once, whatever its length within the cap, and plays and
// loops as the track without the tail does. Its bytes read at the open are
// counted against the clean track's, so no clock is involved: a search for
// the last page that went backwards from the end of the file, rescanning
// up to the end at every step, read the square of the tail.
TEST_F(MusicFiles, DamagedTailsCostOneReadOfTheTail) {
    const std::string clean = toskavel_test::read_file(path("stereo44.ogg"));
    const std::vector<int16_t> ref = toskavel_test::oggdec_samples(path("stereo44.ogg"));
    std::vector<int16_t> ref_chained = ref;
    const std::vector<int16_t> b = toskavel_test::oggdec_samples(path("stereo44b.ogg"));
    ref_chained.insert(ref_chained.end(), b.begin(), b.end());
    ASSERT_GT(ref.size(), 40000u);
    const std::vector<int16_t> ref_cut = toskavel_test::oggdec_samples(path("noise_cut.ogg"));
    ASSERT_GT(ref_cut.size(), 10000u);
    const struct {
        const char* name;
        const char* clean;  // the file without its tail
        std::string tail;
        const std::vector<int16_t>* ref;
        bool loops;  // a cut track's rewind is not checked here
    } cases[] = {
        {"tail31m.ogg", "stereo44.ogg", garbage(31u << 20, 1), &ref, true},
        // A page that looks whole but fails its checksum, last in the file:
        // it is no page, and the search must go on past it.
        {"fake_page_tail.ogg", "stereo44.ogg", garbage(4u << 20, 2) + broken_last_page(clean), &ref, true},
        {"chained_tail.ogg", "chained_same.ogg", garbage(4u << 20, 3), &ref_chained, true},
        {"cut_tail.ogg", "noise_cut.ogg", garbage(4u << 20, 4), &ref_cut, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toskavel_test::write_file(*dir_ / c.name, toskavel_test::read_file(path(c.clean)) + c.tail);
        uint64_t clean_bytes = 0;
        {
            Music m(44100);
            ASSERT_EQ(toskavel_music_open(m.get(), path(c.clean).c_str(), 1, 0), 0);
            clean_bytes = toskavel_music_stream_file_bytes(m->stream);
        }
        Music m(44100);
        ASSERT_EQ(toskavel_music_open(m.get(), path(c.name).c_str(), 1, 0), 0);
        EXPECT_LE(toskavel_music_stream_file_bytes(m->stream), clean_bytes + c.tail.size());
        EXPECT_TRUE(render_all(m.get(), 1u << 20) == *c.ref);
        EXPECT_EQ(toskavel_music_playing(m.get()), 0);
        if (!c.loops) continue;
        // Looping rewinds to the first link's first frame.
        ASSERT_EQ(toskavel_music_open(m.get(), path(c.name).c_str(), 1, 1), 0);
        const uint64_t frames = c.ref->size() / 2;
        const std::vector<int16_t> out = render_all(m.get(), 2 * frames + 500, 4096);
        ASSERT_EQ(out.size(), (2 * frames + 500) * 2);
        for (uint64_t k = 0; k < 2 * frames + 500; ++k) {
            ASSERT_EQ(out[2 * k], (*c.ref)[2 * (k % frames)]) << k;
            ASSERT_EQ(out[2 * k + 1], (*c.ref)[2 * (k % frames) + 1]) << k;
        }
    }
    // Behind a tail every link is still found: a later one of another rate
    // is refused as without the tail.
    toskavel_test::write_file(*dir_ / "chained_rates_tail.ogg",
                              toskavel_test::read_file(path("chained_rates.ogg")) + garbage(1u << 20, 5));
    Music m(44100);
    EXPECT_EQ(toskavel_music_open(m.get(), path("chained_rates_tail.ogg").c_str(), 1, 0), TOSKAVEL_INVALID);
}

namespace {

// A tail of forged page headers, one every 32 bytes: the capture pattern,
// version 0, the given flags, then 0xff (a granule position, serial and
// sequence number, checksum, 255 segments and lacing values of 255). Each
// claims a page of about 64 KiB that overlaps the next two thousand
// headers. serial_of, when given, is a track whose serial number the
// headers take, with the sequence number after its last page's.
std::string forged_tail(uint64_t size, uint8_t flags, const std::string* serial_of) {
    std::string unit(32, '\xff');
    unit.replace(0, 6, std::string("OggS\0", 5) + static_cast<char>(flags));
    if (serial_of) {
        const std::string& t = *serial_of;
        unit.replace(14, 4, t.substr(14, 4));
        const size_t last = t.rfind("OggS");
        uint32_t seq = 0;
        for (int i = 0; i < 4; ++i) seq |= static_cast<uint32_t>(static_cast<uint8_t>(t[last + 18 + i])) << (8 * i);
        ++seq;
        for (int i = 0; i < 4; ++i) unit[18 + i] = static_cast<char>(seq >> (8 * i));
    }
    std::string out;
    out.reserve(size);
    while (out.size() < size) out += unit;
    out.resize(size);
    return out;
}

// A file in memory, unbuffered, that counts the bytes read from it before
// the first seek: the open's page search reads the file from its start and
// then seeks back to it for vorbisfile.
struct CountedFile {
    std::string bytes;
    uint64_t pos = 0;
    uint64_t read_before_seek = 0;
    bool seeked = false;

    static ssize_t read(void* cookie, char* buf, size_t n) {
        auto* f = static_cast<CountedFile*>(cookie);
        const uint64_t got = std::min<uint64_t>(n, f->bytes.size() - std::min<uint64_t>(f->pos, f->bytes.size()));
        std::memcpy(buf, f->bytes.data() + f->pos, got);
        f->pos += got;
        if (!f->seeked) f->read_before_seek += got;
        return static_cast<ssize_t>(got);
    }
    static int seek(void* cookie, off64_t* offset, int whence) {
        auto* f = static_cast<CountedFile*>(cookie);
        f->seeked = true;
        const int64_t base = whence == SEEK_CUR   ? static_cast<int64_t>(f->pos)
                             : whence == SEEK_END ? static_cast<int64_t>(f->bytes.size())
                                                  : 0;
        if (base + *offset < 0) return -1;
        f->pos = static_cast<uint64_t>(base + *offset);
        *offset = static_cast<off64_t>(f->pos);
        return 0;
    }
    static int close(void*) { return 0; }

    // A stream over the bytes that the decoder takes and closes.
    FILE* open() {
        FILE* file = fopencookie(this, "rb", {&CountedFile::read, nullptr, &CountedFile::seek, &CountedFile::close});
        if (file) setvbuf(file, nullptr, _IONBF, 0);
        return file;
    }
};

}  // namespace

// A track behind forged page headers opens and plays as without them, and
// the search for its last page checksums at most four times the bytes it
// has read when it stops: a search that checked every header's claimed
// page checksummed each byte of the tail thousands of times. The clean
// tracks themselves are checksummed exactly once, page by page.
TEST_F(MusicFiles, ForgedPageHeadersCostABoundedSearch) {
    const std::string clean = toskavel_test::read_file(path("stereo44.ogg"));
    const std::string chained = toskavel_test::read_file(path("chained_same.ogg"));
    const std::vector<int16_t> ref = toskavel_test::oggdec_samples(path("stereo44.ogg"));
    std::vector<int16_t> ref_chained = ref;
    const std::vector<int16_t> b = toskavel_test::oggdec_samples(path("stereo44b.ogg"));
    ref_chained.insert(ref_chained.end(), b.begin(), b.end());
    const std::vector<int16_t> ref_cut = toskavel_test::oggdec_samples(path("noise_cut.ogg"));
    ASSERT_GT(ref_cut.size(), 10000u);
    for (const char* name : {"stereo44.ogg", "chained_same.ogg"}) {
        Music m(44100);
        ASSERT_EQ(toskavel_music_open(m.get(), path(name).c_str(), 1, 0), 0);
        EXPECT_EQ(toskavel_music_stream_search_checked(m->stream), fs::file_size(path(name))) << name;
    }
    const struct {
        const char* name;
        const char* clean;
        std::string tail;
        const std::vector<int16_t>* ref;
    } cases[] = {
        // Undefined header flags, up to the size cap.
        {"forged_flags.ogg", "stereo44.ogg", forged_tail((31u << 20) + 12345, 0xff, nullptr), &ref},
        // Headers no cheap test tells from a page's.
        {"forged_plain.ogg", "stereo44.ogg", forged_tail(4u << 20, 0, nullptr), &ref},
        {"forged_serial.ogg", "stereo44.ogg", forged_tail(4u << 20, 0, &clean), &ref},
        {"forged_chained.ogg", "chained_same.ogg", forged_tail(4u << 20, 4, &chained), &ref_chained},
        {"forged_cut.ogg", "noise_cut.ogg", forged_tail(4u << 20, 0, nullptr), &ref_cut},
        // Little longer than a page: only the first headers' pages are whole.
        {"forged_short.ogg", "stereo44.ogg", forged_tail(60000, 0, &clean), &ref},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = toskavel_test::read_file(path(c.clean)) + c.tail;
        CountedFile counted{file};
        Music m(44100);
        ASSERT_EQ(toskavel_music_open_file(m.get(), counted.open(), 1, 0), 0);
        ASSERT_TRUE(counted.seeked);
        EXPECT_GT(counted.read_before_seek, 0u);
        EXPECT_LE(toskavel_music_stream_search_checked(m->stream), 4 * counted.read_before_seek);
        EXPECT_TRUE(render_all(m.get(), 1u << 20) == *c.ref);
        EXPECT_EQ(toskavel_music_playing(m.get()), 0);
    }
}
