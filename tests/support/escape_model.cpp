/*
 * Runs escape_model.py under /usr/bin/python3 to get the shown form of each name. The names are
 * written hex-encoded, one per line, into a temporary file, and the script's standard output is
 * read back as one hex line per name and decoded. Hex keeps newlines and arbitrary bytes inside
 * names from breaking the one-line-per-name framing in both directions.
 */
#include "tests/support/escape_model.h"

#include <sstream>
#include <stdexcept>

#include "tests/support/files.h"

namespace toskavel_test {

namespace {

// Two lowercase hex digits per byte, high nibble first, so the byte 0x0a becomes "0a".
std::string to_hex(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

// Decodes digit pairs; a lone trailing digit is dropped, and std::stoi throws on a pair that is
// not hex.
std::string from_hex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

}  // namespace

std::vector<std::string> escaped_by_python(const std::vector<std::string>& names) {
    std::string input;
    for (const std::string& name : names) input += to_hex(name) + "\n";
    const std::string script = std::string(TOSKAVEL_SOURCE_DIR) + "/tests/support/escape_model.py";
    // Through a file: a pipe fed in one go would fill while Python writes.
    const TempDir dir;
    write_file(dir / "names.hex", input);
    const ToolRun r = run_host_program("/usr/bin/python3", {script, (dir / "names.hex").string()});
    if (r.status != 0) throw std::runtime_error("escape_model.py failed: " + r.err);
    std::vector<std::string> shown;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) shown.push_back(from_hex(line));
    // Only the count is checked, so every name must come back as exactly one line, in order.
    if (shown.size() != names.size()) throw std::runtime_error("escape_model.py gave too few lines");
    return shown;
}

}  // namespace toskavel_test
