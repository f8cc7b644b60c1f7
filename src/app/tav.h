#pragma once
// CTavApp: the program's application object. It owns the live measuring
// devices (vibrometer controller, acquisition board, D/A board, lock-in
// amplifier, function generator) and the live video with the scanner
// geometry, runs the start-up, registers the document templates, creates the
// main frame, and carries the state of the measurement engine (modes,
// measure state, running flags, scan cursor) that the commands and the main
// frame's timers drive. Every other part of the program reaches it through
// TavApp() and reads its device pointers, mode flags and measure state
// directly.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/ieee.h"
#include "acquisition/video.h"
#include "app/appservices.h"
#include "common/kestapp.h"
#include "platform/base/geometry.h"
#include "platform/dde/shell.h"
#include "platform/system/instancelock.h"

class CAdcBoard;
class CDacBoard;
class CFunGen;
class CLockInAmplifier;
class CMainFrame;
class CTavDoc;
class CVibController;

namespace plat {
class ControlBar;
class DocTemplate;
class Document;
} // namespace plat

// The command line as start-up reads it.
struct CTavCommandLine {
    bool showSplash = true;     // off for "-Embedding", "-Automation", "/Embedding", "/Automation"
    std::string fileToOpen;     // empty: no file named (a new, empty start)
    static CTavCommandLine Parse(const std::vector<std::string>& args);
};

class CTavApp : public CKestApp, public CAppServices {
public:
    CTavApp();
    ~CTavApp() override;

    bool initInstance() override;
    int exitInstance() override;
    bool onIdle(long count) override;

    // Arguments after the program name; start-up parses them.
    void SetCommandLine(std::vector<std::string> args) { m_args = std::move(args); }

    // --- start-up (tav.cpp) -----------------------------------------------------
    // False only when the user chose not to start without the controller.
    bool CreateVibController();
    bool CreateAdcBoard();
    bool CreateLockIn();
    bool CreateDacBoard();
    bool InitVideo();
    bool CreateGenerator();
    void GeneratorOff();
    void LoadLastSettings();
    void SaveLastSettings();
    plat::DocTemplate* FindDocTemplate(const std::string& name);
    // sqrt(2) x range (mm/s/V) x 0.001 x 10 into the lock-in's calibration.
    void UpdateLockInFullScale();
    static double LockInFullScale(int vibRangeMmPerSV);
    // The vibrometer range in mm/s/V (the default range without a controller).
    int VibRange() const;

    // --- commands of this object (tav_commands.cpp) -------------------------------
    void OnAcquisitionSettings();
    // Brings a half-applied settings record back to one whose buffers fit.
    void FinishHalfAppliedSettings();
    void OnSetupColorPalette();
    void OnViewNewAnalyzer();
    void OnViewLockInStatus();
    void OnFileOpen() { onFileOpen(); }
    void OnGeneratorOn();
    void OnSetupPreferences();
    void OnViewGridStatus();
    bool OnDDECommand(const std::string& command);
    // Serves the shell's open commands, so that a file opened from the desktop
    // while the program runs opens here.
    void EnableShellOpen();
    void SaveBarStates() override;
    void RestoreBarStates() override;
    void SetLastMeasurementFile(const std::string& path) override { m_strLastFile = path; }

    // --- what the documents reach of the application ----------------------------
    CVibController* GetLiveVibController() override { return m_pVibController; }
    CAdc* GetLiveAdc() override;
    CFunGen* GetLiveFunGen() override { return m_pFunGen; }
    CVideoImage* GetLiveVideo() override { return &m_LiveVideo; }
    CLockInAmplifier* GetLiveLockIn() override { return m_pLockIn; }
    bool IsLockInMode() const override { return m_bLockInMode; }

    // --- modes and measure states (tav_modes.cpp) ---------------------------------
    void OnViewAcquisition();
    void OnViewLockInAcquisition();
    void OnViewPresentation();
    void OnSetupScanningArea();
    void OnSetupAlignCoordinates();
    void SetMeasureState(int state);
    void AddAlignPoint(const float point[2]);
    bool IsAlignPending() const;
    void BlockIdle(bool block);
    void SuppressIdle(bool up);

    // --- beam, focus and status (tav_beam.cpp) -------------------------------------
    void StepBeam(int direction, int n);
    void MoveBeamToImagePoint(float x, float y);
    void UpdateBeamDisplay();
    void FocusCommand(int code);
    void SetGridSize(short nx, short ny);
    void PollVibrometerStatus();

    // --- the measurement engine (tav_scan*.cpp) --------------------------------------
    // The main frame hands its measurement timers to these: 0x80 single
    // point, 0x81 area scan, 0x82 lock-in area scan.
    void SinglePointTick();
    void AreaScanTick();
    void LockInScanTick();
    void OnSingleShot();
    void OnStartMeasurement();
    // Single Shot (false) or continuous measurement (true) at the current point.
    void StartSinglePoint(bool continuous);
    void OnStopMeasurement();
    void OnStartAreaScan();
    void OnContinueMeasurement();
    void OnRemeasureInvalidPoints();
    // Arms the board for the next data set; false when it failed (reported,
    // and the measurement stopped).
    bool PrepareCurrentPoint(bool pollVibrometer);
    void RegisterTimeView(bool add) { m_nTimeViews += add ? 1 : -1; }
    void RegisterSpectrumView(bool add) { m_nSpectrumViews += add ? 1 : -1; }
    // The serpentine point order along the scanner's main direction.
    bool NextScanPoint();
    bool MoveToNextScanPoint();
    bool MoveToFirstScanPoint();
    bool FindFirstScanPoint();
    void RepeatScanPoint();
    void PollAreaScan();
    void PollFastScan();
    // Arms the board for the current point once the beam has settled there:
    // at once when the settling ends within the slice that began at
    // `sliceStart` (waiting out the rest), otherwise at a later tick
    // (m_bArmPending), so that a far jump never holds the message loop.
    // False when arming failed (reported, and the scan stopped).
    bool ArmSettledPoint(u32 sliceStart);

    // What start-up, the modes and the hooks did, in order (the debug trace).
    const std::vector<std::string>& Trace() const { return m_trace; }
    void TraceEvent(const std::string& text);

    // --- devices and state (read directly by the rest of the program) -------------
    CVibController* m_pVibController = nullptr;
    CAdcBoard* m_pAdcBoard = nullptr;
    CDacBoard* m_pDacBoard = nullptr;
    CLockInAmplifier* m_pLockIn = nullptr;
    CFunGen* m_pFunGen = nullptr;
    CLiveVideo m_LiveVideo;
    CIeeeDevice m_Instrument;   // not used by any operation
    std::unique_ptr<plat::ControlBar> m_pLockInBar;
    bool m_bAcquisitionMode = false;
    bool m_bRunning = false;
    bool m_bLockInMode = false;
    bool m_bContinuous = false;
    bool m_bIdleBlocked = false;
    int m_nSuppressIdle = 0;
    int m_nTimerPeriod = 2;
    int m_nAcqSheetPage = 0;
    int m_nPrefSheetPage = 0;
    CMainFrame* m_pMainFrame = nullptr;
    CTavDoc* m_pAcqDoc = nullptr;
    int MeasureState = 0;
    int m_nSavedShowCmd = 0;
    int m_nTimeViews = 0;
    int m_nSpectrumViews = 0;
    plat::Point m_ptScanCursor;
    bool m_bMainDirX = false;
    int m_nPointIndex = 0;
    bool m_bAutoRemeasure = true;
    int m_nRepeatCount = 0;
    int m_nSettleTime = 0;
    i64 m_nMoveStamp = 0;
    // The beam is settling on the current point; the board is armed for it
    // (in a lock-in scan: the vibrometer read for it) at a tick after the
    // settling.
    bool m_bArmPending = false;
    i64 m_nLiveRefreshStamp = 0;   // the lock-in tick's last live-video refresh
    i64 m_nLockInSettle = 0;     // microseconds; long time constants pass 2^31
    int m_nVibLevel = 0;
    bool m_bOverRange = false;
    int m_nBoardStatus = 0;
    bool m_bRemeasureMode = false;
    bool m_bScanFinished = false;
    bool m_bScanStopped = false;
    std::string m_strLastFile;
    bool m_bReopenLastFile = false;
    bool m_bReopenBands = false;
    // The scan engine's own copy of the vibrometer's level and over-range as
    // read when the present point was armed (the status timer rewrites
    // m_nVibLevel and m_bOverRange between ticks).
    int m_nArmedLevel = 0;
    bool m_bArmedOverRange = false;
    // A point whose record says "measured" while its data are not stored yet
    // (-1: none); a stop puts it back to "selected".
    int m_nPendingPoint = -1;

    CColorPalettes& Palettes() { return m_Palettes; }

protected:
    void RegisterCommands();
    void RegisterScanCommands();
    // Registers the document templates in their order (doctemplates.cpp);
    // tests replace it.
    virtual void RegisterDocTemplates();
    // The geometry partner's link; nothing yet.
    virtual void InitDdeLink();
    // The shell command of the command line: opens the named file.
    virtual bool ProcessShellCommand(const CTavCommandLine& cmd);
    // The hooks the lower layers leave to the application.
    void InstallHooks();
    void RemoveHooks();
    void ShowDeviceError(int id);

private:
    // --- scan engine internals (tav_scan*.cpp) -------------------------------------
    // The point one pass of a tick works on, as it was when the pass began.
    struct ScanMemo {
        int index = 0;
        plat::Point cursor;
        int repeat = 0;
        int level = 0;          // the vibrometer at arming
        bool overRange = false;
    };
    ScanMemo RememberPoint() const;
    // A pass of the slice that began at `sliceStart`; false: the scan ended or stopped.
    bool AreaDataReady(const ScanMemo& point, u32 sliceStart);
    bool AreaNotReady(const ScanMemo& point, u32 sliceStart);
    // Milliseconds to the next area-scan tick.
    int NextTickMs() const;
    bool FastDataReady(const ScanMemo& point);
    // What a pass of a lock-in tick leaves: the next pass while the slice
    // lasts, nothing to do before a later tick (the point settles past the
    // slice, or the start gate is closed), or the scan ended or stopped.
    enum class LockInStep { Again, Later, Ended };
    // A pass of the slice that ends at counter `sliceEnd`.
    LockInStep LockInPass(i64 sliceEnd);
    // The vibrometer's level and over-range for the point the beam moved to,
    // read once the beam has settled there; false while it settles past the
    // slice (m_bArmPending).
    bool ArmLockInPoint(i64 sliceEnd);
    void StartScanTicks(bool newScan);
    void StopMeasurement(bool reportFileError);
    void RefreshLiveVideo();
    void FinishScan(bool finalRead, bool afterTimeout);
    void FinishLockInScan();
    void KeepFileCurrent(const ScanMemo& point);
    void ReportAndStop(int id);
    // Runs one tick's work; an error it throws stops the measurement.
    void RunGuarded(const std::function<void()>& work);
    void DrawPointMarker(const ScanMemo& point);
    void SendCurves(u32 message);
    void SetRecord(int index, u16 status, u16 count, u16 level);
    // The record's level field: the level in the high byte, kept within
    // 0..255 so that a large reading never becomes "level 0".
    static u16 LevelField(int level);

    // A later start's side: hands `path` to the copy that runs; false when
    // there is no file or no copy takes it.
    bool HandFileToRunningCopy(const std::string& path);

    std::vector<std::string> m_args;
    std::vector<std::string> m_trace;
    plat::InstanceLock m_InstanceLock;
    // The shell's open commands from later starts (EnableShellOpen).
    plat::dde::ShellServer m_ShellOpen;
    bool m_bDriversInstalled = false;
    bool m_bHooksInstalled = false;
    CAppServices* m_pPrevServices = nullptr;
};

// The running application object.
CTavApp* TavApp();
