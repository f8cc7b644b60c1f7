// The band-selection frame: its bars, its signal offers and the band curves
// from the area-scan document's accumulated spectra.
#include "graphs/fbndmdi.h"

#include <cstdio>

#include "app/tavdoc.h"
#include "graphs/graph_ids.h"
#include "graphs/gview2.h"
#include "platform/base/text.h"
#include "platform/base/debug_trace.h"
#include "platform/ui/application.h"
#include "resources/toolbars.h"

namespace {

using B = res::ToolButtonDef;
B Button(u32 command, const char* tip) { return B{.command = command, .kind = B::Button, .tip = tip}; }
B Sep() { return B{.kind = B::Separator}; }
// Buttons that show a mark (the mouse modes, the editor's open state).
B Marked(u32 command, const char* tip) { return B{.command = command, .kind = B::Check, .tip = tip}; }

// The band window's toolbar. The "3rd Octave" check is a check button of
// the bar, so that the bar's idle update sets its mark and enabled state from
// the view's update handler and its click reaches the view as the command.
const res::ToolbarDef& BandToolbar() {
    // Built on the first call and then reused, so the string resource for the last tip is loaded
    // at that point and not during static initialisation.
    static const res::ToolbarDef def{
        .id = IDR_FREQ_BAND_TOOLBAR,
        .buttons = {Marked(ID_MODE_POSITION, "Position"), Marked(ID_MODE_MEASURE, "Measure"),
                    Marked(ID_SELECT_BANDS, "Select Bands"), Button(ID_ZOOM_IN_X, "Zoom X"),
                    Button(ID_ZOOM_IN_Y, "Zoom Y"), Button(ID_ZOOM_IN_XY, "Zoom XY"), Button(ID_ZOOM_OUT, "Zoom Out"),
                    Sep(), Button(ID_AUTO_SCALE_Y, "Auto Y"), Sep(), Button(CSignalSelection::kCmdDomainMode, "Domain"),
                    Button(CSignalSelection::kCmdChannelA, "A"), Button(CSignalSelection::kCmdChannelB, "B"),
                    Button(CSignalSelection::kCmdTwoChannel, "A&B"),
                    Button(CSignalSelection::kCmdDisplayMode, "Display"), Sep(),
                    Marked(ID_FREQUENCY_BAND_EDITOR, "Editor"), Sep(),
                    B{.command = ID_SELECT_THIRD_OCTAVE_BANDS, .kind = B::Check,
                      .tip = plat::loadString(IDS_THIRD_OCTAVE_CHECK)}}};
    return def;
}

// The signals that BuildBandCurves reads from the average spectrum of a single channel.
bool IsPlain(u32 s) {
    return s == CODE_DISPLACEMENT || s == CODE_VELOCITY || s == CODE_FORCE || s == CODE_ACCELERATION ||
           s == CODE_VOLTAGE;
}
// Treats the auto-power codes as one unbroken range from displacement to voltage, so a code
// numbered in between would count as an auto power too.
bool IsAutoPower(u32 s) { return s >= CODE_AP_DISPLACEMENT && s <= CODE_AP_VOLTAGE; }

// The accumulated entry of curve c, or null when the document has none.
template <class A>
const A* AccumulatedEntry(const CFrameArrayOf<A>& array, int c, int frames) {
    // The average is stored behind the frames. With 4 frames, curve 0 reads slot 4 and curves 1 to
    // 4 read slots 0 to 3.
    const int slot = c == 0 ? frames : c - 1;
    // A slot that exists but holds no values counts as missing, so callers need to test only for
    // null.
    if (slot < 0 || slot >= array.GetSize() || array[slot].GetSize() == 0) return nullptr;
    return &array[slot];
}

} // namespace

CFreqBandMDI::CFreqBandMDI() = default;
CFreqBandMDI::~CFreqBandMDI() = default;

// Null when no document is active and also when the active one is of another type, so callers have
// to test the result.
CTavDoc* CFreqBandMDI::GetTavDoc() const { return dynamic_cast<CTavDoc*>(activeDocument()); }

const std::vector<plat::MenuDef>& CFreqBandMDI::BandMenu() {
    using M = plat::MenuDef;
    // The lambda runs once; later calls return the same menu. The band modes come first, then the
    // zoom, signal and bar items, and the editor last.
    static const std::vector<M> menu = [] {
        std::vector<M> items = {M{"&Position", ID_MODE_POSITION}, M{"M&easure", ID_MODE_MEASURE},
                                M{"Select Ba&nds", ID_SELECT_BANDS}, M::separator()};
        for (M& item : ZoomItems()) items.push_back(std::move(item));
        for (M& item : SignalAndBarItems()) items.push_back(std::move(item));
        items.push_back(M{"&Frequency Band Editor", ID_FREQUENCY_BAND_EDITOR});
        return std::vector<M>{
            M{"&Edit", 0, {M{"&Delete\tDel", ID_DELETE_BAND}, M{"D&elete All", ID_DELETE_ALL_BANDS}}},
            M{"&Analyzer", 0, std::move(items)}};
    }();
    return menu;
}

bool CFreqBandMDI::onCreate() {
    // The graph frame's own creation is skipped: this one has other bars.
    if (!CGraphMDI::onCreate()) return false;
    setMenu(plat::Menu::fromDefinition(BandMenu()));
    setAccelerators(GraphAccelerators());
    // The frame is of no use without its toolbar and readout, so a failure of either one makes the
    // whole creation fail.
    if (!m_wndToolBar.create(*this, BandToolbar(), plat::DockSide::Top)) {
        plat::debugTrace("Failed to create toolbar\n");
        return false;
    }
    if (!m_wndReadout.Create(*this, IDD_GRAPH_READOUT)) {
        plat::debugTrace("Failed to create dialog bar\n");
        return false;
    }
    return CreateFrameBar();
}

void CFreqBandMDI::UpdateSignalSelection() {
    CAnalyzerDoc* doc = GetAnalyzerDoc();
    // Without an analyzer document or its settings the selection stays as it was.
    if (!doc || !doc->m_pAdc) return;
    // A fast scan counts as frequency domain even when the domain flag itself is off.
    const bool fft = doc->m_pAdc->m_bFrequencyDomain != 0 || doc->m_pAdc->m_fastScan.m_bOn != 0;
    m_Signal.Init(doc->m_pAdc, 3, false, fft, false, false);
}

void CFreqBandMDI::onMdiActivate(bool active) {
    CGraphMDI::onMdiActivate(active);
    if (!active) return;
    // Has to run before UpdateTitle, because the title is put together from the labels of
    // m_Signal.
    UpdateSignalSelection();
    UpdateTitle();
    if (m_bFirstActivation) {
        // Cleared before the message goes out, so that an activation arising while the view
        // handles it does not send it again.
        m_bFirstActivation = false;
        if (plat::View* view = activeView()) view->send(UM_SET_DISPLAY_MODE, 0, 0);
    }
}

std::string CFreqBandMDI::GetTitleText() {
    const plat::Document* doc = activeDocument();
    return (doc ? doc->title() : std::string()) + " - " + plat::loadString(CODE_FREQ_BAND_SEL) + " [ " +
           m_Signal.GetDomainLabel() + " - " + m_Signal.GetChannelLabel() + " - " + m_Signal.GetDisplayLabel() + " ]";
}

// The signal code picks the source: plain signals read the average spectrum and auto powers the
// average power, each from channel 0 (A) or 1 (B). H1 and FRF both read m_AvgRatio, whatever the
// channel is.
bool CFreqBandMDI::BuildBandCurves(CLineView* set) {
    const CTavDoc* doc = GetTavDoc();
    const CAdc* a = GetSettings();
    if (!set) return false;
    const u32 signal = m_Signal.m_nSignal;
    const int channel = m_Signal.m_nChannel;
    // Includes the null tests of the document and the settings. The loop uses either one only
    // while filled is true, which implies that both exist.
    const bool served = doc && a && ((IsPlain(signal) && (channel == 0 || channel == 1)) ||
                                     signal == CODE_H1 || signal == CODE_FRF ||
                                     (IsAutoPower(signal) && (channel == 0 || channel == 1)));
    // A signal without a band source must not leave an old curve behind: the
    // view's dB conversion would convert it again at every refresh.
    bool filled = served;
    const float scale = GetVoltageScale();
    for (int c = 0; c < int(set->m_Curves.size()); ++c) {
        CFPointArray& curve = set->m_Curves[std::size_t(c)];
        // After the first curve without an entry, the remaining curves are emptied here without
        // looking for theirs.
        if (!filled) {
            curve.RemoveAll();
            continue;
        }
        const int frames = a->m_nFrames;
        if (IsPlain(signal)) {
            const auto* v = AccumulatedEntry(channel == 0 ? doc->m_AvgSpectrumA : doc->m_AvgSpectrumB, c, frames);
            if (v) FillSpectrumCurves(*a, &curve, nullptr, *v, scale);
            else filled = false;
        } else if (IsAutoPower(signal)) {
            const auto* p = AccumulatedEntry(channel == 0 ? doc->m_AvgPowerA : doc->m_AvgPowerB, c, frames);
            if (p) FillAutoPowerCurve(*a, curve, *p, scale);
            else filled = false;
        } else {
            const auto* h = AccumulatedEntry(doc->m_AvgRatio, c, frames);
            if (h) FillSpectrumCurves(*a, &curve, nullptr, *h, scale);
            else filled = false;
        }
        if (!filled) curve.RemoveAll();
    }
    // Also empties the curves filled before the miss. If curves 0 and 1 were found and curve 2 was
    // not, all of them end up empty, so the set is never left half filled.
    if (!filled)
        for (CFPointArray& curve : set->m_Curves) curve.RemoveAll();
    return filled;
}
