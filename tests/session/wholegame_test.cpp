// Whole games of the sample scenario "Scenario/Vale" with the catalogue of the
// sample data root: what the data root holds for a full game, determinism of
// all-computer games at each difficulty, save -> load -> save through the
// session, and a ruin searched in a running game.
//
// Determinism is checked against a second, independent run (its own
// catalogue, scenario, hero table and session), never against digests taken
// from an earlier run of the code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/game/ruin_search.h"
#include "tests/wholegame/whole_game.h"

using namespace toskavel_test;

namespace {

// Side-turns of the determinism games and the side-turns after which their
// digests are compared.
constexpr uint64_t kSideTurns = 400;
constexpr uint64_t kCheckEvery = 50;

struct GameRun {
    std::vector<std::string> digests;  // one per checkpoint
    AiTotals totals;
    int32_t cities_changed = 0;  // cities whose owner differs from the start
    int32_t winner = -1;
    int32_t diplomacy = 0;  // changes of relations and offers seen after side-turns
    uint64_t skills = 0;    // skills the heroes learned
    bool casts = false;     // some side spent mana (only spells cost mana)
};

// Changes of relations and pending offers between two diplomacy states.
int32_t diplomatic_changes(const toskavel_diplo& a, const toskavel_diplo& b) {
    int32_t n = 0;
    for (int32_t i = 0; i < TOSKAVEL_DIPLO_SIDES; ++i)
        for (int32_t j = 0; j < TOSKAVEL_DIPLO_SIDES; ++j)
            n += (a.relation[i][j] != b.relation[i][j]) + (a.alliance_offer[i][j] != b.alliance_offer[i][j]) +
                 (a.peace_offer[i][j] != b.peace_offer[i][j]);
    return n;
}

// The determinism games: two blocs at war (see two_blocs), every side the
// opponent's at one difficulty.
WholeGameOptions blocs() {
    WholeGameOptions o;
    o.wars = two_blocs();
    return o;
}

// An all-computer game of the sample scenario at one difficulty.
GameRun play(int32_t difficulty, const WholeGameOptions& options = blocs()) {
    GameRun run;
    WholeGame w(options);
    if (!w.ok()) return run;
    std::vector<uint32_t> start_owner;
    for (int32_t c = 0; c < w.game().cities.count; ++c) start_owner.push_back(w.game().cities.cities[c].owner);
    run.digests.push_back(w.digest());
    while (w.side_turns() < kSideTurns && !w.over()) {
        const toskavel_diplo before = w.session().diplomacy;
        w.play_ai_side_turn(difficulty);
        run.diplomacy += diplomatic_changes(before, w.session().diplomacy);
        if (w.side_turns() % kCheckEvery == 0) run.digests.push_back(w.digest());
    }
    if (w.side_turns() % kCheckEvery != 0) run.digests.push_back(w.digest());
    run.totals = w.totals();
    run.winner = w.winner();
    for (const toskavel_hero& h : w.heroes()) run.skills += h.learned_count;
    for (int32_t s = 1; s < w.game().side_count; ++s)
        run.casts |= w.game().sides[s].mana < static_cast<int32_t>(options.start_mana);
    for (int32_t c = 0; c < w.game().cities.count; ++c)
        if (w.game().cities.cities[c].owner != start_owner[static_cast<size_t>(c)]) ++run.cities_changed;
    return run;
}

// ---- the sample data root holds what a game needs ----

TEST(WholeGameData, SampleRootHoldsAFullGame) {
    WholeGame w;
    ASSERT_TRUE(w.ok());
    const toskavel_gamedata& d = w.catalogue();
    const toskavel_game& g = w.game();
    EXPECT_EQ(d.rules_loaded, 1u);
    EXPECT_GE(d.arm_count, 3u);

    // Every slot of a playable side's city names an army the catalogue
    // loaded (by id), so what the opponent builds is what the data says.
    // Only Dunmere's fourth slot, "scout", names none on purpose.
    int owned = 0;
    for (int32_t c = 0; c < g.cities.count; ++c) {
        const toskavel_city& city = g.cities.cities[c];
        if (city.owner == 0) continue;
        ++owned;
        EXPECT_GT(city.slot_count, 0u) << city.name;
        for (uint32_t s = 0; s < city.slot_count; ++s) {
            if (std::string(city.slot_tags[s]) == "scout") continue;
            bool found = false;
            for (uint64_t a = 0; a < d.arm_count; ++a) found |= strcasecmp(d.arms[a].id, city.slot_tags[s]) == 0;
            EXPECT_TRUE(found) << city.name << " slot " << s << " " << city.slot_tags[s];
        }
    }
    EXPECT_EQ(owned, 4);

    // Every side starts with a stack led by its hero, who is bound to a
    // hero record of the catalogue.
    ASSERT_EQ(w.heroes().size(), 4u);
    for (int32_t s = 1; s <= 4; ++s) {
        EXPECT_EQ(toskavel_game_side_stack_count(&g, s), 1) << s;
        const toskavel_hero& h = w.heroes()[static_cast<size_t>(s - 1)];
        EXPECT_EQ(h.bound, 1u) << s;
        EXPECT_EQ(h.record_index, s - 1);
    }

    // Each spell a hero record teaches (skill kind 20) is a spell record of
    // the catalogue, but for the wanderer's far sight ... which is there too.
    for (uint64_t r = 0; r < d.her_count; ++r) {
        toskavel_hero h;
        ASSERT_EQ(toskavel_hero_from_her(&d.hers[r], &h), TOSKAVEL_OK);
        for (const toskavel_effect_slot& skill : h.skills) {
            if (skill.kind != TOSKAVEL_SKILL_GRANTS_SPELL) continue;
            bool found = false;
            for (uint64_t i = 0; i < d.spell_count; ++i)
                found |= toskavel_spell_stem_equals(d.spell_stems[i], skill.name) == 1;
            EXPECT_TRUE(found) << d.her_stems[r] << " teaches " << skill.name;
        }
    }

    // Both ruins can be reached over land from the first city.
    const toskavel_placement_table* ruins = toskavel_scenario_ruins(w.scenario());
    ASSERT_NE(ruins, nullptr);
    ASSERT_EQ(ruins->count, 2);
    for (int32_t i = 0; i < 2; ++i) {
        const uint8_t* rec = ruins->records + static_cast<size_t>(i) * ruins->record_size;
        const uint32_t x = rec[148] | rec[149] << 8, y = rec[150] | rec[151] << 8;
        EXPECT_EQ(toskavel_ruin_search_index_at(w.scenario(), x, y), i);
        std::vector<toskavel_path_node> path(24 * 16);
        uint64_t count = 0;
        uint32_t cost = 0;
        EXPECT_EQ(toskavel_path_find(toskavel_scenario_map(w.scenario()), &w.costs(), TOSKAVEL_MOVE_LAND,
                                     g.cities.cities[0].x, g.cities.cities[0].y, x, y, 0, path.data(), path.size(),
                                     &count, &cost),
                  TOSKAVEL_OK)
            << "ruin " << i;
    }
}

// ---- determinism ----

class WholeGameDifficulty : public ::testing::TestWithParam<int32_t> {};

TEST_P(WholeGameDifficulty, TwoRunsGiveTheSameGame) {
    const int32_t difficulty = GetParam();
    const GameRun a = play(difficulty);
    const GameRun b = play(difficulty);
    ASSERT_FALSE(a.digests.empty());
    EXPECT_EQ(a.digests, b.digests);
    EXPECT_EQ(a.winner, b.winner);

    // The game was not frozen: the opponent built, marched, fought and took
    // cities, and the map changed hands.
    EXPECT_GT(a.totals.productions, 0u);
    EXPECT_GT(a.totals.moves, 0u);
    EXPECT_GT(a.totals.captures, 0u);
    EXPECT_GT(a.totals.attacks, 0u);
    EXPECT_GT(a.cities_changed, 0);
    EXPECT_GT(a.diplomacy, 0);
    EXPECT_GT(a.skills, 0u);
    EXPECT_TRUE(a.casts);
    for (size_t i = 1; i < a.digests.size(); ++i) EXPECT_NE(a.digests[i], a.digests[i - 1]) << "checkpoint " << i;
    std::printf(
        "difficulty %d: %llu side-turns, %llu productions, %llu moves, %llu captures, %llu attacks, %llu blocked, "
        "%d cities changed hands, %d diplomatic changes, winner %d\n",
        difficulty, static_cast<unsigned long long>(a.totals.turns),
        static_cast<unsigned long long>(a.totals.productions), static_cast<unsigned long long>(a.totals.moves),
        static_cast<unsigned long long>(a.totals.captures), static_cast<unsigned long long>(a.totals.attacks),
        static_cast<unsigned long long>(a.totals.blocked), a.cities_changed, a.diplomacy, a.winner);
}

INSTANTIATE_TEST_SUITE_P(Levels, WholeGameDifficulty, ::testing::Values(1, 2, 3));

// A different seed is a different game: the digests are not blind to the
// generator.
TEST(WholeGameDeterminism, TheSeedMatters) {
    WholeGameOptions other = blocs();
    other.seed = 2;
    const GameRun a = play(2);
    const GameRun b = play(2, other);
    ASSERT_EQ(a.digests.size(), b.digests.size());
    EXPECT_NE(a.digests.back(), b.digests.back());
}

// The opponent plays the same whether the caller hands it a path scratch or
// it allocates one per stack.
TEST(WholeGameDeterminism, WithOrWithoutTheCallersScratch) {
    WholeGameOptions own = blocs();
    own.scratch = false;
    const GameRun a = play(3);
    const GameRun b = play(3, own);
    EXPECT_EQ(a.digests, b.digests);
}

// ---- save -> load -> save ----

// At several points of a game: the save loads into a fresh session whose
// own save is the same bytes, and both sessions then play on alike.
class WholeGameSaveLoad : public ::testing::TestWithParam<bool> {};

TEST_P(WholeGameSaveLoad, RoundTripAndPlayOn) {
    WholeGameOptions options = blocs();
    options.seats = GetParam();
    WholeGame original(options);
    ASSERT_TRUE(original.ok());
    const uint64_t points[] = {0, 1, 57, 150, 333};
    for (uint64_t point : points) {
        while (original.side_turns() < point && !original.over()) original.play_ai_side_turn(2);
        const std::vector<uint8_t> saved = original.save();

        WholeGame copy(options);
        ASSERT_TRUE(copy.ok());
        ASSERT_EQ(copy.load(saved), TOSKAVEL_OK) << "at side-turn " << point;
        EXPECT_TRUE(copy.save() == saved) << "at side-turn " << point;
        EXPECT_EQ(copy.game().turn, original.game().turn);
        EXPECT_EQ(copy.game().current_side, original.game().current_side);
        if (options.seats) {
            ASSERT_NE(copy.seats(), nullptr);
            const toskavel_seats& x = *copy.seats();
            const toskavel_seats& y = *original.seats();
            EXPECT_EQ(x.side_count, y.side_count);
            EXPECT_EQ(x.phase, y.phase);
            EXPECT_EQ(x.active, y.active);
            EXPECT_EQ(x.pending_ai, y.pending_ai);
            EXPECT_EQ(x.round, y.round);
            for (int32_t s = 0; s < y.side_count; ++s) {
                EXPECT_EQ(x.seats[s].type, y.seats[s].type) << s;
                EXPECT_EQ(x.seats[s].ai_level, y.seats[s].ai_level) << s;
                EXPECT_EQ(x.seats[s].out, y.seats[s].out) << s;
            }
            EXPECT_EQ(x.game_bound, 1u);
        }

        // Both play on: same games.
        WholeGame& a = original;
        for (int step = 0; step < 4 && !a.over(); ++step) {
            for (int t = 0; t < 10 && !a.over(); ++t) {
                a.play_ai_side_turn(2);
                copy.play_ai_side_turn(2);
            }
            ASSERT_EQ(copy.digest(), a.digest()) << "after loading at side-turn " << point << ", step " << step;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seats, WholeGameSaveLoad, ::testing::Values(false, true));

// A game that runs past turn 65,535 (the largest turn the seats' round
// holds) with seats bound goes on saving and loading.
TEST(WholeGameSeatsRound, SavesAndLoadsPastTheLargestRound) {
    WholeGameOptions options = blocs();
    options.seats = true;
    WholeGame w(options);
    ASSERT_TRUE(w.ok());
    for (int t = 0; t < 8; ++t) w.play_ai_side_turn(2);
    // Jump ahead: the game state is the caller's to set, and the seats
    // follow it at the next turn change.
    w.game().turn = 65534;
    for (int t = 0; t < 16 && !w.over(); ++t) {
        w.play_ai_side_turn(2);
        const std::vector<uint8_t> saved = w.save();
        ASSERT_FALSE(saved.empty()) << "turn " << w.game().turn;
        WholeGame copy(options);
        ASSERT_TRUE(copy.ok());
        ASSERT_EQ(copy.load(saved), TOSKAVEL_OK) << "turn " << w.game().turn;
        EXPECT_TRUE(copy.save() == saved) << "turn " << w.game().turn;
        EXPECT_EQ(copy.game().turn, w.game().turn);
    }
    EXPECT_GT(w.game().turn, 65536);
}

// ---- ruin search in a running game ----

struct RuinTrip {
    bool searched = false;
    toskavel_ruin_search_result result{};
    std::vector<std::string> digests;
};

// Side 1 is played by hand: its hero's stack marches to the nearest ruin by
// least-cost path, as far as its move points go each turn, and searches it.
// The other sides are the opponent's.
RuinTrip ruin_trip(const toskavel_ruin_table* table) {
    RuinTrip trip;
    WholeGame w;
    if (!w.ok()) return trip;
    toskavel_ruin_searched searched;
    toskavel_ruin_search_init(&searched);
    const toskavel_map* map = toskavel_scenario_map(w.scenario());
    const toskavel_placement_table* ruins = toskavel_scenario_ruins(w.scenario());

    const auto hero_stack = [&]() -> int32_t {
        for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
            const toskavel_stack* s = toskavel_stack_at_const(&w.game().stacks, i);
            if (s && s->owner == 1 && s->unit_count > 0 && s->units[0].kind == 128) return static_cast<int32_t>(i);
        }
        return -1;
    };

    for (int round = 0; round < 40 && !trip.searched && !w.over(); ++round) {
        if (w.game().current_side != 1) {
            w.play_ai_side_turn(2);
            continue;
        }
        w.play_own_side_turn([&] {
            const int32_t index = hero_stack();
            if (index < 0) return;
            toskavel_stack* s = toskavel_stack_at(&w.game().stacks, static_cast<uint32_t>(index));
            // The nearest ruin by path cost.
            std::vector<toskavel_path_node> best, path(static_cast<size_t>(map->width) * map->height);
            uint32_t best_cost = UINT32_MAX;
            for (uint16_t r = 0; r < ruins->count; ++r) {
                const uint8_t* rec = ruins->records + static_cast<size_t>(r) * ruins->record_size;
                const uint32_t x = rec[148] | rec[149] << 8, y = rec[150] | rec[151] << 8;
                uint64_t count = 0;
                uint32_t cost = 0;
                if (toskavel_path_find(map, &w.costs(), s->move_class, s->x, s->y, x, y, 0, path.data(), path.size(),
                                       &count, &cost) == TOSKAVEL_OK &&
                    cost < best_cost) {
                    best_cost = cost;
                    best.assign(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(count));
                }
            }
            if (best.empty()) return;
            if (best.size() > 1) {
                const uint64_t reach = toskavel_path_turn_reach(map, &w.costs(), s->move_class, best.data(),
                                                                best.size(), toskavel_stack_move_points(s));
                uint32_t spent = 0;
                uint64_t last = 0;
                for (uint64_t n = 1; n < reach; ++n) {
                    bool foreign = false;
                    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
                        const toskavel_stack* o = toskavel_stack_at_const(&w.game().stacks, i);
                        foreign |= o && o->owner != 1 && o->x == best[n].x && o->y == best[n].y;
                    }
                    if (foreign) break;
                    spent += toskavel_move_tile_cost(&w.costs(), s->move_class, map, best[n].x, best[n].y);
                    last = n;
                }
                if (last == 0) return;
                toskavel_stack_set_pos(s, best[last].x, best[last].y);
                toskavel_stack_spend(s, static_cast<uint16_t>(spent));
                toskavel_fog_reveal(&w.game().fog, 1, s->x, s->y, w.game().fog_radius);
                if (last + 1 < best.size()) return;
            }
            // On the ruin.
            EXPECT_EQ(toskavel_ruin_search_preview(&searched, w.scenario(), &w.game(), 1, static_cast<uint32_t>(index)),
                      0);
            const int32_t gold = w.game().sides[1].gold, mana = w.game().sides[1].mana;
            const int32_t units = s->unit_count;
            const int32_t stacks = toskavel_game_side_stack_count(&w.game(), 1);
            const uint16_t x = s->x, y = s->y;
            ASSERT_EQ(toskavel_ruin_search_apply(&searched, w.scenario(), &w.game(), 1, static_cast<uint32_t>(index),
                                                 table, &trip.result),
                      0);
            trip.searched = true;
            const int64_t amount = trip.result.amount;
            switch (trip.result.outcome) {
            case TOSKAVEL_RUIN_GOLD: EXPECT_EQ(w.game().sides[1].gold, gold + amount); break;
            case TOSKAVEL_RUIN_MANA: EXPECT_EQ(w.game().sides[1].mana, mana + amount); break;
            case TOSKAVEL_RUIN_ALLIES: {
                int32_t on_tile = 0;
                for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
                    const toskavel_stack* o = toskavel_stack_at_const(&w.game().stacks, i);
                    if (o && o->owner == 1 && o->x == x && o->y == y) on_tile += o->unit_count;
                }
                EXPECT_EQ(on_tile, units + std::max<int64_t>(amount, 0));
                break;
            }
            case TOSKAVEL_RUIN_STACK_LOST:
                EXPECT_EQ(toskavel_stack_at_const(&w.game().stacks, static_cast<uint32_t>(index)), nullptr);
                EXPECT_EQ(toskavel_game_side_stack_count(&w.game(), 1), stacks - 1);
                break;
            default: EXPECT_EQ(w.game().sides[1].gold, gold); EXPECT_EQ(w.game().sides[1].mana, mana);
            }
            // The default switches hold the sage fix, whose tier gives the
            // widest radius, 6, whatever the rules say; the square of that
            // radius around the ruin is now explored.
            EXPECT_EQ(trip.result.radius, 6u);
            for (const int dx : {-6, 6})
                for (const int dy : {-6, 6}) {
                    const int tx = x + dx, ty = y + dy;
                    if (tx >= 0 && ty >= 0 && tx < map->width && ty < map->height) {
                        EXPECT_EQ(toskavel_fog_explored(&w.game().fog, 1, static_cast<uint32_t>(tx),
                                                        static_cast<uint32_t>(ty)),
                                  1)
                            << tx << "," << ty;
                    }
                }
            EXPECT_EQ(toskavel_ruin_search_done(&searched, trip.result.ruin), 1);
            EXPECT_EQ(static_cast<int32_t>(trip.result.ruin), toskavel_ruin_search_index_at(w.scenario(), x, y));
            const toskavel_stack* still = toskavel_stack_at_const(&w.game().stacks, static_cast<uint32_t>(index));
            if (still) {
                EXPECT_EQ(
                    toskavel_ruin_search_preview(&searched, w.scenario(), &w.game(), 1, static_cast<uint32_t>(index)),
                    2);
            }
        });
        trip.digests.push_back(w.digest());
    }
    // The game goes on after the search, and still saves and loads.
    for (int t = 0; t < 40 && !w.over(); ++t) w.play_ai_side_turn(2);
    trip.digests.push_back(w.digest());
    const std::vector<uint8_t> saved = w.save();
    EXPECT_EQ(w.load(saved), TOSKAVEL_OK);
    EXPECT_TRUE(w.save() == saved);
    return trip;
}

// The default table, and tables that force one outcome each, so that every
// kind of reward is applied inside a running game.
TEST(WholeGameRuins, AStackMarchesToARuinAndSearchesIt) {
    struct Case {
        const char* name;
        bool forced;
        toskavel_ruin_table table;
        uint32_t outcome;
    } cases[] = {
        {"default table", false, {}, 0},
        {"gold", true, {{0, 1, 0, 0, 0, 0}}, TOSKAVEL_RUIN_GOLD},
        {"mana", true, {{0, 0, 1, 0, 0, 0}}, TOSKAVEL_RUIN_MANA},
        {"allies", true, {{0, 0, 0, 1, 0, 0}}, TOSKAVEL_RUIN_ALLIES},
        {"stack lost", true, {{0, 0, 0, 0, 0, 1}}, TOSKAVEL_RUIN_STACK_LOST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const toskavel_ruin_table* table = c.forced ? &c.table : nullptr;
        const RuinTrip a = ruin_trip(table);
        ASSERT_TRUE(a.searched) << "side 1's hero never reached a ruin";
        EXPECT_LT(a.result.outcome, TOSKAVEL_RUIN_OUTCOMES);
        if (c.forced) {
            EXPECT_EQ(a.result.outcome, c.outcome);
        }
        const RuinTrip b = ruin_trip(table);
        EXPECT_EQ(a.result.outcome, b.result.outcome);
        EXPECT_EQ(a.result.amount, b.result.amount);
        EXPECT_EQ(a.digests, b.digests);
        std::printf("%s: ruin %u searched, outcome %u, amount %lld, sage radius %u\n", c.name, a.result.ruin,
                    a.result.outcome, static_cast<long long>(a.result.amount), a.result.radius);
    }
}

}  // namespace
