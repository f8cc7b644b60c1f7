// Area-scan files of the older layout (directory format 0x500, or 0x501 once
// their band values have been completed): a directory without chunk header,
// single-frame data, area averages as mean power spectra and per-frame RMS
// values as complex values, all turned into the document's current model.
#include <algorithm>
#include <cmath>

#include "app/docfile.h"
#include "app/tavdoc.h"
#include "common/bin_strm.h"
#include "platform/base/error.h"
#include "platform/ui/modal.h"

namespace {

constexpr i32 kOlderEntries = 12;
enum : i32 {
    OLD_DOC_INFO = 0, OLD_VIB = 1, OLD_SETTINGS = 2, OLD_LOCKIN = 3, OLD_VIDEO = 4, OLD_IMAGE = 5, OLD_GRID = 6,
    OLD_AVERAGES = 7, OLD_FRAME_RMS = 8, OLD_SPECTRA = 9, OLD_TIME = 10, OLD_BANDS = 11
};
constexpr u32 kOlderLayoutCompleted = 0x501;
constexpr u32 kBandArrayFormat = 0x520;
constexpr i64 kMaxGridPoints = 512 * 512;

[[noreturn]] void corrupted() { plat::throwId(kErrFileCorrupted); }

// A data area must hold the blocks of every selected point.
void checkDataArea(i64 base, i32 selected, i32 blockBytes, i64 fileSize) {
    if (base == 0) return;
    if (blockBytes < 0 || base + i64(std::max(selected, 0)) * i64(blockBytes) > fileSize) corrupted();
}

} // namespace

void CTavDoc::ReadVersion1280File() { readOlderFileBody(false, true); }

void CTavDoc::readOlderFileBody(bool quiet, bool complete) {
    CBinIStream& in = *m_pInFile;
    const i64 fileSize = in.GetFileSize();
    u32 dir[kOlderEntries];
    for (u32& d : dir) d = in.ReadU32();
    // The directory has no checksum: every offset is checked before use.
    // The band area may lie at the end of the file (written last, or never).
    for (i32 i = 0; i < kOlderEntries; ++i)
        if (i != OLD_DOC_INFO && i != OLD_BANDS) CheckRecordOffset(in, dir[i]);
    if (dir[OLD_VIB] == 0 || dir[OLD_VIDEO] == 0 || dir[OLD_GRID] == 0) corrupted();
    if (dir[OLD_SETTINGS] == 0 && dir[OLD_LOCKIN] == 0) corrupted();
    std::fill(std::begin(m_Directory), std::end(m_Directory), 0u);
    m_nSettingsOffset = i32(dir[OLD_SETTINGS]);
    m_nGridOffset = dir[OLD_GRID];
    m_nAveragesOffset = dir[OLD_AVERAGES];
    m_nFrameRmsOffset = dir[OLD_FRAME_RMS];
    m_nBandsOffset = dir[OLD_BANDS];
    m_nSpectraBase = i32(dir[OLD_SPECTRA]);
    m_nTimeBase = i32(dir[OLD_TIME]);

    in.Seek(i32(dir[OLD_VIB]));
    m_VibController.Load(in);
    CAdc& adc = *m_pAdc;
    if (dir[OLD_SETTINGS] != 0) {
        in.Seek(i32(dir[OLD_SETTINGS]));
        adc.Load(in);
    } else {
        in.Seek(i32(dir[OLD_LOCKIN]));
        m_pLockIn->Load(in);
        adc.m_nAverageMode = CAdc::AVERAGE_OFF;
        adc.m_calib.m_nChannels = 0;
        adc.SetCalibrationB(m_VibController.m_nRange * 0.001);
        adc.m_nTriggerSource = 3;
    }
    // Older files hold a single frame and know no fast scan.
    adc.m_nFrames = 0;
    adc.m_fastScan.m_bOn = 0;
    adc.ComputeBlockLayoutOneFrame();

    in.Seek(i32(dir[OLD_VIDEO]));
    m_VideoImage.ReadChunk(in);
    m_VideoImage.m_nImagePosition = i32(dir[OLD_IMAGE]);
    if (dir[OLD_IMAGE] != 0) m_VideoImage.ReadImage(in, 1);

    in.Seek(i32(dir[OLD_GRID]));
    m_Grid.Read(in);
    if (m_Grid.GetNx() < 1 || m_Grid.GetNy() < 1 || i64(m_Grid.GetCount()) > kMaxGridPoints) corrupted();
    m_Grid.NumberSelected();
    AllocPointArrays();
    adc.ComputeBlockLayoutOneFrame();

    readOlderAverages(in, dir[OLD_AVERAGES]);

    const i32 points = m_Grid.GetCount();
    if (dir[OLD_FRAME_RMS] != 0) {
        GetPointTableBytes();
        rebuildOlderFrameRms();
        m_FrameRms.InterpolateInvalidated(m_Grid);
        m_bFrameRms = 1;
    } else {
        m_bFrameRms = 0;
    }

    checkDataArea(m_nSpectraBase, m_Grid.GetSelectedCount(), adc.m_nSpectrumSize, fileSize);
    checkDataArea(m_nTimeBase, m_Grid.GetSelectedCount(), adc.m_nTimeBlockSize, fileSize);

    const i32 two = adc.IsTwoChannel() ? 1 : 0;
    const i32 averaging = adc.GetEffectiveAverageMode() != CAdc::AVERAGE_OFF ? 1 : 0;
    m_Bands.Init(points, 1, two, averaging, 0, 1);
    m_ThirdOctaveBands.Init(points, 0, two, 0, 1, adc.GetFrameSlots());
    if (dir[OLD_BANDS] == 0) return;
    // A band area whose writing was cut short (by a full disk, or by the end
    // of the program) is as good as none: the completion below writes it anew.
    if (BandAreaFits(in, dir[OLD_BANDS], fileSize)) {
        i32 follows = 0;
        const u32 version = m_Bands.Load(in, i32(dir[OLD_BANDS]), &follows);
        m_Bands.CheckPointCounts(points);
        // The completion below writes into the file: damaged bands must
        // stop the reading before it.
        checkBandEdges();
        if (follows) {
            m_ThirdOctaveBands.Load(in, in.GetPosition(), nullptr);
            if (m_ThirdOctaveBands.GetSize() == 0)
                m_ThirdOctaveBands.Init(points, 0, two, 0, 1, adc.GetFrameSlots());
            m_ThirdOctaveBands.CheckPointCounts(points);
        }
        if (version > kBandArrayFormat && !m_bReadOnly) {
            if (!quiet) plat::messageBoxId(kIdsNewerGridOrBands, plat::mb::Ok | plat::mb::IconExclamation);
            m_bReadOnly = 1;
        }
    }
    if (m_Bands.GetMagnitudeEnable() == 0 && m_nSpectraBase != 0 && !m_bReadOnly && m_pOutFile && complete) {
        completeOlderBands();
    } else {
        m_Bands.InterpolateInvalidated(m_Grid);
        m_ThirdOctaveBands.InterpolateInvalidated(m_Grid);
    }
}

// Mean power spectra (u32 count, then L f32 for B and, with two channels, A);
// the amplitudes are their square roots.
void CTavDoc::readOlderAverages(CBinIStream& in, u32 offset) {
    if (offset == 0) {
        for (i32& present : m_AvgPresent) present = 0;
        return;
    }
    in.Seek(i32(offset));
    const u32 count = in.ReadU32();
    m_nAvgCount = i32(count);
    m_fAvgWeightSum = float(count);
    if (count == 0) return;
    const i32 lines = m_pAdc->m_nStoredLines;
    const bool two = m_pAdc->IsTwoChannel();
    if (m_AvgPowerB.GetSize() < 1 || (two && m_AvgPowerA.GetSize() < 1)) corrupted();   // settings without spectra
    in.CheckAvailable(u64(u32(lines)) * 4u * (two ? 2u : 1u));
    const auto readPower = [&](CFloatArray& power, CPolarComplexArray& spectrum) {
        for (i32 l = 0; l < lines; ++l) {
            power[l] = in.ReadFloat();
            spectrum[l] = CPolarComplex::FromPolar(std::sqrt(std::max(power[l], 0.0f)), CAngle(u16(0)));
        }
    };
    readPower(m_AvgPowerB[0], m_AvgSpectrumB[0]);
    m_AvgPresent[AVG_POWER_B] = m_AvgPresent[AVG_SPECTRUM_B] = 1;
    if (!two) return;
    readPower(m_AvgPowerA[0], m_AvgSpectrumA[0]);
    for (i32 l = 0; l < lines; ++l) {
        const CPolarComplex& b = m_AvgSpectrumB[0][l];
        const CPolarComplex& a = m_AvgSpectrumA[0][l];
        m_AvgRatio[0][l] = a.GetMagnitude() > 0.0f
                               ? CPolarComplex::FromPolar(b.GetMagnitude() / a.GetMagnitude(),
                                                          CAngle(u16(b.GetPhase().GetUnits() - a.GetPhase().GetUnits())))
                               : CPolarComplex::FromPolar(0.0f, CAngle(u16(0)));
    }
    m_AvgPresent[AVG_POWER_A] = m_AvgPresent[AVG_SPECTRUM_A] = m_AvgPresent[AVG_RATIO] = 1;
}

void CTavDoc::checkBandEdges() const {
    const double bandwidth = m_pAdc->m_dBandwidth;
    const auto inside = [bandwidth](float f) { return double(f) >= 0.0 && double(f) <= bandwidth; };
    for (i32 b = 0; b < m_Bands.GetBandCount(); ++b) {
        const CBandFrameData& r = m_Bands.Record(b, 0);
        if (!inside(r.GetStart()) || !inside(r.GetEnd()) || !inside(r.GetPeak())) corrupted();
    }
}

// The band values of an older file lack the magnitudes of today's model:
// computed once from the stored spectra, written back, and the file marked
// so that this is not repeated. It shows its own messages (the check that
// reads the file first never gets here). A file that cannot take the values
// (a full disk) opens all the same, with the values computed and the write
// error reported; it stays unmarked and is completed again when it next opens.
void CTavDoc::completeOlderBands() {
    m_Bands.AddMagnitudeArrays();
    try {
        ComputeBandValues();
        CBinOStream& out = *m_pOutFile;
        out.Seek(kFileDirectoryOffset);
        out.WriteU32(kOlderLayoutCompleted, false);
        out.Flush();
        m_nFileVersion = i32(kOlderLayoutCompleted);
    } catch (const plat::ErrorId& e) {
        ShowErrorId(e.id());
        if (e.id() != IDS_FILE_WRITE_FAILED) plat::throwId(plat::ErrorId::kAlreadyReported);
        m_Bands.InterpolateInvalidated(m_Grid);
        m_ThirdOctaveBands.InterpolateInvalidated(m_Grid);
    }
}
