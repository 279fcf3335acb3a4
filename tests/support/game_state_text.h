// A game's state written out as text, field by field, for comparing a game
// that was saved, loaded and played on with one that was never
// interrupted: every side's treasury, mana and life, the turn, each city's
// owner and production, each stack with its units' move points, and every
// side's fog (explored and visible) tile by tile. A difference shows as the
// line that differs.
#pragma once

#include <cstdint>
#include <string>

#include "lib/game/game.h"
#include "lib/mechanics/fog.h"

namespace toskavel_test {

inline std::string game_state_text(const toskavel_game& g) {
    std::string out = "turn " + std::to_string(g.turn) + ", side " + std::to_string(g.current_side) + "\n";
    for (int s = 0; s < TOSKAVEL_GAME_SIDES; ++s)
        out += "side " + std::to_string(s) + ": alive " + std::to_string(g.sides[s].alive) + ", gold " +
               std::to_string(g.sides[s].gold) + ", mana " + std::to_string(g.sides[s].mana) + "\n";
    for (int32_t c = 0; c < g.cities.count; ++c) {
        const toskavel_city& city = g.cities.cities[c];
        out += "city " + std::string(city.name) + ": owner " + std::to_string(city.owner) + ", level " +
               std::to_string(city.level) + ", slot " + std::to_string(city.current_slot) + ", turns left " +
               std::to_string(city.turns_left) + "\n";
    }
    for (const toskavel_stack& s : g.stacks.slots) {
        if (!s.in_use) continue;
        out += "stack of " + std::to_string(s.owner) + " at " + std::to_string(s.x) + "," + std::to_string(s.y) +
               " class " + std::to_string(s.move_class) + ":";
        for (int32_t u = 0; u < s.unit_count; ++u)
            out += " [" + std::to_string(s.units[u].kind) + " " + std::to_string(s.units[u].move_left) + "/" +
                   std::to_string(s.units[u].move_per_turn) + " " + std::to_string(s.units[u].flag) + "]";
        out += "\n";
    }
    for (int side = 0; side < g.fog.sides; ++side) {
        for (const char* plane : {"explored", "visible"}) {
            out += "fog " + std::to_string(side) + " " + plane + ":\n";
            for (uint32_t y = 0; y < g.fog.height; ++y) {
                for (uint32_t x = 0; x < g.fog.width; ++x) {
                    const bool set = plane[0] == 'e' ? toskavel_fog_explored(&g.fog, side, x, y) != 0
                                                     : toskavel_fog_visible(&g.fog, side, x, y) != 0;
                    out += set ? '#' : '.';
                }
                out += "\n";
            }
        }
    }
    return out;
}

}  // namespace toskavel_test
