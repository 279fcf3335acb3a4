// The game state and its turn loop: start, turn start (income, upkeep,
// sites, production, refresh, fog), turn end (deaths, winner, next side),
// conquests, strong neutrals and unit specs.
#include "lib/game/game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "lib/mechanics/hero.h"
#include "tests/support/game_fixture.h"

using namespace toskavel_test;

namespace {

// Exercises the game's C API on small scenarios built by the test fixture. Most tests fill a
// toskavel_game_config, initialise a Game wrapper with toskavel_game_init, then drive begin_turn,
// end_turn, advance, capture or production calls and inspect the side, city, stack and fog records
// that follow. Init must succeed before any turn call is meaningful. The constants are switch ids
// handed to only(), which builds the codepatch set that upkeep, site income, city production and
// neutral garrisons consult. An all-off set and a null set are expected to behave alike.
constexpr uint32_t FIX_NEUTRALS = 11;
constexpr uint32_t FIX_CITY = 12;
constexpr uint32_t FIX_UPKEEP = 13;
constexpr uint32_t FIX_SITES = 17;

// A switch set with exactly the given fixes on.
toskavel_codepatch only(std::initializer_list<uint32_t> fixes) {
    // Zero-initialised, so every group word starts off and only the listed fixes' groups are
    // switched on.
    toskavel_codepatch set{};
    // Word 0 is set in every set this helper builds, including only({}); the tests expect such an
    // "off" set to give the same results as passing no set at all.
    set.words[0] = 1;
    // Group words start at index 1, after word 0. Ids that map to the same group share one word.
    for (uint32_t f : fixes) set.words[1 + toskavel_codepatch_fix_group(f)] = 1;
    return set;
}

ScnCity city(const std::string& name, uint16_t x, uint16_t y, uint8_t owner, uint8_t level, uint8_t income,
             std::vector<std::string> tags = {}) {
    // Defence is fixed at 10 for every test city. The tags list the city's production slots:
    // select_production's slot argument indexes into it.
    ScnCity c;
    c.name = name;
    c.x = x;
    c.y = y;
    c.owner = owner;
    c.level = level;
    c.income = income;
    c.defence = 10;
    c.tags = std::move(tags);
    return c;
}

// Fixed unit spec for every tag: the cost is read from the context.
void spec_cost_from_ctx(const char* /*tag*/, toskavel_unit_spec* out, void* context) {
    // The context must point at a uint32_t that outlives the game, because the callback rereads it
    // on each call; the value is narrowed to 16 bits.
    out->gold_cost = static_cast<uint16_t>(*static_cast<const uint32_t*>(context));
    out->build_turns = 1;
    out->moves_per_turn = 3;
    out->move_class = 0;
}

}  // namespace

TEST(GameInit, StartsWithLowestActiveSideAndNoIncomeYet) {
    // The mask turns on sides 3 and 5 only, so init must pick side 3 as the first current side
    // rather than side 0.
    OpenScenario scn(
        small_scenario(12, 10, {city("A", 1, 1, 3, 1, 20), city("B", 8, 6, 5, 1, 20)}, (1u << 3) | (1u << 5)));
    ASSERT_EQ(scn.status(), TOSKAVEL_OK);
    toskavel_game_config cfg{};
    cfg.start_gold = 100;
    cfg.start_mana = 7;
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    // Eight side records exist whatever the mask says; inactive ones stay dead with no gold or
    // mana.
    EXPECT_EQ(game.g.side_count, 8);
    EXPECT_EQ(game.g.turn, 1);
    EXPECT_EQ(game.g.current_side, 3);
    // The config leaves fog_radius at 0, and the game ends up with radius 2.
    EXPECT_EQ(game.g.fog_radius, 2u);
    for (int s = 0; s < 8; ++s) {
        const bool live = s == 3 || s == 5;
        EXPECT_EQ(game.g.sides[s].alive, live ? 1u : 0u) << s;
        EXPECT_EQ(game.g.sides[s].gold, live ? 100 : 0) << s;
        EXPECT_EQ(game.g.sides[s].mana, live ? 7 : 0) << s;
    }
    EXPECT_EQ(game.g.cities.count, 2);
    // Two live sides, so no winner yet.
    EXPECT_EQ(toskavel_game_winner(&game.g), -1);
}

TEST(GameInit, Refusals) {
    // Mask 0 activates no side, and mask 1u sets only bit 0, which init also refuses.
    OpenScenario none(small_scenario(8, 8, {city("A", 1, 1, 1, 1, 5)}, 0));
    OpenScenario only_record_zero(small_scenario(8, 8, {city("A", 1, 1, 1, 1, 5)}, 1u));
    auto no_cities_files = small_scenario(8, 8, {}, 2u);
    // Dropping the second fixture file removes the city data, which init needs.
    no_cities_files.erase(no_cities_files.begin() + 1);
    OpenScenario no_cities(no_cities_files);
    toskavel_game_config cfg{};
    struct Case {
        const char* what;
        const toskavel_scenario* scenario;
    } cases[] = {{"no active side", none.get()},
                 {"record 0 is not a side", only_record_zero.get()},
                 {"no CITY.DAT", no_cities.get()},
                 {"no scenario", nullptr}};
    for (const auto& c : cases) {
        Game game;
        // Every refusal returns INVALID and leaves the fog planes null, so a refused game holds
        // nothing to release.
        EXPECT_EQ(toskavel_game_init(&game.g, c.scenario, &cfg), TOSKAVEL_INVALID) << c.what;
        EXPECT_EQ(game.g.fog.planes, nullptr) << c.what;
    }
    Game game;
    // A null config or a null game record is refused the same way.
    EXPECT_EQ(toskavel_game_init(&game.g, none.get(), nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_game_init(nullptr, none.get(), &cfg), TOSKAVEL_INVALID);
}

TEST(GameInit, CityOwnerBeyondTheSidesStartsNeutral) {
    // Owners 9 and 255 lie past the eight sides, and init turns both into owner 0. Mask 4u makes
    // side 2 the only live side.
    OpenScenario scn(
        small_scenario(8, 8, {city("A", 1, 1, 9, 1, 5), city("B", 4, 4, 2, 1, 5), city("C", 6, 6, 255, 1, 5)}, 4u));
    toskavel_game_config cfg{};
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    EXPECT_EQ(game.g.cities.cities[0].owner, 0u);
    EXPECT_EQ(game.g.cities.cities[1].owner, 2u);
    EXPECT_EQ(game.g.cities.cities[2].owner, 0u);
    // And the game saves and loads again.
    std::vector<uint8_t> blob(toskavel_game_save_size(&game.g));
    // The save buffer is sized by save_size, and the normalised owners must reload without error
    // against the same map.
    ASSERT_EQ(toskavel_game_save(&game.g, blob.data(), blob.size(), nullptr), TOSKAVEL_OK);
    Game loaded;
    EXPECT_EQ(toskavel_game_load(&loaded.g, blob.data(), blob.size(), scn.map(), &cfg), TOSKAVEL_OK);
}

TEST(GameTurnEnd, NextLiveSideAndTurnCount) {
    OpenScenario scn(small_scenario(10, 10,
                                    {city("A", 1, 1, 2, 1, 5), city("B", 3, 3, 5, 1, 5), city("C", 6, 6, 7, 1, 5)},
                                    (1u << 2) | (1u << 5) | (1u << 7)));
    toskavel_game_config cfg{};
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    struct Step {
        int32_t from;
        int32_t to;
        int32_t turn_gain;
    } steps[] = {{7, 2, 1}, {2, 5, 0}, {5, 7, 0}};
    for (const auto& s : steps) {
        game.g.current_side = s.from;
        const int32_t turn = game.g.turn;
        // end_turn returns -1 while no side has won.
        EXPECT_EQ(toskavel_game_end_turn(&game.g), -1);
        EXPECT_EQ(game.g.current_side, s.to) << s.from;
        EXPECT_EQ(game.g.turn, turn + s.turn_gain) << s.from;
    }
}

TEST(GameTurnEnd, SideWithoutCityOrStackDiesAndTheSurvivorWins) {
    OpenScenario scn(
        small_scenario(10, 10, {city("A", 1, 1, 1, 1, 5), city("B", 6, 6, 4, 1, 5)}, (1u << 1) | (1u << 4)));
    toskavel_game_config cfg{};
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    EXPECT_EQ(game.g.current_side, 1);
    // Side 1 loses its only city during its own turn; it dies at the turn end.
    ASSERT_EQ(toskavel_game_capture_city(&game.g, 0, 4), TOSKAVEL_OK);
    const int32_t turn = game.g.turn;
    EXPECT_EQ(toskavel_game_end_turn(&game.g), 4);
    EXPECT_EQ(game.g.sides[1].alive, 0u);
    EXPECT_EQ(game.g.current_side, 4);
    EXPECT_EQ(game.g.turn, turn);
    // A stack keeps a side alive even without cities.
    Game other;
    ASSERT_EQ(toskavel_game_init(&other.g, scn.get(), &cfg), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_game_capture_city(&other.g, 0, 4), TOSKAVEL_OK);
    // A side-1 stack spawned after the capture is enough to keep side 1 alive, so end_turn reports
    // no winner.
    ASSERT_GE(toskavel_stack_spawn(&other.g.stacks, 1, 2, 2, 0), 0);
    EXPECT_EQ(toskavel_game_end_turn(&other.g), -1);
    EXPECT_EQ(other.g.sides[1].alive, 1u);
    EXPECT_EQ(other.g.current_side, 4);
}

TEST(GameTurnEnd, AllDeadLeavesNoCurrentSide) {
    // The only city is neutral, so neither live side owns a city or stack and both die at the
    // first end_turn.
    OpenScenario scn(small_scenario(10, 10, {city("A", 1, 1, 0, 1, 5)}, (1u << 1) | (1u << 2)));
    toskavel_game_config cfg{};
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_game_end_turn(&game.g), -1);
    // With no live side, current_side becomes -1. begin_turn and advance then do nothing: gold
    // stays put and advance returns -1.
    EXPECT_EQ(game.g.current_side, -1);
    const int32_t gold = game.g.sides[1].gold;
    toskavel_game_begin_turn(&game.g);  // nothing happens
    EXPECT_EQ(game.g.sides[1].gold, gold);
    EXPECT_EQ(toskavel_game_advance(&game.g), -1);
}

TEST(GameUpkeep, ScaledByCitiesWithTheFix) {
    // The expected values fit upkeep + cities × upkeep / 16 with integer division. For example, 10
    // with 5 cities gives 10 + 50 / 16 = 13, 16 with 1 city gives 17, and 15 with 1 city gives 15.
    // With the switch off or no set at all, upkeep is returned as is. A negative city count adds
    // nothing, and the largest value stays at 0xffffffff instead of wrapping.
    const toskavel_codepatch on = only({FIX_UPKEEP});
    const toskavel_codepatch off = only({});
    struct Case {
        uint32_t upkeep;
        int32_t cities;
        const toskavel_codepatch* set;
        uint32_t expect;
    } cases[] = {
        {10, 5, &on, 13}, {10, 5, &off, 10}, {10, 5, nullptr, 10}, {0, 5, &on, 0},
        {16, 1, &on, 17}, {15, 1, &on, 15},  {10, -3, &on, 10},    {0xffffffffu, 256, &on, 0xffffffffu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toskavel_game_upkeep_scaled(c.upkeep, c.cities, c.set), c.expect) << c.upkeep << " " << c.cities;
    // Neutrals pay a flat upkeep of 1.
    EXPECT_EQ(toskavel_upkeep_neutral(), 1u);
}

TEST(GameSites, IncomeByKind) {
    const toskavel_codepatch on = only({FIX_SITES});
    const toskavel_codepatch off = only({});
    // With the switch on, site kinds 0 to 3 pay 10, 20, 30 and 50. Without it, each of those kinds
    // pays 2. Kind 4 and above pays nothing either way.
    const uint32_t with_fix[5] = {10, 20, 30, 50, 0};
    for (uint32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(toskavel_site_income(k, &on), with_fix[k]) << k;
        EXPECT_EQ(toskavel_site_income(k, &off), k > 3 ? 0u : 2u) << k;
        EXPECT_EQ(toskavel_site_income(k, nullptr), k > 3 ? 0u : 2u) << k;
    }
    // The stables move bonus follows the same switch: 4 with it on, 2 with it off or with no set.
    EXPECT_EQ(toskavel_stables_move_bonus(&on), 4u);
    EXPECT_EQ(toskavel_stables_move_bonus(&off), 2u);
    EXPECT_EQ(toskavel_stables_move_bonus(nullptr), 2u);
}

TEST(GameBeginTurn, IncomeUpkeepSitesAndFog) {
    OpenScenario scn(small_scenario(16, 16,
                                    {city("A", 2, 2, 1, 2, 20), city("B", 10, 10, 1, 1, 7), city("C", 14, 2, 2, 1, 9)},
                                    (1u << 1) | (1u << 2)));
    const toskavel_codepatch set = only({FIX_UPKEEP, FIX_SITES});
    // Read as owner then kind, these sites give side 1 a kind-3 site (50) and a kind-1 site (20).
    // Side 2's site is not paid in this turn start.
    const toskavel_game_site sites[3] = {{1, 3}, {2, 0}, {1, 1}};
    toskavel_game_config cfg{};
    cfg.start_gold = 100;
    cfg.switches = &set;
    cfg.sites = sites;
    cfg.site_count = 3;
    cfg.fog_radius = 1;
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    // 16 units of side 1 on an open tile: upkeep 16 + 2 x 16 / 16 = 18.
    for (int i = 0; i < 2; ++i) {
        const int32_t s = toskavel_stack_spawn(&game.g.stacks, 1, 6, 6, 0);
        ASSERT_GE(s, 0);
        for (int u = 0; u < 8; ++u)
            ASSERT_EQ(
                toskavel_stack_add_unit(toskavel_stack_at(&game.g.stacks, static_cast<uint32_t>(s)), {0, 4, 0, 0}),
                TOSKAVEL_OK);
    }
    // Only the current side, side 1, is processed: income from cities A and B, upkeep scaled by
    // its two cities, its sites, its unit refresh and its fog.
    toskavel_game_begin_turn(&game.g);
    // 100 + 20 + 7 - 18 + 50 + 20.
    EXPECT_EQ(game.g.sides[1].gold, 179);
    // Side 2 keeps its starting gold, because city C's income of 9 and its site wait for side 2's
    // own turn start.
    EXPECT_EQ(game.g.sides[2].gold, 100);
    // The refresh restores move_left to the unit's allowance of 4.
    EXPECT_EQ(toskavel_stack_at(&game.g.stacks, 0)->units[0].move_left, 4);
    // Fog radius 1 around each city and the stacks.
    EXPECT_EQ(toskavel_fog_visible(&game.g.fog, 1, 3, 3), 1);
    EXPECT_EQ(toskavel_fog_visible(&game.g.fog, 1, 4, 4), 0);
    EXPECT_EQ(toskavel_fog_visible(&game.g.fog, 1, 7, 7), 1);
    EXPECT_EQ(toskavel_fog_visible(&game.g.fog, 1, 11, 11), 1);
    EXPECT_EQ(toskavel_fog_visible(&game.g.fog, 1, 14, 2), 0);
    EXPECT_EQ(toskavel_fog_explored(&game.g.fog, 2, 14, 2), 0);
}

TEST(GameBeginTurn, GoldSaturatesInsteadOfWrapping) {
    OpenScenario scn(small_scenario(8, 8, {city("A", 2, 2, 1, 1, 200)}, 1u << 1));
    toskavel_game_config cfg{};
    // Starting gold 0x7ffffff0 plus income 200 would pass INT32_MAX, so the sum is clamped there.
    cfg.start_gold = 0x7ffffff0u;
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    toskavel_game_begin_turn(&game.g);
    EXPECT_EQ(game.g.sides[1].gold, INT32_MAX);
    // Upkeep may push gold below 0, but never past the bottom of the range.
    game.g.sides[1].gold = INT32_MIN + 3;
    // With income zeroed, the eight units' upkeep is the only change, and it is held at INT32_MIN.
    game.g.cities.cities[0].income = 0;
    const int32_t s = toskavel_stack_spawn(&game.g.stacks, 1, 5, 5, 0);
    for (int u = 0; u < 8; ++u)
        toskavel_stack_add_unit(toskavel_stack_at(&game.g.stacks, static_cast<uint32_t>(s)), {0, 1, 0, 0});
    toskavel_game_begin_turn(&game.g);
    EXPECT_EQ(game.g.sides[1].gold, INT32_MIN);
}

TEST(GameProduction, WaitsForGoldThenMakesTheUnit) {
    // Income is 0, so gold changes only through production payments.
    OpenScenario scn(small_scenario(8, 8, {city("A", 2, 2, 1, 1, 0, {"knight"})}, 1u << 1));
    uint32_t cost = 150;
    toskavel_game_config cfg{};
    cfg.start_gold = 100;
    cfg.unit_spec = spec_cost_from_ctx;
    cfg.unit_spec_ctx = &cost;
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    // Selecting slot 0, the knight tag, sets turns_left to the callback's build_turns of 1. City 1
    // and slot 1 do not exist and are refused.
    ASSERT_EQ(toskavel_game_select_production(&game.g, 0, 0), TOSKAVEL_OK);
    EXPECT_EQ(game.g.cities.cities[0].turns_left, 1);
    EXPECT_EQ(toskavel_game_select_production(&game.g, 1, 0), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_game_select_production(&game.g, 0, 1), TOSKAVEL_INVALID);
    // Two turns short of gold: nothing made, nothing paid.
    for (int t = 0; t < 2; ++t) {
        toskavel_game_begin_turn(&game.g);
        EXPECT_EQ(toskavel_game_side_stack_count(&game.g, 1), 0);
        EXPECT_EQ(game.g.sides[1].gold, 100);
        EXPECT_EQ(game.g.cities.cities[0].turns_left, 0);
    }
    // The cost drops: the unit is made at the next turn start.
    cost = 60;
    toskavel_game_begin_turn(&game.g);
    EXPECT_EQ(toskavel_game_side_stack_count(&game.g, 1), 1);
    EXPECT_EQ(game.g.sides[1].gold, 40);
    const toskavel_stack* s = toskavel_stack_at_const(&game.g.stacks, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->unit_count, 1);
    EXPECT_EQ(s->units[0].move_per_turn, 3);
    EXPECT_EQ(s->units[0].kind, 0);  // a callback's slot is the kind
    EXPECT_EQ(game.g.cities.cities[0].turns_left, 1);
}

TEST(GameProduction, ArmyTableGivesKindCostAndLevelBonus) {
    OpenScenario scn(small_scenario(8, 8, {city("A", 2, 2, 1, 3, 0, {"archer", "griffin"})}, 1u << 1));
    const auto arms = sample_arms();
    // The city is level 3 and has the city switch on. Slot 1 is the griffin tag, so production
    // uses that army row's build time and cost instead of any callback.
    const toskavel_codepatch set = only({FIX_CITY});
    toskavel_game_config cfg{};
    cfg.start_gold = 1000;
    cfg.arms = arms.data();
    cfg.arm_count = arms.size();
    cfg.switches = &set;
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_game_select_production(&game.g, 0, 1), TOSKAVEL_OK);
    EXPECT_EQ(game.g.cities.cities[0].turns_left, 4);  // griffin's build turns
    // Three turn starts leave one build turn, so no stack yet; the fourth turn start completes the
    // unit and charges 220.
    for (int t = 0; t < 3; ++t) toskavel_game_begin_turn(&game.g);
    EXPECT_EQ(toskavel_game_side_stack_count(&game.g, 1), 0);
    toskavel_game_begin_turn(&game.g);
    const toskavel_stack* s = toskavel_stack_at_const(&game.g.stacks, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->units[0].kind, 2);                // griffin is army 2
    EXPECT_EQ(s->units[0].move_per_turn, 16 + 4);  // level-3 bonus moves
    EXPECT_EQ(s->units[0].flag, 1);
    EXPECT_EQ(game.g.sides[1].gold, 1000 - 220);
}

TEST(GameUnitSpec, Sources) {
    OpenScenario scn(small_scenario(8, 8, {city("A", 2, 2, 1, 1, 0)}, 1u << 1));
    const auto arms = sample_arms();
    toskavel_game_config cfg{};
    Game plain;
    // With neither an army table nor a callback, the knight falls back to a default spec costing
    // 10 and taking 2 turns. A null game gets the same default, and a null output is ignored.
    ASSERT_EQ(toskavel_game_init(&plain.g, scn.get(), &cfg), TOSKAVEL_OK);
    toskavel_unit_spec spec{};
    toskavel_game_unit_spec(&plain.g, "knight", 0, &spec);
    EXPECT_EQ(spec.gold_cost, 10);
    EXPECT_EQ(spec.build_turns, 2);
    toskavel_game_unit_spec(nullptr, "knight", 0, &spec);
    EXPECT_EQ(spec.gold_cost, 10);
    toskavel_game_unit_spec(&plain.g, "knight", 0, nullptr);

    cfg.arms = arms.data();
    cfg.arm_count = arms.size();
    Game armed;
    ASSERT_EQ(toskavel_game_init(&armed.g, scn.get(), &cfg), TOSKAVEL_OK);
    struct Case {
        const char* tag;
        int32_t slot;
        uint16_t cost;
    } cases[] = {{"KNIGHT", 2, 150},  {"Archers", 0, 80}, {"unknown", 2, 220},
                 {"unknown", 9, 150}, {"", 1, 80},        {nullptr, -1, 150}};
    for (const auto& c : cases) {
        toskavel_game_unit_spec(&armed.g, c.tag, c.slot, &spec);
        EXPECT_EQ(spec.gold_cost, c.cost) << (c.tag ? c.tag : "null") << " " << c.slot;
    }

    // A callback takes precedence over the army table. A build_turns of 0 from it is raised to 1.
    cfg.unit_spec = [](const char*, toskavel_unit_spec* out, void*) {
        out->gold_cost = 5;
        out->build_turns = 0;
    };
    Game called;
    ASSERT_EQ(toskavel_game_init(&called.g, scn.get(), &cfg), TOSKAVEL_OK);
    toskavel_game_unit_spec(&called.g, "x", 0, &spec);
    EXPECT_EQ(spec.gold_cost, 5);
    EXPECT_EQ(spec.build_turns, 1);
}

TEST(GameConquest, RingKeepsTheLastEight) {
    std::vector<ScnCity> cities;
    for (uint16_t i = 0; i < 9; ++i)
        cities.push_back(city("C" + std::to_string(i), i, 0, 2, static_cast<uint8_t>(i % 4), 1));
    OpenScenario scn(small_scenario(10, 4, cities, (1u << 1) | (1u << 2)));
    toskavel_game_config cfg{};
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    toskavel_conquest last{};
    EXPECT_EQ(toskavel_game_last_conquest(&game.g, &last), 0);
    // Nine captures go into a ring that holds eight entries. conquest_count still counts all nine,
    // and the entry with sequence 1 is overwritten.
    for (uint32_t i = 0; i < 9; ++i) ASSERT_EQ(toskavel_game_capture_city(&game.g, i, 1), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_game_last_conquest(&game.g, &last), 1);
    EXPECT_EQ(last.sequence, 9u);
    EXPECT_EQ(last.city, 8u);
    EXPECT_EQ(last.previous_owner, 2u);
    EXPECT_EQ(last.new_owner, 1u);
    EXPECT_EQ(last.level, 0);
    EXPECT_EQ(last.turn, 1);
    EXPECT_EQ(last.current_side, 1);
    EXPECT_EQ(game.g.conquest_count, 9);
    // The oldest entry still held is the second capture.
    uint32_t lowest = 100;
    for (const auto& c : game.g.conquests) lowest = std::min(lowest, c.sequence);
    EXPECT_EQ(lowest, 2u);
    EXPECT_EQ(game.g.cities.cities[3].owner, 1u);
    EXPECT_EQ(toskavel_game_side_city_count(&game.g, 1), 9);

    // City 9, city 0xffffffff, side 8 and a null game are all refused, and a refused capture
    // records no conquest.
    EXPECT_EQ(toskavel_game_capture_city(&game.g, 9, 1), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_game_capture_city(&game.g, 0xffffffffu, 1), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_game_capture_city(&game.g, 0, 8), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_game_capture_city(nullptr, 0, 1), TOSKAVEL_INVALID);
    EXPECT_EQ(game.g.conquest_count, 9);
}

TEST(GameStrongNeutrals, GarrisonBySetting) {
    // One level-3 neutral city making archers, given strength 2 here.
    auto arms = sample_arms();
    arms[1].stats[1] = 2;
    OpenScenario scn(small_scenario(8, 8, {city("N", 3, 3, 0, 3, 5, {"archer"}), city("P", 6, 6, 1, 1, 5)}, 1u << 1));
    const toskavel_codepatch off = only({});
    const toskavel_codepatch on = only({FIX_NEUTRALS});
    struct Case {
        uint32_t level;
        const toskavel_codepatch* set;
        int32_t units;
    } cases[] = {{0, &on, 0}, {1, &off, 3}, {1, &on, 5}};
    for (const auto& c : cases) {
        toskavel_game_config cfg{};
        cfg.arms = arms.data();
        cfg.arm_count = arms.size();
        cfg.switches = c.set;
        cfg.strong_neutrals = c.level;
        Game game;
        ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
        int32_t units = 0;
        for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
            const toskavel_stack* s = toskavel_stack_at_const(&game.g.stacks, i);
            if (!s) continue;
            EXPECT_EQ(s->owner, 0u);
            EXPECT_EQ(s->x, 3);
            for (int32_t u = 0; u < s->unit_count; ++u) EXPECT_EQ(s->units[u].kind, 1);
            units += s->unit_count;
        }
        EXPECT_EQ(units, c.units) << c.level;
        // Filling again on the level-0 game adds nothing, and a null game also returns 0.
        EXPECT_EQ(toskavel_game_fill_strong_neutrals(c.level ? nullptr : &game.g), 0);
    }
}

TEST(GameFree, ClearsTheRecord) {
    OpenScenario scn(small_scenario(8, 8, {city("A", 2, 2, 1, 1, 0)}, 1u << 1));
    toskavel_game_config cfg{};
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    // Freeing releases the fog planes and zeroes side_count, so no winner can be reported
    // afterwards.
    toskavel_game_free(&game.g);
    EXPECT_EQ(game.g.fog.planes, nullptr);
    EXPECT_EQ(game.g.side_count, 0);
    EXPECT_EQ(toskavel_game_winner(&game.g), -1);
    // Every entry point accepts a null game: it does nothing or returns -1 or 0.
    toskavel_game_free(nullptr);
    toskavel_game_begin_turn(nullptr);
    EXPECT_EQ(toskavel_game_end_turn(nullptr), -1);
    EXPECT_EQ(toskavel_game_side_city_count(nullptr, 1), 0);
}

TEST(GameBeginTurn, HeroGoldFromKindElevenEffects) {
    OpenScenario scn(small_scenario(8, 8, {city("A", 2, 2, 1, 1, 0), city("B", 5, 5, 2, 1, 0)}, (1u << 1) | (1u << 2)));
    // Three heroes: a gold skill of 30 for side 1, one of 40 for side 2, and
    // an unbound hero of side 1 that brings nothing.
    toskavel_hero heroes[3];
    const char* names[3] = {"Ama", "Bors", "Cael"};
    for (int i = 0; i < 3; ++i) toskavel_hero_init(&heroes[i], names[i]);
    for (int i = 0; i < 2; ++i) {
        heroes[i].bound = 1;
        heroes[i].level = 1;
        heroes[i].skills[0].kind = 11;
        heroes[i].skills[0].a = static_cast<uint16_t>(30 + 10 * i);
        heroes[i].learned[0] = 1;
        heroes[i].learned_count = 1;
        heroes[i].skills[1].kind = 1;  // another active effect, not gold
        heroes[i].skills[1].a = 5;
        heroes[i].learned[1] = 1;
    }
    const uint32_t owners[3] = {1, 2, 1};
    toskavel_game_config cfg{};
    cfg.heroes = heroes;
    cfg.hero_count = 3;
    cfg.hero_owners = owners;
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    // Only kind-11 effects of bound heroes add gold, so side 1 gets 30. The kind-1 skill and the
    // unbound third hero add nothing.
    toskavel_game_begin_turn(&game.g);
    EXPECT_EQ(game.g.sides[1].gold, 30);
    // advance ends side 1's turn and starts side 2's, returning -1 because nobody has won. Side
    // 2's gold then shows its own hero's 40.
    EXPECT_EQ(toskavel_game_advance(&game.g), -1);
    EXPECT_EQ(game.g.sides[2].gold, 40);
    // Without an owner array every hero serves side 1.
    cfg.hero_owners = nullptr;
    Game all_first;
    ASSERT_EQ(toskavel_game_init(&all_first.g, scn.get(), &cfg), TOSKAVEL_OK);
    toskavel_game_begin_turn(&all_first.g);
    // Both bound heroes now count for side 1 (30 + 40); the unbound hero still adds nothing.
    EXPECT_EQ(all_first.g.sides[1].gold, 70);
}
