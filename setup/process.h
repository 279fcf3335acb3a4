// Starting the outside programs the installer needs. Every program gets an
// argument vector and no shell, so no file name can change what runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// What became of a program: started or not, and its wait status.
struct ProgramEnd {
    bool started = false;
    bool timed_out = false;
    int wait_status = 0;

    bool ok() const;
    // The exit code, or -1 when it ended otherwise.
    int exit_code() const;
    // The signal that ended it, or 0.
    int signal() const;
};

// Runs argv[0] (looked up in PATH when it holds no '/') with standard input
// from /dev/null and both output streams on the wizard's standard output,
// and waits for it. With a limit above 0 the program and its children are
// killed after that many seconds.
ProgramEnd run_program(const std::vector<std::string>& argv, int limit_seconds = 0);

// Runs a program with its standard output read back, ending '\n' and '\r'
// removed; empty when it cannot be started.
std::string capture_output(const std::vector<std::string>& argv);

// A program whose standard output and error come through a pipe.
struct PipedProgram {
    pid_t pid = -1;
    int fd = -1;  // read end
};

// Starts argv with standard input from /dev/null; false when it cannot be
// started.
bool start_piped(const std::vector<std::string>& argv, PipedProgram& out);

// Closes the read end and waits for the program.
ProgramEnd finish_piped(PipedProgram& p);

// Starts a program in the background with all its standard streams on
// /dev/null; the wizard neither waits for it nor hears from it again.
bool start_detached(const std::vector<std::string>& argv);
