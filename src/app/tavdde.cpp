/*
 * Links this program to a partner over DDE as server and client at once. As server it answers
 * requests for an info record and camera snapshots, and turns the partner's commands into messages
 * posted to the main window. As client it sends start and stop commands and fetches results once
 * OnNotification receives those messages. A measurement run blocks in a modal progress dialog
 * while the callback counts snapshots, and the handler that receives the result ends the dialog.
 * m_bWaiting, m_bAborted and m_Conv tie these paths together. DDE failures travel inside the class
 * as thrown u32 codes and become message boxes at its entry points.
 */
#include "app/tavdde.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <ctime>

#include "acquisition/video.h"
#include "common/utils.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/system/binaryfile.h"
#include "platform/system/paths.h"
#include "platform/ui/modal.h"
#include "platform/ui/window.h"

namespace {

namespace dde = plat::dde;

constexpr const char* kService = "TAV_SERVICE";
constexpr const char* kTopic = "TAV_TOPIC";
constexpr const char* kInfoItem = "I_ACQ_TAVINFO";
constexpr const char* kSnapItem = "I_ACQ_SNAP";
constexpr const char* kPartnerService = "GEM_SERVICE";
constexpr const char* kPartnerTopic = "GEM_TOPIC";
constexpr const char* kPartnerInfo = "I_ACQ_GEMINFO";
constexpr const char* kPartnerImage = "I_ACQ_IMGDATA";
constexpr const char* kPartner3d = "I_ACQ_3DDATA";
constexpr const char* kGeometryFile = "GeoData.bin";

constexpr int IDS_DDE_INIT_ERROR = 6029;
constexpr int IDS_DDE_ERROR = 6030;
constexpr int IDS_USER_ABORT = 6034;
constexpr int IDS_GEOMETRY_FILE_ERROR = 6048;
constexpr int IDS_START_GEOMETRY = 6213;
constexpr int IDS_START_IMAGE = 6214;
constexpr int IDS_GRABBING = 6215;
constexpr int IDS_RETRIEVE_GEOMETRY = 6216;
constexpr int IDS_RETRIEVE_IMAGE = 6217;
constexpr int IDS_TRIANGULATING = 6220;

// Offsets of the records.
constexpr size_t kRanges = 0x20c;        // six (value, minimum, maximum) doubles
// The two flags follow the six range entries directly: 0x20c + 6 * 24 = 0x29c. Together they
// complete the 148 data bytes of the first item.
constexpr size_t kAutofocus = 0x29c, kAutoExposure = 0x29e;
constexpr size_t kStatus = 0x2ac, kStatusText = 0x2ae, kStatusTextSize = 256;
constexpr size_t kProcessId = 0x3ba;
constexpr size_t kImageSteps = 0x4e6, kGeometrySteps = 0x4e8;
// The value doubles of range entries 3, 4 and 5, for example 0x20c + 3 * 24 = 0x254. They must
// stay in step with the order of the arrays in Init and MakeInfoRecord.
constexpr size_t kIris = 0x254, kGain = 0x26c, kExposure = 0x284;
// The camera's limits the info record announces: f-number, gain in dB and
// exposure offset.
constexpr double kIrisRange[2] = {1.4, 22}, kGainRange[2] = {-3, 18}, kExposureRange[2] = {-7, 7};

// Writes the low byte first whatever the machine's own byte order; 0x200 becomes 00 02. The caller
// guarantees that the record reaches at + 1, since nothing is checked here.
void put16(std::vector<u8>& r, size_t at, u16 v) {
    r[at] = u8(v);
    r[at + 1] = u8(v >> 8);
}
void put32(std::vector<u8>& r, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) r[at + size_t(i)] = u8(v >> (8 * i));
}
// Goes through memcpy to get at the bit pattern without breaking the aliasing rules, then stores
// it low byte first; getDouble is the exact reverse.
void putDouble(std::vector<u8>& r, size_t at, double v) {
    u64 bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) r[at + size_t(i)] = u8(bits >> (8 * i));
}
u16 get16(const std::vector<u8>& r, size_t at) { return u16(r[at] | (r[at + 1] << 8)); }
double getDouble(const std::vector<u8>& r, size_t at) {
    u64 bits = 0;
    for (int i = 0; i < 8; ++i) bits |= u64(r[at + size_t(i)]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// Fills bytes 0 to 17, the start shared by the info and snapshot records. In the info record,
// MakeInfoRecord puts the time and date straight after it, at 18 and 22.
void putHeader(std::vector<u8>& r, u16 type, u16 w10, u16 w12, u16 w14, u16 w16) {
    put16(r, 0, 0x4949);
    put16(r, 2, CTavDdeLink::kLinkId);
    put16(r, 4, 0x200);
    r[6] = 'K';
    r[7] = 'E';
    put16(r, 8, type);
    put16(r, 10, w10);
    put16(r, 12, w12);
    put16(r, 14, w14);
    put16(r, 16, w16);
}

// The parameter turns any code into a u32 before it is thrown. The handlers catch exactly u32, so
// throwing another integer type directly would pass them by.
[[noreturn]] void throwCode(u32 code) { throw code; }

// True when v converts to int: finite, and inside its range once truncated.
bool fitsInt(double v) { return v > double(INT_MIN) - 1.0 && v < double(INT_MAX) + 1.0; }

// A NaN would come through unchanged, because both of clamp's comparisons fail; the caller rules
// it out beforehand.
double clampToRange(double v, const double (&range)[2]) { return std::clamp(v, range[0], range[1]); }

} // namespace

// ------------------------------------------------------------ progress dialog

CDdeProgressDlg::CDdeProgressDlg() : plat::Dialog(IDD) { subclassItem(IDC_PROGRESS, m_Progress); }

void CDdeProgressDlg::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::text(dx, IDC_TEXT, m_strText);
    plat::ddx::control(dx, IDC_PROGRESS, m_Progress);
}

// A step count of zero means none was learned from the partner, and 16 stands in, the same
// fallback the snapshot request uses. One step moves the bar by one unit, so the range equals the
// number of progress messages expected.
bool CDdeProgressDlg::onInitDialog() {
    plat::Dialog::onInitDialog();
    if (m_nSteps == 0) m_nSteps = 16;
    m_Progress.setRange(0, m_nSteps);
    m_Progress.setStep(1);
    m_Progress.setPos(0);
    centerWindow();
    return true;
}

// ------------------------------------------------------------------- link

CTavDdeLink::CTavDdeLink() : m_Info(kInfoSize, 0) {}

CTavDdeLink::~CTavDdeLink() {
    // Unregisters the service, disconnects the partner and ends the instance.
    m_Dde.uninitialize();
}

// Names a code only if it belongs to those expected for the operation; otherwise the result is
// empty and the message appears without a name. A code known for Execute may therefore stay
// unnamed for Receive.
std::string CTavDdeLink::ErrorName(Op op, u32 code) {
    using namespace plat::dde;
    const auto in = [&](std::initializer_list<u32> codes) {
        for (u32 c : codes)
            if (c == code) return true;
        return false;
    };
    bool known = false;
    switch (op) {
    case Op::Init: known = in({ErrDllNotInitialized, ErrDllUsage, ErrInvalidParameter, ErrSysError}); break;
    // Accepts the whole numeric span of DDEML error codes except three, so this case relies on the
    // library's numbering and not on a list.
    case Op::Execute:
        known = code >= ErrAdvAckTimeout && code <= ErrUnadvAckTimeout && !in({ErrDllUsage, ErrLowMemory, ErrSysError});
        break;
    case Op::Receive: known = in({ErrDllNotInitialized, ErrInvalidParameter}); break;
    case Op::Callback:
        known = in({ErrDllNotInitialized, ErrInvalidParameter, ErrMemoryError, ErrNoConvEstablished});
        break;
    }
    return known ? errorName(code) : std::string();
}

void CTavDdeLink::showError(int id, Op op, u32 code) {
    plat::messageBox(plat::formatMessageId(id, {ErrorName(op, code)}), plat::mb::Ok | plat::mb::IconExclamation);
}

// Clears the whole field first so that no tail of a longer earlier text remains. At most 255 bytes
// are copied, which keeps the last byte zero as terminator.
void CTavDdeLink::setStatus(u16 code, const std::string& text) {
    put16(m_Info, kStatus, code);
    std::memset(&m_Info[kStatusText], 0, kStatusTextSize);
    std::memcpy(&m_Info[kStatusText], text.data(), std::min(text.size(), kStatusTextSize - 1));
}

// Callbacks capture this object, so it must not move while the instance lives. On failure
// m_bInitialized is not set here and the user gets a message; no exception for a DDE code leaves
// the method.
void CTavDdeLink::Init() {
    try {
        if (u32 e = m_Dde.initialize([this](const dde::Transaction& t) { return DdeCallback(t); }, true)) throwCode(e);
        if (!m_Dde.registerService(kService)) throwCode(m_Dde.lastError());
        std::fill(m_Info.begin(), m_Info.end(), 0);
        // 746 is the length of the item area: six 12-byte item heads plus 148 + 258 + 4 + 4 + 256
        // + 4 data bytes.
        putHeader(m_Info, 20100, 746, 5, 0, 0);
        // Six items, each {id, data length, next id} and its data.
        const u32 items[6][4] = {{0x200, 1, 148, 2}, {0x2a0, 2, 258, 3}, {0x3ae, 3, 4, 4},
                                 {0x3be, 4, 4, 5},   {0x3ce, 5, 256, 6}, {0x4da, 6, 4, 0}};
        // Each item must start where the one before it ends: 0x200 + 12 + 148 = 0x2a0. A changed
        // length therefore shifts all later items and the offset constants above. The next id 0
        // closes the chain.
        for (const auto& it : items) {
            put32(m_Info, it[0], it[1]);
            put32(m_Info, it[0] + 4, it[2]);
            put32(m_Info, it[0] + 8, it[3]);
        }
        // The limits are read from the camera only here. With a camera attached after Init the
        // record goes on announcing the fallback limits until Init runs again.
        const double zoomMax = m_pCamera ? m_pCamera->GetZoomMax() - 1 : 1023;
        const double focusMax = m_pCamera ? m_pCamera->GetFocusMax() - 1 : 1791;
        const double limits[6][2] = {{0, zoomMax},     {0, focusMax},    {0.0001, 1.0 / 60.0},
                                     {kIrisRange[0], kIrisRange[1]}, {kGainRange[0], kGainRange[1]},
                                     {kExposureRange[0], kExposureRange[1]}};
        // Only minimum and maximum are written, at 8 and 16 within each 24-byte entry;
        // MakeInfoRecord fills the current value at 0 for every request.
        for (int i = 0; i < 6; ++i) {
            putDouble(m_Info, kRanges + size_t(i) * 24 + 8, limits[i][0]);
            putDouble(m_Info, kRanges + size_t(i) * 24 + 16, limits[i][1]);
        }
        put32(m_Info, kProcessId, dde::processId());
        put16(m_Info, 0x3ca, 1);
        put16(m_Info, 0x3cc, 1);
        m_bInitialized = 1;
    } catch (u32 code) {
        plat::messageBox(plat::formatMessageId(IDS_DDE_INIT_ERROR, {ErrorName(Op::Init, code)}),
                         plat::mb::Ok | plat::mb::IconExclamation);
    }
}

// Connects on first use and keeps the conversation for later calls. A handle does not outlive its
// DDE instance, so it is dropped when the instance has gone. Throws a u32 when the partner cannot
// be reached.
void CTavDdeLink::ensureConversation() {
    if (m_Conv && !m_Dde.isInitialized()) m_Conv = 0;
    if (m_Conv) return;
    m_Conv = m_Dde.connect(kPartnerService, kPartnerTopic);
    if (!m_Conv) throwCode(m_Dde.lastError());
}

// Starts with a clean abort flag and status. A failure is reported here and leaves m_bAborted set,
// which is how runProgress learns of it and why the callback then refuses snapshots.
void CTavDdeLink::Execute(const char* command) {
    m_bAborted = 0;
    setStatus(0, "");
    try {
        ensureConversation();
        // The + 1 sends the terminating zero along with the command.
        std::vector<u8> text(command, command + std::strlen(command) + 1);
        if (!m_Dde.execute(m_Conv, text, 5000)) throwCode(m_Dde.lastError());
    } catch (u32 code) {
        m_bAborted = 1;
        showError(IDS_DDE_ERROR, Op::Execute, code);
    }
}

// Returns the partner's data or throws the DDE error, so callers need a handler for u32.
std::vector<u8> CTavDdeLink::Request(const char* item, u32 timeoutMs) {
    ensureConversation();
    std::optional<std::vector<u8>> data = m_Dde.request(m_Conv, item, dde::kCfText, timeoutMs);
    if (!data) throwCode(m_Dde.lastError());
    // Without the move the vector would be copied, since *data is an lvalue; a geometry or image
    // result can be large.
    return std::move(*data);
}

// The exact size is what makes the reads at fixed offsets valid, so this test has to come before
// any get16 or getDouble on a received record.
bool CTavDdeLink::IsInfoRecord(const std::vector<u8>& r) { return r.size() == kInfoSize; }

// The size test stands first because the two reads after it depend on it. A status of zero means
// there is nothing to take from the record.
bool CTavDdeLink::QualifiesWithStatus(const std::vector<u8>& r) {
    return IsInfoRecord(r) && get16(r, 2) == kLinkId && get16(r, kStatus) != 0;
}

std::string CTavDdeLink::StatusText(const std::vector<u8>& r) {
    if (!IsInfoRecord(r)) return {};
    const char* p = reinterpret_cast<const char*>(&r[kStatusText]);
    // The partner's text may lack its terminator: at most the field is read.
    return std::string(p, strnlen(p, kStatusTextSize));
}

// Sets the length of the progress bar. Geometry adds 2 for the triangulating and retrieving
// messages: with 10 announced snapshots the bar gets 12 steps, one for each snapshot and one for
// each of those two. A record that does not qualify still returns true and leaves the previous
// m_nSteps.
bool CTavDdeLink::ReadPartnerInfo(bool geometry) {
    try {
        const std::vector<u8> r = Request(kPartnerInfo, 10000);
        if (QualifiesWithStatus(r))
            m_nSteps = geometry ? get16(r, kGeometrySteps) + 2 : get16(r, kImageSteps);
        return true;
    } catch (u32 code) {
        // The run's first exchange with the partner: a partner that cannot
        // be reached or does not answer ends the run, with one message that
        // names why, as a failed command of the run names it.
        m_bAborted = 1;
        showError(IDS_DDE_ERROR, Op::Execute, code);
        return false;
    }
}

// Before the dialog window exists only its text member is set, which the data exchange shows
// later; the bar does not move for such a message.
void CTavDdeLink::showProgress() {
    CDdeProgressDlg* dlg = m_pProgressDlg;
    if (!dlg) return;
    dlg->m_strText = m_strProgressText;
    if (dlg->isCreated()) {
        dlg->setItemText(CDdeProgressDlg::IDC_TEXT, m_strProgressText);
        dlg->m_Progress.stepIt();
    }
}

// Outside a run this does nothing, so the receive and snapshot code may call it unconditionally.
void CTavDdeLink::SetProgressText(int stringId) {
    if (!m_bWaiting) return;
    m_strProgressText = plat::loadString(stringId);
    showProgress();
}

void CTavDdeLink::SetProgressStep(int stringId) {
    if (!m_bWaiting) return;
    m_strProgressText = plat::formatMessageId(stringId, {std::to_string(m_nStepCount)});
    showProgress();
}

// Order matters: the count and m_bWaiting are set before the start command, because snapshot
// requests answered during that command already report progress. The dialog then blocks until
// endWaiting closes it or the user cancels.
void CTavDdeLink::runProgress(int textId, const char* startCommand, const char* stopCommand, bool geometry) {
    if (!ReadPartnerInfo(geometry)) return;
    m_nStepCount = 0;
    m_bWaiting = 1;
    m_strProgressText = plat::loadString(textId);
    // The partner may fetch its snapshots while the start command runs.
    Execute(startCommand);
    if (m_bAborted) {
        // A partner that did not take the command sends nothing to wait for.
        m_bWaiting = 0;
        return;
    }
    int result = plat::id::Ok;
    // The result may have arrived while the start command ran. endWaiting has then cleared the
    // flag, and a dialog opened now would have nobody to close it.
    if (m_bWaiting) {
        CDdeProgressDlg dlg;
        dlg.m_nSteps = m_nSteps;
        dlg.m_strText = m_strProgressText;
        m_pProgressDlg = &dlg;
        result = dlg.doModal();
        // The dialog lives on this stack frame, so the shared pointer must be cleared before the
        // block ends.
        m_pProgressDlg = nullptr;
    }
    // endWaiting clears m_bWaiting before it closes the dialog, so a flag still set here shows
    // that the dialog ended without it.
    const bool cancelled = m_bWaiting && result == plat::id::Cancel;
    m_bWaiting = 0;
    if (cancelled) {
        m_bAborted = 1;
        setStatus(1001, plat::loadString(IDS_USER_ABORT));
        Execute(stopCommand);
    }
}

// The flag goes first, both to mark the end as a regular one for runProgress and to make a second
// call harmless. A dialog not yet created, or already ending, is left alone.
void CTavDdeLink::endWaiting(int result) {
    if (!m_bWaiting) return;
    m_bWaiting = 0;
    if (m_pProgressDlg && m_pProgressDlg->isCreated() && !m_pProgressDlg->ended()) m_pProgressDlg->endDialog(result);
}

void CTavDdeLink::StartGeometryMeasurement() { runProgress(IDS_START_GEOMETRY, "ACQ_START3D", "ACQ_STOP3D", true); }
void CTavDdeLink::StartImageAcquisition() { runProgress(IDS_START_IMAGE, "ACQ_STARTIMG", "ACQ_STOPIMG", false); }
void CTavDdeLink::StartSystemCalibration() { Execute("ACQ_STARTCAL"); }
void CTavDdeLink::StartCameraCalibration() {
    setStatus(0, "");
    Execute("ACQ_STARTCAM");
}
void CTavDdeLink::UpdateCamera() { Execute("ACQ_UPDATECAM"); }

void CTavDdeLink::ReceiveGeometryData() {
    try {
        // Allows five minutes, against ten seconds for the other requests.
        const std::vector<u8> data = Request(kPartner3d, 300000);
        SetProgressText(IDS_RETRIEVE_GEOMETRY);
        if (data.size() < kHeaderSize) throwCode(m_Dde.lastError());
        // Beside the scans, where the file dialogs start, so that the
        // universal-file export finds it there.
        const std::string path = plat::joinPath(plat::fileDialogStartFolder(), kGeometryFile);
        plat::BinaryFile file(path, plat::BinaryFile::Mode::CreateTruncate);
        // The complete answer is written, header included, and a failed close counts as a failed
        // write. The file error has its own message; the run still ends as completed because the
        // partner did deliver.
        if (!file.isOpen() || !file.write(data.data(), data.size()) || !file.close())
            plat::messageBox(plat::formatMessageId(IDS_GEOMETRY_FILE_ERROR, {kGeometryFile}),
                             plat::mb::Ok | plat::mb::IconExclamation);
        endWaiting(plat::id::Ok);
    } catch (u32 code) {
        // The progress dialog is told to end before the message box opens.
        endWaiting(0);
        showError(IDS_DDE_ERROR, Op::Receive, code);
    }
}

void CTavDdeLink::ReceiveImageData() {
    try {
        const std::vector<u8> data = Request(kPartnerImage, 10000);
        SetProgressText(IDS_RETRIEVE_IMAGE);
        // At least three bytes must follow the header for the image to count as received.
        if (data.size() <= kHeaderSize + 2) throwCode(m_Dde.lastError());
        endWaiting(plat::id::Ok);
    } catch (u32 code) {
        endWaiting(0);
        showError(IDS_DDE_ERROR, Op::Receive, code);
    }
}

// Works in two stages: the whole record is checked, and only then is the camera touched, so a bad
// value cannot leave it half changed.
void CTavDdeLink::ReceiveCameraSettings() {
    try {
        const std::vector<u8> r = Request(kPartnerInfo, 10000);
        if (!IsInfoRecord(r)) throwCode(m_Dde.lastError());
        if (!m_pCamera) return;
        const double exposureValue = getDouble(r, kExposure), gainValue = getDouble(r, kGain);
        const double irisValue = getDouble(r, kIris);
        // A value no camera setting can take makes the record a bad one:
        // nothing of it reaches the camera.
        if (!fitsInt(exposureValue) || !fitsInt(gainValue) || !std::isfinite(irisValue))
            throwCode(dde::ErrInvalidParameter);
        // The others are kept inside the ranges the info record announces.
        const int exposure = ClampToInt(exposureValue, int(kExposureRange[0]), int(kExposureRange[1]));
        // For example, a requested gain of 25 dB becomes 18, and an iris of 1.0 in the next line
        // becomes 1.4.
        const int gain = ClampToInt(gainValue, int(kGainRange[0]), int(kGainRange[1]));
        const double iris = clampToRange(irisValue, kIrisRange);
        // Both flags count as on only for exactly 1; any other number means off.
        m_pCamera->SetAutofocus(get16(r, kAutofocus) == 1, true, false);
        const bool automatic = get16(r, kAutoExposure) == 1;
        // With the mode unchanged, only the values that mode uses are set. On a change of mode
        // they are stored first and the switch follows, so the new mode starts with the partner's
        // values already in place.
        if (m_pCamera->GetAutoExposure() == automatic) {
            if (automatic) {
                m_pCamera->SetExposure(exposure, true, true);
            } else {
                m_pCamera->SetGain(gain, true, true);
                m_pCamera->SetIris(iris, true, true);
            }
        } else {
            if (automatic)
                m_pCamera->StoreExposure(exposure);
            else
                m_pCamera->StoreGainIris(gain, iris);
            m_pCamera->SetAutoExposure(automatic, true, false);
        }
    } catch (u32 code) {
        showError(IDS_DDE_ERROR, Op::Receive, code);
    }
}

// The partner's command carries no reason, so its info record is fetched for the status text. If
// the status there is zero, no message appears.
void CTavDdeLink::ReportPartnerError() {
    try {
        const std::vector<u8> r = Request(kPartnerInfo, 10000);
        if (QualifiesWithStatus(r))
            plat::messageBox(plat::formatMessageId(IDS_DDE_ERROR, {StatusText(r)}), plat::mb::Ok | plat::mb::IconExclamation);
    } catch (u32 code) {
        showError(IDS_DDE_ERROR, Op::Receive, code);
    }
}

// Runs from the main window's message handling, after the callback has returned. The handlers can
// therefore send requests of their own to the partner, which a DDE callback must not do
// synchronously. Returns false for messages that are not the link's.
bool CTavDdeLink::OnNotification(u32 message) {
    switch (message) {
    case UM_DDE_GEOMETRY_READY: ReceiveGeometryData(); return true;
    case UM_DDE_IMAGE_READY: ReceiveImageData(); return true;
    case UM_DDE_SET_CAMERA: ReceiveCameraSettings(); return true;
    case UM_DDE_ERROR: ReportPartnerError(); return true;
    case UM_DDE_CALIBRATION_READY:
    case UM_DDE_CAMERA_READY: return true;   // the main window comes to the front
    default: return false;
    }
}

// ------------------------------------------------------------------ records

std::vector<u8> CTavDdeLink::MakeInfoRecord() {
    const std::time_t now = std::time(nullptr);
    if (const std::tm* tm = std::localtime(&now)) {
        // Seconds since local midnight: 13:05:09 gives 46800 + 300 + 9 = 47109.
        put32(m_Info, 18, u32(tm->tm_hour * 3600 + tm->tm_min * 60 + tm->tm_sec));
        // Year in the upper 16 bits, month and day in one byte each; a fifth of March has 0x0305
        // in the lower half.
        put32(m_Info, 22, u32((tm->tm_year + 1900) * 65536 + (tm->tm_mon + 1) * 256 + tm->tm_mday));
    }
    CDdeCamera::Values v;
    if (m_pCamera) v = m_pCamera->GetValues();
    const double values[6] = {v.zoom, v.focus, v.shutter, v.iris, v.gain, v.exposure};
    for (int i = 0; i < 6; ++i) putDouble(m_Info, kRanges + size_t(i) * 24, values[i]);
    put16(m_Info, kAutofocus, v.autofocus ? 1 : 0);
    put16(m_Info, kAutoExposure, v.autoExposure ? 1 : 0);
    return m_Info;
}

// One grey byte per pixel follows the header. Without a video source the picture is 768 x 576
// zeros; a size that is not positive gives an empty record, which the callback answers with no
// data.
std::vector<u8> CTavDdeLink::MakeSnapRecord() {
    int w = 768, h = 576;
    if (m_pVideo) m_pVideo->GetFrameSize(w, h);
    if (w <= 0 || h <= 0) return {};
    // Widened before multiplying, so the product is not formed in int.
    std::vector<u8> r(kHeaderSize + size_t(w) * size_t(h), 0);
    putHeader(r, 3000, 1, 1, u16(w), u16(h));
    if (m_pVideo) m_pVideo->GrabGreyFrame(r.data() + kHeaderSize, w, h);
    return r;
}

// ---------------------------------------------------------------- callback

dde::Answer CTavDdeLink::DdeCallback(const dde::Transaction& t) {
    try {
        switch (t.type) {
        case dde::Xtyp::Connect: return {1, std::nullopt};
        case dde::Xtyp::Request: {
            if (t.s1 != kTopic) return {};
            if (t.s2 == kInfoItem) return {0, MakeInfoRecord()};
            // After a failed command no more snapshots are handed out; the info record stays
            // available.
            if (t.s2 != kSnapItem || m_bAborted) return {};
            ++m_nStepCount;
            SetProgressStep(IDS_GRABBING);
            std::vector<u8> snap = MakeSnapRecord();
            if (snap.empty()) return {};
            // Geometry added 2 to the announced count, so with 10 snapshots m_nSteps is 12 and the
            // tenth satisfies 10 >= 12 - 2. With no count known, the fallback 16 switches the text
            // at the fourteenth.
            if (m_nStepCount >= (m_nSteps ? m_nSteps : 16) - 2)
                SetProgressText(IDS_TRIANGULATING);
            return {0, std::move(snap)};
        }
        case dde::Xtyp::Execute: {
            if (t.s1 != kTopic) return {dde::kNotProcessed, std::nullopt};
            if (!t.data || t.data->empty()) throwCode(dde::ErrInvalidParameter);
            const char* p = reinterpret_cast<const char*>(t.data->data());
            // The command ends at its first zero byte or at the end of the data, so a missing
            // terminator does no harm.
            const std::string text(p, strnlen(p, t.data->size()));
            static const std::pair<const char*, u32> kNotices[] = {
                {"ACQ_READY3D", UM_DDE_GEOMETRY_READY}, {"ACQ_READYIMG", UM_DDE_IMAGE_READY},
                {"ACQ_READYCAL", UM_DDE_CALIBRATION_READY}, {"ACQ_READYCAM", UM_DDE_CAMERA_READY},
                {"ACQ_SETCAM", UM_DDE_SET_CAMERA}, {"ACQ_ERROR", UM_DDE_ERROR}};
            // Posting lets the callback acknowledge at once and leaves the work to OnNotification.
            // An unknown command posts nothing but is acknowledged as well.
            for (const auto& [command, message] : kNotices)
                if (text == command && m_pMainWnd) m_pMainWnd->post(message, 0, 0);
            return {dde::kAck, std::nullopt};
        }
        case dde::Xtyp::Poke: return {dde::kNotProcessed, std::nullopt};
        case dde::Xtyp::Register:
            // Only the partner's own service replaces the conversation, and
            // the old one is ended first.
            if (t.s1 == kPartnerService) {
                if (m_Conv) m_Dde.disconnect(m_Conv);
                m_Conv = m_Dde.connect(t.s2, kPartnerTopic);
            }
            return {1, std::nullopt};
        case dde::Xtyp::Disconnect:
            // The partner may also hold a conversation with this program's service; its end must
            // not discard the one used for sending.
            if (t.conv == m_Conv) m_Conv = 0;
            return {1, std::nullopt};
        }
    } catch (u32 code) {
        showError(IDS_DDE_ERROR, Op::Callback, code);
    }
    return {};
}

// ------------------------------------------------------------- application

namespace {
// A function-local static is built at the first call, so the link does not depend on the order in
// which global objects are initialized.
std::unique_ptr<CTavDdeLink>& appLink() {
    static std::unique_ptr<CTavDdeLink> link;
    return link;
}
} // namespace

// Creates the link on demand but does not start DDE; that takes Init. A call after shutdown would
// make a new, uninitialized link.
CTavDdeLink& TheDdeLink() {
    if (!appLink()) appLink() = std::make_unique<CTavDdeLink>();
    return *appLink();
}

// Window and video are set before Init registers the service, because a partner's transaction may
// arrive from then on and needs both.
void InitApplicationDdeLink(plat::Window* mainWnd, CVideoImage* liveVideo) {
    CTavDdeLink& link = TheDdeLink();
    link.SetMainWindow(mainWnd);
    link.SetLiveVideo(liveVideo);
    link.Init();
}

// Destroying the link ends DDE through its destructor; with no link created, the reset does
// nothing.
void ShutdownApplicationDdeLink() { appLink().reset(); }
