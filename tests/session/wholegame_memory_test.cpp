// Peak memory of a headless game on the largest map (256 x 255 tiles) with
// seven sides, 224 cities and the stack pool nearly full: at most 16 MiB
// resident. The game runs in a child process (this program again, told by
// the environment to play instead of test), so the figure is that game's
// alone; the parent reads the child's peak resident set from getrusage.
// Under the sanitizers the resident set says nothing about the game (shadow
// memory, quarantine), nor under a cross build's emulator, so the test is
// skipped there.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/game_fixture.h"
#include "tests/support/scenario_bytes.h"
#include "tests/wholegame/whole_game.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define TOSKAVEL_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOSKAVEL_UNDER_SANITIZER 1
#endif

using namespace toskavel_test;

#ifdef TOSKAVEL_UNDER_SANITIZER
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif

namespace {

constexpr uint16_t kWidth = 256;
constexpr uint16_t kHeight = 255;
constexpr long kLimitKiB = 16 * 1024;
constexpr const char* kChildEnv = "TOSKAVEL_WHOLEGAME_RSS_CHILD";
constexpr const char* kDataEnv = "TOSKAVEL_WHOLEGAME_RSS_DATA";
// Side-turns the child plays: four rounds of the seven sides.
constexpr uint64_t kChildSideTurns = 28;
// Stacks placed for each side at the start, four units each, spread out.
constexpr int kStacksPerSide = 60;

// The largest map: plains with forest, hill and swamp bands, a river with
// fords, roads along every eighth row; a 16 x 14 grid of cities, the first
// eight of each of the seven sides' rows owned, the rest neutral; ruins.
std::vector<std::pair<std::string, std::vector<uint8_t>>> largest_scenario() {
    ScnMap m(kWidth, kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            uint8_t t = 0;                          // plains
            if ((x / 9 + y / 7) % 5 == 1) t = 1;    // forest
            if ((x / 13 + y / 11) % 7 == 3) t = 2;  // hills
            if ((x * 7 + y * 3) % 97 == 5) t = 4;   // swamp
            if (x == 127 && y % 16 != 8) t = 8;     // river with a ford every 16 rows
            m.terrain(x, y, t);
            if (y % 8 == 4 && t != 8) m.road(x, y);
        }
    std::vector<std::vector<uint8_t>> cities;
    for (uint32_t j = 0; j < 14; ++j)
        for (uint32_t i = 0; i < 16; ++i) {
            ScnCity c;
            c.name = "City " + std::to_string(j * 16 + i);
            c.x = static_cast<uint16_t>(4 + 16 * i);
            c.y = static_cast<uint16_t>(5 + 18 * j);
            if (c.x == 126 || c.x == 127) c.x = 124;
            c.defence = 10;
            c.level = static_cast<uint8_t>(1 + (i + j) % 3);
            c.income = 20;
            // Sides 1..7 own cities in rows 0..6 (even columns), neutral elsewhere.
            c.owner = j < 7 && i % 2 == 0 ? static_cast<uint8_t>(j + 1) : 0;
            c.tags = {"knight", "archer", "griffin"};
            for (uint32_t dy = 0; dy < 2; ++dy)
                for (uint32_t dx = 0; dx < 2; ++dx) m.feature(c.x + dx, c.y + dy, 3);
            cities.push_back(scn_city_record(c));
        }
    std::vector<std::vector<uint8_t>> ruins;
    for (uint32_t k = 0; k < 32; ++k) {
        const auto x = static_cast<uint16_t>(12 + (k % 8) * 32), y = static_cast<uint16_t>(14 + (k / 8) * 60);
        m.feature(x, y, 2);
        ruins.push_back(scn_ruin_record("Ruin " + std::to_string(k), x, y));
    }
    return {{"MAP.DAT", m.bytes()},
            {"CITY.DAT", scn_placement_file(cities)},
            {"RUIN.DAT", scn_placement_file(ruins)},
            {"SIDES.DAT", sides_file(0xFEu)}};
}

// The child's game: every side the opponent's at difficulty 3 (no cap on
// neutral targets), stacks all over the map, a save now and then.
int child_game(const std::string& scenario_dir, const char* data_root) {
    WholeGameOptions options;
    if (data_root) options.data_root = data_root;
    options.scenario = scenario_dir;
    options.start_gold = 2000;
    for (int32_t a = 1; a < 8; ++a)
        for (int32_t b = a + 1; b < 8; ++b) options.wars.push_back({a, b});
    WholeGame w(options);
    if (!w.ok()) return 2;
    toskavel_game& g = w.game();
    for (int32_t s = 1; s < 8; ++s)
        for (int k = 0; k < kStacksPerSide; ++k) {
            const auto x = static_cast<uint16_t>((s * 37 + k * 53) % kWidth),
                       y = static_cast<uint16_t>((s * 29 + k * 17) % kHeight);
            if (x == 127) continue;
            const int32_t st = toskavel_stack_spawn(&g.stacks, static_cast<uint32_t>(s), x, y, 0);
            if (st < 0) break;
            for (int u = 0; u < 4; ++u)
                toskavel_stack_add_unit(toskavel_stack_at(&g.stacks, static_cast<uint32_t>(st)),
                                        {12, 12, static_cast<uint8_t>(u % 3), 0});
        }
    uint32_t in_use = 0;
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) in_use += toskavel_stack_at_const(&g.stacks, i) ? 1 : 0;
    const auto start = std::chrono::steady_clock::now();
    uint64_t saves = 0;
    while (w.side_turns() < kChildSideTurns && !w.over()) {
        w.play_ai_side_turn(3);
        if (w.side_turns() % 7 == 0) {
            const std::vector<uint8_t> saved = w.save();
            if (saved.empty() || w.load(saved) != TOSKAVEL_OK) return 3;
            ++saves;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "largest map: %u stacks at the start, %llu side-turns in %.2f s (%.1f ms per side-turn), %llu saves, "
        "%llu moves, %llu captures, %llu attacks\n",
        in_use, static_cast<unsigned long long>(w.side_turns()), seconds,
        w.side_turns() ? seconds * 1e3 / static_cast<double>(w.side_turns()) : 0.0,
        static_cast<unsigned long long>(saves), static_cast<unsigned long long>(w.totals().moves),
        static_cast<unsigned long long>(w.totals().captures), static_cast<unsigned long long>(w.totals().attacks));
    std::fflush(stdout);
    return ::testing::Test::HasFailure() ? 4 : 0;
}

TEST(WholeGameMemory, LargestMapStaysUnder16MiB) {
    if (const char* dir = std::getenv(kChildEnv)) {
        // This process is the child: play, report, and leave at once.
        std::_Exit(child_game(dir, std::getenv(kDataEnv)));
    }
    if (kUnderSanitizer) GTEST_SKIP() << "resident memory under a sanitizer is the sanitizer's, not the game's";
    if (std::string(TOSKAVEL_EMULATOR) != "") GTEST_SKIP() << "resident memory under emulation is the emulator's";
    TempDir dir;
    for (const auto& [name, bytes] : largest_scenario()) write_file(dir / "Large" / name, bytes);
    const std::string data = sample_data_root().string();  // written here, so the child only reads it

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv(kChildEnv, (dir / "Large").c_str(), 1);
        setenv(kDataEnv, data.c_str(), 1);
        execl("/proc/self/exe", "wholegame_memory_test", "--gtest_filter=WholeGameMemory.LargestMapStaysUnder16MiB",
              static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child game failed";
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    std::printf("peak resident set of the game: %ld KiB\n", usage.ru_maxrss);
    EXPECT_GT(usage.ru_maxrss, 0);
    EXPECT_LE(usage.ru_maxrss, kLimitKiB);
}

}  // namespace
