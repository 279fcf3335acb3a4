/*
 * Gathers host facts from Linux pseudo-files: core count, model and architecture from
 * /proc/cpuinfo, total memory from /proc/meminfo, GPU vendors from /sys/class/drm cards, and
 * per-class input device counts from /proc/bus/input/devices. Every path is prefixed with an
 * optional root, so a copied tree can be read in place of the live system, and parse_linux feeds
 * the same parsers from texts in memory. The parsers write into a probe that toskavel_probe_init
 * should prepare first, since GPU and input counts only grow. The same root also serves the
 * controller database search.
 */
#include "engine/probe/probe.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/engine_internal.h"

using toskavel_engine_internal::copy_bounded;

namespace {

// Size of every full path, root prefix included.
constexpr size_t PATH_BYTES = 512;
constexpr size_t CHUNK = 4096;
// Files are read in 4096-byte chunks into a buffer that doubles up to 1 MiB.
constexpr size_t FILE_LIMIT = 1u << 20;

// Buffers come from malloc and realloc, so Text frees them with free.
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using Text = std::unique_ptr<char, FreeDeleter>;

// Root and path are joined with no separator, so path must start with '/'; returns false when the
// result would be cut.
bool root_path(char* out, const char* root, std::string_view path) {
    int n = std::snprintf(out, PATH_BYTES, "%s%.*s", root ? root : "", static_cast<int>(path.size()), path.data());
    return n >= 0 && static_cast<size_t>(n) < PATH_BYTES;
}

// The whole file under the root, NUL-terminated; null when it cannot be read
// or would need more than 1 MiB.
Text read_text_file(const char* root, std::string_view path, size_t* length) {
    *length = 0;
    char full[PATH_BYTES];
    if (!root_path(full, root, path)) return nullptr;
    FILE* f = std::fopen(full, "rb");
    if (!f) return nullptr;
    size_t cap = CHUNK, len = 0;
    Text buf(static_cast<char*>(std::malloc(cap)));
    bool ok = buf != nullptr;
    while (ok) {
        // A new chunk must fit with one byte left for the NUL; the buffer doubles through 4096,
        // 8192 and so on up to 1 MiB.
        if (len + CHUNK + 1 > cap) {
            // At 1 MiB the remaining room is filled directly, so the largest accepted file is
            // 1048575 bytes.
            if (cap * 2 > FILE_LIMIT) {
                // The last room is filled; one byte beyond it means the
                // file is too long.
                len += std::fread(buf.get() + len, 1, cap - 1 - len, f);
                char extra;
                ok = !std::ferror(f) && std::fread(&extra, 1, 1, f) == 0 && !std::ferror(f);
                break;
            }
            char* grown = static_cast<char*>(std::realloc(buf.get(), cap * 2));
            if (!grown) {
                ok = false;
                break;
            }
            (void)buf.release();
            buf.reset(grown);
            cap *= 2;
        }
        size_t n = std::fread(buf.get() + len, 1, CHUNK, f);
        len += n;
        // A short read means end of file or an error; ferror tells which.
        if (n < CHUNK) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    // len < cap guarantees room for the terminating NUL.
    if (!ok || len >= cap) return nullptr;
    buf.get()[len] = '\0';
    *length = len;
    return buf;
}

// A line ends at '\n' or the end of the text; one '\r' before its end is dropped.
bool next_line(std::string_view& rest, std::string_view& line) {
    if (!toskavel_engine_internal::next_line(rest, line)) return false;
    // Drops one '\r' so CRLF text parses like LF text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII case-insensitive prefix test, so "Model" also matches a "model" line.
bool line_starts_with(std::string_view line, std::string_view prefix) {
    if (line.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower(line[i]) != lower(prefix[i])) return false;
    return true;
}

// The value after the first ':' without surrounding blanks and tabs, cut to
// the destination; false (and "") when the line has no ':'.
bool kv_value(std::string_view line, char* dst, size_t size) {
    // dst is emptied first, so a line without ':' leaves "".
    dst[0] = '\0';
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view v = line.substr(colon + 1);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    copy_bounded(dst, size, v);
    return true;
}

uint64_t leading_decimal(const char* s) {
    uint64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        uint64_t d = static_cast<uint64_t>(*s - '0');
        // Saturates at UINT64_MAX instead of wrapping; reading stops at the first non-digit, so
        // "12 kB" gives 12 and "" gives 0.
        v = v > (UINT64_MAX - d) / 10 ? UINT64_MAX : v * 10 + d;
    }
    return v;
}

bool has_word_lm(std::string_view line) {
    // "lm" counts only as a whole word after a space and before a space or the line end: "fpu lm
    // sse" matches, "palm" does not.
    for (size_t at = line.find("lm"); at != std::string_view::npos; at = line.find("lm", at + 1)) {
        bool before = at > 0 && line[at - 1] == ' ';
        bool after = at + 2 == line.size() || line[at + 2] == ' ';
        if (before && after) return true;
    }
    return false;
}

void parse_cpuinfo(toskavel_probe* p, std::string_view all) {
    int32_t cores = 0;
    bool x86 = false, x86_64 = false, arm = false;
    uint64_t arm_level = 0;
    char model[128] = "";
    char value[16];
    std::string_view rest = all, line;
    while (next_line(rest, line)) {
        if (line_starts_with(line, "processor")) {
            // Each processor line with a ':' is one core; the count saturates at INT32_MAX.
            if (line.find(':') != std::string_view::npos && cores < INT32_MAX) ++cores;
        } else if (line_starts_with(line, "vendor_id")) {
            x86 = true;
        } else if (line_starts_with(line, "flags")) {
            // An lm word in flags selects x86_64 below.
            if (has_word_lm(line)) x86_64 = true;
        } else if (line_starts_with(line, "CPU architecture")) {
            arm = true;
            kv_value(line, value, sizeof value);
            // The leading number of the CPU architecture value picks arm below 8 and aarch64 from
            // 8 up.
            arm_level = leading_decimal(value);
        } else if (line_starts_with(line, "CPU implementer")) {
            arm = true;
        } else if (!model[0] && line_starts_with(line, "model name")) {
            kv_value(line, model, sizeof model);
        }
    }
    // Without a model name, the first Hardware or Model line with a non-empty value is used;
    // "Model name" lines are skipped in this pass.
    if (!model[0]) {
        rest = all;
        while (next_line(rest, line)) {
            bool hw = line_starts_with(line, "Hardware");
            bool mdl = line_starts_with(line, "Model") && !line_starts_with(line, "Model name");
            if (!hw && !mdl) continue;
            kv_value(line, model, sizeof model);
            if (model[0]) break;
        }
    }
    // cores is always overwritten, so text without processor lines gives 0; model and arch change
    // only when found and otherwise keep their earlier values.
    p->cores = cores;
    if (model[0]) copy_bounded(p->model, sizeof p->model, model);
    // x86_64 wins over x86, and both win over arm, whatever order the lines came in.
    const char* arch = x86_64 ? "x86_64" : x86 ? "x86" : arm ? (arm_level < 8 ? "arm" : "aarch64") : nullptr;
    if (arch) copy_bounded(p->arch, sizeof p->arch, arch);
}

void read_cpuinfo(toskavel_probe* p, const char* root) {
    size_t len;
    Text text = read_text_file(root, "/proc/cpuinfo", &len);
    if (text) parse_cpuinfo(p, {text.get(), len});
}

void parse_meminfo(toskavel_probe* p, std::string_view rest) {
    std::string_view line;
    while (next_line(rest, line)) {
        if (!line_starts_with(line, "MemTotal")) continue;
        char value[32];
        kv_value(line, value, sizeof value);
        p->ram_total_kib = leading_decimal(value);
        // Only the first MemTotal line counts; low_ram is set for 1 KiB up to 1048576 KiB, and a
        // zero or unreadable total is not low.
        p->low_ram = p->ram_total_kib >= 1 && p->ram_total_kib <= 1048576 ? 1 : 0;
        return;
    }
}

void read_meminfo(toskavel_probe* p, const char* root) {
    size_t len;
    Text text = read_text_file(root, "/proc/meminfo", &len);
    if (text) parse_meminfo(p, {text.get(), len});
}

struct Vendor {
    const char* id;
    const char* name;
};
// Vendor ids are lowercase so they match the lowercased sysfs text; ids not listed are named
// "unknown".
constexpr Vendor VENDORS[] = {
    {"0x1002", "AMD"},
    {"0x10de", "NVIDIA"},
    {"0x8086", "Intel"},
    {"0x1af4", "Red Hat (virtio-gpu)"},
    {"0x1b36", "Red Hat (QXL)"},
    {"0x15ad", "VMware"},
    {"0x1414", "Microsoft (Hyper-V)"},
    {"0x1a03", "ASPEED"},
    {"0x1d17", "Zhaoxin"},
};

// "card" followed only by digits, at least one; entries with anything after the digits are
// rejected.
bool is_card_name(const char* n) {
    if (std::strncmp(n, "card", 4) != 0 || !n[4]) return false;
    for (const char* c = n + 4; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

bool card_name_cmp(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

void read_drm(toskavel_probe* p, const char* root) {
    char dir_path[PATH_BYTES];
    if (!root_path(dir_path, root, "/sys/class/drm")) return;
    DIR* dir = opendir(dir_path);
    if (!dir) return;
    char names[8][256];
    const char* order[8];
    int count = 0;
    // At most 8 cards are taken, in readdir order, which is unspecified.
    while (count < 8) {
        const dirent* e = readdir(dir);
        if (!e) break;
        if (!is_card_name(e->d_name)) continue;
        copy_bounded(names[count], sizeof names[count], e->d_name);
        order[count] = names[count];
        ++count;
    }
    closedir(dir);
    // Sorting with strcmp orders names as text, so card10 comes before card2.
    std::sort(order, order + count, card_name_cmp);
    // gpu_count caps the total at 8, counting GPUs already in the probe.
    for (int i = 0; i < count && p->gpu_count < 8; ++i) {
        char rel[PATH_BYTES];
        int n = std::snprintf(rel, sizeof rel, "/sys/class/drm/%s/device/vendor", order[i]);
        if (n < 0 || static_cast<size_t>(n) >= sizeof rel) continue;
        size_t len;
        Text text = read_text_file(root, rel, &len);
        if (!text) continue;
        char id[8];
        size_t k = 0;
        // The id is the first word of the file, at most 7 bytes, lowercased: "0xABCD\n" becomes
        // "0xabcd".
        for (const char* c = text.get(); k < 7 && *c && *c != '\t' && *c != '\n' && *c != '\r' && *c != ' '; ++c)
            id[k++] = lower(*c);
        id[k] = '\0';
        // An empty vendor file adds no GPU.
        if (!k) continue;
        toskavel_probe_gpu& g = p->gpus[p->gpu_count++];
        copy_bounded(g.vendor_id, sizeof g.vendor_id, id);
        const char* name = "unknown";
        for (const Vendor& v : VENDORS)
            if (std::strcmp(v.id, id) == 0) name = v.name;
        copy_bounded(g.name, sizeof g.name, name);
    }
}

// One device stanza; any_line tells a real stanza from the empty gap between blank lines.
struct InputBlock {
    bool any_line = false;
    bool cls[TOSKAVEL_PROBE_INPUT_CLASSES] = {};
    char name[128] = "";
};

void mark(InputBlock& b, toskavel_probe_input_class c) { b.cls[static_cast<int32_t>(c)] = true; }

void classify_handlers(InputBlock& b, std::string_view words) {
    while (!words.empty()) {
        while (!words.empty() && (words.front() == ' ' || words.front() == '\t')) words.remove_prefix(1);
        size_t end = 0;
        while (end < words.size() && words[end] != ' ' && words[end] != '\t') ++end;
        std::string_view w = words.substr(0, end);
        words.remove_prefix(end);
        // Empty and single-letter words are skipped. A word means keyboard when it is "kbd", mouse
        // when it starts with "mouse", joystick when it is "js" or "js" followed by a digit; other
        // words count for nothing.
        if (w.size() <= 1) continue;
        if (w == "kbd")
            mark(b, toskavel_probe_input_class::keyboard);
        else if (w.size() > 4 && w.substr(0, 5) == "mouse")
            mark(b, toskavel_probe_input_class::mouse);
        else if (w.substr(0, 2) == "js" && (w.size() == 2 || (w[2] >= '0' && w[2] <= '9')))
            mark(b, toskavel_probe_input_class::joystick);
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

void classify_input_line(InputBlock& b, std::string_view line) {
    b.any_line = true;
    if (line_starts_with(line, "H: Handlers=")) {
        classify_handlers(b, line.substr(12));
    } else if (line_starts_with(line, "B: PROP=")) {
        std::string_view v = line.substr(8);
        int last = -1;
        // The leading hex run ends at its last digit, which holds the mask's lowest four bits;
        // value 2 in it marks the device as touch. Example: "B: PROP=2" sets touch, "B: PROP=0"
        // does not.
        for (size_t i = 0; i < v.size() && hex_digit(v[i]) >= 0; ++i) last = hex_digit(v[i]);
        if (last >= 0 && (last & 2)) mark(b, toskavel_probe_input_class::touch);
    } else if (line_starts_with(line, "N: Name=")) {
        // Quotes are dropped, and the name is lowercased and cut to 127 bytes for the word matches
        // in classify_input_block.
        size_t k = 0;
        for (char c : line.substr(8)) {
            if (c == '"') continue;
            if (k >= sizeof b.name - 1) break;
            b.name[k++] = lower(c);
        }
        b.name[k] = '\0';
    }
}

void classify_input_block(toskavel_probe* p, InputBlock& b) {
    // Stanzas with no lines are ignored, so repeated blank lines add nothing.
    if (!b.any_line) return;
    const std::string_view name(b.name);
    auto has = [&](const char* s) { return name.find(s) != std::string_view::npos; };
    // Words in the name add touch or pen on top of what the handler and property lines found.
    if (has("touchscreen") || has("touch screen")) mark(b, toskavel_probe_input_class::touch);
    if (has("stylus") || has("wacom") || has(" pen") || has("pen ")) mark(b, toskavel_probe_input_class::pen);
    // A device adds at most one to each class it belongs to, and counts saturate at INT32_MAX.
    for (int32_t i = 0; i < TOSKAVEL_PROBE_INPUT_CLASSES; ++i)
        if (b.cls[i] && p->input_counts[i] < INT32_MAX) ++p->input_counts[i];
}

void parse_input_devices(toskavel_probe* p, std::string_view rest) {
    std::string_view line;
    InputBlock block;
    while (next_line(rest, line)) {
        if (line.empty()) {
            // A blank line ends a stanza, and the block is reset for the next one.
            classify_input_block(p, block);
            block = InputBlock{};
        } else {
            classify_input_line(block, line);
        }
    }
    // The last stanza is flushed here when the text does not end in a blank line.
    classify_input_block(p, block);
}

void read_input_devices(toskavel_probe* p, const char* root) {
    size_t len;
    Text text = read_text_file(root, "/proc/bus/input/devices", &len);
    if (text) parse_input_devices(p, {text.get(), len});
}

}  // namespace

void toskavel_probe_init(toskavel_probe* probe) {
    if (!probe) return;
    std::memset(probe, 0, sizeof *probe);
    // arch starts as "unknown" and stays so when cpuinfo names no known architecture.
    copy_bounded(probe->arch, sizeof probe->arch, "unknown");
}

// The architecture this code was built for, fixed at compile time, unlike the arch read from
// cpuinfo.
const char* toskavel_probe_host_arch() {
#if defined(__aarch64__)
    return "aarch64";
#elif defined(__x86_64__)
    return "x86_64";
#elif defined(__i386__)
    return "x86";
#elif defined(__arm__)
    return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#else
    return "unknown";
#endif
}

const char* toskavel_probe_input_class_name(toskavel_probe_input_class cls) {
    switch (cls) {
    case toskavel_probe_input_class::keyboard: return "keyboard";
    case toskavel_probe_input_class::mouse: return "mouse";
    case toskavel_probe_input_class::touch: return "touch";
    case toskavel_probe_input_class::pen: return "pen";
    case toskavel_probe_input_class::joystick: return "joystick";
    }
    // Values outside the enum give "unknown".
    return "unknown";
}

toskavel_status toskavel_probe_read_linux(toskavel_probe* probe, const char* root) {
    if (!probe) return TOSKAVEL_INVALID;
    // An empty root is the same as none.
    if (root && !*root) root = nullptr;
    // Unreadable files are skipped, so the result is always OK with whatever could be read.
    read_cpuinfo(probe, root);
    read_meminfo(probe, root);
    read_drm(probe, root);
    read_input_devices(probe, root);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_probe_parse_linux(toskavel_probe* probe, const toskavel_probe_linux_texts* texts) {
    if (!probe || !texts) return TOSKAVEL_INVALID;
    // There is no GPU part here because the drm readout walks a folder; a null text skips its
    // part.
    if (texts->cpuinfo) parse_cpuinfo(probe, {texts->cpuinfo, texts->cpuinfo_length});
    if (texts->meminfo) parse_meminfo(probe, {texts->meminfo, texts->meminfo_length});
    if (texts->input_devices) parse_input_devices(probe, {texts->input_devices, texts->input_devices_length});
    return TOSKAVEL_OK;
}

toskavel_status toskavel_probe_locate_gamecontrollerdb(const char* root, char* out, uint64_t out_size) {
    static constexpr const char* CANDIDATES[] = {
        "/usr/local/share/toskavel/gamecontrollerdb.txt",   "/usr/share/toskavel/gamecontrollerdb.txt",
        "/usr/local/share/SDL2/gamecontrollerdb.txt",       "/usr/share/SDL2/gamecontrollerdb.txt",
        "/usr/share/gamecontrollerdb/gamecontrollerdb.txt",
    };
    // Candidates are tried in the listed order; the first that opens wins, and the returned path
    // keeps the root prefix.
    for (const char* c : CANDIDATES) {
        char full[PATH_BYTES];
        if (!root_path(full, root, c)) continue;
        FILE* f = std::fopen(full, "rb");
        if (!f) continue;
        std::fclose(f);
        size_t n = std::strlen(full);
        // A found file whose path does not fit out ends the search with OVERRUN rather than trying
        // the next candidate.
        if (!out || n >= out_size) return TOSKAVEL_OVERRUN;
        std::memcpy(out, full, n + 1);
        return TOSKAVEL_OK;
    }
    return TOSKAVEL_NOT_FOUND;
}
