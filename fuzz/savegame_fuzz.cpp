// Feeds arbitrary bytes to the save container reader over a 24 x 16 map,
// with room for every section: once with the sections' digests made right
// (toskavel_fuzz_each_save_form), so that the sections' own checks are
// reached, and as they came when that changed them. Whatever it accepts
// must save again, and that save must load to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/mechanics/diplomacy.h"
#include "lib/game/game.h"
#include "lib/session/savegame.h"
#include "lib/session/seats.h"
#include "fuzz/save_digests_fuzz.h"

namespace {

struct Loaded {
    toskavel_game game{};
    uint32_t words[TOSKAVEL_CODEPATCH_WORDS] = {};
    uint32_t switches_loaded = 0;
    toskavel_hero compact[8];
    uint32_t compact_count = 0;
    toskavel_quest_side quests[8];
    uint32_t quest_count = 0;
    toskavel_diplo diplo{};
    uint32_t diplo_loaded = 0;
    toskavel_seats seats{};
    uint32_t seats_loaded = 0;
    toskavel_hero heroes[8];
    uint32_t hero_count = 0;
    uint32_t heroes_loaded = 0;
    toskavel_ruin_searched ruins{};
    uint32_t ruins_loaded = 0;
    uint32_t turn_begun = 0;
    uint32_t turn_loaded = 0;
    uint32_t start_stacks = 0;
    uint32_t start_stacks_loaded = 0;
    char scenario[TOSKAVEL_SAVEGAME_SCENARIO_MAX + 1] = {};
    uint32_t scenario_loaded = 0;
    toskavel_save_records records{};
    uint32_t records_loaded = 0;
};

toskavel_savegame_load_view view_of(Loaded& l, const toskavel_map* map, const toskavel_game_config* config) {
    toskavel_savegame_load_view v{};
    v.game = &l.game;
    v.map = map;
    v.config = config;
    v.switches_out = l.words;
    v.switches_loaded = &l.switches_loaded;
    v.compact_heroes = l.compact;
    v.compact_capacity = 8;
    v.compact_count = &l.compact_count;
    v.quests = l.quests;
    v.quest_capacity = 8;
    v.quest_count = &l.quest_count;
    v.diplo = &l.diplo;
    v.diplo_loaded = &l.diplo_loaded;
    v.seats = &l.seats;
    v.seats_loaded = &l.seats_loaded;
    v.heroes = l.heroes;
    v.hero_capacity = 8;
    v.hero_count = &l.hero_count;
    v.heroes_loaded = &l.heroes_loaded;
    v.ruins = &l.ruins;
    v.ruins_loaded = &l.ruins_loaded;
    v.turn_begun = &l.turn_begun;
    v.turn_loaded = &l.turn_loaded;
    v.start_stacks = &l.start_stacks;
    v.start_stacks_loaded = &l.start_stacks_loaded;
    v.scenario = l.scenario;
    v.scenario_cap = sizeof l.scenario;
    v.scenario_loaded = &l.scenario_loaded;
    v.records = &l.records;
    v.records_loaded = &l.records_loaded;
    return v;
}

std::vector<uint8_t> save_of(const Loaded& l, const toskavel_codepatch* set) {
    toskavel_savegame_view v{};
    v.game = &l.game;
    v.switches = l.switches_loaded ? set : nullptr;
    v.compact_heroes = l.compact;
    v.compact_count = l.compact_count;
    v.quests = l.quests;
    v.quest_count = l.quest_count;
    v.diplo = l.diplo_loaded ? &l.diplo : nullptr;
    v.seats = l.seats_loaded ? &l.seats : nullptr;
    v.heroes = l.heroes;
    v.hero_count = l.hero_count;
    v.ruins = l.ruins_loaded ? &l.ruins : nullptr;
    v.turn_begun = l.turn_loaded ? &l.turn_begun : nullptr;
    v.start_stacks = l.start_stacks_loaded ? &l.start_stacks : nullptr;
    v.scenario = l.scenario_loaded ? l.scenario : nullptr;
    v.records = l.records_loaded ? &l.records : nullptr;
    std::vector<uint8_t> out(toskavel_savegame_size(&v));
    uint64_t written = 0;
    if (out.empty() || toskavel_savegame_save(&v, out.data(), out.size(), &written) != TOSKAVEL_OK ||
        written != out.size())
        __builtin_trap();
    return out;
}

// Nothing was loaded: every section target as made.
bool untouched(const Loaded& l) {
    return !l.game.fog.planes && !l.switches_loaded && !l.compact_count && !l.quest_count && !l.diplo_loaded &&
           !l.seats_loaded && !l.hero_count && !l.heroes_loaded && !l.ruins_loaded && !l.turn_loaded &&
           !l.start_stacks_loaded && !l.scenario_loaded && !l.scenario[0] && !l.records_loaded &&
           !l.records.catalogue && !l.records.rules[0] && !l.records.digested;
}

void clear(Loaded* l) {
    toskavel_game_free(&l->game);
    std::memset(static_cast<void*>(l), 0, sizeof *l);
}

void one_input(const uint8_t* data, size_t size) {
    static uint8_t cells[32 * 16 * 10];
    static const toskavel_map map{24, 16, 32, 5, 32 * 16, cells, sizeof cells};
    static const toskavel_game_config config{};
    // The two sets of targets (100 KiB each) are made once and cleared only
    // after a load that was accepted: a refused load leaves them untouched,
    // and clearing them for every input cost more than most loads.
    static Loaded* const first = new Loaded();
    static Loaded* const second = new Loaded();
    auto v = view_of(*first, &map, &config);
    // The check never refuses what the load takes, but for the campaign
    // progress, which this view (no campaign) passes over unread. It names
    // a section type, bytes after the last section, or none, and none when
    // it accepts.
    uint32_t part = 99;
    const toskavel_status whole = toskavel_savegame_check(data, size, &part);
    const bool named_part = part <= TOSKAVEL_SAVE_RECORD_DIGESTS || part == TOSKAVEL_SAVEGAME_TRAILING;
    if (!named_part || (whole == TOSKAVEL_OK && part != 0)) __builtin_trap();
    // The scenario's name alone reads as the load reads it.
    char named[TOSKAVEL_SAVEGAME_SCENARIO_MAX + 1];
    const toskavel_status name_st = toskavel_savegame_scenario(data, size, named, sizeof named);
    char alias[TOSKAVEL_SAVEGAME_SCENARIO_MAX + 1];
    const toskavel_status alias_st = toskavel_savegame_scenario_alias(data, size, alias, sizeof alias);
    // So do the records.
    toskavel_save_records records;
    const toskavel_status records_st = toskavel_savegame_records(data, size, &records);
    if (toskavel_savegame_load(&v, data, size) != TOSKAVEL_OK) {
        if (!untouched(*first)) __builtin_trap();  // targets stay untouched
        return;
    }
    if (first->turn_loaded && first->turn_begun > 1) __builtin_trap();
    if ((name_st == TOSKAVEL_OK) != (first->scenario_loaded != 0) ||
        (name_st == TOSKAVEL_OK && std::strcmp(named, first->scenario) != 0) ||
        (name_st != TOSKAVEL_OK && name_st != TOSKAVEL_NOT_FOUND))
        __builtin_trap();
    // A load takes a second name only as well formed as the first.
    if (alias_st != TOSKAVEL_OK && alias_st != TOSKAVEL_NOT_FOUND) __builtin_trap();
    if ((records_st == TOSKAVEL_OK) != (first->records_loaded != 0) ||
        (records_st == TOSKAVEL_OK &&
         (records.catalogue != first->records.catalogue || std::strcmp(records.rules, first->records.rules) != 0 ||
          records.digested != first->records.digested ||
          std::memcmp(records.digests, first->records.digests, sizeof records.digests) != 0)) ||
        (records_st != TOSKAVEL_OK && records_st != TOSKAVEL_NOT_FOUND))
        __builtin_trap();
    if (whole != TOSKAVEL_OK && part != TOSKAVEL_SAVE_CAMPAIGN) __builtin_trap();
    toskavel_codepatch set{};
    for (uint32_t i = 0; i < TOSKAVEL_CODEPATCH_WORDS; ++i) set.words[i] = first->words[i];
    const std::vector<uint8_t> saved = save_of(*first, &set);
    auto v2 = view_of(*second, &map, &config);
    if (toskavel_savegame_load(&v2, saved.data(), saved.size()) != TOSKAVEL_OK) __builtin_trap();
    if (save_of(*second, &set) != saved) __builtin_trap();
    clear(first);
    clear(second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toskavel_fuzz_each_save_form(data, size, one_input);
    return 0;
}
