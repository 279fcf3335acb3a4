/*
 * Tests the movie prelude, which plays a movie through a backend table of four functions and, per
 * picture, fills the caller's 640x480 frame and calls a present callback. Fake is the backend: it
 * yields a fixed number of 64x48 pictures, every pixel 9, lasting 5 ms each, and counts opens and
 * closes. Shell counts presents and reopens, and pushes scripted SDL events at the first present.
 * run() packs the fixture's buffers, callbacks and fakes into the args struct, and each test
 * checks the counters afterwards.
 */
#include "engine/sdl/sound/movie_prelude.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

// A backend of n pictures, 5 ms each.
struct Fake {
    // Pictures fake_decode hands out before it returns without setting *got, which the tests treat
    // as the end of the movie.
    int frames = 3;
    int decoded = 0;
    int opens = 0;
    int closes = 0;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64 * 48, 9);
    uint8_t palette[768] = {};
};

int32_t fake_available(void*) { return 1; }
toskavel_status fake_open(void* ctx, const char*, toskavel_movie_stream** out) {
    ++static_cast<Fake*>(ctx)->opens;
    *out = static_cast<toskavel_movie_stream*>(ctx);
    return 0;
}
toskavel_status fake_decode(toskavel_movie_stream* s, toskavel_movie_frame* out, int32_t* got, toskavel_movie_sound_fn,
                            void*) {
    // The stream is the Fake itself, because fake_open returns ctx as the stream pointer.
    auto* f = reinterpret_cast<Fake*>(s);
    if (f->decoded == f->frames) return 0;
    ++f->decoded;
    *out = {f->pixels.data(), f->pixels.size(), 64, 64, 48, 0, f->palette, 5};
    *got = 1;
    return 0;
}
void fake_close(toskavel_movie_stream* s) { ++reinterpret_cast<Fake*>(s)->closes; }
const toskavel_movie_backend kFake = {fake_available, fake_open, fake_decode, fake_close};

struct Shell {
    int presents = 0;
    int reopens = 0;
    std::vector<SDL_Event> on_first_present;
};

void present(void* ctx) {
    auto* s = static_cast<Shell*>(ctx);
    // presents counts every call, but events go out only on the first one, so each scripted case
    // acts after picture one of three.
    if (s->presents++ == 0) {
        for (SDL_Event e : s->on_first_present) SDL_PushEvent(&e);
    }
}
void reopen(void* ctx) { ++static_cast<Shell*>(ctx)->reopens; }

class Prelude : public ::testing::Test {
  protected:
    void SetUp() override {
        // When set, this variable makes the prelude skip, as SkipsWithItsMessages shows, so it is
        // cleared before every test.
        unsetenv("TOSKAVEL_NO_MOVIES");
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
        // The tests ask for lower-case intro.smk and expect it to play, so the lookup has to find
        // this upper-case name.
        toskavel_test::write_file(dir_ / "movies" / "INTRO.smk", std::string("x"));
    }
    void TearDown() override { SDL_Quit(); }
    int32_t run(const std::string& path, int32_t w = 640, int32_t h = 480) {
        const toskavel_movie_prelude_args a{path.c_str(), w,       h,      nullptr, frame_.data(), frame_.size(),
                                            palette_,     present, reopen, &shell_, &kFake,        &fake_};
        return toskavel_movie_prelude(&a);
    }
    static SDL_Event event(uint32_t type) {
        SDL_Event e{};
        e.type = type;
        return e;
    }
    static SDL_Event window(SDL_WindowEventID id) {
        SDL_Event e = event(SDL_WINDOWEVENT);
        e.window.event = static_cast<uint8_t>(id);
        return e;
    }
    toskavel_test::TempDir dir_;
    Fake fake_;
    Shell shell_;
    std::vector<uint8_t> frame_ = std::vector<uint8_t>(640 * 480);
    uint8_t palette_[768] = {};
};

}  // namespace

TEST_F(Prelude, PlaysEveryFrame) {
    const uint32_t start = SDL_GetTicks();
    EXPECT_EQ(run((dir_ / "movies" / "intro.smk").string()), 0);
    EXPECT_EQ(shell_.presents, 3);
    EXPECT_EQ(fake_.closes, 1);
    // Three pictures of 5 ms each give at least 15 ms.
    EXPECT_GE(SDL_GetTicks() - start, 15u);  // paced by the frames' durations
    // Row 80, column 320 must hold Fake's pixel value 9 once the picture is placed in the 640x480
    // frame.
    EXPECT_EQ(frame_[80 * 640 + 320], 9);
}

TEST_F(Prelude, EventsDuringTheMovie) {
    const struct {
        std::vector<SDL_Event> events;
        int32_t result;
        int presents;
        int reopens;
    } cases[] = {
        {{event(SDL_KEYDOWN)}, 0, 1, 0},
        {{event(SDL_MOUSEBUTTONDOWN)}, 0, 1, 0},
        {{event(SDL_CONTROLLERBUTTONDOWN)}, 0, 1, 0},
        {{event(SDL_QUIT)}, 1, 1, 0},
        {{event(SDL_CONTROLLERDEVICEADDED), event(SDL_JOYDEVICEADDED), event(SDL_KEYUP)}, 0, 3, 2},
        {{window(SDL_WINDOWEVENT_HIDDEN), window(SDL_WINDOWEVENT_SHOWN)}, 0, 3, 0},
        {{window(SDL_WINDOWEVENT_MINIMIZED), event(SDL_QUIT)}, 1, 1, 0},
    };
    // A key, mouse or controller press ends the movie after one present with 0, and SDL_QUIT makes
    // it return 1. Device-added events cause two reopens while all three pictures play. Hiding and
    // showing the window does not stop play, and a quit while minimized still returns 1.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        // The fixture persists across cases, so counters and scripted events are reset for each
        // case.
        fake_ = Fake{};
        shell_ = Shell{};
        shell_.on_first_present = cases[i].events;
        EXPECT_EQ(run((dir_ / "movies" / "intro.smk").string()), cases[i].result) << i;
        EXPECT_EQ(shell_.presents, cases[i].presents) << i;
        EXPECT_EQ(shell_.reopens, cases[i].reopens) << i;
        EXPECT_EQ(fake_.closes, 1) << i;
    }
}

TEST_F(Prelude, SkipsWithItsMessages) {
    const std::string missing = (dir_ / "movies" / "none.smk").string();
    const std::string nodir = (dir_ / "nowhere" / "x.smk").string();
    const struct {
        std::string path;
        int32_t w;
        std::string message;
    } cases[] = {
        {missing, 800, "toskavel: --movie: needs the 640x480 logical size, skipping\n"},
        {missing, 640, "toskavel: --movie '" + missing + "': " + toskavel_strerror(1) + " (skipping)\n"},
        {nodir, 640, "toskavel: --movie: cannot index '" + (dir_ / "nowhere").string() + "'\n"},
        {"/" + std::string(1100, 'a') + "/x.smk", 640, "toskavel: --movie: path too long\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(c.path, c.w), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
    // None of the skip paths reaches the backend's open or presents a picture.
    EXPECT_EQ(fake_.opens, 0);
    EXPECT_EQ(shell_.presents, 0);
    // With the variable set, even an existing movie is skipped with a message containing
    // "(skipping)".
    setenv("TOSKAVEL_NO_MOVIES", "1", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run((dir_ / "movies" / "intro.smk").string()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("(skipping)"), std::string::npos);
    EXPECT_EQ(fake_.opens, 0);
}
