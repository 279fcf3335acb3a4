// The front-end session's readers of outside bytes that stand alone: the
// computer side list of the command line, checked against a simple model
// (refused, or exactly the bits of its comma-separated sides), and the
// 9-byte sheet names of TERRAIN.DAT and MISC.DAT.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/frontend/frontend_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t sides = data[0] % 10;
    const std::string word(reinterpret_cast<const char*>(data + 1),
                           strnlen(reinterpret_cast<const char*>(data + 1), size - 1));
    uint32_t mask = 0xFFFFFFFFu;
    const toskavel_status st = toskavel_frontend_session_parse_ai_sides(word.c_str(), sides, &mask);
    if (st != TOSKAVEL_OK && mask != 0) std::abort();
    if (st == TOSKAVEL_OK) {
        if (mask & ~0xFEu) std::abort();
        if (sides < 32 && (mask >> sides) != 0) std::abort();
        if (word == "none" ? mask != 0 : mask == 0) std::abort();
        // Every listed side is in the mask.
        for (size_t at = 0; at < word.size() && word != "none";) {
            const long side = std::strtol(word.c_str() + at, nullptr, 10);
            if (((mask >> side) & 1u) == 0) std::abort();
            const size_t comma = word.find(',', at);
            at = comma == std::string::npos ? word.size() : comma + 1;
        }
    }

    char stem[10];
    const uint64_t offset = data[1];
    extract_stem9(data, size, offset, "dflt", stem);
    if (stem[9] != 0) std::abort();
    if (offset + 9 <= size && data[offset] >= '!' && data[offset] <= '~') {
        if (std::strncmp(stem, reinterpret_cast<const char*>(data + offset), std::strlen(stem)) != 0) std::abort();
    } else if (std::strcmp(stem, "dflt") != 0) {
        std::abort();
    }
    return 0;
}
