#include "app/docfile.h"

#include <filesystem>
#include <system_error>

#include "common/adc.h"
#include "common/bin_strm.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/ui/modal.h"

void ShowErrorId(int id) {
    if (plat::ErrorId(id).isSilent()) return;
    plat::messageBoxId(id, plat::mb::Ok | plat::mb::IconExclamation);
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
