/*
 * Parses the fixed 506-byte campaign record into a toskavel_campaign by copying fixed-width text
 * fields from known offsets, then checks the episode count and that each counted episode has a
 * scenario code. Scenario folders and per-episode sidecar files are found by building
 * "folder/name" requests and asking the vfs index about them. A small progress record steps a
 * current index from 0 up to the count, and advance refuses to step past the end. The qdx reader
 * hashes the 29-byte header against a caller-supplied digest and walks the whole entry table once
 * in open; entry_get walks it again from the start on every call.
 */
#include "lib/formats/campaign.h"

#include <cstdio>
#include <cstring>

#include "lib/core/bytes.h"
#include "lib/core/sha256.h"
#include "lib/core/text.h"

namespace {

// Each text field is copied into an array one byte wider than its width here: id 9 into 10, title
// 35 into 36, realm 10 into 11.
constexpr size_t kIdAt = 0, kIdWidth = 9;
constexpr size_t kTitleAt = 9, kTitleWidth = 35;
constexpr size_t kCountAt = 44;
// The four per-episode tables are ten 9-byte slots, 90 bytes apart. Episode i's scenario code
// starts at 46 + 9*i, so episode 3's is at 73. The last table ends at 406 + 90 = 496, where the
// realm starts, and the realm ends at byte 506.
constexpr size_t kCodesAt = 46, kNameSetsAt = 226, kStartAt = 316, kEndAt = 406, kEpisodeWidth = 9;
constexpr size_t kRealmAt = 496, kRealmWidth = 10;

// Longest request handed to the index, and room for a resolved host path.
constexpr size_t kRequestMax = 1024;
// Only whether resolve succeeds is used; the resolved host path is thrown away.
constexpr size_t kHostPathMax = 4096;

// The file name of sidecar kind k for an episode; false when it does not fit.
bool sidecar_name(uint32_t k, int32_t episode, char* name, size_t size) {
    // n stays -1 for an unknown kind, so the check below returns false. snprintf returns the
    // length it needed, and a value of size or more means the name was cut. For example, episode
    // 12 gives "REWARD12.DAT", 12 characters, well inside the 64-byte buffer.
    int n = -1;
    switch (k) {
    case TOSKAVEL_SIDECAR_OPT: n = std::snprintf(name, size, "OPT%d.DAT", episode); break;
    case TOSKAVEL_SIDECAR_RULES: n = std::snprintf(name, size, "Rules%d.ini", episode); break;
    case TOSKAVEL_SIDECAR_REWARD: n = std::snprintf(name, size, "REWARD%d.DAT", episode); break;
    default: break;
    }
    return n >= 0 && static_cast<size_t>(n) < size;
}

// Builds "folder/name", or the bare name at the top of the index when folder is null or empty. A
// name or request that does not fit counts as absent.
bool sidecar_present(const toskavel_vfs* index, const char* folder, uint32_t kind, int32_t episode) {
    char name[64];
    if (!sidecar_name(kind, episode, name, sizeof name)) return false;
    char request[kRequestMax];
    if (folder && folder[0] != '\0') {
        const int n = std::snprintf(request, sizeof request, "%s/%s", folder, name);
        if (n < 0 || static_cast<size_t>(n) >= sizeof request) return false;
    } else {
        // The name came from sidecar_name into 64 bytes, so the name and its terminator always fit
        // the 1024-byte request.
        std::memcpy(request, name, std::strlen(name) + 1);
    }
    char host[kHostPathMax];
    return toskavel_vfs_resolve(index, request, host, sizeof host) == TOSKAVEL_OK;
}

bool printable(uint8_t c) { return c >= 0x20 && c <= 0x7e; }

// One entry of the qdx table at offset at: its name length, name, size and
// offset, each checked against the archive. next receives where the
// following entry starts.
struct QdxEntry {
    // Offset of the entry's name bytes within the archive.
    uint64_t name_at;
    uint16_t name_length;
    uint32_t data_size;
    uint32_t data_offset;
    // Where the following entry starts: just past the two 32-bit words.
    uint64_t next;
};

// An entry is a little-endian 16-bit name length of 1..255, the name bytes, then a 32-bit data
// size and a 32-bit data offset. *e is written only on success.
toskavel_status qdx_entry_at(const uint8_t* data, uint64_t size, uint64_t at, QdxEntry* e) {
    // Written as differences so that no sum can wrap, whatever the offsets.
    if (at > size || size - at < 2) return TOSKAVEL_TRUNCATED;
    const uint16_t length = toskavel_bytes::le16(data + at);
    if (length < 1 || length > TOSKAVEL_QDX_NAME_MAX) return TOSKAVEL_INVALID;
    const uint64_t name_at = at + 2;
    // at + 2 <= size already holds here, so this subtraction cannot wrap.
    if (size - name_at < length) return TOSKAVEL_OVERRUN;
    const uint64_t words_at = name_at + length;
    if (size - words_at < 8) return TOSKAVEL_TRUNCATED;
    const uint32_t data_size = toskavel_bytes::le32(data + words_at);
    const uint32_t data_offset = toskavel_bytes::le32(data + words_at + 4);
    // The offset is checked first so that size - data_offset cannot wrap. An empty entry whose
    // offset equals size passes.
    if (data_offset > size || size - data_offset < data_size) return TOSKAVEL_OVERRUN;
    *e = {name_at, length, data_size, data_offset, words_at + 8};
    return TOSKAVEL_OK;
}

}  // namespace

toskavel_status toskavel_campaign_parse(const uint8_t* data, size_t size, toskavel_campaign* out) {
    // out is cleared before the argument checks, so the caller sees a zeroed record on every
    // failure. The fields are built in c and copied out only at the end.
    if (out) std::memset(out, 0, sizeof *out);
    if (!data || !out) return TOSKAVEL_INVALID;
    if (size < TOSKAVEL_CAMPAIGN_DAT_BYTES) return TOSKAVEL_TRUNCATED;
    if (size > TOSKAVEL_CAMPAIGN_DAT_BYTES) return TOSKAVEL_INVALID;
    toskavel_campaign c{};
    toskavel_text::copy(c.id, sizeof c.id, data + kIdAt, kIdWidth);
    toskavel_text::copy(c.title, sizeof c.title, data + kTitleAt, kTitleWidth);
    c.episode_count = toskavel_bytes::le16(data + kCountAt);
    for (size_t i = 0; i < TOSKAVEL_CAMPAIGN_EPISODES; ++i) {
        toskavel_text::copy(c.scenario_code[i], sizeof c.scenario_code[i], data + kCodesAt + i * kEpisodeWidth,
                            kEpisodeWidth);
        toskavel_text::copy(c.name_set[i], sizeof c.name_set[i], data + kNameSetsAt + i * kEpisodeWidth, kEpisodeWidth);
        toskavel_text::copy(c.start_text[i], sizeof c.start_text[i], data + kStartAt + i * kEpisodeWidth,
                            kEpisodeWidth);
        toskavel_text::copy(c.end_text[i], sizeof c.end_text[i], data + kEndAt + i * kEpisodeWidth, kEpisodeWidth);
    }
    toskavel_text::copy(c.realm, sizeof c.realm, data + kRealmAt, kRealmWidth);
    // The count is checked only after decoding; on failure c is dropped and out stays zeroed.
    if (c.episode_count < 1 || c.episode_count > TOSKAVEL_CAMPAIGN_EPISODES) return TOSKAVEL_INVALID;
    // Only the first count slots must be non-empty. With a count of 3, an empty slot 2 fails but
    // an empty slot 5 does not.
    for (size_t i = 0; i < c.episode_count; ++i)
        if (c.scenario_code[i][0] == '\0') return TOSKAVEL_INVALID;
    // raw keeps the exact input bytes next to the decoded fields.
    std::memcpy(c.raw, data, TOSKAVEL_CAMPAIGN_DAT_BYTES);
    c.raw_length = TOSKAVEL_CAMPAIGN_DAT_BYTES;
    *out = c;
    return TOSKAVEL_OK;
}

const char* toskavel_campaign_scenario_code(const toskavel_campaign* campaign, int32_t i) {
    // i is bounded by both the count and the array size, so a record whose count is above 10 still
    // cannot index past the arrays.
    if (!campaign || i < 0 || i >= campaign->episode_count || i >= static_cast<int32_t>(TOSKAVEL_CAMPAIGN_EPISODES))
        return nullptr;
    return campaign->scenario_code[i];
}

toskavel_status toskavel_campaign_resolve_scenario(const toskavel_vfs* index, const char* folder, const char* code,
                                                   char* path_out, size_t path_size) {
    if (!index || !code || code[0] == '\0') return TOSKAVEL_INVALID;
    if (!folder || folder[0] == '\0') folder = "SCENARIO";
    char path[kRequestMax];
    const int n = std::snprintf(path, sizeof path, "%s/%s", folder, code);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) return TOSKAVEL_INVALID;
    // Only the presence of that directory in the index is checked. Nothing inside it is opened.
    if (!toskavel_vfs_dir_exists(index, path)) return TOSKAVEL_NOT_FOUND;
    if (path_out) {
        // The output needs n characters plus the terminator. "SCENARIO/ABC" is 12 characters, so
        // path_size must be at least 13.
        if (static_cast<size_t>(n) + 1 > path_size) return TOSKAVEL_INVALID;
        std::memcpy(path_out, path, static_cast<size_t>(n) + 1);
    }
    return TOSKAVEL_OK;
}

toskavel_status toskavel_campaign_sidecars_detect(const toskavel_vfs* index, const char* folder, int32_t episode,
                                                  uint32_t flags[TOSKAVEL_SIDECAR_COUNT]) {
    // flags is zeroed before the other checks, so an INVALID result still leaves a given array all
    // zero.
    if (flags)
        for (uint32_t k = 0; k < TOSKAVEL_SIDECAR_COUNT; ++k) flags[k] = 0;
    if (!index || !flags || episode < 0) return TOSKAVEL_INVALID;
    for (uint32_t k = 0; k < TOSKAVEL_SIDECAR_COUNT; ++k) flags[k] = sidecar_present(index, folder, k, episode) ? 1 : 0;
    return TOSKAVEL_OK;
}

void toskavel_campaign_progress_init(toskavel_campaign_progress* progress, const toskavel_campaign* campaign) {
    if (!progress) return;
    // Without a campaign the count is 0, so progress starts finished and current returns -1.
    progress->episode_count = campaign ? campaign->episode_count : 0;
    progress->current = 0;
}

int32_t toskavel_campaign_current(const toskavel_campaign_progress* progress) {
    if (!progress || progress->current >= progress->episode_count) return -1;
    return progress->current;
}

int32_t toskavel_campaign_finished(const toskavel_campaign_progress* progress) {
    return progress && progress->current >= progress->episode_count ? 1 : 0;
}

toskavel_status toskavel_campaign_advance(toskavel_campaign_progress* progress) {
    if (!progress) return TOSKAVEL_INVALID;
    // With a count of 3, advances from 0 to 1, 1 to 2 and 2 to 3 succeed; the fourth returns
    // TOSKAVEL_OVERRUN and leaves current at 3.
    if (toskavel_campaign_finished(progress)) return TOSKAVEL_OVERRUN;
    ++progress->current;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_qdx_open(const uint8_t* data, size_t size, const char* expected_header_sha256,
                                  toskavel_qdx* out) {
    if (out) std::memset(out, 0, sizeof *out);
    if (!data || !expected_header_sha256 || !out) return TOSKAVEL_INVALID;
    const uint64_t total = size;
    if (total < TOSKAVEL_QDX_HEADER_BYTES) return TOSKAVEL_TRUNCATED;

    uint8_t digest[32];
    // Only the first 29 bytes are hashed. The rest of the file is checked structurally below.
    toskavel_sha256_compute(data, TOSKAVEL_QDX_HEADER_BYTES, digest);
    if (!toskavel_sha256_equal_hex(digest, expected_header_sha256)) return TOSKAVEL_INVALID;

    toskavel_qdx q{};
    // last starts at 29 as a "none found" mark while the header is scanned backwards for its last
    // printable byte.
    size_t last = TOSKAVEL_QDX_HEADER_BYTES;
    for (size_t i = TOSKAVEL_QDX_HEADER_BYTES; i-- > 0;)
        if (printable(data[i])) {
            last = i;
            break;
        }
    // The four bytes ending at the last printable one form the tag and must all be printable. If
    // that byte is at 28, the tag is bytes 25..28. tag[4] stays zero from q{}.
    if (last == TOSKAVEL_QDX_HEADER_BYTES || last < 3) return TOSKAVEL_INVALID;
    for (size_t i = last - 3; i <= last; ++i) {
        if (!printable(data[i])) return TOSKAVEL_INVALID;
        q.tag[i - (last - 3)] = static_cast<char>(data[i]);
    }

    if (total < 38) return TOSKAVEL_TRUNCATED;
    // The name is the 9 bytes at 29..37, right after the header.
    toskavel_text::copy(q.name, sizeof q.name, data + 29, 9);
    if (total < 40) return TOSKAVEL_TRUNCATED;
    q.block_offset = 40;
    q.block_length = toskavel_bytes::le16(data + 38);
    // The 16-bit length at 38 bounds the block starting at 40, so count_at is at most 40 + 65535
    // and cannot wrap. The entry count follows the block.
    const uint64_t count_at = q.block_offset + q.block_length;
    if (count_at > total) return TOSKAVEL_OVERRUN;
    if (count_at + 2 > total) return TOSKAVEL_TRUNCATED;
    q.entry_count = toskavel_bytes::le16(data + count_at);
    q.entries_offset = count_at + 2;

    uint64_t at = q.entries_offset;
    // Every entry is validated so that a malformed table fails open with that entry's own status.
    // The positions are not stored.
    for (uint32_t i = 0; i < q.entry_count; ++i) {
        QdxEntry e;
        const toskavel_status st = qdx_entry_at(data, total, at, &e);
        if (st != TOSKAVEL_OK) return st;
        at = e.next;
    }
    // The record borrows data, so the buffer must outlive every use of the archive and its
    // entries.
    q.data = data;
    q.size = total;
    *out = q;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_qdx_entry_get(const toskavel_qdx* archive, uint32_t i, toskavel_qdx_entry* out) {
    if (out) std::memset(out, 0, sizeof *out);
    if (!archive || !archive->data || !out) return TOSKAVEL_INVALID;
    if (i >= archive->entry_count) return TOSKAVEL_OVERRUN;
    // The record is the caller's, so the walk checks every step again
    // rather than trusting what the open saw.
    QdxEntry e{};
    uint64_t at = archive->entries_offset;
    // Entries 0..i are walked again, so each call costs time in proportion to i. Any failure on
    // the way is reported as TOSKAVEL_INVALID.
    for (uint32_t k = 0; k <= i; ++k) {
        if (qdx_entry_at(archive->data, archive->size, at, &e) != TOSKAVEL_OK) return TOSKAVEL_INVALID;
        at = e.next;
    }
    const uint8_t* name = archive->data + e.name_at;
    // name_length is at most 255, so both 256-byte arrays keep a terminator from the memset.
    // Backslashes become '/' in path only.
    for (uint16_t k = 0; k < e.name_length; ++k) {
        const char c = static_cast<char>(name[k]);
        out->name[k] = c;
        out->path[k] = c == '\\' ? '/' : c;
    }
    out->data = archive->data + e.data_offset;
    out->size = e.data_size;
    return TOSKAVEL_OK;
}
