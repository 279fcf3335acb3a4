/*
 * Loads a scenario folder and checks each of its files. toskavel_scenario_open reads every named
 * file through the virtual file system, capped at that file's size bound, into a slot that records
 * whether it is present, its bytes and a status. MAP.DAT must read and parse, or the whole open
 * fails. After that, check_files checks every other readable file against its layout and fills
 * typed views that point into the slot's bytes instead of copying them. The table accessors return
 * a view only when its slot is present and ok, and all views and record pointers stay valid until
 * toskavel_scenario_close frees the bytes.
 */
#include "lib/formats/scenario.h"

#include <cstdlib>
#include <cstring>

#include "lib/core/bytes.h"
#include "lib/core/text.h"
#include "lib/formats/bmp.h"
#include "lib/formats/vfs.h"

namespace {

// Index i is file slot i. The order must match the TOSKAVEL_SCN_* indexes used by check_files,
// kFileMax and the per-file queries.
const char* const kFileNames[TOSKAVEL_SCN_FILE_COUNT] = {
    "MAP.DAT",  "CITY.DAT",  "RUIN.DAT",     "SITE.DAT", "TERRAIN.DAT", "TERRCOL.DAT", "ITEM.DAT",
    "MISC.DAT", "SIDES.DAT", "SCENARIO.DAT", "AREA.DAT", "WORLD.DAT",   "STRAT_L.BMP", "STRAT_S.BMP",
};

// The largest each file can be and still pass its check (a map of at most
// 65,535 cells, tables of at most 65,535 records), or a generous bound for
// the fixed-size files and pictures; a file above it is refused before it is
// read.
constexpr uint64_t kMaxRecords = 65535;
// The fixed-size files are capped at 64 KiB and the two pictures at 1 MiB.
constexpr uint64_t kSmallFileMax = uint64_t{1} << 16;
constexpr uint64_t kPictureMax = uint64_t{1} << 20;
// The tables carry a two-byte count before their records, so their bound adds 2. AREA.DAT has no
// count prefix, because its count comes from its size. MAP.DAT's bound is its header plus 65,535
// cells.
constexpr uint64_t kFileMax[TOSKAVEL_SCN_FILE_COUNT] = {
    TOSKAVEL_MAP_HEADER_BYTES + kMaxRecords * TOSKAVEL_MAP_CELL_BYTES,
    2 + kMaxRecords* TOSKAVEL_CITY_RECORD_BYTES,
    2 + kMaxRecords* TOSKAVEL_RUIN_RECORD_BYTES,
    2 + kMaxRecords* TOSKAVEL_SITE_RECORD_BYTES,
    kSmallFileMax,
    kSmallFileMax,
    kSmallFileMax,
    kSmallFileMax,
    kSmallFileMax,
    kSmallFileMax,
    kMaxRecords* TOSKAVEL_AREA_RECORD_BYTES,
    kSmallFileMax,
    kPictureMax,
    kPictureMax,
};

// The first 16 bytes of each placement record hold its name, which toskavel_placement_get copies
// out.
constexpr size_t kPlacementNameBytes = 16;
// SCENARIO.DAT is accepted only at 375 or 376 bytes; WORLD.DAT, below, only at 44 or 9 bytes.
constexpr size_t kScenarioMetaMin = 375;
constexpr size_t kScenarioMetaMax = 376;
constexpr size_t kWorldLong = 44;
constexpr size_t kWorldShort = 9;

// The shared check of CITY.DAT, RUIN.DAT and SITE.DAT: a u16 count, then the
// records back to back, each with its coordinates on the map when one is given.
toskavel_status placement_parse(const uint8_t* data, size_t size, const toskavel_map* map, uint16_t record_size,
                                uint16_t x_offset, uint16_t y_offset, toskavel_placement_table* out) {
    // out is cleared on every path, so a failed check always leaves an empty table.
    if (!data || !out) {
        if (out) *out = {};
        return TOSKAVEL_INVALID;
    }
    *out = {};
    if (size < 2) return TOSKAVEL_TRUNCATED;
    uint16_t count = toskavel_bytes::le16(data);
    // The count is widened so the product cannot overflow. With records of 10 bytes and a count of
    // 3, need is 32: 31 bytes is truncated, and 33 is invalid because trailing bytes are refused
    // rather than ignored.
    uint64_t need = 2 + static_cast<uint64_t>(count) * record_size;
    if (size < need) return TOSKAVEL_TRUNCATED;
    if (size > need) return TOSKAVEL_INVALID;
    const uint8_t* records = data + 2;
    // Coordinates are checked against the map's width, not its stride, so a record placed in the
    // padding columns is refused. Without a map, coordinates go unchecked.
    if (map) {
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* r = records + static_cast<size_t>(i) * record_size;
            if (toskavel_bytes::le16(r + x_offset) >= map->width || toskavel_bytes::le16(r + y_offset) >= map->height)
                return TOSKAVEL_INVALID;
        }
    }
    *out = {records, count, record_size, x_offset, y_offset};
    return TOSKAVEL_OK;
}

// A file that is present but unreadable, or that failed its check, has a status other than OK, so
// its view is never handed out.
bool slot_ok(const toskavel_scenario* s, uint32_t i) {
    return s && s->files[i].present && s->files[i].status == TOSKAVEL_OK;
}

// Checks every file after MAP.DAT and fills its view when it passes.
void check_files(toskavel_scenario* s) {
    // open calls this only after toskavel_map_parse has succeeded, so placement coordinates are
    // checked against real map dimensions.
    const toskavel_map* map = &s->map;
    // The loop starts at 1 to skip MAP.DAT, which open has already parsed.
    for (uint32_t i = 1; i < TOSKAVEL_SCN_FILE_COUNT; ++i) {
        toskavel_scenario_slot& f = s->files[i];
        if (!f.present || f.status != TOSKAVEL_OK) continue;  // unreadable: its read status stands
        const uint8_t* d = f.data;
        size_t n = f.size;
        switch (i) {
        case TOSKAVEL_SCN_CITY: f.status = toskavel_city_table_parse(d, n, map, &s->cities); break;
        case TOSKAVEL_SCN_RUIN: f.status = toskavel_ruin_table_parse(d, n, map, &s->ruins); break;
        case TOSKAVEL_SCN_SITE: f.status = toskavel_site_table_parse(d, n, map, &s->sites); break;
        case TOSKAVEL_SCN_TERRAIN:
            f.status = toskavel_scn_blob_parse(d, n, TOSKAVEL_TERRAIN_DAT_BYTES, &s->terrain);
            break;
        case TOSKAVEL_SCN_TERRCOL:
            f.status = toskavel_scn_blob_parse(d, n, TOSKAVEL_TERRCOL_DAT_BYTES, &s->terrcol);
            break;
        case TOSKAVEL_SCN_ITEM: f.status = toskavel_scn_blob_parse(d, n, TOSKAVEL_ITEM_DAT_BYTES, &s->item); break;
        case TOSKAVEL_SCN_MISC: f.status = toskavel_scn_blob_parse(d, n, TOSKAVEL_MISC_DAT_BYTES, &s->misc); break;
        case TOSKAVEL_SCN_SIDES: f.status = toskavel_sides_parse(d, n, &s->sides); break;
        case TOSKAVEL_SCN_SCENARIO:
            f.status = toskavel_scenario_meta_parse(d, n);
            // SCENARIO.DAT and WORLD.DAT get no typed view. Their raw span is kept only after the
            // size check passes.
            if (f.status == TOSKAVEL_OK) s->scenario_meta = {d, n};
            break;
        case TOSKAVEL_SCN_AREA: f.status = toskavel_area_parse(d, n, &s->areas); break;
        case TOSKAVEL_SCN_WORLD:
            f.status = toskavel_world_parse(d, n);
            if (f.status == TOSKAVEL_OK) s->world = {d, n};
            break;
        case TOSKAVEL_SCN_STRAT_L:
        case TOSKAVEL_SCN_STRAT_S:
            // Only the size is checked here; the contents when decoded.
            f.status = n < TOSKAVEL_MINIMAP_MIN_BYTES ? TOSKAVEL_TRUNCATED : TOSKAVEL_OK;
            break;
        // An index with no case keeps its read status.
        default: break;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- opening

toskavel_status toskavel_scenario_open(toskavel_scenario** out, const char* folder) {
    // out is cleared first, so every failure leaves the caller with null.
    if (out) *out = nullptr;
    if (!out || !folder) return TOSKAVEL_INVALID;

    toskavel_vfs* vfs = nullptr;
    toskavel_status st = toskavel_vfs_open(&vfs, folder, nullptr, nullptr);
    if (st != TOSKAVEL_OK) return st;

    // calloc zeroes every slot, so a file not found keeps present 0, null data, size 0 and empty
    // views.
    auto* s = static_cast<toskavel_scenario*>(std::calloc(1, sizeof(toskavel_scenario)));
    if (!s) {
        toskavel_vfs_close(vfs);
        return TOSKAVEL_NO_MEMORY;
    }
    for (uint32_t i = 0; i < TOSKAVEL_SCN_FILE_COUNT; ++i) {
        toskavel_scenario_slot& f = s->files[i];
        uint8_t* data = nullptr;
        size_t size = 0;
        // The read is capped at kFileMax[i]. A file over the cap fails here and is recorded as
        // present with the read's status.
        const toskavel_status read = toskavel_vfs_read_file_max(vfs, kFileNames[i], kFileMax[i], &data, &size);
        if (read == TOSKAVEL_OK) {
            f.data = data;
            f.size = size;
            f.present = 1;
            f.status = TOSKAVEL_OK;
        } else if (read == TOSKAVEL_NOT_FOUND) {
            f.status = TOSKAVEL_NOT_FOUND;
        } else {
            // There but unreadable (permissions, size, memory, a path too
            // long): a fault of the folder, never mistaken for an absent file.
            f.present = 1;
            f.status = read;
        }
    }
    // Every file's bytes are in memory by now, so the file system can close before any parsing
    // starts.
    toskavel_vfs_close(vfs);

    // Nothing else can be checked without a readable map. The open fails with that file's own
    // status, for example TOSKAVEL_NOT_FOUND when it is absent.
    if (!s->files[TOSKAVEL_SCN_MAP].present || s->files[TOSKAVEL_SCN_MAP].status != TOSKAVEL_OK) {
        // The status is copied out before close frees the scenario that holds it.
        const toskavel_status map_status = s->files[TOSKAVEL_SCN_MAP].status;
        toskavel_scenario_close(s);
        return map_status;
    }
    st = toskavel_map_parse(s->files[TOSKAVEL_SCN_MAP].data, s->files[TOSKAVEL_SCN_MAP].size, &s->map);
    s->files[TOSKAVEL_SCN_MAP].status = st;
    if (st != TOSKAVEL_OK) {
        toskavel_scenario_close(s);
        return st;
    }
    // Failures found by check_files stay in their own slots and never fail the open.
    check_files(s);
    *out = s;
    return TOSKAVEL_OK;
}

void toskavel_scenario_close(toskavel_scenario* scenario) {
    if (!scenario) return;
    // Absent slots hold null, which free ignores. Every view points into these buffers and becomes
    // invalid here.
    for (toskavel_scenario_slot& f : scenario->files) std::free(f.data);
    std::free(scenario);
}

// ---------------------------------------------------------------- per-file queries

int toskavel_scenario_present(const toskavel_scenario* scenario, uint32_t i) {
    if (!scenario || i >= TOSKAVEL_SCN_FILE_COUNT) return 0;
    return scenario->files[i].present ? 1 : 0;
}

toskavel_status toskavel_scenario_status(const toskavel_scenario* scenario, uint32_t i) {
    if (!scenario || i >= TOSKAVEL_SCN_FILE_COUNT) return TOSKAVEL_INVALID;
    // An absent file reads as NOT_FOUND; a present one gives its read or check status.
    if (!scenario->files[i].present) return TOSKAVEL_NOT_FOUND;
    return scenario->files[i].status;
}

// Out of range gives an empty name, not null.
const char* toskavel_scenario_file_name(uint32_t i) { return i < TOSKAVEL_SCN_FILE_COUNT ? kFileNames[i] : ""; }

uint64_t toskavel_scenario_file_max(uint32_t i) { return i < TOSKAVEL_SCN_FILE_COUNT ? kFileMax[i] : 0; }

// Raw bytes are returned even for a file that failed its check, as long as it is present. A
// present but unreadable file keeps null data and size 0 from calloc, so null comes back with size
// 0.
const uint8_t* toskavel_scenario_blob(const toskavel_scenario* scenario, uint32_t i, size_t* size_out) {
    if (size_out) *size_out = 0;
    if (!scenario || i >= TOSKAVEL_SCN_FILE_COUNT || !scenario->files[i].present) return nullptr;
    if (size_out) *size_out = scenario->files[i].size;
    return scenario->files[i].data;
}

// ---------------------------------------------------------------- typed views

const toskavel_map* toskavel_scenario_map(const toskavel_scenario* scenario) {
    // An opened scenario always has a parsed map, so this view needs no status check.
    return scenario ? &scenario->map : nullptr;
}

const toskavel_placement_table* toskavel_scenario_cities(const toskavel_scenario* scenario) {
    return slot_ok(scenario, TOSKAVEL_SCN_CITY) ? &scenario->cities : nullptr;
}

const toskavel_placement_table* toskavel_scenario_ruins(const toskavel_scenario* scenario) {
    return slot_ok(scenario, TOSKAVEL_SCN_RUIN) ? &scenario->ruins : nullptr;
}

const toskavel_placement_table* toskavel_scenario_sites(const toskavel_scenario* scenario) {
    return slot_ok(scenario, TOSKAVEL_SCN_SITE) ? &scenario->sites : nullptr;
}

const toskavel_sides* toskavel_scenario_sides(const toskavel_scenario* scenario) {
    return slot_ok(scenario, TOSKAVEL_SCN_SIDES) ? &scenario->sides : nullptr;
}

const toskavel_area_table* toskavel_scenario_areas(const toskavel_scenario* scenario) {
    return slot_ok(scenario, TOSKAVEL_SCN_AREA) ? &scenario->areas : nullptr;
}

// The picture is decoded again on every call. Only presence is consulted here, not the slot's
// status.
toskavel_status toskavel_scenario_minimap(const toskavel_scenario* scenario, int large, toskavel_indexed_image* out) {
    if (out) *out = {};
    if (!scenario || !out) return TOSKAVEL_INVALID;
    const toskavel_scenario_slot& f = scenario->files[large ? TOSKAVEL_SCN_STRAT_L : TOSKAVEL_SCN_STRAT_S];
    if (!f.present) return TOSKAVEL_NOT_FOUND;
    toskavel_status st = toskavel_bmp_decode(f.data, f.size, out);
    if (st != TOSKAVEL_OK) return st;
    // The large picture must decode to 200 by 250 and the small one to 100 by 125. Any other size
    // frees the image and is refused.
    const uint16_t want_w = large ? 200 : 100;
    const uint16_t want_h = large ? 250 : 125;
    if (out->width != want_w || out->height != want_h) {
        toskavel_bmp_free(out);
        return TOSKAVEL_INVALID;
    }
    return TOSKAVEL_OK;
}

// ---------------------------------------------------------------- map

const uint8_t* toskavel_map_cell(const toskavel_map* map, uint32_t x, uint32_t y) {
    // The bound is the stride, not the width, so padding cells are reachable; use
    // toskavel_map_in_map for the playable area. For example, with stride 128, cell (5, 2) starts
    // at (2 * 128 + 5) * TOSKAVEL_MAP_CELL_BYTES.
    if (!map || !map->cells || x >= map->stride || y >= map->height) return nullptr;
    // A view put together by hand may claim more cells than it carries.
    uint64_t at = (static_cast<uint64_t>(y) * map->stride + x) * TOSKAVEL_MAP_CELL_BYTES;
    if (at + TOSKAVEL_MAP_CELL_BYTES > map->cell_bytes) return nullptr;
    return map->cells + at;
}

// Unlike toskavel_map_cell, this tests the width, so padding columns count as outside.
int toskavel_map_in_map(const toskavel_map* map, uint32_t x, uint32_t y) {
    return map && x < map->width && y < map->height ? 1 : 0;
}

toskavel_status toskavel_map_parse(const uint8_t* data, size_t size, toskavel_map* out) {
    if (!data || !out) {
        if (out) *out = {};
        return TOSKAVEL_INVALID;
    }
    *out = {};
    if (size < TOSKAVEL_MAP_HEADER_BYTES) return TOSKAVEL_TRUNCATED;
    // The header opens with five little-endian 16-bit words at offsets 0, 2, 4, 6 and 8.
    const uint32_t width = toskavel_bytes::le16(data);
    const uint32_t height = toskavel_bytes::le16(data + 2);
    const uint32_t stride = toskavel_bytes::le16(data + 4);
    const uint32_t log2 = toskavel_bytes::le16(data + 6);
    const uint32_t cells = toskavel_bytes::le16(data + 8);
    if (width == 0 || height == 0) return TOSKAVEL_INVALID;
    // The stride must be the smallest power of two not below the width. Width 100 gives stride 128
    // and log2 7, width 128 gives 128 and 7, and width 1 gives 1 and 0.
    uint32_t want_stride = 1, want_log2 = 0;
    while (want_stride < width) {
        want_stride <<= 1;
        ++want_log2;
    }
    if (stride != want_stride) return TOSKAVEL_INVALID;
    const uint64_t total = static_cast<uint64_t>(height) * stride;
    // The cell total must fit the 16-bit count. Stride 128 by height 200 is 25,600 and passes,
    // while 256 by 256 is 65,536 and is refused.
    if (log2 != want_log2 || total > 65535) return TOSKAVEL_INVALID;
    if (cells != total) return TOSKAVEL_INVALID;
    // These header words and bytes must hold these fixed values exactly.
    if (toskavel_bytes::le16(data + 10) != 250 || toskavel_bytes::le16(data + 12) != 200) return TOSKAVEL_INVALID;
    for (size_t i = 14; i < 18; ++i)
        if (data[i] != 0) return TOSKAVEL_INVALID;
    // The file must be exactly the header plus every cell, padding included; shorter is truncated
    // and longer is invalid.
    const uint64_t need = TOSKAVEL_MAP_HEADER_BYTES + total * TOSKAVEL_MAP_CELL_BYTES;
    if (size < need) return TOSKAVEL_TRUNCATED;
    if (size > need) return TOSKAVEL_INVALID;
    out->width = static_cast<uint16_t>(width);
    out->height = static_cast<uint16_t>(height);
    out->stride = static_cast<uint16_t>(stride);
    out->stride_log2 = static_cast<uint16_t>(log2);
    out->cell_count = static_cast<uint16_t>(cells);
    out->cells = data + TOSKAVEL_MAP_HEADER_BYTES;
    out->cell_bytes = static_cast<size_t>(total * TOSKAVEL_MAP_CELL_BYTES);
    return TOSKAVEL_OK;
}

// ---------------------------------------------------------------- placements

toskavel_status toskavel_city_table_parse(const uint8_t* data, size_t size, const toskavel_map* map,
                                          toskavel_placement_table* out) {
    // City records keep their coordinate words at offsets 162 and 164; ruins and sites share
    // offsets 148 and 150.
    return placement_parse(data, size, map, TOSKAVEL_CITY_RECORD_BYTES, 162, 164, out);
}

toskavel_status toskavel_ruin_table_parse(const uint8_t* data, size_t size, const toskavel_map* map,
                                          toskavel_placement_table* out) {
    return placement_parse(data, size, map, TOSKAVEL_RUIN_RECORD_BYTES, 148, 150, out);
}

toskavel_status toskavel_site_table_parse(const uint8_t* data, size_t size, const toskavel_map* map,
                                          toskavel_placement_table* out) {
    return placement_parse(data, size, map, TOSKAVEL_SITE_RECORD_BYTES, 148, 150, out);
}

toskavel_status toskavel_placement_get(const toskavel_placement_table* table, uint32_t i, toskavel_placement* out) {
    if (out) *out = {};
    // A null records pointer means the table was never filled, for example after a failed check.
    if (!table || !out || !table->records) return TOSKAVEL_INVALID;
    // A table put together by hand must still hold the name and both words
    // inside each record.
    const uint32_t rs = table->record_size;
    if (rs < kPlacementNameBytes || static_cast<uint32_t>(table->x_offset) + 2 > rs ||
        static_cast<uint32_t>(table->y_offset) + 2 > rs)
        return TOSKAVEL_INVALID;
    // An index past the count returns OVERRUN, kept apart from INVALID for a malformed table.
    if (i >= table->count) return TOSKAVEL_OVERRUN;
    const uint8_t* r = table->records + static_cast<size_t>(i) * rs;
    toskavel_text::copy(out->name, sizeof out->name, r, kPlacementNameBytes);
    out->x = toskavel_bytes::le16(r + table->x_offset);
    out->y = toskavel_bytes::le16(r + table->y_offset);
    // The record pointer points into the file bytes and is valid only while the scenario stays
    // open.
    out->record = r;
    return TOSKAVEL_OK;
}

// ---------------------------------------------------------------- sides

toskavel_status toskavel_sides_parse(const uint8_t* data, size_t size, toskavel_sides* out) {
    if (out) *out = {};
    if (!data || !out) return TOSKAVEL_INVALID;
    // SIDES.DAT must be exactly TOSKAVEL_SIDES_DAT_BYTES long; its records are fixed-size and back
    // to back.
    if (size < TOSKAVEL_SIDES_DAT_BYTES) return TOSKAVEL_TRUNCATED;
    if (size > TOSKAVEL_SIDES_DAT_BYTES) return TOSKAVEL_INVALID;
    out->records = data;
    return TOSKAVEL_OK;
}

const uint8_t* toskavel_sides_record(const toskavel_sides* sides, uint32_t i) {
    // The last record is the neutral one, as toskavel_sides_neutral_record shows.
    if (!sides || !sides->records || i >= TOSKAVEL_SIDE_RECORDS) return nullptr;
    return sides->records + static_cast<size_t>(i) * TOSKAVEL_SIDE_RECORD_BYTES;
}

const uint8_t* toskavel_sides_neutral_record(const toskavel_sides* sides) {
    return toskavel_sides_record(sides, TOSKAVEL_SIDE_RECORDS - 1);
}

int toskavel_sides_active(const toskavel_sides* sides, uint32_t i) {
    const uint8_t* r = toskavel_sides_record(sides, i);
    // A record counts as active when its first byte is nonzero; a bad index counts as inactive.
    return r && r[0] != 0 ? 1 : 0;
}

int toskavel_sides_active_count(const toskavel_sides* sides) {
    int n = 0;
    // Every record except the last, neutral one is counted.
    for (uint32_t i = 0; i + 1 < TOSKAVEL_SIDE_RECORDS; ++i) n += toskavel_sides_active(sides, i);
    return n;
}

// Fields are read at fixed offsets: active byte 0, name at 1, text at 33, 9-byte tags at 161 and
// from 170, 16-bit words at 206, 210 and 216, a second name at 228, and twenty 9-byte tags from
// 260. Bytes between these fields are not read.
toskavel_status toskavel_side_record_parse(const uint8_t* record, size_t size, toskavel_side_info* out) {
    if (out) std::memset(out, 0, sizeof *out);
    if (!record || !out) return TOSKAVEL_INVALID;
    if (size < TOSKAVEL_SIDE_RECORD_BYTES) return TOSKAVEL_TRUNCATED;
    if (size > TOSKAVEL_SIDE_RECORD_BYTES) return TOSKAVEL_INVALID;
    out->active = record[0];
    toskavel_text::copy(out->name, sizeof out->name, record + 1, 32);
    toskavel_text::copy(out->text, sizeof out->text, record + 33, 128);
    toskavel_text::copy(out->first_tag, sizeof out->first_tag, record + 161, 9);
    for (size_t i = 0; i < 4; ++i) toskavel_text::copy(out->tags[i], sizeof out->tags[i], record + 170 + 9 * i, 9);
    out->first_word = toskavel_bytes::le16(record + 206);
    out->second_word = toskavel_bytes::le16(record + 210);
    out->third_word = toskavel_bytes::le16(record + 216);
    toskavel_text::copy(out->second_name, sizeof out->second_name, record + 228, 32);
    for (size_t i = 0; i < 20; ++i)
        toskavel_text::copy(out->more_tags[i], sizeof out->more_tags[i], record + 260 + 9 * i, 9);
    out->record = record;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_sides_get(const toskavel_sides* sides, uint32_t i, toskavel_side_info* out) {
    if (out) std::memset(out, 0, sizeof *out);
    if (!sides || !out || !sides->records) return TOSKAVEL_INVALID;
    if (i >= TOSKAVEL_SIDE_RECORDS) return TOSKAVEL_OVERRUN;
    // The exact record size is passed, so the size checks inside the record parse always pass
    // here.
    return toskavel_side_record_parse(toskavel_sides_record(sides, i), TOSKAVEL_SIDE_RECORD_BYTES, out);
}

toskavel_status toskavel_sides_neutral(const toskavel_sides* sides, toskavel_side_info* out) {
    return toskavel_sides_get(sides, TOSKAVEL_SIDE_RECORDS - 1, out);
}

// ---------------------------------------------------------------- areas and blobs

toskavel_status toskavel_area_parse(const uint8_t* data, size_t size, toskavel_area_table* out) {
    if (out) *out = {};
    if (!data || !out) return TOSKAVEL_INVALID;
    // AREA.DAT has no count prefix: the count is its size divided by the record size. An empty
    // file or a partial record is refused.
    if (size == 0 || size % TOSKAVEL_AREA_RECORD_BYTES != 0) return TOSKAVEL_INVALID;
    *out = {data, size / TOSKAVEL_AREA_RECORD_BYTES};
    return TOSKAVEL_OK;
}

toskavel_status toskavel_area_name(const toskavel_area_table* table, size_t i, char* dst, size_t dst_size) {
    if (dst && dst_size > 0) dst[0] = '\0';
    if (!table || !dst || dst_size == 0 || !table->records) return TOSKAVEL_INVALID;
    if (i >= table->count) return TOSKAVEL_OVERRUN;
    // The whole record is copied as the name.
    toskavel_text::copy(dst, dst_size, table->records + i * TOSKAVEL_AREA_RECORD_BYTES, TOSKAVEL_AREA_RECORD_BYTES);
    return TOSKAVEL_OK;
}

// The blob must be exactly the expected size; shorter is truncated and longer is invalid.
toskavel_status toskavel_scn_blob_parse(const uint8_t* data, size_t size, size_t expected, toskavel_scn_blob* out) {
    if (out) *out = {};
    if (!data || !out) return TOSKAVEL_INVALID;
    if (size < expected) return TOSKAVEL_TRUNCATED;
    if (size > expected) return TOSKAVEL_INVALID;
    *out = {data, size};
    return TOSKAVEL_OK;
}

// Only the size is checked; the contents are not examined.
toskavel_status toskavel_scenario_meta_parse(const uint8_t* data, size_t size) {
    if (!data) return TOSKAVEL_INVALID;
    if (size < kScenarioMetaMin) return TOSKAVEL_TRUNCATED;
    if (size > kScenarioMetaMax) return TOSKAVEL_INVALID;
    return TOSKAVEL_OK;
}

toskavel_status toskavel_world_parse(const uint8_t* data, size_t size) {
    if (!data) return TOSKAVEL_INVALID;
    // Exactly 44 or 9 bytes pass. Below 9 is truncated, and 10 to 43 or more than 44 is invalid.
    if (size == kWorldLong || size == kWorldShort) return TOSKAVEL_OK;
    if (size < kWorldShort) return TOSKAVEL_TRUNCATED;
    return TOSKAVEL_INVALID;
}
