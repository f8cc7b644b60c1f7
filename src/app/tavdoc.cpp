#include "app/tavdoc.h"

#include "app/appservices.h"
#include "app/uff.h"
#include "common/bin_strm.h"
#include "platform/base/error.h"
#include "platform/ui/document.h"

const std::string g_strSettingsFileName = "Last.set";

CTavDoc::CTavDoc() : m_pVideoImage(&m_VideoImage), m_pLockIn(&m_LockIn) {
    m_VideoImage.ReadScannerSettings();
    registerBandCommands();
    // The export reads the document as it stands, so a fresh one serves each run.
    onCommand(ID_FILE_EXPORT_UNIVERSAL_FILE, [this] { CUnvExport(*this).OnFileExportUniversalFile(); });
    // Offered for scans on file: the live acquisition window's menu has no
    // export (this program's one menu serves every window).
    onUpdateUi(ID_FILE_EXPORT_UNIVERSAL_FILE, [this](plat::CmdUI& ui) { ui.enable(!m_bLive); });
}

CTavDoc::~CTavDoc() { closeOutFile(); }

bool CTavDoc::OnNewDocument() {
    if (!CAnalyzerDoc::OnNewDocument()) return false;
    if (CAppServices* app = GetAppServices()) {
        if (CVideoImage* video = app->GetLiveVideo()) m_pVideoImage = video;
        if (CLockInAmplifier* lockIn = app->GetLiveLockIn()) m_pLockIn = lockIn;
    }
    SetGridSize(32, 32);
    m_nFileVersion = i32(kAreaFormat);
    return true;
}

void CTavDoc::SetGridSize(i32 nx, i32 ny) {
    m_Grid.SetGrid(nx, ny);
    for (i32 i = 0; i < m_Grid.GetCount(); ++i) m_Grid.SetStatus(i, 0);
    if (!views().empty()) views().front()->send(UM_RELOAD_GRID, 0, 0);
}

bool CTavDoc::HasTimeDomain() {
    if (m_bLive) return true;
    return m_pAdc->m_bFrequencyDomain == 0 && m_pAdc->m_fastScan.m_bOn == 0;
}

plat::Point CTavDoc::GetSelectedPoint() { return m_SelectedPoint; }

void CTavDoc::closeOutFile() {
    if (!m_pOutFile) return;
    // A failure here has been (or will be) reported by the write that caused it.
    try {
        m_pOutFile->Close();
    } catch (const plat::ErrorId&) {
    }
    m_pOutFile.reset();
    m_SyncImage = {};
}

void CTavDoc::redrawFirstView() {
    if (views().empty()) return;
    plat::View* view = views().front();
    view->invalidate(true);
    view->updateNow();
}
