/*
 * Parses a line-based rules text of bracketed section headers and key = value lines into a
 * toskavel_rul of sections holding typed entries, and looks values up again. toskavel_rul_parse
 * splits the text into lines and hands each to parse_line, which appends through a Builder. The
 * Builder owns all arrays until finish hands them to the caller, and its destructor frees whatever
 * is left, so every early return releases the partial document. Values are typed in a fixed order:
 * On/Off, dice, pair, integer, then word. The first bad line stops parsing, and its number is
 * reported.
 */
#include "lib/formats/rul.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "lib/core/text.h"

namespace {

// Section and entry arrays start with 16 slots and double when full.
constexpr size_t kInitialCapacity = 16;
constexpr size_t kMaxName = 31;
constexpr size_t kMaxKey = 63;
constexpr size_t kMaxWord = 63;

// Only spaces and tabs count as blanks; the caller strips a trailing '\r' before trimming.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string_view trim_ws(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Reads a run of decimal digits at s[pos]. A run that would pass the largest
// signed 64-bit value is no number at all. Advances pos past the run only
// when it gives a number.
bool parse_digits(std::string_view s, size_t& pos, int64_t& value) {
    size_t p = pos;
    int64_t v = 0;
    if (p >= s.size() || !is_digit(s[p])) return false;
    while (p < s.size() && is_digit(s[p])) {
        int64_t d = s[p] - '0';
        // Tests for overflow before the multiply. Example: v = 922337203685477580 followed by 8
        // fails, since v > (INT64_MAX - 8) / 10 = 922337203685477579, and pos stays where it was.
        // A following 7 passes and gives INT64_MAX.
        if (v > (INT64_MAX - d) / 10) return false;
        v = v * 10 + d;
        ++p;
    }
    pos = p;
    value = v;
    return true;
}

// An optional '-' and digits.
bool parse_signed(std::string_view s, size_t& pos, int64_t& value) {
    size_t p = pos;
    bool negative = false;
    // A lone '-' is no number. Digits stop at INT64_MAX, so -9223372036854775808 is refused and
    // the negation never overflows.
    if (p < s.size() && s[p] == '-') {
        negative = true;
        ++p;
    }
    int64_t v = 0;
    if (!parse_digits(s, p, v)) return false;
    pos = p;
    value = negative ? -v : v;
    return true;
}

bool type_value(std::string_view v, toskavel_rul_value& out) {
    // Forms are tried in order, and the first that takes the whole value wins. Each try uses its
    // own position, so a failed try leaves nothing behind.
    out = {};
    // Only these exact spellings are switches; "on" or "OFF" fall through to the word form.
    if (v == "On" || v == "Off") {
        out.type = TOSKAVEL_RUL_ON_OFF;
        out.num.a = v == "On" ? 1 : 0;
        return true;
    }
    {
        size_t p = 0;
        int64_t count = 0, sides = 0, mod = 0;
        // Dice is a count, 'd', the sides, then an optional sign and modifier. Example: 2d6+1
        // gives {2, 6, 1} and 3d8-2 gives {3, 8, -2}. Neither 2d6+ nor d6 matches any form, so
        // such a line is bad.
        if (parse_digits(v, p, count) && p < v.size() && v[p] == 'd' && parse_digits(v, ++p, sides)) {
            bool ok = p == v.size();
            if (!ok && (v[p] == '+' || v[p] == '-')) {
                bool minus = v[p] == '-';
                ++p;
                if (parse_digits(v, p, mod) && p == v.size()) {
                    ok = true;
                    if (minus) mod = -mod;
                }
            }
            if (ok) {
                out.type = TOSKAVEL_RUL_DICE;
                out.num = {count, sides, mod};
                return true;
            }
        }
    }
    {
        size_t p = 0;
        int64_t a = 0, b = 0;
        // A pair is two signed numbers around a comma with nothing else: 5,-3 gives {5, -3, 0}. 5,
        // 3 is refused because of the blank after the comma.
        if (parse_signed(v, p, a) && p < v.size() && v[p] == ',' && parse_signed(v, ++p, b) && p == v.size()) {
            out.type = TOSKAVEL_RUL_PAIR;
            out.num = {a, b, 0};
            return true;
        }
    }
    {
        size_t p = 0;
        int64_t a = 0;
        if (parse_signed(v, p, a) && p == v.size()) {
            out.type = TOSKAVEL_RUL_INTEGER;
            out.num.a = a;
            return true;
        }
    }
    // What is left must be 1 to 63 letters; a digit, a sign or an inner blank makes the value bad.
    if (v.empty() || v.size() > kMaxWord) return false;
    for (char c : v)
        if (!is_letter(c)) return false;
    out = {};
    out.type = TOSKAVEL_RUL_WORD;
    std::memcpy(out.word, v.data(), v.size());
    out.word[v.size()] = '\0';
    return true;
}

// A key starts with a letter and holds only letters and digits, at most 63 of them.
bool valid_key(std::string_view k) {
    if (k.empty() || k.size() > kMaxKey || !is_letter(k.front())) return false;
    for (char c : k)
        if (!is_letter(c) && !is_digit(c)) return false;
    return true;
}

// Names hold upper-case letters only, so [Units] and [UNIT2] are refused.
bool valid_section_name(std::string_view n) {
    if (n.empty() || n.size() > kMaxName) return false;
    for (char c : n)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

// Growth state of a document under construction; the capacities of the
// section array and of every entry array.
struct Builder {
    toskavel_rul doc{};
    size_t section_cap = 0;
    size_t* entry_caps = nullptr;  // parallel to doc.sections

    // On success finish leaves doc empty, so only entry_caps is released here.
    ~Builder() {
        toskavel_rul_free(&doc);
        std::free(entry_caps);
    }

    bool add_section(std::string_view name) {
        if (doc.count == section_cap) {
            size_t cap = section_cap == 0 ? kInitialCapacity : section_cap * 2;
            // Refuses a capacity whose byte size would overflow size_t.
            if (cap > SIZE_MAX / sizeof(toskavel_rul_section)) return false;
            auto* s =
                static_cast<toskavel_rul_section*>(std::realloc(doc.sections, cap * sizeof(toskavel_rul_section)));
            if (!s) return false;
            doc.sections = s;
            // If this second realloc fails, doc.sections already points at the grown block, so the
            // destructor still frees the right memory.
            auto* c = static_cast<size_t*>(std::realloc(entry_caps, cap * sizeof(size_t)));
            if (!c) return false;
            entry_caps = c;
            section_cap = cap;
        }
        toskavel_rul_section& s = doc.sections[doc.count];
        // The clear leaves zero bytes after the copied name, which valid_section_name keeps to 31
        // characters.
        s = {};
        std::memcpy(s.name, name.data(), name.size());
        entry_caps[doc.count] = 0;
        ++doc.count;
        return true;
    }

    bool add_entry(std::string_view key, const toskavel_rul_value& value) {
        // Entries always go to the most recent section. parse_line refuses key lines before any
        // section, so doc.count is at least 1 here.
        toskavel_rul_section& s = doc.sections[doc.count - 1];
        size_t& cap = entry_caps[doc.count - 1];
        if (s.count == cap) {
            size_t n = cap == 0 ? kInitialCapacity : cap * 2;
            if (n > SIZE_MAX / sizeof(toskavel_rul_entry)) return false;
            auto* e = static_cast<toskavel_rul_entry*>(std::realloc(s.entries, n * sizeof(toskavel_rul_entry)));
            if (!e) return false;
            s.entries = e;
            cap = n;
        }
        toskavel_rul_entry& e = s.entries[s.count];
        std::memset(&e, 0, sizeof e);
        std::memcpy(e.key, key.data(), key.size());
        e.value = value;
        ++s.count;
        return true;
    }

    // Hands the document over with an exactly sized section array.
    bool finish(toskavel_rul* out) {
        // Only the section array is trimmed; entry arrays keep their doubled capacity. If malloc
        // fails, the builder keeps the document and frees it, and out keeps the empty value
        // toskavel_rul_parse gave it.
        if (doc.count > 0) {
            auto* s = static_cast<toskavel_rul_section*>(std::malloc(doc.count * sizeof(toskavel_rul_section)));
            if (!s) return false;
            std::memcpy(s, doc.sections, doc.count * sizeof(toskavel_rul_section));
            std::free(doc.sections);
            doc.sections = s;
        } else {
            std::free(doc.sections);
            doc.sections = nullptr;
        }
        *out = doc;
        // Emptying doc passes ownership to out, so the destructor does not free arrays the caller
        // now holds.
        doc = {};
        return true;
    }
};

enum class LineResult { ok, bad, no_memory };

LineResult parse_line(Builder& b, std::string_view line) {
    line = trim_ws(line);
    if (line.empty()) return LineResult::ok;
    // Only whole-line comments exist: a = 5 // x leaves "5 // x" as the value, which no form
    // accepts.
    if (line.size() >= 2 && line[0] == '/' && line[1] == '/') return LineResult::ok;
    if (line[0] == '[') {
        // "[]" passes here, but its empty name is refused below.
        if (line.size() < 2 || line.back() != ']') return LineResult::bad;
        std::string_view name = line.substr(1, line.size() - 2);
        if (!valid_section_name(name)) return LineResult::bad;
        return b.add_section(name) ? LineResult::ok : LineResult::no_memory;
    }
    // Key lines before the first section header are bad.
    if (b.doc.count == 0) return LineResult::bad;
    // Splits at the first '=': a = b = c leaves "b = c" as the value, which no form accepts.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return LineResult::bad;
    std::string_view key = trim_ws(line.substr(0, eq));
    std::string_view value = trim_ws(line.substr(eq + 1));
    if (!valid_key(key) || value.empty()) return LineResult::bad;
    toskavel_rul_value v{};
    if (!type_value(value, v)) return LineResult::bad;
    return b.add_entry(key, v) ? LineResult::ok : LineResult::no_memory;
}

}  // namespace

toskavel_status toskavel_rul_parse(const char* text, size_t length, toskavel_rul* out, int32_t* error_line) {
    // Outputs are cleared before the argument checks, so every failure leaves out empty, and
    // error_line stays 0 unless a line was bad.
    if (error_line) *error_line = 0;
    if (out) *out = {};
    if (!text || !out) return TOSKAVEL_INVALID;

    Builder b;
    std::string_view all(text, length);
    size_t pos = 0;
    uint64_t line_no = 0;
    while (pos < all.size()) {
        ++line_no;
        // A line ends at '\n', with an optional '\r' before it. A final newline ends the loop
        // without adding an empty line, and a last line without one is still read.
        size_t nl = all.find('\n', pos);
        size_t end = nl == std::string_view::npos ? all.size() : nl;
        std::string_view line = all.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = nl == std::string_view::npos ? all.size() : nl + 1;

        LineResult r = parse_line(b, line);
        // A memory failure reports no line number; on both early returns the Builder frees the
        // partial document.
        if (r == LineResult::no_memory) return TOSKAVEL_NO_MEMORY;
        if (r == LineResult::bad) {
            // A text of more than two thousand million lines reports the
            // largest number the caller can hold rather than a wrapped one.
            if (error_line) *error_line = line_no > INT32_MAX ? INT32_MAX : static_cast<int32_t>(line_no);
            return TOSKAVEL_INVALID;
        }
    }
    return b.finish(out) ? TOSKAVEL_OK : TOSKAVEL_NO_MEMORY;
}

void toskavel_rul_free(toskavel_rul* rul) {
    if (!rul) return;
    // The record is reset to empty afterwards, so a second call frees nothing.
    for (size_t i = 0; i < rul->count; ++i) std::free(rul->sections[i].entries);
    std::free(rul->sections);
    *rul = {};
}

const toskavel_rul_value* toskavel_rul_lookup(const toskavel_rul* rul, const char* section, const char* key) {
    if (!rul || !section || !key) return nullptr;
    // The first match wins. Sections are scanned in file order, and a repeated section name is
    // searched again in each later copy, so a duplicate key resolves to its earliest entry.
    for (size_t i = 0; i < rul->count; ++i) {
        const toskavel_rul_section& s = rul->sections[i];
        if (!toskavel_text::equal_fold(s.name, section)) continue;
        for (size_t j = 0; j < s.count; ++j)
            if (toskavel_text::equal_fold(s.entries[j].key, key)) return &s.entries[j].value;
    }
    return nullptr;
}
