// The Diplomatic Report and the City-conquered view against hand-worked
// values: band thresholds 5, 10, 15, 20, 30, 40, 60, 90; colours 76 - band,
// 43 for peace and 59 for alliance offers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "lib/formats/codepatch.h"
#include "lib/frontend/diplo_report.h"
#include "lib/frontend/victory_view.h"
#include "lib/mechanics/diplomacy.h"

namespace {

// Returns the patch set filled by toskavel_codepatch_defaults, the enabling case that the tests
// compare against kOff and nullptr.
toskavel_codepatch fixes_on() {
    toskavel_codepatch set{};
    toskavel_codepatch_defaults(&set);
    return set;
}

// Value-initialised patch set; the tests expect the same results from it as from nullptr.
const toskavel_codepatch kOff{};

// The buffer is pre-filled with 'x', so c_str stops at the first NUL the call wrote; if none were
// written, all cap x's would come back and no expectation would match.
std::string row_text(const toskavel_diplo_report& r, int32_t row, size_t cap = 128) {
    std::string buf(cap, 'x');
    toskavel_diplo_report_row_text(&r, row, buf.data(), cap);
    return std::string(buf.c_str());
}

TEST(DiploReport, BandsFollowTheDiplomacyFix) {
    const toskavel_codepatch on = fixes_on();
    struct Case {
        int32_t ire;
        int32_t off;
        int32_t on;
    } cases[] = {{0, 0, 0},  {3, 0, 1},  {4, 0, 1},  {5, 1, 1},  {10, 2, 2},  {29, 4, 4},
                 {30, 5, 5}, {59, 6, 6}, {60, 7, 7}, {90, 8, 8}, {100, 8, 8}, {-3, 0, 0}};
    // Without the patch set the band counts how many thresholds the ire reaches; for example, ire
    // 29 passes 5, 10, 15 and 20, giving band 4, and ire 100 stays capped at 8. With it, ires 3
    // and 4 also move up to band 1, while 0 and negatives stay at 0.
    for (const Case& c : cases) {
        EXPECT_EQ(toskavel_diplo_report_band(&kOff, c.ire), c.off) << c.ire;
        EXPECT_EQ(toskavel_diplo_report_band(nullptr, c.ire), c.off) << c.ire;
        EXPECT_EQ(toskavel_diplo_report_band(&on, c.ire), c.on) << c.ire;
    }
    EXPECT_STREQ(toskavel_diplo_report_band_label(toskavel_diplo_report_band(&on, 3)), "Cordial");
    EXPECT_STREQ(toskavel_diplo_report_band_label(toskavel_diplo_report_band(&kOff, 3)), "Calm");
}

TEST(DiploReport, LabelsAndColours) {
    const char* bands[] = {"Calm",      "Cordial",   "Guarded",     "Uneasy", "Wary",
                           "Irritated", "Resentful", "Belligerent", "Hostile"};
    for (int32_t b = 0; b < 9; ++b) {
        EXPECT_STREQ(toskavel_diplo_report_band_label(b), bands[b]);
        // With no offer open the colour runs from 76 down to 68 across bands 0..8.
        EXPECT_EQ(toskavel_diplo_report_color(b, 0), 76 - b);
    }
    for (int32_t bad : {-1, 9, INT_MIN, INT_MAX}) {
        EXPECT_STREQ(toskavel_diplo_report_band_label(bad), "");
        EXPECT_STREQ(toskavel_diplo_report_relation_label(bad), "");
        EXPECT_STREQ(toskavel_diplo_report_eligibility_label(bad), "");
    }
    // Out-of-range bands clamp before colouring: -5 colours like band 0 (76) and 40 like band 8
    // (68).
    EXPECT_EQ(toskavel_diplo_report_color(-5, 0), 76);
    EXPECT_EQ(toskavel_diplo_report_color(40, 0), 68);
    // A non-zero offer kind overrides the band: peace offers (1) give 43 and alliance offers (2)
    // give 59.
    EXPECT_EQ(toskavel_diplo_report_color(8, 1), 43);
    EXPECT_EQ(toskavel_diplo_report_color(0, 2), 59);
    EXPECT_STREQ(toskavel_diplo_report_relation_label(0), "Peace");
    EXPECT_STREQ(toskavel_diplo_report_relation_label(1), "War");
    EXPECT_STREQ(toskavel_diplo_report_relation_label(2), "Allied");
    EXPECT_STREQ(toskavel_diplo_report_eligibility_label(0), "none");
    EXPECT_STREQ(toskavel_diplo_report_eligibility_label(1), "peace");
    EXPECT_STREQ(toskavel_diplo_report_eligibility_label(2), "alliance");
}

TEST(DiploReport, EligibilityNeedsTheFix) {
    const toskavel_codepatch on = fixes_on();
    // Eligibility is read from a bias value: 0 gives a peace offer, a negative value an alliance
    // offer, and a positive one none; the zeroed set and nullptr give none here.
    EXPECT_EQ(toskavel_diplo_report_eligibility_for(&on, 0), 1);
    EXPECT_EQ(toskavel_diplo_report_eligibility_for(&on, -1), 2);
    EXPECT_EQ(toskavel_diplo_report_eligibility_for(&on, 7), 0);
    EXPECT_EQ(toskavel_diplo_report_eligibility_for(&kOff, 0), 0);
    EXPECT_EQ(toskavel_diplo_report_eligibility_for(nullptr, -1), 0);
}

// Seen from side 2, side 0 is allied at ire 3, side 1 is at peace with ire 45, and side 3 is at
// war with ire 95; ire is stored as ire[viewer][other].
struct FourSides : ::testing::Test {
    toskavel_diplo d{};
    void SetUp() override {
        toskavel_diplo_init(&d, 4);
        d.ire[2][0] = 3;
        d.ire[2][1] = 45;
        d.ire[2][3] = 95;
        toskavel_diplo_declare_war(&d, 2, 3);
        toskavel_diplo_ally(&d, 2, 0);
        // Side 0's bias toward the viewer is 0 (peace), side 1's negative
        // (alliance), side 3's positive.
        toskavel_diplo_set_bias(&d, 1, 2, 0xFFFFFFFEu);
        toskavel_diplo_set_bias(&d, 3, 2, 5);
    }
};

TEST_F(FourSides, RowsInSideOrderWithoutTheViewer) {
    toskavel_diplo_report r{};
    // Rows skip the viewer and keep side order, so four sides yield three rows; relation codes are
    // 0 peace, 1 war and 2 allied, and ire 45 reaches the 40 threshold, giving band 6.
    toskavel_diplo_report_build(&r, &d, 2, nullptr, &kOff);
    EXPECT_EQ(r.viewer, 2);
    ASSERT_EQ(toskavel_diplo_report_row_count(&r), 3);
    const int32_t sides[] = {0, 1, 3}, relations[] = {2, 0, 1}, ires[] = {3, 45, 95}, bands[] = {0, 6, 8};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.rows[i].side, sides[i]);
        EXPECT_EQ(r.rows[i].relation, relations[i]);
        EXPECT_EQ(r.rows[i].ire, ires[i]);
        EXPECT_EQ(r.rows[i].band, bands[i]);
        // With kOff no row offers anything, so each colour is just 76 minus the band.
        EXPECT_EQ(r.rows[i].eligibility, 0);
        EXPECT_EQ(r.rows[i].colour, 76 - bands[i]);
    }
    EXPECT_EQ(row_text(r, 0), "Side 0: Allied - Calm (ire 3)");
    EXPECT_EQ(row_text(r, 2), "Side 3: War - Hostile (ire 95)");

    // The mask is indexed by side; a zero at mask[1] drops side 1 and leaves sides 0 and 3.
    const uint8_t mask[8] = {1, 0, 1, 1, 1, 1, 1, 1};
    toskavel_diplo_report_build(&r, &d, 2, mask, &kOff);
    ASSERT_EQ(r.row_count, 2);
    EXPECT_EQ(r.rows[0].side, 0);
    EXPECT_EQ(r.rows[1].side, 3);
}

TEST_F(FourSides, TheFixShowsOffersAndTheirColours) {
    const toskavel_codepatch on = fixes_on();
    toskavel_diplo_report r{};
    toskavel_diplo_report_build(&r, &d, 2, nullptr, &on);
    ASSERT_EQ(r.row_count, 3);
    EXPECT_EQ(r.rows[0].band, 1);  // ire 3 is no longer "Calm"
    EXPECT_STREQ(r.rows[0].band_label, "Cordial");
    EXPECT_EQ(r.rows[0].eligibility, 1);
    // Side 0 is allied, yet its zero bias still gives a peace offer and colour 43.
    EXPECT_EQ(r.rows[0].colour, 43);
    EXPECT_EQ(r.rows[1].eligibility, 2);
    EXPECT_EQ(r.rows[1].colour, 59);
    EXPECT_EQ(r.rows[2].eligibility, 0);
    // Side 3's positive bias gives no offer, so it keeps the band colour 76 - 8 = 68.
    EXPECT_EQ(r.rows[2].colour, 68);
}

TEST_F(FourSides, ViewersOutsideTheGameGiveAnEmptyReport) {
    toskavel_diplo_report r{};
    for (int32_t viewer : {-1, 4, 8, INT_MAX}) {
        // row_count is preset to 5 to prove that build resets it, while the viewer is still stored
        // as given.
        r.row_count = 5;
        toskavel_diplo_report_build(&r, &d, viewer, nullptr, nullptr);
        EXPECT_EQ(r.viewer, viewer);
        EXPECT_EQ(r.row_count, 0);
    }
    // A null game also gives zero rows, and a null report must be tolerated.
    toskavel_diplo_report_build(&r, nullptr, 1, nullptr, nullptr);
    EXPECT_EQ(r.row_count, 0);
    toskavel_diplo_report_build(nullptr, &d, 1, nullptr, nullptr);
    EXPECT_EQ(toskavel_diplo_report_row_count(nullptr), 0);
}

TEST_F(FourSides, RowTextIsCutAndAlwaysTerminated) {
    toskavel_diplo_report r{};
    toskavel_diplo_report_build(&r, &d, 2, nullptr, nullptr);
    // Cap 8 holds seven characters plus the NUL, cutting the text after "Side 0:"; cap 1 holds
    // only the terminator.
    EXPECT_EQ(row_text(r, 0, 8), "Side 0:");
    EXPECT_EQ(row_text(r, 0, 1), "");
    EXPECT_EQ(row_text(r, 3), "");
    EXPECT_EQ(row_text(r, -1), "");
    char keep = 'k';
    // A zero cap must not write even a terminator, and a null buffer must be ignored.
    toskavel_diplo_report_row_text(&r, 0, &keep, 0);
    EXPECT_EQ(keep, 'k');
    toskavel_diplo_report_row_text(&r, 0, nullptr, 10);
    // A row count a caller corrupted is never read past the rows.
    r.row_count = 1000;
    EXPECT_EQ(row_text(r, 500), "");
}

TEST(DiploReportScreen, WindowOverSevenRows) {
    toskavel_diplo d{};
    toskavel_diplo_init(&d, 8);
    toskavel_diplo_report r{};
    // Eight sides in their initial state, seen from side 0, give seven rows at peace with ire 0; a
    // five-row screen can start at most at 7 - 5 = 2.
    toskavel_diplo_report_build(&r, &d, 0, nullptr, nullptr);
    ASSERT_EQ(r.row_count, 7);
    toskavel_diplo_report_screen s{};
    toskavel_diplo_report_screen_init(&s, &r, 5);
    EXPECT_EQ(toskavel_diplo_report_screen_line_count(&s), 7);
    EXPECT_EQ(toskavel_diplo_report_screen_max_top(&s), 2);
    EXPECT_EQ(toskavel_diplo_report_screen_apply(&s, 1), 1);
    EXPECT_EQ(toskavel_diplo_report_screen_apply(&s, 1), 1);
    // The third down-step, made at top 2, cannot move and returns 0.
    EXPECT_EQ(toskavel_diplo_report_screen_apply(&s, 1), 0);
    EXPECT_EQ(toskavel_diplo_report_screen_top(&s), 2);
    char line[64];
    toskavel_diplo_report_screen_visible_line(&s, 0, line, sizeof line);
    // At top 2, visible row 0 is report row 2, which is side 3 because the viewer, side 0, is
    // skipped; visible row 4 is side 7.
    EXPECT_STREQ(line, "Side 3: Peace - Calm (ire 0)");
    toskavel_diplo_report_screen_visible_line(&s, 4, line, sizeof line);
    EXPECT_STREQ(line, "Side 7: Peace - Calm (ire 0)");
    toskavel_diplo_report_screen_visible_line(&s, 5, line, sizeof line);
    EXPECT_STREQ(line, "");
    // As with credits, action 2 returns 2 and leaves top at 2, action 7 is rejected, and action 0
    // moves up to top 1.
    EXPECT_EQ(toskavel_diplo_report_screen_apply(&s, 2), 2);
    EXPECT_EQ(toskavel_diplo_report_screen_apply(&s, 7), 0);
    EXPECT_EQ(toskavel_diplo_report_screen_apply(&s, 0), 1);
    EXPECT_EQ(toskavel_diplo_report_screen_top(&s), 1);
    EXPECT_EQ(toskavel_diplo_report_screen_apply(nullptr, 2), 0);

    // Extreme deltas and tops clamp instead of wrapping.
    toskavel_diplo_report_screen_scroll(&s, INT_MAX);
    EXPECT_EQ(s.top, 2);
    // Even a top of INT_MAX plus a delta of INT_MAX must saturate at max_top 2 rather than wrap.
    s.top = INT_MAX;
    toskavel_diplo_report_screen_scroll(&s, INT_MAX);
    EXPECT_EQ(s.top, 2);
    s.top = INT_MIN;
    toskavel_diplo_report_screen_scroll(&s, INT_MIN);
    EXPECT_EQ(s.top, 0);
    // With a top of INT_MAX, visible lines come back empty instead of indexing past the rows.
    s.top = INT_MAX;
    toskavel_diplo_report_screen_visible_line(&s, 3, line, sizeof line);
    EXPECT_STREQ(line, "");

    // Zero rows rounds up to one, so max_top is 7 - 1 = 6; a null report leaves an empty screen
    // that cannot scroll.
    toskavel_diplo_report_screen_init(&s, &r, 0);
    EXPECT_EQ(s.rows, 1);
    EXPECT_EQ(toskavel_diplo_report_screen_max_top(&s), 6);
    toskavel_diplo_report_screen_init(&s, nullptr, 3);
    EXPECT_EQ(toskavel_diplo_report_screen_line_count(&s), 0);
    EXPECT_EQ(toskavel_diplo_report_screen_max_top(&s), 0);
    EXPECT_EQ(toskavel_diplo_report_screen_apply(&s, 1), 0);
}

TEST(VictoryView, ThreeLinesWithoutTheFix) {
    toskavel_victory_view v{};
    // The second field is the city name, the third the new owner, the fourth the previous owner
    // and the fifth the level; owner 0 prints as neutral and a null name as "a city".
    const toskavel_conquest_info info{4, nullptr, 3, 0, 2};
    toskavel_victory_view_build(&v, &info, &kOff);
    ASSERT_EQ(toskavel_victory_view_line_count(&v), 3);
    // Without the patch set the level line is left out, leaving three lines.
    EXPECT_EQ(v.shows_level, 0u);
    EXPECT_STREQ(toskavel_victory_view_line_text(&v, 0), "City conquered: a city");
    EXPECT_STREQ(toskavel_victory_view_line_text(&v, 1), "New owner: side 3");
    EXPECT_STREQ(toskavel_victory_view_line_text(&v, 2), "Previous owner: neutral");
    EXPECT_STREQ(toskavel_victory_view_line_text(&v, 3), "");
    EXPECT_STREQ(toskavel_victory_view_line_text(&v, -1), "");
    EXPECT_STREQ(toskavel_victory_view_line_text(nullptr, 0), "");
}

TEST(VictoryView, TheFixAddsTheLevel) {
    const toskavel_codepatch on = fixes_on();
    EXPECT_EQ(toskavel_victory_view_shows_level(&on), 1u);
    EXPECT_EQ(toskavel_victory_view_shows_level(nullptr), 0u);
    struct Case {
        uint8_t level;
        const char* line;
    } cases[] = {{0, "City level: unknown"},
                 {1, "City level: 1"},
                 {3, "City level: 3"},
                 {4, "City level: unknown"},
                 {255, "City level: unknown"}};
    for (const Case& c : cases) {
        toskavel_victory_view v{};
        // An empty name also prints as "a city"; levels 1 and 3 print as numbers, while 0, 4 and
        // 255 print as unknown.
        const toskavel_conquest_info info{0, "", 0, 5, c.level};
        toskavel_victory_view_build(&v, &info, &on);
        ASSERT_EQ(v.line_count, 4);
        EXPECT_STREQ(v.lines[0], "City conquered: a city");
        EXPECT_STREQ(v.lines[1], "New owner: neutral");
        EXPECT_STREQ(v.lines[2], "Previous owner: side 5");
        EXPECT_STREQ(v.lines[3], c.line);
    }
}

TEST(VictoryView, LongNamesAreCutAndEmptyInputGivesNoLines) {
    const std::string name(200, 'N');
    toskavel_victory_view v{};
    const toskavel_conquest_info info{0, name.c_str(), -7, 2, 1};
    toskavel_victory_view_build(&v, &info, nullptr);
    EXPECT_EQ(std::strlen(v.lines[0]), 63u);
    EXPECT_EQ(std::string(v.lines[0]), "City conquered: " + std::string(47, 'N'));
    // A negative owner is not treated as neutral and prints as a side number.
    EXPECT_STREQ(v.lines[1], "New owner: side -7");
    // Null info clears the view to zero lines, and a null view must be tolerated.
    toskavel_victory_view_build(&v, nullptr, nullptr);
    EXPECT_EQ(v.line_count, 0);
    toskavel_victory_view_build(nullptr, &info, nullptr);
    // Action 0 returns 1, while action 1 and a null view return 0.
    EXPECT_EQ(toskavel_victory_view_apply(&v, 0), 1);
    EXPECT_EQ(toskavel_victory_view_apply(&v, 1), 0);
    EXPECT_EQ(toskavel_victory_view_apply(nullptr, 0), 0);
}

}  // namespace
