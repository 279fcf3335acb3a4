/*
 * Exercises toskavel_tamb_res_parse and its accessors on byte images built by the tamb_header and
 * tamb_section helpers. Each image is a 40-byte header with a magic, a version and a font count,
 * then a directory of 40-byte font entries, then a chain of sections. Each section is an 8-byte
 * {record size, byte count} header, its data and 12 following bytes. The parse keeps a pointer
 * into the caller's buffer and fills a toskavel_tamb_res, which the record, string and tail
 * accessors then read through. A section that fails a check ends the walk, not the parse, and its
 * bytes and everything after them become the tail.
 */
#include "lib/formats/tamb_res.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/tamb_bytes.h"

using namespace toskavel_test;

namespace {

// One font entry, for use wherever the directory only has to be valid; with one font the directory
// ends at byte 80, where the first section header then sits.
const std::vector<TambFont> kOneFont = {{0x11223344, 12, 7, "Arial"}};

// Pairs the parse status with the result struct it filled, which is owned here and read through
// p.res.
struct Parsed {
    toskavel_status status;
    std::unique_ptr<toskavel_tamb_res> res;
};

Parsed parse(const Bytes& b) {
    // The result is value-initialised by make_unique, so any field the parser leaves alone reads
    // as zero.
    Parsed p{0, std::make_unique<toskavel_tamb_res>()};
    p.status = toskavel_tamb_res_parse(b.data(), b.size(), p.res.get());
    return p;
}

Parsed parse_vec(const std::vector<uint8_t>& v) {
    Parsed p{0, std::make_unique<toskavel_tamb_res>()};
    static const uint8_t nothing = 0;  // an empty file still has a buffer
    // An empty vector may hand out a null data(), which the parser refuses as INVALID; passing
    // this byte with size 0 lets an empty file reach the length check and report TRUNCATED.
    p.status = toskavel_tamb_res_parse(v.empty() ? &nothing : v.data(), v.size(), p.res.get());
    return p;
}

// Only the count matters to the walk, so 30 bytes at record size 10 make three records.
std::vector<uint8_t> records_of(size_t n, uint8_t byte = 'r') { return std::vector<uint8_t>(n, byte); }

}  // namespace

TEST(TambRes, HeaderAndFontDirectoryAreCheckedStrictly) {
    // One 40-byte header plus one 40-byte font entry; a section header would start here.
    const size_t dir_end = 40 + 40;
    Bytes good = tamb_header(5, kOneFont);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        toskavel_status want;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, TOSKAVEL_TRUNCATED});
    cases.push_back(
        {"magic only", std::vector<uint8_t>(good.vec().begin(), good.vec().begin() + 8), TOSKAVEL_TRUNCATED});
    cases.push_back({"39 bytes of a good header", std::vector<uint8_t>(good.vec().begin(), good.vec().begin() + 39),
                     TOSKAVEL_TRUNCATED});
    // 39 bytes fail on length before the magic is compared, so rubbish and a good prefix both give
    // TRUNCATED.
    cases.push_back({"39 bytes of rubbish", std::vector<uint8_t>(39, 0xFF), TOSKAVEL_TRUNCATED});
    // A complete header whose directory is absent is still a length failure, not INVALID.
    cases.push_back({"header without its directory", std::vector<uint8_t>(good.vec().begin(), good.vec().begin() + 40),
                     TOSKAVEL_TRUNCATED});
    cases.push_back({"directory one byte short",
                     std::vector<uint8_t>(good.vec().begin(), good.vec().begin() + dir_end - 1), TOSKAVEL_TRUNCATED});
    cases.push_back({"good", good.vec(), TOSKAVEL_OK});
    // Flipping the 0x20 bit of each of the first eight bytes in turn shows that every magic byte
    // is compared.
    for (size_t i = 0; i < 8; ++i) {
        Bytes b = good;
        b.put_u8(i, b.data()[i] ^ 0x20);
        cases.push_back({"magic byte changed", b.vec(), TOSKAVEL_INVALID});
    }
    // Offset 16 holds the font count; 0, 65 and the u32 maximum are refused, while the 1 written
    // by tamb_header passes.
    for (uint32_t count : {0u, 65u, 0xFFFFFFFFu}) {
        Bytes b = good;
        b.put_u32(16, count);
        cases.push_back({"font count out of range", b.vec(), TOSKAVEL_INVALID});
    }
    {
        Bytes b = good;
        // Offset 20 holds the directory entry size; 39 instead of 40 is invalid even though every
        // byte is present.
        b.put_u32(20, 39);
        cases.push_back({"entry size 39", b.vec(), TOSKAVEL_INVALID});
    }
    {
        // Offset 24 holds the directory byte count, which must match count × entry size: two fonts
        // need 80, so 40 is refused.
        Bytes b = tamb_header(0, {{}, {}});
        b.put_u32(24, 40);
        cases.push_back({"two fonts, 40 directory bytes", b.vec(), TOSKAVEL_INVALID});
    }
    {
        // The same header claiming a directory it does not have.
        Bytes b = tamb_header(0, {{}, {}});
        // 40 + 79 keeps all but the last directory byte, so the declared sizes agree and only the
        // length fails.
        b.vec().resize(40 + 79);
        cases.push_back({"two fonts, directory cut short", b.vec(), TOSKAVEL_TRUNCATED});
    }
    for (const auto& c : cases) {
        Parsed p = parse_vec(c.bytes);
        EXPECT_EQ(p.status, c.want) << c.what;
        // Any failing parse leaves the result empty: no data pointer and no sections.
        if (c.want != TOSKAVEL_OK) {
            EXPECT_EQ(p.res->data, nullptr) << c.what;
            EXPECT_EQ(p.res->section_count, 0u) << c.what;
        }
    }
}

TEST(TambRes, NullArgumentsAreRefused) {
    Bytes good = tamb_header(5, kOneFont);
    toskavel_tamb_res res;
    // A null buffer is INVALID even with a non-zero size, as is a null result.
    EXPECT_EQ(toskavel_tamb_res_parse(nullptr, 100, &res), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_tamb_res_parse(good.data(), good.size(), nullptr), TOSKAVEL_INVALID);
}

TEST(TambRes, HeaderValuesAndFontsAreCopied) {
    Bytes b = tamb_header(0x12345678, {{0xCAFEBABE, 14, 3, "Times"}, {1, 2, 9, "ABCDEFGH"}});
    Parsed p = parse(b);
    ASSERT_EQ(p.status, TOSKAVEL_OK);
    const toskavel_tamb_res& r = *p.res;
    // The result points into the caller's buffer instead of holding a copy, so the buffer must
    // outlive it.
    EXPECT_EQ(r.data, b.data());
    EXPECT_EQ(r.size, b.size());
    EXPECT_EQ(r.version, 0x12345678u);
    EXPECT_EQ(r.font_count, 2u);
    EXPECT_EQ(r.font_dir_bytes, 80u);
    EXPECT_EQ(r.fonts[0].tag, 0xCAFEBABEu);
    EXPECT_EQ(r.fonts[0].size, 14u);
    EXPECT_EQ(r.fonts[0].id, 3u);
    EXPECT_EQ(std::string(r.fonts[0].face), "Times");
    EXPECT_EQ(std::string(r.fonts[1].face), "ABCDEFGH");  // eight letters, no NUL
    // A file that ends right after the directory has no sections and no tail.
    EXPECT_EQ(r.section_count, 0u);
    // With nothing after the directory, the tail starts at the file's end.
    EXPECT_EQ(r.tail_offset, b.size());
    EXPECT_EQ(r.tail_size, 0u);
}

TEST(TambRes, SectionWalk) {
    // Each case: the bytes after the font directory, the expected sections
    // as {record size, record count, byte count}, and the tail's size.
    struct Want {
        uint32_t rs, count, bytes;
    };
    struct Case {
        const char* what;
        Bytes after;
        std::vector<Want> sections;
        // Expected tail size, from the tail's start to the end of the file.
        uint64_t tail;
    };
    std::vector<Case> cases;
    {
        Bytes s;
        // The default trailing gap is 12 bytes, so each section takes 8 + data + 12 and the next
        // header follows directly, leaving no tail.
        tamb_section(s, 10, records_of(30));
        tamb_section(s, 4, records_of(8));
        cases.push_back({"two sections with their gaps", s, {{10, 3, 30}, {4, 2, 8}}, 0});
    }
    {
        Bytes s;
        // A section is taken only if at least 12 bytes follow its data or its data ends the file;
        // 11 is one short, so all 8 + 30 + 11 bytes are tail.
        tamb_section(s, 10, records_of(30), 11);
        cases.push_back({"eleven bytes after the data", s, {}, 8 + 30 + 11});
    }
    {
        Bytes s;
        tamb_section(s, 10, records_of(30), 0);
        cases.push_back({"data ends the file", s, {{10, 3, 30}}, 0});
    }
    {
        Bytes s;
        tamb_section(s, 10, records_of(30), 13);
        // Of 13 bytes after the data, 12 belong to the section and the one left over is the tail.
        cases.push_back({"one spare byte is the tail", s, {{10, 3, 30}}, 1});
    }
    {
        Bytes s;
        // 25 is not a multiple of record size 10, so the section is rejected and all 8 + 25 + 12
        // bytes are tail.
        tamb_section(s, 10, records_of(25));
        cases.push_back({"byte count not a multiple", s, {}, 8 + 25 + 12});
    }
    {
        Bytes s;
        // Record size 10 with byte count 0 is refused; only the all-zero {0, 0} header counts as
        // an empty section.
        s.u32(10).u32(0).fill(12);
        cases.push_back({"byte count 0 with a record size", s, {}, 20});
    }
    {
        Bytes s;
        // A byte count reaching past the buffer stops the walk; it is not clamped.
        s.u32(1).u32(0xFFFFFFFF).fill(12);
        cases.push_back({"byte count past the end", s, {}, 20});
    }
    {
        Bytes s;
        // Two data bytes are declared but one is present: 8 + 1 = 9 bytes of tail.
        s.u32(1).u32(2).u8(7);
        cases.push_back({"last section's data cut short", s, {}, 9});
    }
    {
        Bytes s;
        // Too few bytes for a section header, so all 7 are tail.
        s.fill(7, 0xAB);
        cases.push_back({"fewer than 8 bytes left", s, {}, 7});
    }
    {
        Bytes s;
        // Empty sections are recorded as {0, 0, 0} only when a real section follows them.
        tamb_empty_section(s);
        tamb_empty_section(s);
        tamb_section(s, 4, records_of(4), 0);
        cases.push_back({"two empty sections before a real one", s, {{0, 0, 0}, {0, 0, 0}, {4, 1, 4}}, 0});
    }
    {
        Bytes s;
        tamb_empty_section(s);
        // The bad {0, 5} header also drops the empty header before it, so the tail starts at the
        // empty header: 20, plus 8 + 12 for the bad one, plus the 8 + 4 good section left behind
        // it.
        s.u32(0).u32(5).fill(12);
        tamb_section(s, 4, records_of(4), 0);
        cases.push_back({"empty header then {0, 5}", s, {}, 20 + 20 + 12});
    }
    {
        Bytes s;
        tamb_empty_section(s);
        // An empty header must lead to a real section; at the end of the file it is not recorded.
        cases.push_back({"empty header with nothing after it", s, {}, 20});
    }
    {
        Bytes s;
        tamb_empty_section(s);
        // The bad section takes the empty header before it down too: 20 + 8 + 25 bytes of tail.
        tamb_section(s, 10, records_of(25), 0);
        cases.push_back({"empty header before a bad section", s, {}, 20 + 8 + 25});
    }
    {
        Bytes s;
        // An empty section also needs its 12 trailing bytes; with 11, its 8 + 11 = 19 bytes are
        // tail.
        s.u32(0).u32(0).fill(11);
        cases.push_back({"empty header with 11 bytes after it", s, {}, 19});
    }
    {
        Bytes s;
        tamb_section(s, 6, records_of(12));
        tamb_empty_section(s);
        tamb_section(s, 2, records_of(2), 12);
        // Five bytes after the last section's full gap cannot form a header and become the tail.
        s.fill(5, 0xEE);
        cases.push_back({"tail after the sections", s, {{6, 2, 12}, {0, 0, 0}, {2, 1, 2}}, 5});
    }
    for (auto& c : cases) {
        // Every case uses the same valid header, so the parse always succeeds and only the walk
        // differs.
        Bytes b = tamb_header(1, kOneFont);
        b.raw(c.after.vec());
        Parsed p = parse(b);
        ASSERT_EQ(p.status, TOSKAVEL_OK) << c.what;
        const toskavel_tamb_res& r = *p.res;
        ASSERT_EQ(r.section_count, c.sections.size()) << c.what;
        // Headers follow each other at 8 + byte count + 12, starting right after the 80 bytes of
        // header and directory.
        uint64_t at = 80;
        for (size_t i = 0; i < c.sections.size(); ++i) {
            const toskavel_tamb_res_section& s = r.sections[i];
            EXPECT_EQ(s.record_size, c.sections[i].rs) << c.what << " #" << i;
            EXPECT_EQ(s.record_count, c.sections[i].count) << c.what << " #" << i;
            EXPECT_EQ(s.byte_count, c.sections[i].bytes) << c.what << " #" << i;
            EXPECT_EQ(s.header_offset, at) << c.what << " #" << i;
            EXPECT_EQ(s.data_offset, at + 8) << c.what << " #" << i;
            at += 8 + s.byte_count + 12;
        }
        EXPECT_EQ(r.tail_size, c.tail) << c.what;
        // The tail always runs to the end of the buffer.
        EXPECT_EQ(r.tail_offset + r.tail_size, b.size()) << c.what;
        uint64_t n = 0;
        // The tail accessor returns the tail's address and reports its size through n.
        EXPECT_EQ(toskavel_tamb_res_tail(&r, &n), b.data() + r.tail_offset) << c.what;
        EXPECT_EQ(n, c.tail) << c.what;
    }
}

TEST(TambRes, AtMost144SectionsAreRecorded) {
    Bytes b = tamb_header(1, kOneFont);
    // Each section is 8 + 1 + 12 = 21 bytes, so the 145th, turned away by the limit of 144, is
    // exactly the 21-byte tail.
    for (int i = 0; i < 145; ++i) tamb_section(b, 1, records_of(1));
    Parsed p = parse(b);
    ASSERT_EQ(p.status, TOSKAVEL_OK);
    EXPECT_EQ(p.res->section_count, 144u);
    EXPECT_EQ(p.res->tail_size, 21u);  // the 145th section, untouched
}

TEST(TambRes, EmptySectionsNeedSlotsForTheirWholeChain) {
    // 142 real sections leave two slots: one empty header and the real
    // section after it fit.
    {
        Bytes b = tamb_header(1, kOneFont);
        for (int i = 0; i < 142; ++i) tamb_section(b, 1, records_of(1));
        tamb_empty_section(b);
        // The final section has no gap and ends the file, so once the chain is recorded nothing is
        // left as tail.
        tamb_section(b, 1, records_of(1), 0);
        Parsed p = parse(b);
        ASSERT_EQ(p.status, TOSKAVEL_OK);
        EXPECT_EQ(p.res->section_count, 144u);
        EXPECT_EQ(p.res->tail_size, 0u);
    }
    // Two empty headers and a real section need three slots; with two left
    // the first empty header is refused.
    {
        Bytes b = tamb_header(1, kOneFont);
        for (int i = 0; i < 142; ++i) tamb_section(b, 1, records_of(1));
        tamb_empty_section(b);
        tamb_empty_section(b);
        tamb_section(b, 1, records_of(1), 0);
        Parsed p = parse(b);
        ASSERT_EQ(p.status, TOSKAVEL_OK);
        EXPECT_EQ(p.res->section_count, 142u);
        // The refused chain stays whole in the tail: two 20-byte empty sections and the 8 + 1 byte
        // real one.
        EXPECT_EQ(p.res->tail_size, 20u + 20u + 9u);
    }
    // With a single slot left no empty header is taken.
    {
        Bytes b = tamb_header(1, kOneFont);
        for (int i = 0; i < 143; ++i) tamb_section(b, 1, records_of(1));
        tamb_empty_section(b);
        tamb_section(b, 1, records_of(1), 0);
        Parsed p = parse(b);
        ASSERT_EQ(p.status, TOSKAVEL_OK);
        EXPECT_EQ(p.res->section_count, 143u);
    }
}

TEST(TambRes, RecordsAndTheirFields) {
    Bytes recs;
    recs.u32(1).u32(2).u32(3).u32(4).u32(0xA1B2C3D4);  // record 0: 20 bytes
    recs.u32(5).u32(6).u32(7).u32(8).u32(0xFFFFFFFF);  // record 1
    Bytes b = tamb_header(1, kOneFont);
    tamb_section(b, 20, recs.vec(), 0);
    Parsed p = parse(b);
    ASSERT_EQ(p.status, TOSKAVEL_OK);
    ASSERT_EQ(p.res->section_count, 1u);
    const toskavel_tamb_res* r = p.res.get();
    const toskavel_tamb_res_section* s = &r->sections[0];

    // Record i starts at data_offset + i × record size: 80 + 8 = 88, then 88 + 20 = 108; index 2
    // is past record_count.
    EXPECT_EQ(toskavel_tamb_res_record(r, s, 0), b.data() + 88);
    EXPECT_EQ(toskavel_tamb_res_record(r, s, 1), b.data() + 108);
    EXPECT_EQ(toskavel_tamb_res_record(r, s, 2), nullptr);
    EXPECT_EQ(toskavel_tamb_res_record(nullptr, s, 0), nullptr);
    EXPECT_EQ(toskavel_tamb_res_record(r, nullptr, 0), nullptr);

    struct {
        uint64_t i, offset;
        toskavel_status want;
        uint32_t value;
    } u32_cases[] = {
        {0, 0, TOSKAVEL_OK, 1},
        {0, 16, TOSKAVEL_OK, 0xA1B2C3D4},
        {1, 16, TOSKAVEL_OK, 0xFFFFFFFF},
        {1, 2, TOSKAVEL_OK, 0x00060000},
        {0, 17, TOSKAVEL_OVERRUN, 0},
        {0, 20, TOSKAVEL_OVERRUN, 0},
        {0, UINT64_MAX - 1, TOSKAVEL_OVERRUN, 0},
        {2, 0, TOSKAVEL_INVALID, 0},
    };
    // Reads are little-endian: record 1 starts 05 00 00 00 06 00 00 00, so four bytes at offset 2
    // are 00 00 06 00, read as 0x00060000. Offset 17 overruns because 17 + 4 > 20, UINT64_MAX - 1
    // must not wrap, and each failing case here sets the output to 0.
    for (const auto& c : u32_cases) {
        uint32_t v = 99;
        EXPECT_EQ(toskavel_tamb_res_record_u32(r, s, c.i, c.offset, &v), c.want) << c.i << "+" << c.offset;
        EXPECT_EQ(v, c.value) << c.i << "+" << c.offset;
    }
    EXPECT_EQ(toskavel_tamb_res_record_u32(r, s, 0, 0, nullptr), TOSKAVEL_INVALID);

    uint32_t rect[4] = {};
    EXPECT_EQ(toskavel_tamb_res_record_rect(r, s, 1, 0, rect), TOSKAVEL_OK);
    EXPECT_EQ(rect[0], 5u);
    EXPECT_EQ(rect[3], 8u);
    // A rect is four u32 values from the offset: from 4 they end at 20 and exactly fill record 1,
    // while from 5 they would need 21 bytes and overrun.
    EXPECT_EQ(toskavel_tamb_res_record_rect(r, s, 1, 4, rect), TOSKAVEL_OK);
    EXPECT_EQ(rect[3], 0xFFFFFFFFu);
    EXPECT_EQ(toskavel_tamb_res_record_rect(r, s, 1, 5, rect), TOSKAVEL_OVERRUN);
    EXPECT_EQ(toskavel_tamb_res_record_rect(r, nullptr, 0, 0, rect), TOSKAVEL_INVALID);
}

TEST(TambRes, AHandMadeSectionCannotReachOutsideTheBuffer) {
    Bytes b = tamb_header(1, kOneFont);
    tamb_section(b, 4, records_of(8), 0);
    Parsed p = parse(b);
    ASSERT_EQ(p.status, TOSKAVEL_OK);
    // A copy of a real section with its count raised; record lookup still checks the end of the
    // parsed buffer, not only record_count.
    toskavel_tamb_res_section forged = p.res->sections[0];
    forged.record_count = 1000;
    // The data is 8 bytes at record size 4 with no gap, so record 1 ends at the buffer's end and
    // record 2 would pass it.
    EXPECT_NE(toskavel_tamb_res_record(p.res.get(), &forged, 1), nullptr);
    EXPECT_EQ(toskavel_tamb_res_record(p.res.get(), &forged, 2), nullptr);
    // A data offset near the u64 maximum must not wrap round to a small address.
    forged.data_offset = UINT64_MAX - 2;
    EXPECT_EQ(toskavel_tamb_res_record(p.res.get(), &forged, 0), nullptr);
}

TEST(TambRes, FirstStringOfARecord) {
    Bytes recs;
    recs.raw(std::string("ab\0title\0", 9)).fill(7);     // record 0 (16 bytes)
    recs.raw(std::string("\x01picts\\town.pcx\0", 16));  // record 1
    recs.raw(std::string("nonulatallhere!!", 16));       // record 2
    recs.raw(
        std::string("xy\0\x7f"
                    "abc\0zzzzzzzz",
                    16));                                     // record 3: run after DEL
    recs.raw(std::string("abcdef\x80gh\0\0\0\0\0\0\0", 16));  // record 4: byte 0x80 breaks the run
    Bytes b = tamb_header(1, kOneFont);
    tamb_section(b, 16, recs.vec(), 0);
    Parsed p = parse(b);
    ASSERT_EQ(p.status, TOSKAVEL_OK);
    const toskavel_tamb_res_section* s = &p.res->sections[0];
    // With min 0 the two-letter "ab" is passed over for "title", while min 2 accepts it. A run
    // must be ended by a NUL inside the record, and the bytes 0x01, 0x7F and 0x80 each break a
    // run.
    struct {
        uint64_t i;
        uint32_t min;
        uint64_t buf_size;
        toskavel_status want;
        std::string text;
    } cases[] = {
        {0, 0, 64, TOSKAVEL_OK, "title"},
        {0, 2, 64, TOSKAVEL_OK, "ab"},
        {0, 6, 64, TOSKAVEL_NOT_FOUND, ""},
        {0, 0, 4, TOSKAVEL_OK, "tit"},  // cut to the buffer
        {0, 0, 1, TOSKAVEL_OK, ""},
        {1, 3, 64, TOSKAVEL_OK, "picts\\town.pcx"},
        {2, 3, 64, TOSKAVEL_NOT_FOUND, ""},  // the run is not ended by a NUL inside the record
        {3, 3, 64, TOSKAVEL_OK, "abc"},
        {4, 3, 64, TOSKAVEL_NOT_FOUND, ""},  // "gh" is too short, "abcdef" ends at 0x80
        {5, 3, 64, TOSKAVEL_INVALID, ""},
    };
    for (const auto& c : cases) {
        // Starts as "junk" to show that every case rewrites the buffer, to an empty string on
        // NOT_FOUND and INVALID.
        char buf[64] = "junk";
        EXPECT_EQ(toskavel_tamb_res_record_string(p.res.get(), s, c.i, c.min, buf, c.buf_size), c.want)
            << c.i << "/" << c.min;
        EXPECT_EQ(std::string(buf), c.text) << c.i << "/" << c.min;
    }
    char buf[8];
    EXPECT_EQ(toskavel_tamb_res_record_string(p.res.get(), s, 0, 0, nullptr, 8), TOSKAVEL_INVALID);
    // A zero buffer size is INVALID, since not even the terminator fits.
    EXPECT_EQ(toskavel_tamb_res_record_string(p.res.get(), s, 0, 0, buf, 0), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_tamb_res_record_string(nullptr, s, 0, 0, buf, 8), TOSKAVEL_INVALID);
}

TEST(TambRes, Classify) {
    struct {
        const char* name;
        int32_t want;
    } cases[] = {
        {"PICTS\\town.pcx", 1}, {"EdPicts\\a", 1}, {"picts\\", 1}, {"DLG_Main", 2}, {"dlg_", 2},
        {"picts/town.pcx", 0},  {"pict", 0},       {"dlg", 0},     {"", 0},         {nullptr, 0},
        {"xpicts\\a", 0},       {"edpicts/a", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(toskavel_tamb_res_classify(c.name), c.want) << (c.name ? c.name : "null");
}

TEST(TambRes, PathToVfs) {
    char buf[16];
    // Backslashes become forward slashes.
    toskavel_tamb_res_path_to_vfs("picts\\town.pcx", buf, sizeof buf);
    EXPECT_EQ(std::string(buf), "picts/town.pcx");
    // A size of 6 keeps five characters and the terminator.
    toskavel_tamb_res_path_to_vfs("a\\b\\c\\d\\e\\f\\g\\h\\i", buf, 6);
    EXPECT_EQ(std::string(buf), "a/b/c");
    // A null source writes an empty string.
    toskavel_tamb_res_path_to_vfs(nullptr, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), "");
    buf[0] = 'x';
    // Size 0 leaves the buffer untouched.
    toskavel_tamb_res_path_to_vfs("abc", buf, 0);
    EXPECT_EQ(buf[0], 'x');
    toskavel_tamb_res_path_to_vfs("abc", nullptr, 8);  // nothing happens
}

TEST(TambRes, ScanStrings) {
    std::string long_run(300, 'L');
    // Byte offsets: "ab" at 1, "abc" at 4, "xyz" at 8, byte 0x05 at 12, "tail-no-nul" at 13..23,
    // 300 L's from 25, and "end" with no NUL at the buffer's end.
    std::string data = std::string("\0ab\0abc\0", 8) + "xyz" + std::string("\0", 1) + "\x05" + "tail-no-nul" +
                       std::string("\0", 1) + long_run + std::string("\0", 1) + "end";
    using Hit = std::pair<std::string, uint64_t>;
    std::vector<Hit> hits;
    auto collect = [](const char* text, uint64_t offset, void* user) {
        static_cast<std::vector<Hit>*>(user)->emplace_back(text, offset);
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    // With min 0 neither "ab" nor the unterminated "end" is reported; each of the four runs found
    // ends in a NUL.
    EXPECT_EQ(toskavel_tamb_res_scan_strings(bytes, data.size(), 0, collect, &hits), 4u);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0], Hit("abc", 4));
    EXPECT_EQ(hits[1], Hit("xyz", 8));
    EXPECT_EQ(hits[2], Hit("tail-no-nul", 13));
    EXPECT_EQ(hits[3].first, std::string(255, 'L'));  // cut for the callback, counted once
    EXPECT_EQ(hits[3].second, 25u);
    // min 2 adds "ab"; min 12 leaves only the L run, since "tail-no-nul" has 11 characters. A null
    // callback still counts.
    EXPECT_EQ(toskavel_tamb_res_scan_strings(bytes, data.size(), 2, nullptr, nullptr), 5u);
    EXPECT_EQ(toskavel_tamb_res_scan_strings(bytes, data.size(), 12, nullptr, nullptr), 1u);
    // A null buffer counts nothing.
    EXPECT_EQ(toskavel_tamb_res_scan_strings(nullptr, 10, 3, nullptr, nullptr), 0u);
}

TEST(TambRes, TailOfNothing) {
    uint64_t n = 5;
    // A null result gives no tail and sets the size to 0.
    EXPECT_EQ(toskavel_tamb_res_tail(nullptr, &n), nullptr);
    EXPECT_EQ(n, 0u);
}
