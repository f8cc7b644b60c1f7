// The single-point file (.ptz): header text, header checksum at 0x40, the
// directory chunk 10002 at 0x44 (written last), records from 0x100.
#include <cstdio>
#include <memory>

#include "app/anadoc.h"
#include "app/docfile.h"
#include "common/bin_strm.h"
#include "platform/base/error.h"
#include "platform/system/replacement.h"
#include "platform/ui/application.h"
#include "platform/ui/document.h"
#include "platform/ui/modal.h"

namespace {

constexpr i32 kPointDirectoryEntries = 9;
constexpr i32 kPointDirectoryEntries1280 = 6;
// Directory entries of a single-point file.
enum : i32 { PD_DOC_INFO = 0, PD_VIB, PD_SETTINGS, PD_UNUSED, PD_FRAMES, PD_GENERATOR, PD_SPECTRA, PD_TIME, PD_PEAK };

// Element sizes of the peak-hold arrays in the chunk's tail.
constexpr u32 kPolarBytes = 6;
constexpr u32 kFloatBytes = 4;

} // namespace

void CAnalyzerDoc::WriteInt(CBinOStream& out, u32 value) { out.WriteU32(value, false); }

bool CAnalyzerDoc::SaveAnalyzer(const std::string& path) {
    // Its own scan, or the file of another window, would be truncated under it.
    if (plat::refuseFileOfOpenDocument(path)) return false;
    // Written beside the target and renamed over it once whole: a save cut
    // short (a full disk, a kill) leaves the file that was there as it was.
    plat::FileReplacement replacement(path);
    std::unique_ptr<CBinOStream> file;
    if (replacement.ok()) file = std::make_unique<CBinOStream>(replacement.writePath(), CBinOStream::Mode::CreateTruncate);
    if (!file || !file->IsOpen()) {
        plat::messageBoxId(kIdsFileInUse, plat::mb::Ok | plat::mb::IconExclamation);
        return false;
    }
    CBinOStream& out = *file;
    out.SetWriteErrorId(IDS_FILE_WRITE_FAILED);
    if (plat::Application* app = plat::Application::instance()) app->addToRecentFileList(path);
    try {
        writePointFile(out);
        out.Close();
        if (!replacement.commit()) throw plat::ErrorId(IDS_FILE_WRITE_FAILED);
    } catch (const plat::ErrorId& e) {
        // A file that could not be written completely would fail its checks
        // on reading: one written in place is removed rather than reported as
        // saved (the file beside goes with the replacement).
        try {
            out.Close();
        } catch (const plat::ErrorId&) {
        }
        if (replacement.inPlace()) std::remove(path.c_str());
        ShowErrorId(e.id());
        return false;
    }
    StoreLastSessionPath(path);
    return true;
}

void CAnalyzerDoc::writePointFile(CBinOStream& out) {
    CAdc& adc = *m_pAdc;
    adc.ComputeBlockLayout();
    WriteFileHeader(out, kPointFileSignature);
    u32 dir[kPointDirectoryEntries] = {};

    dir[PD_DOC_INFO] = u32(out.GetPosition());
    out.WriteChunkBegin(kFormatVersion1296, CHUNK_DOC_INFO, kFormatVersion1296);
    WriteInt(out, u32(m_Time));
    out.WriteU32(kProgramVersion);
    out.WriteChunkEnd();
    out.WriteChunkTail();

    dir[PD_VIB] = u32(out.GetPosition());
    m_pVibController->Save(out);
    dir[PD_SETTINGS] = u32(out.GetPosition());
    adc.Save(out);
    dir[PD_FRAMES] = u32(out.GetPosition());
    adc.SaveFrames(out);
    dir[PD_GENERATOR] = u32(out.GetPosition());
    m_pFunGen->Save(out, true, &adc);

    if (HasSpectrumData()) {
        dir[PD_SPECTRA] = u32(out.GetPosition());
        out.WriteChunkBegin(kFormatVersion1296, CHUNK_DATA_AREA1, kFormatVersion1296);
        adc.WriteSpectrumLayout(out);
        out.WriteChunkEnd();
        adc.WriteSpectraBlock(out);
        out.WriteChunkTail();
    }
    if (HasTimeData()) {
        dir[PD_TIME] = u32(out.GetPosition());
        out.WriteChunkBegin(kFormatVersion1296, CHUNK_DATA_AREA2, kFormatVersion1296);
        adc.WriteTimeLayout(out);
        out.WriteChunkEnd();
        adc.WriteTimeBlock(out);
        out.WriteChunkTail();
    }
    if (m_bPeakHoldValid) {
        dir[PD_PEAK] = u32(out.GetPosition());
        WritePeakHoldChunk(out, i32(dir[PD_PEAK]));
    }

    out.Seek(kFileDirectoryOffset);
    out.WriteChunkBegin(kFormatVersion1296, CHUNK_POINT_DIRECTORY, kFormatVersion1296);
    for (u32 offset : dir) out.WriteU32(offset);
    out.WriteChunkEnd();
    out.WriteChunkTail();
}

void CAnalyzerDoc::WritePeakHoldChunk(CBinOStream& out, i32 offset) {
    if (offset == 0) return;
    const bool two = m_pAdc->IsTwoChannel();
    struct Entry {
        bool present;
        u32 bytes;
    };
    const Entry entries[5] = {
        {true, u32(m_PeakSpectrumB.GetSize()) * kPolarBytes},
        {two, u32(m_PeakSpectrumA.GetSize()) * kPolarBytes},
        {true, u32(m_PeakPowerB.GetSize()) * kFloatBytes},
        {two, u32(m_PeakPowerA.GetSize()) * kFloatBytes},
        {two, u32(m_PeakCross.GetSize()) * kPolarBytes},
    };
    u32 offsets[5];
    u32 total = 0;
    for (int i = 0; i < 5; ++i) {
        offsets[i] = total;
        total += entries[i].present ? entries[i].bytes : 0;
    }
    out.Seek(offset);
    out.WriteChunkBegin(kFormatVersion1296, CHUNK_PEAK_HOLD, kFormatVersion1296);
    out.WriteU32(total);
    out.WriteU32(total);
    for (int i = 0; i < 5; ++i) {
        out.WriteU32(entries[i].present ? 1u : 0u);
        out.WriteU32(offsets[i]);
    }
    out.WriteChunkEnd();
    const i32 p = out.GetPosition();
    const auto put = [&](int i, const auto& array) {
        if (!entries[i].present) return;
        out.Seek(p + i32(offsets[i]));
        array.Write(out);
    };
    put(0, m_PeakSpectrumB);
    put(1, m_PeakSpectrumA);
    put(2, m_PeakPowerB);
    put(3, m_PeakPowerA);
    put(4, m_PeakCross);
    out.Seek(p + i32(total));
    out.WriteChunkTail();
}

bool CAnalyzerDoc::OnOpenDocument(const std::string& path) {
    // Checked on a scratch document first, so that a file that fails leaves
    // this document as it was.
    {
        CAnalyzerDoc scratch;
        if (!scratch.readPointFile(path)) return false;
    }
    try {
        return readPointFile(path);
    } catch (...) {
        return false;
    }
}

bool CAnalyzerDoc::usesFile(const std::string& path) const {
    return isOnFile(path) || (m_pInFile && m_pInFile->IsOnFile(path));
}

bool CAnalyzerDoc::readPointFile(const std::string& path) {
    auto in = std::make_unique<CBinIStream>(path);
    if (!in->IsOpen()) {
        ShowCannotOpenFile(path);
        return false;
    }
    const std::string text = ReadFileHeaderText(*in);
    if (text.rfind(kPointFileSignature, 0) != 0) {
        plat::messageBoxId(kIdsUnknownFormat, plat::mb::Ok | plat::mb::IconExclamation);
        return false;
    }
    // The reads go into the document's own records; the in-use pointers of a
    // stored document are those records.
    m_pInFile = std::move(in);
    m_strPathName = path;
    m_bLive = false;
    m_bTimeDataRead = m_bSpectraRead = m_bPeakHoldValid = false;
    m_nSettingsOffset = m_nSpectraBase = m_nTimeBase = 0;
    m_pVibController = &m_VibController;
    m_pAdc = &m_Adc;
    m_pFunGen = &m_FunGen;
    try {
        CBinIStream& f = *m_pInFile;
        CheckFileHeaderChecksum(f, text);
        f.Seek(kFileDirectoryOffset);
        const u32 version = f.ReadChunkBegin32(CHUNK_POINT_DIRECTORY, i32(kFormatVersion1296));
        // Only the two formats ever written: a directory word of 0 (a save
        // cut off before its directory) or any other would send the reader
        // through offsets nothing checks.
        if (version != kFormatVersion1280 && version < kFormatVersion1296) plat::throwId(kErrFileCorrupted);
        m_nFileVersion = i32(version);
        if (version == kFormatVersion1280)
            ReadVersion1280File();
        else
            ReadCurrentFile();
    } catch (const plat::ErrorId& e) {
        ShowErrorId(e.id(), plat::mb::Ok);
        return false;
    }
    StoreLastSessionPath(path);
    return true;
}

void CAnalyzerDoc::ReadCurrentFile() {
    CBinIStream& in = *m_pInFile;
    u32 dir[kPointDirectoryEntries];
    for (u32& offset : dir) offset = in.ReadU32();
    in.ReadChunkEnd();
    for (u32 offset : dir) CheckRecordOffset(in, offset);
    m_nSettingsOffset = i32(dir[PD_SETTINGS]);

    if (dir[PD_DOC_INFO] != 0) {
        in.Seek(i32(dir[PD_DOC_INFO]));
        in.ReadChunkBegin32(CHUNK_DOC_INFO, i32(kFormatVersion1296));
        m_Time = in.ReadU32(false);
        in.ReadU32();
        in.ReadChunkEnd();
        in.SkipChunkTail();
    }
    if (dir[PD_VIB] != 0) {
        in.Seek(i32(dir[PD_VIB]));
        m_VibController.Load(in);
    }
    if (dir[PD_SETTINGS] != 0) {
        in.Seek(i32(dir[PD_SETTINGS]));
        m_pAdc->Load(in);
    }
    if (dir[PD_FRAMES] != 0) {
        in.Seek(i32(dir[PD_FRAMES]));
        m_pAdc->LoadFrames(in);
    }
    if (dir[PD_GENERATOR] != 0) {
        in.Seek(i32(dir[PD_GENERATOR]));
        m_pFunGen->Load(in, true, m_pAdc);
    }
    m_pAdc->ComputeBlockLayout();
    if (dir[PD_SPECTRA] != 0) {
        in.Seek(i32(dir[PD_SPECTRA]));
        in.ReadChunkBegin32(CHUNK_DATA_AREA1, i32(kFormatVersion1296));
        ReadCheckedSpectrumLayout(in, *m_pAdc);
        in.ReadChunkEnd();
        m_nSpectraBase = in.GetPosition();
        m_pAdc->ReadSpectraBlock(in);
        m_bSpectraRead = true;
        in.SkipChunkTail();
    }
    if (dir[PD_TIME] != 0) {
        in.Seek(i32(dir[PD_TIME]));
        in.ReadChunkBegin32(CHUNK_DATA_AREA2, i32(kFormatVersion1296));
        ReadCheckedTimeLayout(in, *m_pAdc);
        in.ReadChunkEnd();
        m_nTimeBase = in.GetPosition();
        m_pAdc->ReadTimeBlock(in);
        m_bTimeDataRead = true;
        in.SkipChunkTail();
    }
    ReadPeakHoldChunk(in, i32(dir[PD_PEAK]));
}

void CAnalyzerDoc::ReadVersion1280File() {
    CBinIStream& in = *m_pInFile;
    u32 dir[kPointDirectoryEntries1280];
    for (u32& offset : dir) offset = in.ReadU32();
    for (int i : {1, 2, 4, 5}) CheckRecordOffset(in, dir[i]);   // the others are not used
    if (dir[1] != 0) {
        in.Seek(i32(dir[1]));
        m_VibController.Load(in);
    }
    if (dir[2] != 0) {
        m_nSettingsOffset = i32(dir[2]);
        in.Seek(i32(dir[2]));
        m_pAdc->Load(in);
    }
    m_pAdc->ComputeBlockLayoutOneFrame();
    // The raw blocks have no chunk: the sizes come from the settings, and
    // the block reads test them against the end of the file.
    if (dir[4] != 0) {
        m_nSpectraBase = i32(dir[4]);
        m_pAdc->ReadPointSpectra(in, m_nSpectraBase, 0);
        m_bSpectraRead = true;
    }
    if (dir[5] != 0) {
        m_nTimeBase = i32(dir[5]);
        m_pAdc->ReadPointTime(in, m_nTimeBase, 0);
        m_bTimeDataRead = true;
    }
    m_bPeakHoldValid = false;
}

void CAnalyzerDoc::ReadPeakHoldChunk(CBinIStream& in, i32 offset) {
    if (offset == 0) {
        m_bPeakHoldValid = false;
        return;
    }
    AllocPeakHold();
    in.Seek(offset);
    in.ReadChunkBegin32(CHUNK_PEAK_HOLD, i32(kFormatVersion1296));
    u32 fields[12];
    for (u32& v : fields) v = in.ReadU32();
    in.ReadChunkEnd();
    const i32 p = in.GetPosition();
    const auto get = [&](int pair, auto& array, u32 elementBytes) {
        if (fields[2 + 2 * pair] == 0) return;
        const u64 at = u64(p) + fields[3 + 2 * pair];
        const u64 bytes = u64(u32(array.GetSize())) * elementBytes;
        // The array must lie inside the chunk's tail (and so inside the file).
        if (at + bytes > u64(u32(in.GetEndOfChunk()))) plat::throwId(kErrFileCorrupted);
        in.Seek(i32(at));
        array.Read(in, array.GetSize());
    };
    get(0, m_PeakSpectrumB, kPolarBytes);
    get(1, m_PeakSpectrumA, kPolarBytes);
    get(2, m_PeakPowerB, kFloatBytes);
    get(3, m_PeakPowerA, kFloatBytes);
    get(4, m_PeakCross, kPolarBytes);
    in.SkipChunkTail();
    m_bPeakHoldValid = true;
}
