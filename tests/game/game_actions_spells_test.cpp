// Spells cast in a game: who may cast, the caster's level, the mana spent,
// the armies summoned onto the target, the fog revealed around it and the
// move points given to the stack standing there. Expected rolls come from the
// independent draw model; expected levels and amounts from the spell rules.
#include "lib/game/game_actions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lib/mechanics/hero.h"
#include "lib/mechanics/spell.h"
#include "tests/support/draw_model.h"
#include "tests/support/game_fixture.h"
#include "tests/support/hero_fixture.h"
#include "tests/support/spell_fixtures.h"

using namespace toskavel_test;

namespace {

constexpr uint64_t kSeed = 77;

toskavel_spell spell_of(const std::string& name, uint16_t cost, std::vector<SplEffect> effects) {
    const auto img = spl_image(name, "", cost, std::move(effects));
    toskavel_spell s;
    EXPECT_EQ(toskavel_spl_read_lenient(img.data(), img.size(), &s), TOSKAVEL_OK);
    return s;
}

// Summoned archers march 7 a turn on land, griffins 9 in the air; anything
// else 3 on land.
void spec_of(const char* tag, toskavel_unit_spec* out, void*) {
    const std::string t = tag ? tag : "";
    *out = toskavel_unit_spec{10, 1, 3, 0};
    if (t == "archer") *out = toskavel_unit_spec{10, 1, 7, 0};
    if (t == "griffin") *out = toskavel_unit_spec{10, 1, 9, 2};
}

struct Placed {
    int units = 0;
    int stacks = 0;
    std::map<int, int> by_kind;        // kind -> units
    std::map<int, int> moves_of_kind;  // kind -> move points (all must agree)
    std::map<int, int> class_of_kind;  // kind -> move class of its stack
    bool over_full = false;
    bool mixed_moves = false;
};

Placed placed_on(const toskavel_game& g, uint32_t side, uint16_t x, uint16_t y) {
    Placed p;
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack* s = toskavel_stack_at_const(&g.stacks, i);
        if (!s || s->owner != side || s->x != x || s->y != y) continue;
        ++p.stacks;
        p.over_full = p.over_full || s->unit_count > TOSKAVEL_STACK_UNITS;
        for (int32_t u = 0; u < s->unit_count; ++u) {
            const toskavel_unit& unit = s->units[u];
            ++p.units;
            ++p.by_kind[unit.kind];
            if (p.moves_of_kind.count(unit.kind) && p.moves_of_kind[unit.kind] != unit.move_left) p.mixed_moves = true;
            p.moves_of_kind[unit.kind] = unit.move_left;
            p.mixed_moves = p.mixed_moves || unit.move_left != unit.move_per_turn || unit.flag != 0;
            p.class_of_kind[unit.kind] = static_cast<int>(s->move_class);
        }
    }
    return p;
}

class Spells : public ::testing::Test {
  protected:
    Spells() : scn_(small_scenario(12, 12, {}, (1u << 1) | (1u << 2))), arms_(sample_arms()) {
        cfg_.seed = kSeed;
        cfg_.arms = arms_.data();
        cfg_.arm_count = arms_.size();
        cfg_.unit_spec = spec_of;
        cfg_.start_mana = 20;
        start();
    }
    ~Spells() override { toskavel_game_free(&g_); }
    void start() {
        toskavel_game_free(&g_);
        std::memset(static_cast<void*>(&g_), 0, sizeof g_);
        ASSERT_EQ(toskavel_game_init(&g_, scn_.get(), &cfg_), TOSKAVEL_OK);
    }
    int32_t put(uint32_t owner, uint16_t x, uint16_t y, std::vector<toskavel_unit> units) {
        const int32_t s = toskavel_stack_spawn(&g_.stacks, owner, x, y, 0);
        for (const auto& u : units) toskavel_stack_add_unit(toskavel_stack_at(&g_.stacks, static_cast<uint32_t>(s)), u);
        return s;
    }
    const toskavel_unit& unit(int32_t stack, int32_t i) const {
        return toskavel_stack_at_const(&g_.stacks, static_cast<uint32_t>(stack))->units[i];
    }

    OpenScenario scn_;
    std::vector<toskavel_arm> arms_;
    toskavel_game_config cfg_{};
    toskavel_game g_{};
};

}  // namespace

TEST_F(Spells, RefusalsLeaveTheGameAsItWas) {
    const toskavel_spell summon = spell_of("Horde", 5, {{22, 2, 0, "archer"}, {29, 3, 0, ""}});
    g_.sides[1].mana = 20;
    g_.sides[2].mana = 20;
    struct Case {
        const char* what;
        const toskavel_spell* spell;
        int32_t side;
        uint32_t x, y;
        bool no_map;
    } cases[] = {{"null spell", nullptr, 1, 5, 5, false},     {"neutral side", &summon, 0, 5, 5, false},
                 {"negative side", &summon, -1, 5, 5, false}, {"past the sides", &summon, 8, 5, 5, false},
                 {"dead side", &summon, 3, 5, 5, false},      {"x off the map", &summon, 1, 12, 5, false},
                 {"y off the map", &summon, 1, 5, 12, false}, {"far off the map", &summon, 1, 0xffffffffu, 5, false},
                 {"no map", &summon, 1, 5, 5, true}};
    for (const auto& c : cases) {
        toskavel_rng rng;
        toskavel_rng_seed(&rng, 1);
        toskavel_spell_cast_result out;
        std::memset(&out, 0x5a, sizeof out);
        const toskavel_map* map = g_.map;
        if (c.no_map) g_.map = nullptr;
        EXPECT_EQ(toskavel_game_cast_spell_rng(&g_, c.side, 0, c.spell, c.x, c.y, &rng, &out), TOSKAVEL_INVALID)
            << c.what;
        g_.map = map;
        EXPECT_EQ(out.cost, 0u) << c.what;
        EXPECT_EQ(out.mana_left, 0) << c.what;
        EXPECT_EQ(out.summon_count, 0u) << c.what;
        for (int32_t s = 0; s < TOSKAVEL_GAME_SIDES; ++s)
            EXPECT_EQ(g_.sides[s].mana, s == 1 || s == 2 ? 20 : 0) << c.what;
        EXPECT_EQ(toskavel_game_side_stack_count(&g_, 1), 0) << c.what;
        EXPECT_EQ(toskavel_fog_explored(&g_.fog, 1, 5, 5), 0) << c.what;
        EXPECT_EQ(toskavel_fog_explored(&g_.fog, 3, 5, 5), 0) << c.what;
    }
    EXPECT_EQ(toskavel_game_cast_spell(nullptr, 1, 0, &summon, 5, 5, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_game_cast_spell_rng(nullptr, 1, 0, &summon, 5, 5, nullptr, nullptr), TOSKAVEL_INVALID);
}

TEST_F(Spells, ManaIsSpentOnlyByACastThatHappens) {
    const toskavel_spell ten = spell_of("Haste", 10, {{17, 1, 0, ""}});
    g_.sides[1].mana = 9;
    toskavel_spell_cast_result out{};
    EXPECT_EQ(toskavel_game_cast_spell_rng(&g_, 1, 0, &ten, 3, 3, nullptr, &out), TOSKAVEL_INVALID);
    EXPECT_EQ(out.insufficient_mana, 1u);
    EXPECT_EQ(g_.sides[1].mana, 9);

    g_.sides[1].mana = 10;
    ASSERT_EQ(toskavel_game_cast_spell_rng(&g_, 1, 0, &ten, 3, 3, nullptr, &out), TOSKAVEL_OK);
    EXPECT_EQ(out.insufficient_mana, 0u);
    EXPECT_EQ(out.cost, 10u);
    EXPECT_EQ(out.mana_left, 0);
    EXPECT_EQ(g_.sides[1].mana, 0);
    EXPECT_EQ(g_.sides[2].mana, 20) << "only the caster pays";

    // Without an outcome record the cast still happens and is paid for.
    g_.sides[2].mana = 25;
    ASSERT_EQ(toskavel_game_cast_spell_rng(&g_, 2, 0, &ten, 3, 3, nullptr, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(g_.sides[2].mana, 15);
    // A spell the spell rules refuse (no cost, no effect) costs nothing.
    const toskavel_spell broken = spell_of("Broken", 0, {{17, 1, 0, ""}});
    EXPECT_EQ(toskavel_game_cast_spell_rng(&g_, 2, 0, &broken, 3, 3, nullptr, &out), TOSKAVEL_INVALID);
    EXPECT_EQ(g_.sides[2].mana, 15);
}

// Without heroes the hero argument is the caster's level when it is 1..10.
TEST_F(Spells, LevelWithoutHeroesComesFromTheHeroArgument) {
    const toskavel_spell one = spell_of("Spark", 1, {{7, 1, 0, ""}});
    const struct { uint32_t hero, level; } cases[] = {{0, 1}, {1, 1}, {6, 6}, {10, 10}, {11, 1}, {0xffffffffu, 1}};
    for (const auto& c : cases) {
        g_.sides[1].mana = 5;
        toskavel_spell_cast_result out{};
        ASSERT_EQ(toskavel_game_cast_spell_rng(&g_, 1, c.hero, &one, 2, 2, nullptr, &out), TOSKAVEL_OK) << c.hero;
        EXPECT_EQ(out.level_used, c.level) << c.hero;
    }
}

TEST_F(Spells, SummonsPlaceTheRolledArmiesOnTheTarget) {
    // Level 6 doubles a summon with every fix off: the archers roll 4..10
    // and the unknown tag gives two units of the first army kind.
    const toskavel_spell horde = spell_of("Horde", 5, {{22, 2, 5, "archer"}, {22, 1, 0, "nosuch"}});
    uint64_t seed = 1;
    while (DrawModel(seed).uniform(4, 10) < 9) ++seed;  // a roll that needs two stacks
    DrawModel model(seed);
    const int64_t archers = model.uniform(4, 10);
    toskavel_rng rng;
    toskavel_rng_seed(&rng, seed);
    toskavel_spell_cast_result out{};
    ASSERT_EQ(toskavel_game_cast_spell_rng(&g_, 1, 6, &horde, 5, 5, &rng, &out), TOSKAVEL_OK);
    ASSERT_EQ(out.summon_count, 2u);
    EXPECT_EQ(out.summons[0].roll, archers);
    EXPECT_EQ(out.summons[1].roll, 2);
    Placed p = placed_on(g_, 1, 5, 5);
    EXPECT_EQ(p.by_kind[1], archers) << "archers are army 1";
    EXPECT_EQ(p.by_kind[0], 2) << "an unknown tag falls back to army 0";
    EXPECT_EQ(p.units, archers + 2);
    EXPECT_EQ(p.stacks, (p.units + 7) / 8);
    EXPECT_FALSE(p.over_full);
    EXPECT_FALSE(p.mixed_moves);
    EXPECT_EQ(p.moves_of_kind[1], 7);
    EXPECT_EQ(p.moves_of_kind[0], 3);
    EXPECT_EQ(toskavel_game_side_stack_count(&g_, 2), 0);
    EXPECT_EQ(g_.sides[1].mana, 15);
}

TEST_F(Spells, SummonedFliersStandInAStackOfTheirOwnMoveClass) {
    const toskavel_spell call = spell_of("Call", 2, {{22, 1, 0, "griffin"}, {22, 1, 0, "ARCHER"}});
    ASSERT_EQ(toskavel_game_cast_spell_rng(&g_, 2, 0, &call, 7, 3, nullptr, nullptr), TOSKAVEL_OK);
    Placed p = placed_on(g_, 2, 7, 3);
    EXPECT_EQ(p.stacks, 2);
    EXPECT_EQ(p.by_kind[2], 1);
    EXPECT_EQ(p.class_of_kind[2], 2);
    EXPECT_EQ(p.moves_of_kind[2], 9);
    EXPECT_EQ(p.by_kind[1], 1) << "tags are matched without regard to case";
    EXPECT_EQ(p.class_of_kind[1], 0);
}

// A full pool limits a summon to the room the caster's stack on the target
// still has; the cast itself succeeds and is paid for.
TEST_F(Spells, AFullPoolLimitsTheSummon) {
    const toskavel_spell four = spell_of("Four", 3, {{22, 4, 0, "archer"}});
    const int32_t own = put(1, 4, 4, std::vector<toskavel_unit>(6, toskavel_unit{1, 1, 0, 0}));
    for (uint32_t i = 1; i < TOSKAVEL_STACK_SLOTS; ++i)
        ASSERT_GE(toskavel_stack_spawn(&g_.stacks, 2, static_cast<uint16_t>(i % 12), 11, 0), 0);
    ASSERT_EQ(toskavel_game_cast_spell_rng(&g_, 1, 0, &four, 4, 4, nullptr, nullptr), TOSKAVEL_OK);
    const toskavel_stack* s = toskavel_stack_at_const(&g_.stacks, static_cast<uint32_t>(own));
    EXPECT_EQ(s->unit_count, 8);
    EXPECT_EQ(s->units[7].kind, 1);
    EXPECT_EQ(g_.sides[1].mana, 17);
    EXPECT_EQ(toskavel_game_side_stack_count(&g_, 1), 1);
}

TEST_F(Spells, RevealUncoversTheSquareAroundTheTarget) {
    const struct {
        const char* what;
        uint16_t a;
        uint32_t hero;  // caster level without heroes
        uint32_t radius;
    } cases[] = {{"radius 2 at level 1", 2, 1, 2}, {"tripled at level 9", 1, 9, 3}, {"radius 0", 0, 1, 0}};
    for (const auto& c : cases) {
        start();
        const toskavel_spell eye = spell_of("Eye", 1, {{29, c.a, 0, ""}});
        ASSERT_EQ(toskavel_game_cast_spell_rng(&g_, 2, c.hero, &eye, 6, 6, nullptr, nullptr), TOSKAVEL_OK) << c.what;
        for (uint32_t y = 0; y < 12; ++y)
            for (uint32_t x = 0; x < 12; ++x) {
                const bool inside =
                    c.radius > 0 && x + c.radius >= 6 && x <= 6 + c.radius && y + c.radius >= 6 && y <= 6 + c.radius;
                EXPECT_EQ(toskavel_fog_explored(&g_.fog, 2, x, y), inside ? 1 : 0) << c.what << " " << x << "," << y;
                EXPECT_EQ(toskavel_fog_explored(&g_.fog, 1, x, y), 0) << c.what;
            }
    }
}

// Kind 7 gives the stack's first unit and its heroes move points, kind 17
// every unit; only the caster's first stack on the target gains them.
TEST_F(Spells, MovePointsGoToTheCastersFirstStackOnTheTarget) {
    const toskavel_spell both = spell_of("Wind", 4, {{7, 3, 0, ""}, {17, 2, 0, ""}});
    const int32_t enemy = put(2, 5, 5, {{1, 4, 0, 0}});
    const int32_t first = put(1, 5, 5, {{1, 4, 0, 0}, {1, 4, 1, 0}, {65534, 9, 0, 0}, {1, 4, 128, 0}});
    const int32_t second = put(1, 5, 5, {{1, 4, 0, 0}});
    const int32_t elsewhere = put(1, 5, 6, {{1, 4, 0, 0}});
    ASSERT_EQ(toskavel_game_cast_spell_rng(&g_, 1, 0, &both, 5, 5, nullptr, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(unit(first, 0).move_left, 1 + 3 + 2);
    EXPECT_EQ(unit(first, 1).move_left, 1 + 2);
    EXPECT_EQ(unit(first, 2).move_left, 65535) << "held at the largest count";
    EXPECT_EQ(unit(first, 3).move_left, 1 + 2) << "not a hero in a game without heroes";
    EXPECT_EQ(unit(second, 0).move_left, 1);
    EXPECT_EQ(unit(enemy, 0).move_left, 1);
    EXPECT_EQ(unit(elsewhere, 0).move_left, 1);

    // Kind 7 alone: the others gain nothing.
    const toskavel_spell lead = spell_of("Lead", 1, {{7, 2, 0, ""}});
    ASSERT_EQ(toskavel_game_cast_spell_rng(&g_, 1, 0, &lead, 5, 5, nullptr, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(unit(first, 0).move_left, 8);
    EXPECT_EQ(unit(first, 1).move_left, 3);
    // No stack of the caster on the target: nothing to give, still a cast.
    const int32_t mana = g_.sides[1].mana;
    ASSERT_EQ(toskavel_game_cast_spell_rng(&g_, 1, 0, &both, 9, 9, nullptr, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(g_.sides[1].mana, mana - 4);
}

// The level multiplies the move points as the spell rules say, with the
// game's switches: kind 7 at level 3 counts double with fix 5 and once
// without it.
TEST_F(Spells, MovePointsScaleWithTheLevelAndTheGamesSwitches) {
    const toskavel_spell lead = spell_of("Lead", 1, {{7, 3, 0, ""}});
    const struct {
        bool fix5;
        int gain;
    } cases[] = {{false, 3}, {true, 6}};
    const toskavel_codepatch off = only_fixes({});
    const toskavel_codepatch on = only_fixes({5});
    for (const auto& c : cases) {
        cfg_.switches = c.fix5 ? &on : &off;
        start();
        const int32_t s = put(1, 2, 2, {{0, 4, 0, 0}});
        ASSERT_EQ(toskavel_game_cast_spell_rng(&g_, 1, 3, &lead, 2, 2, nullptr, nullptr), TOSKAVEL_OK);
        EXPECT_EQ(unit(s, 0).move_left, c.gain) << c.fix5;
    }
}

// The game's own generator rolls the summons when no generator is given.
TEST_F(Spells, TheGamesGeneratorRollsWhenNoneIsGiven) {
    const toskavel_spell dice = spell_of("Dice", 1, {{22, 1, 6, "archer"}});
    DrawModel model(kSeed);  // starting a game without neutral garrisons draws nothing
    const int64_t first = model.uniform(1, 6);
    const int64_t second = model.uniform(1, 6);
    toskavel_spell_cast_result out{};
    ASSERT_EQ(toskavel_game_cast_spell(&g_, 1, 0, &dice, 1, 1, &out), TOSKAVEL_OK);
    EXPECT_EQ(out.summons[0].roll, first);
    ASSERT_EQ(toskavel_game_cast_spell(&g_, 1, 0, &dice, 1, 1, &out), TOSKAVEL_OK);
    EXPECT_EQ(out.summons[0].roll, second);
    EXPECT_EQ(placed_on(g_, 1, 1, 1).by_kind[1], first + second);
    // A null generator rolls nothing: the summon brings its minimum.
    ASSERT_EQ(toskavel_game_cast_spell_rng(&g_, 1, 0, &dice, 2, 1, nullptr, &out), TOSKAVEL_OK);
    EXPECT_EQ(placed_on(g_, 1, 2, 1).by_kind[1], 1);
}

// In a game with heroes the caster is a hero of the casting side; a bound
// hero must know the spell by its file stem, and the hero's level counts.
class HeroSpells : public Spells {
  protected:
    HeroSpells()
        : her_(her_record(her_with_skills("Magus", 2, {{20, 0, 0, "HASTE"}, {20, 0, 0, "eye"}}))),
          plain_her_(her_record(her_with_skills("Brute", 2, {{1, 1, 0, ""}}))) {
        heroes_[0] = plain_hero("Aric", 100);            // unbound, level 6
        heroes_[1] = plain_hero("Bryn", 0);              // side 2's
        heroes_[2] = bound_hero("Cato", her_, 40);       // knows HASTE and EYE, level 3
        heroes_[3] = bound_hero("Dara", plain_her_, 0);  // knows no spell
        cfg_.heroes = heroes_;
        cfg_.hero_count = 4;
        cfg_.hero_owners = owners_;
        spells_[0] = spell_of("Haste of Wind", 2, {{17, 1, 0, ""}});
        spells_[1] = spell_of("EYE", 2, {{29, 1, 0, ""}});
        cfg_.spells = spells_;
        cfg_.spell_stems = stems_;
        cfg_.spell_count = 2;
        start();
    }
    toskavel_her her_, plain_her_;
    toskavel_hero heroes_[4];
    const uint32_t owners_[4] = {1, 2, 1, 1};
    toskavel_spell spells_[2];
    const char* stems_[2] = {"haste.spl", ""};
};

TEST_F(HeroSpells, TheCasterMustBeAHeroOfTheSideWhoKnowsTheSpell) {
    const toskavel_spell copy = spells_[0];  // same record, not one of the game's spells
    const struct {
        const char* what;
        uint32_t hero;
        const toskavel_spell* spell;
        toskavel_status status;
        uint32_t level;
    } cases[] = {
        {"unbound hero casts anything at its level", 0, &spells_[0], TOSKAVEL_OK, 6},
        {"the other side's hero", 1, &spells_[0], TOSKAVEL_INVALID, 0},
        {"past the hero table", 4, &spells_[0], TOSKAVEL_INVALID, 0},
        {"far past the hero table", 0x80000000u, &spells_[0], TOSKAVEL_INVALID, 0},
        {"bound hero knows the game's stem", 2, &spells_[0], TOSKAVEL_OK, 3},
        {"empty stem: the record's name", 2, &spells_[1], TOSKAVEL_OK, 3},
        {"outside the table: the record's name", 2, &copy, TOSKAVEL_INVALID, 0},
        {"bound hero without the spell", 3, &spells_[0], TOSKAVEL_INVALID, 0},
    };
    for (const auto& c : cases) {
        g_.sides[1].mana = 10;
        toskavel_spell_cast_result out{};
        EXPECT_EQ(toskavel_game_cast_spell_rng(&g_, 1, c.hero, c.spell, 4, 4, nullptr, &out), c.status) << c.what;
        EXPECT_EQ(out.level_used, c.level) << c.what;
        EXPECT_EQ(g_.sides[1].mana, c.status == TOSKAVEL_OK ? 8 : 10) << c.what;
    }
    // The same hero serves its own side.
    g_.sides[2].mana = 2;
    EXPECT_EQ(toskavel_game_cast_spell_rng(&g_, 2, 1, &spells_[0], 4, 4, nullptr, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(g_.sides[2].mana, 0);
}

TEST_F(HeroSpells, HeroUnitsOnTheTargetGainTheLeadersMovePoints) {
    const toskavel_spell both = spell_of("Wind", 1, {{7, 3, 0, ""}, {17, 2, 0, ""}});
    const int32_t s = put(1, 8, 8, {{0, 4, 0, 0}, {0, 4, 129, 0}, {0, 4, 1, 0}, {0, 4, 130, 0}, {0, 4, 140, 0}});
    // Hero 0 casts at level 6, which doubles both amounts with every fix off.
    ASSERT_EQ(toskavel_game_cast_spell_rng(&g_, 1, 0, &both, 8, 8, nullptr, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(unit(s, 0).move_left, 10);
    EXPECT_EQ(unit(s, 1).move_left, 10) << "hero 1";
    EXPECT_EQ(unit(s, 2).move_left, 4);
    EXPECT_EQ(unit(s, 3).move_left, 10) << "hero 2";
    EXPECT_EQ(unit(s, 4).move_left, 4) << "kind 140 is no hero of this game";
}
