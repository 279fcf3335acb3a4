// The map sprite sheets of a session: names from TERRAIN.DAT and MISC.DAT
// (or the default stems), PCX files read through the data-root index, and
// per sheet a lookup table into the screen palette and a colour-key table,
// built once so that drawing costs a table lookup per pixel.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "lib/draw/fb.h"
#include "lib/formats/pcx.h"
#include "lib/formats/vfs.h"
#include "lib/frontend/frontend_internal.h"

namespace {

constexpr uint32_t NO_KEY = 256;
constexpr uint32_t CITY_EMPTY_KEY = 97;
constexpr uint32_t RUIN_EMPTY_KEY = 101;

constexpr const char* TERRAIN_DEFAULT[11] = {"plains0", "forest0", "hills0", "mount0", "swamp0", "desert0",
                                             "tundra0", "lava0",   "water0", "shore0", "bridge0"};
constexpr const char* CITY_DEFAULT[4] = {"stdcast0", "oldfort", "elfcastl", "orchuts"};
constexpr const char* RUIN_DEFAULT[8] = {"henge", "tower", "cave", "monolith", "ruin_lrg", "ruin_sml", "tomb", "one"};
constexpr const char* SITE_DEFAULT[8] = {"port",  "goldmine", "field",    "Dshrine",
                                         "smith", "mstable",  "weaponsm", "e_shrine"};

struct Blob {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

bool load_pcx_vfs(const toskavel_vfs* vfs, const char* path, toskavel_indexed_image* image) {
    *image = toskavel_indexed_image{};
    if (!vfs || !path || !path[0]) return false;
    uint8_t* bytes = nullptr;
    size_t size = 0;
    if (toskavel_vfs_read_file(vfs, path, &bytes, &size) != TOSKAVEL_OK) return false;
    const toskavel_status st = toskavel_pcx_decode(bytes, size, image);
    std::free(bytes);
    if (st == TOSKAVEL_OK) return true;
    toskavel_pcx_free(image);
    return false;
}

// Loads the sheet named at the blob offset (or by default) from the folder; false when it has no name or cannot be
// read.
bool load_sheet(const toskavel_vfs* vfs, const Blob& blob, uint64_t offset, const char* fallback, const char* folder,
                toskavel_indexed_image* image) {
    *image = toskavel_indexed_image{};
    char stem[10];
    extract_stem9(blob.data, blob.size, offset, fallback, stem);
    if (!stem[0]) return false;
    char path[64];
    std::snprintf(path, sizeof path, "%s%s.pcx", folder, stem);
    return load_pcx_vfs(vfs, path, image);
}

uint32_t top_left_key(const toskavel_indexed_image& image, uint32_t empty) {
    return image.pixels && image.width > 0 && image.height > 0 ? image.pixels[0] : empty;
}

// Decodes the sheet named at the blob offset (or by default) into the next
// of the record's pictures and points `sheet` at it, with its lookup table
// into the screen palette; false when it has no name or cannot be read.
bool load_into(toskavel_map_sprites* s, uint32_t* decoded, const toskavel_vfs* vfs, const Blob& blob, uint64_t offset,
               const char* fallback, const char* folder, const uint8_t* screen, toskavel_sheet* sheet) {
    toskavel_indexed_image& picture = s->pictures[*decoded];
    if (!load_sheet(vfs, blob, offset, fallback, folder, &picture)) return false;
    ++*decoded;
    toskavel_sheet_take(sheet, &picture, screen);
    return true;
}

// One keyed sheet kind: its sheets and where their names are.
struct KeyedSheets {
    toskavel_sheet* sheets;
    uint32_t count;
    const Blob* blob;
    uint64_t first_offset;
    const char* const* defaults;
    const char* folder;
    uint32_t empty_key;  // NO_KEY: the kind has no key index
};

void load_keyed(toskavel_map_sprites* s, uint32_t* decoded, const toskavel_vfs* vfs, const uint8_t* screen,
                const KeyedSheets& k) {
    for (uint32_t i = 0; i < k.count; ++i) {
        toskavel_sheet& sheet = k.sheets[i];
        if (!load_into(s, decoded, vfs, *k.blob, k.first_offset + 9ull * i, k.defaults[i], k.folder, screen, &sheet))
            continue;
        const uint32_t key = k.empty_key == NO_KEY ? NO_KEY : top_left_key(*sheet.image, k.empty_key);
        toskavel_sheet_key(&sheet, 1, key);
    }
}

}  // namespace

void extract_stem9(const uint8_t* blob, uint64_t blob_size, uint64_t offset, const char* fallback, char out[10]) {
    std::memset(out, 0, 10);
    if (blob && offset <= blob_size && blob_size - offset >= 9 && blob[offset] >= '!' && blob[offset] <= '~') {
        for (uint32_t i = 0; i < 9 && blob[offset + i] != 0; ++i) out[i] = static_cast<char>(blob[offset + i]);
        return;
    }
    if (fallback) std::snprintf(out, 10, "%s", fallback);
}

void free_map_sprites(toskavel_map_sprites* s) {
    if (!s) return;
    for (auto& picture : s->pictures) toskavel_pcx_free(&picture);
    delete s;
}

void frontend_load_sprites(toskavel_frontend_session* fs) {
    if (!fs->vfs) return;
    auto* s = new (std::nothrow) toskavel_map_sprites();
    if (!s) return;
    Blob terrain, misc;
    terrain.data = toskavel_scenario_blob(fs->scenario, TOSKAVEL_SCN_TERRAIN, &terrain.size);
    misc.data = toskavel_scenario_blob(fs->scenario, TOSKAVEL_SCN_MISC, &misc.size);

    // The terrain sheets are read first: the first one found gives the
    // screen palette every sheet is recoloured into.
    uint32_t decoded = 0;
    toskavel_indexed_image* first = nullptr;
    for (uint32_t i = 0; i < TOSKAVEL_TERRAIN_SHEETS; ++i) {
        const char* fallback = i < 11 ? TERRAIN_DEFAULT[i] : nullptr;
        toskavel_indexed_image* picture = &s->pictures[decoded];
        if (!load_sheet(fs->vfs, terrain, 6 + 9ull * i, fallback, "terrain/data/", picture)) continue;
        ++decoded;
        s->terrain[i].image = picture;
        if (!first) first = picture;
    }
    if (!first) {
        free_map_sprites(s);
        return;
    }
    s->have_terrain = 1;
    uint8_t scenario_palette[768];
    std::memcpy(scenario_palette, fs->palette, sizeof scenario_palette);
    std::memcpy(fs->palette, first->palette, sizeof fs->palette);
    build_pal_lut(scenario_palette, fs->palette, fs->terrain_colour_lut);
    for (toskavel_sheet& sheet : s->terrain) toskavel_sheet_take(&sheet, sheet.image, fs->palette);

    if (load_into(s, &decoded, fs->vfs, terrain, 250, "road0", "terrain/data/", fs->palette, &s->road))
        toskavel_sheet_key(&s->road, 1, NO_KEY);
    load_keyed(s, &decoded, fs->vfs, fs->palette, {s->city, 4, &misc, 311, CITY_DEFAULT, "city/", CITY_EMPTY_KEY});
    load_keyed(s, &decoded, fs->vfs, fs->palette, {s->ruin, 8, &misc, 14, RUIN_DEFAULT, "ruins/", RUIN_EMPTY_KEY});
    load_keyed(s, &decoded, fs->vfs, fs->palette, {s->site, 8, &misc, 86, SITE_DEFAULT, "sites/", NO_KEY});

    fs->render.sprites = s;
    fs->render.live_cities = &fs->session.game.cities;
    fs->render.ruins_searched = &fs->ruins_searched;
    fs->sprites = s;
}
