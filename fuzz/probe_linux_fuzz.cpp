// The probe's readers of /proc/cpuinfo, /proc/meminfo and
// /proc/bus/input/devices: the input becomes all three files of a private
// tree, and the report of what was read is rendered.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/probe.h"

namespace {

const std::string& tree() {
    static const std::string root = [] {
        // Memory-backed when possible: rewriting files on disk costs a flush
        // per input on some file systems.
        std::string templ = access("/dev/shm", W_OK) == 0 ? "/dev/shm/toskavel-probe-fuzz-XXXXXX"
                                                           : "/tmp/toskavel-probe-fuzz-XXXXXX";
        if (!mkdtemp(templ.data())) std::abort();
        const std::string r = templ;
        mkdir((r + "/proc").c_str(), 0700);
        mkdir((r + "/proc/bus").c_str(), 0700);
        mkdir((r + "/proc/bus/input").c_str(), 0700);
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
    unlink(path.c_str());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& root = tree();
    for (const char* name : {"/proc/cpuinfo", "/proc/meminfo", "/proc/bus/input/devices"}) put(root + name, data, size);
    toskavel_probe p;
    toskavel_probe_init(&p);
    toskavel_probe_read_linux(&p, root.c_str());
    static char report[TOSKAVEL_PROBE_REPORT_MAX];
    if (toskavel_probe_write_json(&p, report, sizeof report, nullptr) != TOSKAVEL_OK) std::abort();
    return 0;
}
