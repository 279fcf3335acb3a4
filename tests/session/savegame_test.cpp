/*
 * Pins down the save container: an 8-byte head of "TKSV", a u16 version and a u16 section count,
 * then one 42-byte directory entry per section (u16 type, u32 offset, u32 length and the section's
 * SHA-256), then the section bytes. Saves come from the fixture's save() over a
 * toskavel_savegame_view and are read back through load_view(). The local container() encoder
 * rebuilds or alters files while keeping each digest right, so a case fails only for the fault it
 * names. Together the tests fix the layout, which sections are written when, round trips, the
 * section type the check names for each fault, and that refused loads leave their targets as they
 * were.
 */
#include "lib/session/savegame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/game/campaign_game.h"
#include "lib/mechanics/diplomacy.h"
#include "lib/game/game.h"
#include "lib/session/seat_file.h"
#include "lib/session/seats.h"
#include "lib/session/session_seats.h"
#include "lib/core/sha256.h"
#include "tests/support/bytes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/save_bytes.h"
#include "tests/support/savegame_fixture.h"

using toskavel_test::Game;

namespace {

using toskavel_test::OpenScenario;
using toskavel_test::small_scenario;

// Little-endian read: the bytes {0x34, 0x12} give 0x1234.
uint32_t u16_at(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
// The top byte is cast to uint32_t before the shift, because shifting an int holding 0x80 or more
// left by 24 would overflow int.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// An independent container encoder: sections in the given order, back to
// back after the directory, each with the SHA-256 of its bytes.
std::vector<uint8_t> container(const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& sections,
                               uint16_t version = 1) {
    // Builds a container with no help from the library's writer, so a test can set the version,
    // repeat a type, leave one out, reorder types or hold bytes no writer makes, and still have
    // every digest right.
    toskavel_test::Bytes b;
    b.raw(std::vector<uint8_t>{'T', 'K', 'S', 'V'}).u16(version).u16(static_cast<uint16_t>(sections.size()));
    // The first section starts right after the head and directory: for two sections that is 8 + 84
    // = 92, and each later offset adds the length of the one before.
    uint32_t at = static_cast<uint32_t>(8 + 42 * sections.size());
    for (const auto& [type, bytes] : sections) {
        uint8_t digest[32];
        toskavel_sha256_compute(bytes.data(), bytes.size(), digest);
        b.u16(type).u32(at).u32(static_cast<uint32_t>(bytes.size()));
        b.raw(std::vector<uint8_t>(digest, digest + 32));
        at += static_cast<uint32_t>(bytes.size());
    }
    // Section bytes follow in the order the directory lists them, with no padding, which matches
    // the offsets worked out above.
    for (const auto& s : sections) b.raw(s.second);
    return b.vec();
}

// Has a load write the save's scenario name into `name` (`cap` bytes) and
// whether the save had one into `loaded`.
void name_into(toskavel_savegame_load_view* v, char* name, uint64_t cap, uint32_t* loaded) {
    // The load copies the name into `name` only when the save has a name section and it fits in
    // `cap` bytes with its terminator.
    v->scenario = name;
    v->scenario_cap = cap;
    v->scenario_loaded = loaded;
}

// Section bytes of entry e of a container.
std::vector<uint8_t> section_of(const std::vector<uint8_t>& file, uint32_t e) {
    // Entry e's offset lies at 8 + 42e + 2 and its length at 8 + 42e + 6. For e = 1 these are
    // bytes 52 and 56.
    const uint32_t off = u32_at(file, 8 + 42 * e + 2), len = u32_at(file, 8 + 42 * e + 6);
    return std::vector<uint8_t>(file.begin() + off, file.begin() + off + len);
}

using SaveGame = toskavel_test::SaveGameFixture;

TEST_F(SaveGame, FourSectionsLayout) {
    const std::vector<uint8_t> file = save(view_);
    const uint64_t game_size = toskavel_game_save_size(&game_.g);
    // The diplomacy section's length is a fixed number here and is not asked of the diplomacy
    // code, so a change to that layout shows up in this test.
    const uint64_t diplo_size = 7 + 27 * 64;
    const uint64_t seats_size = toskavel_seats_save_size(&seats_);
    // Total = 8-byte head + four 42-byte entries (168) + the four section lengths. The game's and
    // the seats' lengths come from their own size functions.
    ASSERT_EQ(file.size(), 8 + 168 + game_size + 20 + diplo_size + seats_size);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "TKSV");
    EXPECT_EQ(u16_at(file, 4), 1u);
    EXPECT_EQ(u16_at(file, 6), 4u);
    // These are the types in the order written: game 1, switches 2, diplomacy 6, seats 7.
    const uint32_t types[] = {1, 2, 6, 7};
    const uint64_t lengths[] = {game_size, 20, diplo_size, seats_size};
    // 176 = 8 + 168, so the first section starts right after the directory, and each later one
    // starts where the one before ended.
    uint64_t at = 176;
    for (uint32_t e = 0; e < 4; ++e) {
        EXPECT_EQ(u16_at(file, 8 + 42 * e), types[e]);
        EXPECT_EQ(u32_at(file, 8 + 42 * e + 2), at);
        EXPECT_EQ(u32_at(file, 8 + 42 * e + 6), lengths[e]);
        uint8_t digest[32];
        toskavel_sha256_compute(file.data() + at, static_cast<size_t>(lengths[e]), digest);
        // The digest sits 10 bytes into its entry, after the 2-byte type, the 4-byte offset and
        // the 4-byte length.
        EXPECT_EQ(std::memcmp(digest, file.data() + 8 + 42 * e + 10, 32), 0) << e;
        at += lengths[e];
    }
    // Switches: 1 for every word that is not 0.
    const std::vector<uint8_t> sw = section_of(file, 1);
    // The switches section holds one byte per word, 0 or 1, whatever value the word had.
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(sw[i], switches_.words[i] ? 1 : 0) << i;
    // These two bytes pin one cleared and one set word of the fixture's switches, so a section of
    // all 0s or all 1s would fail here.
    EXPECT_EQ(sw[3], 0);
    EXPECT_EQ(sw[7], 1);
}

TEST_F(SaveGame, RoundTripThenSameBytes) {
    // A direction other than the default, so the round trip has to carry it.
    toskavel_diplo_set_direction(&diplo_, 1);
    const std::vector<uint8_t> file = save(view_);
    Game loaded;
    toskavel_diplo diplo;
    // The target starts at 2 sides, so reading 8 sides back shows the section overwrote it.
    toskavel_diplo_init(&diplo, 2);
    toskavel_seats seats;
    toskavel_seats_init(&seats, 2);
    uint32_t words[20];
    // Each out-value starts at 9, so a 1 shows the load wrote it and a 0 shows it wrote 0. The
    // save has no heroes section, so heroes_loaded and hero_count come back 0.
    uint32_t sw_loaded = 9, diplo_loaded = 9, seats_loaded = 9, heroes_loaded = 9, hero_count = 9;
    auto v = load_view(loaded);
    v.switches_out = words;
    v.switches_loaded = &sw_loaded;
    v.diplo = &diplo;
    v.diplo_loaded = &diplo_loaded;
    v.seats = &seats;
    v.seats_loaded = &seats_loaded;
    v.heroes_loaded = &heroes_loaded;
    v.hero_count = &hero_count;
    ASSERT_EQ(toskavel_savegame_load(&v, file.data(), file.size()), TOSKAVEL_OK);
    EXPECT_EQ(sw_loaded, 1u);
    EXPECT_EQ(diplo_loaded, 1u);
    EXPECT_EQ(seats_loaded, 1u);
    EXPECT_EQ(heroes_loaded, 0u);
    EXPECT_EQ(hero_count, 0u);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(words[i], switches_.words[i] ? 1u : 0u);
    EXPECT_EQ(diplo.sides, 8);
    EXPECT_EQ(diplo.direction, 1);

    // Loaded words are 0 or 1, so putting them back into a codepatch gives a switches section byte
    // for byte like the first one.
    toskavel_codepatch back{};
    for (uint32_t i = 0; i < 20; ++i) back.words[i] = words[i];
    toskavel_savegame_view again{};
    again.game = &loaded.g;
    again.switches = &back;
    again.diplo = &diplo;
    again.seats = &seats;
    // A second save of what was loaded equals the first file, so load then save loses nothing from
    // these four sections.
    EXPECT_EQ(save(again), file);
}

TEST_F(SaveGame, OneChangedByteInAnySectionFailsTheDigest) {
    const std::vector<uint8_t> file = save(view_);
    // For each section, the first, middle and last byte are flipped in turn. Every single flip
    // breaks that section's digest, and the load must answer INVALID.
    for (uint32_t e = 0; e < 4; ++e) {
        const uint32_t off = u32_at(file, 8 + 42 * e + 2), len = u32_at(file, 8 + 42 * e + 6);
        for (uint32_t at : {off, off + len / 2, off + len - 1}) {
            std::vector<uint8_t> bad = file;
            bad[at] ^= 0x01;
            Game loaded;
            auto v = load_view(loaded);
            EXPECT_EQ(toskavel_savegame_load(&v, bad.data(), bad.size()), TOSKAVEL_INVALID) << e << " " << at;
        }
    }
}

TEST_F(SaveGame, HeaderAndDirectoryTable) {
    const std::vector<uint8_t> file = save(view_);
    // Real sections are fed to the local encoder below, so in each altered case every digest still
    // matches and only the named fault is left.
    const std::vector<uint8_t> game = section_of(file, 0);
    const std::vector<uint8_t> sw = section_of(file, 1);
    const std::vector<uint8_t> dip = section_of(file, 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        toskavel_status want;
    };
    std::vector<Case> cases;
    cases.push_back({"as written", file, TOSKAVEL_OK});
    // Versions 0 and 1 both read, and a file need not hold all four sections: game plus switches
    // is enough.
    cases.push_back({"version 0", container({{1, game}, {2, sw}}, 0), TOSKAVEL_OK});
    cases.push_back({"sections in any order", container({{2, sw}, {1, game}}), TOSKAVEL_OK});
    // A version above 1 is UNSUPPORTED, not INVALID, so a newer file is told apart from a damaged
    // one.
    cases.push_back({"version 2", container({{1, game}}, 2), TOSKAVEL_UNSUPPORTED});
    // Seven bytes is shorter than the 8-byte head, so the answer is TRUNCATED.
    cases.push_back({"7 bytes", std::vector<uint8_t>(file.begin(), file.begin() + 7), TOSKAVEL_TRUNCATED});
    cases.push_back({"bad magic",
                     [&] {
                         auto b = file;
                         // Byte 3 is the last byte of the magic.
                         b[3] = 'X';
                         return b;
                     }(),
                     TOSKAVEL_INVALID});
    cases.push_back({"17 sections",
                     [&] {
                         auto b = file;
                         // Byte 6 is the low byte of the section count. A count of 17 is refused
                         // as INVALID, while a directory cut off by the end of the file (100
                         // bytes, below the 176 it needs) is TRUNCATED.
                         b[6] = 17;
                         return b;
                     }(),
                     TOSKAVEL_INVALID});
    cases.push_back(
        {"directory past the end", std::vector<uint8_t>(file.begin(), file.begin() + 100), TOSKAVEL_TRUNCATED});
    // A type may appear only once; a second diplomacy section is refused even though its bytes are
    // sound.
    cases.push_back({"two diplomacy sections", container({{1, game}, {6, dip}, {6, dip}}), TOSKAVEL_INVALID});
    // The switches bytes are all 0 or 1, which makes them control bytes when read as a scenario
    // name (type 10), so the name section is refused.
    cases.push_back({"a scenario name of control bytes", container({{1, game}, {10, sw}}), TOSKAVEL_INVALID});
    // A searched-ruins section (type 9) must be exactly 32 bytes, so 20 and 33 bytes are refused.
    // Two of them, or one without a game section, are refused too.
    cases.push_back({"20-byte searched ruins", container({{1, game}, {9, sw}}), TOSKAVEL_INVALID});
    cases.push_back(
        {"33-byte searched ruins", container({{1, game}, {9, std::vector<uint8_t>(33, 0)}}), TOSKAVEL_INVALID});
    cases.push_back({"two searched-ruin sections",
                     container({{1, game}, {9, std::vector<uint8_t>(32, 0)}, {9, std::vector<uint8_t>(32, 0)}}),
                     TOSKAVEL_INVALID});
    cases.push_back({"searched ruins alone", container({{9, std::vector<uint8_t>(32, 0)}}), TOSKAVEL_INVALID});
    // Type 0 is not a known section, so the file is refused.
    cases.push_back({"type 0", container({{1, game}, {0, sw}}), TOSKAVEL_INVALID});
    // Sections with no game section are refused, however sound they are.
    cases.push_back({"no game section", container({{2, sw}, {6, dip}}), TOSKAVEL_INVALID});
    cases.push_back({"21-byte switches",
                     [&] {
                         auto s = sw;
                         // Switches must be exactly 20 bytes, so one extra byte is refused.
                         s.push_back(0);
                         return container({{1, game}, {2, s}});
                     }(),
                     TOSKAVEL_INVALID});
    cases.push_back({"switch byte 2",
                     [&] {
                         auto s = sw;
                         // A switch byte other than 0 or 1 is refused.
                         s[4] = 2;
                         return container({{1, game}, {2, s}});
                     }(),
                     TOSKAVEL_INVALID});
    cases.push_back({"offset inside the directory",
                     [&] {
                         auto b = container({{1, game}});
                         // b[10] is the low byte of entry 0's offset. Offset 20 lies inside the
                         // head and directory, which end at 8 + 42 = 50.
                         b[8 + 2] = 20;  // offset 20 < 50
                         return b;
                     }(),
                     TOSKAVEL_INVALID});
    cases.push_back({"section past the end",
                     [&] {
                         auto b = container({{1, game}});
                         // Cutting the last byte lets the section run past the file, which answers
                         // TRUNCATED before any digest is checked.
                         b.pop_back();
                         return b;
                     }(),
                     TOSKAVEL_TRUNCATED});
    cases.push_back({"offset near 4 GiB",
                     [&] {
                         auto b = container({{1, game}});
                         // The offset field becomes 0xFFFFFFF0. The load answers TRUNCATED, the
                         // same as for a section that only just runs past the end.
                         b[8 + 2] = 0xF0, b[8 + 3] = 0xFF, b[8 + 4] = 0xFF, b[8 + 5] = 0xFF;
                         return b;
                     }(),
                     TOSKAVEL_TRUNCATED});
    cases.push_back({"length near 4 GiB",
                     [&] {
                         auto b = container({{1, game}});
                         // The same holds with the length field at 0xFFFFFFFF.
                         b[8 + 6] = 0xFF, b[8 + 7] = 0xFF, b[8 + 8] = 0xFF, b[8 + 9] = 0xFF;
                         return b;
                     }(),
                     TOSKAVEL_TRUNCATED});
    for (const Case& c : cases) {
        // A fresh Game for each case, so no load starts from the state an earlier case left.
        Game loaded;
        auto v = load_view(loaded);
        EXPECT_EQ(toskavel_savegame_load(&v, c.bytes.data(), c.bytes.size()), c.want) << c.what;
    }
}

TEST_F(SaveGame, SizeCapComesBeforeTheMagic) {
    // 16777217 bytes is 16 MiB plus one. They are all zeros, so the magic is wrong too, yet the
    // answer is OVERRUN: the size is judged first.
    std::vector<uint8_t> big(16777217, 0);
    Game loaded;
    auto v = load_view(loaded);
    EXPECT_EQ(toskavel_savegame_load(&v, big.data(), big.size()), TOSKAVEL_OVERRUN);
    // Claimed size alone decides: the buffer is not read.
    EXPECT_EQ(toskavel_savegame_load(&v, big.data(), UINT64_MAX), TOSKAVEL_OVERRUN);
}

// The check on its own, from containers made by the test's own encoder
// around a real game section: a whole container passes, one that is cut,
// altered or too new does not, and a digest that is wrong names its section.
TEST_F(SaveGame, ContainerCheckAlone) {
    const std::vector<uint8_t> game_bytes = section_of(save(view_), 0);
    // Twenty 1 bytes make valid switches, so the whole container is sound.
    const std::vector<uint8_t> whole = container({{1, game_bytes}, {2, std::vector<uint8_t>(20, 1)}});
    uint32_t part = 99;
    EXPECT_EQ(toskavel_savegame_check(whole.data(), whole.size(), &part), TOSKAVEL_OK);
    // On success the check sets the named part to 0.
    EXPECT_EQ(part, 0u);
    std::vector<uint8_t> altered = whole;
    // The last byte of the file belongs to the switches section, so the check names type 2. The
    // part is a section type, not a directory index.
    altered.back() ^= 1;
    std::vector<uint8_t> not_tksv = whole;
    not_tksv[0] = 'X';
    const std::vector<uint8_t> no_game = container({{2, std::vector<uint8_t>(20, 1)}});
    const std::vector<uint8_t> newer = container({{1, game_bytes}}, 2);
    const std::vector<uint8_t> big(16777217, 0);
    struct Case {
        const char* what;
        const std::vector<uint8_t>& bytes;
        uint64_t size;
        toskavel_status status;
        uint32_t part;
    } cases[] = {
        {"cut", whole, whole.size() - 1, TOSKAVEL_TRUNCATED, 0},
        {"header only", whole, 7, TOSKAVEL_TRUNCATED, 0},
        {"altered switches", altered, altered.size(), TOSKAVEL_INVALID, 2},
        {"other magic", not_tksv, not_tksv.size(), TOSKAVEL_INVALID, 0},
        {"no game section", no_game, no_game.size(), TOSKAVEL_INVALID, 0},
        {"newer version", newer, newer.size(), TOSKAVEL_UNSUPPORTED, 0},
        {"above 16 MiB", big, big.size(), TOSKAVEL_OVERRUN, 0},
    };
    for (const Case& c : cases) {
        part = 99;
        EXPECT_EQ(toskavel_savegame_check(c.bytes.data(), c.size, &part), c.status) << c.what;
        EXPECT_EQ(part, c.part) << c.what;
        // The overload without the part argument gives the same status.
        EXPECT_EQ(toskavel_savegame_check(c.bytes.data(), c.size), c.status) << c.what;
    }
    // Null data is INVALID and still resets the part to 0.
    EXPECT_EQ(toskavel_savegame_check(nullptr, 10, &part), TOSKAVEL_INVALID);
    EXPECT_EQ(part, 0u);
    // A real save passes too.
    const std::vector<uint8_t> file = save(view_);
    EXPECT_EQ(toskavel_savegame_check(file.data(), file.size()), TOSKAVEL_OK);
}

// A file is one save: bytes after its last section (one stray byte, or a
// whole second save written after the first) are refused by every reader
// of the container, and the check says that is what is wrong. The end of
// the save comes from the test's own encoder: the directory, then the
// sections back to back.
TEST_F(SaveGame, BytesAfterTheLastSectionAreRefused) {
    auto named = view_;
    named.scenario = "Fen";
    const std::vector<uint8_t> one = save(named);
    const std::vector<uint8_t> rebuilt = container({{1, section_of(one, 0)},
                                                    {2, section_of(one, 1)},
                                                    {6, section_of(one, 2)},
                                                    {7, section_of(one, 3)},
                                                    {10, section_of(one, 4)}});
    // The rebuilt file equals the real save, so a save ends exactly where its last section ends,
    // and every appended byte lies past it.
    ASSERT_EQ(rebuilt, one);
    struct Case {
        const char* what;
        std::vector<uint8_t> after;
    } cases[] = {
        {"one byte", {0}},
        {"a second save", one},
        {"a page of zeros", std::vector<uint8_t>(4096, 0)},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = one;
        file.insert(file.end(), c.after.begin(), c.after.end());
        uint32_t part = 99;
        EXPECT_EQ(toskavel_savegame_check(file.data(), file.size(), &part), TOSKAVEL_INVALID) << c.what;
        // Extra bytes are named by TOSKAVEL_SAVEGAME_TRAILING and not by a section type.
        EXPECT_EQ(part, TOSKAVEL_SAVEGAME_TRAILING) << c.what;
        Game loaded;
        auto lv = load_view(loaded);
        EXPECT_EQ(toskavel_savegame_load(&lv, file.data(), file.size()), TOSKAVEL_INVALID) << c.what;
        // The name reader clears its buffer to "" when it refuses the file, so the "kept" here
        // must not survive.
        char scenario[8] = "kept";
        EXPECT_EQ(toskavel_savegame_scenario(file.data(), file.size(), scenario, sizeof scenario), TOSKAVEL_INVALID)
            << c.what;
        EXPECT_STREQ(scenario, "") << c.what;
    }
    // The save alone still reads.
    uint32_t part = 99;
    // The check accepts the same bytes once nothing follows them.
    EXPECT_EQ(toskavel_savegame_check(one.data(), one.size(), &part), TOSKAVEL_OK);
    EXPECT_EQ(part, 0u);
}

// Every section is checked as its owner reads it: one whose digest is right
// but whose bytes no writer makes is named. A game of another map's size
// is whole (only a scenario can refuse it), and so is any ruin pattern.
TEST_F(SaveGame, CheckNamesTheDamagedSection) {
    const std::vector<uint8_t> file = save(view_);
    const std::vector<uint8_t> game = section_of(file, 0);
    const std::vector<uint8_t> diplo = section_of(file, 2), seats = section_of(file, 3);
    std::vector<uint8_t> diplo_bad = diplo;
    // Flips the first byte of an otherwise sound diplomacy section.
    diplo_bad[0] ^= 0xFF;  // its magic
    std::vector<uint8_t> seats_short(seats.begin(), seats.end() - 1);
    std::vector<uint8_t> game_cut(game.begin(), game.end() - 1);  // ends inside its last city
    std::vector<uint8_t> game_side(game);
    game_side[6] = 7;  // seven sides
    std::vector<uint8_t> switches_two(20, 0);
    switches_two[5] = 2;
    std::vector<uint8_t> compact_short{1, 0};                         // one hero, no entry
    std::vector<uint8_t> quests_many{9, 0};                           // nine sides
    std::vector<uint8_t> heroes_bad{'T', 'K', 'H', 'R', 1, 0, 1, 0};  // one hero, no record
    std::vector<uint8_t> campaign_short(18, 0);

    // A second scenario with another map size gives a game section that is sound on its own but
    // belongs to another map.
    OpenScenario other{small_scenario(20, 12, {}, 1u << 1)};
    ASSERT_EQ(other.status(), TOSKAVEL_OK);
    Game elsewhere;
    ASSERT_EQ(toskavel_game_init(&elsewhere.g, other.get(), &cfg_), TOSKAVEL_OK);
    std::vector<uint8_t> other_game(toskavel_game_save_size(&elsewhere.g));
    // Its bytes come from the game's own saver, so they are exactly what a writer makes.
    ASSERT_EQ(toskavel_game_save(&elsewhere.g, other_game.data(), other_game.size(), nullptr), TOSKAVEL_OK);

    // 0xC3 in every byte marks many ruins as searched; any 32-byte pattern is a sound ruins
    // section.
    const std::vector<uint8_t> ruins_any(32, 0xC3);
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, std::vector<uint8_t>>> sections;
        toskavel_status status;
        uint32_t part;
    } cases[] = {
        {"ruins of 31 bytes", {{1, game}, {9, std::vector<uint8_t>(31, 0)}}, TOSKAVEL_INVALID, 9},
        {"ruins of 33 bytes", {{1, game}, {9, std::vector<uint8_t>(33, 0)}}, TOSKAVEL_INVALID, 9},
        {"game cut short", {{1, game_cut}}, TOSKAVEL_TRUNCATED, 1},
        {"game of seven sides", {{1, game_side}}, TOSKAVEL_INVALID, 1},
        {"no game state at all", {{1, std::vector<uint8_t>(100, 0x5A)}}, TOSKAVEL_INVALID, 1},
        {"switch byte 2", {{1, game}, {2, switches_two}}, TOSKAVEL_INVALID, 2},
        {"switches of 21 bytes", {{1, game}, {2, std::vector<uint8_t>(21, 0)}}, TOSKAVEL_INVALID, 2},
        {"campaign of 18 bytes", {{1, game}, {3, campaign_short}}, TOSKAVEL_TRUNCATED, 3},
        {"compact heroes short", {{1, game}, {4, compact_short}}, TOSKAVEL_INVALID, 4},
        {"quests of nine sides", {{1, game}, {5, quests_many}}, TOSKAVEL_INVALID, 5},
        {"diplomacy magic", {{1, game}, {6, diplo_bad}}, TOSKAVEL_INVALID, 6},
        {"seats cut", {{1, game}, {7, seats_short}}, TOSKAVEL_TRUNCATED, 7},
        {"heroes without records", {{1, game}, {8, heroes_bad}}, TOSKAVEL_TRUNCATED, 8},
        // The first damaged section in type order is named.
        {"two damaged", {{9, std::vector<uint8_t>(31, 0)}, {1, game}, {6, diplo_bad}}, TOSKAVEL_INVALID, 6},
        {"whole", {{1, game}, {6, diplo}, {7, seats}, {9, ruins_any}}, TOSKAVEL_OK, 0},
        {"another map's game", {{1, other_game}, {9, ruins_any}}, TOSKAVEL_OK, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = container(c.sections);
        uint32_t part = 99;
        // Each container is judged by the check alone; the case says which section type it must
        // name, or 0 when whole.
        EXPECT_EQ(toskavel_savegame_check(bytes.data(), bytes.size(), &part), c.status) << c.what;
        EXPECT_EQ(part, c.part) << c.what;
        // The load refuses all of them but the whole one, whose game fits.
        Game loaded;
        auto v = load_view(loaded);
        toskavel_diplo d{};
        toskavel_seats st{};
        toskavel_ruin_searched r{};
        v.diplo = &d;
        v.seats = &st;
        v.ruins = &r;
        const auto campaign = std::make_unique<toskavel_campaign_game>();
        v.campaign = campaign.get();
        // Only "whole" loads. "another map's game" passes the check but does not fit the map the
        // load view brings, so the load refuses it.
        const bool fits = c.status == TOSKAVEL_OK && std::string(c.what) == "whole";
        EXPECT_EQ(toskavel_savegame_load(&v, bytes.data(), bytes.size()) == TOSKAVEL_OK, fits) << c.what;
    }
}

TEST_F(SaveGame, ListsTellsTheDirectorysSectionTypes) {
    const std::vector<uint8_t> file = save(view_);  // sections 1, 2, 6, 7
    // Types 0 to 10 are asked about; only the four this save holds are listed.
    for (uint32_t t = 0; t <= 10; ++t)
        EXPECT_EQ(toskavel_savegame_lists(file.data(), file.size(), t), t == 1 || t == 2 || t == 6 || t == 7 ? 1 : 0)
            << t;
    // A directory that does not fit in the size is not read.
    EXPECT_EQ(toskavel_savegame_lists(file.data(), 8 + 42 * 4 - 1, 7), 0);
    // Exactly 176 bytes (head and four entries) is enough, because lists reads only the directory
    // and not the sections. One byte less gives 0.
    EXPECT_EQ(toskavel_savegame_lists(file.data(), 8 + 42 * 4, 7), 1);
    // Seven bytes cannot hold the head; a null buffer gives 0 as well.
    EXPECT_EQ(toskavel_savegame_lists(file.data(), 7, 1), 0);
    EXPECT_EQ(toskavel_savegame_lists(nullptr, 100, 1), 0);
}

TEST_F(SaveGame, NullArguments) {
    const std::vector<uint8_t> file = save(view_);
    Game loaded;
    auto v = load_view(loaded);
    // A load needs a view, the data, the view's map and its config; any one missing is INVALID.
    EXPECT_EQ(toskavel_savegame_load(nullptr, file.data(), file.size()), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_savegame_load(&v, nullptr, file.size()), TOSKAVEL_INVALID);
    auto no_map = v;
    no_map.map = nullptr;
    EXPECT_EQ(toskavel_savegame_load(&no_map, file.data(), file.size()), TOSKAVEL_INVALID);
    auto no_cfg = v;
    no_cfg.config = nullptr;
    EXPECT_EQ(toskavel_savegame_load(&no_cfg, file.data(), file.size()), TOSKAVEL_INVALID);

    std::vector<uint8_t> buf(file.size());
    // written starts at 5 and is set back to 0 when the save is refused, so a caller never sees a
    // stale count.
    uint64_t written = 5;
    EXPECT_EQ(toskavel_savegame_save(nullptr, buf.data(), buf.size(), &written), TOSKAVEL_INVALID);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(toskavel_savegame_save(&view_, nullptr, buf.size(), &written), TOSKAVEL_INVALID);
    // A buffer one byte short of the full size is OVERRUN, and nothing is counted as written.
    EXPECT_EQ(toskavel_savegame_save(&view_, buf.data(), buf.size() - 1, &written), TOSKAVEL_OVERRUN);
    EXPECT_EQ(written, 0u);
    toskavel_savegame_view none{};
    // Size 0 means "cannot be written": a view with no game gives 0, and so does no view.
    EXPECT_EQ(toskavel_savegame_size(&none), 0u);
    EXPECT_EQ(toskavel_savegame_size(nullptr), 0u);
}

TEST_F(SaveGame, ViewRefusals) {
    toskavel_hero heroes[1];
    toskavel_hero_init(&heroes[0], "Aldric");
    toskavel_quest_side quests[9];
    for (auto& q : quests) toskavel_quest_side_init(&q);
    struct Case {
        const char* what;
        toskavel_savegame_view v;
    };
    std::vector<Case> cases;
    auto base = view_;
    auto c1 = base;
    c1.compact_heroes = heroes;
    // 257 compact heroes is beyond the count a save allows; the count alone makes the view
    // refused.
    c1.compact_count = 257;
    cases.push_back({"257 compact heroes", c1});
    auto c2 = base;
    c2.quests = quests;
    // Nine quest sides are refused, though the array really holds nine.
    c2.quest_count = 9;
    cases.push_back({"9 quest sides", c2});
    auto c3 = base;
    // A hero count with no heroes array is refused.
    c3.hero_count = 1;
    cases.push_back({"heroes counted without an array", c3});
    auto c4 = base;
    c4.heroes = heroes;
    c4.hero_count = 257;
    cases.push_back({"257 heroes", c4});
    for (const Case& c : cases) {
        // Each refused view has size 0, and the save answers INVALID even with a large buffer.
        EXPECT_EQ(toskavel_savegame_size(&c.v), 0u) << c.what;
        std::vector<uint8_t> buf(100000);
        EXPECT_EQ(toskavel_savegame_save(&c.v, buf.data(), buf.size(), nullptr), TOSKAVEL_INVALID) << c.what;
    }
}

TEST_F(SaveGame, SwitchesFallBackToTheGamesOwnSet) {
    toskavel_savegame_view v{};
    v.game = &game_.g;
    // A view holding only a game writes a single section: 8 + 42 + the game's size.
    EXPECT_EQ(toskavel_savegame_size(&v), 8 + 42 + toskavel_game_save_size(&game_.g));
    toskavel_codepatch set{};
    set.words[2] = 1;
    // With no switches in the view, the save takes the game's own set and writes a second section
    // from it.
    game_.g.switches = &set;
    const std::vector<uint8_t> file = save(v);
    ASSERT_EQ(u16_at(file, 6), 2u);
    // Word 2 set gives byte 2 = 1 and the other 19 bytes 0.
    EXPECT_EQ(section_of(file, 1), std::vector<uint8_t>({0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Cleared so the fixture's game does not keep pointing at the local set after the test.
    game_.g.switches = nullptr;
}

TEST_F(SaveGame, CompactHeroesAndQuestStatesRoundTrip) {
    toskavel_hero heroes[2];
    toskavel_hero_init(&heroes[0], "Aldric");
    heroes[0].xp = 0x100000005LL;  // needs the high half
    heroes[0].level = 3;
    toskavel_item& sword = heroes[0].inventory.items[1];
    std::strcpy(sword.name, "Sword of Dawn");
    std::strcpy(sword.stem, "sword");
    sword.value = 7;
    sword.combat_bonus = -2;
    sword.present = 1;
    heroes[0].inventory.count = 1;
    toskavel_hero_init(&heroes[1], "Brenna");
    heroes[1].level = 1;
    toskavel_quest_side quests[2];
    toskavel_quest_side_init(&quests[0]);
    toskavel_quest_side_init(&quests[1]);
    quests[1].blocked_until = 12;
    quests[1].last_take_turn = 9;
    quests[1].quests[3] = toskavel_quest{1, 2, 1, 4, 9, 3};
    auto v = view_;
    v.compact_heroes = heroes;
    v.compact_count = 2;
    v.quests = quests;
    v.quest_count = 2;
    const std::vector<uint8_t> file = save(v);
    // Six sections: compact heroes (type 4) and quests (type 5) fall between switches and
    // diplomacy, so they are entries 2 and 3.
    ASSERT_EQ(u16_at(file, 6), 6u);
    const std::vector<uint8_t> compact = section_of(file, 2);
    // Each hero takes 293 bytes: 49 bytes of the hero's own fields, then item slots of 61 bytes
    // from offset 49 (49 + 4 × 61 = 293). The 2 in front holds the hero count.
    ASSERT_EQ(compact.size(), 2u + 293 * 2);
    EXPECT_EQ(u16_at(compact, 0), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(compact.data() + 2)), "Aldric");
    // The 64-bit xp 0x100000005 is split into a low half of 5 at +33 and a high half of 1 at +37.
    // Level is at +41 and the inventory count at +45.
    EXPECT_EQ(u32_at(compact, 2 + 33), 5u);
    EXPECT_EQ(u32_at(compact, 2 + 37), 1u);
    EXPECT_EQ(u32_at(compact, 2 + 41), 3u);
    EXPECT_EQ(u32_at(compact, 2 + 45), 1u);
    // Item slot 1 starts at hero offset 49 + 61.
    const size_t slot1 = 2 + 49 + 61;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(compact.data() + slot1)), "Sword of Dawn");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(compact.data() + slot1 + 33)), "sword");
    EXPECT_EQ(u16_at(compact, slot1 + 50), 7u);
    // combat_bonus -2 is stored as the u32 0xFFFFFFFE, so the sign comes back on the load.
    EXPECT_EQ(u32_at(compact, slot1 + 52), 0xFFFFFFFEu);
    EXPECT_EQ(u32_at(compact, slot1 + 56), 0xFFFFFFFFu);
    EXPECT_EQ(compact[slot1 + 60], 1);
    const std::vector<uint8_t> qs = section_of(file, 3);
    // Each side takes 128 bytes: blocked_until and last_take_turn (8 bytes), then eight 15-byte
    // quests. Side 1 starts at 2 + 128.
    ASSERT_EQ(qs.size(), 2u + 128 * 2);
    EXPECT_EQ(u32_at(qs, 2 + 128), 12u);
    EXPECT_EQ(u32_at(qs, 2 + 128 + 4), 9u);
    // Quest 3 of side 1 starts at 2 + 128 + 8 + 45. Its first three bytes are 1, 2 and 1, and a
    // u32 of 4 follows.
    const size_t q3 = 2 + 128 + 8 + 3 * 15;
    EXPECT_EQ(qs[q3], 1);
    EXPECT_EQ(qs[q3 + 1], 2);
    EXPECT_EQ(qs[q3 + 2], 1);
    EXPECT_EQ(u32_at(qs, q3 + 3), 4u);

    Game loaded;
    toskavel_hero out[2];
    toskavel_quest_side qout[8];
    uint32_t compact_count = 0, quest_count = 0;
    auto lv = load_view(loaded);
    lv.compact_heroes = out;
    lv.compact_capacity = 2;
    lv.compact_count = &compact_count;
    lv.quests = qout;
    lv.quest_capacity = 8;
    lv.quest_count = &quest_count;
    // The arrays have room for both heroes and both sides, so the load succeeds.
    ASSERT_EQ(toskavel_savegame_load(&lv, file.data(), file.size()), TOSKAVEL_OK);
    EXPECT_EQ(compact_count, 2u);
    EXPECT_EQ(quest_count, 2u);
    EXPECT_STREQ(out[0].name, "Aldric");
    EXPECT_EQ(out[0].xp, 0x100000005LL);
    EXPECT_EQ(out[0].level, 3);
    EXPECT_EQ(out[0].inventory.count, 1u);
    EXPECT_STREQ(out[0].inventory.items[1].name, "Sword of Dawn");
    EXPECT_EQ(out[0].inventory.items[1].combat_bonus, -2);
    EXPECT_EQ(out[0].inventory.items[1].present, 1u);
    EXPECT_EQ(out[0].inventory.items[0].present, 0u);
    EXPECT_STREQ(out[1].name, "Brenna");
    EXPECT_EQ(qout[1].blocked_until, 12);
    EXPECT_EQ(qout[1].last_take_turn, 9);
    EXPECT_EQ(qout[1].quests[3].reward_kind, 2u);
    EXPECT_EQ(qout[1].quests[3].progress, 3u);
    // Side 0's quest 3 was never set and comes back inactive.
    EXPECT_EQ(qout[0].quests[3].active, 0u);

    // The session's load view has neither array: both sections are refused
    // for want of room.
    Game other;
    auto plain = load_view(other);
    EXPECT_EQ(toskavel_savegame_load(&plain, file.data(), file.size()), TOSKAVEL_OVERRUN);
    auto small = lv;
    small.compact_capacity = 1;
    // Room for one hero against two saved is OVERRUN; the same holds for one quest side against
    // two.
    EXPECT_EQ(toskavel_savegame_load(&small, file.data(), file.size()), TOSKAVEL_OVERRUN);
    auto few = lv;
    few.quest_capacity = 1;
    EXPECT_EQ(toskavel_savegame_load(&few, file.data(), file.size()), TOSKAVEL_OVERRUN);
}

TEST_F(SaveGame, CompactAndQuestRangeChecks) {
    const std::vector<uint8_t> game = section_of(save(view_), 0);
    // Builds a one-hero compact section that is sound (name "A", level 1), then sets one byte, so
    // each case tests one field.
    auto compact_with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> c(2 + 293, 0);
        c[0] = 1;
        c[2] = 'A';
        c[2 + 41] = 1;  // level 1
        c[at] = value;
        return container({{1, game}, {4, c}});
    };
    // Builds a one-side quest section of zeros, then sets one byte.
    auto quest_with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> q(2 + 128, 0);
        q[0] = 1;
        q[at] = value;
        return container({{1, game}, {5, q}});
    };
    // Offsets in the cases: 2+40 is the top byte of xp's high half, so 0x80 makes it negative.
    // 2+41 is the level, where 0 and 11 are refused. 2+45 is the inventory count, where 5 is
    // refused. 2+49+60 is item slot 0's present byte. Byte 1 is the count's high byte, giving 257.
    // 2+8 is side 0, quest 0's active byte and 2+8+1 its reward kind. 2+8+15+2 is quest 1's
    // difficulty. A count of 2 in one side's 130 bytes is refused because the length does not
    // match.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        toskavel_status want;
    } cases[] = {
        {"sound compact hero", compact_with(2 + 33, 1), TOSKAVEL_OK},
        {"negative experience", compact_with(2 + 40, 0x80), TOSKAVEL_INVALID},
        {"level 0", compact_with(2 + 41, 0), TOSKAVEL_INVALID},
        {"level 11", compact_with(2 + 41, 11), TOSKAVEL_INVALID},
        {"inventory 5", compact_with(2 + 45, 5), TOSKAVEL_INVALID},
        {"present 2", compact_with(2 + 49 + 60, 2), TOSKAVEL_INVALID},
        {"257 compact heroes", compact_with(1, 1), TOSKAVEL_INVALID},
        {"sound quest side", quest_with(2 + 8, 1), TOSKAVEL_OK},
        {"active 2", quest_with(2 + 8, 2), TOSKAVEL_INVALID},
        {"reward kind 3", quest_with(2 + 8 + 1, 3), TOSKAVEL_INVALID},
        {"difficulty 3", quest_with(2 + 8 + 15 + 2, 3), TOSKAVEL_INVALID},
        {"9 quest sides", quest_with(0, 9), TOSKAVEL_INVALID},
        {"2 sides in 1 side's bytes", quest_with(0, 2), TOSKAVEL_INVALID},
    };
    for (const Case& c : cases) {
        Game loaded;
        toskavel_hero out[4];
        toskavel_quest_side qout[8];
        auto v = load_view(loaded);
        v.compact_heroes = out;
        // Room for 4 heroes and 8 sides, so only the bytes decide each case, never the room.
        v.compact_capacity = 4;
        v.quests = qout;
        v.quest_capacity = 8;
        EXPECT_EQ(toskavel_savegame_load(&v, c.bytes.data(), c.bytes.size()), c.want) << c.what;
    }
}

TEST_F(SaveGame, FailedLoadLeavesTargetsAlone) {
    const std::vector<uint8_t> file = save(view_);
    // A game section the game reader refuses, with a digest that matches.
    std::vector<uint8_t> game = section_of(file, 0);
    // The first byte of the game section is changed. The encoder gives it a fresh digest, so only
    // the game reader refuses it.
    game[0] = 'X';
    const std::vector<uint8_t> bad =
        container({{1, game}, {2, section_of(file, 1)}, {6, section_of(file, 2)}, {7, section_of(file, 3)}});
    Game loaded;
    toskavel_diplo diplo;
    toskavel_diplo_init(&diplo, 3);
    toskavel_seats seats;
    toskavel_seats_init(&seats, 3);
    const toskavel_diplo diplo_before = diplo;
    const toskavel_seats seats_before = seats;
    uint32_t words[20] = {};
    // One flag serves as all three "loaded" outputs; if it is still 7, none of them was written.
    uint32_t flag = 7;
    auto v = load_view(loaded);
    v.diplo = &diplo;
    v.diplo_loaded = &flag;
    v.seats = &seats;
    v.seats_loaded = &flag;
    v.switches_out = words;
    v.switches_loaded = &flag;
    EXPECT_EQ(toskavel_savegame_load(&v, bad.data(), bad.size()), TOSKAVEL_INVALID);
    EXPECT_EQ(std::memcmp(&diplo, &diplo_before, sizeof diplo), 0);
    EXPECT_EQ(std::memcmp(&seats, &seats_before, sizeof seats), 0);
    EXPECT_EQ(flag, 7u);
    // The switches target stays all zero, though the switches section is sound and comes before
    // the game in the file.
    for (uint32_t w : words) EXPECT_EQ(w, 0u);
}

TEST_F(SaveGame, SearchedRuinsRideAlongAsTheLastSection) {
    toskavel_ruin_searched searched;
    toskavel_ruin_search_init(&searched);
    // Ruin i is bit i % 32 of word i / 32 in memory.
    for (const uint32_t i : {0u, 37u, 200u, 255u}) searched.bits[i / 32] |= 1u << (i % 32);
    auto v = view_;
    v.ruins = &searched;
    const std::vector<uint8_t> file = save(v);
    // Five sections, with ruins (type 9) last, at entry 4.
    ASSERT_EQ(u16_at(file, 6), 5u);
    EXPECT_EQ(u16_at(file, 8 + 42 * 4), 9u);
    // Ruin i is bit i % 8 of byte i / 8.
    std::vector<uint8_t> want(32, 0);
    // Worked example: ruin 37 is byte 4, bit 5 (0x20). Ruin 200 is byte 25, bit 0. Ruin 255 is
    // byte 31, bit 7 (0x80).
    want[0] = 0x01;
    want[4] = 0x20;
    want[25] = 0x01;
    want[31] = 0x80;
    EXPECT_EQ(section_of(file, 4), want);
    // The section adds one 42-byte entry and 32 bytes to the plain save.
    EXPECT_EQ(file.size(), save(view_).size() + 42 + 32);

    Game loaded;
    toskavel_ruin_searched back;
    // 0xA5 fills the target, so matching afterwards means the load wrote every byte.
    std::memset(&back, 0xA5, sizeof back);
    uint32_t flag = 7;
    auto lv = load_view(loaded);
    lv.ruins = &back;
    lv.ruins_loaded = &flag;
    ASSERT_EQ(toskavel_savegame_load(&lv, file.data(), file.size()), TOSKAVEL_OK);
    // The loaded flag is 1 when the ruins section was read into the target.
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(std::memcmp(&back, &searched, sizeof back), 0);
    // Without a target the section is only checked.
    Game plain;
    auto pv = load_view(plain);
    EXPECT_EQ(toskavel_savegame_load(&pv, file.data(), file.size()), TOSKAVEL_OK);
}

TEST_F(SaveGame, ASaveWithoutSearchedRuinsLeavesTheTargetAlone) {
    const std::vector<uint8_t> file = save(view_);
    Game loaded;
    toskavel_ruin_searched target;
    // 0x5A fills the target; after a load without ruins it must be unchanged and its flag set to
    // 0.
    std::memset(&target, 0x5A, sizeof target);
    const toskavel_ruin_searched before = target;
    uint32_t flag = 7;
    auto lv = load_view(loaded);
    lv.ruins = &target;
    lv.ruins_loaded = &flag;
    ASSERT_EQ(toskavel_savegame_load(&lv, file.data(), file.size()), TOSKAVEL_OK);
    EXPECT_EQ(flag, 0u);
    EXPECT_EQ(std::memcmp(&target, &before, sizeof target), 0);
    // Nor does a refused file touch it.
    const std::vector<uint8_t> bad = container({{1, section_of(file, 0)}, {9, std::vector<uint8_t>(31, 0xFF)}});
    // A 31-byte ruins section is refused; the flag stays 7 and the target stays as it was.
    flag = 7;
    EXPECT_EQ(toskavel_savegame_load(&lv, bad.data(), bad.size()), TOSKAVEL_INVALID);
    EXPECT_EQ(flag, 7u);
    EXPECT_EQ(std::memcmp(&target, &before, sizeof target), 0);
}

TEST_F(SaveGame, CampaignProgressRidesAlongAndIsPutBackOnFailure) {
    auto cg = std::make_unique<toskavel_campaign_game>();
    auto v = view_;
    // A campaign in the view adds a type 3 section.
    v.campaign = cg.get();
    const std::vector<uint8_t> file = save(v);
    ASSERT_EQ(u16_at(file, 6), 5u);
    // With five sections, the first offset is 8 + 5 × 42 = 218.
    EXPECT_EQ(u32_at(file, 8 + 2), 8u + 5 * 42);
    // Campaign progress (type 3) is entry 2, between switches and diplomacy.
    EXPECT_EQ(u16_at(file, 8 + 2 * 42), 3u);
    const std::vector<uint8_t> progress = section_of(file, 2);
    // The progress section is 19 bytes and starts with "TKCP".
    ASSERT_EQ(progress.size(), 19u);
    EXPECT_EQ(std::string(progress.begin(), progress.begin() + 4), "TKCP");

    auto target = std::make_unique<toskavel_campaign_game>();
    target->progress.current = 0;
    uint32_t flag = 9;
    Game loaded;
    auto lv = load_view(loaded);
    lv.campaign = target.get();
    lv.campaign_loaded = &flag;
    ASSERT_EQ(toskavel_savegame_load(&lv, file.data(), file.size()), TOSKAVEL_OK);
    EXPECT_EQ(flag, 1u);

    // A game section the reader refuses: the progress read before it is put back.
    std::vector<uint8_t> game = section_of(file, 0);
    game[0] = 'X';
    // The progress bytes are sound but the game is refused. The progress is read before the game,
    // so the load has to put it back.
    const std::vector<uint8_t> bad = container({{1, game}, {3, progress}});
    target->progress.current = 0;
    // A copy taken before the load; the memcmp after it shows the progress was restored in full.
    const toskavel_campaign_progress before = target->progress;
    flag = 9;
    Game other;
    auto lv2 = load_view(other);
    lv2.campaign = target.get();
    lv2.campaign_loaded = &flag;
    EXPECT_EQ(toskavel_savegame_load(&lv2, bad.data(), bad.size()), TOSKAVEL_INVALID);
    EXPECT_EQ(std::memcmp(&target->progress, &before, sizeof before), 0);
    // The campaign flag keeps 9: a refused load does not report the progress as loaded.
    EXPECT_EQ(flag, 9u);
}

}  // namespace

// Two sections of one u32, 0 or 1, ride along: whether the side to move had
// begun its turn (type 11) and whether the starting stacks were given (type
// 12). Each is written after the sections before it; a save without it
// leaves the target alone, and any other length or value, or the section
// twice, is refused by the load and by the check, which names the section
// whose bytes are at fault. The writer refuses a value the reader refuses.
namespace {

// Describes one u32 flag section, with setters for both the save view and the load view, so one
// test body covers both flags.
struct FlagSection {
    const char* what;
    uint16_t type;
    // Points the save view at the value to write.
    void (*write)(toskavel_savegame_view* v, const uint32_t* value);
    // Points the load view at a target and at its loaded flag.
    void (*read)(toskavel_savegame_load_view* v, uint32_t* value, uint32_t* loaded);
    bool writer_refuses_2;  // false: the writer writes 2 as 1
};

// Turn begun is type 11 and starting stacks is type 12. They differ only in how the writer treats
// a value of 2.
const FlagSection kFlagSections[] = {
    {"turn", 11, [](toskavel_savegame_view* v, const uint32_t* x) { v->turn_begun = x; },
     [](toskavel_savegame_load_view* v, uint32_t* x, uint32_t* loaded) {
         v->turn_begun = x;
         v->turn_loaded = loaded;
     },
     false},
    {"starting stacks", 12, [](toskavel_savegame_view* v, const uint32_t* x) { v->start_stacks = x; },
     [](toskavel_savegame_load_view* v, uint32_t* x, uint32_t* loaded) {
         v->start_stacks = x;
         v->start_stacks_loaded = loaded;
     },
     true},
};

}  // namespace

TEST_F(SaveGame, TheFlagSectionsSayWhatTheyHold) {
    for (const FlagSection& f : kFlagSections) {
        SCOPED_TRACE(f.what);
        for (const uint32_t value : {0u, 1u}) {
            SCOPED_TRACE(value);
            auto v = view_;
            // Values 0 and 1 each round trip as a fifth section of four little-endian bytes,
            // adding 42 + 4 bytes to the plain save.
            f.write(&v, &value);
            const std::vector<uint8_t> file = save(v);
            ASSERT_EQ(u16_at(file, 6), 5u);
            EXPECT_EQ(u16_at(file, 8 + 42 * 4), f.type);
            EXPECT_EQ(section_of(file, 4), (std::vector<uint8_t>{static_cast<uint8_t>(value), 0, 0, 0}));
            EXPECT_EQ(file.size(), save(view_).size() + 42 + 4);
            Game loaded;
            // Both start at 7, so the value read and the flag of 1 must come from the load.
            uint32_t back = 7, flag = 7;
            auto lv = load_view(loaded);
            f.read(&lv, &back, &flag);
            ASSERT_EQ(toskavel_savegame_load(&lv, file.data(), file.size()), TOSKAVEL_OK);
            EXPECT_EQ(back, value);
            EXPECT_EQ(flag, 1u);
            EXPECT_EQ(toskavel_savegame_check(file.data(), file.size()), TOSKAVEL_OK);
            // Without a target the section is only checked.
            Game plain;
            auto pv = load_view(plain);
            // With no target the load still accepts the section after checking it.
            EXPECT_EQ(toskavel_savegame_load(&pv, file.data(), file.size()), TOSKAVEL_OK);
        }
        const std::vector<uint8_t> plain = save(view_);
        Game loaded;
        uint32_t back = 7, flag = 7;
        auto lv = load_view(loaded);
        f.read(&lv, &back, &flag);
        // A save without the section leaves the target at 7 and sets the flag to 0.
        ASSERT_EQ(toskavel_savegame_load(&lv, plain.data(), plain.size()), TOSKAVEL_OK);
        EXPECT_EQ(back, 7u);
        EXPECT_EQ(flag, 0u);

        const std::vector<uint8_t> game = section_of(plain, 0);
        // Files whose flag section a reader refuses; the check must name that section's type.
        const struct {
            const char* what;
            std::vector<std::pair<uint16_t, std::vector<uint8_t>>> sections;
            uint32_t named;  // the section the check names
        } refused[] = {
            {"3 bytes", {{1, game}, {f.type, {1, 0, 0}}}, f.type},
            {"5 bytes", {{1, game}, {f.type, {1, 0, 0, 0, 0}}}, f.type},
            {"value 2", {{1, game}, {f.type, {2, 0, 0, 0}}}, f.type},
            {"value 2^24", {{1, game}, {f.type, {0, 0, 0, 1}}}, f.type},
            {"given twice", {{1, game}, {f.type, {1, 0, 0, 0}}, {f.type, {1, 0, 0, 0}}}, f.type},
        };
        // Each refused load leaves the target and its flag at 7.
        for (const auto& c : refused) {
            const std::vector<uint8_t> file = container(c.sections);
            Game g;
            uint32_t target = 7, target_flag = 7;
            auto rv = load_view(g);
            f.read(&rv, &target, &target_flag);
            EXPECT_EQ(toskavel_savegame_load(&rv, file.data(), file.size()), TOSKAVEL_INVALID) << c.what;
            EXPECT_EQ(target, 7u) << c.what;
            EXPECT_EQ(target_flag, 7u) << c.what;
            uint32_t section = 99;
            EXPECT_EQ(toskavel_savegame_check(file.data(), file.size(), &section), TOSKAVEL_INVALID) << c.what;
            EXPECT_EQ(section, c.named) << c.what;
        }
        // What the reader refuses is not written.
        const uint32_t two = 2;
        auto v = view_;
        f.write(&v, &two);
        // Starting stacks: a 2 makes the view unwritable (size 0, save INVALID, written 0). Turn
        // begun writes a 2 as 1.
        if (f.writer_refuses_2) {
            EXPECT_EQ(toskavel_savegame_size(&v), 0u);
            std::vector<uint8_t> buffer(save(view_).size() + 64);
            uint64_t written = 9;
            EXPECT_EQ(toskavel_savegame_save(&v, buffer.data(), buffer.size(), &written), TOSKAVEL_INVALID);
            EXPECT_EQ(written, 0u);
        } else {
            EXPECT_EQ(section_of(save(v), 4), (std::vector<uint8_t>{1, 0, 0, 0}));
        }
    }
    // Both together, in type order; a type past them is unknown.
    const uint32_t begun = 1, given = 0;
    auto v = view_;
    v.turn_begun = &begun;
    v.start_stacks = &given;
    const std::vector<uint8_t> file = save(v);
    // Both flags give six sections, with 11 before 12 in type order.
    ASSERT_EQ(u16_at(file, 6), 6u);
    EXPECT_EQ(u16_at(file, 8 + 42 * 4), 11u);
    EXPECT_EQ(u16_at(file, 8 + 42 * 5), 12u);
    // A name given twice is the name damaged, as a flag given twice is.
    const std::vector<uint8_t> names = container({{1, section_of(file, 0)}, {10, {'F'}}, {10, {'F'}}});
    uint32_t named = 0;
    EXPECT_EQ(toskavel_savegame_check(names.data(), names.size(), &named), TOSKAVEL_INVALID);
    EXPECT_EQ(named, 10u);
    // Type 16 is past the types this code knows and is refused.
    const std::vector<uint8_t> sixteen = container({{1, section_of(file, 0)}, {16, {1, 0, 0, 0}}});
    Game g;
    auto lv = load_view(g);
    EXPECT_EQ(toskavel_savegame_load(&lv, sixteen.data(), sixteen.size()), TOSKAVEL_INVALID) << "type 16";
}

// The scenario's name rides along as the last section, its bytes as
// written, and comes back with the load and with the name's own reader.
TEST_F(SaveGame, TheScenarioNameRidesAlongAsTheLastSection) {
    auto v = view_;
    v.scenario = "Fen";
    const std::vector<uint8_t> file = save(v);
    ASSERT_EQ(u16_at(file, 6), 5u);
    EXPECT_EQ(u16_at(file, 8 + 42 * 4), 10u);
    // The name is stored without a terminator: "Fen" is 3 bytes, adding 42 + 3 to the plain save.
    EXPECT_EQ(section_of(file, 4), (std::vector<uint8_t>{'F', 'e', 'n'}));
    EXPECT_EQ(file.size(), save(view_).size() + 42 + 3);

    Game loaded;
    char back[8];
    // 'x' fills the target, so STREQ shows the load wrote "Fen" and its terminator.
    std::memset(back, 'x', sizeof back);
    uint32_t flag = 7;
    auto lv = load_view(loaded);
    name_into(&lv, back, sizeof back, &flag);
    ASSERT_EQ(toskavel_savegame_load(&lv, file.data(), file.size()), TOSKAVEL_OK);
    EXPECT_EQ(flag, 1u);
    EXPECT_STREQ(back, "Fen");
    char named[8] = "junk";
    EXPECT_EQ(toskavel_savegame_scenario(file.data(), file.size(), named, sizeof named), TOSKAVEL_OK);
    EXPECT_STREQ(named, "Fen");
    // A name one byte too long for the target: the load has no room for it,
    // and nothing is touched.
    Game small;
    // Three bytes cannot hold "Fen" and its terminator.
    char four[3] = {'a', 'b', 'c'};
    flag = 7;
    auto sv = load_view(small);
    name_into(&sv, four, sizeof four, &flag);
    EXPECT_EQ(toskavel_savegame_load(&sv, file.data(), file.size()), TOSKAVEL_OVERRUN);
    EXPECT_EQ(flag, 7u);
    EXPECT_EQ(std::string(four, 3), "abc");
    // The name reader behaves the same way: a cap of 3 is OVERRUN and clears the buffer, and a cap
    // of 4 fits "Fen" with its NUL.
    EXPECT_EQ(toskavel_savegame_scenario(file.data(), file.size(), named, 3), TOSKAVEL_OVERRUN);
    EXPECT_STREQ(named, "");
    EXPECT_EQ(toskavel_savegame_scenario(file.data(), file.size(), named, 4), TOSKAVEL_OK);
    // An empty name writes no section.
    v.scenario = "";
    // An empty name writes no section, so the bytes match a save with no name.
    EXPECT_EQ(save(v), save(view_));
}

// A save from before the name was recorded: the target is left alone and
// the reader says there is none.
TEST_F(SaveGame, ASaveWithoutAScenarioNameSaysSo) {
    const std::vector<uint8_t> file = save(view_);
    Game loaded;
    char target[8] = "kept";
    uint32_t flag = 7;
    auto lv = load_view(loaded);
    name_into(&lv, target, sizeof target, &flag);
    ASSERT_EQ(toskavel_savegame_load(&lv, file.data(), file.size()), TOSKAVEL_OK);
    EXPECT_EQ(flag, 0u);
    EXPECT_STREQ(target, "kept");
    char named[8] = "junk";
    // With no name section the reader answers NOT_FOUND and clears its buffer.
    EXPECT_EQ(toskavel_savegame_scenario(file.data(), file.size(), named, sizeof named), TOSKAVEL_NOT_FOUND);
    EXPECT_STREQ(named, "");
}

// Names a folder can have are recorded; control bytes, '/' and lengths
// outside 1..255 are not, neither written nor read.
TEST_F(SaveGame, TheScenarioNameIsCheckedBothWays) {
    const std::vector<uint8_t> game = section_of(save(view_), 0);
    struct Case {
        const char* what;
        std::string name;
        bool ok;
    } cases[] = {
        {"plain", "Vale", true},
        {"blanks and marks", "Old Vale (2)", true},
        {"UTF-8", "K\xc3\xb6nigsfeld", true},
        {"255 bytes", std::string(255, 'v'), true},
        {"256 bytes", std::string(256, 'v'), false},
        {"a tab", "Va\tle", false},
        {"an escape", "\x1b[2J", false},
        {"DEL", "Vale\x7f", false},
        {"a path", "Scenario/Vale", false},
        {"a newline at the end", "Vale\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The writer's rule and the reader's must agree. Each case goes to name_ok, to the writer
        // (size 0 when refused), to the check, to the load and to the name reader.
        EXPECT_EQ(toskavel_savegame_scenario_name_ok(c.name.c_str()), c.ok ? 1 : 0);
        auto v = view_;
        v.scenario = c.name.c_str();
        EXPECT_EQ(toskavel_savegame_size(&v) != 0, c.ok);
        const std::vector<uint8_t> file =
            container({{1, game}, {10, std::vector<uint8_t>(c.name.begin(), c.name.end())}});
        uint32_t part = 99;
        EXPECT_EQ(toskavel_savegame_check(file.data(), file.size(), &part), c.ok ? TOSKAVEL_OK : TOSKAVEL_INVALID);
        EXPECT_EQ(part, c.ok ? 0u : 10u);
        Game loaded;
        char back[300];
        auto lv = load_view(loaded);
        lv.scenario = back;
        // 300 bytes holds any name up to 255 bytes plus its terminator.
        lv.scenario_cap = sizeof back;
        EXPECT_EQ(toskavel_savegame_load(&lv, file.data(), file.size()), c.ok ? TOSKAVEL_OK : TOSKAVEL_INVALID);
        if (c.ok) {
            EXPECT_EQ(std::string(back), c.name);
        }
        char named[300];
        EXPECT_EQ(toskavel_savegame_scenario(file.data(), file.size(), named, sizeof named),
                  c.ok ? TOSKAVEL_OK : TOSKAVEL_INVALID);
    }
    // An empty section and a NUL inside are no names either.
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{'V', 0, 'e'}}) {
        const std::vector<uint8_t> file = container({{1, game}, {10, bytes}});
        uint32_t part = 99;
        EXPECT_EQ(toskavel_savegame_check(file.data(), file.size(), &part), TOSKAVEL_INVALID);
        EXPECT_EQ(part, 10u);
    }
    // A null name and an empty name both fail.
    EXPECT_EQ(toskavel_savegame_scenario_name_ok(nullptr), 0);
    EXPECT_EQ(toskavel_savegame_scenario_name_ok(""), 0);
    char named[8];
    EXPECT_EQ(toskavel_savegame_scenario(nullptr, 0, named, sizeof named), TOSKAVEL_INVALID);
    const std::vector<uint8_t> whole = save(view_);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + 20);
    // Twenty bytes cannot hold the head and its directory entries, so the name reader answers
    // TRUNCATED.
    EXPECT_EQ(toskavel_savegame_scenario(cut.data(), cut.size(), named, sizeof named), TOSKAVEL_TRUNCATED);
}

namespace {

// Where a game section's stack count lies, from the blob's layout: the head
// (16 bytes), eight sides of 9, 32 bytes of generator, fog width and height,
// 16 fog planes of one bit a tile, the city count and 102 bytes a city.
size_t stack_count_at(const std::vector<uint8_t>& blob) {
    // The stack count follows a 16-byte head, eight 9-byte sides and 32 bytes of generator, so the
    // fog width sits at 120.
    const size_t fog = 16 + 8 * 9 + 32;
    // The product is taken in 64 bits, so a large width times height cannot wrap.
    const uint64_t tiles = uint64_t{u32_at(blob, fog)} * u32_at(blob, fog + 4);
    // Sixteen planes of ceil(tiles / 8) bytes each. For 20 × 12 = 240 tiles, each plane is 30
    // bytes and all 16 take 480, so the city count is at 120 + 8 + 480 = 608.
    const size_t cities = fog + 8 + 16 * static_cast<size_t>((tiles + 7) / 8);
    // Steps past the 2-byte city count and 102 bytes per city to the u16 stack count.
    return cities + 2 + 102 * u16_at(blob, cities);
}

}  // namespace

// A game section that holds more than its stack count says (an army
// counted out, stray bytes) is damaged, its digest right or not: the check
// names the game, the load refuses it instead of dropping the army.
TEST_F(SaveGame, BytesLeftInsideTheGameSectionAreRefused) {
    // Two armies, so the count can be made too small by one or by two.
    ASSERT_GE(toskavel_stack_spawn(&game_.g.stacks, 1, 2, 2, 0), 0);
    ASSERT_GE(toskavel_stack_spawn(&game_.g.stacks, 2, 9, 3, 0), 0);
    const std::vector<uint8_t> file = save(view_);
    const std::vector<uint8_t> game = section_of(file, 0);
    const size_t at = stack_count_at(game);
    ASSERT_EQ(u16_at(game, at), 2u);
    std::vector<uint8_t> one_short = game;
    // The count says 1 while two armies' bytes follow; with a count of 0 both are left over. A
    // stray byte after the last army is the same fault.
    one_short[at] = 1;
    std::vector<uint8_t> none_counted = game;
    none_counted[at] = 0;
    std::vector<uint8_t> stray = game;
    stray.push_back(0);
    const struct {
        const char* what;
        std::vector<uint8_t> game;
    } cases[] = {{"one army short", one_short}, {"no army counted", none_counted}, {"a stray byte", stray}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bad = container({{1, c.game}, {2, section_of(file, 1)}});
        uint32_t part = 99;
        EXPECT_EQ(toskavel_savegame_check(bad.data(), bad.size(), &part), TOSKAVEL_INVALID);
        EXPECT_EQ(part, 1u);
        Game loaded;
        auto lv = load_view(loaded);
        EXPECT_EQ(toskavel_savegame_load(&lv, bad.data(), bad.size()), TOSKAVEL_INVALID);
        // The refused load never sets up the game, so its map stays null.
        EXPECT_EQ(loaded.g.map, nullptr);
    }
    // Counted right, both armies come back.
    const std::vector<uint8_t> whole = container({{1, game}, {2, section_of(file, 1)}});
    Game loaded;
    auto lv = load_view(loaded);
    ASSERT_EQ(toskavel_savegame_load(&lv, whole.data(), whole.size()), TOSKAVEL_OK);
    int armies = 0;
    // Counts the filled slots; both armies have to come back.
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) armies += toskavel_stack_at_const(&loaded.g.stacks, i) ? 1 : 0;
    EXPECT_EQ(armies, 2);
}

// Seats that a session would refuse beside the game of the same save (out
// of step with it: no writer makes them) are damaged seats for the check a
// session's loaders use; the container's own check judges each section
// alone and takes them. Seats in step, and a save without seats, pass.
TEST_F(SaveGame, SeatsOutOfStepWithTheGameAreDamagedSeats) {
    game_.g.turn = 4;
    const uint8_t levels[8] = {0, 1, 2, 1, 1, 1, 1, 1};
    toskavel_seats fit{};
    // Builds seats in step with the game at turn 4. Both the seats' own invariants and those
    // against the game hold before any case changes them.
    ASSERT_EQ(toskavel_seats_for_game(&game_.g, nullptr, 1u << 2, levels, &fit), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_with_game_invariants_ok(&fit, &game_.g), 1);
    const struct {
        const char* what;
        void (*change)(toskavel_seats&, toskavel_game&);
    } cases[] = {
        {"round 0 against turn 4", [](toskavel_seats& s, toskavel_game&) { s.round = 0; }},
        {"round 65535 against turn 4", [](toskavel_seats& s, toskavel_game&) { s.round = 65535; }},
        {"a person on a dead side",
         [](toskavel_seats& s, toskavel_game&) {
             toskavel_seats_set_hotseat(&s, 1);
             ASSERT_EQ(toskavel_seats_set_human(&s, 3), TOSKAVEL_OK);
         }},
        {"seats for 2 sides", [](toskavel_seats& s, toskavel_game&) { s.side_count = 2; }},
        {"seven people",
         [](toskavel_seats& s, toskavel_game&) {
             toskavel_seats_set_hotseat(&s, 1);
             for (int32_t side = 1; side < 8; ++side) ASSERT_EQ(toskavel_seats_set_human(&s, side), TOSKAVEL_OK);
         }},
        {"only side 1 alive", [](toskavel_seats&, toskavel_game& g) { g.sides[2].alive = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        toskavel_seats seats = fit;
        Game game;
        // A fresh game per case, because one case changes the game and not the seats.
        ASSERT_EQ(toskavel_game_init(&game.g, scn_.get(), &cfg_), TOSKAVEL_OK);
        game.g.turn = 4;
        c.change(seats, game.g);
        ASSERT_EQ(toskavel_seats_invariants_ok(&seats), 1);
        toskavel_savegame_view v = view_;
        v.game = &game.g;
        v.seats = &seats;
        const std::vector<uint8_t> file = save(v);
        uint32_t part = 99;
        // The container check judges the seats alone and passes with part 0. The session check
        // judges them beside the game and names TOSKAVEL_SAVE_SEATS.
        EXPECT_EQ(toskavel_savegame_check(file.data(), file.size(), &part), TOSKAVEL_OK);
        EXPECT_EQ(part, 0u);
        EXPECT_EQ(toskavel_savegame_check_session(file.data(), file.size(), &part), TOSKAVEL_INVALID);
        EXPECT_EQ(part, uint32_t{TOSKAVEL_SAVE_SEATS});
        EXPECT_EQ(toskavel_savegame_check_session(file.data(), file.size()), TOSKAVEL_INVALID);
    }
    auto in_step = view_;
    in_step.seats = &fit;
    auto without = view_;
    without.seats = nullptr;
    // Seats in step with the game, and no seats at all, both pass the session check.
    for (const toskavel_savegame_view& v : {in_step, without}) {
        const std::vector<uint8_t> file = save(v);
        uint32_t part = 99;
        EXPECT_EQ(toskavel_savegame_check_session(file.data(), file.size(), &part), TOSKAVEL_OK);
        EXPECT_EQ(part, 0u);
    }
    // What the container's check finds comes first, named as it names it.
    std::vector<uint8_t> trailing = save(in_step);
    trailing.push_back(0);
    uint32_t part = 99;
    // A trailing byte is found first and named as the container check names it, before any seats
    // are looked at.
    EXPECT_EQ(toskavel_savegame_check_session(trailing.data(), trailing.size(), &part), TOSKAVEL_INVALID);
    EXPECT_EQ(part, TOSKAVEL_SAVEGAME_TRAILING);
    EXPECT_EQ(toskavel_savegame_check_session(nullptr, 10, &part), TOSKAVEL_INVALID);
}

// No section reader leaves bytes over: one byte more in any section a save
// of this program holds is that section's damage, named by the check and
// refused by the load.
TEST_F(SaveGame, EverySectionIsReadToItsLastByte) {
    const auto campaign = std::make_unique<toskavel_campaign_game>();
    toskavel_ruin_searched ruins{};
    // Setting both flags and giving a campaign and ruins makes the save hold eight section types.
    const uint32_t turn_begun = 1, start_stacks = 1;
    auto v = view_;
    v.campaign = campaign.get();
    v.ruins = &ruins;
    v.turn_begun = &turn_begun;
    v.start_stacks = &start_stacks;
    const std::vector<uint8_t> file = save(v);
    // Written in type order: 1, 2, 3, 6, 7, 9, 11, 12.
    const std::vector<uint16_t> types = {1, 2, 3, 6, 7, 9, 11, 12};
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> sections;
    for (uint32_t e = 0; e < types.size(); ++e) {
        ASSERT_EQ(u16_at(file, 8 + 42 * e), types[e]);
        sections.emplace_back(types[e], section_of(file, e));
    }
    // Rebuilding with the local encoder gives the same bytes, so one added byte alters only its
    // own section.
    ASSERT_EQ(container(sections), file);
    for (size_t i = 0; i < sections.size(); ++i) {
        SCOPED_TRACE(sections[i].first);
        auto longer = sections;
        // One byte added to each section in turn; the check must name that section's type and the
        // load must fail.
        longer[i].second.push_back(0);
        const std::vector<uint8_t> bad = container(longer);
        uint32_t part = 99;
        EXPECT_NE(toskavel_savegame_check(bad.data(), bad.size(), &part), TOSKAVEL_OK);
        EXPECT_EQ(part, sections[i].first);
        Game loaded;
        auto lv = load_view(loaded);
        toskavel_diplo d{};
        toskavel_seats st{};
        toskavel_ruin_searched r{};
        uint32_t turn = 0, stacks = 0;
        const auto into = std::make_unique<toskavel_campaign_game>();
        // The load gets a target for each section, so every section's reader runs in full and none
        // is skipped.
        lv.diplo = &d;
        lv.seats = &st;
        lv.ruins = &r;
        lv.turn_begun = &turn;
        lv.start_stacks = &stacks;
        lv.campaign = into.get();
        EXPECT_NE(toskavel_savegame_load(&lv, bad.data(), bad.size()), TOSKAVEL_OK);
    }
}

// Which records a game was played with rides along as section 13: byte 0
// the army, hero, spell and item records, then the rules file's path.
TEST_F(SaveGame, TheRecordsRideAlongAsTheLastSection) {
    toskavel_save_records played{1, "Default.rul"};
    auto v = view_;
    v.records = &played;
    const std::vector<uint8_t> file = save(v);
    ASSERT_EQ(u16_at(file, 6), 5u);
    EXPECT_EQ(u16_at(file, 8 + 42 * 4), 13u);
    // Byte 0 is the catalogue flag (1), then the rules path with no terminator: 12 bytes in all.
    EXPECT_EQ(section_of(file, 4), (std::vector<uint8_t>{1, 'D', 'e', 'f', 'a', 'u', 'l', 't', '.', 'r', 'u', 'l'}));
    EXPECT_EQ(file.size(), save(view_).size() + 42 + 12);

    Game loaded;
    // Junk values in the target, so the load must overwrite both fields.
    toskavel_save_records back{7, "junk"};
    uint32_t flag = 7;
    auto lv = load_view(loaded);
    lv.records = &back;
    lv.records_loaded = &flag;
    ASSERT_EQ(toskavel_savegame_load(&lv, file.data(), file.size()), TOSKAVEL_OK);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(back.catalogue, 1u);
    EXPECT_STREQ(back.rules, "Default.rul");
    toskavel_save_records read{7, "junk"};
    // The records reader gives the same result straight from the file bytes, without a load.
    EXPECT_EQ(toskavel_savegame_records(file.data(), file.size(), &read), TOSKAVEL_OK);
    EXPECT_EQ(read.catalogue, 1u);
    EXPECT_STREQ(read.rules, "Default.rul");

    // Played without a data root's records: the one byte 0.
    toskavel_save_records none{};
    v.records = &none;
    const std::vector<uint8_t> bare = save(v);
    // Without a data root the section is the single byte 0 with no path, and it reads back as
    // catalogue 0 and rules "".
    EXPECT_EQ(section_of(bare, 4), (std::vector<uint8_t>{0}));
    EXPECT_EQ(toskavel_savegame_records(bare.data(), bare.size(), &read), TOSKAVEL_OK);
    EXPECT_EQ(read.catalogue, 0u);
    EXPECT_STREQ(read.rules, "");

    // A save from before the records were recorded says nothing of them,
    // and the target stays as it was.
    const std::vector<uint8_t> older = save(view_);
    Game again;
    toskavel_save_records kept{1, "kept.rul"};
    flag = 7;
    auto ov = load_view(again);
    ov.records = &kept;
    ov.records_loaded = &flag;
    ASSERT_EQ(toskavel_savegame_load(&ov, older.data(), older.size()), TOSKAVEL_OK);
    EXPECT_EQ(flag, 0u);
    EXPECT_STREQ(kept.rules, "kept.rul");
    // With no records section the reader answers NOT_FOUND and clears its target.
    EXPECT_EQ(toskavel_savegame_records(older.data(), older.size(), &read), TOSKAVEL_NOT_FOUND);
    EXPECT_EQ(read.catalogue, 0u);
    EXPECT_STREQ(read.rules, "");
}

// Records a save can hold are written and read; anything else is neither,
// and the check names the section.
TEST_F(SaveGame, TheRecordsAreCheckedBothWays) {
    const std::vector<uint8_t> game = section_of(save(view_), 0);
    // Raw section bytes: the catalogue flag, then the rules text with no terminator.
    const auto bytes = [](uint8_t flag, const std::string& rules) {
        std::vector<uint8_t> b{flag};
        b.insert(b.end(), rules.begin(), rules.end());
        return b;
    };
    struct Case {
        const char* what;
        uint32_t catalogue;
        std::string rules;
        bool ok;
    } cases[] = {
        {"records without rules", 1, "", true},
        {"no records", 0, "", true},
        {"records and rules", 1, "Default.rul", true},
        {"rules in a folder", 1, "Rules/Hard Rules.rul", true},
        {"rules by a backslash", 1, "Rules\\Hard.rul", true},
        {"UTF-8 rules", 1, "R\xc3\xa8gles.rul", true},
        {"255 bytes of rules", 1, std::string(255, 'r'), true},
        {"256 bytes of rules", 1, std::string(256, 'r'), false},
        {"rules without records", 0, "Default.rul", false},
        {"records flag 2", 2, "", false},
        {"a tab", 1, "De\tfault.rul", false},
        {"an escape", 1, "\x1b[2J", false},
        {"DEL", 1, "Default.rul\x7f", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only rules no longer than TOSKAVEL_SAVEGAME_RULES_MAX are copied into the struct for the
        // writer-side check. Longer cases are tested only through the raw container below.
        if (c.rules.size() <= TOSKAVEL_SAVEGAME_RULES_MAX) {
            toskavel_save_records r{};
            r.catalogue = c.catalogue;
            std::memcpy(r.rules, c.rules.data(), c.rules.size());
            EXPECT_EQ(toskavel_savegame_records_ok(&r), c.ok ? 1 : 0);
            auto v = view_;
            v.records = &r;
            EXPECT_EQ(toskavel_savegame_size(&v) != 0, c.ok);
        }
        const std::vector<uint8_t> file =
            container({{1, game}, {13, bytes(static_cast<uint8_t>(c.catalogue), c.rules)}});
        uint32_t part = 99;
        EXPECT_EQ(toskavel_savegame_check(file.data(), file.size(), &part), c.ok ? TOSKAVEL_OK : TOSKAVEL_INVALID);
        EXPECT_EQ(part, c.ok ? 0u : 13u);
        Game loaded;
        toskavel_save_records back{};
        auto lv = load_view(loaded);
        lv.records = &back;
        // A sound section loads into the target field for field; an unsound one is INVALID.
        EXPECT_EQ(toskavel_savegame_load(&lv, file.data(), file.size()), c.ok ? TOSKAVEL_OK : TOSKAVEL_INVALID);
        if (c.ok) {
            EXPECT_EQ(back.catalogue, c.catalogue);
            EXPECT_EQ(std::string(back.rules), c.rules);
        }
        toskavel_save_records read{};
        EXPECT_EQ(toskavel_savegame_records(file.data(), file.size(), &read), c.ok ? TOSKAVEL_OK : TOSKAVEL_INVALID);
    }
    // An empty section and a NUL inside the rules are no records either.
    for (const std::vector<uint8_t>& b : {std::vector<uint8_t>{}, std::vector<uint8_t>{1, 'D', 0, 'e'}}) {
        const std::vector<uint8_t> file = container({{1, game}, {13, b}});
        uint32_t part = 99;
        EXPECT_EQ(toskavel_savegame_check(file.data(), file.size(), &part), TOSKAVEL_INVALID);
        EXPECT_EQ(part, 13u);
    }
    // A section type after the last this version knows is no save's still.
    const std::vector<uint8_t> later = container({{1, game}, {16, std::vector<uint8_t>{0}}});
    EXPECT_EQ(toskavel_savegame_check(later.data(), later.size()), TOSKAVEL_INVALID);
    // A null record fails the check; null data and a null output are INVALID.
    EXPECT_EQ(toskavel_savegame_records_ok(nullptr), 0);
    toskavel_save_records read{};
    EXPECT_EQ(toskavel_savegame_records(nullptr, 0, &read), TOSKAVEL_INVALID);
    const std::vector<uint8_t> whole = save(view_);
    EXPECT_EQ(toskavel_savegame_records(whole.data(), whole.size(), nullptr), TOSKAVEL_INVALID);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + 20);
    // Twenty bytes cannot hold the directory, so the records reader answers TRUNCATED.
    EXPECT_EQ(toskavel_savegame_records(cut.data(), cut.size(), &read), TOSKAVEL_TRUNCATED);
}

// What the records held rides along after them, 160 bytes, only beside
// records of a data root; it comes back with the load and with the
// records' own reader, and a section of another length is the records
// damaged.
TEST_F(SaveGame, WhatTheRecordsHeldRidesAlongWithThem) {
    toskavel_save_records r{1, "Default.rul"};
    r.digested = 1;
    std::string held;
    // 160 bytes = five 32-byte digests, with byte i at digests[i / 32][i % 32]. The value i*7+1
    // differs for every i below 256, so a shifted or swapped digest would not match.
    for (uint32_t i = 0; i < 160; ++i) {
        r.digests[i / 32][i % 32] = static_cast<uint8_t>(i * 7 + 1);
        held += static_cast<char>(i * 7 + 1);
    }
    auto v = view_;
    v.records = &r;
    const std::vector<uint8_t> file = save(v);
    const std::vector<uint8_t> game = section_of(file, 0);
    // The helper splits the file by section type; type 15 must appear once and hold the 160 bytes
    // in order.
    const auto sections = toskavel_test::sections_of(std::string(file.begin(), file.end()));
    ASSERT_EQ(sections.count(15), 1u);
    EXPECT_EQ(sections.at(15), held);
    Game loaded;
    toskavel_save_records back{};
    auto lv = load_view(loaded);
    lv.records = &back;
    ASSERT_EQ(toskavel_savegame_load(&lv, file.data(), file.size()), TOSKAVEL_OK);
    EXPECT_EQ(back.digested, 1u);
    EXPECT_EQ(std::memcmp(back.digests, r.digests, sizeof r.digests), 0);
    toskavel_save_records read{};
    ASSERT_EQ(toskavel_savegame_records(file.data(), file.size(), &read), TOSKAVEL_OK);
    EXPECT_EQ(read.digested, 1u);
    EXPECT_EQ(std::memcmp(read.digests, r.digests, sizeof r.digests), 0);

    // Records without a data root's hold nothing to say.
    toskavel_save_records none{};
    // Catalogue 0 with digested 1 still writes no type 15 section.
    none.digested = 1;
    v.records = &none;
    std::vector<uint8_t> plain = save(v);
    EXPECT_EQ(toskavel_savegame_lists(plain.data(), plain.size(), 15), 0);
    // Nor do records whose save does not say.
    r.digested = 0;
    v.records = &r;
    plain = save(v);
    EXPECT_EQ(toskavel_savegame_lists(plain.data(), plain.size(), 15), 0);

    // A sound records section, so a fault can only be in the type 15 section.
    const std::vector<uint8_t> records{1, 'D'};
    // Lengths 0, 159 and 161 are each refused: the check names type 15, and both the load and the
    // records reader answer INVALID.
    for (const size_t len : {size_t{0}, size_t{159}, size_t{161}}) {
        SCOPED_TRACE(len);
        const std::vector<uint8_t> bad = container({{1, game}, {13, records}, {15, std::vector<uint8_t>(len, 1)}});
        uint32_t part = 99;
        EXPECT_EQ(toskavel_savegame_check(bad.data(), bad.size(), &part), TOSKAVEL_INVALID);
        EXPECT_EQ(part, 15u);
        Game g;
        auto lv2 = load_view(g);
        EXPECT_EQ(toskavel_savegame_load(&lv2, bad.data(), bad.size()), TOSKAVEL_INVALID);
        EXPECT_EQ(toskavel_savegame_records(bad.data(), bad.size(), &read), TOSKAVEL_INVALID);
    }
}
