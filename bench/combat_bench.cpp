// Battles per second: eight against eight units at full hits, lightning and
// acid on (every unit carries one of them, the rules give both a chance).
#include <benchmark/benchmark.h>

#include "lib/formats/codepatch.h"
#include "lib/formats/codepatch_units.h"
#include "lib/mechanics/combat.h"
#include "lib/core/rng.h"
#include "lib/formats/rul.h"
#include "lib/formats/rules.h"
#include "lib/mechanics/spell.h"

#include <string>

namespace {

// Rules from an inline rules text whose combat section gives lightning and acid a base chance of
// 30 each and sets FinalBonusLimit to 5,-5.
toskavel_rules combat_rules() {
    const std::string text = "[COMBAT]\nBaseLightningChance = 30\nBaseAcidChance = 30\nFinalBonusLimit = 5,-5\n";
    toskavel_rul doc;
    int32_t line = 0;
    toskavel_rules rules;
    toskavel_rul_parse(text.data(), text.size(), &doc, &line);
    toskavel_rules_load(&doc, &rules);
    toskavel_rul_free(&doc);
    return rules;
}

void BM_Battle8v8LightningAcid(benchmark::State& state) {
    const toskavel_rules rules = combat_rules();
    toskavel_codepatch set;
    toskavel_codepatch_defaults(&set);
    // Every unit is made with the default code patch's maximum hits, so each battle starts at full
    // hits.
    const int32_t full = toskavel_codepatch_max_hits(&set);
    toskavel_combat_stack a, d;
    toskavel_combat_stack_init(&a);
    toskavel_combat_stack_init(&d);
    for (int i = 0; i < 8; ++i) {
        toskavel_combat_unit u = toskavel_combat_unit_make_cfg("Attacker", 4, full, i == 0, &set);
        // Tokens alternate by index, and each defender gets the other token from its same-index
        // attacker, so both sides carry four of each.
        toskavel_combat_unit_add_token(&u, i % 2 ? "lightnin" : "acidrain");
        toskavel_combat_stack_add(&a, &u);
        toskavel_combat_unit v = toskavel_combat_unit_make_cfg("Defender", 4, full, 0, &set);
        toskavel_combat_unit_add_token(&v, i % 2 ? "acidrain" : "lightnin");
        toskavel_combat_stack_add(&d, &v);
    }
    toskavel_combat_site site{};
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 1);
    uint64_t rounds = 0;
    for (auto _ : state) {
        toskavel_combat_result r;
        toskavel_combat_resolve_cfg(&a, &d, &site, &rules, &set, &rng, nullptr, 0, nullptr, &r);
        // Rounds are summed over all battles for the mean reported as rounds/battle.
        rounds += r.rounds;
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    // kIsRate makes the library divide the iteration count by the elapsed time, giving battles per
    // second.
    state.counters["battles/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rounds/battle"] = static_cast<double>(rounds) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Battle8v8LightningAcid);

void BM_SpellCast(benchmark::State& state) {
    toskavel_codepatch set;
    toskavel_codepatch_defaults(&set);
    toskavel_spell spell{};
    spell.mana_cost = 5;
    spell.effects[0].kind = 22;
    spell.effects[0].a = 2;
    spell.effects[0].b = 6;
    spell.effects[1].kind = 1;
    spell.effects[1].a = 3;
    spell.leading_effect_count = 2;
    toskavel_rng rng;
    toskavel_rng_seed(&rng, 1);
    for (auto _ : state) {
        // Mana is set to 5, the spell's mana cost, before every cast, since the cast gets it by
        // pointer and may change it.
        int32_t mana = 5;
        toskavel_spell_cast_result r;
        toskavel_spell_cast(&spell, &mana, 6, nullptr, &set, &rng, &r);
        benchmark::DoNotOptimize(r);
    }
    state.counters["casts/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpellCast);

}  // namespace

BENCHMARK_MAIN();
