/*
 * Tests the PCX decoder on files assembled through PcxFile, which exposes the header fields, the
 * RLE stream, the marker and the palette. Hand-made cases check sizes, rows, padding, runs and the
 * palette. A table of broken files checks the status each gets, and that a refusal leaves the
 * output image cleared. A forked child with a capped address space shows that a tiny file
 * declaring a huge image is refused before any memory is reserved. The last tests compare the
 * decoder byte for byte with the byte-at-a-time model in pcx_model on the fuzz corpus, on random
 * well-formed or damaged streams, and on random bytes.
 */
#include "lib/formats/pcx.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "lib/formats/bmp.h"
#include "tests/formats/indexed_image_checks.h"
#include "tests/support/files.h"
#include "tests/support/image_bytes.h"
#include "tests/support/pcx_model.h"

namespace {

using toskavel_test::Bytes;
using toskavel_test::decode_with;
using toskavel_test::Decoded;
using toskavel_test::expect_cleared;
using toskavel_test::image_rows;
using toskavel_test::PcxFile;
using toskavel_test::Rows;

// Every decode goes through decode_with, so the image starts filled with junk and an empty input
// still passes a non-null pointer.
Decoded decode(const Bytes& b) { return decode_with(toskavel_pcx_decode, b); }

TEST(Pcx, DecodesRowsAndPalette) {
    // Pixel values of 0xC0 and above collide with run headers, so pcx_of has to write them as
    // one-pixel runs. This row set checks that path as well as plain literals.
    const Rows rows = {{1, 2, 3, 0xC1, 0xFF}, {7, 7, 7, 7, 7}, {0, 0xC0, 9, 9, 200}};
    PcxFile f = toskavel_test::pcx_of(rows);
    Decoded d = decode(f.bytes());
    ASSERT_EQ(d.status, TOSKAVEL_OK);
    EXPECT_EQ(d.image.width, 5);
    EXPECT_EQ(d.image.height, 3);
    EXPECT_EQ(image_rows(d.image), rows);
    // The palette is 256 RGB triples, 768 bytes.
    EXPECT_EQ(0, std::memcmp(d.image.palette, f.palette.data(), 768));
    toskavel_pcx_free(&d.image);
}

TEST(Pcx, OnePixelImageFromEqualMinAndMax) {
    PcxFile f;
    f.rle = {42};
    Decoded d = decode(f.bytes());
    ASSERT_EQ(d.status, TOSKAVEL_OK);
    EXPECT_EQ(d.image.width, 1);
    EXPECT_EQ(d.image.height, 1);
    EXPECT_EQ(d.image.pixels[0], 42);
    toskavel_pcx_free(&d.image);
}

TEST(Pcx, SizeComesFromTheSpansNotTheOrigin) {
    PcxFile f;
    // Width is xmax - xmin + 1 = 3 and height is ymax - ymin + 1 = 2. The origin at 100,7 does not
    // move or pad the pixels.
    f.xmin = 100, f.xmax = 102, f.ymin = 7, f.ymax = 8, f.bytes_per_line = 3;
    f.rle = {1, 2, 3, 4, 5, 6};
    Decoded d = decode(f.bytes());
    ASSERT_EQ(d.status, TOSKAVEL_OK);
    EXPECT_EQ(image_rows(d.image), (Rows{{1, 2, 3}, {4, 5, 6}}));
    toskavel_pcx_free(&d.image);
}

TEST(Pcx, LinePaddingIsDroppedAlsoWhenRunsCrossLineEnds) {
    // Width 3, 4 bytes per line: the fourth byte of every line is padding.
    PcxFile f;
    f.xmax = 2, f.ymax = 2, f.bytes_per_line = 4;
    // One run of 6 spans row 0, its padding and row 1's first two pixels;
    // the next run covers row 1's last pixel, its padding and row 2.
    f.rle = {0xC6, 5, 0xC2, 9, 0xC4, 0x31};
    Decoded d = decode(f.bytes());
    ASSERT_EQ(d.status, TOSKAVEL_OK);
    EXPECT_EQ(image_rows(d.image), (Rows{{5, 5, 5}, {5, 5, 9}, {0x31, 0x31, 0x31}}));
    toskavel_pcx_free(&d.image);
}

TEST(Pcx, PaddingWiderThanTheImageAndLongRuns) {
    // Lines of 2 pixels in 70 bytes: runs pass through long padding stretches.
    Rows rows = {{1, 2}, {3, 4}, {5, 6}};
    // Each line has 68 padding bytes after its 2 pixels, filled with 0xEE, so runs of up to 63 lie
    // mostly in padding.
    PcxFile f = toskavel_test::pcx_of(rows, 68, 0xEE);
    Decoded d = decode(f.bytes());
    ASSERT_EQ(d.status, TOSKAVEL_OK);
    EXPECT_EQ(image_rows(d.image), rows);
    toskavel_pcx_free(&d.image);
}

TEST(Pcx, WidestImage) {
    // xmin 0, xmax 65534: width 65535, the largest the 16-bit size holds.
    std::vector<uint8_t> row(65535);
    // Stretches of 100 equal pixels make runs. Through the uint8_t cast, i/100 wraps past 255, so
    // values of 0xC0 and above appear too.
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i / 100);
    PcxFile f = toskavel_test::pcx_of({row});
    Decoded d = decode(f.bytes());
    ASSERT_EQ(d.status, TOSKAVEL_OK);
    EXPECT_EQ(d.image.width, 65535);
    EXPECT_EQ(image_rows(d.image), Rows{row});
    toskavel_pcx_free(&d.image);
}

TEST(Pcx, ZeroLengthRunWritesNothing) {
    PcxFile f;
    f.xmax = 1, f.bytes_per_line = 2;
    // A header of 0xC0 is a run of length 0: its value byte, 77 and then 1, is consumed but never
    // written.
    f.rle = {0xC0, 77, 4, 0xC0, 1, 5};
    Decoded d = decode(f.bytes());
    ASSERT_EQ(d.status, TOSKAVEL_OK);
    EXPECT_EQ(image_rows(d.image), (Rows{{4, 5}}));
    toskavel_pcx_free(&d.image);
}

TEST(Pcx, BytesLeftBeforeTheMarkerAreIgnored) {
    PcxFile f;
    // The 1x1 image is complete after the literal 8. The run and literals that follow still sit
    // before the palette marker and do not change the result.
    f.rle = {8, 0xC5, 1, 2, 3};
    Decoded d = decode(f.bytes());
    ASSERT_EQ(d.status, TOSKAVEL_OK);
    EXPECT_EQ(d.image.pixels[0], 8);
    toskavel_pcx_free(&d.image);
}

// Runs of 63 are the densest coding: an image exactly as large as its data
// can express must still decode.
TEST(Pcx, DensestStreamFillsTheImage) {
    for (uint32_t tail : {0u, 1u}) {
        PcxFile f;
        const uint32_t runs = 40;
        // 40 full runs give 2520 pixels. With tail 1 a literal adds the 2521st, so the image is
        // one pixel past what runs alone cover.
        const uint32_t pixels = 63 * runs + tail;
        f.xmax = static_cast<uint16_t>(pixels - 1);
        // bytes_per_line equals the width, so there is no padding and every decoded byte is a
        // pixel.
        f.bytes_per_line = static_cast<uint16_t>(pixels);
        for (uint32_t i = 0; i < runs; ++i) f.rle.insert(f.rle.end(), {0xFF, static_cast<uint8_t>(i)});
        if (tail) f.rle.push_back(0x12);
        Decoded d = decode(f.bytes());
        ASSERT_EQ(d.status, TOSKAVEL_OK) << "tail " << tail;
        EXPECT_EQ(d.image.pixels[63 * runs - 1], runs - 1);
        if (tail) {
            EXPECT_EQ(d.image.pixels[pixels - 1], 0x12);
        }
        toskavel_pcx_free(&d.image);
    }
}

struct BadCase {
    const char* name;
    std::function<Bytes()> make;
    toskavel_status expected;
};

// A 2x2 image with no padding and four literal pixels. Each bad case changes one thing about it.
PcxFile two_by_two() {
    PcxFile f;
    f.xmax = 1, f.ymax = 1, f.bytes_per_line = 2;
    f.rle = {1, 2, 3, 4};
    return f;
}

Bytes with(std::function<void(PcxFile&)> change) {
    PcxFile f = two_by_two();
    change(f);
    return f.bytes();
}

TEST(Pcx, RefusedFiles) {
    const std::vector<BadCase> cases = {
        {"empty", [] { return Bytes(); }, TOSKAVEL_TRUNCATED},
        {"127 bytes",
         [] {
             Bytes b = two_by_two().bytes();
             b.vec().resize(127);
             return b;
         },
         TOSKAVEL_TRUNCATED},
        {"manufacturer", [] { return with([](PcxFile& f) { f.manufacturer = 11; }); }, TOSKAVEL_UNSUPPORTED},
        {"version 3", [] { return with([](PcxFile& f) { f.version = 3; }); }, TOSKAVEL_UNSUPPORTED},
        {"not RLE", [] { return with([](PcxFile& f) { f.encoding = 0; }); }, TOSKAVEL_UNSUPPORTED},
        {"1 bit", [] { return with([](PcxFile& f) { f.bits = 1; }); }, TOSKAVEL_UNSUPPORTED},
        {"4 planes", [] { return with([](PcxFile& f) { f.planes = 4; }); }, TOSKAVEL_UNSUPPORTED},
        {"3 planes", [] { return with([](PcxFile& f) { f.planes = 3; }); }, TOSKAVEL_UNSUPPORTED},
        // The header is judged before the file's length is.
        {"header only, version 3",
         [] {
             Bytes b = with([](PcxFile& f) { f.version = 3; });
             b.vec().resize(128);
             return b;
         },
         TOSKAVEL_UNSUPPORTED},
        {"xmax < xmin", [] { return with([](PcxFile& f) { f.xmin = 5, f.xmax = 4; }); }, TOSKAVEL_INVALID},
        {"ymax < ymin", [] { return with([](PcxFile& f) { f.ymin = 1, f.ymax = 0; }); }, TOSKAVEL_INVALID},
        {"x span 65535", [] { return with([](PcxFile& f) { f.xmax = 65535, f.bytes_per_line = 65535; }); },
         TOSKAVEL_INVALID},
        {"y span 65535", [] { return with([](PcxFile& f) { f.ymax = 65535; }); }, TOSKAVEL_INVALID},
        {"line shorter than width", [] { return with([](PcxFile& f) { f.bytes_per_line = 1; }); }, TOSKAVEL_INVALID},
        {"no palette",
         [] {
             Bytes b = two_by_two().bytes();
             b.vec().resize(128 + 4);
             return b;
         },
         TOSKAVEL_TRUNCATED},
        {"896 bytes",
         [] {
             Bytes b = with([](PcxFile& f) { f.rle.clear(); });
             // 896 is 128 header bytes plus the 768-byte palette, leaving no room for the marker
             // byte as well.
             b.vec().resize(896);
             return b;
         },
         TOSKAVEL_TRUNCATED},
        {"marker not 12", [] { return with([](PcxFile& f) { f.marker = 13; }); }, TOSKAVEL_INVALID},
        {"data one byte short", [] { return with([](PcxFile& f) { f.rle.pop_back(); }); }, TOSKAVEL_TRUNCATED},
        {"no data at all", [] { return with([](PcxFile& f) { f.rle.clear(); }); }, TOSKAVEL_TRUNCATED},
        {"run value is the marker", [] { return with([](PcxFile& f) {
                                             // The last header of the stream has no value byte of
                                             // its own, so the byte after it is the palette
                                             // marker. Taking that as the run value must be
                                             // refused as truncated.
                                             f.rle = {1, 2, 3, 0xC1};
                                         }); },
         TOSKAVEL_TRUNCATED},
        {"run crosses the end", [] { return with([](PcxFile& f) {
                                         f.rle = {1, 2, 0xC3, 9};
                                     }); }, TOSKAVEL_OVERRUN},
        {"single run too long", [] { return with([](PcxFile& f) {
                                         f.rle = {0xC5, 9};
                                     }); }, TOSKAVEL_OVERRUN},
        {"overrun that padding would absorb",
         [] { return with([](PcxFile& f) {
                  // With 3 bytes per line the whole stream is 2 x 3 = 6 bytes. A run of 7 passes
                  // its end by one byte, and that byte must not be taken as padding.
                  f.bytes_per_line = 3, f.rle = {0xC7, 1};
              }); }, TOSKAVEL_OVERRUN},
    };
    for (const auto& c : cases) {
        Decoded d = decode(c.make());
        EXPECT_EQ(d.status, c.expected) << c.name;
        // Every refusal, whatever its status, must leave the image cleared.
        expect_cleared(d.image);
    }
}

TEST(Pcx, NullArguments) {
    Bytes b = two_by_two().bytes();
    toskavel_indexed_image img;
    std::memset(&img, 0xAB, sizeof img);
    EXPECT_EQ(toskavel_pcx_decode(nullptr, b.size(), &img), TOSKAVEL_INVALID);
    expect_cleared(img);
    // With no output image there is nothing to clear, only the status to check.
    EXPECT_EQ(toskavel_pcx_decode(b.data(), b.size(), nullptr), TOSKAVEL_INVALID);
}

// Runs the decoder in a child whose address space may grow by 256 MiB only,
// and gives its status, or -1 when the child died.
int status_with_little_memory(const Bytes& b) {
    // Flushing first keeps output buffered in the parent from being written a second time by the
    // child.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        long pages = 0;
        // The first field of statm is the process's total virtual size in pages. The cap allows
        // that size plus 256 MiB.
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256u << 20);
        const rlimit r{limit, limit};
        // If the size cannot be read or the limit set, the child ends with 100 instead of running
        // the decoder.
        if (pages == 0 || setrlimit(RLIMIT_AS, &r) != 0) _exit(100);
        toskavel_indexed_image img;
        const toskavel_status st = toskavel_pcx_decode(b.data(), b.size(), &img);
        toskavel_pcx_free(&img);
        // The status is passed back as the exit code, of which the parent sees only the low 8
        // bits.
        _exit(st);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    // A child killed by a signal, such as a crash after a failed allocation, reports -1.
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
}

TEST(Pcx, TinyFileDeclaringAHugeImageIsTruncatedWithoutReservingIt) {
    // 65535 x 65535 with 4 bytes of data: about 4 GiB that could never be filled.
    PcxFile f;
    f.xmax = 65534, f.ymax = 65534, f.bytes_per_line = 65535;
    f.rle = {0xFF, 1, 0xFF, 2};
    // 65535 x 65535 is about 4.29e9 bytes, far over the 256 MiB cap. Only a length check before
    // allocating can return TRUNCATED here.
    EXPECT_EQ(status_with_little_memory(f.bytes()), TOSKAVEL_TRUNCATED);
    // Just one pixel more than the data can express is refused the same way.
    PcxFile g;
    // Two runs of 63 can fill 126 bytes, while this line needs 127, one more than the data holds.
    g.xmax = 63 * 2, g.bytes_per_line = 63 * 2 + 1;
    g.rle = {0xFF, 1, 0xFF, 2};
    EXPECT_EQ(decode(g.bytes()).status, TOSKAVEL_TRUNCATED);
}

TEST(Pcx, FreeIsSafeTwiceOnNullAndAcrossDecoders) {
    PcxFile f = two_by_two();
    Decoded d = decode(f.bytes());
    ASSERT_EQ(d.status, TOSKAVEL_OK);
    // The pixels come from the PCX decoder but are freed by the BMP free, which must release them
    // and zero the size.
    toskavel_bmp_free(&d.image);
    EXPECT_EQ(d.image.pixels, nullptr);
    EXPECT_EQ(d.image.width, 0);
    EXPECT_EQ(d.image.height, 0);
    // Freeing again after the BMP free has cleared the image, and freeing null, must both do
    // nothing harmful.
    toskavel_pcx_free(&d.image);
    toskavel_pcx_free(nullptr);
    toskavel_bmp_free(nullptr);
}

// --- The decoder against the byte-at-a-time model --------------------------

void expect_as_model(const Bytes& b, const std::string& what) {
    const toskavel_test::PcxModelImage m = toskavel_test::pcx_model_decode(b.data(), b.size());
    Decoded d = decode(b);
    // The status must be the model's, including which refusal it is.
    ASSERT_EQ(d.status, m.status) << what;
    if (m.status != TOSKAVEL_OK) {
        expect_cleared(d.image);
        return;
    }
    ASSERT_EQ(d.image.width, m.width) << what;
    ASSERT_EQ(d.image.height, m.height) << what;
    // Pixels are compared as one block of width x height bytes.
    ASSERT_EQ(0, std::memcmp(d.image.pixels, m.pixels.data(), m.pixels.size())) << what;
    EXPECT_EQ(0, std::memcmp(d.image.palette, m.palette, 768)) << what;
    toskavel_pcx_free(&d.image);
}

TEST(Pcx, MatchesTheModelOnTheFuzzCorpus) {
    int files = 0;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(TOSKAVEL_SOURCE_DIR) / "fuzz/corpus/pcx")) {
        const std::string raw = toskavel_test::read_file(e.path());
        Bytes b;
        b.raw(raw);
        expect_as_model(b, e.path().filename().string());
        ++files;
    }
    // Requiring at least 3 files makes an empty corpus directory fail instead of passing without
    // checks.
    EXPECT_GE(files, 3);
}

// A random stream for a random header: literals, runs of every length
// (0 and 63 included) that cross line ends and padding, long same-colour
// stretches as the art has, and sometimes a stream cut short, one left
// long, bytes changed or a run made too long.
Bytes random_pcx(std::mt19937& rng) {
    // pick(n) returns a value in 0..n-1.
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    PcxFile f;
    // One width in four goes up to 300, the rest up to 90. A third of the lines get up to 8
    // padding bytes.
    const uint32_t width = 1 + (pick(4) == 0 ? pick(300) : pick(90));
    const uint32_t height = 1 + pick(24);
    const uint32_t line = width + (pick(3) == 0 ? pick(9) : 0);
    f.xmin = static_cast<uint16_t>(pick(5));
    f.xmax = static_cast<uint16_t>(f.xmin + width - 1);
    f.ymax = static_cast<uint16_t>(height - 1);
    f.bytes_per_line = static_cast<uint16_t>(line);
    const uint64_t total = static_cast<uint64_t>(line) * height;
    uint64_t made = 0;
    while (made < total) {
        const uint32_t kind = pick(10);
        if (kind < 4) {
            const uint32_t n = 1 + pick(kind == 0 ? 40 : 4);
            // Literal values stay below 0xC0, so none of them is read as a run header.
            for (uint32_t i = 0; i < n && made < total; ++i, ++made) f.rle.push_back(static_cast<uint8_t>(pick(0xC0)));
        } else {
            // A run never goes past the bytes still needed, so before any damage the stream covers
            // exactly line x height bytes.
            const uint32_t longest = static_cast<uint32_t>(std::min<uint64_t>(63, total - made));
            // Kind 9 takes the longest allowed run, 63 when room is left. Other kinds take any
            // count from 0 up.
            const uint32_t count = kind == 9 ? longest : pick(longest + 1);
            f.rle.insert(f.rle.end(), {static_cast<uint8_t>(0xC0 | count), static_cast<uint8_t>(rng())});
            made += count;
        }
    }
    // Picks 4 to 7 leave the stream intact, so about half of the streams stay well-formed.
    switch (pick(8)) {
    case 0: f.rle.resize(pick(static_cast<uint32_t>(f.rle.size()) + 1)); break;
    case 1:
        for (uint32_t i = pick(20); i > 0; --i) f.rle.push_back(static_cast<uint8_t>(rng()));
        break;
    case 2:
        for (uint32_t i = 1 + pick(4); i > 0; --i)
            f.rle[pick(static_cast<uint32_t>(f.rle.size()))] = static_cast<uint8_t>(rng());
        break;
    // Inserting a run of 63 adds 63 bytes to a stream that was already complete.
    case 3: f.rle.insert(f.rle.begin() + pick(static_cast<uint32_t>(f.rle.size()) + 1), {0xFF, 7}); break;
    default: break;
    }
    return f.bytes();
}

TEST(Pcx, MatchesTheModelOnRandomStreams) {
    // The fixed seed makes every case reproducible by its number.
    std::mt19937 rng(20240611);
    uint32_t decoded = 0;
    for (int i = 0; i < 4000; ++i) {
        const Bytes b = random_pcx(rng);
        expect_as_model(b, "case " + std::to_string(i));
        // The first fatal mismatch ends the loop, so one fault does not produce thousands of
        // failures.
        if (::testing::Test::HasFatalFailure()) return;
        decoded += toskavel_test::pcx_model_decode(b.data(), b.size()).status == TOSKAVEL_OK;
    }
    // Both the successes and the refusals are exercised.
    EXPECT_GT(decoded, 1000u);
    // The bounds make sure that between 1000 and 3900 of the 4000 cases decode, so neither the
    // accepting nor the refusing path goes untested.
    EXPECT_LT(decoded, 3900u);
}

// Random bytes after a valid header and before a valid palette: mostly
// refusals, each of which must be the model's.
TEST(Pcx, MatchesTheModelOnRandomBytes) {
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        PcxFile f;
        f.xmax = static_cast<uint16_t>(rng() % 200);
        f.ymax = static_cast<uint16_t>(rng() % 8);
        f.bytes_per_line = static_cast<uint16_t>(f.xmax + 1 + rng() % 3);
        f.rle.resize(rng() % 400);
        // Two bytes in three are any value. The third is forced to a run header with a random
        // count.
        for (auto& c : f.rle) c = static_cast<uint8_t>(rng() % 3 ? rng() : 0xC0 | rng());
        expect_as_model(f.bytes(), "bytes " + std::to_string(i));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
