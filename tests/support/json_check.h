// JSON checked by Python's own json module (/usr/bin/python3): the file must
// be valid UTF-8 and valid JSON.
#pragma once

#include <filesystem>
#include <string>

namespace toskavel_test {

struct JsonCheck {
    bool ok = false;
    // The document re-encoded by Python: keys sorted, ASCII only, so every
    // string shows exactly what Python decoded.
    std::string canonical;
    std::string error;
};

JsonCheck check_json_file(const std::filesystem::path& path);

}  // namespace toskavel_test
