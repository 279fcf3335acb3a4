/*
 * Ties a campaign's progress to one running game at a time. Starting an episode resolves the
 * current episode's MAP.DAT through the index, opens the folder holding it as a scenario, starts
 * the game and loads the episode's rules; ending an episode undoes those steps. The active flag
 * marks the game and scenario as open: a start requires it clear, and ending clears it. Progress
 * goes to and from a fixed 19-byte TKCP section, and every read goes through one decoder, which
 * the writer also runs on its own output.
 */
#include "lib/game/campaign_game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/core/bytes.h"
#include "lib/formats/rul.h"

namespace {

constexpr size_t kRequestMax = 1024;
constexpr size_t kHostPathMax = 4096;
constexpr uint16_t kTkcpVersion = 1;
// Section layout: a 4-byte magic, a 16-bit version at 4, a 9-byte NUL-padded id at 6, a 16-bit
// count at 15 and a 16-bit current episode at 17, ending at byte 19.
constexpr size_t kIdAt = 6, kIdWidth = 9, kCountAt = 15, kCurrentAt = 17;

// A section's fields, checked as the reader checks them (all but the match
// with the record's campaign).
struct Tkcp {
    // One byte wider than the saved field, so a full nine-character id is still NUL-terminated
    // after the zero initialisation.
    char id[kIdWidth + 1];
    uint16_t count;
    uint16_t current;
};

// Only an exactly sized buffer decodes: 18 bytes gives TRUNCATED and 20 gives INVALID. Versions 0
// and 1 are both accepted.
toskavel_status tkcp_decode(const uint8_t* data, size_t size, Tkcp* out) {
    if (size < TOSKAVEL_TKCP_BYTES) return TOSKAVEL_TRUNCATED;
    if (size > TOSKAVEL_TKCP_BYTES) return TOSKAVEL_INVALID;
    if (std::memcmp(data, "TKCP", 4) != 0) return TOSKAVEL_INVALID;
    if (toskavel_bytes::le16(data + 4) > kTkcpVersion) return TOSKAVEL_UNSUPPORTED;
    Tkcp t{};
    size_t n = 0;
    while (n < kIdWidth && data[kIdAt + n] != 0) {
        t.id[n] = static_cast<char>(data[kIdAt + n]);
        ++n;
    }
    // Saved text is canonical: nothing but NUL after the id.
    for (size_t i = n; i < kIdWidth; ++i)
        if (data[kIdAt + i] != 0) return TOSKAVEL_INVALID;
    t.count = toskavel_bytes::le16(data + kCountAt);
    t.current = toskavel_bytes::le16(data + kCurrentAt);
    if (t.count == 0) {
        // The form a record without a campaign writes before any progress.
        if (t.current != 0 || n != 0) return TOSKAVEL_INVALID;
    } else if (t.count > TOSKAVEL_CAMPAIGN_EPISODES || t.current > t.count) {
        return TOSKAVEL_INVALID;
    }
    *out = t;
    return TOSKAVEL_OK;
}

// An all-zero model would read as every slot ok with the value 0; without
// an episode every slot is missing instead, so nothing takes a zero limit.
void forget_rules(toskavel_campaign_game* cg) {
    const toskavel_rul empty{};
    toskavel_rules_load(&empty, &cg->rules);
    cg->rules_from_episode = 0;
}

void clear_episode(toskavel_campaign_game* cg) {
    cg->active = 0;
    cg->scenario = nullptr;
    // Only the flags and the model are reset here; freeing the game and closing the scenario are
    // left to the caller.
    for (uint32_t& f : cg->sidecars) f = 0;
    forget_rules(cg);
}

// Loads the episode's rules model from its "Rules%d.ini" when the sidecar is
// there; a file that cannot be read counts as empty, and one that does not
// parse leaves every slot missing.
// A rules text is a few hundred lines; a file far above that is refused unread.
constexpr uint64_t kMaxRulesFile = uint64_t{4} << 20;

void load_episode_rules(toskavel_campaign_game* cg, int32_t episode) {
    uint8_t* text = nullptr;
    size_t size = 0;
    bool read = false;
    if (cg->sidecars[TOSKAVEL_SIDECAR_RULES]) {
        char name[64];
        const int n = std::snprintf(name, sizeof name, "Rules%d.ini", episode);
        // A name that snprintf cut short, or a read that fails or exceeds the 4 MiB cap, leaves
        // read false, so the empty text is parsed instead.
        if (n > 0 && static_cast<size_t>(n) < sizeof name &&
            toskavel_vfs_read_file_max(cg->index, name, kMaxRulesFile, &text, &size) == TOSKAVEL_OK)
            read = true;
    }
    toskavel_rul doc{};
    const char* chars = read ? reinterpret_cast<const char*>(text) : "";
    if (toskavel_rul_parse(chars, read ? size : 0, &doc, nullptr) == TOSKAVEL_OK) {
        toskavel_rules_load(&doc, &cg->rules);
        cg->rules_from_episode = read ? 1 : 0;
    } else {
        forget_rules(cg);
    }
    toskavel_rul_free(&doc);
    std::free(text);
}

}  // namespace

toskavel_status toskavel_campaign_game_init(toskavel_campaign_game* cg, const toskavel_campaign* campaign,
                                            const toskavel_vfs* index, const char* folder) {
    if (!cg || !campaign || !index) return TOSKAVEL_INVALID;
    // Zeroing leaves an all-zero rules model, which forget_rules replaces at once. A folder that
    // is too long returns after this, leaving a cleared record with no campaign.
    std::memset(cg, 0, sizeof *cg);
    forget_rules(cg);
    if (!folder || folder[0] == '\0') folder = "SCENARIO";
    const size_t len = std::strlen(folder);
    if (len > TOSKAVEL_CAMPAIGN_FOLDER_MAX) return TOSKAVEL_INVALID;
    cg->campaign = campaign;
    cg->index = index;
    std::memcpy(cg->folder, folder, len + 1);
    toskavel_campaign_progress_init(&cg->progress, campaign);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_campaign_game_start_episode(toskavel_campaign_game* cg, const toskavel_game_config* config) {
    // A running episode must be ended first, so a second start cannot overwrite the open game and
    // scenario.
    if (!cg || !config || !cg->campaign || !cg->index || cg->active) return TOSKAVEL_INVALID;
    const int32_t episode = toskavel_campaign_current(&cg->progress);
    if (episode < 0) return TOSKAVEL_OVERRUN;
    const char* code = toskavel_campaign_scenario_code(cg->campaign, episode);
    if (!code || code[0] == '\0') return TOSKAVEL_INVALID;

    char request[kRequestMax];
    // Example: folder SCENARIO and code E1 request SCENARIO/E1/MAP.DAT. A request that does not
    // fit the 1024-byte buffer is refused rather than cut.
    const int n = std::snprintf(request, sizeof request, "%s/%s/MAP.DAT", cg->folder, code);
    if (n < 0 || static_cast<size_t>(n) >= sizeof request) return TOSKAVEL_INVALID;
    char host[kHostPathMax];
    toskavel_status st = toskavel_vfs_resolve(cg->index, request, host, sizeof host);
    if (st != TOSKAVEL_OK) return st;
    // The host path is cut at its last slash so the scenario opens on the directory holding
    // MAP.DAT. A path whose only slash is its first character would leave an empty directory and
    // is refused.
    char* slash = std::strrchr(host, '/');
    if (!slash || slash == host) return TOSKAVEL_INVALID;
    *slash = '\0';

    toskavel_scenario* scenario = nullptr;
    st = toskavel_scenario_open(&scenario, host);
    if (st != TOSKAVEL_OK) return st;
    st = toskavel_game_init(&cg->game, scenario, config);
    // Neither the scenario nor the active flag has been stored yet, so this path must release both
    // itself, and the record stays idle.
    if (st != TOSKAVEL_OK) {
        toskavel_game_free(&cg->game);
        toskavel_scenario_close(scenario);
        return st;
    }

    toskavel_campaign_sidecars_detect(cg->index, "", episode, cg->sidecars);
    cg->rules_from_episode = 0;
    load_episode_rules(cg, episode);
    cg->scenario = scenario;
    cg->active = 1;
    return TOSKAVEL_OK;
}

toskavel_game* toskavel_campaign_game_current(toskavel_campaign_game* cg) {
    return cg && cg->active ? &cg->game : nullptr;
}

int32_t toskavel_campaign_game_episode_winner(const toskavel_campaign_game* cg) {
    return cg && cg->active ? toskavel_game_winner(&cg->game) : -1;
}

void toskavel_campaign_game_end_episode(toskavel_campaign_game* cg) {
    if (!cg) return;
    toskavel_game_free(&cg->game);
    toskavel_scenario_close(cg->scenario);
    clear_episode(cg);
}

toskavel_status toskavel_campaign_game_advance(toskavel_campaign_game* cg) {
    if (!cg) return TOSKAVEL_INVALID;
    // The episode is ended before the progress moves, so no game is left open even when advancing
    // fails because the campaign was finished.
    toskavel_campaign_game_end_episode(cg);
    return toskavel_campaign_advance(&cg->progress);
}

int32_t toskavel_campaign_game_finished(const toskavel_campaign_game* cg) {
    return cg ? toskavel_campaign_finished(&cg->progress) : 0;
}

void toskavel_campaign_game_free(toskavel_campaign_game* cg) {
    if (!cg) return;
    toskavel_campaign_game_end_episode(cg);
    cg->campaign = nullptr;
    cg->index = nullptr;
}

size_t toskavel_campaign_game_progress_size() { return TOSKAVEL_TKCP_BYTES; }

toskavel_status toskavel_campaign_game_progress_save(const toskavel_campaign_game* cg, uint8_t* buffer, size_t size,
                                                     size_t* written_out) {
    if (written_out) *written_out = 0;
    if (!cg || !buffer) return TOSKAVEL_INVALID;
    if (size < TOSKAVEL_TKCP_BYTES) return TOSKAVEL_OVERRUN;
    // Every byte after the magic starts at zero, so the id stays zero-padded past its end and is
    // all zero without a campaign.
    uint8_t s[TOSKAVEL_TKCP_BYTES] = {'T', 'K', 'C', 'P'};
    toskavel_bytes::put_le16(s + 4, kTkcpVersion);
    if (cg->campaign)
        for (size_t i = 0; i < kIdWidth && cg->campaign->id[i] != '\0'; ++i)
            s[kIdAt + i] = static_cast<uint8_t>(cg->campaign->id[i]);
    toskavel_bytes::put_le16(s + kCountAt, cg->progress.episode_count);
    toskavel_bytes::put_le16(s + kCurrentAt, cg->progress.current);
    // Never write a section that would not load again.
    Tkcp check;
    // For example, a count of 0 with a nonzero current, or a count above the campaign limit, is
    // refused here before the caller's buffer is touched.
    if (tkcp_decode(s, sizeof s, &check) != TOSKAVEL_OK) return TOSKAVEL_INVALID;
    std::memcpy(buffer, s, sizeof s);
    if (written_out) *written_out = TOSKAVEL_TKCP_BYTES;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_campaign_game_progress_check(const uint8_t* data, size_t size) {
    if (!data) return TOSKAVEL_INVALID;
    Tkcp t;
    return tkcp_decode(data, size, &t);
}

toskavel_status toskavel_campaign_game_progress_load(toskavel_campaign_game* cg, const uint8_t* data, size_t size) {
    if (!cg || !data) return TOSKAVEL_INVALID;
    Tkcp t;
    const toskavel_status st = tkcp_decode(data, size, &t);
    if (st != TOSKAVEL_OK) return st;
    // Without a campaign, any section that passes the decoder loads; with one, both the count and
    // the id must match it.
    if (cg->campaign) {
        if (t.count != cg->campaign->episode_count) return TOSKAVEL_INVALID;
        if (std::strcmp(t.id, cg->campaign->id) != 0) return TOSKAVEL_INVALID;
    }
    // Only the two progress fields change; a running episode is left as it is.
    cg->progress.episode_count = t.count;
    cg->progress.current = t.current;
    return TOSKAVEL_OK;
}
