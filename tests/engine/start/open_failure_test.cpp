// The engine's explanations of a scenario that cannot be opened or played:
// which file is at fault and why, found by looking at the folder again.
#include "engine/start/open_failure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "lib/core/text.h"
#include "lib/formats/scenario.h"
#include "tests/sample/sample_scenario.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using toskavel_test::TempDir;

// The sample scenario written into `folder`; the on-disk name of each file.
void write_scenario(const fs::path& folder) {
    for (const auto& [name, bytes] : toskavel_test::sample_scenario().files)
        toskavel_test::write_file(folder / name, bytes);
}

// The file of `folder` that stands for `name` (letter case ignored).
fs::path file_of(const fs::path& folder, const std::string& name) {
    for (const auto& e : fs::directory_iterator(folder))
        if (toskavel_text::equal_fold(e.path().filename().string(), name)) return e.path();
    return folder / name;
}

std::string explain_scenario(const fs::path& folder, toskavel_status status) {
    char out[4400];
    toskavel_explain_scenario(folder.c_str(), status, out, sizeof out);
    return out;
}

std::string explain_game(const fs::path& folder, toskavel_status status) {
    char out[4400];
    toskavel_explain_game(folder.c_str(), status, out, sizeof out);
    return out;
}

// Copies the regular files of `folder` into `copy`, opens the copy and says
// whether a game can be built from it, its files named in `folder`.
std::string explain_copy(const fs::path& folder, const fs::path& copy) {
    fs::create_directories(copy);
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) fs::copy_file(e.path(), copy / e.path().filename());
    toskavel_scenario* opened = nullptr;
    if (toskavel_scenario_open(&opened, copy.c_str()) != TOSKAVEL_OK) return "the copy does not open";
    const toskavel_scenario_owner scenario(opened);
    char out[4400];
    const toskavel_status st = toskavel_explain_game_files(scenario.get(), folder.c_str(), out, sizeof out);
    if (st == TOSKAVEL_OK) return out[0] ? "OK with a reason" : "a game can be built";
    return st == TOSKAVEL_INVALID ? out : "another status";
}

// The largest MAP.DAT that can pass: 18 header bytes and 65,535 cells of 10.
constexpr uint64_t kMapMax = 18 + 65535 * 10;
const std::string kTooManyFiles = "more than 4194304 files below it";

// A map file far above its limit fails the open with the same status as an
// index of too many files: the explanation tells them apart by the file.
TEST(OpenFailure, AMapFileTooLargeIsNamedNotTheFileCount) {
    TempDir dir;
    const fs::path vale = dir / "Vale";
    write_scenario(vale);
    const fs::path map = file_of(vale, "MAP.DAT");
    fs::resize_file(map, uint64_t{200} << 20);  // sparse
    toskavel_scenario* opened = nullptr;
    ASSERT_EQ(toskavel_scenario_open(&opened, vale.c_str()), TOSKAVEL_OVERRUN);
    EXPECT_EQ(explain_scenario(vale, TOSKAVEL_OVERRUN),
              "'" + map.string() + "': too large: 209715200 bytes, at most " + std::to_string(kMapMax));
    // One byte above the limit is too large as well.
    fs::resize_file(map, kMapMax + 1);
    EXPECT_EQ(explain_scenario(vale, TOSKAVEL_OVERRUN), "'" + map.string() +
                                                            "': too large: " + std::to_string(kMapMax + 1) +
                                                            " bytes, at most " + std::to_string(kMapMax));
}

// The neighbour: an overrun while the map file is within its limit is the
// index's, and still says so; so does a data root's.
TEST(OpenFailure, AnOverrunWithAFineMapIsTheFileCount) {
    TempDir dir;
    const fs::path vale = dir / "Vale";
    write_scenario(vale);
    EXPECT_EQ(explain_scenario(vale, TOSKAVEL_OVERRUN), kTooManyFiles);
    char out[256];
    toskavel_explain_data_root(dir.path().c_str(), TOSKAVEL_OVERRUN, out, sizeof out);
    EXPECT_EQ(std::string(out), kTooManyFiles);
}

// A game that does not start for a file it is built from names that file
// and what is wrong with it after the status's own text.
TEST(OpenFailure, AGameThatDoesNotStartNamesTheCityOrSideFile) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* file;  // the file changed
        void (*make)(const fs::path& file);
        std::string why;  // after "'PATH': "
    } cases[] = {
        {"short cities", "CITY.DAT", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 1); },
         "truncated input"},
        {"long cities", "CITY.DAT", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) + 1); },
         "invalid data"},
        {"short sides", "SIDES.DAT", [](const fs::path& f) { fs::resize_file(f, 4067); }, "truncated input"},
        {"long sides", "SIDES.DAT", [](const fs::path& f) { fs::resize_file(f, 4069); }, "invalid data"},
        {"sides pipe", "SIDES.DAT",
         [](const fs::path& f) {
             fs::remove(f);
             ASSERT_EQ(mkfifo(f.c_str(), 0600), 0);
         },
         "not a regular file"},
        {"cities folder", "CITY.DAT",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directory(f);
         },
         "not a regular file"},
        {"no sides", "SIDES.DAT", [](const fs::path& f) { fs::remove(f); }, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / c.name;
        write_scenario(folder);
        const fs::path file = file_of(folder, c.file);
        c.make(file);
        // The spelling on disk, or the reader's own name for a file that is gone.
        const fs::path named = fs::exists(fs::symlink_status(file)) ? file : folder / c.file;
        EXPECT_EQ(explain_game(folder, TOSKAVEL_INVALID), "invalid data: '" + named.string() + "': " + c.why);
        // A copy of its regular files (as a random map is made) names the
        // folder it was copied from, which still holds what was left out.
        EXPECT_EQ(explain_copy(folder, dir / (std::string(c.name) + " copy")),
                  "invalid data: '" + named.string() + "': " + c.why);
    }
    // The neighbour: a scenario whose files are whole adds nothing.
    const fs::path whole = dir / "whole";
    write_scenario(whole);
    EXPECT_EQ(explain_game(whole, TOSKAVEL_INVALID), "invalid data");
    EXPECT_EQ(explain_copy(whole, dir / "whole copy"), "a game can be built");
    EXPECT_EQ(explain_game(dir / "nowhere", TOSKAVEL_NO_MEMORY), "out of memory");
}

}  // namespace
