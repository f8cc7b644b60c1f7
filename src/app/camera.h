#pragma once
// CCameraBar: the floating tool window "Camera Control" with which the user
// sets the video camera's zoom, focus and exposure. It drives the camera with
// VISCA command packets (camera address 1) over a serial port, remembers every
// setting in the per-user profile and tells the geometry partner program about
// every change the user makes. Without software control of the camera, or
// without a port, it stays inactive: its setters then send nothing.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "acquisition/rs232.h"
#include "platform/ui/bar.h"

class CDdeCamera;
class CTavDdeLink;

class CCameraBar : public plat::DialogBar {
public:
    static constexpr int IDD = 201;
    static constexpr int IDC_ZOOM = 2029, IDC_FOCUS = 2032, IDC_AUTOFOCUS = 2031, IDC_AUTOMATIC = 2033;
    static constexpr int IDC_IRIS = 2037, IDC_GAIN = 2038, IDC_OFFSET = 2039;
    static constexpr int IDS_UNKNOWN_PORT = 6041;
    static constexpr int IDS_PORT_FAILED_RETRY = 6036;
    static constexpr int IDS_PORT_FAILED_DISABLED = 6042;

    // Limits.
    static constexpr int kZoomMax = 1024, kZoomMin = 0;
    static constexpr int kFocusMax = 1792, kFocusMin = 0;
    static constexpr int kZoomPage = kZoomMax / 256, kFocusPage = kFocusMax / 256;   // the sliders' page steps
    static constexpr float kShutterLongest = 1.0f / 60.0f, kShutterShortest = 1.0f / 10000.0f;
    static constexpr float kIrisLargest = 22.0f, kIrisSmallest = 1.4f;
    static constexpr int kGainMax = 18, kGainMin = -3;
    static constexpr int kExposureMax = 7, kExposureMin = -7;
    static constexpr int kIrisCount = 17, kShutterCount = 27;
    static const std::array<float, kIrisCount> kIrisTable;
    static const std::array<float, kShutterCount> kShutterTable;

    // Reads the machine-wide camera settings and opens the port (asking to
    // retry once when that fails).
    CCameraBar();
    ~CCameraBar() override;

    // The bar window in `frame` (dialog 201), then InitControls.
    bool Create(plat::FrameWindow& frame);
    void InitControls();
    void Init();

    bool SetAutofocus(bool on, bool update, bool force);
    bool SetAutoExposure(bool on, bool update, bool force);
    void SetZoom(int position, bool update, bool force);
    void SetFocus(int position, bool update, bool force);
    void SetGain(int dB, bool update, bool force);
    void SetExposure(int offset, bool update, bool force);
    void SetIris(float fNumber, bool update, bool force);
    void SetShutter(float seconds, bool update, bool force);

    static int IrisToIndex(float fNumber);
    static int ShutterToIndex(float seconds);
    static float IndexToIris(int index);
    static float IndexToShutter(int index);
    // The 9-byte direct packet of `category` (0x47 zoom, 0x48 focus, 0x4A
    // shutter, 0x4B iris, 0x4C gain, 0x4E exposure offset) with a 12-bit value.
    static std::vector<u8> DirectPacket(u8 category, unsigned value);

    // The user's actions.
    void OnAutoExposure();
    void OnAutofocus();
    void OnSelchangeGain();
    void OnSelchangeIris();
    void OnSelchangeExposure();
    void OnZoomScroll();
    void OnFocusScroll();
    // Sends "ACQ_UPDATECAM" to the geometry partner (through the DDE link).
    void NotifyPartner();
    // Set by the DDE link; nothing is sent without it.
    std::function<void()> onNotifyPartner;
    // Hands the bar to the link (its values for the info record, its setters
    // for the partner's settings) and sends the user's changes through it.
    void ConnectPartner(CTavDdeLink& link);
    // The bar as the DDE link sees it.
    CDdeCamera& PartnerCamera();

    // Fields read by others (the main frame, the DDE link).
    bool IsPortOpen() const { return m_bPortOpen != 0; }
    int m_bAutofocus = 1;
    int m_bPortOpen = 0;
    int m_bAutoExposure = 1;
    int m_nPort = 0;
    int m_nFocus = 0;
    int m_nGain = 0;
    int m_nZoom = 0;
    float m_fShutter = kShutterLongest;
    float m_fIris = kIrisLargest;
    int m_nExposure = 0;
    int m_nFailures = 0;

protected:
    bool onInitDialog() override;

private:
    bool send(const std::vector<u8>& packet);
    bool setDirect(u8 category, unsigned value);
    void selectCombo(int id, int index);
    void setSlider(int id, int pos);
    void readProfile();

    std::unique_ptr<CDdeCamera> m_pPartnerCamera;
    CRs232 m_Port;
    bool m_bWriting = false;   // the bar moves its own controls
};
