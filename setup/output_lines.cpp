/*
 * Buffers bytes in pending_ and hands the sink each line, or each 511-byte run with no line end;
 * log_line_of trims such pieces for display.
 */
#include "setup/output_lines.h"

void OutputLines::feed(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        pending_ += data[i];
        if (data[i] == '\n' || pending_.size() >= kPiece) {
            sink_(pending_);
            pending_.clear();
        }
    }
}

void OutputLines::finish() {
    if (!pending_.empty()) sink_(pending_);
    pending_.clear();
}

std::string log_line_of(std::string piece) {
    while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.pop_back();
    // A 70-character piece keeps its first 62 and gains "...", 65 in all.
    if (piece.size() > 62) piece = piece.substr(0, 62) + "...";
    return piece;
}
