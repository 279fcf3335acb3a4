/*
 * Tests the movie player against a scripted backend in which one Fake acts as the backend context
 * and, once opened, as the stream handle. Each decode call takes the next Step, and the Fake
 * counts opens, closes, decodes and sound callbacks. Before each test the Player fixture writes a
 * one-byte movie file, opens a VFS over the temp folder and initialises the movie with the fake;
 * after each test it closes both. The tests drive open, next_frame, pause, stop and close and
 * check the state, duration_ms and the call counts. Other tests cover the enable rules and the
 * frame-to-indexed conversion's scaling, centring, palette and refusals.
 */
#include "engine/sound/movie.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/formats/vfs.h"
#include "tests/support/files.h"

namespace {

// A scripted backend: each decode hands out the next entry.
struct Step {
    // Returned by fake_decode as it is; a nonzero status ends that decode before any picture is
    // built.
    toskavel_status status;
    int32_t width;  // 0: no picture (end)
    int32_t height;
    // fake_decode gives format 1 three bytes per pixel and any other value one byte.
    uint32_t format;
    // Copied into the frame; PlaysFramesToTheEnd expects the player to count a 0 here as 1 ms.
    uint32_t duration;
};

// Acts both as the backend context and as the stream handle, since fake_open hands back the Fake
// itself as the stream.
struct Fake {
    // Returned by fake_available; OpenFailuresAndArguments shows that 0 makes open return 6.
    int32_t available = 1;
    // A nonzero value makes fake_open fail before it writes *out.
    toskavel_status open_status = 0;
    std::vector<Step> steps;
    // Index of the next Step. It moves on at every decode, even past the script's end, so the
    // tests read it as the number of decode calls.
    size_t next = 0;
    int opens = 0;
    int closes = 0;
    std::string opened_path;
    // Owns the bytes whose pointer goes out in the frame; each decode reassigns it, so a frame's
    // pointer stays valid only until the next decode.
    std::vector<uint8_t> pixels;
    uint8_t palette[768] = {};
    // Bumped by count_sound; SetUp passes it as the sound callback.
    int sounds = 0;
};

// This cast holds only because fake_open returns the Fake itself as the stream.
Fake* fake_of(toskavel_movie_stream* s) { return reinterpret_cast<Fake*>(s); }

int32_t fake_available(void* ctx) { return static_cast<Fake*>(ctx)->available; }
// Counts the call and records the path before checking open_status, so failed opens are counted
// too.
toskavel_status fake_open(void* ctx, const char* path, toskavel_movie_stream** out) {
    auto* f = static_cast<Fake*>(ctx);
    ++f->opens;
    f->opened_path = path;
    if (f->open_status != 0) return f->open_status;
    *out = reinterpret_cast<toskavel_movie_stream*>(f);
    return 0;
}
toskavel_status fake_decode(toskavel_movie_stream* s, toskavel_movie_frame* out, int32_t* got,
                            toskavel_movie_sound_fn sound, void* sound_ctx) {
    Fake* f = fake_of(s);
    // Past the script's end it yields an all-zero Step, which reads as the end of the movie (width
    // 0).
    const Step st = f->next < f->steps.size() ? f->steps[f->next] : Step{0, 0, 0, 0, 0};
    // Advanced before the early returns, so end and error steps also count as decodes.
    ++f->next;
    const int16_t pcm[4] = {1, 2, 3, 4};
    // Sound goes out on every decode, the end step included, before the picture checks; the three
    // decodes in PlaysFramesToTheEnd therefore give sounds == 3.
    if (sound) sound(sound_ctx, pcm, 2, 22050, 2);
    // Returns without setting *got; the player decides what a zero width or an error means.
    if (st.status != 0 || st.width == 0) return st.status;
    const uint64_t bpp = st.format == 1 ? 3 : 1;
    f->pixels.assign(static_cast<size_t>(st.width) * st.height * bpp, 0);
    // Byte i is i * 7 + next, with next already advanced. On the first decode next is 1, so byte 5
    // is 36, which PlaysFramesToTheEnd checks.
    for (size_t i = 0; i < f->pixels.size(); ++i) f->pixels[i] = static_cast<uint8_t>(i * 7 + f->next);
    *out = {f->pixels.data(), f->pixels.size(), static_cast<uint64_t>(st.width) * bpp, st.width, st.height, st.format,
            f->palette,       st.duration};
    *got = 1;
    return 0;
}
// Only counts; the tests check that the player closes each stream exactly once.
void fake_close(toskavel_movie_stream* s) { ++fake_of(s)->closes; }

// The initialiser order must match the backend fields: available, open, decode, close.
const toskavel_movie_backend kFake = {fake_available, fake_open, fake_decode, fake_close};

void count_sound(void* ctx, const int16_t*, uint64_t, uint32_t, uint32_t) { ++static_cast<Fake*>(ctx)->sounds; }

class Player : public ::testing::Test {
  protected:
    // Clears the variable first because OpenFailuresAndArguments sets it. The file is spelled in
    // mixed case while the tests open "movies/intro.smk", so lookup must ignore case. The params
    // force movies on (enabled 1) with a budget of 0 and route sound to count_sound.
    void SetUp() override {
        unsetenv("TOSKAVEL_NO_MOVIES");
        toskavel_test::write_file(root_ / "Movies" / "Intro.SMK", std::string("x"));
        ASSERT_EQ(toskavel_vfs_open(&vfs_, root_.str().c_str(), nullptr, nullptr), 0);
        const toskavel_movie_params params{1, 0, count_sound, &fake_};
        toskavel_movie_init(&movie_, &params, &kFake, &fake_);
    }
    // Runs even where a test already closed the movie; PlaysFramesToTheEnd shows that a close
    // after the end does not call the backend close again.
    void TearDown() override {
        toskavel_movie_close(&movie_);
        toskavel_vfs_close(vfs_);
        unsetenv("TOSKAVEL_NO_MOVIES");
    }
    // Passes the fixture's full 640 x 480 buffer and palette.
    toskavel_status next(int32_t* got) {
        return toskavel_movie_next_frame(&movie_, frame_.data(), frame_.size(), palette_, got);
    }
    toskavel_test::TempDir root_;
    toskavel_vfs* vfs_ = nullptr;
    Fake fake_;
    toskavel_movie movie_{};
    // Exactly 640 * 480 bytes; one byte less gets status 5 from next_frame.
    std::vector<uint8_t> frame_ = std::vector<uint8_t>(640 * 480);
    uint8_t palette_[768] = {};
};

}  // namespace

// The script is a full-screen indexed frame of 66 ms, then a 320 x 200 RGB frame with no duration,
// then the end.
TEST_F(Player, PlaysFramesToTheEnd) {
    fake_.steps = {{0, 640, 480, 0, 66}, {0, 320, 200, 1, 0}, {0, 0, 0, 0, 0}};
    ASSERT_EQ(toskavel_movie_open(&movie_, vfs_, "movies/intro.smk"), 0);
    EXPECT_EQ(movie_.state, TOSKAVEL_MOVIE_PLAYING);
    // The backend gets the on-disk spelling of the name, not the lower-case one passed to open.
    EXPECT_NE(fake_.opened_path.find("Movies/Intro.SMK"), std::string::npos);
    int32_t got = 0;
    ASSERT_EQ(next(&got), 0);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(movie_.duration_ms, 66u);
    EXPECT_EQ(frame_[5], static_cast<uint8_t>(5 * 7 + 1));
    ASSERT_EQ(next(&got), 0);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(movie_.duration_ms, 1u);  // a frame without duration counts 1 ms
    // While paused, next returns 0 with got 0 and does not decode; fake_.next stays at 2.
    toskavel_movie_set_paused(&movie_, 1);
    ASSERT_EQ(next(&got), 0);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(fake_.next, 2u);
    toskavel_movie_set_paused(&movie_, 0);
    // The third decode meets the end step: no frame, state ENDED, and the stream closed once.
    ASSERT_EQ(next(&got), 0);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(movie_.state, TOSKAVEL_MOVIE_ENDED);
    EXPECT_EQ(fake_.closes, 1);
    EXPECT_EQ(fake_.sounds, 3);
    ASSERT_EQ(next(&got), 0);  // nothing more after the end
    EXPECT_EQ(fake_.next, 3u);
    // Close after the end resets the state to IDLE and duration_ms to 0 without a second backend
    // close.
    toskavel_movie_close(&movie_);
    EXPECT_EQ(movie_.state, TOSKAVEL_MOVIE_IDLE);
    EXPECT_EQ(movie_.duration_ms, 0u);
    EXPECT_EQ(fake_.closes, 1);
}

// A backend status (7) is passed through as it is. A width of 641 or format 2 gets past the fake
// and is refused by the conversion with 3. In each case the player stores the error, closes the
// stream and decodes no more.
TEST_F(Player, DecodeAndConversionErrorsStick) {
    const struct {
        Step step;
        toskavel_status expected;
    } cases[] = {{{7, 0, 0, 0, 0}, 7}, {{0, 641, 10, 0, 1}, 3}, {{0, 10, 10, 2, 1}, 3}};
    for (const auto& c : cases) {
        fake_.steps = {c.step};
        // The Fake is shared across the loop, so its counters are reset. Each open reuses movie_
        // while it is still in ERROR, which open is expected to accept.
        fake_.next = 0;
        fake_.closes = 0;
        ASSERT_EQ(toskavel_movie_open(&movie_, vfs_, "movies/intro.smk"), 0);
        // Starts at 1 to show that a failing next clears it.
        int32_t got = 1;
        EXPECT_EQ(next(&got), c.expected);
        EXPECT_EQ(got, 0);
        EXPECT_EQ(movie_.state, TOSKAVEL_MOVIE_ERROR);
        EXPECT_EQ(fake_.closes, 1);
        EXPECT_EQ(next(&got), c.expected);  // the stored error, no more decoding
        EXPECT_EQ(fake_.next, 1u);
    }
}

TEST_F(Player, OpenFailuresAndArguments) {
    fake_.open_status = 3;
    // The backend's open status is returned and also kept in movie_.error.
    EXPECT_EQ(toskavel_movie_open(&movie_, vfs_, "movies/intro.smk"), 3);
    EXPECT_EQ(movie_.state, TOSKAVEL_MOVIE_ERROR);
    EXPECT_EQ(movie_.error, 3);
    fake_.open_status = 0;
    // A name with no file in the VFS gives status 1.
    EXPECT_EQ(toskavel_movie_open(&movie_, vfs_, "movies/missing.smk"), 1);
    EXPECT_EQ(movie_.state, TOSKAVEL_MOVIE_ERROR);
    EXPECT_EQ(toskavel_movie_open(&movie_, nullptr, "x"), 3);
    EXPECT_EQ(toskavel_movie_open(&movie_, vfs_, nullptr), 3);
    fake_.available = 0;
    EXPECT_EQ(toskavel_movie_open(&movie_, vfs_, "movies/intro.smk"), 6);
    fake_.available = 1;
    setenv("TOSKAVEL_NO_MOVIES", "1", 1);
    EXPECT_EQ(toskavel_movie_open(&movie_, vfs_, "movies/intro.smk"), 6);
    setenv("TOSKAVEL_NO_MOVIES", "0", 1);
    EXPECT_EQ(toskavel_movie_open(&movie_, vfs_, "movies/intro.smk"), 0);
    int32_t got = 1;
    // An output buffer one byte short of 640 * 480 gives 5; a null palette then gives 3 and clears
    // got.
    std::vector<uint8_t> small(640 * 480 - 1);
    EXPECT_EQ(toskavel_movie_next_frame(&movie_, small.data(), small.size(), palette_, &got), 5);
    EXPECT_EQ(toskavel_movie_next_frame(&movie_, frame_.data(), frame_.size(), nullptr, &got), 3);
    EXPECT_EQ(got, 0);
    // Stop closes the stream and leaves STOPPED; further next calls return 0 with no frame.
    toskavel_movie_stop(&movie_);
    EXPECT_EQ(movie_.state, TOSKAVEL_MOVIE_STOPPED);
    EXPECT_EQ(fake_.closes, 1);
    EXPECT_EQ(next(&got), 0);
    EXPECT_EQ(got, 0);
}

// Enabled 1 forces movies on and 0 forces them off. With -1 the budget decides: 512 MiB and
// exactly 1 GiB are off, one byte over 1 GiB is on.
TEST_F(Player, EnabledModes) {
    const struct {
        int32_t enabled;
        uint64_t budget;
        int32_t expected;
    } cases[] = {{1, 1, 1},
                 {0, uint64_t{8} << 30, 0},
                 {-1, uint64_t{512} << 20, 0},
                 {-1, uint64_t{1} << 30, 0},
                 {-1, (uint64_t{1} << 30) + 1, 1}};
    for (const auto& c : cases) {
        const toskavel_movie_params p{c.enabled, c.budget, nullptr, nullptr};
        toskavel_movie m;
        toskavel_movie_init(&m, &p, &kFake, &fake_);
        EXPECT_EQ(toskavel_movie_enabled(&m), c.expected) << c.enabled << " " << c.budget;
        EXPECT_EQ(toskavel_movie_available(&m), c.expected);
    }
    toskavel_movie m;
    // Null params fall back to enabled -1 and a budget of the machine's physical RAM.
    toskavel_movie_init(&m, nullptr, &kFake, &fake_);
    EXPECT_EQ(m.params.enabled, -1);
    EXPECT_EQ(m.params.memory_budget, toskavel_movie_physical_ram());
    EXPECT_GT(toskavel_movie_physical_ram(), 0u);
    // A backend without close counts as unavailable even when movies are on.
    toskavel_movie_backend partial = kFake;
    partial.close = nullptr;
    const toskavel_movie_params on{1, 0, nullptr, nullptr};
    toskavel_movie_init(&m, &on, &partial, &fake_);
    EXPECT_EQ(toskavel_movie_available(&m), 0);
    EXPECT_EQ(toskavel_movie_enabled(nullptr), 0);
    // 0 does not read as low memory, while 1 does, and anything above 1 GiB does not.
    EXPECT_EQ(toskavel_movie_low_memory(0), 0);
    EXPECT_EQ(toskavel_movie_low_memory(1), 1);
    EXPECT_EQ(toskavel_movie_low_memory((uint64_t{1} << 30) + 1), 0);
}

// The 320 x 200 indexed picture is doubled to 640 x 400 and centred with (480 - 400) / 2 = 40
// border rows above and below. The border uses the darkest palette entry. (0, 200, 200) loses to
// (10, 10, 10) despite its zero red, and on the tie between 252 and 253 the lower index wins.
TEST(FrameToIndexed, SmallIndexedPictureIsScaledAndCentred) {
    std::vector<uint8_t> src(320 * 200);
    // Values run 1..250, so the picture never uses border index 252.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(1 + i % 250);
    uint8_t pal[768];
    for (int i = 0; i < 768; ++i) pal[i] = 200;
    pal[3 * 251] = 0;  // (0, 200, 200) is not the darkest
    pal[3 * 252] = pal[3 * 252 + 1] = pal[3 * 252 + 2] = 10;
    pal[3 * 253] = pal[3 * 253 + 1] = pal[3 * 253 + 2] = 10;  // tie: the first wins
    const toskavel_movie_frame f{src.data(), src.size(), 320, 320, 200, 0, pal, 0};
    // Filled with 77 so that any pixel the conversion skips would show.
    std::vector<uint8_t> out(640 * 480, 77);
    uint8_t palette[768];
    ASSERT_EQ(toskavel_movie_frame_to_indexed(&f, out.data(), out.size(), palette), 0);
    // An indexed frame's palette is copied out unchanged.
    EXPECT_EQ(std::memcmp(palette, pal, 768), 0);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Each pixel repeats the source pixel at row (y - 40) / 2 and column x / 2; for
            // example output (5, 41) reads source row 0, column 2.
            const uint8_t want = y < 40 || y >= 440 ? 252 : src[static_cast<size_t>((y - 40) / 2) * 320 + x / 2];
            ASSERT_EQ(out[static_cast<size_t>(y) * 640 + x], want) << x << "," << y;
        }
    }
}

// Six rows scale by 80 to 480, so three columns become 240 wide, centred at x 200..439 with black
// (index 0) on each side.
TEST(FrameToIndexed, RgbUsesThe332Palette) {
    // A tall 3 x 6 picture with a padded stride: 480 high, 240 wide, centred.
    const int w = 3;
    const int h = 6;
    // Nine bytes of each row are pixels and the last three are 0xEE padding that must never be
    // read.
    const uint64_t stride = 12;
    std::vector<uint8_t> src(stride * h, 0xEE);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &src[y * stride + 3 * x];
            p[0] = static_cast<uint8_t>(40 * x + 30 * y);
            p[1] = static_cast<uint8_t>(255 - 40 * y);
            p[2] = static_cast<uint8_t>(90 * x);
        }
    }
    // The size ends at the last pixel, stride * 5 + 9 = 69, so the last row needs no padding.
    const toskavel_movie_frame f{src.data(), stride * (h - 1) + 3 * w, stride, w, h, 1, nullptr, 5};
    std::vector<uint8_t> out(640 * 480);
    uint8_t palette[768];
    ASSERT_EQ(toskavel_movie_frame_to_indexed(&f, out.data(), out.size(), palette), 0);
    // Entries by hand: 0 black, 255 white, 0xE0 full red, 0x1C full green, 3 full blue.
    const struct {
        int index;
        uint8_t r, g, b;
    } entries[] = {{0, 0, 0, 0},      {255, 255, 255, 255}, {0xE0, 255, 0, 0},
                   {0x1C, 0, 255, 0}, {3, 0, 0, 255},       {0x49, 72, 72, 85}};
    for (const auto& e : entries) {
        EXPECT_EQ(palette[3 * e.index], e.r) << e.index;
        EXPECT_EQ(palette[3 * e.index + 1], e.g) << e.index;
        EXPECT_EQ(palette[3 * e.index + 2], e.b) << e.index;
    }
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            uint8_t want = 0;
            if (x >= 200 && x < 440) {
                // Nearest neighbour: row y * 6 / 480 and column (x - 200) * 3 / 240.
                const uint8_t* p = &src[static_cast<size_t>(y * h / 480) * stride + 3 * ((x - 200) * w / 240)];
                // The top three bits of red, green / 32 in bits 2..4, and the top two bits of
                // blue. Pixel (0, 0) is (0, 255, 0), which gives 7 * 4 = 0x1C, full green.
                want = static_cast<uint8_t>((p[0] & 0xE0) | (p[1] / 32 * 4) | (p[2] >> 6));
            }
            ASSERT_EQ(out[static_cast<size_t>(y) * 640 + x], want) << x << "," << y;
        }
    }
}

// Refused with 3: a zero width, a width of 641, a height of 481, format 2, an indexed frame
// without a palette, and null pixels. An output one byte short gets 5. An RGB stride must be at
// least 3 * width (29 fails and 30 passes, with no palette needed). The data must reach stride *
// (h - 1) + row bytes (99 fails and 100 passes). A stride near UINT64_MAX / 2 must not wrap into a
// size that fits.
TEST(FrameToIndexed, Refusals) {
    std::vector<uint8_t> src(640 * 480 * 3);
    uint8_t pal[768] = {};
    std::vector<uint8_t> out(640 * 480);
    uint8_t palette[768];
    const struct {
        toskavel_movie_frame f;
        uint64_t out_size;
        toskavel_status expected;
    } cases[] = {
        {{src.data(), src.size(), 640, 0, 10, 0, pal, 0}, out.size(), 3},
        {{src.data(), src.size(), 641, 641, 10, 0, pal, 0}, out.size(), 3},
        {{src.data(), src.size(), 640, 640, 481, 0, pal, 0}, out.size(), 3},
        {{src.data(), src.size(), 640, 640, 10, 2, pal, 0}, out.size(), 3},
        {{src.data(), src.size(), 640, 640, 10, 0, nullptr, 0}, out.size(), 3},
        {{nullptr, src.size(), 640, 640, 10, 0, pal, 0}, out.size(), 3},
        {{src.data(), src.size(), 640, 640, 10, 0, pal, 0}, out.size() - 1, 5},
        {{src.data(), src.size(), 29, 10, 10, 1, nullptr, 0}, out.size(), 3},
        {{src.data(), src.size(), 30, 10, 10, 1, nullptr, 0}, out.size(), 0},
        {{src.data(), 10 * 9 + 9, 10, 10, 10, 0, pal, 0}, out.size(), 3},
        {{src.data(), 10 * 9 + 10, 10, 10, 10, 0, pal, 0}, out.size(), 0},
        {{src.data(), src.size(), UINT64_MAX / 2, 10, 10, 0, pal, 0}, out.size(), 3},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        EXPECT_EQ(toskavel_movie_frame_to_indexed(&cases[i].f, out.data(), cases[i].out_size, palette),
                  cases[i].expected)
            << i;
    }
}
