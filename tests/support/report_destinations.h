// The probe report's way to standard output, for both programs that write
// it (toskavel --probe and toskavel-probe), run by a shell as a user runs
// them: a group's lines around the report, a log appended to, a pipe, the
// names of descriptor 1, a link to the file standard output is, standard
// output closed, and a path of its own that is still replaced whole.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/json_check.h"

namespace toskavel_test {

// A text as one word of a POSIX shell command.
inline std::string shell_word(const std::string& s) {
    std::string w = "'";
    for (char c : s) w += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return w + "'";
}

// Runs the shell script in dir; "$@" in it is the program's command line
// up to the report's path.
inline ToolRun run_shell_in(const std::filesystem::path& dir, const std::string& script,
                            const std::vector<std::string>& command) {
    std::vector<std::string> args = {"-c", "cd " + shell_word(dir.string()) + " && " + script, "sh"};
    args.insert(args.end(), command.begin(), command.end());
    return run_host_program("/bin/sh", args);
}

// `command`: the program and the arguments before the path (the program
// first, as program_argv gives it); `name`: how its messages begin.
inline void check_report_destinations(const std::vector<std::string>& command, const std::string& name) {
    namespace fs = std::filesystem;
    // The report as it comes through a pipe made for it, checked once by
    // Python; every other way must give the same bytes.
    TempDir ref_dir;
    const ToolRun ref = run_shell_in(ref_dir.path(), "\"$@\" - > ref.json", command);
    ASSERT_EQ(ref.status, 0) << ref.err;
    const JsonCheck j = check_json_file(ref_dir / "ref.json");
    ASSERT_TRUE(j.ok) << j.error;
    const std::string report = read_file(ref_dir / "ref.json");
    ASSERT_EQ(report.rfind("{\n  \"schema\": \"toskavel-probe/1\",\n", 0), 0u) << report;

    const std::string earlier = "earlier 1\nearlier 2\n";
    struct Case {
        const char* script;
        const char* file;      // the file the case looks at
        std::string expected;  // what it holds afterwards; @ stands for the report
    } cases[] = {
        {"{ echo HEADER; \"$@\" /dev/stdout; echo FOOTER; } > g.txt", "g.txt", "HEADER\n@FOOTER\n"},
        {"{ echo HEADER; \"$@\" /proc/self/fd/1; echo FOOTER; } > g.txt", "g.txt", "HEADER\n@FOOTER\n"},
        {"{ echo HEADER; \"$@\" /dev/fd/1; echo FOOTER; } > g.txt", "g.txt", "HEADER\n@FOOTER\n"},
        {"{ echo HEADER; \"$@\" -; echo FOOTER; } > g.txt", "g.txt", "HEADER\n@FOOTER\n"},
        {"{ echo HEADER; \"$@\" link.txt; echo FOOTER; } > log.txt", "log.txt", "HEADER\n@FOOTER\n"},
        {"\"$@\" /dev/stdout >> log.txt", "log.txt", earlier + "@"},
        {"\"$@\" /proc/self/fd/1 >> log.txt", "log.txt", earlier + "@"},
        {"\"$@\" link.txt >> log.txt", "log.txt", earlier + "@"},
        {"\"$@\" \"$PWD/log.txt\" >> log.txt", "log.txt", earlier + "@"},
        {"\"$@\" /dev/stdout | cat > piped.txt", "piped.txt", "@"},
        {"\"$@\" /dev/fd/1 | cat > piped.txt", "piped.txt", "@"},
        // A file of its own, while standard output is another: replaced whole.
        {"{ echo HEADER; \"$@\" other.json; echo FOOTER; } > g.txt", "g.txt", "HEADER\nFOOTER\n"},
        {"\"$@\" other.json >> log.txt", "other.json", "@"},
        // With standard output closed, a file is a file.
        {"\"$@\" other.json >&-", "other.json", "@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TempDir dir;
        write_file(dir / "log.txt", earlier);
        write_file(dir / "other.json", std::string("old"));
        fs::create_symlink("log.txt", dir / "link.txt");
        struct stat other_before {};
        ASSERT_EQ(stat((dir / "other.json").c_str(), &other_before), 0);
        const ToolRun r = run_shell_in(dir.path(), c.script, command);
        EXPECT_EQ(r.status, 0) << r.err;
        // SDL's video drivers may talk on standard error; the program not.
        EXPECT_EQ(r.err.find(name + ": "), std::string::npos) << r.err;
        std::string expected = c.expected;
        const size_t at = expected.find('@');
        if (at != std::string::npos) expected.replace(at, 1, report);
        EXPECT_EQ(read_file(dir / c.file), expected);
        EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
        // other.json is either untouched or a new file renamed into place.
        struct stat other_after {};
        ASSERT_EQ(stat((dir / "other.json").c_str(), &other_after), 0);
        const bool replaced = read_file(dir / "other.json") != "old";
        EXPECT_EQ(other_after.st_ino != other_before.st_ino, replaced);
        const size_t files =
            static_cast<size_t>(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
        EXPECT_LE(files, 4u) << "a temporary was left";
    }

    // Standard output closed: its names and "-" are refused with the
    // system's reason, and nothing else is written in its place.
    struct Refusal {
        const char* path;
        std::string where;
    } refusals[] = {
        {"/dev/stdout", "'/dev/stdout'"},
        {"/proc/self/fd/1", "'/proc/self/fd/1'"},
        {"-", "standard output"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.path);
        TempDir dir;
        const ToolRun r = run_shell_in(dir.path(), "\"$@\" " + shell_word(c.path) + " >&-", command);
        EXPECT_EQ(r.status, 1);
        const std::string line = name + ": cannot write the report to " + c.where + ": Bad file descriptor\n";
        EXPECT_TRUE(r.err.ends_with(line) && r.err.find(name + ": ") == r.err.size() - line.size()) << r.err;
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }

    // A pipe whose reader has gone before the program starts (Python
    // hands the program the default action of SIGPIPE): one line that says
    // so, not a silent death by the signal.
    const char* kGoneReader =
        "import os, subprocess, sys\n"
        "r, w = os.pipe()\n"
        "os.close(r)\n"
        "try:\n"
        "    p = subprocess.run(sys.argv[2:], stdout=w, stderr=subprocess.PIPE, timeout=60)\n"
        "except subprocess.TimeoutExpired:\n"
        "    sys.exit('still waiting after 60 s')\n"
        "sys.stdout.write('%d\\n' % p.returncode)\n"
        "sys.stdout.write(''.join(l for l in p.stderr.decode().splitlines(True) if l.startswith(sys.argv[1])))\n";
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.path);
        // The program's own lines of standard error (SDL's video drivers
        // may add theirs).
        std::vector<std::string> args = {"-c", kGoneReader, name + ": "};
        args.insert(args.end(), command.begin(), command.end());
        args.push_back(c.path);
        const ToolRun r = run_host_program("/usr/bin/python3", args);
        EXPECT_EQ(r.out, "1\n" + name + ": cannot write the report to " + c.where + ": Broken pipe\n") << r.err;
    }
}

}  // namespace toskavel_test
