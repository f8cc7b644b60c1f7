#pragma once
// The About box: product name, version, copyright and company from the
// program's version block, the total physical memory and the free space of
// the current folder, where the file dialogs open and scan files go.
#include <optional>
#include <string>

#include "common/textctrl.h"
#include "platform/base/types.h"
#include "platform/ui/dialog.h"

class CAboutDlg : public plat::Dialog {
public:
    static constexpr int IDD = 100;
    static constexpr int IDC_PRODUCT = 2170, IDC_VERSION = 2171, IDC_COPYRIGHT = 2172, IDC_COMPANY = 2173;
    static constexpr int IDC_MEMORY = 1044, IDC_DISK = 1045;
    static constexpr int IDS_MEMORY_KB = 114, IDS_DISK_FREE = 115, IDS_DISK_UNAVAILABLE = 116;

    CAboutDlg();
    bool onInitDialog() override;

    // " %lu KB" of the memory in bytes.
    static std::string MemoryText(u64 totalBytes);
    // " %lu KB Free on %c:" of the free bytes (64-bit), "Unavailable" when
    // the query failed. `drive` names the file system ('/' on this platform).
    static std::string DiskText(std::optional<u64> freeBytes, char drive);
    // The folder whose free space the box shows: where the file dialogs
    // start and scan files are written.
    static std::string DiskFolder();

private:
    CKestFont m_fontSystem;   // lives as long as the dialog
};
