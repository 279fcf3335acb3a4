/*
 * Keeps a controller profile as text: a header of key=value lines (guid, sdl_mapping, layout_id),
 * lines it does not know kept in the extra buffer, and a layout section starting at the first line
 * that begins with '[', which the pad layout code parses and writes. Loading goes from the guid
 * check to a path under the configuration folder, then read_file, then parse. Saving renders into
 * a buffer, writes a temporary file, calls fsync and renames it. Parse and load both start from
 * toskavel_pad_profile_init, so a failed or partial read leaves defaults rather than stale fields.
 */
#include "engine/pads/pad_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/engine_internal.h"

using namespace toskavel_engine_internal;

namespace {

// Size of every path buffer here; toskavel_pad_profile_path also caps its output at this many
// bytes.
constexpr uint64_t PATH_MAX_BYTES = 1024;

// View of a fixed char array up to its first NUL, or the whole capacity when there is none, so a
// full unterminated field never reads past its array.
std::string_view field(const char* text, size_t capacity) { return std::string_view(text, strnlen(text, capacity)); }

// Keeps one line in the extras while it fits; false once one did not.
bool keep_extra(toskavel_pad_profile& p, std::string_view a, std::string_view b, bool with_eq) {
    // used is the current text length; need counts both parts, the optional '=' and the '\n', and
    // the >= test leaves one more byte for the NUL. Example: with 512 bytes and 508 used, "a=b\n"
    // needs 4 of the 4 left, so it is refused.
    size_t used = strnlen(p.extra, sizeof p.extra);
    size_t need = a.size() + b.size() + (with_eq ? 1 : 0) + 1;
    if (need >= sizeof p.extra - used) return false;
    char* d = p.extra + used;
    // Copies are skipped for empty views, whose data pointer may be null.
    if (!a.empty()) std::memcpy(d, a.data(), a.size());
    d += a.size();
    if (with_eq) *d++ = '=';
    if (!b.empty()) std::memcpy(d, b.data(), b.size());
    d += b.size();
    *d++ = '\n';
    *d = '\0';
    return true;
}

// The layout part of a profile: from the "[layer0]" line to the end, with
// the remembered layout id in front.
void parse_embedded_layout(std::string_view from, std::string_view layout_id, bool have_id, toskavel_pad_profile& p) {
    std::string_view text = from;
    char* joined = nullptr;
    if (have_id) {
        // Room for "id=", the id, a '\n' and the section; no NUL is added because the layout
        // parser gets the length. Example: id "abc" with a 200-byte section gives n = 207.
        size_t n = 3 + layout_id.size() + 1 + from.size();
        joined = static_cast<char*>(std::malloc(n));
        // Without memory the layout stays as it was, which is the default set by parse.
        if (!joined) return;
        std::memcpy(joined, "id=", 3);
        std::memcpy(joined + 3, layout_id.data(), layout_id.size());
        joined[3 + layout_id.size()] = '\n';
        std::memcpy(joined + 4 + layout_id.size(), from.data(), from.size());
        text = std::string_view(joined, n);
    }
    toskavel_pad_layout l;
    // Parsed into a local first, so a rejected section leaves the profile's layout untouched.
    if (toskavel_pad_layout_parse(text.data(), text.size(), &l) == TOSKAVEL_OK) p.layout = l;
    std::free(joined);
}

// Creates every folder of the path with mode 0700, errors ignored.
void make_folders(const char* path) {
    char tmp[PATH_MAX_BYTES];
    // The path is cut to 1023 bytes so the copy always has room for its NUL.
    size_t n = strnlen(path, sizeof tmp - 1);
    std::memcpy(tmp, path, n);
    tmp[n] = '\0';
    // Each '/' after the first byte is briefly made a NUL to create that prefix; starting at 1
    // skips the root slash of an absolute path.
    for (size_t i = 1; i < n; ++i) {
        if (tmp[i] != '/') continue;
        tmp[i] = '\0';
        mkdir(tmp, 0700);
        tmp[i] = '/';
    }
    // Existing folders and failures are not reported; a folder that is still missing shows up
    // later as an open error when writing.
    mkdir(tmp, 0700);
}

// Repeats write until all bytes are out, since one write may take only part. EINTR retries, and a
// zero or negative result fails, so a stuck descriptor cannot loop forever.
bool write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// An empty variable counts as unset, so "HOME=" falls through like a missing one.
const char* env_nonempty(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

bool format_path(char* buf, uint64_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// True only when the whole result fits: vsnprintf returns the length it wanted, so n >= size means
// the text was cut.
bool format_path(char* buf, uint64_t size, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    return n >= 0 && static_cast<uint64_t>(n) < size;
}

}  // namespace

void toskavel_pad_profile_init(toskavel_pad_profile* profile, const char* guid) {
    if (!profile) return;
    // Zeroing makes sdl_mapping and extra empty strings; a null guid gives an empty one.
    std::memset(profile, 0, sizeof *profile);
    copy_bounded(profile->guid, sizeof profile->guid, guid ? std::string_view(guid) : std::string_view());
    toskavel_pad_layout_default(&profile->layout);
}

// Unlike init, this keeps the guid; only the mapping, the extras and the layout go back to
// defaults.
void toskavel_pad_profile_reset(toskavel_pad_profile* profile) {
    if (!profile) return;
    profile->sdl_mapping[0] = '\0';
    profile->extra[0] = '\0';
    toskavel_pad_layout_default(&profile->layout);
}

toskavel_status toskavel_pad_profile_write(const toskavel_pad_profile* profile, char* buf, uint64_t size,
                                           uint64_t* written) {
    // written stays 0 on every failure path.
    if (written) *written = 0;
    if (!profile || !buf || size == 0) return TOSKAVEL_OVERRUN;
    char layout[4096];
    uint64_t layout_len = 0;
    // The layout is rendered first into its own 4096-byte buffer. Only the part from the
    // "[layer0]" line on is kept, and the layout id goes into the header as layout_id instead.
    toskavel_status st = toskavel_pad_layout_write(&profile->layout, layout, sizeof layout, &layout_len);
    if (st != TOSKAVEL_OK) return st;
    std::string_view lt(layout, layout_len);
    size_t at = lt.find("\n[layer0]\n");
    // Without that marker the layout text cannot be split, so nothing is written.
    if (at == std::string_view::npos) return TOSKAVEL_INVALID;
    TextOut out(buf, size);
    out.put("# toskavel controller profile\nversion=1\nguid=");
    out.put(field(profile->guid, sizeof profile->guid));
    out.put("\nsdl_mapping=");
    out.put(field(profile->sdl_mapping, sizeof profile->sdl_mapping));
    out.put("\nlayout_id=");
    out.put(field(profile->layout.id, sizeof profile->layout.id));
    out.putc('\n');
    // Each extra already ends in '\n', as keep_extra stored it, so the extras sit between the
    // header and the layout.
    out.put(field(profile->extra, sizeof profile->extra));
    out.put(lt.substr(at + 1));
    // Overflow is checked once after all puts; when it happened the buffer is emptied so no cut
    // profile is left in it.
    if (out.overflow) {
        buf[0] = '\0';
        return TOSKAVEL_OVERRUN;
    }
    if (written) *written = out.len;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_pad_profile_parse(const char* text, uint64_t length, toskavel_pad_profile* out) {
    if (!out) return TOSKAVEL_INVALID;
    // Reset first so every return, even on empty text, leaves a complete default profile.
    toskavel_pad_profile_init(out, nullptr);
    if (!text || length == 0) return TOSKAVEL_OK;
    std::string_view all = up_to_nul(text, length), rest = all, line;
    char layout_id[32] = "";
    bool have_id = false, extras_full = false;
    while (next_line(rest, line)) {
        line = skip_blanks(line);
        // Leading blanks are skipped, so indented keys and comments count; a line holding only
        // '\r' is treated as blank.
        if (line.empty() || line[0] == '\r' || line[0] == '#') continue;
        if (line[0] == '[') {
            // The offset of this line in the whole text hands everything from here to the end to
            // the layout parser, which is why the loop stops; any key=value after it belongs to
            // the layout text.
            parse_embedded_layout(all.substr(static_cast<size_t>(line.data() - all.data())), layout_id, have_id, *out);
            break;
        }
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            // A line without '=' is kept as an extra, trimmed on the right and cut to 255 bytes.
            std::string_view t = trim_right_view(line).substr(0, 255);
            // Once one extra fails to fit, extras_full drops all later ones, even short ones, so
            // the kept extras are an unbroken prefix in file order.
            if (!t.empty() && !extras_full) extras_full = !keep_extra(*out, t, {}, false);
            continue;
        }
        std::string_view k = trim_right_view(line.substr(0, eq));
        std::string_view v = trim_right_view(line.substr(eq + 1));
        // The version value is ignored; write always emits version=1.
        if (k == "version") continue;
        // A repeated key overwrites the earlier value.
        if (k == "guid")
            copy_bounded(out->guid, sizeof out->guid, v);
        else if (k == "sdl_mapping")
            copy_bounded(out->sdl_mapping, sizeof out->sdl_mapping, v);
        else if (k == "layout_id") {
            // Held aside and put in front of the layout section as "id="; it is lost when the text
            // has no '[' line.
            copy_bounded(layout_id, sizeof layout_id, v);
            have_id = true;
        } else if (!extras_full) {
            // Unknown keys are stored as key=value with both sides trimmed, so the original
            // spacing around '=' is not kept.
            extras_full = !keep_extra(*out, k, v, true);
        }
    }
    return TOSKAVEL_OK;
}

int32_t toskavel_pad_guid_valid(const char* guid) {
    if (!guid) return 0;
    // Reading stops at the first non-hex byte, and a NUL is one, so a shorter string is never read
    // past its end.
    for (int i = 0; i < 32; ++i) {
        char c = guid[i];
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return 0;
    }
    // Exactly 32 digits: the 33rd byte must end the string.
    return guid[32] == '\0';
}

int32_t toskavel_pad_profile_path(const char* guid, char* buf, uint64_t size) {
    if (!buf || size == 0 || !toskavel_pad_guid_valid(guid)) return 0;
    char dir[PATH_MAX_BYTES];
    if (!toskavel_config_dir(dir)) return 0;
    // The output is capped at PATH_MAX_BYTES even for a larger buffer; a path that does not fit
    // leaves buf empty.
    if (!format_path(buf, size < PATH_MAX_BYTES ? size : PATH_MAX_BYTES, "%s/toskavel/controllers/%s.toml", dir,
                     guid)) {
        buf[0] = '\0';
        return 0;
    }
    return 1;
}

toskavel_status toskavel_pad_profile_read_file(const char* path, toskavel_pad_profile* out) {
    if (!out) return TOSKAVEL_INVALID;
    if (!path || !*path) return TOSKAVEL_NOT_FOUND;
    FILE* f = std::fopen(path, "rb");
    if (!f) return TOSKAVEL_NOT_FOUND;
    static_assert(TOSKAVEL_PAD_PROFILE_FILE_MAX == 8192);
    // One byte more than the limit is read, so an exactly 8192-byte file passes and a longer one
    // is told apart as OVERRUN.
    char text[TOSKAVEL_PAD_PROFILE_FILE_MAX + 1];
    size_t n = std::fread(text, 1, sizeof text, f);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // A read error is reported the same way as a missing file.
    if (failed) return TOSKAVEL_NOT_FOUND;
    if (n > TOSKAVEL_PAD_PROFILE_FILE_MAX) return TOSKAVEL_OVERRUN;
    // parse resets out itself before filling it.
    return toskavel_pad_profile_parse(text, n, out);
}

toskavel_status toskavel_pad_profile_load(const char* guid, toskavel_pad_profile* out) {
    if (!out) return TOSKAVEL_INVALID;
    // Initialised with the guid before any check, so out holds defaults for this controller even
    // on INVALID, NOT_FOUND or OVERRUN.
    toskavel_pad_profile_init(out, guid);
    if (!toskavel_pad_guid_valid(guid)) return TOSKAVEL_INVALID;
    char path[PATH_MAX_BYTES];
    if (!toskavel_pad_profile_path(guid, path, sizeof path)) return TOSKAVEL_NOT_FOUND;
    toskavel_status st = toskavel_pad_profile_read_file(path, out);
    // The caller's guid wins over any guid= line in the file.
    copy_bounded(out->guid, sizeof out->guid, guid);
    return st;
}

toskavel_status toskavel_pad_profile_write_file(const toskavel_pad_profile* profile, const char* path) {
    if (!profile || !path || !*path) return TOSKAVEL_INVALID;
    // The text buffer is exactly the file size limit, so anything written here can be read back by
    // read_file.
    char text[TOSKAVEL_PAD_PROFILE_FILE_MAX];
    uint64_t len = 0;
    toskavel_status st = toskavel_pad_profile_write(profile, text, sizeof text, &len);
    if (st != TOSKAVEL_OK) return st;
    char tmp[PATH_MAX_BYTES];
    if (!format_path(tmp, sizeof tmp, "%s.tmp", path)) return TOSKAVEL_OVERRUN;
    // The temporary sits next to the target as "<path>.tmp" with mode 0600; O_NOFOLLOW refuses a
    // symbolic link at that name.
    int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return TOSKAVEL_IO;
    bool ok = write_all(fd, text, len);
    // fsync and close run even after a failed write, so the descriptor is always closed; ok keeps
    // the first failure.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    // rename replaces the target in one step, so readers see either the old file or the new one.
    // On any failure the temporary is removed and the target is left as it was.
    if (!ok || std::rename(tmp, path) != 0) {
        unlink(tmp);
        return TOSKAVEL_IO;
    }
    return TOSKAVEL_OK;
}

toskavel_status toskavel_pad_profile_save(const toskavel_pad_profile* profile) {
    if (!profile) return TOSKAVEL_INVALID;
    char dir[PATH_MAX_BYTES];
    if (!toskavel_config_dir(dir)) return TOSKAVEL_NOT_FOUND;
    char folder[PATH_MAX_BYTES];
    // Folder creation errors are ignored here; the open in write_file then fails if the folder is
    // still missing.
    if (format_path(folder, sizeof folder, "%s/toskavel/controllers", dir)) make_folders(folder);
    char path[PATH_MAX_BYTES];
    // Fails as INVALID for a guid that is not 32 hex digits, or when the path does not fit.
    if (!toskavel_pad_profile_path(profile->guid, path, sizeof path)) return TOSKAVEL_INVALID;
    return toskavel_pad_profile_write_file(profile, path);
}

int32_t toskavel_pad_profile_remove(const char* guid) {
    char path[PATH_MAX_BYTES];
    // Returns 1 both when the path cannot be formed and when removal fails, including a file that
    // does not exist; 0 only when the file was removed.
    if (!toskavel_pad_profile_path(guid, path, sizeof path)) return 1;
    return std::remove(path) == 0 ? 0 : 1;
}

int32_t toskavel_config_dir(char buf[1024]) {
    if (!buf) return 0;
    // buf is emptied up front so every 0 return leaves an empty string.
    buf[0] = '\0';
    bool ok = false;
    // XDG_CONFIG_HOME is used as is; only the HOME fallback adds "/.config".
    if (const char* xdg = env_nonempty("XDG_CONFIG_HOME"))
        ok = format_path(buf, PATH_MAX_BYTES, "%s", xdg);
    else if (const char* home = env_nonempty("HOME"))
        ok = format_path(buf, PATH_MAX_BYTES, "%s/.config", home);
    if (!ok) buf[0] = '\0';
    return ok ? 1 : 0;
}

uint64_t toskavel_trim_right(char* text) {
    if (!text) return 0;
    // The NUL goes at the trimmed length, and that new length is returned.
    size_t n = trim_right_view(text).size();
    text[n] = '\0';
    return n;
}

void toskavel_mapping_name_clean(char* buf, uint64_t size, const char* name) {
    if (!buf || size == 0) return;
    copy_bounded(buf, size, name ? std::string_view(name) : std::string_view());
    // Commas become spaces because an SDL mapping string separates its fields with commas.
    for (char* p = buf; *p; ++p)
        if (*p == ',') *p = ' ';
}

int32_t toskavel_gamecontrollerdb_locate(char* buf, uint64_t size) {
    if (!buf || size == 0) return 0;
    char cand[PATH_MAX_BYTES];
    auto take = [&](bool formed) {
        // A candidate is taken only if it was formed, opens for reading and fits buf with its NUL;
        // otherwise the search goes on.
        if (!formed || !toskavel_file_readable(cand) || std::strlen(cand) >= size) return false;
        copy_bounded(buf, size, cand);
        return true;
    };
    // Search order: TOSKAVEL_GAMECONTROLLERDB, then the user configuration under XDG_CONFIG_HOME
    // and under HOME, each tried on its own, then two system paths. An empty
    // TOSKAVEL_GAMECONTROLLERDB forms an empty path, which file_readable rejects.
    if (const char* env = std::getenv("TOSKAVEL_GAMECONTROLLERDB");
        env && take(format_path(cand, sizeof cand, "%s", env)))
        return 1;
    if (const char* xdg = env_nonempty("XDG_CONFIG_HOME");
        xdg && take(format_path(cand, sizeof cand, "%s/toskavel/gamecontrollerdb.txt", xdg)))
        return 1;
    if (const char* home = env_nonempty("HOME");
        home && take(format_path(cand, sizeof cand, "%s/.config/toskavel/gamecontrollerdb.txt", home)))
        return 1;
    for (const char* fixed : {"/usr/share/SDL2/gamecontrollerdb.txt", "/usr/local/share/SDL2/gamecontrollerdb.txt"})
        if (take(format_path(cand, sizeof cand, "%s", fixed))) return 1;
    return 0;
}

// Readable means fopen for reading succeeds; the file is closed at once.
int32_t toskavel_file_readable(const char* path) {
    if (!path || !*path) return 0;
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    std::fclose(f);
    return 1;
}
