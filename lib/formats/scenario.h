// Reader of a scenario folder: the fourteen data files of one scenario (map,
// city, ruin and site placements, terrain tables, side records, area names,
// two strategic minimaps and a few blobs), read in one go through a data-root
// index opened on the folder itself, so the names match in any letter case.
//
// Only MAP.DAT is required. Every other file may be absent or fail its check
// without failing the open; its typed view is then null, but its bytes are
// still handed out raw. A file that is there but cannot be read (permissions,
// above the largest size its format allows, memory) counts as present, with
// the read's status and no bytes. All views point into buffers the handle owns and live
// as long as the handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "lib/core/error.h"
#include "lib/formats/indexed_image.h"

enum toskavel_scenario_file : uint32_t {
    TOSKAVEL_SCN_MAP = 0,       // "MAP.DAT"
    TOSKAVEL_SCN_CITY = 1,      // "CITY.DAT"
    TOSKAVEL_SCN_RUIN = 2,      // "RUIN.DAT"
    TOSKAVEL_SCN_SITE = 3,      // "SITE.DAT"
    TOSKAVEL_SCN_TERRAIN = 4,   // "TERRAIN.DAT"
    TOSKAVEL_SCN_TERRCOL = 5,   // "TERRCOL.DAT"
    TOSKAVEL_SCN_ITEM = 6,      // "ITEM.DAT"
    TOSKAVEL_SCN_MISC = 7,      // "MISC.DAT"
    TOSKAVEL_SCN_SIDES = 8,     // "SIDES.DAT"
    TOSKAVEL_SCN_SCENARIO = 9,  // "SCENARIO.DAT"
    TOSKAVEL_SCN_AREA = 10,     // "AREA.DAT"
    TOSKAVEL_SCN_WORLD = 11,    // "WORLD.DAT"
    TOSKAVEL_SCN_STRAT_L = 12,  // "STRAT_L.BMP"
    TOSKAVEL_SCN_STRAT_S = 13,  // "STRAT_S.BMP"
};
inline constexpr uint32_t TOSKAVEL_SCN_FILE_COUNT = 14;

// Sizes of the files with a fixed layout.
inline constexpr size_t TOSKAVEL_MAP_HEADER_BYTES = 18;
inline constexpr size_t TOSKAVEL_MAP_CELL_BYTES = 10;
inline constexpr size_t TOSKAVEL_CITY_RECORD_BYTES = 208;
inline constexpr size_t TOSKAVEL_RUIN_RECORD_BYTES = 192;
inline constexpr size_t TOSKAVEL_SITE_RECORD_BYTES = 154;
inline constexpr size_t TOSKAVEL_TERRAIN_DAT_BYTES = 508;
inline constexpr size_t TOSKAVEL_TERRCOL_DAT_BYTES = 1942;
inline constexpr size_t TOSKAVEL_ITEM_DAT_BYTES = 362;
inline constexpr size_t TOSKAVEL_MISC_DAT_BYTES = 348;
inline constexpr size_t TOSKAVEL_SIDE_RECORD_BYTES = 452;
inline constexpr size_t TOSKAVEL_SIDE_RECORDS = 9;  // 0..7 playable slots, 8 neutral
inline constexpr size_t TOSKAVEL_SIDES_DAT_BYTES = TOSKAVEL_SIDE_RECORDS * TOSKAVEL_SIDE_RECORD_BYTES;
inline constexpr size_t TOSKAVEL_AREA_RECORD_BYTES = 34;
inline constexpr size_t TOSKAVEL_MINIMAP_MIN_BYTES = 54;

// The tile map. The cell of tile (x, y) is the 10-byte record at
// cells + (x + y * stride) * 10; columns from width up to stride are padding.
struct toskavel_map {
    uint16_t width;
    uint16_t height;
    uint16_t stride;
    uint16_t stride_log2;
    uint16_t cell_count;
    const uint8_t* cells;
    size_t cell_bytes;
};

// Records of CITY.DAT, RUIN.DAT or SITE.DAT, back to back.
struct toskavel_placement_table {
    const uint8_t* records;
    uint16_t count;
    uint16_t record_size;
    uint16_t x_offset;
    uint16_t y_offset;
};

struct toskavel_placement {
    char name[17];
    uint16_t x;
    uint16_t y;
    const uint8_t* record;  // the whole raw record
};

// The nine 452-byte records of SIDES.DAT.
struct toskavel_sides {
    const uint8_t* records;
};

struct toskavel_side_info {
    uint8_t active;
    char name[33];
    char text[129];
    char first_tag[10];
    char tags[4][10];
    uint16_t first_word;
    uint16_t second_word;
    uint16_t third_word;
    char second_name[33];
    char more_tags[20][10];
    const uint8_t* record;
};

// The 34-character area names of AREA.DAT.
struct toskavel_area_table {
    const uint8_t* records;
    size_t count;
};

// A file kept as raw bytes.
struct toskavel_scn_blob {
    const uint8_t* data;
    size_t size;
};

struct toskavel_scenario_slot {
    uint8_t* data;
    size_t size;
    uint8_t present;
    toskavel_status status;
};

// An opened scenario folder (one heap object, freed by toskavel_scenario_close).
// A view whose file is absent or failed its check is all zero.
struct toskavel_scenario {
    toskavel_scenario_slot files[TOSKAVEL_SCN_FILE_COUNT];
    toskavel_map map;
    toskavel_placement_table cities;
    toskavel_placement_table ruins;
    toskavel_placement_table sites;
    toskavel_sides sides;
    toskavel_area_table areas;
    toskavel_scn_blob terrain;
    toskavel_scn_blob terrcol;
    toskavel_scn_blob item;
    toskavel_scn_blob misc;
    toskavel_scn_blob scenario_meta;
    toskavel_scn_blob world;
};

// Opening and closing. *out is set to null first and receives the handle on
// success. 1 when MAP.DAT is absent; its read status when it cannot be read
// (2, or 5 when too large); MAP.DAT's check status when it fails;
// the index's status when the folder cannot be indexed; 7 for memory; 3 for
// null arguments.
toskavel_status toskavel_scenario_open(toskavel_scenario** out, const char* folder);
void toskavel_scenario_close(toskavel_scenario* scenario);

// Per-file queries, by toskavel_scenario_file index.
int toskavel_scenario_present(const toskavel_scenario* scenario, uint32_t i);
// 1 when the file is absent, else its read status when it could not be read,
// else its check result; 3 for null or i > 13.
toskavel_status toskavel_scenario_status(const toskavel_scenario* scenario, uint32_t i);
const char* toskavel_scenario_file_name(uint32_t i);  // "" for i > 13
// The largest file i the reader accepts (a larger one is refused unread);
// 0 for i > 13.
uint64_t toskavel_scenario_file_max(uint32_t i);
// The bytes as read, whether or not their check passed; null and 0 when absent.
const uint8_t* toskavel_scenario_blob(const toskavel_scenario* scenario, uint32_t i, size_t* size_out);

// Typed views; null for a null handle, and (all but the map) unless the
// file's status is 0.
const toskavel_map* toskavel_scenario_map(const toskavel_scenario* scenario);
const toskavel_placement_table* toskavel_scenario_cities(const toskavel_scenario* scenario);
const toskavel_placement_table* toskavel_scenario_ruins(const toskavel_scenario* scenario);
const toskavel_placement_table* toskavel_scenario_sites(const toskavel_scenario* scenario);
const toskavel_sides* toskavel_scenario_sides(const toskavel_scenario* scenario);
const toskavel_area_table* toskavel_scenario_areas(const toskavel_scenario* scenario);

// Decodes STRAT_L.BMP (large != 0, must be 200 x 250) or STRAT_S.BMP
// (100 x 125). 1 when the file is absent; the decoder's status when decoding
// fails; TOSKAVEL_INVALID for another size or null arguments. The caller frees the image
// with toskavel_bmp_free.
toskavel_status toskavel_scenario_minimap(const toskavel_scenario* scenario, int large, toskavel_indexed_image* out);

// Map.
// The cell of (x, y); padding columns up to the stride are reachable. Null
// for a missing map or cells, x >= stride, y >= height, or a cell that lies
// outside the view's cell bytes.
const uint8_t* toskavel_map_cell(const toskavel_map* map, uint32_t x, uint32_t y);
int toskavel_map_in_map(const toskavel_map* map, uint32_t x, uint32_t y);
toskavel_status toskavel_map_parse(const uint8_t* data, size_t size, toskavel_map* out);

// Placements. map may be null; when given, every record must lie on it.
toskavel_status toskavel_city_table_parse(const uint8_t* data, size_t size, const toskavel_map* map,
                                          toskavel_placement_table* out);
toskavel_status toskavel_ruin_table_parse(const uint8_t* data, size_t size, const toskavel_map* map,
                                          toskavel_placement_table* out);
toskavel_status toskavel_site_table_parse(const uint8_t* data, size_t size, const toskavel_map* map,
                                          toskavel_placement_table* out);
// TOSKAVEL_OVERRUN when i >= count; TOSKAVEL_INVALID for null arguments or a table whose records cannot
// hold a name and coordinates.
toskavel_status toskavel_placement_get(const toskavel_placement_table* table, uint32_t i, toskavel_placement* out);

// Sides.
toskavel_status toskavel_sides_parse(const uint8_t* data, size_t size, toskavel_sides* out);
const uint8_t* toskavel_sides_record(const toskavel_sides* sides, uint32_t i);
const uint8_t* toskavel_sides_neutral_record(const toskavel_sides* sides);
int toskavel_sides_active(const toskavel_sides* sides, uint32_t i);
int toskavel_sides_active_count(const toskavel_sides* sides);  // records 0..7 only
toskavel_status toskavel_side_record_parse(const uint8_t* record, size_t size, toskavel_side_info* out);
toskavel_status toskavel_sides_get(const toskavel_sides* sides, uint32_t i, toskavel_side_info* out);
toskavel_status toskavel_sides_neutral(const toskavel_sides* sides, toskavel_side_info* out);

// Areas and blobs.
toskavel_status toskavel_area_parse(const uint8_t* data, size_t size, toskavel_area_table* out);
toskavel_status toskavel_area_name(const toskavel_area_table* table, size_t i, char* dst, size_t dst_size);
// Exact size: shorter 4, longer 3.
toskavel_status toskavel_scn_blob_parse(const uint8_t* data, size_t size, size_t expected, toskavel_scn_blob* out);
// SCENARIO.DAT: 375 or 376 bytes.
toskavel_status toskavel_scenario_meta_parse(const uint8_t* data, size_t size);
// WORLD.DAT: 44 or 9 bytes.
toskavel_status toskavel_world_parse(const uint8_t* data, size_t size);

struct toskavel_scenario_closer {
    void operator()(toskavel_scenario* scenario) const { toskavel_scenario_close(scenario); }
};
// Owns an opened scenario folder and closes it on every way out.
using toskavel_scenario_owner = std::unique_ptr<toskavel_scenario, toskavel_scenario_closer>;
