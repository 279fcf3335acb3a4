/*
 * Loads a game-data catalogue from a temporary folder and checks what it keeps. Each test writes
 * record files into a TempDir, opens a VFS over it (sometimes with an overlay), loads a heap-held
 * catalogue, and reads back per-kind counts, rejected counts and sorted stems.
 * toskavel_gamedata_cfg is then checked for how it hands the catalogue's tables, spell stems and
 * rules to a toskavel_game_config and sets strong_neutrals from a codepatch set. Files must be
 * written before the VFS is opened.
 */
#include "lib/game/gamedata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "lib/game/game.h"
#include "lib/formats/vfs.h"
#include "tests/support/files.h"
#include "tests/support/record_bytes.h"
#include "tests/sample/sample_root.h"
#include "tests/support/spell_fixtures.h"

namespace {

using toskavel_test::TempDir;
using toskavel_test::write_file;

// The catalogue can be neither copied nor moved. A filled config points into it (cfg.rules ==
// &d->rules, cfg.arms == d->arms), so each catalogue stays at one address behind a unique_ptr.
static_assert(!std::is_copy_constructible_v<toskavel_gamedata>);
static_assert(!std::is_move_constructible_v<toskavel_gamedata>);
static_assert(!std::is_copy_assignable_v<toskavel_gamedata>);
static_assert(!std::is_move_assignable_v<toskavel_gamedata>);

// Builds one valid army record in which only the name varies. The id is the name's first eight
// characters, or the whole name when it is shorter. Tests make broken records by cutting these
// bytes short.
std::vector<uint8_t> army(const std::string& name) {
    toskavel_test::ArmFields f;
    f.name = name;
    f.id = name.substr(0, 8);
    f.stats = {0, 4, 10, 2, 2, 0, 0};
    f.type = "Infantry";
    f.placement = "Plains";
    f.cost = 10;
    return toskavel_test::arm_bytes(f);
}

// Opens a VFS on root with an optional overlay folder and hands it to owner, which closes it when
// the helper goes out of scope.
struct Vfs {
    toskavel_vfs* v = nullptr;
    toskavel_vfs_owner owner;
    Vfs(const std::string& root, const char* overlay = nullptr) {
        EXPECT_EQ(toskavel_vfs_open(&v, root.c_str(), overlay, nullptr), TOSKAVEL_OK);
        owner.reset(v);
    }
};

// Value-initializes a fresh catalogue and loads it. A failing status is recorded, but the
// catalogue is still returned so its counts can be checked.
std::unique_ptr<toskavel_gamedata> load(const toskavel_vfs* vfs, const char* rules = nullptr) {
    auto d = std::make_unique<toskavel_gamedata>();
    EXPECT_EQ(toskavel_gamedata_load(d.get(), vfs, rules), TOSKAVEL_OK);
    return d;
}

// A null catalogue or a null VFS is refused with TOSKAVEL_INVALID and loaded stays 0. The
// spell-stem lookup on a null catalogue gives an empty string, not a null pointer.
TEST(Gamedata, NullArguments) {
    TempDir dir;
    write_file(dir / "army/a.arm", army("A"));
    Vfs vfs(dir.str());
    auto d = std::make_unique<toskavel_gamedata>();
    EXPECT_EQ(toskavel_gamedata_load(nullptr, vfs.v, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_gamedata_load(d.get(), nullptr, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(d->loaded, 0u);
    EXPECT_STREQ(toskavel_gamedata_spl_stem(nullptr, 0), "");
}

// Which paths count as army files.
TEST(Gamedata, ArmyPathsTable) {
    // An army file has "army" as its first folder, in any case, and a name ending in ".arm", in
    // any case, with a non-empty stem; it may sit at any depth below that folder. Other paths are
    // passed over without counting as rejected, and the load still succeeds, so loaded is 1 in
    // every case.
    struct Case {
        const char* path;
        bool army;
    } cases[] = {
        {"army/knights.arm", true},    {"ARMY/Elite/Knights2.ARM", true},
        {"army/a/b/c/deep.arm", true}, {"data/army/nested.arm", false},
        {"armylist/list.arm", false},  {"army/knights.arm.bak", false},
        {"army/.arm", false},          {"army/noext", false},
        {"army.arm", false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir / c.path, army("Knights"));
        Vfs vfs(dir.str());
        auto d = load(vfs.v);
        EXPECT_EQ(d->arm_count, c.army ? 1u : 0u) << c.path;
        EXPECT_EQ(d->arm_rejected, 0u) << c.path;
        EXPECT_EQ(d->loaded, 1u);
    }
}

// The stem is the lower-cased file name with the folder and the final ".arm" dropped. Inner dots
// stay, as in "x.y", and a 20-character name keeps its first 15 characters, "abcdefghijklmno".
TEST(Gamedata, StemsAreBaseNamesCutTo15) {
    struct Case {
        const char* path;
        const char* stem;
    } cases[] = {
        {"army/Knights.arm", "knights"},
        {"army/sub/x.y.arm", "x.y"},
        {"army/abcdefghijklmnopqrst.arm", "abcdefghijklmno"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir / c.path, army("K"));
        Vfs vfs(dir.str());
        auto d = load(vfs.v);
        ASSERT_EQ(d->arm_count, 1u) << c.path;
        EXPECT_STREQ(d->arm_stems[0], c.stem);
    }
}

TEST(Gamedata, FullTableRejectsTheSurplus) {
    TempDir dir;
    // Names a1000 to a1256 all have four digits, so their sorted order matches their numbers.
    // Files a1000..a1255 fill the 256 slots and a1256 is the one rejected.
    for (int i = 0; i < 257; ++i) write_file(dir / ("army/a" + std::to_string(1000 + i) + ".arm"), army("A"));
    Vfs vfs(dir.str());
    auto d = load(vfs.v);
    EXPECT_EQ(d->arm_count, 256u);
    EXPECT_EQ(d->arm_rejected, 1u);
    // Index order is sorted, so the last one is the surplus.
    EXPECT_STREQ(d->arm_stems[255], "a1255");
}

TEST(Gamedata, BrokenFileDoesNotTakeASlot) {
    TempDir dir;
    std::vector<uint8_t> short_arm = army("Short");
    // Cut to 251 bytes, the record no longer parses. It is counted in arm_rejected but takes no
    // slot, so b_good holds slot 0 even though a_short sorts first.
    short_arm.resize(251);
    write_file(dir / "army/a_short.arm", short_arm);
    write_file(dir / "army/b_good.arm", army("Good"));
    // A two-byte item file is rejected on the item side only, because item and army counters are
    // kept apart.
    write_file(dir / "items/bad.itm", std::string("xx"));
    Vfs vfs(dir.str());
    auto d = load(vfs.v);
    EXPECT_EQ(d->arm_count, 1u);
    EXPECT_EQ(d->arm_rejected, 1u);
    EXPECT_STREQ(d->arm_stems[0], "b_good");
    EXPECT_EQ(std::strncmp(d->arms[0].name, "Good", 5), 0);
    EXPECT_EQ(d->item_count, 0u);
    EXPECT_EQ(d->item_rejected, 1u);
}

TEST(Gamedata, OverlayShadowedFileIsReadOnce) {
    TempDir dir;
    write_file(dir / "base/army/knights.arm", army("BaseKnights"));
    write_file(dir / "base/army/archers.arm", army("Archers"));
    // The overlay copy differs from the base copy only in case, yet it still shadows it. The pair
    // counts as one army read from the overlay: the count is 2, nothing is rejected, and arms[1]
    // carries "OverKnights".
    write_file(dir / "over/Army/Knights.ARM", army("OverKnights"));
    toskavel_vfs* v = nullptr;
    ASSERT_EQ(toskavel_vfs_open(&v, (dir / "base").c_str(), (dir / "over").c_str(), nullptr), TOSKAVEL_OK);
    // The owner temporary closes the VFS at the end of this statement, after the load has
    // returned.
    auto d = load(toskavel_vfs_owner(v).get());
    ASSERT_EQ(d->arm_count, 2u);
    EXPECT_EQ(d->arm_rejected, 0u);
    EXPECT_STREQ(d->arm_stems[0], "archers");
    EXPECT_STREQ(d->arm_stems[1], "knights");
    EXPECT_EQ(std::strncmp(d->arms[1].name, "OverKnights", 12), 0);
}

TEST(Gamedata, OverPathsAreSkippedNotRejected) {
    TempDir dir;
    // 6 + 250 + 4 characters: longer than the 255 the catalogue copies.
    const std::string long_name = "army/" + std::string(250, 'k') + ".arm";
    // A path too long to copy is skipped: it takes no slot and is not counted as rejected.
    write_file(dir / long_name, army("Long"));
    write_file(dir / "army/ok.arm", army("Ok"));
    Vfs vfs(dir.str());
    auto d = load(vfs.v);
    EXPECT_EQ(d->arm_count, 1u);
    EXPECT_EQ(d->arm_rejected, 0u);
    EXPECT_STREQ(d->arm_stems[0], "ok");
}

// Rules load only when the path is non-null and non-empty, the file exists and every line parses.
// The lookup ignores case, so "game.rul" finds "Game.RUL". A missing or broken rules file still
// lets the load return TOSKAVEL_OK.
TEST(Gamedata, RulesFileTable) {
    struct Case {
        const char* name;
        const char* text;  // null: no file
        const char* path;
        uint32_t loaded;
    } cases[] = {
        {"good", "[HEROES]\nMaxHeroesPerSide = 4\n", "game.rul", 1},
        {"missing", nullptr, "game.rul", 0},
        {"bad line", "[HEROES]\nthis is not a rule\n", "game.rul", 0},
        {"no path", "[HEROES]\nMaxHeroesPerSide = 4\n", nullptr, 0},
        {"empty path", "[HEROES]\nMaxHeroesPerSide = 4\n", "", 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir / "army/a.arm", army("A"));
        if (c.text) write_file(dir / "Game.RUL", std::string(c.text));
        Vfs vfs(dir.str());
        auto d = load(vfs.v, c.path);
        EXPECT_EQ(d->rules_loaded, c.loaded) << c.name;
        toskavel_game_config cfg{};
        toskavel_gamedata_cfg(d.get(), &cfg, nullptr);
        // cfg.rules points into the catalogue only when rules_loaded is set; otherwise it stays
        // null.
        EXPECT_EQ(cfg.rules, c.loaded ? &d->rules : nullptr) << c.name;
    }
}

TEST(Gamedata, CfgFromUnloadedCatalogueSetsOnlyStrongNeutrals) {
    auto d = std::make_unique<toskavel_gamedata>();
    std::memset(static_cast<void*>(d.get()), 0, sizeof(toskavel_gamedata));
    toskavel_game_config cfg{};
    cfg.strong_neutrals = 1;
    const toskavel_arm marker{};
    // These preset values show that an unloaded catalogue leaves the config's tables untouched,
    // while strong_neutrals is still cleared.
    cfg.arms = &marker;
    cfg.arm_count = 7;
    toskavel_codepatch set;
    toskavel_codepatch_defaults(&set);
    toskavel_gamedata_cfg(d.get(), &cfg, &set);
    EXPECT_EQ(cfg.strong_neutrals, 0u);
    EXPECT_EQ(cfg.arms, &marker);
    EXPECT_EQ(cfg.arm_count, 7u);
    cfg.strong_neutrals = 1;
    // A null catalogue also clears strong_neutrals, and a null config is ignored.
    toskavel_gamedata_cfg(nullptr, &cfg, &set);
    EXPECT_EQ(cfg.strong_neutrals, 0u);
    toskavel_gamedata_cfg(d.get(), nullptr, &set);  // ignored
}

TEST(Gamedata, CfgStrongNeutralsFollowFix11) {
    TempDir dir;
    write_file(dir / "army/a.arm", army("A"));
    Vfs vfs(dir.str());
    auto d = load(vfs.v);
    toskavel_codepatch on;
    toskavel_codepatch_defaults(&on);  // "neutrals" is on by default
    toskavel_codepatch off = on;
    off.words[1 + 10] = 0;  // group 10, "neutrals"
    toskavel_codepatch master_off = on;
    master_off.words[0] = 0;
    // Clearing words[0] alone also gives 0, so the group word only counts while word 0 is set. A
    // null set gives 0. The arm table is copied in every case.
    struct Case {
        const toskavel_codepatch* set;
        uint32_t want;
    } cases[] = {{&on, 1}, {&off, 0}, {&master_off, 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        toskavel_game_config cfg{};
        toskavel_gamedata_cfg(d.get(), &cfg, c.set);
        EXPECT_EQ(cfg.strong_neutrals, c.want);
        EXPECT_EQ(cfg.arms, d->arms);
        EXPECT_EQ(cfg.arm_count, 1u);
    }
}

TEST(Gamedata, SampleRoot) {
    TempDir dir;
    toskavel_test::write_sample_root(dir / "root", dir / "MANIFEST");
    Vfs vfs((dir / "root").string());
    auto d = load(vfs.v, "default.rul");
    // Armies: archers, broken (one byte short), elite/griffins, knights.
    EXPECT_EQ(d->arm_count, 3u);
    EXPECT_EQ(d->arm_rejected, 1u);
    EXPECT_STREQ(d->arm_stems[0], "archers");
    EXPECT_STREQ(d->arm_stems[1], "griffins");
    EXPECT_STREQ(d->arm_stems[2], "knights");
    // Heroes: paladin, sorceress, wanderer, warrior.
    EXPECT_EQ(d->her_count, 4u);
    EXPECT_EQ(d->her_rejected, 0u);
    EXPECT_STREQ(d->her_stems[0], "paladin");
    // Items: amulet, lantern, sword.
    EXPECT_EQ(d->item_count, 3u);
    EXPECT_EQ(d->item_rejected, 0u);
    // Spells: the lenient reader keeps the broken one too; heal, smite and
    // wrath are the ones the paladin's skills teach.
    const char* spells[] = {"broken", "farsight", "fireball", "heal", "smite", "summon", "wrath"};
    const uint64_t n = std::size(spells);
    // The broken spell is kept and counted, so there are seven stems in sorted order.
    EXPECT_EQ(d->spell_count, n);
    EXPECT_EQ(d->spell_rejected, 0u);
    for (uint64_t i = 0; i < n; ++i) {
        EXPECT_STREQ(toskavel_gamedata_spl_stem(d.get(), i), spells[i]);
        // Each entry of spell_stem_ptrs points at the matching row of spell_stems. The list ends
        // with a null at index n, and a lookup at n gives an empty string.
        EXPECT_EQ(d->spell_stem_ptrs[i], d->spell_stems[i]);
    }
    EXPECT_EQ(d->spell_stem_ptrs[n], nullptr);
    EXPECT_STREQ(toskavel_gamedata_spl_stem(d.get(), n), "");
    EXPECT_EQ(d->rules_loaded, 1u);

    toskavel_game_config cfg{};
    toskavel_gamedata_cfg(d.get(), &cfg, nullptr);
    EXPECT_EQ(cfg.spells, d->spells);
    EXPECT_EQ(cfg.spell_stems, d->spell_stem_ptrs);
    EXPECT_EQ(cfg.spell_count, n);
    EXPECT_EQ(cfg.hers, d->hers);
    EXPECT_EQ(cfg.her_count, 4u);
    EXPECT_EQ(cfg.items, d->items);
    EXPECT_EQ(cfg.item_count, 3u);
    EXPECT_EQ(cfg.rules, &d->rules);

    // A second load over a filled catalogue starts from nothing.
    ASSERT_EQ(toskavel_gamedata_load(d.get(), vfs.v, nullptr), TOSKAVEL_OK);
    // The counts come out the same, not doubled. rules_loaded drops to 0 because this load passed
    // no rules path.
    EXPECT_EQ(d->arm_count, 3u);
    EXPECT_EQ(d->arm_rejected, 1u);
    EXPECT_EQ(d->rules_loaded, 0u);
}

}  // namespace
