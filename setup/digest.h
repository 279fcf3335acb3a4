// SHA-256 of a downloaded package, through OpenSSL's libcrypto.
#pragma once

#include <string>

// Lower-case hexadecimal digest of the file's bytes; empty when the file
// cannot be read.
std::string sha256_file_hex(const std::string& path);

// True for exactly 64 hexadecimal digits (either letter case).
bool is_sha256_hex(const std::string& text);

// Compares two digests in hexadecimal, ignoring letter case; a text that is
// not a digest matches nothing.
bool same_sha256(const std::string& a, const std::string& b);
