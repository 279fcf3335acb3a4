#include "tools/manifest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "lib/sha256.h"

namespace {

constexpr size_t HEX_DIGITS = 64;
constexpr size_t TEXT_MAX = 255;  // longest path or note

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

size_t skip_ws(std::string_view s, size_t at) {
    while (at < s.size() && is_blank(s[at])) ++at;
    return at;
}

std::string_view trim_trailing_ws(std::string_view s) {
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

void copy_text(char* dst, std::string_view s) {
    std::memcpy(dst, s.data(), s.size());
    dst[s.size()] = '\0';
}

// The note of a line: between the first '(' at or after from and the
// line's last character, which must be ')'. False when there is none or it
// is too long.
bool extract_parenthetical(std::string_view line, size_t from, char* note) {
    const size_t open = line.find('(', from);
    if (open == std::string_view::npos || line.back() != ')' || line.size() - 1 <= open) return false;
    const std::string_view text = line.substr(open + 1, line.size() - 2 - open);
    if (text.size() > TEXT_MAX) return false;
    copy_text(note, text);
    return true;
}

// Fills e from an entry line (not blank, not a comment); false when the
// line is malformed.
bool parse_entry(std::string_view line, toskavel_manifest_entry& e) {
    line = trim_trailing_ws(line);
    // A NUL would cut the path short of what the line says.
    if (line.find('\0') != std::string_view::npos) return false;
    if (line.size() <= HEX_DIGITS) return false;
    for (size_t i = 0; i < HEX_DIGITS; ++i)
        if (!is_lower_hex(line[i])) return false;
    if (!is_blank(line[HEX_DIGITS])) return false;
    copy_text(e.sha256, line.substr(0, HEX_DIGITS));

    const size_t path_at = skip_ws(line, HEX_DIGITS);
    if (path_at >= line.size()) return false;

    size_t run = std::string_view::npos;
    for (size_t i = path_at; i + 1 < line.size(); ++i) {
        if (is_blank(line[i]) && is_blank(line[i + 1])) {
            run = i;
            break;
        }
    }
    if (run != std::string_view::npos) {
        const std::string_view path = line.substr(path_at, run - path_at);
        if (path.size() > TEXT_MAX) return false;
        copy_text(e.path, path);
        const size_t word_at = skip_ws(line, run);
        size_t word_end = word_at;
        while (word_end < line.size() && !is_blank(line[word_end])) ++word_end;
        std::string_view word = line.substr(word_at, word_end - word_at);
        if (!word.empty() && word.back() == '?') {
            e.optional = 1;
            word.remove_suffix(1);
        }
        if (word != "base" && word != "mod" && word != "shim") return false;
        copy_text(e.kind, word);
        if (word_end < line.size() && !extract_parenthetical(line, word_end, e.note)) return false;
        return true;
    }
    // No run of blanks: a note-only entry, "digest path (note)".
    const size_t open = line.find('(', path_at);
    if (open == std::string_view::npos) return false;
    const std::string_view path = trim_trailing_ws(line.substr(path_at, open - path_at));
    if (path.empty() || path.size() > TEXT_MAX) return false;
    copy_text(e.path, path);
    return extract_parenthetical(line, open, e.note);
}

bool push_entry(toskavel_manifest& m, const toskavel_manifest_entry& e) {
    if (m.count == m.capacity) {
        const uint64_t cap = m.capacity ? m.capacity * 2 : 16;
        auto* grown = static_cast<toskavel_manifest_entry*>(std::realloc(m.entries, cap * sizeof *m.entries));
        if (!grown) return false;
        m.entries = grown;
        m.capacity = cap;
    }
    m.entries[m.count++] = e;
    return true;
}

bool str_list_push(char**& list, uint64_t& count, uint64_t& capacity, const char* s) {
    if (count == capacity) {
        const uint64_t cap = capacity ? capacity * 2 : 8;
        auto** grown = static_cast<char**>(std::realloc(list, cap * sizeof *list));
        if (!grown) return false;
        list = grown;
        capacity = cap;
    }
    const size_t n = std::strlen(s) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (!copy) return false;
    std::memcpy(copy, s, n);
    list[count++] = copy;
    return true;
}

void free_list(char**& list, uint64_t& count, uint64_t& capacity) {
    for (uint64_t i = 0; i < count; ++i) std::free(list[i]);
    std::free(list);
    list = nullptr;
    count = capacity = 0;
}

// Digest of the file a request names, read through the index in pieces so
// that large files need no buffer of their size. Statuses as the index's
// whole-file read gives them.
toskavel_status digest_file(const toskavel_vfs* index, const char* request, uint8_t digest[32]) {
    char host[1024];
    toskavel_status st = toskavel_vfs_resolve(index, request, host, sizeof host);
    if (st != TOSKAVEL_OK) return st;
    const int fd = open(host, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return TOSKAVEL_IO;
    constexpr size_t CHUNK = 1 << 20;
    auto* buf = static_cast<uint8_t*>(std::malloc(CHUNK));
    if (!buf) {
        close(fd);
        return TOSKAVEL_NO_MEMORY;
    }
    toskavel_sha256 ctx;
    toskavel_sha256_init(&ctx);
    st = TOSKAVEL_OK;
    for (;;) {
        const ssize_t n = read(fd, buf, CHUNK);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) st = TOSKAVEL_IO;
        if (n <= 0) break;
        toskavel_sha256_update(&ctx, buf, static_cast<size_t>(n));
    }
    std::free(buf);
    close(fd);
    if (st == TOSKAVEL_OK) toskavel_sha256_final(&ctx, digest);
    return st;
}

}  // namespace

toskavel_status toskavel_manifest_parse(const char* text, size_t length, toskavel_manifest* out,
                                        int32_t* error_line_out) {
    if (error_line_out) *error_line_out = 0;
    if (!out) return TOSKAVEL_INVALID;
    *out = toskavel_manifest{};
    if (!text) return TOSKAVEL_INVALID;
    const std::string_view all(text, length);
    toskavel_manifest m{};
    int32_t line_no = 0;
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        const bool last = end == std::string_view::npos;
        if (last) end = all.size();
        std::string_view line = all.substr(at, end - at);
        at = end + 1;
        if (line_no < INT32_MAX) ++line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (skip_ws(line, 0) == line.size() || line.front() == '#') continue;
        toskavel_manifest_entry e{};
        if (!parse_entry(line, e)) {
            toskavel_manifest_free(&m);
            if (error_line_out) *error_line_out = line_no;
            return TOSKAVEL_INVALID;
        }
        if (!push_entry(m, e)) {
            toskavel_manifest_free(&m);
            return TOSKAVEL_NO_MEMORY;
        }
    }
    *out = m;
    return TOSKAVEL_OK;
}

void toskavel_manifest_free(toskavel_manifest* manifest) {
    if (!manifest) return;
    std::free(manifest->entries);
    *manifest = toskavel_manifest{};
}

toskavel_status toskavel_manifest_check(const toskavel_manifest* manifest, const toskavel_vfs* index,
                                        toskavel_manifest_check_result* result_out) {
    if (!manifest || !index || !result_out) return TOSKAVEL_INVALID;
    toskavel_manifest_check_result& r = *result_out;
    r = toskavel_manifest_check_result{};
    for (uint64_t i = 0; i < manifest->count; ++i) {
        const toskavel_manifest_entry& e = manifest->entries[i];
        if (e.kind[0] == '\0') continue;
        uint8_t digest[32];
        const toskavel_status st = digest_file(index, e.path, digest);
        bool pushed = true;
        if (st == TOSKAVEL_NOT_FOUND) {
            // An optional file may be absent; that is what optional means.
            if (!e.optional) pushed = str_list_push(r.missing, r.missing_count, r.missing_capacity, e.path);
        } else if (st != TOSKAVEL_OK) {
            toskavel_manifest_check_result_free(&r);
            return st;
        } else if (!toskavel_sha256_equal_hex(digest, e.sha256)) {
            pushed = str_list_push(r.mismatch, r.mismatch_count, r.mismatch_capacity, e.path);
        }
        if (!pushed) {
            toskavel_manifest_check_result_free(&r);
            return TOSKAVEL_NO_MEMORY;
        }
    }
    return TOSKAVEL_OK;
}

void toskavel_manifest_check_result_free(toskavel_manifest_check_result* result) {
    if (!result) return;
    free_list(result->missing, result->missing_count, result->missing_capacity);
    free_list(result->mismatch, result->mismatch_count, result->mismatch_capacity);
}
