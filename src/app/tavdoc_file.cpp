// Opening an area-scan file (.arz) of the current layout.
#include <new>

#include "app/docfile.h"
#include "app/tavdoc.h"
#include "common/bin_strm.h"
#include "platform/base/error.h"
#include "platform/ui/modal.h"

namespace {

// Program versions of the document information record.
constexpr u32 kWindowFactorVersion = 20749;   // files before it carry old window factors
constexpr u32 kOlderLayout = 0x500;
constexpr u32 kOlderLayoutCompleted = 0x501;
constexpr u32 kBandArrayFormat = 0x520;
constexpr u32 kGridVersion = 0x510;
// The largest grid the point tools can define.
constexpr i64 kMaxGridPoints = 512 * 512;

void corrupted() { plat::throwId(kErrFileCorrupted); }

} // namespace

bool CTavDoc::OnOpenDocument(const std::string& path) {
    // The file is read into a scratch document first: a file that fails
    // leaves this document exactly as it was, and one that passes is then
    // read again, without its messages, into this one.
    {
        CTavDoc scratch;
        if (!scratch.readAreaFile(path, false)) return false;
    }
    try {
        return readAreaFile(path, true);
    } catch (...) {
        return false;
    }
}

bool CTavDoc::usesFile(const std::string& path) const {
    return CAnalyzerDoc::usesFile(path) || (m_pOutFile && m_pOutFile->IsOnFile(path));
}

bool CTavDoc::readAreaFile(const std::string& path, bool quiet) {
    auto in = std::make_unique<CBinIStream>(path);
    if (!in->IsOpen()) {
        if (!quiet) ShowCannotOpenFile(path);
        return false;
    }
    const std::string text = ReadFileHeaderText(*in);
    const bool current = text.rfind(kAreaFileSignature, 0) == 0;
    const bool previous = !current && text.rfind(kPrevFileSignature, 0) == 0;
    if (!current && !previous) {
        if (!quiet) plat::messageBoxId(kIdsUnknownFormat, plat::mb::Ok | plat::mb::IconExclamation);
        return false;
    }

    // From here on the document is a stored one with its own records.
    closeOutFile();
    m_pInFile = std::move(in);
    m_strFilePath = path;
    m_strPathName = path;
    m_bLive = false;
    m_pVibController = &m_VibController;
    m_pAdc = &m_Adc;
    m_pFunGen = &m_FunGen;
    m_pVideoImage = &m_VideoImage;
    m_pLockIn = &m_LockIn;
    m_bReadOnly = 0;
    m_bFrameRms = 0;
    m_bTimeDataRead = m_bSpectraRead = m_bPeakHoldValid = false;
    m_nSettingsOffset = m_nSpectraBase = m_nTimeBase = 0;
    m_nGridOffset = m_nAveragesOffset = m_nFrameRmsOffset = m_nBandsOffset = 0;
    m_bLockInScan = false;

    // Files of the previous generation are only read, never written.
    if (previous) return readPreviousFile(quiet);
    // Without write access (the Linux form of the read-only attribute, and of
    // a file another program holds) the document only reads.
    m_pOutFile = std::make_unique<CBinOStream>(path, CBinOStream::Mode::Append);
    if (!m_pOutFile->IsOpen()) {
        m_pOutFile.reset();
        m_bReadOnly = 1;
    } else {
        // No scan runs into a stored file: a failed write is the file's own.
        m_pOutFile->SetWriteErrorId(IDS_FILE_WRITE_FAILED);
    }

    try {
        CBinIStream& f = *m_pInFile;
        CheckFileHeaderChecksum(f, text);
        f.Seek(kFileDirectoryOffset);
        const u32 version = f.ReadChunkBegin32(CHUNK_AREA_DIRECTORY, i32(kAreaFormat));
        m_nFileVersion = i32(version);
        if (version == kOlderLayout || version == kOlderLayoutCompleted) {
            // Only the reading that keeps the document writes the older
            // file's completion; the check before it reads and nothing else.
            readOlderFileBody(quiet, quiet);
        } else {
            // A directory word of 0 (a file cut off before its directory) or
            // any other unknown one is damage.
            if (version < kAreaFormat13) corrupted();
            readCurrentFileBody(quiet);
        }
    } catch (const plat::ErrorId& e) {
        closeOutFile();
        if (!quiet) ShowErrorId(e.id());
        return false;
    } catch (...) {
        // Anything else a damaged record makes its reader throw (out of
        // memory for a huge count, a length error) is an invalid file.
        closeOutFile();
        if (!quiet) plat::messageBoxId(kIdsInvalidFileFormat, plat::mb::Ok | plat::mb::IconExclamation);
        return false;
    }
    StoreLastSessionPath(path);
    return true;
}

void CTavDoc::ReadCurrentFile() { readCurrentFileBody(false); }

void CTavDoc::readCurrentFileBody(bool quiet) {
    CBinIStream& in = *m_pInFile;
    const i64 fileSize = in.GetFileSize();
    u32 dir[kDirectoryEntries] = {};
    const i32 entries = u32(m_nFileVersion) >= kAreaFormat ? kDirectoryEntries : kDirectoryEntries - 1;
    for (i32 i = 0; i < entries; ++i) dir[i] = in.ReadU32();
    in.ReadChunkEnd();
    // The band area lies at the end of the file and is written only when a
    // scan stops or its file is brought up to date: a file left by a scan
    // that never got there has its band offset at (or past) the end.
    // The same holds for a band area whose writing the end of the disk (or
    // of the program) cut short: its lengths were never filled in, or its
    // chunk runs past the end of the file.
    const bool bandsWritten = dir[DIR_BANDS] != 0 && BandAreaFits(in, dir[DIR_BANDS], fileSize);
    for (i32 i = 0; i < kDirectoryEntries; ++i)
        if (i != DIR_BANDS) CheckRecordOffset(in, dir[i]);
    // Every file has the vibrometer, video and grid records.
    if (dir[DIR_VIB] == 0 || dir[DIR_VIDEO] == 0 || dir[DIR_GRID] == 0) corrupted();
    for (i32 i = 0; i < kDirectoryEntries; ++i) m_Directory[i] = dir[i];
    m_nSettingsOffset = i32(dir[DIR_SETTINGS]);
    m_nGridOffset = dir[DIR_GRID];
    m_nAveragesOffset = dir[DIR_AVERAGES];
    m_nFrameRmsOffset = dir[DIR_FRAME_RMS];
    m_nBandsOffset = dir[DIR_BANDS];

    u32 programVersion = 0;
    if (dir[DIR_DOC_INFO] != 0) {
        in.Seek(i32(dir[DIR_DOC_INFO]));
        in.ReadChunkBegin32(CHUNK_DOC_INFO, i32(kChunkVersion));
        m_Time = in.ReadU32(false);
        programVersion = in.ReadU32();
        in.ReadChunkEnd();
        in.SkipChunkTail();
    }

    in.Seek(i32(dir[DIR_VIB]));
    m_VibController.Load(in);

    CAdc& adc = *m_pAdc;
    if (dir[DIR_SETTINGS] != 0) {
        in.Seek(i32(dir[DIR_SETTINGS]));
        adc.Load(in);
        if (programVersion < kWindowFactorVersion) {
            const i32 n = adc.m_fastScan.m_bOn ? adc.m_fastScan.m_nLines * 64 / 25 : adc.m_nSamples;
            adc.m_windowA.UpdateFactor(n);
            adc.m_windowB.UpdateFactor(n);
        }
        if (dir[DIR_FAST_SCAN] != 0) {
            in.Seek(i32(dir[DIR_FAST_SCAN]));
            adc.LoadFastScanBand(in);
        }
    } else {
        in.Seek(i32(dir[DIR_LOCKIN]));
        m_pLockIn->Load(in);
        adc.m_nAverageMode = CAdc::AVERAGE_OFF;
        adc.m_calib.m_nChannels = 0;
        adc.SetCalibrationB(m_VibController.m_nRange * 0.001);
        adc.m_nTriggerSource = 3;
        m_bLockInScan = true;
    }
    if (dir[DIR_FRAMES] != 0) {
        in.Seek(i32(dir[DIR_FRAMES]));
        adc.LoadFrames(in);
    }
    if (dir[DIR_GENERATOR] != 0) {
        in.Seek(i32(dir[DIR_GENERATOR]));
        m_pFunGen->Load(in, true, &adc);
    }
    in.Seek(i32(dir[DIR_VIDEO]));
    m_VideoImage.Load(in);

    in.Seek(i32(dir[DIR_GRID]));
    const i32 gridVersion = m_Grid.Read(in);
    if (m_Grid.GetNx() < 1 || m_Grid.GetNy() < 1 || i64(m_Grid.GetCount()) > kMaxGridPoints) corrupted();
    m_Grid.NumberSelected();
    if (u32(gridVersion) > kGridVersion && !m_bReadOnly) {
        if (!quiet) plat::messageBoxId(kIdsNewerGridOrBands, plat::mb::Ok | plat::mb::IconExclamation);
        m_bReadOnly = 1;
    }

    // Files written by earlier versions rewrote the averages and the
    // per-frame RMS values in place: one cut short there left them unwritten.
    const auto written = [&](u32 offset) { return offset != 0 && ChunkFinished(in, offset, fileSize); };
    ReadAreaAverages(in, written(dir[DIR_AVERAGES]) ? dir[DIR_AVERAGES] : 0);

    const i32 points = m_Grid.GetCount();
    const i32 slots = adc.GetFrameSlots();
    const i32 two = adc.IsTwoChannel() ? 1 : 0;
    if (written(dir[DIR_FRAME_RMS])) {
        GetPointTableBytes();
        m_FrameRms.Load(in, i32(dir[DIR_FRAME_RMS]), nullptr);
        m_FrameRms.CheckPointCounts(points);
        m_FrameRms.InterpolateInvalidated(m_Grid);
        m_bFrameRms = 1;
    } else {
        m_bFrameRms = 0;
    }

    // A data area must hold the blocks of every selected point.
    const u64 selected = u64(u32(m_Grid.GetSelectedCount()));
    if (dir[DIR_SPECTRA] != 0) {
        in.Seek(i32(dir[DIR_SPECTRA]));
        in.ReadChunkBegin32(CHUNK_DATA_AREA1, i32(kChunkVersion));
        ReadCheckedSpectrumLayout(in, adc);
        in.ReadChunkEnd();
        m_nSpectraBase = in.GetPosition();
        if (u64(i64(in.GetEndOfChunk()) - m_nSpectraBase) < selected * u64(u32(adc.m_nSpectrumSize))) corrupted();
        in.SkipChunkTail();
    }
    if (dir[DIR_TIME] != 0) {
        in.Seek(i32(dir[DIR_TIME]));
        in.ReadChunkBegin32(CHUNK_DATA_AREA2, i32(kChunkVersion));
        ReadCheckedTimeLayout(in, adc);
        in.ReadChunkEnd();
        m_nTimeBase = in.GetPosition();
        if (u64(i64(in.GetEndOfChunk()) - m_nTimeBase) < selected * u64(u32(adc.m_nTimeBlockSize))) corrupted();
        in.SkipChunkTail();
    }

    const i32 averaging = adc.GetEffectiveAverageMode() != CAdc::AVERAGE_OFF ? 1 : 0;
    if (bandsWritten) {
        i32 follows = 0;
        const u32 bandVersion = m_Bands.Load(in, i32(dir[DIR_BANDS]), &follows);
        m_Bands.CheckPointCounts(points);
        m_Bands.InterpolateInvalidated(m_Grid);
        if (follows == 0) {
            m_ThirdOctaveBands.Init(points, 0, two, 0, 1, slots);
        } else {
            m_ThirdOctaveBands.Load(in, in.GetPosition(), nullptr);
            // An empty array may carry no point count (lock-in files): it is
            // given the grid's, so that bands inserted later fit the grid.
            if (m_ThirdOctaveBands.GetSize() == 0)
                m_ThirdOctaveBands.Init(points, m_ThirdOctaveBands.GetComplexEnable(),
                                        m_ThirdOctaveBands.GetTwoChannelEnable(), m_ThirdOctaveBands.GetPowerEnable(),
                                        m_ThirdOctaveBands.GetMagnitudeEnable(), m_ThirdOctaveBands.GetFramesPerBand());
            m_ThirdOctaveBands.CheckPointCounts(points);
            m_ThirdOctaveBands.InterpolateInvalidated(m_Grid);
        }
        if (bandVersion > kBandArrayFormat && !m_bReadOnly) {
            if (!quiet) plat::messageBoxId(kIdsNewerGridOrBands, plat::mb::Ok | plat::mb::IconExclamation);
            m_bReadOnly = 1;
        }
    } else if (dir[DIR_BANDS] != 0) {
        // Not written yet: the arrays as a new scan has them.
        m_Bands.Init(points, 1, two, averaging, 1, slots);
        m_ThirdOctaveBands.Init(points, 0, two, 0, 1, slots);
    }
}

void CTavDoc::ReadAreaAverages(CBinIStream in, u32 offset) {
    AllocPointArrays();
    if (offset == 0) {
        for (i32& present : m_AvgPresent) present = 0;
        return;
    }
    in.Seek(i32(offset));
    in.ReadChunkBegin32(CHUNK_AREA_AVERAGES, i32(kChunkVersion));
    const i32 count = i32(in.ReadU32());
    const float weightSum = in.ReadFloat();
    const u32 frameBlock = in.ReadU32();
    const u32 total = in.ReadU32();
    u32 flags[5];
    u32 offsets[5];
    for (int i = 0; i < 5; ++i) {
        flags[i] = in.ReadU32();
        offsets[i] = in.ReadU32();
    }
    in.ReadU32();
    in.ReadU32();
    in.ReadChunkEnd();

    // File order: spectrum B, spectrum A, power B, power A, ratio.
    const i32 lines = m_pAdc->m_nStoredLines;
    const i32 slots = m_pAdc->GetFrameSlots();
    const i32 order[5] = {AVG_SPECTRUM_B, AVG_SPECTRUM_A, AVG_POWER_B, AVG_POWER_A, AVG_RATIO};
    const u32 sizes[5] = {6, 6, 4, 4, 6};
    const i32 allocated[5] = {m_AvgSpectrumB.GetSize(), m_AvgSpectrumA.GetSize(), m_AvgPowerB.GetSize(),
                              m_AvgPowerA.GetSize(), m_AvgRatio.GetSize()};
    // The file says which arrays it holds (an imported scan may hold none);
    // each present one must be one the settings give room for, packed behind
    // the previous one, since the offsets place every read.
    u32 expectedOffset = 0;
    for (int i = 0; i < 5; ++i) {
        if (flags[i] > 1) corrupted();
        if (flags[i] == 0) continue;
        if (allocated[i] < slots || offsets[i] != expectedOffset) corrupted();
        expectedOffset += sizes[i] * u32(lines);
    }
    if (count < 0 || frameBlock != expectedOffset || u64(total) != u64(frameBlock) * u64(u32(slots))) corrupted();
    in.CheckAvailable(total);

    for (int i = 0; i < 5; ++i) m_AvgPresent[order[i]] = i32(flags[i]);
    m_nAvgCount = count;
    m_fAvgWeightSum = weightSum;
    const i32 tail = in.GetPosition();
    for (i32 f = 0; f < slots; ++f) {
        const auto at = [&](int i) { return i32(i64(tail) + i64(f) * frameBlock + offsets[i]); };
        if (flags[0]) { in.Seek(at(0)); m_AvgSpectrumB[f].Read(in, lines); }
        if (flags[1]) { in.Seek(at(1)); m_AvgSpectrumA[f].Read(in, lines); }
        if (flags[2]) { in.Seek(at(2)); m_AvgPowerB[f].Read(in, lines); }
        if (flags[3]) { in.Seek(at(3)); m_AvgPowerA[f].Read(in, lines); }
        if (flags[4]) { in.Seek(at(4)); m_AvgRatio[f].Read(in, lines); }
    }
    in.SkipChunkTail();
}
