// Text helpers shared by every layer: bounded copies into fixed character
// fields, ASCII case folding, and names as messages show them. Not part of
// the library's interface.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace toskavel_text {

inline char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal but for ASCII letter case.
inline bool equal_fold(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// The first n characters equal but for ASCII letter case.
inline bool equal_fold_n(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// Copies text that ends at its first NUL or after width bytes (a fixed
// field or a view), cut to dst_size - 1 characters. The destination is always
// terminated and zeroed past the text; a null source copies as empty. The
// length copied.
inline size_t copy(char* dst, size_t dst_size, const char* src, size_t width) {
    if (!dst || dst_size == 0) return 0;
    size_t n = 0;
    if (src)
        while (n < width && n + 1 < dst_size && src[n] != '\0') {
            dst[n] = src[n];
            ++n;
        }
    std::memset(dst + n, 0, dst_size - n);
    return n;
}

inline size_t copy(char* dst, size_t dst_size, const unsigned char* src, size_t width) {
    return copy(dst, dst_size, reinterpret_cast<const char*>(src), width);
}

inline size_t copy(char* dst, size_t dst_size, std::string_view src) {
    return copy(dst, dst_size, src.data(), src.size());
}

// A whole C string into an array field.
template <size_t N>
size_t copy(char (&dst)[N], const char* src) {
    return copy(dst, N, src, N);
}

// A name (a path, an argument, a name read from a file) as a message or a
// report shows it. The bytes a terminal acts on are written as C escapes, so
// that a name can neither recolour the terminal nor start a line that looks
// like the program's own: "\n", "\r", "\t", and "\xHH" (two lower-case hex
// digits) for every other byte below 32 and for 127 (ESC is "\x1b"). Every
// other byte stays as it is: printable ASCII, the backslash itself, and the
// bytes from 128 up, so UTF-8 names stay readable. Allocates like any string.
inline std::string escaped(std::string_view name) {
    static const char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(name.size());
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b != 127) {
            shown += c;
        } else if (b == '\n') {
            shown += "\\n";
        } else if (b == '\r') {
            shown += "\\r";
        } else if (b == '\t') {
            shown += "\\t";
        } else {
            const char hex[4] = {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
            shown.append(hex, sizeof hex);
        }
    }
    return shown;
}

}  // namespace toskavel_text
