// Starting the outside programs the installer needs. Every program gets an
// argument vector and no shell, so no file name can change what runs.
//
// A program the install runs leads a process group of its own and is killed
// when the thread that started it dies (the wizard killed outright), so
// that neither a time limit nor a cancelled install leaves its children
// behind. What a program that ends by itself leaves running in the
// background is left alone: the install script belongs to the package, and
// its background work is meant to outlive it. The wizard adopts what such
// work leaves behind, reaps it while it runs and, after a stopped install,
// ends all of it, however far it moved (a group or session of its own).
#pragma once

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The request to stop an install: kills the process group of the program
// the install runs at that moment and refuses every later start. A program
// that has already ended by itself (its output still being drained) is not
// stopped: what it left running in the background is its own affair, and
// its own result stands. Shared by the thread that runs the programs and
// whoever asks for the stop.
class ProgramCancel {
  public:
    void request();
    bool requested() const;

    // Used while a program runs: enter() is refused once a stop was asked
    // for, unless the program has already ended by itself; leave() comes
    // before the program is reaped, so that its group id is never signalled
    // after it could name another group, and tells whether a stop reached
    // the program before it ended by itself.
    bool enter(pid_t group);
    bool leave();

  private:
    mutable std::mutex mutex_;
    bool requested_ = false;
    pid_t group_ = 0;
    bool stopped_ = false;  // a stop reached the program that runs
};

// What became of a program: started or not, and its wait status.
struct ProgramEnd {
    bool started = false;
    bool timed_out = false;
    bool cancelled = false;  // a stop refused its start or ended it before it ended by itself
    int wait_status = 0;
    int error = 0;  // errno when it could not be started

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
ProgramEnd run_program(const std::vector<std::string>& argv, ProgramCancel* cancel, int limit_seconds = 0);

// Runs a program with its standard output read back, ending '\n' and '\r'
// removed; empty when it cannot be started.
std::string capture_output(const std::vector<std::string>& argv, ProgramCancel* cancel);

// How long output is still read once the program itself has ended: a child
// it left running in the background may hold the pipe open for ever.
inline constexpr int kDrainMilliseconds = 500;

// Runs argv with its standard output and error coming through a pipe to
// sink, piece by piece as read, until the program itself has ended and its
// output is drained (at most kDrainMilliseconds longer).
ProgramEnd run_piped(const std::vector<std::string>& argv, ProgramCancel* cancel,
                     const std::function<void(const char*, size_t)>& sink);

// Starts a program in the background with all its standard streams on
// /dev/null; the wizard neither waits for it nor hears from it again. On
// failure the reason is in *error (an errno value).
bool start_detached(const std::vector<std::string>& argv, int* error);

// Makes the wizard the reaper of every orphan among its descendants
// (PR_SET_CHILD_SUBREAPER): a process whose parent ends comes to the wizard
// instead of the system's first process. False where the kernel refuses.
bool adopt_orphans();

// Reaps the ended children that no run above waits for and that the
// programs started here left: what the install left, whatever its process
// group, and the game started at Finish. A child another part of the
// wizard started itself, in the wizard's own process group, is left to
// whoever waits for it, whenever it was started. In that group only what
// descends from a program the install ran (every such program starts with
// the last real-time signal ignored, which all it starts inherits) is the
// wizard's. Called at every SIGCHLD, so that no ended process of the
// install lingers while the wizard runs.
void reap_orphans();

// How long end_descendants keeps at it: a process that cannot die at once
// (in an uninterruptible wait) is not waited for longer.
inline constexpr int kEndDescendantsSeconds = 10;

// Kills every process that descends from the wizard (SIGKILL: a stopped
// install's leftovers have nothing to finish) and reaps them, round by
// round until none is left, at most kEndDescendantsSeconds.
void end_descendants();
