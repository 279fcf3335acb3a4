// SHA-256 (FIPS 180-4) for save sections, manifests and campaign files.
//
// The compression runs on the processor's SHA instructions when it has them
// (x86 SHA extensions, ARMv8 crypto extensions), chosen at run time, and on
// portable code otherwise; every path gives the same digests.
#pragma once

#include <cstddef>
#include <cstdint>

struct toskavel_sha256 {
    uint32_t h[8];
    uint8_t block[64];
    uint64_t buffered;  // bytes waiting in block
    uint64_t total;     // bytes hashed so far
};

void toskavel_sha256_init(toskavel_sha256* ctx);
void toskavel_sha256_update(toskavel_sha256* ctx, const void* data, size_t size);
// Feeds size bytes to each of two independent contexts; the same as two
// updates, but where the processor's SHA unit can work on two messages at
// once (x86) the pair costs little more than one.
void toskavel_sha256_update2(toskavel_sha256* a, const void* data_a, toskavel_sha256* b, const void* data_b,
                             size_t size);
void toskavel_sha256_final(toskavel_sha256* ctx, uint8_t digest[32]);
void toskavel_sha256_compute(const void* data, size_t size, uint8_t digest[32]);

// 64 lower-case hexadecimal digits and a NUL.
void toskavel_sha256_to_hex(const uint8_t digest[32], char out[65]);
// 1 when hex is exactly 64 characters and spells the digest in either
// letter case, else 0.
int toskavel_sha256_equal_hex(const uint8_t digest[32], const char* hex);

// Which compression code is in use: "x86-sha", "armv8-sha2" or "portable".
const char* toskavel_sha256_backend();
// force != 0 makes every later hash use the portable code; 0 goes back to
// the best code the processor offers. The environment variable
// TOSKAVEL_SHA256_PORTABLE=1, read once at the first hash, forces it too.
void toskavel_sha256_force_portable(int force);
