/*
 * Writes and reads the hero save section: an 8-byte header ("TKHR", a 16-bit version, a 16-bit
 * hero count) followed by one fixed 594-byte little-endian record per hero, whose tail holds
 * 100-byte item slots. Before writing anything, the writer encodes every hero and decodes the
 * result with no game tables; if any hero fails, nothing is written. The reader runs the same
 * decoder twice. The first pass validates every record, against the hero and item record tables
 * when given. The second pass decodes into the caller's array only after the whole section has
 * passed, so a failing load leaves that array untouched.
 */
#include "lib/mechanics/hero_save.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "lib/core/bytes.h"
#include "lib/core/text.h"

namespace {

// Byte widths of the fixed text fields: the 33-byte name field holds 32 characters plus a NUL, and
// the 10-byte hero stem field holds 9 plus a NUL.
constexpr uint64_t kNameField = 33;
constexpr uint64_t kStemField = 10;
constexpr uint64_t kSpellField = 11;
constexpr uint64_t kItemNameField = 33;
constexpr uint64_t kItemStemField = 17;
constexpr uint64_t kEffectNameField = 10;
// Item slots begin after the item count at byte 190 and are 100 bytes each: flags at 0 to 3, the
// record index at 4, the name at 8, the stem at 41, the value at 58, the combat bonus at 60, then
// 16-byte effects from 68.
constexpr uint64_t kSlotsAt = 194;
constexpr uint64_t kSlotSize = 100;
// The only version written; the reader refuses version 0 and reports anything newer as
// unsupported.
constexpr uint16_t kVersion = 1;
// Stored in place of a record index of 0 on an unbound hero or item, so that it reads back as -1,
// the only index the reader accepts for those.
constexpr uint32_t kNoIndex = 0xffffffffu;

using Record = std::array<uint8_t, TOSKAVEL_HEROES_SAVE_RECORD>;

// A text field is canonical when it ends at a NUL within its width (a field
// may be allowed to fill its width) and every byte after that NUL is 0.
bool canonical(const uint8_t* p, uint64_t width, bool may_fill) {
    uint64_t n = 0;
    while (n < width && p[n] != 0) ++n;
    // Example: ten non-NUL bytes pass in a 10-byte effect-name field, which is checked with
    // may_fill, but fail in the 10-byte hero stem field, which is not.
    if (n == width) return may_fill;
    // Every byte after the first NUL must be zero, so each text has exactly one encoding and stray
    // bytes behind a name are refused.
    for (uint64_t i = n; i < width; ++i)
        if (p[i] != 0) return false;
    return true;
}

// Writes at most max characters of a string, cut at its NUL, and zeros the
// rest of the field.
void put_text(uint8_t* p, uint64_t width, const char* s, uint64_t max) {
    // Zeroing the whole field first gives exactly the padding that canonical demands of the
    // reader.
    std::memset(p, 0, width);
    // Bounding by both max and width keeps the copy inside the field even if s has no NUL in that
    // span; with width 33 and max 32, a NUL always remains.
    const uint64_t n = strnlen(s, std::min(max, width));
    std::memcpy(p, s, n);
}

// Strips the ending when the stem is longer than it and ends in it.
size_t stem_length(const char* stem, const char* ending) {
    size_t n = std::strlen(stem);
    // Example: "Sword.ITM" has n = 9 and drops its ending, giving 5; ".itm" alone (n = 4) is kept
    // whole, since the stem must be longer than the ending.
    if (n > 4 && toskavel_text::equal_fold_n(stem + n - 4, ending, 4)) n -= 4;
    return n;
}

// Whether an item record is the one a saved item names.
bool itm_stem_matches(const toskavel_itm& itm, const char* stem) {
    // An empty stem names no item.
    if (stem[0] == 0) return false;
    const size_t n = stem_length(stem, ".itm");
    // After the ending is dropped, only stems of 1 to 32 characters can match.
    if (n < 1 || n > 32) return false;
    const size_t id_len = strnlen(itm.id, sizeof itm.id);
    // An id is compared only when the stem is under 17 characters and has exactly the id's length,
    // ignoring case; when that fails, the item's name is tried under the same rule.
    if (id_len != 0 && n < 17 && n == id_len && toskavel_text::equal_fold_n(itm.id, stem, n)) return true;
    const size_t name_len = strnlen(itm.name, sizeof itm.name);
    return name_len != 0 && name_len == n && toskavel_text::equal_fold_n(itm.name, stem, n);
}

// True only when both items have the same effect count and every slot agrees in kind, a, b and
// name. This is how a saved bound item is held to its record's current effects.
bool item_effects_match(const toskavel_item& a, const toskavel_item& b) {
    if (a.effect_count != b.effect_count) return false;
    for (uint32_t i = 0; i < TOSKAVEL_ITEM_EFFECTS; ++i) {
        const toskavel_effect_slot& x = a.effects[i];
        const toskavel_effect_slot& y = b.effects[i];
        if (x.kind != y.kind || x.a != y.a || x.b != y.b) return false;
        if (std::strncmp(x.name, y.name, sizeof x.name) != 0) return false;
    }
    return true;
}

// The record tables a hero is checked against. The writer checks its own
// output without them: what depends on the game data is left to the reader.
struct Tables {
    // When false, no record is looked up and the table pointers are ignored; the writer's
    // self-check and toskavel_heroes_check decode this way.
    bool check;
    const toskavel_her* records;
    uint64_t record_count;
    const toskavel_itm* items;
    uint64_t item_count;
};

// Decodes one item slot into out, which is written only on success. Before anything is read, the
// flags must be 0 or 1, the effect count at most the effect slots, the pad byte zero and every
// text field canonical.
toskavel_status decode_slot(const uint8_t* s, const Tables& t, toskavel_item* out) {
    toskavel_item it{};
    if (s[0] > 1 || s[1] > 1 || s[2] > TOSKAVEL_ITEM_EFFECTS || s[3] != 0) return TOSKAVEL_INVALID;
    if (!canonical(s + 8, kItemNameField, false) || !canonical(s + 41, kItemStemField, false)) return TOSKAVEL_INVALID;
    for (uint64_t e = 0; e < TOSKAVEL_ITEM_EFFECTS; ++e)
        if (!canonical(s + 68 + 16 * e + 6, kEffectNameField, true)) return TOSKAVEL_INVALID;
    it.present = s[0];
    it.bound = s[1];
    it.effect_count = s[2];
    // A stored 0xffffffff reads back as -1.
    it.record_index = static_cast<int32_t>(toskavel_bytes::le32(s + 4));
    toskavel_text::copy(it.name, sizeof it.name, s + 8, kItemNameField);
    toskavel_text::copy(it.stem, sizeof it.stem, s + 41, kItemStemField);
    it.value = toskavel_bytes::le16(s + 58);
    it.combat_bonus = static_cast<int64_t>(toskavel_bytes::le64(s + 60));
    for (uint64_t e = 0; e < TOSKAVEL_ITEM_EFFECTS; ++e) {
        const uint8_t* p = s + 68 + 16 * e;
        toskavel_effect_slot& slot = it.effects[e];
        slot.kind = toskavel_bytes::le16(p);
        slot.a = toskavel_bytes::le16(p + 2);
        slot.b = toskavel_bytes::le16(p + 4);
        toskavel_text::copy(slot.name, sizeof slot.name, p + 6, kEffectNameField);
    }

    // A bound item at index -1 is looked up by its stem, or by its name when the stem is empty.
    // With an index, it is the table entry at that position. With check set but no item table, an
    // item at -1 is taken without a lookup; an indexed item needs the table.
    if (it.present && it.bound) {
        if (it.record_index < -1) return TOSKAVEL_INVALID;
        const toskavel_itm* rec = nullptr;
        if (it.record_index == -1) {
            if (it.stem[0] == 0 && it.name[0] == 0) return TOSKAVEL_INVALID;
            if (t.check && t.items && t.item_count > 0) {
                const char* key = it.stem[0] != 0 ? it.stem : it.name;
                for (uint64_t i = 0; i < t.item_count && !rec; ++i)
                    if (itm_stem_matches(t.items[i], key)) rec = &t.items[i];
                if (!rec) return TOSKAVEL_INVALID;
            }
        } else if (t.check) {
            if (!t.items || static_cast<uint64_t>(it.record_index) >= t.item_count) return TOSKAVEL_INVALID;
            rec = &t.items[it.record_index];
        }
        // A found record must be the one the saved stem names, unless the record's id and the
        // saved stem are both empty. Binding a copy to it must then give exactly the saved
        // effects, so effects that differ from the current data refuse the whole section.
        if (rec) {
            if ((rec->id[0] != 0 || it.stem[0] != 0) && !itm_stem_matches(*rec, it.stem)) return TOSKAVEL_INVALID;
            toskavel_item copy = it;
            if (toskavel_item_bind_itm(&copy, rec, it.record_index) != TOSKAVEL_OK) return TOSKAVEL_INVALID;
            if (!item_effects_match(copy, it)) return TOSKAVEL_INVALID;
        }
    } else if (it.present) {
        // A present unbound item must carry -1; the writer turns an index of 0 into -1, so
        // zero-initialised items pass.
        if (it.record_index != -1) return TOSKAVEL_INVALID;
    } else {
        // An empty slot must be all zero apart from its -1 index; whether its effects are empty is
        // left to the item invariant check below.
        if (it.bound || it.record_index != -1 || it.effect_count != 0 || it.name[0] != 0 || it.stem[0] != 0 ||
            it.value != 0 || it.combat_bonus != 0)
            return TOSKAVEL_INVALID;
    }
    if (!toskavel_item_invariants_ok(&it)) return TOSKAVEL_INVALID;
    *out = it;
    return TOSKAVEL_OK;
}

// Decodes one hero record into out (which is written only on success).
toskavel_status decode_one_hero(const uint8_t* r, const Tables& t, toskavel_hero* out) {
    // Starts from an initialised hero, so fields the record does not carry, such as the titles and
    // class tables, hold defined values.
    toskavel_hero h;
    toskavel_hero_init(&h, nullptr);
    if (!canonical(r, kNameField, false) || !canonical(r + 33, kStemField, false)) return TOSKAVEL_INVALID;
    const uint8_t bound = r[43];
    const int32_t index = static_cast<int32_t>(toskavel_bytes::le32(r + 44));
    const uint64_t xp = toskavel_bytes::le64(r + 48);
    const uint32_t level = toskavel_bytes::le32(r + 56);
    const uint32_t points = toskavel_bytes::le32(r + 60);
    const uint32_t highest = toskavel_bytes::le32(r + 64);
    const uint8_t learned_count = r[68];
    const uint8_t spell_count = r[79];
    const uint32_t item_count = toskavel_bytes::le32(r + 190);
    // Ranges are checked before anything is copied. XP must fit int64_t, the level and highest
    // level must lie in 1..10, points must fit int32_t, the counts must not exceed their arrays
    // and each learned flag must be 0 or 1.
    if (bound > 1 || xp > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return TOSKAVEL_INVALID;
    if (level < 1 || level > TOSKAVEL_HERO_LEVELS || highest < 1 || highest > TOSKAVEL_HERO_LEVELS)
        return TOSKAVEL_INVALID;
    if (points > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return TOSKAVEL_INVALID;
    if (learned_count > TOSKAVEL_HERO_SKILLS || spell_count > TOSKAVEL_HERO_SPELLS) return TOSKAVEL_INVALID;
    if (item_count > TOSKAVEL_INVENTORY_SLOTS) return TOSKAVEL_INVALID;
    for (uint32_t i = 0; i < TOSKAVEL_HERO_SKILLS; ++i)
        if (r[69 + i] > 1) return TOSKAVEL_INVALID;
    for (uint32_t i = 0; i < TOSKAVEL_HERO_SPELLS; ++i)
        if (!canonical(r + 80 + kSpellField * i, kSpellField, false)) return TOSKAVEL_INVALID;

    toskavel_text::copy(h.name, sizeof h.name, r, kNameField);
    toskavel_text::copy(h.stem, sizeof h.stem, r + 33, kStemField);
    h.bound = bound;
    h.record_index = index;
    h.xp = static_cast<int64_t>(xp);
    h.level = static_cast<int32_t>(level);
    h.ability_points = static_cast<int32_t>(points);
    h.highest_level = static_cast<int32_t>(highest);
    h.learned_count = learned_count;
    std::memcpy(h.learned, r + 69, TOSKAVEL_HERO_SKILLS);
    h.spell_count = spell_count;
    for (uint32_t i = 0; i < TOSKAVEL_HERO_SPELLS; ++i)
        toskavel_text::copy(h.spells[i], sizeof h.spells[i], r + 80 + kSpellField * i, kSpellField);
    // The stored item count is taken as it is and is not compared with the present slots here.
    h.inventory.count = item_count;
    // The first slot that fails gives its status for the whole hero.
    for (uint32_t k = 0; k < TOSKAVEL_INVENTORY_SLOTS; ++k) {
        const toskavel_status st = decode_slot(r + kSlotsAt + kSlotSize * k, t, &h.inventory.items[k]);
        if (st != TOSKAVEL_OK) return st;
    }

    // An unbound hero must carry index -1 and an empty stem.
    if (!h.bound) {
        if (index != -1 || h.stem[0] != 0) return TOSKAVEL_INVALID;
    } else if (index < -1) {
        return TOSKAVEL_INVALID;
    } else if (t.check) {
        const toskavel_her* rec = nullptr;
        // At index -1, the first record whose id or class the stem names is used. With an index,
        // the entry must exist and must be the record the stem names, unless the record has no id
        // or class and the stem is empty.
        if (index == -1) {
            if (h.stem[0] == 0 || !t.records) return TOSKAVEL_INVALID;
            for (uint64_t i = 0; i < t.record_count && !rec; ++i)
                if (toskavel_hero_record_matches_stem(&t.records[i], h.stem)) rec = &t.records[i];
            if (!rec) return TOSKAVEL_INVALID;
        } else {
            if (!t.records || static_cast<uint64_t>(index) >= t.record_count) return TOSKAVEL_INVALID;
            rec = &t.records[index];
            if ((rec->id[0] != 0 || rec->class_name[0] != 0 || h.stem[0] != 0) &&
                !toskavel_hero_record_matches_stem(rec, h.stem))
                return TOSKAVEL_INVALID;
        }
        // Copies the current record's tables under the decoded progress; learned skills or spells
        // that no longer fit the record make the hero fail here.
        const toskavel_status st = toskavel_hero_rebind_her(&h, rec);
        if (st != TOSKAVEL_OK) return st;
    }
    // Without the tables a bound hero's own tables were checked by the writer.
    if ((t.check || !h.bound) && !toskavel_hero_invariants_ok(&h)) return TOSKAVEL_INVALID;
    *out = h;
    return TOSKAVEL_OK;
}

void encode_slot(const toskavel_item& it, uint8_t* s) {
    // Flags and counts are clamped to 255 rather than truncated, so a value such as 256 is written
    // as 255, which the reader refuses, instead of reading back as 0.
    s[0] = static_cast<uint8_t>(std::min<uint32_t>(it.present, 255));
    s[1] = static_cast<uint8_t>(std::min<uint32_t>(it.bound, 255));
    s[2] = static_cast<uint8_t>(std::min<uint64_t>(it.effect_count, 255));
    s[3] = 0;
    // An unbound item still at index 0 is stored as -1, the value the reader requires.
    toskavel_bytes::put_le32(s + 4,
                             it.record_index == 0 && !it.bound ? kNoIndex : static_cast<uint32_t>(it.record_index));
    put_text(s + 8, kItemNameField, it.name, TOSKAVEL_ITEM_NAME_MAX);
    put_text(s + 41, kItemStemField, it.stem, TOSKAVEL_ITEM_STEM_MAX);
    toskavel_bytes::put_le16(s + 58, it.value);
    // The bonus is stored as its two's-complement bits; the reader casts back, so negative bonuses
    // survive the round trip.
    const uint64_t bonus = static_cast<uint64_t>(it.combat_bonus);
    toskavel_bytes::put_le64(s + 60, bonus);
    for (uint64_t e = 0; e < TOSKAVEL_ITEM_EFFECTS; ++e) {
        uint8_t* p = s + 68 + 16 * e;
        const toskavel_effect_slot& slot = it.effects[e];
        toskavel_bytes::put_le16(p, slot.kind);
        toskavel_bytes::put_le16(p + 2, slot.a);
        toskavel_bytes::put_le16(p + 4, slot.b);
        put_text(p + 6, kEffectNameField, slot.name, TOSKAVEL_EFFECT_NAME_MAX);
    }
}

void encode_one_hero(const toskavel_hero& h, uint8_t* r) {
    std::memset(r, 0, TOSKAVEL_HEROES_SAVE_RECORD);
    put_text(r, kNameField, h.name, TOSKAVEL_HERO_NAME_MAX);
    put_text(r + 33, kStemField, h.stem, TOSKAVEL_HERO_STEM_MAX);
    r[43] = static_cast<uint8_t>(std::min<uint32_t>(h.bound, 255));
    // The same index rule as for items: an unbound hero at index 0 is stored as -1.
    toskavel_bytes::put_le32(r + 44,
                             h.record_index == 0 && !h.bound ? kNoIndex : static_cast<uint32_t>(h.record_index));
    const uint64_t xp = static_cast<uint64_t>(h.xp);
    toskavel_bytes::put_le64(r + 48, xp);
    // These casts turn a negative level or point total into a huge unsigned value, which the
    // reader refuses.
    toskavel_bytes::put_le32(r + 56, static_cast<uint32_t>(h.level));
    toskavel_bytes::put_le32(r + 60, static_cast<uint32_t>(h.ability_points));
    // An unbound hero whose highest level is still 0 is written with its level as the highest,
    // since the reader requires 1..10 in this field.
    toskavel_bytes::put_le32(
        r + 64, static_cast<uint32_t>(h.highest_level == 0 && !h.bound ? std::max(h.level, 0) : h.highest_level));
    r[68] = static_cast<uint8_t>(std::min<uint64_t>(h.learned_count, 255));
    for (uint32_t i = 0; i < TOSKAVEL_HERO_SKILLS; ++i) r[69 + i] = h.learned[i];
    r[79] = static_cast<uint8_t>(std::min<uint64_t>(h.spell_count, 255));
    for (uint32_t i = 0; i < TOSKAVEL_HERO_SPELLS; ++i)
        put_text(r + 80 + kSpellField * i, kSpellField, h.spells[i], TOSKAVEL_EFFECT_NAME_MAX);
    toskavel_bytes::put_le32(r + 190, h.inventory.count);
    for (uint32_t k = 0; k < TOSKAVEL_INVENTORY_SLOTS; ++k)
        encode_slot(h.inventory.items[k], r + kSlotsAt + kSlotSize * k);
}

// A hero is written only when the reader would take its record back: the
// hero invariants on the hero as it is, and the reader's own checks on the
// encoded record (all but the comparisons with the game data).
bool writable(const toskavel_hero& h, Record& rec) {
    // Invariants come first. The round trip through the table-free decoder then also refuses any
    // value that encode_slot had to clamp.
    if (!toskavel_hero_invariants_ok(&h)) return false;
    // rec is the caller's scratch buffer, so one buffer serves every hero in a save.
    encode_one_hero(h, rec.data());
    toskavel_hero scratch;
    const Tables none{false, nullptr, 0, nullptr, 0};
    return decode_one_hero(rec.data(), none, &scratch) == TOSKAVEL_OK;
}

// Header, length and every record against the tables; the record count
// into *count.
toskavel_status validate_records(const uint8_t* section, uint64_t size, const Tables& t, uint16_t* count) {
    // The checks follow the byte order. A wrong magic is INVALID even when nothing else is
    // present, and a short section is TRUNCATED at the first field it cannot reach.
    if (size < 4) return TOSKAVEL_TRUNCATED;
    if (std::memcmp(section, "TKHR", 4) != 0) return TOSKAVEL_INVALID;
    if (size < 6) return TOSKAVEL_TRUNCATED;
    const uint16_t version = toskavel_bytes::le16(section + 4);
    if (version == 0) return TOSKAVEL_INVALID;
    if (version > kVersion) return TOSKAVEL_UNSUPPORTED;
    if (size < 8) return TOSKAVEL_TRUNCATED;
    const uint16_t n = toskavel_bytes::le16(section + 6);
    if (n > TOSKAVEL_HEROES_SAVE_MAX) return TOSKAVEL_INVALID;
    // Example: n = 2 needs exactly 8 + 2 × 594 = 1196 bytes; 1195 bytes give TRUNCATED and 1197
    // give INVALID.
    const uint64_t want = TOSKAVEL_HEROES_SAVE_HEADER + TOSKAVEL_HEROES_SAVE_RECORD * n;
    if (size < want) return TOSKAVEL_TRUNCATED;
    if (size > want) return TOSKAVEL_INVALID;
    toskavel_hero scratch;
    // Each record is decoded into one throwaway scratch hero; the first failure stops the scan,
    // and *count is written only when every record passes.
    for (uint32_t i = 0; i < n; ++i) {
        const toskavel_status st =
            decode_one_hero(section + TOSKAVEL_HEROES_SAVE_HEADER + TOSKAVEL_HEROES_SAVE_RECORD * i, t, &scratch);
        if (st != TOSKAVEL_OK) return st;
    }
    *count = n;
    return TOSKAVEL_OK;
}

}  // namespace

uint64_t toskavel_heroes_save_size(const toskavel_hero* heroes, uint32_t count) {
    // Zero is the failure value. Any real size is at least the 8-byte header, so count 0 gives 8,
    // even with null heroes.
    if (count > TOSKAVEL_HEROES_SAVE_MAX || (count > 0 && !heroes)) return 0;
    return TOSKAVEL_HEROES_SAVE_HEADER + TOSKAVEL_HEROES_SAVE_RECORD * count;
}

uint64_t toskavel_heroes_save(const toskavel_hero* heroes, uint32_t count, uint8_t* buffer, uint64_t capacity) {
    const uint64_t size = toskavel_heroes_save_size(heroes, count);
    if (size == 0 || !buffer || capacity < size) return 0;
    Record rec;
    // Every hero is proven before the buffer is touched, so a refusal leaves the buffer as it was.
    for (uint32_t i = 0; i < count; ++i)
        if (!writable(heroes[i], rec)) return 0;
    std::memset(buffer, 0, size);
    std::memcpy(buffer, "TKHR", 4);
    toskavel_bytes::put_le16(buffer + 4, kVersion);
    toskavel_bytes::put_le16(buffer + 6, count);
    // Encoded a second time, in place; encoding keeps no state, so these bytes equal the bytes
    // that were checked.
    for (uint32_t i = 0; i < count; ++i)
        encode_one_hero(heroes[i], buffer + TOSKAVEL_HEROES_SAVE_HEADER + TOSKAVEL_HEROES_SAVE_RECORD * i);
    return size;
}

toskavel_status toskavel_heroes_check(const uint8_t* section, uint64_t size) {
    if (!section) return TOSKAVEL_INVALID;
    // Table-free: item lookups, hero rebinding and the final invariant check on bound heroes are
    // all skipped.
    const Tables none{false, nullptr, 0, nullptr, 0};
    uint16_t n = 0;
    return validate_records(section, size, none, &n);
}

toskavel_status toskavel_heroes_validate(const uint8_t* section, uint64_t size, const toskavel_her* records,
                                         uint64_t record_count, const toskavel_itm* items, uint64_t item_count,
                                         uint32_t has_destination, int32_t capacity) {
    // A negative capacity is refused outright.
    if (!section || capacity < 0) return TOSKAVEL_INVALID;
    const Tables t{true, records, record_count, items, item_count};
    uint16_t n = 0;
    const toskavel_status st = validate_records(section, size, t, &n);
    if (st != TOSKAVEL_OK) return st;
    // An empty section needs no destination; any hero needs one and enough room, otherwise
    // OVERRUN.
    if (n > 0 && !has_destination) return TOSKAVEL_OVERRUN;
    if (n > capacity) return TOSKAVEL_OVERRUN;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_heroes_load(const uint8_t* section, uint64_t size, const toskavel_her* records,
                                     uint64_t record_count, const toskavel_itm* items, uint64_t item_count,
                                     toskavel_hero* out, uint32_t capacity, uint32_t* count_out) {
    // An unsigned capacity above INT32_MAX is clamped to fit validate's signed parameter. No
    // section holds more than 256 heroes, so the clamp changes no result.
    const int32_t cap = static_cast<int32_t>(std::min<uint32_t>(capacity, std::numeric_limits<int32_t>::max()));
    const toskavel_status st =
        toskavel_heroes_validate(section, size, records, record_count, items, item_count, out != nullptr, cap);
    if (st != TOSKAVEL_OK) return st;
    // The section is sound, so every hero decodes as it did while validating.
    const uint16_t n = toskavel_bytes::le16(section + 6);
    const Tables t{true, records, record_count, items, item_count};
    // Statuses are ignored here: with the same tables, each decode repeats the success it had
    // during validation.
    for (uint32_t i = 0; i < n; ++i)
        decode_one_hero(section + TOSKAVEL_HEROES_SAVE_HEADER + TOSKAVEL_HEROES_SAVE_RECORD * i, t, &out[i]);
    if (count_out) *count_out = n;
    return TOSKAVEL_OK;
}
