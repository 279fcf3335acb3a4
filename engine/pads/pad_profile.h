// Controller profiles: per controller GUID, the SDL mapping string and the
// layout, kept in "<config>/toskavel/controllers/<GUID>.toml" and written
// through a temporary that is renamed into place. Also the configuration
// folder and the search for SDL's community controller database.
#pragma once

#include <cstdint>

#include "engine/pads/pad_layout.h"
#include "lib/core/error.h"

constexpr uint64_t TOSKAVEL_PAD_PROFILE_FILE_MAX = 8192;

struct toskavel_pad_profile {
    char guid[33];
    char sdl_mapping[512];
    toskavel_pad_layout layout;
    char extra[512];  // lines the reader did not understand, written back verbatim
};

void toskavel_pad_profile_init(toskavel_pad_profile* profile, const char* guid);
void toskavel_pad_profile_reset(toskavel_pad_profile* profile);
toskavel_status toskavel_pad_profile_write(const toskavel_pad_profile* profile, char* buf, uint64_t size,
                                           uint64_t* written);
toskavel_status toskavel_pad_profile_parse(const char* text, uint64_t length, toskavel_pad_profile* out);

// 1 when the GUID is exactly 32 hexadecimal digits, the only form that may
// name a profile file.
int32_t toskavel_pad_guid_valid(const char* guid);
// 1 when the path was formed (a valid GUID, a configuration folder, fits).
int32_t toskavel_pad_profile_path(const char* guid, char* buf, uint64_t size);
toskavel_status toskavel_pad_profile_read_file(const char* path, toskavel_pad_profile* out);
// 3 for a GUID that is not 32 hexadecimal digits, 1 when there is no
// configuration folder or no file.
toskavel_status toskavel_pad_profile_load(const char* guid, toskavel_pad_profile* out);
toskavel_status toskavel_pad_profile_write_file(const toskavel_pad_profile* profile, const char* path);
toskavel_status toskavel_pad_profile_save(const toskavel_pad_profile* profile);
int32_t toskavel_pad_profile_remove(const char* guid);

// $XDG_CONFIG_HOME when set and not empty, else $HOME/.config; 0 when there
// is none or it does not fit.
int32_t toskavel_config_dir(char buf[1024]);
uint64_t toskavel_trim_right(char* text);
void toskavel_mapping_name_clean(char* buf, uint64_t size, const char* name);
// The first readable controller database; 1 with its path in buf.
int32_t toskavel_gamecontrollerdb_locate(char* buf, uint64_t size);
int32_t toskavel_file_readable(const char* path);
