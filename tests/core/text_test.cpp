// Names as messages show them: the bytes a terminal acts on escaped, every
// other byte kept.
#include "lib/core/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/escape_model.h"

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
        {" ~\\x1b", " ~\\x1b"},
        // The C1 controls as UTF-8 characters: CSI (U+009B) starts a colour
        // as ESC [ does, U+0085 is a line break, U+009D starts a title.
        {"\xc2\x9b"
         "31mred",
         "\\xc2\\x9b"
         "31mred"},
        {"a\xc2\x85"
         "b\xc2\x80\xc2\x9f",
         "a\\xc2\\x85"
         "b\\xc2\\x80\\xc2\\x9f"},
        {"\xc2\x9d"
         "0;t\xc2\x9c",
         "\\xc2\\x9d"
         "0;t\\xc2\\x9c"},
        // ... and as lone bytes, which a terminal not reading UTF-8 acts on.
        {"\x9b"
         "31m\x85\x80\x9f",
         "\\x9b"
         "31m\\x85\\x80\\x9f"},
        // Kept: UTF-8 characters, the bytes 0x80..0x9f inside them too.
        {"K\xc3\xb6nig \xe2\x9c\x93", "K\xc3\xb6nig \xe2\x9c\x93"},
        {"caf\xc3\xa9 \xe2\x82\xac \xc3\x80 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xc3\x80 \xf0\x9f\x98\x80"},
        {"\xc2\xa0\xc2\xbf", "\xc2\xa0\xc2\xbf"},  // U+00A0, U+00BF: past the controls
        // Kept: stray bytes from 0xa0 up; a stray lead leaves the next byte alone.
        {"\xff\xa0\xc2", "\xff\xa0\xc2"},
        {"\x80\x9b\xff", "\\x80\\x9b\xff"},
        {"\xc3\x1b", "\xc3\\x1b"},
        // Not well-formed, so no character: overlong, surrogate, past U+10FFFF,
        // cut short.
        {"\xc1\x9b", "\xc1\\x9b"},
        {"\xe0\x82\x9b", "\xe0\\x82\\x9b"},
        {"\xed\xa0\x80", "\xed\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\xf4\\x90\\x80\\x80"},
        {"\xe2\x82", "\xe2\\x82"},
    };
    for (const auto& c : cases) EXPECT_EQ(toskavel_text::escaped(c.name), c.shown) << c.shown;
}

// Against Python's own UTF-8 decoder and Unicode control category: every
// byte, every byte from 128 up followed by every byte, the sequences at the
// edges of the well-formed ranges, and random mixes of the bytes that matter.
TEST(TextEscaped, AgreesWithPythonOnEveryShortName) {
    std::vector<std::string> names;
    for (int b = 0; b < 256; ++b) names.push_back(std::string(1, static_cast<char>(b)));
    for (int lead = 0x80; lead < 256; ++lead)
        for (int b = 0; b < 256; ++b) names.push_back({static_cast<char>(lead), static_cast<char>(b)});
    const unsigned char edges[] = {0x1b, 0x41, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0};
    for (int lead = 0xe0; lead <= 0xf4; ++lead)
        for (const unsigned char second : edges)
            for (const unsigned char third : edges) {
                const std::string name{static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third)};
                names.push_back(name);
                names.push_back(name + "\x80");
                names.push_back(name + "\x9b");
            }
    const unsigned char alphabet[] = {'a',  '\\', '\n', 0x1b, 0x7f, 0x80, 0x85, 0x9b, 0x9f, 0xa0, 0xa9,
                                      0xbf, 0xc2, 0xc3, 0xdf, 0xe0, 0xe2, 0xed, 0xf0, 0xf4, 0xf5, 0xff};
    std::mt19937 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        std::string name(1 + random() % 12, ' ');
        for (char& c : name) c = static_cast<char>(alphabet[random() % sizeof alphabet]);
        names.push_back(name);
    }
    const std::vector<std::string> shown = toskavel_test::escaped_by_python(names);
    size_t wrong = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string got = toskavel_text::escaped(names[i]);
        if (got == shown[i]) continue;
        if (++wrong <= 10) ADD_FAILURE() << "'" << shown[i] << "' shown as '" << got << "'";
    }
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
