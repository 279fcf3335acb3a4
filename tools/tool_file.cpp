/*
 * Gives the tools one way to read a whole file, open a data root or scenario with the engine's
 * explanation of a failure, and write a named output, all wrapped around the library's reader and
 * writer. Standard output is replaced by a stream whose only sink is write_stdout. write_stdout
 * keeps the errno of the first failed write in stdout_error, which stdio itself does not hold.
 * toskavel_tool_watch_stdout must run before anything is printed, and toskavel_tool_end must run
 * last, where it flushes and turns a remembered failure into a message and a failing status.
 */
#include "tools/tool_file.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/start/open_failure.h"
#include "lib/core/file_read.h"
#include "lib/core/file_write.h"
#include "lib/core/text.h"
#include "lib/formats/scenario.h"
#include "lib/formats/vfs.h"

namespace {

// The errno of the first failed write to standard output.
int stdout_error = 0;

// Sink of the replacement stream, with no cookie. It loops until every byte is out and gives the
// count written, so a short count makes stdio mark the stream as failed.
ssize_t write_stdout(void*, const char* data, size_t size) {
    // Standard output closed at the start holds /dev/null now: a report
    // that went there would be lost without a word.
    if (!toskavel_file_write_open_at_start(STDOUT_FILENO)) {
        // Only the first failure is kept, so a later write cannot overwrite the reason that
        // toskavel_tool_end prints.
        if (stdout_error == 0) stdout_error = EBADF;
        return 0;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(STDOUT_FILENO, data + done, size - done);
        // A write interrupted by a signal is retried rather than counted as a failure.
        if (n < 0 && errno == EINTR) continue;
        // Standard output left non-blocking by whoever started the tool:
        // a slow reader is waited for.
        pollfd ready{STDOUT_FILENO, POLLOUT, 0};
        // poll with timeout -1 blocks until the descriptor is writable, and an interrupted poll
        // retries the write as well.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && (poll(&ready, 1, -1) >= 0 || errno == EINTR))
            continue;
        // A write that gives 0 sets no errno, so EIO stands in as the reason.
        if (n <= 0) {
            if (stdout_error == 0) stdout_error = n < 0 ? errno : EIO;
            // Fewer bytes than asked marks the stream as failed.
            return static_cast<ssize_t>(done);
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Shared body of both toskavel_tool_read_whole overloads. The byte type only decides the vector's
// element, and the bytes come from the library reader unchanged.
template <typename Byte>
bool read_whole(const char* path, uint64_t max_size, std::vector<Byte>& out, std::string* why) {
    uint8_t* data = nullptr;
    size_t size = 0;
    toskavel_read_result read{};
    if (toskavel_read_file(path, max_size, &data, &size, &read) != TOSKAVEL_OK) {
        if (why) {
            char reason[160];
            // An empty reason text falls back to the words for EIO, so *why is never left empty
            // after a failure.
            toskavel_read_result_text(&read, reason, sizeof reason);
            *why = reason[0] ? reason : std::strerror(EIO);
        }
        return false;
    }
    // The reader's buffer is released with std::free on every return, including the bad_alloc path
    // below.
    std::unique_ptr<uint8_t, decltype(&std::free)> owned(data, &std::free);
    try {
        // Reserving one byte more than needed means even a 0-byte file gets a capacity of 1, so
        // out.data() is never null.
        out.reserve(size + 1);  // never an empty buffer
        out.assign(data, data + size);
    } catch (const std::bad_alloc&) {
        if (why) *why = std::strerror(ENOMEM);
        return false;
    }
    return true;
}

}  // namespace

bool toskavel_tool_read_whole(const char* path, uint64_t max_size, std::vector<uint8_t>& out, std::string* why) {
    return read_whole(path, max_size, out, why);
}
bool toskavel_tool_read_whole(const char* path, uint64_t max_size, std::vector<char>& out, std::string* why) {
    return read_whole(path, max_size, out, why);
}

std::string toskavel_tool_shown(const char* name) { return toskavel_text::escaped(name ? name : ""); }

toskavel_vfs* toskavel_tool_open_root(const char* prog, const char* root) {
    toskavel_vfs* vfs = nullptr;
    const toskavel_status st = toskavel_vfs_open(&vfs, root, nullptr, nullptr);
    if (st == TOSKAVEL_OK) return vfs;
    char why[4400];
    toskavel_explain_data_root(root, st, why, sizeof why);
    std::fprintf(stderr, "%s: cannot open data root '%s': %s\n", prog, toskavel_tool_shown(root).c_str(), why);
    return nullptr;
}

toskavel_scenario* toskavel_tool_open_scenario(const char* prog, const char* folder) {
    toskavel_scenario* scn = nullptr;
    const toskavel_status st = toskavel_scenario_open(&scn, folder);
    if (st == TOSKAVEL_OK) return scn;
    char why[4400];
    toskavel_explain_scenario(folder, st, why, sizeof why);
    std::fprintf(stderr, "%s: cannot open '%s': %s\n", prog, toskavel_tool_shown(folder).c_str(), why);
    return nullptr;
}

bool toskavel_tool_write_output(const char* path, const uint8_t* data, size_t size, int* error_out) {
    return toskavel_file_write_output(path, data, size, error_out, TOSKAVEL_FILE_WRITE_ENDS_FILE) == TOSKAVEL_OK;
}

bool toskavel_tool_output_refused(const char* prog, const char* path) {
    // A null path is never refused. The refusal is an errno value, worded by
    // toskavel_file_write_error_text.
    const int refused = path ? toskavel_file_write_output_refusal(path, TOSKAVEL_FILE_WRITE_ENDS_FILE) : 0;
    if (refused == 0) return false;
    std::fprintf(stderr, "%s: cannot write '%s': %s\n", prog, toskavel_tool_shown(path).c_str(),
                 toskavel_file_write_error_text(refused));
    return true;
}

void toskavel_tool_watch_stdout() {
    // With SIGPIPE ignored, writing after the reader has gone fails with EPIPE, which write_stdout
    // records, and the process is not killed.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    cookie_io_functions_t io{};
    io.write = write_stdout;
    FILE* stream = fopencookie(nullptr, "w", io);
    if (!stream) return;
    // A person watching a terminal sees each line as it is printed.
    if (setvbuf(stream, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ) != 0) {
        std::fclose(stream);
        return;
    }
    // Anything already buffered in the old stream is sent out before the new stream takes over, so
    // the earlier text keeps its place.
    std::fflush(stdout);
    stdout = stream;
}

int toskavel_tool_end(const char* prog, int status) {
    // errno is cleared so that flush_error reflects only this flush.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int flush_error = errno;
    if (flushed && !std::ferror(stdout) && stdout_error == 0) return status;
    // The first recorded write error is preferred, then the flush's errno, and EIO when neither
    // says anything.
    const int why = stdout_error != 0 ? stdout_error : flush_error != 0 ? flush_error : EIO;
    std::fprintf(stderr, "%s: cannot write the report to standard output: %s\n", prog,
                 toskavel_file_write_error_text(why));
    // A run that already failed keeps its own status, and only a 0 becomes 1.
    return status == 0 ? 1 : status;
}
