#include "app/tav.h"
#include "app/tavdde.h"

#include <cmath>
#include <cstdlib>

#include "acquisition/adcboard.h"
#include "acquisition/adcdatel.h"
#include "acquisition/adcstac.h"
#include "acquisition/dacboard.h"
#include "acquisition/fungen.h"
#include "acquisition/hpfungen.h"
#include "acquisition/lockin.h"
#include "acquisition/vibromet.h"
#include "app/filetypes.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/splash.h"
#include "app/tavdoc.h"
#include "common/angle.h"
#include "platform/base/error.h"
#include "platform/devices/driver.h"
#include "platform/system/clock.h"
#include "platform/system/paths.h"
#include "platform/ui/document.h"
#include "platform/ui/modal.h"

namespace {
// The service of the shell's commands, the program's own name.
constexpr const char* kShellService = "TAV";
// How long a later start waits for the running copy to carry out its open.
constexpr u32 kShellTimeoutMs = 10000;
} // namespace

CTavApp* TavApp() { return dynamic_cast<CTavApp*>(plat::Application::instance()); }

CTavCommandLine CTavCommandLine::Parse(const std::vector<std::string>& args) {
    CTavCommandLine cmd;
    for (const std::string& a : args) {
        // Started embedded or for automation: no splash ("/" also names a path).
        if (a == "-Embedding" || a == "-Automation" || a == "/Embedding" || a == "/Automation") {
            cmd.showSplash = false;
            continue;
        }
        if (a.size() > 1 && a[0] == '-') continue;
        // The first name that is no flag is the file to open, made absolute
        // against the folder the program was started in.
        if (cmd.fileToOpen.empty()) cmd.fileToOpen = plat::absolutePath(a);
    }
    return cmd;
}

CTavApp::CTavApp() { RegisterCommands(); }

CTavApp::~CTavApp() {
    ShutdownApplicationDdeLink();
    DeleteAngleTable();
    delete m_pVibController;
    delete m_pAdcBoard;
    if (m_pDacBoard) m_pDacBoard->Close();
    delete m_pDacBoard;
    delete m_pLockIn;
    m_pLockInBar.reset();
    delete m_pFunGen;
    // The live video keeps pointers to the boards; it must not touch them now.
    m_LiveVideo.m_pDacBoard = nullptr;
    m_LiveVideo.m_pAdcBoard = nullptr;
    RemoveHooks();
    if (m_bDriversInstalled) plat::uninstallProvidedDrivers();
}

void CTavApp::TraceEvent(const std::string& text) { m_trace.push_back(text); }

void CTavApp::ShowDeviceError(int id) {
    if (id == plat::ErrorId::kCancelled || id == plat::ErrorId::kAlreadyReported ||
        id == plat::ErrorId::kAlreadyReported2)
        return;
    plat::messageBoxId(id, plat::mb::Ok);
}

bool CTavApp::initInstance() {
    TraceEvent("InitInstance");
    if (!CKestApp::initInstance()) return false;

    // One instance at a time; the lock is held for the life of the process.
    switch (m_InstanceLock.tryAcquire(plat::InstanceLock::kTavInstance)) {
    case plat::InstanceLock::Result::Acquired: break;
    case plat::InstanceLock::Result::HeldElsewhere:
        TraceEvent("SecondInstance");
        // A start with a file, the desktop's open, hands the file to the copy
        // that runs and ends without a word.
        if (HandFileToRunningCopy(CTavCommandLine::Parse(m_args).fileToOpen)) return false;
        plat::messageBoxId(IDS_ALREADY_RUNNING, plat::mb::Ok);
        return false;
    case plat::InstanceLock::Result::CannotCreate:
        plat::messageBoxId(IDS_NO_MUTEX, plat::mb::Ok);
        return false;
    }

    // The drivers the program was given (the simulated station by default,
    // which installs only what the machine-wide settings name).
    m_bDriversInstalled = plat::installProvidedDrivers();
    TraceEvent(m_bDriversInstalled ? "Station" : "NoStation");

    const CTavCommandLine cmd = CTavCommandLine::Parse(m_args);
    CSplashWnd::EnableSplashScreen(cmd.showSplash);

    if (!m_Palettes.Init(CSplashWnd::IsSplashEnabled())) return false;
    TraceEvent("Palettes");

    m_pAdcBoard = new CAdcBoard(CAdc::BOARD_NONE);
    m_pFunGen = new CFunGen;

    m_bMainDirX = GetRegString("Software Settings", "Scanner_MainDir", "Y", false) == "X";
    loadStdProfileSettings(9);
    InstallHooks();

    RegisterDocTemplates();
    TraceEvent("DocTemplates");

    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME)) {
        delete frame;
        return false;
    }
    m_pMainFrame = frame;
    setMainWindow(frame);
    frame->DragAcceptFiles(true);
    frame->CreateStatusPane();
    EnableShellOpen();
    RegisterShellFileTypes();
    frame->ShowMaximized();
    TraceEvent("MainFrame");

    // A device that fails has shown its message and ends the start-up: a
    // program without it would neither keep the user's settings (they are
    // saved only with every device there) nor scan where it says it does.
    // The acquisition board alone may fail: the program then runs on the
    // board without hardware, with which acquisition cannot be entered.
    if (!CreateVibController()) return false;
    if (!CreateAdcBoard()) return false;
    if (!CreateLockIn()) return false;
    CreateAngleTable();
    TraceEvent("AngleTable");
    if (!CreateDacBoard()) return false;
    if (!InitVideo()) return false;
    InitDdeLink();

    if (!cmd.fileToOpen.empty() && !ProcessShellCommand(cmd)) return false;

    MoveBeamToImagePoint(0.5f, 0.5f);
    if (m_pVibController) {
        try {
            m_pVibController->Apply();
        } catch (const plat::ErrorId& e) {
            ShowDeviceError(e.id());
        }
        TraceEvent("VibApply");
    }
    std::srand(plat::Clock::tickCount());
    TraceEvent("Seeded");
    return true;
}

int CTavApp::exitInstance() {
    m_ShellOpen.disable();
    if (m_pLockIn) m_pLockIn->Close();
    m_LiveVideo.CloseVideo();
    if (m_pFunGen) {
        GeneratorOff();
        delete m_pFunGen;
        m_pFunGen = nullptr;
    }
    TraceEvent("ExitInstance");
    return CKestApp::exitInstance();
}

bool CTavApp::ProcessShellCommand(const CTavCommandLine& cmd) {
    TraceEvent("Open " + cmd.fileToOpen);
    return openDocumentFile(cmd.fileToOpen) != nullptr;
}

void CTavApp::EnableShellOpen() {
    if (!m_ShellOpen.enable(kShellService, [this](const std::string& command) { return OnDDECommand(command); }))
        TraceEvent("NoShellOpen");
}

bool CTavApp::HandFileToRunningCopy(const std::string& path) {
    if (path.empty()) return false;
    if (!plat::dde::sendShellCommand(kShellService, plat::dde::shellOpenCommand(path), kShellTimeoutMs)) return false;
    TraceEvent("HandedOver " + path);
    return true;
}

void CTavApp::InitDdeLink() {
    InitApplicationDdeLink(m_pMainFrame, &m_LiveVideo);
    TraceEvent("DdeInit");
}

// --- devices ------------------------------------------------------------------------

bool CTavApp::CreateVibController() {
    TraceEvent("CreateVibController");
    auto controller = std::make_unique<CVibController>();
    try {
        controller->DiscoverRanges();
    } catch (const plat::ErrorId&) {
        // The controller has reported what went wrong (a No to starting
        // without it, or no range it accepts). A Yes throws nothing: the
        // controller then stays, disconnected.
        TraceEvent("VibControllerFailed");
        return false;
    }
    m_pVibController = controller.release();
    return true;
}

int CTavApp::VibRange() const { return m_pVibController ? m_pVibController->m_nRange : 25; }

bool CTavApp::CreateAdcBoard() {
    TraceEvent("CreateAdcBoard");
    const int active = GetRegInt("Computer Hardware", "ADC_Active", 0, false);
    const std::string kind = GetRegString("Computer Hardware", "ADC_Board", "AD_None", false);
    CAdcBoard* board = nullptr;
    try {
        if (kind == "AD_None" || active == 0)
            board = new CAdcBoard(CAdc::BOARD_NONE);
        else if (kind == "AD_PC430_P2_1")
            board = new CAdcPc430(CAdc::BOARD_PC430);
        else if (kind == "AD_XR470")
            board = new CAdcXr470(CAdc::BOARD_XR470);
        else {
            plat::messageBoxId(IDS_UNKNOWN_BOARD, plat::mb::Ok);
            board = new CAdcBoard(CAdc::BOARD_NONE);
        }
    } catch (const plat::ErrorId& e) {
        // The board that failed was never stored; the placeholder stays.
        TraceEvent("AdcBoardFailed");
        ShowDeviceError(e.id());
        board = nullptr;
    }
    if (board) {
        delete m_pAdcBoard;
        m_pAdcBoard = board;
    }
    m_pAdcBoard->SetCalibrationB(VibRange() * 0.001);
    CFunGen::SetLiveSettings(m_pAdcBoard);
    CVideoImage::SetApplicationBoards(m_pDacBoard, m_pAdcBoard);
    return true;
}

double CTavApp::LockInFullScale(int range) { return std::sqrt(2.0) * range * 0.001 * 10.0; }

void CTavApp::UpdateLockInFullScale() {
    if (m_pLockIn) m_pLockIn->m_dCalibration = LockInFullScale(VibRange());
}

bool CTavApp::CreateLockIn() {
    TraceEvent("CreateLockIn");
    auto lockIn = std::make_unique<CLockInAmplifier>();
    try {
        lockIn->Init(m_pAdcBoard);
    } catch (const plat::ErrorId& e) {
        TraceEvent("LockInFailed");
        plat::messageBoxId(e.id() == IDS_LOCKIN_MISSING ? IDS_LOCKIN_MISSING : IDS_LOCKIN_INIT_FAILED,
                           plat::mb::Ok);
        return false;
    }
    m_pLockIn = lockIn.release();
    UpdateLockInFullScale();
    return true;
}

bool CTavApp::CreateDacBoard() {
    TraceEvent("CreateDacBoard");
    try {
        m_pDacBoard = new CDacBoard;
    } catch (const plat::ErrorId& e) {
        TraceEvent("DacBoardFailed");
        m_pDacBoard = nullptr;
        ShowDeviceError(e.id());
        return false;
    }
    CVideoImage::SetApplicationBoards(m_pDacBoard, m_pAdcBoard);
    return true;
}

bool CTavApp::InitVideo() {
    TraceEvent("InitVideo");
    CVideoImage::SetApplicationBoards(m_pDacBoard, m_pAdcBoard);
    try {
        m_LiveVideo.InitVideo();
    } catch (const plat::ErrorId& e) {
        TraceEvent("VideoFailed");
        ShowDeviceError(e.id());
        return false;
    }
    return true;
}

bool CTavApp::CreateGenerator() {
    delete m_pFunGen;
    m_pFunGen = nullptr;
    try {
        if (GetRegInt("Peripheral Hardware", "Generator_Active", 0, false) != 0) {
            m_pFunGen = new CHPFunGen;
            m_pFunGen->Connect();
        } else {
            m_pFunGen = new CFunGen;
        }
    } catch (...) {
        delete m_pFunGen;
        m_pFunGen = new CFunGen;
        m_pFunGen->m_bAvailable = 0;
        return false;
    }
    return true;
}

void CTavApp::GeneratorOff() {
    if (!m_pFunGen) return;
    try {
        m_pFunGen->SwitchOff();
    } catch (...) {
    }
}

CAdc* CTavApp::GetLiveAdc() { return m_pAdcBoard; }

void CTavApp::LoadLastSettings() {
    TraceEvent("LoadLastSettings");
    if (!m_pAcqDoc) return;
    u32 flag = m_bAutoRemeasure ? 1 : 0;
    try {
        if (m_pAcqDoc->ReadSettingsFile(&flag)) m_bAutoRemeasure = flag != 0;
    } catch (const plat::ErrorId& e) {
        if (e.id() == 5027 || e.id() == 5029)
            plat::messageBoxId(IDS_LAST_SET_FAILED, plat::mb::Ok);
    }
}

void CTavApp::SaveLastSettings() {
    if (!m_pVibController || !m_pAdcBoard || !m_pLockIn || !m_pAcqDoc) return;
    TraceEvent("SaveLastSettings");
    m_pAcqDoc->WriteSettingsFile(m_bAutoRemeasure ? 1 : 0);
}

plat::DocTemplate* CTavApp::FindDocTemplate(const std::string& name) {
    for (const auto& t : docTemplates())
        if (t->docString(plat::DocTemplate::DocName) == name) return t.get();
    plat::messageBoxId(IDS_FAILED_TO_CREATE_DOC, plat::mb::Ok);
    return nullptr;
}
