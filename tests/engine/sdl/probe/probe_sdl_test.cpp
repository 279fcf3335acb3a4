// The probe's SDL facts under the dummy video driver, the controller
// database it loads first (named by TOSKAVEL_GAMECONTROLLERDB), and the
// engine's --probe run, its report checked by Python's json module.
#include "engine/sdl/probe/probe_sdl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/engine/sdl/sdl_fixture.h"
#include "tests/support/json_check.h"

namespace {

using namespace toskavel_test;

// The fixture starts SDL with the dummy video driver once per suite, gives each test a temporary
// folder in dir_, and detaches every virtual joystick after each test.
class ProbeSdl : public SdlPadTest {};

TEST_F(ProbeSdl, FactsOfTheDummyDriver) {
    toskavel_probe p;
    toskavel_probe_init(&p);
    toskavel_probe_read_sdl(&p);
    EXPECT_EQ(p.sdl_present, 1u);
    // The report lists renderer names; "software" must be among them, and the opengles2 flag must
    // agree with whether "opengles2" is listed.
    ASSERT_GT(p.renderer_count, 0);
    bool software = false, gles2 = false;
    for (int32_t i = 0; i < p.renderer_count; ++i) {
        software |= std::strcmp(p.renderers[i], "software") == 0;
        gles2 |= std::strcmp(p.renderers[i], "opengles2") == 0;
    }
    EXPECT_TRUE(software);
    EXPECT_EQ(p.opengles2, gles2 ? 1u : 0u);
    ASSERT_EQ(p.display_count, SDL_GetNumVideoDisplays());
    SDL_DisplayMode mode;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
    EXPECT_EQ(p.displays[0].index, 0);
    EXPECT_EQ(p.displays[0].width, mode.w);
    EXPECT_EQ(p.displays[0].height, mode.h);
    EXPECT_EQ(p.displays[0].rotation, -1);  // the dummy driver cannot tell
    // No virtual joystick is attached in this test, so none can be counted.
    EXPECT_EQ(p.controllers, 0);
    // A null probe must be accepted without crashing.
    toskavel_probe_read_sdl(nullptr);
}

// One joystick of unknown type and one of game-controller type: only the second is a controller
// until a mapping names the first.
TEST_F(ProbeSdl, DatabaseMappingsCountControllers) {
    const int plain = attach();
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    ASSERT_FALSE(SDL_IsGameController(plain));
    toskavel_probe p;
    toskavel_probe_init(&p);
    {
        // The database points at a file that does not exist and HOME at the temporary folder; the
        // block restores both before the system check below.
        ScopedEnv db("TOSKAVEL_GAMECONTROLLERDB", (dir_ / "none.txt").c_str());
        ScopedEnv home("HOME", dir_.str().c_str());
        toskavel_probe_read_sdl(&p);
    }
    // A system database could map the plain joystick, so the count of 1 holds only where neither
    // file is readable.
    const bool system_db = std::system("test -r /usr/share/SDL2/gamecontrollerdb.txt") == 0 ||
                           std::system("test -r /usr/local/share/SDL2/gamecontrollerdb.txt") == 0;
    if (!system_db) {
        EXPECT_EQ(p.controllers, 1);
    }
    // A database that maps the plain virtual joystick makes it a controller.
    write_file(dir_ / "db.txt", "# test database\n" + guid_of(plain) + ",Plain,a:b0,b:b1,platform:Linux,\n");
    ScopedEnv db("TOSKAVEL_GAMECONTROLLERDB", (dir_ / "db.txt").c_str());
    // The probe is reused, so it is initialised again before the second read.
    toskavel_probe_init(&p);
    toskavel_probe_read_sdl(&p);
    // The game-controller joystick plus the plain one, now mapped by db.txt.
    EXPECT_EQ(p.controllers, 2);
}

TEST_F(ProbeSdl, EngineProbeRunWritesTheFullReport) {
    const auto file = dir_ / "probe.json";
    // 0 means the report was written.
    EXPECT_EQ(toskavel_probe_run(file.c_str()), 0);
    JsonCheck j = check_json_file(file);
    ASSERT_TRUE(j.ok) << j.error;
    EXPECT_NE(j.canonical.find("\"present\": true"), std::string::npos) << j.canonical;
    EXPECT_NE(j.canonical.find("\"software\""), std::string::npos);
    EXPECT_EQ(j.canonical.find("\"arch\": \"unknown\""), std::string::npos);
    testing::internal::CaptureStderr();
    const std::string missing = (dir_ / "no/such/probe.json").string();
    // The folder "no" does not exist, so the write fails, the run returns 1, and the message names
    // the path and the system error.
    EXPECT_EQ(toskavel_probe_run(missing.c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "toskavel: --probe write failed: '" + missing + "': No such file or directory\n");
}

}  // namespace
