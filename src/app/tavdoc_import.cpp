// Area files of the previous program generation ("*** QRT data file", .fld):
// read-only import of settings, grid, image, band values and area averages,
// and the conversion of files with full spectra into a new area-scan file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "app/docfile.h"
#include "app/resource.h"
#include "app/tavdoc.h"
#include "common/bin_strm.h"
#include "common/progressdlg.h"
#include "platform/base/error.h"
#include "platform/system/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/modal.h"

namespace {

constexpr int IDS_ASK_CONVERT = 6238;
constexpr int IDS_CONVERTING = 6239;
constexpr int IDS_APP_TITLE = 0xE000;
constexpr i32 kConverted = -2;
// The header record spans bytes 64 to 355. Its last field read, at 0x120, ends exactly at 0x124 =
// 292 bytes, and checkBlock accepts no block that starts before 356.
constexpr i32 kHeaderRecordAt = 64;
constexpr i32 kHeaderRecordBytes = 292;
constexpr i32 kSettingsBlockBytes = 0x5C;
constexpr i32 kVibRecordBytes = 32;
constexpr i32 kRangeBlockBytes = 10;
constexpr i32 kMaxPrevLines = 6400;
constexpr i64 kMaxGridPoints = 512 * 512;

// Any refusal of the import: the caller shows 5002 for it.
[[noreturn]] void invalid() { plat::throwId(kIdsInvalidFileFormat); }

// Words are put together byte by byte, low byte first, so the result depends neither on the host's
// byte order nor on alignment.
u16 get16(const u8* p) { return u16(p[0] | (p[1] << 8)); }
u32 get32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

// A block of `bytes` at `offset` lies after the header record and inside the file.
void checkBlock(i64 offset, i64 bytes, i64 fileSize) {
    // The sum is taken in 64 bits, so a 32-bit offset from the file cannot wrap past the test. A
    // length of 0 is allowed and checks the position alone.
    if (offset < kHeaderRecordAt + kHeaderRecordBytes || bytes < 0 || offset + bytes > fileSize) invalid();
}

// Entries of the band table by file version.
i32 bandTableEntries(u32 version) {
    // The table has a fixed size per version, however many bands are in use: version 0x20F gives
    // 13 entries, 0x210 gives 33. A wrong size would shift every field read after it.
    if (version <= 0x100) return 8;
    if (version < 0x200) return 9;
    if (version < 0x210) return 13;
    return 33;
}

// Both edges are line numbers, not frequencies; initBand multiplies them by the line spacing.
struct PrevBand {
    i16 start = 0, end = 0;
};

} // namespace

std::string CTavDoc::ConvertedFileName(const std::string& path) {
    // Only the file name's extension is replaced: a '.' in a folder name
    // belongs to the folder.
    const std::string file = plat::filePart(path);
    // Only the last dot counts: "scan.v1.fld" becomes "scan.v1.arz", and a name without a dot just
    // gets ".arz" appended.
    const size_t dot = file.rfind('.');
    return plat::directoryPart(path) + (dot == std::string::npos ? file : file.substr(0, dot)) + ".arz";
}

// Returns true only when the old file itself stays open as the document. A refused file and a
// converted one both give false, as conversion also leaves by an exception.
bool CTavDoc::readPreviousFile(bool quiet) {
    try {
        // ImportTav310File reads the header from the current position, so the stream must stand at
        // the record first.
        m_pInFile->Seek(kHeaderRecordAt);
        ImportTav310File();
    } catch (const plat::ErrorId& e) {
        // kConverted reports a finished conversion, not a failure, so no message is shown for it.
        if (!quiet && e.id() != kConverted)
            plat::messageBoxId(kIdsInvalidFileFormat, plat::mb::Ok | plat::mb::IconExclamation);
        return false;
    } catch (...) {
        if (!quiet) plat::messageBoxId(kIdsInvalidFileFormat, plat::mb::Ok | plat::mb::IconExclamation);
        return false;
    }
    // Nothing is ever written into a file of the previous generation.
    m_bReadOnly = 1;
    StoreLastSessionPath(m_strFilePath);
    return true;
}

// Works in file order: header record, optional settings blocks, data header, band table, grid,
// then the values. Sizes and offsets are tested before they are used. The grid must be converted
// before the values, because its point count sets the length of each value block.
void CTavDoc::ImportTav310File() {
    CBinIStream& in = *m_pInFile;
    const i64 fileSize = in.GetFileSize();
    if (fileSize < kHeaderRecordAt + kHeaderRecordBytes) invalid();
    u8 head[kHeaderRecordBytes];
    in.ReadBytes(head, sizeof head);
    const u32 version = get16(head + 0x02);
    if (version >= 0x500) invalid();
    std::tm t{};
    t.tm_mday = get16(head + 0x04);
    // std::tm counts months from 0 and years from 1900, so month 3 of 1998 is stored as 2 and 98.
    t.tm_mon = i32(get16(head + 0x06)) - 1;
    t.tm_year = i32(get16(head + 0x08)) - 1900;
    t.tm_hour = get16(head + 0x0A);
    t.tm_min = get16(head + 0x0C);
    t.tm_sec = get16(head + 0x0E);
    t.tm_isdst = -1;   // daylight saving as the system decides for that date
    const std::time_t when = std::mktime(&t);
    // mktime returns -1 for a date it cannot represent; the document then keeps 0.
    m_Time = when == std::time_t(-1) ? 0 : i64(when);
    m_nFileVersion = i32(version);
    const u32 rangeBlock = get32(head + 0x110);
    const u32 vibRecord = get32(head + 0x118);
    const u32 tableEnd = get32(head + 0x11C);
    const u32 dataOffset = get32(head + 0x120);

    CAdc& adc = *m_pAdc;
    adc.m_bFrequencyDomain = 1;
    adc.m_nFrames = 0;
    adc.m_fastScan.m_bOn = 0;
    // The vibrometer record's offset decides for all three blocks: when it is 0, ranges and
    // settings are not read either.
    if (vibRecord != 0) {
        checkBlock(rangeBlock, kRangeBlockBytes, fileSize);
        checkBlock(vibRecord, kVibRecordBytes, fileSize);
        // The settings block ends where the data header begins. The subtraction is done in 64
        // bits, so a data offset below 0x5C turns negative and is refused, and the unsigned
        // subtraction in the later seek cannot wrap.
        checkBlock(i64(dataOffset) - kSettingsBlockBytes, kSettingsBlockBytes, fileSize);
        in.Seek(i32(rangeBlock));
        adc.ReadPrevRanges(&in);
        in.Seek(i32(vibRecord));
        m_VibController.ReadOldRecord(in, i32(version));
        in.Seek(i32(dataOffset - kSettingsBlockBytes));
        adc.ReadPrevSettings(&in);
    }

    // --- data header
    checkBlock(dataOffset, 12 + 34 + 8, fileSize);
    in.Seek(i32(dataOffset));
    const i16 channelsSamples = in.ReadI16();
    // One word holds both values: 4098 = 1024 * 4 + 2 means two channels and 1024 samples.
    const i32 channels = channelsSamples & 3;
    const i32 samples = channelsSamples >> 2;
    in.ReadU16();
    in.ReadU16();
    const i32 rangeCode = in.ReadI16();
    m_VideoImage.ReadPrevHeader(in);
    const float fs = in.ReadFloat();
    const i32 stored = in.ReadU16();
    if (version >= 0x200) in.ReadU16();
    const i32 entries = bandTableEntries(version);
    // Versions above 0x100 count the frame RMS values as one more band, stored behind the others.
    // A stored count of 0 then gives -1 and is refused below.
    const i32 nb = version <= 0x100 ? stored : stored - 1;
    // Values the import divides by, sizes with and indexes with.
    if (channels != 1 && channels != 2) invalid();
    // This is samples / 2.56, rounded: 1024 samples give 400 lines. A negative sample count ends
    // below 1 and is refused.
    const i32 lines = i32(samples * 0.5 / 1024 * 800 + 0.5);
    if (lines < 1 || lines > kMaxPrevLines) invalid();
    // Written as a negated comparison so that NaN is refused too.
    if (!(fs > 0.0f) || !std::isfinite(fs)) invalid();
    if (nb < 0 || nb > entries) invalid();
    in.CheckAvailable(u64(entries) * 6);
    std::vector<PrevBand> table(static_cast<size_t>(entries));
    // All entries are read, even those beyond nb, because the image position follows the full
    // table.
    for (PrevBand& b : table) {
        in.ReadI16();
        b.start = in.ReadI16();
        b.end = in.ReadI16();
    }
    m_VideoImage.m_nImagePosition = i32(in.ReadU32());
    const i32 nx = in.ReadI16();
    const i32 ny = in.ReadI16();
    in.ReadU16();
    in.ReadU16();
    m_VideoImage.ReadPrevRectangle(in);
    if (nx < 1 || ny < 1 || i64(nx) * ny > kMaxGridPoints) invalid();
    m_Grid.ConvertPrev(in, nx, ny);
    const i32 n = m_Grid.GetCount();
    // The values begin where the grid ends, so the position must be taken before any other seek.
    const i64 valuesAt = in.GetPosition();

    // --- settings derived from the header
    const bool two = channels == 2;
    m_VibController.m_nRange = i16(CVibController::ConvertOldRangeCode(rangeCode, i32(version)));
    adc.m_calib.m_nChannels = two ? 1 : 0;
    adc.m_nSamples = samples;
    adc.m_nFftLines = lines;
    adc.m_nStoredLines = lines;
    adc.SetCalibrationB(m_VibController.m_nRange * 0.001);
    adc.m_dBandwidth = double(fs) / 2.56;
    // The first line lies one line spacing above zero. With fs = 2560 and 400 lines the bandwidth
    // is 1000 and the spacing 2.5.
    adc.m_dActualStart = adc.m_dRequestedStart = adc.m_dBandwidth / lines;
    adc.m_dActualStop = adc.m_dRequestedStop = adc.m_dBandwidth;
    adc.AllocateDataArrays();
    const float df = float(adc.m_dBandwidth / lines);
    // Both factors turn stored values into physical ones. They need the range converted above, so
    // that assignment has to come first.
    const float scaleB = float(m_VibController.m_nRange * 0.001 * adc.m_dRangeB / 1024.0);
    const float scaleA = float(adc.m_calib.m_dFactorA * adc.m_dRangeA / 1024.0);

    const i32 iTwo = two ? 1 : 0;
    m_Bands.Init(n, 1, iTwo, 0, 0, 1);
    m_Bands.SetSize(nb);
    m_ThirdOctaveBands.Init(n, 0, iTwo, 0, 1, 1);
    // Zero offsets mark areas the document cannot read in its own format: LoadPointSpectra,
    // writeGrid and CanSaveBands all stop on them.
    m_nGridOffset = m_nBandsOffset = m_nFrameRmsOffset = m_nAveragesOffset = 0;
    m_nSpectraBase = m_nTimeBase = 0;
    m_nSettingsOffset = 0;
    const i64 block = i64(n) * 8;
    // Channel A's block lies offsetA bytes behind channel B's, and both are checked before either
    // is read. A block takes 8 bytes per point.
    const auto readBand = [&](CBandFrameData& r, i64 at, i64 offsetA) {
        checkBlock(at, block, fileSize);
        if (two) checkBlock(at + offsetA, block, fileSize);
        r.ReadPrevValues(in, i32(at), i32(offsetA), scaleB, scaleA);
    };
    const auto initBand = [&](i32 k) {
        const PrevBand& b = table[size_t(k)];
        const i32 peak = (b.start + b.end) / 2;
        m_Bands[k].Init(n, float(b.start) * df, float(b.end) * df, float(peak) * df, 1, iTwo, 0, 0);
    };

    if (version <= 0x100) {
        for (i32 k = 0; k < nb; ++k) {
            initBand(k);
            // All blocks of channel B come first, then all of A. With 100 points and 3 bands, band
            // 1 has B at +800 and A 2400 bytes later.
            readBand(m_Bands[k], valuesAt + k * block, nb * block);
        }
        m_bFrameRms = 0;
        for (i32& present : m_AvgPresent) present = 0;
    } else {
        AllocPointArrays();
        // Each channel's average occupies 8 * l2 bytes, though only the first lines are read,
        // starting 4 bytes in. For 400 lines l2 is 512: B starts at +4, A at +4100, and the bands
        // at +4096 with one channel or +8192 with two.
        const i64 l2 = i64(lines) * 32 / 25;
        m_nAveragesOffset = u32(valuesAt + 4);
        m_nAvgCount = 1;
        m_fAvgWeightSum = 1.0f;
        const auto readAverage = [&](i64 at, float scale, CFloatArray& power, CPolarComplexArray& spectrum) {
            checkBlock(at, i64(lines) * 4, fileSize);
            in.Seek(i32(at));
            for (i32 l = 0; l < lines; ++l) {
                const float v = in.ReadFloat() * scale;
                // The file holds amplitudes: power is their square, and the root of that drops any
                // sign. No phase is kept, so the angle is 0.
                power[l] = v * v;
                spectrum[l] = CPolarComplex::FromPolar(std::sqrt(power[l]), CAngle(0));
            }
        };
        readAverage(valuesAt + 4, scaleB, m_AvgPowerB[0], m_AvgSpectrumB[0]);
        m_AvgPresent[AVG_POWER_B] = m_AvgPresent[AVG_SPECTRUM_B] = 1;
        if (two) {
            readAverage(valuesAt + 4 + 8 * l2, scaleA, m_AvgPowerA[0], m_AvgSpectrumA[0]);
            for (i32 l = 0; l < lines; ++l) {
                const float a = m_AvgSpectrumA[0][l].GetMagnitude();
                // A line where channel A is zero gets ratio 0 instead of a division by zero.
                m_AvgRatio[0][l] = a > 0.0f ? CPolarComplex::FromPolar(m_AvgSpectrumB[0][l].GetMagnitude() / a, CAngle(0))
                                            : CPolarComplex::FromPolar(0.0f, CAngle(0));
            }
            m_AvgPresent[AVG_POWER_A] = m_AvgPresent[AVG_SPECTRUM_A] = m_AvgPresent[AVG_RATIO] = 1;
        } else {
            m_AvgPresent[AVG_POWER_A] = m_AvgPresent[AVG_SPECTRUM_A] = m_AvgPresent[AVG_RATIO] = 0;
        }
        const i64 bandsAt = valuesAt + (two ? 16 : 8) * l2;
        // Channel B's part holds nb band blocks plus the frame RMS block, hence nb + 1 blocks to
        // the same data of channel A.
        const i64 offsetA = i64(nb + 1) * block;
        for (i32 k = 0; k < nb; ++k) {
            initBand(k);
            readBand(m_Bands[k], bandsAt + k * block, offsetA);
        }
        m_FrameRms.Init(n, 1, iTwo, 0, 0, 1);
        m_FrameRms.InsertBand(float(adc.m_dActualStart), float(adc.m_dActualStop), float(adc.m_dActualStop));
        readBand(m_FrameRms[0], bandsAt + nb * block, offsetA);
        m_bFrameRms = 1;
        m_FrameRms.ReduceToMagnitudes();
    }
    // Interpolation comes after all bands are read, since it fills unmeasured points from the grid
    // and the loaded values.
    m_Bands.InterpolateUnmeasured(m_Grid);
    if (m_bFrameRms) m_FrameRms.InterpolateUnmeasured(m_Grid);

    if (m_VideoImage.m_nImagePosition != 0) {
        checkBlock(m_VideoImage.m_nImagePosition, 0, fileSize);
        m_VideoImage.ReadImage(in, 1);
    }
    // A table end other than 0 means the file has full spectra. ConvertTav310File leaves only by
    // an exception, so such a file never becomes the open document itself.
    if (tableEnd != 0) {
        // The table of N offsets ends at T and lies inside the file.
        checkBlock(i64(tableEnd) - 4 * i64(n), 4 * i64(n), fileSize);
        ConvertTav310File(tableEnd);
    }
}

// Needs the settings and grid already imported and the table's place already checked. It copies
// the spectra point by point into the new file, adds the results and has the main window open it.
void CTavDoc::ConvertTav310File(u32 tableEnd) {
    if (plat::messageBoxId(IDS_ASK_CONVERT, plat::mb::YesNo | plat::mb::IconQuestion) != plat::id::Yes)
        plat::throwId(0);
    const std::string oldPath = m_strFilePath;
    const std::string newPath = ConvertedFileName(oldPath);
    // A file of the previous generation named *.arz would be truncated by
    // its own conversion while it is read.
    if (IsSameFile(newPath, oldPath) || usesFile(newPath)) {
        plat::messageBoxId(IDS_CONVERT_ONTO_ITSELF, plat::mb::Ok | plat::mb::IconStop);
        plat::throwId(0);
    }
    closeOutFile();
    if (!CreateAreaScanFile(newPath.c_str(), true)) plat::throwId(0);

    CBinIStream& in = *m_pInFile;
    CAdc& adc = *m_pAdc;
    const i32 n = m_Grid.GetCount();
    try {
        CProgressDlg progress(IDS_APP_TITLE, IDS_CONVERTING);
        progress.m_Progress.setRange(0, n);
        progress.m_Progress.setStep(1);
        progress.m_Progress.setPos(0);
        adc.AllocateDataArrays();
        for (i32 i = 0; i < n; ++i) {
            // The table is addressed back from its end: with 100 points and an end at 10000, point
            // 0 is at 9600 and point 99 at 9996.
            in.Seek(i32(tableEnd - u32(n - i) * 4));
            const u32 offset = in.ReadU32();
            // A point that was never selected has no place in the new file.
            const i32 index = m_Grid.GetMeasurementIndex(i);
            if (offset != 0 && index >= 0) {
                if (offset > 0x7FFFFFFF) invalid();
                adc.ConvertPrevSpectra(in, i32(offset));
                // The block is placed by measurement index, not grid index, so unselected points
                // leave no gaps in the spectra area.
                adc.WritePointSpectra(*m_pOutFile, m_nSpectraBase, index);
            }
            // Skipped points advance the bar too, so that it reaches n.
            progress.m_Progress.stepIt();
        }
        WriteScanResults();
        // The new file must be complete and closed before the main window is told to open it.
        closeOutFile();
    } catch (const plat::ErrorId&) {
        // A half-converted file is no area-scan file.
        closeOutFile();
        std::remove(newPath.c_str());
        throw;
    }
    plat::Application* app = plat::Application::instance();
    if (plat::Window* main = app ? app->mainWindow() : nullptr)
        main->send(UM_OPEN_DOCUMENT, 0, plat::LParam(&newPath));
    plat::throwId(kConverted);
}
