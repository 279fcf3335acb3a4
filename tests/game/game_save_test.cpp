// The game-state blob "TKGS": sizes, the strict reader's refusals, older
// versions, stacks kept in their slots (renumbered from older blobs), and
// the save-load-save property over games
// played from the sample scenario. Blobs for the reader are written here by
// an encoder of the layout of its own; a decoder of the layout, also of its
// own, checks fields of what the library writes.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/game/game.h"
#include "tests/support/game_fixture.h"

using namespace toskavel_test;

namespace {

// A model of a blob, encoded field by field from the layout.
struct BlobCity {
    uint32_t owner = 0;
    uint16_t x = 0, y = 0;
    // Five single-byte fields in layout order. The reader refuses more than four slots.
    uint8_t level = 1, defence = 10, income = 5, fourth = 0, slots = 1;
    int32_t current = -1, turns = 0;
    std::string name = "Town";
    std::vector<std::string> tags = {"archer"};
    // When set, tag 3 is written as 16 'z' bytes with no terminator, which the reader refuses.
    bool unterminated_tag = false;
};
struct BlobUnit {
    // One unit entry: move points left and per turn (two bytes each), the kind, and from version 2
    // a flag byte, six bytes in all.
    uint16_t left = 2, per_turn = 2;
    uint8_t kind = 0, flag = 0;
};
struct BlobStack {
    int32_t slot = -1;  // from version 3 on: the slot written; -1: the stack's place in the list
    uint32_t owner = 1;
    uint16_t x = 0, y = 0;
    uint32_t move_class = 0;
    std::vector<BlobUnit> units = {BlobUnit{}};
    int32_t unit_count = -1;  // the count written; -1: the units' number
};
// The defaults describe a valid version-3 game on the fixture's 10 by 10 map: turn 3, side 1 to
// move, sides 1 and 2 alive, one city and one stack. Each test edits only the fields its case
// needs.
struct Blob {
    std::string magic = "TKGS";
    uint16_t version = 3;
    uint16_t sides = 8;
    uint32_t turn = 3;
    int32_t current = 1;
    uint8_t alive[8] = {0, 1, 1, 0, 0, 0, 0, 0};
    int32_t gold[8] = {0, 100, 50, 0, 0, 0, 0, 0};
    int32_t mana[8] = {0, 4, 3, 0, 0, 0, 0, 0};
    // Four 64-bit generator words. ModelBlobLoads checks that the load restores them.
    uint64_t rng[4] = {1, 2, 3, 0x1122334455667788ull};
    // Must match the map's size. fog_fill is the byte repeated through every plane.
    uint32_t fog_w = 10, fog_h = 10;
    uint8_t fog_fill = 0;
    int32_t city_count = -1;  // -1: the cities' number
    std::vector<BlobCity> cities = {BlobCity{}};
    // As with city_count, -1 writes the number of stacks. Any other value is written as given, so
    // the count can disagree with the entries.
    int32_t stack_count = -1;
    std::vector<BlobStack> stacks = {BlobStack{}};

    // Encodes through Bytes, field by field. The 16-byte header holds magic, version, side count,
    // turn and current side. Eight side entries follow (alive, gold, and from version 2 mana; 9
    // bytes each). Then come the generator words, each as low half then high half. Last come the
    // fog size and 16 planes of one bit per tile, rounded up to whole bytes (13 each for 10 by
    // 10).
    std::vector<uint8_t> bytes() const {
        Bytes b;
        b.raw(magic).u16(version).u16(sides).u32(turn).i32(current);
        const bool v2 = version >= 2;
        for (int s = 0; s < 8; ++s) {
            b.u8(alive[s]).i32(gold[s]);
            if (v2) b.i32(mana[s]);
        }
        for (uint64_t w : rng) b.u32(static_cast<uint32_t>(w)).u32(static_cast<uint32_t>(w >> 32));
        b.u32(fog_w).u32(fog_h);
        const uint64_t plane = (static_cast<uint64_t>(fog_w) * fog_h + 7) / 8;
        b.fill(16 * plane, fog_fill);
        // Counts are 16-bit, so 257 cities or 513 stacks still fit in the field; the refusal cases
        // test the reader's limits, not an overflow in the encoder.
        b.u16(city_count >= 0 ? static_cast<uint32_t>(city_count) : static_cast<uint32_t>(cities.size()));
        for (const auto& c : cities) {
            // A city entry holds owner (4 bytes), position (4), five single bytes, current slot
            // and turns (8), a name in 17 bytes and four tags of 16, 102 bytes in all.
            b.u32(c.owner).u16(c.x).u16(c.y).u8(c.level).u8(c.defence).u8(c.income).u8(c.fourth).u8(c.slots);
            b.i32(c.current).i32(c.turns).text(c.name, 17);
            for (size_t t = 0; t < 4; ++t) {
                if (c.unterminated_tag && t == 3)
                    b.fill(16, 'z');
                else
                    b.text(t < c.tags.size() ? c.tags[t] : "", 16);
            }
        }
        b.u16(stack_count >= 0 ? static_cast<uint32_t>(stack_count) : static_cast<uint32_t>(stacks.size()));
        for (size_t i = 0; i < stacks.size(); ++i) {
            const BlobStack& s = stacks[i];
            // From version 3 each stack is led by its 16-bit slot. -1 writes the entry's index, so
            // an unedited model puts its stacks in slots 0, 1 and so on.
            if (version >= 3) b.u16(s.slot >= 0 ? static_cast<uint32_t>(s.slot) : static_cast<uint32_t>(i));
            b.u32(s.owner).u16(s.x).u16(s.y).u32(s.move_class);
            // The unit count is one byte, written as given when unit_count is set, even if it
            // disagrees with the units that follow.
            b.u8(s.unit_count >= 0 ? static_cast<uint32_t>(s.unit_count) : static_cast<uint32_t>(s.units.size()));
            for (const auto& u : s.units) {
                b.u16(u.left).u16(u.per_turn).u8(u.kind);
                if (v2) b.u8(u.flag);
            }
        }
        return b.vec();
    }
};

// Little-endian reads from a saved blob, independent of the library.
uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return b.at(at) | static_cast<uint32_t>(b.at(at + 1)) << 8; }
// Both readers go through vector::at, which throws on a blob shorter than the offset, so a short
// save fails the test instead of reading past the end.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// Sizes the buffer by toskavel_game_save_size and expects the writer to fill exactly that much, so
// every blob saved here is checked against its declared size.
std::vector<uint8_t> save(const toskavel_game& g) {
    std::vector<uint8_t> out(toskavel_game_save_size(&g));
    uint64_t written = 0;
    EXPECT_EQ(toskavel_game_save(&g, out.data(), out.size(), &written), TOSKAVEL_OK);
    EXPECT_EQ(written, out.size());
    return out;
}

// Every load here reads against a 10 by 10 map whose scenario activates only side 1. Blobs with
// side 2 alive still load, so the load checks the blob against the map's size, not the scenario's
// sides.
class BlobLoad : public ::testing::Test {
  protected:
    BlobLoad() : scn_(small_scenario(10, 10, {}, 1u << 1)) {}
    toskavel_status load(const std::vector<uint8_t>& bytes, toskavel_game* g) {
        return toskavel_game_load(g, bytes.data(), bytes.size(), scn_.map(), &cfg_);
    }
    OpenScenario scn_;
    toskavel_game_config cfg_{};
};

}  // namespace

// Stack 1 gets eight units of kind 130 with flag 1 and 7 and 9 move points, the most a stack may
// hold; nine are refused below.
TEST_F(BlobLoad, ModelBlobLoads) {
    Blob blob;
    blob.cities[0].current = 0;
    blob.cities[0].turns = 2;
    blob.stacks.push_back(BlobStack{});
    blob.stacks[1].owner = 2;
    blob.stacks[1].x = 9;
    blob.stacks[1].units.assign(8, BlobUnit{7, 9, 130, 1});
    Game game;
    ASSERT_EQ(load(blob.bytes(), &game.g), TOSKAVEL_OK);
    EXPECT_EQ(game.g.turn, 3);
    EXPECT_EQ(game.g.current_side, 1);
    EXPECT_EQ(game.g.sides[2].gold, 50);
    EXPECT_EQ(game.g.sides[2].mana, 3);
    // A loaded game is locked against setup and gets the default fog radius 2, which the layout
    // has no field for.
    EXPECT_EQ(game.g.setup_locked, 1u);
    EXPECT_EQ(game.g.fog_radius, 2u);
    EXPECT_EQ(game.g.cities.count, 1);
    EXPECT_STREQ(game.g.cities.cities[0].slot_tags[0], "archer");
    EXPECT_EQ(game.g.cities.cities[0].turns_left, 2);
    const toskavel_stack* s = toskavel_stack_at_const(&game.g.stacks, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->unit_count, 8);
    EXPECT_EQ(s->units[7].kind, 130);
    EXPECT_EQ(s->units[7].flag, 1);
    toskavel_rng expect{};
    expect.s[0] = 1;
    expect.s[1] = 2;
    expect.s[2] = 3;
    expect.s[3] = 0x1122334455667788ull;
    // A copy is advanced so the loaded game's generator stays untouched. Equal outputs from the
    // two states show that all four words were restored.
    toskavel_rng copy = game.g.rng;
    EXPECT_EQ(toskavel_rng_next_u64(&copy), toskavel_rng_next_u64(&expect));
    // Writing it again gives the same bytes.
    const auto again = save(game.g);
    const auto model = blob.bytes();
    ASSERT_EQ(again.size(), model.size());
    // Compared byte by byte, with the index in the message, to point at the first differing field.
    for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(again[i], model[i]) << i;
}

// Each case edits one field of a valid blob. Broken rules give INVALID, a version above 3 gives
// UNSUPPORTED, and a count larger than the entries that follow gives TRUNCATED.
TEST_F(BlobLoad, Refusals) {
    struct Case {
        const char* what;
        void (*edit)(Blob&);
        toskavel_status expect;
    } cases[] = {
        {"wrong magic", [](Blob& b) { b.magic = "TKGX"; }, TOSKAVEL_INVALID},
        {"version 4", [](Blob& b) { b.version = 4; }, TOSKAVEL_UNSUPPORTED},
        {"side count 7", [](Blob& b) { b.sides = 7; }, TOSKAVEL_INVALID},
        {"current side 8", [](Blob& b) { b.current = 8; }, TOSKAVEL_INVALID},
        {"current side -2", [](Blob& b) { b.current = -2; }, TOSKAVEL_INVALID},
        {"current side 0", [](Blob& b) { b.current = 0; }, TOSKAVEL_INVALID},
        {"side 0 alive", [](Blob& b) { b.alive[0] = 1; }, TOSKAVEL_INVALID},
        {"-1 current with side 4 alive",
         [](Blob& b) {
             // Current -1 is allowed only when no side is alive, and here side 4 lives.
             b.current = -1;
             b.alive[1] = b.alive[2] = 0;
             b.alive[4] = 1;
         },
         TOSKAVEL_INVALID},
        {"dead current while another lives", [](Blob& b) { b.current = 3; }, TOSKAVEL_INVALID},
        {"fog width 40 on a map 10 wide", [](Blob& b) { b.fog_w = 40; }, TOSKAVEL_INVALID},
        {"257 cities", [](Blob& b) { b.city_count = 257; }, TOSKAVEL_INVALID},
        {"city owner 8", [](Blob& b) { b.cities[0].owner = 8; }, TOSKAVEL_INVALID},
        {"city off the map", [](Blob& b) { b.cities[0].y = 10; }, TOSKAVEL_INVALID},
        {"five slots", [](Blob& b) { b.cities[0].slots = 5; }, TOSKAVEL_INVALID},
        {"current slot past the slots", [](Blob& b) { b.cities[0].current = 1; }, TOSKAVEL_INVALID},
        {"current slot -2", [](Blob& b) { b.cities[0].current = -2; }, TOSKAVEL_INVALID},
        {"unterminated tag", [](Blob& b) { b.cities[0].unterminated_tag = true; }, TOSKAVEL_INVALID},
        {"513 stacks", [](Blob& b) { b.stack_count = 513; }, TOSKAVEL_INVALID},
        {"stack owner 8", [](Blob& b) { b.stacks[0].owner = 8; }, TOSKAVEL_INVALID},
        {"stack off the map", [](Blob& b) { b.stacks[0].x = 10; }, TOSKAVEL_INVALID},
        {"move class 3", [](Blob& b) { b.stacks[0].move_class = 3; }, TOSKAVEL_INVALID},
        {"nine units", [](Blob& b) { b.stacks[0].units.assign(9, BlobUnit{}); }, TOSKAVEL_INVALID},
        {"slot 512", [](Blob& b) { b.stacks[0].slot = 512; }, TOSKAVEL_INVALID},
        {"slot 65535", [](Blob& b) { b.stacks[0].slot = 65535; }, TOSKAVEL_INVALID},
        {"a slot given twice",
         [](Blob& b) {
             // Stacks 0 and 2 both name slot 7, and stack 1 keeps its index, 1.
             b.stacks.resize(3);
             b.stacks[0].slot = 7;
             b.stacks[2].slot = 7;
         },
         TOSKAVEL_INVALID},
        {"a slot given twice, apart and out of order",
         [](Blob& b) {
             // 300 repeats after two other slots, one of them the highest, 511, so the reader must
             // catch duplicates that are neither adjacent nor sorted.
             b.stacks.resize(4);
             b.stacks[0].slot = 300;
             b.stacks[1].slot = 2;
             b.stacks[2].slot = 511;
             b.stacks[3].slot = 300;
         },
         TOSKAVEL_INVALID},
        {"stack count beyond the data", [](Blob& b) { b.stack_count = 2; }, TOSKAVEL_TRUNCATED},
        {"city count beyond the data",
         [](Blob& b) {
             // With no stacks, the blob ends in a stack count of 0 right after the single city, so
             // reading a second city runs out of data.
             b.stacks.clear();
             b.city_count = 2;
         },
         TOSKAVEL_TRUNCATED},
    };
    for (const auto& c : cases) {
        Blob blob;
        c.edit(blob);
        Game game;
        EXPECT_EQ(load(blob.bytes(), &game.g), c.expect) << c.what;
    }
}

TEST_F(BlobLoad, ShortData) {
    // The default blob is 442 bytes up to its stack entry, plus one stack of 2 + 13 + 6 bytes: 463
    // bytes.
    const std::vector<uint8_t> whole = Blob{}.bytes();
    // Offsets: 3 inside the magic; 5 inside the version; 20 inside the side
    // entries; 100 inside the generator; 130 inside the fog; 443 inside the
    // stack's slot (60 + 102 + 8 x (2 x 13 + 9) = 442 bytes come before the
    // stack); the last byte.
    struct Case {
        size_t size;
        toskavel_status expect;
    } cases[] = {{0, TOSKAVEL_INVALID},     {3, TOSKAVEL_INVALID},     {5, TOSKAVEL_TRUNCATED},
                 {7, TOSKAVEL_INVALID},     {20, TOSKAVEL_TRUNCATED},  {100, TOSKAVEL_TRUNCATED},
                 {130, TOSKAVEL_TRUNCATED}, {443, TOSKAVEL_TRUNCATED}, {whole.size() - 1, TOSKAVEL_TRUNCATED}};
    for (const auto& c : cases) {
        // Each case keeps only the first size bytes. A cut inside the version (5 bytes) reports
        // TRUNCATED, while a cut inside the side count (7 bytes) reports INVALID, as do an empty
        // blob and a cut magic.
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.size));
        Game game;
        EXPECT_EQ(load(cut, &game.g), c.expect) << c.size;
    }
}

// The stack count says where a blob ends: whatever follows the last stack
// it counts is refused, by the load and by the check alike, rather than
// dropped. An army the count leaves out would otherwise vanish from the
// game and from every save after it.
TEST_F(BlobLoad, BytesAfterTheLastStackAreRefused) {
    const struct {
        const char* what;
        int32_t stack_count;  // -1: the stacks' number
        std::vector<uint8_t> after;
        uint16_t version;
    } cases[] = {
        {"a count one short of the armies", 1, {}, 3}, {"a count of none before two armies", 0, {}, 3},
        {"three stray bytes", -1, {1, 2, 3}, 3},       {"one zero byte", -1, {0}, 3},
        {"an older blob one army short", 1, {}, 2},    {"a version-1 blob with a stray byte", -1, {9}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Blob blob;
        blob.version = c.version;
        // Every case has two stacks. The first two cases under-count them, two add bytes after a
        // correct count, and the older-version cases drop the slot field.
        blob.stacks.push_back(BlobStack{});
        blob.stacks[1].owner = 2;
        blob.stacks[1].x = 4;
        blob.stack_count = c.stack_count;
        std::vector<uint8_t> bytes = blob.bytes();
        bytes.insert(bytes.end(), c.after.begin(), c.after.end());
        Game game;
        EXPECT_EQ(load(bytes, &game.g), TOSKAVEL_INVALID);
        // The refused load leaves the fresh game without fog planes.
        EXPECT_EQ(game.g.fog.planes, nullptr);
        // The check reads only the bytes, with no map, and refuses the same blobs as the load.
        EXPECT_EQ(toskavel_game_check(bytes.data(), bytes.size()), TOSKAVEL_INVALID);
    }
    // Counted right, both armies come back.
    Blob both;
    both.stacks.push_back(BlobStack{});
    both.stacks[1].owner = 2;
    Game game;
    ASSERT_EQ(load(both.bytes(), &game.g), TOSKAVEL_OK);
    EXPECT_NE(toskavel_stack_at_const(&game.g.stacks, 1), nullptr);
    const std::vector<uint8_t> bytes = both.bytes();
    EXPECT_EQ(toskavel_game_check(bytes.data(), bytes.size()), TOSKAVEL_OK);
}

// A game in which no side lives is over, whichever side its blob names:
// it loads with none to move, the check reads it so, and its next save
// names none, so that seats made for it and its save agree.
TEST_F(BlobLoad, AGameWithNobodyAliveHasNoSideToMove) {
    // Named sides 1, 5 and 7, and -1, all load as -1 once every alive flag is cleared.
    for (const int32_t named : {1, 5, 7, -1}) {
        SCOPED_TRACE(named);
        Blob blob;
        for (uint8_t& a : blob.alive) a = 0;
        blob.current = named;
        const std::vector<uint8_t> bytes = blob.bytes();
        Game game;
        ASSERT_EQ(load(bytes, &game.g), TOSKAVEL_OK);
        EXPECT_EQ(game.g.current_side, -1);
        // Byte 12 holds the current side, written as -1, which reads back as 0xFFFFFFFF.
        EXPECT_EQ(le32(save(game.g), 12), 0xFFFFFFFFu);
        Game checked;
        // Given a game, the check fills it from the blob; here the current side and the turn are
        // compared.
        ASSERT_EQ(toskavel_game_check(bytes.data(), bytes.size(), &checked.g), TOSKAVEL_OK);
        EXPECT_EQ(checked.g.current_side, -1);
        EXPECT_EQ(checked.g.turn, 3);
    }
    // With a side alive the named side stays.
    Blob live;
    live.current = 2;
    Game game;
    ASSERT_EQ(load(live.bytes(), &game.g), TOSKAVEL_OK);
    EXPECT_EQ(game.g.current_side, 2);
}

// Versions 0 and 1 carry neither mana nor unit flags. Each living side gets the configured start
// mana (25 here) and dead side 3 gets 0. Both units' flags read 0 although the model sets them to
// 1.
TEST_F(BlobLoad, VersionOneGivesStartManaAndNoFlags) {
    for (const uint16_t version : {uint16_t{0}, uint16_t{1}}) {
        Blob blob;
        blob.version = version;
        blob.stacks[0].units = {BlobUnit{3, 4, 1, 1}, BlobUnit{5, 6, 2, 1}};
        // cfg_ belongs to the fixture, so the setting holds for every load that follows in this
        // test.
        cfg_.start_mana = 25;
        Game game;
        ASSERT_EQ(load(blob.bytes(), &game.g), TOSKAVEL_OK) << version;
        EXPECT_EQ(game.g.sides[1].mana, 25);
        EXPECT_EQ(game.g.sides[2].mana, 25);
        EXPECT_EQ(game.g.sides[3].mana, 0);
        EXPECT_EQ(game.g.sides[1].gold, 100);
        const toskavel_stack* s = toskavel_stack_at_const(&game.g.stacks, 0);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->unit_count, 2);
        EXPECT_EQ(s->units[1].move_left, 5);
        EXPECT_EQ(s->units[1].kind, 2);
        EXPECT_EQ(s->units[0].flag, 0);
        EXPECT_EQ(s->units[1].flag, 0);
    }
}

TEST_F(BlobLoad, FailureLeavesTheCallersGame) {
    Game game;
    ASSERT_EQ(load(Blob{}.bytes(), &game.g), TOSKAVEL_OK);
    const std::vector<uint8_t> before = save(game.g);
    Blob bad;
    // The refused blob also has a different turn: if the failed load had written any state, the
    // next save would differ from the one taken before.
    bad.turn = 99;
    bad.stacks[0].move_class = 7;
    EXPECT_EQ(load(bad.bytes(), &game.g), TOSKAVEL_INVALID);
    EXPECT_EQ(save(game.g), before);
    // A null blob, map, config or game is each refused.
    EXPECT_EQ(toskavel_game_load(&game.g, nullptr, 4, scn_.map(), &cfg_), TOSKAVEL_INVALID);
    const auto ok = Blob{}.bytes();
    EXPECT_EQ(toskavel_game_load(&game.g, ok.data(), ok.size(), nullptr, &cfg_), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_game_load(&game.g, ok.data(), ok.size(), scn_.map(), nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_game_load(nullptr, ok.data(), ok.size(), scn_.map(), &cfg_), TOSKAVEL_INVALID);
}

TEST(GameSave, SizeOfThreeCitiesAndTwoStacks) {
    // Three cities of side 1 at x 0, 2 and 4, each taking 102 bytes in the blob.
    std::vector<ScnCity> cities(3);
    for (uint16_t i = 0; i < 3; ++i) {
        cities[i].name = "C" + std::to_string(i);
        cities[i].x = static_cast<uint16_t>(2 * i);
        cities[i].owner = 1;
        cities[i].level = 1;
    }
    OpenScenario scn(small_scenario(10, 10, cities, 1u << 1));
    toskavel_game_config cfg{};
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    const int32_t a = toskavel_stack_spawn(&game.g.stacks, 1, 5, 5, 0);
    // Stack b has move class 2 and gets eight units, the most a stack holds.
    const int32_t b = toskavel_stack_spawn(&game.g.stacks, 1, 6, 5, 2);
    toskavel_stack_add_unit(toskavel_stack_at(&game.g.stacks, static_cast<uint32_t>(a)), {1, 1, 0, 0});
    for (int u = 0; u < 8; ++u)
        toskavel_stack_add_unit(toskavel_stack_at(&game.g.stacks, static_cast<uint32_t>(b)), {1, 1, 0, 0});
    // 60 + 3 x 102 + 8 x (2 x 13 + 9) + (2 + 13 + 6) + (2 + 13 + 8 x 6).
    EXPECT_EQ(toskavel_game_save_size(&game.g), 730u);
    EXPECT_EQ(toskavel_game_save_size(nullptr), 0u);
    std::vector<uint8_t> buf(730, 0xAB);
    uint64_t written = 99;
    // One byte short is refused before anything is written: written is reset to 0 and the buffer's
    // first byte keeps its fill.
    EXPECT_EQ(toskavel_game_save(&game.g, buf.data(), 729, &written), TOSKAVEL_OVERRUN);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(buf[0], 0xAB);
    // A null buffer or a null game is refused.
    EXPECT_EQ(toskavel_game_save(&game.g, nullptr, 730, &written), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_game_save(nullptr, buf.data(), 730, &written), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_game_save(&game.g, buf.data(), 730, &written), TOSKAVEL_OK);
    EXPECT_EQ(written, 730u);
}

// Each edit gives a state like one the reader refuses in Refusals, and the writer refuses it too.
TEST(GameSave, WriterRefusesWhatTheReaderWould) {
    OpenScenario scn(small_scenario(10, 10, {}, (1u << 1) | (1u << 2)));
    toskavel_game_config cfg{};
    struct Case {
        const char* what;
        void (*edit)(toskavel_game&);
    } cases[] = {
        {"side 0 alive", [](toskavel_game& g) { g.sides[0].alive = 1; }},
        {"side 0 current", [](toskavel_game& g) { g.current_side = 0; }},
        {"dead current", [](toskavel_game& g) { g.current_side = 5; }},
        {"no current while sides live", [](toskavel_game& g) { g.current_side = -1; }},
        {"move class 3",
         [](toskavel_game& g) {
             // Spawns a stack with move class 3.
             toskavel_stack_at(&g.stacks, static_cast<uint32_t>(toskavel_stack_spawn(&g.stacks, 1, 1, 1, 3)));
         }},
        {"stack owner 9", [](toskavel_game& g) { toskavel_stack_spawn(&g.stacks, 9, 1, 1, 0); }},
    };
    for (const auto& c : cases) {
        Game game;
        ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
        c.edit(game.g);
        std::vector<uint8_t> buf(toskavel_game_save_size(&game.g));
        EXPECT_EQ(toskavel_game_save(&game.g, buf.data(), buf.size(), nullptr), TOSKAVEL_INVALID) << c.what;
    }
}

// Stacks in slots 0 to 2, slot 0 freed: the load keeps the gap, and a
// stack spawned afterwards takes slot 0 in the loaded game as in the
// original, whose saves then agree.
TEST(GameSave, LoadKeepsEachStackInItsSlot) {
    OpenScenario scn(small_scenario(10, 10, {}, 1u << 1));
    toskavel_game_config cfg{};
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    // Three stacks of side 1 at x 0, 1 and 2 on row 4 fill slots 0 to 2, each with one unit whose
    // kind equals its x. Slot 0 is then freed.
    for (uint16_t x = 0; x < 3; ++x) {
        const int32_t s = toskavel_stack_spawn(&game.g.stacks, 1, x, 4, 0);
        toskavel_stack_add_unit(toskavel_stack_at(&game.g.stacks, static_cast<uint32_t>(s)),
                                {1, 1, static_cast<uint8_t>(x), 0});
    }
    toskavel_stack_free(&game.g.stacks, 0);
    const auto blob = save(game.g);
    // Two stack entries of 2 + 13 + 6 bytes close the blob, each led by
    // its slot.
    ASSERT_GT(blob.size(), 44u);
    EXPECT_EQ(le16(blob, blob.size() - 44), 2u);
    EXPECT_EQ(le16(blob, blob.size() - 42), 1u);
    EXPECT_EQ(le16(blob, blob.size() - 21), 2u);
    Game loaded;
    ASSERT_EQ(toskavel_game_load(&loaded.g, blob.data(), blob.size(), scn.map(), &cfg), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_stack_at_const(&loaded.g.stacks, 0), nullptr);
    for (uint32_t i = 1; i < 3; ++i) {
        const toskavel_stack* s = toskavel_stack_at_const(&loaded.g.stacks, i);
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->x, i);
        EXPECT_EQ(s->units[0].kind, i);
    }
    EXPECT_EQ(toskavel_stack_at_const(&loaded.g.stacks, 3), nullptr);
    // Re-saving the loaded game gives the same bytes, gap included.
    EXPECT_EQ(save(loaded.g), blob);
    // The lowest free slot, 0, is taken in both games, so after the spawn they still save alike.
    EXPECT_EQ(toskavel_stack_spawn(&loaded.g.stacks, 1, 7, 7, 0), 0);
    EXPECT_EQ(toskavel_stack_spawn(&game.g.stacks, 1, 7, 7, 0), 0);
    EXPECT_EQ(save(loaded.g), save(game.g));
}

// A blob names its stacks' slots in any order, with gaps anywhere; the
// writer gives them back in slot order.
TEST_F(BlobLoad, StacksTakeTheSlotsTheyName) {
    Blob blob;
    blob.stacks.assign(3, BlobStack{});
    // Slots are given out of order, including the highest, 511. Each stack's x is its list
    // position plus one, which tells them apart after loading.
    const uint16_t slots[3] = {5, 2, 511};
    for (size_t i = 0; i < 3; ++i) {
        blob.stacks[i].slot = slots[i];
        blob.stacks[i].x = static_cast<uint16_t>(i + 1);
    }
    Game game;
    ASSERT_EQ(load(blob.bytes(), &game.g), TOSKAVEL_OK);
    for (size_t i = 0; i < 3; ++i) {
        const toskavel_stack* s = toskavel_stack_at_const(&game.g.stacks, slots[i]);
        ASSERT_NE(s, nullptr) << slots[i];
        EXPECT_EQ(s->x, i + 1);
    }
    uint32_t in_use = 0;
    // Only the three named slots are in use.
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) in_use += toskavel_stack_at_const(&game.g.stacks, i) ? 1 : 0;
    EXPECT_EQ(in_use, 3u);
    Blob ordered = blob;
    // The writer lists stacks by slot, so the expected bytes hold the same entries in the order 2,
    // 5, 511.
    ordered.stacks = {blob.stacks[1], blob.stacks[0], blob.stacks[2]};
    EXPECT_EQ(save(game.g), ordered.bytes());
    // New stacks take the lowest free slots: 0, then 1, then 3, skipping 2, which the blob filled.
    EXPECT_EQ(toskavel_stack_spawn(&game.g.stacks, 1, 0, 0, 0), 0);
    EXPECT_EQ(toskavel_stack_spawn(&game.g.stacks, 1, 0, 0, 0), 1);
    EXPECT_EQ(toskavel_stack_spawn(&game.g.stacks, 1, 0, 0, 0), 3);
}

// Blobs before version 3 name no slots: their stacks fill slots 0, 1, ...
// in the order given, as they always did, and save again as version 3.
TEST_F(BlobLoad, OlderBlobsFillTheLowestSlots) {
    for (const uint16_t version : {uint16_t{0}, uint16_t{1}, uint16_t{2}}) {
        Blob blob;
        blob.version = version;
        blob.stacks.assign(3, BlobStack{});
        for (size_t i = 0; i < 3; ++i) {
            // These slots are never encoded before version 3, so the stacks land in slots 0 to 2
            // whatever the model names.
            blob.stacks[i].slot = static_cast<int32_t>(40 - i);  // not written before version 3
            blob.stacks[i].x = static_cast<uint16_t>(9 - i);
        }
        Game game;
        ASSERT_EQ(load(blob.bytes(), &game.g), TOSKAVEL_OK) << version;
        for (uint32_t i = 0; i < 3; ++i) {
            const toskavel_stack* s = toskavel_stack_at_const(&game.g.stacks, i);
            ASSERT_NE(s, nullptr) << version << " slot " << i;
            EXPECT_EQ(s->x, 9 - i) << version;
        }
        EXPECT_EQ(toskavel_stack_at_const(&game.g.stacks, 3), nullptr) << version;
        // Only version 2 is compared. Versions 0 and 1 carry no mana, so their loaded sides get
        // this fixture's start mana of 0 and would not match the model's mana of 4 and 3.
        if (version == 2) {
            Blob now = blob;
            now.version = 3;
            for (size_t i = 0; i < 3; ++i) now.stacks[i].slot = static_cast<int32_t>(i);
            EXPECT_EQ(save(game.g), now.bytes());
        }
    }
}

// Start a game from the sample scenario (as written, and with all seven
// sides and strong neutrals), play turns, save, load, save again.
TEST(GameSave, SaveLoadSaveIsByteIdentical) {
    const auto arms = sample_arms();
    toskavel_codepatch defaults{};
    toskavel_codepatch_defaults(&defaults);
    struct Case {
        const char* what;
        uint32_t sides_mask;
        const toskavel_codepatch* switches;
        uint32_t strong;
    } cases[] = {{"Vale as written", 0, nullptr, 0},
                 {"Vale, seven sides, fixes, strong neutrals", 0xFEu, &defaults, 1}};
    for (const auto& c : cases) {
        OpenScenario scn(vale_files(c.sides_mask));
        ASSERT_EQ(scn.status(), TOSKAVEL_OK);
        toskavel_game_config cfg{};
        cfg.seed = 42;
        cfg.start_gold = 300;
        cfg.start_mana = 20;
        cfg.arms = arms.data();
        cfg.arm_count = arms.size();
        cfg.switches = c.switches;
        cfg.strong_neutrals = c.strong;
        Game game;
        ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK) << c.what;
        // Every city starts on production slot 0 so the 40 turns build armies. Side 1 must then
        // hold a stack so the stack fields below can be read.
        for (int32_t i = 0; i < game.g.cities.count; ++i)
            toskavel_game_select_production(&game.g, static_cast<uint32_t>(i), 0);
        toskavel_game_begin_turn(&game.g);
        for (int t = 0; t < 40; ++t) toskavel_game_advance(&game.g);
        // One extra draw moves the generator past the point the turn loop left it, so the saved
        // generator state is not one reached only by advancing turns.
        toskavel_rng_next_u64(&game.g.rng);
        ASSERT_GT(toskavel_game_side_stack_count(&game.g, 1), 0) << c.what;

        const auto first = save(game.g);
        // Fields read straight from the layout.
        EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "TKGS");
        // Version 3 and eight sides, then the turn at offset 8 and the current side at 12. Side s
        // takes 9 bytes from 16 + 9s: alive, gold, mana.
        EXPECT_EQ(le16(first, 4), 3u);
        EXPECT_EQ(le16(first, 6), 8u);
        EXPECT_EQ(static_cast<int32_t>(le32(first, 8)), game.g.turn);
        EXPECT_EQ(static_cast<int32_t>(le32(first, 12)), game.g.current_side);
        for (int s = 0; s < 8; ++s) {
            EXPECT_EQ(first.at(16 + 9 * s), game.g.sides[s].alive) << s;
            EXPECT_EQ(static_cast<int32_t>(le32(first, 17 + 9 * s)), game.g.sides[s].gold) << s;
            EXPECT_EQ(static_cast<int32_t>(le32(first, 21 + 9 * s)), game.g.sides[s].mana) << s;
        }
        // The generator's 32 bytes end at 120, where the width and height of the 24 by 16 map
        // stand. The cities follow 16 planes of 48 bytes each, at 896.
        EXPECT_EQ(le32(first, 120), 24u);
        EXPECT_EQ(le32(first, 124), 16u);
        const size_t cities_at = 128 + 16 * ((24 * 16 + 7) / 8);
        ASSERT_EQ(le16(first, cities_at), 6u);
        const char* names[6] = {"Aldmoor", "Brenn", "Carrowby", "Dunmere", "Eastwatch", "Greyfold"};
        const uint16_t xs[6] = {2, 13, 3, 14, 17, 18};
        for (size_t i = 0; i < 6; ++i) {
            // Each city entry is 102 bytes and follows the 2-byte count. The owner comes first, x
            // at +4, and the name at +21, after owner, position, five bytes and two 4-byte fields.
            const size_t at = cities_at + 2 + 102 * i;
            EXPECT_EQ(le32(first, at), game.g.cities.cities[i].owner) << i;
            EXPECT_EQ(le16(first, at + 4), xs[i]) << i;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&first.at(at + 21))), names[i]) << i;
        }
        // Stacks follow the six cities. The search loop's increment runs once more after finding
        // the first used slot, hence slot0 - 1. In an entry, the slot is at +2, the owner at +4, x
        // at +8, the unit count at +16, and the first unit's kind at +21, after its two 2-byte
        // move fields.
        const size_t stacks_at = cities_at + 2 + 102 * 6;
        uint32_t in_use = 0;
        for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i)
            in_use += toskavel_stack_at_const(&game.g.stacks, i) ? 1 : 0;
        EXPECT_EQ(le16(first, stacks_at), in_use);
        const toskavel_stack* s0 = nullptr;
        uint32_t slot0 = 0;
        for (; slot0 < TOSKAVEL_STACK_SLOTS && !s0; ++slot0) s0 = toskavel_stack_at_const(&game.g.stacks, slot0);
        ASSERT_NE(s0, nullptr);
        EXPECT_EQ(le16(first, stacks_at + 2), slot0 - 1);
        EXPECT_EQ(le32(first, stacks_at + 4), s0->owner);
        EXPECT_EQ(le16(first, stacks_at + 8), s0->x);
        EXPECT_EQ(first.at(stacks_at + 16), static_cast<uint32_t>(s0->unit_count));
        EXPECT_EQ(first.at(stacks_at + 17 + 4), s0->units[0].kind);

        Game loaded;
        ASSERT_EQ(toskavel_game_load(&loaded.g, first.data(), first.size(), scn.map(), &cfg), TOSKAVEL_OK) << c.what;
        // Loading and saving again reproduces the first blob exactly.
        EXPECT_EQ(save(loaded.g), first) << c.what;

        // The loaded game plays on exactly as the original does.
        for (int t = 0; t < 10; ++t) {
            toskavel_game_advance(&game.g);
            toskavel_game_advance(&loaded.g);
        }
        // After ten more turns each, identical saves show that the loaded game played those turns
        // as the original did.
        EXPECT_EQ(save(loaded.g), save(game.g)) << c.what;
    }
}

// Whether a loaded game was played on a scenario, for blobs of every version:
// one city "Town" at (0, 0), sides 1 and 2 alive, against scenarios that
// differ in one thing each.
TEST(GameFit, ABlobFitsOnlyTheScenarioItWasPlayedOn) {
    ScnCity town;
    town.name = "Town";
    ScnCity renamed = town, moved = town;
    renamed.name = "Tower";
    moved.x = 1;
    struct Case {
        const char* what;
        std::vector<ScnCity> cities;
        uint32_t active;  // bit r: SIDES.DAT record r active
        toskavel_scenario_fit fit;
        int32_t side;
    } cases[] = {
        {"its own", {town}, 0x06, TOSKAVEL_FIT_OK, 0},
        {"more sides", {town}, 0xFE, TOSKAVEL_FIT_OK, 0},
        {"a city renamed", {renamed}, 0x06, TOSKAVEL_FIT_CITIES, 0},
        {"a city moved", {moved}, 0x06, TOSKAVEL_FIT_CITIES, 0},
        {"a city more", {town, moved}, 0x06, TOSKAVEL_FIT_CITIES, 0},
        {"no cities", {}, 0x06, TOSKAVEL_FIT_CITIES, 0},
        {"side 2 inactive", {town}, 0x02, TOSKAVEL_FIT_SIDES, 2},
        {"side 1 inactive", {town}, 0x0C, TOSKAVEL_FIT_SIDES, 1},
        // A setup with slot 0 open puts the open records 0, 1, ... onto
        // sides 1, 2, ...: with records 0 and 1 active, sides 1 and 2 play.
        {"records 0 and 1", {town}, 0x03, TOSKAVEL_FIT_OK, 0},
        {"record 0 alone", {town}, 0x01, TOSKAVEL_FIT_SIDES, 2},
    };
    // The same model blob, at each version, is loaded against a 10 by 10 scenario with no cities.
    // The load takes only the map, so the fit check below sees the blob's one city "Town" at (0,
    // 0), with sides 1 and 2 alive.
    for (const uint16_t version : {uint16_t{0}, uint16_t{1}, uint16_t{2}, uint16_t{3}}) {
        Blob blob;
        blob.version = version;
        const OpenScenario played(small_scenario(10, 10, {}, 0x06));
        toskavel_game_config cfg{};
        Game game;
        // Each call to blob.bytes() builds the same bytes, and both temporaries live until the
        // statement ends, so data and size agree.
        ASSERT_EQ(toskavel_game_load(&game.g, blob.bytes().data(), blob.bytes().size(), played.map(), &cfg),
                  TOSKAVEL_OK);
        for (const Case& c : cases) {
            const OpenScenario scn(small_scenario(10, 10, c.cities, c.active));
            ASSERT_EQ(scn.status(), TOSKAVEL_OK) << c.what;
            int32_t side = -1;
            // side stays 0 except in the side mismatches, where it names a side alive in the blob
            // that the scenario does not play.
            EXPECT_EQ(toskavel_game_fits_scenario(&game.g, scn.get(), &side), c.fit) << c.what << " v" << version;
            EXPECT_EQ(side, c.side) << c.what << " v" << version;
        }
    }
    const OpenScenario scn(small_scenario(10, 10, {town}, 0x06));
    // A null game gives the invalid fit code.
    EXPECT_EQ(toskavel_game_fits_scenario(nullptr, scn.get(), nullptr), TOSKAVEL_FIT_INVALID);
}

TEST(GameFit, TheReasonInWords) {
    struct Case {
        toskavel_scenario_fit fit;
        int32_t side;
        size_t cap;
        std::string text;
    } cases[] = {
        {TOSKAVEL_FIT_SIDES, 6, 100, "made from another scenario (side 6 is not in this one)"},
        {TOSKAVEL_FIT_CITIES, 0, 100, "made from another scenario (its cities differ)"},
        {TOSKAVEL_FIT_OK, 0, 100, ""},
        {TOSKAVEL_FIT_CITIES, 0, 11, "made from "},
        {TOSKAVEL_FIT_SIDES, 2, 1, ""},
    };
    for (const Case& c : cases) {
        char out[100];
        // Pre-filled with 'x', so the string comparison shows exactly where the terminator went.
        std::memset(out, 'x', sizeof out);
        // A cap of 11 keeps the first 10 characters and a terminator, a cap of 1 leaves only the
        // terminator, and a fit of OK writes the empty string.
        toskavel_scenario_fit_text(c.fit, c.side, out, c.cap);
        EXPECT_EQ(std::string(out), c.text);
    }
    char untouched = 'x';
    // A capacity of 0 writes nothing, not even a terminator. The call with a null buffer and a
    // capacity of 10 has to return normally.
    toskavel_scenario_fit_text(TOSKAVEL_FIT_CITIES, 0, &untouched, 0);
    EXPECT_EQ(untouched, 'x');
    toskavel_scenario_fit_text(TOSKAVEL_FIT_CITIES, 0, nullptr, 10);
}
