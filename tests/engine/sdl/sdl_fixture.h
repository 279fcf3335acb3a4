// SDL for controller tests: joystick, game-controller and dummy video
// subsystems started once per test program, virtual joysticks attached per
// test, and the configuration folder pointed at a temporary one.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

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

}  // namespace toskavel_test
