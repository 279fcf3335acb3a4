// The Diplomatic Report: for one viewing side, a row per other side with
// the relation, the ire the viewer feels, its named band, whether a peace or
// alliance offer would be welcome and the row's display colour; and a
// scrolling window over those rows. Plain records built from the diplomacy
// state and read line by line; nothing here draws.
#pragma once

#include <cstddef>
#include <cstdint>

struct toskavel_diplo;
struct toskavel_codepatch;

inline constexpr int32_t TOSKAVEL_DIPLO_REPORT_ROWS = 8;

struct toskavel_diplo_report_row {
    int32_t side;
    int32_t relation;        // 0 peace, 1 war, 2 allied
    int32_t ire;             // the viewer's ire toward the side, 0..100
    int32_t band;            // 0..8
    const char* band_label;  // static text
    int32_t eligibility;     // 0 none, 1 peace, 2 alliance
    int32_t colour;          // palette index
};

struct toskavel_diplo_report {
    int32_t viewer;
    int32_t row_count;  // 0..7
    toskavel_diplo_report_row rows[TOSKAVEL_DIPLO_REPORT_ROWS];
};

// A window of `rows` visible rows over a borrowed report.
struct toskavel_diplo_report_screen {
    const toskavel_diplo_report* report;
    int32_t top;
    int32_t rows;  // at least 1
};

enum toskavel_diplo_report_action : int32_t {
    TOSKAVEL_DIPLO_REPORT_UP = 0,
    TOSKAVEL_DIPLO_REPORT_DOWN = 1,
    TOSKAVEL_DIPLO_REPORT_CLOSE = 2,
};

// The ire band; with the diplomacy fix on, a positive ire is never "Calm".
int32_t toskavel_diplo_report_band(const toskavel_codepatch* switches, int32_t ire);
// 0 none, 1 peace (bias 0), 2 alliance (negative bias); always 0 without
// the diplomacy fix.
int32_t toskavel_diplo_report_eligibility_for(const toskavel_codepatch* switches, int32_t bias);
int32_t toskavel_diplo_report_color(int32_t band, int32_t eligibility);
// Static names; "" for values outside their range.
const char* toskavel_diplo_report_band_label(int32_t band);
const char* toskavel_diplo_report_relation_label(int32_t relation);
const char* toskavel_diplo_report_eligibility_label(int32_t eligibility);

// Rows for every side of the diplomacy but the viewer (and, with a mask of
// one byte per side, but those whose byte is 0). diplo, mask and switches
// may be null; a null report is ignored.
void toskavel_diplo_report_build(toskavel_diplo_report* report, const toskavel_diplo* diplo, int32_t viewer,
                                 const uint8_t* mask, const toskavel_codepatch* switches);
int32_t toskavel_diplo_report_row_count(const toskavel_diplo_report* report);
// "Side %d: %s - %s (ire %d)", cut to the capacity; "" for a bad row.
void toskavel_diplo_report_row_text(const toskavel_diplo_report* report, int32_t row, char* buf, size_t cap);

void toskavel_diplo_report_screen_init(toskavel_diplo_report_screen* screen, const toskavel_diplo_report* report,
                                       int32_t rows);
int32_t toskavel_diplo_report_screen_line_count(const toskavel_diplo_report_screen* screen);
int32_t toskavel_diplo_report_screen_top(const toskavel_diplo_report_screen* screen);
int32_t toskavel_diplo_report_screen_max_top(const toskavel_diplo_report_screen* screen);
// Row text of visible line i (0 <= i < rows); "" past the last row.
void toskavel_diplo_report_screen_visible_line(const toskavel_diplo_report_screen* screen, int32_t i, char* buf,
                                               size_t cap);
void toskavel_diplo_report_screen_scroll(toskavel_diplo_report_screen* screen, int32_t delta);
// Up/down: 1 when the top moved; close: 2; anything else 0.
int32_t toskavel_diplo_report_screen_apply(toskavel_diplo_report_screen* screen, int32_t action);
