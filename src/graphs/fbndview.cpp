// The band view: band operations on the working list, the band drawing, the
// drag that draws a band, selection and the commands.
#include "graphs/fbndview.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <cstdio>

#include "app/tavdoc.h"
#include "common/kestapp.h"
#include "graphs/fbndmdi.h"
#include "platform/ui/message.h"
#include "platform/ui/modal.h"

CFreqBandView::CFreqBandView() {
    // Only a starting value: onInitialUpdate switches to the position mode when the bands cannot
    // be edited.
    m_nMouseMode = m_nCursorMode = kBandSelect;
    onCommand(ID_SELECT_BANDS, [this] { OnSelectBands(); });
    onCommand(ID_DELETE_BAND, [this] { OnDeleteBand(); });
    onCommand(ID_DELETE_ALL_BANDS, [this] { OnDeleteAllBands(); });
    onCommand(ID_FREQUENCY_BAND_EDITOR, [this] { OnFrequencyBandEditor(); });
    onCommand(ID_SELECT_THIRD_OCTAVE_BANDS, [this] { OnSelectThirdOctaveBands(); });
    onUpdateUi(ID_SELECT_BANDS, [this](plat::CmdUI& ui) {
        // Gives a view whose document was not there earlier another chance at each update; once
        // bands are attached the call returns at once.
        AttachFromDocument();
        ui.enable(IsEditable());
        ui.setRadio(m_nMouseMode == kBandSelect);
    });
    onUpdateUi(ID_DELETE_BAND, [this](plat::CmdUI& ui) { ui.enable(CanDeleteBand()); });
    onUpdateUi(ID_DELETE_ALL_BANDS, [this](plat::CmdUI& ui) { ui.enable(CanDeleteAllBands()); });
    onUpdateUi(ID_FREQUENCY_BAND_EDITOR, [this](plat::CmdUI& ui) {
        ui.enable(true);
        ui.setCheck(m_bEditorOpen ? 1 : 0);
    });
    onUpdateUi(ID_SELECT_THIRD_OCTAVE_BANDS, [this](plat::CmdUI& ui) {
        ui.enable(IsEditable());
        ui.setCheck(*m_pThirdOctave == 1 ? 1 : 0);
    });
}

CFreqBandView::~CFreqBandView() {
    // The editor's window goes with the view, its position unstored.
    if (m_Dlg.isCreated()) m_Dlg.destroy();
}

// Keeps the pointers and copies nothing, so the list and the flag must outlive the view or be
// replaced by another call.
void CFreqBandView::AttachBands(CBandDataArray* bands, int* thirdOctave, bool available, bool editable) {
    m_pBands = bands;
    // A null flag is replaced by the view's own, so the handlers can dereference m_pThirdOctave
    // without a test.
    m_pThirdOctave = thirdOctave ? thirdOctave : &m_bOwnThirdOctave;
    m_bThirdOctaveAvailable = available ? 1 : 0;
    m_bEditable = editable;
    // The index belonged to the previous list and means nothing in the new one.
    m_nSelectedBand = -1;
    if (m_bEditorOpen) m_Dlg.FillGrid();
    Invalidate();
}

void CFreqBandView::AttachFromDocument() {
    // Bands already attached are kept, so the third-octave and editable states stay those found
    // when the document's list was attached.
    if (m_pBands) return;
    auto* doc = dynamic_cast<CTavDoc*>(document());
    if (!doc) return;
    const bool thirds = doc->m_pAdc && doc->m_pAdc->m_nThirdOctaveCount > 0;
    const bool editable = !doc->m_bReadOnly && doc->m_nSpectraBase != 0;
    AttachBands(&doc->m_EditBands, &doc->m_bThirdOctaveBands, thirds, editable);
}

// Checks the index against the present count at each call, because the list is shared with its
// owner and may have become shorter. Use this and not m_nSelectedBand before reading a record.
int CFreqBandView::GetSelectedBand() const {
    return m_pBands && m_nSelectedBand >= 0 && m_nSelectedBand < m_pBands->GetBandCount() ? m_nSelectedBand : -1;
}

// The band operations work on the first curve of the first data set, the one BuildBandCurves fills
// with the average. Null when there is no such curve; the curve itself may still be empty.
const CFPointArray* CFreqBandView::Spectrum() const {
    if (m_DataSets.empty() || m_DataSets[0].empty() || !m_DataSets[0][0] || m_DataSets[0][0]->m_Curves.empty())
        return nullptr;
    return &m_DataSets[0][0]->m_Curves[0];
}

CFreqBandMDI* CFreqBandView::GetBandFrame() const { return dynamic_cast<CFreqBandMDI*>(parentFrame()); }

void CFreqBandView::Invalidate() {
    // The list operations may run before the window exists, when there is nothing to repaint.
    if (isCreated()) invalidate(false);
}

// ------------------------------------------------------------ band operations

namespace {

// The index of line x, or -1 when x lies outside the spectrum's lines (or
// the spectrum has none to give).
i32 LineOf(const CFPointArray& s, float x) {
    if (s.GetSize() == 0) return -1;
    i32 out = 0;
    const i32 i = s.FindIndex(x, true, &out);
    // A set out flag rejects x even though an index came back.
    return i < 0 || out ? -1 : i;
}

// The first strictly largest line of [i0, i1], starting from `start` at i0.
float PeakOf(const CFPointArray& s, i32 i0, i32 i1, float start) {
    // Returns start itself, not s[i0].x, when no later line is higher. Levels 2, 5, 5, 3 give the
    // x of the second line, since an equal level does not replace the one found first.
    float p = start, m = s[i0].y;
    for (i32 k = i0 + 1; k <= i1; ++k)
        if (s[k].y > m) {
            m = s[k].y;
            p = s[k].x;
        }
    return p;
}

// Compares the floats exactly, without a tolerance, so two bands differ as soon as one edge or the
// peak does. Only record 0 of each band is looked at.
bool SameBand(const CBandDataArray& bands, float s, float e, float p) {
    for (int b = 0; b < bands.GetBandCount(); ++b) {
        const CBandFrameData& r = bands.Record(b, 0);
        if (r.GetStart() == s && r.GetEnd() == e && r.GetPeak() == p) return true;
    }
    return false;
}

// Takes over the record layout but no bands, so that records of the new list fit the old one when
// they are copied back.
CBandDataArray EmptyLike(const CBandDataArray& a) {
    return CBandDataArray(a.GetPointsPerRecord(), a.GetComplexEnable(), a.GetTwoChannelEnable(), a.GetPowerEnable(),
                          a.GetMagnitudeEnable(), a.GetFramesPerBand());
}

} // namespace

// The common end of a drawn and a typed band: puts the edges in order, finds the highest line
// between them and inserts the band. Edges of 300 and 100 become 100 and 300. On -1 the list,
// *start and *end are unchanged.
int CFreqBandView::CommitBand(float* start, float* end, bool updateEditor) {
    const CFPointArray* s = Spectrum();
    if (!m_pBands || !s) return -1;
    const float lo = std::min(*start, *end), hi = std::max(*start, *end);
    const i32 i0 = LineOf(*s, lo), i1 = LineOf(*s, hi);
    if (i0 < 0 || i1 < 0) return -1;
    const float p = PeakOf(*s, i0, i1, lo);
    if (SameBand(*m_pBands, lo, hi, p)) {
        // A running drag has hidden the pointer and captured the mouse; both are given back before
        // the message box needs them.
        if (m_bPointerHidden) {
            m_bPointerHidden = false;
            showCursor(true);
        }
        if (isCreated() && capture() == this) releaseCapture();
        plat::messageBoxId(IDS_IDENTICAL_BAND, plat::mb::Ok);
        return -1;
    }
    *start = lo;
    *end = hi;
    const int index = m_pBands->InsertBand(lo, hi, p);
    // A band typed into the editor arrives with updateEditor false, so its row is not updated from
    // here.
    if (updateEditor && m_bEditorOpen && m_Dlg.HasGrid()) m_Dlg.UpdateBandRow(lo, hi, p, m_pBands->FindBand(lo));
    Invalidate();
    return index;
}

// Works on its own copies of the edges, so the caller does not see them swapped. *peak is written
// only on success.
bool CFreqBandView::InsertTypedBand(float start, float end, float* peak) {
    const int index = CommitBand(&start, &end, false);
    if (index < 0) return false;
    *peak = m_pBands->Record(index, 0).GetPeak();
    return true;
}

// Removes the first band whose two edges match exactly; the peak is not compared. Nothing happens
// when none matches.
void CFreqBandView::DeleteBand(float start, float end) {
    if (!m_pBands) return;
    for (int b = 0; b < m_pBands->GetBandCount(); ++b) {
        const CBandFrameData& r = m_pBands->Record(b, 0);
        if (r.GetStart() != start || r.GetEnd() != end) continue;
        m_pBands->RemoveBand(b);
        if (b == m_nSelectedBand) m_nSelectedBand = -1;
        else if (b < m_nSelectedBand) --m_nSelectedBand;
        Invalidate();
        return;
    }
}

bool CFreqBandView::AcquisitionBand(float* lowest, float* highest) const {
    // Settings in m_pAcquisition take precedence over those from GetSettings.
    const CAdc* a = m_pAcquisition ? m_pAcquisition : GetSettings();
    if (!a) return false;
    if (a->m_fastScan.m_bOn) {
        // The percentage is the full width around the centre, hence the division by 200. A centre
        // of 1000 with 10 percent gives 950 to 1050.
        const double c = a->m_fastScan.m_fCentre, p = a->m_fastScan.m_nPercent;
        *lowest = float(c * (1.0 - p / 200.0));
        *highest = float(c * (1.0 + p / 200.0));
    } else {
        *lowest = float(a->m_dActualStart);
        *highest = float(a->m_dActualStop);
    }
    return true;
}

bool CFreqBandView::IsInBandwidth(float* f) {
    float a = 0, b = 0;
    const CFPointArray* s = Spectrum();
    // Written as a negated range test so that a NaN is refused as well. The limits themselves are
    // allowed.
    if (!AcquisitionBand(&a, &b) || !(*f >= a && *f <= b) || !s || s->GetSize() == 0) {
        plat::messageBoxId(IDS_OUTSIDE_BANDWIDTH, plat::mb::Ok);
        return false;
    }
    *f = s->NearestX(*f);
    return true;
}

namespace {

// A band table whose delimiter is the configured one: read as the importer
// reads tables (blanks and tabs), so that a saved table loads back.
bool ReadTableWithDelimiter(const std::string& path, char delimiter, std::string* contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *contents = s.str();
    // With a semicolon as delimiter, "100;200;150" becomes three columns separated by tabs.
    std::replace(contents->begin(), contents->end(), delimiter, '\t');
    return true;
}

} // namespace

// Reads into a list of its own, so that a table that cannot be read, holds no bands or is declined
// at the prompt leaves the present bands alone. They are removed only after the last check has
// passed.
bool CFreqBandView::LoadBands(const std::string& fileName, bool fromClipboard) {
    const CFPointArray* s = Spectrum();
    if (!m_pBands) return false;
    float a = 0, b = 0;
    if (!AcquisitionBand(&a, &b)) return false;
    CBandDataArray read = EmptyLike(*m_pBands);
    i32 count = 0;
    const char delimiter = char(CKestApp::GetRegInt("ASCII", "Delimiter", 9, false));
    std::string contents;
    if (fromClipboard) {
        count = read.PasteFromClipboard(this, a, b);
    } else if (delimiter != '\t' && delimiter != ' ' && delimiter != '\n' && delimiter != '\r' &&
               ReadTableWithDelimiter(fileName, delimiter, &contents)) {
        count = read.InsertBandsFromTable(contents, a, b);
    } else {
        // Tabs, blanks and line ends need no replacing. A file that ReadTableWithDelimiter could
        // not open ends up here as well.
        count = read.ImportTable(fileName, a, b);
    }
    if (count == 0 || read.GetBandCount() == 0) return false;
    if (!s || s->GetSize() == 0) return false;
    bool offLine = false;
    // Stops at the first edge or peak that is not exactly on a spectrum line, since the user is
    // asked once for the whole table. With lines at 100 and 102, an edge at 101 is enough to bring
    // up the question.
    for (int k = 0; k < read.GetBandCount() && !offLine; ++k) {
        const CBandFrameData& r = read.Record(k, 0);
        offLine = s->NearestX(r.GetStart()) != r.GetStart() || s->NearestX(r.GetEnd()) != r.GetEnd() ||
                  s->NearestX(r.GetPeak()) != r.GetPeak();
    }
    if (offLine && plat::messageBoxId(IDS_ADJUST_BANDS, plat::mb::OkCancel) != plat::id::Ok)
        return false;
    m_pBands->RemoveAll();
    for (int k = 0; k < read.GetBandCount(); ++k) {
        const CBandFrameData& r = read.Record(k, 0);
        const float st = s->NearestX(r.GetStart()), en = s->NearestX(r.GetEnd());
        float peak = r.GetPeak();
        if (!(peak >= st && peak <= en)) peak = s->NearestX(peak);
        // Two bands that snap to the same lines would be one band twice.
        if (!SameBand(*m_pBands, st, en, peak)) m_pBands->InsertBand(st, en, peak);
    }
    if (isCreated()) {
        invalidate(false);
        updateNow();
    }
    return true;
}

// Finds the peaks again from the present spectrum while the edges stay as they are. A band with an
// edge outside the spectrum is dropped. The result is collected in a second list because the old
// one is still being read.
void CFreqBandView::CalcPeaks() {
    const CFPointArray* s = Spectrum();
    if (!m_pBands || !s) return;
    CBandDataArray result = EmptyLike(*m_pBands);
    for (int b = 0; b < m_pBands->GetBandCount(); ++b) {
        const CBandFrameData& r = m_pBands->Record(b, 0);
        const i32 i0 = LineOf(*s, r.GetStart()), i1 = LineOf(*s, r.GetEnd());
        if (i0 < 0 || i1 < 0) continue;
        // Keeps the peak between the band's own edges even if the line found for an edge does not
        // coincide with it. std::clamp needs the start not to exceed the end.
        const float p = std::clamp(PeakOf(*s, i0, i1, r.GetStart()), r.GetStart(), r.GetEnd());
        result.InsertBand(r.GetStart(), r.GetEnd(), p);
    }
    m_pBands->RemoveAll();
    for (int i = 0; i < result.GetSize(); ++i) {
        m_pBands->SetSize(i + 1);
        (*m_pBands)[i] = result[i];
    }
    if (isCreated()) {
        invalidate(false);
        updateNow();
    }
}

// ------------------------------------------------------------ drawing

void CFreqBandView::CalcBandPixels() {
    // Cleared before the early return, so that without a spectrum or panes the drawing and the hit
    // test find no columns instead of outdated ones.
    m_LeftCols.clear();
    m_RightCols.clear();
    m_PeakLeftCols.clear();
    m_PeakRightCols.clear();
    const CFPointArray* s = Spectrum();
    if (!m_pBands || !s || s->GetSize() < 2 || m_PaneRects.empty() || m_YAxes.empty()) {
        return;
    }
    const float h = ((*s)[1].x - (*s)[0].x) / 2.0f;
    std::vector<plat::Point> pts;
    CFPointArray temp;
    temp.SetSize(4);
    for (int b = 0; b < m_pBands->GetBandCount(); ++b) {
        const CBandFrameData& r = m_pBands->Record(b, 0);
        temp[0] = FPOINT(r.GetStart() - h, 0);
        temp[1] = FPOINT(r.GetEnd() + h, 0);
        temp[2] = FPOINT(r.GetPeak() - h, 0);
        temp[3] = FPOINT(r.GetPeak() + h, 0);
        CurveToPoints(&temp, 0, pts, 0, 3);
        m_LeftCols.push_back(pts[0].x);
        m_RightCols.push_back(pts[1].x);
        m_PeakLeftCols.push_back(pts[2].x);
        m_PeakRightCols.push_back(pts[3].x);
    }
    CFPointArray limits;
    limits.SetSize(2);
    limits[0] = FPOINT(s->GetXMin(), 0);
    limits[1] = FPOINT(s->GetXMax(), 0);
    // Without a usable X range the first and last lines serve as the limits.
    if (!(limits[0].x < limits[1].x)) {
        limits[0].x = (*s)[0].x;
        limits[1].x = (*s)[s->GetSize() - 1].x;
    }
    CurveToPoints(&limits, 0, pts, 0, 1);
    const plat::Rect& pane = m_PaneRects[0];
    m_nLeftLimit = std::max(pts[0].x, pane.left);
    // The 1 makes the right limit exclusive, like the right side of the pane it is compared with.
    m_nRightLimit = std::min(pts[1].x + 1, pane.right);
}

// Lists the plain fills of the bands first and the overlaps after them, so that the overlap colour
// ends up on top. The right sides are exclusive, hence the added 1.
std::vector<CFreqBandView::Fill> CFreqBandView::BandFills(const std::vector<int>& left, const std::vector<int>& right,
                                                          const CBandDataArray& bands) {
    std::vector<Fill> out;
    const int n = std::min<int>(int(left.size()), bands.GetBandCount());
    for (int b = 0; b < n; ++b) out.push_back({left[size_t(b)], right[size_t(b)] + 1, kBandFill});
    for (int i = 0; i < n; ++i) {
        const CBandFrameData& bi = bands.Record(i, 0);
        for (int j = i + 1; j < n; ++j) {
            const CBandFrameData& bj = bands.Record(j, 0);
            // Relies on the bands being ordered by start: once one starts behind the end of band
            // i, the later ones do too.
            if (bj.GetStart() > bi.GetEnd()) break;
            // Bands 100-200 and 150-300 overlap from the left of j to the right of i. If j is
            // 150-180 it lies wholly inside i, and its own columns are the overlap.
            if (bi.GetEnd() <= bj.GetEnd())
                out.push_back({left[size_t(j)], right[size_t(i)] + 1, kOverlapFill});
            else
                out.push_back({left[size_t(j)], right[size_t(j)] + 1, kOverlapFill});
        }
    }
    return out;
}

// Paints the fills first, then for each band its peak and its edge lines, so that the fills do not
// cover the lines. The caller's pen is put back at the end.
void CFreqBandView::DrawBands(plat::Dc& dc, int top, int bottom, const std::vector<int>& left,
                              const std::vector<int>& right, const std::vector<int>& peakLeft,
                              const std::vector<int>& peakRight, const CBandDataArray& bands) {
    for (const Fill& f : BandFills(left, right, bands)) dc.fillRect(plat::Rect(f.left, top, f.right, bottom), f.colour);
    const plat::Pen old = dc.selectPen(plat::Pen{plat::PenStyle::Solid, 1, kEdgeColour});
    const std::size_t n = std::min({left.size(), right.size(), peakLeft.size(), peakRight.size()});
    for (std::size_t b = 0; b < n; ++b) {
        dc.fillRect(plat::Rect(peakLeft[b], top, peakRight[b] + 1, bottom), kPeakFill);
        for (int x : {left[b], right[b]}) {
            dc.moveTo({x, top});
            dc.lineTo({x, bottom});
        }
    }
    dc.selectPen(old);
}

// Picks the narrowest band under x, so that a band lying inside a wider one can still be clicked.
// Of equally narrow bands the first wins, and a band not narrower than maxWidth is never hit.
int CFreqBandView::HitTestColumns(int x, const std::vector<int>& left, const std::vector<int>& right,
                                  const CBandDataArray& bands, float maxWidth) {
    int result = -1;
    float w = maxWidth;
    const int n = std::min<int>(int(left.size()), bands.GetBandCount());
    for (int b = 0; b < n; ++b) {
        if (x < left[size_t(b)] || x > right[size_t(b)]) continue;
        const float width = bands.Record(b, 0).GetEnd() - bands.Record(b, 0).GetStart();
        if (width < w) {
            result = b;
            w = width;
        }
    }
    return result;
}

int CFreqBandView::HitTestBand(int x) {
    if (!m_pBands) return -1;
    return HitTestColumns(x, m_LeftCols, m_RightCols, *m_pBands, m_XAxis.PixelToValue(m_nRightLimit));
}

void CFreqBandView::DrawPaneBackground(plat::Dc* dc, int pane) {
    AttachFromDocument();
    // The columns are computed anew at each paint, which keeps them in step with zoom and list;
    // HitTestBand uses those of the last paint.
    CalcBandPixels();
    if (!m_pBands || std::size_t(pane) >= m_PaneRects.size()) return;
    const plat::Rect& r = m_PaneRects[std::size_t(pane)];
    const int top = r.top + 1, bottom = r.bottom - 1;
    DrawBands(*dc, top, bottom, m_LeftCols, m_RightCols, m_PeakLeftCols, m_PeakRightCols, *m_pBands);
    const int sel = GetSelectedBand();
    // Inverted after the bands are drawn, so the selection shows over fills, peak and edges alike.
    if (sel >= 0 && std::size_t(sel) < m_LeftCols.size())
        dc->invertRect(plat::Rect(m_LeftCols[size_t(sel)], top, m_RightCols[size_t(sel)] + 1, bottom));
}

bool CFreqBandView::FetchCurves() {
    // The band window shows one pane; any other layout, or a parent that is not the band frame,
    // gets no curves.
    if (GetPaneCount() != 1 || m_DataSets.empty() || m_DataSets[0].empty()) return false;
    CFreqBandMDI* frame = GetBandFrame();
    return frame && frame->BuildBandCurves(m_DataSets[0][0]);
}

void CFreqBandView::onInitialUpdate() {
    CGraphViewVib2::onInitialUpdate();
    AttachFromDocument();
    // Needs the attachment above, which decides whether the bands are editable.
    if (IsEditable()) OnSelectBands();
    else OnPosition();
}

// ------------------------------------------------------------ the mouse

void CFreqBandView::InvertColumn(int x0, int x1) {
    if (x0 == x1 || !isCreated()) return;
    plat::Dc dc = windowDc();
    for (const plat::Rect& r : m_PaneRects)
        dc.invertRect(plat::Rect(std::min(x0, x1), r.top + 1, std::max(x0, x1), r.bottom - 1));
}

void CFreqBandView::onLButtonDown(u32 flags, plat::Point p) {
    if (m_nMouseMode != kBandSelect) {
        CGraphViewVib2::onLButtonDown(flags, p);
        return;
    }
    m_rectFocus.setEmpty();
    int pane = -1;
    HitTestPane(p.x, p.y, &pane);
    m_nActivePane = pane;
    if (pane < 0) return;
    m_ptAnchor = m_ptCurrent = p;
    if (m_bBandDrag) return;
    const int b = HitTestBand(p.x);
    EraseCursors();
    m_Cursors.assign(2, 0.0f);
    // Read before the selection changes, because the editor still has to deselect the row of the
    // old band.
    const int old = GetSelectedBand();
    if (m_bEditorOpen && old >= 0)
        m_Dlg.DeselectBandRow(m_pBands->Record(old, 0).GetStart(), m_pBands->Record(old, 0).GetEnd());
    // A press on a band selects it and puts the cursors on its edges; a press beside the bands
    // drops the selection and starts a drag.
    if (b >= 0) {
        const CBandFrameData& r = m_pBands->Record(b, 0);
        if (m_bEditorOpen) m_Dlg.SelectBandRow(r.GetStart(), r.GetEnd());
        m_nSelectedBand = b;
        m_Cursors[0] = r.GetStart();
        m_Cursors[1] = r.GetEnd();
        invalidate(false);
    } else {
        m_nSelectedBand = -1;
        plat::Rect confine = m_PaneRects[std::size_t(pane)];
        // Keeps the pointer inside the pane's border while dragging. clipCursor works in screen
        // coordinates, hence the conversion.
        confine.deflate(1, 1);
        clipCursor(plat::Rect(clientToScreen(confine.topLeft()), clientToScreen(confine.bottomRight())));
        m_bDragging = 1;
        m_bBandDrag = true;
        m_bDeferredUpdate = 0;
        setCapture();
        showCursor(false);
        m_bPointerHidden = true;
        // Starts with a band one column wide. To the right of the anchor m_ptCurrent.x is one past
        // the mouse's column, which onMouseMove and EndBandDrag subtract again.
        m_ptCurrent = {p.x + 1, p.y + 1};
        InvertColumn(p.x, p.x + 1);
        m_Cursors[0] = m_Cursors[1] = SnapCursorX(p.x);
        // The old selection's inversion goes with the next paint.
        if (old >= 0) invalidate(false);
    }
    UpdateCursorReadout();
}

void CFreqBandView::onMouseMove(u32 flags, plat::Point p) {
    if (m_nMouseMode != kBandSelect) {
        CGraphViewVib2::onMouseMove(flags, p);
        return;
    }
    int pane = -1;
    if (m_bBandDrag && HitTestPane(p.x, p.y, &pane)) {
        const int a = m_ptAnchor.x;
        // The inverted columns are always [min(anchor, x), max(anchor, x) + 1).
        const int oldLo = std::min(a, m_ptCurrent.x - (m_ptCurrent.x > a ? 1 : 0));
        const int oldHi = std::max(a, m_ptCurrent.x - (m_ptCurrent.x > a ? 1 : 0)) + 1;
        const int x = p.x;
        const int lo = std::min(a, x), hi = std::max(a, x) + 1;
        // Only the columns that changed are inverted. With the anchor at 100, a move from 105 to
        // 108 inverts 106 to 108; a move from 105 to 97 inverts 97 to 99 and 101 to 105, and the
        // anchor's column stays.
        InvertColumn(std::min(oldLo, lo), std::max(oldLo, lo));
        InvertColumn(std::min(oldHi, hi), std::max(oldHi, hi));
        // Right of the anchor the band takes in the mouse's column whole.
        const int edge = x > a ? x + 1 : x;
        // Cursor 0 follows the mouse and cursor 1 stays at the anchor, so they may be in either
        // order until CommitBand sorts them.
        m_Cursors[0] = SnapCursorX(edge);
        m_ptCurrent = {edge, p.y};
        UpdateCursorReadout();
    }
    setCursor(plat::Cursor::Arrow);
}

// Ends a drag with or without a new band and gives back what onLButtonDown took: the capture, the
// confinement and the pointer.
void CFreqBandView::EndBandDrag(bool commit) {
    const int a = m_ptAnchor.x;
    const int cur = m_ptCurrent.x - (m_ptCurrent.x > a ? 1 : 0);
    // Inverts exactly the columns still inverted, which removes the drag's mark before the new
    // band is painted.
    InvertColumn(std::min(a, cur), std::max(a, cur) + 1);
    if (commit && m_Cursors.size() >= 2) {
        float s = m_Cursors[0], e = m_Cursors[1];
        if (CommitBand(&s, &e, true) < 0) {
            EraseCursors();
        } else {
            m_Cursors[0] = s;
            m_Cursors[1] = e;
        }
    }
    // Cleared before the capture is released, because the release can call onCaptureChanged, which
    // would end a drag still marked as running.
    m_bBandDrag = false;
    m_bDragging = 0;
    if (capture() == this) releaseCapture();
    clipCursor(plat::Rect());
    if (m_bPointerHidden) {
        m_bPointerHidden = false;
        showCursor(true);
    }
    RequestIdleUpdate();
    // Catches up on a display update that was put off during the drag.
    if (m_bDeferredUpdate) {
        m_bDeferredUpdate = 0;
        send(UM_SET_DISPLAY_MODE, 0, 0);
    }
}

void CFreqBandView::onLButtonUp(u32 flags, plat::Point p) {
    if (m_nMouseMode != kBandSelect) {
        CGraphViewVib2::onLButtonUp(flags, p);
        return;
    }
    // Any release ends a running drag, also one outside the panes.
    if (m_bBandDrag) EndBandDrag(true);
    int pane = -1;
    if (HitTestPane(p.x, p.y, &pane)) m_ptCurrent = m_ptReleased = p;
    if (!m_rectFocus.isEmpty()) {
        plat::Dc dc = windowDc();
        // Drawing the focus rectangle a second time takes it off the screen.
        dc.drawFocusRect(m_rectFocus);
        m_rectFocus.setEmpty();
    }
}

void CFreqBandView::onCaptureChanged() {
    // Another window took the mouse: the drag ends without a band.
    if (m_bBandDrag && capture() != this) {
        EndBandDrag(false);
        EraseCursors();
        return;
    }
    CGraphViewVib2::onCaptureChanged();
}

void CFreqBandView::onKeyDown(u32 key, u32 repeat, u32 flags) {
    if (key == plat::key::Delete) {
        if (CanDeleteBand()) OnDeleteBand();
        // The key is used up here even when there is no band to delete.
        return;
    }
    CGraphViewVib2::onKeyDown(key, repeat, flags);
}

// ------------------------------------------------------------ commands

void CFreqBandView::OnSelectBands() {
    // Coming from another mode, its cursors are erased first and then replaced by the edges of the
    // selected band, or by none. Choosing the mode again leaves the cursors as they are.
    if (m_nCursorMode != kBandSelect) {
        if (isCreated()) EraseCursors();
        m_Cursors.clear();
        const int sel = GetSelectedBand();
        if (sel >= 0) m_Cursors = {m_pBands->Record(sel, 0).GetStart(), m_pBands->Record(sel, 0).GetEnd()};
    }
    m_nCursorMode = m_nMouseMode = kBandSelect;
    m_nSnapRadius = 0;
    UpdateCursorReadout();
    RequestIdleUpdate();
}

void CFreqBandView::OnDeleteBand() {
    const int sel = GetSelectedBand();
    if (sel < 0 || !IsEditable()) return;
    const CBandFrameData& r = m_pBands->Record(sel, 0);
    // Has to come before RemoveBand, because r refers to the record inside the list.
    if (m_bEditorOpen && m_Dlg.HasGrid()) m_Dlg.DeleteBandRow(r.GetStart(), r.GetEnd());
    m_pBands->RemoveBand(sel);
    m_nSelectedBand = -1;
    if (isCreated()) EraseCursors();
    m_Cursors.clear();
    UpdateCursorReadout();
    Invalidate();
}

void CFreqBandView::OnDeleteAllBands() {
    if (!IsEditable()) return;
    m_pBands->RemoveAll();
    if (m_bEditorOpen && m_Dlg.HasGrid()) m_Dlg.ClearGrid();
    m_nSelectedBand = -1;
    if (isCreated()) EraseCursors();
    m_Cursors.clear();
    Invalidate();
}

void CFreqBandView::OnFrequencyBandEditor() {
    m_bEditorOpen = !m_bEditorOpen;
    if (!m_bEditorOpen) m_Dlg.DestroyWindow();
    else if (!m_Dlg.Create(this)) m_bEditorOpen = 0;
}

void CFreqBandView::OnSelectThirdOctaveBands() {
    // Without third-octave data the flag stays as it is. Once the document is attached the flag is
    // the document's own, so the change is made there.
    if (!m_bThirdOctaveAvailable) plat::messageBoxId(IDS_NO_THIRD_OCTAVE, plat::mb::Ok | plat::mb::IconStop);
    else *m_pThirdOctave = *m_pThirdOctave ? 0 : 1;
    // Lets the update handler set in the constructor bring the button's mark into line with the
    // flag.
    RequestIdleUpdate();
}
