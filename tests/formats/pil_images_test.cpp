// The decoders against Pillow: images written by an independent encoder must
// decode to the indices and palette Pillow itself reads from them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/formats/bmp.h"
#include "lib/formats/pcx.h"
#include "tests/support/files.h"
#include "tests/support/pil_images.h"

namespace {

using namespace toskavel_test;

// Picks the decoder by the last four characters of the name, compared in lower case.
bool is_bmp(const std::string& name) {
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".bmp";
}

TEST(PilImages, DecodeLikePillowReadsThem) {
    TempDir dir;
    const auto images = write_pil_images(dir.path());
    for (const PilImage& p : images) {
        SCOPED_TRACE(p.name);
        const std::string bytes = read_file(dir / p.name);
        toskavel_indexed_image img;
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        // Each file goes to the BMP or the PCX decoder according to its extension.
        const toskavel_status st = is_bmp(p.name) ? toskavel_bmp_decode(data, bytes.size(), &img)
                                                  : toskavel_pcx_decode(data, bytes.size(), &img);
        if (!p.accepted) {
            // Images that Pillow writes but that are marked not accepted must be refused as
            // unsupported, not misread.
            EXPECT_EQ(st, TOSKAVEL_UNSUPPORTED);
            continue;
        }
        ASSERT_EQ(st, TOSKAVEL_OK);
        EXPECT_EQ(img.width, p.width);
        EXPECT_EQ(img.height, p.height);
        // Indices and palette are compared as byte strings, so one wrong index shows as a string
        // difference.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(img.pixels), p.indices.size()), p.indices);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(img.palette), 768), p.palette);
        // The PCX free also releases images decoded by the BMP decoder.
        toskavel_pcx_free(&img);
    }
}

}  // namespace
