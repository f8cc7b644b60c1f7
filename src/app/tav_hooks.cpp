// The hooks the lower layers leave to the application: how the palettes are
// shown, which menus the signal selection fills, the live settings of the
// generator, the lock-in mode of the vibrometer, the generator's upload
// progress window, and what the documents reach of the application.
#include <memory>

#include "acquisition/adcboard.h"
#include "acquisition/dacboard.h"
#include "acquisition/fungen.h"
#include "acquisition/hpfungen.h"
#include "acquisition/vibromet.h"
#include "app/mainfrm.h"
#include "app/tav.h"
#include "common/progressdlg.h"
#include "common/tav_sign_menu.h"

namespace {

// The generator's progress window on the program's progress dialog.
class CGeneratorProgress : public CFunGenProgress {
public:
    ~CGeneratorProgress() override { Close(); }
    void Create(const std::string& title, const std::string& text) override {
        m_pDlg = std::make_unique<CProgressDlg>(0, 0);
        m_pDlg->setText(title);
        m_pDlg->setItemText(CProgressDlg::IDC_TEXT, text);
        if (CTavApp* app = TavApp()) app->TraceEvent("Progress " + title);
    }
    void SetRange(int low, int high) override {
        if (m_pDlg) m_pDlg->m_Progress.setRange(low, high);
    }
    void SetStep(int step) override {
        if (m_pDlg) m_pDlg->m_Progress.setStep(step);
    }
    void SetPos(int position) override {
        if (m_pDlg) m_pDlg->m_Progress.setPos(position);
    }
    void StepIt() override {
        if (m_pDlg) m_pDlg->m_Progress.stepIt();
    }
    void Close() override {
        if (!m_pDlg) return;
        if (CTavApp* app = TavApp())
            app->TraceEvent("ProgressClosed " + std::to_string(m_pDlg->m_Progress.getPos()));
        m_pDlg.reset();
    }

private:
    std::unique_ptr<CProgressDlg> m_pDlg;
};

// Repaints every window below `w`: the realised palette shows at once.
void repaintTree(plat::Window& w) {
    w.invalidate(false);
    for (plat::Window* c : w.children()) repaintTree(*c);
}

} // namespace

void CTavApp::InstallHooks() {
    CColorPalettes::SetRealizeHandler([this](const plat::Palette&) {
        if (plat::Window* main = mainWindow()) repaintTree(*main);
    });
    // The menu of the active document window where it has one of its own,
    // else the main frame's.
    InstallSignalMenuBar([this]() -> plat::Menu* {
        if (!m_pMainFrame) return nullptr;
        plat::MdiChild* child = m_pMainFrame->activeChild();
        return child && child->menu() ? child->menu() : m_pMainFrame->menu();
    });
    CFunGen::SetLiveSettings(m_pAdcBoard);
    CVibController::SetLockInModeQuery([this] { return m_bLockInMode; });
    CHPFunGen::SetProgressFactory([] { return std::make_unique<CGeneratorProgress>(); });
    CVideoImage::SetApplicationBoards(m_pDacBoard, m_pAdcBoard);
    m_pPrevServices = SetAppServices(this);
    m_bHooksInstalled = true;
    TraceEvent("Hooks");
}

void CTavApp::RemoveHooks() {
    if (!m_bHooksInstalled) return;
    CColorPalettes::SetRealizeHandler(nullptr);
    InstallSignalMenuBar(nullptr);
    CFunGen::SetLiveSettings(nullptr);
    CVibController::SetLockInModeQuery(nullptr);
    CHPFunGen::SetProgressFactory(nullptr);
    CVideoImage::SetApplicationBoards(nullptr, nullptr);
    SetAppServices(m_pPrevServices);
    m_bHooksInstalled = false;
}
