// Launch presets and input-class lists come from users' files.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/start/input_class.h"
#include "engine/start/preset.h"

// Feeds the same bytes, as text, to the launch-preset parser and to the input-class list parser. A
// preset that parses is also turned into settings, and any status from either parse is accepted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    auto preset = std::make_unique<toskavel_preset>();
    toskavel_preset_error err;
    if (toskavel_preset_parse(text, size, preset.get(), &err) == TOSKAVEL_OK) {
        toskavel_settings s;
        toskavel_preset_to_settings(preset.get(), &s);
    }
    toskavel_input_set set;
    toskavel_input_error ierr;
    toskavel_input_parse(text, size, 1, &set, &ierr);
    return 0;
}
