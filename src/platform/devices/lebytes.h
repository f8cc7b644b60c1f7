#pragma once
// Little-endian field access for driver records and wire data. Records are
// always written and read field by field, never by casting a structure, so
// that their layout does not depend on the compiler's padding or the host.
#include <span>
#include <vector>

#include "platform/base/types.h"

namespace plat {

inline u16 getLe16(const u8* p) { return u16(p[0] | (u16(p[1]) << 8)); }
inline u32 getLe32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
inline void putLe16(u8* p, u16 v) { p[0] = u8(v); p[1] = u8(v >> 8); }
inline void putLe32(u8* p, u32 v) { p[0] = u8(v); p[1] = u8(v >> 8); p[2] = u8(v >> 16); p[3] = u8(v >> 24); }

// Builds a record: append fields in order.
class LeWriter {
public:
    LeWriter& u8v(u8 v) { bytes_.push_back(v); return *this; }
    LeWriter& u16v(u16 v) { u8 b[2]; putLe16(b, v); bytes_.insert(bytes_.end(), b, b + 2); return *this; }
    LeWriter& u32v(u32 v) { u8 b[4]; putLe32(b, v); bytes_.insert(bytes_.end(), b, b + 4); return *this; }
    LeWriter& raw(std::span<const u8> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); return *this; }
    const std::vector<u8>& bytes() const { return bytes_; }
    std::span<const u8> span() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

private:
    std::vector<u8> bytes_;
};

// Reads a record field by field; a read past the end gives 0 and marks the
// reader as failed (ok() false), so a short record is detected, not overrun.
class LeReader {
public:
    explicit LeReader(std::span<const u8> data) : data_(data) {}
    u8 u8v() { return need(1) ? data_[pos_++] : u8(0); }
    u16 u16v() { if (!need(2)) return 0; u16 v = getLe16(&data_[pos_]); pos_ += 2; return v; }
    u32 u32v() { if (!need(4)) return 0; u32 v = getLe32(&data_[pos_]); pos_ += 4; return v; }
    std::span<const u8> rest() const { return data_.subspan(pos_); }
    size_t remaining() const { return data_.size() - pos_; }
    bool ok() const { return ok_; }

private:
    bool need(size_t n) {
        if (data_.size() - pos_ < n) { ok_ = false; return false; }
        return true;
    }
    std::span<const u8> data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace plat
