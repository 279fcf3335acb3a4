/*
 * Checks the fixed-size record readers, which take a byte range and a length and fill a record
 * struct with lifted text fields, numbers and a raw copy of the image. Each test builds an image
 * with a support builder such as arm_bytes, reads it back, and compares the lifted fields and the
 * bytes returned by the *_raw accessors. The Kind table puts the six readers behind one callable,
 * so the size and null rules run as one loop over every kind. The code-patch tests build switch
 * sets and pass them to the *_read_cfg readers, which change hit and build-turn values in both the
 * lifted stats and the raw copy and set a patched flag. toskavel_her_base_hits applies the hero
 * rule on demand without raising a record already marked as patched.
 */
#include "lib/formats/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/record_bytes.h"

using namespace toskavel_test;

namespace {

// Every record kind behind one shape, so the size rules run as one table.
struct Kind {
    // Used only in failure messages, so a failing row names its kind.
    const char* name;
    // Inclusive bounds of the accepted length; each kind has one exact size except itm, which
    // accepts 216 to 218.
    uint64_t min_size, max_size;
    // Reads into a fresh record that was filled with 0xAA first; reports the
    // status and whether the record came back all zero.
    std::function<toskavel_status(const uint8_t*, uint64_t, bool* cleared)> read;
};

// Rec is deduced from the function pointer, so each kind's record type comes from its own reader
// and the table needs no explicit type.
template <typename Rec>
std::function<toskavel_status(const uint8_t*, uint64_t, bool*)> reader(toskavel_status (*fn)(const uint8_t*, uint64_t,
                                                                                             Rec*)) {
    return [fn](const uint8_t* d, uint64_t n, bool* cleared) {
        // A fresh record for every call, so no earlier read can leave bytes behind.
        auto rec = std::make_unique<Rec>();
        // 0xAA makes every byte the reader leaves untouched nonzero, so cleared ends true only if
        // the reader wrote zero over the whole record.
        std::memset(rec.get(), 0xAA, sizeof(Rec));
        toskavel_status st = fn(d, n, rec.get());
        const auto* p = reinterpret_cast<const unsigned char*>(rec.get());
        *cleared = true;
        // Scans every byte of the struct; a single nonzero byte turns cleared false for good, so a
        // reader that zeroes all but one field is caught.
        for (size_t i = 0; i < sizeof(Rec); ++i) *cleared = *cleared && p[i] == 0;
        return st;
    };
}

// The sizes here are the boundaries the size test probes at and around.
std::vector<Kind> kinds() {
    return {
        {"flg", 9, 9, reader(toskavel_flg_read)},     {"cit", 80, 80, reader(toskavel_cit_read)},
        {"arm", 252, 252, reader(toskavel_arm_read)}, {"itm", 216, 218, reader(toskavel_itm_read)},
        {"pgs", 228, 228, reader(toskavel_pgs_read)}, {"her", 1380, 1380, reader(toskavel_her_read)},
    };
}

// Stops at the first NUL; the full-width cases below (nine letters, 16 letters, 20 letters) expect
// the reader to place a NUL after the field's last byte.
std::string str(const char* s) { return std::string(s); }

}  // namespace

// For each kind, lengths 0 and min-1 must give TRUNCATED, min and max OK, and max+1, 4096 and
// UINT64_MAX INVALID.
TEST(Records, EveryReaderInsistsOnItsFileSize) {
    // Filled with 'x' so no text field holds a NUL; 4096 bytes is more than any accepted length,
    // so every read stays inside the buffer.
    std::vector<uint8_t> buf(4096, 'x');
    for (const Kind& k : kinds()) {
        // Built per kind because the boundaries come from k; for flg, min-1 is 8 and max+1 is 10.
        struct {
            uint64_t size;
            toskavel_status want;
        } cases[] = {
            {0, TOSKAVEL_TRUNCATED},
            {k.min_size - 1, TOSKAVEL_TRUNCATED},
            {k.min_size, TOSKAVEL_OK},
            {k.max_size, TOSKAVEL_OK},
            {k.max_size + 1, TOSKAVEL_INVALID},
            {4096, TOSKAVEL_INVALID},
            // A size that no buffer can have must be refused without reading.
            {UINT64_MAX, TOSKAVEL_INVALID},
        };
        for (const auto& c : cases) {
            bool cleared = false;
            EXPECT_EQ(k.read(buf.data(), c.size, &cleared), c.want) << k.name << " size " << c.size;
            // Only failed reads must leave the record all zero; successful reads of 'x' bytes are
            // not checked for content.
            if (c.want != TOSKAVEL_OK) {
                EXPECT_TRUE(cleared) << k.name << " size " << c.size;
            }
        }
    }
}

// The itm length is 216 plus trailing; the raw accessor must return rec.raw together with the
// image length, so 218 when extra is 2.
TEST(Records, ItemReaderAcceptsEachOfItsThreeSizes) {
    for (size_t extra : {0u, 1u, 2u}) {
        ItmFields f;
        f.trailing = extra;
        std::vector<uint8_t> img = itm_bytes(f);
        toskavel_itm rec;
        ASSERT_EQ(toskavel_itm_read(img.data(), img.size(), &rec), TOSKAVEL_OK);
        uint64_t n = 0;
        EXPECT_EQ(toskavel_itm_raw(&rec, &n), rec.raw);
        EXPECT_EQ(n, 216 + extra);
    }
}

// Two null cases: null data with a valid length must fail and still zero the record, and a null
// record pointer must fail for every reader.
TEST(Records, NullArgumentsAreRefused) {
    // Sized for the hero record, the largest kind, so every call below is given an accepted length
    // that fits in buf.
    uint8_t buf[1380] = {};
    for (const Kind& k : kinds()) {
        bool cleared = false;
        EXPECT_EQ(k.read(nullptr, k.min_size, &cleared), TOSKAVEL_INVALID) << k.name;
        EXPECT_TRUE(cleared) << k.name;
    }
    EXPECT_EQ(toskavel_flg_read(buf, 9, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_cit_read(buf, 80, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_arm_read(buf, 252, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_itm_read(buf, 216, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_pgs_read(buf, 228, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_her_read(buf, 1380, nullptr), TOSKAVEL_INVALID);
}

// A null record gives null data; the flg call shows the length out-parameter is set to 0, and the
// others show a null length pointer is accepted.
TEST(Records, RawAccessorsOfANullRecordGiveNothing) {
    uint64_t n = 99;
    EXPECT_EQ(toskavel_flg_raw(nullptr, &n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(toskavel_cit_raw(nullptr, nullptr), nullptr);
    EXPECT_EQ(toskavel_arm_raw(nullptr, nullptr), nullptr);
    EXPECT_EQ(toskavel_itm_raw(nullptr, nullptr), nullptr);
    EXPECT_EQ(toskavel_pgs_raw(nullptr, nullptr), nullptr);
    EXPECT_EQ(toskavel_her_raw(nullptr, nullptr), nullptr);
}

// The raw copy keeps all 9 image bytes, including any after a NUL, such as "cd" in the third case,
// while the lifted basename stops at the NUL.
TEST(Records, FlagBasenameFillsItsWholeField) {
    struct {
        std::string field;
        std::string want;
    } cases[] = {
        {"red", "red"},
        {"ABCDEFGHI", "ABCDEFGHI"},        // nine letters, no NUL
        {std::string("ab\0cd", 5), "ab"},  // text ends at the first NUL
        {"", ""},
        {"\xe9t\xe9", "\xe9t\xe9"},  // bytes above 127 are kept
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> img = flg_bytes(c.field);
        toskavel_flg rec;
        ASSERT_EQ(toskavel_flg_read(img.data(), img.size(), &rec), TOSKAVEL_OK);
        EXPECT_EQ(str(rec.basename), c.want);
        uint64_t n = 0;
        const uint8_t* raw = toskavel_flg_raw(&rec, &n);
        ASSERT_EQ(n, 9u);
        EXPECT_EQ(std::memcmp(raw, img.data(), 9), 0);
    }
}

TEST(Records, CityLevelNamesComeFromTheirFourFields) {
    // The third name is exactly 20 letters with no NUL, and the fourth is empty.
    std::vector<uint8_t> img = cit_bytes({"Hamlet", "Village", "ABCDEFGHIJKLMNOPQRST", ""});
    toskavel_cit rec;
    ASSERT_EQ(toskavel_cit_read(img.data(), img.size(), &rec), TOSKAVEL_OK);
    EXPECT_EQ(str(rec.level_names[0]), "Hamlet");
    EXPECT_EQ(str(rec.level_names[1]), "Village");
    EXPECT_EQ(str(rec.level_names[2]), "ABCDEFGHIJKLMNOPQRST");  // 20 letters, no NUL
    EXPECT_EQ(str(rec.level_names[3]), "");
    // size records the length the record was read from, 80 here.
    EXPECT_EQ(rec.size, 80u);
}

// Fills every army field, including full-width ones without a NUL, and checks both the lifted text
// and the raw copy, which must equal the image byte for byte.
TEST(Records, ArmyFieldsAndStatsAreLiftedOut) {
    ArmFields f;
    f.name = "ABCDEFGHIJKLMNOP";  // 16 letters, no NUL
    f.description = std::string(128, 'd');
    f.id = "knight";
    // A plain read leaves these seven bytes as given; compare the code-patch test, where the
    // fourth and fifth change.
    f.stats = {11, 5, 12, 3, 4, 200, 255};
    f.type = "Heavy Cavalry";
    f.abilities = {"charge", "fly", "", ""};
    f.placement = "Plains";
    // 0x0123 has two different bytes, so the raw checks below can tell their order: 0x23 at 226,
    // then 0x01 at 227, low byte first.
    f.cost = 0x0123;
    f.filler = 0xEE;
    std::vector<uint8_t> img = arm_bytes(f);
    ASSERT_EQ(img.size(), 252u);

    toskavel_arm rec;
    ASSERT_EQ(toskavel_arm_read(img.data(), img.size(), &rec), TOSKAVEL_OK);
    EXPECT_EQ(str(rec.name), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(str(rec.description), std::string(128, 'd'));
    EXPECT_EQ(str(rec.id), "knight");
    const uint8_t stats[7] = {11, 5, 12, 3, 4, 200, 255};
    EXPECT_EQ(std::memcmp(rec.stats, stats, 7), 0);
    EXPECT_EQ(str(rec.type), "Heavy Cavalry");
    // The ability text is the field's text: it ends at the first token's NUL;
    // the other tokens stay in the raw copy.
    EXPECT_EQ(str(rec.ability), "charge");
    EXPECT_EQ(str(rec.placement), "Plains");
    // A plain read never patches.
    EXPECT_EQ(rec.build_turns_patched, 0);
    uint64_t n = 0;
    const uint8_t* raw = toskavel_arm_raw(&rec, &n);
    ASSERT_EQ(n, 252u);
    EXPECT_EQ(std::memcmp(raw, img.data(), 252), 0);
    EXPECT_EQ(raw[226], 0x23);
    EXPECT_EQ(raw[227], 0x01);
    // The second ability token "fly" is still readable at raw + 187 with its NUL, though the
    // lifted ability stopped at "charge".
    EXPECT_EQ(str(reinterpret_cast<const char*>(raw + 187)), "fly");
}

// With no NUL in any of the four ability tokens, the lifted ability is all of their letters
// together, and it must not run on into placement's letters.
TEST(Records, ArmyAbilityFieldWithoutAnyNulIsTakenWhole) {
    ArmFields f;
    f.abilities = {"aaaaaaaaa", "bbbbbbbbb", "ccccccccc", "ddddddddd"};
    f.placement = "ZZZZZZZZZ";  // the next field, also without NUL
    std::vector<uint8_t> img = arm_bytes(f);
    toskavel_arm rec;
    ASSERT_EQ(toskavel_arm_read(img.data(), img.size(), &rec), TOSKAVEL_OK);
    // 4 tokens of 9 letters give 36 characters; no 'Z' from placement appears.
    EXPECT_EQ(str(rec.ability), "aaaaaaaaabbbbbbbbbcccccccccddddddddd");
    EXPECT_EQ(str(rec.placement), "ZZZZZZZZZ");
}

// trailing 2 gives the longest, 218-byte form; 0xBEEF checks that both bytes of value are read.
TEST(Records, ItemFieldsAndValue) {
    ItmFields f;
    f.name = std::string(32, 'N');
    f.description = "A blade of some renown.";
    f.id = "ABCDEFGHIJKLMNOP";  // 16 letters, no NUL
    f.value = 0xBEEF;
    f.effects[0] = {3, 2, 0, "str"};
    f.trailing = 2;
    std::vector<uint8_t> img = itm_bytes(f);
    toskavel_itm rec;
    ASSERT_EQ(toskavel_itm_read(img.data(), img.size(), &rec), TOSKAVEL_OK);
    EXPECT_EQ(str(rec.name), std::string(32, 'N'));
    EXPECT_EQ(str(rec.description), "A blade of some renown.");
    EXPECT_EQ(str(rec.id), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(rec.value, 0xBEEF);
    EXPECT_EQ(rec.raw[184], 3);  // first effect's kind, left for the item rules
    // size is the input length, 216 + trailing.
    EXPECT_EQ(rec.size, 218u);
}

// The header words include 0xFFFF and 0x8001, so a lost high bit or a wrong width shows; only four
// unit names are given, the rest must read empty.
TEST(Records, SideRecordHeaderSideAndUnits) {
    std::vector<std::string> units = {"knight", "", "ABCDEFGHI", "archer"};
    std::vector<uint8_t> img = pgs_bytes({1, 2, 0x300, 0xFFFF, 0, 7, 0x8001}, "The Red Side", units);
    ASSERT_EQ(img.size(), 228u);
    toskavel_pgs rec;
    ASSERT_EQ(toskavel_pgs_read(img.data(), img.size(), &rec), TOSKAVEL_OK);
    const uint16_t header[7] = {1, 2, 0x300, 0xFFFF, 0, 7, 0x8001};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(rec.header[i], header[i]) << i;
    EXPECT_EQ(str(rec.side), "The Red Side");
    EXPECT_EQ(str(rec.units[0]), "knight");
    EXPECT_EQ(str(rec.units[1]), "");
    EXPECT_EQ(str(rec.units[2]), "ABCDEFGHI");
    EXPECT_EQ(str(rec.units[3]), "archer");
    // Slots 4 to 19 were never given names and must come back empty.
    for (int i = 4; i < 20; ++i) EXPECT_EQ(str(rec.units[i]), "") << i;
}

// Putting letters into bytes 226 and 227 would change units[19] if its field reached those bytes;
// the test expects "lastone" all the same.
TEST(Records, SideRecordLastUnitSitsBeforeTheTwoTrailingBytes) {
    std::vector<std::string> units(20);
    units[19] = "lastone";
    std::vector<uint8_t> img = pgs_bytes({}, "", units);
    img[226] = 'X';
    img[227] = 'Y';
    toskavel_pgs rec;
    ASSERT_EQ(toskavel_pgs_read(img.data(), img.size(), &rec), TOSKAVEL_OK);
    EXPECT_EQ(str(rec.units[19]), "lastone");
}

// class2 is 32 letters without a NUL; base_hits 2 goes into raw[222], and a plain read must leave
// it as is.
TEST(Records, HeroFields) {
    HerFields f;
    f.class_name = "Warrior";
    f.class2 = std::string(32, 'W');
    f.description = "Strong of arm.";
    f.id = "warrior";
    f.id_male = "warrm";
    f.id_female = "ABCDEFGHI";
    f.base_hits = 2;
    std::vector<uint8_t> img = her_bytes(f);
    ASSERT_EQ(img.size(), 1380u);
    toskavel_her rec;
    ASSERT_EQ(toskavel_her_read(img.data(), img.size(), &rec), TOSKAVEL_OK);
    EXPECT_EQ(str(rec.class_name), "Warrior");
    EXPECT_EQ(str(rec.class2), std::string(32, 'W'));
    EXPECT_EQ(str(rec.description), "Strong of arm.");
    EXPECT_EQ(str(rec.id), "warrior");
    EXPECT_EQ(str(rec.id_male), "warrm");
    EXPECT_EQ(str(rec.id_female), "ABCDEFGHI");
    EXPECT_EQ(rec.raw[222], 2);
    EXPECT_EQ(rec.hits_patched, 0);
    EXPECT_EQ(rec.size, 1380u);
}

namespace {

// Switch sets made word by word: word 0 is the master switch, word 1 + g the
// switch of group g ("hp" is group 9 with fix 10, "production-time" group
// 18 with fix 19).
toskavel_codepatch switches(bool master, bool hp, bool production_time) {
    // Zero-initialized, so every word not set below is off.
    toskavel_codepatch set{};
    set.words[0] = master;
    set.words[1 + 9] = hp;
    set.words[1 + 18] = production_time;
    return set;
}

}  // namespace

// Production time adds one build turn (stats[4]) and sets the flag; 0 is left alone with no flag,
// and 255 stays 255 but still sets the flag. With hp on, hits (stats[3]) above 7 are cut to 7,
// with no flag. A null set or master off changes nothing.
TEST(RecordsCodePatch, ArmyBuildTurnsAndHits) {
    const toskavel_codepatch none = switches(true, false, false);
    const toskavel_codepatch hp = switches(true, true, false);
    const toskavel_codepatch prod = switches(true, false, true);
    const toskavel_codepatch both = switches(true, true, true);
    const toskavel_codepatch master_off = switches(false, true, true);
    struct {
        const char* what;
        const toskavel_codepatch* set;
        uint8_t hits, turns;
        uint8_t want_hits, want_turns, want_flag;
    } cases[] = {
        {"null set", nullptr, 9, 3, 9, 3, 0},
        {"no fix", &none, 9, 3, 9, 3, 0},
        {"production time: one turn more", &prod, 9, 3, 9, 4, 1},
        {"production time: 1 becomes 2", &prod, 2, 1, 2, 2, 1},
        {"production time: 0 is left alone", &prod, 2, 0, 2, 0, 0},
        {"production time: 255 stays 255", &prod, 2, 255, 2, 255, 1},
        {"hp: 9 cut to 7", &hp, 9, 3, 7, 3, 0},
        {"hp: 7 stays", &hp, 7, 3, 7, 3, 0},
        {"hp: 0 stays", &hp, 0, 3, 0, 3, 0},
        {"both", &both, 200, 6, 7, 7, 1},
        {"master off", &master_off, 9, 3, 9, 3, 0},
    };
    for (const auto& c : cases) {
        ArmFields f;
        // Hits are stats[3] and turns stats[4]; stats[1] is checked below to show that no other
        // stat moves.
        f.stats = {1, 2, 3, c.hits, c.turns, 6, 7};
        std::vector<uint8_t> img = arm_bytes(f);
        toskavel_arm rec;
        ASSERT_EQ(toskavel_arm_read_cfg(img.data(), img.size(), c.set, &rec), TOSKAVEL_OK) << c.what;
        EXPECT_EQ(rec.stats[3], c.want_hits) << c.what;
        EXPECT_EQ(rec.stats[4], c.want_turns) << c.what;
        // The raw copy must carry the same patched values, so raw[156] and raw[157] follow
        // stats[3] and stats[4].
        EXPECT_EQ(rec.raw[156], c.want_hits) << c.what;
        EXPECT_EQ(rec.raw[157], c.want_turns) << c.what;
        // Only the build-turn change sets this flag; the hp cut alone, as in "hp: 9 cut to 7",
        // leaves it 0.
        EXPECT_EQ(rec.build_turns_patched, c.want_flag) << c.what;
        EXPECT_EQ(rec.stats[1], 2) << c.what;
    }
}

// A failing read with every switch on must apply nothing: the record stays zeroed, with size 0, no
// flag and the hero's raw[222] still 0.
TEST(RecordsCodePatch, ReadFailuresApplyNothing) {
    const toskavel_codepatch both = switches(true, true, true);
    ArmFields f;
    f.stats = {0, 1, 1, 9, 3, 0, 0};
    std::vector<uint8_t> img = arm_bytes(f);
    toskavel_arm arm;
    // One byte short of the army size.
    EXPECT_EQ(toskavel_arm_read_cfg(img.data(), 251, &both, &arm), TOSKAVEL_TRUNCATED);
    EXPECT_EQ(arm.size, 0u);
    EXPECT_EQ(arm.build_turns_patched, 0);
    EXPECT_EQ(toskavel_arm_read_cfg(img.data(), 252, &both, nullptr), TOSKAVEL_INVALID);

    HerFields h;
    h.base_hits = 1;
    std::vector<uint8_t> her = her_bytes(h);
    auto rec = std::make_unique<toskavel_her>();
    // One byte over the hero size, so INVALID rather than TRUNCATED.
    EXPECT_EQ(toskavel_her_read_cfg(her.data(), 1381, &both, rec.get()), TOSKAVEL_INVALID);
    EXPECT_EQ(rec->hits_patched, 0);
    EXPECT_EQ(rec->raw[222], 0);
}

// With hp on, base hits 1, 2 and 3 become 3, 5 and 7, 6 stays 6 and 9 is cut to 7, each setting
// the flag; 0 stays 0 with no flag. With hp off there is a cap of 4, so 6 becomes 4, and the flag
// is never set.
TEST(RecordsCodePatch, HeroBaseHits) {
    const toskavel_codepatch off = switches(true, false, false);
    const toskavel_codepatch hp = switches(true, true, false);
    struct {
        const char* what;
        const toskavel_codepatch* set;
        uint8_t base;
        uint8_t want_raw, want_flag;
    } cases[] = {
        {"hp: 1 becomes 3", &hp, 1, 3, 1},   {"hp: 2 becomes 5", &hp, 2, 5, 1},
        {"hp: 3 becomes 7", &hp, 3, 7, 1},   {"hp: 6 stays 6", &hp, 6, 6, 1},
        {"hp: 9 is cut to 7", &hp, 9, 7, 1}, {"hp: 0 stays 0", &hp, 0, 0, 0},
        {"off: 1 stays 1", &off, 1, 1, 0},   {"off: 6 is cut to 4", &off, 6, 4, 0},
        {"off: 0 stays 0", &off, 0, 0, 0},   {"null set reads plainly", nullptr, 6, 6, 0},
    };
    for (const auto& c : cases) {
        HerFields h;
        h.base_hits = c.base;
        std::vector<uint8_t> img = her_bytes(h);
        auto rec = std::make_unique<toskavel_her>();
        ASSERT_EQ(toskavel_her_read_cfg(img.data(), img.size(), c.set, rec.get()), TOSKAVEL_OK) << c.what;
        EXPECT_EQ(rec->raw[222], c.want_raw) << c.what;
        EXPECT_EQ(rec->hits_patched, c.want_flag) << c.what;
        // Asking again with the same switches gives the same number: a
        // patched record is not raised a second time.
        if (c.set) {
            EXPECT_EQ(toskavel_her_base_hits(rec.get(), c.set), c.want_raw) << c.what;
        }
    }
}

// base_hits reads raw[222] and hits_patched: an unflagged 3 with hp on gives 7, a flagged record
// gives its stored value, 200 with a null set is capped to 4, and a wrong size or a null record
// gives 0.
TEST(RecordsCodePatch, BaseHitsOfUnpatchedAndOddRecords) {
    const toskavel_codepatch hp = switches(true, true, false);
    HerFields h;
    h.base_hits = 3;
    std::vector<uint8_t> img = her_bytes(h);
    auto rec = std::make_unique<toskavel_her>();
    ASSERT_EQ(toskavel_her_read(img.data(), img.size(), rec.get()), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_her_base_hits(rec.get(), &hp), 7);  // unflagged 3 is raised
    EXPECT_EQ(toskavel_her_base_hits(rec.get(), nullptr), 3);
    rec->hits_patched = 1;
    EXPECT_EQ(toskavel_her_base_hits(rec.get(), &hp), 3);
    rec->raw[222] = 200;
    EXPECT_EQ(toskavel_her_base_hits(rec.get(), nullptr), 4);  // every fix off: cap 4
    // One byte short of the hero size makes base_hits give 0 even with hp on.
    rec->size = 1379;
    EXPECT_EQ(toskavel_her_base_hits(rec.get(), &hp), 0);
    EXPECT_EQ(toskavel_her_base_hits(nullptr, &hp), 0);
}
