// Helpers shared by the SDL-free engine modules: a bounded text writer that
// never writes past its buffer and remembers when something did not fit,
// bounded copies, and the small text tests the line readers use.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace toskavel_engine_internal {

// Appends into buf[0..size); the text stays terminated while anything fits,
// and `overflow` is set once a piece did not fit whole (that piece and all
// later ones are dropped).
struct TextOut {
    char* buf;
    uint64_t size;
    uint64_t len = 0;
    bool overflow = false;

    TextOut(char* b, uint64_t s) : buf(b), size(s) {
        if (buf && size) buf[0] = '\0';
    }
    void put(std::string_view s) {
        if (overflow) return;
        if (!buf || size == 0 || s.size() >= size - len) {
            overflow = true;
            return;
        }
        std::memcpy(buf + len, s.data(), s.size());
        len += s.size();
        buf[len] = '\0';
    }
    void putc(char c) { put(std::string_view(&c, 1)); }
    void putf(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        char tmp[128];
        va_list ap;
        va_start(ap, fmt);
        int n = std::vsnprintf(tmp, sizeof tmp, fmt, ap);
        va_end(ap);
        if (n < 0 || static_cast<size_t>(n) >= sizeof tmp) {
            overflow = true;
            return;
        }
        put(std::string_view(tmp, static_cast<size_t>(n)));
    }
};

// Copies at most size - 1 bytes and clears the rest of the field, so a
// record holds no bytes of an earlier, longer value; nothing for size 0.
inline void copy_bounded(char* dst, uint64_t size, std::string_view src) {
    if (!dst || size == 0) return;
    uint64_t n = src.size() < size - 1 ? src.size() : size - 1;
    if (n) std::memcpy(dst, src.data(), n);
    std::memset(dst + n, 0, size - n);
}

inline bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

// Trailing tabs, line feeds, carriage returns and blanks removed.
inline std::string_view trim_right_view(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

inline std::string_view skip_blanks(std::string_view s) {
    while (!s.empty() && is_blank_or_tab(s.front())) s.remove_prefix(1);
    return s;
}

// The text a C reader would see: it ends at its first NUL.
inline std::string_view up_to_nul(const char* text, uint64_t length) {
    const void* nul = std::memchr(text, '\0', length);
    return std::string_view(text, nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : length);
}

// Splits at line feeds; `rest` is consumed line by line.
inline bool next_line(std::string_view& rest, std::string_view& line) {
    if (rest.empty()) return false;
    size_t nl = rest.find('\n');
    if (nl == std::string_view::npos) {
        line = rest;
        rest = {};
    } else {
        line = rest.substr(0, nl);
        rest.remove_prefix(nl + 1);
    }
    return true;
}

}  // namespace toskavel_engine_internal
