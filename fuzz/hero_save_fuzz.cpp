// The hero save section is read back from save files and bound again to the
// game's hero and item records.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/mechanics/hero_save.h"
#include "tests/support/bytes.h"
#include "tests/support/record_bytes.h"

namespace {

struct Tables {
    std::array<toskavel_her, 2> hers;
    std::array<toskavel_itm, 2> items;
};

// A ranger class (a combat bonus, HEAL, move points), a knight class with no
// skills, a sword and an amulet: the data the seeds were saved against.
Tables make_tables() {
    Tables t{};
    toskavel_test::HerFields r;
    r.class_name = "Ranger";
    r.id = "RANGER";
    r.start_points = 2;
    r.xp = {0, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120};
    r.grants = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    r.costs = {1, 1, 2, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> img = toskavel_test::her_bytes(r);
    toskavel_test::Bytes skills;
    skills.u16(1).u16(1).u16(0).text("", 10);
    skills.u16(20).u16(0).u16(0).text("HEAL", 10);
    skills.u16(7).u16(2).u16(0).text("", 10);
    std::memcpy(img.data() + 1020, skills.data(), skills.size());
    toskavel_her_read(img.data(), img.size(), &t.hers[0]);
    toskavel_test::HerFields k = r;
    k.class_name = "Knight";
    k.id = "KNIGHT";
    k.costs = {};
    img = toskavel_test::her_bytes(k);
    toskavel_her_read(img.data(), img.size(), &t.hers[1]);
    toskavel_test::ItmFields s;
    s.name = "Sword of Dawn";
    s.id = "SWORD";
    s.value = 300;
    s.effects[0] = {1, 2, 0, ""};
    img = toskavel_test::itm_bytes(s);
    toskavel_itm_read(img.data(), img.size(), &t.items[0]);
    toskavel_test::ItmFields a;
    a.name = "Amulet";
    a.id = "AMULET";
    a.value = 120;
    a.effects[1] = {8, 1, 0, ""};
    img = toskavel_test::itm_bytes(a);
    toskavel_itm_read(img.data(), img.size(), &t.items[1]);
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Tables t = make_tables();
    // A small party keeps runs fast; larger sections are still decoded in full
    // before their count is refused.
    constexpr uint32_t kCapacity = 8;
    static std::vector<toskavel_hero> out(kCapacity);
    std::vector<toskavel_hero> keep(out);
    uint32_t n = 0;
    const toskavel_status st = toskavel_heroes_load(data, size, t.hers.data(), t.hers.size(), t.items.data(),
                                                    t.items.size(), out.data(), kCapacity, &n);
    // The check without game data takes whatever the load takes.
    if (st == TOSKAVEL_OK && toskavel_heroes_check(data, size) != TOSKAVEL_OK) std::abort();
    if (st != TOSKAVEL_OK) {
        if (std::memcmp(keep.data(), out.data(), keep.size() * sizeof(toskavel_hero)) != 0) std::abort();
        return 0;
    }
    // Whatever loads is written again byte for byte and loads again.
    std::vector<uint8_t> again(toskavel_heroes_save_size(out.data(), n));
    if (toskavel_heroes_save(out.data(), n, again.data(), again.size()) != again.size()) std::abort();
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
    if (toskavel_heroes_validate(again.data(), again.size(), t.hers.data(), t.hers.size(), t.items.data(),
                                 t.items.size(), 1, static_cast<int32_t>(n)) != TOSKAVEL_OK)
        std::abort();
    return 0;
}
