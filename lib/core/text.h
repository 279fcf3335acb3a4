// Text helpers shared by every layer: bounded copies into fixed character
// fields and ASCII case folding. Not part of the library's interface.
#pragma once

#include <cstddef>
#include <cstring>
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

}  // namespace toskavel_text
