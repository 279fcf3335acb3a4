/*
 * Hashes a file with OpenSSL's EVP SHA-256 in 64 KiB reads and writes the 32-byte digest as 64
 * lower-case hex digits; the other two helpers check and compare such texts.
 */
#include "setup/digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "setup/detect.h"

std::string sha256_file_hex(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    unsigned char buf[1 << 16];
    while (ok) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            // An interrupted read is retried; any other read error ends the loop with ok false, so
            // an empty string is returned.
            ok = errno == EINTR;
            continue;
        }
        ok = EVP_DigestUpdate(ctx.get(), buf, static_cast<size_t>(n)) == 1;
    }
    close(fd);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // Any failure, including a digest that is not 32 bytes long, returns empty, just as an
    // unreadable file does.
    if (!ok || EVP_DigestFinal_ex(ctx.get(), md, &len) != 1 || len != 32) return "";
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        // High nibble first: byte 0x3a gives "3a".
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

bool is_sha256_hex(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit) return false;
    }
    return true;
}

bool same_sha256(const std::string& a, const std::string& b) {
    return is_sha256_hex(a) && is_sha256_hex(b) && ascii_lower(a) == ascii_lower(b);
}
