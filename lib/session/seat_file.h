// The two stored forms of a seats record: the last-setup text (who plays
// each side and which controller a human used, read back by "SAME AS LAST")
// and the "TKST" section of a save file (turn state and seats, humans back
// on keyboard/mouse/touch).
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"
#include "lib/core/file_read.h"
#include "lib/session/seats.h"

constexpr size_t TOSKAVEL_SEATS_TEXT_MAX = 8192;  // with its terminating NUL
constexpr size_t TOSKAVEL_SEATS_RECORD_SIZE = 112;
constexpr size_t TOSKAVEL_SEATS_HEADER_SIZE = 20;

toskavel_status toskavel_seats_serialize(const toskavel_seats* seats, char* buf, size_t cap, size_t* len);
toskavel_status toskavel_seats_deserialize(const char* text, size_t len, toskavel_seats* seats);
// Writes the text through the atomic writer (a new file gets mode 0600: it
// holds player names and controller serials). TOSKAVEL_OVERRUN when the
// text does not fit; TOSKAVEL_IO when the file cannot be written, with the
// errno in *error_out (optional; 0 on success).
toskavel_status toskavel_seats_save_file(const toskavel_seats* seats, const char* path, int* error_out = nullptr);
// Reads a regular file of at most 8191 bytes through the one file reader
// (never blocks on a pipe). TOSKAVEL_INVALID for a symbolic link in place
// of the file (not followed) or text that does not parse;
// TOSKAVEL_NOT_FOUND when it cannot be opened; TOSKAVEL_IO when it is not a
// regular file or cannot be read whole; TOSKAVEL_OVERRUN when it is larger.
// *result (optional) tells the reader's fault.
toskavel_status toskavel_seats_load_file(const char* path, toskavel_seats* seats,
                                         toskavel_read_result* result = nullptr);

size_t toskavel_seats_save_size(const toskavel_seats* seats);
size_t toskavel_seats_save(const toskavel_seats* seats, uint8_t* buf, size_t cap);
toskavel_status toskavel_seats_load(const uint8_t* data, size_t len, toskavel_seats* seats);
