/*
 * Tests for the scenario reader. Header and record checks run on hand-built byte buffers, and the
 * folder-level open runs on files written to temporary folders: the sample scenario, damaged
 * copies of it, unreadable files, a sparse oversized file, a pipe, a very long path and the
 * generator's root. The parse functions keep pointers into the caller's bytes rather than copies,
 * so several tests change a buffer after parsing and expect reads to see the change. Status 0 is
 * success. Open reports 1 for a missing map, 2 for a missing folder, 3 for bad arguments or
 * over-long data, 4 for short data and 5 for an index past the end.
 */
#include "lib/formats/scenario.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/formats/bmp.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/sample/sample_scenario.h"
#include "tests/support/scenario_bytes.h"

using toskavel_test::Bytes;
using toskavel_test::ScnMap;
using toskavel_test::TempDir;

namespace {

// A MAP.DAT header with the given words, followed by cell bytes.
std::vector<uint8_t> map_header(uint32_t w, uint32_t h, uint32_t stride, uint32_t log2, uint32_t cells,
                                uint32_t w10 = 250, uint32_t w12 = 200, uint32_t r14 = 0, uint32_t r16 = 0) {
    // Nine 16-bit words make the 18-byte header: width, height, stride, stride exponent, cell
    // count, then the words at byte offsets 10 and 12, which the parser requires to be 250 and
    // 200. The two words after those must be zero.
    Bytes b;
    b.u16(w).u16(h).u16(stride).u16(log2).u16(cells).u16(w10).u16(w12).u16(r14).u16(r16);
    return b.vec();
}

// Cells are 10 bytes each, so a valid file has cell count × 10 bytes after the header. For
// example, width 100 and height 2 use stride 128, giving 256 cells and 2560 bytes.
std::vector<uint8_t> with_cells(std::vector<uint8_t> header, size_t cell_bytes) {
    header.resize(header.size() + cell_bytes, 0);
    return header;
}

// The valid rows show the stride is the smallest power of two at or above the width, and the cell
// count is stride × height. Width 100 gives stride 128 and exponent 7; width 129 gives 256 and 8.
// 256 × 256 is refused because its 65536 cells cannot fit in the 16-bit count word. Missing bytes
// give 4, while extra bytes or any wrong word give 3.
TEST(ScenarioMap, HeaderChecks) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        toskavel_status status;
        uint16_t stride, log2;
    } cases[] = {
        {"width 1", with_cells(map_header(1, 3, 1, 0, 3), 30), 0, 1, 0},
        {"width 100", with_cells(map_header(100, 2, 128, 7, 256), 2560), 0, 128, 7},
        {"width 128", with_cells(map_header(128, 1, 128, 7, 128), 1280), 0, 128, 7},
        {"width 129", with_cells(map_header(129, 1, 256, 8, 256), 2560), 0, 256, 8},
        {"256 x 255", with_cells(map_header(256, 255, 256, 8, 65280), 652800), 0, 256, 8},
        {"256 x 256", with_cells(map_header(256, 256, 256, 8, 0), 655360), 3, 0, 0},
        {"17 bytes", std::vector<uint8_t>(17, 0), 4, 0, 0},
        {"width 0", with_cells(map_header(0, 1, 1, 0, 1), 10), 3, 0, 0},
        {"height 0", with_cells(map_header(1, 0, 1, 0, 0), 0), 3, 0, 0},
        {"stride too big", with_cells(map_header(100, 1, 256, 8, 256), 2560), 3, 0, 0},
        {"stride too small", with_cells(map_header(100, 1, 64, 6, 64), 640), 3, 0, 0},
        {"log2 wrong", with_cells(map_header(100, 1, 128, 6, 128), 1280), 3, 0, 0},
        {"cell count wrong", with_cells(map_header(100, 1, 128, 7, 127), 1270), 3, 0, 0},
        {"word 10 wrong", with_cells(map_header(2, 1, 2, 1, 2, 251), 20), 3, 0, 0},
        {"word 12 wrong", with_cells(map_header(2, 1, 2, 1, 2, 250, 0), 20), 3, 0, 0},
        {"byte 14 set", with_cells(map_header(2, 1, 2, 1, 2, 250, 200, 1), 20), 3, 0, 0},
        {"byte 17 set", with_cells(map_header(2, 1, 2, 1, 2, 250, 200, 0, 0x100), 20), 3, 0, 0},
        {"one byte short", with_cells(map_header(2, 1, 2, 1, 2), 19), 4, 0, 0},
        {"one byte long", with_cells(map_header(2, 1, 2, 1, 2), 21), 3, 0, 0},
        {"header only", map_header(2, 1, 2, 1, 2), 4, 0, 0},
        // A width above 32768 would need a stride of 65536, which the field cannot hold.
        {"width 40000", with_cells(map_header(40000, 1, 0, 16, 0), 0), 3, 0, 0},
    };
    for (const auto& c : cases) {
        toskavel_map m;
        // Filling the output with 0xAB first means every field checked below must have been
        // written by the parser, on both success and failure.
        std::memset(&m, 0xAB, sizeof m);
        toskavel_status st = toskavel_map_parse(c.bytes.data(), c.bytes.size(), &m);
        EXPECT_EQ(st, c.status) << c.what;
        if (st == 0) {
            EXPECT_EQ(m.stride, c.stride) << c.what;
            EXPECT_EQ(m.stride_log2, c.log2) << c.what;
            // The cell pointer aims into the caller's buffer just past the 18-byte header, so the
            // buffer must outlive the parsed map.
            EXPECT_EQ(m.cells, c.bytes.data() + 18) << c.what;
            EXPECT_EQ(m.cell_bytes, c.bytes.size() - 18) << c.what;
            EXPECT_EQ(m.cell_count, m.cell_bytes / 10) << c.what;
        } else {
            // On failure the parser clears the view: null cells and zero width, not leftover
            // bytes.
            EXPECT_EQ(m.cells, nullptr) << c.what;
            EXPECT_EQ(m.width, 0) << c.what;
        }
    }
    toskavel_map m;
    // A null data pointer or a null output pointer is rejected with 3, whatever the length.
    EXPECT_EQ(toskavel_map_parse(nullptr, 30, &m), 3);
    uint8_t one = 0;
    EXPECT_EQ(toskavel_map_parse(&one, 1, nullptr), 3);
}

// Width 100 is stored with stride 128, so columns 100..127 are padding. toskavel_map_cell returns
// them but toskavel_map_in_map reports 0. A cell's offset is 18 + (x + y × stride) × 10; for (5,
// 2) that is 18 + (5 + 256) × 10 = 2628. Any x at or past the stride, or y at or past the height,
// yields null.
TEST(ScenarioMap, CellsAndPaddingColumns) {
    ScnMap fixture(100, 3);
    fixture.cell(5, 2)[0] = 0x11;
    fixture.cell(127, 1)[9] = 0x22;  // a padding cell
    std::vector<uint8_t> bytes = fixture.bytes();
    toskavel_map m;
    ASSERT_EQ(toskavel_map_parse(bytes.data(), bytes.size(), &m), 0);
    EXPECT_EQ(m.stride, 128);
    const struct {
        uint32_t x, y;
        bool cell;
        int in_map;
        size_t offset;
    } cases[] = {
        {0, 0, true, 1, 18},
        {5, 2, true, 1, 18 + (5 + 2 * 128) * 10},
        {99, 2, true, 1, 18 + (99 + 2 * 128) * 10},
        {100, 0, true, 0, 18 + 100 * 10},
        {127, 1, true, 0, 18 + (127 + 128) * 10},
        {128, 0, false, 0, 0},
        {0, 3, false, 0, 0},
        {UINT32_MAX, UINT32_MAX, false, 0, 0},
    };
    for (const auto& c : cases) {
        const uint8_t* cell = toskavel_map_cell(&m, c.x, c.y);
        EXPECT_EQ(cell != nullptr, c.cell) << c.x << "," << c.y;
        if (cell) {
            EXPECT_EQ(cell, bytes.data() + c.offset) << c.x << "," << c.y;
        }
        EXPECT_EQ(toskavel_map_in_map(&m, c.x, c.y), c.in_map) << c.x << "," << c.y;
    }
    EXPECT_EQ(toskavel_map_cell(&m, 5, 2)[0], 0x11);
    EXPECT_EQ(toskavel_map_cell(&m, 127, 1)[9], 0x22);
    EXPECT_EQ(toskavel_map_cell(nullptr, 0, 0), nullptr);
    EXPECT_EQ(toskavel_map_in_map(nullptr, 0, 0), 0);

    // A view put together by hand that claims more rows than its bytes hold.
    toskavel_map short_view = m;
    short_view.height = 10;
    short_view.cell_bytes = 128 * 10;
    EXPECT_NE(toskavel_map_cell(&short_view, 127, 0), nullptr);
    EXPECT_EQ(toskavel_map_cell(&short_view, 0, 1), nullptr);
    toskavel_map no_cells = m;
    no_cells.cells = nullptr;
    EXPECT_EQ(toskavel_map_cell(&no_cells, 0, 0), nullptr);
}

// The returned map points into storage, so storage must stay alive and unchanged for as long as
// the map is used.
toskavel_map small_map(std::vector<uint8_t>& storage, uint16_t w, uint16_t h) {
    storage = ScnMap(w, h).bytes();
    toskavel_map m{};
    EXPECT_EQ(toskavel_map_parse(storage.data(), storage.size(), &m), 0);
    return m;
}

using ParseFn = toskavel_status (*)(const uint8_t*, size_t, const toskavel_map*, toskavel_placement_table*);

// Each placement file is a 16-bit count followed by fixed-size records holding 16-bit x and y
// words. Cities use 208-byte records with x and y at 162 and 164; ruins use 192 bytes and sites
// 154, both with x and y at 148 and 150. With a map, x must be below the width and y below the
// height. Without a map, coordinates are not bounded.
TEST(ScenarioPlacements, SizesAndCoordinates) {
    std::vector<uint8_t> storage;
    toskavel_map map = small_map(storage, 10, 8);
    const struct {
        const char* what;
        ParseFn parse;
        size_t record;
        uint16_t xo, yo;
    } kinds[] = {
        {"city", toskavel_city_table_parse, 208, 162, 164},
        {"ruin", toskavel_ruin_table_parse, 192, 148, 150},
        {"site", toskavel_site_table_parse, 154, 148, 150},
    };
    for (const auto& k : kinds) {
        auto record = [&](uint16_t x, uint16_t y) {
            std::vector<uint8_t> r(k.record, 0);
            r[k.xo] = static_cast<uint8_t>(x);
            r[k.xo + 1] = static_cast<uint8_t>(x >> 8);
            r[k.yo] = static_cast<uint8_t>(y);
            r[k.yo + 1] = static_cast<uint8_t>(y >> 8);
            return r;
        };
        auto file = [&](std::vector<std::vector<uint8_t>> recs) { return toskavel_test::scn_placement_file(recs); };
        // Two records at the map's opposite corners, (0, 0) and (9, 7), are the last in-bounds
        // cells of the 10 × 8 map.
        std::vector<uint8_t> two = file({record(0, 0), record(9, 7)});
        std::vector<uint8_t> longer = two;
        longer.push_back(0);
        std::vector<uint8_t> shorter(two.begin(), two.end() - 1);
        std::vector<uint8_t> count_says_three = two;
        // Only the count's low byte is changed, so the count now claims three records while the
        // bytes hold two. The file is then short, which gives status 4.
        count_says_three[0] = 3;
        const struct {
            const char* what;
            std::vector<uint8_t> bytes;
            bool with_map;
            toskavel_status status;
            uint16_t count;
        } cases[] = {
            {"empty table", file({}), true, 0, 0},
            {"one byte", std::vector<uint8_t>(1, 0), true, 4, 0},
            {"no bytes", std::vector<uint8_t>(), true, 4, 0},
            {"two records", two, true, 0, 2},
            {"one byte long", longer, true, 3, 0},
            {"one byte short", shorter, true, 4, 0},
            {"count above the records", count_says_three, true, 4, 0},
            {"x at the width", file({record(10, 0)}), true, 3, 0},
            {"y at the height", file({record(0, 8)}), true, 3, 0},
            {"off the map without a map", file({record(500, 900)}), false, 0, 1},
        };
        for (const auto& c : cases) {
            toskavel_placement_table t;
            std::memset(&t, 0xCD, sizeof t);
            // Empty cases still pass a non-null pointer with size 0, because a null data pointer
            // alone returns 3. This keeps the "no bytes" case testing the length check.
            const uint8_t* data = c.bytes.empty() ? storage.data() : c.bytes.data();
            toskavel_status st = k.parse(data, c.bytes.size(), c.with_map ? &map : nullptr, &t);
            EXPECT_EQ(st, c.status) << k.what << ": " << c.what;
            if (st == 0) {
                EXPECT_EQ(t.count, c.count) << k.what << ": " << c.what;
                EXPECT_EQ(t.record_size, k.record);
                EXPECT_EQ(t.x_offset, k.xo);
                EXPECT_EQ(t.y_offset, k.yo);
                // The records pointer aims into the input right after the 2-byte count.
                EXPECT_EQ(t.records, data + 2);
            } else {
                EXPECT_EQ(t.records, nullptr) << k.what << ": " << c.what;
                EXPECT_EQ(t.count, 0) << k.what << ": " << c.what;
            }
        }
        toskavel_placement_table t;
        EXPECT_EQ(k.parse(nullptr, 2, nullptr, &t), 3);
        EXPECT_EQ(k.parse(two.data(), two.size(), nullptr, nullptr), 3);
    }
}

TEST(ScenarioPlacements, GetReadsNameCoordinatesAndRecord) {
    toskavel_test::ScnCity c;
    // The 16-character name fills its field with no terminator. toskavel_placement_get must still
    // hand back a terminated 16-character string.
    c.name = "ABCDEFGHIJKLMNOP";  // 16 characters, no NUL in the field
    c.x = 300;
    c.y = 2;
    std::vector<uint8_t> rec_a = toskavel_test::scn_city_record(c);
    c.name = "Bree";
    c.x = 1;
    // 513 is 0x0201, so this y value checks that both bytes of the little-endian word are read.
    // The same goes for x = 300 above.
    c.y = 513;
    std::vector<uint8_t> file = toskavel_test::scn_placement_file({rec_a, toskavel_test::scn_city_record(c)});
    toskavel_placement_table t;
    ASSERT_EQ(toskavel_city_table_parse(file.data(), file.size(), nullptr, &t), 0);
    toskavel_placement p;
    ASSERT_EQ(toskavel_placement_get(&t, 0, &p), 0);
    EXPECT_STREQ(p.name, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(p.x, 300);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(p.record, file.data() + 2);
    ASSERT_EQ(toskavel_placement_get(&t, 1, &p), 0);
    EXPECT_STREQ(p.name, "Bree");
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 513);
    EXPECT_EQ(p.record, file.data() + 2 + 208);
    // An index equal to the count returns 5 and clears the record pointer.
    EXPECT_EQ(toskavel_placement_get(&t, 2, &p), 5);
    EXPECT_EQ(p.record, nullptr);
    EXPECT_EQ(toskavel_placement_get(nullptr, 0, &p), 3);
    EXPECT_EQ(toskavel_placement_get(&t, 0, nullptr), 3);
    // A table put together by hand whose words lie past its records.
    toskavel_placement_table bad = t;
    // A 20-byte record size puts the x word at 162 past each record, so get refuses with 3. It
    // checks the field offsets against the record size, not only the count.
    bad.record_size = 20;
    EXPECT_EQ(toskavel_placement_get(&bad, 0, &p), 3);
}

// SIDES.DAT is nine 452-byte records (4068 bytes) whose first byte is the active flag. The active
// count covers records 0..7 only, so the active neutral record 8 counts as 0. Any nonzero flag
// counts, as the 7 written into record 3 shows.
TEST(ScenarioSides, SizesActiveFlagsAndFields) {
    std::vector<uint8_t> file(4068, 0);
    file[8 * 452] = 1;  // only the neutral record is active
    toskavel_sides sides;
    ASSERT_EQ(toskavel_sides_parse(file.data(), file.size(), &sides), 0);
    EXPECT_EQ(toskavel_sides_active_count(&sides), 0);
    EXPECT_EQ(toskavel_sides_active(&sides, 8), 1);
    EXPECT_EQ(toskavel_sides_active(&sides, 9), 0);
    EXPECT_EQ(toskavel_sides_neutral_record(&sides), file.data() + 8 * 452);
    EXPECT_EQ(toskavel_sides_record(&sides, 9), nullptr);
    EXPECT_EQ(toskavel_sides_record(nullptr, 0), nullptr);
    // These writes come after parsing and still change the count. The parsed sides view reads the
    // caller's buffer live.
    file[0] = 1;
    file[3 * 452] = 7;
    EXPECT_EQ(toskavel_sides_active_count(&sides), 2);
    EXPECT_EQ(toskavel_sides_active_count(nullptr), 0);

    const struct {
        size_t size;
        toskavel_status status;
    } sizes[] = {{4068, 0}, {4067, 4}, {4069, 3}, {0, 4}, {452, 4}};
    std::vector<uint8_t> big(5000, 0);
    for (const auto& s : sizes) {
        toskavel_sides v;
        EXPECT_EQ(toskavel_sides_parse(big.data(), s.size, &v), s.status) << s.size;
        // Here v starts uninitialised, so a null records pointer on failure shows the parser
        // clears it.
        EXPECT_EQ(v.records == nullptr, s.status != 0);
    }

    toskavel_test::ScnSide side;
    side.active = 3;
    // A 32-character name fills its field without a terminator, yet info.name is expected to read
    // back all 32 characters.
    side.name = std::string(32, 'N');  // fills its field
    side.text = "text";
    side.first_tag = "ABCDEFGHI";
    side.tags = {"t0", "t1", "", "t3"};
    side.first_word = 0x1234;
    side.second_word = 7;
    side.third_word = 0xFFFF;
    side.second_name = "Second";
    side.more_tags[0] = "m0";
    side.more_tags[19] = "m19";
    std::vector<uint8_t> rec = toskavel_test::scn_side_record(side);
    ASSERT_EQ(rec.size(), 452u);
    // The record is copied into slot 2 after parsing, so the get below sees it through the live
    // buffer.
    std::memcpy(file.data() + 2 * 452, rec.data(), 452);
    toskavel_side_info info;
    ASSERT_EQ(toskavel_sides_get(&sides, 2, &info), 0);
    EXPECT_EQ(info.active, 3);
    EXPECT_EQ(std::string(info.name), std::string(32, 'N'));
    EXPECT_STREQ(info.text, "text");
    EXPECT_STREQ(info.first_tag, "ABCDEFGHI");
    EXPECT_STREQ(info.tags[0], "t0");
    EXPECT_STREQ(info.tags[2], "");
    EXPECT_STREQ(info.tags[3], "t3");
    EXPECT_EQ(info.first_word, 0x1234);
    EXPECT_EQ(info.second_word, 7);
    EXPECT_EQ(info.third_word, 0xFFFF);
    EXPECT_STREQ(info.second_name, "Second");
    EXPECT_STREQ(info.more_tags[0], "m0");
    EXPECT_STREQ(info.more_tags[19], "m19");
    EXPECT_EQ(info.record, file.data() + 2 * 452);

    EXPECT_EQ(toskavel_sides_get(&sides, 9, &info), 5);
    EXPECT_EQ(info.record, nullptr);
    EXPECT_EQ(toskavel_sides_get(nullptr, 0, &info), 3);
    EXPECT_EQ(toskavel_sides_get(&sides, 0, nullptr), 3);
    ASSERT_EQ(toskavel_sides_neutral(&sides, &info), 0);
    EXPECT_EQ(info.active, 1);
    // toskavel_side_record_parse also demands exactly 452 bytes: 451 gives 4 and 453 gives 3.
    EXPECT_EQ(toskavel_side_record_parse(rec.data(), 451, &info), 4);
    EXPECT_EQ(toskavel_side_record_parse(big.data(), 453, &info), 3);
    EXPECT_EQ(info.record, nullptr);
}

// Scenario metadata accepts exactly 375 or 376 bytes, and the world file exactly 9 or 44. Sizes
// between or around these fail with 4 when below the smallest and 3 otherwise. Blobs must match
// the expected size exactly. An area file must be a nonzero multiple of 34 bytes; an empty one is
// 3, not 4, and on failure the area count is 0.
TEST(ScenarioAreasAndBlobs, Sizes) {
    std::vector<uint8_t> big(2000, 'a');
    const struct {
        const char* what;
        toskavel_status (*check)(const uint8_t*, size_t);
        size_t size;
        toskavel_status status;
    } cases[] = {
        {"scenario 374", toskavel_scenario_meta_parse, 374, 4},
        {"scenario 375", toskavel_scenario_meta_parse, 375, 0},
        {"scenario 376", toskavel_scenario_meta_parse, 376, 0},
        {"scenario 377", toskavel_scenario_meta_parse, 377, 3},
        {"world 8", toskavel_world_parse, 8, 4},
        {"world 9", toskavel_world_parse, 9, 0},
        {"world 10", toskavel_world_parse, 10, 3},
        {"world 43", toskavel_world_parse, 43, 3},
        {"world 44", toskavel_world_parse, 44, 0},
        {"world 45", toskavel_world_parse, 45, 3},
        {"world 0", toskavel_world_parse, 0, 4},
    };
    for (const auto& c : cases) EXPECT_EQ(c.check(big.data(), c.size), c.status) << c.what;
    EXPECT_EQ(toskavel_world_parse(nullptr, 9), 3);
    EXPECT_EQ(toskavel_scenario_meta_parse(nullptr, 375), 3);

    const struct {
        size_t size, expected;
        toskavel_status status;
    } blobs[] = {{508, 508, 0}, {507, 508, 4}, {509, 508, 3}, {0, 348, 4}, {1942, 1942, 0}};
    for (const auto& b : blobs) {
        toskavel_scn_blob v;
        EXPECT_EQ(toskavel_scn_blob_parse(big.data(), b.size, b.expected, &v), b.status) << b.size;
        EXPECT_EQ(v.data == nullptr, b.status != 0);
        EXPECT_EQ(v.size, b.status == 0 ? b.size : 0u);
    }

    const struct {
        size_t size;
        toskavel_status status;
        size_t count;
    } areas[] = {{0, 3, 0}, {33, 3, 0}, {34, 0, 1}, {35, 3, 0}, {68, 0, 2}};
    for (const auto& a : areas) {
        toskavel_area_table t;
        EXPECT_EQ(toskavel_area_parse(big.data(), a.size, &t), a.status) << a.size;
        EXPECT_EQ(t.count, a.count) << a.size;
    }
}

TEST(ScenarioAreasAndBlobs, AreaNames) {
    // The second name is 34 characters, filling its whole 34-byte record with no terminator.
    std::vector<uint8_t> file = toskavel_test::scn_area_file({"North", std::string(34, 'L')});
    toskavel_area_table t;
    ASSERT_EQ(toskavel_area_parse(file.data(), file.size(), &t), 0);
    char buf[64];
    ASSERT_EQ(toskavel_area_name(&t, 0, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "North");
    ASSERT_EQ(toskavel_area_name(&t, 1, buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf), std::string(34, 'L'));
    // The name is cut to fit the buffer and terminated: 4 bytes hold "LLL" and a NUL.
    ASSERT_EQ(toskavel_area_name(&t, 1, buf, 4), 0);
    EXPECT_STREQ(buf, "LLL");
    // An out-of-range index returns 5 and also leaves the buffer as an empty string.
    EXPECT_EQ(toskavel_area_name(&t, 2, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "");
    // A zero-size buffer is rejected with 3, since there is no room even for the terminator.
    EXPECT_EQ(toskavel_area_name(&t, 0, buf, 0), 3);
    EXPECT_EQ(toskavel_area_name(nullptr, 0, buf, sizeof buf), 3);
    EXPECT_EQ(toskavel_area_name(&t, 0, nullptr, 5), 3);
}

// Writes the given files into a fresh folder.
void write_folder(const TempDir& dir, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    for (const auto& [name, bytes] : files) toskavel_test::write_file(dir / name, bytes);
}

// The sample writes all 14 scenario files. Index 0 is MAP.DAT, 1 CITY.DAT, 8 SIDES.DAT, 10
// AREA.DAT, 11 WORLD.DAT, 12 STRAT_L.BMP and 13 STRAT_S.BMP. Its 24 × 16 map uses stride 32, whose
// exponent is 5.
TEST(ScenarioOpen, SampleFolderOpensWithEveryFile) {
    toskavel_test::SampleScenario sample = toskavel_test::sample_scenario();
    TempDir dir;
    write_folder(dir, sample.files);
    toskavel_scenario* s = nullptr;
    ASSERT_EQ(toskavel_scenario_open(&s, dir.str().c_str()), 0);
    for (uint32_t i = 0; i < 14; ++i) {
        EXPECT_EQ(toskavel_scenario_present(s, i), 1) << toskavel_scenario_file_name(i);
        EXPECT_EQ(toskavel_scenario_status(s, i), 0) << toskavel_scenario_file_name(i);
        size_t size = 0;
        EXPECT_NE(toskavel_scenario_blob(s, i, &size), nullptr);
        EXPECT_EQ(size, sample.files[i].second.size()) << toskavel_scenario_file_name(i);
    }
    const toskavel_map* map = toskavel_scenario_map(s);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->width, 24);
    EXPECT_EQ(map->height, 16);
    EXPECT_EQ(map->stride, 32);
    EXPECT_EQ(map->stride_log2, 5);
    // The bridge over the river carries the road.
    const uint8_t* bridge = toskavel_map_cell(map, 9, 11);
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge[1], toskavel_test::kBridge);
    EXPECT_NE(bridge[9], 0);

    const toskavel_placement_table* cities = toskavel_scenario_cities(s);
    ASSERT_NE(cities, nullptr);
    ASSERT_EQ(cities->count, sample.cities.size());
    for (uint32_t i = 0; i < cities->count; ++i) {
        toskavel_placement p;
        ASSERT_EQ(toskavel_placement_get(cities, i, &p), 0);
        EXPECT_EQ(p.name, sample.cities[i].name);
        EXPECT_EQ(p.x, sample.cities[i].x);
        EXPECT_EQ(p.y, sample.cities[i].y);
    }
    ASSERT_NE(toskavel_scenario_ruins(s), nullptr);
    EXPECT_EQ(toskavel_scenario_ruins(s)->count, 2);
    ASSERT_NE(toskavel_scenario_sites(s), nullptr);
    EXPECT_EQ(toskavel_scenario_sites(s)->count, 2);
    ASSERT_NE(toskavel_scenario_sides(s), nullptr);
    EXPECT_EQ(toskavel_sides_active_count(toskavel_scenario_sides(s)), 4);
    toskavel_side_info info;
    ASSERT_EQ(toskavel_sides_get(toskavel_scenario_sides(s), 1, &info), 0);
    EXPECT_STREQ(info.name, "Hollin");
    ASSERT_NE(toskavel_scenario_areas(s), nullptr);
    EXPECT_EQ(toskavel_scenario_areas(s)->count, 3u);
    // These sizes match the exact sizes the blob checks demand: 508 for terrain, 1942 for terrcol,
    // 348 for misc, 375 for metadata and 44 for the world.
    EXPECT_EQ(s->terrain.size, 508u);
    EXPECT_EQ(s->terrcol.size, 1942u);
    EXPECT_EQ(s->item.size, 362u);
    EXPECT_EQ(s->misc.size, 348u);
    EXPECT_EQ(s->scenario_meta.size, 375u);
    EXPECT_EQ(s->world.size, 44u);

    toskavel_indexed_image img;
    // Selector 1 gives the large 200 × 250 minimap and 0 the small 100 × 125 one. Each image must
    // be released with toskavel_bmp_free.
    ASSERT_EQ(toskavel_scenario_minimap(s, 1, &img), 0);
    EXPECT_EQ(img.width, 200);
    EXPECT_EQ(img.height, 250);
    toskavel_bmp_free(&img);
    ASSERT_EQ(toskavel_scenario_minimap(s, 0, &img), 0);
    EXPECT_EQ(img.width, 100);
    EXPECT_EQ(img.height, 125);
    toskavel_bmp_free(&img);
    toskavel_scenario_close(s);
}

// File names are matched in any letter case. Each file that is not there reports present 0 and
// status 1, and its blob is null with the size set to 0. Its parsed table, and any minimap drawn
// from it, is unavailable; the minimap call returns status 1 with null pixels.
TEST(ScenarioOpen, OnlyMapIsRequired) {
    toskavel_test::SampleScenario sample = toskavel_test::sample_scenario();
    TempDir dir;
    // map.dat, City.Dat and sides.DAT only, in other letter cases again.
    toskavel_test::write_file(dir / "map.dat", sample.files[0].second);
    toskavel_test::write_file(dir / "City.Dat", sample.files[1].second);
    toskavel_test::write_file(dir / "sides.DAT", sample.files[8].second);
    toskavel_scenario* s = nullptr;
    ASSERT_EQ(toskavel_scenario_open(&s, dir.str().c_str()), 0);
    for (uint32_t i = 0; i < 14; ++i) {
        bool here = i == 0 || i == 1 || i == 8;
        EXPECT_EQ(toskavel_scenario_present(s, i), here ? 1 : 0) << i;
        EXPECT_EQ(toskavel_scenario_status(s, i), here ? 0 : 1) << i;
        size_t size = 99;
        EXPECT_EQ(toskavel_scenario_blob(s, i, &size) != nullptr, here) << i;
        if (!here) {
            EXPECT_EQ(size, 0u);
        }
    }
    EXPECT_NE(toskavel_scenario_cities(s), nullptr);
    EXPECT_NE(toskavel_scenario_sides(s), nullptr);
    EXPECT_EQ(toskavel_scenario_ruins(s), nullptr);
    EXPECT_EQ(toskavel_scenario_areas(s), nullptr);
    toskavel_indexed_image img;
    EXPECT_EQ(toskavel_scenario_minimap(s, 1, &img), 1);
    EXPECT_EQ(img.pixels, nullptr);
    toskavel_scenario_close(s);
}

// Each damaged file gets its own status, and the scenario still opens. The off-map city (x = 24 on
// a width-24 map) fails with 3 because cities are checked against the map. Short files fail with
// 4, and the empty AREA.DAT with 3. RUIN data (file 2) is untouched and stays 0.
TEST(ScenarioOpen, DamagedFilesFailOnlyThemselves) {
    toskavel_test::SampleScenario sample = toskavel_test::sample_scenario();
    auto files = sample.files;
    // A city at x = width.
    toskavel_test::ScnCity off = sample.cities[0];
    off.x = 24;
    files[1].second = toskavel_test::scn_placement_file({toskavel_test::scn_city_record(off)});
    files[8].second.pop_back();   // SIDES.DAT one byte short
    files[10].second.clear();     // AREA.DAT empty
    files[11].second.resize(8);   // WORLD.DAT of 8 bytes
    files[12].second.resize(53);  // STRAT_L.BMP below 54 bytes
    // STRAT_S.BMP holding the large picture.
    files[13].second = toskavel_test::sample_scenario().files[12].second;
    TempDir dir;
    write_folder(dir, files);
    toskavel_scenario* s = nullptr;
    ASSERT_EQ(toskavel_scenario_open(&s, dir.str().c_str()), 0);
    const struct {
        uint32_t file;
        toskavel_status status;
    } cases[] = {{1, 3}, {2, 0}, {8, 4}, {10, 3}, {11, 4}, {12, 4}, {13, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(toskavel_scenario_present(s, c.file), 1) << c.file;
        EXPECT_EQ(toskavel_scenario_status(s, c.file), c.status) << toskavel_scenario_file_name(c.file);
    }
    EXPECT_EQ(toskavel_scenario_cities(s), nullptr);
    EXPECT_EQ(toskavel_scenario_sides(s), nullptr);
    EXPECT_EQ(toskavel_scenario_areas(s), nullptr);
    EXPECT_EQ(s->world.data, nullptr);
    EXPECT_NE(toskavel_scenario_ruins(s), nullptr);
    // The bytes of a file that failed its check are still handed out.
    size_t size = 0;
    // The failed CITY.DAT still hands out its raw bytes: a 2-byte count plus one 208-byte record.
    EXPECT_NE(toskavel_scenario_blob(s, 1, &size), nullptr);
    EXPECT_EQ(size, 2u + 208u);
    toskavel_indexed_image img;
    EXPECT_EQ(toskavel_scenario_minimap(s, 1, &img), 4);
    EXPECT_EQ(toskavel_scenario_minimap(s, 0, &img), 3);  // 200 x 250 asked as the small one
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(img.width, 0);
    toskavel_scenario_close(s);
}

// Runs body in a child process as user 65534 when running as root (who reads
// anything); the child's exit status comes back. 100 when privileges cannot
// be dropped.
template <typename Body>
int as_unprivileged(Body body) {
    // A fork failure, or a child that did not exit normally, returns -1.
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The group is changed before the user, since after setuid the process can no longer
        // change its group. _exit keeps the child from running the parent's exit handlers and test
        // teardown.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        _exit(body());
    }
    int wst = 0;
    if (waitpid(pid, &wst, 0) != pid || !WIFEXITED(wst)) return -1;
    return WEXITSTATUS(wst);
}

TEST(ScenarioOpen, UnreadableFileIsAFaultNotAbsent) {
    toskavel_test::SampleScenario sample = toskavel_test::sample_scenario();
    TempDir dir;
    toskavel_test::write_file(dir / "MAP.DAT", sample.files[0].second);
    toskavel_test::write_file(dir / "CITY.DAT", sample.files[1].second);
    namespace fs = std::filesystem;
    // Others may list and enter the folder and read MAP.DAT, so the unprivileged child can open
    // the scenario. CITY.DAT is listed but cannot be opened.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir / "MAP.DAT", fs::perms::owner_all | fs::perms::others_read);
    fs::permissions(dir / "CITY.DAT", fs::perms::none);
    // Exit code: present, status and whether bytes came with it, in bits.
    const int got = as_unprivileged([&] {
        toskavel_scenario* s = nullptr;
        if (toskavel_scenario_open(&s, dir.str().c_str()) != TOSKAVEL_OK) return 99;
        size_t size = 1;
        // Expected result: present 1 (64), TOSKAVEL_IO shifted by one bit, and bit 0 set because
        // no bytes came back and the size was reset from 1 to 0.
        const int code = toskavel_scenario_present(s, 1) * 64 + toskavel_scenario_status(s, 1) * 2 +
                         (toskavel_scenario_blob(s, 1, &size) == nullptr && size == 0 ? 1 : 0);
        toskavel_scenario_close(s);
        return code;
    });
    // Exit code 100 means the child could not drop privileges, so the read would not be refused
    // and the test cannot check anything.
    if (got == 100) GTEST_SKIP() << "cannot drop privileges to user 65534";
    EXPECT_EQ(got, 64 + TOSKAVEL_IO * 2 + 1);
}

TEST(ScenarioOpen, UnreadableMapFailsWithItsStatus) {
    toskavel_test::SampleScenario sample = toskavel_test::sample_scenario();
    TempDir dir;
    toskavel_test::write_file(dir / "MAP.DAT", sample.files[0].second);
    namespace fs = std::filesystem;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir / "MAP.DAT", fs::perms::none);
    const int got = as_unprivileged([&] {
        toskavel_scenario* s = nullptr;
        const toskavel_status st = toskavel_scenario_open(&s, dir.str().c_str());
        // An unreadable map fails the whole open with TOSKAVEL_IO and leaves the pointer null; 99
        // marks an open that wrongly returned a scenario.
        return s == nullptr ? st : 99;
    });
    if (got == 100) GTEST_SKIP() << "cannot drop privileges to user 65534";
    EXPECT_EQ(got, TOSKAVEL_IO);
}

TEST(ScenarioOpen, OversizedFileIsRefusedUnread) {
    // A sparse CITY.DAT of 3 GiB: refused on its size, never read.
    toskavel_test::SampleScenario sample = toskavel_test::sample_scenario();
    TempDir dir;
    toskavel_test::write_file(dir / "MAP.DAT", sample.files[0].second);
    toskavel_test::write_file(dir / "CITY.DAT", "");
    // resize_file makes a sparse 3 GiB file without writing its bytes. The two-second limit below
    // checks that the open rejects it by size (TOSKAVEL_OVERRUN) instead of reading it.
    std::filesystem::resize_file(dir / "CITY.DAT", uint64_t{3} << 30);
    const auto start = std::chrono::steady_clock::now();
    toskavel_scenario* s = nullptr;
    ASSERT_EQ(toskavel_scenario_open(&s, dir.str().c_str()), TOSKAVEL_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(toskavel_scenario_present(s, 1), 1);
    EXPECT_EQ(toskavel_scenario_status(s, 1), TOSKAVEL_OVERRUN);
    EXPECT_EQ(toskavel_scenario_cities(s), nullptr);
    toskavel_scenario_close(s);
}

TEST(ScenarioOpen, PipeIsNotWaitedFor) {
    toskavel_test::SampleScenario sample = toskavel_test::sample_scenario();
    TempDir dir;
    toskavel_test::write_file(dir / "MAP.DAT", sample.files[0].second);
    // Opening a FIFO for reading blocks until a writer appears. SIDES.DAT as a pipe would hang the
    // open if the reader tried to read it.
    ASSERT_EQ(mkfifo((dir / "SIDES.DAT").c_str(), 0600), 0);
    toskavel_scenario* s = nullptr;
    // The index skips pipes, so the file is simply absent; nothing blocks.
    ASSERT_EQ(toskavel_scenario_open(&s, dir.str().c_str()), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_scenario_status(s, TOSKAVEL_SCN_SIDES), TOSKAVEL_NOT_FOUND);
    toskavel_scenario_close(s);
}

TEST(ScenarioOpen, LongAbsolutePathOpensLikeTheRelativeOne) {
    // An absolute folder path of more than 1,024 characters.
    toskavel_test::SampleScenario sample = toskavel_test::sample_scenario();
    TempDir dir;
    std::filesystem::path deep = dir.path();
    while (deep.string().size() <= 1100) deep /= std::string(100, 'd');
    toskavel_test::write_file(deep / "MAP.DAT", sample.files[0].second);
    toskavel_test::write_file(deep / "CITY.DAT", sample.files[1].second);
    toskavel_scenario* s = nullptr;
    ASSERT_EQ(toskavel_scenario_open(&s, deep.c_str()), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_scenario_status(s, 1), TOSKAVEL_OK);
    toskavel_scenario_close(s);
}

TEST(ScenarioOpen, MapDecidesTheOpen) {
    toskavel_test::SampleScenario sample = toskavel_test::sample_scenario();
    {
        TempDir dir;
        toskavel_test::write_file(dir / "CITY.DAT", sample.files[1].second);
        // The scenario pointer starts non-null so the test can see that a failed open overwrites
        // it with null.
        toskavel_scenario* s = reinterpret_cast<toskavel_scenario*>(&sample);
        EXPECT_EQ(toskavel_scenario_open(&s, dir.str().c_str()), 1);
        EXPECT_EQ(s, nullptr);
    }
    {
        TempDir dir;
        std::vector<uint8_t> map = sample.files[0].second;
        // One byte too many makes the map fail with 3. The resize below takes two bytes off,
        // leaving the map one byte short, which fails with 4.
        map.push_back(0);
        toskavel_test::write_file(dir / "MAP.DAT", map);
        toskavel_scenario* s = nullptr;
        EXPECT_EQ(toskavel_scenario_open(&s, dir.str().c_str()), 3);
        EXPECT_EQ(s, nullptr);
        map.resize(map.size() - 2);
        toskavel_test::write_file(dir / "MAP.DAT", map);
        EXPECT_EQ(toskavel_scenario_open(&s, dir.str().c_str()), 4);
    }
    {
        // A file in a subfolder of the scenario is not one of its files.
        TempDir dir;
        // Only entries directly in the folder are scenario files, so a map in a subfolder leaves
        // the open with 1, as if no map existed.
        toskavel_test::write_file(dir / "sub/MAP.DAT", sample.files[0].second);
        toskavel_scenario* s = nullptr;
        EXPECT_EQ(toskavel_scenario_open(&s, dir.str().c_str()), 1);
    }
    TempDir dir;
    toskavel_scenario* s = nullptr;
    // A folder that does not exist gives 2, and a null path or null output pointer gives 3.
    EXPECT_EQ(toskavel_scenario_open(&s, (dir.str() + "/missing").c_str()), 2);
    EXPECT_EQ(toskavel_scenario_open(&s, nullptr), 3);
    EXPECT_EQ(toskavel_scenario_open(nullptr, dir.str().c_str()), 3);
}

TEST(ScenarioOpen, QueriesOnNullAndOutOfRange) {
    EXPECT_STREQ(toskavel_scenario_file_name(0), "MAP.DAT");
    EXPECT_STREQ(toskavel_scenario_file_name(13), "STRAT_S.BMP");
    // An out-of-range index names an empty string rather than null, so callers can print it
    // directly.
    EXPECT_STREQ(toskavel_scenario_file_name(14), "");
    EXPECT_EQ(toskavel_scenario_present(nullptr, 0), 0);
    EXPECT_EQ(toskavel_scenario_status(nullptr, 0), 3);
    size_t size = 5;
    // Even on a null scenario, the blob call resets the size to 0.
    EXPECT_EQ(toskavel_scenario_blob(nullptr, 0, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(toskavel_scenario_map(nullptr), nullptr);
    EXPECT_EQ(toskavel_scenario_cities(nullptr), nullptr);
    EXPECT_EQ(toskavel_scenario_sides(nullptr), nullptr);
    toskavel_indexed_image img;
    EXPECT_EQ(toskavel_scenario_minimap(nullptr, 1, &img), 3);
    toskavel_scenario_close(nullptr);

    toskavel_test::SampleScenario sample = toskavel_test::sample_scenario();
    TempDir dir;
    toskavel_test::write_file(dir / "MAP.DAT", sample.files[0].second);
    toskavel_scenario* s = nullptr;
    ASSERT_EQ(toskavel_scenario_open(&s, dir.str().c_str()), 0);
    EXPECT_EQ(toskavel_scenario_present(s, 14), 0);
    EXPECT_EQ(toskavel_scenario_status(s, 14), 3);
    // A null size pointer is accepted for an out-of-range index, which returns null.
    EXPECT_EQ(toskavel_scenario_blob(s, 14, nullptr), nullptr);
    EXPECT_EQ(toskavel_scenario_minimap(s, 0, nullptr), 3);
    toskavel_scenario_close(s);
}

}  // namespace

namespace {

// The sample data root as its generator writes it: the scenario folder's
// files in mixed letter case on disk, opened through the reader.
TEST(ScenarioSampleRoot, ValeOpensFromTheGeneratedRoot) {
    TempDir dir;
    // The generator writes the whole sample root. Its Vale folder is opened here through the
    // library, unlike the byte-level reads of the other sample test.
    auto made = toskavel_test::run_tool("toskavel-make-sample", {dir.str() + "/root", dir.str() + "/manifest"});
    ASSERT_EQ(made.status, 0) << made.err;
    toskavel_scenario* s = nullptr;
    ASSERT_EQ(toskavel_scenario_open(&s, (dir.str() + "/root/Scenario/Vale").c_str()), 0);
    for (uint32_t i = 0; i < 14; ++i) EXPECT_EQ(toskavel_scenario_status(s, i), 0) << toskavel_scenario_file_name(i);

    const toskavel_map* map = toskavel_scenario_map(s);
    // Hand-placed landmarks: forest in the top-left corner, the sea on the
    // right, the road from Aldmoor east, the bridge, Dunmere's city tiles.
    const struct {
        uint32_t x, y;
        uint8_t terrain;
        uint8_t feature;
        bool road;
    } tiles[] = {
        {0, 0, toskavel_test::kForest, 0, false},   {23, 15, toskavel_test::kWater, 0, false},
        {20, 3, toskavel_test::kShore, 0, false},   {6, 1, toskavel_test::kPlains, 1, true},
        {2, 7, toskavel_test::kSwamp, 1, true},     {9, 11, toskavel_test::kBridge, 1, true},
        {9, 12, toskavel_test::kWater, 0, false},   {11, 4, toskavel_test::kMount, 0, false},
        {15, 11, toskavel_test::kPlains, 3, false}, {6, 9, toskavel_test::kPlains, 2, false},
        {20, 8, toskavel_test::kShore, 4, false},
    };
    for (const auto& t : tiles) {
        const uint8_t* c = toskavel_map_cell(map, t.x, t.y);
        ASSERT_NE(c, nullptr);
        // Each landmark is checked in four places: the low 5 bits of byte 0 and all of byte 1 hold
        // the terrain, the low 6 bits of byte 3 the feature, and the low 4 bits of byte 9 the
        // road.
        EXPECT_EQ(c[0] & 31, t.terrain) << t.x << "," << t.y;
        EXPECT_EQ(c[1], t.terrain) << t.x << "," << t.y;
        EXPECT_EQ(c[3] & 63, t.feature) << t.x << "," << t.y;
        EXPECT_EQ((c[9] & 15) != 0, t.road) << t.x << "," << t.y;
    }

    // Production slots in the packed layout (Aldmoor) and in 9-byte fields (Brenn).
    toskavel_placement p;
    ASSERT_EQ(toskavel_placement_get(toskavel_scenario_cities(s), 0, &p), 0);
    EXPECT_STREQ(p.name, "Aldmoor");
    // Aldmoor's slots are packed names, "knight" then "archer" each ending in NUL, starting at
    // byte 170. Byte 169 is the owner side, here 1.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.record) + 170, 14), std::string("knight\0archer\0", 14));
    EXPECT_EQ(p.record[169], 1);  // owner
    ASSERT_EQ(toskavel_placement_get(toskavel_scenario_cities(s), 1, &p), 0);
    // 179 is 170 + 9, the start of Brenn's second 9-byte slot field.
    EXPECT_STREQ(reinterpret_cast<const char*>(p.record) + 179, "knight");

    // The large minimap: its top-left pixel is forest, ramp step 3, whose
    // colour is the forest colour (30, 100, 30) at seven tenths.
    toskavel_indexed_image img;
    ASSERT_EQ(toskavel_scenario_minimap(s, 1, &img), 0);
    const uint8_t idx = img.pixels[0];
    // The expected index is 32 + 1 × 7 + 3 = 42: seven ramp steps per colour after index 32, at
    // step 3. The forest colour at seven tenths is 30 × 0.7 = 21 and 100 × 0.7 = 70.
    EXPECT_EQ(idx, 32 + 1 * 7 + 3);
    EXPECT_EQ(img.palette[3 * idx], 21);
    EXPECT_EQ(img.palette[3 * idx + 1], 70);
    EXPECT_EQ(img.palette[3 * idx + 2], 21);
    // Bottom-right pixel: the sea.
    EXPECT_EQ(img.pixels[200 * 250 - 1], 32 + 8 * 7 + 3);
    toskavel_bmp_free(&img);
    toskavel_scenario_close(s);
}

}  // namespace
