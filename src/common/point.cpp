/*
 * Keeps scan point records beside a parallel table of measurement indices, and moves the grid to
 * and from files. SetSize gives both tables the same length, and NumberSelected derives the
 * indices from the status words. Read and ConvertPrev call it themselves; after SetStatus or a
 * write through Record that alters the selected bit, the caller must. Changes also widen one box
 * of cells, which TakeChangedBox hands out and empties.
 */
#include "common/point.h"

#include <algorithm>

#include "common/bin_strm.h"
#include "common/msg_ids.h"
#include "platform/base/error.h"
#include "resources/string_table.h"

namespace {

// The status texts of the table, by string id.
std::string text(int id, const char* fallback) {
    const char* s = res::findString(id);
    return s ? s : fallback;
}

// A grid size read from a file: both sizes positive and their product an i32,
// or both 0 (an empty grid, as a grid that was never sized is written).
i32 checkedGridCount(u32 nx, u32 ny) {
    if (nx == 0 && ny == 0) return 0;
    if (nx == 0 || ny == 0 || nx > 0x7FFFFFFFu || ny > 0x7FFFFFFFu)
        plat::throwId(kErrFileCorrupted);
    // The product needs 64 bits: 65536 * 65536 would wrap to 0 in 32 bits and pass as a small
    // grid.
    const u64 n = u64(nx) * u64(ny);
    if (n > 0x7FFFFFFFu) plat::throwId(kErrFileCorrupted);
    return i32(n);
}

u16 le16(const u8* p) { return u16(p[0] | (p[1] << 8)); }

} // namespace

CScanPoints::CScanPoints(i32 n) {
    Reset();
    SetSize(n);
}

CScanPoints::CScanPoints(const CScanPoints& other) {
    Reset();
    *this = other;
}

// Takes over the sizes and records only. File version and record position stay this object's own,
// and the measurement indices have to be rebuilt with NumberSelected.
CScanPoints& CScanPoints::operator=(const CScanPoints& other) {
    if (this == &other) return *this;
    SetSize(other.count_);
    nx_ = other.nx_;
    ny_ = other.ny_;
    records_ = other.records_;
    noteAllChanged();
    return *this;
}

void CScanPoints::Reset() {
    count_ = 0;
    records_.clear();
    records_.shrink_to_fit();
    measIndex_.clear();
    measIndex_.shrink_to_fit();
    selectedCount_ = 0;
    fileVersion_ = 1296;
    recordPosition_ = -1;
    noteAllChanged();
}

void CScanPoints::SetGrid(i32 nx, i32 ny) {
    nx_ = nx;
    ny_ = ny;
    const i64 n = i64(nx) * i64(ny);
    SetSize(nx > 0 && ny > 0 && n <= 0x7FFFFFFF ? i32(n) : 0);
    // Needed besides the call in SetSize: going from 4 x 6 to 6 x 4 keeps the count at 24, so
    // SetSize returns early with the records kept, yet points now lie in other cells.
    noteAllChanged();
}

void CScanPoints::SetSize(i32 n) {
    if (n < 0) n = 0;
    if (n == count_) return;
    records_.assign(size_t(n), ScanPointRecord{});
    measIndex_.assign(size_t(n), -1);
    if (n == 0) {
        records_.shrink_to_fit();
        measIndex_.shrink_to_fit();
    }
    count_ = n;
    noteAllChanged();
}

void CScanPoints::noteAllChanged() {
    changed_ = CellBox{};
    if (count_ <= 0) return;
    // Without a grid shape that covers all points the box is a single row: 12 points with nx_ = 0
    // give columns 0 to 11 of row 0, while a 4 x 3 grid gives columns 0 to 3 of rows 0 to 2.
    const bool rows = nx_ > 0 && i64(nx_) * std::max(ny_, 0) >= count_;
    changed_.x0 = changed_.y0 = 0;
    changed_.x1 = rows ? nx_ - 1 : count_ - 1;
    changed_.y1 = rows ? ny_ - 1 : 0;
}

CScanPoints::CellBox CScanPoints::TakeChangedBox() {
    const CellBox box = changed_;
    changed_ = CellBox{};
    return box;
}

// Numbers the selected points in grid order: statuses 0x11, 0, 0x21 get 0, -1, 1 and a selected
// count of 2.
void CScanPoints::NumberSelected() {
    selectedCount_ = 0;
    for (i32 i = 0; i < count_; ++i)
        measIndex_[i] = (records_[i].status & SPS_SELECTED) ? selectedCount_++ : -1;
}

void CScanPoints::SetDataFlagOfInvalid(bool on) {
    noteAllChanged();
    for (auto& r : records_) {
        if (!(r.status & SPS_INVALID)) continue;
        if (on)
            r.status |= SPS_HAS_DATA;
        else
            r.status &= u16(~SPS_HAS_DATA);
    }
}

i32 CScanPoints::GetMeasurementIndex(i32 index) const {
    return index >= 0 && index < count_ ? measIndex_[index] : -1;
}

// The order of the tests is the priority, as a status can carry several bits. 0x61 holds both the
// invalid and the overrange bit and reads as Overrange; 0x21 falls through to Trigger failed.
std::string CScanPoints::StatusText(u16 status) {
    if (status == 0) return text(msgid::kPointNotSelected, "Not selected");
    if (status & SPS_INVALIDATED) return text(msgid::kPointInvalidated, "Invalidated");
    if (status & SPS_FRAMES_INVALID) return text(msgid::kPointFramesInvalid, "Frames inval.");
    if (status & SPS_OVERRANGE) return text(msgid::kPointOverrange, "Overrange");
    if (status & SPS_LOW_LEVEL) return text(msgid::kPointLowLevel, "Low Sig. Lev.");
    if (status & SPS_INVALID) return text(msgid::kPointTriggerFailed, "Trigger failed");
    if (status & SPS_VALID) return text(msgid::kPointValid, "Valid");
    if (status & SPS_SELECTED) return text(msgid::kPointNotMeasured, "Not measured");
    return "Unknown";
}

i32 CScanPoints::Write(CBinOStream out) {
    if (fileVersion_ < 1296) {
        recordPosition_ = -1;
        // First-generation form: no version word, no header, status words only.
        out.WriteU32(u32(nx_));
        out.WriteU32(u32(ny_));
        std::vector<u8> bytes(size_t(count_) * 2);
        for (i32 i = 0; i < count_; ++i) {
            bytes[2 * i] = u8(records_[i].status);
            bytes[2 * i + 1] = u8(records_[i].status >> 8);
        }
        if (!bytes.empty()) out.WriteBytes(bytes.data(), bytes.size());
        return -1;
    }
    // The header is whole from the start: a grid whose writing stops
    // part-way reads as one, whichever place it is written to.
    constexpr u32 kCheckedBytes = 8;   // nx, ny
    out.WriteChunkBeginKnown(kFormatVersion1296, CHUNK_SCAN_POINTS, 1296, u32(nx_) + u32(ny_), kCheckedBytes,
                             kCheckedBytes + u32(count_) * u32(kRecordSize));
    out.WriteU32(u32(nx_));
    out.WriteU32(u32(ny_));
    out.WriteChunkEnd();
    // Taken after nx and ny and before the first record, so record i begins at this position + 6i.
    recordPosition_ = out.GetPosition();
    writeRecords(out, 0, count_);
    out.WriteChunkTail();
    return recordPosition_;
}

u32 CScanPoints::WrittenBytes() const {
    if (fileVersion_ < 1296) return 8 + u32(count_) * 2;
    // Must match Write: 100 points give 24 + 8 + 600 = 632 bytes, against 208 in the
    // first-generation form.
    return 24 + 8 + u32(count_) * u32(kRecordSize);
}

void CScanPoints::EncodeRecord(const ScanPointRecord& r, u8* bytes) {
    const u16 f[3] = {r.status, r.count, r.level};
    for (int k = 0; k < 3; ++k) {
        bytes[2 * k] = u8(f[k]);
        bytes[2 * k + 1] = u8(f[k] >> 8);
    }
}

void CScanPoints::writeRecords(CBinOStream& out, i32 first, i32 count) const {
    std::vector<u8> bytes(size_t(count) * kRecordSize);
    for (i32 i = 0; i < count; ++i) EncodeRecord(records_[first + i], &bytes[size_t(i) * kRecordSize]);
    if (!bytes.empty()) out.WriteBytes(bytes.data(), bytes.size());
}

i32 CScanPoints::Read(CBinIStream in) {
    // The first word decides the form: 40 is below 1296, so it is taken as nx and the version
    // becomes 1280, which later makes Write use the same form.
    u32 v = in.ReadChunkBegin32(CHUNK_SCAN_POINTS, 1296);
    u32 nx = 0;
    if (v < 1296) {
        // The first-generation grid has no version word: that was nx.
        nx = v;
        v = 1280;
    }
    fileVersion_ = i32(v);
    recordPosition_ = -1;
    if (v == 1280) {
        const u32 ny = in.ReadU32();
        in.ReadChunkEnd();
        const i32 n = checkedGridCount(nx, ny);
        // Comes before SetGrid and the buffer, so that a damaged size is checked against the
        // stream before up to 2^31 - 1 records are allocated.
        in.CheckAvailable(u64(n) * 2);
        SetGrid(i32(nx), i32(ny));
        std::vector<u8> bytes(size_t(n) * 2);
        if (n > 0) in.ReadBytes(bytes.data(), bytes.size());
        for (i32 i = 0; i < n; ++i) {
            ScanPointRecord& r = records_[i];
            r.status = le16(&bytes[2 * size_t(i)]);
            r.count = (r.status & SPS_VALID) ? 1 : 0;
            r.level = (r.status & SPS_LOW_LEVEL) ? 0 : 256;
        }
    } else {
        nx = in.ReadU32();
        const u32 ny = in.ReadU32();
        in.ReadChunkEnd();
        const i32 n = checkedGridCount(nx, ny);
        in.CheckAvailable(u64(n) * kRecordSize);
        SetGrid(i32(nx), i32(ny));
        recordPosition_ = in.GetPosition();
        std::vector<u8> bytes(size_t(n) * kRecordSize);
        if (n > 0) in.ReadBytes(bytes.data(), bytes.size());
        for (i32 i = 0; i < n; ++i) {
            const u8* p = &bytes[size_t(i) * kRecordSize];
            records_[i] = ScanPointRecord{le16(p), le16(p + 2), le16(p + 4)};
        }
    }
    in.SkipChunkTail();
    NumberSelected();
    // Valid points get the data bit whatever the file held: 0x11 becomes 0x19. Other points keep
    // the bit as stored.
    for (auto& r : records_)
        if (r.status & SPS_VALID) r.status |= SPS_HAS_DATA;
    return i32(v);
}

void CScanPoints::ConvertPrev(CBinIStream& in, i32 nx, i32 ny) {
    if (nx < 0 || ny < 0) plat::throwId(kErrFileCorrupted);
    const i32 n = checkedGridCount(u32(nx), u32(ny));
    in.CheckAvailable(u64(n));
    SetGrid(nx, ny);
    std::vector<u8> bytes(static_cast<size_t>(n));
    if (n > 0) in.ReadBytes(bytes.data(), bytes.size());
    for (i32 i = 0; i < n; ++i) {
        ScanPointRecord& r = records_[i];
        u16 s = bytes[size_t(i)];
        r.count = (s & SPS_VALID) ? 1 : 0;
        r.level = (s & SPS_LOW_LEVEL) ? 0 : 256;
        // 0x24 is the invalidated and invalid bits together. 0x15 becomes 0x25, while count keeps
        // the 1 taken from the byte as read.
        if (s & SPS_INVALIDATED) {
            s |= 0x24;
            s &= u16(~SPS_VALID);
        }
        // Tests the status as the step above left it and replaces the whole word: 0x41 becomes
        // 0x61, which always has the selected bit.
        if (!(s & SPS_VALID) && (s & SPS_OVERRANGE)) {
            s = SPS_MEASURED_OVERRANGE;
            r.count = 0;
        }
        if (s & SPS_VALID) s |= SPS_HAS_DATA;
        r.status = s;
    }
    // Runs last because the loop can set the selected bit.
    NumberSelected();
}
