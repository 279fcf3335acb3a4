// AddressSanitizer's settings for every fuzz target (linked into each).
//
// The freed-memory quarantine is 16 MiB instead of the default 256. Until the
// quarantine is full, every allocation lands on fresh pages: a short run (CI
// gives each target seconds) spent most of its time faulting pages in and
// ran at a tenth of its later speed. The price: a freed block can be handed
// out again once 16 MiB more has been freed, and a use after free that comes
// later than that reads the new owner's bytes instead of stopping. Every
// target frees far less than that within one input, where its faults live.
// ASAN_OPTIONS still overrides this for a long run.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}
