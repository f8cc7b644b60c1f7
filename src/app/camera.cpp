/*
 * Drives a video camera from a dialog bar by writing command packets to a serial port. Init opens
 * the port and loads the stored settings; InitControls, once the window exists, sends them to the
 * camera with force set. User actions and the partner link then use the same setters, which skip
 * an unchanged value unless forced, clamp, send, and only after a successful write update field,
 * control and profile. The mode setters pause between packets and block the caller meanwhile.
 * m_bPortOpen gates the setters, and m_bWriting keeps the bar's own slider moves from being sent
 * again.
 */
#include "app/camera.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include "app/tavdde.h"
#include "common/kestapp.h"
#include "common/utils.h"
#include "platform/base/error.h"
#include "platform/ui/control.h"
#include "platform/ui/modal.h"

namespace {

constexpr const char* kSection = "Camera";
constexpr int kReadTimeoutMs = 500;

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Packets without values.
const std::vector<u8> kFocusModeInquiry = {0x81, 0x09, 0x04, 0x38, 0xFF};
const std::vector<u8> kFocusToggle = {0x81, 0x01, 0x04, 0x38, 0x10, 0xFF};
const std::vector<u8> kCompensationOn = {0x81, 0x01, 0x04, 0x3E, 0x02, 0xFF};
const std::vector<u8> kCompensationOff = {0x81, 0x01, 0x04, 0x3E, 0x03, 0xFF};
const std::vector<u8> kFullAuto = {0x81, 0x01, 0x04, 0x39, 0x00, 0xFF};
const std::vector<u8> kManualExposure = {0x81, 0x01, 0x04, 0x39, 0x03, 0xFF};
// Bytes of the inquiry's answer that mean autofocus is on; SetAutofocus takes any other four bytes
// as manual focus.
const u8 kAutofocusReply[4] = {0x90, 0x50, 0x02, 0xFF};

constexpr u8 kZoom = 0x47, kFocus = 0x48, kShutter = 0x4A, kIris = 0x4B, kGain = 0x4C, kOffset = 0x4E;

void waitMs(int ms) { WaitMicroseconds(ms * 1000); }

// Falling tables: from the second-to-last index down, the first entry not
// smaller than the value; then the nearer of it and the next by the midpoint.
template <std::size_t N>
int tableIndex(const std::array<float, N>& table, float value) {
    // Starting at the second-to-last index keeps i + 1 inside the table. For f-number 5.0 the loop
    // stops at 5.6 (index 8); the midpoint with 4.8 is 5.2, and 5.0 lies below it, so index 9
    // results.
    int i = int(N) - 2;
    while (i >= 0 && table[std::size_t(i)] < value) --i;
    if (i < 0) return 0;
    const float mid = (table[std::size_t(i)] + table[std::size_t(i) + 1]) / 2.0f;
    return value >= mid ? i : i + 1;
}

// A stored index outside its table falls back to the table's first entry.
int storedIndex(const char* key, int count) {
    const int v = CKestApp::GetRegInt(kSection, key, 0, true);
    return v >= 0 && v < count ? v : 0;
}

} // namespace

// The order is a contract: an entry's index is what SetIris sends to the camera, what the profile
// stores and the row selected in the combo box, and tableIndex needs the values falling. Moving or
// inserting an entry changes the meaning of stored settings.
const std::array<float, CCameraBar::kIrisCount> CCameraBar::kIrisTable = {
    22.0f, 19.0f, 16.0f, 14.0f, 11.0f, 9.6f, 8.0f, 6.8f, 5.6f, 4.8f, 4.0f, 3.4f, 2.8f, 2.4f, 2.0f, 1.7f, 1.4f};

const std::array<float, CCameraBar::kShutterCount> CCameraBar::kShutterTable = {
    1.0f / 60, 1.0f / 75, 1.0f / 90, 1.0f / 100, 1.0f / 125, 1.0f / 150, 1.0f / 180, 1.0f / 215, 1.0f / 250,
    1.0f / 300, 1.0f / 350, 1.0f / 425, 1.0f / 500, 1.0f / 600, 1.0f / 725, 1.0f / 850, 1.0f / 1000, 1.0f / 1250,
    1.0f / 1500, 1.0f / 1750, 1.0f / 2000, 1.0f / 2500, 1.0f / 3000, 1.0f / 3500, 1.0f / 4000, 1.0f / 6000,
    1.0f / 10000};

CCameraBar::CCameraBar() : plat::DialogBar(IDD) {
    Init();
    onClicked(IDC_AUTOMATIC, [this] { OnAutoExposure(); });
    onClicked(IDC_AUTOFOCUS, [this] { OnAutofocus(); });
    onSelChange(IDC_GAIN, [this] { OnSelchangeGain(); });
    onSelChange(IDC_IRIS, [this] { OnSelchangeIris(); });
    onSelChange(IDC_OFFSET, [this] { OnSelchangeExposure(); });
    onNotify(IDC_ZOOM, plat::notify::Scroll, [this](plat::Control&) {
        OnZoomScroll();
        return plat::LResult(0);
    });
    onNotify(IDC_FOCUS, plat::notify::Scroll, [this](plat::Control&) {
        OnFocusScroll();
        return plat::LResult(0);
    });
}

// Defined here, where CDdeCamera is a complete type: the header only declares it, and the
// unique_ptr member needs the full type to delete its object.
CCameraBar::~CCameraBar() = default;

// Each pass of the loop is one attempt, and a retry reads Type and Port afresh. m_nFailures
// decides how a failure ends: the first offers a retry, the second shows a last message and gives
// up, and a success resets the count. With the port already open a further call returns at once.
void CCameraBar::Init() {
    for (;;) {
        if (m_bPortOpen) return;
        if (lower(CKestApp::GetRegString(kSection, "Type", "Hardware", false)) != "software") return;
        try {
            // Lower case on both sides makes the comparison below independent of how the name was
            // typed: "Com3" becomes "\\.\com3" and yields port 3.
            const std::string name = lower("\\\\.\\" + CKestApp::GetRegString(kSection, "Port", "COM1", false));
            int port = -1;
            // Port 0 stands for no port: nothing is opened and m_bPortOpen stays 0, yet the
            // profile is still read so that the fields hold the stored settings.
            if (name == "\\\\.\\none") port = 0;
            for (int n = 1; n <= 4; ++n)
                if (name == "\\\\.\\com" + std::to_string(n)) port = n;
            if (port < 0) plat::throwId(IDS_UNKNOWN_PORT);
            m_nPort = port;
            if (port != 0) {
                m_Port.Open("\\\\.\\COM" + std::to_string(port), kReadTimeoutMs);
                m_bPortOpen = 1;
            }
            readProfile();
            m_nFailures = 0;
            return;
        } catch (const plat::ErrorId& e) {
            m_bPortOpen = 0;
            ++m_nFailures;
            if (!e.isSilent()) plat::messageBoxId(e.id(), plat::mb::Ok | plat::mb::IconExclamation);
            if (m_nFailures == 1) {
                if (plat::messageBoxId(IDS_PORT_FAILED_RETRY, plat::mb::RetryCancel) !=
                    plat::id::Retry)
                    return;
            } else {
                plat::messageBoxId(IDS_PORT_FAILED_DISABLED, plat::mb::Ok | plat::mb::IconExclamation);
                return;
            }
        }
    }
}

// Iris and shutter are stored as table indices, the other settings as plain numbers. Those numbers
// are not range-checked here; the setters clamp them when they are sent. Automatic exposure is
// kept under the key "AutoGain", the compensation offset under "Exposure".
void CCameraBar::readProfile() {
    m_nExposure = CKestApp::GetRegInt(kSection, "Exposure", 0, true);
    m_nFocus = CKestApp::GetRegInt(kSection, "Focus", 0, true);
    m_nGain = CKestApp::GetRegInt(kSection, "Gain", 0, true);
    m_nZoom = CKestApp::GetRegInt(kSection, "Zoom", 0, true);
    m_fIris = IndexToIris(storedIndex("Iris", kIrisCount));
    m_fShutter = IndexToShutter(storedIndex("Shutter", kShutterCount));
    m_bAutofocus = CKestApp::GetRegInt(kSection, "Autofocus", 0, true);
    m_bAutoExposure = CKestApp::GetRegInt(kSection, "AutoGain", 1, true);
}

bool CCameraBar::Create(plat::FrameWindow& frame) {
    if (!create(frame, plat::DockSide::Right, IDD)) return false;
    InitControls();
    return true;
}

bool CCameraBar::onInitDialog() { return plat::DialogBar::onInitDialog(); }

// The values passed to the setters are the fields themselves, so without force they would count as
// unchanged and not be sent. The combo boxes are set directly and therefore show the stored
// settings even with a closed port, when the setters return without effect.
void CCameraBar::InitControls() {
    setText("Camera Control");
    if (auto* zoom = itemAs<plat::Slider>(IDC_ZOOM)) {
        plat::Dialog::Silence quiet(*this);
        zoom->setRange(kZoomMin, kZoomMax);
        zoom->setPageSize(kZoomPage);
    }
    if (auto* focus = itemAs<plat::Slider>(IDC_FOCUS)) {
        plat::Dialog::Silence quiet(*this);
        focus->setRange(kFocusMin, kFocusMax);
        focus->setPageSize(kFocusPage);
    }
    SetZoom(m_nZoom, true, true);
    selectCombo(IDC_GAIN, m_nGain / 3 + 1);
    selectCombo(IDC_IRIS, IrisToIndex(m_fIris));
    selectCombo(IDC_OFFSET, m_nExposure + 7);
    SetAutofocus(m_bAutofocus != 0, true, true);
    SetAutoExposure(m_bAutoExposure != 0, true, true);
}

// --- packets ------------------------------------------------------------------

std::vector<u8> CCameraBar::DirectPacket(u8 category, unsigned value) {
    // The value goes out one nibble per byte, high nibble first: 1023 is 0x3FF and becomes 00 03
    // 0F 0F before the terminator 0xFF. Bits above the twelfth are dropped.
    return {0x81, 0x01, 0x04, category, 0x00, u8((value >> 8) & 0xF), u8((value >> 4) & 0xF), u8(value & 0xF), 0xFF};
}

bool CCameraBar::send(const std::vector<u8>& packet) { return m_Port.Write(packet.data(), int(packet.size())) != 0; }

bool CCameraBar::setDirect(u8 category, unsigned value) { return send(DirectPacket(category, value)); }

void CCameraBar::selectCombo(int id, int index) {
    if (auto* box = itemAs<plat::ComboBox>(id)) {
        plat::Dialog::Silence quiet(*this);
        box->setCurSel(index);
    }
}

void CCameraBar::setSlider(int id, int pos) {
    if (auto* s = itemAs<plat::Slider>(id)) {
        // The slider's own notification must not send the value once more.
        m_bWriting = true;
        plat::Dialog::Silence quiet(*this);
        s->setPos(pos);
        m_bWriting = false;
    }
}

// --- direct setters --------------------------------------------------------------

void CCameraBar::SetZoom(int position, bool update, bool force) {
    if (!m_bPortOpen || (position == m_nZoom && !force)) return;
    const int v = std::clamp(position, kZoomMin, kZoomMax - 1);
    // A failed write leaves field, slider and profile as they were; the other direct setters keep
    // the same order of steps.
    if (!setDirect(kZoom, unsigned(v))) return;
    m_nZoom = v;
    if (update) setSlider(IDC_ZOOM, v);
    CKestApp::SetRegInt(kSection, "Zoom", v, true);
}

void CCameraBar::SetFocus(int position, bool update, bool force) {
    if (!m_bPortOpen || (position == m_nFocus && !force)) return;
    const int v = std::clamp(position, kFocusMin, kFocusMax - 1);
    if (!setDirect(kFocus, unsigned(v))) return;
    m_nFocus = v;
    if (update) setSlider(IDC_FOCUS, v);
    CKestApp::SetRegInt(kSection, "Focus", v, true);
}

void CCameraBar::SetGain(int dB, bool update, bool force) {
    if (!m_bPortOpen || (dB == m_nGain && !force)) return;
    const int v = std::clamp(dB, kGainMin, kGainMax);
    // Truncating towards zero: -2 dB goes out as 0 dB.
    if (!setDirect(kGain, unsigned(v / 3 + 1))) return;
    m_nGain = v;
    if (update) selectCombo(IDC_GAIN, v / 3 + 1);
    CKestApp::SetRegInt(kSection, "Gain", v, true);
}

void CCameraBar::SetExposure(int offset, bool update, bool force) {
    if (!m_bPortOpen || (offset == m_nExposure && !force)) return;
    const int v = std::clamp(offset, kExposureMin, kExposureMax);
    if (!setDirect(kOffset, unsigned(-v) & 0xFFFu)) return;
    m_nExposure = v;
    if (update) selectCombo(IDC_OFFSET, v + 7);
    CKestApp::SetRegInt(kSection, "Exposure", v, true);
}

void CCameraBar::SetIris(float fNumber, bool update, bool force) {
    // Not a number passes any clamp: such a value is ignored.
    if (!m_bPortOpen || !std::isfinite(fNumber) || (fNumber == m_fIris && !force)) return;
    const float v = std::clamp(fNumber, kIrisSmallest, kIrisLargest);
    // The field keeps the clamped number while camera and profile get the nearest table step: 5.0
    // stays in m_fIris, but index 9 is stored and reads back as 4.8 at the next start.
    const int index = IrisToIndex(v);
    if (!setDirect(kIris, unsigned(index))) return;
    m_fIris = v;
    if (update) selectCombo(IDC_IRIS, index);
    CKestApp::SetRegInt(kSection, "Iris", index, true);
}

void CCameraBar::SetShutter(float seconds, bool update, bool force) {
    if (!m_bPortOpen || !std::isfinite(seconds) || (seconds == m_fShutter && !force)) return;
    const float v = std::clamp(seconds, kShutterShortest, kShutterLongest);
    const int index = ShutterToIndex(v);
    if (!setDirect(kShutter, unsigned(index))) return;
    m_fShutter = v;
    (void)update;   // the shutter has no control
    CKestApp::SetRegInt(kSection, "Shutter", index, true);
}

// --- modes ---------------------------------------------------------------------------

bool CCameraBar::SetAutofocus(bool on, bool update, bool force) {
    // False means no port or a failed exchange; field, check box and profile are then unchanged.
    if (!m_bPortOpen) return false;
    if (int(on) == m_bAutofocus && !force) return true;
    // Answers to earlier packets are not read elsewhere here and may still wait in the buffer;
    // without clearing it, the Read below could take one of them for the inquiry's answer.
    m_Port.Purge(plat::kSerialPurgeRxClear | plat::kSerialPurgeRxAbort);
    if (!send(kFocusModeInquiry)) return false;
    waitMs(300);
    u8 reply[4] = {};
    if (!m_Port.Read(reply, 4)) return false;
    const bool cameraAuto = std::equal(reply, reply + 4, kAutofocusReply);
    // The command flips the mode and names neither, so it goes out only when the modes differ;
    // sent regardless, it would switch a camera already in the wanted mode away from it.
    if (cameraAuto != on) {
        if (!send(kFocusToggle)) return false;
        waitMs(300);
    }
    if (on) {
        // The camera now chooses the focus itself, so the slider is parked at its minimum;
        // m_nFocus keeps the manual position, which the other branch sends again.
        setSlider(IDC_FOCUS, kFocusMin);
    } else {
        waitMs(200);
        SetFocus(m_nFocus, true, true);
        waitMs(100);
    }
    m_bAutofocus = on ? 1 : 0;
    enableItem(IDC_FOCUS, !on);
    if (update) checkItem(IDC_AUTOFOCUS, m_bAutofocus);
    CKestApp::SetRegInt(kSection, "Autofocus", m_bAutofocus, true);
    return true;
}

bool CCameraBar::SetAutoExposure(bool on, bool update, bool force) {
    if (!m_bPortOpen) return false;
    if (int(on) == m_bAutoExposure && !force) return true;
    if (on) {
        if (!send(kCompensationOn)) return false;
        waitMs(10);
        SetExposure(m_nExposure, update, true);
        waitMs(300);
        if (!send(kFullAuto)) return false;
    } else {
        if (!send(kCompensationOff)) return false;
        waitMs(10);
        if (!send(kManualExposure)) return false;
        waitMs(10);
        // Shutter, iris and gain follow the manual-exposure packet, whose mode they belong to, and
        // are forced because the fields have not changed.
        SetShutter(m_fShutter, update, true);
        waitMs(300);
        SetIris(m_fIris, update, true);
        waitMs(10);
        SetGain(m_nGain, update, true);
    }
    m_bAutoExposure = on ? 1 : 0;
    // Iris and gain can be chosen only in manual exposure, the offset only in automatic.
    enableItem(IDC_IRIS, !on);
    enableItem(IDC_GAIN, !on);
    enableItem(IDC_OFFSET, on);
    if (update) checkItem(IDC_AUTOMATIC, m_bAutoExposure);
    CKestApp::SetRegInt(kSection, "AutoGain", m_bAutoExposure, true);
    return true;
}

// --- tables ------------------------------------------------------------------------------

int CCameraBar::IrisToIndex(float fNumber) { return tableIndex(kIrisTable, fNumber); }
int CCameraBar::ShutterToIndex(float seconds) { return tableIndex(kShutterTable, seconds); }
float CCameraBar::IndexToIris(int index) { return kIrisTable[std::size_t(std::clamp(index, 0, kIrisCount - 1))]; }
float CCameraBar::IndexToShutter(int index) {
    return kShutterTable[std::size_t(std::clamp(index, 0, kShutterCount - 1))];
}

// --- the user's actions ------------------------------------------------------------------

namespace {

// The link's view of the bar: the current values and the setters, and the
// values of the other exposure mode replaced without sending.
class CBarCamera : public CDdeCamera {
public:
    explicit CBarCamera(CCameraBar& bar) : m_Bar(bar) {}
    Values GetValues() const override {
        Values v;
        v.zoom = m_Bar.m_nZoom;
        v.focus = m_Bar.m_nFocus;
        v.shutter = m_Bar.m_fShutter;
        v.iris = m_Bar.m_fIris;
        v.gain = m_Bar.m_nGain;
        v.exposure = m_Bar.m_nExposure;
        v.autofocus = m_Bar.m_bAutofocus != 0;
        v.autoExposure = m_Bar.m_bAutoExposure != 0;
        return v;
    }
    int GetZoomMax() const override { return CCameraBar::kZoomMax; }
    int GetFocusMax() const override { return CCameraBar::kFocusMax; }
    bool GetAutoExposure() const override { return m_Bar.m_bAutoExposure != 0; }
    void SetAutofocus(bool on, bool update, bool force) override { m_Bar.SetAutofocus(on, update, force); }
    void SetAutoExposure(bool on, bool update, bool force) override { m_Bar.SetAutoExposure(on, update, force); }
    void SetExposure(int offset, bool update, bool force) override { m_Bar.SetExposure(offset, update, force); }
    void SetGain(int dB, bool update, bool force) override { m_Bar.SetGain(dB, update, force); }
    void SetIris(double fNumber, bool update, bool force) override { m_Bar.SetIris(float(fNumber), update, force); }
    // Bypasses clamping, packet, control and profile. The value goes out when SetAutoExposure next
    // switches to automatic and resends the field through SetExposure, which clamps it.
    void StoreExposure(int offset) override { m_Bar.m_nExposure = offset; }
    void StoreGainIris(int dB, double fNumber) override {
        m_Bar.m_nGain = dB;
        m_Bar.m_fIris = float(fNumber);
    }

private:
    CCameraBar& m_Bar;
};

} // namespace

CDdeCamera& CCameraBar::PartnerCamera() {
    if (!m_pPartnerCamera) m_pPartnerCamera = std::make_unique<CBarCamera>(*this);
    return *m_pPartnerCamera;
}

void CCameraBar::ConnectPartner(CTavDdeLink& link) {
    link.SetCamera(&PartnerCamera());
    // Captures the link by reference, so the link must live as long as this function can be
    // called.
    onNotifyPartner = [&link] { link.UpdateCamera(); };
}

void CCameraBar::NotifyPartner() {
    if (onNotifyPartner) onNotifyPartner();
}

// update is false in these handlers because the control already shows the user's choice. force is
// false too, so a choice that matches the stored state sends nothing to the camera, though the
// partner is still told.
void CCameraBar::OnAutoExposure() {
    SetAutoExposure(isItemChecked(IDC_AUTOMATIC) != 0, false, false);
    NotifyPartner();
}

void CCameraBar::OnAutofocus() {
    SetAutofocus(isItemChecked(IDC_AUTOFOCUS) != 0, false, false);
    NotifyPartner();
}

void CCameraBar::OnSelchangeGain() {
    // getCurSel is negative without a selection. Rows count in steps of 3 dB from -3, the inverse
    // of the v / 3 + 1 in SetGain: row 4 gives 9 dB.
    if (auto* box = itemAs<plat::ComboBox>(IDC_GAIN); box && box->getCurSel() >= 0)
        SetGain(box->getCurSel() * 3 - 3, false, false);
    NotifyPartner();
}

void CCameraBar::OnSelchangeIris() {
    if (auto* box = itemAs<plat::ComboBox>(IDC_IRIS); box && box->getCurSel() >= 0)
        SetIris(IndexToIris(box->getCurSel()), false, false);
    NotifyPartner();
}

void CCameraBar::OnSelchangeExposure() {
    if (auto* box = itemAs<plat::ComboBox>(IDC_OFFSET); box && box->getCurSel() >= 0)
        SetExposure(box->getCurSel() - 7, false, false);
    NotifyPartner();
}

namespace {
// The position a slider's move asks of the camera: a page step from the
// stored one, or where the thumb was let go. Line steps and the thumb on
// its way send nothing.
std::optional<int> scrolledTo(const plat::Slider* s, int stored, int page) {
    if (!s) return std::nullopt;
    switch (s->lastScrollCode()) {
    // Counts from the stored position rather than the slider's own; a step below zero, such as 2 -
    // 4, is clamped by the setter.
    case plat::sb::PageUp: return stored - page;
    case plat::sb::PageDown: return stored + page;
    case plat::sb::ThumbPosition: return s->getPos();
    default: return std::nullopt;
    }
}
} // namespace

void CCameraBar::OnZoomScroll() {
    // Set while setSlider moves the thumb, whose notification would otherwise come back here as a
    // user's move.
    if (m_bWriting) return;
    if (const auto to = scrolledTo(itemAs<plat::Slider>(IDC_ZOOM), m_nZoom, kZoomPage)) SetZoom(*to, false, false);
}

void CCameraBar::OnFocusScroll() {
    if (m_bWriting) return;
    if (const auto to = scrolledTo(itemAs<plat::Slider>(IDC_FOCUS), m_nFocus, kFocusPage)) SetFocus(*to, false, false);
}
