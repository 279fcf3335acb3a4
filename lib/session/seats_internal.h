// Helpers the seats model's sources share (the model, the session's side of
// the seats, the seat files). Not part of the library's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/session/seats.h"

namespace toskavel_seats_internal {

// The seats a record really holds: its side count held to 0..TOSKAVEL_SEATS_MAX.
int32_t seat_sides(const toskavel_seats* s);
// Whether side indexes one of the seats the record really holds.
bool seat_in_range(const toskavel_seats* s, int32_t side);
// Humans among those seats; with alive_only, only those not yet out.
int32_t count_humans(const toskavel_seats* s, bool alive_only);
// Clears who sits at a seat and with what device, keeping its type, side
// name, colour and capital.
void clear_seat_fields(toskavel_seat& seat);
// Enters a phase with the view flags that go with it.
void set_phase_flags(toskavel_seats* s, uint32_t phase);
// Copies text into a seats field: at most capacity - 1 bytes, cut at a NUL,
// control bytes and 127 as '_', always terminated.
void copy_seat_text(char* dst, size_t capacity, std::string_view src);

}  // namespace toskavel_seats_internal
