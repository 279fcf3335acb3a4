// Names as messages show them: the bytes a terminal acts on escaped, every
// other byte kept.
#include "lib/core/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(TextEscaped, ControlBytesAreWrittenAsEscapes) {
    const struct {
        std::string name, shown;
    } cases[] = {
        {"plain/Name.DAT", "plain/Name.DAT"},
        {"", ""},
        {"red\x1b[31mtext", "red\\x1b[31mtext"},
        {"one\ntoskavel: forged", "one\\ntoskavel: forged"},
        {"cr\rtab\t", "cr\\rtab\\t"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"\x01\x07\x08\x0b\x0c\x1f", "\\x01\\x07\\x08\\x0b\\x0c\\x1f"},
        {"del\x7f", "del\\x7f"},
        // Kept: printable ASCII with the backslash, and every byte from 128
        // up (UTF-8 names, and bytes that are not UTF-8 at all).
        {" ~\\x1b", " ~\\x1b"},
        {"K\xc3\xb6nig \xe2\x9c\x93", "K\xc3\xb6nig \xe2\x9c\x93"},
        {"\x80\x9b\xff", "\x80\x9b\xff"},
    };
    for (const auto& c : cases) EXPECT_EQ(toskavel_text::escaped(c.name), c.shown) << c.shown;
}

// Every byte, against a model written from the rule.
TEST(TextEscaped, EveryByte) {
    for (int b = 0; b < 256; ++b) {
        std::string expect;
        if (b == '\n')
            expect = "\\n";
        else if (b == '\r')
            expect = "\\r";
        else if (b == '\t')
            expect = "\\t";
        else if (b < 32 || b == 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            expect = hex;
        } else {
            expect = std::string(1, static_cast<char>(b));
        }
        EXPECT_EQ(toskavel_text::escaped(std::string(1, static_cast<char>(b))), expect) << b;
    }
}

}  // namespace
