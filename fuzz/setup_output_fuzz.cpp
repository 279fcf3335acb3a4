// The setup wizard's reading of an install script's output: any bytes in any
// chunking give back exactly the input, in pieces of at most 511 bytes that
// end at a line end or at the piece limit, and log lines of at most 65
// characters with no line end left, echoed to the terminal with no byte it
// acts on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "setup/output_lines.h"
#include "setup/shown.h"

namespace {

// The length of the well-formed UTF-8 sequence at s[i] (2 to 4), else 0.
size_t sequence(const std::string& s, size_t i) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = at(0);
    const size_t len = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    if (len == 0 || s.size() - i < len) return 0;
    uint32_t cp = c & (len == 2 ? 0x1fu : len == 3 ? 0x0fu : 0x07u);
    for (size_t k = 1; k < len; ++k) {
        if ((at(k) & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (at(k) & 0x3fu);
    }
    const uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    return cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) ? 0 : len;
}

// No C0 control, DEL, C1 control written in UTF-8 (U+0080..U+009F) or byte
// 0x80..0x9f outside a character: what a terminal acts on.
bool terminal_safe(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t len = c >= 0x80 ? sequence(s, i) : 0;
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f)) return false;
        if (len == 2 && c == 0xc2 && static_cast<unsigned char>(s[i + 1]) <= 0x9f) return false;
        i += len > 0 ? len : 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the chunk size, as reads of a pipe would.
    const size_t chunk = data[0] % 64 + 1;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;
    std::string joined;
    bool ended = false;  // a piece came after the last one that may be short
    OutputLines lines([&](const std::string& piece) {
        if (ended || piece.empty() || piece.size() > OutputLines::kPiece) std::abort();
        if (piece.back() != '\n' && piece.size() != OutputLines::kPiece) ended = true;
        joined += piece;
        const std::string line = log_line_of(piece);
        if (line.size() > 65) std::abort();
        if (!line.empty() && (line.back() == '\n' || line.back() == '\r')) std::abort();
        if (!terminal_safe(shown_text(line))) std::abort();
    });
    for (size_t at = 0; at < n; at += chunk) lines.feed(text + at, n - at < chunk ? n - at : chunk);
    lines.finish();
    if (joined != std::string(text, n)) std::abort();
    return 0;
}
