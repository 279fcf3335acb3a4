/*
 * Keeps the diplomatic state among up to TOSKAVEL_DIPLO_SIDES sides in fixed 8 x 8 tables: a
 * symmetric relation table, one-way alliance and peace offers, saturating counters of treachery,
 * bribe gold and razing, a packed permanent-bias word per ordered pair, and the computed ire.
 * toskavel_diplo_update_pair sums weighted terms over these tables and an optional snapshot into
 * the ire of one ordered pair, clamped to 0..TOSKAVEL_DIPLO_IRE_MAX. Code-patch switches 0 and 1
 * change whose grievances count and whether bribes wear down the bias. Save and load use a
 * little-endian section with a seven-byte header and eight n x n tables, and save refuses any
 * state that load would reject.
 */
#include "lib/mechanics/diplomacy.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "lib/core/bytes.h"

namespace {

using toskavel_bytes::LeReader;
using toskavel_bytes::LeWriter;

// Thresholds for toskavel_diplo_band: the band is the number of thresholds the ire reaches, so ire
// 25 gives band 4, ire 4 gives 0 and ire 90 or more gives 8.
constexpr int32_t kIreBands[8] = {5, 10, 15, 20, 30, 40, 60, 90};
// The steps byte holds at most 127 steps in either of its two forms.
constexpr int64_t kMaxBiasSteps = 127;
constexpr int64_t kGoldPerBiasStep = 1000;
// Magic (4 bytes), then version, side count and direction at one byte each.
constexpr uint64_t kHeaderSize = 7;

// Checks both the state's side count and the array bound, so a sides value above the bound cannot
// index past the tables; a null state fails.
bool side_ok(const toskavel_diplo* d, int32_t a) { return d && a >= 0 && a < d->sides && a < TOSKAVEL_DIPLO_SIDES; }

bool pair_ok(const toskavel_diplo* d, int32_t a, int32_t b) { return side_ok(d, a) && side_ok(d, b) && a != b; }

int32_t term_clamp(int64_t v) {
    return static_cast<int32_t>(std::clamp(v, -TOSKAVEL_DIPLO_TERM_LIMIT, TOSKAVEL_DIPLO_TERM_LIMIT));
}

// n * k held to the term limit without overflowing (k is small and positive).
int32_t count_term(int64_t n, int64_t k) {
    // Capping n at one past the limit keeps the product far inside int64 while still clamping to
    // the limit, since k is at least 1.
    if (n < 1) return 0;
    return term_clamp(std::min(n, TOSKAVEL_DIPLO_TERM_LIMIT + 1) * k);
}

// Writes both directions to keep the relation table symmetric, as the loader requires, and drops
// pending offers both ways; an invalid pair or a == b changes nothing.
void set_relation(toskavel_diplo* d, int32_t a, int32_t b, uint8_t relation) {
    if (!pair_ok(d, a, b)) return;
    d->relation[a][b] = relation;
    d->relation[b][a] = relation;
    d->alliance_offer[a][b] = 0;
    d->alliance_offer[b][a] = 0;
    d->peace_offer[a][b] = 0;
    d->peace_offer[b][a] = 0;
}

// The steps sit in bits 8..15 as a signed byte, complemented when negative: byte -1 means 0 steps
// and byte -128 means 127.
int32_t steps_of_word(uint32_t word) {
    const int32_t s = static_cast<int8_t>(static_cast<uint8_t>(word >> 8));
    return s >= 0 ? s : -s - 1;
}

// Bias goes in the low byte and steps in the next, complemented for a negative bias, so the word's
// sign follows the bias. Example: bias -3 with 2 steps gives steps byte 0xFD, 16 bits 0xFDFD and
// the word 0xFFFFFDFD, which steps_of_word reads back as 2.
uint32_t bias_word(int32_t bias, int32_t steps) {
    const uint8_t bias_byte = static_cast<uint8_t>(bias);
    const uint8_t steps_byte = static_cast<uint8_t>(bias < 0 ? ~steps : steps);
    const uint16_t low = static_cast<uint16_t>(steps_byte << 8 | bias_byte);
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(low)));
}

// Every full 1000 gold that b has paid a takes one step off a's permanent
// bias toward b, once. Steps and bias saturate: more gold never gives back
// bias, and a strongly negative bias never turns positive.
void take_bribe_steps(toskavel_diplo* d, int32_t a, int32_t b) {
    // Reads what b paid a, the reverse of the a, b index order.
    const int64_t paid = std::max<int64_t>(d->bribes[b][a], 0);
    const int64_t steps = std::min(paid / kGoldPerBiasStep, kMaxBiasSteps);
    const int64_t previous = steps_of_word(d->bias[a][b]);
    const int64_t bias = static_cast<int8_t>(static_cast<uint8_t>(d->bias[a][b]));
    // Only the growth in steps since the last call is taken off, so repeated updates do not lower
    // the bias twice: 3500 gold gives 3 steps, and with 1 step already recorded the bias drops by
    // 2.
    const int64_t lowered = std::clamp<int64_t>(bias - (steps - previous), -128, 127);
    d->bias[a][b] = bias_word(static_cast<int32_t>(lowered), static_cast<int32_t>(steps));
}

bool snapshot_covers(const toskavel_diplo_snapshot* s, int32_t a, int32_t b) {
    // Null snapshots are not covered; a and b are already non-negative because callers pass them
    // through pair_ok first.
    return s && a < s->sides && b < s->sides && a < 8 && b < 8;
}

// The conditions the section reader puts on a state's used tables.
bool tables_loadable(const toskavel_diplo& d) {
    if (d.direction != 0 && d.direction != 1) return false;
    const int32_t n = d.sides;
    for (int32_t a = 0; a < n; ++a) {
        for (int32_t b = 0; b < n; ++b) {
            if (d.relation[a][b] > TOSKAVEL_DIPLO_ALLIED || d.relation[a][b] != d.relation[b][a]) return false;
            if (d.alliance_offer[a][b] > 1 || d.peace_offer[a][b] > 1) return false;
            if (d.treachery[a][b] < 0 || d.bribes[a][b] < 0 || d.razing[a][b] < 0) return false;
            if (d.ire[a][b] < 0 || d.ire[a][b] > TOSKAVEL_DIPLO_IRE_MAX) return false;
        }
    }
    return true;
}

// Reads an n x n table of bytes, each at most max.
toskavel_status read_byte_table(LeReader& r, int32_t n, uint8_t t[8][8], uint8_t max) {
    for (int32_t a = 0; a < n; ++a) {
        for (int32_t b = 0; b < n; ++b) {
            t[a][b] = static_cast<uint8_t>(r.u8());
            // Truncation is tested before the range, so a short buffer reports TRUNCATED rather
            // than INVALID.
            if (r.truncated()) return TOSKAVEL_TRUNCATED;
            if (t[a][b] > max) return TOSKAVEL_INVALID;
        }
    }
    return TOSKAVEL_OK;
}

// Reads an n x n table of u32 counters that must not be negative as i32.
toskavel_status read_count_table(LeReader& r, int32_t n, int32_t t[8][8]) {
    for (int32_t a = 0; a < n; ++a) {
        for (int32_t b = 0; b < n; ++b) {
            const uint32_t v = r.u32();
            if (r.truncated()) return TOSKAVEL_TRUNCATED;
            // Values above INT32_MAX are rejected because they would turn negative once stored.
            if (v > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return TOSKAVEL_INVALID;
            t[a][b] = static_cast<int32_t>(v);
        }
    }
    return TOSKAVEL_OK;
}

}  // namespace

void toskavel_diplo_init(toskavel_diplo* d, int32_t sides) {
    if (!d) return;
    // Every table starts zeroed, so all pairs begin with relation value 0, no offers, no counters
    // and ire 0; an out-of-range side count is clamped rather than refused.
    std::memset(d, 0, sizeof *d);
    d->sides = std::clamp(sides, 1, TOSKAVEL_DIPLO_SIDES);
    d->direction = 0;
}

void toskavel_diplo_set_direction(toskavel_diplo* d, int32_t direction) {
    if (d && (direction == 0 || direction == 1)) d->direction = direction;
}

int32_t toskavel_diplo_relation_of(const toskavel_diplo* d, int32_t a, int32_t b) {
    // Uses side_ok, not pair_ok, so a == b is accepted and reads the diagonal cell; out-of-range
    // sides read as 0.
    return side_ok(d, a) && side_ok(d, b) ? d->relation[a][b] : 0;
}

int toskavel_diplo_offer_pending(const toskavel_diplo* d, int32_t a, int32_t b) {
    return side_ok(d, a) && side_ok(d, b) && d->alliance_offer[a][b] != 0 ? 1 : 0;
}

int toskavel_diplo_peace_offer_pending(const toskavel_diplo* d, int32_t a, int32_t b) {
    return side_ok(d, a) && side_ok(d, b) && d->peace_offer[a][b] != 0 ? 1 : 0;
}

void toskavel_diplo_declare_war(toskavel_diplo* d, int32_t a, int32_t b) { set_relation(d, a, b, TOSKAVEL_DIPLO_WAR); }

void toskavel_diplo_make_peace(toskavel_diplo* d, int32_t a, int32_t b) { set_relation(d, a, b, TOSKAVEL_DIPLO_PEACE); }

void toskavel_diplo_ally(toskavel_diplo* d, int32_t a, int32_t b) { set_relation(d, a, b, TOSKAVEL_DIPLO_ALLIED); }

void toskavel_diplo_accept_peace(toskavel_diplo* d, int32_t a, int32_t b) { toskavel_diplo_make_peace(d, a, b); }

void toskavel_diplo_offer_alliance(toskavel_diplo* d, int32_t a, int32_t b) {
    // One-way only; any later relation change clears it again.
    if (pair_ok(d, a, b)) d->alliance_offer[a][b] = 1;
}

void toskavel_diplo_offer_peace(toskavel_diplo* d, int32_t a, int32_t b) {
    if (pair_ok(d, a, b)) d->peace_offer[a][b] = 1;
}

void toskavel_diplo_record_treachery(toskavel_diplo* d, int32_t a, int32_t b) {
    if (!pair_ok(d, a, b)) return;
    // Saturates at INT32_MAX instead of wrapping.
    if (d->treachery[a][b] < std::numeric_limits<int32_t>::max()) ++d->treachery[a][b];
}

void toskavel_diplo_record_bribe(toskavel_diplo* d, int32_t payer, int32_t receiver, int64_t gold) {
    if (!pair_ok(d, payer, receiver) || gold <= 0) return;
    int64_t& paid = d->bribes[payer][receiver];
    // A negative stored total counts as 0. The sum saturates: INT64_MAX - 10 already paid plus 20
    // gives INT64_MAX.
    const int64_t room = std::numeric_limits<int64_t>::max() - std::max<int64_t>(paid, 0);
    paid = gold > room ? std::numeric_limits<int64_t>::max() : std::max<int64_t>(paid, 0) + gold;
}

void toskavel_diplo_record_razing(toskavel_diplo* d, int32_t a, int32_t b, int32_t count) {
    if (!pair_ok(d, a, b) || count < 1) return;
    // Summed in int64, so the cap at INT32_MAX cannot overflow.
    const int64_t sum = static_cast<int64_t>(d->razing[a][b]) + count;
    d->razing[a][b] = static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

void toskavel_diplo_set_bias(toskavel_diplo* d, int32_t a, int32_t b, uint32_t word) {
    // Stores the raw word without checks; bias_word shows the layout the readers below expect.
    if (pair_ok(d, a, b)) d->bias[a][b] = word;
}

int32_t toskavel_diplo_perm_bias(const toskavel_diplo* d, int32_t a, int32_t b) {
    return pair_ok(d, a, b) ? static_cast<int8_t>(static_cast<uint8_t>(d->bias[a][b])) : 0;
}

int32_t toskavel_diplo_bias_steps(const toskavel_diplo* d, int32_t a, int32_t b) {
    return pair_ok(d, a, b) ? steps_of_word(d->bias[a][b]) : 0;
}

int32_t toskavel_diplo_update_pair(toskavel_diplo* d, const toskavel_diplo_snapshot* snapshot, int32_t a, int32_t b,
                                   const toskavel_codepatch* switches) {
    if (!pair_ok(d, a, b)) return 0;
    // Whose grievances count: b's against a, unless the legacy orientation
    // (fix 0 off and direction 0) takes a's against b.
    const bool standard = toskavel_codepatch_enabled(switches, 0) || d->direction == 1;
    const int32_t r = standard ? b : a;
    const int32_t c = standard ? a : b;
    // With switch 1, bribe steps are applied before the bias is read below, so this call's ire
    // already reflects them.
    if (toskavel_codepatch_enabled(switches, 1)) take_bribe_steps(d, a, b);

    const uint8_t rel = d->relation[a][b];
    int64_t sum = 0;
    sum += toskavel_diplo_term_war(rel == TOSKAVEL_DIPLO_WAR);
    sum += toskavel_diplo_term_allied(rel == TOSKAVEL_DIPLO_ALLIED);
    sum += toskavel_diplo_term_alliance_offered(d->alliance_offer[a][b]);
    // For each third side allied with b: a allied with it lowers the sum by 5, a at war with it
    // raises it by 5.
    for (int32_t i = 0; i < d->sides; ++i) {
        if (i == a || i == b || d->relation[b][i] != TOSKAVEL_DIPLO_ALLIED) continue;
        sum += toskavel_diplo_term_ally_of_target(d->relation[a][i] == TOSKAVEL_DIPLO_ALLIED,
                                                  d->relation[a][i] == TOSKAVEL_DIPLO_WAR);
    }
    sum += toskavel_diplo_term_treachery_direct(d->treachery[r][c]);
    // Adds r's treachery toward every third side, weighted by a's relation to that side.
    for (int32_t i = 0; i < d->sides; ++i) {
        if (i == a || i == b) continue;
        sum += toskavel_diplo_term_treachery_third(d->treachery[r][i], d->relation[a][i]);
    }
    // Bribes from r to c lower the sum by one per 50 gold, so 1000 gold takes off 20.
    sum -= toskavel_diplo_term_bribery(d->bribes[r][c], 50);
    sum += toskavel_diplo_term_razing(d->razing[r][c], rel == TOSKAVEL_DIPLO_ALLIED);
    // The standard path uses only the signed low byte of the a, b word; the legacy path adds the
    // whole b, a word as a signed integer, steps byte and sign extension included, limited only by
    // the term clamp.
    if (standard)
        sum += toskavel_diplo_term_bias(toskavel_diplo_perm_bias(d, a, b));
    else
        sum += toskavel_diplo_term_bias(static_cast<int32_t>(d->bias[b][a]));
    // Snapshot terms count only when a snapshot is given and covers both sides.
    if (snapshot_covers(snapshot, a, b)) {
        const toskavel_diplo_snapshot& s = *snapshot;
        sum += toskavel_diplo_term_linked_cities(s.linked_cities[a][b]);
        sum += toskavel_diplo_term_pref_dead(s.pref_dead[a][b]);
        // Differences are r minus c, and only positive ones count, because count_term gives 0
        // below 1.
        sum += toskavel_diplo_term_heroes(static_cast<int64_t>(s.heroes[r]) - s.heroes[c]);
        sum += toskavel_diplo_term_armies(static_cast<int64_t>(s.armies[r]) - s.armies[c]);
        sum += toskavel_diplo_term_city_prefers_other(s.city_prefers_other[a][b]);
        sum += toskavel_diplo_term_city_prefers_target_other_owner(s.city_prefers_target_other_owner[a][b]);
        sum += toskavel_diplo_term_city_pref_owner_is_ally(s.city_pref_owner_is_ally[a][b]);
    }
    // Clamped once on the full sum, so negative terms can offset positive ones before the floor of
    // 0 applies.
    const int32_t ire = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, TOSKAVEL_DIPLO_IRE_MAX));
    d->ire[a][b] = ire;
    return ire;
}

void toskavel_diplo_update_all(toskavel_diplo* d, const toskavel_diplo_snapshot* snapshot,
                               const toskavel_codepatch* switches) {
    if (!d) return;
    // Pairs run in row order, and pair a, b can rewrite bias[a][b], which the legacy path of pair
    // b, a reads, so the order can change results.
    for (int32_t a = 0; a < d->sides && a < TOSKAVEL_DIPLO_SIDES; ++a)
        for (int32_t b = 0; b < d->sides && b < TOSKAVEL_DIPLO_SIDES; ++b)
            if (a != b) toskavel_diplo_update_pair(d, snapshot, a, b, switches);
}

int32_t toskavel_diplo_disposition(const toskavel_diplo* d, int32_t a, int32_t b) {
    // Returns the ire stored by the last update; nothing is recomputed here.
    return pair_ok(d, a, b) ? d->ire[a][b] : 0;
}

int32_t toskavel_diplo_band(int32_t ire) {
    int32_t band = 0;
    for (int32_t t : kIreBands)
        if (ire >= t) ++band;
    return band;
}

int32_t toskavel_diplo_clamp(int32_t value) { return std::clamp(value, 0, TOSKAVEL_DIPLO_IRE_MAX); }

int32_t toskavel_diplo_term_war(int32_t flag) { return flag != 0 ? 10 : 0; }
int32_t toskavel_diplo_term_allied(int32_t flag) { return flag != 0 ? -100 : 0; }
int32_t toskavel_diplo_term_alliance_offered(int32_t flag) { return flag != 0 ? -5 : 0; }

int32_t toskavel_diplo_term_ally_of_target(int32_t allied_with_third, int32_t at_war_with_third) {
    if (allied_with_third != 0) return -5;
    return at_war_with_third != 0 ? 5 : 0;
}

int32_t toskavel_diplo_term_treachery_direct(int64_t n) { return count_term(n, 10); }

int32_t toskavel_diplo_term_treachery_third(int64_t n, int32_t relation_to_third) {
    // Weight per treachery against a third side: 10 when a is allied with it, 1 when at war, 5
    // otherwise.
    const int64_t k = relation_to_third == TOSKAVEL_DIPLO_WAR ? 1 : relation_to_third == TOSKAVEL_DIPLO_ALLIED ? 10 : 5;
    return count_term(n, k);
}

int32_t toskavel_diplo_term_bribery(int64_t gold, int64_t divisor) {
    if (gold < 1) return 0;
    // A divisor below 1 falls back to 50.
    return term_clamp(gold / (divisor < 1 ? 50 : divisor));
}

int32_t toskavel_diplo_term_razing(int64_t n, int32_t allied) { return count_term(n, allied != 0 ? 5 : 20); }
int32_t toskavel_diplo_term_heroes(int64_t n) { return count_term(n, 5); }
// Counts armies in whole blocks of 5: a lead of 12 gives 2 blocks, so 10.
int32_t toskavel_diplo_term_armies(int64_t n) { return n < 5 ? 0 : count_term(n / 5, 5); }
int32_t toskavel_diplo_term_linked_cities(int64_t n) { return count_term(n, 1); }
int32_t toskavel_diplo_term_pref_dead(int64_t n) { return count_term(n, 4); }
int32_t toskavel_diplo_term_city_prefers_other(int64_t n) { return count_term(n, 5); }
int32_t toskavel_diplo_term_city_prefers_target_other_owner(int64_t n) { return count_term(n, 5); }
int32_t toskavel_diplo_term_city_pref_owner_is_ally(int64_t n) { return count_term(n, 2); }
int32_t toskavel_diplo_term_bias(int64_t v) { return term_clamp(v); }

uint64_t toskavel_diplo_save_size(const toskavel_diplo* d) {
    // Each cell takes 27 bytes: three byte tables, four u32 tables and one u64 table, 3 + 16 + 8.
    // For 8 sides that is 7 + 1728 = 1735. An invalid state gives 0, which save treats as invalid.
    if (!d || d->sides < 1 || d->sides > TOSKAVEL_DIPLO_SIDES) return 0;
    const uint64_t n = static_cast<uint64_t>(d->sides);
    return kHeaderSize + 27 * n * n;
}

toskavel_status toskavel_diplo_save(const toskavel_diplo* d, uint8_t* buffer, uint64_t capacity, uint64_t* size_out) {
    // Zeroed first so every failure reports size 0.
    if (size_out) *size_out = 0;
    const uint64_t size = toskavel_diplo_save_size(d);
    if (size == 0 || !buffer) return TOSKAVEL_INVALID;
    // A save must load again: a state the reader would refuse is not written.
    if (!tables_loadable(*d)) return TOSKAVEL_INVALID;
    if (capacity < size) return TOSKAVEL_OVERRUN;
    const int32_t n = d->sides;
    // The writer is bounded to the exact size, so bytes past it in the buffer are left alone.
    LeWriter w(buffer, size);
    for (char ch : {'T', 'K', 'D', 'P'}) w.u8(static_cast<uint8_t>(ch));
    w.u8(TOSKAVEL_DIPLO_SAVE_VERSION);
    w.u8(static_cast<uint32_t>(n));
    w.u8(static_cast<uint32_t>(d->direction));
    // The table order must match toskavel_diplo_load; peace offers come last because only version
    // 2 and later carry them.
    for (int32_t a = 0; a < n; ++a)
        for (int32_t b = 0; b < n; ++b) w.u8(d->relation[a][b]);
    for (int32_t a = 0; a < n; ++a)
        for (int32_t b = 0; b < n; ++b) w.u8(d->alliance_offer[a][b]);
    for (int32_t a = 0; a < n; ++a)
        for (int32_t b = 0; b < n; ++b) w.u32(static_cast<uint32_t>(d->treachery[a][b]));
    for (int32_t a = 0; a < n; ++a)
        for (int32_t b = 0; b < n; ++b) w.u64(static_cast<uint64_t>(d->bribes[a][b]));
    for (int32_t a = 0; a < n; ++a)
        for (int32_t b = 0; b < n; ++b) w.u32(static_cast<uint32_t>(d->razing[a][b]));
    for (int32_t a = 0; a < n; ++a)
        for (int32_t b = 0; b < n; ++b) w.u32(d->bias[a][b]);
    for (int32_t a = 0; a < n; ++a)
        for (int32_t b = 0; b < n; ++b) w.u32(static_cast<uint32_t>(d->ire[a][b]));
    for (int32_t a = 0; a < n; ++a)
        for (int32_t b = 0; b < n; ++b) w.u8(d->peace_offer[a][b]);
    // Guards against the writes running past the computed size.
    if (w.overflowed()) return TOSKAVEL_INVALID;
    if (size_out) *size_out = size;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_diplo_load(toskavel_diplo* d, const uint8_t* bytes, uint64_t size) {
    // Everything is parsed into a local state and copied into d only at the end, so d is unchanged
    // on any failure.
    if (!d || !bytes) return TOSKAVEL_INVALID;
    LeReader r(bytes, size);
    uint8_t magic[4];
    r.bytes(magic, sizeof magic);
    if (r.truncated()) return TOSKAVEL_TRUNCATED;
    if (std::memcmp(magic, "TKDP", 4) != 0) return TOSKAVEL_INVALID;
    const uint32_t version = r.u8();
    if (r.truncated()) return TOSKAVEL_TRUNCATED;
    // Version 0 is malformed; a newer version is reported as unsupported rather than invalid.
    if (version == 0) return TOSKAVEL_INVALID;
    if (version > TOSKAVEL_DIPLO_SAVE_VERSION) return TOSKAVEL_UNSUPPORTED;
    const uint32_t sides = r.u8();
    if (r.truncated()) return TOSKAVEL_TRUNCATED;
    if (sides == 0 || sides > TOSKAVEL_DIPLO_SIDES) return TOSKAVEL_INVALID;
    const uint32_t direction = r.u8();
    if (r.truncated()) return TOSKAVEL_TRUNCATED;
    if (direction > 1) return TOSKAVEL_INVALID;

    toskavel_diplo t;
    // Init zeroes the cells outside n x n, which the file does not carry.
    toskavel_diplo_init(&t, sides);
    t.direction = direction;
    const int32_t n = sides;
    toskavel_status st = read_byte_table(r, n, t.relation, TOSKAVEL_DIPLO_ALLIED);
    if (st != TOSKAVEL_OK) return st;
    // Only cells below the diagonal are compared; diagonal cells may hold any value up to allied.
    for (int32_t a = 0; a < n; ++a)
        for (int32_t b = 0; b < a; ++b)
            if (t.relation[a][b] != t.relation[b][a]) return TOSKAVEL_INVALID;
    if ((st = read_byte_table(r, n, t.alliance_offer, 1)) != TOSKAVEL_OK) return st;
    if ((st = read_count_table(r, n, t.treachery)) != TOSKAVEL_OK) return st;
    for (int32_t a = 0; a < n; ++a) {
        for (int32_t b = 0; b < n; ++b) {
            const uint64_t v = r.u64();
            if (r.truncated()) return TOSKAVEL_TRUNCATED;
            // Bribe totals must fit in int64, so values with the top bit set are refused.
            if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return TOSKAVEL_INVALID;
            t.bribes[a][b] = static_cast<int64_t>(v);
        }
    }
    if ((st = read_count_table(r, n, t.razing)) != TOSKAVEL_OK) return st;
    for (int32_t a = 0; a < n; ++a)
        for (int32_t b = 0; b < n; ++b) t.bias[a][b] = r.u32();
    if (r.truncated()) return TOSKAVEL_TRUNCATED;
    for (int32_t a = 0; a < n; ++a) {
        for (int32_t b = 0; b < n; ++b) {
            const uint32_t v = r.u32();
            if (r.truncated()) return TOSKAVEL_TRUNCATED;
            if (v > TOSKAVEL_DIPLO_IRE_MAX) return TOSKAVEL_INVALID;
            t.ire[a][b] = static_cast<int32_t>(v);
        }
    }
    // A version 1 section has no peace table, so its peace offers stay 0 from init.
    if (version >= 2 && (st = read_byte_table(r, n, t.peace_offer, 1)) != TOSKAVEL_OK) return st;
    // Trailing bytes are refused, so the size must match the header exactly.
    if (r.left() != 0) return TOSKAVEL_INVALID;
    *d = t;
    return TOSKAVEL_OK;
}
