/*
 * Tests the campaign game record, which runs a parsed campaign's episodes one at a time from files
 * reached through a VFS index, plus its fixed-size progress section. Each test parses a campaign,
 * calls toskavel_campaign_game_init with that campaign, the index and an optional folder, then
 * starts episodes with a game config. Advancing moves the progress on and drops the running game.
 * Ending an episode also drops the game but keeps the progress. The progress tests check that
 * saving and loading round-trip the campaign id and its episode count and position, and that the
 * writer refuses the same values the reader refuses.
 */
#include "lib/game/campaign_game.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/campaign_bytes.h"
#include "tests/support/files.h"
#include "tests/support/vfs_index.h"
#include "tests/sample/sample_campaign.h"
#include "tests/sample/sample_root.h"
#include "tests/sample/sample_scenario.h"

using namespace toskavel_test;

namespace {

using Index = VfsIndex;

std::string sample_data() { return shared_sample_root().string(); }

// A campaign game on the heap (the embedded game is large), freed with it.
struct Game {
    // make_unique value-initializes, so this C record starts all-zero: no campaign and progress 0
    // of 0, which AGameWithoutACampaignSavesAndLoads relies on.
    std::unique_ptr<toskavel_campaign_game> cg = std::make_unique<toskavel_campaign_game>();
    // Runs even after a test has already called toskavel_campaign_game_free itself, as two tests
    // do, so they rely on a second free of the same record being accepted.
    ~Game() { toskavel_campaign_game_free(cg.get()); }
    toskavel_campaign_game* operator->() { return cg.get(); }
    toskavel_campaign_game* get() { return cg.get(); }
};

// Everything else stays zero; the start gold of 100 is what SampleEpisodes reads back from side 2.
toskavel_game_config plain_config() {
    toskavel_game_config config{};
    config.seed = 1;
    config.start_gold = 100;
    return config;
}

// Scans all eight side slots in index order, so the result is ascending, e.g. {1, 2, 3, 4} for the
// first sample episode.
std::vector<uint32_t> alive_sides(const toskavel_game* g) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < 8; ++i)
        if (g->sides[i].alive) out.push_back(i);
    return out;
}

// The tally fills three counters at once; this helper and missing_slots each keep one and drop the
// others.
size_t ok_slots(const toskavel_rules& rules) {
    size_t ok = 0, missing = 0, wrong = 0;
    toskavel_rules_tally(&rules, &ok, &missing, &wrong);
    return ok;
}

size_t missing_slots(const toskavel_rules& rules) {
    size_t ok = 0, missing = 0, wrong = 0;
    toskavel_rules_tally(&rules, &ok, &missing, &wrong);
    return missing;
}

// Copies the record's three flags. RulesFileVariants shows that index 1 is set exactly in the
// episodes that have a rules file.
std::vector<uint32_t> sidecars(const toskavel_campaign_game* cg) { return {cg->sidecars, cg->sidecars + 3}; }

// A data root of our own: Vale's files under SCENARIO/<name> for each name,
// with the side records 0..7 active as given, and a campaign over them.
void write_scenario(const TempDir& dir, const std::string& name, std::initializer_list<size_t> active) {
    SampleScenario s = sample_scenario();
    // Clears every record first so that only the listed sides end up active.
    for (size_t i = 0; i < 8; ++i) s.sides[i].active = 0;
    for (size_t i : active) s.sides[i].active = 1;
    Bytes sides;
    for (const auto& side : s.sides) sides.raw(scn_side_record(side));
    // Every file is copied unchanged except Sides.DAT (exact-case match), which is replaced by the
    // re-encoded records.
    for (auto& [file, bytes] : s.files)
        write_file(dir / ("SCENARIO/" + name + "/" + file), file == "Sides.DAT" ? sides.vec() : bytes);
}

}  // namespace

TEST(CampaignGame, SampleEpisodesStartEndAndAdvance) {
    const std::string root = sample_data();
    // The second root adds the sample campaign directory, where CAMPAIGN.DAT is read from.
    Index index(root, root + "/" + kSampleCampaignDir);
    uint8_t* bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(toskavel_vfs_read_file(index.vfs, "CAMPAIGN.DAT", &bytes, &size), 0);
    toskavel_campaign campaign;
    ASSERT_EQ(toskavel_campaign_parse(bytes, size, &campaign), 0);
    // The bytes are released right after parsing, yet the campaign is used for the rest of the
    // test, so the parsed record must not point into them.
    std::free(bytes);

    Game g;
    ASSERT_EQ(toskavel_campaign_game_init(g.get(), &campaign, index.vfs, nullptr), 0);
    // A null folder falls back to "SCENARIO".
    EXPECT_STREQ(g->folder, "SCENARIO");
    EXPECT_EQ(g->progress.episode_count, 3);
    // Before any episode starts, every rule slot counts as missing.
    EXPECT_EQ(missing_slots(g->rules), static_cast<size_t>(TOSKAVEL_RULES_COUNT));
    EXPECT_EQ(toskavel_campaign_game_current(g.get()), nullptr);
    EXPECT_EQ(toskavel_campaign_game_episode_winner(g.get()), -1);
    const toskavel_game_config config = plain_config();

    // Episode 0: Vale, four sides, only OPT0.DAT beside it, no rules file.
    ASSERT_EQ(toskavel_campaign_game_start_episode(g.get(), &config), 0);
    toskavel_game* game = toskavel_campaign_game_current(g.get());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->turn, 1);
    // Turn 1 starts with side 1 because side 0 is not alive in this scenario.
    EXPECT_EQ(game->current_side, 1);
    EXPECT_EQ(alive_sides(game), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(game->sides[2].gold, 100);
    EXPECT_EQ(sidecars(g.get()), (std::vector<uint32_t>{1, 0, 0}));
    EXPECT_EQ(g->rules_from_episode, 0u);
    EXPECT_EQ(ok_slots(g->rules), 0u);
    EXPECT_EQ(toskavel_campaign_game_episode_winner(g.get()), -1);
    // A second start while an episode runs returns 3 and leaves the running game in place.
    EXPECT_EQ(toskavel_campaign_game_start_episode(g.get(), &config), 3);  // already running
    EXPECT_EQ(toskavel_campaign_game_current(g.get()), game);

    // Episode 1: Fen, two sides, with its rules file and reward.
    ASSERT_EQ(toskavel_campaign_game_advance(g.get()), 0);
    // Advancing discards both the running game and its scenario, so the next episode must be
    // started explicitly.
    EXPECT_EQ(toskavel_campaign_game_current(g.get()), nullptr);
    EXPECT_EQ(g->scenario, nullptr);
    ASSERT_EQ(toskavel_campaign_game_start_episode(g.get(), &config), 0);
    EXPECT_EQ(alive_sides(toskavel_campaign_game_current(g.get())), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(sidecars(g.get()), (std::vector<uint32_t>{0, 1, 1}));
    EXPECT_EQ(g->rules_from_episode, 1u);
    EXPECT_EQ(ok_slots(g->rules), 3u);  // the three keys of Rules1.ini
    EXPECT_EQ(g->rules.slot[TOSKAVEL_RULE_MAX_HEROES_PER_SIDE].status, TOSKAVEL_RULE_OK);

    // Ending the episode keeps the progress: the same episode starts again.
    toskavel_campaign_game_end_episode(g.get());
    // Ending resets the active flag, the rules flag, the sidecars and every rule slot, but
    // progress.current still names episode 1.
    EXPECT_EQ(g->active, 0u);
    EXPECT_EQ(g->rules_from_episode, 0u);
    EXPECT_EQ(sidecars(g.get()), (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(missing_slots(g->rules), static_cast<size_t>(TOSKAVEL_RULES_COUNT));
    EXPECT_EQ(g->progress.current, 1);
    ASSERT_EQ(toskavel_campaign_game_start_episode(g.get(), &config), 0);
    EXPECT_EQ(alive_sides(toskavel_campaign_game_current(g.get())), (std::vector<uint32_t>{1, 2}));

    // Episode 2: Crag, side 1 against side 5, which holds Brenn. Both live
    // through a round of turns; once side 1 takes Brenn, side 5 holds
    // nothing, falls at the turn end, and side 1 wins.
    ASSERT_EQ(toskavel_campaign_game_advance(g.get()), 0);
    ASSERT_EQ(toskavel_campaign_game_start_episode(g.get(), &config), 0);
    game = toskavel_campaign_game_current(g.get());
    EXPECT_EQ(alive_sides(game), (std::vector<uint32_t>{1, 5}));
    EXPECT_EQ(sidecars(g.get()), (std::vector<uint32_t>{1, 0, 0}));
    EXPECT_EQ(toskavel_campaign_game_episode_winner(g.get()), -1);
    toskavel_game_begin_turn(game);
    // While both sides live, the game's advance returns -1 and hands the turn over, 1 to 5 and
    // back to 1.
    EXPECT_EQ(toskavel_game_advance(game), -1);
    EXPECT_EQ(game->current_side, 5);
    EXPECT_EQ(toskavel_game_advance(game), -1);
    EXPECT_EQ(game->current_side, 1);
    EXPECT_EQ(alive_sides(game), (std::vector<uint32_t>{1, 5}));
    EXPECT_EQ(toskavel_campaign_game_episode_winner(g.get()), -1);
    const uint32_t brenn = 1;
    ASSERT_EQ(game->cities.cities[brenn].owner, 5u);
    ASSERT_EQ(toskavel_game_capture_city(game, brenn, 1), 0);
    // Side 5 now owns no city, so it falls at this turn end and advance returns 1 instead of -1.
    EXPECT_EQ(toskavel_game_advance(game), 1);
    EXPECT_EQ(toskavel_campaign_game_episode_winner(g.get()), 1);

    // Advancing past the last of the three episodes marks the campaign finished; starting or
    // advancing after that returns 5.
    ASSERT_EQ(toskavel_campaign_game_advance(g.get()), 0);
    EXPECT_EQ(toskavel_campaign_game_finished(g.get()), 1);
    EXPECT_EQ(toskavel_campaign_game_start_episode(g.get(), &config), 5);
    EXPECT_EQ(toskavel_campaign_game_advance(g.get()), 5);
    EXPECT_EQ(toskavel_campaign_current(&g->progress), -1);

    // Freeing clears the campaign and index pointers, so a later start is refused with 3 like an
    // uninitialized record.
    toskavel_campaign_game_free(g.get());
    EXPECT_EQ(g->campaign, nullptr);
    EXPECT_EQ(g->index, nullptr);
    EXPECT_EQ(toskavel_campaign_game_start_episode(g.get(), &config), 3);
}

TEST(CampaignGame, InitChecks) {
    Index index(sample_data());
    toskavel_campaign campaign;
    ASSERT_EQ(toskavel_campaign_parse(campaign_dat(sample_campaign()).data(), 506, &campaign), 0);
    Game g;
    // Any null record, campaign or index makes init return 3.
    EXPECT_EQ(toskavel_campaign_game_init(nullptr, &campaign, index.vfs, nullptr), 3);
    EXPECT_EQ(toskavel_campaign_game_init(g.get(), nullptr, index.vfs, nullptr), 3);
    EXPECT_EQ(toskavel_campaign_game_init(g.get(), &campaign, nullptr, nullptr), 3);
    const std::string f63(63, 'f'), f64(64, 'f');
    // A 64-character folder is refused and leaves the campaign unset, while 63 characters are
    // accepted and stored in full.
    EXPECT_EQ(toskavel_campaign_game_init(g.get(), &campaign, index.vfs, f64.c_str()), 3);
    EXPECT_EQ(g->campaign, nullptr);
    ASSERT_EQ(toskavel_campaign_game_init(g.get(), &campaign, index.vfs, f63.c_str()), 0);
    EXPECT_EQ(std::string(g->folder), f63);
    // Init may be repeated on the same record; an empty folder falls back to "SCENARIO" like a
    // null one.
    ASSERT_EQ(toskavel_campaign_game_init(g.get(), &campaign, index.vfs, ""), 0);
    EXPECT_STREQ(g->folder, "SCENARIO");
    const toskavel_game_config config = plain_config();
    EXPECT_EQ(toskavel_campaign_game_start_episode(g.get(), nullptr), 3);
    EXPECT_EQ(toskavel_campaign_game_start_episode(nullptr, &config), 3);
    // Null records are tolerated everywhere.
    toskavel_campaign_game_end_episode(nullptr);
    toskavel_campaign_game_free(nullptr);
    EXPECT_EQ(toskavel_campaign_game_advance(nullptr), 3);
    EXPECT_EQ(toskavel_campaign_game_finished(nullptr), 0);
    EXPECT_EQ(toskavel_campaign_game_current(nullptr), nullptr);
    EXPECT_EQ(toskavel_campaign_game_episode_winner(nullptr), -1);
}

TEST(CampaignGame, FailedStartsLeaveTheRecordIdle) {
    TempDir dir;
    write_scenario(dir, "Good", {1, 2});
    // Per the table below: Missing has no folder and Nomap only a city file (both 1), Broken has a
    // two-byte map the map reader rejects, NoSide has no usable side (3), and only Good starts.
    write_scenario(dir, "NoSide", {0});  // only the record of side 0 is active
    write_file(dir / "SCENARIO/Broken/MAP.DAT", std::string("\x01\x00", 2));
    write_file(dir / "SCENARIO/Nomap/CITY.DAT", std::string("\x00\x00", 2));
    CampaignDat d;
    d.id = "FAIL";
    d.count = 5;
    d.codes = {"Missing", "Nomap", "Broken", "NoSide", "Good"};
    const std::vector<uint8_t> bytes = campaign_dat(d);
    toskavel_campaign campaign;
    ASSERT_EQ(toskavel_campaign_parse(bytes.data(), bytes.size(), &campaign), 0);
    Index index(dir.str());
    Game g;
    // The lowercase folder still finds the SCENARIO directory, so lookups through this index do
    // not depend on case.
    ASSERT_EQ(toskavel_campaign_game_init(g.get(), &campaign, index.vfs, "scenario"), 0);
    const toskavel_game_config config = plain_config();
    // Each failing episode is tried, then passed over by advancing.
    const toskavel_status want[5] = {1, 1, 3, 3, 0};
    for (int ep = 0; ep < 5; ++ep) {
        const toskavel_status st = toskavel_campaign_game_start_episode(g.get(), &config);
        // Episode 2's status comes from the map reader, so only its failure is checked, not its
        // value.
        if (ep == 2) {
            EXPECT_NE(st, 0) << ep;  // the map reader's own refusal
        } else {
            EXPECT_EQ(st, want[ep]) << ep;
        }
        if (st != 0) {
            EXPECT_EQ(g->active, 0u) << ep;
            EXPECT_EQ(g->scenario, nullptr) << ep;
            EXPECT_EQ(toskavel_campaign_game_current(g.get()), nullptr) << ep;
            // A failed start must also leave no map behind in the embedded game.
            EXPECT_EQ(g->game.map, nullptr) << ep;
        }
        // The last episode (Good) is left running, which the final check confirms.
        if (ep < 4) {
            ASSERT_EQ(toskavel_campaign_game_advance(g.get()), 0);
        }
    }
    EXPECT_EQ(g->active, 1u);
}

TEST(CampaignGame, RulesFileVariants) {
    TempDir dir;
    write_scenario(dir, "A", {1, 2});
    // Rules files sit in the data root, one per episode number, with differently cased names;
    // episode 3 has none.
    write_file(dir / "rules0.ini", "");                                                      // empty: read, nothing ok
    write_file(dir / "Rules1.INI", "[HEROES]\nMaxHeroesPerSide = 3\nthis is not a rule\n");  // bad line
    write_file(dir / "RULES2.ini", "[COMBAT]\n");
    CampaignDat d;
    d.id = "R";
    d.count = 4;
    d.codes = {"A", "A", "A", "A"};
    const std::vector<uint8_t> bytes = campaign_dat(d);
    toskavel_campaign campaign;
    ASSERT_EQ(toskavel_campaign_parse(bytes.data(), bytes.size(), &campaign), 0);
    Index index(dir.str());
    Game g;
    ASSERT_EQ(toskavel_campaign_game_init(g.get(), &campaign, index.vfs, nullptr), 0);
    const toskavel_game_config config = plain_config();
    // rules_from_episode is 1 for the empty file and the section-only file, but 0 for Rules1.INI
    // with its bad line and for the episode without a file.
    const uint32_t flag[4] = {1, 0, 1, 0};
    for (int ep = 0; ep < 4; ++ep) {
        ASSERT_EQ(toskavel_campaign_game_start_episode(g.get(), &config), 0) << ep;
        EXPECT_EQ(g->rules_from_episode, flag[ep]) << ep;
        EXPECT_EQ(g->sidecars[1], ep < 3 ? 1u : 0u) << ep;
        // No variant marks any slot ok: the empty and section-only files set nothing, and the bad
        // line leaves even MaxHeroesPerSide = 3 unused.
        EXPECT_EQ(missing_slots(g->rules), static_cast<size_t>(TOSKAVEL_RULES_COUNT)) << ep;
        ASSERT_EQ(toskavel_campaign_game_advance(g.get()), 0);
    }
}

// ------------------------------------------------------------------ TKCP

namespace {

std::vector<uint8_t> save(const toskavel_campaign_game* cg) {
    // The 0xee fill and the written value of 99 are sentinels, so the check only passes if the
    // save reports exactly 19 bytes.
    std::vector<uint8_t> out(toskavel_campaign_game_progress_size(), 0xee);
    size_t written = 99;
    EXPECT_EQ(toskavel_campaign_game_progress_save(cg, out.data(), out.size(), &written), 0);
    EXPECT_EQ(written, 19u);
    return out;
}

toskavel_status load(toskavel_campaign_game* cg, const std::vector<uint8_t>& s) {
    static const uint8_t none = 0;
    // An empty vector's data() may be null; the static byte keeps a real pointer so the length
    // check answers (4) and not the null check (3).
    return toskavel_campaign_game_progress_load(cg, s.empty() ? &none : s.data(), s.size());
}

}  // namespace

TEST(CampaignProgressSection, SavesTheCampaignAndItsEpisode) {
    Index index(sample_data());
    toskavel_campaign campaign;
    ASSERT_EQ(toskavel_campaign_parse(campaign_dat(sample_campaign()).data(), 506, &campaign), 0);
    Game g;
    ASSERT_EQ(toskavel_campaign_game_init(g.get(), &campaign, index.vfs, nullptr), 0);
    ASSERT_EQ(toskavel_campaign_game_advance(g.get()), 0);
    EXPECT_EQ(toskavel_campaign_game_progress_size(), 19u);
    // One advance over the three-episode sample gives id TOSK, count 3, current 1.
    EXPECT_EQ(save(g.get()), tkcp_section("TOSK", 3, 1));

    // Loading puts the progress back and starts nothing.
    Game h;
    ASSERT_EQ(toskavel_campaign_game_init(h.get(), &campaign, index.vfs, nullptr), 0);
    ASSERT_EQ(load(h.get(), tkcp_section("TOSK", 3, 2)), 0);
    EXPECT_EQ(h->progress.current, 2);
    EXPECT_EQ(h->active, 0u);
    // current equal to count is accepted and reads as finished.
    ASSERT_EQ(load(h.get(), tkcp_section("TOSK", 3, 3)), 0);  // current = count: finished
    EXPECT_EQ(toskavel_campaign_game_finished(h.get()), 1);

    // Without a campaign: an all-zero id and the progress words.
    toskavel_campaign_game_free(g.get());
    // Freeing drops the campaign but not the progress: the id saves as all zero while the counts
    // stay 3 and 1.
    EXPECT_EQ(save(g.get()), tkcp_section("", 3, 1));
    std::vector<uint8_t> buf(19, 0xee);
    // A buffer one byte short returns 5, a null buffer or record returns 3, and none of the
    // refused calls touches the buffer.
    EXPECT_EQ(toskavel_campaign_game_progress_save(g.get(), buf.data(), 18, nullptr), 5);
    EXPECT_EQ(toskavel_campaign_game_progress_save(g.get(), nullptr, 19, nullptr), 3);
    EXPECT_EQ(toskavel_campaign_game_progress_save(nullptr, buf.data(), 19, nullptr), 3);
    EXPECT_EQ(buf, std::vector<uint8_t>(19, 0xee));
}

TEST(CampaignProgressSection, AGameWithoutACampaignSavesAndLoads) {
    Game none;  // never given a campaign: progress 0 of 0
    const std::vector<uint8_t> s = save(none.get());
    EXPECT_EQ(s, tkcp_section("", 0, 0));
    Game back;
    // Preset values show that the load really overwrites the progress with 0 of 0.
    back->progress = {4, 4};
    ASSERT_EQ(load(back.get(), s), 0);
    EXPECT_EQ(back->progress.episode_count, 0);
    EXPECT_EQ(back->progress.current, 0);

    // That section does not pass for a campaign's progress.
    Index index(sample_data());
    toskavel_campaign campaign;
    ASSERT_EQ(toskavel_campaign_parse(campaign_dat(sample_campaign()).data(), 506, &campaign), 0);
    Game with;
    ASSERT_EQ(toskavel_campaign_game_init(with.get(), &campaign, index.vfs, nullptr), 0);
    // A record with a campaign refuses a section that carries no campaign.
    EXPECT_EQ(load(with.get(), s), 3);
}

TEST(CampaignProgressSection, ReaderChecks) {
    Index index(sample_data());
    toskavel_campaign campaign;
    ASSERT_EQ(toskavel_campaign_parse(campaign_dat(sample_campaign()).data(), 506, &campaign), 0);
    auto with_byte = [](std::vector<uint8_t> v, size_t at, uint8_t b) {
        v[at] = b;
        return v;
    };
    const std::vector<uint8_t> good = tkcp_section("TOSK", 3, 1);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        toskavel_status with_campaign, without;
    };
    // From the rows: a wrong length gives 4 if short and 3 if long, a later version gives 6 even
    // with a bad count, version 0 loads, id and count are compared only when a campaign is set,
    // and counts above 10 are refused either way.
    const Case cases[] = {
        {"good", good, 0, 0},
        {"20 bytes", longer, 3, 3},
        {"18 bytes", std::vector<uint8_t>(good.begin(), good.end() - 1), 4, 4},
        {"empty", {}, 4, 4},
        {"magic", with_byte(good, 3, 'Q'), 3, 3},
        {"version 2", tkcp_section("TOSK", 3, 1, 2), 6, 6},
        {"version 0", tkcp_section("TOSK", 3, 1, 0), 0, 0},
        {"version 2, bad count", tkcp_section("TOSK", 11, 1, 2), 6, 6},
        {"another id", tkcp_section("TOSX", 3, 1), 3, 0},
        {"id prefix", tkcp_section("TOS", 3, 1), 3, 0},
        {"bytes after the id's NUL", with_byte(good, 12, 'x'), 3, 3},
        {"another count", tkcp_section("TOSK", 4, 1), 3, 0},
        {"count 0", tkcp_section("TOSK", 0, 0), 3, 3},
        {"count 0, no id, current 1", tkcp_section("", 0, 1), 3, 3},
        {"count 11", tkcp_section("TOSK", 11, 1), 3, 3},
        {"count 10", tkcp_section("TOSK", 10, 10), 3, 0},
        {"current above count", tkcp_section("TOSK", 3, 4), 3, 3},
        {"nine-character id", tkcp_section("ABCDEFGHI", 3, 0), 3, 0},
    };
    for (const Case& c : cases) {
        Game with, without;
        ASSERT_EQ(toskavel_campaign_game_init(with.get(), &campaign, index.vfs, nullptr), 0);
        // Preset progress makes it visible that a refused load leaves the record unchanged.
        with->progress.current = 2;
        without->progress = {7, 5};
        EXPECT_EQ(load(with.get(), c.bytes), c.with_campaign) << c.what;
        EXPECT_EQ(load(without.get(), c.bytes), c.without) << c.what;
        if (c.with_campaign != 0) {
            EXPECT_EQ(with->progress.current, 2) << c.what;
        }
        if (c.without != 0) {
            EXPECT_EQ(without->progress.episode_count, 7) << c.what;
            EXPECT_EQ(without->progress.current, 5) << c.what;
        }
    }
    Game g;
    EXPECT_EQ(toskavel_campaign_game_progress_load(nullptr, good.data(), good.size()), 3);
    // A null data pointer is refused with 3 even when the length is right.
    EXPECT_EQ(toskavel_campaign_game_progress_load(g.get(), nullptr, 19), 3);
}

TEST(CampaignProgressSection, WriterRefusesWhatTheReaderWouldRefuse) {
    toskavel_campaign campaign;
    ASSERT_EQ(toskavel_campaign_parse(campaign_dat(sample_campaign()).data(), 506, &campaign), 0);
    struct Case {
        const char* what;
        bool has_campaign;
        toskavel_campaign_progress progress;
        toskavel_status want;
    };
    const Case cases[] = {
        {"count 11", false, {11, 0}, 3},
        {"current above count", false, {3, 4}, 3},
        {"campaign with count 0", true, {0, 0}, 3},
        {"finished", true, {3, 3}, 0},
    };
    for (const Case& c : cases) {
        Game g;
        // The campaign pointer is set by hand here, without init, to combine it freely with any
        // progress.
        g->campaign = c.has_campaign ? &campaign : nullptr;
        g->progress = c.progress;
        std::vector<uint8_t> buf(19, 0xee);
        size_t written = 7;
        EXPECT_EQ(toskavel_campaign_game_progress_save(g.get(), buf.data(), buf.size(), &written), c.want) << c.what;
        if (c.want != 0) {
            EXPECT_EQ(buf, std::vector<uint8_t>(19, 0xee)) << c.what;
            // On refusal the writer reports 0 bytes written and leaves the buffer untouched.
            EXPECT_EQ(written, 0u) << c.what;
        }
    }
}
