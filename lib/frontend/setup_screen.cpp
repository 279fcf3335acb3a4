/*
 * Keeps the new-game setup model: a toskavel_setup points at caller-owned seats and holds a focus
 * row. Rows run over the seats 0..sides-1, then same-as-last at sides and start at sides+1, which
 * is the numbering the layout hit test and the renderer also use. Queries read the seats through
 * the toskavel_seats_* calls, and toskavel_setup_apply turns navigation actions into focus moves,
 * type cycles and outcome codes. Start checks build up in layers: the reason code, then the block
 * that adds the two-side rule, then the block judged as if START had named a human. The last
 * line-up is saved and loaded in a per-user state folder that toskavel_setup_last_path creates,
 * with keep_last and recall_last adding readable messages.
 */
#include "lib/frontend/setup_screen.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "lib/core/file_write.h"
#include "lib/session/seat_file.h"
#include "lib/core/text.h"

namespace {

// Every public entry checks this first; a null setup or null seats give neutral results.
bool bound(const toskavel_setup* setup) { return setup && setup->seats; }

// Clamped so every loop stays inside the seat array whatever count is stored.
int32_t side_count(const toskavel_setup* setup) { return std::clamp(setup->seats->side_count, 0, TOSKAVEL_SEATS_MAX); }

bool is_human(const toskavel_seat& seat) { return seat.type == TOSKAVEL_SEAT_HUMAN; }

// Any AI level other than 2 or 3 reads as knight.
uint32_t seat_label(const toskavel_seat& seat) {
    switch (seat.type) {
    case TOSKAVEL_SEAT_UNUSED: return TOSKAVEL_SETUP_LABEL_UNUSED;
    case TOSKAVEL_SEAT_HUMAN: return TOSKAVEL_SETUP_LABEL_HUMAN;
    case TOSKAVEL_SEAT_AI:
        if (seat.ai_level == 2) return TOSKAVEL_SETUP_LABEL_AI_LORD;
        if (seat.ai_level == 3) return TOSKAVEL_SETUP_LABEL_AI_OVERLORD;
        return TOSKAVEL_SETUP_LABEL_AI_KNIGHT;
    default: return TOSKAVEL_SETUP_LABEL_NONE;
    }
}

// 0 for non-humans. A human whose connection is not OK reads as pad missing, whatever the device.
uint32_t device_label(const toskavel_seat& seat) {
    if (!is_human(seat)) return 0;
    if (seat.conn != TOSKAVEL_CONN_OK) return TOSKAVEL_SETUP_LABEL_PAD_MISSING;
    return seat.device == TOSKAVEL_DEVICE_PAD ? TOSKAVEL_SETUP_LABEL_PAD : TOSKAVEL_SETUP_LABEL_KMT;
}

// Indexed by toskavel_setup_start_reason_code, which returns 0..3.
const char* const kReasonNames[] = {"ok", "no-human", "over-limit", "flagged"};

// The seat types a seat can cycle through, in order.
enum Choice { kUnused, kHuman, kKnight, kLord, kOverlord };

// Unlike seat_label, knight needs level exactly 1, so another level matches no choice.
bool matches(const toskavel_seat& seat, Choice c) {
    switch (c) {
    case kUnused: return seat.type == TOSKAVEL_SEAT_UNUSED;
    case kHuman: return seat.type == TOSKAVEL_SEAT_HUMAN;
    case kKnight: return seat.type == TOSKAVEL_SEAT_AI && seat.ai_level == 1;
    case kLord: return seat.type == TOSKAVEL_SEAT_AI && seat.ai_level == 2;
    case kOverlord: return seat.type == TOSKAVEL_SEAT_AI && seat.ai_level == 3;
    }
    return false;
}

// Appends one whole piece when it fits with the terminating NUL.
bool append_piece(char* buf, size_t cap, size_t* len, const char* piece, size_t n) {
    // Needs len below cap. A piece fits only if it leaves room for the NUL, and is never written
    // in part: with cap 10 and len 4, up to 5 bytes fit.
    if (n >= cap - *len) return false;
    std::memcpy(buf + *len, piece, n);
    *len += n;
    buf[*len] = '\0';
    return true;
}

}  // namespace

// Stores the pointer only; the seats stay the caller's and are never copied here.
void toskavel_setup_init(toskavel_setup* setup, toskavel_seats* seats) {
    if (!setup) return;
    setup->seats = seats;
    setup->focus = 0;
}

// Two rows beyond the seats: same-as-last and start.
int32_t toskavel_setup_row_count(const toskavel_setup* setup) { return bound(setup) ? side_count(setup) + 2 : 0; }

int32_t toskavel_setup_focus(const toskavel_setup* setup) { return bound(setup) ? setup->focus : 0; }

int32_t toskavel_setup_human_count(const toskavel_setup* setup) {
    return bound(setup) ? toskavel_seats_human_count(setup->seats) : 0;
}

int32_t toskavel_setup_human_limit(const toskavel_setup* setup) {
    return bound(setup) ? toskavel_seats_human_limit(setup->seats) : 0;
}

int32_t toskavel_setup_can_start(const toskavel_setup* setup) {
    return bound(setup) ? toskavel_seats_can_start(setup->seats) : 0;
}

// Checks run in order, and the first failing one wins: 1 for no human, 2 for over the human limit,
// 3 for a human whose connection is not OK.
int32_t toskavel_setup_start_reason_code(const toskavel_setup* setup) {
    if (!bound(setup)) return 0;
    int32_t humans = toskavel_seats_human_count(setup->seats);
    if (humans == 0) return 1;
    if (humans > toskavel_seats_human_limit(setup->seats)) return 2;
    for (int32_t i = 0; i < side_count(setup); ++i) {
        const toskavel_seat& seat = setup->seats->seats[i];
        if (is_human(seat) && seat.conn != TOSKAVEL_CONN_OK) return 3;
    }
    return 0;
}

int32_t toskavel_setup_playing_sides(const toskavel_setup* setup) {
    if (!bound(setup)) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < side_count(setup); ++i) {
        const uint32_t type = setup->seats->seats[i].type;
        n += type == TOSKAVEL_SEAT_HUMAN || type == TOSKAVEL_SEAT_AI;
    }
    return n;
}

int32_t toskavel_setup_start_block(const toskavel_setup* setup) {
    if (!bound(setup)) return 0;
    const int32_t reason = toskavel_setup_start_reason_code(setup);
    // Code 4, fewer than two human or AI sides, is reported only when reasons 1..3 all pass.
    return reason != 0 ? reason : toskavel_setup_playing_sides(setup) < 2 ? 4 : 0;
}

// Only when nobody is human yet does this name a side: the first seat in use, or else the first
// seat allowed to be unused. Otherwise it returns -1.
int32_t toskavel_setup_start_human(const toskavel_setup* setup) {
    if (!bound(setup) || toskavel_seats_human_count(setup->seats) != 0) return -1;
    for (int32_t i = 0; i < side_count(setup); ++i)
        if (setup->seats->seats[i].type != TOSKAVEL_SEAT_UNUSED) return i;
    // Every seat unused: a side the scenario lacks may not be left unused,
    // and nobody can be given it either.
    for (int32_t i = 0; i < side_count(setup); ++i)
        if (setup->seats->seats[i].unused_allowed) return i;
    return -1;
}

// Judges a by-value copy of the seats with the chosen side made human, so the real line-up never
// changes. Without a candidate, the seats are judged as they stand.
int32_t toskavel_setup_start_block_on_start(const toskavel_setup* setup) {
    const int32_t side = toskavel_setup_start_human(setup);
    if (side < 0) return toskavel_setup_start_block(setup);
    toskavel_seats after = *setup->seats;
    toskavel_seats_set_human(&after, side);
    const toskavel_setup started{&after, setup->focus};
    return toskavel_setup_start_block(&started);
}

// Each field is reset first, with side -1 and an empty name, so button rows and rows out of range
// can be printed without checks. The button rows are matched before the range check.
void toskavel_setup_row_view(const toskavel_setup* setup, int32_t row, toskavel_setup_row* view) {
    if (!view) return;
    *view = toskavel_setup_row{};
    view->side = -1;
    view->name = "";
    if (!bound(setup)) return;
    int32_t sides = side_count(setup);
    if (row == sides) {
        view->row_kind = TOSKAVEL_SETUP_ROW_SAME_AS_LAST;
        view->label = TOSKAVEL_SETUP_LABEL_SAME_AS_LAST;
        return;
    }
    if (row == sides + 1) {
        view->row_kind = TOSKAVEL_SETUP_ROW_START;
        view->label = TOSKAVEL_SETUP_LABEL_START;
        return;
    }
    if (row < 0 || row >= sides) return;
    const toskavel_seat& seat = setup->seats->seats[row];
    view->side = row;
    view->label = seat_label(seat);
    view->device_label = device_label(seat);
    view->player = is_human(seat) ? seat.player : 0;
    view->colour = seat.colour;
    view->pad_missing = is_human(seat) && seat.conn != TOSKAVEL_CONN_OK ? 1 : 0;
    view->can_be_human =
        is_human(seat) || toskavel_seats_human_count(setup->seats) < toskavel_seats_human_limit(setup->seats) ? 1 : 0;
    view->name = seat.side_name;
}

// Index 0 and any code past the table give "".
const char* toskavel_setup_label_text(uint32_t code) {
    static const char* const kTexts[] = {"",    "not used", "human", "AI:knight",    "AI:lord", "AI:overlord",
                                         "kmt", "pad",      "pad?",  "same-as-last", "start"};
    return code < std::size(kTexts) ? kTexts[code] : "";
}

// The choices are built per seat: unused only when unused_allowed is 1, human only when the seat
// is already human or humans are below the limit, then the three AI levels. A seat matching none
// starts from index 0. Example: a knight with neither unused nor human offered has choices
// {knight, lord, overlord}, and direction -1 gives (0 + 2) % 3, which is overlord.
toskavel_status toskavel_setup_cycle_type(toskavel_setup* setup, int32_t side, int32_t direction) {
    if (!bound(setup)) return TOSKAVEL_INVALID;
    if (side < 0 || side >= side_count(setup)) return TOSKAVEL_INVALID;
    toskavel_seats* seats = setup->seats;
    const toskavel_seat& seat = seats->seats[side];
    Choice choices[5];
    int n = 0;
    if (seat.unused_allowed == 1) choices[n++] = kUnused;
    if (is_human(seat) || toskavel_seats_human_count(seats) < toskavel_seats_human_limit(seats)) choices[n++] = kHuman;
    choices[n++] = kKnight;
    choices[n++] = kLord;
    choices[n++] = kOverlord;
    int cur = 0;
    for (int k = 0; k < n; ++k) {
        if (matches(seat, choices[k])) {
            cur = k;
            break;
        }
    }
    int next = (cur + (direction >= 0 ? 1 : n - 1)) % n;
    switch (choices[next]) {
    case kUnused: return toskavel_seats_set_unused(seats, side);
    case kHuman: return toskavel_seats_set_human(seats, side);
    case kKnight: return toskavel_seats_set_ai(seats, side, 1);
    case kLord: return toskavel_seats_set_ai(seats, side, 2);
    case kOverlord: return toskavel_seats_set_ai(seats, side, 3);
    }
    return TOSKAVEL_INVALID;
}

toskavel_status toskavel_setup_reorder(toskavel_setup* setup, int32_t side_a, int32_t side_b) {
    if (!bound(setup)) return TOSKAVEL_INVALID;
    return toskavel_seats_reorder(setup->seats, side_a, side_b);
}

// Pulls focus back into 0..rows-1. When bound, rows is at least 2.
void toskavel_setup_refresh(toskavel_setup* setup) {
    if (!bound(setup)) return;
    int32_t rows = toskavel_setup_row_count(setup);
    if (setup->focus < 0) setup->focus = 0;
    if (setup->focus >= rows) setup->focus = rows - 1;
}

// Refreshes first, so the modular steps below always start from a valid row. UP from row 0 wraps
// to start. LEFT and RIGHT on the button rows do nothing. TYPE_CYCLED is returned whatever the
// cycle call reports. SELECT judges the seats as they stand, through start_block.
int32_t toskavel_setup_apply(toskavel_setup* setup, int32_t action) {
    if (!bound(setup)) return TOSKAVEL_SETUP_NOTHING;
    toskavel_setup_refresh(setup);
    int32_t rows = toskavel_setup_row_count(setup);
    int32_t sides = side_count(setup);
    switch (action) {
    case TOSKAVEL_SETUP_UP: setup->focus = (setup->focus + rows - 1) % rows; return TOSKAVEL_SETUP_FOCUS_MOVED;
    case TOSKAVEL_SETUP_DOWN: setup->focus = (setup->focus + 1) % rows; return TOSKAVEL_SETUP_FOCUS_MOVED;
    case TOSKAVEL_SETUP_LEFT:
    case TOSKAVEL_SETUP_RIGHT:
        if (setup->focus >= sides) return TOSKAVEL_SETUP_NOTHING;
        toskavel_setup_cycle_type(setup, setup->focus, action == TOSKAVEL_SETUP_LEFT ? -1 : 1);
        return TOSKAVEL_SETUP_TYPE_CYCLED;
    case TOSKAVEL_SETUP_SELECT:
        if (setup->focus == sides) return TOSKAVEL_SETUP_SAME_AS_LAST;
        if (setup->focus == sides + 1)
            return toskavel_setup_start_block(setup) ? TOSKAVEL_SETUP_START_BLOCKED : TOSKAVEL_SETUP_START;
        return TOSKAVEL_SETUP_NOTHING;
    case TOSKAVEL_SETUP_BACK: return TOSKAVEL_SETUP_CANCEL;
    default: return TOSKAVEL_SETUP_NOTHING;
    }
}

namespace {

// The last-setup file is this user's own state, kept in a folder of this
// user: a symbolic link in place of the file itself was planted by someone
// else, so it is neither read through nor replaced.
bool is_link(const char* path) {
    struct stat st {};
    return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

// A link in place of the file is refused before anything is written.
toskavel_status toskavel_setup_save_last(const toskavel_setup* setup, const char* path, int* error_out) {
    if (error_out) *error_out = 0;
    if (!bound(setup) || !path) return TOSKAVEL_INVALID;
    if (is_link(path)) return TOSKAVEL_UNSUPPORTED;
    return toskavel_seats_save_file(setup->seats, path, error_out);
}

// Loads into a separate heap copy, so the current line-up is replaced only on success. Focus is
// then refreshed, since the side count may have changed.
toskavel_status toskavel_setup_load_last(toskavel_setup* setup, const char* path, toskavel_read_result* result) {
    if (result) *result = toskavel_read_result{};
    if (!bound(setup) || !path) return TOSKAVEL_INVALID;
    if (is_link(path)) return TOSKAVEL_UNSUPPORTED;
    auto loaded = std::make_unique<toskavel_seats>();
    toskavel_status st = toskavel_seats_load_file(path, loaded.get(), result);
    if (st != TOSKAVEL_OK) return st;
    *setup->seats = *loaded;
    toskavel_setup_refresh(setup);
    return TOSKAVEL_OK;
}

// Writes a header line, then one line per row, such as "> s0 [-] human p1 pad". If the header does
// not fit, the result is 0. After that, output stops at the first row that does not fit and the
// length so far is returned.
size_t toskavel_setup_debug_dump(const toskavel_setup* setup, char* buf, size_t cap) {
    if (!buf || cap == 0) return 0;
    buf[0] = '\0';
    if (!bound(setup)) return 0;
    char line[160];
    int reason = toskavel_setup_start_reason_code(setup);
    int n = std::snprintf(line, sizeof line, "setup: sides=%d humans=%d/%d start=%s (%s)\n", side_count(setup),
                          toskavel_setup_human_count(setup), toskavel_setup_human_limit(setup),
                          toskavel_setup_can_start(setup) ? "yes" : "no", kReasonNames[reason]);
    size_t len = 0;
    if (!append_piece(buf, cap, &len, line, static_cast<size_t>(n))) return 0;
    int32_t rows = toskavel_setup_row_count(setup);
    for (int32_t r = 0; r < rows; ++r) {
        toskavel_setup_row v;
        toskavel_setup_row_view(setup, r, &v);
        char mark = r == setup->focus ? '>' : ' ';
        if (v.row_kind == TOSKAVEL_SETUP_ROW_SEAT) {
            n = std::snprintf(line, sizeof line, "%c s%d [%s] %s", mark, v.side, v.name[0] ? v.name : "-",
                              toskavel_setup_label_text(v.label));
            if (v.label == TOSKAVEL_SETUP_LABEL_HUMAN)
                n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " p%u %s", v.player,
                                   toskavel_setup_label_text(v.device_label));
            n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "\n");
        } else {
            n = std::snprintf(line, sizeof line, "%c . %s\n", mark, toskavel_setup_label_text(v.label));
        }
        if (!append_piece(buf, cap, &len, line, static_cast<size_t>(n))) break;
    }
    return len;
}

namespace {

// Makes a folder 0700 when it is missing; 0 or the errno that says why not.
// The folders above ours are the user's and may be links of the user's
// own (a dotfile manager's ~/.local); our folder must belong to this user,
// and so must a link that stands in its place.
int ensure_dir(const std::string& path, bool own) {
    // An existing folder is accepted. stat follows links, so a link to a folder passes. For our
    // own folder, both the target and the entry itself must belong to the effective user.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (!own) return 0;
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0) return errno;
    return st.st_uid == geteuid() && link.st_uid == geteuid() ? 0 : EACCES;
}

// The folder that failed into buf (cut to fit) and its errno into *error_out.
toskavel_status folder_failed(const std::string& folder, int e, char* buf, size_t cap, int* error_out) {
    if (error_out) *error_out = e;
    // Needs cap of at least 1, which the caller has already checked.
    const size_t n = std::min(folder.size(), cap - 1);
    std::memcpy(buf, folder.data(), n);
    buf[n] = '\0';
    return TOSKAVEL_IO;
}

}  // namespace

const char* toskavel_setup_last_status_text(toskavel_status status) {
    // The status that save_last and load_last return for a link.
    if (status == TOSKAVEL_UNSUPPORTED) return "the file is a symbolic link (the last setup is kept in a plain file)";
    return toskavel_strerror(status);
}

// XDG_STATE_HOME is used only when it is an absolute path. Otherwise .local and .local/state are
// made under HOME. Those folders only have to exist, while toskavel must belong to this user. A
// HOME of /h gives /h/.local/state/toskavel/last_setup.seats. On a folder failure, buf names that
// folder.
toskavel_status toskavel_setup_last_path(char* buf, size_t cap, int* error_out) {
    if (error_out) *error_out = 0;
    if (!buf || cap == 0) return TOSKAVEL_INVALID;
    buf[0] = '\0';
    std::string base;
    const char* state = std::getenv("XDG_STATE_HOME");
    std::vector<std::string> folders;
    if (state && state[0] == '/') {
        base = state;
        folders.push_back(base);
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return TOSKAVEL_NOT_FOUND;
        base = std::string(home) + "/.local";
        folders.push_back(base);
        base += "/state";
        folders.push_back(base);
    }
    for (const std::string& folder : folders)
        if (const int e = ensure_dir(folder, false)) return folder_failed(folder, e, buf, cap, error_out);
    std::string dir = base + "/toskavel";
    if (const int e = ensure_dir(dir, true)) return folder_failed(dir, e, buf, cap, error_out);
    std::string path = dir + "/last_setup.seats";
    // Needs room for the NUL; on overrun, buf stays empty.
    if (path.size() >= cap) return TOSKAVEL_OVERRUN;
    std::memcpy(buf, path.c_str(), path.size() + 1);
    return TOSKAVEL_OK;
}

namespace {

// "'PATH': reason" into why.
void say_why(char* why, size_t cap, const char* path, const char* reason) {
    if (why && cap > 0) std::snprintf(why, cap, "'%s': %s", toskavel_text::escaped(path).c_str(), reason);
}

}  // namespace

// A missing base gets its own message. Folder failures report the errno text when there is one,
// and save failures go through the file-write error text or the status text.
toskavel_status toskavel_setup_keep_last(const toskavel_setup* setup, char* why, size_t why_cap) {
    if (why && why_cap > 0) why[0] = '\0';
    char path[1024];
    int e = 0;
    toskavel_status st = toskavel_setup_last_path(path, sizeof path, &e);
    if (st == TOSKAVEL_NOT_FOUND) {
        if (why && why_cap > 0) std::snprintf(why, why_cap, "neither XDG_STATE_HOME nor HOME names a folder");
        return st;
    }
    if (st != TOSKAVEL_OK) {
        say_why(why, why_cap, path, e ? std::strerror(e) : toskavel_strerror(st));
        return st;
    }
    st = toskavel_setup_save_last(setup, path, &e);
    if (st != TOSKAVEL_OK)
        say_why(why, why_cap, path, e ? toskavel_file_write_error_text(e) : toskavel_setup_last_status_text(st));
    return st;
}

// Silent when no base is known or no file has been kept yet. Otherwise the reason is the read
// fault text, then a rejected file that is not a link, then the status text.
toskavel_status toskavel_setup_recall_last(toskavel_setup* setup, char* why, size_t why_cap) {
    if (why && why_cap > 0) why[0] = '\0';
    char path[1024];
    int e = 0;
    toskavel_status st = toskavel_setup_last_path(path, sizeof path, &e);
    if (st == TOSKAVEL_NOT_FOUND) return st;
    if (st != TOSKAVEL_OK) {
        say_why(why, why_cap, path, e ? std::strerror(e) : toskavel_strerror(st));
        return st;
    }
    toskavel_read_result read{};
    st = toskavel_setup_load_last(setup, path, &read);
    // No line-up was kept yet: nothing to say.
    if (st == TOSKAVEL_OK || (read.fault == TOSKAVEL_READ_OPEN && read.error_number == ENOENT)) return st;
    char reason[160];
    if (read.fault != TOSKAVEL_READ_OK)
        toskavel_read_result_text(&read, reason, sizeof reason);
    else if (st == TOSKAVEL_INVALID && !is_link(path))
        std::snprintf(reason, sizeof reason, "not a line-up this program wrote");
    else
        std::snprintf(reason, sizeof reason, "%s", toskavel_setup_last_status_text(st));
    say_why(why, why_cap, path, reason);
    return st;
}
