// The computer opponent: difficulty tables, the turn's production, routes,
// moves, attacks and captures on small hand-made maps, hero skills and
// spells, and the diplomacy policy.
#include "lib/ai.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/game_fixture.h"

using namespace toskavel_test;

namespace {

// Owns one toskavel_game. It is zeroed byte by byte on construction and handed to
// toskavel_game_free on destruction. Copying is deleted so that a game is never freed twice, which
// also makes World non-copyable.
struct Game {
    toskavel_game g{};
    Game() { std::memset(static_cast<void*>(&g), 0, sizeof g); }
    ~Game() { toskavel_game_free(&g); }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
};

// Builds a level-1 city named "C" with income 10. The tags become its production slots: the
// default gives one "archer" slot, and an empty list gives a city with slot_count 0, which has
// nothing to build.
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
    // Indexed by unit kind, so 256 entries cover every uint8_t kind.
    int32_t strength[256];
    int32_t hits[256];
};
// The combat_unit hook: ignores the codepatch and takes the kind's strength and hits from the
// Fighter that ctx points at.
void fighter(uint8_t kind, const toskavel_codepatch*, toskavel_combat_unit* out, void* ctx) {
    const auto* f = static_cast<const Fighter*>(ctx);
    *out = toskavel_combat_unit_make(nullptr, f->strength[kind], f->hits[kind], 0);
}

// Spawns a move-class-0 stack and fills it with n units of the given kind, each at full moves
// (moves of moves). Returns the stack's index. For example, put(g, 1, 0, 5, 3, 4, 9) gives side 1
// three kind-9 units with 4 moves at (0,5).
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
    // The scenario is built in the initializer list. The body then gives every kind strength 1 and
    // hits 1, except kind 9 (strength 9, hits 4), and points cfg_ at fight_. That pointer stays
    // valid only because World cannot be copied.
    World(const ScnMap& map, const std::vector<ScnCity>& cities, uint32_t sides = (1u << 1) | (1u << 2))
        : scn_(files(map, cities, sides)) {
        for (int k = 0; k < 256; ++k) {
            fight_.strength[k] = 1;
            fight_.hits[k] = 1;
        }
        fight_.strength[9] = 9;
        fight_.hits[9] = 4;
        cfg_.combat_unit = fighter;
        cfg_.combat_unit_ctx = &fight_;
    }
    // An empty plains map of w x h tiles, 12 x 12 by default.
    explicit World(const std::vector<ScnCity>& cities, uint16_t w = 12, uint16_t h = 12,
                   uint32_t sides = (1u << 1) | (1u << 2))
        : World(ScnMap(w, h), cities, sides) {}
    // Must run after any change through cfg() and before the game is used, since game init reads
    // cfg_. EXPECT rather than ASSERT records a failed scenario or init but still returns the
    // game.
    toskavel_game& start() {
        EXPECT_EQ(scn_.status(), TOSKAVEL_OK);
        EXPECT_EQ(toskavel_game_init(&game_.g, scn_.get(), &cfg_), TOSKAVEL_OK);
        return game_.g;
    }
    toskavel_game_config& cfg() { return cfg_; }

private:
    // Three in-memory files. MAP.DAT holds the map bytes. CITY.DAT holds one record per city, in
    // the given order, so city index i in the game is cities[i]. SIDES.DAT is built from the
    // bitmask, where bit n marks side n active.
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

// Difficulty 1 or below allows one neutral task and needs twice the defenders' count in attackers.
// Difficulty 2 allows two tasks at ratio 1. From 3 up, the cap is 0 at ratio 1; the neutral-task
// test below shows a cap of 0 leaves every task allowed.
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

// The five counters are summed in 64 bits. 2 x 0xFFFFFFFF + 1 = 0x1FFFFFFFF, which a 32-bit sum
// would wrap. A null report counts as 0 actions.
TEST(AiTables, ReportActionsSumsWithoutWrapping) {
    EXPECT_EQ(toskavel_ai_report_actions(nullptr), 0u);
    const toskavel_ai_report r{1, 2, 3, 4, 5};
    EXPECT_EQ(toskavel_ai_report_actions(&r), 15u);
    const toskavel_ai_report big{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 1};
    EXPECT_EQ(toskavel_ai_report_actions(&big), 0x1FFFFFFFFull);
}

// The report is preset to ones so the test can see that a refused call zeroes it. Sides 0, 8 and
// beyond, and negative sides are refused.
TEST(AiTurn, BadArgumentsAndDeadSide) {
    World w({city(1, 1, 1), city(8, 8, 2)});
    toskavel_game& g = w.start();
    toskavel_ai_report r{1, 1, 1, 1, 1};
    EXPECT_EQ(toskavel_ai_take_turn(nullptr, 1, nullptr, nullptr, &r), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_ai_report_actions(&r), 0u);
    for (int32_t side : {0, 8, -1, 100}) EXPECT_EQ(toskavel_ai_take_turn(&g, side, nullptr, nullptr, &r), TOSKAVEL_INVALID);
    // Side 3 is not active: dead; nothing happens.
    put(g, 3, 4, 4, 2);
    // The city handed to inactive side 3 must keep current_slot -1, and side 3's stack must stay
    // at x 4: a dead side's turn succeeds but does nothing and reports nothing.
    g.cities.cities[0].owner = 3;
    r = {1, 1, 1, 1, 1};
    EXPECT_EQ(toskavel_ai_take_turn(&g, 3, nullptr, nullptr, &r), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_ai_report_actions(&r), 0u);
    EXPECT_EQ(g.cities.cities[0].current_slot, -1);
    EXPECT_EQ(toskavel_stack_at(&g.stacks, 0)->x, 4);
}

// Scratch one byte smaller than toskavel_path_scratch_bytes asks for, or null memory of the full
// size, is refused with TOSKAVEL_NO_MEMORY. Nothing changes: no production is set, and the stack
// stays at x 2.
TEST(AiTurn, ScratchOneByteShortIsRefusedBeforeAnythingChanges) {
    World w({city(1, 1, 1), city(8, 8, 2)});
    toskavel_game& g = w.start();
    put(g, 1, 2, 2, 1);
    toskavel_move_costs costs;
    toskavel_move_cost_table_neutral(&costs);
    costs.cost[2][5] = 7;  // flying's largest step decides the size
    // 144 tiles of the 12 x 12 map, sized for the largest step cost of 7 set just above.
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
    // Neutral spec first; then a "g" tag overrides only the gold cost with the number after it, so
    // "g30" costs 30.
    toskavel_unit_spec_neutral(tag, out, nullptr);
    if (tag && tag[0] == 'g') out->gold_cost = static_cast<uint16_t>(std::atoi(tag + 1));
}

// Zeroed params: only the difficulty and the optional diplomacy state are set, and every hook and
// table is null.
toskavel_ai_params params(int32_t difficulty, toskavel_diplo* d = nullptr) {
    toskavel_ai_params p{};
    p.difficulty = difficulty;
    p.diplomacy = d;
    return p;
}

}  // namespace

// At difficulty 2 or below, the first of the cheapest slots is chosen ({g30, g10, g10} gives 1).
// From 3 up, the first of the dearest is chosen ({g30, g10, g30} gives 0). City 1 already builds
// slot 0, so its cheaper g5 slot is never chosen, and productions_set counts city 0 alone.
TEST(AiTurn, ProductionTakesTheCheapestOrAtTheTopTheDearestSlot) {
    struct Row {
        int32_t difficulty;
        std::vector<std::string> tags;
        int32_t slot;
    };
    const Row rows[] = {
        {1, {"g10", "g30", "g30"}, 0}, {2, {"g10", "g30", "g30"}, 0}, {0, {"g10", "g30", "g30"}, 0},
        {3, {"g10", "g30", "g30"}, 1}, {7, {"g10", "g30", "g30"}, 1}, {1, {"g30", "g10", "g10"}, 1},
        {3, {"g30", "g10", "g30"}, 0}, {1, {"g20"}, 0},
    };
    for (const Row& r : rows) {
        World w({city(1, 1, 1, r.tags), city(3, 3, 1, {"g10", "g5"}), city(8, 8, 2, {"g10"}), city(5, 5, 1, {})});
        w.cfg().unit_spec = priced;
        toskavel_game& g = w.start();
        ASSERT_EQ(g.cities.cities[3].slot_count, 0u);
        // Selects slot 0 for city 1 before the turn.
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
    // Plains cost 2 a step and the road costs 1.
    ScnMap m(12, 8);
    for (uint32_t x = 0; x < 12; ++x) m.road(x, 5);
    return m;
}

}  // namespace

// Each row puts a two-unit side-1 stack at (sx, sy) with the given moves. It checks where the
// stack stops, the moves left, and the report's counts.
TEST(AiTurn, StacksGoToTheCheapestCityAndStopWhereTheirMovesEnd) {
    struct Row {
        const char* what;
        std::vector<ScnCity> cities;
        uint16_t sx, sy, moves;
        int32_t x, y;  // x -1: any column
        uint16_t left;
        uint32_t moved, captured;
    };
    // Tie trace: from (0,5), the road to (10,5) costs 10 x 1, and (3,0) is 5 steps of 2. The
    // earlier city wins, so 4 moves of road end at (4,5). In "cheaper off the road", (0,1) costs 4
    // x 2 = 8 < 10, so 4 moves buy 2 steps north, ending at y 3.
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
    // "standing on it" captures without a move, so moved is 0, 4 moves are left, and the fog check
    // expects the tile hidden.
    for (const Row& r : rows) {
        World w(road_map(), r.cities);
        toskavel_game& g = w.start();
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
                owned |= g.cities.cities[c].x == st->x && g.cities.cities[c].y == st->y && g.cities.cities[c].owner == 1;
            EXPECT_TRUE(owned) << r.what;
        }
        // The fog is open around the tile where the stack stopped.
        EXPECT_EQ(toskavel_fog_visible(&g.fog, 1, st->x, st->y), r.moved ? 1 : 0) << r.what;
    }
}

// A side-2 stack on the road blocks the walk. The kind-9 stack stops on the tile before it and
// never attacks it. With bx 1 it cannot step at all; with bx 5 or 7 its 4 moves end at x 4 first.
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
        // The blocker must still exist after the turn.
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

// One entry per on_attack call. The captured value is recorded as 9 when the hook gets no result.
struct HookLog {
    std::vector<std::array<int32_t, 3>> calls;  // attacker, defender, captured
};
void log_attack(void* ctx, int32_t attacker, int32_t defender, const toskavel_attack_result* r) {
    static_cast<HookLog*>(ctx)->calls.push_back({attacker, defender, static_cast<int32_t>(r ? r->city_captured : 9)});
}

}  // namespace

// The kind-9 stack at (8,5) first steps to (9,5) beside the city at (10,5). It attacks only when
// ratio x defenders <= attackers, a generator is given, and the defenders are hostile. On a win it
// takes the city, moves to x 10, and the hook sees {1, defender side, 1}.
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
    // Without diplomacy every side counts as hostile. With it, side 2 is at war, side 3 is not,
    // since no call changes side 3's relation. Neutral side 0's defenders are attacked even so.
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
            EXPECT_EQ(log.calls[0], (std::array<int32_t, 3>{1, static_cast<int32_t>(r.defender_side), 1})) << r.what;
        } else {
            EXPECT_EQ(rep.cities_captured, 0u) << r.what;
            EXPECT_EQ(g.cities.cities[0].owner, 2u) << r.what;
            EXPECT_EQ(st->x, 9) << r.what;
            EXPECT_TRUE(log.calls.empty()) << r.what;
        }
    }
}

// With no diplomacy or at war, side 2's city is a target and the one-unit stack moves. A freshly
// initialised state (the PEACE row changes nothing) or an alliance leaves it no target, so it
// stays.
TEST(AiTurn, DiplomacyDecidesWhichOtherCitiesAreTargets) {
    struct Row {
        int relation;  // -1: no diplomacy state
        uint32_t moved;
    };
    for (const Row& r : {Row{-1, 1}, Row{TOSKAVEL_DIPLO_WAR, 1}, Row{TOSKAVEL_DIPLO_PEACE, 0}, Row{TOSKAVEL_DIPLO_ALLIED, 0}}) {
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

// Each stack has 2 moves, so one plains step of 2 takes it from row 0 to row 1. A row value of 1
// means it took its neutral task. Difficulty 1 or below lets one stack go, 2 lets two, and from 3
// up all three go.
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

// The stack on neutral city 0 with no moves still captures it, and that capture is not counted in
// stacks_moved. At difficulty 1 this uses up the one neutral task. So the stack at (9,9) passes
// over the nearer neutral city at (11,11) and steps one tile north toward (11,0), ending on row 8.
TEST(AiTurn, ANeutralCityTakenWhereTheStackStandsCountsAsATask) {
    World w({city(0, 0, 0), city(11, 11, 0), city(11, 0, 2)});
    toskavel_game& g = w.start();
    put(g, 1, 0, 0, 1, 0);      // on the first neutral city, no moves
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

// Terrain 9 forms a ring over x and y from 0 to 4 around (2,2). Once made impassable for land, it
// leaves (2,2) unreachable. The stack at (2,5) instead takes one 2-cost step east toward (9,2).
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
