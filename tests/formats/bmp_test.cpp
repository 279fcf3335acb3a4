/*
 * Tests the BMP decoder on files built with BmpFile and bmp_of. It checks row order set by the
 * sign of the height, 4-byte row padding, BGRX palette entries turned into RGB, short palettes,
 * larger info headers and a moved pixel offset. A table of malformed files must each fail with its
 * own status and leave the image cleared. Null arguments and freeing through either decoder's free
 * are checked too.
 */
#include "lib/formats/bmp.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "lib/formats/pcx.h"
#include "tests/formats/indexed_image_checks.h"
#include "tests/support/image_bytes.h"

namespace {

using toskavel_test::BmpFile;
using toskavel_test::Bytes;
using toskavel_test::decode_with;
using toskavel_test::Decoded;
using toskavel_test::expect_cleared;
using toskavel_test::image_rows;
using toskavel_test::Rows;

// decode_with runs the given decoder over the bytes and returns the status together with the
// image.
Decoded decode(const Bytes& b) { return decode_with(toskavel_bmp_decode, b); }

TEST(Bmp, BottomUpRowsAreFlipped) {
    // Height 2: stored row 1 becomes output row 0.
    BmpFile f;
    f.width = 2, f.height = 2;
    f.palette_bgrx = toskavel_test::bmp_palette(toskavel_test::distinct_palette(), 256);
    // Each 2-pixel row is padded to 4 bytes. With a positive height the first stored row is the
    // bottom one.
    f.pixel_data = {10, 11, 0, 0, 20, 21, 0, 0};
    Decoded d = decode(f.bytes());
    ASSERT_EQ(d.status, TOSKAVEL_OK);
    EXPECT_EQ(image_rows(d.image), (Rows{{20, 21}, {10, 11}}));
    toskavel_bmp_free(&d.image);
}

TEST(Bmp, NegativeHeightIsTopDown) {
    BmpFile f;
    // A negative height means top-down storage, and the decoded height is reported as positive 2.
    f.width = 2, f.height = -2;
    f.palette_bgrx = toskavel_test::bmp_palette(toskavel_test::distinct_palette(), 256);
    f.pixel_data = {10, 11, 0, 0, 20, 21, 0, 0};
    Decoded d = decode(f.bytes());
    ASSERT_EQ(d.status, TOSKAVEL_OK);
    EXPECT_EQ(d.image.height, 2);
    EXPECT_EQ(image_rows(d.image), (Rows{{10, 11}, {20, 21}}));
    toskavel_bmp_free(&d.image);
}

TEST(Bmp, RowsAreStoredWithAStrideOfFour) {
    const Rows rows = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    for (bool top_down : {false, true}) {
        BmpFile f = toskavel_test::bmp_of(rows, top_down);
        // Three pixels per row pad to 4 bytes, giving 3 × 4 = 12 bytes in both orders.
        ASSERT_EQ(f.pixel_data.size(), 12u);
        Decoded d = decode(f.bytes());
        ASSERT_EQ(d.status, TOSKAVEL_OK);
        EXPECT_EQ(image_rows(d.image), rows) << "top-down " << top_down;
        toskavel_bmp_free(&d.image);
    }
}

TEST(Bmp, PaletteIsConvertedToRgb) {
    const toskavel_test::Palette rgb = toskavel_test::distinct_palette();
    Decoded d = decode(toskavel_test::bmp_of({{0, 255}}).bytes());
    ASSERT_EQ(d.status, TOSKAVEL_OK);
    EXPECT_EQ(0, std::memcmp(d.image.palette, rgb.data(), 768));
    toskavel_bmp_free(&d.image);
}

TEST(Bmp, FewerColoursLeaveTheRestOfThePaletteZero) {
    const toskavel_test::Palette rgb = toskavel_test::distinct_palette();
    BmpFile f;
    // Only 16 entries are stored, so 48 RGB bytes come from the file and the remaining 720 must be
    // zero.
    f.colours_used = 16;
    f.palette_bgrx = toskavel_test::bmp_palette(rgb, 16);
    f.pixel_data = {15, 0, 0, 0};
    Decoded d = decode(f.bytes());
    ASSERT_EQ(d.status, TOSKAVEL_OK);
    EXPECT_EQ(0, std::memcmp(d.image.palette, rgb.data(), 48));
    for (size_t i = 48; i < 768; ++i) ASSERT_EQ(d.image.palette[i], 0) << i;
    toskavel_bmp_free(&d.image);
}

TEST(Bmp, LargerInfoHeadersMoveThePalette) {
    // The palette follows the info header at 14 + info_size, so the decoder must read it from
    // there and not from a fixed offset.
    for (uint32_t info : {40u, 108u, 124u}) {
        BmpFile f = toskavel_test::bmp_of({{3, 4, 5}});
        f.info_size = info;
        Decoded d = decode(f.bytes());
        ASSERT_EQ(d.status, TOSKAVEL_OK) << info;
        EXPECT_EQ(d.image.palette[3 * 5], 5) << info;
        EXPECT_EQ(image_rows(d.image), (Rows{{3, 4, 5}}));
        toskavel_bmp_free(&d.image);
    }
}

TEST(Bmp, PixelDataMayStartAnywhereInTheFile) {
    BmpFile f = toskavel_test::bmp_of({{3, 4}});
    // 14 file-header bytes + 40 info bytes + 1024 palette bytes (256 × 4) + a 10-byte gap.
    f.pixel_offset = 14 + 40 + 1024 + 10;  // a gap after the palette
    Decoded d = decode(f.bytes());
    ASSERT_EQ(d.status, TOSKAVEL_OK);
    EXPECT_EQ(image_rows(d.image), (Rows{{3, 4}}));
    toskavel_bmp_free(&d.image);
}

struct BadCase {
    const char* name;
    std::function<Bytes()> make;
    toskavel_status expected;
};

// Every bad case starts from a valid 3 × 2 file and changes one thing, so only that change can
// cause the refusal.
Bytes with(std::function<void(BmpFile&)> change) {
    BmpFile f = toskavel_test::bmp_of({{1, 2, 3}, {4, 5, 6}});
    change(f);
    return f.bytes();
}

// Drops the last n bytes, taking them from the final stored row.
Bytes cut(Bytes b, size_t n) {
    b.vec().resize(b.size() - n);
    return b;
}

// 53 bytes is one short of the 54-byte headers. Sizes of 0xFFFFFFFF must be reported as truncation
// and not wrap. Dimensions up to 65535 pass the size check, so 65535 empty rows fail only for
// missing data, while 65536 and INT_MIN are invalid.
TEST(Bmp, RefusedFiles) {
    const std::vector<BadCase> cases = {
        {"empty", [] { return Bytes(); }, TOSKAVEL_TRUNCATED},
        {"53 bytes",
         [] {
             Bytes b = with([](BmpFile&) {});
             b.vec().resize(53);
             return b;
         },
         TOSKAVEL_TRUNCATED},
        {"signature", [] { return with([](BmpFile& f) { f.sig1 = 'A'; }); }, TOSKAVEL_INVALID},
        {"12-byte info header", [] { return with([](BmpFile& f) { f.info_size = 12; }); }, TOSKAVEL_UNSUPPORTED},
        {"info header past the end",
         [] {
             BmpFile f;
             f.info_size = 124, f.colours_used = 1, f.palette_bgrx = {0, 0, 0, 0};
             Bytes b = f.bytes();
             b.vec().resize(14 + 123);
             return b;
         },
         TOSKAVEL_TRUNCATED},
        {"info header size 0xFFFFFFFF",
         [] {
             Bytes b = with([](BmpFile&) {});
             b.put_u32(14, 0xFFFFFFFFu);
             return b;
         },
         TOSKAVEL_TRUNCATED},
        {"24-bit", [] { return with([](BmpFile& f) { f.bits = 24; }); }, TOSKAVEL_UNSUPPORTED},
        {"4-bit", [] { return with([](BmpFile& f) { f.bits = 4; }); }, TOSKAVEL_UNSUPPORTED},
        {"RLE8", [] { return with([](BmpFile& f) { f.compression = 1; }); }, TOSKAVEL_UNSUPPORTED},
        {"2 planes", [] { return with([](BmpFile& f) { f.planes = 2; }); }, TOSKAVEL_INVALID},
        {"width 0", [] { return with([](BmpFile& f) { f.width = 0; }); }, TOSKAVEL_INVALID},
        {"negative width", [] { return with([](BmpFile& f) { f.width = -3; }); }, TOSKAVEL_INVALID},
        {"height 0", [] { return with([](BmpFile& f) { f.height = 0; }); }, TOSKAVEL_INVALID},
        {"width 65536", [] { return with([](BmpFile& f) { f.width = 65536; }); }, TOSKAVEL_INVALID},
        {"height 65536", [] { return with([](BmpFile& f) { f.height = 65536; }); }, TOSKAVEL_INVALID},
        {"height -65536", [] { return with([](BmpFile& f) { f.height = -65536; }); }, TOSKAVEL_INVALID},
        {"most negative height", [] { return with([](BmpFile& f) { f.height = INT_MIN; }); }, TOSKAVEL_INVALID},
        {"257 colours", [] { return with([](BmpFile& f) { f.colours_used = 257; }); }, TOSKAVEL_INVALID},
        {"palette past the end",
         [] {
             BmpFile f;
             f.colours_used = 16;
             f.palette_bgrx = std::vector<uint8_t>(4 * 16 - 1, 0);
             f.pixel_offset = 14 + 40;
             return f.bytes();
         },
         TOSKAVEL_TRUNCATED},
        {"pixel offset past the end",
         [] {
             Bytes b = with([](BmpFile&) {});
             b.put_u32(10, static_cast<uint32_t>(b.size() + 1));
             return b;
         },
         TOSKAVEL_TRUNCATED},
        {"pixel offset at the end",
         [] {
             Bytes b = with([](BmpFile&) {});
             b.put_u32(10, static_cast<uint32_t>(b.size()));
             return b;
         },
         TOSKAVEL_TRUNCATED},
        {"pixel offset 0xFFFFFFFF",
         [] {
             Bytes b = with([](BmpFile&) {});
             b.put_u32(10, 0xFFFFFFFFu);
             return b;
         },
         TOSKAVEL_TRUNCATED},
        {"no pixel data", [] { return with([](BmpFile& f) { f.pixel_data.clear(); }); }, TOSKAVEL_TRUNCATED},
        {"last row short by one byte", [] { return cut(with([](BmpFile&) {}), 1); }, TOSKAVEL_TRUNCATED},
        {"65535 rows of nothing", [] { return with([](BmpFile& f) { f.height = 65535; }); }, TOSKAVEL_TRUNCATED},
    };
    for (const auto& c : cases) {
        Decoded d = decode(c.make());
        EXPECT_EQ(d.status, c.expected) << c.name;
        // Every refusal, whatever its status, must leave the output image cleared.
        expect_cleared(d.image);
    }
}

TEST(Bmp, NullArguments) {
    Bytes b = toskavel_test::bmp_of({{1}}).bytes();
    toskavel_indexed_image img;
    // The 0xAB fill means expect_cleared can only pass if the decoder wrote the cleared state,
    // even though the data pointer is null.
    std::memset(&img, 0xAB, sizeof img);
    EXPECT_EQ(toskavel_bmp_decode(nullptr, b.size(), &img), TOSKAVEL_INVALID);
    expect_cleared(img);
    EXPECT_EQ(toskavel_bmp_decode(b.data(), b.size(), nullptr), TOSKAVEL_INVALID);
}

// Images from either decoder can be released with either free. A second free and a null pointer
// are both accepted.
TEST(Bmp, FreeIsSafeTwiceAndAcrossDecoders) {
    Decoded d = decode(toskavel_test::bmp_of({{1, 2}}).bytes());
    ASSERT_EQ(d.status, TOSKAVEL_OK);
    toskavel_pcx_free(&d.image);
    EXPECT_EQ(d.image.pixels, nullptr);
    EXPECT_EQ(d.image.width, 0);
    toskavel_bmp_free(&d.image);
    toskavel_bmp_free(nullptr);
}

}  // namespace
