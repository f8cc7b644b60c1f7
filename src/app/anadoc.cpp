/*
 * Holds one analyzer measurement, live or read from a file, and serves its commands, data queries
 * and peak hold. The queries go through m_pAdc, which, like the other two in-use pointers, aims at
 * the document's own record until OnNewDocument swaps in a live device; m_bLive then decides
 * whether the board's flags or the file's read flags answer. A live peak hold runs in order:
 * BeginPeakHold(true) sizes and zeroes the arrays, UpdatePeakHold merges the current record into
 * them, BeginPeakHold(false) ends the run.
 */
#include "app/anadoc.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/appservices.h"
#include "common/kestapp.h"
#include "platform/base/text.h"
#include "platform/system/paths.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/modal.h"

namespace {

constexpr int IDS_WRONG_EXTENSION = 6033;
constexpr int IDS_INFO_NAME = 4801;

// One dialog function shared by all documents, built on the first call and empty until
// SetFileInfoDialog fills it.
CAnalyzerDoc::FileInfoDialog& fileInfoDialog() {
    static CAnalyzerDoc::FileInfoDialog dialog;
    return dialog;
}

// Case is ignored: "PTZ" is the extension a user means by "ptz".
bool hasExtension(const std::string& path, const char* ext) {
    std::string e = plat::extension(path);
    if (!e.empty()) e.erase(0, 1);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // plain char can give for non-ASCII names.
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e == ext;
}

// The element of larger magnitude; the current one on equal magnitudes.
CPolarComplex largerOf(const CPolarComplex& peak, const CPolarComplex& current) {
    return peak.GetMagnitude() > current.GetMagnitude() ? peak : current;
}

// Only frame 0 is held. Whole elements are taken, so a held magnitude keeps the phase it was
// measured with.
void mergePolar(CPolarComplexArray& peak, const CPolarFrameArray& current) {
    if (current.GetSize() < 1) return;
    const CPolarComplexArray& c = current[0];
    // The live record may have changed its line count since the run began.
    const i32 n = std::min(peak.GetSize(), c.GetSize());
    for (i32 l = 0; l < n; ++l) peak[l] = largerOf(peak[l], c[l]);
}

void mergePower(CFloatArray& peak, const CFloatFrameArray& current) {
    if (current.GetSize() < 1) return;
    const CFloatArray& c = current[0];
    const i32 n = std::min(peak.GetSize(), c.GetSize());
    for (i32 l = 0; l < n; ++l) peak[l] = std::max(peak[l], c[l]);
}

} // namespace

CAnalyzerDoc::CAnalyzerDoc() : m_pVibController(&m_VibController), m_pAdc(&m_Adc), m_pFunGen(&m_FunGen) {
    onCommand(ID_FILE_SAVE_ANALYZER, [this] { OnFileSaveAnalyzer(); });
    onUpdateUi(ID_FILE_SAVE_ANALYZER, [this](plat::CmdUI& ui) { ui.enable(HasTimeData() || HasSpectrumData()); });
    // Measurements are written while measuring: Save and Save As do nothing.
    onCommand(plat::cmd::FileSave, [] {});
    onCommand(plat::cmd::FileSaveAs, [] {});
    onUpdateUi(plat::cmd::FileSave, [](plat::CmdUI& ui) { ui.enable(false); });
    onCommand(ID_FILE_INFO, [this] { OnFileInfo(); });
}

CAnalyzerDoc::~CAnalyzerDoc() = default;

bool CAnalyzerDoc::onNewDocument() { return OnNewDocument(); }

bool CAnalyzerDoc::onOpenDocument(const std::string& path) { return OnOpenDocument(path); }

bool CAnalyzerDoc::OnNewDocument() {
    if (!plat::Document::onNewDocument()) return false;
    // Each device is replaced on its own: a getter that returns null leaves the document's own
    // copy in use, so the pointers are never null.
    if (CAppServices* app = GetAppServices()) {
        if (CVibController* vib = app->GetLiveVibController()) m_pVibController = vib;
        if (CAdc* adc = app->GetLiveAdc()) m_pAdc = adc;
        if (CFunGen* gen = app->GetLiveFunGen()) m_pFunGen = gen;
    }
    GetFirstLine();
    m_bLive = true;
    m_nFileVersion = i32(kFormatVersion1296);
    return true;
}

bool CAnalyzerDoc::HasTimeDomain() { return m_bLive || m_bTimeDataRead; }

plat::Point CAnalyzerDoc::GetSelectedPoint() { return plat::Point{-1, -1}; }

// Index of the line at the start frequency, rounded to the nearest: start 1000, bandwidth 5000 and
// 800 lines give 1000 / 5000 * 800 = 160. Without a bandwidth the result is 0, which avoids the
// division.
i32 CAnalyzerDoc::GetFirstLine() const {
    const CAdc& a = *m_pAdc;
    if (a.m_fastScan.m_bOn) return a.m_fastScan.m_nDivider;
    if (a.m_dBandwidth <= 0.0) return 0;
    return i32(a.m_dActualStart / a.m_dBandwidth * a.m_nFftLines + 0.5);
}

bool CAnalyzerDoc::HasTimeData() const { return m_bLive ? m_pAdc->m_bTimeDataValid != 0 : m_bTimeDataRead; }

bool CAnalyzerDoc::HasSpectrumData() const { return m_bLive ? m_pAdc->m_bSpectraValid != 0 : m_bSpectraRead; }

bool CAnalyzerDoc::HasThirdOctaveData() const { return HasSpectrumData() && m_pAdc->m_nThirdOctaveCount > 0; }

bool CAnalyzerDoc::IsFrequencyDomain() const {
    return m_pAdc->m_bFrequencyDomain != 0 || m_pAdc->m_fastScan.m_bOn != 0;
}

// ReadPeakHoldChunk also relies on these sizes: they decide how much it reads, so the settings
// must be loaded first.
void CAnalyzerDoc::AllocPeakHold() {
    const i32 lines = m_pAdc->m_nStoredLines;
    const i32 bands = m_pAdc->m_nThirdOctaveCount;
    m_PeakSpectrumA.SetSize(lines);
    m_PeakSpectrumB.SetSize(lines);
    m_PeakCross.SetSize(lines);
    m_PeakPowerA.SetSize(lines);
    m_PeakPowerB.SetSize(lines);
    m_PeakThirdOctaveA.SetSize(bands);
    m_PeakThirdOctaveB.SetSize(bands);
    ClearPeakHold();
}

// Zero is the smallest magnitude, so the first record merged afterwards replaces it.
void CAnalyzerDoc::ClearPeakHold() {
    for (CPolarComplexArray* a : {&m_PeakSpectrumA, &m_PeakSpectrumB, &m_PeakCross}) a->Zero();
    for (CFloatArray* a : {&m_PeakPowerA, &m_PeakPowerB, &m_PeakThirdOctaveA, &m_PeakThirdOctaveB}) a->Zero();
    m_bPeakHoldValid = false;
}

// Runs nest: after two begins and one end the count is 1 and the peaks stay valid. Only the first
// begin of a live document clears the arrays; a surplus end is ignored. The last end drops the
// valid flag, after which a save writes no peak-hold chunk.
void CAnalyzerDoc::BeginPeakHold(bool begin) {
    if (begin) {
        if (m_nPeakHoldCount == 0 && m_bLive) AllocPeakHold();
        ++m_nPeakHoldCount;
        return;
    }
    if (m_nPeakHoldCount > 0) --m_nPeakHoldCount;
    if (m_nPeakHoldCount == 0) m_bPeakHoldValid = false;
}

void CAnalyzerDoc::UpdatePeakHold() {
    if (m_nPeakHoldCount == 0) return;
    const CAdc& a = *m_pAdc;
    mergePolar(m_PeakSpectrumB, a.m_spectraB);
    mergePower(m_PeakPowerB, a.m_powerB);
    if (a.IsTwoChannel()) {
        mergePolar(m_PeakSpectrumA, a.m_spectraA);
        mergePower(m_PeakPowerA, a.m_powerA);
        mergePolar(m_PeakCross, a.m_crossSpectra);
    }
    if (a.m_dBandwidth > 0.0) {
        // The band count may have changed since the arrays were sized, so the smaller one limits
        // the loop.
        const i32 bands = std::min(a.m_nThirdOctaveCount, m_PeakThirdOctaveB.GetSize());
        for (i32 i = 0; i < bands; ++i) {
            // The edges the third-octave curve takes, so that the held bands
            // are the curve's bands, in fast scan too.
            float lower = 0, upper = 0;
            a.ThirdOctaveLines(a.m_nFirstThirdOctave + i, &lower, &upper);
            // The band's RMS comes from the current record, not from the held line powers: those
            // may stem from different records and would add up to a level that never occurred.
            if (a.m_powerB.GetSize() > 0)
                m_PeakThirdOctaveB[i] = std::max(m_PeakThirdOctaveB[i], a.m_powerB[0].RmsOfBand(lower, upper));
            // The loop limit was taken from the channel B array, so channel A's size needs its own
            // test.
            if (a.IsTwoChannel() && a.m_powerA.GetSize() > 0 && i < m_PeakThirdOctaveA.GetSize())
                m_PeakThirdOctaveA[i] = std::max(m_PeakThirdOctaveA[i], a.m_powerA[0].RmsOfBand(lower, upper));
        }
    }
    m_bPeakHoldValid = true;
}

// Title "Door.x" with point (2, 4) gives "Door_3_5.ptz", as grid indices count from 0 and names
// from 1; with (-1, -1) it gives "Door.ptz". Only the text from the last dot on is cut.
std::string CAnalyzerDoc::ProposedAnalyzerName() {
    std::string name = title();
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    const plat::Point p = GetSelectedPoint();
    if (p.x >= 0) name = plat::formatC("%s_%i_%i", name.c_str(), p.x + 1, p.y + 1);
    return name + ".ptz";
}

void CAnalyzerDoc::OnFileSaveAnalyzer() {
    plat::FileDialogRequest request;
    request.open = false;
    request.initialName = ProposedAnalyzerName();
    request.filter = "TAV Area Scan (*.ptz)|*.ptz||";
    request.defaultExt = "ptz";
    request.overwritePrompt = true;
    request.hideReadOnly = true;
    request.noReadOnlyReturn = true;
    const std::optional<std::string> path = plat::fileDialog(request);
    if (!path) return;
    // A user can still type another extension; the save is then refused, not renamed.
    if (!hasExtension(*path, "ptz")) {
        plat::messageBoxId(IDS_WRONG_EXTENSION, plat::mb::Ok | plat::mb::IconStop);
        return;
    }
    SaveAnalyzer(*path);
}

void CAnalyzerDoc::StoreLastSessionPath(const std::string& path) {
    const std::string folder = plat::directoryPart(path);
    // A path without a folder keeps the entry stored before.
    if (!folder.empty()) CKestApp::SetRegString("Last Session", "Path", folder, true);
}

CAnalyzerDoc::FileInfoDialog CAnalyzerDoc::SetFileInfoDialog(FileInfoDialog dialog) {
    return std::exchange(fileInfoDialog(), std::move(dialog));
}

CFileInfoRequest CAnalyzerDoc::GetFileInfoRequest() const {
    CFileInfoRequest request;
    // The path set when a point file was read comes first; the framework's path serves documents
    // that never read one.
    const std::string path = m_strPathName.empty() ? pathName() : m_strPathName;
    if (path.empty()) {
        request.nameLine = plat::loadString(IDS_INFO_NAME) + "None";
        request.fileKind = 0;
    } else {
        request.nameLine = plat::loadString(IDS_INFO_NAME) + plat::filePart(path);
        request.fileKind = hasExtension(path, "ptz") ? 3 : 2;
    }
    if (m_bLive) {
        const CAppServices* app = GetAppServices();
        // Without registered services the mode counts as not lock-in, so the settings are listed.
        request.acquisitionData = !(app && app->IsLockInMode());
    } else {
        // The offset stays 0 when the file's directory has no settings record.
        request.acquisitionData = m_nSettingsOffset != 0;
    }
    request.fourth = true;
    return request;
}

void CAnalyzerDoc::OnFileInfo() {
    // Calling an empty std::function would throw, hence the test.
    if (fileInfoDialog()) fileInfoDialog()(*this, GetFileInfoRequest());
}
