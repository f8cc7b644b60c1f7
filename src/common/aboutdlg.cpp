#include "common/aboutdlg.h"


#include "platform/base/text.h"
#include "platform/system/paths.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/modal.h"

CAboutDlg::CAboutDlg() : plat::Dialog(IDD, nullptr) {}

std::string CAboutDlg::MemoryText(u64 totalBytes) {
    return plat::formatC(plat::loadString(IDS_MEMORY_KB).c_str(), static_cast<unsigned long>(totalBytes / 1024));
}

std::string CAboutDlg::DiskText(std::optional<u64> freeBytes, char drive) {
    if (!freeBytes) return plat::loadString(IDS_DISK_UNAVAILABLE);
    // unsigned long is 64 bits wide here, so large disks show in full.
    static_assert(sizeof(unsigned long) >= sizeof(u64));
    return plat::formatC(plat::loadString(IDS_DISK_FREE).c_str(), static_cast<unsigned long>(*freeBytes / 1024), drive);
}

std::string CAboutDlg::DiskFolder() { return plat::fileDialogStartFolder(); }

bool CAboutDlg::onInitDialog() {
    plat::Dialog::onInitDialog();
    centerWindow();
    setItemText(IDC_MEMORY, MemoryText(plat::memoryStatus().totalPhysical));
    setItemText(IDC_DISK, DiskText(plat::freeDiskSpace(DiskFolder()), '/'));
    // The product name and version in a 10-point system font.
    m_fontSystem.Create(-plat::detail::pointsToPixels(10), 400, "System");
    for (int id : {IDC_PRODUCT, IDC_VERSION})
        if (plat::Control* c = item(id)) c->setFont(m_fontSystem);
    // The version block; a value it lacks leaves the template's text.
    const char* const names[] = {"ProductName", "ProductVersion", "LegalCopyright", "CompanyName"};
    const int ids[] = {IDC_PRODUCT, IDC_VERSION, IDC_COPYRIGHT, IDC_COMPANY};
    for (int i = 0; i < 4; ++i)
        if (const auto value = plat::versionValue(names[i])) setItemText(ids[i], *value);
        else if (plat::Control* c = item(ids[i])) c->setWindowText(c->windowText());   // re-measured in its font
    return true;
}
