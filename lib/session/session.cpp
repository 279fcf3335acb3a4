#include "lib/session/session.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "lib/core/text.h"
#include "lib/game/ai.h"
#include "lib/game/campaign_game.h"
#include "lib/mechanics/city.h"
#include "lib/game/diplo_game.h"
#include "lib/mechanics/hero.h"
#include "lib/session/savegame.h"
#include "lib/mechanics/stack.h"

using toskavel_session_internal::seats_round_of;
using toskavel_session_internal::session_attach_seats_ex;
using toskavel_session_internal::session_sync_seats_from_game_ex;

namespace {

constexpr uint32_t kLocalHeroes = 16;

bool valid(const toskavel_session* s) {
    return s && s->game.map && s->game.side_count >= 1 && s->game.side_count <= TOSKAVEL_GAME_SIDES &&
           s->diplomacy.sides == s->game.side_count;
}

void clear(toskavel_session* s) { std::memset(static_cast<void*>(s), 0, sizeof *s); }

toskavel_savegame_view view(const toskavel_session* s) {
    toskavel_savegame_view v{};
    v.game = &s->game;
    v.switches = s->switches;
    v.campaign = s->campaign;
    v.compact_heroes = nullptr;
    v.compact_count = 0;
    v.quests = nullptr;
    v.quest_count = 0;
    v.diplo = &s->diplomacy;
    v.seats = s->seats;
    v.ruins = s->ruins;
    v.turn_begun = &s->game.turn_begun;
    v.start_stacks = &s->game.start_stacks_given;
    v.scenario = s->scenario;
    v.scenario_alias = s->scenario_alias;
    v.records = s->records_known ? &s->records : nullptr;
    if (s->game.heroes && s->game.hero_count > 0) {
        v.heroes = s->game.heroes;
        // A count the container cannot hold stays one it refuses.
        v.hero_count = s->game.hero_count > std::numeric_limits<uint32_t>::max()
                           ? std::numeric_limits<uint32_t>::max()
                           : static_cast<uint32_t>(s->game.hero_count);
    }
    return v;
}

void ai_on_attack(void* context, int32_t attacker, int32_t defender, const toskavel_attack_result* /*result*/) {
    auto* s = static_cast<toskavel_session*>(context);
    if (!s || defender == 0) return;
    toskavel_diplo_game_on_attack(&s->diplomacy, attacker, defender);
}

}  // namespace

toskavel_status toskavel_session_init(toskavel_session* session, const toskavel_scenario* scenario,
                                      const toskavel_game_config* config) {
    if (!session || !config) return TOSKAVEL_INVALID;
    toskavel_session tmp;
    clear(&tmp);
    const toskavel_status st = toskavel_game_init(&tmp.game, scenario, config);
    if (st != TOSKAVEL_OK) return st;
    toskavel_diplo_init(&tmp.diplomacy, tmp.game.side_count);
    tmp.switches = config->switches;
    std::memcpy(static_cast<void*>(session), &tmp, sizeof tmp);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_session_init_newgame(toskavel_session* session, const toskavel_scenario* scenario,
                                              const toskavel_game_config* config, const toskavel_newgame_setup* setup,
                                              toskavel_seats* seats, uint32_t* ai_mask_out) {
    if (!session || !scenario || !config || !setup) return TOSKAVEL_INVALID;
    const toskavel_sides* sides = toskavel_scenario_sides(scenario);
    if (!sides) return TOSKAVEL_INVALID;
    toskavel_status st = toskavel_newgame_setup_validate(setup, sides);
    if (st != TOSKAVEL_OK) return st;
    toskavel_session tmp;
    clear(&tmp);
    st = toskavel_session_init(&tmp, scenario, config);
    if (st != TOSKAVEL_OK) return st;
    for (int32_t s = 1; s < tmp.game.side_count; ++s) {
        if (!tmp.game.sides[s].alive) continue;
        constexpr uint32_t kMax = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
        tmp.game.sides[s].gold = static_cast<int32_t>(config->start_gold < kMax ? config->start_gold : kMax);
        tmp.game.sides[s].mana = static_cast<int32_t>(config->start_mana < kMax ? config->start_mana : kMax);
        break;
    }
    st = toskavel_newgame_setup_apply_session(setup, sides, &tmp, seats ? seats : session->seats, ai_mask_out);
    if (st != TOSKAVEL_OK) {
        toskavel_game_free(&tmp.game);
        return st;
    }
    tmp.campaign = session->campaign;
    toskavel_session_free(session);
    std::memcpy(static_cast<void*>(session), &tmp, sizeof tmp);
    if (session->seats) session->seats->game_bound = 1;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_newgame_setup_apply_session(const toskavel_newgame_setup* setup, const toskavel_sides* sides,
                                                     toskavel_session* session, toskavel_seats* seats,
                                                     uint32_t* ai_mask_out) {
    if (!valid(session) || !setup) return TOSKAVEL_INVALID;
    toskavel_seats* used = seats ? seats : session->seats;
    const toskavel_status st = toskavel_newgame_setup_apply_game(setup, sides, &session->game, used, ai_mask_out);
    if (st != TOSKAVEL_OK) return st;
    toskavel_diplo_init(&session->diplomacy, session->game.side_count);
    if (used) {
        if (session->seats && session->seats != used) session->seats->game_bound = 0;
        session->seats = used;
        used->game_bound = 1;
    }
    return TOSKAVEL_OK;
}

void toskavel_session_attach_seats(toskavel_session* session, toskavel_seats* seats) {
    if (!session) return;
    if (session->seats && session->seats != seats) session->seats->game_bound = 0;
    session->seats = seats;
    if (!seats) return;
    if (valid(session))
        session_attach_seats_ex(session, 0, 0);
    else
        seats->game_bound = 0;
}

void toskavel_session_attach_campaign(toskavel_session* session, toskavel_campaign_game* campaign) {
    if (session) session->campaign = campaign;
}

void toskavel_session_attach_ruins(toskavel_session* session, toskavel_ruin_searched* ruins) {
    if (session) session->ruins = ruins;
}

toskavel_status toskavel_session_note_records(toskavel_session* session, const toskavel_save_records* records) {
    if (!session) return TOSKAVEL_INVALID;
    if (!records) {
        session->records = toskavel_save_records{};
        session->records_known = 0;
        return TOSKAVEL_OK;
    }
    if (!toskavel_savegame_records_ok(records)) return TOSKAVEL_INVALID;
    session->records = *records;
    session->records_known = 1;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_session_name_scenario(toskavel_session* session, const char* name) {
    if (!session) return TOSKAVEL_INVALID;
    if (!name || !name[0]) {
        session->scenario[0] = '\0';
        return TOSKAVEL_OK;
    }
    if (!toskavel_savegame_scenario_name_ok(name)) return TOSKAVEL_INVALID;
    toskavel_text::copy(session->scenario, name);
    session->scenario_alias[0] = '\0';
    return TOSKAVEL_OK;
}

toskavel_status toskavel_session_name_scenario_folder(toskavel_session* session, const char* path) {
    if (!session || !path) return TOSKAVEL_INVALID;
    char folder[PATH_MAX], resolved[PATH_MAX];
    size_t n = strnlen(path, sizeof folder);
    if (n == sizeof folder) n = 0;
    std::memcpy(folder, path, n);
    while (n > 1 && folder[n - 1] == '/') --n;
    folder[n] = '\0';
    const char* cut = std::strrchr(folder, '/');
    const char* name = cut ? cut + 1 : folder;
    // The folder's own name, whatever link reached it ("" for the root or
    // a path that does not resolve).
    const char* real = n > 0 ? realpath(folder, resolved) : nullptr;
    const char* real_cut = real ? std::strrchr(real, '/') : nullptr;
    const char* own = real_cut ? real_cut + 1 : "";
    // "Vale/." names Vale: the system knows which folder a dot is.
    if (n > 0 && (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)) name = own;
    if (!own[0] || !toskavel_savegame_scenario_name_ok(own)) own = name;
    if (toskavel_session_name_scenario(session, own) != TOSKAVEL_OK || !own[0]) {
        session->scenario[0] = '\0';
        session->scenario_alias[0] = '\0';
        return TOSKAVEL_INVALID;
    }
    if (std::strcmp(own, name) != 0 && toskavel_savegame_scenario_name_ok(name))
        toskavel_text::copy(session->scenario_alias, name);
    return TOSKAVEL_OK;
}

namespace {

// Calls visit(path) for each entry of `dir` named `name`, letter case
// aside, until it returns true; whether one did. "." and ".." name no
// scenario folder.
template <typename Visit>
bool any_spelling(const char* dir, const char* name, Visit visit) {
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    DIR* d = opendir(dir);
    if (!d) return false;
    bool found = false;
    const dirent* e = nullptr;
    while (!found && (e = readdir(d)) != nullptr) {
        char path[PATH_MAX];
        if (!toskavel_text::equal_fold(e->d_name, name)) continue;
        const int n = std::snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
        if (n > 0 && static_cast<size_t>(n) < sizeof path) found = visit(static_cast<const char*>(path));
    }
    closedir(d);
    return found;
}

// Whether the scenario folder `name` of the data root (its SCENARIO folder
// and the name in any letter case, as the index finds them) is the folder
// at `folder`, by device and inode: where a link there points.
bool leads_to(const char* root, const char* name, const char* folder) {
    struct stat want {};
    if (stat(folder, &want) != 0 || !S_ISDIR(want.st_mode)) return false;
    return any_spelling(root, "SCENARIO", [&](const char* scenarios) {
        return any_spelling(scenarios, name, [&](const char* path) {
            struct stat st {};
            return stat(path, &st) == 0 && st.st_dev == want.st_dev && st.st_ino == want.st_ino;
        });
    });
}

}  // namespace

toskavel_status toskavel_session_keep_saved_alias(toskavel_session* session, const uint8_t* data, uint64_t size,
                                                  const char* data_root, const char* folder) {
    if (!session || !data || !data_root || !folder) return TOSKAVEL_INVALID;
    char alias[TOSKAVEL_SAVEGAME_SCENARIO_MAX + 1];
    if (!session->scenario[0] || toskavel_savegame_scenario_alias(data, size, alias, sizeof alias) != TOSKAVEL_OK ||
        !leads_to(data_root, alias, folder))
        return TOSKAVEL_NOT_FOUND;
    // A leg opened by a name of its own that the data root lists for the
    // folder is found again by that name: the earlier leg's name may be
    // gone by the time the game is loaded.
    if (session->scenario_alias[0] && leads_to(data_root, session->scenario_alias, folder)) return TOSKAVEL_NOT_FOUND;
    toskavel_text::copy(session->scenario_alias, alias);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_session_attack(toskavel_session* session, uint32_t stack, uint32_t x, uint32_t y,
                                        toskavel_attack_result* out) {
    if (out) *out = toskavel_attack_result{};
    if (!valid(session)) return TOSKAVEL_INVALID;
    toskavel_game& g = session->game;
    const toskavel_stack* attacker = toskavel_stack_at_const(&g.stacks, stack);
    if (!attacker || attacker->owner > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        !toskavel_game_side_playable(&session->game, static_cast<int32_t>(attacker->owner)))
        return TOSKAVEL_INVALID;
    const auto attacker_side = static_cast<int32_t>(attacker->owner);
    int64_t defender_side = -1;
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS && defender_side < 0; ++i) {
        const toskavel_stack& d = g.stacks.slots[i];
        if (d.in_use && d.x == x && d.y == y && d.owner != attacker->owner) defender_side = d.owner;
    }
    if (defender_side < 0 || defender_side >= g.side_count) return TOSKAVEL_INVALID;
    g.switches = session->switches;
    const toskavel_status st = toskavel_game_attack(&g, stack, x, y, &g.rng, out);
    if (st == TOSKAVEL_OK && defender_side != 0)
        toskavel_diplo_game_on_attack(&session->diplomacy, attacker_side, static_cast<int32_t>(defender_side));
    return st;
}

toskavel_status toskavel_session_ai_turn(toskavel_session* session, int32_t difficulty,
                                         const toskavel_move_costs* costs, toskavel_path_scratch* scratch,
                                         toskavel_ai_report* out) {
    if (out) *out = toskavel_ai_report{};
    if (!valid(session)) return TOSKAVEL_INVALID;
    toskavel_game& g = session->game;
    g.switches = session->switches;
    toskavel_ai_params params{};
    params.difficulty = difficulty;
    params.move_costs = costs;
    params.path_scratch = scratch;
    params.diplomacy = &session->diplomacy;
    params.on_attack = ai_on_attack;
    params.hook_context = session;
    const int32_t side = g.current_side;
    const toskavel_status st = toskavel_ai_take_turn(&g, side, &params, &g.rng, out);
    if (st != TOSKAVEL_OK) return st;
    toskavel_ai_diplo_policy(&g, side, difficulty, &session->diplomacy);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_session_begin_turn(toskavel_session* session) {
    if (!valid(session) || !toskavel_game_side_playable(&session->game, session->game.current_side))
        return TOSKAVEL_INVALID;
    toskavel_game_begin_turn(&session->game);
    session_sync_seats_from_game_ex(session, 1);
    return TOSKAVEL_OK;
}

int32_t toskavel_session_end_turn(toskavel_session* session) {
    if (!valid(session)) return -1;
    toskavel_game& g = session->game;
    const int32_t side = g.current_side;
    if (!toskavel_game_side_playable(&session->game, side)) return -1;
    toskavel_seats* seats = session->seats;
    const bool computer = seats && side < seats->side_count && seats->seats[side].type == TOSKAVEL_SEAT_AI;
    const int32_t old_round = seats_round_of(g.turn);
    const int32_t winner = toskavel_game_end_turn(&g);
    toskavel_diplo_game_end_turn(&session->diplomacy, &g, session->switches);
    if (seats) {
        if (computer && seats->ai_turns < std::numeric_limits<uint32_t>::max()) ++seats->ai_turns;
        // The turn is compared as the seats hold it, so that past turn
        // 65,535 the same rule decides as before.
        const bool unchanged = winner >= 0 && g.current_side == side && seats_round_of(g.turn) == old_round;
        session_sync_seats_from_game_ex(session, unchanged ? 0 : 1);
    }
    return winner;
}

toskavel_status toskavel_session_resign(toskavel_session* session) {
    if (!valid(session)) return TOSKAVEL_INVALID;
    toskavel_game& g = session->game;
    const int32_t side = g.current_side;
    if (!toskavel_game_side_playable(&session->game, side) || !g.sides[side].alive) return TOSKAVEL_INVALID;
    if (const toskavel_seats* seats = session->seats) {
        if (side >= seats->side_count || seats->seats[side].type != TOSKAVEL_SEAT_HUMAN || seats->seats[side].out)
            return TOSKAVEL_INVALID;
    }
    for (int32_t c = 0; c < g.cities.count && c < TOSKAVEL_CITY_MAX; ++c) {
        toskavel_city& city = g.cities.cities[c];
        if (city.owner != static_cast<uint32_t>(side)) continue;
        toskavel_city_capture(&city, 0);
        city.level = 0;
    }
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i)
        if (g.stacks.slots[i].in_use && g.stacks.slots[i].owner == static_cast<uint32_t>(side))
            toskavel_stack_free(&g.stacks, i);
    g.sides[side].alive = 0;
    toskavel_session_end_turn(session);
    return TOSKAVEL_OK;
}

uint64_t toskavel_session_save_size(const toskavel_session* session) {
    return toskavel_session_save_size_seated(session, session ? session->seats : nullptr);
}

toskavel_status toskavel_session_save(const toskavel_session* session, uint8_t* buffer, uint64_t capacity,
                                      uint64_t* written_out) {
    return toskavel_session_save_seated(session, session ? session->seats : nullptr, buffer, capacity, written_out);
}

uint64_t toskavel_session_save_size_seated(const toskavel_session* session, const toskavel_seats* seats) {
    if (!valid(session)) return 0;
    toskavel_savegame_view v = view(session);
    v.seats = seats;
    return toskavel_savegame_size(&v);
}

toskavel_status toskavel_session_save_seated(const toskavel_session* session, const toskavel_seats* seats,
                                             uint8_t* buffer, uint64_t capacity, uint64_t* written_out) {
    if (written_out) *written_out = 0;
    if (!valid(session)) return TOSKAVEL_INVALID;
    toskavel_savegame_view v = view(session);
    v.seats = seats;
    return toskavel_savegame_save(&v, buffer, capacity, written_out);
}

namespace {

// What a load reads into before anything of the caller's changes: the
// session built aside, the save's searched ruins, seats and campaign
// progress, and room for the heroes (on the stack when they are few).
struct LoadParts {
    toskavel_session tmp;
    toskavel_ruin_searched ruins;
    toskavel_seats seats;
    toskavel_campaign_game campaign;
    toskavel_hero local_heroes[kLocalHeroes];
    std::unique_ptr<toskavel_hero[]> heap_heroes;
    toskavel_hero* heroes = nullptr;
    uint32_t hero_capacity = 0;
    uint32_t switch_words[TOSKAVEL_CODEPATCH_WORDS] = {};
    uint32_t switches_loaded = 0, campaign_loaded = 0, diplo_loaded = 0, seats_loaded = 0;
    uint32_t hero_count = 0, heroes_loaded = 0;
    uint32_t turn_begun = 0, turn_loaded = 0;
    uint32_t start_stacks = 0, start_stacks_loaded = 0;
    char scenario[TOSKAVEL_SAVEGAME_SCENARIO_MAX + 1] = {};
    uint32_t scenario_loaded = 0;
    toskavel_save_records records{};
    uint32_t records_loaded = 0;
};

toskavel_status prepare_load(const toskavel_session* session, const toskavel_game_config* config, LoadParts* p) {
    clear(&p->tmp);
    p->tmp.campaign = session->campaign;
    p->tmp.seats = session->seats;
    p->tmp.ruins = session->ruins;
    std::memcpy(p->tmp.scenario, session->scenario, sizeof p->tmp.scenario);
    std::memcpy(p->tmp.scenario_alias, session->scenario_alias, sizeof p->tmp.scenario_alias);
    p->tmp.records = session->records;
    p->tmp.records_known = session->records_known;
    toskavel_ruin_search_init(&p->ruins);
    std::memset(static_cast<void*>(&p->seats), 0, sizeof p->seats);
    if (session->campaign)
        std::memcpy(static_cast<void*>(&p->campaign), session->campaign, sizeof p->campaign);
    else
        std::memset(static_cast<void*>(&p->campaign), 0, sizeof p->campaign);
    if (!config->heroes || config->hero_count == 0) return TOSKAVEL_OK;
    p->hero_capacity = config->hero_count < TOSKAVEL_SAVEGAME_MAX_HEROES ? static_cast<uint32_t>(config->hero_count)
                                                                         : TOSKAVEL_SAVEGAME_MAX_HEROES;
    if (p->hero_capacity <= kLocalHeroes) {
        p->heroes = p->local_heroes;
        return TOSKAVEL_OK;
    }
    p->heap_heroes.reset(new (std::nothrow) toskavel_hero[p->hero_capacity]);
    if (!p->heap_heroes) return TOSKAVEL_NO_MEMORY;
    p->heroes = p->heap_heroes.get();
    return TOSKAVEL_OK;
}

// A save from before the turn section: the engine saved inside a turn it
// had begun; only toskavel-scn left a computer side's turn unbegun, and it
// alone stopped a save there.
uint32_t older_save_turn_begun(const LoadParts& p) {
    return p.seats_loaded && p.seats.phase == TOSKAVEL_PHASE_AI_TURN ? 0 : 1;
}

// A save from before the starting-stack section: in its first round it is
// read as the engine always read it, with the starting stacks still to
// give to a side without an army; past it they were given.
uint32_t older_save_start_stacks(const LoadParts& p) { return p.tmp.game.turn >= 2 ? 1 : 0; }

toskavel_status read_save(LoadParts* p, const uint8_t* data, uint64_t size, const toskavel_map* map,
                          const toskavel_game_config* config) {
    toskavel_savegame_load_view lv{};
    lv.game = &p->tmp.game;
    lv.map = map;
    lv.config = config;
    lv.switches_out = p->switch_words;
    lv.switches_loaded = &p->switches_loaded;
    lv.campaign = &p->campaign;
    lv.campaign_loaded = &p->campaign_loaded;
    lv.diplo = &p->tmp.diplomacy;
    lv.diplo_loaded = &p->diplo_loaded;
    lv.seats = &p->seats;
    lv.seats_loaded = &p->seats_loaded;
    lv.heroes = p->heroes;
    lv.hero_capacity = p->hero_capacity;
    lv.hero_count = &p->hero_count;
    lv.heroes_loaded = &p->heroes_loaded;
    lv.hers = config->hers;
    lv.her_count = config->her_count;
    lv.items = config->items;
    lv.item_count = config->item_count;
    lv.ruins = &p->ruins;
    lv.turn_begun = &p->turn_begun;
    lv.turn_loaded = &p->turn_loaded;
    lv.start_stacks = &p->start_stacks;
    lv.start_stacks_loaded = &p->start_stacks_loaded;
    lv.scenario = p->scenario;
    lv.scenario_cap = sizeof p->scenario;
    lv.scenario_loaded = &p->scenario_loaded;
    lv.records = &p->records;
    lv.records_loaded = &p->records_loaded;
    const toskavel_status st = toskavel_savegame_load(&lv, data, size);
    if (st != TOSKAVEL_OK) return st;
    if (!p->diplo_loaded) toskavel_diplo_init(&p->tmp.diplomacy, p->tmp.game.side_count);
    p->tmp.game.turn_begun = p->turn_loaded ? p->turn_begun : older_save_turn_begun(*p);
    p->tmp.game.start_stacks_given = p->start_stacks_loaded ? p->start_stacks : older_save_start_stacks(*p);
    return TOSKAVEL_OK;
}

// What the container reads but this session cannot take: campaign progress
// without a campaign, seats that do not fit the game, switches with nowhere
// to go, more heroes than the configuration holds.
bool load_refused(const toskavel_session* session, const LoadParts& p, const toskavel_codepatch* switches_out) {
    return (p.campaign_loaded && !session->campaign) ||
           (p.seats_loaded && !toskavel_seats_with_game_invariants_ok(&p.seats, &p.tmp.game)) || !valid(&p.tmp) ||
           (p.switches_loaded && !switches_out) || (p.heroes_loaded && p.hero_count > p.hero_capacity);
}

// The records the program noted are those the save names, with what they
// hold as it plays them: toskavel_records_choose read the save and noted
// the data root's where theirs hold otherwise, and what they hold now for a
// save that did not say. The save's own would hide both from the next
// program.
bool noted_as_played(const toskavel_session& s, const toskavel_save_records& saved) {
    return s.records_known && s.records.digested && s.records.catalogue == saved.catalogue &&
           std::strcmp(s.records.rules, saved.rules) == 0;
}

void commit_load(toskavel_session* session, LoadParts* p, const toskavel_game_config* config,
                 toskavel_codepatch* switches_out, bool by_alias) {
    toskavel_session& tmp = p->tmp;
    if (p->heroes_loaded && p->heroes) {
        for (uint32_t i = 0; i < p->hero_count; ++i) config->heroes[i] = p->heroes[i];
        tmp.game.hero_count = p->hero_count;
    }
    const toskavel_codepatch* in_force = p->switches_loaded ? switches_out : config->switches;
    tmp.switches = in_force;
    tmp.game.switches = in_force;
    toskavel_session_free(session);
    if (p->switches_loaded)
        for (uint32_t i = 0; i < TOSKAVEL_CODEPATCH_WORDS; ++i) switches_out->words[i] = p->switch_words[i] ? 1 : 0;
    if (tmp.campaign) tmp.campaign->progress = p->campaign.progress;
    if (p->seats_loaded && tmp.seats) {
        p->seats.game_bound = 1;
        *tmp.seats = p->seats;
    }
    // A save from before the searched ruins were kept searched none.
    if (tmp.ruins) *tmp.ruins = p->ruins;
    // A save from before the scenario was recorded is of the one it is
    // loaded on now: its next save says so. A save that names the folder by
    // its other name goes on under the folder's own.
    if (p->scenario_loaded && !by_alias) {
        if (!toskavel_text::equal_fold(p->scenario, tmp.scenario)) tmp.scenario_alias[0] = '\0';
        std::memcpy(tmp.scenario, p->scenario, sizeof tmp.scenario);
    }
    // The game goes on with the records it was played with, also where
    // this program lacks them; a save that names none keeps the program's.
    if (p->records_loaded && !noted_as_played(tmp, p->records)) {
        tmp.records = p->records;
        tmp.records_known = 1;
    }
    std::memcpy(static_cast<void*>(session), &tmp, sizeof tmp);

    // Seats the save knew nothing of are fitted, with someone to play.
    if (session->seats && !p->seats_loaded) session_attach_seats_ex(session, 1, 1);
}

// The load of both entry points; with a scenario, a game that was not
// played on it is refused like any other unfit save, with the reason.
toskavel_status load_checked(toskavel_session* session, const uint8_t* data, uint64_t size, const toskavel_map* map,
                             const toskavel_scenario* scenario, const toskavel_game_config* config,
                             toskavel_codepatch* switches_out, toskavel_scenario_fit* fit_out, int32_t* side_out) {
    if (!session || !config) return TOSKAVEL_INVALID;
    LoadParts parts;
    toskavel_status st = prepare_load(session, config, &parts);
    if (st != TOSKAVEL_OK) return st;
    st = read_save(&parts, data, size, map, config);
    if (st != TOSKAVEL_OK) return st;
    // The scenario first: a save of another scenario is that, whatever else
    // this session would not take.
    int32_t side = 0;
    toskavel_scenario_fit fit =
        scenario ? toskavel_game_fits_scenario(&parts.tmp.game, scenario, &side) : TOSKAVEL_FIT_OK;
    // Variants of one map with the same cities cannot be told apart by the
    // game alone: the name the save records tells them.
    const bool other_name = scenario && parts.scenario_loaded && session->scenario[0] &&
                            !toskavel_text::equal_fold(parts.scenario, session->scenario);
    const bool by_alias =
        other_name && session->scenario_alias[0] && toskavel_text::equal_fold(parts.scenario, session->scenario_alias);
    if (fit == TOSKAVEL_FIT_OK && other_name && !by_alias) fit = TOSKAVEL_FIT_NAMED;
    if (fit != TOSKAVEL_FIT_OK || load_refused(session, parts, switches_out)) {
        if (fit_out) *fit_out = fit;
        if (side_out) *side_out = side;
        toskavel_game_free(&parts.tmp.game);
        return TOSKAVEL_INVALID;
    }
    commit_load(session, &parts, config, switches_out, by_alias);
    return TOSKAVEL_OK;
}

}  // namespace

toskavel_status toskavel_session_load(toskavel_session* session, const uint8_t* data, uint64_t size,
                                      const toskavel_map* map, const toskavel_game_config* config,
                                      toskavel_codepatch* switches_out) {
    return load_checked(session, data, size, map, nullptr, config, switches_out, nullptr, nullptr);
}

toskavel_status toskavel_session_load_scenario(toskavel_session* session, const uint8_t* data, uint64_t size,
                                               const toskavel_scenario* scenario, const toskavel_game_config* config,
                                               toskavel_codepatch* switches_out, toskavel_scenario_fit* fit_out,
                                               int32_t* side_out) {
    if (fit_out) *fit_out = TOSKAVEL_FIT_OK;
    if (side_out) *side_out = 0;
    if (!scenario) return TOSKAVEL_INVALID;
    return load_checked(session, data, size, toskavel_scenario_map(scenario), scenario, config, switches_out, fit_out,
                        side_out);
}

void toskavel_session_free(toskavel_session* session) {
    if (!session) return;
    if (session->seats) session->seats->game_bound = 0;
    toskavel_game_free(&session->game);
    clear(session);
}
