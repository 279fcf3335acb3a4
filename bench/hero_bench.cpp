// Rates of the hero, ruin and quest rules: a hero's climb through its levels
// with every skill learned on the way, a ruin roll, a quest's take and
// completion.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "lib/formats/codepatch.h"
#include "lib/mechanics/hero.h"
#include "lib/mechanics/quest.h"
#include "lib/formats/records.h"
#include "lib/core/rng.h"
#include "lib/mechanics/ruin.h"
#include "lib/formats/rules.h"

namespace {

// A 1380-byte .her image: thresholds 0, 20, 40, ... doubling, one point per
// level, ten skills of cost 1 (two of them teach spells).
std::vector<uint8_t> her_image() {
    // The image starts all zero, so every byte that is not written below stays zero.
    std::vector<uint8_t> img(1380, 0);
    const char* cls = "Paladin";
    // Only the seven letters are copied, with no terminator; the zero bytes that follow end the
    // name.
    std::memcpy(img.data(), cls, std::strlen(cls));
    std::memcpy(img.data() + 192, "PALADIN", 7);
    // put16 stores v low byte first, at `at` and `at + 1`.
    const auto put16 = [&](size_t at, uint16_t v) {
        img[at] = static_cast<uint8_t>(v);
        img[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(978, 2);
    const uint16_t xp[10] = {0, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120};
    const uint16_t kinds[10] = {1, 20, 7, 14, 11, 20, 3, 8, 31, 54};
    // Entry i writes three 16-bit tables with a 2-byte step (from 980, 1000 and 1180) and one
    // 16-byte record at 1020 + 16 * i. For example, i = 9 fills bytes 1164 to 1179, which ends
    // just before the table at 1180.
    for (size_t i = 0; i < 10; ++i) {
        put16(980 + 2 * i, xp[i]);
        put16(1000 + 2 * i, 1);
        put16(1180 + 2 * i, 1);
        put16(1020 + 16 * i, kinds[i]);
        // Only i = 1 and i = 5 have kind 20. At byte 6 of its record, entry 1 gets "HEAL" and
        // entry 5 gets "SMITE"; every other entry gets a 2 at byte 2 instead.
        if (kinds[i] == 20) {
            std::memcpy(img.data() + 1020 + 16 * i + 6, i == 1 ? "HEAL" : "SMITE", i == 1 ? 4 : 5);
        } else {
            put16(1020 + 16 * i + 2, 2);
        }
    }
    return img;
}

void BM_HeroClimb(benchmark::State& state) {
    const std::vector<uint8_t> img = her_image();
    toskavel_her her;
    // If the call fails here, before the loop, Google Benchmark runs no iterations of the loop.
    if (toskavel_her_read(img.data(), img.size(), &her) != TOSKAVEL_OK) state.SkipWithError("bad record");
    toskavel_codepatch sw;
    toskavel_codepatch_defaults(&sw);
    // Each iteration builds a new hero, so every climb starts from the same state. Ten gains of
    // 600 give 6000 xp in total, which passes the last threshold of 5120.
    for (auto _ : state) {
        toskavel_hero h;
        toskavel_hero_init(&h, "Aldra");
        toskavel_hero_bind_her(&h, &her);
        for (int step = 0; step < 10; ++step) {
            toskavel_hero_gain_xp(&h, 600);
            // After every gain, learning is tried for skills 1 to 10, and the results are ignored.
            for (int32_t l = 1; l <= 10; ++l) toskavel_hero_learn_skill(&h, l);
            // fx holds up to ten effect slots, and its size is passed as the capacity.
            std::array<toskavel_effect_slot, 10> fx;
            benchmark::DoNotOptimize(toskavel_hero_active_effects(&h, &sw, fx.data(), fx.size()));
        }
        benchmark::DoNotOptimize(toskavel_hero_invariants_ok(&h));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeroClimb);

void BM_RuinRoll(benchmark::State& state) {
    toskavel_rules rules{};
    // Only these two rule slots are set; `rules{}` leaves every other slot zero.
    rules.slot[TOSKAVEL_RULE_RUIN_GOLD_NORMAL] = toskavel_rule{TOSKAVEL_RULE_DICE, TOSKAVEL_RULE_OK, 2, 6, 1};
    rules.slot[TOSKAVEL_RULE_RUIN_ALLIES_NORMAL] = toskavel_rule{TOSKAVEL_RULE_DICE, TOSKAVEL_RULE_OK, 1, 3, 0};
    toskavel_rng rng;
    // The seed is fixed so that runs repeat, and the generator is never reseeded, so each roll
    // continues the same sequence.
    toskavel_rng_seed(&rng, 1);
    toskavel_ruin_result out;
    for (auto _ : state) {
        toskavel_ruin_resolve_cfg(nullptr, 0, &rules, nullptr, 0, 0, 1, &rng, &out);
        benchmark::DoNotOptimize(out.amount);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RuinRoll);

void BM_QuestTakeAndComplete(benchmark::State& state) {
    toskavel_codepatch sw;
    toskavel_codepatch_defaults(&sw);
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 1);
    toskavel_quest_side side;
    toskavel_quest_side_init(&side);
    // The mask 0x3fffffff keeps turn non-negative however many iterations run; after 0x3fffffff,
    // the next value is 0.
    int32_t turn = 0;
    toskavel_ruin_result out;
    for (auto _ : state) {
        uint32_t slot = 0;
        turn = (turn + 1) & 0x3fffffff;
        // take writes the slot it used into `slot`, and advance and complete are then given that
        // slot.
        toskavel_quest_take(&side, 0, 1, 3, turn, &sw, &slot);
        toskavel_quest_advance(&side, slot, 3, &sw);
        toskavel_quest_complete(&side, slot, 3, &sw, &rng, &out);
        benchmark::DoNotOptimize(out.amount);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuestTakeAndComplete);

}  // namespace

BENCHMARK_MAIN();
