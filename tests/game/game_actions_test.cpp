// Game actions: attacks and captures, combat units, reward allies, sage
// reveals, spells and the quest wrappers; and a long headless game.
#include "lib/game/game_actions.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/game_fixture.h"
#include "tests/support/hero_fixture.h"
#include "tests/support/spell_fixtures.h"

using namespace toskavel_test;

namespace {

// Builds a level-1 city with income 10 and the single slot tag "archer" at the given tile and
// owner. The fixture lists owner 1 at (1, 1), owner 2 at (6, 6) and neutral at (9, 9), and the
// tests read them back as cities[0], cities[1] and cities[2] in that order.
ScnCity city(uint16_t x, uint16_t y, uint8_t owner) {
    ScnCity c;
    c.name = "C";
    c.x = x;
    c.y = y;
    c.owner = owner;
    c.level = 1;
    c.income = 10;
    c.tags = {"archer"};
    return c;
}

// Every unit kind fights with the strength and hits given by the context.
struct Fighter {
    // Indexed by unit kind: 256 entries cover every uint8_t value, so any kind the callback
    // receives is in range.
    int32_t strength[256];
    int32_t hits[256];
};
// Combat-unit callback for the fixture. It ignores the switches and reads the strength and hits
// for the kind from the Fighter passed as ctx, so each test decides who wins by the kinds it
// places.
void fighter(uint8_t kind, const toskavel_codepatch*, toskavel_combat_unit* out, void* ctx) {
    const auto* f = static_cast<const Fighter*>(ctx);
    *out = toskavel_combat_unit_make(nullptr, f->strength[kind], f->hits[kind], 0);
}

// Spawns a stack for owner at (x, y) with move class 0 and adds n identical {4, 4, kind, 0} units.
// It returns the slot from toskavel_stack_spawn, so a stack's strength depends only on kind and n.
int32_t put(toskavel_game& g, uint32_t owner, uint16_t x, uint16_t y, uint8_t kind, int n) {
    const int32_t s = toskavel_stack_spawn(&g.stacks, owner, x, y, 0);
    for (int i = 0; i < n; ++i)
        toskavel_stack_add_unit(toskavel_stack_at(&g.stacks, static_cast<uint32_t>(s)), {4, 4, kind, 0});
    return s;
}

// Fixture game on a 12 by 12 map with sides 1 and 2 active (mask bits 1 and 2) and the three
// cities above. Every kind fights at strength 1 with 1 hit except kind 9, so a kind-9 stack beats
// any other.
class Actions : public ::testing::Test {
  protected:
    // Members initialise in declaration order, so scn_ exists before the body runs. fight_ and
    // cfg_ are filled in the body, before toskavel_game_init, so the game is built with the
    // callback already in place.
    Actions() : scn_(small_scenario(12, 12, {city(1, 1, 1), city(6, 6, 2), city(9, 9, 0)}, (1u << 1) | (1u << 2))) {
        std::memset(&fight_, 0, sizeof fight_);
        for (int k = 0; k < 256; ++k) {
            fight_.strength[k] = 1;
            fight_.hits[k] = 1;
        }
        fight_.strength[9] = 9;  // kind 9 always wins against strength 1
        fight_.hits[9] = 4;
        // The game keeps a pointer to fight_ as callback context. fight_ is declared before game_,
        // so it is destroyed after the game and outlives every use.
        cfg_.combat_unit = fighter;
        cfg_.combat_unit_ctx = &fight_;
        EXPECT_EQ(toskavel_game_init(&game_.g, scn_.get(), &cfg_), TOSKAVEL_OK);
    }
    OpenScenario scn_;
    Fighter fight_{};
    toskavel_game_config cfg_{};
    Game game_;
};

}  // namespace

// Attacker a holds two kind-9 units at (4, 4). Side 2 has stacks at (5, 5), which is diagonally
// adjacent, and at (4, 6), two rows away. The stack at (3, 3) is side 2's own and serves the "not
// the current side's stack" case.
TEST_F(Actions, AttackRefusals) {
    toskavel_game& g = game_.g;
    const int32_t a = put(g, 1, 4, 4, 9, 2);
    put(g, 2, 5, 5, 0, 1);
    put(g, 2, 4, 6, 0, 1);
    const int32_t other = put(g, 2, 3, 3, 0, 1);
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 1);
    struct Case {
        const char* what;
        uint32_t stack, x, y;
    } cases[] = {{"two steps away", static_cast<uint32_t>(a), 4, 6},
                 {"own tile", static_cast<uint32_t>(a), 4, 4},
                 {"nobody there", static_cast<uint32_t>(a), 4, 5},
                 {"off the map", static_cast<uint32_t>(a), 12, 4},
                 {"not the current side's stack", static_cast<uint32_t>(other), 4, 4},
                 {"free slot", 300, 4, 4}};
    for (const auto& c : cases) {
        toskavel_attack_result r{};
        // Preset to a nonzero value, so the check below shows that a refused attack clears the
        // result record instead of leaving it as passed in.
        r.rounds = 77;
        EXPECT_EQ(toskavel_game_attack(&g, c.stack, c.x, c.y, &rng, &r), TOSKAVEL_INVALID) << c.what;
        EXPECT_EQ(r.rounds, 0u) << c.what;
    }
    // (5, 5) is a legal adjacent target, so this refusal comes from the null generator or the null
    // result.
    EXPECT_EQ(toskavel_game_attack(&g, static_cast<uint32_t>(a), 5, 5, nullptr, nullptr), TOSKAVEL_INVALID);
    // All three side-2 stacks remain, so none of the refused calls fought.
    EXPECT_EQ(toskavel_game_side_stack_count(&g, 2), 3);
}

TEST_F(Actions, WinOnACityCapturesItWinInTheOpenStays) {
    toskavel_game& g = game_.g;
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 5);
    // A friendly stack on the target tile is passed over for the foreign one.
    const int32_t a = put(g, 1, 5, 5, 9, 2);
    put(g, 1, 6, 6, 0, 1);
    put(g, 2, 6, 6, 0, 2);
    toskavel_attack_result r{};
    // Kind-9 units at strength 9 against strength-1 defenders win: the attacker loses nothing and
    // the two-unit garrison is wiped out. Winning on a city tile hands the city to side 1 and
    // moves the attacker onto it.
    ASSERT_EQ(toskavel_game_attack(&g, static_cast<uint32_t>(a), 6, 6, &rng, &r), TOSKAVEL_OK);
    EXPECT_EQ(r.attacker_lost, 0u);
    EXPECT_EQ(r.defenders_alive, 0u);
    EXPECT_EQ(r.city_captured, 1u);
    EXPECT_EQ(g.cities.cities[1].owner, 1u);
    EXPECT_EQ(toskavel_stack_at_const(&g.stacks, static_cast<uint32_t>(a))->x, 6);
    // The garrison was side 2's only stack, so the side has none left.
    EXPECT_EQ(toskavel_game_side_stack_count(&g, 2), 0);
    toskavel_conquest last{};
    // The capture is recorded as the game's last conquest, with the city's owner before the
    // attack.
    ASSERT_EQ(toskavel_game_last_conquest(&g, &last), 1);
    EXPECT_EQ(last.previous_owner, 2u);

    // A second fight, on open ground: b wins against a neutral stack at (3, 8), where no city
    // stands, so nothing is captured and b stays at x 2.
    const int32_t b = put(g, 1, 2, 8, 9, 1);
    put(g, 0, 3, 8, 0, 1);  // the neutral side can be attacked
    ASSERT_EQ(toskavel_game_attack(&g, static_cast<uint32_t>(b), 3, 8, &rng, &r), TOSKAVEL_OK);
    EXPECT_EQ(r.city_captured, 0u);
    EXPECT_EQ(toskavel_stack_at_const(&g.stacks, static_cast<uint32_t>(b))->x, 2);
}

// The roles are reversed: a single strength-1 unit attacks a kind-9 neutral garrison in the
// neutral city at (9, 9).
TEST_F(Actions, LosingAttackerIsFreed) {
    toskavel_game& g = game_.g;
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 3);
    const int32_t a = put(g, 1, 8, 8, 0, 1);
    put(g, 0, 9, 9, 9, 1);
    toskavel_attack_result r{};
    ASSERT_EQ(toskavel_game_attack(&g, static_cast<uint32_t>(a), 9, 9, &rng, &r), TOSKAVEL_OK);
    EXPECT_EQ(r.attacker_lost, 1u);
    // The beaten attacker's slot is freed, so looking it up returns null, and the city keeps owner
    // 0.
    EXPECT_EQ(toskavel_stack_at_const(&g.stacks, static_cast<uint32_t>(a)), nullptr);
    EXPECT_EQ(g.cities.cities[2].owner, 0u);
}

// Built with the sample arms. Word 0 is set to 1, and so is the group word that
// toskavel_codepatch_fix_group gives for fix 12.
TEST(GameCombatUnits, CityFlagAddsAHitWithTheFix) {
    OpenScenario scn(small_scenario(8, 8, {city(1, 1, 1)}, 1u << 1));
    const auto arms = sample_arms();
    toskavel_codepatch fixes{};
    fixes.words[0] = 1;
    fixes.words[1 + toskavel_codepatch_fix_group(12)] = 1;
    toskavel_game_config cfg{};
    cfg.arms = arms.data();
    cfg.arm_count = arms.size();
    cfg.switches = &fixes;
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    toskavel_combat_unit plain{}, flagged{};
    const toskavel_unit archer{2, 2, 1, 0};
    // Same kind 1 as the archer above, differing only in its last field, the flag.
    const toskavel_unit archer_flag{2, 2, 1, 1};
    toskavel_game_combat_unit_for_unit(&game.g, &archer, &plain);
    toskavel_game_combat_unit_for_unit(&game.g, &archer_flag, &flagged);
    // The sample arms give this kind 2 base hits. With the fix on, the flag adds one, to 3, and
    // the starting hits follow the base hits.
    EXPECT_EQ(plain.base_hits, 2);
    EXPECT_EQ(flagged.base_hits, 3);
    EXPECT_EQ(flagged.hits, 3);
    toskavel_combat_unit none{};
    none.hits = 5;
    // A null unit gives an empty combat unit: the 5 placed in hits is overwritten with 0.
    toskavel_game_combat_unit_for_unit(&game.g, nullptr, &none);
    EXPECT_EQ(none.hits, 0);
    // An army kind past the table fights as a plain unit of strength 1.
    toskavel_combat_unit stray{};
    toskavel_game_combat_unit_for_kind(&game.g, 100, &stray);
    EXPECT_EQ(stray.strength, 1);
    EXPECT_EQ(stray.hits, 1);
    EXPECT_EQ(toskavel_game_unit_hero_id(&game.g, 130), -1);
}

// After the tile come row, column and cost, as the capped-at-eight test labels them. The first
// three calls are refused: cost 0, side 8, which is past the last side, and x 40, off the 12-wide
// map.
TEST_F(Actions, RewardAlliesAndSage) {
    toskavel_game& g = game_.g;
    EXPECT_EQ(toskavel_game_spawn_reward_allies(&g, 1, 4, 4, 0, 0, 0), -1);
    EXPECT_EQ(toskavel_game_spawn_reward_allies(&g, 8, 4, 4, 0, 0, 1), -1);
    EXPECT_EQ(toskavel_game_spawn_reward_allies(&g, 1, 40, 4, 0, 0, 1), -1);
    // Points for row 0, column 0 with no table. At cost 1 each point buys one ally, capped at
    // eight, so the expected count is the smaller of the budget and 8.
    const int32_t budget = toskavel_ruin_reward_points(nullptr, 0, 0);
    const int32_t placed = toskavel_game_spawn_reward_allies(&g, 1, 4, 4, 0, 0, 1);
    EXPECT_EQ(placed, budget > 8 ? 8 : budget);
    uint32_t radius = 99;
    // Side 0 may not consult the sage, and the refusal still writes 0 to the radius. y 40 is off
    // the map.
    EXPECT_EQ(toskavel_game_sage_reveal(&g, 0, 4, 4, &radius), TOSKAVEL_INVALID);
    EXPECT_EQ(radius, 0u);
    EXPECT_EQ(toskavel_game_sage_reveal(&g, 1, 4, 40, &radius), TOSKAVEL_INVALID);
    ASSERT_EQ(toskavel_game_sage_reveal(&g, 2, 4, 4, &radius), TOSKAVEL_OK);
    EXPECT_EQ(radius, 3u);  // tier 3 without rules
    // Radius 3 around (4, 4) opens x and y from 1 to 7, so (7, 7) is the far corner and (8, 8)
    // stays closed.
    EXPECT_EQ(toskavel_fog_explored(&g.fog, 2, 7, 7), 1);
    EXPECT_EQ(toskavel_fog_explored(&g.fog, 2, 8, 8), 0);
}

// Side 5 is dead because the fixture's mask activates only sides 1 and 2. Each refusal returns the
// bad-request code and still overwrites slot.
TEST_F(Actions, QuestWrappers) {
    toskavel_game& g = game_.g;
    uint32_t slot = 0;
    struct Case {
        const char* what;
        int32_t side;
        int32_t hero;
    } refused[] = {{"neutral side", 0, 0}, {"past the sides", 8, 0}, {"dead side", 5, 0}, {"negative hero", 1, -1}};
    for (const auto& c : refused) {
        EXPECT_EQ(toskavel_game_quest_take(&g, c.side, 0, 0, c.hero, &slot), TOSKAVEL_QUEST_TAKE_BAD_REQUEST) << c.what;
        EXPECT_EQ(slot, 0xffffffffu) << c.what;
    }
    // Side 1's first quest, for hero 3, lands in slot 0, and only side 1 sees it.
    ASSERT_EQ(toskavel_game_quest_take(&g, 1, 0, 0, 3, &slot), TOSKAVEL_QUEST_TAKEN);
    EXPECT_EQ(slot, 0u);
    ASSERT_NE(toskavel_game_quest_at(&g, 1, 0), nullptr);
    EXPECT_EQ(toskavel_game_quest_at(&g, 0, 0), nullptr);
    // Slot 1 holds no quest, so completing it fails even with a null reward pointer.
    EXPECT_EQ(toskavel_game_quest_complete(&g, 1, 1, 3, nullptr), TOSKAVEL_INVALID);  // empty slot
    toskavel_quest_reward reward{};
    const int32_t gold = g.sides[1].gold;
    ASSERT_EQ(toskavel_game_quest_complete(&g, 1, 0, 3, &reward), TOSKAVEL_OK);
    EXPECT_EQ(reward.kind, 0u);
    // The side's gold grows by the reward amount when that is positive, and is unchanged
    // otherwise.
    EXPECT_EQ(g.sides[1].gold, gold + (reward.amount > 0 ? reward.amount : 0));
    uint32_t penalty = 9;
    // Completion emptied slot 0, so cancelling it now fails and the penalty is reset to 0.
    EXPECT_EQ(toskavel_game_quest_cancel(&g, 1, 0, &penalty), TOSKAVEL_INVALID);
    EXPECT_EQ(penalty, 0u);
    EXPECT_EQ(toskavel_game_quest_fail(&g, 9, 0), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_game_quest_hero_died(&g, 0, 3), 0u);
}

// A game of the sample scenario runs a thousand turns: every side attacks
// whatever stands next to its stacks, and the game is saved and loaded now
// and then.
TEST(GameLong, ThousandTurnsOfTheSampleScenario) {
    // Mask 0xFE covers bits 1 to 7, so all seven sides play, with the default switches and strong
    // neutrals.
    OpenScenario scn(vale_files(0xFEu));
    ASSERT_EQ(scn.status(), TOSKAVEL_OK);
    const auto arms = sample_arms();
    toskavel_codepatch defaults{};
    toskavel_codepatch_defaults(&defaults);
    toskavel_game_config cfg{};
    cfg.seed = 2024;
    cfg.start_gold = 500;
    cfg.arms = arms.data();
    cfg.arm_count = arms.size();
    cfg.switches = &defaults;
    cfg.strong_neutrals = 1;
    // The game has static storage, which persists across repeated runs of the test. The memset
    // clears it before each init, and the game is freed at the end.
    static toskavel_game game;
    std::memset(static_cast<void*>(&game), 0, sizeof game);
    ASSERT_EQ(toskavel_game_init(&game, scn.get(), &cfg), TOSKAVEL_OK);
    toskavel_game_begin_turn(&game);
    std::vector<uint8_t> blob;
    int32_t winner = -1;
    // Runs until turn 1000 has passed or a current side of 0 or less shows that no side is left to
    // move.
    while (game.turn <= 1000 && game.current_side > 0) {
        const int32_t side = game.current_side;
        // Every owned city without a production (current slot below 0) gets slot 0, so each side
        // keeps building.
        for (int32_t c = 0; c < game.cities.count; ++c)
            if (game.cities.cities[c].owner == static_cast<uint32_t>(side) && game.cities.cities[c].current_slot < 0)
                toskavel_game_select_production(&game, static_cast<uint32_t>(c), 0);
        for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
            const toskavel_stack* s = toskavel_stack_at_const(&game.stacks, i);
            if (!s || s->owner != static_cast<uint32_t>(side)) continue;
            // Offsets in -1 to 1 come from the game's own generator, so the whole run follows from
            // seed 2024 and the state that save and load carry across. The attack is often refused
            // (own tile, empty tile, or a coordinate that wrapped below zero) and its status is
            // ignored.
            const auto dx = static_cast<int32_t>(toskavel_rng_uniform(&game.rng, -1, 1));
            const auto dy = static_cast<int32_t>(toskavel_rng_uniform(&game.rng, -1, 1));
            toskavel_game_attack(&game, i, static_cast<uint32_t>(s->x + dx), static_cast<uint32_t>(s->y + dy),
                                 &game.rng, nullptr);
            // Looked up again, because the attack may have freed the attacker's slot or moved it
            // onto a captured city.
            const toskavel_stack* still = toskavel_stack_at_const(&game.stacks, i);
            if (still && still->owner == static_cast<uint32_t>(side)) {
                const int32_t nx = still->x + dx, ny = still->y + dy;
                // 24 by 16 is the sample map's size. A surviving stack steps by the offset itself
                // when it stays on the map and the offset is not zero, with no movement rules
                // applied.
                if (nx >= 0 && ny >= 0 && nx < 24 && ny < 16 && (dx || dy))
                    toskavel_stack_set_pos(toskavel_stack_at(&game.stacks, i), static_cast<uint16_t>(nx),
                                           static_cast<uint16_t>(ny));
            }
        }
        // On every hundredth turn, at side 1's move, the game is saved and loaded back into
        // itself. A failing save or load ends the test through ASSERT.
        if (game.turn % 100 == 0 && side == 1) {
            blob.resize(toskavel_game_save_size(&game));
            ASSERT_EQ(toskavel_game_save(&game, blob.data(), blob.size(), nullptr), TOSKAVEL_OK);
            ASSERT_EQ(toskavel_game_load(&game, blob.data(), blob.size(), scn.map(), &cfg), TOSKAVEL_OK);
        }
        // A non-negative return names the winner and ends the loop.
        winner = toskavel_game_advance(&game);
        if (winner >= 0) break;
    }
    // Either a side numbered 1 or above won, or the turn limit ran out.
    EXPECT_TRUE(winner >= 1 || game.turn > 1000);
    toskavel_game_free(&game);
}

// The sage's radius comes from the rules' map-size tier, or is the widest
// with fix 18; the side's fog opens in the square of that radius.
TEST(GameSage, RadiusFromTheRulesAndTheSwitches) {
    // 16 by 16 map with no cities and sides 1 and 2. The sage is consulted at the centre, (8, 8).
    OpenScenario scn(small_scenario(16, 16, {}, (1u << 1) | (1u << 2)));
    const toskavel_rules very_low = rules_from("[SEARCHING]\nRuinSageMapSize = VeryLow\n");
    const toskavel_rules very_high = rules_from("[SEARCHING]\nRuinSageMapSize = VeryHigh\n");
    // A SEARCHING section without the key falls back to radius 3, as the fixture game without
    // rules does.
    const toskavel_rules missing = rules_from("[SEARCHING]\n");
    const toskavel_codepatch map_view = only_fixes({18});
    const struct {
        const char* what;
        const toskavel_rules* rules;
        const toskavel_codepatch* switches;
        uint32_t radius;
    } cases[] = {{"VeryLow", &very_low, nullptr, 1},
                 {"VeryHigh", &very_high, nullptr, 6},
                 {"slot missing", &missing, nullptr, 3},
                 {"fix 18 over VeryLow", &very_low, &map_view, 6}};
    for (const auto& c : cases) {
        toskavel_game_config cfg{};
        cfg.rules = c.rules;
        cfg.switches = c.switches;
        Game game;
        ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
        uint32_t radius = 99;
        ASSERT_EQ(toskavel_game_sage_reveal(&game.g, 2, 8, 8, &radius), TOSKAVEL_OK) << c.what;
        EXPECT_EQ(radius, c.radius) << c.what;
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x) {
                // Inside the square means x and y are each within the radius of 8. It is written
                // as x + r >= 8 so the unsigned values never wrap. For radius 1 that is x and y
                // from 7 to 9; radius 6 reaches 2 to 14, still on the map.
                const bool inside = x + c.radius >= 8 && x <= 8 + c.radius && y + c.radius >= 8 && y <= 8 + c.radius;
                EXPECT_EQ(toskavel_fog_explored(&game.g.fog, 2, x, y), inside ? 1 : 0)
                    << c.what << " " << x << "," << y;
                // Only the consulting side's fog opens.
                EXPECT_EQ(toskavel_fog_explored(&game.g.fog, 1, x, y), 0) << c.what;
            }
    }
}

// Reward points of row 2 are 12, 14, 16, 20, 24 in both reward tables; the
// allies are the points divided by the cost of one, eight at most, placed as
// land units of kind 0 with 2 move points.
TEST_F(Actions, RewardAlliesAreCappedAtEight) {
    toskavel_game& g = game_.g;
    const struct {
        const char* what;
        int32_t side;
        uint32_t column;
        int32_t cost, placed;
    } cases[] = {{"20 points at 2 each: eight, not ten", 1, 3, 2, 8},
                 {"14 points at 3 each", 2, 1, 3, 4},
                 {"the neutral side takes allies too", 0, 0, 12, 1},
                 {"a cost above the points", 1, 0, 13, 0},
                 {"no such column", 1, 5, 1, 0}};
    // Each case raises x first, so the cases land on fresh tiles x = 1 to 5 on row 10. Row 2 gives
    // 20 points in column 3, 14 in column 1 and 12 in column 0. So 20 / 2 = 10 is capped at 8, 14
    // / 3 rounds down to 4, 12 / 12 = 1, and 12 / 13 = 0. Column 5 has no entry and places none,
    // not -1.
    uint16_t x = 0;
    for (const auto& c : cases) {
        ++x;
        EXPECT_EQ(toskavel_game_spawn_reward_allies(&g, c.side, x, 10, 2, c.column, c.cost), c.placed) << c.what;
        int units = 0;
        // Every stack on the tile is counted, so allies spread over more than one stack would
        // still add up to the expected number.
        for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
            const toskavel_stack* s = toskavel_stack_at_const(&g.stacks, i);
            if (!s || s->x != x || s->y != 10) continue;
            EXPECT_EQ(s->owner, static_cast<uint32_t>(c.side)) << c.what;
            EXPECT_EQ(s->move_class, 0u) << c.what;
            for (int32_t u = 0; u < s->unit_count; ++u) {
                ++units;
                EXPECT_EQ(s->units[u].kind, 0) << c.what;
                EXPECT_EQ(s->units[u].move_left, 2) << c.what;
                EXPECT_EQ(s->units[u].move_per_turn, 2) << c.what;
                EXPECT_EQ(s->units[u].flag, 0) << c.what;
            }
        }
        EXPECT_EQ(units, c.placed) << c.what;
    }
    // A negative side and a null game are refused with -1, which is distinct from placing 0.
    EXPECT_EQ(toskavel_game_spawn_reward_allies(&g, -1, 4, 4, 2, 3, 2), -1);
    EXPECT_EQ(toskavel_game_spawn_reward_allies(nullptr, 1, 4, 4, 2, 3, 2), -1);
}

// A full pool places only what the side's stack on the tile has room for.
TEST_F(Actions, RewardAlliesInAFullPool) {
    toskavel_game& g = game_.g;
    // own takes slot 0 of the empty pool with five units. The loop fills every remaining slot with
    // side-2 stacks on row 11, leaving no free slot.
    const int32_t own = put(g, 1, 3, 3, 0, 5);
    for (uint32_t i = 1; i < TOSKAVEL_STACK_SLOTS; ++i)
        ASSERT_GE(toskavel_stack_spawn(&g.stacks, 2, static_cast<uint16_t>(i % 12), 11, 0), 0);
    // The ten allies that 20 points buy at cost 2 are capped at 8. With no free slot, only the
    // three places left in own's stack (5 + 3 = 8 units) are filled.
    EXPECT_EQ(toskavel_game_spawn_reward_allies(&g, 1, 3, 3, 2, 3, 2), 3);
    EXPECT_EQ(toskavel_stack_at_const(&g.stacks, static_cast<uint32_t>(own))->unit_count, 8);
    // At (4, 4) there is no side-1 stack to join and no slot for a new one, so nothing is placed.
    EXPECT_EQ(toskavel_game_spawn_reward_allies(&g, 1, 4, 4, 2, 3, 2), 0);
}

// The victor who takes a city opens the fog around it with the game's radius.
TEST_F(Actions, ACapturedCityOpensTheFogAroundIt) {
    toskavel_game& g = game_.g;
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 9);
    // The kind-9 attacker at (5, 6) takes the side-2 city at (6, 6) in one fight.
    const int32_t a = put(g, 1, 5, 6, 9, 1);
    put(g, 2, 6, 6, 0, 1);
    toskavel_attack_result r{};
    ASSERT_EQ(toskavel_game_attack(&g, static_cast<uint32_t>(a), 6, 6, &rng, &r), TOSKAVEL_OK);
    ASSERT_EQ(r.city_captured, 1u);
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 12; ++x) {
            const bool inside = x >= 4 && x <= 8 && y >= 4 && y <= 8;  // radius 2, the default
            EXPECT_TRUE(!inside || toskavel_fog_explored(&g.fog, 1, x, y) == 1) << x << "," << y;
        }
    // (9, 6) is three columns from the city, just outside radius 2.
    EXPECT_EQ(toskavel_fog_explored(&g.fog, 1, 9, 6), 0);
}

// A combat-unit callback that sets only the base hits fights at full hits.
TEST(GameCombatUnits, ACallbacksBaseHitsAreItsHits) {
    OpenScenario scn(small_scenario(8, 8, {}, 1u << 1));
    toskavel_game_config cfg{};
    // The lambda captures nothing, so it converts to the plain function pointer that combat_unit
    // holds. It sets only strength and base hits, using the kind as the base hits.
    cfg.combat_unit = [](uint8_t kind, const toskavel_codepatch*, toskavel_combat_unit* out, void*) {
        out->strength = 2;
        out->base_hits = kind;
    };
    Game game;
    ASSERT_EQ(toskavel_game_init(&game.g, scn.get(), &cfg), TOSKAVEL_OK);
    toskavel_combat_unit u;
    // Filled with 0x66 bytes, so any field the library left alone would show that pattern instead
    // of the expected values.
    std::memset(&u, 0x66, sizeof u);
    toskavel_game_combat_unit_for_kind(&game.g, 3, &u);
    EXPECT_EQ(u.strength, 2);
    // Hits start at the base hits, and a unit with hits is alive.
    EXPECT_EQ(u.hits, 3);
    EXPECT_EQ(u.alive, 1u);
    EXPECT_EQ(u.token_count, 0) << "the record is cleared before the callback";
    // Kind 0 gives 0 base hits, so the unit has 0 hits and is dead.
    toskavel_game_combat_unit_for_kind(&game.g, 0, &u);
    EXPECT_EQ(u.hits, 0);
    EXPECT_EQ(u.alive, 0u);
}

// A city is taken only when no foreign stack is left on it: beating the
// first of two garrisons leaves the attacker where it stood.
TEST_F(Actions, ASecondGarrisonHoldsTheCity) {
    toskavel_game& g = game_.g;
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 11);
    // A kind-9 pair at (8, 8) faces two garrisons on the neutral city at (9, 9): a neutral stack
    // spawned first, then a side-2 stack.
    const int32_t a = put(g, 1, 8, 8, 9, 2);
    const int32_t first = put(g, 0, 9, 9, 0, 1);
    const int32_t second = put(g, 2, 9, 9, 0, 1);
    toskavel_attack_result r{};
    // The first attack fights only the neutral stack and frees it. Side 2's stack still holds the
    // tile, so the attacker stays at x 8 and no conquest is recorded.
    ASSERT_EQ(toskavel_game_attack(&g, static_cast<uint32_t>(a), 9, 9, &rng, &r), TOSKAVEL_OK);
    EXPECT_EQ(r.attacker_lost, 0u);
    EXPECT_EQ(r.city_captured, 0u);
    EXPECT_EQ(toskavel_stack_at_const(&g.stacks, static_cast<uint32_t>(first)), nullptr);
    ASSERT_NE(toskavel_stack_at_const(&g.stacks, static_cast<uint32_t>(second)), nullptr);
    EXPECT_EQ(toskavel_stack_at_const(&g.stacks, static_cast<uint32_t>(a))->x, 8);
    EXPECT_EQ(g.cities.cities[2].owner, 0u);
    toskavel_conquest last{};
    EXPECT_EQ(toskavel_game_last_conquest(&g, &last), 0);

    // With the tile clear after the second fight, the city changes hands. The recorded previous
    // owner is the city's owner, 0, not side 2, whose stack was the last defender.
    ASSERT_EQ(toskavel_game_attack(&g, static_cast<uint32_t>(a), 9, 9, &rng, &r), TOSKAVEL_OK);
    EXPECT_EQ(r.city_captured, 1u);
    EXPECT_EQ(g.cities.cities[2].owner, 1u);
    EXPECT_EQ(toskavel_stack_at_const(&g.stacks, static_cast<uint32_t>(a))->x, 9);
    ASSERT_EQ(toskavel_game_last_conquest(&g, &last), 1);
    EXPECT_EQ(last.previous_owner, 0u);
}

TEST_F(Actions, NoAttackWithoutACurrentSide) {
    toskavel_game& g = game_.g;
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 1);
    const int32_t a = put(g, 1, 4, 4, 9, 1);
    put(g, 2, 5, 4, 0, 1);
    // With no valid current side to move, even a stack of side 1 may not attack.
    for (const int32_t current : {-1, 0, 8}) {
        g.current_side = current;
        EXPECT_EQ(toskavel_game_attack(&g, static_cast<uint32_t>(a), 5, 4, &rng, nullptr), TOSKAVEL_INVALID) << current;
    }
    // The current side is restored. No fight happened, so side 2's stack remains.
    g.current_side = 1;
    EXPECT_EQ(toskavel_game_side_stack_count(&g, 2), 1);
    EXPECT_EQ(toskavel_game_attack(nullptr, 0, 5, 4, &rng, nullptr), TOSKAVEL_INVALID);
}
