// The probe's JSON report and its file writer.

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    // A sequence cut off by the end of the view counts as invalid, so a multibyte character split
    // at the end of a fixed field is escaped byte by byte instead of being written half.
    if (s.size() < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3Fu);
    }
    // Overlong forms and surrogates are refused here. For example, E0 80 80 decodes to 0, which is
    // below 0x800. ED A0 80 decodes to 0xD800, a surrogate. F4 90 80 80 decodes to 0x110000, which
    // is past U+10FFFF.
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// TextOut keeps going after the buffer is full. toskavel_probe_write_json reads its len and
// overflow once the whole report has been written.
struct JsonWriter {
    TextOut out;
    JsonWriter(char* buf, uint64_t size) : out(buf, size) {}

    void jw_putc(char c) { out.putc(c); }
    void jw_raw(std::string_view s) { out.put(s); }
    void jw_indent(int level) {
        for (int i = 0; i < level; ++i) out.put("  ");
    }
    // Always valid JSON that a terminal cannot act on: quotes, backslashes
    // and control characters escaped (DEL and the C1 controls U+0080..U+009F
    // too, as the text escaping of messages does), and bytes that do not
    // form valid UTF-8 written as the code point of the byte itself.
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
            } else if (size_t n = utf8_sequence(s); n == 2 && c == 0xC2 && static_cast<uint8_t>(s[1]) <= 0x9F) {
                out.putf("\\u%04x", static_cast<uint8_t>(s[1]));
                take = 2;
            } else if (n > 0) {
                jw_raw(s.substr(0, n));
                take = n;
            } else {
                out.putf("\\u%04x", c);
            }
            s.remove_prefix(take);
        }
        jw_putc('"');
    }
    // Each level indents two spaces, the key goes through jw_str, and then ": " follows.
    void jw_key(int level, const char* key) {
        jw_indent(level);
        jw_str(key);
        jw_raw(": ");
    }
    void jw_int(long long v) { out.putf("%lld", v); }
    void jw_bool(uint32_t v) { jw_raw(v ? "true" : "false"); }
};

// The record's text fields may fill their array with no terminator. strnlen stops at the array's
// size, so a full field is never read past its end.
std::string_view field(const char* text, size_t capacity) { return std::string_view(text, strnlen(text, capacity)); }

// Each element gets its own line as "{ ... }", with commas between elements. A count of zero or
// below gives "[]", and the closing bracket lines up with `level`.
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

// Counts are kept within the record's arrays before they are used as indexes. For example, a
// gpu_count of 12 becomes 8, and -1 becomes 0.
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
    // The literal "  }" matches the level-1 indent that jw_key(1, ...) used for the opening key.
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
    // The input_classes keys follow the enum's order, and each count is written as stored, without
    // any clamping.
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
    // Without SDL, the object holds only "present": false, and none of the other SDL fields
    // appear.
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
        // The display members keep this order: index, width, height, rotation. A rotation of -1 is
        // written as a plain number.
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
    // The SDL object is the report's last member, so it closes without a comma, and the caller
    // adds the outer "}".
    w.jw_raw("\n  }\n");
}

toskavel_status write_report(const toskavel_probe* probe, const char* path, int* error_out) {
    if (error_out) *error_out = 0;
    // The whole report is built in memory before the output is touched. A report that overruns
    // returns TOSKAVEL_OVERRUN with nothing written and *error_out left at 0.
    char text[TOSKAVEL_PROBE_REPORT_MAX];
    uint64_t len = 0;
    toskavel_status st = toskavel_probe_write_json(probe, text, sizeof text, &len);
    if (st != TOSKAVEL_OK) return st;
    int e = 0;
    // A null or empty path never reaches the writer: it fails as TOSKAVEL_IO with ENOENT.
    if (!path || !*path) {
        e = ENOENT;
    } else {
        // "-" is standard output, as its names are.
        toskavel_file_write_output(std::strcmp(path, "-") == 0 ? "/dev/stdout" : path,
                                   reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(len), &e,
                                   TOSKAVEL_FILE_WRITE_ENDS_FILE);
    }
    if (error_out) *error_out = e;
    return e == 0 ? TOSKAVEL_OK : TOSKAVEL_IO;
}

}  // namespace

toskavel_status toskavel_probe_write_json(const toskavel_probe* probe, char* buffer, uint64_t size,
                                          uint64_t* out_length) {
    // The length is zeroed first, so invalid arguments also leave 0 in *out_length.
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
    // On overflow, the length is still reported and the buffer holds a cut-off report, which is
    // not valid JSON.
    return w.out.overflow ? TOSKAVEL_OVERRUN : TOSKAVEL_OK;
}

toskavel_status toskavel_probe_write_json_file(const toskavel_probe* probe, const char* path, int* error_out) {
    return write_report(probe, path, error_out);
}

const char* toskavel_probe_write_error_text(int error_number) {
    // The file writer reports EINVAL for an output of a refused kind, so the probe words that case
    // itself. Every other errno gets the file writer's text.
    if (error_number == EINVAL) return "not a regular file, a character device or a pipe";
    return toskavel_file_write_error_text(error_number);
}

toskavel_status toskavel_probe_collect_and_write(const char* out_path, void (*sdl_facts)(toskavel_probe*),
                                                 int* error_out) {
    // Both the refusal check and write_report treat "-" as standard output, so a null path is
    // turned into "-" first.
    if (!out_path) out_path = "-";
    // A report that can never be written is refused before the facts are
    // gathered (SDL's take a while), in the words of a failed write.
    const int refused = toskavel_file_write_output_refusal(std::strcmp(out_path, "-") == 0 ? "/dev/stdout" : out_path);
    if (refused != 0) {
        if (error_out) *error_out = refused;
        return TOSKAVEL_IO;
    }
    toskavel_probe probe;
    toskavel_probe_init(&probe);
    // The status of the Linux read is not checked. Fields it could not fill keep the values
    // toskavel_probe_init gave them.
    toskavel_probe_read_linux(&probe, nullptr);
    if (std::strcmp(probe.arch, "unknown") == 0)
        toskavel_engine_internal::copy_bounded(probe.arch, sizeof probe.arch, toskavel_probe_host_arch());
    // The SDL facts come last, so they can add to or overwrite anything the Linux read set.
    if (sdl_facts) sdl_facts(&probe);
    return write_report(&probe, out_path, error_out);
}
