// Splitting an install script's output into log lines.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Collects bytes as they arrive and hands on every complete line; a line
// longer than the piece limit goes on in pieces of that size, so a script
// that never ends its line cannot grow the buffer without bound.
class OutputLines {
public:
    static constexpr size_t kPiece = 511;
    using Sink = std::function<void(const std::string&)>;

    explicit OutputLines(Sink sink) : sink_(std::move(sink)) {}
    void feed(const char* data, size_t size);
    // Hands on what is left after the last line end.
    void finish();

private:
    Sink sink_;
    std::string pending_;
};

// A piece of output as the log shows it: trailing '\n' and '\r' removed,
// longer than 62 characters cut to 62 and "...". Empty means "not logged".
std::string log_line_of(std::string piece);
