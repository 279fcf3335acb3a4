/*
 * Tests the seat record's two stored forms: a line-based key=value text (serialize, deserialize,
 * load_file, save_file) and a binary save section made of a 20-byte header followed by one
 * 112-byte record per seat. The helpers in the anonymous namespace build inputs: parse wraps
 * deserialize, serialize writes into a TOSKAVEL_SEATS_TEXT_MAX buffer, and section_header plus
 * seat_record lay out the section byte by byte. Each table test starts from an initialized record
 * and requires that every refused input leaves it byte-identical. Cases that could block or be
 * killed by a signal run inside EXPECT_EXIT child processes, so they cannot take the suite down
 * with them.
 */
#include "lib/session/seat_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/files.h"

using toskavel_test::Bytes;

namespace {

// The text is passed by pointer and length, not as a C string, so any embedded NUL or CR bytes
// reach the reader unchanged.
toskavel_status parse(const std::string& text, toskavel_seats* out) {
    return toskavel_seats_deserialize(text.data(), text.size(), out);
}

std::string serialize(const toskavel_seats& s) {
    // TOSKAVEL_SEATS_TEXT_MAX is taken as the largest text any record can produce, so a failed
    // serialize here fails the calling test.
    std::vector<char> buf(TOSKAVEL_SEATS_TEXT_MAX);
    size_t len = 0;
    EXPECT_EQ(toskavel_seats_serialize(&s, buf.data(), buf.size(), &len), 0);
    return std::string(buf.data(), len);
}

// One seat record of the save section, laid out field by field.
void seat_record(Bytes& b, uint8_t type, uint8_t level, uint8_t out, uint16_t player, const char* side_name = "",
                 const char* player_name = "") {
    // The fields are type, AI level, a constant 1, out, two zero bytes and the u16 player: 8
    // bytes. Then comes an i32 that is also filled with `type`, then two u16 zeros, for 16 bytes
    // in all. The three 32-byte text fields bring the record to 112 bytes.
    b.u8(type).u8(level).u8(1).u8(out).u8(0).u8(0).u16(player).i32(type).u16(0).u16(0);
    b.text(side_name, 32).text(player_name, 32).text("", 32);
}

Bytes section_header(uint8_t n, uint8_t phase, int8_t active, int8_t running, uint8_t hotseat = 0,
                     uint8_t version = 1) {
    Bytes b;
    // The header's field offsets are: magic 0-3, version 4, count 5, hotseat 7, active 8, phase 9,
    // then three u16 at 10, 12 and 14, and running at 16. fill(3) pads offsets 17-19 to 20 bytes;
    // the reader requires these pad bytes to be zero.
    b.raw("TKST").u8(version).u8(n).u8(0).u8(hotseat).i8(active).u8(phase).u16(3).u16(10).u16(11).i8(running);
    b.fill(3);
    return b;
}

}  // namespace

// Init followed by serialize gives fixed text with five keys per seat, and parsing it back
// restores the seats array byte for byte. No controller instances are written, so none are counted
// afterwards.
TEST(SeatFile, DefaultTwoSidesTextAndRoundTrip) {
    toskavel_seats s;
    toskavel_seats_init(&s, 2);
    std::string text = serialize(s);
    EXPECT_EQ(text,
              "# toskavel last-setup\nversion=1\nsides=2\ninactive_mode=ignore\n"
              "s0.type=ai\ns0.name=\ns0.colour=0\ns0.unused=0\ns0.ai=1\n"
              "s1.type=ai\ns1.name=\ns1.colour=1\ns1.unused=0\ns1.ai=1\n");
    toskavel_seats back;
    ASSERT_EQ(parse(text, &back), 0);
    EXPECT_EQ(std::memcmp(back.seats, s.seats, sizeof s.seats), 0);
    EXPECT_EQ(toskavel_seats_pad_count(&back), 0);
}

// Pad instance 3 is registered before seat 1 is assigned to it. The text keeps the guid and serial
// but not the instance, so the parsed seat has pad -1 and waits. It is reconnected when a pad with
// the same guid and serial is added again under a new instance, 9 here.
TEST(SeatFile, HumansWithControllersRoundTripAndWaitForTheirPads) {
    toskavel_seats s;
    toskavel_seats_init(&s, 3);
    toskavel_seats_set_side_meta(&s, 1, "Red", 4, 1);
    toskavel_seats_pad_added(&s, 3, "03000000abcd", "SER-1", nullptr);
    ASSERT_EQ(toskavel_seats_assign_human(&s, 1, "Ann", -1, 3), 0);
    ASSERT_EQ(toskavel_seats_set_ai(&s, 2, 3), 0);
    s.inactive_mode = 1;
    std::string text = serialize(s);
    EXPECT_NE(text.find("s1.type=human\ns1.name=Ann\ns1.colour=4\ns1.unused=1\ns1.player=1\ns1.pname=Ann\n"
                        "s1.dev=controller\ns1.guid=03000000abcd\ns1.serial=SER-1\ns1.layout=\n"),
              std::string::npos);
    toskavel_seats back;
    ASSERT_EQ(parse(text, &back), 0);
    EXPECT_EQ(back.inactive_mode, 1u);
    EXPECT_EQ(back.seats[1].pad, -1);
    EXPECT_EQ(back.seats[1].conn, TOSKAVEL_CONN_WAITING);
    EXPECT_EQ(back.seats[2].ai_level, 3u);
    EXPECT_EQ(toskavel_seats_invariants_ok(&back), 1);
    int32_t side = -1;
    ASSERT_EQ(toskavel_seats_pad_added(&back, 9, "03000000abcd", "SER-1", &side), 0);
    EXPECT_EQ(side, 1);
}

// The record is initialized with 5 sides, different from every case, so an unwanted partial write
// would show up in the memcmp after a refused parse. Statuses: 0 means accepted, 3 means refused.
// CRLF line ends, unknown keys, comments and blank lines are all tolerated.
TEST(SeatFile, TextReaderTable) {
    const std::string head = "version=1\nsides=2\n";
    const struct {
        std::string text;
        toskavel_status status;
    } cases[] = {
        {"version=1\r\nsides=2\r\ns1.type=human\r\ns1.player=1\r\n", 0},
        {head + "s9.type=ai\n", 3},
        {head + "s2000.type=ai\n", 3},
        {head + "s20000.type=ai\n", 0},  // number passed 1000 before its last digit: ignored
        {head + "s1type=ai\n", 0},
        {head + "s1.type=robot\n", 3},
        {head + "s1.type=human\n", 3},  // a human needs a player number
        {head + "s0.type=human\ns0.player=2\ns1.type=human\ns1.player=2\n", 3},
        {head + "s1.type=human\ns1.player=9\n", 3},
        {head + "no equals sign\n", 3},
        {"s0.type=ai\nversion=1\nsides=2\n", 3},  // seat key before any sides line
        {"version=2\nsides=2\n", 3},
        {"sides=2\n", 3},
        {"version=1\nsides=9\n", 3},
        {"version=1\nsides=0\n", 3},
        {"  # comment\n\n\r\nversion=1\nsides=1\nfuture=7\ns0.other=1\n", 0},
    };
    for (const auto& c : cases) {
        toskavel_seats out;
        toskavel_seats_init(&out, 5);
        toskavel_seats before = out;
        EXPECT_EQ(parse(c.text, &out), c.status) << c.text;
        if (c.status != 0) {
            EXPECT_EQ(std::memcmp(&before, &out, sizeof out), 0) << c.text;
        }
    }
}

// A second sides line resets every seat to its defaults, so the unused type and the name X set for
// s2 before it do not survive.
TEST(SeatFile, LaterSidesLineDiscardsEarlierSeats) {
    toskavel_seats out;
    ASSERT_EQ(parse("version=1\nsides=3\ns2.type=unused\ns2.name=X\nsides=3\n", &out), 0);
    EXPECT_EQ(out.seats[2].type, TOSKAVEL_SEAT_AI);
    EXPECT_STREQ(out.seats[2].side_name, "");
}

// Player numbers 7 and 8 are only valid with hotseat on. For this file the reader turns hotseat on
// instead of refusing, and the result still passes the invariant check.
TEST(SeatFile, EightHumansTurnHotseatOn) {
    std::string text = "version=1\nsides=8\n";
    for (int i = 0; i < 8; ++i)
        text +=
            "s" + std::to_string(i) + ".type=human\ns" + std::to_string(i) + ".player=" + std::to_string(i + 1) + "\n";
    toskavel_seats out;
    ASSERT_EQ(parse(text, &out), 0);
    EXPECT_EQ(out.hotseat, 1u);
    EXPECT_EQ(toskavel_seats_invariants_ok(&out), 1);
}

TEST(SeatFile, FilesAreWrittenPrivatelyAndReadWithoutFollowingLinks) {
    toskavel_test::TempDir dir;
    std::string path = (dir / "last.seats").string();
    toskavel_seats s, back;
    toskavel_seats_init(&s, 2);
    toskavel_seats_set_human(&s, 1);
    // Before anything is saved, loading the missing path returns 1.
    EXPECT_EQ(toskavel_seats_load_file(path.c_str(), &back), 1);
    ASSERT_EQ(toskavel_seats_save_file(&s, path.c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The file is created owner read/write only, 0600, regardless of the umask.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(toskavel_seats_load_file(path.c_str(), &back), 0);
    EXPECT_EQ(back.seats[1].type, TOSKAVEL_SEAT_HUMAN);

    toskavel_test::write_file(dir / "big", std::string(8192, '#'));
    // 8192 bytes is refused with 5. The next file is 18 header bytes plus 8173 newlines, 8191
    // bytes in all, and it loads, so 8191 is the largest accepted size.
    EXPECT_EQ(toskavel_seats_load_file((dir / "big").c_str(), &back), 5);
    toskavel_test::write_file(dir / "fits", "version=1\nsides=1\n" + std::string(8191 - 18, '\n'));
    EXPECT_EQ(toskavel_seats_load_file((dir / "fits").c_str(), &back), 0);

    std::string link = (dir / "planted").string();
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    // A symlink pointing at a valid seat file is still refused, because the loader does not follow
    // the link.
    EXPECT_NE(toskavel_seats_load_file(link.c_str(), &back), 0);

    // A failed write leaves the previous file whole.
    std::string before = toskavel_test::read_file(path);
    std::string in_missing_dir = (dir / "no/such/dir/file").string();
    // Saving into a directory that does not exist returns 2 and must not disturb the earlier file
    // at `path`.
    EXPECT_EQ(toskavel_seats_save_file(&s, in_missing_dir.c_str()), 2);
    EXPECT_EQ(toskavel_test::read_file(path), before);
}

// Readers of the file that the last-setup screen reads: each case runs in
// a child that an alarm ends, so a reader that blocks fails instead of
// hanging the suite.
TEST(SeatFile, OnlyRegularFilesAreReadAndNothingBlocks) {
    toskavel_test::TempDir dir;
    const std::string fifo = (dir / "fifo").string(), folder = (dir / "folder").string();
    // A FIFO with no writer would make a blocking open or read wait forever, which is why the
    // alarm below is needed.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(folder);
    struct Case {
        std::string path;
        toskavel_status status;
        toskavel_read_fault fault;
    } cases[] = {
        {fifo, TOSKAVEL_IO, TOSKAVEL_READ_NOT_REGULAR},
        {folder, TOSKAVEL_IO, TOSKAVEL_READ_NOT_REGULAR},
        {"/dev/zero", TOSKAVEL_IO, TOSKAVEL_READ_NOT_REGULAR},
        {(dir / "missing").string(), TOSKAVEL_NOT_FOUND, TOSKAVEL_READ_OPEN},
    };
    // Each child either exits 0 when status and fault both match, or exits 1. If the alarm fires
    // first, SIGALRM ends the child and the exit-code check fails. std::_Exit skips gtest teardown
    // inside the child.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EXIT(
            {
                alarm(10);
                toskavel_seats back;
                toskavel_read_result r{};
                const toskavel_status st = toskavel_seats_load_file(c.path.c_str(), &back, &r);
                std::_Exit(st == c.status && r.fault == c.fault ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

// Sixteen bytes is far smaller than the text of an 8-side record, so any write of it exceeds the
// file-size limit.
TEST(SeatFile, AFileSizeLimitFailsTheWriteAndLeavesNoTemporary) {
    toskavel_test::TempDir dir;
    const std::string path = (dir / "last.seats").string();
    toskavel_test::write_file(path, std::string("old"));
    EXPECT_EXIT(
        {
            // The limit's signal keeps its default action, which would end
            // the program without a word.
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit small{};
            small.rlim_cur = small.rlim_max = 16;
            setrlimit(RLIMIT_FSIZE, &small);
            toskavel_seats s;
            toskavel_seats_init(&s, 8);
            int e = 0;
            const toskavel_status st = toskavel_seats_save_file(&s, path.c_str(), &e);
            std::_Exit(st == TOSKAVEL_IO && e == EFBIG ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // After the child fails, the old content must still be there, and the directory must hold only
    // that one file: no temporary copy is left next to it.
    EXPECT_EQ(toskavel_test::read_file(path), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

// The serialize status counts the trailing NUL. A buffer of exactly text.size() bytes is refused
// with 5, len is reset to 0 from 99, and a null buffer is refused the same way.
TEST(SeatFile, SerializeNeedsRoomForEveryLine) {
    toskavel_seats s;
    toskavel_seats_init(&s, 8);
    std::string text = serialize(s);
    std::vector<char> buf(text.size());  // one byte short of the NUL
    size_t len = 99;
    EXPECT_EQ(toskavel_seats_serialize(&s, buf.data(), buf.size(), &len), 5);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(toskavel_seats_serialize(&s, nullptr, 10, &len), 5);
    buf.resize(text.size() + 1);
    EXPECT_EQ(toskavel_seats_serialize(&s, buf.data(), buf.size(), &len), 0);
    EXPECT_EQ(len, text.size());
}

// One human side 1 whose turn has begun with its capital at (300, 7) gives a 244-byte section: 20
// + 2 × 112.
TEST(SeatFile, SectionLayoutWrittenByTheSaver) {
    toskavel_seats s;
    toskavel_seats_init(&s, 2);
    toskavel_seats_set_side_meta(&s, 1, "Blue", 9, 1);
    ASSERT_EQ(toskavel_seats_set_human(&s, 1), 0);
    ASSERT_EQ(toskavel_seats_set_capital(&s, 1, 300, 7), 0);
    ASSERT_EQ(toskavel_seats_begin_turn(&s, 1), 0);
    ASSERT_EQ(toskavel_seats_save_size(&s), 20u + 224u);
    // The 0xee fill means any byte the saver skips would show up in the comparison with `want`.
    std::vector<uint8_t> buf(244, 0xee);
    ASSERT_EQ(toskavel_seats_save(&s, buf.data(), buf.size()), 244u);

    // The header is patched at offsets 10, 12 and 14. The seat-1 record carries type 1, the unused
    // flag 1, 1 at byte 5 (set once a capital exists), player 1, colour 9, capital 300/7 and the
    // name Blue.
    Bytes want = section_header(2, 1, 1, -1);
    want.put_u16(10, 1).put_u16(12, 300).put_u16(14, 7);
    want.u8(2).u8(1).u8(0).u8(0).u8(0).u8(0).u16(0).i32(0).u16(0).u16(0).text("", 32).text("", 32).text("", 32);
    want.u8(1).u8(1).u8(1).u8(0).u8(0).u8(1).u16(1).i32(9).u16(300).u16(7).text("Blue", 32).text("", 32).text("", 32);
    EXPECT_EQ(buf, want.vec());

    toskavel_seats back;
    // Loading back restores the banner phase with the banner up and sprites hidden. The human seat
    // gets TOSKAVEL_PAD_KMT rather than a controller.
    ASSERT_EQ(toskavel_seats_load(buf.data(), buf.size(), &back), 0);
    EXPECT_EQ(back.phase, TOSKAVEL_PHASE_BANNER);
    EXPECT_EQ(back.banner_up, 1u);
    EXPECT_EQ(back.sprites_hidden, 1u);
    EXPECT_EQ(back.active, 1);
    EXPECT_EQ(back.camera_x, 300);
    EXPECT_EQ(back.seats[1].pad, TOSKAVEL_PAD_KMT);

    // A 243-byte buffer is one short and writes nothing, returning 0.
    EXPECT_EQ(toskavel_seats_save(&s, buf.data(), 243), 0u);
    // A round of 65536 is past what the section can hold, so save_size reports 0.
    s.round = 65536;
    EXPECT_EQ(toskavel_seats_save_size(&s), 0u);
}

TEST(SeatFile, SectionReaderTable) {
    // The valid section holds an AI seat 0 and a human seat 1 with player 1. phase and active vary
    // per case, because phase 3 requires an active side.
    auto valid = [](uint8_t phase = 0, int8_t active = -1) {
        Bytes b = section_header(2, phase, active, -1);
        seat_record(b, 2, 1, 0, 0);
        seat_record(b, 1, 1, 0, 1);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        toskavel_status status;
    };
    // Statuses: 4 means truncated, 3 means malformed, 6 means unsupported version. One byte too
    // long counts as malformed rather than truncated.
    std::vector<Case> cases;
    cases.push_back({"valid idle", valid(), 0});
    cases.push_back({"playing with no active side", valid(3, -1), 3});
    cases.push_back({"playing", valid(3, 1), 0});
    {
        Bytes b = valid();
        b.vec().pop_back();
        cases.push_back({"one byte short", b, 4});
    }
    {
        Bytes b = valid();
        b.u8(0);
        cases.push_back({"one byte long", b, 3});
    }
    {
        Bytes b = valid();
        b.put_u8(4, 2);
        cases.push_back({"version 2", b, 6});
    }
    {
        Bytes b = valid();
        b.put_u8(4, 0);
        cases.push_back({"version 0", b, 3});
    }
    {
        Bytes b = valid();
        // Offset 20 + 112 + 6 is seat 1's player field. Player 7 is refused until the hotseat byte
        // at offset 7 is set.
        b.put_u16(20 + 112 + 6, 7);
        cases.push_back({"player 7 without hotseat", b, 3});
        Bytes h = b;
        h.put_u8(7, 1);
        cases.push_back({"player 7 with hotseat", h, 0});
    }
    {
        Bytes b = valid();
        // Offset 18 is one of the three pad bytes after `running`.
        b.put_u8(18, 1);
        cases.push_back({"reserved header byte", b, 3});
    }
    {
        Bytes b = valid();
        b.put_u8(20 + 112 + 48, 9);  // a control byte in the player name
        cases.push_back({"control byte in text", b, 3});
    }
    {
        Bytes b = valid();
        b.put_u8(20 + 112 + 16 + 5, 'x');  // a byte after the side name's NUL
        cases.push_back({"bytes after the NUL", b, 3});
    }
    cases.push_back({"magic only", Bytes().raw("TKST"), 4});
    cases.push_back({"short", Bytes().raw("TK"), 4});
    // Forty fill bytes make the input long enough that only the wrong magic can be the reason for
    // refusal.
    cases.push_back({"bad magic", Bytes().raw("TKSX").fill(40), 3});
    for (auto& c : cases) {
        toskavel_seats out;
        toskavel_seats_init(&out, 4);
        toskavel_seats before = out;
        EXPECT_EQ(toskavel_seats_load(c.bytes.data(), c.bytes.size(), &out), c.status) << c.what;
        if (c.status != 0) {
            EXPECT_EQ(std::memcmp(&before, &out, sizeof out), 0) << c.what;
        }
    }
}

// Seat 1 is a human marked out: it loads with no pad but with the keyboard device remembered. The
// live human seat 2 is given the keyboard pad.
TEST(SeatFile, OutHumanLoadsWithoutPad) {
    Bytes b = section_header(3, 3, 2, -1);
    seat_record(b, 0, 1, 0, 0);
    seat_record(b, 1, 1, 1, 1);
    seat_record(b, 1, 1, 0, 2);
    toskavel_seats out;
    ASSERT_EQ(toskavel_seats_load(b.data(), b.size(), &out), 0);
    EXPECT_EQ(out.seats[1].pad, -1);
    EXPECT_EQ(out.seats[1].device, TOSKAVEL_DEVICE_KMT);
    EXPECT_EQ(out.seats[2].pad, TOSKAVEL_PAD_KMT);
}
