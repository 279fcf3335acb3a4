// Sprite sheets written by Pillow (see pil_sheets.py) and read back by an
// independent decoder (netpbm's pcxtoppm).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace toskavel_test {

struct PilSheet {
    std::string rel;  // path below the root
    unsigned width = 0, height = 0;
    uint64_t seed = 0;
    int topleft = -1;  // index of the top-left pixel, -1 for any
};

// Writes the sheets below root (with NAME.idx and NAME.pal beside each);
// throws when Pillow cannot be run.
void write_pil_sheets(const std::filesystem::path& root, const std::vector<PilSheet>& sheets);

// The RGB pixels netpbm's pcxtoppm reads from a PCX file, top row first;
// empty when it fails.
std::string netpbm_pcx_rgb(const std::filesystem::path& pcx, unsigned* width, unsigned* height);

}  // namespace toskavel_test
