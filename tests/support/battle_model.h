// An independent model of a battle, written from the battle's rules with the
// independent draw model, so that golden round logs in tests do not come from
// the library's own battle code. It knows the built-in modifiers without
// rules clamps and the acid-lightning effect with given chances.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/draw_model.h"

namespace toskavel_test {

// alive starts false and is set by ModelBattle::run from hits, so a unit with 0 hits never fights.
struct ModelUnit {
    ModelUnit(std::string n, int64_t s, int64_t h, bool is_hero = false, std::vector<std::string> t = {})
        : name(std::move(n)), strength(s), hits(h), hero(is_hero), tokens(std::move(t)) {}
    std::string name;
    int64_t strength = 0;
    int64_t hits = 0;
    bool hero = false;
    std::vector<std::string> tokens;
    bool alive = false;
    // A token matches only when its length equals w's and every byte agrees after ASCII tolower,
    // so "Fly" matches "fly" but "flying" does not.
    bool has(const std::string& w) const {
        for (const auto& t : tokens) {
            if (t.size() != w.size()) continue;
            bool same = true;
            for (size_t i = 0; i < t.size(); ++i)
                same = same &&
                       std::tolower(static_cast<unsigned char>(t[i])) == std::tolower(static_cast<unsigned char>(w[i]));
            if (same) return true;
        }
        return false;
    }
};

// One fight: round counts from 1, a and d are the fighters' indices in their own vectors, loser is
// the loser's index on its side, and loser_hits is what it has left, 0 once dead.
struct ModelRound {
    unsigned round, a, d;
    bool attacker_won;
    unsigned loser, loser_hits;
};

struct ModelBattle {
    std::vector<ModelUnit> attackers, defenders;
    int64_t attacker_bonus = 0, defender_bonus = 0;  // stack bonuses
    std::string terrain;
    bool in_city = false;
    int64_t city_defence = 0;
    int32_t lightning = 0, acid = 0;  // chances
    bool fix3 = false;

    std::vector<ModelRound> rounds;
    unsigned attackers_alive = 0, defenders_alive = 0;

    // Index of the first living unit, or -1 when none; each side sends its units in vector order.
    static int first(const std::vector<ModelUnit>& s) {
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i].alive) return static_cast<int>(i);
        return -1;
    }
    static unsigned alive(const std::vector<ModelUnit>& s) {
        unsigned n = 0;
        for (const auto& u : s) n += u.alive;
        return n;
    }
    // Adds 1 for a terrain token, city_defence/100 for a defender in a city, 1 for a hero, the
    // side's stack bonus, and 1 for flying against a non-flyer. The result is floored at 1:
    // strength 3, hero, attacker_bonus -5 gives 3+1-5 = -1, which becomes 1. The floor keeps A+D
    // at 2 or more.
    int64_t strength(const ModelUnit& u, const ModelUnit& opp, bool attacking) const {
        int64_t bonus = 0;
        if (!terrain.empty() && u.has(terrain)) bonus += 1;
        if (!attacking && in_city) bonus += city_defence / 100;
        bonus += (u.hero ? 1 : 0) + (attacking ? attacker_bonus : defender_bonus);
        if (u.has("fly") && !opp.has("fly")) bonus += 1;
        const int64_t s = u.strength + bonus;
        return s < 1 ? 1 : s;
    }

    // The front units of the two sides fight until one side has no living unit. With A = 3 and D =
    // 5, a draw of 1 to 3 out of 1 to 8 gives the attacker the round.
    void run(uint64_t seed) {
        DrawModel rng(seed);
        for (auto& u : attackers) u.alive = u.hits > 0;
        for (auto& u : defenders) u.alive = u.hits > 0;
        unsigned n = 0;
        for (;;) {
            const int ai = first(attackers), di = first(defenders);
            if (ai < 0 || di < 0) break;
            ModelUnit& a = attackers[ai];
            ModelUnit& d = defenders[di];
            const int64_t A = strength(a, d, true), D = strength(d, a, false);
            // Draw order matters for matching sequences: the fight draw comes first, then
            // lightning, then acid, then the backlash. The && short-circuits and percent's no-draw
            // cases for chances below 1 or above 99 decide whether a draw is taken at all.
            const bool won = rng.uniform(1, A + D) <= A;
            ModelUnit& w = won ? a : d;
            ModelUnit& l = won ? d : a;
            int64_t loser_loss = 1, winner_loss = 0;
            bool acid_hit = false;
            // The percent draw happens before the warding test, so under fix3 a warded loser still
            // consumes the lightning draw.
            if (w.has("lightnin") && rng.percent(lightning) && (!fix3 || !l.has("warding"))) ++loser_loss;
            if (w.has("acidrain") && rng.percent(acid)) {
                acid_hit = true;
                ++loser_loss;
            }
            // Only when acid struck and fix3 is set: a loser that has lightning may cost the
            // winner a hit, unless the winner has warding.
            if (acid_hit && fix3 && l.has("lightnin") && rng.percent(lightning) && !w.has("warding")) ++winner_loss;
            l.hits -= loser_loss;
            if (l.hits <= 0) {
                l.hits = 0;
                l.alive = false;
            }
            if (winner_loss > 0) {
                w.hits -= winner_loss;
                if (w.hits <= 0) {
                    w.hits = 0;
                    w.alive = false;
                    // If the winner's own loss would leave both sides empty, it stays alive with 1
                    // hit, so the battle always keeps a survivor.
                    if (alive(attackers) == 0 && alive(defenders) == 0) {
                        w.hits = 1;
                        w.alive = true;
                    }
                }
            }
            ++n;
            // The logged loser index is di when the attacker won, otherwise ai.
            rounds.push_back({n, static_cast<unsigned>(ai), static_cast<unsigned>(di), won,
                              static_cast<unsigned>(won ? di : ai), static_cast<unsigned>(l.hits)});
        }
        attackers_alive = alive(attackers);
        defenders_alive = alive(defenders);
    }
};

}  // namespace toskavel_test
