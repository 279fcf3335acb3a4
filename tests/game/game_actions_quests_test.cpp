// Quests in a game: which sides and heroes may take, advance, complete,
// cancel and fail them, the rewards in gold and experience a completion
// brings (rolled by the independent draw model here), the penalty of a
// cancel, and the quests that end when a hero falls in battle.
#include "lib/game/game_actions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "lib/mechanics/hero.h"
#include "tests/support/battle_model.h"
#include "tests/support/draw_model.h"
#include "tests/support/game_fixture.h"
#include "tests/support/hero_fixture.h"
#include "tests/support/spell_fixtures.h"

using namespace toskavel_test;

namespace {

// Seeds the game's generator and every DrawModel, so the model's draws line up one for one with
// the game's draws when the game has drawn nothing else first.
constexpr uint64_t kSeed = 4242;
// Refused takes write this value into the slot output, and the take helper starts from it, so a
// slot that was never set stays recognisable.
constexpr uint32_t kNoSlot = 0xffffffffu;

// XP for difficulties 0, 1 and 2 is 30, 12 and 50, and every difficulty may be taken; the
// completion table's xp column follows these numbers.
const std::string kAllQuests =
    "[HEROES]\nXPForEasyQuest = 30\nXPForAverageQuest = 12\nXPForHardQuest = 50\n"
    "[QUESTS]\nEasyQuests = On\nAverageQuests = On\nHardQuests = On\n";
// Same experience, but difficulty 2 is switched off, so taking a hard quest returns
// TOSKAVEL_QUEST_TAKE_BLOCKED rather than a bad-request status.
const std::string kNoHardQuests =
    "[HEROES]\nXPForEasyQuest = 30\nXPForAverageQuest = 12\nXPForHardQuest = 50\n"
    "[QUESTS]\nEasyQuests = On\nAverageQuests = On\nHardQuests = Off\n";

// Kind 9 always beats a hero of strength 1; kind 5 is a weak soldier.
void fighters(uint8_t kind, const toskavel_codepatch*, toskavel_combat_unit* out, void*) {
    // Kinds from 128 up become a hero unit; the battle test places 128 for side 1's hero 0 and 129
    // for side 2's hero 1.
    if (kind >= 128)
        *out = toskavel_combat_unit_make("Hero", 1, 1, 1);
    else if (kind == 9)
        *out = toskavel_combat_unit_make("Ogre", 9, 4, 0);
    else
        *out = toskavel_combat_unit_make("Levy", 1, 1, 0);
}

// The defaults give no rules, no fixes switched on, and a hero table with owners; each test
// changes only what it checks.
struct QuestSetup {
    const char* rules = nullptr;  // rules text, or none
    // Tests switch on fix 14, 15 or 16 one at a time, so each behaviour is seen both with and
    // without its fix.
    toskavel_codepatch switches = only_fixes({});
    // Off leaves the hero table out of the config; then any hero index serves and no experience
    // can be recorded.
    bool heroes = true;
    // Off passes no owner list, and every hero then serves side 1.
    bool owners = true;
};

// A 10 x 10 game of sides 1 and 2 with 100 gold each; heroes Ana (side 1),
// Ben (side 2) and Cal (side 1), all unbound at 0 XP.
class QuestGame {
  public:
    // Bits 1 and 2 of the mask make sides 1 and 2 the only live sides, so side 3 acts as a dead
    // side in the refusal tables.
    explicit QuestGame(const QuestSetup& s) : setup_(s), scn_(small_scenario(10, 10, {}, (1u << 1) | (1u << 2))) {
        heroes_[0] = plain_hero("Ana", 0);
        heroes_[1] = plain_hero("Ben", 0);
        heroes_[2] = plain_hero("Cal", 0);
        // Rules are parsed only when text is given; otherwise cfg.rules stays null and completions
        // give no experience.
        if (s.rules) rules_ = std::make_unique<toskavel_rules>(rules_from(s.rules));
        toskavel_game_config cfg{};
        cfg.seed = kSeed;
        cfg.start_gold = 100;
        cfg.rules = rules_.get();
        // The game is handed a pointer to this object's own copy of the switches, so it stays
        // valid for as long as the game does.
        cfg.switches = &setup_.switches;
        cfg.combat_unit = fighters;
        if (s.heroes) {
            cfg.heroes = heroes_;
            cfg.hero_count = 3;
            // The owner list is passed only together with the hero table.
            cfg.hero_owners = s.owners ? owners_ : nullptr;
        }
        // The game record is zeroed before init, and init is expected to succeed before any test
        // action runs.
        std::memset(static_cast<void*>(&g), 0, sizeof g);
        EXPECT_EQ(toskavel_game_init(&g, scn_.get(), &cfg), TOSKAVEL_OK);
    }
    // Copies are deleted because the game writes into heroes_ (completions raise their XP) and
    // points at this object's switches and owners.
    ~QuestGame() { toskavel_game_free(&g); }
    QuestGame(const QuestGame&) = delete;
    QuestGame& operator=(const QuestGame&) = delete;

    // Counts active slots across all sides; refusal tests use a result of 0 to show that nothing
    // was taken.
    int active_quests() const {
        int n = 0;
        for (const auto& side : g.quests)
            for (const auto& q : side.quests) n += q.active ? 1 : 0;
        return n;
    }
    // Fails the test unless the take succeeds, and returns the slot it filled, or kNoSlot if none
    // was written.
    uint32_t take(int32_t side, uint32_t kind, uint32_t difficulty, int32_t hero) {
        uint32_t slot = kNoSlot;
        EXPECT_EQ(toskavel_game_quest_take(&g, side, kind, difficulty, hero, &slot), TOSKAVEL_QUEST_TAKEN);
        return slot;
    }

    // Public so tests can set the turn and gold directly and read the quest tables.
    toskavel_game g{};
    // The game updates xp and level in place here; the tests read them to check experience.
    toskavel_hero heroes_[3];

  private:
    QuestSetup setup_;
    OpenScenario scn_;
    std::unique_ptr<toskavel_rules> rules_;
    // Ana and Cal serve side 1, Ben serves side 2.
    const uint32_t owners_[3] = {1, 2, 1};
};

// Spawns one stack and adds one unit per listed kind; the returned index is the stack used to
// attack.
int32_t put(toskavel_game& g, uint32_t owner, uint16_t x, uint16_t y, std::initializer_list<uint8_t> kinds) {
    const int32_t s = toskavel_stack_spawn(&g.stacks, owner, x, y, 0);
    for (uint8_t k : kinds)
        toskavel_stack_add_unit(toskavel_stack_at(&g.stacks, static_cast<uint32_t>(s)), {4, 4, k, 0});
    return s;
}

}  // namespace

// Each refusal must leave the slot as kNoSlot and no quest active; a disabled difficulty reports
// BLOCKED, while malformed requests report BAD_REQUEST.
TEST(GameQuests, TakeRefusesBadSidesAndHeroesAndQuestsTheRulesSwitchOff) {
    QuestSetup s;
    s.rules = kNoHardQuests.c_str();
    QuestGame q(s);
    const struct {
        const char* what;
        int32_t side;
        uint32_t difficulty;
        int32_t hero;
        toskavel_quest_take_result status;
    } cases[] = {
        {"neutral side", 0, 0, 0, TOSKAVEL_QUEST_TAKE_BAD_REQUEST},
        {"negative side", -1, 0, 0, TOSKAVEL_QUEST_TAKE_BAD_REQUEST},
        {"past the sides", 8, 0, 0, TOSKAVEL_QUEST_TAKE_BAD_REQUEST},
        {"dead side", 3, 0, 0, TOSKAVEL_QUEST_TAKE_BAD_REQUEST},
        {"negative hero", 1, 0, -1, TOSKAVEL_QUEST_TAKE_BAD_REQUEST},
        {"the other side's hero", 1, 0, 1, TOSKAVEL_QUEST_TAKE_BAD_REQUEST},
        {"hero past the table", 1, 0, 3, TOSKAVEL_QUEST_TAKE_BAD_REQUEST},
        {"side 2 with side 1's hero", 2, 0, 0, TOSKAVEL_QUEST_TAKE_BAD_REQUEST},
        {"hard quests are off", 1, 2, 0, TOSKAVEL_QUEST_TAKE_BLOCKED},
    };
    for (const auto& c : cases) {
        // Starts at 3 so the check proves that a refusal overwrites the slot instead of leaving it
        // alone.
        uint32_t slot = 3;
        EXPECT_EQ(toskavel_game_quest_take(&q.g, c.side, 0, c.difficulty, c.hero, &slot), c.status) << c.what;
        EXPECT_EQ(slot, kNoSlot) << c.what;
        EXPECT_EQ(q.active_quests(), 0) << c.what;
    }
    // A null game is refused even with a null slot pointer.
    EXPECT_EQ(toskavel_game_quest_take(nullptr, 1, 0, 0, 0, nullptr), TOSKAVEL_QUEST_TAKE_BAD_REQUEST);

    // The turn set here must come back as turn_taken.
    q.g.turn = 5;
    uint32_t slot = kNoSlot;
    // Cal (index 2) serves side 1, and difficulty 1 is on in kNoHardQuests, so this take succeeds.
    ASSERT_EQ(toskavel_game_quest_take(&q.g, 1, 1, 1, 2, &slot), TOSKAVEL_QUEST_TAKEN);
    EXPECT_EQ(slot, 0u);
    const toskavel_quest* taken = toskavel_game_quest_at_const(&q.g, 1, 0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->active, 1u);
    EXPECT_EQ(taken->reward_kind, 1u);
    EXPECT_EQ(taken->difficulty, 1u);
    EXPECT_EQ(taken->hero, 2);
    EXPECT_EQ(taken->turn_taken, 5);
    EXPECT_EQ(taken->progress, 0u);
    // Side 2 uses Ben and gets slot 0 again.
    ASSERT_EQ(toskavel_game_quest_take(&q.g, 2, 0, 0, 1, &slot), TOSKAVEL_QUEST_TAKEN);
    EXPECT_EQ(slot, 0u) << "each side has its own slots";
    // Without fix 14, a second take in the same turn goes into the next free slot, 1.
    ASSERT_EQ(toskavel_game_quest_take(&q.g, 1, 0, 0, 0, &slot), TOSKAVEL_QUEST_TAKEN) << "a second take in one turn";
    EXPECT_EQ(slot, 1u);
}

// With no hero table, hero 17 is accepted, and with no rules every difficulty 0..2 is on; 3 is
// still malformed.
TEST(GameQuests, WhoMayServeWithoutAHeroTableOrOwners) {
    QuestSetup none;  // no rules, no heroes: any hero index serves, any difficulty is on
    none.heroes = false;
    QuestGame a(none);
    EXPECT_EQ(a.take(2, 0, 2, 17), 0u);
    uint32_t slot = 0;
    EXPECT_EQ(toskavel_game_quest_take(&a.g, 2, 0, 3, 0, &slot), TOSKAVEL_QUEST_TAKE_BAD_REQUEST)
        << "no such difficulty";

    QuestSetup side_one;  // heroes without owners all serve side 1
    side_one.owners = false;
    QuestGame b(side_one);
    // Without owners, Ben (index 1) serves side 1, and side 2 cannot use him.
    EXPECT_EQ(b.take(1, 0, 0, 1), 0u);
    EXPECT_EQ(toskavel_game_quest_take(&b.g, 2, 0, 0, 1, &slot), TOSKAVEL_QUEST_TAKE_BAD_REQUEST);
}

// Fix 14 allows one take per side per turn; the refusal also resets the slot to kNoSlot.
TEST(GameQuests, OneQuestATurnWithFix14) {
    QuestSetup s;
    s.switches = only_fixes({14});
    QuestGame q(s);
    q.g.turn = 3;
    EXPECT_EQ(q.take(1, 0, 0, 0), 0u);
    uint32_t slot = 0;
    EXPECT_EQ(toskavel_game_quest_take(&q.g, 1, 0, 0, 2, &slot), TOSKAVEL_QUEST_TAKE_ONE_PER_TURN);
    EXPECT_EQ(slot, kNoSlot);
    // A new turn lifts the limit, and the quest goes into slot 1 because slot 0 is still active.
    q.g.turn = 4;
    EXPECT_EQ(q.take(1, 0, 0, 2), 1u);
}

// Runs twice: without fix 15 only the quest's own hero advances it; with fix 15 Cal may, and he
// becomes the quest's hero.
TEST(GameQuests, AdvanceByTheQuestsHeroOrWithFix15AnyHeroOfTheSide) {
    for (const bool f15 : {false, true}) {
        QuestSetup s;
        s.switches = f15 ? only_fixes({15}) : only_fixes({});
        QuestGame q(s);
        const uint32_t slot = q.take(1, 0, 0, 0);
        // The pointer is into the game's slot, so it shows each advance as it happens.
        const toskavel_quest* quest = toskavel_game_quest_at_const(&q.g, 1, slot);
        EXPECT_EQ(toskavel_game_quest_advance(&q.g, 1, slot, 1), TOSKAVEL_INVALID) << "the other side's hero";
        EXPECT_EQ(toskavel_game_quest_advance(&q.g, 2, slot, 1), TOSKAVEL_INVALID) << "side 2 has no quest there";
        EXPECT_EQ(toskavel_game_quest_advance(&q.g, 0, slot, 0), TOSKAVEL_INVALID);
        // Slot 5 was never taken, so it is inactive.
        EXPECT_EQ(toskavel_game_quest_advance(&q.g, 1, 5, 0), TOSKAVEL_INVALID) << "empty slot";
        EXPECT_EQ(quest->progress, 0u);
        ASSERT_EQ(toskavel_game_quest_advance(&q.g, 1, slot, 0), TOSKAVEL_OK);
        EXPECT_EQ(quest->progress, 1u);
        // Cal belongs to side 1, so only the fix decides this case.
        EXPECT_EQ(toskavel_game_quest_advance(&q.g, 1, slot, 2), f15 ? TOSKAVEL_OK : TOSKAVEL_INVALID) << f15;
        EXPECT_EQ(quest->progress, f15 ? 2u : 1u);
        EXPECT_EQ(quest->hero, f15 ? 2 : 0);
    }
}

// A completion rolls the reward dice with the game's generator: kind 0 pays
// gold into the side's treasury; every completion gives the hero the
// quest's experience.
TEST(GameQuests, CompletionPaysGoldAndExperience) {
    // Each case fixes the dice and the experience one completion must give.
    struct Case {
        uint32_t kind, difficulty;
        bool f16;
        // The amount is modifier plus a 1..sides roll; for example, kind 0, difficulty 0, fix off
        // gives 200 + 1..400, that is 201..600.
        int64_t sides, modifier;  // sides 0: no reward, nothing drawn
        int64_t xp;
        // From the table: 12 XP gives level 2, 30 gives 3 and 50 gives 4.
        int32_t level;  // of an unbound hero with that XP
    } cases[] = {
        {0, 0, false, 400, 200, 30, 3}, {0, 1, false, 600, 600, 12, 2}, {1, 1, false, 10, 10, 12, 2},
        {1, 2, false, 20, 20, 50, 4},   {1, 0, false, 0, 0, 30, 3},     {2, 2, false, 0, 0, 50, 4},
        {0, 2, false, 0, 0, 50, 4},     {0, 0, true, 100, 100, 30, 3},  {0, 1, true, 200, 300, 12, 2},
        {1, 1, true, 5, 5, 12, 2},      {1, 2, true, 6, 11, 50, 4},
    };
    // A fresh game for each case keeps the model's first draw aligned with the game's first draw.
    for (const auto& c : cases) {
        QuestSetup s;
        s.rules = kAllQuests.c_str();
        s.switches = c.f16 ? only_fixes({16}) : only_fixes({});
        QuestGame q(s);
        const std::string what =
            "kind " + std::to_string(c.kind) + " difficulty " + std::to_string(c.difficulty) + (c.f16 ? " fix 16" : "");
        // The model matches only if neither init nor the take drew from the game's generator; the
        // check after the completion proves this.
        DrawModel model(kSeed);
        // When there are no dice, nothing is drawn and the reward amount is 0.
        const int64_t amount = c.sides > 0 ? c.modifier + model.uniform(1, c.sides) : 0;
        const uint32_t slot = q.take(1, c.kind, c.difficulty, 0);
        // Preset to 99 so the checks show that the completion overwrote both fields.
        toskavel_quest_reward reward{99, 99};
        ASSERT_EQ(toskavel_game_quest_complete(&q.g, 1, slot, 0, &reward), TOSKAVEL_OK) << what;
        EXPECT_EQ(reward.kind, c.kind) << what;
        EXPECT_EQ(reward.amount, amount) << what;
        // Only kind 0 pays into the treasury, although other kinds still report their rolled
        // amount.
        EXPECT_EQ(q.g.sides[1].gold, c.kind == 0 ? 100 + amount : 100) << what;
        EXPECT_EQ(q.g.sides[2].gold, 100) << what;
        EXPECT_EQ(q.heroes_[0].xp, c.xp) << what;
        EXPECT_EQ(q.heroes_[0].level, c.level) << what;
        EXPECT_EQ(q.heroes_[2].xp, 0) << what;
        // A completion frees the slot.
        EXPECT_EQ(toskavel_game_quest_at_const(&q.g, 1, slot)->active, 0u) << what;
        // Nothing but the reward roll was drawn.
        EXPECT_EQ(toskavel_rng_uniform(&q.g.rng, 1, 1000000), model.uniform(1, 1000000)) << what;
    }
}

// Checks the payout when rules or the hero table are missing, and that the treasury cannot go past
// its largest value.
TEST(GameQuests, CompletionWithoutRulesOrHeroesPaysOnlyGold) {
    QuestSetup bare;
    // With fix 16, kind 0 at difficulty 0 rolls 100 + 1..100.
    bare.switches = only_fixes({16});
    QuestGame a(bare);
    DrawModel model(kSeed);
    // The reward is added to the starting 100, giving 201..300.
    const int64_t amount = 100 + model.uniform(1, 100);
    ASSERT_EQ(toskavel_game_quest_complete(&a.g, 1, a.take(1, 0, 0, 0), 0, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(a.g.sides[1].gold, 100 + amount);
    EXPECT_EQ(a.heroes_[0].xp, 0) << "no rules: no experience";

    QuestSetup no_heroes;
    no_heroes.rules = kAllQuests.c_str();
    no_heroes.heroes = false;
    QuestGame b(no_heroes);
    // With no hero table, hero 7 is accepted, and a null reward pointer is allowed.
    ASSERT_EQ(toskavel_game_quest_complete(&b.g, 2, b.take(2, 0, 0, 7), 7, nullptr), TOSKAVEL_OK);
    EXPECT_GT(b.g.sides[2].gold, 100);

    // The treasury is held at the largest amount it can hold.
    QuestGame c(bare);
    // Any reward of 101 or more would pass the int32 maximum, so the gold must stop exactly at
    // that maximum.
    c.g.sides[1].gold = std::numeric_limits<int32_t>::max() - 10;
    ASSERT_EQ(toskavel_game_quest_complete(&c.g, 1, c.take(1, 0, 0, 0), 0, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(c.g.sides[1].gold, std::numeric_limits<int32_t>::max());
}

// Every refused completion must zero the reward, pay no gold, give no experience, keep the quest
// active and draw nothing.
TEST(GameQuests, RefusedCompletionsChangeNothing) {
    QuestSetup s;
    s.rules = kAllQuests.c_str();
    QuestGame q(s);
    // Slot 0, taken by Ana for side 1, is the quest the refused calls aim at.
    const uint32_t slot = q.take(1, 0, 0, 0);
    const struct {
        const char* what;
        int32_t side;
        uint32_t slot;
        int32_t hero;
    } cases[] = {
        {"empty slot", 1, 4, 0},
        {"slot past the eight", 1, 8, 0},
        {"neutral side", 0, slot, 0},
        {"dead side", 3, slot, 0},
        {"the other side", 2, slot, 1},
        {"the other side's hero", 1, slot, 1},
        {"hero past the table", 1, slot, 3},
        {"negative hero", 1, slot, -1},
        {"another hero of the side without fix 15", 1, slot, 2},
    };
    for (const auto& c : cases) {
        // Preset to 7 so the checks show that refusals write zeros.
        toskavel_quest_reward reward{7, 7};
        EXPECT_EQ(toskavel_game_quest_complete(&q.g, c.side, c.slot, c.hero, &reward), TOSKAVEL_INVALID) << c.what;
        EXPECT_EQ(reward.kind, 0u) << c.what;
        EXPECT_EQ(reward.amount, 0) << c.what;
        EXPECT_EQ(q.g.sides[1].gold, 100) << c.what;
        EXPECT_EQ(q.heroes_[0].xp + q.heroes_[2].xp, 0) << c.what;
        EXPECT_EQ(toskavel_game_quest_at_const(&q.g, 1, slot)->active, 1u) << c.what;
    }
    // A model that has drawn nothing must still match the game, so no refusal consumed a draw.
    DrawModel model(kSeed);
    EXPECT_EQ(toskavel_rng_uniform(&q.g.rng, 1, 1000000), model.uniform(1, 1000000)) << "no refusal drew";
}

// With fix 15, the experience goes to the hero who completes, not to the hero who took the quest.
TEST(GameQuests, WithFix15TheCompletingHeroGainsTheExperience) {
    QuestSetup s;
    s.rules = kAllQuests.c_str();
    s.switches = only_fixes({15});
    QuestGame q(s);
    // Kind 2 has no dice, so only the 12 XP of difficulty 1 is paid, and it goes to Cal.
    ASSERT_EQ(toskavel_game_quest_complete(&q.g, 1, q.take(1, 2, 1, 0), 2, nullptr), TOSKAVEL_OK);
    EXPECT_EQ(q.heroes_[0].xp, 0);
    EXPECT_EQ(q.heroes_[2].xp, 12);
}

// A cancel blocks the side for 2, 3 or 4 turns by difficulty, or 1 turn with fix 14; the other
// side is not blocked.
TEST(GameQuests, CancelBlocksNewQuestsForThePenalty) {
    const struct {
        uint32_t difficulty;
        bool f14;
        uint32_t penalty;
    } cases[] = {{0, false, 2}, {1, false, 3}, {2, false, 4}, {0, true, 1}, {2, true, 1}};
    for (const auto& c : cases) {
        QuestSetup s;
        s.switches = c.f14 ? only_fixes({14}) : only_fixes({});
        QuestGame q(s);
        q.g.turn = 10;
        const uint32_t slot = q.take(1, 0, c.difficulty, 0);
        uint32_t penalty = 99;
        ASSERT_EQ(toskavel_game_quest_cancel(&q.g, 1, slot, &penalty), TOSKAVEL_OK);
        EXPECT_EQ(penalty, c.penalty) << c.difficulty << " " << c.f14;
        EXPECT_EQ(q.active_quests(), 0);
        uint32_t out = 0;
        // This is the last turn still inside the penalty.
        q.g.turn = 10 + static_cast<int32_t>(c.penalty) - 1;
        EXPECT_EQ(toskavel_game_quest_take(&q.g, 1, 0, 0, 0, &out), TOSKAVEL_QUEST_TAKE_BLOCKED) << "still blocked";
        q.g.turn = 10 + static_cast<int32_t>(c.penalty);
        EXPECT_EQ(toskavel_game_quest_take(&q.g, 1, 0, 0, 0, &out), TOSKAVEL_QUEST_TAKEN) << "the block is over";
        // Side 2 may take while side 1 is blocked.
        EXPECT_EQ(q.take(2, 0, 0, 1), 0u) << "the other side is not blocked";
    }
    QuestSetup s;
    QuestGame q(s);
    uint32_t penalty = 99;
    // Cancelling an empty slot still writes 0 into the penalty.
    EXPECT_EQ(toskavel_game_quest_cancel(&q.g, 1, 0, &penalty), TOSKAVEL_INVALID) << "nothing to cancel";
    EXPECT_EQ(penalty, 0u);
    q.take(1, 0, 0, 0);
    penalty = 99;
    EXPECT_EQ(toskavel_game_quest_cancel(&q.g, 0, 0, &penalty), TOSKAVEL_INVALID);
    EXPECT_EQ(penalty, 0u);
    // Slot 8 lies past the eight slots.
    EXPECT_EQ(toskavel_game_quest_cancel(&q.g, 1, 8, nullptr), TOSKAVEL_INVALID);
    // A null penalty pointer is accepted.
    EXPECT_EQ(toskavel_game_quest_cancel(&q.g, 1, 0, nullptr), TOSKAVEL_OK);
}

// A failure frees only an active slot on a live side, and it leaves no block behind.
TEST(GameQuests, FailClearsAnActiveQuest) {
    QuestSetup s;
    QuestGame q(s);
    const uint32_t slot = q.take(1, 0, 0, 0);
    EXPECT_EQ(toskavel_game_quest_fail(&q.g, 2, slot), TOSKAVEL_INVALID) << "side 2 has none";
    EXPECT_EQ(toskavel_game_quest_fail(&q.g, 9, slot), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_game_quest_fail(&q.g, 1, 8), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_game_quest_fail(nullptr, 1, slot), TOSKAVEL_INVALID);
    ASSERT_EQ(toskavel_game_quest_fail(&q.g, 1, slot), TOSKAVEL_OK);
    EXPECT_EQ(q.active_quests(), 0);
    // The slot is no longer active, so a second fail is refused.
    EXPECT_EQ(toskavel_game_quest_fail(&q.g, 1, slot), TOSKAVEL_INVALID);
    // A failure does not block new quests.
    EXPECT_EQ(q.take(1, 0, 0, 0), 0u);
}

// Side 7 is reachable although the scenario leaves it dead; side 0, side 8, slot 8 and a null game
// all give null.
TEST(GameQuests, SlotsAreReachedOnlyForPlayableSides) {
    QuestSetup s;
    QuestGame q(s);
    EXPECT_EQ(toskavel_game_quest_at(&q.g, 1, 3), &q.g.quests[1].quests[3]);
    EXPECT_EQ(toskavel_game_quest_at_const(&q.g, 7, 7), &q.g.quests[7].quests[7]);
    EXPECT_EQ(toskavel_game_quest_at(&q.g, 1, 8), nullptr);
    EXPECT_EQ(toskavel_game_quest_at(&q.g, 0, 0), nullptr);
    EXPECT_EQ(toskavel_game_quest_at(&q.g, 8, 0), nullptr);
    EXPECT_EQ(toskavel_game_quest_at(&q.g, -1, 0), nullptr);
    EXPECT_EQ(toskavel_game_quest_at_const(nullptr, 1, 0), nullptr);
}

// The calls read as side then hero; only side 1 holds hero 0's two quests, so without fix 15 two
// quests end and Cal's remains.
TEST(GameQuests, AHerosDeathEndsItsQuestsUnlessFix15) {
    for (const bool f15 : {false, true}) {
        QuestSetup s;
        s.switches = f15 ? only_fixes({15}) : only_fixes({});
        QuestGame q(s);
        q.take(1, 0, 0, 0);
        q.take(1, 1, 1, 0);
        q.take(1, 0, 0, 2);
        EXPECT_EQ(toskavel_game_quest_hero_died(&q.g, 0, 0), 0u);
        EXPECT_EQ(toskavel_game_quest_hero_died(&q.g, 2, 0), 0u);
        EXPECT_EQ(toskavel_game_quest_hero_died(&q.g, 1, 0), f15 ? 0u : 2u);
        EXPECT_EQ(q.active_quests(), f15 ? 3 : 1);
    }
}

// A hero who falls in battle, attacking or defending, ends its side's
// quests; one who survives keeps them.
TEST(GameQuests, AHeroFallingInBattleEndsItsQuests) {
    // Each case needs a seed whose battle gives the wanted outcome; the seed is found by the
    // model.
    const struct {
        const char* what;
        bool hero_attacks;
        uint8_t enemy;  // kind facing the hero
        bool hero_falls;
        bool f15;
    } cases[] = {
        {"attacking hero falls", true, 9, true, false},
        {"attacking hero falls, fix 15", true, 9, true, true},
        {"defending hero falls", false, 9, true, false},
        {"attacking hero survives", true, 5, false, false},
    };
    for (const auto& c : cases) {
        // The battle is one hero (strength 1, +1 as a hero) against one unit.
        const auto model_for = [&](uint64_t seed) {
            ModelBattle m;
            const ModelUnit hero{"Hero", 1, 1, true};
            const ModelUnit enemy = c.enemy == 9 ? ModelUnit{"Ogre", 9, 4} : ModelUnit{"Levy", 1, 1};
            m.attackers = {c.hero_attacks ? hero : enemy};
            m.defenders = {c.hero_attacks ? enemy : hero};
            m.run(seed);
            return m;
        };
        // Tries seeds from 1 upward until the model hero's survival is the opposite of hero_falls.
        uint64_t seed = 1;
        for (;; ++seed) {
            const ModelBattle m = model_for(seed);
            const bool hero_alive = c.hero_attacks ? m.attackers_alive > 0 : m.defenders_alive > 0;
            if (hero_alive != c.hero_falls) break;
        }
        QuestSetup s;
        s.switches = c.f15 ? only_fixes({15}) : only_fixes({});
        QuestGame q(s);
        // Attacking places Ana (hero 0) on side 1; defending places Ben (hero 1) on side 2.
        const int32_t hero_side = c.hero_attacks ? 1 : 2;
        const int32_t hero = c.hero_attacks ? 0 : 1;
        q.take(hero_side, 0, 0, hero);
        q.take(hero_side, 0, 1, hero);
        // This quest belongs to the opposing side's own hero and must survive the battle.
        q.take(3 - hero_side, 0, 0, c.hero_attacks ? 1 : 0);  // the enemy side's quest stays
        // Side 1 always attacks from 3,3 into side 2's stack at 4,3; kind 128 or 129 stands for
        // the hero.
        const int32_t a = put(q.g, 1, 3, 3, {static_cast<uint8_t>(c.hero_attacks ? 128 : c.enemy)});
        put(q.g, 2, 4, 3, {static_cast<uint8_t>(c.hero_attacks ? c.enemy : 129)});
        // A separate generator seeded as the model was makes the game's battle roll as the model
        // did.
        toskavel_rng rng;
        toskavel_rng_seed(&rng, seed);
        toskavel_attack_result r{};
        ASSERT_EQ(toskavel_game_attack(&q.g, static_cast<uint32_t>(a), 4, 3, &rng, &r), TOSKAVEL_OK) << c.what;
        // The attacker loses when the attacking hero falls, or when the defending hero survives.
        EXPECT_EQ(r.attacker_lost, (c.hero_attacks == c.hero_falls) ? 1u : 0u) << c.what;
        int own = 0;
        for (const auto& quest : q.g.quests[hero_side].quests) own += quest.active ? 1 : 0;
        // Both of the hero's quests remain if the hero survived or fix 15 is on.
        EXPECT_EQ(own, c.hero_falls && !c.f15 ? 0 : 2) << c.what;
        int other = 0;
        for (const auto& quest : q.g.quests[3 - hero_side].quests) other += quest.active ? 1 : 0;
        EXPECT_EQ(other, 1) << c.what;
    }
}

// Kinds 0 and 1 have dice only at some difficulties; fix 16 changes those dice, and the rest,
// including difficulty -1, have none.
TEST(GameQuests, RewardDiceFollowTheGamesSwitches) {
    const struct {
        uint32_t kind;
        int32_t difficulty;
        // 1 when the kind and difficulty pair has dice, 0 otherwise.
        int has;
        int32_t off_sides, off_mod, on_sides, on_mod;
    } cases[] = {
        {0, 0, 1, 400, 200, 100, 100}, {0, 1, 1, 600, 600, 200, 300}, {1, 1, 1, 10, 10, 5, 5}, {1, 2, 1, 20, 20, 6, 11},
        {0, 2, 0, 0, 0, 0, 0},         {1, 0, 0, 0, 0, 0, 0},         {2, 1, 0, 0, 0, 0, 0},   {0, -1, 0, 0, 0, 0, 0},
    };
    for (const bool f16 : {false, true}) {
        QuestSetup s;
        s.switches = f16 ? only_fixes({16}) : only_fixes({});
        QuestGame q(s);
        for (const auto& c : cases) {
            // Preset to -1 so that written outputs can be told apart.
            int32_t count = -1, sides = -1, mod = -1;
            EXPECT_EQ(toskavel_game_quest_reward_dice(&q.g, c.kind, c.difficulty, &count, &sides, &mod), c.has)
                << c.kind << "/" << c.difficulty << " " << f16;
            // Outputs are not checked when no dice exist.
            if (!c.has) continue;
            EXPECT_EQ(count, 1);
            EXPECT_EQ(sides, f16 ? c.on_sides : c.off_sides) << c.kind << "/" << c.difficulty << " " << f16;
            EXPECT_EQ(mod, f16 ? c.on_mod : c.off_mod) << c.kind << "/" << c.difficulty << " " << f16;
        }
    }
    int32_t count = 0;
    // A null game returns 0, even with null sides and modifier pointers.
    EXPECT_EQ(toskavel_game_quest_reward_dice(nullptr, 0, 0, &count, nullptr, nullptr), 0);
}
