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

struct Game {
    toskavel_game g{};
    Game() { std::memset(static_cast<void*>(&g), 0, sizeof g); }
    ~Game() { toskavel_game_free(&g); }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
};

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
    int32_t strength[256];
    int32_t hits[256];
};
void fighter(uint8_t kind, const toskavel_codepatch*, toskavel_combat_unit* out, void* ctx) {
    const auto* f = static_cast<const Fighter*>(ctx);
    *out = toskavel_combat_unit_make(nullptr, f->strength[kind], f->hits[kind], 0);
}

int32_t put(toskavel_game& g, uint32_t owner, uint16_t x, uint16_t y, int n, uint16_t moves = 4, uint8_t kind = 0) {
    const int32_t s = toskavel_stack_spawn(&g.stacks, owner, x, y, 0);
    for (int i = 0; i < n; ++i)
        toskavel_stack_add_unit(toskavel_stack_at(&g.stacks, static_cast<uint32_t>(s)), {moves, moves, kind, 0});
    return s;
}

// A small plains world: side 1 and 2 active, the given cities.
class World {
public:
    explicit World(const std::vector<ScnCity>& cities, uint16_t w = 12, uint16_t h = 12,
                   uint32_t sides = (1u << 1) | (1u << 2))
        : scn_(small_scenario(w, h, cities, sides)) {
        for (int k = 0; k < 256; ++k) {
            fight_.strength[k] = 1;
            fight_.hits[k] = 1;
        }
        fight_.strength[9] = 9;  // kind 9 always beats strength 1
        fight_.hits[9] = 4;
        cfg_.combat_unit = fighter;
        cfg_.combat_unit_ctx = &fight_;
    }
    toskavel_game& start() {
        EXPECT_EQ(toskavel_game_init(&game_.g, scn_.get(), &cfg_), TOSKAVEL_OK);
        return game_.g;
    }
    toskavel_game_config& cfg() { return cfg_; }

private:
    OpenScenario scn_;
    Fighter fight_{};
    toskavel_game_config cfg_{};
    Game game_;
};

}  // namespace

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

TEST(AiTables, ReportActionsSumsWithoutWrapping) {
    EXPECT_EQ(toskavel_ai_report_actions(nullptr), 0u);
    const toskavel_ai_report r{1, 2, 3, 4, 5};
    EXPECT_EQ(toskavel_ai_report_actions(&r), 15u);
    const toskavel_ai_report big{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 1};
    EXPECT_EQ(toskavel_ai_report_actions(&big), 0x1FFFFFFFFull);
}

TEST(AiTurn, BadArgumentsAndDeadSide) {
    World w({city(1, 1, 1), city(8, 8, 2)});
    toskavel_game& g = w.start();
    toskavel_ai_report r{1, 1, 1, 1, 1};
    EXPECT_EQ(toskavel_ai_take_turn(nullptr, 1, nullptr, nullptr, &r), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_ai_report_actions(&r), 0u);
    for (int32_t side : {0, 8, -1, 100}) EXPECT_EQ(toskavel_ai_take_turn(&g, side, nullptr, nullptr, &r), TOSKAVEL_INVALID);
    // Side 3 is not active: dead; nothing happens.
    put(g, 3, 4, 4, 2);
    g.cities.cities[0].owner = 3;
    r = {1, 1, 1, 1, 1};
    EXPECT_EQ(toskavel_ai_take_turn(&g, 3, nullptr, nullptr, &r), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_ai_report_actions(&r), 0u);
    EXPECT_EQ(g.cities.cities[0].current_slot, -1);
    EXPECT_EQ(toskavel_stack_at(&g.stacks, 0)->x, 4);
}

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
