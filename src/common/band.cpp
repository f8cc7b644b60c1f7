// Frequency-band records: construction, the copy rule, band insertion, and the
// band chunks 10013 (the array) and 10014 (one record).
#include "common/band.h"

#include <cmath>
#include <utility>

#include "common/bin_strm.h"
#include "platform/base/error.h"

namespace {

// Save writes the moreFollows word unconditionally and Load reads it only from kFormatVersion1312
// on, so this value goes with the eight-field header. Changing the fields means changing it and
// the version tests in Load together.
constexpr u32 kBandArrayFormat = kFormatVersion1312;
constexpr u32 kBandArrayChunkVersion = kFormatVersion1296;
constexpr u32 kBandFrameFormat = kFormatVersion1296;
constexpr u32 kBandFrameChunkVersion = kFormatVersion1296;
// Fields of one first-generation record header.
constexpr u64 kPrevHeaderBytes = 9 * 4;
// A point count from a file must leave every array offset (up to 34 bytes a
// point) representable; a larger one cannot be a real record.
constexpr i32 kMaxFilePoints = 0x7FFFFFFF / 34;

[[noreturn]] void corrupted() { plat::throwId(kErrFileCorrupted); }

// Used for the offsets and for BytesPerPoint, while the arrays are written and read with sizeof of
// their elements. The two sizes must agree, or the offsets would point into the middle of a
// neighbouring array.
i32 elementBytes(CBandFrameData::Kind k) {
    switch (k) {
    case CBandFrameData::KIND_SPECTRUM_B:
    case CBandFrameData::KIND_SPECTRUM_A:
    case CBandFrameData::KIND_CROSS:
        return CBandFrameData::kPolarBytes;
    default:
        return CBandFrameData::kFloatBytes;
    }
}

} // namespace

// ------------------------------------------------------------ CBandFrameData

CBandFrameData::CBandFrameData() = default;

CBandFrameData::CBandFrameData(i32 points, f32 start, f32 end, f32 peak, i32 complex, i32 twoChannels, i32 power,
                               i32 magnitudes) {
    Init(points, start, end, peak, complex, twoChannels, power, magnitudes);
}

// Assigns into a default-constructed record, so a copy follows the same copy rule as assignment.
CBandFrameData::CBandFrameData(const CBandFrameData& other) { *this = other; }

// The copy rule: the four enables are derived again from the source's flags and passed to Init, so
// the copy has the kinds those enables imply, not necessarily the source's exact set. A source
// with power B and power A but no cross spectrum yields power = 1 and twoChannels = 1, and the
// copy gains a zeroed cross array.
CBandFrameData& CBandFrameData::operator=(const CBandFrameData& other) {
    if (this == &other) return *this;
    const i32 complex = other.hasSpectrumB_ || other.hasSpectrumA_;
    const i32 twoChannels = other.hasSpectrumA_ || other.hasPowerA_ || other.hasMagnitudeA_;
    const i32 power = other.hasPowerB_ || other.hasPowerA_;
    const i32 magnitudes = other.hasMagnitudeB_ || other.hasMagnitudeA_;
    Init(other.points_, other.start_, other.end_, other.peak_, complex, twoChannels, power, magnitudes);
    copyValuesFrom(other);
    // Must come after Init, which resets the computed mark to 0.
    computed_ = other.computed_;
    return *this;
}

CBandFrameData::CBandFrameData(CBandFrameData&& other) noexcept { moveFrom(other); }

CBandFrameData& CBandFrameData::operator=(CBandFrameData&& other) noexcept {
    if (this != &other) moveFrom(other);
    return *this;
}

// Unlike copying, a move keeps the exact set of kinds, the offsets and the computed mark. The
// source keeps its flags and point count although its buffers have been handed over, so it has to
// be assigned or passed through Init before it is used as a record again.
void CBandFrameData::moveFrom(CBandFrameData& o) noexcept {
    points_ = o.points_;
    start_ = o.start_;
    end_ = o.end_;
    peak_ = o.peak_;
    computed_ = o.computed_;
    hasSpectrumB_ = o.hasSpectrumB_;
    hasSpectrumA_ = o.hasSpectrumA_;
    hasPowerA_ = o.hasPowerA_;
    hasPowerB_ = o.hasPowerB_;
    hasCross_ = o.hasCross_;
    hasMagnitudeB_ = o.hasMagnitudeB_;
    hasMagnitudeA_ = o.hasMagnitudeA_;
    for (i32 k = 0; k < KIND_COUNT; ++k) offsets_[k] = o.offsets_[k];
    spectrumA_ = std::move(o.spectrumA_);
    spectrumB_ = std::move(o.spectrumB_);
    powerA_ = std::move(o.powerA_);
    powerB_ = std::move(o.powerB_);
    cross_ = std::move(o.cross_);
    magnitudeB_ = std::move(o.magnitudeB_);
    magnitudeA_ = std::move(o.magnitudeA_);
}

// Element by element, over the kinds present in this record. The source may
// lack a kind this record has (the copy rule can add one, e.g. the cross
// spectrum of a two-channel power record); such values stay zero.
void CBandFrameData::copyValuesFrom(const CBandFrameData& o) {
    forEachArrayWith(o, [](bool present, auto& dst, const auto& src) {
        if (!present) return;
        // Bounded by the shorter array, so a source array with fewer elements than its point count
        // is not read past its end; the remaining elements keep the zeros from Init.
        const i32 n = std::min(dst.GetSize(), src.GetSize());
        for (i32 i = 0; i < n; ++i) dst[i] = src[i];
    });
}

// Shapes the record from four enables and leaves it zeroed and not computed. The A kinds need
// twoChannels as well as their own enable, and the cross spectrum comes with two-channel power.
// For example complex = 1, twoChannels = 1, power = 0, magnitudes = 0 gives spectrum B and
// spectrum A only.
void CBandFrameData::Init(i32 points, f32 start, f32 end, f32 peak, i32 complex, i32 twoChannels, i32 power,
                          i32 magnitudes) {
    points_ = points;
    start_ = start;
    end_ = end;
    peak_ = peak;
    computed_ = 0;
    const bool two = twoChannels != 0;
    hasSpectrumB_ = complex != 0;
    hasSpectrumA_ = complex != 0 && two;
    hasPowerB_ = power != 0;
    hasPowerA_ = power != 0 && two;
    hasCross_ = power != 0 && two;
    hasMagnitudeB_ = magnitudes != 0;
    hasMagnitudeA_ = magnitudes != 0 && two;
    ComputeOffsets();
    sizeArrays();
    // Needed because SetSize keeps the old contents when the count does not change, so a record
    // initialised again with the same point count would otherwise show its previous values.
    Clear();
}

// Brings each array in line with its flag: absent kinds are emptied, and present kinds whose count
// already fits keep their values. The flags and points_ must be set first.
void CBandFrameData::sizeArrays() {
    const i32 n = points_;
    spectrumB_.SetSize(hasSpectrumB_ ? n : 0);
    spectrumA_.SetSize(hasSpectrumA_ ? n : 0);
    powerB_.SetSize(hasPowerB_ ? n : 0);
    powerA_.SetSize(hasPowerA_ ? n : 0);
    cross_.SetSize(hasCross_ ? n : 0);
    magnitudeB_.SetSize(hasMagnitudeB_ ? n : 0);
    magnitudeA_.SetSize(hasMagnitudeA_ ? n : 0);
}

void CBandFrameData::Clear() {
    spectrumB_.Zero();
    spectrumA_.Zero();
    powerB_.Zero();
    powerA_.Zero();
    cross_.Zero();
    magnitudeB_.Zero();
    magnitudeA_.Zero();
    computed_ = 0;
}

// The one mapping from a kind to its flag, which lets the offset, save and load loops run over
// kinds by index. A value outside the listed kinds gives nullptr; Has turns that into false, while
// Save and ReadHeader dereference the result directly and so rely on each index below KIND_COUNT
// having a case.
i32* CBandFrameData::flag(Kind k) {
    switch (k) {
    case KIND_SPECTRUM_B: return &hasSpectrumB_;
    case KIND_SPECTRUM_A: return &hasSpectrumA_;
    case KIND_POWER_B: return &hasPowerB_;
    case KIND_POWER_A: return &hasPowerA_;
    case KIND_CROSS: return &hasCross_;
    case KIND_MAGNITUDE_B: return &hasMagnitudeB_;
    case KIND_MAGNITUDE_A: return &hasMagnitudeA_;
    default: return nullptr;
    }
}

// The cast only reuses the switch above; that overload modifies nothing, and the pointer goes back
// out as const.
const i32* CBandFrameData::flag(Kind k) const { return const_cast<CBandFrameData*>(this)->flag(k); }

bool CBandFrameData::Has(Kind k) const {
    const i32* f = flag(k);
    return f && *f != 0;
}

// Running sum in Kind order, relative to the start of the array block. An absent kind adds
// nothing, so it shares the offset of the next present one; with 100 points a 4-byte float kind
// moves the offset on by 400. Must be called again after any change to the flags or points_.
void CBandFrameData::ComputeOffsets() {
    i32 offset = 0;
    for (i32 k = 0; k < KIND_COUNT; ++k) {
        offsets_[k] = offset;
        if (Has(Kind(k))) offset += points_ * elementBytes(Kind(k));
    }
}

i32 CBandFrameData::BytesPerPoint() const {
    i32 bytes = 0;
    for (i32 k = 0; k < KIND_COUNT; ++k)
        if (Has(Kind(k))) bytes += elementBytes(Kind(k));
    return bytes;
}

// Clears the whole record, not just the new arrays: existing spectra and powers go to zero and the
// computed mark is dropped. When magnitude B is already there the call returns early and the
// values survive. Magnitude A is added only beside an existing spectrum A.
void CBandFrameData::AddMagnitudeArrays() {
    if (hasMagnitudeB_) return;
    hasMagnitudeB_ = 1;
    if (hasSpectrumA_) hasMagnitudeA_ = 1;
    ComputeOffsets();
    sizeArrays();
    Clear();
}

// Replaces each spectrum present by its magnitudes and discards the phases, which cannot be
// recovered afterwards. Power and cross arrays and the computed mark are left as they are.
void CBandFrameData::ReduceToMagnitudes() {
    auto reduce = [this](i32& hasSpectrum, CPolarComplexArray& spectrum, i32& hasMagnitude, CFloatArray& magnitude) {
        if (!hasSpectrum) return;
        magnitude.SetSize(points_);
        const i32 n = std::min(points_, spectrum.GetSize());
        for (i32 i = 0; i < n; ++i) magnitude[i] = spectrum[i].GetMagnitude();
        // Frees the polar buffer, so this has to follow the loop that reads the magnitudes from
        // it.
        spectrum.Init();
        hasSpectrum = 0;
        hasMagnitude = 1;
    };
    reduce(hasSpectrumB_, spectrumB_, hasMagnitudeB_, magnitudeB_);
    reduce(hasSpectrumA_, spectrumA_, hasMagnitudeA_, magnitudeA_);
    // The spectra no longer take up room in the block and the magnitudes now do, so the old
    // offsets are stale.
    ComputeOffsets();
}

// --- chunk 10014

void CBandFrameData::Save(CBinOStream out, i32* arrays) const {
    out.WriteChunkBegin(kBandFrameFormat, CHUNK_BAND_FRAME, kBandFrameChunkVersion);
    out.WriteFloat(start_);
    out.WriteFloat(end_);
    out.WriteFloat(peak_);
    out.WriteI32(points_);
    // A flag and an offset for each kind, absent kinds included, so the header has a fixed length.
    // ReadHeader recomputes the offsets from the flags and rejects the record if they differ.
    for (i32 k = 0; k < KIND_COUNT; ++k) {
        out.WriteI32(*flag(Kind(k)));
        out.WriteI32(offsets_[k]);
    }
    out.WriteChunkEnd();
    if (arrays) {
        // Reports where the array block begins, taken after the header and before the first array
        // is written. If a present array does not hold exactly points_ elements, the offsets do
        // not describe the written block, and -1 is reported instead of a position.
        const bool exact = (!hasSpectrumB_ || spectrumB_.GetSize() == points_) &&
                           (!hasSpectrumA_ || spectrumA_.GetSize() == points_) &&
                           (!hasPowerB_ || powerB_.GetSize() == points_) && (!hasPowerA_ || powerA_.GetSize() == points_) &&
                           (!hasCross_ || cross_.GetSize() == points_) &&
                           (!hasMagnitudeB_ || magnitudeB_.GetSize() == points_) &&
                           (!hasMagnitudeA_ || magnitudeA_.GetSize() == points_);
        *arrays = exact ? out.GetPosition() : -1;
    }
    // The arrays go out back to back as raw element memory without padding. The visiting order has
    // to be the Kind order used by ComputeOffsets, since the reader finds each array through its
    // offset.
    forEachArray([&out](bool present, const auto& array) {
        if (present && array.GetSize() > 0)
            out.WriteBytes(array.GetData(), static_cast<size_t>(array.GetSize()) * sizeof(array[0]));
    });
    out.WriteChunkTail();
}

u32 CBandFrameData::SavedBytes() const {
    // Header, start, end, peak, point count, a flag and an offset per kind.
    u32 bytes = 24 + 16 + 8 * KIND_COUNT;
    // Counts the same arrays under the same condition as Save, so the two must change together.
    // With seven kinds the fixed part is 24 + 16 + 56 = 96 bytes, and one float array of 100
    // points brings the record to 496.
    forEachArray([&bytes](bool present, const auto& array) {
        if (present && array.GetSize() > 0) bytes += static_cast<u32>(array.GetSize()) * sizeof(array[0]);
    });
    return bytes;
}

void CBandFrameData::ReadHeader(CBinIStream& in) {
    start_ = in.ReadFloat();
    end_ = in.ReadFloat();
    peak_ = in.ReadFloat();
    points_ = in.ReadI32();
    i32 stored[KIND_COUNT];
    for (i32 k = 0; k < KIND_COUNT; ++k) {
        *flag(Kind(k)) = in.ReadI32() != 0;
        // Kept aside because the offsets can only be checked once the flags of all kinds are
        // known.
        stored[k] = in.ReadI32();
    }
    // Has to precede ComputeOffsets, whose products are 32-bit: the largest accepted count,
    // 63161283, times 34 bytes is 2147483622, just within the i32 range.
    if (points_ < 0 || points_ > kMaxFilePoints) corrupted();
    // The offsets follow from the flags; a record whose stored offsets say
    // otherwise is damaged, and its arrays are never read by them.
    ComputeOffsets();
    for (i32 k = 0; k < KIND_COUNT; ++k)
        if (stored[k] != offsets_[k]) corrupted();
}

// The older header is nine 4-byte words, five flags, three floats and the point count, which is
// what kPrevHeaderBytes counts. It stores neither magnitude flags nor offsets, so the former are
// set to 0 and the latter computed.
void CBandFrameData::ReadHeaderPrev(CBinIStream& in) {
    hasSpectrumB_ = in.ReadU32() != 0;
    hasSpectrumA_ = in.ReadU32() != 0;
    hasPowerB_ = in.ReadU32() != 0;
    hasPowerA_ = in.ReadU32() != 0;
    hasCross_ = in.ReadU32() != 0;
    hasMagnitudeB_ = 0;
    hasMagnitudeA_ = 0;
    start_ = in.ReadFloat();
    end_ = in.ReadFloat();
    peak_ = in.ReadFloat();
    points_ = in.ReadI32();
    if (points_ < 0 || points_ > kMaxFilePoints) corrupted();
    computed_ = 0;
    ComputeOffsets();
}

// Shared by both file generations; the flags, points_ and offsets must already be set by one of
// the header readers.
void CBandFrameData::ReadArrays(CBinIStream& in) {
    if (points_ < 0) corrupted();
    // The whole block must be there before anything is sized for it.
    in.CheckAvailable(static_cast<u64>(points_) * static_cast<u64>(BytesPerPoint()));
    sizeArrays();
    // Offsets are relative to this position. First-generation records have their blocks one after
    // another, so the next record's base is wherever this one's last read ended; the calls below
    // therefore have to stay in offset order.
    const i32 base = in.GetPosition();
    auto raw = [&](Kind k, auto& array) {
        // With no points the array has no buffer and GetData returns nullptr, so nothing is read.
        if (!Has(k) || points_ == 0) return;
        in.Seek(base + offsets_[k]);
        in.ReadBytes(array.GetData(), static_cast<size_t>(points_) * sizeof(array[0]));
    };
    raw(KIND_SPECTRUM_B, spectrumB_);
    raw(KIND_SPECTRUM_A, spectrumA_);
    raw(KIND_POWER_B, powerB_);
    raw(KIND_POWER_A, powerA_);
    raw(KIND_CROSS, cross_);
    raw(KIND_MAGNITUDE_B, magnitudeB_);
    raw(KIND_MAGNITUDE_A, magnitudeA_);
    // Save stores no computed mark, so a record read from a file counts as computed whatever its
    // state was when written.
    computed_ = 1;
}

void CBandFrameData::Load(CBinIStream in) {
    in.ReadChunkBegin32(CHUNK_BAND_FRAME, static_cast<i32>(kBandFrameChunkVersion));
    ReadHeader(in);
    in.ReadChunkEnd();
    ReadArrays(in);
    in.SkipChunkTail();
}

// Fills the spectra from pairs of real and imaginary floats, 8 bytes a point, converting each to
// polar form and scaling the magnitude. A pair (3, 4) with factor 2 becomes magnitude 10 with the
// phase of 3 + 4i. Channel B starts at position and channel A at offsetA bytes after it; kinds
// other than the spectra are not touched.
void CBandFrameData::ReadPrevValues(CBinIStream& in, i32 position, i32 offsetA, f32 factorB, f32 factorA) {
    auto readChannel = [&](i32 at, f32 factor, CPolarComplexArray& spectrum) {
        in.Seek(at);
        // Checked before the array is sized. Raising a negative count to 0 first keeps the cast
        // from turning it into an enormous unsigned size.
        in.CheckAvailable(static_cast<u64>(std::max(points_, 0)) * 8u);
        spectrum.SetSize(points_);
        for (i32 i = 0; i < points_; ++i) {
            const float re = in.ReadFloat(false);
            const float im = in.ReadFloat(false);
            const float sumSq = re * re + im * im;
            CAngle phase;
            phase.AngleFromReIm(re, im);
            spectrum[i] = CPolarComplex::FromPolar(static_cast<float>(std::sqrt(static_cast<double>(sumSq))) * factor, phase);
        }
    };
    if (hasSpectrumB_) readChannel(position, factorB, spectrumB_);
    if (hasSpectrumA_) readChannel(position + offsetA, factorA, spectrumA_);
}

// ------------------------------------------------------------ CBandDataArray

CBandDataArray::CBandDataArray(i32 points, i32 complex, i32 twoChannels, i32 power, i32 magnitudes,
                               i32 framesPerBand) {
    Init(points, complex, twoChannels, power, magnitudes, framesPerBand);
}

// Stores the shape that InsertBand gives to new records and drops the existing ones. A
// first-generation file carries no enables or frames per band, so Init must have set them before
// Load reads one.
void CBandDataArray::Init(i32 points, i32 complex, i32 twoChannels, i32 power, i32 magnitudes, i32 framesPerBand) {
    points_ = points;
    complex_ = complex;
    twoChannels_ = twoChannels;
    power_ = power;
    magnitudes_ = magnitudes;
    framesPerBand_ = framesPerBand;
    records_.clear();
}

CBandDataArray& CBandDataArray::operator=(const CBandDataArray& other) {
    if (this == &other) return *this;
    points_ = other.points_;
    complex_ = other.complex_;
    twoChannels_ = other.twoChannels_;
    power_ = other.power_;
    magnitudes_ = other.magnitudes_;
    framesPerBand_ = other.framesPerBand_;
    // Starts from default records and fills each through the record assignment, so the copy rule
    // applies to them one by one.
    records_.clear();
    records_.resize(other.records_.size());
    for (size_t i = 0; i < records_.size(); ++i) records_[i] = other.records_[i];
    return *this;
}

// Records added here are default-constructed; they do not take on points_ or the enables, unlike
// those made by InsertBand.
void CBandDataArray::SetSize(i32 n) { records_.resize(n > 0 ? static_cast<size_t>(n) : 0); }

// Keeps bands ordered by start frequency, each occupying framesPerBand_ consecutive records, and
// returns the new band's index. A band with an equal start goes after the existing one. With two
// frames per band and starts 10, 10, 30, 30, inserting 20 stops at record 2, moves the last two
// records to 4 and 5, and returns 1.
i32 CBandDataArray::InsertBand(f32 start, f32 end, f32 peak) {
    // A step of 0 would keep the search loop from advancing and make the final division one by
    // zero.
    const i32 fpb = framesPerBand_ > 0 ? framesPerBand_ : 1;
    const CBandFrameData fresh(points_, start, end, peak, complex_, twoChannels_, power_, magnitudes_);
    const i32 count = GetSize();
    i32 p = 0;
    while (p < count && records_[static_cast<size_t>(p)].GetStart() <= start) p += fpb;
    // The search moves in whole bands and can step past the end when the record count is not a
    // multiple of fpb: with 3 records and fpb 2 it may reach 4, which is pulled back to 3.
    if (p > count) p = count;
    for (i32 k = 0; k < fpb; ++k) records_.push_back(fresh);
    // Runs from the end downwards so that each record is copied before its own place is
    // overwritten.
    for (i32 i = GetSize() - 1; i >= p + fpb; --i)
        records_[static_cast<size_t>(i)] = records_[static_cast<size_t>(i - fpb)];
    for (i32 k = 0; k < fpb; ++k) records_[static_cast<size_t>(p + k)] = fresh;
    return p / fpb;
}

void CBandDataArray::RemoveBand(i32 band) {
    // A negative band (FindBand's "none") names no records.
    if (band < 0 || framesPerBand_ < 1) return;
    // Widened to 64 bits so a large band number cannot overflow the product. A band whose records
    // are not all there is left alone: with 3 frames per band, band 2 needs records 6 to 8.
    const i64 first = static_cast<i64>(band) * framesPerBand_;
    if (first + framesPerBand_ > GetSize()) return;
    records_.erase(records_.begin() + first, records_.begin() + first + framesPerBand_);
}

i32 CBandDataArray::FindBand(f32 frequency) const {
    for (i32 b = 0; b < GetBandCount(); ++b) {
        const CBandFrameData& r = Record(b, 0);
        if (r.GetStart() <= frequency && frequency <= r.GetEnd()) return b;
    }
    return -1;
}

// Each record lacking magnitude B is cleared as it gains its arrays, so its values have to be
// computed again afterwards.
void CBandDataArray::AddMagnitudeArrays() {
    if (magnitudes_ != 0) return;
    magnitudes_ = 1;
    for (auto& r : records_) r.AddMagnitudeArrays();
}

void CBandDataArray::ReduceToMagnitudes() {
    if (complex_ != 1) return;
    // The enables change along with the records, so a band inserted later gets magnitudes in place
    // of spectra as well.
    complex_ = 0;
    magnitudes_ = 1;
    for (auto& r : records_) r.ReduceToMagnitudes();
}

void CBandDataArray::MarkAllComputed() {
    for (auto& r : records_) r.SetComputed(true);
}

// An empty array counts as computed and gives 1.
i32 CBandDataArray::AllComputed() const {
    for (const auto& r : records_)
        if (!r.IsComputed()) return 0;
    return 1;
}

void CBandDataArray::InterpolateUnmeasured(const CScanPoints& grid) {
    for (auto& r : records_) r.InterpolateUnmeasured(grid);
}

void CBandDataArray::InterpolateInvalidated(const CScanPoints& grid) {
    for (auto& r : records_) r.InterpolateInvalidated(grid);
}

// Load accepts the array's count and each record's own count without comparing them, so both are
// matched against the grid here; any difference is reported as a corrupted file.
void CBandDataArray::CheckPointCounts(i32 gridPoints) const {
    if (points_ != gridPoints) corrupted();
    for (const auto& r : records_)
        if (r.GetPointCount() != gridPoints) corrupted();
}

// --- chunk 10013

void CBandDataArray::Save(CBinOStream out, i32 position, i32 moreFollows, std::vector<i32>* arrays) const {
    // Position 0 means there is no place for the chunk, and nothing is written.
    if (position == 0) return;
    out.Seek(position);
    out.WriteChunkBegin(kBandArrayFormat, CHUNK_BAND_ARRAY, kBandArrayChunkVersion);
    out.WriteU32(static_cast<u32>(GetSize()));
    out.WriteI32(complex_);
    out.WriteI32(twoChannels_);
    out.WriteI32(power_);
    out.WriteI32(magnitudes_);
    out.WriteI32(points_);
    out.WriteI32(framesPerBand_);
    out.WriteI32(moreFollows);
    out.WriteChunkEnd();
    // Gives the caller one entry per record, in record order; each record's Save then replaces the
    // -1 with the position of its array block if that block is exact.
    if (arrays) arrays->assign(records_.size(), -1);
    for (size_t i = 0; i < records_.size(); ++i) records_[i].Save(CBinOStream(out), arrays ? &(*arrays)[i] : nullptr);
    out.WriteChunkTail();
}

// Writes the same chunk beginning as Save and stops there, with no fields, chunk end or tail. A
// later Save to the same position writes over it.
void CBandDataArray::WriteBegun(CBinOStream out, i32 position) {
    out.Seek(position);
    out.WriteChunkBegin(kBandArrayFormat, CHUNK_BAND_ARRAY, kBandArrayChunkVersion);
}

// Must follow Save's layout: eight 4-byte fields make the 32. The sum is 64-bit because many
// 32-bit record sizes can add up beyond u32.
u64 CBandDataArray::SavedBytes() const {
    u64 bytes = 24 + 32;   // header and the eight fields
    for (const auto& r : records_) bytes += r.SavedBytes();
    return bytes;
}

void CBandDataArray::WritePoints(CBinOStream out, const std::vector<i32>& arrays, const CScanPoints& grid, i32 x0, i32 x1,
                                 i32 y0, i32 y1, bool fill, CBandDataArray& written) const {
    // Entry i of arrays, as filled by Save, belongs to record i here and in written, so the loop
    // ends with the shortest of the three lists.
    for (size_t i = 0; i < records_.size() && i < arrays.size() && i < written.records_.size(); ++i)
        records_[i].WritePoints(out, arrays[i], grid, x0, x1, y0, y1, fill, written.records_[i]);
}

u32 CBandDataArray::Load(CBinIStream in, i32 position, i32* moreFollows) {
    in.Seek(position);
    // Set at once so that files older than kFormatVersion1312, which lack the field, report 0.
    if (moreFollows) *moreFollows = 0;
    const u32 version = in.ReadChunkBegin32(CHUNK_BAND_ARRAY, static_cast<i32>(kBandArrayFormat));
    if (version >= kFormatVersion1296) {
        // The fields go into locals and are checked before any member changes, so a header
        // rejected here leaves the array as it was.
        const u32 count = in.ReadU32();
        const i32 complex = in.ReadI32();
        const i32 twoChannels = in.ReadI32();
        const i32 power = in.ReadI32();
        const i32 magnitudes = in.ReadI32();
        const i32 points = in.ReadI32();
        const i32 framesPerBand = in.ReadI32();
        i32 follows = 0;
        if (version >= kFormatVersion1312) follows = in.ReadI32();
        in.ReadChunkEnd();
        // Frames per band divides the record count and steps the band search;
        // sizes must fit in what the chunk holds before anything is allocated.
        if (framesPerBand < 1 || points < 0) corrupted();
        // Bounds the record count by the smallest size a record chunk can have, so a damaged count
        // fails here and not in a huge resize below.
        in.CheckAvailable(static_cast<u64>(count) * CBandFrameData::kMinChunkBytes);
        complex_ = complex;
        twoChannels_ = twoChannels;
        power_ = power;
        magnitudes_ = magnitudes;
        points_ = points;
        framesPerBand_ = framesPerBand;
        if (moreFollows) *moreFollows = follows;
        records_.clear();
        records_.resize(count);
        for (auto& r : records_) r.Load(CBinIStream(in));
        in.SkipChunkTail();
        return version;
    }
    // First generation: no header; the word read is the record count. The
    // enables and frames per band keep what Init set.
    const u32 count = version;
    const i32 points = in.ReadI32();
    if (points < 0) corrupted();
    in.CheckAvailable(static_cast<u64>(count) * kPrevHeaderBytes);
    points_ = points;
    records_.clear();
    records_.resize(count);
    // All headers are stored together ahead of all the array blocks, hence two passes; reading a
    // record's arrays right after its header would consume the next header as data.
    for (auto& r : records_) r.ReadHeaderPrev(in);
    for (auto& r : records_) r.ReadArrays(in);
    // These files hold no version word of their own, so the caller is given the constant for that
    // generation.
    return kFormatVersion1280;
}
