// What the sample data root adds so that a whole game of the sample scenario
// uses every rule: the spells the paladin's skills teach ("HEAL" at level 2,
// "SMITE" at level 6, "WRATH" at level 10). Without them a paladin learns
// spells that no spell record backs, and the heroes of a game could never
// cast anything. Each one has an effect the game applies when it is cast:
// move points for the leader (kind 7), a combat bonus (kind 1) or knights
// summoned onto the target tile (kind 22, the count between a and b).
#include "tests/sample/sample_root.h"
#include "tests/support/spell_fixtures.h"

namespace {

using toskavel_test::spl_image;

void write_game(toskavel_test::SampleRoot& s) {
    s.write("Spell/Heal.SPL",
            spl_image("Heal", "Mends the wounded so the column marches on.", 6, {{7, 2, 0, ""}, {14, 1, 0, ""}}));
    s.write("spell/Smite.spl", spl_image("Smite", "The temple's wrath rides with the stack.", 15, {{1, 2, 0, ""}}));
    s.write("SPELL/WRATH.spl", spl_image("Wrath", "Holy riders answer the call.", 30, {{22, 1, 2, "KNIGHT"}}));
}

const toskavel_test::SampleRegistrar reg("game", write_game);

}  // namespace
