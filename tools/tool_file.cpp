#include "tools/tool_file.h"

#include "lib/core/file_io.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <new>

namespace {

template <typename Byte>
bool read_whole(const char* path, std::vector<Byte>& out) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path, "rb"), std::fclose);
    if (!f) return false;
    struct stat st;
    if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    const long end = std::ftell(f.get());
    if (end < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return false;
    try {
        out.assign(static_cast<size_t>(end) + 1, 0);  // never an empty buffer
    } catch (const std::bad_alloc&) {
        return false;
    }
    out.resize(static_cast<size_t>(end));
    return std::fread(out.data(), 1, out.size(), f.get()) == out.size();
}

}  // namespace

bool toskavel_tool_read_whole(const char* path, std::vector<uint8_t>& out) { return read_whole(path, out); }
bool toskavel_tool_read_whole(const char* path, std::vector<char>& out) { return read_whole(path, out); }

bool toskavel_tool_write_atomic(const char* path, const uint8_t* data, size_t size) {
    return toskavel_file_write_atomic(path, data, size) == TOSKAVEL_OK;
}
