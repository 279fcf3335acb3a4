#include "setup/state.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "setup/shown.h"

namespace {

// Written a page at a time, each only when standard output polls writable:
// a pipe that does has room for a page, so no write ever blocks, and lines
// from two threads never mix within a page.
void echo(const std::string& line) {
    std::string text = "[Vestrani3-Setup] ";
    // The install script's output usually echoes the path the user chose:
    // shown as the wizard's own messages show outside text, so that no line
    // can retitle or recolour the terminal (NUL bytes included).
    text.append(shown_text(line));
    text += '\n';
    size_t done = 0;
    while (done < text.size()) {
        pollfd p{1, POLLOUT, 0};
        if (poll(&p, 1, 0) < 0 && errno == EINTR) continue;
        if (!(p.revents & POLLOUT) || (p.revents & (POLLERR | POLLNVAL))) return;
        const size_t piece = std::min<size_t>(text.size() - done, PIPE_BUF);
        const ssize_t n = write(1, text.data() + done, piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

void WizardState::add_log(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(log_mutex);
        log_lines.push_back(line);
        if (log_lines.size() > kMaxLogLines) log_lines.erase(log_lines.begin());
        status = line;
    }
    echo(line);
}
