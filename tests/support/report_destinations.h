// The ways of an output a person names to the descriptors a shell set up,
// for every program that writes one (the probe report of toskavel --probe
// and toskavel-probe, toskavel-mapview's and toskavel-view's pictures, the
// saves of toskavel-scn and the game), run by a shell as a user runs them: a
// group's lines around the output, a log appended to, a pipe, the names of
// descriptor 1, a link to the file standard output is, standard output
// closed, a path of its own that is still replaced whole, and a file that
// held more than the output (`1<> F`) ending where the output ends.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// Whether text is what the case expects: `before`, the report, `after`.
// With SDL, its video drivers may have added lines of their own to standard
// error before the report was written.
inline ::testing::AssertionResult holds_report(const std::string& text, const std::string& before,
                                               const std::string& report, const std::string& after, bool sdl) {
    const bool ok = sdl ? text.starts_with(before) && text.ends_with(report + after) : text == before + report + after;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "holds:\n" << text;
}

// A program that writes an output a person names, as the tables below run
// it: `command` is the program and its arguments up to the output's path
// (the program first, as program_argv gives it); a failure is told as
// "<name>: <cannot>'<path>': <reason>" ("<name>: <cannot>standard output:
// <reason>" for "-"); `chatter` is what it always writes
// first on standard error (SDL's renderer line), `sdl` that SDL's drivers
// may add lines there; `prints` that it prints on standard output besides
// the output; `pipes` that a pipe named as the path gets the output.
struct OutputProgram {
    std::vector<std::string> command;
    std::string name;
    std::string cannot;
    std::string chatter;
    bool sdl = false;
    bool prints = false;
    bool pipes = true;
};

// Standard error without the program's fixed first lines (of each run).
inline std::string own_lines(const OutputProgram& p, const std::string& err) {
    std::string own = err;
    while (!p.chatter.empty() && own.starts_with(p.chatter)) own = own.substr(p.chatter.size());
    return own;
}

// The names of descriptors other than standard output as the path, the
// descriptor set up by the shell: the output goes into it where it stands
// (the file behind it is never replaced, nor one made from its name), and
// one not open for writing, or closed, is refused with the reason.
// `output`: the bytes the program writes to a file of its own.
inline void check_output_into_descriptors(const OutputProgram& p, const std::string& output) {
    namespace fs = std::filesystem;
    const std::string earlier = "earlier 1\nearlier 2\n";
    struct Case {
        const char* script;
        const char* file;  // the file the case looks at
        const char* before;
        const char* after;
        bool into_stderr;  // the program's messages go to standard output instead
    } cases[] = {
        {"\"$@\" /dev/stderr 2>> log.txt", "log.txt", nullptr, "", true},
        {"\"$@\" /dev/fd/2 2>> log.txt", "log.txt", nullptr, "", true},
        {"\"$@\" /proc/self/fd/2 2>> log.txt", "log.txt", nullptr, "", true},
        {"{ echo HEADER >&2; \"$@\" /dev/stderr; echo FOOTER >&2; } 2> g.txt", "g.txt", "HEADER\n", "FOOTER\n", true},
        {"\"$@\" /dev/fd/3 3>> log.txt", "log.txt", nullptr, "", false},
        {"\"$@\" /proc/self/fd/3 3>> log.txt", "log.txt", nullptr, "", false},
        // The shell's own number is the program's after exec.
        {"exec \"$@\" /proc/$$/fd/3 3>> log.txt", "log.txt", nullptr, "", false},
        // Open for reading and writing at its start: written from there on.
        {"\"$@\" /dev/stdin 0<> log.txt", "log.txt", "", "", false},
        // A file removed while still open: its descriptor gets the output.
        {"exec 4> D 5< D; rm D; \"$@\" /proc/self/fd/4; cat <&5 > got.txt", "got.txt", "", "", false},
        {"\"$@\" /dev/fd/3 3>&1 > /dev/null | cat > piped.txt", "piped.txt", "", "", false},
        // A link to a descriptor's name is that descriptor.
        {"ln -s /dev/stderr err.lnk; \"$@\" err.lnk 2>> log.txt; s=$?; rm err.lnk; exit $s", "log.txt", nullptr, "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TempDir dir;
        write_file(dir / "log.txt", earlier);
        struct stat log_before {};
        ASSERT_EQ(stat((dir / "log.txt").c_str(), &log_before), 0);
        const ToolRun r = run_shell_in(dir.path(), c.script, p.command);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(own_lines(p, r.err).find(p.name + ": "), std::string::npos) << r.err;
        // Nothing the program or SDL says lands beside the output.
        EXPECT_TRUE(holds_report(read_file(dir / c.file), c.before ? c.before : earlier, output, c.after, false));
        if (c.into_stderr && !p.chatter.empty()) {
            EXPECT_TRUE(r.out.starts_with(p.chatter)) << r.out;
        }
        struct stat log_after {};
        ASSERT_EQ(stat((dir / "log.txt").c_str(), &log_after), 0);
        EXPECT_EQ(log_after.st_ino, log_before.st_ino) << "the log was replaced";
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = {"log.txt"};
        if (std::string(c.file) != "log.txt") expected.push_back(c.file);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }

    // A file named by its own path is replaced whole, whatever descriptor
    // the shell holds open on it: the old text never survives behind the
    // output, and two runs leave the second one's.
    const std::string long_earlier(20000, 'e');
    const char* const replaced[] = {
        "\"$@\" log.txt 3<> log.txt",          "\"$@\" log.txt 3>> log.txt",
        "\"$@\" log.txt 3> log.txt",           "{ \"$@\" log.txt; \"$@\" log.txt; } 3>> log.txt",
        "\"$@\" \"$PWD/log.txt\" 2>> log.txt", "\"$@\" log.txt 0< log.txt",
    };
    for (const char* script : replaced) {
        SCOPED_TRACE(script);
        TempDir dir;
        write_file(dir / "log.txt", long_earlier);
        struct stat log_before {};
        ASSERT_EQ(stat((dir / "log.txt").c_str(), &log_before), 0);
        const ToolRun r = run_shell_in(dir.path(), script, p.command);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(own_lines(p, r.err).find(p.name + ": "), std::string::npos) << r.err;
        EXPECT_TRUE(read_file(dir / "log.txt") == output) << "log.txt is not the output alone";
        struct stat log_after {};
        ASSERT_EQ(stat((dir / "log.txt").c_str(), &log_after), 0);
        EXPECT_NE(log_after.st_ino, log_before.st_ino);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }

    // Another process's descriptor on a regular file (a removed one
    // included) is refused: its file keeps its lines, and no file is made
    // of the name /proc shows for it ("D (deleted)").
    const char* const others[] = {
        "exec 4>> log.txt; sleep 300 >/dev/null 2>&1 & p=$!; exec 4>&-; \"$@\" /proc/$p/fd/4; s=$?; kill $p; exit $s",
        "exec 4>> D; sleep 300 >/dev/null 2>&1 & p=$!; exec 4>&-; rm D; ln -s /proc/$p/fd/4 to.lnk; \"$@\" to.lnk; "
        "s=$?; kill $p; rm to.lnk; exit $s",
    };
    for (const char* script : others) {
        SCOPED_TRACE(script);
        TempDir dir;
        write_file(dir / "log.txt", earlier);
        const ToolRun r = run_shell_in(dir.path(), script, p.command);
        EXPECT_EQ(r.status, 1);
        const std::string err = own_lines(p, r.err);
        const std::string start = p.name + ": " + p.cannot + "'";
        EXPECT_TRUE(err.find(start) != std::string::npos && err.find(p.name + ": ") == err.rfind(p.name + ": ") &&
                    err.ends_with("': a descriptor of another process\n"))
            << r.err;
        EXPECT_EQ(read_file(dir / "log.txt"), earlier);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }

    // Another process's descriptor that is a pipe takes the output.
    if (p.pipes) {
        TempDir dir;
        const ToolRun r = run_shell_in(dir.path(),
                                       "{ exec 4>&1 >/dev/null; sleep 300 & p=$!; exec 4>&-; \"$@\" /proc/$p/fd/4; "
                                       "echo $? > status.txt; kill $p; } | cat > piped.txt",
                                       p.command);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(dir / "status.txt"), "0\n") << r.err;
        EXPECT_TRUE(read_file(dir / "piped.txt") == output) << "piped.txt is not the output";
    }

    // Not open for writing, or not open at all: refused with the reason,
    // and nothing written anywhere.
    struct Refusal {
        const char* script;
        const char* path;
        const char* why;
    } refusals[] = {
        {"\"$@\" /dev/stdin < log.txt", "/dev/stdin", "not open for writing"},
        {"\"$@\" /proc/self/fd/0 < log.txt", "/proc/self/fd/0", "not open for writing"},
        {"\"$@\" /dev/fd/3 3< log.txt", "/dev/fd/3", "not open for writing"},
        {"\"$@\" /dev/stdin <&-", "/dev/stdin", "Bad file descriptor"},
        {"\"$@\" /dev/fd/7 7>&-", "/dev/fd/7", "Bad file descriptor"},
        {"\"$@\" /proc/self/fd/9 9>&-", "/proc/self/fd/9", "Bad file descriptor"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.script);
        TempDir dir;
        write_file(dir / "log.txt", earlier);
        struct stat log_before {};
        ASSERT_EQ(stat((dir / "log.txt").c_str(), &log_before), 0);
        const ToolRun r = run_shell_in(dir.path(), c.script, p.command);
        EXPECT_EQ(r.status, 1);
        if (!p.prints) {
            EXPECT_EQ(r.out, "");
        }
        const std::string line = p.name + ": " + p.cannot + "'" + c.path + "': " + c.why + "\n";
        const std::string err = own_lines(p, r.err);
        EXPECT_TRUE(err.ends_with(line) && err.find(p.name + ": ") == err.size() - line.size()) << r.err;
        EXPECT_EQ(read_file(dir / "log.txt"), earlier);
        struct stat log_after {};
        ASSERT_EQ(stat((dir / "log.txt").c_str(), &log_after), 0);
        EXPECT_EQ(log_after.st_ino, log_before.st_ino);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

// Whether a file holds one whole output and nothing after it, as a judge
// other than the program says: "" when it does, else what is wrong.
using OutputJudge = std::string (*)(const std::filesystem::path& file);

// A report, by Python's json module: one document, no byte after it.
inline std::string one_json_document(const std::filesystem::path& file) {
    const JsonCheck j = check_json_file(file);
    return j.ok ? "" : j.error;
}

// A picture, by netpbm: one image, no byte after it.
inline std::string one_netpbm_image(const std::filesystem::path& file) {
    const ToolRun r = run_host_program("/usr/bin/pamfile", {"-count", file.string()});
    if (r.status == 0 && r.out == file.string() + ":\t1 images\n") return "";
    return "pamfile says: " + r.out + r.err;
}

// An output into a descriptor whose regular file held more (an older,
// longer output under `1<> F`) ends the file where it ends, as a save
// does: F holds what stood before the descriptor's place and the output,
// byte for byte what the program writes to a file of its own (`output`),
// and F alone is one whole output to `judge`. The neighbours keep what
// they kept: a log appended to its earlier lines, a file the shell
// truncated or that was shorter the output alone.
inline void check_output_ends_the_file(const OutputProgram& p, const std::string& output, OutputJudge judge) {
    const std::string longer = output + output, earlier = "earlier 1\nearlier 2\n";
    const struct {
        const char* script;
        std::string before, kept;  // F before the run; what stays ahead of the output
    } cases[] = {
        {"\"$@\" /dev/stdout 1<> f.out", longer, ""},
        {"\"$@\" f.out 1<> f.out", longer, ""},
        {"\"$@\" /dev/fd/3 3<> f.out", longer, ""},
        {"\"$@\" /dev/stdin 0<> f.out", longer, ""},
        {"{ echo HEADER; \"$@\" /dev/stdout; } 1<> f.out", longer, "HEADER\n"},
        {"\"$@\" /dev/stdout 1<> f.out", earlier, ""},
        {"\"$@\" /dev/stdout >> f.out", earlier, earlier},
        {"\"$@\" /dev/stdout > f.out", longer, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script + std::string(c.before == longer ? " over a longer file" : " over earlier lines"));
        TempDir dir;
        write_file(dir / "f.out", c.before);
        const ToolRun r = run_shell_in(dir.path(), c.script, p.command);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(own_lines(p, r.err).find(p.name + ": "), std::string::npos) << r.err;
        const std::string got = read_file(dir / "f.out");
        EXPECT_TRUE(got == c.kept + output)
            << "f.out holds " << got.size() << " bytes, " << c.kept.size() + output.size() << " expected";
        if (c.kept.empty()) {
            EXPECT_EQ(judge(dir / "f.out"), "");
        }
    }
}

// A named pipe whose reader leaves while the program writes into it: the
// program's usual failure line with "Broken pipe" and status 1, not a
// silent death by SIGPIPE. The pipe is filled before the program starts
// and its one reader (Python's) leaves once the program holds the pipe open
// for writing, so the write cannot go through, however fast either side.
inline void check_named_pipe_reader_leaves(const OutputProgram& p) {
    const char* kReaderLeaves =
        "import os, subprocess, sys, time\n"
        "fifo = sys.argv[1]\n"
        "os.mkfifo(fifo)\n"
        "r = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)\n"
        "for chunk in (4096, 1):\n"
        "    try:\n"
        "        while True:\n"
        "            os.write(r, b'f' * chunk)\n"
        "    except BlockingIOError:\n"
        "        pass\n"
        "st = os.stat(fifo)\n"
        "p = subprocess.Popen(sys.argv[2:], stdout=subprocess.PIPE, stderr=subprocess.PIPE)\n"
        "def holds():\n"
        "    d = '/proc/%d/fd' % p.pid\n"
        "    try:\n"
        "        for n in os.listdir(d):\n"
        "            s = os.stat(os.path.join(d, n))\n"
        "            if (s.st_dev, s.st_ino) == (st.st_dev, st.st_ino):\n"
        "                return True\n"
        "    except OSError:\n"
        "        pass\n"
        "    return False\n"
        "end = time.monotonic() + 120\n"
        "while not holds() and p.poll() is None and time.monotonic() < end:\n"
        "    time.sleep(0.01)\n"
        "os.close(r)\n"
        "out, err = p.communicate(timeout=120)\n"
        "sys.stdout.write('%d\\n' % p.returncode)\n"
        "sys.stdout.write(err.decode(errors='replace'))\n";
    TempDir dir;
    const std::string fifo = (dir / "fifo").string();
    std::vector<std::string> args = {"-c", kReaderLeaves, fifo};
    args.insert(args.end(), p.command.begin(), p.command.end());
    args.push_back(fifo);
    const ToolRun r = run_host_program("/usr/bin/python3", args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string line = p.name + ": " + p.cannot + "'" + fifo + "': Broken pipe\n";
    const size_t nl = r.out.find('\n');
    ASSERT_NE(nl, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(0, nl), "1") << r.out;
    const std::string err = own_lines(p, r.out.substr(nl + 1));
    EXPECT_TRUE(err.ends_with(line) && err.find(p.name + ": ") == err.size() - line.size()) << r.out;
}

// The probe's report into the descriptors a shell set up.
inline void check_report_into_descriptors(const std::vector<std::string>& command, const std::string& name,
                                          const std::string& failed, const std::string& report, bool sdl) {
    OutputProgram p;
    p.command = command;
    p.name = name;
    p.cannot = failed;
    p.sdl = sdl;
    check_output_into_descriptors(p, report);
}

// `command`: the program and the arguments before the path (the program
// first, as program_argv gives it); `name`: how its messages begin;
// `failed`: the words after "<name>: " that tell a failed write; `sdl`: the
// program starts SDL, whose drivers may write to standard error.
inline void check_report_destinations(const std::vector<std::string>& command, const std::string& name,
                                      const std::string& failed, bool sdl) {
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
        const std::string line = name + ": " + failed + c.where + ": Bad file descriptor\n";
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
        EXPECT_EQ(r.out, "1\n" + name + ": " + failed + c.where + ": Broken pipe\n") << r.err;
    }

    check_report_into_descriptors(command, name, failed, report, sdl);
}

// Standard output or standard error a pipe of another user (root made it),
// which the kernel does not let this user open again by name: the report
// named as /dev/stdout or /dev/stderr goes into the descriptor all the same.
// `program`: as run_tool names it; `before_path`: its arguments before the
// path (run first on their own, as root, for the report to expect).
inline void check_pipes_of_another_user(const std::string& program, const std::vector<std::string>& before_path,
                                        const std::string& name, bool sdl) {
    if (!permissions_ignored()) GTEST_SKIP() << "needs root to make the pipes as another user";
    TempDir dir;
    // Leaves a copy of the program that user 65534 may run.
    const UnprivilegedRun copied = run_tool_unprivileged(program, {"--version"}, dir.path());
    if (!copied.ran) GTEST_SKIP() << copied.why;
    const ToolRun ref = run_tool(program, before_path);
    ASSERT_EQ(ref.status, 0) << ref.err;
    for (const int fd : {1, 2}) {
        const std::string path = fd == 1 ? "/dev/stdout" : "/dev/stderr";
        SCOPED_TRACE(path);
        std::vector<std::string> args = before_path;
        args.push_back(path);
        args = program_argv((dir / ".unprivileged" / program).string(), args);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2], err[2];
        ASSERT_EQ(pipe(out), 0);
        ASSERT_EQ(pipe(err), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (dup2(out[1], 1) != 1 || dup2(err[1], 2) != 2) _exit(100);
            for (int p : {out[0], out[1], err[0], err[1]}) close(p);
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        // Standard error is drained after standard output: the report is
        // far smaller than a pipe holds.
        auto drain = [](int p) {
            std::string s;
            char buf[4096];
            ssize_t n;
            while ((n = read(p, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
            close(p);
            return s;
        };
        const std::string got_out = drain(out[0]);
        const std::string got_err = drain(err[0]);
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        ASSERT_TRUE(WIFEXITED(st));
        ASSERT_NE(WEXITSTATUS(st), 100) << "cannot become user 65534";
        EXPECT_EQ(WEXITSTATUS(st), 0) << got_err;
        EXPECT_EQ(got_err.find(name + ": "), std::string::npos) << got_err;
        if (fd == 1) {
            EXPECT_EQ(got_out, ref.out);
            EXPECT_TRUE(holds_report(got_err, "", "", "", sdl));
        } else {
            // What SDL's drivers say goes to standard output, out of the
            // report's way.
            EXPECT_TRUE(holds_report(got_out, "", "", "", sdl));
            EXPECT_EQ(got_err, ref.out);
        }
    }
}

}  // namespace toskavel_test
