/*
 * Starts the wizard as a forked child, in a given folder, with an environment built from the
 * test's own and standard streams sent to files, a given descriptor or nowhere, then polls for its
 * end. spawn returns at once, and wait_exit reaps the child.
 */
#include "tests/setup/wizard_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

extern char** environ;

namespace setup_test {

Child spawn(const std::vector<std::string>& env, const fs::path& dir, int stdout_fd) {
    Child c;
    c.out = (dir / "wizard.out").string();
    c.err = (dir / "wizard.err").string();
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        bool replaced = false;
        // An entry's name is the text before '=', so both "DISPLAY" and "DISPLAY=:1" drop the
        // inherited DISPLAY.
        for (const std::string& x : env) replaced |= x.substr(0, x.find('=')) == s.substr(0, s.find('='));
        if (!replaced) envs.push_back(s);
    }
    // Bare names were only for removal and are not added.
    for (const std::string& x : env)
        if (x.find('=') != std::string::npos) envs.push_back(x);
    const std::vector<std::string> args = built_program({kWizard});
    // Flushed before fork so the child cannot write the parent's buffered output a second time.
    std::fflush(nullptr);
    c.pid = fork();
    if (c.pid == 0) {
        // Status 126 marks a failed setup in the child, and 127 a failed execve.
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (!freopen("/dev/null", "r", stdin) || !freopen(c.err.c_str(), "w", stderr)) _exit(126);
        if (stdout_fd == kStdoutClosed ? close(1) != 0
            : stdout_fd >= 0           ? dup2(stdout_fd, 1) != 1
                                       : !freopen(c.out.c_str(), "w", stdout))
            _exit(126);
        std::vector<char*> e;
        for (const std::string& s : envs) e.push_back(const_cast<char*>(s.c_str()));
        e.push_back(nullptr);
        std::vector<char*> a;
        for (const std::string& s : args) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execve(a[0], a.data(), e.data());
        _exit(127);
    }
    return c;
}

std::optional<int> wait_exit(pid_t pid, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        int ws = 0;
        // A child ended by a signal gives -1 rather than a status.
        if (waitpid(pid, &ws, WNOHANG) == pid) return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

}  // namespace setup_test
