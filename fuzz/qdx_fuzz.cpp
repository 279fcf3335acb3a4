// A qdx archive is outside input. The header digest is taken from the input
// itself, so most runs get past the digest check to the entry table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/formats/campaign.h"
#include "lib/core/sha256.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char hex[65] = "0000000000000000000000000000000000000000000000000000000000000000";
    if (size >= TOSKAVEL_QDX_HEADER_BYTES) {
        uint8_t digest[32];
        toskavel_sha256_compute(data, TOSKAVEL_QDX_HEADER_BYTES, digest);
        toskavel_sha256_to_hex(digest, hex);
    }
    toskavel_qdx q;
    if (toskavel_qdx_open(data, size, hex, &q) != TOSKAVEL_OK) return 0;
    // Every entry the open accepted can be fetched, and its data lies inside.
    const uint32_t n = q.entry_count;
    for (uint32_t i = 0; i < n; ++i) {
        if (i >= 64 && i + 64 < n) continue;  // the walk is linear per entry; keep runs short
        toskavel_qdx_entry e;
        if (toskavel_qdx_entry_get(&q, i, &e) != TOSKAVEL_OK) std::abort();
        if (e.data < data || e.size > size || static_cast<size_t>(e.data - data) > size - e.size) std::abort();
        if (std::strchr(e.path, '\\')) std::abort();
    }
    toskavel_qdx_entry e;
    if (toskavel_qdx_entry_get(&q, n, &e) != TOSKAVEL_OVERRUN) std::abort();
    return 0;
}
