/*
 * Builds and edits the per-slot choices for a new game (presence, kind, pad and names) and turns
 * them into a seat table. init derives kinds from the side records and a mode, set_slot and
 * cycle_slot edit single slots, and validate checks the slot rules against the records.
 * apply_seats commits a setup that validate accepts, and from_seats rebuilds a setup from existing
 * seats. init, apply_seats and from_seats build on a local copy and write their output only after
 * every check passes.
 */
#include "lib/session/newgame_setup.h"

namespace {

bool has_records(const toskavel_sides* sides) { return sides && sides->records; }

int32_t active_records(const toskavel_sides* sides) { return toskavel_sides_active_count(sides); }

// The kind an active record asks for in the given mode, before the cap on
// humans is applied.
uint32_t kind_by_mode(const toskavel_side_info& info, uint32_t mode, bool first_active) {
    // Mode 0 makes only the first active side human. Mode 1 reads third_word as a signed 16-bit
    // value, so an all-ones word selects human. Any other mode reads second_word. Unlisted values
    // give AI lord.
    switch (mode) {
    case 0: return first_active ? TOSKAVEL_SLOT_HUMAN : TOSKAVEL_SLOT_AI_LORD;
    case 1:
        switch (static_cast<int16_t>(info.third_word)) {
        case -1: return TOSKAVEL_SLOT_HUMAN;
        case 0: return TOSKAVEL_SLOT_AI_KNIGHT;
        case 2: return TOSKAVEL_SLOT_AI_OVERLORD;
        default: return TOSKAVEL_SLOT_AI_LORD;
        }
    default:
        switch (info.second_word) {
        case 0: return TOSKAVEL_SLOT_HUMAN;
        case 1: return TOSKAVEL_SLOT_AI_KNIGHT;
        case 3: return TOSKAVEL_SLOT_AI_OVERLORD;
        default: return TOSKAVEL_SLOT_AI_LORD;
        }
    }
}

bool slot_ok(const toskavel_newgame_setup* setup, uint32_t slot) { return setup && slot < TOSKAVEL_SETUP_SLOTS; }

}  // namespace

toskavel_status toskavel_newgame_setup_init(toskavel_newgame_setup* setup, const toskavel_sides* sides, uint32_t mode) {
    // A mode above 2 is refused here and again by validate, so kind_by_mode only ever sees 0, 1 or
    // 2.
    if (!setup || !has_records(sides) || mode > 2) return TOSKAVEL_INVALID;
    const int32_t active = active_records(sides);
    if (active < 2 || active > 8) return TOSKAVEL_INVALID;
    toskavel_newgame_setup s{};
    s.mode = mode;
    uint32_t humans = 0;
    bool seen_active = false;
    for (uint32_t i = 0; i < TOSKAVEL_SETUP_SLOTS; ++i) {
        toskavel_side_info info;
        if (toskavel_sides_get(sides, i, &info) != TOSKAVEL_OK) return TOSKAVEL_INVALID;
        // Inactive slots also get their index, the KMT pad and a side name, because validate
        // checks slot and pad on every slot.
        s.slot[i] = i;
        s.pad[i] = TOSKAVEL_PAD_KMT;
        toskavel_seats_copy_text(s.side_name[i], sizeof s.side_name[i], info.name);
        if (!toskavel_sides_active(sides, i)) continue;
        s.present[i] = 1;
        uint32_t kind = kind_by_mode(info, mode, !seen_active);
        seen_active = true;
        // first_active is true only for the lowest-indexed active record. Humans beyond
        // TOSKAVEL_SETUP_MAX_HUMANS are demoted to AI lord in slot order, so the lowest-indexed
        // requests keep the human seats.
        if (kind == TOSKAVEL_SLOT_HUMAN) {
            if (humans < TOSKAVEL_SETUP_MAX_HUMANS)
                ++humans;
            else
                kind = TOSKAVEL_SLOT_AI_LORD;
        }
        s.kind[i] = kind;
    }
    *setup = s;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_newgame_setup_set_slot(toskavel_newgame_setup* setup, uint32_t slot, uint32_t kind) {
    if (!slot_ok(setup, slot) || kind > TOSKAVEL_SLOT_AI_OVERLORD) return TOSKAVEL_INVALID;
    // A slot whose side is absent may only be closed, matching the rule validate enforces.
    if (kind != TOSKAVEL_SLOT_CLOSED && !setup->present[slot]) return TOSKAVEL_INVALID;
    setup->kind[slot] = kind;
    // Rewriting the index keeps the slot[i] == i rule that validate checks.
    setup->slot[slot] = slot;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_newgame_setup_cycle_slot(toskavel_newgame_setup* setup, uint32_t slot, int32_t direction) {
    if (!slot_ok(setup, slot) || !setup->present[slot]) return TOSKAVEL_INVALID;
    // Positions along the cycle human, knight, lord, overlord, closed.
    static constexpr uint32_t order[5] = {TOSKAVEL_SLOT_HUMAN, TOSKAVEL_SLOT_AI_KNIGHT, TOSKAVEL_SLOT_AI_LORD,
                                          TOSKAVEL_SLOT_AI_OVERLORD, TOSKAVEL_SLOT_CLOSED};
    uint32_t kind = setup->kind[slot];
    uint32_t at = 0;  // a kind outside the cycle counts as human
    for (uint32_t i = 0; i < 5; ++i)
        if (order[i] == kind) at = i;
    // Forward adds 1 and backward adds 4, both modulo 5. From lord (2), forward gives overlord.
    // From human (0), backward gives closed (4), and closed forward wraps to human. No human cap
    // is applied here; validate enforces it.
    at = direction >= 0 ? (at + 1) % 5 : (at + 4) % 5;
    setup->kind[slot] = order[at];
    setup->slot[slot] = slot;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_newgame_setup_validate(const toskavel_newgame_setup* setup, const toskavel_sides* sides) {
    if (!setup || setup->mode > 2) return TOSKAVEL_INVALID;
    uint32_t open = 0, humans = 0, present = 0;
    for (uint32_t i = 0; i < TOSKAVEL_SETUP_SLOTS; ++i) {
        const uint32_t kind = setup->kind[i];
        if (kind > TOSKAVEL_SLOT_AI_OVERLORD || setup->slot[i] != i || setup->present[i] > 1 ||
            setup->pad[i] < TOSKAVEL_PAD_KMT)
            return TOSKAVEL_INVALID;
        if (!setup->present[i] && kind != TOSKAVEL_SLOT_CLOSED) return TOSKAVEL_INVALID;
        present += setup->present[i];
        open += kind != TOSKAVEL_SLOT_CLOSED ? 1 : 0;
        humans += kind == TOSKAVEL_SLOT_HUMAN ? 1 : 0;
    }
    if (open == 0 || humans > TOSKAVEL_SETUP_MAX_HUMANS) return TOSKAVEL_INVALID;
    // Without side records only a count is checked: at least two slots must be flagged present.
    if (!sides) return present >= 2 ? TOSKAVEL_OK : TOSKAVEL_INVALID;
    if (!sides->records) return TOSKAVEL_INVALID;
    const int32_t active = active_records(sides);
    if (active < 2 || active > 8) return TOSKAVEL_INVALID;
    // The present flags must match the records' active sides one for one, so a setup made for
    // other records is refused.
    for (uint32_t i = 0; i < TOSKAVEL_SETUP_SLOTS; ++i)
        if (setup->present[i] != static_cast<uint8_t>(toskavel_sides_active(sides, i))) return TOSKAVEL_INVALID;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_newgame_setup_apply_seats(const toskavel_newgame_setup* setup, const toskavel_sides* sides,
                                                   toskavel_seats* seats, uint32_t* ai_mask) {
    if (!seats || !setup || seats->game_bound) return TOSKAVEL_INVALID;
    if (toskavel_newgame_setup_validate(setup, sides) != TOSKAVEL_OK) return TOSKAVEL_INVALID;

    // The table is rebuilt from a fresh init with only in-use pads carried over. seats is
    // overwritten only at the end, so any error leaves it unchanged.
    toskavel_seats t;
    toskavel_seats_init(&t, TOSKAVEL_SEATS_MAX);
    for (const toskavel_pad& p : seats->pads) {
        if (!p.in_use) continue;
        toskavel_status st = toskavel_seats_pad_added(&t, p.instance, p.guid, p.serial, nullptr);
        if (st != TOSKAVEL_OK) return st;
    }

    uint32_t mask = 0;
    uint32_t player = 0;
    uint32_t humans = 0;
    for (uint32_t i = 0; i < TOSKAVEL_SETUP_SLOTS; ++i) {
        toskavel_seat& seat = t.seats[i];
        const char* side_name = setup->side_name[i];
        toskavel_side_info info;
        // A non-empty name from the records takes precedence over the name stored in the setup.
        if (has_records(sides) && toskavel_sides_get(sides, i, &info) == TOSKAVEL_OK && info.name[0] != '\0')
            side_name = info.name;
        toskavel_seats_copy_text(seat.side_name, sizeof seat.side_name, side_name);
        seat.colour = static_cast<int32_t>(i);
        seat.unused_allowed = 1;
        seat.out = 0;
        // toskavel_seats_init left the seat fields cleared.
        const uint32_t kind = setup->kind[i];
        if (kind == TOSKAVEL_SLOT_CLOSED) {
            seat.type = TOSKAVEL_SEAT_UNUSED;
        } else if (kind == TOSKAVEL_SLOT_HUMAN) {
            ++humans;
            seat.type = TOSKAVEL_SEAT_HUMAN;
            // Player numbers count human seats from 1 in slot order: humans in slots 1 and 4
            // become players 1 and 2.
            seat.player = ++player;
            const char* name = setup->player_name[i][0] != '\0' ? setup->player_name[i] : seat.side_name;
            toskavel_seats_copy_text(seat.player_name, sizeof seat.player_name, name);
            seat.conn = TOSKAVEL_CONN_OK;
            // A negative pad value selects the KMT device instead of a pad.
            if (setup->pad[i] < 0) {
                seat.device = TOSKAVEL_DEVICE_KMT;
                seat.pad = TOSKAVEL_PAD_KMT;
            } else {
                const int32_t instance = setup->pad[i];
                const toskavel_pad* entry = nullptr;
                for (const toskavel_pad& p : t.pads)
                    if (p.in_use && p.instance == instance) entry = &p;
                // A pad instance not among the carried-over pads is registered with an empty guid
                // and serial so the seat has an entry to copy. Any failure here is reported as
                // TOSKAVEL_OVERRUN.
                if (!entry) {
                    if (toskavel_seats_pad_added(&t, instance, "", "", nullptr) != TOSKAVEL_OK) return TOSKAVEL_OVERRUN;
                    for (const toskavel_pad& p : t.pads)
                        if (p.in_use && p.instance == instance) entry = &p;
                    if (!entry) return TOSKAVEL_OVERRUN;
                }
                seat.device = TOSKAVEL_DEVICE_PAD;
                seat.pad = instance;
                toskavel_seats_copy_text(seat.guid, sizeof seat.guid, entry->guid);
                toskavel_seats_copy_text(seat.serial, sizeof seat.serial, entry->serial);
            }
        } else {
            seat.type = TOSKAVEL_SEAT_AI;
            // The AI level is the slot kind minus 1, and bit i of the returned mask marks slot i
            // as AI.
            seat.ai_level = kind - 1;
            mask |= 1u << i;
        }
    }
    t.hotseat = humans > 1 ? 1 : 0;
    t.remap_slots = 1;
    t.setup_applied = 1;
    t.phase = TOSKAVEL_PHASE_IDLE;
    t.active = -1;
    t.pending_ai = -1;
    // The whole table is checked before it replaces seats, and ai_mask is written only after that
    // check passes.
    if (!toskavel_seats_invariants_ok(&t)) return TOSKAVEL_INVALID;
    *seats = t;
    if (ai_mask) *ai_mask = mask;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_newgame_setup_from_seats(const toskavel_seats* seats, const toskavel_sides* sides,
                                                  toskavel_newgame_setup* setup) {
    if (!seats || !setup) return TOSKAVEL_INVALID;
    toskavel_newgame_setup s{};
    const int32_t count =
        seats->side_count >= 1 && seats->side_count <= TOSKAVEL_SEATS_MAX ? seats->side_count : TOSKAVEL_SEATS_MAX;
    for (uint32_t i = 0; i < TOSKAVEL_SETUP_SLOTS; ++i) {
        s.slot[i] = i;
        s.pad[i] = TOSKAVEL_PAD_KMT;
        // Without records every present flag is 0, so the final validate refuses the result.
        // Absent slots and slots at or past the side count keep an empty kind and names with the
        // KMT pad.
        s.present[i] = has_records(sides) ? static_cast<uint8_t>(toskavel_sides_active(sides, i)) : 0;
        if (!s.present[i] || static_cast<int32_t>(i) >= count) continue;
        const toskavel_seat& seat = seats->seats[i];
        toskavel_seats_copy_text(s.side_name[i], sizeof s.side_name[i], seat.side_name);
        if (seat.type == TOSKAVEL_SEAT_HUMAN) {
            s.kind[i] = TOSKAVEL_SLOT_HUMAN;
            toskavel_seats_copy_text(s.player_name[i], sizeof s.player_name[i], seat.player_name);
            s.pad[i] = seat.pad == TOSKAVEL_PAD_NONE ? TOSKAVEL_PAD_KMT : seat.pad;
        } else if (seat.type == TOSKAVEL_SEAT_AI) {
            // AI levels 2 and 3 give lord and overlord, and every other level gives knight. A seat
            // of any other type keeps the value-initialised kind.
            s.kind[i] = seat.ai_level == 2   ? TOSKAVEL_SLOT_AI_LORD
                        : seat.ai_level == 3 ? TOSKAVEL_SLOT_AI_OVERLORD
                                             : TOSKAVEL_SLOT_AI_KNIGHT;
        }
    }
    if (toskavel_newgame_setup_validate(&s, sides) != TOSKAVEL_OK) return TOSKAVEL_INVALID;
    *setup = s;
    return TOSKAVEL_OK;
}

// Slot i has the fixed colour i for slots 0 to 7, the same colour apply_seats gives seat i. Any
// other slot gets -1.
int32_t toskavel_slot_fixed_colour(int32_t slot) { return slot >= 0 && slot < 8 ? slot : -1; }
