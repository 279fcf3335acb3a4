// The setup wizard's reading of an install script's output: any bytes in any
// chunking give back exactly the input, in pieces of at most 511 bytes that
// end at a line end or at the piece limit, and log lines of at most 65
// characters with no line end left.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "setup/output_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the chunk size, as reads of a pipe would.
    const size_t chunk = data[0] % 64 + 1;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;
    std::string joined;
    bool ended = false;  // a piece came after the last one that may be short
    OutputLines lines([&](const std::string& piece) {
        if (ended || piece.empty() || piece.size() > OutputLines::kPiece) std::abort();
        if (piece.back() != '\n' && piece.size() != OutputLines::kPiece) ended = true;
        joined += piece;
        const std::string line = log_line_of(piece);
        if (line.size() > 65) std::abort();
        if (!line.empty() && (line.back() == '\n' || line.back() == '\r')) std::abort();
    });
    for (size_t at = 0; at < n; at += chunk) lines.feed(text + at, n - at < chunk ? n - at : chunk);
    lines.finish();
    if (joined != std::string(text, n)) std::abort();
    return 0;
}
