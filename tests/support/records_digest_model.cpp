/*
 * Runs records_digest_model.py with the root, the rules file and each refused path as arguments.
 * It turns the script's 320 hex digits into the 160 raw bytes they spell.
 */
#include "tests/support/records_digest_model.h"

#include <stdexcept>

#include "tests/support/files.h"

namespace toskavel_test {

std::string record_digests_by_python(const std::string& root, const std::string& rules,
                                     const std::vector<std::string>& refused) {
    std::vector<std::string> args = {std::string(TOSKAVEL_SOURCE_DIR) + "/tests/support/records_digest_model.py", root,
                                     rules};
    args.insert(args.end(), refused.begin(), refused.end());
    const ToolRun r = run_host_program("/usr/bin/python3", args);
    // A nonzero status or output of any other length throws, carrying the script's standard error.
    if (r.status != 0 || r.out.size() != 320) throw std::runtime_error("records_digest_model.py failed: " + r.err);
    std::string bytes;
    // Each pair of hex digits becomes one byte, so "3f" gives 0x3F.
    for (size_t i = 0; i < r.out.size(); i += 2) bytes += static_cast<char>(std::stoi(r.out.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string sample_record_digests(const std::string& root, const std::string& rules) {
    return record_digests_by_python(root, rules, {"army/Broken.arm"});
}

}  // namespace toskavel_test
