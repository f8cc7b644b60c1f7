/*
 * Sets up the XY graph view, sizes its panes and axes, loads and saves its settings, and converts
 * between flat data-set numbers and pane positions. The constructor fills the fonts and default
 * values, then the axes, then reads the stored settings, and last connects commands to the view's
 * methods. m_DataSets, m_PaneRects and m_YAxes run in parallel, one entry per pane, and
 * SetPaneCount gives them the same length. The data-set lists hold borrowed pointers, so resizing
 * them frees no curves.
 */
#include "graphs/gview.h"

#include <algorithm>

#include "common/kestapp.h"
#include "common/textctrl.h"
#include "graphs/graph_ids.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/control.h"

namespace {

// A colour as two 16-bit halves, each defaulting to the current half.
plat::ColorRef ReadColor(const std::string& section, const std::string& key, plat::ColorRef current) {
    const int low = CKestApp::GetRegInt(section, key + "L", int(current & 0xFFFF), true);
    const int high = CKestApp::GetRegInt(section, key + "H", int(current >> 16), true);
    // Masking the low half keeps a stored value that is negative or wider than 16 bits from
    // spilling into the upper half.
    return (plat::ColorRef(high) << 16) | (plat::ColorRef(low) & 0xFFFF);
}

// Splits the colour the way ReadColor joins it: 0xC0C0C0 is stored as 49344 (0xC0C0) under L and
// 192 (0x00C0) under H.
void WriteColor(const std::string& section, const std::string& key, plat::ColorRef colour) {
    CKestApp::SetRegInt(section, key + "L", int(colour & 0xFFFF), true);
    CKestApp::SetRegInt(section, key + "H", int(colour >> 16), true);
}

constexpr int kLastGridStyle = 4;   // solid, dash, dot, dash-dot, dash-dot-dot

} // namespace

CGraphView::CGraphView() : m_crBackground(plat::sysColor(plat::SysColor::BtnFace)) {
    MakeLogFont(&m_lfCaption, -11, 400, "Arial");
    MakeLogFont(&m_lfLabel, -11, 400, "Arial");
    MakeLogFont(&m_lfTitle, -15, 700, "Arial");
    MakeLogFont(&m_lfReadout, -11, 400, "MS Sans Serif");
    m_strTitle = "Analyzer Title";
    m_bShowTitle = false;
    m_DataSets.resize(1);
    m_PaneRects.resize(1);
    SetYAxisCount(1);
    m_XAxis.Init(0, &m_lfCaption, &m_lfLabel);
    InitDefaultColors();
    // The members must already hold their defaults here, because LoadSettings passes them as
    // fallbacks. At this point m_strSection is still kSection, whatever a derived class assigns
    // later.
    CGraphView::LoadSettings();

    onCommand(ID_ZOOM_IN_X, [this] { OnZoomInX(); });
    onCommand(ID_ZOOM_IN_Y, [this] { OnZoomInY(); });
    onCommand(ID_ZOOM_IN_XY, [this] { OnZoomInXY(); });
    onCommand(ID_ZOOM_OUT, [this] { OnZoomOut(); });
    onCommand(ID_MODE_POSITION, [this] { OnPosition(); });
    onCommand(ID_MODE_MEASURE, [this] { OnMeasure(); });
    onUpdateUi(ID_ZOOM_IN_X, [this](plat::CmdUI& ui) { ui.setRadio(m_nMouseMode == kZoomX); });
    onUpdateUi(ID_ZOOM_IN_Y, [this](plat::CmdUI& ui) { ui.setRadio(m_nMouseMode == kZoomY); });
    onUpdateUi(ID_ZOOM_IN_XY, [this](plat::CmdUI& ui) { ui.setRadio(m_nMouseMode == kZoomXY); });
    onUpdateUi(ID_MODE_POSITION, [this](plat::CmdUI& ui) { ui.setRadio(m_nMouseMode == kPosition); });
    onUpdateUi(ID_MODE_MEASURE, [this](plat::CmdUI& ui) { ui.setRadio(m_nMouseMode == kMeasure); });
    // A single record leaves nothing to undo, so the command needs at least two.
    onUpdateUi(ID_ZOOM_OUT, [this](plat::CmdUI& ui) { ui.enable(XHistory().size() > 1); });
    onCommand(ID_AUTO_SCALE_Y, [this] { OnAutoScaleY(); });
    onCommand(ID_CURSOR_RIGHT, [this] { OnCursorRight(); });
    onCommand(ID_CURSOR_LEFT, [this] { OnCursorLeft(); });
    onCommand(ID_VIEW_PROPERTIES, [this] { ShowProperties(kPageRanges, 0); });
    onUpdateUi(ID_VIEW_PROPERTIES, [](plat::CmdUI& ui) { ui.enable(true); });
    onCommand(plat::cmd::EditCopy, [this] { OnEditCopy(); });
    onCommand(plat::cmd::FilePrint, [this] { plat::printDocument(*this); });
    onCommand(plat::cmd::FilePrintPreview, [this] { plat::printPreview(*this); });
    addHandler(UM_APPLY_PROPERTIES, [this](plat::WParam w, plat::LParam) {
        OnApplyProperties(int(w));
        return plat::LResult(0);
    });
}

CGraphView::~CGraphView() = default;

// Initialises every axis again, including those that already existed, and leaves the data-set
// lists and pane rectangles alone. A negative count gives no axes.
void CGraphView::SetYAxisCount(int n) {
    m_YAxes.resize(std::size_t(std::max(0, n)));
    for (CGraphAxis& axis : m_YAxes) {
        axis.Init(1, &m_lfCaption, &m_lfLabel);
        axis.m_pMeasurer = m_pMeasurer;
    }
}

// A count below 1 gives one pane. Growing from 1 to 2 initialises only axis 1, so axis 0 keeps its
// state; the resize may move the axes in memory, so pointers into m_YAxes do not survive it.
void CGraphView::SetPaneCount(int n) {
    n = std::max(1, n);
    m_DataSets.resize(std::size_t(n));
    m_PaneRects.resize(std::size_t(n));
    const std::size_t old = m_YAxes.size();
    m_YAxes.resize(std::size_t(n));
    for (std::size_t i = old; i < m_YAxes.size(); ++i) {
        m_YAxes[i].Init(1, &m_lfCaption, &m_lfLabel);
        m_YAxes[i].m_pMeasurer = m_pMeasurer;
    }
}

// Null selects the default measurer. The pointer is kept but not owned, so the measurer must
// outlive its use here; axes added later pick it up from m_pMeasurer.
void CGraphView::SetTextMeasurer(const CTextMeasurer* measurer) {
    m_pMeasurer = measurer ? measurer : &CTextMeasurer::Default();
    m_XAxis.m_pMeasurer = m_pMeasurer;
    for (CGraphAxis& axis : m_YAxes) axis.m_pMeasurer = m_pMeasurer;
}

void CGraphView::InitDefaultColors() {
    static const plat::ColorRef kColors[kDefaultColorCount] = {0xFF0000, 0x800080, 0x0000FF, 0x000080, 0x008000,
                                                               0x800000, 0x008080, 0x800080, 0x0000FF, 0x000080,
                                                               0x008000, 0x800000, 0x008080};
    m_DefaultColors.insert(m_DefaultColors.end(), std::begin(kColors), std::end(kColors));
}

plat::ColorRef CGraphView::DefaultCurveColor(int k) const {
    // More curves than colours wrap around the table rather than read past it.
    if (m_DefaultColors.empty()) return 0;
    // Curve 13 gets entry 0 again. A negative k becomes a large unsigned number and still yields
    // an index inside the table.
    return m_DefaultColors[std::size_t(k) % m_DefaultColors.size()];
}

const CLineView* CGraphView::ReferenceDataSet(int pane) const {
    if (pane < 0 || pane >= GetPaneCount() || m_DataSets[std::size_t(pane)].empty()) return nullptr;
    return m_DataSets[std::size_t(pane)].front();
}

const CFPointArray* CGraphView::ReferenceCurve(int pane) const {
    const CLineView* set = ReferenceDataSet(pane);
    return set ? set->ReferenceCurve() : nullptr;
}

void CGraphView::SaveSettings() {
    CKestApp::SetRegInt(m_strSection, "Show Title", m_bShowTitle ? 1 : 0, true);
    CKestApp::SetRegString(m_strSection, "Title", m_strTitle, true);
    WriteColor(m_strSection, "GridCol", m_crGrid);
    WriteColor(m_strSection, "PlotBkCol", m_crPlotBackground);
    WriteColor(m_strSection, "TitleCol", m_crTitle);
    CKestApp::SetRegInt(m_strSection, "Grid Style", m_nGridStyle, true);
    WriteLogFont(m_strSection, "Title Font", &m_lfTitle);
}

void CGraphView::LoadSettings() {
    m_bShowTitle = CKestApp::GetRegInt(m_strSection, "Show Title", m_bShowTitle ? 1 : 0, true) != 0;
    m_strTitle = CKestApp::GetRegString(m_strSection, "Title", m_strTitle, true);
    m_crGrid = ReadColor(m_strSection, "GridCol", m_crGrid);
    m_crPlotBackground = ReadColor(m_strSection, "PlotBkCol", m_crPlotBackground);
    m_crTitle = ReadColor(m_strSection, "TitleCol", m_crTitle);
    // A style outside the five pen styles would give no grid (or an odd one)
    // and an unselectable entry on the General page.
    const int style = CKestApp::GetRegInt(m_strSection, "Grid Style", m_nGridStyle, true);
    if (style >= 0 && style <= kLastGridStyle) m_nGridStyle = style;
    m_lfTitle = ReadLogFont(m_strSection, "Title Font", &m_lfTitle);
}

int CGraphView::GetDataSetCount() const {
    int n = 0;
    for (const auto& pane : m_DataSets) n += int(pane.size());
    return n;
}

// Adds up the sets of the panes before this one: with 2 sets in pane 0, pane 1 index 0 is number
// 2. The index itself is not checked.
int CGraphView::GetDataSetNumber(int pane, int index) const {
    int n = 0;
    for (int p = 0; p < pane && p < GetPaneCount(); ++p) n += int(m_DataSets[std::size_t(p)].size());
    return n + index;
}

// The inverse of GetDataSetNumber, subtracting pane sizes until the rest fits: with 2 sets in pane
// 0, number 2 leaves 0 and so means pane 1, index 0. Either output pointer may be null.
bool CGraphView::FindDataSet(int number, int* pane, int* index) const {
    int n = number;
    for (int p = 0; p < GetPaneCount(); ++p) {
        const int count = int(m_DataSets[std::size_t(p)].size());
        if (n < count) {
            if (pane) *pane = p;
            if (index) *index = n;
            // A negative number fits the first pane at once and leaves a negative index, so the
            // outputs count only when the result is true.
            return number >= 0;
        }
        n -= count;
    }
    if (pane) *pane = -1;
    if (index) *index = -1;
    return false;
}

bool CGraphView::onCreate() {
    // The handlers choose the pointer shape (resize within reach of a cursor).
    setCursor(plat::Cursor::Arrow);
    return true;
}
