// The probe's JSON report and its file writer.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/engine_internal.h"
#include "engine/probe/probe.h"
#include "lib/core/file_write.h"

using toskavel_engine_internal::TextOut;

namespace {

// Length of the valid UTF-8 sequence at s (shortest form, no surrogates,
// at most U+10FFFF), 0 when the bytes there do not form one.
size_t utf8_sequence(std::string_view s) {
    const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t c = b(0);
    size_t n;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, cp = c & 0x1Fu;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cp = c & 0x0Fu;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cp = c & 0x07u;
    else
        return 0;
    if (s.size() < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3Fu);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

struct JsonWriter {
    TextOut out;
    JsonWriter(char* buf, uint64_t size) : out(buf, size) {}

    void jw_putc(char c) { out.putc(c); }
    void jw_raw(std::string_view s) { out.put(s); }
    void jw_indent(int level) {
        for (int i = 0; i < level; ++i) out.put("  ");
    }
    // Always valid JSON: quotes, backslashes and control bytes (DEL too)
    // escaped, and
    // bytes that do not form valid UTF-8 written as the code point of the
    // byte itself.
    void jw_str(std::string_view s) {
        jw_putc('"');
        while (!s.empty()) {
            const uint8_t c = static_cast<uint8_t>(s[0]);
            size_t take = 1;
            if (c == '"' || c == '\\') {
                jw_putc('\\');
                jw_putc(static_cast<char>(c));
            } else if (c < 0x20) {
                switch (c) {
                case 8: jw_raw("\\b"); break;
                case 9: jw_raw("\\t"); break;
                case 10: jw_raw("\\n"); break;
                case 12: jw_raw("\\f"); break;
                case 13: jw_raw("\\r"); break;
                default: out.putf("\\u%04x", c); break;
                }
            } else if (c == 0x7F) {
                jw_raw("\\u007f");
            } else if (c < 0x80) {
                jw_putc(static_cast<char>(c));
            } else if (size_t n = utf8_sequence(s); n > 0) {
                jw_raw(s.substr(0, n));
                take = n;
            } else {
                out.putf("\\u%04x", c);
            }
            s.remove_prefix(take);
        }
        jw_putc('"');
    }
    void jw_key(int level, const char* key) {
        jw_indent(level);
        jw_str(key);
        jw_raw(": ");
    }
    void jw_int(long long v) { out.putf("%lld", v); }
    void jw_bool(uint32_t v) { jw_raw(v ? "true" : "false"); }
};

std::string_view field(const char* text, size_t capacity) { return std::string_view(text, strnlen(text, capacity)); }

template <typename Each>
void write_inline_list(JsonWriter& w, int level, int32_t count, Each each) {
    if (count <= 0) {
        w.jw_raw("[]");
        return;
    }
    w.jw_raw("[\n");
    for (int32_t i = 0; i < count; ++i) {
        w.jw_indent(level + 1);
        w.jw_raw("{ ");
        each(i);
        w.jw_raw(i + 1 < count ? " },\n" : " }\n");
    }
    w.jw_indent(level);
    w.jw_putc(']');
}

int32_t clamp_count(int32_t n, int32_t max) { return n < 0 ? 0 : n > max ? max : n; }

void write_cpu_ram(JsonWriter& w, const toskavel_probe* p) {
    w.jw_key(1, "cpu");
    w.jw_raw("{\n");
    w.jw_key(2, "arch");
    w.jw_str(field(p->arch, sizeof p->arch));
    w.jw_raw(",\n");
    w.jw_key(2, "model");
    w.jw_str(field(p->model, sizeof p->model));
    w.jw_raw(",\n");
    w.jw_key(2, "cores");
    w.jw_int(p->cores);
    w.jw_raw("\n  },\n");
    w.jw_key(1, "ram");
    w.jw_raw("{\n");
    w.jw_key(2, "total_kib");
    w.out.putf("%llu", static_cast<unsigned long long>(p->ram_total_kib));
    w.jw_raw(",\n");
    w.jw_key(2, "low_ram");
    w.jw_bool(p->low_ram);
    w.jw_raw("\n  },\n");
}

void write_gpus_inputs(JsonWriter& w, const toskavel_probe* p) {
    w.jw_key(1, "gpus");
    write_inline_list(w, 1, clamp_count(p->gpu_count, 8), [&](int32_t i) {
        w.jw_str("vendor_id");
        w.jw_raw(": ");
        w.jw_str(field(p->gpus[i].vendor_id, sizeof p->gpus[i].vendor_id));
        w.jw_raw(", ");
        w.jw_str("name");
        w.jw_raw(": ");
        w.jw_str(field(p->gpus[i].name, sizeof p->gpus[i].name));
    });
    w.jw_raw(",\n");
    w.jw_key(1, "input_classes");
    w.jw_raw("{\n");
    for (int32_t i = 0; i < TOSKAVEL_PROBE_INPUT_CLASSES; ++i) {
        w.jw_key(2, toskavel_probe_input_class_name(static_cast<toskavel_probe_input_class>(i)));
        w.jw_int(p->input_counts[i]);
        w.jw_raw(i + 1 < TOSKAVEL_PROBE_INPUT_CLASSES ? ",\n" : "\n");
    }
    w.jw_raw("  },\n");
}

void write_sdl(JsonWriter& w, const toskavel_probe* p) {
    w.jw_key(1, "sdl");
    w.jw_raw("{\n");
    w.jw_key(2, "present");
    w.jw_bool(p->sdl_present);
    if (!p->sdl_present) {
        w.jw_raw("\n  }\n");
        return;
    }
    w.jw_raw(",\n");
    w.jw_key(2, "renderers");
    const int32_t nr = clamp_count(p->renderer_count, 16);
    if (nr == 0) {
        w.jw_raw("[]");
    } else {
        w.jw_raw("[ ");
        for (int32_t i = 0; i < nr; ++i) {
            if (i) w.jw_raw(", ");
            w.jw_str(field(p->renderers[i], sizeof p->renderers[i]));
        }
        w.jw_raw(" ]");
    }
    w.jw_raw(",\n");
    w.jw_key(2, "opengles2_available");
    w.jw_bool(p->opengles2);
    w.jw_raw(",\n");
    w.jw_key(2, "displays");
    write_inline_list(w, 2, clamp_count(p->display_count, 8), [&](int32_t i) {
        const toskavel_probe_display& d = p->displays[i];
        const std::pair<const char*, int32_t> members[] = {
            {"index", d.index}, {"width", d.width}, {"height", d.height}, {"rotation", d.rotation}};
        for (size_t k = 0; k < 4; ++k) {
            if (k) w.jw_raw(", ");
            w.jw_str(members[k].first);
            w.jw_raw(": ");
            w.jw_int(members[k].second);
        }
    });
    w.jw_raw(",\n");
    w.jw_key(2, "controllers");
    w.jw_int(p->controllers);
    w.jw_raw(",\n");
    w.jw_key(2, "touch_devices");
    w.jw_int(p->touch_devices);
    w.jw_raw("\n  }\n");
}

// What a descriptor was when the probe began, taken before anything is
// opened: with a descriptor closed, a file the probe (or SDL) opens later
// may get its number and must not be taken for it.
struct DescriptorState {
    bool open = false;
    int flags = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

DescriptorState descriptor_now(int fd) {
    DescriptorState d;
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return d;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return d;
    d.open = true;
    d.flags = flags;
    d.device = st.st_dev;
    d.inode = st.st_ino;
    return d;
}

// A descriptor number as the system writes it in /proc: decimal digits, no
// leading zero; -1 for anything else.
int descriptor_number(std::string_view digits) {
    if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return -1;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The process's own descriptor a path names by itself: "-" and the names
// the system gives its descriptors ("/dev/stderr", "/dev/fd/N",
// "/proc/self/fd/N", "/proc/<this process>/fd/N"); -1 for any other path.
// Opened by name, these lead through /proc to the file behind the
// descriptor, which must not be replaced, nor a file made from the name
// /proc shows for a removed one.
int named_descriptor(const char* path) {
    const std::string_view p(path);
    if (p == "-") return STDOUT_FILENO;
    if (p == "/dev/stdin") return STDIN_FILENO;
    if (p == "/dev/stdout") return STDOUT_FILENO;
    if (p == "/dev/stderr") return STDERR_FILENO;
    const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (const std::string_view folder : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                          std::string_view("/proc/thread-self/fd/"), std::string_view(own)})
        if (p.starts_with(folder)) return descriptor_number(p.substr(folder.size()));
    return -1;
}

// Where the report goes, as the probe began: the descriptor the path
// names, or descriptor 1 for a path that is the same file as it (stat
// against fstat, never an open: a pipe another user made cannot be opened
// again by name); -1 for a file of its own.
struct Destination {
    int fd = -1;
    DescriptorState state;
};

Destination destination_now(const char* path) {
    Destination d;
    if (!path || !*path) return d;
    d.fd = named_descriptor(path);
    if (d.fd >= 0) {
        d.state = descriptor_now(d.fd);
        return d;
    }
    const DescriptorState out = descriptor_now(STDOUT_FILENO);
    struct stat st {};
    if (out.open && stat(path, &st) == 0 && st.st_dev == out.device && st.st_ino == out.inode) {
        d.fd = STDOUT_FILENO;
        d.state = out;
    }
    return d;
}

// Sets a signal's action to ignore while it lives.
struct IgnoredSignal {
    int sig;
    struct sigaction old {};
    bool saved = false;
    explicit IgnoredSignal(int s) : sig(s) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        saved = sigaction(sig, &ignore, &old) == 0;
    }
    ~IgnoredSignal() {
        if (saved) sigaction(sig, &old, nullptr);
    }
    IgnoredSignal(const IgnoredSignal&) = delete;
    IgnoredSignal& operator=(const IgnoredSignal&) = delete;
};

// Writes into the descriptor where it stands: after what a shell wrote
// there before, at the end of a file opened for appending, at the offset of
// one opened for reading and writing. A reader that has gone or a
// file-size limit is an error to report (EPIPE, EFBIG), not the end of the
// program.
int write_descriptor(const char* data, size_t n, const Destination& to) {
    if (!to.state.open) return EBADF;
    const int mode = to.state.flags & O_ACCMODE;
    if ((to.state.flags & O_PATH) || (mode != O_WRONLY && mode != O_RDWR)) return TOSKAVEL_PROBE_NOT_WRITABLE;
    if (to.fd == STDOUT_FILENO && std::fflush(stdout) != 0) return errno ? errno : EIO;
    if (to.fd == STDERR_FILENO) std::fflush(stderr);
    const IgnoredSignal no_pipe_kill(SIGPIPE);
    const IgnoredSignal no_size_kill(SIGXFSZ);
    while (n > 0) {
        const ssize_t w = write(to.fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (w == 0) return EIO;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

toskavel_status write_report(const toskavel_probe* probe, const char* path, const Destination& to, int* error_out) {
    if (error_out) *error_out = 0;
    char text[TOSKAVEL_PROBE_REPORT_MAX];
    uint64_t len = 0;
    toskavel_status st = toskavel_probe_write_json(probe, text, sizeof text, &len);
    if (st != TOSKAVEL_OK) return st;
    int e = 0;
    if (!path || !*path) {
        e = ENOENT;
    } else if (to.fd >= 0) {
        e = write_descriptor(text, static_cast<size_t>(len), to);
    } else {
        // A link stays a link (its target gets the report); a terminal,
        // /dev/null or a pipe is written into as it is.
        toskavel_file_write_output(path, reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(len), &e);
    }
    if (error_out) *error_out = e;
    return e == 0 ? TOSKAVEL_OK : TOSKAVEL_IO;
}

}  // namespace

toskavel_status toskavel_probe_write_json(const toskavel_probe* probe, char* buffer, uint64_t size,
                                          uint64_t* out_length) {
    if (out_length) *out_length = 0;
    if (!probe || !buffer || size == 0) return TOSKAVEL_INVALID;
    JsonWriter w(buffer, size);
    w.jw_raw("{\n");
    w.jw_key(1, "schema");
    w.jw_str("toskavel-probe/1");
    w.jw_raw(",\n");
    write_cpu_ram(w, probe);
    write_gpus_inputs(w, probe);
    write_sdl(w, probe);
    w.jw_raw("}\n");
    if (out_length) *out_length = w.out.len;
    return w.out.overflow ? TOSKAVEL_OVERRUN : TOSKAVEL_OK;
}

toskavel_status toskavel_probe_write_json_file(const toskavel_probe* probe, const char* path, int* error_out) {
    return write_report(probe, path, destination_now(path), error_out);
}

const char* toskavel_probe_write_error_text(int error_number) {
    if (error_number == EINVAL) return "not a regular file, a character device or a pipe";
    if (error_number == TOSKAVEL_PROBE_NOT_WRITABLE) return "not open for writing";
    return std::strerror(error_number);
}

toskavel_status toskavel_probe_collect_and_write(const char* out_path, void (*sdl_facts)(toskavel_probe*),
                                                 int* error_out) {
    if (!out_path) out_path = "-";
    const Destination to = destination_now(out_path);
    toskavel_probe probe;
    toskavel_probe_init(&probe);
    toskavel_probe_read_linux(&probe, nullptr);
    if (std::strcmp(probe.arch, "unknown") == 0)
        toskavel_engine_internal::copy_bounded(probe.arch, sizeof probe.arch, toskavel_probe_host_arch());
    if (sdl_facts) sdl_facts(&probe);
    return write_report(&probe, out_path, to, error_out);
}
