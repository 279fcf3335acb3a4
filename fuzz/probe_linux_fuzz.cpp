// The probe's readers of /proc/cpuinfo, /proc/meminfo and
// /proc/bus/input/devices: the input is all three texts, and the report of
// what was read is rendered. Some inputs also become all three files of a
// private tree (links to one file, written once per input), read as the
// programs read them. The report must be UTF-8 a terminal acts on nowhere.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/probe/probe.h"

namespace {

const std::string& tree() {
    static const std::string root = [] {
        // Memory-backed when possible: rewriting files on disk costs a flush
        // per input on some file systems.
        std::string templ =
            access("/dev/shm", W_OK) == 0 ? "/dev/shm/toskavel-probe-fuzz-XXXXXX" : "/tmp/toskavel-probe-fuzz-XXXXXX";
        if (!mkdtemp(templ.data())) std::abort();
        const std::string r = templ;
        mkdir((r + "/proc").c_str(), 0700);
        mkdir((r + "/proc/bus").c_str(), 0700);
        mkdir((r + "/proc/bus/input").c_str(), 0700);
        // The three files are links to one: each input is written once.
        const int fd = open((r + "/proc/cpuinfo").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) std::abort();
        close(fd);
        for (const char* name : {"/proc/meminfo", "/proc/bus/input/devices"})
            if (link((r + "/proc/cpuinfo").c_str(), (r + name).c_str()) != 0) std::abort();
        static char removed_at_exit[64];
        std::snprintf(removed_at_exit, sizeof removed_at_exit, "%s", r.c_str());
        std::atexit([] {
            char path[160];
            for (const char* p : {"/proc/cpuinfo", "/proc/meminfo", "/proc/bus/input/devices", "/proc/bus/input",
                                  "/proc/bus", "/proc", ""}) {
                std::snprintf(path, sizeof path, "%s%s", removed_at_exit, p);
                std::remove(path);
            }
        });
        return r;
    }();
    return root;
}

void put(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    close(fd);
}

// Whether the report is well-formed UTF-8 that a terminal acts on nowhere:
// no control byte but the line ends, no DEL, no C1 control (c2 80..c2 9f).
bool terminal_safe_utf8(const uint8_t* s, size_t n) {
    for (size_t i = 0; i < n;) {
        const uint8_t c = s[i];
        if (c < 0x80) {
            if ((c < 0x20 && c != '\n') || c == 0x7f) return false;
            ++i;
            continue;
        }
        size_t len = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        if (len == 0 || n - i < len) return false;
        uint32_t cp = c & (len == 2 ? 0x1fu : len == 3 ? 0x0fu : 0x07u);
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3fu);
        }
        const uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || cp <= 0x9f) return false;
        i += len;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const toskavel_probe_linux_texts texts = {text, size, text, size, text, size};
    static toskavel_probe p;
    toskavel_probe_init(&p);
    if (toskavel_probe_parse_linux(&p, &texts) != TOSKAVEL_OK) std::abort();
    // One input in eight also goes through the files of the tree, whose
    // reading must come to the same record: every input through files cost
    // three times the parse.
    if (size % 8 == 0) {
        const std::string& root = tree();
        static const std::string file = root + "/proc/cpuinfo";
        put(file, data, size);
        static toskavel_probe read;
        toskavel_probe_init(&read);
        toskavel_probe_read_linux(&read, root.c_str());
        if (std::memcmp(&read, &p, sizeof p) != 0) std::abort();
    }
    static char report[TOSKAVEL_PROBE_REPORT_MAX];
    uint64_t length = 0;
    if (toskavel_probe_write_json(&p, report, sizeof report, &length) != TOSKAVEL_OK) std::abort();
    if (!terminal_safe_utf8(reinterpret_cast<const uint8_t*>(report), static_cast<size_t>(length))) std::abort();
    return 0;
}
