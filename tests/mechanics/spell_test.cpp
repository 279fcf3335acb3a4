/*
 * Exercises the spell mechanics through its toskavel_ functions: decoding 16-byte effect slots and
 * 210-byte spell records, the invariant bits that separate the lenient reader from the strict one,
 * stem matching, path building and list parsing, effect classes and level multipliers, value
 * clamps, casting, and AI weights. Most tests build a record with spl_image and read it back
 * leniently, so records that break invariants can still be inspected. Switch sets come from config
 * text through switches_with, and a null switch pointer is its own case, since several expected
 * values differ between it and the default set. The last test reads records from a generated
 * sample data root through the virtual file system.
 */
#include "lib/mechanics/spell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "lib/formats/codepatch.h"
#include "lib/core/rng.h"
#include "lib/formats/rules.h"
#include "lib/formats/vfs.h"
#include "tests/support/draw_model.h"
#include "tests/support/files.h"
#include "tests/sample/sample_root.h"
#include "tests/support/spell_fixtures.h"

using toskavel_test::Bytes;
using toskavel_test::DrawModel;
using toskavel_test::rules_from;
using toskavel_test::spl_image;
using toskavel_test::SplEffect;
using toskavel_test::switches_with;

namespace {

// An empty switch text leaves every switch at its default; this set differs from a null pointer,
// which for instance caps unit hits at 4 where kDefaults caps them at 7.
const toskavel_codepatch kDefaults = switches_with("");
// With spells off the multiplier steps to 2 at level 6 and to 3 at level 9 for the non-zero kinds
// tried, matching the null-set cases.
const toskavel_codepatch kSpellsOff = switches_with("codepatch.spells=off\n");
// Turns only the weighing switch off; a one-slot spell then weighs 60, as with a null set, against
// 30 under the defaults.
const toskavel_codepatch kWeighingOff = switches_with("codepatch.spell-weighing-bug=off\n");

// The lenient reader keeps records that break invariants; a failed read is only a non-fatal
// expectation, so the calling test goes on.
toskavel_spell read_lenient(const std::vector<uint8_t>& img) {
    toskavel_spell s;
    EXPECT_EQ(toskavel_spl_read_lenient(img.data(), img.size(), &s), TOSKAVEL_OK);
    return s;
}

}  // namespace

// ---- effect slots and records ----

TEST(EffectSlot, DecodesKindValuesNameAndRawBytes) {
    // A slot is three 16-bit words, kind, a and b, followed by a 10-byte name: 16 bytes in all.
    Bytes b;
    b.u16(22).u16(0x1234).u16(0xfedc).text("ABCDEFGHIJ", 10);  // name fills the field, no NUL
    toskavel_effect_slot s;
    ASSERT_EQ(toskavel_effect_slot_decode(b.data(), b.size(), &s), TOSKAVEL_OK);
    EXPECT_EQ(s.kind, 22);
    EXPECT_EQ(s.a, 0x1234);
    EXPECT_EQ(s.b, 0xfedc);
    // The name fills all 10 bytes with no terminator, yet decodes as a terminated string, so the
    // decoded name buffer holds at least one byte more than the field.
    EXPECT_STREQ(s.name, "ABCDEFGHIJ");
    // raw keeps the 16 input bytes exactly as they were read.
    EXPECT_EQ(std::memcmp(s.raw, b.data(), 16), 0);
}

TEST(EffectSlot, ShortAndNullInputs) {
    uint8_t bytes[16] = {7, 0};
    toskavel_effect_slot s;
    // One byte short is TRUNCATED; a null buffer or a null output is INVALID.
    EXPECT_EQ(toskavel_effect_slot_decode(bytes, 15, &s), TOSKAVEL_TRUNCATED);
    EXPECT_EQ(toskavel_effect_slot_decode(nullptr, 16, &s), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_effect_slot_decode(bytes, 16, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_effect_slot_decode(bytes, 17, &s), TOSKAVEL_OK);  // only the first 16 bytes count
    EXPECT_EQ(s.kind, 7);
}

TEST(SplReader, SizesDecideTheStatus) {
    const auto img = spl_image("Fireball", "Burns", 10, {{1, 2, 0, ""}});
    // Only exactly 210 bytes is OK: any shorter size, zero included, is TRUNCATED and any longer
    // one INVALID, and both readers agree on every size.
    const struct {
        uint64_t size;
        toskavel_status want;
    } cases[] = {{0, TOSKAVEL_TRUNCATED}, {209, TOSKAVEL_TRUNCATED}, {210, TOSKAVEL_OK}, {211, TOSKAVEL_INVALID}};
    // Padding the buffer to 211 bytes lets the oversize case read within it.
    std::vector<uint8_t> big(img);
    big.resize(211, 0);
    for (const auto& c : cases) {
        toskavel_spell s;
        EXPECT_EQ(toskavel_spl_read_lenient(big.data(), c.size, &s), c.want) << c.size;
        EXPECT_EQ(toskavel_spl_read(big.data(), c.size, &s), c.want) << c.size;
    }
    toskavel_spell s;
    // Null input or output is refused even at the right size.
    EXPECT_EQ(toskavel_spl_read_lenient(nullptr, 210, &s), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_spl_read_lenient(img.data(), 210, nullptr), TOSKAVEL_INVALID);
}

TEST(SplReader, DecodesEveryField) {
    // The name and description are given at 16 and 128 characters; the fourth slot is kind 0, so
    // leading_effect_count stops at 3.
    const auto img = spl_image("ABCDEFGHIJKLMNOP", std::string(128, 'd'), 0x0102,
                               {{1, 3, 0, ""}, {22, 2, 5, "GIANTS"}, {29, 4, 1, ""}, {0, 0, 0, ""}});
    toskavel_spell s = read_lenient(img);
    EXPECT_STREQ(s.name, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(std::string(s.description), std::string(128, 'd'));
    EXPECT_EQ(s.mana_cost, 0x0102);
    EXPECT_EQ(s.effects[1].kind, 22);
    EXPECT_EQ(s.effects[1].b, 5);
    EXPECT_STREQ(s.effects[1].name, "GIANTS");
    EXPECT_EQ(s.effects[2].a, 4);
    EXPECT_EQ(s.leading_effect_count, 3u);
    EXPECT_EQ(s.invariant_bits, 0u);
    uint64_t size = 0;
    // toskavel_spl_raw hands back the 210 bytes the spell was read from, byte for byte.
    const uint8_t* raw = toskavel_spl_raw(&s, &size);
    ASSERT_EQ(size, 210u);
    EXPECT_EQ(std::memcmp(raw, img.data(), 210), 0);
    // A null spell gives null and zeroes the size; a null size pointer is allowed and the bytes
    // still come back.
    EXPECT_EQ(toskavel_spl_raw(nullptr, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_NE(toskavel_spl_raw(&s, nullptr), nullptr);
}

TEST(SplReader, InvariantBitsAndLeadingCount) {
    // Each bit flags one broken rule, as the cases trace: 1 zero cost, 2 no leading effect, 4 a
    // used slot after an empty one, 8 an empty slot holding an a, b or name, 16 a b value on a
    // kind other than 22 or 29, 32 a kind-22 slot without a name or a name on a used kind such as
    // 7.
    const struct {
        const char* what;
        uint16_t cost;
        std::vector<SplEffect> effects;
        uint32_t bits;
        uint64_t leading;
    } cases[] = {
        {"clean", 5, {{1, 1, 0, ""}}, 0, 1},
        {"no cost", 0, {{1, 1, 0, ""}}, 1, 1},
        {"no effect", 5, {}, 2, 0},
        {"gap 5,0,7", 5, {{5, 1, 0, ""}, {0, 0, 0, ""}, {7, 1, 0, ""}}, 4, 1},
        {"empty slot with a", 5, {{1, 1, 0, ""}, {0, 3, 0, ""}}, 8, 1},
        {"empty slot with b", 5, {{1, 1, 0, ""}, {0, 0, 3, ""}}, 8 | 16, 1},
        {"empty slot with name", 5, {{1, 1, 0, ""}, {0, 0, 0, "X"}}, 8, 1},
        {"b on kind 1", 5, {{1, 1, 2, ""}}, 16, 1},
        {"b on summon and reveal", 5, {{22, 1, 2, "ORCS"}, {29, 1, 2, ""}}, 0, 2},
        {"summon without a name", 5, {{22, 1, 2, ""}}, 32, 1},
        {"name on kind 7", 5, {{7, 1, 0, "ORCS"}}, 32, 1},
        {"all four", 5, {{1, 1, 0, ""}, {2, 1, 0, ""}, {3, 1, 0, ""}, {4, 1, 0, ""}}, 0, 4},
    };
    for (const auto& c : cases) {
        // leading_effect_count counts slots before the first kind-0 slot, so kinds 5, 0, 7 give 1
        // even though a later slot is used.
        const toskavel_spell s = read_lenient(spl_image("S", "", c.cost, c.effects));
        EXPECT_EQ(s.invariant_bits, c.bits) << c.what;
        // The bits stored by the reader equal those the validator recomputes from the decoded
        // struct.
        EXPECT_EQ(toskavel_spl_validate_invariants(&s), c.bits) << c.what;
        EXPECT_EQ(s.leading_effect_count, c.leading) << c.what;
        const auto img = spl_image("S", "", c.cost, c.effects);
        toskavel_spell strict;
        // The strict reader refuses any record with a non-zero bit and accepts every record whose
        // bits are 0.
        EXPECT_EQ(toskavel_spl_read(img.data(), img.size(), &strict), c.bits ? TOSKAVEL_INVALID : TOSKAVEL_OK)
            << c.what;
        // A strict failure leaves the output's name empty rather than the decoded one.
        if (c.bits) {
            EXPECT_EQ(strict.name[0], '\0') << c.what;
        }
    }
    // A null spell reports bit 2, as if it had no effect.
    EXPECT_EQ(toskavel_spl_validate_invariants(nullptr), 2u);
}

// ---- stems, paths, lists ----

// Which texts are stems. The ending is the whole word ".SPL" or ".ARM"; a dot
// with any other letters after it makes no stem.
TEST(SpellStem, EqualityReadsStemsThisWay) {
    // Both sides must be stems: case, surrounding whitespace such as tabs and CR LF, and an
    // optional .SPL or .ARM ending in any case are ignored, and the two endings count as equal;
    // empty or blank text, inner spaces, a stray dot, a nine-letter stem or a null pointer give 0,
    // even when both sides are identical.
    const struct {
        const char* a;
        const char* b;
        int want;
    } cases[] = {
        {"  fireball", "FIREBALL.SPL ", 1},
        {"\tfireball", "fireball", 1},
        {"fire", "fireball", 0},
        {"", "", 0},
        {"   ", "   ", 0},
        {"abc", "ABC.ARM", 1},
        {"abc", "abc.arm\r\n", 1},
        {"abc.spl", "abc.ARM", 1},
        {"abc", "abc.SAL", 0},  // not an ending: the dot stays and spoils the stem
        {"abc", "abc.SRM", 0},
        {"abc", "abc.SPLX", 0},
        {"two words", "two words", 0},
        {"a.b", "a.b", 0},
        {"ninelettr", "ninelettr", 0},
        {"ninelettr.spl", "ninelettr", 0},
        {".SPL", ".SPL", 0},  // the ending needs a stem before it
        {"x.SPL", "X", 1},
        {"fire ball", "fire", 0},  // text after the stem that is not blank
        {nullptr, "a", 0},
        {"a", nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toskavel_spell_stem_equals(c.a, c.b), c.want)
            << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
}

TEST(SpellStem, BuildsUpperCasePaths) {
    char out[32];
    // The builder trims, drops any ending, upper-cases, and adds SPELL/ with .SPL or ARMY/ with
    // .ARM; the capacity must hold the path and its terminator, so SPELL/ABC.SPL at 13 characters
    // fits in 14 but overruns 13, and ARMY/ABC.ARM at 12 fits in 13. A zero capacity is INVALID
    // rather than OVERRUN.
    const struct {
        bool arm;
        const char* stem;
        uint64_t capacity;
        toskavel_status want;
        const char* path;
    } cases[] = {
        {false, "fireball", 32, TOSKAVEL_OK, "SPELL/FIREBALL.SPL"},
        {false, "  heal.spl", 32, TOSKAVEL_OK, "SPELL/HEAL.SPL"},
        {false, "heal.ARM", 32, TOSKAVEL_OK, "SPELL/HEAL.SPL"},
        {true, "orcs", 32, TOSKAVEL_OK, "ARMY/ORCS.ARM"},
        {false, "abc", 14, TOSKAVEL_OK, "SPELL/ABC.SPL"},  // 13 characters and the terminator
        {false, "abc", 13, TOSKAVEL_OVERRUN, nullptr},
        {true, "abc", 13, TOSKAVEL_OK, "ARMY/ABC.ARM"},
        {true, "abc", 12, TOSKAVEL_OVERRUN, nullptr},
        {false, "", 32, TOSKAVEL_INVALID, nullptr},
        {false, "ninelettr", 32, TOSKAVEL_INVALID, nullptr},
        {false, "abc", 0, TOSKAVEL_INVALID, nullptr},
    };
    for (const auto& c : cases) {
        const toskavel_status st = c.arm ? toskavel_spell_build_arm_path(c.stem, out, c.capacity)
                                         : toskavel_spell_build_spl_path(c.stem, out, c.capacity);
        EXPECT_EQ(st, c.want) << c.stem << " " << c.capacity;
        // out is compared only on success; its contents after a refusal are not checked.
        if (c.path != nullptr && st == TOSKAVEL_OK) {
            EXPECT_STREQ(out, c.path);
        }
    }
    EXPECT_EQ(toskavel_spell_build_spl_path(nullptr, out, 32), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_spell_build_spl_path("abc", nullptr, 32), TOSKAVEL_INVALID);
}

TEST(SpellList, ParsesStemsInUpperCase) {
    // Stems split on spaces, tabs, CR and LF, lose their ending and come out upper-cased; the
    // blank line adds no stem.
    const char raw[] = "fireball.spl\r\n  heal\tSUMMON.arm\n\nx\0ignored";
    const std::string text(raw, sizeof raw - 1);  // a NUL ends the list before the size does
    toskavel_spell_list list;
    ASSERT_EQ(toskavel_spell_lst_parse(text.data(), text.size(), &list), TOSKAVEL_OK);
    ASSERT_EQ(list.count, 4u);
    EXPECT_STREQ(list.stems[0], "FIREBALL");
    EXPECT_STREQ(list.stems[1], "HEAL");
    EXPECT_STREQ(list.stems[2], "SUMMON");
    EXPECT_STREQ(list.stems[3], "X");
    // Lookup matches by the stem rules and returns the stem's index, or -1 when nothing matches or
    // an argument is null.
    EXPECT_EQ(toskavel_spell_lst_find(&list, "heal.SPL"), 1);
    EXPECT_EQ(toskavel_spell_lst_find(&list, "  x"), 3);
    EXPECT_EQ(toskavel_spell_lst_find(&list, "fire"), -1);
    EXPECT_EQ(toskavel_spell_lst_find(nullptr, "x"), -1);
    EXPECT_EQ(toskavel_spell_lst_find(&list, nullptr), -1);

    // The size ends the text even without a NUL.
    ASSERT_EQ(toskavel_spell_lst_parse("abc def", 5, &list), TOSKAVEL_OK);
    // Five bytes of "abc def" end at d, so the second stem is just D.
    ASSERT_EQ(list.count, 2u);
    EXPECT_STREQ(list.stems[1], "D");
}

TEST(SpellList, StatusesAndEmptyInputs) {
    std::string full;
    // 128 stems fill the list exactly; one more gives OVERRUN with a count of 0, so a failed parse
    // keeps no partial list.
    for (int i = 0; i < 128; ++i) full += "s" + std::to_string(i) + " ";
    // A token of up to 12 characters passes if the stem left after its ending is valid:
    // abcdefgh.spl gives 8 letters, abcdefghi.sp keeps a dot with no ending, and a 13-character
    // token fails even with a proper ending.
    const struct {
        std::string text;
        toskavel_status want;
        uint64_t count;
    } cases[] = {
        {full, TOSKAVEL_OK, 128},
        {full + "one", TOSKAVEL_OVERRUN, 0},
        {"ok abcdefgh.spl", TOSKAVEL_OK, 2},        // 12 characters, a stem of 8
        {"ok abcdefghi.sp", TOSKAVEL_INVALID, 0},   // 12 characters, a dot and no ending
        {"ok abcdefghijkl", TOSKAVEL_INVALID, 0},   // 12 letters
        {"ok abcdefghi.spl", TOSKAVEL_INVALID, 0},  // 13 characters
        {"a.b", TOSKAVEL_INVALID, 0},
        {"ninelettr", TOSKAVEL_INVALID, 0},
        {" \r\n\t ", TOSKAVEL_OK, 0},
    };
    for (const auto& c : cases) {
        toskavel_spell_list list;
        EXPECT_EQ(toskavel_spell_lst_parse(c.text.data(), c.text.size(), &list), c.want) << c.text;
        EXPECT_EQ(list.count, c.count) << c.text;
    }
    toskavel_spell_list list;
    // A null text or a zero size is an empty list, not an error; only a null output is INVALID.
    EXPECT_EQ(toskavel_spell_lst_parse(nullptr, 5, &list), TOSKAVEL_OK);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(toskavel_spell_lst_parse("abc", 0, &list), TOSKAVEL_OK);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(toskavel_spell_lst_parse("abc", 3, nullptr), TOSKAVEL_INVALID);
    // A 12-character token at the very end of the text, with no separator after it, still parses.
    const std::string twelve = "abcdefgh.spl";
    ASSERT_EQ(toskavel_spell_lst_parse(twelve.data(), twelve.size(), &list), TOSKAVEL_OK);
    EXPECT_STREQ(list.stems[0], "ABCDEFGH");
}

// ---- classes, multipliers, clamps ----

TEST(SpellEffects, ClassOfEveryKind) {
    // Row i lists the kinds of class i; kind 0 alone is class 0, and any kind above 60 falls into
    // class 5.
    const std::vector<std::vector<int>> by_class = {
        {0},
        {7, 8, 9, 11, 12, 13, 14, 16, 23, 30, 32, 47},
        {1, 3, 5, 6, 17, 18, 24, 25, 28, 31, 38, 39, 42, 43, 48, 49, 50, 51, 52, 53},
        {2, 4, 26, 27, 33, 40},
        {22, 29, 35, 36, 54, 56, 58, 59, 60},
        {10, 15, 19, 20, 21, 34, 37, 41, 44, 45, 46, 55, 57},
    };
    std::set<int> seen;
    for (size_t cls = 0; cls < by_class.size(); ++cls)
        for (int kind : by_class[cls]) {
            EXPECT_EQ(toskavel_spell_classify_effect(static_cast<uint16_t>(kind)), cls) << kind;
            seen.insert(kind);
        }
    EXPECT_EQ(seen.size(), 61u);  // the lists above cover 0..60 once each
    for (int kind : {61, 100, 65535}) EXPECT_EQ(toskavel_spell_classify_effect(static_cast<uint16_t>(kind)), 5u);
}

TEST(SpellEffects, LevelMultipliers) {
    // Traced from the cases: kind 0 always gives 1; with spells off or a null set the multiplier
    // is 2 from level 6 and 3 from level 9; under the defaults kind 7 is 2 from level 3 and 3 from
    // level 8, kinds 18 and 54 reach 2 at level 8, and kind 22 stays 1 even at level 10. Levels
    // below 1 give 1, and INT32_MAX gives 3 without overflow.
    const struct {
        const toskavel_codepatch* set;
        int32_t level;
        uint16_t kind;
        uint32_t want;
    } cases[] = {
        {&kSpellsOff, 8, 7, 2},  {&kDefaults, 8, 7, 3},   {&kSpellsOff, 10, 22, 3}, {&kDefaults, 10, 22, 1},
        {&kSpellsOff, 7, 18, 2}, {&kDefaults, 7, 18, 1},  {&kDefaults, 8, 18, 2},   {&kDefaults, 8, 54, 2},
        {&kDefaults, 2, 7, 1},   {&kDefaults, 3, 7, 2},   {&kDefaults, 7, 7, 2},    {&kSpellsOff, 5, 7, 1},
        {&kSpellsOff, 6, 7, 2},  {&kSpellsOff, 9, 7, 3},  {nullptr, 9, 7, 3},       {nullptr, 0, 7, 1},
        {&kDefaults, 99, 0, 1},  {&kSpellsOff, 99, 0, 1}, {&kDefaults, -5, 7, 1},   {nullptr, INT32_MAX, 7, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toskavel_spell_amp_multiplier(c.set, c.level, c.kind), c.want) << c.level << " kind " << c.kind;

    // Zero-based levels count from 0; a negative one is level 1; the largest
    // one does not wrap round to a low level.
    EXPECT_EQ(toskavel_spell_amp_multiplier_0based(&kDefaults, 7, 7), 3u);
    // Zero-based 7 matches one-based 8, where kind 7 steps to 3 under the defaults, while
    // zero-based 6 is one-based 7 and stays at 2.
    EXPECT_EQ(toskavel_spell_amp_multiplier_0based(&kDefaults, 6, 7), 2u);
    EXPECT_EQ(toskavel_spell_amp_multiplier_0based(&kDefaults, -3, 7), 1u);
    EXPECT_EQ(toskavel_spell_amp_multiplier_0based(&kDefaults, INT32_MAX, 7), 3u);

    // The threshold-only form takes no kind: under the defaults it is 2 from level 8 and never 3
    // in the levels tried, while with spells off or a null set it steps at 6 and 9.
    const struct {
        const toskavel_codepatch* set;
        int32_t level;
        uint32_t want;
    } higher[] = {{&kDefaults, 7, 1},  {&kDefaults, 8, 2},  {&kDefaults, 50, 2}, {&kSpellsOff, 5, 1},
                  {&kSpellsOff, 6, 2}, {&kSpellsOff, 8, 2}, {&kSpellsOff, 9, 3}, {nullptr, 9, 3}};
    for (const auto& c : higher) EXPECT_EQ(toskavel_spell_amp_higher_threshold_only(c.set, c.level), c.want) << c.level;
}

TEST(SpellEffects, RescaleValuesAndSlots) {
    // The value is multiplied by the new level's multiplier and divided by the old one's: 5 from
    // level 1 to 9 with spells off is 5*3/1 = 15, 40000*3 saturates at 65535, and 15 from 9 back
    // to 1 is 15*1/3 = 5.
    EXPECT_EQ(toskavel_spell_rescale_active_value(&kSpellsOff, 5, 1, 9, 7), 15);
    EXPECT_EQ(toskavel_spell_rescale_active_value(&kSpellsOff, 40000, 1, 9, 7), 65535);
    EXPECT_EQ(toskavel_spell_rescale_active_value(&kSpellsOff, 15, 9, 1, 7), 5);
    EXPECT_EQ(toskavel_spell_rescale_active_value(&kSpellsOff, 7, 9, 6, 7), 4);  // 7 * 2 / 3
    // Kind 22 keeps multiplier 1 under the defaults at both levels, so its value does not move.
    EXPECT_EQ(toskavel_spell_rescale_active_value(&kDefaults, 5, 1, 10, 22), 5);

    toskavel_effect_slot slot{};
    slot.kind = 7;
    slot.a = 4;
    slot.b = 30000;
    // Kind 7 from level 1 to 8 under the defaults goes from multiplier 1 to 3: a becomes 4*3 = 12
    // and b, 30000*3 = 90000, saturates at 65535.
    ASSERT_EQ(toskavel_spell_rescale_active_slot(&kDefaults, &slot, 1, 8), TOSKAVEL_OK);
    EXPECT_EQ(slot.a, 12);
    EXPECT_EQ(slot.b, 65535);
    toskavel_effect_slot empty{};
    empty.a = 4;
    // A kind-0 slot keeps its a, as kind 0 always has multiplier 1.
    ASSERT_EQ(toskavel_spell_rescale_active_slot(&kDefaults, &empty, 1, 8), TOSKAVEL_OK);
    EXPECT_EQ(empty.a, 4);
    EXPECT_EQ(toskavel_spell_rescale_active_slot(&kDefaults, nullptr, 1, 8), TOSKAVEL_INVALID);
}

TEST(SpellEffects, UnitClamps) {
    // The hits cap is 7 with the default switches and 4 with a null set; values under the cap pass
    // unchanged.
    EXPECT_EQ(toskavel_spell_clamp_unit_hits(&kDefaults, 9), 7);
    EXPECT_EQ(toskavel_spell_clamp_unit_hits(nullptr, 9), 4);
    EXPECT_EQ(toskavel_spell_clamp_unit_hits(nullptr, 2), 2);
    // Strength is held to 1..9, zero and negatives raised to 1.
    for (auto [in, want] : std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {-7, 1}, {1, 1}, {9, 9}, {10, 9}, {5, 5}})
        EXPECT_EQ(toskavel_spell_clamp_unit_strength(&kDefaults, in), want) << in;
}

TEST(SpellEffects, CombatLimitClamps) {
    // Each key bounds some kinds, as the cases trace: here kind 1 is cut to 3, kind 4 to 2, kinds
    // 3 and 52 to 4, kinds 25, 51 and 8 to 5; below, kinds 2 and 6 stop at 0, kind 5 at -2, kinds
    // 26 and 24 at -5; kinds 7 and 0 pass 99 untouched.
    const toskavel_rules limits = rules_from(
        "[COMBAT]\nFinalBonusLimit = 5,-5\nMoraleFearLimit = -2,2\nLeadershipChaosLimit = 3,0\n"
        "FortifySiegeLimit = 0,4\n");
    // A key with one number or a word instead of numbers is ignored, leaving its kinds unbounded,
    // and kind 8 falls back to its cap of 9 as with no rules.
    const toskavel_rules broken = rules_from("[COMBAT]\nFinalBonusLimit = 5\nMoraleFearLimit = Off\n");
    const struct {
        const toskavel_rules* rules;
        uint16_t kind;
        int32_t value;
        int32_t want;
    } cases[] = {
        {nullptr, 8, 12, 9}, {nullptr, 1, 12, 12},   {nullptr, 24, -40, -40}, {nullptr, 28, 9, 9},  {&limits, 1, 12, 3},
        {&limits, 2, -1, 0}, {&limits, 4, 7, 2},     {&limits, 5, -7, -2},    {&limits, 3, 9, 4},   {&limits, 6, -1, 0},
        {&limits, 52, 5, 4}, {&limits, 25, 7, 5},    {&limits, 26, -9, -5},   {&limits, 33, 2, 2},  {&limits, 51, 6, 5},
        {&limits, 8, 12, 5}, {&limits, 24, -12, -5}, {&limits, 7, 99, 99},    {&limits, 0, 99, 99}, {&broken, 25, 7, 7},
        {&broken, 8, 12, 9}, {&broken, 4, -30, -30}, {&broken, 1, 30, 30},
    };
    // Without rules only kind 8 is capped, at 9; kinds 1, 24 and 28 pass as given.
    for (const auto& c : cases)
        EXPECT_EQ(toskavel_spell_clamp_combat_delta(c.rules, c.kind, c.value), c.want)
            << (c.rules == &limits ? "limits"
                : c.rules          ? "broken"
                                   : "none")
            << " kind " << c.kind << " " << c.value;
}

// ---- casting ----

TEST(SpellCast, ManaCheckAndRefusals) {
    // Casting needs mana of at least the cost: 9 of 10 is refused with insufficient_mana set and
    // the mana left as it was, while 10 leaves 0.
    const toskavel_spell s = read_lenient(spl_image("Bolt", "", 10, {{1, 2, 0, ""}}));
    toskavel_spell_cast_result r;
    int32_t mana = 9;
    EXPECT_EQ(toskavel_spell_cast(&s, &mana, 1, nullptr, nullptr, nullptr, &r), TOSKAVEL_INVALID);
    EXPECT_EQ(r.insufficient_mana, 1u);
    EXPECT_EQ(r.mana_left, 9);
    EXPECT_EQ(mana, 9);
    EXPECT_EQ(r.effect_count, 0u);

    mana = 10;
    ASSERT_EQ(toskavel_spell_cast(&s, &mana, 1, nullptr, nullptr, nullptr, &r), TOSKAVEL_OK);
    EXPECT_EQ(mana, 0);
    EXPECT_EQ(r.mana_left, 0);
    EXPECT_EQ(r.cost, 10);
    EXPECT_EQ(r.insufficient_mana, 0u);

    // A zero-cost spell, invariant bit 1, and one whose first slot is empty, bit 2, are refused
    // without touching mana and without flagging insufficient mana.
    const toskavel_spell free_spell = read_lenient(spl_image("Free", "", 0, {{1, 2, 0, ""}}));
    const toskavel_spell hollow = read_lenient(spl_image("Hollow", "", 3, {{0, 0, 0, ""}, {1, 1, 0, ""}}));
    for (const toskavel_spell* bad : {&free_spell, &hollow}) {
        mana = 50;
        EXPECT_EQ(toskavel_spell_cast(bad, &mana, 1, nullptr, nullptr, nullptr, &r), TOSKAVEL_INVALID);
        EXPECT_EQ(mana, 50);
        EXPECT_EQ(r.insufficient_mana, 0u);
    }
    // Null spell, mana or result pointers are refused.
    EXPECT_EQ(toskavel_spell_cast(nullptr, &mana, 1, nullptr, nullptr, nullptr, &r), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_spell_cast(&s, nullptr, 1, nullptr, nullptr, nullptr, &r), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_spell_cast(&s, &mana, 1, nullptr, nullptr, nullptr, nullptr), TOSKAVEL_INVALID);
}

TEST(SpellCast, OutcomesPerEffect) {
    // Level 9 with fix 5 off: multiplier 3 for every kind but 0.
    const toskavel_spell s =
        read_lenient(spl_image("Mix", "", 4, {{2, 3, 0, ""}, {14, 3, 0, ""}, {29, 2, 1, ""}, {8, 5, 0, ""}}));
    toskavel_spell_cast_result r;
    int32_t mana = 4;
    // Kind 2's a of 3 scales to 9 and its value is negated to -9; kind 29 fills the reveal outputs
    // with a and b both scaled, 2*3 and 1*3; kind 8's 5*3 = 15 is cut to its cap of 9.
    ASSERT_EQ(toskavel_spell_cast(&s, &mana, 9, nullptr, &kSpellsOff, nullptr, &r), TOSKAVEL_OK);
    EXPECT_EQ(r.level_used, 9u);
    ASSERT_EQ(r.effect_count, 4u);
    EXPECT_EQ(r.effects[0].effect_class, 3u);
    EXPECT_EQ(r.effects[0].multiplier, 3u);
    EXPECT_EQ(r.effects[0].scaled_a, 9);
    EXPECT_EQ(r.effects[0].value, -9);
    EXPECT_EQ(r.effects[0].clamped_value, -9);
    EXPECT_EQ(r.effects[1].value, 9);
    EXPECT_EQ(r.effects[1].clamped_value, 7);  // hits: fix 10 is still on, cap 7
    EXPECT_EQ(r.reveal, 1u);
    EXPECT_EQ(r.reveal_a, 6);
    EXPECT_EQ(r.reveal_b, 3);
    EXPECT_EQ(r.effects[3].value, 15);
    EXPECT_EQ(r.effects[3].clamped_value, 9);
    // Index i counts class i+1: kinds 14 and 8 are class 1, none is class 2, kind 2 is class 3 and
    // kind 29 class 4.
    EXPECT_EQ(r.class_counts[0], 2u);  // 14 and 8
    EXPECT_EQ(r.class_counts[1], 0u);
    EXPECT_EQ(r.class_counts[2], 1u);
    EXPECT_EQ(r.class_counts[3], 1u);
    // Kind 29 is not a summon, so any_summon stays 0.
    EXPECT_EQ(r.any_summon, 0u);

    // A class-3 effect at multiplier 1, and the level raised to 1.
    const toskavel_spell curse =
        read_lenient(spl_image("Curse", "", 1, {{4, 3, 0, ""}, {35, 0, 0, ""}, {58, 6, 0, ""}, {60, 1, 0, ""}}));
    mana = 1;
    // Level -4 is raised to 1, where kind 4 has multiplier 1, so its a of 3 gives -3; kinds 35, 58
    // and 60 set their flags with a unscaled, and all three count toward class 4 at index 3.
    ASSERT_EQ(toskavel_spell_cast(&curse, &mana, -4, nullptr, nullptr, nullptr, &r), TOSKAVEL_OK);
    EXPECT_EQ(r.level_used, 1u);
    EXPECT_EQ(r.effects[0].value, -3);
    EXPECT_EQ(r.kind35, 1u);
    EXPECT_EQ(r.kind36, 0u);
    EXPECT_EQ(r.kind58, 1u);
    EXPECT_EQ(r.kind58_a, 6);
    EXPECT_EQ(r.kind59, 0u);
    EXPECT_EQ(r.kind60, 1u);
    EXPECT_EQ(r.kind60_a, 1);
    EXPECT_EQ(r.class_counts[3], 3u);
}

TEST(SpellCast, HitsEffectsClampToTheSwitchCap) {
    // At level 1 both slots keep multiplier 1, so only the cap changes between the two casts.
    const toskavel_spell s = read_lenient(spl_image("Vigour", "", 1, {{14, 6, 0, ""}, {18, 2, 0, ""}}));
    toskavel_spell_cast_result r;
    int32_t mana = 1;
    ASSERT_EQ(toskavel_spell_cast(&s, &mana, 1, nullptr, nullptr, nullptr, &r), TOSKAVEL_OK);
    EXPECT_EQ(r.effects[0].clamped_value, 4);  // no switches: cap 4
    EXPECT_EQ(r.effects[1].clamped_value, 2);
    // Mana is refilled because the first cast spent the whole 1.
    mana = 1;
    ASSERT_EQ(toskavel_spell_cast(&s, &mana, 1, nullptr, &kDefaults, nullptr, &r), TOSKAVEL_OK);
    EXPECT_EQ(r.effects[0].clamped_value, 6);  // fix 10 on: cap 7
}

TEST(SpellCast, SummonRangesAndRolls) {
    // Level 6 with fix 5 off: multiplier 2.
    const struct {
        uint16_t a, b;
        int32_t min, max;
    } cases[] = {{2, 0, 4, 4}, {2, 5, 4, 10}, {5, 2, 10, 10}, {0, 0, 0, 0}, {1, 3, 2, 6}};
    // The range runs from a*2 to the larger of a and b times 2: (2,5) gives 4..10, (5,2) gives
    // 10..10, and a b of 0 gives a single value.
    for (const auto& c : cases) {
        const toskavel_spell s = read_lenient(spl_image("Call", "", 1, {{22, c.a, c.b, "ORCS"}}));
        toskavel_spell_cast_result r;
        int32_t mana = 1;
        ASSERT_EQ(toskavel_spell_cast(&s, &mana, 6, nullptr, &kSpellsOff, nullptr, &r), TOSKAVEL_OK);
        EXPECT_EQ(r.effects[0].summon_min, c.min) << c.a << "," << c.b;
        EXPECT_EQ(r.effects[0].summon_max, c.max) << c.a << "," << c.b;
        EXPECT_EQ(r.effects[0].summon_roll, c.min) << "no generator: the minimum";
        EXPECT_EQ(r.any_summon, 1u);
        // summon_name is taken from the summon slot's name.
        EXPECT_STREQ(r.summon_name, "ORCS");
    }
}

// The only draws of a cast are the summon rolls, one per summon in slot order;
// the expected rolls come from an independent model of the generator.
TEST(SpellCast, SummonRollsFollowTheGeneratorInSlotOrder) {
    const toskavel_spell s = read_lenient(
        spl_image("Horde", "", 3, {{22, 1, 6, "ORCS"}, {1, 2, 0, ""}, {22, 2, 9, "WOLVES"}, {22, 3, 3, "TROLLS"}}));
    // For each seed the library generator and DrawModel start alike; the model then takes the
    // draws a cast is expected to make.
    for (uint64_t seed : {1ull, 16ull, 0xdeadbeefull}) {
        toskavel_rng rng;
        toskavel_rng_seed(&rng, seed);
        DrawModel model(seed);
        toskavel_spell_cast_result r;
        int32_t mana = 7;
        ASSERT_EQ(toskavel_spell_cast(&s, &mana, 1, nullptr, &kDefaults, &rng, &r), TOSKAVEL_OK);
        // Fix 5 on: summons keep multiplier 1.
        const int64_t r0 = model.uniform(1, 6);
        const int64_t r2 = model.uniform(2, 9);
        // 3..3 draws nothing.
        ASSERT_EQ(r.summon_count, 3u);
        // Summon entries keep slot order and record their slot index, so the kind-1 slot at index
        // 1 is skipped and WOLVES sits at index 2.
        EXPECT_EQ(r.summons[0].roll, r0);
        EXPECT_EQ(r.summons[0].effect_index, 0u);
        EXPECT_EQ(r.summons[1].roll, r2);
        EXPECT_EQ(r.summons[1].effect_index, 2u);
        EXPECT_STREQ(r.summons[1].name, "WOLVES");
        EXPECT_EQ(r.summons[2].roll, 3);
        // Totals add each summon's min, max and roll, the fixed 3..3 summon counted at 3.
        EXPECT_EQ(r.summon_total_min, 1 + 2 + 3);
        EXPECT_EQ(r.summon_total_max, 6 + 9 + 3);
        EXPECT_EQ(r.summon_total_roll, r0 + r2 + 3);
        // summon_name is the first summon's name, not the last one's.
        EXPECT_STREQ(r.summon_name, "ORCS");
        // 7 less the cost of 3.
        EXPECT_EQ(mana, 4);
        // The generator has taken exactly the model's draws.
        EXPECT_EQ(toskavel_rng_next_u64(&rng), model.next()) << seed;
    }
}

// ---- weights ----

TEST(SpellWeights, SlotAndSpellWeights) {
    // One kind-1 slot with a = 1 weighs 60 with the weighing switch off or a null set, and half
    // that, 30, under the defaults; a null spell weighs 0.
    const toskavel_spell one = read_lenient(spl_image("One", "", 1, {{1, 1, 0, ""}}));
    EXPECT_EQ(toskavel_spell_ai_weight(&one, &kWeighingOff), 60);
    EXPECT_EQ(toskavel_spell_ai_weight(&one, &kDefaults), 30);
    EXPECT_EQ(toskavel_spell_ai_weight(&one, nullptr), 60);
    EXPECT_EQ(toskavel_spell_ai_weight(nullptr, nullptr), 0);

    toskavel_effect_slot slot{};
    slot.kind = 22;
    slot.a = 3;
    slot.b = 4;
    // The terms read as a*10, a constant 20 and b*5 in both calls; with a and b at 65535 the sum
    // 983045 is kept whole, far past 16 bits.
    EXPECT_EQ(toskavel_spell_ai_slot_weight(&slot, &kDefaults), 30 + 20 + 20);
    slot.a = 65535;
    slot.b = 65535;
    EXPECT_EQ(toskavel_spell_ai_slot_weight(&slot, nullptr), 655350 + 20 + 327675);
    EXPECT_EQ(toskavel_spell_ai_slot_weight(nullptr, nullptr), 0);
}

// ---- the sample data root ----

// The spell records of the sample root, found through the data-root index by
// the paths the stem rules build, in whatever letter case they lie on disk.
TEST(SpellSample, RecordsReadThroughTheIndex) {
    // write_sample_root fills a temporary directory with a data root and its manifest; the VFS
    // opened on it is held by toskavel_vfs_owner for the rest of the test.
    toskavel_test::TempDir dir;
    toskavel_test::write_sample_root(dir / "root", dir / "MANIFEST");
    toskavel_vfs* vfs = nullptr;
    ASSERT_EQ(toskavel_vfs_open(&vfs, (dir / "root").c_str(), nullptr, nullptr), TOSKAVEL_OK);
    const toskavel_vfs_owner owner(vfs);
    const struct {
        const char* stem;
        toskavel_status strict;
        uint16_t cost;
        uint64_t leading;
    } cases[] = {
        {"fireball", TOSKAVEL_OK, 12, 2},
        {"Summon.spl", TOSKAVEL_OK, 20, 1},
        {"FARSIGHT", TOSKAVEL_OK, 5, 1},
        {"broken", TOSKAVEL_INVALID, 0, 1},
    };
    // The broken record has cost 0, so the lenient reader accepts it while the strict one reports
    // INVALID for bit 1.
    for (const auto& c : cases) {
        char path[32];
        ASSERT_EQ(toskavel_spell_build_spl_path(c.stem, path, sizeof path), TOSKAVEL_OK);
        uint8_t* data = nullptr;
        size_t size = 0;
        ASSERT_EQ(toskavel_vfs_read_file(vfs, path, &data, &size), TOSKAVEL_OK) << path;
        toskavel_spell s;
        EXPECT_EQ(toskavel_spl_read_lenient(data, size, &s), TOSKAVEL_OK) << path;
        EXPECT_EQ(s.mana_cost, c.cost) << path;
        EXPECT_EQ(s.leading_effect_count, c.leading) << path;
        EXPECT_EQ(toskavel_spl_read(data, size, &s), c.strict) << path;
        // The test releases the buffer toskavel_vfs_read_file returned with free.
        free(data);
    }
}
