#include "tools/manifest.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "lib/core/sha256.h"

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

// Where each text of an entry lies in the manifest text, and the byte just
// after it, which becomes its terminator once the line is parsed.
struct Spans {
    std::string_view path, kind, note;
};

constexpr const char* kKindWords[3] = {"base", "mod", "shim"};

// The note of a line: between the first '(' at or after from and the
// line's last character, which must be ')'. False when there is none or it
// is too long.
bool extract_parenthetical(std::string_view line, size_t from, std::string_view& note) {
    const size_t open = line.find('(', from);
    if (open == std::string_view::npos || line.back() != ')' || line.size() - 1 <= open) return false;
    note = line.substr(open + 1, line.size() - 2 - open);
    return note.size() <= TEXT_MAX;
}

// Fills e and sp from an entry line (not blank, not a comment); false when
// the line is malformed.
bool parse_entry(std::string_view line, toskavel_manifest_entry& e, Spans& sp) {
    line = trim_trailing_ws(line);
    // A NUL would cut the path short of what the line says.
    if (line.find('\0') != std::string_view::npos) return false;
    if (line.size() <= HEX_DIGITS) return false;
    for (size_t i = 0; i < HEX_DIGITS; ++i)
        if (!is_lower_hex(line[i])) return false;
    if (!is_blank(line[HEX_DIGITS])) return false;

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
        sp.path = line.substr(path_at, run - path_at);
        if (sp.path.size() > TEXT_MAX) return false;
        const size_t word_at = skip_ws(line, run);
        size_t word_end = word_at;
        while (word_end < line.size() && !is_blank(line[word_end])) ++word_end;
        std::string_view word = line.substr(word_at, word_end - word_at);
        if (!word.empty() && word.back() == '?') {
            e.optional = 1;
            word.remove_suffix(1);
        }
        bool known = false;
        for (const char* k : kKindWords)
            if (word == k) {
                e.kind = k;
                known = true;
            }
        if (!known) return false;
        if (word_end < line.size() && !extract_parenthetical(line, word_end, sp.note)) return false;
        return true;
    }
    // No run of blanks: a note-only entry, "digest path (note)".
    const size_t open = line.find('(', path_at);
    if (open == std::string_view::npos) return false;
    sp.path = trim_trailing_ws(line.substr(path_at, open - path_at));
    if (sp.path.empty() || sp.path.size() > TEXT_MAX) return false;
    return extract_parenthetical(line, open, sp.note);
}

// Ends each text of a parsed line in place. Every text is followed inside
// its line by a byte the parse has finished with (a blank, '(' or ')'), and
// the digest by its blank.
void terminate_texts(char* text, std::string_view line, toskavel_manifest_entry& e, const Spans& sp) {
    char* const base = text;
    const auto at = [base](std::string_view v) { return base + (v.data() - base); };
    char* digest = at(line);
    e.sha256 = digest;
    char* path = at(sp.path);
    e.path = path;
    char* note = sp.note.data() ? at(sp.note) : nullptr;
    e.note = note ? note : "";
    digest[HEX_DIGITS] = '\0';
    path[sp.path.size()] = '\0';
    if (note) note[sp.note.size()] = '\0';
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

// Files are read through the index in pieces, so that large files need no
// buffer of their size, and two files are hashed side by side, which the
// processor's SHA unit does nearly as fast as one. A piece is a whole number
// of SHA-256 blocks and small enough to stay in cache between read and hash.
// Each stream's piece is its own page-aligned block (reads into an aligned
// piece copy faster), kept below 128 KiB with room for the allocator's
// header and alignment: glibc maps larger blocks afresh, and so does the
// sanitizers' allocator for every check, which cost the fuzz target far
// more than the check.
constexpr size_t CHUNK = 120 << 10;

struct Stream {
    const char* request = nullptr;
    int fd = -1;
    toskavel_status status = TOSKAVEL_OK;
    toskavel_sha256 ctx{};
    uint8_t* buf = nullptr;
    size_t n = 0;
    uint8_t digest[32]{};
};

// Opens the file a request names, with the statuses of the index's
// whole-file read: 1 when no entry matches, 2 when it cannot be opened.
void open_stream(const toskavel_vfs* index, Stream& s) {
    // As long as the system accepts; a longer host path is refused (3).
    char host[PATH_MAX];
    s.status = toskavel_vfs_resolve(index, s.request, host, sizeof host);
    if (s.status != TOSKAVEL_OK) return;
    s.fd = open(host, O_RDONLY | O_CLOEXEC);
    if (s.fd < 0) {
        s.status = TOSKAVEL_IO;
        return;
    }
    toskavel_sha256_init(&s.ctx);
}

// Fills the buffer up to CHUNK bytes; fewer only at the end of the file.
void read_piece(Stream& s) {
    s.n = 0;
    while (s.n < CHUNK) {
        const ssize_t got = read(s.fd, s.buf + s.n, CHUNK - s.n);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) s.status = TOSKAVEL_IO;
        if (got <= 0) break;
        s.n += static_cast<size_t>(got);
    }
}

void finish(Stream& s) {
    if (s.status == TOSKAVEL_OK) toskavel_sha256_final(&s.ctx, s.digest);
    close(s.fd);
    s.fd = -1;
}

// Digests of up to two files (b.request may be null); each stream's status
// tells how its file fared.
void digest_files(const toskavel_vfs* index, Stream& a, Stream& b) {
    Stream* streams[2] = {&a, &b};
    int open_count = 0;
    for (Stream* s : streams) {
        if (!s->request) continue;
        open_stream(index, *s);
        if (s->fd >= 0) ++open_count;
    }
    while (open_count > 0) {
        for (Stream* s : streams)
            if (s->fd >= 0) read_piece(*s);
        size_t common = 0;
        if (a.fd >= 0 && b.fd >= 0 && a.status == TOSKAVEL_OK && b.status == TOSKAVEL_OK) {
            common = std::min(a.n, b.n) / 64 * 64;
            if (common > 0) toskavel_sha256_update2(&a.ctx, a.buf, &b.ctx, b.buf, common);
        }
        for (Stream* s : streams) {
            if (s->fd < 0) continue;
            if (s->status == TOSKAVEL_OK) toskavel_sha256_update(&s->ctx, s->buf + common, s->n - common);
            if (s->status != TOSKAVEL_OK || s->n < CHUNK) {
                finish(*s);
                --open_count;
            }
        }
    }
}

// Files an entry's finding in the result; false when a list cannot grow.
bool record_finding(const toskavel_manifest_entry& e, const Stream& s, toskavel_manifest_check_result& r) {
    if (s.status == TOSKAVEL_NOT_FOUND) {
        // An optional file may be absent; that is what optional means.
        if (e.optional) return true;
        return str_list_push(r.missing, r.missing_count, r.missing_capacity, e.path);
    }
    if (!toskavel_sha256_equal_hex(s.digest, e.sha256))
        return str_list_push(r.mismatch, r.mismatch_count, r.mismatch_capacity, e.path);
    return true;
}

}  // namespace

toskavel_status toskavel_manifest_parse(const char* text, size_t length, toskavel_manifest* out,
                                        int32_t* error_line_out) {
    if (error_line_out) *error_line_out = 0;
    if (!out) return TOSKAVEL_INVALID;
    *out = toskavel_manifest{};
    if (!text || length == SIZE_MAX) return TOSKAVEL_INVALID;
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) return TOSKAVEL_NO_MEMORY;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return toskavel_manifest_parse_owned(copy, length, out, error_line_out);
}

toskavel_status toskavel_manifest_parse_owned(char* text, size_t length, toskavel_manifest* out,
                                              int32_t* error_line_out) {
    if (error_line_out) *error_line_out = 0;
    if (!out) {
        std::free(text);
        return TOSKAVEL_INVALID;
    }
    *out = toskavel_manifest{};
    if (!text) return TOSKAVEL_INVALID;
    const std::string_view all(text, length);
    toskavel_manifest m{};
    m.text = text;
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
        toskavel_manifest_entry e{nullptr, nullptr, "", "", 0};
        Spans sp{};
        if (!parse_entry(line, e, sp)) {
            toskavel_manifest_free(&m);
            if (error_line_out) *error_line_out = line_no;
            return TOSKAVEL_INVALID;
        }
        // The text of this line is not looked at again, so it can be cut.
        terminate_texts(text, trim_trailing_ws(line), e, sp);
        if (!push_entry(m, e)) {
            toskavel_manifest_free(&m);
            return TOSKAVEL_NO_MEMORY;
        }
    }
    if (m.count == 0) {
        // Nothing points into the text: an empty manifest owns nothing.
        std::free(m.text);
        m.text = nullptr;
    }
    // Give back what the doubling left unused.
    if (m.capacity > m.count && m.count > 0) {
        if (auto* fit = static_cast<toskavel_manifest_entry*>(std::realloc(m.entries, m.count * sizeof *m.entries))) {
            m.entries = fit;
            m.capacity = m.count;
        }
    }
    *out = m;
    return TOSKAVEL_OK;
}

void toskavel_manifest_free(toskavel_manifest* manifest) {
    if (!manifest) return;
    std::free(manifest->entries);
    std::free(manifest->text);
    *manifest = toskavel_manifest{};
}

toskavel_status toskavel_manifest_check(const toskavel_manifest* manifest, const toskavel_vfs* index,
                                        toskavel_manifest_check_result* result_out) {
    if (!manifest || !index || !result_out) return TOSKAVEL_INVALID;
    toskavel_manifest_check_result& r = *result_out;
    r = toskavel_manifest_check_result{};
    uint8_t* const buffers[2] = {static_cast<uint8_t*>(std::aligned_alloc(4096, CHUNK)),
                                 static_cast<uint8_t*>(std::aligned_alloc(4096, CHUNK))};
    if (!buffers[0] || !buffers[1]) {
        std::free(buffers[0]);
        std::free(buffers[1]);
        return TOSKAVEL_NO_MEMORY;
    }
    toskavel_status status = TOSKAVEL_OK;
    uint64_t i = 0;
    while (status == TOSKAVEL_OK) {
        // The next two entries that have a kind; note-only entries are never read.
        const toskavel_manifest_entry* pair[2] = {nullptr, nullptr};
        for (int k = 0; k < 2; ++k) {
            while (i < manifest->count && manifest->entries[i].kind[0] == '\0') ++i;
            if (i < manifest->count) pair[k] = &manifest->entries[i++];
        }
        if (!pair[0]) break;
        Stream a, b;
        a.request = pair[0]->path;
        a.buf = buffers[0];
        b.request = pair[1] ? pair[1]->path : nullptr;
        b.buf = buffers[1];
        digest_files(index, a, b);
        // Findings in manifest order; the first hard read error ends the check.
        for (int k = 0; k < 2 && pair[k] && status == TOSKAVEL_OK; ++k) {
            const Stream& s = k == 0 ? a : b;
            if (s.status != TOSKAVEL_OK && s.status != TOSKAVEL_NOT_FOUND)
                status = s.status;
            else if (!record_finding(*pair[k], s, r))
                status = TOSKAVEL_NO_MEMORY;
        }
    }
    std::free(buffers[0]);
    std::free(buffers[1]);
    if (status != TOSKAVEL_OK) toskavel_manifest_check_result_free(&r);
    return status;
}

void toskavel_manifest_check_result_free(toskavel_manifest_check_result* result) {
    if (!result) return;
    free_list(result->missing, result->missing_count, result->missing_capacity);
    free_list(result->mismatch, result->mismatch_count, result->mismatch_capacity);
}
