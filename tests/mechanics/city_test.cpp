/*
 * Checks the decoding of 208-byte city records and whole city tables, production selection,
 * countdown and restart, level-based income and move bonuses under code-patch switches, and the
 * placing of new units into stacks. Record, city_dat and arm build raw byte images field by field,
 * Specs stands in for a unit-spec source and logs each tag it is asked for, and Pool wraps a stack
 * pool. The flow mirrors a game turn: bytes go through toskavel_city_from_record or the table
 * parse and build, then select, tick, spawn and restart act on the decoded city. The final test
 * runs the same path on the sample scenario read from disk.
 */
#include "lib/mechanics/city.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/formats/codepatch.h"
#include "lib/formats/records.h"
#include "lib/formats/scenario.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/sample/sample_scenario.h"

namespace {

using toskavel_test::Bytes;

// A 208-byte CITY.DAT record, field by field.
struct Record {
    // Starts as 208 zero bytes, so every field a test does not set reads as 0.
    std::vector<uint8_t> b = std::vector<uint8_t>(208, 0);
    // Gives every record a non-empty name by default; decoding still takes the city name from its
    // argument, not from these bytes.
    Record() { name("Karzhal"); }
    Record& name(const std::string& s) {
        // Fills exactly 16 bytes and pads with zeros, so a name of 16 or more characters leaves no
        // NUL inside the field.
        for (size_t i = 0; i < 16; ++i) b[i] = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
        return *this;
    }
    Record& at(uint16_t x, uint16_t y) {
        // Coordinates are little-endian u16 at offsets 162–165; x = 300 would store 44 at 162 and
        // 1 at 163.
        b[162] = static_cast<uint8_t>(x), b[163] = static_cast<uint8_t>(x >> 8);
        b[164] = static_cast<uint8_t>(y), b[165] = static_cast<uint8_t>(y >> 8);
        return *this;
    }
    Record& fields(uint8_t defence, uint8_t level, uint8_t income, uint8_t fourth, uint8_t owner) {
        // Offset 161 is never written, so it stays 0 in every record built here.
        b[160] = defence, b[166] = level, b[167] = income, b[168] = fourth, b[169] = owner;
        return *this;
    }
    // Raw bytes of the slot tag field from offset 170; the rest stays 0.
    Record& tags(const std::string& raw) {
        // The tag area spans offsets 170–205, 36 bytes; offsets 206 and 207 are left at 0.
        for (size_t i = 0; i < 36; ++i) b[170 + i] = i < raw.size() ? static_cast<uint8_t>(raw[i]) : 0;
        return *this;
    }
    // Sets one arbitrary byte; used to put a non-zero value at offset 179, the start of the second
    // 9-byte fixed field.
    Record& tag_byte(size_t offset, uint8_t v) {
        b[offset] = v;
        return *this;
    }
};

// A literal such as "A\0B" would stop at its first NUL when turned into a std::string, so the
// length is passed to keep embedded NULs.
std::string z(const char* s, size_t n) { return std::string(s, n); }

// Reads only the first slot_count tags, each up to its NUL, so stale bytes in unused slots never
// show up in a comparison.
std::vector<std::string> slots(const toskavel_city& c) {
    std::vector<std::string> v;
    for (uint32_t i = 0; i < c.slot_count; ++i) v.emplace_back(c.slot_tags[i]);
    return v;
}

// Starts from the default switch words and then sets only words 12 ("city") and 19
// ("production-time"), so each test controls exactly these two.
toskavel_codepatch switches(bool city_fix, bool production_fix) {
    toskavel_codepatch s;
    toskavel_codepatch_defaults(&s);
    // Index 1 + 11 is word 12; the switch number is used directly as the word index.
    s.words[1 + 11] = city_fix ? 1 : 0;        // group "city": fix 12
    s.words[1 + 18] = production_fix ? 1 : 0;  // group "production-time": fix 19
    return s;
}

TEST(CityRecord, DecodesTheFields) {
    Record r;
    r.name("Fortress of Ninefold").fields(40, 3, 12, 2, 5).tags(z("SPEAR\0BOW\0\0", 11));
    toskavel_city c;
    // Filling the city with 0x5A first shows that decoding writes every checked field, including
    // current_slot = -1 and turns_left = 0, rather than leaving old bytes.
    std::memset(&c, 0x5A, sizeof c);
    ASSERT_EQ(toskavel_city_from_record(r.b.data(), "Fortress of Ninefold Gates", 7, 9, &c), 0);
    // The 26-character argument "Fortress of Ninefold Gates" comes back as its first 16
    // characters.
    EXPECT_STREQ(c.name, "Fortress of Nine");
    EXPECT_EQ(c.x, 7);
    EXPECT_EQ(c.y, 9);
    EXPECT_EQ(c.defence, 40);
    EXPECT_EQ(c.level, 3);
    EXPECT_EQ(c.income, 12);
    EXPECT_EQ(c.fourth, 2);
    EXPECT_EQ(c.owner, 5u);
    EXPECT_EQ(slots(c), (std::vector<std::string>{"SPEAR", "BOW"}));
    EXPECT_EQ(c.current_slot, -1);
    EXPECT_EQ(c.turns_left, 0);
    // With a null name the result is empty, even though the record bytes still hold "Fortress of
    // Ninefold".
    ASSERT_EQ(toskavel_city_from_record(r.b.data(), nullptr, 0, 0, &c), 0);
    EXPECT_STREQ(c.name, "");
    // The owner byte is kept as it stands, even past the last side.
    r.fields(0, 0, 0, 0, 200);
    ASSERT_EQ(toskavel_city_from_record(r.b.data(), "X", 0, 0, &c), 0);
    EXPECT_EQ(c.owner, 200u);
}

TEST(CityRecord, SlotTagLayouts) {
    const std::string nine_c(9, 'C');
    const std::string long_tag(20, 'L');
    const struct {
        const char* what;
        Record rec;
        toskavel_status want;
        std::vector<std::string> tags;
    } cases[] = {
        {"two packed", Record().tags(z("SPEAR\0BOW\0\0", 11)), 0, {"SPEAR", "BOW"}},
        {"two fixed", Record().tags(z("SPEAR\0\0\0\0BOW\0\0\0\0\0\0", 18)), 0, {"SPEAR", "BOW"}},
        {"none", Record().tags(""), 0, {}},
        {"four packed", Record().tags(z("A\0BB\0CCC\0DDDD\0\0", 15)), 0, {"A", "BB", "CCC", "DDDD"}},
        {"packed tag cut to 15", Record().tags(long_tag + z("\0X\0\0", 4)), 0, {std::string(15, 'L'), "X"}},
        // Five packed tags; byte 179 ('G') is not 0, so the fixed fields are read:
        // "AB\0CD\0EF\0" gives AB, "GH\0IJ\0\0\0\0" gives GH, the third is empty.
        {"five packed, 179 set", Record().tags(z("AB\0CD\0EF\0GH\0IJ\0\0", 17)), 0, {"AB", "GH"}},
        // Five packed tags whose separator sits at 179: rejected.
        {"five packed, 179 zero", Record().tags(z("ABCDEFGHI\0B\0C\0D\0E\0\0", 20)), 3, {}},
        {"no NUL at all", Record().tags(std::string(36, 'Q')), 3, {}},
        // A packed list with bytes after its end is read as fixed fields.
        {"garbage after end", Record().tags(z("AB\0\0", 4)).tag_byte(179, 'X'), 0, {"AB", "X"}},
        // A fixed field without a NUL in its 9 bytes stops the reading.
        {"field without NUL", Record().tags(z("AB\0\0\0\0\0\0\0", 9) + nine_c + z("DD\0", 3)), 0, {"AB"}},
        // The packed list must end before offset 206: 35 letters and a NUL
        // at 205 leave no room for the empty tag.
        {"unterminated list", Record().tags(std::string(35, 'M')), 0, {}},
    };
    // Every case decodes with name "N" at (1, 2); status 3 marks a rejected tag layout.
    for (const auto& c : cases) {
        toskavel_city city;
        EXPECT_EQ(toskavel_city_from_record(c.rec.b.data(), "N", 1, 2, &city), c.want) << c.what;
        EXPECT_EQ(slots(city), c.tags) << c.what;
        // On rejection the city must be left with no slots and an empty name, so a failed decode
        // never leaves a half-filled city.
        if (c.want != 0) {
            EXPECT_EQ(city.slot_count, 0u) << c.what;
            EXPECT_STREQ(city.name, "") << c.what;
        }
    }
}

TEST(CityRecord, FourthByteAboveThreeRejects) {
    toskavel_city c;
    // Fourth-byte values 0 to 3 decode even with an empty tag area.
    for (int fourth : {0, 1, 2, 3}) {
        Record r;
        r.fields(0, 1, 1, static_cast<uint8_t>(fourth), 1);
        EXPECT_EQ(toskavel_city_from_record(r.b.data(), "A", 0, 0, &c), 0) << int(fourth);
    }
    // Values 4 and 255 are rejected with status 3 even though the tag list "A" is valid, and no
    // slots are kept.
    for (int fourth : {4, 255}) {
        Record r;
        r.fields(0, 1, 1, static_cast<uint8_t>(fourth), 1).tags(z("A\0\0", 3));
        EXPECT_EQ(toskavel_city_from_record(r.b.data(), "A", 0, 0, &c), 3) << int(fourth);
        EXPECT_EQ(c.slot_count, 0u);
    }
    Record r;
    // A null record or a null output city is refused with status 3 rather than dereferenced.
    EXPECT_EQ(toskavel_city_from_record(nullptr, "A", 0, 0, &c), 3);
    EXPECT_EQ(toskavel_city_from_record(r.b.data(), "A", 0, 0, nullptr), 3);
}

// CITY.DAT: a u16 count, then 208-byte records.
std::vector<uint8_t> city_dat(const std::vector<Record>& recs) {
    // The count is written as a u16; record sizes are not checked, so every Record must keep its
    // 208 bytes.
    Bytes b;
    b.u16(static_cast<uint32_t>(recs.size()));
    for (const auto& r : recs) b.raw(r.b);
    return b.vec();
}

TEST(CityTable, BuildsInOrderAndRefusesAsAWhole) {
    std::vector<Record> recs(3);
    recs[0].name("Alpha").at(1, 2).fields(10, 1, 5, 0, 1).tags(z("A\0\0", 3));
    recs[1].name("Beta").at(3, 4).fields(20, 2, 6, 0, 0);
    recs[2].name("Gamma").at(5, 6).fields(30, 3, 7, 0, 2).tags(z("G1\0G2\0\0", 7));
    std::vector<uint8_t> data = city_dat(recs);
    toskavel_placement_table pt{};
    // The third argument is passed as null; the parse fills the placement table that build then
    // reads.
    ASSERT_EQ(toskavel_city_table_parse(data.data(), data.size(), nullptr, &pt), 0);
    auto table = std::make_unique<toskavel_city_table>();
    ASSERT_EQ(toskavel_city_table_build(table.get(), &pt), 0);
    ASSERT_EQ(table->count, 3);
    EXPECT_STREQ(table->cities[0].name, "Alpha");
    EXPECT_STREQ(table->cities[2].name, "Gamma");
    EXPECT_EQ(table->cities[1].x, 3);
    EXPECT_EQ(table->cities[1].y, 4);
    EXPECT_EQ(slots(table->cities[2]), (std::vector<std::string>{"G1", "G2"}));
    // toskavel_city_at returns a pointer into the table, not a copy, and null for index 3 (equal
    // to count) or -1.
    EXPECT_EQ(toskavel_city_at(table.get(), 2), &table->cities[2]);
    EXPECT_EQ(toskavel_city_at(table.get(), 3), nullptr);
    EXPECT_EQ(toskavel_city_at(table.get(), -1), nullptr);
    EXPECT_EQ(toskavel_city_at_const(table.get(), 0), &table->cities[0]);
    EXPECT_EQ(toskavel_city_at(nullptr, 0), nullptr);
    // With count forced to 100000, index 300 still yields null, so lookup is also bounded by the
    // table's own storage and not by count alone.
    table->count = 100000;  // a damaged count never reaches past the table
    EXPECT_EQ(toskavel_city_at(table.get(), 300), nullptr);

    // One bad record rejects the whole table.
    recs[1].fields(0, 0, 0, 9, 0);
    data = city_dat(recs);
    ASSERT_EQ(toskavel_city_table_parse(data.data(), data.size(), nullptr, &pt), 0);
    EXPECT_EQ(toskavel_city_table_build(table.get(), &pt), 3);
    EXPECT_EQ(table->count, 0);

    // 257 records give status 5 and reset a stale count of 5 to 0, while 256 records build fully,
    // so 256 is the most a table takes.
    data = city_dat(std::vector<Record>(257));
    ASSERT_EQ(toskavel_city_table_parse(data.data(), data.size(), nullptr, &pt), 0);
    table->count = 5;
    EXPECT_EQ(toskavel_city_table_build(table.get(), &pt), 5);
    EXPECT_EQ(table->count, 0);
    data = city_dat(std::vector<Record>(256));
    ASSERT_EQ(toskavel_city_table_parse(data.data(), data.size(), nullptr, &pt), 0);
    EXPECT_EQ(toskavel_city_table_build(table.get(), &pt), 0);
    EXPECT_EQ(table->count, 256);

    // A null table or a null placement table is refused with status 3.
    EXPECT_EQ(toskavel_city_table_build(nullptr, &pt), 3);
    EXPECT_EQ(toskavel_city_table_build(table.get(), nullptr), 3);
}

// Zero-initialises the city and fixes position (4, 6), income 10 and no current slot; strcpy
// assumes each tag fits a slot_tags entry.
toskavel_city city_with_slots(std::vector<std::string> tags, uint8_t level = 1, uint32_t owner = 1) {
    toskavel_city c{};
    std::strcpy(c.name, "Test");
    c.x = 4;
    c.y = 6;
    c.owner = owner;
    c.level = level;
    c.income = 10;
    c.slot_count = static_cast<uint32_t>(tags.size());
    for (size_t i = 0; i < tags.size(); ++i) std::strcpy(c.slot_tags[i], tags[i].c_str());
    c.current_slot = -1;
    return c;
}

// A spec source that answers by tag and records what it was asked.
struct Specs {
    std::vector<std::string> asked;
    // Has the callback shape used by select, restart and spawn: the tag, the spec to fill and an
    // opaque context, here the Specs object itself.
    static void fn(const char* tag, toskavel_unit_spec* out, void* ctx) {
        auto* self = static_cast<Specs*>(ctx);
        // Logs each query so tests can check which slots were looked up.
        self->asked.emplace_back(tag);
        const std::string t(tag);
        // Brace order is gold cost, build turns, moves per turn, move class; a tag matched by none
        // of these lines leaves *out as the caller passed it.
        if (t == "SLOW") *out = {30, 5, 3, 0};
        if (t == "ZERO") *out = {1, 0, 1, 0};
        if (t == "BOAT") *out = {20, 1, 6, 1};
        if (t == "ONE") *out = {5, 1, 2, 0};
    }
};

TEST(CityProduction, SelectAndRestart) {
    Specs specs;
    toskavel_city c = city_with_slots({"SLOW", "ZERO", "ONE"});
    // Selecting SLOW takes its 5 build turns as the countdown.
    EXPECT_EQ(toskavel_city_select(&c, 0, &Specs::fn, &specs), 0);
    EXPECT_EQ(c.current_slot, 0);
    EXPECT_EQ(c.turns_left, 5);
    EXPECT_EQ(specs.asked, (std::vector<std::string>{"SLOW"}));
    // ZERO's 0 build turns are raised to 1.
    EXPECT_EQ(toskavel_city_select(&c, 1, &Specs::fn, &specs), 0);
    EXPECT_EQ(c.turns_left, 1);  // 0 build turns count as 1
    EXPECT_EQ(toskavel_city_select(&c, 2, nullptr, nullptr), 0);
    EXPECT_EQ(c.turns_left, 2);  // no source: 2
    // Slot 3 of a three-tag city is refused with 3, and the previous slot 2 and its 2 turns are
    // kept.
    EXPECT_EQ(toskavel_city_select(&c, 3, &Specs::fn, &specs), 3);
    EXPECT_EQ(c.current_slot, 2);
    EXPECT_EQ(c.turns_left, 2);
    // Slot -1 clears production: no current slot and 0 turns.
    EXPECT_EQ(toskavel_city_select(&c, -1, &Specs::fn, &specs), 0);
    EXPECT_EQ(c.current_slot, -1);
    EXPECT_EQ(c.turns_left, 0);
    // A null city is refused with 3.
    EXPECT_EQ(toskavel_city_select(nullptr, 0, nullptr, nullptr), 3);

    // The production-time fix raises everything to 2 turns.
    const toskavel_codepatch on = switches(true, true), off = switches(true, false);
    // Slot 2 is ONE, which takes 1 turn; with switch 19 on it becomes 2, and with it off it stays
    // 1.
    EXPECT_EQ(toskavel_city_select_cfg(&c, 2, &Specs::fn, &specs, &on), 0);
    EXPECT_EQ(c.turns_left, 2);
    EXPECT_EQ(toskavel_city_select_cfg(&c, 2, &Specs::fn, &specs, &off), 0);
    EXPECT_EQ(c.turns_left, 1);
    // SLOW's 5 turns are above the minimum, so switch 19 leaves them unchanged.
    EXPECT_EQ(toskavel_city_select_cfg(&c, 0, &Specs::fn, &specs, &on), 0);
    EXPECT_EQ(c.turns_left, 5);
    EXPECT_EQ(toskavel_city_select_cfg(&c, 9, &Specs::fn, &specs, &on), 3);
    EXPECT_EQ(toskavel_city_select_cfg(&c, -1, &Specs::fn, &specs, &on), 0);
    EXPECT_EQ(c.turns_left, 0);

    // Restart re-reads the current slot's spec: ONE gives 1 turn plainly, and 2 when restarted
    // with switch 19 on.
    c.current_slot = 2;
    c.turns_left = 0;
    toskavel_city_restart(&c, &Specs::fn, &specs);
    EXPECT_EQ(c.turns_left, 1);
    toskavel_city_restart_timed(&c, &Specs::fn, &specs, &on);
    EXPECT_EQ(c.turns_left, 2);
    // With no spec source the neutral 2 turns are used.
    toskavel_city_restart(&c, nullptr, nullptr);
    EXPECT_EQ(c.turns_left, 2);
    c.current_slot = -1;
    c.turns_left = 7;
    toskavel_city_restart(&c, &Specs::fn, &specs);
    toskavel_city_restart_timed(&c, &Specs::fn, &specs, &on);
    EXPECT_EQ(c.turns_left, 7);  // nothing current: nothing changes
    // A current slot past the tags (a damaged save) is not read.
    c.current_slot = 3;
    toskavel_city_restart(&c, &Specs::fn, &specs);
    EXPECT_EQ(c.turns_left, 7);
    c.slot_count = 99;
    c.current_slot = 7;
    // Index 4 is refused although slot_count claims 99, so selection does not rely on slot_count
    // alone to bound the tag array.
    EXPECT_EQ(toskavel_city_select(&c, 4, &Specs::fn, &specs), 3);
    // A null city is ignored without a status.
    toskavel_city_restart(nullptr, nullptr, nullptr);
}

TEST(CityProduction, TickCountsDownAndStaysDue) {
    toskavel_city c = city_with_slots({"A"});
    EXPECT_EQ(toskavel_city_tick(&c), 0);  // nothing selected
    c.current_slot = 0;
    c.turns_left = 3;
    // Each tick takes one turn off; it returns 1 only on the tick that reaches 0.
    EXPECT_EQ(toskavel_city_tick(&c), 0);
    EXPECT_EQ(toskavel_city_tick(&c), 0);
    EXPECT_EQ(toskavel_city_tick(&c), 1);  // third turn start
    EXPECT_EQ(c.turns_left, 0);
    // Not paid for: due at every following turn start.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(toskavel_city_tick(&c), 1);
    EXPECT_EQ(c.turns_left, 0);
    // A negative countdown is neither decremented nor reported due.
    c.turns_left = -2;
    EXPECT_EQ(toskavel_city_tick(&c), 0);
    EXPECT_EQ(c.turns_left, -2);
    EXPECT_EQ(toskavel_city_tick(nullptr), 0);
}

TEST(CityProduction, Capture) {
    toskavel_city c = city_with_slots({"A"});
    c.current_slot = 0;
    c.turns_left = 3;
    // Capture hands the city to side 4 and drops any production in progress.
    toskavel_city_capture(&c, 4);
    EXPECT_EQ(c.owner, 4u);
    EXPECT_EQ(c.current_slot, -1);
    EXPECT_EQ(c.turns_left, 0);
    toskavel_city_capture(nullptr, 1);
}

TEST(CityIncome, LevelScalingWithTheCityFix) {
    const toskavel_codepatch on = switches(true, false), off = switches(false, false);
    const struct {
        uint8_t level, income;
        uint32_t with_fix, without;
    } cases[] = {
        {3, 10, 15, 10}, {2, 10, 10, 10}, {1, 10, 5, 10}, {0, 10, 0, 10},
        {1, 7, 3, 7},    {4, 10, 10, 10}, {200, 9, 9, 9}, {3, 255, 382, 255},
    };
    // With word 12 on, level 3 scales income by 3/2 rounded down (255 → 382), level 2 keeps it,
    // level 1 halves it (7 → 3), level 0 gives 0, and levels above 3 are unscaled; with the switch
    // off or null the raw income comes back.
    for (const auto& k : cases) {
        toskavel_city c = city_with_slots({}, k.level);
        c.income = k.income;
        EXPECT_EQ(toskavel_city_income_scaled(&c, &on), k.with_fix) << int(k.level);
        EXPECT_EQ(toskavel_city_income_scaled(&c, &off), k.without) << int(k.level);
        EXPECT_EQ(toskavel_city_income_scaled(&c, nullptr), k.without) << int(k.level);
    }
    // A null city yields 0 income.
    EXPECT_EQ(toskavel_city_income_scaled(nullptr, &on), 0u);
}

TEST(CityProduction, LevelBonus) {
    const toskavel_codepatch on = switches(true, false), off = switches(false, false);
    const struct {
        uint8_t level;
        const toskavel_codepatch* sw;
        uint16_t moves, flag;
    } cases[] = {
        {3, &on, 4, 1}, {2, &on, 4, 0},  {1, &on, 0, 0},  {0, &on, 0, 0},
        {4, &on, 0, 0}, {3, &off, 0, 0}, {2, &off, 0, 0}, {3, nullptr, 0, 0},
    };
    // Both outputs start at 99 to show they are always overwritten, with 0 when no bonus applies.
    for (const auto& k : cases) {
        uint16_t moves = 99, flag = 99;
        // With word 12 on, level 3 gives 4 extra moves and flag 1, level 2 gives the moves only,
        // and other levels or a switch that is off or null give nothing.
        toskavel_city_prod_bonus(k.level, k.sw, &moves, &flag);
        EXPECT_EQ(moves, k.moves) << int(k.level);
        EXPECT_EQ(flag, k.flag) << int(k.level);
    }
    // Null outputs are tolerated.
    toskavel_city_prod_bonus(3, &on, nullptr, nullptr);
}

struct Pool {
    std::unique_ptr<toskavel_stack_pool> p = std::make_unique<toskavel_stack_pool>();
    Pool() { toskavel_stack_pool_init(p.get()); }
    // The index is cast to uint32_t, so a -1 from a failed spawn would become a huge index rather
    // than a negative one.
    toskavel_stack* at(int32_t i) { return toskavel_stack_at(p.get(), static_cast<uint32_t>(i)); }
};

TEST(CitySpawn, LevelBonusAndStackChoice) {
    const toskavel_codepatch on = switches(true, false);
    Specs specs;
    Pool pool;
    toskavel_city c = city_with_slots({"ONE", "BOAT"}, 3, 2);
    c.current_slot = 0;
    // Stacks on the tile that must not take the unit: another owner, another
    // class, a full one, one elsewhere; then one that does.
    const int32_t other_owner = toskavel_stack_spawn(pool.p.get(), 3, 4, 6, 0);
    const int32_t naval = toskavel_stack_spawn(pool.p.get(), 2, 4, 6, 1);
    const int32_t full = toskavel_stack_spawn(pool.p.get(), 2, 4, 6, 0);
    // Eight units make this stack count as full, so it cannot take the new unit.
    for (int i = 0; i < 8; ++i) toskavel_stack_add_unit(pool.at(full), toskavel_unit{1, 1, 9, 0});
    const int32_t elsewhere = toskavel_stack_spawn(pool.p.get(), 2, 5, 6, 0);
    const int32_t host = toskavel_stack_spawn(pool.p.get(), 2, 4, 6, 0);
    toskavel_stack_add_unit(pool.at(host), toskavel_unit{1, 1, 9, 0});
    // The unit goes to the first stack of the same owner on the same tile with the spec's move
    // class and room left, and that stack's index is returned.
    EXPECT_EQ(toskavel_city_spawn_boosted(&c, pool.p.get(), &Specs::fn, &specs, &on), host);
    const toskavel_stack* h = pool.at(host);
    ASSERT_EQ(h->unit_count, 2);
    // ONE moves 2 per turn, and the level-3 bonus adds 4.
    EXPECT_EQ(h->units[1].move_per_turn, 6);  // 2 + 4
    EXPECT_EQ(h->units[1].move_left, 6);
    EXPECT_EQ(h->units[1].kind, 0);
    EXPECT_EQ(h->units[1].flag, 1);
    for (int32_t i : {other_owner, naval, elsewhere}) EXPECT_EQ(pool.at(i)->unit_count, 0);
    // The boat goes to the naval stack.
    c.current_slot = 1;
    // BOAT has move class 1, so only the naval stack matches; plain spawn adds no bonus, so its 6
    // moves are BOAT's own.
    EXPECT_EQ(toskavel_city_spawn(&c, pool.p.get(), &Specs::fn, &specs), naval);
    EXPECT_EQ(pool.at(naval)->units[0].move_per_turn, 6);  // no bonus
    EXPECT_EQ(pool.at(naval)->units[0].kind, 1);
    EXPECT_EQ(pool.at(naval)->units[0].flag, 0);
    // Level 2: moves only. No stack fits: a new one is spawned.
    toskavel_city c2 = city_with_slots({"ONE"}, 2, 4);
    c2.x = 9;
    c2.current_slot = 0;
    // At x = 9 no stack matches, so a new one is made with the city's owner, tile and the spec's
    // move class; the null source means the neutral spec is used.
    const int32_t fresh = toskavel_city_spawn_boosted(&c2, pool.p.get(), nullptr, nullptr, &on);
    ASSERT_GE(fresh, 0);
    const toskavel_stack* f = pool.at(fresh);
    EXPECT_EQ(f->owner, 4u);
    EXPECT_EQ(f->x, 9);
    EXPECT_EQ(f->y, 6);
    EXPECT_EQ(f->move_class, 0u);
    ASSERT_EQ(f->unit_count, 1);
    EXPECT_EQ(f->units[0].move_per_turn, 6);  // neutral 2 + 4
    EXPECT_EQ(f->units[0].flag, 0);
}

TEST(CitySpawn, Refusals) {
    Pool pool;
    toskavel_city c = city_with_slots({"A"});
    // Spawn refuses with -1 when no slot is selected, the slot is past the tags, or the city or
    // pool is null.
    EXPECT_EQ(toskavel_city_spawn(&c, pool.p.get(), nullptr, nullptr), -1);  // nothing selected
    c.current_slot = 1;
    EXPECT_EQ(toskavel_city_spawn(&c, pool.p.get(), nullptr, nullptr), -1);
    c.current_slot = 0;
    EXPECT_EQ(toskavel_city_spawn(nullptr, pool.p.get(), nullptr, nullptr), -1);
    EXPECT_EQ(toskavel_city_spawn(&c, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(toskavel_city_spawn_boosted(nullptr, pool.p.get(), nullptr, nullptr, nullptr), -1);
    // These stacks have another owner and tile, so none can host the unit, and after 512 spawns a
    // new one cannot be made either.
    for (int i = 0; i < 512; ++i) toskavel_stack_spawn(pool.p.get(), 7, 0, 0, 0);
    EXPECT_EQ(toskavel_city_spawn(&c, pool.p.get(), nullptr, nullptr), -1);
}

// A 252-byte .arm image, field by field.
toskavel_arm arm(uint8_t moves, uint8_t build, uint16_t cost, uint64_t size = 252) {
    Bytes b;
    // Image layout: a 16-byte name, a 128-byte text, a 9-byte tag, seven single bytes with moves
    // third and build turns fifth, more text, then a u16 gold cost.
    b.text("Pikeman", 16).text("", 128).text("PIKE", 9);
    b.u8(0).u8(3).u8(moves).u8(2).u8(build).u8(0).u8(0);
    b.text("infantry", 18).text("", 36).text("", 9).fill(3).u16(cost).fill(24);
    toskavel_arm a{};
    EXPECT_EQ(toskavel_arm_read(b.data(), b.size(), &a), 0);
    // The size is set only after a normal read, so a case can report a raw copy shorter than 252
    // bytes.
    a.size = size;
    return a;
}

TEST(UnitSpec, FromArmyRecords) {
    const toskavel_codepatch fix19 = switches(true, true), plain = switches(true, false);
    toskavel_unit_spec s{};
    // The neutral spec is 10 gold, 2 build turns, 2 moves and class 0, whatever the tag.
    toskavel_unit_spec_neutral("anything", &s, nullptr);
    EXPECT_EQ(s.gold_cost, 10);
    EXPECT_EQ(s.build_turns, 2);
    EXPECT_EQ(s.moves_per_turn, 2);
    EXPECT_EQ(s.move_class, 0u);
    // Null arguments are tolerated.
    toskavel_unit_spec_neutral(nullptr, nullptr, nullptr);

    const struct {
        const char* what;
        toskavel_arm a;
        bool patched;
        const toskavel_codepatch* sw;
        toskavel_unit_spec want;
    } cases[] = {
        {"plain", arm(5, 3, 120), false, &plain, {120, 3, 5, 0}},
        {"fix 19 adds a turn", arm(5, 3, 120), false, &fix19, {120, 4, 5, 0}},
        {"already patched", arm(5, 3, 120), true, &fix19, {120, 3, 5, 0}},
        {"patched one raised to 2", arm(5, 1, 120), true, &fix19, {120, 2, 5, 0}},
        {"one turn without the fix", arm(5, 1, 120), false, &plain, {120, 1, 5, 0}},
        {"no build turns", arm(5, 0, 120), false, &plain, {120, 2, 5, 0}},
        {"no build turns, fix 19", arm(5, 0, 120), false, &fix19, {120, 3, 5, 0}},
        {"no cost, no moves", arm(0, 4, 0), false, nullptr, {10, 4, 2, 0}},
        {"255 turns plus one", arm(5, 255, 65535), false, &fix19, {65535, 256, 5, 0}},
        {"short raw copy", arm(5, 3, 120, 251), false, &fix19, {10, 2, 2, 0}},
    };
    // Cases are copied so the patched flag can be set per case without touching the table.
    for (auto c : cases) {
        // Marks whether the record's build turns were already adjusted; with switch 19 on an
        // unadjusted value gets one extra turn, while an adjusted one is only raised to 2.
        c.a.build_turns_patched = c.patched ? 1 : 0;
        toskavel_unit_spec got{};
        // Zero build turns fall back to 2 before the extra turn (0 → 3), zero cost and moves fall
        // back to 10 and 2, 255 turns become 256, and a 251-byte copy yields the whole neutral
        // spec.
        toskavel_unit_spec_from_arm(&c.a, c.sw, &got);
        EXPECT_EQ(got.gold_cost, c.want.gold_cost) << c.what;
        EXPECT_EQ(got.build_turns, c.want.build_turns) << c.what;
        EXPECT_EQ(got.moves_per_turn, c.want.moves_per_turn) << c.what;
        EXPECT_EQ(got.move_class, 0u) << c.what;
    }
    // A null army record also gives the neutral spec.
    toskavel_unit_spec_from_arm(nullptr, &fix19, &s);
    EXPECT_EQ(s.gold_cost, 10);
    EXPECT_EQ(s.build_turns, 2);
    toskavel_unit_spec_from_arm(nullptr, nullptr, nullptr);
}

}  // namespace

namespace {

// The cities of the sample scenario, opened from disk like a game does.
TEST(CitySample, ValeCitiesDecodeFromTheScenarioFolder) {
    toskavel_test::TempDir dir;
    for (const auto& [name, bytes] : toskavel_test::sample_scenario().files)
        toskavel_test::write_file(dir / name, bytes);
    toskavel_scenario* scn = nullptr;
    ASSERT_EQ(toskavel_scenario_open(&scn, dir.str().c_str()), 0);
    auto table = std::make_unique<toskavel_city_table>();
    ASSERT_EQ(toskavel_city_table_build(table.get(), toskavel_scenario_cities(scn)), 0);
    // The scenario is closed before the table is read, so the built table keeps its own copy of
    // the cities.
    toskavel_scenario_close(scn);

    // As the sample declares them: Brenn's tags stand in fixed fields, the
    // others are packed.
    const struct {
        const char* name;
        uint16_t x, y;
        uint8_t defence, level, income;
        uint32_t owner;
        std::vector<std::string> tags;
    } want[] = {
        {"Aldmoor", 2, 1, 30, 3, 20, 1, {"knight", "archer"}},
        {"Brenn", 13, 1, 20, 2, 15, 2, {"archer", "knight", "griffin"}},
        {"Carrowby", 3, 12, 10, 1, 10, 3, {"archer"}},
        {"Dunmere", 14, 10, 20, 2, 12, 4, {"knight", "archer", "griffin", "scout"}},
        {"Eastwatch", 17, 5, 10, 1, 8, 0, {"griffin"}},
        {"Greyfold", 18, 8, 0, 1, 5, 0, {}},
    };
    ASSERT_EQ(table->count, 6);
    for (int i = 0; i < 6; ++i) {
        const toskavel_city* c = toskavel_city_at_const(table.get(), i);
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->name, want[i].name);
        EXPECT_EQ(c->x, want[i].x) << want[i].name;
        EXPECT_EQ(c->y, want[i].y) << want[i].name;
        EXPECT_EQ(c->defence, want[i].defence) << want[i].name;
        EXPECT_EQ(c->level, want[i].level) << want[i].name;
        EXPECT_EQ(c->income, want[i].income) << want[i].name;
        EXPECT_EQ(c->owner, want[i].owner) << want[i].name;
        EXPECT_EQ(slots(*c), want[i].tags) << want[i].name;
        // Every decoded city starts with no production selected.
        EXPECT_EQ(c->current_slot, -1);
    }

    // Aldmoor (level 3) builds its first slot with the city fix on: after two
    // turn starts a knight with 4 extra moves stands on its tile.
    const toskavel_codepatch on = switches(true, false);
    toskavel_city* aldmoor = toskavel_city_at(table.get(), 0);
    // With no spec source Aldmoor's first slot takes the neutral 2 turns, so the second tick
    // reports it due.
    ASSERT_EQ(toskavel_city_select_cfg(aldmoor, 0, nullptr, nullptr, &on), 0);
    EXPECT_EQ(toskavel_city_tick(aldmoor), 0);
    EXPECT_EQ(toskavel_city_tick(aldmoor), 1);
    Pool pool;
    // The pool is fresh, so the new stack gets index 0, on Aldmoor's tile (2, 1) and owned by side
    // 1; the neutral 2 moves plus the level-3 bonus of 4 give 6, with flag 1.
    const int32_t s = toskavel_city_spawn_boosted(aldmoor, pool.p.get(), nullptr, nullptr, &on);
    ASSERT_EQ(s, 0);
    EXPECT_EQ(pool.at(s)->owner, 1u);
    EXPECT_EQ(pool.at(s)->x, 2);
    EXPECT_EQ(pool.at(s)->y, 1);
    EXPECT_EQ(pool.at(s)->units[0].move_per_turn, 6);
    EXPECT_EQ(pool.at(s)->units[0].flag, 1);
    // Restart with no source goes back to the neutral 2 turns.
    toskavel_city_restart_timed(aldmoor, nullptr, nullptr, &on);
    EXPECT_EQ(aldmoor->turns_left, 2);
    // Level 3 scales Aldmoor's income of 20 by 3/2 to 30.
    EXPECT_EQ(toskavel_city_income_scaled(aldmoor, &on), 30u);
}

}  // namespace
