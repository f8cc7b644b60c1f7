// The band editor: the table of the band list, typed edits, keys, clicks,
// clipboard, files and the window's position.
#include "graphs/freqdlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/kestapp.h"
#include "common/utils.h"
#include "graphs/fbndview.h"
#include "platform/base/text.h"
#include "platform/ui/document.h"
#include "platform/ui/message.h"
#include "platform/ui/modal.h"

namespace {

// Keeps a grid of bands in step with the view's band list and turns typed edits, keys, clicks and
// files into calls on the view. AttachGrid has to run before the table is used: it stores the view
// and the grid, builds the columns and fills the rows. Create gets there through onInitDialog, and
// a caller with its own grid calls it directly. A row is tied to its band by the exact start and
// end floats in two hidden columns, because the shown texts are rounded. While the list is
// editable, the table also ends with a row for the next new band.
constexpr plat::ColorRef kEditableBack = 0xFFFFFF;
constexpr plat::ColorRef kReadOnlyBack = 0xC0C0C0;
constexpr plat::ColorRef kGridLines = 0x808080;

// The hidden values are not looked at, because a row without a band holds -1 there. A row with
// just one typed edge does not count as empty, so UpdateBandRow leaves it alone.
bool IsEmptyRow(const plat::GridRecord& r) {
    return r[CFreqDlg::COL_START].text.empty() && r[CFreqDlg::COL_END].text.empty() &&
           r[CFreqDlg::COL_PEAK].text.empty();
}

} // namespace

CFreqDlg::CFreqDlg() : Dialog(IDD_FREQ_BAND_EDITOR) {
    onClicked(IDC_BAND_PRINT, [this] { OnPrint(); });
    onClicked(IDC_BAND_LOAD, [this] { OnLoad(); });
    onClicked(IDC_BAND_SAVE, [this] { OnSave(); });
    onClicked(IDC_BAND_CALC_PEAKS, [this] { OnCalcPeaks(); });
    subclassItem(IDC_BAND_GRID, m_GridCtrl);
}

// Runs before the members are destroyed, so m_pGrid is still valid when it points at m_GridCtrl. A
// caller's grid that is still attached must exist until here.
CFreqDlg::~CFreqDlg() {
    if (m_pGrid) m_pGrid->setListener(nullptr);
}

bool CFreqDlg::Editable() const { return m_pView && m_pView->IsEditable(); }

// The view is stored first because SetupGrid and FillGrid ask Editable(), which goes through it. A
// null grid leaves the dialog detached, and the table methods then do nothing.
void CFreqDlg::AttachGrid(CFreqBandView* view, plat::Grid* grid) {
    m_pView = view;
    m_pGrid = grid;
    m_bNewBand = 0;
    if (!grid) return;
    grid->setListener(this);
    SetupGrid();
    FillGrid();
    grid->setCurrent(0, 0);
}

// The view must be set before the window is made, since onInitDialog reads it for the title, the
// position and the editable state.
bool CFreqDlg::Create(CFreqBandView* view) {
    m_pView = view;
    return createModeless(nullptr, true);
}

bool CFreqDlg::onInitDialog() {
    const plat::Document* doc = m_pView ? m_pView->document() : nullptr;
    setText(plat::loadString(IDS_FREQUENCY_BAND_EDITOR) + " - " + (doc ? doc->title() : std::string()));
    RestorePosition();
    AttachGrid(m_pView, &m_GridCtrl);
    // A read-only list can still be printed and saved, so just the two buttons that change it are
    // disabled.
    enableItem(IDC_BAND_LOAD, Editable());
    enableItem(IDC_BAND_CALC_PEAKS, Editable());
    return true;
}

// The order matters: the position can be read only while the window exists, and the listener is
// removed before the grid control goes away. With m_pGrid null, later calls such as UpdateBandRow
// return at once. A second call does nothing.
void CFreqDlg::DestroyWindow() {
    if (!isCreated()) return;
    StorePosition();
    m_GridCtrl.setListener(nullptr);
    m_pGrid = nullptr;
    destroy();
}

void CFreqDlg::OnCloseEditor() {
    if (m_pView) m_pView->m_bEditorOpen = 0;
    DestroyWindow();
}
void CFreqDlg::onCancel() { OnCloseEditor(); }
void CFreqDlg::onOK() { OnCloseEditor(); }

void CFreqDlg::RestorePosition() {
    if (!m_pView || !m_pView->isCreated()) return;
    const plat::Point o = m_pView->clientToScreen({0, 0});
    const plat::Rect v(o.x, o.y, o.x + m_pView->clientRect().width(), o.y + m_pView->clientRect().height());
    const plat::Rect c = clientRect();
    // Offsets count from the view's client corner. By default the editor straddles the view's
    // right edge: a view 800 wide and an editor 300 wide give 800 - 150 = 650.
    const int x = CKestApp::GetRegInt(kEditorSection, "X-Position", v.width() - c.width() / 2, true);
    const int y = CKestApp::GetRegInt(kEditorSection, "Y-Position", c.height() / 20, true);
    // A stored offset may come from another screen: keep the editor reachable.
    const plat::Rect desk = plat::desktopWorkArea();
    // At least 50 pixels stay within the right edge: with a work area ending at 1920, left is at
    // most 1870. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    const int left = std::clamp(v.left + x, desk.left, std::max(desk.left, desk.right - 50));
    const int top = std::clamp(v.top + y, desk.top, std::max(desk.top, desk.bottom - 50));
    move({left, top});
}

// Saves the offset that RestorePosition adds back: a view at x 100 and an editor at x 750 store
// 650, so the editor follows the view when that has moved.
void CFreqDlg::StorePosition() {
    if (!m_pView || !m_pView->isCreated()) return;
    const plat::Point v = m_pView->clientToScreen({0, 0});
    const plat::Rect d = windowRect();
    CKestApp::SetRegInt(kEditorSection, "X-Position", d.left - v.x, true);
    CKestApp::SetRegInt(kEditorSection, "Y-Position", d.top - v.y, true);
}

// ---------------------------------------------------------------- the grid

void CFreqDlg::SetupGrid() {
    using plat::GridColumn;
    using plat::GridColumnType;
    const bool editable = Editable();
    const plat::ColorRef back = editable ? kEditableBack : kReadOnlyBack;
    // The order must match enum Column, because cells are addressed by those indices. Peak and
    // Bandwidth are results, so they stay grey and locked even in an editable table.
    m_pGrid->setColumns({
        GridColumn{.title = "Start", .editable = editable, .width = 50, .maxLength = kCellChars, .background = back},
        GridColumn{.title = "End", .editable = editable, .width = 50, .maxLength = kCellChars, .background = back},
        GridColumn{.title = "Peak", .width = 50, .maxLength = kCellChars, .background = kReadOnlyBack},
        GridColumn{.title = "Bandwidth", .width = 50, .maxLength = kCellChars, .background = kReadOnlyBack},
        GridColumn{.title = "Start", .type = GridColumnType::Float, .hidden = true},
        GridColumn{.title = "End", .type = GridColumnType::Float, .hidden = true},
    });
    m_pGrid->setLineColour(kGridLines);
}

// The pair -1, -1 means that the row has no band yet, so FindRow does not take it for a band with
// non-negative edges.
plat::GridRecord CFreqDlg::InitRow() {
    plat::GridRecord r(COL_COUNT);
    r[COL_START_VALUE].value = -1.0f;
    r[COL_END_VALUE].value = -1.0f;
    return r;
}

// The buffer holds the longest float in this format, about 47 characters. 1000.5 becomes
// "1000.500000" and is trimmed to "1000.5". Digits beyond the sixth decimal are lost, so the text
// cannot identify a band.
std::string CFreqDlg::FormatNumber(float f) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", double(f));
    std::string s = buffer;
    TrimNumberString(s);
    if (s.size() > size_t(kCellChars)) s.resize(size_t(kCellChars));
    return s;
}

void CFreqDlg::FormatRow(plat::GridRecord& r, float start, float end, float peak) {
    r.resize(COL_COUNT);
    r[COL_START].text = FormatNumber(start);
    r[COL_END].text = FormatNumber(end);
    r[COL_PEAK].text = FormatNumber(peak);
    // Taken from the floats rather than from the rounded texts: 100.25 to 200.5 shows 100.25.
    r[COL_BANDWIDTH].text = FormatNumber(end - start);
    // The band's identity, bit for bit as the list holds it.
    r[COL_START_VALUE].value = start;
    r[COL_END_VALUE].value = end;
}

bool CFreqDlg::ParseFrequency(const std::string& text, float* f) {
    // strtof would read "1.2.3" as 1.2 and stop there, so a second point is refused beforehand.
    if (std::count(text.begin(), text.end(), '.') > 1) return false;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // Nothing was converted. *f is left untouched on failure, so a caller keeps the value it
    // started with.
    if (end == text.c_str()) return false;
    *f = v;
    return true;
}

// Cuts at the last point: "run.1.dat" gives "run.1.txt" and "run" gives "run.txt".
std::string CFreqDlg::SaveName(const std::string& title) {
    const auto dot = title.rfind('.');
    return (dot == std::string::npos ? title : title.substr(0, dot)) + ".txt";
}

// Rows go in by list order, so right after a fill the row number equals the band number, which the
// highlighting here relies on. A half-typed row is lost in the rebuild.
void CFreqDlg::FillGrid() {
    if (!m_pGrid || !m_pView) return;
    m_pGrid->setRedraw(false);
    m_pGrid->removeAll();
    if (const CBandDataArray* bands = m_pView->GetBands()) {
        const int selected = m_pView->GetSelectedBand();
        for (int b = 0; b < bands->GetBandCount(); ++b) {
            const CBandFrameData& r = bands->Record(b, 0);
            plat::GridRecord row = InitRow();
            FormatRow(row, r.GetStart(), r.GetEnd(), r.GetPeak());
            m_pGrid->insertRow(-1, row);
            if (b == selected) m_pGrid->highlightRow(b, true);
        }
    }
    if (Editable()) EnsureEmptyLastRow();
    m_pGrid->setRedraw(true);
}

void CFreqDlg::AppendEmptyRow() {
    if (!m_pGrid) return;
    m_pGrid->insertRow(-1, InitRow());
    // The new row is not selected, so "all selected" no longer holds and the next corner click
    // selects everything again.
    m_bAllSelected = 0;
}

void CFreqDlg::EnsureEmptyLastRow() {
    if (!m_pGrid) return;
    plat::GridRecord last;
    // A last row holding only a typed edge is still the row being filled.
    if (!m_pGrid->readRow(m_pGrid->rowCount() - 1, &last) || !last[COL_PEAK].text.empty()) AppendEmptyRow();
}

void CFreqDlg::GoToLastRow() {
    if (m_pGrid) m_pGrid->setCurrent(std::max(0, m_pGrid->rowCount() - 1), COL_START);
}

// Compares floats exactly, so callers must pass the edges as the list holds them, not values
// parsed from cell text. Gives the first match, or -1 without a grid or a match.
int CFreqDlg::FindRow(float start, float end) const {
    if (!m_pGrid) return -1;
    plat::GridRecord r;
    for (int i = 0; i < m_pGrid->rowCount(); ++i)
        if (m_pGrid->readRow(i, &r) && r[COL_START_VALUE].value == start && r[COL_END_VALUE].value == end) return i;
    return -1;
}

// The blank last row is taken out first and put back at the end. With three bands and a blank row
// 3, a band for row 3 lands there and the new blank row becomes row 4.
void CFreqDlg::UpdateBandRow(float start, float end, float peak, int row) {
    if (!m_pGrid) return;
    plat::GridRecord last;
    const int n = m_pGrid->rowCount();
    if (n > 0 && m_pGrid->readRow(n - 1, &last) && IsEmptyRow(last)) m_pGrid->deleteRow(n - 1);
    plat::GridRecord r = InitRow();
    FormatRow(r, start, end, peak);
    m_pGrid->insertRow(row, r);
    m_pGrid->setCurrent(row, COL_START);
    if (Editable()) EnsureEmptyLastRow();
}

void CFreqDlg::DeleteBandRow(float start, float end) {
    if (!m_pGrid) return;
    const int row = FindRow(start, end);
    if (row >= 0) {
        m_pGrid->deleteRow(row);
    } else if (Editable()) {
        // No row has these edges, so there is nothing to remove. The cursor moves only if the
        // blank row is all that remains.
        EnsureEmptyLastRow();
        if (m_pGrid->rowCount() == 1) GoToLastRow();
    }
}

void CFreqDlg::ClearGrid() {
    if (!m_pGrid) return;
    m_pGrid->removeAll();
    if (Editable()) {
        AppendEmptyRow();
        GoToLastRow();
    }
}

void CFreqDlg::SelectBandRow(float start, float end) {
    const int row = FindRow(start, end);
    // FindRow gives -1 without a grid, so this test also guards m_pGrid.
    if (row >= 0) m_pGrid->highlightRow(row, true);
}

void CFreqDlg::DeselectBandRow(float start, float end) {
    const int row = FindRow(start, end);
    if (row >= 0) m_pGrid->highlightRow(row, false);
}

// ---------------------------------------------------------- notifications

bool CFreqDlg::onGridChar(u32 ch) { return ch < 0x20 || (ch >= '0' && ch <= '9') || ch == '.'; }

// Checks one typed edge, and changes the band list once both edges of the row are known. A row
// with a peak text stands for an existing band and is replaced; one without is a new band. True
// accepts the edit, false refuses it.
bool CFreqDlg::onGridEditFinished(int row, int col, const std::string& text) {
    if (!m_pView || (col != COL_START && col != COL_END)) return false;
    plat::GridRecord rec;
    // Read before setCellText changes the cell, because the refusal branch below writes this
    // record back.
    if (!m_pGrid->readRow(row, &rec)) return false;
    if (text.empty()) return true;
    float f = 0;
    if (!ParseFrequency(text, &f)) {
        plat::messageBoxId(IDS_INVALID_NUMBER, plat::mb::Ok);
        return false;
    }
    // f is passed by pointer, so the cell text is formatted after the call from whatever value it
    // holds then.
    if (!m_pView->IsInBandwidth(&f)) return false;
    const std::string shown = FormatNumber(f);
    m_pGrid->setCellText(row, col, shown);
    const int other = col == COL_START ? COL_END : COL_START;
    // The first edge of a new band waits in its cell for the second.
    float g = 0;
    if (rec[other].text.empty() || !ParseFrequency(rec[other].text, &g)) return true;
    const bool existing = !rec[COL_PEAK].text.empty();
    const float oldStart = rec[COL_START_VALUE].value, oldEnd = rec[COL_END_VALUE].value;
    float oldPeak = 0;
    ParseFrequency(rec[COL_PEAK].text, &oldPeak);
    if (existing) {
        // The peak text is rounded, so the exact peak is fetched from the list in case the band
        // has to be put back. This must happen before DeleteBand.
        const CBandDataArray* bands = m_pView->GetBands();
        for (int b = 0; bands && b < bands->GetBandCount(); ++b)
            if (bands->Record(b, 0).GetStart() == oldStart && bands->Record(b, 0).GetEnd() == oldEnd)
                oldPeak = bands->Record(b, 0).GetPeak();
        m_pView->DeleteBand(oldStart, oldEnd);
    }
    // Edges may be typed in either order: Start 500 with End 200 makes a band from 200 to 500, and
    // FormatRow then shows them sorted.
    const float lo = std::min(f, g), hi = std::max(f, g);
    float peak = 0;
    if (m_pView->InsertTypedBand(lo, hi, &peak)) {
        FormatRow(rec, lo, hi, peak);
        m_pGrid->writeRow(row, rec);
        if (!existing) {
            EnsureEmptyLastRow();
            GoToLastRow();
            m_bNewBand = 1;
        }
        return true;
    }
    // A refused change gives the old band back rather than losing it.
    if (existing) {
        // Goes straight to the list with the saved peak, since InsertTypedBand has just refused
        // the change. The view therefore has to be redrawn explicitly.
        if (CBandDataArray* bands = m_pView->GetBands()) bands->InsertBand(oldStart, oldEnd, oldPeak);
        m_pGrid->writeRow(row, rec);
        m_pView->invalidate(false);
    } else {
        m_pGrid->deleteRow(row);
        if (Editable()) EnsureEmptyLastRow();
    }
    return false;
}

// Acts once after a new band was accepted and moves the cursor to the row for the next one. At
// other times losing the focus leaves the cursor alone.
void CFreqDlg::onGridKillFocus() {
    if (!m_bNewBand) return;
    m_bNewBand = 0;
    GoToLastRow();
}

// True leaves the key to the grid, false means it is dealt with here. The moves keep the cursor in
// Start and End: Tab in End goes to Start of the next row, and Shift+Tab in Start goes to End of
// the row above.
bool CFreqDlg::onGridKey(u32 key, bool shift, bool ctrl) {
    const int row = m_pGrid->currentRow(), col = m_pGrid->currentColumn();
    switch (key) {
    case plat::key::Tab:
        if (shift) {
            if (col == COL_START && row > 0) {
                m_pGrid->setCurrent(row - 1, COL_END);
                return false;
            }
            return true;
        }
        if (col >= COL_END) {
            m_pGrid->setCurrent(row + 1, COL_START);
            return false;
        }
        return true;
    case plat::key::Escape:
        // Escape only moves the focus to the button and closes nothing. A grid attached without a
        // window has no button to go to.
        if (isCreated()) gotoItem(plat::id::Ok);   // the Close button
        return false;
    case plat::key::End:
        m_pGrid->setCurrent(row, COL_END);
        return false;
    case plat::key::Right:
        if (ctrl) {
            m_pGrid->setCurrent(row, COL_END);
            return false;
        }
        return col < COL_END;
    case plat::key::Insert:
        if (Editable()) {
            EnsureEmptyLastRow();
            GoToLastRow();
        }
        return false;
    case plat::key::Delete:
        if (Editable()) DeleteKey();
        return false;
    default: return true;
    }
}

void CFreqDlg::DeleteKey() {
    const std::vector<int> selected = m_pGrid->selectedRows();
    bool lastDeleted = false;
    plat::GridRecord r;
    if (!selected.empty()) {
        // Takes the last entry as the highest row, so selectedRows has to be in ascending order.
        lastDeleted = selected.back() == m_pGrid->rowCount() - 1;
        // Back to front, so that a row removed along the way does not shift the ones still to be
        // read. The rows themselves go afterwards, because their hidden values are needed here.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it)
            if (m_pGrid->readRow(*it, &r)) m_pView->DeleteBand(r[COL_START_VALUE].value, r[COL_END_VALUE].value);
        m_pGrid->deleteSelectedRows();
    } else {
        const int row = m_pGrid->currentRow();
        if (m_pGrid->readRow(row, &r)) {
            m_pGrid->deleteRow(row);
            m_pView->DeleteBand(r[COL_START_VALUE].value, r[COL_END_VALUE].value);
            // With four rows, deleting row 3 leaves three, which equals the row number: it was the
            // last one.
            lastDeleted = m_pGrid->rowCount() == row;
        }
    }
    if (m_pGrid->rowCount() == 0 || lastDeleted) {
        EnsureEmptyLastRow();
        GoToLastRow();
    }
}

bool CFreqDlg::onGridClick(int row, int col) {
    if (row == plat::kGridCornerRow && col == plat::kGridHeaderColumn) {
        m_bAllSelected = !m_bAllSelected;
        m_pGrid->selectAll(m_bAllSelected != 0);
        // Clearing the selection also cleared the mark of the view's selected band, so it is set
        // again.
        if (!m_bAllSelected && m_pView && m_pView->GetSelectedBand() >= 0)
            m_pGrid->highlightRow(m_pView->GetSelectedBand(), true);
        return true;
    }
    // Row headers and the two edge columns accept the click; Peak and Bandwidth do not.
    return col == plat::kGridHeaderColumn || col < COL_PEAK;
}

bool CFreqDlg::onGridCopy() {
    // Copies the whole band list, whatever rows are selected, and works for a read-only list too.
    if (m_pView && m_pView->GetBands()) m_pView->GetBands()->CopyToClipboard(this);
    return false;
}

bool CFreqDlg::onGridPaste() {
    if (!Editable()) return true;
    if (m_pView->LoadBands(std::string(), true)) FillGrid();
    return false;
}

// ---------------------------------------------------------------- buttons

namespace {
const char* const kTableFilter = "ASCII Files (*.txt)|*.txt||";
}

void CFreqDlg::OnLoad() {
    if (!Editable()) return;
    plat::FileDialogRequest request;
    request.open = true;
    request.initialName = "*.txt";
    request.filter = kTableFilter;
    request.defaultExt = "txt";
    request.noReadOnlyReturn = true;
    const auto path = plat::fileDialog(request);
    if (path && m_pView->LoadBands(*path, false)) FillGrid();
}

void CFreqDlg::OnSave() {
    if (!m_pView || !m_pView->GetBands()) return;
    const plat::Document* doc = m_pView->document();
    plat::FileDialogRequest request;
    request.open = false;
    request.initialName = SaveName(doc ? doc->title() : std::string());
    request.filter = kTableFilter;
    request.defaultExt = "txt";
    request.overwritePrompt = true;
    request.noReadOnlyReturn = true;
    const auto path = plat::fileDialog(request);
    if (!path || plat::refuseFileOfOpenDocument(*path)) return;
    // The delimiter is stored as a character code: the default 9 is a tab, and 59 would be a
    // semicolon.
    const char delimiter = char(CKestApp::GetRegInt("ASCII", "Delimiter", 9, false));
    m_pView->GetBands()->ExportTable(*path, delimiter);
}

void CFreqDlg::OnCalcPeaks() {
    if (!Editable()) return;
    m_pView->CalcPeaks();
    // Any peak may have changed, so the whole table is rebuilt from the list.
    FillGrid();
}
