// An idle game in the engine's window under Xvfb costs no wakes and no
// presents.
#include "tests/engine/sdl/view/shell_window_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace toskavel_shell_window;

// The --stats counters at the end of a run.
struct Stats {
    long wakes = -1, presents = -1, uploads = -1;
};
Stats stats_of(const std::string& out) {
    Stats s;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::sscanf(line.c_str(), "  wakes %ld", &s.wakes);
        std::sscanf(line.c_str(), "  presents %ld", &s.presents);
        std::sscanf(line.c_str(), "  texture uploads %ld", &s.uploads);
    }
    return s;
}

// Times the main thread blocked and gave up the processor, and the CPU the
// whole process used (clock ticks), from /proc.
long main_thread_sleeps(pid_t pid) {
    const std::string status = read_text("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    const size_t at = status.find("\nvoluntary_ctxt_switches:");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 26);
}
long cpu_ticks(pid_t pid) {
    const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream in(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) stime = std::atol(field.c_str());
    }
    return utime + stime;
}

TEST_F(ShellWindow, AnIdleGameNeitherWakesNorPresents) {
    start({"--stats"});
    first_frame();
    settled();
    // Ten seconds with the pointer off the window and nothing scrolling. A
    // loop that woke for a timer (150 ms for a shown pointer, 16 ms for a
    // stick) would sleep and wake dozens of times; SDL itself looks for
    // new controllers every 3 s.
    const long sleeps = main_thread_sleeps(game_.pid), ticks = cpu_ticks(game_.pid);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const long slept = main_thread_sleeps(game_.pid) - sleeps, used = cpu_ticks(game_.pid) - ticks;
    // SDL's own look for controllers every 3 s is 3 or 4 wakes in 10 s; a
    // shown pointer's 150 ms cap would be 66.
    EXPECT_LE(slept, 6) << "the main thread woke " << slept << " times";
    std::printf("idle 10 s: main thread woke %ld times, %ld CPU ticks of %ld a second\n", slept, used,
                sysconf(_SC_CLK_TCK));
    const auto status = quit();
    ASSERT_TRUE(status);
    ASSERT_EQ(*status, 0);
    // The first frame, the window's own showing and the Escape: no wake
    // and no present came from the idle seconds.
    const Stats st = stats_of(read_file(game_.out_path));
    EXPECT_GE(st.wakes, 1) << read_file(game_.out_path);
    EXPECT_LE(st.wakes, 4) << read_file(game_.out_path);
    EXPECT_LE(st.presents, 3) << read_file(game_.out_path);
    EXPECT_EQ(st.uploads, st.presents);
}

TEST_F(ShellWindow, APointerAtRestAnywhereCostsNoFrames) {
    start({"--stats"});
    first_frame();
    settled();
    // The shown pointer resting beside the stack the view is centred on
    // (where it shows the way: the sample's moving cursors have one picture
    // in all four frames), over the side panel, over the status line, and
    // gone off the window from the map. None of them is a reason to wake:
    // a loop that still animated it would wake every 150 ms, 20 times in
    // each 3 s.
    struct Rest {
        const char* where;
        int x, y;  // window point (twice the frame's)
        bool leave;
    } const rests[] = {
        {"over the map", 720, 512, false},
        {"over the side panel", 1160, 600, false},
        {"over the status line", 600, 940, false},
        {"off the window", 720, 512, true},
    };
    for (const Rest& r : rests) {
        SCOPED_TRACE(r.where);
        glide(r.x, r.y);
        if (r.leave) rest_pointer();
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        const long sleeps = main_thread_sleeps(game_.pid);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const long slept = main_thread_sleeps(game_.pid) - sleeps;
        EXPECT_LE(slept, 3) << "the main thread woke " << slept << " times";
    }
    const auto status = quit();
    ASSERT_TRUE(status);
    ASSERT_EQ(*status, 0);
}

// The map area is frame (16, 52) to (512, 460); its edge zones are the two
// pixels along the left and top and the eight along the right and bottom.
// Vale's 24 x 16 tiles of 48 scroll from (0, 0) to (656, 360) under it.
TEST_F(ShellWindow, APointerAtTheMapsEndCostsNoFrames) {
    start({"--stats"});
    const Shot start_shot = first_frame();
    settled();
    // The bottom-right corner scrolls the map away from the origin.
    glide(2 * 508, 2 * 456);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const Shot away = settled();
    save(away, "away");
    EXPECT_GT(changed(start_shot, away, 16, 120, 496, 300), 20000) << "the map did not scroll";
    // The top-left corner scrolls it back to the origin, where it stops.
    glide(2 * 16 + 1, 2 * 52 + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const Shot back = settled();
    save(back, "back");
    EXPECT_GT(changed(away, back, 16, 120, 496, 300), 20000) << "the map did not scroll back";
    // Resting there, with the map unable to move further, is no reason to
    // wake: a loop that kept the scroll timer would wake every 100 ms, 30
    // times in 3 s.
    const long sleeps = main_thread_sleeps(game_.pid), ticks = cpu_ticks(game_.pid);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long slept = main_thread_sleeps(game_.pid) - sleeps, used = cpu_ticks(game_.pid) - ticks;
    EXPECT_LE(slept, 3) << "the main thread woke " << slept << " times";
    std::printf("at the map's end 3 s: main thread woke %ld times, %ld CPU ticks of %ld a second\n", slept, used,
                sysconf(_SC_CLK_TCK));
    const Shot rested = settled();
    EXPECT_EQ(changed(back, rested, 16, 52, 496, 408), 0);
    // The right edge still scrolls from there.
    glide(2 * 508, 2 * 250);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const Shot right = settled();
    save(right, "right");
    EXPECT_GT(changed(rested, right, 16, 120, 496, 300), 20000) << "the right edge did not scroll";
    const auto status = quit();
    ASSERT_TRUE(status);
    ASSERT_EQ(*status, 0);
}

}  // namespace
