// Inputs a tool must refuse at once, with the reason its message gives: a
// file it reads replaced by something that is no regular file, a folder it
// opens replaced by something that is no folder, and a name with the bytes
// a terminal acts on. The reasons are the system's texts (strerror) and the
// file reader's "not a regular file".
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace toskavel_test {

struct HostileInput {
    const char* what;  // also a file name: no '/'

    void (*make)(const std::filesystem::path& at);
    const char* why;
};

// In place of a file a tool reads.
inline std::vector<HostileInput> hostile_files() {
    namespace fs = std::filesystem;
    return {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "not a regular file"},
        {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
         "Too many levels of symbolic links"},
        {"a link to the zero device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "not a regular file"},
    };
}

// In place of a folder a tool opens.
inline std::vector<HostileInput> hostile_folders() {
    namespace fs = std::filesystem;
    return {
        {"missing", [](const fs::path&) {}, "No such file or directory"},
        {"a file", [](const fs::path& p) { write_file(p, std::string("x")); }, "Not a directory"},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "Not a directory"},
        {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
         "Too many levels of symbolic links"},
    };
}

// In place of a file a tool writes, made below the folder `at`: the path to
// give the tool, and the reason its message gives ("" when the write goes
// through), before the tool does anything else when that can be known at
// its start (`at_start`). A device is written into, never replaced.
struct HostileOutput {
    const char* what;
    std::string (*make)(const std::filesystem::path& at);
    const char* why;
    bool at_start = false;
};

inline std::vector<HostileOutput> hostile_outputs() {
    namespace fs = std::filesystem;
    return {
        {"the null device", [](const fs::path&) { return std::string("/dev/null"); }, ""},
        {"a full device", [](const fs::path&) { return std::string("/dev/full"); }, "No space left on device"},
        {"a link to the null device",
         [](const fs::path& at) {
             fs::create_symlink("/dev/null", at / "null-link");
             return (at / "null-link").string();
         },
         ""},
        {"a folder",
         [](const fs::path& at) {
             fs::create_directory(at / "folder.out");
             return (at / "folder.out").string();
         },
         "Is a directory", true},
        {"a missing folder", [](const fs::path& at) { return (at / "missing" / "o.out").string(); },
         "No such file or directory", true},
    };
}

// A name that would recolour a terminal and forge a line of its own, and
// how messages show it: ESC as \x1b, the newline as \n, DEL as \x7f, the
// C1 controls NEL (U+0085, in UTF-8) and CSI (a lone byte) as the escapes of
// their bytes, while "\xc3\xa9" (e-acute) stays as it is.
inline const char* const kHostileName =
    "red\x1b[31m\nforged: line\x7f\xc2\x85\x9b"
    "1m\xc3\xa9";
inline const char* const kHostileShown =
    "red\\x1b[31m\\nforged: line\\x7f\\xc2\\x85\\x9b"
    "1m\xc3\xa9";

// Long enough for any of these programs on a slow machine, short enough
// that a program waiting on a FIFO fails the test instead of hanging it.
inline constexpr std::chrono::seconds kToolLimit{60};

}  // namespace toskavel_test
