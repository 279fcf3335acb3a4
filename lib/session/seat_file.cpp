/*
 * Converts a seats record to and from two stored forms: a line-based key=value text, built by
 * toskavel_seats_serialize and parsed by toskavel_seats_deserialize with a file wrapper around
 * each, and a fixed binary section of one header plus one record per side, written by
 * toskavel_seats_save and read by toskavel_seats_load. Both readers build a local toskavel_seats,
 * check it, and copy it over the caller's record only at the end, so a refused input leaves that
 * record unchanged. The text keeps setup only: seat types, names, player numbers and controller
 * identity. The binary section keeps turn state, phase and capitals but no guid or serial, so
 * loaded humans come back on the KMT device. toskavel_seats_save writes nothing unless the buffer
 * holds toskavel_seats_save_size bytes.
 */
#include "lib/session/seat_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "lib/core/bytes.h"
#include "lib/core/file_read.h"
#include "lib/core/file_write.h"
#include "lib/session/seats_internal.h"

namespace {

// Appends one formatted line; false when it would not fit with the NUL.
struct Writer {
    // Caller-owned buffer and its full size; len counts the bytes kept so far, and every
    // successful line leaves it below cap, so the next call always has room for at least the NUL.
    char* buf;
    size_t cap;
    size_t len = 0;

    // vsnprintf writes at buf+len into the space left and returns the length it wanted, so a
    // return at least as large as that space means the line was cut; the call then fails instead
    // of keeping a partial line.
    bool line(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        va_list ap;
        va_start(ap, fmt);
        int n = std::vsnprintf(buf + len, cap - len, fmt, ap);
        va_end(ap);
        // Example: cap 10 and len 8 leave 2 bytes, one character plus the NUL, so a 3-byte line
        // gives n=3 >= 2; buf[8] is reset to NUL so the buffer still ends after the last whole
        // line.
        if (n < 0 || static_cast<size_t>(n) >= cap - len) {
            buf[len] = '\0';
            return false;
        }
        len += static_cast<size_t>(n);
        return true;
    }
};

// Any type value other than human or ai is written as "unused", which apply_seat_key reads back as
// TOSKAVEL_SEAT_UNUSED.
const char* type_word(uint32_t type) {
    switch (type) {
    case TOSKAVEL_SEAT_HUMAN: return "human";
    case TOSKAVEL_SEAT_AI: return "ai";
    default: return "unused";
    }
}

// Leading-number conversion with range checks: optional sign and digits,
// saturating at the int32 range; text without a number gives 0.
int32_t leading_int(std::string_view v) {
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
    bool neg = false;
    // Only one sign is taken: "--5" stops at the second '-' and gives 0.
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) neg = v[i++] == '-';
    int64_t n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        n = n * 10 + (v[i] - '0');
        // Pinning n at INT32_MAX+1 keeps it from overflowing for any number of digits and still
        // lets "-2147483648" negate to exactly INT32_MIN, while "2147483648" and longer positive
        // values clamp to INT32_MAX below.
        if (n > INT32_MAX) n = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (neg) n = -n;
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(n);
}

// Applies one "s<N>.<key>" suffix to a seat. Unknown keys are ignored and succeed; only an unknown
// type word refuses the text. Lines apply in file order, so a later type=human puts the seat back
// on KMT even after dev=controller.
toskavel_status apply_seat_key(toskavel_seat& seat, std::string_view key, std::string_view v) {
    if (key == "type") {
        if (v == "human") {
            seat.type = TOSKAVEL_SEAT_HUMAN;
            seat.device = TOSKAVEL_DEVICE_KMT;
            seat.pad = TOSKAVEL_PAD_KMT;
            seat.conn = TOSKAVEL_CONN_OK;
        } else if (v == "ai") {
            // An AI or unused type leaves the device fields as they were; deserialize clears every
            // non-human seat after the last line anyway.
            seat.type = TOSKAVEL_SEAT_AI;
        } else if (v == "unused") {
            seat.type = TOSKAVEL_SEAT_UNUSED;
        } else {
            return TOSKAVEL_INVALID;
        }
    } else if (key == "name") {
        toskavel_seats_internal::copy_seat_text(seat.side_name, sizeof seat.side_name, v);
    } else if (key == "pname") {
        toskavel_seats_internal::copy_seat_text(seat.player_name, sizeof seat.player_name, v);
    } else if (key == "guid") {
        toskavel_seats_internal::copy_seat_text(seat.guid, sizeof seat.guid, v);
    } else if (key == "serial") {
        toskavel_seats_internal::copy_seat_text(seat.serial, sizeof seat.serial, v);
    } else if (key == "layout") {
        toskavel_seats_internal::copy_seat_text(seat.layout, sizeof seat.layout, v);
    } else if (key == "colour") {
        seat.colour = leading_int(v);
    } else if (key == "unused") {
        seat.unused_allowed = leading_int(v) != 0;
    } else if (key == "ai") {
        int32_t level = leading_int(v);
        // Levels outside 1..3, including text with no number, fall back to 1 instead of refusing
        // the file.
        seat.ai_level = (level >= 1 && level <= 3) ? static_cast<uint32_t>(level) : 1u;
    } else if (key == "player") {
        // Negative numbers become an impossible player number, refused below.
        int32_t p = leading_int(v);
        seat.player = p < 0 ? 1000u : static_cast<uint32_t>(p);
    } else if (key == "dev") {
        // Only the exact word "controller" picks a pad, and the seat starts with no pad, waiting
        // for one whose guid and serial match; any other value means KMT.
        if (v == "controller") {
            seat.device = TOSKAVEL_DEVICE_PAD;
            seat.pad = TOSKAVEL_PAD_NONE;
            seat.conn = TOSKAVEL_CONN_WAITING;
        } else {
            seat.device = TOSKAVEL_DEVICE_KMT;
            seat.pad = TOSKAVEL_PAD_KMT;
            seat.conn = TOSKAVEL_CONN_OK;
        }
    }
    return TOSKAVEL_OK;
}

// A stored text: no control bytes before the NUL, only NULs after it, and
// a NUL somewhere in the field so it always ends inside.
bool canonical_text(const uint8_t* f, size_t width) {
    size_t i = 0;
    while (i < width && f[i] != 0) {
        if (f[i] < 32 || f[i] == 127) return false;
        ++i;
    }
    if (i == width) return false;
    for (; i < width; ++i)
        if (f[i] != 0) return false;
    return true;
}

// Goes through toskavel_seats_copy_text into a 32-byte scratch, so at most 31 bytes land and
// control bytes become '_'. No NUL is copied: toskavel_seats_save zeroes the record first, so the
// rest of the 32-byte field stays NUL, as canonical_text demands on load.
void write_text(uint8_t* dst, const char* src) {
    char tmp[32];
    toskavel_seats_copy_text(tmp, sizeof tmp, src);
    std::memcpy(dst, tmp, std::strlen(tmp));
}

// Side stored as the running AI in header byte 16: -1 outside AI_TURN; otherwise pending_ai when
// it names a live AI, else the first live AI side, else -1.
int8_t running_side(const toskavel_seats* s) {
    if (s->phase != TOSKAVEL_PHASE_AI_TURN) return -1;
    auto live_ai = [&](int32_t i) { return s->seats[i].type == TOSKAVEL_SEAT_AI && !s->seats[i].out; };
    if (s->pending_ai >= 0 && s->pending_ai < s->side_count && live_ai(s->pending_ai))
        return static_cast<int8_t>(s->pending_ai);
    for (int32_t i = 0; i < s->side_count; ++i)
        if (live_ai(i)) return static_cast<int8_t>(i);
    return -1;
}

}  // namespace

toskavel_status toskavel_seats_serialize(const toskavel_seats* seats, char* buf, size_t cap, size_t* len) {
    if (len) *len = 0;
    // len is zeroed before any check and buf holds an empty string after every refusal, so a
    // caller never sees a partial text.
    if (!buf || cap == 0) return TOSKAVEL_OVERRUN;
    buf[0] = '\0';
    if (!seats) return TOSKAVEL_INVALID;
    Writer w{buf, cap};
    // The && chain stops at the first line that does not fit, and a false ok then skips every
    // seat.
    bool ok = w.line("# toskavel last-setup\n") && w.line("version=1\n") && w.line("sides=%d\n", seats->side_count) &&
              w.line("inactive_mode=%s\n", seats->inactive_mode == 1 ? "readonly" : "ignore");
    // Seat lines use side_count clamped to 0..TOSKAVEL_SEATS_MAX so a damaged count cannot read
    // past the seats array.
    int32_t n = seats->side_count < 0                    ? 0
                : seats->side_count > TOSKAVEL_SEATS_MAX ? TOSKAVEL_SEATS_MAX
                                                         : seats->side_count;
    for (int32_t i = 0; ok && i < n; ++i) {
        const toskavel_seat& s = seats->seats[i];
        ok = w.line("s%d.type=%s\n", i, type_word(s.type)) && w.line("s%d.name=%s\n", i, s.side_name) &&
             w.line("s%d.colour=%d\n", i, s.colour) && w.line("s%d.unused=%u\n", i, s.unused_allowed);
        // AI seats add their level and humans their player number, name and device identity;
        // unused seats write only type, name, colour and unused.
        if (ok && s.type == TOSKAVEL_SEAT_AI) ok = w.line("s%d.ai=%u\n", i, s.ai_level);
        if (ok && s.type == TOSKAVEL_SEAT_HUMAN) {
            ok = w.line("s%d.player=%u\n", i, s.player) && w.line("s%d.pname=%s\n", i, s.player_name) &&
                 w.line("s%d.dev=%s\n", i, s.device == TOSKAVEL_DEVICE_PAD ? "controller" : "kmt") &&
                 w.line("s%d.guid=%s\n", i, s.guid) && w.line("s%d.serial=%s\n", i, s.serial) &&
                 w.line("s%d.layout=%s\n", i, s.layout);
        }
    }
    // Any overflow empties the whole buffer and reports OVERRUN rather than returning the lines
    // that fit.
    if (!ok) {
        buf[0] = '\0';
        return TOSKAVEL_OVERRUN;
    }
    if (len) *len = w.len;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_seats_deserialize(const char* text, size_t len, toskavel_seats* seats) {
    if (!text || !seats) return TOSKAVEL_INVALID;
    // The input need not end in a NUL, so it is copied into len+1 bytes with one added.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[len + 1]);
    if (!copy) return TOSKAVEL_NO_MEMORY;
    std::memcpy(copy.get(), text, len);
    copy[len] = '\0';
    // A NUL inside the text ends it, as it would for any C reader of the file.
    std::string_view all(copy.get(), std::strlen(copy.get()));

    toskavel_seats tmp;
    // tmp starts with a single side so that seat keys arriving before sides= can be refused;
    // *seats is not touched until every check has passed.
    toskavel_seats_init(&tmp, 1);
    int32_t version = 0;
    bool sides_seen = false;
    size_t pos = 0;
    while (pos < all.size()) {
        size_t nl = all.find('\n', pos);
        std::string_view line = all.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? all.size() : nl + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        // After leading blanks are skipped, blank lines, lines holding only a CR, and # comments
        // are ignored.
        if (line.empty() || line.front() == '\r' || line.front() == '#') continue;
        size_t eq = line.find('=');
        // Any other line without '=' refuses the whole text.
        if (eq == std::string_view::npos) return TOSKAVEL_INVALID;
        std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.remove_suffix(1);

        if (key == "version") {
            // version may appear anywhere and the last one wins; it must be 1 once the text ends.
            version = leading_int(value);
        } else if (key == "sides") {
            int32_t n = leading_int(value);
            if (n < 1 || n > 8) return TOSKAVEL_INVALID;
            // A repeated sides= line re-initialises tmp and drops every seat key read before it.
            toskavel_seats_init(&tmp, n);
            sides_seen = true;
        } else if (key == "inactive_mode") {
            // Any value other than "readonly" gives mode 0, ignore.
            tmp.inactive_mode = value == "readonly" ? 1 : 0;
        } else if (key.size() >= 2 && key[0] == 's' && key[1] >= '0' && key[1] <= '9') {
            size_t i = 1;
            uint32_t seat = 0;
            bool too_big = false;
            for (; i < key.size() && key[i] >= '0' && key[i] <= '9'; ++i) {
                // Accumulation stops once seat passes 1000, so a long run of digits cannot wrap
                // the uint32; such keys, and keys with no '.' after the digits, are skipped.
                if (seat > 1000) {
                    too_big = true;
                    break;
                }
                seat = seat * 10 + static_cast<uint32_t>(key[i] - '0');
            }
            if (too_big || i >= key.size() || key[i] != '.') continue;
            // A seat key before sides= or for a side at or past side_count refuses the text.
            if (!sides_seen || seat >= static_cast<uint32_t>(tmp.side_count)) return TOSKAVEL_INVALID;
            if (apply_seat_key(tmp.seats[seat], key.substr(i + 1), value) != TOSKAVEL_OK) return TOSKAVEL_INVALID;
        }
    }
    if (version != 1 || !sides_seen) return TOSKAVEL_INVALID;

    bool taken[9] = {};
    int32_t humans = 0;
    for (int32_t i = 0; i < tmp.side_count; ++i) {
        toskavel_seat& seat = tmp.seats[i];
        if (seat.type != TOSKAVEL_SEAT_HUMAN) {
            // Non-human seats drop any player, player name, layout or device keys they were given.
            toskavel_seats_internal::clear_seat_fields(seat);
            continue;
        }
        // Each human needs a distinct player number from 1 to 8; taken is indexed by that number.
        if (seat.player < 1 || seat.player > 8 || taken[seat.player]) return TOSKAVEL_INVALID;
        taken[seat.player] = true;
        // A player number above 6 switches hotseat on, matching player_limit in seats.cpp, which
        // allows 7 and 8 only with hotseat.
        if (seat.player > 6 || ++humans == 7) tmp.hotseat = 1;
    }
    std::memcpy(seats, &tmp, sizeof tmp);
    return TOSKAVEL_OK;
}

toskavel_status toskavel_seats_save_file(const toskavel_seats* seats, const char* path, int* error_out) {
    if (error_out) *error_out = 0;
    if (!seats || !path) return TOSKAVEL_INVALID;
    // The buffer is TOSKAVEL_SEATS_TEXT_MAX bytes, the same bound load_file reads back, so any
    // text saved here fits when loaded.
    std::unique_ptr<char[]> buf(new (std::nothrow) char[TOSKAVEL_SEATS_TEXT_MAX]);
    if (!buf) return TOSKAVEL_NO_MEMORY;
    size_t len = 0;
    toskavel_status st = toskavel_seats_serialize(seats, buf.get(), TOSKAVEL_SEATS_TEXT_MAX, &len);
    if (st != TOSKAVEL_OK) return st;
    // Player names and controller serials: for this user's eyes only.
    st = toskavel_file_write_atomic(path, reinterpret_cast<const uint8_t*>(buf.get()), len, error_out, 0600);
    // Writer failures other than NO_MEMORY are all reported as IO.
    return st == TOSKAVEL_OK ? TOSKAVEL_OK : st == TOSKAVEL_NO_MEMORY ? TOSKAVEL_NO_MEMORY : TOSKAVEL_IO;
}

toskavel_status toskavel_seats_load_file(const char* path, toskavel_seats* seats, toskavel_read_result* result) {
    if (result) *result = toskavel_read_result{};
    if (!path || !seats) return TOSKAVEL_INVALID;
    struct stat st {};
    // A symbolic link is refused before reading; when lstat fails, as for a missing path, the read
    // below reports the open fault.
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) return TOSKAVEL_INVALID;
    toskavel_read_result read{};
    uint8_t* raw = nullptr;
    size_t got = 0;
    // At most TEXT_MAX-1 bytes are read, the most serialize can write since it counts the NUL in
    // its capacity.
    const toskavel_status status = toskavel_read_file(path, TOSKAVEL_SEATS_TEXT_MAX - 1, &raw, &got, &read);
    // *result is filled on failure too, so callers can tell which read fault occurred.
    if (result) *result = read;
    if (status != TOSKAVEL_OK) {
        if (read.fault == TOSKAVEL_READ_OPEN) return TOSKAVEL_NOT_FOUND;
        if (read.fault == TOSKAVEL_READ_TOO_LARGE) return TOSKAVEL_OVERRUN;
        if (read.fault == TOSKAVEL_READ_NO_MEMORY) return TOSKAVEL_NO_MEMORY;
        return TOSKAVEL_IO;
    }
    const toskavel_status parsed = toskavel_seats_deserialize(reinterpret_cast<const char*>(raw), got, seats);
    std::free(raw);
    return parsed;
}

size_t toskavel_seats_save_size(const toskavel_seats* seats) {
    // Zero marks a record that cannot be stored: side_count outside 1..8 or a round that does not
    // fit the 16-bit field. Example: 3 sides give 20 + 3*112 = 356 bytes.
    if (!seats || seats->side_count < 1 || seats->side_count > 8 || seats->round < 0 || seats->round > 65535) return 0;
    return TOSKAVEL_SEATS_HEADER_SIZE + TOSKAVEL_SEATS_RECORD_SIZE * static_cast<size_t>(seats->side_count);
}

size_t toskavel_seats_save(const toskavel_seats* seats, uint8_t* buf, size_t cap) {
    size_t size = toskavel_seats_save_size(seats);
    if (size == 0 || !buf || cap < size) return 0;
    // Zeroing first leaves header bytes 17..19, byte 4 of each record and the tail of each text
    // field at zero; load refuses the section if any of them is not.
    std::memset(buf, 0, size);
    std::memcpy(buf, "TKST", 4);
    buf[4] = 1;
    buf[5] = static_cast<uint8_t>(seats->side_count);
    buf[6] = seats->inactive_mode == 1 ? 1 : 0;
    buf[7] = seats->hotseat ? 1 : 0;
    // active is stored as a signed byte, so -1 becomes 0xFF and load turns it back through int8_t.
    buf[8] = static_cast<uint8_t>(static_cast<int8_t>(seats->active));
    buf[9] = static_cast<uint8_t>(seats->phase);
    // round fits in 16 bits because save_size refused values above 65535.
    toskavel_bytes::put_le16(buf + 10, static_cast<uint32_t>(seats->round));
    toskavel_bytes::put_le16(buf + 12, seats->camera_x);
    toskavel_bytes::put_le16(buf + 14, seats->camera_y);
    buf[16] = static_cast<uint8_t>(running_side(seats));
    for (int32_t i = 0; i < seats->side_count; ++i) {
        const toskavel_seat& s = seats->seats[i];
        uint8_t* r = buf + TOSKAVEL_SEATS_HEADER_SIZE + TOSKAVEL_SEATS_RECORD_SIZE * static_cast<size_t>(i);
        r[0] = static_cast<uint8_t>(s.type);
        r[1] = static_cast<uint8_t>(s.ai_level);
        r[2] = static_cast<uint8_t>(s.unused_allowed);
        r[3] = static_cast<uint8_t>(s.out);
        r[5] = static_cast<uint8_t>(s.has_capital);
        // A player number above 0xffff is stored as 0.
        toskavel_bytes::put_le16(r + 6, s.player > 0xffff ? 0 : s.player);
        toskavel_bytes::put_le32(r + 8, static_cast<uint32_t>(s.colour));
        toskavel_bytes::put_le16(r + 12, s.capital_x);
        toskavel_bytes::put_le16(r + 14, s.capital_y);
        // Three 32-byte text fields at offsets 16, 48 and 80; guid and serial are not stored.
        write_text(r + 16, s.side_name);
        write_text(r + 48, s.player_name);
        write_text(r + 80, s.layout);
    }
    return size;
}

toskavel_status toskavel_seats_load(const uint8_t* data, size_t len, toskavel_seats* seats) {
    if (!data || !seats) return TOSKAVEL_INVALID;
    // Checks run in byte order so each failure gets its own status: too short is TRUNCATED, wrong
    // magic INVALID, version 0 INVALID, any other version but 1 UNSUPPORTED.
    if (len < 4) return TOSKAVEL_TRUNCATED;
    if (std::memcmp(data, "TKST", 4) != 0) return TOSKAVEL_INVALID;
    if (len == 4) return TOSKAVEL_TRUNCATED;
    if (data[4] == 0) return TOSKAVEL_INVALID;
    if (data[4] != 1) return TOSKAVEL_UNSUPPORTED;
    if (len < TOSKAVEL_SEATS_HEADER_SIZE) return TOSKAVEL_TRUNCATED;
    const int32_t n = data[5];
    if (n < 1 || n > 8) return TOSKAVEL_INVALID;
    const size_t want = TOSKAVEL_SEATS_HEADER_SIZE + TOSKAVEL_SEATS_RECORD_SIZE * static_cast<size_t>(n);
    if (len < want) return TOSKAVEL_TRUNCATED;
    // The length must match the side count exactly; extra bytes are refused, not ignored.
    if (len > want) return TOSKAVEL_INVALID;
    // Header bytes 17..19 must be zero, as save writes them.
    if (data[17] || data[18] || data[19]) return TOSKAVEL_INVALID;
    if (data[6] > 1 || data[7] > 1) return TOSKAVEL_INVALID;
    // Read as signed bytes so 0xFF gives -1, meaning none; each must be -1 or a side below n.
    const int32_t active = static_cast<int8_t>(data[8]);
    const int32_t running = static_cast<int8_t>(data[16]);
    if (active < -1 || active >= n || running < -1 || running >= n) return TOSKAVEL_INVALID;
    // Phase values above 5 are refused here; invariants_ok below checks the rest of the phase
    // rules.
    if (data[9] > 5) return TOSKAVEL_INVALID;

    toskavel_seats tmp;
    toskavel_seats_init(&tmp, n);
    tmp.round = static_cast<int32_t>(toskavel_bytes::le16(data + 10));
    tmp.camera_x = static_cast<uint16_t>(toskavel_bytes::le16(data + 12));
    tmp.camera_y = static_cast<uint16_t>(toskavel_bytes::le16(data + 14));
    tmp.inactive_mode = data[6];
    tmp.hotseat = data[7];
    tmp.active = active;
    tmp.phase = data[9];
    // The derived flags are set from the phase as set_phase_flags sets them, since invariants_ok
    // compares them with it.
    tmp.banner_up = tmp.sprites_hidden = tmp.stack_palette_hidden = tmp.phase == TOSKAVEL_PHASE_BANNER;
    tmp.modals_up = tmp.phase == TOSKAVEL_PHASE_MODALS;
    tmp.defeated = tmp.phase == TOSKAVEL_PHASE_GAME_OVER;

    // Humans may use players 7 and 8 only when the stored hotseat byte is 1.
    const uint32_t limit = tmp.hotseat ? 8 : 6;
    bool taken[9] = {};
    uint32_t humans = 0;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* r = data + TOSKAVEL_SEATS_HEADER_SIZE + TOSKAVEL_SEATS_RECORD_SIZE * static_cast<size_t>(i);
        // Every record byte with a fixed range is checked: type up to 2, AI level 1..3 for every
        // type, 0/1 flags, and byte 4 zero.
        if (r[0] > 2 || r[1] < 1 || r[1] > 3 || r[2] > 1 || r[3] > 1 || r[5] > 1 || r[4] != 0) return TOSKAVEL_INVALID;
        if (!canonical_text(r + 16, 32) || !canonical_text(r + 48, 32) || !canonical_text(r + 80, 32))
            return TOSKAVEL_INVALID;
        toskavel_seat& seat = tmp.seats[i];
        // The seat is cleared before filling so device, pad and conn start from the non-human
        // values.
        toskavel_seats_internal::clear_seat_fields(seat);
        seat.colour = static_cast<int32_t>(toskavel_bytes::le32(r + 8));
        seat.unused_allowed = r[2];
        seat.type = r[0];
        seat.ai_level = r[1];
        seat.out = r[3];
        seat.has_capital = r[5];
        seat.capital_x = static_cast<uint16_t>(toskavel_bytes::le16(r + 12));
        seat.capital_y = static_cast<uint16_t>(toskavel_bytes::le16(r + 14));
        std::memcpy(seat.side_name, r + 16, 32);
        std::memcpy(seat.player_name, r + 48, 32);
        std::memcpy(seat.layout, r + 80, 32);
        const uint32_t player = toskavel_bytes::le16(r + 6);
        if (seat.type == TOSKAVEL_SEAT_HUMAN) {
            // Player numbers must be 1..limit and distinct, and the humans counter refuses more
            // humans than the limit.
            if (player < 1 || player > limit || taken[player] || ++humans > limit) return TOSKAVEL_INVALID;
            taken[player] = true;
            seat.player = player;
            // Humans come back on KMT since no controller identity is stored; an eliminated human
            // gets no pad.
            seat.device = TOSKAVEL_DEVICE_KMT;
            seat.pad = seat.out ? TOSKAVEL_PAD_NONE : TOSKAVEL_PAD_KMT;
        } else {
            // Non-human records must carry no player number, player name or layout, and an unused
            // seat cannot be out.
            if (player != 0 || seat.player_name[0] || seat.layout[0]) return TOSKAVEL_INVALID;
            if (seat.type == TOSKAVEL_SEAT_UNUSED && seat.out) return TOSKAVEL_INVALID;
        }
    }
    // The stored running side becomes pending_ai; invariants_ok then refuses it unless it is a
    // live AI in AI_TURN, or -1 in any other phase.
    tmp.pending_ai = running;
    if (!toskavel_seats_invariants_ok(&tmp)) return TOSKAVEL_INVALID;
    std::memcpy(seats, &tmp, sizeof tmp);
    return TOSKAVEL_OK;
}
