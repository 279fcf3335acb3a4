#include "setup/state.h"

#include <cstdio>

void WizardState::add_log(const std::string& line) {
    std::lock_guard<std::mutex> lock(log_mutex);
    log_lines.push_back(line);
    if (log_lines.size() > kMaxLogLines) log_lines.erase(log_lines.begin());
    status = line;
    // The whole line, even with a NUL byte from a script's output in it.
    std::fputs("[Vestrani3-Setup] ", stdout);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
