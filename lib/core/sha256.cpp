/*
 * Computes SHA-256 with interchangeable block compressors, portable C++ and, where built, x86 SHA
 * extensions or ARMv8 SHA2 instructions, all reached through compress(). A streaming context
 * buffers partial input in block until 64 bytes collect and hands whole blocks straight from the
 * caller's memory; final appends the padding and the big-endian bit length, then writes the state
 * out big-endian. The backend is cached in two atomics: forced, settled from the environment on
 * first use unless toskavel_sha256_force_portable set it earlier, and best, the processor probe.
 * update2 runs two contexts through the two-lane x86 code when both are block-aligned.
 */
#include "lib/core/sha256.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define TOSKAVEL_SHA_X86 1
#elif defined(__aarch64__) && defined(__linux__)
#include <arm_neon.h>
#include <asm/hwcap.h>
#include <sys/auxv.h>
#define TOSKAVEL_SHA_ARM 1
#endif

namespace {

// Round t adds K[t] to schedule word w[t]; the SIMD code loads them four at a time from K[4 * g].
constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Starting state, copied into h by toskavel_sha256_init.
constexpr uint32_t H0[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

using BlocksFn = void (*)(uint32_t h[8], const uint8_t* data, size_t blocks);

// n is between 2 and 25 at every call here, so neither shift reaches 32.
uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

uint32_t load_be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// One 64-byte compression in plain C++.
void process_block(uint32_t h[8], const uint8_t* p) {
    uint32_t w[64];
    // The first 16 schedule words are the block read big-endian; each of the other 48 mixes four
    // earlier words.
    for (int t = 0; t < 16; ++t) w[t] = load_be32(p + 4 * t);
    for (int t = 16; t < 64; ++t) {
        const uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    // hh holds h[7] because h already names the state array.
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int t = 0; t < 64; ++t) {
        const uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[t] + w[t];
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        hh = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding the working values back into h gives the chaining state the next block starts from.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
}

void blocks_portable(uint32_t h[8], const uint8_t* data, size_t blocks) {
    for (size_t i = 0; i < blocks; ++i) process_block(h, data + 64 * i);
}

#if TOSKAVEL_SHA_X86
// Lets the functions below use SHA, SSE4.1 and SSSE3 intrinsics without enabling them for the
// whole file; they are reached only when the X86 backend was chosen after have_x86_sha.
#define TOSKAVEL_X86_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// The SHA extensions keep the state as the word pairs ABEF and CDGH and run
// two rounds per instruction; message words are scheduled four at a time.
struct Lane {
    __m128i state0, state1;  // ABEF, CDGH
    // A rolling window of four schedule groups; m[g % 4] holds the words for rounds 4g to 4g + 3.
    __m128i m[4];
};

// Converts h from plain order to the ABEF and CDGH pairs; lane_store undoes it, so h keeps plain
// order between calls.
TOSKAVEL_X86_SHA_TARGET inline __attribute__((always_inline)) void lane_load(Lane& l, const uint32_t h[8]) {
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&h[0]));
    l.state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&h[4]));
    tmp = _mm_shuffle_epi32(tmp, 0xb1);               // CDAB
    l.state1 = _mm_shuffle_epi32(l.state1, 0x1b);     // EFGH
    l.state0 = _mm_alignr_epi8(tmp, l.state1, 8);     // ABEF
    l.state1 = _mm_blend_epi16(l.state1, tmp, 0xf0);  // CDGH
}

TOSKAVEL_X86_SHA_TARGET inline __attribute__((always_inline)) void lane_store(const Lane& l, uint32_t h[8]) {
    const __m128i tmp = _mm_shuffle_epi32(l.state0, 0x1b);  // FEBA
    const __m128i dchg = _mm_shuffle_epi32(l.state1, 0xb1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&h[0]), _mm_blend_epi16(tmp, dchg, 0xf0));  // DCBA
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&h[4]), _mm_alignr_epi8(dchg, tmp, 8));     // HGFE
}

// Four rounds (group g of 16) of one lane.
TOSKAVEL_X86_SHA_TARGET inline __attribute__((always_inline)) void lane_rounds(Lane& l, int g, const uint8_t* data) {
    // Mask that reverses the bytes within each 32-bit word, turning the block's big-endian words
    // into native ones.
    const __m128i bswap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // Groups 0 to 3 read their words straight from the block; later groups use words scheduled
    // earlier.
    if (g < 4) l.m[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), bswap);
    __m128i msg = _mm_add_epi32(l.m[g % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&K[4 * g])));
    l.state1 = _mm_sha256rnds2_epu32(l.state1, l.state0, msg);
    // Finishes group g + 1 (groups 4 to 15): adds the four words seven back, picked by alignr from
    // the current and previous groups, to msg1's partial sum, then msg2 adds the s1 terms.
    if (g >= 3 && g < 15) {
        const __m128i t = _mm_alignr_epi8(l.m[g % 4], l.m[(g + 3) % 4], 4);
        l.m[(g + 1) % 4] = _mm_sha256msg2_epu32(_mm_add_epi32(l.m[(g + 1) % 4], t), l.m[g % 4]);
    }
    // Moves msg's upper two words into the low half for the second pair of the group's four
    // rounds.
    msg = _mm_shuffle_epi32(msg, 0x0e);
    l.state0 = _mm_sha256rnds2_epu32(l.state0, l.state1, msg);
    // msg1 starts group g + 3 in the slot group g - 1 frees, from groups g - 1 and g; g from 1 to
    // 12 covers groups 4 to 15.
    if (g >= 1 && g <= 12) l.m[(g + 3) % 4] = _mm_sha256msg1_epu32(l.m[(g + 3) % 4], l.m[g % 4]);
}

TOSKAVEL_X86_SHA_TARGET void blocks_x86(uint32_t h[8], const uint8_t* data, size_t blocks) {
    Lane l;
    lane_load(l, h);
    for (size_t blk = 0; blk < blocks; ++blk, data += 64) {
        // Kept so the block's result can be added to the state it started from.
        const __m128i abef = l.state0, cdgh = l.state1;
#pragma GCC unroll 16
        // Sixteen groups of four rounds make the 64 rounds of one block.
        for (int g = 0; g < 16; ++g) lane_rounds(l, g, data);
        l.state0 = _mm_add_epi32(l.state0, abef);
        l.state1 = _mm_add_epi32(l.state1, cdgh);
    }
    lane_store(l, h);
}

// Two independent messages at once: each round waits for the one before it,
// so a second stream fills the SHA unit while the first waits.
TOSKAVEL_X86_SHA_TARGET void blocks_x86_x2(uint32_t ha[8], const uint8_t* da, uint32_t hb[8], const uint8_t* db,
                                           size_t blocks) {
    Lane a, b;
    lane_load(a, ha);
    lane_load(b, hb);
    for (size_t blk = 0; blk < blocks; ++blk, da += 64, db += 64) {
        const __m128i a0 = a.state0, a1 = a.state1, b0 = b.state0, b1 = b.state1;
#pragma GCC unroll 16
        // Both lanes run group g before either moves on, so both must have the same block count,
        // as update2 passes one size.
        for (int g = 0; g < 16; ++g) {
            lane_rounds(a, g, da);
            lane_rounds(b, g, db);
        }
        a.state0 = _mm_add_epi32(a.state0, a0);
        a.state1 = _mm_add_epi32(a.state1, a1);
        b.state0 = _mm_add_epi32(b.state0, b0);
        b.state1 = _mm_add_epi32(b.state1, b1);
    }
    lane_store(a, ha);
    lane_store(b, hb);
}

bool have_x86_sha() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    // __get_cpuid fails when the processor lacks the requested leaf, which counts as no SHA
    // support.
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = (c >> 9) & 1, sse41 = (c >> 19) & 1;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return ssse3 && sse41 && ((b >> 29) & 1);
}
#endif

#if TOSKAVEL_SHA_ARM
__attribute__((target("+crypto"))) void blocks_arm(uint32_t h[8], const uint8_t* data, size_t blocks) {
    // These instructions keep the state as plain ABCD and EFGH, so no reshuffle is needed on load
    // or store.
    uint32x4_t state0 = vld1q_u32(&h[0]);  // ABCD
    uint32x4_t state1 = vld1q_u32(&h[4]);  // EFGH
    for (size_t blk = 0; blk < blocks; ++blk, data += 64) {
        const uint32x4_t abcd = state0, efgh = state1;
        uint32x4_t m[4];
        // vrev32q reverses the bytes of each word, reading the block as big-endian words.
        for (int i = 0; i < 4; ++i) m[i] = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(data + 16 * i)));
#pragma GCC unroll 16
        for (int g = 0; g < 16; ++g) {
            const uint32x4_t wk = vaddq_u32(m[g % 4], vld1q_u32(&K[4 * g]));
            // After wk has taken m[g % 4], its slot is rewritten with group g + 4; groups 12 to 15
            // have no later group to make.
            if (g < 12)
                m[g % 4] = vsha256su1q_u32(vsha256su0q_u32(m[g % 4], m[(g + 1) % 4]), m[(g + 2) % 4], m[(g + 3) % 4]);
            // vsha256h2 needs ABCD from before this group's vsha256h, so it is kept in prev.
            const uint32x4_t prev = state0;
            state0 = vsha256hq_u32(state0, state1, wk);
            state1 = vsha256h2q_u32(state1, prev, wk);
        }
        state0 = vaddq_u32(state0, abcd);
        state1 = vaddq_u32(state1, efgh);
    }
    vst1q_u32(&h[0], state0);
    vst1q_u32(&h[4], state1);
}

// Linux reports the SHA2 instructions through the hardware capability bits of the auxiliary
// vector.
bool have_arm_sha2() { return (getauxval(AT_HWCAP) & HWCAP_SHA2) != 0; }
#endif

enum Backend : int { UNCHOSEN = -1, PORTABLE = 0, X86 = 1, ARM = 2 };

// 1 forces portable code, 0 allows hardware. Relaxed order is enough as each backend gives the
// same digests, so a stale value only picks other code.
std::atomic<int> forced{-1};  // -1: environment not read yet; 0 or 1 after
std::atomic<int> best{UNCHOSEN};

// Concurrent first calls may each probe the processor, but every one stores the same answer.
int hardware_backend() {
    int b = best.load(std::memory_order_relaxed);
    if (b != UNCHOSEN) return b;
    b = PORTABLE;
#if TOSKAVEL_SHA_X86
    if (have_x86_sha()) b = X86;
#elif TOSKAVEL_SHA_ARM
    if (have_arm_sha2()) b = ARM;
#endif
    best.store(b, std::memory_order_relaxed);
    return b;
}

int current_backend() {
    int f = forced.load(std::memory_order_relaxed);
    if (f < 0) {
        const char* env = std::getenv("TOSKAVEL_SHA256_PORTABLE");
        // Only the exact value "1" forces portable code; any other value, or none, settles forced
        // at 0.
        f = env && std::strcmp(env, "1") == 0 ? 1 : 0;
        int expected = -1;
        // A call of toskavel_sha256_force_portable wins over the environment.
        if (!forced.compare_exchange_strong(expected, f, std::memory_order_relaxed)) f = expected;
    }
    return f ? PORTABLE : hardware_backend();
}

// Each single-stream compression passes here, so a later toskavel_sha256_force_portable takes
// effect at the next block.
void compress(uint32_t h[8], const uint8_t* data, size_t blocks) {
    switch (current_backend()) {
#if TOSKAVEL_SHA_X86
    case X86: blocks_x86(h, data, blocks); return;
#endif
#if TOSKAVEL_SHA_ARM
    case ARM: blocks_arm(h, data, blocks); return;
#endif
    default: blocks_portable(h, data, blocks); return;
    }
}

constexpr char HEX[] = "0123456789abcdef";

}  // namespace

void toskavel_sha256_init(toskavel_sha256* ctx) {
    std::memcpy(ctx->h, H0, sizeof H0);
    std::memset(ctx->block, 0, sizeof ctx->block);
    ctx->buffered = 0;
    ctx->total = 0;
}

void toskavel_sha256_update(toskavel_sha256* ctx, const void* data, size_t size) {
    if (size == 0) return;  // data may then be null
    const auto* p = static_cast<const uint8_t*>(data);
    ctx->total += size;
    // Tops up a partly filled block first; if the input still leaves it short, nothing is
    // compressed. Example: buffered = 60, size = 10 takes 4, compresses, and leaves 6 bytes for
    // the steps below.
    if (ctx->buffered > 0) {
        const size_t take = std::min<size_t>(size, 64 - static_cast<size_t>(ctx->buffered));
        std::memcpy(ctx->block + ctx->buffered, p, take);
        ctx->buffered += take;
        p += take;
        size -= take;
        if (ctx->buffered < 64) return;
        compress(ctx->h, ctx->block, 1);
        ctx->buffered = 0;
    }
    // Whole blocks are compressed straight from the caller's memory without copying.
    if (size >= 64) {
        compress(ctx->h, p, size / 64);
        p += size / 64 * 64;
        size %= 64;
    }
    if (size > 0) {
        std::memcpy(ctx->block, p, size);
        ctx->buffered = size;
    }
}

void toskavel_sha256_update2(toskavel_sha256* a, const void* data_a, toskavel_sha256* b, const void* data_b,
                             size_t size) {
#if TOSKAVEL_SHA_X86
    // The two-lane path reads straight from data_a and data_b, so both contexts must hold no
    // buffered bytes; otherwise, and for a tail under 64 bytes, the plain updates below take over.
    if (size >= 64 && a->buffered == 0 && b->buffered == 0 && current_backend() == X86) {
        const size_t blocks = size / 64;
        blocks_x86_x2(a->h, static_cast<const uint8_t*>(data_a), b->h, static_cast<const uint8_t*>(data_b), blocks);
        a->total += blocks * 64;
        b->total += blocks * 64;
        data_a = static_cast<const uint8_t*>(data_a) + blocks * 64;
        data_b = static_cast<const uint8_t*>(data_b) + blocks * 64;
        size -= blocks * 64;
    }
#endif
    toskavel_sha256_update(a, data_a, size);
    toskavel_sha256_update(b, data_b, size);
}

void toskavel_sha256_final(toskavel_sha256* ctx, uint8_t digest[32]) {
    // Bit length of the whole message; the multiplication wraps modulo 2^64.
    const uint64_t bits = ctx->total * 8;
    size_t n = static_cast<size_t>(ctx->buffered);
    // buffered is below 64 here, since update compresses every full block, so the 0x80 marker
    // fits.
    ctx->block[n++] = 0x80;
    // Example: 60 buffered bytes leave n = 61, no room for the 8-byte length, so this block is
    // padded with zeros and compressed, and a further block carries zeros and the length.
    if (n > 56) {
        std::memset(ctx->block + n, 0, 64 - n);
        compress(ctx->h, ctx->block, 1);
        n = 0;
    }
    std::memset(ctx->block + n, 0, 56 - n);
    // The bit length goes big-endian into bytes 56 to 63.
    for (int i = 0; i < 8; ++i) ctx->block[56 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    compress(ctx->h, ctx->block, 1);
    // The digest is the state words written big-endian; the context is spent afterwards, and reuse
    // needs toskavel_sha256_init.
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 4; ++b) digest[4 * i + b] = static_cast<uint8_t>(ctx->h[i] >> (24 - 8 * b));
}

void toskavel_sha256_compute(const void* data, size_t size, uint8_t digest[32]) {
    toskavel_sha256 ctx;
    toskavel_sha256_init(&ctx);
    toskavel_sha256_update(&ctx, data, size);
    toskavel_sha256_final(&ctx, digest);
}

void toskavel_sha256_to_hex(const uint8_t digest[32], char out[65]) {
    for (int i = 0; i < 32; ++i) {
        out[2 * i] = HEX[digest[i] >> 4];
        out[2 * i + 1] = HEX[digest[i] & 15];
    }
    out[64] = '\0';
}

int toskavel_sha256_equal_hex(const uint8_t digest[32], const char* hex) {
    for (int i = 0; i < 64; ++i) {
        char c = hex[i];
        // A NUL before 64 characters means hex is too short, and stopping here keeps the loop
        // inside the string.
        if (c == '\0') return 0;
        // Only letters are folded, so 'A' to 'F' match and every other character still fails
        // against HEX.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const uint8_t nibble = (i % 2 == 0) ? digest[i / 2] >> 4 : digest[i / 2] & 15;
        if (c != HEX[nibble]) return 0;
    }
    // After 64 matching digits, any further character makes the string too long.
    return hex[64] == '\0' ? 1 : 0;
}

const char* toskavel_sha256_backend() {
    switch (current_backend()) {
    case X86: return "x86-sha";
    case ARM: return "armv8-sha2";
    default: return "portable";
    }
}

// Storing either value also settles forced, so a later first read in current_backend loses its
// compare-exchange and this choice stands.
void toskavel_sha256_force_portable(int force) { forced.store(force ? 1 : 0, std::memory_order_relaxed); }
