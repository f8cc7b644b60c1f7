// File > Save Bands: a copy of the open area-scan file in the current layout
// with everything but the per-point spectra and time signals.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/docfile.h"
#include "app/resource.h"
#include "app/tavdoc.h"
#include "common/bin_strm.h"
#include "common/kestapp.h"
#include "platform/base/error.h"
#include "platform/system/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/modal.h"

namespace {

// Writes a reduced copy of the open scan and hooks the band and spectrum commands to their
// handlers. The menu handler asks for a name and passes it to WriteBandsFile, which refuses files
// in use, reloads the stored arrays into the document's members and lets writeBandsCopy stream the
// records from those members. The order matters: load first, then write, then interpolate again,
// because the same members also serve the open document. Directory offsets are collected while the
// records go out and are written last.
constexpr u32 ID_FILE_SAVE_BANDS = 0x8124;
constexpr int IDS_WRONG_EXTENSION = 6033;
constexpr int IDS_CANNOT_OVERWRITE = 6051;
constexpr u32 kFrameRmsCurrentFormat = 0x510;

// Accepts the extension in either case and with or without its leading dot, so "SCAN.ARZ" passes;
// a name without an extension fails.
bool isArz(const std::string& path) {
    std::string ext = plat::extension(path);
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can give for bytes above 127.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == "arz";
}

} // namespace

// Whether both paths name one file (also under other spellings).
bool CTavDoc::IsSameFile(const std::string& a, const std::string& b) { return plat::sameFile(a, b); }

void CTavDoc::registerBandCommands() {
    onCommand(ID_FILE_SAVE_BANDS, [this] { OnFileSaveBands(); });
    onUpdateUi(ID_FILE_SAVE_BANDS, [this](plat::CmdUI& ui) { ui.enable(CanSaveBands()); });
    onCommand(ID_FREQUENCY_BANDS, [this] { OnSetupFrequencyBands(); });
    onUpdateUi(ID_FREQUENCY_BANDS, [this](plat::CmdUI& ui) {
        ui.enable(CanSetupFrequencyBands());
        ui.setCheck(m_bBandWindowOpen ? 1 : 0);
    });
    onCommand(ID_AREA_DISPLAY_SPECTRUM, [this] { OnAreaDisplaySpectrum(); });
    onUpdateUi(ID_AREA_DISPLAY_SPECTRUM, [this](plat::CmdUI& ui) {
        ui.enable(CanDisplaySpectrum());
        ui.setCheck(m_bSpectrumWindowOpen ? 1 : 0);
    });
}

// "plate.arz" gives "plate_b.arz", so the proposal differs from the source's own name, which
// WriteBandsFile would refuse.
std::string CTavDoc::ProposedBandsFileName() const {
    const std::string& path = m_strPathName.empty() ? pathName() : m_strPathName;
    const size_t dot = path.rfind('.');
    return (dot == std::string::npos ? path : path.substr(0, dot)) + "_b.arz";
}

void CTavDoc::OnFileSaveBands() {
    plat::FileDialogRequest request;
    request.open = false;
    request.initialName = ProposedBandsFileName();
    request.initialDir = CKestApp::GetRegString("Last Session", "Path", "", true);
    request.filter = "TAV Area Scan (*.arz)|*.arz||";
    request.defaultExt = "arz";
    request.overwritePrompt = true;
    request.hideReadOnly = true;
    request.noReadOnlyReturn = true;
    const std::optional<std::string> path = plat::fileDialog(request);
    if (!path) return;
    if (!isArz(*path)) {
        plat::messageBoxId(IDS_WRONG_EXTENSION, plat::mb::Ok | plat::mb::IconStop);
        return;
    }
    WriteBandsFile(*path);
}

// Returns true only for a complete copy. An existing target is truncated without a question here;
// the dialog's overwritePrompt is where the user is asked.
bool CTavDoc::WriteBandsFile(const std::string& path) {
    plat::WaitCursor wait;
    if (!m_pInFile) return false;
    // Overwriting the open source would destroy the file being copied, and
    // the file of another window would be rewritten under it.
    if (usesFile(path) || IsFileOfOpenDocument(path, this)) {
        plat::messageBoxId(IDS_CANNOT_OVERWRITE, plat::mb::Ok | plat::mb::IconStop);
        return false;
    }
    // The band arrays as stored, without the values interpolated in memory.
    try {
        if (m_bFrameRms) {
            // Formats from 0x510 on load the array through its directory offset; lower ones have
            // it rebuilt. The load goes into a local, so a throw leaves m_FrameRms as it was.
            if (u32(m_nFileVersion) < kFrameRmsCurrentFormat) {
                rebuildOlderFrameRms();
            } else {
                CBandDataArray rms;
                rms.Load(*m_pInFile, i32(m_nFrameRmsOffset), nullptr);
                rms.CheckPointCounts(m_Grid.GetCount());
                m_FrameRms = rms;
            }
        }
        // Both arrays are read into locals and assigned only after the load succeeds, so a failed
        // read never leaves one replaced without the other.
        CBandDataArray bands, thirds;
        loadStoredBands(bands, thirds);
        m_Bands = bands;
        m_ThirdOctaveBands = thirds;
    } catch (const plat::ErrorId& e) {
        ShowErrorId(e.id());
        return false;
    }

    bool written = false;
    {
        // The inner scope ends the stream's life before a failed copy is removed below; some
        // platforms refuse to delete an open file.
        CBinOStream out(path, CBinOStream::Mode::CreateTruncate);
        if (!out.IsOpen()) {
            plat::messageBoxId(IDS_CANNOT_OVERWRITE, plat::mb::Ok | plat::mb::IconStop);
            return false;
        }
        out.SetWriteErrorId(IDS_FILE_WRITE_FAILED);
        try {
            written = writeBandsCopy(out);
            out.Close();
        } catch (const plat::ErrorId& e) {
            ShowErrorId(e.id());
            // Needed when Close throws: written is already true by then.
            written = false;
        }
    }
    if (!written) {
        // A partial copy is no area-scan file.
        std::remove(path.c_str());
        interpolateInvalidatedBands();
        return false;
    }
    if (plat::Application* app = plat::Application::instance()) app->addToRecentFileList(path);
    StoreLastSessionPath(path);
    // The members still hold the arrays as stored, so the interpolation is redone, and only after
    // the copy is written.
    interpolateInvalidatedBands();
    return true;
}

// Expects the band and RMS members to hold stored values. Failures leave as exceptions, never as
// false. Directory entries not set here stay 0, meaning no such record, as for the spectra and
// time data.
bool CTavDoc::writeBandsCopy(CBinOStream& out) {
    CAdc& adc = *m_pAdc;
    u32 dir[kDirectoryEntries] = {};
    writeFileHead(out, dir);
    // Without a settings record in the source, the lock-in record takes the place of the settings
    // and fast-scan records.
    if (m_nSettingsOffset == 0) {
        dir[DIR_LOCKIN] = u32(out.GetPosition());
        m_pLockIn->Save(out);
    } else {
        dir[DIR_SETTINGS] = u32(out.GetPosition());
        adc.Save(out);
        dir[DIR_FAST_SCAN] = u32(out.GetPosition());
        adc.m_fastScan.Save(out);
    }
    dir[DIR_FRAMES] = u32(out.GetPosition());
    adc.SaveFrames(out);
    dir[DIR_GENERATOR] = u32(out.GetPosition());
    m_pFunGen->Save(out, true, &adc);
    dir[DIR_VIDEO] = u32(out.GetPosition());
    {
        // The grid's offset is read from out after this copy has written, so both must advance one
        // file position.
        CBinOStream copy(out);
        m_pVideoImage->Save(copy);
    }
    dir[DIR_GRID] = u32(out.GetPosition());
    m_Grid.Write(out);
    if (m_nAveragesOffset != 0) {
        // The means as the source holds them; the document's own averages
        // come out of the write as they went in.
        dir[DIR_AVERAGES] = u32(out.GetPosition());
        // Turns means back into sums, since WriteAreaAverages multiplies by the reciprocal of the
        // weight sum. With a weight sum of 4, a mean of 0.5 becomes 2 and is written as 0.5 again.
        // Dropping this call would divide the means twice.
        ApplyScaleFactor();
        WriteAreaAverages(out, dir[DIR_AVERAGES]);
    }
    if (m_bFrameRms) {
        dir[DIR_FRAME_RMS] = u32(out.GetPosition());
        m_FrameRms.Save(out, i32(dir[DIR_FRAME_RMS]), 0);
    }
    dir[DIR_BANDS] = u32(out.GetPosition());
    m_Bands.Save(out, i32(dir[DIR_BANDS]), 1);
    // The third-octave array has no directory entry; it must follow the bands directly.
    m_ThirdOctaveBands.Save(out, out.GetPosition(), 0);

    // Only now are all offsets known, so the directory is filled in at its fixed place near the
    // file's start.
    out.Seek(kFileDirectoryOffset);
    out.WriteChunkBegin(kAreaFormat, CHUNK_AREA_DIRECTORY, kChunkVersion);
    for (u32 offset : dir) out.WriteU32(offset);
    out.WriteChunkEnd();
    out.WriteChunkTail();
    out.Flush();
    return true;
}
