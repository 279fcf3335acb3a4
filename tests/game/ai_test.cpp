// The computer opponent: difficulty tables, the turn's production, routes,
// moves, attacks and captures on small hand-made maps, hero skills and
// spells, and the diplomacy policy.
#include "lib/game/ai.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/formats/codepatch_misc.h"
#include "lib/game/diplo_game.h"
#include "tests/support/game_fixture.h"

using namespace toskavel_test;

namespace {

// A city record for the scenario at level 1 with income 10 and, by default, one "archer" tag. The
// tags give the city's production slots, which the priced hook below turns into gold costs.
ScnCity city(uint16_t x, uint16_t y, uint8_t owner, std::vector<std::string> tags = {"archer"}) {
    ScnCity c;
    c.name = "C";
    c.x = x;
    c.y = y;
    c.owner = owner;
    c.level = 1;
    c.income = 10;
    c.tags = std::move(tags);
    return c;
}

// Every unit kind fights with the strength and hits given by the context.
struct Fighter {
    // Strength and hits for each unit kind, indexed by the kind byte.
    int32_t strength[256];
    int32_t hits[256];
};
// Combat hook: builds each unit from the table passed as ctx and ignores the codepatch argument.
void fighter(uint8_t kind, const toskavel_codepatch*, toskavel_combat_unit* out, void* ctx) {
    const auto* f = static_cast<const Fighter*>(ctx);
    *out = toskavel_combat_unit_make(nullptr, f->strength[kind], f->hits[kind], 0);
}

// Spawns a stack of move class 0 for the owner at (x, y) and adds n units, each built as {moves,
// moves, kind, 0}. Returns the stack's index for toskavel_stack_at.
int32_t put(toskavel_game& g, uint32_t owner, uint16_t x, uint16_t y, int n, uint16_t moves = 4, uint8_t kind = 0) {
    const int32_t s = toskavel_stack_spawn(&g.stacks, owner, x, y, 0);
    for (int i = 0; i < n; ++i)
        toskavel_stack_add_unit(toskavel_stack_at(&g.stacks, static_cast<uint32_t>(s)), {moves, moves, kind, 0});
    return s;
}

// A world of the given map and cities with sides 1 and 2 active (by
// default); kind 9 always beats the strength-1 units of every other kind.
class World {
  public:
    // Keeps the scenario files, the fight table and the config in one object for the game's whole
    // life. Config fields may be set through cfg() until start() hands them to toskavel_game_init;
    // game() returns the game again later. In the sides mask, bit s is set for each active side s.
    World(const ScnMap& map, const std::vector<ScnCity>& cities, uint32_t sides = (1u << 1) | (1u << 2))
        : scn_(files(map, cities, sides)) {
        // Every kind fights at strength 1 with 1 hit, and kind 9 at strength 9 with 4 hits, so
        // kind 9 wins the fights these tests set up.
        for (int k = 0; k < 256; ++k) {
            fight_.strength[k] = 1;
            fight_.hits[k] = 1;
        }
        fight_.strength[9] = 9;
        fight_.hits[9] = 4;
        cfg_.combat_unit = fighter;
        cfg_.combat_unit_ctx = &fight_;
    }
    explicit World(const std::vector<ScnCity>& cities, uint16_t w = 12, uint16_t h = 12,
                   uint32_t sides = (1u << 1) | (1u << 2))
        : World(ScnMap(w, h), cities, sides) {}
    toskavel_game& start() {
        EXPECT_EQ(scn_.status(), TOSKAVEL_OK);
        EXPECT_EQ(toskavel_game_init(&game_.g, scn_.get(), &cfg_), TOSKAVEL_OK);
        return game_.g;
    }
    toskavel_game_config& cfg() { return cfg_; }
    toskavel_game& game() { return game_.g; }

  private:
    // Builds the three files the scenario opens: the map, the city placements and the side mask.
    static std::vector<std::pair<std::string, std::vector<uint8_t>>> files(const ScnMap& map,
                                                                           const std::vector<ScnCity>& cities,
                                                                           uint32_t sides) {
        std::vector<std::vector<uint8_t>> records;
        for (const auto& c : cities) records.push_back(scn_city_record(c));
        return {{"MAP.DAT", map.bytes()}, {"CITY.DAT", scn_placement_file(records)}, {"SIDES.DAT", sides_file(sides)}};
    }
    OpenScenario scn_;
    Fighter fight_{};
    toskavel_game_config cfg_{};
    Game game_;
};

}  // namespace

// The neutral task cap is 1 at difficulty 1 and below, 2 at 2, and 0 from 3 up;
// NeutralTasksPerTurn shows that at 0 every stack may go for a neutral city. The attack ratio is 2
// at difficulty 1 and below, and 1 above.
TEST(AiTables, DifficultyNumbers) {
    struct Row {
        int32_t difficulty, cap, ratio;
    };
    const Row rows[] = {{-5, 1, 2}, {0, 1, 2}, {1, 1, 2}, {2, 2, 1}, {3, 0, 1}, {4, 0, 1}, {1000, 0, 1}};
    for (const Row& r : rows) {
        EXPECT_EQ(toskavel_ai_neutral_task_cap(r.difficulty), r.cap) << r.difficulty;
        EXPECT_EQ(toskavel_ai_attack_strength_ratio(r.difficulty), r.ratio) << r.difficulty;
    }
}

// Sums the five counters in 64 bits. 0xFFFFFFFF twice plus 1 gives 0x1FFFFFFFF, not a wrapped
// 32-bit value. A null report gives 0.
TEST(AiTables, ReportActionsSumsWithoutWrapping) {
    EXPECT_EQ(toskavel_ai_report_actions(nullptr), 0u);
    const toskavel_ai_report r{1, 2, 3, 4, 5};
    EXPECT_EQ(toskavel_ai_report_actions(&r), 15u);
    const toskavel_ai_report big{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 1};
    EXPECT_EQ(toskavel_ai_report_actions(&big), 0x1FFFFFFFFull);
}

// Sides must lie in 1..7: 0, 8, -1 and 100 are INVALID. The report is cleared even when the call
// is refused, as the ones written into it beforehand read 0 after the null-game call. Side 3 is
// outside the active mask, so its turn returns OK and does nothing: its city gets no production
// and its stack stays at x 4.
TEST(AiTurn, BadArgumentsAndDeadSide) {
    World w({city(1, 1, 1), city(8, 8, 2)});
    toskavel_game& g = w.start();
    toskavel_ai_report r{1, 1, 1, 1, 1};
    EXPECT_EQ(toskavel_ai_take_turn(nullptr, 1, nullptr, nullptr, &r), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_ai_report_actions(&r), 0u);
    for (int32_t side : {0, 8, -1, 100})
        EXPECT_EQ(toskavel_ai_take_turn(&g, side, nullptr, nullptr, &r), TOSKAVEL_INVALID);
    // Side 3 is not active: dead; nothing happens.
    put(g, 3, 4, 4, 2);
    g.cities.cities[0].owner = 3;
    r = {1, 1, 1, 1, 1};
    EXPECT_EQ(toskavel_ai_take_turn(&g, 3, nullptr, nullptr, &r), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_ai_report_actions(&r), 0u);
    EXPECT_EQ(g.cities.cities[0].current_slot, -1);
    EXPECT_EQ(toskavel_stack_at(&g.stacks, 0)->x, 4);
}

// The scratch must hold toskavel_path_scratch_bytes for the 12 x 12 map and the table's largest
// step, 7. That step is in class 2, while the only stack moves in class 0. One byte short, or a
// null memory pointer, gives NO_MEMORY before any production or move changes, even for a dead
// side. At the full size the same turn sets one production and moves one stack.
TEST(AiTurn, ScratchOneByteShortIsRefusedBeforeAnythingChanges) {
    World w({city(1, 1, 1), city(8, 8, 2)});
    toskavel_game& g = w.start();
    put(g, 1, 2, 2, 1);
    toskavel_move_costs costs;
    toskavel_move_cost_table_neutral(&costs);
    costs.cost[2][5] = 7;  // flying's largest step decides the size
    const uint64_t need = toskavel_path_scratch_bytes(12 * 12, 7);
    std::vector<uint8_t> memory(need);
    toskavel_path_scratch scratch{memory.data(), static_cast<size_t>(need - 1)};
    toskavel_ai_params p{};
    p.difficulty = 1;
    p.move_costs = &costs;
    p.path_scratch = &scratch;
    toskavel_ai_report r{};
    EXPECT_EQ(toskavel_ai_take_turn(&g, 1, &p, nullptr, &r), TOSKAVEL_NO_MEMORY);
    EXPECT_EQ(g.cities.cities[0].current_slot, -1);
    EXPECT_EQ(toskavel_stack_at(&g.stacks, 0)->x, 2);
    scratch.memory = nullptr;
    scratch.size = need;
    EXPECT_EQ(toskavel_ai_take_turn(&g, 1, &p, nullptr, &r), TOSKAVEL_NO_MEMORY);
    // Even a dead side's turn checks the scratch first.
    g.sides[1].alive = 0;
    EXPECT_EQ(toskavel_ai_take_turn(&g, 1, &p, nullptr, &r), TOSKAVEL_NO_MEMORY);
    g.sides[1].alive = 1;
    scratch.memory = memory.data();
    EXPECT_EQ(toskavel_ai_take_turn(&g, 1, &p, nullptr, &r), TOSKAVEL_OK);
    EXPECT_EQ(r.productions_set, 1u);
    EXPECT_EQ(r.stacks_moved, 1u);
}

namespace {

// Slot tags priced by name: "gNN" costs NN gold.
void priced(const char* tag, toskavel_unit_spec* out, void*) {
    // Takes the neutral spec for the tag, then for a tag "gNN" sets the gold cost to NN, so "g30"
    // costs 30.
    toskavel_unit_spec_neutral(tag, out, nullptr);
    if (tag && tag[0] == 'g') out->gold_cost = static_cast<uint16_t>(std::atoi(tag + 1));
}

// Params holding only a difficulty and optional diplomacy; with no path_scratch the turn takes a
// scratch of its own.
toskavel_ai_params params(int32_t difficulty, toskavel_diplo* d = nullptr) {
    toskavel_ai_params p{};
    p.difficulty = difficulty;
    p.diplomacy = d;
    return p;
}

}  // namespace

// Difficulty 2 and below choose the cheapest slot, 3 and above the dearest, and ties go to the
// earlier slot either way: g10, g30, g30 at difficulty 3 gives slot 1, not 2. Only idle side-1
// cities with slots are set, so each row sets exactly one production. With no params the turn
// plays at difficulty 1 and picks g10, slot 1.
TEST(AiTurn, ProductionTakesTheCheapestOrAtTheTopTheDearestSlot) {
    struct Row {
        int32_t difficulty;
        std::vector<std::string> tags;
        int32_t slot;
    };
    const Row rows[] = {
        {1, {"g10", "g30", "g30"}, 0}, {2, {"g10", "g30", "g30"}, 0},
        {0, {"g10", "g30", "g30"}, 0}, {3, {"g10", "g30", "g30"}, 1},
        {7, {"g10", "g30", "g30"}, 1}, {1, {"g30", "g10", "g10"}, 1},
        {3, {"g30", "g10", "g30"}, 0}, {1, {"g20"}, 0},
    };
    for (const Row& r : rows) {
        // City 3 has no tags and so no slots. City 1 is side 1's, but its production is set by
        // hand below.
        World w({city(1, 1, 1, r.tags), city(3, 3, 1, {"g10", "g5"}), city(8, 8, 2, {"g10"}), city(5, 5, 1, {})});
        w.cfg().unit_spec = priced;
        toskavel_game& g = w.start();
        ASSERT_EQ(g.cities.cities[3].slot_count, 0u);
        ASSERT_EQ(toskavel_game_select_production(&g, 1, 0), TOSKAVEL_OK);  // already busy
        const toskavel_ai_params p = params(r.difficulty);
        toskavel_ai_report rep{};
        ASSERT_EQ(toskavel_ai_take_turn(&g, 1, &p, nullptr, &rep), TOSKAVEL_OK);
        EXPECT_EQ(g.cities.cities[0].current_slot, r.slot) << r.difficulty;
        EXPECT_EQ(g.cities.cities[1].current_slot, 0);   // left as it was
        EXPECT_EQ(g.cities.cities[2].current_slot, -1);  // not ours
        EXPECT_EQ(g.cities.cities[3].current_slot, -1);  // nothing to build
        EXPECT_EQ(rep.productions_set, 1u);
    }
    // Without params the difficulty is 1.
    World w({city(1, 1, 1, {"g30", "g10"})});
    w.cfg().unit_spec = priced;
    toskavel_game& g = w.start();
    ASSERT_EQ(toskavel_ai_take_turn(&g, 1, nullptr, nullptr, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(g.cities.cities[0].current_slot, 1);
}

namespace {

// A 12 x 8 plains map with a road along row 5: every step costs 2, a road
// step 1, so the road is the one cheapest way along the row.
ScnMap road_map() {
    ScnMap m(12, 8);
    for (uint32_t x = 0; x < 12; ++x) m.road(x, 5);
    return m;
}

}  // namespace

// Each row gives the cities, the stack's start and moves, where it should stop (x -1 for any
// column), the points left, and the report's moved and captured counts. From (0, 5) the road city
// at (10, 5) costs 10 road steps of 1, and (3, 0) costs five steps of 2, also 10. The earlier city
// wins that tie, so the stack walks four road steps to (4, 5). A stack standing on an enemy city
// takes it without moving.
TEST(AiTurn, StacksGoToTheCheapestCityAndStopWhereTheirMovesEnd) {
    struct Row {
        const char* what;
        std::vector<ScnCity> cities;
        uint16_t sx, sy, moves;
        int32_t x, y;  // x -1: any column
        uint16_t left;
        uint32_t moved, captured;
    };
    const Row rows[] = {
        // Along the road to (10,5) costs 10, up to (3,0) 5 steps of 2: a tie
        // that the earlier city wins.
        {"tie, road city first", {city(10, 5, 2), city(3, 0, 0)}, 0, 5, 4, 4, 5, 0, 1, 0},
        {"tie, neutral first", {city(3, 0, 0), city(10, 5, 2)}, 0, 5, 4, -1, 3, 0, 1, 0},
        {"cheaper off the road", {city(10, 5, 2), city(0, 1, 2)}, 0, 5, 4, -1, 3, 0, 1, 0},
        {"odd moves", {city(10, 5, 2)}, 0, 5, 3, 3, 5, 0, 1, 0},
        {"one move", {city(10, 5, 2)}, 0, 5, 1, 1, 5, 0, 1, 0},
        {"no moves", {city(10, 5, 2)}, 0, 5, 0, 0, 5, 0, 0, 0},
        {"reaches and takes", {city(10, 5, 2)}, 8, 5, 4, 10, 5, 2, 1, 1},
        {"own cities are no target", {city(10, 5, 1)}, 0, 5, 4, 0, 5, 4, 0, 0},
        {"standing on it", {city(0, 5, 2)}, 0, 5, 4, 0, 5, 4, 0, 1},
    };
    for (const Row& r : rows) {
        World w(road_map(), r.cities);
        toskavel_game& g = w.start();
        // Every row's stack has two units, each with the row's moves.
        const int32_t s = put(g, 1, r.sx, r.sy, 2, r.moves);
        toskavel_ai_report rep{};
        ASSERT_EQ(toskavel_ai_take_turn(&g, 1, nullptr, nullptr, &rep), TOSKAVEL_OK) << r.what;
        const toskavel_stack* st = toskavel_stack_at(&g.stacks, static_cast<uint32_t>(s));
        ASSERT_NE(st, nullptr);
        if (r.x >= 0) {
            EXPECT_EQ(st->x, r.x) << r.what;
        }
        EXPECT_EQ(st->y, r.y) << r.what;
        EXPECT_EQ(toskavel_stack_move_points(st), r.left) << r.what;
        EXPECT_EQ(rep.stacks_moved, r.moved) << r.what;
        EXPECT_EQ(rep.cities_captured, r.captured) << r.what;
        EXPECT_EQ(rep.attacks_made + rep.attacks_blocked, 0u) << r.what;
        if (r.captured) {
            bool owned = false;
            for (int32_t c = 0; c < g.cities.count; ++c)
                owned |=
                    g.cities.cities[c].x == st->x && g.cities.cities[c].y == st->y && g.cities.cities[c].owner == 1;
            EXPECT_TRUE(owned) << r.what;
        }
        // The fog is open around the tile where the stack stopped.
        EXPECT_EQ(toskavel_fog_visible(&g.fog, 1, st->x, st->y), r.moved ? 1 : 0) << r.what;
    }
}

// A side-2 stack on the road stops side 1's walk on the tile before it. At bx 2 the stack gets one
// step, to x 1 with 3 points left. At bx 1 it cannot start and does not count as moved. From bx 5
// on, the four points run out first, at x 4. The walker is three kind-9 units at difficulty 3 with
// a generator, so it would win a fight, yet it never attacks a stack in the open.
TEST(AiTurn, ForeignStacksOnTheWayStopTheWalk) {
    struct Row {
        uint16_t bx;  // side 2's stack on the road at (bx, 5)
        uint16_t x;
        uint16_t left;
        uint32_t moved;
    };
    // The stack at (0,5) with 4 moves heads for (10,5).
    const Row rows[] = {{1, 0, 4, 0}, {2, 1, 3, 1}, {4, 3, 1, 1}, {5, 4, 0, 1}, {7, 4, 0, 1}};
    for (const Row& r : rows) {
        World w(road_map(), {city(10, 5, 2)});
        toskavel_game& g = w.start();
        const int32_t s = put(g, 1, 0, 5, 3, 4, 9);
        const int32_t b = put(g, 2, r.bx, 5, 1);
        toskavel_rng rng;
        toskavel_rng_seed(&rng, 5);
        toskavel_ai_report rep{};
        const toskavel_ai_params p = params(3);
        ASSERT_EQ(toskavel_ai_take_turn(&g, 1, &p, &rng, &rep), TOSKAVEL_OK);
        const toskavel_stack* st = toskavel_stack_at(&g.stacks, static_cast<uint32_t>(s));
        EXPECT_EQ(st->x, r.x) << r.bx;
        EXPECT_EQ(st->y, 5) << r.bx;
        EXPECT_EQ(toskavel_stack_move_points(st), r.left) << r.bx;
        EXPECT_EQ(rep.stacks_moved, r.moved) << r.bx;
        // Stacks in the open are passed by, never attacked.
        EXPECT_EQ(rep.attacks_made + rep.attacks_blocked, 0u) << r.bx;
        EXPECT_NE(toskavel_stack_at(&g.stacks, static_cast<uint32_t>(b)), nullptr);
    }
}

namespace {

// Records each attack-hook call as the attacker's side, the defender's side and the captured flag,
// or 9 when the hook gets no result.
struct HookLog {
    std::vector<std::array<int32_t, 3>> calls;  // attacker, defender, captured
};
void log_attack(void* ctx, int32_t attacker, int32_t defender, const toskavel_attack_result* r) {
    static_cast<HookLog*>(ctx)->calls.push_back({attacker, defender, static_cast<int32_t>(r ? r->city_captured : 9)});
}

}  // namespace

// The kind-9 stack walks from (8, 5) to (9, 5), next to the defenders on side 2's city. It attacks
// only when the difficulty's ratio times the defenders is at most the attackers. At difficulty 1,
// 2 x 3 = 6 blocks 5 attackers but not 6; at difficulty 2, 1 x 3 = 3 lets 5 attack. Without a
// generator there is no attack. With diplomacy, neutral defenders and defenders of a side at war
// may be attacked, but defenders of a side at peace may not. A won attack moves onto the city and
// captures it.
TEST(AiTurn, AttacksNeedTheDifficultysOddsAGeneratorAndAHostileDefender) {
    struct Row {
        const char* what;
        int32_t difficulty;
        int attackers, defenders;
        bool rng;
        int relation2, relation3;  // -1: no diplomacy
        uint32_t defender_side;
        uint32_t made, blocked;
    };
    const Row rows[] = {
        {"2 x 3 > 5 at difficulty 1", 1, 5, 3, true, -1, -1, 2, 0, 1},
        {"1 x 3 <= 5 at difficulty 2", 2, 5, 3, true, -1, -1, 2, 1, 0},
        {"2 x 3 <= 6 at difficulty 1", 1, 6, 3, true, -1, -1, 2, 1, 0},
        {"3 > 2 at difficulty 3", 3, 2, 3, true, -1, -1, 2, 0, 1},
        {"no generator", 3, 8, 1, false, -1, -1, 2, 0, 1},
        {"at war", 3, 5, 3, true, TOSKAVEL_DIPLO_WAR, TOSKAVEL_DIPLO_PEACE, 2, 1, 0},
        {"defenders of a side at peace", 3, 5, 3, true, TOSKAVEL_DIPLO_WAR, TOSKAVEL_DIPLO_PEACE, 3, 0, 1},
        {"neutral defenders", 1, 2, 1, true, TOSKAVEL_DIPLO_WAR, TOSKAVEL_DIPLO_PEACE, 0, 1, 0},
    };
    for (const Row& r : rows) {
        World w(road_map(), {city(10, 5, 2)});
        toskavel_game& g = w.start();
        const int32_t s = put(g, 1, 8, 5, r.attackers, 4, 9);
        put(g, r.defender_side, 10, 5, r.defenders);
        // The state is only passed when the row names relations, and only the war between sides 1
        // and 2 is ever declared in it.
        toskavel_diplo d;
        toskavel_diplo_init(&d, 8);
        if (r.relation2 == TOSKAVEL_DIPLO_WAR) toskavel_diplo_declare_war(&d, 1, 2);
        toskavel_ai_params p = params(r.difficulty, r.relation2 >= 0 ? &d : nullptr);
        HookLog log;
        p.on_attack = log_attack;
        p.hook_context = &log;
        toskavel_rng rng;
        toskavel_rng_seed(&rng, 7);
        toskavel_ai_report rep{};
        ASSERT_EQ(toskavel_ai_take_turn(&g, 1, &p, r.rng ? &rng : nullptr, &rep), TOSKAVEL_OK) << r.what;
        EXPECT_EQ(rep.stacks_moved, 1u) << r.what;  // to (9,5), next to the city
        EXPECT_EQ(rep.attacks_made, r.made) << r.what;
        EXPECT_EQ(rep.attacks_blocked, r.blocked) << r.what;
        const toskavel_stack* st = toskavel_stack_at(&g.stacks, static_cast<uint32_t>(s));
        ASSERT_NE(st, nullptr) << r.what;
        if (r.made) {
            // Kind 9 wins, moves in and takes the city.
            EXPECT_EQ(rep.cities_captured, 1u) << r.what;
            EXPECT_EQ(g.cities.cities[0].owner, 1u) << r.what;
            EXPECT_EQ(st->x, 10) << r.what;
            ASSERT_EQ(log.calls.size(), 1u) << r.what;
            // The hook sees side 1 attacking the defenders' side, with the city captured.
            EXPECT_EQ(log.calls[0], (std::array<int32_t, 3>{1, static_cast<int32_t>(r.defender_side), 1})) << r.what;
        } else {
            EXPECT_EQ(rep.cities_captured, 0u) << r.what;
            EXPECT_EQ(g.cities.cities[0].owner, 2u) << r.what;
            EXPECT_EQ(st->x, 9) << r.what;
            EXPECT_TRUE(log.calls.empty()) << r.what;
        }
    }
}

// Without a diplomacy state every other side's city is a target. With one, only cities of sides at
// war with side 1 are, so at peace or allied the lone stack has nowhere to go and does not move.
TEST(AiTurn, DiplomacyDecidesWhichOtherCitiesAreTargets) {
    struct Row {
        int relation;  // -1: no diplomacy state
        uint32_t moved;
    };
    for (const Row& r :
         {Row{-1, 1}, Row{TOSKAVEL_DIPLO_WAR, 1}, Row{TOSKAVEL_DIPLO_PEACE, 0}, Row{TOSKAVEL_DIPLO_ALLIED, 0}}) {
        World w(road_map(), {city(10, 5, 2)});
        toskavel_game& g = w.start();
        put(g, 1, 0, 5, 1);
        toskavel_diplo d;
        toskavel_diplo_init(&d, 8);
        if (r.relation == TOSKAVEL_DIPLO_WAR) toskavel_diplo_declare_war(&d, 1, 2);
        if (r.relation == TOSKAVEL_DIPLO_ALLIED) toskavel_diplo_ally(&d, 1, 2);
        const toskavel_ai_params p = params(1, r.relation >= 0 ? &d : nullptr);
        toskavel_ai_report rep{};
        ASSERT_EQ(toskavel_ai_take_turn(&g, 1, &p, nullptr, &rep), TOSKAVEL_OK);
        EXPECT_EQ(rep.stacks_moved, r.moved) << r.relation;
    }
}

// Each stack is one unit with 2 points, enough for one step of cost 2. Every city is neutral, so a
// stack moves only while the turn's neutral task cap allows. Difficulties 1 and 0 allow one, 2
// allows two, and 3 or more, whose cap is 0, let all three go.
TEST(AiTurn, NeutralTasksPerTurnFollowTheDifficulty) {
    // Three neutral cities, three stacks with one tile of moves each; stack
    // 0 (at (0,0)) goes to N1, stack 1 (at (11,0)) to N2 once N1 is taken,
    // stack 2 (at (5,0)) to N3 once both are taken.
    struct Row {
        int32_t difficulty;
        std::array<uint16_t, 3> y;  // rows the stacks end on
    };
    const Row rows[] = {{1, {1, 0, 0}}, {0, {1, 0, 0}}, {2, {1, 1, 0}}, {3, {1, 1, 1}}, {9, {1, 1, 1}}};
    for (const Row& r : rows) {
        World w({city(0, 6, 0), city(11, 6, 0), city(5, 9, 0)});
        toskavel_game& g = w.start();
        const int32_t s[3] = {put(g, 1, 0, 0, 1, 2), put(g, 1, 11, 0, 1, 2), put(g, 1, 5, 0, 1, 2)};
        const toskavel_ai_params p = params(r.difficulty);
        toskavel_ai_report rep{};
        ASSERT_EQ(toskavel_ai_take_turn(&g, 1, &p, nullptr, &rep), TOSKAVEL_OK);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(toskavel_stack_at(&g.stacks, static_cast<uint32_t>(s[i]))->y, r.y[static_cast<size_t>(i)])
                << r.difficulty << " stack " << i;
    }
}

// A stack with no moves standing on a neutral city takes it, and that capture uses up difficulty
// 1's single neutral task. The other stack therefore turns to side 2's city at (11, 0). The
// capture made standing still counts in cities_captured but not in stacks_moved.
TEST(AiTurn, ANeutralCityTakenWhereTheStackStandsCountsAsATask) {
    World w({city(0, 0, 0), city(11, 11, 0), city(11, 0, 2)});
    toskavel_game& g = w.start();
    put(g, 1, 0, 0, 1, 0);                    // on the first neutral city, no moves
    const int32_t b = put(g, 1, 9, 9, 1, 2);  // nearest: the second neutral city
    toskavel_ai_report rep{};
    ASSERT_EQ(toskavel_ai_take_turn(&g, 1, nullptr, nullptr, &rep), TOSKAVEL_OK);
    EXPECT_EQ(rep.cities_captured, 1u);
    EXPECT_EQ(g.cities.cities[0].owner, 1u);
    // The one neutral task of difficulty 1 is used: the second stack heads
    // for side 2's city instead, up its column.
    const toskavel_stack* st = toskavel_stack_at(&g.stacks, static_cast<uint32_t>(b));
    EXPECT_EQ(st->y, 8);
    EXPECT_EQ(rep.stacks_moved, 1u);
}

// The ring of terrain 9 on columns 0 and 4 and rows 0 and 4 walls in (2, 2). Although that city is
// nearer, the stack at (2, 5) heads for (9, 2). Its 2 points buy one step, and (3, 4) is wall, so
// it ends at (3, 5).
TEST(AiTurn, UnreachableCitiesAreNotTargets) {
    // Side 2's city at (2,2) is walled in by impassable terrain; the one at
    // (9,2) is farther but reachable.
    ScnMap m(12, 6);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            if (x == 0 || y == 0 || x == 4 || y == 4) m.terrain(x, y, 9);
    World w(m, {city(2, 2, 2), city(9, 2, 2)});
    toskavel_game& g = w.start();
    const int32_t s = put(g, 1, 2, 5, 1, 2);
    toskavel_move_costs costs;
    toskavel_move_cost_table_neutral(&costs);
    // Terrain 9 is made impassable for land stacks only, which is what turns the ring into a wall.
    costs.cost[TOSKAVEL_MOVE_LAND][9] = TOSKAVEL_MOVE_IMPASSABLE;
    toskavel_ai_params p = params(1);
    p.move_costs = &costs;
    toskavel_ai_report rep{};
    ASSERT_EQ(toskavel_ai_take_turn(&g, 1, &p, nullptr, &rep), TOSKAVEL_OK);
    const toskavel_stack* st = toskavel_stack_at(&g.stacks, static_cast<uint32_t>(s));
    EXPECT_EQ(rep.stacks_moved, 1u);
    EXPECT_EQ(st->x, 3);
    EXPECT_EQ(st->y, 5);
    // Naval stacks cannot leave their land tile at all.
    costs.cost[TOSKAVEL_MOVE_NAVAL][0] = TOSKAVEL_MOVE_IMPASSABLE;
    const int32_t boat = toskavel_stack_spawn(&g.stacks, 1, 6, 5, TOSKAVEL_MOVE_NAVAL);
    toskavel_stack_add_unit(toskavel_stack_at(&g.stacks, static_cast<uint32_t>(boat)), {4, 4, 0, 0});
    ASSERT_EQ(toskavel_ai_take_turn(&g, 1, &p, nullptr, &rep), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_stack_at(&g.stacks, static_cast<uint32_t>(boat))->x, 6);
    // A stack of an unknown move class has no target and stays.
    toskavel_stack_at(&g.stacks, static_cast<uint32_t>(boat))->move_class = 77;
    ASSERT_EQ(toskavel_ai_take_turn(&g, 1, &p, nullptr, &rep), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_stack_at(&g.stacks, static_cast<uint32_t>(boat))->x, 6);
}

namespace {

// Where a lone stack of side 1 should stop, worked out the long way: one
// flood, a route to every candidate city (at most 4096 nodes), the lowest
// cost winning and the earlier city on ties, then the cut at the stack's
// move points.
struct Stop {
    // The tile the model says the stack ends on, and the points it spends getting there.
    uint16_t x, y;
    uint32_t spent;
};
// Floods once from the stack's tile with a scratch sized for its class's largest step, then routes
// to every city side 1 does not own, into a 4096-node buffer. A city whose route call fails is
// skipped. Only a strictly lower cost replaces the best, so the earlier city keeps a tie. A best
// route under two nodes means the stack stands on it. turn_reach counts the route nodes its move
// points cover. A failed flood or a reach under two leaves the stack in place with nothing spent.
Stop model_stop(const toskavel_game& g, const toskavel_stack& st, const toskavel_move_costs& costs) {
    std::vector<uint8_t> memory(toskavel_path_scratch_bytes(uint64_t{g.map->width} * g.map->height,
                                                            toskavel_move_cost_table_max_step(&costs, st.move_class)));
    toskavel_path_scratch scratch{memory.data(), memory.size()};
    toskavel_path_flood flood{};
    const Stop stay{st.x, st.y, 0};
    if (toskavel_path_flood_scratch(g.map, &costs, st.move_class, st.x, st.y, 0, &scratch, &flood) != TOSKAVEL_OK)
        return stay;
    std::vector<toskavel_path_node> best, path(4096);
    uint32_t best_cost = 0;
    for (int32_t c = 0; c < g.cities.count; ++c) {
        if (g.cities.cities[c].owner == 1) continue;
        uint64_t n = 0;
        uint32_t cost = 0;
        if (toskavel_path_flood_route(&flood, g.cities.cities[c].x, g.cities.cities[c].y, path.data(), path.size(), &n,
                                      &cost) != TOSKAVEL_OK)
            continue;
        if (best.empty() || cost < best_cost) {
            best.assign(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(n));
            best_cost = cost;
        }
    }
    if (best.size() < 2) return stay;
    const uint64_t reach = toskavel_path_turn_reach(g.map, &costs, st.move_class, best.data(), best.size(),
                                                    toskavel_stack_move_points(&st));
    if (reach < 2) return stay;
    uint32_t spent = 0;
    // Adds the cost of entering each route node after the first; node 0 is the stack's own tile.
    for (uint64_t k = 1; k < reach; ++k)
        spent += toskavel_move_tile_cost(&costs, st.move_class, g.map, best[k].x, best[k].y);
    return Stop{best[reach - 1].x, best[reach - 1].y, spent};
}

// The random-map tests replay the same rounds on every run from their seed.
struct Lcg {
    uint64_t state;
    // Steps the 64-bit state and reduces bits 33 and up modulo n, so n must be non-zero. The same
    // seed gives the same sequence on every run.
    uint32_t operator()(uint32_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>((state >> 33) % n);
    }
};

// Side 1's turn on the given costs: half the rounds with the caller's
// scratch, half with the turn's own.
toskavel_status take_turn_on_costs(toskavel_game& g, const toskavel_move_costs& costs, uint64_t tiles,
                                   uint32_t max_step, int round, toskavel_ai_report* rep) {
    // Plays at difficulty 3, so no neutral cap limits the lone stack, and passes no diplomacy, so
    // no city is hidden; model_stop assumes both. The scratch is sized for the whole map and for
    // max_step, the largest cost the caller set.
    std::vector<uint8_t> memory(toskavel_path_scratch_bytes(tiles, max_step));
    toskavel_path_scratch scratch{memory.data(), memory.size()};
    toskavel_ai_params p = params(3);
    p.move_costs = &costs;
    if (round % 2) p.path_scratch = &scratch;
    return toskavel_ai_take_turn(&g, 1, &p, nullptr, rep);
}

// Checks the stack's tile, and that its move points fell by exactly the modelled spend.
void expect_stopped_as_modelled(toskavel_game& g, int32_t s, const toskavel_stack& before, const Stop& want,
                                int round) {
    const toskavel_stack* st = toskavel_stack_at(&g.stacks, static_cast<uint32_t>(s));
    EXPECT_EQ(st->x, want.x) << "round " << round;
    EXPECT_EQ(st->y, want.y) << "round " << round;
    EXPECT_EQ(toskavel_stack_move_points(st), toskavel_stack_move_points(&before) - want.spent) << "round " << round;
}

}  // namespace

// Each round draws a map of 8..47 by 6..35 with terrains 0..5, roads on about one tile in five,
// 1..8 cities owned by sides 0..2, and one side-1 stack with 0..24 points. The stop must match
// model_stop whichever scratch the turn used.
TEST(AiTurn, TargetAndStopMatchRoutingEveryCandidateOnRandomMaps) {
    Lcg next{0x9E3779B97F4A7C15ull};
    int moved = 0;
    for (int round = 0; round < 60; ++round) {
        const uint16_t w = static_cast<uint16_t>(8 + next(40)), h = static_cast<uint16_t>(6 + next(30));
        ScnMap m(w, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                m.terrain(x, y, static_cast<uint8_t>(next(6)));
                if (next(5) == 0) m.road(x, y);
            }
        std::vector<ScnCity> cities;
        const uint32_t n = 1 + next(8);
        for (uint32_t i = 0; i < n; ++i)
            cities.push_back(
                city(static_cast<uint16_t>(next(w)), static_cast<uint16_t>(next(h)), static_cast<uint8_t>(next(3))));
        World world(m, cities);
        toskavel_game& g = world.start();
        toskavel_move_costs costs;
        toskavel_move_cost_table_neutral(&costs);
        // Class 0 is the class put gives every stack. Terrains 0..4 cost 1..6 and 5 is impassable,
        // so 6 is the largest step, the max step passed below.
        for (uint32_t t = 0; t < 5; ++t) costs.cost[0][t] = static_cast<uint16_t>(1 + next(6));
        costs.cost[0][5] = TOSKAVEL_MOVE_IMPASSABLE;
        // A road cost of 0 makes road steps free.
        costs.road_cost[0] = static_cast<uint16_t>(next(2));
        const int32_t s = put(g, 1, static_cast<uint16_t>(next(w)), static_cast<uint16_t>(next(h)), 1,
                              static_cast<uint16_t>(next(25)));
        const toskavel_stack before = *toskavel_stack_at(&g.stacks, static_cast<uint32_t>(s));
        const Stop want = model_stop(g, before, costs);
        toskavel_ai_report rep{};
        ASSERT_EQ(take_turn_on_costs(g, costs, uint64_t{w} * h, 6, round, &rep), TOSKAVEL_OK);
        expect_stopped_as_modelled(g, s, before, want, round);
        moved += static_cast<int>(rep.stacks_moved);
    }
    EXPECT_GT(moved, 30);  // the maps are not all walls
}

// Many cities at equal costs: open maps of cost-2 land with a few roads and
// cities scattered around the stack, so that the cheapest cost is often shared
// by several cities. The earlier city wins, whichever one a search settles
// first.
TEST(AiTurn, TargetsOfEqualCostGoToTheEarlierCityOnRandomMaps) {
    // Ties are made common by mirroring: a new city is often placed at 2s - o, the reflection of
    // an earlier city o through the stack's tile, and on the mostly even cost-2 land both usually
    // cost the same. Rounds where the cheapest cost is shared are counted and must exceed 40 of
    // 200, so the earlier-city rule is really exercised.
    Lcg next{0xD1B54A32D192ED03ull};
    int tied = 0;
    for (int round = 0; round < 200; ++round) {
        const uint16_t w = static_cast<uint16_t>(10 + next(30)), h = static_cast<uint16_t>(10 + next(20));
        ScnMap m(w, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                if (next(40) == 0) m.road(x, y);
                if (next(30) == 0) m.terrain(x, y, 5);
            }
        const uint16_t sx = static_cast<uint16_t>(next(w)), sy = static_cast<uint16_t>(next(h));
        std::vector<ScnCity> cities;
        const uint32_t n = 2 + next(14);
        for (uint32_t i = 0; i < n; ++i) {
            // Most of them mirror an earlier city through the stack's tile.
            uint16_t x = static_cast<uint16_t>(next(w)), y = static_cast<uint16_t>(next(h));
            if (i > 0 && next(4) != 0) {
                const ScnCity& o = cities[next(i)];
                // The mirrored tile is used only when it lies on the map; otherwise the city keeps
                // its random tile.
                const int mx = 2 * sx - o.x, my = 2 * sy - o.y;
                if (mx >= 0 && mx < w && my >= 0 && my < h) {
                    x = static_cast<uint16_t>(mx);
                    y = static_cast<uint16_t>(my);
                }
            }
            cities.push_back(city(x, y, static_cast<uint8_t>(next(3))));
        }
        World world(m, cities);
        toskavel_game& g = world.start();
        toskavel_move_costs costs;
        toskavel_move_cost_table_neutral(&costs);
        costs.cost[0][5] = TOSKAVEL_MOVE_IMPASSABLE;
        const int32_t s = put(g, 1, sx, sy, 1, static_cast<uint16_t>(1 + next(12)));
        const toskavel_stack before = *toskavel_stack_at(&g.stacks, static_cast<uint32_t>(s));
        const Stop want = model_stop(g, before, costs);
        {
            // Count the rounds where the cheapest cost is shared.
            std::vector<uint8_t> memory(toskavel_path_scratch_bytes(uint64_t{w} * h, 2));
            toskavel_path_scratch scratch{memory.data(), memory.size()};
            toskavel_path_flood fl{};
            // Floods from the stack's tile with the same costs and a scratch for steps of at most
            // 2.
            ASSERT_EQ(toskavel_path_flood_scratch(g.map, &costs, 0, sx, sy, 0, &scratch, &fl), TOSKAVEL_OK);
            uint32_t best = 0xFFFFFFFFu, at_best = 0;
            for (int32_t c = 0; c < g.cities.count; ++c) {
                const toskavel_city& ct = g.cities.cities[c];
                const uint32_t t = ct.x + uint32_t{ct.y} * w;
                // Own cities and cities on tiles the flood did not close are left out of the
                // count.
                if (ct.owner == 1 || !fl.closed[t]) continue;
                if (fl.distance[t] < best) {
                    best = fl.distance[t];
                    at_best = 0;
                }
                at_best += fl.distance[t] == best;
            }
            tied += at_best > 1;
        }
        toskavel_ai_report rep{};
        ASSERT_EQ(take_turn_on_costs(g, costs, uint64_t{w} * h, 2, round, &rep), TOSKAVEL_OK);
        expect_stopped_as_modelled(g, s, before, want, round);
    }
    EXPECT_GT(tied, 40);
}

// The winding road to (0, 126) costs 4,160, less than entering (0, 1) at 9,000. But its 4,161
// nodes are too many for the turn, so the stack, with exactly 9,000 points, takes the dearer city
// next to it and captures it, and the far city stays side 2's. The block below first confirms the
// flood's cost and the route's length.
TEST(AiTurn, ACityWhoseRouteIsTooLongGivesWayToTheNextCheapest) {
    // A road winds through 64 corridors of 66 tiles to side 2's city at
    // (0,126): 64 x 66 tiles and 63 connectors, less the two corners cut at
    // each of the 63 turns, make 4,161 nodes and a cost of 4,160. Side 2's
    // other city at (0,1), next to the stack, costs 9,000 to enter.
    ScnMap m(66, 127);
    for (uint32_t y = 0; y < 127; ++y)
        for (uint32_t x = 0; x < 66; ++x) {
            if (y % 2 == 0) {
                m.road(x, y);
            } else {
                // Odd rows are walls of terrain 9 except for one connector tile, alternating
                // between column 65 and column 0, which joins the road rows into one winding
                // route.
                const uint32_t connector = (y / 2) % 2 == 0 ? 65 : 0;
                if (x == connector)
                    m.road(x, y);
                else
                    m.terrain(x, y, 9);
            }
        }
    // (0, 1) would otherwise be wall; as terrain 8 it can be entered, at 9,000.
    m.terrain(0, 1, 8);
    World w(m, {city(0, 126, 2), city(0, 1, 2)});
    toskavel_game& g = w.start();
    toskavel_move_costs costs;
    toskavel_move_cost_table_neutral(&costs);
    costs.cost[0][9] = TOSKAVEL_MOVE_IMPASSABLE;
    costs.cost[0][8] = 9000;
    {
        std::vector<uint8_t> memory(toskavel_path_scratch_bytes(66 * 127, 9000));
        toskavel_path_scratch scratch{memory.data(), memory.size()};
        toskavel_path_flood flood{};
        ASSERT_EQ(toskavel_path_flood_scratch(g.map, &costs, 0, 0, 0, 0, &scratch, &flood), TOSKAVEL_OK);
        // 4,160 is 4,161 nodes less the start tile, each road step costing 1.
        EXPECT_EQ(flood.distance[126 * 66], 4160u);
        std::vector<toskavel_path_node> path(5000);
        uint64_t n = 0;
        ASSERT_EQ(toskavel_path_flood_route(&flood, 0, 126, path.data(), path.size(), &n, nullptr), TOSKAVEL_OK);
        EXPECT_EQ(n, 4161u);
    }
    const int32_t s = put(g, 1, 0, 0, 1, 9000);
    toskavel_ai_params p = params(1);
    p.move_costs = &costs;
    toskavel_ai_report rep{};
    ASSERT_EQ(toskavel_ai_take_turn(&g, 1, &p, nullptr, &rep), TOSKAVEL_OK);
    const toskavel_stack* st = toskavel_stack_at(&g.stacks, static_cast<uint32_t>(s));
    EXPECT_EQ(st->x, 0);
    EXPECT_EQ(st->y, 1);
    EXPECT_EQ(rep.cities_captured, 1u);
    EXPECT_EQ(g.cities.cities[1].owner, 1u);
    EXPECT_EQ(g.cities.cities[0].owner, 2u);
}

namespace {

struct Skill {
    // One skill for make_hero: its kind, its amount a, its cost in ability points, and an optional
    // name.
    uint16_t kind, a, cost;
    const char* name;
};

// Makes a bound hero whose skill i fills level i + 1, with the given ability points. A null skill
// name becomes an empty one.
toskavel_hero make_hero(const std::vector<Skill>& skills, int32_t points) {
    toskavel_hero h;
    toskavel_hero_init(&h, "Hero");
    h.bound = 1;
    for (size_t i = 0; i < skills.size(); ++i) {
        h.skills[i].kind = skills[i].kind;
        h.skills[i].a = skills[i].a;
        std::snprintf(h.skills[i].name, sizeof h.skills[i].name, "%s", skills[i].name ? skills[i].name : "");
        h.skill_costs[i] = skills[i].cost;
    }
    h.ability_points = points;
    return h;
}

// A zeroed spell with a name, a mana cost and up to four (kind, a) effects; leading_effect_count
// takes the number of effects given.
toskavel_spell make_spell(const char* name, uint16_t cost, std::vector<std::pair<uint16_t, uint16_t>> effects) {
    toskavel_spell s;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    std::snprintf(s.name, sizeof s.name, "%s", name);
    s.mana_cost = cost;
    for (size_t i = 0; i < effects.size() && i < 4; ++i) {
        s.effects[i].kind = effects[i].first;
        s.effects[i].a = effects[i].second;
    }
    s.leading_effect_count = effects.size();
    return s;
}

// A codepatch with word 0 set, and word 1 + g set for each group g.
toskavel_codepatch fixes(std::initializer_list<uint32_t> groups) {
    toskavel_codepatch sw{};
    sw.words[0] = 1;
    for (uint32_t g : groups) sw.words[1 + g] = 1;
    return sw;
}
constexpr uint32_t GROUP_DIPLOMACY_MOD = 1;  // fix 2
constexpr uint32_t GROUP_AI_SKILLS = 5;      // fix 6

}  // namespace

// The next tier is the 1-based level of the first skill not yet learned, passing over empty
// levels, so after level 1 it is 3. It is 0 when every skill is learned, and for an unbound hero,
// a hero with no skills or a null hero.
TEST(AiHeroes, NextTier) {
    EXPECT_EQ(toskavel_ai_hero_next_tier(nullptr), 0);
    toskavel_hero h = make_hero({{5, 1, 1, nullptr}, {0, 0, 0, nullptr}, {5, 1, 1, nullptr}}, 0);
    EXPECT_EQ(toskavel_ai_hero_next_tier(&h), 1);
    h.learned[0] = 1;
    EXPECT_EQ(toskavel_ai_hero_next_tier(&h), 3);  // level 2 is empty
    h.learned[2] = 1;
    EXPECT_EQ(toskavel_ai_hero_next_tier(&h), 0);
    h = make_hero({{5, 1, 1, nullptr}}, 0);
    h.bound = 0;
    EXPECT_EQ(toskavel_ai_hero_next_tier(&h), 0);
    h = make_hero({}, 0);
    EXPECT_EQ(toskavel_ai_hero_next_tier(&h), 0);
}

// Plain skills weigh 10a, and 10 when a is 0. Kinds 7 and 17 weigh a times a factor that falls as
// moves rise: 15, 10 and 5 at 5, 16 and 40 moves; with GROUP_AI_SKILLS on, 7, 4 and 2 at 5, 25 and
// 40. Spell skills (kind 20) weigh the spell's weight times 20, or times 10 with the group on,
// when the name matches a stem or the spell's own name, in any letter case. An unmatched or empty
// name weighs 20.
TEST(AiHeroes, SkillBaseWeights) {
    // "FIRE": 10 x 2 + 20 for its effect and 10 for each of three empty
    // slots (the spell-weighing fix off) = 70.
    const toskavel_spell spells[2] = {make_spell("Ice", 3, {{1, 1}}), make_spell("Fire", 3, {{1, 2}})};
    const char* stems[2] = {"ICE", "FIRE"};
    const char* renamed[2] = {"ICE", "BLAZE"};
    const toskavel_codepatch ai = fixes({GROUP_AI_SKILLS});
    struct Row {
        const char* what;
        uint16_t kind, a;
        const char* name;
        uint32_t moves;
        bool fix6;
        const char* const* stems;
        int32_t weight;
    };
    const Row rows[] = {
        {"empty", 0, 3, nullptr, 0, false, stems, 0},
        {"plain", 5, 3, nullptr, 0, false, stems, 30},
        {"plain, no amount", 5, 0, nullptr, 0, false, stems, 10},
        {"moves, few", 7, 2, nullptr, 5, false, stems, 30},
        {"moves, 16", 7, 2, nullptr, 16, false, stems, 20},
        {"moves, many", 17, 2, nullptr, 40, false, stems, 10},
        {"moves, few, fix 6", 7, 2, nullptr, 5, true, stems, 14},
        {"moves, 25, fix 6", 17, 2, nullptr, 25, true, stems, 8},
        {"moves, many, fix 6", 7, 2, nullptr, 40, true, stems, 4},
        {"spell by stem", 20, 0, "fire", 0, false, stems, 20 * 70},
        {"spell by stem, fix 6", 20, 0, "FIRE", 0, true, stems, 10 * 70},
        {"spell by its own name", 20, 0, "Fire", 0, false, renamed, 20 * 70},
        {"spell by its new stem", 20, 0, "BLAZE", 0, false, renamed, 20 * 70},
        {"spell without stems", 20, 0, "fire", 0, false, nullptr, 20 * 70},
        {"unknown spell", 20, 0, "WIND", 0, false, stems, 20},
        {"nameless spell skill", 20, 0, "", 0, false, stems, 20},
    };
    for (const Row& r : rows) {
        toskavel_effect_slot slot{};
        slot.kind = r.kind;
        slot.a = r.a;
        std::snprintf(slot.name, sizeof slot.name, "%s", r.name ? r.name : "");
        const toskavel_codepatch* sw = r.fix6 ? &ai : nullptr;
        EXPECT_EQ(toskavel_ai_hero_skill_base_weight(&slot, r.moves, 0, spells, r.stems, 2, sw), r.weight) << r.what;
        // Without a generator the roll sits at the middle: the weight stays.
        EXPECT_EQ(toskavel_ai_hero_skill_weight(&slot, r.moves, 0, spells, r.stems, 2, sw, nullptr), r.weight)
            << r.what;
    }
    EXPECT_EQ(toskavel_ai_hero_skill_base_weight(nullptr, 0, 0, spells, stems, 2, nullptr), 0);
    EXPECT_EQ(toskavel_ai_hero_skill_weight(nullptr, 0, 0, spells, stems, 2, nullptr, nullptr), 0);
    toskavel_effect_slot spell_slot{};
    spell_slot.kind = 20;
    std::snprintf(spell_slot.name, sizeof spell_slot.name, "FIRE");
    // With no spell table, a spell skill weighs 20 even when its name would match.
    EXPECT_EQ(toskavel_ai_hero_skill_base_weight(&spell_slot, 0, 0, nullptr, stems, 2, nullptr), 20);
    // Warding skills weigh by the tier their bits give.
    for (const uint16_t kind : {uint16_t{23}, uint16_t{50}, uint16_t{51}})
        for (const uint16_t bits : {uint16_t{0}, uint16_t{0xa00}, uint16_t{0xe00}, uint16_t{0x1e00}}) {
            toskavel_effect_slot slot{};
            slot.kind = kind;
            slot.a = 2;
            EXPECT_EQ(toskavel_ai_hero_skill_base_weight(&slot, 0, bits, nullptr, nullptr, 0, nullptr),
                      toskavel_warding_upgrade_weight(nullptr, 2, toskavel_warding_tier_from_bits(bits)));
        }
    // With a generator and fix 6 the weight moves by at most 10 either way.
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 3);
    toskavel_effect_slot plain{};
    plain.kind = 5;
    plain.a = 5;
    bool low = false, high = false;
    // 400 draws from seed 3 must reach both 40 and 60 and never go past them.
    for (int i = 0; i < 400; ++i) {
        const int32_t w = toskavel_ai_hero_skill_weight(&plain, 0, 0, nullptr, nullptr, 0, &ai, &rng);
        EXPECT_GE(w, 40);
        EXPECT_LE(w, 60);
        low |= w == 40;
        high |= w == 60;
    }
    EXPECT_TRUE(low && high);
}

// Skills are learned in level order while the points cover the next cost and its weight reaches
// min_weight. The first skill that fails ends the run, so a heavy skill behind a light one is
// never reached: in "below the minimum", 10 < 15 stops before the 50. Learning a moves skill adds
// its amount to the moves used for later weights. 13 moves become 15, and the next skill drops
// from 30 to 20, under 25.
TEST(AiHeroes, LearningSkills) {
    struct Row {
        const char* what;
        std::vector<Skill> skills;
        int32_t points;
        uint32_t moves;
        int32_t min_weight;
        uint32_t learned;
        int32_t points_left;
    };
    const Row rows[] = {
        {"one point, cost two", {{5, 1, 2, nullptr}}, 1, 0, 0, 0, 1},
        {"two in a row", {{5, 1, 1, nullptr}, {5, 2, 2, nullptr}, {5, 1, 3, nullptr}}, 4, 0, 0, 2, 1},
        {"below the minimum", {{5, 1, 1, nullptr}, {5, 5, 1, nullptr}}, 4, 0, 15, 0, 4},
        {"empty level skipped", {{5, 1, 1, nullptr}, {0, 0, 0, nullptr}, {5, 1, 1, nullptr}}, 4, 0, 0, 2, 2},
        // 15 x 2 = 30 at 13 moves; then 15 moves: 10 x 2 = 20 < 25.
        {"moves change the next weight", {{7, 2, 1, nullptr}, {7, 2, 1, nullptr}}, 4, 13, 25, 1, 3},
        {"moves still few", {{7, 2, 1, nullptr}, {7, 2, 1, nullptr}}, 4, 10, 25, 2, 2},
        {"a spell skill", {{20, 0, 1, "FIRE"}}, 1, 0, 0, 1, 0},
    };
    for (const Row& r : rows) {
        toskavel_hero h = make_hero(r.skills, r.points);
        EXPECT_EQ(toskavel_ai_hero_learn_skills(&h, r.moves, 0, r.min_weight, nullptr, nullptr, 0, nullptr, nullptr),
                  r.learned)
            << r.what;
        EXPECT_EQ(h.ability_points, r.points_left) << r.what;
    }
    // A learned spell skill lets the hero know the spell by the skill's name. A null hero, or an
    // unbound one, learns nothing.
    toskavel_hero h = make_hero({{20, 0, 1, "FIRE"}}, 1);
    ASSERT_EQ(toskavel_ai_hero_learn_skills(&h, 0, 0, 0, nullptr, nullptr, 0, nullptr, nullptr), 1u);
    EXPECT_TRUE(toskavel_hero_knows_spell(&h, "FIRE"));
    EXPECT_EQ(toskavel_ai_hero_learn_skills(nullptr, 0, 0, 0, nullptr, nullptr, 0, nullptr, nullptr), 0u);
    h = make_hero({{5, 1, 1, nullptr}}, 3);
    h.bound = 0;
    EXPECT_EQ(toskavel_ai_hero_learn_skills(&h, 0, 0, 0, nullptr, nullptr, 0, nullptr, nullptr), 0u);
}

// Each call learns one skill for the side: the heaviest next skill a hero can pay for that reaches
// the minimum, with the earlier hero winning ties. Hero 2 goes first (30 at 3 moves, tying hero
// 3's 30), then hero 2's level 2 (30), then hero 3, then hero 0's 10. Hero 4's 80 costs 3 of its 2
// points, and hero 1 belongs to side 2. When nothing qualifies the call gives NOT_FOUND, hero
// 0xFFFFFFFF, level 0 and weight 0.
TEST(AiHeroes, SideLearnsItsSingleBestSkill) {
    World w({city(1, 1, 1), city(8, 8, 2)});
    std::vector<toskavel_hero> heroes = {
        make_hero({{5, 1, 1, nullptr}}, 1),                      // side 1: 10
        make_hero({{5, 9, 1, nullptr}}, 1),                      // side 2: 90
        make_hero({{7, 2, 1, nullptr}, {5, 3, 1, nullptr}}, 2),  // side 1: 15 x 2 = 30, then 30
        make_hero({{5, 3, 1, nullptr}}, 1),                      // side 1: 30
        make_hero({{5, 8, 3, nullptr}}, 2),                      // side 1: 80, too dear
    };
    const uint32_t owners[5] = {1, 2, 1, 1, 1};
    uint32_t moves[5] = {0, 0, 3, 0, 0};
    w.cfg().heroes = heroes.data();
    w.cfg().hero_count = heroes.size();
    w.cfg().hero_owners = owners;
    w.cfg().hero_moves = moves;
    w.cfg().min_skill_weight = 10;
    toskavel_game& g = w.start();
    struct Step {
        toskavel_status status;
        uint32_t hero, level, weight;
    };
    const Step steps[] = {{TOSKAVEL_OK, 2, 1, 30},
                          {TOSKAVEL_OK, 2, 2, 30},
                          {TOSKAVEL_OK, 3, 1, 30},
                          {TOSKAVEL_OK, 0, 1, 10},
                          {TOSKAVEL_NOT_FOUND, 0xFFFFFFFFu, 0, 0}};
    for (const Step& s : steps) {
        // The outputs start at 7, so each step shows that the call writes all three.
        uint32_t hero = 7, level = 7, weight = 7;
        EXPECT_EQ(toskavel_ai_side_learn_best_skill(&g, 1, nullptr, &hero, &level, &weight), s.status);
        EXPECT_EQ(hero, s.hero);
        EXPECT_EQ(level, s.level);
        EXPECT_EQ(weight, s.weight);
    }
    EXPECT_EQ(moves[2], 5u);  // the moves skill's 2 added
    EXPECT_EQ(heroes[1].learned[0], 0);
    EXPECT_EQ(heroes[4].learned[0], 0);
    // The minimum weight keeps light skills out.
    heroes[1] = make_hero({{5, 1, 1, nullptr}}, 1);
    g.hero_owners = nullptr;  // every hero is side 1's now
    g.min_skill_weight = 11;
    uint32_t hero = 0;
    EXPECT_EQ(toskavel_ai_side_learn_best_skill(&g, 1, nullptr, &hero, nullptr, nullptr), TOSKAVEL_NOT_FOUND);
    EXPECT_EQ(hero, 0xFFFFFFFFu);
    EXPECT_EQ(toskavel_ai_side_learn_best_skill(&g, 2, nullptr, nullptr, nullptr, nullptr), TOSKAVEL_NOT_FOUND);
    for (int32_t side : {0, 8, -3})
        EXPECT_EQ(toskavel_ai_side_learn_best_skill(&g, side, nullptr, nullptr, nullptr, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_ai_side_learn_best_skill(nullptr, 1, nullptr, nullptr, nullptr, nullptr), TOSKAVEL_INVALID);
    g.heroes = nullptr;
    EXPECT_EQ(toskavel_ai_side_learn_best_skill(&g, 1, nullptr, nullptr, nullptr, nullptr), TOSKAVEL_INVALID);
}

// Side 1's hero learns level 1 (cost 1) and level 2, a moves skill of 4 that lifts its moves from
// 13 to 17. Level 3 costs 2 with 1 point left, so it is not learned. The side-2 hero is not
// touched during side 1's turn.
TEST(AiHeroes, TurnLearnsSkillsAndKeepsTheMovesCurrent) {
    World w({city(1, 1, 1), city(8, 8, 2)});
    // 1 + 1 points for the first two; the third (2 more) is out of reach.
    std::vector<toskavel_hero> heroes = {make_hero({{5, 1, 1, nullptr}, {7, 4, 1, nullptr}, {5, 1, 2, nullptr}}, 3),
                                         make_hero({{5, 1, 1, nullptr}}, 3)};
    const uint32_t owners[2] = {1, 2};
    uint32_t moves[2] = {13, 13};
    w.cfg().heroes = heroes.data();
    w.cfg().hero_count = heroes.size();
    w.cfg().hero_owners = owners;
    w.cfg().hero_moves = moves;
    toskavel_game& g = w.start();
    ASSERT_EQ(toskavel_ai_take_turn(&g, 1, nullptr, nullptr, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(heroes[0].learned[0], 1);
    EXPECT_EQ(heroes[0].learned[1], 1);
    EXPECT_EQ(heroes[0].learned[2], 0);
    EXPECT_EQ(heroes[0].ability_points, 1);
    EXPECT_EQ(moves[0], 17u);
    EXPECT_EQ(heroes[1].learned[0], 0);  // side 2's
    EXPECT_EQ(moves[1], 13u);
}

// A spell costing 0 is never picked, so C is not chosen even though it is the heaviest at 90 + 20
// + 30 = 140. Of the affordable spells the heaviest wins, and ties go to the earlier one. A bound
// hero limits the choice to the spells it knows, matched by stem or by name; an unbound hero, or
// no hero, filters nothing. When nothing is picked the weight written back is 0.
TEST(AiSpells, PickTheHeaviestAffordableKnownSpell) {
    // Weights without the spell-weighing fix: 10a + 20 per effect, 10 per
    // empty slot. A: 40 + 30 = 70; B: 30 + 30 = 60; D: 70.
    const toskavel_spell spells[4] = {make_spell("A", 5, {{1, 2}}), make_spell("B", 3, {{1, 1}}),
                                      make_spell("C", 0, {{1, 9}}), make_spell("D", 3, {{1, 2}})};
    const char* stems[4] = {"ASTEM", "BSTEM", "CSTEM", ""};
    toskavel_hero knows_b = make_hero({{20, 0, 1, "BSTEM"}, {20, 0, 1, "D"}}, 2);
    // Both skills are learned, so the hero now knows "BSTEM" and "D".
    ASSERT_EQ(toskavel_ai_hero_learn_skills(&knows_b, 0, 0, 0, nullptr, nullptr, 0, nullptr, nullptr), 2u);
    toskavel_hero unbound = knows_b;
    unbound.bound = 0;
    struct Row {
        const char* what;
        const toskavel_hero* hero;
        const char* const* stems;
        int32_t mana;
        int64_t pick;
        uint32_t weight;
    };
    const Row rows[] = {
        {"all affordable: A and D tie, A first", nullptr, stems, 10, 0, 70},
        {"A too dear", nullptr, stems, 4, 3, 70},
        {"nothing affordable", nullptr, stems, 2, -1, 0},
        {"no mana", nullptr, stems, 0, -1, 0},
        {"a hero knows B by stem and D by name", &knows_b, stems, 10, 3, 70},
        {"known by stem only", &knows_b, nullptr, 10, 3, 70},
        {"unbound heroes do not filter", &unbound, stems, 10, 0, 70},
    };
    for (const Row& r : rows) {
        uint32_t weight = 99;
        EXPECT_EQ(toskavel_ai_pick_spell(r.hero, spells, r.stems, 4, r.mana, nullptr, &weight), r.pick) << r.what;
        EXPECT_EQ(weight, r.weight) << r.what;
    }
    // With stems, the hero's "BSTEM" skill maps to spell B; without them nothing maps, so no spell
    // is picked. A null spell table or a count of 0 gives -1.
    toskavel_hero only_b = make_hero({{20, 0, 1, "BSTEM"}}, 1);
    ASSERT_EQ(toskavel_ai_hero_learn_skills(&only_b, 0, 0, 0, nullptr, nullptr, 0, nullptr, nullptr), 1u);
    EXPECT_EQ(toskavel_ai_pick_spell(&only_b, spells, stems, 4, 10, nullptr, nullptr), 1);
    EXPECT_EQ(toskavel_ai_pick_spell(&only_b, spells, nullptr, 4, 10, nullptr, nullptr), -1);
    EXPECT_EQ(toskavel_ai_pick_spell(nullptr, nullptr, stems, 4, 10, nullptr, nullptr), -1);
    EXPECT_EQ(toskavel_ai_pick_spell(nullptr, spells, stems, 0, 10, nullptr, nullptr), -1);
}

// Casts the spell pick_spell would choose at the given tile and takes its cost from the side's
// mana. Big (cost 3) at 10 mana leaves 7; then, with 2 mana, only Small fits. With nothing
// castable the call gives NOT_FOUND and the spell index reads 0xFFFFFFFF, as it also does after
// refused calls. A refused cast leaves the mana untouched.
TEST(AiSpells, CastBestSpell) {
    World w({city(1, 1, 1), city(8, 8, 2)}, 12, 12, (1u << 1) | (1u << 2) | (1u << 3));
    const toskavel_spell spells[2] = {make_spell("Small", 2, {{1, 1}}), make_spell("Big", 3, {{1, 5}})};
    w.cfg().spells = spells;
    w.cfg().spell_count = 2;
    w.cfg().start_mana = 10;
    toskavel_game& g = w.start();
    uint32_t spell = 5;
    toskavel_spell_cast_result res{};
    EXPECT_EQ(toskavel_ai_cast_best_spell(&g, 1, 0, 3, 3, &spell, &res), TOSKAVEL_OK);
    EXPECT_EQ(spell, 1u);
    EXPECT_EQ(res.cost, 3);
    EXPECT_EQ(g.sides[1].mana, 7);
    g.sides[1].mana = 2;
    EXPECT_EQ(toskavel_ai_cast_best_spell(&g, 1, 0, 3, 3, &spell, &res), TOSKAVEL_OK);
    EXPECT_EQ(spell, 0u);
    EXPECT_EQ(g.sides[1].mana, 0);
    EXPECT_EQ(toskavel_ai_cast_best_spell(&g, 1, 0, 3, 3, &spell, &res), TOSKAVEL_NOT_FOUND);
    EXPECT_EQ(spell, 0xFFFFFFFFu);
    // Off the map the cast itself refuses.
    EXPECT_EQ(toskavel_ai_cast_best_spell(&g, 2, 0, 300, 3, &spell, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(g.sides[2].mana, 10);
    g.sides[3].alive = 0;
    for (int32_t side : {0, 3, 8})
        EXPECT_EQ(toskavel_ai_cast_best_spell(&g, side, 0, 3, 3, &spell, &res), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_ai_cast_best_spell(nullptr, 1, 0, 3, 3, &spell, &res), TOSKAVEL_INVALID);
    EXPECT_EQ(spell, 0xFFFFFFFFu);
    // With heroes the caster must be one of the side's.
    std::vector<toskavel_hero> heroes = {make_hero({}, 0), make_hero({}, 0)};
    // Once the game has heroes, the hero index must name one of the side's heroes: hero 0 is side
    // 1's, and 5 and -1 name none. A bound hero limits the pick to the spells it knows, an unbound
    // one does not, and without a spell table the call is INVALID.
    const uint32_t owners[2] = {1, 2};
    g.heroes = heroes.data();
    g.hero_count = 2;
    g.hero_owners = owners;
    EXPECT_EQ(toskavel_ai_cast_best_spell(&g, 2, 0, 3, 3, &spell, &res), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_ai_cast_best_spell(&g, 2, 5, 3, 3, &spell, &res), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_ai_cast_best_spell(&g, 2, -1, 3, 3, &spell, &res), TOSKAVEL_INVALID);
    // A bound hero who knows no spell casts nothing.
    EXPECT_EQ(toskavel_ai_cast_best_spell(&g, 2, 1, 3, 3, &spell, &res), TOSKAVEL_NOT_FOUND);
    heroes[1].bound = 0;
    EXPECT_EQ(toskavel_ai_cast_best_spell(&g, 2, 1, 3, 3, &spell, &res), TOSKAVEL_OK);
    EXPECT_EQ(spell, 1u);
    g.spells = nullptr;
    EXPECT_EQ(toskavel_ai_cast_best_spell(&g, 2, 1, 3, 3, &spell, &res), TOSKAVEL_INVALID);
}

// A side with a stack or a city of its own keeps casting until its mana is below the cost: 10 - 3
// x 3 = 1. With neither, it casts nothing. When heroes are configured, side 1's single unbound
// hero casts the same way.
TEST(AiSpells, TurnSpendsTheManaWhereTheSideStands) {
    const toskavel_spell spells[1] = {make_spell("Bolt", 3, {{1, 1}})};
    struct Row {
        const char* what;
        bool stack, city, heroes;
        int32_t mana_left;
    };
    const Row rows[] = {{"a stack", true, false, false, 1},
                        {"a city", false, true, false, 1},
                        {"neither", false, false, false, 10},
                        {"each of its heroes", true, false, true, 1}};
    for (const Row& r : rows) {
        World w({city(1, 1, r.city ? 1 : 2)});
        w.cfg().spells = spells;
        w.cfg().spell_count = 1;
        w.cfg().start_mana = 10;
        std::vector<toskavel_hero> heroes = {make_hero({}, 0), make_hero({}, 0)};
        // Both heroes are unbound; hero 1 belongs to side 1 and hero 0 to side 2.
        heroes[0].bound = heroes[1].bound = 0;
        const uint32_t owners[2] = {2, 1};
        if (r.heroes) {
            w.cfg().heroes = heroes.data();
            w.cfg().hero_count = 2;
            w.cfg().hero_owners = owners;
        }
        toskavel_game& g = w.start();
        if (r.stack) put(g, 1, 5, 5, 1, 0);
        ASSERT_EQ(toskavel_ai_take_turn(&g, 1, nullptr, nullptr, nullptr), TOSKAVEL_OK) << r.what;
        EXPECT_EQ(g.sides[1].mana, r.mana_left) << r.what;
        EXPECT_EQ(g.sides[2].mana, 10) << r.what;
    }
    // Absurd mana does not keep the turn casting for ever.
    World w({city(1, 1, 1)});
    w.cfg().spells = spells;
    w.cfg().spell_count = 1;
    toskavel_game& g = w.start();
    // The casting in one turn is bounded: from 2,000,000,000 mana the turn spends some, but not
    // half.
    g.sides[1].mana = 2000000000;
    ASSERT_EQ(toskavel_ai_take_turn(&g, 1, nullptr, nullptr, nullptr), TOSKAVEL_OK);
    EXPECT_LT(g.sides[1].mana, 2000000000);
    EXPECT_GT(g.sides[1].mana, 1000000000);
}

namespace {

// Sides 1..4 with one city each and stacks that bring each side's strength
// (cities + units) to the given numbers; a strength of 0 is a dead side
// without a city.
class Diplo {
  public:
    // Four sides with one city each, city s - 1 for side s, all of them active in the mask 0x1E. A
    // strength of 0 hands the side's city to the neutral side and marks the side dead. A strength
    // n above 1 adds a stack of n - 1 units at (10, s), so strength counts the city plus its
    // units. The diplomacy state is initialised for 8 sides.
    explicit Diplo(std::array<int, 5> strength, const toskavel_codepatch* switches = nullptr)
        : w_({city(1, 1, 1), city(3, 3, 2), city(5, 5, 3), city(7, 7, 4)}, 12, 12, 0x1Eu) {
        w_.cfg().switches = switches;
        toskavel_game& g = w_.start();
        for (uint32_t s = 1; s <= 4; ++s) {
            if (strength[s] == 0) {
                g.cities.cities[s - 1].owner = 0;
                g.sides[s].alive = 0;
            }
            if (strength[s] > 1) put(g, s, 10, static_cast<uint16_t>(s), strength[s] - 1);
        }
        toskavel_diplo_init(&d, 8);
    }
    toskavel_game* game() { return &w_.game(); }
    toskavel_diplo d{};

  private:
    World w_;
};

const toskavel_codepatch FIX2 = fixes({GROUP_DIPLOMACY_MOD});

// set_bias takes the bias as an unsigned word: -1 is stored as 0xFFFFFFFF and read back as -1 by
// perm_bias.
uint32_t bias_word(int32_t bias) { return static_cast<uint32_t>(bias); }

}  // namespace

// Side 1 starts at war with side 2. It accepts side 2's peace offer while its ire is below 10 (9
// yes, 10 no). It offers peace itself at ire 4 but not at 10, or, given the game, when side 2 is
// at least twice as strong (1 to 2 and 3 to 6, but not 2 to 3). With GROUP_DIPLOMACY_MOD on, side
// 2's bias of 1 rules out both; 0 and -1 do not, and with the group off the bias is ignored.
TEST(AiDiplomacy, PeaceWithAnEnemy) {
    struct Row {
        const char* what;
        int32_t ire;
        bool offered, with_game, fix2;
        int32_t bias;  // side 2's toward me
        int mine, theirs;
        int relation;
        bool my_offer;
    };
    const Row rows[] = {
        {"offer accepted at ire 9", 9, true, false, false, 0, 1, 1, TOSKAVEL_DIPLO_PEACE, false},
        {"offer refused at ire 10", 10, true, false, false, 0, 1, 1, TOSKAVEL_DIPLO_WAR, false},
        {"calm: I offer", 4, false, false, false, 0, 1, 1, TOSKAVEL_DIPLO_WAR, true},
        {"angry: no offer", 10, false, true, false, 0, 1, 1, TOSKAVEL_DIPLO_WAR, false},
        {"twice as strong, ire 100", 100, false, true, false, 0, 1, 2, TOSKAVEL_DIPLO_WAR, true},
        {"twice as strong, offered at ire 50", 50, true, true, false, 0, 3, 6, TOSKAVEL_DIPLO_WAR, true},
        {"not quite twice", 100, false, true, false, 0, 2, 3, TOSKAVEL_DIPLO_WAR, false},
        {"fix 2, bias 1: no peace", 0, true, true, true, 1, 1, 1, TOSKAVEL_DIPLO_WAR, false},
        {"fix 2, bias 1, strong: no offer", 100, false, true, true, 1, 1, 5, TOSKAVEL_DIPLO_WAR, false},
        {"fix 2, bias 0", 0, true, true, true, 0, 1, 1, TOSKAVEL_DIPLO_PEACE, false},
        {"fix 2, bias -1", 0, true, true, true, -1, 1, 1, TOSKAVEL_DIPLO_PEACE, false},
        {"bias 1 without fix 2", 0, true, true, false, 1, 1, 1, TOSKAVEL_DIPLO_PEACE, false},
    };
    for (const Row& r : rows) {
        Diplo x({0, r.mine, r.theirs, 1, 1}, r.fix2 ? &FIX2 : nullptr);
        toskavel_diplo_declare_war(&x.d, 1, 2);
        if (r.offered) toskavel_diplo_offer_peace(&x.d, 2, 1);
        // ire[1][2] is side 1's ire toward side 2.
        x.d.ire[1][2] = r.ire;
        toskavel_diplo_set_bias(&x.d, 2, 1, bias_word(r.bias));
        ASSERT_EQ(toskavel_diplo_perm_bias(&x.d, 2, 1), r.bias);
        // Rows without the game pass none, so no side's strength is known to the policy.
        toskavel_ai_diplo_policy(r.with_game ? x.game() : nullptr, 1, 1, &x.d);
        EXPECT_EQ(toskavel_diplo_relation_of(&x.d, 1, 2), r.relation) << r.what;
        EXPECT_EQ(toskavel_diplo_peace_offer_pending(&x.d, 1, 2), r.my_offer ? 1 : 0) << r.what;
    }
}

// Side 1, at peace with side 2, accepts side 2's alliance offer only at ire 0, and with
// GROUP_DIPLOMACY_MOD on only when side 2's bias is -1. With no offer made, it proposes an
// alliance when side 3 is at war with both and the ire is 0, again needing bias -1 with the group
// on. All other ire is set to 50, so side 2 is the only candidate.
TEST(AiDiplomacy, Alliances) {
    struct Row {
        const char* what;
        int32_t ire;
        bool offered, common_enemy, fix2;
        int32_t bias;
        int relation;
        bool my_offer;
    };
    const Row rows[] = {
        {"offer accepted at ire 0", 0, true, false, false, 0, TOSKAVEL_DIPLO_ALLIED, false},
        {"not at ire 1", 1, true, false, false, 0, TOSKAVEL_DIPLO_PEACE, false},
        {"fix 2, bias -1", 0, true, false, true, -1, TOSKAVEL_DIPLO_ALLIED, false},
        {"fix 2, bias 0", 0, true, false, true, 0, TOSKAVEL_DIPLO_PEACE, false},
        {"fix 2, bias 1", 0, true, false, true, 1, TOSKAVEL_DIPLO_PEACE, false},
        {"a common enemy", 0, false, true, false, 0, TOSKAVEL_DIPLO_PEACE, true},
        {"a common enemy, fix 2, bias -1", 0, false, true, true, -1, TOSKAVEL_DIPLO_PEACE, true},
        {"a common enemy, fix 2, bias 0", 0, false, true, true, 0, TOSKAVEL_DIPLO_PEACE, false},
        {"a common enemy at ire 1", 1, false, true, false, 0, TOSKAVEL_DIPLO_PEACE, false},
        {"no common enemy", 0, false, false, false, 0, TOSKAVEL_DIPLO_PEACE, false},
    };
    for (const Row& r : rows) {
        Diplo x({0, 1, 1, 1, 1}, r.fix2 ? &FIX2 : nullptr);
        // Nobody else is calm enough for an alliance.
        for (int32_t s = 1; s <= 4; ++s)
            for (int32_t t = 1; t <= 4; ++t) x.d.ire[s][t] = s == t ? 0 : 50;
        x.d.ire[1][2] = r.ire;
        if (r.offered) toskavel_diplo_offer_alliance(&x.d, 2, 1);
        if (r.common_enemy) {
            toskavel_diplo_declare_war(&x.d, 3, 1);
            toskavel_diplo_declare_war(&x.d, 3, 2);
        }
        toskavel_diplo_set_bias(&x.d, 2, 1, bias_word(r.bias));
        toskavel_ai_peace_policy(x.game(), 1, &x.d);
        EXPECT_EQ(toskavel_diplo_relation_of(&x.d, 1, 2), r.relation) << r.what;
        EXPECT_EQ(toskavel_diplo_offer_pending(&x.d, 1, 2), r.my_offer ? 1 : 0) << r.what;
    }
    // A side that was at war at the start of the call makes peace but is
    // not allied in the same call.
    Diplo x({0, 1, 1, 1, 1});
    toskavel_diplo_declare_war(&x.d, 1, 2);
    toskavel_diplo_offer_peace(&x.d, 2, 1);
    toskavel_diplo_offer_alliance(&x.d, 2, 1);
    toskavel_ai_diplo_policy(x.game(), 1, 3, &x.d);
    EXPECT_EQ(toskavel_diplo_relation_of(&x.d, 1, 2), TOSKAVEL_DIPLO_PEACE);
}

// Each call declares at most one war. The target must be a living side not already at war, with no
// peace offer pending from it, toward which ire is at least 90 and whose strength is at most half
// side 1's (2 of 4, but not 3). When sides 2 and 3 both qualify, side 2 gets the war although side
// 3's ire is higher. A war with a living side blocks new ones, but a war with a dead side does
// not. The peace policy never declares war.
TEST(AiDiplomacy, AtMostOneWarOnAWeakSideAtTheTopBand) {
    struct Row {
        const char* what;
        std::array<int, 5> strength;
        int32_t ire2, ire3;
        std::vector<std::array<int32_t, 2>> wars;  // before the call
        bool peace_offer;                          // 2 offered me peace
        bool policy;                               // false: the peace policy
        int relation2, relation3;
    };
    constexpr int W = TOSKAVEL_DIPLO_WAR, P = TOSKAVEL_DIPLO_PEACE;
    const Row rows[] = {
        {"ire 90, half as strong", {0, 4, 2, 4, 4}, 90, 0, {}, false, true, W, P},
        {"ire 89", {0, 4, 2, 4, 4}, 89, 0, {}, false, true, P, P},
        {"more than half as strong", {0, 4, 3, 4, 4}, 90, 0, {}, false, true, P, P},
        {"only one war a call", {0, 4, 2, 1, 4}, 90, 95, {}, false, true, W, P},
        {"not while I am at war", {0, 4, 2, 1, 1}, 90, 95, {{1, 4}}, false, true, P, P},
        {"a war with a dead side does not count", {0, 4, 2, 1, 0}, 90, 95, {{1, 4}}, false, true, W, P},
        {"not on a side at war", {0, 4, 2, 1, 1}, 90, 95, {{2, 4}}, false, true, P, W},
        {"not while peace is offered", {0, 4, 2, 1, 4}, 90, 95, {}, true, true, P, W},
        {"the peace policy declares none", {0, 4, 2, 1, 4}, 90, 95, {}, false, false, P, P},
        {"a dead side is no target", {0, 4, 0, 1, 4}, 90, 95, {}, false, true, P, W},
    };
    for (const Row& r : rows) {
        Diplo x(r.strength);
        for (const auto& war : r.wars) toskavel_diplo_declare_war(&x.d, war[0], war[1]);
        for (int32_t s = 1; s <= 4; ++s)
            for (int32_t t = 1; t <= 4; ++t) x.d.ire[s][t] = s == t ? 0 : 50;
        x.d.ire[1][2] = r.ire2;
        x.d.ire[1][3] = r.ire3;
        if (r.peace_offer) toskavel_diplo_offer_peace(&x.d, 2, 1);
        if (r.policy)
            toskavel_ai_diplo_policy(x.game(), 1, 2, &x.d);
        else
            toskavel_ai_peace_policy(x.game(), 1, &x.d);
        EXPECT_EQ(toskavel_diplo_relation_of(&x.d, 1, 2), r.relation2) << r.what;
        EXPECT_EQ(toskavel_diplo_relation_of(&x.d, 1, 3), r.relation3) << r.what;
    }
    // Without a game nobody's strength is known: no war.
    Diplo x({0, 4, 1, 1, 1});
    x.d.ire[1][2] = 100;
    toskavel_ai_diplo_policy(nullptr, 1, 1, &x.d);
    EXPECT_EQ(toskavel_diplo_relation_of(&x.d, 1, 2), TOSKAVEL_DIPLO_PEACE);
}

// Each bad call must leave the state byte for byte as it was: a null state, sides 0, -1, 8 and 9,
// and side 2 once the state is cut to two sides.
TEST(AiDiplomacy, BadArgumentsDoNothing) {
    Diplo x({0, 4, 1, 1, 1});
    x.d.ire[1][2] = 100;
    const toskavel_diplo before = x.d;
    toskavel_ai_diplo_policy(x.game(), 1, 1, nullptr);
    toskavel_ai_peace_policy(x.game(), 1, nullptr);
    for (int32_t side : {0, -1, 8, 9}) {
        toskavel_ai_diplo_policy(x.game(), side, 1, &x.d);
        toskavel_ai_peace_policy(x.game(), side, &x.d);
    }
    // With the state cut to two sides, side 2 lies outside it.
    x.d.sides = 2;  // side 2 is outside a two-side state
    toskavel_ai_diplo_policy(x.game(), 2, 1, &x.d);
    x.d.sides = before.sides;
    EXPECT_EQ(std::memcmp(&before, &x.d, sizeof before), 0);
}

namespace {

// Plays turns with every side driven by the opponent and returns the saved
// game state after them.
std::vector<uint8_t> play(int32_t difficulty, int turns, uint32_t* captures) {
    // A road runs along row 8, and terrain 3, made impassable below, fills column 12 from rows 2
    // to 13. Three sides start at war with one another, and four cities are neutral. Each turn the
    // current side plays, applies the diplomacy policy at the same difficulty and ends its
    // diplomatic turn, and then the game advances. The loop stops after the given number of turns,
    // when no side is current, or when advance returns 0 or more.
    ScnMap m(24, 16);
    for (uint32_t x = 0; x < 24; ++x) m.road(x, 8);
    for (uint32_t y = 2; y < 14; ++y) m.terrain(12, y, 3);  // a lake with a road across
    World w(m,
            {city(1, 1, 1), city(22, 14, 2), city(1, 14, 3), city(22, 1, 0), city(12, 8, 0), city(6, 4, 0),
             city(17, 11, 0)},
            0x0Eu);
    toskavel_game& g = w.start();
    toskavel_move_costs costs;
    toskavel_move_cost_table_neutral(&costs);
    costs.cost[0][3] = TOSKAVEL_MOVE_IMPASSABLE;
    std::vector<uint8_t> memory(toskavel_path_scratch_bytes(24 * 16, 2));
    toskavel_path_scratch scratch{memory.data(), memory.size()};
    toskavel_diplo d;
    toskavel_diplo_init(&d, 8);
    toskavel_ai_params p = params(difficulty, &d);
    p.move_costs = &costs;
    p.path_scratch = &scratch;
    // Declares each pair's war once, s with every higher t.
    for (int32_t s = 1; s <= 3; ++s)
        for (int32_t t = s + 1; t <= 3; ++t) toskavel_diplo_declare_war(&d, s, t);
    toskavel_game_begin_turn(&g);
    *captures = 0;
    for (int t = 0; t < turns && g.current_side > 0; ++t) {
        toskavel_ai_report r{};
        // The turns draw from the game's own generator, not from one made here.
        EXPECT_EQ(toskavel_ai_take_turn(&g, g.current_side, &p, &g.rng, &r), TOSKAVEL_OK);
        *captures += r.cities_captured;
        toskavel_ai_diplo_policy(&g, g.current_side, difficulty, &d);
        toskavel_diplo_game_end_turn(&d, &g, nullptr);
        if (toskavel_game_advance(&g) >= 0) break;
    }
    std::vector<uint8_t> bytes(toskavel_game_save_size(&g));
    uint64_t n = 0;
    EXPECT_EQ(toskavel_game_save(&g, bytes.data(), bytes.size(), &n), TOSKAVEL_OK);
    bytes.resize(n);
    return bytes;
}

}  // namespace

// Two runs at each difficulty must give identical saved bytes and equal capture counts. More than
// three captures shows that the sides really played.
TEST(AiGame, TheSameSeedPlaysTheSameGame) {
    for (int32_t difficulty : {1, 2, 3}) {
        uint32_t a = 0, b = 0;
        const auto first = play(difficulty, 150, &a);
        const auto second = play(difficulty, 150, &b);
        EXPECT_EQ(first, second) << difficulty;
        EXPECT_EQ(a, b);
        EXPECT_GT(a, 3u) << difficulty;  // the sides did take cities
    }
}
