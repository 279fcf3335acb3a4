/*
 * Tests the setup screen model, which sits on a seats model. toskavel_setup_init binds a
 * toskavel_setup to a toskavel_seats, and every later call reads or changes those seats through
 * that binding, so cases change seats directly and then query the setup. The cases cover focus
 * movement and the codes apply returns, row views and their label codes, and cycling seat types
 * under the human limit. They also cover why START is refused, and saving and loading the last
 * line-up to a per-user file that refuses symbolic links. The rest covers the text dump and how it
 * is cut, and the chrome layout with hit testing, both built in and read from a parsed resource.
 */
#include "lib/frontend/setup_screen.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/tamb_bytes.h"

using namespace toskavel_test;

// Nodes are written with designated initializers naming only the words a
// case sets; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Builds a seats model of the given number of sides, each named "Side N" with N counted from one,
// and passes the index and its parity as the last two meta values. It returns a unique_ptr because
// the setup model is later handed the raw pointer, so the seats must outlive any setup built on
// them.
std::unique_ptr<toskavel_seats> make_seats(int32_t sides) {
    auto s = std::make_unique<toskavel_seats>();
    toskavel_seats_init(s.get(), sides);
    for (int32_t i = 0; i < sides; ++i)
        toskavel_seats_set_side_meta(s.get(), i, ("Side " + std::to_string(i + 1)).c_str(), i, i % 2);
    return s;
}

// Compares all four of x, y, w and h, so each layout check reduces a rect to one boolean.
bool same(const toskavel_ui_rect& a, const toskavel_ui_rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// A setup with a null seats pointer behaves like an empty one: zero rows, apply returns 0 and a
// hit test finds nothing (-1). A null setup pointer also gives zero rows.
TEST(SetupScreen, NullModel) {
    toskavel_setup none{nullptr, 3};
    EXPECT_EQ(toskavel_setup_row_count(&none), 0);
    EXPECT_EQ(toskavel_setup_row_count(nullptr), 0);
    EXPECT_EQ(toskavel_setup_apply(&none, TOSKAVEL_SETUP_BACK), 0);
    EXPECT_EQ(toskavel_setup_chrome_hit(&none, nullptr, 50, 80, nullptr), -1);
    // The buffer starts non-empty, so the check proves the dump writes an empty string rather than
    // leaving the buffer untouched.
    char buf[16] = "x";
    EXPECT_EQ(toskavel_setup_debug_dump(&none, buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
}

// Three sides give five rows: one per side, then the same-as-last row and the start row. Focus
// starts at 0, so UP wraps to row 4 and DOWN from 4 wraps back to 0, each returning 1. BACK
// returns 6, and an unknown action such as 99 returns 0.
TEST(SetupScreen, FocusWraps) {
    auto seats = make_seats(3);
    toskavel_setup m;
    toskavel_setup_init(&m, seats.get());
    EXPECT_EQ(toskavel_setup_row_count(&m), 5);
    EXPECT_EQ(toskavel_setup_apply(&m, TOSKAVEL_SETUP_UP), 1);
    EXPECT_EQ(m.focus, 4);
    EXPECT_EQ(toskavel_setup_apply(&m, TOSKAVEL_SETUP_DOWN), 1);
    EXPECT_EQ(m.focus, 0);
    EXPECT_EQ(toskavel_setup_apply(&m, TOSKAVEL_SETUP_BACK), 6);
    EXPECT_EQ(toskavel_setup_apply(&m, 99), 0);
}

TEST(SetupScreen, LabelsAndRowViews) {
    const char* want[] = {"",    "not used", "human", "AI:knight",    "AI:lord", "AI:overlord",
                          "kmt", "pad",      "pad?",  "same-as-last", "start"};
    // Label codes index a fixed table of eleven texts, with code 0 empty. Code 11, one past the
    // table, also reads as empty rather than indexing past it.
    for (uint32_t c = 0; c < 11; ++c) EXPECT_STREQ(toskavel_setup_label_text(c), want[c]);
    EXPECT_STREQ(toskavel_setup_label_text(11), "");
    auto seats = make_seats(3);
    ASSERT_EQ(toskavel_seats_set_human(seats.get(), 0), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_set_ai(seats.get(), 1, 3), TOSKAVEL_OK);
    // Side 3 gets 1 as its last meta value, as odd sides have from make_seats, before set_unused
    // is called on it.
    ASSERT_EQ(toskavel_seats_set_side_meta(seats.get(), 2, "Side 3", 2, 1), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_set_unused(seats.get(), 2), TOSKAVEL_OK);
    toskavel_setup m;
    toskavel_setup_init(&m, seats.get());
    toskavel_setup_row v;
    // Row 0 is the human on side 1: label 2 "human", device label 6 "kmt", player 1, its name, and
    // can_be_human 1.
    toskavel_setup_row_view(&m, 0, &v);
    EXPECT_EQ(v.label, 2u);
    EXPECT_EQ(v.device_label, 6u);
    EXPECT_EQ(v.player, 1u);
    EXPECT_STREQ(v.name, "Side 1");
    EXPECT_EQ(v.can_be_human, 1u);
    toskavel_setup_row_view(&m, 1, &v);
    // AI level 3 shows as label 5 "AI:overlord", so level n maps to label 2 + n. An AI seat has no
    // device, so its device label is 0.
    EXPECT_EQ(v.label, 5u);
    EXPECT_EQ(v.device_label, 0u);
    EXPECT_EQ(v.can_be_human, 0u);  // one human is the limit without controllers
    toskavel_setup_row_view(&m, 2, &v);
    EXPECT_EQ(v.label, 1u);
    // After the three side rows, row 3 is kind 1, the same-as-last button (label 9, no side), and
    // row 4 is kind 2, start. Row 5 lies past the last row and views as kind 0 with an empty label
    // and name.
    toskavel_setup_row_view(&m, 3, &v);
    EXPECT_EQ(v.row_kind, 1u);
    EXPECT_EQ(v.label, 9u);
    EXPECT_EQ(v.side, -1);
    toskavel_setup_row_view(&m, 4, &v);
    EXPECT_EQ(v.row_kind, 2u);
    toskavel_setup_row_view(&m, 5, &v);
    EXPECT_EQ(v.row_kind, 0u);
    EXPECT_EQ(v.label, 0u);
    EXPECT_STREQ(v.name, "");
}

TEST(SetupScreen, CyclingSeatTypes) {
    auto seats = make_seats(4);
    // Two pads are connected, so the human limit is 2 rather than one, and sides 0 and 2 can both
    // be human. human_limit on a null setup is 0.
    ASSERT_EQ(toskavel_seats_pad_added(seats.get(), 100, "G0", "S0", nullptr), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_pad_added(seats.get(), 101, "G1", "S1", nullptr), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_set_human(seats.get(), 0), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_set_human(seats.get(), 2), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_set_ai(seats.get(), 1, 3), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_setup_human_limit(nullptr), 0);
    toskavel_setup m;
    toskavel_setup_init(&m, seats.get());
    ASSERT_EQ(toskavel_setup_human_count(&m), 2);
    ASSERT_EQ(toskavel_setup_human_limit(&m), 2);
    // Human (side 0, unused not allowed) -> AI knight.
    EXPECT_EQ(toskavel_setup_apply(&m, TOSKAVEL_SETUP_RIGHT), 2);
    // Focus is 0 after init, so RIGHT cycled side 0 and apply returned 2 for a seat change. Level
    // 1 is the knight.
    EXPECT_EQ(seats->seats[0].type, TOSKAVEL_SEAT_AI);
    EXPECT_EQ(seats->seats[0].ai_level, 1u);
    // Humans back at the limit: the overlord seat 1 (unused allowed) wraps
    // to unused; without that flag it would wrap to knight.
    ASSERT_EQ(toskavel_seats_set_human(seats.get(), 3), TOSKAVEL_OK);
    // Making side 3 human brings the count back to the limit. cycle_type takes a side index and a
    // direction of +1 or -1 directly, without using focus.
    EXPECT_EQ(toskavel_setup_cycle_type(&m, 1, 1), TOSKAVEL_OK);
    EXPECT_EQ(seats->seats[1].type, TOSKAVEL_SEAT_UNUSED);
    // unused_allowed is a plain per-seat field, so it is cleared directly on the seats before side
    // 1 is made overlord again. Forward from level 3 then lands on level 1.
    seats->seats[1].unused_allowed = 0;
    ASSERT_EQ(toskavel_seats_set_ai(seats.get(), 1, 3), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_setup_cycle_type(&m, 1, 1), TOSKAVEL_OK);
    EXPECT_EQ(seats->seats[1].ai_level, 1u);
    // Backwards from knight wraps to overlord (human is not offered).
    EXPECT_EQ(toskavel_setup_cycle_type(&m, 1, -1), TOSKAVEL_OK);
    EXPECT_EQ(seats->seats[1].ai_level, 3u);
    // With four sides the indices run 0 to 3, so side 4 and side -1 are both refused with
    // TOSKAVEL_INVALID.
    EXPECT_EQ(toskavel_setup_cycle_type(&m, 4, 1), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_setup_cycle_type(&m, -1, 1), TOSKAVEL_INVALID);
    // Left and right on the button rows change nothing.
    m.focus = 4;
    // The whole seats struct is copied and later compared byte for byte, so a change to any field
    // fails the check.
    toskavel_seats before = *seats;
    EXPECT_EQ(toskavel_setup_apply(&m, TOSKAVEL_SETUP_LEFT), 0);
    EXPECT_EQ(toskavel_setup_apply(&m, TOSKAVEL_SETUP_RIGHT), 0);
    EXPECT_EQ(std::memcmp(&before, seats.get(), sizeof before), 0);
    // With four sides, row 4 is the same-as-last button, not start, and SELECT on it returns 3.
    EXPECT_EQ(toskavel_setup_apply(&m, TOSKAVEL_SETUP_SELECT), 3);
}

TEST(SetupScreen, StartReasons) {
    auto seats = make_seats(2);
    ASSERT_EQ(toskavel_seats_set_ai(seats.get(), 0, 1), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_set_ai(seats.get(), 1, 1), TOSKAVEL_OK);
    toskavel_setup m;
    toskavel_setup_init(&m, seats.get());
    // With two sides, rows 0 and 1 are sides, 2 is same-as-last and 3 is start. With no side held
    // by a person the reason is 1, and SELECT returns 5, the blocked result.
    m.focus = 3;
    EXPECT_EQ(toskavel_setup_start_reason_code(&m), 1);
    EXPECT_EQ(toskavel_setup_apply(&m, TOSKAVEL_SETUP_SELECT), 5);
    ASSERT_EQ(toskavel_seats_pad_added(seats.get(), 100, "G0", "S0", nullptr), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_set_human(seats.get(), 0), TOSKAVEL_OK);
    // Binding human side 0 to pad 100 clears the reason to 0. SELECT on start now returns 4, and
    // the row shows device label 7, "pad".
    ASSERT_EQ(toskavel_seats_bind(seats.get(), 0, TOSKAVEL_DEVICE_PAD, 100, "G0", "S0"), TOSKAVEL_OK);
    toskavel_setup_row pad_row;
    toskavel_setup_row_view(&m, 0, &pad_row);
    EXPECT_EQ(pad_row.device_label, 7u);
    EXPECT_EQ(toskavel_setup_start_reason_code(&m), 0);
    EXPECT_EQ(toskavel_setup_apply(&m, TOSKAVEL_SETUP_SELECT), 4);
    // Removing pad 100 leaves side 0 bound to a controller that is gone. The reason becomes 3,
    // START is blocked again, and the row shows label 8, "pad?", with pad_missing set.
    toskavel_seats_pad_removed(seats.get(), 100);
    EXPECT_EQ(toskavel_setup_start_reason_code(&m), 3);
    EXPECT_EQ(toskavel_setup_apply(&m, TOSKAVEL_SETUP_SELECT), 5);
    toskavel_setup_row v;
    toskavel_setup_row_view(&m, 0, &v);
    EXPECT_EQ(v.device_label, 8u);
    EXPECT_EQ(v.pad_missing, 1u);
}

// A game of one side is won before anyone plays it: START needs two sides
// that a person or the computer plays, and says so after the other
// reasons. The model's own start test (and the text dump built on it)
// stays the seats model's. Seats: 'h' a person on the keyboard, 'p' a
// person whose controller went away, 'a' the computer, 'u' nobody.
TEST(SetupScreen, StartNeedsTwoPlayedSides) {
    // Each case lists the seat letters, then the expected played-side count, start_block, the
    // SELECT result on the start row, and can_start. "hu" plays one side and blocks with 4 while
    // can_start stays 1, whereas "au" also plays one side but blocks with 1 and can_start 0. So
    // reasons 1 and 3 win over the too-few-sides reason 4.
    struct Case {
        const char* seats;
        int32_t played, block, result, can_start;
    } cases[] = {
        {"hu", 1, 4, TOSKAVEL_SETUP_START_BLOCKED, 1},
        {"ha", 2, 0, TOSKAVEL_SETUP_START, 1},
        {"uh", 1, 4, TOSKAVEL_SETUP_START_BLOCKED, 1},
        {"h", 1, 4, TOSKAVEL_SETUP_START_BLOCKED, 1},
        {"huuuuuuu", 1, 4, TOSKAVEL_SETUP_START_BLOCKED, 1},
        {"uuuuuuah", 2, 0, TOSKAVEL_SETUP_START, 1},
        {"hh", 2, 0, TOSKAVEL_SETUP_START, 1},
        {"au", 1, 1, TOSKAVEL_SETUP_START_BLOCKED, 0},
        {"uu", 0, 1, TOSKAVEL_SETUP_START_BLOCKED, 0},
        {"pu", 1, 3, TOSKAVEL_SETUP_START_BLOCKED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seats);
        const auto n = static_cast<int32_t>(std::strlen(c.seats));
        auto seats = make_seats(n);
        // Hotseat is switched on for every case, since "hh" puts two persons on the keyboard with
        // no controllers.
        toskavel_seats_set_hotseat(seats.get(), 1);
        for (int32_t i = 0; i < n; ++i) {
            // Every seat is allowed to be unused before its type is set, so each 'u' is accepted.
            seats->seats[i].unused_allowed = 1;
            switch (c.seats[i]) {
            case 'u': ASSERT_EQ(toskavel_seats_set_unused(seats.get(), i), TOSKAVEL_OK); break;
            case 'a': ASSERT_EQ(toskavel_seats_set_ai(seats.get(), i, 2), TOSKAVEL_OK); break;
            default: ASSERT_EQ(toskavel_seats_set_human(seats.get(), i), TOSKAVEL_OK); break;
            }
            // A 'p' first goes through the default human branch. It is then bound to pad 100, and
            // the pad is removed at once, leaving a person on a controller that went away.
            if (c.seats[i] == 'p') {
                ASSERT_EQ(toskavel_seats_pad_added(seats.get(), 100, "G", "S", nullptr), TOSKAVEL_OK);
                ASSERT_EQ(toskavel_seats_bind(seats.get(), i, TOSKAVEL_DEVICE_PAD, 100, "G", "S"), TOSKAVEL_OK);
                toskavel_seats_pad_removed(seats.get(), 100);
            }
        }
        toskavel_setup m;
        toskavel_setup_init(&m, seats.get());
        // n sides give side rows 0 to n-1, same-as-last at n and start at n+1, so focus n+1 is the
        // start row.
        m.focus = n + 1;
        EXPECT_EQ(toskavel_setup_playing_sides(&m), c.played);
        EXPECT_EQ(toskavel_setup_start_block(&m), c.block);
        EXPECT_EQ(toskavel_setup_can_start(&m), c.can_start);
        // SELECT on start must leave the seats as they were whatever it returns; the byte compare
        // checks that.
        const toskavel_seats before = *seats;
        EXPECT_EQ(toskavel_setup_apply(&m, TOSKAVEL_SETUP_SELECT), c.result);
        EXPECT_EQ(std::memcmp(&before, seats.get(), sizeof before), 0);
    }
    // A null setup and a zero-initialised setup with no seats both report 0 for played sides and
    // for the start block.
    EXPECT_EQ(toskavel_setup_playing_sides(nullptr), 0);
    EXPECT_EQ(toskavel_setup_start_block(nullptr), 0);
    toskavel_setup unbound{};
    EXPECT_EQ(toskavel_setup_start_block(&unbound), 0);
}

// With nobody a person, START gives a person the first side someone plays,
// else the first a person may be given ('x': a side the scenario lacks,
// unused and not allowed to be); the screen shows START as it finds the
// seats then. The seats themselves stay as they are.
TEST(SetupScreen, StartGivesTheFirstPlayedSideToAPerson) {
    // given is the side start_human names, or -1. block_now is the reason on the seats as they
    // are, and block_on_start is the reason once that side would be a person. "uaa" names side 1,
    // the first AI side; "xu" names side 1 because side 0 may not be given. "xx" finds none, so -1
    // and reason 1 stays. "uuuuuuua" names side 7 but leaves one played side, hence 4 on start.
    struct Case {
        const char* seats;
        int32_t given, block_now, block_on_start;
    } cases[] = {
        {"aa", 0, 1, 0},  {"uaa", 1, 1, 0}, {"xuaa", 2, 1, 0},     {"aaaaaaaa", 0, 1, 0},
        {"au", 0, 1, 4},  {"uu", 0, 1, 4},  {"xu", 1, 1, 4},       {"xx", -1, 1, 1},
        {"ha", -1, 0, 0}, {"uh", -1, 4, 4}, {"uuuuuuua", 7, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seats);
        const auto n = static_cast<int32_t>(std::strlen(c.seats));
        auto seats = make_seats(n);
        toskavel_seats_set_hotseat(seats.get(), 1);
        for (int32_t i = 0; i < n; ++i) {
            seats->seats[i].unused_allowed = c.seats[i] != 'x';
            switch (c.seats[i]) {
            case 'a': ASSERT_EQ(toskavel_seats_set_ai(seats.get(), i, 1), TOSKAVEL_OK); break;
            case 'h': ASSERT_EQ(toskavel_seats_set_human(seats.get(), i), TOSKAVEL_OK); break;
            // 'u' and 'x' set the type field directly instead of calling set_unused, so an 'x'
            // side can be unused while unused_allowed is 0.
            default: seats->seats[i].type = TOSKAVEL_SEAT_UNUSED; break;
            }
        }
        toskavel_setup m;
        toskavel_setup_init(&m, seats.get());
        // start_human and both block queries only read; the seats must match this copy afterwards.
        const toskavel_seats before = *seats;
        EXPECT_EQ(toskavel_setup_start_human(&m), c.given);
        EXPECT_EQ(toskavel_setup_start_block(&m), c.block_now);
        EXPECT_EQ(toskavel_setup_start_block_on_start(&m), c.block_on_start);
        EXPECT_EQ(std::memcmp(&before, seats.get(), sizeof before), 0);
    }
    // A null setup names no side (-1) and reports no block on start.
    EXPECT_EQ(toskavel_setup_start_human(nullptr), -1);
    EXPECT_EQ(toskavel_setup_start_block_on_start(nullptr), 0);
}

TEST(SetupScreen, RefreshAfterShrink) {
    auto seats = make_seats(8);
    toskavel_setup m;
    toskavel_setup_init(&m, seats.get());
    m.focus = 9;
    // Re-initialising the seats shrinks them from 8 sides to 2 behind the setup's back, leaving
    // focus 9 out of range. refresh clamps it to the last row, 3 (two sides plus two buttons,
    // minus one), and raises a negative focus to 0.
    toskavel_seats_init(seats.get(), 2);
    toskavel_setup_refresh(&m);
    EXPECT_EQ(m.focus, 3);
    m.focus = -4;
    toskavel_setup_refresh(&m);
    EXPECT_EQ(m.focus, 0);
}

// A setup of three sides, the second a human, and a folder for its file.
class LastSetup : public ::testing::Test {
  protected:
    // Side 1 is made human before init, so a saved line-up carries one human to check after
    // loading.
    void SetUp() override {
        ASSERT_EQ(toskavel_seats_set_human(seats.get(), 1), TOSKAVEL_OK);
        toskavel_setup_init(&m, seats.get());
    }
    TempDir dir;
    // Built by the member initialiser, which runs before SetUp, so SetUp can use it.
    std::unique_ptr<toskavel_seats> seats = make_seats(3);
    toskavel_setup m{};
};

TEST_F(LastSetup, FileRoundTrip) {
    // Loading a path that does not exist returns NOT_FOUND and leaves both the seats and focus
    // alone. After a save, loading into a five-side model sets its side count to 3 and clamps
    // focus 6 to 4, the last row for three sides.
    m.focus = 2;
    toskavel_seats before = *seats;
    EXPECT_EQ(toskavel_setup_load_last(&m, (dir / "missing").c_str()), TOSKAVEL_NOT_FOUND);
    EXPECT_EQ(std::memcmp(&before, seats.get(), sizeof before), 0);
    EXPECT_EQ(m.focus, 2);
    std::string path = (dir / "last.seats").string();
    ASSERT_EQ(toskavel_setup_save_last(&m, path.c_str()), TOSKAVEL_OK);
    auto other = make_seats(5);
    toskavel_setup n;
    toskavel_setup_init(&n, other.get());
    n.focus = 6;
    ASSERT_EQ(toskavel_setup_load_last(&n, path.c_str()), TOSKAVEL_OK);
    EXPECT_EQ(other->side_count, 3);
    EXPECT_EQ(other->seats[1].type, TOSKAVEL_SEAT_HUMAN);
    EXPECT_EQ(n.focus, 4);
}

TEST_F(LastSetup, FileIsNeverALink) {
    // Saving through a link to an existing file and through a dangling link are both refused with
    // UNSUPPORTED. Each link stays a link, the target keeps its text, and the dangling link's
    // target is never created.
    const std::string target = (dir / "target.seats").string();
    write_file(dir / "target.seats", "not a seat file");
    const std::string link = (dir / "last.seats").string(), dangling = (dir / "dangling.seats").string();
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(symlink((dir / "nowhere").c_str(), dangling.c_str()), 0);
    for (const std::string& p : {link, dangling}) {
        EXPECT_EQ(toskavel_setup_save_last(&m, p.c_str()), TOSKAVEL_UNSUPPORTED) << p;
        struct stat st {};
        ASSERT_EQ(lstat(p.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link: " << p;
    }
    EXPECT_EQ(read_file(dir / "target.seats"), "not a seat file");
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
    // Loading through the link is refused the same way, the seats untouched.
    ASSERT_EQ(toskavel_setup_save_last(&m, target.c_str()), TOSKAVEL_OK);
    auto other = make_seats(5);
    const toskavel_seats before = *other;
    toskavel_setup n;
    toskavel_setup_init(&n, other.get());
    EXPECT_EQ(toskavel_setup_load_last(&n, link.c_str()), TOSKAVEL_UNSUPPORTED);
    EXPECT_EQ(std::memcmp(&before, other.get(), sizeof before), 0);
    EXPECT_EQ(toskavel_setup_load_last(&n, target.c_str()), TOSKAVEL_OK);
    // UNSUPPORTED has its own message that names symbolic links, while IO falls back to
    // toskavel_strerror's text.
    const std::string text = toskavel_setup_last_status_text(TOSKAVEL_UNSUPPORTED);
    EXPECT_NE(text.find("symbolic link"), std::string::npos) << text;
    EXPECT_STREQ(toskavel_setup_last_status_text(TOSKAVEL_IO), toskavel_strerror(TOSKAVEL_IO));
}

TEST(SetupScreen, LastSetupPathIsPerUser) {
    TempDir dir;
    // Both variables are saved first so they can be restored at the end; a variable that was unset
    // is left unset.
    const char* old_state = std::getenv("XDG_STATE_HOME");
    const char* old_home = std::getenv("HOME");
    std::string keep_state = old_state ? old_state : "", keep_home = old_home ? old_home : "";
    char buf[512];
    setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    std::filesystem::create_directories(dir / "state");
    // An absolute XDG_STATE_HOME gives <state>/toskavel/last_setup.seats, and the toskavel folder
    // is created with mode 0700.
    ASSERT_EQ(toskavel_setup_last_path(buf, sizeof buf), TOSKAVEL_OK);
    EXPECT_EQ(std::string(buf), (dir / "state/toskavel/last_setup.seats").string());
    struct stat st {};
    ASSERT_EQ(stat((dir / "state/toskavel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A 10-byte buffer cannot hold the path, giving OVERRUN.
    EXPECT_EQ(toskavel_setup_last_path(buf, 10), TOSKAVEL_OVERRUN);
    // A relative XDG_STATE_HOME is ignored for ~/.local/state.
    setenv("XDG_STATE_HOME", "relative", 1);
    setenv("HOME", (dir / "home").c_str(), 1);
    std::filesystem::create_directories(dir / "home");
    // With XDG_STATE_HOME relative, the path falls back to HOME's .local/state.
    ASSERT_EQ(toskavel_setup_last_path(buf, sizeof buf), TOSKAVEL_OK);
    EXPECT_EQ(std::string(buf), (dir / "home/.local/state/toskavel/last_setup.seats").string());
    // A link in place of our folder that leads to another user's folder
    // is refused (needs root to make that folder another user's).
    unsetenv("XDG_STATE_HOME");
    std::filesystem::create_directories(dir / "elsewhere");
    std::filesystem::create_directories(dir / "home2/.local/state");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "home2/.local/state/toskavel");
    setenv("HOME", (dir / "home2").c_str(), 1);
    // Only root can hand the folder to another uid, so this part runs only as root. The call then
    // fails with IO, leaves the folder path in buf and reports EACCES through the third argument.
    if (geteuid() == 0) {
        ASSERT_EQ(chown((dir / "elsewhere").c_str(), 65534, 65534), 0);
        int e = 0;
        EXPECT_EQ(toskavel_setup_last_path(buf, sizeof buf, &e), TOSKAVEL_IO);
        EXPECT_EQ(std::string(buf), (dir / "home2/.local/state/toskavel").string());
        EXPECT_EQ(e, EACCES);
    }
    unsetenv("HOME");
    // With neither variable set there is no base folder, giving NOT_FOUND; a null buffer gives
    // INVALID.
    EXPECT_EQ(toskavel_setup_last_path(buf, sizeof buf), TOSKAVEL_NOT_FOUND);
    EXPECT_EQ(toskavel_setup_last_path(nullptr, 5), TOSKAVEL_INVALID);
    if (old_state) setenv("XDG_STATE_HOME", keep_state.c_str(), 1);
    if (old_home) setenv("HOME", keep_home.c_str(), 1);
}

// Dotfile managers make ~/.local (or the state folder) a link to the
// user's own folder elsewhere: the line-up is kept and read back there.
TEST(SetupScreen, LastSetupFollowsTheUsersOwnLinks) {
    TempDir dir;
    // Three linked layouts are built: home/.local pointing into dotfiles, a state link to
    // dotfiles/state, and own/toskavel linking straight to the toskavel folder itself.
    std::filesystem::create_directories(dir / "dotfiles/local");
    std::filesystem::create_directories(dir / "home");
    std::filesystem::create_directory_symlink(dir / "dotfiles/local", dir / "home/.local");
    std::filesystem::create_directories(dir / "dotfiles/state/toskavel");
    std::filesystem::create_directory_symlink(dir / "dotfiles/state", dir / "state");
    std::filesystem::create_directories(dir / "own");
    std::filesystem::create_directory_symlink(dir / "dotfiles/state/toskavel", dir / "own/toskavel");
    struct Case {
        const char* home;
        const char* state;
        std::string file;  // where the line-up lands, links resolved
    } cases[] = {
        {"home", nullptr, (dir / "dotfiles/local/state/toskavel/last_setup.seats").string()},
        {"home", "state", (dir / "dotfiles/state/toskavel/last_setup.seats").string()},
        {"home", "own", (dir / "dotfiles/state/toskavel/last_setup.seats").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The file from an earlier case is removed first, because the "state" and "own" cases land
        // on the same file and is_regular_file must prove that this case wrote it.
        std::filesystem::remove(c.file);
        ScopedEnv home("HOME", (dir / c.home).c_str());
        // The first case passes nullptr for the state variable, so HOME's .local/state is the
        // expected base.
        ScopedEnv state("XDG_STATE_HOME", c.state ? (dir / c.state).c_str() : nullptr);
        auto seats = make_seats(3);
        ASSERT_EQ(toskavel_seats_set_human(seats.get(), 2), TOSKAVEL_OK);
        toskavel_setup m;
        toskavel_setup_init(&m, seats.get());
        // why starts non-empty; on success keep_last must leave it as an empty string.
        char why[1280] = "x";
        ASSERT_EQ(toskavel_setup_keep_last(&m, why, sizeof why), TOSKAVEL_OK) << why;
        EXPECT_STREQ(why, "");
        EXPECT_TRUE(std::filesystem::is_regular_file(c.file));
        auto other = make_seats(5);
        toskavel_setup n;
        toskavel_setup_init(&n, other.get());
        ASSERT_EQ(toskavel_setup_recall_last(&n, why, sizeof why), TOSKAVEL_OK) << why;
        EXPECT_EQ(other->side_count, 3);
        EXPECT_EQ(other->seats[2].type, TOSKAVEL_SEAT_HUMAN);
    }
    // Links are followed, not replaced: both are still links after every case.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "home/.local"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "state"));
}

// What a person reads on standard error when the line-up cannot be kept
// or read back: the file or folder and the system's reason. Each case runs
// in a child that an alarm ends, so a reader that blocks on a pipe fails
// instead of hanging.
TEST(SetupScreen, LastSetupFailuresSayWhy) {
    TempDir dir;
    const std::string folder = (dir / "state/toskavel").string(), file = folder + "/last_setup.seats";
    struct Case {
        const char* name;
        // make prepares the failure for one case, after the toskavel folder has been created.
        void (*make)(const std::string& folder, const std::string& file);
        bool keep;  // keep (write) rather than recall (read)
        toskavel_status status;
        // The exact text expected in why. "too large" reads 9000 bytes against a limit of 8191,
        // giving OVERRUN. A missing file gives NOT_FOUND with an empty message.
        std::string why;
    } cases[] = {
        {"pipe", [](const std::string&, const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, false,
         TOSKAVEL_IO, "'" + file + "': not a regular file"},
        {"folder read", [](const std::string&, const std::string& f) { std::filesystem::create_directory(f); }, false,
         TOSKAVEL_IO, "'" + file + "': not a regular file"},
        {"garbage", [](const std::string&, const std::string& f) { write_file(f, std::string("nothing=here\n")); },
         false, TOSKAVEL_INVALID, "'" + file + "': not a line-up this program wrote"},
        {"too large", [](const std::string&, const std::string& f) { write_file(f, std::string(9000, '#')); }, false,
         TOSKAVEL_OVERRUN, "'" + file + "': too large: 9000 bytes, at most 8191"},
        {"missing", [](const std::string&, const std::string&) {}, false, TOSKAVEL_NOT_FOUND, ""},
        {"pipe write", [](const std::string&, const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, true,
         TOSKAVEL_IO, "'" + file + "': not a regular file"},
        {"folder write", [](const std::string&, const std::string& f) { std::filesystem::create_directory(f); }, true,
         TOSKAVEL_IO, "'" + file + "': Is a directory"},
        {"not a folder",
         [](const std::string& d, const std::string&) {
             // Replaces the toskavel folder with a plain file, so writing fails with "Not a
             // directory" naming the folder rather than the file.
             std::filesystem::remove(d);
             write_file(d, std::string("x"));
         },
         true, TOSKAVEL_IO, "'" + folder + "': Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh state tree.
        std::filesystem::remove_all(dir / "state");
        std::filesystem::create_directories(folder);
        c.make(folder, file);
        ScopedEnv state("XDG_STATE_HOME", (dir / "state").c_str());
        // The child compares both the status and the message itself and reports through its exit
        // code, using std::_Exit so no exit handlers run. It prints what it got to standard error
        // for the failure output.
        EXPECT_EXIT(
            {
                alarm(10);
                auto seats = make_seats(3);
                toskavel_setup m;
                toskavel_setup_init(&m, seats.get());
                char why[1280];
                const toskavel_status st = c.keep ? toskavel_setup_keep_last(&m, why, sizeof why)
                                                  : toskavel_setup_recall_last(&m, why, sizeof why);
                std::fprintf(stderr, "[%d] %s\n", st, why);
                std::_Exit(st == c.status && why == c.why ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << c.why;
    }
}

TEST(SetupScreen, DumpAndItsCuts) {
    // Side 1 gets an empty name through rename or, if that fails, through set_side_meta; the dump
    // shows an empty name as [-].
    auto seats = make_seats(2);
    ASSERT_EQ(toskavel_seats_set_human(seats.get(), 0), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_set_ai(seats.get(), 1, 2), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_rename(seats.get(), 1, "") == TOSKAVEL_OK ||
                  toskavel_seats_set_side_meta(seats.get(), 1, "", 1, 1) == TOSKAVEL_OK,
              true);
    toskavel_setup m;
    toskavel_setup_init(&m, seats.get());
    // The header shows side count, humans over the limit, and whether START is allowed with its
    // reason. In rows, '>' marks the focused row, then come the side, name, type, player and
    // device.
    const std::string header = "setup: sides=2 humans=1/1 start=yes (ok)\n";
    const std::string row0 = "> s0 [Side 1] human p1 kmt\n";
    const std::string row1 = "  s1 [-] AI:lord\n";
    const std::string full = header + row0 + row1 + "  . same-as-last\n  . start\n";
    char buf[512];
    ASSERT_EQ(toskavel_setup_debug_dump(&m, buf, sizeof buf), full.size());
    EXPECT_EQ(std::string(buf), full);
    // Room for the header and the first row but not the second.
    size_t cap = header.size() + row0.size() + row1.size();
    // cap holds exactly the header and both rows but no terminating NUL, so the second row is
    // dropped whole. The return counts only what was written.
    EXPECT_EQ(toskavel_setup_debug_dump(&m, buf, cap), header.size() + row0.size());
    EXPECT_EQ(std::string(buf), header + row0);
    // With room for the header's characters but not its NUL, even the header is dropped, leaving
    // an empty string.
    EXPECT_EQ(toskavel_setup_debug_dump(&m, buf, header.size()), 0u);
    EXPECT_STREQ(buf, "");
    // A zero capacity writes nothing and returns 0.
    EXPECT_EQ(toskavel_setup_debug_dump(&m, buf, 0), 0u);
}

TEST(SetupScreen, DefaultLayoutAndHits) {
    toskavel_setup_chrome c;
    toskavel_setup_chrome_default_layout(&c);
    // The built-in panels are 205 by 90, slot 0 at (30,56) and slot 5 at (240,162). from_res 0
    // marks a layout not read from a resource.
    EXPECT_TRUE(same(c.slots[0].panel, {30, 56, 205, 90}));
    EXPECT_TRUE(same(c.slots[5].panel, {240, 162, 205, 90}));
    EXPECT_TRUE(same(c.slots[7].kind_box, {255, 395, 45, 44}));
    EXPECT_TRUE(same(c.slots[6].colour_box, {327, 270, 19, 19}));
    EXPECT_TRUE(same(c.slots[4].shield_box, {402, 76, 41, 47}));
    EXPECT_TRUE(same(c.slots[4].name_at, {306, 74, 92, 12}));
    EXPECT_TRUE(same(c.slots[4].label_at, {318, 94, 80, 12}));
    EXPECT_TRUE(same(c.slots[3].traits_box, {110, 429, 86, 18}));
    EXPECT_TRUE(same(c.hint_at, {526, 463, 0, 12}));
    EXPECT_EQ(c.from_res, 0u);

    auto seats = make_seats(3);
    toskavel_setup m;
    toskavel_setup_init(&m, seats.get());
    struct Case {
        int32_t x, y, row, kind;
    };
    // Each case gives a point, the row expected and the part written through the out parameter.
    // (50,80) hits slot 0 on part 1, and points in panels of absent sides, such as (260,80), give
    // -1. (460,400) gives -2, and x 594 is still on row 3 while 595 misses.
    const Case cases[] = {
        {50, 80, 0, 1},   {31, 57, 0, 0},    {120, 270, 2, 0}, {260, 80, -1, 0}, {130, 380, -1, 0}, {460, 340, 3, 0},
        {460, 430, 4, 0}, {460, 400, -2, 0}, {0, 0, -1, 0},    {594, 371, 3, 0}, {595, 371, -1, 0}, {457, 372, -1, 0},
    };
    for (const Case& k : cases) {
        // on starts at 7, and misses expect 0, so the part is written even when nothing is hit.
        int32_t on = 7;
        EXPECT_EQ(toskavel_setup_chrome_hit(&m, nullptr, k.x, k.y, &on), k.row) << k.x << "," << k.y;
        EXPECT_EQ(on, k.kind) << k.x << "," << k.y;
        // A null chrome gives the same rows as the default layout, so hit testing falls back to
        // the built-in layout.
        EXPECT_EQ(toskavel_setup_chrome_hit(&m, &c, k.x, k.y, nullptr), k.row);
    }
}

TEST(SetupScreen, LayoutFromResource) {
    TambUi spec;
    // Class 2 nodes are matched to chrome parts by id. Parts whose node is missing, off screen or
    // out of range keep their built-in rect, and a zero size takes the built-in size at the node's
    // position.
    spec.screens = {tamb_nodes({
        {.cls = 2, .id = 57, .x = 300, .y = 20, .w = 50, .h = 10},   // title anchor
        {.cls = 2, .id = 69, .x = 700, .y = 10, .w = 138, .h = 33},  // start: off screen, not taken
        {.cls = 2, .id = 70, .x = 10, .y = 10, .w = 0, .h = 0},      // cancel: default size
        {.cls = 2, .id = 26, .x = 5, .y = 6, .w = 45, .h = 44},      // slot 1 kind box (id 2 missing)
        {.cls = 2, .id = 1, .x = 1, .y = 2, .w = 3, .h = 4},         // slot 0 kind box
        {.cls = 2, .id = 81, .x = 9, .y = 9, .w = 0, .h = 0},        // slot 0 traits anchor
        {.cls = 2, .id = 90, .x = 20, .y = 30, .w = 10, .h = 10},    // slot 1 traits box
        {.cls = 2, .id = 65, .x = 0xFFFF, .y = 5, .w = 1, .h = 1},   // hint: x too large
    })};
    Bytes f = spec.bytes();
    auto res = std::make_unique<toskavel_tamb_res>();
    ASSERT_EQ(toskavel_tamb_res_parse(f.data(), f.size(), res.get()), TOSKAVEL_OK);
    auto ui = std::make_unique<toskavel_ui>();
    ASSERT_EQ(toskavel_ui_build(ui.get(), res.get(), nullptr), TOSKAVEL_OK);
    toskavel_setup_chrome c, d;
    toskavel_setup_chrome_default_layout(&d);
    // Reads the chrome from the first screen built from the resource.
    toskavel_setup_chrome_from_res(&c, ui.get(), &ui->screens[0]);
    EXPECT_EQ(c.from_res, 1u);
    EXPECT_TRUE(same(c.title_at, {300, 20, 50, 10}));
    EXPECT_TRUE(same(c.start, d.start));
    // Cancel keeps its node's position (10,10) but takes the built-in 138 by 33, because the
    // node's size is zero.
    EXPECT_TRUE(same(c.cancel, {10, 10, 138, 33}));
    EXPECT_TRUE(same(c.same_as_last, d.same_as_last));
    EXPECT_TRUE(same(c.slots[0].kind_box, {1, 2, 3, 4}));
    EXPECT_TRUE(same(c.slots[1].kind_box, {5, 6, 45, 44}));
    // The zero-size traits anchor at (9,9) takes the built-in 86 by 18, while slot 1's sized node
    // keeps its own 10 by 10.
    EXPECT_TRUE(same(c.slots[0].traits_box, {9, 9, 86, 18}));
    EXPECT_TRUE(same(c.slots[1].traits_box, {20, 30, 10, 10}));
    EXPECT_TRUE(same(c.hint_at, d.hint_at));
    EXPECT_TRUE(same(c.slots[2].kind_box, d.slots[2].kind_box));
    EXPECT_TRUE(same(c.title_box, d.title_box));
    // A screen without nodes, or none at all, keeps the built-in layout.
    toskavel_setup_chrome e;
    // A null screen leaves the chrome byte-identical to the built-in layout, with from_res 0.
    toskavel_setup_chrome_from_res(&e, ui.get(), nullptr);
    EXPECT_EQ(e.from_res, 0u);
    EXPECT_EQ(std::memcmp(&e, &d, sizeof d), 0);
}

}  // namespace
