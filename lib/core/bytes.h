// Little-endian byte access shared by every file and save-section format:
// loose readers and writers at a pointer, and bounded cursors for formats
// read or written field by field. Not part of the library's interface.
#pragma once

#include <cstdint>
#include <cstring>

namespace toskavel_bytes {

inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Low 4 bytes, then high 4 bytes.
inline uint64_t le64(const uint8_t* p) { return le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32; }

inline void put_le16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void put_le32(uint8_t* p, uint32_t v) {
    put_le16(p, v & 0xffff);
    put_le16(p + 2, v >> 16);
}

inline void put_le64(uint8_t* p, uint64_t v) {
    put_le32(p, static_cast<uint32_t>(v));
    put_le32(p + 4, static_cast<uint32_t>(v >> 32));
}

// Cursor over bytes read field by field. A field that does not fit in what
// is left yields zeros, moves the cursor to the end and marks the data as
// short for good, so a reader checks once after a run of fields and can
// tell "short" (TOSKAVEL_TRUNCATED) from "wrong" (TOSKAVEL_INVALID).
class LeReader {
  public:
    LeReader(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}

    // Copies n bytes, or zeros them when they are not all there.
    void bytes(void* dst, uint64_t n) {
        const uint8_t* src = take(n);
        if (n == 0) return;
        if (src)
            std::memcpy(dst, src, n);
        else
            std::memset(dst, 0, n);
    }
    uint8_t u8() {
        const uint8_t* p = take(1);
        return p ? p[0] : 0;
    }
    uint16_t u16() {
        const uint8_t* p = take(2);
        return p ? le16(p) : 0;
    }
    uint32_t u32() {
        const uint8_t* p = take(4);
        return p ? le32(p) : 0;
    }
    uint64_t u64() {
        const uint8_t* p = take(8);
        return p ? le64(p) : 0;
    }
    // Passes over n bytes; the skipped bytes, or nullptr when they are not all there.
    const uint8_t* skip(uint64_t n) { return take(n); }

    bool truncated() const { return truncated_; }
    uint64_t left() const { return size_ - pos_; }
    uint64_t pos() const { return pos_; }

  private:
    const uint8_t* take(uint64_t n) {
        if (truncated_ || n > size_ - pos_) {
            truncated_ = true;
            pos_ = size_;
            return nullptr;
        }
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }

    const uint8_t* data_;
    uint64_t size_;
    uint64_t pos_ = 0;
    bool truncated_ = false;
};

// Cursor writing fields into a buffer of known capacity. A field that does
// not fit is not written and marks the output as overflowed for good.
class LeWriter {
  public:
    LeWriter(uint8_t* out, uint64_t capacity) : out_(out), cap_(capacity) {}

    void bytes(const void* src, uint64_t n) {
        uint8_t* p = take(n);
        if (p && n != 0) std::memcpy(p, src, n);
    }
    // Each field keeps the low bytes of v.
    void u8(uint64_t v) {
        if (uint8_t* p = take(1)) p[0] = static_cast<uint8_t>(v);
    }
    void u16(uint64_t v) {
        if (uint8_t* p = take(2)) put_le16(p, static_cast<uint32_t>(v));
    }
    void u32(uint64_t v) {
        if (uint8_t* p = take(4)) put_le32(p, static_cast<uint32_t>(v));
    }
    void u64(uint64_t v) {
        if (uint8_t* p = take(8)) put_le64(p, v);
    }

    bool overflowed() const { return overflowed_; }
    uint64_t pos() const { return pos_; }

  private:
    uint8_t* take(uint64_t n) {
        if (overflowed_ || n > cap_ - pos_) {
            overflowed_ = true;
            return nullptr;
        }
        uint8_t* p = out_ + pos_;
        pos_ += n;
        return p;
    }

    uint8_t* out_;
    uint64_t cap_;
    uint64_t pos_ = 0;
    bool overflowed_ = false;
};

}  // namespace toskavel_bytes
