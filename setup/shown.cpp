/*
 * Rewrites outside text for the terminal one byte at a time. ASCII bytes go through append_ascii,
 * a byte from 0x80 up is checked with utf8_length, and only a complete, well-formed sequence is
 * copied whole.
 */
#include "setup/shown.h"

namespace {

// The length of the well-formed UTF-8 sequence at text[at] (2 to 4), or 0
// when none starts there: no overlong forms, surrogates or code points past
// U+10FFFF.
size_t utf8_length(std::string_view text, size_t at) {
    // Offsets are relative to at. Only byte(0) is read before the length check at the end of the
    // function.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // After 0xe0 the second byte must be at least 0xa0 (e0 80 80 is overlong). After 0xed it
        // must be at most 0x9f, which keeps surrogates out. 0xf0 and 0xf4 bound the four-byte
        // forms in the same way.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // The size test comes first so that no byte past the end is read: a text ending in e2 82 has 2
    // bytes left of the 3 needed and gives 0.
    if (text.size() - at < length || byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
    return length;
}

void append_hex(std::string& out, unsigned char b) {
    static const char kHex[] = "0123456789abcdef";
    out += '\\';
    out += 'x';
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

void append_ascii(std::string& out, unsigned char b) {
    if (b == '\n')
        out += "\\n";
    else if (b == '\r')
        out += "\\r";
    else if (b == '\t')
        out += "\\t";
    else if (b < 32 || b == 127)
        append_hex(out, b);
    else
        out += static_cast<char>(b);
}

}  // namespace

std::string shown_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const auto b = static_cast<unsigned char>(text[at]);
        const size_t length = b >= 0x80 ? utf8_length(text, at) : 0;
        if (b < 0x80) {
            append_ascii(out, b);
        } else if (length == 0) {
            // A stray byte up to 0x9f is escaped. A stray byte from 0xa0 is copied as it is.
            if (b <= 0x9f)
                append_hex(out, b);
            else
                out += static_cast<char>(b);
        } else if (b == 0xc2 && static_cast<unsigned char>(text[at + 1]) <= 0x9f) {
            append_hex(out, b);
            append_hex(out, static_cast<unsigned char>(text[at + 1]));
        } else {
            out.append(text.substr(at, length));
        }
        // Moves past the whole sequence, or a single byte when no sequence was found.
        at += length > 0 ? length : 1;
    }
    return out;
}
