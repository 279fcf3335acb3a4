// Writes the fuzz seeds that only the library's writers can make (save
// files) into the corpus folder named by TOSKAVEL_FUZZ_CORPUS: the
// save-file container seeds into savegame/, the whole-session saves into
// session_load/. Run by scripts/fuzz_seeds.sh; the same sources always give
// the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "lib/game/campaign_game.h"
#include "lib/mechanics/hero.h"
#include "lib/mechanics/quest.h"
#include "lib/session/savegame.h"
#include "lib/session/session.h"
#include "tests/support/files.h"
#include "tests/support/savegame_fixture.h"
#include "tests/support/session_fixture.h"

namespace {

// The folder for one fuzz target's seeds, made when missing.
std::filesystem::path corpus(const char* target) {
    const char* root = std::getenv("TOSKAVEL_FUZZ_CORPUS");
    if (!root || !*root) {
        ADD_FAILURE() << "TOSKAVEL_FUZZ_CORPUS names no folder";
        return {};
    }
    std::filesystem::path dir = std::filesystem::path(root) / target;
    std::filesystem::create_directories(dir);
    return dir;
}

// The save-file container reader's seeds (its target loads over a 24 x 16
// map, the fixture's).
class SaveGameSeeds : public toskavel_test::SaveGameFixture {};

TEST_F(SaveGameSeeds, Write) {
    const std::filesystem::path dir = corpus("savegame");
    ASSERT_FALSE(dir.empty());
    toskavel_hero hero;
    toskavel_hero_init(&hero, "Aldric");
    hero.level = 2;
    toskavel_quest_side quest;
    toskavel_quest_side_init(&quest);
    quest.quests[0] = toskavel_quest{1, 1, 2, 0, 3, 1};
    toskavel_ruin_searched ruins;
    toskavel_ruin_search_init(&ruins);
    ruins.bits[0] = 0x5u;
    const uint32_t begun = 1, given = 1;
    auto all = view_;
    all.ruins = &ruins;
    all.turn_begun = &begun;
    all.start_stacks = &given;
    all.compact_heroes = &hero;
    all.compact_count = 1;
    all.quests = &quest;
    all.quest_count = 1;
    all.scenario = "Vale";
    toskavel_save_records records{1, "Default.rul"};
    records.digested = 1;
    for (uint32_t i = 0; i < sizeof records.digests; ++i) records.digests[i / 32][i % 32] = static_cast<uint8_t>(i);
    all.records = &records;
    toskavel_savegame_view game_only{};
    game_only.game = &game_.g;
    auto second_name = view_;
    second_name.scenario = "Vale";
    second_name.scenario_alias = "ValeMod";
    const std::pair<const char*, toskavel_savegame_view> seeds[] = {{"four_sections", view_},
                                                                    {"all_sections", all},
                                                                    {"game_only", game_only},
                                                                    {"second_scenario_name", second_name}};
    for (const auto& [name, v] : seeds) toskavel_test::write_file(dir / name, save(v));
}

// Whole-session saves of the sample scenario: plain, with seats after a
// turn, with a campaign bound, with searched ruins, with the scenario's
// name and with the records the game is played with.
class SessionSeeds : public toskavel_test::SampleSession {
  protected:
    std::vector<uint8_t> save() {
        std::vector<uint8_t> out(toskavel_session_save_size(s_.get()));
        uint64_t written = 0;
        EXPECT_EQ(toskavel_session_save(s_.get(), out.data(), out.size(), &written), TOSKAVEL_OK);
        EXPECT_EQ(written, out.size());
        return out;
    }
};

TEST_F(SessionSeeds, Write) {
    const std::filesystem::path dir = corpus("session_load");
    ASSERT_FALSE(dir.empty());
    constexpr uint32_t H = TOSKAVEL_SEAT_HUMAN, A = TOSKAVEL_SEAT_AI, U = TOSKAVEL_SEAT_UNUSED;
    toskavel_seats& seats = keep(toskavel_test::seats_of({U, H, A, H, A}));
    const auto plain = save();
    toskavel_session_attach_seats(s_.get(), &seats);
    toskavel_test::place_stack(game(), 1, 6, 6, 3);
    toskavel_session_end_turn(s_.get());
    const auto with_seats = save();
    auto cg = std::make_unique<toskavel_campaign_game>();
    toskavel_session_attach_campaign(s_.get(), cg.get());
    const auto with_campaign = save();
    toskavel_session_attach_campaign(s_.get(), nullptr);
    toskavel_ruin_searched ruins;
    toskavel_ruin_search_init(&ruins);
    ruins.bits[0] = 0x2u;
    toskavel_session_attach_ruins(s_.get(), &ruins);
    const auto with_ruins = save();
    toskavel_session_attach_ruins(s_.get(), nullptr);
    EXPECT_EQ(toskavel_session_name_scenario(s_.get(), "Vale"), TOSKAVEL_OK);
    const auto with_scenario = save();
    toskavel_save_records records{1, "Default.rul"};
    records.digested = 1;
    for (uint32_t i = 0; i < sizeof records.digests; ++i)
        records.digests[i / 32][i % 32] = static_cast<uint8_t>(255 - i);
    EXPECT_EQ(toskavel_session_note_records(s_.get(), &records), TOSKAVEL_OK);
    const auto with_records = save();
    toskavel_test::write_file(dir / "plain", plain);
    toskavel_test::write_file(dir / "with_scenario", with_scenario);
    toskavel_test::write_file(dir / "with_records", with_records);
    toskavel_test::write_file(dir / "with_ruins", with_ruins);
    toskavel_test::write_file(dir / "with_seats", with_seats);
    toskavel_test::write_file(dir / "with_campaign", with_campaign);
}

}  // namespace
