// Band evaluation: the band selection window's working copies, the band
// values of every point computed from its stored spectra, the third-octave
// band levels, and writing both band arrays back into the open file.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/bandsums.h"
#include "app/docfile.h"
#include "app/tav.h"
#include "app/tavdoc.h"
#include "app/viewkind.h"
#include "common/bin_strm.h"
#include "common/progressdlg.h"
#include "common/utils.h"
#include "platform/base/error.h"
#include "platform/system/clock.h"
#include "platform/ui/frame.h"
#include "platform/ui/message.h"
#include "platform/ui/modal.h"

namespace {

constexpr int IDS_ASK_RECALCULATE = 6219;
constexpr int IDS_READ_ONLY_BANDS = 6221;
constexpr int IDS_CALCULATING_BANDS = 6222;
constexpr int IDS_APP_TITLE = 0xE000;
constexpr u32 kOlderLayout = 0x500;
constexpr plat::LParam kHintBandsChanged = 0x100000;
constexpr i64 kProgressPaintMs = 40;

const float kHalfBand = float(std::pow(10.0, 0.05));

bool sameLayout(const CBandDataArray& a, const CBandDataArray& b) {
    if (a.GetSize() != b.GetSize()) return false;
    for (i32 r = 0; r < a.GetSize(); ++r)
        if (a[r].GetStart() != b[r].GetStart() || a[r].GetEnd() != b[r].GetEnd() || a[r].GetPeak() != b[r].GetPeak())
            return false;
    return true;
}

bool anyUncomputed(const CBandDataArray& bands) {
    for (i32 r = 0; r < bands.GetSize(); ++r)
        if (!bands[r].IsComputed()) return true;
    return false;
}

void clearUncomputed(CBandDataArray& bands) {
    for (i32 r = 0; r < bands.GetSize(); ++r)
        if (!bands[r].IsComputed()) bands[r].Clear();
}

// An array of a record the computation went through: cleared, or, where the
// sums wrote it at every point with a block, just at the points without one.
template <class Array>
void clearUnwritten(Array& values, const CBandSums* sums, const std::vector<i32>& withoutBlock) {
    if (!sums || !sums->Writes(values.GetData())) {
        values.Zero();
        return;
    }
    for (i32 p : withoutBlock)
        if (p < values.GetSize()) values[p] = {};
}

// After a computation the uncomputed records hold what clearing them first
// and then computing would have left: the values the sums did not write are
// 0.
void clearUnwritten(CBandDataArray& bands, const CBandSums* sums, const std::vector<i32>& withoutBlock) {
    for (i32 r = 0; r < bands.GetSize(); ++r) {
        CBandFrameData& record = bands[r];
        if (record.IsComputed()) continue;
        clearUnwritten(record.SpectrumB(), sums, withoutBlock);
        clearUnwritten(record.SpectrumA(), sums, withoutBlock);
        clearUnwritten(record.PowerB(), sums, withoutBlock);
        clearUnwritten(record.PowerA(), sums, withoutBlock);
        clearUnwritten(record.Cross(), sums, withoutBlock);
        clearUnwritten(record.MagnitudeB(), sums, withoutBlock);
        clearUnwritten(record.MagnitudeA(), sums, withoutBlock);
    }
}

// The blocks of the data area, read in large pieces from its start to its
// end: each block once, in file order.
class BlockReader {
public:
    BlockReader(CBinIStream& in, i64 base, i32 blockBytes, i32 blocks)
        : in_(in), base_(base), size_(std::max(blockBytes, 1)), blocks_(blocks) {
        per_ = std::max<i32>(1, i32(kChunkBytes / size_));
        // Whole groups of points summed side by side.
        if (per_ > CBandSums::kSideBySide) per_ -= per_ % CBandSums::kSideBySide;
    }
    const u8* Block(i32 index) {
        if (index < 0 || index >= blocks_) plat::throwId(kErrFileCorrupted);
        if (index < first_ || index >= first_ + count_) {
            const i64 at = base_ + i64(index) * size_;
            if (at > 0x7FFFFFFF) plat::throwId(kErrFileCorrupted);
            first_ = index;
            count_ = std::min(per_, blocks_ - index);
            // The read overwrites the whole piece: no zeros first.
            if (!buffer_) buffer_ = std::make_unique_for_overwrite<u8[]>(size_t(per_) * size_t(size_));
            in_.Seek(i32(at));
            in_.ReadBytes(buffer_.get(), size_t(count_) * size_t(size_));
        }
        return buffer_.get() + size_t(index - first_) * size_t(size_);
    }
    // True when Block(index) needs no read: its block follows those given
    // out since the last read.
    bool Holds(i32 index) const { return index >= first_ && index < first_ + count_; }
    size_t BlockBytes() const { return size_t(size_); }

private:
    // Pieces that stay in a core's own cache while they are evaluated: the
    // read passes the file's bytes through it as well, so a piece is a
    // quarter of a megabyte rather than the size of the cache.
    static constexpr i64 kChunkBytes = 1 << 18;
    CBinIStream& in_;
    i64 base_;
    i32 size_;
    i32 blocks_;
    i32 per_ = 1;
    i32 first_ = 0, count_ = 0;
    std::unique_ptr<u8[]> buffer_;
};

float floatAt(const u8* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

CPolarComplex polarAt(const u8* p) {
    u16 phase;
    std::memcpy(&phase, p + 4, 2);
    return CPolarComplex::FromPolar(floatAt(p), CAngle(phase));
}

// What the band computations take of a point's block, into the settings'
// point buffers: the power lines they add up (from the magnitudes when the
// block holds no power), and the complex values at the bands' peak lines.
// The rest of the buffers is left as it was.
void decodeForBands(const u8* block, CAdc& adc, const BlockLines& need) {
    const bool c = adc.IsTwoChannel();
    const bool v = adc.GetEffectiveAverageMode() != CAdc::AVERAGE_OFF;
    const i32 n = adc.m_nStoredLines;
    const i32 slots = adc.GetFrameSlots();
    if (adc.m_spectraB.GetSize() < slots || adc.m_spectraA.GetSize() < slots || adc.m_crossSpectra.GetSize() < slots ||
        adc.m_powerB.GetSize() < slots || adc.m_powerA.GetSize() < slots || adc.m_powerB[0].GetSize() < n) {
        adc.m_spectraA.Allocate(slots, n);
        adc.m_crossSpectra.Allocate(slots, n);
        adc.m_spectraB.Allocate(slots, n);
        adc.m_powerA.Allocate(slots, n);
        adc.m_powerB.Allocate(slots, n);
    }
    const auto power = [&](const u8* frame, i32 powerOffset, i32 spectrumOffset, CFloatArray& out) {
        out.SetSize(n);
        for (const auto& [first, last] : need.power) {
            if (v && first == last) {   // a peak line: no call for four bytes
                out[first] = floatAt(frame + powerOffset + 4 * first);
                continue;
            }
            if (v) {
                std::memcpy(out.GetData() + first, frame + powerOffset + 4 * first, size_t(last - first + 1) * 4);
                continue;
            }
            for (i32 l = first; l <= last; ++l) {
                const float m = floatAt(frame + spectrumOffset + 6 * l);
                out[l] = m * m;
            }
        }
    };
    for (i32 f = 0; f < slots; ++f) {
        const u8* frame = block + size_t(f) * size_t(adc.m_nFrameBlockSize);
        power(frame, adc.m_nPowerOffsetB, adc.m_nSpectrumOffsetB, adc.m_powerB[f]);
        if (c) power(frame, adc.m_nPowerOffsetA, adc.m_nSpectrumOffsetA, adc.m_powerA[f]);
        for (i32 ip : need.peaks) {
            adc.m_spectraB[f][ip] = polarAt(frame + adc.m_nSpectrumOffsetB + 6 * ip);
            if (!c) continue;
            adc.m_spectraA[f][ip] = polarAt(frame + adc.m_nSpectrumOffsetA + 6 * ip);
            if (v) adc.m_crossSpectra[f][ip] = polarAt(frame + adc.m_nCrossOffset + 6 * ip);
        }
    }
}

// The points the band fills change: those neither measured nor invalidated
// (status bits 0x10 and 0x4 clear), and the invalidated ones.
enum FillKind { kUnmeasured, kInvalidated };

bool anyPointWith(const CScanPoints& grid, FillKind kind) {
    for (i32 i = 0; i < grid.GetCount(); ++i) {
        const u16 status = grid.GetStatus(i);
        if (kind == kUnmeasured ? !(status & (0x10 | 0x4)) : (status & 0x4) != 0) return true;
    }
    return false;
}

} // namespace

// ------------------------------------------------------------- line positions

i32 CTavDoc::BandLine(float f) const {
    const CAdc& adc = *m_pAdc;
    if (!(adc.m_dBandwidth > 0.0)) return 0;
    // A damaged band edge must not reach the conversion outside the int range.
    return ClampToInt(double(f) / adc.m_dBandwidth * adc.m_nFftLines + 0.5, 0, adc.m_nFftLines) - GetFirstLine();
}

float CTavDoc::BandPosition(float f) const {
    const CAdc& adc = *m_pAdc;
    if (!(adc.m_dBandwidth > 0.0)) return 0.0f;
    // The third-octave edges as the analyzer's curves and peak hold take them.
    return float(adc.StoredLinePosition(f));
}

// ------------------------------------------------------------- the computation

void CTavDoc::SetupThirdOctaveBands() {
    const CAdc& adc = *m_pAdc;
    m_ThirdOctaveBands.Init(m_Grid.GetCount(), 0, adc.IsTwoChannel() ? 1 : 0, 0, 1, adc.GetFrameSlots());
    for (i32 k = 0; k < adc.m_nThirdOctaveCount; ++k) {
        const float fc = float(std::pow(10.0, double(adc.m_nFirstThirdOctave + k) / 10.0));
        m_ThirdOctaveBands.InsertBand(fc / kHalfBand, fc * kHalfBand, fc);
    }
}

// The values of the uncomputed records of m_Bands, frames below
// `frameLimit`: the magnitudes as sums, the rest copied from the peak line,
// of the point buffers or, `fromBlocks`, of the point's block.
std::shared_ptr<CBandSums> CTavDoc::makeBandSums(i32 frameLimit, bool fromBlocks) {
    CAdc& adc = *m_pAdc;
    const i32 frames = std::min(m_Bands.GetFramesPerBand(), frameLimit);
    const bool two = adc.IsTwoChannel();
    const bool fast = adc.m_fastScan.m_bOn != 0;
    const float factorB = fast ? adc.m_fastScan.m_window.GetFactor() : adc.m_windowB.GetFactor();
    const float factorA = fast ? adc.m_fastScan.m_window.GetFactor() : adc.m_windowA.GetFactor();
    const bool power = (fast ? adc.m_fastScan.m_nAverageMode : adc.m_nAverageMode) != CAdc::AVERAGE_OFF;
    auto sums = std::make_shared<CBandSums>(frames, two);
    const auto lines = bandLines();
    for (i32 b = 0; b < m_Bands.GetBandCount(); ++b) {
        if (m_Bands.Record(b, 0).IsComputed()) continue;
        const auto [i1, i2, ip] = lines[size_t(b)];
        for (i32 j = 0; j < frames; ++j) {
            CBandFrameData& r = m_Bands.Record(b, j);
            if (r.IsComputed()) continue;
            // The peak line's value of frame j of a spectrum whose lines
            // start at byte `offset` of a frame's block. (The line is copied
            // in: clang 14 captures no structured binding.)
            const auto copy = [&, j, ip = ip](auto& values, const auto& source, i32 offset) {
                if (fromBlocks)
                    sums->AddBlockCopy(values, j * adc.m_nFrameBlockSize + offset + ip * i32(sizeof values[0]));
                else
                    sums->AddCopy(values, source, j, ip);
            };
            if (r.HasMagnitudeB() || (two && r.HasMagnitudeA())) {
                const i32 sum = sums->AddLines(j, i1, i2);
                if (r.HasMagnitudeB()) sums->AddTarget(r.MagnitudeB(), sum, factorB);
                if (two && r.HasMagnitudeA()) sums->AddTarget(r.MagnitudeA(), sum + 1, factorA);
            }
            if (r.HasSpectrumB()) copy(r.SpectrumB(), adc.m_spectraB, adc.m_nSpectrumOffsetB);
            if (two && r.HasSpectrumA()) copy(r.SpectrumA(), adc.m_spectraA, adc.m_nSpectrumOffsetA);
            if (!power) continue;
            if (r.HasPowerB()) copy(r.PowerB(), adc.m_powerB, adc.m_nPowerOffsetB);
            if (!two) continue;
            if (r.HasPowerA()) copy(r.PowerA(), adc.m_powerA, adc.m_nPowerOffsetA);
            if (r.HasCross()) copy(r.Cross(), adc.m_crossSpectra, adc.m_nCrossOffset);
        }
    }
    return sums;
}

// The level sums of every record of m_ThirdOctaveBands, frames below
// `frameLimit`.
std::shared_ptr<CBandSums> CTavDoc::makeLevelSums(i32 frameLimit) {
    const CAdc& adc = *m_pAdc;
    const i32 frames = std::min(m_ThirdOctaveBands.GetFramesPerBand(), frameLimit);
    const bool two = adc.IsTwoChannel();
    const i32 lines = adc.m_nStoredLines;
    const float factorB = adc.m_windowB.GetFactor();
    const float factorA = adc.m_windowA.GetFactor();
    const i32 bands = m_ThirdOctaveBands.GetBandCount();
    auto sums = std::make_shared<CBandSums>(frames, two);
    std::vector<CBandSpan> spans;
    for (i32 b = 0; b < bands; ++b) {
        const CBandFrameData& first = m_ThirdOctaveBands.Record(b, 0);
        spans.push_back(CFloatArray::BandSpan(lines, BandPosition(first.GetStart()), BandPosition(first.GetEnd())));
    }
    for (i32 j = 0; j < frames; ++j) {
        const i32 sum = sums->AddSpans(j, spans);
        for (i32 b = 0; b < bands; ++b) {
            CBandFrameData& r = m_ThirdOctaveBands.Record(b, j);
            if (r.HasMagnitudeB()) sums->AddTarget(r.MagnitudeB(), sum + b, factorB);
            if (two && r.HasMagnitudeA()) sums->AddTarget(r.MagnitudeA(), sum + bands + b, factorA);
        }
    }
    return sums;
}

void CTavDoc::ComputePointBandValues(i32 p) {
    const CAdc& adc = *m_pAdc;
    if (adc.m_nStoredLines < 1 || m_Bands.GetFramesPerBand() < 1) return;
    // Outside a computation the values are worked out for this point alone.
    const auto sums = m_pBandSums ? m_pBandSums : makeBandSums(adc.m_spectraB.GetSize(), false);
    sums->Run(adc.m_powerB, adc.m_powerA);
    sums->Store(p);
}

void CTavDoc::ComputePointBandLevels(i32 p) {
    if (m_ThirdOctaveBands.GetFramesPerBand() < 1) return;
    const auto sums = m_pLevelSums ? m_pLevelSums : makeLevelSums(m_pAdc->m_powerB.GetSize());
    sums->Run(m_pAdc->m_powerB, m_pAdc->m_powerA);
    sums->Store(p);
}

// First, last and peak line of every band of m_Bands. Bands reaching past
// the stored lines take the lines they cover.
std::vector<std::array<i32, 3>> CTavDoc::bandLines() const {
    std::vector<std::array<i32, 3>> lines;
    const i32 last = std::max(m_pAdc->m_nStoredLines - 1, 0);
    for (i32 b = 0; b < m_Bands.GetBandCount(); ++b) {
        const CBandFrameData& r = m_Bands.Record(b, 0);
        lines.push_back({std::clamp(BandLine(r.GetStart()), 0, last), std::clamp(BandLine(r.GetEnd()), 0, last),
                         std::clamp(BandLine(r.GetPeak()), 0, last)});
    }
    return lines;
}

// What the computation takes of each block into the point buffers: the
// power lines (first, last) the bands copy and, when the block holds no
// power, those the sums add up; and the lines whose complex values they keep.
BlockLines CTavDoc::blockLines(bool bands, bool thirds) const {
    BlockLines need;
    const i32 n = m_pAdc->m_nStoredLines;
    if (n < 1) return need;
    const bool stored = m_pAdc->GetEffectiveAverageMode() != CAdc::AVERAGE_OFF;
    const bool all = thirds && !stored;
    if (all) need.power.push_back({0, n - 1});
    if (!bands) return need;
    const auto lines = bandLines();
    for (i32 b = 0; b < m_Bands.GetBandCount(); ++b) {
        if (m_Bands.Record(b, 0).IsComputed()) continue;
        const auto [i1, i2, ip] = lines[size_t(b)];
        if (!all) {
            if (!stored) need.power.push_back({std::min(i1, i2), std::max(i1, i2)});
            need.power.push_back({ip, ip});
        }
        if (std::find(need.peaks.begin(), need.peaks.end(), ip) == need.peaks.end()) need.peaks.push_back(ip);
    }
    return need;
}

void CTavDoc::ComputeBandValues() {
    plat::WaitCursor wait;
    const bool bands = anyUncomputed(m_Bands);
    const bool thirds = anyUncomputed(m_ThirdOctaveBands);
    if ((bands || thirds) && m_nSpectraBase != 0 && m_pInFile) {
        computeBandValues(bands, thirds);
    } else {
        clearUncomputed(m_Bands);
        clearUncomputed(m_ThirdOctaveBands);
    }
    WriteBandData();
    // The file keeps the measured values of invalidated points; the document
    // shows interpolated ones.
    if (anyPointWith(m_Grid, kInvalidated)) {
        m_Bands.InterpolateInvalidated(m_Grid);
        m_ThirdOctaveBands.InterpolateInvalidated(m_Grid);
    }
    if (m_SelectedPoint.x >= 0) LoadPointSpectra(&m_SelectedPoint);
}

// The uncomputed records' values of every point: from its block, 0 without
// one, then the fill of the unmeasured points; marks m_Bands computed. A
// read error ends it with the values of the points before the failing one,
// the others 0.
void CTavDoc::computeBandValues(bool bands, bool thirds) {
    CProgressDlg progress(IDS_APP_TITLE, IDS_CALCULATING_BANDS);
    const i32 range = i32(double(m_Grid.GetSelectedCount()) * 1.05);
    progress.m_Progress.setRange(0, range);
    progress.m_Progress.setStep(1);
    progress.m_Progress.setPos(0);
    // A few paints a second show the progress as well as one per pixel.
    progress.m_Progress.setMinimumInterval(plat::Clock::fromMs(kProgressPaintMs));
    // The sums point into this computation's records: they end with it,
    // also when a read error ends it.
    struct EndOfSums {
        CTavDoc& doc;
        ~EndOfSums() {
            doc.m_pBandSums.reset();
            doc.m_pLevelSums.reset();
        }
    } endOfSums{*this};
    // Grid order is measurement order: the data area is read from its
    // start to its end, each point's block once.
    BlockReader blocks(*m_pInFile, m_nSpectraBase, m_pAdc->m_nSpectrumSize, m_Grid.GetSelectedCount());
    // The bar moves by whole pixels: a step per point, or more than one
    // per pixel of the bar, would only repaint.
    const i32 stride = std::max(1, range / std::clamp(progress.m_Progress.clientRect().width(), 1, 400));
    // Where the blocks hold the power spectra, the sums read them and the
    // values the bands copy there, for runs of points whose blocks follow
    // one another in the buffer; otherwise each point's squared magnitudes
    // and peak lines are decoded into the point buffers first.
    const CAdc& adc = *m_pAdc;
    const bool inBlocks = adc.GetEffectiveAverageMode() != CAdc::AVERAGE_OFF;
    const CPowerLayout layout{adc.m_nStoredLines, adc.GetFrameSlots(), adc.m_nFrameBlockSize, adc.m_nPowerOffsetB,
                              adc.IsTwoChannel() ? adc.m_nPowerOffsetA : -1};
    const bool bandValues = bands && adc.m_nStoredLines > 0 && m_Bands.GetFramesPerBand() > 0;
    const bool bandLevels = thirds && m_ThirdOctaveBands.GetFramesPerBand() > 0;
    if (inBlocks) {
        if (bands) m_pBandSums = makeBandSums(layout.frames, true);
        if (thirds) m_pLevelSums = makeLevelSums(layout.frames);
    }
    const BlockLines need = inBlocks ? BlockLines{} : blockLines(bands, thirds);
    i32 run[CBandSums::kPointsAtOnce];
    i32 inRun = 0, lastIndex = -1;
    const u8* runFirst = nullptr;
    const auto finishRun = [&] {
        if (inRun == 0) return;
        if (bandValues) m_pBandSums->RunBlocks(layout, runFirst, blocks.BlockBytes(), run, inRun);
        if (bandLevels) m_pLevelSums->RunBlocks(layout, runFirst, blocks.BlockBytes(), run, inRun);
        inRun = 0;
    };
    // The records are not cleared beforehand: what the sums leave out
    // becomes 0 at the end and, after an error, every value from point
    // `first` on.
    const auto clearUnwrittenFrom = [&](i32 first) {
        std::vector<i32> unwritten;
        for (i32 p = 0; p < m_Grid.GetCount(); ++p)
            if (p >= first || m_Grid.GetMeasurementIndex(p) < 0) unwritten.push_back(p);
        clearUnwritten(m_Bands, bandValues ? m_pBandSums.get() : nullptr, unwritten);
        clearUnwritten(m_ThirdOctaveBands, bandLevels ? m_pLevelSums.get() : nullptr, unwritten);
    };
    i32 done = 0, current = 0, untilStep = stride;
    try {
        for (i32 p = 0; p < m_Grid.GetCount(); ++p) {
            current = p;
            const i32 index = m_Grid.GetMeasurementIndex(p);
            if (index < 0) continue;
            // A read for this block would move the run's blocks.
            if (inRun == CBandSums::kPointsAtOnce || index != lastIndex + 1 || !blocks.Holds(index)) finishRun();
            const u8* block = blocks.Block(index);
            if (inBlocks) {
                if (inRun == 0) runFirst = block;
                run[inRun++] = p;
                lastIndex = index;
            } else {
                decodeForBands(block, *m_pAdc, need);
                // The sums are worked out once, for the buffers as the first
                // point's decoding left them.
                if (bands && !m_pBandSums) m_pBandSums = makeBandSums(m_pAdc->m_spectraB.GetSize(), false);
                if (thirds && !m_pLevelSums) m_pLevelSums = makeLevelSums(m_pAdc->m_powerB.GetSize());
                if (bands) ComputePointBandValues(p);
                if (thirds) ComputePointBandLevels(p);
            }
            ++done;
            if (--untilStep == 0) {
                untilStep = stride;
                progress.m_Progress.setPos(done);
            }
        }
        finishRun();
    } catch (...) {
        // A read comes after the run before it is finished: the points
        // before the failing one (or before the unfinished run) have their
        // values.
        clearUnwrittenFrom(inRun > 0 ? run[0] : current);
        throw;
    }
    clearUnwrittenFrom(m_Grid.GetCount());
    progress.m_Progress.setPos(range);
    // A fill goes through every record and point; with nothing to fill
    // it is left out.
    if (anyPointWith(m_Grid, kUnmeasured)) {
        m_Bands.InterpolateUnmeasured(m_Grid);
        if (thirds) m_ThirdOctaveBands.InterpolateUnmeasured(m_Grid);
    }
    m_Bands.MarkAllComputed();
}

bool CTavDoc::WriteBandData() {
    if (m_bReadOnly || !m_pOutFile) return false;
    if (m_nBandsOffset != 0) {
        if (isOlderLayout())
            rewriteOlderBandArea();
        else
            rewriteRecords({bandAreaCopy(m_Bands, m_ThirdOctaveBands, nullptr, nullptr, nullptr)});
    }
    m_pOutFile->Flush();
    return true;
}

// ------------------------------------------------------------- the window

plat::FrameWindow* CTavDoc::createFrame(const char* templateName, plat::DocTemplate** used) {
    CTavApp* app = TavApp();
    plat::DocTemplate* t = app ? app->FindDocTemplate(templateName) : nullptr;
    // The new frame's view joins the document before the frame is known:
    // the view-list notification must not take it for a closed window.
    m_bMakingFrame = true;
    plat::FrameWindow* frame = t ? t->createNewFrame(this) : nullptr;
    m_bMakingFrame = false;
    if (!frame) {
        if (app) app->TraceEvent("Warning: failed to create new frame.");
        return nullptr;
    }
    if (used) *used = t;
    return frame;
}

void CTavDoc::OnSetupFrequencyBands() {
    if (m_bBandWindowOpen) {
        CloseBandWindow();
        return;
    }
    if (!CanSetupFrequencyBands()) return;
    m_bBandWindowOpen = 1;
    if (m_bReadOnly && u32(m_nFileVersion) >= kOlderLayout)
        plat::messageBoxId(IDS_READ_ONLY_BANDS, plat::mb::Ok | plat::mb::IconExclamation);
    plat::DocTemplate* t = nullptr;
    m_pBandFrame = createFrame("Frequency Band Selection", &t);
    // Without its window the command has nothing to edit: a later command
    // must open it again rather than compare with empty working copies.
    if (!m_pBandFrame) {
        m_bBandWindowOpen = 0;
        return;
    }
    t->initialUpdateFrame(m_pBandFrame, this, true);
    OpenBandWindow();
    if (CTavApp* app = TavApp()) app->onIdle(-1);
}

void CTavDoc::OpenBandWindow() {
    m_bBandWindowOpen = 1;
    if (u32(m_nFileVersion) < kOlderLayout) {
        m_EditBands = m_Bands;
        m_EditThirdOctaveBands = m_ThirdOctaveBands;
    } else {
        try {
            loadStoredBands(m_EditBands, m_EditThirdOctaveBands);
        } catch (const plat::ErrorId& e) {
            // A damaged band area is reported; the window then edits nothing.
            m_EditBands.RemoveAll();
            m_EditThirdOctaveBands.RemoveAll();
            ShowErrorId(e.id());
        }
    }
    m_bThirdOctaveBands = m_ThirdOctaveBands.GetSize() > 0 ? 1 : 0;
}

// The band area as the file holds it, into `bands` and `thirds`.
void CTavDoc::loadStoredBands(CBandDataArray& bands, CBandDataArray& thirds) {
    const i32 points = m_Grid.GetCount();
    const CAdc& adc = *m_pAdc;
    const i32 two = adc.IsTwoChannel() ? 1 : 0;
    if (m_nBandsOffset == 0 || !m_pInFile || !BandAreaFits(*m_pInFile, m_nBandsOffset, m_pInFile->GetFileSize())) {
        const i32 averaging = adc.GetEffectiveAverageMode() != CAdc::AVERAGE_OFF ? 1 : 0;
        bands.Init(points, 1, two, averaging, 1, adc.GetFrameSlots());
        thirds.Init(points, 0, two, 0, 1, adc.GetFrameSlots());
        return;
    }
    i32 follows = 0;
    bands.Load(*m_pInFile, i32(m_nBandsOffset), &follows);
    bands.CheckPointCounts(points);
    if (follows) {
        thirds.Load(*m_pInFile, m_pInFile->GetPosition(), nullptr);
        if (thirds.GetSize() == 0)
            thirds.Init(points, thirds.GetComplexEnable(), thirds.GetTwoChannelEnable(), thirds.GetPowerEnable(),
                        thirds.GetMagnitudeEnable(), thirds.GetFramesPerBand());
        thirds.CheckPointCounts(points);
    } else {
        thirds.Init(points, 0, two, 0, 1, adc.GetFrameSlots());
    }
}

void CTavDoc::CloseBandWindow() {
    m_bBandWindowOpen = 0;
    const bool changed = !sameLayout(m_Bands, m_EditBands) ||
                         (m_bThirdOctaveBands != 0) != (m_ThirdOctaveBands.GetSize() > 0);
    // Asked while the band window is still on the screen beside the others.
    const bool apply = changed && !m_bReadOnly &&
                       plat::messageBoxId(IDS_ASK_RECALCULATE, plat::mb::YesNo | plat::mb::IconQuestion) == plat::id::Yes;
    if (m_pBandFrame) {
        plat::FrameWindow* frame = m_pBandFrame;
        m_pBandFrame = nullptr;
        frame->destroy();
    }
    if (apply) {
        m_Bands = m_EditBands;
        if (m_bThirdOctaveBands) {
            if (m_ThirdOctaveBands.GetSize() == 0)
                SetupThirdOctaveBands();
            else
                m_ThirdOctaveBands = m_EditThirdOctaveBands;
        } else if (m_ThirdOctaveBands.GetSize() > 0) {
            m_ThirdOctaveBands.RemoveAll();
        }
        try {
            ComputeBandValues();
        } catch (const plat::ErrorId& e) {
            ShowErrorId(e.id());
        }
    }
    m_EditBands.RemoveAll();
    m_EditThirdOctaveBands.RemoveAll();
    updateAllViews(nullptr, kHintBandsChanged);
}

void CTavDoc::onChangedViewList() {
    if (m_bMakingFrame) return;
    // Each view says what it is: the band view is a graph view as well, so
    // its class alone would count it as the spectrum readout.
    bool area = false, bandView = false, graph = false;
    for (plat::View* v : views()) {
        const int kind = v->viewKind();
        area = area || kind == kAreaView;
        bandView = bandView || kind == kBandView;
        graph = graph || kind == kGraphView;
    }
    if (!area && !m_bLive && !views().empty()) {
        // Without its area window the document is closed with every other
        // window it has. They are asked to close rather than destroyed here:
        // their parent may be taking its windows down at this moment.
        for (plat::View* v : views())
            if (plat::FrameWindow* frame = v->parentFrame()) frame->post(plat::msg::Close);
        return;
    }
    if (!bandView && m_bBandWindowOpen) {
        m_pBandFrame = nullptr;
        CloseBandWindow();
    }
    if (!graph && m_bSpectrumWindowOpen) {
        m_pSpectrumFrame = nullptr;
        m_bSpectrumWindowOpen = 0;
    }
    plat::Document::onChangedViewList();
}
