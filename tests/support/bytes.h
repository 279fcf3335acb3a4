// Little-endian byte builder for test fixtures. Fixtures are written from the
// documented layouts, field by field, never through the library's own writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toskavel_test {

class Bytes {
  public:
    Bytes& u8(uint32_t v) {
        data_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v & 0xff).u8((v >> 8) & 0xff); }
    Bytes& u32(uint32_t v) { return u16(v & 0xffff).u16(v >> 16); }
    Bytes& u64(uint64_t v) { return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32)); }
    Bytes& i8(int32_t v) { return u8(static_cast<uint32_t>(v) & 0xff); }
    Bytes& i16(int32_t v) { return u16(static_cast<uint32_t>(v) & 0xffff); }
    Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Bytes& i64(int64_t v) { return u64(static_cast<uint64_t>(v)); }
    // Fixed-width text field: the text, then NUL padding up to width bytes
    // (the text is cut when it is longer than the field).
    Bytes& text(std::string_view s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    Bytes& raw(std::string_view s) {
        data_.insert(data_.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& v) {
        data_.insert(data_.end(), v.begin(), v.end());
        return *this;
    }
    Bytes& fill(size_t n, uint8_t v = 0) {
        data_.insert(data_.end(), n, v);
        return *this;
    }
    // Overwrites bytes already written, for patching a length or a field later.
    Bytes& put_u8(size_t at, uint32_t v) {
        data_.at(at) = static_cast<uint8_t>(v);
        return *this;
    }
    Bytes& put_u16(size_t at, uint32_t v) {
        put_u8(at, v & 0xff);
        return put_u8(at + 1, (v >> 8) & 0xff);
    }
    Bytes& put_u32(size_t at, uint32_t v) {
        put_u16(at, v & 0xffff);
        return put_u16(at + 2, v >> 16);
    }

    size_t size() const { return data_.size(); }
    const uint8_t* data() const { return data_.data(); }
    uint8_t* data() { return data_.data(); }
    const std::vector<uint8_t>& vec() const { return data_; }
    std::vector<uint8_t>& vec() { return data_; }
    std::string str() const { return std::string(data_.begin(), data_.end()); }

  private:
    std::vector<uint8_t> data_;
};

}  // namespace toskavel_test
