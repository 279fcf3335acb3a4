// The wizard's own escaping of outside text in its messages, by a table
// written by hand and against Python's UTF-8 decoder and Unicode control
// category (tests/support/escape_model.py).
#include "setup/shown.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/setup/support.h"

namespace {

using namespace setup_test;

TEST(ShownText, ControlsAreWrittenAsEscapes) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"/home/ann/.local/bin", "/home/ann/.local/bin"},
        {"", ""},
        {"a\x1b[31m\nb\rc\td\x7f", "a\\x1b[31m\\nb\\rc\\td\\x7f"},
        {std::string("nul\0", 4), "nul\\x00"},
        {"\xc2\x9b"
         "31m\xc2\x85",
         "\\xc2\\x9b"
         "31m\\xc2\\x85"},
        {"\x9b"
         "31m\x80",
         "\\x9b"
         "31m\\x80"},
        {"caf\xc3\xa9 \xe2\x82\xac \xc2\xa0 \\x1b", "caf\xc3\xa9 \xe2\x82\xac \xc2\xa0 \\x1b"},
        {"\xff\xc2", "\xff\xc2"},
        {"\xe0\x82\x9b", "\xe0\\x82\\x9b"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown_text(c.text), c.shown) << c.shown;
}

std::string to_hex(const std::string& bytes) {
    std::string hex;
    char two[3];
    for (const char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
        hex += two;
    }
    return hex;
}

std::string from_hex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST(ShownText, AgreesWithPython) {
    std::vector<std::string> texts;
    for (int b = 0; b < 256; ++b) texts.push_back(std::string(1, static_cast<char>(b)));
    for (int lead = 0x80; lead < 256; ++lead)
        for (int b = 0; b < 256; ++b) texts.push_back({static_cast<char>(lead), static_cast<char>(b)});
    const unsigned char alphabet[] = {'a',  '\n', 0x1b, 0x7f, 0x80, 0x85, 0x8f, 0x90, 0x9b, 0x9f, 0xa0, 0xa9,
                                      0xbf, 0xc0, 0xc2, 0xc3, 0xe0, 0xe2, 0xed, 0xf0, 0xf4, 0xf5, 0xff};
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::string text(1 + random() % 12, ' ');
        for (char& c : text) c = static_cast<char>(alphabet[random() % sizeof alphabet]);
        texts.push_back(text);
    }
    TempDir dir;
    std::string input;
    for (const std::string& t : texts) input += to_hex(t) + "\n";
    write_file(dir / "texts.hex", input);
    const std::string command =
        std::string("/usr/bin/python3 '") + SETUP_TEST_ESCAPE_MODEL + "' '" + (dir / "texts.hex").string() + "'";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ASSERT_EQ(pclose(p), 0);
    std::istringstream lines(out);
    size_t i = 0, wrong = 0;
    for (std::string line; std::getline(lines, line); ++i) {
        ASSERT_LT(i, texts.size());
        const std::string expect = from_hex(line), got = shown_text(texts[i]);
        if (got != expect && ++wrong <= 10) ADD_FAILURE() << "'" << expect << "' shown as '" << got << "'";
    }
    EXPECT_EQ(i, texts.size());
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
