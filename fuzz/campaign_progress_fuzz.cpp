// The "TKCP" progress section comes from save files. Whatever the reader
// accepts, the writer writes back, and the reader accepts that again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/game/campaign_game.h"

namespace {

// A campaign with the id "TOSK" and three episodes.
toskavel_campaign make_campaign() {
    uint8_t dat[TOSKAVEL_CAMPAIGN_DAT_BYTES] = {'T', 'O', 'S', 'K'};
    dat[44] = 3;
    for (size_t i = 0; i < 3; ++i) dat[46 + 9 * i] = static_cast<uint8_t>('A' + i);
    toskavel_campaign c{};
    if (toskavel_campaign_parse(dat, sizeof dat, &c) != TOSKAVEL_OK) std::abort();
    return c;
}

// The records embed a whole game; keep them off the stack.
toskavel_campaign_game with_campaign, without_campaign;

void round_trip(toskavel_campaign_game* cg) {
    uint8_t out[TOSKAVEL_TKCP_BYTES];
    size_t written = 0;
    if (toskavel_campaign_game_progress_save(cg, out, sizeof out, &written) != TOSKAVEL_OK) std::abort();
    if (written != sizeof out) std::abort();
    const toskavel_campaign_progress before = cg->progress;
    if (toskavel_campaign_game_progress_load(cg, out, written) != TOSKAVEL_OK) std::abort();
    if (std::memcmp(&before, &cg->progress, sizeof before) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const toskavel_campaign campaign = make_campaign();
    static const uint8_t none = 0;
    if (!data) data = &none;
    std::memset(&with_campaign, 0, sizeof with_campaign);
    with_campaign.campaign = &campaign;
    toskavel_campaign_progress_init(&with_campaign.progress, &campaign);
    if (toskavel_campaign_game_progress_load(&with_campaign, data, size) == TOSKAVEL_OK) {
        if (with_campaign.progress.episode_count != 3 || with_campaign.progress.current > 3) std::abort();
        round_trip(&with_campaign);
    }
    std::memset(&without_campaign, 0, sizeof without_campaign);
    const toskavel_status loaded = toskavel_campaign_game_progress_load(&without_campaign, data, size);
    // Without a campaign the check and the load judge alike.
    if (toskavel_campaign_game_progress_check(data, size) != loaded) std::abort();
    if (loaded == TOSKAVEL_OK) round_trip(&without_campaign);
    return 0;
}
