// The settings file "Last.set": the set-up last used in acquisition mode.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/docfile.h"
#include "app/tavdoc.h"
#include "common/bin_strm.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/system/paths.h"
#include "platform/system/replacement.h"
#include "platform/system/settings.h"
#include "platform/ui/modal.h"

namespace {

constexpr u32 kSettingsFormat = 1312;
constexpr i32 kSettingsEntries = 9;
// Directory order (the file order differs: the fast-scan band is third there).
enum : i32 { SD_VIB = 0, SD_ACQ, SD_LOCKIN, SD_FRAMES, SD_GENERATOR, SD_VIDEO, SD_GRID, SD_FLAGS, SD_FAST_SCAN };

constexpr int IDS_SETTINGS_WRITE_FAILED = 6262;

struct SettingsFolders {
    std::string user;      // empty: the folder of the per-user settings store
    std::string program;   // with `user` set: where an older set-up may lie (empty: nowhere)
};

SettingsFolders& settingsFolders() {
    static SettingsFolders folders;
    return folders;
}

// Where a machine set up before the file moved to the user's folder keeps
// it: beside the program. Read only while the user has no file of his own.
std::string programSettingsPath() {
    const SettingsFolders& f = settingsFolders();
    const std::string folder = f.user.empty() ? plat::programDirectory() : f.program;
    return folder.empty() ? std::string() : plat::joinPath(folder, g_strSettingsFileName);
}

} // namespace

std::string CTavDoc::SettingsFilePath() {
    const std::string& folder = settingsFolders().user;
    return plat::joinPath(folder.empty() ? plat::directoryPart(plat::userSettingsPath()) : folder, g_strSettingsFileName);
}

void CTavDoc::SetSettingsFolder(const std::string& folder, const std::string& programFolder) {
    settingsFolders() = {folder, programFolder};
}

bool CTavDoc::WriteSettingsFile(u32 flag) {
    const std::string path = SettingsFilePath();
    // Written beside the file and then put in its place, so that a file that
    // cannot be written completely never replaces a good one.
    std::optional<plat::FileReplacement> replacement;
    std::error_code cause;
    try {
        const std::string folder = plat::directoryPart(path);
        if (!folder.empty() && !std::filesystem::create_directories(folder, cause) && cause) throw cause;
        replacement.emplace(path);
        if (!replacement->ok()) throw std::error_code(replacement->error(), std::generic_category());
        CBinOStream out(replacement->writePath(), CBinOStream::Mode::CreateTruncate);
        if (!out.IsOpen()) throw std::error_code(errno, std::generic_category());
        out.SetWriteErrorId(IDS_FILE_WRITE_FAILED);
        WriteFileHeader(out, kSettingsFileSignature);
        u32 dir[kSettingsEntries] = {};
        dir[SD_VIB] = u32(out.GetPosition());
        m_pVibController->Save(out);
        dir[SD_ACQ] = u32(out.GetPosition());
        m_pAdc->Save(out);
        dir[SD_FAST_SCAN] = u32(out.GetPosition());
        m_pAdc->m_fastScan.Save(out);
        dir[SD_LOCKIN] = u32(out.GetPosition());
        m_pLockIn->Save(out);
        dir[SD_FRAMES] = u32(out.GetPosition());
        m_pAdc->SaveFrames(out);
        dir[SD_GENERATOR] = u32(out.GetPosition());
        m_pFunGen->Save(out, false, m_pAdc);
        dir[SD_VIDEO] = u32(out.GetPosition());
        {
            CBinOStream copy(out);
            m_pVideoImage->WriteChunk(copy);
        }
        dir[SD_GRID] = u32(out.GetPosition());
        m_Grid.Write(out);
        dir[SD_FLAGS] = u32(out.GetPosition());
        out.WriteChunkBegin(kSettingsFormat, CHUNK_SETTINGS_FLAGS, kSettingsFormat);
        out.WriteU32(flag);
        out.WriteChunkEnd();
        out.WriteChunkTail();
        out.Seek(kFileDirectoryOffset);
        out.WriteChunkBegin(kSettingsFormat, CHUNK_SETTINGS_DIRECTORY, kSettingsFormat);
        for (u32 offset : dir) out.WriteU32(offset);
        out.WriteChunkEnd();
        out.WriteChunkTail();
        out.Close();
        if (!replacement->commit()) throw std::error_code(replacement->error(), std::generic_category());
    } catch (const std::error_code& e) {
        cause = e;
    } catch (const plat::ErrorId& e) {
        if (e.id() != IDS_FILE_WRITE_FAILED) {
            ShowErrorId(e.id());
            return false;
        }
        // A write that failed part-way (the disk full, the medium gone).
        cause = std::error_code(errno != 0 ? errno : ENOSPC, std::generic_category());
    }
    if (!cause) return true;
    // One written in place and cut short is no settings file any more.
    if (replacement && replacement->inPlace()) std::remove(path.c_str());
    plat::messageBox(plat::formatMessageId(IDS_SETTINGS_WRITE_FAILED, {path, cause.message()}),
                     plat::mb::Ok | plat::mb::IconExclamation);
    return false;
}

void CTavDoc::readSettingsInto(CBinIStream& in, const u32* dir, CVibController& vib, CAdc& adc,
                               CLockInAmplifier& lockIn, CFunGen& funGen, CVideoImage& video, CScanPoints& grid,
                               u32* flag) {
    in.Seek(i32(dir[SD_VIB]));
    vib.Load(in);
    in.Seek(i32(dir[SD_ACQ]));
    adc.Load(in);
    in.Seek(i32(dir[SD_FAST_SCAN]));
    adc.LoadFastScanBand(in);
    in.Seek(i32(dir[SD_LOCKIN]));
    lockIn.Load(in);
    in.Seek(i32(dir[SD_FRAMES]));
    adc.LoadFrames(in);
    in.Seek(i32(dir[SD_GENERATOR]));
    funGen.Load(in, false, &adc);
    in.Seek(i32(dir[SD_VIDEO]));
    video.ReadChunk(in);
    in.Seek(i32(dir[SD_GRID]));
    grid.Read(in);
    grid.ResetVersion();
    in.Seek(i32(dir[SD_FLAGS]));
    in.ReadChunkBegin32(CHUNK_SETTINGS_FLAGS, i32(kSettingsFormat));
    const u32 value = in.ReadU32();
    in.ReadChunkEnd();
    in.SkipChunkTail();
    *flag = value;
}

bool CTavDoc::ReadSettingsFile(u32* flag) {
    std::string path = SettingsFilePath();
    if (const std::string older = programSettingsPath();
        !older.empty() && !std::filesystem::exists(path) && std::filesystem::exists(older))
        path = older;
    CBinIStream in(path);
    if (!in.IsOpen()) return false;
    const std::string text = ReadFileHeaderText(in);
    if (text.rfind(kSettingsFileSignature, 0) != 0) plat::throwId(kErrFileCorrupted);
    CheckFileHeaderChecksum(in, text);
    in.Seek(kFileDirectoryOffset);
    in.ReadChunkBegin32(CHUNK_SETTINGS_DIRECTORY, i32(kSettingsFormat));
    u32 dir[kSettingsEntries];
    for (u32& offset : dir) offset = in.ReadU32();
    in.ReadChunkEnd();
    for (u32 offset : dir) {
        if (offset == 0) plat::throwId(kErrFileCorrupted);   // every record is always written
        CheckRecordOffset(in, offset);
    }

    // The whole file is read into scratch records first: a file damaged
    // anywhere (the flag chunk last of all) changes none of the settings.
    {
        CVibController vib(*m_pVibController);
        CAdc adc(*m_pAdc);
        CLockInAmplifier lockIn(*m_pLockIn);
        CFunGen funGen(*m_pFunGen);
        CVideoImage video;
        CScanPoints grid;
        u32 scratchFlag = 0;
        readSettingsInto(in, dir, vib, adc, lockIn, funGen, video, grid, &scratchFlag);
    }
    // Then into the records in use, through their own loaders: the live
    // board validates what it reads and configures itself.
    u32 value = 0;
    readSettingsInto(in, dir, *m_pVibController, *m_pAdc, *m_pLockIn, *m_pFunGen, *m_pVideoImage, m_Grid, &value);
    resetSelectedPoints();
    if (!views().empty()) views().front()->send(UM_RELOAD_GRID, 0, 0);
    *flag = value;
    return true;
}
