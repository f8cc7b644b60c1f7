#include "app/docfile.h"

#include <filesystem>
#include <system_error>

#include "common/adc.h"
#include "common/bin_strm.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/system/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/document.h"
#include "platform/ui/modal.h"

void ShowErrorId(int id, u32 flags) {
    if (plat::ErrorId(id).isSilent()) return;
    plat::messageBoxId(id, flags);
}

void ShowFolderError(const std::string& folder) {
    std::error_code cause;
    (void)std::filesystem::space(folder, cause);
    // A folder that answers now failed in the query itself.
    if (!cause) cause = std::make_error_code(std::errc::io_error);
    std::error_code unused;
    std::string shown = std::filesystem::absolute(folder, unused).lexically_normal().string();
    if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    plat::messageBox(plat::formatMessageId(kIdsFolderError, {shown, cause.message()}),
                     plat::mb::Ok | plat::mb::IconStop);
}

void CheckRecordOffset(const CBinIStream& in, u32 offset) {
    if (offset == 0) return;
    if (offset < u32(kFileFirstRecordOffset) || i64(offset) >= in.GetFileSize()) plat::throwId(kErrFileCorrupted);
}

void ReadCheckedSpectrumLayout(CBinIStream& in, CAdc& adc) {
    const i32 expected[7] = {adc.m_nFrameBlockSize, adc.m_nSpectrumSize, adc.m_nSpectrumOffsetB, adc.m_nSpectrumOffsetA,
                             adc.m_nPowerOffsetB, adc.m_nPowerOffsetA, adc.m_nCrossOffset};
    adc.ReadSpectrumLayout(in);
    const i32 read[7] = {adc.m_nFrameBlockSize, adc.m_nSpectrumSize, adc.m_nSpectrumOffsetB, adc.m_nSpectrumOffsetA,
                         adc.m_nPowerOffsetB, adc.m_nPowerOffsetA, adc.m_nCrossOffset};
    for (int i = 0; i < 7; ++i)
        if (read[i] != expected[i]) plat::throwId(kErrFileCorrupted);
}

void ReadCheckedTimeLayout(CBinIStream& in, CAdc& adc) {
    const i32 expected[3] = {adc.m_nTimeBlockSize, adc.m_nTimeOffsetB, adc.m_nTimeOffsetA};
    adc.ReadTimeLayout(in);
    const i32 read[3] = {adc.m_nTimeBlockSize, adc.m_nTimeOffsetB, adc.m_nTimeOffsetA};
    for (int i = 0; i < 3; ++i)
        if (read[i] != expected[i]) plat::throwId(kErrFileCorrupted);
}

bool BandAreaFits(CBinIStream in, u32 offset, i64 fileSize) {
    constexpr i64 kHeadBytes = 24;   // version word and chunk header
    i64 at = offset;
    for (int chunk = 0; chunk < 2; ++chunk) {
        if (at + kHeadBytes > fileSize) return false;
        in.Seek(i32(at));
        const u32 format = in.ReadU32(false);
        if (format < kFormatVersion1296) return true;
        in.ReadU32(false);   // chunk id
        in.ReadU32(false);   // chunk version
        in.ReadU32(false);   // checksum
        const u32 checked = in.ReadU32(false);
        const u32 whole = in.ReadU32(false);
        const i64 end = at + kHeadBytes + i64(whole);
        if (end > fileSize) return false;
        // A damaged header is the reader's to report; only the band arrays
        // of 0x520 on end with the flag of a second one.
        if (chunk == 1 || format < kFormatVersion1312 || checked < 4 || checked > whole) return true;
        in.Seek(i32(at + kHeadBytes + i64(checked) - 4));
        if (in.ReadU32(false) == 0) return true;
        at = end;
    }
    return true;
}

bool IsFileOfOpenDocument(const std::string& path, const plat::Document* except) {
    const plat::Application* app = plat::Application::instance();
    if (!app) return false;
    for (const auto& t : app->docTemplates())
        for (const plat::Document* doc : t->documents())
            if (doc != except && plat::sameFile(doc->pathName(), path)) return true;
    return false;
}
