/*
 * Tests the line-based rule text parser, which turns a byte range into sections of key/value
 * entries. Each value is typed by its form as dice, pair, integer, on/off or word. On failure,
 * parsing returns status 3 with the 1-based number of the first bad line, and the document is left
 * empty. The parse helper bundles status, line and document, so table tests can check all three.
 * Successful documents are released with toskavel_rul_free, and toskavel_rul_lookup finds values
 * by section and key regardless of letter case.
 */
#include "lib/formats/rul.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Parsed {
    toskavel_status status;
    int32_t line;
    toskavel_rul doc;
};

Parsed parse(const std::string& text) {
    // Zero-initialized, so a failed parse can be checked for count 0 and null sections.
    Parsed p{};
    // line receives 0 on success and the failing line number on error.
    p.status = toskavel_rul_parse(text.data(), text.size(), &p.doc, &p.line);
    return p;
}

// One value typed under a [HEROES] header on line 2.
struct ValueCase {
    const char* value;
    toskavel_status status;
    // A TOSKAVEL_RUL_* value type, checked only when status is 0.
    uint32_t type;
    // Dice give count, sides and modifier; a pair gives its two numbers in a and b; an integer
    // goes in a; On is 1 and Off is 0 in a.
    int64_t a, b, c;
    // Set only for word values; the numbers are then not checked.
    const char* word;
};

// Dice need a lowercase d, a leading count and an optional signed modifier. Pairs allow no space
// and no '+'. Integers may be negative and have leading zeros but take no '+'. Both
// ±9223372036854775808 are refused. Only exact "On"/"Off" are on/off; other letter runs are words,
// and surrounding blanks are trimmed.
TEST(Rul, ValuesAreTypedByTheirForm) {
    const ValueCase cases[] = {
        {"2d6+1", 0, TOSKAVEL_RUL_DICE, 2, 6, 1, nullptr},
        {"1d6-2", 0, TOSKAVEL_RUL_DICE, 1, 6, -2, nullptr},
        {"3d6", 0, TOSKAVEL_RUL_DICE, 3, 6, 0, nullptr},
        {"3d6+", 3, 0, 0, 0, 0, nullptr},
        {"3d6x", 3, 0, 0, 0, 0, nullptr},
        {"3D6", 3, 0, 0, 0, 0, nullptr},
        {"d6", 3, 0, 0, 0, 0, nullptr},
        {"5,-3", 0, TOSKAVEL_RUL_PAIR, 5, -3, 0, nullptr},
        {"-5,3", 0, TOSKAVEL_RUL_PAIR, -5, 3, 0, nullptr},
        {"5, 3", 3, 0, 0, 0, 0, nullptr},
        {"5,+3", 3, 0, 0, 0, 0, nullptr},
        {"5,", 3, 0, 0, 0, 0, nullptr},
        {"-12", 0, TOSKAVEL_RUL_INTEGER, -12, 0, 0, nullptr},
        {"+12", 3, 0, 0, 0, 0, nullptr},
        {"007", 0, TOSKAVEL_RUL_INTEGER, 7, 0, 0, nullptr},
        {"-", 3, 0, 0, 0, 0, nullptr},
        {"9223372036854775807", 0, TOSKAVEL_RUL_INTEGER, INT64_MAX, 0, 0, nullptr},
        {"-9223372036854775807", 0, TOSKAVEL_RUL_INTEGER, -INT64_MAX, 0, 0, nullptr},
        {"9223372036854775808", 3, 0, 0, 0, 0, nullptr},
        {"-9223372036854775808", 3, 0, 0, 0, 0, nullptr},
        {"1d9223372036854775808", 3, 0, 0, 0, 0, nullptr},
        {"On", 0, TOSKAVEL_RUL_ON_OFF, 1, 0, 0, nullptr},
        {"Off", 0, TOSKAVEL_RUL_ON_OFF, 0, 0, 0, nullptr},
        {"on", 0, TOSKAVEL_RUL_WORD, 0, 0, 0, "on"},
        {"ON", 0, TOSKAVEL_RUL_WORD, 0, 0, 0, "ON"},
        {"VeryHigh", 0, TOSKAVEL_RUL_WORD, 0, 0, 0, "VeryHigh"},
        {"Very High", 3, 0, 0, 0, 0, nullptr},
        {"abc1", 3, 0, 0, 0, 0, nullptr},
        {"\t 42 \t", 0, TOSKAVEL_RUL_INTEGER, 42, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        Parsed p = parse(std::string("[HEROES]\nK = ") + c.value + "\n");
        EXPECT_EQ(p.status, c.status) << c.value;
        // On failure the whole document is dropped, not only the bad entry.
        if (c.status != 0) {
            EXPECT_EQ(p.line, 2) << c.value;
            EXPECT_EQ(p.doc.count, 0u) << c.value;
            EXPECT_EQ(p.doc.sections, nullptr) << c.value;
            continue;
        }
        EXPECT_EQ(p.line, 0);
        ASSERT_EQ(p.doc.count, 1u) << c.value;
        ASSERT_EQ(p.doc.sections[0].count, 1u) << c.value;
        const toskavel_rul_value& v = p.doc.sections[0].entries[0].value;
        EXPECT_EQ(v.type, c.type) << c.value;
        if (c.word) {
            EXPECT_STREQ(v.word, c.word);
        } else {
            EXPECT_EQ(v.num.a, c.a) << c.value;
            EXPECT_EQ(v.num.b, c.b) << c.value;
            EXPECT_EQ(v.num.c, c.c) << c.value;
        }
        toskavel_rul_free(&p.doc);
    }
}

// 63 letters are accepted and 64 refused, with the error on the value's line.
TEST(Rul, WordsUpTo63Letters) {
    Parsed ok = parse("[A]\nK=" + std::string(63, 'x') + "\n");
    ASSERT_EQ(ok.status, 0);
    EXPECT_EQ(std::string(ok.doc.sections[0].entries[0].value.word), std::string(63, 'x'));
    toskavel_rul_free(&ok.doc);
    Parsed bad = parse("[A]\nK=" + std::string(64, 'x') + "\n");
    EXPECT_EQ(bad.status, 3);
    EXPECT_EQ(bad.line, 2);
}

// Keys start with a letter and hold letters and digits only, and need '=' and a value. Headers are
// 1 to 31 uppercase letters in closed brackets, and an entry before any header fails. '//'
// comments may be indented, but one '/' is not a comment. A single CR before the line end is
// dropped, two fail, and empty text parses.
TEST(Rul, KeysAndHeaders) {
    const struct {
        const char* text;
        toskavel_status status;
        int32_t line;
    } cases[] = {
        {"[HEROES]\nBase_Chance = 1\n", 3, 2},
        {"[HEROES]\n2ndKey = 1\n", 3, 2},
        {"[HEROES]\nFinalBonusLimit2 = 1\n", 0, 0},
        {"[HEROES]\nKey Two = 1\n", 3, 2},
        {"[HEROES]\n = 1\n", 3, 2},
        {"[HEROES]\nKey =\n", 3, 2},
        {"[HEROES]\nKey 1\n", 3, 2},
        {"[heroes]\n", 3, 1},
        {"[]\n", 3, 1},
        {"[HERO S]\n", 3, 1},
        {"[HEROES\n", 3, 1},
        {"[\n", 3, 1},
        {"[ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE]\n", 0, 0},   // 31 letters
        {"[ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF]\n", 3, 1},  // 32 letters
        {"Key=1\n[A]\n", 3, 1},
        {"// only a comment\n\n   \n", 0, 0},
        {"[A]\n/ not a comment\n", 3, 2},
        {"[A]\n   // indented comment\nK=1\n", 0, 0},
        {"[A]\r\nK=1\r\nL=2\r\n", 0, 0},
        {"[A]\nK=1\r", 0, 0},
        {"[A]\nK=1\r\r\n", 3, 2},
        {"", 0, 0},
    };
    // Every case is freed, including failures, whose document is empty.
    for (const auto& c : cases) {
        Parsed p = parse(c.text);
        EXPECT_EQ(p.status, c.status) << c.text;
        EXPECT_EQ(p.line, c.line) << c.text;
        toskavel_rul_free(&p.doc);
    }
}

TEST(Rul, KeyOf63CharactersIsTheLimit) {
    // 'K' plus 62 'e' is 63 characters; one more 'e' is refused.
    std::string k63 = "K" + std::string(62, 'e');
    Parsed ok = parse("[A]\n" + k63 + "=1\n");
    ASSERT_EQ(ok.status, 0);
    EXPECT_EQ(std::string(ok.doc.sections[0].entries[0].key), k63);
    toskavel_rul_free(&ok.doc);
    Parsed bad = parse("[A]\n" + k63 + "e=1\n");
    EXPECT_EQ(bad.status, 3);
    EXPECT_EQ(bad.line, 2);
}

TEST(Rul, LineNumbersCountBlankAndCommentLines) {
    Parsed p = parse("// c\n\n[A]\nK=1\n\n// c\nbad line\n");
    EXPECT_EQ(p.status, 3);
    EXPECT_EQ(p.line, 7);
}

TEST(Rul, CrLfParsesLikeLf) {
    Parsed lf = parse("[HEROES]\nFirstHeroCost = 2d6+1\nX=5,-3\n");
    Parsed crlf = parse("[HEROES]\r\nFirstHeroCost = 2d6+1\r\nX=5,-3\r\n");
    ASSERT_EQ(lf.status, 0);
    ASSERT_EQ(crlf.status, 0);
    ASSERT_EQ(crlf.doc.count, 1u);
    ASSERT_EQ(crlf.doc.sections[0].count, 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_STREQ(lf.doc.sections[0].entries[i].key, crlf.doc.sections[0].entries[i].key);
        EXPECT_EQ(lf.doc.sections[0].entries[i].value.type, crlf.doc.sections[0].entries[i].value.type);
        // num.c is the dice modifier (1) in the first entry and 0 for the pair.
        EXPECT_EQ(lf.doc.sections[0].entries[i].value.num.c, crlf.doc.sections[0].entries[i].value.num.c);
    }
    toskavel_rul_free(&lf.doc);
    toskavel_rul_free(&crlf.doc);
}

// Repeated [ABC] headers make separate sections, three in all. Lookup takes K=1 from the first
// ABC, ignoring 2 and 4, and goes on to the second ABC for L. Section names must match in full,
// and any null argument gives null.
TEST(Rul, RepeatedSectionsStaySeparateAndLookupTakesTheFirst) {
    Parsed p = parse("[ABC]\nK=1\nK=2\n[XYZ]\nK=3\n[ABC]\nK=4\nL=5\n");
    ASSERT_EQ(p.status, 0);
    ASSERT_EQ(p.doc.count, 3u);
    EXPECT_STREQ(p.doc.sections[2].name, "ABC");
    const toskavel_rul_value* k = toskavel_rul_lookup(&p.doc, "abc", "k");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->num.a, 1);
    // A key only in the second ABC section is found there.
    const toskavel_rul_value* l = toskavel_rul_lookup(&p.doc, "ABC", "L");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->num.a, 5);
    EXPECT_EQ(toskavel_rul_lookup(&p.doc, "XYZ", "L"), nullptr);
    EXPECT_EQ(toskavel_rul_lookup(&p.doc, "AB", "K"), nullptr);
    EXPECT_EQ(toskavel_rul_lookup(&p.doc, nullptr, "K"), nullptr);
    EXPECT_EQ(toskavel_rul_lookup(&p.doc, "ABC", nullptr), nullptr);
    EXPECT_EQ(toskavel_rul_lookup(nullptr, "ABC", "K"), nullptr);
    toskavel_rul_free(&p.doc);
}

TEST(Rul, LookupIgnoresLetterCase) {
    Parsed p = parse("[HEROES]\nFirstHeroCost = 2d6+1\n");
    ASSERT_EQ(p.status, 0);
    const toskavel_rul_value* v = toskavel_rul_lookup(&p.doc, "Heroes", "firstherocost");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, TOSKAVEL_RUL_DICE);
    EXPECT_EQ(v->num.a, 2);
    EXPECT_EQ(v->num.b, 6);
    EXPECT_EQ(v->num.c, 1);
    toskavel_rul_free(&p.doc);
}

TEST(Rul, ManySectionsAndEntriesGrowPastTheInitialRoom) {
    std::string text;
    for (int s = 0; s < 40; ++s) {
        text += "[S";
        // s % 26 and s / 26 give names SAA, SBA, ..., unique and letters-only for all 40 sections.
        text += static_cast<char>('A' + s % 26);
        text += static_cast<char>('A' + s / 26);
        text += "]\n";
        for (int e = 0; e < 37; ++e) {
            // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
            // about a chain of std::string additions.
            text += 'K';
            text += std::to_string(e);
            text += '=';
            text += std::to_string(s * 100 + e);
            text += '\n';
        }
    }
    Parsed p = parse(text);
    ASSERT_EQ(p.status, 0);
    ASSERT_EQ(p.doc.count, 40u);
    for (size_t s = 0; s < 40; ++s) {
        ASSERT_EQ(p.doc.sections[s].count, 37u);
        // Entry 36 of section s holds s*100+36, e.g. 3936 for s = 39.
        EXPECT_EQ(p.doc.sections[s].entries[36].value.num.a, static_cast<int64_t>(s * 100 + 36));
    }
    toskavel_rul_free(&p.doc);
    // The second free works on a document the first free already emptied.
    toskavel_rul_free(&p.doc);  // freeing twice is harmless
}

TEST(Rul, TextIsAByteRangeNotAString) {
    const char text[] = "[A]\nK=12345";
    toskavel_rul doc{};
    int32_t line = -1;
    // Only "[A]\nK=12" is given.
    ASSERT_EQ(toskavel_rul_parse(text, 8, &doc, &line), 0);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(toskavel_rul_lookup(&doc, "A", "K")->num.a, 12);
    toskavel_rul_free(&doc);
    // An embedded NUL is an ordinary byte that breaks its line.
    std::string with_nul("[A]\nK=1\0\n", 9);
    Parsed p = parse(with_nul);
    EXPECT_EQ(p.status, 3);
    EXPECT_EQ(p.line, 2);
}

// Null text fails with status 3 and sets line to 0; a null document fails; a null line pointer is
// allowed; free accepts both an empty and a null document.
TEST(Rul, NullArguments) {
    toskavel_rul doc{};
    int32_t line = 9;
    EXPECT_EQ(toskavel_rul_parse(nullptr, 0, &doc, &line), 3);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(toskavel_rul_parse("[A]", 3, nullptr, &line), 3);
    EXPECT_EQ(toskavel_rul_parse("[A]", 3, &doc, nullptr), 0);
    toskavel_rul_free(&doc);
    toskavel_rul_free(nullptr);
}

}  // namespace
