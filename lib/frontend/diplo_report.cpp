/*
 * Turns the diplomacy state into one report row per other side, as seen by a viewer, and lets a
 * screen scroll over those rows as text lines. toskavel_diplo_report_build fills the report in one
 * pass, deriving each row's band, eligibility and colour from the mechanics' values and the code
 * patch switch. The screen keeps only a pointer to the report plus its own top and row count, so
 * the report must stay alive and unchanged while the screen reads it. Every row read clamps to the
 * rows the report actually holds, and every text output is cleared first, so a failed lookup
 * leaves "".
 */
#include "lib/frontend/diplo_report.h"

#include <algorithm>
#include <cstdio>

#include "lib/formats/codepatch.h"
#include "lib/mechanics/diplomacy.h"

namespace {

constexpr toskavel_codepatch_fix DIPLOMACY_FIX = 2;

constexpr const char* BAND_LABEL[9] = {
    "Calm", "Cordial", "Guarded", "Uneasy", "Wary", "Irritated", "Resentful", "Belligerent", "Hostile",
};
constexpr const char* RELATION_LABEL[3] = {"Peace", "War", "Allied"};
constexpr const char* ELIGIBILITY_LABEL[3] = {"none", "peace", "alliance"};

// With no switches given, the fix counts as off.
bool diplomacy_fix_on(const toskavel_codepatch* switches) {
    return switches && toskavel_codepatch_enabled(switches, DIPLOMACY_FIX);
}

void clear_text(char* buf, size_t cap) {
    if (buf && cap > 0) buf[0] = '\0';
}

// Rows beyond the report's own are never read, whatever a caller stored.
int32_t held_row_count(const toskavel_diplo_report* report) {
    return std::clamp(report->row_count, 0, TOSKAVEL_DIPLO_REPORT_ROWS);
}

// A screen whose rows field was stored as zero or negative still counts as one row tall.
int32_t visible_rows(const toskavel_diplo_report_screen* screen) { return std::max(screen->rows, 1); }

}  // namespace

int32_t toskavel_diplo_report_band(const toskavel_codepatch* switches, int32_t ire) {
    const int32_t band = toskavel_diplo_band(ire);
    // With the fix on, a side whose ire is above zero is never shown in the lowest band: band 0
    // becomes 1.
    if (band == 0 && ire > 0 && diplomacy_fix_on(switches)) return 1;
    return band;
}

// With the fix off every side gives 0. With it on, a bias of exactly 0 gives 1, a negative bias
// gives 2 and a positive one gives 0.
int32_t toskavel_diplo_report_eligibility_for(const toskavel_codepatch* switches, int32_t bias) {
    if (!diplomacy_fix_on(switches)) return 0;
    if (bias == 0) return 1;
    return bias < 0 ? 2 : 0;
}

// Eligibility 1 or 2 picks a fixed colour and outranks the band; otherwise the band, clamped to 0
// .. 8, counts down from 76, so band 0 gives 76 and band 8 gives 68.
int32_t toskavel_diplo_report_color(int32_t band, int32_t eligibility) {
    if (eligibility == 1) return 43;
    if (eligibility == 2) return 59;
    return 76 - std::clamp(band, 0, 8);
}

const char* toskavel_diplo_report_band_label(int32_t band) { return band >= 0 && band < 9 ? BAND_LABEL[band] : ""; }

const char* toskavel_diplo_report_relation_label(int32_t relation) {
    return relation >= 0 && relation < 3 ? RELATION_LABEL[relation] : "";
}

const char* toskavel_diplo_report_eligibility_label(int32_t eligibility) {
    return eligibility >= 0 && eligibility < 3 ? ELIGIBILITY_LABEL[eligibility] : "";
}

void toskavel_diplo_report_build(toskavel_diplo_report* report, const toskavel_diplo* diplo, int32_t viewer,
                                 const uint8_t* mask, const toskavel_codepatch* switches) {
    if (!report) return;
    *report = toskavel_diplo_report{};
    report->viewer = viewer;
    // The report is cleared and keeps the viewer even when it is out of range or diplo is null; it
    // then has zero rows.
    if (!diplo || viewer < 0 || viewer >= diplo->sides || viewer >= 8) return;
    for (int32_t k = 0; k < diplo->sides && k < 8; ++k) {
        // A null mask keeps every side; a mask byte of 0 drops that side. The viewer never gets a
        // row of its own.
        if (k == viewer || (mask && mask[k] == 0)) continue;
        if (report->row_count >= TOSKAVEL_DIPLO_REPORT_ROWS) break;
        toskavel_diplo_report_row& row = report->rows[report->row_count++];
        row.side = k;
        row.relation = toskavel_diplo_relation_of(diplo, viewer, k);
        row.ire = toskavel_diplo_disposition(diplo, viewer, k);
        row.band = toskavel_diplo_report_band(switches, row.ire);
        row.band_label = toskavel_diplo_report_band_label(row.band);
        // The bias is asked for with k first and the viewer second, the reverse of the relation
        // and disposition calls above.
        row.eligibility = toskavel_diplo_report_eligibility_for(switches, toskavel_diplo_perm_bias(diplo, k, viewer));
        row.colour = toskavel_diplo_report_color(row.band, row.eligibility);
    }
}

int32_t toskavel_diplo_report_row_count(const toskavel_diplo_report* report) { return report ? report->row_count : 0; }

void toskavel_diplo_report_row_text(const toskavel_diplo_report* report, int32_t row, char* buf, size_t cap) {
    clear_text(buf, cap);
    // buf has already been cleared, so every early return here leaves "".
    if (!buf || cap == 0 || !report || row < 0 || row >= held_row_count(report)) return;
    const toskavel_diplo_report_row& r = report->rows[row];
    std::snprintf(buf, cap, "Side %d: %s - %s (ire %d)", static_cast<int>(r.side),
                  toskavel_diplo_report_relation_label(r.relation), toskavel_diplo_report_band_label(r.band),
                  static_cast<int>(r.ire));
}

void toskavel_diplo_report_screen_init(toskavel_diplo_report_screen* screen, const toskavel_diplo_report* report,
                                       int32_t rows) {
    if (!screen) return;
    // The report is held by pointer and read on each call, so later changes to it show up on the
    // screen.
    screen->report = report;
    screen->top = 0;
    screen->rows = rows > 0 ? rows : 1;
}

int32_t toskavel_diplo_report_screen_line_count(const toskavel_diplo_report_screen* screen) {
    return screen && screen->report ? held_row_count(screen->report) : 0;
}

int32_t toskavel_diplo_report_screen_top(const toskavel_diplo_report_screen* screen) {
    return screen ? screen->top : 0;
}

int32_t toskavel_diplo_report_screen_max_top(const toskavel_diplo_report_screen* screen) {
    if (!screen) return 0;
    const int64_t lines = toskavel_diplo_report_screen_line_count(screen);
    // Example: 7 held rows and 3 visible rows give a max top of 4; with 3 or fewer rows held, 0.
    return static_cast<int32_t>(std::max<int64_t>(lines - visible_rows(screen), 0));
}

void toskavel_diplo_report_screen_visible_line(const toskavel_diplo_report_screen* screen, int32_t i, char* buf,
                                               size_t cap) {
    clear_text(buf, cap);
    if (!screen || i < 0 || i >= visible_rows(screen)) return;
    const int64_t row = static_cast<int64_t>(screen->top) + i;
    if (row < 0 || row >= toskavel_diplo_report_screen_line_count(screen)) return;
    toskavel_diplo_report_row_text(screen->report, static_cast<int32_t>(row), buf, cap);
}

void toskavel_diplo_report_screen_scroll(toskavel_diplo_report_screen* screen, int32_t delta) {
    if (!screen) return;
    // In 64 bits: a top near the int32 limits plus any delta must not wrap.
    const int64_t top = static_cast<int64_t>(screen->top) + delta;
    // Example: top 2 and delta -9 clamp to 0, and a delta past the end stops at max top.
    screen->top = static_cast<int32_t>(std::clamp<int64_t>(top, 0, toskavel_diplo_report_screen_max_top(screen)));
}

int32_t toskavel_diplo_report_screen_apply(toskavel_diplo_report_screen* screen, int32_t action) {
    if (!screen) return 0;
    // Close gives 2 without moving top; an unknown action or a scroll at either end gives 0.
    if (action == TOSKAVEL_DIPLO_REPORT_CLOSE) return 2;
    if (action != TOSKAVEL_DIPLO_REPORT_UP && action != TOSKAVEL_DIPLO_REPORT_DOWN) return 0;
    const int32_t before = screen->top;
    toskavel_diplo_report_screen_scroll(screen, action == TOSKAVEL_DIPLO_REPORT_UP ? -1 : 1);
    return screen->top != before ? 1 : 0;
}
