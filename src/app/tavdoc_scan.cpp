// Recording an area scan into its file: creation with reserved data areas,
// one point at a time, the area averages, the results at Stop and at the end,
// and the regular updates that keep a running scan's file readable.
#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <ctime>

#include "app/appservices.h"
#include "app/docfile.h"
#include "app/tavdoc.h"
#include "common/bin_strm.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/system/clock.h"
#include "platform/system/paths.h"
#include "platform/ui/modal.h"

namespace {

constexpr int IDS_NO_DISK_SPACE = 6202;
constexpr int IDS_ASK_DISK_SPACE = 6203;
constexpr int IDS_FILE_TOO_LARGE = 6237;
constexpr int IDS_ASK_REPLACE = 6225;
constexpr i32 kMaxFileMegabytes = 2000;
constexpr float kLevelZeroWeight = 0.05f;
constexpr float kRmsOfPeak = 0.70710677f;

i32 megabytes(double bytes) { return i32(bytes / 1048576.0 + 0.5); }

CTavDoc::FreeSpaceQuery& freeSpaceQuery() {
    static CTavDoc::FreeSpaceQuery query;
    return query;
}

std::optional<u64> freeBytes(const std::string& folder, std::error_code& cause) {
    if (freeSpaceQuery()) return freeSpaceQuery()(folder, cause);
    return plat::freeDiskSpace(folder, cause);
}

// The texts name a drive letter; here it is the first character of the path
// (the root '/' for an absolute path).
char driveOf(const std::string& path) { return path.empty() ? '?' : path[0]; }

// sum + the real value v, both in rectangular form, back to polar form, in
// place. The sums of the area averages only ever add magnitudes: they stay at
// phase 0, where the sum is that of the magnitudes (the round trip through the
// rectangular form gives the same float), without the arc tangent.
inline void addReal(CPolarComplex& sum, float v) {
    if (sum.GetPhase().GetUnits() == 0 && v >= 0.0f) {
        sum.SetMagnitude(sum.GetMagnitude() + v);
        return;
    }
    const CPolarComplex b = CPolarComplex::FromReal(v);
    sum = CPolarComplex(sum.GetRe() + b.GetRe(), sum.GetIm() + b.GetIm());
}

// One channel's lines of a point into its area sums: w x the magnitudes into
// `sums`, w x the powers (when there are any) into `powerSums`. On the arrays'
// own memory: a point of 6400 lines and several frames adds tens of thousands
// of values, once per point of the scan.
void addWeighted(CPolarComplex* sums, float* powerSums, const CPolarComplex* values, const float* powers, i32 lines,
                 float w) {
    if (powers)
        for (i32 l = 0; l < lines; ++l) powerSums[l] += powers[l] * w;
    for (i32 l = 0; l < lines; ++l) addReal(sums[l], w * values[l].GetMagnitude());
}

void scaleArray(CPolarComplexArray& a, float factor) {
    for (i32 i = 0; i < a.GetSize(); ++i) a[i].SetMagnitude(a[i].GetMagnitude() * factor);
}

void scaleArray(CFloatArray& a, float factor) {
    for (i32 i = 0; i < a.GetSize(); ++i) a[i] *= factor;
}

template <class Frames>
void scaleFrames(Frames& frames, float factor) {
    for (i32 f = 0; f < frames.GetSize(); ++f) scaleArray(frames[f], factor);
}

bool fileExists(const std::string& path) {
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

} // namespace

CTavDoc::FreeSpaceQuery CTavDoc::SetFreeSpaceQuery(FreeSpaceQuery query) {
    FreeSpaceQuery previous = std::move(freeSpaceQuery());
    freeSpaceQuery() = std::move(query);
    return previous;
}

// --------------------------------------------------------------- preparation

void CTavDoc::AllocPointArrays() {
    CAdc& adc = *m_pAdc;
    adc.ComputeBlockLayout();
    const i32 two = adc.IsTwoChannel() ? 1 : 0;
    m_AvgPresent[AVG_SPECTRUM_B] = m_AvgPresent[AVG_POWER_B] = 1;
    m_AvgPresent[AVG_SPECTRUM_A] = m_AvgPresent[AVG_POWER_A] = m_AvgPresent[AVG_RATIO] = two;
    const bool averages = adc.m_bFrequencyDomain != 0 && adc.m_fastScan.m_bOn == 0;
    const i32 slots = averages ? adc.GetFrameSlots() : 0;
    const i32 lines = adc.m_nStoredLines;
    m_AvgSpectrumB.Allocate(slots, lines);
    m_AvgPowerB.Allocate(slots, lines);
    m_AvgSpectrumA.Allocate(two ? slots : 0, lines);
    m_AvgPowerA.Allocate(two ? slots : 0, lines);
    m_AvgRatio.Allocate(two ? slots : 0, lines);
}

void CTavDoc::GetPointTableBytes() { m_nPointTableBytes = u32(m_Grid.GetCount()) * u32(CScanPoints::kRecordSize); }

void CTavDoc::resetSelectedPoints() {
    for (i32 i = 0; i < m_Grid.GetCount(); ++i)
        if (m_Grid.GetStatus(i) & SPS_SELECTED) m_Grid.SetStatus(i, SPS_SELECTED);
}

void CTavDoc::PrepareNewScan() {
    m_Grid.NumberSelected();
    AllocPointArrays();
    GetPointTableBytes();
    m_nAvgCount = 0;
    m_fAvgWeightSum = 0.0f;
    resetSelectedPoints();
    redrawFirstView();
    const CAdc& adc = *m_pAdc;
    const i32 two = adc.IsTwoChannel() ? 1 : 0;
    const i32 averaging = adc.GetEffectiveAverageMode() != CAdc::AVERAGE_OFF ? 1 : 0;
    m_Bands.Init(m_Grid.GetCount(), 1, two, averaging, 1, adc.GetFrameSlots());
    m_ThirdOctaveBands.Init(m_Grid.GetCount(), 0, two, 0, 1, adc.GetFrameSlots());
}

void CTavDoc::PrepareNewLockInScan() {
    m_Grid.NumberSelected();
    resetSelectedPoints();
    redrawFirstView();
    m_Bands.Init(m_Grid.GetCount(), 1, 0, 0, 0, 1);
    const float reference = float(m_pLockIn->GetReferenceFrequency());
    m_Bands.InsertBand(reference, reference, reference);
    m_Bands[0].Clear();
    // The third-octave array written behind the bands stays as it is: empty
    // in a lock-in document. The reader gives an empty one the grid's size.
}

// ------------------------------------------------------------------ creation

bool CTavDoc::checkScanFileSize(const std::string& path, double bytes) {
    std::string folder = plat::directoryPart(path);
    if (folder.empty()) folder = ".";
    std::error_code cause;
    const std::optional<u64> free = freeBytes(folder, cause);
    if (!free) {
        ShowFolderError(folder, cause, kIdsFolderError);
        return false;
    }
    // In 64 bits: disks hold more than any 32-bit count.
    const double freeBytesD = double(*free);
    if (freeBytesD < bytes) {
        plat::messageBox(plat::formatC(plat::loadString(IDS_NO_DISK_SPACE).c_str(), driveOf(path),
                                       megabytes(freeBytesD), megabytes(bytes)),
                         plat::mb::Ok | plat::mb::IconStop);
        return false;
    }
    if (bytes > kAskFileBytes) {
        const int answer = plat::messageBox(plat::formatC(plat::loadString(IDS_ASK_DISK_SPACE).c_str(), driveOf(path),
                                                          megabytes(freeBytesD), megabytes(bytes)),
                                            plat::mb::YesNo | plat::mb::IconQuestion);
        if (answer != plat::id::Yes) return false;
    }
    return true;
}

bool CTavDoc::chooseScanFileName(const char* path, bool replace, bool askReplace, std::string* chosen) {
    if (path == nullptr || *path == '\0') {
        plat::FileDialogRequest request;
        request.open = false;
        request.title = replace ? "Save As" : "Save a Copy As";
        request.initialName = pathName();
        request.filter = "TAV Area Scan (*.arz)|*.arz||";
        request.defaultExt = "arz";
        request.overwritePrompt = true;
        request.hideReadOnly = true;
        request.noReadOnlyReturn = true;
        const std::optional<std::string> name = plat::fileDialog(request);
        if (!name) return false;
        *chosen = *name;
        return true;
    }
    *chosen = path;
    if (askReplace && fileExists(*chosen)) {
        const int answer = plat::messageBox(plat::formatMessageId(IDS_ASK_REPLACE, {*chosen}),
                                            plat::mb::YesNo | plat::mb::IconExclamation);
        if (answer != plat::id::Yes) return false;
    }
    return true;
}

bool CTavDoc::CreateAreaScanFile(const char* path, bool replace) {
    closeOutFile();
    const bool newScan = path == nullptr;
    if (newScan) {
        PrepareNewScan();
    } else {
        m_pAdc->ComputeBlockLayout();
        GetPointTableBytes();
    }
    const CAdc& adc = *m_pAdc;
    double bytes = 10485760.0;
    if (!adc.m_fastScan.m_bOn) {
        const double c = adc.IsTwoChannel() ? 2.0 : 1.0;
        bytes = (double(m_Grid.GetSelectedCount()) + 1.0) * double(adc.m_nSpectrumSize) +
                c * double(m_nPointTableBytes) + 10985760.0;
    }
    if (bytes > kMaxFileBytes) {
        plat::messageBox(plat::formatC(plat::loadString(IDS_FILE_TOO_LARGE).c_str(), megabytes(bytes), kMaxFileMegabytes),
                         plat::mb::Ok | plat::mb::IconStop);
        return false;
    }
    std::string chosen;
    if (!chooseScanFileName(path, replace, true, &chosen)) return false;
    if (!checkScanFileSize(chosen, bytes)) return false;

    plat::WaitCursor wait;
    m_strFilePath = chosen;
    if (!openNewScanFile(chosen)) return false;
    setPathName(chosen);
    if (newScan) m_Time = i64(std::time(nullptr));
    try {
        writeScanFile(newScan);
    } catch (const plat::ErrorId& e) {
        // A file that could not even be created completely is no scan file.
        closeOutFile();
        std::remove(chosen.c_str());
        ShowErrorId(e.id());
        return false;
    }
    m_bLockInScan = false;
    finishScanFileCreation(chosen);
    return true;
}

void CTavDoc::writeScanFile(bool newScan) {
    CBinOStream& out = *m_pOutFile;
    CAdc& adc = *m_pAdc;
    const bool fast = adc.m_fastScan.m_bOn != 0;
    const bool spectra = adc.m_bFrequencyDomain != 0;
    const i32 points = m_Grid.GetCount();
    const i32 slots = adc.GetFrameSlots();
    const i32 two = adc.IsTwoChannel() ? 1 : 0;
    const u32 selected = u32(std::max(0, m_Grid.GetSelectedCount()));
    u32* dir = m_Directory;
    std::fill(dir, dir + kDirectoryEntries, 0u);

    writeFileHead(out, dir);
    dir[DIR_SETTINGS] = u32(out.GetPosition());
    adc.Save(out);
    dir[DIR_FAST_SCAN] = u32(out.GetPosition());
    adc.m_fastScan.Save(out);
    if (adc.IsMultiFrame()) {
        dir[DIR_FRAMES] = u32(out.GetPosition());
        adc.SaveFrames(out);
    }
    dir[DIR_GENERATOR] = u32(out.GetPosition());
    m_pFunGen->Save(out, true, &adc);
    dir[DIR_VIDEO] = u32(out.GetPosition());
    {
        CBinOStream copy(out);
        m_pVideoImage->Save(copy);
    }
    m_nGridOffset = dir[DIR_GRID] = u32(out.GetPosition());
    m_Grid.Write(out);

    m_nAveragesOffset = 0;
    if (spectra && !fast) {
        m_nAveragesOffset = u32(out.GetPosition());
        WriteAreaAverages(out, m_nAveragesOffset);
    }
    dir[DIR_AVERAGES] = m_nAveragesOffset;

    m_nFrameRmsOffset = 0;
    if (!fast) {
        m_nFrameRmsOffset = u32(out.GetPosition());
        if (newScan || m_FrameRms.GetSize() == 0 || m_FrameRms.GetPointsPerRecord() != points) {
            m_FrameRms.Init(points, 0, two, 0, 1, slots);
            m_FrameRms.InsertBand(float(adc.m_dActualStart), float(adc.m_dActualStop), float(adc.m_dActualStop));
        }
        m_FrameRms.Save(out, i32(m_nFrameRmsOffset), 0);
    }
    dir[DIR_FRAME_RMS] = m_nFrameRmsOffset;

    // The data area is reserved up to its last byte, so that the file has its
    // full length from the start: a file left by an interrupted scan then
    // still holds a complete chunk.
    const auto reserve = [&](u64 bytes) {
        if (bytes == 0) return;
        const i64 end = i64(out.GetPosition()) + i64(bytes);
        out.Seek(i32(end - 1));
        out.WriteZeros(1);
    };
    if (spectra && !fast) {
        dir[DIR_SPECTRA] = u32(out.GetPosition());
        out.WriteChunkBegin(kChunkVersion, CHUNK_DATA_AREA1, kChunkVersion);
        adc.WriteSpectrumLayout(out);
        out.WriteChunkEnd();
        m_nSpectraBase = out.GetPosition();
        reserve(u64(selected) * u64(u32(adc.m_nSpectrumSize)));
        out.WriteChunkTail();
        m_nTimeBase = 0;
    } else if (!spectra && !fast) {
        dir[DIR_TIME] = u32(out.GetPosition());
        out.WriteChunkBegin(kChunkVersion, CHUNK_DATA_AREA2, kChunkVersion);
        adc.WriteTimeLayout(out);
        out.WriteChunkEnd();
        m_nTimeBase = out.GetPosition();
        reserve(u64(selected) * u64(u32(adc.m_nTimeBlockSize)));
        out.WriteChunkTail();
        m_nSpectraBase = 0;
        m_nBandsOffset = 0;
    }
    if (spectra || fast) m_nBandsOffset = u32(out.GetPosition());
    dir[DIR_BANDS] = m_nBandsOffset;

    const i32 averaging = adc.GetEffectiveAverageMode() != CAdc::AVERAGE_OFF ? 1 : 0;
    m_Bands.Init(points, 1, two, averaging, 1, slots);
    if (fast) {
        const float centre = adc.m_fastScan.m_fCentre;
        const float percent = float(adc.m_fastScan.m_nPercent);
        m_Bands.InsertBand(centre * (1.0f - percent / 200.0f), centre * (1.0f + percent / 200.0f), centre);
    }
    writeDirectory();
    out.Flush();
}

void CTavDoc::writeDirectory() {
    CBinOStream& out = *m_pOutFile;
    const i32 back = out.GetPosition();
    out.Seek(kFileDirectoryOffset);
    out.WriteChunkBegin(kAreaFormat, CHUNK_AREA_DIRECTORY, kChunkVersion);
    for (u32 offset : m_Directory) out.WriteU32(offset);
    out.WriteChunkEnd();
    out.WriteChunkTail();
    out.Seek(back);
}

bool CTavDoc::openNewScanFile(const std::string& path) {
    // The file of another window is in use: it would be truncated under it.
    if (!IsFileOfOpenDocument(path, this)) {
        m_pOutFile = std::make_unique<CBinOStream>(path, CBinOStream::Mode::CreateTruncate);
        if (m_pOutFile->IsOpen()) {
            m_pOutFile->SetWriteErrorId(IDS_SCAN_FILE_WRITE_FAILED);
            return true;
        }
        m_pOutFile.reset();
    }
    plat::messageBoxId(kIdsFileInUse, plat::mb::Ok | plat::mb::IconExclamation);
    return false;
}

void CTavDoc::finishScanFileCreation(const std::string& path) {
    m_nLastSync = plat::Clock::now();
    if (CAppServices* app = GetAppServices()) app->SetLastMeasurementFile(path);
    StoreLastSessionPath(path);
}

bool CTavDoc::CreateLockInScanFile(const char* path, bool replace) {
    std::string chosen;
    if (!chooseScanFileName(path, replace, false, &chosen)) return false;
    PrepareNewLockInScan();
    const double bytes = double(m_Grid.GetCount()) * 6.0 + 500000.0;
    if (!checkScanFileSize(chosen, bytes)) return false;

    plat::WaitCursor wait;
    closeOutFile();
    m_strFilePath = chosen;
    if (!openNewScanFile(chosen)) return false;
    setPathName(chosen);
    m_Time = i64(std::time(nullptr));
    try {
        writeLockInScanFile();
    } catch (const plat::ErrorId& e) {
        closeOutFile();
        std::remove(chosen.c_str());
        ShowErrorId(e.id());
        return false;
    }
    m_bLockInScan = true;
    finishScanFileCreation(chosen);
    return true;
}

// Every area-scan file starts alike: the file header, the document record
// and the vibrometer controller's record.
void CTavDoc::writeFileHead(CBinOStream& out, u32* dir) const {
    WriteFileHeader(out, kAreaFileSignature);
    dir[DIR_DOC_INFO] = u32(out.GetPosition());
    out.WriteChunkBegin(kChunkVersion, CHUNK_DOC_INFO, kChunkVersion);
    WriteInt(out, u32(m_Time));
    out.WriteU32(kProgramVersion);
    out.WriteChunkEnd();
    out.WriteChunkTail();
    dir[DIR_VIB] = u32(out.GetPosition());
    m_pVibController->Save(out);
}

void CTavDoc::writeLockInScanFile() {
    CBinOStream& out = *m_pOutFile;
    u32* dir = m_Directory;
    std::fill(dir, dir + kDirectoryEntries, 0u);
    writeFileHead(out, dir);
    dir[DIR_LOCKIN] = u32(out.GetPosition());
    m_pLockIn->Save(out);
    dir[DIR_VIDEO] = u32(out.GetPosition());
    {
        CBinOStream copy(out);
        m_pVideoImage->Save(copy);
    }
    m_nGridOffset = dir[DIR_GRID] = u32(out.GetPosition());
    m_Grid.Write(out);
    m_nAveragesOffset = m_nFrameRmsOffset = 0;
    m_nSpectraBase = m_nTimeBase = 0;
    m_nBandsOffset = dir[DIR_BANDS] = u32(out.GetPosition());
    writeDirectory();
    out.Flush();
}

// ------------------------------------------------------------------- points

void CTavDoc::StorePointResult(i32 p) {
    if (p < 0 || p >= m_Grid.GetCount()) return;
    noteStoredPoint(p);
    const CAdc& adc = *m_pAdc;
    const bool two = adc.IsTwoChannel();
    if (adc.m_fastScan.m_bOn) {
        if (m_Bands.GetSize() < 1) return;
        CBandFrameData& r = m_Bands[0];
        const auto take = [&](const CPolarFrameArray& spectra, CPolarComplexArray& values, CFloatArray& magnitudes) {
            if (spectra.GetSize() < 1 || spectra[0].GetSize() < 1) return;
            const CPolarComplex v = spectra[0][0];
            if (p < values.GetSize()) values[p] = v;
            if (p < magnitudes.GetSize()) magnitudes[p] = v.GetMagnitude() * kRmsOfPeak;
        };
        take(adc.m_spectraB, r.SpectrumB(), r.MagnitudeB());
        if (two) take(adc.m_spectraA, r.SpectrumA(), r.MagnitudeA());
        return;
    }
    for (i32 f = 0; f < m_FrameRms.GetSize(); ++f) {
        CFloatArray& b = m_FrameRms[f].MagnitudeB();
        if (f < adc.m_rmsB.GetSize() && p < b.GetSize()) b[p] = adc.m_rmsB[f];
        CFloatArray& a = m_FrameRms[f].MagnitudeA();
        if (two && f < adc.m_rmsA.GetSize() && p < a.GetSize()) a[p] = adc.m_rmsA[f];
    }
    const i32 index = m_Grid.GetMeasurementIndex(p);
    if (index < 0 || !m_pOutFile) return;
    try {
        if (adc.m_bFrequencyDomain)
            adc.WritePointSpectra(*m_pOutFile, m_nSpectraBase, index);
        else
            adc.WritePointTime(*m_pOutFile, m_nTimeBase, index);
        // At once, so that a failure is known for this point.
        m_pOutFile->Flush();
    } catch (const plat::ErrorId&) {
        // Nothing of the point is in the file: it must not read as measured.
        m_Grid.SetStatus(p, SPS_SELECTED);
        plat::throwId(IDS_SCAN_FILE_WRITE_FAILED);
    }
}

void CTavDoc::StorePolarValue(i32 p, CPolarComplex value) {
    if (m_Bands.GetSize() < 1) return;
    noteStoredPoint(p);
    CPolarComplexArray& b = m_Bands[0].SpectrumB();
    if (p >= 0 && p < b.GetSize()) b[p] = value;
}

void CTavDoc::AccumulateAreaAverages(i32 level) {
    const CAdc& adc = *m_pAdc;
    if (!adc.m_bFrequencyDomain || adc.m_fastScan.m_bOn) return;
    const float w = level == 0 ? kLevelZeroWeight : float(level);
    const bool two = adc.IsTwoChannel();
    const i32 slots = std::min({adc.GetFrameSlots(), m_AvgSpectrumB.GetSize(), adc.m_spectraB.GetSize()});
    for (i32 f = 0; f < slots; ++f) {
        const CPolarComplexArray& b = adc.m_spectraB[f];
        const i32 lines = std::min({b.GetSize(), m_AvgSpectrumB[f].GetSize(), m_AvgPowerB[f].GetSize()});
        if (lines <= 0) continue;
        const bool power = f < adc.m_powerB.GetSize() && adc.m_powerB[f].GetSize() >= lines;
        addWeighted(m_AvgSpectrumB[f].GetData(), m_AvgPowerB[f].GetData(), b.GetData(),
                    power ? adc.m_powerB[f].GetData() : nullptr, lines, w);
        if (!two || f >= adc.m_spectraA.GetSize() || f >= m_AvgSpectrumA.GetSize()) continue;
        const CPolarComplexArray& a = adc.m_spectraA[f];
        const i32 linesA = std::min({lines, a.GetSize(), m_AvgSpectrumA[f].GetSize(), m_AvgRatio[f].GetSize(),
                                     m_AvgPowerA[f].GetSize()});
        if (linesA <= 0) continue;
        const bool powerA = f < adc.m_powerA.GetSize() && adc.m_powerA[f].GetSize() >= linesA;
        addWeighted(m_AvgSpectrumA[f].GetData(), m_AvgPowerA[f].GetData(), a.GetData(),
                    powerA ? adc.m_powerA[f].GetData() : nullptr, linesA, w);
        CPolarComplex* ratio = m_AvgRatio[f].GetData();
        for (i32 l = 0; l < linesA; ++l) {
            const float magA = a[l].GetMagnitude();
            if (magA > 0.0f) addReal(ratio[l], w * b[l].GetMagnitude() / magA);
        }
    }
    m_nAvgCount += 1;
    m_fAvgWeightSum += w;
}

void CTavDoc::ApplyScaleFactor() {
    const CAdc& adc = *m_pAdc;
    if (m_nAvgCount == 0 || !adc.m_bFrequencyDomain || adc.m_fastScan.m_bOn) return;
    scaleFrames(m_AvgSpectrumB, m_fAvgWeightSum);
    scaleFrames(m_AvgPowerB, m_fAvgWeightSum);
    if (adc.IsTwoChannel()) {
        scaleFrames(m_AvgSpectrumA, m_fAvgWeightSum);
        scaleFrames(m_AvgPowerA, m_fAvgWeightSum);
        scaleFrames(m_AvgRatio, m_fAvgWeightSum);
    }
}

// ----------------------------------------------------------- area averages

void CTavDoc::WriteAreaAverages(CBinOStream out, u32 offset) { writeAverages(out, offset, false); }

CTavDoc::AveragesLayout CTavDoc::averagesLayout() const {
    AveragesLayout l;
    const auto entries = [&](const auto& frames) { return frames.GetSize() > 0 ? frames[0].GetSize() : 0; };
    // File order: spectrum B, spectrum A, power B, power A, ratio.
    const bool present[5] = {m_AvgPresent[AVG_SPECTRUM_B] != 0, m_AvgPresent[AVG_SPECTRUM_A] != 0,
                             m_AvgPresent[AVG_POWER_B] != 0, m_AvgPresent[AVG_POWER_A] != 0,
                             m_AvgPresent[AVG_RATIO] != 0};
    const u32 sizes[5] = {u32(entries(m_AvgSpectrumB)) * 6, u32(entries(m_AvgSpectrumA)) * 6,
                          u32(entries(m_AvgPowerB)) * 4, u32(entries(m_AvgPowerA)) * 4, u32(entries(m_AvgRatio)) * 6};
    for (int i = 0; i < 5; ++i) {
        l.present[i] = present[i];
        l.offsets[i] = l.frameBlock;
        if (present[i]) l.frameBlock += sizes[i];
    }
    l.total = u32(m_pAdc->GetFrameSlots()) * l.frameBlock;
    return l;
}

u64 CTavDoc::averagesBytes() const {
    // Header, count, weight sum, frame block, total, five flags and offsets,
    // two reserved words; then the frames.
    return 24 + 16 + 40 + 8 + u64(averagesLayout().total);
}

void CTavDoc::writeAverages(CBinOStream out, u32 offset, bool keepSums) {
    if (offset == 0) return;
    const i32 slots = m_pAdc->GetFrameSlots();
    const bool two = m_pAdc->IsTwoChannel();
    const AveragesLayout layout = averagesLayout();
    const bool* present = layout.present;
    const u32* offsets = layout.offsets;
    const u32 frameBlock = layout.frameBlock;
    const u32 total = layout.total;
    out.Seek(i32(offset));
    out.WriteChunkBegin(kChunkVersion, CHUNK_AREA_AVERAGES, kChunkVersion);
    out.WriteU32(u32(m_nAvgCount));
    out.WriteFloat(m_fAvgWeightSum);
    out.WriteU32(frameBlock);
    out.WriteU32(total);
    for (int i = 0; i < 5; ++i) {
        out.WriteU32(present[i] ? 1u : 0u);
        out.WriteU32(offsets[i]);   // an absent array takes no room: its offset is where the next begins
    }
    out.WriteU32(0);
    out.WriteU32(0);
    out.WriteChunkEnd();

    // Means: the sums times the reciprocal of the weight sum. keepSums leaves
    // the document's sums as they are (a running scan goes on adding).
    const bool scale = m_fAvgWeightSum > 0.0f;
    const float factor = scale ? 1.0f / m_fAvgWeightSum : 1.0f;
    if (scale && !keepSums) {
        scaleFrames(m_AvgSpectrumB, factor);
        scaleFrames(m_AvgPowerB, factor);
        if (two) {
            scaleFrames(m_AvgSpectrumA, factor);
            scaleFrames(m_AvgPowerA, factor);
            scaleFrames(m_AvgRatio, factor);
        }
    }
    const bool scaleOnWrite = scale && keepSums;
    const i32 tail = out.GetPosition();
    const auto put = [&](int i, const auto& frames, i32 f, bool channelA) {
        if (!present[i] || f >= frames.GetSize()) return;
        out.Seek(tail + i32(u32(f) * frameBlock + offsets[i]));
        if (scaleOnWrite && (!channelA || two)) {
            auto copy = frames[f];
            scaleArray(copy, factor);
            copy.Write(out);
        } else {
            frames[f].Write(out);
        }
    };
    for (i32 f = 0; f < slots; ++f) {
        put(0, m_AvgSpectrumB, f, false);
        put(1, m_AvgSpectrumA, f, true);
        put(2, m_AvgPowerB, f, false);
        put(3, m_AvgPowerA, f, true);
        put(4, m_AvgRatio, f, true);
    }
    out.Seek(tail + i32(total));
    out.WriteChunkTail();
}

// ------------------------------------------------------------------ results

void CTavDoc::WriteScanResults() {
    if (!m_pOutFile) return;
    m_SyncImage = {};
    plat::WaitCursor wait;
    std::vector<RecordCopy> copies;
    if (m_nAveragesOffset != 0) copies.push_back(averagesCopy(false));
    if (m_nFrameRmsOffset != 0) {
        m_FrameRms.InterpolateUnmeasured(m_Grid);
        copies.push_back({DIR_FRAME_RMS, m_FrameRms.SavedBytes(),
                          [this](CBinOStream& out, i32 at) { m_FrameRms.Save(out, at, 0); }});
    }
    copies.push_back(gridCopy());
    if (m_nBandsOffset != 0) {
        m_Bands.InterpolateUnmeasured(m_Grid);
        m_ThirdOctaveBands.InterpolateUnmeasured(m_Grid);
        copies.push_back(bandAreaCopy(m_Bands, m_ThirdOctaveBands, nullptr, nullptr, nullptr));
    }
    rewriteRecords(copies);
}

void CTavDoc::WriteLockInScanResults() {
    if (!m_pOutFile) return;
    m_SyncImage = {};
    m_Bands.InterpolateUnmeasured(m_Grid);
    rewriteRecords({gridCopy(), bandAreaCopy(m_Bands, m_ThirdOctaveBands, nullptr, nullptr, nullptr)});
}

// ------------------------------------------------------------ regular update

bool CTavDoc::SyncScanFile(bool rowEnd, i64 now) {
    if (!m_pOutFile) return false;
    if (!rowEnd && now - m_nLastSync < kSyncInterval) return false;
    syncScanFile();
    m_nLastSync = now;
    return true;
}

void CTavDoc::syncScanFile() {
    CBinOStream& out = *m_pOutFile;
    // The points' blocks go out before the grid that says they are there.
    out.Flush();
    if (!m_bLockInScan && m_nAveragesOffset != 0) rewriteRecords({averagesCopy(true)});
    try {
        if (m_SyncImage.file != m_pOutFile.get() || m_SyncImage.layout != syncLayout() || !syncChangedPoints())
            syncWholeScanFile();
    } catch (...) {
        // Whatever did not reach the file, the next update writes in full.
        m_SyncImage = {};
        throw;
    }
    // The directory changes with the file's layout only: an update that
    // found the file as it left it writes it when it differs.
    const std::vector<u32> directory(std::begin(m_Directory), std::end(m_Directory));
    if (m_SyncImage.file != m_pOutFile.get() || m_SyncImage.directory != directory) {
        writeDirectory();
        m_SyncImage.directory = directory;
    }
    // The disk writes what the scan has stored while the scan goes on, so
    // that the scan's end does not wait for the whole file.
    out.StartWriteBack();
}

namespace {

// Whatever decides where the band records' arrays lie in the file and what
// their headers say.
std::vector<double> bandLayout(std::initializer_list<const CBandDataArray*> arrays, i32 points) {
    std::vector<double> layout;
    for (const CBandDataArray* a : arrays) {
        layout.push_back(a->GetSize());
        for (i32 i = 0; i < a->GetSize(); ++i) {
            const CBandFrameData& r = (*a)[i];
            layout.insert(layout.end(), {double(r.GetPointCount()), r.GetStart(), r.GetEnd(), r.GetPeak(),
                                         double(r.IsComputed())});
            for (i32 k = 0; k < CBandFrameData::KIND_COUNT; ++k) layout.push_back(r.Has(CBandFrameData::Kind(k)));
        }
    }
    layout.push_back(points);
    return layout;
}

} // namespace

std::vector<double> CTavDoc::syncLayout() const {
    return bandLayout({&m_FrameRms, &m_Bands, &m_ThirdOctaveBands}, m_Grid.GetCount());
}

void CTavDoc::syncWholeScanFile() {
    SyncImage& image = m_SyncImage;
    image = {};
    // What a Stop would write now, from copies: the document's arrays keep
    // the measured values only.
    CBandDataArray rms(m_FrameRms), bands(m_Bands), thirds(m_ThirdOctaveBands);
    std::vector<RecordCopy> copies;
    if (!m_bLockInScan && m_nFrameRmsOffset != 0) {
        rms.InterpolateUnmeasured(m_Grid);
        copies.push_back({DIR_FRAME_RMS, rms.SavedBytes(),
                          [&](CBinOStream& out, i32 at) { rms.Save(out, at, 0, &image.frameRms); }});
    }
    copies.push_back({DIR_GRID, m_Grid.WrittenBytes(), [&](CBinOStream& out, i32 at) {
                          out.Seek(at);
                          image.gridRecords = m_Grid.Write(out);
                      }});
    if (m_nBandsOffset != 0) {
        bands.InterpolateUnmeasured(m_Grid);
        if (!m_bLockInScan) thirds.InterpolateUnmeasured(m_Grid);
        copies.push_back(bandAreaCopy(bands, thirds, &image.bands, &image.thirds, &image.thirdsPosition));
    }
    rewriteRecords(copies);
    // Every record is in the file now: the next update looks at those that
    // change from here on.
    m_Grid.TakeChangedBox();
    // The next update writes only what changes, into the arrays just saved:
    // the copies must lie as the document's own records would.
    const auto arraysKnown = [](const std::vector<i32>& arrays) {
        return std::none_of(arrays.begin(), arrays.end(), [](i32 p) { return p < 0; });
    };
    const std::vector<double> copyLayout = bandLayout({&rms, &bands, &thirds}, m_Grid.GetCount());
    image.layout = syncLayout();
    if (image.gridRecords < 0 || copyLayout != image.layout || !arraysKnown(image.frameRms) || !arraysKnown(image.bands) ||
        !arraysKnown(image.thirds))
        return;
    const std::vector<ScanPointRecord>& records = m_Grid.Records();
    image.gridBytes.resize(records.size() * CScanPoints::kRecordSize);
    for (size_t i = 0; i < records.size(); ++i)
        CScanPoints::EncodeRecord(records[i], &image.gridBytes[i * CScanPoints::kRecordSize]);
    image.writtenRms = std::move(rms);
    image.writtenBands = std::move(bands);
    image.writtenThirds = std::move(thirds);
    image.file = m_pOutFile.get();
}

// The points that changed since the last update (stored, or with a new
// record) and the unmeasured points near enough to them to fill from them:
// a row's (a column's) points and the rows (columns) around it, where the
// whole file update would rewrite every point. Only the records the grid
// reports as possibly changed are looked at, so that an update costs what
// its row holds, not what the grid holds. False when the grid is not the one
// last written.
bool CTavDoc::syncChangedPoints() {
    SyncImage& image = m_SyncImage;
    const CScanPoints& grid = m_Grid;
    const i32 nx = grid.GetNx(), ny = grid.GetNy(), count = grid.GetCount();
    constexpr i32 kSize = CScanPoints::kRecordSize;
    if (image.gridBytes.size() != size_t(count) * kSize || nx <= 0) return false;
    // The box of the points whose records changed, and with the points
    // stored since, the box of all changes.
    const CScanPoints::CellBox touched = m_Grid.TakeChangedBox();
    i32 gx0 = nx, gx1 = -1, gy0 = ny, gy1 = -1;
    for (i32 y = std::max(touched.y0, 0); y <= std::min(touched.y1, ny - 1); ++y)
        for (i32 x = std::max(touched.x0, 0); x <= std::min(touched.x1, nx - 1); ++x) {
            const i32 i = y * nx + x;
            if (i >= count) break;
            u8 now[kSize];
            CScanPoints::EncodeRecord(grid.Record(i), now);
            u8* held = &image.gridBytes[size_t(i) * kSize];
            if (std::equal(now, now + kSize, held)) continue;
            std::copy(now, now + kSize, held);
            gx0 = std::min(gx0, x), gx1 = std::max(gx1, x);
            gy0 = std::min(gy0, y), gy1 = std::max(gy1, y);
        }
    i32 x0 = gx0, x1 = gx1, y0 = gy0, y1 = gy1;
    if (image.storedFirst <= image.storedLast) {
        x0 = std::min(x0, image.storedX0), x1 = std::max(x1, image.storedX1);
        y0 = std::min(y0, image.storedY0), y1 = std::max(y1, image.storedY1);
    }
    image.storedFirst = 0;
    image.storedLast = -1;
    if (x0 > x1 || y0 > y1) return true;
    // In the order of the whole update: per-frame RMS, grid, band area; the
    // fill around the changes as far as a fill reaches.
    CBinOStream& out = *m_pOutFile;
    const i32 reach = CBandFrameData::kFillReach;
    x0 -= reach, x1 += reach, y0 -= reach, y1 += reach;
    if (!m_bLockInScan && m_nFrameRmsOffset != 0)
        m_FrameRms.WritePoints(out, image.frameRms, m_Grid, x0, x1, y0, y1, true, image.writtenRms);
    if (gx0 <= gx1) {
        // One write from the first changed record to the last: those in
        // between that did not change are written as the file has them.
        const i32 first = gy0 * nx + gx0, records = gy1 * nx + gx1 - first + 1;
        out.Seek(image.gridRecords + first * kSize);
        out.WriteBytes(&image.gridBytes[size_t(first) * kSize], size_t(records) * kSize);
    }
    if (m_nBandsOffset != 0) {
        m_Bands.WritePoints(out, image.bands, m_Grid, x0, x1, y0, y1, true, image.writtenBands);
        m_ThirdOctaveBands.WritePoints(out, image.thirds, m_Grid, x0, x1, y0, y1, !m_bLockInScan, image.writtenThirds);
    }
    return true;
}

void CTavDoc::noteStoredPoint(i32 p) {
    SyncImage& image = m_SyncImage;
    const i32 nx = std::max(m_Grid.GetNx(), 1), x = p % nx, y = p / nx;
    if (image.storedFirst > image.storedLast) {
        image.storedFirst = image.storedLast = p;
        image.storedX0 = image.storedX1 = x;
        image.storedY0 = image.storedY1 = y;
    } else {
        image.storedFirst = std::min(image.storedFirst, p);
        image.storedLast = std::max(image.storedLast, p);
        image.storedX0 = std::min(image.storedX0, x), image.storedX1 = std::max(image.storedX1, x);
        image.storedY0 = std::min(image.storedY0, y), image.storedY1 = std::max(image.storedY1, y);
    }
}
