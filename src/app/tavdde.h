#pragma once
// The DDE link with the geometry-measurement partner program. As a server it
// offers "TAV_SERVICE"/"TAV_TOPIC" with the info record and grey snapshots of
// the live video and takes the partner's announcements; as a client of
// "GEM_SERVICE"/"GEM_TOPIC" it starts the partner's work and fetches its info
// record, image and 3-D geometry data.
#include <optional>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/dde/dde.h"
#include "platform/ui/dialog.h"
#include "platform/ui/progress.h"

class CVideoImage;
namespace plat { class Window; }

// Notifications posted to the main window.
constexpr u32 UM_DDE_GEOMETRY_READY = 0x140c;
constexpr u32 UM_DDE_IMAGE_READY = 0x140d;
constexpr u32 UM_DDE_CALIBRATION_READY = 0x140e;
constexpr u32 UM_DDE_CAMERA_READY = 0x140f;
constexpr u32 UM_DDE_SET_CAMERA = 0x1410;
constexpr u32 UM_DDE_ERROR = 0x1411;

// Partner menu commands.
constexpr u32 ID_GEMORA_CALIBRATE_SYSTEM = 0x8109;
constexpr u32 ID_GEMORA_GEOMETRY_DATA = 0x810a;
constexpr u32 ID_GEMORA_CALIBRATE_CAMERA = 0x810b;
constexpr u32 ID_GEMORA_IMAGE_DATA = 0x810c;

// What the link needs of the camera bar: limits, current values and the
// setters that send to the camera.
class CDdeCamera {
public:
    virtual ~CDdeCamera() = default;
    struct Values {
        double zoom = 0, focus = 0, shutter = 0, iris = 0, gain = 0, exposure = 0;
        bool autofocus = false, autoExposure = false;
    };
    virtual Values GetValues() const = 0;
    virtual int GetZoomMax() const { return 1024; }
    virtual int GetFocusMax() const { return 1792; }
    virtual bool GetAutoExposure() const = 0;
    virtual void SetAutofocus(bool on, bool update, bool force) = 0;
    virtual void SetAutoExposure(bool on, bool update, bool force) = 0;
    virtual void SetExposure(int offset, bool update, bool force) = 0;
    virtual void SetGain(int dB, bool update, bool force) = 0;
    virtual void SetIris(double fNumber, bool update, bool force) = 0;
    // The values the bar keeps for the other exposure mode, replaced without
    // sending.
    virtual void StoreExposure(int offset) = 0;
    virtual void StoreGainIris(int dB, double fNumber) = 0;
};

class CDdeProgressDlg : public plat::Dialog {
public:
    static constexpr int IDD = 194;
    static constexpr int IDC_PROGRESS = 2013, IDC_TEXT = 2014;
    CDdeProgressDlg();
    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;

    int m_nSteps = 0;   // 0 means 16
    plat::ProgressCtrl m_Progress;
    std::string m_strText;
};

class CTavDdeLink {
public:
    static constexpr u16 kLinkId = 100;
    static constexpr size_t kInfoSize = 1258;
    static constexpr size_t kHeaderSize = 512;

    CTavDdeLink();
    ~CTavDdeLink();

    // The main window the notifications go to, the camera bar and the live
    // video the records are made from (each may be absent).
    void SetMainWindow(plat::Window* window) { m_pMainWnd = window; }
    void SetCamera(CDdeCamera* camera) { m_pCamera = camera; }
    void SetLiveVideo(CVideoImage* video) { m_pVideo = video; }
    // The main frame's handlers of the six notifications call this; false
    // for another message.
    bool OnNotification(u32 message);

    void Init();
    void StartGeometryMeasurement();
    void StartImageAcquisition();
    void StartSystemCalibration();
    void StartCameraCalibration();
    void UpdateCamera();
    void ReceiveGeometryData();
    void ReceiveImageData();
    void ReceiveCameraSettings();
    void ReportPartnerError();

    // Records (also used by tests).
    std::vector<u8> MakeInfoRecord();
    std::vector<u8> MakeSnapRecord();
    // A partner record is used only when it is exactly 1258 bytes; for the
    // steps and the error text also only with the link id and a status.
    static bool IsInfoRecord(const std::vector<u8>& r);
    static bool QualifiesWithStatus(const std::vector<u8>& r);
    // The status text of a record: at most 256 bytes, whether or not the
    // partner terminated it.
    static std::string StatusText(const std::vector<u8>& r);
    // The error-code name an operation knows ("" for the others).
    enum class Op { Init, Execute, Receive, Callback };
    static std::string ErrorName(Op op, u32 code);

    // State (read by tests and the main frame).
    int m_bInitialized = 0;
    int m_bWaiting = 0;
    int m_bAborted = 0;
    int m_nStepCount = 0;
    // The progress dialog's number of steps (0 means 16) and text; the dialog
    // itself exists only while it runs.
    int m_nSteps = 0;
    std::string m_strProgressText;
    CDdeProgressDlg* m_pProgressDlg = nullptr;
    plat::dde::Conv m_Conv = 0;
    std::vector<u8> m_Info;

    plat::dde::Answer DdeCallback(const plat::dde::Transaction& t);

private:
    void Execute(const char* command);
    std::vector<u8> Request(const char* item, u32 timeoutMs);   // throws the error code
    bool ReadPartnerInfo(bool geometry);   // false: the run ends, reported
    void SetProgressText(int stringId);
    void SetProgressStep(int stringId);
    void runProgress(int textId, const char* startCommand, const char* stopCommand, bool geometry);
    void ensureConversation();
    void endWaiting(int result);
    void showProgress();
    void showError(int id, Op op, u32 code);
    void setStatus(u16 code, const std::string& text);

    plat::dde::Instance m_Dde;
    plat::Window* m_pMainWnd = nullptr;
    CDdeCamera* m_pCamera = nullptr;
    CVideoImage* m_pVideo = nullptr;
};

// The application's link: InitApplicationDdeLink is the start-up step (after
// the devices), ShutdownApplicationDdeLink the end (before the application
// object goes); the main frame reaches the link with TheDdeLink().
CTavDdeLink& TheDdeLink();
void InitApplicationDdeLink(plat::Window* mainWnd, CVideoImage* liveVideo);
void ShutdownApplicationDdeLink();
