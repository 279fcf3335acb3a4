// Campaigns: the CAMPAIGN.DAT file that lists one to ten episodes (each a
// scenario folder named by a short code), the look-up of an episode's
// scenario folder and of its optional sidecar files ("OPT%d.DAT",
// "Rules%d.ini", "REWARD%d.DAT") through a data-root index, the linear
// progress through the episodes, and the reader of the packed qdx archive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"
#include "lib/formats/vfs.h"

inline constexpr size_t TOSKAVEL_CAMPAIGN_DAT_BYTES = 506;
inline constexpr uint32_t TOSKAVEL_CAMPAIGN_EPISODES = 10;

enum toskavel_sidecar : uint32_t {
    TOSKAVEL_SIDECAR_OPT = 0,     // "OPT%d.DAT"
    TOSKAVEL_SIDECAR_RULES = 1,   // "Rules%d.ini"
    TOSKAVEL_SIDECAR_REWARD = 2,  // "REWARD%d.DAT"
};
inline constexpr uint32_t TOSKAVEL_SIDECAR_COUNT = 3;

struct toskavel_campaign {
    char id[10];  // the campaign code
    char title[36];
    uint16_t episode_count;  // 1..10
    // All ten entries are decoded, also beyond the count.
    char scenario_code[TOSKAVEL_CAMPAIGN_EPISODES][10];
    char name_set[TOSKAVEL_CAMPAIGN_EPISODES][10];
    char start_text[TOSKAVEL_CAMPAIGN_EPISODES][10];
    char end_text[TOSKAVEL_CAMPAIGN_EPISODES][10];
    char realm[11];
    uint8_t raw[TOSKAVEL_CAMPAIGN_DAT_BYTES];
    uint64_t raw_length;
};

struct toskavel_campaign_progress {
    uint16_t episode_count;
    uint16_t current;  // 0-based; finished when current >= episode_count
};

// Parses the 506 bytes of CAMPAIGN.DAT into out (cleared first). TOSKAVEL_TRUNCATED below 506
// bytes, TOSKAVEL_INVALID above; TOSKAVEL_INVALID for an episode count outside 1..10 or an empty scenario
// code among the first count episodes.
toskavel_status toskavel_campaign_parse(const uint8_t* data, size_t size, toskavel_campaign* out);

// The scenario code of episode i; null for i outside 0..count-1.
const char* toskavel_campaign_scenario_code(const toskavel_campaign* campaign, int32_t i);

// 0 when some file lies below folder/code (folder "SCENARIO" when null or
// empty), copying that path to path_out when given; 1 when none does; TOSKAVEL_INVALID for
// a null index or code, an empty code, a path of 1024 characters or more, or
// an output too small.
toskavel_status toskavel_campaign_resolve_scenario(const toskavel_vfs* index, const char* folder, const char* code,
                                                   char* path_out, size_t path_size);

// flags[k] is 1 when sidecar k of the episode resolves, at the top of the
// index or below folder when that is not empty. TOSKAVEL_INVALID for a null index or flags,
// or a negative episode.
toskavel_status toskavel_campaign_sidecars_detect(const toskavel_vfs* index, const char* folder, int32_t episode,
                                                  uint32_t flags[TOSKAVEL_SIDECAR_COUNT]);

// Progress: count from the campaign (0 without one), current episode 0.
void toskavel_campaign_progress_init(toskavel_campaign_progress* progress, const toskavel_campaign* campaign);
// The current episode, or -1 when finished or null.
int32_t toskavel_campaign_current(const toskavel_campaign_progress* progress);
int32_t toskavel_campaign_finished(const toskavel_campaign_progress* progress);
// TOSKAVEL_OVERRUN when already finished.
toskavel_status toskavel_campaign_advance(toskavel_campaign_progress* progress);

// The qdx archive: a 29-byte header whose SHA-256 the caller knows, a name,
// an uninterpreted block and a table of entries (name, size, offset). Entry
// names are handed out as text only; nothing here turns them into paths on
// the host.
inline constexpr size_t TOSKAVEL_QDX_HEADER_BYTES = 29;
inline constexpr size_t TOSKAVEL_QDX_NAME_MAX = 255;

struct toskavel_qdx {
    const uint8_t* data;
    uint64_t size;
    char tag[5];
    char name[10];
    uint64_t block_offset;  // always 40
    uint16_t block_length;
    uint64_t entries_offset;
    uint16_t entry_count;
};

struct toskavel_qdx_entry {
    char path[TOSKAVEL_QDX_NAME_MAX + 1];  // the stored name with '/' separators
    char name[TOSKAVEL_QDX_NAME_MAX + 1];  // as stored
    const uint8_t* data;                   // within the archive
    uint64_t size;
};

// Checks the header against the expected digest (64 hexadecimal digits) and
// every entry against the data; the archive record borrows data. The record
// is cleared first and filled only on success.
toskavel_status toskavel_qdx_open(const uint8_t* data, size_t size, const char* expected_header_sha256,
                                  toskavel_qdx* out);
// Entry i (cleared first). TOSKAVEL_INVALID for a null archive, an archive without data or
// a null entry; TOSKAVEL_OVERRUN when i is not below the entry count.
toskavel_status toskavel_qdx_entry_get(const toskavel_qdx* archive, uint32_t i, toskavel_qdx_entry* out);
