// Record files of the sample data root: armies, heroes, items, flags, city
// level names and a side record, in mixed letter case, plus one damaged
// army file that every reader must refuse.
#include <string>
#include <vector>

#include "tests/support/record_bytes.h"
#include "tests/sample/sample_root.h"

namespace toskavel_test {

namespace {

// Collects the given values into an ArmFields; fields not passed keep their defaults.
ArmFields army(const std::string& name, const std::string& id, std::array<uint8_t, 7> stats, const std::string& type,
               std::array<std::string, 4> abilities, const std::string& placement, uint16_t cost,
               const std::string& description) {
    ArmFields f;
    f.name = name;
    f.description = description;
    f.id = id;
    f.stats = stats;
    f.type = type;
    f.abilities = std::move(abilities);
    f.placement = placement;
    f.cost = cost;
    return f;
}

HerFields hero(const std::string& class_name, const std::string& class2, const std::string& id,
               const std::string& description, uint8_t base_hits) {
    HerFields f;
    f.class_name = class_name;
    f.class2 = class2;
    f.description = description;
    f.id = id;
    // The male and female ids are the first four letters plus m or f: "warrior" gives "warrm" and
    // "warrf".
    f.id_male = id.substr(0, 4) + "m";
    f.id_female = id.substr(0, 4) + "f";
    f.base_hits = base_hits;
    // Ten titles per class, from "Warrior of rank 1" to "Warrior of rank 10".
    for (int i = 0; i < 10; ++i) {
        f.titles0[i] = class_name + " of rank " + std::to_string(i + 1);
        f.titles1[i] = class2 + " of rank " + std::to_string(i + 1);
    }
    f.start_points = 2;
    // Experience thresholds rise with each of the ten ranks; grants pairs each rank with points,
    // ending at 0.
    f.xp = {0, 10, 25, 45, 70, 100, 140, 190, 250, 320};
    f.grants = {1, 1, 1, 2, 2, 2, 3, 3, 3, 0};
    return f;
}

// Folder and extension case differ between files of the same kind, and one army sits in a nested
// folder.
void write_records(SampleRoot& s) {
    // stats: [1] strength, [2] moves, [3] hits, [4] build turns.
    s.write("Army/Knights.ARM",
            arm_bytes(army("Knights", "knight", {0, 6, 12, 3, 3, 0, 0}, "Heavy Cavalry", {"charge", "", "", ""},
                           "Plains", 150, "Armoured riders who break any line.")));
    s.write("army/Archers.arm",
            arm_bytes(army("Archers", "archer", {0, 4, 10, 2, 2, 0, 0}, "Infantry", {"ranged", "forest", "", ""},
                           "Forest", 80, "Bowmen from the eastern woods.")));
    s.write("ARMY/Elite/Griffins.Arm",
            arm_bytes(army("Griffins", "griffin", {0, 5, 16, 2, 4, 0, 0}, "Flyer", {"fly", "", "", ""}, "Hills", 220,
                           "Winged beasts that ignore the ground.")));
    // One byte short of an army record: refused by the readers (4).
    std::vector<uint8_t> broken = arm_bytes(army("Broken", "broken", {0, 1, 1, 1, 1, 0, 0}, "", {}, "", 1, ""));
    // Dropping the last byte leaves a file one byte shorter than a whole record.
    broken.pop_back();
    s.write("army/Broken.arm", broken);

    s.write("Hero/Warrior.HER", her_bytes(hero("Warrior", "Warrioress", "warrior", "Strong of arm.", 2)));
    s.write("hero/Sorceress.her", her_bytes(hero("Sorcerer", "Sorceress", "sorcerer", "Learned in fire.", 1)));

    ItmFields sword;
    sword.name = "Sword of Ash";
    sword.description = "A blade that never dulls.";
    sword.id = "ashsword";
    sword.value = 300;
    sword.effects[0] = {1, 2, 0, ""};
    s.write("Items/Sword.itm", itm_bytes(sword));
    ItmFields amulet;
    amulet.name = "Amulet of Stars";
    amulet.description = "Glows faintly at night.";
    amulet.id = "amulet";
    amulet.value = 1200;
    amulet.effects[0] = {2, 1, 0, ""};
    // The amulet carries two effects and a non-zero trailing value, where the sword has one effect
    // and the default.
    amulet.effects[1] = {3, 5, 1, ""};
    amulet.trailing = 2;
    s.write("ITEMS/Amulet.ITM", itm_bytes(amulet));

    s.write("Flags/Red.FLG", flg_bytes("flagred"));
    s.write("flags/Blue.flg", flg_bytes("flagblue1"));
    s.write("Data/Cities.Cit", cit_bytes({"Hamlet", "Village", "Town", "Great City"}));
    s.write("Data/Side1.PGS",
            pgs_bytes({1, 0, 3, 0, 0, 0, 20}, "The Red Kingdom", {"knight", "archer", "", "griffin"}));
}

// Registered as "records", so it runs between "realm" and "res" in name order.
SampleRegistrar reg("records", write_records);

}  // namespace

}  // namespace toskavel_test
