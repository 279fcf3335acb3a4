// SDL for controller tests: joystick, game-controller and dummy video
// subsystems started once per test program, virtual joysticks attached per
// test, the configuration folder pointed at a temporary one, and waits for
// the state a running event loop has to reach before the test goes on.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "tests/support/env.h"
#include "tests/support/files.h"

namespace toskavel_test {

class SdlPadTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override {
        config_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", dir_.str().c_str());
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // A virtual joystick of 6 axes, 15 buttons and one hat; its device index.
    static int attach(SDL_JoystickType type = SDL_JOYSTICK_TYPE_UNKNOWN) {
        const int index = SDL_JoystickAttachVirtual(type, 6, 15, 1);
        EXPECT_GE(index, 0) << SDL_GetError();
        return index;
    }
    static std::string guid_of(int index) {
        // As mappings name it: without SDL's name checksum in bytes 2 and 3.
        SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(index);
        guid.data[2] = guid.data[3] = 0;
        char g[33];
        SDL_JoystickGetGUIDString(guid, g, sizeof g);
        return g;
    }

    TempDir dir_;
    std::unique_ptr<ScopedEnv> config_;
};

// Closes the window as a person does: SDL_QUIT in the queue.
inline void quit_event() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// Pushes SDL_QUIT (or does `act`) from SDL's timer thread once `ready`
// holds, so that a test ends (or drives) the loop it runs when the loop has
// got where the test needs it, however slowly the machine runs it. `ready`
// is polled every 10 ms while the loop writes what it reads; a read that
// catches a write half done only costs another poll. Should the state never
// come, `act` runs after `limit_ms` all the same, and the test's own checks
// fail on what they then see. SDL's timer subsystem must be running.
class WhenReady {
  public:
    explicit WhenReady(std::function<bool()> ready, std::function<void()> act = quit_event, uint32_t limit_ms = 30000)
        : ready_(std::move(ready)), act_(std::move(act)), limit_ms_(limit_ms), start_(SDL_GetTicks64()) {
        if (SDL_AddTimer(kPollMs, poll, this) == 0) act_now();
    }
    // Waits for the poll to finish: it touches this object until it has.
    ~WhenReady() {
        stop_ = true;
        while (!done_) SDL_Delay(1);
    }
    WhenReady(const WhenReady&) = delete;
    WhenReady& operator=(const WhenReady&) = delete;

  private:
    static constexpr uint32_t kPollMs = 10;
    static uint32_t poll(uint32_t, void* self) {
        auto* w = static_cast<WhenReady*>(self);
        if (w->stop_) {
            w->done_ = true;
            return 0;
        }
        if (!w->ready_() && SDL_GetTicks64() - w->start_ < w->limit_ms_) return kPollMs;
        w->act_now();
        return 0;
    }
    void act_now() {
        act_();
        done_ = true;
    }

    std::function<bool()> ready_;
    std::function<void()> act_;
    uint64_t limit_ms_;
    uint64_t start_;
    std::atomic<bool> stop_{false}, done_{false};
};

}  // namespace toskavel_test
