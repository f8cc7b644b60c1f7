#pragma once
// The grid of scan points of an area scan: nx x ny points, each with a status
// word and two small counters, and the map from a point's grid index to its
// measurement index (its place among the selected points, which is where its
// data blocks lie in a measurement file).
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/base/types.h"

class CBinIStream;
class CBinOStream;

// One point, 6 bytes in files (little-endian, no padding).
struct ScanPointRecord {
    u16 status = 0;   // status bits below
    u16 count = 0;    // averages measured at the point
    u16 level = 0;    // vibrometer signal level code, level in the high byte
};

// Status bits.
enum : u16 {
    SPS_SELECTED = 0x1,
    SPS_INVALIDATED = 0x4,
    SPS_HAS_DATA = 0x8,
    SPS_VALID = 0x10,
    SPS_INVALID = 0x20,
    SPS_OVERRANGE = 0x40,
    SPS_LOW_LEVEL = 0x80,
    SPS_FRAMES_INVALID = 0x100,
};

// Whole status words written for a measured point.
enum : u16 {
    SPS_MEASURED = 0x11,
    SPS_TRIGGER_TIMEOUT = 0x21,
    SPS_MEASURED_OVERRANGE = 0x61,
    SPS_MEASURED_LOW_LEVEL = 0x91,
    SPS_MEASURED_FRAMES_INVALID = 0x121,
};

class CScanPoints {
public:
    static constexpr i32 kRecordSize = 6;

    explicit CScanPoints(i32 n = 0);
    CScanPoints(const CScanPoints& other);
    CScanPoints& operator=(const CScanPoints& other);
    ~CScanPoints() = default;

    void Reset();
    void ResetVersion() { fileVersion_ = 1296; }

    // Sizes in code are trusted; a product that does not fit or is not
    // positive gives an empty grid.
    void SetGrid(i32 nx, i32 ny);
    void SetSize(i32 n);

    void NumberSelected();
    void SetDataFlagOfInvalid(bool on);

    static std::string StatusText(u16 status);

    // Chunk 10011 (or the headerless first-generation form when the grid was
    // read from such a file). Damaged sizes give 5027.
    // Returns where the point records begin (-1 in the first-generation form,
    // which has none) and keeps it as the record position.
    i32 Write(CBinOStream out);
    // A record's kRecordSize bytes as Write puts them.
    static void EncodeRecord(const ScanPointRecord& r, u8* bytes);
    i32 Read(CBinIStream in);
    // Builds the grid from one status byte per point of a previous-generation
    // file, read at the stream's position.
    void ConvertPrev(CBinIStream& in, i32 nx, i32 ny);

    i32 GetNx() const { return nx_; }
    i32 GetNy() const { return ny_; }
    i32 GetCount() const { return count_; }
    i32 GetSelectedCount() const { return selectedCount_; }
    i32 GetFileVersion() const { return fileVersion_; }
    // Where the point records lie in the file last written or read; -1 before
    // either, and for a grid in the first-generation form.
    i32 GetRecordPosition() const { return recordPosition_; }
    // The bytes Write writes.
    u32 WrittenBytes() const;

    // Grid index = row x nx + column. Callers pass an index below GetCount().
    ScanPointRecord& Record(i32 index) {
        noteChanged(index);
        return records_[index];
    }
    const ScanPointRecord& Record(i32 index) const { return records_[index]; }
    u16 GetStatus(i32 index) const { return records_[index].status; }
    void SetStatus(i32 index, u16 status) {
        noteChanged(index);
        records_[index].status = status;
    }

    // Columns x0..x1 of rows y0..y1 (empty when x0 > x1).
    struct CellBox {
        i32 x0 = std::numeric_limits<i32>::max(), x1 = -1;
        i32 y0 = std::numeric_limits<i32>::max(), y1 = -1;
        bool IsEmpty() const { return x0 > x1 || y0 > y1; }
    };
    // The cells whose records may have changed since the last call (handed
    // out for writing or given a status; all of them once the grid was
    // sized, assigned or read), and a new box begun: what a copy of the
    // records kept elsewhere has to look at to catch up, however large the
    // grid.
    CellBox TakeChangedBox();
    // -1 for a point that is not selected, or an index outside the grid.
    i32 GetMeasurementIndex(i32 index) const;

    const std::vector<ScanPointRecord>& Records() const { return records_; }

private:
    void writeRecords(CBinOStream& out, i32 first, i32 count) const;
    void noteChanged(i32 index) {
        const i32 x = nx_ > 0 ? index % nx_ : index, y = nx_ > 0 ? index / nx_ : 0;
        changed_.x0 = std::min(changed_.x0, x), changed_.x1 = std::max(changed_.x1, x);
        changed_.y0 = std::min(changed_.y0, y), changed_.y1 = std::max(changed_.y1, y);
    }
    void noteAllChanged();

    i32 nx_ = 0;
    i32 ny_ = 0;
    i32 count_ = 0;
    std::vector<ScanPointRecord> records_;
    std::vector<i32> measIndex_;
    i32 selectedCount_ = 0;
    i32 fileVersion_ = 1296;
    i32 recordPosition_ = -1;
    CellBox changed_;
};
