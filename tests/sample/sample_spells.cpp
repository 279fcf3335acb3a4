// Spell records of the sample data root, in the "Spell" folder, written field
// by field from the .SPL layout: a clean damage spell, a summon, a fog reveal
// and one whose effects break the record invariants (the lenient reader keeps
// it, the strict reader refuses it).
#include "tests/sample/sample_root.h"
#include "tests/support/spell_fixtures.h"

namespace {

using toskavel_test::spl_image;

void write_spells(toskavel_test::SampleRoot& s) {
    s.write("Spell/Fireball.spl",
            spl_image("Fireball", "A ball of fire strikes the enemy stack.", 12, {{1, 2, 0, ""}, {4, 1, 0, ""}}));
    s.write("Spell/SUMMON.SPL",
            spl_image("Summon Wolves", "Calls wolves to the caster's side.", 20, {{22, 2, 4, "WOLVES"}}));
    s.write("SPELL/farsight.SPL", spl_image("Far Sight", "Lifts the fog around the target.", 5, {{29, 3, 1, ""}}));
    s.write("spell/Broken.Spl",
            spl_image("Broken", "Effects after an empty slot.", 0, {{5, 1, 0, ""}, {0, 0, 0, ""}, {7, 1, 0, "NAME"}}));
}

toskavel_test::SampleRegistrar reg("spells", write_spells);

}  // namespace
