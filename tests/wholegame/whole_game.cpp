/*
 * Builds complete test games. The constructor indexes a data root, loads the "Default.rul"
 * catalogue, opens a scenario and applies the config and switches. It then builds one hero per
 * active side, starts the session, places each side's first stack, declares the requested wars,
 * sizes the path scratch and can attach seats. play_ai_side_turn and play_own_side_turn then
 * advance the game one side-turn at a time through end_turn, which records the winner. save,
 * digest and load serialize the session against the same scenario map and config.
 */
#include "tests/wholegame/whole_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "lib/game/game_actions.h"
#include "lib/mechanics/item.h"
#include "lib/core/sha256.h"
#include "tests/support/files.h"
#include "tests/sample/sample_root.h"

namespace toskavel_test {

namespace {

// Move points of a hero unit: as far as the sample knights ride.
constexpr uint16_t kHeroMoves = 12;
// Army units that start beside each side's hero.
constexpr int kStartingEscort = 2;

}  // namespace

const std::filesystem::path& sample_data_root() {
    // Function-local statics are initialized once, on first call; the temporary folder outlives
    // every caller because it is destroyed only at program exit.
    static const TempDir dir;  // removed when the program ends
    static const std::filesystem::path root = [] {
        write_sample_root(dir.path() / "root", dir.path() / "MANIFEST");
        return dir.path() / "root";
    }();
    return root;
}

// Each pair is passed to toskavel_diplo_declare_war, so 1 fights 2 and 4, and 3 fights 2 and 4.
std::vector<std::pair<int32_t, int32_t>> two_blocs() { return {{1, 2}, {1, 4}, {3, 2}, {3, 4}}; }

// Each report counts as one turn, whatever it contains.
void AiTotals::add(const toskavel_ai_report& r) {
    ++turns;
    productions += r.productions_set;
    moves += r.stacks_moved;
    captures += r.cities_captured;
    blocked += r.attacks_blocked;
    attacks += r.attacks_made;
}

std::string sha256_hex(const std::vector<uint8_t>& bytes) {
    // A 32-byte digest gives 64 hex characters, plus a terminator: 65.
    uint8_t digest[32];
    toskavel_sha256_compute(bytes.data(), bytes.size(), digest);
    char hex[65];
    toskavel_sha256_to_hex(digest, hex);
    return hex;
}

WholeGame::WholeGame(const WholeGameOptions& options) : data_(std::make_unique<toskavel_gamedata>()) {
    // Zeroing comes first so that every early return below leaves an all-zero session, which the
    // destructor still passes to toskavel_session_free.
    std::memset(static_cast<void*>(&session_), 0, sizeof session_);
    use_scratch_ = options.scratch;
    const std::filesystem::path root = options.data_root.empty() ? sample_data_root() : options.data_root;
    toskavel_vfs* index = nullptr;
    if (toskavel_vfs_open(&index, root.c_str(), nullptr, nullptr) != TOSKAVEL_OK) {
        ADD_FAILURE() << "cannot index " << root;
        return;
    }
    vfs_.reset(index);
    EXPECT_EQ(toskavel_gamedata_load(data_.get(), vfs_.get(), "Default.rul"), TOSKAVEL_OK);
    // An absolute scenario path is used as given; anything else is taken below the root.
    const std::filesystem::path folder = std::filesystem::path(options.scenario).is_absolute()
                                             ? std::filesystem::path(options.scenario)
                                             : root / options.scenario;
    toskavel_scenario* opened = nullptr;
    if (toskavel_scenario_open(&opened, folder.c_str()) != TOSKAVEL_OK) {
        ADD_FAILURE() << "cannot open scenario " << folder;
        return;
    }
    scenario_.reset(opened);

    // Defaults are set first, then the switch text overrides them; no error position is requested
    // from the parse.
    toskavel_codepatch_defaults(&switches_);
    if (!options.switch_text.empty())
        toskavel_codepatch_parse(&switches_, options.switch_text.data(), options.switch_text.size(), nullptr);
    cfg_.seed = options.seed;
    cfg_.start_gold = options.start_gold;
    cfg_.start_mana = options.start_mana;
    cfg_.switches = &switches_;
    toskavel_gamedata_cfg(data_.get(), &cfg_, &switches_);

    // One hero per playable side, of the catalogue's hero records in turn,
    // the paladin carrying the first item of the catalogue.
    const toskavel_sides* sides = toskavel_scenario_sides(scenario_.get());
    if (options.heroes && data_->her_count > 0) {
        for (int32_t s = 1; s < TOSKAVEL_GAME_SIDES; ++s) {
            if (!toskavel_sides_active(sides, static_cast<uint32_t>(s))) continue;
            // Hero records are assigned in turn and wrap around: with 3 records and 4 active
            // sides, the sides get records 0, 1, 2, 0.
            const auto record = static_cast<int32_t>(heroes_.size() % data_->her_count);
            toskavel_hero h;
            toskavel_hero_init(&h, ("Hero of side " + std::to_string(s)).c_str());
            EXPECT_EQ(toskavel_hero_bind_her_index(&h, data_->hers, data_->her_count, record), TOSKAVEL_OK);
            // Only the first hero built gets catalogue item 0.
            if (heroes_.empty() && data_->item_count > 0) {
                toskavel_item item;
                EXPECT_EQ(toskavel_item_from_itm(&data_->items[0], &item), TOSKAVEL_OK);
                EXPECT_EQ(toskavel_item_bind_itm(&item, &data_->items[0], 0), TOSKAVEL_OK);
                EXPECT_EQ(toskavel_item_equip(&h.inventory, &item, nullptr), TOSKAVEL_OK);
            }
            heroes_.push_back(h);
            hero_owners_.push_back(static_cast<uint32_t>(s));
        }
        // cfg_ keeps raw pointers into these vectors, so they must not grow after this point.
        cfg_.heroes = heroes_.data();
        cfg_.hero_count = heroes_.size();
        cfg_.hero_owners = hero_owners_.data();
    }

    const toskavel_status started = toskavel_session_init(&session_, scenario_.get(), &cfg_);
    if (started != TOSKAVEL_OK) {
        ADD_FAILURE() << "cannot start the session: " << toskavel_strerror(started);
        return;
    }
    // Stacks go into session_.game, so the session must be started first.
    place_starting_stacks();
    for (const auto& [a, b] : options.wars) toskavel_diplo_declare_war(&session_.diplomacy, a, b);

    toskavel_move_cost_table_neutral(&costs_);
    const toskavel_map* map = toskavel_scenario_map(scenario_.get());
    // The scratch size depends on both the map and the cost table just filled.
    scratch_memory_.resize(toskavel_path_scratch_bytes_for_map(map, &costs_));
    scratch_.memory = scratch_memory_.data();
    scratch_.size = scratch_memory_.size();

    if (options.seats) {
        seats_ = std::make_unique<toskavel_seats>();
        toskavel_seats_init(seats_.get(), TOSKAVEL_GAME_SIDES);
        toskavel_session_attach_seats(&session_, seats_.get());
        EXPECT_EQ(seats_->game_bound, 1u);
    }
    // EXPECT and ADD_FAILURE failures are non-fatal, so only a fatal failure, or an early return,
    // leaves ok_ false.
    ok_ = !::testing::Test::HasFatalFailure();
}

WholeGame::~WholeGame() { toskavel_session_free(&session_); }

void WholeGame::place_starting_stacks() {
    toskavel_game& g = session_.game;
    // Side 0 is skipped; real sides start at 1.
    for (int32_t s = 1; s < g.side_count; ++s) {
        if (!g.sides[s].alive) continue;
        const toskavel_city* home = nullptr;
        // The home city is the first city in table order that the side owns; a side without one
        // gets no stack.
        for (int32_t c = 0; c < g.cities.count && !home; ++c)
            if (g.cities.cities[c].owner == static_cast<uint32_t>(s)) home = &g.cities.cities[c];
        if (!home) continue;
        const int32_t stack = toskavel_stack_spawn(&g.stacks, static_cast<uint32_t>(s), home->x, home->y, 0);
        // ASSERT in a void method returns from place_starting_stacks, leaving later sides
        // unplaced.
        ASSERT_GE(stack, 0);
        toskavel_stack* st = toskavel_stack_at(&g.stacks, static_cast<uint32_t>(stack));
        for (uint64_t h = 0; h < hero_owners_.size(); ++h)
            if (hero_owners_[h] == static_cast<uint32_t>(s))
                toskavel_stack_add_unit(st, {kHeroMoves, kHeroMoves, static_cast<uint8_t>(128 + h), 0});
        // The escort is of the home city's first production slot, by the
        // army's id as the cities name their armies.
        const char* tag = home->slot_count > 0 ? home->slot_tags[0] : "";
        toskavel_unit_spec spec;
        toskavel_game_unit_spec(&g, tag, 0, &spec);
        uint8_t kind = 0;
        // When several arms match the tag, the last one wins; if none matches, kind stays 0.
        for (uint64_t i = 0; i < g.arm_count && i < 128; ++i)
            if (strncasecmp(g.arms[i].id, tag, sizeof g.arms[i].id) == 0) kind = static_cast<uint8_t>(i);
        for (int i = 0; i < kStartingEscort; ++i)
            toskavel_stack_add_unit(st, {spec.moves_per_turn, spec.moves_per_turn, kind, 0});
    }
}

int32_t WholeGame::end_turn() {
    const int32_t w = toskavel_session_end_turn(&session_);
    ++side_turns_;
    // A negative result means no winner yet, so winner_ is left unchanged.
    if (w >= 0) winner_ = w;
    return w;
}

int32_t WholeGame::play_ai_side_turn(int32_t difficulty, toskavel_ai_report* report) {
    // The turn is begun here, before the opponent acts, matching play_own_side_turn.
    toskavel_game_begin_turn(&session_.game);
    toskavel_ai_report r{};
    const toskavel_status st =
        toskavel_session_ai_turn(&session_, difficulty, &costs_, use_scratch_ ? &scratch_ : nullptr, &r);
    EXPECT_EQ(st, TOSKAVEL_OK) << "side " << session_.game.current_side << " turn " << session_.game.turn;
    totals_.add(r);
    if (report) *report = r;
    return end_turn();
}

std::vector<uint8_t> WholeGame::save() const {
    // The size is queried first; the buffer is then trimmed to what was actually written.
    const uint64_t size = toskavel_session_save_size(&session_);
    EXPECT_GT(size, 0u);
    std::vector<uint8_t> bytes(size);
    uint64_t written = 0;
    EXPECT_EQ(toskavel_session_save(&session_, bytes.data(), bytes.size(), &written), TOSKAVEL_OK);
    EXPECT_EQ(written, size);
    bytes.resize(written);
    return bytes;
}

std::string WholeGame::digest() const { return sha256_hex(save()); }

toskavel_status WholeGame::load(const std::vector<uint8_t>& bytes) {
    const toskavel_status st = toskavel_session_load(&session_, bytes.data(), bytes.size(),
                                                     toskavel_scenario_map(scenario_.get()), &cfg_, &loaded_switches_);
    // Only the winner is reset; side_turns_ and totals_ keep counting across loads.
    if (st == TOSKAVEL_OK) winner_ = -1;
    return st;
}

}  // namespace toskavel_test
