// The settings chunks of the acquisition record (10005, 10008, 10018), the
// point data blocks and the import of previous-generation settings and
// spectra.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "common/adc.h"
#include "common/bin_strm.h"
#include "platform/base/error.h"

namespace {

[[noreturn]] void corrupted() { plat::throwId(kErrFileCorrupted); }

// The averaging fields the settings chunk and the fast-scan band chunk share:
// mode, reserved word and number of averages, all summed.
void WriteAveraging(CBinOStream& out, i32 mode, i32 reserved, i32 averages) {
    // The word order here is the stored format: ReadAveraging takes the three words back in this
    // sequence, so a change has to be made in both and would affect two chunks, 10005 and 10018.
    out.WriteU32(u32(mode));
    out.WriteU32(u32(reserved));
    out.WriteU32(u32(averages));
}

void ReadAveraging(CBinIStream& in, i32& mode, i32& reserved, i32& averages) {
    mode = i32(in.ReadU32());
    reserved = i32(in.ReadU32());
    averages = i32(in.ReadU32());
}

// A file position computed from a base, an index and a size, which must be a
// 32-bit file position.
i32 filePosition(i64 base, i64 index, i64 size, i64 offset = 0) {
    // The product is formed in 64 bits, so index times size cannot wrap before the range check
    // sees it. Base 2000, index 3 and size 10400 give 33200. The test on p also catches a negative
    // offset that would lead before the start of the file.
    const i64 p = base + index * size + offset;
    if (base < 0 || index < 0 || size < 0 || p < 0 || p > 0x7FFFFFFF) corrupted();
    return i32(p);
}

u32 get32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
// The bytes are joined as an unsigned word and only then taken as signed, so FF FF gives -1.
i16 get16(const u8* p) { return i16(u16(p[0] | (p[1] << 8))); }

// The point blocks are written straight from the arrays: a polar value and a
// float are laid out in memory as in the file (little-endian, a polar value
// packed into 6 bytes).
static_assert(std::endian::native == std::endian::little && sizeof(CPolarComplex) == 6 && sizeof(float) == 4);

// Writes exactly n elements (of `size` bytes each): the array's, then zeros
// should the array be shorter, so that a block never changes its size.
template <class Array>
void writeElements(CBinOStream& out, const Array* a, i32 n, size_t size) {
    // A null array counts as having no elements, and a negative n is raised to 0 so that the clamp
    // bounds stay in order. With n = 100 and an array of 60, 60 elements are written here and 40
    // elements of zeros below; a longer array is cut at n.
    const i32 have = a ? std::clamp(a->GetSize(), 0, std::max(n, 0)) : 0;
    if (have > 0) out.WriteBytes(a->GetData(), size_t(have) * size);
    if (n > have) out.WriteZeros(size_t(n - have) * size);
}

void writePolar(CBinOStream& out, const CPolarComplexArray* a, i32 n) { writeElements(out, a, n, 6); }

void writeFloats(CBinOStream& out, const CFloatArray* a, i32 n) { writeElements(out, a, n, 4); }

// Seeks to an absolute position and fetches the whole run in one read, then decodes 6 bytes per
// element: 4 for the magnitude, 2 for the phase units. The array is resized only once the bytes
// are in. n must not be negative, since it is converted to an unsigned size.
void readPolar(CBinIStream& in, i32 pos, CPolarComplexArray& a, i32 n) {
    in.Seek(pos);
    std::vector<u8> bytes(size_t(n) * 6);
    if (n > 0) in.ReadBytes(bytes.data(), bytes.size());
    a.SetSize(n);
    for (i32 i = 0; i < n; ++i) {
        const u8* p = &bytes[size_t(i) * 6];
        a[i] = CPolarComplex::FromPolar(std::bit_cast<float>(get32(p)), CAngle(u16(p[4] | (p[5] << 8))));
    }
}

// Works as readPolar does, with 4 bytes per element. ConvertPrevSpectra uses it too, for its
// separate runs of real and imaginary parts.
void readFloats(CBinIStream& in, i32 pos, CFloatArray& a, i32 n) {
    in.Seek(pos);
    std::vector<u8> bytes(size_t(n) * 4);
    if (n > 0) in.ReadBytes(bytes.data(), bytes.size());
    a.SetSize(n);
    for (i32 i = 0; i < n; ++i) a[i] = std::bit_cast<float>(get32(&bytes[size_t(i) * 4]));
}

// Yields null for a frame the container does not hold. writeElements turns that null into a run of
// zeros, so WriteSpectraBlock keeps its size even when fewer frames are allocated than there are
// slots.
template <class Frames>
auto* slot(Frames& frames, i32 f) {
    return f < frames.GetSize() ? &frames[f] : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Settings chunk 10005

void CAdc::Save(CBinOStream out) const {
    // The fields follow in the order in which the last part of ReadSettingsBody reads them; the
    // two must be changed together.
    out.WriteChunkBegin(kFormatVersion1296, CHUNK_ACQ_SETTINGS, 1296);
    out.WriteDouble(m_dBandwidth);
    out.WriteDouble(m_dRequestedStart);
    out.WriteDouble(m_dRequestedStop);
    out.WriteU32(u32(m_nFftLines));
    out.WriteDouble(m_dRangeB);
    out.WriteDouble(m_dRangeA);
    WriteAveraging(out, m_nAverageMode, m_nReserved, m_nAverages);
    out.WriteU32(u32(m_nTriggerFailure));
    out.WriteI16(m_nWaitingTime);
    out.WriteI16(m_nPretrigger);
    out.WriteU32(u32(m_nTriggerSource));
    out.WriteI16(m_nTriggerLevel);
    out.WriteU32(u32(m_nTriggerSlope));
    out.WriteU32(u32(m_nOversampling));
    out.WriteU32(u32(m_bFrequencyDomain));
    // The flag is stored a second time in negated form. Reading skips this word, but it has to be
    // written, or the calibration and the windows behind it would be read 4 bytes too early.
    out.WriteU32(m_bFrequencyDomain == 0 ? 1u : 0u);
    m_calib.Save(out);
    m_windowB.Save(out);
    m_windowA.Save(out);
    out.WriteChunkEnd();
    out.WriteChunkTail();
}

// Reads one of two field orders. Versions 0 and 1 hold the windows by name ahead of the ranges and
// have no reserved word; any other version is read in the order that Save writes. Members are
// overwritten as the reading goes on, so Load keeps a copy to go back to.
void CAdc::ReadSettingsBody(CBinIStream& in, u32 version) {
    m_dBandwidth = in.ReadDouble();
    m_dRequestedStart = in.ReadDouble();
    m_dRequestedStop = in.ReadDouble();
    m_nFftLines = i32(in.ReadU32());
    if (version == kFormatVersion0 || version == kFormatVersion1) {
        m_windowB.ReadByName(in);
        m_windowA.ReadByName(in);
        m_dRangeB = in.ReadDouble();
        m_dRangeA = in.ReadDouble();
        m_calib.Load(in);
        m_nAverageMode = i32(in.ReadU32());
        m_nAverages = i32(in.ReadU32());
        m_nTriggerFailure = i32(in.ReadU32());
        m_nWaitingTime = in.ReadI16();
        m_nPretrigger = in.ReadI16();
        m_nTriggerSource = i32(in.ReadU32());
        m_nTriggerLevel = in.ReadI16();
        m_nTriggerSlope = i32(in.ReadU32());
        // Version 0 ends before these words, so oversampling and the frequency-domain flag keep
        // the values they had before the load.
        if (version == kFormatVersion1) {
            m_nOversampling = i32(in.ReadU32());
            m_bFrequencyDomain = i32(in.ReadU32());
            in.ReadU32();   // the negated flag
        }
        return;
    }
    m_dRangeB = in.ReadDouble();
    m_dRangeA = in.ReadDouble();
    // From here on B precedes A and the reserved word sits between mode and averages, unlike the
    // two older versions, which store only mode and averages.
    ReadAveraging(in, m_nAverageMode, m_nReserved, m_nAverages);
    m_nTriggerFailure = i32(in.ReadU32());
    m_nWaitingTime = in.ReadI16();
    m_nPretrigger = in.ReadI16();
    m_nTriggerSource = i32(in.ReadU32());
    m_nTriggerLevel = in.ReadI16();
    m_nTriggerSlope = i32(in.ReadU32());
    m_nOversampling = i32(in.ReadU32());
    m_bFrequencyDomain = i32(in.ReadU32());
    in.ReadU32();   // the negated flag
    m_calib.Load(in);
    m_windowB.Load(in);
    m_windowA.Load(in);
}

// The values the record divides by and sizes its buffers with. The
// frequencies of the lines (up to bandwidth x lines) must stay finite in the
// single precision the views and bands carry them in.
void CAdc::CheckLoadedSettings() const {
    // Written as a negated comparison so that a NaN is refused as well; infinity passes the first
    // test and is caught by the second.
    if (!(m_dBandwidth > 0.0) || !std::isfinite(m_dBandwidth)) corrupted();
    if (m_nFftLines < 1 || m_nFftLines > kMaxFftLines) corrupted();
    // The product is taken in double, so it can exceed the largest float without overflowing and
    // be compared with it. The test comes after the one on the lines, so the factor is known to
    // lie in 1 .. kMaxFftLines.
    if (!(m_dBandwidth * m_nFftLines <= std::numeric_limits<float>::max())) corrupted();
}

void CAdc::Load(CBinIStream in) {
    // A record that fails to load is left as it was.
    const CAdc before(*this);
    // Covers everything that reads or checks the chunk. Validation and allocation follow outside
    // it and work on settings that were read completely.
    try {
        const u32 version = in.ReadChunkBegin(CHUNK_ACQ_SETTINGS, 1296);
        ReadSettingsBody(in, version);
        in.ReadChunkEnd();
        in.SkipChunkTail();
        // A record whose validation puts lines and bandwidth on lists of its
        // own (a board) takes them corrected; any other one divides by them
        // and sizes its buffers with them, so it refuses values that do not fit.
        if (!CorrectsLinesAndBandwidth()) CheckLoadedSettings();
    } catch (...) {
        // The qualified call assigns just the CAdc part, which is all that the copy holds. Members
        // that a derived record adds are not touched by it.
        CAdc::operator=(before);
        throw;
    }
    // A window whose type this program does not know is taken as Rectangle.
    for (CFftWindow* w : {&m_windowB, &m_windowA})
        if (!w->IsValid()) w->SetType(0, 512);
    // 64-bit: a board's lines are corrected only by the validation below.
    m_nSamples = i32(std::clamp<i64>(i64(m_nFftLines) * 64 / 25, 0, kMaxSamples));
    // Validation comes first because it may still correct the lines and other settings that the
    // arrays are sized from.
    ValidateSettings();
    AllocateDataArrays();
}

// ---------------------------------------------------------------------------
// Frames chunk 10008

void CAdc::SaveFrames(CBinOStream out) {
    // Gives the boundary array exactly one entry per frame before the loop below indexes it. This
    // resize is why saving the frames is not a const operation.
    m_frameBoundaries.SetSize(m_nFrames);
    out.WriteChunkBegin(kFormatVersion1296, CHUNK_FRAMES, 1296);
    out.WriteU32(u32(m_nFrames));
    out.WriteU32(u32(m_nSamples));
    out.WriteU32(u32(m_bBoundariesAuto));
    out.WriteU32(u32(m_bBoundariesFullyAuto));
    out.WriteU32(u32(m_nPulsesPerCycle));
    out.WriteChunkEnd();
    // The index pairs stand between the end of the chunk body and its tail, and ReadFramesBody
    // expects them there.
    for (i32 f = 0; f < m_nFrames; ++f) {
        // Only last indices are kept in memory; a frame's first index is the previous frame's last
        // plus one. Boundaries 1023 and 2047 are written as the pairs 0, 1023 and 1024, 2047.
        out.WriteU32(f == 0 ? 0u : u32(m_frameBoundaries[f - 1] + 1), false);
        out.WriteU32(u32(m_frameBoundaries[f]), false);
    }
    out.WriteChunkTail();
}

// Collects the whole chunk in local variables and assigns the members at the end, so a chunk
// refused halfway leaves the record's frames as they were.
void CAdc::ReadFramesBody(CBinIStream& in) {
    const u32 frames = in.ReadU32();
    const u32 samples = in.ReadU32();
    const u32 automatic = in.ReadU32();
    const u32 fullyAutomatic = in.ReadU32();
    const u32 pulses = in.ReadU32();
    in.ReadChunkEnd();
    // Sizes first, then the boundaries, all before anything is changed.
    // A frame count the record does not allow is read as a single frame (as
    // the validation corrects it); its boundaries are then not needed.
    const u32 kept = frames <= u32(kMaxFrames) ? frames : 0;
    // Zero samples must be refused before the loop: each boundary has to be below the sample
    // count, and none could be.
    if (samples < 1 || samples > u32(kMaxSamples)) corrupted();
    // Each frame takes two 4-byte words, hence 8 bytes. Asking for them ahead of the loop puts the
    // check before the local vector is allocated.
    in.CheckAvailable(u64(kept) * 8);
    std::vector<i32> boundaries(kept);
    for (u32 f = 0; f < kept; ++f) {
        // The first index is dropped because it follows from the preceding boundary, as SaveFrames
        // derives it.
        in.ReadU32(false);   // the frame's first sample index
        // Automatic modes store all-zero boundaries; only an index outside
        // the samples could do harm.
        const u32 b = in.ReadU32(false);
        // The comparison is unsigned, so a stored negative index appears as a huge value and is
        // refused too. With 1024 samples, 1023 is the highest index accepted.
        if (b >= samples) corrupted();
        boundaries[f] = i32(b);
    }
    in.SkipChunkTail();
    // Nothing has been changed up to this point. A count of 0, which also stands for one above
    // kMaxFrames, is left for ValidateSettings, called next by LoadFrames.
    m_nFrames = i32(kept);
    m_nSamples = i32(samples);
    m_bBoundariesAuto = i32(automatic);
    m_bBoundariesFullyAuto = i32(fullyAutomatic);
    m_nPulsesPerCycle = i32(pulses);
    m_frameBoundaries.SetSize(m_nFrames);
    for (i32 f = 0; f < m_nFrames; ++f) m_frameBoundaries[f] = boundaries[size_t(f)];
}

void CAdc::LoadFrames(CBinIStream in) {
    in.ReadChunkBegin32(CHUNK_FRAMES, 1296);
    ReadFramesBody(in);
    // Must run before the allocation, since the frame count taken over by ReadFramesBody may still
    // be 0 here.
    ValidateSettings();
    AllocateDataArrays();
}

// ---------------------------------------------------------------------------
// Fast-scan band chunk 10018

void CFastScanBand::Save(CBinOStream out) const {
    // ReadBody takes the fields back in this order. The averaging words come last, behind the
    // window, whereas the settings chunk has them ahead of its windows.
    out.WriteChunkBegin(kFormatVersion1312, CHUNK_FAST_SCAN_BAND, 1312);
    out.WriteU32(u32(m_bOn));
    out.WriteFloat(m_fCentre);
    out.WriteU32(u32(m_nPercent));
    out.WriteU32(u32(m_nLines));
    out.WriteU32(u32(m_nDivider));
    out.WriteU32(u32(m_nOversampling));
    out.WriteFloat(m_fSampleRate);
    m_window.Save(out);
    WriteAveraging(out, m_nAverageMode, m_nReserved, m_nAverages);
    out.WriteChunkEnd();
    out.WriteChunkTail();
}

// Takes the values as stored, without judging them; IsUsable does that afterwards, once the chunk
// has been read to its end.
void CFastScanBand::ReadBody(CBinIStream& in) {
    m_bOn = i32(in.ReadU32());
    m_fCentre = in.ReadFloat();
    m_nPercent = i32(in.ReadU32());
    m_nLines = i32(in.ReadU32());
    m_nDivider = i32(in.ReadU32());
    m_nOversampling = i32(in.ReadU32());
    m_fSampleRate = in.ReadFloat();
    m_window.Load(in);
    ReadAveraging(in, m_nAverageMode, m_nReserved, m_nAverages);
}

// Overwrites the band field by field and does not undo this when the stream throws.
// CAdc::LoadFastScanBand holds the copy needed for that.
void CFastScanBand::Load(CBinIStream in) {
    in.ReadChunkBegin(CHUNK_FAST_SCAN_BAND, 1312);
    ReadBody(in);
    in.ReadChunkEnd();
    in.SkipChunkTail();
}

bool CFastScanBand::IsUsable() const {
    static constexpr i32 kPercents[] = {10, 15, 20, 33, 50, 75};
    // The comparisons are false for a NaN, so a NaN centre makes the band unusable. The percentage
    // must equal one of the six listed values, so 25 is refused although it lies between 20 and
    // 33.
    return m_fCentre >= kMinCentre && m_fCentre <= kMaxCentre &&
           std::find(std::begin(kPercents), std::end(kPercents), m_nPercent) != std::end(kPercents) &&
           m_nDivider >= 1 && m_nDivider <= 19 && m_nLines >= 25 && m_nLines <= CAdc::kMaxFftLines &&
           m_fSampleRate > 0.0f && std::isfinite(m_fSampleRate) && m_nAverageMode >= 0 && m_nAverageMode <= 2;
}

void CAdc::LoadFastScanBand(CBinIStream in) {
    // Needed because the band's own Load may have replaced some fields by the time it throws.
    const CFastScanBand before = m_fastScan;
    try {
        m_fastScan.Load(in);
    } catch (...) {
        m_fastScan = before;
        throw;
    }
    // A band the program would not have written is derived again from its
    // centre and percentage, by the band's own corrections, rather than
    // refusing the file; its sizes and dividers are then safe to use.
    if (!m_fastScan.IsUsable()) m_fastScan.Validate(m_fastScan.m_fCentre, m_fastScan.m_nPercent, nullptr);
}

// ---------------------------------------------------------------------------
// Point data blocks

void CAdc::computeLayout(bool oneFrame) {
    // Places the blocks in the order WriteSpectraBlock writes them; that method never seeks
    // between blocks, so the two must agree. For 400 lines, two channels and averaging, spectrum A
    // starts at 2400, power B at 4800, power A at 6400, the cross spectrum at 8000, and a frame
    // takes 10400 bytes.
    const bool c = IsTwoChannel();
    const bool v = GetEffectiveAverageMode() != AVERAGE_OFF;
    const i32 n = m_nStoredLines;
    const i32 samples = GetEffectiveSamples();
    m_nTimeOffsetB = 0;
    // Time values are 4-byte floats, B before A: with 1024 samples A starts at 4096 and a
    // two-channel block has 8192 bytes. The offset of A is set for one channel too, though no data
    // then stands there.
    m_nTimeOffsetA = 4 * samples;
    m_nTimeBlockSize = 4 * samples * (c ? 2 : 1);
    m_nSpectrumOffsetB = 0;
    m_nSpectrumOffsetA = 6 * n;
    m_nPowerOffsetB = c ? 12 * n : 6 * n;
    // An absent block has width zero, so the offsets after it simply coincide. With one channel
    // and no averaging, every offset from here on equals the frame size of 6 * n.
    m_nPowerOffsetA = m_nPowerOffsetB + (v ? 4 * n : 0);
    m_nCrossOffset = m_nPowerOffsetA + (c && v ? 4 * n : 0);
    m_nFrameBlockSize = m_nCrossOffset + (c && v ? 6 * n : 0);
    // This is the stride from one measuring point to the next in WritePointSpectra and
    // ReadPointSpectra. The one-frame variant changes only this total and leaves the offsets
    // within a frame alone.
    m_nSpectrumSize = oneFrame ? m_nFrameBlockSize : GetFrameSlots() * m_nFrameBlockSize;
}

void CAdc::ComputeBlockLayout() { computeLayout(false); }
void CAdc::ComputeBlockLayoutOneFrame() { computeLayout(true); }

// Writes the offsets last computed or read, so the layout has to be up to date before the call. An
// absent block still gets its flag and offset, which fixes the table at 12 words.
void CAdc::WriteSpectrumLayout(CBinOStream& out) const {
    const bool c = IsTwoChannel();
    const bool v = GetEffectiveAverageMode() != AVERAGE_OFF;
    out.WriteU32(u32(m_nFrameBlockSize));
    out.WriteU32(u32(m_nSpectrumSize));
    const std::pair<bool, i32> blocks[] = {
        {true, m_nSpectrumOffsetB}, {c, m_nSpectrumOffsetA}, {v, m_nPowerOffsetB},
        {c && v, m_nPowerOffsetA},  {c && v, m_nCrossOffset},
    };
    for (const auto& [present, offset] : blocks) {
        out.WriteU32(present ? 1u : 0u);
        out.WriteU32(u32(offset));
    }
}

void CAdc::ReadSpectrumLayout(CBinIStream& in) {
    m_nFrameBlockSize = i32(in.ReadU32());
    m_nSpectrumSize = i32(in.ReadU32());
    // The order must match the table in WriteSpectrumLayout. The offsets come from the file and
    // are not recomputed, so ReadSpectraBlock can follow blocks placed differently from
    // computeLayout. The positions they lead to are checked by filePosition when used.
    i32* offsets[] = {&m_nSpectrumOffsetB, &m_nSpectrumOffsetA, &m_nPowerOffsetB, &m_nPowerOffsetA, &m_nCrossOffset};
    for (i32* offset : offsets) {
        in.ReadU32();   // presence: the record's settings say which blocks exist
        *offset = i32(in.ReadU32());
    }
}

void CAdc::WriteTimeLayout(CBinOStream& out) const {
    out.WriteU32(u32(m_nTimeBlockSize));
    // Channel B is present in every time block, so its flag is constant; only A depends on the
    // number of channels.
    out.WriteU32(1);
    out.WriteU32(u32(m_nTimeOffsetB));
    out.WriteU32(IsTwoChannel() ? 1u : 0u);
    out.WriteU32(u32(m_nTimeOffsetA));
}

// Both presence words are read just to move on; ReadTimeBlock decides by IsTwoChannel whether A is
// read.
void CAdc::ReadTimeLayout(CBinIStream& in) {
    m_nTimeBlockSize = i32(in.ReadU32());
    in.ReadU32();
    m_nTimeOffsetB = i32(in.ReadU32());
    in.ReadU32();
    m_nTimeOffsetA = i32(in.ReadU32());
}

// Writes from the current position without seeking, so a caller that wants a certain point
// positions the stream first. Arrays that are short or missing are filled with zeros, which keeps
// each frame at the size computeLayout gives for the same settings.
void CAdc::WriteSpectraBlock(CBinOStream& out) const {
    const bool c = IsTwoChannel();
    const bool v = GetEffectiveAverageMode() != AVERAGE_OFF;
    const i32 n = m_nStoredLines;
    for (i32 f = 0; f < GetFrameSlots(); ++f) {
        writePolar(out, slot(m_spectraB, f), n);
        if (c) writePolar(out, slot(m_spectraA, f), n);
        if (v) writeFloats(out, slot(m_powerB, f), n);
        if (c && v) {
            writeFloats(out, slot(m_powerA, f), n);
            writePolar(out, slot(m_crossSpectra, f), n);
        }
    }
}

void CAdc::WriteTimeBlock(CBinOStream& out) const {
    const i32 samples = GetEffectiveSamples();
    writeFloats(out, &m_timeB, samples);
    if (IsTwoChannel()) writeFloats(out, &m_timeA, samples);
}

// Reads the frames of one point from the current position. What the file does not hold is derived:
// without averaging, power and cross spectra are computed from the spectra just read.
void CAdc::ReadSpectraBlock(CBinIStream& in) {
    const bool c = IsTwoChannel();
    const bool v = GetEffectiveAverageMode() != AVERAGE_OFF;
    const i32 n = m_nStoredLines;
    const i32 slots = GetFrameSlots();
    // Taken once before the loop, because every read below moves the stream while all offsets
    // count from the start of the block.
    const i32 p = in.GetPosition();
    // The loop indexes the arrays by frame, so if a single one has too few frames all five are
    // allocated anew, with equal numbers of frames and lines.
    if (m_spectraB.GetSize() < slots || m_spectraA.GetSize() < slots || m_crossSpectra.GetSize() < slots ||
        m_powerB.GetSize() < slots || m_powerA.GetSize() < slots) {
        m_spectraA.Allocate(slots, n);
        m_crossSpectra.Allocate(slots, n);
        m_spectraB.Allocate(slots, n);
        m_powerA.Allocate(slots, n);
        m_powerB.Allocate(slots, n);
    }
    for (i32 f = 0; f < slots; ++f) {
        // The frame number selects a frame block and the offset a place within it. With 10400-byte
        // frames, spectrum A of frame 1 lies at p + 10400 + 2400.
        const auto at = [&](i32 offset) { return filePosition(p, f, m_nFrameBlockSize, offset); };
        readPolar(in, at(m_nSpectrumOffsetB), m_spectraB[f], n);
        if (c) readPolar(in, at(m_nSpectrumOffsetA), m_spectraA[f], n);
        if (v) {
            readFloats(in, at(m_nPowerOffsetB), m_powerB[f], n);
            if (c) {
                readFloats(in, at(m_nPowerOffsetA), m_powerA[f], n);
                readPolar(in, at(m_nCrossOffset), m_crossSpectra[f], n);
            }
        } else {
            // Must follow the reading of the spectra of this frame, since the powers are the
            // squares of their magnitudes.
            m_powerB[f].SetPowerFromPolar(m_spectraB[f].GetData(), n);
            if (c) {
                m_powerA[f].SetPowerFromPolar(m_spectraA[f].GetData(), n);
                // A is passed as the first factor and B as the second, so each element becomes
                // B[i].MulConj(A[i]); swapping them would change which channel is conjugated.
                m_crossSpectra[f].SetProductConj(m_spectraA[f].GetData(), m_spectraB[f].GetData(), n);
            }
        }
    }
}

void CAdc::ReadTimeBlock(CBinIStream& in) {
    const i32 samples = GetEffectiveSamples();
    const i32 p = in.GetPosition();
    // Index and size are 0 because a time block has no frames; filePosition is used here just for
    // its range check on p plus the offset.
    readFloats(in, filePosition(p, 0, 0, m_nTimeOffsetB), m_timeB, samples);
    if (IsTwoChannel()) readFloats(in, filePosition(p, 0, 0, m_nTimeOffsetA), m_timeA, samples);
}

// Point blocks lie one after another from base, m_nSpectrumSize bytes apart. The layout must
// therefore have been computed or read before, and be the same for all points of a file.
void CAdc::WritePointSpectra(CBinOStream& out, i32 base, i32 index) const {
    out.Seek(filePosition(base, index, m_nSpectrumSize));
    WriteSpectraBlock(out);
}

void CAdc::ReadPointSpectra(CBinIStream& in, i32 base, i32 index) {
    in.Seek(filePosition(base, index, m_nSpectrumSize));
    ReadSpectraBlock(in);
}

// The same scheme with the time block size: point 2 with blocks of 8192 bytes starts 16384 bytes
// after base.
void CAdc::WritePointTime(CBinOStream& out, i32 base, i32 index) const {
    out.Seek(filePosition(base, index, m_nTimeBlockSize));
    WriteTimeBlock(out);
}

// The stride is the block size of the current layout, so ReadTimeLayout or a layout computation
// has to come first.
void CAdc::ReadPointTime(CBinIStream& in, i32 base, i32 index) {
    in.Seek(filePosition(base, index, m_nTimeBlockSize));
    ReadTimeBlock(in);
}

// ---------------------------------------------------------------------------
// Previous-generation files

void CAdc::ReadPrevSettings(CBinIStream* in) {
    // All fields are picked by their offset from this one block. The last one, at 0x5A, is two
    // bytes wide and ends exactly at byte 92.
    u8 block[92];
    in->ReadBytes(block, sizeof block);

    // An unlisted code leaves the setting as it was. The trigger switches do the same, whereas
    // window, prefix and quantity fall back to a fixed value.
    switch (get16(block + 0x0C)) {
    case 1795: m_calib.m_nChannels = 0; break;
    case 1796: m_calib.m_nChannels = 1; break;
    default: break;
    }
    switch (get16(block + 0x10)) {
    case 1797: m_nTriggerSource = 1; break;
    case 1798: m_nTriggerSource = 2; break;
    case 1799: m_nTriggerSource = 3; break;
    case 1800: m_nTriggerSource = 0; break;
    default: break;
    }
    i32 window = 0;
    switch (get16(block + 0x14)) {
    case 5171: window = 5; break;   // Hanning
    case 5172: window = 6; break;   // Hamming
    case 5173: window = 2; break;   // Blackman Harris
    case 5180: window = 4; break;   // Flat Top
    default: window = 0; break;
    }
    // The old block has a single window code, so both channels receive the same type.
    m_windowB.SetType(window, 512);
    m_windowA.SetType(window, 512);
    switch (get16(block + 0x18)) {
    case 5153: m_nTriggerFailure = 1; break;
    case 5154: m_nTriggerFailure = 0; break;
    default: break;
    }
    m_nWaitingTime = get16(block + 0x3E);
    m_nAverages = get16(block + 0x42);
    // Codes 0 to 4 map to themselves plus 3. Code 1 gets its 4 through the default branch,
    // together with every unlisted code.
    switch (get16(block + 0x58)) {
    case 0: m_calib.m_unitA.m_nPrefix = 3; break;
    case 2: m_calib.m_unitA.m_nPrefix = 5; break;
    case 3: m_calib.m_unitA.m_nPrefix = 6; break;
    case 4: m_calib.m_unitA.m_nPrefix = 7; break;
    default: m_calib.m_unitA.m_nPrefix = 4; break;
    }
    switch (get16(block + 0x5A)) {
    case 86: m_calib.m_unitA.m_nQuantity = 2; break;
    case 87: m_calib.m_unitA.m_nQuantity = 0; break;
    default: m_calib.m_unitA.m_nQuantity = 1; break;
    }
    const float sensitivity = std::bit_cast<float>(get32(block + 0x54));
    // Computed after the two switches above, so that the unit already carries its new prefix and
    // quantity when its factor is asked for.
    m_calib.m_dFactorA = m_calib.m_unitA.GetFactor() * sensitivity;
    // A starting value: ReadPrevRanges replaces it when it finds one of its three mode codes.
    m_nAverageMode = AVERAGE_OFF;
    m_nReserved = 0;
    m_nPretrigger = 0;
}

// Consumes 10 bytes from the current position: a 2-byte mode code and two floats. An unlisted code
// leaves the averaging mode alone.
void CAdc::ReadPrevRanges(CBinIStream* in) {
    switch (in->ReadI16()) {
    case 1832: m_nAverageMode = AVERAGE_OFF; break;
    case 1833: m_nAverageMode = AVERAGE_MAGNITUDE; break;
    case 1834: m_nAverageMode = AVERAGE_COMPLEX; break;
    default: break;
    }
    // Here the value for A comes first, the reverse of the settings chunk, so the two reads must
    // not be swapped.
    const float a = in->ReadFloat();
    const float b = in->ReadFloat();
    m_dRangeA = a * 10;
    m_dRangeB = b * 10;
    m_nReserved = 0;
}

// Converts separate runs of real and imaginary floats into the polar spectra of frame 0. The runs
// start 4 bytes after offset, B real, B imaginary and then the same for A, at equal distances.
void CAdc::ConvertPrevSpectra(CBinIStream& in, i32 offset) {
    // The previous generation had at most 6400 lines.
    const i32 lines = m_nFftLines;
    if (lines < 1 || lines > 6400 || offset < 0) corrupted();
    // 400 lines give 2048 bytes, room for 512 floats of which the first 400 are read. The distance
    // is never below the 4 bytes per line that are needed, so runs do not overlap. With at most
    // 6400 lines the 32-bit product cannot overflow.
    const u32 run = u32(lines) * 128 / 25;   // bytes between the runs
    const bool c = IsTwoChannel();
    // The whole extent is checked before any array is touched. For offset 100, 400 lines and two
    // channels it is 104 + 4 * 2048 = 8296.
    const i64 end = i64(offset) + 4 + i64(run) * (c ? 4 : 2);
    if (end > in.GetFileSize()) corrupted();

    if (m_spectraB.GetSize() < 1 || m_spectraA.GetSize() < 1) {
        // The maximum keeps a frame count that is already there and ensures at least the one frame
        // that is filled below.
        m_spectraB.Allocate(std::max(1, m_spectraB.GetSize()), lines);
        m_spectraA.Allocate(std::max(1, m_spectraA.GetSize()), lines);
    }
    const auto convert = [&](CPolarComplexArray& target, i64 at, double scaleFactor, double scaleRange) {
        CFloatArray re, im;
        readFloats(in, i32(at), re, lines);
        readFloats(in, i32(at + run), im, lines);
        // The array is only ever enlarged; lines beyond those converted keep their contents.
        if (target.GetSize() < lines) target.SetSize(lines);
        for (i32 i = 0; i < lines; ++i) {
            CPolarComplex p(re[i], im[i]);
            // Scaling the magnitude alone leaves the phase exact. A raw magnitude of 512 with
            // factor 1 and range 10 becomes 512 * 10 / 1024 = 5.
            p.SetMagnitude(float(p.GetMagnitude() * scaleFactor * scaleRange / 1024));
            target[i] = p;
        }
    };
    convert(m_spectraB[0], i64(offset) + 4, m_calib.m_dFactorB, m_dRangeB);
    // A follows the two runs of B, hence the start two run lengths further on, with its own factor
    // and range.
    if (c) convert(m_spectraA[0], i64(offset) + 4 + 2 * i64(run), m_calib.m_dFactorA, m_dRangeA);
}
