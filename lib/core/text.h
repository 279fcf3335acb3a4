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

namespace detail {

// The length of the well-formed UTF-8 sequence that starts name[at] (2 to
// 4), or 0 when the byte there starts none: no overlong forms, no
// surrogates, nothing above U+10FFFF.
inline size_t utf8_length(std::string_view name, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(name[at + i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (name.size() - at < length || byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
    return length;
}

inline void append_hex(std::string& shown, unsigned char b) {
    static const char kHex[] = "0123456789abcdef";
    const char hex[4] = {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
    shown.append(hex, sizeof hex);
}

// One byte below 128.
inline void append_ascii(std::string& shown, unsigned char b) {
    if (b >= 32 && b != 127)
        shown += static_cast<char>(b);
    else if (b == '\n')
        shown += "\\n";
    else if (b == '\r')
        shown += "\\r";
    else if (b == '\t')
        shown += "\\t";
    else
        append_hex(shown, b);
}

// The bytes from name[at] up to the next character; the number of bytes taken.
inline size_t append_high(std::string& shown, std::string_view name, size_t at) {
    const auto b = static_cast<unsigned char>(name[at]);
    const size_t length = utf8_length(name, at);
    if (length == 0) {
        if (b <= 0x9f)
            append_hex(shown, b);
        else
            shown += name[at];
        return 1;
    }
    const auto second = static_cast<unsigned char>(name[at + 1]);
    if (b == 0xc2 && second <= 0x9f) {
        append_hex(shown, b);
        append_hex(shown, second);
    } else {
        shown.append(name.substr(at, length));
    }
    return length;
}

}  // namespace detail

// A name (a path, an argument, a name read from a file) as a message or a
// report shows it. The bytes a terminal acts on are written as C escapes, so
// that a name can neither recolour the terminal nor start a line that looks
// like the program's own: "\n", "\r", "\t", and "\xHH" (two lower-case hex
// digits) for every other byte below 32 and for 127 (ESC is "\x1b"). The C1
// controls act too, in either of their forms: the UTF-8 characters U+0080 to
// U+009F (c2 80 to c2 9f, CSI among them) are written as the escapes of both
// their bytes ("\xc2\x9b"), and a byte from 0x80 to 0x9f that is no part of
// well-formed UTF-8 as its own escape ("\x9b"). Every other byte stays as it
// is: printable ASCII, the backslash itself, every other UTF-8 character (so
// that names stay readable: the continuation bytes of "\xe2\x82\xac" are
// kept), and the stray bytes from 0xa0 up. Allocates like any string.
inline std::string escaped(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        const auto b = static_cast<unsigned char>(name[at]);
        if (b >= 0x80) {
            at += detail::append_high(shown, name, at);
        } else {
            detail::append_ascii(shown, b);
            ++at;
        }
    }
    return shown;
}

}  // namespace toskavel_text
