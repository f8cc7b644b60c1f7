#pragma once
// Frequency-band records. For every band the user defines (start, end and peak
// frequency) and every analysed frame, a CBandFrameData keeps one value of each
// present kind per grid point; CBandDataArray holds these records band by band
// and, within a band, frame by frame (record = band x frames per band + frame).
#include <iosfwd>
#include <string>
#include <vector>

#include "common/array.h"
#include "common/complex.h"
#include "platform/base/types.h"

class CBinIStream;
class CBinOStream;
class CScanPoints;
namespace plat { class Window; }

using f32 = float;

class CBandFrameData {
public:
    // Value kinds in file order (offsets, chunk tail and every reader use it).
    enum Kind : i32 {
        KIND_SPECTRUM_B = 0,
        KIND_SPECTRUM_A,
        KIND_POWER_B,
        KIND_POWER_A,
        KIND_CROSS,
        KIND_MAGNITUDE_B,
        KIND_MAGNITUDE_A,
        KIND_COUNT
    };
    static constexpr i32 kPolarBytes = 6;
    // How far (grid steps along either axis) the fill of a point looks for
    // its sources.
    static constexpr i32 kFillReach = 4;
    static constexpr i32 kFloatBytes = 4;
    // Smallest chunk 10014: version word, header and the 18 checked words.
    static constexpr i32 kMinChunkBytes = 4 + 20 + 18 * 4;

    CBandFrameData();
    CBandFrameData(i32 points, f32 start, f32 end, f32 peak, i32 complex, i32 twoChannels, i32 power,
                   i32 magnitudes);
    // Copies follow the copy rule: re-initialised from the source's point count,
    // frequencies and the enables derived from its presence flags, then the
    // values of every present kind and the computed flag are copied.
    CBandFrameData(const CBandFrameData& other);
    CBandFrameData& operator=(const CBandFrameData& other);
    // Moves keep the record exactly as it is (used when the array grows).
    CBandFrameData(CBandFrameData&& other) noexcept;
    CBandFrameData& operator=(CBandFrameData&& other) noexcept;
    ~CBandFrameData() = default;

    void Init(i32 points, f32 start, f32 end, f32 peak, i32 complex, i32 twoChannels, i32 power, i32 magnitudes);
    void Clear();
    void AddMagnitudeArrays();
    void ReduceToMagnitudes();
    void ComputeOffsets();
    i32 BytesPerPoint() const;

    // Chunk 10014. `arrays` (may be nullptr) gets the position of the saved
    // value arrays, or -1 when an array is not of the record's point count
    // (its values then do not lie where the offsets say).
    void Save(CBinOStream out, i32* arrays = nullptr) const;
    // The bytes Save writes.
    u32 SavedBytes() const;
    void Load(CBinIStream in);
    void ReadHeader(CBinIStream& in);
    void ReadHeaderPrev(CBinIStream& in);
    // Reads the arrays of the present kinds from the stream's position (the
    // start of the record's array block) by the record's offsets; 5027 when the
    // block does not fit in the chunk or file. Sets the computed flag.
    void ReadArrays(CBinIStream& in);
    void ReadPrevValues(CBinIStream& in, i32 position, i32 offsetA, f32 factorB, f32 factorA);

    // Universal-file node records of this record (records 9 and 10 of dataset 55).
    void WriteUnvNodes(std::ostream& out, i32 direction, const std::vector<u16>& nodeFlags) const;

    // Fill of points without a valid value from the most typical valid neighbour.
    void InterpolatePoint(const CScanPoints& grid, i32 x, i32 y);
    // The point's values become 0 (what a fill without sources gives).
    void ClearPoint(i32 index);
    void InterpolateUnmeasured(const CScanPoints& grid);
    void InterpolateInvalidated(const CScanPoints& grid);
    // A running scan's file update of the part of the grid that its latest
    // points can have changed: `written` is a copy of the record, filled, as
    // last saved with its arrays at `arrays`; the points in columns x0..x1
    // of rows y0..y1 take the record's values, filled (InterpolateUnmeasured)
    // or not, in `written` and in the file.
    void WritePoints(CBinOStream& out, i32 arrays, const CScanPoints& grid, i32 x0, i32 x1, i32 y0, i32 y1, bool fill,
                     CBandFrameData& written) const;

    // Fields.
    i32 GetPointCount() const { return points_; }
    f32 GetStart() const { return start_; }
    f32 GetEnd() const { return end_; }
    f32 GetPeak() const { return peak_; }
    bool IsComputed() const { return computed_ != 0; }
    void SetComputed(bool on) { computed_ = on ? 1 : 0; }
    bool Has(Kind k) const;
    i32 GetOffset(Kind k) const { return offsets_[k]; }

    bool HasSpectrumB() const { return hasSpectrumB_ != 0; }
    bool HasSpectrumA() const { return hasSpectrumA_ != 0; }
    bool HasPowerA() const { return hasPowerA_ != 0; }
    bool HasPowerB() const { return hasPowerB_ != 0; }
    bool HasCross() const { return hasCross_ != 0; }
    bool HasMagnitudeB() const { return hasMagnitudeB_ != 0; }
    bool HasMagnitudeA() const { return hasMagnitudeA_ != 0; }

    // The per-point arrays; an absent kind's array is empty. Element i belongs to
    // grid index i. Callers fill present arrays in place and keep their sizes.
    CPolarComplexArray& SpectrumA() { return spectrumA_; }
    CPolarComplexArray& SpectrumB() { return spectrumB_; }
    CFloatArray& PowerA() { return powerA_; }
    CFloatArray& PowerB() { return powerB_; }
    CPolarComplexArray& Cross() { return cross_; }
    CFloatArray& MagnitudeB() { return magnitudeB_; }
    CFloatArray& MagnitudeA() { return magnitudeA_; }
    const CPolarComplexArray& SpectrumA() const { return spectrumA_; }
    const CPolarComplexArray& SpectrumB() const { return spectrumB_; }
    const CFloatArray& PowerA() const { return powerA_; }
    const CFloatArray& PowerB() const { return powerB_; }
    const CPolarComplexArray& Cross() const { return cross_; }
    const CFloatArray& MagnitudeB() const { return magnitudeB_; }
    const CFloatArray& MagnitudeA() const { return magnitudeA_; }

private:
    void copyValuesFrom(const CBandFrameData& other);
    // The values of points first .. first + count - 1 of every present kind
    // (both records of the same layout).
    void copyPoints(const CBandFrameData& from, i32 first, i32 count);
    // f(present, this record's array, other's array of the same kind), for
    // every kind a record can hold.
    template <class F>
    void forEachArrayWith(const CBandFrameData& o, F f) {
        f(hasSpectrumB_, spectrumB_, o.spectrumB_);
        f(hasSpectrumA_, spectrumA_, o.spectrumA_);
        f(hasPowerB_, powerB_, o.powerB_);
        f(hasPowerA_, powerA_, o.powerA_);
        f(hasCross_, cross_, o.cross_);
        f(hasMagnitudeB_, magnitudeB_, o.magnitudeB_);
        f(hasMagnitudeA_, magnitudeA_, o.magnitudeA_);
    }
    // f(present, array), for every kind a record can hold, in the file's order.
    template <class F>
    void forEachArray(F f) const {
        f(hasSpectrumB_, spectrumB_);
        f(hasSpectrumA_, spectrumA_);
        f(hasPowerB_, powerB_);
        f(hasPowerA_, powerA_);
        f(hasCross_, cross_);
        f(hasMagnitudeB_, magnitudeB_);
        f(hasMagnitudeA_, magnitudeA_);
    }
    void moveFrom(CBandFrameData& other) noexcept;
    void sizeArrays();
    i32* flag(Kind k);
    const i32* flag(Kind k) const;

    i32 points_ = 0;
    f32 start_ = 0;
    f32 end_ = 0;
    f32 peak_ = 0;
    i32 computed_ = 0;
    // Presence flags, in declared order.
    i32 hasSpectrumB_ = 0;
    i32 hasSpectrumA_ = 0;
    i32 hasPowerA_ = 0;
    i32 hasPowerB_ = 0;
    i32 hasCross_ = 0;
    i32 hasMagnitudeB_ = 0;
    i32 hasMagnitudeA_ = 0;
    // Byte offsets within the record's array block, in file order.
    i32 offsets_[KIND_COUNT] = {};
    // Arrays, in declared order.
    CPolarComplexArray spectrumA_;
    CPolarComplexArray spectrumB_;
    CFloatArray powerA_;
    CFloatArray powerB_;
    CPolarComplexArray cross_;
    CFloatArray magnitudeB_;
    CFloatArray magnitudeA_;
};

// What the band-table commands need of the user interface: the text clipboard
// and message boxes. By default they are the window framework's (its clipboard
// and its scriptable message boxes); tests may install their own.
class CBandTableUi {
public:
    enum class Box { Plain, Stop, OkCancel };
    enum class Fetch { Ok, CannotOpen, NoText };
    virtual ~CBandTableUi() = default;
    // Replaces the clipboard's contents by the 8-bit text. False when the
    // clipboard cannot be opened.
    virtual bool PutClipboardText(plat::Window* owner, const std::string& text) = 0;
    virtual Fetch GetClipboardText(plat::Window* owner, std::string* text) = 0;
    // Shows a message; true for OK (a box with only OK always answers true).
    virtual bool ShowMessage(int stringId, const std::string& text, Box box) = 0;
};
// Installs the services (nullptr: back to the framework's). Returns the previous ones.
CBandTableUi* SetBandTableUi(CBandTableUi* ui);

// The next number of a band text (up to a tab or a line feed) as f32, removed
// from the text together with the white space behind it.
f32 ParseBandText(std::string& text);

class CBandDataArray {
public:
    CBandDataArray() = default;
    CBandDataArray(i32 points, i32 complex, i32 twoChannels, i32 power, i32 magnitudes, i32 framesPerBand);
    CBandDataArray(const CBandDataArray& other) { *this = other; }
    CBandDataArray& operator=(const CBandDataArray& other);
    virtual ~CBandDataArray() = default;

    void Init(i32 points, i32 complex, i32 twoChannels, i32 power, i32 magnitudes, i32 framesPerBand);

    i32 InsertBand(f32 start, f32 end, f32 peak);
    void RemoveBand(i32 band);
    i32 FindBand(f32 frequency) const;
    void AddMagnitudeArrays();
    void ReduceToMagnitudes();
    void MarkAllComputed();
    i32 AllComputed() const;
    void InterpolateUnmeasured(const CScanPoints& grid);
    void InterpolateInvalidated(const CScanPoints& grid);
    // CBandFrameData::WritePoints for every record, at the arrays positions
    // Save gave, with the records of `written`.
    void WritePoints(CBinOStream out, const std::vector<i32>& arrays, const CScanPoints& grid, i32 x0, i32 x1, i32 y0,
                     i32 y1, bool fill, CBandDataArray& written) const;
    // 5027 unless the array's points per record and every record's point count
    // equal the grid's point count; a document calls it after loading.
    void CheckPointCounts(i32 gridPoints) const;

    // Chunk 10013 (and the headerless first-generation form when reading).
    // `arrays` (may be nullptr) gets each record's arrays position (see
    // CBandFrameData::Save).
    void Save(CBinOStream out, i32 position, i32 moreFollows, std::vector<i32>* arrays = nullptr) const;
    // The bytes Save writes.
    u64 SavedBytes() const;
    // The header of an array not written yet, its lengths 0: readers take
    // the array as not written.
    static void WriteBegun(CBinOStream out, i32 position);
    u32 Load(CBinIStream in, i32 position, i32* moreFollows);

    // Band tables as text. The clipboard and message parts go through the
    // installed CBandTableUi; the text forms are separate so that they can be
    // used and tested on their own.
    void CopyToClipboard(plat::Window* owner) const;
    i32 PasteFromClipboard(plat::Window* owner, f32 lowest, f32 highest);
    void ExportTable(const std::string& fileName, char delimiter) const;
    i32 ImportTable(const std::string& fileName, f32 lowest, f32 highest);
    std::string FormatClipboardText() const;
    std::string FormatTable(char delimiter) const;
    // Insert the bands of a clipboard text or a table file's contents that lie
    // in [lowest, highest]; at the first band out of range the question 6228 is
    // asked once (Cancel stops). Both return the number of bands inserted, also
    // when cancelled.
    i32 InsertBandsFromText(const std::string& text, f32 lowest, f32 highest);
    i32 InsertBandsFromTable(const std::string& contents, f32 lowest, f32 highest);

    // Universal-file dataset 55 per band and frame into the frame files.
    void WriteUnvDatasets(const std::vector<std::ostream*>& frameFiles, i32 direction,
                          const std::vector<u16>& nodeFlags) const;

    // The record array.
    i32 GetSize() const { return static_cast<i32>(records_.size()); }
    i32 GetBandCount() const { return framesPerBand_ > 0 ? GetSize() / framesPerBand_ : 0; }
    void SetSize(i32 n);
    void RemoveAll() { records_.clear(); }
    CBandFrameData& operator[](i32 i) { return records_[static_cast<size_t>(i)]; }
    const CBandFrameData& operator[](i32 i) const { return records_[static_cast<size_t>(i)]; }
    CBandFrameData& ElementAt(i32 i) { return records_[static_cast<size_t>(i)]; }
    const CBandFrameData& GetAt(i32 i) const { return records_[static_cast<size_t>(i)]; }
    // Band b, frame f.
    CBandFrameData& Record(i32 band, i32 frame) { return records_[static_cast<size_t>(band * framesPerBand_ + frame)]; }
    const CBandFrameData& Record(i32 band, i32 frame) const {
        return records_[static_cast<size_t>(band * framesPerBand_ + frame)];
    }

    i32 GetPointsPerRecord() const { return points_; }
    i32 GetComplexEnable() const { return complex_; }
    i32 GetTwoChannelEnable() const { return twoChannels_; }
    i32 GetPowerEnable() const { return power_; }
    i32 GetMagnitudeEnable() const { return magnitudes_; }
    i32 GetFramesPerBand() const { return framesPerBand_; }

private:
    bool acceptBand(f32 start, f32 end, f32 peak, f32 lowest, f32 highest, bool* asked, bool* cancelled);

    std::vector<CBandFrameData> records_;
    i32 points_ = 0;
    i32 complex_ = 1;
    i32 twoChannels_ = 0;
    i32 power_ = 0;
    i32 magnitudes_ = 0;
    i32 framesPerBand_ = 1;
};

// One E13.5 field of the universal file format; returns the stream.
std::ostream& WriteUnvFloat(std::ostream& out, f32 value);
// The E13.5 text itself (13 characters for every finite float).
std::string FormatUnvFloat(f32 value);
// The same text written at `at` (13 characters); returns its end.
char* PutUnvFloat(char* at, f32 value);
