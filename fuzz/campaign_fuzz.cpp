// CAMPAIGN.DAT comes from a campaign folder the user supplies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/formats/campaign.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toskavel_campaign c;
    if (toskavel_campaign_parse(data, size, &c) != TOSKAVEL_OK) return 0;
    if (c.episode_count < 1 || c.episode_count > TOSKAVEL_CAMPAIGN_EPISODES) std::abort();
    // Every listed episode has a code; the progress walks them all and stops.
    toskavel_campaign_progress p;
    toskavel_campaign_progress_init(&p, &c);
    int32_t walked = 0;
    while (!toskavel_campaign_finished(&p)) {
        const char* code = toskavel_campaign_scenario_code(&c, toskavel_campaign_current(&p));
        if (!code || code[0] == '\0' || std::strlen(code) > 9) std::abort();
        if (toskavel_campaign_advance(&p) != TOSKAVEL_OK) std::abort();
        ++walked;
    }
    if (walked != c.episode_count || toskavel_campaign_advance(&p) != TOSKAVEL_OVERRUN) std::abort();
    return 0;
}
