// Feeds arbitrary bytes to the session's save loader over a 24 x 16 map,
// with seats, a campaign play state and a searched-ruin set bound and a
// switch set to receive the saved switches, once with the sections'
// digests made right (toskavel_fuzz_each_save_form), so that the sections' own
// checks are reached, and as the bytes came when that changed them. A refused load must leave
// session, seats, campaign, searched ruins and switches as they were; an accepted one must leave valid seats and save
// again, and that save must load and save to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/game/campaign_game.h"
#include "lib/session/seats.h"
#include "lib/session/session.h"
#include "fuzz/save_digests_fuzz.h"

namespace {

struct State {
    toskavel_session session;
    toskavel_seats seats;
    toskavel_campaign_game campaign;
    toskavel_codepatch switches;
    toskavel_ruin_searched ruins;
};

void make_fresh(State* s) {
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    toskavel_seats_init(&s->seats, 8);
    toskavel_session_attach_seats(&s->session, &s->seats);
    toskavel_session_attach_campaign(&s->session, &s->campaign);
    toskavel_session_attach_ruins(&s->session, &s->ruins);
}

// Two states made once and their fresh image: every input starts from that
// image, and only a state that a load changed is copied back to it. Making
// and clearing the large records for every input cost far more than the
// loads themselves.
struct Pool {
    State first;
    State second;
    std::vector<uint8_t> fresh_first;
    std::vector<uint8_t> fresh_second;
};

Pool& pool() {
    static Pool* p = [] {
        auto* made = new Pool;
        make_fresh(&made->first);
        make_fresh(&made->second);
        const auto* f = reinterpret_cast<const uint8_t*>(&made->first);
        const auto* s = reinterpret_cast<const uint8_t*>(&made->second);
        made->fresh_first.assign(f, f + sizeof(State));
        made->fresh_second.assign(s, s + sizeof(State));
        return made;
    }();
    return *p;
}

bool is_fresh(const State& s, const std::vector<uint8_t>& image) {
    return std::memcmp(&s, image.data(), sizeof s) == 0;
}

void reset(State& s, const std::vector<uint8_t>& image) { std::memcpy(static_cast<void*>(&s), image.data(), sizeof s); }

std::vector<uint8_t> save_of(const toskavel_session* s) {
    std::vector<uint8_t> out(toskavel_session_save_size(s));
    uint64_t written = 0;
    if (out.empty() || toskavel_session_save(s, out.data(), out.size(), &written) != TOSKAVEL_OK ||
        written != out.size())
        __builtin_trap();
    return out;
}

void one_input(const uint8_t* data, size_t size) {
    static uint8_t cells[32 * 16 * 10];
    static const toskavel_map map{24, 16, 32, 5, 32 * 16, cells, sizeof cells};
    static const toskavel_game_config config{};

    Pool& p = pool();
    State* first = &p.first;
    if (toskavel_session_load(&first->session, data, size, &map, &config, &first->switches) != TOSKAVEL_OK) {
        if (!is_fresh(*first, p.fresh_first)) __builtin_trap();  // nothing changed
        return;
    }
    if (!first->seats.game_bound || !toskavel_seats_invariants_ok(&first->seats)) __builtin_trap();
    const std::vector<uint8_t> saved = save_of(&first->session);

    State* second = &p.second;
    if (toskavel_session_load(&second->session, saved.data(), saved.size(), &map, &config, &second->switches) !=
        TOSKAVEL_OK)
        __builtin_trap();
    if (save_of(&second->session) != saved) __builtin_trap();
    toskavel_session_free(&first->session);
    toskavel_session_free(&second->session);
    reset(*first, p.fresh_first);
    reset(*second, p.fresh_second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toskavel_fuzz_each_save_form(data, size, one_input);
    return 0;
}
