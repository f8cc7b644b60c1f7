// The vibrometer graph view: the display-type table, the assignment of types
// to panes, the curve arrays, settings and the view's life cycle.
#include "graphs/gview2.h"

#include <algorithm>
#include <cstdlib>

#include "acquisition/adcboard.h"
#include "app/anadoc.h"
#include "app/tav.h"
#include "common/kestapp.h"
#include "graphs/grph2mdi.h"
#include "platform/base/text.h"
#include "platform/ui/application.h"

namespace {

constexpr plat::ColorRef kBlue = plat::rgb(0, 0, 255);
constexpr plat::ColorRef kRed = plat::rgb(255, 0, 0);
constexpr plat::ColorRef kGreen = plat::rgb(0, 255, 0);
constexpr plat::ColorRef kBlack = plat::rgb(0, 0, 0);
constexpr plat::ColorRef kDarkRed = plat::rgb(128, 0, 0);
constexpr plat::ColorRef kTeal = plat::rgb(0, 128, 128);

// clang-format off
const CGraphViewVib2::DisplayType kTypes[CGraphViewVib2::kTypeCount] = {
    {"Time Signal", "s", "m/s", kBlue, 0, 141, 0, "Time", -1},
    {"Magnitude", "Hz", "m/s", kBlue, 5, 141, 0, "Magnitude", 14},
    {"Magnitude [dB]", "Hz", "dB", kBlue, 5, 141, 1, "MagDB", 15},
    {"Magnitude [dB(A)]", "Hz", "dB(A)", kBlue, 5, 141, 1, "MagDBA", 16},
    {"Phase", "Hz", "\xC2\xB0", kRed, 5, 141, 0, "Phase", 17},
    {"Real", "Hz", "m/s", kBlue, 5, 141, 0, "Real", 18},
    {"Imaginary", "Hz", "m/s", kRed, 5, 141, 0, "Imaginary", 19},
    {"Nyquist", "m/s", "m/s", kRed, 0, 141, 0, "Nyquist", 20},
    {"Window-Function", "s", "m/s", kRed, 0, 142, 0, "Window Time", -1},
    {"Filter-Magnitude", "Hz", "m/s", kGreen, 5, 141, 0, "Filter Magnitude", -1},
    {"Filter-Magnitude [dB]", "Hz", "dB", kGreen, 5, 141, 1, "Filter MagDB", -1},
    {"Filter-Phase", "Hz", "\xC2\xB0", kBlack, 5, 141, 0, "Filter Phase", -1},
    {"Filter-Real", "Hz", "m/s", kGreen, 5, 141, 0, "Filter Real", -1},
    {"Filter-Imaginary", "Hz", "m/s", kBlack, 5, 141, 0, "Filter Imaginary", -1},
    {"P-H Mag", "Hz", "m/s", kDarkRed, 5, 141, 0, "Peakhold Magnitude", -1},
    {"P-H Mag", "Hz", "dB", kDarkRed, 5, 141, 1, "Peakhold MagDB", -1},
    {"P-H Mag", "Hz", "dB(A)", kDarkRed, 5, 141, 1, "Peakhold MagDBA", -1},
    {"P-H Phase", "Hz", "\xC2\xB0", kDarkRed, 5, 141, 0, "Peakhold Phase", -1},
    {"P-H Real", "Hz", "m/s", kDarkRed, 5, 141, 0, "Peakhold Real", -1},
    {"P-H Imaginary", "Hz", "m/s", kDarkRed, 5, 141, 0, "Peakhold Imaginary", -1},
    {"P-H Nyquist", "m/s", "m/s", kDarkRed, 0, 141, 0, "Peakhold Nyquist", -1},
    {"3rd Octave [dB]", "Hz", "dB", kTeal, 5, 141, 1, "3rdOctaveDB", 24},
    {"3rd Octave [dB(A)]", "Hz", "dB(A)", kTeal, 5, 141, 1, "3rdOctaveDBA", 25},
    {"3rd Octave", "Hz", "m/s", kTeal, 5, 141, 0, "3rdOctave", 26},
    {"P-H 3rd Octave", "Hz", "dB", kDarkRed, 5, 141, 1, "Peakhold 3rdOctaveDB", -1},
    {"P-H 3rd Octave", "Hz", "dB(A)", kDarkRed, 5, 141, 1, "Peakhold 3rdOctaveDBA", -1},
    {"P-H 3rd Octave", "Hz", "m/s", kDarkRed, 5, 141, 0, "Peakhold 3rdOctave", -1},
};
// clang-format on

constexpr int kSaveGraphicsName = 7004;

// The combined domain shows the same FFT types as the plain one, so both take their rows from
// FftTypes.
bool IsFftLike(u32 domain) { return domain == CODE_FFT || domain == CODE_FFT_THIRD_OCTAVE; }

// The FFT rows of the pane table: the types of pane 0 and pane 1.
std::array<int, 2> FftTypes(u32 display) {
    // The numbers are indices into kTypes, and -1 means the table names no type for that pane.
    // CODE_MAG_DB_PHASE gives {2, 4}: "Magnitude [dB]" in pane 0 and "Phase" in pane 1.
    switch (display) {
    case CODE_MAGNITUDE: return {1, -1};
    case CODE_PHASE: return {4, -1};
    case CODE_REAL: return {5, -1};
    case CODE_IMAGINARY: return {6, -1};
    case CODE_MAG_PHASE: return {1, 4};
    case CODE_REAL_IMAG: return {5, 6};
    case CODE_MAGNITUDE_DB: return {2, -1};
    case CODE_MAG_DB_PHASE: return {2, 4};
    case CODE_MAGNITUDE_DBA: return {3, -1};
    case CODE_NYQUIST: return {7, -1};
    default: return {-1, -1};
    }
}

// Only the three magnitude displays have a third-octave form; phase, real, imaginary and Nyquist
// displays yield -1.
int ThirdOctaveType(u32 display) {
    switch (display) {
    case CODE_MAGNITUDE: return 23;
    case CODE_MAGNITUDE_DB: return 21;
    case CODE_MAGNITUDE_DBA: return 22;
    default: return -1;
    }
}

} // namespace

// The index is not checked, so the -1 that TypesFor and TwinsFor can return must be filtered out
// before calling this.
const CGraphViewVib2::DisplayType& CGraphViewVib2::TypeInfo(int type) { return kTypes[type]; }

const std::array<int, CGraphViewVib2::kTypeCount>& CGraphViewVib2::TypeOrder() {
    // A permutation of 0 to 26 that sets the order in which types are built, loaded and saved. It
    // differs from table order only at the third-octave types, where the linear one (23, 26) comes
    // before its dB and dB(A) forms.
    static const std::array<int, kTypeCount> order = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                                      14, 15, 16, 17, 18, 19, 20, 23, 21, 22, 26, 24, 25};
    return order;
}

int CGraphViewVib2::PaneCountFor(u32 domain, u32 display) {
    // The combined domain needs two panes whatever the display is; otherwise the display code
    // alone decides.
    const bool two = display == CODE_MAG_PHASE || display == CODE_MAG_DB_PHASE || display == CODE_REAL_IMAG ||
                     domain == CODE_FFT_THIRD_OCTAVE;
    return two ? 2 : 1;
}

std::array<int, 2> CGraphViewVib2::TypesFor(u32 domain, u32 display) {
    if (domain == CODE_TIME) return {0, -1};
    std::array<int, 2> t{-1, -1};
    if (IsFftLike(domain)) t = FftTypes(display);
    if (domain == CODE_THIRD_OCTAVE) t[0] = ThirdOctaveType(display);
    // The third-octave type goes below the FFT one: CODE_MAGNITUDE_DB gives {2, 21}. For
    // CODE_MAG_DB_PHASE there is no such type, and the test keeps the phase pane, {2, 4}.
    if (domain == CODE_FFT_THIRD_OCTAVE && ThirdOctaveType(display) >= 0) t[1] = ThirdOctaveType(display);
    return t;
}

// Maps each type to its peak-hold counterpart through the twin column: {1, 4} becomes {14, 17}.
// The sign test has to come before the table access, since a pane without a type holds -1.
std::array<int, 2> CGraphViewVib2::TwinsFor(u32 domain, u32 display) {
    std::array<int, 2> t = TypesFor(domain, display);
    for (int& type : t) type = (domain == CODE_TIME || type < 0) ? -1 : kTypes[type].twin;
    return t;
}

CGraphViewVib2::CGraphViewVib2() {
    m_CurveVisible.assign(kMaxCurves, 0);
    // Three scale groups, each with one X list and its own number of Y lists: one, four and one.
    // SaveSettings relies on group 1 being the frequency group.
    m_XScales.resize(3);
    m_YScales.resize(3);
    m_YScales[0].resize(1);
    m_YScales[1].resize(4);
    m_YScales[2].resize(1);
    for (int type : TypeOrder()) {
        const DisplayType& t = kTypes[type];
        // The table supplies the defaults, so the types must be built before LoadSettings below
        // reads the stored values over them.
        m_Types[std::size_t(type)] = CLineView(t.colour, t.style, t.shape, t.name, t.xUnit, t.yUnit, t.peakSearch != 0);
    }
    // One pane with an empty list: ReferenceDataSet returns null and FetchCurves false until
    // AssignDisplayTypes fills it.
    m_DataSets.assign(1, {});
    CGraphViewVib2::LoadSettings();
    CGraphViewVib2::ClearScaleLists();

    addHandler(UM_SET_VIEW_MODE, [this](plat::WParam w, plat::LParam l) { return OnSetSignalSelection(w, l); });
    addHandler(UM_SET_DISPLAY_MODE, [this](plat::WParam w, plat::LParam l) { return OnRefreshCurves(w, l); });
    addHandler(UM_SETTINGS_CHANGED, [this](plat::WParam w, plat::LParam l) { return OnResetCurves(w, l); });
    addHandler(UM_UPDATE_TIME_CURVES, [this](plat::WParam w, plat::LParam l) { return OnUpdateTimeCurves(w, l); });
    addHandler(UM_UPDATE_SPECTRUM_CURVES,
               [this](plat::WParam w, plat::LParam l) { return OnUpdateSpectrumCurves(w, l); });

    onCommand(ID_PEAK_HOLD, [this] { OnPeakHold(); });
    onUpdateUi(ID_PEAK_HOLD, [this](plat::CmdUI& ui) { OnUpdatePeakHold(ui); });
    onCommand(ID_ADJUST_BOUNDARIES, [this] { OnToggleAdjustBoundaries(); });
    onUpdateUi(ID_ADJUST_BOUNDARIES, [this](plat::CmdUI& ui) { OnUpdateAdjustBoundaries(ui); });
    onCommand(ID_AVERAGE_SPECTRUM, [this] { ToggleCurve(0); });
    onUpdateUi(ID_AVERAGE_SPECTRUM, [this](plat::CmdUI& ui) { OnUpdateFrameCommand(0, ui); });
    // Curve 0 belongs to the average command, so the frame commands start at curve 1:
    // ID_SPECTRUM_FRAME_1 + 2 toggles curve 3.
    onCommandRange(ID_SPECTRUM_FRAME_1, ID_SPECTRUM_FRAME_1 + 11,
                   [this](u32 id) { ToggleCurve(int(id - ID_SPECTRUM_FRAME_1) + 1); });
    onUpdateUiRange(ID_SPECTRUM_FRAME_1, ID_SPECTRUM_FRAME_1 + 11,
                    [this](plat::CmdUI& ui) { OnUpdateFrameCommand(int(ui.id() - ID_SPECTRUM_FRAME_1) + 1, ui); });
    // The mouse modes that make no sense on a Nyquist plot.
    const auto mode = [this](int m) {
        // The returned handler copies m and the view pointer because it runs long after this
        // constructor and its local "mode" are gone.
        return [this, m](plat::CmdUI& ui) {
            ui.enable(m_nDisplay != CODE_NYQUIST);
            ui.setRadio(m_nMouseMode == m);
        };
    };
    // ID_ZOOM_IN_XY is not in this group, as it is the mode AssignDisplayTypes switches to for a
    // Nyquist plot.
    onUpdateUi(ID_MODE_POSITION, mode(kPosition));
    onUpdateUi(ID_MODE_MEASURE, mode(kMeasure));
    onUpdateUi(ID_ZOOM_IN_X, mode(kZoomX));
    onUpdateUi(ID_ZOOM_IN_Y, mode(kZoomY));
    onCommand(ID_FILE_SAVE_GRAPHICS, [this] { OnSaveGraphics(); });
}

CGraphViewVib2::~CGraphViewVib2() {
    // Does nothing after a normal onDestroy, because RegisterLive has cleared the flag by then.
    if (m_bRegistered) RegisterLive(m_nRegisteredDomain, false);
    // The lists point into m_Types, which is destroyed before the base class's m_DataSets, so they
    // are emptied while the targets still exist.
    m_DataSets.clear();
}

void CGraphViewVib2::onDestroy() {
    // The registration and an open peak-hold run end with the window, while
    // its document is still there.
    if (m_bRegistered) RegisterLive(m_nRegisteredDomain, false);
    // Only a live document is told to end its peak-hold run; for other documents the flag is left
    // as it is.
    if (m_bPeakHold && IsLiveDocument()) {
        if (CAnalyzerDoc* doc = GetAnalyzerDoc()) doc->BeginPeakHold(false);
        m_bPeakHold = 0;
    }
    CGraphView::onDestroy();
}

CGraphMDIVib2* CGraphViewVib2::GetFrame() const { return dynamic_cast<CGraphMDIVib2*>(parentFrame()); }

// Null when there is no document or it is of another class, so callers test the result.
// GetSettings and IsLiveDocument pass that on as null and false.
CAnalyzerDoc* CGraphViewVib2::GetAnalyzerDoc() const { return dynamic_cast<CAnalyzerDoc*>(document()); }

CAdc* CGraphViewVib2::GetSettings() const {
    const CAnalyzerDoc* doc = GetAnalyzerDoc();
    return doc ? doc->m_pAdc : nullptr;
}

bool CGraphViewVib2::IsLiveDocument() const {
    const CAnalyzerDoc* doc = GetAnalyzerDoc();
    return doc && doc->m_bLive;
}

bool CGraphViewVib2::IsMultiFrame() const {
    const CAdc* a = GetSettings();
    return a && a->IsMultiFrame();
}

int CGraphViewVib2::GetFrameCount() const {
    const CAdc* a = GetSettings();
    // The upper limit leaves room for curve 0, so frames plus average never exceed kMaxCurves.
    // Without settings the count is 0.
    return a ? std::clamp(int(a->m_nFrames), 0, kMaxCurves - 1) : 0;
}

// Points each pane's list at entries of m_Types: slot 0 is the measured curve set, slot 1 its
// peak-hold twin. CODE_MAG_PHASE with peak hold on gives types 1 and 14 in pane 0, and 4 and 17 in
// pane 1.
void CGraphViewVib2::AssignDisplayTypes() {
    if (m_nDisplay == CODE_NYQUIST) {
        // The cursors are erased before SetPaneCount below can change the panes they were drawn
        // in.
        EraseCursors();
        OnZoomInXY();
    }
    const int n = PaneCountFor(m_nDomain, m_nDisplay);
    SetPaneCount(n);
    // Resizing keeps the entries already there, adds null ones when peak hold is switched on and
    // drops slot 1 when it is switched off.
    for (auto& list : m_DataSets) list.resize(m_bPeakHold ? 2 : 1, nullptr);
    const std::array<int, 2> types = TypesFor(m_nDomain, m_nDisplay);
    const std::array<int, 2> twins = TwinsFor(m_nDomain, m_nDisplay);
    for (int p = 0; p < n; ++p) {
        auto& list = m_DataSets[std::size_t(p)];
        if (types[std::size_t(p)] >= 0) list[0] = &m_Types[std::size_t(types[std::size_t(p)])];
        if (m_bPeakHold && twins[std::size_t(p)] >= 0) list[1] = &m_Types[std::size_t(twins[std::size_t(p)])];
        // A mode the table does not name keeps its entries; a first one of
        // those would leave a gap the drawing and the readout cannot use.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!list[i]) list[i] = &m_Types[i == 0 ? 1 : 15];
    }
}

void CGraphViewVib2::SizeCurveArrays() {
    // Outside the time domain there is one curve for the average plus one per frame, so 3 frames
    // need 4 curves. With no settings the frame count is 0 and one curve remains.
    const std::size_t n = m_nDomain == CODE_TIME ? 1 : std::size_t(GetFrameCount() + 1);
    for (auto& list : m_DataSets)
        for (CLineView* set : list)
            if (set) set->m_Curves.resize(n);
}

void CGraphViewVib2::ResetFrameVisibility() {
    if (m_CurveVisible.size() < std::size_t(kMaxCurves)) m_CurveVisible.resize(kMaxCurves, 0);
    m_CurveVisible[0] = 1;
    // In a multi-frame measurement only the average starts out visible. In other measurements the
    // flags of curves 1 and up stay unchanged.
    if (IsMultiFrame())
        for (int k = 1; k < kMaxCurves; ++k) m_CurveVisible[std::size_t(k)] = 0;
}

// Lets the parent frame fill the curve sets chosen by AssignDisplayTypes, which therefore has to
// run first. False means nothing was built: no data, no frame, an unexpected pane count or an
// empty first slot.
bool CGraphViewVib2::FetchCurves() {
    if (!HasData()) return false;
    CGraphMDIVib2* frame = GetFrame();
    if (!frame) return false;
    // Gives null for a slot the list does not have, such as slot 1 while peak hold is off.
    const auto entry = [this](int pane, int i) -> CLineView* {
        const auto& list = m_DataSets[std::size_t(pane)];
        return std::size_t(i) < list.size() ? list[std::size_t(i)] : nullptr;
    };
    const int panes = GetPaneCount();
    if (panes != 1 && panes != 2) return false;
    CLineView* second = panes == 2 ? entry(1, 0) : nullptr;
    if (!entry(0, 0)) return false;
    frame->BuildCurves(entry(0, 0), second, false);
    // The second pass fills the twins in slot 1, with the last argument true to tell it from the
    // measured curves.
    if (m_bPeakHold && entry(0, 1)) frame->BuildCurves(entry(0, 1), panes == 2 ? entry(1, 1) : nullptr, true);
    return true;
}

bool CGraphViewVib2::HasData() {
    const CAnalyzerDoc* doc = GetAnalyzerDoc();
    if (!doc || !doc->m_pAdc) return false;
    switch (m_nDomain) {
    case CODE_TIME: return doc->HasTimeData();
    case CODE_FFT: return doc->HasSpectrumData();
    case CODE_THIRD_OCTAVE: return doc->HasThirdOctaveData();
    // Either kind of data is enough here, so one of the two panes may have nothing to show.
    case CODE_FFT_THIRD_OCTAVE: return doc->HasSpectrumData() || doc->HasThirdOctaveData();
    default: return false;
    }
}

void CGraphViewVib2::SaveSettings() {
    CGraphView::SaveSettings();
    for (int type : TypeOrder()) m_Types[std::size_t(type)].SaveSettings(kTypes[type].key);
    // Mixing a member with a temporary makes this expression a copy, which the reference keeps
    // alive until the method ends. A missing or empty list counts as linear.
    const std::vector<CAxisRange>& frequency = m_XScales.size() > 1 ? m_XScales[1] : std::vector<CAxisRange>();
    const bool linear = frequency.empty() || frequency.front().m_nType == CAxisRange::kLinear;
    CKestApp::SetRegString("Range", "FrequencyX Style", linear ? "Linear" : "Log", true);
}

void CGraphViewVib2::LoadSettings() {
    CGraphView::LoadSettings();
    // Uses the same table keys as SaveSettings, so changing a key in kTypes orphans the values
    // stored under the old one.
    for (int type : TypeOrder()) m_Types[std::size_t(type)].LoadSettings(kTypes[type].key);
}

// Shrinks the layout rectangle r by the amount the pane's longer side exceeds its shorter one. For
// a 400 x 300 pane and r = (0, 0, 500, 400), the excess of 100 takes 50 off each side; the even
// height then adds 1 to right and bottom, giving (50, 0, 451, 401).
plat::Rect CGraphViewVib2::SquareLayoutRect(plat::Rect r, plat::Rect pane) {
    const int d = pane.height() - pane.width();
    if (d > 0) {
        r.top += d / 2;
        // An odd excess is split without losing a pixel: 5 takes 2 from the top and 3 from the
        // bottom.
        r.bottom -= d - d / 2;
        if (pane.width() % 2 == 0) {
            ++r.right;
            ++r.bottom;
        }
    } else {
        const int a = -d;
        r.left += a / 2;
        r.right -= a - a / 2;
        // An even side is made odd by growing one pixel in both directions, which keeps the pane
        // square as long as the margins stay the same. A pane that is already square comes through
        // here too, with a = 0.
        if (pane.height() % 2 == 0) {
            ++r.right;
            ++r.bottom;
        }
    }
    return r;
}

void CGraphViewVib2::RecalcLayout(plat::Dc* dc) {
    CGraphView::RecalcLayout(dc);
    if (m_nDisplay != CODE_NYQUIST || m_PaneRects.empty()) return;
    // A second layout pass, because the pane's size, which decides how much to cut, is known only
    // after the first one.
    CalcLayout(dc, SquareLayoutRect(clientRect(), m_PaneRects[0]));
}

std::string CGraphViewVib2::GetDataDescription() {
    CGraphMDIVib2* frame = GetFrame();
    return frame ? frame->GetTitleText() : std::string();
}

void CGraphViewVib2::DrawPaneOverlay(plat::Dc* dc, int pane) {
    // The boundaries go in first, so that the cursor lines the base class draws by inversion are
    // laid over the finished picture.
    if (m_nDomain == CODE_TIME && IsMultiFrame() && pane == 0) DrawFrameBoundaries(dc);
    CGraphView::DrawPaneOverlay(dc, pane);
}

bool CGraphViewVib2::onCreate() {
    if (!CGraphView::onCreate()) return false;
    // No class cursor: the mouse handlers choose the shape.
    return true;
}

void CGraphViewVib2::onInitialUpdate() {
    CGraphMDIVib2* frame = GetFrame();
    // The readout bar must be known before UpdateCursorReadout below.
    if (frame) m_pReadoutBar = frame->GetDialogBar();
    UpdateCursorReadout();
    if (frame) frame->UpdateSignalSelection();
    CreateDibHeader(m_pDibHeader, 8);
    CGraphView::onInitialUpdate();
    ResetFrameVisibility();
    if (frame) {
        const CSignalSelection* s = frame->GetSignalSelection();
        // The opening selection goes through the same method as a UM_SET_VIEW_MODE message: the
        // domain, then signal and display packed into one parameter.
        OnSetSignalSelection(s->m_nDomain, MakeSelectionParam(s->m_nSignal, s->m_nDisplay));
        frame->UpdateTitle();
    }
}

void CGraphViewVib2::onEndPrinting(plat::Dc& dc, plat::PrintInfo& info) {
    CGraphView::onEndPrinting(dc, info);
    if (plat::FrameWindow* frame = parentFrame()) frame->invalidate(true);
}

std::string CGraphViewVib2::DefaultGraphicsName() const {
    const CTavApp* app = TavApp();
    if (app && app->m_bAcquisitionMode) return plat::loadString(kSaveGraphicsName);
    const CAnalyzerDoc* doc = GetAnalyzerDoc();
    std::string title = doc ? doc->title() : std::string();
    // Cuts at the first dot, not the last: "run.1.dat" becomes "run". Without a document the name
    // is empty.
    const std::size_t dot = title.find('.');
    if (dot != std::string::npos) title.erase(dot);
    return title;
}

void CGraphViewVib2::OnSaveGraphics() {
    std::string name = DefaultGraphicsName();
    int format = 0, bits = 0;
    // The name goes in as a suggestion, along with format and bits for the call to set; a false
    // result ends the command with nothing written.
    if (!ExportGraphics(name, format, bits, true)) return;
    SaveGraphics(name, format, bits, false);
}

// Every domain other than CODE_TIME counts as a spectrum view. The domain is remembered because
// signing off must reach the same side as signing on, even if m_nDomain has changed since. Without
// an application object the flags stay as they were.
void CGraphViewVib2::RegisterLive(u32 domain, bool on) {
    CTavApp* app = TavApp();
    if (!app) return;
    if (domain == CODE_TIME) app->RegisterTimeView(on);
    else app->RegisterSpectrumView(on);
    m_bRegistered = on;
    m_nRegisteredDomain = on ? domain : 0;
}

void CGraphViewVib2::ForcedIdlePass() {
    if (plat::Application* app = plat::Application::instance()) app->updateCommandUi();
}
