// Palette lookup tables by nearest RGB colour (each pair of palettes built
// once and kept) and colour-key tables.
#include <cstring>
#include <mutex>

#include "lib/draw/fb.h"

namespace {

int32_t dist2(const uint8_t* a, uint8_t r, uint8_t g, uint8_t b) {
    const int32_t dr = a[0] - r, dg = a[1] - g, db = a[2] - b;
    return dr * dr + dg * dg + db * db;
}

// Scans the screen palette for (r, g, b); chroma entries other than index 0
// are skipped when skip_chroma is set. Lowest index wins a tie; an exact
// match ends the scan.
uint8_t nearest(const uint8_t* screen, uint8_t r, uint8_t g, uint8_t b, bool skip_chroma) {
    int32_t best = INT32_MAX;
    uint8_t best_index = 0;
    for (uint32_t j = 0; j < 256; ++j) {
        const uint8_t* c = screen + 3 * j;
        if (skip_chroma && j != 0 && is_chroma_rgb(c[0], c[1], c[2])) continue;
        const int32_t d = dist2(c, r, g, b);
        if (d < best) {
            best = d;
            best_index = static_cast<uint8_t>(j);
            if (d == 0) break;
        }
    }
    return best_index;
}

// Tables already built, by source and screen palette: a session's sheets
// share a handful of palettes, and each table is 65,536 distance tests.
// Few enough entries that a miss costs little beside the build it avoids;
// the oldest entry makes room. Guarded, since any thread may build tables.
struct LutCache {
    struct Entry {
        uint8_t source[768];
        uint8_t screen[768];
        uint8_t lut[256];
        uint8_t plain;  // built with no chroma skipping
        uint8_t used;
    };
    static constexpr uint32_t kEntries = 16;
    std::mutex lock;
    Entry entries[kEntries];
    uint32_t next = 0;
};

LutCache& lut_cache() {
    static LutCache cache;
    return cache;
}

void build_uncached(const uint8_t* source, const uint8_t* screen, bool plain, uint8_t lut[256]) {
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t* c = source + 3 * i;
        lut[i] = nearest(screen, c[0], c[1], c[2], !plain && !is_chroma_rgb(c[0], c[1], c[2]));
    }
}

void build_cached(const uint8_t* source, const uint8_t* screen, bool plain, uint8_t lut[256]) {
    LutCache& cache = lut_cache();
    {
        const std::lock_guard<std::mutex> guard(cache.lock);
        for (const LutCache::Entry& e : cache.entries) {
            if (e.used && e.plain == plain && std::memcmp(e.source, source, 768) == 0 &&
                std::memcmp(e.screen, screen, 768) == 0) {
                std::memcpy(lut, e.lut, 256);
                return;
            }
        }
    }
    // Built outside the lock; a table that two threads both missed is
    // stored twice, which costs only the room.
    uint8_t built[256];
    build_uncached(source, screen, plain, built);
    std::memcpy(lut, built, 256);
    const std::lock_guard<std::mutex> guard(cache.lock);
    LutCache::Entry& e = cache.entries[cache.next];
    cache.next = (cache.next + 1) % LutCache::kEntries;
    std::memcpy(e.source, source, 768);
    std::memcpy(e.screen, screen, 768);
    std::memcpy(e.lut, built, 256);
    e.plain = plain ? 1 : 0;
    e.used = 1;
}

void identity(uint8_t lut[256]) {
    for (uint32_t i = 0; i < 256; ++i) lut[i] = static_cast<uint8_t>(i);
}

}  // namespace

int is_chroma_rgb(uint8_t r, uint8_t g, uint8_t b) {
    return (r >= 248 && g <= 8 && b >= 248) || (r <= 20 && g >= 248 && b <= 20) ? 1 : 0;
}

int hud_is_chroma_rgb(uint8_t r, uint8_t g, uint8_t b) { return is_chroma_rgb(r, g, b); }

void build_pal_lut(const uint8_t* source, const uint8_t* screen, uint8_t lut[256]) {
    if (!lut) return;
    if (!source || !screen) {
        identity(lut);
        return;
    }
    build_cached(source, screen, false, lut);
}

void hud_build_lut(const uint8_t* source, const uint8_t* screen, uint8_t lut[256]) {
    build_pal_lut(source, screen, lut);
}

void hud_build_lut_plain(const uint8_t* source, const uint8_t* screen, uint8_t lut[256]) {
    if (!lut) return;
    if (!source || !screen) {
        identity(lut);
        return;
    }
    build_cached(source, screen, true, lut);
}

uint8_t hud_nearest_rgb(const uint8_t* palette, uint8_t r, uint8_t g, uint8_t b, uint8_t fallback) {
    if (!palette) return fallback;
    return nearest(palette, r, g, b, true);
}

void hud_build_key(const uint8_t* palette, int include_zero, uint32_t key_index, uint8_t key[256]) {
    if (!key) return;
    std::memset(key, 0, 256);
    if (include_zero) key[0] = 1;
    if (key_index < 256) key[key_index] = 1;
    if (!palette) return;
    for (uint32_t i = 0; i < 256; ++i)
        if (is_chroma_rgb(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2])) key[i] = 1;
}

void build_chroma_key(const uint8_t* palette, uint32_t key_index, uint8_t key[256]) {
    hud_build_key(palette, 1, key_index, key);
}
