/*
 * Tests the campaign file parser, the scenario-code lookup, scenario folder resolution through a
 * VFS index, per-episode sidecar detection, episode progress and the QDX archive reader. Fixture
 * bytes come from the campaign_dat and qdx_archive helpers, and index-backed cases read the shared
 * sample data root or a temporary folder. Status 0 means success throughout, and failing calls are
 * checked against a set status code. The parse and open tests first fill the output struct with a
 * byte pattern, then check that a refusal leaves it all zero.
 */
#include "lib/formats/campaign.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib/core/sha256.h"
#include "tests/support/campaign_bytes.h"
#include "tests/support/files.h"
#include "tests/support/vfs_index.h"
#include "tests/sample/sample_campaign.h"
#include "tests/sample/sample_root.h"

using namespace toskavel_test;

namespace {

// Passes the whole vector, so the length the parser sees is exactly the fixture's size.
toskavel_status parse(const std::vector<uint8_t>& bytes, toskavel_campaign* out) {
    return toskavel_campaign_parse(bytes.data(), bytes.size(), out);
}

using Index = VfsIndex;

// Path of the shared sample data root that the index and sidecar tests scan.
std::string sample_data() { return shared_sample_root().string(); }

}  // namespace

// The sample campaign encodes to exactly 506 bytes. raw keeps a copy of those bytes and raw_length
// their count, so memcmp over all 506 must match. Entry 3 is empty because the sample has three
// episodes.
TEST(CampaignFile, SampleCampaignParsesEveryField) {
    toskavel_campaign c;
    const std::vector<uint8_t> bytes = campaign_dat(sample_campaign());
    ASSERT_EQ(bytes.size(), 506u);
    ASSERT_EQ(parse(bytes, &c), 0);
    EXPECT_STREQ(c.id, "TOSK");
    EXPECT_STREQ(c.title, "The Tosk Wars");
    EXPECT_EQ(c.episode_count, 3);
    EXPECT_STREQ(c.scenario_code[0], "Vale");
    EXPECT_STREQ(c.scenario_code[2], "crag");
    EXPECT_STREQ(c.scenario_code[3], "");
    EXPECT_STREQ(c.name_set[1], "marsh");
    EXPECT_STREQ(c.start_text[2], "crag_in");
    EXPECT_STREQ(c.end_text[0], "vale_out");
    EXPECT_STREQ(c.realm, "Toskland");
    EXPECT_EQ(c.raw_length, 506u);
    EXPECT_EQ(std::memcmp(c.raw, bytes.data(), 506), 0);
}

// Fields filled to their full width carry no NUL in the file, yet come back terminated: an
// 11-character id keeps its first 9 bytes and a 40-character title its first 35. Entries past the
// count, here index 9 with count 1, are still parsed and kept.
TEST(CampaignFile, FullWidthFieldsAndEntriesBeyondTheCount) {
    CampaignDat d;
    d.id = "ABCDEFGHIJK";  // cut to its 9 bytes, no NUL in the file
    d.title = std::string(40, 't');
    d.count = 1;
    d.codes = {"ONE", "", "", "", "", "", "", "", "", "LASTCODE9"};
    d.end_texts[9] = "endnine12";
    d.realm = "0123456789";
    toskavel_campaign c;
    ASSERT_EQ(parse(campaign_dat(d), &c), 0);
    EXPECT_STREQ(c.id, "ABCDEFGHI");
    EXPECT_EQ(std::string(c.title), std::string(35, 't'));
    EXPECT_STREQ(c.scenario_code[9], "LASTCODE9");
    EXPECT_STREQ(c.end_text[9], "endnine12");
    EXPECT_STREQ(c.realm, "0123456789");
}

TEST(CampaignFile, Refusals) {
    struct Case {
        const char* what;
        uint16_t count;
        std::array<std::string, 10> codes;
        toskavel_status want;
    };
    // As the cases show, count must be 1 to 10, and each of the first count codes must be
    // non-empty. An empty code after the count is accepted, so count 3 with the fourth code empty
    // parses.
    const Case cases[] = {
        {"count 3, third code empty", 3, {"A", "B", ""}, 3},
        {"count 3, fourth code empty", 3, {"A", "B", "C", ""}, 0},
        {"count 0", 0, {"A"}, 3},
        {"count 11", 11, {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}, 3},
        {"count 10", 10, {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}, 0},
        {"count 1, first empty", 1, {"", "B"}, 3},
        {"count 65535", 65535, {"A"}, 3},
    };
    for (const Case& k : cases) {
        CampaignDat d;
        d.id = "X";
        d.count = k.count;
        d.codes = k.codes;
        toskavel_campaign c;
        // Filled with 0x7f so the memcmp below proves that a refused parse writes zeros over the
        // whole struct.
        std::memset(&c, 0x7f, sizeof c);
        EXPECT_EQ(parse(campaign_dat(d), &c), k.want) << k.what;
        if (k.want != 0) {
            toskavel_campaign zero{};
            EXPECT_EQ(std::memcmp(&c, &zero, sizeof c), 0) << k.what;
        }
    }
    std::vector<uint8_t> bytes = campaign_dat(sample_campaign());
    toskavel_campaign c;
    // One byte short (505) or zero length gives 4, while one byte extra gives 3, so only an exact
    // 506-byte input parses.
    EXPECT_EQ(toskavel_campaign_parse(bytes.data(), 505, &c), 4);
    EXPECT_EQ(toskavel_campaign_parse(bytes.data(), 0, &c), 4);
    bytes.push_back(0);
    EXPECT_EQ(parse(bytes, &c), 3);
    // A null data pointer or a null output is refused with 3 before any length check matters.
    EXPECT_EQ(toskavel_campaign_parse(nullptr, 506, &c), 3);
    EXPECT_EQ(toskavel_campaign_parse(bytes.data(), 506, nullptr), 3);
}

// The lookup answers only for indices from 0 to episode_count - 1. Index 3 holds an empty string,
// but the sample's count is 3, so it returns null, as do -1 and a null campaign.
TEST(CampaignFile, ScenarioCodeStaysWithinTheCount) {
    toskavel_campaign c;
    ASSERT_EQ(parse(campaign_dat(sample_campaign()), &c), 0);
    EXPECT_STREQ(toskavel_campaign_scenario_code(&c, 0), "Vale");
    EXPECT_STREQ(toskavel_campaign_scenario_code(&c, 2), "crag");
    EXPECT_EQ(toskavel_campaign_scenario_code(&c, 3), nullptr);
    EXPECT_EQ(toskavel_campaign_scenario_code(&c, -1), nullptr);
    EXPECT_EQ(toskavel_campaign_scenario_code(nullptr, 0), nullptr);
}

// The path is the folder and code joined by '/', spelled as passed, and a null or empty folder
// gives SCENARIO. VALE and Vale both resolve, so the folder match ignores letter case. Only a
// whole folder name counts, so Val fails with 1. An empty or null code gives 3.
TEST(CampaignFolders, ResolveScenarioThroughTheIndex) {
    Index index(sample_data());
    char path[64];
    struct Case {
        const char* folder;
        const char* code;
        toskavel_status want;
        const char* path;
    };
    const Case cases[] = {
        {nullptr, "VALE", 0, "SCENARIO/VALE"},
        {"", "fen", 0, "SCENARIO/fen"},
        {"scenario", "Crag", 0, "scenario/Crag"},
        {"Campaign", "tosk", 0, "Campaign/tosk"},
        {nullptr, "Moor", 1, nullptr},
        {nullptr, "Val", 1, nullptr},  // a prefix of a folder name is no folder
        {nullptr, "", 3, nullptr},
        {nullptr, nullptr, 3, nullptr},
    };
    for (const Case& c : cases) {
        // Reset before each call so the check below catches any write to path on a failing case.
        std::strcpy(path, "unchanged");
        EXPECT_EQ(toskavel_campaign_resolve_scenario(index.vfs, c.folder, c.code, path, sizeof path), c.want)
            << (c.code ? c.code : "(null)");
        EXPECT_STREQ(path, c.path ? c.path : "unchanged");
    }
    // A null output buffer with size 0 still gets a status, so the call can be used just to test
    // that the folder exists.
    EXPECT_EQ(toskavel_campaign_resolve_scenario(index.vfs, nullptr, "Vale", nullptr, 0), 0);
    EXPECT_EQ(toskavel_campaign_resolve_scenario(nullptr, nullptr, "Vale", path, sizeof path), 3);
    // "SCENARIO/Vale" needs 14 bytes with its terminator.
    EXPECT_EQ(toskavel_campaign_resolve_scenario(index.vfs, nullptr, "Vale", path, 14), 0);
    // 13 bytes hold the 13 characters of SCENARIO/Vale but not the terminator, so the call is
    // refused with 3.
    EXPECT_EQ(toskavel_campaign_resolve_scenario(index.vfs, nullptr, "Vale", path, 13), 3);
    // The joined path may have at most 1023 characters.
    const std::string long_code(1023 - 9, 'x');
    // SCENARIO/ is 9 characters, so 1014 x's make exactly 1023 and pass the length check, then
    // fail with 1 as not found. 1015 make 1024 and are refused with 3.
    EXPECT_EQ(toskavel_campaign_resolve_scenario(index.vfs, nullptr, long_code.c_str(), nullptr, 0), 1);
    const std::string too_long(1024 - 9, 'x');
    EXPECT_EQ(toskavel_campaign_resolve_scenario(index.vfs, nullptr, too_long.c_str(), nullptr, 0), 3);
}

// flags holds three found-markers per episode, compared with want[ep]. The overlay index is built
// with the campaign folder as its second argument, and an empty folder name there finds the same
// files that the plain index finds under campaign\TOSK with a backslash. A null folder searches
// the top of the data root, where the sample has none.
TEST(CampaignFolders, SampleSidecarsPerEpisode) {
    const std::string campaign_dir = sample_data() + "/" + kSampleCampaignDir;
    Index overlay(sample_data(), campaign_dir.c_str());
    Index plain(sample_data());
    const uint32_t want[5][3] = {{1, 0, 0}, {0, 1, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int32_t ep = 0; ep < 5; ++ep) {
        // Seeded with 7 so each call is seen to write 0 into the flags it does not find.
        uint32_t flags[3] = {7, 7, 7};
        ASSERT_EQ(toskavel_campaign_sidecars_detect(overlay.vfs, "", ep, flags), 0);
        EXPECT_EQ(std::vector<uint32_t>(flags, flags + 3), std::vector<uint32_t>(want[ep], want[ep] + 3)) << ep;
        ASSERT_EQ(toskavel_campaign_sidecars_detect(plain.vfs, "campaign\\TOSK", ep, flags), 0);
        EXPECT_EQ(std::vector<uint32_t>(flags, flags + 3), std::vector<uint32_t>(want[ep], want[ep] + 3)) << ep;
        ASSERT_EQ(toskavel_campaign_sidecars_detect(plain.vfs, nullptr, ep, flags), 0);
        EXPECT_EQ(flags[0] + flags[1] + flags[2], 0u) << "nothing at the top of the data root";
    }
    uint32_t flags[3] = {7, 7, 7};
    // A negative episode is refused with 3, and flags are still cleared to 0.
    EXPECT_EQ(toskavel_campaign_sidecars_detect(plain.vfs, nullptr, -1, flags), 3);
    EXPECT_EQ(flags[0] + flags[1] + flags[2], 0u);
    EXPECT_EQ(toskavel_campaign_sidecars_detect(nullptr, nullptr, 0, flags), 3);
    EXPECT_EQ(toskavel_campaign_sidecars_detect(plain.vfs, nullptr, 0, nullptr), 3);
    // A folder name that makes the path too long finds nothing.
    const std::string long_folder(1020, 'f');
    EXPECT_EQ(toskavel_campaign_sidecars_detect(overlay.vfs, long_folder.c_str(), 0, flags), 0);
    EXPECT_EQ(flags[0], 0u);
}

// Episode n looks for files numbered n in any letter case: opt0, RULES0 and Reward0 all count for
// episode 0, and an empty RULES0.INI still counts. OPT1 sets only flag 0 of episode 1, and Rules10
// sets only flag 1 of episode 10, so the number is matched whole.
TEST(CampaignFolders, FirstEpisodeSidecarsAreNumberedZero) {
    TempDir dir;
    write_file(dir / "opt0.dat", "o");
    write_file(dir / "RULES0.INI", "");
    write_file(dir / "Reward0.Dat", "r");
    write_file(dir / "OPT1.DAT", "o");
    write_file(dir / "Rules10.ini", "");
    Index index(dir.str());
    uint32_t flags[3];
    ASSERT_EQ(toskavel_campaign_sidecars_detect(index.vfs, "", 0, flags), 0);
    EXPECT_EQ(flags[0] + flags[1] + flags[2], 3u);
    ASSERT_EQ(toskavel_campaign_sidecars_detect(index.vfs, "", 1, flags), 0);
    EXPECT_EQ(std::vector<uint32_t>(flags, flags + 3), (std::vector<uint32_t>{1, 0, 0}));
    ASSERT_EQ(toskavel_campaign_sidecars_detect(index.vfs, "", 10, flags), 0);
    EXPECT_EQ(std::vector<uint32_t>(flags, flags + 3), (std::vector<uint32_t>{0, 1, 0}));
}

// init copies episode_count from the campaign and sets current to 0, overwriting the 9, 9 seed.
// After three advances, finished reports 1 and current gives -1. A fourth advance returns 5 and
// leaves current at 3. A null campaign gives count 0, which is finished at once. A null progress
// gives -1, 0 and 3 from current, finished and advance.
TEST(CampaignProgress, RunsThroughTheEpisodesAndStops) {
    toskavel_campaign c;
    ASSERT_EQ(parse(campaign_dat(sample_campaign()), &c), 0);
    toskavel_campaign_progress p{9, 9};
    toskavel_campaign_progress_init(&p, &c);
    EXPECT_EQ(p.episode_count, 3);
    for (int32_t ep = 0; ep < 3; ++ep) {
        EXPECT_EQ(toskavel_campaign_current(&p), ep);
        EXPECT_EQ(toskavel_campaign_finished(&p), 0);
        EXPECT_EQ(toskavel_campaign_advance(&p), 0);
    }
    EXPECT_EQ(toskavel_campaign_finished(&p), 1);
    EXPECT_EQ(toskavel_campaign_current(&p), -1);
    EXPECT_EQ(toskavel_campaign_advance(&p), 5);
    EXPECT_EQ(p.current, 3);

    toskavel_campaign_progress_init(&p, nullptr);
    EXPECT_EQ(p.episode_count, 0);
    EXPECT_EQ(toskavel_campaign_finished(&p), 1);
    EXPECT_EQ(toskavel_campaign_current(nullptr), -1);
    EXPECT_EQ(toskavel_campaign_finished(nullptr), 0);
    EXPECT_EQ(toskavel_campaign_advance(nullptr), 3);
    toskavel_campaign_progress_init(nullptr, &c);
}

// ------------------------------------------------------------------ qdx

namespace {

// Builds a 29-byte header of non-printable 0x01 bytes, with tail_tag written at offset at and the
// after bytes right behind it. The caller keeps at plus both lengths within 29.
std::vector<uint8_t> header_with(const std::string& tail_tag, size_t at, const std::vector<uint8_t>& after = {}) {
    std::vector<uint8_t> h(29, 0x01);
    for (size_t i = 0; i < tail_tag.size(); ++i) h[at + i] = static_cast<uint8_t>(tail_tag[i]);
    for (size_t i = 0; i < after.size(); ++i) h[at + tail_tag.size() + i] = after[i];
    return h;
}

// Hashes only the first 29 bytes, the header, into 64 hex characters. qdx_open takes this string
// as the expected digest.
std::string digest_of(const std::vector<uint8_t>& archive) {
    uint8_t d[32];
    toskavel_sha256_compute(archive.data(), 29, d);
    char hex[65];
    toskavel_sha256_to_hex(d, hex);
    return hex;
}

// SIZE_MAX means the whole vector. Any other size lets a case pass a cut length, while the digest
// still covers the full header.
toskavel_status open_all(const std::vector<uint8_t>& a, toskavel_qdx* q, size_t size = SIZE_MAX) {
    return toskavel_qdx_open(a.data(), size == SIZE_MAX ? a.size() : size, digest_of(a).c_str(), q);
}

// Two entries whose data sit in the payload after the table.
std::vector<uint8_t> two_entry_archive() {
    // qdx_table_end(4, e) gives the first byte after the table for a 4-byte block. So abc sits
    // there for entry 0, and xy starts three bytes later for entry 1. The header tag QDX1 at 20 is
    // followed by 0x00 and 0xff.
    std::vector<QdxEntryFixture> e = {{"MAPS\\North\\MAP.DAT", 3, 0}, {"readme", 2, 0}};
    const uint32_t end = qdx_table_end(4, e);
    e[0].offset = end;
    e[1].offset = end + 3;
    return qdx_archive(header_with("QDX1", 20, {0x00, 0xff}), "Toskpack", {9, 8, 7, 6}, e, {'a', 'b', 'c', 'x', 'y'});
}

}  // namespace

// With a 4-byte block at 40 and a 2-byte count at 44, entries begin at 46. q.data points into the
// vector itself. path turns backslashes into '/', while name keeps them as stored. Index 2 is out
// of range, gives 5 and empties path. A zeroed record gives 3.
TEST(Qdx, OpensAndListsEntries) {
    const std::vector<uint8_t> a = two_entry_archive();
    toskavel_qdx q;
    ASSERT_EQ(open_all(a, &q), 0);
    EXPECT_STREQ(q.tag, "QDX1");  // trailing non-printable bytes skipped
    EXPECT_STREQ(q.name, "Toskpack");
    EXPECT_EQ(q.block_offset, 40u);
    EXPECT_EQ(q.block_length, 4);
    EXPECT_EQ(q.entries_offset, 46u);
    EXPECT_EQ(q.entry_count, 2);
    EXPECT_EQ(q.data, a.data());
    EXPECT_EQ(q.size, a.size());

    toskavel_qdx_entry e;
    ASSERT_EQ(toskavel_qdx_entry_get(&q, 0, &e), 0);
    EXPECT_STREQ(e.path, "MAPS/North/MAP.DAT");
    EXPECT_STREQ(e.name, "MAPS\\North\\MAP.DAT");
    EXPECT_EQ(e.size, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.data), 3), "abc");
    ASSERT_EQ(toskavel_qdx_entry_get(&q, 1, &e), 0);
    EXPECT_STREQ(e.path, "readme");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.data), 2), "xy");
    EXPECT_EQ(toskavel_qdx_entry_get(&q, 2, &e), 5);
    EXPECT_STREQ(e.path, "");
    EXPECT_EQ(toskavel_qdx_entry_get(nullptr, 0, &e), 3);
    EXPECT_EQ(toskavel_qdx_entry_get(&q, 0, nullptr), 3);
    toskavel_qdx empty{};
    EXPECT_EQ(toskavel_qdx_entry_get(&empty, 0, &e), 3);
}

// A changed digest or one cut to 63 characters is refused with 3, and an uppercase digest is
// accepted. The tag is the four bytes that end at the last printable byte (space through tilde),
// and all four must be printable. abc ends at index 2 with too few bytes before it, and the gap
// case ends on a z preceded by 0x01.
TEST(Qdx, HeaderDigestAndTag) {
    const std::vector<uint8_t> a = two_entry_archive();
    toskavel_qdx q;
    std::string wrong = digest_of(a);
    wrong[0] = wrong[0] == '0' ? '1' : '0';
    EXPECT_EQ(toskavel_qdx_open(a.data(), a.size(), wrong.c_str(), &q), 3);
    EXPECT_EQ(toskavel_qdx_open(a.data(), a.size(), digest_of(a).substr(0, 63).c_str(), &q), 3);
    std::string upper = digest_of(a);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(toskavel_qdx_open(a.data(), a.size(), upper.c_str(), &q), 0);

    struct Case {
        const char* what;
        std::vector<uint8_t> header;
        toskavel_status want;
        const char* tag;
    };
    std::vector<uint8_t> none(29, 0x00);
    std::vector<uint8_t> early = header_with("abc", 0);  // last printable at 2
    std::vector<uint8_t> gap = header_with("ab\x01z", 25);
    std::vector<uint8_t> at_end = header_with("WXYZ", 25);
    std::vector<uint8_t> at_start = header_with("WXYZ", 0);
    std::vector<uint8_t> spaces = header_with(" ~ ~", 10);
    const Case cases[] = {
        {"no printable byte", none, 3, ""},
        {"last printable too early", early, 3, ""},
        {"gap in the tag", gap, 3, ""},
        {"tag at the end", at_end, 0, "WXYZ"},
        {"tag at the start", at_start, 0, "WXYZ"},
        {"space and tilde", spaces, 0, " ~ ~"},
    };
    for (const Case& c : cases) {
        // An archive with name n, no block and no entries, so only the header decides the result.
        // A failed open leaves tag empty.
        const std::vector<uint8_t> arc = qdx_archive(c.header, "n", {}, {});
        EXPECT_EQ(open_all(arc, &q), c.want) << c.what;
        EXPECT_STREQ(q.tag, c.tag) << c.what;
    }
}

// Each case patches one field of the good archive or cuts its length. A read cut short gives 4, a
// range past the end gives 5, and a bad value gives 3. The sum-wraps case sets size and offset to
// 0xffffffff, so size plus offset must not wrap to a small value. The size-0 case shows that even
// empty data needs an in-range offset.
TEST(Qdx, StructureChecksInOrder) {
    const std::vector<uint8_t> good = two_entry_archive();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t size;
        toskavel_status want;
    };
    auto patched = [&](size_t at, std::vector<uint8_t> v) {
        std::vector<uint8_t> b = good;
        for (size_t i = 0; i < v.size(); ++i) b[at + i] = v[i];
        return b;
    };
    // Entry 0 starts at 46: length at 46, name at 48 (18 bytes), size at 66,
    // offset at 70; entry 1 at 74.
    const std::vector<Case> cases = {
        {"28 bytes", good, 28, 4},
        {"37 bytes", good, 37, 4},
        {"39 bytes", good, 39, 4},
        {"block past the end", patched(38, {0xff, 0x00}), SIZE_MAX, 5},
        {"block ends at the end", patched(38, {static_cast<uint8_t>(good.size() - 40), 0}), SIZE_MAX, 4},
        {"count cut", good, 45, 4},
        {"no entries fits", patched(44, {0, 0}), 46, 0},
        {"entry length cut", good, 47, 4},
        {"name length 0", patched(46, {0, 0}), SIZE_MAX, 3},
        {"name length 256", patched(46, {0, 1}), SIZE_MAX, 3},
        {"name length 255 past the end", patched(46, {255, 0}), SIZE_MAX, 5},
        {"name cut", good, 60, 5},
        {"words cut", good, 70, 4},
        {"data past the end", patched(66, {6, 0, 0, 0}), SIZE_MAX, 5},
        {"data up to the end", patched(66, {5, 0, 0, 0}), SIZE_MAX, 0},
        {"sum wraps 32 bits", patched(66, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}), SIZE_MAX, 5},
        {"offset past the end, size 0", patched(66, {0, 0, 0, 0, 0xff, 0, 0, 0}), SIZE_MAX, 5},
        {"data cut off", good, 92, 5},
        {"count one more than the table", patched(44, {3, 0}), SIZE_MAX, 3},  // reads payload as a length
    };
    for (const Case& c : cases) {
        toskavel_qdx q;
        // The 0x33 fill lets the memcmp below prove that every refusal zeroes the whole record.
        std::memset(&q, 0x33, sizeof q);
        EXPECT_EQ(open_all(c.bytes, &q, c.size), c.want) << c.what;
        if (c.want != 0) {
            toskavel_qdx zero{};
            EXPECT_EQ(std::memcmp(&q, &zero, sizeof q), 0) << c.what;
        }
    }
    toskavel_qdx q;
    // Null bytes, a null digest or a null output each give 3.
    EXPECT_EQ(toskavel_qdx_open(nullptr, 100, digest_of(good).c_str(), &q), 3);
    EXPECT_EQ(toskavel_qdx_open(good.data(), good.size(), nullptr, &q), 3);
    EXPECT_EQ(toskavel_qdx_open(good.data(), good.size(), digest_of(good).c_str(), nullptr), 3);
}

// 255 is the longest name length accepted. An empty entry may point exactly at the archive end,
// which here is also the table end, so its data pointer is one past the last byte.
TEST(Qdx, EmptyDataAtTheEndAndLongestName) {
    std::vector<QdxEntryFixture> e = {{std::string(255, 'n'), 0, 0}};
    const uint32_t end = qdx_table_end(0, e);
    e[0].offset = end;  // zero bytes right at the end of the archive
    const std::vector<uint8_t> a = qdx_archive(header_with("TAG!", 3), "", {}, e);
    ASSERT_EQ(a.size(), end);
    toskavel_qdx q;
    ASSERT_EQ(open_all(a, &q), 0);
    toskavel_qdx_entry entry;
    ASSERT_EQ(toskavel_qdx_entry_get(&q, 0, &entry), 0);
    EXPECT_EQ(std::string(entry.name), std::string(255, 'n'));
    EXPECT_EQ(entry.size, 0u);
    EXPECT_EQ(entry.data, a.data() + a.size());
}

// entry_get checks the record against its own size and entry layout before reading. A changed
// entries_offset, an entry_count past the real table, or a size cut to 50 each give 3.
TEST(Qdx, EntryWalkDistrustsAChangedRecord) {
    const std::vector<uint8_t> a = two_entry_archive();
    toskavel_qdx q;
    ASSERT_EQ(open_all(a, &q), 0);
    toskavel_qdx_entry e;
    toskavel_qdx changed = q;
    changed.entries_offset = UINT64_MAX - 1;
    EXPECT_EQ(toskavel_qdx_entry_get(&changed, 0, &e), 3);
    changed = q;
    changed.entry_count = 3;
    EXPECT_EQ(toskavel_qdx_entry_get(&changed, 2, &e), 3);
    changed = q;
    changed.size = 50;
    EXPECT_EQ(toskavel_qdx_entry_get(&changed, 0, &e), 3);
}
