// Art of the sample data root: PCX sheets and pictures and BMP images in
// mixed letter case, written from the file layouts (the scenario minimaps
// come with the scenario folder). Their pixels are simple functions of the
// position, so a test can work out any pixel without decoding.
#include <string>
#include <vector>

#include "tests/support/image_bytes.h"
#include "tests/sample/sample_root.h"

namespace toskavel_test {

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

// Index of the sample art's pixel (x, y) in a picture with `seed`.
Rows sample_pixels(size_t w, size_t h, unsigned seed) {
    Rows rows(h, std::vector<uint8_t>(w));
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) rows[y][x] = static_cast<uint8_t>((x / 4 + y / 4 * 3 + seed) % 256);
    return rows;
}

std::vector<uint8_t> vec(const Bytes& b) { return b.vec(); }

void write_images(SampleRoot& s) {
    // Sizes as the UI resource file's bitmap records name them.
    s.write("Picts/Town.PCX", vec(pcx_of(sample_pixels(64, 48, 1)).bytes()));
    s.write("picts/ARMY.pcx", vec(pcx_of(sample_pixels(32, 32, 2)).bytes()));
    // The file the engine looks for to recognise a data root; odd width, so
    // each line carries one byte of padding.
    s.write("Terrain/DATA/Plains0.pcx", vec(pcx_of(sample_pixels(33, 16, 3), 1).bytes()));
    s.write("PICTS/Pattern.PCX", vec(pcx_of(sample_pixels(16, 16, 4)).bytes()));
    s.write("Picts/Photo.BMP", vec(bmp_of(sample_pixels(30, 20, 5)).bytes()));
    s.write("picts/Banner.bmp", vec(bmp_of(sample_pixels(7, 3, 6), true).bytes()));
}

const SampleRegistrar reg("images", write_images);

}  // namespace

}  // namespace toskavel_test
