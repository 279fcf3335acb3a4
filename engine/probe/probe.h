// The hardware probe: processor, memory, graphics adapters and input-device
// classes read from /proc and /sys (optionally under a root folder, so a
// copied tree can be probed), the SDL facts the engine adds, and the JSON
// report "toskavel-probe/1".
#pragma once

#include <cstdint>

#include "lib/core/error.h"
#include "lib/core/file_write.h"

// The probe's own numbering of input classes. A distinct type from the
// launch presets' classes (engine/start/input_class.h), which number differently.
enum class toskavel_probe_input_class : int32_t {
    keyboard = 0,
    mouse = 1,
    touch = 2,
    pen = 3,
    joystick = 4,
};
constexpr int32_t TOSKAVEL_PROBE_INPUT_CLASSES = 5;

struct toskavel_probe_gpu {
    char vendor_id[8];
    char name[64];
};

struct toskavel_probe_display {
    int32_t index;
    int32_t width;
    int32_t height;
    int32_t rotation;  // 0, 90, 180, 270, or -1 when unknown
};

struct toskavel_probe {
    char arch[16];
    char model[128];
    int32_t cores;
    uint64_t ram_total_kib;
    uint32_t low_ram;
    toskavel_probe_gpu gpus[8];
    int32_t gpu_count;
    int32_t input_counts[TOSKAVEL_PROBE_INPUT_CLASSES];
    uint32_t sdl_present;
    char renderers[16][64];
    int32_t renderer_count;
    uint32_t opengles2;
    toskavel_probe_display displays[8];
    int32_t display_count;
    int32_t controllers;
    int32_t touch_devices;
};

// Room for the longest report any record can produce, every text byte
// escaped included.
constexpr uint64_t TOSKAVEL_PROBE_REPORT_MAX = 32768;

void toskavel_probe_init(toskavel_probe* probe);
const char* toskavel_probe_host_arch();
const char* toskavel_probe_input_class_name(toskavel_probe_input_class cls);
toskavel_status toskavel_probe_read_linux(toskavel_probe* probe, const char* root);
// The texts of /proc/cpuinfo, /proc/meminfo and /proc/bus/input/devices
// (each null when not read), as toskavel_probe_read_linux reads them.
struct toskavel_probe_linux_texts {
    const char* cpuinfo;
    uint64_t cpuinfo_length;
    const char* meminfo;
    uint64_t meminfo_length;
    const char* input_devices;
    uint64_t input_devices_length;
};
// What toskavel_probe_read_linux makes of those three files, from texts
// already read (the graphics adapters need folders and stay as they are).
toskavel_status toskavel_probe_parse_linux(toskavel_probe* probe, const toskavel_probe_linux_texts* texts);
toskavel_status toskavel_probe_locate_gamecontrollerdb(const char* root, char* out, uint64_t out_size);
toskavel_status toskavel_probe_write_json(const toskavel_probe* probe, char* buffer, uint64_t size,
                                          uint64_t* out_length);
// What *error_out of the report's writers holds for a descriptor that is
// open but not for writing (no errno says that).
constexpr int TOSKAVEL_PROBE_NOT_WRITABLE = TOSKAVEL_FILE_WRITE_NOT_WRITABLE;
// The report to an output a person names, through toskavel_file_write_output:
// "-" is standard output, and a path naming one of the process's own
// descriptors (or the file standard output is) gets the report into that
// descriptor where it stands, a regular file behind it ending where the
// report ends (TOSKAVEL_FILE_WRITE_ENDS_FILE; one opened for appending is
// never cut); a new or regular file is
// replaced whole (a symbolic link stays); a character device or a pipe is
// written into; anything else is refused. TOSKAVEL_IO for every output
// failure, with the errno that says why in *error_out (optional; 0 on
// success, EINVAL for a path of a kind that is refused, EISDIR for a folder,
// EBADF for a named descriptor that is closed, TOSKAVEL_PROBE_NOT_WRITABLE
// for one open only for reading, EPIPE when its reader has gone).
toskavel_status toskavel_probe_write_json_file(const toskavel_probe* probe, const char* path, int* error_out = nullptr);
// The reason for a message of an error_out above.
const char* toskavel_probe_write_error_text(int error_number);

// The probe as the programs run it: an output known at once never to take
// the report refused first (toskavel_file_write_output_refusal: TOSKAVEL_IO,
// *error_out as a failed write's, nothing gathered), then init, the Linux
// facts without a root, the build's architecture when none was found, then
// `sdl_facts` (the
// engine's SDL part; null for the SDL-free tool), and the report to
// `out_path` ("-" or null: standard output). The descriptor the path names
// is the one noted as the program started (toskavel_file_write_note_descriptors),
// so that a file opened while it is closed is never taken for it. The status
// of the write and, in *error_out (optional), its reason as above.
toskavel_status toskavel_probe_collect_and_write(const char* out_path, void (*sdl_facts)(toskavel_probe*),
                                                 int* error_out = nullptr);
