// The save container's section digests taken from the input itself, as the
// qdx target takes its header digest: without it almost no mutated input
// gets past the digests to the sections' own checks (a scenario name, a
// turn, a game). The header and directory are kept byte for byte; only the
// digest of each entry whose bytes lie inside the input is computed again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/core/sha256.h"

inline std::vector<uint8_t> toskavel_fuzz_with_digests(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(data, data + size);
    if (size < 8) return out;
    const uint64_t count = uint64_t{data[6]} | uint64_t{data[7]} << 8;
    for (uint64_t e = 0; e < count && 8 + 42 * (e + 1) <= size; ++e) {
        const uint8_t* entry = data + 8 + 42 * e;
        uint64_t offset = 0, length = 0;
        for (int i = 3; i >= 0; --i) {
            offset = offset << 8 | entry[2 + i];
            length = length << 8 | entry[6 + i];
        }
        if (offset > size || length > size - offset) continue;
        toskavel_sha256_compute(data + offset, static_cast<size_t>(length), out.data() + 8 + 42 * e + 10);
    }
    return out;
}

// Hands `load` each form of an input that the save targets load: first its
// bytes with the digests made right, then the bytes as they came when that
// changed them. The targets and the test that holds their kept inputs to
// their rules go through this one function, so that an input kept with wrong
// digests is loaded there as it is in the fuzzer.
template <class Load>
void toskavel_fuzz_each_save_form(const uint8_t* data, size_t size, Load&& load) {
    const std::vector<uint8_t> fixed = toskavel_fuzz_with_digests(data, size);
    load(fixed.data(), fixed.size());
    if (size > 0 && std::memcmp(fixed.data(), data, size) != 0) load(data, size);
}
