/*
 * Checks SHA-256 digests, both one-shot and fed incrementally, against published examples and the
 * system's sha256sum, on both the processor and portable backends. The Sha256 fixture forces the
 * portable code for the true parameter and restores automatic selection after each test. hex_of
 * uses compute, hex_in_pieces uses init/update/final, and piece sizes and lengths are chosen
 * around the 64-byte block and the 55/56-byte padding edge so that partially buffered blocks are
 * crossed. update2, which feeds two contexts at once, must equal two separate hashes. The hex
 * comparison, lowercase output and the environment override are checked separately.
 */
#include "lib/core/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lib/core/rng.h"
#include "tests/support/files.h"

namespace {

// to_hex writes 64 digits and a terminating NUL, so out needs 65 bytes.
std::string hex_of(const std::string& data) {
    uint8_t d[32];
    toskavel_sha256_compute(data.data(), data.size(), d);
    char out[65];
    toskavel_sha256_to_hex(d, out);
    return out;
}

// The last piece may be shorter: for example, 10 bytes in pieces of 3 are fed as 3, 3, 3 and 1.
std::string hex_in_pieces(const std::string& data, size_t piece) {
    toskavel_sha256 ctx;
    toskavel_sha256_init(&ctx);
    for (size_t at = 0; at < data.size(); at += piece)
        toskavel_sha256_update(&ctx, data.data() + at, std::min(piece, data.size() - at));
    uint8_t d[32];
    toskavel_sha256_final(&ctx, d);
    char out[65];
    toskavel_sha256_to_hex(d, out);
    return out;
}

// Digest by coreutils' sha256sum, an implementation independent of ours.
std::string sha256sum(const std::string& data) {
    toskavel_test::TempDir t;
    toskavel_test::write_file(t / "in", data);
    std::string cmd = "sha256sum '" + (t / "in").string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    char buf[65] = {};
    // sha256sum prints the 64-digit digest first, so only those bytes are read; on failure a
    // non-hex string is returned so that the comparison fails instead of the test crashing.
    if (!pipe || std::fread(buf, 1, 64, pipe.get()) != 64) return "sha256sum failed";
    return std::string(buf, 64);
}

std::string pseudo_random(size_t n, uint64_t seed) {
    toskavel_rng r;
    toskavel_rng_seed(&r, seed);
    std::string s(n, '\0');
    // Each byte is the top 8 bits of one generator output, so the data is reproducible from the
    // seed.
    for (char& c : s) c = static_cast<char>(toskavel_rng_next_u64(&r) >> 56);
    return s;
}

// Every test runs once on the processor's SHA code and once on the portable
// code, which must agree digit for digit.
class Sha256 : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { toskavel_sha256_force_portable(GetParam() ? 1 : 0); }
    // Resetting here means later tests, the non-parameterised ones included, see the automatic
    // choice.
    void TearDown() override { toskavel_sha256_force_portable(0); }
};

struct Example {
    std::string input;
    const char* digest;
};

std::vector<Example> fips_examples() {
    return {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqr"
         "stu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
}

}  // namespace

TEST_P(Sha256, FipsExamplesInOnePieceAndInPieces) {
    for (const Example& e : fips_examples()) {
        EXPECT_EQ(hex_of(e.input), e.digest) << e.input.size();
        // The sizes straddle the 55/56 padding edge and the 64-byte block, so digits of buffered
        // partial blocks are reached.
        for (size_t piece : {1, 3, 55, 56, 63, 64, 65, 128, 1000})
            EXPECT_EQ(hex_in_pieces(e.input, piece), e.digest) << e.input.size() << " in pieces of " << piece;
    }
}

TEST_P(Sha256, EmptyUpdatesChangeNothing) {
    toskavel_sha256 ctx;
    toskavel_sha256_init(&ctx);
    toskavel_sha256_update(&ctx, "ab", 2);
    // A null pointer with zero length must leave the context unchanged.
    toskavel_sha256_update(&ctx, nullptr, 0);
    toskavel_sha256_update(&ctx, "c", 1);
    uint8_t d[32];
    toskavel_sha256_final(&ctx, d);
    char out[65];
    toskavel_sha256_to_hex(d, out);
    EXPECT_STREQ(out, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_P(Sha256, LengthsAroundBlockAndPaddingEdgesMatchSha256sum) {
    // 55/56 bytes decide whether the length fits the last block; 64k +- 1
    // exercise the whole-block path.
    const std::string data = pseudo_random(4200, 21);
    // 119/120 and 183/184 repeat the padding edge one and two blocks later; 191/192 straddles a
    // block end.
    for (size_t n : {1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 191, 192, 1000, 4096, 4200}) {
        const std::string in = data.substr(0, n);
        const std::string want = sha256sum(in);
        EXPECT_EQ(hex_of(in), want) << n;
        EXPECT_EQ(hex_in_pieces(in, 64), want) << n;
        EXPECT_EQ(hex_in_pieces(in, 7), want) << n;
    }
}

TEST_P(Sha256, UnevenPiecesCrossingBlocks) {
    const std::string data = pseudo_random(3000, 5);
    const std::string want = sha256sum(data);
    // Piece sizes that leave 1..63 bytes buffered, then feed whole blocks.
    for (size_t first : {1, 17, 63, 64, 100}) {
        toskavel_sha256 ctx;
        toskavel_sha256_init(&ctx);
        toskavel_sha256_update(&ctx, data.data(), first);
        toskavel_sha256_update(&ctx, data.data() + first, 1000);
        // The rest is 3000 - first - 1000 bytes, so for first = 100 this is 1900 bytes.
        toskavel_sha256_update(&ctx, data.data() + first + 1000, data.size() - first - 1000);
        uint8_t d[32];
        toskavel_sha256_final(&ctx, d);
        char out[65];
        toskavel_sha256_to_hex(d, out);
        EXPECT_EQ(out, want) << first;
    }
}

TEST_P(Sha256, PairUpdateMatchesSeparateHashes) {
    const std::string a = pseudo_random(300000, 1), b = pseudo_random(300000, 2);
    // Lengths around block and piece edges; 'pre' bytes fed first leave a
    // partial block buffered in the first context.
    for (size_t pre : {0, 3}) {
        for (size_t n : {0, 1, 63, 64, 65, 4096, 131072, 131089, 299990}) {
            toskavel_sha256 ca, cb;
            toskavel_sha256_init(&ca);
            toskavel_sha256_init(&cb);
            toskavel_sha256_update(&ca, a.data(), pre);
            // ca already buffers pre bytes while cb buffers none, so the two streams sit at
            // different offsets within their blocks during the shared update.
            toskavel_sha256_update2(&ca, a.data() + pre, &cb, b.data(), n);
            uint8_t da[32], db[32];
            toskavel_sha256_final(&ca, da);
            toskavel_sha256_final(&cb, db);
            char ha[65], hb[65];
            toskavel_sha256_to_hex(da, ha);
            toskavel_sha256_to_hex(db, hb);
            EXPECT_EQ(ha, hex_of(a.substr(0, pre + n))) << pre << " " << n;
            EXPECT_EQ(hb, hex_of(b.substr(0, n))) << pre << " " << n;
        }
    }
    // The reference hex_of is itself cross-checked with sha256sum at one large length, so the
    // comparison above does not rest on the code under test alone.
    EXPECT_EQ(hex_of(a.substr(0, 131089)), sha256sum(a.substr(0, 131089)));
}

TEST_P(Sha256, BackendIsReported) {
    const std::string name = toskavel_sha256_backend();
    if (GetParam()) {
        // When portable is forced, the reported name must be exactly "portable".
        EXPECT_EQ(name, "portable");
    } else {
        EXPECT_TRUE(name == "portable" || name == "x86-sha" || name == "armv8-sha2") << name;
    }
}

// The true parameter runs as "Portable" and false as "Fastest", which picks whatever code the
// processor allows.
INSTANTIATE_TEST_SUITE_P(Paths, Sha256, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Portable" : "Fastest"; });

TEST(Sha256Hex, EqualHexIgnoresCaseButNotLength) {
    uint8_t d[32];
    toskavel_sha256_compute("abc", 3, d);
    const std::string lower = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    std::string upper = lower;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string changed = lower;
    // The last digit changes from 'd' to 'c', the same length but a different digest.
    changed[63] = 'c';
    const struct {
        std::string text;
        int want;
    } cases[] = {
        {lower, 1},
        {upper, 1},
        {lower + "0", 0},
        {lower.substr(0, 63), 0},
        {"", 0},
        {changed, 0},
        {lower.substr(0, 62) + "AD", 1},
        {lower.substr(0, 62) + "a\xed", 0},
        {lower.substr(0, 62) + "ag", 0},
    };
    // Returns 1 only for exactly 64 hex digits matching in either case; longer, shorter, empty or
    // non-hex text gives 0.
    for (const auto& c : cases) EXPECT_EQ(toskavel_sha256_equal_hex(d, c.text.c_str()), c.want) << c.text;
}

TEST(Sha256Hex, ToHexUsesLowerCase) {
    uint8_t d[32];
    // Byte i is i * 8 + 7, so byte 0 is 07 and byte 31 is 255 = ff, covering letter digits.
    for (int i = 0; i < 32; ++i) d[i] = static_cast<uint8_t>(i * 8 + 7);
    char out[65];
    toskavel_sha256_to_hex(d, out);
    EXPECT_STREQ(out, "070f171f272f373f474f575f676f777f878f979fa7afb7bfc7cfd7dfe7eff7ff");
}

TEST(Sha256Env, EnvironmentForcesPortable) {
    // ctest runs this program twice, once with TOSKAVEL_SHA256_PORTABLE=1, so
    // every digest test above also checks the portable path.
    const char* env = getenv("TOSKAVEL_SHA256_PORTABLE");
    uint8_t d[32];
    toskavel_sha256_compute("", 0, d);
    if (env && std::string(env) == "1") {
        EXPECT_STREQ(toskavel_sha256_backend(), "portable");
    } else {
        // Without the variable set, nothing is asserted; the chosen backend is only printed.
        std::printf("sha256 backend: %s\n", toskavel_sha256_backend());
    }
}
